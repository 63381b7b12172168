// The 2D drawing library: the five screen buffers, palettes and gamma,
// patches and raw pictures, fonts and strings, fills, fades and full-screen
// effects. Positions are given in a virtual 320 x 200 frame that is scaled by
// the dup factors of `vid` (screen.h) and centred on larger screens. In
// OpenGL mode the drawers forward their arguments to the OpenGL renderer.
#pragma once

#include <array>

#include "m_fixed.h"
#include "qtypes.h"
#include "r_patch.h"
#include "w_wad.h"

struct consvar_t;

// ---- The drawing flag word ----
enum : UINT32 {
  V_PARAMMASK = 0xFF,  // screen number (patches) or palette colour (fills)

  V_SCALEPATCHMASK = 0x300,
  V_NOSCALEPATCH = 0x100,
  V_SMALLSCALEPATCH = 0x200,
  V_MEDSCALEPATCH = 0x300,

  V_SPACINGMASK = 0xC00,
  V_6WIDTHSPACE = 0x400,
  V_OLDSPACING = 0x800,
  V_MONOSPACE = 0xC00,

  V_CHARCOLORSHIFT = 12,
  V_CHARCOLORMASK = 0xF000,
  V_PURPLEMAP = 0x1000,
  V_YELLOWMAP = 0x2000,
  V_GREENMAP = 0x3000,
  V_BLUEMAP = 0x4000,
  V_REDMAP = 0x5000,
  V_GRAYMAP = 0x6000,
  V_ORANGEMAP = 0x7000,

  V_ALPHASHIFT = 16,
  V_ALPHAMASK = 0xF0000,
  V_10TRANS = 0x10000,
  V_20TRANS = 0x20000,
  V_30TRANS = 0x30000,
  V_40TRANS = 0x40000,
  V_TRANSLUCENT = 0x50000,
  V_50TRANS = 0x50000,
  V_60TRANS = 0x60000,
  V_70TRANS = 0x70000,
  V_80TRANS = 0x80000,
  V_90TRANS = 0x90000,
  V_HUDTRANSHALF = 0xD0000,
  V_HUDTRANS = 0xE0000,
  V_HUDTRANSDOUBLE = 0xF0000,

  V_AUTOFADEOUT = 0x100000,
  V_RETURN8 = 0x200000,
  V_OFFSET = 0x400000,
  V_FLIP = 0x800000,
  V_ALLOWLOWERCASE = 0x800000,  // the same bit, for the string drawers
  V_SNAPTOTOP = 0x1000000,
  V_SNAPTOBOTTOM = 0x2000000,
  V_SNAPTOLEFT = 0x4000000,
  V_SNAPTORIGHT = 0x8000000,
  V_WRAPX = 0x10000000,
  V_WRAPY = 0x20000000,
  V_NOSCALESTART = 0x40000000,
  V_SPLITSCREEN = 0x80000000,
};

// ---- Screens and palettes (v_video.cpp) ----

inline constexpr INT32 NUMSCREENS = 5;
// Screen 0 is shown; 1 to 4 are work buffers (wipes, post-processing).
extern UINT8 *screens[NUMSCREENS];

// One palette colour as handed to the video layer.
struct RGBA_t {
  UINT8 red, green, blue, alpha;
};

// The loaded palette lump through the gamma table: one entry per colour of
// the lump (256 per palette).
extern RGBA_t *pLocalPalette;
// Gamma correction of each colour component, by the "gamma" setting (0..4).
extern const std::array<std::array<UINT8, 256>, 5> gammatable;

extern consvar_t cv_usegamma;     // "gamma"
extern consvar_t cv_constextsize; // "con_textsize"

void CV_usegamma_OnChange();
void CV_constextsize_OnChange();
void CV_Gammaxxx_ONChange();

const char *R_GetPalname(UINT16 num);
const char *GetPalette();
void LoadPalette(const char *lumpname);
void LoadMapPalette();
void V_SetPalette(INT32 palettenum);
void V_SetPaletteLump(const char *pal);

void V_Init();

// Fills, fades and copies.
void V_DrawFill(INT32 x, INT32 y, INT32 w, INT32 h, INT32 c);
void V_DrawFlatFill(INT32 x, INT32 y, INT32 w, INT32 h, lumpnum_t flatnum);
// The side of a square flat from its lump size (64 for any unknown size).
INT32 V_FlatSize(size_t length);
void V_DrawFadeScreen();
void V_DrawFadeConsBack(INT32 x1, INT32 y1, INT32 x2, INT32 y2, INT32 color);
void VID_BlitLinearScreen(const UINT8 *srcptr, UINT8 *destptr, INT32 width, INT32 height, size_t srcrowbytes,
                          size_t destrowbytes);

// Full-screen effects on one view: 1 water, 2 motion blur, 3 upside down, 4 heat.
void V_DoPostProcessor(INT32 view, INT32 type, INT32 param);

// ---- Patches and pictures (v_patch.cpp) ----

// The colour map and translucency table of the patch being drawn.
extern const UINT8 *v_colormap;
extern const UINT8 *v_translevel;

void V_DrawFixedPatch(fixed_t x, fixed_t y, fixed_t pscale, INT32 scrn, patch_t *patch, const UINT8 *colormap);
// sx, sy: the first source column and the first row of each post; w, h:
// the column and post row at which drawing stops.
void V_DrawCroppedPatch(fixed_t x, fixed_t y, fixed_t pscale, INT32 scrn, patch_t *patch, INT32 sx, INT32 sy,
                        INT32 w, INT32 h);
void V_DrawScaledPic(INT32 x, INT32 y, INT32 scrn, lumpnum_t lumpnum);
void V_DrawBlock(INT32 x, INT32 y, INT32 scrn, INT32 width, INT32 height, const UINT8 *src);
void V_DrawPatchFill(patch_t *pat);
void V_DrawContinueIcon(INT32 x, INT32 y, INT32 flags, INT32 skinnum, UINT8 skincolor);

// Whole-unit forms used by the menus and the HUD.
inline void V_DrawScaledPatch(INT32 x, INT32 y, INT32 scrn, patch_t *patch) {
  V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT, scrn, patch, nullptr);
}
inline void V_DrawMappedPatch(INT32 x, INT32 y, INT32 scrn, patch_t *patch, const UINT8 *colormap) {
  V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT, scrn, patch, colormap);
}

// ---- Fonts and strings (v_font.cpp) ----

const UINT8 *V_GetStringColormap(INT32 colorflags);

void V_DrawCharacter(INT32 x, INT32 y, INT32 c, boolean lowercaseallowed);
void V_DrawString(INT32 x, INT32 y, INT32 option, const char *string);
void V_DrawCenteredString(INT32 x, INT32 y, INT32 option, const char *string);
void V_DrawRightAlignedString(INT32 x, INT32 y, INT32 option, const char *string);
void V_DrawStringAtFixed(fixed_t x, fixed_t y, INT32 option, const char *string);
void V_DrawThinString(INT32 x, INT32 y, INT32 option, const char *string);
void V_DrawRightAlignedThinString(INT32 x, INT32 y, INT32 option, const char *string);
void V_DrawSmallString(INT32 x, INT32 y, INT32 option, const char *string);
void V_DrawLevelTitle(INT32 x, INT32 y, INT32 option, const char *string);
void V_DrawCreditString(fixed_t x, fixed_t y, INT32 option, const char *string);
void V_DrawTallNum(INT32 x, INT32 y, INT32 flags, INT32 num);
void V_DrawPaddedTallNum(INT32 x, INT32 y, INT32 flags, INT32 num, INT32 digits);

INT32 V_StringWidth(const char *string, INT32 option);
INT32 V_ThinStringWidth(const char *string, INT32 option);
INT32 V_CreditStringWidth(const char *string);
INT32 V_LevelNameWidth(const char *string);
INT32 V_LevelNameHeight(const char *string);

// A new zone copy (ZT_STATIC) of the text with line feeds where it must wrap.
char *V_WordWrap(INT32 x, INT32 w, INT32 option, const char *string);

// The second screen buffer holds a kept copy of the last frame.
extern INT32 usebuffer;
