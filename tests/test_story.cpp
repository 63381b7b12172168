// The story screens in the engine's own process: the text writer's timing,
// KDF cutscenes and what follows them, the intro's length and its skip
// keys, the title's attract timing, the continue screen, the credits, the
// evaluation and the game end; and what the player sees of them, drawn with
// the base data set at 320 x 200 and compared with golden pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_event.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "f_finale.h"
#include "f_finale_internal.h"
#include "g_game.h"
#include "g_demo.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "g_saveslot.h"
#include "g_state.h"
#include "i_video.h"
#include "kdf_maincfg.h"
#include "m_cond.h"
#include "m_menu.h"
#include "r_data.h"
#include "r_things.h"
#include "screen.h"
#include "screen_golden.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

class StoryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The skins' sprites give the continue screen its icons.
    ASSERT_TRUE(screengolden::StartScreen(QVR2DATA_DIR, [] {
      R_InitColormaps();
      R_InitTranslationTables();
      R_InitSprites();
    }));
  }
};
const auto *const env = ::testing::AddGlobalTestEnvironment(new StoryEnvironment);

void ExpectScreenMatches(const std::string &name) { screengolden::ExpectScreenMatches(QVR2_GOLDEN_DIR, name); }

// A tic of the game: the state's ticker, then the game clock moves on.
void Tic() {
  switch (gamestate) {
    case GS_INTRO: F_IntroTicker(); break;
    case GS_TITLESCREEN: F_TitleScreenTicker(true); break;
    case GS_CONTINUING: F_ContinueTicker(); break;
    case GS_CREDITS: F_CreditTicker(); break;
    case GS_EVALUATION: F_GameEvaluationTicker(); break;
    case GS_GAMEEND: F_GameEndTicker(); break;
    case GS_CUTSCENE: F_CutsceneTicker(); break;
    default: break;
  }
  gametic++;
}

// Tics until the state leaves `state` (at most `limit`); -1 when it stays.
INT32 TicsIn(gamestate_t state, INT32 limit) {
  for (INT32 t = 1; t <= limit; t++) {
    Tic();
    if (gamestate != state) return t;
  }
  return -1;
}

event_t KeyDown(INT32 key) { return event_t{ev_keydown, key, 0, 0}; }

class Story : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_render_ = rendermode;
    rendermode = render_none;
    netgame = multiplayer = false;
    server = true;
    gameaction = GA_NONE;
    gamestate = GS_NONE;
    menuactive = false;
    modifiedgame = savemoddata = false;
    cursaveslot = -1;
    introtoplay = creditscutscene = 0;
    timesBeaten = timesBeatenWithEmeralds = timesBeatenUltimate = 0;
    emeralds = 0;
    ultimatemode = false;
    imcontinuing = false;
    playeringame[0] = true;
    consoleplayer = 0;
    players[0].cmd = ticcmd_t{};
  }
  void TearDown() override {
    rendermode = saved_render_;
    netgame = multiplayer = false;
    menuactive = false;
    gamestate = GS_NONE;
    gameaction = GA_NONE;
    for (cutscene_t *&c : cutscenes) {
      delete c;
      c = nullptr;
    }
  }
  INT32 saved_render_ = render_soft;
};

// ---- The text writer ----

struct WriterCase {
  const char *what;
  std::string page;
  // At these calls (from 1, one per game tic) the page shows this much;
  // `done` is the first call that reports the page complete.
  std::vector<std::pair<INT32, std::string>> shows;
  INT32 done;
};

TEST_F(Story, TheWriterRevealsAPageAtItsSpeedAndPauses) {
  const std::string twelve = "ABCDEFGHIJKL";
  const WriterCase cases[] = {
      // Speed 9: the first character on the 18th tic, then one every 3 tics.
      {"speed 9", "ABC#", {{17, ""}, {18, "A"}, {20, "A"}, {21, "AB"}, {23, "AB"}}, 24},
      // Speed 0: eight characters a tic once the code is read.
      {"speed 0", "\xA0" "ABCDEFGHIJ#", {{18, "A"}, {19, "ABCDEFGHI"}}, 20},
      // Speed 7: one a tic; speed 12: one every 6 tics.
      {"speed 7", "\xA7" "ABCD#", {{18, "A"}, {19, "AB"}, {20, "ABC"}}, 21},
      {"speed 12", "\xAC" "ABC#", {{18, "A"}, {23, "A"}, {24, "AB"}}, 30},
      // 0xC0 holds 17 tics where it stands; it is not shown.
      {"pause", "\xA7" "A\xC0" "BC#", {{18, "A"}, {19, "A"}, {36, "A"}, {37, "AB"}}, 38},
      // Colour codes are copied but take no time.
      {"colour", "\xA7" "A\x82" "B#", {{18, "A"}, {19, "A\x82" "B"}}, 19},
      // The string's end ends the page as '#' does.
      {"no mark", "\xA7" "AB", {{18, "A"}}, 19},
  };
  for (const WriterCase &c : cases) {
    SCOPED_TRACE(c.what);
    F_NewCutscene(c.page.c_str());
    cutscene_boostspeed = false;
    INT32 done = -1;
    size_t next = 0;
    for (INT32 call = 1; call <= 200 && done < 0; call++) {
      gametic++;
      if (!F_WriteText()) done = call;
      if (next < c.shows.size() && c.shows[next].first == call) {
        EXPECT_EQ(std::string(cutscene_disptext), c.shows[next].second) << "call " << call;
        next++;
      }
    }
    EXPECT_EQ(next, c.shows.size());
    EXPECT_EQ(done, c.done);
  }
}

TEST_F(Story, TheWriterCountsGameTicsNotTheClock) {
  // Catch-up tics run the writer several times before a frame: each game
  // tic is a step, whatever the real clock says.
  F_NewCutscene("\xA7" "ABCDEFGHIJKLMNOP#");
  for (INT32 t = 0; t < 17; t++, gametic++) F_WriteText();
  for (INT32 t = 0; t < 8; t++, gametic++) F_WriteText();
  EXPECT_STREQ(cutscene_disptext, "ABCDEFGH");
  // A second call in the same game tic writes nothing.
  F_WriteText();
  F_WriteText();
  EXPECT_STREQ(cutscene_disptext, "ABCDEFGHI");
  // Holding spin writes eight a tic.
  gametic++;
  cutscene_boostspeed = true;
  F_WriteText();
  cutscene_boostspeed = false;
  EXPECT_STREQ(cutscene_disptext, "ABCDEFGHIJKLMNOP");
}

TEST_F(Story, TheWriterStopsShowingAt1023Characters) {
  const std::string page = "\xA0" + std::string(1200, 'x') + "#";
  F_NewCutscene(page.c_str());
  cutscene_boostspeed = true;
  INT32 calls = 0;
  for (gametic++; F_WriteText() && calls < 1000; gametic++) calls++;
  cutscene_boostspeed = false;
  EXPECT_EQ(std::strlen(cutscene_disptext), CUTSCENE_TEXTLEN);
  EXPECT_EQ(calls, 149);  // the whole page was still read, 8 a tic
}

// ---- KDF cutscenes ----

// A cutscene of `scenes` scenes, each with one short page and two
// pictures of 3 tics.
void DefineCutscene(INT32 n, INT32 scenes) {
  static char page[] = "\xA0" "HELLO#";
  cutscenes[n] = new cutscene_t{};
  cutscenes[n]->numscenes = scenes;
  for (INT32 s = 0; s < scenes; s++) {
    scene_t &sc = cutscenes[n]->scene[s];
    sc.text = page;
    std::memcpy(sc.picname[0], "CREDIT01", 8);
    std::memcpy(sc.picname[1], "CREDIT03", 8);
    sc.picduration[0] = sc.picduration[1] = 3;
    sc.textxpos = 8;
    sc.textypos = 150;
  }
}

TEST_F(Story, ACutscenePlaysItsScenesThenTheGameGoesOn) {
  const struct {
    const char *what;
    UINT16 duration;
    INT32 tics;
  } cases[] = {
      // Each scene ends when its last picture's time is up: the second
      // picture's end on tic 6 asks for the end, which comes at once.
      {"pictures of 3 tics", 3, 6 + 6},
      // Pictures that stay: the page is complete on tic 19 and the scene
      // ends 175 tics later; the next page starts from its first delay.
      {"pictures that stay", 0, 194 + 194},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    DefineCutscene(4, 2);
    for (INT32 s = 0; s < 2; s++)
      cutscenes[4]->scene[s].picduration[0] = cutscenes[4]->scene[s].picduration[1] = c.duration;
    nextmap = 3;
    gameaction = GA_NONE;
    F_StartCustomCutscene(4, false, false);
    ASSERT_EQ(gamestate, GS_CUTSCENE);
    INT32 t = 0;
    while (gameaction == GA_NONE && t < 1000) Tic(), t++;
    EXPECT_EQ(gameaction, GA_NEXTLEVEL);
    EXPECT_EQ(t, c.tics);
    // Ended: the ticker does nothing more.
    Tic();
    delete cutscenes[4];
    cutscenes[4] = nullptr;
  }
}

TEST_F(Story, HoldingSpinHurriesACutsceneOn) {
  DefineCutscene(0, 1);
  nextmap = 3;
  F_StartCustomCutscene(0, false, false);
  players[0].cmd.buttons = BT_USE;
  INT32 t = 0;
  while (gameaction == GA_NONE && t < 100) Tic(), t++;
  // Eight characters a tic finish the page on the first tic; the finished
  // scene ends two tics later.
  EXPECT_EQ(gameaction, GA_NEXTLEVEL);
  EXPECT_LE(t, 4);
}

TEST_F(Story, ACutsceneThatCannotPlayActsAsOneJustEnded) {
  DefineCutscene(2, 1);
  struct Case {
    const char *what;
    INT32 number;
    UINT8 intro, credits;
    INT16 next;
    gamestate_t state;
    gameaction_t action;
  } cases[] = {
      {"undefined, a level follows", 5, 0, 0, 3, GS_NONE, GA_NEXTLEVEL},
      {"past the table (a byte of 200)", 199, 0, 0, 3, GS_NONE, GA_NEXTLEVEL},
      {"negative", -1, 0, 0, 3, GS_NONE, GA_NEXTLEVEL},
      {"last of the table, undefined", 127, 0, 0, 3, GS_NONE, GA_NEXTLEVEL},
      {"the game ends: credits", 5, 0, 0, 1101, GS_CREDITS, GA_NONE},
      {"undefined credits cutscene", 5, 0, 6, 3, GS_EVALUATION, GA_NONE},
      {"undefined intro cutscene", 5, 6, 0, 3, GS_TITLESCREEN, GA_NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    gamestate = GS_NONE;
    gameaction = GA_NONE;
    gametype = GT_COOP;
    introtoplay = c.intro;
    creditscutscene = c.credits;
    nextmap = c.next;
    F_StartCustomCutscene(c.number, false, false);
    EXPECT_EQ(gamestate, c.state);
    EXPECT_EQ(gameaction, c.action);
  }
}

// ---- The intro ----

TEST_F(Story, TheIntroLeftAloneEndsOnTheTitleAfterItsScenesAndPause) {
  F_StartIntro();
  ASSERT_EQ(gamestate, GS_INTRO);
  // 8999 tics of scenes, then 70 on black.
  EXPECT_EQ(TicsIn(GS_INTRO, 20000), 8999 + 70);
  EXPECT_EQ(gamestate, GS_TITLESCREEN);
}

TEST_F(Story, TheIntroTakesOneSkipKeyATic) {
  const struct {
    INT32 key;
    bool skips;
  } keys[] = {{13, true},  {27, true},  {32, true},  {8, true},   {256, true}, {257, true}, {264, true},
              {265, true}, {266, true}, {267, false}, {'a', false}, {296, false}, {230, false}};
  F_StartIntro();
  for (const auto &k : keys) {
    SCOPED_TRACE(k.key);
    event_t ev = KeyDown(k.key);
    EXPECT_EQ(F_IntroResponder(&ev), k.skips);
    // A second key in the same tic is not taken.
    event_t again = KeyDown(13);
    EXPECT_EQ(F_IntroResponder(&again), !k.skips);
    Tic();
  }
  event_t up{ev_keyup, 13, 0, 0};
  EXPECT_FALSE(F_IntroResponder(&up));
}

// ---- The title's attract replays ----

TEST_F(Story, TheTitleLeftAloneMovesOnAfterItsDelayAndIdleTime) {
  numDemos = 4;  // one more than the data set holds
  curDemo = 3;
  cv_rollingdemos.value = 1;
  F_StartTitleScreen();
  std::string log;
  INT32 tics = -1;
  log = consolecapture::Capture([&] { tics = TicsIn(GS_TITLESCREEN, 1000); });
  // 525 tics of delay and 105 idle ones: then the missing fourth replay
  // gives way to the intro.
  EXPECT_EQ(tics, 630);
  EXPECT_EQ(gamestate, GS_INTRO);
  EXPECT_NE(log.find("Demo lump \"DEMO_004\" doesn't exist"), std::string::npos) << log;

  // After the last replay, the intro again.
  curDemo = 4;
  F_StartTitleScreen();
  EXPECT_EQ(TicsIn(GS_TITLESCREEN, 1000), 630);
  EXPECT_EQ(gamestate, GS_INTRO);
  EXPECT_EQ(curDemo, 0);
  numDemos = 3;
}

TEST_F(Story, NothingPlaysWithTheMenuOpenOrRollingDemosOff) {
  for (int c = 0; c < 2; c++) {
    SCOPED_TRACE(c);
    curDemo = 0;
    menuactive = c == 0;
    cv_rollingdemos.value = c == 0;
    gamestate = GS_NONE;
    F_StartTitleScreen();
    EXPECT_EQ(TicsIn(GS_TITLESCREEN, 10000), -1);
    EXPECT_EQ(curDemo, 0);
    EXPECT_EQ(finalecount, 10000);
  }
  cv_rollingdemos.value = 1;
}

// ---- The continue screen ----

TEST_F(Story, TheContinueScreenWaitsTakesAKeyAndContinues) {
  players[0].continues = 3;
  F_StartContinue();
  ASSERT_EQ(gamestate, GS_CONTINUING);
  for (INT32 t = 0; t < 10; t++) Tic();
  event_t enter = KeyDown(13);
  EXPECT_FALSE(F_ContinueResponder(&enter));  // too early
  for (INT32 t = 10; t < 20; t++) Tic();
  event_t other = KeyDown('a');
  EXPECT_FALSE(F_ContinueResponder(&other));
  EXPECT_TRUE(F_ContinueResponder(&enter));
  EXPECT_TRUE(imcontinuing);
  // Every later event of the tic is used too.
  EXPECT_TRUE(F_ContinueResponder(&other));
  INT32 t = 0;
  while (gameaction == GA_NONE && t < 100) Tic(), t++;
  EXPECT_EQ(t, 35);
  EXPECT_EQ(gameaction, GA_CONTINUE);
}

TEST_F(Story, TheContinueScreenLeftAloneEndsTheGame) {
  players[0].continues = 1;
  F_StartContinue();
  EXPECT_EQ(TicsIn(GS_CONTINUING, 1000), 385);
  EXPECT_EQ(gamestate, GS_TITLESCREEN);
  // Without a continue left there is no screen at all.
  players[0].continues = 0;
  gamestate = GS_LEVEL;
  F_StartContinue();
  EXPECT_EQ(gamestate, GS_TITLESCREEN);
}

// ---- Credits, evaluation and game end ----

// Tics from the credits' start to the evaluation: the 70-tic wait, the
// scroll until the list's end is at 120, and 175 tics more.
INT32 CreditsLength() {
  F_StartCredits();
  return TicsIn(GS_CREDITS, 20000);
}

TEST_F(Story, TheCreditsEndOnTheSameTicWithOrWithoutFrames) {
  const INT32 undrawn = CreditsLength();
  ASSERT_GT(undrawn, 70 + 175);
  EXPECT_EQ(gamestate, GS_EVALUATION);
  // Drawing every frame at any size changes nothing.
  rendermode = render_soft;
  F_StartCredits();
  INT32 drawn = -1;
  for (INT32 t = 1; t <= 20000; t++) {
    Tic();
    F_CreditDrawer();
    if (gamestate != GS_CREDITS) {
      drawn = t;
      break;
    }
  }
  EXPECT_EQ(drawn, undrawn);
}

TEST_F(Story, OnlyAGameBeatenBeforeSkipsTheCreditsByKey) {
  F_StartCredits();
  event_t enter = KeyDown(13);
  EXPECT_FALSE(F_CreditResponder(&enter));  // the first time: no skip
  timesBeaten = 1;
  EXPECT_TRUE(F_CreditResponder(&enter));
  event_t joy = KeyDown(264);
  EXPECT_TRUE(F_CreditResponder(&joy));
  event_t other = KeyDown('q');
  EXPECT_FALSE(F_CreditResponder(&other));
  // A net game skips only through the server's spin button in the tics.
  netgame = multiplayer = true;
  serverplayer = 0;
  EXPECT_FALSE(F_CreditResponder(&enter));
  Tic();
  EXPECT_EQ(gamestate, GS_CREDITS);
  players[0].cmd.buttons = BT_USE;
  Tic();
  EXPECT_EQ(gamestate, GS_EVALUATION);
}

TEST_F(Story, TheEvaluationCountsTheWinOnceAndEndsOnTheTitle) {
  for (int drawn = 0; drawn < 2; drawn++) {
    SCOPED_TRACE(drawn);
    rendermode = drawn ? render_soft : render_none;
    timesBeaten = timesBeatenWithEmeralds = 0;
    emeralds = 0x7F;
    F_StartGameEvaluation();
    ASSERT_EQ(gamestate, GS_EVALUATION);
    INT32 t = 0;
    while (gamestate == GS_EVALUATION && t < 1000) {
      Tic(), t++;
      // A frame may show the prize tic twice or not at all.
      if (drawn) F_GameEvaluationDrawer(), F_GameEvaluationDrawer();
      if (t == 174) {
        EXPECT_EQ(timesBeaten, 0u);
      }
    }
    EXPECT_EQ(t, 351);
    EXPECT_EQ(timesBeaten, 1u);
    EXPECT_EQ(timesBeatenWithEmeralds, 1u);
    EXPECT_EQ(gamestate, GS_GAMEEND);
    EXPECT_EQ(TicsIn(GS_GAMEEND, 100), 36);
    EXPECT_EQ(gamestate, GS_TITLESCREEN);
  }
}

TEST_F(Story, NoPrizesFromTheMenusCreditsOrANetGame) {
  // Credits replayed from the extras menu go straight to the game end.
  cursaveslot = -2;
  F_StartCredits();
  ASSERT_EQ(gamestate, GS_CREDITS);
  EXPECT_GT(TicsIn(GS_CREDITS, 20000), 0);
  EXPECT_EQ(gamestate, GS_GAMEEND);
  EXPECT_EQ(timesBeaten, 0u);
  // A net or split-screen game shows the evaluation but counts nothing.
  cursaveslot = -1;
  for (boolean net : {true, false}) {
    netgame = net;
    multiplayer = true;
    F_StartGameEvaluation();
    TicsIn(GS_EVALUATION, 1000);
    EXPECT_EQ(timesBeaten, 0u);
  }
}

TEST_F(Story, TheSkyScrollsWithinItsWidthAtAnyTime) {
  rendermode = render_soft;
  for (INT32 count : {0, 1, 16, 1000, 0x7FFFFFF0}) {
    SCOPED_TRACE(count);
    finalecount = count;
    F_SkyScroll(80);
    EXPECT_GE(animtimer, 0);
    EXPECT_LT(animtimer, 256);
    F_SkyScroll(-80);
    EXPECT_GE(animtimer, 0);
    EXPECT_LT(animtimer, 256);
  }
  finalecount = 1000;
  F_SkyScroll(80);
  EXPECT_EQ(animtimer, 80 * 1000 / 16 % 256);
}

// ---- What the player sees ----

class StoryScreen : public Story {
 protected:
  // Frames are drawn one at a time here: no wipes, which wait for time.
  void SetUp() override {
    Story::SetUp();
    screengolden::ClearScreen(0);
    nodrawers = true;
  }
  void TearDown() override {
    nodrawers = false;
    Story::TearDown();
  }
  // Ticks without frames to a state, then draws one frame.
  void DrawAfter(INT32 tics, void (*drawer)()) {
    for (INT32 t = 0; t < tics; t++) Tic();
    rendermode = render_soft;
    drawer();
  }
};

TEST_F(StoryScreen, TheTitle) {
  for (INT32 f : {38, 60}) {
    SCOPED_TRACE(f);
    rendermode = render_none;
    gamestate = GS_NONE;
    cv_rollingdemos.value = 0;
    F_StartTitleScreen();
    DrawAfter(f, F_TitleScreenDrawer);
    ExpectScreenMatches("story_title_" + std::to_string(f));
  }
  cv_rollingdemos.value = 1;
}

TEST_F(StoryScreen, TheIntro) {
  struct Shot {
    const char *name;
    INT32 tic;  // from the intro's start
  } shots[] = {
      {"story_intro_logo", 20},
      {"story_intro_presents", 200},
      {"story_intro_scene1", 262 + 80},            // half typed
      {"story_intro_scene4", 262 + 402 + 542 + 490 + 200},  // the asteroid
      {"story_intro_scene10", 262 + 402 + 542 + 490 + 630 + 682 + 673 + 367 + 560 + 560 + 100},
  };
  for (const Shot &s : shots) {
    SCOPED_TRACE(s.name);
    rendermode = render_none;
    F_StartIntro();
    DrawAfter(s.tic, F_IntroDrawer);
    ExpectScreenMatches(s.name);
  }
}

TEST_F(StoryScreen, TheContinueScreenShowsAtMostTwentyIcons) {
  players[0].continues = 25;
  players[0].skin = 0;
  players[0].skincolor = 7;
  F_StartContinue();
  DrawAfter(40, F_ContinueDrawer);
  ExpectScreenMatches("story_continue");
}

TEST_F(StoryScreen, TheEvaluation) {
  unlockables[0] = unlockable_t{};
  std::snprintf(unlockables[0].name, sizeof unlockables[0].name, "Level Select");
  unlockables[0].conditionset = 1;
  unlockables[0].type = 1;
  unlockables[0].unlocked = 1;
  unlockables[1] = unlockables[0];
  std::snprintf(unlockables[1].name, sizeof unlockables[1].name, "Sound Test");
  unlockables[1].unlocked = 0;  // leaves its line empty
  unlockables[2] = unlockables[0];
  std::snprintf(unlockables[2].name, sizeof unlockables[2].name, "Secret Stage");
  for (UINT16 held : {UINT16{0x7F}, UINT16{0x15}}) {
    SCOPED_TRACE(held);
    emeralds = held;
    eemeralds_start = 0;  // the ring turns with every frame any test drew
    rendermode = render_none;
    F_StartGameEvaluation();
    DrawAfter(200, F_GameEvaluationDrawer);
    ExpectScreenMatches(held == 0x7F ? "story_eval_all" : "story_eval_tryagain");
  }
  for (unlockable_t &u : unlockables) u = unlockable_t{};
}

TEST_F(StoryScreen, TheCreditsMidScroll) {
  F_StartCredits();
  DrawAfter(70 + 900, F_CreditDrawer);
  ExpectScreenMatches("story_credits");
}

}  // namespace
