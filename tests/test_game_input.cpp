// Controls, key bindings and the ticcmds built from them: key names both
// ways, the setcontrol commands and their configuration lines, double
// clicks, the game's own keys, and moves, turns and pitch from held keys
// and the mouse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_event.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_input.h"
#include "g_state.h"
#include "g_ticcmd.h"
#include "p_camchase.h"
#include "r_main.h"

namespace {

// CountPause_f is registered under the name "pause", so this counts how often a key press really
// runs that command. SetUp leaves it alone; the test that reads it sets it to zero first.
INT32 pausecommands = 0;
void CountPause_f() { pausecommands++; }

// Registration happens once, while bindings, held keys, angles and delays are reset before each
// test. Tests feed keys through Key, console lines through Run, and read the result from Build or
// from the game's globals.
class Controls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Outlives the suite, so a repeated run in the same process does not register the same
    // commands and variables twice.
    static bool done = false;
    if (done) return;
    done = true;
    COM_Init();
    // What the game's start-up registers for the controls, the ticcmd and
    // the chase camera.
    COM_AddCommand("setcontrol", Command_Setcontrol_f);
    COM_AddCommand("setcontrol2", Command_Setcontrol2_f);
    for (consvar_t *var : {&cv_controlperkey, &cv_mousesens, &cv_mousesens2, &cv_alwaysfreelook, &cv_alwaysfreelook2,
                           &cv_invertmouse, &cv_invertmouse2, &cv_mousemove, &cv_mousemove2, &cv_allowmlook,
                           &cv_analog, &cv_analog2, &cv_useranalog, &cv_useranalog2, &cv_turnaxis, &cv_moveaxis,
                           &cv_sideaxis, &cv_lookaxis, &cv_fireaxis, &cv_firenaxis, &cv_turnaxis2, &cv_moveaxis2,
                           &cv_sideaxis2, &cv_lookaxis2, &cv_fireaxis2, &cv_firenaxis2, &cv_chasecam, &cv_chasecam2,
                           &cv_cam_dist, &cv_cam2_dist, &cv_cam_still, &cv_cam2_still, &cv_cam_height,
                           &cv_cam2_height, &cv_cam_speed, &cv_cam2_speed, &cv_cam_rotate, &cv_cam2_rotate,
                           &cv_cam_rotspeed, &cv_cam2_rotspeed})
      CV_RegisterVar(var);
    COM_AddCommand("pause", CountPause_f);
  }
  void SetUp() override {
    // Defaults first, because tests rebind controls; held input next, because several tests end
    // with keys still down and the following Build would move the player.
    G_Controldefault();
    G_ClearHeldInput();
    // Some tests switch this to "Several" and TearDown does not put it back, so the one-key rule
    // is set again here.
    CV_Set(&cv_controlperkey, "One");
    gamestate = GS_LEVEL;
    gameaction = GA_NONE;
    paused = false;
    consoleplayer = displayplayer = 0;
    players[0] = player_t{};
    localangle = 0;
    localaiming = 0;
    turnheld = 0;
    keyboard_look = false;
    // A delay left over from an earlier key press would swallow the first pause or camera press of
    // the next test.
    pausedelay = camtoggledelay = camtoggledelay2 = 0;
  }
  void TearDown() override {
    CV_Set(&cv_analog, "Off");
    CV_Set(&cv_alwaysfreelook, "On");
    gamestate = GS_NONE;
  }
  static std::string Run(const std::string &line) {
    // The line is executed inside the capture, so the command has finished and its console output
    // is returned when this ends. The added newline terminates the command in the buffer.
    return consolecapture::Capture([&] {
      COM_BufAddText((line + "\n").c_str());
      COM_BufExecute();
    });
  }
  static void Key(INT32 key, bool down) {
    // Goes through G_Responder, so the game's own keys, pause and camera toggle, react as well as
    // the held-key table. Tests that only need the table call G_MapEventsToControls directly.
    event_t ev{down ? ev_keydown : ev_keyup, key, 0, 0};
    G_Responder(&ev);
  }
  // A tic outside a level: only the debounce counters run.
  static void Tic() {
    // This fixture loads no level, so the ticker must not see GS_LEVEL. The state is put back at
    // once because the key events and ticcmds that follow are meant to be handled as in play.
    gamestate = GS_NONE;
    G_Ticker(true);
    gamestate = GS_LEVEL;
  }
  static ticcmd_t Build() {
    // Starts zeroed, so a field the builder leaves alone reads as 0. One call stands for one tic
    // and also advances turnheld, localangle and localaiming, so successive builds in a test
    // depend on each other.
    ticcmd_t cmd{};
    G_BuildTiccmd(&cmd, 1);
    return cmd;
  }
};

TEST_F(Controls, KeyNamesReadBackToTheirNumbers) {
  // Key 123 is the character '{' but goes by KEY123, and the bare character is refused as a name.
  // On the second mouse, 368 is button 2 and 369 button 1, and the double-click numbers 424 and
  // 425 keep that swap.
  const struct {
    INT32 key;
    const char *name;
  } cases[] = {{182, "LSHIFT"},     {157, "LCTRL"},        {32, "SPACE"},          {96, "TILDE"},
               {'a', "a"},          {'!', "!"},            {123, "KEY123"},        {0, "KEY0"},
               {300, "HATUP2"},     {311, "HATRIGHT4"},    {256, "MOUSE1"},        {368, "SEC_MOUSE2"},
               {369, "SEC_MOUSE1"}, {370, "SEC_MOUSE3"},   {312, "DBLMOUSE1"},     {352, "DBLHATUP"},
               {424, "DBLSEC_MOUSE2"}, {425, "DBLSEC_MOUSE1"}, {408, "SEC_HATUP"}, {479, "DBLSEC_HATRIGHT4"},
               {480, "Wheel 1 UP"}, {483, "Wheel 2 Down"}, {215, "F11"},           {255, "PAUSE/BREAK"}};
  for (const auto &c : cases) {
    EXPECT_STREQ(G_KeynumToString(c.key), c.name) << c.key;
    EXPECT_EQ(G_KeyStringtoNum(c.name), c.key) << c.name;
  }
  // Configuration lines store names, so two keys sharing one name would make a saved binding come
  // back as the wrong key.
  for (INT32 key = 0; key < NUMINPUTS; key++)
    EXPECT_EQ(G_KeyStringtoNum(G_KeynumToString(key)), key) << G_KeynumToString(key);
}

TEST_F(Controls, KeyNameLookupIgnoresCaseAndRefusesWhatIsNoKey) {
  // An alias that works one way only: "shift" reads as 182, while 182 is written as LSHIFT.
  EXPECT_EQ(G_KeyStringtoNum("shift"), 182);
  EXPECT_EQ(G_KeyStringtoNum("Shift"), 182);
  EXPECT_EQ(G_KeyStringtoNum("wheel 1 up"), 480);
  EXPECT_EQ(G_KeyStringtoNum("KEY300"), 300);
  // Refusal returns 0, which is also the number of KEY0, so the result alone cannot tell the two
  // apart. KEY484 is one past the highest number listed above, 483.
  for (const char *bad : {"FOO", "KEY484", "KEY99999", "KEY-1", "KEYx", "", "{"})
    EXPECT_EQ(G_KeyStringtoNum(bad), 0) << bad;
}

TEST_F(Controls, SetcontrolUsageAndUnknownNames) {
  // One argument is too few and four are too many; both print the usage text of the command that
  // was called.
  EXPECT_NE(Run("setcontrol jump").find("setcontrol <controlname> <keyname> [<2nd keyname>]: set controls for player 1\n"),
            std::string::npos);
  EXPECT_NE(Run("setcontrol2 a b c d").find(
                "setcontrol2 <controlname> <keyname> [<2nd keyname>]: set controls for player 2\n"),
            std::string::npos);
  EXPECT_NE(Run("setcontrol flyaway z").find("Control 'flyaway' unknown\n"), std::string::npos);

  // An unknown key must leave the control as it was: jump keeps both default keys, z and the
  // second mouse button.
  const std::string out = Run("setcontrol jump FOO");
  EXPECT_NE(out.find("Key 'FOO' unknown"), std::string::npos) << out;
  EXPECT_EQ(gamecontrol[gc_jump][0], 'z');
  EXPECT_EQ(gamecontrol[gc_jump][1], KEY_MOUSE1 + 1);
}

TEST_F(Controls, OneControlPerKeyUnlessSeveral) {
  // z is jump's default first key. Giving it to use empties that slot, and the second key stays in
  // slot 1 instead of moving down.
  Run("setcontrol use z");
  EXPECT_EQ(gamecontrol[gc_use][0], 'z');
  EXPECT_EQ(gamecontrol[gc_jump][0], 0);
  EXPECT_EQ(gamecontrol[gc_jump][1], KEY_MOUSE1 + 1);

  Run("setcontrol2 fire MOUSE2");  // the first player's jump loses it too
  EXPECT_EQ(gamecontrolbis[gc_fire][0], KEY_MOUSE1 + 1);
  EXPECT_EQ(gamecontrol[gc_jump][1], 0);

  // The steps build on one another: use still holds the z it took from jump at the start.
  CV_Set(&cv_controlperkey, "Several");
  Run("setcontrol jump x");
  EXPECT_EQ(gamecontrol[gc_jump][0], 'x');
  EXPECT_EQ(gamecontrol[gc_use][0], 'z');
}

TEST_F(Controls, SecondSetcontrolWithOneKeyClearsTheSecond) {
  Run("setcontrol forward \"UP ARROW\" w");
  EXPECT_EQ(gamecontrol[gc_forward][1], 'w');
  // Giving one key writes both slots, so the earlier second key goes instead of lingering beside
  // the new binding.
  Run("setcontrol forward \"UP ARROW\"");
  EXPECT_EQ(gamecontrol[gc_forward][0], 230);
  EXPECT_EQ(gamecontrol[gc_forward][1], 0);
}

TEST_F(Controls, ConfigurationLinesBindEveryControlAgain) {
  // Gives the second player's part of the output a line with two keys, one of them with a space in
  // its name, which only survives the replay if it is quoted.
  Run("setcontrol2 jump \"KEYPAD 0\" SEC_JOY3");
  std::FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  G_SaveKeySetting(f);
  // The stream was just written to, and C requires a reposition before reading from it.
  std::rewind(f);
  std::vector<std::string> lines;
  char line[256];
  while (std::fgets(line, sizeof line, f)) lines.emplace_back(line);
  std::fclose(f);

  // 39 controls for each of two players. Control 0 gets no line, so control n of player 1 is at
  // index n - 1 and that of player 2 at 39 + n - 1.
  ASSERT_EQ(lines.size(), 78u);
  EXPECT_EQ(lines[0], "setcontrol \"forward\" \"UP ARROW\" \"w\"\n");
  EXPECT_EQ(lines[gc_fire - 1], "setcontrol \"fire\" \"RCTRL\" \"MOUSE1\"\n");
  EXPECT_EQ(lines[gc_tossflag - 1], "setcontrol \"tossflag\" \"'\"\n");
  EXPECT_EQ(lines[gc_console - 1], "setcontrol \"console\" \"TILDE\"\n");
  // An empty second key is left out, but an empty first key is written as KEY0, so replaying the
  // line leaves the control unbound.
  EXPECT_EQ(lines[gc_custom3 - 1], "setcontrol \"custom3\" \"KEY0\"\n");
  EXPECT_EQ(lines[39 + gc_forward - 1], "setcontrol2 \"forward\" \"KEY0\"\n");
  EXPECT_EQ(lines[39 + gc_jump - 1], "setcontrol2 \"jump\" \"KEYPAD 0\" \"SEC_JOY3\"\n");

  INT32 saved[NUM_GAMECONTROLS][2], savedbis[NUM_GAMECONTROLS][2];
  std::memcpy(saved, gamecontrol, sizeof saved);
  std::memcpy(savedbis, gamecontrolbis, sizeof savedbis);
  // Both tables are wiped so that what the comparison finds can only have come from the replayed
  // lines.
  std::memset(gamecontrol, 0, sizeof gamecontrol);
  std::memset(gamecontrolbis, 0, sizeof gamecontrolbis);
  // Under "One", a later line naming a key already in use would take it from the earlier control,
  // and the replay could lose bindings that share a key.
  CV_Set(&cv_controlperkey, "Several");
  std::string all;
  for (const std::string &l : lines) all += l;
  Run(all);
  EXPECT_EQ(std::memcmp(saved, gamecontrol, sizeof saved), 0);
  EXPECT_EQ(std::memcmp(savedbis, gamecontrolbis, sizeof savedbis), 0);
}

TEST_F(Controls, DoubleClickOnTheNinthEventOnly) {
  // States lasting three handled events: press, release, press.
  dclick_t record{};
  std::vector<int> fired;
  // The state changes at events 4 and 7, yet the click fires at 9: a state has to last three
  // handled events before it counts. Events 7 and 8 must stay silent.
  const UINT8 states[] = {1, 1, 1, 0, 0, 0, 1, 1, 1};
  for (size_t i = 0; i < sizeof states; i++)
    if (G_CheckDoubleClick(states[i], &record)) fired.push_back(static_cast<int>(i) + 1);
  EXPECT_EQ(fired, std::vector<int>{9});

  // Press, release and press again with states of one or two events.
  for (int len : {1, 2}) {
    // A fresh record for each length, so time gathered in one run cannot complete a click in the
    // next.
    dclick_t quick{};
    for (UINT8 state : {1, 0, 1})
      for (int i = 0; i < len; i++) EXPECT_FALSE(G_CheckDoubleClick(state, &quick)) << len;
  }
}

TEST_F(Controls, DoubleClickTimeSaturatesInsteadOfSwallowingAPress) {
  dclick_t record{};
  // 256 idle events are one more than the counter's limit of 255. Wrapped to 0, it would make the
  // next press look too early to count.
  for (int i = 0; i < 256; i++) G_CheckDoubleClick(0, &record);
  EXPECT_EQ(record.time, 255);
  G_CheckDoubleClick(1, &record);
  EXPECT_EQ(record.clicks, 1) << "the press after a long rest counts at once";
}

TEST_F(Controls, DoubleClickKeysFollowTheirButtons) {
  std::vector<int> fired;
  const bool states[] = {true, true, true, false, false, false, true, true, true};
  for (size_t i = 0; i < 9; i++) {
    // The same nine events sent as a real button. The double-click key sits at the same offset
    // from KEY_DBLMOUSE1 as the button from KEY_MOUSE1.
    event_t ev{states[i] ? ev_keydown : ev_keyup, KEY_MOUSE1 + 2, 0, 0};
    G_MapEventsToControls(&ev);
    if (gamekeydown[KEY_DBLMOUSE1 + 2]) fired.push_back(static_cast<int>(i) + 1);
  }
  EXPECT_EQ(fired, std::vector<int>{9});
}

TEST_F(Controls, OutOfRangeEventNumbersAreIgnored) {
  // The number indexes the held-key table, so negative values and NUMINPUTS itself, one past the
  // end, must be dropped before any write.
  for (INT32 key : {-1, -484, NUMINPUTS, INT32_MIN, INT32_MAX}) {
    event_t down{ev_keydown, key, 0, 0};
    G_MapEventsToControls(&down);
  }
  for (INT32 k = 0; k < NUMINPUTS; k++) ASSERT_FALSE(gamekeydown[k]) << k;
  event_t axes{ev_joystick, 9, 100, 200};
  G_MapEventsToControls(&axes);
  event_t axes2{ev_joystick2, -1, 100, 200};
  G_MapEventsToControls(&axes2);
  for (INT32 i = 0; i < 4; i++) EXPECT_EQ(joyxmove[i] | joyymove[i] | joy2xmove[i] | joy2ymove[i], 0);
  // JOYAXIS_UNCHANGED leaves that half of the pair at its earlier value, here 0, while the other
  // half is stored.
  event_t pair{ev_joystick, 2, JOYAXIS_UNCHANGED, -300};
  G_MapEventsToControls(&pair);
  EXPECT_EQ(joyxmove[2], 0);
  EXPECT_EQ(joyymove[2], -300);
}

TEST_F(Controls, MouseMotionIsScaledBySensitivity) {
  // At the default sensitivity of 35 the factor is about 11.236: 10 gives 112.36 and -20 gives
  // -224.7, both cut toward zero.
  event_t ev{ev_mouse, 0, 10, -20};
  G_MapEventsToControls(&ev);
  EXPECT_EQ(mousex, 112);  // 10 x (35 x 35 / 110 + 0.1)
  EXPECT_EQ(mousey, -224);
  EXPECT_EQ(mlooky, -224);
}

TEST_F(Controls, PauseKeyTappedTwiceWithinFiveTicsPausesOnce) {
  pausecommands = 0;
  Key(255, true);
  Key(255, false);
  Tic();
  Tic();
  // Two tics after the first press the delay is still running, so this press runs no command but
  // starts the five tics again.
  Key(255, true);
  EXPECT_EQ(pausecommands, 1);
  EXPECT_EQ(pausedelay, 5);
  for (int i = 0; i < 5; i++) Tic();
  Key(255, true);
  EXPECT_EQ(pausecommands, 2);
}

TEST_F(Controls, CameraToggleWaitsForItsDelay) {
  // Set explicitly because the variable keeps its value between tests. The presses need no release
  // in between; only the delay holds the second one back.
  CV_Set(&cv_chasecam, "On");
  Key('v', true);
  EXPECT_EQ(cv_chasecam.value, 0);
  Key('v', true);
  EXPECT_EQ(cv_chasecam.value, 0);
  for (int i = 0; i < 5; i++) Tic();
  Key('v', true);
  EXPECT_EQ(cv_chasecam.value, 1);
}

TEST_F(Controls, HeldKeysMoveAndStrafe) {
  Key('w', true);
  EXPECT_EQ(Build().forwardmove, 50);
  // Opposite keys add up, 50 - 50 = 0. The arrow is still held when w is released, which leaves
  // -50.
  Key(238, true);  // DOWN ARROW as well
  EXPECT_EQ(Build().forwardmove, 0);
  Key('w', false);
  EXPECT_EQ(Build().forwardmove, -50);
  Key(238, false);
  Key('d', true);
  EXPECT_EQ(Build().sidemove, 50);
  Key('d', false);
  Key('a', true);
  EXPECT_EQ(Build().sidemove, -50);
}

TEST_F(Controls, DiagonalsAreScaledInTurningModeOnly) {
  Key('w', true);
  Key('d', true);
  ticcmd_t cmd = Build();
  // Three quarters of 50 is 37.5, and rounding down gives 37 forward but -38 backward. Analog mode
  // keeps the full 50 on both axes.
  EXPECT_EQ(cmd.forwardmove, 37);
  EXPECT_EQ(cmd.sidemove, 37);
  Key('w', false);
  Key('d', false);
  Key('s', true);
  Key('a', true);
  cmd = Build();
  EXPECT_EQ(cmd.forwardmove, -38);
  EXPECT_EQ(cmd.sidemove, -38);
  CV_Set(&cv_analog, "On");
  cmd = Build();
  EXPECT_EQ(cmd.forwardmove, -50);
  EXPECT_EQ(cmd.sidemove, -50);
}

TEST_F(Controls, TurnKeyRampsUpAfterFiveTics) {
  Key(235, true);  // RIGHT ARROW
  std::vector<INT32> turns;
  angle_t before = localangle;
  for (int i = 0; i < 7; i++) {
    const ticcmd_t cmd = Build();
    EXPECT_EQ(cmd.angleturn, static_cast<INT16>(localangle >> 16));
    // The unsigned difference wraps, and the signed cast turns a right turn into a negative
    // number. The sixth tic jumps from 320 to 1280, four times as fast.
    turns.push_back(static_cast<INT32>(localangle - before) >> 16);
    before = localangle;
  }
  EXPECT_EQ(turns, (std::vector<INT32>{-320, -320, -320, -320, -320, -1280, -1280}));
  Key(235, false);
  Build();
  EXPECT_EQ(turnheld, 0);
}

TEST_F(Controls, BothTurnKeysTurnRightUnlessAnalogCancelsThem) {
  Key(233, true);
  Key(235, true);
  Build();
  EXPECT_EQ(static_cast<INT32>(localangle) >> 16, -320);
  // The angle accumulates over builds, so it is cleared before the same two held keys are tried in
  // analog mode.
  localangle = 0;
  CV_Set(&cv_analog, "On");
  const ticcmd_t cmd = Build();
  EXPECT_EQ(localangle, 0u);
  EXPECT_EQ(cmd.sidemove, 0);
}

TEST_F(Controls, PitchStopsAtTheLimitAndStartsBackFromIt) {
  CV_Set(&cv_alwaysfreelook, "Off");
  Key(231, true);  // PGUP: lookup
  ticcmd_t cmd{};
  // At 1 << 25 a tic, 32 tics cover ANGLE_90, which is 1 << 30. The other eight push against the
  // limit, and none of that excess may be stored, or the first look down would not show.
  for (int i = 0; i < 40; i++) cmd = Build();
  EXPECT_EQ(localaiming, ANGLE_90 - 1);
  EXPECT_EQ(cmd.aiming, static_cast<INT16>((ANGLE_90 - 1) >> 16));
  Key(231, false);
  Key(239, true);  // PGDN: lookdown
  Build();
  EXPECT_EQ(localaiming, static_cast<INT32>(ANGLE_90 - 1) - (1 << 25));
}

TEST_F(Controls, FastMouseAtHighSensitivityStaysInRange) {
  CV_Set(&cv_mousesens, "100");
  event_t ev{ev_mouse, 0, 2000000, 2000000};
  G_MapEventsToControls(&ev);
  ticcmd_t cmd = Build();
  EXPECT_EQ(localaiming, ANGLE_90 - 1);
  // The turn stops at -32768, and that shifted up by 16 bits is 0x80000000.
  EXPECT_EQ(localangle, 0x80000000u);  // the turn clamped to the 16-bit range
  event_t back{ev_mouse, 0, -2000000, -2000000};
  G_MapEventsToControls(&back);
  cmd = Build();
  EXPECT_EQ(localaiming, -static_cast<INT32>(ANGLE_90 - 1));
  EXPECT_EQ(cmd.aiming, static_cast<INT16>(-static_cast<INT32>(ANGLE_90 - 1) >> 16));
  // TearDown does not restore the sensitivity, and the scaling test relies on 35.
  CV_Set(&cv_mousesens, "35");
}

TEST_F(Controls, PausedGameCarriesOnlyTheViewAngles) {
  localangle = 0x12340000;
  localaiming = 0x01000000;
  Key('w', true);
  Key('z', true);
  paused = true;
  const ticcmd_t cmd = Build();
  paused = false;
  EXPECT_EQ(cmd.forwardmove, 0);
  EXPECT_EQ(cmd.buttons, 0);
  // The ticcmd carries the upper 16 bits of each angle: 0x12340000 becomes 0x1234. The held w and
  // z add nothing.
  EXPECT_EQ(cmd.angleturn, 0x1234);
  EXPECT_EQ(cmd.aiming, 0x0100);
}

TEST_F(Controls, ButtonsFollowTheirControls) {
  Key('z', true);
  Key('3', true);
  Key('9', true);  // weapon9 does not select
  Key(158, true);  // RCTRL: fire
  ticcmd_t cmd = Build();
  // The weapon number shares the button word through BT_WEAPONMASK. Key 9 is still down when 3 is
  // released, so the zero below shows that it selects nothing.
  EXPECT_EQ(cmd.buttons, BT_JUMP | BT_ATTACK | 3);
  Key('3', false);
  cmd = Build();
  EXPECT_EQ(cmd.buttons & BT_WEAPONMASK, 0);
}

TEST_F(Controls, MovingTakesTheViewBackToTheConsolePlayer) {
  displayplayer = 3;
  // An idle build must leave a watched player's view alone; only the movement key below ends it.
  Build();
  EXPECT_EQ(displayplayer, 3);
  Key('w', true);
  Build();
  EXPECT_EQ(displayplayer, 0);
}

}  // namespace
