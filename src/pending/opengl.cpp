// Stand-ins for the OpenGL renderer.
#include "hardware/hw_main.h"

INT32 HWR_GetTextureUsed() { return 0; }

#include "hardware/hw_glob.h"

// No OpenGL patch records yet.
glpatch_t *HWR_GetCachedGLPatchPwad(UINT16, UINT16) { return nullptr; }
void HWR_MakePatch(const patch_t *, glpatch_t *, glmipmap_t *, boolean) {}
void HWR_UnlockCachedPatch(glpatch_t *) {}

// The OpenGL 2D drawers are not built yet: nothing is drawn.
void HWR_DrawFixedPatch(glpatch_t *, fixed_t, fixed_t, fixed_t, INT32, const UINT8 *) {}
void HWR_DrawCroppedPatch(glpatch_t *, fixed_t, fixed_t, fixed_t, INT32, fixed_t, fixed_t, fixed_t, fixed_t) {}
void HWR_DrawPic(INT32, INT32, INT32) {}
void HWR_DrawFill(INT32, INT32, INT32, INT32, INT32) {}
void HWR_DrawFlatFill(INT32, INT32, INT32, INT32, INT32) {}
void HWR_FadeScreenMenuBack(UINT32, INT32) {}
void HWR_DrawConsoleBack(UINT32, INT32) {}
void HWR_DrawViewBorder(INT32) {}
void HWR_SetPalette(RGBA_t *) {}

#include "sdl/ogl_sdl.h"

// No OpenGL renderer in this build: no surface opens, nothing is swapped.
SDL_Surface *OglSdlSurface(INT32, INT32, boolean) { return nullptr; }
void OglSdlFinishUpdate(boolean) {}

// No OpenGL level data to prepare yet.
void HWR_SetPaletteColor(INT32) {}
void HWR_PrepLevelCache(size_t) {}
#include "hardware/hw_main.h"

// No OpenGL renderer in this build: no frame to read.
UINT8 *HWR_GetScreenshot() { return nullptr; }
boolean HWR_Screenshot(const char *) { return false; }

// No OpenGL view or wipe yet.
void HWR_RenderPlayerView(INT32, player_t *) {}
void HWR_StartScreenWipe() {}
void HWR_EndScreenWipe() {}
void HWR_DoScreenWipe() {}

#include "cvar.h"

// The OpenGL renderer's field of view, at its default until it registers it.
consvar_t cv_grfov = {"gr_fov", "90", CV_FLOAT, nullptr, nullptr, 90 * FRACUNIT};

// The OpenGL renderer keeps no view tables or variables of its own yet.
void HWR_InitTextureMapping() {}
void HWR_SetViewSize() {}
void HWR_AddCommands() {}

#include "hardware/hw_md2.h"

// No model list is read yet: skins and sprites have no models.
void HWR_AddPlayerMD2(INT32) {}
void HWR_AddSpriteMD2(size_t) {}
// No kept frame of the level to show behind the tally yet.
void HWR_DrawIntermissionBG() {}
