// Movement, sight and crushing on the base data set's geometry level, loaded
// through the level start: the step-up limit, a passage exactly as high as
// an object, a window sector, a one-sided corner and a crusher, each where
// geometry_level.h says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "level_harness.h"
#include "geometry_level.h"
#include "map_fixture.h"
#include "p_celllines.h"
#include "p_polyobj.h"
#include "p_mobjthink.h"
#include "p_tick.h"

using namespace mapfix;
using geomlevel::Room;

namespace {

const std::string DATA_DIR = std::string(QVR2_TEST_BINARY_DIR) + "/data/";

sector_t *SectorAt(INT32 x, INT32 y) { return R_PointInSubsector(x * U, y * U)->sector; }

class GeometryLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(levelharness::LoadLevel(DATA_DIR, geomlevel::MAP));
  }
  void TearDown() override { EndCheck(); }

  // Tries the object's momentum as the physics does; slides when blocked.
  static void MoveOrSlide(mobj_t *mo) {
    if (!P_TryMove(mo, mo->x + mo->momx, mo->y + mo->momy, true)) P_SlideMove(mo);
    EndCheck();
  }
};

TEST_F(GeometryLevel, RoomsLieWhereTheLayoutSays) {
  for (const Room &r : geomlevel::ROOMS) {
    SCOPED_TRACE(r.name);
    sector_t *s = SectorAt(r.MidX(), r.MidY());
    EXPECT_EQ(s->floorheight, r.floor * U);
    // The crusher the level starts has brought its ceiling down in the tics
    // the level runs before play.
    if (s->ceilingthinker) {
      EXPECT_LT(s->ceilingheight, r.ceiling * U);
      EXPECT_GT(s->ceilingheight, r.floor * U);
    } else {
      EXPECT_EQ(s->ceilingheight, r.ceiling * U);
    }
    // The whole room is that one sector, up to a unit from its corners.
    EXPECT_EQ(SectorAt(r.x1 + 1, r.y1 + 1), s);
    EXPECT_EQ(SectorAt(r.x2 - 1, r.y2 - 1), s);
  }
  EXPECT_EQ(SectorAt(geomlevel::CRUSHER.MidX(), geomlevel::CRUSHER.MidY())->tag, geomlevel::CRUSHER_TAG);

  // The crusher is driven by the one line with its special, on its west wall.
  INT32 drivers = 0;
  for (INT32 i = 0; i < numlines; ++i) {
    const line_t &l = lines[i];
    if (l.special != geomlevel::CRUSHER_SPECIAL) continue;
    ++drivers;
    EXPECT_EQ(l.tag, geomlevel::CRUSHER_TAG);
    EXPECT_EQ(l.sidenum[1], NO_SIDEDEF);
    EXPECT_EQ(l.frontsector, SectorAt(geomlevel::CRUSHER.MidX(), geomlevel::CRUSHER.MidY()));
    EXPECT_EQ(l.v1->x, geomlevel::CRUSHER_LINE_X * U);
    EXPECT_EQ(l.v2->x, geomlevel::CRUSHER_LINE_X * U);
    EXPECT_EQ(std::min(l.v1->y, l.v2->y), geomlevel::CRUSHER_LINE_Y1 * U);
    EXPECT_EQ(std::max(l.v1->y, l.v2->y), geomlevel::CRUSHER_LINE_Y2 * U);
  }
  EXPECT_EQ(drivers, 1);

  // Exactly two lines end at the corner, both one-sided.
  INT32 atcorner = 0;
  for (INT32 i = 0; i < numlines; ++i) {
    const line_t &l = lines[i];
    for (const vertex_t *v : {l.v1, l.v2}) {
      if (v->x != geomlevel::CORNER_X * U || v->y != geomlevel::CORNER_Y * U) continue;
      ++atcorner;
      EXPECT_EQ(l.backsector, nullptr) << "line " << i;
    }
  }
  EXPECT_EQ(atcorner, 2);
}

// ---- Steps: the hall's east wall (x 512) leads onto a 24 and a 25 step.

struct StepCase {
  const char *name;
  Room room;
  fixed_t scale;
  bool moves;
};

// The lines a search for a box meets: those whose boxes overlap it, in the
// order met, and where the search was stopped.
std::vector<INT32> metlines;
const fixed_t *searchbox = nullptr;
size_t stopafter = 0;

boolean RecordLineInBox(line_t *ld) {
  const fixed_t *b = searchbox;
  if (b[BOXRIGHT] <= ld->bbox[BOXLEFT] || b[BOXLEFT] >= ld->bbox[BOXRIGHT] || b[BOXTOP] <= ld->bbox[BOXBOTTOM] ||
      b[BOXBOTTOM] >= ld->bbox[BOXTOP])
    return true;
  metlines.push_back(static_cast<INT32>(ld - lines));
  return metlines.size() != stopafter;
}

// Runs one search of the box's cells with iterate; -1 marks a cell whose
// search was stopped.
template <class Iterate>
std::vector<INT32> SearchBox(const fixed_t *box, size_t stop, Iterate iterate) {
  metlines.clear();
  searchbox = box;
  stopafter = stop;
  ++validcount;
  const blockspan_t xs = P_BlockSpanX(box[BOXLEFT] - MAXRADIUS, box[BOXRIGHT] + MAXRADIUS);
  const blockspan_t ys = P_BlockSpanY(box[BOXBOTTOM] - MAXRADIUS, box[BOXTOP] + MAXRADIUS);
  for (INT32 bx = xs.first; bx <= xs.last; ++bx)
    for (INT32 by = ys.first; by <= ys.last; ++by)
      if (!iterate(bx, by)) metlines.push_back(-1);
  return metlines;
}

// The search that reads the lines' boxes noted at load meets the same lines
// in the same order as the one that reads every line, and stops where it
// does; boxes of several sizes over the whole level, on and off its lines.
TEST_F(GeometryLevel, BoxSearchMeetsTheLinesOfTheWholeSearch) {
  ASSERT_EQ(numPolyObjects, 0);  // else every cell is searched whole
  size_t met = 0;
  for (const INT32 radius : {1, 8, 16, 40}) {
    for (INT32 y = 0; y < bmapheight * 128; y += 24) {
      for (INT32 x = 0; x < bmapwidth * 128; x += 24) {
        fixed_t box[4];
        P_SetBox(box, bmaporgx + x * U, bmaporgy + y * U, radius * U);
        for (const size_t stop : {size_t{0}, size_t{1}, size_t{2}}) {
          const std::vector<INT32> whole =
              SearchBox(box, stop, [](INT32 bx, INT32 by) { return P_BlockLinesIterator(bx, by, RecordLineInBox); });
          const std::vector<INT32> boxed = SearchBox(
              box, stop, [&](INT32 bx, INT32 by) { return P_BlockLinesInBox(bx, by, box, RecordLineInBox); });
          ASSERT_EQ(boxed, whole) << "box of radius " << radius << " at " << x << ", " << y << ", stop " << stop;
          met += whole.size();
        }
      }
    }
  }
  EXPECT_GT(met, 100u);  // the boxes did meet lines
}

TEST_F(GeometryLevel, StepUpTakesTheLimitAndRefusesOneUnitMore) {
  const StepCase cases[] = {
      {"24 up", geomlevel::STEP24, FRACUNIT, true},
      {"25 up", geomlevel::STEP25, FRACUNIT, false},
      {"25 up at twice the size", geomlevel::STEP25, 2 * FRACUNIT, true},
  };
  for (const StepCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Two units short of the wall; the move puts its box over the edge.
    const fixed_t x = (geomlevel::STEP24.x1 - 18) * U, y = c.room.MidY() * U;
    mobj_t *mo = Spawn(MT_PLAYER, x, y, 0);
    mo->scale = c.scale;
    EXPECT_EQ(P_TryMove(mo, x + 8 * U, y, false), c.moves);
    EXPECT_EQ(mo->x, c.moves ? x + 8 * U : x);
    EXPECT_EQ(mo->floorz, c.moves ? c.room.floor * U : 0);
    EndCheck();
    P_UnsetThingPosition(mo);
    sector_list = P_DelSeclist(sector_list);
  }
}

struct DropCase {
  const char *name;
  Room room;
  boolean allowdropoff;
  bool moves;
};

TEST_F(GeometryLevel, WalkingOffAStepTakesTheLimitAndRefusesOneUnitMore) {
  const DropCase cases[] = {
      {"24 down", geomlevel::STEP24, false, true},
      {"25 down", geomlevel::STEP25, false, false},
      {"25 down, drop-offs allowed", geomlevel::STEP25, true, true},
  };
  for (const DropCase &c : cases) {
    SCOPED_TRACE(c.name);
    const fixed_t x = (c.room.x1 + 18) * U, y = c.room.MidY() * U;
    mobj_t *mo = Spawn(MT_PLAYER, x, y, c.room.floor * U);
    EXPECT_EQ(P_TryMove(mo, x - 8 * U, y, c.allowdropoff), c.moves);
    EXPECT_EQ(mo->x, c.moves ? x - 8 * U : x);
    EXPECT_EQ(tmdropoffz, 0);
    EndCheck();
    P_UnsetThingPosition(mo);
    sector_list = P_DelSeclist(sector_list);
  }
}

// ---- The 56-unit passage north of the hall.

TEST_F(GeometryLevel, PassageTakesObjectsUpToItsOwnHeight) {
  struct {
    INT32 height;
    bool moves;
  } const cases[] = {{48, true}, {56, true}, {57, false}};
  const Room &gap = geomlevel::GAP56;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.height);
    const fixed_t x = gap.MidX() * U, y = (gap.y1 - 18) * U;
    mobj_t *mo = Spawn(MT_PLAYER, x, y, 0);
    mo->height = c.height * U;
    EXPECT_EQ(P_TryMove(mo, x, y + 8 * U, false), c.moves);
    EXPECT_EQ(tmceilingz, gap.ceiling * U);
    EXPECT_EQ(mo->y, c.moves ? y + 8 * U : y);
    // Walking on in, the passage still fits it or still does not.
    if (c.moves) {
      EXPECT_TRUE(P_TryMove(mo, x, (gap.y1 + 64) * U, false));
      EXPECT_EQ(mo->ceilingz, gap.ceiling * U);
    }
    EndCheck();
    P_UnsetThingPosition(mo);
    sector_list = P_DelSeclist(sector_list);
  }
}

// ---- Sight through the window in the hall's north wall (opening 64..128).

struct SightCase {
  const char *name;
  INT32 lookerx, lookery, lookerz;
  INT32 targetx, targety, targetz;
  bool visible;
};

TEST_F(GeometryLevel, SightThroughTheWindowFollowsItsOpening) {
  // Objects 48 tall: the eye is 36 above the looker's feet. Straight
  // through the window's middle, from the hall into the yard.
  const Room &w = geomlevel::WINDOW;
  const INT32 x = w.MidX();
  const INT32 in = w.floor + 6;       // eye and target within the opening
  const INT32 high = w.ceiling - 8;   // eye above the opening
  const SightCase cases[] = {
      {"both in the opening", x, 400, in, x, 700, in, true},
      {"both on the floors, below the sill", x, 400, 0, x, 700, 0, false},
      {"looking down through it into the yard", x, 400, in, x, 700, 0, true},
      {"target just behind the sill", x, 300, in, x, w.y2 + 32, 0, false},
      {"both above the lintel", x, 400, high, x, 700, high, false},
      // Crossing the hall's north wall some 20 units west of the window.
      {"through the wall beside it", w.x1 - 52, 400, in, w.x1 + 48, 760, in, false},
  };
  for (const SightCase &c : cases) {
    SCOPED_TRACE(c.name);
    mobj_t *looker = Spawn(MT_PLAYER, c.lookerx * U, c.lookery * U, c.lookerz * U);
    mobj_t *target = Spawn(MT_PLAYER, c.targetx * U, c.targety * U, c.targetz * U);
    ASSERT_EQ(looker->subsector->sector, SectorAt(geomlevel::HALL.MidX(), geomlevel::HALL.MidY()));
    ASSERT_EQ(target->subsector->sector, SectorAt(geomlevel::YARD.MidX(), geomlevel::YARD.MidY()));
    EXPECT_EQ(P_CheckSight(looker, target), c.visible);
    for (mobj_t *mo : {looker, target}) {
      P_UnsetThingPosition(mo);
      sector_list = P_DelSeclist(sector_list);
    }
  }
}

// ---- The hall's south-west corner, two one-sided walls.

TEST_F(GeometryLevel, DiagonalRunIntoTheCornerEndsInItAndStaysInside) {
  mobj_t *mo = Spawn(MT_PLAYER, 80 * U, 60 * U, 0);
  for (INT32 tic = 0; tic < 30; ++tic) {
    mo->momx = -8 * U;
    mo->momy = -8 * U;
    MoveOrSlide(mo);
    ASSERT_GE(mo->x - mo->radius, geomlevel::CORNER_X * U) << "tic " << tic;
    ASSERT_GE(mo->y - mo->radius, geomlevel::CORNER_Y * U) << "tic " << tic;
  }
  // Pressed into the corner: within a unit of both walls.
  EXPECT_LE(mo->x - mo->radius, (geomlevel::CORNER_X + 1) * U);
  EXPECT_LE(mo->y - mo->radius, (geomlevel::CORNER_Y + 1) * U);
}

TEST_F(GeometryLevel, SlideAlongTheSouthWallKeepsOnlyTheAlongWallMotion) {
  mobj_t *mo = Spawn(MT_PLAYER, 256 * U, 20 * U, 0);
  mo->momx = -8 * U;
  mo->momy = -8 * U;
  MoveOrSlide(mo);
  EXPECT_EQ(mo->momy, 0);
  EXPECT_LT(mo->momx, 0);
  EXPECT_LT(mo->x, 256 * U);
  EXPECT_GE(mo->y - mo->radius, 0);
}

// ---- Crushing in the crusher west of the hall.

class CrusherTest : public GeometryLevel {
 protected:
  void SetUp() override {
    GeometryLevel::SetUp();
    crusher = SectorAt(geomlevel::CRUSHER.MidX(), geomlevel::CRUSHER.MidY());
  }
  mobj_t *SpawnInCrusher(mobjtype_t type, INT32 x = geomlevel::CRUSHER.MidX()) {
    return Spawn(type, x * U, geomlevel::CRUSHER.MidY() * U, 0);
  }
  sector_t *crusher = nullptr;
};

// Crushed objects are given far more health than a crush takes, so that
// what each hit cost shows in what is left: 10000 for the crush, 1 for the
// extra point of crunching.
constexpr INT32 PLENTY = 10000000;

struct CrushCase {
  const char *name;
  boolean crunch;
  INT32 cost;
};

TEST_F(CrusherTest, ObjectThatNoLongerFitsIsCrushedWithTheExtraPointOnlyWhenCrunching) {
  const CrushCase cases[] = {
      {"crunching", true, 10001},
      {"not crunching", false, 10000},
  };
  for (const CrushCase &c : cases) {
    SCOPED_TRACE(c.name);
    mobj_t *mo = SpawnInCrusher(MT_PLAYER);  // 48 tall
    mo->health = PLENTY;
    crusher->ceilingheight = 40 * U;
    EXPECT_FALSE(P_CheckSector(crusher, c.crunch));
    EXPECT_EQ(PLENTY - mo->health, c.cost);
    // The crush itself is credited to a marker object, which the hit makes
    // the object's target; the extra point names nobody.
    ASSERT_NE(mo->target, nullptr);
    EXPECT_EQ(mo->target->type, MT_NULL);
    EXPECT_EQ(mo->target->threshold, 44);
    // Pushed down under the ceiling, its bottom stays on the floor.
    EXPECT_EQ(mo->z, 0);
    EXPECT_EQ(mo->ceilingz, 40 * U);
    EndCheck();
    P_UnsetThingPosition(mo);
    sector_list = P_DelSeclist(sector_list);
    crusher->ceilingheight = geomlevel::CRUSHER.ceiling * U;
  }
}

TEST_F(CrusherTest, DescentHurtsEveryTicFromTheTicTheCeilingPassesTheObjectsTop) {
  // The ceiling comes down at the crusher's pace to a unit above the floor,
  // each tic refitting with crunching on, as the crusher's mover does.
  mobj_t *mo = SpawnInCrusher(MT_PLAYER);  // 48 tall
  mo->health = PLENTY;
  const fixed_t bottom = (geomlevel::CRUSHER.floor + 1) * U;
  INT32 crushedtics = 0, firstcrushceiling = 0;
  for (fixed_t ceiling = geomlevel::CRUSHER.ceiling * U; ceiling > bottom;) {
    ceiling = std::max(ceiling - geomlevel::CRUSHER_DOWN_SPEED * U, bottom);
    crusher->ceilingheight = ceiling;
    const INT32 before = mo->health;
    EXPECT_FALSE(P_CheckSector(crusher, true));
    EndCheck();
    if (mo->health == before) {
      EXPECT_GE(ceiling, mo->height) << "ceiling at " << ceiling / U;
      continue;
    }
    if (!crushedtics++) firstcrushceiling = ceiling / U;
    EXPECT_EQ(before - mo->health, 10001) << "the crush and the extra point, ceiling at " << ceiling / U;
    EXPECT_EQ(mo->z, 0);
  }
  // 128 down by 4: 44 is the first height below the object's 48; then 40
  // .. 4 and the last step to 1.
  EXPECT_EQ(firstcrushceiling, 44);
  EXPECT_EQ(crushedtics, 12);
}

// Every crushing tic credits the crush to a fresh marker object; holding an
// object under a crusher for ten seconds must not leave them piling up.
TEST_F(CrusherTest, HoldingAnObjectCrushedLeavesNoMarkerObjectsBehind) {
  const auto liveObjects = [] {
    size_t n = 0;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
      if (th->function == P_MobjThinker) ++n;
    return n;
  };
  mobj_t *mo = SpawnInCrusher(MT_PLAYER);
  mo->health = PLENTY;
  crusher->ceilingheight = 40 * U;
  const size_t before = liveObjects();
  for (int tic = 0; tic < 350; ++tic) {
    EXPECT_FALSE(P_CheckSector(crusher, true));
    EndCheck();
  }
  EXPECT_EQ(PLENTY - mo->health, 350 * 10001) << "hurt every tic";
  EXPECT_EQ(liveObjects(), before);
}

TEST_F(CrusherTest, ObjectThatStillFitsIsNotHurt) {
  mobj_t *mo = SpawnInCrusher(MT_PLAYER);
  const INT32 health = mo->health;
  crusher->ceilingheight = 48 * U;  // exactly its height
  EXPECT_FALSE(P_CheckSector(crusher, true));
  EXPECT_EQ(mo->health, health);
}

TEST_F(CrusherTest, PushableThatNoLongerFitsStopsTheCrusherUnhurt) {
  mobj_t *crate = SpawnInCrusher(MT_GARGOYLE);
  crate->flags |= MF_SOLID | MF_PUSHABLE | MF_SHOOTABLE;
  crate->health = PLENTY;
  crusher->ceilingheight = 20 * U;
  EXPECT_TRUE(P_CheckSector(crusher, true));
  EXPECT_EQ(crate->health, PLENTY);
}

TEST_F(CrusherTest, OneCallCrushesOneObjectTheFirstOfTheSectorsList) {
  mobj_t *first = SpawnInCrusher(MT_PLAYER, -96);
  mobj_t *last = SpawnInCrusher(MT_PLAYER, -32);  // linked last: the list's head
  first->health = last->health = PLENTY;
  ASSERT_EQ(crusher->touching_thinglist->thing, last);
  crusher->ceilingheight = 40 * U;
  EXPECT_FALSE(P_CheckSector(crusher, false));
  EXPECT_EQ(PLENTY - last->health, 10000);
  EXPECT_EQ(first->health, PLENTY);
}

TEST_F(CrusherTest, ObjectInTheDoorwayIsCrushedByTheCeilingOverHalfOfIt) {
  // Its box reaches 8 units under the crusher from the hall.
  mobj_t *mo = SpawnInCrusher(MT_PLAYER, geomlevel::HALL.x1 + 8);
  mo->health = PLENTY;
  ASSERT_NE(mo->subsector->sector, crusher);
  crusher->ceilingheight = 40 * U;
  EXPECT_FALSE(P_CheckSector(crusher, true));
  EXPECT_EQ(PLENTY - mo->health, 10001);
}

}  // namespace
