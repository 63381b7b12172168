// Player spawning and reborn: clearing a player's record for a new life,
// choosing its start by game type, and respawning dead players.
#pragma once

#include "qtypes.h"

struct mapthing_t;
struct mobj_t;

// Clears the record for a new life, keeping what outlasts a life.
void G_PlayerReborn(INT32 playernum);
// True when the player may spawn at the map thing.
boolean G_CheckSpot(INT32 playernum, mapthing_t *mthing);
// A start of the kind, or null (with a warning for a local player).
mapthing_t *G_FindCoopStart(INT32 playernum);
mapthing_t *G_FindMatchStart(INT32 playernum);
mapthing_t *G_FindCTFStart(INT32 playernum);
// Gives the player a body at its star post or at a start of its game type.
void G_SpawnPlayer(INT32 playernum, boolean starpost);
// Respawns a player waiting to be reborn (or retrying).
void G_DoReborn(INT32 playernum);
// Points the missiles of a player's old body at the new one.
void G_ChangePlayerReferences(mobj_t *oldmo, mobj_t *newmo);
// A newly joined slot.
void G_AddPlayer(INT32 playernum);
