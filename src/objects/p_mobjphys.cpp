// Object physics: the horizontal and vertical move of a tic, gravity with
// its reversed form, friction, and the step of an instant-hit trace.
#include <cstdlib>

#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "m_random.h"
#include "p_ffloor.h"
#include "p_ffloorbehave.h"
#include "p_inter.h"
#include "p_lineexec.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobj.h"
#include "p_mobjphys.h"
#include "p_mobjthink.h"
#include "p_mobjwater.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "p_shields.h"
#include "p_user.h"
#include "r_sky.h"
#include "r_state.h"
#include "s_sound.h"

namespace {

// Carries one object through the movement part of a tic. P_XYMovement tries the horizontal step,
// lets BlockedMove decide what a refused step means, then applies friction; P_ZMovement adds momz
// to z, runs the type's special case, and settles contact with floor and ceiling. Both lean on
// P_CheckGravity, which rebuilds the reversed-gravity flag and, when asked, changes momz. Many
// steps here can remove the object, so helpers answer false when the caller must stop, and after
// P_XYMovement, which returns nothing, callers test P_MobjWasRemoved. P_RailThinker runs both
// halves once and reports whether the object got anywhere.
inline fixed_t Scaled(fixed_t v, const mobj_t *mo) { return FixedMul(v, mo->scale); }
inline fixed_t Cosine(angle_t a) { return finecosine[a >> ANGLETOFINESHIFT]; }
inline fixed_t Sine(angle_t a) { return finesine[a >> ANGLETOFINESHIFT]; }
inline sector_t *ControlSector(const ffloor_t *rover) { return &sectors[rover->controlsec]; }

// Sound number 0 means that the type has no such sound.
void PlaySound(const mobj_t *origin, INT32 sound) {
  if (sound) S_StartSound(origin, static_cast<sfxenum_t>(sound));
}

// Under reversed gravity the ceiling is the ground, so there the object's top is compared instead
// of its bottom.
bool InAir(const mobj_t *mo) {
  if (mo->eflags & MFE_VERTICALFLIP) return WrapAdd(mo->z, mo->height) < mo->ceilingz;
  return mo->z > mo->floorz;
}

// ---- Horizontal movement

// Breaks a breakable 3D floor the pushable object runs into this tic.
void BustBlocks(mobj_t *mo) {
  // The object is linked at its destination for the test, so that touching_sectorlist names the
  // sectors it is about to enter. The old place is restored at the end, because the real move is
  // left to P_TryMove.
  const fixed_t oldx = mo->x, oldy = mo->y;
  P_UnsetThingPosition(mo);
  mo->x = WrapAdd(mo->x, mo->momx);
  mo->y = WrapAdd(mo->y, mo->momy);
  P_SetThingPosition(mo);

  // Held in 64 bits so that adding height and momentum near the ends of the fixed-point range
  // cannot overflow.
  const INT64 z = mo->z, top = INT64{mo->z} + mo->height, momz = mo->momz;
  bool broke = false;
  for (msecnode_t *node = mo->touching_sectorlist; node && !broke; node = node->thingnext) {
    sector_t *sec = node->sector;
    for (ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
      if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_BUSTUP)) continue;
      if (!rover->masterline || !(rover->masterline->flags & ML_EFFECT4)) continue;
      // A floor whose control sector is already crumbling is not started a second time.
      if (ControlSector(rover)->crumblephase) continue;
      const INT64 rtop = *rover->topheight, rbottom = *rover->bottomheight;
      bool hit;
      // A floor broken from below is hit when its underside lies between the object's top now and
      // its top after the vertical move. With the top at 100 and the underside at 104, a momz of 6
      // hits (100 <= 104 <= 106) and a momz of 3 does not.
      if (P_FFloorBreaksFromBelow(rover))
        hit = top <= rbottom && rbottom <= top + momz;
      else if (rover->flags & FOF_SPINBUST)
        hit = z + momz <= rtop && top >= rbottom;
      else if (rover->flags & FOF_SHATTER)
        hit = z + momz <= rtop && z + momz + mo->height >= rbottom;
      else
        hit = z < rtop && top >= rbottom;
      if (!hit) continue;
      EV_CrumbleChain(sec, rover);
      if (rover->masterline->flags & ML_EFFECT5) {
        const line_t *ml = rover->masterline;
        // The executor's tag is the master line's length in whole units: a line running 300 units
        // along one axis calls tag 300.
        const INT16 tag = static_cast<INT16>(P_AproxDistance(ml->dx, ml->dy) >> FRACBITS);
        P_LinedefExecute(tag, mo, sec);
        if (P_MobjWasRemoved(mo)) return;  // an executor took it away
      }
      // The break ends the inner loop and this flag the outer one, so a call breaks one floor at
      // most.
      broke = true;
      break;
    }
  }

  P_UnsetThingPosition(mo);
  mo->x = oldx;
  mo->y = oldy;
  P_SetThingPosition(mo);
}

// The threshold counts bounces. Starting from 0, the first four add 4, 3, 2 and 1 seconds to the
// fuse, 10 in all, and later bounces add nothing, so the object cannot bounce forever.
void AddBounceFuse(mobj_t *mo) {
  mo->threshold++;
  if (mo->threshold <= 4) mo->fuse += (5 - mo->threshold) * TICRATE;
}

// What an object does when its horizontal move was blocked; false when the
// object is gone or the move must end here.
bool BlockedMove(mobj_t *mo, bool &moved) {
  player_t *player = mo->player;
  if (player) {
    // Cleared for players alone; P_XYMovement reads it afterwards to decide on the Zelkin wall
    // bounce.
    moved = false;
    if (player->bot) B_MoveBlocked(player);
  }
  // Bouncing is tested before the missile case, so a missile that also has MF_BOUNCE rebounds
  // instead of exploding.
  if (mo->flags & MF_BOUNCE) {
    P_BounceMove(mo);
    PlaySound(mo, mo->info->activesound);
    if (mo->type == MT_THROWNBOUNCE) {
      AddBounceFuse(mo);
      if (P_CheckSkyHit(mo)) {
        P_RemoveMobj(mo);
        return false;
      }
    }
  } else if (mo->flags & MF_STICKY) {
    PlaySound(mo, mo->info->activesound);
    mo->momx = mo->momy = mo->momz = 0;
    // Without gravity the object hangs where it struck, and dropping MF_STICKY makes the sticking
    // happen once.
    mo->flags |= MF_NOGRAVITY;
    mo->flags &= ~MF_STICKY;
    if (P_CheckSkyHit(mo)) {
      P_RemoveMobj(mo);
      return false;
    }
  } else if (player || (mo->flags & (MF_SLIDEME | MF_PUSHABLE))) {
    P_SlideMove(mo);
  } else if (mo->flags & MF_MISSILE) {
    if (P_CheckSkyHit(mo))
      P_RemoveMobj(mo);
    else
      P_ExplodeMissile(mo);
    // The move ends even if the exploding missile still exists, so gravity and friction are not
    // applied to it.
    return false;
  } else {
    mo->momx = mo->momy = 0;
  }
  return true;
}

// A Zelkin-mode player that hit a wall bounces back along its circle.
void ZelkinWallBounce(mobj_t *mo) {
  player_t *player = mo->player;
  // The object must be unlinked before x and y change, and linked again once they are final, or
  // the blockmap and sector lists would hold it at the wrong place.
  P_UnsetThingPosition(mo);
  player->angle_pos = player->old_angle_pos;
  // 0xCCCC is about 0.8 in fixed point, so each bounce costs a fifth of the speed.
  player->speed = FixedMul(player->speed, 0xCCCC);
  const INT32 fa = player->flyangle;
  // The new flight angle depends only on the quadrant of the old one: 30 and 80 both become 135,
  // and 200 becomes 315. Whatever falls outside the first three quadrants becomes 225.
  if (fa >= 0 && fa < 90)
    player->flyangle = 135;
  else if (fa >= 90 && fa < 180)
    player->flyangle = 45;
  else if (fa >= 180 && fa < 270)
    player->flyangle = 315;
  else
    player->flyangle = 225;
  player->flyangle %= 360;
  if (player->pflags & PF_TRANSFERTOCLOSEST) {
    mo->x = WrapSub(mo->x, mo->momx);
    mo->y = WrapSub(mo->y, mo->momy);
  } else {
    // The target serves as the centre of the circle, and the player is put back on it at the
    // previous angle. The caller has checked that the target is not null.
    const mobj_t *axis = mo->target;
    mo->x = WrapAdd(axis->x, FixedMul(Cosine(player->old_angle_pos), axis->radius));
    mo->y = WrapAdd(axis->y, FixedMul(Sine(player->old_angle_pos), axis->radius));
  }
  mo->momx = mo->momy = 0;
  P_SetThingPosition(mo);
}

bool SkipsFriction(const mobj_t *mo) {
  const player_t *player = mo->player;
  if (mo->flags & MF_MISSILE || mo->flags2 & MF2_RAMFLY) return true;
  if (mo->type == MT_SHELL || mo->type == MT_VULTURE) return true;
  if (player && player->homing) return true;
  // In the air there is nothing to rub against, except for a player with PF_SLIDING, who is slowed
  // there too.
  return InAir(mo) && !(player && (player->pflags & PF_SLIDING));
}

void PlayerFriction(mobj_t *mo, fixed_t oldx, fixed_t oldy) {
  player_t *player = mo->player;
  const fixed_t still = Scaled(FRACUNIT, mo);
  const ticcmd_t &cmd = player->cmd;
  // In 2D play a held forward or back key does not keep the player from coming to rest.
  const bool flat = (maptol & TOL_2D) || (mo->flags2 & MF2_TWOD);
  if (FixedAbs(player->rmomx) < static_cast<UINT32>(still) && FixedAbs(player->rmomy) < static_cast<UINT32>(still) &&
      !cmd.sidemove && !(player->pflags & PF_SPINNING) && (!cmd.forwardmove || flat)) {
    if (player->panim == PA_WALK) P_SetPlayerMobjState(mo, S_PLAY_STND);
    // The player settles at cmomx and cmomy rather than at zero, so that share of the momentum
    // outlives the stop.
    mo->momx = player->cmomx;
    mo->momy = player->cmomy;
    return;
  }
  // An object that did not change place this tic gets the default friction, whatever its own says.
  // ORIG_FRICTION is 0xE800 / 0x10000 = 0.90625, which turns a momentum of 16 into 14.5.
  const fixed_t factor = (mo->x == oldx && mo->y == oldy) ? ORIG_FRICTION : mo->friction;
  mo->momx = FixedMul(mo->momx, factor);
  mo->momy = FixedMul(mo->momy, factor);
  if ((mo->momx || mo->momy) && P_GetPlayerControlDirection(player) == 2) {
    mo->momx >>= 1;
    mo->momy >>= 1;
  }
  // Special friction is used up here; it must be set again before the next tic to last.
  mo->friction = ORIG_FRICTION;
}

// ---- Vertical movement

// The 3D floors of the object's own sector raise its floor or lower its
// ceiling.
void RefreshFloorAndCeiling(mobj_t *mo) {
  // Works from the floorz and ceilingz the object already has and can only narrow the gap between
  // them.
  if (!mo->subsector) return;
  for (ffloor_t *rover = mo->subsector->sector->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS)) continue;
    const bool blocks = (mo->player && (rover->flags & FOF_BLOCKPLAYER)) ||
                        (!mo->player && (rover->flags & FOF_BLOCKOTHERS)) ||
                        (mo->player && P_CheckSolidLava(mo, rover));
    if (blocks || (rover->flags & FOF_QUICKSAND)) P_FitToFFloor(mo, rover);
  }
}

}  // namespace

// Quicksand holds the object's floor at its feet while it is inside; any
// other 3D floor becomes the floor when the object's middle is above the
// floor's middle, else the ceiling (one-sided platforms only on their side).
void P_FitToFFloor(mobj_t *mo, const ffloor_t *rover) {
  const fixed_t z = mo->z, thingtop = WrapAdd(mo->z, mo->height);
  const fixed_t top = *rover->topheight, bottom = *rover->bottomheight;
  if (rover->flags & FOF_QUICKSAND) {
    if (z < top && bottom < thingtop && mo->floorz < z) mo->floorz = z;
    return;
  }
  const bool above = P_ObjectAboveMiddle(z, thingtop, bottom, top);
  // For a 3D floor from 64 to 80, an object above its middle gets floorz 80 and any other gets
  // ceilingz 64, in both cases only if that is tighter than the present limit.
  if (top > mo->floorz && above && !(rover->flags & FOF_REVERSEPLATFORM)) mo->floorz = top;
  if (bottom < mo->ceilingz && !above && !(rover->flags & FOF_PLATFORM)) mo->ceilingz = bottom;
}

namespace {

bool AllMomentaZero(const mobj_t *mo) { return !mo->momx && !mo->momy && !mo->momz; }

bool TouchesFloorOrCeiling(const mobj_t *mo) {
  return mo->z <= mo->floorz || INT64{mo->z} + mo->height >= mo->ceilingz;
}

// Either DONE value makes P_ZMovement return at once with that answer. DONE_FALSE does not prove
// removal: a flag in a death pit gives it while still alive.
enum class zstep { GO_ON, DONE_TRUE, DONE_FALSE };

// Runs after momz was added to z but before any floor or ceiling correction, so z may already lie
// beyond them; oldz is the height before the step.
zstep TypeCases(mobj_t *mo, fixed_t oldz) {
  switch (mo->type) {
    case MT_SKIFF:
      // Rising through the water surface stops the craft on it and turns gravity off;
      // P_CheckGravity does the same for a craft coming down.
      if (oldz <= mo->watertop && mo->z > mo->watertop) {
        mo->z = mo->watertop;
        mo->momz = 0;
        mo->flags |= MF_NOGRAVITY;
      }
      break;
    case MT_GOOP:
      if (P_CheckDeathPitCollide(mo)) {
        P_RemoveMobj(mo);
        return zstep::DONE_FALSE;
      }
      // Needing some momz makes the splat happen once, since it zeroes the momentum. The state
      // change comes first because it can remove the object.
      if (mo->z <= mo->floorz && mo->momz) {
        if (!P_SetMobjState(mo, static_cast<statenum_t>(mo->info->meleestate))) return zstep::DONE_FALSE;
        mo->momx = mo->momy = mo->momz = 0;
        mo->z = mo->floorz;
        PlaySound(mo, mo->info->painsound);
      }
      break;
    case MT_RING:
    case MT_FLINGRING:
    case MT_BLUEBALL:
    case MT_REDTEAMRING:
    case MT_BLUETEAMRING:
    case MT_COIN:
    case MT_FLINGCOIN:
      if (P_CheckDeathPitCollide(mo)) {
        P_RemoveMobj(mo);
        return zstep::DONE_FALSE;
      }
      // A ring at rest has no contact to settle, so the remaining steps are skipped.
      if (AllMomentaZero(mo)) return zstep::DONE_TRUE;
      break;
    case MT_FLINGEMERALD:
    case MT_ZELKINWING:
      if (AllMomentaZero(mo)) return zstep::DONE_TRUE;
      break;
    case MT_REDFLAG:
    case MT_BLUEFLAG:
      if (P_CheckDeathPitCollide(mo)) {
        // The flag is not removed here: a fuse of 1 runs out in its next tic, and the fuse code
        // then deals with it.
        mo->fuse = 1;
        return zstep::DONE_FALSE;
      }
      break;
    case MT_SPIKE:
      if (TouchesFloorOrCeiling(mo) && mo->health <= 0) {
        P_RemoveMobj(mo);
        return zstep::DONE_FALSE;
      }
      break;
    case MT_BIGTUMBLEWEED:
    case MT_LITTLETUMBLEWEED:
    case MT_SHELL:
    case MT_FALLINGROCK:
      if (P_CheckDeathPitCollide(mo)) {
        P_RemoveMobj(mo);
        return zstep::DONE_FALSE;
      }
      break;
    case MT_FLAMEJET:
    case MT_VERTICALFLAMEJET:
      if (!(mo->flags & MF_BOUNCE)) return zstep::DONE_TRUE;
      break;
    case MT_THROWNBOUNCE:
      if ((mo->flags & MF_BOUNCE) && TouchesFloorOrCeiling(mo)) {
        mo->momz = FixedWrap(-INT64{mo->momz});
        // Going back to the height before the step takes it out of the surface it hit.
        mo->z = oldz;
        PlaySound(mo, mo->info->activesound);
        AddBounceFuse(mo);
      }
      break;
    default:
      if (P_WeaponOrPanel(mo->type)) {
        if (P_CheckDeathPitCollide(mo) && (mo->flags2 & MF2_DONTRESPAWN)) {
          P_RemoveMobj(mo);
          return zstep::DONE_FALSE;
        }
        if (AllMomentaZero(mo)) return zstep::DONE_TRUE;
      }
      break;
  }
  return zstep::GO_ON;
}

void Float(mobj_t *mo) {
  const mobj_t *t = mo->target;
  if (!(mo->flags & MF_FLOAT) || !t || P_MobjWasRemoved(t) || !mo->health || mo->type == MT_BOSSCRAFT) return;
  if (mo->flags2 & (MF2_RAMFLY | MF2_INFLOAT)) return;
  const INT64 dist = P_AproxDistance(WrapSub(mo->x, t->x), WrapSub(mo->y, t->y));
  const INT64 delta = INT64{t->z} + t->height / 2 - mo->z;
  const fixed_t step = Scaled(FLOATSPEED, mo);
  // The enemy changes height only when the target is steep enough, at a distance under three times
  // the height difference. With the target's middle 40 units below, it sinks 4 units a tic (at
  // scale 1) from 100 units away, but not from 200.
  if (delta < 0 && dist < -3 * delta)
    mo->z = WrapSub(mo->z, step);
  else if (delta > 0 && dist < 3 * delta)
    mo->z = WrapAdd(mo->z, step);
  // Keeps the fish's top from rising above the water surface.
  if (mo->type == MT_SNAPFISH && INT64{mo->z} > INT64{mo->watertop} - mo->height)
    mo->z = WrapSub(mo->watertop, mo->height);
}

// The bounce factor of rings, panels and the like off a floor or ceiling.
fixed_t BouncedMomz(fixed_t momz) {
  // The result has the opposite sign: a fall at -20 comes back as 2 in Zelkin levels and as about
  // 17 elsewhere (17/20).
  if (maptol & TOL_ZELKIN) return FixedWrap(-INT64{FixedDiv(momz, 10 * FRACUNIT)});
  return FixedWrap(-INT64{FixedMul(momz, FixedDiv(17 * FRACUNIT, 20 * FRACUNIT))});
}

bool IsFlingBouncer(const mobj_t *mo) {
  switch (mo->type) {
    case MT_FLINGRING:
    case MT_FLINGCOIN:
    case MT_FLINGEMERALD:
      return true;
    default:
      return P_WeaponOrPanel(mo->type);
  }
}

bool IsFloorBouncer(const mobj_t *mo) {
  switch (mo->type) {
    case MT_BIGTUMBLEWEED:
    case MT_LITTLETUMBLEWEED:
    case MT_CANNONBALLDECOR:
    case MT_FALLINGROCK:
      return true;
    case MT_REDFLAG:
    case MT_BLUEFLAG:
      return mo->eflags & MFE_VERTICALFLIP;
    default:
      return IsFlingBouncer(mo);
  }
}

bool Below(fixed_t v, fixed_t limit) { return FixedAbs(v) < static_cast<UINT32>(limit); }

// After a bounce: tumbleweeds hop or settle, rocks crumble, cannonballs stop.
// False when the object was removed.
bool AfterFloorBounce(mobj_t *mo) {
  const fixed_t one = Scaled(FRACUNIT, mo);
  const fixed_t three = Scaled(3 * FRACUNIT, mo);
  switch (mo->type) {
    case MT_BIGTUMBLEWEED:
    case MT_LITTLETUMBLEWEED:
      if (Below(mo->momx, one) && Below(mo->momy, one) && Below(mo->momz, three)) {
        // An ambush tumbleweed that has nearly stopped hops up by 6 units and is pushed 6 units
        // along each axis, with a random sign for each. Others come to rest in their spawn state,
        // and entering it may remove them.
        if (mo->flags & MF_AMBUSH) {
          const fixed_t six = Scaled(6 * FRACUNIT, mo);
          mo->momz = WrapAdd(mo->momz, six);
          mo->momx = (P_Random() & 1) ? WrapAdd(mo->momx, six) : WrapSub(mo->momx, six);
          mo->momy = (P_Random() & 1) ? WrapAdd(mo->momy, six) : WrapSub(mo->momy, six);
        } else {
          mo->momx = mo->momy = mo->momz = 0;
          if (!P_SetMobjState(mo, static_cast<statenum_t>(mo->info->spawnstate))) return false;
        }
      }
      mo->friction = 0xFF00;
      mo->movefactor = 130;
      break;
    case MT_FALLINGROCK:
      if (mo->momz > Scaled(2 * FRACUNIT, mo))
        PlaySound(mo, mo->info->activesound + P_RandomKey(mo->info->mass));
      // This halving comes on top of the bounce factor: a rock falling at 20 rebounds at about 17
      // and leaves at about 8.5, so it soon falls below the limits that remove it.
      mo->momz /= 2;
      if (Below(mo->momx, one) && Below(mo->momy, one) && Below(mo->momz, three)) {
        P_RemoveMobj(mo);
        return false;
      }
      break;
    case MT_CANNONBALLDECOR:
      mo->momz /= 2;
      if (Below(mo->momz, three)) mo->momz = 0;
      break;
    default:
      break;
  }
  return true;
}

bool FloorThingCarries(const mobj_t *ft) {
  return (ft->flags & MF_PUSHABLE) || (ft->flags2 & MF2_STANDONME) || ft->player;
}

// A missile that reached its floor; false when the move ends here.
bool MissileOnFloor(mobj_t *mo) {
  mo->z = mo->floorz;
  if (mo->flags & MF_NOCLIP) return true;
  if (mo->flags & MF_GRENADEBOUNCE) {
    // True only when the grenade moves towards the side gravity pulls to, so one already on its
    // way back is not turned again.
    if (P_MobjFlip(mo) * INT64{mo->momz} < 0) {
      if (Below(mo->momz, Scaled(FRACUNIT, mo))) {
        mo->momx = mo->momy = mo->momz = 0;
        // A running fuse is cut to its last tic once the bomb has come to rest.
        if (mo->type == MT_DREADNOUGHT_NAPALM_BOMB_LARGE && mo->fuse) mo->fuse = 1;
      } else {
        mo->momz = FixedWrap(-INT64{FixedMul(mo->momz, 0x8000)});
      }
      PlaySound(mo, mo->info->activesound);
    }
    return true;
  }
  const sector_t *sec = mo->subsector->sector;
  // The height must match as well as the flat: a missile that lands on a 3D floor above a sky
  // floor still explodes.
  if (sec->floorpic == skyflatnum && sec->floorheight == mo->floorz)
    P_RemoveMobj(mo);
  else
    P_ExplodeMissile(mo);
  return false;
}

// Landing rules of everything but missiles; false when the object is gone.
bool LandOnFloor(mobj_t *mo) {
  // Turned upwards before the test below, a falling ramming object skips the landing rules
  // altogether.
  if (mo->flags2 & MF2_RAMFLY) mo->momz = FixedWrap(-INT64{mo->momz});
  if (mo->momz < 0) {
    const mobj_t *ft = tmfloorthing;
    if (!ft) {
      mo->eflags |= MFE_JUSTHITFLOOR;
    } else {
      if (ft->z > ft->floorz && (ft->flags & (MF_MONITOR | MF_PUSHABLE))) mo->momz = Scaled(4 * FRACUNIT, mo);
      if (FloorThingCarries(ft) && mo->momz) mo->eflags |= MFE_JUSTHITFLOOR;
    }
    if (IsFloorBouncer(mo)) {
      mo->momz = BouncedMomz(mo->momz);
      if (!AfterFloorBounce(mo)) return false;
    } else if (!ft) {
      mo->momz = 0;
    } else if (FloorThingCarries(ft)) {
      // The object takes on the vertical momentum of what it stands on, so that it rides along.
      mo->momz = ft->momz;
    }
  }
  return true;
}

// Ceiling contact; false when the move ends here.
bool HitCeiling(mobj_t *mo) {
  mo->z = WrapSub(mo->ceilingz, mo->height);
  if ((mo->flags & MF_MISSILE) && !(mo->flags & MF_NOCLIP)) {
    if (mo->type == MT_THROWNGRENADE || mo->type == MT_DREADNOUGHT_NAPALM_BOMB_LARGE) {
      // Only upward momentum is reversed, so a grenade already falling is not sent back into the
      // ceiling.
      if (mo->momz >= 0) mo->momz = FixedWrap(-INT64{mo->momz});
      PlaySound(mo, mo->info->activesound);
      return true;
    }
    const sector_t *sec = mo->subsector->sector;
    if (sec->ceilingpic == skyflatnum && sec->ceilingheight == mo->ceilingz)
      P_RemoveMobj(mo);
    else
      P_ExplodeMissile(mo);
    return false;
  }
  if (mo->momz > 0) {
    // Dropped items bounce off the ceiling only when it is their ground; otherwise they just stop
    // rising.
    if ((mo->eflags & MFE_VERTICALFLIP) && IsFlingBouncer(mo))
      mo->momz = BouncedMomz(mo->momz);
    else
      mo->momz = 0;
  }
  if (mo->flags2 & MF2_RAMFLY) mo->momz = FixedWrap(-INT64{mo->momz});
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

void P_SceneryXYFriction(mobj_t *mo, fixed_t oldx, fixed_t oldy) {
  // At normal scale the limit is 1/32 unit a tic, and both axes must be under it. Friction alone
  // would shrink the momentum for many more tics.
  const fixed_t stop = mo->scale / 32;
  if (Below(mo->momx, stop) && Below(mo->momy, stop)) {
    mo->momx = mo->momy = 0;
  } else {
    const fixed_t factor = (mo->x == oldx && mo->y == oldy) ? ORIG_FRICTION : mo->friction;
    mo->momx = FixedMul(mo->momx, factor);
    mo->momy = FixedMul(mo->momy, factor);
  }
  if (mo->type == MT_CANNONBALLDECOR) {
    mo->friction = 0xFF00;
    mo->movefactor = 130;
  } else {
    mo->friction = ORIG_FRICTION;
  }
}

void P_XYMovement(mobj_t *mo) {
  // P_MobjThinker calls this for ramming objects even without momentum, and that is how a charge
  // that has come to a stop gets ended.
  if (!mo->momx && !mo->momy && (mo->flags2 & MF2_RAMFLY)) {
    mo->flags2 &= ~MF2_RAMFLY;
    mo->momx = mo->momy = mo->momz = 0;
    if (mo->type != MT_BOSSCRAFT) P_SetMobjState(mo, static_cast<statenum_t>(mo->info->spawnstate));
    return;
  }

  player_t *player = mo->player;
  // Friction later compares these with the new place to tell whether the object moved at all.
  const fixed_t oldx = mo->x, oldy = mo->y;
  if (CheckForBustableBlocks && (mo->flags & MF_PUSHABLE) && !(netgame && player && player->spectator))
    BustBlocks(mo);
  if (P_MobjWasRemoved(mo)) return;

  bool moved = true;
  // The move can fail because a spring threw the object; tmsprung marks that case, and it does not
  // count as hitting a wall.
  if (!P_TryMove(mo, WrapAdd(mo->x, mo->momx), WrapAdd(mo->y, mo->momy), true) && !tmsprung) {
    if (!BlockedMove(mo, moved)) return;
  }
  if (P_MobjWasRemoved(mo)) return;
  // Passing false leaves ordinary momentum alone but refreshes the reversed-gravity flag for the
  // sector just entered. SkipsFriction depends on that flag to know which side is the ground.
  P_CheckGravity(mo, false);

  if (player && !moved && (player->pflags & PF_ZELKINMODE) && mo->target) ZelkinWallBounce(mo);

  if (SkipsFriction(mo)) return;

  if (player && (player->pflags & PF_SPINNING) && (player->rmomx || player->rmomy) &&
      !(player->pflags & PF_STARTDASH)) {
    // The quotient is about 0.995. It applies in addition to the friction that follows, not in its
    // place.
    const fixed_t roll = FixedDiv(0x1F18800, 0x1F40000);
    mo->momx = FixedMul(mo->momx, roll);
    mo->momy = FixedMul(mo->momy, roll);
  }

  if (!player)
    P_SceneryXYFriction(mo, oldx, oldy);
  else
    PlayerFriction(mo, oldx, oldy);
}

// False tells the caller to end the object's tic: it was removed, killed, exploded or, for a flag,
// given its last fuse tic.
boolean P_ZMovement(mobj_t *mo) {
  RefreshFloorAndCeiling(mo);

  // Once off the floor, the object keeps the speed of the lift it rode: a jump at 10 from a lift
  // rising at 3 leaves at 13. Clearing pmomz makes sure that this is added only once.
  if (mo->pmomz && mo->z != mo->floorz) {
    mo->momz = WrapAdd(mo->momz, mo->pmomz);
    mo->pmomz = 0;
  }
  const fixed_t oldz = mo->z;
  mo->z = WrapAdd(mo->z, mo->momz);

  switch (TypeCases(mo, oldz)) {
    case zstep::DONE_TRUE:
      return true;
    case zstep::DONE_FALSE:
      return false;
    case zstep::GO_ON:
      break;
  }

  // Pushables vanish and living enemies die in a death pit; anything else carries on to the floor
  // rules.
  if (P_CheckDeathPitCollide(mo)) {
    if (mo->flags & MF_PUSHABLE) {
      P_RemoveMobj(mo);
      return false;
    }
    if ((mo->flags & (MF_ENEMY | MF_BOSS)) && mo->health > 0) {
      P_KillMobj(mo, nullptr, nullptr);
      return false;
    }
  }

  if (P_MobjFlip(mo) * INT64{mo->momz} < 0 && (mo->flags2 & MF2_CLASSICPUSH)) mo->momx = mo->momy = 0;

  // Comes before the floor and ceiling tests so that they also correct the floating step.
  Float(mo);

  if (mo->z <= mo->floorz && !(mo->flags & MF_NOCLIPHEIGHT)) {
    if (mo->type == MT_FIREBALL) {
      mo->momz = Scaled(5 * FRACUNIT, mo);
      mo->z = mo->floorz;
    } else if (mo->flags & MF_MISSILE) {
      if (!MissileOnFloor(mo)) return false;
    } else {
      if (!LandOnFloor(mo)) return false;
      // Set after the landing rules, which may have removed the object and returned already.
      mo->z = mo->floorz;
      if (mo->type == MT_STEAM) return true;
    }
  } else if (!(mo->flags & MF_NOGRAVITY)) {
    // Gravity is added only off the floor, so a resting object does not build up falling speed.
    mo->eflags &= ~MFE_JUSTHITFLOOR;
    P_CheckGravity(mo, true);
  }

  // Tested after the floor correction, so the ceiling wins in a gap that is too low: with the
  // floor at 0, the ceiling at 40 and a height of 56, z ends at -16.
  if (INT64{mo->z} + mo->height > mo->ceilingz && !(mo->flags & MF_NOCLIPHEIGHT)) {
    if (!HitCeiling(mo)) return false;
  }
  return true;
}

namespace {

// The downward pull of the sector that governs the object, as a change of momz.
fixed_t SectorGravity(const sector_t *sec) { return FixedWrap(-INT64{P_SectorGravity(sec)}); }

// Dropped rings, flags, emeralds and panels fall the way their holder fell.
bool FollowsTargetFlip(const mobj_t *mo) {
  switch (mo->type) {
    case MT_FLINGRING:
    case MT_REDFLAG:
    case MT_BLUEFLAG:
    case MT_FLINGEMERALD:
    case MT_FLINGCOIN:
      return true;
    default:
      return P_WeaponOrPanel(mo->type);
  }
}

}  // namespace

fixed_t P_SectorGravity(const sector_t *sec) {
  // Dividing two plain integers with FixedDiv gives a fixed-point ratio: a source height of 500
  // yields 0x8000, half the level's gravity. The gravity source must not be null, which both
  // callers in P_CheckGravity check first.
  return FixedMul(gravity, FixedDiv(*sec->gravitysource >> FRACBITS, 1000));
}

void P_CheckGravity(mobj_t *mo, boolean affect) {
  // The flag is worked out afresh on each call, so it does not linger after the object leaves a
  // reversed sector; spin fire keeps the one it has.
  if (mo->type != MT_SPINFIRE) mo->eflags &= ~MFE_VERTICALFLIP;

  fixed_t gravityadd = 0;
  bool goo = false;
  bool found = false;
  const sector_t *source = nullptr;
  if (mo->subsector) {
    for (ffloor_t *rover = mo->subsector->sector->ffloors; rover; rover = rover->next) {
      const sector_t *control = ControlSector(rover);
      // The first 3D floor in the list that holds the object and has its own gravity wins over the
      // sector itself.
      if (!P_InsideANonSolidFFloor(mo, rover) || !control->gravitysource) continue;
      gravityadd = SectorGravity(control);
      goo = P_FFloorIsGoo(rover);
      source = control;
      found = true;
      break;
    }
    if (!found) {
      const sector_t *sec = mo->subsector->sector;
      gravityadd = sec->gravitysource ? SectorGravity(sec) : FixedWrap(-INT64{gravity});
      source = sec;
    }
  } else {
    gravityadd = FixedWrap(-INT64{gravity});
  }
  // A sector reverses the object only if it is marked for it and its pull really points up; upward
  // pull alone does not set the flag.
  if (source && source->verticalflip && gravityadd > 0) mo->eflags |= MFE_VERTICALFLIP;

  if ((mo->eflags & MFE_UNDERWATER) && !goo) gravityadd /= 3;
  // From vertical rest the pull counts double: with a pull of -0.5 at scale 1, momz goes from 0 to
  // -1 and then to -1.5.
  if (!mo->momz) gravityadd = FixedWrap(INT64{gravityadd} * 2);

  if (player_t *player = mo->player) {
    const INT32 statenum = mo->state ? static_cast<INT32>(mo->state - states) : -1;
    if (player->charability == CA_FLY &&
        (player->powers[pw_rultafly] || (statenum >= S_PLAY_SPC1 && statenum <= S_PLAY_SPC4)))
      gravityadd /= 3;
    // The reductions multiply, so a player who is both flying and gliding feels a ninth of the
    // pull.
    if (player->pflags & PF_GLIDING) gravityadd /= 3;
    if (player->climbing || (player->pflags & PF_ZELKINMODE)) gravityadd = 0;
    // The two sources of reversal cancel each other out, and a single one inside a reversed sector
    // turns the player the normal way up again.
    const bool flip = ((mo->flags2 & MF2_OBJECTFLIP) != 0) != (player->powers[pw_gravityboots] != 0);
    if (flip) {
      gravityadd = FixedWrap(-INT64{gravityadd});
      mo->eflags ^= MFE_VERTICALFLIP;
    }
  } else {
    if (mo->flags2 & MF2_OBJECTFLIP) {
      mo->eflags |= MFE_VERTICALFLIP;
      // Unlike a player, a flipped object is pulled up whatever the sector does, because the sign
      // is dropped instead of reversed. At the ceiling the pull stops, as that is its ground.
      gravityadd = static_cast<fixed_t>(FixedAbs(gravityadd) & 0x7FFFFFFF);
      if (INT64{mo->z} + mo->height >= mo->ceilingz) gravityadd = 0;
    }
    // Objects that are already reversed are left out, or the second change of sign would pull them
    // back down.
    if (FollowsTargetFlip(mo) && mo->target && !P_MobjWasRemoved(mo->target) &&
        (mo->target->eflags & MFE_VERTICALFLIP) && !(mo->eflags & MFE_VERTICALFLIP)) {
      mo->eflags |= MFE_VERTICALFLIP;
      gravityadd = FixedWrap(-INT64{gravityadd});
    }
    if (mo->type == MT_WATERDROP) gravityadd >>= 1;
  }

  // In goo the pull turns round at a fifth of its strength, so -0.5 becomes 0.1 and the object
  // drifts upwards.
  if (goo) gravityadd = FixedWrap(-INT64{gravityadd}) / 5;

  if (affect) mo->momz = WrapAdd(mo->momz, FixedMul(gravityadd, mo->scale));

  // Checked even when affect is false: a craft at or above the surface whose next step would reach
  // it is stopped and loses its gravity.
  if (mo->type == MT_SKIFF && mo->z >= mo->watertop && INT64{mo->z} + mo->momz <= mo->watertop) {
    mo->flags |= MF_NOGRAVITY;
    mo->momz = 0;
  }
}

// Returns true when the trace should end: the object is gone, its vertical move ended the tic, or
// a whole step left it in the same place. An object without momentum therefore ends at once.
boolean P_RailThinker(mobj_t *mo) {
  const fixed_t x = mo->x, y = mo->y, z = mo->z;
  if (mo->momx || mo->momy) {
    P_XYMovement(mo);
    if (P_MobjWasRemoved(mo)) return true;
  }
  if (mo->momz) {
    if (!P_ZMovement(mo) || P_MobjWasRemoved(mo)) return true;
  }
  return P_MobjWasRemoved(mo) || (mo->x == x && mo->y == y && mo->z == z);
}
