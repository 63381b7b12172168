// Basic internal types and limits shared by every interpreter module.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "lua.h"

using lu_int32 = uint32_t;
using lu_mem = size_t;   // memory sizes and counters
using l_mem = ptrdiff_t; // signed memory differences
using lu_byte = unsigned char;

inline constexpr size_t MAX_SIZET = ~size_t(0) - 2;
inline constexpr lu_mem MAX_LUMEM = ~lu_mem(0) - 2;
inline constexpr int MAX_INT = INT_MAX - 2;

// An instruction: 32 bits (opcode 6, A 8, C 9, B 9; or Bx 18 / sBx).
using Instruction = lu_int32;

// Minimum size of the string table and of the parser's token buffer.
inline constexpr int MINSTRTABSIZE = 32;
inline constexpr size_t LUA_MINBUFFER = 32;

// Maximum stack size of one script function (registers fit in 8 bits).
inline constexpr int MAXSTACK = 250;

using l_uacNumber = int32_t;

#ifdef LUA_DEBUG_ASSERTS
#include <cassert>
#define lua_assert(c) assert(c)
#else
#define lua_assert(c) ((void)0)
#endif

template <class T, class U> constexpr T cast(U v) { return static_cast<T>(v); }
inline constexpr int cast_int(size_t v) { return static_cast<int>(v); }
inline constexpr lu_byte cast_byte(int v) { return static_cast<lu_byte>(v); }

// Alignment type for userdata payloads and strings.
union L_Umaxalign {
  double u;
  void *s;
  long l;
  long long ll;
};

// Asks the processor to start loading the memory at p: used where a walk
// over scattered objects knows its next ones early.
inline void prefetch(const void *p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// Thread creation/deletion hooks and yield points (unused by the engine).
struct lua_State;
inline void luai_threadyield(lua_State *) {}
