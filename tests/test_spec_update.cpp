// The specials' per-tic upkeep: when a timed round of the ring-fighting game
// types ends (the server sends the exit-level command), the tag survivors'
// bonus, and that nothing happens outside those game types.
#include <gtest/gtest.h>

#include <cstring>

#include "console_capture.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "p_specupdate.h"
#include "p_tick.h"
#include "spec_fixture.h"

namespace {

// Each test sets the round's state in globals, runs one tic of P_UpdateSpecials and looks for what
// it leaves: an exit-level command in the local command buffer, or a bonus message on the console.
// The fixture starts from the case that ends at the limit, a multiplayer match on the server with
// one player, and tests change what they need. EndsRound must set the level time before the
// upkeep, which compares it with the limit.
class TimeLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    specfix::ZoneReady();
    saved_limit = cv_timelimit.value;
    saved_overtime = cv_overtime.value;
    // The console variable only switches the limit on here; the tic compared with is
    // timelimitintics, set directly to 100. No conversion from minutes takes part.
    cv_timelimit.value = 1;
    timelimitintics = 100;
    multiplayer = true;
    netgame = false;
    server = true;
    gameaction = GA_NONE;
    gamestate = GS_LEVEL;
    gametype = GT_MATCH;
    cv_overtime.value = 0;
    for (INT32 i = 0; i < MAXPLAYERS; i++) playeringame[i] = false;
    playeringame[0] = true;
    players[0] = player_t{};
    std::strcpy(player_names[0], "Runner");
    localtextcmd[0] = 0;
  }
  void TearDown() override {
    cv_timelimit.value = saved_limit;
    cv_overtime.value = saved_overtime;
    multiplayer = false;
    gametype = GT_COOP;
    leveltime = 0;
    localtextcmd[0] = 0;
    playeringame[0] = false;
  }

  // Whether this tic's upkeep queued the exit-level command.
  bool EndsRound(tic_t tic) {
    // The first byte is the length of the queued commands and the second the id of the first one.
    // Zeroing the length keeps a command from an earlier tic from being taken for a new one.
    localtextcmd[0] = 0;
    leveltime = tic;
    P_UpdateSpecials();
    return localtextcmd[0] > 0 && localtextcmd[1] == XD_EXITLEVEL;
  }

  INT32 saved_limit = 0, saved_overtime = 0;
};

TEST_F(TimeLimit, OnlyTimedRingFightsOfAServerEndAtTheLimit) {
  struct Case {
    const char *what;
    INT16 gametype;
    bool multiplayer, server, overtime;
    gameaction_t action;
    tic_t tic;
    bool ends;
  };
  // The limit is inclusive: 99 does not end a match, 100 does. Each refused row differs from the
  // first in one field, while tag ends one tic later than a match, at 101.
  const Case cases[] = {
      {"match at the limit", GT_MATCH, true, true, false, GA_NONE, 100, true},
      {"match past the limit", GT_MATCH, true, true, false, GA_NONE, 500, true},
      {"match before the limit", GT_MATCH, true, true, false, GA_NONE, 99, false},
      {"single player", GT_MATCH, false, true, false, GA_NONE, 100, false},
      {"a client", GT_MATCH, true, false, false, GA_NONE, 100, false},
      {"already ending", GT_MATCH, true, true, false, GA_EXITLEVEL, 100, false},
      {"race", GT_RACE, true, true, false, GA_NONE, 100, false},
      {"co-op", GT_COOP, true, true, false, GA_NONE, 100, false},
      {"overtime with one player", GT_MATCH, true, true, true, GA_NONE, 100, true},
      {"tag", GT_TAG, true, true, false, GA_NONE, 101, true},
  };
  for (const Case &c : cases) {
    gametype = c.gametype;
    multiplayer = c.multiplayer;
    server = c.server;
    cv_overtime.value = c.overtime;
    gameaction = c.action;
    EXPECT_EQ(EndsRound(c.tic), c.ends) << c.what;
  }
  // The tic limit is still 100 and the state is that of the first row again, so only the
  // switched-off variable can hold the round open.
  cv_timelimit.value = 0;
  gametype = GT_MATCH;
  server = true;
  gameaction = GA_NONE;
  EXPECT_FALSE(EndsRound(100)) << "no time limit";
}

TEST_F(TimeLimit, TagSurvivorsAreToldOfTheirBonusOnTheTicAfterTheLimitOnly) {
  gametype = GT_TAG;
  playeringame[1] = playeringame[2] = true;
  players[1] = player_t{};
  // Each of the two extra players misses the bonus for a reason of its own: one is tagged, the
  // other is untagged but only watching.
  players[1].pflags = PF_TAGGED;
  players[2] = player_t{};
  players[2].spectator = true;
  std::strcpy(player_names[1], "Tagged");
  std::strcpy(player_names[2], "Watcher");
  const std::string at = consolecapture::Capture([&] { EndsRound(101); });
  // The text is compared letter for letter, so the message and this string have to change
  // together.
  EXPECT_NE(at.find("Runner recieved double points for surviving the round."), std::string::npos) << at;
  EXPECT_EQ(at.find("Tagged"), std::string::npos);
  EXPECT_EQ(at.find("Watcher"), std::string::npos);
  // The exit command is only queued, so the upkeep runs again on the next tic and must not hand
  // out the bonus twice.
  const std::string later = consolecapture::Capture([&] { EndsRound(102); });
  EXPECT_EQ(later.find("double points"), std::string::npos);
  // TearDown takes only player 0 out of the game.
  playeringame[1] = playeringame[2] = false;
}

}  // namespace
