// Writing and reading the world archive of the base data set's first level
// with 1000, 5000 and 10000 extra objects, each thrown (no spawn point,
// moving) and aimed at the one before it, so every record carries its
// type, position, momentum and a reference to fix up. The counters give
// the archive's size and the time per object; both should stay flat as the
// crowd grows (the cost is linear). Reading includes loading the level
// afresh from its lumps, as a joining player does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "g_game.h"
#include "level_harness.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_saveg.h"
#include "p_tick.h"

namespace {

constexpr size_t CAPACITY = 64u << 20;

bool SetUpCrowd(benchmark::State &state, INT32 objects) {
  std::string error;
  if (!levelharness::LoadLevel(std::string(QVR2_BENCH_BINARY_DIR) + "/data/", 1, &error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  gamestate = GS_LEVEL;
  UINT32 seed = 4321;
  mobj_t *previous = nullptr;
  for (INT32 i = 0; i < objects; i++) {
    seed = seed * 1664525u + 1013904223u;
    const INT32 x = 16 + static_cast<INT32>((seed >> 8) % 736), y = 16 + static_cast<INT32>((seed >> 16) % 736);
    mobj_t *mo = levelharness::Spawn(MT_RING, x, y, 32);
    if (!mo) continue;
    mo->momx = static_cast<fixed_t>(seed % 5) * FRACUNIT;
    if (previous) P_SetTarget(&mo->target, previous);
    previous = mo;
  }
  P_MapEnd();
  return true;
}

void BM_WriteArchive(benchmark::State &state) {
  if (!SetUpCrowd(state, static_cast<INT32>(state.range(0)))) return;
  std::vector<UINT8> buffer(CAPACITY);
  const size_t size = P_SaveNetGame(buffer.data(), buffer.size());
  if (!size) {
    state.SkipWithError("the archive was not written");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(P_SaveNetGame(buffer.data(), buffer.size()));
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["per_object"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WriteArchive)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadArchive(benchmark::State &state) {
  if (!SetUpCrowd(state, static_cast<INT32>(state.range(0)))) return;
  std::vector<UINT8> buffer(CAPACITY);
  buffer.resize(P_SaveNetGame(buffer.data(), buffer.size()));
  if (buffer.empty()) {
    state.SkipWithError("the archive was not written");
    return;
  }
  for (auto _ : state) {
    P_MapEnd();
    if (!P_LoadNetGame(buffer.data(), buffer.size())) {
      state.SkipWithError("the archive was refused");
      return;
    }
  }
  state.counters["bytes"] = static_cast<double>(buffer.size());
  state.counters["per_object"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadArchive)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
