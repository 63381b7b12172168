// Stand-ins for the map object code.
#include "info.h"


// ---- The map object core, until p_mobj.cpp and its companions land.
// Nothing is spawned, moved or changed: spawns give null, state changes
// leave the object as it was.
#include "p_enemy.h"
#include "p_mobj.h"



#include "p_mobj.h"



// ---- Per-type rules of the object thinker, until their modules land.
#include "p_mobjthink.h"



// ---- Player body states, drops, lava and water (until their modules land).
