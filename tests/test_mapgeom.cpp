// Map geometry primitives: distances, line sides, openings, blockmap cells,
// path traversal and sector node lists.
#include <gtest/gtest.h>

#include <vector>

#include "map_fixture.h"
#include "p_blockmap.h"
#include "p_maputl.h"
#include "p_tick.h"

using namespace mapfix;

namespace {

TEST(MapGeom, AproxDistance) {
  struct Case {
    fixed_t dx, dy, expect;
  };
  const Case cases[] = {
      {3 * U, 4 * U, 4 * U + 3 * U - (3 * U >> 1)},   // a < b
      {-4 * U, 3 * U, 4 * U + 3 * U - (3 * U >> 1)},  // signs do not matter
      {5 * U, 5 * U, 10 * U - (5 * U >> 1)},          // equal: b is halved
      {0, 0, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(P_AproxDistance(c.dx, c.dy), c.expect) << c.dx << "," << c.dy;
}

// A line from (0,0) to (dx,dy) in map units.
struct FreeLine {
  vertex_t v1{}, v2{};
  line_t ld{};
  FreeLine(INT32 x1, INT32 y1, INT32 x2, INT32 y2) {
    v1 = {x1 * U, y1 * U, 0};
    v2 = {x2 * U, y2 * U, 0};
    ld.v1 = &v1;
    ld.v2 = &v2;
    ld.dx = v2.x - v1.x;
    ld.dy = v2.y - v1.y;
    ld.slopetype = !ld.dx ? ST_VERTICAL : !ld.dy ? ST_HORIZONTAL : (ld.dx ^ ld.dy) >= 0 ? ST_POSITIVE : ST_NEGATIVE;
    ld.bbox[BOXTOP] = std::max(v1.y, v2.y);
    ld.bbox[BOXBOTTOM] = std::min(v1.y, v2.y);
    ld.bbox[BOXLEFT] = std::min(v1.x, v2.x);
    ld.bbox[BOXRIGHT] = std::max(v1.x, v2.x);
  }
};

TEST(MapGeom, PointAndBoxSides) {
  struct Case {
    INT32 x1, y1, x2, y2;  // the line
    INT32 px, py;          // a point
    INT32 side;
    INT32 bx, by, r;  // a box centre and half-width
    INT32 boxside;
  };
  const Case cases[] = {
      // Upward vertical line: right of it is the front.
      {0, 0, 0, 10, 5, 5, 0, 5, 5, 2, 0},
      {0, 0, 0, 10, -5, 5, 1, -5, 5, 2, 1},
      {0, 0, 0, 10, 0, 5, 1, 1, 5, 2, -1},  // on the line counts as back; box straddles
      // Rightward horizontal line: below it is the front.
      {0, 0, 10, 0, 5, -5, 0, 5, -5, 2, 0},
      {0, 0, 10, 0, 5, 5, 1, 5, 5, 2, 1},
      // Diagonals.
      {0, 0, 10, 10, 8, 2, 0, 8, 2, 1, 0},
      {0, 0, 10, 10, 2, 8, 1, 2, 8, 1, 1},
      {0, 0, 10, 10, 5, 5, 1, 5, 5, 1, -1},
      {0, 10, 10, 0, 8, 8, 1, 8, 8, 1, 1},
      {0, 10, 10, 0, 2, 2, 0, 2, 2, 1, 0},
  };
  for (const Case &c : cases) {
    FreeLine fl(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(P_PointOnLineSide(c.px * U, c.py * U, &fl.ld), c.side) << c.x2 << "," << c.y2 << " @" << c.px << "," << c.py;
    divline_t dl;
    P_MakeDivline(&fl.ld, &dl);
    if (c.px * U != fl.v1.x || c.py * U != fl.v1.y) {
      EXPECT_EQ(P_PointOnDivlineSide(c.px * U, c.py * U, &dl), c.side);
    }
    fixed_t box[4];
    P_SetBox(box, c.bx * U, c.by * U, c.r * U);
    EXPECT_EQ(P_BoxOnLineSide(box, &fl.ld), c.boxside) << c.x2 << "," << c.y2 << " box@" << c.bx << "," << c.by;
  }
}

TEST(MapGeom, InterceptVectorFindsCrossingFraction) {
  const divline_t trace{0, 0, 100 * U, 0};
  const divline_t wall{25 * U, -10 * U, 0, 20 * U};
  EXPECT_EQ(P_InterceptVector(&trace, &wall), FRACUNIT / 4);
  const divline_t parallel{0, 5 * U, 10 * U, 0};
  EXPECT_EQ(P_InterceptVector(&trace, &parallel), 0);
}

TEST(MapGeom, ClosestPointOnLine) {
  FreeLine fl(0, 0, 100, 0);
  vertex_t out{};
  P_ClosestPointOnLine(40 * U, 30 * U, &fl.ld, &out);
  EXPECT_NEAR(out.x, 40 * U, 2);
  EXPECT_NEAR(out.y, 0, 2);
}

class OpeningTest : public ::testing::Test {
 protected:
  StripMap map{0, 0, 256, {{256, 0, 200}, {512, 16, 160}}};
  sector_t control{};
  ffloor_t ff{};

  // A 3D floor from bottom to top in the back strip, blocking everything.
  void AddFFloor(INT32 bottom, INT32 top, UINT32 extraflags = 0) {
    control.floorheight = bottom * U;
    control.ceilingheight = top * U;
    ff.bottomheight = &control.floorheight;
    ff.topheight = &control.ceilingheight;
    ff.flags = FOF_EXISTS | FOF_SOLID | extraflags;
    ff.controlsec = -1;
    map.Sector(1)->ffloors = &ff;
  }
};

TEST_F(OpeningTest, TwoSidedLineWithoutObjectIgnores3DFloors) {
  AddFFloor(40, 60);
  P_SetTarget(&tmthing, nullptr);
  P_LineOpening(map.Boundary(1));
  EXPECT_EQ(opentop, 160 * U);
  EXPECT_EQ(openbottom, 16 * U);
  EXPECT_EQ(lowfloor, 0);
  EXPECT_EQ(openrange, 144 * U);
}

TEST_F(OpeningTest, OneSidedLineHasNoOpening) {
  openrange = 123;
  P_LineOpening(&lines[0]);
  EXPECT_EQ(openrange, 0);
}

TEST_F(OpeningTest, ThreeDFloorRaisesBottomOrLowersTopByWhichHalfTheObjectIsIn) {
  struct Case {
    INT32 objz;  // object 48 tall
    fixed_t top, bottom;
  };
  // 3D floor 40..60, middle 50.
  const Case cases[] = {
      {0, 40 * U, 16 * U},    // below its middle: it is a ceiling
      {60, 160 * U, 60 * U},  // above: it is a floor
      {26, 40 * U, 16 * U},   // bottom 24 and top 24 from the middle: counts as below
  };
  AddFFloor(40, 60);
  for (const Case &c : cases) {
    mobj_t *mo = Spawn(MT_PLAYER, 100 * U, 100 * U, c.objz * U);
    P_SetTarget(&tmthing, mo);
    P_LineOpening(map.Boundary(1));
    EXPECT_EQ(opentop, c.top) << c.objz;
    EXPECT_EQ(openbottom, c.bottom) << c.objz;
    P_SetTarget(&tmthing, nullptr);
  }
}

TEST_F(OpeningTest, PlatformDoesNotActAsCeilingFromBelow) {
  AddFFloor(40, 60, FOF_PLATFORM);
  mobj_t *mo = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  P_SetTarget(&tmthing, mo);
  P_LineOpening(map.Boundary(1));
  EXPECT_EQ(opentop, 160 * U);
  P_SetTarget(&tmthing, nullptr);
}

// ---- Blockmap cells

TEST(MapBlockmap, SpansStartAtCellZeroLeftOfTheOrigin) {
  StripMap map{0, 0, 512, {{512, 0, 128}}};
  struct Case {
    INT32 lo, hi;
    INT32 first, last;
  };
  const Case cases[] = {
      {10, 20, 0, 0},      {-8, 20, 0, 0},  // reaches past the origin: still cell 0
      {120, 140, 0, 1},    {-50, -10, 0, -1},  // wholly before the origin: nothing
      {500, 900, 3, 4},    {700, 900, 0, -1},  // past the far edge
  };
  for (const Case &c : cases) {
    const blockspan_t s = P_BlockSpanX(c.lo * U, c.hi * U);
    EXPECT_EQ(s.first, c.first) << c.lo << ".." << c.hi;
    EXPECT_EQ(s.last, c.last) << c.lo << ".." << c.hi;
  }
  // The cell of a point left of the origin is far out of range.
  EXPECT_GE(P_BlockColumn(-U), bmapwidth);
}

TEST(MapBlockmap, ObjectsAtTheWestEdgeCollideWithTheWall) {
  StripMap map{0, 0, 512, {{512, 0, 128}}};
  mobj_t *mo = Spawn(MT_PLAYER, 40 * U, 100 * U, 0);
  // Its box would reach 8 units past the wall (and the blockmap origin).
  EXPECT_FALSE(P_CheckPosition(mo, 8 * U, 100 * U));
  EXPECT_EQ(blockingline, &lines[numlines - 2]);  // the left outer wall
  EndCheck();
}

INT32 visited;
boolean CountVisit(mobj_t *) {
  ++visited;
  return true;
}

TEST(MapBlockmap, ThingsIteratorVisitsWholeCellWithoutObjectUnderTest) {
  StripMap map{0, 0, 512, {{512, 0, 128}}};
  for (INT32 i = 0; i < 3; ++i) Spawn(MT_PLAYER, (20 + 10 * i) * U, 20 * U, 0);
  P_SetTarget(&tmthing, nullptr);
  visited = 0;
  EXPECT_TRUE(P_BlockThingsIterator(0, 0, CountVisit));
  EXPECT_EQ(visited, 3);
  visited = 0;
  EXPECT_TRUE(P_BlockThingsIterator(-1, 0, CountVisit));
  EXPECT_TRUE(P_BlockThingsIterator(0, bmapheight, CountVisit));
  EXPECT_EQ(visited, 0);
}

boolean CountLine(line_t *) {
  ++visited;
  return true;
}

TEST(MapBlockmap, LinesIteratorSkipsLinesAlreadyStampedAndBadNumbers) {
  StripMap map{0, 0, 128, {{128, 0, 128}}};
  ++validcount;
  visited = 0;
  EXPECT_TRUE(P_BlockLinesIterator(0, 0, CountLine));
  EXPECT_EQ(visited, 4);
  // Same stamp: nothing again.
  EXPECT_TRUE(P_BlockLinesIterator(0, 0, CountLine));
  EXPECT_EQ(visited, 4);
  // A line number from a broken map is passed over.
  blockmaplump[blockmap[0] + 1] = 999;
  ++validcount;
  visited = 0;
  EXPECT_TRUE(P_BlockLinesIterator(0, 0, CountLine));
  EXPECT_EQ(visited, 3);
}

// ---- Path traversal

std::vector<intercept_t> delivered;
boolean Collect(intercept_t *in) {
  delivered.push_back(*in);
  return true;
}

TEST(MapPath, LinesAreDeliveredNearestFirst) {
  StripMap map{0, 0, 256, {{200, 0, 128}, {400, 0, 128}, {600, 0, 128}}};
  delivered.clear();
  EXPECT_TRUE(P_PathTraverse(10 * U, 100 * U, 590 * U, 100 * U, PT_ADDLINES, Collect));
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].crossed.line, map.Boundary(1));
  EXPECT_EQ(delivered[1].crossed.line, map.Boundary(2));
  EXPECT_LT(delivered[0].fraction, delivered[1].fraction);
  EXPECT_TRUE(delivered[0].isline);
}

TEST(MapPath, EarlyOutStopsAtOneSidedLineBeforeAnyCallback) {
  StripMap map{0, 0, 256, {{200, 0, 128}, {400, 0, 128}}};
  delivered.clear();
  EXPECT_FALSE(P_PathTraverse(10 * U, 100 * U, 500 * U, 100 * U, PT_ADDLINES | PT_EARLYOUT, Collect));
  EXPECT_TRUE(delivered.empty());
  // Without the flag the wall is delivered like any line.
  EXPECT_TRUE(P_PathTraverse(10 * U, 100 * U, 500 * U, 100 * U, PT_ADDLINES, Collect));
  EXPECT_EQ(delivered.size(), 2u);
}

TEST(MapPath, StartOnCellEdgeMovesOneUnit) {
  StripMap map{0, 0, 512, {{512, 0, 128}}};
  P_PathTraverse(128 * U, 256 * U, 300 * U, 300 * U, PT_ADDLINES, Collect);
  EXPECT_EQ(trace.x, 128 * U + FRACUNIT);
  EXPECT_EQ(trace.y, 256 * U + FRACUNIT);
  EXPECT_EQ(trace.dx, 300 * U - trace.x);
}

TEST(MapPath, EqualFractionsKeepCollectionOrder) {
  StripMap map{0, 0, 256, {{256, 0, 128}}};
  mobj_t *a = Spawn(MT_PLAYER, 100 * U, 50 * U, 0);
  mobj_t *b = Spawn(MT_PLAYER, 100 * U, 50 * U, 0);
  delivered.clear();
  P_SetTarget(&tmthing, nullptr);
  EXPECT_TRUE(P_PathTraverse(10 * U, 50 * U, 200 * U, 50 * U, PT_ADDTHINGS, Collect));
  ASSERT_EQ(delivered.size(), 2u);
  // The cell lists the newest object first.
  EXPECT_EQ(delivered[0].crossed.thing, b);
  EXPECT_EQ(delivered[1].crossed.thing, a);
  EXPECT_FALSE(delivered[0].isline);
}

TEST(MapPath, WalkStopsCollectingAfter64Cells) {
  std::vector<Strip> strips;
  for (INT32 x = 1000; x <= 10000; x += 1000) strips.push_back({x, 0, 128});
  StripMap map{0, 0, 128, strips};
  delivered.clear();
  EXPECT_TRUE(P_PathTraverse(10 * U, 64 * U, 9990 * U, 64 * U, PT_ADDLINES, Collect));
  // 64 cells reach x = 8192: the lines at 1000..8000 only.
  ASSERT_EQ(delivered.size(), 8u);
  EXPECT_EQ(delivered.back().crossed.line, map.Boundary(8));
}

// ---- Sector node lists

INT32 CountNodes(const mobj_t *mo) {
  INT32 n = 0;
  for (const msecnode_t *node = mo->touching_sectorlist; node; node = node->thingnext) ++n;
  return n;
}

TEST(MapSecnodes, NodesFollowTheSectorsTheBoxTouches) {
  StripMap map{0, 0, 256, {{256, 0, 128}, {512, 0, 128}}};
  struct Case {
    INT32 x;
    INT32 nodes;
  };
  const Case cases[] = {
      {100, 1},  // wholly inside
      {250, 2},  // straddles the boundary
      {240, 1},  // box edge exactly on the line: does not touch
      {272, 1},  // the other side, edge on the line
  };
  for (const Case &c : cases) {
    mobj_t *mo = Spawn(MT_PLAYER, c.x * U, 100 * U, 0);
    EXPECT_EQ(CountNodes(mo), c.nodes) << c.x;
    for (const msecnode_t *node = mo->touching_sectorlist; node; node = node->thingnext) {
      EXPECT_EQ(node->thing, mo);
      EXPECT_FALSE(node->visited);
    }
    P_UnsetThingPosition(mo);
    sector_list = P_DelSeclist(sector_list);
  }
}

TEST(MapSecnodes, LeftSectorsNodesAreFreedAndReused) {
  StripMap map{0, 0, 256, {{256, 0, 128}, {512, 0, 128}}};
  mobj_t *mo = Spawn(MT_PLAYER, 250 * U, 100 * U, 0);
  ASSERT_EQ(CountNodes(mo), 2);
  EXPECT_EQ(headsecnode, nullptr);
  ASSERT_TRUE(P_TryMove(mo, 300 * U, 100 * U, false));
  EndCheck();
  EXPECT_EQ(CountNodes(mo), 1);
  EXPECT_EQ(mo->touching_sectorlist->sector, map.Sector(1));
  ASSERT_NE(headsecnode, nullptr);
  msecnode_t *freed = headsecnode;
  EXPECT_EQ(map.Sector(0)->touching_thinglist, nullptr);
  // The next node made is the freed one.
  mobj_t *other = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  EXPECT_EQ(other->touching_sectorlist, freed);
  EXPECT_EQ(headsecnode, nullptr);
}

TEST(MapSecnodes, DeletingTheSectorsFirstNodeMovesItsHead) {
  StripMap map{0, 0, 256, {{256, 0, 128}}};
  mobj_t *a = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  mobj_t *b = Spawn(MT_PLAYER, 150 * U, 100 * U, 0);
  sector_t *sec = map.Sector(0);
  ASSERT_EQ(sec->touching_thinglist, b->touching_sectorlist);
  EXPECT_EQ(P_DelSecnode(b->touching_sectorlist), nullptr);
  EXPECT_EQ(sec->touching_thinglist, a->touching_sectorlist);
  EXPECT_EQ(sec->touching_thinglist->sectorprev, nullptr);
}

}  // namespace
