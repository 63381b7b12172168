// Spectators: the free flight of a watching player, and joining the game
// by pressing fire, with the team and hide-time rules.
#include <algorithm>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "m_random.h"
#include "p_inter.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_user_internal.h"

namespace {

// Tics before a refused spectator may try again.
constexpr UINT16 RETRY_TICS = 2 * TICRATE;
constexpr char RED_COLOR = '\x85', BLUE_COLOR = '\x84', NORMAL_COLOR = '\x80';

const char *Name(const player_t *player) { return player_names[player - players]; }

// Compares the number of active players first, then the scores, and draws at random only when both
// are equal. Three red against two blue gives 2, blue.
INT32 SmallerTeam() {
  INT32 red = 0, blue = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i] || players[i].spectator) continue;
    if (players[i].ctfteam == 1) red++;
    else if (players[i].ctfteam == 2) blue++;
  }
  if (red != blue) return red < blue ? 1 : 2;
  if (redscore != bluescore) return redscore < bluescore ? 1 : 2;
  return (P_Random() & 1) + 1;
}

// The pointer is cleared along with the removal so that nothing uses the old body; PST_REBORN asks
// for a new one.
void Enter(player_t *player) {
  P_RemoveMobj(player->mo);
  player->mo = nullptr;
  player->spectator = false;
  player->playerstate = PST_REBORN;
}

void ViewOwnPlayer(player_t *player) {
  if (P_IsLocalPlayer(player)) displayplayer = consoleplayer;
}

void JoinTeam(player_t *player) {
  // Chosen before Enter clears the spectator flag, or the joining player could be counted in a
  // former team.
  const INT32 team = SmallerTeam();
  Enter(player);
  player->ctfteam = team;
  ViewOwnPlayer(player);
  CONS_Printf("%s switched to the %c%s%c.\n", Name(player), team == 1 ? RED_COLOR : BLUE_COLOR,
              team == 1 ? "Red Team" : "Blue Team", NORMAL_COLOR);
}

// hidetime is in seconds and leveltime in tics, hence the factor. The time is not yet over on the
// exact tic of the limit.
bool HideTimeOver() { return leveltime > static_cast<tic_t>(hidetime) * TICRATE; }

void JoinGame(player_t *player) {
  Enter(player);
  if (gametype == GT_TAG) {
    P_CheckSurvivors();
    // In tag, anyone who enters after the hiding time becomes IT.
    if (HideTimeOver()) {
      CONS_Printf("%s is now IT!\n", Name(player));
      player->pflags |= PF_TAGIT;
    }
  }
  ViewOwnPlayer(player);
  CONS_Printf("%s entered the game.\n", Name(player));
}

// The flashing time doubles as a waiting time: P_SpectatorJoin ignores the fire button until it
// has run out, so holding fire does not repeat the message each tic.
void Refuse(player_t *player, const char *why) {
  if (P_IsLocalPlayer(player)) CONS_Printf("%s", why);
  // Kept below 65535, which would never run out.
  player->powers[pw_flashing] = static_cast<UINT16>(std::min<INT32>(player->powers[pw_flashing] + RETRY_TICS, 65534));
}

}  // namespace

bool P_SpectatorJoin(player_t *player) {
  if (!(netgame || splitscreen) || !player->spectator) return false;
  if (!(player->cmd.buttons & BT_ATTACK) || player->powers[pw_flashing]) return false;
  if (!cv_allowteamchange.value) {
    Refuse(player, "Server does not allow team change.\n");
    return false;
  }
  if (G_GametypeHasTeams()) {
    JoinTeam(player);
    return true;
  }
  if (gametype == GT_HIDEANDSEEK && HideTimeOver()) {
    Refuse(player, "You must wait until next round to enter the game.\n");
    return false;
  }
  JoinGame(player);
  return true;
}

// Returns true when it has moved a spectator, and false when the player is not one or the level is
// TOL_ZELKIN.
bool P_SpectatorFlight(player_t *player) {
  if (!player->spectator || (maptol & TOL_ZELKIN)) return false;
  mobj_t *mo = player->mo;
  const ticcmd_t *cmd = &player->cmd;
  // The 16-bit turn becomes the upper half of the angle: 0x4000 gives 0x40000000, or 90 degrees.
  // Going through UINT16 avoids sign extension.
  mo->angle = static_cast<angle_t>(static_cast<UINT16>(cmd->angleturn)) << 16;
  ticruned++;
  if (!(cmd->angleturn & 1)) ticmiss++;

  // The ceiling is applied before the floor, so the floor wins where the room is lower than the
  // body.
  if (INT64{mo->z} + mo->height > mo->ceilingz) mo->z = FixedWrap(INT64{mo->ceilingz} - mo->height);
  if (mo->z < mo->floorz) mo->z = mo->floorz;
  if (cmd->buttons & BT_JUMP)
    mo->z = FixedWrap(INT64{mo->z} + 16 * FRACUNIT);
  else if (cmd->buttons & BT_USE)
    mo->z = FixedWrap(INT64{mo->z} - 16 * FRACUNIT);

  player->aiming = static_cast<angle_t>(static_cast<UINT16>(cmd->aiming)) << 16;
  // Momentum is rebuilt from the input each tic, so the flight stops as soon as the keys are
  // released.
  mo->momx = mo->momy = mo->momz = 0;
  if (cmd->forwardmove) {
    // Half a unit per step of input: a forwardmove of 50 pushes 25 units. The climb is that push
    // times the sine of the aim.
    const fixed_t push = cmd->forwardmove * (FRACUNIT / 2);
    P_Thrust(mo, mo->angle, push);
    mo->momz = FixedWrap(INT64{mo->momz} + FixedMul(push, finesine[player->aiming >> ANGLETOFINESHIFT]));
  }
  if (cmd->sidemove) P_Thrust(mo, mo->angle - ANGLE_90, cmd->sidemove * (FRACUNIT / 2));
  return true;
}
