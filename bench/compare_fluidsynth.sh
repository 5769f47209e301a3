#!/usr/bin/env bash
# Renders one dense generated song (several minutes, piano) through
# `sorvane render` and through FluidSynth with the SoundFont the instrument
# was converted from, and reports the CPU time of each and their ratio;
# then, in the same run, the voice cost from bench/voice_bench (next to the
# executable) at 16 and 128 voices, so the two figures come from one machine
# state.
#
# usage: bench/compare_fluidsynth.sh [SORVANE_EXE] [MINUTES]
#   SORVANE_EXE  default: build/sorvane next to this script's project
#   MINUTES      song length, default 4
# Environment: WORKDIR (default: a fresh temp folder, removed afterwards).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
exe="${1:-$here/../build/sorvane}"
minutes="${2:-4}"
sf2=/usr/share/sounds/sf2/FluidR3_GM.sf2
instrument_name="Yamaha Grand Piano.sfz"

for tool in fluidsynth polyphone python3; do
  command -v "$tool" >/dev/null || { echo "compare_fluidsynth: $tool is not installed" >&2; exit 1; }
done
[ -f "$sf2" ] || { echo "compare_fluidsynth: $sf2 is missing (package fluid-soundfont-gm)" >&2; exit 1; }
[ -x "$exe" ] || { echo "compare_fluidsynth: no sorvane executable at $exe" >&2; exit 1; }

if [ -z "${WORKDIR:-}" ]; then
  WORKDIR="$(mktemp -d)"
  trap 'rm -rf "$WORKDIR"' EXIT
fi
mkdir -p "$WORKDIR"

# 1. The instrument: the SoundFont converted to SFZ and WAV samples.
if [ ! -f "$WORKDIR/FluidR3_GM/$instrument_name" ]; then
  echo "converting $sf2 ..."
  QT_QPA_PLATFORM=offscreen polyphone -3 -i "$sf2" -d "$WORKDIR" >/dev/null 2>&1 || true
fi
[ -f "$WORKDIR/FluidR3_GM/$instrument_name" ] || { echo "compare_fluidsynth: conversion failed" >&2; exit 1; }

# 2. The song: chords on every beat, a sixteenth-note melody and a bass line,
#    all on channel 1 with program 0 (the piano), at 120 beats per minute.
python3 - "$WORKDIR/song.mid" "$minutes" <<'PY'
import random, struct, sys
path, minutes = sys.argv[1], float(sys.argv[2])
tpq = 480
random.seed(7)
events = []  # (tick, order, bytes)
def note(start, length, key, vel):
    events.append((start, 1, bytes([0x90, key, vel])))
    events.append((start + length, 0, bytes([0x80, key, 0])))
beats = int(minutes * 120)
chords = [(48, [0, 4, 7]), (53, [0, 4, 9]), (55, [0, 5, 7, 11]), (45, [0, 3, 7])]
for b in range(beats):
    root, shape = chords[(b // 4) % len(chords)]
    t = b * tpq
    for s in shape:
        note(t, 2 * tpq, root + 12 + s, 70 + random.randint(0, 30))
    if b % 2 == 0:
        note(t, 2 * tpq, root - 12, 90)
    for k in range(4):
        note(t + k * tpq // 4, tpq // 2, root + 24 + random.choice(shape) + random.choice([0, 12]),
             60 + random.randint(0, 60))
events.sort(key=lambda e: (e[0], e[1]))
def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))
track = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20" + b"\x00\xc0\x00")
last = 0
for tick, _, data in events:
    track += vlq(tick - last) + data
    last = tick
track += b"\x00\xff\x2f\x00"
with open(path, "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq))
    f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
print(f"song: {minutes:g} minutes, {len(events) // 2} notes")
PY

# CPU seconds (user + system) of a command, its output kept in a log.
cpu_of() {
  local log="$1"; shift
  python3 - "$log" "$@" <<'PY'
import resource, subprocess, sys
log, cmd = sys.argv[1], sys.argv[2:]
with open(log, "w") as out:
    rc = subprocess.call(cmd, stdout=out, stderr=subprocess.STDOUT)
ru = resource.getrusage(resource.RUSAGE_CHILDREN)
if rc != 0:
    sys.exit(f"{cmd[0]} failed ({rc}); see {log}")
print(f"{ru.ru_utime + ru.ru_stime:.3f}")
PY
}

printf 'interp 1\n' > "$WORKDIR/linear.cfg"
ours=$(cpu_of "$WORKDIR/sorvane.log" "$exe" render --instrument "$WORKDIR/FluidR3_GM/$instrument_name" \
  --midi "$WORKDIR/song.mid" --out "$WORKDIR/sorvane.wav")
theirs=$(cpu_of "$WORKDIR/fluidsynth.log" fluidsynth -ni -R 0 -C 0 -r 48000 -F "$WORKDIR/fluidsynth.wav" \
  "$sf2" "$WORKDIR/song.mid")
theirs_linear=$(cpu_of "$WORKDIR/fluidsynth_linear.log" fluidsynth -ni -R 0 -C 0 -r 48000 \
  -f "$WORKDIR/linear.cfg" -F "$WORKDIR/fluidsynth_linear.wav" "$sf2" "$WORKDIR/song.mid")

sed 's/^/sorvane: /' "$WORKDIR/sorvane.log"
python3 - "$ours" "$theirs" "$theirs_linear" <<'PY'
import sys
ours, theirs, linear = map(float, sys.argv[1:])
print(f"CPU seconds: sorvane {ours:.3f}, fluidsynth {theirs:.3f} (default interpolation), "
      f"{linear:.3f} (linear interpolation)")
print(f"ratio sorvane/fluidsynth: {ours / theirs:.3f} (default), {ours / linear:.3f} (linear); target <= 0.25")
PY

voice_bench="$(dirname "$exe")/bench/voice_bench"
if [ -x "$voice_bench" ]; then
  "$voice_bench" --benchmark_filter='BM_VoiceRender(Sse2|ScalarReference)?/(16|128)$' --benchmark_min_time=0.5 \
    2>/dev/null | python3 -c '
import re, sys
for line in sys.stdin:
    m = re.match(r"(BM_\S+)/(\d+)\s.*per_voice_frame=([\d.]+)(\w?)s.*\s(\w+)$", line.strip())
    if m:
        name, voices, value, prefix, label = m.groups()
        ns = float(value) * {"p": 1e-3, "n": 1.0, "u": 1e3}.get(prefix, 1e9)
        print(f"voice_bench: {label:9} {voices:>4} voices: {ns:.2f} ns per voice-frame")
'
  echo "voice_bench: target <= 1.5 ns per voice-frame at 16-128 voices"
else
  echo "voice_bench: not built at $voice_bench (skipped)"
fi
