// Stand-ins for player control and interactions.
#include "p_local.h"

// The chase cameras stay inactive until the player code moves them.
camera_t camera = {};
camera_t camera2 = {};

// ---- Player control and interactions, until p_user.cpp and p_inter.cpp
// land: nobody is hurt, moved or scored.
#include "p_user.h"

fixed_t P_ReturnThrustX(mobj_t *, angle_t, fixed_t) { return 0; }
fixed_t P_ReturnThrustY(mobj_t *, angle_t, fixed_t) { return 0; }
void P_Thrust(mobj_t *, angle_t, fixed_t) {}
void P_InstaThrust(mobj_t *, angle_t, fixed_t) {}
void P_SetObjectMomZ(mobj_t *, fixed_t, boolean) {}
mobj_t *P_SpawnGhostMobj(mobj_t *) { return nullptr; }
boolean P_IsObjectOnGround(mobj_t *) { return false; }
void P_DoPlayerExit(player_t *) {}
fixed_t P_GetPlayerHeight(player_t *) { return 0; }
void P_AddPlayerScore(player_t *, UINT32) {}

#include "p_local.h"
boolean P_DamageMobj(mobj_t *, mobj_t *, mobj_t *, INT32) { return false; }
void P_KillMobj(mobj_t *, mobj_t *, mobj_t *) {}

#include "p_local.h"

// The player code is not built yet: players do not move and take no damage.
void P_PlayerThink(player_t *) {}
void P_PlayerAfterThink(player_t *) {}
void P_MoveChaseCamera(player_t *, camera_t *, boolean) {}
void P_GiveEmerald(boolean) {}
void P_ResetPlayer(player_t *) {}
void P_ClearStarPost(INT32) {}
// Rings, lives, shields and music of the player code: nothing changes yet.
void P_GivePlayerRings(player_t *, INT32) {}
void P_GivePlayerLives(player_t *, INT32) {}
void P_PlayLivesJingle(player_t *) {}
void P_SpawnShieldOrb(player_t *) {}
boolean P_HomingAttack(mobj_t *, mobj_t *) { return false; }
boolean P_IsLocalPlayer(player_t *) { return false; }
void P_RestoreMusic(player_t *) {}

