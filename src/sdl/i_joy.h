// Joysticks: up to two sticks, one per local player, opened through SDL's
// joystick subsystem; buttons and hat directions become key events, axes
// become joystick events with scaled positions.
#pragma once

#include "qtypes.h"

// Axes, buttons and hats used per stick.
inline constexpr INT32 JOYAXISSET = 8;
inline constexpr INT32 JOYBUTTONS = 32;
inline constexpr INT32 JOYHATS = 4;

// Key codes of the sticks' buttons and hat directions. Hat h, direction d
// (0 up, 1 down, 2 left, 3 right) is at KEY_HAT1 + 4h + d.
inline constexpr INT32 KEY_JOY1 = 264;
inline constexpr INT32 KEY_HAT1 = KEY_JOY1 + JOYBUTTONS;       // 296
inline constexpr INT32 KEY_2JOY1 = 376;
inline constexpr INT32 KEY_2HAT1 = KEY_2JOY1 + JOYBUTTONS;     // 408
inline constexpr INT32 JOYKEYCODES = JOYBUTTONS + 4 * JOYHATS; // 48 per stick

// One stick as the game uses it.
struct SDLJoyInfo_t {
  void *dev;       // the open device, or null
  INT32 oldjoy;    // 1-based stick number in use; -1 when none is open
  INT32 axises;    // at most JOYAXISSET
  INT32 scale;     // reported positions are multiples of this, at least 1
  INT32 buttons;   // at most JOYBUTTONS
  INT32 hats;      // at most JOYHATS
  INT32 balls;     // counted only
};
extern SDLJoyInfo_t JoyInfo, JoyInfo2;

extern INT32 joystick_started, joystick2_started;
extern UINT64 lastjoyhats, lastjoy2hats;
extern UINT64 lastjoybuttons, lastjoy2buttons;

// The device calls the stick layer makes, SDL's by default. Tests put a
// simulated device here (no stick exists on a build machine).
struct joydevice_t {
  boolean (*WasInit)();
  boolean (*Init)();    // false on failure (the error text from ErrorText)
  void (*Quit)();
  INT32 (*Count)();
  const char *(*Name)(INT32 index);  // null when unknown
  void *(*Open)(INT32 index);
  void (*Close)(void *dev);
  INT32 (*NumAxes)(void *dev);       // -1 on error
  INT32 (*NumButtons)(void *dev);
  INT32 (*NumHats)(void *dev);
  INT32 (*NumBalls)(void *dev);
  UINT8 (*Hat)(void *dev, INT32 hat);  // SDL's hat bits: 1 up, 2 right, 4 down, 8 left
  void (*Update)();
  const char *(*ErrorText)();
};
extern joydevice_t joydevice;
extern const joydevice_t sdljoydevice;

void I_InitJoystick();
void I_InitJoystick2();
void I_ShutdownJoystick();
void I_ShutdownJoystick2();
// Closes the joysticks and SDL's joystick subsystem.
void I_ShutdownInput();
void I_JoyScale();
void I_JoyScale2();
// Posts the changes of the sticks' hats since the last poll.
void I_GetJoystickEvents();
void I_GetJoystick2Events();
// Both sticks' hats, after the device state was refreshed; nothing while the
// joystick subsystem is down.
void I_PollJoysticks();

INT32 I_NumJoys();
// The name of the 1-based stick; valid until the next call.
const char *I_GetJoyName(INT32 joyindex);

// A raw axis position (-32768..32767) scaled for the stick of the event type.
INT32 SDLJoyAxis(INT32 axis, INT32 which);
// Closes the device and forgets it; the scale stays.
void JoyReset(SDLJoyInfo_t *JoySet);

// The first stick's SDL events: device index, axis or button and value.
void I_JoyAxisEvent(INT32 device, INT32 axis, INT32 value);
void I_JoyButtonEvent(INT32 device, INT32 button, boolean down);
