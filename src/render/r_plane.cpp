// Visplanes: the rows of each floor and ceiling surface that the walls left
// open, collected per column and drawn afterwards as horizontal spans.
#include "r_plane.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "console.h"
#include "d_net.h"
#include "g_game.h"
#include "i_system.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_draw.h"
#include "r_main.h"
#include "r_segs_internal.h"
#include "r_sky.h"
#include "v_video.h"
#include "z_zone.h"

visplane_t *visplanes[MAXVISPLANES];
visplane_t *floorplane = nullptr, *ceilingplane = nullptr;

namespace {

// Records are never freed: each pass hands them out again in order, so
// that clearing the planes touches none of them.
std::vector<std::unique_ptr<visplane_t>> planestore;
size_t planesused = 0;

// Span distances cached per row for the plane height they were computed
// for; a row is valid only when its stamp is the current one, so that a
// plane at height 0 is never mistaken for an empty entry.
fixed_t cachedheight[MAXVIDHEIGHT];
fixed_t cacheddistance[MAXVIDHEIGHT];
fixed_t cachedxstep[MAXVIDHEIGHT];
fixed_t cachedystep[MAXVIDHEIGHT];
UINT32 cachedstamp[MAXVIDHEIGHT];
UINT32 cachestamp = 1;

fixed_t basexscale, baseyscale;
angle_t baseangle;  // the angle the base scales belong to

INT32 spanstart[MAXVIDHEIGHT];

visplane_t *currentplane;
fixed_t planeheight;
lighttable_t **planezlight;
fixed_t xoffs, yoffs;
bool itswater;
INT32 wtofs;

// A flat lump shorter than a 64 x 64 flat is drawn from this copy, its
// missing rows palette index 0.
std::vector<UINT8> shortflat;

constexpr INT32 ANGLETOSKYSHIFT = 22;

// The rows of an empty column.
constexpr INT32 EMPTYTOP = 0xFFFF, EMPTYBOTTOM = 0;

fixed_t WrapAdd(fixed_t a, fixed_t b) { return FixedWrap(INT64{a} + b); }

void ClearCache() {
  if (++cachestamp == 0) {
    std::fill(std::begin(cachedstamp), std::end(cachedstamp), 0u);
    cachestamp = 1;
  }
}

void SetBaseScales(angle_t angle) {
  const angle_t a = (angle - ANGLE_90) >> ANGLETOFINESHIFT;
  basexscale = FixedDiv(finecosine[a], centerxfrac);
  baseyscale = -FixedDiv(finesine[a], centerxfrac);
  baseangle = angle;
}

UINT32 Bucket(INT32 picnum, fixed_t height, INT32 lightlevel) {
  return (static_cast<UINT32>(picnum) * 3u + static_cast<UINT32>(height) * 7u + static_cast<UINT32>(lightlevel)) &
         (MAXVISPLANES - 1);
}

// Clears the words of `filled` covering columns x1 .. x2.
void ClearWords(visplane_t *pl, INT32 x1, INT32 x2) {
  if (x1 > x2) return;
  std::fill(pl->filled + (x1 >> 6), pl->filled + (x2 >> 6) + 1, UINT64{0});
}

// Widens the plane to columns x1 .. x2. Only the words of `filled` over
// minx .. maxx are ever read, so a word is cleared when the plane first
// reaches it rather than every word of every new plane.
void Widen(visplane_t *pl, INT32 x1, INT32 x2) {
  if (pl->minx > pl->maxx) {
    ClearWords(pl, x1, x2);
  } else {
    const INT32 firstword = pl->minx >> 6, lastword = pl->maxx >> 6;
    if ((x1 >> 6) < firstword) ClearWords(pl, x1, (firstword << 6) - 1);
    if ((x2 >> 6) > lastword) ClearWords(pl, (lastword + 1) << 6, x2);
  }
  pl->minx = std::min(pl->minx, x1);
  pl->maxx = std::max(pl->maxx, x2);
}

// The first column from x to last whose filled bit is `set`, or last + 1.
INT32 NextColumn(const visplane_t *pl, INT32 x, INT32 last, bool set) {
  while (x <= last) {
    UINT64 word = pl->filled[x >> 6];
    if (!set) word = ~word;
    word &= ~UINT64{0} << (x & 63);
    if (word) return std::min((x & ~63) + std::countr_zero(word), last + 1);
    x = (x | 63) + 1;
  }
  return last + 1;
}

// The first filled column from x on, or maxx + 1.
INT32 NextFilled(const visplane_t *pl, INT32 x) { return NextColumn(pl, x, pl->maxx, true); }

// The planes without a 3D floor by their parameters, the newest first, so
// that finding one does not walk a bucket's whole chain (the bucket formula
// puts many planes of a level in few buckets). An entry is valid in the pass
// whose stamp it carries.
struct PlaneKey {
  fixed_t height;
  INT32 picnum, lightlevel;
  fixed_t xorigin, yorigin;
  const extracolormap_t *colormap;
  fixed_t viewz;
  angle_t viewangle;

  bool operator==(const PlaneKey &) const = default;
};

PlaneKey KeyOf(const visplane_t *pl) {
  return {pl->height, pl->picnum, pl->lightlevel, pl->xorigin, pl->yorigin, pl->extracolormap, pl->viewz, pl->viewangle};
}

// Each field times its own odd constant, summed, then mixed once: the
// products are independent of one another, where a chain of mixing steps
// made every look-up wait on eight of them in turn.
UINT32 HashOf(const PlaneKey &k) {
  UINT32 h = static_cast<UINT32>(k.height) * 0x9E3779B1u + static_cast<UINT32>(k.picnum) * 0x85EBCA77u +
             static_cast<UINT32>(k.lightlevel) * 0xC2B2AE3Du + static_cast<UINT32>(k.xorigin) * 0x27D4EB2Fu +
             static_cast<UINT32>(k.yorigin) * 0x165667B1u +
             static_cast<UINT32>(reinterpret_cast<uintptr_t>(k.colormap) >> 4) * 0xD3A2646Du +
             static_cast<UINT32>(k.viewz) * 0xFD7046C5u + k.viewangle * 0xB55A4F09u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

struct PlaneIndexEntry {
  PlaneKey key;
  visplane_t *plane;
  UINT32 stamp;
};
std::vector<PlaneIndexEntry> planeindex(1024);
UINT32 planeindexstamp = 1;
size_t planeindexcount = 0;

void ClearPlaneIndex() {
  planeindexcount = 0;
  if (++planeindexstamp == 0) {
    for (PlaneIndexEntry &e : planeindex) e.stamp = 0;
    planeindexstamp = 1;
  }
}

visplane_t *FindIndexed(const PlaneKey &key) {
  const size_t mask = planeindex.size() - 1;
  for (size_t i = HashOf(key) & mask;; i = (i + 1) & mask) {
    const PlaneIndexEntry &e = planeindex[i];
    if (e.stamp != planeindexstamp) return nullptr;
    if (e.key == key) return e.plane;
  }
}

void InsertIndexed(visplane_t *pl);

void GrowPlaneIndex() {
  std::vector<PlaneIndexEntry> old(planeindex.size() * 2);
  old.swap(planeindex);
  renderstats.allocations++;
  const UINT32 stamp = planeindexstamp;
  ClearPlaneIndex();
  for (const PlaneIndexEntry &e : old)
    if (e.stamp == stamp) InsertIndexed(e.plane);
}

// A newer plane with the same parameters takes the older one's entry: the
// bucket search finds the newest first too.
void InsertIndexed(visplane_t *pl) {
  if ((planeindexcount + 1) * 2 > planeindex.size()) GrowPlaneIndex();
  const PlaneKey key = KeyOf(pl);
  const size_t mask = planeindex.size() - 1;
  for (size_t i = HashOf(key) & mask;; i = (i + 1) & mask) {
    PlaneIndexEntry &e = planeindex[i];
    if (e.stamp != planeindexstamp) {
      e = {key, pl, planeindexstamp};
      planeindexcount++;
      return;
    }
    if (e.key == key) {
      e.plane = pl;
      return;
    }
  }
}

visplane_t *NewVisplane(UINT32 bucket) {
  if (planesused == planestore.size()) {
    planestore.push_back(std::make_unique<visplane_t>());
    if (!planestore.back()) I_Error("%s: Out of memory", "new_visplane");
    renderstats.allocations++;
  }
  visplane_t *pl = planestore[planesused++].get();
  pl->next = visplanes[bucket];
  visplanes[bucket] = pl;
  pl->pass = portalrender;
  renderstats.visplanes++;
  return pl;
}

struct FlatSize {
  size_t bytes;
  UINT32 mask, xshift, yshift, shiftup;
};
constexpr FlatSize FLAT_SIZES[] = {
    {1024, 0x3E0, 27, 22, 11},      {16384, 0x3F80, 25, 18, 9},     {65536, 0xFF00, 24, 16, 8},
    {262144, 0x3FE00, 23, 14, 7},   {1048576, 0xFFC00, 22, 12, 6},  {4194304, 0x3FF800, 21, 10, 5},
};
constexpr FlatSize FLAT64{4096, 0xFC0, 26, 20, 10};

// Loads the plane's flat and chooses its addressing by the lump's length.
UINT8 *LoadFlat(INT32 picnum) {
  const lumpnum_t lump = levelflats[picnum].lumpnum;
  auto *data = static_cast<UINT8 *>(W_CacheLumpNum(lump, ZT_STATIC));
  const size_t length = W_LumpLength(lump);
  FlatSize size = FLAT64;
  for (const FlatSize &s : FLAT_SIZES)
    if (s.bytes == length) size = s;
  nflatmask = size.mask;
  nflatxshift = size.xshift;
  nflatyshift = size.yshift;
  nflatshiftup = size.shiftup;
  if (length >= size.bytes || !data) return data;
  shortflat.assign(FLAT64.bytes, 0);
  std::memcpy(shortflat.data(), data, length);
  return shortflat.data();
}

void DrawSkyPlane(visplane_t *pl) {
  if (!viewsky) {
    skyVisible = true;
    return;
  }
  if (skytexture < 0 || skytexture >= numtextures) return;
  dc_iscale = skyscale;
  dc_colormap = colormaps;
  dc_texturemid = skytexturemid;
  dc_texheight = textureheight[skytexture] >> FRACBITS;
  for (INT32 x = NextFilled(pl, pl->minx); x <= pl->maxx; x = NextFilled(pl, x + 1)) {
    dc_yl = pl->rows[x].top;
    dc_yh = pl->rows[x].bottom;
    dc_x = x;
    dc_source = R_GetColumn(skytexture, static_cast<INT32>((viewangle + xtoviewangle[x]) >> ANGLETOSKYSHIFT));
    wallcolfunc();
    renderstats.columns++;
    renderstats.pixels += static_cast<size_t>(dc_yh - dc_yl + 1);
  }
}

// The translucency table for a 3D floor's alpha; null when it is not drawn.
// Opaque ones use the splat drawer.
UINT8 *TranslucencyFor(INT32 alpha) {
  static constexpr INT32 limits[] = {12, 38, 64, 89, 115, 140, 166, 192, 217, 243};
  if (alpha < limits[0]) return nullptr;
  for (INT32 i = 1; i < 10; i++)
    if (alpha < limits[i]) return transtables + static_cast<size_t>(10 - i - 1) * TRANSTABLESIZE;
  return transtables;
}

// Another 3D floor of the target hides this extra plane inside itself.
bool HiddenExtraPlane(const visplane_t *pl) {
  const ffloor_t *f = pl->ffloor;
  if (!(f->flags & FOF_CUTEXTRA) || !(f->flags & FOF_EXTRA) || !f->target) return false;
  for (const ffloor_t *g = f->target->ffloors; g; g = g->next) {
    if (g == f || !(g->flags & FOF_EXTRA)) continue;
    if ((g->flags & (FOF_SWIMMABLE | FOF_FOG)) != (f->flags & (FOF_SWIMMABLE | FOF_FOG))) continue;
    if (pl->height > *g->bottomheight && pl->height < *g->topheight) return true;
  }
  return false;
}

// Chooses the drawer for a 3D-floor plane; false when it is not drawn.
bool SetupFFloorDrawer(visplane_t *pl, INT32 *band) {
  const ffloor_t *f = pl->ffloor;
  if (HiddenExtraPlane(pl)) return false;
  if (f->flags & FOF_TRANSLUCENT) {
    if (f->alpha < 12) return false;
    if (f->alpha >= 243) {
      spanfunc = splatfunc;
    } else {
      spanfunc = R_DrawTranslucentSpan_8;
      ds_transmap = TranslucencyFor(f->alpha);
    }
    *band = (pl->extracolormap && pl->extracolormap->fog) ? pl->lightlevel >> LIGHTSEGSHIFT : LIGHTLEVELS - 1;
  } else if (f->flags & FOF_FOG) {
    spanfunc = R_DrawFogSpan_8;
  }
  if (f->flags & FOF_RIPPLE) {
    itswater = true;
    if (spanfunc == R_DrawTranslucentSpan_8) {
      spanfunc = R_DrawTranslucentWaterSpan_8;
      R_PlaneBounds(pl);
      // Only the view's own rows are copied, so that the second split view
      // never reads past the screen.
      const INT32 top = std::max<INT32>(static_cast<INT32>(pl->miny) - 8, 0);
      const INT32 bottom = std::min<INT32>(static_cast<INT32>(pl->maxy) + 8, viewheight);
      if (bottom > top) {
        const INT32 offset = viewwindowy;
        VID_BlitLinearScreen(screens[0] + static_cast<size_t>(top + offset) * vid.width,
                             screens[1] + static_cast<size_t>(top) * vid.width, vid.width, bottom - top, vid.width,
                             vid.width);
      }
    }
  }
  return true;
}

// The 3D-floor slots' clip rows back to the open view. Walls write only the
// first few slots, so only those are reset, unless the view's size or the
// console's edge changed since the last reset.
void ResetFFloorClips(INT16 top) {
  static INT32 resetwidth = -1, resetheight = -1;
  static INT16 resettop = -1;
  INT32 slots = std::min(ffloorslotswritten, MAXFFLOORS);
  if (resetwidth != viewwidth || resetheight != viewheight || resettop != top) {
    slots = MAXFFLOORS;
    resetwidth = viewwidth;
    resetheight = viewheight;
    resettop = top;
  }
  for (INT32 i = 0; i < slots; i++) {
    std::fill(ffloor[i].bottomclip, ffloor[i].bottomclip + viewwidth, static_cast<INT16>(viewheight));
    std::fill(ffloor[i].topclip, ffloor[i].topclip + viewwidth, top);
  }
  ffloorslotswritten = 0;
}

}  // namespace

void R_InitPlanes() {}

void R_ClearPlanes() {
  const INT16 top = static_cast<INT16>(con_clipviewtop);
  for (INT32 x = 0; x < viewwidth; x++) {
    frontscale[x] = INT32_MAX;
    ceilingclip[x] = top;
    floorclip[x] = static_cast<INT16>(viewheight);
    negonearray[x] = -1;
  }
  ResetFFloorClips(top);
  numffloors = 0;

  std::fill(std::begin(visplanes), std::end(visplanes), nullptr);
  planesused = 0;

  R_ResetWallPools();
  ClearPlaneIndex();
  ClearCache();
  SetBaseScales(viewangle);
}

visplane_t *R_FindPlane(fixed_t height, INT32 picnum, INT32 lightlevel, fixed_t xoff, fixed_t yoff, angle_t rotation,
                        extracolormap_t *planecolormap, ffloor_t *pfloor) {
  if (rotation) {
    const fixed_t c = finecosine[rotation >> ANGLETOFINESHIFT], s = finesine[rotation >> ANGLETOFINESHIFT];
    xoff = FixedWrap(INT64{xoff} + FixedMul(viewx, c) - FixedMul(viewy, s));
    yoff = FixedWrap(INT64{yoff} - FixedMul(viewx, s) - FixedMul(viewy, c));
  } else {
    xoff = WrapAdd(xoff, viewx);
    yoff = FixedWrap(INT64{yoff} - viewy);
  }
  if (pfloor && picnum == skyflatnum) {
    height = 0;
    lightlevel = 0;
  }

  const UINT32 bucket = Bucket(picnum, height, lightlevel);
  if (!pfloor) {
    visplane_t *check = FindIndexed({height, picnum, lightlevel, xoff, yoff, planecolormap, viewz, viewangle});
    if (check) return check;
  }

  visplane_t *pl = NewVisplane(bucket);
  pl->height = height;
  pl->picnum = picnum;
  pl->lightlevel = lightlevel;
  pl->minx = vid.width;
  pl->maxx = -1;
  pl->xorigin = xoff;
  pl->yorigin = yoff;
  pl->extracolormap = planecolormap;
  pl->viewz = viewz;
  pl->viewangle = viewangle + rotation;
  pl->rotation = rotation;
  pl->ffloor = pfloor;
  if (!pfloor) InsertIndexed(pl);
  return pl;
}

visplane_t *R_CheckPlane(visplane_t *pl, INT32 start, INT32 stop) {
  const INT32 intrl = std::max(start, pl->minx), intrh = std::min(stop, pl->maxx);
  const INT32 unionl = std::min(start, pl->minx), unionh = std::max(stop, pl->maxx);
  if (NextColumn(pl, intrl, intrh, true) > intrh) {
    Widen(pl, unionl, unionh);
    return pl;
  }

  visplane_t *np = NewVisplane(Bucket(pl->picnum, pl->height, pl->lightlevel));
  np->height = pl->height;
  np->picnum = pl->picnum;
  np->lightlevel = pl->lightlevel;
  np->xorigin = pl->xorigin;
  np->yorigin = pl->yorigin;
  np->extracolormap = pl->extracolormap;
  np->ffloor = pl->ffloor;
  np->viewz = pl->viewz;
  np->viewangle = pl->viewangle;
  np->rotation = pl->rotation;
  np->minx = vid.width;
  np->maxx = -1;
  Widen(np, start, stop);
  if (!np->ffloor) InsertIndexed(np);
  return np;
}

void R_ExpandPlane(visplane_t *pl, INT32 start, INT32 stop) { Widen(pl, start, stop); }

void R_PlaneBounds(visplane_t *plane) {
  UINT32 hi = 0, low = 0xFFFF;
  for (INT32 x = NextFilled(plane, plane->minx); x <= plane->maxx; x = NextFilled(plane, x + 1)) {
    low = std::min<UINT32>(low, plane->rows[x].top);
    hi = std::max<UINT32>(hi, plane->rows[x].bottom);
  }
  plane->miny = low;
  plane->maxy = hi;
}

void R_MapPlane(INT32 y, INT32 x1, INT32 x2) {
  if (x1 >= vid.width) x1 = vid.width - 1;
  if (y < 0 || y >= viewheight || x1 > x2) return;

  fixed_t distance;
  if (cachedstamp[y] == cachestamp && cachedheight[y] == planeheight) {
    distance = cacheddistance[y];
    ds_xstep = cachedxstep[y];
    ds_ystep = cachedystep[y];
  } else {
    distance = FixedMul(planeheight, yslope[y]);
    ds_xstep = FixedMul(distance, basexscale);
    ds_ystep = FixedMul(distance, baseyscale);
    cachedstamp[y] = cachestamp;
    cachedheight[y] = planeheight;
    cacheddistance[y] = distance;
    cachedxstep[y] = ds_xstep;
    cachedystep[y] = ds_ystep;
  }

  const fixed_t length = FixedMul(distance, distscale[x1]);
  const angle_t angle = (currentplane->viewangle + xtoviewangle[x1]) >> ANGLETOFINESHIFT;
  ds_xfrac = WrapAdd(xoffs, FixedMul(finecosine[angle], length));
  ds_yfrac = FixedWrap(INT64{yoffs} - FixedMul(finesine[angle], length));

  if (itswater) {
    const fixed_t wave = finesine[((distance >> 9) + wtofs) & FINEMASK];
    bgofs = FixedDiv(wave, (distance >> 11) + FRACUNIT) >> FRACBITS;
    const angle_t a2 = (angle + 2048) & FINEMASK;
    ds_xfrac = WrapAdd(ds_xfrac, FixedMul(finecosine[a2], bgofs << FRACBITS));
    ds_yfrac = WrapAdd(ds_yfrac, FixedMul(finesine[a2], bgofs << FRACBITS));
    bgofs = std::clamp(bgofs, -y, viewheight - 1 - y);
  }

  UINT32 index = static_cast<UINT32>(distance) >> LIGHTZSHIFT;
  if (index >= MAXLIGHTZ) index = MAXLIGHTZ - 1;
  ds_colormap = planezlight[index];
  if (currentplane->extracolormap && currentplane->extracolormap->colormap)
    ds_colormap = currentplane->extracolormap->colormap + (ds_colormap - colormaps);

  ds_y = y;
  ds_x1 = x1;
  ds_x2 = x2;
  spanfunc();
  renderstats.spans++;
  renderstats.pixels += static_cast<size_t>(x2 - x1 + 1);
}

void R_MakeSpans(INT32 x, INT32 t1, INT32 b1, INT32 t2, INT32 b2) {
  const INT32 last = vid.height - 1;
  t1 = std::min(t1, last);
  b1 = std::min(b1, last);
  t2 = std::min(t2, last);
  b2 = std::min(b2, last);
  if (x - 1 >= vid.width) x = vid.width;

  while (t1 < t2 && t1 <= b1) {
    R_MapPlane(t1, spanstart[t1], x - 1);
    t1++;
  }
  while (b1 > b2 && b1 >= t1) {
    R_MapPlane(b1, spanstart[b1], x - 1);
    b1--;
  }
  while (t2 < t1 && t2 <= b2) spanstart[t2++] = x;
  while (b2 > b1 && b2 >= t2) spanstart[b2--] = x;
}

void R_DrawSinglePlane(visplane_t *pl) {
  if (pl->minx > pl->maxx) return;
  if (pl->picnum < 0 || static_cast<size_t>(pl->picnum) >= numlevelflats) return;
  itswater = false;
  spanfunc = basespanfunc;
  INT32 band = pl->lightlevel >> LIGHTSEGSHIFT;
  if (pl->ffloor && !SetupFFloorDrawer(pl, &band)) return;

  if (pl->viewangle != baseangle) {
    ClearCache();
    SetBaseScales(pl->viewangle);
  }

  currentplane = pl;
  ds_source = LoadFlat(pl->picnum);
  if (!ds_source) return;
  xoffs = pl->xorigin;
  yoffs = pl->yorigin;
  planeheight = static_cast<fixed_t>(std::min<INT64>(std::abs(INT64{pl->height} - pl->viewz), INT32_MAX));
  planezlight = zlight[std::clamp(band, 0, LIGHTLEVELS - 1)];

  // Each run of filled columns opens its spans from empty rows and closes
  // them into empty rows; a column with the same rows as the one before it
  // neither ends nor starts a span.
  const visplane_t::rows_t *rows = pl->rows;
  for (INT32 first = NextFilled(pl, pl->minx); first <= pl->maxx;) {
    const INT32 last = NextColumn(pl, first, pl->maxx, false) - 1;
    R_MakeSpans(first, EMPTYTOP, EMPTYBOTTOM, rows[first].top, rows[first].bottom);
    for (INT32 x = first + 1; x <= last; x++) {
      if (rows[x] == rows[x - 1]) continue;
      R_MakeSpans(x, rows[x - 1].top, rows[x - 1].bottom, rows[x].top, rows[x].bottom);
    }
    R_MakeSpans(last + 1, rows[last].top, rows[last].bottom, EMPTYTOP, EMPTYBOTTOM);
    first = NextFilled(pl, last + 1);
  }

  Z_ChangeTag(W_CacheLumpNum(levelflats[pl->picnum].lumpnum, ZT_STATIC), ZT_LOCKEDCACHE);
}

void R_DrawPlanes() {
  spanfunc = basespanfunc;
  wallcolfunc = walldrawerfunc;
  for (visplane_t *head : visplanes) {
    for (visplane_t *pl = head; pl; pl = pl->next) {
      // A portal pass keeps the planes of the passes before it, which are
      // drawn already and may lie under their masked things.
      if (pl->pass != portalrender) continue;
      if (pl->picnum == skyflatnum) {
        DrawSkyPlane(pl);
        continue;
      }
      if (pl->ffloor) continue;
      R_DrawSinglePlane(pl);
    }
  }
  waterofs = (leveltime & 1) << 14;
  wtofs = static_cast<INT32>((static_cast<UINT32>(leveltime) * 140u) & FINEMASK);
}
