// Stand-ins for game flow, saved games and records.
#include "g_game.h"


boolean demorecording = false;
boolean metalrecording = false;
void G_CheckDemoStatus() {}
void G_StopMetalRecording() {}
void G_SaveGameData() {}

INT32 consoleplayer = 0;
char player_names[MAXPLAYERS][MAXPLAYERNAME + 1];


#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_input.h"




#include "f_finale.h"


player_t players[MAXPLAYERS];
boolean playeringame[MAXPLAYERS];
INT32 displayplayer = 0;
INT32 secondarydisplayplayer = 0;
boolean paused = false;

#include <cstdio>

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

// No ghost is recorded yet.
void G_GhostAddColor(INT32) {}
// No ghost records hits and no mare result is kept until the records land.
void G_GhostAddHit(mobj_t *) {}
void G_AddTempZelkinRecords(UINT32, tic_t, UINT8) {}
void G_GhostAddScale(fixed_t) {}



// ---- Game flow used by start-up, the main loop and the frame drawer.
#include <cstring>

#include "console.h"
#include "m_cond.h"
#include "y_inter.h"

boolean singledemo = false;
boolean nodrawers = false;
boolean playerdeadview = false;
savedata_t savedata = {};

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
#include "cvar.h"

boolean botingame = false;

// The status overlay shows lives in the game types that count them.

// ---- Ghost flips of the game flow.
void G_GhostAddFlip() {}


// ---- What the level start needs of the game flow (until it lands): the
// records and switches at their start values; saves and ghosts are only
// noted.
#include <string>

#include "d_ticcmd.h"
#include "m_cond.h"
#include "p_setup.h"
#include "pending/calllog.h"
#include "g_level.h"
#include "g_state.h"

UINT8 botskin = 0, botcolor = 0;
void G_StopMetalDemo() {
  PendingCall("G_StopMetalDemo");
  metalplayback = nullptr;
}
void G_AddGhost(char *defdemoname) { PendingCall(std::string("G_AddGhost ") + defdemoname); }
UINT8 mapvisited[NUMMAPS] = {};
boolean modifiedgame = false;
INT16 lastmapsaved = 0;
boolean gamecomplete = false;
void G_SaveGame(UINT32 slot) { PendingCall("G_SaveGame " + std::to_string(slot)); }
zelkindata_t ntemprecords = {};

// No emblem is defined until the KDF reader and the game data land.
emblem_t emblemlocations[MAXEMBLEMS] = {};
INT32 numemblems = 0;
UINT8 M_GetEmblemColor(emblem_t *em) { return em->color <= 25 ? em->color : 0; }

// ---- For the player tic until the replays land: no ghost events.
void G_GhostAddJolt() {}
void G_GhostAddSpin() {}
void G_GhostAddRev() {}
// ---- The story screens, the tally and the unlock triggers around the game
// ticker (until their modules land): nothing to tick, draw or answer, and a
// level's end goes straight on.
#include "y_inter.h"

boolean titledemo = false;
UINT32 unlocktriggers = 0;
void F_TitleDemoTicker() {}
void F_ContinueTicker() {}
void F_CreditTicker() {}
void F_GameEvaluationTicker() {}
void F_GameEndTicker() {}
void F_IntroTicker() {}
void F_CutsceneTicker() {}
boolean F_ContinueResponder(event_t *) { return false; }
boolean F_CreditResponder(event_t *) { return false; }
boolean F_IntroResponder(event_t *) { return false; }
boolean F_CutsceneResponder(event_t *) { return false; }
void F_StartGameEvaluation() { PendingCall("F_StartGameEvaluation"); }
void F_StartCredits() { PendingCall("F_StartCredits"); }
void F_StartContinue() { PendingCall("F_StartContinue"); }
// Without cutscenes a pre-level cutscene loads its level at once.
void F_StartCustomCutscene(INT32 cutscenenum, boolean precutscene, boolean resetplayer) {
  PendingCall("F_StartCustomCutscene " + std::to_string(cutscenenum));
  if (precutscene) G_DoLoadLevel(resetplayer);
}

// ---- Replays and their recordings around a map change (until replays
// land): a timed run's level load and the start of a recording are noted.
void G_DoneLevelLoad() { PendingCall("G_DoneLevelLoad"); }
void G_BeginMetal() { PendingCall("G_BeginMetal"); }
void G_BeginRecording() { PendingCall("G_BeginRecording"); }
void G_StopDemo() {}
boolean timingdemo = false;
boolean demo_start = false, metal_start = false;
// No unlockable is defined until the game data lands: nothing is unlocked.
boolean M_SecretUnlocked(INT32) { return false; }


#include "m_cond.h"
// ---- What the linedef executors need of the game data and the Metal
// recordings (until they land): nothing new is granted, no Metal plays.
boolean M_UpdateUnlockablesAndExtraEmblems() { return false; }
void G_DoPlayMetal() { PendingCall("G_DoPlayMetal"); }
// ---- The condition sets' list keeping (until the unlock module lands):
// a condition is appended to its set, and a set is emptied.
#include "z_zone.h"
void M_AddRawCondition(UINT8 set, UINT8 id, UINT32 type, INT32 requirement, INT16 x1, INT16 x2) {
  if (set < 1 || set > MAXCONDITIONSETS) return;
  conditionset_t *cs = &conditionSets[set - 1];
  const size_t size = sizeof(condition_t) * (cs->numconditions + 1);
  cs->condition = static_cast<condition_t *>(Z_Realloc(cs->condition, size, ZT_STATIC, nullptr));
  cs->condition[cs->numconditions++] = {id, type, requirement, x1, static_cast<UINT8>(x2)};
}
void M_ClearConditionSet(UINT8 set) {
  if (set < 1 || set > MAXCONDITIONSETS) return;
  conditionset_t *cs = &conditionSets[set - 1];
  if (cs->condition) Z_Free(cs->condition);
  *cs = {};
}

// ---- The records and replay comparison the tally calls (until the records
// and replays land): records are kept in memory, a kept replay is never
// beaten, and no emblem is awarded.
#include "pending/game_flow.h"
#include "p_setup.h"
std::unique_ptr<recorddata_t> mainrecords[NUMMAPS];
void G_AllocMainRecordData(INT16 i) {
  if (i < 0 || i >= NUMMAPS) return;
  if (!mainrecords[i]) mainrecords[i] = std::make_unique<recorddata_t>();
  *mainrecords[i] = recorddata_t{};
}
void G_SetZelkinRecords() { PendingCall("G_SetZelkinRecords"); }
void G_SetDemoTime(UINT32, UINT32, UINT16) { PendingCall("G_SetDemoTime"); }
UINT8 G_CmpDemoTime(const char *, const char *) { return 0; }
INT32 M_CheckLevelEmblems() { return 0; }
