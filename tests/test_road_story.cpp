// The story screens as a player meets them in the real program (the start-up
// with the base data set, keys through SDL's event queue, the main loop
// stepped tic by tic; see road_harness.h): the intro at start-up and its
// skip key, the title's attract replays left alone, the end of the road
// from MAP01's goal through the tally, the credits and the evaluation to
// the title with the win in the game data file, and an add-on's cutscene
// before a level.
//
// The second and third attract replays (DEMO_002 and DEMO_003: Rulta and
// Drov on MAP01's road) are recorded here from scripted keys. After a
// change of MAP01 or of the physics:
//   QVR2_RERECORD_ATTRACT=1 ./test_road_story --gtest_filter=RoadStory.ShippedAttractReplaysAreTheScriptedRuns
// copies the runs it records over tools/qvr2data/content/replays/.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d_main.h"
#include "d_net.h"
#include "d_player.h"
#include "f_finale.h"
#include "f_finale_internal.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_saveslot.h"
#include "i_system.h"
#include "kdf_maincfg.h"
#include "m_misc.h"
#include "road_harness.h"
#include "road_route.h"
#include "scratch_dir.h"
#include "w_wad.h"

namespace fs = std::filesystem;

// Xlib keeps a few strings of its connection until the process ends.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions() { return "leak:libX11.so\n"; }

namespace {

using roadharness::Note;
using roadharness::Noted;
using roadharness::Outcome;
using roadharness::PushKey;

std::string Home() {
  return scratch::Dir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/home";
}

Outcome RunEngine(const std::string &home, const std::string &name, const std::vector<std::string> &args,
            const std::function<void()> &body) {
  fs::create_directories(home);
  return roadharness::RunInChild(scratch::Dir(), name, [&] {
    roadharness::StartEngine(args, home, std::string(QVR2_TEST_BINARY_DIR) + "/data");
    std::srand(1);
    body();
    roadharness::WriteResult();
    std::fflush(nullptr);
    _exit(0);
  });
}

// Notes the game tic at which each state is first seen, as "<state>_tic".
void NoteState() {
  const std::string key = "state" + std::to_string(gamestate) + "_tic";
  if (!Noted(key)) Note(key, static_cast<long long>(gametic));
}

std::string StateTic(gamestate_t s) { return "state" + std::to_string(s) + "_tic"; }

// Drives the road's keys while the level runs; returns the level tics seen.
struct Driver {
  std::vector<std::set<SDLKey>> road = roadroute::HeldPerTic(roadroute::ROAD);
  std::set<SDLKey> held;
  size_t level_tic = 0;
  void BeforeStep() {
    if (gamestate != GS_LEVEL || paused) return;
    const std::set<SDLKey> want = level_tic < road.size() ? road[level_tic] : std::set<SDLKey>{};
    for (SDLKey k : held)
      if (!want.count(k)) PushKey(k, false);
    for (SDLKey k : want)
      if (!held.count(k)) PushKey(k, true);
    held = want;
  }
  void AfterStep(bool ran) {
    if (gamestate == GS_LEVEL && ran) level_tic++;
  }
};

// ---- The intro ----

void ExpectMatchesGolden(const Outcome &o, const std::string &name) {
  roadharness::ExpectMatchesGolden(o, name, std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/road_" + name + ".png");
}

// Moments of the intro, in tics from its start: the logo, the first page
// half typed, the asteroid, the hero running.
const struct {
  const char *name;
  long long tic;
} INTRO_SHOTS[] = {{"intro_logo", 20},
                   {"intro_scene1", 262 + 80},
                   {"intro_scene4", 262 + 402 + 542 + 490 + 200},
                   {"intro_scene10", 262 + 402 + 542 + 490 + 630 + 682 + 673 + 367 + 560 + 560 + 100}};

TEST(RoadStory, TheIntroLeftAloneShowsEveryPageThenTheTitle) {
  const Outcome run = RunEngine(Home(), "intro", {}, [] {
    NoteState();
    const long long start = static_cast<long long>(gametic);
    for (int step = 0; step < 14000 && gamestate != GS_TITLESCREEN; step++) {
      roadharness::Step();
      NoteState();
      for (const auto &s : INTRO_SHOTS)
        if (static_cast<long long>(gametic) - start == s.tic && !Noted(std::string("shot_") + s.name))
          roadharness::Shot(s.name);
    }
  });
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_TRUE(run.Has(StateTic(GS_INTRO)) && run.Has(StateTic(GS_TITLESCREEN))) << run.log;
  // The scenes' 8999 tics and the 70-tic pause on black.
  EXPECT_EQ(run.Get(StateTic(GS_TITLESCREEN)) - run.Get(StateTic(GS_INTRO)), 8999 + 70);
  for (const auto &s : INTRO_SHOTS) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(run.Has(std::string("shot_") + s.name));
    ExpectMatchesGolden(run, s.name);
  }
}

TEST(RoadStory, EnterDuringTheLogoGivesTheTitleAtOnce) {
  // The key goes into SDL's queue before a step; the engine reads it at
  // the start of the next tic, and the title follows on that tic.
  const Outcome run = RunEngine(Home(), "skip", {}, [] {
    for (int step = 0; step < 400 && !Noted("shot_title_60"); step++) {
      if (gamestate == GS_INTRO && finalecount == 20 && !Noted("pressed")) {
        Note("pressed", static_cast<long long>(gametic));
        PushKey(SDLK_RETURN, true);
      }
      roadharness::Step();
      NoteState();
      if (gamestate == GS_TITLESCREEN && (finalecount == 38 || finalecount == 60))
        roadharness::Shot("title_" + std::to_string(finalecount));
    }
    PushKey(SDLK_RETURN, false);
  });
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_TRUE(run.Has("pressed") && run.Has(StateTic(GS_TITLESCREEN))) << run.log;
  EXPECT_LE(run.Get(StateTic(GS_TITLESCREEN)) - run.Get("pressed"), 2);
  EXPECT_GE(run.Get(StateTic(GS_TITLESCREEN)) - run.Get("pressed"), 1);
  // The hero's entrance and his wave.
  for (const char *shot : {"title_38", "title_60"}) {
    SCOPED_TRACE(shot);
    ASSERT_TRUE(run.Has(std::string("shot_") + shot));
    ExpectMatchesGolden(run, shot);
  }
}

// ---- The attract replays ----

TEST(RoadStory, TheTitleLeftAlonePlaysEachReplayThenTheIntro) {
  const Outcome run = RunEngine(Home(), "attract", {"-skipintro"}, [] {
    bool playing = false;
    int replays = 0;
    Note("numdemos", numDemos);
    Note("title_tic_0", static_cast<long long>(gametic));
    for (int step = 0; step < 20000 && gamestate != GS_INTRO; step++) {
      roadharness::Step();
      if (demoplayback && titledemo && !playing) {
        playing = true;
        replays++;
        Note("replay_" + std::to_string(replays) + "_tic", static_cast<long long>(gametic));
        Note("replay_" + std::to_string(replays) + "_curdemo", curDemo);
      }
      if (playing && !demoplayback && gamestate == GS_TITLESCREEN) {
        playing = false;
        Note("title_tic_" + std::to_string(replays), static_cast<long long>(gametic));
      }
    }
    Note("replays", replays);
    Note("intro_tic", gamestate == GS_INTRO ? static_cast<long long>(gametic) : -1);
  });
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_EQ(run.Get("numdemos"), 3);
  ASSERT_EQ(run.Get("replays"), 3) << run.log;
  for (int n = 1; n <= 3; n++) {
    SCOPED_TRACE(n);
    EXPECT_EQ(run.Get("replay_" + std::to_string(n) + "_curdemo"), n);
    // 15 s of delay and 3 idle seconds on every visit to the title.
    EXPECT_EQ(run.Get("replay_" + std::to_string(n) + "_tic") - run.Get("title_tic_" + std::to_string(n - 1)), 630);
  }
  EXPECT_EQ(run.Get("intro_tic") - run.Get("title_tic_3"), 630);
  for (const char *complaint : {"desynced", "doesn't exist", "cannot be played", "Failed to read"})
    EXPECT_EQ(run.log.find(complaint), std::string::npos) << complaint << "\n" << run.log;
}

// Rulta and Drov on the road, recorded: the shipped DEMO_002 and DEMO_003.
TEST(RoadStory, ShippedAttractReplaysAreTheScriptedRuns) {
  const struct {
    const char *skin;
    const char *file;
  } runs[] = {{"rulta", "demo_002.lmp"}, {"drov", "demo_003.lmp"}};
  for (const auto &r : runs) {
    SCOPED_TRACE(r.skin);
    const std::string home = Home() + "_" + r.skin;
    const Outcome rec = RunEngine(home, std::string("record_") + r.skin, {"-record", "run", "-warp", "1", "+skin", r.skin}, [] {
      Driver d;
      for (int step = 0; step < 500; step++) {
        d.BeforeStep();
        d.AfterStep(roadharness::Step());
        if (gamestate == GS_INTERMISSION) break;
      }
      Note("skin", players[consoleplayer].skin);
      I_Quit();
    });
    ASSERT_EQ(rec.status, 0) << rec.log;
    const std::string recorded = home + "/qvr2/run.lmp";
    ASSERT_TRUE(fs::exists(recorded)) << rec.log;
    EXPECT_GT(rec.Get("skin"), 0);
    const std::string shipped = std::string(QVR2_TEST_SOURCE_DIR) + "/tools/qvr2data/content/replays/" + r.file;
    if (std::getenv("QVR2_RERECORD_ATTRACT")) fs::copy_file(recorded, shipped, fs::copy_options::overwrite_existing);
    std::ifstream a(recorded, std::ios::binary), b(shipped, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string want((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(got == want) << "the road changed: re-record the attract replays (see the top of this file)";
  }
}

// ---- The end of the road ----

struct EndOptions {
  bool catchup = false;  // three tics a step once the level is over
  bool nodraw = false;   // no frames drawn once the level is over
  std::vector<std::string> extra;
};

// A key pressed for one step and released, then a few steps for the
// screen to follow.
void Press(SDLKey key) {
  PushKey(key, true);
  roadharness::Step();
  PushKey(key, false);
  for (int i = 0; i < 4; i++) roadharness::Step(), NoteState();
}

// A new game from the title, as a player starts one: the main menu,
// "1 player", "Start Game", the first (empty) slot and Pelko.
void StartNewGame() {
  for (int i = 0; i < 700 && gamestate != GS_TITLESCREEN; i++) roadharness::Step();
  for (int i = 0; i < 10; i++) roadharness::Step();
  for (SDLKey k : {SDLK_SPACE, SDLK_RETURN, SDLK_RETURN, SDLK_RETURN, SDLK_RETURN}) Press(k);
  Note("saveslot", cursaveslot);
}

Outcome RunToTheEnd(const std::string &home, const std::string &name, const EndOptions &o) {
  std::vector<std::string> args = {"-skipintro"};
  args.insert(args.end(), o.extra.begin(), o.extra.end());
  return RunEngine(home, name, args, [o] {
    Note("beaten_before", timesBeaten);
    StartNewGame();
    Driver d;
    for (int step = 0; step < 12000 && !Noted("back_on_title"); step++) {
      const bool over = gamestate != GS_LEVEL && gamestate != GS_CUTSCENE && Noted(StateTic(GS_LEVEL));
      if (over && o.nodraw) nodrawers = true;
      if (over && o.catchup) roadharness::StepClock(), roadharness::StepClock();
      // A key in the credits: the first win may not skip them.
      if (gamestate == GS_CREDITS && !Noted("pressed")) {
        Note("pressed", static_cast<long long>(gametic));
        PushKey(SDLK_RETURN, true);
        PushKey(SDLK_RETURN, false);
      }
      d.BeforeStep();
      d.AfterStep(roadharness::Step());
      NoteState();
      if (gamestate == GS_TITLESCREEN && Noted(StateTic(GS_GAMEEND))) Note("back_on_title", 1);
    }
    Note("beaten", timesBeaten);
    Note("modified", modifiedgame);
    I_Quit();
  });
}

TEST(RoadStory, TheEndOfTheRoadLeadsThroughTheCreditsAndTheEvaluationToTheTitle) {
  const EndOptions variants[] = {{}, {true, false, {}}, {false, true, {}}};
  for (size_t v = 0; v < std::size(variants); v++) {
    SCOPED_TRACE(v);
    const std::string home = Home() + std::to_string(v);
    const Outcome run = RunToTheEnd(home, "end" + std::to_string(v), variants[v]);
    ASSERT_EQ(run.status, 0) << run.log;
    for (gamestate_t s : {GS_LEVEL, GS_INTERMISSION, GS_CREDITS, GS_EVALUATION, GS_GAMEEND})
      ASSERT_TRUE(run.Has(StateTic(s))) << s << "\n" << run.log;
    EXPECT_TRUE(run.Has("back_on_title"));
    // The key pressed in the credits did not end them.
    EXPECT_GT(run.Get(StateTic(GS_EVALUATION)) - run.Get("pressed"), 3000);
    // The evaluation lasts 351 tics (seen to the step: three tics at a
    // time with catch-up).
    EXPECT_NEAR(run.Get(StateTic(GS_GAMEEND)) - run.Get(StateTic(GS_EVALUATION)), 351, variants[v].catchup ? 2 : 0);
    EXPECT_EQ(run.Get("saveslot"), 0);
    EXPECT_EQ(run.Get("beaten_before"), 0);
    EXPECT_EQ(run.Get("beaten"), 1);
    // The game data file holds the win: a new start reads it back.
    const Outcome again = RunEngine(home, "again" + std::to_string(v), {"-skipintro"}, [] {
      Note("beaten", timesBeaten);
      I_Quit();
    });
    EXPECT_EQ(again.Get("beaten"), 1) << again.log;
  }
}

// ---- An add-on's cutscenes ----

TEST(RoadStory, AnAddOnsCutscenePlaysBeforeItsLevelAndAMissingOneAfterItGoesOn) {
  EndOptions o;
  o.extra = {"-file", std::string(QVR2_TEST_FIXTURES) + "/story/precut.kdf"};
  const Outcome run = RunToTheEnd(Home(), "precut", o);
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_TRUE(run.Has(StateTic(GS_CUTSCENE)) && run.Has(StateTic(GS_LEVEL))) << run.log;
  // The page (32 characters at speed 9, the first on the 18th tic) and 175
  // tics more, then the level (the map change rides the next tics).
  EXPECT_LT(run.Get(StateTic(GS_CUTSCENE)), run.Get(StateTic(GS_LEVEL)));
  EXPECT_GE(run.Get(StateTic(GS_LEVEL)) - run.Get(StateTic(GS_CUTSCENE)), 18 + 3 * 31 + 175);
  EXPECT_LE(run.Get(StateTic(GS_LEVEL)) - run.Get(StateTic(GS_CUTSCENE)), 18 + 3 * 31 + 175 + 8);
  // Cutscene 200 after the level does not exist: the credits follow the
  // tally as without one; a game modified by an add-on wins no prizes.
  EXPECT_TRUE(run.Has(StateTic(GS_CREDITS)));
  EXPECT_EQ(run.Get("modified"), 1);
  EXPECT_EQ(run.Get("beaten"), 0);
}

}  // namespace
