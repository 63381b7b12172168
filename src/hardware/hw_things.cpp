// Things in the OpenGL view: projection into vissprites, the far-to-near
// order, and the camera-facing quads with their shadows.
#include "hardware/hw_things.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "console.h"
#include "d_net.h"
#include "cvar.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_lighting.h"
#include "hardware/hw_main.h"
#include "hardware/hw_md2.h"
#include "hardware/hw_view.h"
#include "hardware/hw_view_internal.h"
#include "i_driver.h"
#include "info.h"
#include "m_misc.h"
#include "p_camchase.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_precip.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_geometry.h"
#include "r_main.h"
#include "r_state.h"
#include "r_things.h"
#include "z_zone.h"

// Turns the things and precipitation of the walked sectors into vissprites and draws these as
// quads or models, farthest first. The caller clears the count, adds sectors, sorts, then draws;
// the sort must come before either draw function, since it alone closes the ring they follow.
// Projection does the rejecting (depth, cull line, height sectors, bad frames) and stores
// view-space edges, while drawing works out light, blending and shadow. A vissprite keeps a
// pointer to its thing, whose flags and scale are read again at drawing, so things must outlive
// the frame's drawing.
UINT32 gr_visspritecount = 0;
gr_vissprite_t gr_overflowsprite;
gr_vissprite_t gr_vsprsortedhead;
INT32 gr_viewnumber = 0;

namespace {

// MAXVISSPRITES has to be a multiple of this, or the highest numbers would index past the pointer
// array below.
constexpr INT32 CHUNK = 64;
// Filled on demand. The blocks belong to the level, and the zone clears these pointers when it
// frees them, so the next use allocates afresh.
gr_vissprite_t *gr_visspritechunks[MAXVISSPRITES / CHUNK];

float Units(fixed_t v) { return v / 65536.0f; }

// Record 130 is entry 2 of chunk 2. There is no range check, so num must be below MAXVISSPRITES.
// Records are reused from frame to frame without clearing, which is why a projection has to set
// all the fields that drawing reads.
gr_vissprite_t *VisSprite(UINT32 num) {
  gr_vissprite_t *&chunk = gr_visspritechunks[num / CHUNK];
  if (!chunk) Z_Malloc(sizeof(gr_vissprite_t) * CHUNK, ZT_LEVEL, &chunk);
  return chunk + (num % CHUNK);
}

// The view's depth and side offset of a point, in map units.
void ViewOffsets(fixed_t x, fixed_t y, float *tz, float *tx) {
  // Rotates the offset from the viewer into the view's axes: tz grows straight ahead and tx to the
  // right.
  const float dx = Units(x) - gr_viewx, dy = Units(y) - gr_viewy;
  *tz = dy * gr_viewsin + dx * gr_viewcos;
  *tx = dx * gr_viewsin - dy * gr_viewcos;
}

// The plane at the floor of the sector's cull line hides what is on the
// other side of it from the view.
bool CulledByLine(const sector_t *sec, float bottom, float top) {
  const line_t *cull = sec->cullline;
  if (!cull || !cull->frontsector) return false;
  // A line with this flag culls only while the viewer's own sector has a cull line with the same
  // front sector.
  if (cull->flags & ML_NOCLIMB) {
    const line_t *viewline = viewsector ? viewsector->cullline : nullptr;
    if (!viewline || viewline->frontsector != cull->frontsector) return false;
  }
  const float c = Units(cull->frontsector->floorheight);
  // With the plane at 128 and the view at 200, a sprite whose top is at 100 is hidden and one
  // reaching 140 is kept. With the view at 128 or lower, a sprite is hidden once its bottom is
  // above 128. One that straddles the plane stays visible from both sides.
  return (gr_viewz > c && top < c) || (bottom > c && gr_viewz <= c);
}

// Compares the viewer's side of its own height sector with the thing's side of the one where it
// stands. Both sectors need a valid height sector, otherwise nothing is hidden.
bool HiddenByHeightSectors(const mobj_t *thing, fixed_t gzt) {
  const sector_t *sec = thing->subsector->sector;
  const sector_t *viewsec =
      viewplayer && viewplayer->mo && viewplayer->mo->subsector ? viewplayer->mo->subsector->sector : nullptr;
  if (sec->fakeheightsec < 0 || sec->fakeheightsec >= numsectors || !viewsec || viewsec->fakeheightsec < 0 ||
      viewsec->fakeheightsec >= numsectors)
    return false;
  const sector_t &h = sectors[sec->fakeheightsec];
  const sector_t &p = sectors[viewsec->fakeheightsec];
  // With both floors at 64, a view below hides a thing whose bottom is at 64 or higher, and a view
  // at or above hides a sprite whose top is under 64.
  if (viewz < p.floorheight ? thing->z >= h.floorheight : gzt < h.floorheight) return true;
  if (viewz > p.ceilingheight) return gzt < h.ceilingheight && viewz >= h.ceilingheight;
  return thing->z >= h.ceilingheight;
}

// Projection takes the sprite's width from this scale and drawing takes its height, so the two
// must agree or the picture is stretched.
fixed_t ThingScale(const mobj_t *thing) {
  fixed_t scale = thing->scale;
  if (thing->skin && (thing->skin->flags & SF_HIRES)) scale = FixedMul(scale, thing->skin->highresscale);
  return scale;
}

// The sprite definition a thing is drawn from: its skin's for a skinned
// player sprite, else the sprite's.
// A skin without the frame falls back to the plain sprite, as in the
// software view.
const spritedef_t *SpriteDefOf(const mobj_t *thing) {
  if (thing->skin && thing->sprite == SPR_PLAY && (thing->frame & FF_FRAMEMASK) < thing->skin->spritedef.numframes)
    return &thing->skin->spritedef;
  return &sprites[thing->sprite];
}

// A frame past the definition shows the unknown-state picture, as the
// software view does; the shared state table is left alone.
const spritedef_t *CheckFrame(mobj_t *thing, size_t *frame) {
  const spritedef_t *def = SpriteDefOf(thing);
  *frame = thing->frame & FF_FRAMEMASK;
  if (*frame < def->numframes) return def;
  // Reported before the fields are overwritten, so that the message names the faulty sprite and
  // frame.
  CONS_Alert(CONS_ERROR, "R_ProjectSprite: invalid sprite frame %s/%s for %s\n", sizeu1(*frame),
             sizeu2(def->numframes), sprnames[thing->sprite]);
  // The replacement is written into the thing itself, so later frames find a changed sprite and
  // frame instead of the faulty pair.
  thing->sprite = states[S_UNKNOWN].sprite;
  thing->frame = states[S_UNKNOWN].frame;
  if (!thing->skin) thing->state = &states[S_UNKNOWN];
  // The replacement is checked as well before it indexes sprites; null makes the projection skip
  // the thing.
  if (static_cast<size_t>(thing->sprite) >= static_cast<size_t>(NUMSPRITES)) return nullptr;
  def = &sprites[thing->sprite];
  *frame = thing->frame & FF_FRAMEMASK;
  return *frame < def->numframes ? def : nullptr;
}

const UINT8 *ThingColormap(const mobj_t *thing) {
  // Testing the lowest bit of leveltime applies the flash on odd tics, so the boss flickers
  // between two colormaps.
  if ((thing->flags & MF_BOSS) && (thing->flags2 & MF2_FRET) && (leveltime & 1)) {
    const INT32 kind = thing->type == MT_DREADNOUGHT       ? TC_ALLWHITE
                       : thing->type == ZA_REDERIRIRU_ZAVURE ? TC_METALRACER
                                                            : TC_BOSS;
    return R_GetTranslationColormap(kind, 0, GTC_CACHE);
  }
  if (thing->color) {
    const bool skinned = thing->skin && thing->sprite == SPR_PLAY;
    // The skin's number comes from pointer subtraction, so thing->skin must point into the skins
    // array.
    return R_GetTranslationColormap(skinned ? static_cast<INT32>(thing->skin - skins) : TC_DEFAULT, thing->color,
                                    GTC_CACHE);
  }
  return colormaps;
}

// Turns a view-space corner by the pitch and the field of view.
void Tilt(glvertex_t *v) {
  // Both values are saved first because each result needs both. With gr_viewludsin 1 and
  // gr_viewludcos 0 the depth is unchanged and y is merely scaled. A corner must pass through here
  // once, as the result overwrites the input.
  const float y = v->y, z = v->z;
  v->y = gr_fovlud * 1.6f * (z * gr_viewludcos + y * gr_viewludsin);
  v->z = z * gr_viewludsin - y * gr_viewludcos;
  v->x = gr_fovlud * v->x;
}

struct Light {
  INT32 level;
  const extracolormap_t *colormap;
};

// The light at a height of a sector: its light list's entry there, else
// the sector's own.
Light LightAt(sector_t *sec, fixed_t height) {
  if (sec->lightlist && sec->lightcount > 0) {
    // The clamp keeps the index inside the list. An entry without a light level of its own takes
    // the sector's, but keeps its own colormap.
    const INT32 i = std::clamp(R_GetPlaneLight(sec, height, false), 0, sec->lightcount - 1);
    const lightentry_t &e = sec->lightlist[i];
    return {e.lightlevel ? *e.lightlevel : sec->lightlevel, e.extracolormap};
  }
  return {sec->lightlevel, sec->extracolormap};
}

bool CastsShadow(const mobj_t *thing) {
  constexpr INT32 floating = MF_SCENERY | MF_SPAWNCEILING | MF_NOGRAVITY;
  // All three flags together are needed to rule a shadow out; a thing with just one or two of them
  // still casts one.
  if ((thing->flags & floating) == floating || (thing->flags2 & MF2_DEBRIS)) return false;
  return thing->z >= thing->floorz;
}

// The floor a shadow falls on; false when none is drawn.
bool ShadowFloor(const mobj_t *thing, fixed_t *floor, float *shift) {
  *floor = HWR_OpaqueFloorAtPos(thing->x, thing->y, thing->z, thing->height);
  *shift = 0;
  if (!cv_offsetshadows.value) return true;
  const bool second = splitscreen && gr_viewnumber == 1;
  // The direction the shadow is thrown in: the camera's rotation setting in degrees added to the
  // local player's angle.
  const angle_t angle = FixedAngle((second ? cv_cam2_rotate.value : cv_cam_rotate.value) * FRACUNIT) +
                        (second ? localangle2 : localangle);
  const INT32 fine = static_cast<INT32>(angle >> ANGLETOFINESHIFT);
  auto floorAfter = [&](fixed_t by) {
    return HWR_OpaqueFloorAtPos(thing->x + FixedMul(by, finecosine[fine]), thing->y + FixedMul(by, finesine[fine]),
                                thing->z, thing->height);
  };
  // The shadow lands as far away as the thing is high: 100 units above its floor, it is looked for
  // 100 units out.
  const fixed_t floor2 = floorAfter(thing->z - *floor);
  // The floor found may differ in height, so the distance is tried again. For a thing at 100 and a
  // floor of 40 found there, the spot 60 units out must also be at least 40 high, otherwise the
  // shadow would hang over an edge and is dropped.
  if (thing->z < floor2 || floorAfter(thing->z - floor2) < floor2) return false;
  *floor = floor2;
  *shift = Units(thing->z - floor2);
  return true;
}

void DrawShadow(const gr_vissprite_t *spr, const glpatch_t *gpatch, float scale) {
  const mobj_t *thing = spr->mobj;
  fixed_t floor = 0;
  float shift = 0;
  if (!ShadowFloor(thing, &floor, &shift)) return;
  const INT32 d = (thing->z - floor) >> FRACBITS;
  // This range keeps the alpha set below between 128 on the floor and 1 at a height of 511.
  if (d < 0 || d >= 512) return;

  // Raised 3 units, since a quad in the floor's own plane would compete with it in the depth test.
  const float y = Units(floor) + 3.0f - gr_viewz;
  const float half = gpatch->height * scale / 2.0f;
  const float tz = spr->tz + shift;
  glvertex_t quad[4] = {{spr->x1, y, tz - half, 0, 0},
                        {spr->x2, y, tz - half, 0, 0},
                        {spr->x2, y, tz + half, 0, 0},
                        {spr->x1, y, tz + half, 0, 0}};
  for (glvertex_t &v : quad) Tilt(&v);

  glsurface_t surface{{0, 0, 0, 255}};
  // Shadows are black by default; those of see-through things take the light and colormap found at
  // the floor, at half strength, so level 200 gives 100.
  if ((thing->frame & FF_TRANSMASK) || (thing->flags2 & MF2_SHADOW)) {
    const Light light = LightAt(thing->subsector->sector, floor);
    const INT32 level = (thing->frame & FF_FULLBRIGHT) ? 127 : light.level / 2;
    surface.color = HWR_LightingOf(level, light.colormap, true);
  }
  // Set last, because the lighting above replaces the whole colour including its alpha.
  surface.color.alpha = static_cast<UINT8>(128 - d / 4);
  hwdriver.DrawPolygon(&surface, quad, 4, POLY_TRANSLUCENT | POLY_MODULATED | POLY_NOTEXTURE);
}

void HWR_DrawSprite(gr_vissprite_t *spr) {
  const mobj_t *thing = spr->mobj;
  // Precipitation has no thing and is drawn unscaled.
  const float scale = thing ? Units(ThingScale(thing)) : 1.0f;
  auto *gpatch = static_cast<glpatch_t *>(W_CachePatchNum(spr->patchlumpnum, ZT_LOCKEDCACHE));
  if (!gpatch) return;

  const float bottom = spr->ty - gpatch->height * scale;
  glvertex_t quad[4] = {{spr->x1, bottom, spr->tz, 0, 0},
                        {spr->x2, bottom, spr->tz, 0, 0},
                        {spr->x2, spr->ty, spr->tz, 0, 0},
                        {spr->x1, spr->ty, spr->tz, 0, 0}};
  // Mirroring swaps the texture coordinates and leaves the corners in place, as projection has
  // already moved x1 and x2 for a flipped picture.
  const float left = spr->flip ? gpatch->max_s : 0.0f, right = spr->flip ? 0.0f : gpatch->max_s;
  const float top = spr->vflip ? gpatch->max_t : 0.0f, low = spr->vflip ? 0.0f : gpatch->max_t;
  quad[0].s = quad[3].s = left;
  quad[1].s = quad[2].s = right;
  quad[2].t = quad[3].t = top;
  quad[0].t = quad[1].t = low;
  for (glvertex_t &v : quad) Tilt(&v);

  HWR_GetMappedPatch(gpatch, spr->colormap);
  if (thing && cv_shadow.value && CastsShadow(thing)) {
    DrawShadow(spr, gpatch, scale);
    HWR_GetMappedPatch(gpatch, spr->colormap);  // the shadow drew without a texture
  }

  // Light is sampled at the thing's top, so in a sector with a light list the entry there lights
  // the whole sprite.
  const Light light = LightAt(spr->sector, spr->z + spr->height);
  const INT32 level = (spr->frame & FF_FULLBRIGHT) ? 255 : light.level;
  glsurface_t surface{HWR_LightingOf(level, light.colormap, false)};
  UINT32 flags;
  // This flag takes precedence over the frame's translucency bits. Neither see-through case asks
  // for depth writes, so such a sprite does not block what is drawn behind it afterwards; the
  // opaque case does.
  if (thing && (thing->flags2 & MF2_SHADOW)) {
    surface.color.alpha = 64;
    flags = POLY_TRANSLUCENT | POLY_MODULATED;
  } else if (spr->frame & FF_TRANSMASK) {
    flags = HWR_TranstableToAlpha(static_cast<INT32>((spr->frame & FF_TRANSMASK) >> FF_TRANSSHIFT), &surface) |
            POLY_MODULATED;
  } else {
    surface.color.alpha = 255;
    flags = POLY_TRANSLUCENT | POLY_MODULATED | POLY_DEPTHWRITE;
  }
  hwdriver.DrawPolygon(&surface, quad, 4, flags);
}

// Whether a model stands in for the vissprite's sprite.
bool HasModel(const gr_vissprite_t *spr) { return !spr->precip && spr->mobj && HWR_ModelSlotOf(spr->mobj); }

}  // namespace

// Resets just the count. The chunks are kept for reuse, and the ring still links the old records
// until the next sort.
void HWR_ClearSprites() { gr_visspritecount = 0; }

gr_vissprite_t *HWR_NewVisSprite() {
  // Callers fill in the result without a null check, so a full pool hands out a shared dummy that
  // the sort does not see.
  if (gr_visspritecount >= static_cast<UINT32>(MAXVISSPRITES)) return &gr_overflowsprite;
  gr_vissprite_t *vis = VisSprite(gr_visspritecount);
  vis->order = gr_visspritecount++;
  return vis;
}

void HWR_ProjectSprite(mobj_t *thing) {
  if (!thing->subsector || static_cast<size_t>(thing->sprite) >= static_cast<size_t>(NUMSPRITES)) return;
  float tz = 0, tx = 0;
  ViewOffsets(thing->x, thing->y, &tz, &tx);
  if (tz < 4.0f) return;

  size_t frame = 0;
  const spritedef_t *def = CheckFrame(thing, &frame);
  if (!def) return;
  const spriteframe_t *sf = &def->spriteframes[frame];
  size_t rot = 0;
  bool flip;
  if (sf->rotate) {
    const angle_t ang = R_PointToAngle(thing->x, thing->y);
    // Eight views of 45 degrees, with half a step added for rounding. A thing facing the viewer
    // differs by 0x80000000; the sum wraps to 0x10000000 and gives 0, the front. One facing
    // directly away gives 4.
    rot = (ang - thing->angle + 0x90000000u) >> 29;
    flip = (sf->flip >> rot) & 1;
  } else {
    flip = sf->flip != 0;
  }
  if (sf->lumpid[rot] >= numspritelumps) return;
  const spritecachedinfo_t &info = spritecachedinfo[sf->lumpid[rot]];

  const fixed_t scale = ThingScale(thing);
  const float fscale = Units(scale);
  const float width = Units(info.width) * fscale, offset = Units(info.leftoffset) * fscale;
  // With width 40 and offset 15, the picture spans tx - 15 to tx + 25, or tx - 25 to tx + 15 when
  // flipped.
  const float x1 = flip ? tx - (width - offset) : tx - offset;

  fixed_t gz, gzt;
  if (thing->eflags & MFE_VERTICALFLIP) {
    // Mirrors the picture about the thing's middle. For a thing at 0 of height 48, with top offset
    // 60 and picture height 64, the upright span of -4 to 60 becomes -12 to 52.
    gz = thing->z + thing->height - FixedMul(info.topoffset, scale);
    gzt = gz + FixedMul(info.height, scale);
  } else {
    gzt = thing->z + FixedMul(info.topoffset, scale);
    gz = gzt - FixedMul(info.height, scale);
  }
  sector_t *sec = thing->subsector->sector;
  if (CulledByLine(sec, Units(gz), Units(gzt))) return;
  if (HiddenByHeightSectors(thing, gzt)) return;

  // Taken after the last rejection, because a record counts from here on and cannot be handed
  // back.
  gr_vissprite_t *vis = HWR_NewVisSprite();
  vis->x1 = x1;
  vis->x2 = x1 + width;
  vis->tz = tz;
  vis->ty = Units(gzt) - gr_viewz;
  vis->patchlumpnum = sf->lumppat[rot];
  vis->flip = flip;
  vis->precip = false;
  vis->vflip = (thing->eflags & MFE_VERTICALFLIP) != 0;
  vis->mobj = thing;
  vis->sector = sec;
  vis->z = thing->z;
  vis->height = thing->height;
  vis->frame = thing->frame;
  vis->colormap = ThingColormap(thing);
}

// A shorter path than for things: rotation 0, no scale and no height sector test, and a bad frame
// is skipped without a message or replacement.
void HWR_ProjectPrecipitationSprite(precipmobj_t *thing) {
  if (!thing->subsector || static_cast<size_t>(thing->sprite) >= static_cast<size_t>(NUMSPRITES)) return;
  float tz = 0, tx = 0;
  ViewOffsets(thing->x, thing->y, &tz, &tx);
  if (tz < 4.0f) return;
  const spritedef_t *def = &sprites[thing->sprite];
  const size_t frame = thing->frame & FF_FRAMEMASK;
  if (frame >= def->numframes) return;
  const spriteframe_t *sf = &def->spriteframes[frame];
  if (sf->lumpid[0] >= numspritelumps) return;
  const spritecachedinfo_t &info = spritecachedinfo[sf->lumpid[0]];
  const fixed_t gzt = thing->z + info.topoffset;
  sector_t *sec = thing->subsector->sector;
  if (CulledByLine(sec, Units(gzt - info.height), Units(gzt))) return;

  gr_vissprite_t *vis = HWR_NewVisSprite();
  vis->x1 = tx - Units(info.leftoffset);
  vis->x2 = vis->x1 + Units(info.width);
  vis->tz = tz;
  vis->ty = Units(gzt) - gr_viewz;
  vis->patchlumpnum = sf->lumppat[0];
  vis->flip = false;
  vis->precip = true;
  vis->vflip = false;
  // Must be null, as the record may still hold a thing from an earlier frame; drawing then skips
  // shadow, scale and model.
  vis->mobj = nullptr;
  vis->sector = sec;
  vis->z = thing->z;
  vis->height = thing->height;
  vis->frame = thing->frame;
  vis->colormap = colormaps;
}

void HWR_AddSprites(sector_t *sec) {
  // A walk can reach a sector several times, and its things would be added again. The caller has
  // to advance validcount before another walk, or the sectors stay marked as done.
  if (sec->validcount == validcount) return;
  sec->validcount = validcount;
  R_ForEachDrawable(sec, HWR_ProjectSprite, [](precipmobj_t *p) {
    HWR_ProjectPrecipitationSprite(p);
    return true;
  });
}

// One stable sort by depth gives the order of repeatedly taking the
// deepest (the first projected of equals) without its quadratic cost.
void HWR_SortVisSprites() {
  // An empty ring points at itself, so the draw loops end at once when nothing was projected.
  gr_vsprsortedhead.next = gr_vsprsortedhead.prev = &gr_vsprsortedhead;
  static std::vector<gr_vissprite_t *> order;
  order.clear();
  for (UINT32 i = 0; i < gr_visspritecount; i++) {
    gr_vissprite_t *v = VisSprite(i);
    if (v->tz > 3.0f) order.push_back(v);
  }
  // The comparison must be strict: records of equal depth then count as equivalent and keep their
  // projection order.
  std::stable_sort(order.begin(), order.end(),
                   [](const gr_vissprite_t *a, const gr_vissprite_t *b) { return a->tz > b->tz; });
  gr_vissprite_t *prev = &gr_vsprsortedhead;
  for (gr_vissprite_t *v : order) {
    prev->next = v;
    v->prev = prev;
    prev = v;
  }
  prev->next = &gr_vsprsortedhead;
  gr_vsprsortedhead.prev = prev;
}

void HWR_DrawMD2S() {
  if (!cv_grmd2.value) return;
  for (gr_vissprite_t *spr = gr_vsprsortedhead.next; spr != &gr_vsprsortedhead; spr = spr->next)
    if (HasModel(spr)) HWR_DrawMD2(spr);
}

void HWR_DrawSprites() {
  // The corners are already relative to the view and tilted, so a transform meant for world
  // coordinates would misplace them.
  hwdriver.SetTransform(&gr_spritetransform);
  for (gr_vissprite_t *spr = gr_vsprsortedhead.next; spr != &gr_vsprsortedhead; spr = spr->next) {
    // The counterpart of the test in HWR_DrawMD2S, so a vissprite is handled by one of the two
    // passes. With models switched off, all of them are drawn here.
    if (cv_grmd2.value && HasModel(spr)) continue;
    HWR_DrawSprite(spr);
  }
}
