// The OpenGL renderer as seen by the rest of the engine.
#pragma once

#include "qtypes.h"

// Bytes of texture memory held by the OpenGL driver.
INT32 HWR_GetTextureUsed();

#include "m_fixed.h"

struct glpatch_t;
struct RGBA_t;

// The OpenGL forms of the 2D drawers; the software drawers forward to them.
void HWR_DrawFixedPatch(glpatch_t *gpatch, fixed_t x, fixed_t y, fixed_t pscale, INT32 option,
                        const UINT8 *colormap);
void HWR_DrawCroppedPatch(glpatch_t *gpatch, fixed_t x, fixed_t y, fixed_t pscale, INT32 option, fixed_t sx,
                          fixed_t sy, fixed_t w, fixed_t h);
void HWR_DrawPic(INT32 x, INT32 y, INT32 lumpnum);
void HWR_DrawFill(INT32 x, INT32 y, INT32 w, INT32 h, INT32 color);
void HWR_DrawFlatFill(INT32 x, INT32 y, INT32 w, INT32 h, INT32 flatlumpnum);
void HWR_FadeScreenMenuBack(UINT32 color, INT32 strength);
void HWR_DrawConsoleBack(UINT32 color, INT32 height);
// The view window in screen pixels (set by HWR_SetViewSize).
extern INT32 gr_viewwidth, gr_viewheight, gr_viewwindowx, gr_baseviewwindowy;
// Redraws the border around the view window down to row clearlines (0: all).
void HWR_DrawViewBorder(INT32 clearlines);
void HWR_SetPalette(RGBA_t *palette);

// The integer patch drawer of the view border: x, y in the 320 x 200 grid.
void HWR_DrawPatch(glpatch_t *gpatch, INT32 x, INT32 y, INT32 option);
// The automap: clears the screen, and draws a line between two screen
// pixels in a palette colour.
void HWR_clearAutomap();
void HWR_drawAMline(INT32 x1, INT32 y1, INT32 x2, INT32 y2, INT32 color);

// Sets the OpenGL palette tint (red in the low byte); 0 for none.
void HWR_SetPaletteColor(INT32 palcolor);
// Level set-up of the OpenGL renderer.
void HWR_PrepLevelCache(size_t pnumtextures);
// The OpenGL frame as RGB rows, top first (the caller frees it with free());
// null without memory.
UINT8 *HWR_GetScreenshot();
// Writes the OpenGL frame as a true-colour PNG; false on failure.
boolean HWR_Screenshot(const char *pathname);

struct player_t;

// Renders a player's view (view 0 or 1) in OpenGL.
void HWR_RenderPlayerView(INT32 viewnumber, player_t *player);
// The OpenGL screen wipe: the start picture (the frame on show), the end
// picture (the frame just drawn, which also restarts the fade), and one
// crossfade step, each 0.05 further towards the end picture.
void HWR_StartScreenWipe();
void HWR_EndScreenWipe();
void HWR_DoScreenWipe();
// The start picture's opacity in the next crossfade step, 1 to 0.
extern float HWRWipeCounter;

// Start-up on each opened surface (the first time also its settings, the
// texture cache, the water flat and the model list), and shut-down.
void HWR_Startup();
void HWR_Shutdown();
// Turns fog on with the colour of "gr_fogcolor" and the density of
// "gr_fogdensity".
void HWR_FoggingOn();
// The card's anisotropy limit becomes the top of "gr_anisotropicmode".
void HWR_SetAnisotropyLimit(INT32 maximum);
// The flat of water surfaces, looked up at start-up.
extern INT32 gr_waterflat;

struct consvar_t;
// The OpenGL renderer's settings.
extern consvar_t cv_grmd2, cv_grrounddown, cv_grfov, cv_grfogdensity, cv_grfiltermode, cv_granisotropicmode;
extern consvar_t cv_grclipwalls, cv_gralpha, cv_grbeta;

// The OpenGL renderer's view tables, rebuilt with the software ones, and
// its console variables.
void HWR_InitTextureMapping();
void HWR_SetViewSize();
void HWR_AddCommands();
// Draws the last frame of the level behind the tally.
void HWR_DrawIntermissionBG();
