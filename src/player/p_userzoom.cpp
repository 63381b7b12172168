// Zoom tubes and zip lines: rides along a numbered chain of waypoint
// objects. A tube rolls the player through, unsteerable; a zip line lets
// the player hang, look around, let go or jump off.
#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "p_mapthing.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_playerbody.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

// Carries a player along waypoints that share a threshold (the sequence) and are ordered by health
// (the number). P_DoZoomTube and P_DoRopeHang each handle one tic through StepTowardTracer, which
// either sets the momentum toward mo->tracer or, on arrival, snaps the body onto it. The caller
// then looks up the next waypoint and hands it to Follow. StepTowardTracer reads the tracer
// without a null test, so it must be set before that call.
constexpr INT32 DEBUG_GAME_LOGIC = 0x80;

struct step_t {
  fixed_t x, y, z;
};

// The momentum toward the waypoint from (x, y, h0) at the ride's speed.
step_t Toward(const mobj_t *waypoint, fixed_t x, fixed_t y, fixed_t h0, fixed_t speed, fixed_t *distance) {
  const fixed_t dx = FixedWrap(INT64{waypoint->x} - x);
  const fixed_t dy = FixedWrap(INT64{waypoint->y} - y);
  const fixed_t dz = FixedWrap(INT64{waypoint->z} - h0);
  fixed_t d = P_AproxDistance(P_AproxDistance(dx, dy), dz);
  // A body exactly on the waypoint has distance 0; the minimum of 1 keeps the divisions below
  // defined.
  if (d < 1) d = 1;
  if (distance) *distance = d;
  // In a tube the sign of speed picks the direction through the chain, so only its size counts
  // here. With dx 30, dy and dz 0 and speed -10, the result is 10 along x.
  const fixed_t s = FixedAbs(speed);
  return {FixedMul(FixedDiv(dx, d), s), FixedMul(FixedDiv(dy, d), s), FixedMul(FixedDiv(dz, d), s)};
}

void SetMomentum(mobj_t *mo, const step_t &v) {
  mo->momx = v.x;
  mo->momy = v.y;
  mo->momz = v.z;
}

// The reference height of the body on the ride: its bottom in a tube, its
// top (the hands) on a zip line.
fixed_t Reference(const mobj_t *mo, bool zipline) { return zipline ? FixedWrap(INT64{mo->z} + mo->height) : mo->z; }

// Moves toward the tracer; true when the body arrived at it this tic.
bool StepTowardTracer(player_t *player, bool zipline) {
  mobj_t *mo = player->mo;
  mobj_t *waypoint = mo->tracer;
  fixed_t d;
  const step_t v = Toward(waypoint, mo->x, mo->y, Reference(mo, zipline), player->speed, &d);
  const fixed_t remain = P_AproxDistance(
      P_AproxDistance(FixedWrap(INT64{waypoint->x} - mo->x - v.x), FixedWrap(INT64{waypoint->y} - mo->y - v.y)),
      FixedWrap(INT64{waypoint->z} - Reference(mo, zipline) - v.z));
  // Arrival means the step would bring the body no closer, in whole units. At speed 8 and 5 units
  // away, the step overshoots to 3 away and is still taken; from there it would end 5 away, so the
  // body is snapped instead.
  if ((remain >> FRACBITS) < (d >> FRACBITS)) {
    SetMomentum(mo, v);
    return false;
  }
  // The links depend on the position, so the body is unlinked before the move and linked again
  // after it. The relinking also refreshes the subsector read below.
  P_UnsetThingPosition(mo);
  mo->x = waypoint->x;
  mo->y = waypoint->y;
  mo->z = zipline ? FixedWrap(INT64{waypoint->z} - mo->height) : waypoint->z;
  P_SetThingPosition(mo);
  if (!zipline) {
    mo->floorz = mo->subsector->sector->floorheight;
    mo->ceilingz = mo->subsector->sector->ceilingheight;
  }
  CONS_Debug(DEBUG_GAME_LOGIC, "Looking for next waypoint...\n");
  return true;
}

void Follow(player_t *player, mobj_t *next, bool zipline) {
  mobj_t *mo = player->mo;
  CONS_Debug(DEBUG_GAME_LOGIC, "Found waypoint (sequence %d, number %d).\n", next->threshold, next->health);
  SetMomentum(mo, Toward(next, mo->x, mo->y, Reference(mo, zipline), player->speed, nullptr));
  P_SetTarget(&mo->tracer, next);
}

bool MayCurl(const player_t *player) {
  return !(player->pflags & PF_SLIDING) && player->panim != PA_ROLL && player->charability2 == CA2_SPINDASH;
}

void LetGo(player_t *player) {
  player->pflags &= ~static_cast<UINT32>(PF_ROPEHANG);
  player->pflags |= PF_JUMPED;
  if (MayCurl(player)) P_SetPlayerMobjState(player->mo, S_PLAY_ATK1);
}

bool TurnsByTiccmd(const player_t *player) {
  if (netgame) return true;
  if (player == &players[consoleplayer] && !cv_analog.value) return true;
  return player == &players[secondarydisplayplayer] && !cv_analog2.value;
}

void RideLine(player_t *player) {
  mobj_t *mo = player->mo;
  if (!(leveltime % 8) && player->speed) S_StartSound(mo, sfx_ropemv);
  // At speed 0 a step gains nothing, which StepTowardTracer would take for arrival, so a halted
  // rider is left alone.
  if (!player->speed || !StepTowardTracer(player, true)) return;

  const mobj_t *current = mo->tracer;
  mobj_t *next = P_FindTubeWaypoint(current->threshold, current->health + 1);
  // MF_SLIDEME marks the end of an open line. Without it, a missing successor means a loop that
  // goes on at number 0.
  const bool end = current->flags & MF_SLIDEME;
  if (!next && !end) {
    CONS_Debug(DEBUG_GAME_LOGIC, "Next waypoint not found, wrapping to start...\n");
    next = P_FindTubeWaypoint(current->threshold, 0);
  }
  if (next) {
    Follow(player, next, true);
    return;
  }
  if (end) LetGo(player);
  P_SetTarget(&mo->tracer, nullptr);
  CONS_Debug(DEBUG_GAME_LOGIC, "Next waypoint not found!\n");
}

}  // namespace

void P_DoZoomTube(player_t *player) {
  mobj_t *mo = player->mo;
  mo->height = P_GetPlayerSpinHeight(player);
  player->powers[pw_flashing] = 1;

  if (StepTowardTracer(player, false)) {
    const mobj_t *current = mo->tracer;
    // Speeds below 1 run the chain downwards: from number 5, speed -20 leads to 4 and speed 20 to
    // 6.
    const INT32 number = player->speed < 1 ? current->health - 1 : current->health + 1;
    mobj_t *next = P_FindTubeWaypoint(current->threshold, number);
    if (next) {
      Follow(player, next, false);
    } else {
      P_SetTarget(&mo->tracer, nullptr);
      CONS_Debug(DEBUG_GAME_LOGIC, "Next waypoint not found, releasing from track...\n");
    }
  }

  if (mo->tracer) {
    mo->angle = R_PointToAngle2(mo->x, mo->y, mo->tracer->x, mo->tracer->y);
    P_FollowViewAngle(player);
  }
  if (player->panim != PA_ROLL && player->charability2 == CA2_SPINDASH) P_SetPlayerMobjState(mo, S_PLAY_ATK1);
}

void P_DoRopeHang(player_t *player) {
  mobj_t *mo = player->mo;
  ticcmd_t *cmd = &player->cmd;
  // The 16-bit command angle becomes the upper half of angle_t: 0x4000 gives 0x40000000, a quarter
  // turn.
  if (TurnsByTiccmd(player)) mo->angle = static_cast<angle_t>(static_cast<UINT16>(cmd->angleturn)) << 16;
  ticruned++;
  if (!(cmd->angleturn & 1)) ticmiss++;

  mo->height = P_GetPlayerHeight(player);

  if (!(cmd->buttons & BT_USE) || (player->pflags & PF_STASIS)) {
    RideLine(player);
  } else {
    P_SetTarget(&mo->tracer, nullptr);
    LetGo(player);
  }
  // The calls above may change the body's state and so remove it; mo must not be used after that.
  if (P_BodyGone(player)) return;
  P_SetPlayerMobjState(mo, S_PLAY_CARRY);
  P_DoJumpStuff(player, cmd);
}
