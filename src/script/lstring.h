// Interned strings and userdata allocation.
#pragma once

#include <cstring>

#include "lgc.h"
#include "lobject.h"
#include "lstate.h"

inline size_t sizestring(const TString *s) { return sizeof(TString) + s->len + 1; }
inline size_t sizeudata(const Udata *u) { return sizeof(Udata) + u->len; }

void luaS_resize(lua_State *L, int newsize);
Udata *luaS_newudata(lua_State *L, size_t s, Table *e);
TString *luaS_newlstr(lua_State *L, const char *str, size_t l);
// Building a string in place, without a copy through a buffer: the caller
// writes the l characters of luaS_newblank's result, with nothing that may
// raise an error or run the collector in between, and then hands it to
// luaS_intern, which returns the interned string (freeing the new one when
// an equal string exists).
TString *luaS_newblank(lua_State *L, size_t l);
TString *luaS_intern(lua_State *L, TString *blank);

inline TString *luaS_new(lua_State *L, const char *s) { return luaS_newlstr(L, s, std::strlen(s)); }
template <size_t N> inline TString *luaS_newliteral(lua_State *L, const char (&s)[N]) {
  return luaS_newlstr(L, s, N - 1);
}
// Marks a string as never collected (reserved words, event names).
inline void luaS_fix(TString *s) { l_setbit(s->marked, FIXEDBIT); }
