// Starting games and levels, and choosing the map that follows a completed
// level.
#pragma once

#include "qtypes.h"

// The lowest and highest one-based map numbers.
inline constexpr INT32 FIRSTMAP = 1;
inline constexpr INT32 LASTMAP = 1035;

// Starts a single-player game from the menus or a loaded save.
void G_DeferedInitNew(boolean pultmode, const char *mapname, INT32 pickedchar, boolean SSSG,
                      boolean FLS);
// Sets up a new game or the next level on every machine (from the map-change
// net command). mapname is "MAP" and a map code; anything else is refused.
void G_InitNew(boolean pultmode, const char *mapname, boolean resetplayers, boolean skipprecutscene);
// Loads the level gamemap and enters the level state.
void G_DoLoadLevel(boolean resetplayers);
// The one-based map number of a map lump name ("MAP" and a code of
// 1..1035, exactly five characters), or 0 when the name is not one.
INT32 G_MapNumberOfName(const char *mapname);

// The level-completed step of the game ticker: the next map's choice and
// the start of the tally.
void G_DoCompleted();
