// The script host's number expressions: a KDF value is evaluated as a
// one-line chunk in a short-lived state of its own that knows only the
// named constants.
#include "lua_script.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console.h"
#include "i_system.h"
#include "kdf_names.h"
#include "lauxlib.h"
#include "lua.h"
#include "lua_internal.h"
#include "z_zone.h"

namespace {

// An expression is a whole script chunk, and KDF comes with add-ons that a
// server sends to every client: a value that loops or grows without end
// must end with a warning rather than hang or exhaust every host.
constexpr int INSTRUCTION_BUDGET = 100000;
constexpr int HOOK_INTERVAL = 1000;
constexpr size_t MEMORY_CAP = 1u << 20;

// The source buffer: "return ", the expression with every '^' doubled, and
// the terminator; copying stops at this write position.
constexpr size_t SOURCE_SIZE = 1024;
constexpr size_t SOURCE_STOP = 1022;

struct EvalBudget {
  size_t bytes = 0;
  int instructions = 0;
};

// Zone memory like every script state, within the expression's cap.
void *EvalAlloc(void *ud, void *ptr, size_t osize, size_t nsize) {
  auto *budget = static_cast<EvalBudget *>(ud);
  const size_t old = ptr ? osize : 0;
  if (nsize == 0) {
    Z_Free(ptr);
    budget->bytes -= old;
    return nullptr;
  }
  if (nsize > old && budget->bytes - old + nsize > MEMORY_CAP) return nullptr;
  void *block = Z_ReallocAlign(ptr, nsize, ZT_STATIC, nullptr, 0);
  budget->bytes = budget->bytes - old + nsize;
  return block;
}

int EvalPanic(lua_State *L) {
  CONS_Alert(CONS_ERROR, "LUA PANIC! %s\n", lua_tostring(L, -1));
  I_Error("An unfortunate Lua processing error occurred in the exe itself. This is not a scripting error on your part.");
}

void CountHook(lua_State *L, lua_Debug *) {
  void *ud = nullptr;
  lua_getallocf(L, &ud);
  auto *budget = static_cast<EvalBudget *>(ud);
  budget->instructions += HOOK_INTERVAL;
  if (budget->instructions > INSTRUCTION_BUDGET) luaL_error(L, "expression takes too long to evaluate");
}

std::string BuildSource(const char *expression) {
  std::string source = "return ";
  for (const char *p = expression; *p && source.size() < SOURCE_STOP; p++) {
    source += *p;
    if (*p == '^' && source.size() < SOURCE_STOP) source += '^';
  }
  return source;
}

// The error without its chunk-and-line prefix ("kdf:1: "); messages of the
// constant lookup carry no prefix and are kept whole.
std::string WithoutPosition(const char *message) {
  const char *colon = std::strchr(message, ':');
  if (!colon) return message;
  const size_t skip = std::min<size_t>(3, std::strlen(colon + 1));
  return colon + 1 + skip;
}

// Plain decimal numbers (of up to nine digits, so that no overflow rule of
// the dialect is involved) and single constant names need no script state.
bool FastPath(const char *expression, INT32 *value) {
  const char *p = expression;
  const bool negative = *p == '-';
  if (negative) p++;
  if (std::isdigit(static_cast<unsigned char>(*p))) {
    const size_t digits = std::strspn(p, "0123456789");
    if (digits > 9 || p[digits] != '\0') return false;
    const INT32 n = static_cast<INT32>(std::strtol(p, nullptr, 10));
    *value = negative ? -n : n;
    return true;
  }
  if (negative || !(std::isalpha(static_cast<unsigned char>(*p)) || *p == '_')) return false;
  for (const char *q = p; *q; q++)
    if (!std::isalnum(static_cast<unsigned char>(*q)) && *q != '_') return false;
  std::string error;
  // A name the lookup does not know takes the slow path, which reports it
  // exactly as any other failed expression.
  return KDF_LookupConstant(p, value, &error);
}

}  // namespace

INT32 LUA_EvalMath(const char *expression) {
  INT32 value = 0;
  if (FastPath(expression, &value)) return value;

  EvalBudget budget;
  lua_State *L = lua_newstate(EvalAlloc, &budget);
  if (!L) {
    CONS_Alert(CONS_WARNING, "%s\n", "not enough memory");
    return 0;
  }
  lua_atpanic(L, EvalPanic);
  lua_sethook(L, CountHook, LUA_MASKCOUNT, HOOK_INTERVAL);
  LUA_EnumLib(L, true);

  const std::string source = BuildSource(expression);
  int status = luaL_loadbuffer(L, source.c_str(), source.size(), "=kdf");
  if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
  if (status == 0) {
    if (lua_gettop(L) > 0 && lua_type(L, -1) == LUA_TNUMBER) value = static_cast<INT32>(lua_tointeger(L, -1));
  } else {
    const char *message = lua_tostring(L, -1);
    std::string text = WithoutPosition(message ? message : "error object is not a string");
    if (text.empty() || text.back() != '\n') text += '\n';
    CONS_Alert(CONS_WARNING, "%s", text.c_str());
  }
  lua_close(L);
  return value;
}
