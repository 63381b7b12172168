// Moving objects through the level: stepped moves with the step-up and
// drop-off rules, the cheap scenery move, direct placement, carrying objects
// that stand on a moved pushable, and springs.
#include <algorithm>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_specdetect.h"
#include "r_geometry.h"
#include "r_state.h"

namespace {

// Moves a coordinate toward its target by at most step.
fixed_t StepToward(fixed_t from, fixed_t to, fixed_t step) {
  const INT64 remaining = INT64{to} - from;
  if (remaining > step) return WrapAdd(from, step);
  if (remaining < -INT64{step}) return WrapSub(from, step);
  return to;
}

// Puts the object at (x, y) with the floor and ceiling of the last check,
// which was at (x, y); nolines when that check found its box (tmbbox, still
// the box of the object there) clear of lines.
void CommitMove(mobj_t *thing, fixed_t x, fixed_t y, boolean nolines) {
  P_UnsetThingPosition(thing);
  thing->floorz = tmfloorz;
  thing->ceilingz = tmceilingz;
  thing->x = x;
  thing->y = y;
  if (tmfloorthing)
    thing->eflags &= ~MFE_ONGROUND;
  else
    thing->eflags |= MFE_ONGROUND;
  if (nolines) {
    linefreething = thing;
    std::copy(tmbbox, tmbbox + 4, linefreebox);
  }
  P_SetThingPosition(thing);
  linefreething = nullptr;
}

void CarryStandingObjects(mobj_t *thing, fixed_t x, fixed_t y) {
  P_SetTarget(&stand, thing);
  standx = x;
  standy = y;
  const blockspan_t xs = P_BlockSpanX(WrapSub(thing->x, MAXRADIUS), WrapAdd(thing->x, MAXRADIUS));
  const blockspan_t ys = P_BlockSpanY(WrapSub(thing->y, MAXRADIUS), WrapAdd(thing->y, MAXRADIUS));
  for (INT32 by = ys.first; by <= ys.last; ++by)
    for (INT32 bx = xs.first; bx <= xs.last; ++bx) P_BlockThingsIterator(bx, by, PIT_PushableMoved);
  P_SetTarget(&stand, nullptr);
}

boolean InSectorSection1(fixed_t x, fixed_t y, INT32 number) {
  return (R_PointInSubsector(x, y)->sector->special & 15) == number;
}

// The vertical rules of one step of P_TryMove; false when the step fails.
// May snap a player down onto lower ground.
boolean CheckStepHeights(mobj_t *thing, fixed_t x, fixed_t y, boolean allowdropoff) {
  fixed_t maxstep = FixedMul(MAXSTEPMOVE, thing->scale);
  if (thing->player && thing->state == &states[S_PLAY_SPRING] &&
      INT64{thing->momz} * P_MobjFlip(thing) > FixedMul(FRACUNIT, thing->scale))
    maxstep = 0;
  if (thing->type == MT_SKIFF) maxstep = 0;

  const boolean flipped = (thing->eflags & MFE_VERTICALFLIP) != 0;
  auto fail = [] {
    if (tmfloorthing) tmhitthing = tmfloorthing;
    return false;
  };

  if (INT64{tmceilingz} - tmfloorz < thing->height) return fail();
  floatok = true;
  if (!flipped && INT64{tmceilingz} - thing->z < thing->height) return false;
  if (flipped && thing->z < tmfloorz) return false;

  if (player_t *player = thing->player) {
    if (P_PlayerTouchingSectorSpecial(player, 1, 13) || InSectorSection1(x, y, 13)) maxstep = FixedWrap(INT64{maxstep} * 2);
    if (!P_PlayerTouchingSectorSpecial(player, 1, 14) && !InSectorSection1(x, y, 14)) {
      const INT64 top = INT64{thing->z} + thing->height;
      if (!flipped && thing->z == thing->floorz && tmfloorz < thing->z && INT64{thing->z} - tmfloorz <= maxstep) {
        thing->z = tmfloorz;
        thing->eflags |= MFE_JUSTSTEPPEDDOWN;
      } else if (flipped && top == thing->ceilingz && top < tmceilingz && INT64{tmceilingz} - top <= maxstep) {
        thing->z = WrapSub(tmceilingz, thing->height);
        thing->eflags |= MFE_JUSTSTEPPEDDOWN;
      }
    }
  }

  if (flipped && INT64{thing->z} + thing->height - tmceilingz > maxstep) return false;
  if (!flipped && INT64{tmfloorz} - thing->z > maxstep) return fail();

  if (!allowdropoff && !(thing->flags & MF_FLOAT) && thing->type != MT_SKIFF && !tmfloorthing &&
      INT64{tmfloorz} - tmdropoffz > maxstep)
    return false;
  return true;
}

}  // namespace

boolean P_TryMove(mobj_t *thing, fixed_t x, fixed_t y, boolean allowdropoff) {
  floatok = false;
  const fixed_t step = thing->radius > 16 * FRACUNIT ? thing->radius : 16 * FRACUNIT;
  // A failed move leaves the object as it was, also when a step snapped it
  // down onto lower ground before a later test failed.
  const fixed_t oldz = thing->z;
  const UINT8 oldeflags = thing->eflags;
  fixed_t tryx = thing->x;
  fixed_t tryy = thing->y;
  do {
    if (thing->flags & MF_NOCLIP) {
      tryx = x;
      tryy = y;
    } else {
      tryx = StepToward(tryx, x, step);
      tryy = StepToward(tryy, y, step);
    }
    if (!P_CheckPosition(thing, tryx, tryy)) {
      if (!P_MobjWasRemoved(thing)) {
        thing->z = oldz;
        thing->eflags = oldeflags;
      }
      return false;
    }
    if (!(thing->flags & MF_NOCLIP) && !CheckStepHeights(thing, x, y, allowdropoff)) {
      thing->z = oldz;
      thing->eflags = oldeflags;
      return false;
    }
  } while (tryx != x || tryy != y);

  // Carrying runs moves (and checks) of other objects.
  const boolean nolines = tmnolines && !(thing->flags & MF_PUSHABLE);
  if (thing->flags & MF_PUSHABLE) CarryStandingObjects(thing, x, y);
  CommitMove(thing, x, y, nolines);
  return true;
}

boolean P_SceneryTryMove(mobj_t *thing, fixed_t x, fixed_t y) {
  constexpr fixed_t step = 32 * FRACUNIT;
  fixed_t tryx = thing->x;
  fixed_t tryy = thing->y;
  do {
    tryx = StepToward(tryx, x, step);
    tryy = StepToward(tryy, y, step);
    if (!P_CheckPosition(thing, tryx, tryy)) return false;
    if (!(thing->flags & MF_NOCLIP)) {
      if (INT64{tmceilingz} - tmfloorz < thing->height) return false;
      if (INT64{tmceilingz} - thing->z < thing->height) return false;
      if (INT64{tmfloorz} - thing->z > 24 * FRACUNIT) return false;
    }
  } while (tryx != x || tryy != y);
  CommitMove(thing, x, y, tmnolines);
  return true;
}

boolean P_TeleportMove(mobj_t *thing, fixed_t x, fixed_t y, fixed_t z) {
  P_UnsetThingPosition(thing);
  // The old touching list is of no use at the new place.
  sector_list = P_DelSeclist(sector_list);
  thing->x = x;
  thing->y = y;
  thing->z = z;
  P_SetThingPosition(thing);
  P_CheckPosition(thing, thing->x, thing->y);
  if (!P_MobjWasRemoved(thing)) {
    thing->floorz = tmfloorz;
    thing->ceilingz = tmceilingz;
  }
  return true;
}

boolean PIT_PushableMoved(mobj_t *thing) {
  if (!(thing->flags & MF_SOLID) || (thing->flags & MF_NOGRAVITY)) return true;
  if (!(thing->flags & MF_PUSHABLE) && !thing->player) return true;
  if (thing == stand) return true;

  const INT64 blockdist = INT64{thing->radius} + stand->radius;
  if (FixedAbs(WrapSub(thing->x, stand->x)) >= blockdist || FixedAbs(WrapSub(thing->y, stand->y)) >= blockdist)
    return true;

  // Only what rests exactly on top of it rides along.
  const INT64 gap = FixedMul(FRACUNIT, stand->scale);
  if (!(stand->eflags & MFE_VERTICALFLIP)) {
    if (INT64{thing->z} != INT64{stand->z} + stand->height + gap) return true;
  } else {
    if (INT64{thing->z} + thing->height != INT64{stand->z} - gap) return true;
  }
  if (!stand->momx && !stand->momy) return true;

  if (!thing->player) {
    thing->momx = stand->momx;
    thing->momy = stand->momy;
    return true;
  }

  const boolean oldfloatok = floatok;
  const fixed_t oldfloorz = tmfloorz;
  const fixed_t oldceilingz = tmceilingz;
  const boolean oldsprung = tmsprung;
  mobj_t *const oldfloorthing = tmfloorthing;
  mobj_t *oldthing = nullptr;
  P_SetTarget(&oldthing, tmthing);
  line_t *const oldceilline = ceilingline;
  line_t *const oldblockline = blockingline;

  P_TryMove(thing, WrapAdd(thing->x, stand->momx), WrapAdd(thing->y, stand->momy), true);

  floatok = oldfloatok;
  tmfloorz = oldfloorz;
  tmceilingz = oldceilingz;
  tmsprung = oldsprung;
  tmfloorthing = oldfloorthing;
  P_SetTarget(&tmthing, oldthing);
  P_SetTarget(&oldthing, nullptr);
  ceilingline = oldceilline;
  blockingline = oldblockline;
  return true;
}

namespace {

void TurnLocalView(player_t *player, angle_t angle) {
  if (player == &players[consoleplayer])
    localangle = angle;
  else if (splitscreen && player == &players[secondarydisplayplayer])
    localangle2 = angle;
}

fixed_t ClampOffset(fixed_t v, INT64 limit) {
  if (v > limit) return static_cast<fixed_t>(limit);
  if (v < -limit) return static_cast<fixed_t>(-limit);
  return v;
}

// The player's state after a spring, by the spring type's own push.
void SetSprungPlayerState(mobj_t *spring, mobj_t *object) {
  player_t *player = object->player;
  if (spring->flags & MF_ENEMY) P_SetTarget(&spring->target, object);

  if (spring->info->damage && !player->cmd.forwardmove && !player->cmd.sidemove) {
    object->angle = spring->angle;
    TurnLocalView(player, spring->angle);
  }

  const UINT32 oldpflags = player->pflags;
  P_ResetPlayer(player);

  if (spring->info->mass > 0) {
    P_SetPlayerMobjState(object, S_PLAY_SPRING);
  } else if (spring->info->mass < 0) {
    P_SetPlayerMobjState(object, S_PLAY_FALL1);
  } else if ((oldpflags & (PF_JUMPED | PF_SPINNING)) && player->panim == PA_ROLL) {
    player->pflags |= oldpflags & (PF_JUMPED | PF_SPINNING | PF_JOLTED);
  } else {
    P_SetPlayerMobjState(object, S_PLAY_RUN1);
  }

  if (spring->info->painchance) {
    player->pflags |= PF_JUMPED;
    P_SetPlayerMobjState(object, S_PLAY_ATK1);
  }
}

}  // namespace

void P_DoSpring(mobj_t *spring, mobj_t *object) {
  fixed_t vertispeed = spring->info->mass;
  const fixed_t horizspeed = spring->info->damage;

  if (object->player && (object->player->spectator || (object->player->pflags & PF_ZELKINMODE))) return;

  // The spring must not block or touch the object while it is moved.
  spring->flags &= ~(MF_SPECIAL | MF_SOLID);

  if (vertispeed && horizspeed) {
    object->momx = object->momy = 0;
    P_TryMove(object, spring->x, spring->y, true);
  }

  if (spring->eflags & MFE_VERTICALFLIP) vertispeed = FixedWrap(-INT64{vertispeed});

  const fixed_t scalefactor = FixedSqrt(FixedMul(spring->scale, object->scale));
  if (vertispeed > 0) {
    object->z = FixedWrap(INT64{spring->z} + spring->height + 1);
  } else if (vertispeed < 0) {
    object->z = FixedWrap(INT64{spring->z} - object->height - 1);
  } else {
    // A horizontal spring puts the object just outside itself, ahead.
    const INT64 reach = INT64{spring->radius} + object->radius;
    object->momx = object->momy = 0;
    const fixed_t thrust = FixedWrap(2 * reach + 2);
    const fixed_t ox = ClampOffset(P_ReturnThrustX(spring, spring->angle, thrust), reach + 1);
    const fixed_t oy = ClampOffset(P_ReturnThrustY(spring, spring->angle, thrust), reach + 1);
    P_TryMove(object, WrapAdd(spring->x, ox), WrapAdd(spring->y, oy), true);
  }
  if (vertispeed) object->momz = FixedMul(vertispeed, scalefactor);

  if (horizspeed) P_InstaThrustEvenIn2D(object, spring->angle, FixedMul(horizspeed, scalefactor));

  spring->flags |= spring->info->flags & (MF_SPECIAL | MF_SOLID);
  P_SetMobjState(spring, static_cast<statenum_t>(spring->info->raisestate));

  if (object->player && !P_MobjWasRemoved(object)) SetSprungPlayerState(spring, object);
}
