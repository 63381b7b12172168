// Making the best of a failed move: sliding along the nearest wall (and
// grabbing it for the climbing character), bouncing off it, and blast
// damage around an explosion.
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_user.h"
#include "p_setup.h"
#include "p_sectoraction.h"
#include "r_geometry.h"
#include "r_sky.h"
#include "r_state.h"
#include "s_sound.h"

// Works out what becomes of a move that a wall or object stopped, and finds what an explosion
// hurts. P_SlideMove and P_BounceMove put the mover in slidemo, then P_SlideTraces sends three
// traces through PTR_SlideTraverse, which leaves the nearest blocking line and its fraction in the
// globals here. The caller steps up to that line, turns the move along it or off it, and makes a
// second pass if the result is blocked. Climbing hooks into the same traverse and takes the place
// of the slide. P_RadiusAttack likewise passes its blast to PIT_RadiusAttack through globals, set
// before the blocks are searched.
mobj_t *slidemo = nullptr;
// Fractions of the traced move, with FRACUNIT as the whole of it. FRACUNIT + 1 lies past the end
// of the move and means that no wall was met.
fixed_t bestslidefrac, secondslidefrac;
line_t *bestslideline = nullptr;
line_t *secondslideline = nullptr;
// The move still to be made: P_HitSlideLine rewrites it in place, and P_SlideMove then uses it up
// step by step.
fixed_t tmxmove, tmymove;
mobj_t *bombspot = nullptr;
mobj_t *bombsource = nullptr;
fixed_t bombdamage;

// The part of a slide's fraction kept back from the wall (1/32).
inline constexpr fixed_t SLIDE_SHORT = 0x800;
inline constexpr fixed_t BOUNCE_DAMP = 0xA000;  // 0.625

// Sweeps the mover's box by tracing from three of its corners; the fourth trails on both axes, so
// it is left out. At (100, 50) with radius 16 and both signs positive, the traces start at (116,
// 66), (84, 66) and (116, 34). A sign of zero counts as negative. The signs are separate from the
// move because P_BounceMove traces a different vector from the momentum that picks the corners.
void P_SlideTraces(fixed_t x, fixed_t y, fixed_t r, fixed_t signx, fixed_t signy, fixed_t mx, fixed_t my,
                   traverser_t trav) {
  const fixed_t leadx = signx > 0 ? WrapAdd(x, r) : WrapSub(x, r);
  const fixed_t trailx = signx > 0 ? WrapSub(x, r) : WrapAdd(x, r);
  const fixed_t leady = signy > 0 ? WrapAdd(y, r) : WrapSub(y, r);
  const fixed_t traily = signy > 0 ? WrapSub(y, r) : WrapAdd(y, r);
  // Reset once for all three traces, so that they compete for one nearest line. bestslideline is
  // not reset and means something only when the fraction has dropped below this value.
  bestslidefrac = FRACUNIT + 1;
  P_PathTraverse(leadx, leady, WrapAdd(leadx, mx), WrapAdd(leady, my), PT_ADDLINES, trav);
  P_PathTraverse(trailx, leady, WrapAdd(trailx, mx), WrapAdd(leady, my), PT_ADDLINES, trav);
  P_PathTraverse(leadx, traily, WrapAdd(leadx, mx), WrapAdd(traily, my), PT_ADDLINES, trav);
}

void P_HitSlideLine(const line_t *ld, fixed_t x, fixed_t y) {
  if (ld->slopetype == ST_HORIZONTAL) {
    tmymove = 0;
    return;
  }
  if (ld->slopetype == ST_VERTICAL) {
    tmxmove = 0;
    return;
  }
  // For any other slope the move is projected onto the wall. The line's direction is turned round
  // for a mover on side 1, so a move into the wall makes an angle of 0 to 180 degrees with it, and
  // the cosine's sign tells which way to slide. Against a 45 degree wall, a move of 10 due north
  // has a difference of 45 degrees, a projected length of about 7.07, and becomes about (5, 5).
  const INT32 side = P_PointOnLineSide(x, y, ld);
  angle_t lineangle = R_PointToAngle2(0, 0, ld->dx, ld->dy);
  if (side == 1) lineangle += ANGLE_180;
  const angle_t moveangle = R_PointToAngle2(0, 0, tmxmove, tmymove);
  angle_t deltaangle = moveangle - lineangle;
  if (deltaangle > ANGLE_180) deltaangle += ANGLE_180;
  const fixed_t movelen = P_AproxDistance(tmxmove, tmymove);
  const fixed_t newlen = FixedMul(movelen, finecosine[deltaangle >> ANGLETOFINESHIFT]);
  tmxmove = FixedMul(newlen, finecosine[lineangle >> ANGLETOFINESHIFT]);
  tmymove = FixedMul(newlen, finesine[lineangle >> ANGLETOFINESHIFT]);
}

namespace {

// Judges flags alone; PTR_SlideTraverse checks the heights afterwards. Missiles ignore even
// ML_IMPASSIBLE, and ML_BLOCKMONSTERS stops only enemies and bosses.
boolean LineLetsThrough(const line_t *li, const mobj_t *mo) {
  if (mo->flags & MF_MISSILE) return true;
  if (li->flags & ML_IMPASSIBLE) return false;
  if ((li->flags & ML_BLOCKMONSTERS) && (mo->flags & (MF_ENEMY | MF_BOSS))) return false;
  return true;
}

void TurnLocalView(player_t *player, angle_t angle) {
  if (player == &players[consoleplayer])
    localangle = angle;
  else if (splitscreen && player == &players[secondarydisplayplayer])
    localangle2 = angle;
}

// The line a climber grabs: li, or for a 3D floor spanning the climber the
// matching line of its control sector. fofclimb tells which.
line_t *ClimbLine(line_t *li, sector_t *across, boolean &fofclimb) {
  fofclimb = false;
  const mobj_t *mo = slidemo;
  for (ffloor_t *rover = across->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_BLOCKPLAYER) || (rover->flags & FOF_BUSTUP)) continue;
    // Touching edges count as spanning. The first floor that passes decides, even when it has no
    // matching line; then li is returned with fofclimb still true.
    if (*rover->topheight < mo->z || INT64{*rover->bottomheight} > INT64{mo->z} + mo->height) continue;
    fofclimb = true;
    if (rover->masterline && (rover->masterline->flags & ML_TFERLINE) && across->linecount > 0 &&
        rover->controlsec >= 0 && rover->controlsec < numsectors) {
      // The control sector's line as far after its first listed line as li
      // is after the first listed line of the sector across the wall. The
      // numbers come from the map and are checked.
      const sector_t *control = &sectors[rover->controlsec];
      if (control->linecount > 0) {
        const INT64 index = INT64{control->linelist[0] - lines} + (li - across->linelist[0]);
        if (index >= 0 && index < numlines) return &lines[index];
      }
    }
    break;
  }
  return li;
}

// The probe ahead of a climber: whether the wall there can be held.
boolean CanGripAhead(mobj_t *mo, angle_t facing) {
  // The probe point lies 8 scaled units beyond the mover's edge. If it is still in the mover's own
  // sector, there is no change of height to hold on to.
  const fixed_t dist = WrapAdd(mo->radius, FixedMul(8 * FRACUNIT, mo->scale));
  const fixed_t px = WrapAdd(mo->x, P_ReturnThrustX(mo, facing, dist));
  const fixed_t py = WrapAdd(mo->y, P_ReturnThrustY(mo, facing, dist));
  sector_t *probe = R_PointInSubsector(px, py)->sector;
  if (probe == mo->subsector->sector) return false;

  const INT64 z = mo->z;
  const INT64 top = INT64{mo->z} + mo->height;
  const INT64 reach = FixedMul(16 * FRACUNIT, mo->scale);
  const boolean flipped = (mo->eflags & MFE_VERTICALFLIP) != 0;

  boolean grip = false;
  for (ffloor_t *rover = probe->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_BLOCKPLAYER)) continue;
    const INT64 ftop = *rover->topheight;
    const INT64 fbottom = *rover->bottomheight;
    // A 3D floor gives a grip when it reaches at least 16 scaled units above the feet and does not
    // start above the head; under flipped gravity the test is mirrored.
    if (!flipped ? (fbottom <= top && ftop >= z + reach) : (ftop >= z && fbottom <= top - reach)) {
      grip = true;
      break;
    }
  }

  if (!flipped) {
    const INT64 hc = probe->ceilingheight;
    // True when the feet have just dropped past the lower edge of the upper wall: with the ceiling
    // at 100, z at 98 and momz at -4, 100 lies between 98 and 102.
    if (z <= hc && hc <= z - mo->momz) grip = true;
    // A sky ceiling below the head refuses the climb even if a grip was found.
    if (top > hc && probe->ceilingpic == skyflatnum) return false;
    // Without a grip, a floor no more than 16 scaled units above the feet and a ceiling above them
    // leave an opening, not a wall.
    if (!grip && probe->floorheight <= z + reach && z < hc) return false;
  } else {
    const INT64 f = probe->floorheight;
    if (top >= f && f >= top - mo->momz) grip = true;
    if (z < f && probe->floorpic == skyflatnum) return false;
    if (!grip && probe->ceilingheight >= top - reach && top > f) return false;
  }
  return true;
}

// Turns the mover to the wall and puts the player into the climbing state, or returns with nothing
// changed. The angle tests and the grip probe come before the first write for that reason.
void TryClimb(line_t *li) {
  mobj_t *mo = slidemo;
  player_t *player = mo->player;
  // The sector on the far side from the mover; a one-sided line has only its front sector to
  // offer.
  sector_t *across = (li->backsector && !P_PointOnLineSide(mo->x, mo->y, li)) ? li->backsector : li->frontsector;
  boolean fofclimb;
  line_t *wall = ClimbLine(li, across, fofclimb);
  if (wall->flags & ML_NOCLIMB) return;

  const INT32 side = P_PointOnLineSide(mo->x, mo->y, li);
  const angle_t wallangle = R_PointToAngle2(li->v1->x, li->v1->y, li->v2->x, li->v2->y);
  const angle_t climbangle = side ? wallangle - ANGLE_180 : wallangle;
  const angle_t facing = side ? wallangle - ANGLE_90 : wallangle + ANGLE_90;

  if (player->climbing == 0) {
    // The signed difference between the player's angle and facing, since climbangle plus 90
    // degrees equals facing on either side. A new grab needs the player to look within 45 degrees
    // of straight at the wall.
    const INT32 off = static_cast<INT32>(mo->angle - climbangle - ANGLE_90);
    if (!(off > -static_cast<INT32>(ANGLE_45) && off < static_cast<INT32>(ANGLE_45))) return;
  } else if (player->climbing == 1) {
    // A player already climbing is measured against the wall's own direction instead, with 135
    // degrees allowed each way.
    const INT32 off = static_cast<INT32>(mo->angle - climbangle);
    if (!(off > -0x60000000 && off < 0x60000000)) return;
  } else {
    return;
  }

  if (!CanGripAhead(mo, facing)) return;

  mo->angle = facing;
  TurnLocalView(player, facing);
  if (player->climbing == 0) {
    S_StartSound(mo, sfx_grab);
    player->climbing = 5;
  }
  player->pflags &= ~(PF_JUMPED | PF_SPINNING | PF_JOLTED | PF_GLIDING);
  player->glidetime = 0;
  player->secondjump = 0;
  // Only 0 or 1 gets this far, so a value above 1 means the wall was grabbed just now. The old
  // momentum is cleared before the thrust below, which would otherwise be lost.
  if (player->climbing > 1) mo->momx = mo->momy = mo->momz = 0;
  if (fofclimb || side == 0) {
    // The fields are 16-bit: a wall past their range is stored as none,
    // never as a wrapped negative index.
    const auto fit = [](INT64 index) { return static_cast<INT16>(index >= 0 && index <= INT16_MAX ? index : -1); };
    player->lastsidehit = fit(wall->sidenum[0]);
    player->lastlinehit = fit(wall - lines);
  }
  P_Thrust(mo, mo->angle, FixedMul(5 * FRACUNIT, mo->scale));
}

}  // namespace

// Called for the lines that a trace crosses. True lets the trace go on to the next line, false
// ends it.
boolean PTR_SlideTraverse(intercept_t *in) {
  line_t *li = in->crossed.line;

  if (!li->backsector) {
    if (P_PointOnLineSide(slidemo->x, slidemo->y, li)) return true;  // seen from behind
  } else if (LineLetsThrough(li, slidemo)) {
    // Fills opentop, openbottom and openrange for this line. The mover passes only if it fits the
    // gap, has headroom at its present z, and need not step up more than the scaled MAXSTEPMOVE.
    P_LineOpening(li);
    if (slidemo->height <= openrange && INT64{slidemo->height} <= INT64{opentop} - slidemo->z &&
        INT64{openbottom} - slidemo->z <= FixedMul(MAXSTEPMOVE, slidemo->scale))
      return true;
  }

  // The line blocks.
  if (li->polyobj && slidemo->player && li->polyobj->numPolyLines > 0) {
    const polyobj_t *po = li->polyobj;
    sector_t *polysec = po->lineList[0]->backsector;
    if (polysec && (polysec->specialflags & 4) && !(po->flags & PO_NOTOUCHSPECIAL))
      P_ProcessSpecialSector(slidemo->player, slidemo->subsector->sector, polysec);
  }

  // Must come before the slide is recorded: a successful grab sets climbing, and the test below
  // then leaves the wall out, so that the climber does not slide along it.
  if (slidemo->player && ((slidemo->player->pflags & PF_GLIDING) || slidemo->player->climbing) &&
      slidemo->player->charability == CA_GLIDEANDCLIMB)
    TryClimb(li);

  // The comparison is strict, so on a tie the line found by the earlier trace stays.
  if (in->fraction < bestslidefrac && !(slidemo->player && slidemo->player->climbing)) {
    secondslidefrac = bestslidefrac;
    secondslideline = bestslideline;
    bestslidefrac = in->fraction;
    bestslideline = li;
  }
  return false;  // only the nearest line counts
}

namespace {

// Slides around an object that stopped the move. False when the move was
// stopped by no object.
void SlideAroundThing(mobj_t *mo, const mobj_t *blocker) {
  const INT64 r = mo->radius;
  const INT64 R = blocker->radius;
  const INT64 x = mo->x, y = mo->y, bx = blocker->x, by = blocker->y;
  // When the two boxes overlap in y, the blocker was met from the left or right. The mover is set
  // flush against it and keeps its y motion: with the blocker at x 100, radius 20, and a mover of
  // radius 16 on the left, the new x is 64.
  if (by - R < y + r && y - r < by + R) {
    if (x + r <= bx - R) {
      mo->momx = 0;
      P_TryMove(mo, FixedWrap(bx - R - r), WrapAdd(mo->y, mo->momy), true);
    } else if (x - r >= bx + R) {
      mo->momx = 0;
      P_TryMove(mo, FixedWrap(bx + R + r), WrapAdd(mo->y, mo->momy), true);
    } else {
      // The boxes overlap on both axes, so no side is free to slide along and the mover stops.
      mo->momx = mo->momy = 0;
    }
  } else {
    mo->momy = 0;
    P_TryMove(mo, WrapAdd(mo->x, mo->momx), FixedWrap(y > by ? by + R + r : by - R - r), true);
  }
}

// The last resort of P_SlideMove: the y part of the move alone, then the x part alone if that is
// refused.
void StairStep(mobj_t *mo) {
  if (!P_TryMove(mo, mo->x, WrapAdd(mo->y, mo->momy), true)) P_TryMove(mo, WrapAdd(mo->x, mo->momx), mo->y, true);
}

fixed_t ClampStep(fixed_t v, fixed_t r) { return v > r ? r : (v < -r ? -r : v); }

}  // namespace

void P_SlideMove(mobj_t *mo) {
  // An object, not a wall, stopped the move. A pushable one ends the slide with the mover's
  // momentum untouched.
  if (tmhitthing && !P_MobjWasRemoved(tmhitthing)) {
    if (!(tmhitthing->flags & MF_PUSHABLE)) SlideAroundThing(mo, tmhitthing);
    return;
  }

  slidemo = mo;
  bestslideline = nullptr;
  for (INT32 attempt = 0; attempt < 2; ++attempt) {
    P_SlideTraces(mo->x, mo->y, mo->radius, mo->momx, mo->momy, mo->momx, mo->momy, PTR_SlideTraverse);

    if (bestslideline && (bestslideline->flags & ML_BOUNCY)) {
      P_BounceMove(mo);
      return;
    }
    // Past this test bestslideline cannot be null, since the traverse stores the line together
    // with the fraction.
    if (bestslidefrac == FRACUNIT + 1) break;

    bestslidefrac -= SLIDE_SHORT;
    if (bestslidefrac > 0) {
      const fixed_t newx = FixedMul(mo->momx, bestslidefrac);
      const fixed_t newy = FixedMul(mo->momy, bestslidefrac);
      if (!P_TryMove(mo, WrapAdd(mo->x, newx), WrapAdd(mo->y, newy), true)) break;
    }

    // Taking SLIDE_SHORT off again cancels the part held back, so the rest is exactly what lay
    // beyond the wall. A hit at 0x8000 moves 0x7800 and leaves 0x8000.
    bestslidefrac = FRACUNIT - SLIDE_SHORT - bestslidefrac;
    if (bestslidefrac > FRACUNIT) bestslidefrac = FRACUNIT;
    if (bestslidefrac <= 0) return;

    tmxmove = FixedMul(mo->momx, bestslidefrac);
    tmymove = FixedMul(mo->momy, bestslidefrac);
    P_HitSlideLine(bestslideline, mo->x, mo->y);

    if (mo->player && ((maptol & TOL_2D) || (mo->flags2 & MF2_TWOD))) {
      mo->momx = tmxmove;
      // In 2D the y momentum is left as it was and no y step is walked.
      tmymove = 0;
    } else {
      mo->momx = tmxmove;
      mo->momy = tmymove;
    }

    // Walk the rest in steps no longer than the radius.
    boolean moved = false;
    boolean failed = false;
    // With radius 16, a rest of (40, 10) is walked as (16, 10), (16, 0) and (8, 0). The radius
    // must be above zero, or the rest would never shrink. A refusal after some progress ends the
    // slide; a refusal of the first step starts the second attempt, which traces along the new
    // momentum and so finds the other wall of a corner.
    while (tmxmove || tmymove) {
      const fixed_t dx = ClampStep(tmxmove, mo->radius);
      const fixed_t dy = ClampStep(tmymove, mo->radius);
      tmxmove -= dx;
      tmymove -= dy;
      if (P_TryMove(mo, WrapAdd(mo->x, dx), WrapAdd(mo->y, dy), true)) {
        moved = true;
      } else {
        if (moved) return;
        failed = true;
        break;
      }
    }
    if (!failed) return;
  }
  StairStep(mo);
}

// Reflects the mover off the nearest wall. Each of the two passes starts again from mx and my, so
// the damping does not add up, but the second picks its corners from the momentum the first one
// set.
void P_BounceMove(mobj_t *mo) {
  slidemo = mo;
  fixed_t mx, my;
  if (mo->player) {
    mx = mo->player->rmomx;
    my = mo->player->rmomy;
  } else {
    mx = mo->momx;
    my = mo->momy;
  }

  boolean bounceback = true;
  for (INT32 pass = 0; pass < 2; ++pass) {
    P_SlideTraces(mo->x, mo->y, mo->radius, mo->momx, mo->momy, mx, my, PTR_SlideTraverse);
    if (bestslidefrac == FRACUNIT + 1) break;
    bestslidefrac -= SLIDE_SHORT;
    if (bestslidefrac > 0 &&
        !P_TryMove(mo, WrapAdd(mo->x, FixedMul(mx, bestslidefrac)), WrapAdd(mo->y, FixedMul(my, bestslidefrac)), true))
      break;

    bestslidefrac = FRACUNIT - bestslidefrac;
    if (bestslidefrac > FRACUNIT) bestslidefrac = FRACUNIT;
    if (bestslidefrac <= 0) return;

    // The share of speed kept depends on the type: all of it, 0xF400 / 0x10000 or about 0.95,
    // half, or BOUNCE_DAMP.
    switch (mo->type) {
      case MT_SHELL:
        tmxmove = mx;
        tmymove = my;
        break;
      case MT_THROWNBOUNCE:
        tmxmove = FixedMul(mx, 0xF400);
        tmymove = FixedMul(my, 0xF400);
        break;
      case MT_THROWNGRENADE:
      case MT_DREADNOUGHT_NAPALM_BOMB_LARGE:
        tmxmove = FixedDiv(mx, 2 * FRACUNIT);
        tmymove = FixedDiv(my, 2 * FRACUNIT);
        break;
      default:
        tmxmove = FixedMul(mx, BOUNCE_DAMP);
        tmymove = FixedMul(my, BOUNCE_DAMP);
        break;
    }

    // Reflect off the wall.
    const line_t *ld = bestslideline;
    if (ld->slopetype == ST_HORIZONTAL) {
      tmymove = FixedWrap(-INT64{tmymove});
    } else if (ld->slopetype == ST_VERTICAL) {
      tmxmove = FixedWrap(-INT64{tmxmove});
    } else {
      angle_t lineangle = R_PointToAngle2(0, 0, ld->dx, ld->dy);
      if (lineangle >= ANGLE_180) lineangle += ANGLE_180;
      const angle_t moveangle = R_PointToAngle2(0, 0, tmxmove, tmymove);
      // Mirrors the move's angle about the wall: a move at 0 degrees against a 45 degree wall
      // leaves at 90. Angle arithmetic wraps at a full turn, so the index stays inside the tables.
      const angle_t index = (2 * lineangle - moveangle) >> ANGLETOFINESHIFT;
      const fixed_t len = P_AproxDistance(tmxmove, tmymove);
      tmxmove = FixedMul(len, finecosine[index]);
      tmymove = FixedMul(len, finesine[index]);
    }

    mo->momx = tmxmove;
    mo->momy = tmymove;
    if (mo->player) {
      mo->player->cmomx = tmxmove;
      mo->player->cmomy = tmymove;
    }
    if (P_TryMove(mo, WrapAdd(mo->x, tmxmove), WrapAdd(mo->y, tmymove), true)) {
      bounceback = false;
      break;
    }
  }
  // bounceback is still true if no wall was found, the step up to it was refused, or both passes
  // ended blocked.
  if (!bounceback) return;

  // Nowhere to go: back along the path, slower.
  if (!P_TryMove(mo, WrapSub(mo->x, mx), WrapSub(mo->y, my), true)) return;
  mo->momx = FixedMul(FixedWrap(-INT64{mo->momx}), BOUNCE_DAMP);
  mo->momy = FixedMul(FixedWrap(-INT64{mo->momy}), BOUNCE_DAMP);
  if (mo->player) {
    mo->player->cmomx = FixedMul(FixedWrap(-INT64{mo->player->cmomx}), BOUNCE_DAMP);
    mo->player->cmomy = FixedMul(FixedWrap(-INT64{mo->player->cmomy}), BOUNCE_DAMP);
  }
}

// Returns true on every path, so the search goes on to the next object whatever happened to this
// one.
boolean PIT_RadiusAttack(mobj_t *thing) {
  if (thing == bombspot) return true;
  // Spares the source and everything of its type.
  if (bombsource && thing->type == bombsource->type) return true;
  if (!(thing->flags & MF_SHOOTABLE)) return true;
  if (thing->flags & (MF_BOSS | MF_MONITOR)) return true;

  const fixed_t dx = static_cast<fixed_t>(FixedAbs(WrapSub(thing->x, bombspot->x)));
  const fixed_t dy = static_cast<fixed_t>(FixedAbs(WrapSub(thing->y, bombspot->y)));
  const fixed_t dz =
      static_cast<fixed_t>(FixedAbs(WrapSub(WrapAdd(thing->z, thing->height / 2), bombspot->z)));
  // Measured from the blast to the middle of the object's height, less its radius, so a wide
  // object is reached at its edge. Inside bombdamage the distance no longer matters: the damage
  // passed on is 1.
  fixed_t dist = WrapSub(P_AproxDistance(P_AproxDistance(dx, dy), dz), thing->radius);
  if (dist < 0) dist = 0;
  if (dist >= bombdamage) return true;

  // Not through a floor or ceiling between them.
  if (bombspot->z < thing->floorz && thing->z > bombspot->ceilingz) return true;
  if (bombspot->z > thing->ceilingz && thing->z < bombspot->floorz) return true;

  // Left until last because a sight check may have to walk the BSP tree.
  if (!P_CheckSight(thing, bombspot)) return true;
  P_DamageMobj(thing, bombspot, bombsource, 1);
  return true;
}

void P_RadiusAttack(mobj_t *spot, mobj_t *source, fixed_t damagedist) {
  bombdamage = FixedMul(damagedist, spot->scale);
  bombspot = spot;
  bombsource = source;
  // An object's radius is taken off its distance, so its centre may lie up to that much beyond the
  // blast; MAXRADIUS widens the search to include it.
  const fixed_t reach = WrapAdd(bombdamage, MAXRADIUS);
  const blockspan_t xs = P_BlockSpanX(WrapSub(spot->x, reach), WrapAdd(spot->x, reach));
  const blockspan_t ys = P_BlockSpanY(WrapSub(spot->y, reach), WrapAdd(spot->y, reach));
  for (INT32 by = ys.first; by <= ys.last; ++by)
    for (INT32 bx = xs.first; bx <= xs.last; ++bx) P_BlockThingsIterator(bx, by, PIT_RadiusAttack);
}
