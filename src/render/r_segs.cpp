// Wall segments: each visible column span of a seg draws its solid wall
// parts, marks the floor, ceiling and 3D-floor rows left open, narrows the
// clip arrays and is recorded for the masked stage.
#include "r_segs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "p_setup.h"
#include "p_tick.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_draw.h"
#include "r_geometry.h"
#include "r_main.h"
#include "r_plane.h"
#include "r_segs_internal.h"
#include "r_sky.h"
#include "r_state.h"

fixed_t rw_distance = 0;
angle_t rw_normalangle = 0;

ffloorplane_t ffloor[MAXFFLOORS];
INT32 numffloors = 0;
INT32 ffloorslotswritten = 0;

drawseg_t *drawsegs = nullptr;
drawseg_t *ds_p = nullptr;
size_t maxdrawsegs = 0;
drawseg_t *firstnewseg = nullptr;
drawseg_t *firstseg = nullptr;

// The open rows of column x are ceilingclip[x] + 1 .. floorclip[x] - 1. With -1 and 200 that is
// rows 0 to 199; once the two meet or cross, the column is closed and later walls find no rows in
// it.
INT16 floorclip[MAXVIDWIDTH], ceilingclip[MAXVIDWIDTH];
fixed_t frontscale[MAXVIDWIDTH];
INT16 negonearray[MAXVIDWIDTH];

INT16 *openings = nullptr, *lastopening = nullptr;
size_t maxopenings = 0;

renderstats_t renderstats{};

namespace {

// Projected rows carry 12 fraction bits. A shift by HEIGHTBITS rounds down, and adding HEIGHTUNIT
// - 1 first rounds up.
constexpr INT32 HEIGHTBITS = 12;
constexpr INT32 HEIGHTUNIT = 1 << HEIGHTBITS;

// These vectors own the memory behind drawsegs, openings and dc_lightlist. Resizing one may move
// its contents, so the raw pointers into it have to be set again at that point.
std::vector<drawseg_t> drawsegstore;
std::vector<INT16> openingstore;
std::vector<walllight_t> lightstore;
// Fixed-size rows handed out in order each pass and kept for the next:
// the per-subsector wall scales for 3D-floor planes (a whole width each)
// and the 3D-floor plane and side lists of the records that have them.
template <typename T, size_t N>
class RowPool {
 public:
  // The returned row may hold values from an earlier pass, so the taker has to fill what it later
  // reads. Rows already handed out keep their address when the pool grows, because just the vector
  // of owning pointers is moved.
  T *Take() {
    if (used_ == rows_.size()) {
      rows_.push_back(std::make_unique<T[]>(N));
      renderstats.allocations++;
    }
    return rows_[used_++].get();
  }
  // Keeps the memory, so a pass that takes no more rows than an earlier one allocates nothing.
  // Rows handed out before the reset will be handed out again.
  void Reset() { used_ = 0; }

 private:
  std::vector<std::unique_ptr<T[]>> rows_;
  size_t used_ = 0;
};
RowPool<fixed_t, MAXVIDWIDTH> frontscalepool;
RowPool<visplane_t *, MAXFFLOORS> ffloorplanepool;
RowPool<ffloor_t *, MAXFFLOORS> thicksidepool;

// The wall being stored.
INT32 rw_x, rw_stopx;
angle_t rw_centerangle;
fixed_t rw_offset, rw_offset2;
fixed_t rw_scale, rw_scalestep;
fixed_t rw_midtexturemid, rw_toptexturemid, rw_bottomtexturemid;
fixed_t worldtop, worldbottom, worldhigh, worldlow;
// Screen rows of the back sector's ceiling and floor on this wall, with 12 fraction bits, and
// their change per column.
fixed_t pixhigh, pixlow, pixhighstep, pixlowstep;
fixed_t topfrac, topstep, bottomfrac, bottomstep;
INT32 midtexture, toptexture, bottomtexture;
bool maskedtexture, markfloor, markceiling, segtextured;
lighttable_t **walllights;
// Indexed by screen column, not from zero: the pointer is set back by the wall's first column, so
// entry rw_x is the first real one.
INT16 *maskedtexturecol;
INT32 numbackffloors;
INT32 numthicksides;

// A difference of two heights, held to the 32-bit range.
fixed_t HeightDiff(fixed_t a, fixed_t b) {
  // The subtraction is done in 64 bits because two far heights can differ by more than a fixed_t
  // holds. 32767.0 minus -1.0 would wrap to a negative height; here it stops just under 32768.0.
  return static_cast<fixed_t>(std::clamp<INT64>(INT64{a} - b, INT32_MIN, INT32_MAX));
}

// ---- Room ----

void GrowDrawSegs() {
  // Positions are saved as indexes before the resize, since the records may move and the old
  // pointers would then dangle. A null firstnewseg or firstseg is kept as -1 and comes back as
  // null.
  const size_t used = static_cast<size_t>(ds_p - drawsegs);
  const ptrdiff_t firstnew = firstnewseg ? firstnewseg - drawsegs : -1;
  const ptrdiff_t first = firstseg ? firstseg - drawsegs : -1;
  maxdrawsegs = maxdrawsegs ? maxdrawsegs * 2 : 128;
  drawsegstore.resize(maxdrawsegs);
  renderstats.allocations++;
  drawsegs = drawsegstore.data();
  ds_p = drawsegs + used;
  firstnewseg = firstnew >= 0 ? drawsegs + firstnew : nullptr;
  firstseg = first >= 0 ? drawsegs + first : nullptr;
}

// Moves a per-column pointer of a record into the new pool when it pointed
// into the old one, judged by the offset of its first entry.
void Rebase(INT16 *&column, INT32 x1, uintptr_t oldbase, size_t oldsize, INT16 *newbase) {
  // The offset is taken at the first real entry, as the column pointer itself may lie before the
  // pool. With x1 = 100 and that entry at pool index 5000, the result is newbase + 4900. Pointers
  // to fixed arrays such as negonearray fall outside the old range and stay as they are.
  if (!column) return;
  const uintptr_t entry = reinterpret_cast<uintptr_t>(column) + static_cast<uintptr_t>(static_cast<intptr_t>(x1)) * sizeof(INT16);
  if (entry < oldbase || entry >= oldbase + oldsize * sizeof(INT16)) return;
  const size_t offset = (entry - oldbase) / sizeof(INT16);
  column = newbase + offset - x1;
}

// Makes room for `need` more entries by moving the whole pool, so it has to run before the current
// wall takes columns. With 16000 used and 1280 wanted, 17280 exceeds 16384 and the pool doubles to
// 32768.
void EnsureOpenings(size_t need) {
  const size_t used = static_cast<size_t>(lastopening - openings);
  if (used + need <= maxopenings) return;
  size_t newmax = maxopenings ? maxopenings : 16384;
  while (newmax < used + need) newmax *= 2;

  const uintptr_t oldbase = reinterpret_cast<uintptr_t>(openings);
  const size_t oldsize = maxopenings;
  std::vector<INT16> grown(newmax);
  if (used) std::memcpy(grown.data(), openings, used * sizeof(INT16));
  INT16 *newbase = grown.data();
  // The records of this pass point into the pool by address, so each one has to follow the move
  // before the old storage is released.
  for (drawseg_t *ds = drawsegs; ds < ds_p; ds++) {
    Rebase(ds->maskedtexturecol, ds->x1, oldbase, oldsize, newbase);
    Rebase(ds->sprtopclip, ds->x1, oldbase, oldsize, newbase);
    Rebase(ds->sprbottomclip, ds->x1, oldbase, oldsize, newbase);
    Rebase(ds->thicksidecol, ds->x1, oldbase, oldsize, newbase);
  }
  Rebase(maskedtexturecol, rw_x, oldbase, oldsize, newbase);
  openingstore.swap(grown);
  openings = openingstore.data();
  lastopening = openings + used;
  maxopenings = newmax;
  renderstats.allocations++;
}

// A per-column array of the pool for columns rw_x .. rw_stopx - 1.
INT16 *TakeColumns() {
  // Does no bounds check; R_StoreWallRange has reserved the room through EnsureOpenings.
  INT16 *cols = lastopening - rw_x;
  lastopening += rw_stopx - rw_x;
  return cols;
}

// ---- The wall's textures and silhouettes ----

INT32 Translated(INT32 texnum) {
  // Texture 0 stands for no texture, so a number out of range makes the column loop skip that wall
  // part instead of reading past the table.
  return (texnum > 0 && texnum < numtextures) ? texturetranslation[texnum] : 0;
}

fixed_t TexHeight(INT32 texnum) { return (texnum > 0 && texnum < numtextures) ? textureheight[texnum] : 0; }

// A wall without a back sector closes its columns, so both planes are marked up to it, and the
// fixed clip arrays serve the record without taking pool space.
void SetupOneSided(drawseg_t *ds) {
  midtexture = Translated(sidedef->midtexture);
  markfloor = markceiling = true;
  if (linedef->flags & ML_DONTPEGBOTTOM)
    rw_midtexturemid = HeightDiff(frontsector->floorheight + TexHeight(sidedef->midtexture), viewz);
  else
    rw_midtexturemid = worldtop;
  rw_midtexturemid += sidedef->rowoffset;

  ds->silhouette = SIL_BOTH;
  ds->sprtopclip = screenheightarray;
  ds->sprbottomclip = negonearray;
  ds->bsilheight = INT32_MAX;
  ds->tsilheight = INT32_MIN;
}

// Decides which edges of an opening can hide sprites. Null clip pointers left here tell
// FinishRecord to copy the clip rows after the wall is drawn; the closed cases set a fixed array
// and need no copy.
void SetupSilhouette(drawseg_t *ds) {
  ds->sprtopclip = ds->sprbottomclip = nullptr;
  ds->silhouette = 0;
  if (frontsector->floorheight > backsector->floorheight) {
    ds->silhouette = SIL_BOTTOM;
    ds->bsilheight = frontsector->floorheight;
  } else if (backsector->floorheight > viewz) {
    // The back floor rises above the eye, so no front floor height limits the silhouette and the
    // largest value is used.
    ds->silhouette = SIL_BOTTOM;
    ds->bsilheight = INT32_MAX;
  }
  if (frontsector->ceilingheight < backsector->ceilingheight) {
    ds->silhouette |= SIL_TOP;
    ds->tsilheight = frontsector->ceilingheight;
  } else if (backsector->ceilingheight < viewz) {
    ds->silhouette |= SIL_TOP;
    ds->tsilheight = INT32_MIN;
  }
  // The opening has no height. Both tests can hold for one wall, which then gets the same record
  // values as a one-sided wall.
  if (backsector->ceilingheight <= frontsector->floorheight || doorclosed) {
    ds->sprbottomclip = negonearray;
    ds->bsilheight = INT32_MAX;
    ds->silhouette |= SIL_BOTTOM;
  }
  if (backsector->floorheight >= frontsector->ceilingheight || doorclosed) {
    ds->sprtopclip = screenheightarray;
    ds->tsilheight = INT32_MIN;
    ds->silhouette |= SIL_TOP;
  }
}

// Lets SetupMarks treat two sectors as continuous when they share a 3D-floor list or a tag;
// otherwise the planes are split at this wall.
bool SameFFloorsOrTag() { return backsector->ffloors == frontsector->ffloors || backsector->tag == frontsector->tag; }

void SetupMarks() {
  const sector_t *f = frontsector, *b = backsector;
  // A plane is left unmarked when both sides look the same, so its rows stay open and run on past
  // this wall. One differing property, be it height, picture, light, offset, angle or colormap, is
  // enough to end it here.
  markfloor = !(worldlow == worldbottom && b->floorpic == f->floorpic && b->lightlevel == f->lightlevel &&
                b->floorxoffs == f->floorxoffs && b->flooryoffs == f->flooryoffs && b->floorangle == f->floorangle &&
                b->floorlightfrom == f->floorlightfrom && b->extracolormap == f->extracolormap &&
                f->fakeheightsec == -1 && SameFFloorsOrTag());
  markceiling =
      !(worldhigh == worldtop && b->ceilingpic == f->ceilingpic && b->lightlevel == f->lightlevel &&
        b->ceilingxoffs == f->ceilingxoffs && b->ceilingyoffs == f->ceilingyoffs &&
        b->ceilingangle == f->ceilingangle && b->ceilinglightfrom == f->ceilinglightfrom &&
        b->extracolormap == f->extracolormap && (f->fakeheightsec == -1 || f->ceilingpic == skyflatnum) &&
        SameFFloorsOrTag());
  // A closed opening shows nothing behind it, so the planes have to end here even when both sides
  // match.
  if (b->ceilingheight <= f->floorheight || b->floorheight >= f->ceilingheight) markfloor = markceiling = true;
}

// Uses the full-precision heights, so it has to run before R_StoreWallRange shifts them. An upper
// part exists where the back ceiling is lower, a lower part where the back floor is higher;
// otherwise the texture stays 0.
void SetupUpperLower() {
  if (worldhigh < worldtop) {
    const side_t *back = (linedef->sidenum[1] != NO_SIDEDEF) ? &sides[linedef->sidenum[1]] : nullptr;
    if ((linedef->flags & ML_DONTPEGTOP) && (linedef->flags & ML_DONTPEGBOTTOM) && back) {
      toptexture = Translated(back->toptexture ? back->toptexture : sidedef->toptexture);
      rw_toptexturemid = worldtop;
    } else {
      toptexture = Translated(sidedef->toptexture);
      if (linedef->flags & ML_DONTPEGTOP)
        rw_toptexturemid = worldtop;
      else
        rw_toptexturemid = HeightDiff(backsector->ceilingheight + TexHeight(sidedef->toptexture), viewz);
    }
  }
  if (worldlow > worldbottom) {
    bottomtexture = Translated(sidedef->bottomtexture);
    rw_bottomtexturemid = (linedef->flags & ML_DONTPEGBOTTOM) ? worldtop : worldlow;
  }
  rw_toptexturemid += sidedef->rowoffset;
  rw_bottomtexturemid += sidedef->rowoffset;
}

void SetupTwoSided(drawseg_t *ds) {
  SetupSilhouette(ds);
  worldhigh = HeightDiff(backsector->ceilingheight, viewz);
  worldlow = HeightDiff(backsector->floorheight, viewz);
  // Between two sky ceilings the front top is lowered to the back one. SetupUpperLower then sees
  // no step and draws no upper wall across the sky. This has to come before SetupMarks, which
  // compares the same heights.
  if (frontsector->ceilingpic == skyflatnum && backsector->ceilingpic == skyflatnum) worldtop = worldhigh;
  SetupMarks();
  SetupUpperLower();

  if (frontsector->tag != backsector->tag && (frontsector->ffloors || backsector->ffloors)) {
    maskedtexture = true;
    // Thick sides and a masked middle use the same texture column per screen column, so one array
    // serves both when a wall has the two.
    ds->thicksidecol = maskedtexturecol = TakeColumns();
    ds->thicksides = thicksidepool.Take();
    numthicksides = R_CollectThickSides(ds);
    ds->numthicksides = numthicksides;
  }
  if (sidedef->midtexture) {
    maskedtexture = true;
    ds->maskedtexturecol = ds->thicksidecol ? ds->thicksidecol : (maskedtexturecol = TakeColumns());
    maskedtexturecol = ds->maskedtexturecol;
  }
}

void SetupTextureOffset(fixed_t hyp) {
  angle_t offsetangle = rw_normalangle - rw_angle1;
  // Unsigned wrap turns the angle into its size without sign: 0xF0000000, or 337.5 degrees,
  // becomes 0x10000000, or 22.5 degrees.
  if (offsetangle > ANGLE_180) offsetangle = 0u - offsetangle;
  const fixed_t sine = offsetangle > ANGLE_90 ? finesine[2048] : finesine[offsetangle >> ANGLETOFINESHIFT];
  rw_offset = FixedMul(hyp, sine);
  // The sine above comes from the angle's size alone, so the side on which the wall's start lies
  // is put back here as the sign of the offset.
  if (rw_normalangle - rw_angle1 < ANGLE_180) rw_offset = -rw_offset;
  rw_offset2 = curline->offset + rw_offset;
  rw_offset += sidedef->textureoffset + curline->offset;
  rw_centerangle = ANGLE_90 + viewangle - rw_normalangle;

  // Walls along the x axis are drawn one light band darker and walls along the y axis one lighter,
  // so corners stand out under even light. The clamp below keeps the darkest and brightest sectors
  // inside the table.
  INT32 band = frontsector->lightlevel >> LIGHTSEGSHIFT;
  if (curline->v1->y == curline->v2->y) band--;
  else if (curline->v1->x == curline->v2->x) band++;
  walllights = scalelight[std::clamp(band, 0, LIGHTLEVELS - 1)];
}

// ---- Projection ----

fixed_t RowFrac(fixed_t height12) { return (centeryfrac >> 4) - FixedMul(height12, rw_scale); }

void SetupWallLights() {
  dc_numlights = 0;
  if (!frontsector->lightlist || frontsector->lightcount <= 0) return;
  // The store grows but does not shrink, and the list pointer is taken after the resize because
  // the entries may have moved.
  if (lightstore.size() < static_cast<size_t>(frontsector->lightcount)) {
    lightstore.resize(static_cast<size_t>(frontsector->lightcount));
    renderstats.allocations++;
  }
  dc_lightlist = lightstore.data();
  dc_maxlights = static_cast<INT32>(lightstore.size());
  const INT32 count = frontsector->lightcount;
  for (INT32 i = 0; i < count; i++) {
    const lightentry_t &e = frontsector->lightlist[i];
    if (i > 0) {
      // The first entry is kept wherever it lies. A later one is dropped below the floor, or above
      // the ceiling when the next is above it too. With a ceiling at 128, an entry at 160 stays if
      // the next is at 96 but goes if the next is at 140.
      const bool inrange = e.height >= frontsector->floorheight &&
                           (e.height <= frontsector->ceilingheight || i == count - 1 ||
                            frontsector->lightlist[i + 1].height <= frontsector->ceilingheight);
      if (!inrange) continue;
    }
    walllight_t &l = dc_lightlist[dc_numlights++];
    // Heights lose 4 fraction bits here, as RowFrac expects 12. The step has the opposite sign of
    // the height: as the scale grows, a boundary above the eye moves up the screen.
    const fixed_t h = HeightDiff(e.height, viewz) >> 4;
    l.height = RowFrac(h);
    l.heightstep = -FixedMul(rw_scalestep, h);
    l.flags = e.flags;
    l.cutheight = l.cutheightstep = 0;
    if (e.source && (e.source->flags & FOF_SOLID)) {
      const fixed_t b = HeightDiff(*e.source->bottomheight, viewz) >> 4;
      l.cutheight = RowFrac(b);
      l.cutheightstep = -FixedMul(rw_scalestep, b);
    }
    l.lightlevel = e.lightlevel ? *e.lightlevel : frontsector->lightlevel;
    l.extracolormap = e.extracolormap;
    l.colormap = colormaps;
    l.lightband = 0;
  }
}

void SetupFFloorProjection() {
  for (INT32 i = 0; i < numffloors; i++) {
    // The shift is done in place, so frontfrac has to be filled afresh from the height for each
    // wall, as R_StoreWallRange does; otherwise it would shrink from wall to wall.
    ffloor[i].frontfrac >>= 4;
    ffloor[i].frontstep = FixedMul(-rw_scalestep, ffloor[i].frontfrac);
    ffloor[i].frontpos = RowFrac(ffloor[i].frontfrac);
  }
}

void AddBackSurface(fixed_t h) { ffloor[numbackffloors++].backheight = HeightDiff(h, viewz); }

// Collects the 3D-floor surfaces that StepColumn projects onto this wall, from the back sector or,
// if that has none, from the front one. An ordinary bottom counts when above the eye and a top
// when below it; the inverted and both-planes flags change that.
void SetupBackSurfaces() {
  numbackffloors = 0;
  const sector_t *sec = backsector->ffloors ? backsector : frontsector;
  for (ffloor_t *rover = sec->ffloors; rover && numbackffloors < MAXFFLOORS; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_RENDERPLANES) || rover->culltic == leveltime) continue;
    const fixed_t b = *rover->bottomheight, t = *rover->topheight;
    if (b <= sec->ceilingheight && b >= sec->floorheight &&
        ((b > viewz && !(rover->flags & FOF_INVERTPLANES)) || (b < viewz && (rover->flags & FOF_BOTHPLANES))))
      AddBackSurface(b);
    // One 3D floor can add two surfaces, so the room is checked again between its bottom and its
    // top.
    if (numbackffloors >= MAXFFLOORS) break;
    if (t <= sec->ceilingheight && t >= sec->floorheight &&
        ((t < viewz && !(rover->flags & FOF_INVERTPLANES)) || (t > viewz && (rover->flags & FOF_BOTHPLANES))))
      AddBackSurface(t);
  }
}

void SetupPlanes(drawseg_t *ds) {
  if (markceiling) {
    // R_CheckPlane may hand back another plane for this column range, so its result replaces the
    // current one. Clearing the flag when there is no plane lets the column loop use ceilingplane
    // without a null test.
    if (ceilingplane) ceilingplane = R_CheckPlane(ceilingplane, rw_x, rw_stopx - 1);
    else markceiling = false;
  }
  if (markfloor) {
    if (floorplane) floorplane = R_CheckPlane(floorplane, rw_x, rw_stopx - 1);
    else markfloor = false;
  }
  ds->numffloorplanes = 0;
  ds->ffloorplanes = nullptr;
  ds->frontscale = nullptr;
  if (!numffloors) return;
  // The first wall of the subsector with 3D-floor planes takes the pool rows and becomes firstseg.
  // Later walls just widen the same planes, so the list stored in that first record stays right
  // for them.
  if (!firstseg) {
    ds->ffloorplanes = ffloorplanepool.Take();
    for (INT32 i = 0; i < numffloors; i++) {
      ffloor[i].plane = R_CheckPlane(ffloor[i].plane, rw_x, rw_stopx - 1);
      ds->ffloorplanes[i] = ffloor[i].plane;
    }
    ds->numffloorplanes = numffloors;
    ds->frontscale = frontscalepool.Take();
    firstseg = ds;
  } else {
    for (INT32 i = 0; i < numffloors; i++) R_ExpandPlane(ffloor[i].plane, rw_x, rw_stopx - 1);
  }
}

// ---- The column loop ----

void MarkRows(visplane_t *plane, INT32 x, INT32 top, INT32 bottom) {
  // An empty range leaves the column unfilled. That also keeps negative rows, which arise in
  // closed columns, from being cast to unsigned.
  if (top > bottom) return;
  plane->MarkColumn(x, top, bottom);
}

void MarkFFloorRows(INT32 x) {
  // Runs before R_RenderSegLoop stores this wall's scale, so the value copied is the one
  // frontscale[x] held before this wall.
  if (firstseg && firstseg->frontscale) firstseg->frontscale[x] = frontscale[x];
  for (INT32 i = 0; i < numffloors; i++) {
    ffloorplane_t &slot = ffloor[i];
    // A surface below the eye runs from its far edge at this wall, just under frontpos, down to
    // the near edge kept in bottomclip. One above the eye runs the other way, from topclip to
    // frontpos. A surface level with the eye is seen edge-on and gets no rows.
    if (slot.height < viewz) {
      const INT32 top = std::max((slot.frontpos >> HEIGHTBITS) + 1, ceilingclip[x] + 1);
      const INT32 bottom = std::min<INT32>(slot.bottomclip[x], floorclip[x] - 1);
      MarkRows(slot.plane, x, top, bottom);
    } else if (slot.height > viewz) {
      const INT32 top = std::max<INT32>(slot.topclip[x] + 1, ceilingclip[x] + 1);
      const INT32 bottom = std::min(slot.frontpos >> HEIGHTBITS, floorclip[x] - 1);
      MarkRows(slot.plane, x, top, bottom);
    }
  }
}

void ChooseLights(INT32 scaleindex) {
  for (INT32 i = 0; i < dc_numlights; i++) {
    walllight_t &l = dc_lightlist[i];
    INT32 band = l.lightlevel >> LIGHTSEGSHIFT;
    // Entries with their own colormap skip the shift by wall direction.
    if (!l.extracolormap) {
      if (curline->v1->y == curline->v2->y) band--;
      else if (curline->v1->x == curline->v2->x) band++;
    }
    band = std::clamp(band, 0, LIGHTLEVELS - 1);
    l.lightband = band;
    lighttable_t *map = scalelight[band][scaleindex];
    // The distance from the start of colormaps picks the same light level inside the other table.
    if (l.extracolormap && l.extracolormap->colormap) map = l.extracolormap->colormap + (map - colormaps);
    l.colormap = map;
  }
}

// Hands the column to colfunc through the dc_ globals, so colfunc and dc_colormap have to be set
// before the call. Callers check yl <= yh, which keeps the pixel count positive.
void DrawWallColumn(INT32 texnum, INT32 column, INT32 yl, INT32 yh, fixed_t texturemid) {
  dc_yl = yl;
  dc_yh = yh;
  dc_texturemid = texturemid;
  dc_source = R_GetColumn(texnum, column);
  dc_texheight = textureheight[texnum] >> FRACBITS;
  colfunc();
  renderstats.columns++;
  renderstats.pixels += static_cast<size_t>(yh - yl + 1);
}

// Runs last in a column. The clip rows written here are for a later wall in this column, so
// MarkFFloorRows must already have read the old ones, and rw_scale must not have advanced yet.
void StepColumn() {
  for (INT32 i = 0; i < dc_numlights; i++) {
    dc_lightlist[i].height += dc_lightlist[i].heightstep;
    if (dc_lightlist[i].flags & FOF_SOLID) dc_lightlist[i].cutheight += dc_lightlist[i].cutheightstep;
  }
  for (INT32 i = 0; i < numffloors; i++) ffloor[i].frontpos += ffloor[i].frontstep;
  // Where a 3D floor's surface meets this wall, in whole precision and
  // rounded as the 3D floor's side on this wall is drawn (its first row
  // after the top's row, its last before the bottom's): the surface's
  // plane and the side then meet without a row between them.
  for (INT32 i = 0; i < numbackffloors; i++) {
    const INT64 row = INT64{centeryfrac} - FixedMul(ffloor[i].backheight, rw_scale);
    ffloor[i].bottomclip[rw_x] = static_cast<INT16>(std::clamp<INT64>(row >> FRACBITS, -32768, 32767));
    // A surface on row 50.0 exactly gives topclip 49 and bottomclip 50, so planes on either side
    // may use row 50. At 50.25 both are 50, and a plane above the eye starts at row 51.
    ffloor[i].topclip[rw_x] = static_cast<INT16>(std::clamp<INT64>((row - 1) >> FRACBITS, -32768, 32767));
  }
  rw_scale += rw_scalestep;
  topfrac += topstep;
  bottomfrac += bottomstep;
}

void R_RenderSegLoop() {
  for (; rw_x < rw_stopx; rw_x++) {
    const INT32 x = rw_x;
    // The top rounds up and the bottom rounds down, so a row belongs to the wall or to the plane,
    // not both. A top at 10.25 starts the wall on row 11 and leaves row 10 to the ceiling.
    INT32 yl = (topfrac + HEIGHTUNIT - 1) >> HEIGHTBITS;
    if (yl < ceilingclip[x] + 1) yl = ceilingclip[x] + 1;
    // Planes are marked against the clip rows left by earlier walls, so this has to come before
    // the wall parts below narrow them.
    if (markceiling) MarkRows(ceilingplane, x, ceilingclip[x] + 1, std::min(yl - 1, floorclip[x] - 1));

    INT32 yh = bottomfrac >> HEIGHTBITS;
    if (yh >= floorclip[x]) yh = floorclip[x] - 1;
    if (markfloor && floorplane) MarkRows(floorplane, x, std::max<INT32>(yh, ceilingclip[x]) + 1, floorclip[x] - 1);

    if (numffloors) MarkFFloorRows(x);

    // Masking the fine angle keeps the index inside the tangent table; the
    // tangent repeats every half turn, so the value is the same.
    const angle_t fine = ((rw_centerangle + xtoviewangle[x]) >> ANGLETOFINESHIFT) & (FINETANGENT_SIZE - 1);
    // The column wraps with the texture's width, so the offset may wrap too.
    const INT32 texturecolumn = FixedWrap(INT64{rw_offset} - FixedMul(finetangent[fine], rw_distance)) >> FRACBITS;
    if (segtextured) {
      // Very near walls exceed the light table and use its last entry; the later max keeps a
      // negative scale from indexing before it.
      const INT32 index = std::min(rw_scale >> LIGHTSCALESHIFT, MAXLIGHTSCALE - 1);
      dc_colormap = walllights[std::max(index, 0)];
      if (frontsector->extracolormap && frontsector->extracolormap->colormap)
        dc_colormap = frontsector->extracolormap->colormap + (dc_colormap - colormaps);
      dc_x = x;
      // The texture step per screen row is the inverse of the scale: 0x20000, or 2.0, gives 32767,
      // about half a texel. The lower bound of 1 prevents a division by zero.
      dc_iscale = static_cast<fixed_t>(0xFFFFFFFFu / static_cast<UINT32>(std::max(rw_scale, 1)));
      if (dc_numlights) {
        ChooseLights(std::max(index, 0));
        colfunc = R_DrawColumnShadowed_8;
      }
    }
    frontscale[x] = rw_scale;

    // A wall whose bottom is above the view draws nothing; one ending on
    // row 0 still draws that row.
    const bool onscreen = yh >= 0 && yh < vid.height;
    if (midtexture) {
      if (yl <= yh && onscreen) DrawWallColumn(midtexture, texturecolumn, yl, yh, rw_midtexturemid);
      // Closes the column: later walls get yl of at least viewheight + 1 and yh of at most -2, so
      // they neither draw nor mark rows here.
      ceilingclip[x] = static_cast<INT16>(viewheight);
      floorclip[x] = -1;
    } else {
      if (toptexture) {
        // The edge is stepped even when nothing is drawn, or the following columns would use the
        // wrong row. The upper part comes before the lower one, which is then held below the new
        // ceilingclip.
        INT32 mid = pixhigh >> HEIGHTBITS;
        pixhigh += pixhighstep;
        if (mid >= floorclip[x]) mid = floorclip[x] - 1;
        if (mid >= yl && onscreen) {
          DrawWallColumn(toptexture, texturecolumn, yl, mid, rw_toptexturemid);
          ceilingclip[x] = static_cast<INT16>(mid);
        } else {
          ceilingclip[x] = static_cast<INT16>(yl - 1);
        }
      } else if (markceiling) {
        // Without an upper part the clip moves just when the ceiling was marked. Otherwise those
        // rows stay open for a wall stored later.
        ceilingclip[x] = static_cast<INT16>(yl - 1);
      }
      if (bottomtexture) {
        INT32 mid = (pixlow + HEIGHTUNIT - 1) >> HEIGHTBITS;
        pixlow += pixlowstep;
        // Where the upper and lower parts would overlap, the upper one keeps its rows.
        if (mid <= ceilingclip[x]) mid = ceilingclip[x] + 1;
        if (mid <= yh && onscreen) {
          DrawWallColumn(bottomtexture, texturecolumn, mid, yh, rw_bottomtexturemid);
          floorclip[x] = static_cast<INT16>(mid);
        } else {
          floorclip[x] = static_cast<INT16>(yh + 1);
        }
      } else if (markfloor) {
        floorclip[x] = static_cast<INT16>(yh + 1);
      }
    }
    if (maskedtexture || numthicksides) maskedtexturecol[x] = static_cast<INT16>(texturecolumn);
    StepColumn();
  }
}

// Copies the clip rows as they stand after the column loop, so the record keeps what this wall and
// those before it left open. Pointers already set to a fixed array are kept.
void FinishRecord(drawseg_t *ds, INT32 start, INT32 stop) {
  const size_t width = static_cast<size_t>(stop - start + 1);
  if (((ds->silhouette & SIL_TOP) || maskedtexture) && !ds->sprtopclip) {
    std::memcpy(lastopening, ceilingclip + start, width * sizeof(INT16));
    ds->sprtopclip = lastopening - start;
    lastopening += width;
  }
  if (((ds->silhouette & SIL_BOTTOM) || maskedtexture) && !ds->sprbottomclip) {
    std::memcpy(lastopening, floorclip + start, width * sizeof(INT16));
    ds->sprbottomclip = lastopening - start;
    lastopening += width;
  }
  if (maskedtexture && !(ds->silhouette & SIL_TOP)) {
    ds->silhouette |= SIL_TOP;
    // A masked middle gets the same extreme heights as a solid wall in SetupOneSided. Thick sides
    // without a middle get the opposite ones.
    ds->tsilheight = sidedef->midtexture ? INT32_MIN : INT32_MAX;
  }
  if (maskedtexture && !(ds->silhouette & SIL_BOTTOM)) {
    ds->silhouette |= SIL_BOTTOM;
    ds->bsilheight = sidedef->midtexture ? INT32_MAX : INT32_MIN;
  }
}

}  // namespace

// Starts the pools over without freeing them. Wall records made before this call point into memory
// that will be overwritten, so they must no longer be used.
void R_ResetWallPools() {
  lastopening = openings;
  frontscalepool.Reset();
  ffloorplanepool.Reset();
  thicksidepool.Reset();
}

// Sets up and draws one span. The order matters: room is made first, then heights are compared at
// full precision, then reduced to 12 fraction bits and projected, and the planes are fetched
// before the loop marks them. ds_p advances at the end, so the record counts once it is complete.
void R_StoreWallRange(INT32 start, INT32 stop) {
  if (start > stop || start < 0 || stop >= viewwidth) return;
  // Both growth steps come before `ds` is taken, as growing may move the records.
  if (static_cast<size_t>(ds_p - drawsegs) >= maxdrawsegs) GrowDrawSegs();
  rw_x = start;
  rw_stopx = stop + 1;
  // TakeColumns and FinishRecord together use at most three arrays of this width, so four leaves
  // room to spare.
  EnsureOpenings(static_cast<size_t>(rw_stopx - start) * 4);

  sidedef = curline->sidedef;
  linedef = curline->linedef;

  rw_normalangle = curline->angle + ANGLE_90;
  angle_t offsetangle = rw_normalangle - rw_angle1;
  if (offsetangle > ANGLE_180) offsetangle = 0u - offsetangle;
  const fixed_t hyp = R_PointToDist(curline->v1->x, curline->v1->y);
  // The distance at right angles to the wall's line is the distance to its first vertex times the
  // cosine of the angle between them, read here as the sine of the remainder to 90 degrees.
  rw_distance = offsetangle <= ANGLE_90 ? FixedMul(hyp, finesine[(ANGLE_90 - offsetangle) >> ANGLETOFINESHIFT])
                                        : FixedMul(hyp, finesine[0]);

  drawseg_t *ds = ds_p;
  ds->curline = curline;
  ds->x1 = start;
  ds->x2 = stop;
  rw_scale = ds->scale1 = R_ScaleFromGlobalAngle(viewangle + xtoviewangle[start]);
  if (stop > start) {
    ds->scale2 = R_ScaleFromGlobalAngle(viewangle + xtoviewangle[stop]);
    // The scale is worked out at both ends and stepped between them. From 0x10000 at the first
    // column to 0x18000 eight columns later, the step is 4096.
    ds->scalestep = rw_scalestep = (ds->scale2 - ds->scale1) / (stop - start);
  } else {
    ds->scale2 = ds->scale1;
    ds->scalestep = 0;
  }

  worldtop = HeightDiff(frontsector->ceilingheight, viewz);
  worldbottom = HeightDiff(frontsector->floorheight, viewz);
  midtexture = toptexture = bottomtexture = 0;
  maskedtexture = false;
  maskedtexturecol = nullptr;
  rw_toptexturemid = rw_bottomtexturemid = 0;
  ds->maskedtexturecol = ds->thicksidecol = nullptr;
  ds->numthicksides = numthicksides = 0;
  ds->tsilheight = 0;
  ds->thicksides = nullptr;
  numbackffloors = 0;
  for (INT32 i = 0; i < numffloors; i++) ffloor[i].frontfrac = HeightDiff(ffloor[i].height, viewz);

  if (!backsector) SetupOneSided(ds);
  else SetupTwoSided(ds);

  segtextured = midtexture || toptexture || bottomtexture || maskedtexture || numthicksides;
  if (segtextured) SetupTextureOffset(hyp);

  if (frontsector->fakeheightsec == -1) {
    // A floor at or above the eye and a ceiling at or below it cannot be seen. A sky ceiling is
    // still marked.
    if (frontsector->floorheight >= viewz) markfloor = false;
    if (frontsector->ceilingheight <= viewz && frontsector->ceilingpic != skyflatnum) markceiling = false;
  }

  // Four fraction bits are given up to leave room for large rows. With the centre at row 100 and a
  // ceiling 64 units above the eye at scale 1.0, RowFrac gives 36 << 12, which is row 36.
  worldtop >>= 4;
  worldbottom >>= 4;
  topstep = -FixedMul(rw_scalestep, worldtop);
  topfrac = RowFrac(worldtop);
  bottomstep = -FixedMul(rw_scalestep, worldbottom);
  bottomfrac = RowFrac(worldbottom);

  SetupWallLights();
  SetupFFloorProjection();

  if (backsector) {
    worldhigh >>= 4;
    worldlow >>= 4;
    if (worldhigh < worldtop) {
      pixhigh = RowFrac(worldhigh);
      pixhighstep = -FixedMul(rw_scalestep, worldhigh);
    }
    if (worldlow > worldbottom) {
      pixlow = RowFrac(worldlow);
      pixlowstep = -FixedMul(rw_scalestep, worldlow);
    }
    if (frontsector->ffloors || backsector->ffloors) SetupBackSurfaces();
    // Holds the largest number of back surfaces a wall has had so far; it is not lowered here.
    ffloorslotswritten = std::max(ffloorslotswritten, numbackffloors);
  }

  SetupPlanes(ds);
  R_RenderSegLoop();
  // Undoes the switch to the shadowed drawer that R_RenderSegLoop makes for lit walls, so the next
  // wall starts with the normal one.
  colfunc = wallcolfunc ? wallcolfunc : walldrawerfunc;

  FinishRecord(ds, start, stop);
  renderstats.openings_hw = std::max(renderstats.openings_hw, static_cast<size_t>(lastopening - openings));
  ds_p++;
  renderstats.drawsegs++;
}
