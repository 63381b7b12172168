// The KDF text model: line reading and escapes, the dispatcher's warnings
// with their line numbers and the summary, map codes, free slots and names,
// and number expressions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d_main.h"
#include "info.h"
#include "kdf_fixture.h"
#include "kdf_main.h"
#include "kdf_names.h"
#include "lua_script.h"
#include "p_setup.h"
#include "sounds.h"

namespace {

using kdftest::Has;
using kdftest::RunKdf;

// Reads from a private copy, since kdffile_t takes a pointer to writable text, and that copy has
// to live as long as f. A line too long for the buffer gives several entries.
std::vector<std::string> ReadLines(const std::string &text) {
  std::string copy = text;
  kdffile_t f{copy.data(), copy.data(), copy.size(), 0};
  std::vector<std::string> lines;
  char buf[MAXLINELEN];
  // The count starts at -1 so that the first line read has number 0, as in the warnings.
  dbg_line = -1;
  while (myfgets(buf, sizeof buf, &f)) lines.emplace_back(buf);
  return lines;
}

TEST(KdfLineReader, EscapesAndCarriageReturns) {
  struct Case {
    const char *in;
    std::string out;
  };
  // '^' and a hex digit give 0x80 plus the digit; with another character after it the result is
  // plain 0x80 and that character is swallowed. A backslash takes two hex digits, 41 being 'A',
  // and a bad digit gives '?' and ends the escape there, so "\zz" keeps its second z. The literal
  // "a\x82" "b\n" is split because b would otherwise count as a further hex digit.
  const Case cases[] = {
      {"a^2b\n", "a\x82" "b\n"},
      {"^^\n", "^\n"},
      {"^x\n", "\x80\n"},
      {"\\41\n", "A\n"},
      {"\\zz\n", "?z\n"},
      {"\\4z\n", "?\n"},
      {"\\\\\n", "\\\n"},
      {"ab\r\n", "ab\n"},
      {"end^", "end\x80"},
      {"end\\", "end?"},
  };
  for (const Case &c : cases) {
    const auto lines = ReadLines(c.in);
    ASSERT_EQ(lines.size(), 1u) << c.in;
    EXPECT_EQ(lines[0], c.out) << c.in;
  }
}

TEST(KdfLineReader, LongLineComesInPiecesAndLinesAreCounted) {
  const auto lines = ReadLines(std::string(1500, 'x') + "\nnext\n");
  ASSERT_EQ(lines.size(), 3u);
  // The buffer has 1024 bytes and one is for the terminator, so the first piece holds 1023
  // characters and the second the other 1500 - 1023 = 477 with the newline. Starting from -1, the
  // three pieces bring the line count to 2.
  EXPECT_EQ(lines[0], std::string(1023, 'x'));
  EXPECT_EQ(lines[1], std::string(477, 'x') + "\n");
  EXPECT_EQ(lines[2], "next\n");
  EXPECT_EQ(dbg_line, 2);
}

TEST(KdfLineReader, MultiLineReadStopsAfterHash) {
  std::string text = "one\ntwo#rest\n";
  kdffile_t f{text.data(), text.data(), text.size(), 0};
  char buf[MAXLINELEN];
  dbg_line = -1;
  // One call returns both lines with the newline and the '#' in place and leaves "rest" unread.
  // The line count takes in the newline that was passed, so it ends at 1, the number of the line
  // with the '#'.
  ASSERT_NE(myhashfgets(buf, sizeof buf, &f), nullptr);
  EXPECT_STREQ(buf, "one\ntwo#");
  EXPECT_EQ(dbg_line, 1);
}

TEST(KdfDispatcher, CommentsAndBlankLinesChangeNothing) {
  const std::string out = RunKdf("# only a comment\n\n#another\n");
  EXPECT_EQ(out, "");
}

TEST(KdfDispatcher, MalformedTextGivesNumberedWarningsAndSummary) {
  const std::string out = RunKdf(
      "# header\n"
      "FOO 1\n"
      "LEVEL\n"
      "THING 700\n"
      "\n"
      "LIGHT 0\n"
      "\n"
      "   \n"
      "LEVEL 1\n"
      "LEVELNAME = Fine\n"
      "BOGUS = 3\n"
      "\n"
      "SPRITE 521\n"
      "\n"
      "FRAME 4514\n"
      "\n"
      "SOUND 1922\n"
      "\n"
      "HUDITEM 30\n"
      "\n"
      "CUTSCENE 129\n"
      "\n"
      "CHARACTER 32\n"
      "\n"
      "EMBLEM 1\n"
      "\n"
      "QVR2 VERSION = 209\n");
  const char *expected[] = {
      "Line 1: Unknown word: FOO\n",
      "Line 2: missing argument for 'LEVEL'\n",
      "Line 3: Thing 700 out of range (0 - 673)\n",
      "Line 5: Light number 0 out of range (1 - 60)\n",
      "Line 7: missing argument for ''\n",
      "Line 10: Level header 1: unknown word 'BOGUS'\n",
      "Line 12: Sprite number 521 out of range (0 - 520)\n",
      "Line 14: Frame 4514 out of range (0 - 4513)\n",
      "Line 16: Sound 1922 out of range (0 - 1921)\n",
      "Line 18: HUD item number 30 out of range (0 - 29)\n",
      "Line 20: Cutscene number 129 out of range (1 - 128)\n",
      "Line 22: Character 32 out of range (0 - 31)\n",
      "Line 24: You must define a custom gamedata to use \"EMBLEM\"\n",
      "Line 26: Patch is for QVR2 version 209,\nonly version 210 is supported\n",
      "14 warnings in the KDF lump\n",
  };
  for (const char *e : expected) EXPECT_TRUE(Has(out, e)) << e << "\n--- got:\n" << out;
  // The unknown word BOGUS does not undo the rest of its block: the name is stored, in upper case.
  EXPECT_STREQ(mapheaderinfo[0]->levelname, "FINE");
  // The count of warnings is still there after the run, while the line number is back at -1, ready
  // for the next text.
  EXPECT_EQ(kdf_num_warning, 14);
  EXPECT_EQ(dbg_line, -1);
}

TEST(KdfDispatcher, SummarySingularAndPlural) {
  EXPECT_TRUE(Has(RunKdf("NOPE 1\n"), "1 warning in the KDF lump\n"));
  std::string ten;
  for (int i = 0; i < 10; i++) ten += "NOPE 1\n";
  EXPECT_TRUE(Has(RunKdf(ten), "10 warnings in the KDF lump\n"));
}

TEST(KdfDispatcher, KdfTextIsNeverAFormat) {
  // If the word were used as a format string, %s and %n would read and write through arguments
  // that are not there. It has to come out letter for letter, only in upper case.
  const std::string out = RunKdf("%s%n%s%n 1\n");
  EXPECT_TRUE(Has(out, "Unknown word: %S%N%S%N\n")) << out;
}

bool ExitedWithFailure(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

TEST(KdfDispatcher, DevelopmentModeMakesWarningsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, so devparm stays as it was for the tests that follow.
  EXPECT_EXIT(
      {
        devparm = 1;
        RunKdf("NOPE 1\n");
      },
      ExitedWithFailure, "1 warning in the KDF lump\nSee log.txt for details.");
}

TEST(KdfDispatcher, LevelMapCodes) {
  // A code is a letter and then a digit or letter. That makes 26 * 36 = 936 codes, which fill the
  // maps from 100 (A0) to 1035 (ZZ), and each map's header sits at its number less one. A single
  // letter is no code and is read as level 0.
  RunKdf("LEVEL A0\nLEVELNAME = hundred\n\nLEVEL ZZ\nACT = 2\n");
  ASSERT_NE(mapheaderinfo[99], nullptr);
  EXPECT_STREQ(mapheaderinfo[99]->levelname, "HUNDRED");
  ASSERT_NE(mapheaderinfo[1034], nullptr);
  EXPECT_EQ(mapheaderinfo[1034]->actnum, 2);
  const std::string out = RunKdf("LEVEL 0\nACT = 1\n\nLEVEL 1036\nACT = 1\n\nLEVEL A\nACT = 1\n");
  EXPECT_TRUE(Has(out, "Line 0: Level number 0 out of range (1 - 1035)\n")) << out;
  EXPECT_TRUE(Has(out, "Line 3: Level number 1036 out of range (1 - 1035)\n")) << out;
  EXPECT_TRUE(Has(out, "Line 6: Level number 0 out of range (1 - 1035)\n")) << out;
}

TEST(KdfDispatcher, ClearNeedsGameDataAndLevelsAreResetInPlace) {
  RunKdf("LEVEL 3\nLEVELNAME = kept\n");
  mapheader_t *held = mapheaderinfo[2];
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(Has(RunKdf("CLEAR LEVELS\n"), "You must define a custom gamedata to use \"CLEAR\""));
  EXPECT_STREQ(held->levelname, "KEPT");
  // The game data has to be named before CLEAR in the text, since the same command was refused a
  // moment ago without it. The blank line ends the MAINCFG block.
  RunKdf("MAINCFG\nGAMEDATA = clearmod.dat\n\nCLEAR LEVELS\nCLEAR NOTHING\n");
  // The header is reset where it stands and not freed, so pointers held elsewhere stay valid. Its
  // next level goes back to the map after it, 3 + 1 = 4.
  EXPECT_EQ(mapheaderinfo[2], held);
  EXPECT_STREQ(held->levelname, "");
  EXPECT_EQ(held->nextlevel, 4);
}

TEST(KdfDispatcher, LumpNumbersAreChecked) {
  kdftest::EnsureZone();
  // All three calls have to return. The message is looked for in their joint output, so it does
  // not show which call wrote it.
  const std::string out = consolecapture::Capture([] {
    KDF_LoadLumpPwad(47, 3);
    KDF_LoadLump(-1);
    KDF_LoadLump(0x00300001);
  });
  EXPECT_TRUE(Has(out, "does not exist")) << out;
}

// ---- Free slots and names

TEST(KdfFreeSlots, TakeTheFirstFreeSlotsOnAFreshRun) {
  // The expected numbers are the first free ones of each kind, so nothing may have claimed a slot
  // before this text runs. FREESLOT has to come first in it, because the OBJECT and STATE blocks
  // use the new names.
  const std::string out = RunKdf(
      "FREESLOT\n"
      "S_FOO\n"
      "MT_BAR\n"
      "SPR_ABCDE\n"
      "SPR_XY\n"
      "SFX_KDFSND\n"
      "XYZ_FOO\n"
      "\n"
      "OBJECT MT_BAR\n"
      "SPAWNSTATE = S_FOO\n"
      "SPAWNHEALTH = 7\n"
      "\n"
      "STATE S_FOO\n"
      "SPRITENAME = SPR_ABCD\n"
      "DURATION = 5\n"
      "NEXT = S_FOO\n");
  EXPECT_TRUE(Has(out, "Line 6: Freeslots: unknown enum class 'XYZ' for 'XYZ_FOO'\n")) << out;
  EXPECT_STREQ(FREE_STATES[0], "FOO");
  EXPECT_STREQ(FREE_MOBJS[0], "BAR");
  EXPECT_EQ(mobjinfo[418].spawnstate, 2466);
  EXPECT_EQ(mobjinfo[418].spawnhealth, 7);
  EXPECT_EQ(states[2466].sprite, 265);
  EXPECT_EQ(states[2466].tics, 5);
  EXPECT_EQ(states[2466].nextstate, 2466);
  // Names keep their terminator; a short name is padded.
  EXPECT_EQ(std::string(sprnames[265], 5), std::string("ABCD\0", 5));
  // Sprite names hold four letters, so SPR_ABCDE was stored as ABCD, and that is why SPRITENAME =
  // SPR_ABCD found it above.
  EXPECT_EQ(std::string(sprnames[266], 5), std::string("XY\0\0\0", 5));
  EXPECT_EQ(get_sfx("KDFSND"), sfx_freeslot0);
  EXPECT_EQ(LUA_EvalMath("MT_BAR"), 418);
  EXPECT_EQ(LUA_EvalMath("S_FOO"), 2466);
  EXPECT_EQ(LUA_EvalMath("SPR_XY"), 266);
}

TEST(KdfFreeSlots, SpriteNameReclaimedByAnotherFileHidesTheOldSlot) {
  RunKdf("FREESLOT\nSPR_ABCD\n", 1);
  // The claim by file 2 marks the old slot 265 with that file's number and takes the next slot for
  // itself. A lookup passes over the marked slot and gives 266. Both slots have to be free at the
  // start, the same two that the test above claims.
  RunKdf("FREESLOT\nSPR_ABCD\n", 2);
  EXPECT_EQ(sprfilemarker[265], 2);
  EXPECT_EQ(get_sprite("SPR_ABCD"), 266);
}

TEST(KdfFreeSlots, UnknownObjectNameEditsTypeFour) {
  const INT32 before = mobjinfo[4].spawnhealth;
  const std::string out = RunKdf("OBJECT MT_NOSUCH\nSPAWNHEALTH = 1234\n");
  EXPECT_TRUE(Has(out, "Line 0: Couldn't find mobjtype named 'MT_NOSUCH'\n")) << out;
  // Makes sure the value below comes from this text: the unknown name warns, yet its block is
  // still read and applied to type 4.
  EXPECT_NE(before, 1234);
  EXPECT_EQ(mobjinfo[4].spawnhealth, 1234);
}

TEST(KdfNames, ResolversRangeCheckNumbersAndWarnOnUnknownNames) {
  kdftest::EnsureZone();
  struct Case {
    INT32 (*resolve)(const char *);
    const char *word;
    INT32 expect;
    const char *warning;
  };
  // The rows test the last valid number and the first one past it. A number too large for 32 bits
  // stops at 2147483647 instead of wrapping round to a valid one. Failure gives 0, itself a valid
  // number, so only the warning tells the two apart.
  const Case cases[] = {
      {get_state, "4513", 4513, nullptr},
      {get_state, "4514", 0, "Frame 4514 out of range (0 - 4513)"},
      {get_state, "99999999999", 0, "Frame 2147483647 out of range (0 - 4513)"},
      {get_state, "S_NOSUCH", 0, "Couldn't find state named 'S_NOSUCH'"},
      {get_sprite, "521", 0, "Sprite number 521 out of range (0 - 520)"},
      {get_sfx, "1922", 0, "Sound 1922 out of range (0 - 1921)"},
      {get_sfx, "SFX_NOSUCHSOUND", 0, "Couldn't find sfx named 'SFX_NOSUCHSOUND'"},
      {get_mus, "1051", 0, "Music 1051 out of range (0 - 1050)"},
      {get_mus, "MUS_NOSUCH", 0, "Couldn't find music named 'MUS_NOSUCH'"},
  };
  for (const Case &c : cases) {
    INT32 got = -1;
    const std::string out = consolecapture::Capture([&] { got = c.resolve(c.word); });
    EXPECT_EQ(got, c.expect) << c.word;
    if (c.warning) {
      EXPECT_TRUE(Has(out, c.warning)) << c.word << ": " << out;
    }
  }
}

// ---- Expressions

TEST(KdfExpressions, ValuesOfConstantsFlagsAndArithmetic) {
  kdftest::EnsureZone();
  struct Case {
    const char *expr;
    INT32 value;
  };
  // '^' is exclusive or and not a power: 1^3 is 2. 123456789 and 2147483647 have more digits than
  // a single-precision float can hold, so they show that values stay exact. Angles from ANGLE_180
  // up pass the signed range and come out negative.
  const Case cases[] = {
      {"1^3", 2},
      {"MF_SOLID|MF_SHOOTABLE", 6},
      {"MF_RUNSPAWNFUNC", 1 << 29},
      {"PF_FULLSTASIS", 768},
      {"A", 0},
      {"Z", 25},
      {"FRACUNIT*2", 131072},
      {"-5", -5},
      {"123456789", 123456789},
      {"2147483647", 2147483647},
      {"ANGLE_90", 0x40000000},
      {"ANGLE_180", INT32_MIN},
      {"ANGLE_337h", static_cast<INT32>(0xF0000000u)},
      {"TR_TRANS50|FF_FULLBRIGHT", 0x58000},
      {"SKINCOLOR_GOLD", 25},
      {"HUD_LAP", 29},
      {"PW_INGOOP", 22},
      {"MTF_AMBUSH", 8},
      {"S_NULL", 0},
      {"MT_NULL", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(LUA_EvalMath(c.expr), c.value) << c.expr;
}

TEST(KdfExpressions, ConstantTableHasItsRows) {
  INT32 rows = 0;
  while (INT_CONST[rows].name) rows++;
  // The walk stops at the row with a null name, so that row has to stay last. Adding or removing a
  // constant means changing this number.
  EXPECT_EQ(rows, 277);
}

TEST(KdfExpressions, BadExpressionsWarnAndGiveZero) {
  kdftest::EnsureZone();
  struct Case {
    const char *expr;
    const char *warning;
  };
  // The last two rows would never finish by themselves. The endless loop has to be stopped by a
  // limit on running time and the doubling string by one on memory, and both must return to the
  // caller with 0.
  const Case cases[] = {
      {"NOSUCHCONST", "constant 'NOSUCHCONST' could not be parsed.\n"},
      {"MF_NOSUCH", "mobjflag 'NOSUCH' could not be found.\n"},
      {"SFX_NOSUCH", "sfx 'NOSUCH' could not be found.\n"},
      {"1+", "unexpected symbol near '<eof>'\n"},
      {"(function() while 1 do end end)()", "expression takes too long to evaluate\n"},
      {"(function() local s = 'x' while 1 do s = s .. s end end)()", "not enough memory"},
  };
  for (const Case &c : cases) {
    INT32 got = -1;
    const std::string out = consolecapture::Capture([&] { got = LUA_EvalMath(c.expr); });
    EXPECT_EQ(got, 0) << c.expr;
    EXPECT_TRUE(Has(out, c.warning)) << c.expr << ": " << out;
    // The position that Lua puts in front of its error messages must not reach the log.
    EXPECT_FALSE(Has(out, "kdf:1:")) << out;
  }
}

TEST(KdfExpressions, XorInKdfTextIsWrittenTwice) {
  // The line reader turns "^^" into one '^' before the expression is evaluated, which leaves 1^3 =
  // 2. With a single one, "^3" would have become the byte 0x83.
  RunKdf("OBJECT 5\nSPAWNHEALTH = 1^^3\n");
  EXPECT_EQ(mobjinfo[5].spawnhealth, 2);
}

}  // namespace
