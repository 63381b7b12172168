// Record attack in the real program on a fresh user directory, with the
// keyboard alone (the harness: tests/support/road_harness.h). A first start
// plays into the first level from "Start Game" and quits, which records the
// level as visited. A second start finds "Record Attack" open, starts a run
// that records its "last" replay, runs the road of the first level to the
// goal (tests/support/road_route.h), comes back to the menu with the best
// replays written and their items enabled, plays the best time back and
// saves it as the guest replay. A third start cannot write into the replay
// folder: saving a guest fails with its message and the old guest stays.
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_state.h"
#include "i_system.h"
#include "m_attack.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "p_mobj.h"
#include "p_tick.h"
#include "road_harness.h"
#include "road_route.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

// Xlib keeps a few strings of its connection until the process ends.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions() { return "leak:libX11.so\n"; }

namespace {

using roadharness::Note;
using roadharness::Press;
using roadharness::Steps;
using roadharness::WaitFor;

// The record-attack menu's items, and those of its replay and guest menus.
constexpr INT32 TA_GUEST = 2, TA_REPLAY = 3, TA_START = 5;
constexpr INT32 BEST_TIME = 1;
constexpr const char *KIND_NAMES[] = {"score", "time", "rings", "last", "guest"};

bool On(const menu_t *menu) { return menuactive && currentMenu == menu; }

// Moves the cursor of the open menu to the item, as the arrows do.
bool MoveTo(INT32 item) {
  for (int i = 0; i < 12 && itemOn != item; i++) Press(itemOn < item ? SDLK_DOWN : SDLK_UP);
  return itemOn == item;
}

// The first line of a message, as one word ("none" for no message).
std::string FirstLine() {
  if (!On(&MessageDef)) return "none";
  const char *text = MessageDef.menuitems[0].text ? MessageDef.menuitems[0].text : "";
  std::string line(text, std::find(text, text + std::strlen(text), '\n'));
  std::replace(line.begin(), line.end(), ' ', '_');
  return line.empty() ? "none" : line;
}

void NoteItems(const std::string &prefix) {
  for (INT32 i = 0; i < 5; i++)
    Note(prefix + KIND_NAMES[i], SP_ReplayDef.menuitems[i].status != MI_HIDDEN);
}

void Start(const std::string &home) {
  roadharness::StartEngine({"-skipintro"}, home, std::string(QVR2_TEST_BINARY_DIR) + "/data");
  Note("title", WaitFor([] { return gamestate == GS_TITLESCREEN; }, 700));
  Steps(10);
}

// From the title into the single-player menu.
void ToSinglePlayer() {
  Press(SDLK_SPACE);
  Press(SDLK_RETURN);
  Note("single", On(&SP_MainDef));
}

// From the title to the record-attack menu.
void ToRecordAttack() {
  ToSinglePlayer();
  Press(SDLK_DOWN);
  Note("attack_item", itemOn == 1);
  Press(SDLK_RETURN);
  Note("attack", On(&SP_TimeAttackDef) && itemOn == TA_START);
}

[[noreturn]] void VisitRun(const std::string &home) {
  Start(home);
  ToSinglePlayer();
  Press(SDLK_DOWN);
  Note("locked_before", itemOn != 1);  // the cursor passes over a locked item
  Press(SDLK_UP);
  Press(SDLK_RETURN);  // "Start Game": the save slots
  Press(SDLK_RETURN);  // the first slot: character select
  Press(SDLK_RETURN);  // Pelko
  Note("level", WaitFor([] { return gamestate == GS_LEVEL && !menuactive; }, 700));
  Note("map", gamemap);
  Steps(70);
  roadharness::WriteResult();
  I_Quit();
}

// Keys of the road for the run's level tics.
class Driver {
 public:
  void Drive() {
    if (gamestate != GS_LEVEL || paused || menuactive) return;
    const std::set<SDLKey> want = tic_ < road_.size() ? road_[tic_] : std::set<SDLKey>{};
    for (SDLKey k : held_)
      if (!want.count(k)) roadharness::PushKey(k, false);
    for (SDLKey k : want)
      if (!held_.count(k)) roadharness::PushKey(k, true);
    held_ = want;
  }
  void Ran() {
    if (gamestate == GS_LEVEL) tic_++;
  }
  void Release() {
    for (SDLKey k : held_) roadharness::PushKey(k, false);
    held_.clear();
  }

 private:
  std::vector<std::set<SDLKey>> road_ = roadroute::HeldPerTic(roadroute::ROAD);
  std::set<SDLKey> held_;
  size_t tic_ = 0;
};

void NoteExit(const std::string &prefix) {
  const player_t &p = players[consoleplayer];
  if (!p.exiting || roadharness::Noted(prefix + "time") || !p.mo) return;
  Note(prefix + "x", p.mo->x);
  Note(prefix + "y", p.mo->y);
  Note(prefix + "time", p.realtime);
  Note(prefix + "score", p.score);
  Note(prefix + "rings", p.health - 1);
}

[[noreturn]] void AttackRun(const std::string &home) {
  Start(home);
  ToRecordAttack();
  Note("skin", cv_chooseskin.string ? cv_chooseskin.string : "");
  NoteItems("before_");
  Press(SDLK_RETURN);  // Start
  Note("recording", WaitFor([] { return gamestate == GS_LEVEL && demorecording; }, 700));

  // The road to the goal; the run ends back in the record-attack menu.
  Driver driver;
  for (int step = 0; step < 3000 && !(On(&SP_TimeAttackDef) && gamestate == GS_TIMEATTACK); step++) {
    driver.Drive();
    if (roadharness::Step()) driver.Ran();
    NoteExit("run_");
  }
  driver.Release();
  Note("back", On(&SP_TimeAttackDef) && gamestate == GS_TIMEATTACK);
  Note("recorded_after", demorecording);
  NoteItems("after_");

  // "Replay Best Time" plays to the goal and returns to the menu.
  Note("replay_menu", MoveTo(TA_REPLAY));
  Press(SDLK_RETURN);
  Note("replay_item", On(&SP_ReplayDef) && MoveTo(BEST_TIME));
  Press(SDLK_RETURN);
  Note("playing", WaitFor([] { return demoplayback && gamestate == GS_LEVEL; }, 350));
  for (int step = 0; step < 3000 && demoplayback; step++) {
    roadharness::Step();
    NoteExit("replay_");
  }
  Note("replay_back", WaitFor([] { return On(&SP_TimeAttackDef); }, 700));

  // "Save Best Time as Guest": no guest yet, so it is saved at once.
  Note("guest_menu", MoveTo(TA_GUEST));
  Press(SDLK_RETURN);
  Note("guest_item", On(&SP_GuestReplayDef) && MoveTo(BEST_TIME));
  Press(SDLK_RETURN);
  Note("guest_said", FirstLine());
  Press(SDLK_RETURN);
  NoteItems("guest_");
  roadharness::WriteResult();
  I_Quit();
}

[[noreturn]] void ReadOnlyRun(const std::string &home, const std::string &folder) {
  Start(home);
  ToRecordAttack();
  Note("guest_menu", MoveTo(TA_GUEST));
  Press(SDLK_RETURN);
  Note("guest_item", On(&SP_GuestReplayDef) && MoveTo(BEST_TIME));
  Press(SDLK_RETURN);
  Note("question", FirstLine());
  // The folder takes no new file: read-only, and (for a user the
  // permissions do not stop) no file may grow past a few bytes.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  rlimit keep{};
  getrlimit(RLIMIT_FSIZE, &keep);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = keep;
  small.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &small);
  Press(SDLK_y);
  setrlimit(RLIMIT_FSIZE, &keep);
  fs::permissions(folder, fs::perms::owner_all);
  Note("failed_said", FirstLine());
  roadharness::WriteResult();
  I_Quit();
}

std::string ReadAll(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Value(const roadharness::Outcome &o, const std::string &key) {
  return o.values.count(key) ? o.values.at(key) : "";
}

TEST(RoadAttack, ARecordAttackRunRecordsItsReplaysPlaysTheBestBackAndSavesAGuest) {
  const std::string home = scratch::Dir() + "/attackroad/home";
  fs::remove_all(home);
  fs::create_directories(home);
  const fs::path folder = fs::path(home) / "qvr2" / "replay" / "main";
  auto replay = [&](const std::string &suffix) { return folder / ("MAP01-" + suffix + ".lmp"); };

  const roadharness::Outcome visit = roadharness::RunInChild(scratch::Dir(), "visit", [&] { VisitRun(home); });
  ASSERT_EQ(visit.status, 0) << visit.log;
  EXPECT_EQ(visit.Get("locked_before"), 1) << "record attack is open before the first level was visited";
  ASSERT_EQ(visit.Get("level"), 1) << visit.log;
  EXPECT_EQ(visit.Get("map"), 1);

  const roadharness::Outcome run = roadharness::RunInChild(scratch::Dir(), "attack", [&] { AttackRun(home); });
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_EQ(run.Get("attack_item"), 1) << run.log;
  ASSERT_EQ(run.Get("attack"), 1) << run.log;
  EXPECT_EQ(Value(run, "skin"), "pelko");
  for (const char *kind : KIND_NAMES) EXPECT_EQ(run.Get(std::string("before_") + kind), 0) << kind;
  ASSERT_EQ(run.Get("recording"), 1) << run.log;
  // The run reached the goal and came back to the menu with its replays.
  ASSERT_TRUE(run.Has("run_time")) << run.log;
  ASSERT_EQ(run.Get("back"), 1) << run.log;
  EXPECT_EQ(run.Get("recorded_after"), 0);
  ASSERT_TRUE(fs::exists(replay("pelko-last"))) << run.log;
  for (const char *best : {"pelko-time-best", "pelko-score-best", "pelko-rings-best"}) {
    ASSERT_TRUE(fs::exists(replay(best))) << best << "\n" << run.log;
    EXPECT_EQ(ReadAll(replay(best)), ReadAll(replay("pelko-last"))) << best;
  }
  // Only the items of files that exist are enabled.
  for (const char *kind : {"score", "time", "rings", "last"}) EXPECT_EQ(run.Get(std::string("after_") + kind), 1) << kind;
  EXPECT_EQ(run.Get("after_guest"), 0);

  // The best time played back reached the same goal, at the same time.
  ASSERT_EQ(run.Get("replay_item"), 1) << run.log;
  ASSERT_EQ(run.Get("playing"), 1) << run.log;
  EXPECT_EQ(run.log.find("desynced"), std::string::npos) << run.log;
  for (const char *key : {"x", "y", "time", "score", "rings"})
    EXPECT_EQ(Value(run, std::string("replay_") + key), Value(run, std::string("run_") + key)) << key;
  EXPECT_EQ(run.Get("replay_back"), 1) << run.log;

  // The guest is the best time, byte for byte.
  ASSERT_EQ(run.Get("guest_item"), 1) << run.log;
  EXPECT_EQ(Value(run, "guest_said"), "Guest_replay_data_saved.");
  ASSERT_TRUE(fs::exists(replay("guest")));
  EXPECT_EQ(ReadAll(replay("guest")), ReadAll(replay("pelko-time-best")));
  EXPECT_EQ(run.Get("guest_guest"), 1);

  // An older guest, then a folder that takes nothing: the copy fails with
  // its message and the old guest stays whole, with nothing left beside it.
  const std::string old = "an older guest replay";
  std::ofstream(replay("guest"), std::ios::binary) << old;
  const roadharness::Outcome locked =
      roadharness::RunInChild(scratch::Dir(), "readonly", [&] { ReadOnlyRun(home, folder.string()); });
  ASSERT_EQ(locked.status, 0) << locked.log;
  ASSERT_EQ(locked.Get("guest_item"), 1) << locked.log;
  EXPECT_EQ(Value(locked, "question"), "Are_you_sure_you_want_to");
  EXPECT_EQ(Value(locked, "failed_said"), "The_guest_replay_could_not_be_saved.");
  EXPECT_EQ(ReadAll(replay("guest")), old);
  for (const auto &entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find("guest.lmp."), std::string::npos) << entry.path();
}

}  // namespace
