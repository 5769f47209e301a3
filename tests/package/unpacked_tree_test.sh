#!/usr/bin/env bash
# Builds the Debian packages with scripts/package (sorvane and the
# architecture-independent sorvane-data), checks their fields, files and
# lintian's verdict, unpacks them into a temporary root with dpkg-deb -x and
# runs the unpacked program there: --version, inspect on a shipped song,
# render with a shipped instrument and a --screenshot. The program must find
# its resources in the unpacked tree (bin/../share/sorvane) without the build tree.
#   unpacked_tree_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mapfile -t debs < <(SORVANE_BUILD_DIR="$build" SORVANE_PACKAGE_DIR="$tmp/deb" "$src/scripts/package" | tail -n 2)
deb=${debs[0]}
data=${debs[1]:-}
[ -f "$deb" ] && [ -f "$data" ] || fail "scripts/package did not write two packages into \$SORVANE_PACKAGE_DIR"
for d in "$deb" "$data"; do
  case "$d" in "$tmp/deb/"*.deb) ;; *) fail "package outside \$SORVANE_PACKAGE_DIR: $d" ;; esac
done
[ "$(dpkg-deb -f "$deb" Package)" = sorvane ] || fail "the first package is not sorvane: $deb"
[ "$(dpkg-deb -f "$data" Package)" = sorvane-data ] || fail "the second package is not sorvane-data: $data"
[ "$(dpkg-deb -f "$data" Architecture)" = all ] || fail "sorvane-data is not architecture-independent"
grep -q "fonts-liberation" <<<"$(dpkg-deb -f "$data" Depends)" || fail "sorvane-data does not depend on fonts-liberation"
grep -q "sorvane-data (= $(dpkg-deb -f "$deb" Version))" <<<"$(dpkg-deb -f "$deb" Depends)" ||
  fail "sorvane does not depend on its own sorvane-data"
case "$(dpkg-deb -f "$deb" Maintainer)" in *localhost*|"") fail "no real maintainer" ;; esac
if command -v lintian >/dev/null; then
  verdict=$(lintian "$deb" "$data" 2>/dev/null | grep -E '^[EW]: ' || true)
  [ -z "$verdict" ] || fail "lintian: $verdict"
fi

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 librtaudio librtmidi libglfw3 libfreeimage3 libsoundtouch; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

root=$tmp/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$data" "$root"
# The font is Debian's, linked: what fonts-liberation would bring, in the unpacked root.
[ -L "$root/usr/share/sorvane/times.ttf" ] || fail "times.ttf is a bundled copy, not a link to fonts-liberation"
mkdir -p "$root/usr/share/fonts/truetype/liberation"
ln -s /usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf "$root/usr/share/fonts/truetype/liberation/"
exe=$root/usr/bin/sorvane
share=$root/usr/share
[ -x "$exe" ] || fail "no usr/bin/sorvane in the package"
for f in applications/sorvane.desktop metainfo/io.github.sorvane.Sorvane.metainfo.xml \
         man/man1/sorvane.1.gz icons/hicolor/48x48/apps/sorvane.png \
         icons/hicolor/256x256/apps/sorvane.png sorvane/settings.txt sorvane/sounds.xml \
         doc/sorvane/copyright doc/sorvane/changelog.gz doc/sorvane/README.md doc/sorvane/docs/songs.md \
         doc/sorvane-data/copyright doc/sorvane-data/changelog.gz; do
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
grep -q "^StartupWMClass=Sorvane$" "$share/applications/sorvane.desktop" || fail "no StartupWMClass"
echo "package OK: $(basename "$deb"), $(du -h "$deb" | cut -f1); $(basename "$data"), $(du -h "$data" | cut -f1)"
