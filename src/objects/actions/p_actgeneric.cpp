// Generic actions for definition authors: spawning, turning, sounds,
// searches, flags, state jumps, custom values and actions run by proxy,
// all driven by the state row's var1 and var2.
#include "console.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobjthink.h"
#include "p_playerbody.h"
#include "p_tick.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

// State numbers come from definition data, so they are tested before the cast. Setting a state can
// remove the actor, which is why callers make this their last step.
void GotoState(mobj_t *actor, const char *action, INT32 state) {
  if (P_ActionStateValid(action, state)) P_SetMobjState(actor, static_cast<statenum_t>(state));
}

// The random angle of the angle actions: a 1/256 turn step clamped to the
// range given in whole degrees.
angle_t RandomAngleInRange(INT32 mindeg, INT32 maxdeg) {
  const angle_t lo = FixedAngle(FixedWrap(INT64{mindeg} * FRACUNIT));
  const angle_t hi = FixedAngle(FixedWrap(INT64{maxdeg} * FRACUNIT));
  // The +1 shifts the 256 random values to steps 1 to 256, and step 256 wraps to angle 0. A random
  // 63 gives 64 << 24, which is 90 degrees.
  angle_t r = (static_cast<angle_t>(P_Random()) + 1u) << 24;
  // Draws outside the range land on its ends instead of being drawn again, so the ends come up
  // more often than the angles between them. With the bounds swapped, the second test wins and the
  // result is the upper argument.
  if (r < lo) r = lo;
  if (r > hi) r = hi;
  return r;
}

// SF_NONE accepts anything of the right type, dead or alive. SF_TARGETABLE leaves out spectators,
// players with PF_INVIS, dead players and dead enemies.
enum searchfilter_t { SF_NONE, SF_TARGETABLE };

// The nearest (or farthest) live object of the type; ties keep the
// earlier object in the thinker ring.
mobj_t *FindObject(const mobj_t *actor, INT32 type, boolean farthest, searchfilter_t filter) {
  mobj_t *best = nullptr;
  fixed_t bestdist = 0;
  // A return inside the lambda skips just the object at hand; the walk goes on to the next one.
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->type != type) return;
    if (filter == SF_TARGETABLE) {
      if (mo->player && (mo->player->spectator || (mo->player->pflags & PF_INVIS) || mo->health <= 0)) return;
      // Objects that are neither players nor enemies pass the filter even at zero health.
      if ((mo->flags & MF_ENEMY) && mo->health <= 0) return;
    }
    // The distance is measured on the map plane, so a difference in height does not count.
    const fixed_t d = R_PointToDist2(actor->x, actor->y, mo->x, mo->y);
    if (!best || (farthest ? d > bestdist : d < bestdist)) {
      best = mo;
      bestdist = d;
    }
  });
  return best;
}

// Shared by the two find actions, which pass the address of the pointer to fill. It reads var1 and
// var2 itself, so it must run before anything else can change them. When nothing is found the old
// pointer stays as it was.
void FindInto(mobj_t *actor, mobj_t **slot, const char *name) {
  const INT32 type = var1, farthest = var2;
  CONS_Debug(DBG_ACTIONS, "%s called from object type %d, var1: %d, var2: %d\n", name, actor->type, type, farthest);
  mobj_t *found = FindObject(actor, type, farthest != 0, SF_TARGETABLE);
  if (found) {
    P_SetTarget(slot, found);
    CONS_Debug(DBG_ACTIONS, "%s: Found a target.\n", name);
  } else {
    CONS_Debug(DBG_ACTIONS, "%s: Unable to find the specified object to target.\n", name);
  }
}

// The custom-value arithmetic: 32-bit signed with wrap-around; division
// by 0 leaves the value, and the one quotient that cannot be represented
// (the most negative value divided by -1) wraps to itself.
INT32 CusValOp(INT32 d, INT32 v, INT32 op) {
  // With d = 10 and v = 3, op 1 gives 7, op 2 gives 13, op 3 gives 1, op 4 gives 3, op 5 gives 30,
  // and any other op simply stores 3. Working in 64 bits lets even the product of two extreme
  // values be formed before it wraps.
  switch (op) {
    case 1: return FixedWrap(INT64{d} - v);
    case 2: return FixedWrap(INT64{d} + v);
    case 3: return v ? FixedWrap(INT64{d} % v) : d;
    case 4: return v ? FixedWrap(INT64{d} / v) : d;
    case 5: return FixedWrap(INT64{d} * v);
    default: return v;
  }
}

boolean IsDebugging() { return cv_debug != 0; }

}  // namespace

void A_SpawnObjectAbsolute(mobj_t *actor) {
  if (LUA_CallAction("A_SpawnObjectAbsolute", actor)) return;
  // var1 packs x and y and the upper half of var2 holds z, as signed whole map units, so -64 is
  // written as 65472. The type takes the lower half of var2 and stays unsigned.
  const INT16 x = static_cast<INT16>(var1 >> 16), y = static_cast<INT16>(var1 & 65535);
  const INT16 z = static_cast<INT16>(var2 >> 16);
  const INT32 type = var2 & 65535;
  if (!P_ActionTypeValid("A_SpawnObjectAbsolute", type)) return;
  mobj_t *mo = P_SpawnMobj(INT32{x} * FRACUNIT, INT32{y} * FRACUNIT, INT32{z} * FRACUNIT, static_cast<mobjtype_t>(type));
  if (!mo) return;
  mo->angle = actor->angle;
  if (actor->eflags & MFE_VERTICALFLIP) mo->flags2 |= MF2_OBJECTFLIP;
}

void A_ChangeAngleRelative(mobj_t *actor) {
  if (LUA_CallAction("A_ChangeAngleRelative", actor)) return;
  // Equal bounds make the turn exact: with 90 and 90 each draw is clamped to 90 degrees. A random
  // number is still used up.
  actor->angle += RandomAngleInRange(var1, var2);
}

void A_ChangeAngleAbsolute(mobj_t *actor) {
  if (LUA_CallAction("A_ChangeAngleAbsolute", actor)) return;
  actor->angle = RandomAngleInRange(var1, var2);
}

void A_PlaySound(mobj_t *actor) {
  if (LUA_CallAction("A_PlaySound", actor)) return;
  const INT32 sound = var1;
  // The number comes from definition data and is tested before it can be used to look up a sound.
  if (sound < 0 || sound >= NUMSFX) {
    if (cv_debug) CONS_Alert(CONS_WARNING, "A_PlaySound: sound %d out of range\n", sound);
    return;
  }
  // With var2 at 0 the sound gets no origin, so it is not tied to the actor's place.
  P_ActionSound(var2 ? actor : nullptr, sound);
}

void A_FindTarget(mobj_t *actor) {
  if (LUA_CallAction("A_FindTarget", actor)) return;
  FindInto(actor, &actor->target, "A_FindTarget");
}

void A_FindTracer(mobj_t *actor) {
  if (LUA_CallAction("A_FindTracer", actor)) return;
  FindInto(actor, &actor->tracer, "A_FindTracer");
}

void A_SetRandomTics(mobj_t *actor) {
  if (LUA_CallAction("A_SetRandomTics", actor)) return;
  actor->tics = P_RandomRange(var1, var2);
}

void A_ChangeColorRelative(mobj_t *actor) {
  if (LUA_CallAction("A_ChangeColorRelative", actor)) return;
  if (var1) {
    // Colours add up in 8 bits and wrap: 250 and 10 give 4. When var1 is set, var2 is ignored, and
    // without a target the colour stays.
    if (actor->target) actor->color = static_cast<UINT8>(actor->color + actor->target->color);
  } else {
    actor->color = static_cast<UINT8>(actor->color + var2);
  }
}

void A_ChangeColorAbsolute(mobj_t *actor) {
  if (LUA_CallAction("A_ChangeColorAbsolute", actor)) return;
  if (var1) {
    if (actor->target) actor->color = actor->target->color;
  } else {
    actor->color = static_cast<UINT8>(var2);
  }
}

void A_ZThrust(mobj_t *actor) {
  if (LUA_CallAction("A_ZThrust", actor)) return;
  const INT32 speed = var1, mode = var2;
  // A zero speed is only reported. The steps below still run, so such a call can serve to stop
  // sideways movement.
  if (!speed) CONS_Debug(DBG_ACTIONS, "A_ZThrust: Var1 not specified!\n");
  if (mode & 65535) actor->momx = actor->momy = 0;
  // Moves the object by the smallest fixed-point step, away from the surface it rests on, before
  // it is given its vertical speed.
  actor->z = (actor->eflags & MFE_VERTICALFLIP) ? WrapSub(actor->z, 1) : WrapAdd(actor->z, 1);
  P_SetObjectMomZ(actor, FixedWrap(INT64{speed} * FRACUNIT), (mode >> 16) == 0);
}

void A_SetTargetsTarget(mobj_t *actor) {
  if (LUA_CallAction("A_SetTargetsTarget", actor)) return;
  const INT32 from = var1, take = var2;
  // var1 chooses which of the actor's pointers to follow and later overwrite, var2 which pointer
  // to read at the other end. With 0 and 1 the actor's target becomes its target's tracer.
  const mobj_t *start = from ? actor->tracer : actor->target;
  if (!start || P_MobjWasRemoved(start)) return;
  mobj_t *reached = take ? start->tracer : start->target;
  // The object reached may already be on its way out, so its thinker must still be that of a live
  // object before the actor takes a reference to it.
  if (!reached || P_MobjWasRemoved(reached) || !P_IsMobjThinker(&reached->thinker)) return;
  P_SetTarget(from ? &actor->tracer : &actor->target, reached);
}

void A_SetObjectFlags(mobj_t *actor) {
  if (LUA_CallAction("A_SetObjectFlags", actor)) return;
  const INT32 bits = var1, mode = var2;
  // Some flags decide which lists an object is linked into. It has to be unlinked under the old
  // flags and linked again under the new ones, or it would be left in a list its flags no longer
  // name.
  P_UnsetThingPosition(actor);
  if (sector_list) {
    P_DelSeclist(sector_list);
    // The pointer is cleared along with the list, so that relinking does not pick up freed nodes.
    sector_list = nullptr;
  }
  // With flags 6 and bits 3, mode 2 gives 7, mode 1 gives 4, and any other mode replaces the flags
  // with 3.
  if (mode == 2) actor->flags |= bits;
  else if (mode == 1) actor->flags &= ~bits;
  else actor->flags = bits;
  P_SetThingPosition(actor);
}

void A_SetObjectFlags2(mobj_t *actor) {
  if (LUA_CallAction("A_SetObjectFlags2", actor)) return;
  const INT32 bits = var1, mode = var2;
  if (mode == 2) actor->flags2 |= bits;
  else if (mode == 1) actor->flags2 &= ~bits;
  else actor->flags2 = bits;
}

void A_RandomState(mobj_t *actor) {
  if (LUA_CallAction("A_RandomState", actor)) return;
  const INT32 a = var1, b = var2;
  // One random bit gives both states an even chance. If the state drawn is not valid, the actor
  // stays where it is; the other one is not tried.
  GotoState(actor, "A_RandomState", (P_Random() & 1) ? a : b);
}

void A_RandomStateRange(mobj_t *actor) {
  if (LUA_CallAction("A_RandomStateRange", actor)) return;
  const INT32 lo = var1, hi = var2;
  GotoState(actor, "A_RandomStateRange", P_RandomRange(lo, hi));
}

void A_DualAction(mobj_t *actor) {
  if (LUA_CallAction("A_DualAction", actor)) return;
  const INT32 first = var1, second = var2;
  CONS_Debug(DBG_ACTIONS, "A_DualAction called from object type %d, var1: %d, var2: %d\n", actor->type, first,
             second);
  // Both states are tested before either action runs, so a bad second number also keeps the first
  // action from running.
  if (!P_ActionStateValid("A_DualAction", first) || !P_ActionStateValid("A_DualAction", second)) return;

  CONS_Debug(DBG_ACTIONS, "A_DualAction: Calling First Action (state %d)...\n", first);
  P_RunStateAction(actor, static_cast<statenum_t>(first), states[first].var1, states[first].var2);
  // The first action may have removed the actor, and the second must not run on a removed object.
  if (P_MobjWasRemoved(actor)) return;
  CONS_Debug(DBG_ACTIONS, "A_DualAction: Calling Second Action (state %d)...\n", second);
  P_RunStateAction(actor, static_cast<statenum_t>(second), states[second].var1, states[second].var2);
}

void A_RemoteAction(mobj_t *actor) {
  if (LUA_CallAction("A_RemoteAction", actor)) return;
  const INT32 which = var1, state = var2;
  mobj_t *oldtarget = actor->target;
  // P_SetTarget below drops the actor's reference to the old target. The extra count keeps that
  // object in memory until it can be restored, so each way out of this function must give the
  // count back.
  if (oldtarget) oldtarget->thinker.references++;  // held across the call

  // A var1 of 0 or more is a type to search for, and -2 means the tracer. Any other negative
  // number leaves the present target in place.
  if (which >= 0) {
    mobj_t *found = FindObject(actor, which, state == 0, SF_NONE);
    if (!found) {
      CONS_Debug(DBG_ACTIONS, "A_RemoteAction: Unable to find the specified object to target.\n");
      if (oldtarget) oldtarget->thinker.references--;
      return;
    }
    CONS_Debug(DBG_ACTIONS, "A_RemoteAction: Found a target.\n");
    P_SetTarget(&actor->target, found);
  } else if (which == -2) {
    P_SetTarget(&actor->target, actor->tracer);
  }

  // The tracer may have been null, in which case no action runs and the old target is simply
  // restored.
  if (actor->target && P_ActionStateValid("A_RemoteAction", state)) {
    const state_t &row = states[state];
    CONS_Debug(DBG_ACTIONS, "A_RemoteAction: Calling action on %p\nvar1 is %d\nvar2 is %d\n",
               static_cast<void *>(actor->target), row.var1, row.var2);
    P_RunStateAction(actor->target, static_cast<statenum_t>(state), row.var1, row.var2);
  }

  // A row that removed the actor must not give it its old target back: a
  // removed object never lets go of its references again.
  if (!P_MobjWasRemoved(actor)) P_SetTarget(&actor->target, oldtarget);
  // Released after the restore, so the old target is never without a reference in between.
  if (oldtarget) oldtarget->thinker.references--;
}

void A_ToggleFlameJet(mobj_t *actor) {
  if (LUA_CallAction("A_ToggleFlameJet", actor)) return;
  // threshold is the length of the pause and movecount the length of the burst, both in tics. A
  // zero leaves the duration the state already has.
  if (actor->flags2 & MF2_FIRING) {
    actor->flags2 &= ~MF2_FIRING;
    if (actor->threshold) actor->tics = actor->threshold;
  } else {
    actor->flags2 |= MF2_FIRING;
    if (actor->movecount) actor->tics = actor->movecount;
  }
}

void A_GhostMe(mobj_t *actor) {
  if (LUA_CallAction("A_GhostMe", actor)) return;
  P_SpawnGhostMobj(actor);
}

void A_SetObjectState(mobj_t *actor) {
  if (LUA_CallAction("A_SetObjectState", actor)) return;
  const INT32 state = var1;
  mobj_t *mo = var2 ? actor->tracer : actor->target;
  if (!mo) {
    if (IsDebugging()) CONS_Printf("A_SetObjectState: No target to change state!\n");
    return;
  }
  // Dead objects are left alone, so the jump cannot pull them out of their death states.
  if (mo->health <= 0 || !P_ActionStateValid("A_SetObjectState", state)) return;
  if (mo->player) P_SetPlayerMobjState(mo, static_cast<statenum_t>(state));
  else P_SetMobjState(mo, static_cast<statenum_t>(state));
}

void A_KnockBack(mobj_t *actor) {
  if (LUA_CallAction("A_KnockBack", actor)) return;
  mobj_t *mo = var1 ? actor->tracer : actor->target;
  if (!mo) {
    if (IsDebugging()) CONS_Printf("A_KnockBack: No target!\n");
    return;
  }
  // Negating in 64 bits keeps the most negative momentum from overflowing. Vertical movement is
  // not touched.
  mo->momx = FixedWrap(-INT64{mo->momx});
  mo->momy = FixedWrap(-INT64{mo->momy});
}

void A_RingDrain(mobj_t *actor) {
  if (LUA_CallAction("A_RingDrain", actor)) return;
  const INT32 rings = var1;
  if (!actor->target || !actor->target->player) {
    if (IsDebugging()) CONS_Printf("A_RingDrain: No player targeted!\n");
    return;
  }
  // A player's health is the ring count plus one. Health 31 means 30 rings, so a drain of 50 takes
  // 30 and a drain of 10 takes 10.
  const INT32 have = FixedWrap(INT64{actor->target->health} - 1);
  // 32-bit wrap-around, as the game's own arithmetic: a drain of INT_MIN
  // from definition data must not overflow.
  P_GivePlayerRings(actor->target->player, FixedWrap(-INT64{rings < have ? rings : have}));
}

void A_MissileSplit(mobj_t *actor) {
  if (LUA_CallAction("A_MissileSplit", actor)) return;
  const INT32 type = var1, shift = var2;
  if (!P_ActionTypeValid("A_MissileSplit", type)) return;
  // An upside-down actor fires from its top edge, which is its underside in flipped gravity.
  const fixed_t z = (actor->eflags & MFE_VERTICALFLIP) ? WrapAdd(actor->z, actor->height) : actor->z;
  P_SpawnAlteredDirectionMissile(actor, static_cast<mobjtype_t>(type), actor->x, actor->y, z, shift);
}

void A_CheckRandom(mobj_t *actor) {
  if (LUA_CallAction("A_CheckRandom", actor)) return;
  INT32 divisor = var1;
  const INT32 state = var2;
  // A divisor of zero would make the remainder below undefined, so zero and negative values end
  // the action.
  if (divisor <= 0) return;
  if (divisor > 100) divisor = 100;

  // Unsigned addition may wrap freely where signed addition would overflow.
  UINT32 sum = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i] || !players[i].mo) continue;
    const mobj_t *mo = players[i].mo;
    sum += static_cast<UINT32>(WrapAbs(mo->x)) + static_cast<UINT32>(WrapAbs(mo->y)) +
           static_cast<UINT32>(WrapAbs(mo->z));
  }
  const INT32 s = static_cast<INT32>(sum);
  // A sum of 123456 leaves 3456; with a random 44 that makes 3500, which a divisor of 50 divides
  // evenly, so the jump is taken. The sum can turn negative in the cast, but a test for remainder
  // 0 works for either sign.
  const INT32 r = s % 10000 + P_Random();
  if (r % divisor == 0) GotoState(actor, "A_CheckRandom", state);
}

void A_CheckTargetRings(mobj_t *actor) {
  if (LUA_CallAction("A_CheckTargetRings", actor)) return;
  const INT32 rings = var1, state = var2;
  if (!actor->target || !actor->target->player) return;
  if (actor->target->player->health >= rings) GotoState(actor, "A_CheckTargetRings", state);
}

void A_CheckRings(mobj_t *actor) {
  if (LUA_CallAction("A_CheckRings", actor)) return;
  const INT32 rings = var1, state = var2;
  // Summed in 64 bits, so large counts cannot overflow before the comparison.
  INT64 sum = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) sum += INT64{players[i].health} - 1;
  if (sum >= rings) GotoState(actor, "A_CheckRings", state);
}

void A_CheckTotalRings(mobj_t *actor) {
  if (LUA_CallAction("A_CheckTotalRings", actor)) return;
  const INT32 rings = var1, state = var2;
  INT64 sum = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) sum += players[i].totalring;
  if (sum >= rings) GotoState(actor, "A_CheckTotalRings", state);
}

void A_CheckHealth(mobj_t *actor) {
  if (LUA_CallAction("A_CheckHealth", actor)) return;
  // Jumps when health has fallen to var1 or lower, while the two custom-value checks that follow
  // jump at var1 or higher.
  if (actor->health <= var1) GotoState(actor, "A_CheckHealth", var2);
}

void A_CheckCustomValue(mobj_t *actor) {
  if (LUA_CallAction("A_CheckCustomValue", actor)) return;
  if (actor->cusval >= var1) GotoState(actor, "A_CheckCustomValue", var2);
}

void A_CheckCusValMemo(mobj_t *actor) {
  if (LUA_CallAction("A_CheckCusValMemo", actor)) return;
  if (actor->cvmem >= var1) GotoState(actor, "A_CheckCusValMemo", var2);
}

void A_SetCustomValue(mobj_t *actor) {
  if (LUA_CallAction("A_SetCustomValue", actor)) return;
  const INT32 v = var1, op = var2;
  if (IsDebugging()) CONS_Printf("Init custom value is %d\n", actor->cusval);
  if (op == 4 && v == 0) return;
  actor->cusval = CusValOp(actor->cusval, v, op);
  if (IsDebugging()) CONS_Printf("New custom value is %d\n", actor->cusval);
}

void A_UseCusValMemo(mobj_t *actor) {
  if (LUA_CallAction("A_UseCusValMemo", actor)) return;
  const INT32 into = var1, op = var2;
  // The value changed is also the left operand: cusval 10 and cvmem 3 with op 1 leave cusval at 7
  // and cvmem at 3. A var1 other than 0 or 1 does nothing.
  if (into == 0) actor->cusval = CusValOp(actor->cusval, actor->cvmem, op);
  else if (into == 1) actor->cvmem = CusValOp(actor->cvmem, actor->cusval, op);
}

void A_RelayCustomValue(mobj_t *actor) {
  if (LUA_CallAction("A_RelayCustomValue", actor)) return;
  const INT32 which = var1, op = var2;
  mobj_t *mo = (which >> 16) ? actor->tracer : actor->target;
  if (!mo) return;
  // The lower half of var1 is a constant from 1 to 65535, and 0 stands for the actor's own value.
  // With var1 at 65536 + 5 and var2 at 2, the tracer's value grows by 5.
  const INT32 operand = (which & 65535) ? (which & 65535) : actor->cusval;
  mo->cusval = CusValOp(mo->cusval, operand, op);
}

void A_CusValAction(mobj_t *actor) {
  if (LUA_CallAction("A_CusValAction", actor)) return;
  const INT32 state = var1, mode = var2;
  if (!P_ActionStateValid("A_CusValAction", state)) return;
  const state_t &row = states[state];
  INT32 v1, v2;
  // The chosen values are passed along with the call instead of being written to the row, because
  // the states table is shared by every object that uses that state.
  switch (mode) {
    case 1: v1 = row.var1; v2 = actor->cusval; break;
    case 2: v1 = actor->cusval; v2 = actor->cvmem; break;
    case 3: v1 = actor->cvmem; v2 = actor->cusval; break;
    case 4: v1 = actor->cvmem; v2 = row.var2; break;
    case 5: v1 = row.var1; v2 = actor->cvmem; break;
    default: v1 = actor->cusval; v2 = row.var2; break;
  }
  P_RunStateAction(actor, static_cast<statenum_t>(state), v1, v2);
}

void A_ForceStop(mobj_t *actor) {
  if (LUA_CallAction("A_ForceStop", actor)) return;
  actor->momx = actor->momy = 0;
  if (var1 == 0) actor->momz = 0;
}

void A_ForceWin(mobj_t *actor) {
  if (LUA_CallAction("A_ForceWin", actor)) return;
  boolean anyone = false;
  // Someone must still be able to finish: a player with health or, in a net or multiplayer game,
  // one with lives or continues left. Otherwise nobody exits.
  for (INT32 i = 0; i < MAXPLAYERS && !anyone; i++) {
    if (!playeringame[i]) continue;
    if (players[i].health > 0) anyone = true;
    else if ((netgame || multiplayer) && (players[i].lives > 0 || players[i].continues > 0)) anyone = true;
  }
  if (!anyone) return;
  for (INT32 i = 0; i < MAXPLAYERS; i++) P_DoPlayerExit(&players[i]);
}

void A_SpikeRetract(mobj_t *actor) {
  if (LUA_CallAction("A_SpikeRetract", actor)) return;
  if (actor->flags & MF_NOBLOCKMAP) return;
  if (var1) {
    // MF_SOLID goes on first because the position check is made for its effect on whatever already
    // stands in the spikes. Its result is not used.
    actor->flags |= MF_SOLID;
    P_CheckPosition(actor, actor->x, actor->y);
  } else {
    actor->flags &= ~MF_SOLID;
  }
}

// No Lua replacement: the info-state jumps must stay what they are.
void A_InfoState(mobj_t *actor) {
  const INT32 which = var1;
  const mobjinfo_t *info = actor->info;
  INT32 state;
  switch (which) {
    case 0: state = info->spawnstate; break;
    case 1: state = info->seestate; break;
    case 2: state = info->meleestate; break;
    case 3: state = info->missilestate; break;
    case 4: state = info->deathstate; break;
    case 5: state = info->xdeathstate; break;
    case 6: state = info->raisestate; break;
    default: return;
  }
  if (!P_ActionStateValid("A_InfoState", state)) return;
  // Entering a state runs its action. Without this test a state whose action jumps to that same
  // state would call itself without end.
  if (actor->state == &states[state]) return;
  P_SetMobjState(actor, static_cast<statenum_t>(state));
}

void A_Repeat(mobj_t *actor) {
  if (LUA_CallAction("A_Repeat", actor)) return;
  const INT32 count = var1, state = var2;
  INT32 c = actor->extravalue2;
  // With a count of 3 the counter goes to 2 and jumps, to 1 and jumps, then to 0 and falls
  // through, so the looped states run three times. At 0 the next visit starts afresh, and a larger
  // leftover is cut to the count. A count of 0 or less never jumps.
  if (c == 0 || c > count) c = count;
  actor->extravalue2 = FixedWrap(INT64{c} - 1);
  if (actor->extravalue2 > 0) GotoState(actor, "A_Repeat", state);
}

void A_SetScale(mobj_t *actor) {
  if (LUA_CallAction("A_SetScale", actor)) return;
  const INT32 scale = var1, mode = var2;
  if (scale <= 0) {
    if (IsDebugging()) CONS_Printf("A_SetScale: Valid scale not specified!\n");
    return;
  }
  mobj_t *mo = actor;
  // The upper half of var2 picks whom to scale: 1 the target, 2 the tracer, anything else the
  // actor itself.
  if ((mode >> 16) == 1) mo = actor->target;
  else if ((mode >> 16) == 2) mo = actor->tracer;
  if (!mo) {
    if (IsDebugging()) CONS_Printf("A_SetScale: No target!\n");
    return;
  }
  mo->destscale = scale;
  // A nonzero lower half sets only destscale, so the size is not changed at once.
  if (!(mode & 65535)) P_SetScale(mo, scale);
}

void A_RemoteDamage(mobj_t *actor) {
  if (LUA_CallAction("A_RemoteDamage", actor)) return;
  const INT32 which = var1, how = var2;
  mobj_t *mo = actor;
  mobj_t *source = nullptr;
  if (which == 1) {
    mo = actor->target;
    source = actor;
  } else if (which == 2) {
    mo = actor->tracer;
    source = actor;
  }
  if (!mo) {
    if (IsDebugging()) CONS_Printf("A_RemoteDamage: No target!\n");
    return;
  }
  // Killing a player goes through heavy damage instead of P_KillMobj, and removal skips players
  // altogether, since a player still needs its body object. Any other var2 does 1 point of damage.
  // When the actor acts on itself, no source is named.
  if (how == 1) {
    if (mo->player) P_DamageMobj(mo, source, source, 10000);
    else P_KillMobj(mo, source, source);
  } else if (how == 2) {
    if (!mo->player) P_RemoveMobj(mo);
  } else {
    P_DamageMobj(mo, source, source, 1);
  }
}

void A_SpawnFreshCopy(mobj_t *actor) {
  if (LUA_CallAction("A_SpawnFreshCopy", actor)) return;
  mobj_t *copy = P_SpawnMobj(actor->x, actor->y, actor->z, actor->type);
  if (!copy) return;
  copy->angle = actor->angle;
  P_SetScale(copy, actor->scale);
  // destscale is copied as well as the scale, so a copy of an object in the middle of growing has
  // the same final size.
  copy->destscale = actor->destscale;
  P_SetTarget(&copy->target, actor->target);
  P_SetTarget(&copy->tracer, actor->tracer);
  P_ActionSound(copy, copy->info->seesound);
}
