// Colour maps and translucency tables of the loaded level's data.
#pragma once

#include "qtypes.h"

using lighttable_t = UINT8;

// Light maps of 256 bytes each, map 0 brightest.
extern lighttable_t *colormaps;
// Nine translucency tables of 65536 bytes, levels 1 (10%) to 9 (90%):
// entry source x 256 + destination is the blended colour.
extern UINT8 *transtables;

inline constexpr size_t TRANSTABLESIZE = 0x10000;
inline constexpr int NUMTRANSTABLES = 9;
