// Stand-ins for player control and interactions.
#include <algorithm>

#include "p_camera.h"


// ---- Player control and interactions, until p_user.cpp and p_inter.cpp
// land: nobody is hurt, picked up or scored.
#include "p_mobj.h"
#include "p_setup.h"
#include "d_player.h"
#include "p_user.h"

void P_DoPlayerExit(player_t *) {}
// The score only adds up (to its cap) until the score rules land.
void P_AddPlayerScore(player_t *player, UINT32 amount) {
  player->score = std::min<UINT64>(UINT64{player->score} + amount, 999999990u);
}


#include "p_camchase.h"
#include "p_inter.h"

// The after-think is not built yet; players take no damage.
void P_PlayerAfterThink(player_t *) {}
void P_GiveEmerald(boolean) {}
// The special stages give the first emerald until the emeralds land.
UINT8 P_GetNextEmerald() { return 0; }
// Rings, lives, shields and music of the player code: nothing changes yet.
// Rings go straight into the body's health until the ring rules land.
void P_GivePlayerRings(player_t *player, INT32 num_rings) {
  if (!player->mo) return;
  player->mo->health = std::max<INT64>(INT64{player->mo->health} + num_rings, 1);
  player->health = player->mo->health;
}
void P_GivePlayerLives(player_t *, INT32) {}
void P_PlayLivesJingle(player_t *) {}
void P_SpawnShieldOrb(player_t *) {}
void P_RestoreMusic(player_t *) {}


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

// ---- What leaving players need of the player code (until it lands). ----
#include "p_user.h"
// No emerald hunt and no mares are tracked yet; the team scores start at 0.
void P_FindEmerald() {}
UINT32 redscore = 0, bluescore = 0;
