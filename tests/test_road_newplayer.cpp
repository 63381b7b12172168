// A new player's whole first evening in one run of the real program on a
// fresh user directory, keys through SDL's event queue and the main loop
// stepped tic by tic (tests/support/road_harness.h): the intro, skipped by
// a key; the title; the main menu; a new game on the first slot with Pelko;
// MAP01 played to its goal; the tally; the credits, the evaluation and the
// game end; the title again; the first slot, now a completed game, offering
// its levels; the pause menu and "Return to Title"; the title's attract
// replay starting by itself; and the quit question. A second start finds
// the first slot with the progress made. Every screen is a golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "d_player.h"
#include "f_finale.h"
#include "f_finale_internal.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_saveslot.h"
#include "i_system.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "p_inter.h"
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
using roadharness::Noted;
using roadharness::PushKey;
using roadharness::Shot;

bool On(const menu_t *menu) { return menuactive && currentMenu == menu; }

// Notes whether a stage was reached and, when it was, saves its screen.
void Stage(const std::string &name, bool reached) {
  Note(name, reached);
  if (reached) Shot("np_" + name);
}

// Plays MAP01's road with the held keys of tests/support/road_route.h until
// the level is over.
bool PlayTheRoad() {
  const std::vector<std::set<SDLKey>> road = roadroute::HeldPerTic(roadroute::ROAD);
  std::set<SDLKey> held;
  size_t tic = 0;
  for (int step = 0; step < 2000 && gamestate == GS_LEVEL; step++) {
    const std::set<SDLKey> want = tic < road.size() ? road[tic] : std::set<SDLKey>{};
    for (SDLKey k : held)
      if (!want.count(k)) PushKey(k, false);
    for (SDLKey k : want)
      if (!held.count(k)) PushKey(k, true);
    held = want;
    if (roadharness::Step()) tic++;
    if (tic == 40) Shot("np_level");
  }
  for (SDLKey k : held) PushKey(k, false);
  return gamestate == GS_INTERMISSION;
}

// The title, the main menu, "1 player" and "Start Game": the slot screen.
bool ToTheSlots() {
  Press(SDLK_SPACE);
  if (!On(&MainDef)) return false;
  Press(SDLK_RETURN);
  Press(SDLK_RETURN);
  return On(&SP_LoadDef) && saveSlotSelected == 0;
}

[[noreturn]] void FirstEvening(const std::string &home) {
  roadharness::StartEngine({}, home, std::string(QVR2_TEST_BINARY_DIR) + "/data");
  std::srand(1);  // the quit question is one of many, chosen at random
  Stage("intro", WaitFor([] { return gamestate == GS_INTRO && finalecount == 30; }, 200));
  Press(SDLK_RETURN);
  Stage("title", WaitFor([] { return gamestate == GS_TITLESCREEN && finalecount == 60; }, 200));

  Press(SDLK_SPACE);
  Stage("main", On(&MainDef) && itemOn == 1);
  Press(SDLK_RETURN);
  Press(SDLK_RETURN);
  Stage("slots", On(&SP_LoadDef) && savegameinfo[0].status == slotstatus_t::empty);
  Press(SDLK_RETURN);
  Steps(5);
  Stage("character", On(&SP_PlayerDef));
  Press(SDLK_RETURN);

  Note("level", WaitFor([] { return gamestate == GS_LEVEL && !menuactive; }, 700));
  Note("saveslot", cursaveslot);
  Note("goal", PlayTheRoad());
  Steps(70);
  Stage("tally", gamestate == GS_INTERMISSION);

  // The first win may not skip the credits.
  Note("credits", WaitFor([] { return gamestate == GS_CREDITS; }, 2000));
  Steps(300);
  Stage("credits", gamestate == GS_CREDITS);
  Note("evaluation", WaitFor([] { return gamestate == GS_EVALUATION; }, 20000));
  Steps(200);
  Stage("evaluation", gamestate == GS_EVALUATION);
  Note("back_at_title", WaitFor([] { return gamestate == GS_TITLESCREEN; }, 1000));
  Note("beaten", timesBeaten);

  // The completed game on the first slot offers its levels.
  Steps(10);
  Note("slots_again", ToTheSlots());
  Press(SDLK_RETURN);
  Stage("levelselect", On(&SP_LevelSelectDef));
  Press(SDLK_DOWN);
  Press(SDLK_RETURN);
  Note("level_again", WaitFor([] { return gamestate == GS_LEVEL && !menuactive; }, 700));
  Steps(70);
  Press(SDLK_ESCAPE);
  Stage("pause", On(&SPauseDef));
  for (int i = 0; i < 3; i++) Press(SDLK_DOWN);
  Press(SDLK_RETURN);
  Press(SDLK_y);
  Note("title_again", WaitFor([] { return gamestate == GS_TITLESCREEN && !menuactive; }, 350));

  // Left alone, the title plays its first attract replay.
  Note("attract", WaitFor([] { return demoplayback && titledemo; }, 1000));
  Steps(100);
  Stage("attract", demoplayback && titledemo && gamestate == GS_LEVEL);

  // A key ends the replay; the main menu's last item asks the quit question.
  Press(SDLK_SPACE);
  WaitFor([] { return gamestate == GS_TITLESCREEN; }, 100);
  if (!menuactive) Press(SDLK_SPACE);
  while (menuactive && currentMenu == &MainDef && itemOn + 1 < MainDef.numitems) Press(SDLK_DOWN);
  Press(SDLK_RETURN);
  Stage("question", On(&MessageDef) && MessageMenu[0].alphaKey == MM_YESNO);

  // The farewell screen waits for real time to pass.
  I_SetMillisecondClock(nullptr);
  PushKey(SDLK_y, true);
  Steps(500);
  Note("still_running", 1);
  roadharness::WriteResult();
  _exit(3);
}

[[noreturn]] void SecondStart(const std::string &home) {
  roadharness::StartEngine({"-skipintro"}, home, std::string(QVR2_TEST_BINARY_DIR) + "/data");
  WaitFor([] { return gamestate == GS_TITLESCREEN; }, 700);
  Steps(10);
  const bool slots = ToTheSlots();
  Steps(2);
  const saveinfo_t &slot = savegameinfo[0];
  Stage("slots_done", slots && slot.status == slotstatus_t::ok);
  Note("slot1_completed", (slot.gamemap & SAVEGAME_COMPLETEBIT) != 0);
  Note("beaten", timesBeaten);
  roadharness::WriteResult();
  _exit(0);
}


// The last life lost with a continue left: the continue screen, a key, and
// the level again with fresh lives. The last life lost with none left: the
// game over, and the title. Nothing waits on the dead player.
[[noreturn]] void GameOver(const std::string &home) {
  roadharness::StartEngine({"-skipintro"}, home, std::string(QVR2_TEST_BINARY_DIR) + "/data");
  WaitFor([] { return gamestate == GS_TITLESCREEN; }, 700);
  Steps(10);
  ToTheSlots();
  Press(SDLK_UP);  // the last slot plays without saving
  Press(SDLK_RETURN);
  Press(SDLK_RETURN);
  Note("level", WaitFor([] { return gamestate == GS_LEVEL && !menuactive && players[consoleplayer].mo; }, 700));
  Steps(40);

  player_t &p = players[consoleplayer];
  p.lives = 1;
  p.continues = 1;
  P_KillMobj(p.mo, nullptr, nullptr);
  // A second after the fall, jump asks for the continue.
  Steps(40);
  Press(SDLK_z);
  Note("continue_screen", WaitFor([] { return gamestate == GS_CONTINUING; }, 35));
  Steps(40);
  Shot("np_continue");
  Press(SDLK_RETURN);
  Note("continued", WaitFor([] { return gamestate == GS_LEVEL && players[consoleplayer].mo &&
                                        players[consoleplayer].playerstate == PST_LIVE; }, 500));
  Note("lives_after_continue", p.lives);
  Note("continues_after", p.continues);
  Steps(40);

  p.lives = 1;
  p.continues = 0;
  P_KillMobj(p.mo, nullptr, nullptr);
  // Left alone, the game-over time runs out.
  Note("game_over_title", WaitFor([] { return gamestate == GS_TITLESCREEN; }, 700));
  roadharness::WriteResult();
  _exit(0);
}

TEST(RoadNewPlayer, TheFirstEveningFromTheIntroToTheQuitQuestionAndASecondStart) {
  const std::string home = scratch::Dir() + "/newplayer/home";
  fs::remove_all(home);
  fs::create_directories(home);

  const roadharness::Outcome first =
      roadharness::RunInChild(scratch::Dir(), "evening", [&] { FirstEvening(home); });
  ASSERT_EQ(first.status, 0) << first.log;
  for (const char *stage : {"intro", "title", "main", "slots", "character", "level", "goal", "tally", "credits",
                            "evaluation", "back_at_title", "slots_again", "levelselect", "level_again", "pause",
                            "title_again", "attract", "question"})
    EXPECT_EQ(first.Get(stage), 1) << stage << "\n" << first.log;
  EXPECT_EQ(first.Get("saveslot"), 0);
  EXPECT_EQ(first.Get("beaten"), 1);
  EXPECT_FALSE(first.Has("still_running"));

  const roadharness::Outcome second =
      roadharness::RunInChild(scratch::Dir(), "second", [&] { SecondStart(home); });
  ASSERT_EQ(second.status, 0) << second.log;
  EXPECT_EQ(second.Get("slots_done"), 1) << second.log;
  EXPECT_EQ(second.Get("slot1_completed"), 1);
  EXPECT_EQ(second.Get("beaten"), 1);

  for (const char *screen : {"intro", "title", "main", "slots", "character", "level", "tally", "credits",
                             "evaluation", "levelselect", "pause", "attract", "question"}) {
    SCOPED_TRACE(screen);
    if (first.Has(std::string("shot_np_") + screen))
      roadharness::ExpectMatchesGolden(first, std::string("np_") + screen,
                                       std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/newplayer_" + screen + ".png");
  }
  if (second.Has("shot_np_slots_done"))
    roadharness::ExpectMatchesGolden(second, "np_slots_done",
                                     std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/newplayer_slots_done.png");
}

TEST(RoadNewPlayer, TheLastLifeLostOffersAContinueAndWithoutOneEndsTheGame) {
  const std::string home = scratch::Dir() + "/gameover/home";
  fs::remove_all(home);
  fs::create_directories(home);
  const roadharness::Outcome run = roadharness::RunInChild(scratch::Dir(), "gameover", [&] { GameOver(home); });
  ASSERT_EQ(run.status, 0) << run.log;
  for (const char *stage : {"level", "continue_screen", "continued", "game_over_title"})
    EXPECT_EQ(run.Get(stage), 1) << stage << "\n" << run.log;
  EXPECT_GT(run.Get("lives_after_continue"), 0);
  EXPECT_EQ(run.Get("continues_after"), 0);
  if (run.Has("shot_np_continue"))
    roadharness::ExpectMatchesGolden(run, "np_continue",
                                     std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/newplayer_continue.png");
}

}  // namespace
