// The robot enemies' own actions: looking, burrowing, roaming, the archer,
// the rocket snail, the spinner, the vulture, hoppers, the mouse, the
// jumping fish and the homing mine.
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

// angle_t is unsigned, so the shift gives a table index that can't be negative.
fixed_t Cos(angle_t a) { return finecosine[a >> ANGLETOFINESHIFT]; }
fixed_t Sin(angle_t a) { return finesine[a >> ANGLETOFINESHIFT]; }

// False means the actor is gone, so callers must return without touching it again.
boolean SetState(mobj_t *mo, INT32 state) { return P_SetMobjState(mo, static_cast<statenum_t>(state)); }
void SetStateNF(mobj_t *mo, INT32 state) { P_SetMobjStateNF(mo, static_cast<statenum_t>(state)); }

// Both comparisons are strict: touching the floor, or the ceiling when flipped, counts as
// standing.
boolean InAir(const mobj_t *mo) {
  if (mo->eflags & MFE_VERTICALFLIP) return INT64{mo->z} + mo->height < mo->ceilingz;
  return mo->z > mo->floorz;
}

boolean OnGround(const mobj_t *mo) { return !InAir(mo); }

// Moving away from its floor (flipped: its ceiling).
boolean Rising(const mobj_t *mo) {
  return (mo->eflags & MFE_VERTICALFLIP) ? mo->momz < 0 : mo->momz > 0;
}

// A flat estimate that ignores height; callers that care about z test it separately. The wrapping
// subtraction keeps far-apart coordinates from overflowing a signed value.
fixed_t XYDistance(const mobj_t *a, const mobj_t *b) {
  return P_AproxDistance(WrapSub(b->x, a->x), WrapSub(b->y, a->y));
}

}  // namespace

// The low half of var1 asks for an all-around search and the high half is a distance in map units:
// 0x02000001 looks all around within 512. var2 picks the reaction to a find: 0 state and sound, 1
// state, 2 sound, anything else neither.
void A_Look(mobj_t *actor) {
  if (LUA_CallAction("A_Look", actor)) return;
  const INT32 look = var1, react = var2;
  const boolean allaround = (look & 65535) != 0;
  // Shifting as unsigned keeps a high half of 0x8000 or more from turning into a negative
  // distance.
  const fixed_t dist = P_Scaled(actor, static_cast<INT32>(static_cast<UINT32>(look) >> 16));
  if (!P_LookForPlayers(actor, allaround, false, dist)) return;

  if (react == 0 || react == 1) {
    if (!SetState(actor, actor->info->seestate)) return;
  }
  if (react == 0 || react == 2) A_PlaySeeSound(actor);
}

void A_MinusDigging(mobj_t *actor) {
  if (LUA_CallAction("A_MinusDigging", actor)) return;
  // Cleared on each call, so while it digs the actor can be neither touched nor shot.
  actor->flags &= ~(MF_SPECIAL | MF_SHOOTABLE);

  if (!actor->target) {
    A_Look(actor);
  } else if (actor->reactiontime) {
    actor->reactiontime--;
  } else {
    P_SpawnGhostMobj(actor);
    var1 = 3;  // chase, but neither bite nor shoot
    // Things don't block it for the length of this chase step. The flag comes off straight after,
    // once the actor is known to still exist.
    actor->flags |= MF_NOCLIPTHING;
    A_Chase(actor);
    if (P_MobjWasRemoved(actor)) return;
    actor->flags &= ~MF_NOCLIPTHING;
    if (!(leveltime & 15)) P_ActionSound(actor, actor->info->activesound);

    const mobj_t *t = actor->target;
    // target is read again because A_Chase may have changed it. The actor surfaces when the target
    // is within its own radius across and its own height up or down.
    if (t && XYDistance(actor, t) < actor->radius && WrapAbs(WrapSub(t->z, actor->z)) < actor->height) {
      if (!SetState(actor, actor->info->missilestate)) return;
    }
  }
  if (P_MobjWasRemoved(actor)) return;
  // Pins the digger to its floor, or to its ceiling when flipped, whichever branch ran above.
  actor->z = (actor->eflags & MFE_VERTICALFLIP) ? WrapSub(actor->ceilingz, actor->height) : actor->floorz;
}

void A_SnapfishRoam(mobj_t *actor) {
  if (LUA_CallAction("A_SnapfishRoam", actor)) return;
  // A patrol: with a reactiontime of 3 it is pushed forward on three calls, then turns round and
  // refills the count on the fourth. A speed of 8 gives 2 units a tic before scaling.
  if (actor->reactiontime) {
    actor->reactiontime--;
    P_InstaThrust(actor, actor->angle, FixedMul(FixedWrap(INT64{actor->info->speed} * (FRACUNIT / 4)), actor->scale));
  } else {
    actor->angle += ANGLE_180;
    actor->reactiontime = actor->info->reactiontime;
  }
  if (P_LookForPlayers(actor, false, false, FixedWrap(16 * INT64{actor->radius})))
    SetState(actor, actor->info->seestate);
}

void A_HoodThink(mobj_t *actor) {
  if (LUA_CallAction("A_HoodThink", actor)) return;
  // Airborne, it just swaps between the two info states used for rising and falling. No aiming or
  // countdown happens until it lands, when it goes back to the see state.
  if (InAir(actor)) {
    SetStateNF(actor, Rising(actor) ? actor->info->xdeathstate : actor->info->raisestate);
    return;
  }
  if (actor->state == &states[actor->info->xdeathstate] || actor->state == &states[actor->info->raisestate])
    SetStateNF(actor, actor->info->seestate);

  if (!actor->target) {
    SetState(actor, actor->info->spawnstate);
    return;
  }
  A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor) || !actor->target) return;
  // The wait runs down on the ground with a target, and is refilled after an attack has started.
  if (--actor->reactiontime > 0) return;

  const boolean ambush = actor->spawnpoint && (actor->spawnpoint->options & MTF_AMBUSH);
  // Beyond 192 scaled units it shoots, and nearer it jumps back; the ambush option makes it shoot
  // at any distance. An actor without a spawnpoint counts as not set to ambush.
  if (XYDistance(actor, actor->target) > P_Scaled(actor, 192) || ambush) {
    if (!SetState(actor, actor->info->missilestate)) return;  // shoot
  } else {
    if (!SetState(actor, actor->info->painstate)) return;  // jump back
  }
  actor->reactiontime = actor->info->reactiontime;
}

void A_SnailerThink(mobj_t *actor) {
  if (LUA_CallAction("A_SnailerThink", actor)) return;
  if (!actor->target || !(actor->target->flags & MF_SHOOTABLE)) {
    if (!P_LookForPlayers(actor, true, false, 0)) return;
  }
  mobj_t *t = actor->target;
  const fixed_t band = P_Scaled(actor, 32);
  const INT64 top = INT64{actor->z} + actor->height;

  if (INT64{t->z} + t->height >= INT64{actor->z} - band && INT64{t->z} <= top + band &&
      leveltime % (2 * TICRATE) == 0) {
    const fixed_t z = WrapAdd(actor->z, actor->height / 2);
    // Subtracting unsigned angles and reading the result as signed gives the shortest turn: facing
    // 350 degrees with the target at 10 gives 20, not -340.
    const INT32 d = static_cast<INT32>(R_PointToAngle2(actor->x, actor->y, t->x, t->y) - actor->angle);
    const INT32 a45 = static_cast<INT32>(ANGLE_45), a90 = static_cast<INT32>(ANGLE_90);
    if (d >= -a45 && d <= a45) {
      P_SpawnXYZMissile(actor, t, MT_ROCKET, actor->x, actor->y, z);
    } else {
      // Facing away: fire along its own facing, turned at most 45 degrees.
      angle_t an = actor->angle;
      // A target 60 degrees to one side gets a rocket turned 45 that way. Beyond 90 neither branch
      // applies and the rocket goes straight ahead.
      if (d > a45 && d <= a90) an += ANGLE_45;
      else if (d >= -a90 && d < -a45) an -= ANGLE_45;
      const fixed_t dist = XYDistance(actor, t);
      // Aims at a made-up point as far off as the target and at the target's height, so the rocket
      // still climbs or dives by the right amount.
      P_SpawnPointMissile(actor, WrapAdd(actor->x, FixedMul(dist, Cos(an))),
                          WrapAdd(actor->y, FixedMul(dist, Sin(an))), t->z, MT_ROCKET, actor->x, actor->y, z);
    }
    if (P_MobjWasRemoved(actor) || !actor->target) return;
    t = actor->target;
  }

  const fixed_t step = FixedMul(actor->info->speed, actor->scale);
  // Compares feet with feet, or tops with tops when flipped.
  INT64 mine = actor->z, theirs = t->z;
  if (actor->eflags & MFE_VERTICALFLIP) {
    mine += actor->height;
    theirs += t->height;
  }
  if (theirs > mine) actor->momz = WrapAdd(actor->momz, step);
  else if (theirs < mine) actor->momz = WrapSub(actor->momz, step);
  // Halving after each push caps the drift: with a step of 8 the speed goes 4, 6, 7 and closes in
  // on 8. Once level, it fades out.
  actor->momz /= 2;
}

void A_SharpSpin(mobj_t *actor) {
  if (LUA_CallAction("A_SharpSpin", actor)) return;
  if (actor->health == 0) {
    SetState(actor, actor->info->deathstate);
    return;
  }
  // threshold is the number of spinning calls left, as set by A_SharpChase. The actor turns by a
  // fixed angle while being pushed toward the target, so its facing doesn't steer it.
  if (actor->threshold && actor->target) {
    actor->angle += ANGLE_22h;
    P_Thrust(actor, R_PointToAngle2(actor->x, actor->y, actor->target->x, actor->target->y),
             P_Scaled(actor, actor->info->speed));
    actor->threshold--;
    return;
  }
  // Refilled so that A_SharpChase walks again before the next charge.
  actor->reactiontime = actor->info->reactiontime;
  if (!SetState(actor, actor->info->spawnstate)) return;
  // Makes A_Look search all around with a distance of 0. var2 is left as it was and still decides
  // how A_Look reacts.
  var1 = 1;
  A_Look(actor);
  if (P_MobjWasRemoved(actor)) return;
  if (actor->target) actor->angle = R_PointToAngle2(actor->x, actor->y, actor->target->x, actor->target->y);
}

void A_VultureVtol(mobj_t *actor) {
  if (LUA_CallAction("A_VultureVtol", actor)) return;
  if (!actor->target) return;
  actor->flags |= MF_NOGRAVITY | MF_FLOAT;
  A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor) || !actor->target) return;
  S_StopSound(actor);

  const mobj_t *t = actor->target;
  const INT64 q = t->height / 4;
  const fixed_t climb = P_Scaled(actor, 2);
  // Aims for the middle half of the target's height: for one 48 tall, 12 to 36 units above its
  // feet. If the ceiling or floor stops it short of that band, it falls through to the last branch
  // and attacks from there.
  if (actor->z < t->z + q && INT64{actor->z} + actor->height < actor->ceilingz) {
    actor->momz = climb;
  } else if (actor->z > t->z + 3 * q && actor->z > actor->floorz) {
    actor->momz = FixedWrap(-INT64{climb});
  } else {
    actor->momz = 0;
    if (!SetState(actor, actor->info->missilestate)) return;
    P_ActionSound(actor, actor->info->activesound);
  }
}

void A_BunnyHop(mobj_t *actor) {
  if (LUA_CallAction("A_BunnyHop", actor)) return;
  const INT32 jump = var1, forward = var2;
  // Without this test a repeated call would launch it again in mid-air.
  if (!OnGround(actor)) return;
  P_SetObjectMomZ(actor, FixedWrap(INT64{jump} * FRACUNIT), false);
  P_InstaThrust(actor, actor->angle, P_Scaled(actor, forward));
}

void A_MouseThink(mobj_t *actor) {
  if (LUA_CallAction("A_MouseThink", actor)) return;
  if (actor->reactiontime) actor->reactiontime--;
  const boolean standing = (actor->eflags & MFE_VERTICALFLIP)
                               ? INT64{actor->z} + actor->height == actor->ceilingz
                               : actor->z == actor->floorz;
  if (!standing || actor->reactiontime) return;

  // In 2D a quarter turn would leave the plane of play, so it either reverses or keeps its
  // heading, with even odds.
  if ((maptol & TOL_2D) || (actor->flags2 & MF2_TWOD)) {
    if (P_Random() & 1) actor->angle += ANGLE_180;
  } else if (P_Random() & 1) {
    actor->angle += ANGLE_90;
  } else {
    actor->angle -= ANGLE_90;
  }
  P_InstaThrust(actor, actor->angle, FixedMul(actor->info->speed, actor->scale));
  // A fifth of a second passes before the next turn and push.
  actor->reactiontime = TICRATE / 5;
}

void A_FishJump(mobj_t *actor) {
  if (LUA_CallAction("A_FishJump", actor)) return;
  const fixed_t given = var1;
  if (actor->z <= actor->floorz || INT64{actor->z} <= INT64{actor->watertop} - P_Scaled(actor, 64)) {
    // Without var1 the angle serves as the jump setting, a quarter of its degrees in units per
    // tic: 90 gives 22.5. An angle of 0 falls back to 11.
    fixed_t speed = given ? given : FixedMul(AngleFixed(actor->angle) / 4, actor->scale);
    if (!speed) speed = P_Scaled(actor, 11);
    actor->momz = speed;
    SetStateNF(actor, actor->info->seestate);
  }
  if (actor->momz < 0 && actor->state) {
    const INT64 row = actor->state - states;
    // Skipped when the state already lies between meleestate and xdeathstate, so the falling
    // animation isn't restarted on each call. Those states must stay in one unbroken run.
    if (row < actor->info->meleestate || row > actor->info->xdeathstate) SetStateNF(actor, actor->info->meleestate);
  }
}

// Hunts through tracer, not target. threshold is 1 while the tracer lives, and at 0 a multiplayer
// game looks for someone else.
void A_FusebotChase(mobj_t *actor) {
  if (LUA_CallAction("A_FusebotChase", actor)) return;
  actor->threshold = (actor->tracer && actor->tracer->health > 0) ? 1 : 0;

  if (!actor->tracer || !(actor->tracer->flags & MF_SHOOTABLE)) {
    if (!P_LookForPlayers(actor, true, true, 0)) {
      actor->momx = actor->momy = actor->momz = 0;
      SetState(actor, actor->info->spawnstate);
    }
    return;
  }
  if (multiplayer && !actor->threshold && P_LookForPlayers(actor, true, true, 0)) return;

  mobj_t *t = actor->tracer;
  actor->angle = R_PointToAngle2(actor->x, actor->y, t->x, t->y);
  const fixed_t d = XYDistance(actor, t);
  // The flat distance serves as the horizontal axis, so this angle is the pitch toward the tracer.
  // movedir holds it as a signed number until it is cast back below.
  actor->movedir = static_cast<INT32>(R_PointToAngle2(actor->x, actor->z, WrapAdd(actor->x, d), t->z));

  if (INT64{d} < INT64{actor->radius} + t->radius && INT64{actor->z} + actor->height >= t->z &&
      INT64{t->z} + t->height >= actor->z) {
    P_ExplodeMissile(actor);
    return;
  }

  const fixed_t dist3d = P_AproxDistance(d, WrapSub(t->z, actor->z));
  if (dist3d > P_Scaled(actor, actor->info->painchance)) {
    // Past the painchance distance the tracer is dropped, and the next call starts a new search.
    P_SetTarget(&actor->tracer, nullptr);
    return;
  }

  // reactiontime is a fuse: with an info value of 3, four calls take it from 0 to 3, 2, 1 and then
  // -42. That last value means launched, and the flight starts in the same call.
  if (actor->reactiontime == 0) {
    actor->reactiontime = actor->info->reactiontime;
    return;
  }
  if (actor->reactiontime > 1) {
    actor->reactiontime--;
    return;
  }
  if (actor->reactiontime == 1) {
    actor->reactiontime = -42;
    P_ActionSound(actor, actor->info->seesound);
  }
  if (actor->reactiontime != -42 || !t->player) return;

  const angle_t pitch = static_cast<angle_t>(actor->movedir);
  // 0xC000 is three quarters in fixed point, so a player with a normal speed of 36 is chased at
  // 27. The split by pitch and angle below keeps that total in any direction.
  const fixed_t speed = FixedMul(t->player->normalspeed, 0xC000);
  actor->momz = FixedMul(speed, Sin(pitch));
  const fixed_t horizontal = FixedMul(speed, Cos(pitch));
  actor->momx = FixedMul(horizontal, Cos(actor->angle));
  actor->momy = FixedMul(horizontal, Sin(actor->angle));

  // Faster beeps when close.
  INT32 n = dist3d >> 22;
  // The shift divides by 64 units: at 640 it beeps every 10 tics, and under 128 on every tic. The
  // minimum of 1 also prevents a modulo by zero.
  if (n < 1) n = 1;
  if (leveltime % n == 0) S_StartSound(actor, sfx_fusebt);
}
