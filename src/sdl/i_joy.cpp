// Joysticks through SDL's joystick subsystem. Only the first stick's buttons
// and axes arrive as SDL events; the hats of both sticks are polled.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console.h"
#include "cvar.h"
#include "d_event.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_input.h"
#include "i_joy.h"
#include "i_system.h"
#include "m_argv.h"

// Turns the state of up to two joysticks into key and joystick events. Each stick's globals are
// bundled in a stick_t, so one set of helpers serves both, and device calls go through the
// joydevice table. InitStick opens the stick its console variable names; after that, hats are
// compared with the last poll, while the first stick's buttons and axes come in through the event
// functions at the end. Both sticks share one SDL subsystem, which ShutdownStick quits only when
// neither started flag is set.
SDLJoyInfo_t JoyInfo = {nullptr, -1, 0, 1, 0, 0, 0};
SDLJoyInfo_t JoyInfo2 = {nullptr, -1, 0, 1, 0, 0, 0};

// A set flag means the stick counts as a user of the shared subsystem. It can be 1 with no device
// open, so code that touches the device must check dev as well.
INT32 joystick_started = 0, joystick2_started = 0;
UINT64 lastjoyhats = 0, lastjoy2hats = 0;
UINT64 lastjoybuttons = 0, lastjoy2buttons = 0;

// ---- SDL as the device.

namespace {

boolean SdlWasInit() { return SDL_WasInit(SDL_INIT_JOYSTICK) != 0; }
boolean SdlInit() { return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0; }
void SdlQuit() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }
INT32 SdlCount() { return SDL_NumJoysticks(); }
const char *SdlName(INT32 index) { return SDL_JoystickName(index); }
void *SdlOpen(INT32 index) { return SDL_JoystickOpen(index); }
void SdlClose(void *dev) { SDL_JoystickClose(static_cast<SDL_Joystick *>(dev)); }
INT32 SdlNumAxes(void *dev) { return SDL_JoystickNumAxes(static_cast<SDL_Joystick *>(dev)); }
INT32 SdlNumButtons(void *dev) { return SDL_JoystickNumButtons(static_cast<SDL_Joystick *>(dev)); }
INT32 SdlNumHats(void *dev) { return SDL_JoystickNumHats(static_cast<SDL_Joystick *>(dev)); }
INT32 SdlNumBalls(void *dev) { return SDL_JoystickNumBalls(static_cast<SDL_Joystick *>(dev)); }
UINT8 SdlHat(void *dev, INT32 hat) { return SDL_JoystickGetHat(static_cast<SDL_Joystick *>(dev), hat); }
void SdlUpdate() { SDL_JoystickUpdate(); }
const char *SdlError() { return SDL_GetError(); }

}  // namespace

const joydevice_t sdljoydevice = {SdlWasInit, SdlInit,       SdlQuit,    SdlCount,    SdlName,
                                  SdlOpen,    SdlClose,      SdlNumAxes, SdlNumButtons, SdlNumHats,
                                  SdlNumBalls, SdlHat,       SdlUpdate,  SdlError};
// A writable copy of the SDL table; replacing its entries redirects the stick code without
// changing sljoydevice's constant original.
joydevice_t joydevice = sdljoydevice;

// ---- What differs between the two sticks.

struct stick_t {
  // The members are references, so a stick_t passed by value or const still writes to the globals
  // of its stick.
  SDLJoyInfo_t &info;
  INT32 &started;
  UINT64 &lasthats;
  UINT64 &lastbuttons;
  consvar_t &var;
  consvar_t &scalevar;
  JoyType_t &joy;
  INT32 keybase;      // first button key code
  INT32 eventtype;    // ev_joystick or ev_joystick2
  const char *label;  // "Joystick" or "Joystick2"
};

namespace {

stick_t First() {
  return {JoyInfo, joystick_started, lastjoyhats, lastjoybuttons, cv_usejoystick, cv_joyscale,
          Joystick, KEY_JOY1, ev_joystick, "Joystick"};
}
stick_t Second() {
  return {JoyInfo2, joystick2_started, lastjoy2hats, lastjoy2buttons, cv_usejoystick2, cv_joyscale2,
          Joystick2, KEY_2JOY1, ev_joystick2, "Joystick2"};
}

const char *DeviceName(INT32 index) {
  const char *name = joydevice.Name(index);
  // The result goes to %s and strncpy, neither of which may be given null.
  return name ? name : "";
}

void Post(INT32 type, INT32 data1, INT32 data2 = 0, INT32 data3 = 0) {
  event_t ev{type, data1, data2, data3};
  D_PostEvent(&ev);
}

}  // namespace

void JoyReset(SDLJoyInfo_t *JoySet) {
  if (JoySet->dev) joydevice.Close(JoySet->dev);
  JoySet->dev = nullptr;
  JoySet->oldjoy = -1;
  JoySet->axises = JoySet->buttons = JoySet->hats = JoySet->balls = 0;
}

namespace {

void ListSticks() {
  const INT32 count = joydevice.Count();
  for (INT32 i = 0; i < count; i++) CONS_Printf("#%d/(%s)\n", i + 1, DeviceName(i));
}

// Also runs at the start of InitStick, so it must work for a stick that was never opened.
void ShutdownStick(const stick_t &s) {
  s.lasthats = 0;
  s.lastbuttons = 0;
  // Everything the stick held is let go, and its axes centre.
  for (INT32 key = s.keybase; key < s.keybase + JOYKEYCODES; key++) Post(ev_keyup, key);
  // One event per axis pair, 0 to 3, with both positions left at their default of 0.
  for (INT32 pair = 0; pair < JOYAXISSET / 2; pair++) Post(s.eventtype, pair);

  // The flag must be cleared before the test below, or this stick would itself keep the subsystem
  // up.
  s.started = 0;
  JoyReset(&s.info);

  if (!joystick_started && !joystick2_started && joydevice.WasInit()) {
    joydevice.Quit();
    if (s.var.value == 0) {
      if (&s.info == &JoyInfo)
        I_OutputMsg("I_Joystick: SDL's Joystick system has been shutdown\n");
      else if (debugfile)
        std::fprintf(debugfile, "I_Joystick2: SDL's Joystick system has been shutdown\n");
    }
  }
}

}  // namespace

void I_ShutdownJoystick() { ShutdownStick(First()); }
void I_ShutdownJoystick2() { ShutdownStick(Second()); }

namespace {

void InitStick(const stick_t &s, const stick_t &other) {
  ShutdownStick(s);
  // The old stick is already released here, so choosing "0" simply leaves it off.
  if (!s.var.string || std::strcmp(s.var.string, "0") == 0 || M_CheckParm("-nojoy")) return;

  // Text that is not a number gives 0, which leads to the listing below instead of an open.
  const INT32 n = std::atoi(s.var.string);
  if (other.started) {
    JoyReset(&s.info);
  } else {
    if (!joydevice.Init()) {
      CONS_Printf("Couldn't initialize joystick: %s\n", joydevice.ErrorText());
      // For the first stick this also stops its button and axis events, since FromFirstStick
      // compares against this value.
      s.var.value = 0;
      return;
    }
    if (n > joydevice.Count()) {
      CONS_Printf("Cannot use joystick #%d/(%s), it doesn't exist\n", n, s.var.string);
      ListSticks();
      // Init succeeded but the other stick is not started, so this shuts the subsystem down again.
      ShutdownStick(s);
      s.var.value = 0;
      return;
    }
  }

  const INT32 count = joydevice.Count();
  if (n <= 0 || count <= 0) {
    if (count > 0) {
      CONS_Printf("Found %d joysticks on this system\n", count);
      ListSticks();
    } else {
      CONS_Printf("Found no joysticks on this system\n");
    }
    // No device is opened, but the stick counts as started, which keeps the subsystem up. PollHats
    // skips it because dev is null.
    s.started = 1;
    s.info.oldjoy = n;
    return;
  }
  // With the subsystem kept up by the other stick, a number beyond the
  // sticks present must still not be opened.
  if (n > count) {
    CONS_Printf("Cannot use joystick #%d/(%s), it doesn't exist\n", n, s.var.string);
    ListSticks();
    s.var.value = 0;
    return;
  }

  // The setting counts sticks from 1, the device calls from 0.
  s.info.dev = joydevice.Open(n - 1);
  CONS_Printf("%s: %s\n", s.label, DeviceName(n - 1));
  if (!s.info.dev) {
    CONS_Printf("Couldn't open %s: %s\n", &s.info == &JoyInfo ? "joystick" : "joystick2", joydevice.ErrorText());
    ShutdownStick(s);
    s.var.value = 0;
    return;
  }

  // The unclamped count is kept for the error test on -1 below.
  const INT32 axes = joydevice.NumAxes(s.info.dev);
  s.info.axises = std::min(axes, JOYAXISSET);
  s.info.buttons = std::min(joydevice.NumButtons(s.info.dev), JOYBUTTONS);
  s.info.hats = std::min(joydevice.NumHats(s.info.dev), JOYHATS);
  s.info.balls = joydevice.NumBalls(s.info.dev);
  if (axes == -1) {
    s.var.value = 0;
    return;
  }
  s.started = 1;
  s.info.oldjoy = n;
}

}  // namespace

void I_InitJoystick() { InitStick(First(), Second()); }
void I_InitJoystick2() { InitStick(Second(), First()); }

void I_ShutdownInput() {
  if (!joydevice.WasInit()) return;
  // The devices are closed before the subsystem that owns them quits. Unlike ShutdownStick, this
  // posts no key releases or centred axes.
  JoyReset(&JoyInfo);
  JoyReset(&JoyInfo2);
  joystick_started = joystick2_started = 0;
  joydevice.Quit();
}

namespace {

void ApplyScale(const stick_t &s) {
  // A scale setting of 0 selects gamepad style, where SDLJoyAxis reports only -1, 0 or 1; the
  // stored scale then becomes 1.
  s.joy.bGamepadStyle = s.scalevar.value == 0 ? 1 : 0;
  s.info.scale = s.scalevar.value == 0 ? 1 : s.scalevar.value;
}

}  // namespace

void I_JoyScale() { ApplyScale(First()); }
void I_JoyScale2() { ApplyScale(Second()); }

INT32 SDLJoyAxis(INT32 axis, INT32 which) {
  const INT32 v = axis / 32;  // -1024..1023, truncated toward zero
  const SDLJoyInfo_t *info;
  const JoyType_t *joy;
  if (which == ev_joystick) {
    info = &JoyInfo;
    joy = &Joystick;
  } else if (which == ev_joystick2) {
    info = &JoyInfo2;
    joy = &Joystick2;
  } else {
    return v;
  }
  // The stick must pass about half its travel: raw 16383 gives 511 and reports 0, raw 16384 gives
  // 512 and reports 1.
  if (joy->bGamepadStyle) return v < -511 ? -1 : v > 511 ? 1 : 0;
  if (info->scale <= 1) return v;
  // Rounds toward zero to a multiple of the scale. With scale 256, 700 becomes 512 and -700
  // becomes -512, and anything nearer the centre than 256 becomes 0.
  return (v / info->scale) * info->scale;
}

namespace {

// SDL's hat position as our direction bits: up, down, left, right.
UINT64 HatBits(UINT8 pos) {
  // SDL orders its bits up, right, down, left, so they cannot be copied over. A diagonal sets two
  // bits: up and right, 3 in SDL, becomes 9.
  UINT64 bits = 0;
  if (pos & SDL_HAT_UP) bits |= 1;
  if (pos & SDL_HAT_DOWN) bits |= 2;
  if (pos & SDL_HAT_LEFT) bits |= 4;
  if (pos & SDL_HAT_RIGHT) bits |= 8;
  return bits;
}

void PollHats(const stick_t &s) {
  if (!s.started || !s.info.dev) return;
  UINT64 held = 0;
  // Each hat takes four bits, hat 0 lowest. Hat 1 held left gives 4 << 4 = 64, which is bit 6.
  for (INT32 h = s.info.hats - 1; h >= 0; h--) held |= HatBits(joydevice.Hat(s.info.dev, h)) << (4 * h);
  if (held == s.lasthats) return;
  // Only directions that differ are posted. Going from up (1) to up and right (9) leaves 8, so
  // right goes down and up stays held without a repeat.
  const UINT64 changed = held ^ s.lasthats;
  s.lasthats = held;
  for (INT32 i = 0; i < 4 * JOYHATS; i++) {
    if (!(changed & (UINT64{1} << i))) continue;
    // Hat codes follow the button codes: bit 6 on the first stick is 264 + 32 + 6 = 302.
    Post((held & (UINT64{1} << i)) ? ev_keydown : ev_keyup, s.keybase + JOYBUTTONS + i);
  }
}

}  // namespace

void I_GetJoystickEvents() { PollHats(First()); }
void I_GetJoystick2Events() { PollHats(Second()); }

void I_PollJoysticks() {
  if (!joydevice.WasInit()) return;
  // The hat reads below return the state as of the last update, so this must come first.
  joydevice.Update();
  I_GetJoystickEvents();
  I_GetJoystick2Events();
}

// ---- Queries for the menus: the subsystem runs only for the query when no
// stick keeps it up.

namespace {

bool StartForQuery(bool &startedhere) {
  // Tells the caller whether it must quit the subsystem afterwards; one that was already up is
  // left running.
  startedhere = false;
  if (joydevice.WasInit()) return true;
  if (!joydevice.Init()) return false;
  startedhere = true;
  return true;
}

}  // namespace

INT32 I_NumJoys() {
  bool startedhere;
  if (!StartForQuery(startedhere)) return 0;
  const INT32 count = joydevice.Count();
  if (startedhere) joydevice.Quit();
  return count;
}

const char *I_GetJoyName(INT32 joyindex) {
  static std::array<char, 256> joyname;
  bool startedhere;
  if (!StartForQuery(startedhere)) return "NA";
  // An index outside the sticks present returns this empty name.
  joyname[0] = '\0';
  if (joyindex >= 1 && joyindex <= joydevice.Count()) {
    // The name is copied before the subsystem may quit, so the result does not depend on the
    // device's own string.
    std::strncpy(joyname.data(), DeviceName(joyindex - 1), joyname.size() - 1);
    joyname.back() = '\0';
  }
  if (startedhere) joydevice.Quit();
  return joyname.data();
}

// ---- The first stick's SDL events.

namespace {

// Devices count from 0 and the setting from 1, so a setting of 0 matches no device.
bool FromFirstStick(INT32 device) { return device + 1 == cv_usejoystick.value; }

}  // namespace

void I_JoyAxisEvent(INT32 device, INT32 axis, INT32 value) {
  if (!FromFirstStick(device) || axis < 0 || axis >= JOYAXISSET) return;
  const INT32 pos = SDLJoyAxis(value, ev_joystick);
  const bool horizontal = axis % 2 == 0;
  // Even axes are the horizontal half of a pair, odd ones the vertical. Axis 3 posts pair 1 with
  // its position in the last field, and the other half is marked unchanged because the event
  // covers one axis.
  Post(ev_joystick, axis / 2, horizontal ? pos : JOYAXIS_UNCHANGED, horizontal ? JOYAXIS_UNCHANGED : pos);
}

void I_JoyButtonEvent(INT32 device, INT32 button, boolean down) {
  // The upper limit keeps button codes from running into the hat codes, which start at KEY_JOY1 +
  // 32.
  if (!FromFirstStick(device) || button < 0 || button >= JOYBUTTONS) return;
  Post(down ? ev_keydown : ev_keyup, KEY_JOY1 + button);
}
