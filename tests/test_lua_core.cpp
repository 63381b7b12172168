// The script interpreter's runtime driven through its host interface:
// values, tables, the collector, calls and errors, coroutines, integer
// arithmetic, metamethods, and the function dump.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "lauxlib.h"
#include "ldo.h"
#include "lfunc.h"
#include "lgc.h"
#include "lmem.h"
#include "lopcodes.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"
#include "lua.h"
#include "lualib.h"
#include "scratch_dir.h"

namespace {

// ---------------------------------------------------------------------------
// Fixture and a small assembler for script functions

struct State {
  // Opened without the standard libraries, so these tests run against the bare core and register
  // what they need. Script, further down, adds the libraries.
  lua_State *L = luaL_newstate();
  State() {}
  ~State() { lua_close(L); }
  // Two copies would both close the same interpreter.
  State(const State &) = delete;
  State &operator=(const State &) = delete;
};

using Const = std::variant<lua_Number, std::string>;

// The debug record of a local. The name holds from instruction startpc up to, but not including,
// endpc. It does not affect how the code runs; error messages use it to name a register.
struct Local {
  const char *name;
  int startpc;
  int endpc;
};

// A hand-assembled function; every instruction is on line 1 of chunk "=test".
struct Fn {
  std::vector<Instruction> code;
  std::vector<Const> k;
  // The number of registers the function may use. It has to cover the highest register in the
  // code, including those where a call puts its arguments.
  int maxstack = 10;
  int numparams = 0;
  bool vararg = false;
  std::vector<Local> locals;
  std::vector<const char *> upvalnames;
  std::vector<Fn> children;
};

// Marks a constant's index for the B or C operand of an instruction; an operand without the mark
// is a register. Instructions with a Bx operand, such as OP_LOADK, take the plain index instead.
constexpr int K(int i) { return RKASK(i); }

// Fills a function prototype from fn, calling itself for each child. The result stays on the stack
// as its anchor, so each call leaves the stack one slot higher, and the caller has to pop or
// replace that slot.
Proto *build_proto(lua_State *L, const Fn &fn, TString *source) {
  Proto *p = luaF_newproto(L);
  setptvalue2s(L, L->top, p); // anchor while building
  incr_top(L);
  p->source = source;
  p->maxstacksize = static_cast<lu_byte>(fn.maxstack);
  p->numparams = static_cast<lu_byte>(fn.numparams);
  p->is_vararg = fn.vararg ? VARARG_ISVARARG : 0;
  p->code = luaM_newvector<Instruction>(L, fn.code.size());
  p->sizecode = static_cast<int>(fn.code.size());
  p->lineinfo = luaM_newvector<int>(L, fn.code.size());
  p->sizelineinfo = static_cast<int>(fn.code.size());
  for (size_t i = 0; i < fn.code.size(); i++) {
    p->code[i] = fn.code[i];
    p->lineinfo[i] = 1;
  }
  p->k = luaM_newvector<TValue>(L, fn.k.size());
  p->sizek = static_cast<int>(fn.k.size());
  // Every constant is set to nil before the first string is made, so that the array holds valid
  // values whenever the collector may look at it.
  for (size_t i = 0; i < fn.k.size(); i++) setnilvalue(&p->k[i]);
  for (size_t i = 0; i < fn.k.size(); i++) {
    if (auto n = std::get_if<lua_Number>(&fn.k[i])) setnvalue(&p->k[i], *n);
    else {
      // Made with an explicit length, so a constant may contain zero bytes.
      const std::string &s = std::get<std::string>(fn.k[i]);
      setsvalue(L, &p->k[i], luaS_newlstr(L, s.data(), s.size()));
    }
  }
  p->locvars = luaM_newvector<LocVar>(L, fn.locals.size());
  p->sizelocvars = static_cast<int>(fn.locals.size());
  for (size_t i = 0; i < fn.locals.size(); i++)
    p->locvars[i] = {luaS_new(L, fn.locals[i].name), fn.locals[i].startpc, fn.locals[i].endpc};
  p->upvalues = luaM_newvector<TString *>(L, fn.upvalnames.size());
  p->sizeupvalues = static_cast<int>(fn.upvalnames.size());
  p->nups = static_cast<lu_byte>(fn.upvalnames.size());
  for (size_t i = 0; i < fn.upvalnames.size(); i++) p->upvalues[i] = luaS_new(L, fn.upvalnames[i]);
  p->p = luaM_newvector<Proto *>(L, fn.children.size());
  p->sizep = static_cast<int>(fn.children.size());
  // Cleared for the same reason as the constants: a child is built only after the array already
  // belongs to p.
  for (size_t i = 0; i < fn.children.size(); i++) p->p[i] = nullptr;
  for (size_t i = 0; i < fn.children.size(); i++) {
    p->p[i] = build_proto(L, fn.children[i], source);
    // Drops the child's anchor. This is right only after the child has been stored in p->p, where
    // p now keeps it alive.
    L->top--;
  }
  return p; // still anchored on the stack
}

// Pushes a closure of fn with the globals as environment.
void push_fn(lua_State *L, const Fn &fn) {
  // The name "=test" is what makes run-time messages begin with "test:1:".
  Proto *p = build_proto(L, fn, luaS_new(L, "=test"));
  Closure *cl = luaF_newLclosure(L, 0, hvalue(gt(L)));
  // The prototype has to be in the closure before the next line overwrites the stack slot that
  // kept it alive.
  toL(cl)->p = p;
  setclvalue(L, L->top - 1, cl); // replaces the anchor
}

// Runs fn protected with the given number arguments; returns the status.
int run(lua_State *L, const Fn &fn, std::vector<lua_Number> args = {}, int nres = 1) {
  // The function goes below its arguments, as lua_pcall expects, and both are consumed. Afterwards
  // the stack holds either nres results or a single error value, which the caller pops.
  push_fn(L, fn);
  for (lua_Number a : args) lua_pushnumber(L, a);
  return lua_pcall(L, static_cast<int>(args.size()), nres, 0);
}

// lua_tolstring turns a number on top into a string in place, so call this only when the slot may
// change. A value without text gives the placeholder instead of a null pointer, so it can be used
// in any failure message.
std::string top_string(lua_State *L) {
  size_t len = 0;
  const char *s = lua_tolstring(L, -1, &len);
  return s ? std::string(s, len) : std::string("<not a string>");
}

// return K(0) op K(1)
Fn binop(OpCode op, Const a, Const b) {
  // Register 0 receives the result. The 2 in OP_RETURN means one value, since that operand is the
  // count plus one.
  Fn fn;
  fn.k = {a, b};
  fn.code = {CREATE_ABC(op, 0, K(0), K(1)), CREATE_ABC(OP_RETURN, 0, 2, 0)};
  return fn;
}

// return op(R0) with R0 loaded from K(0)
Fn unop(OpCode op, Const a) {
  // The unary instructions take their operand from a register, so the constant is loaded into
  // register 0 first and the result goes to register 1.
  Fn fn;
  fn.k = {a};
  fn.code = {CREATE_ABx(OP_LOADK, 0, 0), CREATE_ABC(op, 1, 0, 0), CREATE_ABC(OP_RETURN, 1, 2, 0)};
  return fn;
}

// ---------------------------------------------------------------------------
// Numbers and arithmetic

struct ArithCase {
  OpCode op;
  Const a, b;
  lua_Number expected;
};

TEST(LuaArith, OperatorsWrapTruncateAndShift) {
  // Division cuts towards zero, so -7 / 2 is -3, and the remainder takes the sign of the dividend,
  // -1. Only the low five bits of a shift count matter: 33 acts as 1, 32 as 0 and -1 as 31.
  // Shifting right fills with zeros, so -1 >> 28 is 15. Strings that read as numbers are converted
  // first, with blanks around them and hexadecimal allowed.
  const ArithCase cases[] = {
      {OP_ADD, INT_MAX, 1, INT_MIN},
      {OP_SUB, -2147483647, 2, INT_MAX},
      {OP_MUL, 65536, 65536, 0},
      {OP_MUL, -3, 7, -21},
      {OP_DIV, 7, 2, 3},
      {OP_DIV, -7, 2, -3},
      {OP_MOD, -7, 2, -1},
      {OP_MOD, 7, -2, 1},
      {OP_DIV, INT_MIN, -1, INT_MIN}, // defined instead of a trap
      {OP_MOD, INT_MIN, -1, 0},
      {OP_POW, 2, 10, 1024},
      {OP_POW, 2, 31, INT_MIN},
      {OP_POW, 3, 19, 1162261504}, // 3^19 = 1162261467 rounded to 24 significant bits
      {OP_POW, 10, -1, 0},
      {OP_POW, 1, -5, 1},
      {OP_POW, -1, -1, -1},
      {OP_POW, 0, -1, INT_MIN},
      {OP_BITSHR, -1, 1, INT_MAX},
      {OP_BITSHR, -1, 28, 15},
      {OP_BITSHL, -1, 31, INT_MIN},
      {OP_BITSHL, 1, 33, 2},
      {OP_BITSHL, 1, 32, 1},
      {OP_BITSHL, 1, -1, INT_MIN},
      {OP_BITAND, 12, 10, 8},
      {OP_BITOR, 12, 10, 14},
      {OP_BITXOR, 12, 10, 6},
      {OP_ADD, std::string("10"), 5, 15},
      {OP_ADD, std::string("0x10"), 0, 16},
      {OP_MUL, std::string(" 8 "), 2, 16},
      {OP_DIV, std::string("-9"), std::string("2"), -4},
  };
  State s;
  for (const ArithCase &c : cases) {
    SCOPED_TRACE(luaP_opnames[c.op]);
    ASSERT_EQ(run(s.L, binop(c.op, c.a, c.b)), 0) << top_string(s.L);
    // lua_tointeger would also convert a numeric string, so the type is checked separately.
    EXPECT_EQ(lua_type(s.L, -1), LUA_TNUMBER);
    EXPECT_EQ(lua_tointeger(s.L, -1), c.expected);
    lua_pop(s.L, 1);
  }
}

TEST(LuaArith, UnaryOperators) {
  // The negative of INT_MIN does not fit and wraps back to INT_MIN, and ~5 is -6.
  struct Case {
    OpCode op;
    lua_Number a, expected;
  } cases[] = {{OP_UNM, INT_MIN, INT_MIN}, {OP_UNM, 5, -5}, {OP_BITNOT, 0, -1}, {OP_BITNOT, 5, -6}};
  State s;
  for (const Case &c : cases) {
    ASSERT_EQ(run(s.L, unop(c.op, c.a)), 0) << top_string(s.L);
    EXPECT_EQ(lua_tointeger(s.L, -1), c.expected);
    lua_pop(s.L, 1);
  }
}

TEST(LuaArith, ZeroDivisorRaisesBareMessage) {
  State s;
  const Fn fns[] = {binop(OP_DIV, 5, 0), binop(OP_MOD, 5, 0), binop(OP_DIV, std::string("7"), std::string("0")),
                    binop(OP_MOD, INT_MIN, 0)};
  for (const Fn &fn : fns) {
    ASSERT_EQ(run(s.L, fn), LUA_ERRRUN);
    // The message comes without the "test:1:" that other run-time errors carry. The comparison is
    // exact, so adding a position would break it.
    EXPECT_EQ(top_string(s.L), "divide by zero error");
    lua_pop(s.L, 1);
  }
  // the target register keeps its old value
  Fn keep;
  keep.k = {42, 0};
  // Here the dividend sits in a register that is also the target, with only the divisor a
  // constant.
  keep.code = {CREATE_ABx(OP_LOADK, 0, 0), CREATE_ABC(OP_DIV, 0, 0, K(1)), CREATE_ABC(OP_RETURN, 0, 2, 0)};
  push_fn(s.L, keep);
  ASSERT_EQ(lua_pcall(s.L, 0, 1, 0), LUA_ERRRUN);
  EXPECT_EQ(top_string(s.L), "divide by zero error");
}

TEST(LuaArith, NonNumericOperandsNameTheValue) {
  State s;
  // "1.5" is no number in this integer dialect, so it cannot be converted. Both operands are
  // constants, so the message has no variable to name and gives only the type.
  ASSERT_EQ(run(s.L, binop(OP_ADD, std::string("1.5"), 1)), LUA_ERRRUN);
  EXPECT_EQ(top_string(s.L), "test:1: attempt to perform arithmetic on a string value");
  lua_pop(s.L, 1);
  // local a = {}; return 1 + a
  Fn fn;
  fn.k = {1};
  fn.code = {CREATE_ABC(OP_NEWTABLE, 0, 0, 0), CREATE_ABC(OP_ADD, 1, K(0), 0), CREATE_ABC(OP_RETURN, 1, 2, 0)};
  // The name starts at instruction 1, after OP_NEWTABLE has filled register 0, so it is in force
  // when the addition at 1 fails.
  fn.locals = {{"a", 1, 3}};
  ASSERT_EQ(run(s.L, fn), LUA_ERRRUN);
  EXPECT_EQ(top_string(s.L), "test:1: attempt to perform arithmetic on local 'a' (a table value)");
}

TEST(LuaArith, StringToNumberConversion) {
  // Decimal text beyond the range stops at the nearer end: 2147483648 gives INT_MAX. Hexadecimal
  // is taken as 32 bits, so 0xFFFFFFFF is -1 and 0x80000000 is INT_MIN, while 0x100000000 stays at
  // all ones, again -1. Where isnumber is false, value is the 0 that a failed conversion returns.
  struct Case {
    const char *text;
    bool isnumber;
    lua_Number value;
  } cases[] = {
      {"42", true, 42},           {"+3", true, 3},
      {"0x1F", true, 31},         {"0X1f", true, 31},
      {" -7 ", true, -7},         {"\t12\n", true, 12},
      {"2147483648", true, INT_MAX}, {"-2147483649", true, INT_MIN},
      {"99999999999999999999", true, INT_MAX},
      {"0xFFFFFFFF", true, -1},   {"0x80000000", true, INT_MIN},
      {"0x100000000", true, -1},  {"-0x10", true, -16},
      {"1.5", false, 0},          {"1e3", false, 0},
      {".5", false, 0},           {"12abc", false, 0},
      {"", false, 0},             {"  ", false, 0},
      {"0x", false, 0},           {"0xg", false, 0},
      {"- 1", false, 0},
  };
  State s;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    lua_pushstring(s.L, c.text);
    EXPECT_EQ(lua_isnumber(s.L, -1) != 0, c.isnumber);
    EXPECT_EQ(lua_tonumber(s.L, -1), c.value);
    EXPECT_EQ(lua_tointeger(s.L, -1), c.value);
    lua_pop(s.L, 1);
  }
}

TEST(LuaArith, NumberToStringConvertsSlotInPlace) {
  State s;
  const lua_Number values[] = {0, -1, 42, INT_MAX, INT_MIN};
  const char *texts[] = {"0", "-1", "42", "2147483647", "-2147483648"};
  for (int i = 0; i < 5; i++) {
    lua_pushnumber(s.L, values[i]);
    size_t len = 0;
    // The conversion replaces the number in the stack slot by the string, which the type check
    // after it shows. Do not do this to a key during lua_next.
    EXPECT_STREQ(lua_tolstring(s.L, -1, &len), texts[i]);
    EXPECT_EQ(len, std::strlen(texts[i]));
    EXPECT_EQ(lua_type(s.L, -1), LUA_TSTRING);
    lua_pop(s.L, 1);
  }
  // %f takes an ordinary script number, which is an integer here, so it prints 7 without decimals.
  EXPECT_STREQ(lua_pushfstring(s.L, "%d|%f|%s|%c|%%", -5, 7, "x", 'y'), "-5|7|x|y|%");
}


// ---------------------------------------------------------------------------
// Numeric for loop

// for i = K0, K1, K2 do n = n + 1; last = i end; return n, last
Fn count_loop(Const init, Const limit, Const step) {
  // Register 0 is n and 1 is last; 2 to 4 hold the index, limit and step, and 5 is the copy of the
  // index that the body sees. OP_FORPREP at 5 jumps 2 beyond the next instruction, to OP_FORLOOP
  // at 8, so the range is tested before the first round. OP_FORLOOP goes from 9 back 3 to the
  // addition at 6.
  Fn fn;
  fn.k = {init, limit, step, 0, 1};
  fn.code = {
      CREATE_ABx(OP_LOADK, 0, 3),         // n = 0
      CREATE_ABx(OP_LOADK, 1, 3),         // last = 0
      CREATE_ABx(OP_LOADK, 2, 0),         // init
      CREATE_ABx(OP_LOADK, 3, 1),         // limit
      CREATE_ABx(OP_LOADK, 4, 2),         // step
      CREATE_AsBx(OP_FORPREP, 2, 2),      // to FORLOOP
      CREATE_ABC(OP_ADD, 0, 0, K(4)),     // n = n + 1
      CREATE_ABC(OP_MOVE, 1, 5, 0),       // last = i
      CREATE_AsBx(OP_FORLOOP, 2, -3),     // back to the body
      CREATE_ABC(OP_RETURN, 0, 3, 0),
  };
  return fn;
}

TEST(LuaForLoop, CountsAndStopsAtTheEndsOfTheRange) {
  // 1 to 10 in steps of 4 visits 1, 5 and 9, so count is 3 and last is 9. An empty range leaves
  // both at 0. From 0x40000000 one more step of the same size would wrap to a negative number
  // below the limit, so the loop has to stop after two rounds instead of starting over.
  struct Case {
    lua_Number init, limit, step, count, last;
  } cases[] = {
      {1, 3, 1, 3, 3},
      {3, 1, -1, 3, 1},
      {1, 0, 1, 0, 0},
      {1, 10, 4, 3, 9},
      {INT_MAX - 1, INT_MAX, 1, 2, INT_MAX},  // would wrap: stops
      {INT_MIN + 1, INT_MIN, -1, 2, INT_MIN}, // would wrap: stops
      {INT_MIN, INT_MIN + 2, 1, 3, INT_MIN + 2},
      {INT_MAX, INT_MAX - 2, -1, 3, INT_MAX - 2},
      {0, INT_MAX, 0x40000000, 2, 0x40000000},
  };
  State s;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.init << "," << c.limit << "," << c.step);
    ASSERT_EQ(run(s.L, count_loop(c.init, c.limit, c.step), {}, 2), 0) << top_string(s.L);
    EXPECT_EQ(lua_tointeger(s.L, -2), c.count);
    EXPECT_EQ(lua_tointeger(s.L, -1), c.last);
    lua_pop(s.L, 2);
  }
}

TEST(LuaForLoop, ConvertsStringsAndRejectsOtherValues) {
  State s;
  // All three values are converted before the loop starts: 2, 3 and 4 make three rounds.
  ASSERT_EQ(run(s.L, count_loop(std::string("2"), std::string(" 4 "), std::string("0x1")), {}, 2), 0);
  EXPECT_EQ(lua_tointeger(s.L, -2), 3);
  lua_pop(s.L, 2);
  // The values are checked in the order initial value, limit, step. In the first row all three are
  // bad and only the first is reported; the second row has two bad ones and reports the limit.
  struct Case {
    Const init, limit, step;
    const char *msg;
  } cases[] = {
      {std::string("x"), std::string("y"), std::string("z"), "test:1: 'for' initial value must be a number"},
      {1, std::string("y"), std::string("z"), "test:1: 'for' limit must be a number"},
      {1, 2, std::string("1.5"), "test:1: 'for' step must be a number"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(run(s.L, count_loop(c.init, c.limit, c.step), {}, 2), LUA_ERRRUN);
    EXPECT_EQ(top_string(s.L), c.msg);
    lua_pop(s.L, 1);
  }
}

// ---------------------------------------------------------------------------
// Tables

TEST(LuaTable, SequentialKeysFillTheArrayPart) {
  State s;
  lua_newtable(s.L);
  for (int i = 1; i <= 100; i++) {
    lua_pushinteger(s.L, i * 10);
    lua_rawseti(s.L, -2, i);
  }
  // Reaches into the table itself, since the host interface does not tell how its storage is
  // divided.
  Table *t = hvalue(s.L->top - 1);
  EXPECT_GE(t->sizearray, 100);
  // The array part grows to a power of two, and 128 is the smallest one that holds 100 entries.
  EXPECT_LE(t->sizearray, 128);
  EXPECT_EQ(lua_objlen(s.L, -1), 100u);
  for (int i = 1; i <= 100; i++) {
    lua_rawgeti(s.L, -1, i);
    EXPECT_EQ(lua_tointeger(s.L, -1), i * 10);
    lua_pop(s.L, 1);
  }
  // a hole at the end moves the border
  lua_pushnil(s.L);
  lua_rawseti(s.L, -2, 100);
  // Storing nil at 100 removes the last entry, so the length falls to 99, although the array part
  // may keep its size.
  EXPECT_EQ(lua_objlen(s.L, -1), 99u);
}

TEST(LuaTable, NumberKeysAreIntegersOfAnySign) {
  State s;
  lua_newtable(s.L);
  // Covers zero, negative numbers, both ends of the range, and two large neighbours that must not
  // fall together.
  const lua_Number keys[] = {0, -1, INT_MIN, INT_MAX, 1 << 26, (1 << 26) + 1, 7};
  for (lua_Number k : keys) {
    lua_pushinteger(s.L, k);
    // Each key gets a value made from itself, so finding the wrong entry shows up as a wrong
    // number.
    lua_pushinteger(s.L, k ^ 0x5555);
    lua_settable(s.L, -3);
  }
  for (lua_Number k : keys) {
    lua_pushinteger(s.L, k);
    lua_gettable(s.L, -2);
    EXPECT_EQ(lua_tointeger(s.L, -1), k ^ 0x5555) << k;
    lua_pop(s.L, 1);
  }
  // 0x80000000 as text reads as the most negative number: the same key
  lua_pushstring(s.L, "0x80000000");
  // Pushes the number that the text stands for; the text below it is then removed, because as a
  // key it would be a string and a different entry.
  lua_pushinteger(s.L, static_cast<lua_Number>(lua_tonumber(s.L, -1)));
  lua_remove(s.L, -2);
  lua_gettable(s.L, -2);
  EXPECT_EQ(lua_tointeger(s.L, -1), INT_MIN ^ 0x5555);
  lua_pop(s.L, 1);
  // traversal visits each key once
  int count = 0;
  // nil starts the traversal. Each lua_next takes the key on top and pushes the next key and
  // value, so a round pops only the value and leaves the key for the next call.
  lua_pushnil(s.L);
  while (lua_next(s.L, -2)) {
    EXPECT_EQ(lua_tointeger(s.L, -1), lua_tointeger(s.L, -2) ^ 0x5555);
    count++;
    lua_pop(s.L, 1);
  }
  EXPECT_EQ(count, 7);
}

TEST(LuaTable, ManyMixedKeysSurviveRehashAndRemoval) {
  State s;
  lua_newtable(s.L);
  for (int i = 0; i < 2000; i++) {
    lua_pushfstring(s.L, "k%d", i);
    lua_pushinteger(s.L, i);
    lua_rawset(s.L, -3);
    // The integer keys run from -1000 in steps of 3 up to 4997, so some suit an array part and
    // most do not. With the 2000 string keys that makes 4000 entries.
    lua_pushinteger(s.L, i * 3 - 1000);
    lua_pushinteger(s.L, -i);
    lua_rawset(s.L, -3);
  }
  // remove every other string key while traversing
  lua_pushnil(s.L);
  int seen = 0;
  while (lua_next(s.L, -2)) {
    seen++;
    // Of the string keys, those with an even value go. Setting an existing entry to nil is allowed
    // during a traversal, while adding a new key is not.
    if (lua_type(s.L, -2) == LUA_TSTRING && lua_tointeger(s.L, -1) % 2 == 0) {
      lua_pushvalue(s.L, -2);
      lua_pushnil(s.L);
      // Above the table lie the key, the value, the copied key and the nil, which puts the table
      // at -5.
      lua_rawset(s.L, -5);
    }
    lua_pop(s.L, 1);
  }
  // Removing entries on the way must not make the traversal skip or repeat any of the others.
  EXPECT_EQ(seen, 4000);
  for (int i = 0; i < 2000; i++) {
    lua_pushfstring(s.L, "k%d", i);
    lua_rawget(s.L, -2);
    if (i % 2 == 0) EXPECT_TRUE(lua_isnil(s.L, -1));
    else EXPECT_EQ(lua_tointeger(s.L, -1), i);
    lua_pop(s.L, 1);
    lua_rawgeti(s.L, -1, i * 3 - 1000);
    EXPECT_EQ(lua_tointeger(s.L, -1), -i);
    lua_pop(s.L, 1);
  }
}

// The bad assignment is made inside a host function so that lua_pcall can catch it; outside a
// protected call the error would end the program.
int raise_nil_key(lua_State *L) {
  lua_newtable(L);
  lua_pushnil(L);
  lua_pushinteger(L, 1);
  lua_settable(L, -3);
  return 0;
}

int next_with_bad_key(lua_State *L) {
  lua_newtable(L);
  lua_pushstring(L, "absent");
  lua_next(L, -2);
  return 0;
}

TEST(LuaTable, BadKeysRaiseErrors) {
  State s;
  lua_pushcfunction(s.L, raise_nil_key);
  ASSERT_EQ(lua_pcall(s.L, 0, 0, 0), LUA_ERRRUN);
  // The message has no position because a host function was running. The same error in a script
  // reads "src:1: table index is nil".
  EXPECT_EQ(top_string(s.L), "table index is nil");
  lua_pop(s.L, 1);
  lua_pushcfunction(s.L, next_with_bad_key);
  ASSERT_EQ(lua_pcall(s.L, 0, 0, 0), LUA_ERRRUN);
  EXPECT_EQ(top_string(s.L), "invalid key to 'next'");
}

// ---------------------------------------------------------------------------
// Values of different types whose payloads look alike

using Pusher = void (*)(lua_State *);

// Turns a number into a pointer that is only stored and compared, never followed.
void *address(uintptr_t a) { return reinterpret_cast<void *>(a); }

// The first two are the false values.
const Pusher lookalikes[] = {
    [](lua_State *L) { lua_pushnil(L); },
    [](lua_State *L) { lua_pushboolean(L, 0); },
    [](lua_State *L) { lua_pushinteger(L, 0); },
    [](lua_State *L) { lua_pushlightuserdata(L, nullptr); },
    [](lua_State *L) { lua_pushboolean(L, 1); },
    [](lua_State *L) { lua_pushinteger(L, 1); },
    [](lua_State *L) { lua_pushinteger(L, -1); },
    [](lua_State *L) { lua_pushinteger(L, INT_MIN); },
    [](lua_State *L) { lua_pushlightuserdata(L, address(1)); },
    [](lua_State *L) { lua_pushlightuserdata(L, address(0xFFFFFFFFu)); },
    [](lua_State *L) { lua_pushlightuserdata(L, address(~uintptr_t{0})); }, // top of the upper half
    [](lua_State *L) { lua_pushstring(L, ""); },
};
// The array's order matters to the tests: an element's index is also the value stored under it,
// and the elements from 2 on count as true.
constexpr int num_lookalikes = static_cast<int>(std::size(lookalikes));

TEST(LuaValue, LookalikePayloadsStayDistinct) {
  State s;
  for (int i = 0; i < num_lookalikes; i++) {
    for (int j = 0; j < num_lookalikes; j++) {
      lookalikes[i](s.L);
      lookalikes[j](s.L);
      // Raw and ordinary equality must agree: two values are equal only if the same pusher made
      // them, so the integer 0, false and a null address are all different.
      EXPECT_EQ(lua_rawequal(s.L, -1, -2) != 0, i == j) << i << " " << j;
      EXPECT_EQ(lua_equal(s.L, -1, -2) != 0, i == j) << i << " " << j;
      lua_pop(s.L, 2);
    }
    lookalikes[i](s.L);
    // Only nil and false are false in a script; the integer 0 and the empty string are true.
    EXPECT_EQ(lua_toboolean(s.L, -1) != 0, i >= 2) << i;
    lua_pop(s.L, 1);
  }
  // every one but nil keys its own entry of one table
  lua_newtable(s.L);
  // Starts at 1 because nil, at index 0, cannot be a key.
  for (int i = 1; i < num_lookalikes; i++) {
    lookalikes[i](s.L);
    lua_pushinteger(s.L, i);
    lua_rawset(s.L, -3);
  }
  for (int i = 1; i < num_lookalikes; i++) {
    lookalikes[i](s.L);
    lua_rawget(s.L, -2);
    EXPECT_EQ(lua_tointeger(s.L, -1), i) << i;
    lua_pop(s.L, 1);
  }
  int count = 0;
  lua_pushnil(s.L);
  while (lua_next(s.L, -2)) {
    // The value tells which pusher made the key. Once the value is popped, a fresh copy from that
    // pusher is compared with the key, and popping the copy leaves the key on top for lua_next.
    const int i = lua_tointeger(s.L, -1);
    lua_pop(s.L, 1);
    lookalikes[i](s.L);
    EXPECT_TRUE(lua_rawequal(s.L, -1, -2)) << i; // next hands back the key itself
    lua_pop(s.L, 1);
    count++;
  }
  EXPECT_EQ(count, num_lookalikes - 1);
}

TEST(LuaValue, LightUserdataKeepTheirAddress) {
  State s;
  int local = 0;
  // Takes addresses from both ends of the range, with one real address between them, and each must
  // come back bit for bit.
  void *const addresses[] = {nullptr, &local, address(0xFFFFFFFFu), address(~uintptr_t{0}),
                             address(~uintptr_t{0} << 12)};
  for (void *p : addresses) {
    lua_pushlightuserdata(s.L, p);
    EXPECT_EQ(lua_type(s.L, -1), LUA_TLIGHTUSERDATA);
    EXPECT_EQ(lua_touserdata(s.L, -1), p);
    EXPECT_EQ(lua_topointer(s.L, -1), p);
    lua_pop(s.L, 1);
  }
}

#if UINTPTR_MAX > 0xFFFFFFFFu
// An address that is neither in the lower nor in the upper half cannot be
// kept: it is refused rather than cut short.
int push_midway_address(lua_State *L) {
  lua_pushlightuserdata(L, address(uintptr_t{1} << 52));
  return 1;
}

TEST(LuaValue, LightUserdataOutsideTheAddressHalvesAreRefused) {
  State s;
  lua_pushcfunction(s.L, push_midway_address);
  ASSERT_EQ(lua_pcall(s.L, 0, 1, 0), LUA_ERRRUN);
  EXPECT_EQ(top_string(s.L), "pointer out of the range of a light userdata");
}
#endif

// ---------------------------------------------------------------------------
// Collector

int gc_counter = 0;
// Stands as the "__gc" handler. The count is shared by the whole program, so a test sets it to
// zero before using it.
int count_gc(lua_State *) {
  gc_counter++;
  return 0;
}

TEST(LuaGC, WeakTablesDropCollectedEntries) {
  State s;
  // mode is the text stored in "__mode"; the two flags say whether the entry with the unused key
  // and the one with the unused value must be gone after a full collection.
  struct Case {
    const char *mode;
    bool dropkey, dropvalue;
  } cases[] = {{"k", true, false}, {"v", false, true}, {"kv", true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    lua_newtable(s.L); // weak table
    lua_newtable(s.L); // its metatable
    lua_pushstring(s.L, c.mode);
    lua_setfield(s.L, -2, "__mode");
    lua_setmetatable(s.L, -2);
    // [{}] = 1 (garbage key), [2] = {} (garbage value), ["s"] = "str" (strings stay)
    lua_newtable(s.L);
    lua_pushinteger(s.L, 1);
    lua_rawset(s.L, -3);
    lua_newtable(s.L);
    lua_rawseti(s.L, -2, 2);
    lua_pushstring(s.L, "str");
    lua_setfield(s.L, -2, "s");
    lua_gc(s.L, LUA_GCCOLLECT, 0);
    // The unused key cannot be looked up, since nothing else refers to it, so its entry is found
    // by the type of the key during a traversal.
    int keyentries = 0;
    lua_pushnil(s.L);
    while (lua_next(s.L, -2)) {
      if (lua_type(s.L, -2) == LUA_TTABLE) keyentries++;
      lua_pop(s.L, 1);
    }
    EXPECT_EQ(keyentries, c.dropkey ? 0 : 1);
    lua_rawgeti(s.L, -1, 2);
    EXPECT_EQ(lua_isnil(s.L, -1), c.dropvalue);
    lua_pop(s.L, 1);
    lua_getfield(s.L, -1, "s");
    EXPECT_STREQ(lua_tostring(s.L, -1), "str");
    // Removes the string and the weak table, so the next mode starts with an empty stack.
    lua_pop(s.L, 2);
  }
}

TEST(LuaGC, FinalizersRunForUnreachableUserdataAndAtClose) {
  gc_counter = 0;
  {
    // The inner block ends the state's life before the last check, so that the finalizers run by
    // lua_close are counted too.
    State s;
    lua_newtable(s.L);
    lua_pushcfunction(s.L, count_gc);
    lua_setfield(s.L, -2, "__gc");
    int mt = lua_gettop(s.L);
    for (int i = 0; i < 10; i++) {
      lua_newuserdata(s.L, 16);
      lua_pushvalue(s.L, mt);
      lua_setmetatable(s.L, -2);
      // The first three objects are stored in the registry as keep0 to keep2 and stay reachable.
      // The other seven are popped and have no reference left, so the first collection finalizes
      // exactly 7.
      if (i < 3) lua_setfield(s.L, LUA_REGISTRYINDEX, (std::string("keep") + char('0' + i)).c_str());
      else lua_pop(s.L, 1);
    }
    lua_gc(s.L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(gc_counter, 7);
    lua_gc(s.L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(gc_counter, 7); // finalized once only
  }
  EXPECT_EQ(gc_counter, 10); // the rest at close
}

TEST(LuaGC, GarbageIsReclaimedIncrementally) {
  State s;
  lua_gc(s.L, LUA_GCCOLLECT, 0);
  // In kilobytes, taken after a full collection so that leftovers from opening the state do not
  // count.
  int base = lua_gc(s.L, LUA_GCCOUNT, 0);
  lua_newtable(s.L); // a long-lived table updated while the collector runs
  for (int i = 0; i < 200000; i++) {
    lua_pushfstring(s.L, "garbage string %d", i);
    lua_newtable(s.L);
    // Every round leaves a new string and a new table in the outer table, which is itself replaced
    // after each thousand rounds. The loop never asks for a collection, so memory stays bounded
    // only if the collector works alongside it.
    lua_rawset(s.L, -3);
    if (i % 1000 == 0) { // keep the table small: replace it
      lua_pop(s.L, 1);
      lua_newtable(s.L);
    }
  }
  int peak = lua_gc(s.L, LUA_GCCOUNT, 0);
  EXPECT_LT(peak, base + 4096); // a few megabytes at most were alive at once
  lua_pop(s.L, 1);
  lua_gc(s.L, LUA_GCCOLLECT, 0);
  // After a full collection all but 8 kilobytes must be back, so nothing of the 200000 rounds is
  // held on to.
  EXPECT_LE(lua_gc(s.L, LUA_GCCOUNT, 0), base + 8);
}


// ---------------------------------------------------------------------------
// Calls, errors and protected calls

int raise_table(lua_State *L) {
  lua_newtable(L);
  lua_pushinteger(L, 7);
  lua_setfield(L, -2, "code");
  return lua_error(L);
}

int raise_message(lua_State *L) { return luaL_error(L, "bad thing %d", 42); }

// A message handler gets the error value as its first argument, and what it returns takes the
// place of that value.
int wrap_in_handler(lua_State *L) {
  lua_pushfstring(L, "handled: %s", lua_tostring(L, 1));
  return 1;
}

int failing_handler(lua_State *L) { return luaL_error(L, "handler broke"); }

TEST(LuaCalls, ProtectedCallsReturnStatusAndErrorValue) {
  State s;
  int top = lua_gettop(s.L);
  lua_pushcfunction(s.L, raise_table);
  ASSERT_EQ(lua_pcall(s.L, 0, 0, 0), LUA_ERRRUN);
  ASSERT_EQ(lua_type(s.L, -1), LUA_TTABLE); // any value can be an error
  lua_getfield(s.L, -1, "code");
  EXPECT_EQ(lua_tointeger(s.L, -1), 7);
  // Drops the error value and the field read from it, so that the next part starts from the same
  // height.
  lua_settop(s.L, top);

  lua_pushcfunction(s.L, wrap_in_handler);
  lua_pushcfunction(s.L, raise_message);
  // The handler is named by its place on the stack, -2, directly below the function being called.
  // It stays there after the call, below the message, until lua_settop clears both.
  ASSERT_EQ(lua_pcall(s.L, 0, 0, -2), LUA_ERRRUN);
  EXPECT_EQ(top_string(s.L), "handled: bad thing 42");
  lua_settop(s.L, top);

  lua_pushcfunction(s.L, failing_handler);
  lua_pushcfunction(s.L, raise_message);
  // A handler that fails itself gives its own status and a fixed text; neither the original
  // message nor the handler's survives.
  ASSERT_EQ(lua_pcall(s.L, 0, 0, -2), LUA_ERRERR);
  EXPECT_EQ(top_string(s.L), "error in error handling");
  lua_settop(s.L, top);
}

// A script function that calls the global "f" forever: f() return f() end
// without the tail call, so that every level keeps its call record.
Fn endless_recursion() {
  Fn fn;
  fn.k = {std::string("f")};
  // OP_CALL with operands 1 and 2 passes no argument and keeps one result, which OP_RETURN then
  // gives back, so the caller's frame has to stay.
  fn.code = {CREATE_ABx(OP_GETGLOBAL, 0, 0), CREATE_ABC(OP_CALL, 0, 1, 2), CREATE_ABC(OP_RETURN, 0, 2, 0)};
  return fn;
}

TEST(LuaCalls, EndlessRecursionOverflowsAndTheStateStaysUsable) {
  State s;
  push_fn(s.L, endless_recursion());
  lua_setglobal(s.L, "f");
  // The second round shows that the overflow can be met again, and the addition after each shows
  // that ordinary calls work in between.
  for (int round = 0; round < 2; round++) {
    lua_getglobal(s.L, "f");
    ASSERT_EQ(lua_pcall(s.L, 0, 0, 0), LUA_ERRRUN);
    EXPECT_EQ(top_string(s.L), "test:1: stack overflow");
    lua_pop(s.L, 1);
    ASSERT_EQ(run(s.L, binop(OP_ADD, 1, 2)), 0);
    EXPECT_EQ(lua_tointeger(s.L, -1), 3);
    lua_pop(s.L, 1);
  }
  // The list of call records grows past its limit while the overflow error is handled; afterwards
  // it has to be back within it.
  EXPECT_LE(s.L->size_ci, LUAI_MAXCALLS); // the call records shrank back
}

int recurse_through_host(lua_State *L) {
  // Each level uses a stretch of the real C stack through lua_call, so this meets the limit on
  // nested host calls before the script stack is full.
  lua_pushcfunction(L, recurse_through_host);
  lua_call(L, 0, 0);
  return 0;
}

int index_recursively(lua_State *L) {
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_gettable(L, -2); // calls this "__index" again
  return 1;
}

TEST(LuaCalls, NestedHostCallsHitTheCStackLimit) {
  State s;
  lua_pushcfunction(s.L, recurse_through_host);
  ASSERT_EQ(lua_pcall(s.L, 0, 0, 0), LUA_ERRRUN);
  EXPECT_EQ(top_string(s.L), "C stack overflow");
  lua_pop(s.L, 1);
  // The count of nested host calls must return to zero when the error unwinds them, or later calls
  // would reach the limit too early.
  EXPECT_EQ(s.L->nCcalls, 0);

  // metamethods nest the same way
  lua_newtable(s.L);
  // The second table is the metatable. Its "__index" asks the first table for the same missing
  // key, so the handler sets itself off again.
  lua_newtable(s.L);
  lua_pushcfunction(s.L, index_recursively);
  lua_setfield(s.L, -2, "__index");
  lua_setmetatable(s.L, -2);
  lua_setglobal(s.L, "t");
  Fn fn;
  fn.k = {std::string("t"), std::string("x")};
  fn.code = {CREATE_ABx(OP_GETGLOBAL, 0, 0), CREATE_ABC(OP_GETTABLE, 0, 0, K(1)), CREATE_ABC(OP_RETURN, 0, 2, 0)};
  ASSERT_EQ(run(s.L, fn), LUA_ERRRUN);
  EXPECT_NE(top_string(s.L).find("C stack overflow"), std::string::npos) << top_string(s.L);
  lua_pop(s.L, 1);
  ASSERT_EQ(run(s.L, binop(OP_MUL, 6, 7)), 0);
  EXPECT_EQ(lua_tointeger(s.L, -1), 42);
}

// The state calls this for an error that no protected call catches, with the message on top of the
// stack. When it returns, Lua ends the program with EXIT_FAILURE.
int report_panic(lua_State *L) {
  std::fprintf(stderr, "panic: %s\n", lua_tostring(L, -1));
  return 0;
}

TEST(LuaCallsDeathTest, UnprotectedErrorReachesThePanicFunction) {
  // EXPECT_EXIT runs the block in a child process, since the error ends the program. It checks
  // both the exit status and the text on standard error.
  EXPECT_EXIT(
      {
        lua_State *L = luaL_newstate();
        lua_atpanic(L, report_panic);
        lua_pushcfunction(L, raise_message);
        lua_call(L, 0, 0);
      },
      testing::ExitedWithCode(EXIT_FAILURE), "panic: bad thing 42");
}

// Error messages name the variable involved when the code shows it.
TEST(LuaCalls, RuntimeErrorsNameTheVariable) {
  State s;
  // The interpreter works out a variable's name from the instructions before the failing one, so
  // each fn has to load the bad value in the way its message describes.
  struct Case {
    Fn fn;
    const char *msg;
  };
  std::vector<Case> cases;
  { // local t; return t.x
    Fn fn;
    fn.k = {std::string("x")};
    // OP_LOADNIL at 0 fills register 0, and the name 't' is in force from 1, where the indexing
    // fails.
    fn.code = {CREATE_ABC(OP_LOADNIL, 0, 0, 0), CREATE_ABC(OP_GETTABLE, 1, 0, K(0)), CREATE_ABC(OP_RETURN, 1, 2, 0)};
    fn.locals = {{"t", 1, 3}};
    cases.push_back({fn, "test:1: attempt to index local 't' (a nil value)"});
  }
  { // return g.x
    Fn fn;
    fn.k = {std::string("g"), std::string("x")};
    // Register 0 has no local name, so the message takes the name from the OP_GETGLOBAL that
    // filled it.
    fn.code = {CREATE_ABx(OP_GETGLOBAL, 0, 0), CREATE_ABC(OP_GETTABLE, 0, 0, K(1)), CREATE_ABC(OP_RETURN, 0, 2, 0)};
    cases.push_back({fn, "test:1: attempt to index global 'g' (a nil value)"});
  }
  { // return nofunc()
    Fn fn;
    fn.k = {std::string("nofunc")};
    fn.code = {CREATE_ABx(OP_GETGLOBAL, 0, 0), CREATE_ABC(OP_CALL, 0, 1, 2), CREATE_ABC(OP_RETURN, 0, 2, 0)};
    cases.push_back({fn, "test:1: attempt to call global 'nofunc' (a nil value)"});
  }
  { // local t = {}; return t.y.z
    Fn fn;
    fn.k = {std::string("y"), std::string("z")};
    // t.y is nil and goes to register 1; the next instruction indexes it. The name 'y' comes from
    // the constant key of the instruction that loaded the register, and the key 'z' is not
    // mentioned.
    fn.code = {CREATE_ABC(OP_NEWTABLE, 0, 0, 0), CREATE_ABC(OP_GETTABLE, 1, 0, K(0)),
               CREATE_ABC(OP_GETTABLE, 1, 1, K(1)), CREATE_ABC(OP_RETURN, 1, 2, 0)};
    fn.locals = {{"t", 1, 4}};
    cases.push_back({fn, "test:1: attempt to index field 'y' (a nil value)"});
  }
  { // local t = {}; t:m()
    Fn fn;
    fn.k = {std::string("m")};
    // OP_SELF looks up 'm' and puts the result in register 1 with the object in 2, so the call
    // passes one argument. The lookup gives nil, and the message says method instead of field.
    fn.code = {CREATE_ABC(OP_NEWTABLE, 0, 0, 0), CREATE_ABC(OP_SELF, 1, 0, K(0)), CREATE_ABC(OP_CALL, 1, 2, 1),
               CREATE_ABC(OP_RETURN, 0, 1, 0)};
    fn.locals = {{"t", 1, 4}};
    cases.push_back({fn, "test:1: attempt to call method 'm' (a nil value)"});
  }
  { // local a = {}; return #a .. a  (concatenate a table)
    Fn fn;
    // Concatenation needs its operands in neighbouring registers, here the length in 1 and a copy
    // of the table in 2. The name is found by following OP_MOVE back to register 0.
    fn.code = {CREATE_ABC(OP_NEWTABLE, 0, 0, 0), CREATE_ABC(OP_LEN, 1, 0, 0), CREATE_ABC(OP_MOVE, 2, 0, 0),
               CREATE_ABC(OP_CONCAT, 1, 1, 2), CREATE_ABC(OP_RETURN, 1, 2, 0)};
    fn.locals = {{"a", 1, 5}};
    cases.push_back({fn, "test:1: attempt to concatenate local 'a' (a table value)"});
  }
  { // return #5
    Fn fn;
    fn.k = {5};
    fn.code = {CREATE_ABx(OP_LOADK, 0, 0), CREATE_ABC(OP_LEN, 0, 0, 0), CREATE_ABC(OP_RETURN, 0, 2, 0)};
    cases.push_back({fn, "test:1: attempt to get length of a number value"});
  }
  { // return 1 < "x"; return {} < {}
    Fn lt = binop(OP_LT, 1, std::string("x"));
    // Only the constants of binop are kept. A comparison stores no result: it either skips the
    // next instruction or takes the jump there, so an OP_JMP has to follow it.
    lt.code = {CREATE_ABC(OP_LT, 1, K(0), K(1)), CREATE_AsBx(OP_JMP, 0, 0), CREATE_ABC(OP_RETURN, 0, 1, 0)};
    cases.push_back({lt, "test:1: attempt to compare number with string"});
    Fn lt2;
    // Two tables without a handler cannot be compared either, and since both have the same type
    // the message is worded differently.
    lt2.code = {CREATE_ABC(OP_NEWTABLE, 0, 0, 0), CREATE_ABC(OP_NEWTABLE, 1, 0, 0), CREATE_ABC(OP_LE, 1, 0, 1),
                CREATE_AsBx(OP_JMP, 0, 0), CREATE_ABC(OP_RETURN, 0, 1, 0)};
    cases.push_back({lt2, "test:1: attempt to compare two table values"});
  }
  for (const Case &c : cases) {
    ASSERT_EQ(run(s.L, c.fn), LUA_ERRRUN);
    EXPECT_EQ(top_string(s.L), c.msg);
    lua_pop(s.L, 1);
  }
}

// ---------------------------------------------------------------------------
// Coroutines

int yield_all(lua_State *L) { return lua_yield(L, lua_gettop(L)); }

int call_yielding(lua_State *L) {
  lua_pushcfunction(L, yield_all);
  lua_call(L, 0, 0); // a yield from here would cross this host call
  return 0;
}

// function(a) local x = yield(a + 1); return x * 2 end
Fn yielding_body() {
  // The argument a is in register 0. The global yield goes to register 1 and a + 1 to 2; the call
  // suspends the coroutine there, and the value given to the next resume arrives in register 1 as
  // its result, where it is doubled.
  Fn fn;
  fn.numparams = 1;
  fn.k = {std::string("yield"), 1, 2};
  fn.code = {CREATE_ABx(OP_GETGLOBAL, 1, 0), CREATE_ABC(OP_ADD, 2, 0, K(1)), CREATE_ABC(OP_CALL, 1, 2, 2),
             CREATE_ABC(OP_MUL, 1, 1, K(2)), CREATE_ABC(OP_RETURN, 1, 2, 0)};
  return fn;
}

TEST(LuaCoroutine, ResumeYieldAndFinish) {
  State s;
  // Threads made from s.L share its globals, so the coroutine finds this function under the same
  // name.
  lua_register(s.L, "yield", yield_all);
  // The new thread lies on the stack of s.L, which is all that keeps it alive; co itself is a
  // plain pointer that the collector does not see.
  lua_State *co = lua_newthread(s.L);
  push_fn(co, yielding_body());
  lua_pushinteger(co, 5);
  // Starts the body with a = 5, which yields 5 + 1 = 6. The resume with 7 below makes the yield
  // return 7, and the body ends with 14.
  ASSERT_EQ(lua_resume(co, 1), LUA_YIELD);
  EXPECT_EQ(lua_status(co), LUA_YIELD);
  ASSERT_EQ(lua_gettop(co), 1);
  EXPECT_EQ(lua_tointeger(co, -1), 6);
  // The yielded value has to be taken off before the next resume, so that the stack holds only
  // what is passed in.
  lua_pop(co, 1);
  lua_pushinteger(co, 7);
  ASSERT_EQ(lua_resume(co, 1), 0);
  // A finished coroutine has the same status 0 as one that never started; only the empty stack
  // tells them apart.
  EXPECT_EQ(lua_status(co), 0);
  EXPECT_EQ(lua_tointeger(co, -1), 14);
  lua_pop(co, 1);
  EXPECT_EQ(lua_gettop(co), 0); // finished: what the library calls dead
}

TEST(LuaCoroutine, ErrorsKillTheCoroutineAndYieldCannotCrossHostCalls) {
  State s;
  lua_State *co = lua_newthread(s.L);
  lua_pushcfunction(co, call_yielding);
  // The yield would have to leave the lua_call in call_yielding, whose C frame cannot be
  // suspended, so it becomes an error in the coroutine.
  ASSERT_EQ(lua_resume(co, 0), LUA_ERRRUN);
  EXPECT_EQ(top_string(co), "attempt to yield across metamethod/C-call boundary");
  EXPECT_EQ(lua_status(co), LUA_ERRRUN);

  lua_State *co2 = lua_newthread(s.L);
  lua_pushcfunction(co2, raise_message);
  ASSERT_EQ(lua_resume(co2, 0), LUA_ERRRUN);
  EXPECT_EQ(top_string(co2), "bad thing 42");
  // Resuming a coroutine that has failed is refused with a new message on its stack. The status is
  // again LUA_ERRRUN, so only the text tells the two errors apart.
  EXPECT_EQ(lua_resume(co2, 0), LUA_ERRRUN);
  EXPECT_EQ(top_string(co2), "cannot resume non-suspended coroutine");

  // the main state is unaffected
  ASSERT_EQ(run(s.L, binop(OP_SUB, 10, 3)), 0);
  EXPECT_EQ(lua_tointeger(s.L, -1), 7);
}

TEST(LuaCoroutine, CollectedWithOpenUpvaluesAndPendingFrames) {
  State s;
  lua_register(s.L, "yield", yield_all);
  for (int i = 0; i < 50; i++) {
    lua_State *co = lua_newthread(s.L);
    push_fn(co, yielding_body());
    lua_pushinteger(co, i);
    ASSERT_EQ(lua_resume(co, 1), LUA_YIELD);
    // Each coroutine is dropped in the middle of its call. The collection below has to free the
    // threads without ever finishing those calls.
    lua_pop(s.L, 1); // drop the suspended thread
  }
  lua_gc(s.L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(lua_gettop(s.L), 0);
}


// ---------------------------------------------------------------------------
// Metamethods

int record_usedindex(lua_State *L) {
  // remember (key, value) of the intercepted assignment in the registry
  lua_pushvalue(L, 2);
  // The handler gets the table, the key and the value as arguments 1 to 3. lua_setfield pops the
  // pushed copy, so the arguments keep their places.
  lua_setfield(L, LUA_REGISTRYINDEX, "ukey");
  lua_pushvalue(L, 3);
  lua_setfield(L, LUA_REGISTRYINDEX, "uval");
  return 0;
}

// Keeps only the key, under a name of its own, so a test can tell which of the two handlers ran.
int record_newindex(lua_State *L) {
  lua_pushvalue(L, 2);
  lua_setfield(L, LUA_REGISTRYINDEX, "nkey");
  return 0;
}

// Reads a recorded field and clears it, so every check sees only what happened since the last one.
// A handler that did not run and one that was given nil both read "nil".
std::string registry_text(lua_State *L, const char *field) {
  lua_getfield(L, LUA_REGISTRYINDEX, field);
  std::string r = lua_isnil(L, -1) ? "nil" : top_string(L);
  lua_pop(L, 1);
  lua_pushnil(L);
  lua_setfield(L, LUA_REGISTRYINDEX, field);
  return r;
}

TEST(LuaMeta, UsedIndexTakesOverAssignmentsToExistingKeys) {
  State s;
  lua_newtable(s.L);
  // Kept as an absolute index, because what the test pushes later would shift a relative one.
  int t = lua_gettop(s.L);
  lua_newtable(s.L);
  lua_pushcfunction(s.L, record_usedindex);
  lua_setfield(s.L, -2, "__usedindex");
  lua_setmetatable(s.L, t);

  lua_pushinteger(s.L, 1);
  lua_setfield(s.L, t, "x"); // new key: stored
  EXPECT_EQ(registry_text(s.L, "ukey"), "nil");
  lua_pushinteger(s.L, 2);
  lua_setfield(s.L, t, "x"); // existing key: handler, not stored
  EXPECT_EQ(registry_text(s.L, "ukey"), "x");
  EXPECT_EQ(registry_text(s.L, "uval"), "2");
  lua_getfield(s.L, t, "x");
  EXPECT_EQ(lua_tointeger(s.L, -1), 1);
  lua_pop(s.L, 1);
  lua_pushnil(s.L);
  lua_setfield(s.L, t, "x"); // removing an existing key goes through it too
  EXPECT_EQ(registry_text(s.L, "ukey"), "x");
  EXPECT_EQ(registry_text(s.L, "uval"), "nil");
  lua_pushstring(s.L, "x");
  lua_pushinteger(s.L, 3);
  lua_rawset(s.L, t); // raw assignment bypasses it
  lua_getfield(s.L, t, "x");
  EXPECT_EQ(lua_tointeger(s.L, -1), 3);
  lua_pop(s.L, 1);
  EXPECT_EQ(registry_text(s.L, "ukey"), "nil");

  // with __newindex as well, every assignment reaches one of the two
  lua_getmetatable(s.L, t);
  lua_pushcfunction(s.L, record_newindex);
  lua_setfield(s.L, -2, "__newindex");
  lua_pop(s.L, 1);
  lua_pushinteger(s.L, 4);
  lua_setfield(s.L, t, "fresh");
  EXPECT_EQ(registry_text(s.L, "nkey"), "fresh");
  lua_pushinteger(s.L, 4);
  lua_setfield(s.L, t, "x");
  EXPECT_EQ(registry_text(s.L, "ukey"), "x");
  // Each assignment reaches exactly one handler: with the key present, "__usedindex" runs and
  // "__newindex" does not.
  EXPECT_EQ(registry_text(s.L, "nkey"), "nil");
}

TEST(LuaMeta, UsedIndexTableRedirectsAndGuardsGlobals) {
  State s;
  // globals with __usedindex = u: reassigning an existing global writes u.g
  lua_newtable(s.L);
  lua_setglobal(s.L, "u");
  lua_pushinteger(s.L, 1);
  lua_setglobal(s.L, "g");
  lua_newtable(s.L);
  lua_getglobal(s.L, "u");
  lua_setfield(s.L, -2, "__usedindex");
  // Attached only after u and g exist, so the assignments above were plain ones. From here on,
  // writing an existing global goes to the table u.
  lua_setmetatable(s.L, LUA_GLOBALSINDEX);
  Fn fn; // g = 5 (SETGLOBAL)
  fn.k = {std::string("g"), 5};
  fn.code = {CREATE_ABx(OP_LOADK, 0, 1), CREATE_ABx(OP_SETGLOBAL, 0, 0), CREATE_ABC(OP_RETURN, 0, 1, 0)};
  ASSERT_EQ(run(s.L, fn, {}, 0), 0) << top_string(s.L);
  // The assignment did not change g itself, which is still 1, while u.g received the 5.
  lua_getglobal(s.L, "g");
  EXPECT_EQ(lua_tointeger(s.L, -1), 1);
  lua_getglobal(s.L, "u");
  lua_getfield(s.L, -1, "g");
  EXPECT_EQ(lua_tointeger(s.L, -1), 5);
}

// Answers with the types of both operands and whether they are the same value, such as
// "table:numberfalse". A unary event passes its operand twice, which gives "table:tabletrue".
int handler_args(lua_State *L) {
  lua_pushfstring(L, "%s:%s", lua_typename(L, lua_type(L, 1)), lua_typename(L, lua_type(L, 2)));
  lua_pushstring(L, lua_rawequal(L, 1, 2) ? "true" : "false");
  lua_concat(L, 2);
  return 1;
}

TEST(LuaMeta, BitwiseEventsReceiveTheirOperands) {
  State s;
  lua_newtable(s.L);
  lua_newtable(s.L);
  const char *events[] = {"__and", "__or", "__xor", "__shl", "__shr", "__not", "__unm"};
  for (const char *e : events) {
    // One handler serves every event, so the result shows how the operands arrive, not which event
    // was chosen.
    lua_pushcfunction(s.L, handler_args);
    lua_setfield(s.L, -2, e);
  }
  lua_setmetatable(s.L, -2);
  lua_setglobal(s.L, "obj");
  struct Case {
    OpCode op;
    bool unary;
    const char *expected;
  } cases[] = {{OP_BITAND, false, "table:numberfalse"}, {OP_BITOR, false, "table:numberfalse"},
               {OP_BITXOR, false, "table:numberfalse"}, {OP_BITSHL, false, "table:numberfalse"},
               {OP_BITSHR, false, "table:numberfalse"}, {OP_BITNOT, true, "table:tabletrue"},
               {OP_UNM, true, "table:tabletrue"}};
  for (const Case &c : cases) {
    Fn fn;
    fn.k = {std::string("obj"), 3};
    // A unary instruction reads the object from its B operand alone; the binary form below it adds
    // the constant 3 as the right operand.
    if (c.unary) fn.code = {CREATE_ABx(OP_GETGLOBAL, 0, 0), CREATE_ABC(c.op, 1, 0, 0), CREATE_ABC(OP_RETURN, 1, 2, 0)};
    else fn.code = {CREATE_ABx(OP_GETGLOBAL, 0, 0), CREATE_ABC(c.op, 1, 0, K(1)), CREATE_ABC(OP_RETURN, 1, 2, 0)};
    ASSERT_EQ(run(s.L, fn), 0) << top_string(s.L);
    EXPECT_EQ(top_string(s.L), c.expected) << luaP_opnames[c.op];
    lua_pop(s.L, 1);
  }
  // without a handler the arithmetic error names the operand
  Fn bad;
  bad.k = {std::string("nothing"), 3};
  bad.code = {CREATE_ABx(OP_GETGLOBAL, 0, 0), CREATE_ABC(OP_BITAND, 1, 0, K(1)), CREATE_ABC(OP_RETURN, 1, 2, 0)};
  ASSERT_EQ(run(s.L, bad), LUA_ERRRUN);
  EXPECT_EQ(top_string(s.L), "test:1: attempt to perform arithmetic on global 'nothing' (a nil value)");
}

const char *box_text(lua_State *L, int idx, size_t *len) {
  int *payload = static_cast<int *>(lua_touserdata(L, idx));
  // Static so that the returned pointer stays valid after the return. The next call overwrites the
  // text, so it has to be used or copied before then.
  static char buf[32];
  *len = static_cast<size_t>(std::snprintf(buf, sizeof buf, "box %d", *payload));
  return buf;
}

TEST(LuaMeta, StrHookGivesTextOnlyThroughRegisteredHostFunctions) {
  State s;
  static const lua_StrHook registered = box_text;
  // Holds the same function as the one above but at another address. Registration goes by the
  // address of the lua_StrHook variable, so only the first may be used.
  static const lua_StrHook unregistered = box_text;
  lua_registerstrhook(s.L, &registered);
  int *payload = static_cast<int *>(lua_newuserdata(s.L, sizeof(int)));
  *payload = 9;
  int ud = lua_gettop(s.L);
  // Starts at a value that no result here has, so the check for 0 proves that a failed conversion
  // also writes the length.
  size_t len = 99;
  EXPECT_EQ(lua_tolstring(s.L, ud, &len), nullptr); // no metatable
  EXPECT_EQ(len, 0u);

  lua_newtable(s.L);
  // The metatable field holds the address of the registered variable, not the function itself. The
  // cast is needed because light userdata take a pointer to non-const.
  lua_pushlightuserdata(s.L, const_cast<lua_StrHook *>(&registered));
  lua_setfield(s.L, -2, "__strhook");
  lua_setmetatable(s.L, ud);
  EXPECT_STREQ(lua_tolstring(s.L, ud, &len), "box 9");
  EXPECT_EQ(len, 5u);
  EXPECT_STREQ(luaL_checkstring(s.L, ud), "box 9");
  EXPECT_EQ(lua_type(s.L, ud), LUA_TUSERDATA); // the slot is not converted

  // an address the host never registered is never called
  lua_getmetatable(s.L, ud);
  lua_pushlightuserdata(s.L, const_cast<lua_StrHook *>(&unregistered));
  lua_setfield(s.L, -2, "__strhook");
  lua_pop(s.L, 1);
  EXPECT_EQ(lua_tolstring(s.L, ud, &len), nullptr);
  EXPECT_EQ(len, 0u);
  lua_getmetatable(s.L, ud);
  lua_pushstring(s.L, "not a hook");
  lua_setfield(s.L, -2, "__strhook");
  lua_pop(s.L, 1);
  // The length may be left out, and a hook that is not an address is ignored without an error.
  EXPECT_EQ(lua_tolstring(s.L, ud, nullptr), nullptr);
}

TEST(LuaMeta, PushUserdataRestoresTheSameObject) {
  State s;
  void *p = lua_newuserdata(s.L, 24);
  lua_newtable(s.L);
  lua_setmetatable(s.L, -2);
  // Finds the object again from the address of its contents. It must be the same object with its
  // metatable, not a light userdata that merely holds the address.
  lua_pushuserdata(s.L, p);
  EXPECT_TRUE(lua_rawequal(s.L, -1, -2));
  EXPECT_EQ(lua_touserdata(s.L, -1), p);
  EXPECT_TRUE(lua_getmetatable(s.L, -1));
}

// ---------------------------------------------------------------------------
// Loading and dumping

int collect_bytes(lua_State *, const void *p, size_t sz, void *ud) {
  auto *out = static_cast<std::string *>(ud);
  out->append(static_cast<const char *>(p), sz);
  return 0;
}

// Puts the number together byte by byte, so the check does not depend on the byte order of the
// machine. The casts to unsigned char keep bytes from 0x80 up from turning into negative numbers.
uint32_t le32(const std::string &b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

TEST(LuaLoad, DumpWritesTheHeaderAndLittleEndianFields) {
  State s;
  Fn fn = binop(OP_ADD, -2, std::string("ab"));
  push_fn(s.L, fn);
  std::string out;
  ASSERT_EQ(lua_dump(s.L, collect_bytes, &out), 0);
  const unsigned char header[12] = {27, 'L', 'u', 'a', 0x51, 0, 1, 4, 4, 4, 4, 1};
  ASSERT_GE(out.size(), 12u);
  EXPECT_EQ(std::memcmp(out.data(), header, 12), 0);
  // at moves past each block once it is checked: the 12 bytes of the header, then 10 for the
  // source name, a length of 4 and 6 characters. A change in the layout of one block shifts all
  // that follow.
  size_t at = 12;
  EXPECT_EQ(le32(out, at), 6u); // source "=test" with its NUL
  // The length is given because a string made from the literal alone would stop before the zero
  // byte.
  EXPECT_EQ(out.substr(at + 4, 6), std::string("=test\0", 6));
  at += 10;
  EXPECT_EQ(le32(out, at), 0u);     // linedefined
  EXPECT_EQ(le32(out, at + 4), 0u); // lastlinedefined
  at += 8;
  EXPECT_EQ(out[at], 0);      // nups
  EXPECT_EQ(out[at + 1], 0);  // numparams
  EXPECT_EQ(out[at + 2], 0);  // is_vararg
  EXPECT_EQ(out[at + 3], 10); // maxstacksize
  at += 4;
  EXPECT_EQ(le32(out, at), 2u); // code size
  EXPECT_EQ(le32(out, at + 4), fn.code[0]);
  EXPECT_EQ(le32(out, at + 8), fn.code[1]);
  at += 12;
  EXPECT_EQ(le32(out, at), 2u); // constants
  EXPECT_EQ(out[at + 4], LUA_TNUMBER);
  EXPECT_EQ(le32(out, at + 5), static_cast<uint32_t>(-2));
  EXPECT_EQ(out[at + 9], LUA_TSTRING);
  EXPECT_EQ(le32(out, at + 10), 3u);
  EXPECT_EQ(out.substr(at + 14, 3), std::string("ab\0", 3));
  // The constants take 17 bytes: 4 for their count, 1 + 4 for the number, and 1 + 4 + 3 for the
  // string with its zero byte.
  at += 17;
  EXPECT_EQ(le32(out, at), 0u); // nested functions
  EXPECT_EQ(le32(out, at + 4), 2u); // line info
  EXPECT_EQ(le32(out, at + 8), 1u);
  EXPECT_EQ(le32(out, at + 12), 1u);
  EXPECT_EQ(le32(out, at + 16), 0u); // locals
  EXPECT_EQ(le32(out, at + 20), 0u); // upvalue names
  // Six numbers of 4 bytes end the dump: the nested functions, the count of lines and the two
  // lines, the locals and the upvalue names. Nothing may follow them.
  EXPECT_EQ(out.size(), at + 24);

  // and it cannot be loaded back
  lua_settop(s.L, 0);
  // A dump is refused by the loader with a run-time status, not as a syntax error, and the message
  // carries no position.
  EXPECT_EQ(luaL_loadbuffer(s.L, out.data(), out.size(), "dump"), LUA_ERRRUN);
  EXPECT_EQ(top_string(s.L), "invalid format, cannot load bytecode scripts");
  EXPECT_EQ(lua_gettop(s.L), 1);
}

TEST(LuaLoad, PrecompiledFilesAreRefused) {
  State s;
  std::string path = scratch::Dir() + "/qvr2_binary_chunk.lua";
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Loading a file skips a first line that starts with "#", so the mark of precompiled code has to
  // be recognised at the start of the second line.
  std::fputs("#!/usr/bin/lua\n\033Lua", f);
  std::fclose(f);
  EXPECT_EQ(luaL_loadfile(s.L, path.c_str()), LUA_ERRFILE);
  // rfind with position 0 looks only at the start of the text, so this checks the beginning of the
  // message and leaves the rest, the reason, open.
  EXPECT_EQ(top_string(s.L).rfind("cannot handle binary " + path + ": ", 0), 0u) << top_string(s.L);
  // Only the message may remain; anything the loader pushed for itself has to be gone.
  EXPECT_EQ(lua_gettop(s.L), 1);
  std::remove(path.c_str());
  lua_settop(s.L, 0);
  EXPECT_EQ(luaL_loadfile(s.L, (path + ".missing").c_str()), LUA_ERRFILE);
  EXPECT_EQ(top_string(s.L).rfind("cannot open " + path + ".missing", 0), 0u);
}


// ---------------------------------------------------------------------------
// Running out of memory

// An allocator that refuses every request after a budget of allocations
// and counts the blocks still held.
struct LimitedAlloc {
  // The number of requests still granted. Freeing costs nothing, and once the budget is used up
  // every later request is refused.
  long budget;
  long blocks = 0;
  static void *alloc(void *ud, void *ptr, size_t, size_t nsize) {
    auto *a = static_cast<LimitedAlloc *>(ud);
    // In Lua's allocator contract a new size of 0 means free, and the result is then null. The
    // pointer may be null already, in which case no block is given back.
    if (nsize == 0) {
      if (ptr) a->blocks--;
      std::free(ptr);
      return nullptr;
    }
    if (a->budget-- <= 0) return nullptr;
    void *p = std::realloc(ptr, nsize);
    // Only a request without an old block adds to the count; resizing exchanges one block for
    // another.
    if (p && !ptr) a->blocks++;
    return p;
  }
};

// Each round makes one of several kinds of object: a table with string and integer keys, a string,
// a userdata and a coroutine. The pop at the end leaves them all to the collector.
int build_garbage(lua_State *L) {
  for (int i = 0; i < 200; i++) {
    lua_newtable(L);
    lua_pushfstring(L, "key %d", i);
    lua_pushinteger(L, i);
    lua_rawset(L, -3);
    lua_pushinteger(L, i);
    lua_rawseti(L, -2, i + 1);
    lua_newuserdata(L, 32);
    lua_rawseti(L, -2, 1000);
    lua_State *co = lua_newthread(L);
    lua_pushinteger(co, i);
    lua_pop(L, 2);
  }
  return 0;
}

TEST(LuaMemory, RefusedAllocationsGiveMemoryErrorsAndLeakNothing) {
  bool completed = false;
  // Starts with no allocation at all and allows three more each time, so the refusal hits a
  // different place in every round, until the whole work succeeds once.
  for (long budget = 0; budget < 4000 && !completed; budget += 3) {
    LimitedAlloc a{budget};
    // Creating the state needs memory too. When that fails it returns null, and everything
    // allocated up to then must have been given back.
    lua_State *L = lua_newstate(LimitedAlloc::alloc, &a);
    if (L == nullptr) {
      EXPECT_EQ(a.blocks, 0) << "budget " << budget;
      continue;
    }
    int status = lua_cpcall(L, build_garbage, nullptr); // allocates only inside the protected call
    if (status == 0) completed = true;
    else {
      EXPECT_EQ(status, LUA_ERRMEM) << "budget " << budget;
      EXPECT_STREQ(lua_tostring(L, -1), "not enough memory");
    }
    lua_close(L);
    // lua_close has to return every block, including those of operations that the error cut short.
    EXPECT_EQ(a.blocks, 0) << "budget " << budget;
  }
  // Without this the test could pass with budgets too small ever to reach the end of
  // build_garbage.
  EXPECT_TRUE(completed);
}

// Records every block with its size and counts the blocks given back (or
// resized) with another size than they were made with: the collector's
// count of memory in use relies on the sizes, and a pool allocator files
// a block under the size it is told.
struct SizedAlloc {
  // Each block still held, by address, with the size it was requested with.
  std::map<void *, size_t> blocks;
  int mismatches = 0;
  static void *alloc(void *ud, void *ptr, size_t osize, size_t nsize) {
    auto *a = static_cast<SizedAlloc *>(ud);
    if (ptr != nullptr) {
      auto it = a->blocks.find(ptr);
      // An address that is not on record counts as a mismatch too. When the sizes agree the entry
      // is removed, and a resize enters the block again below under its new address and size.
      if (it == a->blocks.end() || it->second != osize) a->mismatches++;
      else a->blocks.erase(it);
    }
    if (nsize == 0) {
      std::free(ptr);
      return nullptr;
    }
    void *p = std::realloc(ptr, nsize);
    if (p != nullptr) a->blocks[p] = nsize;
    return p;
  }
};

TEST(LuaMemory, TablesGiveBackEveryBlockWithItsSize) {
  // Tables made with hash parts of every small size, grown past them
  // (their nodes move to blocks of their own), shrunk, with array parts
  // and metatables, collected while alive and at close.
  const char *chunk = R"(
    local kept = {}
    for round = 1, 3 do
      for i = 1, 200 do
        local shapes = {{a = i}, {a = i, b = i}, {a = i, b = i, c = i}, {a = i, b = i, c = i, d = i},
                        {a = i, b = i, c = i, d = i, e = i}, {i, i, x = i}, {}}
        for n, t in ipairs(shapes) do
          if (i + n) % 2 == 0 then for j = 1, 6 do t["k" .. j] = j end end
          if (i + n) % 3 == 0 then for k in pairs(t) do t[k] = nil end end
          if (i + n) % 5 == 0 then setmetatable(t, {__index = shapes[1]}) end
          if (i + n) % 7 == 0 then for j = 1, 20 do t[j] = j end end
        end
        if i % 50 == 0 then kept[#kept + 1] = shapes end
      end
      collectgarbage()
    end
    return #kept
  )";
  SizedAlloc a;
  lua_State *L = lua_newstate(SizedAlloc::alloc, &a);
  ASSERT_NE(L, nullptr);
  luaL_openlibs(L);
  for (int n = 0; n <= 6; n++) { // tables made through the host interface too
    // Asks for n hash entries and then stores n + 3 fields, so each table outgrows the size it was
    // made with.
    lua_createtable(L, n % 3, n);
    for (int j = 0; j < n + 3; j++) {
      lua_pushinteger(L, j);
      lua_setfield(L, -2, ("f" + std::to_string(j)).c_str());
    }
    lua_pop(L, 1);
  }
  ASSERT_EQ(luaL_loadbuffer(L, chunk, std::strlen(chunk), "=sizes"), 0);
  ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
  // In each of the 3 rounds i is a multiple of 50 four times, so 12 groups of tables are kept
  // until the state is closed.
  EXPECT_EQ(lua_tointeger(L, -1), 12);
  lua_close(L);
  EXPECT_EQ(a.mismatches, 0);
  EXPECT_TRUE(a.blocks.empty()) << a.blocks.size() << " blocks never given back";
}

// ---------------------------------------------------------------------------
// Whole chunks compiled from source

struct Script : State {
  // The base class opens the interpreter first, so L is ready here, and closes it at the end.
  Script() { luaL_openlibs(L); }
  // Runs a chunk; returns its status, leaving the error text or the
  // results (as one string joined by ",") in out.
  int run(const char *chunk, std::string *out = nullptr) {
    // Only slots above this height belong to the chunk, so a value that the caller left on the
    // stack is not taken for a result.
    int base = lua_gettop(L);
    int status = luaL_loadbuffer(L, chunk, std::strlen(chunk), "=src");
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    std::string text;
    for (int i = base + 1; i <= lua_gettop(L); i++) {
      if (i > base + 1) text += ",";
      const char *v = lua_tostring(L, i);
      // nil, booleans and tables have no text here and appear as their type's name. Chunks that
      // want "true" or "false" call tostring themselves.
      text += v ? v : luaL_typename(L, i);
    }
    // Cleared only after the text has been copied, since the characters belong to the values on
    // the stack.
    lua_settop(L, base);
    if (out) *out = text;
    return status;
  }
  // Gives one string to compare: the results on success, otherwise the status and the message.
  // "error 2:" is LUA_ERRRUN, a run-time error.
  std::string eval(const char *chunk) {
    std::string out;
    int status = run(chunk, &out);
    return status == 0 ? out : "error " + std::to_string(status) + ": " + out;
  }
};


TEST(LuaSource, ArithmeticAtRunTimeMatchesTheIntegerRules) {
  Script s;
  // The operands sit in locals in most rows, so the work is done while running and not by the
  // compiler. In the last row 0x80000000 reads as the most negative number, so both forms name the
  // same key.
  struct Case {
    const char *chunk, *expected;
  } cases[] = {
      {"local a, b = 2147483647, 1 return a + b", "-2147483648"},
      {"local a, b = -2147483647, 2 return a - b", "2147483647"},
      {"local a = 65536 return a * a", "0"},
      {"local a, b = -7, 2 return a / b, a % b", "-3,-1"},
      {"local a, b = 7, -2 return a % b", "1"},
      {"local a, b = -2147483647 - 1, -1 return a / b, a % b", "-2147483648,0"},
      {"local a, b = 5, 0 return a / b", "error 2: divide by zero error"},
      {"local a, b = '5', '0' return a % b", "error 2: divide by zero error"},
      {"local a = 2 return a ^ 31, a ^ -1, 10 ^ -1", "-2147483648,0,0"},
      {"local a = -1 return a >> 1, a << 31, 1 << 33, ~0, !5", "2147483647,-2147483648,2,-1,-6"},
      {"return '10' + 5, '0x10' + 0, ' 8 ' * 2", "15,16,16"},
      {"return tostring(-2147483647 - 1)", "-2147483648"},
      {"local t = {} t[0x80000000] = 1 return t[-2147483647 - 1]", "1"},
  };
  for (const Case &c : cases) EXPECT_EQ(s.eval(c.chunk), c.expected) << c.chunk;
}

// A register and a number constant are compiled to their own instructions;
// every other operand keeps the general rules: conversion of strings,
// metamethods, errors naming the variable, comparisons in loops.
TEST(LuaSource, RegisterAndConstantFormsKeepTheGeneralRules) {
  Script s;
  // A string is converted for arithmetic but not for comparison: '10' + 1 is 11, while '5' == 5 is
  // false and '5' < 6 is an error. A "__le" handler is not asked when a table meets a number. The
  // while loop adds 3, 6 and 9 to get 18, and the repeat loop ends at 8, the first even number
  // from 7 on.
  struct Case {
    const char *chunk, *expected;
  } cases[] = {
      {"local s = '10' return s + 1, s - 1, s * 2, s % 3", "11,9,20,1"},
      {"local x = 3 return x + 1, x - -2, x * 3, x % 2, 1 - x, 2 * x", "4,5,9,1,-2,6"},
      {"local x = 7 return x % 0", "error 2: divide by zero error"},
      {"local t = setmetatable({}, {__add = function(a, b) return 'add' .. b end, "
       "__sub = function(a, b) return 'sub' .. b end, __mul = function(a, b) return 'mul' .. b end, "
       "__mod = function(a, b) return 'mod' .. b end}) return t + 1, t - 2, t * 3, t % 4",
       "add1,sub2,mul3,mod4"},
      {"local u return u + 1", "error 2: src:1: attempt to perform arithmetic on local 'u' (a nil value)"},
      {"local t = {} return t.n % 2", "error 2: src:1: attempt to perform arithmetic on field 'n' (a nil value)"},
      {"local x, t = 5, tostring return t(x == 5), t(x ~= 5), t(x < 5), t(x <= 5), t(x > 5), t(x >= 5), "
       "t(x < 6), t(x <= 4), x == 5 and 'y' or 'n', x < 5 and 'y' or 'n'",
       "true,false,false,true,false,true,true,false,y,n"},
      {"local s = '5' return tostring(s == 5), tostring(s ~= 5)", "false,true"},
      {"local s = '5' return s < 6", "error 2: src:1: attempt to compare string with number"},
      {"local t = setmetatable({}, {__le = function() return true end}) return t <= 1",
       "error 2: src:1: attempt to compare table with number"},
      {"local i, n = 0, 0 while i < 10 do i = i + 1 if i % 3 == 0 then n = n + i end end return i, n", "10,18"},
      {"local i = 0 repeat i = i + 2 until i >= 7 return i", "8"},
  };
  for (const Case &c : cases) EXPECT_EQ(s.eval(c.chunk), c.expected) << c.chunk;
}

TEST(LuaSource, ForLoopsStopAtTheEndOfTheNumberRange) {
  Script s;
  EXPECT_EQ(s.eval("local n = 0 for i = 2147483640, 2147483647 do n = n + 1 end return n"), "8");
  EXPECT_EQ(s.eval("local n = 0 for i = -2147483647, -2147483647 - 1, -1 do n = n + 1 end return n"), "2");
  // The second value is 1073741825, and one more step would pass the largest number, so the loop
  // ends after two rounds.
  EXPECT_EQ(s.eval("local n = 0 for i = 1, 2147483647, 1073741824 do n = n + 1 end return n"), "2");
  EXPECT_EQ(s.eval("local r = '' for i = 3, 1, -1 do r = r .. i end return r"), "321");
}

TEST(LuaSource, RunawayRecursionFailsCleanly) {
  Script s;
  for (int round = 0; round < 3; round++) {
    // The addition after the call keeps this from being a tail call, so every level holds a frame
    // and the script stack runs out.
    EXPECT_EQ(s.eval("local function f() return 1 + f() end return f()"), "error 2: src:1: stack overflow");
    // A handler called from inside an indexing operation nests the interpreter itself, so the
    // limit on C calls is met first and the message differs.
    EXPECT_EQ(s.eval("local t = setmetatable({}, {__index = function(t, k) return t[k] end}) return t.x"),
              "error 2: src:1: C stack overflow");
    // Each level resumes a new coroutine from within the last, which counts as host nesting as
    // well. error with level 0 passes the message on without adding a position on the way out.
    EXPECT_EQ(s.eval("local function f() local co = coroutine.create(f) local ok, e = coroutine.resume(co) "
                     "if not ok then error(e, 0) end end f()"),
              "error 2: C stack overflow");
    EXPECT_EQ(s.eval("return 6 * 7"), "42");
  }
  // a long chain of tail calls needs no stack
  EXPECT_EQ(s.eval("local function f(n) if n == 0 then return 'done' end return f(n - 1) end return f(100000)"),
            "done");
}

TEST(LuaSource, ErrorMessagesNameVariables) {
  Script s;
  // Each chunk is a single line, so every position is "src:1:". The names come from compiled code
  // here, where RuntimeErrorsNameTheVariable assembles its instructions by hand.
  struct Case {
    const char *chunk, *expected;
  } cases[] = {
      {"local t return t.x", "error 2: src:1: attempt to index local 't' (a nil value)"},
      {"return undefinedvar.x", "error 2: src:1: attempt to index global 'undefinedvar' (a nil value)"},
      {"local t = {} return t.a.b", "error 2: src:1: attempt to index field 'a' (a nil value)"},
      {"local u local function f() return u.x end return f()",
       "error 2: src:1: attempt to index upvalue 'u' (a nil value)"},
      {"local t = {} t:nomethod()", "error 2: src:1: attempt to call method 'nomethod' (a nil value)"},
      {"local s = {} return 'x' .. s", "error 2: src:1: attempt to concatenate local 's' (a table value)"},
      {"local n = {} return n & 1", "error 2: src:1: attempt to perform arithmetic on local 'n' (a table value)"},
      {"return #nothing", "error 2: src:1: attempt to get length of global 'nothing' (a nil value)"},
      {"return 1 < 'x'", "error 2: src:1: attempt to compare number with string"},
      {"local t = {} t[nil] = 1", "error 2: src:1: table index is nil"},
      {"return 1 + '1.5'", "error 2: src:1: attempt to perform arithmetic on a string value"},
  };
  for (const Case &c : cases) EXPECT_EQ(s.eval(c.chunk), c.expected) << c.chunk;
}

TEST(LuaSource, UsedIndexSeesReassignments) {
  Script s;
  // The first assignment to a key is stored, and the second only reaches the handler: t.x = 2 is
  // logged while t.x stays 1, until rawset makes it 3. t.y keeps 4, and its 5 appears only in the
  // log.
  EXPECT_EQ(s.eval("local log = {} "
                   "local t = setmetatable({}, {__usedindex = function(t, k, v) log[#log + 1] = k .. '=' .. v end}) "
                   "t.x = 1 t.x = 2 rawset(t, 'x', 3) t.y = 4 t.y = 5 "
                   "return t.x, t.y, table.concat(log, ' ')"),
            "3,4,x=2 y=5");
  // The write of 2 goes to u and leaves the global at 1. The metatable is taken off again before
  // the chunk returns.
  EXPECT_EQ(s.eval("local u = {} existing = 1 "
                   "setmetatable(_G, {__usedindex = u}) existing = 2 "
                   "local r = rawget(_G, 'existing') .. ',' .. u.existing setmetatable(_G, nil) return r"),
            "1,2");
}

TEST(LuaSource, CollectorKeepsLiveClosuresAndCoroutines) {
  Script s;
  // The collector is set to start again soon and work fast, so it runs many times during the loop.
  // Every 50th round keeps its closure and its suspended coroutine, 100 in all. Afterwards each
  // closure must still return its own i, and each coroutine, resumed with 1, must return i + 1.
  // The tables in weak have no other reference, so none is left.
  EXPECT_EQ(s.eval("collectgarbage('setpause', 100) collectgarbage('setstepmul', 2000) "
                   "local keep, weak = {}, setmetatable({}, {__mode = 'v'}) "
                   "for i = 1, 5000 do "
                   "  local v = i "
                   "  local f = function() return v end "
                   "  local co = coroutine.wrap(function(a) local b = coroutine.yield(a) return a + b end) "
                   "  co(i) "
                   "  if i % 50 == 0 then keep[#keep + 1] = {f, co, i} end "
                   "  weak[i] = {} "
                   "end "
                   "collectgarbage() "
                   "local bad = 0 "
                   "for _, e in ipairs(keep) do if e[1]() ~= e[3] or e[2](1) ~= e[3] + 1 then bad = bad + 1 end end "
                   "local left = 0 for _ in pairs(weak) do left = left + 1 end "
                   "return #keep, bad, left"),
            "100,0,0");
}


// ---------------------------------------------------------------------------
// Debug interface

std::vector<int> hooked_lines;
void record_line(lua_State *L, lua_Debug *ar) {
  // "S" fills in what and "l" the current line; the record holds neither until they are asked for.
  // Lines of functions other than the main chunk are left out.
  lua_getinfo(L, "Sl", ar);
  if (std::strcmp(ar->what, "main") == 0) hooked_lines.push_back(ar->currentline);
}

// An error raised in a hook unwinds the script it interrupted, which is how a loop without any
// call can be stopped.
void stop_after_budget(lua_State *L, lua_Debug *) { luaL_error(L, "instruction budget exhausted"); }

TEST(LuaDebug, HooksSeeLinesAndCanStopEndlessLoops) {
  Script s;
  hooked_lines.clear();
  lua_sethook(s.L, record_line, LUA_MASKLINE, 0);
  EXPECT_EQ(s.eval("local a = 1\nlocal b = 2\n\nreturn a + b"), "3");
  lua_sethook(s.L, nullptr, 0, 0);
  EXPECT_EQ(hooked_lines, (std::vector<int>{1, 2, 4}));

  lua_sethook(s.L, stop_after_budget, LUA_MASKCOUNT, 100000);
  EXPECT_EQ(s.eval("while true do end"), "error 2: instruction budget exhausted");
  lua_sethook(s.L, nullptr, 0, 0);
  EXPECT_EQ(s.eval("return 'still running'"), "still running");
}

// Every shape of endless script meets the count hook: loops of each kind,
// endless tail calls and endless calls in a loop, also with the hook's
// interval far above one round of the loop. The state runs on afterwards.
TEST(LuaDebug, CountHookStopsEveryKindOfEndlessScript) {
  // Each way of looping needs its own row, because the jumps, the two kinds of for loop, the calls
  // and the metamethods are different paths through the interpreter.
  const char *endless[] = {
      "while true do end",
      "local n = 0 while n >= 0 do n = (n + 1) % 7 end",
      "repeat until false",
      "local x repeat x = 1 until x == 2",
      "for i = 1, 2147483647 do end",
      "for i = 1, 2147483647 do for j = 1, 2147483647 do end end",
      "for _ in function() return 1 end do end",
      "local function f() return f() end return f()",
      "local function f() return 1 end while true do f() end",
      "local t = setmetatable({}, {__index = function() return 1 end}) while t.x do end",
  };
  for (int interval : {1, 1000, 100000}) {
    for (const char *chunk : endless) {
      // A new interpreter for each chunk and interval, so no hook setting or leftover count passes
      // to the next case.
      Script s;
      lua_sethook(s.L, stop_after_budget, LUA_MASKCOUNT, interval);
      EXPECT_EQ(s.eval(chunk), "error 2: instruction budget exhausted") << chunk << " every " << interval;
      // The hook has to go before the next chunk runs, or with an interval of 1 that chunk would
      // be stopped as well.
      lua_sethook(s.L, nullptr, 0, 0);
      EXPECT_EQ(s.eval("local n = 0 for i = 1, 10 do n = n + i end return n"), "55") << chunk;
    }
  }
}

// The count hook is not called when its interval is not reached: a short
// script runs to its end under a large interval, and a hook that only
// counts sees a long loop many times.
int count_hook_calls = 0;
void count_calls(lua_State *, lua_Debug *) { count_hook_calls++; }

TEST(LuaDebug, CountHookRunsInProportionToTheWork) {
  Script s;
  count_hook_calls = 0;
  // A hundred short rounds stay far below a million instructions, so the hook must not be called
  // at all.
  lua_sethook(s.L, count_calls, LUA_MASKCOUNT, 1000000);
  EXPECT_EQ(s.eval("local n = 0 for i = 1, 100 do n = n + i end return n"), "5050");
  EXPECT_EQ(count_hook_calls, 0);
  lua_sethook(s.L, count_calls, LUA_MASKCOUNT, 100);
  // Three neighbouring values of i % 3 add up to 3, so 99999 rounds give 99999 and the last one
  // adds 1.
  EXPECT_EQ(s.eval("local n = 0 for i = 1, 100000 do n = n + i % 3 end return n"), "100000");
  // about four instructions a round: some thousands of calls
  EXPECT_GE(count_hook_calls, 1000);
  EXPECT_LE(count_hook_calls, 10000);
  lua_sethook(s.L, nullptr, 0, 0);
}

// Call and return hooks see every script call and return of the thread,
// a tail call as one "tail return" and none for a frame an error unwinds;
// the events match those of the reference interpreter for the same script.
std::vector<std::string> call_events;
lua_State *hooked_thread = nullptr;
void record_call(lua_State *L, lua_Debug *ar) {
  // A new coroutine inherits the hook of the thread that made it, so its events would otherwise be
  // mixed in.
  if (L != hooked_thread) return; // a coroutine's own events are not asked for here
  // Dealt with before lua_getinfo because a tail return stands for a frame that is already gone
  // and has no function to describe.
  if (ar->event == LUA_HOOKTAILRET) {
    call_events.push_back("tailret");
    return;
  }
  lua_getinfo(L, "S", ar);
  // Host functions such as pcall and error are called too, but only script functions belong in the
  // list.
  if (std::strcmp(ar->what, "C") == 0) return;
  call_events.push_back(std::string(ar->event == LUA_HOOKCALL ? "call:" : "return:") +
                        std::to_string(ar->linedefined));
}

TEST(LuaDebug, CallAndReturnHooksSeeEveryScriptFrame) {
  Script s;
  call_events.clear();
  hooked_thread = s.L;
  lua_sethook(s.L, record_call, LUA_MASKCALL | LUA_MASKRET, 0);
  // The sum is made of a = 4, b = 3, c = 1, d = 2, e = 2, f = 10 and deep(3) = 3, which is 25. The
  // line each function stands on is its number in the events below, so adding a line to the script
  // changes them.
  EXPECT_EQ(s.eval("local function leaf(x) return x + 1 end\n"
                   "local function mid(x) return leaf(x) * 2 end\n"
                   "local function tail(x) return leaf(x) end\n"
                   "local function many() return 1, 2, 3 end\n"
                   "local function deep(n) if n == 0 then return 0 end return 1 + deep(n - 1) end\n"
                   "local a = mid(1)\n"
                   "local b = tail(2)\n"
                   "local c, d = many()\n"
                   "local ok = pcall(function() error('x') end)\n"
                   "local co = coroutine.wrap(function(v) local w = coroutine.yield(leaf(v)) return w * 2 end)\n"
                   "local e = co(1)\n"
                   "local f = co(5)\n"
                   "return a + b + c + d + e + f + deep(3)"),
            "25");
  lua_sethook(s.L, nullptr, 0, 0);
  std::string seen;
  for (const std::string &e : call_events) seen += (seen.empty() ? "" : " ") + e;
  EXPECT_EQ(seen, "call:0 call:2 call:1 return:1 return:2 call:3 call:1 return:1 tailret call:4 return:4 call:9 "
                  "call:5 call:5 call:5 call:5 return:5 return:5 return:5 return:5 return:0");
  // With the hook already removed, a chunk full of tail calls must leave the list empty.
  call_events.clear();
  EXPECT_EQ(s.eval("local function f(n) if n == 0 then return 0 end return f(n - 1) end return f(3)"), "0");
  EXPECT_TRUE(call_events.empty());
}

int describe_caller(lua_State *L) {
  lua_Debug ar;
  std::string out;
  // Level 0 is this function itself, so level 1 is the script function that called it. Without one
  // the text stays empty.
  if (lua_getstack(L, 1, &ar)) {
    lua_getinfo(L, "Sln", &ar);
    out = std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ":" + ar.what;
    for (int n = 1;; n++) {
      // Each call pushes the value of the local and returns its name, or returns null and pushes
      // nothing after the last one.
      const char *name = lua_getlocal(L, &ar, n);
      if (name == nullptr) break;
      // The conversion changes only the pushed copy, so the script's own number stays a number.
      out += std::string(" ") + name + "=" + (lua_tostring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1));
      lua_pop(L, 1);
    }
  }
  lua_pushstring(L, out.c_str());
  return 1;
}

TEST(LuaDebug, StackLevelsShowSourceLinesAndLocals) {
  Script s;
  lua_register(s.L, "describe", describe_caller);
  // "return describe()" is written as a tail call, but a host function runs at once while the
  // caller's frame is still there, so f and its locals can be seen. x and y are parameters, which
  // count as the first locals.
  EXPECT_EQ(s.eval("local function f(x, y)\n  local z = x + y\n  return describe()\nend\nreturn f(1, 2)"),
            "src:3:Lua x=1 y=2 z=3");
  EXPECT_EQ(s.eval("local k = 'v'\nreturn describe()"), "src:2:main k=v");
}

} // namespace
