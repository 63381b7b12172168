// Light and fog colours of the OpenGL view's surfaces: a sector's light
// level and colormap turned into a surface colour and the driver's fog,
// the opacity of fog blocks, and the opacities of the translucency levels.
#pragma once

#include "hardware/hw_defs.h"
#include "qtypes.h"

struct extracolormap_t;

// The colour and fade words a surface without a colormap is lit with: no
// tint, and a full-strength black fade.
inline constexpr UINT32 HWR_DEFAULT_COLORMAP = 0x00000000;
inline constexpr UINT32 HWR_DEFAULT_FADEMAP = 0x19000000;

// The colour of a surface of light level `light` under a colormap's colour
// and fade words (red in the low byte, strength 0..25 in the high byte),
// alpha 255. With "gr_fog" on it also sets the driver's fog density and
// colour and turns fog on. `plane` picks the floor density formula of
// "gr_softwarefog" On. The fourth argument is kept for the callers' sake
// and not read.
glcolor_t HWR_Lighting(INT32 light, UINT32 mixcolor, UINT32 fadecolor, boolean fogblockpoly, boolean plane);
// The same for a colormap record, or the defaults without one.
glcolor_t HWR_LightingOf(INT32 light, const extracolormap_t *colormap, boolean plane);

// The opacity of a fog block of light level `light` and colormap words.
UINT8 HWR_FogBlockAlpha(INT32 light, UINT32 mixcolor, UINT32 fadecolor);

// Translucency levels 1..9 set the surface's alpha (230 down to 25 in
// steps of a tenth); any other level leaves it. Always POLY_TRANSLUCENT.
UINT32 HWR_TranstableToAlpha(INT32 transtablenum, glsurface_t *surface);
