// Sector special detection: which sector specials reach a player (its own
// sector, touched neighbours, 3D floors and polyobjects).
#pragma once

#include "qtypes.h"

struct mobj_t;
struct player_t;
struct sector_t;

// Runs the specials of the 3D floors and polyobjects of the sector that
// the player stands on or is inside.
void P_PlayerOnSpecial3DFloor(player_t *player, sector_t *sector);
// Runs the sector's own special when the player's position allows it.
void P_RunSpecialSectorCheck(player_t *player, sector_t *sector);
