// The OpenGL view of a player: the view window and its column tables, the
// frame's set-up, and the front-to-back walk of the BSP tree that clips
// against the columns already covered and hands each visible subsector's
// planes and segs to the drawers.
#include "hardware/hw_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cvar.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_batch.h"
#include "hardware/hw_clip.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_lighting.h"
#include "hardware/hw_main.h"
#include "hardware/hw_post.h"
#include "hardware/hw_sky.h"
#include "hardware/hw_things.h"
#include "hardware/hw_trick.h"
#include "hardware/hw_view_internal.h"
#include "i_driver.h"
#include "m_bbox.h"
#include "p_map.h"
#include "p_setup.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_geometry.h"
#include "r_main.h"
#include "r_sky.h"
#include "r_state.h"
#include "screen.h"
#include "st_stuff.h"
#include "w_wad.h"

INT32 gr_viewwidth = 0, gr_viewheight = 0, gr_viewwindowx = 0, gr_baseviewwindowy = 0;
INT32 gr_centerx = 0, gr_basecentery = 0, gr_centery = 0, gr_viewwindowy = 0, gr_windowcenterx = 0,
      gr_basewindowcentery = 0, gr_windowcentery = 0;
float gr_pspritexscale = 1.0f, gr_pspriteyscale = 1.0f;
// Column for each fine angle across the half circle ahead, index 0 lying 90 degrees to the right.
// Once HWR_InitTextureMapping has run, its values are 0 to the screen width inclusive.
INT32 gr_viewangletox[FINEANGLES / 2];
angle_t gr_clipangle = 0;
INT32 gr_walkcount = 0;

// Copies of the view that R_SetupFrame or R_SkyboxFrame leaves. RenderView turns dup_viewangle for
// the extra walks while viewangle stays put, so clipping code must measure from this one.
fixed_t dup_viewx = 0, dup_viewy = 0, dup_viewz = 0;
angle_t dup_viewangle = 0;
float gr_viewx = 0, gr_viewy = 0, gr_viewz = 0, gr_viewsin = 0, gr_viewcos = 1;
float gr_viewludsin = 1, gr_viewludcos = 0, gr_fovlud = 1;
gltransform_t atransform = {};
gltransform_t gr_spritetransform = {};
sector_t *gr_frontsector = nullptr, *gr_backsector = nullptr;
seg_t *gr_curline = nullptr;
side_t *gr_sidedef = nullptr;
line_t *gr_linedef = nullptr;
// Set when a walk meets a sky flat and read by the next view to be drawn, so it has to outlive the
// frame.
boolean drawsky = false;
INT32 drawcount = 0;

namespace {

// One angle per screen column and one past the right edge; sized from the
// screen, never from a fixed widest mode.
std::vector<angle_t> gr_xtoviewangle(1, 0);

// Scratch copies R_FakeFlat makes of the front and back sectors.
sector_t frontcopy, backcopy;

// The seg being stored in runs, for the wall code's fractions.
struct SegRuns {
  bool any = false;
};

// Called back by the clippers for a run of uncovered columns, both ends included. The run becomes
// fractions along gr_curline, so that must be set before clipping starts.
void StoreRun(INT32 first, INT32 last, void *context) {
  auto *runs = static_cast<SegRuns *>(context);
  runs->any = true;
  if (!cv_grclipwalls.value) return;  // stored once for the whole seg afterwards
  const auto *v1 = static_cast<const polyvertex_t *>(gr_curline->pv1);
  const auto *v2 = static_cast<const polyvertex_t *>(gr_curline->pv2);
  const float start = HWR_ClipViewSegment(first, v1->x, v1->y, v2->x, v2->y);
  // The run's right edge is the left edge of the column after it, hence last + 1. A negative
  // fraction, which includes the -1 for a parallel ray, falls back to the seg's own end.
  const float end = HWR_ClipViewSegment(last + 1, v1->x, v1->y, v2->x, v2->y);
  HWR_StoreWallRange(start < 0 ? 0.0 : start, end < 0 ? 1.0 : end);
}

fixed_t FloatToFixed(float f) { return static_cast<fixed_t>(f * 65536.0f); }

// Clips an angle pair (relative to the view) to the field of view; false
// when the span lies wholly outside it.
bool ClipToView(angle_t *angle1, angle_t *angle2, angle_t span) {
  // Unsigned wrap makes one comparison test both edges. With a clip angle of 45 degrees, a left
  // end at 60 gives 105, which is 15 past the 90 allowed: a span of 30 is cut back to 45, while a
  // span of 10 lies wholly outside.
  angle_t tspan = *angle1 + gr_clipangle;
  if (tspan > 2 * gr_clipangle) {
    tspan -= 2 * gr_clipangle;
    if (tspan >= span) return false;
    *angle1 = gr_clipangle;
  }
  // The same test mirrored for the right end, where an angle of -60 degrees also gives 105.
  tspan = gr_clipangle - *angle2;
  if (tspan > 2 * gr_clipangle) {
    tspan -= 2 * gr_clipangle;
    if (tspan >= span) return false;
    *angle2 = 0u - gr_clipangle;
  }
  return true;
}

// Takes an angle already clipped to the view, since only those within 90 degrees of straight ahead
// fall inside the table. Straight ahead (0) gives index 2048, the middle; larger angles lie
// further left and give smaller columns.
INT32 ColumnOf(angle_t relative) { return gr_viewangletox[(relative + ANGLE_90) >> ANGLETOFINESHIFT]; }

// Whether a node's bounding box may show any column not yet covered.
bool CheckBBox(const fixed_t *box) {
  const fixed_t top = box[BOXTOP], bottom = box[BOXBOTTOM], left = box[BOXLEFT], right = box[BOXRIGHT];
  // From inside the box its corners can lie in every direction, so no angle pair would bound it.
  if (viewx >= left && viewx <= right && viewy >= bottom && viewy <= top) return true;
  // The two corners that bound the box as seen from the view: the widest
  // apart of the four, measured from the direction of its centre.
  const fixed_t cx = left / 2 + right / 2, cy = bottom / 2 + top / 2;
  const angle_t base = R_PointToAngle(cx, cy);
  const fixed_t xs[2] = {left, right}, ys[2] = {bottom, top};
  INT32 most = INT32_MIN, least = INT32_MAX;
  for (fixed_t x : xs)
    for (fixed_t y : ys) {
      // The signed difference survives the wrap at a full turn: with the centre at 350 degrees, a
      // corner at 10 counts as +20 and not as -340.
      const INT32 d = static_cast<INT32>(R_PointToAngle(x, y) - base);
      most = std::max(most, d);
      least = std::min(least, d);
    }
  angle_t angle1 = base + static_cast<angle_t>(most);
  angle_t angle2 = base + static_cast<angle_t>(least);
  const angle_t span = angle1 - angle2;
  // Half a turn or more cannot be projected onto columns, so the box counts as visible.
  if (span >= ANGLE_180) return true;
  angle1 -= dup_viewangle;
  angle2 -= dup_viewangle;
  if (!ClipToView(&angle1, &angle2, span)) return false;
  const INT32 sx1 = ColumnOf(angle1), sx2 = ColumnOf(angle2);
  // The box covers columns sx1 up to but not including sx2, so equal values mean it falls between
  // columns and shows nothing.
  if (sx1 == sx2) return false;
  return !HWR_ColumnsCovered(sx1, sx2 - 1);
}

// Nothing differs between the two sides of a see-through line: it draws
// nothing and hides nothing.
bool SidesAlike(const sector_t *f, const sector_t *b) {
  // Equal heights leave no upper or lower wall to draw. A polyobject seg, a middle texture or 3D
  // floors on either side can still show something, so each of them keeps the line.
  return b->ceilingpic == f->ceilingpic && b->floorpic == f->floorpic && b->lightlevel == f->lightlevel &&
         b->ceilingheight == f->ceilingheight && b->floorheight == f->floorheight && !gr_curline->polyseg &&
         !gr_curline->sidedef->midtexture && !f->ffloors && !b->ffloors;
}

// The frame each seg's whole wall was last stored in. The turned walks of
// a tilted view meet segs the first walk already drew; a whole-seg wall
// stored twice would blend a see-through one twice.
std::vector<INT32> segframe;
// Counts views, not screen refreshes: a skybox view and each splitscreen player get their own
// number. It is raised before a view's walks, so the 0 that segframe is filled with means never
// stored.
INT32 viewframe = 0;

// Tests and marks in one call, so ask only when the wall will be stored on a false answer. A seg
// outside the level's array has no stamp and always counts as not stored.
bool StoredThisFrame(const seg_t *original) {
  if (original < segs || original >= segs + numsegs) return false;
  const size_t i = static_cast<size_t>(original - segs);
  // Grows for a level with more segs, clearing every stamp. After a change to a smaller level old
  // stamps remain, but they hold past view numbers and match nothing.
  if (segframe.size() < static_cast<size_t>(numsegs)) segframe.assign(static_cast<size_t>(numsegs), 0);
  if (segframe[i] == viewframe) return true;
  segframe[i] = viewframe;
  return false;
}

// Projects a seg to columns, decides whether it closes off the view, and passes it to the matching
// clipper, which reports open runs to StoreRun. The line may be a temporary copy; original is the
// seg whose address identifies it for the once-per-view stamp.
void HWR_AddLine(seg_t *line, const seg_t *original) {
  if (line->polyseg && !(line->polyseg->flags & PO_DRAWSIDES)) return;
  const auto *v1 = static_cast<const polyvertex_t *>(line->pv1);
  const auto *v2 = static_cast<const polyvertex_t *>(line->pv2);
  if (!v1 || !v2 || !line->sidedef || !line->linedef) return;
  gr_curline = line;

  angle_t angle1 = R_PointToAngle(FloatToFixed(v1->x), FloatToFixed(v1->y));
  angle_t angle2 = R_PointToAngle(FloatToFixed(v2->x), FloatToFixed(v2->y));
  // Angles grow counter-clockwise, so a seg facing the view has its first vertex on the left with
  // the larger angle. From behind, the difference wraps to half a turn or more.
  const angle_t span = angle1 - angle2;
  if (span >= ANGLE_180) return;  // seen from behind
  angle1 -= dup_viewangle;
  angle2 -= dup_viewangle;
  if (!ClipToView(&angle1, &angle2, span)) return;
  const INT32 x1 = ColumnOf(angle1), x2 = ColumnOf(angle2);
  if (x1 == x2) return;

  gr_backsector = line->backsector;
  bool solid = !gr_backsector;
  if (gr_backsector) {
    // The result may be the shared backcopy, which the next two-sided line overwrites, so the
    // pointer is good for this line only.
    gr_backsector = R_FakeFlat(gr_backsector, &backcopy, nullptr, nullptr, true);
    // A two-sided line is as solid as a one-sided one when no gap is left between the sectors:
    // with the front from 0 to 128, a back floor at 128 or a back ceiling at 0 closes it.
    solid = gr_backsector->ceilingheight <= gr_frontsector->floorheight ||
            gr_backsector->floorheight >= gr_frontsector->ceilingheight;
    if (!solid && SidesAlike(gr_frontsector, gr_backsector)) return;
  }

  SegRuns runs;
  if (solid)
    HWR_ClipSolidWallSegment(x1, x2 - 1, StoreRun, &runs);
  else
    HWR_ClipPassWallSegment(x1, x2 - 1, StoreRun, &runs);
  // Without wall clipping the seg is stored whole if any column of it was open. StoredThisFrame
  // must stay the last condition, because asking it already marks the seg.
  if (runs.any && !cv_grclipwalls.value && !StoredThisFrame(original)) HWR_StoreWallRange(0.0, 1.0);
  if (cv_grbeta.value == 2) HWR_PrintSolidSegs();
}

// The fallback serves only a missing list or an index outside it; an entry without a colormap
// gives null.
const extracolormap_t *ListColormap(const sector_t *sec, INT32 index, const extracolormap_t *fallback) {
  if (!sec->lightlist || index < 0 || index >= sec->lightcount) return fallback;
  return sec->lightlist[index].extracolormap;
}

// List entries point at light levels rather than hold them, so an entry with a null pointer also
// takes the fallback.
INT32 ListLight(const sector_t *sec, INT32 index, INT32 fallback) {
  if (!sec->lightlist || index < 0 || index >= sec->lightcount || !sec->lightlist[index].lightlevel) return fallback;
  return *sec->lightlist[index].lightlevel;
}

// Rebuilds a moved sector's light list on the copy the walk works on and
// hands it back to the real sector.
void PrepLights(sector_t *sector) {
  // Relies on gr_frontsector being this sector or its copy. Clearing the dirty flag below makes
  // later calls return here until the sector is marked again.
  if (!gr_frontsector->ffloors || !sector->lightsdirty) return;
  R_Prep3DFloors(gr_frontsector);
  // The list is kept by the real sector, while the scratch copy is reused for the next subsector.
  // Its first entry must therefore point at the real sector's light level, not the copy's.
  if (gr_frontsector != sector && gr_frontsector->lightlist) gr_frontsector->lightlist[0].lightlevel = &sector->lightlevel;
  sector->lightlist = gr_frontsector->lightlist;
  sector->lightcount = gr_frontsector->lightcount;
  sector->lightsdirty = gr_frontsector->lightsdirty = false;
}

INT32 FlatLump(INT32 pic) {
  if (pic < 0 || static_cast<size_t>(pic) >= numlevelflats) return LUMPERROR;
  return levelflats[pic].lumpnum;
}

void DrawOpaquePlane(const poly_t *polygon, fixed_t height, INT32 pic, INT32 light, const sector_t *control,
                     const extracolormap_t *colormap) {
  const INT32 lump = FlatLump(pic);
  HWR_GetFlat(lump);
  HWR_RenderPlane(polygon, height, POLY_DEPTHWRITE, light, lump, control, 255, false, colormap);
}

// Picks the light and colormap for the height from the sector's light list, then draws the plane
// as fog, as a translucent surface or as an opaque one. Fog is tested first, so a floor with both
// flags is drawn as fog.
void FFloorPlane(sector_t *sector, const poly_t *polygon, ffloor_t *rover, fixed_t height, INT32 pic) {
  const sector_t *control = HWR_ControlSector(rover);
  const INT32 index = R_GetPlaneLight(sector, height, dup_viewz < height);
  const INT32 light = ListLight(sector, index, sector->lightlevel);
  const extracolormap_t *colormap = ListColormap(sector, index, sector->extracolormap);
  if (rover->flags & FOF_FOG) {
    const extracolormap_t *fogmap = control ? control->extracolormap : nullptr;
    // Fog density follows the control sector's light; without a control sector it takes the
    // floor's own top light, and failing that the light found for the plane.
    const INT32 foglight = control ? control->lightlevel : rover->toplight ? *rover->toplight : light;
    const UINT8 alpha = HWR_FogBlockAlpha(foglight, fogmap ? fogmap->rgba : HWR_DEFAULT_COLORMAP,
                                          fogmap ? fogmap->fadergba : HWR_DEFAULT_FADEMAP);
    HWR_AddTransparentFloor(LUMPERROR, polygon, height, light, alpha, control, POLY_TRANSLUCENT | POLY_NOTEXTURE, true,
                            colormap);
  } else if (rover->flags & FOF_TRANSLUCENT) {
    // Maps alpha 1 to 256 onto 0 to 255: 128 becomes 127 and 256 becomes 255. Zero or less is held
    // at 0, and anything above 256 is fully opaque.
    const UINT8 alpha = rover->alpha > 256 ? 255 : static_cast<UINT8>(std::clamp(rover->alpha - 1, 0, 255));
    HWR_AddTransparentFloor(FlatLump(pic), polygon, height, light, alpha, control, POLY_TRANSLUCENT, false, colormap);
  } else {
    DrawOpaquePlane(polygon, height, pic, light, control, colormap);
  }
}

void FFloorPlanes(sector_t *sector, const poly_t *polygon, bool drawn) {
  if (drawn || !polygon) return;
  for (ffloor_t *rover = gr_frontsector->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_RENDERPLANES)) continue;
    const bool invert = rover->flags & FOF_INVERTPLANES;
    const bool both = rover->flags & FOF_BOTHPLANES;
    const fixed_t bottom = *rover->bottomheight, top = *rover->topheight;
    // A bottom normally shows from below, an inverted one from above, and one with both planes
    // from either side. With the bottom at 64, a view at 41 sees it unless inverted; a view at 100
    // needs one of the two flags. A plane level with the eye is skipped, as is one outside the
    // sector's own heights.
    if (bottom <= gr_frontsector->ceilingheight && bottom >= gr_frontsector->floorheight &&
        ((dup_viewz < bottom && !invert) || (dup_viewz > bottom && (both || invert))))
      FFloorPlane(sector, polygon, rover, bottom, *rover->bottompic);
    if (top >= gr_frontsector->floorheight && top <= gr_frontsector->ceilingheight &&
        ((dup_viewz > top && !invert) || (dup_viewz < top && (both || invert))))
      FFloorPlane(sector, polygon, rover, top, *rover->toppic);
  }
}

// The plane of old-style water: a sector whose tag has bit 0x8000 set has
// its water at the height the other bits give, inverted.
void OldWater(const poly_t *polygon, INT32 light, const extracolormap_t *colormap) {
  const INT32 tag = gr_frontsector->tag;
  if (!(tag & 0x8000) || !polygon || gr_waterflat == LUMPERROR) return;
  // A tag of -65 has the bit set and inverts to 64, so the water lies at 64.5 units; the half unit
  // keeps it off any plane at a whole height. The sum is done in 64 bits, and the range check
  // below makes the later cast to fixed_t lossless.
  const INT64 height = (static_cast<INT64>(~tag) * 65536) + 0x8000;
  if (height <= gr_frontsector->floorheight || height >= gr_frontsector->ceilingheight) return;
  HWR_GetFlat(gr_waterflat);
  HWR_RenderPlane(polygon, static_cast<fixed_t>(height), POLY_TRANSLUCENT, light, gr_waterflat, nullptr, 255, false,
                  colormap);
}

void AddPolyobjSides(subsector_t *sub) {
  // The sort takes its count from numpolys and fills po_ptrs only that far.
  numpolys = 0;
  for (polyobj_t *po = sub->polyList; po; po = po->subsectorLink.next) numpolys++;
  if (!numpolys) return;
  R_SortPolyObjects(sub);
  for (INT32 i = 0; i < numpolys; i++) {
    polyobj_t *po = po_ptrs[i];
    for (size_t j = 0; j < po->numSegs; j++) {
      // Works on a copy because the float vertices live only for this pass of the loop; the
      // polyobject's own seg must not be left pointing at them.
      seg_t copy = *po->segList[j];
      if (!copy.v1 || !copy.v2) continue;
      polyvertex_t ends[2] = {{copy.v1->x / 65536.0f, copy.v1->y / 65536.0f, 0},
                              {copy.v2->x / 65536.0f, copy.v2->y / 65536.0f, 0}};
      copy.pv1 = &ends[0];
      copy.pv2 = &ends[1];
      copy.length = copy.flength = std::hypot(ends[1].x - ends[0].x, ends[1].y - ends[0].y);
      // The stamp needs the lasting seg, since the copy's address says nothing about which seg it
      // is.
      HWR_AddLine(&copy, po->segList[j]);
    }
  }
}

// Draws one leaf of the tree: planes, 3D floors, sprites, polyobjects, walls, then old-style
// water. A number past the map's subsectors stands for an extra polygon, which borrows subsector
// 0's sector and has no segs, polyobjects or visit stamp of its own.
void HWR_Subsector(INT32 num) {
  const bool added = num >= numsubsectors;
  if (num < 0 || numsubsectors <= 0) return;
  subsector_t *sub = &subsectors[added ? 0 : num];
  sector_t *sector = sub->sector;
  if (!sector) return;
  const poly_t *polygon = HWR_SubsectorPolygon(static_cast<size_t>(num));

  INT32 floorlight = 0, ceilinglight = 0;
  gr_frontsector = R_FakeFlat(sector, &frontcopy, &floorlight, &ceilinglight, false);

  fixed_t floorheight = gr_frontsector->floorheight, ceilingheight = gr_frontsector->ceilingheight;
  // The corrected heights stay in these locals. Walls and 3D floors go on using the heights in
  // gr_frontsector.
  floorheight = HWR_DrawnFloorHeight(gr_frontsector, floorheight);
  ceilingheight = HWR_DrawnCeilingHeight(gr_frontsector, ceilingheight);

  const extracolormap_t *floormap = gr_frontsector->extracolormap, *ceilingmap = gr_frontsector->extracolormap;
  if (gr_frontsector->ffloors) {
    // Must come before the lookups below, which index the light list that this may rebuild.
    PrepLights(sector);
    const INT32 fi = R_GetPlaneLight(gr_frontsector, floorheight, false);
    const INT32 ci = R_GetPlaneLight(gr_frontsector, ceilingheight, false);
    floormap = ListColormap(gr_frontsector, fi, floormap);
    ceilingmap = ListColormap(gr_frontsector, ci, ceilingmap);
    // A floor that takes its light from another sector keeps the level R_FakeFlat gave; only one
    // without such a source follows the light list.
    if (sector->floorlightfrom == -1) floorlight = ListLight(gr_frontsector, fi, floorlight);
    if (sector->ceilinglightfrom == -1) ceilinglight = ListLight(gr_frontsector, ci, ceilinglight);
  }
  sector->extracolormap = gr_frontsector->extracolormap;

  // True when an earlier walk of this view already drew the planes here. Walls are still processed
  // below, because a turned walk looks through different columns.
  const bool drawn = !added && sub->validcount == validcount;
  if (polygon && !drawn) {
    // A floor shows only from above and a ceiling only from below. Sky flats are left undrawn so
    // that the background stays visible through them.
    if (floorheight < dup_viewz && gr_frontsector->floorpic != skyflatnum)
      DrawOpaquePlane(polygon, floorheight, gr_frontsector->floorpic, floorlight, nullptr, floormap);
    if (ceilingheight > dup_viewz && gr_frontsector->ceilingpic != skyflatnum)
      DrawOpaquePlane(polygon, ceilingheight, gr_frontsector->ceilingpic, ceilinglight, nullptr, ceilingmap);
  }
  if (gr_frontsector->ceilingpic == skyflatnum || gr_frontsector->floorpic == skyflatnum) drawsky = true;

  if (gr_frontsector->ffloors) {
    PrepLights(sector);
    FFloorPlanes(gr_frontsector, polygon, drawn);
  }
  HWR_AddSprites(sector);

  if (!added) {
    // Polyobjects go before the subsector's own segs because they stand inside it, nearer than its
    // edges, and the walk depends on front-to-back order.
    AddPolyobjSides(sub);
    for (INT32 i = 0; i < sub->numlines; i++) {
      const INT32 segnum = sub->firstline + i;
      if (segnum >= 0 && segnum < numsegs) HWR_AddLine(&segs[segnum], &segs[segnum]);
    }
  }

  if (!drawn) OldWater(polygon, gr_frontsector->lightlevel, floormap);
  // Stamped last; the water above still relies on the answer taken before drawing.
  if (!added) sub->validcount = validcount;
}

void HWR_RenderBSPNode(INT32 bspnum) {
  // Each node visited walks its near side first; the far side only when
  // its box can still show something.
  while (bspnum >= 0 && !(bspnum & NF_SUBSECTOR)) {
    if (bspnum >= numnodes) return;
    const node_t *bsp = &nodes[bspnum];
    const INT32 side = R_PointOnSide(viewx, viewy, bsp);
    // The near side must be finished first, since its walls cover the columns that the box test
    // for the far side checks. Only this side recurses; the far side continues the loop.
    HWR_RenderBSPNode(bsp->children[side]);
    if (!CheckBBox(bsp->bbox[side ^ 1])) return;
    bspnum = bsp->children[side ^ 1];
  }
  // A map without nodes starts the walk at -1, which stands for its single subsector, 0.
  HWR_Subsector(bspnum == -1 ? 0 : (bspnum & ~NF_SUBSECTOR));
}

void SetViewFloats() {
  gr_viewx = dup_viewx / 65536.0f;
  gr_viewy = dup_viewy / 65536.0f;
  gr_viewz = dup_viewz / 65536.0f;
  gr_viewsin = viewsin / 65536.0f;
  gr_viewcos = viewcos / 65536.0f;
  const INT32 fine = static_cast<INT32>(aimingangle >> ANGLETOFINESHIFT);
  // The names are swapped on purpose of use: the sine slot takes the cosine of the pitch and the
  // cosine slot its negated sine. A level aim gives about 1 and 0, the values they start with.
  gr_viewludsin = finecosine[fine] / 65536.0f;
  gr_viewludcos = -finesine[fine] / 65536.0f;
}

void SetTransforms(float fov, INT32 viewnumber) {
  (void)viewnumber;
  atransform = {};
  atransform.x = gr_viewx;
  atransform.y = gr_viewy;
  atransform.z = gr_viewz;
  // Turns 8192 fine angles into degrees, so 2048 becomes 90.
  atransform.anglex = static_cast<float>(aimingangle >> ANGLETOFINESHIFT) * 360.0f / 8192.0f;
  // Uses viewangle, not the turned copy: all walks of a view draw through this one transform.
  atransform.angley = static_cast<float>(viewangle >> ANGLETOFINESHIFT) * 360.0f / 8192.0f;
  atransform.scalex = 1.0f;
  atransform.scaley = 1.6f;
  atransform.scalez = 1.0f;
  atransform.fovxangle = atransform.fovyangle = fov;
  atransform.splitscreen = splitscreen;
  atransform.flip = postimgtype == 3;
  gr_spritetransform = {};
  // The sky background is drawn with this fixed transform, so the player's position, angles and
  // field of view do not move it.
  gr_spritetransform.angley = -270.0f;
  gr_spritetransform.scalex = gr_spritetransform.scaley = gr_spritetransform.scalez = 1.0f;
  gr_spritetransform.fovxangle = gr_spritetransform.fovyangle = 90.0f;
  gr_spritetransform.splitscreen = atransform.splitscreen;
  gr_spritetransform.flip = atransform.flip;
}

}  // namespace

// Null for a missing floor or a control sector number out of range, so callers have to allow for
// null.
const sector_t *HWR_ControlSector(const ffloor_t *rover) {
  if (!rover || rover->controlsec < 0 || rover->controlsec >= numsectors) return nullptr;
  return &sectors[rover->controlsec];
}

// Accepts 0 to the screen width inclusive; the entry past the last column serves as the right edge
// of a run.
angle_t HWR_XToViewAngle(INT32 x) {
  if (x < 0 || static_cast<size_t>(x) >= gr_xtoviewangle.size()) return 0;
  return gr_xtoviewangle[static_cast<size_t>(x)];
}

void HWR_SetViewSize() {
  gr_viewwidth = vid.width;
  gr_viewheight = splitscreen ? vid.height / 2 : vid.height;
  gr_centerx = gr_viewwidth / 2;
  gr_basecentery = gr_viewheight / 2;
  gr_viewwindowx = 0;
  gr_baseviewwindowy = 0;
  gr_windowcenterx = gr_viewwidth / 2;
  gr_basewindowcentery = gr_basecentery;
  gr_pspritexscale = static_cast<float>(gr_viewwidth) / 320.0f;
  // Uses the full screen height even in splitscreen, unlike gr_viewheight.
  gr_pspriteyscale = static_cast<float>(vid.height) / 200.0f;
}

// Builds the angle-to-column table, then its inverse, then the clip angle. Run it again whenever
// the screen width changes, as all three depend on it.
void HWR_InitTextureMapping() {
  const INT32 width = std::max<INT32>(vid.width, 1);
  // The index is that of 45 degrees, whose tangent is about 1, so the focal length is about half
  // the width and the columns span 90 degrees. At width 640, a tangent of 0.5 lands about 160
  // columns left of the centre, at column 160.
  const INT64 focal = (static_cast<INT64>(width / 2) << 32) / finetangent[FINEANGLES / 4 + FINEANGLES / 8];
  for (INT32 i = 0; i < FINEANGLES / 2; i++) {
    const INT64 t = finetangent[i];
    INT32 x;
    if (t > 2 * FRACUNIT)
      x = -1;
    else if (t < -2 * FRACUNIT)
      x = width + 1;
    else
      x = std::clamp<INT32>(width / 2 - static_cast<INT32>((t * focal) >> 32), -1, width + 1);
    gr_viewangletox[i] = x;
  }
  gr_xtoviewangle.assign(static_cast<size_t>(width) + 1, 0);
  for (INT32 x = 0; x <= width; x++) {
    // Columns fall as the index rises, so the scan stops at the first angle that reaches column x
    // or lies left of it.
    INT32 i = 0;
    while (i < FINEANGLES / 2 && gr_viewangletox[i] > x) i++;
    gr_xtoviewangle[static_cast<size_t>(x)] = (static_cast<angle_t>(i) << ANGLETOFINESHIFT) - ANGLE_90;
  }
  // The off-screen marks -1 and width + 1 are folded onto the edges only now, because the search
  // above needs them to tell an edge column from what lies beyond it.
  for (INT32 &x : gr_viewangletox) {
    if (x == -1)
      x = 0;
    else if (x == width + 1)
      x = width;
  }
  gr_clipangle = gr_xtoviewangle[0];
}

float HWR_FieldOfView(fixed_t grfov, fixed_t fovadd) {
  const double degrees = (static_cast<double>(grfov) + static_cast<double>(fovadd)) / 65536.0;
  // The limits keep the tangent of half the angle finite and above zero, since RenderView divides
  // by it.
  return static_cast<float>(std::clamp(degrees, 1.0, 179.0));
}

// Fills the turns for the tree walks and returns their count. A level view of at most 90 degrees
// needs one walk; tilted or wider adds both sides, and a pitch beyond 45 degrees up or down adds
// the rear as well.
INT32 HWR_WalkTurns(angle_t aiming, float fov, angle_t turns[4]) {
  INT32 n = 0;
  turns[n++] = 0;
  if (aiming == 0 && fov <= 90.0f) return n;
  turns[n++] = ANGLE_90;
  // Read as signed so that looking down is negative: 0xE0000000 becomes -45 degrees.
  const INT32 pitch = static_cast<INT32>(aiming);
  if (pitch > 0x20000000 || pitch < -0x20000000) turns[n++] = ANGLE_180;
  turns[n++] = ANGLE_270;
  return n;
}

// Returns how far along the segment the ray through column x meets it, not limited to 0 to 1. From
// the origin looking along +x, a segment from (64, 32) to (64, -32) gives 32 / 64, or 0.5.
// Parallel lines give -1.
float HWR_ClipViewSegment(INT32 x, float v1x, float v1y, float v2x, float v2y) {
  const angle_t angle = dup_viewangle + HWR_XToViewAngle(x);
  const INT32 fine = static_cast<INT32>(angle >> ANGLETOFINESHIFT);
  const double dx = finecosine[fine] / 65536.0, dy = finesine[fine] / 65536.0;
  const double sx = v2x - v1x, sy = v2y - v1y;
  const double den = sx * dy - sy * dx;
  if (den == 0.0) return -1.0f;
  // Where view + k (dx, dy) meets v1 + f (sx, sy).
  const double ox = gr_viewx - v1x, oy = gr_viewy - v1y;
  return static_cast<float>((ox * dy - oy * dx) / den);
}

namespace {

// One view of the frame: the player's, or the skybox's seen from the
// skybox object, which draws no sprites' post-processing.
void RenderView(INT32 viewnumber, player_t *player, float fov, bool skyboxview, bool skyboxbehind) {
  if (skyboxview) {
    R_SkyboxFrame(player);
  } else {
    ST_doPaletteStuff();
    R_SetupFrame(player, false);
  }
  dup_viewx = viewx;
  dup_viewy = viewy;
  dup_viewz = viewz;
  dup_viewangle = viewangle;
  gr_centery = gr_basecentery;
  gr_viewwindowy = gr_baseviewwindowy;
  gr_windowcentery = gr_basewindowcentery;
  if (splitscreen && viewnumber == 1) {
    gr_viewwindowy += vid.height / 2;
    gr_windowcentery += vid.height / 2;
  }
  NetUpdate();

  SetViewFloats();
  SetTransforms(fov, viewnumber);
  gr_fovlud = static_cast<float>(1.0 / std::tan(fov * M_PI / 360.0));
  hwdriver.GClipRect(gr_viewwindowx, gr_viewwindowy, gr_viewwindowx + gr_viewwidth, gr_viewwindowy + gr_viewheight,
                     3.99f);
  // Clears depth but not colour, so a skybox view drawn just before stays as the backdrop.
  hwdriver.ClearBuffer(false, true, nullptr);

  // The sky goes behind everything when the last frame saw it, unless a
  // skybox view was drawn there already.
  if (drawsky && !skyboxbehind) {
    hwdriver.SetTransform(&gr_spritetransform);
    HWR_DrawSkyBackground();
  }
  // Cleared for this view's walks to set again. In splitscreen it stays on, because both views
  // share the one flag.
  drawsky = splitscreen;
  drawcount = 0;
  HWR_ClearSprites();
  HWR_ClearQueues();
  hwdriver.SetTransform(&atransform);
  // Raised once per view, not per walk, so the turned walks recognise subsectors already drawn.
  validcount++;
  viewframe++;
  framecount++;  // the frames a timing run counts

  // A tilted or wide view sees past the sides of the level view's
  // frustum: the tree is walked again turned a quarter at a time, sharing
  // the visit stamps so nothing is drawn twice. The tilt that counts is
  // where the local player aims, whatever the camera's own pitch.
  aimingangle = static_cast<angle_t>(splitscreen && viewnumber == 1 ? localaiming2 : localaiming);
  angle_t turns[4];
  const INT32 walks = HWR_WalkTurns(aimingangle, fov, turns);
  const angle_t straight = dup_viewangle;
  HWR_BeginOpaqueBatch();
  for (INT32 w = 0; w < walks; w++) {
    dup_viewangle = straight + turns[w];
    // Covered columns belong to one direction, so each turn starts with none.
    HWR_ClearClipSegs(vid.width);
    HWR_RenderBSPNode(numnodes - 1);
  }
  HWR_EndOpaqueBatch();
  // Undo the last turn before the sprites and anything else that reads the view angle.
  dup_viewangle = straight;
  gr_walkcount = walks;

  NetUpdate();
  HWR_SortVisSprites();
  HWR_DrawMD2S();
  HWR_DrawSprites();
  if (HWR_HasQueuedSurfaces()) HWR_CreateDrawNodes();
  hwdriver.SetTransform(nullptr);
  if (cv_grfog.value && hwdriver.SetSpecialState) hwdriver.SetSpecialState(SPECIAL_FOG, 0);
  if (!skyboxview) HWR_DoPostProcessor(player);
  NetUpdate();
  hwdriver.GClipRect(0, 0, vid.width, vid.height, 0.9f);
}

}  // namespace

void HWR_RenderPlayerView(INT32 viewnumber, player_t *player) {
  if (!player || !hwdriver.DrawPolygon || !hwdriver.ClearBuffer) return;
  static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const float fov = HWR_FieldOfView(cv_grfov.value, player->fovadd);
  const bool skybox = skyboxmo[0] && cv_skybox.value;
  // Only the first view clears the colour; doing it for the second would wipe the first player's
  // half.
  if (viewnumber == 0) hwdriver.ClearBuffer(true, false, black);
  gr_viewnumber = viewnumber;
  // The skybox is drawn first, as a full view of its own, and only when sky was seen last time.
  // The player's view then goes over it.
  if (skybox && drawsky) RenderView(viewnumber, player, fov, true, false);
  RenderView(viewnumber, player, fov, false, skybox);
}
