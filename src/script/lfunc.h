// Prototypes, closures and upvalues.
#pragma once

#include "lobject.h"

// Declares how prototypes, closures and upvalues are made, found, closed and freed. A closure's
// upvalues trail its struct in one block: whole values for C, pointers for Lua. Allocating and
// freeing must use the same count.
inline size_t sizeCclosure(int n) { return sizeof(CClosure) + sizeof(TValue) * static_cast<size_t>(n); }
inline size_t sizeLclosure(int n) { return sizeof(LClosure) + sizeof(UpVal *) * static_cast<size_t>(n); }

Proto *luaF_newproto(lua_State *L);
Closure *luaF_newCclosure(lua_State *L, int nelems, Table *e);
Closure *luaF_newLclosure(lua_State *L, int nelems, Table *e);
UpVal *luaF_newupval(lua_State *L);
UpVal *luaF_findupval(lua_State *L, StkId level);
void luaF_close(lua_State *L, StkId level);
void luaF_freeproto(lua_State *L, Proto *f);
void luaF_freeclosure(lua_State *L, Closure *c);
void luaF_freeupval(lua_State *L, UpVal *uv);
const char *luaF_getlocalname(const Proto *func, int local_number, int pc);
