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
// Redraws the border around the view window down to row clearlines (0: all).
void HWR_DrawViewBorder(INT32 clearlines);
void HWR_SetPalette(RGBA_t *palette);

// Level set-up of the OpenGL renderer.
void HWR_SetPaletteColor(INT32 palcolor);
void HWR_PrepLevelCache(size_t pnumtextures);
// The OpenGL frame as RGB rows, top first (the caller frees it with free());
// null without memory.
UINT8 *HWR_GetScreenshot();
// Writes the OpenGL frame as a true-colour PNG; false on failure.
boolean HWR_Screenshot(const char *pathname);

struct player_t;

// Sets the OpenGL palette tint; 0 on return to the title.
// Renders a player's view (view 0 or 1) in OpenGL.
void HWR_RenderPlayerView(INT32 viewnumber, player_t *player);
// The OpenGL screen wipe: start and end pictures, one crossfade step.
void HWR_StartScreenWipe();
void HWR_EndScreenWipe();
void HWR_DoScreenWipe();

struct consvar_t;
// The OpenGL renderer's field of view.
extern consvar_t cv_grfov;

// The OpenGL renderer's view tables, rebuilt with the software ones, and
// its console variables.
void HWR_InitTextureMapping();
void HWR_SetViewSize();
void HWR_AddCommands();
// Draws the last frame of the level behind the tally.
void HWR_DrawIntermissionBG();
