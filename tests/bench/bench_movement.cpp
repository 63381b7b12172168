// Position checks and moves of 1000 objects for 350 tics (ten seconds of
// play) on a level of strips with steps between them. Steady movement must
// allocate nothing: sector nodes come back from their free list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "../map_fixture.h"

namespace {

using namespace mapfix;

constexpr INT32 kObjects = 1000;
constexpr INT32 kTics = 350;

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

std::vector<Strip> Level() {
  // 32 strips 128 units wide over 4096 x 2048 units, floors rising and
  // falling by 8 units so that objects step up and down.
  std::vector<Strip> strips;
  for (INT32 i = 0; i < 32; ++i) strips.push_back({(i + 1) * 128, (i % 4) * 8, 512});
  return strips;
}

void BM_MoveObjects(benchmark::State &state) {
  StripMap map{0, 0, 2048, Level()};
  UINT32 seed = 12345;
  std::vector<mobj_t *> objects;
  for (INT32 i = 0; i < kObjects; ++i) {
    const fixed_t x = static_cast<fixed_t>(64 + NextRandom(seed) % 3968) * U;
    const fixed_t y = static_cast<fixed_t>(64 + NextRandom(seed) % 1920) * U;
    mobj_t *mo = Spawn(MT_PLAYER, x, y, 0);
    mo->z = mo->floorz;
    mo->momx = static_cast<fixed_t>(NextRandom(seed) % (8 * U)) - 4 * U;
    mo->momy = static_cast<fixed_t>(NextRandom(seed) % (8 * U)) - 4 * U;
    objects.push_back(mo);
  }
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
  for (INT32 i = 0; i < 4 * kTics; ++i) tic();

  realmalloc = Z_RawMalloc;
  Z_RawMalloc = CountingMalloc;
  rawallocs = 0;
  for (auto _ : state) {
    for (INT32 i = 0; i < kTics; ++i) tic();
  }
  Z_RawMalloc = realmalloc;
  state.counters["allocs_per_tic"] =
      benchmark::Counter(static_cast<double>(rawallocs) / (static_cast<double>(state.iterations()) * kTics));
  state.SetItemsProcessed(state.iterations() * kTics * kObjects);
}
BENCHMARK(BM_MoveObjects)->Unit(benchmark::kMillisecond);

}  // namespace
