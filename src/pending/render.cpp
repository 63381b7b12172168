// Stand-ins for the renderer selection and 2D drawing.
#include "i_video.h"

INT32 rendermode = render_soft;

#include "r_draw.h"
#include "screen.h"
#include "v_video.h"
#include "cvar.h"

viddef_t vid{};
INT32 viewwindowy = 0;
consvar_t cv_constextsize = {"con_textsize", "Medium"};

void V_DrawCharacter(INT32, INT32, INT32, boolean) {}
void V_DrawFixedPatch(fixed_t, fixed_t, fixed_t, INT32, patch_t *, const UINT8 *) {}
void V_DrawFadeConsBack(INT32, INT32, INT32, INT32, INT32) {}
const char *R_GetPalname(UINT16) { return "PLAYPAL"; }
