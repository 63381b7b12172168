// The loaded character skins as read-only script values, and the global
// skins that finds them by number or name and walks them.
#include <cstring>

#include "lua_internal.h"
#include "r_things.h"

namespace {

// The position of each name must equal the value of the matching skin_e entry, since skin_get
// switches on the index that luaL_checkoption finds here. "flags", for example, is at index 4, as
// is skin_flags. The closing null is where that search stops.
const char *const _skin_opt[] = {
    "valid",        "name",        "spritedef",    "wadnum",      "flags",        "realname",     "hudname",
    "charsel",      "face",        "superface",    "ability",     "ability2",     "joltitem",     "spinitem",
    "revitem",      "actionspd",   "mindash",      "maxdash",     "normalspeed",  "runspeed",     "thrustfactor",
    "accelstart",   "acceleration", "jumpfactor",  "starttranscolor", "prefcolor", "highresscale", "soundsid",
    nullptr};

// A new field needs its name at the same place in _skin_opt, and a case in skin_get; without the
// case it would fall to the default there and answer with highresscale.
enum skin_e {
  skin_valid, skin_name, skin_spritedef, skin_wadnum, skin_flags, skin_realname, skin_hudname, skin_charsel,
  skin_face, skin_superface, skin_ability, skin_ability2, skin_joltitem, skin_spinitem, skin_revitem,
  skin_actionspd, skin_mindash, skin_maxdash, skin_normalspeed, skin_runspeed, skin_thrustfactor, skin_accelstart,
  skin_acceleration, skin_jumpfactor, skin_starttranscolor, skin_prefcolor, skin_highresscale, skin_soundsid
};

// A name that fills all 8 bytes has no terminator, so the length is bounded here instead of
// letting Lua look for a NUL past the field.
void PushName8(lua_State *L, const char *name) { lua_pushlstring(L, name, strnlen(name, 8)); }

int skin_get(lua_State *L) {
  auto *skin = static_cast<skin_t *>(LUA_CheckBox(L, 1, META_SKIN));
  // With no default given, a missing or unknown key raises a Lua error, so the switch sees only
  // indices of the table.
  const int field = luaL_checkoption(L, 2, nullptr, _skin_opt);
  switch (field) {
    case skin_valid: lua_pushboolean(L, skin != nullptr); return 1;
    case skin_name: lua_pushstring(L, skin->name); return 1;
    case skin_spritedef:
    case skin_wadnum:
    case skin_soundsid:
      return luaL_error(L, "'skin_t' field '%s' is not implemented for Lua and cannot be accessed.", _skin_opt[field]);
    case skin_flags: lua_pushinteger(L, skin->flags); return 1;
    case skin_realname: lua_pushstring(L, skin->realname); return 1;
    case skin_hudname: lua_pushstring(L, skin->hudname); return 1;
    case skin_charsel: PushName8(L, skin->charsel); return 1;
    case skin_face: PushName8(L, skin->face); return 1;
    case skin_superface: PushName8(L, skin->superface); return 1;
    case skin_ability: lua_pushinteger(L, skin->ability); return 1;
    case skin_ability2: lua_pushinteger(L, skin->ability2); return 1;
    case skin_joltitem: lua_pushinteger(L, skin->joltitem); return 1;
    case skin_spinitem: lua_pushinteger(L, skin->spinitem); return 1;
    case skin_revitem: lua_pushinteger(L, skin->revitem); return 1;
    case skin_actionspd: lua_pushinteger(L, skin->actionspd); return 1;
    case skin_mindash: lua_pushinteger(L, skin->mindash); return 1;
    case skin_maxdash: lua_pushinteger(L, skin->maxdash); return 1;
    case skin_normalspeed: lua_pushinteger(L, skin->normalspeed); return 1;
    case skin_runspeed: lua_pushinteger(L, skin->runspeed); return 1;
    case skin_thrustfactor: lua_pushinteger(L, skin->thrustfactor); return 1;
    case skin_accelstart: lua_pushinteger(L, skin->accelstart); return 1;
    case skin_acceleration: lua_pushinteger(L, skin->acceleration); return 1;
    case skin_jumpfactor: lua_pushinteger(L, skin->jumpfactor); return 1;
    case skin_starttranscolor: lua_pushinteger(L, skin->starttranscolor); return 1;
    case skin_prefcolor: lua_pushinteger(L, skin->prefcolor); return 1;
    // Every other index has its own case above, which leaves only skin_highresscale.
    default: lua_pushinteger(L, skin->highresscale); return 1;
  }
}

int skin_set(lua_State *L) { return luaL_error(L, "'skin_t' struct cannot be edited by Lua."); }

int skin_num(lua_State *L) {
  auto *skin = static_cast<skin_t *>(LUA_CheckBox(L, 1, META_SKIN));
  // Pointer subtraction counts whole skin_t elements, so the box of &skins[2] gives 2, the same
  // number that skins[2] takes.
  lua_pushinteger(L, static_cast<INT32>(skin - skins));
  return 1;
}

int lib_iterateSkins(lua_State *L) {
  // Called with fewer than two arguments, as in skins.iterate(), it hands back itself. A generic
  // for loop passes two, state and previous value, so loops work with or without the parentheses.
  if (lua_gettop(L) < 2) {
    lua_pushcfunction(L, lib_iterateSkins);
    return 1;
  }
  INT32 i = 0;
  if (!lua_isnil(L, 2)) {
    // A dead or foreign control value ends the loop.
    auto *prev = static_cast<skin_t *>(LUA_OptBox(L, 2, META_SKIN));
    if (!prev) return 0;
    // The walk keeps no state of its own: the previous skin's place in the array gives the next
    // index, and nil starts at 0.
    i = static_cast<INT32>(prev - skins) + 1;
  }
  // Returning no value gives the loop nil, which ends it.
  if (i < 0 || i >= numskins) return 0;
  LUA_PushUserdata(L, &skins[i], META_SKIN);
  return 1;
}

int lib_getSkin(lua_State *L) {
  // This tests the real type, so the string "1" is searched for as a name and not used as an
  // index.
  if (lua_type(L, 2) == LUA_TNUMBER) {
    // The unsigned cast turns a negative index into a huge one: -1 becomes 4294967295 and meets
    // the same error as an index past the limit.
    const auto i = static_cast<UINT32>(lua_tointeger(L, 2));
    if (i >= static_cast<UINT32>(MAXSKINS)) return luaL_error(L, "skins[] index cannot exceed MAXSKINS");
    // A number below MAXSKINS with no skin loaded reads as nil, without an error.
    if (static_cast<INT32>(i) >= numskins) return 0;
    LUA_PushUserdata(L, &skins[i], META_SKIN);
    return 1;
  }
  const char *name = luaL_checkstring(L, 2);
  // Tested before the names, so a skin called "iterate" could be reached only by number.
  if (std::strcmp(name, "iterate") == 0) {
    lua_pushcfunction(L, lib_iterateSkins);
    return 1;
  }
  // The comparison is case-sensitive, and the lowest-numbered skin wins when names repeat.
  for (INT32 i = 0; i < numskins; i++)
    if (std::strcmp(skins[i].name, name) == 0) {
      LUA_PushUserdata(L, &skins[i], META_SKIN);
      return 1;
    }
  return 0;
}

int lib_numSkins(lua_State *L) {
  lua_pushinteger(L, numskins);
  return 1;
}

}  // namespace

void LUA_SkinLib(lua_State *L) {
  LUA_NewBoxMeta(L, META_SKIN, skin_get, skin_set, skin_num);
  LUA_NewTableGlobal(L, "skins", lib_getSkin, nullptr, lib_numSkins);
}
