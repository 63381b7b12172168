#!/usr/bin/env bash
# Times a replay with the real program's -timedemo: every tic drawn by the
# software renderer but not handed to the video layer (-noblit), at
# 320x200 and at 1920x1200, pinned to one core. Prints the program's own
# result line for each size and a table of frames per second (best of the
# runs).
#   QVR2=path/to/qvr2      time that program (a Release build; its data set
#                          is looked for in data/ beside it) instead of
#                          building build/bench-release
#   REPLAY=name            a replay file or lump name; by default the first
#                          attract replay of the data set, and when it has
#                          none a replay of MAP01 recorded here
#   RECORD_TICS=n          tics of that recorded replay (default 1050)
#   CORE=n                 the core to pin to (default 0)
#   RUNS=n                 runs per size (default 3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
core=${CORE:-0}
runs=${RUNS:-3}

qvr2=${QVR2:-}
if [ -z "$qvr2" ]; then
  build="$root/build/bench-release"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVR2_TESTS=OFF -DQVR2_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" --target qvr2 qvr2dataset -j 2 >/dev/null
  qvr2="$build/qvr2"
fi
data=$(cd "$(dirname "$qvr2")/data" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the program with a home of its own in the background until its log
# shows the text or it ends; then stops it. Prints the log.
run_until() {
  local text=$1 home=$2 pid waited=0
  shift 2
  mkdir -p "$home"
  QVR2WADDIR="$data" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    taskset -c "$core" "$qvr2" -home "$home" -nosound -nomusic "$@" >/dev/null 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null && ! grep -q "$text" "$home/qvr2/qvr2log.txt" 2>/dev/null; do
    sleep 0.2
    waited=$((waited + 1))
    [ "$waited" -lt 3000 ] || break
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  cat "$home/qvr2/qvr2log.txt"
}

replay=${REPLAY:-}
if [ -z "$replay" ]; then
  # A lump of the data set goes through the console command: the command
  # line's -timedemo names a file.
  if run_until "avg fps\|Failed to read" "$work/probe" -nodraw +timedemo DEMO_001 | grep -q "avg fps"; then
    replay=DEMO_001
  else
    run_until "recorded" "$work/rec" -record bench -warp 1 +wait "${RECORD_TICS:-1050}" +quit >/dev/null
    replay="$work/rec/qvr2/bench.lmp"
  fi
fi
echo "replay: $replay; core $core; $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

printf '%-10s %10s %12s\n' size "best fps" "all runs"
for size in 320x200 1920x1200; do
  best=0 all=""
  for ((i = 0; i < runs; i++)); do
    if [ "$replay" = DEMO_001 ]; then
      log=$(run_until "avg fps" "$work/time$size$i" -noblit -win -width "${size%x*}" -height "${size#*x}" +timedemo "$replay")
    else
      log=$(run_until "avg fps" "$work/time$size$i" -timedemo "$replay" -noblit -win -width "${size%x*}" -height "${size#*x}")
    fi
    line=$(grep -A1 "^timed " <<<"$log" | tr '\n' ' ')
    fps=$(sed -n 's/.* \([0-9.]*\) avg fps.*/\1/p' <<<"$line")
    [ -n "$fps" ] || { echo "no result line at $size:" >&2; tail -5 <<<"$log" >&2; exit 1; }
    [ "$i" -gt 0 ] || echo "$size: $line" >&2
    all="$all ${fps%.*}"
    best=$(awk -v a="$best" -v b="$fps" 'BEGIN { print (b > a) ? b : a }')
  done
  printf '%-10s %10.0f %12s\n' "$size" "$best" "$all"
done
