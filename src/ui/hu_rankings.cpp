// The scores overlay: what the game is played to, the ranking of the
// players in one of the three table layouts, the scrolling names of the
// spectators, and in single player the tokens and emeralds collected.
#include "hu_rankings.h"

#include <cstdio>
#include <cstring>

#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "g_state.h"
#include "hu_stuff.h"
#include "kdf_maincfg.h"
#include "lua_script.h"
#include "m_cond.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "st_pics.h"
#include "v_video.h"

namespace {

enum class Rank { score, laps, time };

Rank RankKind() {
  if (gametype != GT_RACE && gametype != GT_COMPETITION) return Rank::score;
  return circuitmap ? Rank::laps : Rank::time;
}

bool Ranked(INT32 i) { return playeringame[i] && !players[i].spectator; }

UINT32 RankValue(const player_t &p, Rank kind) {
  switch (kind) {
    case Rank::laps: return p.laps + 1u;
    case Rank::time: return p.realtime;
    case Rank::score: break;
  }
  return p.score;
}

// Whether `value` is at least as good as `best`: equal values are taken, so
// of equal players the one in the higher slot wins.
bool AtLeastAsGood(UINT32 value, UINT32 best, Rank kind) { return kind == Rank::time ? value <= best : value >= best; }

void DrawNumberAt(INT32 x, INT32 y, UINT32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  V_DrawCenteredString(x, y, 0, text);
}

void DrawTeamScore(INT32 x, patch_t *icon, UINT32 score) {
  if (icon) V_DrawFixedPatch((x - icon->width / 4) << FRACBITS, 4 << FRACBITS, FRACUNIT / 2, 0, icon, nullptr);
  DrawNumberAt(x, 16, score);
}

bool TimedGametype() {
  return gametype == GT_MATCH || gametype == GT_TEAMMATCH || gametype == GT_TAG || gametype == GT_HIDEANDSEEK ||
         gametype == GT_CTF;
}

// The game type, the team scores and what the round is played to.
void DrawHeader() {
  for (const CV_PossibleValue_t *gt = gametype_cons_t; gt->strvalue; gt++)
    if (gt->value == gametype) V_DrawString(4, splitscreen ? 184 : 192, 0, gt->strvalue);
  if (G_GametypeHasTeams()) {
    DrawTeamScore(128, gametype == GT_CTF ? bflagico : bmatcico, bluescore);
    DrawTeamScore(192, gametype == GT_CTF ? rflagico : rmatcico, redscore);
  }
  if (TimedGametype()) {
    if (timelimitintics && leveltime <= timelimitintics) {
      V_DrawCenteredString(64, 8, 0, "TIME LEFT");
      DrawNumberAt(64, 16, (timelimitintics - leveltime + 1) / TICRATE);
    } else if (timelimitintics && cv_overtime.value && leveltime > timelimitintics + 17) {
      V_DrawCenteredString(64, 8, 0, "TIME LEFT");
      V_DrawCenteredString(64, 16, 0, "OVERTIME");
    }
    if (cv_pointlimit.value > 0) {
      V_DrawCenteredString(256, 8, 0, "POINT LIMIT");
      DrawNumberAt(256, 16, static_cast<UINT32>(cv_pointlimit.value));
    }
  } else if (gametype == GT_RACE && circuitmap) {
    V_DrawCenteredString(64, 8, 0, "NUMBER OF LAPS");
    DrawNumberAt(64, 16, static_cast<UINT32>(cv_numlaps.value));
  } else if (gametype == GT_COOP) {
    UINT32 total = 0;
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i]) total += players[i].score;
    V_DrawCenteredString(256, 8, 0, "TOTAL SCORE");
    DrawNumberAt(256, 16, total);
  }
}

// The spectators' names scroll leftwards along the bottom; a name partly
// past the left edge starts at its first wholly visible character.
void DrawSpectatorTicker() {
  auto width = [](INT32 i) { return static_cast<INT32>(std::strlen(player_names[i])) * 8 + 16; };
  INT32 total = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && players[i].spectator) total += width(i);
  if (!total) return;
  INT32 x = 320 - static_cast<INT32>(leveltime % static_cast<tic_t>(total + 320));
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i] || !players[i].spectator) continue;
    const char *name = player_names[i];
    const INT32 len = static_cast<INT32>(std::strlen(name));
    if (x >= 1) {
      V_DrawString(x, 182, V_50TRANS | V_ALLOWLOWERCASE, name);
    } else {
      const INT32 skip = (1 - x + 7) / 8;
      if (skip < len) V_DrawString(x + skip * 8, 182, V_50TRANS | V_ALLOWLOWERCASE, name + skip);
    }
    x += width(i);
    if (x >= 320) break;
  }
}

void DrawEmeraldPic(INT32 i, INT32 x, INT32 y) {
  if (emeraldpics[i]) V_DrawScaledPatch(x, y, 0, emeraldpics[i]);
}

void DrawMultiplayer() {
  DrawHeader();
  playersort_t tab[HU_MAXRANKINGS];
  const INT32 ranked = HU_BuildRankings(tab);
  const INT32 shown = ranked < 20 ? ranked : 20;
  const INT32 highlighted = demoplayback ? displayplayer : consoleplayer;
  if (LUA_HudEnabled(hud_rankings)) {
    if (G_GametypeHasTeams()) HU_DrawTeamTabRankings(tab, highlighted);
    else if (shown > 9) HU_DrawDualTabRankings(32, 32, tab, shown, highlighted);
    else HU_DrawTabRankings(40, 32, tab, shown, highlighted);
  }
  if (!splitscreen && G_GametypeHasSpectators()) DrawSpectatorTicker();
  if (gametype == GT_COOP && LUA_HudEnabled(hud_coopemeralds))
    for (INT32 i = 0; i < 7; i++)
      if (emeralds & (1 << i)) DrawEmeraldPic(i, 20 + 20 * i, 6);
}

void DrawSinglePlayer() {
  if (token >= 1 && LUA_HudEnabled(hud_tokens)) {
    char text[16];
    std::snprintf(text, sizeof text, "- %u", token);
    V_DrawString(168, 176, 0, text);
    if (tokenicon) V_DrawFixedPatch(148 << FRACBITS, 172 << FRACBITS, FRACUNIT / 2, 0, tokenicon, nullptr);
  }
  // The emblems collected, of all there are, unless the game is modified
  // and may not save them.
  if ((!modifiedgame || savemoddata) && LUA_HudEnabled(hud_tabemblems)) {
    char text[24];
    std::snprintf(text, sizeof text, "- %d/%d", static_cast<int>(M_CountEmblems()),
                  static_cast<int>(numemblems + numextraemblems));
    V_DrawString(160, 144, 0, text);
    if (emblemicon)
      V_DrawFixedPatch(128 << FRACBITS, (144 - emblemicon->height / 4) << FRACBITS, FRACUNIT / 2, 0, emblemicon, nullptr);
  }
  struct Spot {
    INT32 x, y;
  };
  static constexpr Spot SPOTS[7] = {{152, 34}, {176, 50}, {176, 82}, {152, 98}, {128, 82}, {128, 50}, {152, 66}};
  if (!LUA_HudEnabled(hud_coopemeralds)) return;
  for (INT32 i = 0; i < 7; i++)
    if (emeralds & (1 << i)) DrawEmeraldPic(i, SPOTS[i].x, SPOTS[i].y);
}

}  // namespace

INT32 HU_BuildRankings(playersort_t *tab) {
  for (INT32 i = 0; i < HU_MAXRANKINGS; i++) tab[i] = {0, -1, 0, 0, nullptr};
  const Rank kind = RankKind();
  bool picked[MAXPLAYERS] = {};
  INT32 count = 0;
  for (INT32 k = 0; k < MAXPLAYERS; k++) {
    INT32 best = -1;
    UINT32 bestvalue = kind == Rank::time ? 0x7FFFFFFFu : 0u;
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      if (!Ranked(i) || picked[i]) continue;
      const UINT32 value = RankValue(players[i], kind);
      // The first candidate is always taken, so that a time past the start
      // value still ranks (last) instead of leaving its entry unset.
      if (best < 0 || AtLeastAsGood(value, bestvalue, kind)) {
        best = i;
        bestvalue = value;
      }
    }
    if (best < 0) break;
    picked[best] = true;
    const player_t &p = players[best];
    tab[count++] = {RankValue(p, kind), best, p.skincolor, kind == Rank::score ? p.powers[pw_emeralds] : 0,
                    player_names[best]};
  }
  return count;
}

void HU_DrawRankings() {
  if (netgame || multiplayer) DrawMultiplayer();
  else DrawSinglePlayer();
  LUAh_ScoresHUD();
}
