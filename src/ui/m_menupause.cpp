// The pause menus of single player, multiplayer and record attack, the
// level's records shown over the single-player one, and the questions and
// commands reached from them.
#include <cstdio>
#include <cstring>

#include "command.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "g_state.h"
#include "m_cond.h"
#include "m_attack.h"
#include "m_extras.h"
#include "m_menu_internal.h"
#include "m_options.h"
#include "m_misc.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_patch.h"
#include "v_video.h"

// The team menus edit these two variables and nothing happens until "Confirm": M_ConfirmTeamChange
// and M_ConfirmTeamScramble then read the values and turn them into console commands.
extern consvar_t cv_dummyteam, cv_dummyscramble;

namespace {

// Declared ahead because the tables below store these handlers by address, while their bodies come
// at the end and use the menus built from those tables.
void M_Retry(INT32 choice);
void M_EndGame(INT32 choice);
void M_MapChange(INT32 choice);
void M_ChangeLevel(INT32 choice);
void M_ConfirmSpectate(INT32 choice);
void M_ConfirmEnterGame(INT32 choice);
void M_ConfirmTeamChange(INT32 choice);
void M_ConfirmTeamScramble(INT32 choice);

menuitem_t SPauseMenu[] = {
    {MI_HIDDEN, nullptr, "Pandora's Box...", M_PandorasBox, 16},
    {MI_HIDDEN, nullptr, "Emblem Hints...", M_EmblemHints, 24},
    {MI_HIDDEN, nullptr, "Level Select...", M_LoadGameLevelSelect, 32},
    {MI_STRING, nullptr, "Continue", M_SelectableClearMenus, 48},
    {MI_STRING, nullptr, "Retry", M_Retry, 56},
    {MI_STRING, nullptr, "Options", M_Options, 64},
    {MI_STRING, nullptr, "Return to Title", M_EndGame, 80},
    {MI_STRING, nullptr, "Quit Game", M_QuitQVR2, 88},
};

// Four rows share offset 48 and two share 56. They are alternatives: unless all but one of each
// group are hidden, their texts are drawn over each other.
menuitem_t MPauseMenu[] = {
    {MI_STRING | MI_SUBMENU, nullptr, "Scramble Teams...", &MISC_ScrambleTeamDef, 16},
    {MI_STRING, nullptr, "Switch Map...", M_MapChange, 24},
    {MI_STRING, nullptr, "Continue", M_SelectableClearMenus, 40},
    {MI_STRING, nullptr, "Player 1 Setup", M_SetupMultiPlayer, 48},
    {MI_STRING, nullptr, "Player 2 Setup", M_SetupMultiPlayer2, 56},
    {MI_STRING, nullptr, "Spectate", M_ConfirmSpectate, 48},
    {MI_STRING, nullptr, "Enter Game", M_ConfirmEnterGame, 48},
    {MI_STRING | MI_SUBMENU, nullptr, "Switch Team...", &MISC_ChangeTeamDef, 48},
    {MI_STRING, nullptr, "Player Setup", M_SetupMultiPlayer, 56},
    {MI_STRING, nullptr, "Options", M_Options, 64},
    {MI_STRING, nullptr, "Return to Title", M_EndGame, 80},
    {MI_STRING, nullptr, "Quit Game", M_QuitQVR2, 88},
};

menuitem_t MAPauseMenu[] = {
    {MI_STRING, nullptr, "Continue", M_SelectableClearMenus, 48},
    {MI_STRING, nullptr, "Retry", M_ModeAttackRetry, 56},
    {MI_STRING, nullptr, "Abort", M_ModeAttackEndGame, 64},
};

// The first two rows write straight into cv_newgametype and cv_nextmap. M_MapChange fills both in
// before the menu opens, and M_ChangeLevel reads them back.
menuitem_t MISC_ChangeLevelMenu[] = {
    {MI_STRING | MI_CVAR, nullptr, "Game Type", &cv_newgametype, 30},
    {MI_STRING | MI_CVAR, nullptr, "Level", &cv_nextmap, 60},
    {MI_WHITESTRING, nullptr, "Change Level", M_ChangeLevel, 120},
};

menuitem_t MISC_ChangeTeamMenu[] = {
    {MI_STRING | MI_CVAR, nullptr, "Select Team", &cv_dummyteam, 30},
    {MI_WHITESTRING, nullptr, "Confirm", M_ConfirmTeamChange, 90},
};

menuitem_t MISC_ScrambleTeamMenu[] = {
    {MI_STRING | MI_CVAR, nullptr, "Scramble Method", &cv_dummyscramble, 30},
    {MI_WHITESTRING, nullptr, "Confirm", M_ConfirmTeamScramble, 90},
};

// The parameter is a reference, so the array keeps its bound and sizeof covers all of it:
// MAPauseMenu's three rows give 3. A pointer would give a meaningless number.
constexpr INT16 Count(const auto &items) { return static_cast<INT16>(sizeof items / sizeof items[0]); }

}  // namespace

menu_t SPauseDef = {nullptr, Count(SPauseMenu), nullptr, SPauseMenu, M_DrawPauseMenu, 40, 72, 0, nullptr};
menu_t MPauseDef = {nullptr, Count(MPauseMenu), nullptr, MPauseMenu, M_DrawPauseMenu, 40, 72, 0, nullptr};
menu_t MAPauseDef = {nullptr, Count(MAPauseMenu), nullptr, MAPauseMenu, M_DrawPauseMenu, 40, 72, 0, nullptr};
menu_t MISC_ChangeLevelDef = {nullptr,          Count(MISC_ChangeLevelMenu), &MPauseDef, MISC_ChangeLevelMenu,
                              M_DrawServerMenu, 27,                          40,         0,
                              nullptr};
menu_t MISC_ChangeTeamDef = {nullptr,           Count(MISC_ChangeTeamMenu), &MPauseDef, MISC_ChangeTeamMenu,
                             M_DrawGenericMenu, 27,                         40,         0,
                             nullptr};
menu_t MISC_ScrambleTeamDef = {nullptr,           Count(MISC_ScrambleTeamMenu), &MPauseDef, MISC_ScrambleTeamMenu,
                               M_DrawGenericMenu, 27,                           40,         0,
                               nullptr};

// ---- The level's records ----

namespace {

// A marker and not a duration: FormatTime must test for it before converting, and shows dashes in
// its place.
constexpr tic_t NOTIME = static_cast<tic_t>(-1);
// Zelkin grades an emblem may ask for: F (0) is no goal, S (6) the best.
constexpr INT32 FIRSTGRADE = 1, LASTGRADE = 6;

// Taking the array by reference keeps its size of 16 visible to sizeof, so a longer text is cut
// and still terminated.
void FormatTime(char (&out)[16], tic_t tics) {
  if (tics == NOTIME) {
    std::snprintf(out, sizeof out, "-:--.--");
    return;
  }
  std::snprintf(out, sizeof out, "%i:%02i.%02i", static_cast<int>(G_TicsToMinutes(tics, true)),
                static_cast<int>(G_TicsToSeconds(tics)), static_cast<int>(G_TicsToCentiseconds(tics)));
}

// The best result and the emblem's target, as the record line shows them.
void RecordTexts(const emblem_t *em, char (&best)[16], char (&target)[16]) {
  switch (em->type) {
    case ET_SCORE:
      std::snprintf(best, sizeof best, "%u", G_GetBestScore(gamemap));
      std::snprintf(target, sizeof target, "%d", em->var);
      break;
    case ET_TIME:
      FormatTime(best, G_GetBestTime(gamemap));
      FormatTime(target, static_cast<tic_t>(em->var));
      break;
    case ET_RINGS:
      std::snprintf(best, sizeof best, "%u", static_cast<unsigned>(G_GetBestRings(gamemap)));
      std::snprintf(target, sizeof target, "%d", em->var);
      break;
    case ET_NGRADE:
      // The emblem holds a grade while the best result is a score, so the grade is turned into the
      // score it needs and both sides of the line use one unit. Grade 0 or anything above 6 shows
      // "-".
      std::snprintf(best, sizeof best, "%u", G_GetBestZelkinScore(gamemap, 0));
      // Only a real grade names a score to reach.
      if (em->var >= FIRSTGRADE && em->var <= LASTGRADE)
        std::snprintf(target, sizeof target, "%u", P_GetScoreForGrade(gamemap, 0, static_cast<UINT8>(em->var)));
      else
        std::snprintf(target, sizeof target, "-");
      break;
    case ET_NTIME:
      FormatTime(best, G_GetBestZelkinTime(gamemap, 0));
      FormatTime(target, static_cast<tic_t>(em->var));
      break;
    // Both texts must be set even for a type without a record, because DrawRecordLine formats them
    // without checking.
    default: best[0] = target[0] = '\0'; break;
  }
}

// The line an emblem's record goes on, or -1.
INT32 RecordLine(UINT8 type) {
  switch (type) {
    case ET_SCORE: return 0;
    case ET_TIME:
    case ET_NGRADE: return 1;
    case ET_RINGS:
    case ET_NTIME: return 2;
    default: return -1;
  }
}

// The default serves ET_RINGS. Types without a record do not get this far, since RecordLine gives
// -1 for them and DrawLevelRecords passes them over.
const char *RecordLabel(UINT8 type) {
  switch (type) {
    case ET_SCORE:
    case ET_NGRADE: return "SCORE:";
    case ET_TIME:
    case ET_NTIME: return "TIME:";
    default: return "RINGS:";
  }
}

void DrawRecordLine(emblem_t *em, INT32 y) {
  // A collected emblem is drawn as its own picture and colour, one still missing as "NEEDIT", both
  // at half size. Colour 0 means no translation, hence the null colormap.
  if (em->collected) {
    const UINT8 color = M_GetEmblemColor(em);
    const UINT8 *colormap = color ? R_GetTranslationColormap(TC_DEFAULT, color, GTC_CACHE) : nullptr;
    V_DrawFixedPatch(40 << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, M_CachePatch(M_GetEmblemPatch(em)), colormap);
  } else {
    V_DrawFixedPatch(40 << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, M_CachePatch("NEEDIT"), nullptr);
  }
  V_DrawString(56, y, V_YELLOWMAP, RecordLabel(em->type));
  char best[16], target[16], line[40];
  RecordTexts(em, best, target);
  // The fixed widths and the monospace font keep the slashes of the lines under each other for
  // texts of up to 8 characters. Two texts of the full 15 characters take 15 + 2 + 15 and the
  // terminator, 33 bytes, which still fits in 40.
  std::snprintf(line, sizeof line, "%8s /%8s", best, target);
  V_DrawRightAlignedString(284, y, V_MONOSPACE, line);
}

void DrawLevelRecords() {
  M_DrawTextBox(27, 16, 32, 6);
  M_DrawMapEmblems(gamemap, 272, 28);
  if (const mapheader_t *h = P_MapHeaderOf(gamemap)) {
    char title[40];
    // An act number of 0 means the level has none, so the name stands alone. A title too long for
    // the buffer is cut.
    if (h->actnum) std::snprintf(title, sizeof title, "%s %d", h->levelname, h->actnum);
    else std::snprintf(title, sizeof title, "%s", h->levelname);
    V_DrawString(40, 28, V_YELLOWMAP, title);
  }
  emblem_t *lines[3] = {};
  // The call with a map starts the walk and calls with -1 continue it. The position is kept inside
  // M_GetLevelEmblems, so the loop body must not start another walk.
  for (emblem_t *em = M_GetLevelEmblems(gamemap); em; em = M_GetLevelEmblems(-1)) {
    const INT32 line = RecordLine(em->type);
    if (line >= 0 && !lines[line]) lines[line] = em;
  }
  // The lines lie at y 44, 52 and 60. One without an emblem stays blank and the others do not move
  // up.
  for (INT32 i = 0; i < 3; i++)
    if (lines[i]) DrawRecordLine(lines[i], 44 + 8 * i);
}

}  // namespace

void M_DrawPauseMenu() {
  // Three pause menus share this drawer, so the test looks at the state of the game and not at
  // which menu is open. The records go first and the menu is drawn over them.
  if (!netgame && !multiplayer && (gamestate == GS_LEVEL || gamestate == GS_INTERMISSION)) DrawLevelRecords();
  M_DrawGenericMenu();
}

// ---- What the items do ----

namespace {

// Every other key counts as a no, so the response handlers simply return on it.
bool Confirmed(INT32 key) { return key == 'y' || key == KEY_ENTER; }

// The conditions are tested when the answer comes, not when the question is put, as the game may
// have changed in between. Without a player object there is nothing to send back to a starpost.
void M_RetryResponse(INT32 key) {
  if (!Confirmed(key) || netgame || multiplayer || !players[consoleplayer].mo) return;
  M_ClearMenus(true);
  G_SetRetryFlag();
}

void M_Retry(INT32) {
  M_StartMessage("Retry this act from the last starpost?\n\n(Press 'Y' to confirm)\n", M_RetryResponse, MM_YESNO);
}

void M_ExitGameResponse(INT32 key) {
  if (!Confirmed(key)) return;
  G_SetExitGameFlag();
  M_ClearMenus(true);
}

// During a demo or outside a game there is nothing to end, so the item does nothing and asks no
// question.
void M_EndGame(INT32) {
  if (demoplayback || !Playing()) return;
  M_StartMessage("Are you sure you want to end the game?\n\n(Press 'Y' to confirm)\n", M_ExitGameResponse, MM_YESNO);
}

// The command is only appended to the console buffer, so the text must carry its own newline;
// without it the next text added would run into the same command.
void CloseAndRun(const char *command) {
  M_ClearMenus(true);
  COM_BufAddText(command);
}

void M_ConfirmSpectate(INT32) { CloseAndRun("changeteam spectator\n"); }
void M_ConfirmEnterGame(INT32) { CloseAndRun("changeteam playing\n"); }

void M_ConfirmTeamChange(INT32) {
  // Value 0 asks for spectating, which is let through even when the server forbids team changes.
  // Values 1 and 2 get the refusal, and the menu's choice is left as it was.
  if (!cv_allowteamchange.value && cv_dummyteam.value != 0) {
    M_StartMessage("The server is not allowing\nteam changes at this time.\nPress a key.\n",
                   nullptr, MM_NOTHING);
    return;
  }
  switch (cv_dummyteam.value) {
    case 1: CloseAndRun("changeteam red\n"); break;
    case 2: CloseAndRun("changeteam blue\n"); break;
    default: CloseAndRun("changeteam spectator\n"); break;
  }
}

void M_ConfirmTeamScramble(INT32) {
  // The command counts its methods from 1 and the variable from 0: value 1 sends "teamscramble 2",
  // and everything else sends "teamscramble 1".
  CloseAndRun(cv_dummyscramble.value == 1 ? "teamscramble 2\n" : "teamscramble 1\n");
}

void M_MapChange(INT32) {
  levellistmode = LLM_CREATESERVER;
  // Starting from the running game type and map makes the menu open on what is being played. The
  // values and the list mode are set before M_PrepareLevelSelect runs.
  CV_SetValue(&cv_newgametype, gametype);
  CV_SetValue(&cv_nextmap, gamemap);
  M_PrepareLevelSelect();
  M_SetupNextMenu(&MISC_ChangeLevelDef);
}

void M_ChangeLevel(INT32) {
  char mapname[16];
  // strlwr changes its argument in place, so it works on a copy and leaves the text returned by
  // G_BuildMapName alone.
  std::snprintf(mapname, sizeof mapname, "%s", G_BuildMapName(cv_nextmap.value));
  strlwr(mapname);
  M_ClearMenus(true);
  char command[64];
  // The quotes keep a game type whose name contains a blank together as one argument.
  std::snprintf(command, sizeof command, "map %s -gametype \"%s\"\n", mapname, cv_newgametype.string);
  COM_BufAddText(command);
}

}  // namespace
