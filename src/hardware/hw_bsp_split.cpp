// Cutting a convex float polygon by a line: the partition lines of the BSP
// tree and the lines of a subsector's segs.
#include <cmath>

#include "console.h"
#include "hardware/hw_bsp_internal.h"

namespace {

enum Side { BACK = -1, ON = 0, FRONT = 1 };

Side Classify(double distance) {
  if (distance > POLY_EPSILON) return FRONT;
  if (distance < -POLY_EPSILON) return BACK;
  return ON;
}

bool Near(const polyvertex_t &a, const polyvertex_t &b) {
  return std::fabs(static_cast<double>(a.x) - b.x) <= POLY_EPSILON &&
         std::fabs(static_cast<double>(a.y) - b.y) <= POLY_EPSILON;
}

// Drops corners that repeat their neighbour; empties a polygon that is
// left with fewer than three corners or no area.
void Tidy(polygon_t *poly) {
  polygon_t &p = *poly;
  size_t kept = 0;
  for (size_t i = 0; i < p.size(); i++)
    if (kept == 0 || !Near(p[kept - 1], p[i])) p[kept++] = p[i];
  while (kept > 1 && Near(p[kept - 1], p[0])) kept--;
  p.resize(kept);
  // A sliver thinner than the on-line band has nothing to draw.
  if (p.size() < 3 || HWR_PolyArea2(p) <= POLY_EPSILON) p.clear();
}

// Where the edge from a to b (on opposite sides, at signed distances da
// and db) crosses the line.
polyvertex_t Crossing(const polyvertex_t &a, const polyvertex_t &b, double da, double db) {
  const double t = da / (da - db);
  return {static_cast<float>(a.x + t * (static_cast<double>(b.x) - a.x)),
          static_cast<float>(a.y + t * (static_cast<double>(b.y) - a.y)), 0.0f};
}

}  // namespace

double HWR_DistanceFromLine(const fdivline_t &line, double x, double y) {
  const double length = std::hypot(line.dx, line.dy);
  if (length == 0.0) return 0.0;
  return ((x - line.x) * line.dy - (y - line.y) * line.dx) / length;
}

double HWR_PolyArea2(const polygon_t &poly) {
  double sum = 0.0;
  for (size_t i = 0, n = poly.size(); i < n; i++) {
    const polyvertex_t &a = poly[i], &b = poly[(i + 1) % n];
    sum += static_cast<double>(a.y) * b.x - static_cast<double>(a.x) * b.y;
  }
  return sum;
}

void HWR_SplitPoly(const fdivline_t &line, const polygon_t &poly, polygon_t *front, polygon_t *back) {
  front->clear();
  back->clear();
  const size_t n = poly.size();
  std::vector<double> distance(n);
  std::vector<Side> side(n);
  size_t nfront = 0, nback = 0;
  for (size_t i = 0; i < n; i++) {
    distance[i] = HWR_DistanceFromLine(line, poly[i].x, poly[i].y);
    side[i] = Classify(distance[i]);
    nfront += side[i] == FRONT;
    nback += side[i] == BACK;
  }
  if (nback == 0) {
    *front = poly;
    return;
  }
  if (nfront == 0) {
    *back = poly;
    return;
  }

  // A convex polygon changes sides twice around its outline. More changes
  // mean the polygon is not convex along this line; splitting it would
  // leave pieces that overlap their neighbours, so it stays whole.
  INT32 crossings = 0, firstedge = -1, secondedge = -1;
  for (size_t i = 0; i < n; i++) {
    const Side a = side[i], b = side[(i + 1) % n];
    if (a == ON || b == ON || a == b) continue;
    if (crossings == 0)
      firstedge = static_cast<INT32>(i);
    else if (crossings == 1)
      secondedge = static_cast<INT32>(i);
    crossings++;
  }
  size_t start = 0;
  while (side[start] == ON) start++;
  INT32 changes = 0;
  Side last = side[start];
  for (size_t i = 1; i <= n; i++) {
    const Side s = side[(start + i) % n];
    if (s == ON || s == last) continue;
    changes++;
    last = s;
  }
  if (changes > 2) {
    CONS_Debug(DBG_RENDER, "SplitPoly: invalid splitting line (%d %d)\n", firstedge, secondedge);
    *front = poly;
    return;
  }

  for (size_t i = 0; i < n; i++) {
    const size_t j = (i + 1) % n;
    if (side[i] != BACK) front->push_back(poly[i]);
    if (side[i] != FRONT) back->push_back(poly[i]);
    if ((side[i] == FRONT && side[j] == BACK) || (side[i] == BACK && side[j] == FRONT)) {
      const polyvertex_t x = Crossing(poly[i], poly[j], distance[i], distance[j]);
      front->push_back(x);
      back->push_back(x);
    }
  }
  Tidy(front);
  Tidy(back);
}

void HWR_CutPolyBySeg(const fdivline_t &line, polygon_t *poly) {
  polygon_t front, back;
  HWR_SplitPoly(line, *poly, &front, &back);
  if (!front.empty()) poly->swap(front);
}
