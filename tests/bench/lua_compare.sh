#!/usr/bin/env bash
# Runs each benchmark script of tests/bench/lua with our qvr2lua (Release
# build) and with Debian's lua5.1 where the script is valid there too, and
# prints the best CPU time of several runs of each and the ratio
# (ours / lua5.1; below 1 means ours is faster).
#   QVR2LUA=path/to/qvr2lua  use that runner instead of building one
#   RUNS=n                   runs per script and interpreter (default 3)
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

# Best CPU time (user + system) of $runs runs, in milliseconds; empty when
# a run fails. CPU time rather than wall time, so that other work on the
# machine disturbs the comparison less.
best_ms() {
  local best="" t ms TIMEFORMAT='%3U %3S'
  for _ in $(seq "$runs"); do
    if ! t=$( { time "$@" >/dev/null 2>&1; } 2>&1 ); then echo ""; return; fi
    ms=$(awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%d", (a[1] + a[2]) * 1000 }')
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

printf '%-18s %10s %10s %8s\n' script "qvr2lua ms" "lua5.1 ms" ratio
for script in "$here"/lua/*.lua; do
  name=$(basename "$script")
  a=$(best_ms "$ours" "$script")
  b=""
  [ -n "$theirs" ] && b=$(best_ms "$theirs" "$script")
  if [ -z "$a" ]; then
    printf '%-18s %10s\n' "$name" failed
  elif [ -z "$b" ]; then
    printf '%-18s %10s %10s %8s\n' "$name" "$a" "n/a" "-"
  else
    printf '%-18s %10s %10s %8s\n' "$name" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
  fi
done
