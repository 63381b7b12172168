// Checks of the OpenGL renderer's plane polygons shared by the polygon
// tests: shape, where a point lies, and what the segs point at.
#pragma once

#include <cmath>
#include <string>

#include "hardware/hw_bsp.h"
#include "m_fixed.h"
#include "r_defs.h"

namespace planepolys {

// How far (map units) a point may lie from an edge and still count as on
// it: float corners carry the rounding of the cuts that made them.
inline constexpr double BORDER = 0.01;

inline double Units(fixed_t v) { return FixedToDouble(v); }

inline double Area(const poly_t *p) {
  double sum = 0;
  for (INT32 i = 0; i < p->numpts; i++) {
    const polyvertex_t &a = p->pts[i], &b = p->pts[(i + 1) % p->numpts];
    sum += static_cast<double>(a.y) * b.x - static_cast<double>(a.x) * b.y;
  }
  return sum / 2;  // positive for clockwise corners
}

// Empty when the polygon is convex with clockwise corners (no corner turns
// left by more than the border), else what is wrong.
inline std::string ConvexProblem(const poly_t *p) {
  if (p->numpts < 3) return "only " + std::to_string(p->numpts) + " corners";
  if (Area(p) <= 0) return "no area or counter-clockwise corners";
  for (INT32 i = 0; i < p->numpts; i++) {
    const polyvertex_t &a = p->pts[i], &b = p->pts[(i + 1) % p->numpts], &c = p->pts[(i + 2) % p->numpts];
    const double ex = static_cast<double>(b.x) - a.x, ey = static_cast<double>(b.y) - a.y;
    const double length = std::hypot(ex, ey);
    if (length < 1e-9) continue;
    // Distance of the next corner left of this edge's line.
    const double left = (ex * (static_cast<double>(c.y) - a.y) - ey * (static_cast<double>(c.x) - a.x)) / length;
    if (left > BORDER)
      return "turns left at corner " + std::to_string((i + 1) % p->numpts) + " by " + std::to_string(left);
  }
  return "";
}

enum class Where { INSIDE, OUTSIDE, BORDER };

// Where the point lies for a convex clockwise polygon.
inline Where Locate(const poly_t *p, double x, double y) {
  bool border = false;
  for (INT32 i = 0; i < p->numpts; i++) {
    const polyvertex_t &a = p->pts[i], &b = p->pts[(i + 1) % p->numpts];
    const double ex = static_cast<double>(b.x) - a.x, ey = static_cast<double>(b.y) - a.y;
    const double length = std::hypot(ex, ey);
    if (length < 1e-9) continue;
    // Inside is right of every edge.
    const double right = ((x - a.x) * ey - (y - a.y) * ex) / length;
    if (right < -BORDER) return Where::OUTSIDE;
    if (right <= BORDER) border = true;
  }
  return border ? Where::BORDER : Where::INSIDE;
}

inline bool HasCorner(const poly_t *p, const void *corner) {
  for (INT32 i = 0; i < p->numpts; i++)
    if (&p->pts[i] == corner) return true;
  return false;
}

inline const polyvertex_t *End(const void *pv) { return static_cast<const polyvertex_t *>(pv); }

inline double Distance(const polyvertex_t *pv, const vertex_t *v) {
  return std::hypot(pv->x - Units(v->x), pv->y - Units(v->y));
}

}  // namespace planepolys
