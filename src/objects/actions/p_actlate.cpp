// Scenery and enemy actions: the trap shot, the particle generator, rising
// bubbles, mace chains and balls, the commander robot, the super sparkle,
// the buzz enemies, generic homing and the attack-from-behind test.
#include "console.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "lua_script.h"
#include "m_matrix.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

// The sine tables are indexed by fine angles, so the low bits of the full angle are dropped.
fixed_t Cos(angle_t a) { return finecosine[a >> ANGLETOFINESHIFT]; }
fixed_t Sin(angle_t a) { return finesine[a >> ANGLETOFINESHIFT]; }

// An approximate distance that ignores height, so an object high above still counts as near.
fixed_t XYDistance(const mobj_t *a, const mobj_t *b) {
  return P_AproxDistance(WrapSub(b->x, a->x), WrapSub(b->y, a->y));
}

boolean IsMaceBall(const mobj_t *mo) { return mo->type == MT_SMALLMACE || mo->type == MT_BIGMACE; }

}  // namespace

// Fires one missile from a fixed spot along the actor's angle, with the pitch, the offsets and the
// type all packed in the two parameters.
void A_TrapShot(mobj_t *actor) {
  if (LUA_CallAction("A_TrapShot", actor)) return;
  const INT16 forward = static_cast<INT16>(var1 >> 16);
  const INT32 type = var1 & 65535;
  const INT16 zoff = static_cast<INT16>(var2 >> 16);
  // The cast to INT16 brings back the sign of a packed half: a low half of 65506 means 30 degrees
  // down. The type above stays unsigned.
  const INT16 vertical = static_cast<INT16>(var2 & 65535);
  if (!P_ActionTypeValid("A_TrapShot", type)) return;
  const boolean flipped = (actor->eflags & MFE_VERTICALFLIP) != 0;

  angle_t va = FixedAngle(vertical * FRACUNIT);
  // Negating the pitch mirrors the shot, so a positive angle still leads away from the floor an
  // upside-down actor stands on.
  if (flipped) va = 0u - va;

  const fixed_t along = P_Scaled(actor, forward);
  const fixed_t x = WrapAdd(actor->x, P_ReturnThrustX(actor, actor->angle, along));
  const fixed_t y = WrapAdd(actor->y, P_ReturnThrustY(actor, actor->angle, along));
  // An upside-down actor measures the offset down from its top and leaves room for the missile's
  // height. With actor height 64, offset 16 and missile height 8 at scale 1, the missile starts 40
  // units above the actor's z.
  fixed_t z = WrapAdd(actor->z, P_Scaled(actor, zoff));
  if (flipped)
    z = WrapSub(WrapSub(WrapAdd(actor->z, actor->height), P_Scaled(actor, zoff)),
                FixedMul(mobjinfo[type].height, actor->scale));

  CONS_Debug(DBG_ACTIONS, "A_TrapShot: missile no. = %d, front offset = %d, vertical angle = %d, z offset = %d\n",
             type, forward, vertical, zoff);

  mobj_t *missile = P_SpawnMobj(x, y, z, static_cast<mobjtype_t>(type));
  if (!missile) return;
  if (flipped) missile->flags2 |= MF2_OBJECTFLIP;
  missile->destscale = actor->destscale;
  // The scale has to be in place before the speed is worked out below, since that is multiplied by
  // the missile's scale. It is the scale the actor is heading for, not the one it has now.
  P_SetScale(missile, actor->destscale);
  P_ActionSound(actor, missile->info->seesound);
  P_SetTarget(&missile->target, actor);
  missile->angle = actor->angle;

  const fixed_t s = FixedMul(missile->info->speed, missile->scale);
  // The pitch splits the speed between flat and upright parts: speed 40 at 30 degrees gives about
  // 34.6 along the ground and 20 up.
  missile->momx = FixedMul(Cos(va), FixedMul(Cos(missile->angle), s));
  missile->momy = FixedMul(Cos(va), FixedMul(Sin(missile->angle), s));
  missile->momz = FixedMul(Sin(va), s);
}

void A_ParticleSpawn(mobj_t *actor) {
  if (LUA_CallAction("A_ParticleSpawn", actor)) return;
  const INT32 type = var1 ? var1 : MT_PARTICLE;
  const mapthing_t *mt = actor->spawnpoint;
  // Rise, shrink rate and delay all come from the map thing, so a generator without one has no
  // settings and is removed.
  if (!mt) {
    P_RemoveMobj(actor);
    return;
  }
  if (!P_ActionTypeValid("A_ParticleSpawn", type)) return;

  // The angle field of the map thing carries two numbers. The top four bits are a signed rise from
  // -8 to 7, and bits 8 to 13 the shrink rate in hundredths. An angle of 0x1A00 gives rise 1 and
  // rate 26, a scale speed of 0.26.
  const INT32 rise = static_cast<INT16>(mt->angle) >> 12;
  const INT32 shrink = (static_cast<UINT16>(mt->angle) >> 8) & 63;
  mobj_t *particle = P_SpawnMobj(actor->x, actor->y, actor->z, static_cast<mobjtype_t>(type));
  if (particle) {
    P_SetScale(particle, actor->scale);
    particle->momz = FixedMul(rise * FRACUNIT, actor->scale);
    particle->scalespeed = FixedDiv(shrink * FRACUNIT, 100 * FRACUNIT);
    // Particles shrink away to nothing at their scale speed.
    particle->destscale = 0;
  }
  // The delay until the next particle replaces the state's own duration. Adding one keeps it at a
  // tic or more when extrainfo is 0.
  actor->tics = mt->extrainfo + 1;
}

void A_BubbleRise(mobj_t *actor) {
  if (LUA_CallAction("A_BubbleRise", actor)) return;
  const INT32 nowobble = var1;
  const fixed_t rise = var2;
  if (actor->type == MT_EXTRALARGEBUBBLE) {
    // The largest bubble has its rise set to a steady 1.2 units and skips the wobble. Other
    // bubbles add var2 to the speed they already have.
    P_SetObjectMomZ(actor, FixedDiv(6 * FRACUNIT, 5 * FRACUNIT), false);
    return;
  }
  P_SetObjectMomZ(actor, rise, true);
  if (nowobble) return;

  // One random byte decides everything, so its bits are shared between the tests. The first
  // sideways push needs the low three bits clear, the second bits 3 to 5. A byte of 0x48 pushes at
  // angle + 90, 0x41 at angle - 90, and most bytes push nowhere.
  const UINT8 r = P_Random();
  fixed_t speed = FixedMul(FRACUNIT / 2, actor->scale);
  if (!(r & 0xF0)) speed = -speed;
  if (!(r & 7))
    P_InstaThrust(actor, (r & 0x70) ? actor->angle + ANGLE_90 : actor->angle, speed);
  else if (!(r & 0x38))
    P_InstaThrust(actor, (r & 0x70) ? actor->angle - ANGLE_90 : actor->angle - ANGLE_180, speed);
}

// Places one link or ball of a chain around its centre. The centre holds the shared settings and
// the link its place on the arm, so the position is worked out afresh on each call rather than
// moved by momentum.
void A_MaceRotate(mobj_t *actor) {
  if (LUA_CallAction("A_MaceRotate", actor)) return;
  mobj_t *centre = actor->target;
  if (!centre) {
    P_RemoveMobj(actor);
    return;
  }
  P_UnsetThingPosition(actor);

  // Distance from the centre is the link's number, in reactiontime, times its spacing, in info
  // speed. The product is 64-bit so that it wraps in a defined way.
  fixed_t r = FixedMul(FixedWrap(INT64{actor->info->speed} * actor->reactiontime), centre->scale);
  if (centre->type == MT_AXIS && IsMaceBall(actor)) r = FixedWrap(INT64{r} * 2);
  r = WrapAdd(r, centre->extravalue1);
  if (actor->extravalue1) {
    // Growing in: a percentage of the full length.
    r = FixedMul(r, FixedDiv(actor->extravalue1, 100));
    if (++actor->extravalue1 >= 100) actor->extravalue1 = 0;
  }

  const boolean chain = actor->type == MT_SMALLMACECHAIN || actor->type == MT_BIGMACECHAIN;
  actor->x = centre->x;
  actor->y = centre->y;
  actor->z = WrapSub(centre->z, chain ? actor->height / 4 : actor->height / 2);

  // The turning speed is capped on the centre itself, so every link that shares the centre sees
  // the capped value.
  if (centre->lastlook > centre->friction) centre->lastlook = centre->friction;

  vector_t v;
  angle_t tilt;
  if (centre->type == MT_SWINGMACEPOINT || centre->type == MT_HANGMACEPOINT) {
    // A swinging arm hangs straight down and is tilted. The cosine of the running phase times
    // lastlook gives the tilt in whole degrees, so a lastlook of 30 swings between -30 and 30.
    actor->movecount = (actor->movecount + centre->lastlook) & FINEMASK;
    actor->threshold = FixedMul(finecosine[actor->movecount], centre->lastlook);
    v = {FRACUNIT, 0, FixedWrap(-INT64{r}), FRACUNIT};
    tilt = FixedAngle(FixedWrap(INT64{actor->threshold} * FRACUNIT));
  } else {
    centre->health &= FINEMASK;
    // A turning arm goes round a full circle in the x-z plane: phase 0 lies along x and phase
    // 2048, a quarter turn, stands straight up. The mask keeps the phase a valid table index.
    actor->threshold = (actor->threshold + centre->lastlook) & FINEMASK;
    v = {FixedMul(finecosine[actor->threshold], r), 0, FixedMul(finesine[actor->threshold], r), FRACUNIT};
    tilt = static_cast<angle_t>(centre->threshold) << ANGLETOFINESHIFT;
  }
  // Tilt comes first, then the turn to the heading held in the centre's health. The two rotations
  // do not commute, so swapping them would lean the circle another way.
  v = *VectorMatrixMultiply(v, *RotateXMatrix(tilt));
  v = *VectorMatrixMultiply(v, *RotateZMatrix(static_cast<angle_t>(centre->health) << ANGLETOFINESHIFT));
  actor->x = WrapAdd(actor->x, v.x);
  actor->y = WrapAdd(actor->y, v.y);
  actor->z = WrapAdd(actor->z, v.z);
  P_SetThingPosition(actor);

  // Among links of one chain only a ball may sound, and only on every 64th tic of level time.
  if (!(centre->flags2 & MF2_BOSSNOTRAP) && !(leveltime & 63) && IsMaceBall(actor) && centre->type == MT_MACEPOINT)
    P_ActionSound(actor, actor->info->activesound);
}

// Hovers, drifts and dashes while it has more than 1 health, and hops along the floor on its last
// point. The threshold field marks a dash under way, and reactiontime counts down to the next one.
void A_CreeperCommanderThink(mobj_t *actor) {
  if (LUA_CallAction("A_CreeperCommanderThink", actor)) return;
  const INT32 lastshot = var1;
  const fixed_t hop = var2;

  // The hover height is measured from the floor, or from the water surface when the robot is above
  // the water's bottom and no more than 256 units under its top.
  fixed_t f = actor->floorz;
  if (actor->z >= actor->waterbottom && actor->watertop > actor->floorz &&
      INT64{actor->z} > INT64{actor->watertop} - P_Scaled(actor, 256))
    f = actor->watertop;

  // Hiding on odd values of fuse makes the robot blink until the fuse is spent.
  if (actor->fuse & 1) actor->flags2 |= MF2_DONTDRAW;
  else actor->flags2 &= ~MF2_DONTDRAW;
  if (actor->reactiontime > 0) actor->reactiontime--;
  if (actor->fuse <= 1) {
    actor->fuse = 0;
    actor->flags2 &= ~MF2_FRET;
  }

  if (actor->health > 1 || actor->fuse) {
    // The lift grows weaker with height: a full unit below 16, half a unit below 32, and above
    // that the raw value 16, a tiny fraction of a unit. On the last point of health the lift stops
    // when the fuse does.
    if (actor->z < INT64{f} + P_Scaled(actor, 16)) actor->momz = WrapAdd(actor->momz, P_Scaled(actor, 1));
    else if (actor->z < INT64{f} + P_Scaled(actor, 32))
      actor->momz = WrapAdd(actor->momz, FixedMul(FRACUNIT / 2, actor->scale));
    else actor->momz = WrapAdd(actor->momz, FixedMul(16, actor->scale));
  }

  if (!actor->target || !(actor->target->flags & MF_SHOOTABLE)) {
    // The spawn state is entered only from another state, so a robot already waiting there is not
    // restarted on each call.
    if (!P_LookForPlayers(actor, true, false, 0) && actor->state != &states[actor->info->spawnstate])
      P_SetMobjState(actor, static_cast<statenum_t>(actor->info->spawnstate));
    return;
  }

  mobj_t *t = actor->target;
  const fixed_t d = XYDistance(actor, t);
  if (t->player && actor->health > 1 && d < P_Scaled(actor, 128) &&
      (t->player->pflags & (PF_JUMPED | PF_SPINNING))) {
    // Backs away from a player who is jumping or spinning within 128 units. One who stands still
    // on the map is not dodged, but the rest of the thinking is skipped either way.
    if (t->momx || t->momy) P_InstaThrust(actor, actor->angle - ANGLE_180, P_Scaled(actor, 20));
    return;
  }

  // Two values out of 256 pass, so the last shot is a rare event tested on each call.
  if (lastshot && actor->health <= 1 && P_Random() <= 1) {
    if (P_ActionTypeValid("A_CreeperCommanderThink", lastshot))
      P_SpawnMissile(actor, t, static_cast<mobjtype_t>(lastshot));
    if (P_MobjWasRemoved(actor) || !actor->target) return;
    t = actor->target;
  }

  actor->angle = R_PointToAngle2(actor->x, actor->y, t->x, t->y);
  // A dash that has carried the robot more than 256 units from its target is stopped dead.
  if (actor->threshold && d > P_Scaled(actor, 256)) actor->momx = actor->momy = 0;

  if (actor->reactiontime && actor->reactiontime <= 2 * TICRATE) {
    if (INT64{d} > INT64{t->radius} - P_Scaled(actor, 1)) {
      actor->threshold = 0;
      // The two numbers are drawn in separate statements because the language leaves the order of
      // calls inside one expression open, and the random sequence must run the same everywhere.
      const INT32 a = P_Random() * 1024;
      const INT32 b = P_Random() * 1024;
      actor->angle += static_cast<angle_t>(a - b);
      if (actor->health > 1) P_InstaThrust(actor, actor->angle, P_Scaled(actor, 10));
    }
  } else if (!actor->reactiontime) {
    if (actor->health > 1 && d < P_Scaled(actor, 512)) {
      actor->angle = R_PointToAngle2(actor->x, actor->y, t->x, t->y);
      P_InstaThrust(actor, actor->angle, P_Scaled(actor, 60));
      actor->threshold = 1;
    }
    // The wait is 70 to 197 tics. Nothing is steered while more than 70 remain, then the robot
    // drifts with a slight wobble, and at zero it dashes if the target is within 512 units.
    actor->reactiontime = (P_Random() >> 1) + 2 * TICRATE;
  }

  if (actor->health == 1) {
    P_Thrust(actor, actor->angle, 1);
    if (actor->fuse == 0 && actor->z <= actor->floorz) {
      const angle_t toward = R_PointToAngle2(actor->x, actor->y, t->x, t->y);
      // Near hops go straight at the target with an eighth of the jump speed, far ones with two
      // thirds of it and slightly off line. A hop of 12 gives 1.5 or 8 forward.
      if (d < P_Scaled(actor, 256)) {
        actor->momz = FixedMul(hop, actor->scale);
        actor->angle = toward;
        P_InstaThrust(actor, actor->angle, FixedMul(hop / 8, actor->scale));
      } else {
        const angle_t r = P_Random();
        actor->angle = (P_Random() & 1) ? toward - r : toward + r;
        P_InstaThrust(actor, actor->angle, FixedDiv(FixedMul(hop, actor->scale), 3 * FRACUNIT / 2));
        actor->momz = FixedMul(hop, actor->scale);
      }
    }
  }

  // Step up onto a slightly higher floor ahead.
  const subsector_t *ss = R_PointInSubsector(WrapAdd(actor->x, actor->momx), WrapAdd(actor->y, actor->momy));
  if (ss && ss->sector) {
    const INT64 rise = INT64{ss->sector->floorheight} - actor->z;
    // A quarter of the step is added to the upward speed, so a floor 64 units higher adds 16.
    // Steps of 128 scaled units or more are left as walls.
    if (rise > 0 && rise < P_Scaled(actor, 128)) actor->momz = WrapAdd(actor->momz, static_cast<fixed_t>(rise / 4));
  }
}

void A_SparkFollow(mobj_t *actor) {
  if (LUA_CallAction("A_SparkFollow", actor)) return;
  mobj_t *t = actor->target;
  // Only players need to be super. Another kind of target just has to be alive.
  if (!t || t->health <= 0 || (t->player && !t->player->powers[pw_super])) {
    P_RemoveMobj(actor);
    return;
  }
  // Info damage is the turn per call in degrees and info speed the radius of the circle.
  actor->angle += FixedAngle(FixedWrap(INT64{actor->info->damage} * FRACUNIT));
  const fixed_t reach = FixedMul(actor->info->speed, actor->scale);
  // The spark's top sits a third of the way up an upright target, or its base a third of the way
  // down from the top of a flipped one.
  const fixed_t third = FixedDiv(t->height, 3 * FRACUNIT);
  P_UnsetThingPosition(actor);
  actor->x = WrapAdd(t->x, FixedMul(reach, Cos(actor->angle)));
  actor->y = WrapAdd(t->y, FixedMul(reach, Sin(actor->angle)));
  if (t->eflags & MFE_VERTICALFLIP) actor->z = WrapSub(WrapAdd(t->z, t->height), third);
  else actor->z = WrapSub(WrapAdd(t->z, third), actor->height);
  P_SetThingPosition(actor);
}

void A_BuzzFly(mobj_t *actor) {
  if (LUA_CallAction("A_BuzzFly", actor)) return;
  const INT32 sound = var1, pause = var2;
  if (actor->flags & MF_AMBUSH) return;
  if (actor->reactiontime) actor->reactiontime--;
  // Threshold is the pause between sounds, but while it runs the sight test below is skipped as
  // well, so the buzz goes on chasing a living target it can't see. A dead target ends the pause
  // at once.
  if (actor->threshold) {
    if (actor->target && actor->target->health > 0) actor->threshold--;
    else actor->threshold = 0;
  }

  auto giveup = [actor] {
    actor->momx = actor->momy = actor->momz = 0;
    P_SetMobjState(actor, static_cast<statenum_t>(actor->info->spawnstate));
  };
  const fixed_t far = P_Scaled(actor, 3072);

  if (!actor->target || !(actor->target->flags & MF_SHOOTABLE)) {
    if (!P_LookForPlayers(actor, true, false, 0)) giveup();
    return;
  }

  mobj_t *t = actor->target;
  actor->angle = R_PointToAngle2(actor->x, actor->y, t->x, t->y);
  if (!(t->health > 0 && (actor->threshold || P_CheckSight(actor, t)))) {
    // In a game with others, another player in range is tried before giving up. The new target is
    // chased from the next call on.
    if ((multiplayer || netgame) && P_LookForPlayers(actor, true, false, far)) return;
    giveup();
    return;
  }

  const fixed_t dx = WrapSub(t->x, actor->x), dy = WrapSub(t->y, actor->y), dz = WrapSub(t->z, actor->z);
  fixed_t d = P_AproxDistance(P_AproxDistance(dx, dy), dz);
  // Beyond 3072 scaled units no new course is set, so the buzz keeps the momentum it has.
  if (d > far) {
    if (multiplayer || netgame) P_LookForPlayers(actor, true, false, far);
    return;
  }
  const fixed_t s = ultimatemode ? FixedMul(FixedMul(actor->info->speed, 5 * FRACUNIT / 4), actor->scale)
                                 : FixedMul(actor->info->speed, actor->scale);
  if (d <= 0) d = 1;
  // Each offset over the distance, times the speed. The approximate distance is never less than
  // the true one, so slanted flight is a little slower: offsets 400 and 300 count as 550, and
  // speed 10 comes out near 9.1.
  actor->momx = FixedMul(FixedDiv(dx, d), s);
  actor->momy = FixedMul(FixedDiv(dy, d), s);
  actor->momz = FixedMul(FixedDiv(dz, d), s);

  // Summed in 64 bits so that a height near the limit does not wrap.
  const INT64 next = INT64{actor->z} + actor->momz;
  if (next >= actor->waterbottom && actor->watertop > actor->floorz &&
      next > INT64{actor->watertop} - P_Scaled(actor, 256)) {
    actor->momz = 0;
    actor->z = actor->watertop;
  }

  if (sound && !actor->threshold) {
    P_ActionSound(actor, sound);
    actor->threshold = pause;
  }
}

void A_HomingChase(mobj_t *actor) {
  if (LUA_CallAction("A_HomingChase", actor)) return;
  const fixed_t speed = var1;
  mobj_t *dest = var2 == 1 ? actor->tracer : actor->target;
  // With no living destination the momentum is left alone, so the object flies on as it was.
  if (!dest || !dest->health) return;

  actor->angle = R_PointToAngle2(actor->x, actor->y, dest->x, dest->y);
  const fixed_t dx = WrapSub(dest->x, actor->x), dy = WrapSub(dest->y, actor->y), dz = WrapSub(dest->z, actor->z);
  fixed_t d = P_AproxDistance(P_AproxDistance(dx, dy), dz);
  // Being exactly on the destination would divide by zero. With 1 instead, the offsets are all
  // zero and so is the momentum.
  if (d < 1) d = 1;
  const fixed_t s = FixedMul(speed, actor->scale);
  actor->momx = FixedMul(FixedDiv(dx, d), s);
  actor->momy = FixedMul(FixedDiv(dy, d), s);
  actor->momz = FixedMul(FixedDiv(dz, d), s);
}

void A_CheckAmbush(mobj_t *actor) {
  if (LUA_CallAction("A_CheckAmbush", actor)) return;
  const INT32 which = var1, state = var2;
  const mobj_t *mo = which ? actor->tracer : actor->target;
  if (!mo) return;
  // Compares the direction from the actor to the other object with the way that object faces. The
  // difference is 0 when the actor stands right behind it and 180 degrees when it is face to face.
  angle_t a = R_PointToAngle2(actor->x, actor->y, mo->x, mo->y) - mo->angle;
  // Folds the turn into 0 to 180 degrees, so left and right count alike: 350 becomes 10. The limit
  // below, 0x50000000, is 112.5 degrees.
  if (a > ANGLE_180) a = 0u - a;
  if (a < 0x50000000u && P_ActionStateValid("A_CheckAmbush", state))
    P_SetMobjState(actor, static_cast<statenum_t>(state));
}
