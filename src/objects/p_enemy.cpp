// Enemy movement: eight-way stepping toward a target, the choice of a new
// direction when blocked, the search for players and the reach tests.
#include "p_enemy.h"

#include <cstdlib>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "m_random.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_geometry.h"

namespace {

// Walks enemies in eight fixed directions and tests whether a target is within reach.
// P_NewChaseDir puts one candidate after another into movedir and calls P_TryWalk, which has
// P_Move attempt the step, until one succeeds. P_LookForPlayers supplies the target that the chase
// and the reach tests read. The tables here are indexed by direction, so a movedir outside 0 to
// NUMDIRS - 1 has to be caught before any lookup.
constexpr fixed_t xspeed[NUMDIRS] = {65536, 46341, 0, -46341, -65536, -46341, 0, 46341};
constexpr fixed_t yspeed[NUMDIRS] = {0, 46341, 65536, 46341, 0, -46341, -65536, -46341};
constexpr INT32 opposite[NUMDIRS] = {DI_WEST,  DI_SOUTHWEST, DI_SOUTH,     DI_SOUTHEAST,
                                     DI_EAST, DI_NORTHEAST, DI_NORTH, DI_NORTHWEST};
constexpr INT32 diags[4] = {DI_NORTHWEST, DI_NORTHEAST, DI_SOUTHWEST, DI_SOUTHEAST};

fixed_t XYDistance(const mobj_t *a, const mobj_t *b) {
  return P_AproxDistance(WrapSub(b->x, a->x), WrapSub(b->y, a->y));
}

// Both extents overlap vertically.
boolean ZOverlap(const mobj_t *a, const mobj_t *b) {
  // The sums are made in 64 bits so they cannot wrap near the coordinate limits. Extents that
  // merely touch count as overlapping.
  return INT64{a->z} + a->height >= b->z && INT64{b->z} + b->height >= a->z;
}

// The target lies far enough below (flipped: above) the actor.
boolean TargetBelow(const mobj_t *actor, const mobj_t *target, INT32 units) {
  const INT64 gap = P_Scaled(actor, units);
  if (actor->eflags & MFE_VERTICALFLIP) return INT64{target->z} >= INT64{actor->z} + actor->height + gap;
  return INT64{target->z} + target->height <= INT64{actor->z} - gap;
}

// The skiff walks only where a swimmable 3D floor's surface lies between
// its floor and its bottom.
boolean SkiffCanEnter(const mobj_t *actor, fixed_t x, fixed_t y) {
  const subsector_t *ss = R_PointInSubsector(x, y);
  if (!ss || !ss->sector) return false;
  for (const ffloor_t *rover = ss->sector->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_SWIMMABLE)) continue;
    const fixed_t top = *rover->topheight;
    if (top >= actor->floorz && top <= actor->z) return true;
  }
  return false;
}

boolean PlayerIsCandidate(const mobj_t *actor, const player_t *player) {
  if (player->health <= 0 || (player->pflags & PF_INVIS)) return false;
  if (!player->mo || P_MobjWasRemoved(player->mo)) return false;
  if ((netgame || multiplayer) && player->spectator) return false;
  return true;
}

}  // namespace

// The centres must be closer than 44 scaled units plus the target's radius: at normal scale a
// target of radius 16 is reached below 60 units.
boolean P_CheckMeleeRange(mobj_t *actor) {
  mobj_t *pl = actor->target;
  if (!pl) return false;
  if (XYDistance(actor, pl) >= WrapAdd(P_Scaled(actor, 44), pl->radius)) return false;
  if (!ZOverlap(actor, pl)) return false;
  return P_CheckSight(actor, pl);
}

// Reach of an attacker above its target: with radii 20 and 16 the centres must be less than 72
// units apart, and the target's top at least 40 scaled units under the actor's bottom. Sight is
// not tested.
boolean P_AerobCheckMeleeRange(mobj_t *actor) {
  mobj_t *pl = actor->target;
  if (!pl) return false;
  if (INT64{XYDistance(actor, pl)} >= 2 * (INT64{actor->radius} + pl->radius)) return false;
  return TargetBelow(actor, pl, 40);
}

boolean P_SkiffCheckMeleeRange(mobj_t *actor) {
  mobj_t *pl = actor->target;
  if (!pl) return false;
  if (XYDistance(actor, pl) >= WrapAdd(P_Scaled(actor, 44), pl->radius)) return false;
  return TargetBelow(actor, pl, 24);
}

boolean P_FaceStabCheckMeleeRange(mobj_t *actor) {
  mobj_t *pl = actor->target;
  if (!pl) return false;
  if (INT64{XYDistance(actor, pl)} >= 4 * (INT64{actor->radius} + pl->radius)) return false;
  if (INT64{pl->z} > INT64{actor->z} + actor->height) return false;
  if (INT64{actor->z} > INT64{pl->z} + pl->height) return false;
  return P_CheckSight(actor, pl);
}

// The chance to fire falls with distance. At normal scale, a target 292 units away and no melee
// state give 292 - 192 = 100, so rolls of 100 to 255 pass. A negative result passes on every roll.
boolean P_CheckMissileRange(mobj_t *actor) {
  if (!actor->target) return false;
  if (!P_CheckSight(actor, actor->target)) return false;
  if (actor->reactiontime) return false;

  const INT32 slack = actor->info->meleestate ? 64 : 192;
  INT32 dist = WrapSub(XYDistance(actor, actor->target), P_Scaled(actor, slack)) >> FRACBITS;
  if (actor->type == MT_BOSSCRAFT) dist >>= 1;
  // The cap leaves even the farthest visible target a chance of 56 in 256.
  if (dist > 200) dist = 200;
  if (actor->type == MT_BOSSCRAFT && dist > 160) dist = 160;
  return P_Random() >= dist;
}

boolean P_Move(mobj_t *actor, fixed_t speed) {
  if (actor->movedir < 0 || actor->movedir >= NUMDIRS || !actor->health) return false;

  // The table entries are unit vectors in fixed point, so speed must be a whole number: speed 8 to
  // the northeast gives 8 * 46341, about 5.66 units on each axis.
  const fixed_t tryx =
      WrapAdd(actor->x, FixedMul(FixedWrap(INT64{speed} * xspeed[actor->movedir]), actor->scale));
  fixed_t tryy = actor->y;
  if (!(maptol & TOL_2D) && !(actor->flags2 & MF2_TWOD))
    tryy = WrapAdd(actor->y, FixedMul(FixedWrap(INT64{speed} * yspeed[actor->movedir]), actor->scale));

  if (actor->type == MT_SKIFF && !SkiffCanEnter(actor, tryx, tryy)) return false;

  if (P_TryMove(actor, tryx, tryy, false)) {
    actor->flags2 &= ~MF2_INFLOAT;
    return true;
  }
  // P_TryMove sets floatok when the spot would fit at another height. The actor then changes only
  // its z and reports success, so callers treat the climb or descent as a step and do not pick a
  // new direction.
  if ((actor->flags & MF_FLOAT) && floatok) {
    const fixed_t step = FixedMul(FLOATSPEED, actor->scale);
    actor->z = actor->z < tmfloorz ? WrapAdd(actor->z, step) : WrapSub(actor->z, step);
    if (actor->type == MT_SNAPFISH && INT64{actor->z} > INT64{actor->watertop} - actor->height)
      actor->z = WrapSub(actor->watertop, actor->height);
    actor->flags2 |= MF2_INFLOAT;
    return true;
  }
  return false;
}

// A successful step also draws a new movecount of 0 to 15; after a failure movecount is left
// alone, and the caller can try another direction.
boolean P_TryWalk(mobj_t *actor) {
  if (!P_Move(actor, actor->info->speed)) return false;
  actor->movecount = P_Random() & 15;
  return true;
}

void P_NewChaseDir(mobj_t *actor) {
  if (!actor->target) return;
  // A value out of range becomes DI_NODIR here, since it would otherwise index past the opposite
  // table.
  const INT32 olddir = (actor->movedir >= 0 && actor->movedir < NUMDIRS) ? actor->movedir : DI_NODIR;
  const INT32 turnaround = olddir == DI_NODIR ? DI_NODIR : opposite[olddir];

  const INT64 dx = INT64{actor->target->x} - actor->x;
  const INT64 dy = INT64{actor->target->y} - actor->y;
  // Differences of up to 10 scaled units choose no direction on that axis, so an actor nearly in
  // line with its target walks straight.
  const INT64 v = FixedMul(10 * FRACUNIT, actor->scale);

  INT32 d[3] = {DI_NODIR, DI_NODIR, DI_NODIR};
  if (dx > v) d[1] = DI_EAST;
  else if (dx < -v) d[1] = DI_WEST;
  if (dy < -v) d[2] = DI_SOUTH;
  else if (dy > v) d[2] = DI_NORTH;

  // Straight for the target along a diagonal.
  if (d[1] != DI_NODIR && d[2] != DI_NODIR) {
    // The index adds 2 for a target to the south and 1 for one to the east: dx = 30 and dy = -50
    // units give 3, DI_SOUTHEAST.
    actor->movedir = diags[(dy < 0 ? 2 : 0) + (dx > 0 ? 1 : 0)];
    if (actor->movedir != turnaround && P_TryWalk(actor)) return;
  }

  // Try the two axis choices, the larger difference first (or at random).
  if (P_Random() > 200 || std::llabs(dy) > std::llabs(dx)) std::swap(d[1], d[2]);
  // Turning back is struck out here and skipped in the scans below, which leaves it as the last
  // resort.
  if (d[1] == turnaround) d[1] = DI_NODIR;
  if (d[2] == turnaround) d[2] = DI_NODIR;
  for (int i = 1; i <= 2; i++) {
    if (d[i] == DI_NODIR) continue;
    actor->movedir = d[i];
    if (P_TryWalk(actor)) return;
  }

  // Keep going the old way.
  if (olddir != DI_NODIR) {
    actor->movedir = olddir;
    if (P_TryWalk(actor)) return;
  }

  // Any direction but back, scanned one way or the other.
  if (P_Random() & 1) {
    for (INT32 tdir = DI_EAST; tdir <= DI_SOUTHEAST; tdir++) {
      if (tdir == turnaround) continue;
      actor->movedir = tdir;
      if (P_TryWalk(actor)) return;
    }
  } else {
    for (INT32 tdir = DI_SOUTHEAST; tdir >= DI_EAST; tdir--) {
      if (tdir == turnaround) continue;
      actor->movedir = tdir;
      if (P_TryWalk(actor)) return;
    }
  }

  if (turnaround != DI_NODIR) {
    actor->movedir = turnaround;
    if (P_TryWalk(actor)) return;
  }
  // With no direction set, P_Move refuses to step until a new one is chosen.
  actor->movedir = DI_NODIR;
}

boolean P_LookForPlayers(mobj_t *actor, boolean allaround, boolean tracer, fixed_t dist) {
  if (actor->lastlook < 0) actor->lastlook = P_Random();
  actor->lastlook %= MAXPLAYERS;
  // The slot just before the starting one ends the search. The mask wraps 0 to MAXPLAYERS - 1,
  // which needs MAXPLAYERS to be a power of two.
  const INT32 stop = (actor->lastlook - 1) & (MAXPLAYERS - 1);

  INT32 seen = 0;
  for (;; actor->lastlook = (actor->lastlook + 1) & (MAXPLAYERS - 1)) {
    if (actor->lastlook == stop) return false;
    if (!playeringame[actor->lastlook]) continue;
    // Two players in the game are examined per call. Meeting a third ends the call with lastlook
    // at that slot, so the next search begins there.
    if (seen++ == 2) return false;

    player_t *player = &players[actor->lastlook];
    if (!PlayerIsCandidate(actor, player)) continue;
    mobj_t *mo = player->mo;
    if (!P_CheckSight(actor, mo)) continue;

    // A dist of zero or less means no limit; otherwise the height difference counts too.
    if (dist > 0 &&
        P_AproxDistance(XYDistance(actor, mo), WrapSub(mo->z, actor->z)) > dist)
      continue;

    if (!allaround) {
      const angle_t an = R_PointToAngle2(actor->x, actor->y, mo->x, mo->y) - actor->angle;
      if (an > ANGLE_90 && an < ANGLE_270 && XYDistance(actor, mo) > P_Scaled(actor, MELEERANGE))
        continue;  // behind it and not close enough to be felt
    }

    P_SetTarget(tracer ? &actor->tracer : &actor->target, mo);
    return true;
  }
}

void P_TurnTowardMoveDir(mobj_t *actor) {
  if (actor->movedir < 0 || actor->movedir >= NUMDIRS) return;
  // Keeps the top three bits, rounding the angle down to a multiple of 45 degrees, the same form
  // as movedir shifted by 29.
  actor->angle &= 0xE0000000u;
  // Read as signed, the wrapped difference shows the shorter way: facing east with movedir
  // DI_NORTH it is minus 90 degrees, so 45 are added. A half turn comes out negative and also
  // adds.
  const INT32 delta = static_cast<INT32>(actor->angle - (static_cast<angle_t>(actor->movedir) << 29));
  if (delta > 0) actor->angle -= ANGLE_45;
  else if (delta < 0) actor->angle += ANGLE_45;
}
