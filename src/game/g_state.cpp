// The game's top-level state machine: which screen is ticked, the deferred
// game actions, and the small services around them.
#include "g_state.h"
#include "kdf_maincfg.h"

#include <cstdio>
#include <cstring>

#include "am_map.h"
#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_player.h"
#include "f_finale.h"
#include "g_gametype.h"
#include "g_level.h"
#include "g_spawn.h"
#include "hu_stuff.h"
#include "i_system.h"
#include "i_video.h"
#include "m_misc.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_setup.h"
#include "p_tick.h"
#include "s_sound.h"
#include "st_stuff.h"
#include "v_video.h"
#include "y_inter.h"
#include "z_zone.h"
#include "p_shields.h"
#include "g_demo.h"

// gamestate picks the one screen that TickCurrentState runs, while gameaction holds a single
// request for the next tic. G_ExitLevel, G_NextLevel and the continue calls merely store a
// request, and a later one replaces an earlier one that has not run yet.
gamestate_t gamestate = GS_NONE;
gameaction_t gameaction = GA_NONE;

player_t players[MAXPLAYERS];
boolean playeringame[MAXPLAYERS];
char player_names[MAXPLAYERS][MAXPLAYERNAME + 1];
INT32 consoleplayer = 0;
INT32 displayplayer = 0;
INT32 secondarydisplayplayer = 0;
boolean paused = false;
boolean playerdeadview = false;
boolean botingame = false;
UINT8 botskin = 0, botcolor = 0;
boolean gamecomplete = false;

// The gravity variable's default pull.
fixed_t gravity = FRACUNIT / 2;
INT32 hidetime = 0;

// One-based, unlike the zero-based prevmap, nextmap and lastmap below; mixing them is off by one
// map.
INT16 gamemap = 1;
INT16 prevmap = 0, nextmap = 0, lastmap = 0;
INT16 nextmapoverride = 0;
// -1 keeps the current game type for the next map.
INT32 nextmapgametype = -1;
boolean skipstats = false;
UINT32 token = 0;
UINT32 tokenlist = 0;
UINT16 emeralds = 0;
boolean ultimatemode = false;
UINT8 modeattacking = 0;
tic_t gametic = 0;
tic_t levelstarttic = 0;
// G_PlayerReborn replaces a negative value with the music of the map header.
INT32 mapmusic = 0;
boolean imcontinuing = false;
INT32 pausedelay = 0, camtoggledelay = 0, camtoggledelay2 = 0;

namespace {

boolean retrying = false;
boolean exitgame = false;

void DoWorldDone() {
  // Only the server orders the map change, but each machine must clear its own action, or
  // RunPendingActions would not end.
  if (server) {
    const INT32 nexttype = nextmapgametype == -1 ? gametype : nextmapgametype;
    // Players keep what they have only between co-op levels.
    const boolean reset = !(gametype == GT_COOP && nexttype == GT_COOP);
    // nextmap is zero-based and D_MapChange takes a one-based map: nextmap 4 starts map 5.
    D_MapChange(nextmap + 1, nexttype, ultimatemode, reset, 0, false, false);
  }
  gameaction = GA_NONE;
}

void DoStartContinue() {
  G_ClearLevelState(&players[consoleplayer]);
  F_StartContinue();
  gameaction = GA_NONE;
}

void DoContinue() {
  player_t *p = &players[consoleplayer];
  p->continues--;
  p->score = 0;
  p->lives = ultimatemode ? 1 : 3;
  tokenlist = 0;
  token = 0;
  // The same map starts over with the reset argument false, so that the lives, score and continues
  // set above are kept.
  D_MapChange(gamemap, gametype, ultimatemode, false, 0, false, false);
  gameaction = GA_NONE;
}

void RunPendingActions() {
  // A handler may leave another action behind and it runs in the same tic. Each handler must
  // change gameaction, since one that left it alone would repeat forever; an unknown action ends
  // in I_Error for that reason.
  while (gameaction != GA_NONE) {
    switch (gameaction) {
      case GA_EXITLEVEL: G_DoCompleted(); break;
      case GA_NEXTLEVEL: DoWorldDone(); break;
      case GA_USECONTINUE: DoStartContinue(); break;
      case GA_CONTINUE: DoContinue(); break;
      default: I_Error("gameaction = %d\n", static_cast<INT32>(gameaction));
    }
  }
}

void RebornDuePlayers() {
  if (!netgame && !multiplayer && retrying) {
    // The flag is cleared before the rebirth, so one request restarts the level once. A living
    // player with 3 lives goes on with 2.
    retrying = false;
    player_t *p = &players[consoleplayer];
    // A dead player already paid for this life.
    if (G_GametypeUsesLives() && p->playerstate == PST_LIVE && p->lives > 0) p->lives--;
    G_DoReborn(consoleplayer);
  }
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && players[i].playerstate == PST_REBORN) G_DoReborn(i);
}

void TickCurrentState(boolean run) {
  switch (gamestate) {
    case GS_LEVEL:
      if (titledemo) F_TitleDemoTicker();
      P_Ticker(run);
      // What the level's scripts asked for runs between tics.
      COM_RunLevelScripts();
      // The status bar, automap and heads-up tickers follow P_Ticker, so they work from the level
      // as this tic left it.
      ST_Ticker();
      AM_Ticker();
      HU_Ticker();
      break;
    case GS_INTERMISSION:
      Y_Ticker();
      HU_Ticker();
      break;
    case GS_CONTINUING: F_ContinueTicker(); break;
    case GS_TITLESCREEN:
    case GS_WAITING: F_TitleScreenTicker(run); break;
    case GS_CREDITS:
      F_CreditTicker();
      HU_Ticker();
      break;
    case GS_EVALUATION: F_GameEvaluationTicker(); break;
    case GS_GAMEEND: F_GameEndTicker(); break;
    case GS_INTRO: F_IntroTicker(); break;
    case GS_CUTSCENE:
      F_CutsceneTicker();
      HU_Ticker();
      break;
    default: break;
  }
}

void CountDown(INT32 &delay) {
  if (delay > 0) delay--;
}

}  // namespace

void G_ClearLevelState(player_t *p) {
  p->ringweapons = 0;
  for (INT32 pw = 0; pw < NUMPOWERS; pw++) p->powers[pw] = 0;
  if (p->mo) p->mo->flags2 &= ~MF2_SHADOW;
  P_FlashPal(p, 0, 0);
  p->starpostx = p->starposty = p->starpostz = 0;
  p->starpostnum = 0;
  p->starposttime = 0;
  p->starpostangle = 0;
  // The software renderer gets its palette set again at once, so a flash that was showing does not
  // linger.
  if (rendermode == render_soft) V_SetPaletteLump(GetPalette());
}

void G_SetGamestate(gamestate_t newstate) { gamestate = newstate; }

void G_Ticker(boolean run) {
  // Order matters in this function. Rebirths and pending actions come before the commands are
  // copied, because G_PlayerReborn wipes the record with its cmd, and a player reborn in this tic
  // would otherwise run it without input.
  P_MapStart();
  if (gamestate == GS_LEVEL) RebornDuePlayers();
  P_MapEnd();

  RunPendingActions();

  // netcmds is a ring of BACKUPTICS rows, so a tic's row is reused BACKUPTICS tics later.
  const INT32 row = static_cast<INT32>(gametic % BACKUPTICS);
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) players[i].cmd = netcmds[row][i];

  TickCurrentState(run);

  CountDown(pausedelay);
  CountDown(camtoggledelay);
  CountDown(camtoggledelay2);
}

void G_ExitLevel() {
  if (gamestate != GS_LEVEL) return;
  gameaction = GA_EXITLEVEL;
  lastdraw = true;
  if (cv_scrambleonchange.value && G_GametypeHasTeams() && server)
    CV_SetValue(&cv_teamscramble, cv_scrambleonchange.value);
  if (gametype != GT_COOP) CONS_Printf("The round has ended.\n");
  HU_DoCEcho("");
}

void G_NextLevel() { gameaction = GA_NEXTLEVEL; }

void G_AfterIntermission() {
  HU_ClearCEcho();
  const mapheader_t *header = P_MapHeaderOf(gamemap);
  // cutscenenum is one-based with 0 for none, hence the - 1 in the call. When a cutscene starts,
  // neither the next level nor the ending is requested here.
  if (header && header->cutscenenum && !modeattacking)
    F_StartCustomCutscene(header->cutscenenum - 1, false, false);
  else if (nextmap < ENDTARGET_FIRST)
    G_NextLevel();
  else
    Y_EndGame();
}

void G_UseContinue() {
  if (gamestate == GS_LEVEL && !netgame && !multiplayer) {
    gameaction = GA_USECONTINUE;
    lastdraw = true;
  }
}

void G_Continue() {
  if (!netgame && !multiplayer) gameaction = GA_CONTINUE;
}

void G_SetRetryFlag() { retrying = true; }
boolean G_GetRetryFlag() { return retrying; }
void G_ClearRetryFlag() { retrying = false; }

void G_SetExitGameFlag() { exitgame = true; }
boolean G_GetExitGameFlag() { return exitgame; }
void G_ClearExitGameFlag() { exitgame = false; }

void G_LoadGameSettings() {
  spstage_start = 1;
  sstage_start = 50;
  sstage_end = 57;
  useZelkinSS = false;
  S_InitRuntimeSounds();
}

const char *G_BuildMapName(INT32 map) {
  // The buffer is shared by all calls, so a name is good only until the next call; copy it to keep
  // it.
  static char name[8];
  if (map < FIRSTMAP || map > LASTMAP) map = FIRSTMAP;
  if (map < 100) {
    std::snprintf(name, sizeof name, "MAP%02d", static_cast<int>(map));
    return name;
  }
  // From 100 on the number becomes a letter and a base-36 digit: 100 gives MAPA0, 135 gives MAPAZ
  // and 136 gives MAPB0.
  const INT32 rest = map - 100;
  const INT32 digit = rest % 36;
  name[0] = 'M', name[1] = 'A', name[2] = 'P';
  name[3] = static_cast<char>('A' + rest / 36);
  name[4] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
  name[5] = '\0';
  return name;
}

char *G_BuildMapTitle(INT32 mapnum) {
  if (mapnum < FIRSTMAP || mapnum > LASTMAP) return nullptr;
  const mapheader_t *header = mapheaderinfo[mapnum - 1];
  if (!header || !header->levelname[0]) return nullptr;
  const boolean zone = !(header->levelflags & LF_NOZONE);
  // Room for the name and its end, 5 for " ZONE", and 12 for a space and a number of up to 11
  // characters. A name of 11 letters with both needs 11 + 1 + 5 + 12 = 29 bytes.
  const size_t len = std::strlen(header->levelname) + 1 + (zone ? 5 : 0) + (header->actnum ? 12 : 0);
  char *title = static_cast<char *>(Z_Malloc(len, ZT_STATIC, nullptr));
  std::snprintf(title, len, "%s%s", header->levelname, zone ? " ZONE" : "");
  if (header->actnum) {
    const size_t used = std::strlen(title);
    std::snprintf(title + used, len - used, " %d", header->actnum);
  }
  return title;
}

UINT32 G_TicsToHours(tic_t tics) { return tics / (3600 * TICRATE); }

UINT32 G_TicsToMinutes(tic_t tics, boolean full) {
  const UINT32 minutes = tics / (60 * TICRATE);
  // Without full the minutes wrap at the hour: 75 minutes give 15, with full 75.
  return full ? minutes : minutes % 60;
}

UINT32 G_TicsToSeconds(tic_t tics) { return (tics / TICRATE) % 60; }

// The factor is 100 / 35 for 35 tics a second, and the fraction is cut off: 34 tics give 97.
UINT32 G_TicsToCentiseconds(tic_t tics) { return static_cast<UINT32>((tics % TICRATE) * 2.857143f); }

UINT32 G_TicsToMilliseconds(tic_t tics) { return static_cast<UINT32>((tics % TICRATE) * 28.571428f); }
