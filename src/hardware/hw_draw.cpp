// The OpenGL forms of the 2D drawers: patches, cropped patches, pics,
// fills, fades, the console background, automap lines, the view border and
// screenshots. Each is one quad (or line) in device coordinates at depth 1.
#include <algorithm>
#include <cstdlib>

#include "cvar.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_main.h"
#include "i_driver.h"
#include "m_screenshot.h"
#include "r_draw.h"
#include "r_main.h"
#include "screen.h"
#include "st_stuff.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Translucency levels 0..10 as alpha.
constexpr UINT8 softwaretranstogl[11] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
// About twice the plain table, reaching full opacity at level 5.
constexpr UINT8 softwaretranstogl_hi[11] = {0, 51, 102, 153, 204, 255, 255, 255, 255, 255, 255};
// About half the plain table, so even level 10 gives only 127.
constexpr UINT8 softwaretranstogl_lo[11] = {0, 12, 24, 36, 48, 60, 71, 83, 95, 111, 127};

float Fixed(fixed_t f) { return static_cast<float>(f) / FRACUNIT; }

// A point of the 320 x 200 grid in device coordinates.
float GridX(float x) { return (x - 160.0f) / 160.0f; }
// Device coordinates grow upwards while the grid grows downwards, hence the negative divisor: row
// 0 gives 1 and row 200 gives -1.
float GridY(float y) { return (y - 100.0f) / -100.0f; }
// A screen pixel in device coordinates.
float PixelX(float x) { return x * 2.0f / vid.width - 1.0f; }
// Like GridY but in real screen pixels, so it depends on the current video mode.
float PixelY(float y) { return 1.0f - y * 2.0f / vid.height; }

struct Quad {
  glvertex_t v[4];
};

// Corners top-left, top-right, bottom-right, bottom-left; texture spans
// s0..s1 and t0..t1 the same way.
Quad MakeQuad(float left, float top, float right, float bottom, float s0, float t0, float s1, float t1) {
  Quad q;
  q.v[0] = {left, top, 1.0f, s0, t0};
  q.v[1] = {right, top, 1.0f, s1, t0};
  q.v[2] = {right, bottom, 1.0f, s1, t1};
  q.v[3] = {left, bottom, 1.0f, s0, t1};
  return q;
}

// Moves option bits 28 and 29 onto the two wrap flags, which are neighbouring bits: 1 gives
// POLY_WRAP_S, 2 gives POLY_WRAP_T and 3 gives both.
UINT32 WrapFlags(INT32 option) { return ((static_cast<UINT32>(option) >> 28) & 3) * POLY_WRAP_S; }

// The clamp keeps the setting a valid index into the three alpha tables.
INT32 HudLevel() { return std::clamp<INT32>(cv_translucenthud.value, 0, 10); }

// The alpha of a translucency field 1..9 or 13..15.
UINT8 TranslucencyAlpha(INT32 t) {
  // Fields 1 to 9 count transparency, so they index the table backwards: 3 reads level 7, alpha
  // 178. Fields 13 to 15 follow the HUD setting. Callers must sort out 0 and 10 to 12 first, since
  // 11 and 12 would index below the table.
  switch (t) {
    case 13: return softwaretranstogl_lo[HudLevel()];
    case 14: return softwaretranstogl[HudLevel()];
    case 15: return softwaretranstogl_hi[HudLevel()];
    default: return softwaretranstogl[10 - t];
  }
}

glsurface_t PaletteSurface(INT32 color, UINT8 alpha) {
  const INT32 index = color & 0xff;
  if (!pLocalPalette) return {{0, 0, 0, alpha}};
  const RGBA_t c = pLocalPalette[index];
  return {{c.red, c.green, c.blue, alpha}};
}

void DrawUntexturedQuad(const Quad &q, const glsurface_t &surface, UINT32 flags) {
  // The surface colour counts only with POLY_MODULATED, so it is added here for every caller.
  hwdriver.DrawPolygon(&surface, q.v, 4, flags | POLY_MODULATED | POLY_NOTEXTURE);
}

// The picture factors of a scale-mode field.
void PictureFactors(INT32 option, fixed_t pscale, float *sx, float *sy) {
  // Each factor includes a 2 because device coordinates span two units across the screen; callers
  // divide by the screen size. At 640 wide with a dup of 2.0, a 32-pixel patch covers 32 * 4 / 640
  // = 0.2 units, or 64 pixels. Only the default mode applies pscale.
  switch (option & V_SCALEPATCHMASK) {
    case V_SMALLSCALEPATCH:
      *sx = 2.0f * Fixed(vid.fsmalldupx);
      *sy = 2.0f * Fixed(vid.fsmalldupy);
      break;
    case V_MEDSCALEPATCH:
      *sx = 2.0f * Fixed(vid.fmeddupx);
      *sy = 2.0f * Fixed(vid.fmeddupy);
      break;
    case V_NOSCALEPATCH: *sx = *sy = 2.0f; break;
    default:
      *sx = 2.0f * Fixed(vid.fdupx) * Fixed(pscale);
      *sy = 2.0f * Fixed(vid.fdupy) * Fixed(pscale);
      break;
  }
}

// With V_NOSCALESTART the position is already in screen pixels; otherwise it is on the base grid
// and is scaled up. The size of the picture is scaled separately by PictureFactors.
void PositionFactors(INT32 option, float *px, float *py) {
  if (option & V_NOSCALESTART) {
    *px = *py = 2.0f;
  } else {
    *px = 2.0f * Fixed(vid.fdupx);
    *py = 2.0f * Fixed(vid.fdupy);
  }
}

}  // namespace

void HWR_DrawFixedPatch(glpatch_t *gpatch, fixed_t x, fixed_t y, fixed_t pscale, INT32 option,
                        const UINT8 *colormap) {
  if (!gpatch) return;
  const INT32 t = (option >> V_ALPHASHIFT) & 0xf;
  // Levels 10 to 12 draw nothing, and leaving here also keeps them away from TranslucencyAlpha.
  if (t >= 10 && t <= 12) return;
  if (colormap)
    HWR_GetMappedPatch(gpatch, colormap);
  else
    HWR_GetPatch(gpatch);
  // A picture that could not be built has no block to show.
  if (!gpatch->mipmap.width) return;

  float px, py, sx, sy;
  PositionFactors(option, &px, &py);
  PictureFactors(option, pscale, &sx, &sy);
  const float cx = Fixed(x) * px;
  float cy = Fixed(y) * py;
  if (option & V_SPLITSCREEN) cy /= 2;

  const float w = gpatch->width, h = gpatch->height, lo = gpatch->leftoffset, to = gpatch->topoffset;
  float left, right, s0 = 0.0f, s1 = gpatch->max_s;
  // Mirrors the picture about its origin by swapping both the extents and the texture ends. A
  // picture 20 wide with a left offset of 5 covers -5 to 15 normally and -15 to 5 when flipped.
  if (option & V_FLIP) {
    left = (cx - (w - lo) * sx) / vid.width - 1.0f;
    right = (cx + lo * sx) / vid.width - 1.0f;
    std::swap(s0, s1);
  } else {
    left = (cx - lo * sx) / vid.width - 1.0f;
    right = (cx + (w - lo) * sx) / vid.width - 1.0f;
  }
  const float top = 1.0f - (cy - to * sy) / vid.height;
  const float bottom = 1.0f - (cy + (h - to) * sy) / vid.height;
  const Quad q = MakeQuad(left, top, right, bottom, s0, 0.0f, s1, gpatch->max_t);

  UINT32 flags = POLY_TRANSLUCENT | POLY_NODEPTHTEST | WrapFlags(option);
  if (t) {
    // White leaves the picture's colours unchanged, so only the alpha has an effect.
    const glsurface_t surface = {{255, 255, 255, TranslucencyAlpha(t)}};
    hwdriver.DrawPolygon(&surface, q.v, 4, flags | POLY_MODULATED);
  } else {
    hwdriver.DrawPolygon(nullptr, q.v, 4, flags);
  }
}

// Here sx, sy, w and h are whole picture pixels, not fixed point, and w and h act as the end
// column and row. With sx 8 and w 24 on a 32-wide picture, columns 8 to 23 are drawn, 16 in all.
// The cut piece is placed where the whole picture's top-left corner would be, not shifted by sx.
// The flip and split-screen options have no effect.
void HWR_DrawCroppedPatch(glpatch_t *gpatch, fixed_t x, fixed_t y, fixed_t pscale, INT32 option, fixed_t sx,
                          fixed_t sy, fixed_t w, fixed_t h) {
  if (!gpatch) return;
  const INT32 t = (option >> V_ALPHASHIFT) & 0xf;
  if (t >= 10 && t <= 12) return;
  HWR_GetPatch(gpatch);
  // Besides skipping pictures that were not built, this protects the divisions by width and height
  // below.
  if (!gpatch->mipmap.width || gpatch->width <= 0 || gpatch->height <= 0) return;
  // The crop stays inside the picture.
  const INT32 startx = std::clamp<INT32>(sx, 0, gpatch->width), endx = std::clamp<INT32>(w, startx, gpatch->width);
  const INT32 starty = std::clamp<INT32>(sy, 0, gpatch->height), endy = std::clamp<INT32>(h, starty, gpatch->height);
  if (endx <= startx || endy <= starty) return;

  float px, py, fx, fy;
  PositionFactors(option, &px, &py);
  PictureFactors(option, pscale, &fx, &fy);
  const float cx = Fixed(x) * px, cy = Fixed(y) * py;
  const float left = (cx - gpatch->leftoffset * fx) / vid.width - 1.0f;
  const float right = left + (endx - startx) * fx / vid.width;
  const float top = 1.0f - (cy - gpatch->topoffset * fy) / vid.height;
  const float bottom = top - (endy - starty) * fy / vid.height;
  // Texture units per picture pixel. The picture may fill only part of its block, so the step
  // comes from max_s and max_t and not from 1.0.
  const float ws = gpatch->max_s / gpatch->width, ht = gpatch->max_t / gpatch->height;
  const Quad q = MakeQuad(left, top, right, bottom, startx * ws, starty * ht, endx * ws, endy * ht);

  const UINT32 flags = POLY_TRANSLUCENT | POLY_NODEPTHTEST | WrapFlags(option);
  if (t) {
    const glsurface_t surface = {{255, 255, 255, TranslucencyAlpha(t)}};
    hwdriver.DrawPolygon(&surface, q.v, 4, flags | POLY_MODULATED);
  } else {
    hwdriver.DrawPolygon(nullptr, q.v, 4, flags);
  }
}

void HWR_DrawPatch(glpatch_t *gpatch, INT32 x, INT32 y, INT32 option) {
  // Flip, split-screen and translucency bits are dropped, so this form draws opaque and
  // unmirrored; the scaling and wrap bits still pass through.
  const INT32 plain = option & ~(V_FLIP | V_SPLITSCREEN | V_ALPHAMASK);
  HWR_DrawFixedPatch(gpatch, x << FRACBITS, y << FRACBITS, FRACUNIT, plain, nullptr);
}

void HWR_DrawPic(INT32 x, INT32 y, INT32 lumpnum) {
  const glpatch_t *pic = HWR_GetPic(lumpnum);
  if (!pic) return;
  // The position is in screen pixels while the size is scaled from the base grid, so x and y do
  // not move with the video mode but the picture grows with it.
  const float right = x + pic->width * Fixed(vid.fdupx), bottom = y + pic->height * Fixed(vid.fdupy);
  const Quad q = MakeQuad(PixelX(static_cast<float>(x)), PixelY(static_cast<float>(y)), PixelX(right),
                          PixelY(bottom), 0.0f, 0.0f, pic->max_s, pic->max_t);
  hwdriver.DrawPolygon(nullptr, q.v, 4, POLY_TRANSLUCENT | POLY_NODEPTHTEST);
}

void HWR_DrawFlatFill(INT32 x, INT32 y, INT32 w, INT32 h, INT32 flatlumpnum) {
  if (flatlumpnum == LUMPERROR) return;
  const INT32 size = V_FlatSize(W_LumpLength(flatlumpnum));
  const INT32 mask = size - 1;
  // Also makes the flat the driver's current texture, so it has to come right before the polygon
  // is drawn.
  if (!HWR_GetFlat(flatlumpnum)) return;
  // The texture is anchored to the grid and not to the rectangle, so neighbouring fills join
  // without a seam. For a 64-pixel flat, x 70 starts at 6/64, and a width of 100 adds 1.5625
  // repeats. The mask works because the size is a power of two.
  const float s0 = static_cast<float>(x & mask) / size, t0 = static_cast<float>(y & mask) / size;
  const Quad q = MakeQuad(GridX(static_cast<float>(x)), GridY(static_cast<float>(y)), GridX(static_cast<float>(x + w)),
                          GridY(static_cast<float>(y + h)), s0, t0, s0 + static_cast<float>(w) / size,
                          t0 + static_cast<float>(h) / size);
  hwdriver.DrawPolygon(nullptr, q.v, 4, POLY_NODEPTHTEST);
}

// The rectangle is on the 320 x 200 grid and only the low byte of color picks the palette entry.
void HWR_DrawFill(INT32 x, INT32 y, INT32 w, INT32 h, INT32 color) {
  const Quad q = MakeQuad(GridX(static_cast<float>(x)), GridY(static_cast<float>(y)), GridX(static_cast<float>(x + w)),
                          GridY(static_cast<float>(y + h)), 0, 0, 0, 0);
  DrawUntexturedQuad(q, PaletteSurface(color, 255), POLY_NODEPTHTEST);
}

namespace {

// An untextured band from the top of the screen down `lines` pixels, in a
// colour given as 0xRRGGBBAA.
void DrawTopBand(UINT32 color, INT32 lines, UINT8 alpha) {
  const Quad q = MakeQuad(-1.0f, 1.0f, 1.0f, PixelY(static_cast<float>(lines)), 0, 0, 0, 0);
  // The lowest byte of color is ignored; the alpha comes from the caller.
  const glsurface_t surface = {{static_cast<UINT8>(color >> 24), static_cast<UINT8>(color >> 16),
                                static_cast<UINT8>(color >> 8), alpha}};
  DrawUntexturedQuad(q, surface, POLY_TRANSLUCENT | POLY_NODEPTHTEST);
}

}  // namespace

// A strength of 0 means the full screen height. The alpha grows with the height covered: half the
// screen gives 63, and the full screen or more gives 127.
void HWR_FadeScreenMenuBack(UINT32 color, INT32 strength) {
  const INT32 lines = strength ? strength : vid.height;
  const float share = vid.height > 0 ? static_cast<float>(lines) / vid.height : 0.0f;
  DrawTopBand(color, lines, static_cast<UINT8>(std::clamp(share, 0.0f, 1.0f) * 127.0f));
}

void HWR_DrawConsoleBack(UINT32 color, INT32 height) {
  DrawTopBand(color, height ? height : vid.height, 128);
}

void HWR_clearAutomap() {
  static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // The clip rectangle is widened to the whole screen first, so that the clear is not limited to
  // an earlier view's window.
  hwdriver.GClipRect(0, 0, vid.width, vid.height, 0.9f);
  hwdriver.ClearBuffer(true, true, black);
  hwdriver.GClipRect(0, 0, vid.width, vid.height, 0.9f);
}

void HWR_drawAMline(INT32 x1, INT32 y1, INT32 x2, INT32 y2, INT32 color) {
  const float w = static_cast<float>(vid.width), h = static_cast<float>(vid.height);
  // Rows count upwards here, unlike in the other drawers: at 640x400, the point 320, 200 is the
  // centre, and y 400 is the top edge.
  const glvertex_t a = {(x1 - w / 2) * 2 / w, (y1 - h / 2) * 2 / h, 1.0f, 0, 0};
  const glvertex_t b = {(x2 - w / 2) * 2 / w, (y2 - h / 2) * 2 / h, 1.0f, 0, 0};
  const glsurface_t s = PaletteSurface(color, 255);
  // Draw2DLine takes one packed integer with red in the low byte, the order ColorFromPacked
  // undoes.
  const UINT32 packed = UINT32{s.color.red} | UINT32{s.color.green} << 8 | UINT32{s.color.blue} << 16 |
                        UINT32{s.color.alpha} << 24;
  hwdriver.Draw2DLine(&a, &b, packed);
}

// Fills the area around a reduced view with the border flat, then frames the view with bevel
// patches. clearlines is a row limit on the base grid; 0 means the whole height. Pieces starting
// at or below it are left out.
void HWR_DrawViewBorder(INT32 clearlines) {
  if (!clearlines) clearlines = BASEVIDHEIGHT;
  // Both factors are divisors in the conversions that follow.
  if (vid.fdupx <= 0 || vid.fdupy <= 0) return;
  // The view's size and position are in screen pixels, but the fills and patches below use the
  // base grid: 512 pixels at a dup of 2.0 become 256.
  const INT32 w = FixedDiv(gr_viewwidth << FRACBITS, vid.fdupx) >> FRACBITS;
  const INT32 h = FixedDiv(gr_viewheight << FRACBITS, vid.fdupy) >> FRACBITS;
  const INT32 top = FixedDiv(gr_baseviewwindowy << FRACBITS, vid.fdupy) >> FRACBITS;
  const INT32 side = FixedDiv(gr_viewwindowx << FRACBITS, vid.fdupx) >> FRACBITS;

  HWR_DrawFlatFill(0, 0, BASEVIDWIDTH, std::min(top, clearlines), st_borderpatchnum);
  if (top < clearlines) {
    // The side strips end at the view's bottom or at the limit, whichever comes first.
    const INT32 bandheight = std::min(clearlines - top, h);
    HWR_DrawFlatFill(0, top, side, bandheight, st_borderpatchnum);
    HWR_DrawFlatFill(side + w, top, side, bandheight, st_borderpatchnum);
  }
  if (top + h < clearlines) HWR_DrawFlatFill(0, top + h, BASEVIDWIDTH, BASEVIDHEIGHT, st_borderpatchnum);

  auto bevel = [](INT32 which) {
    return static_cast<glpatch_t *>(W_CachePatchNum(viewborderlump[which], ZT_HUDGFX));
  };
  const INT32 left = (BASEVIDWIDTH - w) / 2;
  // The bevel pieces are placed 8 units outside the view. A full-width view is taken to start at
  // row 0, which puts its top edge at row -8, above the screen.
  const INT32 toprow = w == BASEVIDWIDTH ? -8 : top - 8;
  const INT32 bottomrow = w == BASEVIDWIDTH ? h : top + h;
  if (toprow < clearlines)
    for (INT32 x = 0; x < w; x += 8) HWR_DrawPatch(bevel(BRDR_T), left + x, toprow, 0);
  if (bottomrow < clearlines)
    for (INT32 x = 0; x < w; x += 8) HWR_DrawPatch(bevel(BRDR_B), left + x, bottomrow, 0);
  for (INT32 y = 0; y < h; y += 8) {
    if (top + y >= clearlines) break;
    HWR_DrawPatch(bevel(BRDR_L), left - 8, top + y, 0);
    HWR_DrawPatch(bevel(BRDR_R), left + w, top + y, 0);
  }
  if (toprow < clearlines) {
    HWR_DrawPatch(bevel(BRDR_TL), left - 8, toprow, 0);
    HWR_DrawPatch(bevel(BRDR_TR), left + w, toprow, 0);
  }
  if (bottomrow < clearlines) {
    HWR_DrawPatch(bevel(BRDR_BL), left - 8, bottomrow, 0);
    HWR_DrawPatch(bevel(BRDR_BR), left + w, bottomrow, 0);
  }
}

// Returns three bytes per pixel with no padding between rows, in a buffer from malloc that the
// caller must free. Null means an empty screen size, a driver without ReadRect, or no memory.
UINT8 *HWR_GetScreenshot() {
  if (vid.width <= 0 || vid.height <= 0 || !hwdriver.ReadRect) return nullptr;
  const size_t rowbytes = static_cast<size_t>(vid.width) * 3;
  auto *buf = static_cast<UINT8 *>(std::malloc(rowbytes * vid.height));
  if (!buf) return nullptr;
  hwdriver.ReadRect(0, 0, vid.width, vid.height, static_cast<INT32>(rowbytes), buf);
  return buf;
}

boolean HWR_Screenshot(const char *pathname) {
  UINT8 *buf = HWR_GetScreenshot();
  if (!buf) return false;
  const boolean ok = M_SavePNG(pathname, buf, vid.width, vid.height, nullptr);
  // The buffer is released whether or not the PNG was written; only the result of the save is
  // passed on.
  std::free(buf);
  return ok;
}
