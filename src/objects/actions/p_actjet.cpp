// The flying jet enemies: the shared chase of the bomber and the gunner,
// their hovering, and their shots.
#include "d_net.h"
#include "g_game.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_geometry.h"

namespace {

// The height the jet hovers over: a water surface it flies close above,
// else its floor.
fixed_t JetFloor(const mobj_t *jet) {
  // The water counts while the jet is at or above its bottom and higher than 256 scaled units
  // below its surface: with the surface at 500, a jet at 300 uses the water and one at 200 the
  // floor.
  if (jet->z >= jet->waterbottom && jet->watertop > jet->floorz &&
      INT64{jet->z} > INT64{jet->watertop} - P_Scaled(jet, 256))
    return jet->watertop;
  return jet->floorz;
}

// The jet sits 32 units above its floor and still fits under its ceiling.
boolean NearFloor(const mobj_t *jet, fixed_t floor) {
  // True for a jet lower than 32 units over the floor, if it would fit at that height: over floor
  // 0 a jet 48 tall needs a ceiling of at least 80. At exactly 32 units the test is false, so a
  // settled jet is not moved again.
  const INT64 above = INT64{floor} + P_Scaled(jet, 32);
  return floor > INT64{jet->z} - P_Scaled(jet, 32) && above + jet->height <= jet->ceilingz;
}

fixed_t Distance3D(const mobj_t *a, const mobj_t *b) {
  return P_AproxDistance(P_AproxDistance(WrapSub(b->x, a->x), WrapSub(b->y, a->y)), WrapSub(b->z, a->z));
}

// The hover of the bomber and the gunner: near its floor without a target
// it settles 32 units over it; with a target it can hurt it dodges the
// floor and ceiling ahead; otherwise it looks for players, and goes back to
// its spawn state when it finds none.
void JetHover(mobj_t *actor, fixed_t floor) {
  if (!actor->target && NearFloor(actor, floor)) actor->z = WrapAdd(floor, P_Scaled(actor, 32));

  if (actor->target && (actor->target->flags & MF_SHOOTABLE)) {
    // Dodge the floor and ceiling ahead.
    const subsector_t *ss = R_PointInSubsector(WrapAdd(actor->x, actor->momx), WrapAdd(actor->y, actor->momy));
    if (!ss || !ss->sector) return;
    const sector_t *sec = ss->sector;
    const fixed_t dodge = P_Scaled(actor, 5);
    if (sec->ceilingheight < INT64{actor->z} + actor->height)
      actor->momz = WrapSub(actor->momz, dodge);
    else if (actor->z < sec->floorheight)
      actor->momz = WrapAdd(actor->momz, dodge);
    return;
  }
  // The last step, because the state change may remove the actor.
  if (!P_LookForPlayers(actor, true, false, 0))
    P_SetMobjState(actor, static_cast<statenum_t>(actor->info->spawnstate));
}

}  // namespace

void A_AeroChase(mobj_t *actor) {
  if (LUA_CallAction("A_AeroChase", actor)) return;
  if (actor->flags & MF_AMBUSH) return;
  // This countdown is the wait between shots. It runs only while the jet chases, so the think
  // actions must keep calling the chase for it to end.
  if (actor->reactiontime) actor->reactiontime--;

  // True for 8 of the 256 random values, so about one call in 32 halves the speed.
  if ((P_Random() & 0x1F) == 1) {
    actor->momx /= 2;
    actor->momy /= 2;
    actor->momz /= 2;
  }

  const fixed_t floor = JetFloor(actor);
  // Bounces at half speed: a fall of 8 becomes a climb of 4.
  if (actor->momz && NearFloor(actor, floor)) actor->momz = FixedWrap(-INT64{actor->momz} / 2);

  if (!actor->target || !(actor->target->flags & MF_SHOOTABLE)) {
    if (!P_LookForPlayers(actor, true, false, 0)) {
      actor->momx = actor->momy = actor->momz = 0;
      P_SetMobjState(actor, static_cast<statenum_t>(actor->info->spawnstate));
    }
    return;
  }

  // threshold counts the calls for which the jet sticks to its target before a multiplayer game
  // may switch it. A dead target ends that at once.
  if (actor->threshold) {
    if (actor->target->health <= 0) actor->threshold = 0;
    else actor->threshold--;
  }

  actor->angle = R_PointToAngle2(actor->x, actor->y, actor->target->x, actor->target->y);

  if ((multiplayer || netgame) && !actor->threshold &&
      (actor->target->health <= 0 || !P_CheckSight(actor, actor->target)) &&
      P_LookForPlayers(actor, true, false, 0))
    return;

  const fixed_t far = P_Scaled(actor, 3072);
  // A distant target is given up only if another player is found within range; otherwise the chase
  // goes on.
  if (Distance3D(actor, actor->target) > far && P_LookForPlayers(actor, true, false, far)) return;

  const INT32 speed = ultimatemode ? actor->info->speed / 2 : actor->info->speed / 4;
  P_Thrust(actor, actor->angle, FixedMul(speed, actor->scale));

  // The jet aims above the target's head: for a target at 0 that is 48 tall, 80 units, or 112 in
  // ultimate mode. It speeds up or down by half a unit a call.
  const INT64 above = INT64{actor->target->z} + actor->target->height + P_Scaled(actor, ultimatemode ? 64 : 32);
  const fixed_t lift = FixedMul(FRACUNIT / 2, actor->scale);
  actor->momz = actor->z < above ? WrapAdd(actor->momz, lift) : WrapSub(actor->momz, lift);
}

void A_AerobThink(mobj_t *actor) {
  if (LUA_CallAction("A_AerobThink", actor)) return;
  const fixed_t floor = JetFloor(actor);

  if (actor->target) {
    A_AeroChase(actor);
    if (P_MobjWasRemoved(actor)) return;
    // The target is read again because the chase may have changed it.
    const mobj_t *t = actor->target;
    if (t && INT64{actor->z} - actor->floorz > P_Scaled(actor, 32) && P_AerobCheckMeleeRange(actor) &&
        !actor->reactiontime && t->z >= t->floorz) {
      P_ActionSound(actor, actor->info->attacksound);
      // raisestate holds an object type here, not a state, so it is tested as a type.
      const INT32 type = actor->info->raisestate;
      if (P_ActionTypeValid("A_AerobThink", type)) {
        mobj_t *bomb = P_SpawnMobj(actor->x, actor->y, WrapSub(actor->z, P_Scaled(actor, 32)),
                                   static_cast<mobjtype_t>(type));
        if (bomb) {
          P_SetTarget(&bomb->target, actor);
          bomb->destscale = actor->scale;
          P_SetScale(bomb, actor->scale);
        }
      }
      actor->reactiontime = TICRATE;
    }
  }
  JetHover(actor, floor);
}

void A_AerogThink(mobj_t *actor) {
  if (LUA_CallAction("A_AerogThink", actor)) return;
  const fixed_t floor = JetFloor(actor);

  if (actor->target) {
    // Chases on 223 of 256 draws, and whenever the wait is not over, since the chase is what
    // counts it down.
    if (P_Random() > 32 || actor->reactiontime) {
      A_AeroChase(actor);
    } else if (!P_SetMobjState(actor, static_cast<statenum_t>(actor->info->missilestate))) {
      return;
    }
    if (P_MobjWasRemoved(actor)) return;
  }
  JetHover(actor, floor);
}

void A_AerogShoot(mobj_t *actor) {
  if (LUA_CallAction("A_AerogShoot", actor)) return;
  mobj_t *t = actor->target;
  if (!t || actor->reactiontime) return;
  const fixed_t d = P_AproxDistance(WrapSub(t->x, actor->x), WrapSub(t->y, actor->y));
  // Fires only between 64 units and painchance, which serves here as the longest range in whole
  // units.
  if (d > P_Scaled(actor, actor->info->painchance) || d < P_Scaled(actor, 64)) return;
  const INT32 type = actor->info->raisestate;
  if (!P_ActionTypeValid("A_AerogShoot", type)) return;

  A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor) || !actor->target) return;
  P_SpawnMissile(actor, actor->target, static_cast<mobjtype_t>(type));
  // The type's reactiontime counts in steps of two seconds, or one in ultimate mode: a value of 3
  // waits 6 * TICRATE chase calls.
  actor->reactiontime = FixedWrap(INT64{actor->info->reactiontime} * (ultimatemode ? TICRATE : 2 * TICRATE));
  P_ActionSound(actor, actor->info->attacksound);
}

void A_ShootBullet(mobj_t *actor) {
  if (LUA_CallAction("A_ShootBullet", actor)) return;
  mobj_t *t = actor->target;
  // Unlike A_AerogShoot, the range includes height, and there is neither a shortest distance nor a
  // wait between shots.
  if (!t || Distance3D(actor, t) > P_Scaled(actor, actor->info->painchance)) return;
  const INT32 type = actor->info->raisestate;
  if (!P_ActionTypeValid("A_ShootBullet", type)) return;

  A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor) || !actor->target) return;
  P_SpawnMissile(actor, actor->target, static_cast<mobjtype_t>(type));
  P_ActionSound(actor, actor->info->attacksound);
}
