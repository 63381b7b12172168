// What the polygon builder's files share: the working polygon, the cuts by
// a line, the T-join pass and the loading screen's progress.
#pragma once

#include <vector>

#include "hardware/hw_bsp.h"
#include "qtypes.h"

// A polygon while it is being cut: corners in clockwise order.
using polygon_t = std::vector<polyvertex_t>;

// A line through (x, y) along (dx, dy), in map units. Its front is the
// right-hand side, as for a BSP partition or a seg.
struct fdivline_t {
  double x, y, dx, dy;
};

// Corners this close to a line (map units) count as lying on it, and
// corners this close to each other as one: float corners of the same
// point, made by different cuts, differ by their rounding.
inline constexpr double POLY_EPSILON = 1.0 / 256;

// A seg end this close (map units) to a corner of its subsector's polygon
// shares that corner.
inline constexpr double SHARE_DISTANCE = 0.75;

// Signed distance of a point from the line: positive on the front side,
// 0 for a line without direction.
double HWR_DistanceFromLine(const fdivline_t &line, double x, double y);

// Splits a convex polygon along the line into its front and back pieces.
// Corners on the line belong to both pieces; a piece with less than three
// corners, or no area, is left empty. A polygon that lies on one side only
// goes whole to that side (to the front when it lies on the line).
void HWR_SplitPoly(const fdivline_t &line, const polygon_t &poly, polygon_t *front, polygon_t *back);

// Keeps the part of the polygon in front of a seg's line; a line that
// misses the polygon, or leaves nothing in front, leaves it as it is.
void HWR_CutPolyBySeg(const fdivline_t &line, polygon_t *poly);

// Twice the signed area (positive for clockwise corners).
double HWR_PolyArea2(const polygon_t &poly);

// Solves the T-joins of the subsectors' polygons: a seg end that lies on
// its polygon's outline becomes a corner of it, then the corners of other
// polygons that touch an edge of a polygon (within 1.5 units) are added to
// that edge, searching the tree below rootnode (-1: none) through its
// rewritten node boxes.
void HWR_SolveTJoins(std::vector<polygon_t> &polys, INT32 rootnode);

// ---- The loading screen shown while the polygons are built ----

struct loadprogress_t {
  INT32 leaves;   // leaves walked so far
  INT32 step;     // leaves between two redraws
  INT32 redraws;  // screens drawn so far
  INT32 percent;  // the figure on the last screen drawn
};
extern loadprogress_t hwr_loadprogress;

// Starts counting for a tree of numleaves leaves.
void HWR_StartLoadingProgress(INT32 numleaves);
// Counts a walked leaf and redraws the screen when one is due.
void HWR_LeafDone();
// Draws the loading screen showing the given figure and shows the frame.
void HWR_DrawLoadingScreen(INT32 percent);
