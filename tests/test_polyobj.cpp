// Polyobjects on their proving ground (MAP93): what set-up builds and
// refuses, the id look-up, moves and rotations with what they push and
// carry, and every kind of mover over tics: moves, rotations, doors,
// waypoint rides, waving, children and the executors that start them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "console_capture.h"
#include "level_harness.h"
#include "m_bbox.h"
#include "p_blockmap.h"
#include "p_lineaction.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobjflags.h"
#include "p_mobjthink.h"
#include "p_polymove.h"
#include "p_polyobj.h"
#include "p_tick.h"
#include "polyobj_level.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "render_check.h"
#include "support/thinker_count.h"

using namespace thinkercount;

namespace {

using namespace polylevel;

constexpr fixed_t U = FRACUNIT;
// A test's own object type: a plain solid block that does not fall.
constexpr mobjtype_t MT_BLOCK = MT_FIRSTFREESLOT;

// Yields nullptr for an id that was never built, and also for a spawn spot marked broken, so tests
// that need a broken polyobject reach into PolyObjects by slot instead.
polyobj_t *Po(INT32 id) { return Polyobj_GetForNum(id); }

// The polyobject's vertex box in map units.
struct Box {
  INT32 left, right, bottom, top;
  bool operator==(const Box &) const = default;
};
// M_ClearBox leaves the box inside out, so the first vertex sets all four edges. The division
// drops fractions towards zero: an edge at 303.99 reads as 303, which is why results that passed
// through the sine table go to BoxNear and not to an exact comparison.
Box VertexBox(const polyobj_t *po) {
  fixed_t box[4];
  M_ClearBox(box);
  for (size_t i = 0; i < po->numVerts; i++) M_AddToBox(box, po->vertList[i]->x, po->vertList[i]->y);
  return {box[BOXLEFT] / U, box[BOXRIGHT] / U, box[BOXBOTTOM] / U, box[BOXTOP] / U};
}
// A Block holds its centre and half sizes in whole units, and dx and dy are whole units too. The
// bar, 128 by 32, therefore spans 64 units either side of its x and 16 either side of its y.
Box Expected(const Block &b, INT32 dx = 0, INT32 dy = 0) {
  return {b.x - b.halfw + dx, b.x + b.halfw + dx, b.y - b.halfh + dy, b.y + b.halfh + dy};
}
// Lets a failed comparison of two boxes print their edges instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Box &b) {
  return os << "{" << b.left << ".." << b.right << ", " << b.bottom << ".." << b.top << "}";
}
// The sine table is sampled half a step off the axes (its cosine of 0 is
// 65535), so moves and turns along the axes land within a unit.
::testing::AssertionResult BoxNear(const Box &got, const Box &want) {
  const bool near = std::abs(got.left - want.left) <= 1 && std::abs(got.right - want.right) <= 1 &&
                    std::abs(got.bottom - want.bottom) <= 1 && std::abs(got.top - want.top) <= 1;
  if (near) return ::testing::AssertionSuccess();
  std::ostringstream os;
  os << got << " is not within a unit of " << want;
  return ::testing::AssertionFailure() << os.str();
}

class Polyobjects : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before anything that can fail: googletest runs TearDown even after a skip in SetUp,
    // and it would otherwise write an empty entry back into the shared table.
    saved_ = mobjinfo[MT_BLOCK];
    mobjinfo[MT_BLOCK] = levelharness::PlainBlockInfo();
    mobjinfo[MT_BLOCK].flags = MF_SOLID | MF_NOGRAVITY;
    cv_debug = DBG_POLYOBJ;
    std::string error;
    // Debug output is on during the load only, so log_ holds just the set-up messages and later
    // tics stay quiet.
    log_ = consolecapture::Capture([&] { loaded_ = levelharness::LoadLevel(DataDir(), MAP, &error); });
    cv_debug = 0;
    if (!loaded_) GTEST_SKIP() << error;
  }
  void TearDown() override {
    // Cleared again here because a test that turned debugging on may return early from a failed
    // ASSERT.
    cv_debug = 0;
    mobjinfo[MT_BLOCK] = saved_;
  }
  static std::string DataDir() { return std::string(QVR2_TEST_BINARY_DIR) + "/data/"; }

  // Takes whole map units, with z defaulting to 0. Inside the fixture this name hides polylevel's
  // Block type.
  mobj_t *Block(INT32 x, INT32 y, INT32 z = 0) { return levelharness::Spawn(MT_BLOCK, x, y, z); }
  // Runs tics until the polyobject has no thinker (at most limit); the
  // number run.
  INT32 RunUntilIdle(const polyobj_t *po, INT32 limit = 200) {
    // A mover that ends clears the polyobject's thinker, which is what stops the loop. A result
    // equal to limit can mean that it was still running, so callers compare with an exact tic
    // count or check for less than the limit.
    INT32 n = 0;
    while (po->thinker && n < limit) {
      levelharness::RunTics(1);
      n++;
    }
    return n;
  }

  std::string log_;
  bool loaded_ = false;
  mobjinfo_t saved_{};
};

// ---- Set-up ----

TEST_F(Polyobjects, SetUpGathersTheSquareAndMovesItToItsSpawnSpot) {
  // Each spawn spot takes a slot, the duplicate and the empty one included, so this counts more
  // than the usable polyobjects.
  ASSERT_EQ(numPolyObjects, SPAWN_SPOTS);
  polyobj_t *po = Po(SQUARE.id);
  ASSERT_NE(po, nullptr);
  EXPECT_FALSE(po->broken);
  EXPECT_EQ(po->numPolyLines, 4u);
  EXPECT_EQ(po->numSegs, 8u);  // the front and back seg of each line
  EXPECT_EQ(po->numVerts, 4u);
  // An exact comparison works here because set-up only shifts the vertices to the spawn spot; no
  // sine or cosine is involved.
  EXPECT_EQ(VertexBox(po), Expected(SQUARE));
  EXPECT_EQ(po->origin.x, SQUARE.x * U);
  EXPECT_EQ(po->origin.y, SQUARE.y * U);
  EXPECT_EQ(po->centroid.x, SQUARE.x * U);
  EXPECT_EQ(po->centroid.y, SQUARE.y * U);
  EXPECT_EQ(po->flags, POF_DEFAULT);
  EXPECT_EQ(po->parent, 0);  // its information sector's special
  EXPECT_EQ(po->thrust, U);
  EXPECT_EQ(po->damage, 0);
  // Vertices relative to the spawn spot are the rotation source.
  for (size_t i = 0; i < po->numVerts; i++) {
    EXPECT_EQ(po->baseVerts[i].x, po->vertList[i]->x - po->origin.x);
    EXPECT_EQ(po->baseVerts[i].y, po->vertList[i]->y - po->origin.y);
  }
  for (size_t i = 0; i < po->numPolyLines; i++) {
    EXPECT_EQ(po->lineList[i]->polyobj, po);
    EXPECT_EQ(po->lineList[i]->bbox[BOXLEFT], std::min(po->lineList[i]->v1->x, po->lineList[i]->v2->x));
  }
  for (size_t i = 0; i < po->numSegs; i++) EXPECT_EQ(po->segList[i]->polyseg, po);
  ASSERT_NE(Polyobj_ControlSector(po), nullptr);
  EXPECT_EQ(Polyobj_ControlSector(po)->ceilingheight, SQUARE.top * U);
  // Linked where it stands: the hall's subsector and the blockmap.
  EXPECT_TRUE(po->inSubsector);
  EXPECT_TRUE(po->inBlockmap);
  // A subsector keeps its polyobjects in a linked list, so the square may stand anywhere in it;
  // the walk looks for it without relying on the order.
  bool listed = false;
  for (polyobj_t *p = R_PointInSubsector(po->centroid.x, po->centroid.y)->polyList; p; p = p->subsectorLink.next)
    listed = listed || p == po;
  EXPECT_TRUE(listed);
  EXPECT_NE(log_.find("PO ID: 1; Num verts: 4\n"), std::string::npos) << log_;
}

TEST_F(Polyobjects, SetUpReadsFlagsParentsAndCrushingSpots) {
  EXPECT_EQ(Po(CHILD.id)->parent, SQUARE.id);
  // The two rings name each other as parent, a loop that anything walking from parent to child has
  // to survive. ParentsThatNameEachOtherStartEachMoverOnce depends on it.
  EXPECT_EQ(Po(RING_A.id)->parent, RING_B.id);
  EXPECT_EQ(Po(RING_B.id)->parent, RING_A.id);
  EXPECT_EQ(Po(RING_B.id)->damage, 3);
  EXPECT_EQ(Po(RING_A.id)->damage, 0);
  // The type needs its namespace here because the fixture's Block method hides the plain name.
  for (const polylevel::Block &b : {BAR, DOOR, RIDER, CHILD, RING_A, RING_B}) {
    ASSERT_NE(Po(b.id), nullptr) << b.id;
    EXPECT_FALSE(Po(b.id)->broken) << b.id;
    EXPECT_EQ(VertexBox(Po(b.id)), Expected(b)) << b.id;
  }
}

TEST_F(Polyobjects, BadPolyobjectsAreMarkedWithAMessageAndKeepTheirSlots) {
  // A second spawn spot with an id already built: broken, and the first
  // keeps its lines.
  polyobj_t *dup = &PolyObjects[DUPLICATE_SLOT];
  // The slot has to be read directly: a look-up of this id gives the first polyobject that has it.
  EXPECT_EQ(dup->id, BAR.id);
  EXPECT_TRUE(dup->broken);
  EXPECT_EQ(dup->numPolyLines, 0u);
  EXPECT_NE(log_.find("Polyobject id conflict: 2\n"), std::string::npos) << log_;
  ASSERT_EQ(Po(BAR.id), &PolyObjects[1]);
  EXPECT_EQ(Po(BAR.id)->lineList[0]->polyobj, Po(BAR.id));
  // A spawn spot without lines.
  polyobj_t *empty = nullptr;
  // Scans the slots because the look-up does not return broken polyobjects, as the last check on
  // this id confirms.
  for (INT32 i = 0; i < numPolyObjects; i++)
    if (PolyObjects[i].id == EMPTY_ID) empty = &PolyObjects[i];
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->broken);
  EXPECT_NE(log_.find("Polyobject 10 is empty\n"), std::string::npos) << log_;
  EXPECT_EQ(Po(EMPTY_ID), nullptr);
  // Broken ones never move or link.
  EXPECT_FALSE(Polyobj_moveXY(dup, U, 0));
  EXPECT_FALSE(Polyobj_rotate(dup, ANGLE_90));
  EXPECT_FALSE(dup->inBlockmap);
  EXPECT_FALSE(dup->inSubsector);
  // One-sided lines give no control sector; it is still built.
  polyobj_t *hollow = Po(HOLLOW.id);
  ASSERT_NE(hollow, nullptr);
  EXPECT_FALSE(hollow->broken);
  EXPECT_EQ(Polyobj_ControlSector(hollow), nullptr);
}

TEST_F(Polyobjects, OrderedLinesOfEqualNumberKeepTheMapsSegOrder) {
  polyobj_t *po = Po(ORDERED_ID);
  ASSERT_NE(po, nullptr);
  ASSERT_FALSE(po->broken);
  ASSERT_EQ(po->numSegs, 8u);
  // Segs are compared by address, so strictly rising pointers show both that the order was kept
  // and that no seg is listed twice.
  for (size_t i = 1; i < po->numSegs; i++) EXPECT_LT(po->segList[i - 1], po->segList[i]) << i;
  EXPECT_EQ(po->parent, -1);  // its information sector's light is its own id
}

TEST_F(Polyobjects, TheIdLookUpFindsEveryBuiltIdAndNothingElse) {
  for (INT32 id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) {
    polyobj_t *po = Po(id);
    ASSERT_NE(po, nullptr) << id;
    EXPECT_EQ(po->id, id);
  }
  // 10 is the spawn spot without lines. The lowest INT32 is written as a subtraction because
  // 2147483648 does not fit an int literal before the minus sign is applied.
  for (INT32 id : {0, 10, 12, 13, 24, -1, -7, -2147483647 - 1, 2147483647}) EXPECT_EQ(Po(id), nullptr) << id;
  // The cursor carries the search position from one call to the next and must start at 0. The
  // first call finds the only child, and the second goes on from there and reports the end with
  // nullptr.
  INT32 cursor = 0;
  EXPECT_EQ(Polyobj_GetChild(Po(SQUARE.id), &cursor), Po(CHILD.id));
  EXPECT_EQ(Polyobj_GetChild(Po(SQUARE.id), &cursor), nullptr);
}

TEST_F(Polyobjects, ALevelWithoutPolyobjectsAnswersEveryIdWithNone) {
  std::string error;
  // Loading this level replaces the one from SetUp, so no polyobject pointer from before may be
  // used after it.
  ASSERT_TRUE(levelharness::LoadLevel(DataDir(), 1, &error)) << error;
  EXPECT_EQ(numPolyObjects, 0);
  for (INT32 id : {0, 1, -1, 12345}) EXPECT_EQ(Po(id), nullptr);
  // Every polyobject executor on it does nothing.
  vertex_t a{0, 0, 0}, b{64 * U, 0, 0};
  sector_t front{};
  for (INT16 special = 480; special <= 491; special++) {
    line_t line{};
    line.v1 = &a;
    line.v2 = &b;
    line.dx = 64 * U;
    line.special = special;
    line.tag = 1;
    line.sidenum[0] = line.sidenum[1] = NO_SIDEDEF;
    line.frontsector = &front;
    P_ProcessLineSpecial(&line, nullptr);
  }
  EXPECT_EQ(CountThinkers(T_PolyDoorSlide) + CountThinkers(T_PolyObjMove) + CountThinkers(T_PolyObjRotate), 0u);
  line_t flag{};
  flag.tag = 1;
  EXPECT_EQ(EV_DoPolyObjFlag(&flag), 0);
}

// ---- The primitives ----

TEST_F(Polyobjects, AMoveShiftsVerticesLinesAndLinks) {
  polyobj_t *po = Po(SQUARE.id);
  ASSERT_TRUE(Polyobj_moveXY(po, 200 * U, -100 * U));
  // moveXY takes the offsets as they are, without an angle, so the vertices land exactly and need
  // no tolerance.
  EXPECT_EQ(VertexBox(po), Expected(SQUARE, 200, -100));
  EXPECT_EQ(po->origin.x, (SQUARE.x + 200) * U);
  EXPECT_EQ(po->centroid.y, (SQUARE.y - 100) * U);
  for (size_t i = 0; i < po->numPolyLines; i++) {
    const line_t *l = po->lineList[i];
    EXPECT_EQ(l->bbox[BOXLEFT], std::min(l->v1->x, l->v2->x));
    EXPECT_EQ(l->bbox[BOXTOP], std::max(l->v1->y, l->v2->y));
  }
  std::vector<polyobj_t *> found;
  // The box is a single point at the new centre. Comparing the whole list shows that the square is
  // linked there, that it is reported once, and that no other polyobject is reported with it.
  P_ForEachPolyobjInBox(po->centroid.x, po->centroid.x, po->centroid.y, po->centroid.y,
                        [&](polyobj_t *p) { found.push_back(p); });
  EXPECT_EQ(found, std::vector<polyobj_t *>{po});
}

TEST_F(Polyobjects, APolyobjectStraddlingTheBlockmapsEdgeLinksTheCellsInside) {
  polyobj_t *po = Po(SQUARE.id);
  // Its left half lies west of the blockmap's origin.
  const fixed_t dx = bmaporgx - po->origin.x;
  ASSERT_TRUE(Polyobj_moveXY(po, dx, 0));
  std::vector<polyobj_t *> found;
  P_ForEachPolyobjInBox(bmaporgx, bmaporgx + 8 * U, po->centroid.y, po->centroid.y,
                        [&](polyobj_t *p) { found.push_back(p); });
  EXPECT_EQ(found, std::vector<polyobj_t *>{po});
  // Far outside the map it links nowhere, and comes back whole.
  ASSERT_TRUE(Polyobj_moveXY(po, -30000 * U, 0));
  // Undoes both earlier moves at once: dx - 30000 + 30000 - dx is 0. Each step stays under the
  // 32768 units that a 16.16 coordinate can reach.
  ASSERT_TRUE(Polyobj_moveXY(po, 30000 * U - dx, 0));
  EXPECT_EQ(VertexBox(po), Expected(SQUARE));
}

TEST_F(Polyobjects, ARotationTurnsAboutTheOriginAndSegsFollow) {
  polyobj_t *po = Po(BAR.id);
  const angle_t segangle = po->segList[0]->angle;
  ASSERT_TRUE(Polyobj_rotate(po, ANGLE_90));
  const Box b = VertexBox(po);
  // 128 by 32 becomes 32 by 128 (within the sine table's rounding).
  EXPECT_NEAR(b.left, BAR.x - BAR.halfh, 1);
  EXPECT_NEAR(b.right, BAR.x + BAR.halfh, 1);
  EXPECT_NEAR(b.bottom, BAR.y - BAR.halfw, 1);
  EXPECT_NEAR(b.top, BAR.y + BAR.halfw, 1);
  // The angle is summed as an integer and stays exact, while the vertices carry the sine table's
  // rounding.
  EXPECT_EQ(po->angle, ANGLE_90);
  EXPECT_EQ(po->segList[0]->angle, segangle + ANGLE_90);
  for (size_t i = 0; i < po->numPolyLines; i++) {
    const line_t *l = po->lineList[i];
    EXPECT_EQ(l->dx, l->v2->x - l->v1->x);
    // After the turn a line may lean by a tiny amount and so no longer count as horizontal or
    // vertical. Such a line passes if its extent along one axis is under two units.
    EXPECT_TRUE(l->slopetype == ST_HORIZONTAL || l->slopetype == ST_VERTICAL || std::abs(l->dx) < 2 * U ||
                std::abs(l->dy) < 2 * U);
  }
  // Restoring a saved position turns and moves it back.
  Polyobj_MoveOnLoad(po, ANGLE_270, (BAR.x + 10) * U, BAR.y * U);
  // The angle given to MoveOnLoad is added to the current one: 90 plus 270 degrees is 2 to the
  // power 32 in angle_t and wraps to 0. The position, in contrast, is absolute.
  EXPECT_EQ(po->angle, 0u);
  EXPECT_EQ(po->origin.x, (BAR.x + 10) * U);
  EXPECT_TRUE(BoxNear(VertexBox(po), Expected(BAR, 10)));
}

TEST_F(Polyobjects, AMoveShovesObjectsOutOfTheWayAlongTheLinesNormal) {
  polyobj_t *po = Po(SQUARE.id);
  // The square's east edge is at 288, so the block's centre is at 308 and its west edge at 300.
  // The move takes the line to 304, four units into the block, which should end up at 304 + 8 + 1
  // = 313.
  mobj_t *mo = Block(SQUARE.x + SQUARE.halfw + 20, SQUARE.y);
  ASSERT_TRUE(Polyobj_moveXY(po, 16 * U, 0));
  // Its box (radius 8) crossed the east line at x 304: put beside it,
  // plus a push of one unit, and given that push as momentum.
  EXPECT_NEAR(mo->x, (SQUARE.x + SQUARE.halfw + 16 + 8 + 1) * U, 64);
  // The tolerances are in fixed point: 256 is 1/256 of a unit and 64 is 1/1024. They absorb the
  // rounding of the line's normal and nothing larger.
  EXPECT_NEAR(mo->y, SQUARE.y * U, 256);
  EXPECT_NEAR(mo->momx, U, 64);
  EXPECT_NEAR(mo->momy, 0, 64);
}

TEST_F(Polyobjects, APushableObjectStopsAPolyobjectMadeToStopForIt) {
  polyobj_t *po = Po(SQUARE.id);
  po->flags |= PO_STOPBYPUSHABLE;
  mobj_t *mo = Block(SQUARE.x + SQUARE.halfw + 20, SQUARE.y);
  mo->flags |= MF_PUSHABLE;
  // A refused move has to leave no trace: the vertices, the origin and the object in the way are
  // all checked to be where they were.
  EXPECT_FALSE(Polyobj_moveXY(po, 16 * U, 0));
  EXPECT_EQ(VertexBox(po), Expected(SQUARE));
  EXPECT_EQ(po->origin.x, SQUARE.x * U);
  EXPECT_EQ(mo->x, (SQUARE.x + SQUARE.halfw + 20) * U);
  // A mover waits, its distance untouched, and goes on once the way is free.
  polymovedata_t move{SQUARE.id, 64 * U, 8 * U, 0, false};
  ASSERT_TRUE(EV_DoPolyObjMove(&move));
  // The first step takes the east edge from 288 to 296, short of the block's west edge at 300. The
  // second would reach 304, so it is refused on each of the remaining four tics.
  levelharness::RunTics(5);
  // The polyobject stores only the thinker header, and the cast relies on that header standing at
  // the start of the mover. The pointer is good only while the mover runs, so it is not used after
  // RunUntilIdle.
  const polyobjmove_t *th = reinterpret_cast<const polyobjmove_t *>(po->thinker);
  ASSERT_NE(th, nullptr);
  EXPECT_EQ(th->distance, 64 * U - 8 * U);  // one step fits before the box
  P_RemoveMobj(mo);
  // 56 units are left at 8 a tic, which makes seven tics; the blocked tics used up none of the
  // distance.
  EXPECT_EQ(RunUntilIdle(po), 7);
  EXPECT_NEAR(po->origin.x, (SQUARE.x + 64) * U, U);
}

TEST_F(Polyobjects, ObjectsOnTopRideAlongExactlyOnTheSurface) {
  polyobj_t *po = Po(SQUARE.id);
  mobj_t *on = Block(SQUARE.x, SQUARE.y, SQUARE.top);
  mobj_t *above = Block(SQUARE.x - 20, SQUARE.y + 20, SQUARE.top);
  // One fixed-point step, 1/65536 of a unit, is enough to lose the ride, since the object's z must
  // equal the surface height.
  above->z += 1;  // a fraction of a unit above it
  const fixed_t abovex = above->x;
  ASSERT_TRUE(Polyobj_moveXY(po, 4 * U, 0));
  // The rider is given the very offset the origin got, so the two displacements must agree to the
  // last bit.
  EXPECT_EQ(on->x - SQUARE.x * U, po->origin.x - SQUARE.x * U);
  EXPECT_NEAR(on->x, (SQUARE.x + 4) * U, 64);
  EXPECT_EQ(above->x, abovex);
}

// ---- Movers ----

TEST_F(Polyobjects, AMoveOf100UnitsAtSpeed8Takes13TicsAndCarriesItsRider) {
  polyobj_t *po = Po(SQUARE.id);
  mobj_t *rider = Block(SQUARE.x, SQUARE.y, SQUARE.top);
  polymovedata_t move{SQUARE.id, 100 * U, 8 * U, 0, false};
  ASSERT_TRUE(EV_DoPolyObjMove(&move));
  EXPECT_FALSE(EV_DoPolyObjMove(&move));  // busy
  EXPECT_EQ(po->thrust, U);               // 8 >> 3
  // Twelve full steps cover 96 units, and the thirteenth covers the remaining 4.
  EXPECT_EQ(RunUntilIdle(po), 13);
  // The distance really travelled falls a little short of 100 because of the cosine. It is kept so
  // that the rider and the child can be compared with it exactly.
  const fixed_t moved = po->origin.x - SQUARE.x * U;
  EXPECT_NEAR(moved, 100 * U, U);
  EXPECT_TRUE(BoxNear(VertexBox(po), Expected(SQUARE, 100)));
  EXPECT_EQ(rider->x - SQUARE.x * U, moved);
  EXPECT_EQ(rider->z, SQUARE.top * U);
  // Counts the whole level, so it also shows that the mover started for the child has ended.
  EXPECT_EQ(CountThinkers(T_PolyObjMove), 0u);
  // Its child moved the same way.
  EXPECT_EQ(Po(CHILD.id)->origin.x - CHILD.x * U, moved);
}

TEST_F(Polyobjects, AForcedMoveJoinsABusyPolyobject) {
  polyobj_t *po = Po(BAR.id);
  polymovedata_t first{BAR.id, 32 * U, 4 * U, 0, false};
  polymovedata_t second{BAR.id, 32 * U, 4 * U, ANGLE_90, true};
  ASSERT_TRUE(EV_DoPolyObjMove(&first));
  // The last value of the record forces the start. Without it the call would be refused because
  // the first mover is still running.
  ASSERT_TRUE(EV_DoPolyObjMove(&second));
  EXPECT_EQ(CountThinkers(T_PolyObjMove), 2u);
  // 32 units at 4 a tic is eight tics. Both movers act in every tic, so the bar travels diagonally
  // and covers the full 32 units on each axis.
  levelharness::RunTics(8);
  EXPECT_NEAR(po->origin.x, (BAR.x + 32) * U, U);
  EXPECT_NEAR(po->origin.y, (BAR.y + 32) * U, U);
  EXPECT_EQ(po->thinker, nullptr);
}

TEST_F(Polyobjects, ParentsThatNameEachOtherStartEachMoverOnce) {
  polymovedata_t move{RING_A.id, 16 * U, 4 * U, 0, false};
  // Starting a mover also starts one on each child. Ring A starts ring B, whose child is ring A
  // again, and the chain must stop there: two movers, not an endless recursion.
  ASSERT_TRUE(EV_DoPolyObjMove(&move));
  EXPECT_EQ(CountThinkers(T_PolyObjMove), 2u);
  // Forced, since both rings are already moving. It starts from the other ring to show that the
  // loop ends from either side.
  polyrotdata_t rot{RING_B.id, 1, 8, 0, true};
  ASSERT_TRUE(EV_DoPolyObjRotate(&rot));
  EXPECT_EQ(CountThinkers(T_PolyObjRotate), 2u);
  polydoordata_t door{RING_A.id, POLY_DOOR_SWING, 8, 0, 10, 0};
  EXPECT_FALSE(EV_DoPolyDoor(&door));  // busy
  levelharness::RunTics(4);
  EXPECT_NEAR(Po(RING_A.id)->origin.x, (RING_A.x + 16) * U, U);
  // Turning happens about the origin and leaves it in place, so the rotation running alongside
  // cannot disturb this exact comparison.
  EXPECT_EQ(Po(RING_B.id)->origin.x - RING_B.x * U, Po(RING_A.id)->origin.x - RING_A.x * U);
}

TEST_F(Polyobjects, ANinetyDegreeRotationEndsOnTheQuarterTurnExactly) {
  polyobj_t *po = Po(BAR.id);
  polyrotdata_t rot{BAR.id, 1, 64, 90, false};
  ASSERT_TRUE(EV_DoPolyObjRotate(&rot));
  // Speed is in eighths of a degree, so 64 is 8 degrees. Eleven steps make 88 degrees and the
  // twelfth turns the last 2.
  EXPECT_EQ(RunUntilIdle(po), 12);  // 8 degrees a tic, the last step shortened
  EXPECT_EQ(po->angle, 0x40000000u);
  EXPECT_EQ(po->thrust, U);
}

// Speed counts eighths of a degree a tic, and direction is 1 or -1. A distance of 0 means one
// single step, and 360 means turning without end.
struct RotationCase {
  INT32 speed, direction, distance;
  INT32 tics;           // tics run
  angle_t angle;        // the angle then
  bool stillturning;
};
// One degree is 2 to the power 32 over 360, rounded to 11930465, and the expected angles are
// multiples of it: speed 200 is 25 degrees, giving 298261625. Clockwise angles are subtracted from
// an unsigned 0 and wrap. The first row runs three tics to show that nothing follows its single
// step. The last turns 400 degrees in 40 tics, so its product wraps past a full circle.
constexpr RotationCase ROTATIONS[] = {
    {8, 1, 0, 3, 11930465, false},        // a single step of one degree
    {8, -1, 0, 1, 0u - 11930465u, false},  // the same, clockwise
    {200, 1, 0, 1, 298261625, false},      // fast: no 32-bit overflow in the speed
    {400, -1, 0, 1, 0u - 596523250u, false},
    {80, 1, 360, 40, 40u * 119304650u, true},  // forever
};

TEST_F(Polyobjects, RotationRecordsTurnByTheirSpeedAndDistance) {
  for (const RotationCase &c : ROTATIONS) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " direction " << c.direction << " distance " << c.distance);
    std::string error;
    // A fresh level for each case brings the bar back to angle 0 with no mover. The polyobject is
    // looked up after the load because the old pointer belongs to the previous level.
    ASSERT_TRUE(levelharness::LoadLevel(DataDir(), MAP, &error)) << error;
    polyobj_t *po = Po(BAR.id);
    polyrotdata_t rot{BAR.id, c.direction, c.speed, c.distance, false};
    ASSERT_TRUE(EV_DoPolyObjRotate(&rot));
    levelharness::RunTics(c.tics);
    EXPECT_EQ(po->angle, c.angle);
    EXPECT_EQ(po->thinker != nullptr, c.stillturning);
  }
}

TEST_F(Polyobjects, ASlidingDoorOpensWaitsAndCloses) {
  polyobj_t *po = Po(DOOR.id);
  // In order: id, kind, speed, direction, distance and the tics to wait when open. Opening takes
  // 64 / 8 = 8 tics, and closing takes the same.
  polydoordata_t door{DOOR.id, POLY_DOOR_SLIDE, 8 * U, 0, 64 * U, 10};
  ASSERT_TRUE(EV_DoPolyDoor(&door));
  levelharness::RunTics(8);
  const fixed_t open = po->origin.x;
  EXPECT_NEAR(open, (DOOR.x + 64) * U, U);
  levelharness::RunTics(10);
  EXPECT_EQ(po->origin.x, open);  // waiting
  levelharness::RunTics(4);
  EXPECT_NEAR(po->origin.x, (DOOR.x + 32) * U, U);  // closing
  EXPECT_EQ(RunUntilIdle(po), 4);
  EXPECT_EQ(po->origin.x, DOOR.x * U);  // back exactly where it was
  EXPECT_EQ(VertexBox(po), Expected(DOOR));
  EXPECT_EQ(CountThinkers(T_PolyDoorSlide), 0u);
  // The door is idle again by now, so the refusal comes from the unknown kind and not from a
  // running mover.
  door.kind = 7;
  EXPECT_FALSE(EV_DoPolyDoor(&door));
}

TEST_F(Polyobjects, ASlidingDoorBlockedWhileClosingReopensAtOnce) {
  polyobj_t *po = Po(DOOR.id);
  po->flags |= PO_STOPBYPUSHABLE;
  polydoordata_t door{DOOR.id, POLY_DOOR_SLIDE, 8 * U, 0, 64 * U, 2};
  ASSERT_TRUE(EV_DoPolyDoor(&door));
  // Eight tics open the door to 64, two are spent waiting, and two closing steps of 8 bring it
  // back to 48.
  levelharness::RunTics(8 + 2 + 2);  // open, wait, close 16 units
  ASSERT_NEAR(po->origin.x, (DOOR.x + 48) * U, U);
  // Something pushable in the doorway, just west of the door's west edge.
  mobj_t *mo = Block(DOOR.x + 48 - DOOR.halfw - 12, DOOR.y);
  // The block's centre is 12 units from the door's edge and its radius is 8, which leaves a gap of
  // 4. The next closing step of 8 must therefore run into it.
  mo->flags |= MF_PUSHABLE;
  levelharness::RunTics(1);  // blocked: turns round
  const polydoorslide_t *th = reinterpret_cast<const polydoorslide_t *>(po->thinker);
  ASSERT_NE(th, nullptr);
  EXPECT_EQ(th->closing, 0);
  // Only what had already closed has to be opened again: 64 - 48 = 16 units, two more tics.
  EXPECT_EQ(th->distance, 16 * U);
  levelharness::RunTics(2);
  EXPECT_NEAR(po->origin.x, (DOOR.x + 64) * U, U);
}

TEST_F(Polyobjects, ASwingingDoorTurnsOpenAndBack) {
  polyobj_t *po = Po(BAR.id);
  // For a swinging door the speed is in eighths of a degree and the distance in degrees: 90
  // degrees at 8 a tic takes twelve tics each way, with a wait of five between.
  polydoordata_t door{BAR.id, POLY_DOOR_SWING, 64, 0, 90, 5};
  ASSERT_TRUE(EV_DoPolyDoor(&door));
  levelharness::RunTics(12);
  EXPECT_EQ(po->angle, ANGLE_90);
  levelharness::RunTics(5);
  EXPECT_EQ(po->angle, ANGLE_90);
  EXPECT_EQ(RunUntilIdle(po), 12);
  EXPECT_EQ(po->angle, 0u);
  EXPECT_TRUE(BoxNear(VertexBox(po), Expected(BAR)));
}

TEST_F(Polyobjects, AWaypointRideVisitsItsPointsInOrderAndStopsAtTheEnd) {
  polyobj_t *po = Po(RIDER.id);
  polywaypointdata_t ride{RIDER.id, RIDE_SEQUENCE, 8 * U, 0, 0, 0, 0};
  cv_debug = DBG_POLYOBJ;
  std::vector<INT32> heading;
  // A failed ASSERT inside the lambda leaves only the lambda. The test then goes on, and the
  // comparison of the headings fails as well.
  const std::string log = consolecapture::Capture([&] {
    ASSERT_TRUE(EV_DoPolyObjWaypoint(&ride));
    for (INT32 i = 0; i < 200 && po->thinker; i++) {
      // The mover is read afresh through the polyobject on every pass, because it no longer exists
      // once the ride has ended.
      const INT32 now = reinterpret_cast<const polyobjwaypoint_t *>(po->thinker)->pointnum;
      // Only changes are recorded, so the list gives the order of the targets however many tics
      // each leg takes.
      if (heading.empty() || heading.back() != now) heading.push_back(now);
      levelharness::RunTics(1);
    }
  });
  cv_debug = 0;
  EXPECT_EQ(heading, (std::vector<INT32>{0, 1, 2}));
  EXPECT_EQ(po->thinker, nullptr);
  EXPECT_EQ(po->centroid.x, RIDE_POINTS[2].x * U);
  EXPECT_EQ(po->centroid.y, RIDE_POINTS[2].y * U);
  const sector_t *ctl = Polyobj_ControlSector(po);
  // The control sector moves with the ride, and it is the middle between its floor and ceiling
  // that meets the waypoint's height.
  EXPECT_EQ(ctl->floorheight + (ctl->ceilingheight - ctl->floorheight) / 2, RIDE_POINTS[2].z * U);
  EXPECT_NE(log.find("Found waypoint (sequence 1, number 2).\n"), std::string::npos) << log;
  // Standing at the end already, a ride starts and is over at once.
  EXPECT_TRUE(EV_DoPolyObjWaypoint(&ride));
  EXPECT_EQ(po->thinker, nullptr);
  EXPECT_EQ(CountThinkers(T_PolyObjWaypoint), 0u);
  // Backwards, the ride begins at the sequence's other end, so the rider has a way to go and the
  // mover stays.
  ride.startbackwards = 1;
  ASSERT_TRUE(EV_DoPolyObjWaypoint(&ride));
  EXPECT_NE(po->thinker, nullptr);
}

TEST_F(Polyobjects, ARideThatWrapsOnceHeadsForTheOtherEndAndStopsThere) {
  polyobj_t *po = Po(RIDER.id);
  polywaypointdata_t ride{RIDER.id, RIDE_SEQUENCE, 16 * U, 0, 0, 1, 0};
  ASSERT_TRUE(EV_DoPolyObjWaypoint(&ride));
  std::vector<INT32> heading;
  for (INT32 i = 0; i < 300 && po->thinker; i++) {
    const INT32 now = reinterpret_cast<const polyobjwaypoint_t *>(po->thinker)->pointnum;
    if (heading.empty() || heading.back() != now) heading.push_back(now);
    levelharness::RunTics(1);
  }
  // After the last point the ride heads straight back to point 0 without passing point 1 again,
  // and the single wrap is then used up.
  EXPECT_EQ(heading, (std::vector<INT32>{0, 1, 2, 0}));
  EXPECT_EQ(po->thinker, nullptr);
  EXPECT_EQ(po->centroid.x, RIDE_POINTS[0].x * U);
  EXPECT_EQ(po->centroid.y, RIDE_POINTS[0].y * U);
}

TEST_F(Polyobjects, RidesWithoutWaypointsOrControlSectorDoNoHarm) {
  polywaypointdata_t missing{RIDER.id, 9, 8 * U, 0, 0, 0, 0};
  EXPECT_FALSE(EV_DoPolyObjWaypoint(&missing));
  EXPECT_EQ(Po(RIDER.id)->thinker, nullptr);
  EXPECT_EQ(CountThinkers(T_PolyObjWaypoint), 0u);
  // No control sector: the ride keeps to the ground plan.
  polyobj_t *hollow = Po(HOLLOW.id);
  polywaypointdata_t ride{HOLLOW.id, RIDE_SEQUENCE, 16 * U, 0, 0, 0, 0};
  ASSERT_TRUE(EV_DoPolyObjWaypoint(&ride));
  // Ending before the limit is the point here; the exact number of tics does not matter.
  EXPECT_EQ(RunUntilIdle(hollow, 400) < 400, true);
  EXPECT_EQ(hollow->centroid.x, RIDE_POINTS[2].x * U);
  EXPECT_EQ(hollow->centroid.y, RIDE_POINTS[2].y * U);
  // And moves through objects without one either.
  mobj_t *mo = Block(HOLLOW.x, HOLLOW.y);
  polymovedata_t move{HOLLOW.id, 32 * U, 8 * U, 0, false};
  // Brings the hollow polyobject back from the last waypoint to 32 units west of the block, so
  // that the four steps of 8 that follow end right on top of it.
  Polyobj_moveXY(hollow, (HOLLOW.x - RIDE_POINTS[2].x) * U - 32 * U, (HOLLOW.y - RIDE_POINTS[2].y) * U);
  ASSERT_TRUE(EV_DoPolyObjMove(&move));
  EXPECT_EQ(RunUntilIdle(hollow), 4);
  EXPECT_FALSE(P_MobjWasRemoved(mo));
}

TEST_F(Polyobjects, AWavingPolyobjectRipplesItsFirstHalfOnly) {
  polyobj_t *po = Po(FLAG.id);
  ASSERT_NE(po->thinker, nullptr);  // started by its line at set-up
  const polyobjflag_t *th = reinterpret_cast<const polyobjflag_t *>(po->thinker);
  EXPECT_EQ(th->thinker.function, T_PolyObjFlag);
  EXPECT_EQ(th->step, FLAG_STEP);
  EXPECT_EQ(th->amplitude, FLAG_AMPLITUDE);
  std::vector<vertex_t> before;
  // The vertices are copied by value, since the waving changes them in place and saved pointers
  // would show only the new positions.
  for (size_t i = 0; i < po->numVerts; i++) before.push_back(*po->vertList[i]);
  const INT32 phase = th->phase;
  levelharness::RunTics(3);
  // The phase goes up by one step for each vertex handled, and the mask wraps it within the fine
  // angle table: three tics of two vertices make six steps.
  EXPECT_EQ(th->phase, (phase + 3 * 2 * FLAG_STEP) & FINEMASK);  // two vertices a tic
  bool moved = false;
  for (size_t i = 0; i < po->numVerts / 2; i++)
    moved = moved || po->vertList[i]->x != before[i].x || po->vertList[i]->y != before[i].y;
  EXPECT_TRUE(moved);
  // The second half must match bit for bit, so even a tiny drift of the fixed vertices fails.
  for (size_t i = po->numVerts / 2; i < po->numVerts; i++) {
    EXPECT_EQ(po->vertList[i]->x, before[i].x);
    EXPECT_EQ(po->vertList[i]->y, before[i].y);
  }
  // The waving line may not start it twice.
  for (INT32 i = 0; i < numlines; i++)
    if (lines[i].special == 30) EXPECT_EQ(EV_DoPolyObjFlag(&lines[i]), 0);
}

TEST_F(Polyobjects, APolyobjectWithAnOddVertexCountDoesNotWave) {
  polyobj_t *po = Po(BAR.id);
  // The count is lowered only for the call and put back below, before anything else uses the bar.
  // Its vertex list still holds four entries, so a count of three stays within it.
  po->numVerts = 3;
  line_t *waving = nullptr;
  for (INT32 i = 0; i < numlines; i++)
    if (lines[i].special == 30) waving = &lines[i];
  ASSERT_NE(waving, nullptr);
  // Works on a copy, so that pointing the tag at the bar leaves the map's own line as it was.
  line_t line = *waving;
  line.tag = BAR.id;
  cv_debug = DBG_POLYOBJ;
  const std::string log = consolecapture::Capture([&] { EXPECT_EQ(EV_DoPolyObjFlag(&line), 0); });
  cv_debug = 0;
  po->numVerts = 4;
  EXPECT_NE(log.find("EV_DoPolyFlag: Polyobject has odd # of vertices!\n"), std::string::npos) << log;
  EXPECT_EQ(po->thinker, nullptr);
}

TEST_F(Polyobjects, AThinkerWhosePolyobjectIsGoneRemovesItself) {
  polymovedata_t move{SQUARE.id, 64 * U, 8 * U, 0, false};
  ASSERT_TRUE(EV_DoPolyObjMove(&move));
  // Nothing is really taken away: the mover is given an id that no polyobject has, so its next
  // look-up finds none.
  reinterpret_cast<polyobjmove_t *>(Po(SQUARE.id)->thinker)->id = 99;
  cv_debug = DBG_POLYOBJ;
  const std::string log = consolecapture::Capture([] { levelharness::RunTics(1); });
  cv_debug = 0;
  EXPECT_NE(log.find("T_PolyObjMove: thinker with invalid id 99 removed.\n"), std::string::npos) << log;
  EXPECT_EQ(CountThinkers(T_PolyObjMove), 1u);  // only the child's is left
}

// ---- Executors ----

class PolyExecutors : public Polyobjects {
 protected:
  // An executor line of the special with the polyobject's id as its tag;
  // its front side (the level's first side, borrowed) has the offsets.
  line_t Exec(INT16 special, INT32 id, UINT16 flags = 0, INT32 frontx = 0, INT32 fronty = 0) {
    // The offsets go into a side of the loaded level, which has two effects: a later call
    // overwrites the values of an earlier line, and a level loaded afterwards loses them. Build
    // the line after the load and run it before building the next.
    sides[0].textureoffset = frontx * U;
    sides[0].rowoffset = fronty * U;
    line_t line{};
    // The line points into the fixture, so it must not outlive the test. Its vertices run due
    // east, which gives movers that take their direction from the line an angle of 0.
    line.v1 = &a_;
    line.v2 = &b_;
    line.dx = b_.x - a_.x;
    line.special = special;
    line.tag = static_cast<INT16>(id);
    line.flags = flags;
    line.sidenum[0] = 0;
    line.sidenum[1] = NO_SIDEDEF;
    line.frontsector = &front_;
    return line;
  }
  vertex_t a_{0, 0, 0}, b_{64 * U, 0, 0};
  sector_t front_{};
};

TEST_F(PolyExecutors, HideShowAndTranslucencyChangeTheFlags) {
  polyobj_t *po = Po(SQUARE.id);
  line_t hide = Exec(489, SQUARE.id);
  P_ProcessLineSpecial(&hide, nullptr);
  EXPECT_EQ(po->flags, PO_HASHEIGHT | PO_NOTOUCHSPECIAL);
  line_t show = Exec(490, SQUARE.id);
  P_ProcessLineSpecial(&show, nullptr);
  // Showing does not simply bring back the default: the two bits of 0x30 are set on top of it.
  EXPECT_EQ(po->flags, POF_DEFAULT | 0x30u);
  // With this flag, hiding takes away the drawing but leaves sides and planes solid, unlike the
  // first call.
  line_t keep = Exec(489, SQUARE.id, ML_NOCLIMB);
  P_ProcessLineSpecial(&keep, nullptr);
  EXPECT_EQ(po->flags, PO_SOLIDSIDES | PO_SOLIDPLANES | PO_HASHEIGHT | PO_NOTOUCHSPECIAL);
  front_.floorheight = 250 * U;
  line_t trans = Exec(491, SQUARE.id);
  P_ProcessLineSpecial(&trans, nullptr);
  // A front floor height of 250 comes out as 2, so the remainder is dropped and not rounded up.
  EXPECT_EQ(po->translucency, 2);
}

TEST_F(PolyExecutors, TheMoverExecutorsStartTheirThinkers) {
  // Front x and y: speed and distance (sequence for the ride).
  const struct {
    INT16 special;
    INT32 id;
    INT32 frontx, fronty;
    thinkfunc_t function;
  } cases[] = {
      {480, DOOR.id, 64, 64, T_PolyDoorSlide},   {481, BAR.id, 64, 90, T_PolyDoorSwing},
      {482, SQUARE.id, 64, 100, T_PolyObjMove},  {484, BAR.id, 64, 90, T_PolyObjRotate},
      {488, RIDER.id, 64, RIDE_SEQUENCE, T_PolyObjWaypoint},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.special);
    std::string error;
    ASSERT_TRUE(levelharness::LoadLevel(DataDir(), MAP, &error)) << error;
    // Comes after the load in each round, because the offsets are written into the current level's
    // first side.
    line_t line = Exec(c.special, c.id, 0, c.frontx, c.fronty);
    P_ProcessLineSpecial(&line, nullptr);
    ASSERT_NE(Po(c.id)->thinker, nullptr);
    EXPECT_EQ(Po(c.id)->thinker->function, c.function);
  }
  // The move's numbers: speed front x / 8, distance front y.
  std::string error;
  ASSERT_TRUE(levelharness::LoadLevel(DataDir(), MAP, &error)) << error;
  line_t line = Exec(482, SQUARE.id, 0, 64, 100);
  P_ProcessLineSpecial(&line, nullptr);
  const polyobjmove_t *move = reinterpret_cast<const polyobjmove_t *>(Po(SQUARE.id)->thinker);
  ASSERT_NE(move, nullptr);
  // A front x of 64 in eighths of a unit is a speed of 8, and 100 units at that speed take the
  // thirteen tics checked below.
  EXPECT_EQ(move->speed, 8 * U);
  EXPECT_EQ(move->distance, 100 * U);
  EXPECT_EQ(RunUntilIdle(Po(SQUARE.id)), 13);
}

// ---- Pictures ----

// The hall from its west side, looking east: the square block near, the
// child block to its left, the bar far behind.
constexpr renderharness::Viewpoint POLY_GROUND_VIEW{"polyobj_ground", 64, 256, 41, 0, 0};

class PolyobjectPictures : public rendercheck::RenderFixture {
 protected:
  void SetUp() override {
    rendercheck::RenderFixture::SetUp();
    // A skip in the base class returns only from its own SetUp, so without this check the level
    // would be loaded all the same.
    if (IsSkipped()) return;
    Load(MAP);
    // The size is fixed here so that the pictures always have the same dimensions as the stored
    // ones.
    renderharness::SetScreen(320, 200);
  }
};

TEST_F(PolyobjectPictures, PolyobjectsAreDrawnWhereTheyStandAndWhereTheyMove) {
  renderharness::Render(POLY_GROUND_VIEW);
  rendercheck::ExpectMatchesGolden("polyobj_ground");
  rendercheck::ExpectEveryPixelDrawn(POLY_GROUND_VIEW);
  // The block moved east and south and the bar turned: drawn in their new
  // places.
  ASSERT_TRUE(Polyobj_moveXY(Po(SQUARE.id), 96 * U, -64 * U));
  // The move and the turn are applied directly and no tic is run, so the second picture depends
  // only on the primitives.
  ASSERT_TRUE(Polyobj_rotate(Po(BAR.id), ANGLE_45));
  renderharness::Render(POLY_GROUND_VIEW);
  rendercheck::ExpectMatchesGolden("polyobj_moved");
  rendercheck::ExpectEveryPixelDrawn(POLY_GROUND_VIEW);
}

}  // namespace
