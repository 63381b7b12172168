// Attack actions of the robot demon, usable by any object through its
// state rows: the targeting reticule and its burn, the shoulder cannon, the
// lobbed napalm bomb and the ring of fire it bursts into.
#include <algorithm>

#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "lua_script.h"
#include "p_boss.h"
#include "p_enemy.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobjphys.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_defs.h"
#include "s_sound.h"

namespace {

// The pull of gravity where the object stands.
fixed_t GravityAt(const mobj_t *mo) {
  // A sector without a gravity source of its own, or an object with no subsector yet, falls back
  // to the global gravity. The lob and the scatter both work out their arcs from this value.
  const sector_t *sector = mo->subsector ? mo->subsector->sector : nullptr;
  if (sector && sector->gravitysource)
    return P_SectorGravity(sector);
  return gravity;
}

// Slots are tested before their body is touched: an empty slot, a spectator, a missing or removed
// body and a dead one are all passed over, so callers may use players[slot].mo without testing it
// again.
bool CanBeCursed(INT32 slot) {
  if (!playeringame[slot] || players[slot].spectator) return false;
  const mobj_t *mo = players[slot].mo;
  return mo && !P_MobjWasRemoved(mo) && mo->health != 0;
}

// Puts one reticule on a victim and runs its first burn at once. The link to the attacker goes in
// target and the link to the victim in tracer, the two fields A_CurseFire works from.
void SpawnReticule(mobj_t *actor, mobj_t *victim, mobjtype_t type) {
  const bool flip = victim->eflags & MFE_VERTICALFLIP;
  // On an upside-down victim the reticule hangs from the victim's top, so its own height is taken
  // off to find its base.
  const fixed_t z = flip ? BossSub(BossAdd(victim->z, victim->height), mobjinfo[type].height) : victim->z;
  mobj_t *reticule = P_SpawnMobj(victim->x, victim->y, z, type);
  if (!reticule) return;
  if (flip) {
    reticule->eflags |= MFE_VERTICALFLIP;
    reticule->flags2 |= MF2_OBJECTFLIP;
  }
  reticule->destscale = victim->scale;
  P_SetScale(reticule, victim->scale);
  P_SetTarget(&reticule->target, actor);
  P_SetTarget(&reticule->tracer, victim);
  // Only the reticule over the actor's own target is remembered. A_CurseAttack later moves that
  // one and bursts from it, while those on other players are found through nothing but their own
  // links.
  if (victim == actor->target) P_SetTarget(&actor->tracer, reticule);

  // The first placement uses the sound and trail the reticule's own state
  // asks of the placing action, not the curse's parameters.
  const state_t *own = reticule->state;
  const bool ownfire = own && own->action == A_CurseFire;
  // var1 and var2 are globals that still hold the parameters of A_CurseTarget, where var1 is an
  // object type. Left alone, A_CurseFire would read that type as a sound number.
  var1 = ownfire ? own->var1 : 0;
  var2 = ownfire ? own->var2 : 0;
  A_CurseFire(reticule);
}

}  // namespace

void A_CurseTarget(mobj_t *actor) {
  if (LUA_CallAction("A_CurseTarget", actor)) return;
  // The parameters are copied first because SpawnReticule overwrites the globals before the loop
  // below is done.
  const INT32 locvar1 = var1, locvar2 = var2;
  const mobjtype_t type =
      P_ValidMobjType(locvar1) ? static_cast<mobjtype_t>(locvar1) : MT_DREADNOUGHT_TARGET_RETICULE;

  if (!actor->target) return;
  A_FaceTarget(actor);
  // Facing the target runs another action, so both the actor and its target are tested again
  // before use.
  if (P_MobjWasRemoved(actor) || !actor->target) return;

  if (!locvar2) {
    SpawnReticule(actor, actor->target, type);
    return;
  }
  for (INT32 i = 0; i < MAXPLAYERS; ++i) {
    if (!CanBeCursed(i)) continue;
    SpawnReticule(actor, players[i].mo, type);
    if (P_MobjWasRemoved(actor)) return;
  }
}

// Runs on the reticule, not on the boss: tracer is the marked victim and target the attacker.
// While the attacker sees the victim, each call moves the reticule in front of the victim. Once
// sight is lost it stays where it was.
void A_CurseFire(mobj_t *actor) {
  if (LUA_CallAction("A_CurseFire", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;

  mobj_t *marked = actor->tracer, *attacker = actor->target;
  if (!marked || !attacker || !P_CheckSight(attacker, marked)) return;

  actor->destscale = marked->scale;
  P_SetScale(actor, marked->scale);
  if (marked->eflags & MFE_VERTICALFLIP) {
    actor->eflags |= MFE_VERTICALFLIP;
    actor->flags2 |= MF2_OBJECTFLIP;
  } else {
    // The flags are cleared as well as set, so the reticule follows a victim whose gravity turns
    // back.
    actor->eflags &= ~MFE_VERTICALFLIP;
    actor->flags2 &= ~MF2_OBJECTFLIP;
  }

  const fixed_t ahead = BossScaled(24, actor->scale);
  // The object is unlinked before x and y change and linked again after, since the level's lists
  // are kept by position.
  P_UnsetThingPosition(actor);
  actor->x = BossAdd(marked->x, P_ReturnThrustX(actor, marked->angle, ahead));
  actor->y = BossAdd(marked->y, P_ReturnThrustY(actor, marked->angle, ahead));
  actor->z = (marked->eflags & MFE_VERTICALFLIP)
                 ? BossSub(BossAdd(marked->z, marked->height), actor->height)
                 : marked->z;
  P_SetThingPosition(actor);

  if (S_ValidSound(locvar1)) S_StartSound(actor, static_cast<sfxenum_t>(locvar1));

  // A trail of an unknown type is left out rather than spawned as nothing.
  const UINT32 trail = LowHalfU(locvar2);
  if (!trail || !P_ValidMobjType(trail)) return;
  // The high half of var2 is the number of trail pieces and the low half their type. A count of
  // zero means 8, which also keeps the divisions below from dividing by zero.
  INT64 count = HighHalfU(locvar2);
  if (!count) count = 8;
  const fixed_t ownmiddle = FixedMul(actor->height / 2, actor->scale);
  // Differences are taken in 64 bits because two far-apart coordinates can differ by more than a
  // fixed_t holds. With the attacker 800 units away and 8 pieces, the step is 100 units.
  const INT64 dx = (INT64{attacker->x} - actor->x) / count;
  const INT64 dy = (INT64{attacker->y} - actor->y) / count;
  const INT64 dz = ((INT64{attacker->z} + FixedMul(attacker->height / 2, attacker->scale)) -
                    (INT64{actor->z} + ownmiddle)) / count;
  // Counting from 1 to count puts the first piece one step away from the reticule and the last at
  // the attacker's middle, give or take the rounding of the division.
  for (INT64 i = 1; i <= count; ++i) {
    P_SpawnMobj(FixedWrap(actor->x + i * dx), FixedWrap(actor->y + i * dy),
                FixedWrap(actor->z + i * dz + ownmiddle), static_cast<mobjtype_t>(trail));
  }
}

void A_CurseAttack(mobj_t *actor) {
  if (LUA_CallAction("A_CurseAttack", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  const sfxenum_t sound = S_ValidSound(locvar1) ? static_cast<sfxenum_t>(locvar1) : sfx_tyrnrx;
  const UINT32 burst = LowHalfU(locvar2);
  const bool everyone = HighHalfU(locvar2) != 0;

  if (!actor->target) return;
  A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor) || !actor->target) return;

  // Victims are listed before anyone is hurt, so the damage done to one cannot change who else is
  // picked. The list holds one entry or at most one for each player slot.
  mobj_t *victims[MAXPLAYERS + 1];
  INT32 count = 0;
  if (!everyone) {
    if (P_CheckSight(actor, actor->target)) victims[count++] = actor->target;
  } else {
    for (INT32 i = 0; i < MAXPLAYERS; ++i)
      if (CanBeCursed(i) && P_CheckSight(actor, players[i].mo)) victims[count++] = players[i].mo;
  }

  for (INT32 i = 0; i < count; ++i) {
    mobj_t *victim = victims[i];
    S_StartSound(actor, sound);
    P_DamageMobj(victim, actor, actor, 1);
    if (P_MobjWasRemoved(actor)) return;
    if (!P_MobjWasRemoved(victim)) {
      // P_MobjFlip turns the push around for an upside-down victim, so it is thrown off its own
      // floor. The strength follows the attacker's scale, not the victim's.
      victim->momz = BossAdd(victim->momz, FixedWrap(INT64{P_MobjFlip(victim)} * FixedMul(10 * FRACUNIT, actor->scale)));
      if (P_ValidMobjType(burst)) P_SpawnMobj(victim->x, victim->y, victim->z, static_cast<mobjtype_t>(burst));
    }

    mobj_t *reticule = actor->tracer;
    if (victim != actor->target || !reticule || P_MobjWasRemoved(reticule)) continue;
    // The remembered reticule is set 24 scaled units short of the victim on the attacker's side,
    // and the blast starts there. With the actor facing along angle 0 and the victim at x 1000, it
    // goes to x 976.
    const fixed_t back = FixedMul(24 * FRACUNIT, reticule->scale);
    P_TeleportMove(reticule, BossSub(victim->x, P_ReturnThrustX(reticule, actor->angle, back)),
                   BossSub(victim->y, P_ReturnThrustY(reticule, actor->angle, back)), reticule->z);
    P_RadiusAttack(reticule, actor, 70 * FRACUNIT);
    if (P_MobjWasRemoved(actor)) return;
  }
}

void A_TyrantFireShot(mobj_t *actor) {
  if (LUA_CallAction("A_TyrantFireShot", actor)) return;
  const INT32 locvar1 = var1;

  if (!actor->target) return;
  A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor) || !actor->target) return;

  const fixed_t scale = actor->scale;
  const angle_t right = actor->angle - ANGLE_90;
  // The muzzle is 64 units ahead, 32 to the right and 144 up, all scaled. Facing angle 0 at scale
  // 1, that is x + 64, y - 32. An upside-down actor measures the 144 down from its top.
  const fixed_t x = BossAdd(BossAdd(actor->x, P_ReturnThrustX(actor, actor->angle, BossScaled(64, scale))),
                            P_ReturnThrustX(actor, right, BossScaled(32, scale)));
  const fixed_t y = BossAdd(BossAdd(actor->y, P_ReturnThrustY(actor, actor->angle, BossScaled(64, scale))),
                            P_ReturnThrustY(actor, right, BossScaled(32, scale)));
  const fixed_t z = (actor->eflags & MFE_VERTICALFLIP)
                        ? BossSub(BossAdd(actor->z, actor->height), BossScaled(144, scale))
                        : BossAdd(actor->z, BossScaled(144, scale));
  if (P_ValidMobjType(locvar1)) P_SpawnXYZMissile(actor, actor->target, static_cast<mobjtype_t>(locvar1), x, y, z);
  if (P_MobjWasRemoved(actor)) return;

  // Objects without MF_BOSS get a wait before the next shot, set even when the type was not valid
  // and nothing was fired. An info value of 2 gives 140, or 70 in ultimate mode.
  if (!(actor->flags & MF_BOSS))
    actor->reactiontime = FixedWrap(INT64{actor->info->reactiontime} * (ultimatemode ? 35 : 70));
}

void A_TyrantLobShot(mobj_t *actor) {
  if (LUA_CallAction("A_TyrantLobShot", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  const mobjtype_t type = P_ValidMobjType(locvar1) ? static_cast<mobjtype_t>(locvar1) : MT_CANNONBALL;

  mobj_t *target = actor->target;
  if (!target) return;
  const fixed_t g = GravityAt(actor);
  const fixed_t launch = BossScaled(LowHalfU(locvar2), actor->scale);
  const fixed_t launchz = BossAdd(actor->z, launch);

  fixed_t d = P_AproxDistance(BossSub(target->x, actor->x), BossSub(target->y, actor->y));
  fixed_t h;
  // A nonzero high half aims at the target's own height. Zero aims short, at the floor a third of
  // the way along the angle the actor has before it turns below.
  if (HighHalfU(locvar2)) {
    h = BossSub(target->z, launchz);
  } else {
    const fixed_t third = FixedDiv(d, 3 * FRACUNIT);
    const fixed_t px = BossAdd(actor->x, P_ReturnThrustX(actor, actor->angle, third));
    const fixed_t py = BossAdd(actor->y, P_ReturnThrustY(actor, actor->angle, third));
    d = P_AproxDistance(BossSub(px, actor->x), BossSub(py, actor->y));
    h = BossSub(P_FloorzAtPos(px, py, target->z, target->height), launchz);
  }

  // Whole units keep the squares small. FixedSqrt of a plain integer n gives 256 times its root,
  // so the shift by 8 completes a fixed-point length: h -300 and d 400 give 250000, then 500
  // units.
  const INT64 wh = h >> FRACBITS, wd = d >> FRACBITS;
  const fixed_t straight = FixedWrap(INT64{FixedSqrt(FixedWrap(wh * wh + wd * wd))} << 8);
  // g * (h + straight) is the square of the slowest launch that reaches the point. With g 0.5, h
  // -300 and d 400, high is 100 and low is -400, so the speed is 10. If both are negative there is
  // no arc and nothing is thrown.
  const fixed_t high = FixedMul(g, BossAdd(h, straight));
  const fixed_t low = FixedMul(g, BossSub(h, straight));
  if (high < 0 && low < 0) return;
  fixed_t speedsq;
  if (high < 0)
    speedsq = low;
  else if (low < 0)
    speedsq = high;
  else
    speedsq = std::min(high, low);
  const fixed_t speed = FixedSqrt(speedsq);
  // The slope of that slowest arc is speed squared over g * d. In the same example 100 / 200 gives
  // 0.5, about 26.6 degrees up.
  const angle_t pitch = tantoangle[SlopeDiv(static_cast<unsigned>(speedsq), static_cast<unsigned>(FixedMul(g, d)))];

  // Turning waits until here because the short aim point above depends on the old angle.
  A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor)) return;
  mobj_t *bomb = P_SpawnMobj(actor->x, actor->y, launchz, type);
  if (!bomb) return;
  P_ActionSound(bomb, bomb->info->seesound);
  P_SetTarget(&bomb->target, actor);
  bomb->angle = actor->angle;
  const fixed_t along = FixedMul(speed, BossCos(pitch));
  bomb->momx = FixedMul(along, BossCos(actor->angle));
  bomb->momy = FixedMul(along, BossSin(actor->angle));
  bomb->momz = FixedMul(speed, BossSin(pitch));
}

void A_NapalmScatter(mobj_t *actor) {
  if (LUA_CallAction("A_NapalmScatter", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;

  // A type past the table, or no type at all, throws nothing: spawning up to
  // 8192 empty objects that never go away helps no one.
  const UINT32 rawtype = LowHalfU(locvar1);
  if (!P_ActionTypeValid("A_NapalmScatter", static_cast<INT32>(rawtype)) || rawtype == MT_NULL) return;
  const mobjtype_t type = static_cast<mobjtype_t>(rawtype);
  INT32 count = static_cast<INT32>(HighHalfU(locvar1));
  if (count == 0) count = 8;
  if (count > 8192) count = 8192;
  const UINT32 rawdist = LowHalfU(locvar2);
  // Distances with bit 15 set do not fit a signed fixed_t, so they are held to 32767 units.
  const fixed_t distance = BossUnits((rawdist & 0x8000) ? 32767 : rawdist);
  // The high half already sits where the whole part of a fixed_t lies, so masking is enough. Zero,
  // or a value with the top bit set, falls back to 16 tics.
  fixed_t airtime = static_cast<fixed_t>(static_cast<UINT32>(locvar2) & 0xFFFF0000u);
  if (airtime <= 0) airtime = 16 * FRACUNIT;

  const fixed_t g = GravityAt(actor);
  // Half the fall speed gathered over the flight, so the pieces come back to their starting
  // height. With g 0.5 and 16 tics this is 3.75 up, and a distance of 128 gives 8 outward.
  const fixed_t vz = FixedMul(g, BossSub(airtime, FRACUNIT)) >> 1;
  const fixed_t vh = FixedDiv(distance, airtime);

  for (INT32 i = 0; i < count; ++i) {
    // Splits the full circle evenly: 8 pieces are 1024 fine angles apart, or 45 degrees.
    const INT32 fine = (i * FINEANGLES / count) & FINEMASK;
    mobj_t *mo = P_SpawnMobj(actor->x, actor->y, actor->z, type);
    if (!mo) continue;
    // The piece belongs to whoever threw the bomb, not to the bomb itself.
    P_SetTarget(&mo->target, actor->target);
    mo->angle = static_cast<angle_t>(fine) << ANGLETOFINESHIFT;
    mo->momx = FixedMul(finecosine[fine], vh);
    mo->momy = FixedMul(finesine[fine], vh);
    mo->momz = vz;
  }
}
