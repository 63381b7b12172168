// The software renderer's view state.
#include "r_main.h"

fixed_t viewx = 0, viewy = 0, viewz = 0;
angle_t viewangle = 0;

fixed_t projection = 0, projectiony = 0;

#include "cvar.h"

static const CV_PossibleValue_t translucenthud_cons_t[] = {{0, "MIN"}, {10, "MAX"}, {0, nullptr}};
// The value starts at its default so that HUD pictures show before the
// variable is registered.
consvar_t cv_translucenthud = {"translucenthud", "10", CV_SAVE, translucenthud_cons_t, nullptr, 10};
