// Late boss actions: the volley of the last-but-one boss, the first boss's
// laser and spike-ball ring, the second boss's circling and pogo hops, the
// third boss's path dummies, and the end of every boss fight.
#include "console.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_boss.h"
#include "p_ceiling.h"
#include "p_elevator.h"
#include "p_enemy.h"
#include "p_lineexec.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobjphys.h"
#include "p_mobjthink.h"
#include "p_shields.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

// Used as a divisor, so it yields two thirds of a value.
constexpr fixed_t ONE_AND_A_HALF = FRACUNIT + FRACUNIT / 2;

// The map thing's ambush option picks the sweeping laser. A boss without a map thing gets the
// aimed one.
bool AmbushLaser(const mobj_t *boss) { return boss->spawnpoint && (boss->spawnpoint->options & MTF_AMBUSH); }

// Somebody can still play: alive, or in a multiplayer game with a life or a
// continue left.
bool AnyPlayerCanPlay() {
  for (INT32 i = 0; i < MAXPLAYERS; ++i) {
    if (!playeringame[i]) continue;
    const player_t &p = players[i];
    if (p.health > 0) return true;
    if ((netgame || multiplayer) && (p.lives > 0 || p.continues > 0)) return true;
  }
  return false;
}

bool AnotherBossAlive(const mobj_t *boss) {
  bool alive = false;
  P_ForEachMobj([&](mobj_t *mo) {
    // The search skips the boss passed in, so its own health does not matter. The flag is only
    // ever set, as the walk runs on through the whole list.
    if (mo != boss && (mo->flags & MF_BOSS) && mo->health > 0) alive = true;
  });
  return alive;
}

void OpenArena() {
  // Only the tag of the made-up line is filled in; the rest is zeroed. Tags 680 to 682 name the
  // sectors that move, so a map's arena must use those numbers.
  line_t junk{};
  junk.tag = 680;
  EV_DoElevator(&junk, elevateHighest, false);
  junk.tag = 681;
  EV_DoElevator(&junk, elevateUp, false);
  junk.tag = 682;
  EV_DoElevator(&junk, elevateHighest, false);
}

// The boss flies off toward the nearest fly-off point, or straight up.
void FleeToNearestFlyPoint(mobj_t *mo) {
  P_SetTarget(&mo->target, nullptr);
  mobj_t *best = nullptr;
  fixed_t bestdist = 0;
  P_ForEachMobj([&](mobj_t *point) {
    if (point->type != MT_BOSSFLYPOINT) return;
    const fixed_t d = P_AproxDistance(P_AproxDistance(BossSub(point->x, mo->x), BossSub(point->y, mo->y)),
                                      BossSub(point->z, mo->z));
    // The first point found is taken whatever its distance. On a tie the earlier one stays.
    if (!best || d < bestdist) {
      best = point;
      bestdist = d;
    }
  });
  P_SetTarget(&mo->target, best);
  // Gravity and clipping go off in both cases, or the arena's walls and ceiling would stop the
  // flight.
  mo->flags |= MF_NOGRAVITY | MF_NOCLIP | MF_NOCLIPHEIGHT;
  if (best) {
    mo->angle = R_PointToAngle2(mo->x, mo->y, best->x, best->y);
    mo->flags2 |= MF2_BOSSFLEE;
    const fixed_t flat = P_AproxDistance(BossSub(best->x, mo->x), BossSub(best->y, mo->y));
    // The climb is matched to a flat speed of 2 scaled units: for a point 100 units up and 400
    // away, the boss rises 0.5 a tic. MF2_BOSSFLEE is set only when there is a point to head for.
    mo->momz = FixedMul(FixedDiv(BossSub(best->z, mo->z), flat), BossScaled(2, mo->scale));
  } else {
    mo->momz = BossScaled(2, mo->scale);
  }
}

// Spawns a piece that takes its angle, scale and gravity from the boss. Callers must be ready for
// a null result.
mobj_t *DropPart(mobj_t *boss, fixed_t x, fixed_t y, fixed_t z, mobjtype_t type) {
  mobj_t *part = P_SpawnMobj(x, y, z, type);
  if (!part) return nullptr;
  part->angle = boss->angle;
  part->destscale = boss->scale;
  P_SetScale(part, boss->scale);
  if (boss->eflags & MFE_VERTICALFLIP) {
    part->eflags |= MFE_VERTICALFLIP;
    part->flags2 |= MF2_OBJECTFLIP;
  }
  return part;
}

// The second boss breaks apart: two tanks thrown sideways and the spigot.
void DropBoss2Parts(mobj_t *boss) {
  const bool flip = boss->eflags & MFE_VERTICALFLIP;
  const fixed_t scale = boss->scale;
  const fixed_t middle = BossAdd(boss->z, boss->height / 2);
  const fixed_t side = BossScaled(32, scale);

  const struct {
    mobjtype_t type;
    angle_t dir;
  } tanks[2] = {{MT_BOSSTANK1, boss->angle - ANGLE_90}, {MT_BOSSTANK2, boss->angle + ANGLE_90}};
  for (const auto &tank : tanks) {
    // Mirrored for an upside-down boss: the tank starts 8 units to the other side of the middle,
    // less its own height because z is its lower edge.
    const fixed_t z = flip ? BossSub(BossAdd(middle, BossScaled(8, scale)), mobjinfo[tank.type].height)
                           : BossSub(middle, BossScaled(8, scale));
    mobj_t *part = DropPart(boss, BossAdd(boss->x, P_ReturnThrustX(boss, tank.dir, side)),
                            BossAdd(boss->y, P_ReturnThrustY(boss, tank.dir, side)), z, tank.type);
    if (!part) continue;
    P_InstaThrust(part, tank.dir, FixedMul(4 * FRACUNIT, part->scale));
    P_SetObjectMomZ(part, 4 * FRACUNIT, false);
  }

  const fixed_t spigotz = flip ? BossSub(BossAdd(boss->z, mobjinfo[MT_BOSSSPIGOT].height), BossScaled(32, scale))
                               : BossAdd(BossAdd(boss->z, boss->height), BossScaled(32, scale));
  if (mobj_t *spigot = DropPart(boss, boss->x, boss->y, spigotz, MT_BOSSSPIGOT))
    P_SetObjectMomZ(spigot, 4 * FRACUNIT, false);
}

// Goop thrown from the top of the second boss while it circles.
void ThrowGoop(mobj_t *actor) {
  // Steps through eight directions in turn, so goop goes round in 45-degree steps. A movedir of 3
  // is fine angle 3072, or 135 degrees.
  actor->movedir = (actor->movedir + 1) & 7;
  const fixed_t scale = actor->scale;
  mobj_t *goop = nullptr;
  // For this boss info painchance holds the object type of the goop, not a chance.
  if (P_ValidMobjType(actor->info->painchance))
    goop = P_SpawnMobj(actor->x, actor->y, BossAdd(BossAdd(actor->z, actor->height), BossScaled(24, scale)),
                       static_cast<mobjtype_t>(actor->info->painchance));
  if (goop) {
    const INT32 fine = actor->movedir * (FINEANGLES / 8);
    goop->momx = FixedMul(finecosine[fine], BossScaled(3, scale));
    goop->momy = FixedMul(finesine[fine], BossScaled(3, scale));
    goop->momz = BossScaled(4, scale);
    goop->fuse = 350;
    P_SetTarget(&goop->target, actor);
  }
  P_ActionSound(actor, actor->info->attacksound);
  // About half the throws go twice as fast along the ground, a quarter three times and a quarter
  // at the plain speed. The numbers are drawn even when no goop was made, so the random sequence
  // does not depend on it.
  INT32 factor = 1;
  if (P_Random() & 1)
    factor = 2;
  else if (P_Random() > 128)
    factor = 3;
  if (goop && factor > 1) {
    goop->momx = FixedWrap(INT64{goop->momx} * factor);
    goop->momy = FixedWrap(INT64{goop->momy} * factor);
  }
  actor->flags2 |= MF2_JUSTATTACKED;
}

// A hop away from (or, with away false, toward) the target, off line by up
// to 255 angle units.
void RandomHop(mobj_t *actor, fixed_t jump, fixed_t factor, bool away) {
  // Needs a target, which the caller has to make sure of. The wobble is drawn before the side it
  // goes to, and that order is part of the random sequence.
  const angle_t wobble = P_Random();
  // Lifts the boss off the floor by the smallest step there is, so that it counts as airborne when
  // the upward speed is set.
  actor->z = BossAdd(actor->z, 1);
  actor->momz = FixedMul(jump, actor->scale);
  const angle_t toward = R_PointToAngle2(actor->x, actor->y, actor->target->x, actor->target->y);
  actor->angle = (P_Random() & 1) ? toward - wobble : toward + wobble;
  P_InstaThrust(actor, away ? actor->angle - ANGLE_180 : actor->angle,
                FixedMul(FixedMul(actor->info->speed, factor), actor->scale));
}

fixed_t Dist3D(fixed_t dx, fixed_t dy, fixed_t dz) { return P_AproxDistance(P_AproxDistance(dx, dy), dz); }

}  // namespace

// ---------------------------------------------------------------------------

void A_Boss7FireMissiles(mobj_t *actor) {
  if (LUA_CallAction("A_Boss7FireMissiles", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;

  if (!actor->target) {
    // With nobody to shoot at, the boss drops back to its spawn state instead of finishing the
    // volley.
    P_SetMobjState(actor, static_cast<statenum_t>(actor->info->spawnstate));
    return;
  }
  A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor) || !actor->target) return;
  // Played without a source, so distance and direction don't weaken it.
  S_StartSound(nullptr, static_cast<sfxenum_t>(locvar2));
  if (!P_ValidMobjType(locvar1)) return;
  const mobjtype_t type = static_cast<mobjtype_t>(locvar1);

  // The aim point is a bare record, never placed in the level.
  mobj_t aim{};
  aim.x = actor->target->x;
  aim.y = actor->target->y;
  // One point is shared by all four missiles, so they close in on it from their different muzzles.
  // It is fixed before the first shot.
  aim.z = BossAdd(actor->target->z, BossScaled(16, actor->scale));

  // Two thirds of the radius plus 4 scaled units, so a radius of 48 puts the muzzles 36 units out
  // at scale 1. Their heights are two thirds and half of the boss's: 40 and 30 for a height of 60.
  const fixed_t side = BossAdd(FixedDiv(actor->radius, ONE_AND_A_HALF), BossScaled(4, actor->scale));
  const angle_t right = actor->angle - ANGLE_90, left = actor->angle + ANGLE_90;
  const fixed_t high = BossAdd(actor->z, FixedDiv(actor->height, ONE_AND_A_HALF));
  const fixed_t mid = BossAdd(actor->z, actor->height / 2);
  const struct {
    angle_t dir;
    fixed_t z;
  } shots[4] = {{right, high}, {left, high}, {right, mid}, {left, mid}};
  for (const auto &shot : shots) {
    P_SpawnXYZMissile(actor, &aim, type, BossAdd(actor->x, P_ReturnThrustX(actor, shot.dir, side)),
                      BossAdd(actor->y, P_ReturnThrustY(actor, shot.dir, side)), shot.z);
    // Spawning a missile can end with the boss removed, so it is tested before its fields are read
    // for the next shot.
    if (P_MobjWasRemoved(actor)) return;
  }
}

// Draws a whole beam in one call and is meant to be called on each tic of the firing state.
// MF2_FIRING tells the first tic from the later ones, and the state's remaining tics drive the
// sweep.
void A_Boss1Laser(mobj_t *actor) {
  if (LUA_CallAction("A_Boss1Laser", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  if (!actor->target || !P_ValidMobjType(locvar1)) return;
  const mobjtype_t type = static_cast<mobjtype_t>(locvar1);
  const mobjinfo_t &laserinfo = mobjinfo[type];
  const fixed_t scale = actor->scale;

  // The muzzle, from the angle the boss has on entry.
  fixed_t mx = actor->x, my = actor->y, z0;
  if (locvar2 == 0 || locvar2 == 1) {
    // A second parameter of 0 fires from the left side and 1 from the right, both 43 units out and
    // 56 up. Other values fire from the middle of the boss.
    const angle_t side = locvar2 == 0 ? actor->angle + ANGLE_90 : actor->angle - ANGLE_90;
    mx = BossAdd(actor->x, P_ReturnThrustX(actor, side, BossScaled(43, scale)));
    my = BossAdd(actor->y, P_ReturnThrustY(actor, side, BossScaled(43, scale)));
    z0 = (actor->eflags & MFE_VERTICALFLIP)
             ? BossSub(BossSub(BossAdd(actor->z, actor->height), BossScaled(56, scale)), laserinfo.height)
             : BossAdd(actor->z, BossScaled(56, scale));
  } else {
    z0 = BossAdd(actor->z, actor->height / 2);
  }

  const bool sweep = AmbushLaser(actor);
  // Only the first tic picks the direction from the real target. A sweeping laser keeps that angle
  // for the whole burst.
  if (!(actor->flags2 & MF2_FIRING)) {
    actor->angle = R_PointToAngle2(mx, my, actor->target->x, actor->target->y);
    P_ActionSound(actor, laserinfo.seesound);
    if (!sweep) {
      mobj_t *marker = P_SpawnMobj(BossAdd(mx, P_ReturnThrustX(actor, actor->angle, actor->radius)),
                                   BossAdd(my, P_ReturnThrustY(actor, actor->angle, actor->radius)),
                                   BossSub(actor->z, actor->height / 2), MT_BOSSCRAFT_TARGET);
      if (marker) {
        // The marker outlasts the firing state by one tic, so the boss still has it to aim at on
        // the last one.
        marker->fuse = actor->tics + 1;
        // The marker must take over the boss's target before the boss is pointed at the marker, or
        // the real target would be lost.
        P_SetTarget(&marker->target, actor->target);
        P_SetTarget(&actor->target, marker);
      }
    }
  } else if (!sweep) {
    // By now the target is the marker, so the beam follows the marker and not the player directly.
    actor->angle = R_PointToAngle2(mx, my, actor->target->x, actor->target->y);
  }

  // Pitch is measured from straight up: 0 is up, 90 degrees level and 180 down. The sweep runs
  // from the floor upward as tics count down: in a 40-tic state it is 170 degrees at 40, 90 at 20
  // and 14 at 1.
  angle_t pitch;
  if (sweep)
    pitch = FixedAngle(BossAdd(FixedDiv(BossUnits(INT64{actor->tics} * 160), BossUnits(actor->state->tics)),
                               BossUnits(10)));
  else
    pitch = R_PointToAngle2(BossAdd(z0, laserinfo.height / 2), 0, actor->target->z,
                            R_PointToDist2(mx, my, actor->target->x, actor->target->y));

  if (mobj_t *laser = P_SpawnMobj(mx, my, z0, type)) {
    P_SetTarget(&laser->target, actor);
    laser->angle = actor->angle;
    // Two radii a step is one full width of the laser, so the pieces of the beam lie edge to edge.
    const fixed_t speed = FixedWrap(INT64{laser->radius} * 2);
    laser->momz = FixedMul(BossCos(pitch), speed);
    laser->momx = FixedMul(BossSin(pitch), FixedMul(BossCos(actor->angle), speed));
    laser->momy = FixedMul(BossSin(pitch), FixedMul(BossSin(actor->angle), speed));

    fixed_t lastx = laser->x, lasty = laser->y, lastz = laser->z;
    // The laser is stepped to its end here, leaving a piece at each stop. The limit of 256 steps
    // ends a beam that meets nothing.
    for (INT32 i = 0; i < 256; ++i) {
      if (mobj_t *beam = P_SpawnMobj(laser->x, laser->y, laser->z, laser->type)) {
        beam->angle = laser->angle;
        // MF_NOBLOCKMAP decides which lists an object is linked into, so the piece is unlinked
        // under its old flags and linked again under the new ones.
        P_UnsetThingPosition(beam);
        beam->flags = MF_NOBLOCKMAP | MF_NOGRAVITY | MF_NOCLIP | MF_NOCLIPHEIGHT | MF_SCENERY;
        P_SetThingPosition(beam);
      }
      // Saved before each step, so when the laser stops these hold the last place it left a piece,
      // short of what it ran into.
      lastx = laser->x;
      lasty = laser->y;
      lastz = laser->z;
      if (P_RailThinker(laser)) break;
    }

    const fixed_t fireheight = mobjinfo[MT_BOSSCRAFT_FIRE].height;
    const fixed_t floor = P_FloorzAtPos(lastx, lasty, lastz, fireheight);
    // Fire is lit only where the beam ended within half the fire's height of the floor. A beam
    // that ends high on a wall leaves none.
    if (INT64{lastz} - floor < fireheight / 2) {
      if (mobj_t *fire = P_SpawnMobj(lastx, lasty, BossAdd(floor, 1), MT_BOSSCRAFT_FIRE)) {
        fire->destscale = 3 * FRACUNIT;
        fire->scalespeed = FRACUNIT / 4;
        fire->fuse = 35;
        P_SetTarget(&fire->target, actor);
      }
    }
  }

  // On the last tic the flag is cleared, so the next burst aims afresh and sets out its own
  // marker.
  if (actor->tics > 1)
    actor->flags2 |= MF2_FIRING;
  else
    actor->flags2 &= ~MF2_FIRING;
}

// Ends a boss fight: runs the map's triggers, opens the arena or ends the level if this was the
// last boss, then sends the body off. It can be called from a boss's states or, as A_Boss2Chase
// does, directly.
void A_BossDeath(mobj_t *mo) {
  if (LUA_CallAction("A_BossDeath", mo)) return;

  P_LinedefExecute(LE_BOSSDEAD, mo, nullptr);
  // Health is zeroed here because another boss dying later counts this one as alive while it is
  // above 0.
  mo->health = 0;
  mo->flags2 |= MF2_BOSSDEAD;

  // When nobody can go on, the arena stays shut and the body keeps its state.
  if (!AnyPlayerCanPlay()) return;

  if (!AnotherBossAlive(mo)) {
    P_LinedefExecute(LE_ALLBOSSESDEAD, mo, nullptr);
    // This flag ends the level for the players at once, where otherwise the arena is opened for
    // them.
    if (mo->flags2 & MF2_BOSSNOTRAP) {
      for (INT32 i = 0; i < MAXPLAYERS; ++i) P_DoPlayerExit(&players[i]);
    } else {
      OpenArena();
    }
  }

  // A script hook that returns true takes over the rest of the ending. It may also have removed
  // the boss, which rules out the switch below.
  if (LUAh_MobjHook(mo, hook_BossDeath) || P_MobjWasRemoved(mo)) return;

  switch (mo->type) {
    // These types have endings of their own and return before the shared one, so they never enter
    // xdeathstate or fly away.
    case MT_BLACKMORVAX:
    case MT_DREADNOUGHT:
      mo->flags &= ~MF_SPECIAL;
      mo->flags |= MF_NOCLIP;
      S_StartSound(nullptr, sfx_befall);
      return;
    case MT_TURTLE: {
      line_t junk{};
      junk.tag = 650;
      EV_DoCeiling(&junk, raiseToHighest);
      return;
    }
    default:
      break;
  }

  // Changing state can remove the object, so the flight and the falling parts wait on the result.
  if (!P_SetMobjState(mo, static_cast<statenum_t>(mo->info->xdeathstate)) || P_MobjWasRemoved(mo)) return;
  FleeToNearestFlyPoint(mo);
  if (mo->type == MT_BOSSCRAFT2) DropBoss2Parts(mo);
}

// Circles the nearest axis, turns back at random times and throws goop on the way. The axis angle
// is the boss's place on the circle, and watertop is not a water height here but the signed turn
// per tic in degrees.
void A_Boss2Chase(mobj_t *actor) {
  if (LUA_CallAction("A_Boss2Chase", actor)) return;
  if (actor->health <= 0) return;

  // Values of -666 and below stand for a timer not yet started. Both draws give 70 to 325 tics
  // before the boss turns back.
  if (actor->reactiontime <= -666) actor->reactiontime = P_Random() + 70;
  bool reverse = false;
  if (--actor->reactiontime <= 0) {
    actor->reactiontime = P_Random() + 70;
    reverse = true;
  }

  mobj_t *axis = P_GetClosestAxis(actor);
  P_SetTarget(&actor->target, axis);
  if (!axis) {
    CONS_Debug(DBG_ACTIONS, "Boss2 has no target!\n");
    // Without an axis there is no circle to fly, so the fight is ended rather than left stuck.
    A_BossDeath(actor);
    return;
  }
  const fixed_t radius = axis->radius;
  const bool ambush = actor->flags & MF_AMBUSH;

  if (reverse) {
    actor->extravalue1 = 18;
    // Flipping the sign makes the boss go round the other way.
    actor->watertop = FixedWrap(-INT64{actor->watertop});
    // A hurt ambush boss turns faster: with 8 spawn health and 3 left, the turn takes 18 - 10 = 8
    // tics. At zero or less there is no turn and it reverses at once.
    if (ambush) actor->extravalue1 = 18 - 2 * (actor->info->spawnhealth - actor->health);
    actor->extravalue2 = actor->extravalue1;
  }

  if (actor->extravalue1 > 0) {
    actor->extravalue1--;
    const angle_t heading = axis->angle + FixedAngle(actor->watertop);
    const fixed_t px = BossAdd(axis->x, FixedMul(radius, BossCos(heading)));
    const fixed_t py = BossAdd(axis->y, FixedMul(radius, BossSin(heading)));
    // The boss stays in place while it turns. The angle still to go is 180 degrees times the tics
    // left over the total: of 18 tics, 170 degrees at 17 left, 90 at 9 and none at 0, when it
    // faces its new course.
    const fixed_t turn = FixedMul(FixedDiv(180 * FRACUNIT, BossUnits(actor->extravalue2)),
                                  BossUnits(actor->extravalue1));
    actor->angle = R_PointToAngle2(actor->x, actor->y, px, py) - FixedAngle(turn);
    return;
  }

  const INT32 spawnhealth = actor->info->spawnhealth;
  // Without the ambush flag the two healths cancel out and the speed is a steady three quarters of
  // watertop. With it, 8 spawn health gives 0.75 at full health and 1.5 at 4.
  const INT32 s = ambush ? actor->health : spawnhealth;
  axis->angle += FixedAngle(FixedDiv(FixedMul(actor->watertop, BossUnits(INT64{spawnhealth} * 3 / 4)), BossUnits(s)));

  P_UnsetThingPosition(actor);
  const fixed_t oldx = actor->x, oldy = actor->y;
  const fixed_t newx = BossAdd(axis->x, FixedMul(radius, BossCos(axis->angle)));
  const fixed_t newy = BossAdd(axis->y, FixedMul(radius, BossSin(axis->angle)));
  // Facing is taken from the old spot to the new one, so the old position has to be saved before
  // it is overwritten.
  actor->angle = R_PointToAngle2(oldx, oldy, newx, newy);
  actor->x = newx;
  actor->y = newy;
  P_SetThingPosition(actor);

  // A boss with no health left to scale by throws nothing.
  const INT32 period = static_cast<INT32>(INT64{s} * 15 / 10);
  if (period > 0 && leveltime % static_cast<tic_t>(period) == 1) ThrowGoop(actor);
}

void A_Boss2PogoTarget(mobj_t *actor) {
  if (LUA_CallAction("A_Boss2PogoTarget", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  const fixed_t scale = actor->scale;
  const fixed_t near = BossScaled(512, scale);

  mobj_t *target = actor->target;
  // The present target is kept only if it can be hurt, is not flashing and is within 512 scaled
  // units. Otherwise a near player is looked for first, then one at any distance.
  const bool keep = target && (target->flags & MF_SHOOTABLE) &&
                    !(target->player && target->player->powers[pw_flashing]) &&
                    P_AproxDistance(BossSub(target->x, actor->x), BossSub(target->y, actor->y)) < near;
  if (!keep && !P_LookForPlayers(actor, true, false, 512 * FRACUNIT) && !P_LookForPlayers(actor, true, false, 0))
    return;
  target = actor->target;
  if (!target) return;

  const INT32 flashing = target->player ? target->player->powers[pw_flashing] : 0;
  const fixed_t dist = P_AproxDistance(BossSub(target->x, actor->x), BossSub(target->y, actor->y));
  // A player with more than 35 tics of flashing left, or a boss that was just hit itself, makes it
  // hop away.
  if (flashing > 35 || (actor->flags2 & MF2_FRET)) {
    RandomHop(actor, locvar1, locvar2, true);
  } else if (dist < near) {
    // Called for the speed it leaves in momz, which is read as the pull of gravity. It must be
    // read before the next lines overwrite momz with the jump.
    P_CheckGravity(actor, true);
    const fixed_t pull = actor->momz;
    actor->z = BossAdd(actor->z, 1);
    // The aimed jump is a quarter stronger than var1: 8 becomes 10.
    actor->momz = FixedMul(BossAdd(locvar1, locvar1 >> 2), scale);
    // A target that is not a player body is aimed at by its own height.
    const fixed_t aimheight = (target->player ? P_GetPlayerHeight(target->player) : target->height) / 2;
    const fixed_t under = BossAdd(BossAdd(aimheight, BossSub(target->floorz, actor->floorz)),
                                  FixedMul(actor->momz, actor->momz));
    // Pull is negative under normal gravity and so is the sum above it, which makes the time
    // positive. The flat speed is then the distance spread over that time.
    const fixed_t airtime = FixedWrap(2 * INT64{FixedDiv(BossSub(-actor->momz, FixedSqrt(under)), pull)});
    actor->angle = R_PointToAngle2(actor->x, actor->y, target->x, target->y);
    P_InstaThrust(actor, actor->angle, FixedDiv(dist, airtime));
  } else {
    RandomHop(actor, locvar1, locvar2, false);
  }

  P_ActionSound(actor, actor->info->activesound);
  // Info missilestate is used as an object type here, not as a state. The part is put right under
  // the boss.
  if (P_ValidMobjType(actor->info->missilestate)) {
    const mobjtype_t parttype = static_cast<mobjtype_t>(actor->info->missilestate);
    if (mobj_t *part = P_SpawnMobj(actor->x, actor->y, BossSub(actor->z, mobjinfo[parttype].height), parttype))
      P_SetTarget(&part->target, actor);
  }
  actor->reactiontime = 1;
}

void A_Boss1Spikeballs(mobj_t *actor) {
  if (LUA_CallAction("A_Boss1Spikeballs", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  mobj_t *ball = P_SpawnMobj(actor->x, actor->y, actor->z, MT_BOSSCRAFT_BALL);
  if (!ball) return;
  P_SetTarget(&ball->target, actor);
  // Ball var1 of var2 in the ring: the share of the full circle becomes its angle, so ball 2 of 8
  // starts at 90 degrees. The angle is kept in movedir as a signed number with the same bits.
  ball->movedir = static_cast<INT32>(
      FixedAngle(FixedMul(FixedDiv(BossUnits(locvar1), BossUnits(locvar2)), 360 * FRACUNIT)));
  // Distance from the boss: both radii, so the two do not overlap, plus a gap taken from info
  // painchance.
  ball->threshold = BossAdd(BossAdd(ball->radius, actor->radius), ball->info->painchance);
  P_ActionSound(ball, ball->info->seesound);
  if (ball->state && ball->state->action) {
    // The ball's action is run by hand because its angle and distance were not yet set when it was
    // spawned. The globals still hold this ring's index and count, so they are replaced by the
    // state's own values first.
    var1 = ball->state->var1;
    var2 = ball->state->var2;
    ball->state->action(ball);
  }
}

// Moves a dummy of the third boss, the boss being its tracer, from one numbered waypoint to the
// next. Two bits of movecount steer it: 2 means hold at this waypoint, and 1 records that the
// boss's own count was seen running.
void A_Boss3Path(mobj_t *actor) {
  if (LUA_CallAction("A_Boss3Path", actor)) return;

  mobj_t *boss = actor->tracer;
  if (boss && P_MobjWasRemoved(boss)) boss = nullptr;
  bool hold;
  if (boss && boss->health && boss->movecount) {
    actor->movecount |= 1;
    hold = actor->movecount & 2;
  } else if (actor->movecount & 1) {
    actor->movecount = 0;
    hold = false;
  } else {
    hold = actor->movecount & 2;
  }

  if (hold) {
    actor->momx = actor->momy = actor->momz = 0;
    P_SetTarget(&actor->target, boss ? boss->target : nullptr);
    // The globals are cleared so that A_FaceTarget does not act on parameters meant for this
    // action.
    var1 = var2 = 0;
    A_FaceTarget(actor);
    if (P_MobjWasRemoved(actor)) return;
    // A held dummy fires along with the boss by entering its own missile state when the boss is in
    // its one.
    if (boss && P_InState(boss, boss->info->missilestate))
      P_SetMobjState(actor, static_cast<statenum_t>(actor->info->missilestate));
    return;
  }

  // A negative number means no route, so the dummy stays as it is.
  if (actor->threshold < 0) return;
  P_SetTarget(&actor->target, nullptr);
  mobj_t *waypoint = P_FindBossWaypoint(BWP_ANGLE, actor->threshold);
  if (!waypoint) {
    CONS_Debug(DBG_ACTIONS, "Error: Boss 3 Dummy was unable to find specified waypoint: %d\n", actor->threshold);
    return;
  }
  P_SetTarget(&actor->target, waypoint);

  const fixed_t dx = BossSub(waypoint->x, actor->x), dy = BossSub(waypoint->y, actor->y),
                dz = BossSub(waypoint->z, actor->z);
  fixed_t dist = Dist3D(dx, dy, dz);
  INT32 wholedist = dist >> FRACBITS;
  // On the waypoint itself the distance is set to 1 to keep the divisions valid, and the whole
  // distance to 0 so that the arrival test below passes.
  if (dist <= 0) {
    dist = 1;
    wholedist = 0;
  }
  fixed_t speed = actor->info->speed;
  // Speed doubles while the boss has movedir set or its health is down to info damage or less.
  if (boss && (boss->movedir || boss->health <= boss->info->damage)) speed = FixedWrap(INT64{speed} * 2);
  actor->momx = FixedMul(FixedDiv(dx, dist), speed);
  actor->momy = FixedMul(FixedDiv(dy, dist), speed);
  actor->momz = FixedMul(FixedDiv(dz, dist), speed);
  // With no flat movement there is no direction to face, so the old angle stays.
  if (actor->momx || actor->momy) actor->angle = R_PointToAngle2(0, 0, actor->momx, actor->momy);

  const fixed_t after = Dist3D(BossSub(waypoint->x, BossAdd(actor->x, actor->momx)),
                               BossSub(waypoint->y, BossAdd(actor->y, actor->momy)),
                               BossSub(waypoint->z, BossAdd(actor->z, actor->momz)));
  const INT32 wholeafter = after > 0 ? after >> FRACBITS : 0;
  // Compares whole units before and after the coming step. From 50 units at speed 20 the rest is
  // 30, so the dummy flies on. From 5 units it would end up 15 past, so it is set on the waypoint
  // instead.
  if (wholeafter < wholedist) return;

  P_UnsetThingPosition(actor);
  actor->momx = actor->momy = actor->momz = 0;
  actor->x = waypoint->x;
  actor->y = waypoint->y;
  actor->z = waypoint->z;
  P_SetThingPosition(actor);

  // Waypoint 0 ends the route, and so does one whose map thing has angle 0. The dummy is removed
  // at either.
  if (actor->threshold == 0) {
    P_RemoveMobj(actor);
    return;
  }
  const mapthing_t *mt = waypoint->spawnpoint;
  if (!mt) {
    CONS_Debug(DBG_ACTIONS, "Error: Boss 3 Dummy waypoint has no spawnpoint associated with it.\n");
    return;
  }
  if (mt->angle == 0) {
    P_RemoveMobj(actor);
    return;
  }
  // Each waypoint names the next one in its extrainfo. Its ambush option makes the dummy hold
  // there from the next call.
  actor->threshold = mt->extrainfo;
  if (mt->options & MTF_AMBUSH) actor->movecount |= 2;
}
