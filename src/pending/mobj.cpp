// Stand-ins for the map object code.
#include "info.h"


// ---- The map object core, until p_mobj.cpp and its companions land.
// Nothing is spawned, moved or changed: spawns give null, state changes
// leave the object as it was.
#include "p_enemy.h"
#include "p_mobj.h"


boolean P_BossTargetPlayer(mobj_t *, boolean) { return false; }
boolean P_WideLook4Players(mobj_t *) { return false; }
mobj_t *P_GetClosestAxis(mobj_t *) { return nullptr; }
boolean P_Boss4MoveCage(fixed_t) { return false; }
void P_Boss4DestroyCage() {}
void P_Boss4MoveSpikeballs(mobj_t *, angle_t, fixed_t) {}
void P_Boss4PinchSpikeballs(mobj_t *, angle_t, fixed_t) {}

#include "p_mobj.h"

// Map objects cannot be spawned yet: the things of a level stay unspawned.
void P_SpawnMapThing(mapthing_t *) {}
void P_SpawnHoopsAndRings(mapthing_t *) {}

// Until the map object code lands: nothing spawns and nothing acts.
void P_RainThinker(thinker_t *) {}
void P_SnowThinker(thinker_t *) {}
void P_NullPrecipThinker(thinker_t *) {}
void P_SpawnPrecipitation() {}
void P_PrecipitationEffects() {}
void P_RespawnSpecials() {}
void P_RunShields() {}
void P_EmeraldManager() {}
boolean runemeraldmanager = false;
precipitation_t curWeather = PRECIP_NONE;
precipitation_t globalweather = PRECIP_NONE;
// The shield and overlay queues, until the shield code places them.
mobj_t *shields[MAXSHIELDS] = {};
INT32 numshields = 0;
mobj_t *overlaycap = nullptr;

// Missiles, attraction, rings of objects and palette flashes of the object
// code, for the state actions: nothing is spawned, pulled or flashed yet.
void P_Attract(mobj_t *, mobj_t *, boolean) {}
void P_SpawnEncircle(fixed_t, fixed_t, fixed_t, fixed_t, INT32, mobjtype_t, statenum_t, angle_t, boolean) {}
void P_FlashPal(player_t *, UINT16, UINT16) {}
// Blue team rings keep their own colour until the team colours are set.
UINT8 skincolor_bluering = 0;
UINT8 skincolor_redteam = 0, skincolor_blueteam = 0, skincolor_redring = 0;

// ---- Per-type rules of the object thinker, until their modules land.
#include "p_mobjthink.h"

// Player bodies only animate; nothing moves them yet.
void P_PlayerMobjThinker(mobj_t *mobj) {
  if (mobj->tics != -1 && --mobj->tics == 0 && mobj->state) P_SetPlayerMobjState(mobj, mobj->state->nextstate);
}
typerule_t P_ZelkinDroneRule(mobj_t *) { return typerule_t::HANDLED; }
// Every expiring fuse takes the default rule.
void P_MobjFuseExpired(mobj_t *mobj) { P_SetMobjState(mobj, static_cast<statenum_t>(mobj->info->xdeathstate)); }
// No weapon rings or panels are known yet.
boolean P_WeaponOrPanel(mobjtype_t) { return false; }


// ---- Player body states, drops, lava and water (until their modules land).
boolean P_SetPlayerMobjState(mobj_t *mobj, statenum_t) { return mobj->state != nullptr; }
void P_RecalcPrecipInSector(sector_t *) {}
// Items are not pulled towards Zelkin-mode players, and orbs past the queue
// stay where they are, until the shield code lands.
void P_ZelkinItemChase(mobj_t *) {}
boolean P_ShieldLook(mobj_t *, INT32) { return true; }
