// Public host interface of the script interpreter (Lua 5.1 with 32-bit
// integer numbers).
#pragma once

#include <cstdarg>
#include <cstddef>

#include "luaconf.h"

inline constexpr const char *LUA_VERSION = "Lua 5.1";
inline constexpr const char *LUA_RELEASE = "Lua 5.1.4";
inline constexpr int LUA_VERSION_NUM = 501;

// Marks the start of a precompiled chunk; such chunks are always refused.
inline constexpr const char *LUA_SIGNATURE = "\033Lua";

// Request for all results of a call.
inline constexpr int LUA_MULTRET = -1;

// Pseudo-indices.
inline constexpr int LUA_REGISTRYINDEX = -10000;
inline constexpr int LUA_ENVIRONINDEX = -10001;
inline constexpr int LUA_GLOBALSINDEX = -10002;
constexpr int lua_upvalueindex(int i) { return LUA_GLOBALSINDEX - i; }

// Status codes.
inline constexpr int LUA_YIELD = 1;
inline constexpr int LUA_ERRRUN = 2;
inline constexpr int LUA_ERRSYNTAX = 3;
inline constexpr int LUA_ERRMEM = 4;
inline constexpr int LUA_ERRERR = 5;

struct lua_State;

using lua_CFunction = int (*)(lua_State *L);

// Reader and writer used to load and dump chunks.
using lua_Reader = const char *(*)(lua_State *L, void *ud, size_t *sz);
using lua_Writer = int (*)(lua_State *L, const void *p, size_t sz, void *ud);

// Memory allocator: nsize 0 frees, otherwise (re)allocates.
using lua_Alloc = void *(*)(void *ud, void *ptr, size_t osize, size_t nsize);

// Host function behind a "__strhook" light userdata: gives the text of the
// userdata at stack index idx and stores its length in *len.
using lua_StrHook = const char *(*)(lua_State *L, int idx, size_t *len);

// Basic types.
inline constexpr int LUA_TNONE = -1;
inline constexpr int LUA_TNIL = 0;
inline constexpr int LUA_TBOOLEAN = 1;
inline constexpr int LUA_TLIGHTUSERDATA = 2;
inline constexpr int LUA_TNUMBER = 3;
inline constexpr int LUA_TSTRING = 4;
inline constexpr int LUA_TTABLE = 5;
inline constexpr int LUA_TFUNCTION = 6;
inline constexpr int LUA_TUSERDATA = 7;
inline constexpr int LUA_TTHREAD = 8;

// Minimum free stack guaranteed to a host function.
inline constexpr int LUA_MINSTACK = 20;

using lua_Number = LUA_NUMBER;
using lua_Integer = LUA_INTEGER;

// State manipulation.
lua_State *lua_newstate(lua_Alloc f, void *ud);
void lua_close(lua_State *L);
lua_State *lua_newthread(lua_State *L);
lua_CFunction lua_atpanic(lua_State *L, lua_CFunction panicf);

// Basic stack manipulation.
int lua_gettop(lua_State *L);
void lua_settop(lua_State *L, int idx);
void lua_pushvalue(lua_State *L, int idx);
void lua_remove(lua_State *L, int idx);
void lua_insert(lua_State *L, int idx);
void lua_replace(lua_State *L, int idx);
int lua_checkstack(lua_State *L, int sz);
void lua_xmove(lua_State *from, lua_State *to, int n);

// Access functions (stack -> host).
int lua_isnumber(lua_State *L, int idx);
int lua_isstring(lua_State *L, int idx);
int lua_iscfunction(lua_State *L, int idx);
int lua_isuserdata(lua_State *L, int idx);
int lua_type(lua_State *L, int idx);
const char *lua_typename(lua_State *L, int tp);

int lua_equal(lua_State *L, int idx1, int idx2);
int lua_rawequal(lua_State *L, int idx1, int idx2);
int lua_lessthan(lua_State *L, int idx1, int idx2);

lua_Number lua_tonumber(lua_State *L, int idx);
lua_Integer lua_tointeger(lua_State *L, int idx);
int lua_toboolean(lua_State *L, int idx);
const char *lua_tolstring(lua_State *L, int idx, size_t *len);
size_t lua_objlen(lua_State *L, int idx);
lua_CFunction lua_tocfunction(lua_State *L, int idx);
void *lua_touserdata(lua_State *L, int idx);
lua_State *lua_tothread(lua_State *L, int idx);
const void *lua_topointer(lua_State *L, int idx);

// Push functions (host -> stack).
void lua_pushnil(lua_State *L);
void lua_pushnumber(lua_State *L, lua_Number n);
void lua_pushinteger(lua_State *L, lua_Integer n);
void lua_pushlstring(lua_State *L, const char *s, size_t l);
void lua_pushstring(lua_State *L, const char *s);
const char *lua_pushvfstring(lua_State *L, const char *fmt, va_list argp);
const char *lua_pushfstring(lua_State *L, const char *fmt, ...);
void lua_pushcclosure(lua_State *L, lua_CFunction fn, int n);
void lua_pushboolean(lua_State *L, int b);
void lua_pushlightuserdata(lua_State *L, void *p);
int lua_pushthread(lua_State *L);
// Pushes the full userdata whose payload starts at p (p must come from
// lua_newuserdata or lua_touserdata of a userdata that is still alive).
void lua_pushuserdata(lua_State *L, void *p);
// Allows the host function stored at *slot to serve as a "__strhook": only
// light userdata holding a registered slot address are ever called.
void lua_registerstrhook(lua_State *L, const lua_StrHook *slot);

// Get functions (tables -> stack).
void lua_gettable(lua_State *L, int idx);
void lua_getfield(lua_State *L, int idx, const char *k);
void lua_rawget(lua_State *L, int idx);
void lua_rawgeti(lua_State *L, int idx, int n);
void lua_createtable(lua_State *L, int narr, int nrec);
void *lua_newuserdata(lua_State *L, size_t sz);
int lua_getmetatable(lua_State *L, int objindex);
void lua_getfenv(lua_State *L, int idx);

// Set functions (stack -> tables).
void lua_settable(lua_State *L, int idx);
void lua_setfield(lua_State *L, int idx, const char *k);
void lua_rawset(lua_State *L, int idx);
void lua_rawseti(lua_State *L, int idx, int n);
int lua_setmetatable(lua_State *L, int objindex);
int lua_setfenv(lua_State *L, int idx);

// Load and call.
void lua_call(lua_State *L, int nargs, int nresults);
int lua_pcall(lua_State *L, int nargs, int nresults, int errfunc);
int lua_cpcall(lua_State *L, lua_CFunction func, void *ud);
int lua_load(lua_State *L, lua_Reader reader, void *dt, const char *chunkname);
int lua_dump(lua_State *L, lua_Writer writer, void *data);

// Coroutines.
int lua_yield(lua_State *L, int nresults);
int lua_resume(lua_State *L, int narg);
int lua_status(lua_State *L);
// Gives a coroutine about to be resumed the nesting depth of its resumer,
// so that chains of resumes are bounded like nested calls.
void lua_setlevel(lua_State *from, lua_State *to);

// Garbage-collector requests.
inline constexpr int LUA_GCSTOP = 0;
inline constexpr int LUA_GCRESTART = 1;
inline constexpr int LUA_GCCOLLECT = 2;
inline constexpr int LUA_GCCOUNT = 3;
inline constexpr int LUA_GCCOUNTB = 4;
inline constexpr int LUA_GCSTEP = 5;
inline constexpr int LUA_GCSETPAUSE = 6;
inline constexpr int LUA_GCSETSTEPMUL = 7;

int lua_gc(lua_State *L, int what, int data);

// Miscellaneous.
int lua_error(lua_State *L);
int lua_next(lua_State *L, int idx);
void lua_concat(lua_State *L, int n);
lua_Alloc lua_getallocf(lua_State *L, void **ud);
void lua_setallocf(lua_State *L, lua_Alloc f, void *ud);

// Convenience forms.
inline void lua_pop(lua_State *L, int n) { lua_settop(L, -n - 1); }
inline void lua_newtable(lua_State *L) { lua_createtable(L, 0, 0); }
inline void lua_pushcfunction(lua_State *L, lua_CFunction f) { lua_pushcclosure(L, f, 0); }
inline void lua_setglobal(lua_State *L, const char *s) { lua_setfield(L, LUA_GLOBALSINDEX, s); }
inline void lua_getglobal(lua_State *L, const char *s) { lua_getfield(L, LUA_GLOBALSINDEX, s); }
inline void lua_register(lua_State *L, const char *n, lua_CFunction f) {
  lua_pushcfunction(L, f);
  lua_setglobal(L, n);
}
inline size_t lua_strlen(lua_State *L, int i) { return lua_objlen(L, i); }
inline bool lua_isfunction(lua_State *L, int n) { return lua_type(L, n) == LUA_TFUNCTION; }
inline bool lua_istable(lua_State *L, int n) { return lua_type(L, n) == LUA_TTABLE; }
inline bool lua_islightuserdata(lua_State *L, int n) { return lua_type(L, n) == LUA_TLIGHTUSERDATA; }
inline bool lua_isnil(lua_State *L, int n) { return lua_type(L, n) == LUA_TNIL; }
inline bool lua_isboolean(lua_State *L, int n) { return lua_type(L, n) == LUA_TBOOLEAN; }
inline bool lua_isthread(lua_State *L, int n) { return lua_type(L, n) == LUA_TTHREAD; }
inline bool lua_isnone(lua_State *L, int n) { return lua_type(L, n) == LUA_TNONE; }
inline bool lua_isnoneornil(lua_State *L, int n) { return lua_type(L, n) <= 0; }
inline const char *lua_tostring(lua_State *L, int i) { return lua_tolstring(L, i, nullptr); }
template <size_t N> inline void lua_pushliteral(lua_State *L, const char (&s)[N]) {
  lua_pushlstring(L, s, N - 1);
}

// Debug interface.
inline constexpr int LUA_HOOKCALL = 0;
inline constexpr int LUA_HOOKRET = 1;
inline constexpr int LUA_HOOKLINE = 2;
inline constexpr int LUA_HOOKCOUNT = 3;
inline constexpr int LUA_HOOKTAILRET = 4;

inline constexpr int LUA_MASKCALL = 1 << LUA_HOOKCALL;
inline constexpr int LUA_MASKRET = 1 << LUA_HOOKRET;
inline constexpr int LUA_MASKLINE = 1 << LUA_HOOKLINE;
inline constexpr int LUA_MASKCOUNT = 1 << LUA_HOOKCOUNT;

struct lua_Debug;
using lua_Hook = void (*)(lua_State *L, lua_Debug *ar);

int lua_getstack(lua_State *L, int level, lua_Debug *ar);
int lua_getinfo(lua_State *L, const char *what, lua_Debug *ar);
const char *lua_getlocal(lua_State *L, const lua_Debug *ar, int n);
const char *lua_setlocal(lua_State *L, const lua_Debug *ar, int n);
const char *lua_getupvalue(lua_State *L, int funcindex, int n);
const char *lua_setupvalue(lua_State *L, int funcindex, int n);
int lua_sethook(lua_State *L, lua_Hook func, int mask, int count);
lua_Hook lua_gethook(lua_State *L);
int lua_gethookmask(lua_State *L);
int lua_gethookcount(lua_State *L);

struct lua_Debug {
  int event;
  const char *name;           // (n)
  const char *namewhat;       // (n) "global", "local", "field", "method"
  const char *what;           // (S) "Lua", "C", "main", "tail"
  const char *source;         // (S)
  int currentline;            // (l)
  int nups;                   // (u) number of upvalues
  int linedefined;            // (S)
  int lastlinedefined;        // (S)
  char short_src[LUA_IDSIZE]; // (S)
  int i_ci;                   // private: active call record
};
