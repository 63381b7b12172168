// The checks that end a round: the point limit, the last survivors of tag
// and hide-and-seek, and the end of a race.
#include <vector>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "m_random.h"
#include "p_inter.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"

namespace {

void ExitLevel() {
  if (server) SendNetXCmd(XD_EXITLEVEL, nullptr, 0);
}

// The point limit asks for the level's end once per level: the command is
// carried out a tic later, and asking every tic until then would queue it
// again and again.
struct {
  INT16 map = -1;
  tic_t at = 0;
} pointlimitsent;

bool PointLimitAlreadySent() { return pointlimitsent.map == gamemap && pointlimitsent.at <= leveltime; }

bool PointLimitReached() {
  const UINT32 limit = static_cast<UINT32>(cv_pointlimit.value);
  if (G_GametypeHasTeams()) return redscore >= limit || bluescore >= limit;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && !players[i].spectator && players[i].score >= limit) return true;
  return false;
}

}  // namespace

void P_CheckPointLimit() {
  if (!cv_pointlimit.value || !(multiplayer || netgame) || G_PlatformGametype()) return;
  if (!PointLimitReached() || PointLimitAlreadySent()) return;
  pointlimitsent = {gamemap, leveltime};
  ExitLevel();
}

void P_CheckSurvivors() {
  INT32 spectators = 0, its = 0, ingame = 0;
  std::vector<INT32> survivors;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i]) continue;
    ingame++;
    const player_t &p = players[i];
    if (p.spectator) spectators++;
    else if (p.pflags & PF_TAGIT) its++;
    else if (!(p.pflags & PF_TAGGED)) survivors.push_back(i);
  }
  if (!ingame) return;
  const INT32 playing = D_NumPlayers() - spectators;

  if (!its) {
    if (gametype == GT_HIDEANDSEEK && leveltime >= static_cast<tic_t>(hidetime) * TICRATE) {
      CONS_Printf("The IT player has left the game.\n");
      ExitLevel();
      return;
    }
    if (!survivors.empty()) {
      const INT32 chosen = survivors[P_RandomKey(static_cast<INT32>(survivors.size()))];
      players[chosen].pflags |= PF_TAGIT;
      CONS_Printf("%s is now IT!\n", player_names[chosen]);
      if (survivors.size() > 1) return;
      survivors.clear();  // the only survivor is IT now: everyone is tagged
    } else {
      if (playing >= 2) {
        CONS_Printf("There are no players able to become IT.\n");
        ExitLevel();
      }
      return;
    }
  }
  if (!survivors.empty()) return;
  if (playing >= 2) {
    CONS_Printf("All players have been tagged!\n");
    ExitLevel();
  }
}

boolean P_CheckRacers() {
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i]) continue;
    if (!players[i].exiting && players[i].lives > 0) return false;
  }
  countdown = countdown2 = 0;
  return true;
}
