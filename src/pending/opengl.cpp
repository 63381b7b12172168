// Stand-ins for the OpenGL renderer.
#include "hardware/hw_main.h"

INT32 HWR_GetTextureUsed() { return 0; }

#include "hardware/hw_glob.h"

// No OpenGL patch records yet.
glpatch_t *HWR_GetCachedGLPatchPwad(UINT16, UINT16) { return nullptr; }
void HWR_MakePatch(const patch_t *, glpatch_t *, glmipmap_t *, boolean) {}
void HWR_UnlockCachedPatch(glpatch_t *) {}
