// Corrections of tricks that only the software renderer draws as meant:
// sectors whose lines all have the sector on both sides, floors and
// ceilings left out so that a neighbour's shows through, and steps without
// upper or lower textures. At level load the OpenGL renderer gives such
// sectors the heights to draw their planes at, and such sides the textures
// to fill their walls with; the map itself is left as it is.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

struct consvar_t;
struct sector_t;
struct side_t;

// Whether the level load corrects the tricks ("gr_correcttricks",
// registered with the renderer's other settings).
extern consvar_t cv_grcorrecttricks;

// Works out the heights and fills of the level just loaded.
void HWR_CorrectSWTricks();

// The heights the OpenGL renderer draws a sector's floor and ceiling at,
// given the heights it would draw otherwise.
fixed_t HWR_DrawnFloorHeight(const sector_t *sector, fixed_t floorheight);
fixed_t HWR_DrawnCeilingHeight(const sector_t *sector, fixed_t ceilingheight);

// The textures the OpenGL renderer draws on a side's upper and lower walls:
// the side's own, or when it has none, the fill worked out at level load.
INT32 HWR_SideTopTexture(const side_t *side);
INT32 HWR_SideBottomTexture(const side_t *side);
