// Per-tic upkeep of the specials. Ending a timed round goes through the
// exit-level net command, sent by the server on every tic the round should
// end, so that every machine leaves in the same tic.
#include "p_specupdate.h"

#include <algorithm>
#include <vector>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "p_anim.h"
#include "p_inter.h"
#include "p_tick.h"
#include "p_user.h"
#include "s_sound.h"
#include "sounds.h"

namespace {

constexpr INT32 OVERTIME_SOUND = 127;

bool InGame(INT32 i) { return playeringame[i] && !players[i].spectator; }

void EndRound() {
  if (server) SendNetXCmd(XD_EXITLEVEL, nullptr, 0);
}

// Tag: on the tic just after the limit, everyone who was never tagged and
// is not it doubles their score.
void RewardSurvivors() {
  if (leveltime != timelimitintics + 1) return;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!InGame(i) || (players[i].pflags & (PF_TAGGED | PF_TAGIT))) continue;
    CONS_Printf("%s recieved double points for surviving the round.\n", player_names[i]);
    P_AddPlayerScore(&players[i], players[i].score);
  }
}

bool TopTwoScoresDiffer() {
  std::vector<UINT32> scores;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (InGame(i)) scores.push_back(players[i].score);
  std::sort(scores.begin(), scores.end(), [](UINT32 a, UINT32 b) { return a > b; });
  return scores.size() < 2 || scores[0] != scores[1];
}

INT32 Spectators() {
  INT32 n = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) n += playeringame[i] && players[i].spectator;
  return n;
}

// Overtime goes on while the lead is tied; the round ends once it is not.
bool OvertimeDecided() {
  if (D_NumPlayers() - Spectators() < 2) return true;
  if (gamestate != GS_LEVEL) return false;
  if (leveltime == timelimitintics + TICRATE) S_StartSound(nullptr, static_cast<sfxenum_t>(OVERTIME_SOUND));
  if (G_GametypeHasTeams()) return redscore != bluescore;
  return TopTwoScoresDiffer();
}

void CheckTimeLimit() {
  if (!cv_timelimit.value || leveltime < timelimitintics) return;
  if (!(multiplayer || netgame) || !G_RingSlingerGametype() || gameaction == GA_EXITLEVEL) return;
  if (G_TagGametype()) {
    RewardSurvivors();
    EndRound();
  } else if (!cv_overtime.value || OvertimeDecided()) {
    EndRound();
  }
}

}  // namespace

void P_UpdateSpecials() {
  CheckTimeLimit();
  P_CheckPointLimit();
  P_AnimateSurfaces();
}
