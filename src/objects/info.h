// The info tables: sprite names, the state machine rows and the object
// type rows, with their free slots for add-ons, the start-up copies that
// RESETDATA restores, the "translucency" option and the action table.
//
// The built-in rows are written in src/info/*.def; the build turns them
// into the enums of info_enums.h and the initial table contents.
#pragma once

#include <span>
#include <vector>

#include "qtypes.h"

struct mobj_t;
struct consvar_t;

#include "info_enums.h"

// Frame word of a state and of an object.
inline constexpr UINT32 FF_FRAMEMASK = 0x7FFF;    // frame within the sprite; 0 is letter A
inline constexpr UINT32 FF_FULLBRIGHT = 0x8000;   // drawn at full brightness
inline constexpr UINT32 FF_TRANSMASK = 0xF0000;   // translucency level 0..9
inline constexpr int FF_TRANSSHIFT = 16;

// Translucency levels: tr_trans10..tr_trans90 are the bare levels 1..9,
// TR_TRANS10..TR_TRANS90 the same already shifted into the frame word.
enum transnum_t : INT32 {
  tr_trans10 = 1, tr_trans20, tr_trans30, tr_trans40, tr_trans50,
  tr_trans60, tr_trans70, tr_trans80, tr_trans90, NUMTRANSMAPS
};
inline constexpr UINT32 TR_TRANS10 = 1u << FF_TRANSSHIFT, TR_TRANS20 = 2u << FF_TRANSSHIFT,
                        TR_TRANS30 = 3u << FF_TRANSSHIFT, TR_TRANS40 = 4u << FF_TRANSSHIFT,
                        TR_TRANS50 = 5u << FF_TRANSSHIFT, TR_TRANS60 = 6u << FF_TRANSSHIFT,
                        TR_TRANS70 = 7u << FF_TRANSSHIFT, TR_TRANS80 = 8u << FF_TRANSSHIFT,
                        TR_TRANS90 = 9u << FF_TRANSSHIFT;

// An action runs with the object entering the state; its parameters are in
// the globals var1 and var2 and the row in astate (owned by the object code).
using actionf_p1 = void (*)(mobj_t *actor);

struct state_t {
  spritenum_t sprite;
  UINT32 frame;       // FF_ bits
  INT32 tics;         // -1 for ever, 0 passes straight through
  actionf_p1 action;  // nullptr for none
  INT32 var1;
  INT32 var2;
  statenum_t nextstate;
};

// One object type. Several types keep values of their own in painchance,
// mass, speed, damage, reactiontime and the state fields (see mobjs.def).
struct mobjinfo_t {
  INT32 editornum;  // map thing number; -1 when the type cannot be placed
  INT32 spawnstate;
  INT32 spawnhealth;
  INT32 seestate;
  INT32 seesound;
  INT32 reactiontime;
  INT32 attacksound;
  INT32 painstate;
  INT32 painchance;
  INT32 painsound;
  INT32 meleestate;
  INT32 missilestate;
  INT32 deathstate;
  INT32 xdeathstate;
  INT32 deathsound;
  INT32 speed;
  INT32 radius;  // fixed_t at scale 1
  INT32 height;  // fixed_t at scale 1
  INT32 dispoffset;
  INT32 mass;
  INT32 damage;
  INT32 activesound;
  INT32 flags;  // MF_ bits given at spawn
  INT32 raisestate;
};

// The live tables. sprnames ends with an empty name at NUMSPRITES.
extern char sprnames[NUMSPRITES + 1][5];
extern state_t states[NUMSTATES];
extern mobjinfo_t mobjinfo[NUMMOBJTYPES];

// Names of the built-in states and object types in table order; each list
// ends with nullptr.
extern const char *const STATE_LIST[S_FIRSTFREESLOT + 1];
extern const char *const MOBJTYPE_LIST[MT_FIRSTFREESLOT + 1];

// The frame words of the built-in states as the definitions give them, and
// the number of view rotations of each built-in sprite (0 or 8).
extern const UINT32 builtin_stateframes[S_FIRSTFREESLOT];
extern const UINT8 sprrotations[SPR_FIRSTFREESLOT];

// Start-up copies of the three tables (zone blocks of the static tag) and
// their compressed sizes; a size of 0 means the block holds a raw copy.
extern void *sprnamesbackup;
extern void *statesbackup;
extern void *mobjinfobackup;
extern size_t sprnamesbackupsize;
extern size_t statesbackupsize;
extern size_t mobjinfobackupsize;

// Names the free sprite slots F001..F256, ends the sprite list and clears
// the free states and object types (editornum -1). Called once at start-up.
void P_PatchInfoTables();
// Keeps LZF-compressed copies of the tables as they stand (the built-in
// rows), for P_ResetData. Called once, before any data file is read.
void P_BackupTables();
// Restores the tables whose bits are set from the copies: 0x1 sprnames,
// 0x2 states, 0x4 mobjinfo. Does nothing before P_BackupTables.
void P_ResetData(INT32 flags);

// The "translucency" option (On by default). Off clears the translucency of
// the states that smoke, splashes, shields and the like draw translucent;
// On gives them back their levels, except where a definition lump has
// changed the state's translucency since.
extern consvar_t cv_translucency;
void Translucency_OnChange();
// Sets the translucency level of states start..end (end not above start:
// start alone), keeping the other bits of their frame words.
void R_SetTrans(statenum_t start, statenum_t end, transnum_t transmap);

// One row of the action table.
struct actionpointer_t {
  actionf_p1 action;
  const char *name;  // upper case, e.g. "A_EXPLODE"
};
// The built-in actions, then {nullptr, "NONE"}, then an all-empty row.
extern const actionpointer_t actionpointers[];

// The sprites, frames and view rotations that the built-in states show,
// for building the base data set's sprite pictures.
struct spriteframes_t {
  spritenum_t sprite;
  const char *name;
  UINT8 rotations;             // 0: one picture for all angles, 8: one per direction
  std::vector<UINT16> frames;  // frame numbers in increasing order
};
std::vector<spriteframes_t> info_UsedSpriteFrames();

// The built-in actions. Their bodies live with the behaviour they belong to.
void A_InfoState(mobj_t *actor);
void A_PlaySeeSound(mobj_t *actor);
void A_FaceTarget(mobj_t *actor);
void A_CheckBuddy(mobj_t *actor);
void A_ArrowCheck(mobj_t *actor);
void A_VultureCheck(mobj_t *actor);
void A_FaceTracer(mobj_t *actor);
void A_Boss4Reverse(mobj_t *actor);
void A_Boss4SpeedUp(mobj_t *actor);
void A_Boss4Raise(mobj_t *actor);
void A_Scream(mobj_t *actor);
void A_Pain(mobj_t *actor);
void A_Fall(mobj_t *actor);
void A_1upThinker(mobj_t *actor);
void A_Explode(mobj_t *actor);
void A_CustomPower(mobj_t *actor);
void A_GiveWeapon(mobj_t *actor);
void A_JumpShield(mobj_t *actor);
void A_RingShield(mobj_t *actor);
void A_RingBox(mobj_t *actor);
void A_Invincibility(mobj_t *actor);
void A_SuperSneakers(mobj_t *actor);
void A_AwardScore(mobj_t *actor);
void A_ExtraLife(mobj_t *actor);
void A_BombShield(mobj_t *actor);
void A_WaterShield(mobj_t *actor);
void A_ForceShield(mobj_t *actor);
void A_PityShield(mobj_t *actor);
void A_GravityBox(mobj_t *actor);
void A_ScoreRise(mobj_t *actor);
void A_BubbleSpawn(mobj_t *actor);
void A_FanBubbleSpawn(mobj_t *actor);
void A_BubbleCheck(mobj_t *actor);
void A_SetSolidSteam(mobj_t *actor);
void A_UnsetSolidSteam(mobj_t *actor);
void A_SignPlayer(mobj_t *actor);
void A_MinusPopup(mobj_t *actor);
void A_MinusCheck(mobj_t *actor);
void A_SetTics(mobj_t *actor);
void A_RockSpawn(mobj_t *actor);
void A_SlingAppear(mobj_t *actor);
void A_SetFuse(mobj_t *actor);
void A_Boss2TakeDamage(mobj_t *actor);
void A_GoopSplat(mobj_t *actor);
void A_MorvaxBox(mobj_t *actor);
void A_TurretStop(mobj_t *actor);
void A_SetReactionTime(mobj_t *actor);
void A_Boss3TakeDamage(mobj_t *actor);
void A_LinedefExecute(mobj_t *actor);
void A_PlayAttackSound(mobj_t *actor);
void A_PlayActiveSound(mobj_t *actor);
void A_MonitorPop(mobj_t *actor);
void A_MixUp(mobj_t *actor);
void A_RecyclePowers(mobj_t *actor);
void A_SpawnObjectAbsolute(mobj_t *actor);
void A_ChangeAngleRelative(mobj_t *actor);
void A_ChangeAngleAbsolute(mobj_t *actor);
void A_PlaySound(mobj_t *actor);
void A_FindTarget(mobj_t *actor);
void A_FindTracer(mobj_t *actor);
void A_SetRandomTics(mobj_t *actor);
void A_ChangeColorRelative(mobj_t *actor);
void A_ChangeColorAbsolute(mobj_t *actor);
void A_ZThrust(mobj_t *actor);
void A_SetTargetsTarget(mobj_t *actor);
void A_SetObjectFlags(mobj_t *actor);
void A_SetObjectFlags2(mobj_t *actor);
void A_RandomState(mobj_t *actor);
void A_RandomStateRange(mobj_t *actor);
void A_DualAction(mobj_t *actor);
void A_RemoteAction(mobj_t *actor);
void A_ToggleFlameJet(mobj_t *actor);
void A_GhostMe(mobj_t *actor);
void A_SetObjectState(mobj_t *actor);
void A_KnockBack(mobj_t *actor);
void A_RingDrain(mobj_t *actor);
void A_MissileSplit(mobj_t *actor);
void A_CheckRandom(mobj_t *actor);
void A_CheckTargetRings(mobj_t *actor);
void A_CheckRings(mobj_t *actor);
void A_CheckTotalRings(mobj_t *actor);
void A_CheckHealth(mobj_t *actor);
void A_CheckCustomValue(mobj_t *actor);
void A_CheckCusValMemo(mobj_t *actor);
void A_SetCustomValue(mobj_t *actor);
void A_UseCusValMemo(mobj_t *actor);
void A_RelayCustomValue(mobj_t *actor);
void A_CusValAction(mobj_t *actor);
void A_ForceStop(mobj_t *actor);
void A_ForceWin(mobj_t *actor);
void A_SpikeRetract(mobj_t *actor);
void A_Repeat(mobj_t *actor);
void A_SetScale(mobj_t *actor);
void A_RemoteDamage(mobj_t *actor);
void A_SpawnFreshCopy(mobj_t *actor);
void A_Boss7Chase(mobj_t *actor);
void A_SnapfishChomp(mobj_t *actor);
void A_TyrantChase(mobj_t *actor);
void A_SearchForPlayers(mobj_t *actor);
void A_GuardChase(mobj_t *actor);
void A_SkiffChase(mobj_t *actor);
void A_SharpChase(mobj_t *actor);
void A_FaceStabChase(mobj_t *actor);
void A_Chase(mobj_t *actor);
void A_ChickenCheck(mobj_t *actor);
void A_Look(mobj_t *actor);
void A_MinusDigging(mobj_t *actor);
void A_SnapfishRoam(mobj_t *actor);
void A_SpikeOrbThink(mobj_t *actor);
void A_HoodThink(mobj_t *actor);
void A_SnailerThink(mobj_t *actor);
void A_SharpSpin(mobj_t *actor);
void A_VultureVtol(mobj_t *actor);
void A_LobShot(mobj_t *actor);
void A_FireShot(mobj_t *actor);
void A_SuperFireShot(mobj_t *actor);
void A_BossFireShot(mobj_t *actor);
void A_FocusTarget(mobj_t *actor);
void A_RamAttack(mobj_t *actor);
void A_BossZoom(mobj_t *actor);
void A_BossScream(mobj_t *actor);
void A_BunnyHop(mobj_t *actor);
void A_DropMine(mobj_t *actor);
void A_FishJump(mobj_t *actor);
void A_OverlayThink(mobj_t *actor);
void A_MouseThink(mobj_t *actor);
void A_FusebotChase(mobj_t *actor);
void A_CapeChase(mobj_t *actor);
void A_RotateSpikeBall(mobj_t *actor);
void A_SpikeDiscBall(mobj_t *actor);
void A_AttractChase(mobj_t *actor);
void A_ThrownRing(mobj_t *actor);
void A_RingExplode(mobj_t *actor);
void A_OldRingExplode(mobj_t *actor);
void A_AeroChase(mobj_t *actor);
void A_AerobThink(mobj_t *actor);
void A_AerogShoot(mobj_t *actor);
void A_ShootBullet(mobj_t *actor);
void A_AerogThink(mobj_t *actor);
void A_Boss1Chase(mobj_t *actor);
void A_Boss2Pogo(mobj_t *actor);
void A_Boss2PogoSFX(mobj_t *actor);
void A_TurretFire(mobj_t *actor);
void A_SuperTurretFire(mobj_t *actor);
void A_GuardShield(mobj_t *actor);
void A_SmokeTrailer(mobj_t *actor);
void A_SpawnObjectRelative(mobj_t *actor);
void A_MoveRelative(mobj_t *actor);
void A_MoveAbsolute(mobj_t *actor);
void A_Thrust(mobj_t *actor);
void A_BossJetFume(mobj_t *actor);
void A_OrbitZelkin(mobj_t *actor);
void A_SetObjectTypeState(mobj_t *actor);
void A_PushAway(mobj_t *actor);
void A_SplitShot(mobj_t *actor);
void A_MultiShot(mobj_t *actor);
void A_InstaLoop(mobj_t *actor);
void A_Custom3DRotate(mobj_t *actor);
void A_CheckRange(mobj_t *actor);
void A_CheckHeight(mobj_t *actor);
void A_CheckTrueRange(mobj_t *actor);
void A_CheckThingCount(mobj_t *actor);
void A_Boss7FireMissiles(mobj_t *actor);
void A_Boss1Laser(mobj_t *actor);
void A_BossDeath(mobj_t *actor);
void A_Boss2Chase(mobj_t *actor);
void A_Boss2PogoTarget(mobj_t *actor);
void A_Boss1Spikeballs(mobj_t *actor);
void A_Boss3Path(mobj_t *actor);
void A_CurseTarget(mobj_t *actor);
void A_CurseFire(mobj_t *actor);
void A_CurseAttack(mobj_t *actor);
void A_TyrantFireShot(mobj_t *actor);
void A_TyrantLobShot(mobj_t *actor);
void A_NapalmScatter(mobj_t *actor);
void A_TrapShot(mobj_t *actor);
void A_ParticleSpawn(mobj_t *actor);
void A_BubbleRise(mobj_t *actor);
void A_MaceRotate(mobj_t *actor);
void A_CreeperCommanderThink(mobj_t *actor);
void A_SparkFollow(mobj_t *actor);
void A_BuzzFly(mobj_t *actor);
void A_HomingChase(mobj_t *actor);
void A_CheckAmbush(mobj_t *actor);
