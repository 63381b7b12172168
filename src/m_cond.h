// Unlock conditions, emblems and locked levels.
#pragma once

#include "qtypes.h"

// Clears the unlock condition sets and adds the built-in ones.
void M_SetupDefaultConditionSets();
// True when the map's header names an unlockable that is still locked.
boolean M_MapLocked(INT32 mapnum);
