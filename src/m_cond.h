// Unlock conditions, emblems and locked levels.
#pragma once

#include "qtypes.h"

// Clears the unlock condition sets and adds the built-in ones.
void M_SetupDefaultConditionSets();
// True when the map's header names an unlockable that is still locked.
boolean M_MapLocked(INT32 mapnum);

// Emblems placed in levels or awarded by results.
enum : UINT8 { ET_GLOBAL = 0, ET_SKIN, ET_SCORE, ET_TIME, ET_RINGS, ET_NGRADE, ET_NTIME };
struct emblem_t {
  UINT8 type;
  INT16 x, y, z;  // map units
  INT16 level;    // map number
  char sprite;    // frame letter 'A'..'Z'
  UINT8 color;
  INT32 var;      // the requirement; the skin number of a skin emblem
  char hint[110];
  UINT8 collected;
};
inline constexpr INT32 MAXEMBLEMS = 512;
extern emblem_t emblemlocations[MAXEMBLEMS];
extern INT32 numemblems;
// The emblem's skin colour (0 when none or above 25).
UINT8 M_GetEmblemColor(emblem_t *em);

// Unlockable types the game tests for.
enum : INT32 { SECRET_PANDORA = -3, SECRET_EMBLEMHINTS = -4, SECRET_ITEMFINDER = -5 };
// True when an unlockable of that type is unlocked.
boolean M_SecretUnlocked(INT32 type);
// Bits of the unlockable triggers set in this game.
extern UINT32 unlocktriggers;
// Grants what the conditions now allow and announces it; true when anything
// new was granted.
boolean M_UpdateUnlockablesAndExtraEmblems();
