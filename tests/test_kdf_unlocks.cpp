// The game data blocks of KDF: emblems, extra emblems, unlockables and
// condition sets, each read into its table under a custom game data file,
// with every refused value reported and nothing half-written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kdf_fixture.h"
#include "m_cond.h"
#include "scratch_dir.h"
#include "w_wad.h"
#include "wadwriter.h"

namespace {

using kdftest::Has;
using kdftest::RunKdf;

// Every game data block needs its own text to name a custom game data
// file first.
const std::string GAMEDATA = "MAINCFG\nGAMEDATA = kdftest.dat\n\n";

std::string RunWithGameData(const std::string &blocks) { return RunKdf(GAMEDATA + blocks); }

// EXPECT rather than ASSERT lets one run report each missing message, with the captured output
// beside it. The list holds fragments, so a caller may give just the stable part of a message,
// such as "could not be".
void ExpectAll(const std::string &out, std::initializer_list<const char *> expected) {
  for (const char *e : expected) EXPECT_TRUE(Has(out, e)) << e << "\n--- got:\n" << out;
}

// ---- Refusals of the dispatcher

TEST(KdfGameData, BlocksWithoutCustomGameDataAreRefusedAndSkipped) {
  struct Case {
    const char *block;
    const char *message;
  };
  const Case cases[] = {
      {"EMBLEM 1\nTYPE = SCORE\n", "Line 0: You must define a custom gamedata to use \"EMBLEM\""},
      {"EXTRAEMBLEM 1\nNAME = X\n", "Line 0: You must define a custom gamedata to use \"EXTRAEMBLEM\""},
      {"UNLOCKABLE 1\nNAME = X\n", "Line 0: You must define a custom gamedata to use \"UNLOCKABLE\""},
      {"CONDITIONSET 1\nCONDITION1 = GAMECLEAR\n",
       "Line 0: You must define a custom gamedata to use \"CONDITIONSET\""},
  };
  // The tables are globals that outlive a single text, so emblem 1 is emptied before the loop. The
  // checks on the first extra emblem and the first condition set count on those records being
  // empty when the test starts.
  emblemlocations[0] = {};
  for (const Case &c : cases) {
    const std::string out = RunKdf(c.block);
    EXPECT_TRUE(Has(out, c.message)) << out;
    // The block's own lines were skipped, not read as block words.
    EXPECT_FALSE(Has(out, "Unknown word")) << out;
    // A count of exactly one shows that the refused header is the sole complaint; the field lines
    // under it add none of their own.
    EXPECT_TRUE(Has(out, "1 warning in the KDF lump")) << out;
  }
  // Numbers in the text start at 1 and table indexes at 0, so index 0 is the record that "EMBLEM
  // 1" would have filled.
  EXPECT_EQ(emblemlocations[0].type, 0);
  EXPECT_EQ(extraemblems[0].name[0], '\0');
  EXPECT_EQ(conditionSets[0].numconditions, 0u);
}

// Tries the first number past the end of each table, and 0 for emblems and condition sets. As a
// record sits at number - 1, a 0 let through would address the element before the table.
TEST(KdfGameData, NumbersOutsideTheTablesAreRefused) {
  const std::string out = RunWithGameData(
      "EMBLEM 513\nTYPE = SCORE\n\nEMBLEM 0\nTYPE = SCORE\n\nEXTRAEMBLEM 17\nNAME = X\n\n"
      "UNLOCKABLE 33\nNAME = X\n\nCONDITIONSET 129\nCONDITION1 = GAMECLEAR\n\nCONDITIONSET 0\n");
  ExpectAll(out, {"Emblem number 513 out of range (1 - 512)", "Emblem number 0 out of range (1 - 512)",
                  "Extra emblem number 17 out of range (1 - 16)", "Unlockable number 33 out of range (1 - 32)",
                  "Condition set number 129 out of range (1 - 128)", "Condition set number 0 out of range (1 - 128)"});
  EXPECT_FALSE(Has(out, "unknown word")) << out;
}

// ---- Emblems

TEST(KdfEmblem, FieldsAndDefaultsByType) {
  const std::string out = RunWithGameData(
      "EMBLEM 10\nTYPE = SCORE\nMAPNUM = 1\n\n"
      "EMBLEM 11\nTYPE = time\nX = -32\nY = 70000\nZ = 16\nMAPNUM = A1\nSPRITE = 3\nCOLOR = 2+3\nVAR = 35*60\n"
      "HINT = Under the bridge\\\\behind the falls\n\n"
      "EMBLEM 12\nTYPE = RINGS\nSPRITE = q\n\n"
      "EMBLEM 13\nTYPE = NGRADE\n\nEMBLEM 14\nTYPE = 9\n\nEMBLEM 15\nTYPE = NTIME\n\nEMBLEM 16\nTYPE = SKIN\n");
  // With no warning at all, the lower-case "time", the bare type 9 and the sums in COLOR and VAR
  // must each have been accepted as written.
  EXPECT_FALSE(Has(out, "WARNING")) << out;
  const emblem_t &score = emblemlocations[9];
  EXPECT_EQ(score.type, ET_SCORE);
  EXPECT_EQ(score.level, 1);
  // Emblem 10 gives neither SPRITE nor COLOR, so both come from its type: 'S' and 17 for a score
  // emblem.
  EXPECT_EQ(score.sprite, 'S');
  EXPECT_EQ(score.color, 17);

  const emblem_t &time = emblemlocations[10];
  EXPECT_EQ(time.type, ET_TIME);
  EXPECT_EQ(time.x, -32);
  // Coordinates are stored in 16 bits and wrap instead of being refused: 70000 - 65536 = 4464.
  EXPECT_EQ(time.y, static_cast<INT16>(70000));
  EXPECT_EQ(time.z, 16);
  // Two-character map names continue after 99. A1 is 101, and ZZ, used further down, is 100 + 25 *
  // 36 + 35 = 1035, the highest level number.
  EXPECT_EQ(time.level, 101);
  // A sprite can be given as a number from 1 to 26 counted from 'A', so 3 is 'C'. It replaces the
  // type's default letter.
  EXPECT_EQ(time.sprite, 'C');
  // Numeric fields take small expressions: 2+3 gives 5 here, and 35*60 gives 2100 for VAR below.
  EXPECT_EQ(time.color, 5);
  EXPECT_EQ(time.var, 2100);
  // The hint keeps its case and turns the backslash into a line break.
  EXPECT_STREQ(time.hint, "Under the bridge\nbehind the falls");

  // The lower-case q is stored as a capital. Giving just the sprite leaves the colour to the type,
  // so the rings default of 25 still applies.
  EXPECT_EQ(emblemlocations[11].sprite, 'Q');
  EXPECT_EQ(emblemlocations[11].color, 25);
  EXPECT_EQ(emblemlocations[12].sprite, 'S');
  EXPECT_EQ(emblemlocations[12].color, 6);
  // Type 9, given as a number, gets the same 'A' and 8 as the SKIN type checked at the end.
  EXPECT_EQ(emblemlocations[13].sprite, 'A');
  EXPECT_EQ(emblemlocations[13].color, 8);
  EXPECT_EQ(emblemlocations[14].sprite, 'T');
  EXPECT_EQ(emblemlocations[14].color, 3);
  EXPECT_EQ(emblemlocations[15].sprite, 'A');
  EXPECT_EQ(emblemlocations[15].color, 8);
  // Seven blocks were read, yet the count must reach 16: it covers the highest number defined, not
  // how many blocks there were. The check is a lower bound because the table is shared with other
  // tests, which may have defined higher numbers.
  EXPECT_GE(numemblems, 16);
}

TEST(KdfEmblem, RefusedValuesLeaveTheirFieldsEmpty) {
  const std::string out = RunWithGameData(
      "EMBLEM 20\nTYPE = SCORE\nMAPNUM = 0\nMAPNUM = 1036\nSPRITE = 27\nSPRITE = 0\nWIDTH = 3\nVAR 5\n"
      "HINT = " + std::string(120, 'h') + "\nCOLOR = SKINCOLOR_NOSUCH\nVAR = 1+\n");
  // The level range is tested just outside both ends, 0 and 1036. "VAR 5" lacks its equals sign
  // and is reported as having no value, not as an unknown word.
  ExpectAll(out, {"Line 5: Level number 0 out of range (1 - 1035)", "Line 6: Level number 1036 out of range (1 - 1035)",
                  "Line 7: Emblem 20: sprite must be from A - Z (1 - 26)",
                  "Line 8: Emblem 20: sprite must be from A - Z (1 - 26)", "Line 9: Emblem 20: unknown word 'WIDTH'",
                  "Line 10: No value found", "Line 11: Emblem 20: hint exceeds max length of 109",
                  "could not be", "unexpected symbol near '<eof>'"});
  const emblem_t &em = emblemlocations[19];
  EXPECT_EQ(em.level, 0);
  EXPECT_EQ(em.sprite, 'S');  // the type's default, not a refused letter
  // The unknown colour name leaves the field unset, so the score type's colour fills it just as if
  // COLOR had not been given.
  EXPECT_EQ(em.color, 17);
  EXPECT_EQ(em.var, 0);
  // A hint that is too long is cut, not dropped: 109 of the 120 letters stay, and the warning is
  // given as well.
  EXPECT_EQ(std::strlen(em.hint), 109u);
}

// The second block gives just a map. TYPE and VAR must fall back to their defaults rather than
// keep TIME and 9, so a pack that redefines an emblem has to repeat every field it wants.
TEST(KdfEmblem, ASecondBlockReplacesTheWholeRecord) {
  RunWithGameData("EMBLEM 30\nTYPE = TIME\nVAR = 9\nMAPNUM = 4\n");
  emblemlocations[29].collected = 1;
  RunWithGameData("EMBLEM 30\nMAPNUM = 5\n");
  const emblem_t &em = emblemlocations[29];
  EXPECT_EQ(em.type, ET_GLOBAL);
  EXPECT_EQ(em.var, 0);
  EXPECT_EQ(em.level, 5);
  // The player's progress is no part of the record: the pack's game data
  // file, saved when the second text names it and read once it is done,
  // gives the emblem back as collected.
  EXPECT_EQ(em.collected, 1);
}

// ---- Extra emblems

TEST(KdfExtraEmblem, FieldsAndLimits) {
  const std::string out = RunWithGameData(
      "EXTRAEMBLEM 2\nNAME = Ring Master\nOBJECTIVE = Collect every ring\nCONDITIONSET = 7\nSPRITE = B\n"
      "COLOR = 12\nSHOWN = 1\n\n"
      "EXTRAEMBLEM 3\nNAME = abcdefghijklmnopqrstuvwxyz\nSPRITE = 30\n");
  // The sprite check words its message as "Emblem 3" for an extra emblem too, so the expected text
  // differs from that of the other two warnings.
  ExpectAll(out, {"Line 9: Extra emblem 2: unknown word 'SHOWN'",
                  "Line 12: Extra emblem 3: name exceeds max length of 19",
                  "Line 13: Emblem 3: sprite must be from A - Z (1 - 26)"});
  const extraemblem_t &em = extraemblems[1];
  EXPECT_STREQ(em.name, "RING MASTER");
  EXPECT_STREQ(em.description, "COLLECT EVERY RING");
  EXPECT_EQ(em.conditionset, 7);
  EXPECT_EQ(em.sprite, 'B');
  EXPECT_EQ(em.color, 12);
  // The 26-letter name is cut after 19 characters, which ends it at S.
  EXPECT_STREQ(extraemblems[2].name, "ABCDEFGHIJKLMNOPQRS");
  // Extra emblems get no default sprite.
  EXPECT_EQ(extraemblems[2].sprite, 0);
  EXPECT_GE(numextraemblems, 3);
}

// ---- Unlockables

TEST(KdfUnlockable, FieldsAndTypes) {
  const std::string out = RunWithGameData(
      "UNLOCKABLE 1\nNAME = Level Warp\nOBJECTIVE = Beat the game\nHEIGHT = 40\nCONDITIONSET = 3\n"
      "NOCECHO = yes\nNOCHECKLIST = 0\nTYPE = WARP\nVAR = A1\n\n"
      "UNLOCKABLE 2\nTYPE = SOUNDTEST\nNOCHECKLIST = true\n\n"
      "UNLOCKABLE 3\nTYPE = ITEMFINDER\n\nUNLOCKABLE 4\nTYPE = 4\nVAR = 7\n");
  EXPECT_FALSE(Has(out, "WARNING")) << out;
  const unlockable_t &warp = unlockables[0];
  EXPECT_STREQ(warp.name, "LEVEL WARP");
  EXPECT_STREQ(warp.objective, "BEAT THE GAME");
  EXPECT_EQ(warp.height, 40);
  EXPECT_EQ(warp.conditionset, 3);
  EXPECT_EQ(warp.nocecho, 1);
  EXPECT_EQ(warp.nochecklist, 0);
  EXPECT_EQ(warp.type, 2);
  // For a warp the variable is a level number, so A1 is stored as 101.
  EXPECT_EQ(warp.variable, 101);
  EXPECT_EQ(unlockables[1].type, 3);
  EXPECT_EQ(unlockables[1].nochecklist, 1);
  EXPECT_EQ(unlockables[2].type, SECRET_ITEMFINDER);
  EXPECT_EQ(unlockables[3].type, 4);
  EXPECT_EQ(unlockables[3].variable, 7);
}

// A warp's target can be judged only once the whole block is read, since TYPE and VAR may come in
// either order; the second case puts VAR first. A block without VAR counts as level 0 and is
// refused too.
TEST(KdfUnlockable, AWarpToNoMapIsRefusedWhole) {
  struct Case {
    const char *block;
    const char *message;
  };
  const Case cases[] = {
      {"UNLOCKABLE 5\nNAME = Nowhere\nTYPE = WARP\nVAR = 0\n", "Unlockable 5: Level number 0 out of range (1 - 1035)"},
      {"UNLOCKABLE 5\nVAR = 1036\nCONDITIONSET = 2\nTYPE = WARP\n",
       "Unlockable 5: Level number 1036 out of range (1 - 1035)"},
      {"UNLOCKABLE 5\nTYPE = WARP\nVAR = 99999\n", "Unlockable 5: Level number 32767 out of range (1 - 1035)"},
      {"UNLOCKABLE 5\nTYPE = WARP\n", "Unlockable 5: Level number 0 out of range (1 - 1035)"},
  };
  for (const Case &c : cases) {
    const std::string out = RunWithGameData(c.block);
    EXPECT_TRUE(Has(out, c.message)) << out;
    // All cases reuse unlockable 5, whose record must come out empty each time, even for fields
    // read before the refusal such as NAME and CONDITIONSET. In the third case the message shows
    // 32767 because 99999 is limited to the largest 16-bit value.
    EXPECT_EQ(unlockables[4].type, 0) << c.block;
    EXPECT_EQ(unlockables[4].conditionset, 0) << c.block;
    EXPECT_EQ(unlockables[4].name[0], '\0') << c.block;
  }
  // Other types keep any variable: a level list number, for one.
  RunWithGameData("UNLOCKABLE 5\nTYPE = LEVELSELECT\nVAR = 0\n");
  EXPECT_EQ(unlockables[4].type, 1);
}

// ---- Condition sets

std::vector<condition_t> Conditions(INT32 set) {
  const conditionset_t &cs = conditionSets[set - 1];
  return std::vector<condition_t>(cs.condition, cs.condition + cs.numconditions);
}

// For conditions tied to a map and a threshold, requirement holds the threshold, extra1 the map
// and extra2 the mare. When the map itself is the condition, as in MAPBEATEN, its number is the
// requirement and both extras are 0.
void ExpectCondition(const condition_t &c, UINT32 id, UINT32 type, INT32 requirement, INT16 extra1, UINT8 extra2) {
  EXPECT_EQ(c.id, id);
  EXPECT_EQ(c.type, type);
  EXPECT_EQ(c.requirement, requirement);
  EXPECT_EQ(c.extra1, extra1);
  EXPECT_EQ(c.extra2, extra2);
}

// GAMECLEAR and ULTIMATECLEAR may stand alone and then require 1. The ZELKIN words take an
// optional mare between map and value: "10 2 50000" means mare 2, while "10 50000" leaves the mare
// at 0.
TEST(KdfConditionSet, EachConditionWordAndItsArguments) {
  struct Case {
    const char *line;
    UINT32 type;
    INT32 requirement;
    INT16 extra1;
    UINT8 extra2;
  };
  const Case cases[] = {
      {"PLAYTIME 700", UC_PLAYTIME, 700, 0, 0},
      {"GAMECLEAR", UC_GAMECLEAR, 1, 0, 0},
      {"ALLEMERALDS 3", UC_ALLEMERALDS, 3, 0, 0},
      {"ULTIMATECLEAR", UC_ULTIMATECLEAR, 1, 0, 0},
      {"OVERALLSCORE 50000", UC_OVERALLSCORE, 50000, 0, 0},
      {"OVERALLTIME 9000", UC_OVERALLTIME, 9000, 0, 0},
      {"OVERALLRINGS 400", UC_OVERALLRINGS, 400, 0, 0},
      {"MAPVISITED A1", UC_MAPVISITED, 101, 0, 0},
      {"MAPBEATEN 5", UC_MAPBEATEN, 5, 0, 0},
      {"MAPALLEMERALDS 6", UC_MAPALLEMERALDS, 6, 0, 0},
      {"MAPULTIMATE 7", UC_MAPULTIMATE, 7, 0, 0},
      {"MAPPERFECT 1035", UC_MAPPERFECT, 1035, 0, 0},
      {"MAPSCORE 5 20000", UC_MAPSCORE, 20000, 5, 0},
      {"MAPTIME ZZ 2100", UC_MAPTIME, 2100, 1035, 0},
      {"MAPRINGS 5 100", UC_MAPRINGS, 100, 5, 0},
      {"ZELKINSCORE 10 2 50000", UC_ZELKINSCORE, 50000, 10, 2},
      {"ZELKINSCORE 10 50000", UC_ZELKINSCORE, 50000, 10, 0},
      {"ZELKINTIME 10 8 700", UC_ZELKINTIME, 700, 10, 8},
      {"ZELKINGRADE 10 4", UC_ZELKINGRADE, 4, 10, 0},
      {"TRIGGER 31", UC_TRIGGER, 31, 0, 0},
      {"TOTALEMBLEMS 12", UC_TOTALEMBLEMS, 12, 0, 0},
      {"EMBLEM 512", UC_EMBLEM, 512, 0, 0},
      {"EXTRAEMBLEM 16", UC_EXTRAEMBLEM, 16, 0, 0},
      {"CONDITIONSET 128", UC_CONDITIONSET, 128, 0, 0},
  };
  for (const Case &c : cases) {
    // Each case redefines set 40, so finding exactly one condition also shows that the previous
    // case's condition was replaced.
    const std::string out = RunWithGameData(std::string("CONDITIONSET 40\nCONDITION1 = ") + c.line + "\n");
    EXPECT_FALSE(Has(out, "WARNING")) << c.line << "\n" << out;
    const std::vector<condition_t> got = Conditions(40);
    // ASSERT is needed because got[0] is read next; with an empty vector that would be out of
    // bounds.
    ASSERT_EQ(got.size(), 1u) << c.line;
    // ExpectCondition reports failures at its own lines, so the trace adds which condition line
    // was being tried.
    SCOPED_TRACE(c.line);
    ExpectCondition(got[0], 1, c.type, c.requirement, c.extra1, c.extra2);
  }
}

// The digit after CONDITION is the id, and it may repeat or rise but not fall. The sequence 1, 1,
// 2, 1, 3 loses its fourth line and keeps four conditions in the order written.
TEST(KdfConditionSet, IdsGroupConditionsAndOrderIsKept) {
  const std::string out = RunWithGameData(
      "CONDITIONSET 41\nCONDITION1 = MAPBEATEN 5\nCONDITION1 = MAPBEATEN 6\nCONDITION2 = PLAYTIME 700\n"
      "CONDITION1 = GAMECLEAR\nCONDITION3 = GAMECLEAR 2\n");
  EXPECT_TRUE(Has(out, "Line 7: Condition set 41: conditions are out of order, ignoring this line")) << out;
  const std::vector<condition_t> got = Conditions(41);
  ASSERT_EQ(got.size(), 4u);
  ExpectCondition(got[0], 1, UC_MAPBEATEN, 5, 0, 0);
  ExpectCondition(got[1], 1, UC_MAPBEATEN, 6, 0, 0);
  ExpectCondition(got[2], 2, UC_PLAYTIME, 700, 0, 0);
  // A number after GAMECLEAR replaces the default requirement of 1.
  ExpectCondition(got[3], 3, UC_GAMECLEAR, 2, 0, 0);
  // A new block for the set starts it again.
  RunWithGameData("CONDITIONSET 41\nCONDITION1 = GAMECLEAR\n");
  EXPECT_EQ(Conditions(41).size(), 1u);
}

// An empty value, a missing equals sign and a missing argument each have their own message.
// CONDITION0 and CONDITION256 are treated as unknown words, not as ids out of range.
TEST(KdfConditionSet, RefusedLinesAddNothing) {
  struct Case {
    const char *line;
    const char *message;
  };
  const Case cases[] = {
      {"CONDITION1 = MAPBEATEN 0", "Level number 0 out of range (1 - 1035)"},
      {"CONDITION1 = MAPBEATEN 1036", "Level number 1036 out of range (1 - 1035)"},
      {"CONDITION1 = MAPSCORE 2000 5", "Level number 2000 out of range (1 - 1035)"},
      {"CONDITION1 = ZELKINSCORE 0 50", "Level number 0 out of range (1 - 1035)"},
      {"CONDITION1 = ZELKINSCORE 10 9 50000", "Mare 9 out of range (0 - 8)"},
      {"CONDITION1 = ZELKINGRADE 10 -1 3", "Mare -1 out of range (0 - 8)"},
      {"CONDITION1 = TRIGGER 32", "Trigger ID 32 out of range (0 - 31)"},
      {"CONDITION1 = TRIGGER -1", "Trigger ID -1 out of range (0 - 31)"},
      {"CONDITION1 = EMBLEM 513", "Emblem 513 out of range (1 - 512)"},
      {"CONDITION1 = EXTRAEMBLEM 0", "Extra emblem 0 out of range (1 - 16)"},
      {"CONDITION1 = CONDITIONSET 129", "Condition set 129 out of range (1 - 128)"},
      {"CONDITION1 = PLAYTIME", "Too few parameters, need 1"},
      {"CONDITION1 = MAPVISITED", "Too few parameters, need 1"},
      {"CONDITION1 = MAPTIME 5", "Too few parameters, need 2"},
      {"CONDITION1 = ZELKINTIME 5", "Too few parameters, need 2"},
      {"CONDITION1 = BEATBOSS 3", "Invalid condition name BEATBOSS"},
      {"CONDITION1 = ", "condition line is empty"},
      {"CONDITION0 = GAMECLEAR", "Condition set 42: unknown word 'CONDITION0'"},
      {"CONDITION256 = GAMECLEAR", "Condition set 42: unknown word 'CONDITION256'"},
      {"REQUIRE1 = GAMECLEAR", "Condition set 42: unknown word 'REQUIRE1'"},
      {"CONDITION1 GAMECLEAR", "No value found"},
  };
  for (const Case &c : cases) {
    const std::string out = RunWithGameData(std::string("CONDITIONSET 42\n") + c.line + "\n");
    EXPECT_TRUE(Has(out, std::string("Line 4: ") + c.message)) << c.line << "\n" << out;
    EXPECT_EQ(conditionSets[41].numconditions, 0u) << c.line;
  }
}

// The order check remembers the id of a line even when its arguments are refused. After the bad
// CONDITION3, CONDITION2 is too low, while a second CONDITION3 is equal and passes, leaving one
// condition with id 3.
TEST(KdfConditionSet, ARefusedLineStillSetsTheOrder) {
  const std::string out = RunWithGameData(
      "CONDITIONSET 43\nCONDITION3 = MAPBEATEN 0\nCONDITION2 = GAMECLEAR\nCONDITION3 = GAMECLEAR\n");
  EXPECT_TRUE(Has(out, "Line 5: Condition set 43: conditions are out of order")) << out;
  const std::vector<condition_t> got = Conditions(43);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, 3u);
}

// ---- CLEAR

TEST(KdfGameData, ClearEmptiesEachTable) {
  RunWithGameData(
      "EMBLEM 1\nTYPE = SCORE\n\nEXTRAEMBLEM 1\nNAME = X\n\nUNLOCKABLE 1\nNAME = X\n\n"
      "CONDITIONSET 1\nCONDITION1 = GAMECLEAR\n");
  RunWithGameData("CLEAR UNLOCKABLES\n");
  EXPECT_EQ(unlockables[0].name[0], '\0');
  EXPECT_EQ(extraemblems[0].name[0], 'X');
  RunWithGameData("CLEAR EXTRAEMBLEMS\nCLEAR CONDITIONSETS\n");
  EXPECT_EQ(extraemblems[0].name[0], '\0');
  EXPECT_EQ(numextraemblems, 0);
  EXPECT_EQ(conditionSets[0].numconditions, 0u);
  EXPECT_EQ(emblemlocations[0].type, ET_SCORE);
  // The step before emptied these two tables, so they are filled again; otherwise the checks after
  // CLEAR ALL would pass without it doing anything.
  RunWithGameData("CONDITIONSET 1\nCONDITION1 = GAMECLEAR\n\nEXTRAEMBLEM 2\nNAME = Y\n");
  RunWithGameData("CLEAR ALL\n");
  EXPECT_EQ(emblemlocations[0].type, 0);
  EXPECT_EQ(numemblems, 0);
  EXPECT_EQ(numextraemblems, 0);
  EXPECT_EQ(conditionSets[0].numconditions, 0u);
}

// ---- An add-on with its own game data

TEST(KdfGameData, AnAddOnsEmblemsAndConditionSetsLoadWithItsFile) {
  kdftest::EnsureZone();
  wadwriter::WadWriter addon;
  addon.add("MAINCFG",
            "MAINCFG\nGAMEDATA = ringpack.dat\n\n"
            "EMBLEM 3\nTYPE = RINGS\nMAPNUM = 2\nVAR = 200\n\n"
            "EXTRAEMBLEM 1\nNAME = Ring Fan\nCONDITIONSET = 2\n\n"
            "CONDITIONSET 2\nCONDITION1 = MAPRINGS 2 200\nCONDITION2 = EMBLEM 3\n");
  const std::string path = scratch::Dir() + "/kdf_ringpack.wad";
  ASSERT_TRUE(addon.write(path));
  // ASSERT_NE returns from the lambda alone, so after a failed load the checks below still run and
  // fail as well.
  const std::string out = consolecapture::Capture([&] { ASSERT_NE(W_LoadWadFile(path.c_str()), LUMP_ABSENT); });
  // This is the tail of the summary line, as in "1 warning in the KDF lump", so its absence means
  // the text was read without a warning.
  EXPECT_FALSE(Has(out, "in the KDF lump")) << out;
  EXPECT_EQ(emblemlocations[2].type, ET_RINGS);
  EXPECT_EQ(emblemlocations[2].level, 2);
  EXPECT_EQ(emblemlocations[2].var, 200);
  EXPECT_EQ(emblemlocations[2].sprite, 'R');
  EXPECT_EQ(emblemlocations[2].color, 25);
  EXPECT_STREQ(extraemblems[0].name, "RING FAN");
  const std::vector<condition_t> got = Conditions(2);
  ASSERT_EQ(got.size(), 2u);
  ExpectCondition(got[0], 1, UC_MAPRINGS, 200, 2, 0);
  ExpectCondition(got[1], 2, UC_EMBLEM, 3, 0, 0);
}

}  // namespace
