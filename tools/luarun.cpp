// qvr2lua: runs one script file in a fresh state that has exactly the
// standard libraries scripts get (base with coroutine, table, string).
// What print prints goes to standard output; an error goes to standard
// error and the exit status is 1.

#include <cstdio>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s script.lua\n", argc > 0 ? argv[0] : "qvr2lua");
    return 2;
  }
  lua_State *L = luaL_newstate();
  if (L == nullptr) {
    std::fprintf(stderr, "qvr2lua: cannot create a script state\n");
    return 1;
  }
  luaL_openlibs(L);
  int status = luaL_loadfile(L, argv[1]);
  if (status == 0) status = lua_pcall(L, 0, 0, 0);
  if (status != 0) {
    const char *msg = lua_tostring(L, -1);
    std::fflush(stdout);
    std::fprintf(stderr, "qvr2lua: %s\n", msg ? msg : "(error object is not a string)");
  }
  lua_close(L);
  return status == 0 ? 0 : 1;
}
