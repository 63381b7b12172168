// The per-tic movement of a player's body: horizontal movement, gravity
// flips, crumbling and bobbing 3D floors, the body's own vertical movement
// with its landing and ceiling rules, and the state timer. The player's
// control code has already set the momentum it wants for this tic.
#include <cstdlib>
#include <vector>

#include "cvar.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ghost.h"
#include "g_ticcmd.h"
#include "p_camera.h"
#include "p_ffloor.h"
#include "p_ffloorbehave.h"
#include "p_lineexec.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjphys.h"
#include "p_mobjthink.h"
#include "p_mobjwater.h"
#include "p_playerbody.h"
#include "p_polyobj.h"
#include "p_retroblock.h"
#include "p_setup.h"
#include "p_user.h"
#include "r_defs.h"
#include "r_main.h"
#include "r_state.h"
#include "s_sound.h"

namespace {

// Carries a player's body through one tic: water check, movement, then the state timer. MoveBody
// handles tubes and PF_MACESPIN apart; otherwise it checks gravity, moves horizontally, stirs
// crumbling and bobbing floors, and stops early for a resting body. VerticalMovement first narrows
// floorz and ceilingz by the 3D floors, then adds momz, so landing and ceiling hits work from
// those limits. Land also reads the shared tmfloorthing to learn what thing lies underfoot. A
// false result from MoveBody means the body is gone, and the timer must not touch it.
constexpr UINT32 PO_LANDTRIGGER = 0x400;  // landing on it runs its executor

// The sum is made in 64 bits and wrapped at the end, so a large coordinate cannot overflow a
// signed addition.
fixed_t Add(fixed_t a, INT64 b) { return FixedWrap(INT64{a} + b); }
INT64 Abs(INT64 v) { return v < 0 ? -v : v; }
bool Flipped(const mobj_t *mo) { return mo->eflags & MFE_VERTICALFLIP; }
fixed_t Top(const mobj_t *mo) { return Add(mo->z, mo->height); }

// Calls f once for each existing 3D floor of each touched sector, so a body across two sectors can
// meet the same control sector twice. The node list is walked live, so f must not relink the body.
template <typename F>
void ForEachTouchedFloor(mobj_t *mo, F &&f) {
  for (msecnode_t *node = mo->touching_sectorlist; node; node = node->thingnext)
    for (ffloor_t *rover = node->sector->ffloors; rover; rover = rover->next)
      if (rover->flags & FOF_EXISTS) f(node->sector, rover);
}

sector_t *ControlSector(const ffloor_t *rover) { return rover->masterline ? rover->masterline->frontsector : nullptr; }

// The view follows a gravity flip when the player asked for it.
void FlipReaction(mobj_t *mobj, player_t *player) {
  G_GhostAddFlip();
  if (!(player->pflags & PF_FLIPCAM)) return;
  // Negating the unsigned angle mirrors the pitch about the horizon: 0x10000000 becomes
  // 0xF0000000.
  player->aiming = 0u - player->aiming;
  auto mirror = [&](camera_t &cam) {
    if (!cam.chase) return;
    cam.aiming = 0u - cam.aiming;
    // The camera is mirrored about the body's z: with the body at 100 and the camera at 160 it
    // goes to 40, or to 60 at scale 1 when the body is now flipped.
    INT64 z = 2 * INT64{mobj->z} - cam.z;
    if (Flipped(mobj)) z += FixedMul(20 * FRACUNIT, mobj->scale);
    cam.z = FixedWrap(z);
  };
  if (player == &players[displayplayer]) {
    localaiming = static_cast<INT32>(player->aiming);
    mirror(camera);
  } else if (splitscreen && player == &players[secondarydisplayplayer]) {
    localaiming2 = static_cast<INT32>(player->aiming);
    mirror(camera2);
  }
}

void StartCrumbles(mobj_t *mobj, player_t *player) {
  if (netgame && player->spectator) return;
  ForEachTouchedFloor(mobj, [&](sector_t *, ffloor_t *rover) {
    if (!(rover->flags & FOF_CRUMBLE)) return;
    // Only exact contact counts: feet on the top, or for a flipped body its head against the
    // underside.
    const bool ontop = !Flipped(mobj) && mobj->z == *rover->topheight;
    const bool under = Flipped(mobj) && Top(mobj) == *rover->bottomheight;
    if (!ontop && !under) return;
    if (sector_t *control = ControlSector(rover))
      EV_StartCrumble(control, rover, (rover->flags & FOF_FLOATBOB) != 0, player, rover->alpha,
                      !(rover->flags & FOF_NORETURN));
  });
}

void BounceFloors(mobj_t *mobj) {
  // Goes on only while the body moves toward its own floor; the flip factor makes falling negative
  // under either gravity.
  if (!CheckForFloatBob || INT64{P_MobjFlip(mobj)} * mobj->momz >= 0) return;
  bool water = false;
  ForEachTouchedFloor(mobj, [&](sector_t *, ffloor_t *rover) {
    if (rover->flags & FOF_SWIMMABLE) water = true;
  });
  if (!water) return;
  const INT64 reach = Abs(mobj->momz);
  ForEachTouchedFloor(mobj, [&](sector_t *, ffloor_t *rover) {
    if (!(rover->flags & FOF_FLOATBOB)) return;
    // The floor is bounced when it lies within one tic of movement. With momz at -8 and a gap of 5
    // it is reached, and the sector is given +8.
    const INT64 gap = Flipped(mobj) ? INT64{*rover->bottomheight} - Top(mobj) : INT64{mobj->z} - *rover->topheight;
    if (Abs(gap) > reach) return;
    if (sector_t *control = ControlSector(rover)) EV_BounceSector(control, FixedWrap(-INT64{mobj->momz}), rover->masterline);
  });
}

// Floor and ceiling from the 3D floors of the body's own sector.
void ClampTo3DFloors(mobj_t *mobj, player_t *player) {
  for (ffloor_t *rover = mobj->subsector->sector->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS)) continue;
    const bool quicksand = rover->flags & FOF_QUICKSAND;
    if (!quicksand && !P_CheckSolidLava(mobj, rover) && !P_CanRunOnWater(player, rover) &&
        !(rover->flags & FOF_BLOCKPLAYER))
      continue;
    const fixed_t top = *rover->topheight, bottom = *rover->bottomheight;
    if (quicksand) {
      // Quicksand has no fixed surface: the floor is raised to the body's present height, so it
      // counts as standing wherever it has sunk to.
      if (mobj->z < top && bottom < Top(mobj) && mobj->floorz < mobj->z) mobj->floorz = mobj->z;
      continue;
    }
    // The nearer end of the body decides whether the slab is floor or ceiling. For a slab from 64
    // to 128 the middle is 96: a body 48 high at z 100 is 4 below against 52 above and gets floorz
    // 128, while at z 20 it is 76 against 28 and gets ceilingz 64.
    const INT64 mid = INT64{bottom} + (INT64{top} - bottom) / 2;
    const INT64 below = Abs(mobj->z - mid), above = Abs(INT64{Top(mobj)} - mid);
    if (below < above) {
      if (top > mobj->floorz && !(rover->flags & FOF_REVERSEPLATFORM)) mobj->floorz = top;
    } else if (bottom < mobj->ceilingz && !(rover->flags & FOF_PLATFORM)) {
      mobj->ceilingz = bottom;
    }
  }
}

// Landing on a polyobject marked for it runs the polyobject's executor.
void PolyobjectLandings(mobj_t *mobj) {
  // Executors may move the object, which rebuilds its node list: the
  // sectors are taken first.
  std::vector<sector_t *> touched;
  for (msecnode_t *node = mobj->touching_sectorlist; node; node = node->thingnext) touched.push_back(node->sector);
  for (sector_t *sector : touched) {
    for (INT32 i = 0; i < numsubsectors; ++i) {
      // An executor run for an earlier subsector may have removed the body, so this is asked
      // before its fields are read again.
      if (P_MobjWasRemoved(mobj)) return;
      if (subsectors[i].sector != sector) continue;
      for (polyobj_t *po = subsectors[i].polyList; po; po = po->subsectorLink.next) {
        if (!(po->flags & PO_LANDTRIGGER) || !(po->flags & (PO_SOLIDSIDES | PO_SOLIDPLANES))) continue;
        if (!P_MobjInsidePolyobj(po, mobj) || !po->numPolyLines || !po->lineList[0]->backsector) continue;
        // The polyobject's top is taken from the sector behind its first line, and the feet must
        // be exactly on it.
        if (mobj->z != po->lineList[0]->backsector->ceilingheight) continue;
        // Polyobject 5 runs executor 32005. Ids up to 767 fit the 16-bit argument.
        P_LinedefExecute(static_cast<INT16>(po->id + 32000), mobj, nullptr);
      }
    }
  }
}

bool StandsOnSolidThing(const mobj_t *thing) {
  return (thing->flags & MF_PUSHABLE) || (thing->flags2 & MF2_STANDONME) || thing->player;
}

void PickLandingAnimation(mobj_t *mobj, player_t *player) {
  // A body already in PA_RUN takes the slow branch whatever its speed.
  const bool slow = player->speed < FixedMul(player->runspeed, mobj->scale) || player->panim == PA_RUN;
  if (!slow) {
    P_SetPlayerMobjState(mobj, S_PLAY_SPD1);
    return;
  }
  // On a conveyor momx and momy are not asked, so a player who is merely carried along can still
  // be shown standing.
  const bool onconveyor = player->cmomx || player->cmomy;
  const bool moving = onconveyor ? (player->rmomx || player->rmomy) : (mobj->momx || mobj->momy);
  if (moving) {
    if (player->panim != PA_WALK) P_SetPlayerMobjState(mobj, S_PLAY_RUN1);
  } else if (player->panim != PA_IDLE) {
    P_SetPlayerMobjState(mobj, S_PLAY_STND);
  }
}

void Land(mobj_t *mobj, player_t *player) {
  // Touching the ground ends the pain pose, even when the body is not falling and the rest of the
  // landing is skipped.
  if ((mobj->info->painstate && mobj->state == &states[mobj->info->painstate]) ||
      mobj->state == &states[S_PLAY_SUPERHIT])
    P_SetPlayerMobjState(mobj, S_PLAY_STND);

  mobj->z = Flipped(mobj) ? FixedWrap(INT64{mobj->ceilingz} - mobj->height) : mobj->floorz;

  const INT64 into = INT64{P_MobjFlip(mobj)} * mobj->momz;
  if (into >= 0) return;

  // A hard landing dips the view by an eighth of the fall speed: at scale 1, falling at 16 gives a
  // deltaviewheight of -2.
  if (-into > INT64{8} * mobj->scale) player->deltaviewheight = FixedWrap(into >> 3);

  // Unless the player jumped, such things are treated as plain floor from here on, so the tests
  // below take the branch for no thing.
  if (tmfloorthing && ((tmfloorthing->flags & (MF_MONITOR | MF_PUSHABLE)) || (tmfloorthing->flags2 & MF2_STANDONME)) &&
      !(player->pflags & PF_JUMPED))
    tmfloorthing = nullptr;

  bool settle = true;  // false: landed on some other object, skip to the end
  if (P_IsObjectOnGround(mobj)) {
    if (!tmfloorthing)
      mobj->eflags |= MFE_JUSTHITFLOOR;
    else if (StandsOnSolidThing(tmfloorthing)) {
      if (mobj->momz) mobj->eflags |= MFE_JUSTHITFLOOR;
    } else {
      settle = false;
    }
  }

  if (settle) {
    if (mobj->eflags & MFE_JUSTHITFLOOR) {
      PolyobjectLandings(mobj);
      // Without input, conveyor or spin the momentum is halved, so a player who lets go stops soon
      // after landing.
      if (!player->cmd.forwardmove && !player->cmd.sidemove && !player->cmomx && !player->cmomy &&
          !(player->pflags & PF_SPINNING)) {
        mobj->momx /= 2;
        mobj->momy /= 2;
      }
    }

    if (mobj->health) {
      if (player->pflags & PF_GLIDING) {
        player->skidtime = TICRATE;
        // A count of -1 holds the frame, since RunStateTimer leaves it alone.
        mobj->tics = -1;
      } else if ((player->pflags & PF_JUMPED) || (player->pflags & (PF_SPINNING | PF_USEDOWN)) != (PF_SPINNING | PF_USEDOWN)) {
        PickLandingAnimation(mobj, player);
      }
      // Holding down keeps a roll going through the landing, but not one that came from a jump.
      // PF_JUMPED must therefore still be set here and is cleared only afterwards.
      if ((player->pflags & PF_JUMPED) || !(player->pflags & PF_USEDOWN)) player->pflags &= ~PF_SPINNING;
      if (!(player->pflags & PF_GLIDING)) player->pflags &= ~PF_JUMPED;
      player->pflags &= ~PF_JOLTED;
      player->jumping = 0;
      player->secondjump = 0;
      player->glidetime = 0;
      player->climbing = 0;
    }
  }

  if (!(player->pflags & PF_SPINNING)) player->pflags &= ~PF_STARTDASH;
  // On another kind of thing momz is kept.
  if (!tmfloorthing || StandsOnSolidThing(tmfloorthing)) mobj->momz = 0;
}

// Bumping a ceiling (a floor under reversed gravity).
void HitCeiling(mobj_t *mobj, player_t *player) {
  if (player->pflags & PF_ZELKINMODE) {
    if (player->flyangle >= 90 && player->flyangle < 270)
      player->flyangle += 90;
    else
      player->flyangle -= 90;
    player->flyangle %= 360;
    mobj->z = FixedWrap(INT64{mobj->ceilingz} - mobj->height);
    // 0xCCCC is just under 0.8 in fixed point, so each bump costs about a fifth of the speed.
    player->speed = FixedMul(player->speed, 0xCCCC);
  }

  if (INT64{P_MobjFlip(mobj)} * mobj->momz > 0) {
    if (CheckForRetroBlocks && (!netgame || !player->spectator)) {
      ForEachTouchedFloor(mobj, [&](sector_t *touched, ffloor_t *rover) {
        // A block is hit only from below by an unflipped body, and only if its underside is the
        // very height that set ceilingz.
        if (!(rover->flags & FOF_RETRO) || Flipped(mobj) || *rover->bottomheight != mobj->ceilingz) return;
        if (sector_t *control = ControlSector(rover)) EV_RetroBlock(control, touched, *rover->topheight, mobj);
      });
    }
    if (maptol & TOL_RETRO) S_StartSound(mobj, sfx_retro1);
    if (!player->climbing) mobj->momz = 0;
  }

  mobj->z = Flipped(mobj) ? mobj->floorz : FixedWrap(INT64{mobj->ceilingz} - mobj->height);
}

void VerticalMovement(mobj_t *mobj, player_t *player) {
  ClampTo3DFloors(mobj, player);

  // Sunk below the floor: the eyes dip and recover over 8 tics.
  const INT64 sunk = Flipped(mobj) ? INT64{Top(mobj)} - mobj->ceilingz : INT64{mobj->floorz} - mobj->z;
  // Measured before momz is added. With a full view height of 41 and 8 units sunk, the eyes drop
  // to 33 and recover by (41 - 33) / 8 = 1 a tic.
  if (sunk > 0) {
    player->viewheight = FixedWrap(player->viewheight - sunk);
    player->deltaviewheight =
        FixedWrap((INT64{FixedMul(FixedWrap(INT64{cv_viewheight.value} * FRACUNIT), mobj->scale)} - player->viewheight) >> 3);
  }

  mobj->z = Add(mobj->z, mobj->momz);
  // A body that is not live goes on by momentum alone, with no landing or ceiling stop.
  if (player->playerstate != PST_LIVE) return;

  if (!P_IsObjectOnGround(mobj)) {
    if (!(mobj->flags & MF_NOGRAVITY)) {
      mobj->eflags &= ~MFE_JUSTHITFLOOR;
      // The flags are taken afresh, so a flip that MoveBody has already answered is not mirrored a
      // second time.
      const UINT8 before = mobj->eflags;
      P_CheckGravity(mobj, true);
      if ((before ^ mobj->eflags) & MFE_VERTICALFLIP) FlipReaction(mobj, player);
    }
  } else if (player->pflags & PF_ZELKINMODE) {
    if (player->flyangle >= 90 && player->flyangle < 270)
      player->flyangle -= 90;
    else
      player->flyangle += 90;
    mobj->z = mobj->floorz;
    player->speed = FixedMul(player->speed, 0xCCCC);
  } else {
    Land(mobj, player);
  }

  // Tested after landing, so in a gap lower than the body the ceiling has the last word on z.
  const bool hit = Flipped(mobj) ? mobj->z < mobj->floorz : INT64{Top(mobj)} > mobj->ceilingz;
  if (hit) HitCeiling(mobj, player);
}

// Resting exactly on its floor with nothing to do vertically.
bool Resting(const mobj_t *mobj) {
  // Goo is excluded even at rest on the floor, so a body in it still goes through the vertical
  // movement.
  if (!(mobj->eflags & MFE_ONGROUND) || mobj->momz) return false;
  const bool onfloor = Flipped(mobj) ? Top(mobj) == mobj->ceilingz : mobj->z == mobj->floorz;
  const bool ingoo = (mobj->eflags & MFE_UNDERWATER) && (mobj->eflags & MFE_GOOWATER);
  return onfloor && !ingoo;
}

void RunStateTimer(mobj_t *mobj) {
  if (mobj->tics == -1 || !mobj->state) return;
  if (--mobj->tics == 0) P_SetPlayerMobjState(mobj, static_cast<statenum_t>(mobj->state->nextstate));
}

// Movement of one tic; false when the body was removed on the way.
bool MoveBody(mobj_t *mobj, player_t *player, UINT8 oldeflags) {
  if (mobj->tracer && mobj->tracer->type == MT_TUBEWAYPOINT) {
    // Riding a tube: straight along the momentum, no collision.
    P_UnsetThingPosition(mobj);
    mobj->x = Add(mobj->x, mobj->momx);
    mobj->y = Add(mobj->y, mobj->momy);
    mobj->z = Add(mobj->z, mobj->momz);
    P_SetThingPosition(mobj);
    P_CheckPosition(mobj, mobj->x, mobj->y);
    return !P_MobjWasRemoved(mobj);
  }
  if ((player->pflags & PF_MACESPIN) && mobj->tracer) {
    P_CheckPosition(mobj, mobj->x, mobj->y);
    return !P_MobjWasRemoved(mobj);
  }

  P_CheckGravity(mobj, false);
  // A body without horizontal momentum is still tried at its own place, so the move's checks run
  // for it too.
  if (!mobj->momx && !mobj->momy)
    P_TryMove(mobj, mobj->x, mobj->y, true);
  else
    P_XYMovement(mobj);
  if (P_MobjWasRemoved(mobj)) return false;

  if ((oldeflags ^ mobj->eflags) & MFE_VERTICALFLIP) FlipReaction(mobj, player);

  StartCrumbles(mobj, player);
  BounceFloors(mobj);

  if (Resting(mobj)) {
    player->jumping = 0;
    player->pflags &= ~PF_JUMPED;
    // The landing flag must not outlast the landing, and a resting body never reaches the code
    // that clears it in the air.
    mobj->eflags &= ~MFE_JUSTHITFLOOR;
    return true;
  }

  VerticalMovement(mobj, player);
  // Checked again because the height has changed since the horizontal move.
  P_CheckPosition(mobj, mobj->x, mobj->y);
  return !P_MobjWasRemoved(mobj);
}

}  // namespace

void P_PlayerMobjThinker(mobj_t *mobj) {
  player_t *player = mobj->player;
  if (!player) return;

  // Taken before the water check, so a gravity flip made there is noticed in MoveBody as well.
  const UINT8 oldeflags = mobj->eflags;
  P_MobjCheckWater(mobj);
  if (P_MobjWasRemoved(mobj)) return;
  mobj->eflags &= ~MFE_JUSTSTEPPEDDOWN;

  if (!MoveBody(mobj, player, oldeflags)) return;
  RunStateTimer(mobj);
}
