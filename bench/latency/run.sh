#!/bin/bash
# Gaze-to-sound latency of the real program at several JACK buffer sizes.
# For each size: a private JACK server on the dummy driver, the program with
# -ASIO_ON under xvfb-run on scratch folders, then gaze_to_sound against it.
# Prints one table row per buffer size.
#
# Usage: bench/latency/run.sh [--notes N] [--verbose] [SIZE...]   (sizes default to 64 128 256 512)
# SORVANE_BUILD_DIR names the build folder (default: build/ of this tree).
set -u

here=$(cd "$(dirname "$0")" && pwd)
build=${SORVANE_BUILD_DIR:-$here/../../build}
build=$(cd "$build" && pwd) || exit 1
program=$build/sorvane
probe=$build/bench/gaze_to_sound
notes=200

# Inner step, run under xvfb-run: one program, one measurement.
if [ "${1:-}" = "--one" ]; then
  scratch=$2
  shift 2
  APPDATA=$scratch/appdata PROGRAMDATA=$scratch/programdata HOME=$scratch \
    "$program" -ASIO_ON >"$scratch/out.txt" 2>"$scratch/err.txt" &
  app=$!
  log=$scratch/appdata/Sorvane/logFile.txt
  for _ in $(seq 600); do
    grep -q "Thread Setup Complete" "$log" 2>/dev/null && break
    kill -0 $app 2>/dev/null || break
    sleep 0.1
  done
  status=1
  if ! grep -q "Thread Setup Complete" "$log" 2>/dev/null; then
    echo "the program did not finish starting; see $log" >&2
  elif grep -q "OSC: cannot listen" "$log"; then
    echo "the program could not listen for OSC (port 12345 taken?); see $log" >&2
  else
    "$probe" "$@"
    status=$?
  fi
  kill $app 2>/dev/null
  wait $app 2>/dev/null
  exit $status
fi

probeArgs=()
while [ $# -gt 0 ]; do
  case $1 in
    --notes) notes=$2; shift 2 ;;
    --verbose) probeArgs+=(--verbose); shift ;;
    *) break ;;
  esac
done
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(64 128 256 512)
for f in "$program" "$probe"; do
  [ -x "$f" ] || { echo "missing $f: build the sorvane and gaze_to_sound targets" >&2; exit 1; }
done

top=$(mktemp -d /tmp/sorvane_latency.XXXXXX)
jackpid=
failed=0
cleanup() {
  [ -n "$jackpid" ] && kill $jackpid 2>/dev/null && wait $jackpid 2>/dev/null
  if [ $failed = 0 ]; then rm -rf "$top"; else echo "logs kept in $top" >&2; fi
}
trap cleanup EXIT

export JACK_DEFAULT_SERVER=sorvane_latency JACK_NO_AUDIO_RESERVATION=1
printf '%6s %9s %6s %6s %9s %9s %9s %9s %9s %9s\n' frames period_ms notes missed median_ms p99_ms worst_ms med_per worst_per \
  worst-per_ms
for n in "${sizes[@]}"; do
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$n" >"$top/jackd_$n.txt" 2>&1 &
  jackpid=$!
  if ! jack_wait -w -t 10 >/dev/null 2>&1; then
    echo "JACK did not start at $n frames; see $top/jackd_$n.txt" >&2
    failed=1
    exit 1
  fi
  scratch=$top/run_$n
  mkdir -p "$scratch/programdata" "$scratch/appdata/Sorvane"
  ln -s "$build/resources" "$scratch/programdata/Sorvane"
  # The classic fixation filter, whose fixation the second sample on a key
  # completes: the figure is then the path from that sample to the sound.
  # The adaptive filter waits for about 40 ms of agreeing samples first, a
  # choice of the filter's (bench/playability measures it), not of this path.
  echo "fixationDispersion 7" >"$scratch/appdata/Sorvane/settings.txt"
  xvfb-run -a -s "-screen 0 1366x768x24" "$0" --one "$scratch" --notes "$notes" "${probeArgs[@]}" \
    || { echo "$n frames: no result" >&2; failed=1; }
  kill $jackpid 2>/dev/null
  wait $jackpid 2>/dev/null
  jackpid=
done
exit $failed
