// Level special set-up: turns the sector and line specials of a freshly
// loaded level into level-wide settings, tag chains and running thinkers.
#pragma once

#include "qtypes.h"

// Runs once per level load, after the map things spawned and before the
// first tic. fromnetsave: the level is rebuilt to receive a server's world
// state.
void P_SpawnSpecials(INT32 fromnetsave);

// Where a sector's special acts (its specialflags bits).
enum : INT32 {
  SECSPEC_FLOOR = 1,    // on the floor
  SECSPEC_CEILING = 2,  // on the ceiling
  SECSPEC_TOUCH = 4,    // also for objects that only touch the sector
};

// Set when some sector of the level reverses gravity, and when some 3D floor
// is bouncy; objects skip those tests otherwise.
extern boolean CheckForReverseGravity;
extern boolean CheckForBouncySector;
