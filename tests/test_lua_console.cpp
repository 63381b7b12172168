// Scripts' console commands and variables on MAP01: adding and typing
// commands, the net command they travel as (sent and received, with
// hostile payloads), registering variables with their change functions,
// the text scripts may give to the command buffer, and printing to one
// player.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "g_spawn.h"
#include "level_harness.h"
#include "lua_harness.h"
#include "lua_script.h"

namespace {

using consolecapture::Capture;

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Runs the line at once, so its output and anything it put into localtextcmd can be checked as
// soon as this returns.
std::string Type(const std::string &line) {
  return Capture([&] { COM_ImmedExecute(line.c_str()); });
}

// Runs a statement; what it printed, then its error (if any) after "error: ".
std::string Script(const std::string &code) {
  // Capture returns only printed text, so the error leaves the lambda through this reference.
  // Joining the two lets one Contains look for either.
  std::string error;
  std::string out = Capture([&] { error = lua::Exec(code); });
  if (!error.empty()) out += "error: " + error;
  return out;
}

// Works on the engine's global state: SetUp puts two players into a level and empties the outgoing
// net commands, and TearDown undoes what PlainClient and the tests change. Script commands and
// variables are not removed, so tests use names of their own.
class LuaConsole : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here
    // before the players are spawned.
    if (IsSkipped()) return;
    // The engine's commands are registered once for the whole process, not once for each test.
    static bool registered = false;
    if (!registered) {
      registered = true;
      COM_Init();
      D_RegisterServerCommands();
      D_RegisterClientCommands();
    }
    gamestate = GS_LEVEL;
    consoleplayer = 0;
    playeringame[0] = playeringame[1] = true;
    std::strcpy(player_names[1], "Guest");
    G_SpawnPlayer(0, false);
    G_SpawnPlayer(1, false);
    // Byte 0 of localtextcmd counts the bytes waiting to be sent, and they start at byte 1. Zero
    // means nothing is waiting, which lets a test read everything there as its own.
    localtextcmd[0] = 0;
    lua::Eval("1");  // the script state exists before any output is captured
  }
  void TearDown() override {
    netgame = multiplayer = false;
    server = true;
    serverplayer = 0;
    adminplayer = -1;
    localtextcmd[0] = 0;
    playeringame[1] = false;
    gamestate = GS_NONE;
  }

  // A network game seen from a plain client: player 0 is this machine's,
  // player 1 the server's.
  static void PlainClient() {
    netgame = multiplayer = true;
    server = false;
    serverplayer = 1;
    adminplayer = -1;
  }
};

// ---- Commands

TEST_F(LuaConsole, ACommandRunsWithTheConsolePlayerAndItsArgumentsAsStrings) {
  // The mixed-case name is stored as "hello" and found again when typed as HELLO. The quoted "b c"
  // stays one argument, and 12 arrives as a string, which the type at the end of the output shows.
  const std::string added = Script(
      "COM_AddCommand('HeLLo', function(p, ...) print(tostring(p == players[0]) .. ':' .. "
      "table.concat({...}, ',') .. ':' .. type(select(1, ...))) end)");
  EXPECT_TRUE(Contains(added, "Added command \"hello\"")) << added;
  EXPECT_TRUE(Contains(Type("HELLO a 12 \"b c\""), "true:a,12,b c:string"));
  // Adding it again replaces its function.
  EXPECT_TRUE(Contains(Script("COM_AddCommand('hello', function(p) print('second') end)"), "Replaced command \"hello\""));
  EXPECT_TRUE(Contains(Type("hello"), "second"));
  // A failing command is a warning.
  Script("COM_AddCommand('failing', function(p) error('boom') end)");
  EXPECT_TRUE(Contains(Type("failing"), "boom"));
}

TEST_F(LuaConsole, EngineCommandsAndVariablesCannotBeTakenOver) {
  Script("CV_RegisterVar({name = 'takenvar', defaultvalue = '0'})");
  // "takenvar" is the script variable registered just above, so script variables block a command
  // name as well. "Quit" shows that letter case does not help, and the message repeats the name as
  // the script wrote it.
  for (const char *name : {"login", "password", "exec", "Quit", "map", "takenvar"}) {
    SCOPED_TRACE(name);
    const std::string out = Script(std::string("COM_AddCommand('") + name + "', function() print('stolen') end)");
    EXPECT_TRUE(Contains(out, std::string("Couldn't add a new console command \"") + name + "\"")) << out;
  }
  // "login" still is the engine's own.
  EXPECT_FALSE(Contains(Type("login x"), "stolen"));
}

TEST_F(LuaConsole, SecondPlayerCommandsNeedASplitScreen) {
  Script("COM_AddCommand('second', function(p) print('ran for second') end, 2)");
  // The 2 given to COM_AddCommand marks a command for the second player, who has no console here
  // without a split screen.
  splitscreen = false;
  EXPECT_FALSE(Contains(Type("second"), "ran for"));
}

// ---- The net command, sent

TEST_F(LuaConsole, InANetGameATypedCommandIsSentNotRun) {
  Script("COM_AddCommand('netecho', function(p, a) print('ran ' .. a) end)");
  PlainClient();
  const std::string out = Type("netecho hi there");
  EXPECT_FALSE(Contains(out, "ran")) << out;
  const std::vector<UINT8> sent(localtextcmd + 1, localtextcmd + 1 + localtextcmd[0]);
  // The form on the wire: the command's id, the number of strings including the name, then each
  // string with a closing zero. "netecho hi there" makes three strings, and the arguments stay
  // separate.
  const std::vector<UINT8> want = {XD_LUACMD, 3, 'n', 'e', 't', 'e', 'c', 'h', 'o', 0, 'h', 'i', 0,
                                   't',       'h', 'e', 'r', 'e', 0};
  EXPECT_EQ(sent, want);
}

TEST_F(LuaConsole, AnAdminCommandFromAPlainClientIsRefusedAndNotSent) {
  Script("COM_AddCommand('adminonly', function(p) print('admin ran') end, 1)");
  PlainClient();
  const std::string out = Type("adminonly");
  EXPECT_TRUE(Contains(out, "Only the server or a remote admin can use this.")) << out;
  // The refusal has to come before anything is queued, so the count is still zero.
  EXPECT_EQ(localtextcmd[0], 0);
  // The remote administrator may.
  adminplayer = 0;
  Type("adminonly");
  EXPECT_GT(localtextcmd[0], 0);
}

TEST_F(LuaConsole, ACommandTooLongForTheTicIsNotSent) {
  Script("COM_AddCommand('longarg', function(p, a) end)");
  PlainClient();
  // The whole command is dropped when it does not fit; no shortened part of it is queued.
  const std::string out = Type("longarg " + std::string(300, 'x'));
  EXPECT_TRUE(Contains(out, "too long")) << out;
  EXPECT_EQ(localtextcmd[0], 0);
  // What fits goes whole.
  Type("longarg " + std::string(200, 'x'));
  // The id and the count take one byte each, "longarg" with its zero 8, and the 200 characters
  // with theirs 201, so 211 bytes in all.
  EXPECT_EQ(localtextcmd[0], 1 + 1 + 8 + 201);
}

// ---- The net command, received

struct received_t {
  const char *name;
  std::vector<UINT8> payload;
  INT32 sender;
  const char *printed;  // part of the output
  bool consumed;        // the payload is read whole
};

// argc replaces the true number of strings when it is not negative, which makes a payload whose
// count is a lie: {"recv", "x"} with 3 announces a string that is not there.
std::vector<UINT8> Payload(std::initializer_list<std::string> strings, int argc = -1) {
  std::vector<UINT8> p{static_cast<UINT8>(argc < 0 ? strings.size() : argc)};
  for (const std::string &s : strings) {
    p.insert(p.end(), s.begin(), s.end());
    // A string of 255 bytes fills the longest length the reader accepts, so it goes without a
    // closing zero, as the case with the full argument expects.
    if (s.size() < 255) p.push_back(0);
  }
  return p;
}

TEST_F(LuaConsole, ReceivedCommandsRunOrAreIllegal) {
  Script("COM_AddCommand('recv', function(p, a, b) print('recv by ' .. tostring(p == players[0]) .. ' ' .. tostring(a) .. ' ' .. "
      "tostring(b and #b)) end)");
  Script("COM_AddCommand('recvadmin', function(p) print('admin ran') end, true)");
  // Sender 1 is now the server and sender 0 an ordinary player, with no remote administrator. The
  // two "recvadmin" rows differ only in that sender.
  serverplayer = 1;
  adminplayer = -1;
  const std::string full(255, 'y');
  const received_t cases[] = {
      {"a plain command", Payload({"RECV", "x"}), 0, "recv by true x nil", true},
      {"an unended 255-byte argument", Payload({"recv", "x", full}), 0, "recv by true x 255", true},
      {"an unknown command", Payload({"nosuchcommand", "x"}), 0, "Illegal lua command received from", true},
      {"no name", Payload({}), 0, "Illegal lua command received from", true},
      {"admin-only from a player", Payload({"recvadmin"}), 0, "Illegal lua command received from", true},
      {"admin-only from the server", Payload({"recvadmin"}), 1, "admin ran", true},
      {"a count beyond the strings", Payload({"recv", "x"}, 3), 0, "Malformed lua command received from", false},
      {"a name without its end", {1, 'r', 'e', 'c', 'v'}, 0, "Malformed lua command received from", false},
      {"nothing at all", {}, 0, "Malformed lua command received from", false},
  };
  for (const received_t &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UINT8> area = c.payload;
    const size_t size = area.size();
    area.resize(size + 300, 0xEE);  // what follows the area is never read
    // Taken after the resize, which may move the bytes. The end passed on is still the original
    // size, so the 300 filler bytes lie outside the payload.
    UINT8 *p = area.data();
    const std::string out = Capture([&] { Got_Luacmd(&p, area.data() + size, c.sender); });
    EXPECT_TRUE(Contains(out, c.printed)) << out;
    // A well-formed command must be read to its last byte even when it is refused, or whatever
    // follows it would be read from the wrong place. For malformed ones the position is not
    // checked.
    if (c.consumed) EXPECT_EQ(p, area.data() + size);
  }
}

TEST_F(LuaConsole, AnIllegalCommandOnTheServerKicksItsSender) {
  std::vector<UINT8> payload = Payload({"nosuchcommand"});
  UINT8 *p = payload.data();
  const std::string out = Capture([&] { Got_Luacmd(&p, payload.data() + payload.size(), 1); });
  EXPECT_TRUE(Contains(out, "Illegal lua command received from Guest")) << out;
  // The server answers by queueing a kick for player 1, the sender, with the reason code behind
  // the number.
  const std::vector<UINT8> kick = {XD_KICK, 1, KICK_SYNCHFAILURE};
  EXPECT_EQ(std::vector<UINT8>(localtextcmd + 1, localtextcmd + 1 + localtextcmd[0]), kick);
}

// ---- Variables

TEST_F(LuaConsole, AVariableRunsItsFunctionWithTheNewValue) {
  // The fields may be given by position: name, default, flags, possible values, function. With
  // CV_CALL and no CV_NOINIT the function already runs at registration, hence "now 3". rawset
  // makes the variable a global that the later Eval can reach.
  const std::string out = Script(
      "local v = CV_RegisterVar({'luavar', '3', CV_CALL, CV_Unsigned, function(var) print('now ' .. var.value) "
      "end})\nrawset(_G, 'luavar', v)");
  EXPECT_TRUE(Contains(out, "now 3")) << out;
  EXPECT_TRUE(Contains(Type("luavar 7"), "now 7"));
  EXPECT_EQ(lua::Eval("luavar.name, luavar.defaultvalue, luavar.value, luavar.string, luavar.flags & CV_CALL"),
            "luavar\t3\t7\t7\t2");
  // The variable's fields are read-only for scripts: the assignment is an error, and the engine's
  // value is still the typed 7.
  EXPECT_TRUE(Contains(Script("luavar.value = 1"), "error:"));
  ASSERT_NE(CV_FindVar("luavar"), nullptr);
  EXPECT_EQ(CV_FindVar("luavar")->value, 7);
}

TEST_F(LuaConsole, TheChangeFunctionCountsWhateverTheKeyOrder) {
  // "func" before "flags", keys in any letter case.
  Script("CV_RegisterVar({func = function(v) print('early ' .. v.value) end, NAME = 'orderedvar', "
      "DefaultValue = '1', FLAGS = CV_CALL|CV_NOINIT})");
  EXPECT_TRUE(Contains(Type("orderedvar 4"), "early 4"));
  // Without CV_CALL the function is ignored.
  Script("CV_RegisterVar({name = 'quietvar', defaultvalue = '1', func = function(v) print('should not run') end})");
  EXPECT_FALSE(Contains(Type("quietvar 4"), "should not run"));
  ASSERT_NE(CV_FindVar("quietvar"), nullptr);
  EXPECT_EQ(CV_FindVar("quietvar")->value, 4);
}

TEST_F(LuaConsole, ACustomRangeHoldsItsValues) {
  // MIN and MAX make a range instead of a list of names. Values outside are moved to the nearer
  // end: 20 becomes 9 and -3 becomes 0.
  Script("CV_RegisterVar({name = 'rangevar', defaultvalue = '5', PossibleValue = {MAX = 9, MIN = 0}})");
  consvar_t *var = CV_FindVar("rangevar");
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->value, 5);
  Type("rangevar 20");
  EXPECT_EQ(var->value, 9);
  Type("rangevar -3");
  EXPECT_EQ(var->value, 0);
}

TEST_F(LuaConsole, ADuplicateNameIsRefusedAndTheFirstVariableStays) {
  Script("CV_RegisterVar({name = 'dupvar', defaultvalue = '1'})");
  const std::string out = Script("CV_RegisterVar({name = 'dupvar', defaultvalue = '2'})");
  EXPECT_TRUE(Contains(out, "Variable dupvar is already defined")) << out;
  Script("CV_RegisterVar({name = 'DUPVAR', defaultvalue = '2'})");
  // Forces a collection while the refused registrations are garbage, so that the checks below show
  // the first variable outliving them.
  Script("collectgarbage()");
  Type("dupvar 5");
  ASSERT_NE(CV_FindVar("dupvar"), nullptr);
  EXPECT_EQ(CV_FindVar("dupvar")->value, 5);
  EXPECT_STREQ(CV_FindVar("dupvar")->defaultvalue, "1");
}

TEST_F(LuaConsole, BadRegistrationsAreScriptErrors) {
  // table is script source placed between the parentheses of CV_RegisterVar, and error is a part
  // of the message it must give.
  const struct {
    const char *name;
    const char *table;
    const char *error;
  } cases[] = {
      {"a line break", "{name = 'x\\nquit', defaultvalue = '1'}", "letters, digits or '_'"},
      {"a command separator", "{name = 'a;b', defaultvalue = '1'}", "letters, digits or '_'"},
      {"100 characters", "{name = string.rep('n', 100), defaultvalue = '1'}", "letters, digits or '_'"},
      {"no name", "{defaultvalue = '1'}", "a name and a default value"},
      {"no default", "{name = 'nodefault'}", "a name and a default value"},
      {"a command's name", "{name = 'exec', defaultvalue = '1'}", "exec is a command name"},
      {"a default outside the list", "{name = 'badonoff', defaultvalue = 'maybe', PossibleValue = CV_OnOff}",
       "is not a possible value"},
      {"an empty list", "{name = 'emptylist', defaultvalue = '1', PossibleValue = {}}", "string=integer"},
      {"a list of numbers", "{name = 'numlist', defaultvalue = '1', PossibleValue = {1, 2}}", "string=integer"},
      {"flags as text", "{name = 'textflags', defaultvalue = '1', flags = 'x'}",
       "bad value for 'flags' in table passed to 'CV_RegisterVar' (number expected, got string)"},
      {"a boolean list", "{name = 'badptr', defaultvalue = '1', PossibleValue = CV_OnOff == nil}",
       "bad value for 'PossibleValue'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Script(std::string("CV_RegisterVar(") + c.table + ")");
    EXPECT_TRUE(Contains(out, c.error)) << out;
  }
  // A refused registration must leave nothing behind. The line break is a real one here, while in
  // the table above the script's own parser makes it from \n.
  for (const char *name : {"x\nquit", "a;b", "nodefault", "badonoff", "emptylist", "numlist"})
    EXPECT_EQ(CV_FindVar(name), nullptr) << name;
}

TEST_F(LuaConsole, ANetIdCollisionIsAScriptError) {
  // The two names sum to the same net id.
  Script("CV_RegisterVar({name = 'luanet_ad', defaultvalue = '1', flags = CV_NETVAR})");
  const std::string out = Script("CV_RegisterVar({name = 'luanet_xQ', defaultvalue = '1', flags = CV_NETVAR})");
  EXPECT_TRUE(Contains(out, "have same netid")) << out;
  // The later variable loses and is not registered at all, while the first keeps its net id.
  EXPECT_EQ(CV_FindVar("luanet_xQ"), nullptr);
  EXPECT_NE(CV_FindVar("luanet_ad"), nullptr);
}

// Scripts load while the program starts, before the engine has registered
// everything: what a script took gives way to the engine's own.
TEST_F(LuaConsole, TheEnginesOwnCommandsAndVariablesTakePrecedence) {
  Script("CV_RegisterVar({name = 'laterengine', defaultvalue = '1', flags = CV_NETVAR})");
  Script("CV_RegisterVar({name = 'luanet_qd', defaultvalue = '1', flags = CV_NETVAR})");
  Script("COM_AddCommand('laterenginecmd', function() print('script ran') end)");
  Script("COM_AddCommand('laterenginevar', function() print('script ran') end)");
  // Static because the engine keeps the address of a registered variable, as the comparisons with
  // &samename show; these have to outlive the test.
  static consvar_t samename{"laterengine", "5", CV_NETVAR};
  static consvar_t commandname{"laterenginevar", "7", 0};
  static consvar_t samenetid{"luanet_Zw", "6", CV_NETVAR};  // sums to the same net id
  // Also static so that the command's lambda can set it without a capture, which lets it be passed
  // as a plain function.
  static bool ran = false;
  const std::string out = Capture([] {
    CV_RegisterVar(&samename);
    CV_RegisterVar(&samenetid);
    CV_RegisterVar(&commandname);
    COM_AddCommand("laterenginecmd", [] { ran = true; });
  });
  EXPECT_EQ(CV_FindVar("laterengine"), &samename);
  EXPECT_EQ(CV_FindNetVar(samenetid.netid), &samenetid);
  // The clash is only in the net id, not in the name, yet the script's variable is removed all the
  // same.
  EXPECT_EQ(CV_FindVar("luanet_qd"), nullptr);
  EXPECT_TRUE(Contains(out, "The script variable laterengine gives way to the game's own")) << out;
  EXPECT_TRUE(Contains(out, "The script command laterenginecmd gives way to the game's own")) << out;
  EXPECT_FALSE(Contains(Type("laterenginecmd"), "script ran"));
  // A new engine variable also displaces a script command of that name, so typing it now sets the
  // value.
  EXPECT_EQ(CV_FindVar("laterenginevar"), &commandname);
  EXPECT_FALSE(Contains(Type("laterenginevar 9"), "script ran"));
  EXPECT_EQ(commandname.value, 9);
  EXPECT_TRUE(ran);
}

// ---- The command buffer and printing

TEST_F(LuaConsole, ScriptsMayNotRunFileConfigNetworkOrQuitCommands) {
  // A forbidden command is found at the start, after a semicolon, after a line break, behind
  // blanks, in any letter case and after an unpaired quote.
  for (const char *text : {"exec x", "quit", "login y", "echo a; quit", "echo a\nbind x y", "  ALIAS a b",
                           "echo a\"quit", "password p", "addfile x.wad"}) {
    SCOPED_TRACE(text);
    const size_t before = com_text.cursize;
    std::string code = "COM_BufAddText(players[0], ";
    code += '"';
    // Writes the text as a script string literal: a line break turns into \n and a quote into \",
    // and everything else is copied.
    for (const char *c = text; *c; c++) code += *c == '\n' ? std::string("\\n") : *c == '"' ? "\\\"" : std::string(1, *c);
    code += "\")";
    const std::string out = Script(code);
    EXPECT_TRUE(Contains(out, "Scripts may not run")) << out;
    // The text is refused as a whole: for "echo a; quit" not even the echo reaches the buffer.
    EXPECT_EQ(com_text.cursize, before);
  }
  EXPECT_TRUE(Contains(Script("COM_BufInsertText(players[0], 'echo inserted')"), "inserted"));
  // Text for another player's machine does nothing here.
  EXPECT_FALSE(Contains(Script("COM_BufInsertText(players[1], 'echo elsewhere')"), "elsewhere"));
  EXPECT_TRUE(Contains(Script("COM_BufAddText(players[0])"), "COM_BufAddText requires two arguments"));
}

TEST_F(LuaConsole, PrintingReachesOnlyThatPlayersConsole) {
  // Each value after the player goes on a line of its own, and nil is printed as text.
  EXPECT_EQ(Script("CONS_Printf(players[0], 'a', 1, nil)"), "a\n1\nnil\n");
  EXPECT_EQ(Script("CONS_Printf(players[1], 'not here')"), "");
  EXPECT_TRUE(Contains(Script("CONS_Printf(players[0])"), "CONS_Printf requires at least two arguments"));
}

}  // namespace
