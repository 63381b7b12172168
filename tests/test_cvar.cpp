// Console variables: setting by text, value tables and ranges, callbacks,
// stepping, network sharing and the configuration lines.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_net.h"
#include "g_game.h"
#include "m_menu.h"

namespace {

// Shared by every variable whose function is CountA. SetUp zeroes it before each test, so the
// counts expected below are totals within one test unless the test zeroes it again midway.
int calls_a = 0;
void CountA() { calls_a++; }

// A null text ends each table. MIN and MAX rows make a range: any whole number from 0 to 10 is
// accepted, and numbers outside are clamped instead of refused.
const CV_PossibleValue_t zero_to_ten[] = {{0, "MIN"}, {10, "MAX"}, {0, nullptr}};
const CV_PossibleValue_t difficulty[] = {{0, "Easy"}, {1, "Normal"}, {2, "Hard"}, {0, nullptr}};
// The gaps between values make stepping by row differ from stepping by value: one step up from
// Five gives Nine, not 6.
const CV_PossibleValue_t spaced[] = {{0, "Zero"}, {5, "Five"}, {9, "Nine"}, {0, nullptr}};

consvar_t cvt_range = {"cvt_range", "5", CV_SAVE, zero_to_ten};
consvar_t cvt_onoff = {"cvt_onoff", "Off", CV_SAVE, CV_OnOff};
consvar_t cvt_list = {"cvt_list", "Easy", 0, difficulty};
consvar_t cvt_spaced = {"cvt_spaced", "Five", 0, spaced};
consvar_t cvt_float = {"cvt_float", "1", CV_FLOAT};
consvar_t cvt_plain = {"cvt_plain", "0", CV_SAVE};
consvar_t cvt_called = {"cvt_called", "1", CV_CALL, nullptr, CountA};
consvar_t cvt_noinit = {"cvt_noinit", "1", CV_CALL | CV_NOINIT, nullptr, CountA};
consvar_t cvt_hidden = {"cvt_hidden", "3", CV_HIDEN | CV_SAVE};
consvar_t cvt_net = {"cvt_net", "1", CV_NETVAR | CV_CALL, nullptr, CountA};
consvar_t cvt_net2 = {"cvt_net2", "plain text", CV_NETVAR};
consvar_t cvt_net3 = {"cvt_net3", "Off", CV_NETVAR, CV_OnOff};
consvar_t cvt_notinnet = {"cvt_notinnet", "0", CV_NOTINNET};
consvar_t cvt_cheat = {"cvt_cheat", "0", CV_CHEAT | CV_CALL, nullptr, CountA};
consvar_t cvt_hostile = {"cvt_hostile", "", CV_SAVE};

class Cvar : public testing::Test {
 protected:
  // CvarDeathTest is a second suite on this same fixture, so gtest calls this more than once per
  // process. Without the static guard the second call would register names that are already
  // defined.
  static void SetUpTestSuite() {
    static bool done = false;
    if (done) return;
    done = true;
    COM_Init();
    // The order matters. The engine lists the newest variable first, and the join block and
    // completion tests expect cvt_net2 ahead of cvt_net and cvt_notinnet ahead of cvt_net3.
    for (consvar_t *v : {&cvt_range, &cvt_onoff, &cvt_list, &cvt_spaced, &cvt_float, &cvt_plain, &cvt_called,
                         &cvt_noinit, &cvt_hidden, &cvt_net, &cvt_net2, &cvt_net3, &cvt_notinnet, &cvt_cheat,
                         &cvt_hostile})
      CV_RegisterVar(v);
  }
  // Puts the globals in the state of a local game, where net variables change at once. The
  // variables' own texts are not restored, so a test must set the starting texts it depends on.
  void SetUp() override {
    netgame = multiplayer = false;
    server = true;
    serverplayer = 0;
    adminplayer = -1;
    consoleplayer = 0;
    serverloading = false;
    calls_a = 0;
  }
  // Resets again afterwards, so that a test which played a client or an administrator leaves no
  // network state behind for code outside this fixture.
  void TearDown() override { SetUp(); }

  // Takes a plain function pointer, so only lambdas without captures fit. Tests that need their
  // locals inside the lambda call CaptureStderr directly.
  static std::string Captured(void (*fn)()) {
    return consolecapture::CaptureStderr([&] { fn(); });
  }
};

TEST_F(Cvar, SettingTextFollowsTheTableOrRange) {
  struct Case {
    consvar_t *var;
    const char *start;  // set first, stealthily
    const char *text;
    const char *string;
    INT32 value;
    bool refused;
  };
  // An out-of-range number takes the text of the end row: 15 becomes "MAX" with value 10, while 7
  // keeps its text. CV_FLOAT values are fixed point with 65536 as one, so 2.5 gives 163840 and
  // -0.5 gives -32768; 1e20 does not fit and stops at INT_MAX. A refused text leaves both string
  // and value as they were.
  const Case cases[] = {
      {&cvt_range, "5", "15", "MAX", 10, false},
      {&cvt_range, "5", "-3", "MIN", 0, false},
      {&cvt_range, "5", "7", "7", 7, false},
      {&cvt_range, "5", "0", "0", 0, false},
      {&cvt_range, "5", "max", "MAX", 10, false},
      {&cvt_range, "5", "abc", "5", 5, true},
      {&cvt_onoff, "Off", "yes", "On", 1, false},
      {&cvt_onoff, "Off", "ON", "On", 1, false},
      {&cvt_onoff, "Off", "1", "On", 1, false},
      {&cvt_onoff, "On", "no", "Off", 0, false},
      {&cvt_onoff, "Off", "maybe", "Off", 0, true},
      {&cvt_list, "Easy", "hard", "Hard", 2, false},
      {&cvt_list, "Easy", "1", "Normal", 1, false},
      {&cvt_list, "Easy", "on", "Easy", 0, true},  // only the shared tables know on/off
      {&cvt_list, "Easy", "7", "Easy", 0, true},
      {&cvt_float, "1", "2.5", "2.5", 163840, false},
      {&cvt_float, "1", "-0.5", "-0.5", -32768, false},
      {&cvt_float, "1", "1e20", "1e20", INT_MAX, false},
      {&cvt_plain, "0", "42", "42", 42, false},
      {&cvt_plain, "0", "words", "words", 0, false},
  };
  for (const Case &c : cases) {
    // Gives each row its own start, independent of the rows before it. This happens outside the
    // capture, so only the output of CV_Set is compared.
    CV_StealthSet(c.var, c.start);
    const std::string out = consolecapture::CaptureStderr([&] { CV_Set(c.var, c.text); });
    EXPECT_STREQ(c.var->string, c.string) << c.var->name << " " << c.text;
    EXPECT_EQ(c.var->value, c.value) << c.var->name << " " << c.text;
    const std::string refusal =
        std::string("\"") + c.text + "\" is not a possible value for \"" + c.var->name + "\"\n";
    EXPECT_EQ(out, c.refused ? refusal : "") << c.var->name << " " << c.text;
  }
}

TEST_F(Cvar, CallbacksRunOnChangesButNotStealthOrUnchangedText) {
  // Registration called cvt_called's function once and cvt_noinit's never;
  // both keep their flag.
  EXPECT_TRUE(cvt_noinit.flags & CV_CALL);
  EXPECT_FALSE(cvt_noinit.flags & CV_MODIFIED);

  CV_Set(&cvt_called, "2");
  EXPECT_EQ(calls_a, 1);
  EXPECT_TRUE(cvt_called.flags & CV_MODIFIED);
  CV_StealthSet(&cvt_called, "3");
  EXPECT_EQ(calls_a, 1);
  EXPECT_EQ(cvt_called.value, 3);
  // The number is turned into text before the comparison: 3 gives "3", which the stealth set above
  // already stored, so the function does not run.
  CV_SetValue(&cvt_called, 3);  // same text
  EXPECT_EQ(calls_a, 1);
  CV_SetValue(&cvt_called, -8);
  EXPECT_EQ(calls_a, 2);
  EXPECT_STREQ(cvt_called.string, "-8");
  CV_StealthSetValue(&cvt_called, 4);
  EXPECT_EQ(calls_a, 2);

  // The same text in another case changes nothing and prints nothing.
  cvt_onoff.flags |= CV_SHOWMODIF;
  // With CV_SHOWMODIF on, a real change would print a line. The empty output for "oN" therefore
  // shows that the comparison with "On" ignores case.
  CV_StealthSet(&cvt_onoff, "On");
  EXPECT_EQ(consolecapture::CaptureStderr([&] { CV_Set(&cvt_onoff, "oN"); }), "");
  // The variables live as long as the process, so a flag left on here would add output to later
  // tests.
  cvt_onoff.flags &= ~CV_SHOWMODIF;
}

TEST_F(Cvar, ChangesAreAnnouncedAlwaysOrOnce) {
  cvt_plain.flags |= CV_SHOWMODIF;
  CV_StealthSet(&cvt_plain, "0");
  EXPECT_EQ(Captured([] { CV_Set(&cvt_plain, "1"); }), "cvt_plain set to 1\n");
  EXPECT_EQ(Captured([] { CV_Set(&cvt_plain, "2"); }), "cvt_plain set to 2\n");
  cvt_plain.flags &= ~CV_SHOWMODIF;

  cvt_plain.flags |= CV_SHOWMODIFONETIME;
  EXPECT_EQ(Captured([] { CV_Set(&cvt_plain, "3"); }), "cvt_plain set to 3\n");
  EXPECT_EQ(Captured([] { CV_Set(&cvt_plain, "4"); }), "");
}

TEST_F(Cvar, RegistrationRefusalsAndHiddenVariables) {
  static consvar_t again = {"CVT_RANGE", "1", 0};
  EXPECT_EQ(Captured([] { CV_RegisterVar(&again); }), "Variable CVT_RANGE is already defined\n");
  static consvar_t cmdname = {"Echo", "1", 0};
  EXPECT_EQ(Captured([] { CV_RegisterVar(&cmdname); }), "Echo is a command name\n");
  // The refused variable was not linked into the list, so a search, which ignores case, finds
  // nothing under its name.
  EXPECT_EQ(CV_FindVar("echo"), nullptr);

  // A hidden variable cannot be found by name, yet registration still gives it its default text
  // and value.
  EXPECT_EQ(CV_FindVar("cvt_hidden"), nullptr);
  EXPECT_STREQ(cvt_hidden.string, "3");
  EXPECT_EQ(cvt_hidden.value, 3);

  EXPECT_EQ(CV_FindVar("CvT_LiSt"), &cvt_list);
  EXPECT_STREQ(CV_StringValue("nothing such"), "");
  CV_StealthSet(&cvt_list, "Normal");
  EXPECT_STREQ(CV_StringValue("cvt_list"), "Normal");
}

TEST_F(Cvar, NetIdsAreThePrimeWeightedSumOfTheName) {
  struct Case {
    const char *name;
    UINT16 netid;
  };
  // Each character code is multiplied by the next of the first sixteen primes, which add up to
  // 381. "ab" gives 194 + 294 = 488. Thirty-two z's use the primes twice: 122 * 762 = 92964, which
  // wraps to 27428. The byte 0xFF counts as -1, so -2 wraps to 65534.
  const Case cases[] = {
      {"ab", 97 * 2 + 98 * 3},
      // The seventeenth character takes the first prime again.
      {"bbbbbbbbbbbbbbbbc", 98 * 381 + 99 * 2},
      // The sum wraps at 16 bits.
      {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", (122 * 381 * 2) % 65536},
      // Bytes above 127 count as negative.
      {"\xff", 65536 - 2},
  };
  // Static because the engine keeps pointers to registered variables after the test returns. The
  // flag below stops a repeated run in the same process from registering them twice.
  static consvar_t vars[std::size(cases)];
  static bool registered = false;
  for (size_t i = 0; i < std::size(cases); i++) {
    if (!registered) {
      vars[i] = {cases[i].name, "0", CV_NETVAR};
      CV_RegisterVar(&vars[i]);
    }
    EXPECT_EQ(vars[i].netid, cases[i].netid) << cases[i].name;
    EXPECT_EQ(CV_FindNetVar(cases[i].netid), &vars[i]);
  }
  registered = true;
}

using CvarDeathTest = Cvar;

// EXPECT_DEATH runs its statement in a child process, so nothing registered inside it reaches this
// process or the other tests.
TEST_F(CvarDeathTest, FatalRegistrationErrors) {
  static consvar_t baddefault = {"cvt_baddefault", "sometimes", 0, CV_YesNo};
  EXPECT_DEATH(CV_RegisterVar(&baddefault), "Variable cvt_baddefault default value \"sometimes\" is not a possible value");

  // "ab" and "^d" both sum to 488.
  static consvar_t first = {"ab_", "0", CV_NETVAR};
  // The shared third character adds 95 * 5 = 475 to both sums, so both ids are 963.
  static consvar_t second = {"^d_", "0", CV_NETVAR};
  // The expected message is a regular expression, so the caret of the name has to be escaped.
  EXPECT_DEATH(
      {
        CV_RegisterVar(&first);
        CV_RegisterVar(&second);
      },
      "Variables \\^d_ and ab_ have same netid");
}

TEST_F(Cvar, SteppingWrapsRangesAndCyclesLists) {
  struct Case {
    consvar_t *var;
    const char *start;
    INT32 forcevalue;  // INT_MIN: keep the value the start text gives
    INT32 increment;
    const char *string;
    INT32 value;
  };
  // A range wraps over its count of values, here 11: 3 + 25 = 28 leaves 6, and 3 - 25 = -22 leaves
  // 0. A list moves by rows, whatever their values. Without a table the number is simply added,
  // and INT_MAX + 1 wraps to INT_MIN.
  const Case cases[] = {
      {&cvt_range, "10", INT_MIN, 1, "0", 0},
      {&cvt_range, "0", INT_MIN, -1, "10", 10},
      {&cvt_range, "3", INT_MIN, 25, "6", 6},
      {&cvt_range, "3", INT_MIN, -25, "0", 0},
      {&cvt_spaced, "Five", INT_MIN, 1, "Nine", 9},
      {&cvt_spaced, "Nine", INT_MIN, 1, "Zero", 0},
      {&cvt_spaced, "Zero", INT_MIN, -1, "Nine", 9},
      {&cvt_spaced, "Five", 3, 1, "Zero", 0},  // a value in no row: +1 selects the first row
      {&cvt_onoff, "Off", INT_MIN, 1, "On", 1},
      {&cvt_plain, "40", INT_MIN, -45, "-5", -5},
      {&cvt_plain, "2147483647", INT_MIN, 1, "-2147483648", INT_MIN},
  };
  for (const Case &c : cases) {
    CV_StealthSet(c.var, c.start);
    // Written straight into the field, because CV_Set refuses a number that is in no row of a
    // list.
    if (c.forcevalue != INT_MIN) c.var->value = c.forcevalue;
    c.var->changed = 0;
    CV_AddValue(c.var, c.increment);
    EXPECT_STREQ(c.var->string, c.string) << c.var->name << " " << c.start << " " << c.increment;
    EXPECT_EQ(c.var->value, c.value) << c.var->name << " " << c.start << " " << c.increment;
    EXPECT_EQ(c.var->changed, 1);
  }
}

TEST_F(Cvar, ChooseSkinSkipsEmptyRows) {
  CV_PossibleValue_t skins[33] = {};
  skins[0] = {0, "first"};
  skins[5] = {5, "sixth"};
  skins[31] = {31, "last"};
  // The whole structure is saved and put back at the end; otherwise the global would keep pointing
  // at the local skins table after the test returns.
  const consvar_t saved = cv_chooseskin;
  cv_chooseskin.PossibleValue = skins;
  cv_chooseskin.func = CountA;
  cv_chooseskin.string = "first";
  // Values here are one above the row number: row 0 is 1, row 5 is 6 and row 31 is 32. The steps
  // below go 1, 6, 32, 1 and back to 32, jumping over rows without a text and calling the function
  // each time.
  cv_chooseskin.value = 1;

  CV_AddValue(&cv_chooseskin, 1);
  EXPECT_EQ(cv_chooseskin.value, 6);
  EXPECT_STREQ(cv_chooseskin.string, "sixth");
  CV_AddValue(&cv_chooseskin, 1);
  EXPECT_EQ(cv_chooseskin.value, 32);
  CV_AddValue(&cv_chooseskin, 1);
  EXPECT_EQ(cv_chooseskin.value, 1);
  CV_AddValue(&cv_chooseskin, -1);
  EXPECT_STREQ(cv_chooseskin.string, "last");
  EXPECT_EQ(calls_a, 4);
  cv_chooseskin = saved;
}

TEST_F(Cvar, NetworkRulesForChanges) {
  CV_StealthSet(&cvt_net2, "plain text");

  // A client that is not the administrator.
  netgame = multiplayer = true;
  server = false;
  consoleplayer = 2;
  EXPECT_EQ(Captured([] { CV_Set(&cvt_net2, "new"); }), "Only the server or admin can change: cvt_net2 plain text\n");
  EXPECT_STREQ(cvt_net2.string, "plain text");

  // The server and the administrator send the change instead of applying it.
  for (bool isserver : {true, false}) {
    // The first pass is the server with no administrator. The second is a client whose
    // consoleplayer, 2, equals adminplayer.
    server = isserver;
    adminplayer = isserver ? -1 : 2;
    EXPECT_EQ(Captured([] { CV_Set(&cvt_net2, "new"); }), "");
    EXPECT_STREQ(cvt_net2.string, "plain text");
  }

  // Outside a network game it applies at once.
  netgame = multiplayer = false;
  CV_Set(&cvt_net2, "new");
  EXPECT_STREQ(cvt_net2.string, "new");

  // The console player is still the administrator from the loop's second pass, and is refused all
  // the same.
  netgame = true;
  EXPECT_EQ(Captured([] { CV_Set(&cvt_notinnet, "1"); }),
            "This variable can't be changed while in netgame: cvt_notinnet 0\n");
  EXPECT_EQ(cvt_notinnet.value, 0);
}

// Builds one net command 4 record.
std::vector<UINT8> Record(UINT16 netid, const std::string &text, UINT8 stealth) {
  // The layout is the id with its low byte first, the text, a zero byte and the stealth flag. Id
  // 0x1234 starts the record with 0x34, 0x12.
  std::vector<UINT8> r = {static_cast<UINT8>(netid & 0xFF), static_cast<UINT8>(netid >> 8)};
  r.insert(r.end(), text.begin(), text.end());
  r.push_back(0);
  r.push_back(stealth);
  return r;
}

TEST_F(Cvar, NetCommandIsAcceptedOnlyFromTheServerOrAdmin) {
  CV_StealthSet(&cvt_net, "1");
  std::vector<UINT8> rec = Record(cvt_net.netid, "25", 0);
  rec.push_back(0xAA);  // the next command's byte

  UINT8 *p = rec.data();
  Got_NetVar(&p, rec.data() + rec.size(), 0);
  EXPECT_EQ(cvt_net.value, 25);
  EXPECT_EQ(calls_a, 1);
  // The read pointer must stop exactly on the extra byte, or the following command would be
  // decoded from the wrong place.
  EXPECT_EQ(p, rec.data() + rec.size() - 1);

  rec = Record(cvt_net.netid, "26", 1);
  // Assigning a new record may move the vector's storage, so the pointer is taken again.
  p = rec.data();
  adminplayer = 4;
  Got_NetVar(&p, rec.data() + rec.size(), 4);
  EXPECT_EQ(cvt_net.value, 26);
  EXPECT_EQ(calls_a, 1);  // stealth

  std::strcpy(player_names[7], "Intruder");
  p = rec.data();
  EXPECT_EQ(consolecapture::CaptureStderr([&] { Got_NetVar(&p, rec.data() + rec.size(), 7); }),
            "WARNING: Illegal netvar command received from Intruder\n");
  // The refused record is still skipped: what follows is not read from
  // inside it.
  EXPECT_EQ(p, rec.data() + rec.size());
  EXPECT_EQ(cvt_net.value, 26);

  rec = Record(0x1234, "9", 0);
  // 0x1234 is 4660. The check is skipped if some registered variable happens to have that id.
  if (!CV_FindNetVar(0x1234)) {
    p = rec.data();
    EXPECT_EQ(consolecapture::CaptureStderr([&] { Got_NetVar(&p, rec.data() + rec.size(), 0); }),
              "WARNING: Netvar not found with netid 4660\n");
  }

  // A text without its end is refused, not read past.
  std::vector<UINT8> endless = {static_cast<UINT8>(cvt_net.netid & 0xFF), static_cast<UINT8>(cvt_net.netid >> 8)};
  // Two id bytes are followed by 398 letters and no zero byte.
  endless.resize(400, 'x');
  p = endless.data();
  EXPECT_NE(consolecapture::CaptureStderr([&] { Got_NetVar(&p, endless.data() + endless.size(), 0); }).find("Malformed"),
            std::string::npos);
  EXPECT_EQ(cvt_net.value, 26);

  // Nor is a record cut by the end of its command area.
  rec = Record(cvt_net.netid, "27", 0);
  p = rec.data();
  // Ending the area two bytes early leaves out the zero byte and the stealth flag, so the text
  // "27" has no end inside it.
  EXPECT_NE(consolecapture::CaptureStderr([&] { Got_NetVar(&p, rec.data() + rec.size() - 2, 0); }).find("Malformed"),
            std::string::npos);
  EXPECT_EQ(cvt_net.value, 26);
}

// Resets every network variable to its default (an empty block).
void ResetNetVars() {
  // A block starts with a two-byte count of records, low byte first. Loading first puts all net
  // variables back to their defaults, then applies the records, here none.
  UINT8 empty[2] = {0, 0};
  UINT8 *p = empty;
  ASSERT_TRUE(CV_LoadNetVars(&p, empty + 2));
}

std::vector<UINT8> SaveBlock() {
  // The 16 spare bytes take up a small overrun, which then shows as a size mismatch below instead
  // of a write past the vector.
  std::vector<UINT8> block(CV_NetVarsSize() + 16, 0xEE);
  UINT8 *p = block.data();
  CV_SaveNetVars(&p);
  EXPECT_EQ(static_cast<size_t>(p - block.data()), CV_NetVarsSize());
  block.resize(static_cast<size_t>(p - block.data()));
  return block;
}

TEST_F(Cvar, JoinBlockCarriesTheServersChangedVariables) {
  ResetNetVars();
  // Only variables away from their defaults are written, so after the reset the block is just a
  // zero count.
  EXPECT_EQ(SaveBlock(), (std::vector<UINT8>{0, 0}));

  CV_Set(&cvt_net, "5");
  CV_Set(&cvt_net2, "hello world");
  const std::vector<UINT8> block = SaveBlock();
  // Newest first: cvt_net2 was registered after cvt_net.
  std::vector<UINT8> expected = {2, 0};
  for (const auto &r : {Record(cvt_net2.netid, "hello world", 0), Record(cvt_net.netid, "5", 0)})
    expected.insert(expected.end(), r.begin(), r.end());
  EXPECT_EQ(block, expected);

  // The client's own settings: every net variable away from its default.
  CV_Set(&cvt_net, "7");
  CV_Set(&cvt_net2, "mine");
  CV_Set(&cvt_net3, "On");
  // The CV_Set calls above ran CountA too; from here only the calls made by loading are counted.
  calls_a = 0;

  UINT8 *p = const_cast<UINT8 *>(block.data());
  EXPECT_TRUE(CV_LoadNetVars(&p, block.data() + block.size()));
  EXPECT_EQ(p, block.data() + block.size());
  EXPECT_STREQ(cvt_net.string, "5");
  EXPECT_STREQ(cvt_net2.string, "hello world");
  // cvt_net3 is not in the block, so it falls back to its default instead of keeping the client's
  // "On".
  EXPECT_STREQ(cvt_net3.string, "Off");
  // Resetting to defaults is silent; a received text runs the function.
  EXPECT_EQ(calls_a, 1);
  EXPECT_FALSE(serverloading);
}

TEST_F(Cvar, CutOrMalformedJoinBlocksAreRefusedSafely) {
  ResetNetVars();
  CV_Set(&cvt_net, "5");
  CV_Set(&cvt_net2, "hello world");
  const std::vector<UINT8> block = SaveBlock();

  // The block has 22 bytes: 2 for the count, 15 for cvt_net2 and 5 for cvt_net. Each shorter
  // length, from 0 to 21, cuts the count or a record and must make the load fail.
  for (size_t len = 0; len < block.size(); len++) {
    // A copy of exactly len bytes, so that reading past it is caught.
    std::vector<UINT8> cut(block.begin(), block.begin() + static_cast<ptrdiff_t>(len));
    UINT8 *p = cut.data();
    consolecapture::CaptureStderr([&] { EXPECT_FALSE(CV_LoadNetVars(&p, cut.data() + len)) << len; });
    EXPECT_FALSE(serverloading);
    EXPECT_LE(p, cut.data() + len);
  }

  std::vector<UINT8> overcounted = block;
  // The count now promises 200 records where two follow, so the load fails only after both have
  // been read.
  overcounted[0] = 200;
  UINT8 *p = overcounted.data();
  consolecapture::CaptureStderr([&] { EXPECT_FALSE(CV_LoadNetVars(&p, overcounted.data() + overcounted.size())); });
  // The records that were whole still apply.
  EXPECT_STREQ(cvt_net.string, "5");
}

TEST_F(Cvar, SavedLinesQuoteTheTextAndCannotCarryCommands) {
  CV_StealthSet(&cvt_range, "99");  // clamped: "MAX"
  CV_StealthSet(&cvt_onoff, "On");
  CV_StealthSet(&cvt_plain, "semi;colon // and comment");
  // In the saved line the quotes are dropped and the line feed and carriage return become spaces.
  // The semicolons may stay, since they are inside the quotes that CV_SaveVariables puts around
  // the text.
  CV_StealthSet(&cvt_hostile, "x\";quit;\"\nbind a quit\r");

  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  CV_SaveVariables(f);
  std::fclose(f);
  // open_memstream sets the pointer and size for good when the stream is closed, so they are read
  // only after fclose. The buffer belongs to the caller, who frees it.
  const std::string out(text, size);
  std::free(text);

  // A range variable is saved as its number, 10 and not "MAX", while the On/Off variable below is
  // saved as its word.
  EXPECT_NE(out.find("cvt_range \"10\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("cvt_onoff \"On\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("cvt_plain \"semi;colon // and comment\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("cvt_hostile \"x;quit; bind a quit \"\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("cvt_list"), std::string::npos);    // not saved
  EXPECT_EQ(out.find("cvt_hidden"), std::string::npos);  // hidden from the list
  // Every variable is one line.
  size_t lines = 0;
  for (char c : out) lines += c == '\n';
  size_t saved = 0;
  // Compares the newlines with the CV_SAVE variables in the engine's whole list, not just those of
  // this file. A line break surviving in any text would make the counts differ.
  for (const consvar_t *v = consvar_vars; v; v = v->next) saved += (v->flags & CV_SAVE) != 0;
  EXPECT_EQ(lines, saved);
}

TEST_F(Cvar, CheatsDefaultsCompletionAndChangedFlags) {
  CV_StealthSet(&cvt_cheat, "0");
  EXPECT_FALSE(CV_CheatsEnabled());
  EXPECT_TRUE(CV_IsSetToDefault(&cvt_cheat));
  CV_Set(&cvt_cheat, "1");
  EXPECT_TRUE(CV_CheatsEnabled());
  EXPECT_FALSE(CV_IsSetToDefault(&cvt_cheat));
  calls_a = 0;
  // Puts cheat variables back to their defaults without running their functions, which is why
  // calls_a stays 0.
  CV_ResetCheatNetVars();
  EXPECT_STREQ(cvt_cheat.string, "0");
  EXPECT_EQ(calls_a, 0);
  EXPECT_FALSE(CV_CheatsEnabled());

  // Newest first, case-sensitive prefix.
  EXPECT_STREQ(CV_CompleteVar("cvt_n", 0), "cvt_notinnet");
  EXPECT_STREQ(CV_CompleteVar("cvt_n", 1), "cvt_net3");
  // Unlike CV_FindVar, completion does not ignore case, and an empty prefix gives null instead of
  // matching everything.
  EXPECT_EQ(CV_CompleteVar("CVT_", 0), nullptr);
  EXPECT_EQ(CV_CompleteVar("", 0), nullptr);

  // CV_AddValue is what sets this mark in the stepping test; here it is set by hand so that
  // clearing it can be seen.
  cvt_plain.changed = 1;
  CV_ClearChangedFlags();
  EXPECT_EQ(cvt_plain.changed, 0);
}

}  // namespace
