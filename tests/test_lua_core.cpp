// The script interpreter's runtime driven through its host interface:
// values, tables, the collector, calls and errors, coroutines, integer
// arithmetic, metamethods, and the function dump.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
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

namespace {

// ---------------------------------------------------------------------------
// Fixture and a small assembler for script functions

struct State {
  lua_State *L = luaL_newstate();
  State() {}
  ~State() { lua_close(L); }
  State(const State &) = delete;
  State &operator=(const State &) = delete;
};

using Const = std::variant<lua_Number, std::string>;

struct Local {
  const char *name;
  int startpc;
  int endpc;
};

// A hand-assembled function; every instruction is on line 1 of chunk "=test".
struct Fn {
  std::vector<Instruction> code;
  std::vector<Const> k;
  int maxstack = 10;
  int numparams = 0;
  bool vararg = false;
  std::vector<Local> locals;
  std::vector<const char *> upvalnames;
  std::vector<Fn> children;
};

constexpr int K(int i) { return RKASK(i); }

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
  for (size_t i = 0; i < fn.k.size(); i++) setnilvalue(&p->k[i]);
  for (size_t i = 0; i < fn.k.size(); i++) {
    if (auto n = std::get_if<lua_Number>(&fn.k[i])) setnvalue(&p->k[i], *n);
    else {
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
  for (size_t i = 0; i < fn.children.size(); i++) p->p[i] = nullptr;
  for (size_t i = 0; i < fn.children.size(); i++) {
    p->p[i] = build_proto(L, fn.children[i], source);
    L->top--;
  }
  return p; // still anchored on the stack
}

// Pushes a closure of fn with the globals as environment.
void push_fn(lua_State *L, const Fn &fn) {
  Proto *p = build_proto(L, fn, luaS_new(L, "=test"));
  Closure *cl = luaF_newLclosure(L, 0, hvalue(gt(L)));
  toL(cl)->p = p;
  setclvalue(L, L->top - 1, cl); // replaces the anchor
}

// Runs fn protected with the given number arguments; returns the status.
int run(lua_State *L, const Fn &fn, std::vector<lua_Number> args = {}, int nres = 1) {
  push_fn(L, fn);
  for (lua_Number a : args) lua_pushnumber(L, a);
  return lua_pcall(L, static_cast<int>(args.size()), nres, 0);
}

std::string top_string(lua_State *L) {
  size_t len = 0;
  const char *s = lua_tolstring(L, -1, &len);
  return s ? std::string(s, len) : std::string("<not a string>");
}

// return K(0) op K(1)
Fn binop(OpCode op, Const a, Const b) {
  Fn fn;
  fn.k = {a, b};
  fn.code = {CREATE_ABC(op, 0, K(0), K(1)), CREATE_ABC(OP_RETURN, 0, 2, 0)};
  return fn;
}

// return op(R0) with R0 loaded from K(0)
Fn unop(OpCode op, Const a) {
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
    EXPECT_EQ(lua_type(s.L, -1), LUA_TNUMBER);
    EXPECT_EQ(lua_tointeger(s.L, -1), c.expected);
    lua_pop(s.L, 1);
  }
}

TEST(LuaArith, UnaryOperators) {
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
    EXPECT_EQ(top_string(s.L), "divide by zero error");
    lua_pop(s.L, 1);
  }
  // the target register keeps its old value
  Fn keep;
  keep.k = {42, 0};
  keep.code = {CREATE_ABx(OP_LOADK, 0, 0), CREATE_ABC(OP_DIV, 0, 0, K(1)), CREATE_ABC(OP_RETURN, 0, 2, 0)};
  push_fn(s.L, keep);
  ASSERT_EQ(lua_pcall(s.L, 0, 1, 0), LUA_ERRRUN);
  EXPECT_EQ(top_string(s.L), "divide by zero error");
}

TEST(LuaArith, NonNumericOperandsNameTheValue) {
  State s;
  ASSERT_EQ(run(s.L, binop(OP_ADD, std::string("1.5"), 1)), LUA_ERRRUN);
  EXPECT_EQ(top_string(s.L), "test:1: attempt to perform arithmetic on a string value");
  lua_pop(s.L, 1);
  // local a = {}; return 1 + a
  Fn fn;
  fn.k = {1};
  fn.code = {CREATE_ABC(OP_NEWTABLE, 0, 0, 0), CREATE_ABC(OP_ADD, 1, K(0), 0), CREATE_ABC(OP_RETURN, 1, 2, 0)};
  fn.locals = {{"a", 1, 3}};
  ASSERT_EQ(run(s.L, fn), LUA_ERRRUN);
  EXPECT_EQ(top_string(s.L), "test:1: attempt to perform arithmetic on local 'a' (a table value)");
}

TEST(LuaArith, StringToNumberConversion) {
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
    EXPECT_STREQ(lua_tolstring(s.L, -1, &len), texts[i]);
    EXPECT_EQ(len, std::strlen(texts[i]));
    EXPECT_EQ(lua_type(s.L, -1), LUA_TSTRING);
    lua_pop(s.L, 1);
  }
  EXPECT_STREQ(lua_pushfstring(s.L, "%d|%f|%s|%c|%%", -5, 7, "x", 'y'), "-5|7|x|y|%");
}

} // namespace
