// The masked stage of a pass: one list of draw nodes, farthest first, with
// each sprite slotted in front of what it is nearer than, and then the
// list drawn in order; sprites clipped against the walls in front of them.
#include "r_masked.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <new>
#include <vector>

#include "console.h"
#include "d_player.h"
#include "i_system.h"
#include "i_video.h"
#include "p_mobj.h"
#include "p_tick.h"
#include "r_draw.h"
#include "r_geometry.h"
#include "r_internal.h"
#include "r_main.h"
#include "r_patch.h"
#include "r_plane.h"
#include "r_segs.h"
#include "r_state.h"
#include "r_things.h"
#include "z_zone.h"

fixed_t spryscale = 0, sprtopscreen = 0, sprbotscreen = NOWINDOW;
fixed_t windowtop = NOWINDOW, windowbottom = NOWINDOW;
INT16 *mfloorclip = nullptr, *mceilingclip = nullptr;
INT32 column2s_length = 0;
const UINT8 *maskedcolumnend = nullptr;

namespace {

drawnode_t nodehead, nodebankhead;

void Unlink(drawnode_t *node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
}

void LinkBefore(drawnode_t *node, drawnode_t *before) {
  node->next = before;
  node->prev = before->prev;
  before->prev->next = node;
  before->prev = node;
}

// ---- Posts ----

// Calls visit(topdelta, pixels, length) for each post of a column; a post
// reaching past the end of its lump (when the end is known) ends it.
template <typename Visit>
void ForEachPost(const UINT8 *column, Visit &&visit) {
  INT32 prevdelta = -1;
  const UINT8 *p = column;
  for (;;) {
    if (maskedcolumnend && p >= maskedcolumnend) return;
    if (p[0] == POST_END) return;
    if (maskedcolumnend && p + 4 > maskedcolumnend) return;
    INT32 topdelta = p[0];
    // Tall patches: a delta not below the previous one continues from it.
    if (topdelta <= prevdelta) topdelta += prevdelta;
    prevdelta = topdelta;
    const INT32 length = p[1];
    if (maskedcolumnend && p + 3 + length > maskedcolumnend) return;
    visit(topdelta, p + 3, length);
    p += length + 4;
  }
}

// The rows of a post from its screen top and bottom, clipped to the window,
// the clip arrays and the view.
bool ClipPost(fixed_t top, fixed_t bottom) {
  dc_yl = static_cast<INT32>((INT64{top} + FRACUNIT - 1) >> FRACBITS);
  dc_yh = static_cast<INT32>((INT64{bottom} - 1) >> FRACBITS);
  if (windowtop != NOWINDOW && windowbottom != NOWINDOW) {
    if (windowtop > top) dc_yl = static_cast<INT32>((INT64{windowtop} + FRACUNIT - 1) >> FRACBITS);
    if (windowbottom < bottom) dc_yh = static_cast<INT32>((INT64{windowbottom} - 1) >> FRACBITS);
  }
  if (dc_yh >= mfloorclip[dc_x]) dc_yh = mfloorclip[dc_x] - 1;
  if (dc_yl <= mceilingclip[dc_x]) dc_yl = mceilingclip[dc_x] + 1;
  dc_yl = std::max(dc_yl, 0);
  dc_yh = std::min(dc_yh, viewheight - 1);
  return dc_yl <= dc_yh && dc_yl < viewheight && dc_yh > 0;
}

fixed_t Clamp64(INT64 v) { return static_cast<fixed_t>(std::clamp<INT64>(v, INT32_MIN, INT32_MAX)); }

// ---- Sprites ----

struct spriteclip_t {
  INT16 bot[MAXVIDWIDTH];
  INT16 top[MAXVIDWIDTH];
};
// The clip rows of the sprite being drawn: mfloorclip and mceilingclip
// point here, so the rows outlive the function that worked them out.
spriteclip_t spriteclip;

// ---- The wall records sprites are clipped against ----
//
// A view of a large level holds thousands of wall records and may hold
// thousands of sprites. Each masked stage indexes the records that can clip
// a sprite (those with a silhouette and its clip rows) by the bands of
// columns they cross, so a sprite reads only the records over its own
// columns. In a band the records stay newest first: the first of them that
// stands nearer than the sprite and covers a column gives that column its
// clip, so the order is what the clip rows depend on. The records farther
// than the sprite are skipped by a search rather than read: they come first
// in a band, newest first being farthest first in a front-to-back walk, and
// each band keeps the largest scale of its first so many records.

constexpr INT32 CLIPBANDS = 64;

struct bandrecord_t {
  drawseg_t *ds;
  fixed_t nearscale;  // the largest scale of the band's records up to this one
  INT32 silleft;      // the silhouette bits of this record and those after it
};

struct clipindex_t {
  INT32 bandwidth = 1;
  INT32 start[CLIPBANDS + 1] = {};  // band b's records are start[b] .. start[b + 1] - 1
  std::vector<bandrecord_t> records;
};
clipindex_t clipindex;

// The silhouette bits a record can clip with: a bit whose clip row is missing clips nothing.
INT32 UsableSilhouette(const drawseg_t *ds) {
  INT32 sil = 0;
  if ((ds->silhouette & SIL_BOTTOM) && ds->sprbottomclip) sil |= SIL_BOTTOM;
  if ((ds->silhouette & SIL_TOP) && ds->sprtopclip) sil |= SIL_TOP;
  return sil;
}

INT32 BandOf(INT32 x) { return std::clamp(x / clipindex.bandwidth, 0, CLIPBANDS - 1); }

void IndexWallRecords() {
  clipindex_t &ix = clipindex;
  ix.bandwidth = std::max(1, (std::max(viewwidth, vid.width) + CLIPBANDS - 1) / CLIPBANDS);
  INT32 count[CLIPBANDS] = {};
  for (const drawseg_t *ds = drawsegs; ds != ds_p; ++ds) {
    if (!UsableSilhouette(ds) || ds->x1 > ds->x2) continue;
    for (INT32 b = BandOf(ds->x1); b <= BandOf(ds->x2); b++) count[b]++;
  }
  ix.start[0] = 0;
  for (INT32 b = 0; b < CLIPBANDS; b++) ix.start[b + 1] = ix.start[b] + count[b];
  const size_t total = static_cast<size_t>(ix.start[CLIPBANDS]);
  if (total > ix.records.capacity()) renderstats.allocations++;
  ix.records.resize(total);
  INT32 fill[CLIPBANDS];
  std::copy(ix.start, ix.start + CLIPBANDS, fill);
  for (drawseg_t *ds = ds_p; ds != drawsegs;) {
    --ds;  // newest first
    if (!UsableSilhouette(ds) || ds->x1 > ds->x2) continue;
    const fixed_t scale = std::max(ds->scale1, ds->scale2);
    for (INT32 b = BandOf(ds->x1); b <= BandOf(ds->x2); b++) {
      const INT32 i = fill[b]++;
      const fixed_t before = i > ix.start[b] ? ix.records[static_cast<size_t>(i - 1)].nearscale : INT32_MIN;
      ix.records[static_cast<size_t>(i)] = {ds, std::max(before, scale), 0};
    }
  }
  for (INT32 b = 0; b < CLIPBANDS; b++) {
    INT32 after = 0;
    for (INT32 i = ix.start[b + 1]; i-- > ix.start[b];) {
      bandrecord_t &r = ix.records[static_cast<size_t>(i)];
      after |= UsableSilhouette(r.ds);
      r.silleft = after;
    }
  }
}

// Whether the record stands in front of the sprite, so that its silhouette clips it.
bool ClipsSprite(const drawseg_t *ds, const vissprite_t *spr) {
  const fixed_t lowscale = std::min(ds->scale1, ds->scale2), scale = std::max(ds->scale1, ds->scale2);
  return !(scale < spr->scale || (lowscale < spr->scale && !R_PointOnSegSide(spr->gx, spr->gy, ds->curline)));
}

// The sprite's columns lo .. hi inside one band.
void ClipInBand(INT32 band, INT32 lo, INT32 hi, const vissprite_t *spr, spriteclip_t &clip, bool silheights) {
  const clipindex_t &ix = clipindex;
  const bandrecord_t *first = ix.records.data() + ix.start[band];
  const bandrecord_t *last = ix.records.data() + ix.start[band + 1];
  first = std::partition_point(first, last, [&](const bandrecord_t &r) { return r.nearscale < spr->scale; });
  INT32 botleft = hi - lo + 1, topleft = hi - lo + 1;
  for (const bandrecord_t *r = first; r != last; ++r) {
    const INT32 need = (botleft ? SIL_BOTTOM : 0) | (topleft ? SIL_TOP : 0);
    if (!(need & r->silleft)) return;
    const drawseg_t *ds = r->ds;
    if (ds->x1 > hi || ds->x2 < lo || !(need & UsableSilhouette(ds)) || !ClipsSprite(ds, spr)) continue;
    INT32 sil = UsableSilhouette(ds);
    if (silheights) {
      if (spr->gz >= ds->bsilheight) sil &= ~SIL_BOTTOM;
      if (spr->gzt <= ds->tsilheight) sil &= ~SIL_TOP;
    }
    const INT32 r1 = std::max(ds->x1, lo), r2 = std::min(ds->x2, hi);
    if (sil & SIL_BOTTOM)
      for (INT32 x = r1; x <= r2; x++)
        if (clip.bot[x] == -2) {
          clip.bot[x] = ds->sprbottomclip[x];
          botleft -= clip.bot[x] != -2;  // a row of -2 leaves the column to the records after
        }
    if (sil & SIL_TOP)
      for (INT32 x = r1; x <= r2; x++)
        if (clip.top[x] == -2) {
          clip.top[x] = ds->sprtopclip[x];
          topleft -= clip.top[x] != -2;
        }
  }
}

void ClipAgainstWalls(const vissprite_t *spr, spriteclip_t &clip, bool silheights) {
  if (spr->x1 > spr->x2) return;
  const INT32 b1 = BandOf(spr->x1), b2 = BandOf(spr->x2);
  for (INT32 b = b1; b <= b2; b++) {
    const INT32 lo = b == b1 ? spr->x1 : b * clipindex.bandwidth;
    const INT32 hi = b == b2 ? spr->x2 : (b + 1) * clipindex.bandwidth - 1;
    ClipInBand(b, lo, hi, spr, clip, silheights);
  }
}

void ClipAgainstFakeFloors(const vissprite_t *spr, spriteclip_t &clip) {
  if (spr->heightsec == -1) return;
  const sector_t *viewsec = (viewplayer && viewplayer->mo && viewplayer->mo->subsector)
                                ? viewplayer->mo->subsector->sector
                                : nullptr;
  const sector_t *p = (viewsec && viewsec->fakeheightsec != -1) ? &sectors[viewsec->fakeheightsec] : nullptr;
  const sector_t &h = sectors[spr->heightsec];
  auto lower = [&](INT32 row) {
    for (INT32 x = spr->x1; x <= spr->x2; x++)
      if (clip.bot[x] == -2 || row < clip.bot[x]) clip.bot[x] = static_cast<INT16>(row);
  };
  auto raise = [&](INT32 row) {
    for (INT32 x = spr->x1; x <= spr->x2; x++)
      if (clip.top[x] == -2 || row > clip.top[x]) clip.top[x] = static_cast<INT16>(row);
  };
  if (spr->gz < h.floorheight) {
    const fixed_t row = Clamp64(INT64{centeryfrac} - FixedMul(h.floorheight - viewz, spr->scale));
    if (row >= 0 && (row >> FRACBITS) < viewheight) {
      if (h.floorheight <= viewz || (p && viewz > p->floorheight)) lower(row >> FRACBITS);
      else raise(row >> FRACBITS);
    }
  }
  if (spr->gzt > h.ceilingheight) {
    const fixed_t row = Clamp64(INT64{centeryfrac} - FixedMul(h.ceilingheight - viewz, spr->scale));
    if (row >= 0 && (row >> FRACBITS) < viewheight) {
      if (!p || viewz < p->ceilingheight) raise(row >> FRACBITS);
      else lower(row >> FRACBITS);
    }
  }
}

void FinishClip(const vissprite_t *spr, spriteclip_t &clip) {
  for (INT32 x = spr->x1; x <= spr->x2; x++) {
    if (clip.bot[x] == -2) clip.bot[x] = static_cast<INT16>(viewheight);
    if (clip.top[x] == -2) clip.top[x] = static_cast<INT16>(con_clipviewtop);
    // A portal pass draws only where its portal is seen: sprites of the
    // passes before it are drawn again there, over the portal's place,
    // and nowhere else.
    if (x < portalclipstart || x > portalclipend) {
      clip.bot[x] = -1;
      clip.top[x] = static_cast<INT16>(viewheight);
    }
  }
  mfloorclip = clip.bot;
  mceilingclip = clip.top;
}

// The sprite's lump with its size known, or null.
const patch_t *SpritePatch(lumpnum_t lump, size_t *size) {
  if (lump == LUMPERROR) return nullptr;
  *size = W_LumpLength(lump);
  if (*size <= PATCH_HEADER_SIZE) return nullptr;
  const auto *patch = static_cast<const patch_t *>(W_CacheLumpNum(lump, ZT_LOCKEDCACHE));
  if (!patch || patch->width <= 0 || PATCH_HEADER_SIZE + 4 * static_cast<size_t>(patch->width) > *size) return nullptr;
  return patch;
}

void ChooseSpriteDrawer(const vissprite_t *vis) {
  colfunc = basecolfunc;
  dc_colormap = vis->colormap;
  const mobj_t *mo = vis->mobj;
  if (mo && (mo->flags & MF_BOSS) && (mo->flags2 & MF2_FRET) && (leveltime & 1)) {
    colfunc = transcolfunc;
    const INT32 kind = mo->type == MT_DREADNOUGHT ? TC_ALLWHITE : mo->type == ZA_REDERIRIRU_ZAVURE ? TC_METALRACER : TC_BOSS;
    dc_translation = R_GetTranslationColormap(kind, 0, GTC_CACHE);
  } else if (mo && mo->color) {
    colfunc = vis->transmap ? transtransfunc : transcolfunc;
    dc_transmap = vis->transmap;
    const bool skinned = mo->skin && mo->sprite == SPR_PLAY;
    dc_translation = R_GetTranslationColormap(skinned ? static_cast<INT32>(mo->skin - skins) : TC_DEFAULT, mo->color, GTC_CACHE);
  } else if (vis->transmap) {
    colfunc = fuzzcolfunc;
    dc_transmap = vis->transmap;
  } else if (mo && mo->sprite == SPR_PLAY) {
    colfunc = transcolfunc;
    dc_translation = R_GetTranslationColormap(TC_DEFAULT, 8, GTC_CACHE);
  }
  if (vis->extracolormap && vis->extracolormap->colormap) {
    if (!dc_colormap) dc_colormap = vis->extracolormap->colormap;
    else dc_colormap = vis->extracolormap->colormap + (dc_colormap - colormaps);
  }
  if (!dc_colormap) dc_colormap = colormaps;
}

// Scratch for the upside-down posts: reused, never a block per post.
std::vector<UINT8> flipbuffer;

void DrawFlippedColumn(const UINT8 *column, INT32 patchheight) {
  const fixed_t basemid = dc_texturemid;
  ForEachPost(column, [&](INT32 topdelta, const UINT8 *pixels, INT32 length) {
    const INT32 t = patchheight - length - topdelta;
    const fixed_t top = Clamp64(INT64{sprtopscreen} + INT64{spryscale} * t);
    const fixed_t bottom =
        Clamp64(INT64{sprbotscreen == NOWINDOW ? top : sprbotscreen} + INT64{spryscale} * length);
    if (!ClipPost(top, bottom)) return;
    flipbuffer.resize(static_cast<size_t>(length) + 1);
    for (INT32 i = 0; i < length; i++) flipbuffer[static_cast<size_t>(i)] = pixels[length - 1 - i];
    dc_source = flipbuffer.data();
    dc_texturemid = basemid - (t << FRACBITS);
    colfunc();
  });
  dc_texturemid = basemid;
}

void DrawVisSprite(vissprite_t *vis, const patch_t *patch, size_t lumpsize) {
  ChooseSpriteDrawer(vis);
  dc_iscale = FixedDiv(FRACUNIT, vis->scale);
  dc_texturemid = vis->texturemid;
  dc_texheight = 0;
  fixed_t frac = vis->startfrac;
  spryscale = vis->scale;
  sprtopscreen = Clamp64(INT64{centeryfrac} - FixedMul(dc_texturemid, spryscale));
  windowtop = windowbottom = sprbotscreen = NOWINDOW;

  const mobj_t *mo = vis->mobj;
  fixed_t objscale = mo ? mo->scale : FRACUNIT;
  if (mo && mo->skin && (mo->skin->flags & SF_HIRES)) objscale = FixedMul(objscale, mo->skin->highresscale);
  objscale = std::max(objscale, 1);
  if (objscale != FRACUNIT) {
    if (!vis->isScaled) {
      vis->scale = FixedMul(vis->scale, objscale);
      spryscale = vis->scale;
      dc_iscale = FixedDiv(FRACUNIT, vis->scale);
      vis->xiscale = FixedDiv(vis->xiscale, objscale);
      vis->isScaled = 1;
    }
    dc_texturemid = FixedDiv(dc_texturemid, objscale);
    if (vis->xiscale > 0) frac = FixedDiv(frac, objscale);
    else if (vis->x1 <= 0) frac = vis->xiscale * (vis->x1 - vis->x2);
    sprtopscreen = Clamp64(INT64{centeryfrac} - FixedMul(dc_texturemid, spryscale));
  }

  const INT32 x1 = std::max(vis->x1, 0), x2 = std::min(vis->x2, vid.width - 1);
  const UINT8 *bytes = PatchBytes(patch);
  maskedcolumnend = bytes + lumpsize;
  for (dc_x = x1; dc_x <= x2; dc_x++, frac += vis->xiscale) {
    // The rescale and the mirrored start may step outside the picture.
    const INT32 col = frac >> FRACBITS;
    if (col < 0 || col >= patch->width) continue;
    const UINT32 ofs = PatchColumnOfs(patch, col);
    if (ofs >= lumpsize) continue;
    if (vis->vflip) DrawFlippedColumn(bytes + ofs, patch->height);
    else R_DrawMaskedColumn(bytes + ofs);
  }
  maskedcolumnend = nullptr;
  colfunc = basecolfunc;
  dc_hires = 0;
}

void DrawSprite(vissprite_t *spr) {
  spriteclip_t &clip = spriteclip;
  for (INT32 x = spr->x1; x <= spr->x2; x++) clip.bot[x] = clip.top[x] = -2;
  ClipAgainstWalls(spr, clip, true);
  ClipAgainstFakeFloors(spr, clip);
  if (spr->cut & 1)
    for (INT32 x = spr->x1; x <= spr->x2; x++)
      if (clip.top[x] == -2 || spr->szt > clip.top[x]) clip.top[x] = spr->szt;
  if (spr->cut & 2)
    for (INT32 x = spr->x1; x <= spr->x2; x++)
      if (clip.bot[x] == -2 || spr->sz < clip.bot[x]) clip.bot[x] = spr->sz;
  FinishClip(spr, clip);
  size_t size = 0;
  const patch_t *patch = SpritePatch(spr->patch, &size);
  if (patch) DrawVisSprite(spr, patch, size);
}

void DrawPrecipitation(vissprite_t *spr) {
  spriteclip_t &clip = spriteclip;
  for (INT32 x = spr->x1; x <= spr->x2; x++) clip.bot[x] = clip.top[x] = -2;
  ClipAgainstWalls(spr, clip, false);
  FinishClip(spr, clip);
  size_t size = 0;
  const patch_t *patch = SpritePatch(spr->patch, &size);
  if (!patch) return;
  colfunc = spr->transmap ? fuzzcolfunc : basecolfunc;
  dc_transmap = spr->transmap;
  dc_colormap = colormaps;
  dc_iscale = FixedDiv(FRACUNIT, spr->scale);
  dc_texturemid = spr->texturemid;
  dc_texheight = 0;
  spryscale = spr->scale;
  sprtopscreen = Clamp64(INT64{centeryfrac} - FixedMul(dc_texturemid, spryscale));
  windowtop = windowbottom = sprbotscreen = NOWINDOW;
  fixed_t frac = spr->startfrac;
  const UINT8 *bytes = PatchBytes(patch);
  maskedcolumnend = bytes + size;
  for (dc_x = std::max(spr->x1, 0); dc_x <= std::min(spr->x2, vid.width - 1); dc_x++, frac += spr->xiscale) {
    const INT32 col = frac >> FRACBITS;
    if (col < 0 || col >= patch->width) continue;
    const UINT32 ofs = PatchColumnOfs(patch, col);
    if (ofs < size) R_DrawMaskedColumn(bytes + ofs);
  }
  maskedcolumnend = nullptr;
  colfunc = basecolfunc;
}

// ---- The order ----

// The 3D-floor planes seen through a wall, farthest from the eye first.
void AddPlaneNodes(drawseg_t *ds) {
  for (INT32 round = 0; round < ds->numffloorplanes; round++) {
    INT32 best = -1;
    INT64 bestdelta = 0;
    for (INT32 p = 0; p < ds->numffloorplanes; p++) {
      visplane_t *pl = ds->ffloorplanes[p];
      if (!pl) continue;
      R_PlaneBounds(pl);
      if (static_cast<INT32>(pl->maxy) < con_clipviewtop || static_cast<INT32>(pl->miny) > vid.height ||
          pl->maxy < pl->miny) {
        ds->ffloorplanes[p] = nullptr;
        continue;
      }
      const INT64 delta = std::llabs(INT64{pl->height} - viewz);
      if (delta > bestdelta) {
        bestdelta = delta;
        best = p;
      }
    }
    if (best == -1) return;
    drawnode_t *node = R_CreateDrawNode(&nodehead);
    node->plane = ds->ffloorplanes[best];
    node->seg = ds;
    ds->ffloorplanes[best] = nullptr;
  }
}

bool WallInFront(const drawseg_t *ds, const vissprite_t *spr) {
  if (ds->x1 > spr->x2 || ds->x2 < spr->x1) return false;
  if (std::max(ds->scale1, ds->scale2) <= spr->scale) return false;
  const INT32 mid = (spr->x1 + spr->x2) / 2;
  return INT64{spr->scale} < INT64{ds->scale1} + INT64{mid - ds->x1} * ds->scalestep;
}

bool PlaneInFront(const drawnode_t *node, const vissprite_t *spr) {
  const visplane_t *pl = node->plane;
  if (pl->minx > spr->x2 || pl->maxx < spr->x1) return false;
  if (static_cast<INT32>(pl->maxy) < spr->szt || static_cast<INT32>(pl->miny) > spr->sz) return false;
  fixed_t pz = spr->pz, pzt = spr->pzt;
  if (spr->mobjflags & MF_NOCLIPHEIGHT) {
    pz += spr->thingheight / 2;
    pzt -= spr->thingheight / 2;
  }
  if (pl->height < viewz && !(pz < pl->height)) return false;
  if (pl->height > viewz && !(pzt > pl->height)) return false;
  if (pl->height == viewz) return false;
  const fixed_t *scales = node->seg ? node->seg->frontscale : nullptr;
  if (!scales) return false;
  for (INT32 x = std::max(spr->x1, pl->minx); x <= std::min(spr->x2, pl->maxx); x++)
    if (scales[x] > spr->scale) return true;
  return false;
}

bool ThickSideInFront(const drawnode_t *node, const vissprite_t *spr) {
  if (!WallInFront(node->thickseg, spr)) return false;
  const fixed_t top = *node->ffloor->topheight, bottom = *node->ffloor->bottomheight;
  if (bottom < viewz && viewz < top) return true;
  if (top < viewz) return spr->gzt < top;
  if (viewz < bottom) return bottom < spr->gz;
  return false;
}

bool SpriteInFront(const vissprite_t *t, const vissprite_t *spr) {
  return t->x1 <= spr->x2 && t->x2 >= spr->x1 && t->szt <= spr->sz && t->sz >= spr->szt && t->scale > spr->scale;
}

bool DrawnBehind(const drawnode_t *node, const vissprite_t *spr) {
  if (node->plane) return PlaneInFront(node, spr);
  if (node->thickseg) return ThickSideInFront(node, spr);
  if (node->seg) return WallInFront(node->seg, spr);
  if (node->sprite) return SpriteInFront(node->sprite, spr);
  return false;
}

// Each sprite is slotted in front of the first node of the list that is
// drawn after it (the first that stands in front of it), nearest sprite
// first. The nodes already in the list before the sprites are few and are
// read in order; the sprites already slotted in are found through a grid of
// screen cells, each holding the sprites whose rectangle reaches it, and
// the first of them in the list is told by the nodes' order numbers.

constexpr INT32 GRIDCOLUMNS = 32, GRIDROWS = 16;
constexpr UINT64 ORDEREND = UINT64{1} << 63;  // the order number of the list's end
constexpr UINT64 ENDSTEP = UINT64{1} << 40;

struct slotted_t {
  INT32 x1, x2;
  INT16 szt, sz;
  fixed_t scale;
  drawnode_t *node;
};

struct spritegrid_t {
  INT32 cellwidth = 1, cellheight = 1;
  std::vector<slotted_t> cells[GRIDCOLUMNS * GRIDROWS];
  std::vector<drawnode_t *> fixednodes;  // the list's nodes before the sprites, in order
};
spritegrid_t spritegrid;

struct cellrange_t {
  INT32 c1, c2, r1, r2;
};

// The cells a rectangle reaches; a reversed edge pair counts as its span.
cellrange_t CellsOf(INT32 x1, INT32 x2, INT32 y1, INT32 y2) {
  const spritegrid_t &g = spritegrid;
  auto column = [&](INT32 x) { return std::clamp(x / g.cellwidth, 0, GRIDCOLUMNS - 1); };
  auto row = [&](INT32 y) { return std::clamp(y / g.cellheight, 0, GRIDROWS - 1); };
  return {column(std::min(x1, x2)), column(std::max(x1, x2)), row(std::min(y1, y2)), row(std::max(y1, y2))};
}

// Order numbers spread evenly over the list, when two neighbours leave no
// room between them.
void RenumberNodes() {
  UINT64 count = 1;
  for (drawnode_t *n = nodehead.next; n != &nodehead; n = n->next) count++;
  const UINT64 step = ORDEREND / count;
  UINT64 order = 0;
  for (drawnode_t *n = nodehead.next; n != &nodehead; n = n->next) n->order = order += step;
}

void NumberBetweenNeighbours(drawnode_t *node) {
  for (int attempt = 0; attempt < 2; attempt++) {
    const UINT64 lo = node->prev == &nodehead ? 0 : node->prev->order;
    const UINT64 hi = node->next == &nodehead ? ORDEREND : node->next->order;
    if (hi - lo >= 2) {
      // At the end a fixed step, not half the room left: sprites slotted in
      // behind all others are the commonest, and halving would run out of
      // room after some sixty of them.
      node->order = lo + (hi == ORDEREND ? std::min((hi - lo) / 2, ENDSTEP) : (hi - lo) / 2);
      return;
    }
    node->order = lo;
    RenumberNodes();
  }
}

void AddSpriteNodes() {
  R_SortVisSprites();
  spritegrid_t &g = spritegrid;
  g.cellwidth = std::max(1, (vid.width + GRIDCOLUMNS - 1) / GRIDCOLUMNS);
  g.cellheight = std::max(1, (vid.height + GRIDROWS - 1) / GRIDROWS);
  for (std::vector<slotted_t> &cell : g.cells) cell.clear();
  g.fixednodes.clear();
  for (drawnode_t *n = nodehead.next; n != &nodehead; n = n->next) {
    if (g.fixednodes.size() == g.fixednodes.capacity()) renderstats.allocations++;
    g.fixednodes.push_back(n);
  }
  RenumberNodes();

  for (vissprite_t *spr = vsprsortedhead.prev; spr != &vsprsortedhead; spr = spr->prev) {
    if (spr->szt > vid.height || spr->sz < 0) continue;
    drawnode_t *before = &nodehead;
    UINT64 beforeorder = ORDEREND;
    for (drawnode_t *n : g.fixednodes)
      if (DrawnBehind(n, spr)) {
        before = n;
        beforeorder = n->order;
        break;
      }
    const cellrange_t cells = CellsOf(spr->x1, spr->x2, spr->szt, spr->sz);
    for (INT32 r = cells.r1; r <= cells.r2; r++)
      for (INT32 c = cells.c1; c <= cells.c2; c++)
        for (const slotted_t &t : g.cells[r * GRIDCOLUMNS + c])
          if (t.x1 <= spr->x2 && t.x2 >= spr->x1 && t.szt <= spr->sz && t.sz >= spr->szt && t.scale > spr->scale &&
              t.node->order < beforeorder) {
            before = t.node;
            beforeorder = t.node->order;
          }
    drawnode_t *node = R_CreateDrawNode(before);
    node->sprite = spr;
    NumberBetweenNeighbours(node);
    const slotted_t entry{spr->x1, spr->x2, spr->szt, spr->sz, spr->scale, node};
    for (INT32 r = cells.r1; r <= cells.r2; r++)
      for (INT32 c = cells.c1; c <= cells.c2; c++) {
        std::vector<slotted_t> &cell = g.cells[r * GRIDCOLUMNS + c];
        if (cell.size() == cell.capacity()) renderstats.allocations++;
        cell.push_back(entry);
      }
  }
}

void DrawNode(drawnode_t *node) {
  if (node->plane) {
    R_DrawSinglePlane(node->plane);
  } else if (node->seg) {
    R_RenderMaskedSegRange(node->seg, node->seg->x1, node->seg->x2);
    node->seg->maskedtexturecol = nullptr;
  } else if (node->thickseg) {
    R_RenderThickSideRange(node->thickseg, node->thickseg->x1, node->thickseg->x2, node->ffloor);
  } else if (node->sprite) {
    if (node->sprite->precip) DrawPrecipitation(node->sprite);
    else DrawSprite(node->sprite);
  }
}

}  // namespace

void R_InitDrawNodes() {
  nodehead.next = nodehead.prev = &nodehead;
  nodebankhead.next = nodebankhead.prev = &nodebankhead;
}

drawnode_t *R_CreateDrawNode(drawnode_t *before) {
  drawnode_t *node = nodebankhead.next;
  if (node == &nodebankhead) {
    node = new (std::nothrow) drawnode_t{};
    if (!node) I_Error("No more free memory to CreateDrawNode");
  } else {
    Unlink(node);
  }
  node->plane = nullptr;
  node->seg = node->thickseg = nullptr;
  node->ffloor = nullptr;
  node->sprite = nullptr;
  if (before) LinkBefore(node, before);
  else node->next = node->prev = node;
  return node;
}

void R_DoneWithNode(drawnode_t *node) {
  Unlink(node);
  LinkBefore(node, nodebankhead.next);
}

void R_DrawMasked() {
  if (!nodehead.next) R_InitDrawNodes();
  for (drawseg_t *ds = ds_p; ds != drawsegs;) {
    --ds;  // newest first; no step back from an empty store
    for (INT32 i = 0; i < ds->numthicksides; i++) {
      drawnode_t *node = R_CreateDrawNode(&nodehead);
      node->thickseg = ds;
      node->ffloor = ds->thicksides[i];
    }
    if (ds->maskedtexturecol) {
      drawnode_t *node = R_CreateDrawNode(&nodehead);
      node->seg = ds;
    }
    if (ds->numffloorplanes) AddPlaneNodes(ds);
  }
  if (visspritecount) {
    IndexWallRecords();
    AddSpriteNodes();
  }

  while (nodehead.next != &nodehead) {
    drawnode_t *node = nodehead.next;
    DrawNode(node);
    R_DoneWithNode(node);
  }
}

void R_DrawMaskedColumn(const UINT8 *column) {
  const fixed_t basemid = dc_texturemid;
  ForEachPost(column, [&](INT32 topdelta, const UINT8 *pixels, INT32 length) {
    const fixed_t top = Clamp64(INT64{sprtopscreen} + INT64{spryscale} * topdelta);
    const fixed_t bottom = Clamp64(INT64{sprbotscreen == NOWINDOW ? top : sprbotscreen} + INT64{spryscale} * length);
    if (!ClipPost(top, bottom)) return;
    // The clamps above keep every row inside the view.
    assert(ylookup[dc_yl]);
    dc_source = const_cast<UINT8 *>(pixels);
    dc_texturemid = basemid - (topdelta << FRACBITS);
    colfunc();
  });
  dc_texturemid = basemid;
}

void R_Render2sidedMultiPatchColumn(const UINT8 *column) {
  dc_yl = static_cast<INT32>((INT64{sprtopscreen} + FRACUNIT - 1) >> FRACBITS);
  // In 64 bits: a tall texture at a near scale overflows 32.
  dc_yh = static_cast<INT32>((INT64{sprtopscreen} + INT64{spryscale} * column2s_length - 1) >> FRACBITS);
  if (windowtop != NOWINDOW && windowbottom != NOWINDOW) {
    dc_yl = static_cast<INT32>((INT64{windowtop} + FRACUNIT) >> FRACBITS);
    dc_yh = static_cast<INT32>((INT64{windowbottom} - 1) >> FRACBITS);
  }
  if (dc_yh >= mfloorclip[dc_x]) dc_yh = mfloorclip[dc_x] - 1;
  if (dc_yl <= mceilingclip[dc_x]) dc_yl = mceilingclip[dc_x] + 1;
  dc_yl = std::max(dc_yl, 0);
  dc_yh = std::min(dc_yh, viewheight - 1);
  if (dc_yl > dc_yh || dc_yl >= vid.height || dc_yh <= 0) return;
  dc_source = const_cast<UINT8 *>(column);
  // The two-sided drawers leave the texture's gaps (index 247) alone.
  if (colfunc == walldrawerfunc || colfunc == R_DrawColumn_8) twosmultipatchfunc();
  else if (colfunc == R_DrawTranslucentColumn_8) R_Draw2sMultiPatchTranslucentColumn_8();
  else colfunc();
}
