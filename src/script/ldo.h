// Calls, returns, stack growth, protected execution and error unwinding.
#pragma once

#include "lobject.h"
#include "lstate.h"
#include "lzio.h"

void luaD_growstack(lua_State *L, int n);

// Ensures n free slots above top (may move the stack).
inline void luaD_checkstack(lua_State *L, int n) {
  if (reinterpret_cast<char *>(L->stack_last) - reinterpret_cast<char *>(L->top) <=
      static_cast<ptrdiff_t>(n) * static_cast<ptrdiff_t>(sizeof(TValue)))
    luaD_growstack(L, n);
}

inline void incr_top(lua_State *L) {
  luaD_checkstack(L, 1);
  L->top++;
}

// Stack positions survive reallocation as byte offsets.
inline ptrdiff_t savestack(lua_State *L, const TValue *p) {
  return reinterpret_cast<const char *>(p) - reinterpret_cast<const char *>(L->stack);
}
inline TValue *restorestack(lua_State *L, ptrdiff_t n) {
  return reinterpret_cast<TValue *>(reinterpret_cast<char *>(L->stack) + n);
}
inline ptrdiff_t saveci(lua_State *L, const CallInfo *p) {
  return reinterpret_cast<const char *>(p) - reinterpret_cast<const char *>(L->base_ci);
}
inline CallInfo *restoreci(lua_State *L, ptrdiff_t n) {
  return reinterpret_cast<CallInfo *>(reinterpret_cast<char *>(L->base_ci) + n);
}

// Results of luaD_precall.
inline constexpr int PCRLUA = 0;   // initiated a call to a script function
inline constexpr int PCRC = 1;     // did a call to a host function
inline constexpr int PCRYIELD = 2; // host function yielded

// Type of protected functions, run by luaD_rawrunprotected.
using Pfunc = void (*)(lua_State *L, void *ud);

int luaD_protectedparser(lua_State *L, ZIO *z, const char *name);
void luaD_callhook(lua_State *L, int event, int line);
int luaD_precall(lua_State *L, StkId func, int nresults);
void luaD_call(lua_State *L, StkId func, int nresults);
int luaD_pcall(lua_State *L, Pfunc func, void *u, ptrdiff_t oldtop, ptrdiff_t ef);
int luaD_poscall(lua_State *L, StkId firstResult);
void luaD_reallocCI(lua_State *L, int newsize);
void luaD_reallocstack(lua_State *L, int newsize);
[[noreturn]] void luaD_throw(lua_State *L, int errcode);
int luaD_rawrunprotected(lua_State *L, Pfunc f, void *ud);
void luaD_seterrorobj(lua_State *L, int errcode, StkId oldtop);
