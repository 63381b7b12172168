// The return to the title screen: a single-player game is reset and shows
// the title; in a net game only a co-operative game waits for the server to
// start the first level again.
#include <gtest/gtest.h>

#include <string>

#include "command.h"
#include "d_main.h"
#include "d_net.h"
#include "g_game.h"
#include "g_gametype.h"
#include "i_video.h"

namespace {

// SetUp gives the globals values that a reset must change, such as player 3 and GT_MATCH, so the
// tests can tell a reset from no action. Each test sets netgame itself, and TearDown puts it back
// to false.
class StartTitleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The command buffer outlives a single test, so it is set up once and afterwards only emptied.
    if (com_text.data == nullptr) COM_Init();
    VS_Clear(&com_text);
    saved_render_ = rendermode;
    rendermode = render_none;
    gametype = GT_MATCH;
    gamestate = GS_LEVEL;
    paused = true;
    consoleplayer = displayplayer = 3;
    advancedemo = 1;
  }
  void TearDown() override {
    netgame = false;
    server = true;
    gametype = GT_COOP;
    gamestate = GS_NONE;
    paused = false;
    consoleplayer = displayplayer = 0;
    advancedemo = 0;
    rendermode = saved_render_;
    VS_Clear(&com_text);
  }
  // Copies exactly cursize bytes, so the queued text needs no terminator.
  std::string Queued() const { return std::string(com_text.data, com_text.cursize); }

  INT32 saved_render_ = render_soft;
};

TEST_F(StartTitleTest, SinglePlayerGameIsResetToTheTitle) {
  netgame = false;
  D_StartTitle();
  EXPECT_EQ(gamestate, GS_TITLESCREEN);
  EXPECT_EQ(gametype, GT_COOP);
  EXPECT_FALSE(paused);
  EXPECT_EQ(consoleplayer, 0);
  EXPECT_EQ(displayplayer, 0);
  EXPECT_EQ(advancedemo, 0);
}

TEST_F(StartTitleTest, CooperativeNetGameWaitsAndTheServerRestartsTheFirstLevel) {
  struct Case {
    boolean isserver;
    std::string queued;
  };
  for (const Case &c : {Case{true, "map map01\n"}, Case{false, ""}}) {
    SCOPED_TRACE(c.isserver);
    // The server's pass leaves its map command queued and the state at GS_WAITING, so both are set
    // afresh before the client's pass.
    VS_Clear(&com_text);
    netgame = true;
    server = c.isserver;
    gametype = GT_COOP;
    gamestate = GS_LEVEL;
    D_StartTitle();
    EXPECT_EQ(gamestate, GS_WAITING);
    EXPECT_EQ(Queued(), c.queued);
  }
}

TEST_F(StartTitleTest, OtherNetGamesCarryOn) {
  netgame = true;
  // GT_MATCH and GS_LEVEL still stand from SetUp, so finding them afterwards shows that the game
  // was left running.
  D_StartTitle();
  EXPECT_EQ(gamestate, GS_LEVEL);
  EXPECT_EQ(gametype, GT_MATCH);
  EXPECT_TRUE(Queued().empty());
}

}  // namespace
