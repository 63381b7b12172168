// Map things become map objects: start records, gametype filters, the
// height an object is placed at, and the set-up that reads a thing's angle,
// options and extra value as parameters.
#pragma once

#include "qtypes.h"

struct mapthing_t;
struct mobj_t;

void P_SpawnMapThing(mapthing_t *mthing);
void P_SpawnHoopsAndRings(mapthing_t *mthing);

// Tube and path waypoints carry their sequence and their number in it,
// both taken from their map thing's angle.
// The first waypoint in thinker order with the number; null when missing.
mobj_t *P_FindTubeWaypoint(INT32 sequence, INT32 number);
// The highest-numbered waypoint of the sequence (the first of equal
// numbers in thinker order); null when the sequence has none.
mobj_t *P_HighestTubeWaypoint(INT32 sequence);

// Brings back the oldest picked-up item whose respawn time has come.
void P_RespawnSpecials();
