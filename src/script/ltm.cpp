/*
 * Interns the metamethod names into the global state, then finds a value's handler by looking up
 * the event's name in the metatable that applies to it.
 */
#include "ltm.h"

#include "lstate.h"
#include "lstring.h"
#include "ltable.h"

const char *const luaT_typenames[] = {"nil",      "boolean", "userdata", "number", "string", "table",
                                      "function", "userdata", "thread",  "proto",  "upval"};

void luaT_init(lua_State *L) {
  // Indexed by TMS, so the order must match the enum; the assertion below checks only the count.
  static const char *const luaT_eventname[] = {
      "__index", "__newindex", "__usedindex", "__gc",   "__mode",     "__eq",    "__add",
      "__sub",   "__mul",      "__div",       "__mod",  "__pow",      "__unm",   "__len",
      "__lt",    "__le",       "__concat",    "__call", "__strhook",  "__and",   "__or",
      "__xor",   "__shl",      "__shr",       "__not"};
  static_assert(sizeof(luaT_eventname) / sizeof(luaT_eventname[0]) == TM_N);
  for (int i = 0; i < TM_N; i++) {
    G(L)->tmname[i] = luaS_new(L, luaT_eventname[i]);
    luaS_fix(G(L)->tmname[i]); // never collect these names
  }
}

const TValue *luaT_gettmbyobj(lua_State *L, const TValue *o, TMS event) {
  Table *mt;
  switch (ttype(o)) {
  case LUA_TTABLE: mt = hvalue(o)->metatable; break;
  case LUA_TUSERDATA: mt = uvalue(o)->metatable; break;
  // Values of other types share one metatable per type.
  default: mt = G(L)->mt[ttype(o)];
  }
  // A missing handler yields a nil value, not nullptr as from luaT_gettm, and is not cached in
  // flags.
  return mt ? luaH_getstr(mt, G(L)->tmname[event]) : luaO_nilobject();
}
