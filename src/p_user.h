// Player control: movement helpers every moving object uses, and the
// player-record services the object code calls.
#pragma once

#include "m_fixed.h"
#include "tables.h"

struct mobj_t;
struct player_t;

// The per-tic player movement and its after-think.
void P_PlayerThink(player_t *player);
void P_PlayerAfterThink(player_t *player);
void P_GiveEmerald(boolean spawnObj);
void P_ClearStarPost(INT32 postnum);

// The x (cosine) or y (sine) part of move along angle.
fixed_t P_ReturnThrustX(mobj_t *mo, angle_t angle, fixed_t move);
fixed_t P_ReturnThrustY(mobj_t *mo, angle_t angle, fixed_t move);
// Adds move along angle to the momentum (x only in a 2D level).
void P_Thrust(mobj_t *mo, angle_t angle, fixed_t move);
// Sets the horizontal momentum to move along angle.
void P_InstaThrust(mobj_t *mo, angle_t angle, fixed_t move);
// The same, also in a 2D level.
void P_InstaThrustEvenIn2D(mobj_t *mo, angle_t angle, fixed_t move);
// Clears the jump, spin, glide, carry and hang states and their counters.
void P_ResetPlayer(player_t *player);
// Sets or adds vertical momentum, mirrored under reversed gravity and
// scaled by the object's scale.
void P_SetObjectMomZ(mobj_t *mo, fixed_t value, boolean relative);
// Leaves a fading after-image of the object.
mobj_t *P_SpawnGhostMobj(mobj_t *mobj);
boolean P_IsObjectOnGround(mobj_t *mo);
// The player finishes the level.
void P_DoPlayerExit(player_t *player);
// The height of the player's body standing.
fixed_t P_GetPlayerHeight(player_t *player);
void P_AddPlayerScore(player_t *player, UINT32 amount);

void P_GivePlayerRings(player_t *player, INT32 num_rings);
void P_GivePlayerLives(player_t *player, INT32 numlives);
void P_PlayLivesJingle(player_t *player);
// Replaces the player's shield orb with one for the current shield.
void P_SpawnShieldOrb(player_t *player);
boolean P_HomingAttack(mobj_t *source, mobj_t *enemy);
boolean P_IsLocalPlayer(player_t *player);
// Brings back the music that fits the player's powers.
void P_RestoreMusic(player_t *player);
// Whether the player gives movement control: 0 none, 1 some, 2 against the
// motion.
UINT8 P_GetPlayerControlDirection(player_t *player);
// A bot learns that its body's move was blocked.
void B_MoveBlocked(player_t *player);

// May give the player the pity shield.
void P_DoPityCheck(player_t *player);

// A flag carrier drops its flag (tossed or not).
void P_PlayerFlagBurst(player_t *player, boolean toss);
// Ends the round when the tag game types or the races have no one left.
void P_CheckSurvivors();
void P_CheckRacers();
