// Sprite projection: the objects and precipitation of each sector the BSP
// walk reaches become vissprites (screen columns, scale, light, clipping
// heights), kept in a pool of chunks and sorted farthest first.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console.h"
#include "cvar.h"
#include "p_map.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "i_video.h"
#include "m_misc.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_setup.h"
#include "r_bsp.h"
#include "r_geometry.h"
#include "r_internal.h"
#include "r_main.h"
#include "r_state.h"
#include "r_things.h"
#include "z_zone.h"

UINT32 visspritecount = 0;
vissprite_t overflowsprite;
vissprite_t vsprsortedhead;
INT32 objectsdrawn = 0;

namespace {

vissprite_t *visspritechunks[VISSPRITECHUNKS];
lighttable_t **spritelights = nullptr;

lighttable_t **LightRow(INT32 level) {
  if (level < 0) return scalelight[0];
  if (level > 255) return scalelight[LIGHTLEVELS - 1];
  return scalelight[level >> LIGHTSEGSHIFT];
}

lighttable_t *LightOfScale(fixed_t xscale) {
  return spritelights[std::clamp(xscale >> LIGHTSCALESHIFT, 0, MAXLIGHTSCALE - 1)];
}

UINT8 *TransTable(INT32 level) {
  if (level <= 0 || !transtables) return nullptr;
  return transtables + static_cast<size_t>(std::min(level, NUMTRANSTABLES) - 1) * TRANSTABLESIZE;
}

bool IsFog(const extracolormap_t *e) { return e && e->fog; }

// The display player's body and, in split screen, the second one's.
mobj_t *DisplayBody(INT32 n) {
  if (n < 0 || n >= MAXPLAYERS || !playeringame[n]) return nullptr;
  return players[n].mo;
}

bool WithinDistance(fixed_t x, fixed_t y, INT32 limit) {
  const fixed_t lim = limit << FRACBITS;
  mobj_t *first = DisplayBody(displayplayer);
  if (first && P_AproxDistance(x - first->x, y - first->y) <= lim) return true;
  mobj_t *second = splitscreen ? DisplayBody(secondarydisplayplayer) : nullptr;
  return second && P_AproxDistance(x - second->x, y - second->y) <= lim;
}

// The view's depth and side offset of a point; false when it lies too near
// or outside the field of view.
bool Transform(fixed_t x, fixed_t y, fixed_t mindepth, fixed_t *tz, fixed_t *tx) {
  // An eye at the edge of the coordinate range (a portal's) may be farther
  // from a point than 32 bits hold: such a point is never in view.
  const INT64 dx = INT64{x} - viewx, dy = INT64{y} - viewy;
  if (dx != static_cast<fixed_t>(dx) || dy != static_cast<fixed_t>(dy)) return false;
  const fixed_t tr_x = static_cast<fixed_t>(dx), tr_y = static_cast<fixed_t>(dy);
  auto fit = [](INT64 v) { return static_cast<fixed_t>(std::clamp<INT64>(v, INT32_MIN, INT32_MAX)); };
  *tz = fit(INT64{FixedMul(tr_x, viewcos)} + FixedMul(tr_y, viewsin));
  if (*tz < mindepth) return false;
  *tx = fit(INT64{FixedMul(tr_x, viewsin)} - FixedMul(tr_y, viewcos));
  // In 64 bits: four times a deep distance does not fit 32.
  return std::llabs(static_cast<INT64>(*tx)) <= 4 * static_cast<INT64>(*tz);
}

// Screen columns of a picture of width w and offset o at scale s; false
// when it lies off the view.
// In 64 bits: a picture far to the side of a near point reaches columns
// that 32 bits do not hold.
bool Columns(fixed_t tx, fixed_t xscale, fixed_t w, fixed_t o, fixed_t s, bool flip, INT64 *x1, INT64 *x2) {
  const INT64 left = INT64{tx} - (flip ? FixedMul(w - o, s) : FixedMul(o, s));
  const INT64 right = left + FixedMul(w, s);
  auto column = [&](INT64 t) { return (INT64{centerxfrac} + ((t * xscale) >> FRACBITS)) >> FRACBITS; };
  *x1 = column(left);
  if (*x1 > viewwidth) return false;
  *x2 = column(right) - 1;
  return *x2 >= 0;
}

// Heights near the ends of the range are held to it rather than wrapped.
fixed_t Held(INT64 v) { return static_cast<fixed_t>(std::clamp<INT64>(v, INT32_MIN, INT32_MAX)); }

bool Overflows(fixed_t yscale, fixed_t h) {
  return M_HighestBit(static_cast<UINT32>(std::abs(yscale))) + M_HighestBit(static_cast<UINT32>(std::abs(h))) > 47;
}

// In 64 bits and held to the row type's range: a sprite at the eye has a
// scale so large that the product leaves 32 bits.
INT16 ScreenRow(fixed_t height, fixed_t scale) {
  const INT64 drop = (INT64{height} - viewz) * scale >> FRACBITS;
  const INT64 row = (INT64{centeryfrac} - drop) >> FRACBITS;
  return static_cast<INT16>(std::clamp<INT64>(row, INT16_MIN, INT16_MAX));
}

// Fills the horizontal part shared by objects and precipitation.
void SetColumns(vissprite_t *vis, INT64 x1, INT64 x2, fixed_t xscale, fixed_t w, bool flip) {
  vis->x1 = static_cast<INT32>(std::max<INT64>(x1, 0));
  vis->x2 = static_cast<INT32>(std::min<INT64>(x2, viewwidth - 1));
  vis->xscale = xscale;
  vis->xiscale = FixedDiv(FRACUNIT, xscale);
  if (flip) {
    vis->startfrac = w - 1;
    vis->xiscale = -vis->xiscale;
  } else {
    vis->startfrac = 0;
  }
  // The columns cut off at the left; far off, past any picture's width.
  if (vis->x1 > x1)
    vis->startfrac = static_cast<fixed_t>(
        std::clamp<INT64>(vis->startfrac + INT64{vis->xiscale} * (vis->x1 - x1), INT32_MIN, INT32_MAX));
}

// The cull line of the object's sector drops a sprite on the wrong side of
// the line's front floor.
bool CulledByLine(const mobj_t *thing, fixed_t gz, fixed_t gzt) {
  const sector_t *sec = thing->subsector->sector;
  if (!sec->cullline || !sec->cullline->frontsector) return false;
  const fixed_t c = sec->cullline->frontsector->floorheight;
  if (sec->cullline->flags & ML_NOCLIMB) {
    const line_t *viewline = viewsector ? viewsector->cullline : nullptr;
    if (!viewline || viewline->frontsector != sec->cullline->frontsector) return false;
  }
  return c < viewz ? gzt < c : c < gz;
}

// The view player's object's sector, which may be none.
sector_t *ViewBodySector() {
  if (!viewplayer || !viewplayer->mo || !viewplayer->mo->subsector) return nullptr;
  return viewplayer->mo->subsector->sector;
}

bool HiddenByFakeFloors(const mobj_t *thing, fixed_t gzt) {
  const sector_t *sec = thing->subsector->sector;
  const sector_t *viewsec = ViewBodySector();
  if (sec->fakeheightsec == -1 || !viewsec || viewsec->fakeheightsec == -1) return false;
  const sector_t &h = sectors[sec->fakeheightsec];
  const sector_t &p = sectors[viewsec->fakeheightsec];
  if (viewz < p.floorheight ? thing->z >= h.floorheight : gzt < h.floorheight) return true;
  if (viewz > p.ceilingheight) return gzt < h.ceilingheight && viewz >= h.ceilingheight;
  return thing->z >= h.ceilingheight;
}

// Splits the sprite at the light boundaries of 3D floors that cut sprites;
// each lower piece continues the walk.
void CutAtLights(vissprite_t *vis, const mobj_t *thing, sector_t *sec, UINT32 frame) {
  for (INT32 i = 1; i < sec->lightcount; i++) {
    const lightentry_t &light = sec->lightlist[i];
    const fixed_t h = light.height;
    if (h >= vis->gzt) continue;
    if (!light.source || !(light.source->flags & FOF_CUTSPRITES)) continue;
    if (vis->gz >= h) return;
    const INT16 r = static_cast<INT16>((centeryfrac - FixedMul(h - viewz, vis->scale)) >> FRACBITS);
    if (r < 0) continue;
    if (r > viewheight) return;

    vissprite_t *lower = R_NewVisSprite();
    if (lower == vis) return;
    *lower = *vis;
    vis->cut |= 2;
    vis->sz = r;
    vis->gz = h;
    lower->gzt = h;
    lower->szt = static_cast<INT16>(r - 1 - 8);
    lower->cut |= 1;
    if (h > vis->pz && h < vis->pzt) {
      lower->pzt = vis->pz = h;
    } else {
      lower->pz = lower->gz;
      lower->pzt = lower->gzt;
    }
    if (!(light.source->flags & FOF_NOSHADE)) {
      spritelights = LightRow(light.lightlevel ? *light.lightlevel : sec->lightlevel);
      lower->extracolormap = light.extracolormap;
      const bool bright = (frame & (FF_FULLBRIGHT | FF_TRANSMASK)) || (thing->flags2 & MF2_SHADOW);
      if (!bright || IsFog(light.extracolormap)) lower->colormap = LightOfScale(lower->xscale);
    }
    vis = lower;
  }
}

}  // namespace

void R_ClearSprites() { visspritecount = 0; }

vissprite_t *R_GetVisSprite(UINT32 num) {
  const UINT32 chunk = num / VISSPRITESPERCHUNK;
  if (!visspritechunks[chunk])
    Z_Malloc(sizeof(vissprite_t) * VISSPRITESPERCHUNK, ZT_LEVEL, &visspritechunks[chunk]);
  return visspritechunks[chunk] + (num % VISSPRITESPERCHUNK);
}

vissprite_t *R_NewVisSprite() {
  if (visspritecount >= static_cast<UINT32>(MAXVISSPRITES)) return &overflowsprite;
  return R_GetVisSprite(visspritecount++);
}

void R_ProjectSprite(mobj_t *thing) {
  fixed_t scale = thing->scale;
  fixed_t tz = 0, tx = 0;
  if (!Transform(thing->x, thing->y, FixedMul(4 * FRACUNIT, scale), &tz, &tx)) return;
  const fixed_t xscale = FixedDiv(projection, tz);
  const fixed_t yscale = FixedDiv(projectiony, tz);

  if (static_cast<size_t>(thing->sprite) >= static_cast<size_t>(NUMSPRITES)) return;
  const skin_t *skin = thing->skin;
  const spritedef_t *def = &sprites[thing->sprite];
  size_t frame = thing->frame & FF_FRAMEMASK;
  if (skin && thing->sprite == SPR_PLAY && frame < skin->spritedef.numframes) def = &skin->spritedef;
  if (frame >= def->numframes) {
    CONS_Alert(CONS_ERROR, "R_ProjectSprite: invalid sprite frame %s/%s for %s\n", sizeu1(frame),
               sizeu2(def->numframes), sprnames[thing->sprite]);
    thing->sprite = states[S_UNKNOWN].sprite;
    thing->frame = states[S_UNKNOWN].frame;
    if (!skin) thing->state = &states[S_UNKNOWN];
    // The fallback picture is checked like any other.
    if (static_cast<size_t>(thing->sprite) >= static_cast<size_t>(NUMSPRITES)) return;
    def = &sprites[thing->sprite];
    frame = thing->frame & FF_FRAMEMASK;
    if (frame >= def->numframes) return;
  }
  const spriteframe_t *sf = &def->spriteframes[frame];

  size_t rot = 0;
  bool flip = false;
  if (sf->rotate) {
    const angle_t ang = R_PointToAngle(thing->x, thing->y);
    rot = (ang - thing->angle - 0x70000000u) >> 29;
    flip = (sf->flip >> rot) & 1;
  } else {
    flip = sf->flip != 0;
  }
  if (skin && (skin->flags & SF_HIRES)) scale = FixedMul(scale, skin->highresscale);
  if (sf->lumpid[rot] >= numspritelumps) return;
  const spritecachedinfo_t &info = spritecachedinfo[sf->lumpid[rot]];

  INT64 x1 = 0, x2 = 0;
  if (!Columns(tx, xscale, info.width, info.leftoffset, scale, flip, &x1, &x2)) return;

  fixed_t gz, gzt;
  if (thing->eflags & MFE_VERTICALFLIP) {
    gz = Held(INT64{thing->z} + thing->height - FixedMul(info.topoffset, scale));
    gzt = Held(INT64{gz} + FixedMul(info.height, scale));
  } else {
    gzt = Held(INT64{thing->z} + FixedMul(info.topoffset, scale));
    gz = Held(INT64{gzt} - FixedMul(info.height, scale));
  }
  sector_t *sec = thing->subsector->sector;
  if (CulledByLine(thing, gz, gzt)) return;

  INT32 light = 0;
  if (sec->lightcount > 0 && sec->lightlist) {
    light = std::clamp(R_GetPlaneLight(sec, gzt, false), 0, sec->lightcount - 1);
    const lightentry_t &entry = sec->lightlist[light];
    spritelights = LightRow(entry.lightlevel ? *entry.lightlevel : sec->lightlevel);
  }
  if (HiddenByFakeFloors(thing, gzt)) return;
  if (Overflows(yscale, Held(INT64{gzt} - viewz)) || Overflows(yscale, Held(INT64{gz} - viewz))) {
    CONS_Debug(DBG_RENDER, "Suspected overflow in ProjectSprite (sprite %s), ignoring\n", sprnames[thing->sprite]);
    return;
  }

  vissprite_t *vis = R_NewVisSprite();
  vis->mobjflags = thing->flags;
  vis->heightsec = sec->fakeheightsec;
  vis->scale = yscale + thing->info->dispoffset;
  vis->gx = thing->x;
  vis->gy = thing->y;
  vis->gz = gz;
  vis->gzt = gzt;
  vis->thingheight = thing->height;
  vis->pz = thing->z;
  vis->pzt = Held(INT64{thing->z} + thing->height);
  vis->mobj = thing;
  vis->texturemid = Held(INT64{gzt} - viewz);
  vis->sector = sec;
  vis->szt = ScreenRow(gzt, yscale);
  vis->sz = ScreenRow(gz, yscale);
  vis->cut = 0;
  vis->extracolormap = (sec->lightcount > 0 && sec->lightlist) ? sec->lightlist[light].extracolormap : sec->extracolormap;
  SetColumns(vis, x1, x2, xscale, info.width, flip);
  vis->patch = sf->lumppat[rot];

  if (thing->flags2 & MF2_SHADOW) vis->transmap = TransTable(8);
  else vis->transmap = TransTable(static_cast<INT32>((thing->frame & FF_TRANSMASK) >> FF_TRANSSHIFT));

  if (!((thing->frame & FF_FULLBRIGHT) || (thing->flags2 & MF2_SHADOW)) || IsFog(vis->extracolormap))
    vis->colormap = LightOfScale(xscale);
  else
    vis->colormap = colormaps;

  vis->precip = 0;
  vis->vflip = (thing->eflags & MFE_VERTICALFLIP) ? 1 : 0;
  vis->isScaled = 0;
  if (sec->lightcount > 1 && sec->lightlist) CutAtLights(vis, thing, sec, thing->frame);
  objectsdrawn++;
}

void R_ProjectPrecipitationSprite(precipmobj_t *thing) {
  fixed_t tz = 0, tx = 0;
  if (!Transform(thing->x, thing->y, 4 * FRACUNIT, &tz, &tx)) return;
  const fixed_t xscale = FixedDiv(projection, tz);
  const fixed_t yscale = FixedDiv(projectiony, tz);
  if (static_cast<size_t>(thing->sprite) >= static_cast<size_t>(NUMSPRITES)) return;
  const spritedef_t *def = &sprites[thing->sprite];
  const size_t frame = thing->frame & FF_FRAMEMASK;
  if (frame >= def->numframes) return;
  const spriteframe_t *sf = &def->spriteframes[frame];
  if (sf->lumpid[0] >= numspritelumps) return;
  const spritecachedinfo_t &info = spritecachedinfo[sf->lumpid[0]];

  INT64 x1 = 0, x2 = 0;
  if (!Columns(tx, xscale, info.width, info.leftoffset, FRACUNIT, false, &x1, &x2)) return;
  const fixed_t gzt = thing->z + info.topoffset;
  const fixed_t gz = gzt - info.height;
  sector_t *sec = thing->subsector->sector;
  if (sec->cullline && sec->cullline->frontsector) {
    const fixed_t c = sec->cullline->frontsector->floorheight;
    if ((c < viewz && gzt < c) || c < gz) return;
  }
  if (Overflows(yscale, Held(INT64{gzt} - viewz))) {
    CONS_Debug(DBG_RENDER, "Suspected overflow in ProjectPrecipitationSprite (sprite %s), ignoring\n",
               sprnames[thing->sprite]);
    return;
  }

  vissprite_t *vis = R_NewVisSprite();
  vis->mobj = nullptr;
  vis->mobjflags = 0;
  vis->heightsec = sec->fakeheightsec;
  vis->scale = yscale;
  vis->gx = thing->x;
  vis->gy = thing->y;
  vis->gz = gz;
  vis->gzt = gzt;
  vis->thingheight = 4 * FRACUNIT;
  vis->pz = thing->z;
  vis->pzt = thing->z + 4 * FRACUNIT;
  vis->texturemid = Held(INT64{gzt} - viewz);
  vis->sector = sec;
  vis->szt = ScreenRow(gzt, yscale);
  vis->sz = ScreenRow(gz, yscale);
  vis->cut = 0;
  vis->extracolormap = sec->extracolormap;
  SetColumns(vis, x1, x2, xscale, info.width, false);
  vis->patch = sf->lumppat[0];
  vis->colormap = colormaps;
  vis->transmap = TransTable(static_cast<INT32>((thing->frame & FF_TRANSMASK) >> FF_TRANSSHIFT));
  vis->precip = 1;
  vis->vflip = 0;
  vis->isScaled = 0;
}

void R_AddSprites(sector_t *sec, INT32 lightlevel) {
  if (rendermode != render_soft) return;
  if (sec->validcount == validcount) return;
  sec->validcount = validcount;

  if (sec->lightcount == 0 || !sec->lightlist)
    spritelights = LightRow(sec->fakeheightsec == -1 ? sec->lightlevel : lightlevel);

  R_ForEachDrawable(sec, R_ProjectSprite, [](precipmobj_t *p) {
    // A full store keeps no more sprites, and a drop's projection changes
    // nothing else: thick rain need not be projected drop by drop for nothing.
    if (visspritecount >= static_cast<UINT32>(MAXVISSPRITES)) return false;
    R_ProjectPrecipitationSprite(p);
    return true;
  });
}

void R_ForEachDrawable(sector_t *sec, void (*thing)(mobj_t *), bool (*drop)(precipmobj_t *)) {
  const mapheader_t *header = P_MapHeaderOf(gamemap);
  const bool zelkin = header && (header->typeoflevel & TOL_ZELKIN);
  const INT32 limit = zelkin ? cv_drawdist_zelkin.value : cv_drawdist.value;
  const bool haveview = DisplayBody(displayplayer) != nullptr;
  if (!limit || haveview) {
    for (mobj_t *mo = sec->thinglist; mo; mo = mo->snext) {
      if (!mo->sprite || (mo->flags2 & MF2_DONTDRAW)) continue;
      if (limit && !WithinDistance(mo->x, mo->y, limit)) continue;
      thing(mo);
    }
  }
  const INT32 preciplimit = cv_drawdist_precip.value;
  if (preciplimit && !haveview) return;
  for (precipmobj_t *p = sec->preciplist; p; p = p->snext) {
    if (p->precipflags & PCF_INVISIBLE) continue;
    if (preciplimit && !WithinDistance(p->x, p->y, preciplimit)) continue;
    if (!drop(p)) return;
  }
}

// The order of repeatedly taking the smallest scale (the first of equals),
// found by one sort of keys that carry the projection order below the
// scale, so equal scales keep it. The keys live in a buffer kept from frame
// to frame: a frame allocates nothing.
void R_SortVisSprites() {
  vsprsortedhead.next = vsprsortedhead.prev = &vsprsortedhead;
  if (!visspritecount) return;
  static std::vector<INT64> keys;
  if (keys.capacity() < static_cast<size_t>(MAXVISSPRITES)) keys.reserve(MAXVISSPRITES);
  keys.clear();
  for (UINT32 i = 0; i < visspritecount; i++) keys.push_back(INT64{R_GetVisSprite(i)->scale} * (INT64{1} << 32) + i);
  std::sort(keys.begin(), keys.end());
  vissprite_t *prev = &vsprsortedhead;
  for (const INT64 key : keys) {
    vissprite_t *v = R_GetVisSprite(static_cast<UINT32>(key & 0xFFFFFFFF));
    prev->next = v;
    v->prev = prev;
    prev = v;
  }
  prev->next = &vsprsortedhead;
  vsprsortedhead.prev = prev;
}
