// Plane movers at scale: 500 crushers and 500 shuttling elevators in a row
// of sectors, each with an object resting on its floor, run tic by tic.
// The time per iteration is the time of one tic of all of them.
#include <benchmark/benchmark.h>

#include <vector>

#include "../map_fixture.h"
#include "../tag_chains.h"
#include "p_ceiling.h"
#include "p_elevator.h"
#include "p_floor.h"
#include "p_tick.h"

namespace {

using mapfix::U;

constexpr INT32 MOVERS = 500;
constexpr INT16 CRUSHERTAG = 1, ELEVATORTAG = 2;

// Crusher, wall-height neighbour, elevator, repeated: every elevator
// shuttles between its neighbours' floors (64 and 0). The row spans the
// width the map allows, so each strip is narrow: room for one small body.
constexpr INT32 X0 = -15750, WIDTH = 21;

std::vector<mapfix::Strip> Row() {
  std::vector<mapfix::Strip> strips;
  INT32 x = X0;
  for (INT32 i = 0; i < MOVERS; ++i) {
    strips.push_back({x += WIDTH, 0, 128});
    strips.push_back({x += WIDTH, 64, 256});
    strips.push_back({x += WIDTH, 0, 128});
  }
  return strips;
}

void BM_CrushersAndElevatorsWithObjects(benchmark::State &state) {
  mapfix::StripMap map(X0, 0, 128, Row());
  P_InitThinkers();
  for (INT32 i = 0; i < MOVERS; ++i) {
    map.Sector(3 * i)->tag = CRUSHERTAG;
    map.Sector(3 * i + 2)->tag = ELEVATORTAG;
  }
  tagchains::Rebuild();
  map.Boundary(1)->tag = CRUSHERTAG;
  map.Boundary(2)->tag = ELEVATORTAG;
  if (!EV_DoCrush(map.Boundary(1), crushAndRaise) || !EV_DoElevator(map.Boundary(2), elevateBounce, true)) {
    state.SkipWithError("movers did not start");
    return;
  }
  // A body on every mover's floor that the crushers push down but do not
  // hurt.
  for (INT32 i = 0; i < MOVERS; ++i) {
    for (INT32 s : {3 * i, 3 * i + 2}) {
      mobj_t *mo = mapfix::Spawn(MT_PLAYER, (X0 + s * WIDTH + WIDTH / 2) * U, 64 * U, 0);
      mo->flags &= ~MF_SHOOTABLE;
      mo->height = 16 * U;
      mo->radius = 8 * U;
    }
  }
  mapfix::EndCheck();

  for (auto _ : state) {
    P_RunThinkers();
    mapfix::EndCheck();
  }
  state.SetItemsProcessed(state.iterations() * 2 * MOVERS);
  P_InitThinkers();
}
BENCHMARK(BM_CrushersAndElevatorsWithObjects)->Unit(benchmark::kMicrosecond);

}  // namespace
