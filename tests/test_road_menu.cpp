// The menus as a player first meets them, in the real program on a fresh
// user directory, with the keyboard alone: a key on the title opens the
// main menu, "1 player" and "Start Game" lead to the save slots, Enter on
// the first (empty) slot to character select, Enter on Pelko to the first
// level. A few seconds in, Escape pauses the game under the pause menu;
// "Quit Game" asks the quit question and 'y' ends the program, writing
// the configuration. A second start shows the first slot saved at the
// first level, goes on with it and returns to the title from the pause
// menu. (The harness: tests/support/road_harness.h.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "d_player.h"
#include "g_game.h"
#include "g_saveslot.h"
#include "i_system.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "p_tick.h"
#include "r_things.h"
#include "road_harness.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

// Xlib keeps a few strings of its connection until the process ends.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions() { return "leak:libX11.so\n"; }

namespace {

using roadharness::Note;
using roadharness::Press;
using roadharness::Steps;
using roadharness::WaitFor;
using roadharness::Shot;

bool On(const menu_t *menu) { return menuactive && currentMenu == menu; }

// Noted values are single words.
std::string Word(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

void Start(const std::string &home) {
  roadharness::StartEngine({"-skipintro"}, home, std::string(QVR2_TEST_BINARY_DIR) + "/data");
  Note("title", WaitFor([] { return gamestate == GS_TITLESCREEN; }, 700));
  Steps(10);
}

// The title, the main menu, the single-player menu and the slot screen.
void ToTheSlots() {
  Press(SDLK_SPACE);
  Note("main", On(&MainDef) && itemOn == 1);
  Shot("main");
  Press(SDLK_RETURN);
  Note("single", On(&SP_MainDef) && itemOn == 0);
  Shot("single");
  Press(SDLK_RETURN);
  Note("slots", On(&SP_LoadDef) && saveSlotSelected == 0);
}

[[noreturn]] void FirstRun(const std::string &home) {
  Start(home);
  ToTheSlots();
  Note("slot1_empty", savegameinfo[0].status == slotstatus_t::empty);
  Shot("slots_empty");
  Press(SDLK_RETURN);
  Note("character", On(&SP_PlayerDef) && itemOn == 0);
  Steps(5);
  Shot("character");
  Press(SDLK_RETURN);

  Note("level", WaitFor([] { return gamestate == GS_LEVEL && !menuactive; }, 700));
  Note("map", gamemap);
  Note("skin", skins[players[consoleplayer].skin].name);
  Note("saveslot", cursaveslot);
  Steps(105);
  const tic_t played = leveltime;
  Note("played", static_cast<long long>(played));

  Press(SDLK_ESCAPE);
  Note("pause", On(&SPauseDef) && itemOn == spause_continue);
  Shot("pause");
  const tic_t paused_at = leveltime;
  Steps(35);
  Note("paused_for", static_cast<long long>(leveltime - paused_at));

  for (int i = 0; i < 4; i++) Press(SDLK_DOWN);
  Note("quit_item", Word(currentMenu->menuitems[itemOn].text ? currentMenu->menuitems[itemOn].text : ""));
  Press(SDLK_RETURN);
  Note("question", On(&MessageDef) && MessageMenu[0].alphaKey == MM_YESNO);
  Shot("quit");

  // The farewell screen waits for real time to pass.
  I_SetMillisecondClock(nullptr);
  roadharness::PushKey(SDLK_y, true);
  Steps(500);
  Note("still_running", 1);
  roadharness::WriteResult();
  _exit(3);
}

[[noreturn]] void SecondRun(const std::string &home) {
  Start(home);
  ToTheSlots();
  const saveinfo_t &slot = savegameinfo[0];
  Note("slot1_ok", slot.status == slotstatus_t::ok);
  Note("slot1_level", Word(slot.levelname));
  Note("slot1_lives", slot.lives);
  Note("slot1_player", Word(slot.playername));
  Steps(2);
  Shot("slots_filled");

  // The saved game goes on; "Return to Title" leaves it for the title.
  Press(SDLK_RETURN);
  Note("loaded", WaitFor([] { return gamestate == GS_LEVEL && !menuactive; }, 700));
  Steps(35);
  Press(SDLK_ESCAPE);
  for (int i = 0; i < 3; i++) Press(SDLK_DOWN);
  Note("return_item", Word(currentMenu->menuitems[itemOn].text ? currentMenu->menuitems[itemOn].text : ""));
  Press(SDLK_RETURN);
  Press(SDLK_y);
  Note("back_at_title", WaitFor([] { return gamestate == GS_TITLESCREEN; }, 350));
  Note("menu_closed", !menuactive);
  roadharness::WriteResult();
  _exit(0);
}

TEST(RoadMenu, TheKeyboardLeadsFromTheTitleThroughTheMenusIntoTheFirstLevelAndOut) {
  const std::string home = scratch::Dir() + "/menuroad/home";
  fs::create_directories(home);

  const roadharness::Outcome first = roadharness::RunInChild(scratch::Dir(), "first", [&] { FirstRun(home); });
  ASSERT_EQ(first.status, 0) << first.log;
  for (const char *stage : {"title", "main", "single", "slots", "slot1_empty", "character", "level", "pause", "question"})
    EXPECT_EQ(first.Get(stage), 1) << stage << "\n" << first.log;
  EXPECT_EQ(first.Get("map"), 1);
  EXPECT_EQ(first.values.count("skin") ? first.values.at("skin") : "", "pelko");
  EXPECT_EQ(first.Get("saveslot"), 0) << "the game saves into the slot chosen";
  EXPECT_GT(first.Get("played"), 90);
  EXPECT_EQ(first.Get("paused_for"), 0) << "the pause menu stops a single-player game";
  EXPECT_EQ(first.values.count("quit_item") ? first.values.at("quit_item") : "", "Quit_Game");
  EXPECT_FALSE(first.Has("still_running"));
  EXPECT_TRUE(fs::exists(home + "/qvr2/config.cfg"));
  roadharness::ExpectMatchesGolden(first, "character",
                                   std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/road_menu_character.png");

  const roadharness::Outcome second = roadharness::RunInChild(scratch::Dir(), "second", [&] { SecondRun(home); });
  ASSERT_EQ(second.status, 0) << second.log;
  EXPECT_EQ(second.Get("slots"), 1) << second.log;
  EXPECT_EQ(second.Get("slot1_ok"), 1);
  EXPECT_EQ(second.values.count("slot1_level") ? second.values.at("slot1_level") : "", "RING_VALLEY");
  EXPECT_EQ(second.Get("slot1_lives"), 3);
  EXPECT_EQ(second.values.count("slot1_player") ? second.values.at("slot1_player") : "", "pelko");
  EXPECT_EQ(second.Get("loaded"), 1) << second.log;
  EXPECT_EQ(second.values.count("return_item") ? second.values.at("return_item") : "", "Return_to_Title");
  EXPECT_EQ(second.Get("back_at_title"), 1) << second.log;
  EXPECT_EQ(second.Get("menu_closed"), 1);
}

}  // namespace
