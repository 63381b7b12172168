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

struct mobj_t;
struct player_t;
struct sector_t;
// The control sector of a special 3D floor the object stands on, or null.
sector_t *P_ThingOnSpecial3DFloor(mobj_t *mo);
// The sector touched by the player whose special has this number in this
// section (1..4), or null.
sector_t *P_PlayerTouchingSectorSpecial(player_t *player, INT32 section, INT32 number);
// Runs the special of every sector whose special reaches the player.
void P_PlayerInSpecialSector(player_t *player);
