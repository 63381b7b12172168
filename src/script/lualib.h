// Standard libraries of the script language: the base library with the
// coroutine table, the table library and the string library.
#pragma once

#include "lua.h"

inline constexpr const char *LUA_COLIBNAME = "coroutine";
inline constexpr const char *LUA_TABLIBNAME = "table";
inline constexpr const char *LUA_STRLIBNAME = "string";

int luaopen_base(lua_State *L);
int luaopen_table(lua_State *L);
int luaopen_string(lua_State *L);

// Opens the three libraries above, in that order.
void luaL_openlibs(lua_State *L);
