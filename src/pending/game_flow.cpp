// Stand-ins for game flow, saved games and records.
#include "g_game.h"

gamestate_t gamestate = GS_NONE;
gameaction_t gameaction = GA_NONE;

// The game does not react to input yet.
boolean G_Responder(event_t *ev) { return false; }

boolean demorecording = false;
boolean metalrecording = false;
void G_CheckDemoStatus() {}
void G_StopMetalRecording() {}
void G_SaveGameData() {}

INT16 gametype = 0;
INT32 consoleplayer = 0;
char player_names[MAXPLAYERS][MAXPLAYERNAME + 1];

void G_Controldefault() {}
void G_SaveKeySetting(FILE *) {}

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_input.h"

UINT8 modeattacking = 0;

INT32 gamecontrol[NUM_GAMECONTROLS][2];

// Until the key-name table lands, only the single-character and "KEY<n>"
// forms of key names are known.
INT32 G_KeyStringtoNum(const char *keystr) {
  size_t len = std::strlen(keystr);
  if (len == 1 && keystr[0] >= 33 && keystr[0] <= 122) return keystr[0];
  if (len >= 4) return std::atoi(keystr + 3);
  return 0;
}

const char *G_KeynumToString(INT32 keynum) {
  static char keynamestr[16];
  if (keynum >= 33 && keynum <= 122 && keynum != 96) {
    keynamestr[0] = static_cast<char>(keynum);
    keynamestr[1] = '\0';
  } else {
    std::snprintf(keynamestr, sizeof keynamestr, "KEY%d", keynum);
  }
  return keynamestr;
}

INT16 gamemap = 1;

#include "f_finale.h"


player_t players[MAXPLAYERS];
boolean playeringame[MAXPLAYERS];
INT32 displayplayer = 0;
INT32 secondarydisplayplayer = 0;
INT32 mapmusic = 0;
boolean paused = false;
boolean gamekeydown[NUMINPUTS] = {};

boolean ultimatemode = false;
#include <cstdio>

// Map lump names: two decimal digits up to 99, then a letter and a base-36
// digit, the inverse of M_MapNumber.
const char *G_BuildMapName(INT32 map) {
  static char name[9];
  if (map >= 1 && map <= 99) {
    std::snprintf(name, sizeof name, "MAP%02d", static_cast<int>(map));
  } else {
    const INT32 rest = map - 100;
    const INT32 letter = rest / 36, digit = rest % 36;
    if (rest < 0 || letter >= 26) {
      std::snprintf(name, sizeof name, "MAP01");
    } else {
      name[0] = 'M', name[1] = 'A', name[2] = 'P';
      name[3] = static_cast<char>('A' + letter);
      name[4] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
      name[5] = '\0';
    }
  }
  return name;
}

boolean demoplayback = false;
INT16 cursaveslot = -1;

#include "d_ticcmd.h"

// Replays, ghosts and Metal recordings are not built yet.
void G_ReadDemoTiccmd(ticcmd_t *, INT32) {}
void G_WriteDemoTiccmd(ticcmd_t *, INT32) {}
void G_ReadMetalTic(mobj_t *) {}
void G_WriteMetalTic(mobj_t *) {}
void G_WriteGhostTic(mobj_t *) {}
void G_ConsGhostTic() {}
void G_GhostTicker() {}
mobj_t *metalplayback = nullptr;

// The game type tests by number; no special stages until the game flow lands.
boolean G_IsSpecialStage(INT32) { return false; }
boolean G_TagGametype() { return gametype == GT_TAG || gametype == GT_HIDEANDSEEK; }
boolean G_GametypeHasTeams() { return gametype == GT_TEAMMATCH || gametype == GT_CTF; }
boolean G_PlatformGametype() { return gametype <= GT_RACE; }

INT32 localaiming = 0, localaiming2 = 0;
// Until player spawning lands, players enter a level without a body.
void G_SpawnPlayer(INT32, boolean) {}
void G_DoReborn(INT32) {}

// No ghost is recorded yet.
void G_GhostAddColor(INT32) {}
void G_GhostAddScale(fixed_t) {}

JoyType_t Joystick = {};
JoyType_t Joystick2 = {};


// ---- Game flow used by start-up, the main loop and the frame drawer.
#include <cstring>

#include "console.h"
#include "m_cond.h"
#include "y_inter.h"

tic_t gametic = 0;
tic_t levelstarttic = 0;
boolean singledemo = false;
boolean nodrawers = false;
boolean playerdeadview = false;
savedata_t savedata = {};
intertype_t intertype = int_none;

// The level numbers have no main configuration to reset yet.
void G_LoadGameSettings() {}
// Nothing tells a modified game apart yet.
void G_SetGameModified(boolean) {}
// No game data file is read yet: nothing is unlocked or recorded.
void G_LoadGameData() {}
void M_SetupDefaultConditionSets() {}
boolean M_MapLocked(INT32) { return false; }

void G_RecordMetal() { CONS_Printf("Recording is not yet available\n"); }
void G_RecordDemo(const char *) { CONS_Printf("Recording is not yet available\n"); }
void G_DeferedPlayDemo(const char *) { CONS_Printf("Replays are not yet available\n"); }
void G_TimeDemo(const char *) { CONS_Printf("Replays are not yet available\n"); }

void G_SetGamestate(gamestate_t newstate) { gamestate = newstate; }

// Nothing asks to leave a game yet.
boolean G_GetExitGameFlag() { return false; }
void G_ClearExitGameFlag() {}

#include "f_finale.h"

// The title screen and the intro are not built yet: the title screen is an
// empty screen, and the intro goes straight to it.
void F_StartTitleScreen() { G_SetGamestate(GS_TITLESCREEN); }
void F_StartIntro() { F_StartTitleScreen(); }

// The full-screen states draw nothing yet.
void F_ContinueDrawer() {}
void F_TitleScreenDrawer() {}
// The title screen does not move yet.
void F_TitleScreenTicker(boolean) {}
void F_CreditDrawer() {}
void F_GameEvaluationDrawer() {}
void F_GameEndDrawer() {}
void F_IntroDrawer() {}
void F_CutsceneDrawer() {}
void Y_IntermissionDrawer() {}
#include "cvar.h"

angle_t localangle = 0;
angle_t localangle2 = 0;
boolean botingame = false;
consvar_t cv_analog2 = {"analog2", "Off"};

boolean G_RingSlingerGametype() { return gametype > GT_RACE; }
// The status overlay shows lives in the game types that count them.
boolean G_GametypeUsesLives() { return gametype == GT_COOP || gametype == GT_COMPETITION; }

// ---- Game type rules, rebirth and ghost flips of the game flow.
boolean G_GametypeHasSpectators() { return gametype > GT_RACE; }
void G_PlayerReborn(INT32) {}
void G_GhostAddFlip() {}
UINT32 tokenlist = 0;


// ---- What the level start needs of the game flow (until it lands): the
// records and switches at their start values; saves and ghosts are only
// noted.
#include <string>

#include "d_ticcmd.h"
#include "m_cond.h"
#include "p_setup.h"
#include "pending/calllog.h"

UINT8 botskin = 0, botcolor = 0;
UINT16 emeralds = 0;
void G_StopMetalDemo() {
  PendingCall("G_StopMetalDemo");
  metalplayback = nullptr;
}
void G_AddGhost(char *defdemoname) { PendingCall(std::string("G_AddGhost ") + defdemoname); }
INT16 nextmapoverride = 0;
INT32 nextmapgametype = -1;
boolean skipstats = false;
UINT8 mapvisited[NUMMAPS] = {};
boolean modifiedgame = false;
INT16 lastmapsaved = 0;
boolean gamecomplete = false;
void G_SaveGame(UINT32 slot) { PendingCall("G_SaveGame " + std::to_string(slot)); }
void G_CopyTiccmd(ticcmd_t *dest, const ticcmd_t *src, size_t n) {
  for (size_t i = 0; i < n; i++) dest[i] = src[i];
}
zelkindata_t ntemprecords = {};
consvar_t cv_analog = {"analog", "Off", 0, CV_OnOff};
consvar_t cv_useranalog = {"useranalog", "Off", CV_SAVE, CV_OnOff};
consvar_t cv_useranalog2 = {"useranalog2", "Off", CV_SAVE, CV_OnOff};

// No emblem is defined until the KDF reader and the game data land.
emblem_t emblemlocations[MAXEMBLEMS] = {};
INT32 numemblems = 0;
UINT8 M_GetEmblemColor(emblem_t *em) { return em->color <= 25 ? em->color : 0; }

// ---- For the player tic until the game ticker and the replays land: no
// continue screen and no ghost events.
void G_UseContinue() {}
void G_GhostAddJolt() {}
void G_GhostAddSpin() {}
void G_GhostAddRev() {}
// Special-stage tokens collected on this level.
UINT32 token = 0;
// The software view's pitch limit, until the ticcmd builder lands.
INT32 G_SoftwareClipAimingPitch(INT32 *aiming) {
  constexpr INT32 limit = 954437177;  // 80 degrees
  if (*aiming > limit) *aiming = limit;
  else if (*aiming < -limit) *aiming = -limit;
  return *aiming >> 16;
}
// ---- What the tic runner needs of the game flow (until it lands): a tic
// changes nothing yet, no control builds a ticcmd, no replay plays, and the
// world archive is empty.
#include "p_saveg.h"
#include "y_inter.h"
boolean titledemo = false;
void G_Ticker(boolean) {}
void G_BuildTiccmd(ticcmd_t *cmd, INT32) { *cmd = ticcmd_t{}; }
void G_BuildTiccmd2(ticcmd_t *cmd, INT32) { *cmd = ticcmd_t{}; }
void G_AddPlayer(INT32 playernum) { players[playernum].jointime = 0; }
void G_StopDemo() {}
INT32 G_TicsToMilliseconds(tic_t tics) { return static_cast<INT32>((tics % TICRATE) * (1000.0f / TICRATE)); }
void Y_EndIntermission() {}
size_t P_SaveNetGame(UINT8 *buffer, size_t capacity) {
  if (capacity < 1) return 0;
  buffer[0] = 0x1D;  // the archive's closing byte
  return 1;
}
boolean P_LoadNetGame(const UINT8 *buffer, size_t length) { return length >= 1 && buffer[length - 1] == 0x1D; }
