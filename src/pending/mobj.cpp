// Stand-ins for the map object code.
#include "info.h"
#include "p_mobj.h"

// Blue team rings keep their own colour until the team colours are set.
UINT8 skincolor_bluering = 0;

// ---- Per-type rules of the object thinker, until their modules land.
#include "p_mobjthink.h"

typerule_t P_ZelkinDroneRule(mobj_t *) { return typerule_t::HANDLED; }
// Every expiring fuse takes the default rule.
void P_MobjFuseExpired(mobj_t *mobj) { P_SetMobjState(mobj, static_cast<statenum_t>(mobj->info->xdeathstate)); }
