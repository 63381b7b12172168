// Objects that follow others: the cape follower, the overlay, and the
// spiked balls that circle their carriers.
#include "console.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "i_video.h"
#include "lua_script.h"
#include "m_matrix.h"
#include "p_camera.h"
#include "p_enemy.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_tick.h"
#include "r_geometry.h"

namespace {

// The shift turns a 32-bit angle into an index into the fine tables: ANGLE_90 becomes 2048, a
// quarter of the 8192 steps in a turn. Angles wrap at a full turn, so sums and differences need no
// range test.
fixed_t Cos(angle_t a) { return finecosine[a >> ANGLETOFINESHIFT]; }
fixed_t Sin(angle_t a) { return finesine[a >> ANGLETOFINESHIFT]; }

// Moves the object without collision, keeping its links in step.
void PlaceAt(mobj_t *mo, fixed_t x, fixed_t y, fixed_t z) {
  // The links follow from the coordinates, so the object is taken out while it still has the old
  // ones and linked again once the new ones are set.
  P_UnsetThingPosition(mo);
  mo->x = x;
  mo->y = y;
  mo->z = z;
  P_SetThingPosition(mo);
}

// The longest chain of balls placed; a chain that loops back on itself
// stops here.
constexpr INT32 MAXCHAINBALLS = 64;

// Turns a carried ball into a free one that clips again and flies at info->damage as its speed.
// movecount takes the whole units of that speed, 40 for 40 * FRACUNIT; a nonzero movecount tells
// A_SpikeDiscBall on later calls that the ball is in flight.
void ThrowBall(mobj_t *ball, const mobj_t *aim) {
  ball->flags &= ~(MF_NOCLIP | MF_NOCLIPHEIGHT | MF_NOCLIPTHING);
  ball->movecount = static_cast<INT16>(ball->info->damage >> 16);
  P_InstaThrust(ball, R_PointToAngle2(ball->x, ball->y, aim->x, aim->y),
                FixedMul(ball->info->damage, ball->scale));
}

}  // namespace

void A_CapeChase(mobj_t *actor) {
  // A true result means a script's replacement has run instead, so the built-in action must do
  // nothing more.
  if (LUA_CallAction("A_CapeChase", actor)) return;
  const INT32 v1 = var1, v2 = var2;
  CONS_Debug(DBG_ACTIONS, "A_CapeChase called from object type %d, var1: %d, var2: %d\n", actor->type, v1, v2);

  mobj_t *chase = (v1 & 65535) ? actor->tracer : actor->target;
  if (!chase) {
    P_RemoveMobj(actor);
    return;
  }
  if (chase->health <= 0) {
    CONS_Debug(DBG_ACTIONS, "Hmm, the guy I'm chasing (object type %d) has no health.. so I'll die too!\n",
               chase->type);
    P_RemoveMobj(actor);
    return;
  }

  // var2 holds two signed 16-bit offsets and the casts restore their signs: (10 << 16) | 65531
  // means 10 units forward and 5 to the left. The upper half of var1 is the height in the same
  // way.
  const fixed_t forward = P_Scaled(actor, static_cast<INT16>(v2 >> 16));
  const fixed_t right = P_Scaled(actor, static_cast<INT16>(v2 & 65535));
  const fixed_t height = P_Scaled(actor, static_cast<INT16>(v1 >> 16));
  const angle_t rightangle = chase->angle - ANGLE_90;
  const fixed_t x = WrapAdd(WrapAdd(chase->x, FixedMul(forward, Cos(chase->angle))), FixedMul(right, Cos(rightangle)));
  const fixed_t y = WrapAdd(WrapAdd(chase->y, FixedMul(forward, Sin(chase->angle))), FixedMul(right, Sin(rightangle)));

  fixed_t z;
  if (chase->eflags & MFE_VERTICALFLIP) {
    // For an upside-down chase the height counts down from its top: z 100, height 48, a follower
    // 16 tall and an offset of 4 give 128.
    z = WrapSub(WrapSub(WrapAdd(chase->z, chase->height), actor->height), height);
    actor->eflags |= MFE_VERTICALFLIP;
    actor->flags2 |= MF2_OBJECTFLIP;
  } else {
    z = WrapAdd(chase->z, height);
    actor->eflags &= ~MFE_VERTICALFLIP;
    actor->flags2 &= ~MF2_OBJECTFLIP;
  }
  actor->angle = chase->angle;
  PlaceAt(actor, x, y, z);
}

void A_OverlayThink(mobj_t *actor) {
  if (LUA_CallAction("A_OverlayThink", actor)) return;
  const INT32 place = var2;
  mobj_t *t = actor->target;
  if (!t) return;

  fixed_t x = t->x, y = t->y;
  if (!splitscreen && rendermode != render_soft) {
    // One unit toward the viewpoint, so the overlay is drawn in front.
    fixed_t vx, vy;
    const player_t *view = &players[displayplayer];
    // The viewpoint is picked in order: a remote view while it lasts, the chase camera, the
    // player's own body, and the camera again when there is no body.
    if (view->awayviewtics && view->awayviewmobj) {
      vx = view->awayviewmobj->x;
      vy = view->awayviewmobj->y;
    } else if (camera.chase) {
      vx = camera.x;
      vy = camera.y;
    } else if (view->mo) {
      vx = view->mo->x;
      vy = view->mo->y;
    } else {
      vx = camera.x;
      vy = camera.y;
    }
    const angle_t an = R_PointToAngle2(t->x, t->y, vx, vy);
    x = WrapAdd(x, FixedMul(actor->scale, Cos(an)));
    y = WrapAdd(y, FixedMul(actor->scale, Sin(an)));
  }

  // Heights up to 65535 units wrap as the 32-bit game arithmetic does.
  fixed_t h = FixedWrap(INT64{place & 65535} * FRACUNIT);
  // A nonzero upper half of var2 makes the height negative: 65536 + 10 places the overlay 10 units
  // lower. Negating in 64 bits keeps the most negative value from overflowing.
  if (place >> 16) h = FixedWrap(-INT64{h});
  fixed_t z;
  if (t->eflags & MFE_VERTICALFLIP)
    z = WrapSub(WrapSub(WrapAdd(t->z, t->height), mobjinfo[actor->type].height), h);
  else
    z = WrapAdd(t->z, h);
  PlaceAt(actor, x, y, z);
  actor->angle = t->angle;
  actor->eflags = t->eflags;
  actor->momx = t->momx;
  actor->momy = t->momy;
  actor->momz = t->momz;
}

void A_SpikeOrbThink(mobj_t *actor) {
  if (LUA_CallAction("A_SpikeOrbThink", actor)) return;
  // The ring's radius is the type's radius times its reactiontime: 16 units and 4 give 64 units at
  // normal scale.
  const fixed_t r = FixedMul(FixedWrap(INT64{actor->info->radius} * actor->info->reactiontime), actor->scale);
  actor->momx = actor->momy = actor->momz = 0;

  player_t *nearest = nullptr;
  fixed_t best = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    player_t *p = &players[i];
    if (!playeringame[i] || p->spectator || !p->mo || !p->mo->health) continue;
    if (!P_CheckSight(actor, p->mo)) continue;
    const fixed_t d = P_AproxDistance(WrapSub(p->mo->x, actor->x), WrapSub(p->mo->y, actor->y));
    if (!nearest || d < best) {
      nearest = p;
      best = d;
    }
  }
  // With no living player in sight the orb has already been stopped, and the balls keep the places
  // of the last call.
  if (!nearest) return;

  P_SetTarget(&actor->target, nearest->mo);
  A_FaceTarget(actor);
  // A_FaceTarget is an action that may change the actor, so both the actor and its target are
  // tested again before use.
  if (P_MobjWasRemoved(actor) || !actor->target) return;
  const mobj_t *t = actor->target;
  if (t->momx || t->momy) {
    const fixed_t now = P_AproxDistance(WrapSub(t->x, actor->x), WrapSub(t->y, actor->y));
    const fixed_t next =
        P_AproxDistance(WrapSub(WrapAdd(t->x, t->momx), actor->x), WrapSub(WrapAdd(t->y, t->momy), actor->y));
    const angle_t toward = R_PointToAngle2(actor->x, actor->y, t->x, t->y);
    // The orb compares the player's distance now with the distance after the player's next step:
    // from 100 to 90 it moves toward the player, from 100 to 110 it backs away.
    P_InstaThrust(actor, next <= now ? toward : toward + ANGLE_180, FixedMul(actor->info->speed, actor->scale));
    // The double remainder keeps lastlook in 0 to 2047 even for a negative step: 10 - 30 gives
    // -20, then 2028. 2048 is also the quarter turn between neighbouring balls.
    actor->lastlook = static_cast<INT32>(((INT64{actor->lastlook} + actor->info->damage) % 2048 + 2048) % 2048);
  }

  // Place the balls on their ring; the fine angle wraps, so a chain of
  // more than four balls shares the ring's places.
  INT32 k = 0;
  for (mobj_t *ball = actor->tracer; ball && k < MAXCHAINBALLS; ball = ball->tracer, k++) {
    const INT32 a = static_cast<INT32>((2048 * INT64{k} + actor->lastlook) & FINEMASK);
    vector_t v = {FixedMul(finecosine[a], r), 0, FixedMul(finesine[a], r), FRACUNIT};
    v = *VectorMatrixMultiply(v, *RotateXMatrix(FixedAngle(a)));
    v = *VectorMatrixMultiply(v, *RotateZMatrix(actor->angle - ANGLE_180));
    PlaceAt(ball, WrapAdd(actor->x, v.x), WrapAdd(actor->y, v.y), WrapAdd(WrapAdd(actor->z, actor->height / 2), v.z));
  }
}

void A_RotateSpikeBall(mobj_t *actor) {
  if (LUA_CallAction("A_RotateSpikeBall", actor)) return;
  const INT32 which = var1;
  // The speed sets both the radius and the turn: 4 * FRACUNIT gives a circle of 48 units and 4
  // degrees a call.
  const fixed_t r = FixedMul(FixedWrap(12 * INT64{actor->info->speed}), actor->scale);
  if (actor->type == MT_SPECIALSPIKEBALL) return;

  const mobj_t *centre = which ? actor->tracer : actor->target;
  if (!centre) {
    CONS_Debug(DBG_ACTIONS, "A_RotateSpikeBall: Spikeball has no target\n");
    P_RemoveMobj(actor);
    return;
  }
  if (!actor->info->speed) {
    CONS_Debug(DBG_ACTIONS, "A_RotateSpikeBall: Object has no speed.\n");
    return;
  }
  actor->angle += FixedAngle(actor->info->speed);
  PlaceAt(actor, WrapAdd(centre->x, FixedMul(Cos(actor->angle), r)), WrapAdd(centre->y, FixedMul(Sin(actor->angle), r)),
          WrapAdd(centre->z, centre->height / 2));
}

void A_SpikeDiscBall(mobj_t *actor) {
  if (LUA_CallAction("A_SpikeDiscBall", actor)) return;
  const INT32 mode = var1;
  actor->angle += ANGLE_11hh;

  if (actor->movecount) {
    // A thrown ball bursts once it has slowed below half its throwing speed. Until then it skips
    // the orbit code, which would pull it back to the disc.
    if (P_AproxDistance(actor->momx, actor->momy) < FixedMul(actor->info->damage / 2, actor->scale))
      P_ExplodeMissile(actor);
    return;
  }

  mobj_t *master = actor->target;
  if (!master || master->health == 0) {
    CONS_Debug(DBG_ACTIONS, "A_SpikeDiscBall: Removing unthrown spikeball from nonexistant spike disc\n");
    P_RemoveMobj(actor);
    return;
  }

  // The place on the orbit depends on the level time and not on earlier calls, so balls that
  // differ only in movedir keep their spacing. threshold is the orbit's radius.
  const angle_t a =
      FixedAngle(FixedWrap(INT64{static_cast<INT32>(leveltime % 360)} * actor->info->speed)) +
      static_cast<angle_t>(actor->movedir);
  PlaceAt(actor, WrapAdd(master->x, FixedMul(Cos(a), actor->threshold)),
          WrapAdd(master->y, FixedMul(Sin(a), actor->threshold)),
          WrapSub(WrapAdd(master->z, master->height / 2), actor->height / 2));

  if (mode == 1) {
    const mobj_t *aim = master->target;
    if (!aim) return;
    const angle_t toaim = R_PointToAngle2(master->x, master->y, aim->x, aim->y);
    // The unsigned difference is small only just past the window's start, 11.25 degrees before the
    // aim, and becomes huge before it. At a speed of 6 degrees the window is 18 degrees wide and
    // ends 6.75 past the aim.
    if (a - (toaim - ANGLE_11hh) < FixedAngle(FixedWrap(3 * INT64{actor->info->speed})) &&
        P_AproxDistance(WrapSub(aim->x, master->x), WrapSub(aim->y, master->y)) <=
            FixedMul(1024 * FRACUNIT, master->scale) &&
        P_CheckSight(actor, master->target))
      ThrowBall(actor, aim);
  } else if (mode == 2) {
    if (master->state == &states[master->info->painstate]) {
      P_KillMobj(actor, nullptr, nullptr);
      return;
    }
    const boolean charging = (master->flags2 & MF2_RAMFLY) != 0;
    // extravalue2 steps through a charge: 1 once the master is seen not charging, 2 when a charge
    // starts, and the throw when it ends. A ball that first runs in mid-charge therefore waits for
    // the next one.
    if (actor->extravalue2 == 0 && !charging) actor->extravalue2 = 1;
    else if (actor->extravalue2 == 1 && charging) actor->extravalue2 = 2;
    else if (actor->extravalue2 == 2 && !charging) ThrowBall(actor, master->target ? master->target : master);
  }
}
