// The virtual machine and the metamethod-aware value operations.
#pragma once

#include "ldo.h"
#include "lobject.h"
#include "ltm.h"

int luaV_lessthan(lua_State *L, const TValue *l, const TValue *r);
int luaV_equalval(lua_State *L, const TValue *t1, const TValue *t2);
const TValue *luaV_tonumber(const TValue *obj, TValue *n);
int luaV_tostring(lua_State *L, StkId obj);
void luaV_gettable(lua_State *L, const TValue *t, TValue *key, StkId val);
void luaV_settable(lua_State *L, const TValue *t, TValue *key, StkId val);
void luaV_execute(lua_State *L, int nexeccalls);
void luaV_concat(lua_State *L, int total, int last);

// Converts obj to a string in place when it is a number; true when obj is
// (now) a string.
inline bool tostring(lua_State *L, StkId o) { return ttisstring(o) || luaV_tostring(L, o); }
// Points o at a number equal to its value, or null when it is none.
inline bool tonumber(const TValue *&o, TValue *n) {
  return ttisnumber(o) || (o = luaV_tonumber(o, n)) != nullptr;
}
inline bool equalobj(lua_State *L, const TValue *o1, const TValue *o2) {
  return ttype(o1) == ttype(o2) && luaV_equalval(L, o1, o2);
}
