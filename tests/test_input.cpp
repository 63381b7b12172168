// SDL events into engine events: pushed through SDL's queue on the dummy
// video driver and read back from the engine's event ring.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "command.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_event.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "g_input.h"
#include "i_video.h"
#include "m_argv.h"
#include "screen.h"
#include "z_zone.h"

namespace {

// A minimal argument vector: the program name and the closing null that argv carries, matching the
// myargc of 1 set in SetUp. The name is a writable array because a string literal cannot
// initialise a plain char pointer.
char arg0[] = "qvr2";
char *args[] = {arg0, nullptr};

// gtest runs this SetUp once, ahead of the first test, so the video mode and SDL's state are
// shared by all the tests. Whatever one test can leave behind has to be reset by Input::SetUp or
// by the test itself.
class InputEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Z_Init();
    COM_Init();
    myargc = 1;
    myargv = args;
    I_StartupGraphics();
    VID_SetMode(19);  // 640 x 480
  }
};
// The initialiser registers the environment during static initialisation, before main can run the
// tests; the pointer itself is not used again. gtest takes ownership, so nothing here may delete
// it.
const auto *const env = ::testing::AddGlobalTestEnvironment(new InputEnvironment);

// A comparable copy of the four event fields the tests check. The aggregate order matters: the
// expected values are written as bare braces, type first.
struct Posted {
  INT32 type, data1, data2, data3;
  bool operator==(const Posted &) const = default;
};

// gtest finds this by argument-dependent lookup and prints the fields in a failed comparison
// instead of raw bytes.
void PrintTo(const Posted &p, std::ostream *os) {
  *os << "{" << p.type << "," << p.data1 << "," << p.data2 << "," << p.data3 << "}";
}

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_Event ev;
    // Polling SDL directly bypasses the engine's translation, so events left by an earlier test
    // vanish without reaching the ring.
    while (SDL_PollEvent(&ev)) {}
    // Equal head and tail mean an empty ring, so moving the tail up discards whatever was unread.
    eventtail = eventhead;
    cv_usemouse.value = 1;
    gamestate = GS_NONE;
    paused = false;
    netgame = false;
  }

  // Drains SDL's queue through the translation and returns what was posted.
  static std::vector<Posted> Poll() {
    I_GetEvent();
    std::vector<Posted> out;
    // Masking with MAXEVENTS - 1 wraps the index, which works because the size is a power of two.
    // The tail ends at the head, so the next Poll returns new events only.
    for (; eventtail != eventhead; eventtail = (eventtail + 1) & (MAXEVENTS - 1)) {
      const event_t &e = events[eventtail];
      out.push_back({e.type, e.data1, e.data2, e.data3});
    }
    return out;
  }

  // SDL_Event is a union whose members all begin with the type byte. SDL_PushEvent copies the
  // event into the queue, so a local variable is enough.
  static void PushKey(Uint8 type, SDLKey sym) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.type = type;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = sym;
    SDL_PushEvent(&ev);
  }

  // x and y are absolute window positions and yrel grows downwards. Pushing the event does not
  // move the pointer SDL_GetMouseState reports, which the warp test depends on.
  static void PushMotion(Uint16 x, Uint16 y, Sint16 xrel, Sint16 yrel) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.type = SDL_MOUSEMOTION;
    ev.motion.x = x;
    ev.motion.y = y;
    ev.motion.xrel = xrel;
    ev.motion.yrel = yrel;
    SDL_PushEvent(&ev);
  }

  static void PushButton(Uint8 type, Uint8 button) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.type = type;
    ev.button.button = button;
    SDL_PushEvent(&ev);
  }

  // A gain of 0 means the focus named by state was lost, 1 that it was gained.
  static void PushFocus(Uint8 gain, Uint8 state) {
    SDL_Event ev{};
    ev.type = SDL_ACTIVEEVENT;
    ev.active.type = SDL_ACTIVEEVENT;
    ev.active.gain = gain;
    ev.active.state = state;
    SDL_PushEvent(&ev);
  }

  // Puts SDL's idea of the pointer at (x, y) without leaving events behind.
  static void PlacePointer(Uint16 x, Uint16 y) {
    SDL_WarpMouse(x, y);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {}
  }
};

TEST_F(Input, KeysTranslateToEngineCodes) {
  struct Case {
    SDLKey sym;
    INT32 code;
  };
  // The codes are written as numbers so that a changed key constant shows up here. Some keys share
  // a code with a character: SDLK_PLUS gives 61, the '=' sign, and keypad multiply gives 42, the
  // '*'.
  for (const Case c : {Case{SDLK_LSHIFT, 182}, Case{SDLK_KP7, 199}, Case{SDLK_KP0, 210}, Case{SDLK_PLUS, 61},
                       Case{SDLK_KP_EQUALS, 255}, Case{SDLK_a, 'a'}, Case{SDLK_SPACE, 32}, Case{SDLK_F1, 187},
                       Case{SDLK_F10, 196}, Case{SDLK_F12, 216}, Case{SDLK_KP_ENTER, 13},
                       Case{SDLK_KP_MULTIPLY, 42}, Case{SDLK_DELETE, 241}, Case{SDLK_RSUPER, 220},
                       Case{SDLK_LMETA, 219}, Case{SDLK_MENU, 221}, Case{SDLK_UP, 230}}) {
    SCOPED_TRACE(c.sym);
    PushKey(SDL_KEYDOWN, c.sym);
    PushKey(SDL_KEYUP, c.sym);
    EXPECT_EQ(Poll(), (std::vector<Posted>{{ev_keydown, c.code, 0, 0}, {ev_keyup, c.code, 0, 0}}));
  }
}

TEST_F(Input, UnknownKeyIsNamedAndShifted) {
  PushKey(SDL_KEYDOWN, SDLK_F13);
  PushKey(SDL_KEYDOWN, SDLK_UNKNOWN);
  std::vector<Posted> got;
  const std::string err = consolecapture::CaptureStderr([&] { got = Poll(); });
  // SDLK_F13 is 294 and arrives as 294 + 128 = 422. SDLK_UNKNOWN was pushed as well but must post
  // nothing, hence the single event.
  EXPECT_EQ(got, (std::vector<Posted>{{ev_keydown, 422, 0, 0}}));
  EXPECT_NE(err.find("Unknown Keycode 294, Name: "), std::string::npos) << err;
}

TEST_F(Input, MouseMotionIsRelativeWithUpPositive) {
  PlacePointer(320, 240);
  PushMotion(325, 237, 5, -3);
  // SDL's yrel of -3 is an upward move and is posted as +3; xrel keeps its sign.
  EXPECT_EQ(Poll(), (std::vector<Posted>{{ev_mouse, 0, 5, 3}}));

  // The echo of a warp to the centre is not movement.
  PushMotion(320, 240, -5, 3);
  EXPECT_TRUE(Poll().empty());

  cv_usemouse.value = 0;
  PushMotion(330, 240, 10, 0);
  EXPECT_TRUE(Poll().empty());
}

TEST_F(Input, PointerOutsideTheCentreBoxIsWarpedBack) {
  struct Case {
    Uint16 x, y;
    bool warped;
  };
  // 640 x 480: the box is 160..480 by 120..360, bounds included.
  for (const Case c : {Case{100, 240, true}, Case{400, 300, false}, Case{480, 360, false}, Case{481, 240, true},
                       Case{320, 119, true}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // (1, 1) acts as a sentinel: the pointer is still there afterwards unless the translation
    // warped it to the centre. Poll is called for that side effect, so its result is dropped.
    PlacePointer(1, 1);
    PushMotion(c.x, c.y, 1, 1);
    Poll();
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    if (c.warped) {
      EXPECT_EQ(x, 320);
      EXPECT_EQ(y, 240);
    } else {
      EXPECT_EQ(x, 1);
      EXPECT_EQ(y, 1);
    }
  }
}

TEST_F(Input, MouseButtonsAndWheel) {
  struct Case {
    Uint8 button;
    std::vector<Posted> posted;
  };
  // Left is SDL button 1 and gives 256, button 8 gives 263, but right (SDL's 3) comes before
  // middle (SDL's 2). A wheel step posts a key-down with no key-up, and button 9 posts nothing.
  const std::vector<Case> cases = {
      {SDL_BUTTON_LEFT, {{ev_keydown, 256, 0, 0}, {ev_keyup, 256, 0, 0}}},
      {SDL_BUTTON_RIGHT, {{ev_keydown, 257, 0, 0}, {ev_keyup, 257, 0, 0}}},
      {SDL_BUTTON_MIDDLE, {{ev_keydown, 258, 0, 0}, {ev_keyup, 258, 0, 0}}},
      {8, {{ev_keydown, 263, 0, 0}, {ev_keyup, 263, 0, 0}}},
      {SDL_BUTTON_WHEELUP, {{ev_keydown, 480, 0, 0}}},
      {SDL_BUTTON_WHEELDOWN, {{ev_keydown, 481, 0, 0}}},
      {9, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button);
    PushButton(SDL_MOUSEBUTTONDOWN, c.button);
    PushButton(SDL_MOUSEBUTTONUP, c.button);
    EXPECT_EQ(Poll(), c.posted);
  }
}

TEST_F(Input, WheelReadsAsHeldOnlyUntilTheNextPoll) {
  // The wheel never posts a key-up, so the poll itself has to release codes 480 and 481, even with
  // no event queued. 'w' shows that other held keys survive.
  gamekeydown[480] = gamekeydown[481] = true;
  gamekeydown['w'] = true;
  Poll();
  EXPECT_FALSE(gamekeydown[480]);
  EXPECT_FALSE(gamekeydown[481]);
  EXPECT_TRUE(gamekeydown['w']);
  gamekeydown['w'] = false;
}

TEST_F(Input, FocusLossReleasesKeysAndPausesOnlyOutsideNetGames) {
  for (const bool net : {false, true}) {
    SCOPED_TRACE(net);
    netgame = net;
    paused = false;
    gamestate = GS_LEVEL;
    // 182 is left shift and 256 the left mouse button, as the tables above show. gamekeydown is
    // global and SetUp does not clear it, so the surviving button is released by hand at the end
    // of the loop.
    gamekeydown['a'] = gamekeydown[182] = gamekeydown[256] = true;
    PushFocus(0, SDL_APPINPUTFOCUS);
    Poll();
    EXPECT_EQ(paused, !net);
    EXPECT_FALSE(gamekeydown['a']);
    EXPECT_FALSE(gamekeydown[182]);
    EXPECT_TRUE(gamekeydown[256]);  // mouse buttons are not keyboard keys
    gamekeydown[256] = false;
  }
}

TEST_F(Input, ExposeMarksTheWindowForRedraw) {
  exposevideo = 0;
  SDL_Event ev{};
  ev.type = SDL_VIDEOEXPOSE;
  SDL_PushEvent(&ev);
  Poll();
  EXPECT_EQ(exposevideo, 1);
}

TEST_F(Input, QuitRequestIsActedOnOnce) {
  // Already answered once: a later request changes nothing.
  sdlquit = 1;
  SDL_Event ev{};
  ev.type = SDL_QUIT;
  SDL_PushEvent(&ev);
  // With sdlquit already 1, the request must neither post to the ring nor change the flag.
  EXPECT_TRUE(Poll().empty());
  EXPECT_EQ(sdlquit, 1);
}

}  // namespace
