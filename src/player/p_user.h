// Player control: movement helpers every moving object uses, and the
// player-record services the object code calls.
#pragma once

#include "m_fixed.h"
#include "info.h"
#include "tables.h"

struct mobj_t;
struct player_t;
struct sector_t;
struct ticcmd_t;

// The after-think of a player's tic; the emeralds.
void P_PlayerAfterThink(player_t *player);
void P_GiveEmerald(boolean spawnObj);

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
// Whether the object rests on its floor (its ceiling when flipped); a
// body in goo is held between floor and ceiling and is never on ground.
boolean P_IsObjectOnGround(mobj_t *mo);
// Whether the body stands on that sector's floor or one of its 3D floors.
boolean P_IsObjectOnGroundIn(mobj_t *mo, sector_t *sec);
// The player finishes the level.
void P_DoPlayerExit(player_t *player);
// The height of the player's body standing, and curled up (two thirds).
fixed_t P_GetPlayerHeight(player_t *player);
fixed_t P_GetPlayerSpinHeight(player_t *player);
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

// ---- The player's tic: its record, its movement and its abilities.

// Whether the body of this tic's moving player stands on the ground.
extern boolean onground;

// Whether the player is hurt and blinking in its pain state.
boolean P_PlayerInPain(player_t *player);
// Ends the enemy chain of the score (scoreadd).
void P_ResetScore(player_t *player);
// Whether the player with this number moves by itself (skin and colour
// changes are refused meanwhile); false for a number outside the table.
boolean P_PlayerMoving(INT32 pnum);

// The whole tic of one player, and the movement of a live one.
void P_PlayerThink(player_t *player);
void P_MovePlayer(player_t *player);

// Jumps now; with soundandstate, also the jump sound and state.
void P_DoJump(player_t *player, boolean soundandstate);
// The jump and spin buttons' jump and in-air ability logic of one tic.
void P_DoJumpStuff(player_t *player, ticcmd_t *cmd);
// The jump shield's second jump.
void P_DoJumpShield(player_t *player);
// Pushes (positive thrust) or pulls nearby enemies and players.
void P_Telekinesis(player_t *player, fixed_t thrust, fixed_t range);
// The nearest enemy, monitor or spring ahead becomes the body's tracer.
boolean P_LookForEnemies(player_t *player);
// The bomb blast: every shootable object within radius is hit.
void P_NukeEnemies(mobj_t *inflictor, mobj_t *source, fixed_t radius);
void P_BlackOw(player_t *player);
// Trail objects of jolts, spins and the elemental shield.
void P_SpawnJoltMobj(player_t *player);
void P_SpawnSpinMobj(player_t *player, mobjtype_t type);
void P_ElementalFireTrail(player_t *player);

// ---- Services of the player's powers, score, rides and special modes,
// which the tic calls.
void P_DoSuperStuff(player_t *player);
boolean P_SuperReady(player_t *player);
void P_DoSuperTransformation(player_t *player, boolean giverings);
void P_CheckSneakerAndLivesTimer(player_t *player);
void P_CheckInvincibilityTimer(player_t *player);
void P_CheckUnderwaterAndSpaceTimer(player_t *player);
void P_DoBubbleBreath(player_t *player);
boolean P_InQuicksand(mobj_t *mo);
void P_DoPlayerHeadSigns(player_t *player);
// The 3D floors a body reacts to, checked only on levels that have them.
void P_CheckQuicksand(player_t *player);
void P_CheckBouncySectors(player_t *player);
void P_CheckBustableBlocks(player_t *player);
// The number (0..6) of the emerald to give next.
INT32 P_GetNextEmerald();
// The shot delay; the third character fires faster.
void P_SetWeaponDelay(player_t *player, INT32 delay);
// The view height of this tic.
void P_CalcHeight(player_t *player);
// Finds the emerald-hunt targets again.
void P_FindEmerald();
// The team scores.
extern UINT32 redscore, bluescore;

