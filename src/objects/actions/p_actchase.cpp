// The chase actions: the walking brain of the ground enemies and of the
// last boss, built on the stepping and searching of p_enemy.
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_shields.h"
#include "p_tick.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

using meleetest_t = boolean (*)(mobj_t *);

boolean HasShootableTarget(const mobj_t *actor) {
  return actor->target && (actor->target->flags & MF_SHOOTABLE);
}

// threshold counts down while the target lives and drops when it dies.
void CountThreshold(mobj_t *actor) {
  // Zero means no countdown is running. A missing target counts as a dead one, so a leftover count
  // can't hold up Relook, which does nothing while threshold is nonzero.
  if (!actor->threshold) return;
  if (!actor->target || actor->target->health <= 0) actor->threshold = 0;
  else actor->threshold--;
}

// In a multiplayer game a chaser that lost its target looks for another.
boolean Relook(mobj_t *actor) {
  // Callers must have checked that target is set, because the next line reads its health without a
  // null test. True means a new target was found, and callers then end the tic.
  if (!multiplayer || actor->threshold) return false;
  if (actor->target->health > 0 && P_CheckSight(actor, actor->target)) return false;
  return P_LookForPlayers(actor, true, false, 0);
}

// A step along movedir, or a new direction when the count ran out or the
// step failed.
void Walk(mobj_t *actor, fixed_t speed) {
  // The count drops before it is tested. From 2, two calls step and leave 1 and then 0; the third
  // reaches -1 and picks a direction without calling P_Move. A count of 0 after a step is what
  // opens the missile test in Chase.
  if (--actor->movecount < 0 || !P_Move(actor, speed)) P_NewChaseDir(actor);
}

// The opening every chaser shares: without a target worth shooting it looks
// for players (going back to its spawn state when it finds none, unless it
// only looks); after an attack it first picks a new direction. True when
// that ended the chaser's tic.
bool LostTargetOrJustAttacked(mobj_t *actor, bool lookonly) {
  if (!HasShootableTarget(actor)) {
    // The search runs even for a look-only chaser; lookonly just blocks the fall back to the spawn
    // state. A target found here is acted on at the next call, since this branch returns true
    // either way.
    if (!P_LookForPlayers(actor, true, false, 0) && !lookonly)
      P_SetMobjStateNF(actor, static_cast<statenum_t>(actor->info->spawnstate));
    return true;
  }
  if (actor->flags2 & MF2_JUSTATTACKED) {
    // Clearing the flag here limits the pause after an attack to one call.
    actor->flags2 &= ~MF2_JUSTATTACKED;
    P_NewChaseDir(actor);
    return true;
  }
  return false;
}

// What differs between the chasers that share Chase. The callers fill it with brace lists in field
// order, so moving or adding a field means changing each of them.
struct chaserules_t {
  meleetest_t melee;
  boolean allowmelee, allowmissile;
  boolean lookonly;  // without a target only look; never fall back to the spawn state
};

// One tic of a chaser: timers, turning, target upkeep, then melee, missile, a change of target,
// and last a step. The first stage that acts ends the call, so melee wins over a missile and an
// attacking chaser doesn't walk.
void Chase(mobj_t *actor, const chaserules_t &rules) {
  if (actor->reactiontime) actor->reactiontime--;
  CountThreshold(actor);
  P_TurnTowardMoveDir(actor);
  if (LostTargetOrJustAttacked(actor, rules.lookonly)) return;

  // A meleestate of zero means the type has no such attack, and the reach test is then skipped.
  // The sound is played before the state change because that change can remove the actor.
  if (rules.allowmelee && actor->info->meleestate && rules.melee(actor)) {
    P_ActionSound(actor, actor->info->attacksound);
    P_SetMobjState(actor, static_cast<statenum_t>(actor->info->meleestate));
    return;
  }

  // A missile waits until movecount is exactly zero, so shots fall between runs of steps and not
  // in the middle of one.
  if (rules.allowmissile && actor->info->missilestate && !actor->movecount && P_CheckMissileRange(actor)) {
    // The flag is written only if the actor survived the state change. The next call finds it in
    // LostTargetOrJustAttacked and turns away before attacking again.
    if (P_SetMobjState(actor, static_cast<statenum_t>(actor->info->missilestate)))
      actor->flags2 |= MF2_JUSTATTACKED;
    return;
  }

  if (Relook(actor)) return;
  Walk(actor, actor->info->speed);
}

boolean OnGround(const mobj_t *mo) {
  // The sum is taken in 64 bits because z plus height can exceed a 32-bit fixed_t near the edge of
  // the range.
  if (mo->eflags & MFE_VERTICALFLIP) return INT64{mo->z} + mo->height >= mo->ceilingz;
  return mo->z <= mo->floorz;
}

}  // namespace

void A_Chase(mobj_t *actor) {
  // A true result from the Lua hook replaces the built-in action, so nothing below runs. The other
  // actions open the same way.
  if (LUA_CallAction("A_Chase", actor)) return;
  // Bit 1 turns melee off and bit 2 turns missiles off, so 3 gives a chaser that just follows.
  // A_MinusDigging relies on this by writing 3 to var1 before its call.
  const INT32 flags = var1;
  Chase(actor, {P_CheckMeleeRange, !(flags & 1), !(flags & 2), false});
}

void A_FaceStabChase(mobj_t *actor) {
  if (LUA_CallAction("A_FaceStabChase", actor)) return;
  Chase(actor, {P_FaceStabCheckMeleeRange, true, true, false});
}

// Look-only: with no target it keeps its present state and searches again at the next call.
void A_SkiffChase(mobj_t *actor) {
  if (LUA_CallAction("A_SkiffChase", actor)) return;
  Chase(actor, {P_SkiffCheckMeleeRange, true, true, true});
}

// Neither searches nor attacks. It keeps stepping while the target is alive and in sight, and
// otherwise returns to the spawn state.
void A_SnapfishChomp(mobj_t *actor) {
  if (LUA_CallAction("A_SnapfishChomp", actor)) return;
  P_TurnTowardMoveDir(actor);
  if (HasShootableTarget(actor) && actor->target->health > 0 && P_CheckSight(actor, actor->target)) {
    Walk(actor, actor->info->speed);
    return;
  }
  P_SetMobjState(actor, static_cast<statenum_t>(actor->info->spawnstate));
}

// reactiontime counts the walking calls left before a charge: from 2, two calls walk and the third
// charges. The charge needs no target here; A_SharpSpin, which uses up the threshold set below,
// tests for one itself.
void A_SharpChase(mobj_t *actor) {
  if (LUA_CallAction("A_SharpChase", actor)) return;
  if (actor->health == 0) {
    P_SetMobjState(actor, static_cast<statenum_t>(actor->info->deathstate));
    return;
  }
  if (actor->reactiontime == 0) {
    // The charge.
    actor->threshold = actor->info->painchance;
    // threshold has to be set before this call, since entering a state can run its action at once
    // and that action may read it.
    if (!P_SetMobjState(actor, static_cast<statenum_t>(actor->info->missilestate))) return;
    P_ActionSound(actor, actor->info->attacksound);
    return;
  }
  actor->reactiontime--;
  P_TurnTowardMoveDir(actor);
  if (HasShootableTarget(actor)) {
    Walk(actor, actor->info->speed);
    return;
  }
  if (!P_LookForPlayers(actor, true, false, 0))
    P_SetMobjState(actor, static_cast<statenum_t>(actor->info->spawnstate));
}

// A threshold of 42 marks that the loss of the shield, held in tracer, has been dealt with, so the
// pain state is entered once. The same value makes Relook return at once, so an unshielded guard
// keeps its target until that target stops being shootable.
void A_GuardChase(mobj_t *actor) {
  if (LUA_CallAction("A_GuardChase", actor)) return;
  if (actor->reactiontime) actor->reactiontime--;

  const boolean shieldlives = actor->tracer && !P_MobjWasRemoved(actor->tracer) && actor->tracer->health > 0;
  if (!shieldlives && actor->threshold != 42) {
    // The shield is gone: the guard can be hurt now.
    P_SetTarget(&actor->tracer, nullptr);
    actor->threshold = 42;
    if (!P_SetMobjState(actor, static_cast<statenum_t>(actor->info->painstate))) return;
    // Set after the state change, when the actor is known to still exist.
    actor->flags |= MF_SPECIAL | MF_SHOOTABLE;
    return;
  }

  P_TurnTowardMoveDir(actor);
  if (!HasShootableTarget(actor)) {
    if (!P_LookForPlayers(actor, true, false, 0))
      P_SetMobjStateNF(actor, static_cast<statenum_t>(actor->info->spawnstate));
    return;
  }
  if (Relook(actor)) return;

  const fixed_t speed = (actor->flags & MF_AMBUSH) ? actor->info->speed * 2 : actor->info->speed;
  // Like Walk, but five is added to the count P_NewChaseDir leaves, which makes each run five
  // steps longer.
  if (--actor->movecount < 0 || !P_Move(actor, speed)) {
    P_NewChaseDir(actor);
    actor->movecount += 5;
  }

  // The shield follows its guard.
  mobj_t *shield = actor->tracer;
  // The shield's current state action is run by hand after the guard's step, so it works from the
  // guard's new position. The early returns above skip it for that tic.
  if (shield && !P_MobjWasRemoved(shield) && shield->state && shield->state->action) {
    const statenum_t row = static_cast<statenum_t>(shield->state - states);
    P_RunStateAction(shield, row, shield->state->var1, shield->state->var2);
  }
}

void A_TyrantChase(mobj_t *actor) {
  if (LUA_CallAction("A_TyrantChase", actor)) return;
  const INT32 fastest = var1, sound = var2;

  // Faster as it is hurt.
  if (actor->tics > 1 && fastest < actor->tics && actor->info->spawnhealth > 0) {
    const INT64 lo = fastest > 0 ? fastest : 0;
    // Scales the state's length between lo and its full tics by remaining health. With lo 2, tics
    // 10 and health 4 of 8 it gives 2 + 8 * 4 / 8 = 6. The 64-bit product can't overflow.
    INT64 tics = lo + (INT64{actor->tics} - lo) * actor->health / actor->info->spawnhealth;
    // With lo 0 the division can reach zero: 4 tics at health 1 of 8 gives 0, which is raised to
    // 1.
    actor->tics = static_cast<INT32>(tics < 1 ? 1 : tics);
  }

  if (actor->reactiontime) {
    // The sound below belongs to the step from 1 to 0, so it plays once per countdown. It picks
    // one of four ids in a row starting at sfx_bewar1, which must stay adjacent.
    actor->reactiontime--;
    if (!actor->reactiontime && actor->type == MT_DREADNOUGHT)
      S_StartSound(nullptr, static_cast<sfxenum_t>(sfx_bewar1 + P_RandomKey(4)));
  }

  CountThreshold(actor);
  P_TurnTowardMoveDir(actor);
  if (LostTargetOrJustAttacked(actor, false)) return;

  // The range test runs first, whatever movecount is, while Chase reaches it only at zero.
  // Swapping the two would change how often it is called.
  if (P_CheckMissileRange(actor) && !actor->movecount) {
    const INT32 full = actor->info->spawnhealth;
    // The lower the health, the likelier this attack. With a full health of 8 the draw lies
    // between 2 and 6, so at 7 or 8 it can't happen and at 2 or less it is certain. Distance to
    // the target plays no part beyond the missile range test.
    if (actor->info->meleestate && P_RandomRange(full / 4, static_cast<INT32>(INT64{full} * 3 / 4)) >= actor->health) {
      P_ActionSound(actor, actor->info->attacksound);
      if (P_SetMobjState(actor, static_cast<statenum_t>(actor->info->meleestate)))
        actor->flags2 |= MF2_JUSTATTACKED;
      return;
    }
    if (actor->info->missilestate) {
      if (P_SetMobjState(actor, static_cast<statenum_t>(actor->info->missilestate)))
        actor->flags2 |= MF2_JUSTATTACKED;
      return;
    }
  }

  if (Relook(actor)) return;
  Walk(actor, actor->info->speed);
  // The step may have removed the actor, so this must come before the sounds read it.
  if (P_MobjWasRemoved(actor)) return;

  P_ActionSound(actor, sound);
  if (actor->type != MT_DREADNOUGHT && actor->info->activesound && P_Random() <= 2)
    P_ActionSound(actor, actor->info->activesound);
}

// With mode 0 a failed search sends the actor to the state given in var2, once that number is
// checked. Any other mode leaves it where it is.
void A_SearchForPlayers(mobj_t *actor) {
  if (LUA_CallAction("A_SearchForPlayers", actor)) return;
  const INT32 mode = var1, state = var2;
  if (HasShootableTarget(actor)) return;
  if (P_LookForPlayers(actor, true, false, 0) || mode != 0) return;
  if (P_ActionStateValid("A_SearchForPlayers", state)) P_SetMobjStateNF(actor, static_cast<statenum_t>(state));
}

void A_ChickenCheck(mobj_t *actor) {
  if (LUA_CallAction("A_ChickenCheck", actor)) return;
  if (!OnGround(actor)) return;
  if (!actor->momx && !actor->momy && !actor->momz && actor->state &&
      actor->state - states > actor->info->seestate) {
    // Runs when the actor has come to rest in a state numbered after its see state. A_Chase may
    // itself change the state, but the see state set below overrides that unless the actor was
    // removed.
    A_Chase(actor);
    if (P_MobjWasRemoved(actor)) return;
    if (!P_SetMobjState(actor, static_cast<statenum_t>(actor->info->seestate))) return;
  }
  // Tested again because the chase or the new state may have lifted it off the ground. On the
  // ground each call cuts horizontal speed to a quarter, so 8 becomes 2.
  if (!OnGround(actor)) return;
  actor->momx >>= 2;
  actor->momy >>= 2;
}

void A_Boss7Chase(mobj_t *actor) {
  if (LUA_CallAction("A_Boss7Chase", actor)) return;
  if (actor->z != actor->floorz) return;

  // Keep drifting toward the waypoint it leapt to.
  if (actor->tracer &&
      P_AproxDistance(WrapSub(actor->tracer->x, actor->x), WrapSub(actor->tracer->y, actor->y)) >
          WrapSub(128 * FRACUNIT, actor->radius))
    P_InstaThrust(actor, R_PointToAngle2(actor->x, actor->y, actor->tracer->x, actor->tracer->y), FRACUNIT);

  // The flag is a one-time request that goes ahead of turning, walking and attacks. Clearing it
  // lets the next call carry on as usual.
  if (actor->flags2 & MF2_FRET) {
    if (!P_SetMobjState(actor, S_DARKPOD_DESTROYPLAT1)) return;
    S_StartSound(nullptr, sfx_vqm53);
    actor->flags2 &= ~MF2_FRET;
    return;
  }

  P_TurnTowardMoveDir(actor);

  // Someone is standing on its head.
  const INT64 top = INT64{actor->z} + actor->height;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i] || players[i].spectator) continue;
    const mobj_t *mo = players[i].mo;
    if (!mo || P_MobjWasRemoved(mo) || mo->health <= 0) continue;
    if (P_AproxDistance(WrapSub(mo->x, actor->x), WrapSub(mo->y, actor->y)) > actor->radius) continue;
    // The player's feet must be between 2 units below and 32 above the top: for a boss at height 0
    // and 100 units tall, between 98 and 132. The first match in slot order is enough.
    if (mo->z > top - 2 * FRACUNIT && mo->z < top + 32 * FRACUNIT) {
      if (!P_SetMobjState(actor, static_cast<statenum_t>(actor->info->meleestate))) return;
      S_StartSound(nullptr, sfx_begrnd);
      return;
    }
  }

  const boolean pinch = actor->health <= actor->info->damage;
  // At low health a hanging target is shot at once, ahead of the reactiontime wait. threshold
  // isn't touched, so the attack cycle resumes where it was.
  if (pinch && actor->target && actor->target->player && (actor->target->player->pflags & PF_ITEMHANG)) {
    A_FaceTarget(actor);
    if (!P_SetMobjState(actor, S_DARKPOD_SHOOT1)) return;
    actor->movecount = (P_Random() >> 1) + 35;
    return;
  }

  if (actor->reactiontime) actor->reactiontime--;
  // While reactiontime lasts the boss walks instead of attacking, and it steps on odd tics only,
  // which halves its pace.
  if (actor->reactiontime > 0) {
    if (multiplayer && actor->target &&
        (actor->target->health <= 0 || !P_CheckSight(actor, actor->target)) && P_BossTargetPlayer(actor, false))
      return;
    if (!(leveltime & 1)) return;
    if (--actor->movecount >= 0 && P_Move(actor, actor->info->speed)) return;
    P_NewChaseDir(actor);
    return;
  }

  INT32 attack = actor->threshold;
  // From 66 units up the first attack is skipped for the second. Storing the 1 keeps threshold in
  // line with the attack made.
  if (attack == 0 && actor->z >= 66 * FRACUNIT) attack = actor->threshold = 1;
  switch (attack) {
    case 0:  // the goop attack
      A_FaceTarget(actor);
      if (!P_SetMobjState(actor, static_cast<statenum_t>(actor->info->xdeathstate))) return;
      actor->movecount = P_Random() + 245;
      break;
    case 1:
      A_FaceTarget(actor);
      if (!P_SetMobjState(actor, S_DARKPOD_SHOOT1)) return;
      // P_Random gives 0 to 255, so the count is 35 to 162 at low health and 35 to 120 otherwise.
      actor->movecount = pinch ? (P_Random() >> 1) + 35 : P_Random() / 3 + 35;
      break;
    case 2:
      A_FaceTarget(actor);
      if (!P_SetMobjState(actor, static_cast<statenum_t>(actor->info->missilestate))) return;
      S_StartSound(nullptr, sfx_beflap);
      break;
    default:
      break;
  }
  // The attacks rotate 0, 1, 2 and back to 0. A value outside that range makes no attack this time
  // and restarts the cycle.
  actor->threshold = (attack >= 0 && attack < 3) ? (attack + 1) % 3 : 0;
}
