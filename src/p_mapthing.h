// Map things become map objects: start records, gametype filters, the
// height an object is placed at, and the set-up that reads a thing's angle,
// options and extra value as parameters.
#pragma once

struct mapthing_t;

void P_SpawnMapThing(mapthing_t *mthing);
void P_SpawnHoopsAndRings(mapthing_t *mthing);
// Brings back the oldest picked-up item whose respawn time has come.
void P_RespawnSpecials();
