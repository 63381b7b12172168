// Boxes of the records whose own script libraries are still to come
// (players, their powers and ticcmds, and the level's geometry): hooks and
// object fields hand them to scripts, which can compare them, keep them as
// keys and ask whether they are still valid.
#include "lua_internal.h"

namespace {

constexpr const char *KINDS[] = {META_PLAYER, META_POWERS, META_TICCMD, META_SECTOR, META_SUBSECTOR,
                                 META_LINE,   META_SIDENUM, META_SIDE,  META_VERTEX};

int record_get(lua_State *L) {
  luaL_checktype(L, 1, LUA_TUSERDATA);
  const void *record = *static_cast<void **>(lua_touserdata(L, 1));
  const char *key = lua_tostring(L, 2);
  if (key && key[0] == 'v' && std::string(key) == "valid") {
    lua_pushboolean(L, record != nullptr);
    return 1;
  }
  if (!record) return luaL_error(L, "accessed record doesn't exist anymore, please check 'valid' before using it.");
  return 0;
}

int record_set(lua_State *L) { return luaL_error(L, "this record cannot be changed by scripts."); }

}  // namespace

void LUA_RecordLib(lua_State *L) {
  for (const char *kind : KINDS) LUA_NewBoxMeta(L, kind, record_get, record_set, nullptr);
}
