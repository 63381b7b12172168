// Angles, distances, sides and scales of map geometry.
#include "r_geometry.h"

#include <cstdlib>

#include "i_system.h"
#include "p_blockmap.h"
#include "p_maputl.h"
#include "r_main.h"
#include "r_segs.h"
#include "r_state.h"
#include "z_zone.h"

namespace {

constexpr angle_t TanAngle(UINT32 num, UINT32 den) { return tantoangle[SlopeDiv(num, den)]; }

constexpr bool SignBit(fixed_t v) { return v < 0; }

// The angle of the vector (dx, dy), one octant at a time.
angle_t VectorAngle(fixed_t dx, fixed_t dy) {
  if (dx == 0 && dy == 0) return 0;
  if (dx >= 0) {
    const UINT32 ax = static_cast<UINT32>(dx);
    if (dy >= 0) {
      const UINT32 ay = static_cast<UINT32>(dy);
      return ay < ax ? TanAngle(ay, ax) : 0x3FFFFFFFu - TanAngle(ax, ay);
    }
    const UINT32 ay = FixedAbs(dy);
    return ay < ax ? 0u - TanAngle(ay, ax) : 0xC0000000u + TanAngle(ax, ay);
  }
  const UINT32 ax = FixedAbs(dx);
  if (dy >= 0) {
    const UINT32 ay = static_cast<UINT32>(dy);
    return ax <= ay ? 0x40000000u + TanAngle(ax, ay) : 0x7FFFFFFFu - TanAngle(ay, ax);
  }
  const UINT32 ay = FixedAbs(dy);
  return ay < ax ? 0x80000000u + TanAngle(ay, ax) : 0xBFFFFFFFu - TanAngle(ax, ay);
}

// Which side of the line through (ox, oy) along (ldx, ldy) the point is on.
INT32 PointOnLineSide(fixed_t x, fixed_t y, fixed_t ox, fixed_t oy, fixed_t ldx, fixed_t ldy) {
  if (ldx == 0) return x <= ox ? (ldy > 0) : (ldy < 0);
  if (ldy == 0) return y <= oy ? (ldx < 0) : (ldx > 0);

  const fixed_t dx = WrapSub(x, ox);
  const fixed_t dy = WrapSub(y, oy);

  // Opposite signs of the two cross-product terms decide it at once.
  if (SignBit(ldy) ^ SignBit(ldx) ^ SignBit(dx) ^ SignBit(dy)) return SignBit(ldy) ^ SignBit(dx);

  const fixed_t left = FixedMul(ldy >> FRACBITS, dx);
  const fixed_t right = FixedMul(dy, ldx >> FRACBITS);
  return right >= left ? 1 : 0;
}

}  // namespace

angle_t R_PointToAngle(fixed_t x, fixed_t y) { return VectorAngle(WrapSub(x, viewx), WrapSub(y, viewy)); }

angle_t R_PointToAngle2(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2) {
  return VectorAngle(WrapSub(x2, x1), WrapSub(y2, y1));
}

fixed_t R_PointToDist2(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2) {
  // Absolute values as 32-bit two's complement: a difference of exactly
  // -2^31 stays negative, as every peer computes it.
  fixed_t dx = static_cast<fixed_t>(FixedAbs(WrapSub(x2, x1)));
  fixed_t dy = static_cast<fixed_t>(FixedAbs(WrapSub(y2, y1)));
  if (dy > dx) {
    const fixed_t t = dx;
    dx = dy;
    dy = t;
  }
  if (dy == 0) return dx;

  // Only that -2^31 case can push the slope outside 0..1; keep the look-up
  // inside the table rather than read beyond it.
  INT32 slope = FixedDiv(dy, dx) >> DBITS;
  if (slope < 0) slope = 0;
  if (slope > SLOPERANGE) slope = SLOPERANGE;

  const angle_t angle = tantoangle[slope] + ANGLE_90;
  return FixedDiv(dx, finesine[angle >> ANGLETOFINESHIFT]);
}

fixed_t R_PointToDist(fixed_t x, fixed_t y) { return R_PointToDist2(viewx, viewy, x, y); }

INT32 R_PointOnSide(fixed_t x, fixed_t y, const node_t *node) {
  return PointOnLineSide(x, y, node->x, node->y, node->dx, node->dy);
}

INT32 R_PointOnSegSide(fixed_t x, fixed_t y, const seg_t *line) {
  const fixed_t lx = line->v1->x, ly = line->v1->y;
  return PointOnLineSide(x, y, lx, ly, WrapSub(line->v2->x, lx), WrapSub(line->v2->y, ly));
}

namespace {

// The last answer of R_PointInSubsector while kept: an object's move asks
// for its new place, then links itself there, then checks its place again
// after moving up or down.
struct lastpoint_t {
  bool on;
  fixed_t x, y;
  subsector_t *subsector;  // null: nothing kept
};
lastpoint_t lastpoint{};

}  // namespace

void R_KeepLastSubsector(bool on) { lastpoint = {on, 0, 0, nullptr}; }

namespace {

// Per square of a grid over the blockmap's area, where the descent of the
// node tree for a point in the square may start: the first node on the way
// from the root that does not have the whole square on one side (or the
// subsector holding all of it). The descent from the root passes through it
// for every point of the square, as a side test is a threshold on x against
// one on y: the square's corners give its extremes. The squares are a
// quarter of a cell wide (wider on a map so large that the table would pass
// MAXSQUARES), lined up on multiples of their width and open below and to
// the left (x0 < x <= x0 + width), as a point on an axis-aligned line goes
// with those below or left of it: lines on multiples of the width leave the
// squares whole, whose points then need no descent at all. Level memory, so
// that the table goes with the tree it was made for; it also names the tree
// and blockmap it was made for.
constexpr INT32 SQUARESHIFT = MAPBLOCKSHIFT - 2;
constexpr size_t MAXSQUARES = size_t{1} << 20;
struct cellnodes_t {
  const node_t *nodes;
  INT32 numnodes;
  fixed_t bmaporgx, bmaporgy;
  INT32 bmapwidth, bmapheight;
  INT32 shift;       // the square's width is 1 << shift
  INT64 orgx, orgy;  // the grid's origin, a multiple of the square's width
  UINT32 cols, rows;
  UINT16 start[1];  // cols * rows of them, by rows
};
cellnodes_t *cellnodes = nullptr;

// Whether all four corners of the box lie on one side of the node, and
// which; neither the differences nor the products of the side test may
// wrap for the threshold argument to hold.
bool BoxOnOneSide(const node_t *node, INT64 x0, INT64 y0, INT64 x1, INT64 y1, INT32 *side) {
  constexpr INT64 PRODUCTLIMIT = INT64{1} << (31 + FRACBITS);
  const INT64 ldx = node->dx >> FRACBITS, ldy = node->dy >> FRACBITS;
  for (const INT64 v : {x0 - node->x, x1 - node->x})
    if (v < INT32_MIN || v > INT32_MAX || std::abs(v * ldy) >= PRODUCTLIMIT) return false;
  for (const INT64 v : {y0 - node->y, y1 - node->y})
    if (v < INT32_MIN || v > INT32_MAX || std::abs(v * ldx) >= PRODUCTLIMIT) return false;
  const fixed_t xs[2] = {static_cast<fixed_t>(x0), static_cast<fixed_t>(x1)};
  const fixed_t ys[2] = {static_cast<fixed_t>(y0), static_cast<fixed_t>(y1)};
  const INT32 first = R_PointOnSide(xs[0], ys[0], node);
  for (const fixed_t x : xs)
    for (const fixed_t y : ys)
      if (R_PointOnSide(x, y, node) != first) return false;
  *side = first;
  return true;
}

// Where the descent for the point may start: its square's node, or the
// root.
UINT32 PointStart(fixed_t x, fixed_t y) {
  const UINT32 root = static_cast<UINT32>(numnodes - 1);
  const cellnodes_t *t = cellnodes;
  if (!t || t->nodes != nodes || t->numnodes != numnodes || t->bmaporgx != bmaporgx || t->bmaporgy != bmaporgy ||
      t->bmapwidth != bmapwidth || t->bmapheight != bmapheight)
    return root;
  const INT64 dx = INT64{x} - t->orgx - 1, dy = INT64{y} - t->orgy - 1;
  if (dx < 0 || dy < 0) return root;
  const UINT64 col = static_cast<UINT64>(dx) >> t->shift, row = static_cast<UINT64>(dy) >> t->shift;
  if (col >= t->cols || row >= t->rows) return root;
  return t->start[row * t->cols + col];
}

// The subsector (with NF_SUBSECTOR) the tree gives for the point, walking
// down from nodenum.
UINT32 DescendFrom(UINT32 nodenum, fixed_t x, fixed_t y) {
  while (!(nodenum & NF_SUBSECTOR)) {
    const node_t *node = &nodes[nodenum];
    nodenum = node->children[R_PointOnSide(x, y, node)];
  }
  return nodenum;
}

}  // namespace

void R_MapCellNodes() {
  if (cellnodes) Z_Free(cellnodes);
  cellnodes = nullptr;
  if (numnodes <= 0 || numnodes > NF_SUBSECTOR || bmapwidth <= 0 || bmapheight <= 0) return;
  // The blockmap's area, from the multiples of the width at or below its
  // origin to its far edges.
  const INT64 endx = INT64{bmaporgx} + (INT64{bmapwidth} << MAPBLOCKSHIFT);
  const INT64 endy = INT64{bmaporgy} + (INT64{bmapheight} << MAPBLOCKSHIFT);
  INT32 shift = SQUARESHIFT;
  INT64 orgx, orgy;
  size_t cols, rows;
  for (;; ++shift) {
    orgx = (INT64{bmaporgx} >> shift) << shift;
    orgy = (INT64{bmaporgy} >> shift) << shift;
    cols = static_cast<size_t>((endx - orgx + (INT64{1} << shift) - 1) >> shift);
    rows = static_cast<size_t>((endy - orgy + (INT64{1} << shift) - 1) >> shift);
    if (cols * rows <= MAXSQUARES) break;
  }
  const INT64 SQUARE = INT64{1} << shift;
  auto *table = static_cast<cellnodes_t *>(
      Z_Malloc(sizeof(cellnodes_t) + (cols * rows - 1) * sizeof(UINT16), ZT_LEVEL, &cellnodes));
  *table = {nodes,  numnodes, bmaporgx, bmaporgy, bmapwidth, bmapheight, shift, orgx, orgy, static_cast<UINT32>(cols),
            static_cast<UINT32>(rows), {0}};
  for (size_t row = 0; row < rows; ++row) {
    for (size_t col = 0; col < cols; ++col) {
      const INT64 x0 = orgx + static_cast<INT64>(col) * SQUARE + 1, y0 = orgy + static_cast<INT64>(row) * SQUARE + 1;
      const INT64 x1 = x0 + SQUARE - 1, y1 = y0 + SQUARE - 1;
      UINT32 nodenum = static_cast<UINT32>(numnodes - 1);
      if (x0 >= INT32_MIN && y0 >= INT32_MIN && x1 <= INT32_MAX && y1 <= INT32_MAX) {
        INT32 side;
        while (!(nodenum & NF_SUBSECTOR) && BoxOnOneSide(&nodes[nodenum], x0, y0, x1, y1, &side))
          nodenum = nodes[nodenum].children[side];
      }
      table->start[row * cols + col] = static_cast<UINT16>(nodenum);
    }
  }
}

subsector_t *R_PointInSubsector(fixed_t x, fixed_t y) {
  // A map always has a root node once loaded; before that there is only
  // the first subsector to give.
  if (numnodes <= 0) return subsectors;
  if (lastpoint.subsector && x == lastpoint.x && y == lastpoint.y) return lastpoint.subsector;
  const UINT32 nodenum = DescendFrom(PointStart(x, y), x, y);
#ifndef NDEBUG
  if (nodenum != DescendFrom(static_cast<UINT32>(numnodes - 1), x, y))
    I_Error("R_PointInSubsector: the square's start node misleads at (%d, %d)", x, y);
#endif
  subsector_t *const ss = &subsectors[nodenum & ~NF_SUBSECTOR];
  if (lastpoint.on) lastpoint = {true, x, y, ss};
  return ss;
}

subsector_t *R_IsPointInSubsector(fixed_t x, fixed_t y) {
  if (numnodes <= 0) return subsectors;
  subsector_t *ss = R_PointInSubsector(x, y);
  for (INT32 i = 0; i < ss->numlines; i++) {
    if (R_PointOnSegSide(x, y, &segs[ss->firstline + i])) return nullptr;
  }
  return ss;
}

fixed_t R_ScaleFromGlobalAngle(angle_t visangle) {
  constexpr fixed_t MAX_SCALE = 64 * FRACUNIT;
  constexpr fixed_t MIN_SCALE = 256;

  const angle_t anglea = ANGLE_90 + (visangle - viewangle);
  const angle_t angleb = ANGLE_90 + (visangle - rw_normalangle);
  const fixed_t den = FixedMul(rw_distance, finesine[anglea >> ANGLETOFINESHIFT]);
  const fixed_t num = FixedMul(projectiony, finesine[angleb >> ANGLETOFINESHIFT]);

  if (den <= num >> FRACBITS) return MAX_SCALE;
  if ((FixedAbs(num) >> 14) >= FixedAbs(den)) return ((num ^ den) >= 0) ? MAX_SCALE : MIN_SCALE;

  const fixed_t scale = FixedDiv(num, den);
  if (scale > MAX_SCALE) return MAX_SCALE;
  if (scale < MIN_SCALE) return MIN_SCALE;
  return scale;
}

// ---- Sloped planes ----

secplane_t *R_SecplaneFlipVert(secplane_t *plane) {
  // Negation wraps like the hardware does for -2^31.
  const auto neg = [](fixed_t v) { return static_cast<fixed_t>(0u - static_cast<UINT32>(v)); };
  plane->a = neg(plane->a);
  plane->b = neg(plane->b);
  plane->c = neg(plane->c);
  plane->d = neg(plane->d);
  plane->invc = neg(plane->invc);
  return plane;
}

boolean R_ArePlanesSame(const secplane_t *original, const secplane_t *other) {
  return original->a == other->a && original->b == other->b && original->c == other->c &&
         original->d == other->d;
}

boolean R_ArePlanesDifferent(const secplane_t *original, const secplane_t *other) {
  return !R_ArePlanesSame(original, other);
}

fixed_t R_SecplanePointToDist(const secplane_t *plane, fixed_t x, fixed_t y, fixed_t z) {
  const INT64 sum = INT64{plane->a} * x + INT64{plane->b} * y + INT64{plane->c} * z;
  return FixedWrap(-(sum >> FRACBITS));
}

fixed_t R_SecplanePointToDist2(const secplane_t *plane, fixed_t x, fixed_t y, fixed_t z) {
  return R_SecplanePointToDist(plane, x, y, z);
}

namespace {

// -dist - ((a x + b y) >> 16), wrapped to 32 bits.
fixed_t PlaneOffset(const secplane_t *plane, fixed_t x, fixed_t y, fixed_t dist) {
  const INT64 ab = (INT64{plane->a} * x + INT64{plane->b} * y) >> FRACBITS;
  return FixedWrap(-INT64{dist} - ab);
}

}  // namespace

fixed_t R_SecplaneZatPoint(const secplane_t *plane, fixed_t x, fixed_t y) {
  return FixedMul(plane->invc, PlaneOffset(plane, x, y, plane->d));
}

fixed_t R_SecplaneZatPointDist(const secplane_t *plane, fixed_t x, fixed_t y, fixed_t dist) {
  return FixedMul(plane->invc, PlaneOffset(plane, x, y, dist));
}

fixed_t R_SecplaneChangeHeight(secplane_t *plane, fixed_t hdiff) {
  const fixed_t change = FixedMul(hdiff, plane->c);
  plane->d = WrapSub(plane->d, change);
  return change;
}

fixed_t R_SecplaneHeightDiff(const secplane_t *plane, fixed_t oldd) {
  return FixedMul(WrapSub(oldd, plane->d), plane->invc);
}
