// The OpenGL renderer's plane polygons on generated levels: T-joins, splits
// through corners, seg ends near corners, segs that miss, maps without
// nodes, hostile trees, and the loading screen shown while they are built.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_bsp_internal.h"
#include "hardware/hw_trick.h"
#include "level_fixture.h"
#include "p_loadmap.h"
#include "plane_polys.h"
#include "r_state.h"
#include "rect_level.h"
#include "screen_golden.h"
#include "z_zone.h"

using levelfixture::Map;
using levelfixture::MapLumps;
using planepolys::ConvexProblem;
using planepolys::Units;

namespace {

// The 2D screen of the picture test when the data set is built, else zone
// memory alone for the generated levels.
bool screenready = false;

class ScreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    screenready = screengolden::StartScreen(std::string(QVR2_TEST_BINARY_DIR) + "/data/");
    if (!screenready) Z_Init();
  }
};
const auto *const screenEnvironment = ::testing::AddGlobalTestEnvironment(new ScreenEnvironment);

class PlanePolygons : public ::testing::Test {
 protected:
  void SetUp() override { Z_FreeTags(ZT_LEVEL, 99); }
  void TearDown() override {
    cv_grsolvetjoin.value = 1;
    levelfixture::FreeLevel();
  }

  // Loads the map's geometry; a failed load fails the test.
  bool Load(const Map &map) {
    lumps_ = map.Build();
    maploaderror_t error;
    const bool ok = P_LoadMapGeometry(levelfixture::Spans(lumps_), &error);
    EXPECT_TRUE(ok) << error.text;
    return ok;
  }

  bool LoadPlan(const rectlevel::Plan &plan) {
    Map map;
    std::string error;
    if (!rectlevel::Build(plan, &map, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return Load(map);
  }

  static void Build() { HWR_CreatePlanePolygons(numnodes - 1); }

  static const poly_t *Poly(size_t subsector) { return HWR_SubsectorPolygon(subsector); }

  // The subsector whose polygon holds the point well inside.
  static INT32 SubsectorAt(double x, double y) {
    for (INT32 i = 0; i < numsubsectors; i++)
      if (Poly(i) && planepolys::Locate(Poly(i), x, y) == planepolys::Where::INSIDE) return i;
    return -1;
  }

  static bool HasCornerAt(const poly_t *p, double x, double y) {
    for (INT32 i = 0; i < p->numpts; i++)
      if (std::fabs(p->pts[i].x - x) < 1e-3 && std::fabs(p->pts[i].y - y) < 1e-3) return true;
    return false;
  }

  MapLumps lumps_;
};

// Three sectors: A and B one above the other west of x = 256, C the whole
// height east of it. The root cuts at x = 256, so C's west edge runs past
// the corner where A and B meet.
rectlevel::Plan TJoinPlan() {
  using rectlevel::MakeWall;
  rectlevel::Plan plan;
  plan.sectors.resize(3);
  plan.walls = {MakeWall(256, 256, 256, 128, 1, 2), MakeWall(256, 128, 256, 0, 0, 2), MakeWall(0, 128, 256, 128, 0, 1),
                MakeWall(0, 0, 0, 128, 0),          MakeWall(0, 128, 0, 256, 1),      MakeWall(0, 256, 256, 256, 1),
                MakeWall(256, 256, 512, 256, 2),    MakeWall(512, 256, 512, 0, 2),    MakeWall(512, 0, 256, 0, 2),
                MakeWall(256, 0, 0, 0, 0)};
  plan.startx = plan.starty = 64;
  return plan;
}

TEST_F(PlanePolygons, CornerTouchingAnEdgeJoinsItOnlyWithTJoinsSolved) {
  for (const bool solve : {true, false}) {
    SCOPED_TRACE(solve ? "gr_solvetjoin on" : "gr_solvetjoin off");
    ASSERT_TRUE(LoadPlan(TJoinPlan()));
    cv_grsolvetjoin.value = solve;
    Build();
    const INT32 c = SubsectorAt(384, 128);
    ASSERT_GE(c, 0);
    const poly_t *east = Poly(c);
    EXPECT_EQ(east->numpts, solve ? 5 : 4);
    EXPECT_EQ(HasCornerAt(east, 256, 128), solve);
    EXPECT_EQ(ConvexProblem(east), "");
    // C's segs on x = 256 meet at (256, 128): they share the added corner,
    // or without it each has a float end of its own there.
    const subsector_t &ss = subsectors[c];
    for (INT32 i = 0; i < ss.numlines; i++) {
      const seg_t &seg = segs[ss.firstline + i];
      if (seg.linedef->v1->x != 256 * FRACUNIT || seg.linedef->v2->x != 256 * FRACUNIT) continue;
      const void *mid = seg.v1->y == 128 * FRACUNIT ? seg.pv1 : seg.pv2;
      EXPECT_EQ(planepolys::HasCorner(east, mid), solve);
    }
    levelfixture::FreeLevel();
  }
}

// A square room cut along its diagonal from (0, 0) to (256, 256) into two
// triangular sectors; the root partition runs through two corners of the
// map's box.
Map DiagonalRoom() {
  Map m;
  m.vertexes = {{0, 0}, {0, 256}, {256, 256}, {256, 0}};
  m.sectors.resize(2);
  // Sides 0..3 the walls (west and north face sector 1, east and south
  // sector 0), 4 and 5 the diagonal's.
  for (int s : {1, 1, 0, 0, 0, 1}) m.sides.push_back({0, 0, "-", "-", "WALL", s});
  for (int i = 0; i < 4; i++) m.lines.push_back({i, (i + 1) % 4, 1, 0, 0, i, 0xFFFF});
  m.lines.push_back({0, 2, 4, 0, 0, 4, 5});
  m.segs = {{0, 2, 0x2000, 4, 0, 0}, {2, 3, 0xC000, 2, 0, 0}, {3, 0, 0x8000, 3, 0, 0},
            {2, 0, 0xA000, 4, 1, 0}, {0, 1, 0x4000, 0, 0, 0}, {1, 2, 0, 1, 0, 0}};
  m.subsectors = {{3, 0}, {3, 3}};
  m.nodes.push_back({0, 0, 256, 256, {{256, 0, 0, 256}, {256, 0, 0, 256}}, {0x8000, 0x8001}});
  return m;
}

TEST_F(PlanePolygons, RootSplitThroughBoxCornersSharesEachCornerOnce) {
  ASSERT_TRUE(Load(DiagonalRoom()));
  Build();
  for (INT32 s = 0; s < 2; s++) {
    const poly_t *p = Poly(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->numpts, 3) << "subsector " << s;
    EXPECT_EQ(ConvexProblem(p), "");
    EXPECT_NEAR(planepolys::Area(p), 256.0 * 256 / 2, 1e-3);
    EXPECT_TRUE(HasCornerAt(p, 0, 0));
    EXPECT_TRUE(HasCornerAt(p, 256, 256));
  }
  EXPECT_TRUE(HasCornerAt(Poly(0), 256, 0));
  EXPECT_TRUE(HasCornerAt(Poly(1), 0, 256));
}

// A room whose south wall climbs from (0, 0) to (256, rise); the node at
// x = 64 splits it, and the west subsector's piece of that wall ends at
// the whole-unit vertex (64, 0), where the wall's line itself is rise / 4
// units up: the corner its polygon gets there.
Map SlopedWallRoom(int rise) {
  Map m;
  m.vertexes = {{0, 0}, {0, 256}, {256, 256}, {256, rise}, {64, 256}, {64, 0}};
  m.sectors.resize(1);
  for (int i = 0; i < 4; i++) m.sides.push_back({});
  m.lines = {
      {0, 1, 1, 0, 0, 0, 0xFFFF}, {1, 2, 1, 0, 0, 1, 0xFFFF}, {2, 3, 1, 0, 0, 2, 0xFFFF}, {3, 0, 1, 0, 0, 3, 0xFFFF}};
  // East subsector: north part, east wall, south part; west: south part,
  // west wall, north part.
  m.segs = {{4, 2, 0, 1, 0, 64},       {2, 3, 0xC000, 2, 0, 0}, {3, 5, 0x8000, 3, 0, 0},
            {5, 0, 0x8000, 3, 0, 192}, {0, 1, 0x4000, 0, 0, 0}, {1, 4, 0, 1, 0, 0}};
  m.subsectors = {{3, 0}, {3, 3}};
  m.nodes.push_back({64, 0, 0, 256, {{256, 0, 64, 256}, {256, 0, 0, 64}}, {0x8000, 0x8001}});
  return m;
}

TEST_F(PlanePolygons, SegEndSharesACornerWithinThreeQuartersOfAUnit) {
  const struct {
    int rise;
    double corner;  // the polygon's corner above (64, 0)
    bool shares;
  } cases[] = {{3, 0.75, true}, {4, 1.0, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE("rise " + std::to_string(c.rise));
    ASSERT_TRUE(Load(SlopedWallRoom(c.rise)));
    Build();
    const poly_t *west = Poly(1);
    ASSERT_NE(west, nullptr);
    EXPECT_TRUE(HasCornerAt(west, 64, c.corner));
    const seg_t &piece = segs[3];  // (64, 0) -> (0, 0)
    EXPECT_EQ(planepolys::HasCorner(west, piece.pv1), c.shares);
    EXPECT_TRUE(planepolys::HasCorner(west, piece.pv2));  // (0, 0) is a corner
    const polyvertex_t *end = planepolys::End(piece.pv1);
    if (c.shares) {
      EXPECT_FLOAT_EQ(end->y, 0.75f);
    } else {
      EXPECT_FLOAT_EQ(end->x, 64.0f);
      EXPECT_FLOAT_EQ(end->y, 0.0f);
    }
    // The length runs between the float ends.
    EXPECT_NEAR(piece.flength, std::hypot(64.0, end->y), 1e-4);
    levelfixture::FreeLevel();
  }
}

TEST_F(PlanePolygons, FloatLengthIsTheDistanceBetweenTheFloatEnds) {
  // A room one unit square: every seg one unit long.
  ASSERT_TRUE(Load(levelfixture::SquareRoom(1)));
  Build();
  for (INT32 i = 0; i < numsegs; i++) EXPECT_NEAR(segs[i].flength, 1.0, 0.01) << "seg " << i;
}

// Two subsectors split at x = 128; the west one's only seg is the east
// wall's line facing away from it, which misses its piece.
Map MissingSegRoom() {
  Map m = levelfixture::SquareRoom(256);
  m.vertexes.push_back({128, 0});
  m.vertexes.push_back({128, 256});
  // The east subsector: north, east, south walls; the west one: a second
  // seg along the east wall, the other way.
  m.lines.push_back({2, 3, 4, 0, 0, 4, 5});
  m.sides.push_back({0, 0, "-", "-", "-", 0});
  m.sides.push_back({0, 0, "-", "-", "-", 0});
  m.segs = {{5, 2, 0, 1, 0, 128}, {2, 3, 0xC000, 2, 0, 0}, {3, 4, 0x8000, 3, 0, 0}, {3, 2, 0x4000, 4, 1, 0}};
  m.subsectors = {{3, 0}, {1, 3}};
  m.nodes[0] = {128, 0, 0, 256, {{256, 0, 128, 256}, {256, 0, 0, 128}}, {0x8000, 0x8001}};
  return m;
}

TEST_F(PlanePolygons, SubsectorWhoseSegsMissKeepsThePieceTheNodesCut) {
  ASSERT_TRUE(Load(MissingSegRoom()));
  Build();
  const poly_t *west = Poly(1);
  ASSERT_NE(west, nullptr);
  EXPECT_EQ(west->numpts, 4);
  EXPECT_NEAR(planepolys::Area(west), 128.0 * 256, 1e-3);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{0, 256}, std::pair{128, 256}, std::pair{128, 0}})
    EXPECT_TRUE(HasCornerAt(west, x, y)) << x << "," << y;
}

// Every seg has float ends, every polygon is a convex outline, and nothing
// reaches outside the level's arrays.
void ExpectSoundResults() {
  for (INT32 i = 0; i < numsegs; i++) {
    ASSERT_NE(segs[i].pv1, nullptr) << "seg " << i;
    ASSERT_NE(segs[i].pv2, nullptr) << "seg " << i;
    EXPECT_TRUE(std::isfinite(segs[i].flength)) << "seg " << i;
  }
  for (INT32 s = 0; s < numsubsectors; s++) {
    const poly_t *p = HWR_SubsectorPolygon(s);
    if (!p) continue;
    EXPECT_GE(p->numpts, 3);
    for (INT32 k = 0; k < p->numpts; k++) EXPECT_TRUE(std::isfinite(p->pts[k].x) && std::isfinite(p->pts[k].y));
  }
}

TEST_F(PlanePolygons, LeafLeftWithoutAPolygonKeepsItsNodeBox) {
  Map map = MissingSegRoom();
  map.nodes[0].x = -44;  // the partition misses the box: all of it is in front
  ASSERT_TRUE(Load(map));
  const node_t before = nodes[0];
  Build();
  EXPECT_EQ(Poly(1), nullptr);
  EXPECT_EQ(std::memcmp(nodes[0].bbox[1], before.bbox[1], sizeof before.bbox[1]), 0);
  // The front box now bounds the whole room.
  EXPECT_EQ(nodes[0].bbox[0][BOXLEFT], 0);
  EXPECT_EQ(nodes[0].bbox[0][BOXRIGHT], 256 * FRACUNIT);
  ExpectSoundResults();
}

TEST_F(PlanePolygons, MapWithoutNodesGivesItsSubsectorTheRoom) {
  // The loader wants nodes; a map without them has none once loaded.
  Map room = levelfixture::SquareRoom(256, 64, 32);
  room.vertexes.push_back({-500, 900});  // a stray vertex widens the box
  ASSERT_TRUE(Load(room));
  const node_t before = nodes[0];
  const INT32 loadednodes = numnodes;
  numnodes = 0;
  HWR_CreatePlanePolygons(-1);
  numnodes = loadednodes;
  const poly_t *p = Poly(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ConvexProblem(p), "");
  EXPECT_NEAR(planepolys::Area(p), 256.0 * 256, 1e-3);
  EXPECT_EQ(std::memcmp(&before, &nodes[0], sizeof before), 0) << "no node is written";
  for (INT32 i = 0; i < numsegs; i++) EXPECT_TRUE(planepolys::HasCorner(p, segs[i].pv1)) << "seg " << i;
}

TEST_F(PlanePolygons, HostileTreesBuildWithoutAFatalError) {
  using Change = std::function<void(Map &)>;
  const auto nodeline = [](int x, int y, int dx, int dy) {
    return [=](Map &m) { m.nodes[0].x = x, m.nodes[0].y = y, m.nodes[0].dx = dx, m.nodes[0].dy = dy; };
  };
  const struct {
    const char *name;
    Map map;
    Change change;
  } cases[] = {
      {"zero-length partition", levelfixture::SquareRoom(), nodeline(100, 100, 0, 0)},
      {"partition missing the polygon", levelfixture::SquareRoom(), nodeline(20000, 0, 0, 10)},
      {"partition missing it on its back side", levelfixture::SquareRoom(), nodeline(-20000, 0, 0, -10)},
      {"both children one subsector, partition across", levelfixture::SquareRoom(), nodeline(128, 0, 0, 256)},
      {"partition through two corners", levelfixture::SquareRoom(), nodeline(0, 0, 256, 256)},
      {"partition grazing a corner", levelfixture::SquareRoom(), nodeline(256, 0, 1, -1)},
      {"far corners of the map", levelfixture::SquareRoom(32767, -32768, -32768),
       nodeline(-32768, 32767, 32767, -32768)},
      {"zero-length linedef", levelfixture::SquareRoom(),
       [](Map &m) {
         m.vertexes.push_back({0, 0});
         m.lines[0].v2 = 4;
       }},
      {"both children one node", DiagonalRoom(),
       [](Map &m) {
         m.nodes.push_back({128, 0, 0, 256, {{256, 0, 0, 256}, {256, 0, 0, 256}}, {0, 0}});
       }},
      {"a deep chain of nodes", levelfixture::SquareRoom(),
       [](Map &m) {
         for (int i = 1; i < 3000; i++)
           m.nodes.push_back(
               {i % 256, 0, 0, i % 2 ? 256 : -256, {{256, 0, 0, 256}, {256, 0, 0, 256}}, {i - 1, 0x8000}});
       }},
      {"every seg of a line elsewhere", levelfixture::SquareRoom(),
       [](Map &m) {
         m.vertexes.push_back({5000, 5000});
         m.vertexes.push_back({5000, -5000});
         m.lines.push_back({4, 5, 1, 0, 0, 0, 0xFFFF});
         for (auto &seg : m.segs) seg.line = 4;
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Map map = c.map;
    c.change(map);
    ASSERT_TRUE(Load(map));
    HWR_CorrectSWTricks();
    Build();
    ExpectSoundResults();
    levelfixture::FreeLevel();
  }
}

TEST_F(PlanePolygons, SubtreeReachedTwiceGivesItsPolygonsOnce) {
  Map map = levelfixture::SquareRoom();
  map.nodes[0] = {128, 0, 0, 256, {{256, 0, 0, 256}, {256, 0, 0, 256}}, {0x8000, 0x8000}};
  ASSERT_TRUE(Load(map));
  Build();
  // The east half came first; the west half found the subsector taken.
  const poly_t *p = Poly(0);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(planepolys::Area(p), 128.0 * 256, 1e-3);
  EXPECT_TRUE(HasCornerAt(p, 256, 0));
  EXPECT_FALSE(HasCornerAt(p, 0, 0));
}

TEST(PolygonSplit, LineCrossingAnOutlineMoreThanTwiceLeavesItWholeWithADebugLine) {
  // A U: not convex, so a line across both its arms meets its
  // outline four times. The build never makes such a polygon.
  const polygon_t u = {{0, 0, 0},   {0, 30, 0},  {10, 30, 0}, {10, 10, 0},
                       {20, 10, 0}, {20, 30, 0}, {30, 30, 0}, {30, 0, 0}};
  polygon_t front, back;
  cv_debug = DBG_RENDER;
  const std::string printed = consolecapture::Capture([&] { HWR_SplitPoly({0, 20, 1, 0}, u, &front, &back); });
  cv_debug = 0;
  EXPECT_EQ(front.size(), u.size());
  EXPECT_TRUE(back.empty());
  EXPECT_NE(printed.find("SplitPoly: invalid splitting line"), std::string::npos) << printed;
}

// n rooms of 16 x 64 in a row: n subsectors.
rectlevel::Plan RoomsInARow(int n) {
  rectlevel::Plan plan;
  plan.sectors.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) {
    const int x = i * 16;
    plan.walls.push_back(rectlevel::MakeWall(x, 64, x + 16, 64, i));
    plan.walls.push_back(rectlevel::MakeWall(x + 16, 0, x, 0, i));
    plan.walls.push_back(i == 0 ? rectlevel::MakeWall(0, 0, 0, 64, 0) : rectlevel::MakeWall(x, 0, x, 64, i, i - 1));
  }
  plan.walls.push_back(rectlevel::MakeWall(n * 16, 64, n * 16, 0, n - 1));
  plan.startx = 8;
  plan.starty = 32;
  return plan;
}

TEST_F(PlanePolygons, LoadingScreenRedrawsAboutFiftyTimesAndStopsAtOneHundred) {
  const struct {
    int subsectors, redraws, percent;
  } cases[] = {{3, 3, 6}, {49, 49, 98}, {50, 50, 100}, {120, 60, 100}, {149, 75, 100}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.subsectors) + " subsectors");
    ASSERT_TRUE(LoadPlan(RoomsInARow(c.subsectors)));
    ASSERT_EQ(numsubsectors, c.subsectors);
    Build();
    EXPECT_EQ(hwr_loadprogress.leaves, c.subsectors);
    EXPECT_EQ(hwr_loadprogress.redraws, c.redraws);
    EXPECT_EQ(hwr_loadprogress.percent, c.percent);
    levelfixture::FreeLevel();
  }
}

TEST_F(PlanePolygons, LoadingScreenShowsItsLastFigure) {
  if (!screenready) GTEST_SKIP() << "the base data set is not built";
  // As during a level load: the console closed, no recent lines over the
  // game.
  CON_ToggleOff();
  CON_ClearHUD();
  ASSERT_TRUE(LoadPlan(RoomsInARow(120)));
  Build();
  ASSERT_EQ(hwr_loadprogress.percent, 100);
  screengolden::ExpectScreenMatches(std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden", "loading_polygons");
}

}  // namespace
