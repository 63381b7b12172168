// Stand-ins for the map object code: the state actions. Each does nothing
// until the behaviour it belongs to is built.
#include "info.h"

void A_InfoState(mobj_t *) {}
void A_PlaySeeSound(mobj_t *) {}
void A_FaceTarget(mobj_t *) {}
void A_CheckBuddy(mobj_t *) {}
void A_ArrowCheck(mobj_t *) {}
void A_VultureCheck(mobj_t *) {}
void A_FaceTracer(mobj_t *) {}
void A_Boss4Reverse(mobj_t *) {}
void A_Boss4SpeedUp(mobj_t *) {}
void A_Boss4Raise(mobj_t *) {}
void A_Scream(mobj_t *) {}
void A_Pain(mobj_t *) {}
void A_Fall(mobj_t *) {}
void A_1upThinker(mobj_t *) {}
void A_Explode(mobj_t *) {}
void A_CustomPower(mobj_t *) {}
void A_GiveWeapon(mobj_t *) {}
void A_JumpShield(mobj_t *) {}
void A_RingShield(mobj_t *) {}
void A_RingBox(mobj_t *) {}
void A_Invincibility(mobj_t *) {}
void A_SuperSneakers(mobj_t *) {}
void A_AwardScore(mobj_t *) {}
void A_ExtraLife(mobj_t *) {}
void A_BombShield(mobj_t *) {}
void A_WaterShield(mobj_t *) {}
void A_ForceShield(mobj_t *) {}
void A_PityShield(mobj_t *) {}
void A_GravityBox(mobj_t *) {}
void A_ScoreRise(mobj_t *) {}
void A_BubbleSpawn(mobj_t *) {}
void A_FanBubbleSpawn(mobj_t *) {}
void A_BubbleCheck(mobj_t *) {}
void A_SetSolidSteam(mobj_t *) {}
void A_UnsetSolidSteam(mobj_t *) {}
void A_SignPlayer(mobj_t *) {}
void A_MinusPopup(mobj_t *) {}
void A_MinusCheck(mobj_t *) {}
void A_SetTics(mobj_t *) {}
void A_RockSpawn(mobj_t *) {}
void A_SlingAppear(mobj_t *) {}
void A_SetFuse(mobj_t *) {}
void A_Boss2TakeDamage(mobj_t *) {}
void A_GoopSplat(mobj_t *) {}
void A_MorvaxBox(mobj_t *) {}
void A_TurretStop(mobj_t *) {}
void A_SetReactionTime(mobj_t *) {}
void A_Boss3TakeDamage(mobj_t *) {}
void A_LinedefExecute(mobj_t *) {}
void A_PlayAttackSound(mobj_t *) {}
void A_PlayActiveSound(mobj_t *) {}
void A_MonitorPop(mobj_t *) {}
void A_MixUp(mobj_t *) {}
void A_RecyclePowers(mobj_t *) {}
void A_SpawnObjectAbsolute(mobj_t *) {}
void A_ChangeAngleRelative(mobj_t *) {}
void A_ChangeAngleAbsolute(mobj_t *) {}
void A_PlaySound(mobj_t *) {}
void A_FindTarget(mobj_t *) {}
void A_FindTracer(mobj_t *) {}
void A_SetRandomTics(mobj_t *) {}
void A_ChangeColorRelative(mobj_t *) {}
void A_ChangeColorAbsolute(mobj_t *) {}
void A_ZThrust(mobj_t *) {}
void A_SetTargetsTarget(mobj_t *) {}
void A_SetObjectFlags(mobj_t *) {}
void A_SetObjectFlags2(mobj_t *) {}
void A_RandomState(mobj_t *) {}
void A_RandomStateRange(mobj_t *) {}
void A_DualAction(mobj_t *) {}
void A_RemoteAction(mobj_t *) {}
void A_ToggleFlameJet(mobj_t *) {}
void A_GhostMe(mobj_t *) {}
void A_SetObjectState(mobj_t *) {}
void A_KnockBack(mobj_t *) {}
void A_RingDrain(mobj_t *) {}
void A_MissileSplit(mobj_t *) {}
void A_CheckRandom(mobj_t *) {}
void A_CheckTargetRings(mobj_t *) {}
void A_CheckRings(mobj_t *) {}
void A_CheckTotalRings(mobj_t *) {}
void A_CheckHealth(mobj_t *) {}
void A_CheckCustomValue(mobj_t *) {}
void A_CheckCusValMemo(mobj_t *) {}
void A_SetCustomValue(mobj_t *) {}
void A_UseCusValMemo(mobj_t *) {}
void A_RelayCustomValue(mobj_t *) {}
void A_CusValAction(mobj_t *) {}
void A_ForceStop(mobj_t *) {}
void A_ForceWin(mobj_t *) {}
void A_SpikeRetract(mobj_t *) {}
void A_Repeat(mobj_t *) {}
void A_SetScale(mobj_t *) {}
void A_RemoteDamage(mobj_t *) {}
void A_SpawnFreshCopy(mobj_t *) {}
void A_Boss7Chase(mobj_t *) {}
void A_SnapfishChomp(mobj_t *) {}
void A_TyrantChase(mobj_t *) {}
void A_SearchForPlayers(mobj_t *) {}
void A_GuardChase(mobj_t *) {}
void A_SkiffChase(mobj_t *) {}
void A_SharpChase(mobj_t *) {}
void A_FaceStabChase(mobj_t *) {}
void A_Chase(mobj_t *) {}
void A_ChickenCheck(mobj_t *) {}
void A_Look(mobj_t *) {}
void A_MinusDigging(mobj_t *) {}
void A_SnapfishRoam(mobj_t *) {}
void A_SpikeOrbThink(mobj_t *) {}
void A_HoodThink(mobj_t *) {}
void A_SnailerThink(mobj_t *) {}
void A_SharpSpin(mobj_t *) {}
void A_VultureVtol(mobj_t *) {}
void A_LobShot(mobj_t *) {}
void A_FireShot(mobj_t *) {}
void A_SuperFireShot(mobj_t *) {}
void A_BossFireShot(mobj_t *) {}
void A_FocusTarget(mobj_t *) {}
void A_RamAttack(mobj_t *) {}
void A_BossZoom(mobj_t *) {}
void A_BossScream(mobj_t *) {}
void A_BunnyHop(mobj_t *) {}
void A_DropMine(mobj_t *) {}
void A_FishJump(mobj_t *) {}
void A_OverlayThink(mobj_t *) {}
void A_MouseThink(mobj_t *) {}
void A_FusebotChase(mobj_t *) {}
void A_CapeChase(mobj_t *) {}
void A_RotateSpikeBall(mobj_t *) {}
void A_SpikeDiscBall(mobj_t *) {}
void A_AttractChase(mobj_t *) {}
void A_ThrownRing(mobj_t *) {}
void A_RingExplode(mobj_t *) {}
void A_OldRingExplode(mobj_t *) {}
void A_AeroChase(mobj_t *) {}
void A_AerobThink(mobj_t *) {}
void A_AerogShoot(mobj_t *) {}
void A_ShootBullet(mobj_t *) {}
void A_AerogThink(mobj_t *) {}
void A_TrapShot(mobj_t *) {}
void A_ParticleSpawn(mobj_t *) {}
void A_BubbleRise(mobj_t *) {}
void A_MaceRotate(mobj_t *) {}
void A_CreeperCommanderThink(mobj_t *) {}
void A_SparkFollow(mobj_t *) {}
void A_BuzzFly(mobj_t *) {}
void A_HomingChase(mobj_t *) {}
void A_CheckAmbush(mobj_t *) {}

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
boolean P_BossTargetPlayer(mobj_t *, boolean) { return false; }
boolean P_WideLook4Players(mobj_t *) { return false; }
mobj_t *P_GetClosestAxis(mobj_t *) { return nullptr; }
boolean P_Boss4MoveCage(fixed_t) { return false; }
void P_Boss4DestroyCage() {}
void P_Boss4MoveSpikeballs(mobj_t *, angle_t, fixed_t) {}
void P_Boss4PinchSpikeballs(mobj_t *, angle_t, fixed_t) {}

// ---- Enemy movement, until p_enemy.cpp lands: nobody is found, nothing walks.
boolean P_LookForPlayers(mobj_t *, boolean, boolean, fixed_t) { return false; }
boolean P_Move(mobj_t *, fixed_t) { return false; }
void P_NewChaseDir(mobj_t *) {}
boolean P_CheckMissileRange(mobj_t *) { return false; }
#include "p_mobj.h"

// Map objects cannot be spawned yet: the things of a level stay unspawned.
void P_SpawnMapThing(mapthing_t *) {}
void P_SpawnHoopsAndRings(mapthing_t *) {}

// Until the map object code lands: nothing spawns and nothing acts.
void P_RainThinker(thinker_t *) {}
void P_SnowThinker(thinker_t *) {}
void P_NullPrecipThinker(thinker_t *) {}
void P_InitCachedActions() {}
void P_RunCachedActions() {}
void P_SpawnPrecipitation() {}
void P_PrecipitationEffects() {}
void P_RespawnSpecials() {}
void P_RunShields() {}
void P_EmeraldManager() {}
boolean runemeraldmanager = false;
size_t iquehead = 0, iquetail = 0;
INT32 nummaprings = 0;
precipitation_t curWeather = PRECIP_NONE;
precipitation_t globalweather = PRECIP_NONE;


// ---- Player body states, drops, lava and water (until their modules land).
boolean P_SetPlayerMobjState(mobj_t *mobj, statenum_t) { return mobj->state != nullptr; }
void P_RecalcPrecipInSector(sector_t *) {}
boolean P_CheckSolidLava(mobj_t *, ffloor_t *) { return false; }
boolean P_CanRunOnWater(player_t *, ffloor_t *) { return false; }
