// A row of sectors for the plane mover and 3D floor tests, built on the
// strip map: two movers tagged MOVERTAG with neighbours either side, a
// control pair whose line carries the tag, and helpers to run the special
// thinkers tic by tic.
//
//   strip  x         floor  ceiling  role
//   0      0..128     96     256     neighbour of mover A
//   1      128..256   64     192     mover A (tagged)
//   2      256..384    0     128     neighbour of both movers
//   3      384..512   64     192     mover B (tagged)
//   4      512..640  128     256     control back sector
//   5      640..768    0     128     control front sector
//
// Line Boundary(5) (front strip 5, back strip 4, 128 units long, dx 0,
// dy 128) is the control line; Boundary(2) (front strip 2, back mover A) is
// the line whose front sector is a neighbour.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "map_fixture.h"
#include "p_floor.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_state.h"
#include "tag_chains.h"
#include "support/thinker_count.h"

namespace moverfix {

using mapfix::U;
using thinkercount::CountThinkers;

inline constexpr INT16 MOVERTAG = 5;
inline constexpr INT32 MOVER_A = 1, MOVER_B = 3, CONTROL_BACK = 4, CONTROL_FRONT = 5;

inline void RebuildTagChains() { tagchains::Rebuild(); }
inline void TagSector(sector_t *sec, INT16 tag) { tagchains::Tag(sec, tag); }

// Runs every special thinker of the ring once per tic, n tics.
inline void RunSpecials(INT32 n = 1) {
  for (INT32 i = 0; i < n; ++i) P_RunThinkers();
}

class MoverTest : public ::testing::Test {
 protected:
  MoverTest()
      : map(0, 0, 128,
            {{128, 96, 256}, {256, 64, 192}, {384, 0, 128}, {512, 64, 192}, {640, 128, 256}, {768, 0, 128}}) {}

  void SetUp() override {
    P_InitThinkers();
    for (INT32 s = 0; s < numsectors; ++s) {
      sectors[s].floorthinker = sectors[s].ceilingthinker = sectors[s].lightthinker = nullptr;
      sectors[s].floorspeed = sectors[s].ceilingspeed = 0;
    }
    TagSector(map.Sector(MOVER_A), MOVERTAG);
    TagSector(map.Sector(MOVER_B), MOVERTAG);
    control = map.Boundary(CONTROL_FRONT);
    control->tag = MOVERTAG;
    neighbourline = map.Boundary(2);
    neighbourline->tag = MOVERTAG;
  }
  void TearDown() override {
    mapfix::EndCheck();
    P_InitThinkers();
  }

  sector_t *A() const { return map.Sector(MOVER_A); }
  sector_t *B() const { return map.Sector(MOVER_B); }
  side_t &FrontSide(line_t *line) const { return sides[line->sidenum[0]]; }

  // A line record of a caller's own, outside the level, carrying a tag.
  static line_t StackLine(INT16 tag) {
    line_t junk{};
    junk.tag = tag;
    return junk;
  }

  mapfix::StripMap map;
  line_t *control = nullptr;
  line_t *neighbourline = nullptr;
};

}  // namespace moverfix
