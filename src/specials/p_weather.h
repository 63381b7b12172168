// Changing the level's weather while it runs.
#pragma once

#include "qtypes.h"

// Switches curWeather to the kind numbered weathernum, turning the drops
// that exist into the new kind (or hiding or removing them) instead of
// making them again. A number that names no weather clears it.
void P_SwitchWeather(INT32 weathernum);
