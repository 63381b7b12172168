// SDL's events into engine events: keys, the mouse (relative motion by
// warping the pointer back to the window centre, never by grabbing),
// buttons and the wheel, focus, quit requests, resizes and uncovering.
#include <SDL.h>

#include <cstring>

#include "d_event.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "cvar.h"
#include "g_game.h"
#include "g_input.h"
#include "i_joy.h"
#include "i_sound.h"
#include "i_system.h"
#include "i_video.h"
#include "m_menu.h"
#include "screen.h"
#include "v_video.h"

// Drains SDL's event queue and turns what it finds into posted engine events or direct changes to
// game state. I_OsPolling is the entry that polls the input sources; it ends in I_GetEvent, which
// passes events to HandleEvent for dispatch by type. Mouse handlers share one usability test, and
// motion relies on WarpToCentre keeping the pointer away from the window's edges. Nothing is read
// from the queue until graphics_started is set.
INT32 sdlquit = 0;

namespace {

// The first focus gain and the first I_StartupMouse call just clear their flags, so the pointer is
// not moved at those moments.
bool firsttimeonfocus = true;
bool firsttimeonmouse = true;

// Engine key codes of the mouse wheel.
constexpr INT32 KEY_WHEEL1UP = 480;
constexpr INT32 KEY_WHEEL1DOWN = 481;

// Keypad 0..9 in SDL's order.
constexpr INT32 KEYPAD_DIGITS[10] = {210, 207, 208, 209, 203, 204, 205, 199, 200, 201};

}  // namespace

struct keymap_t {
  INT32 sdl, engine;
};

namespace {

// Searched before the ranges in TranslateKey, so an entry here overrides them: SDLK_PLUS is a
// printable character but yields 61 instead of its own code.
constexpr keymap_t SPECIAL_KEYS[] = {
    {SDLK_BACKSPACE, 8},   {SDLK_TAB, 9},         {SDLK_ESCAPE, 27},     {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},   {SDLK_PAUSE, 255},     {SDLK_KP_EQUALS, 255}, {SDLK_PLUS, 61},
    {SDLK_DELETE, 241},    {SDLK_KP_PERIOD, 211}, {SDLK_KP_DIVIDE, 228}, {SDLK_KP_MULTIPLY, 42},
    {SDLK_KP_MINUS, 202},  {SDLK_KP_PLUS, 206},   {SDLK_UP, 230},        {SDLK_DOWN, 238},
    {SDLK_RIGHT, 235},     {SDLK_LEFT, 233},      {SDLK_INSERT, 240},    {SDLK_HOME, 229},
    {SDLK_END, 237},       {SDLK_PAGEUP, 231},    {SDLK_PAGEDOWN, 239},  {SDLK_F11, 215},
    {SDLK_F12, 216},       {SDLK_NUMLOCK, 197},   {SDLK_CAPSLOCK, 186},  {SDLK_SCROLLOCK, 198},
    {SDLK_RSHIFT, 183},    {SDLK_LSHIFT, 182},    {SDLK_RCTRL, 158},     {SDLK_LCTRL, 157},
    {SDLK_RALT, 185},      {SDLK_LALT, 184},      {SDLK_RMETA, 220},     {SDLK_RSUPER, 220},
    {SDLK_LMETA, 219},     {SDLK_LSUPER, 219},    {SDLK_MENU, 221},
};

// The engine key code of an SDL key; 0 posts nothing.
INT32 TranslateKey(SDLKey sym) {
  // The table comes first, then the contiguous ranges. For example 'a' stays 97, keypad 7 gives
  // 199, and F3 gives 187 + 2 = 189.
  const INT32 key = static_cast<INT32>(sym);
  if (key == 0) return 0;
  for (const keymap_t &k : SPECIAL_KEYS)
    if (k.sdl == key) return k.engine;
  if (key >= 32 && key <= 126) return key;
  if (key >= SDLK_KP0 && key <= SDLK_KP9) return KEYPAD_DIGITS[key - SDLK_KP0];
  if (key >= SDLK_F1 && key <= SDLK_F10) return 187 + (key - SDLK_F1);
  I_OutputMsg("Unknown Keycode %i, Name: %s\n", key, SDL_GetKeyName(sym));
  // Unknown keys are still posted, moved up by 128: code 294 becomes 422.
  return key + 128;
}

// The engine key code of a mouse button; 0 for none.
INT32 TranslateMouseButton(Uint8 button) {
  // SDL numbers the middle button before the right one, the engine the other way round. Buttons 6
  // to 8 follow on as 261 to 263, since 4 and 5 are the wheel.
  switch (button) {
    case SDL_BUTTON_LEFT: return 256;
    case SDL_BUTTON_RIGHT: return 257;
    case SDL_BUTTON_MIDDLE: return 258;
    case SDL_BUTTON_WHEELUP: return KEY_WHEEL1UP;
    case SDL_BUTTON_WHEELDOWN: return KEY_WHEEL1DOWN;
    default: return (button >= 6 && button <= 8) ? 255 + button : 0;
  }
}

// SDL reports the warp as a motion event at the centre, which HandleMotion drops.
void WarpToCentre() { SDL_WarpMouse(realwidth / 2, realheight / 2); }

}  // namespace

void SDLdoUngrabMouse() {
  if (SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON) SDL_WM_GrabInput(SDL_GRAB_OFF);
}

void SDLforceUngrabMouse() {
  // This is the first step of the shut-down sequence, which can run before video was started,
  // hence the test.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WM_GrabInput(SDL_GRAB_OFF);
}

void I_StartupMouse() {
  if (disable_mouse) return;
  if (firsttimeonmouse)
    firsttimeonmouse = false;
  else
    WarpToCentre();
  if (!cv_usemouse.value) SDLdoUngrabMouse();
}

namespace {

bool WindowActive() { return (SDL_GetAppState() & SDL_APPACTIVE) != 0; }

bool MouseUsable() { return !disable_mouse && cv_usemouse.value && WindowActive(); }

void HandleFocus(const SDL_ActiveEvent &active) {
  if (active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) {
    if (active.gain) {
      if (firsttimeonfocus)
        firsttimeonfocus = false;
      else if (cv_usemouse.value)
        I_StartupMouse();
      // Losing focus in a single-player level sets paused, and while that holds the song is not
      // resumed here.
      if (gamestate == GS_LEVEL && !paused) I_ResumeSong(0);
    } else {
      if (!disable_mouse) SDLforceUngrabMouse();
      // A net game runs on, because the other players are still in it.
      if (!netgame && gamestate == GS_LEVEL) paused = true;
      // Keys released while another window has the focus send no key-up here, so without this they
      // would stay held.
      std::memset(gamekeydown, 0, 256 * sizeof gamekeydown[0]);
      if (gamestate == GS_LEVEL) I_PauseSong(0);
    }
  }
  // Centres a pointer that has just entered the window, giving it room to move in each direction.
  if ((active.state & SDL_APPMOUSEFOCUS) && active.gain && MouseUsable()) WarpToCentre();
}

void HandleMotion(const SDL_MouseMotionEvent &motion) {
  if (!MouseUsable()) return;
  const INT32 cx = realwidth / 2, cy = realheight / 2;
  // Without this test a warp would be posted as a movement back to the centre and cancel the
  // player's own.
  if (motion.x == cx && motion.y == cy) return;  // the echo of our own warp

  event_t ev{};
  ev.type = ev_mouse;
  ev.data2 = motion.xrel;
  // SDL's y grows downwards, so it is negated: moving the mouse up by 5 posts 5.
  ev.data3 = -motion.yrel;
  D_PostEvent(&ev);

  // The pointer is warped back when it leaves the middle half of the window. At 640x480 the limits
  // are 320 ± 160 and 240 ± 120, so x = 481 or y = 119 triggers it while x = 480 does not.
  const INT32 qx = cx / 2, qy = realheight / 4;
  if (motion.x < cx - qx || motion.x > cx + qx || motion.y < cy - qy || motion.y > cy + qy) WarpToCentre();
}

void HandleButton(const SDL_MouseButtonEvent &button, bool down) {
  if (!MouseUsable()) return;
  const INT32 key = TranslateMouseButton(button.button);
  if (key == 0) return;
  // SDL sends a wheel notch as a press followed directly by a release. The release is dropped and
  // I_GetEvent clears the key after the queue is drained.
  if (!down && (key == KEY_WHEEL1UP || key == KEY_WHEEL1DOWN)) return;
  event_t ev{};
  ev.type = down ? ev_keydown : ev_keyup;
  ev.data1 = key;
  D_PostEvent(&ev);
}

void HandleResize(const SDL_ResizeEvent &resize) {
  // In these states a new mode is requested as its number plus one, so mode 0 still gives a
  // non-zero request. The surface is reset in the other states too, and a failure there ends the
  // program.
  if (gamestate == GS_LEVEL || gamestate == GS_TITLESCREEN || gamestate == GS_EVALUATION)
    setmodeneeded = VID_GetModeForSize(resize.w, resize.h) + 1;
  if (!I_ResetVideoSurface()) I_Error("Could not reset vidmode: %s\n", SDL_GetError());
}

void HandleEvent(const SDL_Event &sdlev) {
  event_t ev{};
  switch (sdlev.type) {
    case SDL_ACTIVEEVENT: HandleFocus(sdlev.active); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      ev.type = sdlev.type == SDL_KEYDOWN ? ev_keydown : ev_keyup;
      ev.data1 = TranslateKey(sdlev.key.keysym.sym);
      // Code 0 marks a key without a translation, so no event is posted for it.
      if (ev.data1) D_PostEvent(&ev);
      break;
    case SDL_MOUSEMOTION: HandleMotion(sdlev.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: HandleButton(sdlev.button, sdlev.type == SDL_MOUSEBUTTONDOWN); break;
    case SDL_QUIT:
      if (!sdlquit) {
        // Set before the call, so further quit events do not give the response again.
        sdlquit = 1;
        M_QuitResponse('y');
      }
      break;
    case SDL_VIDEORESIZE: HandleResize(sdlev.resize); break;
    case SDL_VIDEOEXPOSE: exposevideo = 1; break;
    case SDL_JOYAXISMOTION: I_JoyAxisEvent(sdlev.jaxis.which, sdlev.jaxis.axis, sdlev.jaxis.value); break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      I_JoyButtonEvent(sdlev.jbutton.which, sdlev.jbutton.button, sdlev.type == SDL_JOYBUTTONDOWN);
      break;
    default: break;  // track balls, hats (polled), window-manager messages
  }
}

}  // namespace

void I_GetEvent() {
  // Events stay in SDL's queue until the graphics are up.
  if (!graphics_started) return;
  SDL_Event sdlev;
  while (SDL_PollEvent(&sdlev)) HandleEvent(sdlev);
  // A wheel notch reads as held only until the next poll.
  gamekeydown[KEY_WHEEL1UP] = false;
  gamekeydown[KEY_WHEEL1DOWN] = false;
}

void I_OsPolling() {
  if (consolevent) I_GetConsoleEvents();
  I_PollJoysticks();
  I_GetMouseEvents();
  I_GetEvent();
}
