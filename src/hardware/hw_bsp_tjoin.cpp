// T-joins: where a corner of one polygon touches the middle of a
// neighbour's edge, the neighbour gets that corner too, so that the two
// floors share their outline exactly and no crack shows between them.
#include <cmath>

#include "hardware/hw_bsp_internal.h"
#include "m_bbox.h"
#include "r_defs.h"
#include "r_state.h"

namespace {

// How far (map units) a corner may lie from an edge and still touch it.
constexpr double TOUCH = 1.5;

bool InWidenedBox(const fixed_t *box, double x, double y) {
  return x >= FixedToDouble(box[BOXLEFT]) - TOUCH && x <= FixedToDouble(box[BOXRIGHT]) + TOUCH &&
         y >= FixedToDouble(box[BOXBOTTOM]) - TOUCH && y <= FixedToDouble(box[BOXTOP]) + TOUCH;
}

bool SameCorner(const polyvertex_t &a, double x, double y) {
  return std::fabs(a.x - x) <= POLY_EPSILON && std::fabs(a.y - y) <= POLY_EPSILON;
}

// Puts a corner into the first edge of the polygon that the point touches
// (lies within `touch` of) between the edge's ends: the point itself, or its
// foot on the edge. False when it touches none.
bool InsertIntoEdge(polygon_t *poly, const polyvertex_t &p, double touch, bool foot) {
  const double x = p.x, y = p.y;
  for (size_t i = 0, n = poly->size(); i < n; i++) {
    const polyvertex_t &a = (*poly)[i], &b = (*poly)[(i + 1) % n];
    if (SameCorner(a, x, y) || SameCorner(b, x, y)) continue;
    if (x < std::fmin(a.x, b.x) - touch || x > std::fmax(a.x, b.x) + touch) continue;
    if (y < std::fmin(a.y, b.y) - touch || y > std::fmax(a.y, b.y) + touch) continue;
    const double ex = static_cast<double>(b.x) - a.x, ey = static_cast<double>(b.y) - a.y;
    const double length = std::hypot(ex, ey);
    if (length == 0.0) continue;
    const double px = x - a.x, py = y - a.y;
    const double along = (px * ex + py * ey) / length;
    if (along <= POLY_EPSILON || along >= length - POLY_EPSILON) continue;
    if (px * px + py * py - along * along > touch * touch) continue;
    polyvertex_t corner = p;
    if (foot) {
      corner.x = static_cast<float>(a.x + ex * along / length);
      corner.y = static_cast<float>(a.y + ey * along / length);
    }
    poly->insert(poly->begin() + static_cast<std::ptrdiff_t>(i + 1), corner);
    return true;
  }
  return false;
}

bool HasCornerNear(const polygon_t &poly, double x, double y, double distance) {
  for (const polyvertex_t &c : poly)
    if (std::hypot(c.x - x, c.y - y) <= distance) return true;
  return false;
}

// Searches the leaves whose widened boxes hold the point, child 0 first,
// and puts the point into the first polygon (other than its own) whose
// edge it touches. Stamps keep a tree that shares subtrees from being
// searched along every path.
class TJoinSearch {
 public:
  TJoinSearch(std::vector<polygon_t> &polys, INT32 root)
      : polys_(polys), root_(static_cast<UINT16>(root)), stamp_(static_cast<size_t>(numnodes), 0) {}

  void Run() {
    for (size_t i = 0; i < polys_.size(); i++)
      for (size_t j = 0; j < polys_[i].size(); j++) Search(polys_[i][j], i);
  }

 private:
  void Search(polyvertex_t p, size_t origin) {
    stampnow_++;
    pending_.assign(1, root_);
    while (!pending_.empty()) {
      const UINT16 child = pending_.back();
      pending_.pop_back();
      if (child & NF_SUBSECTOR) {
        const size_t leaf = child & ~NF_SUBSECTOR;
        if (leaf < polys_.size() && leaf != origin && !polys_[leaf].empty() &&
            InsertIntoEdge(&polys_[leaf], p, TOUCH, false))
          return;
        continue;
      }
      if (child >= stamp_.size() || stamp_[child] == stampnow_) continue;
      stamp_[child] = stampnow_;
      const node_t &node = nodes[child];
      // Child 1 waits below child 0, which is searched first.
      if (InWidenedBox(node.bbox[1], p.x, p.y)) pending_.push_back(node.children[1]);
      if (InWidenedBox(node.bbox[0], p.x, p.y)) pending_.push_back(node.children[0]);
    }
  }

  std::vector<polygon_t> &polys_;
  UINT16 root_;
  std::vector<UINT32> stamp_;
  UINT32 stampnow_ = 0;
  std::vector<UINT16> pending_;
};

}  // namespace

void HWR_SolveTJoins(std::vector<polygon_t> &polys, INT32 rootnode) {
  // A wall that ends in the middle of its floor's edge (where two lines
  // meet in a straight wall) gets a corner there first, so that the wall
  // and the floor, and then the neighbours, share it.
  for (size_t s = 0; s < polys.size(); s++) {
    if (polys[s].empty()) continue;
    const subsector_t &ss = subsectors[s];
    for (INT32 i = 0; i < ss.numlines; i++) {
      const seg_t &seg = segs[ss.firstline + i];
      if (seg.polyseg) continue;
      for (const vertex_t *v : {seg.v1, seg.v2}) {
        const polyvertex_t end{static_cast<float>(FixedToDouble(v->x)), static_cast<float>(FixedToDouble(v->y)), 0.0f};
        if (!HasCornerNear(polys[s], end.x, end.y, SHARE_DISTANCE))
          InsertIntoEdge(&polys[s], end, SHARE_DISTANCE, true);
      }
    }
  }
  if (rootnode >= 0) TJoinSearch(polys, rootnode).Run();
}
