// Table library.

#include <cstdint>

#include "lauxlib.h"
#include "lgc.h"
#include "lobject.h"
#include "lstate.h"
#include "ltable.h"
#include "lua.h"
#include "lualib.h"

namespace {

int aux_getn(lua_State *L, int n) {
  luaL_checktype(L, n, LUA_TTABLE);
  return static_cast<int>(lua_objlen(L, n));
}

int foreachi(lua_State *L) {
  int n = aux_getn(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  for (int i = 1; i <= n; i++) {
    lua_pushvalue(L, 2);  // the function
    lua_pushinteger(L, i);
    lua_rawgeti(L, 1, i);
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  }
  return 0;
}

int foreach(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_pushnil(L);  // first key
  while (lua_next(L, 1)) {
    lua_pushvalue(L, 2);   // the function
    lua_pushvalue(L, -3);  // key
    lua_pushvalue(L, -3);  // value
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 2);  // the result and the value
  }
  return 0;
}

int maxn(lua_State *L) {
  lua_Number max = 0;
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    lua_pop(L, 1);  // the value
    if (lua_type(L, -1) == LUA_TNUMBER) {
      lua_Number v = lua_tonumber(L, -1);
      if (v > max) max = v;
    }
  }
  lua_pushnumber(L, max);
  return 1;
}

int getn(lua_State *L) {
  lua_pushinteger(L, aux_getn(L, 1));
  return 1;
}

int setn(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  return luaL_error(L, "'setn' is obsolete");
}

constexpr int LOWEST_INSERT_POSITION = -65536;

// table.insert(t, v), the usual call, made on the stack directly.
bool append_plain(lua_State *L) {
  StkId base = L->base;
  if (L->top - base != 2 || !ttistable(base)) return false;
  Table *h = hvalue(base);
  TValue *slot = luaH_setnum(L, h, luaH_getn(h) + 1);
  setobj2t(L, slot, base + 1);
  luaC_barriert(L, h, base + 1);
  return true;
}

int tinsert(lua_State *L) {
  if (append_plain(L)) return 0;
  int e = aux_getn(L, 1) + 1;  // first empty slot
  int pos;
  switch (lua_gettop(L)) {
    case 2:
      pos = e;  // insert at the end
      break;
    case 3: {
      pos = luaL_checkint(L, 2);
      // The shift below cannot be interrupted by the count hook: a position
      // far below the array would move up to 2^31 slots.
      luaL_argcheck(L, pos >= LOWEST_INSERT_POSITION, 2, "position out of bounds");
      if (pos > e) e = pos;  // the "grow" array
      for (int i = e; i > pos; i--) {  // move the elements up
        lua_rawgeti(L, 1, i - 1);
        lua_rawseti(L, 1, i);
      }
      break;
    }
    default:
      return luaL_error(L, "wrong number of arguments to 'insert'");
  }
  lua_rawseti(L, 1, pos);  // t[pos] = v
  return 0;
}

int tremove(lua_State *L) {
  int e = aux_getn(L, 1);
  int pos = luaL_optint(L, 2, e);
  if (!(1 <= pos && pos <= e)) return 0;  // nothing to remove
  lua_rawgeti(L, 1, pos);  // the result is t[pos]
  for (; pos < e; pos++) {
    lua_rawgeti(L, 1, pos + 1);
    lua_rawseti(L, 1, pos);  // t[pos] = t[pos + 1]
  }
  lua_pushnil(L);
  lua_rawseti(L, 1, e);  // t[e] = nil
  return 1;
}

void addfield(lua_State *L, luaL_Buffer *b, int i) {
  lua_rawgeti(L, 1, i);
  if (!lua_isstring(L, -1))
    luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1), i);
  luaL_addvalue(b);
}

int tconcat(lua_State *L) {
  luaL_Buffer b;
  size_t lsep;
  const char *sep = luaL_optlstring(L, 2, "", &lsep);
  luaL_checktype(L, 1, LUA_TTABLE);
  int i = luaL_optint(L, 3, 1);
  int last = lua_isnoneornil(L, 4) ? static_cast<int>(lua_objlen(L, 1)) : luaL_checkint(L, 4);
  luaL_buffinit(L, &b);
  for (; i < last; i++) {
    addfield(L, &b, i);
    luaL_addlstring(&b, sep, lsep);
  }
  if (i == last) addfield(L, &b, i);  // the last element has no separator
  luaL_pushresult(&b);
  return 1;
}

// ---------------------------------------------------------------------------
// Quicksort with the median of three, recursing into the smaller half.

void set2(lua_State *L, int i, int j) {
  lua_rawseti(L, 1, i);
  lua_rawseti(L, 1, j);
}

// Whether the value at stack index a sorts before the one at b.
bool sort_comp(lua_State *L, int a, int b) {
  if (!lua_isnil(L, 2)) {  // a comparison function
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);  // -1 to make up for the function pushed
    lua_pushvalue(L, b - 2);
    lua_call(L, 2, 1);
    bool res = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return res;
  }
  return lua_lessthan(L, a, b);
}

void auxsort(lua_State *L, int l, int u) {
  while (l < u) {  // loop for the tail recursion
    // sort the elements a[l], a[(l+u)/2] and a[u]
    lua_rawgeti(L, 1, l);
    lua_rawgeti(L, 1, u);
    if (sort_comp(L, -1, -2))  // a[u] < a[l]?
      set2(L, l, u);
    else
      lua_pop(L, 2);
    if (u - l == 1) break;  // only two elements
    int i = static_cast<int>((int64_t(l) + u) / 2);
    lua_rawgeti(L, 1, i);
    lua_rawgeti(L, 1, l);
    if (sort_comp(L, -2, -1)) {  // a[i] < a[l]?
      set2(L, i, l);
    } else {
      lua_pop(L, 1);  // a[l]
      lua_rawgeti(L, 1, u);
      if (sort_comp(L, -1, -2))  // a[u] < a[i]?
        set2(L, i, u);
      else
        lua_pop(L, 2);
    }
    if (u - l == 2) break;  // only three elements
    lua_rawgeti(L, 1, i);  // the pivot P
    lua_pushvalue(L, -1);
    lua_rawgeti(L, 1, u - 1);
    set2(L, i, u - 1);
    // invariant: a[l] <= P == a[u-1] <= a[u]; partition a[l+1 .. u-2]
    i = l;
    int j = u - 1;
    for (;;) {
      // repeat ++i until a[i] >= P
      while (lua_rawgeti(L, 1, ++i), sort_comp(L, -1, -2)) {
        if (i > u) luaL_error(L, "invalid order function for sorting");
        lua_pop(L, 1);  // a[i]
      }
      // repeat --j until a[j] <= P
      while (lua_rawgeti(L, 1, --j), sort_comp(L, -3, -1)) {
        if (j < l) luaL_error(L, "invalid order function for sorting");
        lua_pop(L, 1);  // a[j]
      }
      if (j < i) {
        lua_pop(L, 3);  // a[i], a[j] and the pivot
        break;
      }
      set2(L, i, j);
    }
    lua_rawgeti(L, 1, u - 1);
    lua_rawgeti(L, 1, i);
    set2(L, u - 1, i);  // swap the pivot (a[u-1]) with a[i]
    // a[l .. i-1] <= a[i] == P <= a[i+1 .. u]; recurse into the smaller part
    if (i - l < u - i) {
      j = l;
      i = i - 1;
      l = i + 2;
    } else {
      j = i + 1;
      i = u;
      u = j - 2;
    }
    auxsort(L, j, i);  // the smaller part
  }  // the larger part is done by the loop
}

int sort(lua_State *L) {
  int n = aux_getn(L, 1);
  luaL_checkstack(L, 40, "");  // assume that the array is not too large
  if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_settop(L, 2);  // make sure there are two arguments
  auxsort(L, 1, n);
  return 0;
}

const luaL_Reg tab_funcs[] = {
  {"concat", tconcat},
  {"foreach", foreach},
  {"foreachi", foreachi},
  {"getn", getn},
  {"maxn", maxn},
  {"insert", tinsert},
  {"remove", tremove},
  {"setn", setn},
  {"sort", sort},
  {nullptr, nullptr}
};

} // namespace

int luaopen_table(lua_State *L) {
  luaL_register(L, LUA_TABLIBNAME, tab_funcs);
  return 1;
}
