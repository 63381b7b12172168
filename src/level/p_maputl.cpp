// Geometric primitives of the level: distances, line sides, line openings,
// sector and blockmap links, blockmap cell iteration and path traversal.
#include <algorithm>

#include "p_blockmap.h"
#include "p_camera.h"
#include "p_maputl.h"

#include "i_system.h"
#include "p_map.h"
#include "p_precip.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_geometry.h"
#include "r_state.h"
#include "z_zone.h"

// Stamped into lines, polyobjects and sectors so that a search visits each
// once.
INT32 validcount = 1;

// P_PathTraverse sets this before it collects anything; PIT_AddLineIntercepts and
// PIT_AddThingIntercepts read it, because the block iterators pass them nothing but the line or
// object.
divline_t trace;
// The buffer is kept from one traversal to the next and only grows. Entries from intercepts up to,
// but not including, intercept_p are valid.
intercept_t *intercepts = nullptr;
intercept_t *intercept_p = nullptr;
namespace {

// Capacity counted in entries, not bytes.
size_t max_intercepts = 0;

}  // namespace
// Taken from PT_EARLYOUT at the start of each P_PathTraverse, and read while lines are being
// collected.
boolean earlyout;

// Results of the latest opening call. For a line without a second side only openrange is written,
// so check it first: the other three still hold an earlier line's values.
fixed_t opentop, openbottom, openrange, lowfloor;

// ---------------------------------------------------------------------------
// Distances and sides

fixed_t P_AproxDistance(fixed_t dx, fixed_t dy) {
  const fixed_t a = static_cast<fixed_t>(FixedAbs(dx));
  const fixed_t b = static_cast<fixed_t>(FixedAbs(dy));
  // The sum less half the smaller distance avoids a square root. For 3 and 4 units it gives 3 + 4
  // - 1.5 = 5.5, where the exact distance is 5.
  if (a < b) return FixedWrap(INT64{a} + b - (a >> 1));
  return FixedWrap(INT64{a} + b - (b >> 1));
}

// Gives 0 for the right side, looking from v1 along the line, and 1 for the left. A point exactly
// on a sloping line counts as 1; on a horizontal or vertical line the answer depends on which way
// the line runs.
INT32 P_PointOnLineSide(fixed_t x, fixed_t y, const line_t *line) {
  const fixed_t fx = line->v1->x;
  const fixed_t fy = line->v1->y;
  if (!line->dx) return x <= fx ? line->dy > 0 : line->dy < 0;
  if (!line->dy) return y <= fy ? line->dx < 0 : line->dx > 0;
  // Both products drop the fraction of the line's delta, so they share one scale and can be
  // compared directly.
  const fixed_t left = FixedMul(line->dy >> FRACBITS, WrapSub(x, fx));
  const fixed_t right = FixedMul(WrapSub(y, fy), line->dx >> FRACBITS);
  return right >= left;
}

// Same side convention as P_PointOnLineSide, but the slow path keeps eight fraction bits of every
// factor instead of dropping the line's fraction entirely.
INT32 P_PointOnDivlineSide(fixed_t x, fixed_t y, const divline_t *line) {
  if (!line->dx) return x <= line->x ? line->dy > 0 : line->dy < 0;
  if (!line->dy) return y <= line->y ? line->dx < 0 : line->dx > 0;
  const fixed_t dx = WrapSub(x, line->x);
  const fixed_t dy = WrapSub(y, line->y);
  // Opposite signs answer without a multiply.
  if ((line->dy ^ line->dx ^ dx ^ dy) & INT32_MIN) return (line->dy ^ dx) < 0;
  const fixed_t left = FixedMul(line->dy >> 8, dx >> 8);
  const fixed_t right = FixedMul(dy >> 8, line->dx >> 8);
  return right >= left;
}

// Gives 0 or 1 when the whole box is on that side and -1 when the line's infinite extension
// divides it. Two opposite corners, or two edges, chosen by slope are enough, since the rest of
// the box lies between them.
INT32 P_BoxOnLineSide(const fixed_t *box, const line_t *line) {
  const fixed_t fx = line->v1->x;
  const fixed_t fy = line->v1->y;
  INT32 p1, p2;
  switch (line->slopetype) {
    case ST_HORIZONTAL:
      // The comparison is strict, so touching is not symmetric: for a line at y 0 running east, a
      // box from -64 to 0 gives 0 and 0, but one from 0 to 64 gives 1 and 0, hence -1.
      // P_BoxStraddlesLine drops both cases earlier with its bounding box test.
      p1 = box[BOXTOP] > fy;
      p2 = box[BOXBOTTOM] > fy;
      // The comparisons assume a line running east; one running west has its sides swapped.
      if (line->dx < 0) {
        p1 ^= 1;
        p2 ^= 1;
      }
      break;
    case ST_VERTICAL:
      p1 = box[BOXRIGHT] < fx;
      p2 = box[BOXLEFT] < fx;
      if (line->dy < 0) {
        p1 ^= 1;
        p2 ^= 1;
      }
      break;
    case ST_POSITIVE:
      // A rising line runs from lower left to upper right, so the other two corners are the ones
      // farthest to either side of it.
      p1 = P_PointOnLineSide(box[BOXLEFT], box[BOXTOP], line);
      p2 = P_PointOnLineSide(box[BOXRIGHT], box[BOXBOTTOM], line);
      break;
    case ST_NEGATIVE:
      p1 = P_PointOnLineSide(box[BOXRIGHT], box[BOXTOP], line);
      p2 = P_PointOnLineSide(box[BOXLEFT], box[BOXBOTTOM], line);
      break;
    default:
      I_Error("P_BoxOnLineSide: unknown slopetype %d\n", static_cast<int>(line->slopetype));
  }
  return p1 == p2 ? p1 : -1;
}

boolean P_BoxStraddlesLine(const fixed_t *box, const line_t *line) {
  // A polyobject with neither solid flag never counts as straddled, wherever the box is.
  if (line->polyobj && !(line->polyobj->flags & (PO_SOLIDSIDES | PO_SOLIDPLANES))) return false;
  // Edges that merely touch count as outside. This also limits the later side test to the
  // segment's surroundings, as P_BoxOnLineSide treats the line as endless.
  if (box[BOXRIGHT] <= line->bbox[BOXLEFT] || box[BOXLEFT] >= line->bbox[BOXRIGHT] ||
      box[BOXTOP] <= line->bbox[BOXBOTTOM] || box[BOXBOTTOM] >= line->bbox[BOXTOP])
    return false;
  return P_BoxOnLineSide(box, line) == -1;
}

void P_MakeDivline(const line_t *li, divline_t *dl) {
  dl->x = li->v1->x;
  dl->y = li->v1->y;
  dl->dx = li->dx;
  dl->dy = li->dy;
}

// Gives how far along t the crossing with c lies, FRACUNIT being t's end. With t from (0,0) by
// (128,0) and c from (32,-16) by (0,64), den is 32 and num is 8, so the result is a quarter. Both
// carry the same shift by 8, which cancels in the division. Parallel lines give 0, which looks the
// same as a crossing at t's start.
fixed_t P_InterceptVector(const divline_t *t, const divline_t *c) {
  const fixed_t den = WrapSub(FixedMul(c->dy >> 8, t->dx), FixedMul(c->dx >> 8, t->dy));
  if (!den) return 0;
  const fixed_t num =
      WrapAdd(FixedMul(WrapSub(c->x, t->x) >> 8, c->dy), FixedMul(WrapSub(t->y, c->y) >> 8, c->dx));
  return FixedDiv(num, den);
}

void P_ClosestPointOnLine(fixed_t x, fixed_t y, const line_t *line, vertex_t *result) {
  const fixed_t fx = line->v1->x;
  const fixed_t fy = line->v1->y;
  const fixed_t mag = R_PointToDist2(line->v2->x, line->v2->y, fx, fy);
  const fixed_t ux = FixedDiv(line->dx, mag);
  const fixed_t uy = FixedDiv(line->dy, mag);
  // Projects the point onto the line's unit direction. The distance is not limited to the segment:
  // for a line from (0,0) to (64,0), the point (100,30) gives (100,0), beyond v2.
  const fixed_t t = WrapAdd(FixedMul(WrapSub(x, fx), ux), FixedMul(WrapSub(y, fy), uy));
  result->x = WrapAdd(fx, FixedMul(ux, t));
  result->y = WrapAdd(fy, FixedMul(uy, t));
}

// ---------------------------------------------------------------------------
// Line openings

namespace {

// The candidates of an opening while 3D floors and polyobjects tighten it.
struct opening_t {
  fixed_t top, bottom, low;
};

// A block from bottom to top (a 3D floor or a polyobject's height range) as
// seen by an object from z to zt: below its middle it can only lower the
// top, above it it raises the bottom (or the low floor).
void ClipOpening(opening_t &o, fixed_t z, fixed_t zt, fixed_t bottom, fixed_t top, boolean topcaps,
                 boolean bottomcaps) {
  // With an opening from 0 to 128 and a block from 64 to 96, an object from 0 to 40 brings the top
  // down to 64 if bottomcaps is set, while one from 100 to 140 raises the bottom to 96.
  if (!P_ObjectAboveMiddle(z, zt, bottom, top)) {
    if (topcaps && top < o.bottom)
      o.top = top;
    else if (bottomcaps && bottom < o.top)
      o.top = bottom;
  } else if (top > o.bottom) {
    o.bottom = top;
  } else if (top > o.low) {
    o.low = top;
  }
}

// Only tightening applies, then the range follows.
void ApplyOpening(const opening_t &o) {
  if (o.bottom > openbottom) openbottom = o.bottom;
  if (o.top < opentop) opentop = o.top;
  if (o.low > lowfloor) lowfloor = o.low;
  // The range is signed: it reaches zero or goes below it when the top comes down to or under the
  // bottom.
  openrange = WrapSub(opentop, openbottom);
}

// The gap runs from the higher floor to the lower ceiling, and lowfloor keeps the other floor.
// Sectors of 0 to 128 and 24 to 96 give top 96, bottom 24 and lowfloor 0. The caller still has to
// set openrange.
void BasicOpening(fixed_t frontfloor, fixed_t frontceil, fixed_t backfloor, fixed_t backceil) {
  opentop = frontceil < backceil ? frontceil : backceil;
  if (frontfloor > backfloor) {
    openbottom = frontfloor;
    lowfloor = backfloor;
  } else {
    openbottom = backfloor;
    lowfloor = frontfloor;
  }
}

// Players and all other objects are tested against separate flags, so a 3D floor can stop one and
// let the other through.
boolean FFloorBlocks(const ffloor_t *rover, const mobj_t *thing) {
  if (!(rover->flags & FOF_EXISTS)) return false;
  if (thing->player) return (rover->flags & FOF_BLOCKPLAYER) != 0;
  return (rover->flags & FOF_BLOCKOTHERS) != 0;
}

}  // namespace

// Measures the gap for tmthing, so whoever moves an object must set tmthing first. When it is
// null, 3D floors and polyobject heights are ignored and only the sector heights count.
void P_LineOpening(line_t *linedef) {
  if (linedef->sidenum[1] == NO_SIDEDEF || !linedef->backsector) {
    openrange = 0;
    return;
  }
  const polyobj_t *po = linedef->polyobj;
  const boolean hasheight = po && (po->flags & PO_HASHEIGHT);
  sector_t *front = linedef->frontsector;
  // A polyobject with a height has its own sector behind the line. That sector is a block standing
  // in the room, not a room to enter, so the front sector is used on both sides and the block is
  // clipped in further down.
  sector_t *back = hasheight ? linedef->frontsector : linedef->backsector;

  BasicOpening(front->floorheight, front->ceilingheight, back->floorheight, back->ceilingheight);

  mobj_t *thing = tmthing;
  if (!thing) {
    openrange = WrapSub(opentop, openbottom);
    return;
  }
  if (!front->ffloors && !back->ffloors && !po) {
    openrange = WrapSub(opentop, openbottom);
    return;
  }

  // Clipping works on a copy that starts at the sector gap; the globals change only in
  // ApplyOpening.
  opening_t o{opentop, openbottom, lowfloor};
  const fixed_t z = thing->z;
  const fixed_t zt = WrapAdd(thing->z, thing->height);
  for (sector_t *sec : {front, back}) {
    for (ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
      if (!FFloorBlocks(rover, thing)) continue;
      // FOF_PLATFORM turns off bottomcaps, so the underside of such a floor does not lower the top
      // for an object beneath it.
      ClipOpening(o, z, zt, *rover->bottomheight, *rover->topheight, !(rover->flags & FOF_REVERSEPLATFORM),
                  !(rover->flags & FOF_PLATFORM));
    }
  }
  if (hasheight) {
    const sector_t *polysec = linedef->backsector;
    // The polyobject's own sector is a solid block from its floor to its
    // ceiling; only its floor can lower the top.
    ClipOpening(o, z, zt, polysec->floorheight, polysec->ceilingheight, false, true);
  }
  ApplyOpening(o);
}

// The camera-pass special lets chase cameras through a sector or 3D floor.
boolean P_SectorIsCameraPass(const sector_t *sec) {
  // Tests the top four bits of the 16-bit special; the lower twelve do not matter. 0xC005 shifted
  // by 12 gives 12. The unsigned cast comes first so that a negative special is not sign-extended.
  return (static_cast<UINT32>(static_cast<UINT16>(sec->special)) >> 12) == 12;
}

// The camera's counterpart of P_LineOpening: it measures against mapcampointer instead of tmthing,
// and writes the same globals, so it overwrites the result of an earlier P_LineOpening.
void P_CameraLineOpening(line_t *linedef) {
  if (linedef->sidenum[1] == NO_SIDEDEF || !linedef->backsector) {
    openrange = 0;
    return;
  }
  sector_t *front = linedef->frontsector;
  sector_t *back = linedef->backsector;
  // A heightsec within range replaces the sector's heights with those of the sector it names; any
  // other index, such as a negative one, falls back to the sector itself.
  const sector_t *fheights = front->heightsec >= 0 && front->heightsec < numsectors ? &sectors[front->heightsec] : front;
  const sector_t *bheights = back->heightsec >= 0 && back->heightsec < numsectors ? &sectors[back->heightsec] : back;
  BasicOpening(fheights->floorheight, fheights->ceilingheight, bheights->floorheight, bheights->ceilingheight);

  const camera_t *cam = mapcampointer;
  if ((front->ffloors || back->ffloors) && cam) {
    opening_t o{opentop, openbottom, lowfloor};
    const fixed_t z = cam->z;
    const fixed_t zt = WrapAdd(cam->z, cam->height);
    for (sector_t *sec : {front, back}) {
      for (ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
        if (!(rover->flags & FOF_BLOCKOTHERS) || !(rover->flags & FOF_EXISTS)) continue;
        // A floor that draws neither sides nor planes does not hold back the camera, even if it
        // blocks objects.
        if (!(rover->flags & (FOF_RENDERSIDES | FOF_RENDERPLANES))) continue;
        // The special is read from the 3D floor's control sector, not from the sector the floor
        // stands in.
        if (P_SectorIsCameraPass(&sectors[rover->controlsec])) continue;
        ClipOpening(o, z, zt, *rover->bottomheight, *rover->topheight, false, true);
      }
    }
    ApplyOpening(o);
    return;
  }
  openrange = WrapSub(opentop, openbottom);
}

// ---------------------------------------------------------------------------
// Linking into sectors and the blockmap

void P_UnsetThingPosition(mobj_t *thing) {
  // The flag is read as it is now, so change MF_NOSECTOR only while the object is unlinked;
  // otherwise it would stay in its sector's list.
  if (!(thing->flags & MF_NOSECTOR)) {
    if (thing->sprev) {
      // sprev points at the pointer that leads to this object, either the list head or the
      // previous object's snext. Removing the first object therefore needs no special case, and a
      // null sprev means not linked.
      if ((*thing->sprev = thing->snext) != nullptr) thing->snext->sprev = thing->sprev;
      thing->sprev = nullptr;
      thing->snext = nullptr;
    }
    // Kept for P_SetThingPosition, which rebuilds it incrementally.
    sector_list = thing->touching_sectorlist;
    // The nodes now belong to sector_list. Clearing the object's pointer keeps them from having
    // two owners until P_SetThingPosition takes them back.
    thing->touching_sectorlist = nullptr;
  }
  if (!(thing->flags & MF_NOBLOCKMAP)) P_UnlinkFromBlockmap(thing);
}

void P_UnlinkFromBlockmap(mobj_t *thing) {
  if (!thing->bprev) return;
  // Reported while the object is still linked, when blockcell is known to name its cell.
  P_BlockOrderUnlinked(thing->blockcell, thing);
  if ((*thing->bprev = thing->bnext) != nullptr) thing->bnext->bprev = thing->bprev;
  thing->bprev = nullptr;
  thing->bnext = nullptr;
}

void P_UnsetPrecipThingPosition(precipmobj_t *thing) {
  if (thing->sprev) {
    if ((*thing->sprev = thing->snext) != nullptr) thing->snext->sprev = thing->sprev;
    thing->sprev = nullptr;
    thing->snext = nullptr;
  }
  // Precipitation hands its nodes over through a list of its own, so it cannot mix with the nodes
  // of a map object that is being moved.
  precipsector_list = thing->touching_sectorlist;
  thing->touching_sectorlist = nullptr;
}

namespace {

void LinkIntoBlockmap(mobj_t *thing) {
  const INT32 blockx = P_BlockColumn(thing->x);
  const INT32 blocky = P_BlockRow(thing->y);
  if (blockx >= 0 && blockx < bmapwidth && blocky >= 0 && blocky < bmapheight) {
    // Cells are stored row by row: in a map 10 cells wide, column 3 of row 2 is cell 23.
    const UINT32 cell = static_cast<UINT32>(blocky * bmapwidth + blockx);
    mobj_t **link = &blocklinks[cell];
    // New objects go to the front of the cell, so bprev is the address of the cell's head slot.
    thing->bprev = link;
    thing->bnext = *link;
    if (*link) (*link)->bprev = &thing->bnext;
    *link = thing;
    thing->blockcell = cell;
    P_BlockOrderLinked(cell, thing);
  } else {
    // An object outside the grid is in no cell. The null bprev tells P_UnlinkFromBlockmap so;
    // blockcell is left as it was and means something only while bprev is set.
    thing->bnext = nullptr;
    thing->bprev = nullptr;
  }
}

}  // namespace

void P_SetThingPosition(mobj_t *thing) {
  const sector_t *oldsec = nullptr;
  // Must be read before subsector is replaced below. Only a player at or below its floor height
  // can get the step-down flag, and a first placement has no old sector.
  if (thing->player && thing->z <= thing->floorz && thing->subsector) oldsec = thing->subsector->sector;

  subsector_t *ss = R_PointInSubsector(thing->x, thing->y);
  thing->subsector = ss;

  if (!(thing->flags & MF_NOSECTOR)) {
    sector_t *sec = ss->sector;
    thing->sprev = &sec->thinglist;
    thing->snext = sec->thinglist;
    if (sec->thinglist) sec->thinglist->sprev = &thing->snext;
    sec->thinglist = thing;

    // Starts from the nodes that P_UnsetThingPosition left in sector_list, then the object takes
    // the result. The list has to be emptied afterwards, or the next object placed would pick up
    // this one's nodes.
    P_CreateSecNodeList(thing, thing->x, thing->y);
    thing->touching_sectorlist = sector_list;
    sector_list = nullptr;
  }
  if (!(thing->flags & MF_NOBLOCKMAP))
    LinkIntoBlockmap(thing);
  else if (thing->bprev)
    P_BlockOrderMoved(thing);  // given MF_NOBLOCKMAP while linked: it stays where it was linked

  if (oldsec && ss->sector != oldsec && thing->z <= ss->sector->floorheight) thing->eflags |= MFE_JUSTSTEPPEDDOWN;
}

void P_SetUnderlayPosition(mobj_t *thing) {
  subsector_t *ss = R_PointInSubsector(thing->x, thing->y);
  thing->subsector = ss;
  sector_t *sec = ss->sector;

  // At the end of the list, so it is drawn under everything else.
  mobj_t **link = &sec->thinglist;
  while (*link) link = &(*link)->snext;
  // sprev is the address of the last snext, or of the list head when the sector was empty, so
  // P_UnsetThingPosition can remove the object like any other.
  thing->sprev = link;
  thing->snext = nullptr;
  *link = thing;

  P_CreateSecNodeList(thing, thing->x, thing->y);
  thing->touching_sectorlist = sector_list;
  sector_list = nullptr;
}

void P_SetPrecipitationThingPosition(precipmobj_t *thing) {
  subsector_t *ss = R_PointInSubsector(thing->x, thing->y);
  thing->subsector = ss;
  sector_t *sec = ss->sector;
  // Linked into preciplist, never into thinglist or the blockmap, so P_BlockThingsIterator does
  // not meet precipitation.
  thing->sprev = &sec->preciplist;
  thing->snext = sec->preciplist;
  if (sec->preciplist) sec->preciplist->sprev = &thing->snext;
  sec->preciplist = thing;

  P_CreatePrecipSecNodeList(thing, thing->x, thing->y);
  thing->touching_sectorlist = precipsector_list;
  precipsector_list = nullptr;
}

// ---------------------------------------------------------------------------
// Blockmap cells

INT32 P_BlockColumn(fixed_t x) {
  // Unsigned arithmetic makes a position west of the origin wrap to a large column instead of a
  // negative one, so callers have to compare the result with bmapwidth.
  return static_cast<INT32>((static_cast<UINT32>(x) - static_cast<UINT32>(bmaporgx)) >> MAPBLOCKSHIFT);
}

INT32 P_BlockRow(fixed_t y) {
  return static_cast<INT32>((static_cast<UINT32>(y) - static_cast<UINT32>(bmaporgy)) >> MAPBLOCKSHIFT);
}

namespace {

// Gives the first and last cell, both included. The empty span is 0 to -1, so a loop up to and
// including last does not run.
blockspan_t BlockSpan(fixed_t lo, fixed_t hi, fixed_t origin, INT32 cells) {
  // Widened to 64 bits, because the difference of two fixed values may not fit in 32.
  const INT64 rlo = INT64{lo} - origin;
  const INT64 rhi = INT64{hi} - origin;
  if (rhi < 0 || rlo > rhi) return {0, -1};
  // A box that reaches past the origin still covers the first cell, so that
  // objects on the map's west and south edges collide.
  const INT64 first = rlo < 0 ? 0 : rlo >> MAPBLOCKSHIFT;
  INT64 last = rhi >> MAPBLOCKSHIFT;
  // Only last is limited to the grid. With 10 cells, a box over cells 12 and 13 gets last 9 but
  // first 12, and the next test turns that into the empty span.
  if (last >= cells) last = INT64{cells} - 1;
  if (first > last) return {0, -1};
  return {static_cast<INT32>(first), static_cast<INT32>(last)};
}

}  // namespace

blockspan_t P_BlockSpanX(fixed_t lo, fixed_t hi) { return BlockSpan(lo, hi, bmaporgx, bmapwidth); }
blockspan_t P_BlockSpanY(fixed_t lo, fixed_t hi) { return BlockSpan(lo, hi, bmaporgy, bmapheight); }

namespace {

boolean CellInMap(INT32 x, INT32 y) { return x >= 0 && y >= 0 && x < bmapwidth && y < bmapheight; }

}  // namespace

// Raise validcount before a new search, or lines stamped by the previous one are skipped; func
// itself must not change it, or lines can come round again. False means that func stopped the
// search; a cell off the map counts as finished.
boolean P_BlockLinesIterator(INT32 x, INT32 y, boolean (*func)(line_t *)) {
  if (!CellInMap(x, y)) return true;
  const INT32 offset = y * bmapwidth + x;

  if (polyblocklinks) {
    for (polymaplink_t *plink = polyblocklinks[offset]; plink; plink = plink->next) {
      polyobj_t *po = plink->po;
      // A polyobject can be linked into several cells; the stamp makes its lines come up with the
      // first of them only.
      if (!po || po->validcount == validcount) continue;
      po->validcount = validcount;
      for (size_t i = 0; i < po->numPolyLines; ++i) {
        line_t *ld = po->lineList[i];
        if (ld->validcount == validcount) continue;
        ld->validcount = validcount;
        if (!func(ld)) return false;
      }
    }
  }

  // The first entry of a cell's list is a leading 0 that is skipped; the
  // line numbers come from the map file and are checked.
  for (const INT32 *list = blockmaplump + blockmap[offset] + 1; *list != -1; ++list) {
    const INT32 linenum = *list;
    if (linenum < 0 || linenum >= numlines) continue;
    line_t *ld = &lines[linenum];
    if (ld->validcount == validcount) continue;
    ld->validcount = validcount;
    if (!func(ld)) return false;
  }
  return true;
}

// An object is linked only into the cell of its centre, so no stamp is needed. For the same
// reason, a search for overlaps must also cover neighbouring cells that an object's radius can
// reach from.
boolean P_BlockThingsIterator(INT32 x, INT32 y, boolean (*func)(mobj_t *)) {
  if (!CellInMap(x, y)) return true;
  // A search that runs without an object under test visits the whole cell;
  // one with an object stops when that object is removed.
  const boolean hadmover = tmthing != nullptr;
  // The hold keeps the next object's memory valid if func removes it; it is
  // a counted reference, taken and released once per object.
  mobj_t *bnext = nullptr;
  for (mobj_t *mobj = blocklinks[y * bmapwidth + x]; mobj;) {
    P_SetTarget(&bnext, mobj->bnext);
    if (!func(mobj)) {
      // Every way out drops the hold, or the next object would keep a counted reference that
      // nobody releases.
      P_SetTarget(&bnext, nullptr);
      return false;
    }
    // A removed next object no longer leads on through the cell, so the rest is skipped. The
    // result is still true: only func can report a stop.
    if ((hadmover && P_MobjWasRemoved(tmthing)) || (bnext && P_MobjWasRemoved(bnext))) {
      P_SetTarget(&bnext, nullptr);
      return true;
    }
    mobj = bnext;
    P_SetTarget(&bnext, nullptr);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Intercepts and path traversal

void P_CheckIntercepts() {
  // Guarantees room for at least one more entry, so it must run before each write through
  // intercept_p.
  const size_t count = intercepts ? static_cast<size_t>(intercept_p - intercepts) : 0;
  if (count < max_intercepts) return;
  max_intercepts = max_intercepts ? max_intercepts * 2 : 128;
  intercepts = static_cast<intercept_t *>(
      Z_ReallocAlign(intercepts, sizeof(intercept_t) * max_intercepts, ZT_STATIC, nullptr, 0));
  // The block may have moved, so the write position is rebuilt from the count. Pointers to entries
  // taken before the call are no longer valid.
  intercept_p = intercepts + count;
}

boolean PIT_AddLineIntercepts(line_t *ld) {
  INT32 s1, s2;
  // A trace longer than 16 units on either axis is the divider for the line's two ends. A shorter
  // one would lose too much precision as a divider, so its own two ends are tested against the
  // line instead.
  if (FixedAbs(trace.dx) > 16u * FRACUNIT || FixedAbs(trace.dy) > 16u * FRACUNIT) {
    s1 = P_PointOnDivlineSide(ld->v1->x, ld->v1->y, &trace);
    s2 = P_PointOnDivlineSide(ld->v2->x, ld->v2->y, &trace);
  } else {
    s1 = P_PointOnLineSide(trace.x, trace.y, ld);
    s2 = P_PointOnLineSide(WrapAdd(trace.x, trace.dx), WrapAdd(trace.y, trace.dy), ld);
  }
  if (s1 == s2) return true;

  divline_t dl;
  P_MakeDivline(ld, &dl);
  const fixed_t frac = P_InterceptVector(&trace, &dl);
  // Crossings behind the start are dropped here. Those beyond the end may be stored, and
  // P_TraverseIntercepts leaves them out by its maxfrac.
  if (frac < 0) return true;
  // Ends the whole P_PathTraverse with false before its callback has seen a single intercept.
  if (earlyout && frac < FRACUNIT && !ld->backsector) return false;

  P_CheckIntercepts();
  intercept_p->fraction = frac;
  intercept_p->isline = true;
  intercept_p->crossed.line = ld;
  ++intercept_p;
  return true;
}

boolean PIT_AddThingIntercepts(mobj_t *thing) {
  const fixed_t r = thing->radius;
  fixed_t x1, y1, x2, y2;
  // The object is stood in for by a diagonal of its box that lies across the trace. A trace of 100
  // by 50 units uses top left to bottom right; one of 100 by -50 uses bottom left to top right.
  if ((trace.dx ^ trace.dy) > 0) {
    x1 = WrapSub(thing->x, r);
    y1 = WrapAdd(thing->y, r);
    x2 = WrapAdd(thing->x, r);
    y2 = WrapSub(thing->y, r);
  } else {
    x1 = WrapSub(thing->x, r);
    y1 = WrapSub(thing->y, r);
    x2 = WrapAdd(thing->x, r);
    y2 = WrapAdd(thing->y, r);
  }
  if (P_PointOnDivlineSide(x1, y1, &trace) == P_PointOnDivlineSide(x2, y2, &trace)) return true;

  const divline_t dl{x1, y1, WrapSub(x2, x1), WrapSub(y2, y1)};
  // The fraction is measured to the diagonal through the object's centre, not to the near edge of
  // its box.
  const fixed_t frac = P_InterceptVector(&trace, &dl);
  if (frac < 0) return true;

  P_CheckIntercepts();
  intercept_p->fraction = frac;
  intercept_p->isline = false;
  intercept_p->crossed.thing = thing;
  ++intercept_p;
  return true;
}

namespace {

// Delivers the collected intercepts nearest first; equal fractions keep
// the order they were collected in.
boolean P_TraverseIntercepts(traverser_t func, fixed_t maxfrac) {
  const size_t count = static_cast<size_t>(intercept_p - intercepts);
  for (size_t pass = 0; pass < count; ++pass) {
    fixed_t dist = INT32_MAX;
    intercept_t *in = nullptr;
    for (intercept_t *scan = intercepts; scan < intercept_p; ++scan) {
      // The strict comparison is what makes the earliest of equal fractions win.
      if (scan->fraction < dist) {
        dist = scan->fraction;
        in = scan;
      }
    }
    if (dist > maxfrac || !in) return true;
    // func must not start another P_PathTraverse: that resets intercept_p and refills the same
    // buffer while this loop is still reading it.
    if (!func(in)) return false;
    // Marks the entry as delivered, since no later pass finds a fraction below INT32_MAX in it.
    in->fraction = INT32_MAX;
  }
  return true;
}

}  // namespace

// Walks the blockmap cells under the trace, collects crossings with lines and objects as flags
// ask, then hands them to trav in order of distance. Gives false if PT_EARLYOUT met a one-sided
// line or trav stopped, otherwise true.
boolean P_PathTraverse(fixed_t px1, fixed_t py1, fixed_t px2, fixed_t py2, INT32 flags, traverser_t trav) {
  earlyout = (flags & PT_EARLYOUT) != 0;
  // Makes sure that the buffer exists before intercept_p is set to its start, which matters on the
  // very first traversal.
  P_CheckIntercepts();
  intercept_p = intercepts;
  ++validcount;

  constexpr UINT32 cellmask = (1u << MAPBLOCKSHIFT) - 1;
  // A start exactly on a cell edge would be in two cells at once.
  if (((static_cast<UINT32>(px1) - static_cast<UINT32>(bmaporgx)) & cellmask) == 0) px1 = WrapAdd(px1, FRACUNIT);
  if (((static_cast<UINT32>(py1) - static_cast<UINT32>(bmaporgy)) & cellmask) == 0) py1 = WrapAdd(py1, FRACUNIT);

  // Built from the shifted start, so that fractions and the cell walk refer to the same segment.
  trace = {px1, py1, WrapSub(px2, px1), WrapSub(py2, py1)};

  const fixed_t x1 = WrapSub(px1, bmaporgx);
  const fixed_t y1 = WrapSub(py1, bmaporgy);
  const fixed_t x2 = WrapSub(px2, bmaporgx);
  const fixed_t y2 = WrapSub(py2, bmaporgy);
  const INT32 xt1 = static_cast<INT32>(static_cast<UINT32>(x1) >> MAPBLOCKSHIFT);
  const INT32 yt1 = static_cast<INT32>(static_cast<UINT32>(y1) >> MAPBLOCKSHIFT);
  const INT32 xt2 = static_cast<INT32>(static_cast<UINT32>(x2) >> MAPBLOCKSHIFT);
  const INT32 yt2 = static_cast<INT32>(static_cast<UINT32>(y2) >> MAPBLOCKSHIFT);

  INT32 mapxstep, mapystep;
  fixed_t partial, xstep, ystep;

  if (xt2 > xt1) {
    mapxstep = 1;
    // The part of a cell left before the next column border. Starting at 2.25 cells eastwards it
    // is 0.75; with y at 1.5 cells and ystep 0.5, yintercept becomes 1.5 + 0.375 = 1.875, the row
    // position where the trace enters column 3.
    partial = FRACUNIT - ((x1 >> MAPBTOFRAC) & (FRACUNIT - 1));
    ystep = FixedDiv(WrapSub(y2, y1), static_cast<fixed_t>(FixedAbs(WrapSub(x2, x1))));
  } else if (xt2 < xt1) {
    mapxstep = -1;
    // Going west, the border ahead is the cell's left one, so the distance is the fraction itself.
    partial = (x1 >> MAPBTOFRAC) & (FRACUNIT - 1);
    ystep = FixedDiv(WrapSub(y2, y1), static_cast<fixed_t>(FixedAbs(WrapSub(x2, x1))));
  } else {
    mapxstep = 0;
    partial = FRACUNIT;
    // With no column to cross, the huge step puts yintercept 256 cells away, so that the walk
    // advances by rows.
    ystep = 256 * FRACUNIT;
  }
  fixed_t yintercept = WrapAdd(y1 >> MAPBTOFRAC, FixedMul(partial, ystep));

  if (yt2 > yt1) {
    mapystep = 1;
    partial = FRACUNIT - ((y1 >> MAPBTOFRAC) & (FRACUNIT - 1));
    xstep = FixedDiv(WrapSub(x2, x1), static_cast<fixed_t>(FixedAbs(WrapSub(y2, y1))));
  } else if (yt2 < yt1) {
    mapystep = -1;
    partial = (y1 >> MAPBTOFRAC) & (FRACUNIT - 1);
    xstep = FixedDiv(WrapSub(x2, x1), static_cast<fixed_t>(FixedAbs(WrapSub(y2, y1))));
  } else {
    mapystep = 0;
    partial = FRACUNIT;
    xstep = 256 * FRACUNIT;
  }
  fixed_t xintercept = WrapAdd(x1 >> MAPBTOFRAC, FixedMul(partial, xstep));

  // Step through the cells; a walk that stalls is ended by the bound.
  INT32 mapx = xt1;
  INT32 mapy = yt1;
  for (INT32 count = 0; count < 64; ++count) {
    if ((flags & PT_ADDLINES) && !P_BlockLinesIterator(mapx, mapy, PIT_AddLineIntercepts)) return false;
    if ((flags & PT_ADDTHINGS) && !P_BlockThingsIterator(mapx, mapy, PIT_AddThingIntercepts)) return false;
    // Tested after the cell has been searched, so the end cell is included.
    if (mapx == xt2 && mapy == yt2) break;
    // If the trace meets the next column border while still in this row, the column changes;
    // otherwise the row does. In the example of 1.875, row 1 matches, so the walk enters column 3
    // and yintercept moves on to 2.375.
    if ((yintercept >> FRACBITS) == mapy) {
      yintercept = WrapAdd(yintercept, ystep);
      mapx += mapxstep;
    } else if ((xintercept >> FRACBITS) == mapx) {
      xintercept = WrapAdd(xintercept, xstep);
      mapy += mapystep;
    }
  }
  // The limit of FRACUNIT leaves out crossings beyond the end of the trace.
  return P_TraverseIntercepts(trav, FRACUNIT);
}

// ---- Positions from outside ----

namespace {

// How far past the level's walls, floors and ceilings a position from
// outside may lie: objects do leave the level now and then, and a joiner
// must see them where they are.
constexpr INT64 OUTSIDE_MARGIN = INT64{4096} << FRACBITS;

INT64 Held(INT64 v, INT64 low, INT64 high) { return std::clamp(v, low - OUTSIDE_MARGIN, high + OUTSIDE_MARGIN); }

}  // namespace

// Limits a position to the box around all vertexes and sector heights plus the margin. With
// vertexes from x -1024 to 2048, an x of 5000 stays, while 9000 becomes 2048 + 4096 = 6144.
void P_HoldInLevel(fixed_t *x, fixed_t *y, fixed_t *z) {
  // Without geometry there is nothing to measure against, and the position is left unchanged.
  if (numvertexes <= 0 || numsectors <= 0) return;
  // The limits start inside out, so the first vertex sets both ends.
  INT64 minx = INT64_MAX, maxx = INT64_MIN, miny = INT64_MAX, maxy = INT64_MIN;
  for (INT32 i = 0; i < numvertexes; i++) {
    minx = std::min<INT64>(minx, vertexes[i].x);
    maxx = std::max<INT64>(maxx, vertexes[i].x);
    miny = std::min<INT64>(miny, vertexes[i].y);
    maxy = std::max<INT64>(maxy, vertexes[i].y);
  }
  INT64 minz = INT64_MAX, maxz = INT64_MIN;
  for (INT32 i = 0; i < numsectors; i++) {
    minz = std::min<INT64>(minz, sectors[i].floorheight);
    maxz = std::max<INT64>(maxz, sectors[i].ceilingheight);
  }
  // The margin can push a limit beyond what fixed_t holds, so the 64-bit result is clamped once
  // more before it is narrowed.
  auto fit = [](INT64 v) { return static_cast<fixed_t>(std::clamp<INT64>(v, INT32_MIN, INT32_MAX)); };
  *x = fit(Held(*x, minx, maxx));
  *y = fit(Held(*y, miny, maxy));
  *z = fit(Held(*z, minz, maxz));
}
