// The 2D drawing library: patches, fonts and strings, fills, fades and
// palettes, all drawn into the software screen buffers or forwarded to the
// OpenGL renderer.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

struct patch_t;
struct consvar_t;

// The drawing flag word.
enum : INT32 {
  V_PARAMMASK = 0xFF,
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
  V_NOSCALESTART = 0x40000000,
};

// "con_textsize": Small 256, Medium 512, Large 768, Huge 0; the value is also
// the scale-mode field of the flag word.
extern consvar_t cv_constextsize;

// One character of the HUD font at (x, y); c carries the character in its low
// 7 bits, the text colour in V_CHARCOLORMASK and further drawing flags.
void V_DrawCharacter(INT32 x, INT32 y, INT32 c, boolean lowercaseallowed);
void V_DrawFixedPatch(fixed_t x, fixed_t y, fixed_t pscale, INT32 flags, patch_t *patch,
                      const UINT8 *colormap);
// Tints a screen rectangle through the console background map of a colour.
void V_DrawFadeConsBack(INT32 x1, INT32 y1, INT32 x2, INT32 y2, INT32 color);

// Name of the palette lump of a palette number ("PLAYPAL" or "PAL%04u").
const char *R_GetPalname(UINT16 num);
