// Executor actions on the activating object: teleports, stops, views,
// flags, scale, powers, score and object states.
#include <vector>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "info.h"
#include "p_lineaction_internal.h"
#include "p_camera.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_sectoraction.h"
#include "p_user.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "s_sound.h"
#include "p_teleport.h"

namespace lineaction {

namespace {


// Applies executor actions to the activator and, for many of them, to the follower bot that
// Companion finds, so that the pair stays together and in the same condition. ObjectAction picks
// the helper by special, and the helpers check for a null activator or a non-player before they
// act. Destinations and views are marker objects looked up in the first tagged sector. The object
// state action stands apart: it ignores the activator and works on the objects of the tagged
// sectors.
void MoveCamera(camera_t &cam, fixed_t dx, fixed_t dy, fixed_t dz) {
  cam.x += dx;
  cam.y += dy;
  cam.z += dz;
  // The subsector is looked up again because the camera may have crossed into another one.
  cam.subsector = R_PointInSubsector(cam.x, cam.y);
}

void TeleportRelative(const line_t *line, mobj_t *mo) {
  const fixed_t dx = FrontX(line), dy = FrontY(line), dz = line->frontsector->ceilingheight;
  // The object has to leave the position lists while its old coordinates still hold, and rejoin
  // them once the new ones are set; otherwise the lists would no longer match where it is.
  P_UnsetThingPosition(mo);
  mo->x += dx;
  mo->y += dy;
  mo->z += dz;
  P_SetThingPosition(mo);
  if (!mo->player) return;
  if (mobj_t *companion = Companion(mo))
    P_TeleportMove(companion, companion->x + dx, companion->y + dy, companion->z + dz);
  // The chasing camera moves by the same offset as its player, so the view keeps its relation to
  // the player across the jump.
  if (splitscreen && mo == players[secondarydisplayplayer].mo && camera2.chase)
    MoveCamera(camera2, dx, dy, dz);
  else if (camera.chase && mo == players[displayplayer].mo)
    MoveCamera(camera, dx, dy, dz);
}

void Teleport(const line_t *line, mobj_t *mo) {
  if (!mo) return;
  if (line->flags & ML_EFFECT3) {
    TeleportRelative(line, mo);
    return;
  }
  const sector_t *first = FirstTaggedSector(line);
  if (!first) return;
  mobj_t *dest = P_GetObjectTypeInSectorNum(MT_TELEPORTMAN, static_cast<size_t>(first - sectors));
  if (!dest) return;
  // Read once before anyone moves, so with ML_NOCLIMB the companion also takes the activator's
  // angle rather than keeping its own.
  const angle_t angle = (line->flags & ML_NOCLIMB) ? mo->angle : dest->angle;
  const boolean keepmomentum = (line->flags & ML_EFFECT4) != 0;
  const boolean silent = (line->flags & ML_BLOCKMONSTERS) != 0;
  if (mobj_t *companion = Companion(mo))
    P_Teleport(companion, dest->x, dest->y, dest->z, angle, !silent, keepmomentum);
  P_Teleport(mo, dest->x, dest->y, dest->z, angle, !silent, keepmomentum);
  if (!silent) S_StartSound(dest, sfx_mixup);
}

// Degrees, of any sign, as an angle; computed wide so that no step
// overflows.
angle_t DegreesToAngle(INT32 degrees) {
  // The remainder keeps the sign of the input, so a negative one is lifted into 0-359. For -90
  // that is 270, and 270 * 11930464 gives 0xBFFFFF40, just under three quarters of a turn because
  // the step per degree is rounded down.
  INT64 d = degrees % 360;
  if (d < 0) d += 360;
  return static_cast<angle_t>(static_cast<UINT64>(d) * (ANGLE_90 / 90));
}

void CutAwayView(const line_t *line, mobj_t *mo) {
  if (!mo || !mo->player) return;
  const sector_t *first = FirstTaggedSector(line);
  if (!first) return;
  mobj_t *view = P_GetObjectTypeInSectorNum(MT_ALTVIEWMAN, static_cast<size_t>(first - sectors));
  if (!view) return;
  player_t *player = mo->player;
  P_SetTarget(&player->awayviewmobj, view);
  player->awayviewtics = LengthWhole(line);
  player->awayviewaiming = (line->flags & ML_NOCLIMB) ? DegreesToAngle(Whole(FrontX(line))) : 0;
}

void StopOne(mobj_t *mo) {
  // A momentum of 1 is 1/65536 of a unit per tic, practically still but not zero.
  mo->momx = mo->momy = mo->momz = 1;
  mo->pmomz = 0;
  if (!mo->player) return;
  player_t *player = mo->player;
  player->rmomx = player->rmomy = 1;
  player->cmomx = player->cmomy = 0;
  P_ResetPlayer(player);
  P_SetPlayerMobjState(mo, S_PLAY_STND);
}

void Stop(const line_t *line, mobj_t *mo) {
  if (!mo) return;
  if (line->flags & ML_NOCLIMB) {
    const sector_t *sec = mo->subsector->sector;
    P_UnsetThingPosition(mo);
    mo->x = sec->soundorg.x;
    mo->y = sec->soundorg.y;
    mo->z = mo->floorz;
    P_SetThingPosition(mo);
  }
  StopOne(mo);
  if (mobj_t *companion = Companion(mo)) {
    // The activator has already been moved, so the companion lands at its new position.
    if (line->flags & ML_NOCLIMB) P_TeleportMove(companion, mo->x, mo->y, mo->z);
    StopOne(companion);
  }
}

void SetTwoD(const line_t *line, mobj_t *mo) {
  if (!mo || !mo->player) return;
  if (line->flags & ML_NOCLIMB)
    mo->flags2 &= ~MF2_TWOD;
  else
    mo->flags2 |= MF2_TWOD;
  mobj_t *companion = Companion(mo);
  // The companion is pulled to the activator just when its 2D mode differs, so triggering the line
  // again doesn't keep teleporting it.
  if (companion && (companion->flags2 & MF2_TWOD) != (mo->flags2 & MF2_TWOD)) {
    companion->flags2 = (companion->flags2 & ~MF2_TWOD) | (mo->flags2 & MF2_TWOD);
    P_TeleportMove(companion, mo->x, mo->y, mo->z);
  }
}

void SetGravityFlip(const line_t *line, mobj_t *mo) {
  if (!mo) return;
  // For an activator that is not a player the second entry is null and is skipped.
  for (mobj_t *target : {mo, Companion(mo)}) {
    if (!target) continue;
    if (line->flags & ML_NOCLIMB)
      target->flags2 &= ~MF2_OBJECTFLIP;
    else
      target->flags2 |= MF2_OBJECTFLIP;
  }
}

void AwardPower(const line_t *line, mobj_t *mo) {
  if (!mo || !mo->player) return;
  const side_t *front = Front(line), *back = Back(line);
  // A_CustomPower acts on the target of its calling object, so a temporary object is spawned to
  // make the call and is removed at the end.
  mobj_t *giver = P_SpawnMobj(mo->x, mo->y, mo->z, MT_NULL);
  if (!giver) return;
  var1 = front->toptexture;
  // The back side's texture takes precedence over ML_NOCLIMB when both flags are set and a back
  // side exists.
  if ((line->flags & ML_BLOCKMONSTERS) && back)
    var2 = back->toptexture;
  else if (line->flags & ML_NOCLIMB)
    var2 = 0xFFFF;
  else
    var2 = Whole(FrontX(line));
  // var1 and var2 are globals that the action may change, so both are kept here and set again for
  // the companion.
  const INT32 power = var1, duration = var2;
  P_SetTarget(&giver->target, mo);
  A_CustomPower(giver);
  if (mobj_t *companion = Companion(mo)) {
    var1 = power;
    var2 = duration;
    P_SetTarget(&giver->target, companion);
    A_CustomPower(giver);
  }
  // The action may have removed the giver already, and it must not be removed twice.
  if (!P_MobjWasRemoved(giver)) P_RemoveMobj(giver);
}

void FreezeControls(const line_t *line, mobj_t *mo) {
  if (!mo || !mo->player) return;
  UINT16 tics = static_cast<UINT16>(Whole(FrontX(line)));
  // A zero offset still freezes the controls for one tic. With ML_NOCLIMB the top bit is added to
  // the count, so 35 becomes 0x8023.
  if (!tics) tics = 1;
  if (line->flags & ML_NOCLIMB) tics |= 0x8000;
  mo->player->powers[pw_nocontrol] = tics;
  if (mobj_t *companion = Companion(mo); companion && companion->player)
    companion->player->powers[pw_nocontrol] = tics;
}

// The largest scale at which the object's full height still fits well
// inside the map's height range.
fixed_t ScaleLimit(const mobj_t *mo) {
  constexpr INT64 kTallest = INT64{16384} << FRACBITS;  // map units, 16.16
  const INT64 height = mo->info && mo->info->height > 0 ? mo->info->height : FRACUNIT;
  // Shifting before the division keeps the result in 16.16: a height of 48 units allows a scale of
  // about 341.33. For heights of half a unit or less the quotient passes INT32_MAX, hence the
  // clamp.
  const INT64 limit = (kTallest << FRACBITS) / height;
  return static_cast<fixed_t>(std::min<INT64>(limit, INT32_MAX));
}

void SetScale(const line_t *line, mobj_t *mo) {
  if (!mo) return;
  // A length of 100 units is normal scale and 50 is half. The lower bound, about 0.01, keeps a
  // very short line from asking for a scale of zero.
  const fixed_t wanted = std::max<fixed_t>(FixedDiv(Length(line), 100 * FRACUNIT), 0x28F);
  mo->destscale = std::min(wanted, ScaleLimit(mo));
  if (mo->player)
    if (mobj_t *companion = Companion(mo)) companion->destscale = std::min(wanted, ScaleLimit(companion));
}

void AddScore(const line_t *line, mobj_t *mo) {
  if (!mo || !mo->player) return;
  const INT32 score = Whole(FrontX(line));
  if (score < 0) return;  // the score only grows
  P_AddPlayerScore(mo->player, static_cast<UINT32>(score));
}

// The objects of the type in the sector, each held by a counted reference
// so that one removed by another's new state can be told apart.
std::vector<mobj_t *> HoldObjectsOfType(const sector_t *sec, mobjtype_t type) {
  std::vector<mobj_t *> held;
  for (mobj_t *mo = sec->thinglist; mo; mo = mo->snext) {
    if (mo->type != type) continue;
    // The slot starts as null so that P_SetTarget finds no earlier reference to release.
    held.push_back(nullptr);
    P_SetTarget(&held.back(), mo);
  }
  return held;
}

void SetObjectStates(line_t *line) {
  const side_t *front = Front(line), *back = Back(line);
  if (!front || !P_MobjTypeInTable(front->toptexture)) return;
  const auto type = static_cast<mobjtype_t>(front->toptexture);
  // A back side named "-" (stored as 0) names no state: the objects go on
  // to their next state instead of vanishing.
  const INT32 newstate = back ? back->toptexture : 0;
  // Zero passes on purpose, since it selects each object's next state further down.
  if (newstate && !P_StateInTable(newstate)) return;
  ForEachTagged(line, [type, newstate](sector_t *sec) {
    // The states' actions may remove or move any object of the sector, so
    // the list is taken first and each object is checked before it acts.
    std::vector<mobj_t *> held = HoldObjectsOfType(sec, type);
    // Bound by reference, so that the release at the end of the loop clears the held slot itself
    // and not a copy.
    for (mobj_t *&mo : held) {
      if (!P_MobjWasRemoved(mo))
        P_SetMobjState(mo, newstate ? static_cast<statenum_t>(newstate) : mo->state->nextstate);
      // Released for removed objects too; a reference left behind would keep their count from
      // reaching zero.
      P_SetTarget(&mo, nullptr);
    }
  });
}

}  // namespace

bool ObjectAction(line_t *line, mobj_t *mo) {
  switch (line->special) {
    case 412: Teleport(line, mo); return true;
    case 422: CutAwayView(line, mo); return true;
    case 425: {
      const side_t *front = Front(line);
      // Players are left out, as is a state number outside the table.
      if (mo && !mo->player && front && P_StateInTable(front->toptexture))
        P_SetMobjState(mo, static_cast<statenum_t>(front->toptexture));
      return true;
    }
    case 426: Stop(line, mo); return true;
    case 427: AddScore(line, mo); return true;
    case 432: SetTwoD(line, mo); return true;
    case 433: SetGravityFlip(line, mo); return true;
    case 434: AwardPower(line, mo); return true;
    case 437: FreezeControls(line, mo); return true;
    case 438: SetScale(line, mo); return true;
    case 442: SetObjectStates(line); return true;
    default: return false;
  }
}

}  // namespace lineaction
