#!/usr/bin/env bash
# Runs each benchmark script of tests/bench/lua with our qvr2lua (Release
# build) and with Debian's lua5.1 where the script is valid there too, and
# prints the best CPU time of several runs of each and the ratio
# (ours / lua5.1; below 1 means ours is faster). The runs of the two
# interpreters alternate, so that a change in the machine's load while a
# script is measured touches both alike.
#   QVR2LUA=path/to/qvr2lua  use that runner instead of building one
#   RUNS=n                   runs per script and interpreter (default 3)
#   MEASURE=instructions     count executed instructions under valgrind's
#                            callgrind instead of timing: slow, but the same
#                            on a busy machine as on an idle one
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${RUNS:-3}

ours=${QVR2LUA:-}
if [ -z "$ours" ]; then
  build="$root/build/bench-release"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVR2_TESTS=OFF -DQVR2_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" --target qvr2lua -j 4 >/dev/null
  ours="$build/tools/qvr2lua"
fi
theirs=$(command -v lua5.1 || true)

# CPU time (user + system) of one run, in milliseconds; empty when the run
# fails. CPU time rather than wall time, so that other work on the machine
# disturbs the comparison less.
cpu_ms() {
  local t TIMEFORMAT='%3U %3S'
  if ! t=$( { time "$@" >/dev/null 2>&1; } 2>&1 ); then echo ""; return; fi
  awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%d", (a[1] + a[2]) * 1000 }'
}

# Executed instructions of one run, in millions; empty when the run fails.
# They do not vary from run to run.
instructions_m() {
  local out
  out=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null) || { echo ""; return; }
  awk '/refs:/ { gsub(",", "", $NF); printf "%d", $NF / 1000000 }' <<<"$out"
}

measure=${MEASURE:-time}
unit=ms
one_run=cpu_ms
if [ "$measure" = instructions ]; then
  command -v valgrind >/dev/null || { echo "valgrind is needed for MEASURE=instructions" >&2; exit 1; }
  unit=Minstr
  one_run=instructions_m
  runs=1
fi

# Smaller of two measurements, either of which may be empty.
smaller() {
  if [ -z "$1" ]; then echo "$2"; elif [ -z "$2" ] || [ "$1" -le "$2" ]; then echo "$1"; else echo "$2"; fi
}

printf '%-18s %12s %12s %8s\n' script "qvr2lua $unit" "lua5.1 $unit" ratio
for script in "$here"/lua/*.lua; do
  name=$(basename "$script")
  a="" b="" a_failed="" b_failed=""
  for _ in $(seq "$runs"); do
    m=$($one_run "$ours" "$script")
    if [ -z "$m" ]; then a_failed=1; else a=$(smaller "$a" "$m"); fi
    if [ -n "$theirs" ] && [ -z "$b_failed" ]; then
      m=$($one_run "$theirs" "$script")
      if [ -z "$m" ]; then b_failed=1; else b=$(smaller "$b" "$m"); fi
    fi
  done
  [ -n "$a_failed" ] && a=""
  [ -n "$b_failed" ] && b=""
  if [ -z "$a" ]; then
    printf '%-18s %12s\n' "$name" failed
  elif [ -z "$b" ]; then
    printf '%-18s %12s %12s %8s\n' "$name" "$a" "n/a" "-"
  else
    printf '%-18s %12s %12s %8s\n' "$name" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
  fi
done
