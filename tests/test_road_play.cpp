// The first level played as a player plays it: the real start-up with the
// base data set (-warp 1, -win at 320 x 200) in a window on an X server of the
// test's own (Xvfb, through SDL's x11 driver), keyboard events fed through
// SDL's event queue tic by tic from a script of key presses and releases,
// and the engine's main loop steps driven from here with a clock that moves
// one tic per step. The player runs across the field, up the stair, rolls
// over the plaza, rides the lift to the ledge, jumps through the buzzer
// there and reaches the goal; the run is recorded with -record, played back
// with -playdemo, and the shipped attract replay (DEMO_001 in the data set,
// made from this very run) plays from the data set by its lump name.
//
// Each run of the engine happens in a child process of its own: start-up
// runs once per process and quitting ends it. A child writes what it saw
// (positions, score, rings, time, the mixer's state, screenshots) into the
// scratch directory for the test to check.
//
// Re-recording the shipped attract replay (after a change of MAP01 or of
// the physics that makes the replay stray from the road):
//   QVR2_RERECORD_ATTRACT=1 ./test_road_play --gtest_filter=RoadReplay.RecordedRunPlaysBackInStep
// copies the run it records over tools/qvr2data/content/replays/demo_001.lmp;
// rebuild the data set and look at the goldens (QVR2_UPDATE_GOLDENS=1
// rewrites them) before committing.
#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_player.h"
#include "f_wipe.h"
#include "g_demo.h"
#include "g_game.h"
#include "golden_png.h"
#include "i_sound.h"
#include "i_system.h"
#include "kdf_maincfg.h"
#include "m_argv.h"
#include "m_misc.h"
#include "m_screenshot.h"
#include "p_mobj.h"
#include "p_tick.h"
#include "road_harness.h"
#include "road_route.h"
#include "r_defs.h"
#include "r_state.h"
#include "s_sound.h"
#include "scratch_dir.h"
#include "screen.h"
#include "sounds.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace fs = std::filesystem;

// Xlib keeps a few strings of its connection until the process ends.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions() { return "leak:libX11.so\n"; }

namespace {

using roadroute::ROAD;
using roadroute::HeldPerTic;

// ---- The child: one run of the engine ----

using roadharness::Note;
using roadharness::PushKey;
using roadharness::Shot;

struct ChildRun {
  std::vector<std::string> args;  // after the program name
  bool drive = false;             // feed the road's keys
  int maxtics = 3000;             // steps before giving up
  int after_exit = 70;            // steps run once the intermission shows
  bool quit_at_end = true;        // I_Quit when done (writes a recording)
  bool until_replay_ends = false; // stop once an attract replay has played
};

sector_t *PlayerSector() {
  const mobj_t *mo = players[consoleplayer].mo;
  return mo && mo->subsector ? mo->subsector->sector : nullptr;
}

void NoteEnd(const std::string &prefix) {
  const player_t &p = players[consoleplayer];
  if (p.mo) {
    Note(prefix + "x", p.mo->x);
    Note(prefix + "y", p.mo->y);
    Note(prefix + "z", p.mo->z);
  }
  Note(prefix + "score", p.score);
  Note(prefix + "rings", p.health - 1);
  Note(prefix + "time", p.realtime);
  Note(prefix + "leveltime", leveltime);
}

// What the mixer shows when the first ring is picked up.
void NoteRingSound() {
  INT32 playing = 0;
  for (INT32 c = 0; c < numofchannels; c++) {
    if (channels[c].sfxinfo != &S_sfx[sfx_itemup]) continue;
    const INT32 voice = channels[c].handle;
    if (Mix_Playing(voice) && Mix_GetChunk(voice) == S_sfx[sfx_itemup].data) playing++;
  }
  Note("ring_sound_voices", playing);
}

void NoteMixer() {
  Note("mixer_voices", Mix_AllocateChannels(-1));
  Note("engine_channels", numofchannels);
  Note("music_playing", Mix_PlayingMusic());
  Note("music_name", mus_playing ? mus_playing->name : "none");
  Note("music_volume", Mix_VolumeMusic(-1));
  Note("sfx_volume", actualsfxvolume);
  Note("dig_volume", actualdigmusicvolume);
}

[[noreturn]] void RunChild(const ChildRun &run, const std::string &home) {
  roadharness::StartEngine(run.args, home, std::string(QVR2_TEST_BINARY_DIR) + "/data");
  // The attract replays the main configuration names, and those there are.
  Note("numdemos", numDemos);
  INT32 replays = 0;
  while (replays < 999 && W_CheckNumForName(va("DEMO_%03d", replays + 1)) != LUMPERROR) replays++;
  Note("demo_lumps", replays);

  // The synchronised generator's seed for a new game comes from the C
  // library's generator, which start-up seeds from the time of day: the
  // road is the same on every run.
  std::srand(1);

  const std::vector<std::set<SDLKey>> road = HeldPerTic(ROAD);
  std::set<SDLKey> held;
  INT32 rings_seen = -1;
  bool lift_seen = false;
  int exit_step = -1;
  tic_t level_tic = 0;  // level tics seen, counted from the first one

  for (int step = 0; step < run.maxtics; step++) {
    if (run.drive && gamestate == GS_LEVEL && !paused) {
      const std::set<SDLKey> want = level_tic < road.size() ? road[level_tic] : std::set<SDLKey>{};
      for (SDLKey k : held)
        if (!want.count(k)) PushKey(k, false);
      for (SDLKey k : want)
        if (!held.count(k)) PushKey(k, true);
      held = want;
    }
    const bool ran = roadharness::Step();

    if (gamestate == GS_LEVEL && ran) {
      level_tic++;
      const player_t &p = players[consoleplayer];
      if (std::getenv("QVR2_ROAD_TRACE") && p.mo)
        std::fprintf(stderr, "tic %u pos %d %d %d ang %u rings %d score %u sector %d\n", static_cast<unsigned>(level_tic),
                     p.mo->x >> FRACBITS, p.mo->y >> FRACBITS, p.mo->z >> FRACBITS, (p.mo->angle >> 16) * 360 / 65536, p.health - 1, p.score,
                     PlayerSector() ? static_cast<int>(PlayerSector() - sectors) : -1);
      if (level_tic == 10) {
        char driver[32] = "none";
        SDL_VideoDriverName(driver, sizeof driver);
        Note("video_driver", driver);
        Shot("start");
        NoteMixer();
      }
      if (rings_seen >= 0 && p.health - 1 > rings_seen && !roadharness::Noted("shot_ring")) {
        NoteRingSound();
        Shot("ring");
      }
      rings_seen = p.health - 1;
      if (p.pflags & PF_SPINNING && !roadharness::Noted("rolled")) Note("rolled", static_cast<long long>(gametic));
      if (p.pflags & PF_JUMPED && !roadharness::Noted("jumped")) Note("jumped", static_cast<long long>(gametic));
      NoteEnd("last_");
      const sector_t *sec = PlayerSector();
      if (sec && sec->tag == 1 && p.mo->z > sec->floorheight - FRACUNIT && !lift_seen &&
          sec->floorheight >= 224 * FRACUNIT) {
        lift_seen = true;
        Shot("lift");
      }
      if (p.exiting && !roadharness::Noted("shot_goal")) {
        Shot("goal");
        NoteEnd("exit_");
      }
    }
    if (demoplayback && gamestate == GS_LEVEL && !roadharness::Noted("replay_tic")) Note("replay_tic", step);
    if (run.until_replay_ends && roadharness::Noted("replay_tic") && !demoplayback) break;
    if (gamestate == GS_INTERMISSION && exit_step < 0) {
      exit_step = step;
      Note("intermission", static_cast<long long>(gametic));
      NoteEnd("");
    }
    if (exit_step >= 0 && step - exit_step >= run.after_exit) break;
  }
  Note("demoplayback", demoplayback);
  Note("titledemo", titledemo);
  Note("gamestate", gamestate);
  roadharness::WriteResult();
  if (run.quit_at_end) I_Quit();
  std::fflush(nullptr);
  _exit(0);
}

// ---- The parent ----

using roadharness::Outcome;

// Runs the engine in a child process with its own output directory; the
// home directory is shared by runs that pass the same one.
Outcome RunEngine(const ChildRun &run, const std::string &home, const std::string &name) {
  fs::create_directories(home);
  return roadharness::RunInChild(scratch::Dir(), name, [&] { RunChild(run, home); });
}

// Compares a screenshot with tests/golden/road_<name>.png (rewritten when
// QVR2_UPDATE_GOLDENS is set).
void ExpectMatchesGolden(const Outcome &o, const std::string &name) {
  roadharness::ExpectMatchesGolden(o, name, std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/road_" + name + ".png");
}

// Each test its own home: a run leaves its game data (with the play time
// that the seed of the next game is made from) behind.
std::string LevelHome() {
  return scratch::Dir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/home";
}
std::string UserDir() { return LevelHome() + "/qvr2"; }

ChildRun DrivenRun() {
  ChildRun run;
  run.args = {"-record", "road", "-warp", "1"};
  run.drive = true;
  return run;
}

// What the road yields: the tics, rings and score at the goal.
constexpr long long EXIT_LEVELTIME = 240;
constexpr long long EXIT_TIME = 238;
constexpr long long EXIT_RINGS = 13;
constexpr long long EXIT_SCORE = 100;  // the buzzer

TEST(RoadPlay, ScriptedKeysCarryThePlayerFromStartToGoal) {
  Outcome run = RunEngine(DrivenRun(), LevelHome(), "play");
  ASSERT_EQ(run.status, 0) << run.log;
  // In a window of its own when an X server could be had.
  EXPECT_EQ(run.values["video_driver"], roadharness::DisplayName().empty() ? "dummy" : "x11");
  // Every stage of the road was seen, in order.
  for (const char *shot : {"shot_start", "shot_ring", "shot_lift", "shot_goal"}) ASSERT_TRUE(run.Has(shot)) << shot;
  EXPECT_LT(run.Get("shot_start"), run.Get("shot_ring"));
  EXPECT_LT(run.Get("shot_ring"), run.Get("shot_lift"));
  EXPECT_LT(run.Get("shot_lift"), run.Get("shot_goal"));
  // The keys rolled the player over the plaza before the lift, and made it
  // jump after.
  ASSERT_TRUE(run.Has("rolled") && run.Has("jumped"));
  EXPECT_LT(run.Get("rolled"), run.Get("shot_lift"));
  EXPECT_GT(run.Get("jumped"), run.Get("shot_lift"));
  // The goal ended the level: the intermission followed.
  ASSERT_TRUE(run.Has("intermission")) << run.log;
  EXPECT_GT(run.Get("intermission"), run.Get("shot_goal"));
  EXPECT_EQ(run.Get("gamestate"), GS_INTERMISSION);
  EXPECT_EQ(run.Get("exit_leveltime"), EXIT_LEVELTIME);
  EXPECT_EQ(run.Get("exit_time"), EXIT_TIME);
  EXPECT_EQ(run.Get("exit_rings"), EXIT_RINGS);
  EXPECT_EQ(run.Get("exit_score"), EXIT_SCORE);
  // The player's time stopped at the goal; the rings carried through.
  EXPECT_EQ(run.Get("time"), EXIT_TIME);
  EXPECT_EQ(run.Get("rings"), EXIT_RINGS);
  EXPECT_GE(run.Get("score"), EXIT_SCORE);
  for (const char *name : {"start", "ring", "lift", "goal"}) ExpectMatchesGolden(run, name);
}

TEST(RoadSound, DefaultSettingsPlayEffectsAndTheLevelsSong) {
  const Outcome run = RunEngine(DrivenRun(), LevelHome(), "sound");
  ASSERT_EQ(run.status, 0) << run.log;
  // The mixer's voices, the engine's channels and the volumes at their
  // defaults ("snd_channels" 32, "soundvolume" 31, "digmusicvolume" 18).
  EXPECT_EQ(run.Get("mixer_voices"), MIXER_VOICES);
  EXPECT_EQ(run.Get("engine_channels"), 32);
  EXPECT_EQ(run.Get("sfx_volume"), 31);
  EXPECT_EQ(run.Get("dig_volume"), 18);
  EXPECT_EQ(run.Get("music_volume"), 18 * MIX_MAX_VOLUME / 31);
  // MAP01's song plays.
  EXPECT_EQ(run.Get("music_playing"), 1);
  EXPECT_EQ(run.values.at("music_name"), "map01m");
  // The first ring's pick-up sound plays on a mixer voice.
  EXPECT_EQ(run.Get("ring_sound_voices"), 1);
}

TEST(RoadReplay, RecordedRunPlaysBackInStep) {
  const Outcome rec = RunEngine(DrivenRun(), LevelHome(), "record");
  ASSERT_EQ(rec.status, 0) << rec.log;
  const std::string file = UserDir() + "/road.lmp";
  ASSERT_TRUE(fs::exists(file)) << rec.log;
  EXPECT_NE(rec.log.find("Demo " + file + " recorded"), std::string::npos) << rec.log;

  ChildRun play;
  play.args = {"-playdemo", "road"};
  const Outcome back = RunEngine(play, LevelHome(), "playback");
  ASSERT_EQ(back.status, 0) << back.log;
  EXPECT_NE(back.log.find("Playing demo road.lmp."), std::string::npos) << back.log;
  EXPECT_EQ(back.log.find("desynced"), std::string::npos) << back.log;
  // The same goal, at the same tic, with the same rings, score and time;
  // and the same end: the playback quits in the last recorded tic, the one
  // before the intermission, where the ghost reader meets the end marker.
  for (const char *key : {"exit_x", "exit_y", "exit_z", "exit_leveltime", "exit_time", "exit_rings", "exit_score",
                          "last_x", "last_y", "last_z", "last_time", "last_rings", "last_score"}) {
    ASSERT_TRUE(rec.Has(key) && back.Has(key)) << key;
    EXPECT_EQ(back.values.at(key), rec.values.at(key)) << key;
  }
  // That reader runs at the end of the tic, before the level's clock moves.
  EXPECT_EQ(back.Get("last_leveltime"), rec.Get("last_leveltime") - 1);

  // The attract replay shipped in the data set is this run.
  std::ifstream shippedfile(std::string(QVR2_TEST_SOURCE_DIR) + "/tools/qvr2data/content/replays/demo_001.lmp",
                            std::ios::binary);
  const std::string shipped((std::istreambuf_iterator<char>(shippedfile)), std::istreambuf_iterator<char>());
  std::ifstream recordedfile(file, std::ios::binary);
  const std::string recorded((std::istreambuf_iterator<char>(recordedfile)), std::istreambuf_iterator<char>());
  EXPECT_EQ(shipped == recorded, true) << "the road changed: re-record the attract replay (see the top of this file)";

  if (std::getenv("QVR2_RERECORD_ATTRACT")) {
    const std::string shipped = std::string(QVR2_TEST_SOURCE_DIR) + "/tools/qvr2data/content/replays/demo_001.lmp";
    fs::create_directories(fs::path(shipped).parent_path());
    fs::copy_file(file, shipped, fs::copy_options::overwrite_existing);
  }
}

// The first attract replay, played from the data set by its lump name as
// the title screen plays it (through G_DoPlayDemo): the road of the test
// above, to the goal, in step.
TEST(RoadReplay, ShippedAttractReplayPlaysFromTheDataSet) {
  ChildRun title;
  title.args = {"-skipintro", "+playdemo", "DEMO_001"};
  title.until_replay_ends = true;
  title.quit_at_end = false;
  const Outcome run = RunEngine(title, LevelHome(), "attract");
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_TRUE(run.Has("replay_tic")) << run.log;
  // The main configuration names exactly the replays the data set holds.
  EXPECT_EQ(run.Get("demo_lumps"), 3);
  EXPECT_EQ(run.Get("numdemos"), run.Get("demo_lumps"));
  for (const char *complaint : {"Failed to read", "desynced", "cannot be played", "no data"})
    EXPECT_EQ(run.log.find(complaint), std::string::npos) << complaint << "\n" << run.log;
  // It reached the goal as the recorded run did.
  ASSERT_TRUE(run.Has("exit_leveltime")) << run.log;
  EXPECT_EQ(run.Get("exit_leveltime"), EXIT_LEVELTIME);
  EXPECT_EQ(run.Get("exit_time"), EXIT_TIME);
  EXPECT_EQ(run.Get("exit_rings"), EXIT_RINGS);
  EXPECT_EQ(run.Get("exit_score"), EXIT_SCORE);
  // And ended where the recording ends.
  EXPECT_EQ(run.Get("demoplayback"), 0);
}

}  // namespace
