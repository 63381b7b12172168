// Drawing patches, cropped patches, raw pictures and blocks into the
// screen buffers.
#include <algorithm>
#include <cstring>

#include "console.h"
#include "cvar.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_main.h"
#include "i_video.h"
#include "m_bytes.h"
#include "m_misc.h"
#include "r_data.h"
#include "r_main.h"
#include "d_player.h"
#include "r_things.h"
#include "screen.h"
#include "v_video.h"
#include "z_zone.h"

const UINT8 *v_colormap = nullptr;
const UINT8 *v_translevel = nullptr;

namespace {

// The renderer's debug flag of CONS_Debug.
constexpr INT32 DEBUG_RENDER = 8;

// ---- Pixel functions: the byte stored for a source pixel over a destination byte ----

inline UINT8 standardpdraw(const UINT8 *dest, const UINT8 *source, INT64 ofs) {
  return source[ofs >> FRACBITS];
}
inline UINT8 mappedpdraw(const UINT8 *dest, const UINT8 *source, INT64 ofs) {
  return v_colormap[source[ofs >> FRACBITS]];
}
inline UINT8 translucentpdraw(const UINT8 *dest, const UINT8 *source, INT64 ofs) {
  return v_translevel[(source[ofs >> FRACBITS] << 8) + *dest];
}
inline UINT8 transmappedpdraw(const UINT8 *dest, const UINT8 *source, INT64 ofs) {
  return v_translevel[(v_colormap[source[ofs >> FRACBITS]] << 8) + *dest];
}

}  // namespace

using pdraw_t = UINT8 (*)(const UINT8 *, const UINT8 *, INT64);

namespace {

// HUD translucency levels by the "translucenthud" setting.
constexpr INT32 hudminusalpha[11] = {10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5};
constexpr INT32 hudplusalpha[11] = {10, 8, 6, 4, 2, 0, 0, 0, 0, 0, 0};

// The translucency level (0 opaque .. 9, 10 and above invisible) of a flag word.
INT32 AlphaLevel(UINT32 flags) {
  const INT32 level = static_cast<INT32>((flags & V_ALPHAMASK) >> V_ALPHASHIFT);
  const INT32 hud = std::clamp<INT32>(cv_translucenthud.value, 0, 10);
  switch (level) {
    case 13: return hudminusalpha[hud];
    case 14: return 10 - hud;
    case 15: return hudplusalpha[hud];
    default: return level;
  }
}

// The patch lump with its size, so that a broken lump is never read past
// its end.
struct PatchLump {
  const patch_t *patch;
  const UINT8 *bytes;
  size_t size;

  // False when the header or the column table does not fit the lump.
  bool Usable() const {
    if (size < PATCH_HEADER_SIZE || patch->width <= 0) return false;
    return PATCH_HEADER_SIZE + 4 * static_cast<size_t>(patch->width) <= size;
  }
};

PatchLump LumpOf(const patch_t *patch) {
  // Patches live in zone memory (the lump cache), whose blocks know their size.
  const memblock_t *block = Ptr2Memblock(const_cast<patch_t *>(patch), "V_DrawFixedPatch");
  return {patch, PatchBytes(patch), block->realsize};
}

// Where drawing may write: the screen's pixels, with rows vid.width apart.
struct Target {
  UINT8 *screen;
  INT64 width, height;
};

// Walks the posts of one source column, calling post(top row, pixels,
// length) for each with its absolute top row. Stops at the first post that
// does not fit the lump.
template <typename PostFn>
void ForEachPost(const PatchLump &lump, INT32 column, PostFn &&post) {
  const size_t start = PatchColumnOfs(lump.patch, column);
  const UINT8 *p = lump.bytes + start;
  const UINT8 *const end = lump.bytes + lump.size;
  INT32 lastTop = -1;
  while (start < lump.size && p + 1 < end && *p != POST_END) {
    const INT32 delta = p[0];
    const INT32 length = p[1];
    if (p + 3 + length > end) return;
    // A delta not below the last one counts from it, so columns can run
    // past row 254.
    const INT32 top = delta <= lastTop ? lastTop + delta : delta;
    lastTop = top;
    post(top, p + 3, length);
    p += length + 4;
  }
}

// The scaled and positioned patch, ready for the column loop.
struct Placement {
  INT64 x;          // un-centred screen column of the patch's left edge
  INT64 y;          // un-centred screen row of its top edge
  INT64 centreCols; // what centring adds, as columns and rows
  INT64 centreRows;
  fixed_t fdup;     // screen pixels per patch pixel, 16.16
  fixed_t frac;     // patch pixels per screen pixel, 16.16
  bool flip;
};

// Splits a centring byte offset into rows and columns of the screen.
void AddCentreBytes(Placement &pl, INT64 bytes) {
  if (vid.width <= 0) return;
  pl.centreRows += bytes / vid.width;
  pl.centreCols += bytes % vid.width;
}

// Moves the start for the spare screen around a centred 320 x 200 frame.
void Centre(Placement &pl, UINT32 flags, INT32 dup, bool splitscreenSnap) {
  const INT64 spareWidth = vid.width - INT64{dup} * BASEVIDWIDTH;
  const INT64 spareHeight = vid.height - INT64{dup} * BASEVIDHEIGHT;
  if (spareWidth != 0) {
    if (flags & V_SNAPTORIGHT) pl.centreCols += spareWidth;
    else if (!(flags & V_SNAPTOLEFT)) pl.centreCols += spareWidth / 2;
  }
  if (spareHeight != 0) {
    if (splitscreenSnap && (flags & V_SPLITSCREEN) && (flags & V_SNAPTOBOTTOM))
      pl.centreRows += vid.height / 2 - INT64{dup} * (BASEVIDHEIGHT / 2);
    else if (flags & V_SNAPTOBOTTOM) pl.centreRows += spareHeight;
    else if (!(flags & V_SNAPTOTOP)) AddCentreBytes(pl, spareHeight * vid.width / 2);
  }
}

// A 320 x 200 patch drawn at the origin of a larger screen first fills the
// whole screen with its first pixel, so that the borders match it.
void FillBehindFullScreen(const PatchLump &lump, const Placement &pl) {
  if (pl.x != 0 || pl.y != 0 || lump.patch->width != BASEVIDWIDTH || lump.patch->height != BASEVIDHEIGHT) return;
  INT32 color = 31;
  bool found = false;
  ForEachPost(lump, 0, [&](INT32, const UINT8 *pixels, INT32 length) {
    if (!found && length > 0) color = pixels[0];
    found = true;
  });
  V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, color);
}

// Draws every column of the placed patch with the pixel function PDRAW,
// rows firstRow .. rowLimit - 1 of each post, columns firstCol .. colLimit - 1.
template <pdraw_t PDRAW>
void DrawColumns(const Target &t, const PatchLump &lump, const Placement &pl, INT32 firstCol, INT32 colLimit,
                 INT32 firstRow, INT32 rowLimit) {
  const INT64 frac = pl.frac;
  const INT64 spanCols = (INT64{lump.patch->width} * pl.fdup) >> FRACBITS;
  const INT64 lastCol = std::min<INT32>(colLimit, lump.patch->width);
  INT64 step = 0;
  for (INT64 col = INT64{firstCol} << FRACBITS; (col >> FRACBITS) < lastCol; col += frac, ++step) {
    // Mirrored patches lay their columns right to left from the far edge.
    const INT64 ucol = pl.flip ? pl.x + spanCols - step : pl.x + step;
    const INT64 sx = ucol + pl.centreCols;
    if (ucol < 0 || sx < 0) continue;
    if (sx >= t.width) {
      if (pl.flip) continue;
      break;
    }
    UINT8 *const column = t.screen + sx;
    ForEachPost(lump, static_cast<INT32>(col >> FRACBITS), [&](INT32 top, const UINT8 *pixels, INT32 length) {
      const INT32 postLimit = std::min(length, rowLimit);
      if (postLimit <= firstRow) return;
      // The cropped drawer lands its first pixel on the post's own top row.
      INT64 sy = pl.y + pl.centreRows + ((INT64{top} * pl.fdup) >> FRACBITS);
      INT64 ofs = INT64{firstRow} << FRACBITS;
      if (sy < 0) {  // rows above the screen
        ofs += -sy * frac;
        sy = 0;
      }
      UINT8 *dest = column + sy * t.width;
      for (; (ofs >> FRACBITS) < postLimit && sy < t.height; ofs += frac, ++sy, dest += t.width)
        *dest = PDRAW(dest, pixels, ofs);
    });
  }
}

// The screen buffer a flag word names, or null.
UINT8 *ScreenOf(UINT32 flags) {
  const UINT32 scrn = flags & V_PARAMMASK;
  return scrn < NUMSCREENS ? screens[scrn] : nullptr;
}

}  // namespace

void V_DrawFixedPatch(fixed_t x, fixed_t y, fixed_t pscale, INT32 scrn, patch_t *patch, const UINT8 *colormap) {
  if (rendermode == render_none || !patch) return;
  if (rendermode != render_soft && !con_startup) {
    HWR_DrawFixedPatch(reinterpret_cast<glpatch_t *>(patch), x, y, pscale, scrn, colormap);
    return;
  }
  const UINT32 flags = static_cast<UINT32>(scrn);

  const INT32 alpha = AlphaLevel(flags);
  if (alpha > 9) return;
  v_translevel = (alpha > 0 && transtables) ? transtables + (alpha - 1) * TRANSTABLESIZE : nullptr;
  v_colormap = colormap;

  INT32 dup;
  switch (flags & V_SCALEPATCHMASK) {
    case V_NOSCALEPATCH: dup = 1; break;
    case V_SMALLSCALEPATCH: dup = std::min(vid.smalldupx, vid.smalldupy); break;
    case V_MEDSCALEPATCH: dup = std::min(vid.meddupx, vid.meddupy); break;
    default: dup = std::min(vid.dupx, vid.dupy); break;
  }
  Placement pl{};
  pl.fdup = FixedMul(dup << FRACBITS, pscale);
  // A zero or negative scale has nothing to draw (and would never finish).
  if (pl.fdup <= 0) return;
  pl.frac = FixedDiv(FRACUNIT, pl.fdup);

  // Without screen buffers (start-up in OpenGL mode) there is nothing to draw.
  UINT8 *const screen = ScreenOf(flags);
  if (!screen) return;
  const PatchLump lump = LumpOf(patch);
  if (!lump.Usable()) return;

  // Put the hot spot at (x, y).
  if (flags & V_OFFSET) {
    y = FixedWrap(INT64{y} - ((INT64{patch->topoffset} * dup * pscale)));
    x = FixedWrap(INT64{x} - ((INT64{patch->leftoffset} * dup * pscale)));
  } else {
    y = FixedWrap(INT64{y} - INT64{patch->topoffset} * pscale);
    if (flags & V_FLIP) {
      x = FixedWrap(INT64{x} - (INT64{patch->width} - patch->leftoffset) * pscale);
      pl.flip = true;
    } else {
      x = FixedWrap(INT64{x} - INT64{patch->leftoffset} * pscale);
    }
  }
  if (flags & V_SPLITSCREEN) y >>= 1;

  if (flags & V_NOSCALESTART) {
    pl.x = x >> FRACBITS;
    pl.y = y >> FRACBITS;
  } else {
    pl.x = FixedMul(x, dup << FRACBITS) >> FRACBITS;
    pl.y = FixedMul(y, dup << FRACBITS) >> FRACBITS;
    if (!(flags & V_SCALEPATCHMASK)) {
      Centre(pl, flags, dup, true);
      FillBehindFullScreen(lump, pl);
    }
  }

  const Target t{screen, vid.width, vid.height};
  const INT32 all = lump.patch->width, rows = 0x7FFFFFFF;
  if (v_translevel && v_colormap) DrawColumns<transmappedpdraw>(t, lump, pl, 0, all, 0, rows);
  else if (v_translevel) DrawColumns<translucentpdraw>(t, lump, pl, 0, all, 0, rows);
  else if (v_colormap) DrawColumns<mappedpdraw>(t, lump, pl, 0, all, 0, rows);
  else DrawColumns<standardpdraw>(t, lump, pl, 0, all, 0, rows);
}

void V_DrawCroppedPatch(fixed_t x, fixed_t y, fixed_t pscale, INT32 scrn, patch_t *patch, INT32 sx, INT32 sy,
                        INT32 w, INT32 h) {
  if (rendermode == render_none || !patch) return;
  if (rendermode != render_soft && !con_startup) {
    HWR_DrawCroppedPatch(reinterpret_cast<glpatch_t *>(patch), x, y, pscale, scrn, sx, sy, w, h);
    return;
  }
  const UINT32 flags = static_cast<UINT32>(scrn);
  const INT32 dup = std::min(vid.dupx, vid.dupy);

  Placement pl{};
  pl.fdup = FixedMul(dup << FRACBITS, pscale);
  if (pl.fdup <= 0) return;
  pl.frac = FixedDiv(FRACUNIT, pl.fdup);

  UINT8 *const screen = ScreenOf(flags);
  if (!screen) return;
  const PatchLump lump = LumpOf(patch);
  if (!lump.Usable()) return;

  y = FixedWrap(INT64{y} - INT64{patch->topoffset} * pscale);
  x = FixedWrap(INT64{x} - INT64{patch->leftoffset} * pscale);

  if (flags & V_NOSCALESTART) {
    pl.x = x >> FRACBITS;
    pl.y = y >> FRACBITS;
  } else {
    pl.x = FixedMul(x, dup << FRACBITS) >> FRACBITS;
    pl.y = FixedMul(y, dup << FRACBITS) >> FRACBITS;
    if (!(flags & V_SCALEPATCHMASK)) {
      Centre(pl, flags, dup, false);
      FillBehindFullScreen(lump, pl);
    }
  }

  // A crop that starts before the picture starts at its edge.
  sx = std::max(sx, 0);
  sy = std::max(sy, 0);
  v_colormap = nullptr;
  v_translevel = nullptr;
  DrawColumns<standardpdraw>({screen, vid.width, vid.height}, lump, pl, sx, w, sy, h);
}

void V_DrawScaledPic(INT32 x, INT32 y, INT32 scrn, lumpnum_t lumpnum) {
  if (rendermode == render_none) return;
  if (rendermode != render_soft) {
    HWR_DrawPic(x, y, lumpnum);
    return;
  }
  const UINT32 s = static_cast<UINT32>(scrn) & V_PARAMMASK;
  UINT8 *const screen = s < NUMSCREENS ? screens[s] : nullptr;
  if (!screen) return;

  const size_t length = W_LumpLength(lumpnum);
  if (length < 8) return;
  const auto *pic = static_cast<const UINT8 *>(W_CacheLumpNum(lumpnum, ZT_LOCKEDCACHE));
  if (!pic) return;

  const INT32 mode = pic[3];
  if (mode != 0) {
    CONS_Debug(DEBUG_RENDER, "pic mode %d not supported in Software\n", mode);
    return;
  }
  const INT64 width = M_ReadS16(pic);
  const INT64 height = M_ReadS16(pic + 4);
  // Negative sizes and lumps too short for their pixels draw nothing.
  if (width <= 0 || height <= 0 || 8 + static_cast<size_t>(width * height) > length) return;
  const UINT8 *pixels = pic + 8;

  const INT64 dx = std::max(vid.dupx, 1), dy = std::max(vid.dupy, 1);
  const INT64 left = std::max<INT64>(x, 0), right = std::min<INT64>(x + width * dx, vid.width);
  const INT64 top = std::max<INT64>(y, 0), bottom = std::min<INT64>(y + height * dy, vid.height);
  for (INT64 sy = top; sy < bottom; sy++) {
    const UINT8 *src = pixels + ((sy - y) / dy) * width;
    UINT8 *dest = screen + sy * vid.width;
    for (INT64 sx = left; sx < right; sx++) dest[sx] = src[(sx - x) / dx];
  }
}

void V_DrawBlock(INT32 x, INT32 y, INT32 scrn, INT32 width, INT32 height, const UINT8 *src) {
  const UINT32 s = static_cast<UINT32>(scrn) & V_PARAMMASK;
  UINT8 *const screen = s < NUMSCREENS ? screens[s] : nullptr;
  if (!screen || !src || width <= 0 || height <= 0) return;

  const INT64 size = INT64{vid.width} * vid.height;
  INT64 dest = INT64{y} * vid.width + x;
  for (INT32 row = 0; row < height; row++, dest += vid.width, src += width) {
    if (dest >= size) break;
    // Rows that would not lie wholly inside the buffer are left out.
    if (dest < 0 || dest + width > size) continue;
    M_Memcpy(screen + dest, src, static_cast<size_t>(width));
  }
}

void V_DrawPatchFill(patch_t *pat) {
  if (!pat || rendermode == render_none) return;
  INT32 dupz = std::min(vid.dupx, vid.dupy);
  INT32 stepx, stepy;
  if (rendermode == render_opengl) {
    const auto *gpatch = reinterpret_cast<const glpatch_t *>(pat);
    stepx = FixedMul(gpatch->width << FRACBITS, vid.fdupx) >> FRACBITS;
    stepy = FixedMul(gpatch->height << FRACBITS, vid.fdupy) >> FRACBITS;
  } else {
    stepx = pat->width * dupz;
    stepy = pat->height * dupz;
  }
  // An empty tile would never cover the screen.
  if (stepx <= 0 || stepy <= 0) return;
  for (INT32 x = 0; x < vid.width; x += stepx)
    for (INT32 y = 0; y < vid.height; y += stepy)
      V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT, V_NOSCALESTART, pat, nullptr);
}

// The small picture of a character: the skin's third frame at a quarter of
// its size in the skin's colours, or the CONTINS picture for a skin drawn
// from high-resolution sprites.
void V_DrawContinueIcon(INT32 x, INT32 y, INT32 flags, INT32 skinnum, UINT8 skincolor) {
  if (skinnum < 0 || skinnum >= numskins) return;
  const skin_t &skin = skins[skinnum];
  if (skin.flags & SF_HIRES) {
    if (W_CheckNumForName("CONTINS") == LUMPERROR) return;
    V_DrawFixedPatch((x - 10) << FRACBITS, (y - 14) << FRACBITS, FRACUNIT, flags,
                     static_cast<patch_t *>(W_CachePatchName("CONTINS", ZT_HUDGFX)), nullptr);
    return;
  }
  constexpr size_t FRAME_C = 2;
  if (skin.spritedef.numframes <= FRAME_C || !skin.spritedef.spriteframes) return;
  const lumpnum_t lump = skin.spritedef.spriteframes[FRAME_C].lumppat[0];
  if (lump == LUMPERROR) return;
  const UINT8 *colormap = R_GetTranslationColormap(skinnum, skincolor, GTC_CACHE);
  V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT / 4, flags,
                   static_cast<patch_t *>(W_CachePatchNum(lump, ZT_HUDGFX)), colormap);
}
