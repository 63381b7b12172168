// Unlock conditions: the built-in condition sets, groups within a set, the
// record sums (64-bit, strict or "no time" rules), values from add-ons out
// of their tables, granting and its centred message, and the emblem
// iterator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "hu_cecho.h"
#include "hu_stuff.h"
#include "kdf_maincfg.h"
#include "m_cond.h"
#include "p_setup.h"
#include "p_tick.h"

namespace {

class Unlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    modifiedgame = savemoddata = false;
    G_ClearRecords();
    for (INT32 i = 1; i <= MAXCONDITIONSETS; i++) M_ClearConditionSet(static_cast<UINT8>(i));
    for (auto &u : unlockables) u = unlockable_t{};
    for (auto &e : extraemblems) e = extraemblem_t{};
    for (auto &e : emblemlocations) e = emblem_t{};
    numemblems = numextraemblems = 0;
    std::fill_n(mapvisited, NUMMAPS, UINT8{0});
    unlocktriggers = 0;
    totalplaytime = 0;
    timesBeaten = 0;
  }
  void TearDown() override {
    for (INT16 i = 0; i < NUMMAPS; i++)
      if (mapheaderinfo[i]) mapheaderinfo[i]->menuflags = 0;
    G_ClearRecords();
  }
  // Map as a record-attack map with a record.
  void AttackMap(INT16 map, tic_t time, UINT32 score, UINT16 rings) {
    if (!mapheaderinfo[map - 1]) P_AllocMapHeader(static_cast<INT16>(map - 1));
    mapheaderinfo[map - 1]->menuflags |= LF2_RECORDATTACK;
    G_AllocMainRecordData(static_cast<INT16>(map - 1));
    *mainrecords[map - 1] = recorddata_t{time, score, rings};
  }
  bool Achieved(UINT8 set) {
    M_CheckUnlockConditions();
    return conditionSets[set - 1].achieved;
  }
};

TEST_F(Unlocks, BuiltInConditionSets) {
  M_SetupDefaultConditionSets();
  struct Expect {
    UINT8 set;
    UINT32 count;
    UINT32 type;
    INT32 requirement;
  };
  const Expect table[] = {{1, 1, UC_MAPBEATEN, 1},       {2, 1, UC_MAPBEATEN, 50},   {10, 1, UC_GAMECLEAR, 1},
                          {11, 1, UC_ALLEMERALDS, 1},    {20, 1, UC_MAPBEATEN, 40},  {21, 1, UC_MAPBEATEN, 132},
                          {22, 1, UC_MAPBEATEN, 57},     {30, 15, UC_MAPPERFECT, 1}, {40, 1, UC_TOTALEMBLEMS, 20},
                          {44, 1, UC_TOTALEMBLEMS, 100}, {45, 1, UC_TOTALEMBLEMS, 160}, {50, 7, UC_ZELKINGRADE, GRADE_A}};
  for (const Expect &e : table) {
    const conditionset_t &cs = conditionSets[e.set - 1];
    ASSERT_EQ(cs.numconditions, e.count) << int(e.set);
    EXPECT_EQ(cs.condition[0].type, e.type) << int(e.set);
    EXPECT_EQ(cs.condition[0].requirement, e.requirement) << int(e.set);
  }
  // Set 30: any one perfect map of its list; set 50: all seven maps at A.
  const INT32 perfect[] = {1, 2, 4, 5, 7, 8, 10, 11, 13, 16, 22, 23, 24, 40, 41};
  for (UINT32 i = 0; i < 15; i++) {
    EXPECT_EQ(conditionSets[29].condition[i].id, i + 1);
    EXPECT_EQ(conditionSets[29].condition[i].requirement, perfect[i]);
  }
  for (UINT32 i = 0; i < 7; i++) {
    EXPECT_EQ(conditionSets[49].condition[i].id, 1u);
    EXPECT_EQ(conditionSets[49].condition[i].extra1, static_cast<INT16>(50 + i));
  }
  EXPECT_EQ(conditionSets[2].numconditions, 0u);  // set 3 is free for add-ons
  mapvisited[40] = MV_PERFECT;                     // map 41, the last of set 30's list
  EXPECT_TRUE(Achieved(30));
}

TEST_F(Unlocks, GroupsOfASetAreTriedInTurn) {
  // id 1: P (map 1 visited) and Q (map 2 visited); id 2: R (map 3 visited).
  struct Case {
    bool p, q, r, achieved;
  };
  const Case cases[] = {{false, false, true, true}, {true, false, true, true}, {true, true, false, true},
                        {true, false, false, false}, {false, true, false, false}};
  for (const Case &c : cases) {
    M_ClearConditionSet(5);
    M_AddRawCondition(5, 1, UC_MAPVISITED, 1, 0, 0);
    M_AddRawCondition(5, 1, UC_MAPVISITED, 2, 0, 0);
    M_AddRawCondition(5, 2, UC_MAPVISITED, 3, 0, 0);
    mapvisited[0] = c.p ? MV_VISITED : 0;
    mapvisited[1] = c.q ? MV_VISITED : 0;
    mapvisited[2] = c.r ? MV_VISITED : 0;
    EXPECT_EQ(Achieved(5), c.achieved) << c.p << c.q << c.r;
  }
}

TEST_F(Unlocks, RecordSums) {
  AttackMap(1, 500, 600, 10);
  AttackMap(2, 300, 400, 20);
  EXPECT_FALSE(M_GotHighEnoughScore(1000));  // exactly 1000: not more
  EXPECT_TRUE(M_GotHighEnoughScore(999));
  EXPECT_FALSE(M_GotHighEnoughRings(30));
  EXPECT_TRUE(M_GotHighEnoughRings(29));
  EXPECT_TRUE(M_GotLowEnoughTime(800));
  EXPECT_FALSE(M_GotLowEnoughTime(799));
  // A record-attack map without a time fails the time test.
  AttackMap(3, 0, 100, 0);
  EXPECT_FALSE(M_GotLowEnoughTime(100000));
  // Sums beyond 32 bits do not wrap around into small values.
  for (INT16 map = 4; map <= 8; map++) AttackMap(map, 0xFFFFFFF0u, 999999990, 10000);
  EXPECT_TRUE(M_GotHighEnoughScore(0x7FFFFFFF));
  EXPECT_FALSE(M_GotLowEnoughTime(0x7FFFFFFF));
}

TEST_F(Unlocks, ValuesOutOfTheirTablesNeverHold) {
  struct Case {
    UINT32 type;
    INT32 requirement;
    INT16 extra1;
    INT16 extra2;
    bool holds;
  };
  unlocktriggers = 0xFFFFFFFF;
  for (auto &e : emblemlocations) e.collected = 1;
  const Case cases[] = {
      {UC_MAPVISITED, 0, 0, 0, false},     {UC_MAPVISITED, 1036, 0, 0, false}, {UC_MAPVISITED, -5, 0, 0, false},
      {UC_TRIGGER, 31, 0, 0, true},        {UC_TRIGGER, 32, 0, 0, false},      {UC_TRIGGER, -1, 0, 0, false},
      {UC_EMBLEM, 512, 0, 0, true},        {UC_EMBLEM, 513, 0, 0, false},      {UC_EMBLEM, 0, 0, 0, false},
      {UC_EXTRAEMBLEM, 17, 0, 0, false},   {UC_ZELKINSCORE, 0, 50, 9, true},   {UC_MAPTIME, 100, 2000, 0, false},
      {UC_CONDITIONSET, 200, 0, 0, true},  {UC_CONDITIONSET, 0, 0, 0, true},   {99, 0, 0, 0, false},
      // "No time" is no record even against the largest limit.
      {UC_MAPTIME, -1, 3, 0, false},       {UC_ZELKINTIME, -1, 50, 0, false},
  };
  for (const Case &c : cases) {
    M_ClearConditionSet(7);
    M_AddRawCondition(7, 1, c.type, c.requirement, c.extra1, c.extra2);
    EXPECT_EQ(Achieved(7), c.holds) << c.type << " " << c.requirement;
  }
  // A mare beyond eight reads as no record: a score of 0 reaches 0.
  EXPECT_EQ(G_GetBestZelkinScore(50, 9), 0u);
  // Set numbers outside 1..128 are refused.
  consolecapture::Capture([] { M_AddRawCondition(0, 1, UC_PLAYTIME, 0, 0, 0); });
}

TEST_F(Unlocks, GrantingAnnouncesEachLineBelowTheRightBreaks) {
  M_AddRawCondition(3, 1, UC_PLAYTIME, 0, 0, 0);
  numextraemblems = 1;
  std::snprintf(extraemblems[0].name, sizeof extraemblems[0].name, "Shiny");
  extraemblems[0].conditionset = 3;
  std::snprintf(unlockables[0].name, sizeof unlockables[0].name, "Sound Test");
  unlockables[0].conditionset = 3;
  std::snprintf(unlockables[1].name, sizeof unlockables[1].name, "Quiet");
  unlockables[1].conditionset = 3;
  unlockables[1].nocecho = 1;
  std::snprintf(unlockables[2].name, sizeof unlockables[2].name, "Far set");
  unlockables[2].conditionset = 200;  // beyond the sets: granted at once

  consolecapture::Capture([] { EXPECT_TRUE(M_UpdateUnlockablesAndExtraEmblems()); });
  const std::string out = cechotext;
  EXPECT_TRUE(extraemblems[0].collected);
  EXPECT_TRUE(unlockables[0].unlocked);
  EXPECT_TRUE(unlockables[1].unlocked);
  EXPECT_TRUE(unlockables[2].unlocked);
  // Three lines: 21 leading breaks.
  const std::string expect = std::string(21, '\\') + "Got \"Shiny\" emblem!\\\"Sound Test\" unlocked!\\\"Far set\" unlocked!\\";
  EXPECT_NE(out.find(expect), std::string::npos) << out;
  EXPECT_EQ(out.find("Quiet"), std::string::npos);

  // Nothing new: nothing announced.
  EXPECT_FALSE(M_UpdateUnlockablesAndExtraEmblems());
  // Only the silent one unlocked: no secret shows.
  unlockables[0].unlocked = unlockables[2].unlocked = 0;
  unlockables[0].conditionset = unlockables[2].conditionset = 0;
  EXPECT_FALSE(M_AnySecretUnlocked());
}

TEST_F(Unlocks, LeadingBreaksStayWithinZeroToTwentyOneAndManyLinesStayInTheBuffer) {
  M_AddRawCondition(3, 1, UC_PLAYTIME, 0, 0, 0);
  numextraemblems = 1;
  std::snprintf(extraemblems[0].name, sizeof extraemblems[0].name, "E");
  extraemblems[0].conditionset = 3;
  std::snprintf(unlockables[0].name, sizeof unlockables[0].name, "U");
  unlockables[0].conditionset = 3;
  // Two lines would leave 22 breaks; the message never starts lower than
  // twenty-one breaks down.
  consolecapture::Capture([] { M_UpdateUnlockablesAndExtraEmblems(); });
  std::string out = cechotext;
  EXPECT_EQ(out.find(std::string(21, '\\') + "Got \"E\" emblem!"), 0u) << out;

  // 32 long names and 16 emblems: more than 24 lines, more than the
  // message holds. No negative break count, nothing past the buffer.
  SetUp();
  M_AddRawCondition(3, 1, UC_PLAYTIME, 0, 0, 0);
  numextraemblems = MAXEXTRAEMBLEMS;
  for (auto &e : extraemblems) {
    std::memset(e.name, 'e', sizeof e.name - 1);
    e.conditionset = 3;
  }
  for (auto &u : unlockables) {
    std::memset(u.name, 'u', sizeof u.name - 1);
    u.conditionset = 3;
  }
  consolecapture::Capture([] { EXPECT_TRUE(M_UpdateUnlockablesAndExtraEmblems()); });
  for (auto &u : unlockables) EXPECT_TRUE(u.unlocked);
  out = cechotext;
  EXPECT_LT(out.size(), sizeof cechotext);
  EXPECT_EQ(out.substr(0, 4), "Got ");  // more than 24 lines: no leading breaks
}

TEST_F(Unlocks, ResultEmblemsAndTheLevelIterator) {
  AttackMap(5, 1000, 5000, 50);
  numemblems = 8;
  emblemlocations[3] = emblem_t{ET_TIME, 0, 0, 0, 5, 'A', 3, 1000, "", 0};
  emblemlocations[7] = emblem_t{ET_SCORE, 0, 0, 0, 5, 'B', 30, 5001, "", 0};
  emblemlocations[5] = emblem_t{ET_RINGS, 0, 0, 0, 6, 'C', 1, 1, "", 0};
  EXPECT_EQ(M_CheckLevelEmblems(), 1);
  EXPECT_TRUE(emblemlocations[3].collected);
  EXPECT_FALSE(emblemlocations[7].collected);
  EXPECT_EQ(M_CountEmblems(), 1);
  EXPECT_TRUE(M_GotEnoughEmblems(1));
  EXPECT_FALSE(M_GotEnoughEmblems(2));

  EXPECT_EQ(M_GetLevelEmblems(5), &emblemlocations[7]);
  EXPECT_EQ(M_GetLevelEmblems(0), &emblemlocations[3]);
  EXPECT_EQ(M_GetLevelEmblems(-1), nullptr);
  EXPECT_EQ(M_GetLevelEmblems(0), nullptr);
  EXPECT_EQ(M_GetEmblemColor(&emblemlocations[7]), 0);  // colour 30 is none
  EXPECT_EQ(M_GetEmblemColor(nullptr), 0);
  EXPECT_STREQ(M_GetEmblemPatch(&emblemlocations[7]), "GOTITB");
}

TEST_F(Unlocks, LockedMapsNeedTheirUnlockable) {
  if (!mapheaderinfo[9]) P_AllocMapHeader(9);
  mapheaderinfo[9]->unlockrequired = 4;
  EXPECT_TRUE(M_MapLocked(10));
  unlockables[4].unlocked = 1;
  EXPECT_FALSE(M_MapLocked(10));
  mapheaderinfo[9]->unlockrequired = 255;
  EXPECT_FALSE(M_MapLocked(10));
  EXPECT_FALSE(M_MapLocked(0));
  EXPECT_FALSE(M_MapLocked(5000));
}

}  // namespace
