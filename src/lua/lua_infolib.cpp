// The definition tables as script values (states, mobjinfo, S_sfx and
// sprnames), and Lua actions: a script function named like a state action
// replaces the built-in one wherever a state uses it, and may call the
// built-in through super.
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_set>

#include "console.h"
#include "d_main.h"
#include "info.h"
#include "lua_internal.h"
#include "p_action.h"
#include "lua_script.h"
#include "p_mobj.h"
#include "sounds.h"

// Depth of the named Lua actions now running. Slots 0 to superstack - 1 of superactions hold their
// names, innermost last. LUA_CallAction and A_Lua each push before the script runs and pop after
// it, so the two must stay balanced.
UINT8 superstack = 0;
std::string superactions[MAXSUPERSTACK];

namespace {

// Same order as the enum below: the position of a name found here is used directly as the st_
// value.
const char *const state_opt[] = {"sprite", "frame", "tics", "action", "var1", "var2", "nextstate", nullptr};
enum { st_sprite, st_frame, st_tics, st_action, st_var1, st_var2, st_nextstate };

// In the memory order of mobjinfo_t, because InfoField uses the position as an offset. "speed" is
// entry 15, so it reads the sixteenth INT32 of the row.
const char *const mobjinfo_opt[] = {
    "editornum", "spawnstate", "spawnhealth", "seestate",  "seesound",     "reactiontime", "attacksound", "painstate",
    "painchance", "painsound", "meleestate",  "missilestate", "deathstate", "xdeathstate", "deathsound", "speed",
    "radius",    "height",     "dispoffset",  "mass",      "damage",       "activesound",  "flags",       "raisestate",
    nullptr};
constexpr size_t MOBJINFO_FIELDS = 24;
// InfoField treats the struct as a plain array of INT32. This catches a field added, removed or
// resized, but not two fields swapped: a reordering has to be repeated by hand in mobjinfo_opt and
// mobjinfo_range.
static_assert(sizeof(mobjinfo_t) == MOBJINFO_FIELDS * sizeof(INT32));

// Which object-type fields hold state numbers and which sound numbers.
enum class Range { any, state, sound };
// Parallel to mobjinfo_opt: entry 3, "seestate", must be a state number and entry 4, "seesound", a
// sound number. SetInfoField checks new values by this table.
constexpr Range mobjinfo_range[MOBJINFO_FIELDS] = {
    Range::any,   Range::state, Range::any,   Range::state, Range::sound, Range::any,   Range::sound, Range::state,
    Range::any,   Range::sound, Range::state, Range::state, Range::state, Range::state, Range::sound, Range::any,
    Range::any,   Range::any,   Range::any,   Range::any,   Range::any,   Range::sound, Range::any,   Range::state};

const char *const sfxinfo_opt[] = {"name", "singular", "priority", "flags", "skinsound", nullptr};

// Does no bounds check of its own; field must be 0 to MOBJINFO_FIELDS - 1.
INT32 *InfoField(mobjinfo_t *info, int field) { return reinterpret_cast<INT32 *>(info) + field; }

void RefuseInHud(lua_State *L, const char *what) {
  // luaL_error does not return, so the setters call this ahead of their first write and a refused
  // change leaves the row as it was.
  if (hud_running) luaL_error(L, "Do not alter %s in HUD rendering code!", what);
}

// A row index argument; -1 outside 0..count-1.
int RowIndex(lua_State *L, int count) {
  const int i = static_cast<int>(luaL_checkinteger(L, 2));
  return i >= 0 && i < count ? i : -1;
}

// ---- States

void SetStateAction(lua_State *L, state_t *st, int value) {
  switch (lua_type(L, value)) {
    case LUA_TNIL:
      st->action = nullptr;
      return;
    case LUA_TSTRING:
      LUA_SetActionByName(st, lua_tostring(L, value));
      return;
    case LUA_TFUNCTION:
      // The state itself can only hold a C function, so the script function goes into a registry
      // table under the state's address and the action becomes A_Lua, which finds it again by that
      // address.
      lua_getfield(L, LUA_REGISTRYINDEX, REG_STATE_ACTION);
      lua_pushlightuserdata(L, st);
      lua_pushvalue(L, value);
      lua_rawset(L, -3);
      lua_pop(L, 1);
      st->action = A_Lua;
      return;
    default:
      luaL_typerror(L, value, "function");
  }
}

void SetStateField(lua_State *L, state_t *st, int field, int value) {
  switch (field) {
    case st_sprite: {
      const INT32 n = static_cast<INT32>(luaL_checkinteger(L, value));
      // Checked before the store, so a refused number leaves the old sprite in place. The same
      // holds for nextstate below.
      if (n < 0 || n >= NUMSPRITES) luaL_error(L, "sprite number %d is invalid.", n);
      st->sprite = static_cast<spritenum_t>(n);
      break;
    }
    case st_frame: st->frame = static_cast<UINT32>(luaL_checkinteger(L, value)); break;
    case st_tics: st->tics = static_cast<INT32>(luaL_checkinteger(L, value)); break;
    case st_action: SetStateAction(L, st, value); break;
    case st_var1: st->var1 = static_cast<INT32>(luaL_checkinteger(L, value)); break;
    case st_var2: st->var2 = static_cast<INT32>(luaL_checkinteger(L, value)); break;
    case st_nextstate: {
      const INT32 n = static_cast<INT32>(luaL_checkinteger(L, value));
      if (!P_StateInTable(n)) luaL_error(L, "nextstate number %d is invalid.", n);
      st->nextstate = static_cast<statenum_t>(n);
      break;
    }
    default: break;
  }
}

int state_get(lua_State *L) {
  auto *st = static_cast<state_t *>(LUA_CheckBox(L, 1, META_STATE));
  const int field = Lua_optoption(L, 2, nullptr, state_opt);
  switch (field) {
    case st_sprite: lua_pushinteger(L, st->sprite); return 1;
    // A frame with its top bit set reads as a negative number. Writing that number back restores
    // the same bits, because the setter casts it to UINT32.
    case st_frame: lua_pushinteger(L, static_cast<INT32>(st->frame)); return 1;
    case st_tics: lua_pushinteger(L, st->tics); return 1;
    case st_var1: lua_pushinteger(L, st->var1); return 1;
    case st_var2: lua_pushinteger(L, st->var2); return 1;
    case st_nextstate: lua_pushinteger(L, st->nextstate); return 1;
    case st_action: {
      if (!st->action) return 0;
      // Every state with a script function has the same action pointer, so the function is looked
      // up by the state's address. For a built-in action the result is the global of that name,
      // followed by the name itself; an action without a name gives nothing.
      if (st->action == A_Lua) {
        lua_getfield(L, LUA_REGISTRYINDEX, REG_STATE_ACTION);
        lua_pushlightuserdata(L, st);
        lua_rawget(L, -2);
        return 1;
      }
      const char *name = LUA_GetActionName(st->action);
      if (!name) return 0;
      lua_getglobal(L, name);
      lua_pushstring(L, name);
      return 2;
    }
    default:
      // An unknown field is an error only in developer mode; otherwise the script reads nil.
      if (devparm) return luaL_error(L, "'state_t' has no field named '%s'", lua_tostring(L, 2));
      return 0;
  }
}

int state_set(lua_State *L) {
  auto *st = static_cast<state_t *>(LUA_CheckBox(L, 1, META_STATE));
  const int field = Lua_optoption(L, 2, nullptr, state_opt);
  RefuseInHud(L, "states");
  if (field < 0) return luaL_error(L, "'state_t' has no field named '%s'", lua_tostring(L, 2));
  SetStateField(L, st, field, 3);
  return 0;
}

int state_num(lua_State *L) {
  auto *st = static_cast<state_t *>(LUA_CheckBox(L, 1, META_STATE));
  lua_pushinteger(L, static_cast<INT32>(st - states));
  return 1;
}

int lib_getState(lua_State *L) {
  const int i = RowIndex(L, NUMSTATES);
  if (i < 0) return 0;
  LUA_PushUserdata(L, &states[i], META_STATE);
  return 1;
}

// Field number of a row-table key: numbers 1..count by position, strings
// by name; -1 for anything else.
int RowKey(lua_State *L, int idx, const char *const names[], int count) {
  // Tests the real type, not whether the value converts: the string "1" is looked up as a name. It
  // also keeps lua_tostring away from number keys, which it would turn into strings in place and
  // so break the caller's lua_next. In a states row, key 1 gives field 0, the sprite.
  if (lua_type(L, idx) == LUA_TNUMBER) {
    const int n = static_cast<int>(lua_tointeger(L, idx));
    return n >= 1 && n <= count ? n - 1 : -1;
  }
  if (lua_type(L, idx) != LUA_TSTRING) return -1;
  for (int i = 0; names[i]; i++)
    if (std::strcmp(names[i], lua_tostring(L, idx)) == 0) return i;
  return -1;
}

int lib_setState(lua_State *L) {
  // All argument checks and the HUD refusal come before the row is reset, so a bad index or a
  // value that is not a table changes nothing.
  luaL_checkinteger(L, 2);
  luaL_checktype(L, 3, LUA_TTABLE);
  RefuseInHud(L, "states");
  const int i = RowIndex(L, NUMSTATES);
  if (i < 0) return luaL_error(L, "states[] index %d out of range (0 - %d)", static_cast<int>(lua_tointeger(L, 2)),
                               NUMSTATES - 1);
  // The row starts from defaults, not from its old contents: assigning {tics = 3} also clears the
  // action and sets sprite, frame, vars and nextstate to 0. Without a tics entry, tics is -1.
  state_t *st = &states[i];
  *st = state_t{static_cast<spritenum_t>(0), 0, -1, nullptr, 0, 0, static_cast<statenum_t>(0)};
  lua_pushnil(L);
  while (lua_next(L, 3)) {
    const int field = RowKey(L, -2, state_opt, 7);
    // The value's absolute index. With the three arguments below them, the key is at 4 and the
    // value at 5, and 5 stays right while SetStateAction pushes more. Unknown keys are skipped.
    if (field >= 0) SetStateField(L, st, field, lua_gettop(L));
    lua_pop(L, 1);
  }
  return 0;
}

int lib_numStates(lua_State *L) {
  lua_pushinteger(L, NUMSTATES);
  return 1;
}

// ---- Object types

void SetInfoField(lua_State *L, mobjinfo_t *info, int field, int value) {
  // Every object-type field is taken as an integer. State and sound fields must name an existing
  // row; the others accept whatever number is given.
  const INT32 n = static_cast<INT32>(luaL_checkinteger(L, value));
  if (mobjinfo_range[field] == Range::state && !P_StateInTable(n))
    luaL_error(L, "%s number %d is invalid.", mobjinfo_opt[field], n);
  if (mobjinfo_range[field] == Range::sound && (n < 0 || n >= NUMSFX))
    luaL_error(L, "%s number %d is invalid.", mobjinfo_opt[field], n);
  *InfoField(info, field) = n;
}

int mobjinfo_get(lua_State *L) {
  auto *info = static_cast<mobjinfo_t *>(LUA_CheckBox(L, 1, META_MOBJINFO));
  const int field = Lua_optoption(L, 2, nullptr, mobjinfo_opt);
  if (field >= 0) {
    lua_pushinteger(L, *InfoField(info, field));
    return 1;
  }
  // Names outside the struct are looked up among the extra values scripts attached to this type.
  // Passing false keeps a mere read from creating a table for them.
  if (LUA_PushVars(L, info, false)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) return 1;
  }
  CONS_Debug(DBG_LUA, "'%s' has no field named '%s'; returning nil.\n", "mobjinfo_t", lua_tostring(L, 2));
  return 0;
}

int mobjinfo_set(lua_State *L) {
  auto *info = static_cast<mobjinfo_t *>(LUA_CheckBox(L, 1, META_MOBJINFO));
  const int field = Lua_optoption(L, 2, nullptr, mobjinfo_opt);
  RefuseInHud(L, "mobjinfo");
  if (field >= 0) {
    SetInfoField(L, info, field, 3);
    return 0;
  }
  // Either call that succeeds leaves the table of extra values on top of the stack, where the
  // rawset below expects it. The table is created on the first extra field, so the debug message
  // appears then and not for later ones.
  if (!LUA_PushVars(L, info, false)) {
    CONS_Debug(DBG_LUA, "'%s' has no field named '%s'; adding it as Lua data.\n", "mobjinfo_t", lua_tostring(L, 2));
    LUA_PushVars(L, info, true);
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, -3);
  return 0;
}

int mobjinfo_num(lua_State *L) {
  auto *info = static_cast<mobjinfo_t *>(LUA_CheckBox(L, 1, META_MOBJINFO));
  lua_pushinteger(L, static_cast<INT32>(info - mobjinfo));
  return 1;
}

int lib_getMobjInfo(lua_State *L) {
  const int i = RowIndex(L, NUMMOBJTYPES);
  if (i < 0) return 0;
  LUA_PushUserdata(L, &mobjinfo[i], META_MOBJINFO);
  return 1;
}

int lib_setMobjInfo(lua_State *L) {
  luaL_checkinteger(L, 2);
  luaL_checktype(L, 3, LUA_TTABLE);
  RefuseInHud(L, "mobjinfo");
  const int i = RowIndex(L, NUMMOBJTYPES);
  if (i < 0)
    return luaL_error(L, "mobjinfo[] index %d out of range (0 - %d)", static_cast<int>(lua_tointeger(L, 2)),
                      NUMMOBJTYPES - 1);
  mobjinfo_t *info = &mobjinfo[i];
  *info = mobjinfo_t{};
  // The two fields whose default is not zero. Whatever the script's table leaves out keeps these
  // defaults, not the row's earlier values.
  info->editornum = -1;
  info->spawnhealth = 1;
  lua_pushnil(L);
  while (lua_next(L, 3)) {
    const int field = RowKey(L, -2, mobjinfo_opt, MOBJINFO_FIELDS);
    // Unknown names are dropped here, whereas assigning to a single field through mobjinfo_set
    // stores them as Lua data.
    if (field >= 0) SetInfoField(L, info, field, lua_gettop(L));
    lua_pop(L, 1);
  }
  return 0;
}

int lib_numMobjInfo(lua_State *L) {
  lua_pushinteger(L, NUMMOBJTYPES);
  return 1;
}

// ---- Sounds

void SetSfxField(lua_State *L, sfxinfo_t *sfx, int field, int value) {
  // Cases are positions in sfxinfo_opt. Both callers let only 1 to 3 through, as name and
  // skinsound are read-only to scripts.
  switch (field) {
    case 1: sfx->singular = luaL_checkboolean(L, value); break;
    case 2: sfx->priority = static_cast<INT32>(luaL_checkinteger(L, value)); break;
    case 3: sfx->flags = static_cast<INT32>(luaL_checkinteger(L, value)); break;
    default: luaL_error(L, "invalid option '%s'", lua_tostring(L, -2)); break;
  }
}

int sfxinfo_get(lua_State *L) {
  auto *sfx = static_cast<sfxinfo_t *>(LUA_CheckBox(L, 1, META_SFXINFO));
  // Unlike states and object types, an unknown field name raises an error here.
  switch (luaL_checkoption(L, 2, nullptr, sfxinfo_opt)) {
    case 0: lua_pushstring(L, sfx->name ? sfx->name : ""); return 1;
    case 1: lua_pushboolean(L, sfx->singular); return 1;
    case 2: lua_pushinteger(L, sfx->priority); return 1;
    case 3: lua_pushinteger(L, sfx->flags); return 1;
    default: lua_pushinteger(L, sfx->skinsound); return 1;
  }
}

int sfxinfo_set(lua_State *L) {
  auto *sfx = static_cast<sfxinfo_t *>(LUA_CheckBox(L, 1, META_SFXINFO));
  const int field = luaL_checkoption(L, 2, nullptr, sfxinfo_opt);
  RefuseInHud(L, "S_sfx");
  if (field == 0 || field == 4) return luaL_argerror(L, 2, lua_pushfstring(L, "invalid option '%s'", lua_tostring(L, 2)));
  SetSfxField(L, sfx, field, 3);
  return 0;
}

int sfxinfo_num(lua_State *L) {
  auto *sfx = static_cast<sfxinfo_t *>(LUA_CheckBox(L, 1, META_SFXINFO));
  lua_pushinteger(L, static_cast<INT32>(sfx - S_sfx));
  return 1;
}

int lib_getSfxInfo(lua_State *L) {
  const int i = RowIndex(L, NUMSFX);
  if (i < 0) return 0;
  LUA_PushUserdata(L, &S_sfx[i], META_SFXINFO);
  return 1;
}

int lib_setSfxInfo(lua_State *L) {
  luaL_checkinteger(L, 2);
  luaL_checktype(L, 3, LUA_TTABLE);
  RefuseInHud(L, "sfxinfo");
  const int i = RowIndex(L, NUMSFX);
  if (i < 0)
    return luaL_error(L, "S_sfx[] index %d out of range (0 - %d)", static_cast<int>(lua_tointeger(L, 2)), NUMSFX - 1);
  // The row is not reset first, so a sound keeps every field the table does not mention.
  lua_pushnil(L);
  while (lua_next(L, 3)) {
    int field = -1;
    if (lua_type(L, -2) == LUA_TNUMBER) {
      const int n = static_cast<int>(lua_tointeger(L, -2));
      // Positions map straight to field numbers, without the usual minus one, because field 0 is
      // the read-only name: {true, 60} sets singular and priority 60. Other numbers are ignored.
      if (n >= 1 && n <= 3) field = n;
    } else {
      // The option check works on a copy, leaving the key that lua_next needs untouched.
      lua_pushvalue(L, -2);
      field = luaL_checkoption(L, -1, nullptr, sfxinfo_opt);
      lua_pop(L, 1);
      if (field == 0 || field == 4) return luaL_error(L, "invalid option '%s'", lua_tostring(L, -2));
    }
    if (field > 0) SetSfxField(L, &S_sfx[i], field, lua_gettop(L));
    lua_pop(L, 1);
  }
  return 0;
}

int lib_numSfxInfo(lua_State *L) {
  lua_pushinteger(L, NUMSFX);
  return 1;
}

// ---- Sprite names

int lib_getSprname(lua_State *L) {
  // Works both ways: a number gives the four-character name, a string gives the number. Anything
  // unmatched gives nil. The string comparison is case-sensitive.
  if (lua_type(L, 2) == LUA_TNUMBER) {
    const int i = static_cast<int>(lua_tointeger(L, 2));
    if (i < 0 || i >= NUMSPRITES) return 0;
    lua_pushlstring(L, sprnames[i], 4);
    return 1;
  }
  if (lua_type(L, 2) == LUA_TSTRING) {
    const char *name = lua_tostring(L, 2);
    for (int i = 0; i < NUMSPRITES; i++)
      if (std::strncmp(sprnames[i], name, 4) == 0 && std::strlen(name) == std::strlen(sprnames[i])) {
        lua_pushinteger(L, i);
        return 1;
      }
  }
  return 0;
}

int lib_numSprnames(lua_State *L) {
  lua_pushinteger(L, NUMSPRITES);
  return 1;
}

// ---- Running Lua actions

struct ActionCall {
  const char *name;  // pushed on the action stack; null for none
  mobj_t *actor;
  state_t *state;    // A_Lua: the state whose function runs; null otherwise
};

// Finds the replacement (or the state's function), pushes it and runs it
// with the actor, var1 and var2.
int ActionBody(lua_State *L) {
  auto &call = *static_cast<ActionCall *>(lua_touserdata(L, 1));
  // Only the pointer was on the Lua stack; the struct belongs to the C++ caller, which waits for
  // this call, so call stays valid.
  lua_settop(L, 0);
  if (call.state) {
    lua_getfield(L, LUA_REGISTRYINDEX, REG_STATE_ACTION);
    lua_pushlightuserdata(L, call.state);
    lua_rawget(L, -2);
  } else {
    lua_getfield(L, LUA_REGISTRYINDEX, REG_MOBJ_ACTION);
    lua_getfield(L, -1, call.name);
  }
  // With no function to be found the action quietly does nothing.
  if (!lua_isfunction(L, -1)) return 0;
  LUA_PushUserdata(L, call.actor, META_MOBJ);
  lua_pushinteger(L, var1);
  lua_pushinteger(L, var2);
  LUA_Call(L, 3, 0);
  lua_gc(L, LUA_GCSTEP, 1);
  return 0;
}

// The name under which the function is registered as an action, or "".
int NameOfFunction(lua_State *L) {
  auto &found = *static_cast<std::string *>(lua_touserdata(L, 1));
  lua_getfield(L, LUA_REGISTRYINDEX, REG_STATE_ACTION);
  lua_pushlightuserdata(L, astate);
  lua_rawget(L, -2);
  if (!lua_isfunction(L, -1)) return 0;
  lua_getfield(L, LUA_REGISTRYINDEX, REG_MOBJ_ACTION);
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    // Stack here: 3 is the state's function, 4 the action table, 5 the key and 6 the value, so -4
    // is the function being sought. The match is by identity; if it is registered under several
    // names, whichever lua_next reaches first wins.
    if (lua_rawequal(L, -1, -4) && lua_type(L, -2) == LUA_TSTRING) {
      found = lua_tostring(L, -2);
      return 0;
    }
    lua_pop(L, 1);
  }
  return 0;
}

// Must be asked before each push, as the push itself writes to superactions without a check.
bool StackFull() {
  if (superstack < MAXSUPERSTACK) return false;
  CONS_Alert(CONS_WARNING,
             "Max Lua Action recursion reached! Cool it on the calling A_Action functions from inside A_Action "
             "functions!\n");
  return true;
}

// The upper-case names scripts have given functions: every built-in action
// asks on each call, which must cost no script-state work.
std::unordered_set<std::string> replacedactions;

}  // namespace

void LUA_InfoLib(lua_State *L) {
  // Both registry tables have to exist before a script sets an action, because the setters index
  // them without testing.
  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, REG_MOBJ_ACTION);
  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, REG_STATE_ACTION);
  LUA_NewBoxMeta(L, META_STATE, state_get, state_set, state_num);
  LUA_NewBoxMeta(L, META_MOBJINFO, mobjinfo_get, mobjinfo_set, mobjinfo_num);
  LUA_NewBoxMeta(L, META_SFXINFO, sfxinfo_get, sfxinfo_set, sfxinfo_num);
  LUA_NewTableGlobal(L, "sprnames", lib_getSprname, nullptr, lib_numSprnames);
  LUA_NewTableGlobal(L, "states", lib_getState, lib_setState, lib_numStates);
  LUA_NewTableGlobal(L, "mobjinfo", lib_getMobjInfo, lib_setMobjInfo, lib_numMobjInfo);
  LUA_NewTableGlobal(L, "S_sfx", lib_getSfxInfo, lib_setSfxInfo, lib_numSfxInfo);
  // Both globals are the same object, so a change made through one name shows through the other.
  lua_getglobal(L, "S_sfx");
  lua_setglobal(L, "sfxinfo");
}

// The name must already be in upper case, since LUA_CallAction converts its argument before
// looking here. The set and the mark kept by P_SetActionReplaced are updated together and cleared
// together in LUA_ForgetActions.
void LUA_NoteActionReplaced(const char *uppername) {
  replacedactions.insert(uppername);
  P_SetActionReplaced(uppername, true);
}

void LUA_ForgetActions() {
  replacedactions.clear();
  P_ClearActionReplacements();
  superstack = 0;
}

boolean LUA_SetLuaAction(state_t *st, const char *actionname) {
  // False leaves the state as it was, telling the caller that no script function has this name.
  // The name is compared as given, so it must be in upper case.
  if (!gL || !replacedactions.count(actionname)) return false;
  struct Args {
    state_t *st;
    const char *name;
  } args{st, actionname};
  const int status = LUA_Guarded(
      [](lua_State *L) {
        auto &a = *static_cast<Args *>(lua_touserdata(L, 1));
        // Copies the function itself into the state's entry. Removing the action table from
        // between key and function leaves the table, key, value order that lua_rawset needs.
        lua_getfield(L, LUA_REGISTRYINDEX, REG_STATE_ACTION);
        lua_pushlightuserdata(L, a.st);
        lua_getfield(L, LUA_REGISTRYINDEX, REG_MOBJ_ACTION);
        lua_getfield(L, -1, a.name);
        lua_remove(L, -2);
        lua_rawset(L, -3);
        return 0;
      },
      &args);
  // The action changes only once the function is stored, so a failed call does not leave A_Lua on
  // a state with nothing to run.
  if (status != 0) return false;
  st->action = A_Lua;
  return true;
}

boolean LUA_CallAction(const char *action, mobj_t *actor) {
  if (!gL || !P_ActionReplaced(action)) return false;
  // This is how a script reaches the built-in it replaces: while "A_LOOK" is innermost, a call to
  // A_Look returns false here. Only the top entry counts, so two replacements calling each other
  // do recurse, until StackFull stops them.
  if (superstack && strcasecmp(superactions[superstack - 1].c_str(), action) == 0) return false;
  std::string upper = action;
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!replacedactions.count(upper)) return false;
  // Reports the action as handled although nothing ran.
  if (StackFull()) return true;
  superactions[superstack++] = upper;
  ActionCall call{upper.c_str(), actor, nullptr};
  LUA_Guarded(ActionBody, &call);
  // LUA_Guarded returns a status when the script fails, so the pop is reached then too.
  superactions[--superstack].clear();
  return true;
}

void A_Lua(mobj_t *actor) {
  if (!gL || !astate) return;
  // The function's registered name, if any, goes on the stack so that a call to the same action
  // from inside it reaches the built-in. Unnamed functions are not pushed and do not count towards
  // the depth limit, hence the same test around both push and pop.
  std::string name;
  LUA_Guarded(NameOfFunction, &name);
  if (!name.empty() && StackFull()) return;
  if (!name.empty()) superactions[superstack++] = name;
  ActionCall call{nullptr, actor, astate};
  LUA_Guarded(ActionBody, &call);
  if (!name.empty()) superactions[--superstack].clear();
}
