// Stand-ins for player control and interactions.
#include "p_camera.h"


// ---- Player control and interactions, until p_inter.cpp lands: nobody is
// hurt, picked up or killed.
#include "p_mobj.h"
#include "p_setup.h"
#include "d_player.h"
#include "p_user.h"
#include "pending/player.h"

// Damage is recorded, not dealt: nobody is hurt yet. Only the first calls
// are kept, so that a game running on the stand-in does not grow the record
// without end.
std::vector<damagecall_t> pending_damagecalls;
size_t pending_damagecount = 0;
boolean P_DamageMobj(mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage) {
  ++pending_damagecount;
  if (pending_damagecalls.size() < MAXRECORDEDDAMAGECALLS) {
    pending_damagecalls.push_back({target, inflictor, source, damage,
                                   inflictor ? static_cast<INT32>(inflictor->type) : -1,
                                   inflictor ? inflictor->threshold : 0});
  }
  return false;
}
void P_KillMobj(mobj_t *, mobj_t *, mobj_t *) {}

#include "p_camchase.h"
#include "p_inter.h"

void P_ClearStarPost(INT32) {}


void P_TouchSpecialThing(mobj_t *, mobj_t *, boolean) {}

// ---- Zelkin mode, until it lands: nobody leaves it, no capsule acts and
// nobody flies.
void P_DeZelkinerizePlayer(player_t *) {}
void P_DoZelkinCapsule(player_t *) {}
void P_ZelkinMovement(player_t *) {}
#include "pending/calllog.h"

// ---- What the identity and team commands need of the player code: nobody
// moves yet, and tag has nobody to make IT.
void P_CheckSurvivors() { PendingCall("P_CheckSurvivors"); }
// ---- What leaving players need of the player code (until it lands). ----
#include "p_user.h"
void P_PlayerFlagBurst(player_t *, boolean) {}
// Nobody's emeralds are thrown yet.
void P_PlayerEmeraldBurst(player_t *, boolean) {}
boolean P_CheckRacers() { return false; }
// No mares are tracked yet; the team scores start at 0.
UINT8 P_FindLowestMare() { return 255; }
UINT32 redscore = 0, bluescore = 0;
