// Per-type rules of the per-tic object thinker for scenery and for dead
// objects: drops, flame jets, shield orbs, bubbles, drowning digits,
// sparkles, hoop segments, overlays, the prison trap and the goal capsule.
#include "d_player.h"
#include "g_game.h"
#include "m_matrix.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobjwater.h"
#include "p_shields.h"
#include "p_tick.h"
#include "r_defs.h"
#include "s_sound.h"

namespace {

// The mask brings an index of any size or sign into the table: 8192 becomes 0 and -1 becomes 8191.
fixed_t FineCos(INT32 fa) { return finecosine[fa & FINEMASK]; }
fixed_t FineSin(INT32 fa) { return finesine[fa & FINEMASK]; }

// Flame jets fire on every fourth tic while on; their fuse swings between
// -16 and 16 and steers the flames.
void SwingJetFuse(mobj_t *jet, INT32 step) {
  // Here reactiontime holds the direction, 1 for up, and is turned over only at the ends, before
  // the step. With a step of 2 the fuse runs down to -16, then -14 and on up to 16, then 14.
  if (jet->fuse < -15) jet->reactiontime = 1;
  else if (jet->fuse > 15) jet->reactiontime = 0;
  jet->fuse = jet->reactiontime == 1 ? jet->fuse + step : jet->fuse - step;
}

void FlameJet(mobj_t *jet) {
  if (!(jet->flags2 & MF2_FIRING) || leveltime % 4) return;
  SwingJetFuse(jet, 2);
  mobj_t *flame = P_SpawnMobj(jet->x, jet->y, jet->z, MT_FLAMEJETFLAME);
  if (!flame) return;
  flame->angle = jet->angle;
  // An ambush jet swings its flames vertically, by a quarter unit of speed per fuse step and so at
  // most 4 units; any other jet turns them sideways by up to 16 degrees.
  if (jet->flags & MF_AMBUSH) flame->momz = FixedWrap(INT64{jet->fuse} * (FRACUNIT / 4));
  else flame->angle += FixedAngle(FixedWrap(INT64{jet->fuse} * FRACUNIT));
  // Each step of movedir takes 1.25 units off a speed of 20: 4 gives 15, and 16 gives none.
  const fixed_t speed = FixedWrap(20 * INT64{FRACUNIT} - INT64{jet->movedir} * (5 * FRACUNIT / 4));
  P_InstaThrust(flame, flame->angle, speed);
  S_StartSound(flame, sfx_fire);
}

void VerticalFlameJet(mobj_t *jet) {
  if (!(jet->flags2 & MF2_FIRING) || leveltime % 4) return;
  SwingJetFuse(jet, 1);
  const fixed_t speed = FixedWrap(20 * INT64{FRACUNIT} - INT64{jet->movedir} * (5 * FRACUNIT / 4));
  // An ambush jet hangs from the ceiling. It is set there again before each flame, so that the
  // flame starts at the ceiling's present height.
  if (jet->flags & MF_AMBUSH) jet->z = WrapSub(jet->ceilingz, jet->height);
  mobj_t *flame = P_SpawnMobj(jet->x, jet->y, jet->z, MT_FLAMEJETFLAME);
  if (!flame) return;
  flame->momz = (jet->flags & MF_AMBUSH) ? FixedWrap(-INT64{speed}) : speed;
  // The swing becomes a sideways push of a third of the fuse, about 5.3 units at 16. A negative
  // value pushes against the jet's angle.
  P_InstaThrust(flame, jet->angle, FixedDiv(FixedWrap(INT64{jet->fuse} * FRACUNIT), 3 * FRACUNIT));
  S_StartSound(flame, sfx_fire);
}

// A shield orb stays while its owner still wears the shield it shows.
typerule_t ShieldOrb(mobj_t *orb) {
  const INT32 kind = orb->info->speed;
  const mobj_t *owner = orb->target;
  boolean stays = owner && owner->health > 0 && owner->player;
  if (stays) {
    const player_t *p = owner->player;
    const INT32 shield = p->powers[pw_shield] & SH_NOSTACK;
    stays = shield && !p->powers[pw_super] && p->powers[pw_invulnerability] < 2;
    // The force shield is recognised by its flag, since its value may carry further bits that
    // would defeat a plain comparison; the other kinds must match exactly.
    if (stays) stays = kind == SH_FORCE ? (shield & SH_FORCE) != 0 : shield == kind;
  }
  if (!stays) {
    P_RemoveMobj(orb);
    return typerule_t::ENDTIC;
  }
  // Orbs that stay are gathered in shields under a counted reference. When the list is full, the
  // orb is handled at once instead.
  if (numshields < MAXSHIELDS) {
    P_SetTarget(&shields[numshields++], orb);
    return typerule_t::HANDLED;
  }
  return P_ShieldLook(orb, kind) ? typerule_t::HANDLED : typerule_t::ENDTIC;
}

typerule_t Bubble(mobj_t *mobj) {
  P_SceneryCheckWater(mobj);
  if (P_MobjWasRemoved(mobj)) return typerule_t::ENDTIC;
  const boolean belowtop = (mobj->eflags & MFE_VERTICALFLIP) ? mobj->z > mobj->floorz
                                                              : INT64{mobj->z} + mobj->height < mobj->ceilingz;
  // The fuse is counted last, so it drops only for a bubble that is still under water, clear of
  // its limit and not in a death pit. A fuse of 1 reaches zero here and removes the bubble on the
  // same tic.
  if (!(mobj->eflags & MFE_UNDERWATER) || !belowtop || P_CheckDeathPitCollide(mobj) || --mobj->fuse <= 0) {
    P_RemoveMobj(mobj);
    return typerule_t::ENDTIC;
  }
  return typerule_t::HANDLED;
}

typerule_t DrownNumbers(mobj_t *mobj) {
  const mobj_t *t = mobj->target;
  if (!t || !t->player || (!t->player->powers[pw_underwater] && !t->player->powers[pw_spacetime])) {
    P_RemoveMobj(mobj);
    return typerule_t::ENDTIC;
  }
  mobj->x = t->x;
  mobj->y = t->y;
  // The coordinates were written directly, without unlinking and linking the object, so the move
  // has to be reported here.
  P_BlockOrderMoved(mobj);
  mobj->destscale = t->destscale;
  // The scale has to be set before the height is used below to place the digit above or under the
  // player.
  P_SetScale(mobj, t->scale);
  if (t->eflags & MFE_VERTICALFLIP) {
    mobj->z = WrapSub(WrapSub(t->z, FixedMul(16 * FRACUNIT, t->scale)), mobj->height);
    if (t->player->pflags & PF_FLIPCAM) mobj->eflags |= MFE_VERTICALFLIP;
  } else {
    mobj->z = WrapAdd(WrapAdd(t->z, t->height), FixedMul(8 * FRACUNIT, t->scale));
  }
  // Makes the digit blink in a cycle of ten tics: it is drawn while threshold runs from 39 to 36
  // and hidden from 35 to 30, where it is reset to 40 and at once lowered to 39.
  if (mobj->threshold < 36) mobj->flags2 |= MF2_DONTDRAW;
  else mobj->flags2 &= ~MF2_DONTDRAW;
  if (mobj->threshold <= 30) mobj->threshold = 40;
  mobj->threshold--;
  return typerule_t::HANDLED;
}

// Moves by its momentum through everything.
void MoveFreely(mobj_t *mobj) {
  P_UnsetThingPosition(mobj);
  mobj->x = WrapAdd(mobj->x, mobj->momx);
  mobj->y = WrapAdd(mobj->y, mobj->momy);
  mobj->z = WrapAdd(mobj->z, mobj->momz);
  P_SetThingPosition(mobj);
}

// One segment of a ring around its target. The radius is fuse times extravalue2, so the hoop
// closes in as the fuse falls. At 1 movecount is set and the fuse climbs instead, opening the hoop
// until it passes 32 and the segment goes. ENDTIC is returned throughout, so place and fuse are
// managed here alone.
typerule_t HoopSegment(mobj_t *mobj) {
  const mobj_t *centre = mobj->target;
  if (mobj->fuse >= 2 && centre) {
    const fixed_t r = FixedWrap(INT64{mobj->fuse} * mobj->extravalue2);
    // The step between segments, with zero segments guarded against. For 32 segments it is 256, so
    // number 3 sits at fine angle 768, or 33.75 degrees.
    const INT32 per = mobj->extravalue1 ? 8192 / mobj->extravalue1 : 0;
    const INT32 fa = static_cast<INT32>(INT64{per} * mobj->movedir);
    vector_t v = {FixedMul(FineCos(fa), r), 0, FixedMul(FineSin(fa), r), FRACUNIT};
    // The circle lies in the x-z plane and is tilted about x before it is turned about z; swapping
    // the two would give another orientation.
    v = *VectorMatrixMultiply(v, *RotateXMatrix(FixedAngle(FixedWrap(INT64{centre->movedir} * FRACUNIT))));
    v = *VectorMatrixMultiply(v, *RotateZMatrix(FixedAngle(FixedWrap(INT64{centre->movecount} * FRACUNIT))));
    P_UnsetThingPosition(mobj);
    mobj->x = WrapAdd(centre->x, v.x);
    mobj->y = WrapAdd(centre->y, v.y);
    mobj->z = WrapSub(WrapAdd(WrapAdd(centre->z, centre->height / 2), v.z), mobj->height / 2);
    P_SetThingPosition(mobj);
  }
  if (mobj->fuse == 1) mobj->movecount = 1;
  if (mobj->movecount) {
    if (++mobj->fuse > 32) {
      P_RemoveMobj(mobj);
      return typerule_t::ENDTIC;
    }
  } else {
    mobj->fuse--;
  }
  return typerule_t::ENDTIC;
}

typerule_t Overlay(mobj_t *mobj) {
  if (!mobj->target) {
    P_RemoveMobj(mobj);
    return typerule_t::ENDTIC;
  }
  // With its own link cleared, the overlay can serve as the new end of the chain that starts at
  // overlaycap.
  P_SetTarget(&mobj->hnext, nullptr);
  if (!overlaycap) {
    P_SetTarget(&overlaycap, mobj);
    return typerule_t::HANDLED;
  }
  mobj_t *last = overlaycap;
  // Stops at the overlay itself if it is already in the chain, which keeps it from being linked to
  // itself. The guard bounds the walk even if the links form a loop.
  for (INT32 guard = 0; last->hnext && last != mobj && guard < 65536; guard++) last = last->hnext;
  if (last != mobj) P_SetTarget(&last->hnext, mobj);
  return typerule_t::HANDLED;
}

// The opened capsule throws out animals.
void PrisonTrap(mobj_t *mobj) {
  // Acts for a fuse of 1 to 64 that is not a multiple of four: 63, 62 and 61 throw animals, while
  // 60 returns before the countdown at the end.
  if (mobj->fuse <= 0 || mobj->fuse > 64 || !(mobj->fuse & 3)) return;
  // The value is dropped, but the draw moves the random sequence on; leaving it out would change
  // the draws that follow.
  P_Random();
  const fixed_t floor = mobj->subsector ? mobj->subsector->sector->floorheight : mobj->floorz;
  const fixed_t z = WrapAdd(floor, (P_Random() & 63) * FRACUNIT);
  for (INT32 i = 0; i < 2; i++) {
    const INT32 fa = (P_Random() & 15) * 512;
    const fixed_t x = WrapAdd(mobj->x, FixedMul(64 * FRACUNIT, FineSin(fa)));
    const fixed_t y = WrapAdd(mobj->y, FixedMul(64 * FRACUNIT, FineCos(fa)));
    mobj_t *boom = P_SpawnMobj(x, y, z, MT_EXPLODE);
    if (boom) {
      boom->momx = FixedMul(4 * FRACUNIT, FineSin(fa));
      boom->momy = FixedMul(4 * FRACUNIT, FineCos(fa));
    }
    // The tests overlap, so their order decides: 60 passes the first three and gives a chicken.
    // Otherwise 12 gives a cow, 9 a bird, 7 a mouse and 14 a bunny.
    const UINT8 k = P_Random();
    mobjtype_t animal;
    if (k % 5 == 0) animal = MT_CHICKEN;
    else if ((k & 3) == 0) animal = MT_COW;
    else if (k % 3 == 0) {
      animal = MT_BIRD;
      if (boom) P_ActionSound(boom, mobj->info->deathsound);
    } else animal = (k & 1) ? MT_MOUSE : MT_BUNNY;
    P_SpawnMobj(x, y, z, animal);
  }
  mobj->fuse--;
}

}  // namespace

// Answers in the same terms as P_LiveTypeRule. ENDTIC does not always mean removal: a sparkle and
// a hoop segment return it on ordinary tics because they do their own moving.
typerule_t P_SceneryTypeRule(mobj_t *mobj) {
  switch (mobj->type) {
    case MT_BUBBLES:
      P_SceneryCheckWater(mobj);
      return P_MobjWasRemoved(mobj) ? typerule_t::ENDTIC : typerule_t::HANDLED;
    case MT_WATERDROP:
      P_SceneryCheckWater(mobj);
      if (P_MobjWasRemoved(mobj)) return typerule_t::ENDTIC;
      // The drop splashes at whichever it meets first, floor or water. Zero health marks it as
      // done, so this happens once.
      if ((mobj->z <= mobj->floorz || mobj->z <= mobj->watertop) && mobj->health > 0) {
        mobj->health = 0;
        if (!P_SetMobjState(mobj, static_cast<statenum_t>(mobj->info->deathstate))) return typerule_t::ENDTIC;
        // Here mass is the number of splash sounds that follow one another from deathsound, one of
        // which is picked.
        P_ActionSound(mobj, mobj->info->deathsound + P_RandomKey(mobj->info->mass));
        return typerule_t::ENDTIC;
      }
      return typerule_t::HANDLED;
    case MT_FLAMEJET:
      FlameJet(mobj);
      return typerule_t::HANDLED;
    case MT_VERTICALFLAMEJET:
      VerticalFlameJet(mobj);
      return typerule_t::HANDLED;
    case MT_SMALLBUBBLE:
    case MT_MEDIUMBUBBLE:
    case MT_EXTRALARGEBUBBLE:
      return Bubble(mobj);
    case MT_SEED:
      mobj->momz = mobj->info->speed;
      return typerule_t::HANDLED;
    case MT_DROWNNUMBERS:
      return DrownNumbers(mobj);
    case MT_ZELKINSPARKLE:
      // Tics of -1 mean a state without end. The countdown is done here because the tic ends with
      // this rule, and a false result means the sparkle is gone and must not be moved.
      if (mobj->tics != -1 && --mobj->tics <= 0) {
        if (!P_SetMobjState(mobj, mobj->state->nextstate)) return typerule_t::ENDTIC;
      }
      MoveFreely(mobj);
      return typerule_t::ENDTIC;
    case MT_ZELKINLOOPHELPER:
      // Uses tics as plain lifetime: 3 removes the helper on its third tic.
      if (--mobj->tics > 0) return typerule_t::ENDTIC;
      P_RemoveMobj(mobj);
      return typerule_t::ENDTIC;
    case MT_HOOP:
      return HoopSegment(mobj);
    case MT_OVERLAY:
      return Overlay(mobj);
    default:
      if (mobj->type >= MT_GREENORB && mobj->type <= MT_PITYORB) return ShieldOrb(mobj);
      return typerule_t::NONE;
  }
}

// Types without a rule do nothing here: a dead object never checks water.
typerule_t P_DeadTypeRule(mobj_t *mobj) {
  switch (mobj->type) {
    case MT_PLAYER:
      if (mobj->flags2 & MF2_DONTDRAW) return typerule_t::HANDLED;
      // The body is given more downward speed on each tic for three seconds and is then stopped
      // and hidden; the hidden flag makes later tics return at once. Without a player attached it
      // just keeps falling.
      if (!mobj->player || mobj->player->deadtimer < 3 * TICRATE + 1) {
        P_SetObjectMomZ(mobj, -2 * FRACUNIT / 3, true);
      } else {
        mobj->momz = 0;
        mobj->flags2 |= MF2_DONTDRAW;
      }
      return typerule_t::HANDLED;
    case MT_PRISONTRAP:
      PrisonTrap(mobj);
      return typerule_t::HANDLED;
    case MT_BLUEBALL: {
      // Transparency follows the tics left: 20 gives level 4, and the last four tics give 9. The
      // unsigned cast turns -1 into a huge number, which lands on the fixed level 6.
      const UINT32 quarter = static_cast<UINT32>(mobj->tics) / 4;
      const UINT32 level = quarter < 6 ? 9 - quarter : 6;
      mobj->frame = level << FF_TRANSSHIFT;
      return typerule_t::HANDLED;
    }
    case MT_GOALCAPSULE:
      // A dead capsule stays until it has come down to the floor.
      if (mobj->z > mobj->floorz) return typerule_t::HANDLED;
      P_RemoveMobj(mobj);
      return typerule_t::ENDTIC;
    default:
      return typerule_t::HANDLED;
  }
}
