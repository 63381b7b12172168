// Names in scripts: the __index of the globals that answers every name a
// script does not define (flags, object types, states, sounds, constants,
// built-in actions, super and the live game values), the free-slot
// function, and the bridge between the built-in action table and scripts.
#include <cctype>
#include <cstring>
#include <string>

#include "console.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "info.h"
#include "kdf_maincfg.h"
#include "kdf_names.h"
#include "lua_internal.h"
#include "m_menu.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_setup.h"
#include "p_tick.h"
#include "s_sound.h"
#include "sounds.h"
#include "z_zone.h"

namespace {

std::string Upper(const char *s) {
  std::string u = s;
  for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The table ends at the row with a null name. A row that has a name but no function is passed
// over, so its name counts as unknown here.
const actionpointer_t *FindAction(const char *name) {
  for (const actionpointer_t *row = actionpointers; row->name; row++)
    if (row->action && strcasecmp(row->name, name) == 0) return row;
  return nullptr;
}

// A built-in action made callable: (object [, var1 [, var2]]).
int lib_action(lua_State *L) {
  // The row was bound as an upvalue by PushAction, so one C function serves all the built-in
  // actions.
  const auto *row = static_cast<const actionpointer_t *>(lua_touserdata(L, lua_upvalueindex(1)));
  auto *actor = static_cast<mobj_t *>(LUA_CheckBox(L, 1, META_MOBJ));
  const INT32 v1 = static_cast<INT32>(luaL_optinteger(L, 2, 0));
  const INT32 v2 = static_cast<INT32>(luaL_optinteger(L, 3, 0));
  if (hud_running) return luaL_error(L, "HUD rendering code should not call this function!");
  // A box outlives its object: when the object goes, the payload is set to null and the script
  // still holds the box.
  if (!actor) return luaL_error(L, "%s", DEAD_MOBJ);
  // The action takes only the object, so both numbers travel in globals. They are written after
  // the last check, so a rejected call leaves them as they were.
  var1 = v1;
  var2 = v2;
  row->action(actor);
  return 0;
}

// Stands in for super when no built-in action is being replaced. Reading super therefore raises
// nothing; only calling it does.
int lib_dummysuper(lua_State *L) {
  return luaL_error(L, "Can't call super() outside of hardcode-replacing A_Action functions being called by state changes!");
}

void PushAction(lua_State *L, const actionpointer_t *row) {
  lua_pushlightuserdata(L, const_cast<actionpointer_t *>(row));
  lua_pushcclosure(L, lib_action, 1);
}

// A_ names and super; false when the name is neither.
bool ScriptAction(lua_State *L, const char *word) {
  if (std::strcmp(word, "super") == 0) {
    // superstack is the nesting depth, and the innermost name sits just below it: at depth 2 the
    // name is superactions[1]. At depth 0 there is nothing to look up.
    const actionpointer_t *row = superstack ? FindAction(superactions[superstack - 1].c_str()) : nullptr;
    if (row)
      PushAction(L, row);
    else
      lua_pushcfunction(L, lib_dummysuper);
    return true;
  }
  if (std::strncmp(word, "A_", 2) != 0) return false;
  const std::string upper = Upper(word);
  // Script-defined actions are tried first, so a replacement hides the built-in of the same name.
  // ImplicitGlobal stores them under upper-case keys, hence the lookup of A_Look as A_LOOK.
  lua_getfield(L, LUA_REGISTRYINDEX, REG_MOBJ_ACTION);
  lua_getfield(L, -1, upper.c_str());
  lua_remove(L, -2);
  if (!lua_isnil(L, -1)) return true;
  lua_pop(L, 1);
  if (const actionpointer_t *row = FindAction(word))
    PushAction(L, row);
  else
    lua_pushnil(L);
  // An unknown A_ name is still answered, with nil, so it never reaches the constant lookup in
  // lib_getenum.
  return true;
}

// The range is tested before playeringame is indexed, so a number outside 0 to MAXPLAYERS - 1
// gives nil, as does an empty player slot.
void PushPlayerIfIn(lua_State *L, INT32 n) {
  if (n >= 0 && n < MAXPLAYERS && playeringame[n])
    LUA_PushUserdata(L, &players[n], META_PLAYER);
  else
    lua_pushnil(L);
}

// The live game values; false when the name is none of them.
bool LiveValue(lua_State *L, const char *word) {
  struct Flag {
    const char *name;
    bool value;
  };
  // Both tables are filled again on each call, so a script reads the values of this moment and not
  // those of load time.
  const Flag flags[] = {
      {"retromode", (maptol & 0x200) != 0},
      {"twodlevel", (maptol & 0x100) != 0},
      {"circuitmap", circuitmap != 0},
      {"netgame", netgame != 0},
      {"multiplayer", multiplayer != 0},
      {"modeattacking", modeattacking != 0},
      {"splitscreen", splitscreen != 0},
      {"gamecomplete", gamecomplete != 0},
      {"devparm", devparm != 0},
      {"modifiedgame", modifiedgame && !savemoddata},
      {"menuactive", menuactive != 0},
      {"paused", paused != 0},
  };
  struct Number {
    const char *name;
    INT32 value;
  };
  const Number numbers[] = {
      {"gamemap", gamemap},
      {"maptol", maptol},
      {"gametype", gametype},
      {"leveltime", static_cast<INT32>(leveltime)},
      {"curWeather", static_cast<INT32>(curWeather)},
      {"globalweather", static_cast<INT32>(globalweather)},
      {"emeralds", emeralds},
      {"gravity", gravity},
  };
  for (const Flag &f : flags)
    if (std::strcmp(f.name, word) == 0) {
      lua_pushboolean(L, f.value);
      return true;
    }
  for (const Number &n : numbers)
    if (std::strcmp(n.name, word) == 0) {
      lua_pushinteger(L, n.value);
      return true;
    }
  // A dedicated server gives nil. The name is still reported as handled, so the nil is the final
  // answer.
  if (std::strcmp(word, "server") == 0) {
    if (dedicated)
      lua_pushnil(L);
    else
      PushPlayerIfIn(L, serverplayer);
    return true;
  }
  if (std::strcmp(word, "admin") == 0) {
    if (adminplayer == serverplayer)
      lua_pushnil(L);
    else
      PushPlayerIfIn(L, adminplayer);
    return true;
  }
  return false;
}

// __index of the globals (table, key), with the strict flag as upvalue 1.
int lib_getenum(lua_State *L) {
  // Returning no results makes the script see nil, so indexing the globals with a number or a
  // table is not an error.
  if (lua_type(L, 2) != LUA_TSTRING) return 0;
  const bool strict = lua_toboolean(L, lua_upvalueindex(1));
  const char *word = lua_tostring(L, 2);
  INT32 value = 0;
  std::string error;
  // In strict mode only constants are answered, and an unknown word raises the lookup's message
  // instead of reading as nil.
  if (strict) {
    if (KDF_LookupConstant(word, &value, &error)) {
      lua_pushinteger(L, value);
      return 1;
    }
    lua_pushstring(L, error.c_str());
    return lua_error(L);
  }
  // The first source that knows the word wins: actions and super, then constants, then live
  // values. A live value sharing a constant's name would never be reached.
  if (ScriptAction(L, word)) return 1;
  // 1 means found and -1 means the word must raise an error; other results fall through to the
  // live values.
  switch (KDF_LookupScriptConstant(word, &value, &error)) {
    case 1:
      lua_pushinteger(L, value);
      return 1;
    case -1:
      lua_pushstring(L, error.c_str());
      return lua_error(L);
    default:
      break;
  }
  return LiveValue(L, word) ? 1 : 0;
}

// Splits "TYPE_NAME" at the first '_', both upper-cased; false without one.
bool SplitSlotName(const char *arg, std::string *type, std::string *name) {
  // Only the first underscore splits, so s_my_state becomes type S and name MY_STATE.
  const char *bar = std::strchr(arg, '_');
  if (!bar) {
    *type = Upper(arg);
    // The type is filled in even on failure, which lets lib_freeslot tell a missing name (SPR)
    // from a missing type (_FOO).
    name->clear();
  } else {
    *type = Upper(std::string(arg, bar).c_str());
    *name = Upper(bar + 1);
  }
  return !type->empty() && !name->empty();
}

// The free-slot tables keep the bare pointer, so the name needs a block that outlives the caller's
// std::string. The extra byte holds the terminating zero.
char *CopyName(const std::string &name) {
  auto *copy = static_cast<char *>(Z_MallocAlign(name.size() + 1, ZT_STATIC, nullptr, 0));
  std::memcpy(copy, name.c_str(), name.size() + 1);
  return copy;
}

// Takes the first sprite whose bit in used_spr is clear, or returns -1 when none is left. The
// tenth slot past the first, bit 10, is bit 2 of byte 1.
INT32 ClaimSprite(const std::string &name, UINT8 wad) {
  for (INT32 s = SPR_FIRSTFREESLOT; s < NUMSPRITES; s++) {
    const INT32 bit = s - SPR_FIRSTFREESLOT;
    const bool taken = used_spr[bit / 8] & (1 << (bit % 8));
    if (taken) {
      if (!sprfilemarker[s] && std::strncmp(sprnames[s], name.c_str(), 4) == 0) sprfilemarker[s] = wad;
      continue;
    }
    std::memset(sprnames[s], 0, 4);
    // A sprite name is four characters without a terminator here: PLAYER is stored as PLAY, and a
    // shorter name is padded with zeros.
    std::strncpy(sprnames[s], name.c_str(), 4);
    used_spr[bit / 8] |= static_cast<UINT8>(1 << (bit % 8));
    return s;
  }
  return -1;
}

// freeslot(name, ...): claims free rows; returns their numbers.
int lib_freeslot(lua_State *L) {
  const int top = lua_gettop(L);
  // The arguments stay on the stack while up to one number per name is pushed above them, so room
  // for as many again is reserved first.
  luaL_checkstack(L, top, "too many names");
  int results = 0;
  for (int i = 1; i <= top; i++) {
    const char *arg = luaL_checkstring(L, i);
    std::string type, name;
    if (!SplitSlotName(arg, &type, &name)) {
      if (type.empty()) return luaL_error(L, "Unknown enum type in '%s'\n", arg);
      return luaL_error(L, "Missing enum name in '%s'\n", arg);
    }
    INT32 number = -1;
    if (type == "SFX") {
      std::string lower = name;
      for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      CONS_Printf("Sound sfx_%s allocated.\n", lower.c_str());
      number = S_AddSoundFx(lower.c_str(), false, 0, false);
      if (number == 0) return results;
    } else if (type == "SPR") {
      // LoadBody sets this number before it runs a lump. A freeslot call made later, from a hook
      // for instance, sees the number of the lump loaded last.
      lua_getfield(L, LUA_REGISTRYINDEX, "WAD");
      const UINT8 wad = static_cast<UINT8>(lua_tointeger(L, -1));
      lua_pop(L, 1);
      number = ClaimSprite(name, wad);
      // A full table ends the whole call: if the second of three names finds no room, one number
      // is returned and the third name is not tried.
      if (number < 0) return results;
      CONS_Printf("Sprite SPR_%s allocated.\n", name.c_str());
    } else if (type == "S") {
      INT32 j = 0;
      while (j < NUMFREESTATES && FREE_STATES[j]) j++;
      if (j == NUMFREESTATES) return results;
      CONS_Printf("State S_%s allocated.\n", name.c_str());
      // The stored name is also the mark that the slot is taken, since the search above looks for
      // the first null entry.
      FREE_STATES[j] = CopyName(name);
      number = S_FIRSTFREESLOT + j;
    } else if (type == "MT") {
      INT32 j = 0;
      while (j < NUMFREEMOBJS && FREE_MOBJS[j]) j++;
      if (j == NUMFREEMOBJS) return results;
      CONS_Printf("MobjType MT_%s allocated.\n", name.c_str());
      FREE_MOBJS[j] = CopyName(name);
      number = MT_FIRSTFREESLOT + j;
    } else {
      // A type that is none of the four is skipped without a number, so the results can be fewer
      // than the names and later ones move forward.
      continue;
    }
    lua_pushinteger(L, number);
    results++;
  }
  return results;
}

}  // namespace

// Lua consults this __index only for names absent from the globals table itself. OpenState later
// fetches the same metatable to add __newindex, so this must have run by then.
void LUA_EnumLib(lua_State *L, bool strict) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_createtable(L, 0, 1);
  lua_pushboolean(L, strict);
  lua_pushcclosure(L, lib_getenum, 1);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

void LUA_KDFLib(lua_State *L) { lua_register(L, "freeslot", lib_freeslot); }

const char *LUA_GetActionName(actionf_p1 action) {
  for (const actionpointer_t *row = actionpointers; row->name; row++)
    if (row->action == action) return row->name;
  return nullptr;
}

// An unknown name leaves the state's action as it was. Unlike FindAction, this accepts a row
// without a function, which would set the action to null.
void LUA_SetActionByName(state_t *st, const char *name) {
  for (const actionpointer_t *row = actionpointers; row->name; row++)
    if (strcasecmp(row->name, name) == 0) {
      st->action = row->action;
      return;
    }
}
