// Stand-ins for the map object code.
#include "info.h"


// ---- The map object core, until p_mobj.cpp and its companions land.
// Nothing is spawned, moved or changed: spawns give null, state changes
// leave the object as it was.
#include "p_enemy.h"
#include "p_mobj.h"

INT32 var1 = 0, var2 = 0;
state_t *astate = nullptr;

mobj_t *P_SpawnMobj(fixed_t, fixed_t, fixed_t, mobjtype_t) { return nullptr; }
void P_RemoveMobj(mobj_t *) {}
boolean P_MobjWasRemoved(const mobj_t *mobj) { return !mobj || !mobj->state; }
boolean P_SetMobjState(mobj_t *mobj, statenum_t) { return mobj->state != nullptr; }
boolean P_SetMobjStateNF(mobj_t *mobj, statenum_t) { return mobj->state != nullptr; }
void P_SetScale(mobj_t *, fixed_t) {}
INT32 P_MobjFlip(const mobj_t *mobj) { return (mobj && (mobj->eflags & MFE_VERTICALFLIP)) ? -1 : 1; }
void P_MobjThinker(thinker_t *) {}
void P_CheckGravity(mobj_t *, boolean) {}
boolean P_RailThinker(mobj_t *) { return true; }
mobj_t *P_SpawnMissile(mobj_t *, mobj_t *, mobjtype_t) { return nullptr; }
mobj_t *P_SpawnPointMissile(mobj_t *, fixed_t, fixed_t, fixed_t, mobjtype_t, fixed_t, fixed_t, fixed_t) {
  return nullptr;
}
mobj_t *P_SpawnXYZMissile(mobj_t *, mobj_t *, mobjtype_t, fixed_t, fixed_t, fixed_t) { return nullptr; }

#include "p_mobj.h"


// Until the map object code lands: nothing spawns and nothing acts.
void P_InitCachedActions() {}
void P_RunCachedActions() {}
size_t iquehead = 0, iquetail = 0;
mapthing_t *itemrespawnque[ITEMQUESIZE] = {};
tic_t itemrespawntime[ITEMQUESIZE] = {};
INT32 nummaprings = 0;

// Missiles, attraction, rings of objects and palette flashes of the object
// code, for the state actions: nothing is spawned, pulled or flashed yet.
mobj_t *P_SpawnAlteredDirectionMissile(mobj_t *, mobjtype_t, fixed_t, fixed_t, fixed_t, INT32) { return nullptr; }
void P_ExplodeMissile(mobj_t *) {}
// Blue team rings keep their own colour until the team colours are set.
UINT8 skincolor_bluering = 0;


// ---- Player body states, drops, lava and water (until their modules land).
boolean P_CheckSolidLava(mobj_t *, ffloor_t *) { return false; }
boolean P_CanRunOnWater(player_t *, ffloor_t *) { return false; }
