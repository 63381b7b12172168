// Per-type rules of the per-tic object thinker for live objects: homing
// mines, the skiff, turrets, boss parts that follow their boss, rings,
// flags, the emerald spawner, shells, the turtle and the goal capsule.
#include "d_player.h"
#include "g_game.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobjphys.h"
#include "p_mobjwater.h"
#include "p_shields.h"
#include "p_specdetect.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

fixed_t Cos(angle_t a) { return finecosine[a >> ANGLETOFINESHIFT]; }
fixed_t Sin(angle_t a) { return finesine[a >> ANGLETOFINESHIFT]; }

// Combines the x and y gaps first and then joins that result with the z gap, so the outcome is an
// estimate and not an exact length. It suits range tests where being a little off does no harm.
fixed_t Distance3D(const mobj_t *a, const mobj_t *b) {
  return P_AproxDistance(P_AproxDistance(WrapSub(b->x, a->x), WrapSub(b->y, a->y)), WrapSub(b->z, a->z));
}

// Keeps the object at or above its floor.
void ClampToFloor(mobj_t *mo) {
  if (mo->z < mo->floorz) mo->z = mo->floorz;
}

// Chases its tracer while that is a living player within reach; otherwise it searches for one and
// brakes. With staysubmerged the water level is refreshed before the move and the mine is held
// under the surface after it. Each call that may remove the mine is followed by a check, because
// the fields are used again afterwards.
typerule_t HomingMine(mobj_t *mobj, boolean staysubmerged) {
  mobj_t *t = mobj->tracer;
  // Sixteen radii: a mine of radius 32 units notices players up to 512 units away. The product is
  // formed in 64 bits so that a large radius cannot overflow before it is wrapped.
  const fixed_t reach = FixedWrap(16 * INT64{mobj->radius});
  if (t && t->player && t->health > 0 && Distance3D(mobj, t) <= reach) {
    if (staysubmerged) {
      P_MobjCheckWater(mobj);
      if (P_MobjWasRemoved(mobj)) return typerule_t::ENDTIC;
    }
    P_HomingAttack(mobj, t);
    if (P_MobjWasRemoved(mobj)) return typerule_t::ENDTIC;
    // The top of the mine may not rise above the surface. With the surface at 100 and a height of
    // 30, a mine that moved to 80 is put back to 70.
    if (staysubmerged && INT64{mobj->z} > INT64{mobj->watertop} - mobj->height)
      mobj->z = WrapSub(mobj->watertop, mobj->height);
    // This has to follow the surface limit: in water shallower than the mine is tall, that limit
    // would leave it below the floor, and the floor wins.
    ClampToFloor(mobj);
    // Here painchance is the number of tics between sounds, and testing it first keeps the modulus
    // from dividing by zero. The count comes from leveltime, so mines with the same period sound
    // on the same tics.
    if (mobj->info->painchance > 0 && leveltime % mobj->info->painchance == 0)
      P_ActionSound(mobj, mobj->info->activesound);
    return typerule_t::HANDLED;
  }
  P_LookForPlayers(mobj, true, true, reach);
  // Integer halving rounds toward zero, so a mine without a target really comes to rest: a speed
  // of one unit is down to exactly zero after 17 such tics.
  mobj->momx /= 2;
  mobj->momy /= 2;
  mobj->momz /= 2;
  return typerule_t::HANDLED;
}

// Floats the skiff to the water surface. Above it gravity acts, and within 24 scaled units the
// skiff is set straight onto the surface; below it the skiff rises at its own speed, or is set
// onto the surface when less than one step remains. Exactly at the surface only gravity is turned
// off.
void Skiff(mobj_t *mobj) {
  P_MobjCheckWater(mobj);
  if (P_MobjWasRemoved(mobj)) return;
  if (mobj->z > mobj->watertop) {
    mobj->flags &= ~MF_NOGRAVITY;
    if (INT64{mobj->z} - mobj->watertop < P_Scaled(mobj, 24)) mobj->z = mobj->watertop;
    return;
  }
  mobj->flags |= MF_NOGRAVITY;
  if (mobj->z < mobj->watertop) {
    const fixed_t rise = P_Scaled(mobj, mobj->info->speed);
    if (INT64{mobj->watertop} - mobj->z < rise) mobj->z = mobj->watertop;
    else mobj->momz = rise;
  }
}

// Setting the state may remove the turret, so the remaining fields are written only after the
// check. The zero health matters to Turret, whose two causes of death both ask for health above
// zero and so cannot strike again.
void TurretDies(mobj_t *mobj) {
  P_SetMobjState(mobj, static_cast<statenum_t>(mobj->info->deathstate));
  if (P_MobjWasRemoved(mobj)) return;
  mobj->flags2 &= ~MF2_FIRING;
  mobj->health = 0;
}

typerule_t Turret(mobj_t *mobj) {
  P_MobjCheckWater(mobj);
  if (P_MobjWasRemoved(mobj)) return typerule_t::ENDTIC;
  // Called for what it leaves behind: tmfloorz and tmceilingz for the turret's own spot. They are
  // shared globals, so they must be copied before another position check overwrites them.
  P_CheckPosition(mobj, mobj->x, mobj->y);
  if (P_MobjWasRemoved(mobj)) return typerule_t::ENDTIC;
  mobj->floorz = tmfloorz;
  mobj->ceilingz = tmceilingz;

  if ((mobj->eflags & MFE_UNDERWATER) && mobj->health > 0) {
    TurretDies(mobj);
  } else if (INT64{mobj->z} + mobj->height > mobj->ceilingz && mobj->health > 0) {
    // Crushed: two rings of explosions.
    const fixed_t floor = mobj->subsector ? mobj->subsector->sector->floorheight : mobj->floorz;
    for (INT32 ring = 0; ring < 2; ring++) {
      // The first ring lies 64 scaled units above the sector floor, the second 32.
      const fixed_t z = WrapSub(WrapAdd(floor, P_Scaled(mobj, 64)), ring * P_Scaled(mobj, 32));
      for (INT32 i = 0; i < 32; i++) {
        // 32 steps of 512 go round twice; the fine angle wraps.
        const INT32 fa = (i * 512) & FINEMASK;
        const fixed_t s = finesine[fa], c = finecosine[fa];
        // Place and momentum use the same sine and cosine pair, so each explosion starts on a
        // circle of 64 scaled units and flies straight outward.
        mobj_t *boom = P_SpawnMobj(WrapAdd(mobj->x, FixedMul(P_Scaled(mobj, 64), s)),
                                   WrapAdd(mobj->y, FixedMul(P_Scaled(mobj, 64), c)), z, MT_EXPLODE);
        if (!boom) continue;
        boom->momx = FixedMul(P_Scaled(mobj, 16), s);
        boom->momy = FixedMul(P_Scaled(mobj, 16), c);
      }
    }
    TurretDies(mobj);
  }
  return P_MobjWasRemoved(mobj) ? typerule_t::ENDTIC : typerule_t::HANDLED;
}

// Parts glued to a boss go when it goes.
boolean LostBoss(const mobj_t *mobj) {
  const mobj_t *t = mobj->target;
  // A target that still carries MF_BOSS keeps its parts even at zero health; for one without the
  // flag, zero health is enough to lose them.
  return !t || P_MobjWasRemoved(t) || (!(t->flags & MF_BOSS) && t->health < 1);
}

// Puts a part exactly where it is told, with no collision test. It is unlinked before the
// coordinates change and linked again after, since the links belong to the old place. Floor and
// ceiling are then set to its own bottom and top, so that later height checks find it fitting
// exactly.
void GlueFlat(mobj_t *mobj, fixed_t x, fixed_t y, fixed_t z) {
  P_UnsetThingPosition(mobj);
  mobj->x = x;
  mobj->y = y;
  mobj->z = z;
  P_SetThingPosition(mobj);
  mobj->floorz = z;
  mobj->ceilingz = WrapAdd(z, mobj->height);
}

// The fuse is not a timer here but the number of the part's place: 56 is behind the boss, 57 and
// 58 are behind and to either side, and 59 is at its rear edge. Another value leaves the part at
// the boss's own position.
typerule_t JetFume(mobj_t *mobj) {
  if (LostBoss(mobj)) {
    P_RemoveMobj(mobj);
    return typerule_t::ENDTIC;
  }
  const mobj_t *t = mobj->target;
  const boolean flipped = (t->eflags & MFE_VERTICALFLIP) != 0;
  const fixed_t top = WrapAdd(t->z, t->height);
  fixed_t x = t->x, y = t->y, z = t->z;
  // Measures upward from the boss's feet, or downward from its top when it is flipped. The part's
  // own height is taken off in the flipped case, so that its upper edge is what keeps the
  // distance.
  auto height = [&](INT32 units) {
    const fixed_t off = FixedMul(units * FRACUNIT, t->scale);
    return flipped ? WrapSub(WrapSub(top, mobj->height), off) : WrapAdd(t->z, off);
  };
  switch (mobj->fuse) {
    case 56:
    case 57:
    case 58: {
      const fixed_t back = FixedMul(64 * FRACUNIT, t->scale);
      x = WrapSub(x, FixedMul(back, Cos(t->angle)));
      y = WrapSub(y, FixedMul(back, Sin(t->angle)));
      z = height(38);
      if (mobj->fuse != 56) {
        // Angles grow counterclockwise, so 57 sits on the boss's right and 58 on its left, both 24
        // scaled units out and lower than the middle part.
        const angle_t side = mobj->fuse == 57 ? t->angle - ANGLE_90 : t->angle + ANGLE_90;
        const fixed_t off = FixedMul(24 * FRACUNIT, t->scale);
        x = WrapAdd(x, FixedMul(off, Cos(side)));
        y = WrapAdd(y, FixedMul(off, Sin(side)));
        z = height(12);
      }
      break;
    }
    case 59:
      x = WrapSub(x, FixedMul(t->radius, Cos(t->angle)));
      y = WrapSub(y, FixedMul(t->radius, Sin(t->angle)));
      z = flipped ? WrapAdd(WrapAdd(t->z, t->height / 2), mobj->height / 2)
                  : WrapSub(WrapAdd(t->z, t->height / 2), mobj->height / 2);
      break;
    default:
      break;
  }
  GlueFlat(mobj, x, y, z);
  // Makes up for the one the tic's fuse step takes off. Without it the number would change and the
  // part would jump to another place.
  mobj->fuse++;
  return typerule_t::HANDLED;
}

// Moves a loose ring by its momentum and lets it fall; false when it was
// removed on the way.
boolean RingMovement(mobj_t *mobj) {
  if (mobj->momx || mobj->momy) {
    // A blocked move turns into a slide along the obstacle. Either call may remove the ring, hence
    // the check before anything else is read.
    if (!P_SceneryTryMove(mobj, WrapAdd(mobj->x, mobj->momx), WrapAdd(mobj->y, mobj->momy))) P_SlideMove(mobj);
    if (P_MobjWasRemoved(mobj)) return false;
  }
  // A ring without vertical speed skips the walk over the 3D floors and the position check as
  // well.
  if (mobj->momz) {
    const sector_t *sec = mobj->subsector ? mobj->subsector->sector : nullptr;
    for (const ffloor_t *rover = sec ? sec->ffloors : nullptr; rover; rover = rover->next) {
      if (!(rover->flags & FOF_EXISTS) || (rover->flags & FOF_SWIMMABLE)) continue;
      if (!(rover->flags & (FOF_BLOCKOTHERS | FOF_QUICKSAND))) continue;
      const fixed_t top = *rover->topheight, bottom = *rover->bottomheight;
      if (rover->flags & FOF_QUICKSAND) {
        // Inside quicksand the ring's own height becomes its floor, so a falling ring is stopped
        // where it is by the floor test below and does not sink.
        if (mobj->z < top && INT64{mobj->z} + mobj->height > bottom) mobj->floorz = mobj->z;
        continue;
      }
      // Limits are only ever tightened. With a solid slab from 64 to 80, a ring at 100 gets a
      // floor of 80, while a ring at 10 gets a ceiling of 64.
      if (P_ObjectAboveMiddle(mobj->z, WrapAdd(mobj->z, mobj->height), bottom, top)) {
        if (top > mobj->floorz) mobj->floorz = top;
      } else if (bottom < mobj->ceilingz) {
        mobj->ceilingz = bottom;
      }
    }
    // The extra vertical speed is handed over once and cleared, so it is not added again on the
    // next tic.
    if (mobj->pmomz && mobj->z > mobj->floorz) {
      mobj->momz = WrapAdd(mobj->momz, mobj->pmomz);
      mobj->pmomz = 0;
    }
    mobj->z = WrapAdd(mobj->z, mobj->momz);
    if (!(mobj->flags & MF_NOCLIPHEIGHT)) {
      if (mobj->z <= mobj->floorz) {
        mobj->z = mobj->floorz;
        mobj->momz = 0;
      } else if (INT64{mobj->z} + mobj->height > mobj->ceilingz) {
        mobj->z = WrapSub(mobj->ceilingz, mobj->height);
        mobj->momz = 0;
      }
    }
    P_CheckPosition(mobj, mobj->x, mobj->y);  // a falling ring is picked up here
    if (P_MobjWasRemoved(mobj)) return false;
  }
  P_CycleMobjState(mobj);
  return !P_MobjWasRemoved(mobj);
}

// The pull flag takes precedence over ordinary attraction. Either chase may remove the ring, so
// callers must not use it afterwards without a check.
void RingChase(mobj_t *mobj) {
  if (mobj->flags2 & MF2_ZELKINPULL) P_ZelkinItemChase(mobj);
  else A_AttractChase(mobj);
}

void Turtle(mobj_t *mobj) {
  P_MobjCheckWater(mobj);
  if (P_MobjWasRemoved(mobj)) return;
  // A turtle whose top is more than 128 scaled units under water dies. With its feet at 0 and a
  // height of 40, that needs a surface above 168.
  if (INT64{mobj->z} + mobj->height + P_Scaled(mobj, 128) < mobj->watertop && mobj->health > 0) {
    A_BossDeath(mobj);
    if (!P_MobjWasRemoved(mobj)) P_RemoveMobj(mobj);
    return;
  }
  // The sign of threshold is the walking direction along x and its size the tics left. It counts
  // down from 2 * TICRATE to zero, flips to -2 * TICRATE, counts back up and flips again. A turtle
  // starting at zero spends one tic only on setting the counter.
  if (mobj->threshold > 0) {
    mobj->momx = mobj->scale;
    if (--mobj->threshold == 0) mobj->threshold = -2 * TICRATE;
  } else if (mobj->threshold < 0) {
    mobj->momx = -mobj->scale;
    if (++mobj->threshold == 0) mobj->threshold = 2 * TICRATE;
  } else {
    mobj->threshold = 2 * TICRATE;
  }
  P_XYMovement(mobj);
  if (P_MobjWasRemoved(mobj)) return;

  // P_Random gives 0 to 255, so a turtle on the ground hops on about one tic in 32.
  if (P_Random() < 8 && mobj->z <= mobj->floorz) mobj->momz = P_Scaled(mobj, 5);
  if (mobj->z > mobj->floorz) mobj->momz = WrapAdd(mobj->momz, mobj->scale / 4);

  if (P_Random() < 4) {
    const fixed_t x = WrapSub(WrapAdd(mobj->x, P_Scaled(mobj, 5)), mobj->radius);
    // Starts the flame at a random height from 0 to 63.75 units above the turtle's feet.
    const fixed_t z = WrapAdd(mobj->z, P_Random() * (FRACUNIT / 4));
    mobj_t *flame = P_SpawnMobj(x, mobj->y, z, MT_TURTLEFLAME);
    if (flame) {
      // This type's speed is in whole units and so is turned into fixed point before scaling; the
      // minus sign sends the flame toward negative x.
      flame->momx = FixedWrap(-INT64{FixedMul(FixedWrap(INT64{flame->info->speed} * FRACUNIT), mobj->scale)});
      S_StartSound(flame, sfx_turtfr);
    }
  } else if (P_Random() > 250) {
    mobj_t *hammer = P_SpawnMobj(WrapSub(mobj->x, mobj->radius), mobj->y, WrapAdd(mobj->z, mobj->height), MT_HAMMER);
    if (hammer) {
      hammer->momx = FixedWrap(-5 * INT64{hammer->scale});
      hammer->momz = FixedWrap(7 * INT64{hammer->scale});
    }
  }
}

// Chooses the target afresh on each tic while reactiontime is zero: the nearest player of the same
// mare with health above 1, closer than 1024 units in the plane. The comparison is strict, so of
// two equally near players the one with the lower number wins.
void GoalCapsule(mobj_t *mobj) {
  if (mobj->reactiontime) return;
  // Clearing first leaves the target null when nobody qualifies. Both writes go through
  // P_SetTarget because the reference is counted.
  P_SetTarget(&mobj->target, nullptr);
  fixed_t best = 1024 * FRACUNIT;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    const player_t *p = &players[i];
    if (!playeringame[i] || !p->mo || p->mare != mobj->threshold || p->health <= 1) continue;
    const fixed_t d = P_AproxDistance(WrapSub(p->mo->x, mobj->x), WrapSub(p->mo->y, mobj->y));
    if (d < best) {
      best = d;
      P_SetTarget(&mobj->target, p->mo);
    }
  }
}

// The tic goes on unless the rule removed the object.
typerule_t EndTicIfRemoved(mobj_t *mobj) {
  return P_MobjWasRemoved(mobj) ? typerule_t::ENDTIC : typerule_t::HANDLED;
}

typerule_t RemoveAndEndTic(mobj_t *mobj) {
  P_RemoveMobj(mobj);
  return typerule_t::ENDTIC;
}

// The second boss's pogo part hangs under its boss while the boss is alive
// and out of its spawn and raise states; otherwise it goes.
typerule_t PogoUnderBoss(mobj_t *mobj) {
  const mobj_t *t = mobj->target;
  // Presence and removal are tested before the other fields are read. Unlike LostBoss, this drops
  // the part at zero health even if MF_BOSS is still set.
  if (t && !P_MobjWasRemoved(t) && t->health && t->state != &states[t->info->spawnstate] &&
      t->state != &states[t->info->raisestate]) {
    P_TeleportMove(mobj, t->x, t->y, WrapSub(t->z, mobj->height));
    return EndTicIfRemoved(mobj);
  }
  return RemoveAndEndTic(mobj);
}

// The propeller sits behind its boss, facing back.
typerule_t PropellerBehindBoss(mobj_t *mobj) {
  if (LostBoss(mobj)) return RemoveAndEndTic(mobj);
  const mobj_t *t = mobj->target;
  const fixed_t back = FixedMul(60 * FRACUNIT, t->scale);
  // The offset is subtracted, which puts it opposite to the way the boss faces: at angle 0 the
  // propeller is 60 scaled units toward negative x.
  GlueFlat(mobj, WrapSub(t->x, FixedMul(back, Cos(t->angle))), WrapSub(t->y, FixedMul(back, Sin(t->angle))),
           WrapAdd(t->z, FixedMul(17 * FRACUNIT, t->scale)));
  mobj->angle = t->angle + ANGLE_180;
  return typerule_t::HANDLED;
}

// The jet flame burns under its boss.
typerule_t JetFlameUnderBoss(mobj_t *mobj) {
  if (LostBoss(mobj)) return RemoveAndEndTic(mobj);
  const mobj_t *t = mobj->target;
  GlueFlat(mobj, t->x, t->y, WrapSub(t->z, FixedMul(50 * FRACUNIT, t->scale)));
  return typerule_t::HANDLED;
}

// A placed ring moves and falls, then is drawn to an attracting player; its
// tic ends here.
typerule_t LooseRing(mobj_t *mobj) {
  if (RingMovement(mobj)) RingChase(mobj);
  return typerule_t::ENDTIC;
}

// A flung ring only chases; the thinker moves it.
typerule_t FlungRing(mobj_t *mobj) {
  RingChase(mobj);
  return EndTicIfRemoved(mobj);
}

// A team flag in a sector (or on a 3D floor) whose special returns flags
// goes back to its base.
typerule_t FlagInBase(mobj_t *mobj) {
  const sector_t *control = P_ThingOnSpecial3DFloor(mobj);
  const sector_t *own = mobj->subsector ? mobj->subsector->sector : nullptr;
  // The group sits in bits 12 to 15 of the special, so 0x2005 gives 2 whatever the lower bits
  // hold.
  if ((control && ((control->special >> 12) & 15) == 2) || (own && ((own->special >> 12) & 15) == 2))
    mobj->fuse = 1;  // back to base on this tic's fuse step
  return typerule_t::HANDLED;
}

// The emerald spawner makes its emerald when its countdown runs out.
typerule_t EmeraldSpawner(mobj_t *mobj) {
  // The order of the tests matters: a nonzero countdown drops by one first, and the rest is asked
  // only on the tic it reaches zero. A threshold of 3 therefore spawns on the third tic. If an
  // emerald is still linked then, the countdown is spent without a spawn. The type number in
  // reactiontime is checked before it is cast.
  if (mobj->threshold && --mobj->threshold == 0 && !mobj->target && mobj->reactiontime &&
      P_ActionTypeValid("MT_EMERALDSPAWN", mobj->reactiontime)) {
    mobj_t *emerald = P_SpawnMobj(mobj->x, mobj->y, mobj->z, static_cast<mobjtype_t>(mobj->reactiontime));
    if (emerald) {
      emerald->threshold = 42;
      // The two objects hold counted references to each other; the spawner's own link is what
      // blocks a second emerald.
      P_SetTarget(&mobj->target, emerald);
      P_SetTarget(&emerald->target, mobj);
    }
  }
  return typerule_t::HANDLED;
}

// Spin fire clings to its floor (or ceiling); the default rule then runs.
typerule_t SpinFireOnFloor(mobj_t *mobj) {
  mobj->z = (mobj->eflags & MFE_VERTICALFLIP) ? WrapSub(mobj->ceilingz, mobj->height) : WrapAdd(mobj->floorz, 1);
  return typerule_t::NONE;
}

// A spin-mace point's swing speed (lastlook) winds down to its target
// (movecount) by one every other tic.
typerule_t SpinMaceSlows(mobj_t *mobj) {
  // Counts on odd tics only and stops when the two are equal: from 10 to 4 takes six steps, about
  // 12 tics. A lower speed is never raised.
  if ((leveltime & 1) && mobj->movecount < mobj->lastlook) mobj->lastlook--;
  return typerule_t::HANDLED;
}

// A thrown red ring bursts on leaving its floor-to-ceiling gap.
typerule_t RedRingOutOfRoom(mobj_t *mobj) {
  if ((mobj->z < mobj->floorz || INT64{mobj->z} + mobj->height > mobj->ceilingz) && (mobj->flags & MF_MISSILE)) {
    P_ExplodeMissile(mobj);
    return typerule_t::ENDTIC;
  }
  return typerule_t::HANDLED;
}

// A kicked shell keeps its full speed along its momentum; a threshold above
// one second counts down.
typerule_t ShellSlides(mobj_t *mobj) {
  if (mobj->threshold > TICRATE) mobj->threshold--;
  // A shell in S_SHELL is left alone. For the others the direction is read from the momentum
  // before the thrust replaces it, so speed lost since the last tic is restored.
  if (mobj->state != &states[S_SHELL]) {
    mobj->angle = R_PointToAngle2(0, 0, mobj->momx, mobj->momy);
    P_InstaThrust(mobj, mobj->angle, FixedMul(mobj->info->speed, mobj->scale));
  }
  return typerule_t::HANDLED;
}

// A thrown hammer goes when it lands.
typerule_t HammerLands(mobj_t *mobj) {
  if (mobj->z <= mobj->floorz) return RemoveAndEndTic(mobj);
  return typerule_t::HANDLED;
}

typerule_t ZelkinWingPulled(mobj_t *mobj) {
  if (mobj->flags2 & MF2_ZELKINPULL) P_ZelkinItemChase(mobj);
  return EndTicIfRemoved(mobj);
}

// A falling rock crumb breaks when it reaches the ground.
typerule_t RockCrumbLands(mobj_t *mobj) {
  // The state test keeps a crumb already lying on the ground from starting its death state again
  // on each tic.
  if (P_FloorzAtPos(mobj->x, mobj->y, mobj->z, mobj->height) >= mobj->z &&
      mobj->state != &states[mobj->info->deathstate]) {
    P_SetMobjState(mobj, static_cast<statenum_t>(mobj->info->deathstate));
    return typerule_t::ENDTIC;
  }
  return typerule_t::HANDLED;
}

}  // namespace

// Picks the rule for a live object by its type. NONE leaves the object to the default rule,
// HANDLED replaces that rule and lets the tic go on, and ENDTIC stops the tic. After ENDTIC the
// object may be gone, so the caller must not touch it, though some types return it while still
// present.
typerule_t P_LiveTypeRule(mobj_t *mobj) {
  switch (mobj->type) {
    case MT_AQUABUZZ:
    case MT_BIGAIRMINE:
      return HomingMine(mobj, false);
    case MT_BIGMINE:
      return HomingMine(mobj, true);
    case MT_SKIFF:
      Skiff(mobj);
      return EndTicIfRemoved(mobj);
    case MT_TURRET:
      return Turret(mobj);
    case MT_BOSSFLYPOINT:
      return typerule_t::ENDTIC;
    case MT_JETFUME1:
      return JetFume(mobj);
    case MT_BOSSCRAFT2_POGO:
      return PogoUnderBoss(mobj);
    case MT_PROPELLER:
      return PropellerBehindBoss(mobj);
    case MT_JETFLAME:
      return JetFlameUnderBoss(mobj);
    case MT_RING:
    case MT_BLUEBALL:
    case MT_REDTEAMRING:
    case MT_BLUETEAMRING:
    case MT_COIN:
      return LooseRing(mobj);
    case MT_FLINGRING:
    case MT_FLINGCOIN:
      return FlungRing(mobj);
    case MT_REDFLAG:
    case MT_BLUEFLAG:
      return FlagInBase(mobj);
    case MT_EMERALDSPAWN:
      return EmeraldSpawner(mobj);
    case MT_SPINFIRE:
      return SpinFireOnFloor(mobj);
    // Does nothing itself, but answering HANDLED keeps the default rule from running.
    case MT_CANNONBALL:
      return typerule_t::HANDLED;
    case MT_SPINMACEPOINT:
      return SpinMaceSlows(mobj);
    case MT_REDRING:
      return RedRingOutOfRoom(mobj);
    case MT_SHELL:
      return ShellSlides(mobj);
    case MT_HAMMER:
      return HammerLands(mobj);
    case MT_TURTLE:
      Turtle(mobj);
      return EndTicIfRemoved(mobj);
    case MT_ZELKINSCORE:
      mobj->color = 0;
      return typerule_t::HANDLED;
    case MT_ZELKINWING:
      return ZelkinWingPulled(mobj);
    case MT_GOALCAPSULE:
      GoalCapsule(mobj);
      return typerule_t::HANDLED;
    default:
      break;
  }
  // Relies on the sixteen crumb types standing next to each other in the type list.
  if (mobj->type >= MT_ROCKCRUMBLE1 && mobj->type <= MT_ROCKCRUMBLE16) return RockCrumbLands(mobj);
  return typerule_t::NONE;
}
