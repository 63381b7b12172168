// Controls and key bindings: the 40 game controls, each bound to up to two
// key codes per local player, and the key names.
#pragma once

#include "qtypes.h"

inline constexpr INT32 NUM_GAMECONTROLS = 40;
inline constexpr INT32 NUMINPUTS = 484;  // key codes 0..483

// Control numbers the engine core looks at.
enum : INT32 { gc_console = 35 };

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

// "setcontrol" and "setcontrol2": bind keys to a control.
void Command_Setcontrol_f();
void Command_Setcontrol2_f();
