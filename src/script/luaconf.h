// Build-time configuration of the script interpreter: number model, limits
// and the few platform-dependent helpers the core needs.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

// Script numbers are 32-bit signed integers; there is no floating-point type
// anywhere in the language. The host integer type is the same type.
using LUA_NUMBER = int32_t;
using LUA_INTEGER = int32_t;

inline constexpr const char *LUA_NUMBER_FMT = "%d";
inline constexpr int LUAI_MAXNUMBER2STR = 16;  // "-2147483648" plus slack

// Writes n in decimal, NUL-terminated, into buff (at least
// LUAI_MAXNUMBER2STR bytes); returns the length. The same text as "%d".
inline int lua_number2str(char *buff, LUA_NUMBER n) {
  char digits[12];
  int nd = 0;
  uint32_t u = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  do {
    digits[nd++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  int len = 0;
  if (n < 0) buff[len++] = '-';
  while (nd > 0) buff[len++] = digits[--nd];
  buff[len] = '\0';
  return len;
}

// Maximum depth of nested host calls (and of parser levels).
inline constexpr int LUAI_MAXCCALLS = 200;
// Maximum number of call records (script recursion depth).
inline constexpr int LUAI_MAXCALLS = 20000;
// Largest stack a host function may ask for with lua_checkstack.
inline constexpr int LUAI_MAXCSTACK = 8000;
// Maximum number of local variables and upvalues per function.
inline constexpr int LUAI_MAXVARS = 200;
inline constexpr int LUAI_MAXUPVALUES = 60;
// Size of the buffer used by luaL_Buffer.
inline constexpr int LUAL_BUFFERSIZE = 1024;
// Size of chunk identifiers in run-time messages.
inline constexpr int LUA_IDSIZE = 60;
// Default collector pause and step multiplier, in percent.
inline constexpr int LUAI_GCPAUSE = 200;
inline constexpr int LUAI_GCMUL = 200;

inline constexpr const char *LUA_QS = "'%s'";
