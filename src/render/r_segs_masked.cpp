// Masked walls: the middle textures of two-sided lines and the sides of 3D
// floors, drawn in the masked stage over the columns of their wall record
// with a running scale, lit by the sector's light list.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console.h"
#include "p_setup.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_draw.h"
#include "r_internal.h"
#include "r_main.h"
#include "r_masked.h"
#include "r_segs.h"
#include "r_state.h"

namespace {

// Draws wall pieces column by column for two entry points that follow the same course. They load
// the renderer's globals from the wall record, choose a column function, turn the front sector's
// light list into screen rows, then walk the columns from x1 to x2. Scale and light rows advance
// by a fixed step per column, so even a column that draws nothing has to step them. With lights, a
// column is drawn in slices between windowtop and windowbottom, and dc_colormap changes from slice
// to slice; without them, walllights supplies one row of maps for the whole piece. As this state
// is global, the two functions cannot run at the same time.
lighttable_t **walllights = nullptr;
INT16 *maskedtexturecol = nullptr;
fixed_t rw_scalestep = 0;
std::vector<walllight_t> masklights;

// Marks a column of the record where this wall has nothing to draw. It is the largest INT16, so it
// cannot also serve as a texture column.
constexpr INT16 SKIPCOLUMN = 0x7FFF;

// Products of height and scale can pass 32 bits close to the eye. Saturating keeps the sign, so a
// row far off the screen stays on its own side instead of wrapping round.
fixed_t Clamp64(INT64 v) { return static_cast<fixed_t>(std::clamp<INT64>(v, INT32_MIN, INT32_MAX)); }
fixed_t HeightDiff(fixed_t a, fixed_t b) { return Clamp64(INT64{a} - b); }

// Nearer columns have a larger scale and so a higher index. The clamp keeps very near and very far
// columns inside the table.
INT32 ScaleIndex() { return std::clamp(spryscale >> LIGHTSCALESHIFT, 0, MAXLIGHTSCALE - 1); }

// Requires map to point into colormaps: its offset from there is applied to the sector's own
// tables. A map 512 bytes in becomes e->colormap + 512, the same brightness in the other tint.
lighttable_t *Through(lighttable_t *map, const extracolormap_t *e) {
  return (e && e->colormap) ? e->colormap + (map - colormaps) : map;
}

// Walls along the x axis go one band darker and walls along the y axis one band brighter, which
// sets off corners. The result can be -1 or LIGHTLEVELS, so callers clamp it before indexing
// scalelight.
INT32 Adjusted(INT32 band) {
  if (curline->v1->y == curline->v2->y) return band - 1;
  if (curline->v1->x == curline->v2->x) return band + 1;
  return band;
}

bool FogMap(const extracolormap_t *e) { return e && e->fog; }

// Translucency table n (1..9).
UINT8 *Table(INT32 n) { return transtables + static_cast<size_t>(n - 1) * TRANSTABLESIZE; }

// The table for a 3D floor's alpha as the planes choose it; false when
// the side is not drawn at all.
bool AlphaTable(INT32 alpha, UINT8 **table) {
  // An alpha of 128 is first below limits[5], 140, so it gets table 5; 20 gets table 9 and 242
  // gets table 1. Below 12 the side is skipped altogether.
  static constexpr INT32 limits[] = {12, 38, 64, 89, 115, 140, 166, 192, 217, 243};
  if (alpha < limits[0]) return false;
  *table = nullptr;
  for (INT32 i = 1; i < 10; i++)
    if (alpha < limits[i]) {
      *table = Table(10 - i);
      return true;
    }
  return true;  // 243 and above: opaque
}

// Draws the current texture column: posts for textures with holes, the
// whole column for solid ones.
void DrawTextureColumn(INT32 texnum, INT32 col, bool holes) {
  UINT8 *column = R_GetColumn(texnum, col);
  // The masked drawer wants the start of the post, whose three header bytes lie just before the
  // pixels that R_GetColumn points at.
  if (holes) R_DrawMaskedColumn(column - 3);
  else R_Render2sidedMultiPatchColumn(column);
}

// The buffer grows but does not shrink, and growing may move it, so a pointer from an earlier call
// must not be kept. Entries still hold values from earlier walls and need each used field written
// again.
walllight_t *Lights(INT32 count) {
  if (masklights.size() < static_cast<size_t>(count)) masklights.resize(static_cast<size_t>(count));
  return masklights.data();
}

}  // namespace

void R_RenderMaskedSegRange(drawseg_t *ds, INT32 x1, INT32 x2) {
  curline = ds->curline;
  frontsector = curline->frontsector;
  backsector = curline->backsector;
  // The light, the opening and the texture below come from both sectors and the sidedef, so a
  // one-sided seg ends here.
  if (!frontsector || !backsector || !curline->sidedef) return;
  const INT32 texnum = texturetranslation[curline->sidedef->midtexture];
  // Texture 0 stands for no texture. The check follows the animation lookup because the translated
  // number is the one used as an index.
  if (texnum <= 0 || texnum >= numtextures) return;
  sprbotscreen = windowtop = windowbottom = NOWINDOW;

  const INT16 special = curline->linedef->special;
  INT32 table = 0;
  bool fog = false;
  // Specials 900 to 908 map to tables 1 to 9, so 905 gives 905 - 899 = 6.
  if (special >= 900 && special <= 908) table = special - 899;
  else if (special == 909) fog = true;
  // A polyobject's own translucency overrides the line special, fog included. Above 9 there is no
  // table left, and the wall is not drawn.
  if (curline->polyseg && curline->polyseg->translucency > 0) {
    if (curline->polyseg->translucency > 9) return;
    table = curline->polyseg->translucency;
    fog = false;
  }
  if (table) {
    dc_transmap = Table(table);
    colfunc = fuzzcolfunc;
  } else if (fog) {
    colfunc = R_DrawFogColumn_8;
    windowtop = frontsector->ceilingheight;
    windowbottom = frontsector->floorheight;
  } else {
    colfunc = wallcolfunc ? wallcolfunc : walldrawerfunc;
  }

  rw_scalestep = ds->scalestep;
  // The record's scale belongs to its first column. A range that starts 10 columns later begins 10
  // steps further on.
  spryscale = ds->scale1 + (x1 - ds->x1) * rw_scalestep;
  const bool fogmap = FogMap(frontsector->extracolormap);

  dc_numlights = 0;
  if (frontsector->lightlist && frontsector->lightcount > 0) {
    dc_numlights = frontsector->lightcount;
    dc_lightlist = Lights(dc_numlights);
    for (INT32 i = 0; i < dc_numlights; i++) {
      const lightentry_t &e = frontsector->lightlist[i];
      walllight_t &l = dc_lightlist[i];
      const fixed_t h = HeightDiff(e.height, viewz);
      l.heightstep = -FixedMul(rw_scalestep, h);
      // The column loop adds the step before it uses the row, so the start is set one step back.
      // With a light 32 units above the eye, centre row 100, scale 1 and a scale step of 0.01, the
      // height step is -0.32; 68.32 is stored and the first column sees 68.
      l.height = Clamp64(INT64{centeryfrac} - FixedMul(h, spryscale) - l.heightstep);
      l.lightlevel = e.lightlevel ? *e.lightlevel : frontsector->lightlevel;
      l.extracolormap = e.extracolormap;
      l.flags = e.flags;
      INT32 band = l.lightlevel >> LIGHTSEGSHIFT;
      // Translucent walls take the brightest band, since their pixels are blended with a
      // background that is already lit. Fog lights and fog colormaps are exempt and keep the band
      // of their light level.
      if (table && !(e.flags & FOF_FOG) && !fogmap) band = LIGHTLEVELS - 1;
      else if (!fogmap) band = Adjusted(band);
      l.lightband = std::clamp(band, 0, LIGHTLEVELS - 1);
    }
  } else {
    INT32 band = (table && !fogmap) ? LIGHTLEVELS - 1 : frontsector->lightlevel >> LIGHTSEGSHIFT;
    // The shift by wall direction is left out for fog, for sectors with a fog colormap and for
    // translucent walls, which already hold the top band.
    if (!fog && !fogmap && !(table && !fogmap)) band = Adjusted(band);
    walllights = scalelight[std::clamp(band, 0, LIGHTLEVELS - 1)];
  }

  maskedtexturecol = ds->maskedtexturecol;
  mfloorclip = ds->sprbottomclip;
  mceilingclip = ds->sprtopclip;
  if (!maskedtexturecol || !mfloorclip || !mceilingclip) return;
  // A sector with a fakeheightsec is measured by that sector's planes, so the texture is pegged to
  // the heights taken from there.
  const sector_t *front = frontsector->fakeheightsec != -1 ? &sectors[frontsector->fakeheightsec] : frontsector;
  const sector_t *back = backsector->fakeheightsec != -1 ? &sectors[backsector->fakeheightsec] : backsector;

  R_GetColumn(texnum, 0);  // composes the texture, which tells whether it has holes
  const bool holes = textures[texnum]->holes;
  const fixed_t texheight = textureheight[texnum];
  column2s_length = texheight >> FRACBITS;
  const fixed_t high = std::min(front->ceilingheight, back->ceilingheight);
  const fixed_t low = std::max(front->floorheight, back->floorheight);
  INT32 copies = 1;
  if (curline->sidedef->repeatcnt > 0) {
    // repeatcnt counts the extra copies, so 2 means three in all, and it takes precedence over the
    // line flag that fills the opening.
    copies = curline->sidedef->repeatcnt + 1;
  } else if ((curline->linedef->flags & ML_EFFECT5) && texheight > 0) {
    const INT64 gap = INT64{high} - low;
    // An opening of 200 with a texture of 64 gives 3 + 1 = 4 copies, the last one partly outside.
    // An exact fit of 192 gives 3 + 1 - 1 = 3. A closed opening can bring the count to zero or
    // below, hence the max.
    copies = static_cast<INT32>(gap / texheight) + 1;
    if (gap % texheight == 0) copies--;
    copies = std::max(copies, 0);
  }
  const bool pegbottom = curline->linedef->flags & ML_DONTPEGBOTTOM;

  for (INT32 k = 0; k < copies; k++) {
    // The column loop left spryscale past x2, so a further copy must start again from the scale at
    // x1.
    if (k > 0) spryscale = ds->scale1 + (x1 - ds->x1) * rw_scalestep;
    // The middle is the texture's top edge relative to the eye. Pegged to a floor at 0, a 64-high
    // texture has its top at 64 and the next copy at 128; pegged to a ceiling at 256, the copies
    // start at 256 and 192.
    INT64 mid = pegbottom ? INT64{low} + texheight - viewz : INT64{high} - viewz;
    mid += curline->sidedef->rowoffset;
    mid += pegbottom ? INT64{k} * texheight : -INT64{k} * texheight;
    dc_texturemid = Clamp64(mid);
    dc_texheight = 0;
    for (dc_x = x1; dc_x <= x2; dc_x++, spryscale += rw_scalestep) {
      if (maskedtexturecol[dc_x] == SKIPCOLUMN) {
        // The light rows move on even for a skipped column, or the next drawn one would be split
        // at rows belonging to an earlier column.
        for (INT32 i = 0; i < dc_numlights; i++) dc_lightlist[i].height += dc_lightlist[i].heightstep;
        continue;
      }
      const INT32 col = maskedtexturecol[dc_x];
      sprtopscreen = Clamp64(INT64{centeryfrac} - FixedMul(dc_texturemid, spryscale));
      // The texture step per screen row is the reciprocal of the scale in 16.16: a scale of 2.0,
      // 131072, gives 32767, just under 0.5. The minimum of 1 prevents a division by zero.
      dc_iscale = static_cast<fixed_t>(0xFFFFFFFFu / static_cast<UINT32>(std::max(spryscale, 1)));
      if (!dc_numlights) {
        dc_colormap = Through(walllights[ScaleIndex()], frontsector->extracolormap);
        DrawTextureColumn(texnum, col, holes);
        continue;
      }
      sprbotscreen = NOWINDOW;
      windowtop = sprtopscreen;
      const fixed_t realbot = Clamp64(INT64{windowtop} + FixedMul(texheight, spryscale));
      dc_colormap = Through(scalelight[dc_lightlist[0].lightband][ScaleIndex()], dc_lightlist[0].extracolormap);
      bool done = false;
      // Each light ends the slice above it and lights the one below. For a column from row 50 to
      // 150 with lights at rows 20 and 90, the first just sets the map, the second draws 50 to 90
      // with that map, and the code after the loop draws the rest with the second light's map.
      for (INT32 i = 0; i < dc_numlights; i++) {
        walllight_t &l = dc_lightlist[i];
        lighttable_t *map = dc_colormap;
        // A light flagged FOF_NOSHADE leaves the current map in force, so the slice below it looks
        // like the slice above.
        if (!(l.flags & FOF_NOSHADE)) map = Through(scalelight[l.lightband][ScaleIndex()], l.extracolormap);
        l.height += l.heightstep;
        // Once the bottom is reached, the loop keeps running just to step the lights further down
        // for the next column.
        if (done) continue;
        if (l.height > windowtop) {
          windowbottom = l.height;
          if (windowbottom >= realbot) {
            windowbottom = realbot;
            DrawTextureColumn(texnum, col, holes);
            done = true;
            continue;
          }
          DrawTextureColumn(texnum, col, holes);
          windowtop = windowbottom + 1;
        }
        dc_colormap = map;
      }
      if (!done) {
        windowbottom = realbot;
        if (windowtop < realbot) DrawTextureColumn(texnum, col, holes);
      }
      windowtop = windowbottom = NOWINDOW;
    }
  }
  colfunc = wallcolfunc ? wallcolfunc : walldrawerfunc;
  dc_numlights = 0;
}

namespace {

// The line of the control sector that stands where the seg's line stands
// among the target sector's lines, when the control sector has that many.
line_t *TransferLine(const ffloor_t *pfloor) {
  const sector_t *target = pfloor->target;
  if (!target || pfloor->controlsec < 0 || pfloor->controlsec >= numsectors) return nullptr;
  const sector_t &control = sectors[pfloor->controlsec];
  for (size_t i = 0; i < target->linecount; i++) {
    if (target->lines[i] != curline->linedef) continue;
    return i < control.linecount ? control.lines[i] : nullptr;
  }
  return nullptr;
}

}  // namespace

void R_RenderThickSideRange(drawseg_t *ds, INT32 x1, INT32 x2, ffloor_t *pfloor) {
  curline = ds->curline;
  backsector = pfloor->target;
  // The front sector becomes the one on the other side from the floor's target, whichever way the
  // seg faces. Its light list is what falls on the side.
  frontsector = curline->frontsector == pfloor->target ? curline->backsector : curline->frontsector;
  if (!frontsector || !backsector || !pfloor->masterline) return;
  const line_t *master = pfloor->masterline;
  if (master->sidenum[0] == NO_SIDEDEF) return;
  const side_t *side = &sides[master->sidenum[0]];
  const line_t *pegline = curline->linedef;
  if (master->flags & ML_TFERLINE) {
    const line_t *t = TransferLine(pfloor);
    if (t && t->sidenum[0] != NO_SIDEDEF) {
      side = &sides[t->sidenum[0]];
      pegline = t;
    }
  }
  const INT32 texnum = texturetranslation[side->midtexture];
  if (texnum <= 0 || texnum >= numtextures) return;

  bool translucent = false;
  // FOF_TRANSLUCENT is tested before FOF_FOG, so a floor with both flags is drawn by its alpha,
  // though fogfloor still makes it take its light from the control sector.
  if (pfloor->flags & FOF_TRANSLUCENT) {
    UINT8 *table = nullptr;
    if (!AlphaTable(pfloor->alpha, &table)) return;
    if (table) {
      dc_transmap = table;
      colfunc = fuzzcolfunc;
      translucent = true;
    } else {
      colfunc = wallcolfunc ? wallcolfunc : walldrawerfunc;
    }
  } else if (pfloor->flags & FOF_FOG) {
    colfunc = R_DrawFogColumn_8;
  } else {
    colfunc = wallcolfunc ? wallcolfunc : walldrawerfunc;
  }
  const bool fogfloor = pfloor->flags & FOF_FOG;
  const sector_t *mastersec = master->frontsector ? master->frontsector : frontsector;

  rw_scalestep = ds->scalestep;
  spryscale = ds->scale1 + (x1 - ds->x1) * rw_scalestep;
  const fixed_t top = *pfloor->topheight, bottom = *pfloor->bottomheight;
  const bool fogmap = FogMap(frontsector->extracolormap);

  dc_numlights = 0;
  if (frontsector->lightlist && frontsector->lightcount > 0) {
    dc_lightlist = Lights(frontsector->lightcount);
    for (INT32 i = 0; i < frontsector->lightcount; i++) {
      const lightentry_t &e = frontsector->lightlist[i];
      const bool last = i == frontsector->lightcount - 1;
      // Keeps the lights between bottom and top, and the last one above the top, which lights the
      // upper edge. For a side from 64 to 128 and lights at 512, 256, 100 and 32, it keeps 256 and
      // 100. Testing last first avoids reading past the end of the list.
      if (!(e.height >= bottom && (e.height <= top || last || frontsector->lightlist[i + 1].height <= top))) continue;
      walllight_t &l = dc_lightlist[dc_numlights++];
      const fixed_t h = HeightDiff(e.height, viewz);
      l.heightstep = -FixedMul(rw_scalestep, h);
      l.height = Clamp64(INT64{centeryfrac} - FixedMul(h, spryscale) - l.heightstep);
      l.flags = e.flags;
      // The buffer is reused between walls, so old cut rows have to be cleared here.
      l.cutheight = l.cutheightstep = 0;
      if ((e.flags & FOF_CUTLEVEL) && e.source) {
        // The cut row follows the underside of the floor that casts the light. Together with the
        // light's own row it bounds the part of the side which that floor covers.
        const fixed_t b = HeightDiff(*e.source->bottomheight, viewz);
        l.cutheightstep = -FixedMul(rw_scalestep, b);
        l.cutheight = Clamp64(INT64{centeryfrac} - FixedMul(b, spryscale) - l.cutheightstep);
      }
      l.lightlevel = e.lightlevel ? *e.lightlevel : frontsector->lightlevel;
      l.extracolormap = e.extracolormap;
      INT32 band = fogfloor ? mastersec->lightlevel >> LIGHTSEGSHIFT : l.lightlevel >> LIGHTSEGSHIFT;
      if (!fogfloor && !(e.flags & FOF_FOG) && !fogmap) band = Adjusted(band);
      l.lightband = std::clamp(band, 0, LIGHTLEVELS - 1);
    }
  } else {
    INT32 band;
    if (fogmap) {
      band = frontsector->lightlevel >> LIGHTSEGSHIFT;
    } else if (!fogfloor) {
      if (translucent) {
        band = LIGHTLEVELS - 1;
      } else {
        sector_t temp;
        INT32 floorlight = 0, ceilinglight = 0;
        // R_FakeFlat may hand back a substitute for the front sector, built in temp, so the light
        // level is read from its result and not from frontsector.
        band = Adjusted(R_FakeFlat(frontsector, &temp, &floorlight, &ceilinglight, false)->lightlevel >> LIGHTSEGSHIFT);
      }
    } else {
      band = mastersec->lightlevel >> LIGHTSEGSHIFT;
    }
    walllights = scalelight[std::clamp(band, 0, LIGHTLEVELS - 1)];
  }

  maskedtexturecol = ds->thicksidecol;
  mfloorclip = ds->sprbottomclip;
  mceilingclip = ds->sprtopclip;
  if (!maskedtexturecol || !mfloorclip || !mceilingclip) return;
  R_GetColumn(texnum, 0);
  const bool holes = textures[texnum]->holes;
  column2s_length = textureheight[texnum] >> FRACBITS;

  fixed_t offset = side->rowoffset;
  // Pegging to the bottom lowers the texture by the side's height. From 128 down to 64 with the
  // eye at 40, offset is -64 and dc_texturemid is 24; the column loop subtracts the offset again
  // to get the real top edge, 88.
  if (pegline->flags & ML_DONTPEGBOTTOM) offset -= HeightDiff(top, bottom);
  dc_texturemid = Clamp64(INT64{top} - viewz + offset);
  // A side taller than its solid texture repeats the texture down, as a
  // wall does, rather than reading past the end of the column.
  dc_texheight = holes ? 0 : column2s_length;
  const fixed_t height = HeightDiff(top, bottom);
  const extracolormap_t *colormapsrc = fogfloor ? mastersec->extracolormap : frontsector->extracolormap;

  for (dc_x = x1; dc_x <= x2; dc_x++, spryscale += rw_scalestep) {
    // Steps the lights from index from onwards. Columns that are left out pass 0; a column
    // finished at light i passes i + 1, because lights 0 to i have already moved.
    auto stepLights = [&](INT32 from) {
      for (INT32 i = from; i < dc_numlights; i++) {
        dc_lightlist[i].height += dc_lightlist[i].heightstep;
        if (dc_lightlist[i].flags & FOF_CUTLEVEL) dc_lightlist[i].cutheight += dc_lightlist[i].cutheightstep;
      }
    };
    if (maskedtexturecol[dc_x] == SKIPCOLUMN) {
      stepLights(0);
      continue;
    }
    const INT32 col = maskedtexturecol[dc_x];
    // A texture middle so far from the eye that its screen row would
    // overflow: the column is left out.
    if (dc_texturemid > 0 && spryscale >> FRACBITS > 0 && INT64{0x7FFFFFFF} / dc_texturemid < spryscale >> FRACBITS) {
      stepLights(0);
      continue;
    }
    // The same test for a middle below the eye: at -1000 units and a scale of 40, the limit is
    // -819, so the column is skipped, as 40000 rows would not fit in 16.16.
    if (dc_texturemid < 0 && spryscale != 0 && INT64{dc_texturemid >> FRACBITS} < INT64{-0x80000000LL} / spryscale) {
      stepLights(0);
      continue;
    }
    sprtopscreen = windowtop = Clamp64(INT64{centeryfrac} - FixedMul(dc_texturemid - offset, spryscale));
    sprbotscreen = windowbottom = Clamp64(INT64{sprtopscreen} + FixedMul(height, spryscale));
    dc_iscale = static_cast<fixed_t>(0xFFFFFFFFu / static_cast<UINT32>(std::max(spryscale, 1)));

    if (!dc_numlights) {
      dc_colormap = Through(walllights[ScaleIndex()], colormapsrc);
      DrawTextureColumn(texnum, col, holes);
      continue;
    }
    // The column lies wholly above or below the view, so slicing it would be wasted work. The
    // lights still have to step.
    if ((sprbotscreen >> FRACBITS) < con_clipviewtop - 1 || (windowtop >> FRACBITS) > viewheight) {
      stepLights(0);
      continue;
    }
    dc_colormap = Through(scalelight[dc_lightlist[0].lightband][ScaleIndex()], dc_lightlist[0].extracolormap);
    bool done = false;
    for (INT32 i = 0; i < dc_numlights && !done; i++) {
      walllight_t &l = dc_lightlist[i];
      lighttable_t *map = dc_colormap;
      if (!(l.flags & FOF_NOSHADE))
        map = Through(scalelight[l.lightband][ScaleIndex()], fogfloor ? mastersec->extracolormap : l.extracolormap);
      // Tells whether the floor behind this light cuts the side being drawn. A side without
      // FOF_EXTRA needs FOF_CUTSOLIDS; one with it needs FOF_CUTEXTRA and, if the light's floor is
      // FOF_EXTRA too, the same swimmable and fog flags.
      const bool solid = ((l.flags & FOF_CUTSOLIDS) && !(pfloor->flags & FOF_EXTRA)) ||
                         ((l.flags & FOF_CUTEXTRA) && (pfloor->flags & FOF_EXTRA) &&
                          (!(l.flags & FOF_EXTRA) ||
                           (l.flags & (FOF_SWIMMABLE | FOF_FOG)) == (pfloor->flags & (FOF_SWIMMABLE | FOF_FOG))));
      l.height += l.heightstep;
      fixed_t lheight = 0;
      if (solid) {
        l.cutheight += l.cutheightstep;
        // 0x8000 is half a screen row, so drawing resumes half a row above the cutting floor's
        // underside.
        lheight = l.cutheight - 0x8000;
      }
      if (l.height > windowtop) {
        windowbottom = l.height;
        if (windowbottom < sprbotscreen) {
          DrawTextureColumn(texnum, col, holes);
          // After a cutting floor the next slice starts at its underside, which leaves the covered
          // stretch undrawn. Otherwise it starts right after the slice just drawn.
          windowtop = solid ? lheight : windowbottom + 1;
          if (!(l.flags & FOF_NOSHADE)) dc_colormap = map;
        } else {
          windowbottom = sprbotscreen;
          DrawTextureColumn(texnum, col, holes);
          stepLights(i + 1);
          done = true;
        }
      } else {
        if (!(l.flags & FOF_NOSHADE)) dc_colormap = map;
        // The cutting floor begins above the window but may reach down into it, so the window's
        // top is pushed to its underside.
        if (solid && windowtop < lheight) windowtop = lheight;
      }
    }
    if (!done) {
      windowbottom = sprbotscreen;
      // A cut may have moved the top past the bottom, in which case nothing is left to draw.
      if (windowtop < windowbottom) DrawTextureColumn(texnum, col, holes);
    }
  }
  // The windows are globals, so they are reset here to keep this side's slices from limiting what
  // is drawn next.
  windowtop = windowbottom = sprbotscreen = NOWINDOW;
  colfunc = wallcolfunc ? wallcolfunc : walldrawerfunc;
  dc_numlights = 0;
}
