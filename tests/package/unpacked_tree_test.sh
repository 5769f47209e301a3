#!/usr/bin/env bash
# Builds the Debian package with scripts/package, unpacks it into a temporary
# root with dpkg-deb -x and runs the unpacked program there: --version,
# inspect on a shipped song, render with a shipped instrument and a
# --screenshot. The program must find its resources in the unpacked tree
# (bin/../share/sorvane) without the build tree.
#   unpacked_tree_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$(SORVANE_BUILD_DIR="$build" SORVANE_PACKAGE_DIR="$tmp/deb" "$src/scripts/package" | tail -n 1)
[ -f "$deb" ] || fail "scripts/package wrote no package into \$SORVANE_PACKAGE_DIR"
case "$deb" in "$tmp/deb/"*.deb) ;; *) fail "package outside \$SORVANE_PACKAGE_DIR: $deb" ;; esac

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 librtaudio librtmidi libglfw3 libfreeimage3 libsoundtouch; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

root=$tmp/root
dpkg-deb -x "$deb" "$root"
exe=$root/usr/bin/sorvane
share=$root/usr/share
[ -x "$exe" ] || fail "no usr/bin/sorvane in the package"
for f in applications/sorvane.desktop metainfo/io.github.sorvane.Sorvane.metainfo.xml \
         man/man1/sorvane.1.gz icons/hicolor/48x48/apps/sorvane.png \
         icons/hicolor/256x256/apps/sorvane.png sorvane/settings.txt sorvane/sounds.xml; do
  [ -f "$share/$f" ] || fail "the package lacks usr/share/$f"
done
[ ! -e "$share/sorvane/CMakeFiles" ] && [ ! -e "$share/sorvane/Makefile" ] ||
  fail "CMake's build files were packaged with the resources"
desktop-file-validate "$share/applications/sorvane.desktop"
appstreamcli validate --no-net "$share/metainfo/io.github.sorvane.Sorvane.metainfo.xml" >/dev/null
man -l "$share/man/man1/sorvane.1.gz" >/dev/null || fail "man cannot show the manual page"

# A clean environment: no resource or user folder from outside.
run=(env -u PROGRAMDATA -u APPDATA HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config"
     XDG_DATA_HOME="$tmp/data")
"${run[@]}" "$exe" --version | grep "^sorvane " >/dev/null || fail "--version"

song=$(find "$share/sorvane/catalog" -name '*.xml' ! -name 'folderName*' | sort | head -n 1)
[ -n "$song" ] || fail "no song in usr/share/sorvane/catalog"
"${run[@]}" "$exe" inspect "$song" >"$tmp/inspect.txt" || fail "inspect $song: $(cat "$tmp/inspect.txt")"

"${run[@]}" "$exe" render --instrument "$share/sorvane/Instruments/piano.sfz" --notes C4:0:0.5:100 \
    --out "$tmp/piano.wav" --json >"$tmp/render.json" || fail "render"
grep -q '"peak":0[.]0*[1-9]' "$tmp/render.json" || fail "silent render: $(cat "$tmp/render.json")"

shot=("${run[@]}" "$exe" --screenshot "$tmp/shot.png" --frames 10)
if [ -z "${DISPLAY:-}" ]; then shot=(xvfb-run -a -s "-screen 0 1366x768x24" "${shot[@]}"); fi
"${shot[@]}" || fail "--screenshot"
[ "$(head -c 4 "$tmp/shot.png" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "no PNG written"
log=$tmp/config/sorvane/logFile.txt
if grep -n "not found" "$log"; then fail "the unpacked program misses resources (see above)"; fi
echo "package OK: $(basename "$deb"), $(du -h "$deb" | cut -f1)"
