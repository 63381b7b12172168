// Attack actions that enemies and bosses share: lobbed, straight and
// muzzle shots, homing flight, charges, the boss death explosions and
// dropped mines.
#include "console.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobj.h"
#include "p_tick.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

fixed_t Cos(angle_t a) { return finecosine[a >> ANGLETOFINESHIFT]; }
fixed_t Sin(angle_t a) { return finesine[a >> ANGLETOFINESHIFT]; }

// After a shot, an ordinary enemy waits before the next one.
void FiringDelay(mobj_t *actor) {
  // Bosses keep whatever reactiontime they have, so their pacing must come from somewhere else
  // than this delay.
  if (actor->flags & MF_BOSS) return;
  // The table value counts steps of 2 * TICRATE tics, or of TICRATE in ultimatemode: an info value
  // of 3 waits 6 * TICRATE tics normally and 3 * TICRATE in ultimatemode.
  actor->reactiontime = FixedWrap(INT64{actor->info->reactiontime} * (ultimatemode ? TICRATE : 2 * TICRATE));
}

// The height of a shot, offset in whole units from the bottom (flipped:
// from the top).
fixed_t ShotZ(const mobj_t *actor, INT32 units) {
  const fixed_t off = P_Scaled(actor, units);
  // With z at 0, a height of 64 and an offset of 48 at normal scale, the shot starts at 48
  // normally and at 16 when flipped.
  if (actor->eflags & MFE_VERTICALFLIP) return WrapSub(WrapAdd(actor->z, actor->height), off);
  return WrapAdd(actor->z, off);
}

mobj_t *FireShot(mobj_t *actor, const char *name) {
  // Both parameters are copied before A_FaceTarget runs, because var1 and var2 are shared by the
  // actions and a nested one may overwrite them, as A_RockSpawn does with var1.
  const INT32 type = var1, offset = var2;
  if (!actor->target || !P_ActionTypeValid(name, type)) return nullptr;
  A_FaceTarget(actor);
  // A_FaceTarget can hand over to a Lua script, which may remove the actor or clear its target, so
  // both are tested again before use.
  if (P_MobjWasRemoved(actor) || !actor->target) return nullptr;
  // var2 shifts the shot from a base of 48 units: 0 fires at 48, -16 at 32. The sum is taken in 64
  // bits so that an extreme var2 wraps instead of overflowing.
  mobj_t *shot = P_SpawnXYZMissile(actor, actor->target, static_cast<mobjtype_t>(type), actor->x, actor->y,
                                   ShotZ(actor, FixedWrap(INT64{offset} + 48)));
  // The delay starts even when no shot was spawned, and the result may then be null, so callers
  // must test it.
  FiringDelay(actor);
  return shot;
}

// Momentum straight at the middle of the target at the given speed.
void ChargeAt(mobj_t *actor, fixed_t speed, boolean backward, boolean level) {
  // The heading is taken from actor->angle, so the caller has to set it first and make sure the
  // target exists.
  actor->momx = FixedMul(speed, Cos(actor->angle));
  actor->momy = FixedMul(speed, Sin(actor->angle));
  const mobj_t *t = actor->target;
  // n is the number of tics needed to cover the ground distance. At 400 units and a speed of 20, n
  // is 20, and a target whose middle lies 100 units above the actor's z gives a momz of 5. A
  // target nearer than one tic's travel gives 0, which is raised to 1 to keep the division valid.
  INT32 n = speed ? P_AproxDistance(WrapSub(t->x, actor->x), WrapSub(t->y, actor->y)) / speed : 1;
  if (n < 1) n = 1;
  fixed_t momz = static_cast<fixed_t>((INT64{t->z} + t->height / 2 - actor->z) / n);
  // A charge away from the target also reverses its climb, so the path stays on the same straight
  // line.
  if (backward) momz = FixedWrap(-INT64{momz});
  actor->momz = level ? 0 : momz;
}

}  // namespace

// A true result from LUA_CallAction means a script has taken over the action, and the built-in
// code is skipped.
void A_LobShot(mobj_t *actor) {
  if (LUA_CallAction("A_LobShot", actor)) return;
  const INT32 type = var1;
  // var2 packs two values: a signed height in the upper half and the flight time in tics in the
  // lower. (48 << 16) | 70 means 48 units up and 70 tics.
  const INT16 height = static_cast<INT16>(var2 >> 16);
  const INT32 airtime = var2 & 65535;
  if (!actor->target || !P_ActionTypeValid("A_LobShot", type)) return;
  if (airtime == 0) {
    // The flight time divides the distance: a shot of no time cannot be aimed.
    if (cv_debug) CONS_Alert(CONS_WARNING, "A_LobShot: flight time of 0\n");
    return;
  }

  A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor) || !actor->target) return;
  mobj_t *target = actor->target;

  fixed_t s = actor->scale;
  // The halved scale applies to the shot only; the launch height below still follows the actor's
  // full scale.
  if (actor->type == MT_BLACKMORVAX) s /= 2;
  fixed_t z = WrapAdd(actor->z, P_Scaled(actor, height));
  // An object's z is its bottom, so a flipped shot must also be lowered by its own scaled height
  // to hang below the offset point.
  if (actor->eflags & MFE_VERTICALFLIP)
    z = WrapSub(WrapSub(WrapAdd(actor->z, actor->height), P_Scaled(actor, height)),
                FixedMul(mobjinfo[type].height, s));
  mobj_t *shot = P_SpawnMobj(actor->x, actor->y, z, static_cast<mobjtype_t>(type));
  if (!shot) return;
  shot->destscale = s;
  P_SetScale(shot, s);

  // Where the shot comes down.
  const fixed_t landz = target->subsector ? target->subsector->sector->floorheight : target->floorz;
  mobj_t *marker = P_SpawnMobj(target->x & 0x3FFFFF, target->y & 0x3FFFFF, landz, MT_NULL);
  if (marker) {
    // The marker's state is timed to last as long as the flight.
    marker->tics = airtime;
    P_SetTarget(&shot->tracer, marker);
  }
  P_SetTarget(&shot->target, actor);
  shot->angle = actor->angle;

  // Spreads the ground distance over the flight: 640 units in 64 tics makes 10 units per tic.
  const fixed_t h = P_AproxDistance(WrapSub(shot->x, target->x), WrapSub(shot->y, target->y)) / airtime;
  shot->momx = FixedMul(h, Cos(shot->angle));
  shot->momy = FixedMul(h, Sin(shot->angle));
  // Gravity uses up this upward speed in half the flight time. With an airtime of 32 the shot
  // starts at 16 times gravity, peaks after about 16 tics and is back at launch height after about
  // 32.
  shot->momz = FixedMul(FixedWrap(INT64{airtime} * gravity / 2), shot->scale);

  P_ActionSound(shot, shot->info->seesound);
  FiringDelay(actor);
}

void A_FireShot(mobj_t *actor) {
  if (LUA_CallAction("A_FireShot", actor)) return;
  FireShot(actor, "A_FireShot");
}

void A_SuperFireShot(mobj_t *actor) {
  if (LUA_CallAction("A_SuperFireShot", actor)) return;
  mobj_t *shot = FireShot(actor, "A_SuperFireShot");
  if (shot) shot->flags2 |= MF2_SUPERFIRE;
}

void A_BossFireShot(mobj_t *actor) {
  if (LUA_CallAction("A_BossFireShot", actor)) return;
  const INT32 type = var1, muzzle = var2;
  if (!actor->target || !P_ActionTypeValid("A_BossFireShot", type)) return;
  A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor) || !actor->target) return;

  // Side offsets to the left (negative: right) and heights, whole units.
  static constexpr INT32 muzzles[6][2] = {{43, 48}, {-43, 48}, {-56, 42}, {-58, 30}, {56, 42}, {58, 30}};
  fixed_t x = actor->x, y = actor->y;
  // A muzzle number outside 0 to 5 fires from the actor's own x and y at half its height.
  fixed_t z = WrapAdd(actor->z, actor->height / 2);
  if (muzzle >= 0 && muzzle < 6) {
    // The side step runs along the actor's angle plus 90 degrees, which is why A_FaceTarget has to
    // come first. Muzzle 1 has -43, so it sits 43 units to the right and 48 up.
    const fixed_t side = P_Scaled(actor, muzzles[muzzle][0]);
    x = WrapAdd(x, P_ReturnThrustX(actor, actor->angle + ANGLE_90, side));
    y = WrapAdd(y, P_ReturnThrustY(actor, actor->angle + ANGLE_90, side));
    z = ShotZ(actor, muzzles[muzzle][1]);
  }
  P_SpawnXYZMissile(actor, actor->target, static_cast<mobjtype_t>(type), x, y, z);
}

void A_FocusTarget(mobj_t *actor) {
  if (LUA_CallAction("A_FocusTarget", actor)) return;
  const INT32 mode = var1;
  mobj_t *t = actor->target;
  if (!t) return;
  const fixed_t speed = FixedMul(actor->info->speed, actor->scale);
  const fixed_t dist = R_PointToDist2(actor->x, actor->y, t->x, t->y);
  const fixed_t middle = WrapAdd(t->z, t->height / 2);
  // The vertical axis is passed as x and the ground distance as y, so pitch is measured from
  // straight up. A level target gives 90 degrees and no mz; one directly overhead gives 0 and puts
  // all the speed into mz.
  const angle_t pitch = R_PointToAngle2(actor->z, 0, middle, dist);
  const angle_t yaw = R_PointToAngle2(actor->x, actor->y, t->x, t->y);
  const fixed_t mz = FixedMul(Cos(pitch), speed);
  const fixed_t mx = FixedMul(Sin(pitch), FixedMul(Cos(yaw), speed));
  const fixed_t my = FixedMul(Sin(pitch), FixedMul(Sin(yaw), speed));

  // Mode 0 loses a sixteenth of the momentum per call and adds a push towards the target, so in a
  // constant direction it builds up to about 16 times speed.
  if (mode == 0) {
    actor->momx = WrapAdd(WrapSub(actor->momx, actor->momx >> 4), mx);
    actor->momy = WrapAdd(WrapSub(actor->momy, actor->momy >> 4), my);
    actor->momz = WrapAdd(WrapSub(actor->momz, actor->momz >> 4), mz);
  } else if (mode == 1) {
    // Mode 1 flies straight at the target until one step would reach it, then stops and settles on
    // it. Only ground distance counts, so a target far overhead also triggers the snap.
    if (speed < dist) {
      actor->momx = mx;
      actor->momy = my;
      actor->momz = mz;
    } else {
      actor->momx = actor->momy = actor->momz = 0;
      // z is set before P_TryMove so that the move is tested at the final height.
      actor->z = middle;
      P_TryMove(actor, t->x, t->y, true);
    }
  }
}

void A_RamAttack(mobj_t *actor) {
  if (LUA_CallAction("A_RamAttack", actor)) return;
  const INT32 direction = var1, flat = var2;
  if (!actor->target) return;
  const fixed_t speed = P_Scaled(actor, 20);
  actor->flags2 |= MF2_RAMFLY;
  P_ActionSound(actor, actor->info->activesound);
  A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor) || !actor->target) return;
  // Direction 1 charges away from the target, 2 sideways to a random side, and other values
  // straight at it.
  if (direction == 1) actor->angle += ANGLE_180;
  else if (direction == 2) actor->angle += (P_Random() & 1) ? ANGLE_90 : static_cast<angle_t>(-ANGLE_90);
  ChargeAt(actor, speed, direction == 1, flat == 1);
}

void A_BossZoom(mobj_t *actor) {
  if (LUA_CallAction("A_BossZoom", actor)) return;
  if (!actor->target) return;
  actor->flags2 |= MF2_RAMFLY;
  P_ActionSound(actor, actor->info->attacksound);
  A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor) || !actor->target) return;
  // The table speed is in whole units here, unlike in A_FocusTarget, which uses it as fixed point:
  // a value of 8 gives 40 units per tic at normal scale.
  const fixed_t speed = FixedMul(FixedWrap(5 * INT64{actor->info->speed} * FRACUNIT), actor->scale);
  ChargeAt(actor, speed, false, false);
}

void A_BossScream(mobj_t *actor) {
  if (LUA_CallAction("A_BossScream", actor)) return;
  const INT32 random = var1, requested = var2;
  INT32 degrees;
  if (random == 1) {
    degrees = P_RandomKey(360);
  } else {
    // Steps 64 degrees round the circle and keeps the result within 0 to 359, even from a negative
    // start: 320 becomes 24, and -100 becomes 324.
    actor->movedir = static_cast<INT32>(((INT64{actor->movedir} + 64) % 360 + 360) % 360);
    degrees = actor->movedir;
  }
  const mobjtype_t type =
      P_ValidMobjType(requested) ? static_cast<mobjtype_t>(requested) : MT_BOSSEXPLODE;
  const angle_t an = FixedAngle(degrees * FRACUNIT);
  const fixed_t x = WrapAdd(actor->x, FixedMul(Cos(an), actor->radius));
  const fixed_t y = WrapAdd(actor->y, FixedMul(Sin(an), actor->radius));
  // Each random step is a quarter unit, so the offset runs from -8 to 55.75 units before scaling.
  const fixed_t off = FixedMul(P_Random() * 16384 - 8 * FRACUNIT, actor->scale);
  const boolean flipped = (actor->eflags & MFE_VERTICALFLIP) != 0;
  const fixed_t z = flipped ? WrapSub(WrapSub(WrapAdd(actor->z, actor->height), mobjinfo[type].height), off)
                            : WrapAdd(actor->z, off);
  mobj_t *mo = P_SpawnMobj(x, y, z, type);
  if (!mo) return;
  if (flipped) mo->flags2 |= MF2_OBJECTFLIP;
  mo->destscale = actor->scale;
  P_SetScale(mo, actor->scale);
  P_ActionSound(mo, actor->info->deathsound);
}

void A_DropMine(mobj_t *actor) {
  if (LUA_CallAction("A_DropMine", actor)) return;
  const INT32 height = var1;
  const INT32 reach = var2 & 65535;
  const boolean usetracer = (var2 >> 16) != 0;
  // A reach of 0 drops the mine without needing a target or tracer at all.
  if (reach) {
    const mobj_t *m = usetracer ? actor->tracer : actor->target;
    if (!m) return;
    const fixed_t d = P_AproxDistance(WrapSub(m->x, actor->x), WrapSub(m->y, actor->y)) >> FRACBITS;
    // Both sides are in whole units: a reach of 256 on an actor at half scale becomes 128.
    if (d > FixedMul(reach, actor->scale)) return;
  }
  // The mine's object type is stored in the raisestate field of the actor's table entry, so that
  // number is not a state here.
  const INT32 type = actor->info->raisestate;
  if (!P_ActionTypeValid("A_DropMine", type)) return;

  // A height of 0 places the mine 12 units below the actor's z, or as far above its top when
  // flipped.
  const fixed_t off = P_Scaled(actor, FixedWrap(INT64{height} - 12));
  const boolean flipped = (actor->eflags & MFE_VERTICALFLIP) != 0;
  const fixed_t z = flipped ? WrapSub(WrapSub(WrapAdd(actor->z, actor->height), mobjinfo[type].height), off)
                            : WrapAdd(actor->z, off);
  mobj_t *mine = P_SpawnMobj(actor->x, actor->y, z, static_cast<mobjtype_t>(type));
  if (mine) {
    if (flipped) mine->eflags |= MFE_VERTICALFLIP;
    mine->momz = WrapAdd(actor->momz, actor->pmomz);
  }
  P_ActionSound(actor, actor->info->attacksound);
}
