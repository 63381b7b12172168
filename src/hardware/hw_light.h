// The OpenGL light table: the lights that sprites cast, as definitions set
// them. Nothing draws from it; the definitions only store it.
#pragma once

#include "info.h"
#include "qtypes.h"

struct light_t {
  UINT16 type;            // 0 the default light
  float light_xoffset;
  float light_yoffset;
  UINT32 corona_color;    // RGBA
  float corona_radius;
  UINT32 dynamic_color;   // RGBA
  float dynamic_radius;
  float dynamic_sqrradius;
};

// Entry 0 is the default (no) light; entries 1..NUMLIGHTS-1 are definable.
inline constexpr INT32 NUMLIGHTS = 61;
extern light_t lspr[NUMLIGHTS];

// The light each sprite casts; every sprite starts at the default light.
extern light_t *t_lspr[NUMSPRITES];
