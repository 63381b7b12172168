// Scripts' HUD drawers as the player sees them: an add-on's drawer using
// every drawing function over the status overlay with items hidden, drawn
// over the first level's view with the base data set at 320 x 200 and
// compared with golden pictures, and the drawing library's limits on
// hostile arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "lua_harness.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_setup.h"
#include "p_tick.h"
#include "render_level.h"
#include "scratch_dir.h"
#include "screen.h"
#include "screen_golden.h"
#include "st_stuff.h"
#include "v_video.h"
#include "w_wad.h"
#include "wadwriter.h"

namespace {

// The first level's view from its start, drawn once: every picture has
// the HUD over it, as a player sees it.
std::vector<UINT8> &LevelView() {
  static std::vector<UINT8> view;
  return view;
}

void LoadLevels() { W_LoadWadFile((std::string(QVR2DATA_DIR) + "/zones.dta").c_str()); }

class LuaHudEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(screengolden::StartScreen(QVR2DATA_DIR, LoadLevels));
    R_Init();
    // The software view's screen of the same size, in place of the 2D one.
    renderharness::SetScreen(320, 200);
    gamemap = 1;
    P_AllocMapHeader(0);
    P_SetRandSeed(0);
    // The loading title's wipe waits for real tics: load drawing nothing.
    nodrawers = true;
    const boolean loaded = P_SetupLevel(false);
    nodrawers = false;
    ASSERT_TRUE(loaded) << "MAP01 does not load";
    // The first frame meets the sky; the second is the one kept.
    renderharness::Render(renderlevel::MAP01_VIEWS[0]);
    LevelView() = renderharness::Render(renderlevel::MAP01_VIEWS[0]);
    for (INT32 i = 0; i < MAXPLAYERS; i++) playeringame[i] = false;
  }
};
const auto *const env = ::testing::AddGlobalTestEnvironment(new LuaHudEnvironment);

class LuaHud : public ::testing::Test {
 protected:
  void SetUp() override {
    LUA_CloseState();
    std::copy(LevelView().begin(), LevelView().end(), screens[0]);
    gametype = GT_COOP;
    displayplayer = consoleplayer = 0;
    playeringame[0] = true;
    players[0] = player_t{};
    players[0].score = 4200;
    players[0].health = 31;
    players[0].lives = 4;
    leveltime = (1 * 60 + 7) * TICRATE;
  }
  void TearDown() override {
    LUA_CloseState();
    players[0] = player_t{};
    leveltime = 0;
  }
  static bool Contains(const std::string &text, const std::string &what) { return text.find(what) != std::string::npos; }
  // Loads an add-on WAD whose LUA_HUD lump is the script.
  static std::string LoadAddon(const std::string &script) {
    static int serial = 0;
    wadwriter::WadWriter wad;
    wad.add("LUA_HUD", std::string_view(script));
    const std::string path = scratch::Dir() + "/hud" + std::to_string(serial++) + ".wad";
    EXPECT_TRUE(wad.write(path));
    return consolecapture::Capture([&] { W_LoadWadFile(path.c_str()); });
  }
  static std::string Draw() {
    return consolecapture::Capture([] { ST_Drawer(false); });
  }
};

TEST_F(LuaHud, ADrawerUsesEveryFunctionOverTheOverlay) {
  const std::string loaded = LoadAddon(R"(
    hud.disable("rings")
    hud.disable("lives")
    hud.add(function(v, player)
      local face = v.cachePatch("STTNUM3")
      v.drawFill(8, 120, 120, 60, 152)
      v.draw(12, 124, face)
      v.drawScaled(40*FRACUNIT, 124*FRACUNIT, FRACUNIT/2, face)
      v.drawNum(120, 124, -45)
      v.drawPaddedNum(120, 146, 7, 3)
      v.drawString(12, 166, "Hello " .. player.score, V_ALLOWLOWERCASE)
      v.drawString(300, 100, "right", 0, "right")
      v.drawString(160, 80, "centre", 0, "center")
      v.drawString(200*FRACUNIT, 60*FRACUNIT, "fixed", 0, "fixed")
      v.drawString(12, 186, "w" .. v.stringWidth("abc") .. (v.patchExists("STTNUM3") and " yes" or " no"))
    end)
  )");
  EXPECT_FALSE(Contains(loaded, "WARNING")) << loaded;
  const std::string out = Draw();
  EXPECT_FALSE(Contains(out, "WARNING")) << out;
  screengolden::ExpectScreenMatches(QVR2_GOLDEN_DIR, "lua_hud_drawer");
}

TEST_F(LuaHud, EveryItemHiddenAndAFillLeaveOneColour) {
  std::string script;
  for (const char *item : {"stagetitle", "textspectator", "score", "time", "rings", "lives", "zelkinlink",
                           "zelkindrill", "zelkinrings", "zelkinscore", "zelkintime", "zelkinrecords", "rankings",
                           "coopemeralds", "tokens", "tabemblems"})
    script += std::string("hud.disable('") + item + "')\n";
  script += "hud.add(function(v) v.drawFill() end)\n";
  LoadAddon(script);
  Draw();
  for (INT32 i = 0; i < vid.width * vid.height; i++) ASSERT_EQ(screens[0][i], 31) << "pixel " << i;
  screengolden::ExpectScreenMatches(QVR2_GOLDEN_DIR, "lua_hud_allhidden");
}

TEST_F(LuaHud, AFailingDrawerIsReportedAndTheOthersStillDraw) {
  LoadAddon(R"(
    hud.add(function(v) error("broken drawer") end)
    hud.add(function(v) v.drawFill(0, 0, 10, 10, 40) end)
  )");
  const std::string first = Draw();
  EXPECT_TRUE(Contains(first, "broken drawer")) << first;
  EXPECT_EQ(screens[0][0], 40);
  EXPECT_TRUE(Contains(Draw(), "broken drawer"));
  EXPECT_FALSE(hud_running);
}

// A drawer that keeps what it allocates fills at most half the script
// memory; the game's own scripts, which every machine runs alike, still
// find room for a large table afterwards.
TEST_F(LuaHud, AKeepingDrawerLeavesTheGameItsMemory) {
  LoadAddon(R"(
    rawset(_G, "kept", {})
    hud.add(function(v) for i = 1, 16 do kept[#kept + 1] = string.rep("k", 65536) .. #kept end end)
  )");
  std::string out;
  for (int frame = 0; frame < 400 && !Contains(out, "not enough memory"); frame++) out = Draw();
  ASSERT_TRUE(Contains(out, "not enough memory")) << out;
  EXPECT_LE(lua_gc(gL, LUA_GCCOUNT, 0), 64 * 1024);
  EXPECT_EQ(lua::Exec("local t = {} for i = 1, 100000 do t[i] = 'game' .. i end"), "");
}

TEST_F(LuaHud, DrawingArgumentsAreBounded) {
  LoadAddon(R"(
    local p
    hud.add(function(v)
      p = p or v.cachePatch("STTNUM1")
      local function try(f, ...)
        local ok, err = pcall(f, ...)
        print(ok and "ok" or err)
      end
      try(v.draw, 32768, -2147483648, p)
      try(v.draw, 2147483647, 2147483647, p, -1)
      try(v.drawScaled, -2147483648, 2147483647, 2147483647, p)
      try(v.drawScaled, 0, 0, -5, p)
      try(v.drawPaddedNum, 300, 10, -2147483648, 10)
      try(v.drawPaddedNum, 300, 10, 5, 11)
      try(v.drawPaddedNum, 300, 10, 5, 0)
      try(v.drawPaddedNum, 300, 10, 5, -2147483647 - 1)
      try(v.drawNum, 300, 10, -2147483648)
      try(v.drawFill, -2147483648, -2147483648, 2147483647, 2147483647, 31)
      try(v.drawFill, 2147483647, 2147483647, 2147483647, 2147483647, -1)
      try(v.drawString, -2147483648, 2147483647, "far", -1)
      try(v.drawString, 0, 0, "bad", 0, "diagonal")
      try(v.cachePatch, "TOOLONGNAME")
      try(v.cachePatch, "LUA_HUD")
      try(v.draw, 0, 0, v.cachePatch("LUA_HUD"))
      try(v.draw, 0, 0, p, 0, p)
      try(v.draw, 0, 0, nil)
      try(function() p.width = 5 end)
      print(p.valid, p.width > 0, rawequal(p, v.cachePatch("STTNUM1")))
    end)
  )");
  const std::string out = Draw();
  for (const char *message :
       {"digits 11 is out of range", "digits 0 is out of range", "digits -2147483648 is out of range",
        "invalid option 'diagonal'", "'TOOLONGNAME' is not a lump name", "COLORMAP expected",
        "PATCH_T* expected", "'patch_t' struct cannot be edited by Lua.", "true\ntrue\ntrue"})
    EXPECT_TRUE(Contains(out, message)) << message;
}

}  // namespace
