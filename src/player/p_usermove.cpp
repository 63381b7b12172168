// Ground movement: the ground tests, the stasis flags, the speed model that
// turns the ticcmd's moves into thrust (3D, 2D and analog), turning toward
// the motion, the body's height with the crush check, and the field of view.
#include <algorithm>

#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "g_gametype.h"
#include "p_camera.h"
#include "p_inter.h"
#include "p_playerbody.h"
#include "r_main.h"
#include "i_video.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_defs.h"
#include "r_geometry.h"

// Moves the player's body according to its ticcmd. P_3dMovement and P_2dMovement follow the same
// path: drop input under stasis, subtract the floor's motion to get rmomx, rmomy and speed, test
// the ground, derive top speed and acceleration, then thrust. Both leave the ground result in this
// global and in the playermove_t, whose analog flag and ground result P_AnalogTurn reads
// afterwards along with rmomx and rmomy. The stasis flags must be settled before movement, and the
// field of view reads the relative momentum it leaves.
boolean onground = false;

namespace {

constexpr fixed_t Units(INT32 n) { return n * FRACUNIT; }

fixed_t Length(fixed_t x, fixed_t y) { return R_PointToDist2(0, 0, x, y); }

// A 3D floor that a standing body may rest on.
bool CanStandOn(const ffloor_t *rover, bool flipped) {
  if (!(rover->flags & FOF_EXISTS)) return false;
  if ((rover->flags & FOF_BLOCKOTHERS) && !(rover->flags & FOF_BLOCKPLAYER)) return false;
  if (rover->flags & FOF_SWIMMABLE) return false;
  return !(rover->flags & (flipped ? FOF_PLATFORM : FOF_REVERSEPLATFORM));
}

}  // namespace

// ---- Ground tests

boolean P_IsObjectOnGround(mobj_t *mo) {
  const bool ingoo = (mo->eflags & MFE_UNDERWATER) && (mo->eflags & MFE_GOOWATER);
  if (ingoo && !(mo->player && mo->player->spectator)) {
    // Goo holds the body between its floor and ceiling: it never stands.
    if (mo->z < mo->floorz) {
      mo->z = mo->floorz;
      mo->momz = 0;
    } else if (INT64{mo->z} + mo->height > mo->ceilingz) {
      mo->z = FixedWrap(INT64{mo->ceilingz} - mo->height);
      mo->momz = 0;
    }
    return false;
  }
  if (mo->eflags & MFE_VERTICALFLIP) return INT64{mo->z} + mo->height >= mo->ceilingz;
  return mo->z <= mo->floorz;
}

// Tests one given sector instead of the body's stored floorz and ceilingz. The sector's own plane
// counts even when the body has sunk past it, but a 3D floor counts only when its surface matches
// the feet or head exactly.
boolean P_IsObjectOnGroundIn(mobj_t *mo, sector_t *sec) {
  const bool flipped = mo->eflags & MFE_VERTICALFLIP;
  const INT64 top = INT64{mo->z} + mo->height;
  if (flipped ? sec->ceilingheight <= top : sec->floorheight >= mo->z) return true;
  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!CanStandOn(rover, flipped)) continue;
    if (flipped ? *rover->bottomheight == top : *rover->topheight == mo->z) return true;
  }
  return false;
}

UINT8 P_GetPlayerControlDirection(player_t *player) {
  if (P_AnalogControl(player)) return 1;
  return player->cmd.forwardmove ? 1 : 0;
}

// ---- Stasis

void P_StasisFlags(player_t *player) {
  if (player->powers[pw_ingoop])
    player->pflags |= PF_FULLSTASIS;
  else if ((player->pflags & PF_GLIDING) && player->skidtime)
    player->pflags |= PF_FULLSTASIS;
  else if (player->powers[pw_nocontrol]) {
    player->pflags |= PF_STASIS;
    // Bit 15 of pw_nocontrol is a flag, not part of the time: with it set, movement is blocked but
    // this branch does not forbid jumping.
    if (!(player->powers[pw_nocontrol] & (1 << 15))) player->pflags |= PF_JUMPSTASIS;
  } else
    player->pflags &= ~static_cast<UINT32>(PF_FULLSTASIS);

  if (!G_TagGametype() || player->spectator) return;
  bool frozen = false;
  // During the hiding time the players who are it stand still. In hide and seek the roles swap
  // afterwards, and the hiders freeze.
  if (leveltime < static_cast<tic_t>(hidetime) * TICRATE)
    frozen = player->pflags & PF_TAGIT;
  else if (gametype == GT_HIDEANDSEEK && !(player->pflags & PF_TAGIT)) {
    frozen = true;
    if (player->pflags & PF_TAGGED) player->powers[pw_flashing] = 5;
  }
  if (!frozen) return;
  player->pflags |= PF_FULLSTASIS;
  // The counter must be tested before the next line clears it, as a zeroed counter would pass the
  // test whatever it had been.
  if (player->powers[pw_underwater] < 422) P_RestoreMusic(player);
  player->powers[pw_spacetime] = player->powers[pw_underwater] = 0;
}

// ---- Shared steps of 2D and 3D movement

namespace {

// Exiting or in stasis: no input moves the body, and a glide or a roll ends.
void StopUnderStasis(player_t *player, ticcmd_t *cmd) {
  if (!player->exiting && !(player->pflags & PF_STASIS)) return;
  cmd->forwardmove = cmd->sidemove = 0;
  if (player->pflags & PF_GLIDING) {
    if (player->exiting) {
      player->pflags &= ~static_cast<UINT32>(PF_GLIDING);
      P_SetPlayerMobjState(player->mo, S_PLAY_RUN1);
      player->skidtime = 0;
    } else if (!player->skidtime) {
      player->pflags &= ~static_cast<UINT32>(PF_GLIDING);
    }
  }
  if ((player->pflags & PF_SPINNING) && !player->exiting) {
    player->pflags &= ~static_cast<UINT32>(PF_SPINNING);
    P_SetPlayerMobjState(player->mo, S_PLAY_STND);
  }
}

// The floor's own momentum, and the body's momentum relative to it.
void FloorMomentum(player_t *player) {
  mobj_t *mo = player->mo;
  const bool keep = (player->onconveyor == 2 && (mo->eflags & (MFE_TOUCHWATER | MFE_UNDERWATER))) ||
                    (player->onconveyor == 4 && P_IsObjectOnGround(mo));
  if (!keep) player->cmomx = player->cmomy = 0;
  player->rmomx = FixedWrap(INT64{mo->momx} - player->cmomx);
  player->rmomy = FixedWrap(INT64{mo->momy} - player->cmomy);
}

// thrustfactor x acceleration x move, computed wide so that large skin
// statistics saturate instead of wrapping.
INT64 Push(INT32 thrustfactor, INT32 acceleration, INT32 move) {
  return INT64{thrustfactor} * acceleration * move;
}

// A roll is steered only against its direction, and then weakly.
INT64 SpinningPush(const player_t *player, const playermove_t &move, INT64 push, INT32 forwardmove) {
  if (!(player->pflags & PF_SPINNING)) return push;
  if (player->pflags & PF_STARTDASH) return 0;
  if ((move.movingforward && forwardmove > 0) || (move.movingbackward && forwardmove < 0)) return 0;
  return FixedDiv(P_SaturateFixed(push), 16 * FRACUNIT);
}

void ThrustBy(mobj_t *mo, angle_t angle, INT64 push) { P_Thrust(mo, angle, FixedMul(P_SaturateFixed(push), mo->scale)); }

// The result of SpeedModel3d: topspeed is already scaled to the body, while the other two are
// plain factors that Push multiplies with the move.
struct speedmodel_t {
  fixed_t topspeed;
  INT32 thrustfactor;
  INT32 acceleration;
};

// The top speed, thrust factor and acceleration of a 3D tic.
speedmodel_t SpeedModel3d(const player_t *player) {
  const mobj_t *mo = player->mo;
  // Acceleration grows with the current whole speed, so the relative speed must be up to date when
  // this is called.
  const INT32 s = P_WholeSpeed(player->speed, mo->scale);
  const INT32 own = player->accelstart + s * player->acceleration;
  const bool sliding = player->pflags & PF_SLIDING;
  const bool fast = player->powers[pw_super] || player->powers[pw_sneakers];
  speedmodel_t m{};
  // A slide uses fixed figures whatever the skin's own statistics are.
  if (sliding) {
    m = {FixedMul(36 * FRACUNIT, mo->scale), 5, 96 + 40 * s};
  } else if (player->bot) {
    // A bot moves with the console player's statistics instead of its own.
    const player_t *leader = &players[consoleplayer];
    m = {FixedMul(leader->normalspeed, mo->scale), leader->thrustfactor, leader->accelstart + s * leader->acceleration};
  } else {
    m = {FixedMul(player->normalspeed, mo->scale), player->thrustfactor, own};
  }
  if (!sliding && fast) {
    // Doubling the factor while halving the acceleration leaves the push about the same: with 96,
    // 40 and a speed of 10, 496 becomes 248 at twice the factor. The real gain is the doubled top
    // speed further down.
    m.thrustfactor = 2 * player->thrustfactor;
    m.acceleration = player->accelstart / 2 + (s * player->acceleration) / 2;
  }
  // Flight comes before water, and the plain fast case comes last. With a normalspeed of 36,
  // flying or being under water gives 18, doing either while super or in sneakers gives 36, and
  // being fast on dry ground gives 72.
  if (player->powers[pw_rultafly]) {
    m.thrustfactor = 2 * player->thrustfactor;
    m.acceleration = own;
    if (!sliding && !fast) m.topspeed /= 2;
  } else if (!sliding && (mo->eflags & (MFE_UNDERWATER | MFE_GOOWATER))) {
    m.acceleration = m.acceleration * 2 / 3;
    if (!fast) m.topspeed /= 2;
  } else if (!sliding && fast) {
    m.topspeed = FixedWrap(INT64{m.topspeed} * 2);
  }
  return m;
}

// Thrust may turn a player who is faster than top speed, never speed it up.
void CapSpeed(mobj_t *mo, fixed_t topspeed, fixed_t oldmagnitude) {
  const fixed_t newmagnitude = Length(mo->momx, mo->momy);
  if (newmagnitude <= topspeed) return;
  fixed_t target = topspeed;
  if (oldmagnitude > topspeed) {
    if (newmagnitude <= oldmagnitude) return;
    target = oldmagnitude;
  }
  mo->momx = FixedMul(FixedDiv(mo->momx, newmagnitude), target);
  mo->momy = FixedMul(FixedDiv(mo->momy, newmagnitude), target);
}

// The direction of a camera-relative move, rounded to whole units as the
// game always has.
angle_t AnalogDirection(const mobj_t *mo, angle_t camangle, INT32 forward, INT32 side) {
  // Masking the low 16 bits rounds downward, not toward zero: 1.5 becomes 1 and -1.5 becomes -2.
  // Changing this would alter the resulting angles.
  auto whole = [](INT64 v) { return static_cast<INT64>(v & ~INT64{0xFFFF}); };
  const angle_t sideangle = camangle - ANG90;
  const INT64 dx = whole(INT64{forward} * finecosine[camangle >> ANGLETOFINESHIFT]) +
                   whole(INT64{side} * finecosine[sideangle >> ANGLETOFINESHIFT]);
  const INT64 dy = whole(INT64{forward} * finesine[camangle >> ANGLETOFINESHIFT]) +
                   whole(INT64{side} * finesine[sideangle >> ANGLETOFINESHIFT]);
  return R_PointToAngle2(mo->x, mo->y, FixedWrap(mo->x + dx), FixedWrap(mo->y + dy));
}

bool IsLocalWithoutAnalog(const player_t *player) {
  if (player == &players[consoleplayer] && !cv_analog.value) return true;
  return player == &players[secondarydisplayplayer] && !cv_analog2.value;
}

}  // namespace

// ---- 3D movement

void P_3dMovement(player_t *player, playermove_t &move) {
  mobj_t *mo = player->mo;
  ticcmd_t *cmd = &player->cmd;

  // Outside netgames a local analog player who is not rolling keeps the angle P_AnalogTurn gave
  // it. The ticcmd carries just the upper 16 bits of an angle, hence the shift.
  if (!player->climbing && (netgame || IsLocalWithoutAnalog(player) || (player->pflags & PF_SPINNING)))
    mo->angle = static_cast<angle_t>(static_cast<UINT16>(cmd->angleturn)) << 16;
  ticruned++;
  // Counts ticcmds whose lowest angle bit is clear.
  if (!(cmd->angleturn & 1)) ticmiss++;

  // Taken before the tic's thrusts, since CapSpeed needs the old speed to judge whether they made
  // the player faster.
  const fixed_t oldmagnitude = Length(mo->momx, mo->momy);
  StopUnderStasis(player, cmd);

  const angle_t camangle = P_PlayerCamera(player)->angle;
  const angle_t forwardangle = move.analog ? camangle : mo->angle;
  const angle_t sideangle = forwardangle - ANG90;

  FloorMomentum(player);
  player->speed = P_AproxDistance(player->rmomx, player->rmomy);

  angle_t diff = R_PointToAngle2(0, 0, player->rmomx, player->rmomy) - mo->angle;
  // Folds the unsigned difference into 0 to 180 degrees, so 350 becomes 10. Forward then means
  // within 45 degrees of the facing and backward at least 135; sideways motion is neither.
  if (diff > ANG180) diff = 0u - diff;
  move.movingforward = diff <= ANG45;
  move.movingbackward = diff >= 0x60000000u;

  if (player->pflags & PF_SLIDING) cmd->forwardmove = 0;
  move.onground = onground = P_IsObjectOnGround(mo);
  player->aiming = static_cast<angle_t>(static_cast<UINT16>(cmd->aiming)) << 16;

  // Must follow the speed update above, because the acceleration is derived from player->speed.
  const speedmodel_t m = SpeedModel3d(player);
  move.topspeed = m.topspeed;
  const bool inpain = P_PlayerInPain(player);
  const bool gliding = player->pflags & PF_GLIDING;

  if (player->climbing) {
    const bool superclimb = player->powers[pw_super] && P_AllSevenEmeralds(player);
    // A forwardmove of 50 climbs at 5 units, or 10 when super with all the emeralds. Without
    // input, momz is left as it was.
    if (cmd->forwardmove)
      P_SetObjectMomZ(mo, FixedDiv(Units(cmd->forwardmove), 10 * FRACUNIT) * (superclimb ? 2 : 1), false);
    const fixed_t side = FixedDiv(Units(cmd->sidemove), (superclimb ? 5 : 10) * FRACUNIT);
    // Called even with no side input, where the zero thrust keeps the climber from drifting along
    // the wall.
    P_InstaThrust(mo, sideangle, FixedMul(side, mo->scale));
  } else if (!move.analog) {
    // A hurt player can still push forward while on the ground, but the sideways push below is
    // refused in pain.
    if (cmd->forwardmove && !gliding && !player->exiting && (!inpain || move.onground)) {
      INT64 push = Push(m.thrustfactor, m.acceleration, cmd->forwardmove);
      if (!move.onground) push >>= 2;
      push = SpinningPush(player, move, push, cmd->forwardmove);
      ThrustBy(mo, forwardangle, push);
    }
    if (cmd->sidemove && !gliding && !player->exiting && !inpain) {
      INT64 push = Push(m.thrustfactor, m.acceleration, cmd->sidemove);
      if (!move.onground) {
        push >>= 2;
        // A flyer above top speed has the air quarter applied twice, so sideways control falls to
        // a sixteenth.
        if (player->powers[pw_rultafly] && player->speed > m.topspeed) push >>= 2;
      }
      if (player->pflags & PF_SPINNING)
        push = (player->pflags & PF_STARTDASH) ? 0 : FixedDiv(P_SaturateFixed(push), 16 * FRACUNIT);
      ThrustBy(mo, sideangle, push);
    }
  } else if ((cmd->forwardmove || cmd->sidemove) && !gliding && !player->exiting && !inpain) {
    const angle_t dir = AnalogDirection(mo, camangle, cmd->forwardmove, cmd->sidemove);
    // One push of the larger axis is used, so a diagonal of 50 and 50 pushes as hard as 50
    // straight ahead.
    const INT32 biggest = std::max(std::abs(INT32{cmd->forwardmove}), std::abs(INT32{cmd->sidemove}));
    INT64 push = Push(m.thrustfactor, m.acceleration, biggest);
    if (!move.onground) push >>= 2;
    push = SpinningPush(player, move, push, cmd->forwardmove);
    ThrustBy(mo, dir, push);
  }

  CapSpeed(mo, m.topspeed, oldmagnitude);
}

// ---- 2D movement

namespace {

constexpr angle_t GLIDE_TURN_STEP = 0x5000000;

// Turns a glide between right (0) and left (180 degrees) by way of 270, about 7 degrees per tic,
// so a full turn takes 26 tics. The last step overshoots slightly into the upper half, and the
// snap at the top of the next call brings it back to exactly 0 or 180. With no input the glide
// settles toward the nearer side.
void TurnGlide2d(mobj_t *mo, INT32 side) {
  angle_t &a = mo->angle;
  if (a > ANG90 && a < ANG180) a = ANG180;
  else if (a > 0 && a < ANG90) a = 0;
  if (side > 0) {
    if (a >= ANG180) a += GLIDE_TURN_STEP;
  } else if (side < 0) {
    if (a == 0 || a > ANG180) a -= GLIDE_TURN_STEP;
  } else if (a >= ANG270) {
    a += GLIDE_TURN_STEP;
  } else if (a > ANG180 && a < ANG270) {
    a -= GLIDE_TURN_STEP;
  }
}

}  // namespace

void P_2dMovement(player_t *player, playermove_t &move) {
  mobj_t *mo = player->mo;
  ticcmd_t *cmd = &player->cmd;
  fixed_t topspeed = FixedMul(player->normalspeed, mo->scale);

  StopUnderStasis(player, cmd);
  FloorMomentum(player);
  // Only the x axis counts as speed in 2D. The clamp is needed because the absolute value of the
  // lowest fixed_t does not fit a signed one.
  player->speed = static_cast<fixed_t>(std::min<UINT32>(FixedAbs(player->rmomx), INT32_MAX));

  const bool gliding = player->pflags & PF_GLIDING;
  const bool inpain = P_PlayerInPain(player);
  if (gliding) {
    TurnGlide2d(mo, cmd->sidemove);
  } else if (cmd->sidemove && !player->climbing && !inpain) {
    mo->angle = cmd->sidemove > 0 ? 0 : ANG180;
    P_FollowViewAngle(player);
  }
  // Computed apart from mo->angle because a player in pain is not turned, yet a push allowed on
  // the ground must still follow the input.
  const angle_t pushangle = gliding ? mo->angle : cmd->sidemove > 0 ? 0 : cmd->sidemove < 0 ? ANG180 : mo->angle;

  move.onground = onground = P_IsObjectOnGround(mo);
  player->aiming = static_cast<angle_t>(static_cast<UINT16>(cmd->aiming)) << 16;
  // 43690 is two thirds in fixed point, so a normalspeed of 36 becomes 24 on 2D maps.
  if (maptol & TOL_2D) topspeed = FixedMul(topspeed, 43690);

  const INT32 s = P_WholeSpeed(player->speed, mo->scale);
  const bool fast = player->powers[pw_super] || player->powers[pw_sneakers];
  INT32 thrustfactor = player->thrustfactor;
  INT32 acceleration = player->accelstart + s * player->acceleration;
  if (fast) {
    thrustfactor *= 2;
    acceleration = player->accelstart / 2 + (s * player->acceleration) / 2;
  }
  if (player->powers[pw_rultafly]) {
    if (!fast) topspeed /= 2;
  } else if ((mo->eflags & (MFE_UNDERWATER | MFE_GOOWATER)) && !(player->pflags & PF_SLIDING)) {
    acceleration = acceleration * 2 / 3;
    if (!fast) topspeed /= 2;
  } else if (fast) {
    topspeed = FixedWrap(INT64{topspeed} * 2);
  }
  move.topspeed = topspeed;

  if (player->climbing) {
    if (cmd->forwardmove) P_SetObjectMomZ(mo, FixedDiv(Units(cmd->forwardmove), 10 * FRACUNIT), false);
    if (player->powers[pw_super] && P_AllSevenEmeralds(player)) mo->momz = FixedWrap(INT64{mo->momz} * 2);
    mo->momx = 0;
  }

  if (cmd->sidemove && !player->climbing && !gliding && !player->exiting && (!inpain || move.onground)) {
    INT64 push = INT64{acceleration} * thrustfactor * std::abs(INT32{cmd->sidemove});
    // The air halves the push here, whereas 3D movement quarters it; a roll takes a 48th.
    if (!move.onground) push >>= 1;
    if (player->pflags & PF_SPINNING) push = (player->pflags & PF_STARTDASH) ? 0 : push / 48;
    const bool right = pushangle == 0;
    // There is no CapSpeed in 2D. Instead, a push is refused once the body already moves at top
    // speed in that direction, so a faster body keeps its speed and can still be pushed back the
    // other way.
    if ((right && player->rmomx < topspeed) || (!right && player->rmomx > -INT64{topspeed}))
      ThrustBy(mo, pushangle, push);
  }
}

// ---- Turning toward the motion under analog control

void P_AnalogTurn(player_t *player, const playermove_t &move) {
  mobj_t *mo = player->mo;
  const ticcmd_t *cmd = &player->cmd;
  if (netgame || !move.analog || !(cmd->forwardmove || cmd->sidemove) || player->climbing) return;
  if ((maptol & TOL_2D) || (mo->flags2 & MF2_TWOD)) return;
  if (player->speed < 5 * mo->scale || (player->pflags & PF_GLIDING) || !move.onground) {
    mo->angle = AnalogDirection(mo, P_PlayerCamera(player)->angle, cmd->forwardmove, cmd->sidemove);
  } else {
    const bool running = player->panim == PA_WALK || player->panim == PA_RUN || player->panim == PA_ROLL;
    const bool flying = player->charability == CA_FLY && mo->state >= &states[S_PLAY_ABL1] &&
                        mo->state <= &states[S_PLAY_SPC4];
    if (!running && !flying) return;
    mo->angle = R_PointToAngle2(0, 0, player->rmomx, player->rmomy);
  }
  P_FollowViewAngle(player);
}

// ---- Body height and the crush check

bool P_BodyHeightAndCrush(player_t *player) {
  mobj_t *mo = player->mo;
  const bool flying = player->charability == CA_FLY && mo->state >= &states[S_PLAY_SPC1] &&
                      mo->state <= &states[S_PLAY_SPC4];
  const bool curled = mo->state == &states[mo->info->painstate] || mo->state == &states[S_PLAY_SUPERHIT] ||
                      (player->charability2 == CA2_SPINDASH && (player->pflags & (PF_JUMPED | PF_SPINNING))) ||
                      player->powers[pw_rultafly] || (player->pflags & PF_GLIDING) || flying;
  const fixed_t height = curled ? P_GetPlayerSpinHeight(player) : P_GetPlayerHeight(player);
  if (height != mo->height) {
    // A flipped body keeps its top where it was.
    if (mo->eflags & MFE_VERTICALFLIP) mo->z = FixedWrap(INT64{mo->z} + mo->height - height);
    mo->height = height;
  }

  if (INT64{mo->ceilingz} - mo->floorz >= mo->height || (mo->flags & MF_NOCLIP)) return true;
  // A spindash skin is curled into a roll before any harm is done. The smaller height applies on
  // the next call, and if the body still does not fit then, PF_SPINNING is already set and the
  // crush goes ahead.
  if (player->charability2 == CA2_SPINDASH && !(player->pflags & PF_SPINNING)) {
    player->pflags |= PF_SPINNING;
    P_SetPlayerMobjState(mo, S_PLAY_ATK1);
    return true;
  }
  if (player->spectator && (netgame || multiplayer)) {
    P_DamageMobj(mo, nullptr, nullptr, 42000);
  } else {
    mobj_t *crusher = P_SpawnMobj(mo->x, mo->y, mo->z, MT_NULL);
    if (crusher) crusher->threshold = 44;
    P_DamageMobj(mo, crusher, crusher, 10000);
    // The marker only names the cause for the obituary.
    P_RemoveMobj(crusher);
  }
  // The damage may have removed the body, so this looks at player->mo rather than the local
  // pointer.
  return player->playerstate != PST_DEAD && player->mo && !P_MobjWasRemoved(player->mo);
}

void P_FieldOfView(player_t *player) {
  player->fovadd = 0;
  if (rendermode == render_soft || rendermode == render_none || !cv_grfovchange.value) return;
  // Widening starts at 20 units and stops growing 5 below the normal speed. With a normalspeed of
  // 36, moving at 25 adds 5 and 31 or more adds 11; a normalspeed under 25 gives no widening.
  const fixed_t m = std::min(FixedWrap(INT64{player->normalspeed} - Units(5)), Length(player->rmomx, player->rmomy));
  if (m >= Units(20)) player->fovadd = m - Units(20);
}
