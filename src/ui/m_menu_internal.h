// What the menu modules share among themselves: the open menu and cursor,
// the menus and their routines, the message box's measures, the drawing
// helpers and the level lists.
#pragma once

#include "m_menu.h"
#include "qtypes.h"

struct patch_t;

// The menu's own variables other menu modules step.
extern consvar_t cv_autorecord, cv_dummyrings, cv_dummylives, cv_dummycontinues, cv_dummymares;

// ---- Key codes the menus read ----

inline constexpr INT32 KEY_BACKSPACE = 8;
inline constexpr INT32 KEY_ENTER = 13;
inline constexpr INT32 KEY_ESCAPE = 27;
inline constexpr INT32 KEY_SPACE = 32;
inline constexpr INT32 KEY_DEL = 127;
inline constexpr INT32 KEY_LSHIFT = 182;
inline constexpr INT32 KEY_RSHIFT = 183;
inline constexpr INT32 KEY_F1 = 187;
inline constexpr INT32 KEY_F2 = 188;
inline constexpr INT32 KEY_F3 = 189;
inline constexpr INT32 KEY_F4 = 190;
inline constexpr INT32 KEY_F5 = 191;
inline constexpr INT32 KEY_F6 = 192;
inline constexpr INT32 KEY_F7 = 193;
inline constexpr INT32 KEY_F10 = 196;
inline constexpr INT32 KEY_F11 = 215;
inline constexpr INT32 KEY_UPARROW = 230;
inline constexpr INT32 KEY_LEFTARROW = 233;
inline constexpr INT32 KEY_RIGHTARROW = 235;
inline constexpr INT32 KEY_DOWNARROW = 238;

// ---- The open menu ----

extern menu_t *currentMenu;
extern INT16 itemOn;
// The cursor's blink, 8 down to 1.
extern INT16 cursorAnimCounter;
// A Shift key is held (typed characters go through the shift table).
extern boolean shiftdown;
// The bindings the control items of the options menus edit.
extern INT32 (*setupcontrols)[2];
// The video-mode test of the options menus: tics left, and the mode to go
// back to.
extern INT32 vidm_testingmode;
extern INT32 vidm_previousmode;

// The typed characters a text item takes, after the shift table while
// Shift is held.
boolean M_IsTypedCharacter(INT32 key);
INT32 M_ShiftedKey(INT32 key);

// Cursor movement, skipping space items and wrapping.
void M_NextOpt();
void M_PrevOpt();
// Steps the current item's variable: 0 left, 1 right.
void M_ChangeCvar(INT32 choice);
// "Continue": closes the menu as Escape does.
void M_SelectableClearMenus(INT32 choice);

// ---- The message box ----

extern menu_t MessageDef;
extern menuitem_t MessageMenu[1];

// The longest line and the most lines a box is sized for; longer lines
// are not drawn, further lines fall below the box.
inline constexpr INT32 MESSAGE_MAXWIDTH = 255;
inline constexpr INT32 MESSAGE_MAXLINES = 255;
// The box of the message shown: its lines and longest line in characters.
struct messagesize_t {
  INT32 lines;
  INT32 width;
};
extern messagesize_t messagesize;
// Wraps the text in place at blanks so that no line is wider than the
// screen.
void M_WrapMessage(char *text);
// Lines and longest line of a text, every line counted, each capped.
messagesize_t M_MeasureMessage(const char *text);

// ---- Quitting ----

inline constexpr INT32 NUM_QUITMESSAGES = 22;
extern const char *quitmsg[NUM_QUITMESSAGES];
void M_QuitQVR2(INT32 choice);

// ---- Drawing ----

void M_DrawGenericMenu();
void M_DrawCenteredMenu();
void M_DrawMenuTitle();
void M_DrawThermo(INT32 x, INT32 y, consvar_t *cv);
void M_DrawSlider(INT32 x, INT32 y, const consvar_t *cv);
void M_DrawSaveLoadBorder(INT32 x, INT32 y);
void M_CentreText(INT32 y, const char *string);
// The label with every character but the blank turned into '?', in one
// static buffer (at most 31 characters).
const char *M_CreateSecretMenuOption(const char *str);
void M_DrawMessageMenu();
// A picture by name, kept in the cache; the missing-picture stand-in when
// the name has no lump.
patch_t *M_CachePatch(const char *name);

// ---- The menus ----

extern menu_t MainDef, SP_MainDef, SP_LoadDef, SP_PlayerDef;
extern menu_t SP_LevelSelectDef, SR_LevelSelectDef;
extern menu_t SPauseDef, MPauseDef, MAPauseDef;
extern menu_t MISC_ChangeLevelDef, MISC_ChangeTeamDef, MISC_ScrambleTeamDef;

// Item numbers other modules set when the menus open.
enum { main_secrets = 0, main_singleplayer = 1 };
enum { sp_recordattack = 1, sp_zelkinattack = 2 };
enum { spause_pandora = 0, spause_hints, spause_levelselect, spause_continue, spause_retry };
enum {
  mpause_scramble = 0,
  mpause_switchmap,
  mpause_continue,
  mpause_psetupsplit,
  mpause_psetupsplit2,
  mpause_spectate,
  mpause_entergame,
  mpause_switchteam,
  mpause_psetup,
};

void M_SinglePlayerMenu(INT32 choice);
void M_LoadGame(INT32 choice);
void M_DrawPauseMenu();

// ---- Save slots ----

inline constexpr INT32 MAXSAVEGAMES = 31;
// The slot that plays without saving.
inline constexpr INT32 NOSAVESLOT = MAXSAVEGAMES - 1;

enum class slotstatus_t : UINT8 { empty, corrupt, ok };
// What the slot screen shows of one slot file.
struct saveinfo_t {
  slotstatus_t status = slotstatus_t::empty;
  char playername[25] = {};
  char levelname[32] = {};
  UINT8 actnum = 0;
  UINT8 skincolor = 0;
  UINT8 skinnum = 0;
  UINT8 botskin = 0;  // companion skin + 1; 0 none
  UINT8 botcolor = 0;
  UINT8 numemeralds = 0;  // emerald bits
  INT32 lives = 0;
  INT32 continues = 0;
  INT16 gamemap = 0;  // with the completed-game bit
};
extern saveinfo_t savegameinfo[MAXSAVEGAMES];
extern INT32 saveSlotSelected;
// Set by the ultimate-mode cheat: the unsaved slot then offers ultimate mode.
extern boolean ultimate_selectable;

// Reads what the slot screen shows of every slot file.
void M_ReadSaveStrings();
// Reads one slot file's summary.
saveinfo_t M_ReadSaveSlot(INT32 slot);
void M_DrawLoad();
void M_HandleLoadSave(INT32 key);
void M_ForceSaveSlotSelected(INT32 slot);

// ---- New game and character select ----

// The map a new game starts on (a map number).
extern INT16 startmap;
// The new game was started from a level list.
extern boolean fromlevelselect;
void M_NewGame();
void M_SetupChoosePlayer();
void M_DrawSetupChoosePlayerMenu();
// Drops the wrapped notes of the character entry, rebuilt when drawn.
void M_ClearCharacterNotes();

// A map number a game may start on: 1..1035 with a header and a map lump.
boolean M_IsStartableMap(INT32 mapnum);

// ---- Level lists ----

// 0 servers and map change by game type, 1 level select, 2 record
// attack, 3 Zelkin attack.
extern INT32 levellistmode;
enum { LLM_CREATESERVER = 0, LLM_LEVELSELECT, LLM_RECORDATTACK, LLM_ZELKINATTACK };
// The level-select list number.
extern INT32 maplistoption;

INT32 M_CountLevelsToShowInList();
// Points "nextmap" at the first listed map; false when the list is empty.
boolean M_PrepareLevelSelect();
void M_LoadGameLevelSelect(INT32 choice);
void M_CustomLevelSelect(INT32 choice);
void M_CustomWarp(INT32 choice);
void M_LevelSelectWarp(INT32 choice);
void M_DrawLevelSelectMenu();
void M_DrawServerMenu();
// The level picture of a map ("<map>P", or "BLANKLVL"), drawn at half
// scale centred on (x, y).
void M_DrawLevelPicture(INT32 mapnum, INT32 x, INT32 y);

// ---- The multiplayer menus ----

extern menu_t MP_MainDef;
void M_SetupMultiPlayer(INT32 choice);
void M_SetupMultiPlayer2(INT32 choice);
// "serversort": the order of the server browser.
extern consvar_t cv_serversort;
// The change routines of "nextmap", "newgametype" and "dummymares".
void Nextmap_OnChange();
void Newgametype_OnChange();
void Dummymares_OnChange();
