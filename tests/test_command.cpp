// The command language: line splitting, tokenizing, dispatch, waits,
// aliases and the built-in commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"

namespace {

using Args = std::vector<std::string>;
// One entry per recorded call, with the command name as word 0. Record_f gets no parameter to hand
// its result back through, so it leaves it here. SetUp empties the list, and a test with several
// cases has to empty it again before each case.
std::vector<Args> calls;
// Holds the argument text of the latest "rec" only and is not reset between tests, so read it
// straight after a call that must have run.
std::string recordedargs;

// "rec" stores every call with its arguments.
void Record_f() {
  // The words are copied into strings, so a record does not depend on how long the command system
  // keeps its argument storage.
  Args args;
  for (size_t i = 0; i < COM_Argc(); i++) args.push_back(COM_Argv(i));
  calls.push_back(args);
  // COM_Args gives a null pointer for a command without arguments. A std::string cannot be built
  // from null, so a marker text stands for it.
  recordedargs = COM_Args() ? COM_Args() : "<null>";
}

class Command : public testing::Test {
 protected:
  // The guard is needed because this fixture serves two suites, Command and CommandDeathTest, and
  // googletest calls this once for each. A second COM_AddCommand("rec") would end the program,
  // since duplicate names are fatal.
  static void SetUpTestSuite() {
    static bool done = false;
    if (done) return;
    done = true;
    COM_Init();
    COM_AddCommand("rec", Record_f);
  }
  void SetUp() override {
    calls.clear();
    // Text or a wait count left in these globals would make the next test's first buffer run
    // execute foreign commands or none at all.
    VS_Clear(&com_text);
    com_wait = 0;
    // Unknown commands are reported only while this is nonzero. One test raises it and does not
    // put it back, so it is reset here.
    con_destlines = 0;
  }
  void TearDown() override {
    VS_Clear(&com_text);
    com_wait = 0;
  }

  // Runs text through the buffer once and returns what was printed.
  static std::string Buffered(const std::string &text) {
    // The buffer is run a single time, so whatever follows a "wait" stays queued in com_text.
    // Tests call COM_BufExecute themselves to go on from there.
    return consolecapture::CaptureStderr([&] {
      COM_BufAddText(text.c_str());
      COM_BufExecute();
    });
  }
  static std::string Immediate(const std::string &text) {
    return consolecapture::CaptureStderr([&] { COM_ImmedExecute(text.c_str()); });
  }
};

// COM_ExecuteString takes the line as it is, without the buffer's splitting, so newlines and odd
// quotes reach the tokenizer itself.
TEST_F(Command, TokenizerSplitsWordsQuotesAndSingleCharacterTokens) {
  struct Case {
    const char *line;
    Args args;
  };
  // A quote or "//" counts only where a token starts: a"b and a//b stay single words. Control
  // characters and bytes from 0x80 up separate words, and a newline ends the line. "REC" still
  // finds "rec", but word 0 keeps the case that was typed. Literals are split after a hex escape
  // because a following letter such as b would be read as part of it.
  const Case cases[] = {
      {"rec a b  c", {"rec", "a", "b", "c"}},
      {"rec \"a b\" c", {"rec", "a b", "c"}},
      {"rec \"\"", {"rec", ""}},
      {"rec \"unterminated text", {"rec", "unterminated text"}},
      {"rec a\"b", {"rec", "a\"b"}},
      {"rec {x}(y)'z'", {"rec", "{", "x", "}", "(", "y", ")", "'", "z", "'"}},
      {"rec a // a comment", {"rec", "a"}},
      {"rec a//b", {"rec", "a//b"}},
      {"rec a\x80" "b\xff" "c", {"rec", "a", "b", "c"}},
      {"rec\ta\x01" "b", {"rec", "a", "b"}},
      {"rec a\nb c", {"rec", "a"}},
      {"REC upper", {"REC", "upper"}},
  };
  for (const Case &c : cases) {
    calls.clear();
    COM_ExecuteString(c.line);
    ASSERT_EQ(calls.size(), 1u) << c.line;
    EXPECT_EQ(calls[0], c.args) << c.line;
  }
}

TEST_F(Command, ArgumentAccessors) {
  COM_ExecuteString("rec   first \"second word\" -Flag");
  // The argument text is the raw rest of the line: quotes and case are kept, and only the spaces
  // after the command name are gone.
  EXPECT_EQ(recordedargs, "first \"second word\" -Flag");
  EXPECT_EQ(COM_Argc(), 4u);
  EXPECT_STREQ(COM_Argv(4), "");
  // The largest size_t value would wrap to 0 in a check that adds one to the index. Any index past
  // the end has to give an empty string, not null.
  EXPECT_STREQ(COM_Argv(static_cast<size_t>(-1)), "");
  // The search ignores case and returns the word's index, here 3. Zero can mean "not found"
  // because word 0 is left out of the search.
  EXPECT_EQ(COM_CheckParm("-flag"), 3u);
  EXPECT_EQ(COM_CheckParm("rec"), 0u);  // the command name is not searched
  EXPECT_EQ(COM_CheckParm("missing"), 0u);

  COM_ExecuteString("rec");
  EXPECT_EQ(recordedargs, "<null>");
}

TEST_F(Command, OnlyTheFirstEightyWordsAreKept) {
  std::string line = "rec";
  for (int i = 1; i <= 100; i++) line += " w" + std::to_string(i);
  COM_ExecuteString(line.c_str());
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), MAX_ARGS);
  // The command name is word 0, so 80 kept words end at w79, and w80 to w100 are dropped without
  // failing the command.
  EXPECT_EQ(calls[0].back(), "w79");
}

TEST_F(Command, LongTokensAreCutWithoutOverrun) {
  const std::string word(3000, 'x');
  COM_ExecuteString(("rec " + word + " next").c_str());
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 3u);
  // The rest of an overlong word is thrown away, not turned into further words, so "next" is still
  // word 2.
  EXPECT_EQ(calls[0][1], std::string(COM_TOKEN_MAX - 1, 'x'));
  EXPECT_EQ(calls[0][2], "next");
}

TEST_F(Command, BufferSplitsLinesAtSemicolonsNewlinesAndStrayQuotes) {
  struct Case {
    const char *text;
    std::vector<Args> expected;
  };
  // A semicolon inside quotes belongs to the word, while outside them it ends the line just as \n
  // and \r do. Empty lines run nothing.
  const Case cases[] = {
      {"rec a;rec b", {{"rec", "a"}, {"rec", "b"}}},
      {"rec \"a;b\"", {{"rec", "a;b"}}},
      {"rec a\nrec b\rrec c", {{"rec", "a"}, {"rec", "b"}, {"rec", "c"}}},
      // A quote right after a letter ends the line and is lost.
      {"rec a\"rec b", {{"rec", "a"}, {"rec", "b"}}},
      // Lines are split before comments are seen.
      {"rec a // note;rec b", {{"rec", "a"}, {"rec", "b"}}},
      {"\"rec\" quoted", {{"rec", "quoted"}}},
      {";;\n\nrec x;", {{"rec", "x"}}},
  };
  for (const Case &c : cases) {
    calls.clear();
    Buffered(c.text);
    EXPECT_EQ(calls, c.expected) << c.text;
    // Without a wait, one run has to use up the buffer completely, including a last line that has
    // no newline.
    EXPECT_EQ(com_text.cursize, 0u);
  }
}

TEST_F(Command, ImmediateExecutionStopsAtAStrayQuote) {
  // Only "rec a" runs: the quote right after b drops that line and everything behind it. The
  // buffered path differs, as it runs the part before the quote and carries on after it.
  Immediate("rec a;rec b\"c;rec d");
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "a"}}));

  calls.clear();
  Immediate("\"rec\" ok;rec \"q;r\"");
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "ok"}, {"rec", "q;r"}}));

  // Immediate execution ignores waits and does not touch the buffer.
  calls.clear();
  COM_BufAddText("rec queued");
  Immediate("rec a;wait 5;rec b");
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "a"}, {"rec", "b"}}));
  // The queued text has no newline or terminator of its own to rely on, so it is compared by its
  // length in cursize.
  EXPECT_EQ(std::string(com_text.data, com_text.cursize), "rec queued");
}

TEST_F(Command, OverlongLinesAreRefusedWholeAndTheNextLineStillRuns) {
  // The line must not run in a shortened form either: a cut argument would show up in calls as an
  // extra "rec" entry.
  const std::string longline = "rec " + std::string(2000, 'y');
  std::string out = Buffered(longline + "\nrec after");
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "after"}}));
  EXPECT_NE(out.find("too long"), std::string::npos) << out;

  calls.clear();
  out = Immediate(longline + ";rec after");
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "after"}}));
  EXPECT_NE(out.find("too long"), std::string::npos) << out;

  // The longest line that fits still runs.
  calls.clear();
  // "rec " takes 4 characters and one more is held back from COM_LINE_SIZE. The argument is a
  // single word of the remaining length, so the check below also shows that the tokenizer does not
  // cut it.
  const std::string fits = "rec " + std::string(COM_LINE_SIZE - 1 - 4, 'z');
  Buffered(fits);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][1].size(), COM_LINE_SIZE - 1 - 4);
}

TEST_F(Command, WaitDelaysTheRestByCallsOfTheBufferRun) {
  struct Case {
    const char *text;
    int runsbefore;  // calls after the first before "rec b" runs
  };
  // For "wait 3", the run inside Buffered executes "rec a" and stops. The next two runs execute
  // nothing and the third reaches "rec b". A plain "wait" counts as 1, and 0 or less lets "rec b"
  // run in the first call.
  const Case cases[] = {
      {"rec a;wait;rec b", 1},
      {"rec a;wait 3;rec b", 3},
      {"rec a;wait 0;rec b", 0},
      {"rec a;wait -4;rec b", 0},  // a negative count does not stall the buffer
  };
  for (const Case &c : cases) {
    calls.clear();
    Buffered(c.text);
    ASSERT_GE(calls.size(), 1u) << c.text;
    for (int i = 0; i < c.runsbefore; i++) {
      EXPECT_EQ(calls.size(), 1u) << c.text << " call " << i;
      COM_BufExecute();
    }
    EXPECT_EQ(calls.size(), 2u) << c.text;
    EXPECT_EQ(com_wait, 0);
  }
}

TEST_F(Command, BufferRefusesTextThatWouldFillIt) {
  // Semicolons make empty lines, so the size is all that matters here. COM_BUF_SIZE - 1 bytes are
  // accepted and one byte more is refused, leaving the queued text as it was.
  const std::string most(COM_BUF_SIZE - 1, ';');
  const std::string out = consolecapture::CaptureStderr([&] {
    COM_BufAddText(most.c_str());
    EXPECT_EQ(com_text.cursize, COM_BUF_SIZE - 1);
    COM_BufAddText(";");
  });
  EXPECT_EQ(com_text.cursize, COM_BUF_SIZE - 1);
  EXPECT_NE(out.find("Command buffer full!\n"), std::string::npos);
}

TEST_F(Command, InsertedTextRunsAheadOfTheBuffer) {
  COM_BufAddText("rec later\n");
  COM_BufInsertText("rec first;wait 2;rec second");
  // COM_BufInsertText runs its text at once: "first" is recorded before the buffer has been run by
  // the test. The wait of 2 then holds back both the rest of the insertion and the older text for
  // two runs.
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "first"}}));
  // The rest of the inserted text stays ahead of what was waiting.
  COM_BufExecute();
  COM_BufExecute();
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "first"}, {"rec", "second"}, {"rec", "later"}}));
}

TEST_F(Command, InsertedTextThatCannotBeRestoredDoesNotStopTheProgram) {
  // The waiting text takes COM_BUF_SIZE - 191 bytes and about 511 bytes are left of the insertion
  // after its wait, so the two cannot share the buffer.
  const std::string waiting = "rec kept;" + std::string(COM_BUF_SIZE - 200, ';');
  COM_BufAddText(waiting.c_str());
  const std::string inserted = "wait 2;" + std::string(500, ';') + "rec dropped";
  const std::string out = consolecapture::CaptureStderr([&] { COM_BufInsertText(inserted.c_str()); });
  EXPECT_NE(out.find("Command buffer full!"), std::string::npos);
  // Two runs use up the wait, and the others give the waiting text time to finish. It survives,
  // while the rest of the insertion is lost with a message.
  for (int i = 0; i < 4; i++) COM_BufExecute();
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "kept"}}));
}

TEST_F(Command, AliasesExpandNewestFirst) {
  Buffered("alias greet rec hello there");
  Buffered("greet");
  // The unquoted semicolon ends the alias command, so GREET is a line of its own in the same run.
  // It finds the newer definition, whatever the case of the name.
  Buffered("alias greet rec newer;GREET");
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "hello", "there"}, {"rec", "newer"}}));

  calls.clear();
  // The quotes keep the semicolon in the alias body, so one name runs two commands. The body runs
  // ahead of what follows the alias in its line. The fixture does not remove aliases, so tests
  // have to choose names that do not clash.
  Buffered("alias both \"rec one; rec two\"");
  Buffered("both;rec three");
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "one"}, {"rec", "two"}, {"rec", "three"}}));

  EXPECT_EQ(Buffered("alias onlyname"),
            "alias <name> <command>: create a shortcut command that executes other command(s)\n");
}

TEST_F(Command, WaitsInsideAliasesDelayByTheirCount) {
  // The alias queues itself again behind a wait, so each buffer run records exactly one more call
  // instead of looping inside one run.
  Buffered("alias tick \"rec t; wait; tick\"");
  calls.clear();
  Buffered("tick");
  EXPECT_EQ(calls.size(), 1u);
  for (size_t i = 2; i <= 5; i++) {
    COM_BufExecute();
    EXPECT_EQ(calls.size(), i);
  }
  // "tick" never ends by itself. Its queued rest and wait count have to go before the next part
  // counts calls.
  VS_Clear(&com_text);
  com_wait = 0;

  Buffered("alias slow \"rec s1; wait 3; rec s2\"");
  calls.clear();
  // A wait inside an alias also holds back the caller's line: "rec after" comes only with s2, on
  // the third further run.
  Buffered("slow;rec after");
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "s1"}}));
  COM_BufExecute();
  COM_BufExecute();
  EXPECT_EQ(calls.size(), 1u);
  COM_BufExecute();
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "s1"}, {"rec", "s2"}, {"rec", "after"}}));
}

TEST_F(Command, SelfCallingAliasesStopAtTheDepthLimit) {
  struct Case {
    const char *setup;
    const char *trigger;
    // Upper bound of recorded calls. A chain of single calls is bounded by the depth, and "ping"
    // and "pong" share one count. "twice" doubles at every level, so depth alone would not bound
    // it and the total number of expansions is limited too.
    size_t mostcalls;
  };
  constexpr size_t depth = COM_MAX_ALIAS_DEPTH;
  const Case cases[] = {
      {"alias loop \"rec x; loop\"", "loop", depth + 1},
      {"alias ping \"rec p; pong\";alias pong \"rec q; ping\"", "ping", depth + 1},
      // Calling itself twice would otherwise mean 2^32 expansions.
      {"alias twice \"rec t; twice; twice\"", "twice", COM_MAX_ALIAS_EXPANSIONS + 1},
  };
  for (const Case &c : cases) {
    Buffered(c.setup);
    calls.clear();
    const std::string out = Buffered(c.trigger);
    // Equal first and last positions mean at most one warning. They are also equal when there is
    // none, so the next check is needed as well.
    EXPECT_EQ(out.find("too deeply"), out.rfind("too deeply")) << "warned more than once: " << c.setup;
    EXPECT_NE(out.find("too deeply"), std::string::npos) << c.setup << ": " << out;
    // The lower bound makes sure that the limit does not cut off aliases nested less deeply than
    // it allows.
    EXPECT_GE(calls.size(), depth - 1) << c.setup;
    EXPECT_LE(calls.size(), c.mostcalls) << c.setup;
  }
  // The command system works normally afterwards.
  calls.clear();
  Buffered("rec fine");
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "fine"}}));
}

TEST_F(Command, EchoAndUnknownCommands) {
  // Echo puts a space after every word, the last one included. Spaces between words are lost in
  // tokenizing, but those inside quotes stay.
  EXPECT_EQ(Buffered("echo hello   \"big world\""), "hello big world \n");
  EXPECT_EQ(Buffered("nosuchthing"), "");
  con_destlines = 100;
  EXPECT_EQ(Buffered("nosuchthing arg"), "Unknown command 'nosuchthing'\n");
}

TEST_F(Command, UsageTexts) {
  EXPECT_EQ(Buffered("exec"), "exec <filename>: run a script file\n");
  EXPECT_EQ(Buffered("exec a b c"), "exec <filename>: run a script file\n");
  EXPECT_EQ(Buffered("toggle"), "Toggle <cvar_name>: Toggle the value of a cvar\n");
  EXPECT_EQ(Buffered("cechoflags"), "cechoflags <flags>: set CEcho flags, prepend with 0x to use hexadecimal\n");
  EXPECT_EQ(Buffered("cechoduration"), "");
}

TEST_F(Command, ExecRunsAFileThroughTheBuffer) {
  char path[] = "/tmp/qvr2_exec_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The wait splits the file over two buffer runs. The write below leaves out the terminating zero
  // of the array.
  const char script[] = "rec one\nrec two;wait\nrec three";  // no newline at the end
  ASSERT_EQ(write(fd, script, sizeof script - 1), static_cast<ssize_t>(sizeof script - 1));
  close(fd);

  std::string out = Buffered(std::string("exec ") + path + ";rec after\n");
  EXPECT_EQ(out, std::string("executing ") + path + "\n");
  // "after" comes first because exec adds the file's text behind what is already queued; it does
  // not run it on the spot.
  EXPECT_EQ(calls, (std::vector<Args>{{"rec", "after"}, {"rec", "one"}, {"rec", "two"}}));
  COM_BufExecute();
  EXPECT_EQ(calls.back(), (Args{"rec", "three"}));

  EXPECT_EQ(Buffered(std::string("exec ") + path + " -silent"), "");
  std::remove(path);

  // "rec three" from the silent run is still queued in front of this command. The message can
  // appear only if that last line was closed, although the file has no newline at its end.
  EXPECT_EQ(Buffered(std::string("exec ") + path), std::string("couldn't execute file ") + path + "\n");
  EXPECT_EQ(Buffered(std::string("exec ") + path + " -NOERROR"), "");
}

TEST_F(Command, HelpListsAndDescribes) {
  static const CV_PossibleValue_t range[] = {{2, "MIN"}, {9, "MAX"}, {0, nullptr}};
  static const CV_PossibleValue_t list[] = {{0, "Low"}, {5, "Mid"}, {9, "High"}, {0, nullptr}};
  // Variables stay registered when the test ends, so they are static, and the flag keeps a
  // repeated run from registering them twice. A table whose first row is MIN is shown as a range,
  // any other as a list of rows.
  static consvar_t ranged = {"help_ranged", "3", CV_SAVE | CV_CALL | CV_CHEAT, range};
  static consvar_t listed = {"help_listed", "Mid", CV_NETVAR | CV_FLOAT, list};
  static consvar_t plain = {"help_plain", "17", 0};
  static consvar_t hidden = {"help_hidden", "1", CV_NOSHOWHELP};
  static bool registered = false;
  if (!registered) {
    registered = true;
    for (consvar_t *v : {&ranged, &listed, &plain, &hidden}) CV_RegisterVar(v);
  }

  EXPECT_EQ(Buffered("help help_ranged"),
            "Variable help_ranged:\n  flags :AUTOSAVE ACTION CHEAT \n  range from 2 to 9\n Current value: 3\n");
  EXPECT_EQ(Buffered("help help_listed"),
            "Variable help_listed:\n  flags :FLOAT NETVAR \n  possible value : help_listed\n"
            "    0  : Low\n    5  : Mid\n    9  : High\n Current value: Mid\n");
  // A value that no row holds (set behind the table's back) is shown as a
  // number after the rows.
  listed.value = 4;
  EXPECT_EQ(Buffered("help help_listed"),
            "Variable help_listed:\n  flags :FLOAT NETVAR \n  possible value : help_listed\n"
            "    0  : Low\n    5  : Mid\n    9  : High\n Current value: 4\n");
  // Puts the number back in step with the string "Mid", which the direct write had left unchanged.
  listed.value = 5;
  EXPECT_EQ(Buffered("help help_plain"), "Variable help_plain:\n  flags :\n Current value: 17\n");
  EXPECT_EQ(Buffered("help echo"), "No help for this command/variable\n");

  const std::string all = Buffered("help");
  EXPECT_NE(all.find("Commands\n"), std::string::npos);
  EXPECT_NE(all.find("toggle "), std::string::npos);
  EXPECT_NE(all.find("help_plain "), std::string::npos);
  EXPECT_EQ(all.find("help_hidden"), std::string::npos);
  EXPECT_NE(all.find("Read help file for more or type help <command or variable>\n"), std::string::npos);
}

TEST_F(Command, ToggleStepsOnlyBooleanVariables) {
  static consvar_t onoff = {"toggle_onoff", "Off", 0, CV_OnOff};
  static consvar_t yesno = {"toggle_yesno", "Yes", 0, CV_YesNo};
  static consvar_t number = {"toggle_number", "1", 0};
  static bool registered = false;
  if (!registered) {
    registered = true;
    for (consvar_t *v : {&onoff, &yesno, &number}) CV_RegisterVar(v);
  }
  // The variables keep their values between repeated runs, so the starting point is set
  // explicitly.
  CV_Set(&onoff, "Off");
  CV_Set(&yesno, "Yes");

  EXPECT_EQ(Buffered("toggle toggle_onoff"), "toggle_onoff set to On\n");
  EXPECT_EQ(onoff.value, 1);
  EXPECT_EQ(Buffered("toggle toggle_onoff"), "toggle_onoff set to Off\n");
  EXPECT_EQ(Buffered("toggle toggle_yesno"), "toggle_yesno set to No\n");
  EXPECT_FALSE(yesno.flags & CV_SHOWMODIFONETIME);

  // What counts is the table of possible values, not the value: this variable holds 1 but has
  // neither CV_OnOff nor CV_YesNo.
  EXPECT_EQ(Buffered("toggle toggle_number"), "NOTICE: toggle_number is not a boolean value\n");
  EXPECT_EQ(number.value, 1);
  EXPECT_EQ(Buffered("toggle nothing_here"), "NOTICE: nothing_here is not a cvar\n");
}

TEST_F(Command, VariablesAreShownAndSetByName) {
  static consvar_t var = {"cmd_shown", "abc", 0};
  static bool registered = false;
  if (!registered) {
    registered = true;
    CV_RegisterVar(&var);
  }
  CV_Set(&var, "abc");
  // Clears the mark that an earlier set may have left. Showing the variable must keep it at 0, and
  // setting it must make it 1.
  var.changed = 0;
  EXPECT_EQ(Buffered("cmd_shown"), "\"cmd_shown\" is \"abc\" default is \"abc\"\n");
  EXPECT_EQ(var.changed, 0);
  Buffered("CMD_SHOWN \"new value\"");
  EXPECT_STREQ(var.string, "new value");
  EXPECT_EQ(var.changed, 1);
}

TEST_F(Command, RegistrationAndCompletion) {
  static const char *const names[] = {"compl_alpha", "compl_beta", "Compl_gamma"};
  static bool registered = false;
  if (!registered) {
    registered = true;
    for (const char *n : names) COM_AddCommand(n, Record_f);
  }
  EXPECT_TRUE(COM_Exists("COMPL_ALPHA"));
  // Newest first, case-sensitive prefix.
  EXPECT_STREQ(COM_CompleteCommand("compl_", 0), "compl_beta");
  EXPECT_STREQ(COM_CompleteCommand("compl_", 1), "compl_alpha");
  EXPECT_EQ(COM_CompleteCommand("compl_", 2), nullptr);
  EXPECT_EQ(COM_CompleteCommand("", 0), nullptr);

  static consvar_t clash = {"lua_clash_var", "1", 0};
  static bool clashreg = false;
  if (!clashreg) {
    clashreg = true;
    CV_RegisterVar(&clash);
  }
  // Three results are told apart: -1 when a variable has the name, 1 when a command already has
  // it, 0 when the command is new.
  EXPECT_EQ(COM_AddLuaCommand("lua_clash_var"), -1);
  EXPECT_EQ(COM_AddLuaCommand("compl_alpha"), 1);
  static const char *const luaname = "lua_newcmd";
  if (!COM_Exists(luaname)) {
    EXPECT_EQ(COM_AddLuaCommand(luaname), 0);
  }
  EXPECT_EQ(COM_AddLuaCommand(luaname), 1);
}

using CommandDeathTest = Command;

// EXPECT_DEATH runs its statement in a child process. "death_varname" is therefore registered only
// there and the parent's lists stay unchanged. "ECHO" collides with the built-in "echo" because
// names are compared without case.
TEST_F(CommandDeathTest, DuplicateRegistrationsAreFatal) {
  EXPECT_DEATH(COM_AddCommand("ECHO", Record_f), "Command ECHO already exists");
  static consvar_t var = {"death_varname", "x", 0};
  EXPECT_DEATH(
      {
        CV_RegisterVar(&var);
        COM_AddCommand("death_varname", Record_f);
      },
      "death_varname is a variable name");
}

TEST_F(CommandDeathTest, TextBufferOverflow) {
  vsbuf_t buf;
  VS_Alloc(&buf, 16);
  // Small requests are raised to 256 bytes, so the 250 written below leave room for 6 and a
  // request for 10 is too much.
  EXPECT_EQ(buf.maxsize, 256u);
  VS_Write(&buf, std::string(250, 'a').data(), 250);
  EXPECT_DEATH(VS_GetSpace(&buf, 10), "overflow 111");

  buf.allowoverflow = true;
  char *p = nullptr;
  EXPECT_EQ(consolecapture::CaptureStderr([&] { p = static_cast<char *>(VS_GetSpace(&buf, 10)); }),
            "VS buffer overflow");
  EXPECT_TRUE(buf.overflowed);
  // With overflow allowed, the old content is dropped and the space is handed out from the start,
  // so cursize is 10 and not 260. A request for 300 exceeds even the empty buffer and stays fatal.
  EXPECT_EQ(p, buf.data);
  EXPECT_EQ(buf.cursize, 10u);
  EXPECT_DEATH(VS_GetSpace(&buf, 300), "overflow l300 112");
}

}  // namespace
