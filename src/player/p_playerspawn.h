// A player's body enters the level: a new body, placed on a start or at the
// last star post, and the view, camera and network told about it.
#pragma once

#include "qtypes.h"

struct mapthing_t;

void P_SpawnPlayer(INT32 playernum);
void P_MovePlayerToSpawn(INT32 playernum, mapthing_t *mthing);
void P_MovePlayerToStarpost(INT32 playernum);
void P_AfterPlayerSpawn(INT32 playernum);
