#!/usr/bin/env bash
# Takes every figure of the README's table "The whole game" in one run, one
# after another, each pinned to the same core: the first attract replay
# timed in software and through OpenGL at 320x200 and 1920x1200, the OpenGL
# baseline frame, the menu and story frames, the script hook on a crowd of
# 2000 objects, and the game tic. The machine's load average is printed
# before each step, as the figures depend on it.
#   BUILD=dir    a Release build with qvr2, qvr2dataset and the benchmarks
#                built (default build/release)
#   CORE=n       the core to pin to (default 0)
#   RUNS=n       runs of each figure, the best kept (default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${BUILD:-$root/build/release}" && pwd)
core=${CORE:-0}
runs=${RUNS:-5}
bench="$build/tests/bench"
for program in "$build/qvr2" "$bench/bench_glview" "$bench/bench_menu" "$bench/bench_story" "$bench/bench_lua" \
  "$bench/bench_player"; do
  [ -x "$program" ] || { echo "$program is not built" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

load() { cut -d' ' -f1-3 /proc/loadavg; }
step() { printf '\n== %s (load average %s, %s)\n' "$1" "$(load)" "$(date -u +%H:%M:%S)"; }

# Runs a benchmark program RUNS times over and prints, for each case, its
# best run (the least time a pass, or the least tic_ms where the case
# counts its tics) with that run's counters, and every run's figure.
best_of() {
  local name=$1
  shift
  taskset -c "$core" "$bench/$name" --benchmark_repetitions="$runs" --benchmark_format=json \
    --benchmark_out="$work/$name.json" --benchmark_out_format=json "$@" >/dev/null 2>"$work/$name.err" ||
    { cat "$work/$name.err" >&2; exit 1; }
  python3 - "$work/$name.json" <<'EOF'
import json, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "iteration":
        if "error_message" in b:
            sys.exit(f"{b['run_name']}: {b['error_message']}")
        runs.setdefault(b["run_name"], []).append(b)
for name, group in runs.items():
    key = "tic_ms" if "tic_ms" in group[0] else "real_time"
    best = min(group, key=lambda b: b[key])
    unit = "ms" if key == "tic_ms" else best["time_unit"]
    shown = lambda v: f"{v:.4g}"
    counters = {k: v for k, v in best.items() if k not in (
        "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
        "repetition_index", "threads", "iterations", "error_occurred", "label", "real_time", "cpu_time", "time_unit", "aggregate_name")}
    print(f"{name}: best {key} {shown(best[key])} {unit} (runs: {', '.join(shown(b[key]) for b in group)}); "
          f"{shown(best['real_time'])} {best['time_unit']} a pass; "
          + " ".join(f"{k}={shown(v)}" for k, v in counters.items()))
EOF
}

echo "Release build $build; core $core; best of $runs"
echo "$(nproc) cores: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"

step "-timedemo DEMO_001 in software, drawn and not blitted"
QVR2="$build/qvr2" CORE="$core" RUNS="$runs" "$here/timedemo.sh"
step "-timedemo DEMO_001 through OpenGL (Xvfb, llvmpipe on one thread), every frame swapped"
QVR2="$build/qvr2" CORE="$core" RUNS="$runs" RENDERER=opengl "$here/timedemo.sh"
step "the OpenGL baseline frame at 1920x1200: clear, two full-screen textured quads, swap"
best_of bench_glview --benchmark_filter='^GLView/baseline/'
step "menu frames: the main menu, the save slots, character select"
best_of bench_menu
step "story frames: the title, the intro, the credits"
best_of bench_story
step "a script hook on 2000 objects, 35 tics (mode 0: no script, 1: no hooks, 2: every object, 3: the crowd's type)"
best_of bench_lua --benchmark_filter=BM_CrowdTics
step "the game tic: G_Ticker with 4 players on MAP01 and 32 on MAP92; the level's ticker alone with 32 on MAP92"
best_of bench_player --benchmark_filter='BM_GameTic|BM_PlayerTics/92'
step "done"
