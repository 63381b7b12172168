// The menu system.
#pragma once

#include "qtypes.h"

struct event_t;

// The menu's event handler; true when the event was eaten.
boolean M_Responder(event_t *ev);

struct consvar_t;

extern consvar_t cv_nextmap;
extern consvar_t cv_chooseskin;
extern consvar_t cv_newgametype;

// Whether a map belongs in the level list of the current menu.
boolean M_CanShowLevelInList(INT32 mapnum, INT32 gt);

// Non-zero while a menu is open.
extern boolean menuactive;

// "allcaps": the console draws its text upper-case when on.
extern consvar_t cv_allcaps;

// The menu's sound switches: effects, digital music and MIDI music off.
extern boolean sound_disabled;
extern boolean digital_disabled;
extern boolean music_disabled;

// Answers the quit question; 'y' quits the program.
void M_QuitResponse(INT32 ch);

// The menus show or hide the screenshot and movie items that apply.
void Screenshot_option_Onchange();
void Moviemode_mode_Onchange();
// Registers the menu's variables and prepares the menus.
void M_Init();
// Draws the open menu over everything.
void M_Drawer();
// A plain box behind `lines` lines of `width` characters at (x, y).
void M_DrawTextBox(INT32 x, INT32 y, INT32 width, INT32 lines);

// Kinds of message box.
enum menumessagetype_t : INT32 { MM_NOTHING = 0, MM_YESNO = 2, MM_EVENTHANDLER = 4 };
// Shows a message box the user must acknowledge; routine gets the key.
void M_StartMessage(const char *string, void (*routine)(INT32), menumessagetype_t itemtype);
// The menu's per-tic work.
void M_Ticker();
// Sorts the server list as the server menu shows it.
void M_SortServerList();
// Opens the main menu.
void M_StartControlPanel();
// Ends a record-attack or Zelkin-attack run and returns to its menu.
void M_EndModeAttackRun();
// Closes the menus; with callexitmenufunc the open menu may refuse.
void M_ClearMenus(boolean callexitmenufunc);

// ---- Menu items ----

// One item of a menu: its status word (kind and display bits), graphic,
// label, what it does, and its placement or private number.
struct menuitem_t {
  UINT16 status;
  const char *patch;
  const char *text;
  void *itemaction;
  UINT16 alphaKey;
};

// Status bits the character entries use.
inline constexpr UINT16 MI_CALL = 0x0000;
inline constexpr UINT16 MI_SPACE = 0x000A;
inline constexpr UINT16 MI_GRAYPATCH = 0x0070;

// ---- Character-select entries ----

inline constexpr INT32 MAXCHARACTERSLOTS = 32;

// An entry of the character-select menu: shown (MI_CALL) or hidden and
// drawn grey (MI_SPACE | MI_GRAYPATCH). Entries 0..3 start shown.
extern menuitem_t PlayerMenu[MAXCHARACTERSLOTS];

// What the character-select menu shows for an entry.
struct description_t {
  char notes[441];     // the description text
  char picname[8];     // a picture lump; not terminated when 8 long; empty: the skin's own
  char skinname[34];   // lower case; a skin, or "player&companion"
};
extern description_t description[MAXCHARACTERSLOTS];
