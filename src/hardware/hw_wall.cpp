// The OpenGL view's walls: a visible seg turned into quads for its upper,
// lower and middle textures and the sides of the 3D floors beside it, lit
// by the sector or cut into bands by its light list. Opaque quads are drawn
// at once; see-through ones wait for the sorted pass.
#include "hardware/hw_wall.h"

#include <algorithm>
#include <cmath>

#include "hardware/hw_bsp.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_lighting.h"
#include "hardware/hw_trick.h"
#include "hardware/hw_view_internal.h"
#include "i_driver.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_sky.h"
#include "r_state.h"

namespace {

// Cut flag of ordinary opaque walls and of translucent ones.
constexpr UINT32 CUT_SOLIDWALL = FOF_CUTSOLIDS;
// Carries FOF_TRANSLUCENT, the bit EmitBand tests to queue a band instead of drawing it; SplitWall
// is told nothing else about the blend.
constexpr UINT32 CUT_TRANSLUCENTWALL = FOF_TRANSLUCENT;

// Both in 16.16 map units.
struct Heights {
  fixed_t floor, ceiling;
};

// A sector's heights, or those of the sector that controls them.
Heights HeightsOf(const sector_t *sec) {
  // The range check lets a sector without a valid controlling sector fall through to its own
  // heights.
  if (sec->heightsec >= 0 && sec->heightsec < numsectors) {
    const sector_t *h = &sectors[sec->heightsec];
    return {h->floorheight, h->ceilingheight};
  }
  return {sec->floorheight, sec->ceilingheight};
}

// Follows the animation table to the texture shown now. Returns 0 for none and for a number
// outside the table, and callers take 0 as "draw nothing", so the result can be used as an index
// without another check.
INT32 Translated(INT32 tex) {
  if (tex <= 0 || tex >= numtextures) return 0;
  return texturetranslation ? texturetranslation[tex] : tex;
}

// 0 stands for an unknown height: the row functions then skip their wrapping and TwoSidedMiddle
// gives up, so nothing divides by it.
fixed_t TextureHeight(INT32 tex) { return textureheight && tex > 0 && tex < numtextures ? textureheight[tex] : 0; }

// The wall being built: its corners across the seg and its lighting.
struct Wall {
  // Copied as they are into all quads of the seg; only heights and texture rows differ between its
  // parts.
  float x1, z1, x2, z2;        // seg ends (map x, map y)
  double sstart, send;         // 16.16 texture offsets at the two ends
  glsurface_t surface;
  INT32 light;
  const extracolormap_t *colormap;
};

// Texture coordinates of the texture made current for this quad.
struct Mapping {
  INT32 tex = 0;
  float scaleX = 0, scaleY = 0;
  bool holes = false;
};

// Makes the texture current and keeps the factors that turn 16.16 texel offsets into texture
// coordinates. ProjectWall takes no texture argument, so Bind has to come before the draw that
// uses it. Without a texture the scales stay 0 and all coordinates collapse to 0.
Mapping Bind(INT32 tex) {
  Mapping m;
  m.tex = tex;
  gltexture_t *grtex = HWR_GetTexture(tex);
  if (grtex) {
    m.scaleX = grtex->scaleX;
    m.scaleY = grtex->scaleY;
    m.holes = grtex->mipmap.flags & TEXF_HOLES;
  }
  return m;
}

// Builds the corners in the order bottom start, bottom end, top end, top start; EmitBand relies on
// it when it takes q[0] for the bottom and q[2] or q[3] for the top. Heights come in as 16.16 and
// leave as map units.
void MakeQuad(const Wall &w, const Mapping &m, double bottom, double top, double toffset, glvertex_t q[4]) {
  const float yb = static_cast<float>(bottom / 65536.0), yt = static_cast<float>(top / 65536.0);
  const float s1 = static_cast<float>(w.sstart * m.scaleX), s2 = static_cast<float>(w.send * m.scaleX);
  // Texture rows grow downwards: toffset is the row at the top edge and the bottom edge lies the
  // wall's height further on. A wall 128 units high with toffset 16 runs from row 16 to row 144,
  // before scaling.
  const float tt = static_cast<float>(toffset * m.scaleY);
  const float tb = static_cast<float>((toffset + (top - bottom)) * m.scaleY);
  q[0] = {w.x1, yb, w.z1, s1, tb};
  q[1] = {w.x2, yb, w.z2, s2, tb};
  q[2] = {w.x2, yt, w.z2, s2, tt};
  q[3] = {w.x1, yt, w.z1, s1, tt};
}

// Draws at once with the texture bound last. The surface's colour is overwritten with the lighting
// and its alpha forced to 255, so an alpha set earlier has no effect here. Depth is written so
// that the wall hides what is drawn behind it later.
void ProjectWall(const glvertex_t q[4], glsurface_t *surface, UINT32 flags, INT32 light,
                 const extracolormap_t *colormap) {
  surface->color = HWR_LightingOf(light, colormap, false);
  surface->color.alpha = 255;
  hwdriver.DrawPolygon(surface, q, 4, flags | POLY_MODULATED | POLY_DEPTHWRITE);
}

// SplitWall and SplitFog read the list without checks of their own, so they are called only after
// this has returned true.
bool HasLightList(const sector_t *sec) { return sec && sec->ffloors && sec->lightlist && sec->lightcount > 0; }

// An entry points at its light level instead of holding it; one without a pointer takes the
// fallback.
INT32 EntryLight(const sector_t *sec, INT32 i, INT32 fallback) {
  const lightentry_t &e = sec->lightlist[i];
  return e.lightlevel ? *e.lightlevel : fallback;
}

// The light and colour of band i of a light list: entry 0 is the
// sector's own.
void BandLight(const sector_t *sec, INT32 i, const Wall &w, INT32 *light, const extracolormap_t **colormap) {
  // Band 0 reads w and not the list, so the lighting the caller put in w is what the topmost band
  // shows.
  if (i <= 0 || !sec->lightlist[i].source) {
    *light = i <= 0 ? w.light : EntryLight(sec, i, w.light);
    *colormap = i <= 0 ? w.colormap : sec->lightlist[i].extracolormap;
    return;
  }
  *light = EntryLight(sec, i, w.light);
  *colormap = sec->lightlist[i].extracolormap;
}

// Emits one band of a split wall between two heights (16.16).
void EmitBand(const glvertex_t q[4], const Mapping &m, const glsurface_t &surface, UINT32 cutflag, double bottom,
              double top, INT32 light, const extracolormap_t *colormap) {
  // The 16.16 heights are recovered from the finished quad, so the band needs nothing but the quad
  // to find its share of the texture.
  const double qtop = q[2].y * 65536.0, qbottom = q[0].y * 65536.0;
  glvertex_t band[4];
  std::copy(q, q + 4, band);
  const double height = qtop - qbottom;
  // Texture coordinate per 16.16 unit of height, 0 for a flat quad to avoid dividing by zero. On a
  // quad from 0 to 128 with t running from 0 at the top to 1 at the bottom, a band from 32 to 96
  // gets t 0.25 at its top and 0.75 at its bottom, so the bands join without a jump in the
  // texture.
  const float slope = height > 0 ? static_cast<float>((q[0].t - q[3].t) / height) : 0.0f;
  const float ttop = q[3].t + static_cast<float>(qtop - top) * slope;
  const float tbottom = q[3].t + static_cast<float>(qtop - bottom) * slope;
  band[0].y = band[1].y = static_cast<float>(bottom / 65536.0);
  band[2].y = band[3].y = static_cast<float>(top / 65536.0);
  band[0].t = band[1].t = tbottom;
  band[2].t = band[3].t = ttop;
  // A copy, because ProjectWall overwrites the colour and the next band needs the caller's surface
  // again.
  glsurface_t s = surface;
  // The cut flag is tested before the holes, so a translucent wall whose texture has holes is
  // still blended as translucent.
  if (cutflag & FOF_TRANSLUCENT)
    HWR_AddTransparentWall(band, &s, m.tex, POLY_TRANSLUCENT, false, light, colormap);
  else if (m.holes)
    HWR_AddTransparentWall(band, &s, m.tex, POLY_PREMULTIPLIED, false, light, colormap);
  else
    ProjectWall(band, &s, POLY_MASKED, light, colormap);
}

// Whether the 3D floor that casts a band also swallows the piece of wall inside it. Walls without
// FOF_EXTRA are swallowed by FOF_SOLID floors, walls with it by FOF_CUTEXTRA floors.
bool CasterSolid(const ffloor_t *caster, UINT32 cutflag) {
  if (!caster) return false;
  if ((caster->flags & FOF_SOLID) && !(cutflag & FOF_EXTRA)) return true;
  // A caster that is itself FOF_EXTRA cuts only walls with exactly its own flags, so two different
  // kinds of such floors leave each other's sides whole.
  return (caster->flags & FOF_CUTEXTRA) && (cutflag & FOF_EXTRA) &&
         !((caster->flags & FOF_EXTRA) && caster->flags != cutflag);
}

// Cuts a wall into the bands of a sector's light list, each lit by the
// 3D floor above it.
void SplitWall(const sector_t *sec, const glvertex_t q[4], const Mapping &m, const glsurface_t &surface,
               UINT32 cutflag, const Wall &w) {
  // top is a cursor that moves down the wall while the list is read from its highest entry to its
  // lowest; everything above it is already placed or hidden. With a wall from 0 to 128 and entries
  // 1 and 2 at 96 and 64, the bands are 96 to 128 lit by entry 0, 64 to 96 by entry 1 and 0 to 64
  // by entry 2.
  const double bottom = q[0].y * 65536.0;
  double top = q[2].y * 65536.0;
  INT32 i = 1;
  // Starts at 1 because each step places the band above entry i, and the first such band belongs
  // to entry 0.
  for (; i < sec->lightcount && bottom < top; i++) {
    const lightentry_t &e = sec->lightlist[i];
    const bool solid = CasterSolid(e.source, cutflag);
    // A wall cut with exactly FOF_CUTSOLIDS, or with all the bits of FOF_SOLID, changes its light
    // at the caster but is not interrupted by it. The other walls leave out the part inside the
    // caster.
    const bool stopsAtBottom = solid && (cutflag & FOF_SOLID) != FOF_SOLID && cutflag != FOF_CUTSOLIDS;
    const double casterBottom = e.source && e.source->bottomheight ? *e.source->bottomheight : e.height;
    const double next = stopsAtBottom ? casterBottom : e.height;
    // The entry lies at or above what is left of the wall, so there is no band to place. A
    // swallowing floor may still reach down into the wall: with top at 100 and a floor from 120 to
    // 80, the wall goes on from 80.
    if (top <= e.height) {
      if (stopsAtBottom && casterBottom < top) top = casterBottom;
      continue;
    }
    INT32 light;
    const extracolormap_t *colormap;
    // The light above entry i is cast by the entry before it.
    BandLight(sec, i - 1, w, &light, &colormap);
    // The entry may lie below the wall, so the band is held at the wall's bottom; top then drops
    // to or under bottom and the loop ends.
    EmitBand(q, m, surface, cutflag, std::max(bottom, static_cast<double>(e.height)), top, light, colormap);
    // Continues at the entry's height, or under the caster when its inside is left out.
    top = next;
  }
  // Some wall remains only when the list ran out first, so i equals lightcount and the last entry
  // lights the rest. With a single entry that is index 0, the lighting in w.
  if (top > bottom) {
    INT32 light;
    const extracolormap_t *colormap;
    BandLight(sec, std::min(i, sec->lightcount) - 1, w, &light, &colormap);
    EmitBand(q, m, surface, cutflag, bottom, top, light, colormap);
  }
}

// The texture coordinates are left as they were, since POLY_NOTEXTURE makes them irrelevant; only
// the heights have to match the band.
void QueueFog(const glvertex_t q[4], glsurface_t *surface, double bottom, double top, INT32 light,
              const extracolormap_t *colormap) {
  glvertex_t band[4];
  std::copy(q, q + 4, band);
  band[0].y = band[1].y = static_cast<float>(bottom / 65536.0);
  band[2].y = band[3].y = static_cast<float>(top / 65536.0);
  HWR_AddTransparentWall(band, surface, 0, POLY_TRANSLUCENT | POLY_NOTEXTURE, true, light, colormap);
}

// Fog bands: the parts of a fog block's side outside other fog blocks.
void SplitFog(const sector_t *sec, const glvertex_t q[4], glsurface_t *surface, UINT32 fogflags, INT32 light,
              const extracolormap_t *colormap) {
  // The same downward walk as in SplitWall, but all pieces keep the fog's own light and colour. A
  // side from 0 to 128 beside another fog block from 32 to 96 leaves the pieces 96 to 128 and 0 to
  // 32.
  const double bottom = q[0].y * 65536.0;
  double top = q[2].y * 65536.0;
  for (INT32 i = 1; i < sec->lightcount && bottom < top; i++) {
    const lightentry_t &e = sec->lightlist[i];
    const ffloor_t *caster = e.source;
    // Only fog casters interrupt the side, and one with FOF_EXTRA only when its flags equal those
    // of this block.
    const bool counts = caster && (caster->flags & FOF_FOG) && (fogflags & FOF_FOG) &&
                        !((caster->flags & FOF_EXTRA) && caster->flags != fogflags);
    const double casterBottom = caster && caster->bottomheight ? *caster->bottomheight : e.height;
    if (top <= e.height) {
      // The other block already covers the current top, so the side resumes at that block's
      // bottom.
      if (counts && casterBottom < top) top = casterBottom;
      continue;
    }
    QueueFog(q, surface, std::max(bottom, static_cast<double>(e.height)), top, light, colormap);
    top = counts ? casterBottom : e.height;
  }
  if (top > bottom) QueueFog(q, surface, bottom, top, light, colormap);
}

// Draws or queues one part of the wall with the given blend.
void PlaceQuad(const glvertex_t q[4], const Mapping &m, Wall &w, UINT32 blend, UINT32 cutflag,
               const sector_t *listsector) {
  // With a light list the blend argument is not used: EmitBand chooses from cutflag and the
  // texture's holes. A caller has to pass a cutflag that agrees with its blend.
  if (HasLightList(listsector)) {
    SplitWall(listsector, q, m, w.surface, cutflag, w);
    return;
  }
  if (blend & (POLY_TRANSLUCENT | POLY_PREMULTIPLIED))
    HWR_AddTransparentWall(q, &w.surface, m.tex, blend, false, w.light, w.colormap);
  else
    ProjectWall(q, &w.surface, blend, w.light, w.colormap);
}

// The back sector's ceiling below the front's leaves an upper wall, its floor above the front's a
// lower one; both can occur on one seg. Segs of polyobjects get neither.
void UpperAndLower(Wall &w, const Heights &front, const Heights &back) {
  const side_t *side = gr_sidedef;
  const UINT16 flags = gr_linedef->flags;
  fixed_t fronttop = front.ceiling;
  // Between two sky ceilings the upper wall is dropped so that the sky runs on. With a front
  // ceiling of 256 and a back one of 128, fronttop becomes 128 and the test below fails.
  if (gr_frontsector->ceilingpic == skyflatnum && gr_backsector->ceilingpic == skyflatnum) fronttop = back.ceiling;
  const INT32 top = Translated(HWR_SideTopTexture(side));
  if (back.ceiling < fronttop && top && !gr_curline->polyseg) {
    const Mapping m = Bind(top);
    const fixed_t th = TextureHeight(top);
    const double v = HWR_UpperWallTop(flags, side->rowoffset, fronttop, back.ceiling, th);
    glvertex_t q[4];
    MakeQuad(w, m, back.ceiling, fronttop, v, q);
    // Textures with holes have to be queued, because what shows through them may not be drawn yet.
    PlaceQuad(q, m, w, m.holes ? POLY_PREMULTIPLIED : POLY_MASKED, CUT_SOLIDWALL, gr_frontsector);
  }
  const INT32 bottom = Translated(HWR_SideBottomTexture(side));
  if (back.floor > front.floor && bottom && !gr_curline->polyseg) {
    const Mapping m = Bind(bottom);
    const fixed_t th = TextureHeight(bottom);
    // The front ceiling is passed although the wall ends at the back floor: a bottom-pegged
    // texture counts its rows from there.
    const double v = HWR_LowerWallTop(flags, side->rowoffset, front.ceiling, back.floor, th);
    glvertex_t q[4];
    MakeQuad(w, m, front.floor, back.floor, v, q);
    PlaceQuad(q, m, w, m.holes ? POLY_PREMULTIPLIED : POLY_MASKED, CUT_SOLIDWALL, gr_frontsector);
  }
}

// Chooses the blend of a middle texture from the line's special and may write its alpha to the
// surface. The listed specials blend at full alpha, so the texture's own alpha decides what shows
// through.
UINT32 MiddleBlend(INT32 special, glsurface_t *surface) {
  switch (special) {
    case 102: case 121: case 123: case 124: case 125: case 141: case 142: case 144: case 145:
    case 174: case 175: case 192: case 195: case 221: case 253: case 256:
      surface->color.alpha = 255;
      return POLY_TRANSLUCENT;
    default:
      break;
  }
  // Specials 900 to 908 become table numbers 1 to 9.
  if (special >= 900 && special <= 908) return HWR_TranstableToAlpha(special - 899, surface);
  return POLY_MASKED;
}

// Places the texture between the two sectors of the line. The heights come from the line and not
// the seg, so both sides of the line agree on the opening.
void TwoSidedMiddle(Wall &w) {
  const INT32 mid = Translated(gr_sidedef->midtexture);
  if (!mid || !gr_linedef->frontsector || !gr_linedef->backsector) return;
  const Heights f = HeightsOf(gr_linedef->frontsector), b = HeightsOf(gr_linedef->backsector);
  const fixed_t th = TextureHeight(mid);
  if (th <= 0) return;
  const bool poly = gr_curline->polyseg != nullptr;
  // A polyobject's side takes the back sector's heights and is not clipped, since the opening
  // between the line's sectors does not bound it.
  const fixed_t openbottom = poly ? b.floor : std::max(f.floor, b.floor);
  const fixed_t opentop = poly ? b.ceiling : std::min(f.ceiling, b.ceiling);
  const double repeats = HWR_MiddleRepeats(gr_sidedef->repeatcnt, gr_linedef->flags & ML_EFFECT5,
                                           std::max(f.floor, b.floor), std::min(f.ceiling, b.ceiling), th);
  const gr_midwall_t span =
      HWR_MiddleWall(gr_linedef->flags, gr_sidedef->rowoffset, repeats, th, openbottom, opentop, !poly);
  if (span.top <= span.bottom) return;
  const Mapping m = Bind(mid);
  glsurface_t surface = w.surface;
  UINT32 blend = MiddleBlend(gr_linedef->special, &surface);
  // Holes force the queue whatever the special says; the alpha MiddleBlend left in the surface
  // still applies.
  if (m.holes) blend = POLY_TRANSLUCENT;
  glvertex_t q[4];
  MakeQuad(w, m, span.bottom, span.top, span.toffset, q);
  // The changed alpha goes into a copy, because FFloorSides uses w after this and must find it
  // untouched.
  Wall lit = w;
  lit.surface = surface;
  if (HasLightList(gr_frontsector)) {
    // SplitWall does not see the blend, so it is translated into the matching cut flag.
    SplitWall(gr_frontsector, q, m, surface, blend == POLY_MASKED ? CUT_SOLIDWALL : CUT_TRANSLUCENTWALL, lit);
  } else if (blend == POLY_MASKED) {
    ProjectWall(q, &lit.surface, POLY_MASKED, w.light, w.colormap);
  } else {
    HWR_AddTransparentWall(q, &surface, m.tex, blend, false, w.light, w.colormap);
  }
}

// A seg with nothing behind it: one quad from floor to ceiling, or nothing when the side has no
// middle texture.
void OneSided(Wall &w, const Heights &front) {
  const INT32 mid = Translated(gr_sidedef->midtexture);
  if (!mid) return;
  const Mapping m = Bind(mid);
  const double v = HWR_SolidWallTop(gr_linedef->flags, gr_sidedef->rowoffset, front.floor, front.ceiling,
                                    TextureHeight(mid));
  glvertex_t q[4];
  MakeQuad(w, m, front.floor, front.ceiling, v, q);
  PlaceQuad(q, m, w, m.holes ? POLY_PREMULTIPLIED : POLY_MASKED, CUT_SOLIDWALL, gr_frontsector);
}

// Where a line stands in a sector's list of lines, or -1.
INT32 LineIndex(const sector_t *sec, const line_t *line) {
  // Compares pointers, so the line has to be the very object in the sector's list.
  for (size_t i = 0; i < sec->linecount; i++)
    if (sec->lines[i] == line) return static_cast<INT32>(i);
  return -1;
}

// The texture of a 3D floor's sides: its control line's middle texture, or
// with "transfer" set the one of the control sector's line that stands
// where this seg's line stands in the sector's list.
INT32 FFloorTexture(const ffloor_t *rover, const sector_t *owner) {
  const line_t *master = rover->masterline;
  // A control line without a valid first side yields 0, which makes FFloorSide skip the side.
  if (!master || master->sidenum[0] == NO_SIDEDEF || master->sidenum[0] >= numsides) return 0;
  INT32 tex = sides[master->sidenum[0]].midtexture;
  const sector_t *control = HWR_ControlSector(rover);
  if ((master->flags & ML_TFERLINE) && control) {
    // The lines are paired by position: when the seg's line is third in the owner's list, the
    // third line of the control sector supplies the texture.
    const INT32 index = LineIndex(owner, gr_linedef);
    // A control sector with fewer lines keeps the control line's own.
    if (index >= 0 && static_cast<size_t>(index) < control->linecount) {
      const line_t *other = control->lines[index];
      if (other && other->sidenum[0] != NO_SIDEDEF && other->sidenum[0] < numsides)
        tex = sides[other->sidenum[0]].midtexture;
    }
  }
  // Translated after the choice, so a transferred texture is animated like the control line's own.
  return Translated(tex);
}

// Places one side of a 3D floor. owner holds the floor and supplies the line order for its
// texture; other is the sector on the opposite side, whose light list cuts and lights it. The
// floor's height pointers are read without a check and must be set.
void FFloorSide(Wall &w, ffloor_t *rover, const sector_t *owner, const sector_t *other, fixed_t lowcut,
                fixed_t highcut) {
  const fixed_t ftop = *rover->topheight, fbottom = *rover->bottomheight;
  // Only the part in the opening shared by both sectors is kept. A floor from 64 to 160 in an
  // opening from 0 to 128 gives a side from 64 to 128.
  const double top = std::min(ftop, highcut), bottom = std::max(fbottom, lowcut);
  if (top <= bottom) return;
  const sector_t *control = HWR_ControlSector(rover);
  const line_t *master = rover->masterline;
  const fixed_t row = master && master->sidenum[0] < numsides ? sides[master->sidenum[0]].rowoffset : 0;
  if (rover->flags & FOF_FOG) {
    w.light = control ? control->lightlevel : rover->toplight ? *rover->toplight : w.light;
    w.colormap = control ? control->extracolormap : nullptr;
    const extracolormap_t *cm = w.colormap;
    glsurface_t surface = w.surface;
    // The fog's density goes into the alpha, worked out from its light and colours, with the
    // defaults standing in when there is no colormap.
    surface.color.alpha = HWR_FogBlockAlpha(w.light, cm ? cm->rgba : HWR_DEFAULT_COLORMAP,
                                            cm ? cm->fadergba : HWR_DEFAULT_FADEMAP);
    Mapping none;
    glvertex_t q[4];
    MakeQuad(w, none, bottom, top, 0, q);
    if (HasLightList(other))
      SplitFog(other, q, &surface, rover->flags, w.light, w.colormap);
    else
      HWR_AddTransparentWall(q, &surface, 0, POLY_TRANSLUCENT | POLY_NOTEXTURE, true, w.light, w.colormap);
    return;
  }
  const INT32 tex = FFloorTexture(rover, owner);
  if (!tex) return;
  const Mapping m = Bind(tex);
  glvertex_t q[4];
  // Rows are counted from the floor's real top, so a side cut by the ceiling does not shift its
  // texture: a floor top of 160 cut at 128 starts at row 32 plus the row offset.
  MakeQuad(w, m, bottom, top, static_cast<double>(ftop) + row - top, q);
  Wall lit = w;
  UINT32 blend = POLY_MASKED;
  if (rover->flags & FOF_TRANSLUCENT) {
    // Maps a stored alpha of 256 to 255, and clamping keeps 0 from wrapping round to 255.
    lit.surface.color.alpha = static_cast<UINT8>(std::clamp(rover->alpha - 1, 0, 255));
    blend = POLY_TRANSLUCENT;
  } else if (m.holes) {
    blend = POLY_PREMULTIPLIED;
  }
  if (HasLightList(other))
    SplitWall(other, q, m, lit.surface, rover->flags, lit);
  else if (blend == POLY_MASKED)
    ProjectWall(q, &lit.surface, blend, lit.light, lit.colormap);
  else
    HWR_AddTransparentWall(q, &lit.surface, m.tex, blend, false, lit.light, lit.colormap);
}

// Places the sides of the floors in both sectors next to the seg. Nothing is placed when the
// sectors share a tag, so no sides appear between neighbours with equal tags.
void FFloorSides(Wall &w) {
  sector_t *front = gr_curline->frontsector, *back = gr_curline->backsector;
  if (!front || !back || front->tag == back->tag || (!front->ffloors && !back->ffloors)) return;
  const fixed_t lowcut = std::max(front->floorheight, back->floorheight);
  const fixed_t highcut = std::min(front->ceilingheight, back->ceilingheight);
  // Floors behind the seg show their outer sides, except those marked to show only from within.
  for (ffloor_t *rover = back->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_RENDERSIDES) || (rover->flags & FOF_INVERTSIDES))
      continue;
    // A floor that just touches the opening passes this test and is dropped in FFloorSide, where
    // its clipped height is 0.
    if (*rover->topheight < lowcut || *rover->bottomheight > highcut) continue;
    FFloorSide(w, rover, back, front, lowcut, highcut);
  }
  // Floors of the sector in front are seen from inside, which takes a bit of FOF_ALLSIDES; owner
  // and other change places in the call.
  for (ffloor_t *rover = front->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_RENDERSIDES) || !(rover->flags & FOF_ALLSIDES))
      continue;
    if (*rover->topheight < lowcut || *rover->bottomheight > highcut) continue;
    FFloorSide(w, rover, front, back, lowcut, highcut);
  }
}

}  // namespace

double HWR_UpperWallTop(UINT16 lineflags, fixed_t rowoffset, fixed_t frontceiling, fixed_t backceiling,
                        fixed_t texheight) {
  // Hanging from the back ceiling means that the texture's last row meets the wall's lower edge.
  // With ceilings at 200 and 128 and a texture 128 high, v is 56, and 72 units further down row
  // 128 is reached.
  const double v = (lineflags & ML_DONTPEGTOP) ? 0.0
                                                : static_cast<double>(backceiling) + texheight - frontceiling;
  // A height of 0 would make fmod return NaN, so the row is then left unwrapped. fmod keeps the
  // sign, so a negative row stays negative.
  return texheight > 0 ? std::fmod(v + rowoffset, static_cast<double>(texheight)) : v + rowoffset;
}

double HWR_LowerWallTop(UINT16 lineflags, fixed_t rowoffset, fixed_t frontceiling, fixed_t backfloor,
                        fixed_t texheight) {
  // With the front ceiling at 256 and the back floor at 64, a bottom-pegged wall starts at row
  // 192, which wraps to 64 for a texture 128 high.
  const double v = (lineflags & ML_DONTPEGBOTTOM) ? static_cast<double>(rowoffset) + frontceiling - backfloor
                                                   : static_cast<double>(rowoffset);
  return texheight > 0 ? std::fmod(v, static_cast<double>(texheight)) : v;
}

double HWR_SolidWallTop(UINT16 lineflags, fixed_t rowoffset, fixed_t floor, fixed_t ceiling, fixed_t texheight) {
  // Puts the texture's last row on the floor. A wall 200 high with a texture of 128 starts at row
  // -72 and reaches row 128 at the floor.
  if (lineflags & ML_DONTPEGBOTTOM) return static_cast<double>(floor) + texheight + rowoffset - ceiling;
  return rowoffset;
}

double HWR_MiddleRepeats(INT16 repeatcnt, boolean fill, fixed_t openbottom, fixed_t opentop, fixed_t texheight) {
  // A count on the side wins over filling the opening; a count of 2 gives three copies.
  if (repeatcnt) return static_cast<double>(repeatcnt) + 1.0;
  if (fill && texheight > 0) {
    // Rounded up so that no gap is left: an opening of 200 and a texture of 128 give 2. A closed
    // opening still gives 1.
    const double n = std::ceil((static_cast<double>(opentop) - openbottom) / texheight);
    return n < 1 ? 1 : n;
  }
  return 1.0;
}

// Here the row offset moves the whole stack up or down instead of sliding the texture within the
// quad. Clipping then cuts whatever leaves the opening.
gr_midwall_t HWR_MiddleWall(UINT16 lineflags, fixed_t rowoffset, double repeats, fixed_t texheight,
                            fixed_t openbottom, fixed_t opentop, boolean clip) {
  double textop, texbottom;
  const double stack = repeats * texheight;
  if (lineflags & ML_DONTPEGBOTTOM) {
    texbottom = static_cast<double>(openbottom) + rowoffset;
    textop = texbottom + stack;
  } else {
    textop = static_cast<double>(opentop) + rowoffset;
    texbottom = textop - stack;
  }
  gr_midwall_t w;
  w.top = clip ? std::min(textop, static_cast<double>(opentop)) : textop;
  w.bottom = clip ? std::max(texbottom, static_cast<double>(openbottom)) : texbottom;
  // Both forms give the distance from the stack's top to the quad's top. A bottom-pegged stack of
  // 128 standing at 0 in an opening up to 100 has its top cut by 28, so the quad starts at row 28.
  // A cut at the bottom needs no correction.
  w.toffset = (lineflags & ML_DONTPEGBOTTOM) ? stack - w.top + texbottom : textop - w.top;
  return w;
}

double HWR_WallStartOffset(fixed_t base, double startfrac, float length) {
  // With a base of 16 units, a fraction of 0.25 and a length of 128, the offset is 48 units in
  // 16.16.
  if (startfrac > 0 && startfrac < 1) return base + startfrac * length * 65536.0;
  return base;
}

double HWR_WallEndOffset(fixed_t base, double endfrac, float length) {
  if (endfrac > 0 && endfrac < 1) return base + endfrac * length * 65536.0;
  // Reached with a fraction of 1, where the texture runs over the full length.
  return base + static_cast<double>(length) * 65536.0;
}

// Entry point for one visible seg. The caller sets gr_curline, gr_frontsector and gr_backsector
// first; a seg lacking its side, line or polygon vertices is passed over.
void HWR_StoreWallRange(double startfrac, double endfrac) {
  if (startfrac > endfrac || !gr_curline || !gr_frontsector) return;
  // Set before any part is built, because the helpers read the side and line from these globals.
  gr_sidedef = gr_curline->sidedef;
  gr_linedef = gr_curline->linedef;
  const auto *v1 = static_cast<const polyvertex_t *>(gr_curline->pv1);
  const auto *v2 = static_cast<const polyvertex_t *>(gr_curline->pv2);
  if (!gr_sidedef || !gr_linedef || !v1 || !v2) return;

  Wall w{};
  w.x1 = v1->x;
  w.z1 = v1->y;
  w.x2 = v2->x;
  w.z2 = v2->y;
  // The float length the polygon build gave the seg; the loader's when
  // there is none.
  const float length = gr_curline->flength > 0 ? gr_curline->flength : gr_curline->length;
  const fixed_t base = gr_sidedef->textureoffset + gr_curline->offset;
  w.sstart = HWR_WallStartOffset(base, startfrac, length);
  w.send = HWR_WallEndOffset(base, endfrac, length);
  // White and opaque to start with; helpers that need another alpha change it in a copy.
  w.surface.color = {255, 255, 255, 255};
  w.light = gr_frontsector->lightlevel;
  w.colormap = gr_frontsector->extracolormap;

  const Heights front = HeightsOf(gr_frontsector);
  // Without a back sector the line is solid, and the middle texture fills it from floor to
  // ceiling.
  if (gr_backsector) {
    const Heights back = HeightsOf(gr_backsector);
    UpperAndLower(w, front, back);
    TwoSidedMiddle(w);
    // Comes last because a fog floor overwrites the light and colormap in w, which the upper,
    // lower and middle parts still need.
    FFloorSides(w);
  } else {
    OneSided(w, front);
  }
}
