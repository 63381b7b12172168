// The game's state machine: map names, clock units, the game-type
// predicates, the next map chosen when a level is completed, new games from
// a map name, retries, and a warp that runs the level's tics.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_clisrv_internal.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_level.h"
#include "g_spawn.h"
#include "g_state.h"
#include "g_ticcmd.h"
#include "i_video.h"
#include "kdf_maincfg.h"
#include "level_harness.h"
#include "p_inter.h"
#include "p_setup.h"
#include "z_zone.h"

namespace {

bool ExitedWithFailure(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

TEST(MapNames, NumbersBecomeTwoCharacterCodes) {
  const struct {
    INT32 map;
    const char *name;
  } cases[] = {{1, "MAP01"},  {9, "MAP09"},  {99, "MAP99"},   {100, "MAPA0"}, {109, "MAPA9"},
               {110, "MAPAA"}, {135, "MAPAZ"}, {136, "MAPB0"}, {1035, "MAPZZ"}};
  for (const auto &c : cases) {
    EXPECT_STREQ(G_BuildMapName(c.map), c.name) << c.map;
    EXPECT_EQ(G_MapNumberOfName(c.name), c.map) << c.name;
  }
}

TEST(MapNames, OutOfRangeNumbersStayInsideTheBuffer) {
  for (INT32 map : {0, -1, 1036, 5000, INT32_MIN, INT32_MAX}) {
    const char *name = G_BuildMapName(map);
    EXPECT_EQ(std::strlen(name), 5u) << map;
    EXPECT_STREQ(name, "MAP01") << map;
  }
}

TEST(MapNames, OnlyFiveCharacterMapCodesAreMaps) {
  for (const char *bad : {"", "M", "MAP", "MAP0", "MAP00", "MAP01X", "XAP01", "MAP!!", "MAPa", "MAP1"})
    EXPECT_EQ(G_MapNumberOfName(bad), 0) << bad;
  EXPECT_EQ(G_MapNumberOfName(nullptr), 0);
  EXPECT_EQ(G_MapNumberOfName("map05"), 5);
}

TEST(ClockUnits, TicCountsSplitIntoHoursMinutesSecondsAndFractions) {
  const tic_t t = 2 * 126000 + 59 * 2100 + 7 * 35 + 17;  // 2 h, 59 min, 7 s, 17 tics
  EXPECT_EQ(G_TicsToHours(t), 2u);
  EXPECT_EQ(G_TicsToMinutes(t, false), 59u);
  EXPECT_EQ(G_TicsToMinutes(t, true), 2u * 60 + 59);
  EXPECT_EQ(G_TicsToSeconds(t), 7u);
  EXPECT_EQ(G_TicsToCentiseconds(t), 48u);     // 17 x 2.857143
  EXPECT_EQ(G_TicsToMilliseconds(t), 485u);    // 17 x 28.571428
  EXPECT_EQ(G_TicsToCentiseconds(34), 97u);
  EXPECT_EQ(G_TicsToMilliseconds(34), 971u);
  EXPECT_EQ(G_TicsToHours(UINT32_MAX), UINT32_MAX / 126000);
}

// Game types and modes set for one case and put back afterwards.
class GameTypeCase : public ::testing::Test {
 protected:
  void TearDown() override {
    gametype = GT_COOP;
    multiplayer = false;
    modeattacking = 0;
    maptol = 0;
    cv_ringslinger.value = 0;
  }
};

TEST_F(GameTypeCase, PredicatesGroupTheTypes) {
  const struct {
    INT16 type;
    bool teams, tag, spectators, rings, platform;
    UINT16 tol;
  } cases[] = {
      {GT_COOP, false, false, false, false, true, TOL_COOP},
      {GT_COMPETITION, false, false, false, false, true, TOL_COMPETITION},
      {GT_RACE, false, false, false, false, true, TOL_RACE},
      {GT_MATCH, false, false, true, true, false, TOL_MATCH},
      {GT_TEAMMATCH, true, false, true, true, false, TOL_MATCH},
      {GT_TAG, false, true, true, true, false, TOL_TAG},
      {GT_HIDEANDSEEK, false, true, true, true, false, TOL_TAG},
      {GT_CTF, true, false, true, true, false, TOL_CTF},
  };
  for (const auto &c : cases) {
    gametype = c.type;
    multiplayer = false;
    EXPECT_EQ(G_GametypeHasTeams(), c.teams) << c.type;
    EXPECT_EQ(G_TagGametype(), c.tag) << c.type;
    EXPECT_EQ(G_GametypeHasSpectators(), c.spectators) << c.type;
    EXPECT_EQ(G_RingSlingerGametype(), c.rings) << c.type;
    EXPECT_EQ(G_PlatformGametype(), c.platform) << c.type;
    EXPECT_EQ(G_TOLFlag(c.type), TOL_SP) << c.type;
    multiplayer = true;
    EXPECT_EQ(G_TOLFlag(c.type), c.tol) << c.type;
  }
  std::string out;
  out = consolecapture::Capture([] { EXPECT_EQ(G_TOLFlag(9), 0x7FFF); });
  EXPECT_NE(out.find("Unknown gametype! 9\n"), std::string::npos) << out;
}

TEST_F(GameTypeCase, RingSlingerSettingArmsCoopWithoutSpectators) {
  cv_ringslinger.value = 1;
  EXPECT_TRUE(G_RingSlingerGametype());
  EXPECT_FALSE(G_GametypeHasSpectators());
}

TEST_F(GameTypeCase, SpecialStagesAndLivesFollowTheMode) {
  EXPECT_TRUE(G_IsSpecialStage(sstage_start));
  EXPECT_TRUE(G_IsSpecialStage(sstage_end));
  EXPECT_FALSE(G_IsSpecialStage(sstage_end + 1));
  modeattacking = 2;  // Zelkin attack
  EXPECT_TRUE(G_IsSpecialStage(sstage_start));
  modeattacking = 1;  // record attack
  EXPECT_FALSE(G_IsSpecialStage(sstage_start));
  EXPECT_FALSE(G_GametypeUsesLives());
  modeattacking = 0;
  EXPECT_TRUE(G_GametypeUsesLives());
  maptol = TOL_ZELKIN;
  EXPECT_FALSE(G_GametypeUsesLives());
  maptol = 0;
  gametype = GT_RACE;
  EXPECT_FALSE(G_GametypeUsesLives());
  EXPECT_FALSE(G_IsSpecialStage(sstage_start));
}

// A completed level in the data set: the chosen next map, with the headers
// a case changes put back afterwards.
class LevelExit : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (IsSkipped()) return;
    for (INT32 i = 0; i < NUMMAPS; i++)
      if (mapheaderinfo[i]) saved_.push_back({i, mapheaderinfo[i]->typeoflevel, mapheaderinfo[i]->nextlevel});
    gamemap = 1;
    token = 0;
    emeralds = 0;
    lastmap = 0;
    nextmapoverride = 0;
    skipstats = true;
  }
  void TearDown() override {
    for (const auto &s : saved_) {
      mapheaderinfo[s.map]->typeoflevel = s.tol;
      mapheaderinfo[s.map]->nextlevel = s.next;
    }
    gametype = GT_COOP;
    token = 0;
    emeralds = 0;
    skipstats = false;
    cv_advancemap.value = 1;
    sstage_start = 50;
    sstage_end = 57;
    gameaction = GA_NONE;
  }
  mapheader_t *Header(INT32 map) {
    if (!mapheaderinfo[map - 1]) P_AllocMapHeader(static_cast<INT16>(map - 1));
    return mapheaderinfo[map - 1];
  }
  // The zero-based map the completed level leads to.
  INT16 Complete() {
    G_DoCompleted();
    gameaction = GA_NONE;
    return nextmap;
  }

 private:
  struct saved_t {
    INT32 map;
    UINT16 tol;
    INT16 next;
  };
  std::vector<saved_t> saved_;
};

TEST_F(LevelExit, TokenOpensTheFirstMissingEmeraldsStage) {
  Header(1)->typeoflevel = TOL_SP;
  Header(1)->nextlevel = 5;
  token = 1;
  emeralds = 0x0B;  // emeralds 0, 1 and 3
  EXPECT_EQ(Complete(), sstage_start - 1 + 2);
  EXPECT_EQ(token, 0u);
  EXPECT_EQ(lastmap, 4);

  token = 1;
  emeralds = 0x7F;
  EXPECT_EQ(Complete(), 4);
  EXPECT_EQ(token, 0u);
}

TEST_F(LevelExit, SpecialStageReturnsToWherePlayWouldHaveGone) {
  gamemap = static_cast<INT16>(sstage_start + 1);
  Header(gamemap)->nextlevel = 60;
  lastmap = 6;
  EXPECT_EQ(Complete(), 6);
}

TEST_F(LevelExit, CompetitionStartsOverAtTheEndOfTheGame) {
  gametype = GT_COMPETITION;
  Header(1)->nextlevel = 1100;
  EXPECT_EQ(Complete(), spstage_start - 1);
}

TEST_F(LevelExit, IncompatibleLoopWarnsOnceAndUsesTheMapWhereItCloses) {
  Header(1)->typeoflevel = 0;
  Header(1)->nextlevel = 2;
  Header(2)->typeoflevel = 0;
  Header(2)->nextlevel = 1;
  const std::string out = consolecapture::Capture([&] { EXPECT_EQ(Complete(), 1); });
  const std::string warning = "Can't find a compatible map after map 1; using map 2 anyway\n";
  EXPECT_NE(out.find(warning), std::string::npos) << out;
  EXPECT_EQ(out.find(warning, out.find(warning) + 1), std::string::npos) << out;
}

TEST_F(LevelExit, MissingNextMapRevertsToTheFirst) {
  Header(1)->typeoflevel = 0;
  Header(1)->nextlevel = 40;  // MAP40 has no lump and no header
  const std::string out = consolecapture::Capture([&] { EXPECT_EQ(Complete(), 0); });
  EXPECT_NE(out.find("Next map given (MAP 40) doesn't exist! Reverting to MAP01.\n"), std::string::npos) << out;
}

TEST_F(LevelExit, RandomAdvanceWithNoOtherMapTakesTheFirst) {
  gametype = GT_MATCH;
  cv_advancemap.value = 2;
  for (INT32 i = 0; i < NUMMAPS; i++)
    if (mapheaderinfo[i]) mapheaderinfo[i]->typeoflevel = 0;
  Header(1)->typeoflevel = TOL_SP;
  Header(1)->nextlevel = 99;
  gamemap = 99;
  Header(99)->typeoflevel = TOL_SP;
  EXPECT_EQ(Complete(), 0);  // MAP01 qualifies
  Header(1)->typeoflevel = 0;
  EXPECT_EQ(Complete(), 0);  // nothing qualifies
  cv_advancemap.value = 0;
  EXPECT_EQ(Complete(), 98);  // the same map again
}

TEST_F(LevelExit, EndTargetsAndOutOfRangeNextLevels) {
  Header(1)->nextlevel = 1101;
  EXPECT_EQ(Complete(), 1100);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Header(1)->nextlevel = 1050;
  EXPECT_EXIT(Complete(), ExitedWithFailure, "Followed map 1 to invalid map 1050");
}

TEST_F(LevelExit, SpecialStageNumbersPastTheLastMapAreRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Header(1)->typeoflevel = TOL_SP;
  Header(1)->nextlevel = 2;
  sstage_start = 1035;
  sstage_end = 1042;
  token = 1;
  emeralds = 0x01;  // the second stage would be map 1036
  EXPECT_EXIT(Complete(), ExitedWithFailure, "Followed map 1 to invalid map 1036");
}

// A new game started as the map-change command starts it, ticked as the
// network loop ticks it.
class NewGame : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (IsSkipped()) return;
    gamestate = GS_NONE;
    gameaction = GA_NONE;
    consoleplayer = displayplayer = 0;
  }
  void TearDown() override {
    G_ClearRetryFlag();
    gametype = GT_COOP;
  }
  // Starts a level as -warp does: the map command is queued, and carried
  // out the way the tic loop carries out this machine's commands.
  void WarpTo(INT32 mapnum) {
    RegisterNetXCmd(XD_MAP, Got_Mapcmd);
    RegisterNetXCmd(XD_ADDPLAYER, Got_AddPlayer);
    localtextcmd[0] = 0;
    D_MapChange(mapnum, GT_COOP, false, true, 0, false, false);
    if (!playeringame[0]) {  // the local server's own player has joined
      playeringame[0] = true;
      G_AddPlayer(0);
    }
    UINT8 *p = localtextcmd + 1;
    const UINT8 *end = p + localtextcmd[0];
    while (p < end) {
      const UINT8 id = *p++;
      ASSERT_NE(listnetxcmd[id], nullptr) << static_cast<int>(id);
      listnetxcmd[id](&p, end, 0);
    }
    localtextcmd[0] = 0;
  }
  void RunTics(INT32 n) {
    for (INT32 i = 0; i < n; i++) {
      G_BuildTiccmd(&netcmds[gametic % BACKUPTICS][consoleplayer], 1);
      G_Ticker(true);
      gametic++;
    }
  }
};

TEST_F(NewGame, WarpStartsTheLevelWithTheBodyOnTheFirstStart) {
  WarpTo(1);
  RunTics(70);
  ASSERT_EQ(gamestate, GS_LEVEL);
  ASSERT_TRUE(playeringame[0]);
  const player_t &p = players[0];
  ASSERT_NE(p.mo, nullptr);
  EXPECT_EQ(p.playerstate, PST_LIVE);
  EXPECT_EQ(p.mo->x, 128 * FRACUNIT);  // thing 1 of MAP01
  EXPECT_EQ(p.mo->y, 384 * FRACUNIT);
  EXPECT_EQ(p.mo->z, p.mo->floorz);
  EXPECT_EQ(p.lives, 3);
  EXPECT_EQ(p.continues, 1);
  EXPECT_EQ(levelstarttic + 70, gametic);
}

TEST_F(NewGame, RetryCostsALifeOnlyWhenThePlayerIsAlive) {
  WarpTo(1);
  RunTics(2);
  players[0].lives = 3;
  G_SetRetryFlag();
  RunTics(1);
  EXPECT_FALSE(G_GetRetryFlag());
  EXPECT_EQ(players[0].lives, 2);
  ASSERT_NE(players[0].mo, nullptr);

  players[0].playerstate = PST_DEAD;
  G_SetRetryFlag();
  RunTics(1);
  EXPECT_EQ(players[0].lives, 2);
  EXPECT_EQ(players[0].playerstate, PST_LIVE);
}

// The last life lost in single player: after the game-over time the
// continue screen comes when a continue is left, and otherwise the game
// ends at the title; a continue screen left alone ends there too.
TEST_F(NewGame, TheLastLifeLostEndsTheGameOrOffersAContinue) {
  const struct {
    INT32 continues;
    gamestate_t after;
  } cases[] = {{0, GS_TITLESCREEN}, {1, GS_CONTINUING}};
  // Leaving the game resizes the view: with no screen here, the game runs
  // as a machine that draws nothing.
  rendermode = render_none;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.continues);
    WarpTo(1);
    RunTics(2);
    player_t &p = players[0];
    ASSERT_NE(p.mo, nullptr);
    p.lives = 1;
    p.continues = c.continues;
    P_KillMobj(p.mo, nullptr, nullptr);
    EXPECT_EQ(p.lives, 0);
    EXPECT_EQ(p.playerstate, PST_DEAD);
    RunTics(static_cast<INT32>(gameovertics) - 1);
    EXPECT_EQ(gamestate, GS_LEVEL) << "the game ended before its game-over time";
    RunTics(2);
    EXPECT_EQ(gamestate, c.after);
    if (c.after == GS_CONTINUING) {
      RunTics(11 * TICRATE + 1);
      EXPECT_EQ(gamestate, GS_TITLESCREEN);
    }
  }
}

TEST_F(NewGame, MalformedMapNamesAreRefusedBeforeAnythingIsRead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A heap copy without room past its end, so a read beyond it is caught.
  for (const char *name : {"MAP", "MAPX!", "MAP00", "MAP02", "MAP0"}) {
    SCOPED_TRACE(name);
    std::vector<char> copy(name, name + std::strlen(name) + 1);
    EXPECT_EXIT(G_InitNew(false, copy.data(), true, true), ExitedWithFailure,
                std::string("Internal game map '") + name + "' not found");
  }
}

TEST_F(NewGame, UnknownGameActionIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gameaction = static_cast<gameaction_t>(9);
  EXPECT_EXIT(G_Ticker(true), ExitedWithFailure, "gameaction = 9");
  gameaction = GA_NONE;
}

TEST_F(NewGame, DebounceCountersRunDownOncePerTic) {
  pausedelay = 2;
  camtoggledelay = 1;
  camtoggledelay2 = 0;
  G_Ticker(true);
  EXPECT_EQ(pausedelay, 1);
  EXPECT_EQ(camtoggledelay, 0);
  EXPECT_EQ(camtoggledelay2, 0);
}

}  // namespace

// The bytes a local map change queues: flags, game type and the map's lump
// name with its NUL; a local game sends no seed. The first change starts
// the local server, and a new server always resets its players.
TEST_F(NewGame, ALocalMapChangeQueuesItsExactBytes) {
  struct Case {
    const char *what;
    INT32 map, type;
    boolean ultimate, reset, skipcutscene, levelselect;
    std::vector<UINT8> bytes;
  };
  const Case cases[] = {
      {"plain", 1, GT_COOP, false, true, false, false, {XD_MAP, 0, GT_COOP, 'M', 'A', 'P', '0', '1', 0}},
      {"every flag", 12, GT_RACE, true, false, true, true, {XD_MAP, 1 | 2 | 4 | 8, GT_RACE, 'M', 'A', 'P', '1', '2', 0}},
      {"two-letter code", 110, GT_MATCH, false, true, false, false, {XD_MAP, 0, GT_MATCH, 'M', 'A', 'P', 'A', 'A', 0}},
  };
  const UINT8 savedbot = botskin;
  botskin = 0;
  SV_SpawnServer();  // started already: the keep-players flag stays as asked
  for (const Case &c : cases) {
    localtextcmd[0] = 0;
    const INT32 pending = chmappending;
    D_MapChange(c.map, c.type, c.ultimate, c.reset, 0, c.skipcutscene, c.levelselect);
    const std::vector<UINT8> queued(localtextcmd + 1, localtextcmd + 1 + localtextcmd[0]);
    EXPECT_EQ(queued, c.bytes) << c.what;
    EXPECT_EQ(chmappending, pending + 1) << c.what;
  }
  localtextcmd[0] = 0;
  botskin = savedbot;
}
