// Stand-ins for the map object code.
#include "info.h"


// ---- The map object core, until p_mobj.cpp and its companions land.
// Nothing is spawned, moved or changed: spawns give null, state changes
// leave the object as it was.
#include "p_enemy.h"
#include "p_mobj.h"



#include "p_mobj.h"


// Until the map object code lands: nothing spawns and nothing acts.
// Blue team rings keep their own colour until the team colours are set; the
// teams wear red (18) and blue (8) until the main configuration says otherwise.
UINT8 skincolor_bluering = 0;
UINT8 skincolor_redteam = 18, skincolor_blueteam = 8, skincolor_redring = 0;

// ---- Per-type rules of the object thinker, until their modules land.
#include "p_mobjthink.h"



// ---- Player body states, drops, lava and water (until their modules land).
