// Controls and key bindings: the 40 game controls, each bound to up to two
// key codes per local player, and the key names.
#pragma once

#include <cstdio>

#include "qtypes.h"

inline constexpr INT32 NUM_GAMECONTROLS = 40;
inline constexpr INT32 NUMINPUTS = 484;  // key codes 0..483

// The first player's bindings: two key codes per control, 0 = none.
extern INT32 gamecontrol[NUM_GAMECONTROLS][2];

// Key code of a key name: a single character, a name of the key-name table
// or "KEY" and a number; 0 when the text names no key.
INT32 G_KeyStringtoNum(const char *keystr);
// Name of a key code, in a buffer the next call overwrites.
const char *G_KeynumToString(INT32 keynum);

// A player's joystick input settings.
struct JoyType_t {
  INT32 bJoyNeedPoll;   // the stick must be polled for its state
  INT32 bGamepadStyle;  // axes are reported as -1, 0 or 1 only
};
extern JoyType_t Joystick, Joystick2;

// ---- The game controls and their bindings.
// Control numbers (index into gamecontrol and gamecontrolname).
enum gamecontrols_e : INT32 {
  gc_null = 0,
  gc_forward,
  gc_backward,
  gc_strafeleft,
  gc_straferight,
  gc_turnleft,
  gc_turnright,
  gc_weaponnext,
  gc_weaponprev,
  gc_wepslot1,  // "weapon1" .. "weapon10" are gc_wepslot1 + 0..9
  gc_wepslot10 = gc_wepslot1 + 9,
  gc_fire,
  gc_firenormal,
  gc_tossflag,
  gc_use,
  gc_camtoggle,
  gc_camleft,
  gc_camright,
  gc_camreset,
  gc_lookup,
  gc_lookdown,
  gc_centerview,
  gc_mouseaiming,
  gc_talkkey,
  gc_teamkey,
  gc_scores,
  gc_jump,
  gc_console,
  gc_pause,
  gc_custom1,
  gc_custom2,
  gc_custom3,
};
static_assert(gc_jump == 34 && gc_console == 35 && gc_custom3 == NUM_GAMECONTROLS - 1);

// The controls' names as "setcontrol" and the configuration file use them.
extern const char *const gamecontrolname[NUM_GAMECONTROLS];
// The second local player's bindings.
extern INT32 gamecontrolbis[NUM_GAMECONTROLS][2];

// Held keys (gamekeydown, in g_game.h) and the motion since the last
// ticcmd: the first and second mouse (scaled by the sensitivity) and both
// joysticks' four axis pairs.
extern INT32 mousex, mousey, mlooky, mouse2x, mouse2y, mlook2y;
extern INT32 joyxmove[4], joyymove[4], joy2xmove[4], joy2ymove[4];

// Double-click detection of one button: steps since the last counted
// change, the last state, and the presses counted.
struct dclick_t {
  UINT8 time;
  UINT8 state;
  UINT8 clicks;
};
extern dclick_t mousedclicks[8], joydclicks[48], mouse2dclicks[8], joy2dclicks[48];

// First key numbers of the button groups and their double clicks.
inline constexpr INT32 KEY_MOUSE1 = 256;
inline constexpr INT32 KEY_DBLMOUSE1 = 312;
inline constexpr INT32 KEY_DBLJOY1 = 320;
inline constexpr INT32 KEY_2MOUSE1 = 368;
inline constexpr INT32 KEY_DBL2MOUSE1 = 424;
inline constexpr INT32 KEY_DBL2JOY1 = 432;
inline constexpr INT32 KEY_MOUSEWHEELUP = 480;
inline constexpr INT32 KEY_F12 = 216;

// True when either of the two keys of the control is held.
boolean G_ControlDown(const INT32 (*table)[2], INT32 control);

struct event_t;
// Updates held keys, motion and double clicks from one event.
void G_MapEventsToControls(event_t *ev);
// One step of double-click detection; true on the second counted press.
boolean G_CheckDoubleClick(UINT8 state, dclick_t *dt);
// Unbinds both keys of the control.
void G_ClearControlKeys(INT32 (*setupcontrols)[2], INT32 control);
// With one control per key, unbinds the key from every control of both
// players.
void G_CheckDoubleUsage(INT32 keynum);
// Releases every held key, both joysticks' axes and both mice's motion.
void G_ClearHeldInput();

// The "setcontrol" and "setcontrol2" commands.
void Command_Setcontrol_f();
void Command_Setcontrol2_f();

struct event_t;
// The game's own event handling; the last responder of the event chain.
boolean G_Responder(event_t *ev);
// Per engine key code: held down.
extern boolean gamekeydown[NUMINPUTS];
// Resets the key bindings to their defaults.
void G_Controldefault();
// Writes the setcontrol and setcontrol2 lines of the configuration file.
void G_SaveKeySetting(FILE *f);
