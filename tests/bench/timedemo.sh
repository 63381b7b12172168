#!/usr/bin/env bash
# Times a replay with the real program's -timedemo: every tic drawn by the
# software renderer but not handed to the video layer (-noblit), at
# 320x200 and at 1920x1200, pinned to one core. Prints the program's own
# result line for each size and a table of frames per second (best of the
# runs).
# With RENDERER=opengl the replay is drawn through OpenGL instead, at the
# same sizes, in a window on an X server of the script's own (Xvfb, Mesa's
# llvmpipe with one thread), every frame swapped to the window.
#   QVR2=path/to/qvr2      time that program (a Release build; its data set
#                          is looked for in data/ beside it) instead of
#                          building build/bench-release
#   REPLAY=name            a replay file or lump name; by default the first
#                          attract replay of the data set, and when it has
#                          none a replay of MAP01 recorded here
#   RECORD_TICS=n          tics of that recorded replay (default 1050)
#   CORE=n                 the core to pin to (default 0)
#   RUNS=n                 runs per size (default 3)
#   RENDERER=opengl        time the OpenGL view (default: software)
#   SIZES="WxH ..."        the window sizes (default: 320x200 1920x1200)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
core=${CORE:-0}
runs=${RUNS:-3}
renderer=${RENDERER:-software}
case "$renderer" in
  software | opengl) ;;
  *) echo "RENDERER is software or opengl, not $renderer" >&2; exit 2 ;;
esac

qvr2=${QVR2:-}
if [ -z "$qvr2" ]; then
  build="$root/build/bench-release"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVR2_TESTS=OFF -DQVR2_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" --target qvr2 qvr2dataset -j 2 >/dev/null
  qvr2="$build/qvr2"
fi
data=$(cd "$(dirname "$qvr2")/data" && pwd)
work=$(mktemp -d)
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

# The OpenGL runs draw on an X server of their own. It chooses a free
# display number itself and writes it once it takes connections: choosing
# one here could race another program starting a server at the same time.
# ("-noreset": by default the server resets when its last client leaves,
# and the next run, connecting during the reset, would find no display.)
video=(SDL_VIDEODRIVER=dummy)
if [ "$renderer" = opengl ]; then
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for ((i = 0; i < 100; i++)); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  n=$(tr -dc 0-9 <"$work/display")
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; exit 1; }
  video=(DISPLAY=":$n" LP_NUM_THREADS=1)
fi

# Runs the program with a home of its own in the background until its log
# shows the text or it ends; then stops it. Prints the log.
run_until() {
  local text=$1 home=$2 pid waited=0
  shift 2
  mkdir -p "$home"
  env "${video[@]}" QVR2WADDIR="$data" SDL_AUDIODRIVER=dummy \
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
echo "replay: $replay; $renderer; core $core; $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

# The software view is drawn but not shown; the OpenGL view is shown, as
# its frame is only finished by the swap.
sizes=(${SIZES:-320x200 1920x1200})
if [ "$renderer" = opengl ]; then
  drawing=(-opengl)
else
  drawing=(-noblit)
fi

printf '%-10s %10s %12s\n' size "best fps" "all runs"
for size in "${sizes[@]}"; do
  best=0 all=""
  for ((i = 0; i < runs; i++)); do
    if [ "$replay" = DEMO_001 ]; then
      log=$(run_until "avg fps" "$work/time$size$i" -win -width "${size%x*}" -height "${size#*x}" "${drawing[@]}" +timedemo "$replay")
    else
      log=$(run_until "avg fps" "$work/time$size$i" -timedemo "$replay" "${drawing[@]}" -win -width "${size%x*}" -height "${size#*x}")
    fi
    line=$(grep -A1 "^timed " <<<"$log" | tr '\n' ' ')
    fps=$(sed -n 's/.* \([0-9.]*\) avg fps.*/\1/p' <<<"$line")
    [ -n "$fps" ] || { echo "no result line at $size:" >&2; tail -5 <<<"$log" >&2; exit 1; }
    if [ "$renderer" = opengl ] && ! grep -q "Stored in an OpenGL context" <<<"$log"; then
      echo "the run at $size did not draw through OpenGL:" >&2
      grep -v "^Extensions" <<<"$log" | head -40 >&2
      exit 1
    fi
    [ "$i" -gt 0 ] || echo "$size: $line" >&2
    all="$all ${fps%.*}"
    best=$(awk -v a="$best" -v b="$fps" 'BEGIN { print (b > a) ? b : a }')
  done
  printf '%-10s %10.0f %12s\n' "$size" "$best" "$all"
done
