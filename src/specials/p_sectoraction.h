// Sector special actions: what a sector's special does to a player who is
// in reach of it.
#pragma once

#include "info.h"
#include "qtypes.h"

struct mobj_t;
struct player_t;
struct sector_t;

// The first object of the type in the sector's thing list, or null.
mobj_t *P_GetObjectTypeInSectorNum(mobjtype_t type, size_t s);
// Sets the finish signs of the player's sector (or of the whole level when
// it has none) spinning towards the player.
void P_SetupSignExit(player_t *player);
// Whether a flag of the type stands in its own team's base.
boolean P_IsFlagAtBase(mobjtype_t flag);

struct player_t;
struct sector_t;
// Applies a sector special to a player; roversector is the 3D floor's or
// polyobject's control sector, or null.
void P_ProcessSpecialSector(player_t *player, sector_t *sector, sector_t *roversector);
