// The metal racer fought as a boss: it hovers, charges an energy ball fed
// by sparks from the gather points, shoots or (in pinch) dashes, counters
// attacking players by spinning away, and can only be hurt right after.
#include <algorithm>
#include <cstdlib>

#include "d_player.h"
#include "m_random.h"
#include "p_boss.h"
#include "p_lineexec.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobjthink.h"
#include "p_shields.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_geometry.h"
#include "s_sound.h"
#include "p_enemy.h"

namespace {

// Drives a hovering boss through a repeating cycle of rising, charging, attacking and recovering.
// P_Boss9Thinker runs each tic, and NextPhase advances movecount, which names the step to come: it
// reads 2 during the charge and 3 during the attack. A non-zero threshold hands the tic to Shoot,
// Dash or CounterSpin, reactiontime holds a pause, and fuse times the charge and the recovery.
// When neither threshold nor an attack pause is running, Hover takes over, with the counter and
// the window for hurting the boss. Steps reuse fields, so movedir is an attack kind in one and a
// spin angle in another.
constexpr INT32 CHARGE_TICS = 140;
constexpr INT32 RECOVER_TICS = 350;

statenum_t Info(INT32 state) { return static_cast<statenum_t>(state); }

// One full wave takes 8192 / 192, about 43 tics. Hover and ChargeShield both read it, so the
// bobbing and the pulsing of the orb stay in step.
fixed_t BobCosine() { return finecosine[(leveltime * 192) & FINEMASK]; }

void TurnEighthToward(mobj_t *mobj, const mobj_t *target) {
  if (!target) return;
  // The unsigned difference read as signed gives the shorter way round: a target 270 degrees ahead
  // becomes -90, and the boss turns -11.25 degrees this tic.
  const INT32 delta = static_cast<INT32>(R_PointToAngle2(mobj->x, mobj->y, target->x, target->y) - mobj->angle);
  mobj->angle += static_cast<angle_t>(delta / 8);
}

// Faces where the target will be four tics from now.
void FaceAhead(mobj_t *mobj, const mobj_t *target) {
  if (!target) return;
  mobj->angle = R_PointToAngle2(mobj->x, mobj->y, BossAdd(target->x, FixedWrap(INT64{target->momx} * 4)),
                                BossAdd(target->y, FixedWrap(INT64{target->momy} * 4)));
}

angle_t MomentumAngle(const mobj_t *mobj) { return R_PointToAngle2(0, 0, mobj->momx, mobj->momy); }

// Gives the quotient in fixed point, so 3 and 4 yield 0xC000, three quarters of FRACUNIT.
fixed_t Fraction(INT64 num, INT64 den) { return FixedDiv(BossUnits(num), BossUnits(den)); }

// Entering a state can remove the object, so callers that go on using it check P_MobjWasRemoved
// first.
void EnterNext(mobj_t *mobj) { P_SetMobjState(mobj, mobj->state->nextstate); }

// Builds a two-way chain in thinker order with the boss as its head. ChargeShield walks it from
// mobj->hnext, and NextPhase parks its first point in tracer.
void LinkGatherPoints(mobj_t *mobj) {
  mobj_t *last = mobj;
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->type != MT_BOSS9GATHERPOINT) return;
    P_SetTarget(&last->hnext, mo);
    P_SetTarget(&mo->hprev, last);
    last = mo;
  });
}

// The target must not be null. One without a player attached does not count as attacking.
bool PlayerAttacking(const mobj_t *target) {
  const player_t *p = target->player;
  if (!p) return false;
  return (p->pflags & (PF_JUMPED | PF_SPINNING)) || p->powers[pw_rultafly] || p->powers[pw_invulnerability] ||
         p->powers[pw_super];
}

// The target's box, widened by twice its momentum on each axis, touches the
// boss's box.
bool AttackReaches(const mobj_t *mobj, const mobj_t *t) {
  // With radii adding up to 60 units and a target moving 12 units a tic on x, the boxes count as
  // touching up to 84 units apart. The sums are 64-bit so that large coordinates cannot overflow.
  const INT64 wx = 2 * INT64{FixedAbs(t->momx)}, wy = 2 * INT64{FixedAbs(t->momy)}, wz = 2 * INT64{FixedAbs(t->momz)};
  const INT64 reach = INT64{t->radius} + mobj->radius;
  if (std::llabs(INT64{t->x} - mobj->x) > reach + wx) return false;
  if (std::llabs(INT64{t->y} - mobj->y) > reach + wy) return false;
  return INT64{t->z} - wz <= INT64{mobj->z} + mobj->height && INT64{t->z} + t->height + wz >= mobj->z;
}

void ChargeShield(mobj_t *mobj) {
  mobj_t *shield = mobj->tracer;
  // The tracer is not the orb at all times: once an attack with shots starts, it holds the first
  // gather point, which must not be scaled or moved here.
  if (mobj->health > 3 && shield && !P_MobjWasRemoved(shield)) {
    // Grows from 1 to 3 over the charge and swings by a half either way: with 70 tics left the
    // scale is 2, give or take 0.5.
    const fixed_t scale = FixedWrap(FRACUNIT + INT64{CHARGE_TICS - mobj->fuse} * FRACUNIT / 70 + BobCosine() / 2);
    shield->destscale = scale;
    P_SetScale(shield, scale);
    // Placed after the rescale because centring the orb on the boss uses the orb's new height.
    P_TeleportMove(shield, mobj->x, mobj->y, BossSub(BossAdd(mobj->z, mobj->height / 2), shield->height / 2));
    shield->momx = mobj->momx;
    shield->momy = mobj->momy;
    shield->momz = mobj->momz;
  }

  P_BossTargetPlayer(mobj, true);
  TurnEighthToward(mobj, mobj->target);

  // At most one spark a tic, from the first gather point that draws one.
  for (mobj_t *point = mobj->hnext; point; point = point->hnext) {
    const fixed_t d = P_BossDist2D(point, mobj);
    // The chance falls with distance: a point 320 units away draws about one tic in twenty, a
    // nearer one more often.
    if (P_RandomRange(1, (d >> FRACBITS) / 16) != 1) continue;
    mobj_t *spark = P_SpawnMissile(point, mobj, MT_MSGATHER);
    if (spark) {
      spark->momz = FixedDiv(spark->momz, FRACUNIT + 3 * FRACUNIT / 4);
      const fixed_t speed = P_AproxDistance(spark->momx, spark->momy);
      // The spark lives just long enough to arrive: 320 units at 20 units a tic give 16 tics. One
      // that would arrive after the charge has ended is removed at once.
      spark->fuse = speed ? d / speed : 0;
      if (mobj->fuse < spark->fuse) P_RemoveMobj(spark);
    }
    break;
  }
}

// Takes two calls per shot, told apart by the lowest bit of threshold. The even call fires and the
// odd one enters the following state, each setting a pause. A threshold of 6 therefore gives three
// shots, and 16 gives eight. Kind 3 halves the pauses.
void Shoot(mobj_t *mobj) {
  const INT32 kind = mobj->extravalue1;
  if (mobj->threshold & 1) {
    EnterNext(mobj);
    if (P_MobjWasRemoved(mobj)) return;
    mobj->reactiontime = kind == 3 ? 4 : 8;
  } else {
    P_ActionSound(mobj, mobj->info->seesound);
    P_SetMobjState(mobj, Info(mobj->info->missilestate));
    if (P_MobjWasRemoved(mobj)) return;
    mobj->reactiontime = kind == 3 ? 2 : 4;
    A_FaceTarget(mobj);
    if (P_MobjWasRemoved(mobj)) return;
    // For this boss info->speed holds the object type of its ball, not a speed, hence the check
    // that it is a valid type.
    const INT32 balltype = mobj->info->speed;
    mobj_t *ball = (mobj->target && P_ValidMobjType(balltype))
                       ? P_SpawnMissile(mobj, mobj->target, static_cast<mobjtype_t>(balltype))
                       : nullptr;
    if (ball) {
      if (kind == 2 || kind == 3) {
        ball->destscale = FRACUNIT / 2;
        P_SetScale(ball, FRACUNIT / 2);
      }
      ball->fuse = 105;
      ball->z = BossSub(ball->z, ball->height / 2);
      if (kind == 2) {
        ball->flags |= MF_MISSILE;
        // The extras make a fan around the first ball, at -11.25, -5.625, 5.625 and 11.25 degrees.
        // Step 2 is left out because it would be the middle, where the first ball already flies.
        for (const INT32 k : {0, 1, 3, 4}) {
          mobj_t *extra = P_SpawnMobj(ball->x, ball->y, ball->z, ball->type);
          if (!extra) continue;
          extra->destscale = FRACUNIT / 2;
          P_SetScale(extra, FRACUNIT / 2);
          P_SetTarget(&extra->target, mobj);
          const angle_t dir = ball->angle - ANGLE_11hh + static_cast<angle_t>(k) * (ANGLE_11hh / 2);
          extra->angle = dir;
          P_InstaThrust(extra, dir, mobjinfo[extra->type].speed);
          extra->momz = ball->momz;
          extra->fuse = 105;
        }
        ball->flags &= ~MF_MISSILE;
      }
    }
  }
  mobj->threshold--;
}

// Threshold counts wall hits here, not tics: a successful move returns early and leaves it alone.
// Starting from 16, hits that leave 15, 14 and 13 bounce, and the one that leaves 12 stops the
// boss for 35 tics to aim anew.
void Dash(mobj_t *mobj) {
  if (!P_InState(mobj, mobj->info->seestate)) {
    P_SetMobjState(mobj, Info(mobj->info->seestate));
    if (P_MobjWasRemoved(mobj)) return;
  }
  const INT32 speed = mobj->movedir == 0 ? 38 : (mobj->health == 3 ? 22 : 30);
  P_InstaThrust(mobj, mobj->angle, BossUnits(speed));
  if (P_TryMove(mobj, BossAdd(mobj->x, mobj->momx), BossAdd(mobj->y, mobj->momy), true)) return;
  if (P_MobjWasRemoved(mobj)) return;

  // Hit a wall.
  if (--mobj->threshold == 0) return;
  EnterNext(mobj);
  if (P_MobjWasRemoved(mobj)) return;
  P_ActionSound(mobj, mobj->info->mass);
  if (mobj->threshold % 4) {
    // The new heading is read from the bounced momentum, so this has to happen before the momentum
    // is cleared below.
    P_BounceMove(mobj);
    mobj->reactiontime = 8;
    mobj->angle = MomentumAngle(mobj);
  } else {
    FaceAhead(mobj, mobj->target);
    mobj->reactiontime = 35;
  }
  mobj->momx = mobj->momy = 0;
}

void CounterSpin(mobj_t *mobj, fixed_t frac) {
  // Negative, so the boss is pushed backwards from where it faces: 20 units at full health, 40
  // once half its health is gone.
  const fixed_t push = -BossAdd(BossUnits(20), FixedMul(40 * FRACUNIT, frac));
  // A blocked try turns the boss by one more spin step and pushes again, so near a wall it looks
  // for a free direction. After 17 failures it stays put for this tic.
  for (INT32 tries = 0; tries < 17; ++tries) {
    mobj->angle += static_cast<angle_t>(mobj->movedir);
    P_InstaThrust(mobj, mobj->angle, push);
    if (P_TryMove(mobj, BossAdd(mobj->x, mobj->momx), BossAdd(mobj->y, mobj->momy), true)) break;
    if (P_MobjWasRemoved(mobj)) return;
  }
  mobj->momx = mobj->momy = 0;
  if (--mobj->threshold != 0) return;

  // The spin is over: the boss is open to attack for a while.
  mobj->flags |= MF_SPECIAL | MF_SHOOTABLE;
  const fixed_t left = Fraction(INT64{mobj->health} - 1, INT64{mobj->info->spawnhealth} - 1);
  // The window lasts 105 tics at full health and shrinks to 70 at the last hit point. Hover counts
  // it down.
  mobj->reactiontime = 70 + (FixedMul(left, 35 * FRACUNIT) >> FRACBITS);
  EnterNext(mobj);
}

void Counter(mobj_t *mobj) {
  // The share of health lost, from 0 at full health to 1 at one hit point. With 4 of 8 left it is
  // 4/7, so the spin is about 4.8 degrees a tic and lasts 6 + 13 = 19 tics, against 11.25 degrees
  // and 6 tics when unhurt.
  const fixed_t f = Fraction(INT64{mobj->info->spawnhealth} - mobj->health, INT64{mobj->info->spawnhealth} - 1);
  angle_t spin = ANGLE_11hh - FixedAngle(FixedMul(AngleFixed(ANGLE_11hh), f));
  if (P_Random() & 1) spin = 0u - spin;
  mobj->movedir = static_cast<INT32>(spin);
  mobj->threshold = 6 + (FixedMul(f, 24 * FRACUNIT) >> FRACBITS);
  P_ActionSound(mobj, mobj->info->activesound);
  if (mobj->info->painchance && P_StateInTable(mobj->info->painchance))
    P_SetMobjState(mobj, Info(mobj->info->painchance));
}

// Needs a target, and an angle already turned towards it. Drag of 0.375 units works at every
// distance; inside 64 units the boss also backs off, and beyond 180 it closes in. Sideways speed
// lifts it slightly.
void KeepDistance(mobj_t *mobj) {
  P_Thrust(mobj, MomentumAngle(mobj) + ANGLE_180, 0x6000);
  const fixed_t d = P_BossDist2D(mobj, mobj->target);
  if (d < BossUnits(64))
    P_Thrust(mobj, mobj->angle, -BossUnits(4));
  else if (d > BossUnits(180))
    P_Thrust(mobj, mobj->angle, FRACUNIT);
  mobj->momz = BossAdd(mobj->momz, P_AproxDistance(mobj->momx, mobj->momy) / 12);
}

void NextPhase(mobj_t *mobj) {
  const bool pinch = P_BossInPinch(mobj);
  mobj_t *target = mobj->target;
  const fixed_t targetfloor = target ? target->floorz : mobj->floorz;

  switch (mobj->movecount) {
    case 0:
      P_SetMobjState(mobj, Info(mobj->info->raisestate));
      if (P_MobjWasRemoved(mobj)) return;
      // watertop is the height the thinker steers towards. Taking the higher of the two floors
      // keeps the climb clear of a target standing on a ledge.
      mobj->watertop = BossAdd(std::max(mobj->floorz, targetfloor), BossUnits(256));
      break;
    case 1:
      if (!pinch) {
        if (mobj_t *shield = P_SpawnMobj(mobj->x, mobj->y, mobj->z, MT_MSSHIELD_FRONT)) {
          P_SetTarget(&mobj->tracer, shield);
          P_SetTarget(&shield->target, mobj);
        }
      } else {
        P_LinedefExecute(LE_PINCHPHASE, mobj, nullptr);
      }
      mobj->flags |= MF_PAIN;
      mobj->fuse = CHARGE_TICS;
      P_ActionSound(mobj, mobj->info->attacksound);
      A_FaceTarget(mobj);
      break;
    case 2:
      if (!pinch) {
        mobj_t *shield = mobj->tracer;
        // The orb is read first, then tracer passes to the gather chain. An empty tracer would
        // make the thinker run its first-time setup again.
        P_SetTarget(&mobj->tracer, mobj->hnext);
        if (shield && shield->type == MT_MSSHIELD_FRONT) P_RemoveMobj(shield);
        mobj->movedir = 1;
        const INT32 h = mobj->health;
        // Health 8 and up fires one ball, 5 to 7 one fan of five, 4 three balls, and 3 or less
        // eight small quick ones.
        mobj->extravalue1 = h >= 8 ? 0 : h >= 5 ? 2 : h == 4 ? 1 : 3;
        mobj->threshold = mobj->extravalue1 == 1 ? 6 : mobj->extravalue1 == 3 ? 16 : 2;
      } else {
        mobj->movedir = mobj->health == 1 ? 0 : 2;
        P_ActionSound(mobj, mobj->info->seesound);
        P_SetMobjState(mobj, Info(mobj->info->seestate));
        if (P_MobjWasRemoved(mobj)) return;
        mobj->threshold = mobj->movedir == 2 ? 16 : 32;
        mobj->watertop = BossAdd(targetfloor, BossUnits(16));
        P_LinedefExecute(LE_PINCHPHASE, mobj, nullptr);
      }
      break;
    default:
      mobj->watertop = BossAdd(targetfloor, BossUnits(32));
      P_SetMobjState(mobj, Info(mobj->info->spawnstate));
      if (P_MobjWasRemoved(mobj)) return;
      mobj->flags &= ~MF_PAIN;
      mobj->fuse = RECOVER_TICS;
      break;
  }
  if (!P_MobjWasRemoved(mobj)) mobj->movecount = (mobj->movecount + 1) % 4;
}

void Hover(mobj_t *mobj) {
  // The thinker sets momz afresh before this, so the bob of up to 2 units a tic does not build up.
  mobj->momz = BossAdd(mobj->momz, FixedWrap(2 * INT64{BobCosine()}));
  const bool pinch = P_BossInPinch(mobj);
  // A hit taken in pinch cuts the running timer short, so the next phase can start as soon as
  // MF2_FRET is gone.
  if ((mobj->flags2 & MF2_FRET) && pinch) mobj->fuse = 0;

  if (mobj->reactiontime) {
    // The slowing spin of the open window.
    const UINT32 size = static_cast<UINT32>(mobj->movedir < 0 ? 0u - static_cast<UINT32>(mobj->movedir)
                                                              : static_cast<UINT32>(mobj->movedir));
    // The turn shrinks with the time left: at 48 tics it is twice the counter's step, at 12 tics
    // half of it.
    const angle_t turn = FixedAngle(FixedMul(AngleFixed(size), Fraction(mobj->reactiontime, 24)));
    if (mobj->movedir < 0)
      mobj->angle -= turn;
    else
      mobj->angle += turn;
    if (--mobj->reactiontime == 0) EnterNext(mobj);
    return;
  }

  // Reached only once reactiontime has run out, which is what ends the window for hurting the
  // boss.
  mobj->flags &= ~(MF_SPECIAL | MF_SHOOTABLE);
  if (pinch && mobj->fuse && mobj->fuse % 35 == 0) {
    var1 = 1;
    var2 = 0;
    A_BossScream(mobj);
    if (P_MobjWasRemoved(mobj)) return;
  }
  if (mobj->flags2 & MF2_FRET) return;

  if (P_InState(mobj, mobj->info->raisestate)) {
    if (!mobj->momx && !mobj->momy) return;
    // Brakes by 0.75 units a tic while the summed speed is at least one unit. Below that it stops
    // outright, as another push could send it backwards.
    if (INT64{FixedAbs(mobj->momx)} + FixedAbs(mobj->momy) > 0xFFFF)
      P_Thrust(mobj, MomentumAngle(mobj) + ANGLE_180, 0xC000);
    else
      mobj->momx = mobj->momy = 0;
    return;
  }

  if (mobj->fuse) {
    if (!P_InState(mobj, mobj->info->spawnstate)) return;
    P_BossTargetPlayer(mobj, true);
    mobj_t *target = mobj->target;
    if (!target) return;
    TurnEighthToward(mobj, target);
    if (PlayerAttacking(target) && AttackReaches(mobj, target))
      Counter(mobj);
    else
      KeepDistance(mobj);
    return;
  }
  NextPhase(mobj);
}

}  // namespace

void P_Boss9Thinker(mobj_t *mobj) {
  if (P_InState(mobj, mobj->info->spawnstate)) mobj->flags2 &= ~MF2_FRET;

  if (!mobj->tracer) {
    mobj->threshold = 0;
    mobj->reactiontime = 0;
    // This setup repeats on each tic that finds tracer empty, and also drops a running attack or
    // pause.
    mobj->watertop = BossAdd(mobj->floorz, BossUnits(32));
    var1 = 2;
    A_BossJetFume(mobj);
    if (P_MobjWasRemoved(mobj)) return;
    LinkGatherPoints(mobj);
  }

  if (mobj->health < 1) return;

  if (!mobj->target || !(mobj->target->flags & MF_SHOOTABLE)) {
    P_BossTargetPlayer(mobj, false);
    const mobj_t *t = mobj->target;
    // It only takes on a player standing on the ground and not spinning.
    if (!t || !P_IsObjectOnGround(const_cast<mobj_t *>(t)) || (t->player && (t->player->pflags & PF_SPINNING))) {
      P_SetTarget(&mobj->target, nullptr);
      if (!P_InState(mobj, mobj->info->spawnstate)) {
        P_SetMobjState(mobj, Info(mobj->info->spawnstate));
        if (P_MobjWasRemoved(mobj)) return;
      }
      // A cleared fuse lets the check further down grant a full recovery period when a new target
      // is found.
      mobj->fuse = 0;
      constexpr fixed_t SLOW = FRACUNIT + FRACUNIT / 4;
      mobj->momx = FixedDiv(mobj->momx, SLOW);
      mobj->momy = FixedDiv(mobj->momy, SLOW);
      mobj->momz = FixedDiv(mobj->momz, SLOW);
      return;
    }
    if (mobj->fuse == 0) mobj->fuse = RECOVER_TICS;
  }

  const INT64 rise = INT64{mobj->watertop} - mobj->z;
  // Covers a fraction of the remaining height each tic, so the approach slows near the goal: 160
  // units give 4 a tic, or 10 while threshold is running.
  mobj->momz = FixedWrap(rise / (mobj->threshold ? 16 : 40));

  if (mobj->movecount == 2) {
    ChargeShield(mobj);
    if (P_MobjWasRemoved(mobj)) return;
  }

  if (mobj->reactiontime && mobj->movecount == 3) {
    mobj_t *target = mobj->target;
    if (target && (mobj->movedir == 0 || mobj->movedir == 2)) {
      if (target->player && target->player->powers[pw_rultafly])
        mobj->watertop = BossAdd(target->z, FixedWrap(INT64{target->momz} * 6));
      else
        mobj->watertop = BossAdd(target->floorz, BossUnits(16));
    }
    // Aims again only at the start of a group of four. Between bounces the angle must stay as Dash
    // left it.
    if (mobj->threshold % 4 == 0) FaceAhead(mobj, target);
    mobj->reactiontime--;
    return;
  }

  if (mobj->threshold) {
    if (mobj->movecount == 3 && mobj->movedir == 1) {
      Shoot(mobj);
      return;
    }
    P_SpawnGhostMobj(mobj);
    if (mobj->movecount == 3 && (mobj->movedir == 0 || mobj->movedir == 2)) {
      Dash(mobj);
      return;
    }
    const fixed_t frac = Fraction(INT64{mobj->info->spawnhealth} - mobj->health, mobj->info->spawnhealth);
    CounterSpin(mobj, frac);
    return;
  }

  Hover(mobj);
}
