// Stand-ins for player control and interactions.
#include "p_camera.h"


// ---- Player control and interactions, until p_user.cpp and p_inter.cpp
// land: nobody is hurt, picked up or scored.
#include "p_mobj.h"
#include "p_setup.h"
#include "d_player.h"
#include "p_user.h"
#include "pending/player.h"

void P_DoPlayerExit(player_t *) {}
void P_AddPlayerScore(player_t *, UINT32) {}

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

// The after-think is not built yet; players take no damage.
void P_PlayerAfterThink(player_t *) {}
void P_GiveEmerald(boolean) {}
void P_ClearStarPost(INT32) {}
// Rings, lives, shields and music of the player code: nothing changes yet.
void P_GivePlayerRings(player_t *, INT32) {}
void P_GivePlayerLives(player_t *, INT32) {}
void P_PlayLivesJingle(player_t *) {}
void P_SpawnShieldOrb(player_t *) {}
void P_RestoreMusic(player_t *) {}


void P_TouchSpecialThing(mobj_t *, mobj_t *, boolean) {}

// The pity shield waits for the player code.
void P_DoPityCheck(player_t *) {}

// ---- Powers, super form, air and view height, until those land: no
// player turns super, no timer of theirs runs out, nobody is in
// quicksand, and the eye sits at the body's view height.
void P_DoSuperStuff(player_t *) {}
boolean P_SuperReady(player_t *) { return false; }
void P_DoSuperTransformation(player_t *, boolean) {}
void P_CheckSneakerAndLivesTimer(player_t *) {}
void P_CheckInvincibilityTimer(player_t *) {}
void P_CheckUnderwaterAndSpaceTimer(player_t *) {}
void P_DoBubbleBreath(player_t *) {}
boolean P_InQuicksand(mobj_t *) { return false; }
void P_DoPlayerHeadSigns(player_t *) {}
void P_CalcHeight(player_t *player) {
  if (player->mo) player->viewz = FixedWrap(INT64{player->mo->z} + player->viewheight);
}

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
void P_CheckRacers() {}
// No emerald hunt and no mares are tracked yet; the team scores start at 0.
void P_FindEmerald() {}
UINT8 P_FindLowestMare() { return 255; }
UINT32 redscore = 0, bluescore = 0;
