// The tally between levels: the kind chosen, the bonuses and the lives they
// earn, the count and its jingles, the rankings, where the tally leads, and
// the record-attack replay files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "m_attack.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "d_ticcmd.h"
#include "f_finale.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "g_state.h"
#include "i_video.h"
#include "kdf_maincfg.h"
#include "level_harness.h"
#include "m_menu.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_things.h"
#include "y_inter.h"
#include "y_inter_internal.h"

namespace {

namespace fs = std::filesystem;

// Drives the tally through Y_StartIntermission and Y_Ticker and checks what it awards, how long it
// lasts and where it leads. The tests first set the shared globals: players, gametype, map header
// and console variables. Y_StartIntermission picks the kind of tally from them, gives the score
// and lives at once and fills `data`; the ticker then counts the shown numbers and ends the tally
// when intertic reaches endtic. RecordAttack adds a folder of its own for replays, since starting
// the tally of an attack run is also what compares and copies them.
constexpr UINT8 BONUS_NONE = 255;  // as the level header stores NONE

// MAP01 just finished by player 0 alone, leading to MAP02.
class Tally : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // A skip in the base SetUp only returns from that function, so each derived one has to ask.
    if (IsSkipped()) return;
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
    AddPlayer(0);
    consoleplayer = displayplayer = 0;
    gamemap = 1;
    prevmap = 0;
    nextmap = 1;
    gametype = GT_COOP;
    multiplayer = netgame = false;
    dedicated = 0;
    modeattacking = 0;
    ultimatemode = false;
    stagefailed = false;
    maptol = mapheaderinfo[0]->typeoflevel;
    // The copy is taken before the lines below change the header; TearDown writes it back whole.
    header_ = *mapheaderinfo[0];
    mapheaderinfo[0]->bonustype = 0;
    mapheaderinfo[0]->cutscenenum = 0;
    nummaprings = 1000;  // no perfect bonus unless a case asks for it
    gameaction = GA_NONE;
    gamestate = GS_INTERMISSION;
    std::snprintf(skins[0].realname, sizeof skins[0].realname, "Pelko");
  }
  void TearDown() override {
    // After a skipped SetUp header_ is still empty and would overwrite the real header.
    if (IsSkipped()) return;
    *mapheaderinfo[0] = header_;
    if (intertype != int_none) Y_EndIntermission();
    gametype = GT_COOP;
    multiplayer = netgame = false;
    dedicated = 0;
    modeattacking = 0;
    cv_inttime.value = 20;
    gameaction = GA_NONE;
  }
  player_t &AddPlayer(INT32 i) {
    playeringame[i] = true;
    player_t &p = players[i];
    // Wipes the slot, so a test may call this again for the same player to drop the score, lives
    // and flags of its last round.
    p = player_t{};
    p.lives = 3;
    p.health = 1;
    p.skin = 0;
    // 1049 tics is the slowest time that still earns the 100000 time bonus; 1050 earns 50000.
    p.realtime = 1049;
    std::snprintf(player_names[i], sizeof player_names[i], "Player %d", i + 1);
    return p;
  }
  // Runs tally tics until it ends or `limit` tics pass; the jingles heard.
  INT32 RunTally(INT32 limit, bool holdspin = false) {
    INT32 jingles = 0;
    for (INT32 t = 0; t < limit && intertype != int_none; t++) {
      players[0].cmd.buttons = holdspin ? BT_USE : 0;
      // Cleared before each tic, so a value afterwards means that this very tic set it. Left
      // alone, one jingle would be counted again on the tics after it.
      players[0].powers[pw_extralife] = 0;
      Y_Ticker();
      jingles += players[0].powers[pw_extralife] != 0;
    }
    return jingles;
  }

 private:
  mapheader_t header_{};
};

// ---- Bonuses and lives

TEST_F(Tally, Map01In1049TicsWithTenRingsCountsTimeAndRingBonusesAndTwoLives) {
  // Health is rings plus one, so 11 is ten rings at 100 points each.
  players[0].health = 11;
  Y_StartIntermission();
  ASSERT_EQ(intertype, int_coop);
  EXPECT_EQ(data.coop.bonuses[1].points, 100000);
  EXPECT_EQ(data.coop.bonuses[2].points, 1000);
  // Score and lives are already complete here, before any tic has run; the tics that follow count
  // the display.
  EXPECT_EQ(players[0].score, 101000u);
  EXPECT_EQ(players[0].lives, 5);
  EXPECT_EQ(data.coop.livesgained, 2);

  // The count starts at tic 35 and takes 222 points a tic from each bonus:
  // the time bonus is the last to finish, at tic 35 + 450.
  EXPECT_EQ(RunTally(485), 2);  // 50000 and 100000 passed
  EXPECT_EQ(endtic, -1);
  // intertic starts at -1, so 485 calls end on tic 484 and this one is tic 485. The time bonus
  // needs 451 steps of 222 (450 give 99900), and tic 35 is the first.
  EXPECT_EQ(RunTally(1), 0);
  EXPECT_EQ(intertic, 485);
  EXPECT_EQ(endtic, 485 + 105);
  EXPECT_EQ(data.coop.score, 101000u);
  EXPECT_EQ(data.coop.total, 101000u);
  // 104 more calls reach tic 589, one short of endtic 590, and the tally still runs.
  RunTally(104);
  EXPECT_EQ(intertype, int_coop);
  EXPECT_EQ(gameaction, GA_NONE);
  RunTally(1);
  EXPECT_EQ(intertype, int_none);
  EXPECT_EQ(gameaction, GA_NEXTLEVEL);
  EXPECT_EQ(players[0].lives, 5);
}

TEST_F(Tally, HoldingSpinEndsTheCountAtOnceWithOneJingle) {
  players[0].health = 11;
  Y_StartIntermission();
  EXPECT_EQ(RunTally(35, true), 0);
  // Tic 35 is the first on which spin has an effect. Both score marks are passed in this one tic,
  // so there is one jingle for two lives.
  EXPECT_EQ(RunTally(1, true), 1);
  EXPECT_EQ(intertic, 35);
  EXPECT_EQ(endtic, 35 + 105);
  EXPECT_EQ(data.coop.total, 101000u);
  EXPECT_EQ(RunTally(200, true), 0);
  EXPECT_EQ(players[0].lives, 5);
  EXPECT_EQ(gameaction, GA_NEXTLEVEL);
}

TEST_F(Tally, EachBonusTypeGivesItsRow) {
  // Slot 1 holds the bonus of the level's type, slot 2 the ring bonus, slot 3 the perfect bonus.
  // Type 2 still shows its row with 0 points, while NONE and unknown types show nothing, not even
  // the rings.
  struct Case {
    UINT8 type;
    UINT8 timeshit;
    INT32 points[4];
    UINT8 shown[4];
  } cases[] = {
      {BONUS_NONE, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {0, 0, {0, 100000, 1000, 0}, {0, 1, 1, 0}},
      {1, 2, {0, 1000, 1000, 0}, {0, 1, 1, 0}},
      {2, 5, {0, 0, 1000, 0}, {0, 1, 1, 0}},
      {3, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},      // no such type: nothing
      {200, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    players[0] = player_t{};
    AddPlayer(0).health = 11;
    players[0].timeshit = c.timeshit;
    mapheaderinfo[0]->bonustype = c.type;
    Y_StartIntermission();
    UINT32 sum = 0;
    for (INT32 slot = 0; slot < 4; slot++) {
      EXPECT_EQ(data.coop.bonuses[slot].points, c.points[slot]) << slot;
      EXPECT_EQ(data.coop.bonuses[slot].display, c.shown[slot]) << slot;
      sum += static_cast<UINT32>(c.points[slot]);
    }
    EXPECT_EQ(players[0].score, sum);
    Y_EndIntermission();
  }
}

TEST_F(Tally, BonusValuesAtTheirEdges) {
  const struct {
    tic_t time;
    // The edges of two steps: 1049 and 1050, and 20999 and 21000, which is ten minutes at 35 tics
    // a second. The last case is the largest time 32 bits can hold.
    INT32 points;
  } times[] = {{1049, 100000}, {1050, 50000}, {20999, 100}, {21000, 0}, {0xFFFFFFFF, 0}};
  for (const auto &t : times) {
    players[0].realtime = t.time;
    tallybonus_t b{};
    Y_SetTimeBonus(&players[0], &b);
    EXPECT_EQ(b.points, t.points) << t.time;
    EXPECT_STREQ(b.patch, "YB_TIME");
  }
  // Indexed by the hits taken; from five on the bonus stays 0.
  const INT32 guard[] = {10000, 5000, 1000, 500, 100, 0, 0};
  for (UINT8 hits = 0; hits < 7; hits++) {
    players[0].timeshit = hits;
    tallybonus_t b{};
    Y_SetGuardBonus(&players[0], &b);
    EXPECT_EQ(b.points, guard[hits]) << static_cast<int>(hits);
  }
  // Health less one would be -1 and -6 rings for the last two; the bonus must not turn negative.
  for (INT32 health : {1, 0, -5}) {
    players[0].health = health;
    tallybonus_t b{};
    Y_SetRingBonus(&players[0], &b);
    EXPECT_EQ(b.points, 0) << health;
  }
}

TEST_F(Tally, PerfectBonusNeedsEveryRingOfTheLevelAndAtLeastOne) {
  const struct {
    INT32 maprings, rings0, rings1;
    bool perfect;
  } cases[] = {{20, 12, 8, true}, {20, 12, 7, false}, {0, 0, 0, false}, {0, 1, 0, true}};
  // The rings of both players are added: 12 + 8 reaches 20, 12 + 7 does not. In a level of 0 rings
  // holding none is not perfect, but one ring is, so more rings than the level counts also pass.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.maprings);
    AddPlayer(0).health = c.rings0 + 1;
    AddPlayer(1).health = c.rings1 + 1;
    nummaprings = c.maprings;
    Y_StartIntermission();
    EXPECT_EQ(data.coop.gotperfect, c.perfect ? 1 : 0);
    EXPECT_EQ(data.coop.bonuses[3].points, c.perfect ? 50000 : 0);
    EXPECT_EQ(data.coop.bonuses[3].display, c.perfect ? 1 : 0);
    EXPECT_EQ((mapvisited[0] & MV_PERFECT) != 0, c.perfect);
    mapvisited[0] = 0;
    Y_EndIntermission();
  }
}

TEST_F(Tally, PlayersOutOfLivesOrTheGameGetNothingAndRecordAttackNoLives) {
  AddPlayer(1).lives = 0;
  players[1].health = 51;
  players[0].health = 11;
  modeattacking = 1;
  std::snprintf(timeattackfolder, sizeof timeattackfolder, "bad/name");  // no replay files here
  Y_StartIntermission();
  EXPECT_EQ(players[1].score, 0u);
  EXPECT_EQ(players[0].score, 101000u);
  // A player without lives gets no score for the 50 rings, while the record run gets its points
  // but no lives for passing 50000 and 100000.
  EXPECT_EQ(players[0].lives, 3);
  EXPECT_EQ(data.coop.livesgained, 0);
  std::snprintf(timeattackfolder, sizeof timeattackfolder, "main");
}

TEST_F(Tally, SpecialStageCountsTheRingBonusAndWaitsForAnEarnedContinue) {
  mapheaderinfo[0]->typeoflevel = maptol = TOL_SP;
  const INT16 oldstart = sstage_start, oldend = sstage_end;
  // One map long, from 1 to 1, so that gamemap 1 counts as a special stage.
  sstage_start = sstage_end = 1;
  players[0].health = 3;  // 200 points: one tic of counting
  players[0].continues = 2;
  players[0].gotcontinue = true;
  Y_StartIntermission();
  ASSERT_EQ(intertype, int_specialstage);
  EXPECT_EQ(data.stage.bonus.points, 200);
  // 0x82 is the 2 continues in the low bits with 0x80 on top for the one just earned.
  EXPECT_EQ(data.stage.continues, 0x82);
  EXPECT_STREQ(data.stage.line1, "Pelko GOT");
  EXPECT_STREQ(data.stage.line2, "AN EMERALD");
  RunTally(36);
  // 36 calls reach tic 35, where the 200 points go in one step, as 222 is the most a tic takes.
  // The earned continue then puts endtic off for 52 tics, to be set on tic 88 as 88 + 140.
  EXPECT_EQ(tallydonetic, 35 + 52);
  EXPECT_EQ(endtic, -1);
  RunTally(52);
  EXPECT_EQ(endtic, -1);
  RunTally(1);
  EXPECT_EQ(endtic, 88 + 140);
  sstage_start = oldstart;
  sstage_end = oldend;
}

TEST_F(Tally, AFailedZelkinStageInRecordAttackEndsTheTallyInsideItsStart) {
  // An attack run that ends leaves the game, which resizes the view: this
  // test has no screen, so it runs as a machine that draws nothing.
  rendermode = render_none;
  mapheaderinfo[0]->typeoflevel = maptol = TOL_SP | TOL_ZELKIN;
  const INT16 oldstart = sstage_start, oldend = sstage_end;
  sstage_start = sstage_end = 1;
  modeattacking = 2;  // Zelkin attack plays special stages as such
  stagefailed = true;
  zelkinrecords[gamemap - 1].reset();
  // This is the result that would be written to the records if the failed run counted; the score
  // check below looks for it.
  G_AddTempZelkinRecords(5000, 3 * TICRATE, 1);  // the failed run's mare
  Y_StartIntermission();
  EXPECT_EQ(intertype, int_none);
  // The run ends: back in the Zelkin-attack menu, nothing recorded.
  EXPECT_TRUE(menuactive);
  EXPECT_EQ(currentMenu, &SP_ZelkinAttackDef);
  EXPECT_EQ(modeattacking, 0) << "the attack run did not end";
  EXPECT_EQ(G_GetBestZelkinScore(gamemap, 0), 0u) << "a failed run was recorded";
  M_ClearMenus(false);
  sstage_start = oldstart;
  sstage_end = oldend;
}

TEST_F(Tally, LongNamesStayInsideTheirLines) {
  std::memset(mapheaderinfo[0]->levelname, 'W', sizeof mapheaderinfo[0]->levelname - 1);
  // The name fills its array up to the terminator: 21 letters. The longest result, 21 letters and
  // ' * 255 *', is 29 characters and fits the 40.
  mapheaderinfo[0]->levelname[sizeof mapheaderinfo[0]->levelname - 1] = '\0';
  mapheaderinfo[0]->actnum = 255;
  char levelstring[40];
  Y_MakeLevelString(levelstring, sizeof levelstring);
  EXPECT_EQ(std::string(levelstring), std::string(21, 'W') + " * 255 *");
  mapheaderinfo[0]->actnum = 0;
  Y_MakeLevelString(levelstring, sizeof levelstring);
  EXPECT_EQ(std::string(levelstring), "* " + std::string(21, 'W') + " *");

  // Five letters leave room for GOT on the same line, 11 and 13 stand alone with the other
  // wording, and 14 is too long, so YOU takes the name's place.
  const struct {
    const char *name;
    const char *line1, *line2;
  } cases[] = {
      {"Pelko", "Pelko GOT", "THROUGH THE ACT"},
      {"Pelkorunner", "Pelkorunner", "PASSED THE ACT"},
      {"Thirteenchars", "Thirteenchars", "PASSED THE ACT"},
      {"Fourteenchars!", "YOU GOT", "THROUGH THE ACT"},
  };
  for (const auto &c : cases) {
    std::snprintf(skins[0].realname, sizeof skins[0].realname, "%s", c.name);
    Y_StartIntermission();
    EXPECT_STREQ(data.coop.line1, c.line1);
    EXPECT_STREQ(data.coop.line2, c.line2);
    Y_EndIntermission();
  }
  multiplayer = true;
  gametype = GT_COMPETITION;
  std::snprintf(player_names[0], sizeof player_names[0], "%s", "ANameOfTwentyOneChars");
  Y_StartIntermission();
  EXPECT_STREQ(data.competition.names[0], "ANameOfT");
}

// ---- Rankings

TEST_F(Tally, RankingsOrderPlayersWithTiesToTheHigherSlot) {
  multiplayer = true;
  // Scores 300, 500, 100, 500 tie slots 1 and 3, and slot 3 comes first. A race goes by time,
  // lowest first: slots 0 and 2 tie at 900, and slot 2 leads.
  struct Case {
    INT16 type;
    intertype_t kind;
    std::vector<INT32> expected;
  } cases[] = {
      {GT_MATCH, int_match, {3, 1, 0, 2}},
      {GT_TEAMMATCH, int_teammatch, {3, 1, 0, 2}},
      {GT_CTF, int_ctf, {3, 1, 0, 2}},
      {GT_RACE, int_race, {2, 0, 1, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    const UINT32 scores[] = {300, 500, 100, 500};
    const tic_t times[] = {900, 1200, 900, 1300};
    for (INT32 i = 0; i < 4; i++) {
      AddPlayer(i).score = scores[i];
      // After AddPlayer, which sets the time to 1049.
      players[i].realtime = times[i];
    }
    gametype = c.type;
    Y_StartIntermission();
    ASSERT_EQ(intertype, c.kind);
    ASSERT_EQ(data.match.numplayers, 4);
    for (INT32 n = 0; n < 4; n++) EXPECT_EQ(data.match.playernums[n], c.expected[n]) << n;
    EXPECT_TRUE(usetile);
    Y_EndIntermission();
  }
}

TEST_F(Tally, CompetitionGivesAPointPerCategoryAtLeastAsGoodAndMarksTheWinners) {
  multiplayer = true;
  gametype = GT_COMPETITION;
  player_t &a = AddPlayer(0);
  player_t &b = AddPlayer(1);
  a.realtime = 1000;
  b.realtime = 1000;  // tie: both get the point and keep the category
  a.health = 11;
  b.health = 21;
  a.totalring = 50;
  b.totalring = 40;
  a.numboxes = 3;
  b.numboxes = 3;
  a.score = 200000000;  // shown capped
  b.score = 100;
  Y_StartIntermission();
  ASSERT_EQ(intertype, int_competition);
  const y_competitiondata_t &c = data.competition;
  ASSERT_EQ(c.numplayers, 2);
  // a has time, total rings, boxes and score; b has time, rings and boxes. A tie gives both the
  // point.
  EXPECT_EQ(c.playernums[0], 0);  // 4 points against 3
  EXPECT_EQ(c.points[0], 4u);
  EXPECT_EQ(c.points[1], 3u);
  // The winner's mark is a bit kept in the same field as the number, so a reader has to take it
  // off to get the value.
  EXPECT_EQ(c.times[0], 1000u | CATEGORY_WON);
  EXPECT_EQ(c.times[1], 1000u | CATEGORY_WON);
  EXPECT_EQ(c.rings[0], 10u);
  EXPECT_EQ(c.rings[1], 20u | CATEGORY_WON);
  EXPECT_EQ(c.totalrings[0], 50u | CATEGORY_WON);
  EXPECT_EQ(c.scores[0], 99999990u | CATEGORY_WON);
  EXPECT_STREQ(c.names[0], "Player 1");
}

// ---- Where the tally leads

TEST_F(Tally, TheEndOfTheTallyLeadsToWhatFollows) {
  // An attack run that ends leaves the game, which resizes the view: this
  // test has no screen, so it runs as a machine that draws nothing.
  rendermode = render_none;
  // cutscenenum counts from 1, so 3 plays cutscenes[2]. A next map of 1101 leads to the credits
  // and 1100 to the evaluation, and a cutscene goes ahead of the credits.
  struct Case {
    const char *what;
    INT16 next;
    UINT8 cutscene;
    UINT8 attacking;
    gameaction_t action;
    gamestate_t state;  // GS_NONE: not checked
    bool backtoattackmenu;
  } cases[] = {
      {"next level", 1, 0, 0, GA_NEXTLEVEL, GS_NONE, false},
      {"cutscene after the level", 1, 3, 0, GA_NONE, GS_CUTSCENE, false},
      {"cutscene ending the game", 1101, 3, 0, GA_NONE, GS_CUTSCENE, false},
      {"credits", 1101, 0, 0, GA_NONE, GS_CREDITS, false},
      {"evaluation", 1100, 0, 0, GA_NONE, GS_EVALUATION, false},
      {"record attack", 1, 0, 1, GA_NONE, GS_NONE, true},
  };
  static char page[] = "THE END#";
  cutscene_t cutscene{};
  cutscene.numscenes = 1;
  cutscene.scene[0].text = page;
  cutscenes[2] = &cutscene;
  std::snprintf(timeattackfolder, sizeof timeattackfolder, "bad/name");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    gameaction = GA_NONE;
    gamestate = GS_INTERMISSION;
    nextmap = c.next;
    mapheaderinfo[0]->cutscenenum = c.cutscene;
    modeattacking = c.attacking;
    consolecapture::Capture([] {
      Y_StartIntermission();
      // Set after the start and held, so the count is skipped; the limit of 500 tics stops a tally
      // that never ends.
      players[0].cmd.buttons = BT_USE;
      for (INT32 t = 0; t < 500 && intertype != int_none; t++) Y_Ticker();
    });
    EXPECT_EQ(intertype, int_none);
    EXPECT_EQ(gameaction, c.action);
    if (c.state != GS_NONE) EXPECT_EQ(gamestate, c.state);
    EXPECT_EQ(modeattacking, 0);
    if (c.backtoattackmenu) {
      EXPECT_TRUE(menuactive);
      EXPECT_EQ(currentMenu, &SP_TimeAttackDef);
      M_ClearMenus(false);
    }
  }
  // cutscene is a local, so the table must let go of it before the test returns.
  cutscenes[2] = nullptr;
  gamestate = GS_NONE;
  std::snprintf(timeattackfolder, sizeof timeattackfolder, "main");
}

TEST_F(Tally, MultiplayerTallyTimesOut) {
  multiplayer = true;
  // With inttime 2 both kinds tried end after 2 * 35 tics. With 0 a match or race ends on the
  // first tic, but cooperative play still runs its count: 35 tics before it, one step and 105 tics
  // of waiting.
  const struct {
    INT16 type;
    INT32 inttime;
    INT32 ends;  // tics; 0: not within 1000
  } cases[] = {{GT_MATCH, 0, 1}, {GT_RACE, 0, 1}, {GT_MATCH, 2, 70}, {GT_COOP, 2, 70}, {GT_COOP, 0, 35 + 1 + 105}};
  players[0].realtime = 21000;  // no bonus to count
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    gametype = c.type;
    cv_inttime.value = c.inttime;
    gameaction = GA_NONE;
    Y_StartIntermission();
    INT32 tics = 0;
    while (intertype != int_none && tics < 1000) {
      Y_Ticker();
      tics++;
    }
    EXPECT_EQ(tics, c.ends);
    EXPECT_EQ(gameaction, GA_NEXTLEVEL);
  }
}

TEST_F(Tally, ADedicatedServerCountsNoLeftoverValuesAndReachesTheNextLevel) {
  multiplayer = netgame = true;
  cv_inttime.value = 0;
  players[0].health = 11;
  Y_StartIntermission();  // a tally with values, left behind
  ASSERT_GT(data.coop.bonuses[1].points, 0);
  Y_EndIntermission();
  // Taken after the first tally, which has given its points; the second must add none.
  const UINT32 score = players[0].score;
  dedicated = 1;
  Y_StartIntermission();
  EXPECT_EQ(data.coop.bonuses[1].points, 0);
  EXPECT_EQ(data.coop.livesgained, 0);
  EXPECT_EQ(RunTally(1000), 0);
  EXPECT_EQ(intertype, int_none);
  EXPECT_EQ(gameaction, GA_NEXTLEVEL);
  EXPECT_EQ(players[0].score, score);
}

TEST_F(Tally, WithoutARendererTheTallyStillAwardsAndReachesTheNextLevel) {
  players[0].health = 11;
  const INT32 mode = rendermode;
  rendermode = render_none;  // as -nodraw and a dedicated server
  Y_StartIntermission();
  INT32 jingles = 0;
  for (INT32 t = 0; t < 1000 && intertype != int_none; t++) {
    // RunTally does not draw, so the loop is written out to call the drawer before each tic as
    // well.
    Y_IntermissionDrawer();
    players[0].powers[pw_extralife] = 0;
    Y_Ticker();
    jingles += players[0].powers[pw_extralife] != 0;
  }
  EXPECT_EQ(jingles, 2);
  EXPECT_EQ(players[0].lives, 5);
  EXPECT_EQ(gameaction, GA_NEXTLEVEL);
  rendermode = mode;
}

// ---- Record attack

class RecordAttack : public Tally {
 protected:
  void SetUp() override {
    Tally::SetUp();
    if (IsSkipped()) return;
    // The process id keeps test programs running side by side out of each other's folder.
    home_ = fs::temp_directory_path() / ("qvr2_records_" + std::to_string(getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    std::snprintf(qvr2home, sizeof qvr2home, "%s", home_.c_str());
    std::snprintf(timeattackfolder, sizeof timeattackfolder, "main");
    // Only the pointer is kept; the cvar's own string is not touched while a literal takes its
    // place.
    skin_ = cv_chooseskin.string;
    cv_chooseskin.string = "pelko";
    modeattacking = 1;
    mainrecords[0].reset();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    // Closes a recording that a test left open, before the folder it writes to is removed.
    if (demorecording) G_CheckDemoStatus();
    cv_chooseskin.string = skin_;
    std::snprintf(timeattackfolder, sizeof timeattackfolder, "main");
    fs::remove_all(home_);
    Tally::TearDown();
  }
  fs::path Folder() const { return home_ / "replay" / "main"; }
  fs::path File(const char *kind) const { return Folder() / (std::string("MAP01-pelko-") + kind + ".lmp"); }
  static void Write(const fs::path &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static std::string Read(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Finish() {
    return consolecapture::Capture([] { Y_StartIntermission(); });
  }
  // A real record-attack recording of the level with the given results,
  // written to `file` (no extension); its bytes.
  static std::string RecordRun(const fs::path &file, UINT32 time, UINT32 score, UINT16 rings) {
    G_RecordDemo(file.c_str());
    G_BeginRecording();
    // The results go in between the start of the recording and G_CheckDemoStatus, which ends it
    // and writes the file.
    G_SetDemoTime(time, score, rings);
    G_CheckDemoStatus();
    return Read(file.string() + ".lmp");
  }
  // Starts recording this run as the last replay, which the tally finishes.
  void RecordThisRun() {
    // Given without .lmp, which the recorder adds, so this is the file that File("last") names.
    G_RecordDemo((Folder() / "MAP01-pelko-last").c_str());
    G_BeginRecording();
  }
  // Files the folder holds besides replays: temporary files left behind.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(Folder()))
      if (e.path().extension() != ".lmp") names.push_back(e.path().filename().string());
    return names;
  }
  // Finishes the run while no file may grow past 16 KiB (a full disk); the
  // console's few lines still fit.
  static constexpr size_t DISK_ROOM = 16 * 1024;
  std::string FinishOnAFullDisk() {
    return consolecapture::Capture([] {
      // Growing a file past the limit raises SIGXFSZ, which would end the program; ignored, the
      // write just fails with an error the code under test can see.
      signal(SIGXFSZ, SIG_IGN);
      rlimit old{};
      getrlimit(RLIMIT_FSIZE, &old);
      // Only the soft limit is lowered. An ordinary process could not raise the hard one again
      // afterwards.
      const rlimit small{DISK_ROOM, old.rlim_max};
      setrlimit(RLIMIT_FSIZE, &small);
      Y_StartIntermission();
      setrlimit(RLIMIT_FSIZE, &old);
      signal(SIGXFSZ, SIG_DFL);
    });
  }
  fs::path home_;
  const char *skin_ = nullptr;
};

TEST_F(RecordAttack, TheRunsReplayBecomesEveryMissingBestAndTheRecordsAreKept) {
  fs::create_directories(Folder());
  // Plain text is enough here: with no best files there is no replay to compare it with.
  Write(File("last"), "first run");
  players[0].health = 11;
  players[0].score = 1234;
  const std::string out = Finish();
  for (const char *kind : {"time-best", "score-best", "rings-best"}) {
    EXPECT_EQ(Read(File(kind)), "first run") << kind;
    EXPECT_NE(out.find("Saved replay as '" + File(kind).string() + "'"), std::string::npos) << out;
  }
  EXPECT_NE(out.find("NEW RECORD TIME!"), std::string::npos);
  ASSERT_NE(mainrecords[0], nullptr);
  EXPECT_EQ(mainrecords[0]->time, 1049u);
  EXPECT_EQ(mainrecords[0]->rings, 10);
  EXPECT_EQ(mainrecords[0]->score, 1234u + 101000u);
  EXPECT_FALSE(fs::exists(File("time-best").string() + ".tmp"));
}

// The run below finishes in 1049 tics with 10 rings and a score of
// 1234 + 101000 once its bonuses are counted.

TEST_F(RecordAttack, ARunThatBeatsNoBestLeavesEveryBestByteForByte) {
  fs::create_directories(Folder());
  // Better than the coming run in everything: 900 tics to 1049, 999999 points to 102234, 500 rings
  // to 10.
  const std::string best = RecordRun(home_ / "best", 900, 999999, 500);
  for (const char *kind : {"time-best", "score-best", "rings-best"}) Write(File(kind), best);
  players[0].health = 11;
  players[0].score = 1234;
  RecordThisRun();
  const std::string out = Finish();
  // Without this the bests would also be unchanged if no replay had been finished at all.
  ASSERT_TRUE(fs::exists(File("last"))) << out;
  for (const char *kind : {"time-best", "score-best", "rings-best"}) EXPECT_EQ(Read(File(kind)), best) << kind;
  EXPECT_EQ(out.find("Saved replay"), std::string::npos) << out;
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(RecordAttack, ABetterRunReplacesOnlyTheBestsItBeatsUnderTheirNames) {
  fs::create_directories(Folder());
  // Only the first of these is beaten, 2000 tics by 1049. The second has more points, and the
  // third has the same 10 rings in less time, so a tie in rings does not replace it.
  const std::string slower = RecordRun(home_ / "slower", 2000, 0, 0);
  const std::string richer = RecordRun(home_ / "richer", 900, 999999, 0);
  const std::string faster_same_rings = RecordRun(home_ / "rings", 900, 0, 10);
  Write(File("time-best"), slower);
  Write(File("score-best"), richer);
  Write(File("rings-best"), faster_same_rings);
  players[0].health = 11;
  players[0].score = 1234;
  RecordThisRun();
  const std::string out = Finish();

  const std::string last = Read(File("last"));
  ASSERT_FALSE(last.empty()) << out;
  EXPECT_EQ(Read(File("time-best")), last);
  EXPECT_EQ(Read(File("score-best")), richer);
  EXPECT_EQ(Read(File("rings-best")), faster_same_rings);
  EXPECT_NE(out.find("NEW RECORD TIME!\x80 Saved replay as '" + File("time-best").string() + "'"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("NEW HIGH SCORE!"), std::string::npos) << out;
  EXPECT_EQ(out.find("NEW MOST RINGS!"), std::string::npos) << out;
  EXPECT_TRUE(Leftovers().empty());

  // The kept replay holds this run's own results, in its header's result
  // fields.
  auto u32at = [&last](size_t at) {
    UINT32 v = 0;
    // Lowest byte first. The cast to UINT8 matters because char may be signed, and a byte over 127
    // would spread ones into the higher bits.
    for (size_t i = 0; i < 4; i++) v |= static_cast<UINT32>(static_cast<UINT8>(last[at + i])) << (8 * i);
    return v;
  };
  EXPECT_EQ(u32at(55), 1049u);
  EXPECT_EQ(u32at(59), 1234u + 101000u);
  EXPECT_EQ(u32at(63) & 0xFFFF, 10u);
  RecordRun(home_ / "same", 1049, 1234 + 101000, 10);
  // Asked both ways: a run with the same results is better in nothing, so 0 each time.
  EXPECT_EQ(G_CmpDemoTime((home_ / "same").c_str(), File("time-best").c_str()), 0);
  EXPECT_EQ(G_CmpDemoTime(File("time-best").c_str(), (home_ / "same").c_str()), 0);
}

TEST_F(RecordAttack, ASlowerRunNeverTakesTheMapsRecordTimeIntoItsReplay) {
  // The map's records already hold a faster time than this run; the run
  // scores more. Its replay must carry its own time, so the time-best
  // replay stays while the score-best one is replaced.
  fs::create_directories(Folder());
  G_AllocMainRecordData(0);
  *mainrecords[0] = recorddata_t{900, 100, 0};
  const std::string best = RecordRun(home_ / "best", 900, 100, 0);
  for (const char *kind : {"time-best", "score-best"}) Write(File(kind), best);
  players[0].health = 11;
  players[0].score = 1234;
  RecordThisRun();
  const std::string out = Finish();

  EXPECT_EQ(mainrecords[0]->time, 900u);
  EXPECT_EQ(Read(File("time-best")), best);
  EXPECT_EQ(Read(File("score-best")), Read(File("last")));
  // No rings-best existed, so the run takes it whatever it holds.
  EXPECT_EQ(Read(File("rings-best")), Read(File("last")));
  EXPECT_EQ(out.find("NEW RECORD TIME!"), std::string::npos) << out;
}

TEST_F(RecordAttack, AFailedReplacementKeepsTheOldBest) {
  fs::create_directories(Folder());
  Write(File("time-best"), RecordRun(home_ / "slower", 2000, 0, 0));
  const std::string slower = Read(File("time-best"));
  // The faster run, written before the disk fills up, with more bytes after
  // its end than the disk has left.
  Write(File("last"), RecordRun(home_ / "faster", 1000, 0, 0) + std::string(4 * DISK_ROOM, '\0'));
  // Nothing is recording, so the prepared last file is the one copied: over 64 KiB against a limit
  // of 16 KiB, the copy breaks off part way.
  const std::string out = FinishOnAFullDisk();
  EXPECT_EQ(Read(File("time-best")), slower);
  EXPECT_EQ(out.find("Saved replay as '" + File("time-best").string()), std::string::npos) << out;
  EXPECT_NE(out.find("Could not save"), std::string::npos) << out;
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(RecordAttack, AFailedWriteKeepsNoHalfFileAndSaysNothingOfSuccess) {
  fs::create_directories(Folder());
  Write(File("last"), std::string(4 * DISK_ROOM, 'r'));
  const std::string out = FinishOnAFullDisk();
  for (const char *kind : {"time-best", "score-best", "rings-best"}) {
    EXPECT_FALSE(fs::exists(File(kind))) << kind;
    EXPECT_EQ(out.find("Saved replay as '" + File(kind).string()), std::string::npos) << out;
  }
  EXPECT_NE(out.find("Could not save"), std::string::npos) << out;
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(RecordAttack, TheFoldersAreMadeAndUnsafeNamesAreRefused) {
  // No folder yet: both levels are created (nothing is recording, so no
  // last replay is written and no best is made).
  Finish();
  EXPECT_TRUE(fs::is_directory(Folder()));
  Y_EndIntermission();

  for (const char *bad : {"../up", "a/b", "a\\b", "..", "q\"x", "tab\there", ""}) {
    SCOPED_TRACE(bad);
    cv_chooseskin.string = bad;
    // Removed so that a folder seen after the tally could only come from this name.
    fs::remove_all(home_ / "replay");
    const std::string out = Finish();
    EXPECT_FALSE(fs::exists(home_ / "replay")) << out;
    EXPECT_EQ(out.find("Saved replay"), std::string::npos);
    Y_EndIntermission();
    // A good skin again, so that the folder name alone is to blame for the refusal.
    cv_chooseskin.string = "pelko";
    std::snprintf(timeattackfolder, sizeof timeattackfolder, "%s", bad);
    EXPECT_EQ(Finish().find("Saved replay"), std::string::npos);
    EXPECT_FALSE(fs::exists(home_ / "replay"));
    Y_EndIntermission();
    std::snprintf(timeattackfolder, sizeof timeattackfolder, "main");
  }
  for (const char *good : {"main", "my.mod", "pelko", "A_b-1"}) EXPECT_TRUE(G_IsSafePathPart(good)) << good;
}

}  // namespace
