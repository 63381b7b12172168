// The BSP walk of one pass and the clipping of segs against the columns
// that solid walls have already closed.
#include "r_bsp.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "i_system.h"
#include "m_bbox.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "r_geometry.h"
#include "r_main.h"
#include "r_plane.h"
#include "r_segs.h"
#include "r_sky.h"
#include "r_state.h"
#include "r_things.h"

// Draws one view by walking the BSP from the near side to the far side and keeping a table of
// screen columns that solid walls have closed. R_RenderBSPNode descends to the subsectors, using
// R_CheckBBox to drop far subtrees that are out of view or behind closed columns. R_Subsector sets
// frontsector and the planes, then passes segs to R_AddLine, which turns them into column ranges
// and clips those against solidsegs before R_StoreWallRange gets the open pieces. R_ClearClipSegs
// or R_PortalClipSegs must set up the table before a walk, and R_KeepClipSegs must run between the
// main walk and the first portal pass.
seg_t *curline = nullptr;
side_t *sidedef = nullptr;
line_t *linedef = nullptr;
sector_t *frontsector = nullptr, *backsector = nullptr;
boolean doorclosed = false;
angle_t rw_angle1 = 0;

polyobj_t **po_ptrs = nullptr;
size_t num_po_ptrs = 0;
INT32 numpolys = 0;

namespace {

// Closed column ranges, sorted and disjoint, between two sentinels.
constexpr size_t MAXSEGS = 961;
// The room check runs after an insertion has been written, so the array is larger than the limit.
// With 961 entries in use an insertion fills index 961, still inside the array, and only then does
// the count of 962 raise the error.
cliprange_t solidsegs[MAXSEGS + 3];
// One past the last used entry, the right-hand sentinel.
cliprange_t *newend = solidsegs;

// Scratch copies for the fake-height view of the front and back sector.
sector_t tempsec[2];

// Owns the memory that po_ptrs points into; a resize moves it, so R_SortPolyObjects sets po_ptrs
// again on each call.
std::vector<polyobj_t *> polyorder;

void CheckSolidSegsRoom() {
  if (newend - solidsegs > static_cast<ptrdiff_t>(MAXSEGS)) I_Error("R_ClipSolidWallSegment: Solid Segs overflow!\n");
}

// Draws the open pieces of first .. last and closes them.
void R_ClipSolidWallSegment(INT32 first, INT32 last) {
  // Finds the first range that reaches column first - 1, so a range that merely touches the new
  // one is found too and merged. With {10, 19} closed and first = 20, the search stops there
  // because 19 < 19 is false. The right sentinel ends the loop without a bounds check.
  cliprange_t *start = solidsegs;
  while (start->last < first - 1) start++;

  if (first < start->first) {
    // At least one open column stays between the two ranges, so they can't be merged.
    if (last < start->first - 1) {
      // A new range wholly before start: make room and insert it.
      R_StoreWallRange(first, last);
      // Shifts start and everything after it up by one, from the end backwards so that no entry is
      // overwritten before it has been copied.
      for (cliprange_t *next = newend++; next != start; next--) *next = *(next - 1);
      start->first = first;
      start->last = last;
      CheckSolidSegsRoom();
      return;
    }
    // Only the part left of start is open. If last is exactly start->first - 1 the ranges touch,
    // and start simply grows to the left.
    R_StoreWallRange(first, start->first - 1);
    start->first = first;
  }
  // The rest of the seg lies behind start, which is closed already.
  if (last <= start->last) return;

  // Draws the gaps between the ranges that the seg reaches. With {10, 19} and {30, 39} closed, a
  // seg 15 .. 34 draws 20 .. 29, then ends inside the second range, so start becomes {10, 39} and
  // the second entry is dropped below.
  cliprange_t *next = start;
  bool crunch = false;
  while (last >= (next + 1)->first - 1) {
    R_StoreWallRange(next->last + 1, (next + 1)->first - 1);
    next++;
    if (last <= next->last) {
      start->last = next->last;
      crunch = true;
      break;
    }
  }
  // The seg ends in an open gap, so its tail is drawn up to last and start ends there.
  if (!crunch) {
    R_StoreWallRange(next->last + 1, last);
    start->last = last;
  }
  // Remove the ranges start covers now.
  if (next == start) return;
  // The entries after start up to and including next are swallowed; those behind them move down,
  // which keeps the table sorted and without touching ranges.
  cliprange_t *to = start + 1;
  for (cliprange_t *from = next + 1; from != newend; ++from, ++to) *to = *from;
  newend = to;
  CheckSolidSegsRoom();
}

// Draws the open pieces of first .. last, closing nothing.
void R_ClipPassWallSegment(INT32 first, INT32 last) {
  // Takes the same path as the solid case but only reads the table, so walls farther away can
  // still show through this seg. With {10, 19} closed, a seg 5 .. 25 draws 5 .. 9 and 20 .. 25.
  const cliprange_t *start = solidsegs;
  while (start->last < first - 1) start++;

  if (first < start->first) {
    if (last < start->first - 1) {
      R_StoreWallRange(first, last);
      return;
    }
    R_StoreWallRange(first, start->first - 1);
  }
  if (last <= start->last) return;

  // Each round draws one gap and steps to the range that ends it; the right sentinel guarantees
  // that the walk stops.
  while (last >= (start + 1)->first - 1) {
    R_StoreWallRange(start->last + 1, (start + 1)->first - 1);
    start++;
    if (last <= start->last) return;
  }
  R_StoreWallRange(start->last + 1, last);
}

// Clips the view-relative angles of an edge to the field of view; false
// when the edge lies wholly outside it.
bool ClipToView(angle_t &angle1, angle_t &angle2, angle_t span) {
  // angle1 is the left edge, and t measures it from the right edge of the view. With a clipangle
  // of 45 degrees and a doubleclipangle of 90, an edge from 60 to 30 gives t = 105, which is 15
  // too far left; the span is 30, so angle1 is cut to 45. An edge from 60 to 50 has a span of only
  // 10 and is rejected.
  angle_t t = angle1 + clipangle;
  if (t > doubleclipangle) {
    if (t - doubleclipangle >= span) return false;
    angle1 = clipangle;
  }
  // The same test mirrored for the right edge. The unsigned subtraction wraps, so 0u - clipangle
  // is the angle just as far to the right as clipangle is to the left.
  t = clipangle - angle2;
  if (t > doubleclipangle) {
    if (t - doubleclipangle >= span) return false;
    angle2 = 0u - clipangle;
  }
  return true;
}

// Adding ANGLE_90 moves the range from -90 .. 90 degrees to 0 .. 180, so straight ahead lands in
// the middle of the table. The mask keeps the index inside it.
INT32 AngleToX(angle_t a) { return viewangletox[((a + ANGLE_90) >> ANGLETOFINESHIFT) & (FINEANGLES / 2 - 1)]; }

// The corners of a bounding box that bound its silhouette from each of the
// nine places the eye can be in (5, inside, is always visible).
constexpr INT32 checkcoord[12][4] = {{3, 0, 2, 1}, {3, 0, 2, 0}, {3, 1, 2, 0}, {0, 0, 0, 0},
                                     {2, 0, 2, 1}, {0, 0, 0, 0}, {3, 1, 3, 0}, {0, 0, 0, 0},
                                     {2, 0, 3, 1}, {2, 1, 3, 1}, {2, 1, 3, 0}, {0, 0, 0, 0}};

// Tells whether anything in the box could still be seen. It returns false only when the box is
// outside the view, covers no column, or lies wholly inside one closed range.
bool R_CheckBBox(const fixed_t *bspcoord) {
  const INT32 boxx = viewx <= bspcoord[BOXLEFT] ? 0 : viewx < bspcoord[BOXRIGHT] ? 1 : 2;
  const INT32 boxy = viewy >= bspcoord[BOXTOP] ? 0 : viewy > bspcoord[BOXBOTTOM] ? 1 : 2;
  // Rows are four apart although only three columns are used, hence the zero rows in the table. An
  // eye to the right of the box and level with it has boxx 2 and boxy 1, so it gets row 6.
  const INT32 boxpos = (boxy << 2) + boxx;
  if (boxpos == 5) return true;

  const INT32 *c = checkcoord[boxpos];
  angle_t angle1 = R_PointToAngle(bspcoord[c[0]], bspcoord[c[1]]) - viewangle;
  angle_t angle2 = R_PointToAngle(bspcoord[c[2]], bspcoord[c[3]]) - viewangle;
  const angle_t span = angle1 - angle2;
  // The two corners give no usable left-to-right span here, so the box counts as visible.
  if (span >= ANGLE_180) return true;
  if (!ClipToView(angle1, angle2, span)) return false;

  const INT32 sx1 = AngleToX(angle1);
  INT32 sx2 = AngleToX(angle2);
  // The right column is exclusive: equal values mean that no column is covered, and otherwise the
  // decrement makes it inclusive like the clip ranges.
  if (sx1 == sx2) return false;
  sx2--;

  // Touching ranges are kept merged, so a hidden box must fit into a single one. With {10, 39}
  // closed, a box over 12 .. 30 is hidden, but one over 5 .. 30 is not.
  const cliprange_t *start = solidsegs;
  while (start->last < sx2) start++;
  return !(sx1 >= start->first && sx2 <= start->last);
}

// A back sector whose floor meets its ceiling closes the gap, unless a
// missing upper or lower texture or a shared sky would show through it.
bool R_DoorClosed() {
  // R_AddLine has already handled a back sector lying wholly above or below the front opening, so
  // what is decided here is a gap that has collapsed within it.
  return backsector->ceilingheight <= backsector->floorheight &&
         !(backsector->ceilingheight < frontsector->ceilingheight && !curline->sidedef->toptexture) &&
         !(backsector->floorheight > frontsector->floorheight && !curline->sidedef->bottomtexture) &&
         !(backsector->ceilingpic == skyflatnum && frontsector->ceilingpic == skyflatnum);
}

// Nothing changes across the seg: no wall is drawn.
bool R_InvisibleLine() {
  const sector_t *b = backsector, *f = frontsector;
  // Polyobject segs and segs with a middle texture are kept whatever the sectors look like. Where
  // either side has 3D floors, equal tags stand in for a comparison of the floors themselves.
  return b->ceilingpic == f->ceilingpic && b->floorpic == f->floorpic && b->lightlevel == f->lightlevel &&
         !curline->sidedef->midtexture && b->floorheight == f->floorheight && b->ceilingheight == f->ceilingheight &&
         b->floorxoffs == f->floorxoffs && b->flooryoffs == f->flooryoffs && b->floorangle == f->floorangle &&
         b->ceilingxoffs == f->ceilingxoffs && b->ceilingyoffs == f->ceilingyoffs &&
         b->ceilingangle == f->ceilingangle && b->floorlightfrom == f->floorlightfrom &&
         b->ceilinglightfrom == f->ceilinglightfrom && b->extracolormap == f->extracolormap && !curline->polyseg &&
         ((!f->ffloors && !b->ffloors) || f->tag == b->tag);
}

// A line with special 40 shows the place of its partner line instead, in
// the columns first .. last that the seg spans.
bool QueuePortal(const seg_t *line, INT32 first, INT32 last) {
  // While portalrender is set no further portal is queued, so a portal seen inside a portal is
  // treated as an ordinary line.
  if (line->linedef->special != 40 || portalrender) return false;
  const INT32 self = static_cast<INT32>(line->linedef - lines);
  INT32 partner = P_FindSpecialLineFromTag(40, line->linedef->tag, -1);
  if (partner == self) partner = P_FindSpecialLineFromTag(40, line->linedef->tag, self);
  if (partner < 0) return false;
  R_AddPortal(self, partner);
  // portal_cap must be read after R_AddPortal, which leaves it at the new portal. No column is
  // closed here.
  portal_cap->first = first;
  portal_cap->last = last;
  return true;
}

// The light level of a plane of a sector with 3D floors, and its colour map.
struct PlaneLight {
  INT32 level;
  extracolormap_t *colormap;
};

// Falls back to the given level and map when there is no list. Otherwise the entry's map replaces
// the given one even if it is null, while a null light pointer keeps the given level.
PlaneLight ListLight(sector_t *sec, fixed_t height, boolean underside, INT32 level, extracolormap_t *colormap) {
  if (!sec->lightlist || sec->lightcount <= 0) return {level, colormap};
  const lightentry_t &e = sec->lightlist[R_GetPlaneLight(sec, height, underside)];
  return {e.lightlevel ? *e.lightlevel : level, e.extracolormap};
}

bool Culled(const sector_t *sector, const ffloor_t *rover) {
  const line_t *cull = sector->cullline;
  if (!cull || !cull->frontsector) return false;
  // With this flag the line culls only for a viewer whose own sector has a cull line with the same
  // front sector.
  if ((cull->flags & ML_NOCLIMB) &&
      !(viewsector && viewsector->cullline && viewsector->cullline->frontsector == cull->frontsector))
    return false;
  // A 3D floor is dropped when it lies wholly on the other side of height h from the eye. With h
  // at 100 and the eye at 150, a floor spanning 40 to 80 is culled, but one spanning 40 to 120 is
  // kept.
  const fixed_t h = cull->frontsector->floorheight;
  return (h < viewz && *rover->topheight < h) || (h < *rover->bottomheight && viewz <= h);
}

// The caller must have checked that numffloors is below MAXFFLOORS. A surface above the eye is
// seen from beneath and so takes its light as an underside.
void AddFFloorPlane(ffloor_t *rover, fixed_t height, INT32 pic, fixed_t xoffs, fixed_t yoffs, angle_t angle) {
  const PlaneLight light = ListLight(frontsector, height, viewz < height, frontsector->lightlevel, nullptr);
  ffloorplane_t &slot = ffloor[numffloors];
  slot.plane = R_FindPlane(height, pic, light.level, xoffs, yoffs, angle, light.colormap, rover);
  slot.height = height;
  slot.ffloor = rover;
  numffloors++;
}

// The visplanes of the subsector's 3D-floor surfaces, bottom before top.
void Add3DFloorPlanes(sector_t *sector) {
  numffloors = 0;
  for (ffloor_t *rover = frontsector->ffloors; rover && numffloors < MAXFFLOORS; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_RENDERPLANES)) continue;
    if (Culled(sector, rover)) {
      rover->culltic = leveltime;
      continue;
    }
    const fixed_t b = *rover->bottomheight;
    // A bottom is normally seen from below and, with FOF_BOTHPLANES, from above as well. A surface
    // exactly at eye height gets no plane, nor does one outside the sector's own floor and
    // ceiling.
    if (frontsector->floorheight <= b && b <= frontsector->ceilingheight &&
        ((b > viewz && !(rover->flags & FOF_INVERTPLANES)) || (b < viewz && (rover->flags & FOF_BOTHPLANES))))
      AddFFloorPlane(rover, b, *rover->bottompic, *rover->bottomxoffs, *rover->bottomyoffs, *rover->bottomangle);
    // One 3D floor can take two slots, so the limit is tested again before its top is added.
    if (numffloors >= MAXFFLOORS) break;
    const fixed_t t = *rover->topheight;
    if (frontsector->floorheight <= t && t <= frontsector->ceilingheight &&
        ((t < viewz && !(rover->flags & FOF_INVERTPLANES)) || (t > viewz && (rover->flags & FOF_BOTHPLANES))))
      AddFFloorPlane(rover, t, *rover->toppic, *rover->topxoffs, *rover->topyoffs, *rover->topangle);
  }
}

// numpolys has to be counted before R_SortPolyObjects, which sizes and bounds its array by it.
// Nearest first lets the closer polyobjects close columns before the farther ones are clipped.
void AddPolyobjectSegs(subsector_t *sub) {
  numpolys = 0;
  for (polyobj_t *po = sub->polyList; po; po = po->subsectorLink.next) numpolys++;
  if (!numpolys) return;
  R_SortPolyObjects(sub);
  for (INT32 i = 0; i < numpolys; i++) {
    polyobj_t *po = po_ptrs[i];
    for (size_t s = 0; s < po->numSegs; s++) R_AddLine(po->segList[s]);
  }
}

void R_Subsector(INT32 num) {
  if (num < 0 || num >= numsubsectors) return;
  sscount++;
  subsector_t *sub = &subsectors[num];
  sector_t *const sector = sub->sector;

  INT32 floorlightlevel = 0, ceilinglightlevel = 0;
  // frontsector may now be the scratch copy or the sector itself; the planes and each seg of this
  // subsector are judged against it.
  frontsector = R_FakeFlat(sector, &tempsec[0], &floorlightlevel, &ceilinglightlevel, false);
  extracolormap_t *floorcolormap = frontsector->extracolormap, *ceilingcolormap = frontsector->extracolormap;

  if (sector->ffloors) {
    // R_Prep3DFloors may free the old list and allocate another while working on the scratch copy,
    // so pointer and count are written back; otherwise the real sector would keep a pointer to
    // freed memory.
    if (sector->lightsdirty) {
      R_Prep3DFloors(frontsector);
      sector->lightlist = frontsector->lightlist;
      sector->lightcount = frontsector->lightcount;
      sector->lightsdirty = frontsector->lightsdirty = false;
    }
    const PlaneLight fl = ListLight(frontsector, frontsector->floorheight, false, floorlightlevel, floorcolormap);
    floorcolormap = fl.colormap;
    // A floor that borrows its light from another sector keeps that level, but still takes the
    // colour map of the list.
    if (sector->floorlightfrom == -1) floorlightlevel = fl.level;
    const PlaneLight cl = ListLight(frontsector, frontsector->ceilingheight, false, ceilinglightlevel, ceilingcolormap);
    ceilingcolormap = cl.colormap;
    if (sector->ceilinglightfrom == -1) ceilinglightlevel = cl.level;
  }
  sector->extracolormap = frontsector->extracolormap;

  const sector_t *control = frontsector->fakeheightsec != -1 ? &sectors[frontsector->fakeheightsec] : nullptr;
  // A floor at or above the eye can't be seen and gets no plane. Setting null also keeps the
  // previous subsector's plane from being used.
  if (frontsector->floorheight < viewz || (control && control->ceilingpic == skyflatnum))
    floorplane = R_FindPlane(frontsector->floorheight, frontsector->floorpic, floorlightlevel, frontsector->floorxoffs,
                             frontsector->flooryoffs, frontsector->floorangle, floorcolormap, nullptr);
  else
    floorplane = nullptr;
  if (frontsector->ceilingheight > viewz || frontsector->ceilingpic == skyflatnum ||
      (control && control->floorpic == skyflatnum))
    ceilingplane = R_FindPlane(frontsector->ceilingheight, frontsector->ceilingpic, ceilinglightlevel,
                               frontsector->ceilingxoffs, frontsector->ceilingyoffs, frontsector->ceilingangle,
                               ceilingcolormap, nullptr);
  else
    ceilingplane = nullptr;

  Add3DFloorPlanes(sector);
  R_AddSprites(sector, (floorlightlevel + ceilinglightlevel) / 2);

  firstseg = nullptr;
  // Polyobjects stand inside the subsector, in front of its own walls, so their segs must close
  // columns first.
  if (sub->polyList) AddPolyobjectSegs(sub);

  for (INT32 i = 0; i < sub->numlines; i++) {
    const INT32 s = sub->firstline + i;
    if (s >= numsegs) break;
    R_AddLine(&segs[s]);
    curline = nullptr;
  }
}

}  // namespace

void R_ClearClipSegs() {
  // The sentinels close all columns left of 0 and from viewwidth on, which lets the clip loops run
  // without checking for either end of the table.
  solidsegs[0] = {-0x7FFFFFFF, -1};
  solidsegs[1] = {viewwidth, 0x7FFFFFFF};
  newend = solidsegs + 2;
}

void R_ClearDrawSegs() { ds_p = drawsegs; }

namespace {
// The clip ranges the main pass left, for the portal passes.
std::vector<cliprange_t> mainclipsegs;
}  // namespace

// Copies the used entries, sentinels included. The portal passes overwrite solidsegs, so each one
// starts again from this copy.
void R_KeepClipSegs() { mainclipsegs.assign(solidsegs, newend); }

void R_PortalClipSegs(INT32 first, INT32 last) {
  newend = solidsegs;
  *newend++ = {-0x7FFFFFFF, first - 1};
  // If the main pass closed 100 .. 149 and the portal spans 90 .. 200, the table becomes up to 89,
  // 100 .. 149 and from 201 on, leaving 90 .. 99 and 150 .. 200 open. A kept range of 80 .. 95 is
  // cut to 90 .. 95, touches the left sentinel and is merged into it.
  for (const cliprange_t &r : mainclipsegs) {
    if (r.last < first || r.first > last) continue;
    const cliprange_t clipped{std::max(r.first, first), std::min(r.last, last)};
    if (clipped.first <= (newend - 1)->last + 1) (newend - 1)->last = std::max((newend - 1)->last, clipped.last);
    else *newend++ = clipped;
  }
  // The right sentinel is merged as well when the last range reaches the portal's edge, so that no
  // two entries touch.
  if (last + 1 <= (newend - 1)->last + 1) (newend - 1)->last = 0x7FFFFFFF;
  else *newend++ = {last + 1, 0x7FFFFFFF};
}

void R_AddLine(seg_t *line) {
  if (line->polyseg && !(line->polyseg->flags & PO_DRAWSIDES)) return;
  curline = line;

  angle_t angle1 = R_PointToAngle(line->v1->x, line->v1->y);
  angle_t angle2 = R_PointToAngle(line->v2->x, line->v2->y);
  // Unsigned, so a seg seen from behind wraps to a large value: edges at 100 and 80 degrees give
  // 20, and swapped they give 340.
  const angle_t span = angle1 - angle2;
  if (span >= ANGLE_180) return;  // the seg faces away
  // Stored before viewangle is subtracted and the edge is clipped, since the wall code needs the
  // true angle to the vertex.
  rw_angle1 = angle1;
  angle1 -= viewangle;
  angle2 -= viewangle;
  if (!ClipToView(angle1, angle2, span)) return;

  const INT32 x1 = AngleToX(angle1), x2 = AngleToX(angle2);
  if (x1 >= x2) return;  // edge-on

  backsector = line->backsector;
  // Tested before one-sided and two-sided lines part ways, so either kind can be a portal.
  if (QueuePortal(line, x1, x2 - 1)) return;
  if (!backsector) {
    R_ClipSolidWallSegment(x1, x2 - 1);
    return;
  }
  // Uses the second scratch sector, because frontsector may still live in the first.
  backsector = R_FakeFlat(backsector, &tempsec[1], nullptr, nullptr, true);
  doorclosed = false;
  if (backsector->ceilingheight <= frontsector->floorheight || backsector->floorheight >= frontsector->ceilingheight) {
    R_ClipSolidWallSegment(x1, x2 - 1);
    return;
  }
  doorclosed = R_DoorClosed();
  if (doorclosed) {
    R_ClipSolidWallSegment(x1, x2 - 1);
    return;
  }
  if (R_InvisibleLine()) return;
  R_ClipPassWallSegment(x1, x2 - 1);
}

// The near child is drawn by recursion and the far one by the loop, so only near sides deepen the
// stack. Near before far is essential: closed columns may hide only what lies behind them.
void R_RenderBSPNode(INT32 bspnum) {
  while (bspnum >= 0 && !(bspnum & NF_SUBSECTOR)) {
    if (bspnum >= numnodes) return;
    const node_t *bsp = &nodes[bspnum];
    const INT32 side = R_PointOnSide(viewx, viewy, bsp);
    R_RenderBSPNode(bsp->children[side]);
    if (!R_CheckBBox(bsp->bbox[side ^ 1])) return;
    bspnum = bsp->children[side ^ 1];
  }
  // -1 has the subsector bit set, but stands for subsector 0 and must be caught before the bit is
  // masked off.
  R_Subsector(bspnum == -1 ? 0 : bspnum & ~NF_SUBSECTOR);
}

// Comparing instead of subtracting can't overflow, whatever the two distances are.
INT32 R_PolyobjCompare(const void *p1, const void *p2) {
  const fixed_t a = (*static_cast<polyobj_t *const *>(p1))->viewDist;
  const fixed_t b = (*static_cast<polyobj_t *const *>(p2))->viewDist;
  return (a > b) - (a < b);
}

void R_SortPolyObjects(subsector_t *sub) {
  // Growing to twice the need saves a resize for each slightly longer list. num_po_ptrs is
  // therefore the capacity, and numpolys the number of valid entries.
  if (polyorder.size() < static_cast<size_t>(numpolys) * 2) polyorder.resize(static_cast<size_t>(numpolys) * 2);
  po_ptrs = polyorder.data();
  num_po_ptrs = polyorder.size();
  INT32 n = 0;
  for (polyobj_t *po = sub->polyList; po && n < numpolys; po = po->subsectorLink.next) {
    // Distance is measured to the centroid, not to the nearest seg. Polyobjects at equal distance
    // come out in no defined order, as qsort is not stable.
    po->viewDist = R_PointToDist2(viewx, viewy, po->centroid.x, po->centroid.y);
    po_ptrs[n++] = po;
  }
  if (n > 1) std::qsort(po_ptrs, static_cast<size_t>(n), sizeof(polyobj_t *), R_PolyobjCompare);
}
