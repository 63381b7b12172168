// Temporary until the compiler lands: state creation needs the reserved
// words and lua_load needs a parser.
#include "ldo.h"
#include "lobject.h"
#include "lstring.h"
#include "lzio.h"

void luaX_init(lua_State *) {}

Proto *luaY_parser(lua_State *L, ZIO *, Mbuffer *, const char *) {
  static const char msg[] = "parser not available";
  setsvalue2s(L, L->top, luaS_newlstr(L, msg, sizeof(msg) - 1));
  incr_top(L);
  luaD_throw(L, LUA_ERRSYNTAX);
}
