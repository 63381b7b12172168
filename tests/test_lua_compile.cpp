// Compiling script text: the dialect's lexical and syntax errors with their
// messages, limits on nesting and size, and what a few constructs compile to
// when run.

#include <gtest/gtest.h>

#include <string>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

// One interpreter with the standard libraries, open for as long as the object lives. compile_error
// and run each make their own, so a global set by one source cannot show up in the next case. The
// destructor closes L, so keep it a local and do not copy it.
struct State {
  lua_State *L = luaL_newstate();
  State() { luaL_openlibs(L); }
  ~State() { lua_close(L); }
};

// The message of a failed compilation, or a note that it compiled.
std::string compile_error(const std::string &source) {
  State s;
  // The "=" tells Lua to use the rest of the name as it stands, which is why the expected messages
  // start with "t:1:".
  int status = luaL_loadbuffer(s.L, source.data(), source.size(), "=t");
  if (status == 0) return "(compiled)";
  // Copied into a std::string because the characters belong to the Lua state, which s closes on
  // return.
  std::string msg = lua_tostring(s.L, -1);
  // Only a syntax error is returned bare. Any other status, such as running out of memory, adds
  // its number to the text, so the exact comparisons in the tables fail and show why.
  if (status != LUA_ERRSYNTAX) msg += " (status " + std::to_string(status) + ")";
  return msg;
}

// Runs a chunk and joins the text of its results with blanks.
std::string run(const std::string &source) {
  State s;
  // lua_pcall is reached only if loading succeeded. Either failure leaves its message on top of
  // the stack, so compile and run-time errors come back in the same "error: " form.
  if (luaL_loadbuffer(s.L, source.data(), source.size(), "=t") != 0 || lua_pcall(s.L, 0, LUA_MULTRET, 0) != 0)
    return std::string("error: ") + lua_tostring(s.L, -1);
  std::string out;
  // The state is new, so the results are slots 1 to the top. Each pass pops what it pushed, which
  // keeps lua_gettop steady.
  for (int i = 1; i <= lua_gettop(s.L); i++) {
    // The script's tostring also gives text for nil and booleans, where lua_tostring would return
    // a null pointer; a nil result therefore reads "nil", as in "3 nil".
    lua_getglobal(s.L, "tostring");
    lua_pushvalue(s.L, i);
    lua_call(s.L, 1, 1);
    if (i > 1) out += ' ';
    out += lua_tostring(s.L, -1);
    lua_pop(s.L, 1);
  }
  return out;
}

std::string repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// RunsWhatItCompiles uses the same pair, but there message holds the text that run returns, which
// is an error only in some rows.
struct ErrorCase {
  const char *source;
  const char *message;
};

TEST(LuaCompile, LexicalErrors) {
  const ErrorCase cases[] = {
    {"x = 1.5", "t:1: malformed number near '1.5'"},
    {"x = 1e3", "t:1: malformed number near '1e3'"},
    {"x = .5", "t:1: malformed number near '.5'"},
    {"x = 0x", "t:1: malformed number near '0x'"},
    {"x = 12abc", "t:1: malformed number near '12abc'"},
    {"x = 'ab", "t:1: unfinished string near '<eof>'"},
    {"x = \"ab\nc\"", "t:1: unfinished string near '\"ab'"},
    {"x = 'ab\\", "t:1: unfinished string near '<eof>'"},
    {"x = 'a\\300'", "t:1: escape sequence too large near ''a'"},
    {"x = '\\x4'", "t:1: escape sequence wrong size (2 or 4 digits) near '''"},
    {"x = 'a\\x123'", "t:1: escape sequence wrong size (2 or 4 digits) near ''a'"},
    {"x = 'a\\x12345'", "t:1: escape sequence wrong size (2 or 4 digits) near ''a'"},
    {"x = '\\xg'", "t:1: escape sequence wrong size (2 or 4 digits) near '''"},
    {"x = 'b\\u00e'", "t:1: escape sequence wrong size (4 or 6 digits) near ''b'"},
    {"x = 'b\\u00e90'", "t:1: escape sequence wrong size (4 or 6 digits) near ''b'"},
    {"x = 'b\\u00000041'", "t:1: escape sequence wrong size (4 or 6 digits) near ''b'"},
    {"x = 'b\\u200000'", "t:1: escape sequence too large near ''b'"},
    {"x = 1 /* open", "t:1: unterminated long comment near '<eof>'"},
    {"x = 1 /* a\n*/ y = = 2", "t:2: unexpected symbol near '='"},
    {"x = 1 /*/ y = = 2", "t:1: unterminated long comment near '<eof>'"},
    {"x = 1 /**/ y = = 2", "t:1: unexpected symbol near '='"},
    {"x = 1 // c\n/* a\nb */\ny = = 2", "t:4: unexpected symbol near '='"},
    {"/*\r\n\r\n\n\r*/ x = = 1", "t:4: unexpected symbol near '='"},
    {"x = [==[ abc", "t:1: unfinished long string near '<eof>'"},
    {"--[[ abc", "t:1: unfinished long comment near '<eof>'"},
    {"x = [=a", "t:1: invalid long string delimiter near '[='"},
    {"x = [[ [[ ]]", "t:1: nesting of [[...]] is deprecated near '['"},
    {"x = a < < 2", "t:1: unexpected symbol near '<'"},
    {"x = \\", "t:1: unexpected symbol near '\\'"},
    {"x = 1 \\ 2", "t:1: unexpected symbol near '\\'"},
    {"local a = 1 a != b", "t:1: '=' expected near '~='"},
    {"local a = 1 a ~= b", "t:1: '=' expected near '~='"},
    {"x = 1 !x = 2", "t:1: unexpected symbol near '~'"},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(compile_error(c.source), c.message);
  }
}

TEST(LuaCompile, SyntaxErrorsOfTheDialect) {
  // A function body starts without any enclosing loop, so a continue inside it fails even when the
  // function is written inside a while. The number after break must lie between 1 and the count of
  // open loops: 0 fails, and 3 fails inside two loops. "x = $0" is the one row that compiles.
  const ErrorCase cases[] = {
    {"continue", "t:1: no loop to continue near '<eof>'"},
    {"if x then continue end", "t:1: no loop to continue near 'end'"},
    {"f = function() continue end", "t:1: no loop to continue near 'end'"},
    {"while x do f = function() continue end end", "t:1: no loop to continue near 'end'"},
    {"while x do continue x = 1 end", "t:1: 'end' expected near 'x'"},
    {"break", "t:1: no loop to break near '<eof>'"},
    {"while x do break 2 end", "t:1: no loop to break near '2'"},
    {"for i = 1, 2 do break 0 end", "t:1: no loop to break near '0'"},
    {"for i = 1, 3 do for j = 1, 3 do break 3 end end", "t:1: no loop to break near '3'"},
    {"local x = $", "t:1: pseudo-variable out of range or not in assignment near '$'"},
    {"x = $2", "t:1: pseudo-variable out of range or not in assignment near '$'"},
    {"x, y = $3, 1", "t:1: pseudo-variable out of range or not in assignment near '$'"},
    {"x = 1, $", "t:1: pseudo-variable out of range or not in assignment near '$'"},
    {"t[$] = 1", "t:1: pseudo-variable out of range or not in assignment near '$'"},
    {"f($)", "t:1: pseudo-variable out of range or not in assignment near '$'"},
    {"return $", "t:1: pseudo-variable out of range or not in assignment near '$'"},
    {"if $ then end", "t:1: pseudo-variable out of range or not in assignment near '$'"},
    {"x = function() return $ end", "t:1: pseudo-variable out of range or not in assignment near '$'"},
    {"x = $0", "(compiled)"},
    {"x = $ 1", "t:1: unexpected symbol near '1'"},
    {"local f = do return ... end", "t:1: cannot use '...' outside a vararg function near '...'"},
    {"function f() return ... end", "t:1: cannot use '...' outside a vararg function near '...'"},
    {"x = do\nreturn 1\n", "t:3: 'end' expected (to close 'do' at line 1) near '<eof>'"},
    {"x = do return 1", "t:1: 'end' expected near '<eof>'"},
    {"if x then y = 1", "t:1: 'end' expected near '<eof>'"},
    {"while x y = 1", "t:1: 'end' expected near '<eof>'"},
    {"for i do end", "t:1: '=' or 'in' expected near 'do'"},
    {"function f(1) end", "t:1: <name> or '...' expected near '1'"},
    {"x = a:b", "t:1: function arguments expected near '<eof>'"},
    {"x, f() = 1, 2", "t:1: syntax error near '='"},
    {"x = }", "t:1: unexpected symbol near '}'"},
    {"f\n(g)()", "t:2: ambiguous syntax (function call x new statement) near '('"},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(compile_error(c.source), c.message);
  }
}

TEST(LuaCompile, DeepNestingIsASyntaxErrorNotACrash) {
  // Each source must stop at the nesting limit before anything else is noticed, even the last one,
  // whose million parentheses are never closed. The two function forms repeat only 150 times, yet
  // 150 plain parentheses compile further down, so one function body uses up more than one level.
  const std::string nested[] = {
    "return " + repeat("(", 300) + "1" + repeat(")", 300),
    "return " + repeat("- ", 300) + "1",
    "return " + repeat("not ", 300) + "1",
    "return " + repeat("{", 300) + repeat("}", 300),
    "return " + repeat("a .. ", 300) + "a",
    "return " + repeat("2 ^ ", 300) + "2",
    repeat("do ", 300) + repeat("end ", 300),
    repeat("if x then ", 300) + repeat("end ", 300),
    repeat("while x do ", 300) + repeat("end ", 300),
    "x = " + repeat("function() return ", 150) + "1" + repeat(" end", 150),
    "x = " + repeat("do return ", 150) + "1" + repeat(" end", 150),
    "return " + repeat("f(", 300) + repeat(")", 300),
    "return " + repeat("(", 1000000),
  };
  for (const std::string &source : nested) {
    SCOPED_TRACE(source.substr(0, 40));
    std::string msg = compile_error(source);
    EXPECT_NE(msg.find("chunk has too many syntax levels"), std::string::npos) << msg;
  }
  // long but flat code compiles
  EXPECT_EQ(run("local x = 0 " + repeat("x = x + 1 ", 20000) + "return x"), "20000");
  // A chain of + groups to the left and needs no nesting, however long it is. The ".." and "^"
  // chains above group to the right, so there each operator goes one level deeper.
  EXPECT_EQ(run("return 0" + repeat(" + 1", 50000)), "50000");
  EXPECT_EQ(run("return " + repeat("(", 150) + "7" + repeat(")", 150)), "7");
}

TEST(LuaCompile, LimitsOfOneFunction) {
  std::string locals = "local a0";
  for (int i = 1; i <= 200; i++) locals += ", a" + std::to_string(i);
  EXPECT_EQ(compile_error(locals), "t:1: main function has more than 200 local variables");

  std::string upvalues, uses;
  // u0 to u60 are 61 names, one more than allowed. Each is assigned inside f, so each becomes an
  // upvalue, while the main function stays far below its limit of 200 locals.
  for (int i = 0; i <= 60; i++) {
    upvalues += "local u" + std::to_string(i) + " ";
    uses += "u" + std::to_string(i) + " = 1 ";
  }
  EXPECT_EQ(compile_error(upvalues + "\nfunction f() " + uses + " end"),
            "t:2: function at line 2 has more than 60 upvalues");

  std::string targets = "a" + repeat(", a", 250) + " = 1";
  EXPECT_NE(compile_error(targets).find("variables in assignment"), std::string::npos) << compile_error(targets);

  std::string args;
  for (int i = 0; i < 300; i++) args += (i ? ", " : "") + std::to_string(i);
  // The first 40 characters end just after "complex "; what follows is left out of the comparison.
  EXPECT_EQ(compile_error("f(" + args + ")").substr(0, 40), "t:1: function or expression too complex ");
}

TEST(LuaCompile, RunsWhatItCompiles) {
  // "1 << 2 + 1" gives 5, so the shift binds tighter than the sum. $1 and $2 stand for the old
  // values of the first and second target, and a bare $ for the target at the same position, so 4
  // becomes 16 with "$ * $". The literal 2147483648 is held at 2147483647 before the minus
  // applies, hence -2147483647. "break 2" leaves both loops after one addition. In the string, \$
  // opens an expression that the next backslash closes, so x .. x lands between < and >.
  const ErrorCase cases[] = {
    {"return 1 << 2 + 1, 2 + 3 & 6, 1 | 2 ^^ 3", "5 4 0"},
    {"local a, b = 1, 2 a, b = $2, $1 return a, b", "2 1"},
    {"local t = {x = 4} t.x = $ * $ return t.x", "16"},
    {"x, y = 3, $1 return x, y", "3 nil"},
    {"local x = 2 x = $0 + 1 return x", "3"},
    {"return (do return 7 end)()", "7"},
    {"local f = do return ... end", "error: t:1: cannot use '...' outside a vararg function near '...'"},
    {"return (-2147483647 - 1) / -1, (-2147483647 - 1) % -1", "-2147483648 0"},
    {"local m, n = -2147483647 - 1, -1 return m / n, m % n", "-2147483648 0"},
    {"return -2147483648, 2147483648, 0x7fffffff + 1", "-2147483647 2147483647 -2147483648"},
    {"return ~0, !7, ~~5, - -3", "-1 -8 5 3"},
    {"local s = 0 for i = 1, 10 do if i % 2 == 0 then continue end s = s + i end return s", "25"},
    {"local s = 0 for i = 1, 3 for j = 1, 3 if j == 2 then break 2 end s = s + 1 end end return s", "1"},
    {"return 5 / 0", "error: divide by zero error"},
    {"local z = 0 return 5 % z", "error: divide by zero error"},
    {"local x = 'a' return \"<\\$x .. x\\>\"", "<aa>"},
    {"local function f(...) return arg end return f(1)", "nil"},
    {"return 2 ^ 31, 3 ^ 19, 10 ^ -1, 0 ^ -1", "-2147483648 1162261504 0 -2147483648"},
    // extra values after a generic for's three control values are dropped
    {"for k in next, {5}, nil, 99 do local x = 42 return k, x end", "1 42"},
    {"local function f() return 1, 2 end for k in next, {5}, nil, f() do local x = 42 return k, x end", "1 42"},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(run(c.source), c.message);
  }
}

TEST(LuaCompile, ReservedWordsAndTokenNames) {
  // "continue" is reserved; the new operators name themselves in messages
  EXPECT_EQ(compile_error("local continue = 1"), "t:1: '<name>' expected near 'continue'");
  EXPECT_EQ(compile_error("x = 1 << << 2"), "t:1: unexpected symbol near '<<'");
  EXPECT_EQ(compile_error("x = 1 >> >> 2"), "t:1: unexpected symbol near '>>'");
  EXPECT_EQ(compile_error("x = 1 ^^ ^^ 2"), "t:1: unexpected symbol near '^^'");
  // With one target $12 is out of range, and the message quotes the sign without its number.
  EXPECT_EQ(compile_error("x = $12 $"), "t:1: pseudo-variable out of range or not in assignment near '$'");
}

}  // namespace
