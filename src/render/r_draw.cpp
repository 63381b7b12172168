// The view window's place in the screen, its address tables, the border
// lumps, and the drawers' input globals.
#include "r_draw.h"

#include <algorithm>
#include <cstring>

#include "i_system.h"
#include "v_video.h"

// Turns a view size into the lookup tables that place view pixels in screen 0, and holds the
// globals through which callers pass inputs to the drawers. Span drawers add a ylookup row to a
// columnofs entry, while column drawers start from topleft. The row tables store absolute
// addresses, so R_InitViewBuffer must run again whenever screens[0] or the mode changes.
INT32 viewwindowx = 0, viewwindowy = 0;
UINT8 *topleft = nullptr;
UINT8 *ylookup[MAXVIDHEIGHT];
UINT8 *ylookup1[MAXVIDHEIGHT];
UINT8 *ylookup2[MAXVIDHEIGHT];
INT32 columnofs[MAXVIDWIDTH];

lumpnum_t viewborderlump[NUMBRDR];

INT32 dc_x = 0, dc_yl = 0, dc_yh = 0;
fixed_t dc_iscale = 0, dc_texturemid = 0;
UINT8 *dc_source = nullptr;
UINT8 *dc_colormap = nullptr;
UINT8 *dc_transmap = nullptr;
UINT8 *dc_translation = nullptr;
INT32 dc_texheight = 0;
UINT8 dc_hires = 0;
walllight_t *dc_lightlist = nullptr;
INT32 dc_numlights = 0, dc_maxlights = 0;

INT32 ds_y = 0, ds_x1 = 0, ds_x2 = 0;
fixed_t ds_xfrac = 0, ds_yfrac = 0, ds_xstep = 0, ds_ystep = 0;
UINT8 *ds_colormap = nullptr;
UINT8 *ds_source = nullptr;
UINT8 *ds_transmap = nullptr;
// Defaults fit a 64x64 flat: shifting left by 10 leaves six whole bits on top, so x = 65 wraps to
// 1 and y = 2 gives offset 128.
UINT32 nflatmask = 0xFC0, nflatxshift = 26, nflatyshift = 20, nflatshiftup = 10;
INT32 bgofs = 0;
fixed_t waterofs = 0;

void (*colfunc)() = nullptr;
void (*basecolfunc)() = nullptr;
void (*fuzzcolfunc)() = nullptr;
void (*transcolfunc)() = nullptr;
void (*shadecolfunc)() = nullptr;
void (*spanfunc)() = nullptr;
void (*basespanfunc)() = nullptr;
void (*splatfunc)() = nullptr;
void (*transtransfunc)() = nullptr;
void (*twosmultipatchfunc)() = nullptr;
void (*walldrawerfunc)() = nullptr;
void (*wallcolfunc)() = nullptr;

void R_InitViewBuffer(INT32 width, INT32 height) {
  width = std::clamp(width, 0, MAXVIDWIDTH);
  height = std::clamp(height, 0, MAXVIDHEIGHT);
  const INT32 bytesperpixel = vid.bpp;
  if (bytesperpixel < 1 || bytesperpixel > 4)
    I_Error("R_InitViewBuffer: wrong bytesperpixel value %d\n", bytesperpixel);

  viewwindowx = (vid.width - width) >> 1;
  for (INT32 i = 0; i < width; i++) columnofs[i] = (viewwindowx + i) * bytesperpixel;

  // A full-width view starts at row 0 even when it is shorter than the screen. With 200 lines and
  // height 100, ylookup1 covers rows 0-99 and ylookup2 rows 100-199.
  viewwindowy = width == vid.width ? 0 : (vid.height - height) >> 1;
  for (INT32 i = 0; i < height; i++) {
    const size_t row = static_cast<size_t>(vid.width) * bytesperpixel;
    ylookup[i] = ylookup1[i] = screens[0] + (viewwindowy + i) * row;
    ylookup2[i] = screens[0] + (i + vid.height / 2) * row;
  }
}

void R_InitViewBorder() {
  // The order must match the BRDR_ enum, which indexes viewborderlump.
  static const char *const names[NUMBRDR] = {"brdr_t",  "brdr_b",  "brdr_l",  "brdr_r",
                                             "brdr_tl", "brdr_tr", "brdr_bl", "brdr_br"};
  for (INT32 i = 0; i < NUMBRDR; i++) viewborderlump[i] = W_GetNumForName(names[i]);
}

void R_VideoErase(size_t offset, INT32 count) {
  // A negative count must stop here, because the cast to size_t would make it huge.
  if (count <= 0 || !screens[0] || !screens[1]) return;
  std::memcpy(screens[0] + offset, screens[1] + offset, static_cast<size_t>(count));
}

void R_ClearLevelSplats() {}
