// Auxiliary library: argument checking, buffers, references and loaders
// built on the public host interface.
#pragma once

#include <cstdio>

#include "lua.h"

// Extra status code for file loading problems.
inline constexpr int LUA_ERRFILE = LUA_ERRERR + 1;

// References.
inline constexpr int LUA_NOREF = -2;
// Returned by luaL_ref for nil, which it pops without storing; being negative, it makes luaL_unref
// do nothing, as LUA_NOREF does.
inline constexpr int LUA_REFNIL = -1;

// Arrays of these must end with an entry whose name is null, since registration loops stop only
// there.
struct luaL_Reg {
  const char *name;
  lua_CFunction func;
};

// Expects nup upvalues on top and pops them after giving each function its own copies. With a null
// libname the target table must already lie just below them.
void luaI_openlib(lua_State *L, const char *libname, const luaL_Reg *l, int nup);
void luaL_register(lua_State *L, const char *libname, const luaL_Reg *l);
int luaL_getmetafield(lua_State *L, int obj, const char *e);
int luaL_callmeta(lua_State *L, int obj, const char *e);
int luaL_typerror(lua_State *L, int narg, const char *tname);
int luaL_argerror(lua_State *L, int numarg, const char *extramsg);
const char *luaL_checklstring(lua_State *L, int numArg, size_t *l);
const char *luaL_optlstring(lua_State *L, int numArg, const char *def, size_t *l);
lua_Number luaL_checknumber(lua_State *L, int numArg);
lua_Number luaL_optnumber(lua_State *L, int nArg, lua_Number def);
lua_Integer luaL_checkinteger(lua_State *L, int numArg);
lua_Integer luaL_optinteger(lua_State *L, int nArg, lua_Integer def);

void luaL_checkstack(lua_State *L, int sz, const char *msg);
void luaL_checktype(lua_State *L, int narg, int t);
void luaL_checkany(lua_State *L, int narg);

// Leaves a value on top either way: the new metatable with 1, or whatever the registry already
// held under tname with 0.
int luaL_newmetatable(lua_State *L, const char *tname);
void *luaL_checkudata(lua_State *L, int ud, const char *tname);

void luaL_where(lua_State *L, int lvl);
int luaL_error(lua_State *L, const char *fmt, ...);

int luaL_checkoption(lua_State *L, int narg, const char *def, const char *const lst[]);

// Pops the value and stores it in table t, reusing freed slots first. After freeing 3 and then 5,
// t[0] is 5 and t[5] is 3, so the next call returns 5.
int luaL_ref(lua_State *L, int t);
void luaL_unref(lua_State *L, int t, int ref);

int luaL_loadfile(lua_State *L, const char *filename);
int luaL_loadbuffer(lua_State *L, const char *buff, size_t sz, const char *name);
int luaL_loadstring(lua_State *L, const char *s);

lua_State *luaL_newstate();

const char *luaL_gsub(lua_State *L, const char *s, const char *p, const char *r);
// Returns null with the table on top, creating missing levels, or the rest of the name from the
// field that is not a table: "b.c" for "a.b.c" when b holds a number.
const char *luaL_findtable(lua_State *L, int idx, const char *fname, int szhint);

// Convenience forms.
inline void luaL_argcheck(lua_State *L, bool cond, int numarg, const char *extramsg) {
  if (!cond) luaL_argerror(L, numarg, extramsg);
}
inline const char *luaL_checkstring(lua_State *L, int n) { return luaL_checklstring(L, n, nullptr); }
inline const char *luaL_optstring(lua_State *L, int n, const char *d) {
  return luaL_optlstring(L, n, d, nullptr);
}
inline int luaL_checkint(lua_State *L, int n) { return luaL_checkinteger(L, n); }
inline int luaL_optint(lua_State *L, int n, int d) { return luaL_optinteger(L, n, d); }
inline long luaL_checklong(lua_State *L, int n) { return luaL_checkinteger(L, n); }
inline long luaL_optlong(lua_State *L, int n, long d) {
  return luaL_optinteger(L, n, static_cast<lua_Integer>(d));
}
inline const char *luaL_typename(lua_State *L, int i) { return lua_typename(L, lua_type(L, i)); }
inline int luaL_dofile(lua_State *L, const char *fn) {
  // The || skips the call when loading fails and reduces any error status to 1.
  return luaL_loadfile(L, fn) || lua_pcall(L, 0, LUA_MULTRET, 0);
}
inline int luaL_dostring(lua_State *L, const char *s) {
  return luaL_loadstring(L, s) || lua_pcall(L, 0, LUA_MULTRET, 0);
}
inline void luaL_getmetatable(lua_State *L, const char *n) { lua_getfield(L, LUA_REGISTRYINDEX, n); }

// String buffer for building results piece by piece on the stack.
struct luaL_Buffer {
  char *p; // current position in buffer
  // These pieces must be topmost whenever a buffer function runs, so callers have to balance their
  // own pushes in between.
  int lvl; // number of string pieces on the stack
  lua_State *L;
  char buffer[LUAL_BUFFERSIZE];
};

void luaL_buffinit(lua_State *L, luaL_Buffer *B);
char *luaL_prepbuffer(luaL_Buffer *B);
void luaL_addlstring(luaL_Buffer *B, const char *s, size_t l);
void luaL_addstring(luaL_Buffer *B, const char *s);
void luaL_addvalue(luaL_Buffer *B);
void luaL_pushresult(luaL_Buffer *B);

inline void luaL_addchar(luaL_Buffer *B, char c) {
  // Flushing moves the full array to the stack and resets p, which makes room for the write below.
  if (B->p >= B->buffer + LUAL_BUFFERSIZE) luaL_prepbuffer(B);
  *B->p++ = c;
}
// Commits n bytes written directly at p, without a bounds check; after luaL_prepbuffer, n may be
// at most LUAL_BUFFERSIZE.
inline void luaL_addsize(luaL_Buffer *B, size_t n) { B->p += n; }
