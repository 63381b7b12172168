// Script hooks on a crowd: 2000 objects in the base data set's first level
// for 35 tics with no script state, with a state that has no hooks, with a
// MobjThinker hook that reads three fields and writes one for every object
// (the crowd and the level's own), and with the same hook added for the
// crowd's type alone, so that it runs on each of the 2000 objects and on
// nothing else; and the cost of offering a built-in action to scripts that
// did not replace it. The counter "tic_ms" is one tic of the crowd;
// "turned" counts the crowd's objects the hook turned (those east of the
// diagonal), showing that it ran on them.
#include <benchmark/benchmark.h>

#include <string>

#include "level_harness.h"
#include "lua_internal.h"
#include "lua_script.h"
#include "p_mobj.h"
#include "p_tick.h"

namespace {

constexpr INT32 OBJECTS = 2000;
constexpr INT32 TICS = 35;
constexpr mobjtype_t MT_CROWD = MT_FIRSTFREESLOT;

enum Mode { NO_STATE, NO_HOOKS, THINKER_HOOK, CROWD_HOOK };

constexpr const char *HOOK = "function(mo) if mo.x > mo.y and mo.z >= 0 then mo.angle = mo.angle + ANG1 end end";

std::string ScriptOf(Mode mode) {
  switch (mode) {
    case NO_HOOKS: return "local speed = FRACUNIT";
    case THINKER_HOOK: return std::string("addHook('MobjThinker', ") + HOOK + ")";
    case CROWD_HOOK: return std::string("addHook('MobjThinker', ") + HOOK + ", " + std::to_string(MT_CROWD) + ")";
    default: return {};
  }
}

void SpawnCrowd() {
  mobjinfo[MT_CROWD] = levelharness::PlainBlockInfo();
  for (INT32 i = 0; i < OBJECTS; i++) levelharness::Spawn(MT_CROWD, 16 + (i * 37) % 736, 16 + (i * 53) % 736);
}

// The crowd's objects whose angle the hook changed.
size_t Turned() {
  size_t n = 0;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == MT_CROWD &&
        reinterpret_cast<mobj_t *>(th)->angle != 0)
      n++;
  return n;
}

bool Prepare(benchmark::State &state, Mode mode) {
  std::string error;
  if (!levelharness::LoadLevel(std::string(QVR2_BENCH_BINARY_DIR) + "/data/", 1, &error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  LUA_CloseState();
  if (const std::string script = ScriptOf(mode); !script.empty())
    LUA_LoadBuffer(0, "bench.lua", script.c_str(), script.size());
  SpawnCrowd();
  return true;
}

void BM_CrowdTics(benchmark::State &state) {
  const Mode mode = static_cast<Mode>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    if (!Prepare(state, mode)) return;
    state.ResumeTiming();
    levelharness::RunTics(TICS);
  }
  const double tics = static_cast<double>(state.iterations()) * TICS;
  state.counters["tic_ms"] = benchmark::Counter(tics / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["crowd"] = static_cast<double>(levelharness::CountObjects(MT_CROWD));
  state.counters["turned"] = static_cast<double>(Turned());
}
BENCHMARK(BM_CrowdTics)
    ->ArgName("mode")
    ->Arg(NO_STATE)
    ->Arg(NO_HOOKS)
    ->Arg(THINKER_HOOK)
    ->Arg(CROWD_HOOK)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_CallActionNotReplaced(benchmark::State &state) {
  if (!Prepare(state, NO_HOOKS)) return;
  mobj_t *mo = levelharness::Spawn(MT_CROWD, 384, 384);
  for (auto _ : state) benchmark::DoNotOptimize(LUA_CallAction("A_Look", mo));
}
BENCHMARK(BM_CallActionNotReplaced);

}  // namespace
