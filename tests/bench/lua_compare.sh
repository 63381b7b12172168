#!/usr/bin/env bash
# Runs each benchmark script of tests/bench/lua with our qvr2lua (Release
# build), with Debian's lua5.1 and with Debian's luajit in its plain
# interpreter mode (-joff), each where the script is valid there too, and
# prints the best CPU time of several runs of each and the ratios (ours /
# theirs; below 1 means ours is faster). The runs of the interpreters
# alternate, so that a change in the machine's load while a script is
# measured touches them alike. An interpreter that is not installed shows
# "n/a".
#   QVR2LUA=path/to/qvr2lua  use that runner instead of building one
#   BEFORE=path/to/qvr2lua   also run this earlier build of the runner, in
#                            the same turns, and show its figures and the
#                            ratio of ours to it (a before/after table)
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
before=${BEFORE:-}
lua51=$(command -v lua5.1 || true)
luajit=$(command -v luajit || true)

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

# Best of runs of one interpreter's turn: updates the named best and failed
# variables; an empty command means the interpreter is missing.
take_run() {
  local -n best=$1 failed=$2
  shift 2
  if [ -z "$1" ] || [ -n "$failed" ]; then return 0; fi
  local m
  m=$($one_run "$@")
  if [ -z "$m" ]; then failed=1; else best=$(smaller "$best" "$m"); fi
}

ratio() {
  if [ -z "$2" ]; then echo "-"; else awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; fi
}

if [ -n "$before" ]; then
  printf '%-18s %12s %12s %12s %12s %8s %8s %8s\n' script "before $unit" "qvr2lua $unit" "lua5.1 $unit" \
    "luajit $unit" "/before" "/lua5.1" "/luajit"
else
  printf '%-18s %12s %12s %12s %8s %8s\n' script "qvr2lua $unit" "lua5.1 $unit" "luajit $unit" "/lua5.1" "/luajit"
fi
for script in "$here"/lua/*.lua; do
  name=$(basename "$script")
  a="" b="" c="" d="" a_failed="" b_failed="" c_failed="" d_failed=""
  for _ in $(seq "$runs"); do
    take_run d d_failed "$before" "$script"
    take_run a a_failed "$ours" "$script"
    take_run b b_failed "$lua51" "$script"
    take_run c c_failed "$luajit" -joff "$script"
  done
  [ -n "$a_failed" ] && a=""
  [ -n "$b_failed" ] && b=""
  [ -n "$c_failed" ] && c=""
  [ -n "$d_failed" ] && d=""
  if [ -z "$a" ]; then
    printf '%-18s %12s\n' "$name" failed
    continue
  fi
  if [ -n "$before" ]; then
    printf '%-18s %12s %12s %12s %12s %8s %8s %8s\n' "$name" "${d:-n/a}" "$a" "${b:-n/a}" "${c:-n/a}" \
      "$(ratio "$a" "$d")" "$(ratio "$a" "$b")" "$(ratio "$a" "$c")"
  else
    printf '%-18s %12s %12s %12s %8s %8s\n' "$name" "$a" "${b:-n/a}" "${c:-n/a}" "$(ratio "$a" "$b")" "$(ratio "$a" "$c")"
  fi
done
