// Joysticks through a simulated device: opening by number, the listing and
// refusals, hat polling, axis scaling and the first stick's SDL events.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_event.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_input.h"
#include "i_joy.h"
#include "z_zone.h"

namespace {

// ---- The simulated device.

struct FakeStick {
  std::string name;
  INT32 axes, buttons, hats;
  UINT8 hat[JOYHATS];
};

// State shared by the callback table and the tests. The running flag follows start and stop, and
// opened goes up on open and down on close, so a handle left open or closed twice shows as a wrong
// count.
struct FakeDevice {
  std::vector<FakeStick> sticks;
  bool running = false;
  bool initfails = false;
  bool openfails = false;
  int opened = 0;
};
FakeDevice fake;

FakeStick *Stick(void *dev) { return static_cast<FakeStick *>(dev); }

// Entries match joydevice_t by position, so their order must follow that type. The lambdas capture
// nothing and read the global fake, which lets a test change a hat or force a failure after the
// table has been installed.
const joydevice_t FAKE_DEVICE = {
    [] { return static_cast<boolean>(fake.running); },
    [] {
      if (fake.initfails) return static_cast<boolean>(false);
      fake.running = true;
      return static_cast<boolean>(true);
    },
    [] { fake.running = false; },
    [] { return static_cast<INT32>(fake.sticks.size()); },
    [](INT32 i) { return fake.sticks.at(static_cast<size_t>(i)).name.c_str(); },
    [](INT32 i) -> void * {
      if (fake.openfails) return nullptr;
      fake.opened++;
      // The handle is the address of a vector element, so replacing or resizing fake.sticks while
      // a stick is open would leave it dangling.
      return &fake.sticks.at(static_cast<size_t>(i));
    },
    [](void *) { fake.opened--; },
    [](void *d) { return Stick(d)->axes; },
    [](void *d) { return Stick(d)->buttons; },
    [](void *d) { return Stick(d)->hats; },
    [](void *) { return static_cast<INT32>(0); },
    [](void *d, INT32 h) { return Stick(d)->hat[h]; },
    [] {},
    [] { return "simulated failure"; },
};

constexpr UINT8 HAT_UP = 1, HAT_RIGHT = 2, HAT_DOWN = 4, HAT_CENTERED = 0;

class JoyEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Z_Init();
    COM_Init();
    joydevice = FAKE_DEVICE;
    for (consvar_t *v : {&cv_usejoystick, &cv_usejoystick2, &cv_joyscale, &cv_joyscale2}) CV_RegisterVar(v);
  }
};
// GoogleTest owns the object from here on and runs its SetUp before the first test, so the
// variables are registered before any fixture sets them.
const auto *const env = ::testing::AddGlobalTestEnvironment(new JoyEnvironment);

struct Posted {
  INT32 type, data1, data2, data3;
  bool operator==(const Posted &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a mismatch between event lists prints
// readable numbers instead of raw bytes.
void PrintTo(const Posted &p, std::ostream *os) {
  *os << "{" << p.type << "," << p.data1 << "," << p.data2 << "," << p.data3 << "}";
}

class Joystick : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both sticks are closed before the fake is replaced below, since an open handle would point
    // into the old stick list.
    CV_Set(&cv_usejoystick, "0");
    CV_Set(&cv_usejoystick2, "0");
    CV_Set(&cv_joyscale, "1");
    CV_Set(&cv_joyscale2, "1");
    fake = FakeDevice{};
    fake.sticks = {{"Pad One", 10, 12, 2, {}}, {"Pad Two", 2, 4, 1, {}}};
    // Drops whatever is still queued, including events from the closing above, so a test sees just
    // its own.
    eventtail = eventhead;
  }
  void TearDown() override {
    CV_Set(&cv_usejoystick, "0");
    CV_Set(&cv_usejoystick2, "0");
  }

  // Empties the engine's event ring from tail to head and returns the events in posting order. The
  // index wraps, so after slot MAXEVENTS - 1 comes slot 0.
  static std::vector<Posted> Drain() {
    std::vector<Posted> out;
    for (; eventtail != eventhead; eventtail = (eventtail + 1) % MAXEVENTS) {
      const event_t &e = events[eventtail];
      out.push_back({e.type, e.data1, e.data2, e.data3});
    }
    return out;
  }

  // Sets a variable and returns what the console printed meanwhile.
  static std::string SetCapturing(consvar_t *var, const char *value) {
    return consolecapture::Capture([var, value] { CV_Set(var, value); });
  }
};

TEST_F(Joystick, OpensTheNumberedStickWithItsLimits) {
  const std::string out = SetCapturing(&cv_usejoystick, "1");
  EXPECT_NE(out.find("Joystick: Pad One\n"), std::string::npos) << out;
  EXPECT_TRUE(joystick_started);
  EXPECT_EQ(JoyInfo.oldjoy, 1);
  // The pad reports 10 axes but 8 are kept; its 12 buttons and 2 hats are within the limits and
  // pass unchanged.
  EXPECT_EQ(JoyInfo.axises, 8);
  EXPECT_EQ(JoyInfo.buttons, 12);
  EXPECT_EQ(JoyInfo.hats, 2);
  EXPECT_EQ(fake.opened, 1);
  EXPECT_TRUE(fake.running);
}

TEST_F(Joystick, ClosingReleasesEveryKeyAndCentresTheAxes) {
  CV_Set(&cv_usejoystick, "1");
  Drain();
  CV_Set(&cv_usejoystick, "0");
  const std::vector<Posted> posted = Drain();
  // 48 key releases and then 4 axis events. The keys run from 264 to 311: 32 buttons up to 295,
  // then 4 hats of 4 directions from 296. They are released even though this pad has just 12
  // buttons and 2 hats.
  ASSERT_EQ(posted.size(), 52u);
  for (INT32 i = 0; i < 48; i++) EXPECT_EQ(posted[static_cast<size_t>(i)], (Posted{ev_keyup, 264 + i, 0, 0}));
  // One event covers a pair of axes, so four of them centre the 8 axes.
  for (INT32 i = 0; i < 4; i++) EXPECT_EQ(posted[static_cast<size_t>(48 + i)], (Posted{ev_joystick, i, 0, 0}));
  EXPECT_FALSE(joystick_started);
  EXPECT_EQ(JoyInfo.dev, nullptr);
  EXPECT_EQ(fake.opened, 0);
  EXPECT_FALSE(fake.running);  // no stick keeps the subsystem up
}

TEST_F(Joystick, ANumberBeyondTheSticksListsThemAndStaysClosed) {
  const std::string out = SetCapturing(&cv_usejoystick, "3");
  EXPECT_NE(out.find("Cannot use joystick #3/(3), it doesn't exist\n#1/(Pad One)\n#2/(Pad Two)\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(joystick_started);
  // The value drops to 0 while the string keeps what was typed, so the two disagree after a
  // refusal.
  EXPECT_EQ(cv_usejoystick.value, 0);
  EXPECT_STREQ(cv_usejoystick.string, "3");
  EXPECT_EQ(fake.opened, 0);
}

TEST_F(Joystick, FailuresLeaveTheVariableOffWithTheReason) {
  fake.initfails = true;
  EXPECT_NE(SetCapturing(&cv_usejoystick, "1").find("Couldn't initialize joystick: simulated failure\n"),
            std::string::npos);
  EXPECT_EQ(cv_usejoystick.value, 0);
  EXPECT_FALSE(joystick_started);

  fake.initfails = false;
  fake.openfails = true;
  EXPECT_NE(SetCapturing(&cv_usejoystick, "2").find("Couldn't open joystick: simulated failure\n"),
            std::string::npos);
  EXPECT_EQ(cv_usejoystick.value, 0);
  EXPECT_FALSE(joystick_started);
  // Here the start succeeded and the open failed, so the subsystem has to be stopped again.
  EXPECT_FALSE(fake.running);
}

TEST_F(Joystick, NoSticksAtAllStillStartsWithoutADevice) {
  fake.sticks.clear();
  const std::string out = SetCapturing(&cv_usejoystick, "-1");
  EXPECT_NE(out.find("Found no joysticks on this system\n"), std::string::npos) << out;
  // A started joystick does not imply a device: code that uses JoyInfo.dev must allow for null.
  EXPECT_TRUE(joystick_started);
  EXPECT_EQ(JoyInfo.dev, nullptr);
}

TEST_F(Joystick, HatsPostTheirChangedDirections) {
  CV_Set(&cv_usejoystick, "1");
  CV_Set(&cv_usejoystick2, "2");
  ASSERT_TRUE(joystick2_started);
  Drain();

  fake.sticks[0].hat[0] = HAT_UP | HAT_RIGHT;
  fake.sticks[0].hat[1] = HAT_DOWN;
  fake.sticks[1].hat[0] = HAT_UP;
  I_PollJoysticks();
  // Each hat owns four keys, with up at +0, down at +1 and right at +3. Hat 0 starts at 296,
  // giving 296 and 299; hat 1 starts at 300, so down is 301. The second stick's hats start at 408.
  EXPECT_EQ(Drain(), (std::vector<Posted>{{ev_keydown, 296, 0, 0},
                                          {ev_keydown, 299, 0, 0},
                                          {ev_keydown, 301, 0, 0},
                                          {ev_keydown, 408, 0, 0}}));
  I_PollJoysticks();
  EXPECT_TRUE(Drain().empty());  // nothing changed

  // Hat 1 is still held down, so just the two keys of hat 0 are released.
  fake.sticks[0].hat[0] = HAT_CENTERED;
  I_PollJoysticks();
  EXPECT_EQ(Drain(), (std::vector<Posted>{{ev_keyup, 296, 0, 0}, {ev_keyup, 299, 0, 0}}));
}

TEST_F(Joystick, AxisScaling) {
  struct Case {
    const char *scale;
    INT32 raw, want;
  };
  // Raw values are divided by 32, dropping the fraction: 32767 gives 1023 and -31 gives 0. Scale
  // 10 then rounds towards zero to a multiple of ten, so 3232 becomes 101 and then 100. Scale 0
  // reduces the result to a sign: 16383 gives 511 and counts as 0, 16416 gives 513 and counts as
  // 1.
  const Case cases[] = {
      {"0", 16416, 1}, {"0", -16416, -1}, {"0", 16383, 0},  // gamepad style: -1, 0, 1
      {"10", 3200, 100}, {"10", 3232, 100}, {"10", -3232, -100},
      {"1", -32768, -1024}, {"1", 32767, 1023}, {"1", -31, 0},
  };
  for (const Case &c : cases) {
    CV_Set(&cv_joyscale, c.scale);
    EXPECT_EQ(SDLJoyAxis(c.raw, ev_joystick), c.want) << "scale " << c.scale << " raw " << c.raw;
  }
  // The last case left the scale at 1, so gamepad style is off. The :: is needed because the
  // fixture class hides the engine's global of the same name.
  EXPECT_EQ(::Joystick.bGamepadStyle, 0);
  CV_Set(&cv_joyscale2, "0");
  EXPECT_EQ(::Joystick2.bGamepadStyle, 1);
  EXPECT_EQ(SDLJoyAxis(20000, ev_joystick2), 1);
  EXPECT_EQ(SDLJoyAxis(20000, ev_mouse), 625);  // no stick: unscaled
}

TEST_F(Joystick, FirstStickEventsBecomeEngineEvents) {
  // Stick 2 is device index 1 in the event calls below, which count from zero. It has 2 axes and 4
  // buttons, yet axis 5 and button 31 get through: the limits tested are the engine's, not the
  // pad's.
  CV_Set(&cv_usejoystick, "2");
  Drain();
  I_JoyAxisEvent(1, 0, 3200);
  I_JoyAxisEvent(1, 5, -3200);
  I_JoyAxisEvent(1, 8, 3200);    // beyond the axes used
  I_JoyAxisEvent(0, 0, 3200);    // another device
  I_JoyButtonEvent(1, 0, true);
  I_JoyButtonEvent(1, 31, false);
  I_JoyButtonEvent(1, 32, true);  // beyond the buttons used
  // Axis 5 belongs to pair 2 and, being odd, fills the last field; axis 0 fills the middle one.
  // The other half of the pair is marked unchanged so that it keeps its position. Button 31 maps
  // to 264 + 31 = 295.
  EXPECT_EQ(Drain(), (std::vector<Posted>{{ev_joystick, 0, 100, JOYAXIS_UNCHANGED},
                                          {ev_joystick, 2, JOYAXIS_UNCHANGED, -100},
                                          {ev_keydown, 264, 0, 0},
                                          {ev_keyup, 295, 0, 0}}));
}

TEST_F(Joystick, QueriesStartTheSubsystemOnlyForTheirLength) {
  EXPECT_EQ(I_NumJoys(), 2);
  EXPECT_STREQ(I_GetJoyName(2), "Pad Two");
  EXPECT_FALSE(fake.running);
  // With the subsystem unable to start, the queries still answer, with a count of 0 and a
  // placeholder name.
  fake.initfails = true;
  EXPECT_EQ(I_NumJoys(), 0);
  EXPECT_STREQ(I_GetJoyName(1), "NA");
}

TEST_F(Joystick, ShutdownInputClosesBothSticks) {
  CV_Set(&cv_usejoystick, "1");
  CV_Set(&cv_usejoystick2, "2");
  EXPECT_EQ(fake.opened, 2);
  I_ShutdownInput();
  EXPECT_EQ(fake.opened, 0);
  EXPECT_FALSE(fake.running);
  EXPECT_FALSE(joystick_started);
  EXPECT_FALSE(joystick2_started);
}

}  // namespace
