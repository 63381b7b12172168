// The OpenGL renderer's plane polygons on every level of the base data set:
// one convex polygon per subsector, together covering each sector once and
// agreeing with the BSP tree, node boxes that hold them, and segs whose float
// ends sit on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "g_game.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_bsp_internal.h"
#include "level_harness.h"
#include "m_bbox.h"
#include "p_polyobj.h"
#include "plane_polys.h"
#include "r_geometry.h"
#include "r_state.h"
#include "w_wad.h"

using planepolys::ConvexProblem;
using planepolys::Locate;
using planepolys::Units;
using planepolys::Where;

namespace {

std::string DataDir() { return std::string(QVR2_TEST_BINARY_DIR) + "/data/"; }

// Loads a level of the data set; false (and the test skipped) when the data
// set or the level is missing.
bool LoadMap(INT32 map, std::string *why) {
  if (!levelharness::LoadLevel(DataDir(), 1, why)) return false;
  if (W_CheckNumForName(G_BuildMapName(map)) == LUMPERROR) {
    *why = std::string(G_BuildMapName(map)) + " is not in the data set";
    return false;
  }
  return levelharness::LoadLevel(DataDir(), map, why);
}

// A grid of buckets over the map, each listing the items whose box
// (widened by a margin) touches it.
class Buckets {
 public:
  Buckets(double left, double bottom, double right, double top)
      : left_(left),
        bottom_(bottom),
        cols_(Index(right - left) + 1),
        rows_(Index(top - bottom) + 1),
        cells_(static_cast<size_t>(cols_ * rows_)) {}

  void Add(INT32 item, double l, double b, double r, double t) {
    for (INT32 y = Row(b); y <= Row(t); y++)
      for (INT32 x = Col(l); x <= Col(r); x++) cells_[static_cast<size_t>(y * cols_ + x)].push_back(item);
  }
  const std::vector<INT32> &At(double x, double y) const {
    return cells_[static_cast<size_t>(Row(y) * cols_ + Col(x))];
  }

 private:
  static constexpr double SIZE = 64;
  static INT32 Index(double d) { return static_cast<INT32>(std::floor(d / SIZE)); }
  INT32 Col(double x) const { return std::clamp(Index(x - left_), 0, cols_ - 1); }
  INT32 Row(double y) const { return std::clamp(Index(y - bottom_), 0, rows_ - 1); }
  double left_, bottom_;
  INT32 cols_, rows_;
  std::vector<std::vector<INT32>> cells_;
};

double DistanceToLine(const line_t &l, double x, double y) {
  const double ax = Units(l.v1->x), ay = Units(l.v1->y), bx = Units(l.v2->x), by = Units(l.v2->y);
  const double ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
  const double t = len2 > 0 ? std::clamp(((x - ax) * ex + (y - ay) * ey) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(ax + t * ex - x, ay + t * ey - y);
}

// Whether the sector's lines, where they stand now, enclose the point (a
// ray to the east crosses an odd number of lines that have the sector on
// one side only).
bool InsideSector(const sector_t *s, double x, double y) {
  bool inside = false;
  for (size_t i = 0; i < s->linecount; i++) {
    const line_t *l = s->linelist[i];
    if ((l->frontsector == s) == (l->backsector == s)) continue;
    const double ax = Units(l->v1->x), ay = Units(l->v1->y), bx = Units(l->v2->x), by = Units(l->v2->y);
    if ((ay > y) == (by > y)) continue;
    if (x < ax + (y - ay) * (bx - ax) / (by - ay)) inside = !inside;
  }
  return inside;
}

// A polyobject's hole: where its lines stood when the tree was built, in
// its control sector (its lines' back sector), now that they stand at its
// spawn spot.
bool IsHole(const subsector_t *ss) {
  for (INT32 i = 0; i < numPolyObjects; i++)
    if (ss->sector == Polyobj_ControlSector(&PolyObjects[i])) return true;
  return false;
}

struct Bounds {
  double left = HUGE_VAL, right = -HUGE_VAL, bottom = HUGE_VAL, top = -HUGE_VAL;
  void Add(const poly_t *p) {
    for (INT32 i = 0; i < p->numpts; i++) {
      left = std::min(left, static_cast<double>(p->pts[i].x));
      right = std::max(right, static_cast<double>(p->pts[i].x));
      bottom = std::min(bottom, static_cast<double>(p->pts[i].y));
      top = std::max(top, static_cast<double>(p->pts[i].y));
    }
  }
  void Add(const Bounds &b) {
    left = std::min(left, b.left), right = std::max(right, b.right);
    bottom = std::min(bottom, b.bottom), top = std::max(top, b.top);
  }
  bool Empty() const { return left > right; }
  bool Within(const fixed_t *box) const {
    return Empty() || (left >= Units(box[BOXLEFT]) && right <= Units(box[BOXRIGHT]) &&
                       bottom >= Units(box[BOXBOTTOM]) && top <= Units(box[BOXTOP]));
  }
};

class DataSetPolygons : public ::testing::TestWithParam<INT32> {
 protected:
  void SetUp() override {
    std::string why;
    if (!LoadMap(GetParam(), &why)) GTEST_SKIP() << why;
  }
};

TEST_P(DataSetPolygons, EverySubsectorHasAConvexPolygonInsideTheMapsBox) {
  HWR_CreatePlanePolygons(numnodes - 1);
  fixed_t box[4];
  M_ClearBox(box);
  for (INT32 i = 0; i < numvertexes; i++) M_AddToBox(box, vertexes[i].x, vertexes[i].y);
  double area = 0;
  for (INT32 s = 0; s < numsubsectors; s++) {
    const poly_t *p = HWR_SubsectorPolygon(s);
    ASSERT_NE(p, nullptr) << "subsector " << s;
    EXPECT_EQ(ConvexProblem(p), "") << "subsector " << s;
    area += planepolys::Area(p);
  }
  const double boxarea = Units(box[BOXRIGHT] - box[BOXLEFT]) * Units(box[BOXTOP] - box[BOXBOTTOM]);
  EXPECT_LE(area, boxarea * (1 + 1e-6));
}

TEST_P(DataSetPolygons, EveryNodeBoxHoldsThePolygonsBelowIt) {
  HWR_CreatePlanePolygons(numnodes - 1);
  std::function<Bounds(UINT16)> below = [&](UINT16 child) {
    Bounds b;
    if (child & NF_SUBSECTOR) {
      if (const poly_t *p = HWR_SubsectorPolygon(child & ~NF_SUBSECTOR)) b.Add(p);
      return b;
    }
    for (int side = 0; side < 2; side++) {
      const Bounds part = below(nodes[child].children[side]);
      EXPECT_TRUE(part.Within(nodes[child].bbox[side])) << "node " << child << " side " << side;
      b.Add(part);
    }
    return b;
  };
  below(static_cast<UINT16>(numnodes - 1));
}

TEST_P(DataSetPolygons, SegsPointAtTheirPolygonsCornersAndKeepTheirMapVertices) {
  std::vector<vertex_t> before(vertexes, vertexes + numvertexes);
  std::vector<std::pair<vertex_t *, vertex_t *>> ends;
  for (INT32 i = 0; i < numsegs; i++) ends.emplace_back(segs[i].v1, segs[i].v2);
  HWR_CreatePlanePolygons(numnodes - 1);
  size_t own = 0;

  EXPECT_EQ(std::memcmp(before.data(), vertexes, before.size() * sizeof(vertex_t)), 0) << "a vertex moved";
  for (INT32 s = 0; s < numsubsectors; s++) {
    const subsector_t &ss = subsectors[s];
    const poly_t *p = HWR_SubsectorPolygon(s);
    for (INT32 k = 0; k < ss.numlines; k++) {
      const INT32 i = ss.firstline + k;
      const seg_t &seg = segs[i];
      SCOPED_TRACE("seg " + std::to_string(i));
      EXPECT_EQ(seg.v1, ends[static_cast<size_t>(i)].first);
      EXPECT_EQ(seg.v2, ends[static_cast<size_t>(i)].second);
      const polyvertex_t *a = planepolys::End(seg.pv1), *b = planepolys::End(seg.pv2);
      ASSERT_TRUE(a && b);
      EXPECT_NEAR(seg.flength, std::hypot(static_cast<double>(b->x) - a->x, static_cast<double>(b->y) - a->y), 0.01);
      if (seg.polyseg) {
        // Where the polyobject's vertices stand now.
        EXPECT_LT(planepolys::Distance(a, seg.v1), 1e-3);
        EXPECT_LT(planepolys::Distance(b, seg.v2), 1e-3);
        continue;
      }
      // A corner of the polygon; or, where the node builder put the
      // vertex further than that from every corner, a float vertex of its
      // own at the map vertex.
      for (const auto &[end, v] : {std::pair{a, seg.v1}, std::pair{b, seg.v2}}) {
        EXPECT_LE(planepolys::Distance(end, v), 0.75);
        if (planepolys::HasCorner(p, end)) continue;
        own++;
        EXPECT_EQ(planepolys::Distance(end, v), 0.0);
        for (INT32 c = 0; c < p->numpts; c++) EXPECT_GT(planepolys::Distance(&p->pts[c], v), 0.75);
      }
    }
  }
  EXPECT_LE(own, static_cast<size_t>(numsegs) / 100 + 2) << "seg ends off their polygon's corners are rare";
}

// Every 4 units across the map, a point at least a unit inside a sector lies
// in exactly one polygon: the one of the subsector the BSP tree finds there.
TEST_P(DataSetPolygons, PolygonsCoverEverySectorOnceAsTheTreeDoes) {
  HWR_CreatePlanePolygons(numnodes - 1);
  fixed_t box[4];
  M_ClearBox(box);
  for (INT32 i = 0; i < numvertexes; i++) M_AddToBox(box, vertexes[i].x, vertexes[i].y);
  const double left = Units(box[BOXLEFT]), right = Units(box[BOXRIGHT]);
  const double bottom = Units(box[BOXBOTTOM]), top = Units(box[BOXTOP]);

  Buckets nearlines(left, bottom, right, top), polys(left, bottom, right, top);
  for (INT32 i = 0; i < numlines; i++) {
    const line_t &l = lines[i];
    nearlines.Add(i, std::min(Units(l.v1->x), Units(l.v2->x)) - 1, std::min(Units(l.v1->y), Units(l.v2->y)) - 1,
                  std::max(Units(l.v1->x), Units(l.v2->x)) + 1, std::max(Units(l.v1->y), Units(l.v2->y)) + 1);
  }
  for (INT32 s = 0; s < numsubsectors; s++) {
    Bounds b;
    if (const poly_t *p = HWR_SubsectorPolygon(s)) b.Add(p);
    if (!b.Empty()) polys.Add(s, b.left - 1, b.bottom - 1, b.right + 1, b.top + 1);
  }

  size_t checked = 0, holes = 0, borderline = 0, wrong = 0;
  for (double y = bottom + 0.61; y < top; y += 4) {
    for (double x = left + 0.37; x < right; x += 4) {
      bool nearline = false;
      for (INT32 i : nearlines.At(x, y))
        if (DistanceToLine(lines[i], x, y) < 1) nearline = true;
      if (nearline) continue;
      const subsector_t *ss = R_PointInSubsector(static_cast<fixed_t>(std::lround(x * FRACUNIT)),
                                                 static_cast<fixed_t>(std::lround(y * FRACUNIT)));
      const bool hole = IsHole(ss);
      if (!hole && !InsideSector(ss->sector, x, y)) continue;
      INT32 inside = 0, found = -1;
      bool border = false;
      for (INT32 s : polys.At(x, y)) {
        const Where w = Locate(HWR_SubsectorPolygon(s), x, y);
        if (w == Where::BORDER) border = true;
        if (w == Where::INSIDE) inside++, found = s;
      }
      if (border) {
        borderline++;
        continue;
      }
      checked++;
      holes += hole;
      if (inside != 1 || found != ss - subsectors) {
        if (wrong++ < 10)
          ADD_FAILURE() << "(" << x << ", " << y << ") lies in " << inside << " polygons (" << found
                        << "), the tree says subsector " << (ss - subsectors);
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(checked, 0u);
  // Points on a polygon's outline are few: partition lines rarely pass
  // within a hundredth of a unit of the sampling grid.
  EXPECT_LT(borderline, checked / 100 + 10);
  if (GetParam() == 93) {
    EXPECT_GT(holes, 0u) << "no point inside a polyobject's hole was checked";
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, DataSetPolygons, ::testing::Values(1, 92, 93, 94, 95, 96, 97, 98, 99),
                         [](const ::testing::TestParamInfo<INT32> &info) {
                           return "MAP" + std::to_string(info.param);
                         });

TEST(DataSetPolyobjects, SegEndsFollowThePolyobjectAsItMovesAndTurns) {
  std::string why;
  if (!LoadMap(93, &why)) GTEST_SKIP() << why;
  HWR_CreatePlanePolygons(numnodes - 1);
  polyobj_t *po = Polyobj_GetForNum(2);  // the bar that turns
  ASSERT_NE(po, nullptr);
  ASSERT_TRUE(Polyobj_moveXY(po, 16 * FRACUNIT, 8 * FRACUNIT));
  ASSERT_TRUE(Polyobj_rotate(po, ANGLE_45));
  for (size_t i = 0; i < po->numSegs; i++) {
    const seg_t *seg = po->segList[i];
    const polyvertex_t *a = planepolys::End(seg->pv1), *b = planepolys::End(seg->pv2);
    EXPECT_LT(planepolys::Distance(a, seg->v1), 1e-3) << "seg " << i;
    EXPECT_LT(planepolys::Distance(b, seg->v2), 1e-3) << "seg " << i;
    EXPECT_NEAR(seg->flength, std::hypot(Units(seg->v2->x - seg->v1->x), Units(seg->v2->y - seg->v1->y)), 0.01);
  }
}

TEST(DataSetLoadingScreen, RedrawsAboutFiftyTimesAndStopsAtOneHundred) {
  const struct { INT32 map, subsectors, redraws, percent; } cases[] = {{1, 15, 15, 30}, {97, 2304, 51, 100}};
  for (const auto &c : cases) {
    SCOPED_TRACE("MAP" + std::to_string(c.map));
    std::string why;
    if (!LoadMap(c.map, &why)) GTEST_SKIP() << why;
    ASSERT_EQ(numsubsectors, c.subsectors);
    HWR_CreatePlanePolygons(numnodes - 1);
    EXPECT_EQ(hwr_loadprogress.redraws, c.redraws);
    EXPECT_EQ(hwr_loadprogress.percent, c.percent);
  }
}

}  // namespace
