// Opens the standard libraries available to scripts. There is deliberately
// no package, io, os, math or debug library.

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

const luaL_Reg lualibs[] = {
  {"", luaopen_base},
  {LUA_TABLIBNAME, luaopen_table},
  {LUA_STRLIBNAME, luaopen_string},
  {nullptr, nullptr}
};

} // namespace

void luaL_openlibs(lua_State *L) {
  for (const luaL_Reg *lib = lualibs; lib->func; lib++) {
    lua_pushcfunction(L, lib->func);
    lua_pushstring(L, lib->name);
    lua_call(L, 1, 0);
  }
}
