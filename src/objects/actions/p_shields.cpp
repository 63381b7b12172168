// Shield orbs and overlays glued to their owners, homing items, the
// emeralds of match and capture the flag, picking a player for a boss, the
// fourth boss's cage and spike-ball rings, and small object helpers.
#include <array>
#include <vector>

#include "console.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "i_video.h"
#include "m_random.h"
#include "p_camera.h"
#include "p_ffloorbehave.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_shields.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"

// Keeps attached objects on their owners and holds several independent helpers for items,
// emeralds, bosses and spawned rings. P_RunShields empties two queues, an array of shield orbs and
// an overlay list linked through hnext, giving back their counted references as it goes. Orbs pass
// through P_ShieldLook, which removes those whose owner no longer carries that shield, and
// overlays are placed from their state's values. The emerald manager books free spawn points for
// missing stones, and the boss helpers choose targets, move or break tagged cage sectors and lay
// out chains of balls.
mobj_t *shields[MAXSHIELDS] = {};
INT32 numshields = 0;
mobj_t *overlaycap = nullptr;
boolean runemeraldmanager = false;

namespace {

// The shift is done unsigned so that a negative n is well defined: -2 gives -2 * FRACUNIT.
constexpr fixed_t Units(INT32 n) { return static_cast<fixed_t>(static_cast<UINT32>(n) << FRACBITS); }
fixed_t Cos(angle_t a) { return finecosine[a >> ANGLETOFINESHIFT]; }
fixed_t Sin(angle_t a) { return finesine[a >> ANGLETOFINESHIFT]; }
// Subtracts in 64 bits, so the difference cannot overflow before FixedWrap narrows it.
fixed_t Sub(fixed_t a, fixed_t b) { return FixedWrap(INT64{a} - b); }
fixed_t Add(fixed_t a, fixed_t b) { return FixedWrap(INT64{a} + b); }

struct point_t {
  fixed_t x, y;
};

// Where the shown view is: the away-view object while it runs, else the
// chase camera in use, else the shown player's body, else the camera.
point_t ViewPoint() {
  const player_t *dp = &players[displayplayer];
  if (dp->awayviewtics && dp->awayviewmobj) return {dp->awayviewmobj->x, dp->awayviewmobj->y};
  if (camera.chase) return {camera.x, camera.y};
  if (dp->mo) return {dp->mo->x, dp->mo->y};
  return {camera.x, camera.y};
}

// The owner's position nudged by dist towards (or away from) the view, so
// that the attached object draws in front of (or behind) its owner.
point_t BesideOwner(const mobj_t *owner, fixed_t dist, bool away) {
  // Split screen shows two views at once and one nudge cannot suit both, so the owner's own
  // position is used.
  if (splitscreen) return {owner->x, owner->y};
  const point_t view = ViewPoint();
  angle_t ang = R_PointToAngle2(owner->x, owner->y, view.x, view.y);
  if (away) ang += ANGLE_180;
  return {Add(owner->x, FixedMul(dist, Cos(ang))), Add(owner->y, FixedMul(dist, Sin(ang)))};
}

// The object must be unlinked while it still has its old coordinates and linked again after the
// change, or the position lists would not match where it stands.
void MoveTo(mobj_t *mo, fixed_t x, fixed_t y, bool underlay) {
  P_UnsetThingPosition(mo);
  mo->x = x;
  mo->y = y;
  if (underlay)
    P_SetUnderlayPosition(mo);
  else
    P_SetThingPosition(mo);
}

void CopyFlip(mobj_t *mo, const mobj_t *owner) {
  mo->eflags = static_cast<UINT8>((mo->eflags & ~MFE_VERTICALFLIP) | (owner->eflags & MFE_VERTICALFLIP));
}

bool OrbStillWanted(const mobj_t *orb, INT32 shield) {
  const mobj_t *owner = orb->target;
  if (P_MobjWasRemoved(owner) || !owner->player || owner->health <= 0) return false;
  const player_t *p = owner->player;
  const INT32 held = p->powers[pw_shield];
  // The fire flower bit alone does not count as a shield. Invulnerability hides the orb while
  // above 1, so the orb is accepted again on its last tic.
  if (!(held & ~SH_FIREFLOWER) || p->powers[pw_super] || p->powers[pw_invulnerability] > 1) return false;
  // A force shield keeps its hit count in the low byte, so only its flag is tested. An exact
  // comparison would drop the orb as the count changed.
  if (shield == SH_FORCE) return held & SH_FORCE;
  return (held & ~SH_FIREFLOWER) == shield;
}

// A force shield shows its last hit: full look with hits left, pain look
// (or a shadow) on the last one.
void ShowForceHits(mobj_t *orb, INT32 held) {
  const INT32 hits = held & 0xFF;
  // movecount remembers the count last shown. Without this check the state would be entered anew
  // each tic and its animation would not advance.
  if (orb->movecount == hits) return;
  orb->movecount = hits;
  if (hits > 0) {
    if (orb->info->painstate)
      P_SetMobjState(orb, static_cast<statenum_t>(orb->info->spawnstate));
    else
      orb->flags2 &= ~MF2_SHADOW;
  } else {
    if (orb->info->painstate)
      P_SetMobjState(orb, static_cast<statenum_t>(orb->info->painstate));
    else
      orb->flags2 |= MF2_SHADOW;
  }
}

void PlaceOverlay(mobj_t *mo) {
  const mobj_t *owner = mo->target;
  const state_t *st = mo->state;
  // The state's var1 chooses behind or in front of the owner, and var2 is the lift in whole units
  // at scale 1.
  const bool behind = st->var1;
  const point_t at = BesideOwner(owner, mo->scale / 4, behind);

  CopyFlip(mo, owner);
  mo->destscale = owner->scale;
  // Rescaling comes before the height is worked out, since the flipped case measures from the
  // overlay's own height.
  P_SetScale(mo, owner->scale);
  mo->angle = owner->angle;
  const fixed_t lift = FixedMul(owner->scale, Units(st->var2));
  if (owner->eflags & MFE_VERTICALFLIP)
    mo->z = FixedWrap(INT64{owner->z} + owner->height - mo->height - lift);
  else
    mo->z = Add(owner->z, lift);
  MoveTo(mo, at.x, at.y, behind);
  P_CheckPosition(mo, mo->x, mo->y);
}

}  // namespace

// Returns true only if the orb survived and was placed. After false the caller must not use it,
// because it may have been removed here.
boolean P_ShieldLook(mobj_t *orb, INT32 shield) {
  if (P_MobjWasRemoved(orb)) return false;
  if (!OrbStillWanted(orb, shield)) {
    P_RemoveMobj(orb);
    return false;
  }
  mobj_t *owner = orb->target;
  player_t *p = owner->player;

  // The nudge towards the viewer is left out under OpenGL as well as in split screen.
  const point_t at = (splitscreen || rendermode == render_opengl) ? point_t{owner->x, owner->y}
                                                                   : BesideOwner(owner, orb->scale, false);

  if (shield == SH_FORCE) {
    ShowForceHits(orb, p->powers[pw_shield]);
    if (P_MobjWasRemoved(orb)) return false;
  }

  orb->flags |= MF_NOCLIPHEIGHT;
  CopyFlip(orb, owner);
  P_SetScale(orb, owner->scale);
  MoveTo(orb, at.x, at.y, false);

  // While spinning the owner is shorter: the orb sinks by a third of that.
  const fixed_t d = FixedDiv(Sub(P_GetPlayerHeight(p), owner->height), 3 * FRACUNIT);
  const fixed_t two = FixedWrap(INT64{owner->scale} * 2);
  if (owner->eflags & MFE_VERTICALFLIP)
    orb->z = FixedWrap(INT64{owner->z} + owner->height - orb->height + d - two);
  else
    orb->z = FixedWrap(INT64{owner->z} - d + two);

  P_CheckPosition(orb, orb->x, orb->y);
  return !P_MobjWasRemoved(orb);
}

void P_RunShields() {
  // The second bound keeps reads inside the array even when more orbs were counted than it can
  // hold.
  for (INT32 i = 0; i < numshields && i < MAXSHIELDS; ++i) {
    // For orb types info->speed holds the shield kind, which P_ShieldLook compares with what the
    // owner carries.
    if (!P_MobjWasRemoved(shields[i])) P_ShieldLook(shields[i], shields[i]->info->speed);
    P_SetTarget(&shields[i], nullptr);
  }
  numshields = 0;

  for (mobj_t *mo = overlaycap; mo;) {
    mobj_t *next = mo->hnext;
    // Keep the next entry referenced while this one's link is cleared.
    mobj_t *hold = nullptr;
    P_SetTarget(&hold, next);
    // The link is cleared even for an entry that is not placed, so no stale chain is carried into
    // the next list.
    P_SetTarget(&mo->hnext, nullptr);
    if (!P_MobjWasRemoved(mo) && !P_MobjWasRemoved(mo->target) && mo->state) PlaceOverlay(mo);
    mo = next;
    P_SetTarget(&hold, nullptr);
  }
  P_SetTarget(&overlaycap, nullptr);
}

void P_Attract(mobj_t *source, mobj_t *dest, boolean grab) {
  if (P_MobjWasRemoved(source) || P_MobjWasRemoved(dest)) return;
  // An item without a tracer is not being pulled, and only a living player attracts.
  if (dest->health <= 0 || !dest->player || !source->tracer) return;

  const fixed_t tx = dest->x, ty = dest->y, tz = Add(dest->z, dest->height / 2);
  source->angle = R_PointToAngle2(source->x, source->y, tx, ty);
  const fixed_t dx = Sub(tx, source->x), dy = Sub(ty, source->y), dz = Sub(tz, source->z);
  fixed_t dist = P_AproxDistance(P_AproxDistance(dx, dy), dz);
  // Keeps the divisions below away from zero when the item is already at the aim point.
  if (dist < 1) dist = 1;

  const fixed_t speed = grab ? 8 * FRACUNIT : source->info->speed;
  // The player's own horizontal speed is added so that a runner cannot outpace the item: against
  // 20 units a tic, a grabbed item at scale 1 moves at 28.
  const fixed_t v = Add(P_AproxDistance(dest->momx, dest->momy), FixedMul(speed, source->scale));
  source->momx = FixedMul(FixedDiv(dx, dist), v);
  source->momy = FixedMul(FixedDiv(dy, dist), v);
  source->momz = FixedMul(FixedDiv(dz, dist), v);

  // A step that would carry it past the aim point lands it exactly there.
  const fixed_t after = P_AproxDistance(P_AproxDistance(Sub(dx, source->momx), Sub(dy, source->momy)),
                                        Sub(dz, source->momz));
  // Compares the distance left with the distance before the step. At 10 units a step of 28 leaves
  // 18, so the item snaps to the player's middle; at 20 units it leaves 8 and the momentum is
  // kept.
  if (after > dist) {
    source->momx = source->momy = source->momz = 0;
    P_UnsetThingPosition(source);
    source->x = tx;
    source->y = ty;
    source->z = tz;
    P_SetThingPosition(source);
  }
}

// Run on the item itself. Losing the tracer ends the pull, while a tracer that is no player leaves
// both flag and motion unchanged.
void P_ZelkinItemChase(mobj_t *mobj) {
  if (!mobj->tracer) {
    mobj->flags2 &= ~MF2_ZELKINPULL;
    return;
  }
  if (!mobj->tracer->player) return;
  P_Attract(mobj, mobj->tracer, true);
}

// Counts the stones that are booked, lying about or carried, and books free spawn points for the
// rest up to seven. A spawn point keeps its stone's object type in reactiontime, and that type's
// info->speed is the emerald bit.
void P_EmeraldManager() {
  std::array<mobj_t *, 64> candidates{};
  INT32 numcandidates = 0;
  INT32 counted = 0;
  UINT32 bits = 0;

  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->type == MT_EMERALDSPAWN) {
      // A running delay or a linked object marks the spawn point as taken. Free ones beyond the
      // 64th are ignored.
      if (mo->threshold || mo->target) {
        ++counted;
        if (P_MobjTypeInTable(mo->reactiontime)) bits |= mobjinfo[mo->reactiontime].speed;
      } else if (numcandidates < static_cast<INT32>(candidates.size())) {
        candidates[numcandidates++] = mo;
      }
    } else if (mo->type == MT_FLINGEMERALD) {
      ++counted;
      bits |= static_cast<UINT32>(mo->threshold);
    }
  });
  if (!numcandidates) return;

  for (INT32 i = 0; i < MAXPLAYERS; ++i) {
    const player_t *p = &players[i];
    if (!playeringame[i] || p->spectator || !p->mo) continue;
    for (UINT32 bit = EMERALD1; bit <= EMERALD7; bit <<= 1)
      if (p->powers[pw_emeralds] & bit) {
        ++counted;
        bits |= bit;
      }
  }
  if (counted >= 7) return;

  std::array<bool, 64> used{};
  for (INT32 missing = 7 - counted; missing > 0; --missing) {
    INT32 pick = -1;
    // Random draws skip points already used in this call. With more stones missing than free
    // points, the 50 tries run out and the loop still ends.
    for (INT32 tries = 0; tries < 50 && pick < 0; ++tries) {
      const INT32 k = P_RandomKey(numcandidates);
      if (!used[k]) pick = k;
    }
    if (pick < 0) continue;  // this emerald waits for a later tic

    mobj_t *spot = candidates[pick];
    used[pick] = true;
    for (INT32 t = MT_EMERALD1; t <= MT_EMERALD7; ++t) {
      const UINT32 bit = static_cast<UINT32>(mobjinfo[t].speed);
      if (bits & bit) continue;
      bits |= bit;
      spot->reactiontime = t;
      // The delay is 0 to 1785 tics, up to 51 seconds at 35 tics a second. The 2100 added below is
      // one minute more.
      spot->threshold = P_Random() * 7;
      if (leveltime <= 34) spot->threshold += 2100;  // the first minute is free of stones
      break;
    }
  }
}

// Searches round the player slots from lastlook. With closest it goes full circle and takes the
// nearest visible player. Without it, the first visible one wins and at most two present players
// are checked per call. On false the old target stays.
boolean P_BossTargetPlayer(mobj_t *actor, boolean closest) {
  if (actor->lastlook < 0) actor->lastlook = P_Random();
  actor->lastlook %= MAXPLAYERS;

  const INT32 start = actor->lastlook;
  INT32 examined = 0;
  mobj_t *nearest = nullptr;
  fixed_t best = 0;
  for (bool first = true;; first = false) {
    // The first pass also stands at start, so the flag is what lets the loop begin at all.
    if (!first && actor->lastlook == start) break;
    const INT32 i = actor->lastlook;
    if (playeringame[i]) {
      // Stops at the third present player without moving lastlook on. With slots 0 to 3 filled and
      // a start at 0, slots 0 and 1 are checked and the next call resumes at 2.
      if (!closest && examined++ == 2) return false;
      player_t *p = &players[i];
      if (p->health > 0 && !(p->pflags & PF_INVIS) && !p->bot && !p->spectator && !P_MobjWasRemoved(p->mo) &&
          P_CheckSight(actor, p->mo)) {
        if (!closest) {
          P_SetTarget(&actor->target, p->mo);
          return true;
        }
        const fixed_t d = P_AproxDistance(Sub(p->mo->x, actor->x), Sub(p->mo->y, actor->y));
        if (!nearest || d < best) {
          nearest = p->mo;
          best = d;
        }
      }
    }
    actor->lastlook = (actor->lastlook + 1) % MAXPLAYERS;
  }
  if (closest && nearest) {
    P_SetTarget(&actor->target, nearest);
    return true;
  }
  return false;
}

// Picks at random with equal chances and without a sight check, unlike P_BossTargetPlayer. The old
// target stays when nobody qualifies.
boolean P_WideLook4Players(mobj_t *actor) {
  std::array<mobj_t *, MAXPLAYERS> bodies{};
  INT32 count = 0;
  for (INT32 i = 0; i < MAXPLAYERS; ++i) {
    const player_t *p = &players[i];
    if (!playeringame[i] || p->health <= 0 || (p->pflags & PF_INVIS) || P_MobjWasRemoved(p->mo) || p->bot) continue;
    bodies[count++] = p->mo;
  }
  if (!count) return false;
  P_SetTarget(&actor->target, bodies[P_RandomKey(count)]);
  return true;
}

mobj_t *P_GetClosestAxis(mobj_t *source) {
  mobj_t *closest = nullptr;
  fixed_t best = 0;
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->type != MT_AXIS) return;
    // Measures to the rim of the axis circle, not its centre: 500 units away with radius 400 gives
    // 100 and beats 150 away with radius 20. Inside a circle the value is negative, so best cannot
    // double as the mark for nothing found yet.
    const fixed_t d = Sub(R_PointToDist2(source->x, source->y, mo->x, mo->y), mo->radius);
    if (!closest || d < best) {
      closest = mo;
      best = d;
    }
  });
  if (!closest) CONS_Debug(DBG_FLIGHT, "ERROR: No axis points found!\n");
  return closest;
}

boolean P_WeaponOrPanel(mobjtype_t type) {
  switch (type) {
    case MT_BOUNCERING: case MT_RAILRING: case MT_INFINITYRING: case MT_AUTOMATICRING: case MT_EXPLOSIONRING:
    case MT_SCATTERRING: case MT_GRENADERING: case MT_BOUNCEPICKUP: case MT_RAILPICKUP: case MT_AUTOPICKUP:
    case MT_EXPLODEPICKUP: case MT_SCATTERPICKUP: case MT_GRENADEPICKUP:
      return true;
    default:
      return false;
  }
}

void P_FlashPal(player_t *player, UINT16 type, UINT16 duration) {
  if (!player) return;
  player->flashpal = type;
  player->flashcount = duration;
}

void P_DestroyRobots() {
  // The killer stays null when consoleplayer is not a valid slot or that player has no body.
  mobj_t *killer = (consoleplayer >= 0 && consoleplayer < MAXPLAYERS) ? players[consoleplayer].mo : nullptr;
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->health <= 0 || mo->player || !(mo->flags & (MF_ENEMY | MF_BOSS))) return;
    P_KillMobj(mo, killer, killer);
  });
}

// ---------------------------------------------------------------------------
// The fourth boss's cage (sectors tagged 65534) and spike-ball rings

namespace {

// The tag 65534 held in a signed 16-bit field reads as -2.
constexpr INT16 CAGE_TAG = -2;

// Tag chains are hashed by tag modulo the sector count: with 1000 sectors the cage starts at
// bucket 534. Other tags can land there too, so walkers must compare the tag itself. Without
// sectors it returns -1.
INT32 CageBucket() { return numsectors > 0 ? static_cast<INT32>(65534u % static_cast<UINT32>(numsectors)) : -1; }

void DestroyControlledFloors(INT32 control) {
  sector_t *sec = &sectors[control];
  for (size_t a = 0; a < sec->numattached; ++a) {
    const size_t t = sec->attached[a];
    if (t >= static_cast<size_t>(numsectors)) continue;
    sector_t *target = &sectors[t];
    for (ffloor_t *rover = target->ffloors; rover; rover = rover->next) {
      // An attached sector can hold floors of several control sectors, and only those run by this
      // one may go.
      if (rover->controlsec != control) continue;
      if (rover->flags & FOF_RENDERALL) {
        EV_CrumbleChain(target, rover);
      } else {
        rover->flags &= ~FOF_EXISTS;
        target->moved = sec->moved = true;
      }
    }
  }
}

// Places a chain of balls along an angle; pinch balls move, others teleport.
void PlaceSpikeballs(mobj_t *boss, angle_t angle, fixed_t fz, bool pinch) {
  const fixed_t base = boss->spawnpoint ? Units(boss->spawnpoint->z) : boss->floorz;
  // The ball at index k sits at 172 + 124k units, or 112 + 132k in pinch, so pinch chains start
  // closer in but are spaced wider.
  const fixed_t first = Units(pinch ? 112 : 172), step = Units(pinch ? 132 : 124);
  for (mobj_t *chain = boss->tracer; !P_MobjWasRemoved(chain); chain = chain->tracer) {
    INT32 k = 0, e = 9;
    for (mobj_t *ball = chain; !P_MobjWasRemoved(ball); ball = ball->hnext, ++k, --e) {
      const fixed_t dist = FixedWrap(INT64{first} + INT64{step} * k);
      const fixed_t x = Add(boss->x, FixedMul(dist, Cos(angle)));
      const fixed_t y = Add(boss->y, FixedMul(dist, Sin(angle)));
      // Height falls off along the chain: with fz at 90 units, the first ball is 106 above base,
      // the fourth 76 and the tenth 16.
      const fixed_t z = FixedWrap(INT64{base} + Units(16) + FixedMul(fz, FixedDiv(e, 9)));
      if (pinch) {
        // The height is set before the move and apart from it, so a ball that is blocked sideways
        // still rises or sinks.
        ball->z = z;
        P_TryMove(ball, x, y, true);
      } else {
        P_TeleportMove(ball, x, y, z);
      }
    }
    angle += 0x55555555;  // the next chain is a third of a turn on
  }
}

}  // namespace

boolean P_Boss4MoveCage(fixed_t delta) {
  const INT32 bucket = CageBucket();
  if (bucket < 0) return false;
  for (INT32 s = sectors[bucket].firsttag; s >= 0 && s < numsectors; s = sectors[s].nexttag) {
    sector_t *sec = &sectors[s];
    if (sec->tag != CAGE_TAG) continue;
    // Floor and ceiling shift by the same amount, which keeps the room between them, and the
    // sector is checked only after both have moved.
    sec->floorheight = FixedWrap(INT64{sec->floorheight} + delta);
    sec->ceilingheight = FixedWrap(INT64{sec->ceilingheight} + delta);
    P_CheckSector(sec, true);
  }
  return sectors[bucket].firsttag != -1;
}

void P_Boss4DestroyCage() {
  const INT32 bucket = CageBucket();
  if (bucket < 0) return;
  // The cage sectors take tag 0 and move to that tag's chain, so tag
  // searches keep finding them; sectors of other tags that share the
  // bucket stay in it, in order.
  std::vector<INT32> cage;
  for (INT32 s = sectors[bucket].firsttag; s >= 0 && s < numsectors; s = sectors[s].nexttag)
    if (sectors[s].tag == CAGE_TAG) cage.push_back(s);
  // The sectors were collected beforehand because changing a tag rewrites nexttag, the very link
  // that the walk above follows.
  for (INT32 s : cage) {
    P_ChangeSectorTag(static_cast<UINT32>(s), 0);
    DestroyControlledFloors(s);
  }
}

void P_Boss4MoveSpikeballs(mobj_t *mobj, angle_t angle, fixed_t fz) { PlaceSpikeballs(mobj, angle, fz, false); }

void P_Boss4PinchSpikeballs(mobj_t *mobj, angle_t angle, fixed_t fz) { PlaceSpikeballs(mobj, angle, fz, true); }
