// View geometry: angles, distances, partition sides, subsector look-up,
// wall scale and the sloped-plane helpers. Play code and every peer of a
// net game depend on these bits, so the expectations are exact.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "r_geometry.h"
#include "r_main.h"
#include "r_segs.h"
#include "r_state.h"

namespace {

constexpr fixed_t F = FRACUNIT;

TEST(PointToAngle2, QuadrantsAxesAndDiagonals) {
  const angle_t t1024 = tantoangle[1024];  // atan(1/2)
  const struct {
    fixed_t dx, dy;
    angle_t expected;
  } cases[] = {
      {0, 0, 0},
      // Along the axes, at least 512 units apart.
      {512, 0, 0},
      {0, 512, 0x3FFFFFFF},
      {-512, 0, 0x7FFFFFFF},
      {0, -512, 0xC0000000},
      // Closer than 512 along an axis: the slope look-up turns it by 45 degrees.
      {100, 0, ANGLE_45},
      {0, 100, 0x3FFFFFFF - ANGLE_45},
      // Exact diagonals.
      {F, F, 0x3FFFFFFF - ANGLE_45},
      {-F, F, ANGLE_90 + ANGLE_45},
      {-F, -F, 0xBFFFFFFF - ANGLE_45},
      {F, -F, ANGLE_270 + ANGLE_45},
      // A slope of 1/2 in all eight octants.
      {2 * F, F, t1024},
      {F, 2 * F, 0x3FFFFFFF - t1024},
      {-F, 2 * F, ANGLE_90 + t1024},
      {-2 * F, F, 0x7FFFFFFF - t1024},
      {-2 * F, -F, ANGLE_180 + t1024},
      {-F, -2 * F, 0xBFFFFFFF - t1024},
      {F, -2 * F, ANGLE_270 + t1024},
      {2 * F, -F, 0u - t1024},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(R_PointToAngle2(0, 0, c.dx, c.dy), c.expected) << c.dx << "," << c.dy;
    // Only the difference counts.
    EXPECT_EQ(R_PointToAngle2(1000 * F, -700 * F, 1000 * F + c.dx, -700 * F + c.dy), c.expected);
  }
}

TEST(PointToAngle2, DifferencesWrapAroundLikeThirtyTwoBitHardware) {
  // From near the top of the coordinate range to near the bottom: the
  // difference wraps to a small positive step east.
  EXPECT_EQ(R_PointToAngle2(0x7FFF0000, 0, static_cast<fixed_t>(0x80010000), 0), 0u);
  // The largest negative difference must not upset the look-up.
  EXPECT_EQ(R_PointToAngle2(0, 0, INT_MIN, 0), 0x7FFFFFFFu);
  EXPECT_EQ(R_PointToAngle2(0, 0, 0, INT_MIN), 0xC0000000u);
}

TEST(PointToAngle, MeasuresFromTheViewPoint) {
  viewx = 64 * F;
  viewy = -32 * F;
  EXPECT_EQ(R_PointToAngle(64 * F, 0), 0x3FFFFFFFu);
  EXPECT_EQ(R_PointToAngle(0, -32 * F), 0x7FFFFFFFu);
  EXPECT_EQ(R_PointToDist(64 * F + 3 * F, -32 * F), 3 * F);
  viewx = viewy = 0;
}

TEST(PointToDist2, AxisDistancesAreExactAndSlantedOnesClose) {
  const struct {
    fixed_t x1, y1, x2, y2;
  } axis[] = {{0, 0, 300 * F, 0}, {0, 0, 0, -77 * F}, {-5 * F, 9 * F, -5 * F, 9 * F + 1}, {3, 4, 3, 4}};
  for (const auto &c : axis) {
    const fixed_t expected = std::abs(c.x2 - c.x1) + std::abs(c.y2 - c.y1);
    EXPECT_EQ(R_PointToDist2(c.x1, c.y1, c.x2, c.y2), expected);
  }

  const struct {
    fixed_t dx, dy;
  } slanted[] = {{3 * F, 4 * F}, {-4 * F, 3 * F}, {1000 * F, -1 * F}, {-250 * F, -250 * F}, {7, 9}};
  for (const auto &c : slanted) {
    const double exact = std::hypot(double(c.dx), double(c.dy));
    const fixed_t d = R_PointToDist2(0, 0, c.dx, c.dy);
    EXPECT_NEAR(d, exact, exact * 0.002 + 2) << c.dx << "," << c.dy;
    // The same from either end and with the axes swapped.
    EXPECT_EQ(R_PointToDist2(c.dx, c.dy, 0, 0), d);
    EXPECT_EQ(R_PointToDist2(0, 0, c.dy, c.dx), d);
  }
}

TEST(PointToDist2, TheMostNegativeDifferenceStaysInsideTheTables) {
  // |-2^31| does not fit 32 bits, so the distance is meaningless, but the
  // slope look-up must stay inside its table (the sanitizers watch this)
  // and every machine must get the same answer.
  EXPECT_EQ(R_PointToDist2(0, 0, INT_MIN, 5 * F), R_PointToDist2(INT_MIN, 5 * F, 0, 0));
  EXPECT_EQ(R_PointToDist2(0, 0, 5, INT_MIN), R_PointToDist2(0, 0, INT_MIN, 5));
}

TEST(PointOnSide, AxisAndSlantedPartitions) {
  struct Case {
    Case(fixed_t nx, fixed_t ny, fixed_t ndx, fixed_t ndy, fixed_t px, fixed_t py, INT32 s)
        : x(px), y(py), side(s) {
      node.x = nx;
      node.y = ny;
      node.dx = ndx;
      node.dy = ndy;
    }
    node_t node{};
    fixed_t x, y;
    INT32 side;
  };
  const Case cases[] = {
      // Vertical partition going north: the east is in front.
      {0, 0, 0, F, F, 5 * F, 0},
      {0, 0, 0, F, -F, 5 * F, 1},
      {0, 0, 0, F, 0, 5 * F, 1},
      // Going south: the other way round, and the line itself is in front.
      {0, 0, 0, -F, F, 0, 1},
      {0, 0, 0, -F, 0, 0, 0},
      {0, 0, 0, -F, -F, 0, 0},
      // Horizontal partition going east: the south is in front.
      {0, 0, F, 0, 5 * F, -F, 0},
      {0, 0, F, 0, 5 * F, 0, 0},
      {0, 0, F, 0, 5 * F, F, 1},
      // Going west.
      {0, 0, -F, 0, 5 * F, -F, 1},
      {0, 0, -F, 0, 5 * F, 0, 1},
      {0, 0, -F, 0, 5 * F, F, 0},
      // Slanted partition going north-east from (16, 16).
      {16 * F, 16 * F, 64 * F, 64 * F, 40 * F, 20 * F, 0},
      {16 * F, 16 * F, 64 * F, 64 * F, 20 * F, 40 * F, 1},
      {16 * F, 16 * F, 64 * F, 64 * F, 48 * F, 48 * F, 1},  // on the line
      {16 * F, 16 * F, 64 * F, 64 * F, 0, 0, 1},            // on its extension
      // Sign shortcut: the point's offsets and the direction disagree in sign.
      {0, 0, 64 * F, -32 * F, -F, -3 * F, 0},
      {0, 0, 64 * F, -32 * F, -F, 3 * F, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(R_PointOnSide(c.x, c.y, &c.node), c.side)
        << "node (" << c.node.x << "," << c.node.y << " d " << c.node.dx << "," << c.node.dy << ") point " << c.x
        << "," << c.y;
    // A seg along the same line agrees.
    vertex_t v1{c.node.x, c.node.y, 0}, v2{c.node.x + c.node.dx, c.node.y + c.node.dy, 0};
    seg_t seg{};
    seg.v1 = &v1;
    seg.v2 = &v2;
    EXPECT_EQ(R_PointOnSegSide(c.x, c.y, &seg), c.side);
  }
}

// A map of three subsectors: the root splits at x = 0 (east in front,
// subsector 0); the west half splits at y = 0 (south subsector 1, north 2).
// Subsector 0 is the square 0..64 x 0..64 bounded by four segs.
class SmallMap : public ::testing::Test {
 protected:
  void SetUp() override {
    verts_ = {{0, 0, 0}, {0, 64 * F, 0}, {64 * F, 64 * F, 0}, {64 * F, 0, 0}};
    // Clockwise around the square, so its inside is in front of every seg.
    segs_.resize(4);
    for (int i = 0; i < 4; i++) {
      segs_[i].v1 = &verts_[i];
      segs_[i].v2 = &verts_[(i + 1) % 4];
    }
    subs_.resize(3);
    subs_[0].numlines = 4;
    subs_[0].firstline = 0;
    nodes_.resize(2);
    nodes_[0] = node_t{0, 0, -F, 0, {}, {NF_SUBSECTOR | 2, NF_SUBSECTOR | 1}};  // west half: going west
    nodes_[1] = node_t{0, 0, 0, F, {}, {NF_SUBSECTOR | 0, 0}};                   // root: going north
    nodes = nodes_.data();
    numnodes = 2;
    subsectors = subs_.data();
    numsubsectors = 3;
    segs = segs_.data();
    numsegs = 4;
  }
  void TearDown() override {
    nodes = nullptr;
    numnodes = 0;
    subsectors = nullptr;
    numsubsectors = 0;
    segs = nullptr;
    numsegs = 0;
  }

  std::vector<vertex_t> verts_;
  std::vector<seg_t> segs_;
  std::vector<subsector_t> subs_;
  std::vector<node_t> nodes_;
};

TEST_F(SmallMap, PointInSubsectorWalksFromTheRoot) {
  EXPECT_EQ(R_PointInSubsector(10 * F, 10 * F), &subs_[0]);
  EXPECT_EQ(R_PointInSubsector(-10 * F, -10 * F), &subs_[1]);
  EXPECT_EQ(R_PointInSubsector(-10 * F, 10 * F), &subs_[2]);
  EXPECT_EQ(R_PointInSubsector(500 * F, -500 * F), &subs_[0]);
}

// While a tic's objects move, the last answer is kept and given again for
// the same point: over points asked once, twice in a row and again later,
// it answers what the walk from the root answers.
TEST_F(SmallMap, KeptSubsectorIsWhatTheWalkFinds) {
  const fixed_t points[][2] = {{10 * F, 10 * F},   {10 * F, 10 * F},   {-10 * F, -10 * F}, {-10 * F, -10 * F},
                               {-10 * F, 10 * F},  {10 * F, 10 * F},   {500 * F, -500 * F}, {0, 0},
                               {0, 0},             {-1, 0},            {0, -1},            {-10 * F, 10 * F}};
  std::vector<subsector_t *> walked;
  for (const auto &p : points) walked.push_back(R_PointInSubsector(p[0], p[1]));
  R_KeepLastSubsector(true);
  for (size_t i = 0; i < std::size(points); ++i)
    EXPECT_EQ(R_PointInSubsector(points[i][0], points[i][1]), walked[i]) << i;
  R_KeepLastSubsector(false);
}

// Switching keeping off (or on again) forgets the kept answer: the next
// tic may have another tree (another level).
TEST_F(SmallMap, SwitchingKeepingForgetsTheKeptSubsector) {
  R_KeepLastSubsector(true);
  EXPECT_EQ(R_PointInSubsector(10 * F, 10 * F), &subs_[0]);
  std::swap(nodes_[1].children[0], nodes_[1].children[1]);  // east and west change places
  R_KeepLastSubsector(true);
  EXPECT_EQ(R_PointInSubsector(10 * F, 10 * F), &subs_[2]);
  R_KeepLastSubsector(false);
  std::swap(nodes_[1].children[0], nodes_[1].children[1]);
  EXPECT_EQ(R_PointInSubsector(10 * F, 10 * F), &subs_[0]);
}

TEST_F(SmallMap, IsPointInSubsectorRefusesPointsBehindASeg) {
  EXPECT_EQ(R_IsPointInSubsector(10 * F, 10 * F), &subs_[0]);
  EXPECT_EQ(R_IsPointInSubsector(100 * F, 10 * F), nullptr);
  EXPECT_EQ(R_IsPointInSubsector(10 * F, -1 * F), nullptr);
  // Subsectors without segs hold every point that reaches them.
  EXPECT_EQ(R_IsPointInSubsector(-10 * F, 10 * F), &subs_[2]);

  numnodes = 0;
  EXPECT_EQ(R_IsPointInSubsector(1000 * F, 1000 * F), &subs_[0]);
}

class WallScale : public ::testing::Test {
 protected:
  void SetUp() override {
    viewangle = 0;
    rw_normalangle = 0;
    projectiony = 160 * F;
  }
  void TearDown() override {
    viewangle = 0;
    rw_normalangle = 0;
    projectiony = 0;
    rw_distance = 0;
  }
};

TEST_F(WallScale, StraightAheadIsProjectionOverDistance) {
  rw_distance = 320 * F;
  // Both sines are the table's peak (65535), hence not exactly one half.
  EXPECT_EQ(R_ScaleFromGlobalAngle(0), FixedDiv(FixedMul(160 * F, 65535), FixedMul(320 * F, 65535)));
  EXPECT_NEAR(R_ScaleFromGlobalAngle(0), F / 2, 2);
}

TEST_F(WallScale, ResultsStayBetween256And64) {
  const struct {
    fixed_t distance;
    angle_t visangle, normal;
    fixed_t expected;
  } cases[] = {
      {F / 1000, 0, 0, 64 * F},           // very near: capped
      {0, 0, 0, 64 * F},                  // no distance at all
      {1000 * F, 0, ANGLE_90 - (1u << 19), 256},  // far and almost edge-on: floored
      {F, 0, ANGLE_180, 256},             // wall seen from behind: negative numerator
      {-F, 0, ANGLE_180, 64 * F},         // both negative: positive and huge
  };
  for (const auto &c : cases) {
    rw_distance = c.distance;
    rw_normalangle = c.normal;
    EXPECT_EQ(R_ScaleFromGlobalAngle(c.visangle), c.expected) << c.distance << " " << c.normal;
  }

  for (angle_t a = 0; a < 0xF0000000u; a += 0x0F000000u) {
    for (fixed_t d : {1, 100, F, 37 * F, 5000 * F, INT_MAX, -F}) {
      rw_distance = d;
      rw_normalangle = a * 3;
      const fixed_t s = R_ScaleFromGlobalAngle(a);
      EXPECT_GE(s, 256);
      EXPECT_LE(s, 64 * F);
    }
  }
}

TEST(Secplane, HeightsDistancesAndFlips) {
  // The horizontal plane z = 10.
  secplane_t flat{0, 0, F, -10 * F, F};
  EXPECT_EQ(R_SecplaneZatPoint(&flat, 123 * F, -45 * F), 10 * F);
  EXPECT_EQ(R_SecplaneZatPointDist(&flat, 0, 0, -4 * F), 4 * F);
  EXPECT_EQ(R_SecplanePointToDist(&flat, 0, 0, 25 * F), -25 * F);
  EXPECT_EQ(R_SecplanePointToDist2(&flat, 9 * F, 9 * F, 25 * F), -25 * F);

  EXPECT_EQ(R_SecplaneChangeHeight(&flat, 5 * F), 5 * F);
  EXPECT_EQ(flat.d, -15 * F);
  EXPECT_EQ(R_SecplaneHeightDiff(&flat, -10 * F), 5 * F);

  // A slope z = x / 2: large coordinates need the 64-bit sum.
  secplane_t slope{F / 2, 0, -F, 0, -F};
  EXPECT_EQ(R_SecplaneZatPoint(&slope, 30000 * F, 0), 15000 * F);
  EXPECT_EQ(R_SecplanePointToDist(&slope, 30000 * F, 0, 30000 * F), 15000 * F);

  secplane_t copy = slope;
  EXPECT_TRUE(R_ArePlanesSame(&slope, &copy));
  EXPECT_FALSE(R_ArePlanesDifferent(&slope, &copy));
  EXPECT_EQ(R_SecplaneFlipVert(&copy), &copy);
  EXPECT_EQ(copy.a, -F / 2);
  EXPECT_EQ(copy.c, F);
  EXPECT_EQ(copy.invc, F);
  EXPECT_TRUE(R_ArePlanesDifferent(&slope, &copy));
  // Only a, b, c and d count.
  copy = slope;
  copy.invc = 1;
  EXPECT_TRUE(R_ArePlanesSame(&slope, &copy));
}

}  // namespace
