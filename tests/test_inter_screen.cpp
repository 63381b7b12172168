// The tally screens as the player sees them, drawn with the base data set
// at 320 x 200 and compared with golden pictures. A golden picture that is
// missing is written (and the test fails, so that it is looked at and
// committed); QVR2_UPDATE_GOLDEN=1 rewrites them all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_state.h"
#include "hu_stuff.h"
#include "i_video.h"
#include "kdf_maincfg.h"
#include "m_screenshot.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_user.h"
#include "r_things.h"
#include "screen.h"
#include "screen_golden.h"
#include "st_stuff.h"
#include "v_video.h"
#include "w_wad.h"
#include "y_inter.h"
#include "y_inter_internal.h"
#include "z_zone.h"

namespace {

// Builds each tally by hand from the game's globals, draws it with Y_IntermissionDrawer and
// compares the screen with a golden picture by name. InterScreenEnvironment starts the screen once
// for the whole program; TallyScreen then gives each test the same starting globals, to which Join
// adds players. Players and settings must be in place before Y_StartIntermission, which fills
// `data` from them; Tics moves the count on where a test wants it under way.
class InterScreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The built-in skin, for the continue icons.
    ASSERT_TRUE(screengolden::StartScreen(QVR2DATA_DIR, [] { R_InitSprites(); }));
  }
};
// Registered while statics are initialised, so before the tests run; googletest takes ownership
// and deletes it.
const auto *const env = ::testing::AddGlobalTestEnvironment(new InterScreenEnvironment);

void ExpectScreenMatches(const std::string &name) { screengolden::ExpectScreenMatches(QVR2_GOLDEN_DIR, name); }

class TallyScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
    consoleplayer = displayplayer = 0;
    gamemap = 1;
    prevmap = 0;
    nextmap = 1;
    // The header is made only when missing and then stays for later tests, so its fields are set
    // again each time.
    if (!mapheaderinfo[0]) P_AllocMapHeader(0);
    std::snprintf(mapheaderinfo[0]->levelname, sizeof mapheaderinfo[0]->levelname, "GREEN FIELDS");
    mapheaderinfo[0]->actnum = 1;
    mapheaderinfo[0]->bonustype = 0;
    gametype = GT_COOP;
    multiplayer = netgame = false;
    modeattacking = 0;
    emeralds = 0;
    stagefailed = false;
    maptol = TOL_SP;
    nummaprings = 1000;
    cv_inttime.value = 0;
    std::snprintf(skins[0].realname, sizeof skins[0].realname, "Pelko");
    screengolden::ClearScreen(0);
  }
  void TearDown() override {
    if (intertype != int_none) Y_EndIntermission();
    gametype = GT_COOP;
    multiplayer = netgame = false;
    cv_inttime.value = 20;
    emeralds = 0;
    redscore = bluescore = 0;
  }
  player_t &Join(INT32 i, UINT32 score, UINT8 color = 0) {
    playeringame[i] = true;
    player_t &p = players[i];
    p.lives = 3;
    p.health = 1;
    p.score = score;
    p.skincolor = color;
    // 35 tics a second: 95 seconds plus 12 tics a slot, so slot 0 has 3337 tics and each later
    // slot is slower.
    p.realtime = 35 * 95 + 12 * (i + 1);
    std::snprintf(player_names[i], sizeof player_names[i], "Runner%d", i + 1);
    return p;
  }
  void Tics(INT32 n) {
    for (INT32 i = 0; i < n && intertype != int_none; i++) Y_Ticker();
  }
};

TEST_F(TallyScreen, CooperativeTallyMidCount) {
  Join(0, 12340).health = 31;
  players[0].realtime = 35 * 42;
  Y_StartIntermission();
  // intertic starts at -1, so these 56 calls leave it at 55; counting began at tic 35.
  Tics(36 + 20);  // twenty tics of counting
  // Copied before the first drawing, so the comparison at the end covers both drawings.
  const y_coopdata_t before = data.coop;
  Y_IntermissionDrawer();
  ExpectScreenMatches("inter_coop");
  // Drawing again changes nothing of the tally.
  Y_IntermissionDrawer();
  EXPECT_EQ(std::memcmp(&before, &data.coop, sizeof before), 0);
}

TEST_F(TallyScreen, BossLevelLeavesTheRowsOfTheMissingBonusesEmpty) {
  Join(0, 0).health = 11;
  // One hit gives a guard bonus of 5000, and act 0 leaves the number out of the level's name.
  players[0].timeshit = 1;
  mapheaderinfo[0]->bonustype = 1;
  mapheaderinfo[0]->actnum = 0;
  Y_StartIntermission();
  Y_IntermissionDrawer();
  ExpectScreenMatches("inter_coop_boss");
}

TEST_F(TallyScreen, WithoutTallDigitsTheBonusRowsAreLeftOut) {
  Join(0, 0).health = 11;
  Y_StartIntermission();
  patch_t *zero = tallnum[0];
  tallnum[0] = nullptr;  // a mod that replaced the digits without a '0'
  Y_IntermissionDrawer();
  // Put back before the comparison, as later tests draw with the same digits.
  tallnum[0] = zero;
  ExpectScreenMatches("inter_coop_nodigits");
}

TEST_F(TallyScreen, SpecialStageWithEmeraldsAndAnEarnedContinue) {
  const INT16 oldstart = sstage_start, oldend = sstage_end;
  // The special stages now run from map 1 to map 1, so gamemap 1 is one.
  sstage_start = sstage_end = 1;
  Join(0, 5000).health = 41;
  players[0].continues = 3;
  players[0].gotcontinue = true;
  // 0x15 is bits 0, 2 and 4: three of the seven emeralds.
  emeralds = 0x15;
  Y_StartIntermission();
  ASSERT_EQ(intertype, int_specialstage);
  Tics(40);  // an odd tic: the emeralds show
  ASSERT_EQ(intertic & 1, 1);
  Y_IntermissionDrawer();
  ExpectScreenMatches("inter_special");
  sstage_start = oldstart;
  sstage_end = oldend;
}

TEST_F(TallyScreen, MatchOfTenPlayersUsesTwoColumns) {
  multiplayer = true;
  gametype = GT_MATCH;
  // i * 7 % 10 runs through every digit once (0, 7, 4, 1, ...), so no two scores tie.
  for (INT32 i = 0; i < 10; i++) Join(i, 100u * static_cast<UINT32>(i * 7 % 10), static_cast<UINT8>(i + 1));
  players[3].spectator = true;
  // Only after Join, which writes the names.
  std::snprintf(player_names[9], sizeof player_names[9], "AVeryLongPlayerName");
  Y_StartIntermission();
  Y_IntermissionDrawer();
  ExpectScreenMatches("inter_match");
}

TEST_F(TallyScreen, RaceShowsTimesAndDNF) {
  multiplayer = true;
  gametype = GT_RACE;
  for (INT32 i = 0; i < 4; i++) Join(i, 0, static_cast<UINT8>(2 * i + 3));
  players[2].pflags |= PF_TIMEOVER;
  players[2].realtime = 35 * 600;
  Y_StartIntermission();
  Y_IntermissionDrawer();
  ExpectScreenMatches("inter_race");
}

TEST_F(TallyScreen, TeamMatchListsOnlyRedAndBluePlayers) {
  multiplayer = true;
  gametype = GT_TEAMMATCH;
  Join(0, 300, 8);
  Join(1, 200, 18);
  Join(2, 900, 5);  // neither team colour: not listed
  Join(3, 100, 8);
  // 400 is the sum of the two colour 8 players and 200 the colour 18 one; the 900 is in neither.
  bluescore = 400;
  redscore = 200;
  Y_StartIntermission();
  Y_IntermissionDrawer();
  ExpectScreenMatches("inter_teams");
}

TEST_F(TallyScreen, CompetitionMarksTheCategoriesWon) {
  multiplayer = true;
  gametype = GT_COMPETITION;
  player_t &a = Join(0, 4000, 4);
  player_t &b = Join(1, 9000, 12);
  player_t &c = Join(2, 100, 16);
  a.health = 21;
  b.health = 5;
  a.totalring = 60;
  b.totalring = 80;
  a.numboxes = 4;
  b.numboxes = 2;
  c.lives = 0;
  // Slot 0 leads in time, rings (20 to 4) and boxes, slot 1 in total rings and score; slot 2, out
  // of lives, leads in nothing.
  Y_StartIntermission();
  Y_IntermissionDrawer();
  ExpectScreenMatches("inter_competition");
}

}  // namespace
