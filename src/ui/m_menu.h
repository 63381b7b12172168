// The menu system: menus as tables of items, opened over every screen but
// the story screens, driven by the event responder and drawn last.
#pragma once

#include <cstddef>

#include "qtypes.h"

struct event_t;
struct consvar_t;
struct menu_t;

// The menu's event handler; true when the event was eaten.
boolean M_Responder(event_t *ev);

extern consvar_t cv_nextmap;
extern consvar_t cv_chooseskin;
extern consvar_t cv_newgametype;

// Whether a map (index = map number - 1) belongs in the level list of the
// current list mode, for the game type gt (-1: any).
boolean M_CanShowLevelInList(INT32 mapnum, INT32 gt);

// Non-zero while a menu is open.
extern boolean menuactive;

// "allcaps": the console draws its text upper-case when on.
extern consvar_t cv_allcaps;

// The menu's sound switches: effects, digital music and MIDI music off.
extern boolean sound_disabled;
extern boolean digital_disabled;
extern boolean music_disabled;

// Answers the quit question: 'y' and Enter quit the program.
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

// Kinds of message box: closed by a key, a yes/no question whose routine
// gets the key, or a box whose routine gets every event whole.
enum menumessagetype_t : INT32 { MM_NOTHING = 0, MM_YESNO = 1, MM_EVENTHANDLER = 2 };
// Shows a message box the user must acknowledge; routine gets the key.
void M_StartMessage(const char *string, void (*routine)(INT32), menumessagetype_t itemtype);
// The same for a box whose routine reads the events themselves.
void M_StartMessage(const char *string, void (*routine)(event_t *), menumessagetype_t itemtype);
// A box without a routine.
void M_StartMessage(const char *string, std::nullptr_t, menumessagetype_t itemtype);
// Leaves the message box for the menu it was opened over.
void M_StopMessage(INT32 choice);
// The menu's per-tic work.
void M_Ticker();
// Sorts the server list as the server menu shows it.
void M_SortServerList();
// Opens the menu at the entry point that fits the game.
void M_StartControlPanel();
// Ends a record-attack or Zelkin-attack run and returns to its menu.
void M_EndModeAttackRun();
// Closes the menus; with callexitmenufunc the open menu may refuse.
void M_ClearMenus(boolean callexitmenufunc);
// Switches to another menu (its quit routine may refuse).
void M_SetupNextMenu(menu_t *menudef);

// ---- Menu items ----

// What an item does, by kind: a routine given a number (the item or the
// key), a routine given the event itself (the raw message box), a menu to
// open or a variable to step. Each is reached only through its own type.
struct itemaction_t {
  enum kind_t : UINT8 { NONE, ROUTINE, EVENTROUTINE, MENU, CVAR };

  constexpr itemaction_t() : routine_(nullptr) {}
  constexpr itemaction_t(std::nullptr_t) : routine_(nullptr) {}
  constexpr itemaction_t(void (*routine)(INT32)) : kind_(ROUTINE), routine_(routine) {}
  constexpr itemaction_t(void (*routine)(event_t *)) : kind_(EVENTROUTINE), eventroutine_(routine) {}
  constexpr itemaction_t(menu_t *menu) : kind_(MENU), menu_(menu) {}
  constexpr itemaction_t(consvar_t *cvar) : kind_(CVAR), cvar_(cvar) {}

  kind_t kind() const { return kind_; }
  // Each is null unless the action is of that kind (and may be null even
  // then).
  void (*Routine() const)(INT32) { return kind_ == ROUTINE ? routine_ : nullptr; }
  void (*EventRoutine() const)(event_t *) { return kind_ == EVENTROUTINE ? eventroutine_ : nullptr; }
  menu_t *Menu() const { return kind_ == MENU ? menu_ : nullptr; }
  consvar_t *Cvar() const { return kind_ == CVAR ? cvar_ : nullptr; }

 private:
  kind_t kind_ = NONE;
  union {
    void (*routine_)(INT32);
    void (*eventroutine_)(event_t *);
    menu_t *menu_;
    consvar_t *cvar_;
  };
};

// One item of a menu: its status word (kind and display bits), graphic,
// label, what it does, and its placement or private number.
struct menuitem_t {
  UINT16 status;
  const char *patch;
  const char *text;
  itemaction_t itemaction;
  UINT16 alphaKey;
};

// One menu: its title picture, items, the menu Escape returns to (none:
// Escape closes), its drawer, origin, the item the cursor comes back to,
// and a routine that may refuse leaving it.
struct menu_t {
  const char *titlepatch;
  INT16 numitems;
  menu_t *prevMenu;
  menuitem_t *menuitems;
  void (*drawroutine)();
  INT16 x, y;
  INT16 lastOn;
  boolean (*quitroutine)();
};

// ---- Item status bits ----

// What Enter and the arrows do.
inline constexpr UINT16 MI_KINDMASK = 0x000E;
inline constexpr UINT16 MI_CALL = 0x0000;        // Enter calls the routine with the item number
inline constexpr UINT16 MI_ARROWS = 0x0002;      // Left calls it with 0, Right and Enter with 1
inline constexpr UINT16 MI_KEYHANDLER = 0x0004;  // every key goes to the routine
inline constexpr UINT16 MI_SUBMENU = 0x0006;     // Enter opens the menu
inline constexpr UINT16 MI_CVAR = 0x0008;        // Left, Right and Enter step the variable
inline constexpr UINT16 MI_SPACE = 0x000A;       // the cursor skips it
inline constexpr UINT16 MI_MSGHANDLER = 0x000C;  // the message box's item (exactly this value)

// How the item is drawn.
inline constexpr UINT16 MI_DISPLAYMASK = 0x00F0;
inline constexpr UINT16 MI_NOTHING = 0x0000;
inline constexpr UINT16 MI_PATCH = 0x0010;
inline constexpr UINT16 MI_STRING = 0x0020;
inline constexpr UINT16 MI_WHITESTRING = 0x0030;
inline constexpr UINT16 MI_BIGSPACE = 0x0040;
inline constexpr UINT16 MI_SMALLSPACE = 0x0050;
inline constexpr UINT16 MI_CONTROLSTRING = 0x0060;
inline constexpr UINT16 MI_GRAYPATCH = 0x0070;
inline constexpr UINT16 MI_THERMO = 0x0080;
inline constexpr UINT16 MI_TRANSTEXT = 0x0090;
inline constexpr UINT16 MI_TRANSTEXT2 = 0x00A0;
inline constexpr UINT16 MI_HEADERTEXT = 0x00B0;
inline constexpr UINT16 MI_QUESTIONMARKS = 0x00C0;

inline constexpr UINT16 MI_CENTER = 0x0100;  // a patch item is centred

// How a variable item shows and steps its value.
inline constexpr UINT16 MI_CVARTYPEMASK = 0x0E00;
inline constexpr UINT16 MI_CV_NORMAL = 0x0000;
inline constexpr UINT16 MI_CV_SLIDER = 0x0200;
inline constexpr UINT16 MI_CV_STRING = 0x0400;
inline constexpr UINT16 MI_CV_NOPRINT = 0x0600;
inline constexpr UINT16 MI_CV_NOMOD = 0x0800;
inline constexpr UINT16 MI_CV_INVISSLIDER = 0x0A00;

// Call and submenu items refused in a modified game.
inline constexpr UINT16 MI_NOTMODIFIED = 0x0200;

// The combined values the tables use.
inline constexpr UINT16 MI_HIDDEN = MI_SPACE | MI_GRAYPATCH;        // 0x7A
inline constexpr UINT16 MI_GREYED = MI_SPACE | MI_TRANSTEXT;        // 0x9A
inline constexpr UINT16 MI_HEADING = MI_SPACE | MI_HEADERTEXT;      // 0xBA
inline constexpr UINT16 MI_LOCKED = MI_SPACE | MI_QUESTIONMARKS;    // 0xCA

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

// Picks the character of a character-select entry and starts the game.
void M_ChoosePlayer(INT32 choice);
