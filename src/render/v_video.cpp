// The screen buffers, palettes and gamma, fills, fades, row copies and the
// full-screen effects on a rendered view.
#include "v_video.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "g_game.h"
#include "hardware/hw_main.h"
#include "i_video.h"
#include "m_misc.h"
#include "m_random.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "screen.h"
#include "tables.h"
#include "z_zone.h"

UINT8 *screens[NUMSCREENS];
RGBA_t *pLocalPalette = nullptr;
// Set while screen 1 keeps the level's last frame for the tally.
INT32 usebuffer = 0;

namespace {

// Colours in pLocalPalette (at least one whole palette).
size_t numLocalColors = 0;

}  // namespace

// ---- Gamma ----

namespace {

struct CurvePoint {
  int x, y;
};

// Row 4, the brightest: a steep lift of the dark end that flattens out.
constexpr CurvePoint BRIGHTEST[] = {{0, 16}, {1, 23}, {2, 28}, {3, 32}, {100, 160}, {200, 230}, {255, 255}};

// Linear between the points, rounded to nearest.
constexpr int BrightestAt(int x) {
  for (size_t i = 1; i < std::size(BRIGHTEST); i++) {
    const CurvePoint a = BRIGHTEST[i - 1], b = BRIGHTEST[i];
    if (x <= b.x) return a.y + ((b.y - a.y) * (x - a.x) * 2 + (b.x - a.x)) / (2 * (b.x - a.x));
  }
  return 255;
}

// Row 0 lifts every value by one; rows 1 to 3 lie evenly between row 0 and
// row 4, so that each row is at least as bright as the one before.
constexpr std::array<std::array<UINT8, 256>, 5> MakeGammaTable() {
  std::array<std::array<UINT8, 256>, 5> t{};
  for (int x = 0; x < 256; x++) {
    const int lo = std::min(x + 1, 255);
    const int hi = std::max(BrightestAt(x), lo);
    for (int k = 0; k < 5; k++) t[k][x] = static_cast<UINT8>(lo + ((hi - lo) * k * 2 + 4) / 8);
  }
  return t;
}

}  // namespace

constinit const std::array<std::array<UINT8, 256>, 5> gammatable = MakeGammaTable();

// ---- Console variables ----

namespace {

const CV_PossibleValue_t gamma_cons_t[] = {{0, "MIN"}, {4, "MAX"}, {0, nullptr}};

}  // namespace
consvar_t cv_usegamma = {"gamma", "0", CV_SAVE | CV_CALL, gamma_cons_t, CV_usegamma_OnChange};

namespace {

const CV_PossibleValue_t constextsize_cons_t[] = {
    {V_NOSCALEPATCH, "Small"}, {V_SMALLSCALEPATCH, "Medium"}, {V_MEDSCALEPATCH, "Large"}, {0, "Huge"}, {0, nullptr}};

}  // namespace
// Starts at its default (Medium) before it is registered.
consvar_t cv_constextsize = {"con_textsize", "Medium", CV_SAVE | CV_CALL, constextsize_cons_t,
                             CV_constextsize_OnChange, V_SMALLSCALEPATCH};

void CV_usegamma_OnChange() {
  LoadMapPalette();
  V_SetPalette(0);
}

void CV_constextsize_OnChange() { con_recalc = true; }

void CV_Gammaxxx_ONChange() {
  if (rendermode == render_opengl) V_SetPalette(0);
}

// ---- Palettes ----

const char *R_GetPalname(UINT16 num) {
  static char palname[9];
  if (num > 9999) return "PLAYPAL";
  // Palette 1 is PAL0000; 0 wraps to a name no lump has.
  std::snprintf(palname, sizeof palname, "PAL%04u", static_cast<unsigned>(static_cast<UINT16>(num - 1)));
  return palname;
}

const char *GetPalette() {
  const mapheader_t *header = P_MapHeaderOf(gamemap);
  if (gamestate == GS_LEVEL && header) return R_GetPalname(header->palette);
  return "PLAYPAL";
}

void LoadPalette(const char *lumpname) {
  lumpnum_t lump = W_CheckNumForName(lumpname);
  // A level may name a palette that no loaded file has: the game's own
  // palette stands in rather than stopping the game.
  if (lump == LUMPERROR) {
    CONS_Alert(CONS_WARNING, "Palette %s not found, using PLAYPAL\n", lumpname);
    lump = W_GetNumForName("PLAYPAL");
  }

  const size_t length = W_LumpLength(lump);
  const size_t colors = length / 3;
  std::vector<UINT8> rgb(length);
  if (length) W_ReadLump(lump, rgb.data());

  Z_Free(pLocalPalette);
  // A lump shorter than one palette is padded with black, so that every
  // palette shown has its 256 colours.
  numLocalColors = std::max<size_t>(colors, 256);
  pLocalPalette = static_cast<RGBA_t *>(Z_Calloc(numLocalColors * sizeof(RGBA_t), ZT_STATIC, nullptr));

  const INT32 g = std::clamp<INT32>(cv_usegamma.value, 0, 4);
  const auto &curve = gammatable[g];
  for (size_t i = 0; i < numLocalColors; i++) {
    RGBA_t &c = pLocalPalette[i];
    if (i < colors) {
      c.red = curve[rgb[i * 3]];
      c.green = curve[rgb[i * 3 + 1]];
      c.blue = curve[rgb[i * 3 + 2]];
    }
    c.alpha = 0xFF;
  }
}

void LoadMapPalette() { LoadPalette(GetPalette()); }

namespace {

// Shows palette n of the loaded lump; a number past the lump's palettes
// shows the first.
void ShowPalette(INT32 palettenum) {
  if (rendermode == render_none) return;
  size_t first = static_cast<size_t>(palettenum) * 256;
  if (palettenum < 0 || first + 256 > numLocalColors) first = 0;
  if (rendermode == render_opengl) HWR_SetPalette(&pLocalPalette[first]);
  else I_SetPalette(&pLocalPalette[first]);
}

}  // namespace

void V_SetPalette(INT32 palettenum) {
  if (!pLocalPalette) LoadMapPalette();
  ShowPalette(palettenum);
}

void V_SetPaletteLump(const char *pal) {
  LoadPalette(pal);
  ShowPalette(0);
}

// ---- Screens ----

void V_Init() {
  std::fill(std::begin(screens), std::end(screens), nullptr);
  if (rendermode == render_soft && vid.buffer) {
    const size_t size = static_cast<size_t>(vid.rowbytes) * static_cast<size_t>(vid.height);
    for (INT32 i = 0; i < NUMSCREENS; i++) screens[i] = vid.buffer + i * size;
    if (vid.direct) screens[0] = vid.direct;
  }
  LoadMapPalette();
}

namespace {

// A rectangle of screen pixels.
struct ScreenRect {
  INT64 left, top, width, height;
};

// The part of the rectangle that lies on the screen; empty when none does.
ScreenRect ClipToScreen(ScreenRect r) {
  const INT64 right = std::min<INT64>(r.left + r.width, vid.width);
  const INT64 bottom = std::min<INT64>(r.top + r.height, vid.height);
  r.left = std::max<INT64>(r.left, 0);
  r.top = std::max<INT64>(r.top, 0);
  r.width = std::max<INT64>(right - r.left, 0);
  r.height = std::max<INT64>(bottom - r.top, 0);
  return r;
}

// Moves a rectangle by a byte offset into the screen, the way an offset
// added to a row-major address would (whole rows, then columns).
void OffsetBytes(ScreenRect &r, INT64 bytes) {
  if (vid.width <= 0) return;
  r.top += bytes / vid.width;
  r.left += bytes % vid.width;
}

void FillScreenRect(const ScreenRect &area, UINT8 color) {
  const ScreenRect r = ClipToScreen(area);
  if (!screens[0] || r.width == 0) return;
  for (INT64 y = r.top; y < r.top + r.height; y++)
    std::memset(screens[0] + y * vid.width + r.left, color, static_cast<size_t>(r.width));
}

}  // namespace

void V_DrawFill(INT32 x, INT32 y, INT32 w, INT32 h, INT32 c) {
  if (rendermode == render_none) return;
  if (rendermode != render_soft) {
    HWR_DrawFill(x, y, w, h, c);
    return;
  }
  if (!screens[0]) return;
  const UINT8 color = static_cast<UINT8>(c & 0xFF);
  const UINT32 flags = static_cast<UINT32>(c);

  if (x == 0 && y == 0 && w == BASEVIDWIDTH && h == BASEVIDHEIGHT) {
    std::memset(screens[0], color, static_cast<size_t>(vid.width) * vid.height * vid.bpp);
    return;
  }
  // Scripts reach this with any numbers: a negative size draws nothing.
  if (w <= 0 || h <= 0) return;

  const INT64 dx = vid.dupx, dy = vid.dupy;
  ScreenRect r{x * dx, y * dy, w == BASEVIDWIDTH ? vid.width : w * dx, h == BASEVIDHEIGHT ? vid.height : h * dy};

  if (x && y && x + r.width < vid.width && y + r.height < vid.height) {
    const INT64 spareWidth = vid.width - dx * BASEVIDWIDTH;
    const INT64 spareHeight = vid.height - dy * BASEVIDHEIGHT;
    if (flags & V_SNAPTORIGHT) r.left += spareWidth;
    else if (!(flags & V_SNAPTOLEFT)) r.left += spareWidth / 2;
    if (flags & V_SNAPTOBOTTOM) r.top += spareHeight;
    else if (!(flags & V_SNAPTOTOP)) OffsetBytes(r, spareHeight * vid.width / 2);
  }
  FillScreenRect(r, color);
}

INT32 V_FlatSize(size_t length) {
  switch (length) {
    case 1024: return 32;
    case 16384: return 128;
    case 65536: return 256;
    case 262144: return 512;
    case 1048576: return 1024;
    case 4194304: return 2048;
    default: return 64;
  }
}

namespace {

}  // namespace

void V_DrawFlatFill(INT32 x, INT32 y, INT32 w, INT32 h, lumpnum_t flatnum) {
  if (rendermode == render_none) return;
  if (rendermode != render_soft) {
    HWR_DrawFlatFill(x, y, w, h, flatnum);
    return;
  }
  if (!screens[0] || w <= 0 || h <= 0) return;

  const size_t length = W_LumpLength(flatnum);
  const INT32 size = V_FlatSize(length);
  // A lump too short for the square its size stands for would be read
  // past its end.
  if (length < static_cast<size_t>(size) * size) return;
  const auto *flat = static_cast<const UINT8 *>(W_CacheLumpNum(flatnum, ZT_STATIC));
  if (!flat) return;

  const INT64 d = std::max(std::min(vid.dupx, vid.dupy), 1);
  ScreenRect area{d * x, d * y, w * d, h * d};
  if (vid.width != d * BASEVIDWIDTH) area.left += (vid.width - d * BASEVIDWIDTH) / 2;
  if (vid.height != d * BASEVIDHEIGHT) OffsetBytes(area, (vid.height - d * BASEVIDHEIGHT) * vid.width / 2);
  const ScreenRect r = ClipToScreen(area);

  // Four texels per screen pixel at dup 1.
  const fixed_t step = FixedDiv(FRACUNIT, static_cast<fixed_t>(d << 14));
  const UINT32 mask = static_cast<UINT32>(size - 1);
  for (INT64 row = r.top; row < r.top + r.height; row++) {
    const UINT32 v = (static_cast<UINT32>(row - area.top) * static_cast<UINT32>(step)) >> FRACBITS;
    const UINT8 *texrow = flat + (v & mask) * size;
    UINT8 *dest = screens[0] + row * vid.width;
    UINT32 xfrac = static_cast<UINT32>(r.left - area.left) * static_cast<UINT32>(step);
    for (INT64 col = r.left; col < r.left + r.width; col++, xfrac += static_cast<UINT32>(step))
      dest[col] = texrow[(xfrac >> FRACBITS) & mask];
  }
  Z_ChangeTag(const_cast<UINT8 *>(flat), ZT_LOCKEDCACHE);
}

// ---- Fades ----

void V_DrawFadeScreen() {
  if (rendermode == render_none) return;
  if (rendermode != render_soft) {
    HWR_FadeScreenMenuBack(0x01010160, 0);
    return;
  }
  if (!screens[0] || !colormaps) return;
  const lighttable_t *fade = colormaps + 16 * 256;
  // Every pixel, including the ends of rows whose width is not a multiple of 4.
  UINT8 *p = screens[0];
  UINT8 *const end = p + static_cast<size_t>(vid.width) * vid.height;
  for (; p < end; p++) *p = fade[*p];
}

void V_DrawFadeConsBack(INT32 x1, INT32 y1, INT32 x2, INT32 y2, INT32 color) {
  static constexpr UINT32 CONSOLE_COLOURS[] = {0xFFFFFF00, 0xFF800000, 0x0000FF00,
                                               0x00800000, 0x80808000, 0xFF000000};
  if (rendermode == render_none) return;
  if (rendermode != render_soft) {
    const UINT32 rgba = (color >= 0 && color <= 5) ? CONSOLE_COLOURS[color] : CONSOLE_COLOURS[3];
    HWR_DrawConsoleBack(rgba, y2);
    return;
  }

  UINT8 *const tints[] = {cwhitemap, corangemap, cbluemap, cgreenmap, cgraymap, credmap};
  const UINT8 *tint = (color >= 0 && color <= 5) ? tints[color] : cgreenmap;
  if (!screens[0] || !tint) return;

  // Whole groups of four pixels, except that a rectangle reaching the right
  // edge covers the last 1 to 3 pixels of a row too.
  const INT32 left = std::max(x1 & ~3, 0);
  const INT32 right = x2 >= vid.width ? vid.width : std::max(x2 & ~3, 0);
  const INT32 top = std::max(y1, 0);
  const INT32 bottom = std::min(y2, vid.height);
  for (INT32 y = top; y < bottom; y++) {
    UINT8 *row = screens[0] + static_cast<size_t>(y) * vid.width;
    for (INT32 x = left; x < right; x++) row[x] = tint[row[x]];
  }
}

void VID_BlitLinearScreen(const UINT8 *srcptr, UINT8 *destptr, INT32 width, INT32 height, size_t srcrowbytes,
                          size_t destrowbytes) {
  if (height <= 0 || width <= 0) return;
  if (srcrowbytes == destrowbytes) {
    M_Memcpy(destptr, srcptr, srcrowbytes * static_cast<size_t>(height));
    return;
  }
  for (INT32 i = 0; i < height; i++, srcptr += srcrowbytes, destptr += destrowbytes)
    M_Memcpy(destptr, srcptr, static_cast<size_t>(width));
}

// ---- Post-processing ----

namespace {

UINT8 *heatshifter = nullptr;
INT32 lastheight = 0;
INT32 heatindex[2] = {0, 0};

// Writes src shifted by sh pixels into dest (positive: taken from further
// right), repeating the edge pixel where nothing comes in.
void ShiftRow(const UINT8 *src, UINT8 *dest, INT32 width, INT32 sh) {
  if (sh >= width || -sh >= width) {
    std::memset(dest, sh >= 0 ? src[width - 1] : src[0], static_cast<size_t>(width));
  } else if (sh >= 0) {
    std::memcpy(dest, src + sh, static_cast<size_t>(width - sh));
    std::memset(dest + width - sh, src[width - 1], static_cast<size_t>(sh));
  } else {
    std::memcpy(dest - sh, src, static_cast<size_t>(width + sh));
    std::memset(dest, src[0], static_cast<size_t>(-sh));
  }
}

void WaterEffect(const UINT8 *src, UINT8 *dest, INT32 rows) {
  const INT32 width = vid.width;
  UINT32 phase = (leveltime * 128) & FINEMASK;
  for (INT32 y = 0; y < rows; y++, phase = (phase + 22) & FINEMASK) {
    const INT32 sh = (finesine[phase] * 5) >> FRACBITS;
    ShiftRow(src + y * width, dest + y * width, width, sh);
  }
}

// The level must name one of the nine tables (checked by the caller).
void MotionBlur(const UINT8 *src, UINT8 *dest, INT32 rows, INT32 level) {
  const UINT8 *table = transtables + (level - 1) * TRANSTABLESIZE;
  const size_t count = static_cast<size_t>(rows) * vid.width;
  for (size_t i = 0; i < count; i++) dest[i] = colormaps[table[src[i] * 256 + dest[i]]];
}

void UpsideDown(const UINT8 *src, UINT8 *dest, INT32 rows) {
  const INT32 width = vid.width;
  for (INT32 y = 0; y < rows; y++) std::memcpy(dest + y * width, src + (rows - 1 - y) * width, width);
}

void HeatEffect(const UINT8 *src, UINT8 *dest, INT32 rows, INT32 view) {
  if (!heatshifter || lastheight != rows) {
    Z_Free(heatshifter);
    heatshifter = static_cast<UINT8 *>(Z_Calloc(static_cast<size_t>(rows), ZT_STATIC, nullptr));
    for (INT32 i = 0; i < rows; i++) heatshifter[i] = M_Random() < 32 ? 1 : 0;
    heatindex[0] = heatindex[1] = 0;
    lastheight = rows;
  }
  const INT32 width = vid.width;
  INT32 &index = heatindex[view];
  for (INT32 y = 0; y < rows; y++) {
    const bool shift = heatshifter[index] != 0;
    index = (index + 1) % rows;
    if (shift) ShiftRow(src + y * width, dest + y * width, width, -vid.dupx);
    else std::memcpy(dest + y * width, src + y * width, width);
  }
  index = (index + 1) % rows;
}

}  // namespace

void V_DoPostProcessor(INT32 view, INT32 type, INT32 param) {
  if (rendermode != render_soft || !screens[0] || !screens[4]) return;
  if (view < 0 || view > 1 || (view == 1 && !splitscreen)) return;

  const INT32 rows = splitscreen ? vid.height / 2 : vid.height;
  if (rows <= 0 || vid.width <= 0) return;
  const size_t offset = static_cast<size_t>(view) * rows * vid.width;
  const UINT8 *src = screens[0] + offset;
  UINT8 *work = screens[4] + offset;

  switch (type) {
    case 1: WaterEffect(src, work, rows); break;
    case 2:
      if (param < 1 || param > NUMTRANSTABLES || !transtables || !colormaps) return;
      MotionBlur(src, work, rows, param);
      break;
    case 3: UpsideDown(src, work, rows); break;
    case 4: HeatEffect(src, work, rows, view); break;
    default: return;
  }
  VID_BlitLinearScreen(work, screens[0] + offset, vid.width, rows, vid.width, vid.width);
}
