// Position checks and moves of 1000 objects for 350 tics (ten seconds of
// play) on the base data set's first level: a field, a stair, a plaza, a
// lift and a high ledge, so that objects step up and down, meet walls and
// refuse drop-offs. Steady movement must allocate nothing: sector nodes
// come back from their free list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "level_harness.h"
#include "../map_fixture.h"
#include "p_blockmap.h"
#include "p_map.h"

namespace {

using namespace mapfix;

constexpr INT32 OBJECTS = 1000;
constexpr INT32 TICS = 350;
constexpr INT16 MAP = 1;

size_t rawallocs = 0;
void *(*realmalloc)(size_t) = nullptr;
void *CountingMalloc(size_t size) {
  ++rawallocs;
  return realmalloc(size);
}

// A small deterministic generator for the starting places and speeds.
UINT32 NextRandom(UINT32 &seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// An object at a random place of the level where it stands clear of the
// walls with room overhead, on the floor there. The bodies are not solid:
// a thousand of them crowd this level, and solid ones would spend the run
// blocked by each other instead of moving; every other object is still
// met by the contact rules.
mobj_t *SpawnSomewhere(UINT32 &seed) {
  const UINT32 width = static_cast<UINT32>(bmapwidth) * MAPBLOCKUNITS;
  const UINT32 height = static_cast<UINT32>(bmapheight) * MAPBLOCKUNITS;
  for (;;) {
    const fixed_t x = bmaporgx + static_cast<fixed_t>(NextRandom(seed) % width) * U;
    const fixed_t y = bmaporgy + static_cast<fixed_t>(NextRandom(seed) % height) * U;
    if (!R_IsPointInSubsector(x, y)) continue;
    mobj_t *mo = Spawn(MT_PLAYER, x, y, 0);
    mo->flags &= ~MF_SOLID;
    if (P_CheckPosition(mo, x, y) && tmceilingz - tmfloorz >= mo->height) {
      mo->z = mo->floorz = tmfloorz;
      mo->ceilingz = tmceilingz;
      mo->momx = static_cast<fixed_t>(NextRandom(seed) % (8 * U)) - 4 * U;
      mo->momy = static_cast<fixed_t>(NextRandom(seed) % (8 * U)) - 4 * U;
      P_MapEnd();
      return mo;
    }
    P_MapEnd();
    P_UnsetThingPosition(mo);
    sector_list = P_DelSeclist(sector_list);
  }
}

// Sector nodes held by the objects and waiting on the free list.
size_t NodesKnown(const std::vector<mobj_t *> &objects) {
  size_t n = 0;
  for (const mobj_t *mo : objects)
    for (const msecnode_t *node = mo->touching_sectorlist; node; node = node->thingnext) ++n;
  for (const msecnode_t *node = headsecnode; node; node = node->sectornext) ++n;
  return n;
}

void BM_MoveObjects(benchmark::State &state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (!levelharness::LoadLevel(std::string(QVR2_BENCH_BINARY_DIR) + "/data/", MAP)) {
    state.SkipWithError("the base data set is not built");
    return;
  }
  UINT32 seed = 12345;
  std::vector<mobj_t *> objects;
  for (INT32 i = 0; i < OBJECTS; ++i) objects.push_back(SpawnSomewhere(seed));
  auto tic = [&objects] {
    P_MapStart();
    for (mobj_t *mo : objects) {
      if (!P_TryMove(mo, mo->x + mo->momx, mo->y + mo->momy, false)) {
        mo->momx = -mo->momx;
        mo->momy = -mo->momy;
      }
      mo->z = mo->floorz;
    }
    P_MapEnd();
  };
  // Warm up: the node free list and the intercept array reach their size.
  for (INT32 i = 0; i < 4 * TICS; ++i) tic();

  // What is still allocated after the warm-up comes from the rare tics on
  // which the objects together touch more sectors than ever before: each
  // such tic adds nodes for good (nodes_added), a zone block costing two
  // raw allocations (its record and itself). Raw allocations beyond that
  // would be nodes made and lost, or something else allocating per move.
  const size_t nodesbefore = NodesKnown(objects);
  realmalloc = Z_RawMalloc;
  Z_RawMalloc = CountingMalloc;
  rawallocs = 0;
  for (auto _ : state) {
    for (INT32 i = 0; i < TICS; ++i) tic();
  }
  Z_RawMalloc = realmalloc;
  state.counters["allocs_per_tic"] =
      benchmark::Counter(static_cast<double>(rawallocs) / (static_cast<double>(state.iterations()) * TICS));
  state.counters["nodes_added"] = static_cast<double>(NodesKnown(objects) - nodesbefore);
  state.SetItemsProcessed(state.iterations() * TICS * OBJECTS);
}
BENCHMARK(BM_MoveObjects)->Unit(benchmark::kMillisecond);

}  // namespace
