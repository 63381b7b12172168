// The level's plane polygons: the map's bounding box cut down the BSP tree
// by every partition line, then in each leaf by the lines of its segs,
// leaving one convex polygon per subsector; the node boxes rewritten to the
// polygons' bounds; T-joins solved; and every seg pointed at float end
// points shared with the polygons.
#include "hardware/hw_bsp.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "console.h"
#include "cvar.h"
#include "hardware/hw_bsp_internal.h"
#include "i_video.h"
#include "m_bbox.h"
#include "r_defs.h"
#include "r_state.h"
#include "z_zone.h"

consvar_t cv_grsolvetjoin = {"gr_solvetjoin", "On", 0, CV_OnOff, nullptr, 1};

namespace {

// The build's results, all zone blocks under ZT_PLANEPOLY that clear these
// pointers when the level's memory goes: a polygon pointer per subsector,
// one block holding every polygon, and the float end points of the segs
// that share no polygon corner.
poly_t **extrasubsectors;
size_t numextrasubsectors;
void *polystore;
polyvertex_t *segvertices;
size_t numsegvertices;

// Map units back to 16.16, rounded outwards so that a box holds what it
// bounds, and held to the fixed-point range.
fixed_t ToFixed(double units, bool up) {
  const double v = up ? std::ceil(units * FRACUNIT) : std::floor(units * FRACUNIT);
  constexpr double lo = std::numeric_limits<fixed_t>::min(), hi = std::numeric_limits<fixed_t>::max();
  return static_cast<fixed_t>(std::clamp(v, lo, hi));
}

void BoxOfPoly(const polygon_t &poly, fixed_t *box) {
  double left = poly[0].x, right = poly[0].x, bottom = poly[0].y, top = poly[0].y;
  for (const polyvertex_t &v : poly) {
    left = std::min(left, static_cast<double>(v.x));
    right = std::max(right, static_cast<double>(v.x));
    bottom = std::min(bottom, static_cast<double>(v.y));
    top = std::max(top, static_cast<double>(v.y));
  }
  box[BOXLEFT] = ToFixed(left, false);
  box[BOXRIGHT] = ToFixed(right, true);
  box[BOXBOTTOM] = ToFixed(bottom, false);
  box[BOXTOP] = ToFixed(top, true);
}

void AddBoxToBox(fixed_t *box, const fixed_t *add) {
  box[BOXLEFT] = std::min(box[BOXLEFT], add[BOXLEFT]);
  box[BOXRIGHT] = std::max(box[BOXRIGHT], add[BOXRIGHT]);
  box[BOXBOTTOM] = std::min(box[BOXBOTTOM], add[BOXBOTTOM]);
  box[BOXTOP] = std::max(box[BOXTOP], add[BOXTOP]);
}

fdivline_t NodeLine(const node_t &node) {
  return {FixedToDouble(node.x), FixedToDouble(node.y), FixedToDouble(node.dx), FixedToDouble(node.dy)};
}

// A seg cuts along its whole linedef, taken in the seg's direction.
fdivline_t SegLine(const seg_t &seg) {
  const vertex_t *a = seg.linedef->v1, *b = seg.linedef->v2;
  if (seg.side) std::swap(a, b);
  return {FixedToDouble(a->x), FixedToDouble(a->y), FixedToDouble(b->x) - FixedToDouble(a->x),
          FixedToDouble(b->y) - FixedToDouble(a->y)};
}

// The walk down the tree. A well-formed tree reaches every node and leaf
// once; a tree that shares a subtree between two parents gets that
// subtree's polygons from the first parent only, so a hostile map cannot
// make the walk revisit subtrees without end.
class TreeWalk {
 public:
  explicit TreeWalk(std::vector<polygon_t> &leafpolys)
      : leafpolys_(leafpolys),
        nodeseen_(static_cast<size_t>(std::max(numnodes, 0)), 0),
        leafseen_(static_cast<size_t>(numsubsectors), 0) {}

  void Run(INT32 root, polygon_t &&start, fixed_t *box) {
    if (root < 0) {
      // A map without nodes: its one subsector is the whole box.
      Leaf(0, std::move(start), box);
    } else {
      Enter(static_cast<UINT16>(root), std::move(start), box);
    }
    while (!stack_.empty()) Step();
  }

 private:
  // A node whose pieces are being walked.
  struct Frame {
    UINT16 node;
    fixed_t *box;  // the parent's box to fill, or the caller's
    polygon_t front, back;
    bool hasfront, hasback;
    INT32 next;  // 0: walk the front piece, 1: the back piece, 2: done
  };

  void Enter(UINT16 child, polygon_t &&poly, fixed_t *box) {
    if (child & NF_SUBSECTOR) {
      Leaf(child & ~NF_SUBSECTOR, std::move(poly), box);
      return;
    }
    if (child >= nodeseen_.size()) {
      CONS_Debug(DBG_RENDER, "WalkBSPNode: node %d does not exist\n", child);
      return;
    }
    if (nodeseen_[child]) {
      CONS_Debug(DBG_RENDER, "WalkBSPNode: node %d reached twice\n", child);
      return;
    }
    nodeseen_[child] = 1;
    Frame f{child, box, {}, {}, false, false, 0};
    HWR_SplitPoly(NodeLine(nodes[child]), poly, &f.front, &f.back);
    f.hasfront = !f.front.empty();
    f.hasback = !f.back.empty();
    if (!f.hasfront && f.hasback) CONS_Debug(DBG_RENDER, "WalkBSPNode: no front poly?\n");
    stack_.push_back(std::move(f));
  }

  void Step() {
    Frame &f = stack_.back();
    node_t &node = nodes[f.node];
    if (f.next == 0) {
      f.next = 1;
      if (f.hasfront) Enter(node.children[0], std::move(f.front), node.bbox[0]);
      return;
    }
    if (f.next == 1) {
      f.next = 2;
      if (f.hasback) Enter(node.children[1], std::move(f.back), node.bbox[1]);
      return;
    }
    // Both pieces walked: the parent's box bounds what lies below.
    if (f.box) {
      if (f.hasfront) {
        std::copy_n(node.bbox[0], 4, f.box);
        if (f.hasback) AddBoxToBox(f.box, node.bbox[1]);
      } else if (f.hasback) {
        std::copy_n(node.bbox[1], 4, f.box);
      }
    }
    stack_.pop_back();
  }

  void Leaf(INT32 num, polygon_t &&poly, fixed_t *box) {
    HWR_LeafDone();
    if (num < 0 || num >= numsubsectors) {
      CONS_Debug(DBG_RENDER, "WalkBSPNode: subsector %d does not exist\n", num);
      return;
    }
    if (leafseen_[static_cast<size_t>(num)]) {
      CONS_Debug(DBG_RENDER, "WalkBSPNode: subsector %d reached twice\n", num);
      return;
    }
    leafseen_[static_cast<size_t>(num)] = 1;
    const subsector_t &ss = subsectors[num];
    for (INT32 i = 0; i < ss.numlines; i++) {
      const seg_t &seg = segs[ss.firstline + i];
      // A polyobject's lines already stand at its spawn spot, not where
      // the tree was built around them.
      if (seg.polyseg) continue;
      HWR_CutPolyBySeg(SegLine(seg), &poly);
    }
    if (poly.size() < 3) return;  // the node box stays as loaded
    if (box) BoxOfPoly(poly, box);
    leafpolys_[static_cast<size_t>(num)] = std::move(poly);
  }

  std::vector<polygon_t> &leafpolys_;
  std::vector<UINT8> nodeseen_, leafseen_;
  std::vector<Frame> stack_;
};

// Copies the polygons into one zone block and indexes them by subsector.
void StorePolygons(const std::vector<polygon_t> &polys) {
  size_t count = 0, corners = 0;
  for (const polygon_t &p : polys) {
    if (p.empty()) continue;
    count++;
    corners += p.size();
  }
  numextrasubsectors = polys.size();
  extrasubsectors = static_cast<poly_t **>(
      Z_Calloc(std::max<size_t>(polys.size(), 1) * sizeof(poly_t *), ZT_PLANEPOLY, &extrasubsectors));
  if (count == 0) return;
  polystore = Z_Malloc(count * sizeof(poly_t) + corners * sizeof(polyvertex_t), ZT_PLANEPOLY, &polystore);
  poly_t *header = static_cast<poly_t *>(polystore);
  polyvertex_t *pts = reinterpret_cast<polyvertex_t *>(header + count);
  for (size_t i = 0; i < polys.size(); i++) {
    if (polys[i].empty()) continue;
    header->numpts = static_cast<INT32>(polys[i].size());
    header->pts = pts;
    std::copy(polys[i].begin(), polys[i].end(), pts);
    pts += polys[i].size();
    extrasubsectors[i] = header++;
  }
}

// The polygon corner nearest to a map vertex when it is close enough to
// share, else null.
polyvertex_t *SharedCorner(const poly_t *poly, const vertex_t *v) {
  if (!poly) return nullptr;
  const double x = FixedToDouble(v->x), y = FixedToDouble(v->y);
  polyvertex_t *best = nullptr;
  double bestd2 = SHARE_DISTANCE * SHARE_DISTANCE;
  for (INT32 i = 0; i < poly->numpts; i++) {
    const double dx = poly->pts[i].x - x, dy = poly->pts[i].y - y;
    const double d2 = dx * dx + dy * dy;
    if (d2 <= bestd2) {
      bestd2 = d2;
      best = &poly->pts[i];
    }
  }
  return best;
}

void SetFloatVertex(polyvertex_t *pv, const vertex_t *v) {
  pv->x = static_cast<float>(FixedToDouble(v->x));
  pv->y = static_cast<float>(FixedToDouble(v->y));
  pv->z = 0.0f;
}

void SetFloatLength(seg_t *seg) {
  const polyvertex_t *a = static_cast<const polyvertex_t *>(seg->pv1);
  const polyvertex_t *b = static_cast<const polyvertex_t *>(seg->pv2);
  seg->flength = static_cast<float>(std::hypot(static_cast<double>(b->x) - a->x, static_cast<double>(b->y) - a->y));
}

// Points both ends of every seg at float vertices: the nearby corner of
// its subsector's polygon, or a vertex of its own. A polyobject's segs
// always get their own, moved with the polyobject.
void LinkSegs() {
  std::vector<const poly_t *> owner(static_cast<size_t>(numsegs), nullptr);
  for (INT32 s = numsubsectors - 1; s >= 0; s--) {
    const subsector_t &ss = subsectors[s];
    for (INT32 i = 0; i < ss.numlines; i++)
      if (ss.firstline + i < numsegs) owner[ss.firstline + i] = HWR_SubsectorPolygon(static_cast<size_t>(s));
  }
  std::vector<polyvertex_t *> shared(static_cast<size_t>(numsegs) * 2, nullptr);
  size_t own = 0;
  for (INT32 i = 0; i < numsegs; i++) {
    const seg_t &seg = segs[i];
    if (!seg.polyseg) {
      shared[2 * i] = SharedCorner(owner[i], seg.v1);
      shared[2 * i + 1] = SharedCorner(owner[i], seg.v2);
    }
    own += !shared[2 * i] + !shared[2 * i + 1];
  }
  if (own) segvertices = static_cast<polyvertex_t *>(Z_Malloc(own * sizeof(polyvertex_t), ZT_PLANEPOLY, &segvertices));
  numsegvertices = own;
  polyvertex_t *next = segvertices;
  for (INT32 i = 0; i < numsegs; i++) {
    seg_t *seg = &segs[i];
    polyvertex_t *ends[2] = {shared[2 * i], shared[2 * i + 1]};
    const vertex_t *map[2] = {seg->v1, seg->v2};
    for (int e = 0; e < 2; e++) {
      if (ends[e]) continue;
      ends[e] = next++;
      SetFloatVertex(ends[e], map[e]);
    }
    seg->pv1 = ends[0];
    seg->pv2 = ends[1];
    SetFloatLength(seg);
  }
}

void ShowFrame() {
  CON_Drawer();
  I_FinishUpdate();
}

}  // namespace

void HWR_CreatePlanePolygons(INT32 bspnum) {
  CONS_Debug(DBG_RENDER, "Creating polygons, please wait...\n");
  HWR_StartLoadingProgress(numsubsectors);
  ShowFrame();

  HWR_FreeExtraSubsectors();
  HWR_FreePolyPool();
  if (numsubsectors <= 0) return;

  std::vector<polygon_t> polys(static_cast<size_t>(numsubsectors));
  if (numvertexes > 0) {
    fixed_t box[4];
    M_ClearBox(box);
    for (INT32 i = 0; i < numvertexes; i++) M_AddToBox(box, vertexes[i].x, vertexes[i].y);
    const float left = static_cast<float>(FixedToDouble(box[BOXLEFT])),
                right = static_cast<float>(FixedToDouble(box[BOXRIGHT]));
    const float bottom = static_cast<float>(FixedToDouble(box[BOXBOTTOM])),
                top = static_cast<float>(FixedToDouble(box[BOXTOP]));
    polygon_t start = {{left, bottom, 0.0f}, {left, top, 0.0f}, {right, top, 0.0f}, {right, bottom, 0.0f}};

    // A root that names no node is the map's only subsector.
    INT32 root = bspnum;
    if (bspnum >= numnodes && !(bspnum & NF_SUBSECTOR)) root = -1;
    TreeWalk(polys).Run(root, std::move(start), box);

    if (cv_grsolvetjoin.value) {
      CONS_Debug(DBG_RENDER, "Solving T-joins. This may take a while. Please wait...\n");
      ShowFrame();
      HWR_SolveTJoins(polys, root);
    }
  }
  StorePolygons(polys);
  LinkSegs();
}

void HWR_FreeExtraSubsectors() {
  if (extrasubsectors) Z_Free(extrasubsectors);
  numextrasubsectors = 0;
}

void HWR_FreePolyPool() {
  if (polystore) Z_Free(polystore);
  if (segvertices) Z_Free(segvertices);
  numsegvertices = 0;
}

const poly_t *HWR_SubsectorPolygon(size_t num) {
  if (!extrasubsectors || num >= numextrasubsectors) return nullptr;
  return extrasubsectors[num];
}

void HWR_UpdatePolyobjSegEnds(const polyobj_t *po) {
  if (!po || !segvertices) return;
  // Only ends of the segs' own: a shared polygon corner never moves.
  const auto own = [](const void *pv) {
    const std::less<const void *> before;
    return !before(pv, segvertices) && before(pv, segvertices + numsegvertices);
  };
  for (size_t i = 0; i < po->numSegs; i++) {
    seg_t *seg = po->segList[i];
    if (!own(seg->pv1) || !own(seg->pv2)) continue;
    SetFloatVertex(static_cast<polyvertex_t *>(seg->pv1), seg->v1);
    SetFloatVertex(static_cast<polyvertex_t *>(seg->pv2), seg->v2);
    SetFloatLength(seg);
  }
}
