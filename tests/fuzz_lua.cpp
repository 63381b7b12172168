// Fuzz target for the script interpreter: compiles and runs arbitrary text
// with the standard libraries, under an instruction budget, a time budget
// and a memory cap. Every input must end in a result or a script error,
// never a crash.
//
// A few library calls can run for very long inside host code, where no
// budget check can interrupt them, exactly as in Lua 5.1: pattern matching
// with many repetition items backtracks exponentially, and table.insert
// with a position far below 1 shifts up to 2^31 slots. The harness bounds
// their arguments so that such an input ends as a script error instead of
// a fuzzer timeout.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t MEMORY_CAP = size_t(64) << 20;
constexpr int HOOK_INTERVAL = 100;            // instructions between budget checks
constexpr long INSTRUCTION_BUDGET = 500000;   // per input
constexpr auto TIME_BUDGET = std::chrono::milliseconds(250);
constexpr size_t MAX_PATTERN_SUBJECT = 64;
constexpr int MAX_PATTERN_REPEATS = 4;
constexpr lua_Number LOWEST_INSERT_POSITION = -65536;

struct Budget {
  size_t bytes = 0;
  long instructions = 0;
  Clock::time_point start;
};

Budget budget;

// An allocator that refuses to grow beyond MEMORY_CAP, so that scripts
// asking for huge strings or tables get "not enough memory".
void *capped_alloc(void *ud, void *ptr, size_t osize, size_t nsize) {
  auto *b = static_cast<Budget *>(ud);
  if (ptr == nullptr) osize = 0;
  if (nsize == 0) {
    std::free(ptr);
    b->bytes -= osize;
    return nullptr;
  }
  if (nsize > osize && b->bytes - osize + nsize > MEMORY_CAP) return nullptr;
  void *p = std::realloc(ptr, nsize);
  if (p != nullptr) b->bytes = b->bytes - osize + nsize;
  return p;
}

void budget_hook(lua_State *L, lua_Debug *) {
  budget.instructions += HOOK_INTERVAL;
  if (budget.instructions < INSTRUCTION_BUDGET && Clock::now() - budget.start < TIME_BUDGET) return;
  // From now on every instruction fails, also in loops that catch errors.
  lua_sethook(L, budget_hook, LUA_MASKCOUNT, 1);
  luaL_error(L, "budget exhausted");
}

// Calls the library function in upvalue 1 with all arguments.
int call_original(lua_State *L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// string.find, match, gmatch and gsub with a short subject and few
// repetition items in the pattern.
int bounded_pattern_call(lua_State *L) {
  if (lua_type(L, 1) == LUA_TSTRING && lua_objlen(L, 1) > MAX_PATTERN_SUBJECT)
    return luaL_error(L, "subject too long for fuzzing");
  if (lua_type(L, 2) == LUA_TSTRING) {
    size_t len;
    const char *p = lua_tolstring(L, 2, &len);
    int repeats = 0;
    for (size_t i = 0; i < len; i++)
      if (p[i] == '*' || p[i] == '+' || p[i] == '-' || p[i] == '?') repeats++;
    if (repeats > MAX_PATTERN_REPEATS) return luaL_error(L, "pattern too long for fuzzing");
  }
  return call_original(L);
}

int bounded_insert(lua_State *L) {
  if (lua_gettop(L) == 3 && lua_type(L, 2) == LUA_TNUMBER && lua_tonumber(L, 2) < LOWEST_INSERT_POSITION)
    return luaL_error(L, "position too low for fuzzing");
  return call_original(L);
}

void wrap(lua_State *L, const char *lib, const char *name, lua_CFunction guard) {
  lua_getglobal(L, lib);
  lua_getfield(L, -1, name);
  lua_pushcclosure(L, guard, 1);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  budget = Budget{};
  budget.start = Clock::now();
  lua_State *L = lua_newstate(capped_alloc, &budget);
  if (L == nullptr) return 0;
  luaL_openlibs(L);
  for (const char *name : {"find", "match", "gmatch", "gsub"}) wrap(L, "string", name, bounded_pattern_call);
  wrap(L, "table", "insert", bounded_insert);
  lua_sethook(L, budget_hook, LUA_MASKCOUNT, HOOK_INTERVAL);
  if (luaL_loadbuffer(L, reinterpret_cast<const char *>(data), size, "=fuzz") == 0) lua_pcall(L, 0, 0, 0);
  lua_close(L);
  return 0;
}
