// Line of sight between two objects: the REJECT matrix as a fast refusal,
// 3D floors when both share a sector, and otherwise a walk of the BSP tree
// along the line between them that narrows a vertical window at every
// two-sided line whose heights change.
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_state.h"

INT32 sightcounts[2];

namespace {

struct los_t {
  fixed_t eyez;
  fixed_t targetx, targety;
  divline_t strace;
  fixed_t topslope, bottomslope;  // the window, relative to the eye at the target
  fixed_t bbox[4];
};

template <typename Line>
INT32 DivlineSide(fixed_t x, fixed_t y, const Line *node) {
  if (!node->dx) {
    if (x == node->x) return 2;
    return x > node->x ? node->dy < 0 : node->dy > 0;
  }
  if (!node->dy) {
    if (y == node->y) return 2;
    return y > node->y ? node->dx > 0 : node->dx < 0;
  }
  // Products of the whole-unit parts, in 64 bits so that far-apart points
  // cannot overflow.
  const INT64 left = ((INT64{y} - node->y) >> FRACBITS) * (node->dx >> FRACBITS);
  const INT64 right = (INT64{node->dy} >> FRACBITS) * ((INT64{x} - node->x) >> FRACBITS);
  if (left < right) return 0;
  if (left > right) return 1;
  return 2;
}

boolean BoxesOverlap(const fixed_t *a, const fixed_t *b) {
  return !(a[BOXLEFT] > b[BOXRIGHT] || a[BOXRIGHT] < b[BOXLEFT] || a[BOXBOTTOM] > b[BOXTOP] ||
           a[BOXTOP] < b[BOXBOTTOM]);
}

// The trace and the line from v1 to v2 cross each other.
boolean Straddles(const los_t &los, const vertex_t *v1, const vertex_t *v2, divline_t &divl) {
  if (P_DivlineSide(v1->x, v1->y, &los.strace) == P_DivlineSide(v2->x, v2->y, &los.strace)) return false;
  divl = {v1->x, v1->y, WrapSub(v2->x, v1->x), WrapSub(v2->y, v1->y)};
  return P_DivlineSide(los.strace.x, los.strace.y, &divl) != P_DivlineSide(los.targetx, los.targety, &divl);
}

boolean CrossSubsector(INT32 num, los_t &los) {
  if (num < 0 || num >= numsubsectors) return true;  // a broken tree blocks nothing
  const subsector_t *sub = &subsectors[num];
  divline_t divl;

  // Polyobject walls block at any height.
  for (polyobj_t *po = sub->polyList; po; po = po->subsectorLink.next) {
    if (po->validcount == validcount) continue;
    po->validcount = validcount;
    for (size_t i = 0; i < po->numPolyLines; ++i) {
      line_t *line = po->lineList[i];
      if (line->validcount == validcount) continue;
      line->validcount = validcount;
      if (!BoxesOverlap(line->bbox, los.bbox)) continue;
      if (Straddles(los, line->v1, line->v2, divl)) return false;
    }
  }

  const INT32 first = sub->firstline;
  const INT32 count = sub->numlines;
  for (INT32 i = 0; i < count; ++i) {
    if (first + i < 0 || first + i >= numsegs) break;
    const seg_t *seg = &segs[first + i];
    line_t *line = seg->linedef;
    if (!line || line->validcount == validcount) continue;
    line->validcount = validcount;
    if (!BoxesOverlap(line->bbox, los.bbox)) continue;
    if (!Straddles(los, line->v1, line->v2, divl)) continue;

    if (!(line->flags & ML_TWOSIDED)) return false;
    const sector_t *front = seg->frontsector;
    const sector_t *back = seg->backsector;
    if (!front || !back) return false;
    const boolean floorsdiffer = front->floorheight != back->floorheight;
    const boolean ceilsdiffer = front->ceilingheight != back->ceilingheight;
    if (!floorsdiffer && !ceilsdiffer) continue;

    const fixed_t opentop = front->ceilingheight < back->ceilingheight ? front->ceilingheight : back->ceilingheight;
    const fixed_t openbottom = front->floorheight > back->floorheight ? front->floorheight : back->floorheight;
    if (openbottom >= opentop) return false;

    const fixed_t frac = P_InterceptVector(&los.strace, &divl);
    if (floorsdiffer) {
      const fixed_t slope = FixedDiv(WrapSub(openbottom, los.eyez), frac);
      if (slope > los.bottomslope) los.bottomslope = slope;
    }
    if (ceilsdiffer) {
      const fixed_t slope = FixedDiv(WrapSub(opentop, los.eyez), frac);
      if (slope < los.topslope) los.topslope = slope;
    }
    if (los.topslope <= los.bottomslope) return false;
  }
  return true;
}

boolean CrossBSPNode(INT32 bspnum, los_t &los, INT32 depth) {
  // A tree from a broken map could loop; no real tree is deeper than its
  // number of nodes.
  while (!(bspnum & NF_SUBSECTOR)) {
    if (bspnum >= numnodes || ++depth > numnodes) return true;
    const node_t *node = &nodes[bspnum];
    const INT32 side = DivlineSide(los.strace.x, los.strace.y, node) & 1;
    const INT32 targetside = DivlineSide(los.targetx, los.targety, node);
    if (side == targetside) {
      bspnum = node->children[side];
    } else {
      if (!CrossBSPNode(node->children[side], los, depth)) return false;
      bspnum = node->children[side ^ 1];
    }
  }
  return CrossSubsector(bspnum & ~NF_SUBSECTOR, los);
}

boolean RejectBlocks(const sector_t *s1, const sector_t *s2) {
  if (!rejectmatrix) return false;
  // The loader makes the matrix as long as the sector count needs.
  const INT64 pnum = INT64{s1 - sectors} * numsectors + (s2 - sectors);
  if (pnum < 0) return false;
  return (rejectmatrix[pnum >> 3] & (1 << (pnum & 7))) != 0;
}

// Solid and plane-drawn 3D floors between two objects in one sector.
boolean FFloorsBlock(const sector_t *sec, const los_t &los, const mobj_t *t2) {
  const INT64 e = los.eyez;
  const INT64 tz = t2->z;
  const INT64 tt = INT64{t2->z} + t2->height;
  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_RENDERPLANES) || (rover->flags & FOF_TRANSLUCENT))
      continue;
    const INT64 b = *rover->bottomheight;
    const INT64 t = *rover->topheight;
    if (e < b && t <= tz) return true;
    if (t <= e && tt < b) return true;
    if (rover->flags & FOF_SOLID) continue;
    // A floor that blocks nothing still hides what is behind its planes.
    if (!(rover->flags & FOF_INVERTPLANES)) {
      if ((t <= e && tt < t) || (e < b && b <= tz)) return true;
      if (!(rover->flags & FOF_BOTHPLANES)) continue;
    }
    if ((e < t && t <= tz) || (b <= e && tt < b)) return true;
  }
  return false;
}

}  // namespace

INT32 P_DivlineSide(fixed_t x, fixed_t y, const divline_t *node) { return DivlineSide(x, y, node); }
INT32 P_DivlineSide(fixed_t x, fixed_t y, const node_t *node) { return DivlineSide(x, y, node); }

boolean P_CheckSight(mobj_t *t1, mobj_t *t2) {
  if (!t1 || !t2 || !t1->subsector || !t2->subsector) return false;
  const sector_t *s1 = t1->subsector->sector;
  const sector_t *s2 = t2->subsector->sector;
  if (!s1 || !s2) return false;
  if (RejectBlocks(s1, s2)) return false;
  if (t1->subsector == t2->subsector && !t1->subsector->polyList) return true;

  ++sightcounts[1];
  ++validcount;

  los_t los;
  los.eyez = FixedWrap(INT64{t1->z} + t1->height - (t1->height >> 2));
  los.strace = {t1->x, t1->y, WrapSub(t2->x, t1->x), WrapSub(t2->y, t1->y)};
  los.targetx = t2->x;
  los.targety = t2->y;
  los.topslope = FixedWrap(INT64{t2->z} + t2->height - los.eyez);
  los.bottomslope = WrapSub(t2->z, los.eyez);
  los.bbox[BOXTOP] = t1->y > t2->y ? t1->y : t2->y;
  los.bbox[BOXBOTTOM] = t1->y > t2->y ? t2->y : t1->y;
  los.bbox[BOXRIGHT] = t1->x > t2->x ? t1->x : t2->x;
  los.bbox[BOXLEFT] = t1->x > t2->x ? t2->x : t1->x;

  if (s1 == s2 && FFloorsBlock(s1, los, t2)) return false;

  return CrossBSPNode(numnodes > 0 ? numnodes - 1 : NF_SUBSECTOR, los, 0);
}
