// The console library: scripts add console commands and variables, give
// text to the command buffer and print to one player's console. A script
// command typed in a network game travels as net command 21 and runs on
// every machine in the tic that carries it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd_internal.h"
#include "d_player.h"
#include "g_game.h"
#include "lua_internal.h"
#include "lua_script.h"
#include "m_cursor.h"
#include "z_zone.h"

namespace {

// Names the metatable that marks a userdata as a console variable. LUA_ConsoleLib also stores this
// string as __metatable, so a script that asks for the metatable gets the string instead of the
// table.
constexpr char META_CVAR[] = "CONSVAR_T*";
// These four name tables in the Lua registry. COM_Command maps a lower-case name to {function,
// flags}, CV_Vars a name to its variable, CV_PossibleValue a variable to its custom list, and
// CV_OnChange a name to its change function.
constexpr char REG_COMMANDS[] = "COM_Command";
constexpr char REG_CVARS[] = "CV_Vars";
constexpr char REG_POSSIBLEVALUES[] = "CV_PossibleValue";
constexpr char REG_ONCHANGE[] = "CV_OnChange";

// Command flags.
constexpr INT32 COM_ADMIN = 1;
// The flags are bits, so 3 asks for both. A script that passes true gets 1, which is COM_ADMIN.
constexpr INT32 COM_SPLITSCREEN = 2;

// A net command's strings: at most this many bytes each, unended when full.
constexpr size_t LUACMD_ARGLEN = 255;
// Variable names go raw into the configuration file, so they are plain words.
constexpr size_t CVAR_NAME_MAX = 32;

// The name of the variable the engine is setting.
const char *cvname = nullptr;

// Script variables linked into the engine's list, to unlink when the state
// that holds their records closes.
std::vector<consvar_t *> scriptvars;

// Commands are stored and looked up through this, so "Foo" and "FOO" reach the same entry. The
// cast to unsigned char is needed because std::tolower is undefined for negative values.
std::string Lower(const char *text) {
  std::string s = text;
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void RefuseInHud(lua_State *L) {
  if (hud_running) luaL_error(L, "HUD rendering code should not call this function!");
}

// luaL_error does not return, so callers get a pointer that is not null.
player_t *CheckLivePlayer(lua_State *L, int idx) {
  auto *player = static_cast<player_t *>(LUA_CheckBox(L, idx, META_PLAYER));
  if (!player) luaL_error(L, "accessed player_t doesn't exist anymore, please check 'valid' before using player_t.");
  return player;
}

// A command entry's flags; a boolean counts as 0 or 1.
INT32 EntryFlags(lua_State *L, int entry) {
  // Slot 2 holds the flags and slot 1 the function, as lib_comAddCommand writes them. The value is
  // popped again, so the caller's stack is unchanged.
  lua_rawgeti(L, entry, 2);
  const INT32 flags = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? 1 : 0) : static_cast<INT32>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  return flags;
}

// Pushes COM_Command[name]; false (nothing pushed) when there is no entry.
bool PushCommandEntry(lua_State *L, const std::string &name) {
  lua_getfield(L, LUA_REGISTRYINDEX, REG_COMMANDS);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_getfield(L, -1, name.c_str());
  // Drops the registry table from under the entry, so success leaves exactly one new value on the
  // stack.
  lua_remove(L, -2);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// ---- Commands

// COM_AddCommand(name, function [, flags])
int lib_comAddCommand(lua_State *L) {
  const char *name = luaL_checkstring(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  RefuseInHud(L);
  INT32 flags = 0;
  // Read before PushCommandEntry can push anything: with two arguments, the entry it pushes would
  // sit in slot 3 and look like the flags.
  if (lua_gettop(L) > 2) flags = lua_isboolean(L, 3) ? lua_toboolean(L, 3) : static_cast<INT32>(luaL_checkinteger(L, 3));
  const std::string lower = Lower(name);
  // An engine command taken over would run the script with what the player
  // types for it, and send that to every machine ("login", "password").
  if (COM_Exists(lower.c_str()) && !PushCommandEntry(L, lower))
    return luaL_error(L, "Couldn't add a new console command \"%s\"", name);
  // Evens out the stack whether or not flags or an old entry were pushed. From here only slot 2,
  // the function, is addressed absolutely.
  lua_settop(L, 3);
  lua_getfield(L, LUA_REGISTRYINDEX, REG_COMMANDS);
  lua_createtable(L, 2, 0);
  lua_pushvalue(L, 2);
  lua_rawseti(L, -2, 1);
  lua_pushinteger(L, flags);
  lua_rawseti(L, -2, 2);
  // Overwrites an earlier entry of the same name, so adding a command again swaps both its
  // function and its flags.
  lua_setfield(L, -2, lower.c_str());
  // The console holds on to the name of a new command, while lower dies on return, so it needs a
  // copy of its own. The two cases where the console does not take the copy free it.
  char *kept = Z_StrDup(lower.c_str());
  switch (COM_AddLuaCommand(kept)) {
    case -1:
      Z_Free(kept);
      // Takes the entry out again, so that a command the console refused cannot be found by
      // PushCommandEntry.
      lua_pushnil(L);
      lua_setfield(L, -2, lower.c_str());
      return luaL_error(L, "Couldn't add a new console command \"%s\"", name);
    case 1:
      Z_Free(kept);  // the console keeps the name it has
      CONS_Printf("Replaced command \"%s\"\n", lower.c_str());
      break;
    default:
      CONS_Printf("Added command \"%s\"\n", lower.c_str());
      break;
  }
  return 0;
}

// The payload of net command 21: the count, then each argument cut to 255
// bytes, ended by a NUL unless it fills them.
std::vector<UINT8> BuildLuaCmd() {
  // The count has to fit in one byte, and it includes the command name as argument 0. Arguments
  // past the 255th are dropped.
  const size_t argc = COM_Argc() < 255 ? COM_Argc() : 255;
  std::vector<UINT8> payload{static_cast<UINT8>(argc)};
  for (size_t i = 0; i < argc; i++) {
    const char *arg = COM_Argv(i);
    // For "foo ab" the payload is 2, 'f' 'o' 'o' 0, 'a' 'b' 0: eight bytes. An argument of 254
    // bytes takes 255 with its NUL; one of 255 or more also takes 255, but without a NUL, so the
    // reader must stop at the same limit.
    const size_t len = strnlen(arg, LUACMD_ARGLEN);
    payload.insert(payload.end(), arg, arg + len);
    if (len < LUACMD_ARGLEN) payload.push_back(0);
  }
  return payload;
}

// Runs under LUA_Guarded from COM_Lua_f and takes its arguments from the console's current command
// line. In a netgame it sends the command without running it; otherwise it calls the script
// function directly.
int RunTypedCommand(lua_State *L) {
  if (!PushCommandEntry(L, Lower(COM_Argv(0)))) return 0;
  const int entry = lua_gettop(L);
  const INT32 flags = EntryFlags(L, entry);
  INT32 playernum = consoleplayer;
  // A splitscreen command acts for the second local player, and is silently ignored when there is
  // none.
  if (flags & COM_SPLITSCREEN) {
    if (!splitscreen) return 0;
    playernum = secondarydisplayplayer;
  }
  if (netgame) {
    // Tells the local player at once and saves sending the command. RunReceivedCommand checks the
    // sender again on arrival. Outside a netgame the admin flag has no effect.
    if ((flags & COM_ADMIN) && !D_IsServerOrAdmin()) {
      CONS_Printf("Only the server or a remote admin can use this.\n");
      return 0;
    }
    const std::vector<UINT8> payload = BuildLuaCmd();
    // A command that does not fit in the free space is dropped whole, because a cut payload could
    // not be read back.
    if (payload.size() > GetFreeXCmdSize()) {
      CONS_Alert(CONS_WARNING, "The command \"%s\" is too long to send\n", COM_Argv(0));
      return 0;
    }
    if (flags & COM_SPLITSCREEN)
      SendNetXCmd2(XD_LUACMD, payload.data(), payload.size());
    else
      SendNetXCmd(XD_LUACMD, payload.data(), payload.size());
    return 0;
  }
  // The function goes first, then the player, then the arguments after the name. For "foo a b"
  // argc is 3, and the call also takes three values: player, "a" and "b".
  lua_rawgeti(L, entry, 1);
  LUA_PushUserdata(L, &players[playernum], META_PLAYER);
  const size_t argc = COM_Argc();
  luaL_checkstack(L, static_cast<int>(argc) + 2, nullptr);
  for (size_t i = 1; i < argc; i++) lua_pushstring(L, COM_Argv(i));
  LUA_Call(L, static_cast<int>(argc), 0);
  return 0;
}

// ---- The net command

struct LuaCmd {
  // The sender. Got_Luacmd fills this record and passes its address through LUA_Guarded;
  // RunReceivedCommand reports back through legal.
  INT32 playernum;
  std::vector<std::string> args;  // the command name first
  bool legal;
};

// Each early return leaves legal false, so an empty command, a player number out of range, an
// unknown name or a sender without the needed rights is reported by Got_Luacmd as illegal.
int RunReceivedCommand(lua_State *L) {
  auto &cmd = *static_cast<LuaCmd *>(lua_touserdata(L, 1));
  if (cmd.args.empty() || cmd.playernum < 0 || cmd.playernum >= MAXPLAYERS) return 0;
  if (!PushCommandEntry(L, Lower(cmd.args[0].c_str()))) return 0;
  const int entry = lua_gettop(L);
  if ((EntryFlags(L, entry) & COM_ADMIN) && !D_FromServerOrAdmin(cmd.playernum)) return 0;
  lua_rawgeti(L, entry, 1);
  if (!lua_isfunction(L, -1)) return 0;
  // Set before the call, so an error inside the script's function does not make the sender's
  // command count as illegal.
  cmd.legal = true;
  LUA_PushUserdata(L, &players[cmd.playernum], META_PLAYER);
  luaL_checkstack(L, static_cast<int>(cmd.args.size()) + 2, nullptr);
  for (size_t i = 1; i < cmd.args.size(); i++) lua_pushlstring(L, cmd.args[i].data(), cmd.args[i].size());
  LUA_Call(L, static_cast<int>(cmd.args.size()), 0);
  return 0;
}

// ---- Variables

struct VarDef {
  // Presence is tracked apart from content: an empty default value still counts as given, while an
  // empty name is turned down later by PlainName.
  std::string name, defaultvalue;
  bool hasname = false, hasdefault = false;
  INT32 flags = 0;
  const CV_PossibleValue_t *standard = nullptr;
  std::vector<std::pair<std::string, INT32>> rows;  // a custom list
  bool custom = false;
  int func = 0;  // stack index of the change function, 0 for none
};

// Starts at 1 to match the positions in a Lua table, so a script may write {"speed", "5"} instead
// of naming the fields. It also leaves 0 free for "not recognised".
enum VarKey { KEY_NAME = 1, KEY_DEFAULT, KEY_FLAGS, KEY_POSSIBLEVALUE, KEY_FUNC };

int BadValue(lua_State *L, const char *field, const char *inner) {
  return luaL_error(L, "bad value for '%s' in table passed to 'CV_RegisterVar' (%s)", field, inner);
}

int BadType(lua_State *L, const char *field, const char *expected, int idx) {
  const std::string inner = std::string(expected) + " expected, got " + luaL_typename(L, idx);
  return BadValue(L, field, inner.c_str());
}

// The key at stack index idx as one of the recognised fields, else 0.
int KeyOf(lua_State *L, int idx) {
  if (lua_type(L, idx) == LUA_TNUMBER) {
    const lua_Integer n = lua_tointeger(L, idx);
    return n >= KEY_NAME && n <= KEY_FUNC ? static_cast<int>(n) : 0;
  }
  // Only real strings go on to lua_tostring, which would change a number key in place and confuse
  // the lua_next traversal that owns it.
  if (lua_type(L, idx) != LUA_TSTRING) return 0;
  const char *key = lua_tostring(L, idx);
  // The order must follow VarKey, since index i becomes key i + 1: "flags" is at index 2 and gives
  // KEY_FLAGS, 3.
  static constexpr const char *names[] = {"name", "defaultvalue", "flags", "PossibleValue", "func"};
  for (int i = 0; i < 5; i++)
    if (!strcasecmp(key, names[i])) return i + 1;
  return 0;
}

// Accepts either one of the engine's lists, recognised by its address, or a table of
// label=integer. idx must be an absolute index, because the traversal below pushes onto the stack.
void ReadPossibleValue(lua_State *L, VarDef &def, int idx) {
  if (lua_islightuserdata(L, idx)) {
    const void *p = lua_touserdata(L, idx);
    for (const CV_PossibleValue_t *list : {CV_OnOff, CV_YesNo, CV_Unsigned, CV_Natural})
      if (p == list) def.standard = list;
    if (!def.standard) BadValue(L, "PossibleValue", "CV_PossibleValue_t expected, got unrecognised pointer");
    return;
  }
  if (!lua_istable(L, idx)) {
    const std::string inner = std::string("table or CV_PossibleValue_t expected, got ") + luaL_typename(L, idx);
    BadValue(L, "PossibleValue", inner.c_str());
  }
  constexpr char FORMAT[] = "custom PossibleValue table requires a format of string=integer, i.e. {MIN=0, MAX=9999}";
  def.custom = true;
  // A table can give this field twice, by position and by name. The later custom list then
  // replaces the earlier one instead of adding to it.
  def.rows.clear();
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    if (lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TNUMBER) BadValue(L, "PossibleValue", FORMAT);
    def.rows.emplace_back(lua_tostring(L, -2), static_cast<INT32>(lua_tointeger(L, -1)));
    lua_pop(L, 1);
  }
  // The engine reads a range from its first row ("MIN") to the row "MAX";
  // an empty list would give it no first row at all.
  if (def.rows.empty()) BadValue(L, "PossibleValue", FORMAT);
  // lua_next gives no fixed order, so {MAX=10, MIN=0} may arrive with MAX first. The ranks put MIN
  // first and MAX second, and the stable sort leaves other labels in the order they were met.
  auto rank = [](const std::string &label) {
    if (!strcasecmp(label.c_str(), "MIN")) return 0;
    return !strcasecmp(label.c_str(), "MAX") ? 1 : 2;
  };
  std::stable_sort(def.rows.begin(), def.rows.end(),
                   [&](const auto &a, const auto &b) { return rank(a.first) < rank(b.first); });
}

void ReadVarField(lua_State *L, VarDef &def, int key, int idx) {
  switch (key) {
    case KEY_NAME:
      if (!lua_isstring(L, idx)) BadType(L, "name", "string", idx);
      def.name = lua_tostring(L, idx);
      def.hasname = true;
      break;
    // lua_isstring also accepts numbers, so defaultvalue = 5 is stored as "5". The flags below are
    // stricter: a numeric string is refused.
    case KEY_DEFAULT:
      if (!lua_isstring(L, idx)) BadType(L, "defaultvalue", "string", idx);
      def.defaultvalue = lua_tostring(L, idx);
      def.hasdefault = true;
      break;
    case KEY_FLAGS:
      if (lua_type(L, idx) != LUA_TNUMBER) BadType(L, "flags", "number", idx);
      def.flags = static_cast<INT32>(lua_tointeger(L, idx));
      break;
    case KEY_POSSIBLEVALUE:
      ReadPossibleValue(L, def, idx);
      break;
    case KEY_FUNC:
      if (!lua_isfunction(L, idx)) BadType(L, "func", "function", idx);
      // Holds just until the caller moves the function down the stack and stores its new index.
      def.func = idx;
      break;
  }
}

bool PlainName(const std::string &name) {
  if (name.empty() || name.size() > CVAR_NAME_MAX) return false;
  for (const char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// The list the engine reads, in a userdata kept alive under the variable.
const CV_PossibleValue_t *MakeList(lua_State *L, const VarDef &def, int var) {
  // One row more than the labels, for the row with a null label that ends the list. The labels are
  // copied because def goes away when registration returns.
  const size_t n = def.rows.size();
  auto *list = static_cast<CV_PossibleValue_t *>(lua_newuserdata(L, (n + 1) * sizeof(CV_PossibleValue_t)));
  for (size_t i = 0; i < n; i++) list[i] = {def.rows[i].second, Z_StrDup(def.rows[i].first.c_str())};
  list[n] = {0, nullptr};
  // The variable's userdata is the key and the list its value. The registry reaches this table, so
  // the collector cannot free the list while the engine still points to it.
  lua_getfield(L, LUA_REGISTRYINDEX, REG_POSSIBLEVALUES);
  lua_pushvalue(L, var);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
  return list;
}

void Lua_OnChange();

// CV_RegisterVar(table) -> the variable
int lib_cvRegisterVar(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  RefuseInHud(L);
  lua_settop(L, 1);
  VarDef def;
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    // Fields that KeyOf does not recognise are skipped without an error.
    if (const int key = KeyOf(L, -2)) {
      ReadVarField(L, def, key, lua_gettop(L));
      if (key == KEY_FUNC) {
        // Kept on the stack under the traversal's key.
        lua_insert(L, -2);
        // With the table at 1, the key is at 2 and the function at 3. After the swap the function
        // is at 2 and the key at 3, on top where lua_next expects it, so the pop below must be
        // skipped.
        def.func = lua_gettop(L) - 1;
        continue;
      }
    }
    lua_pop(L, 1);
  }
  if (!def.hasname || !def.hasdefault)
    return luaL_error(L, "CV_RegisterVar needs a table with a name and a default value");
  if (!PlainName(def.name))
    return luaL_error(L, "the name of a console variable must be 1 to %d letters, digits or '_'",
                      static_cast<int>(CVAR_NAME_MAX));
  // A change function given without CV_CALL is accepted but not stored.
  const bool onchange = def.func && (def.flags & CV_CALL);

  // Checked before anything is kept: the engine would otherwise only print
  // a refusal, or stop the program for a clashing net id or a bad default.
  consvar_t probe{};
  // The probe borrows its strings from def and its list from rows, so it serves just for this
  // check and must not be registered itself.
  probe.name = def.name.c_str();
  probe.defaultvalue = def.defaultvalue.c_str();
  probe.flags = def.flags;
  probe.PossibleValue = def.standard;
  std::vector<CV_PossibleValue_t> rows;
  if (def.custom) {
    for (const auto &[label, value] : def.rows) rows.push_back({value, label.c_str()});
    rows.push_back({0, nullptr});
    // Taken after the last push_back, since growing the vector could move its rows.
    probe.PossibleValue = rows.data();
  }
  const std::string refusal = CV_RegisterRefusal(&probe);
  if (!refusal.empty()) return luaL_error(L, "%s", refusal.c_str());

  // Lua does not move a userdata, so the engine's list and scriptvars can hold its raw address. It
  // must stay reachable from Lua for as long as they do; the CV_Vars entry below sees to that.
  auto *var = new (lua_newuserdata(L, sizeof(consvar_t))) consvar_t{};
  const int varidx = lua_gettop(L);
  luaL_getmetatable(L, META_CVAR);
  lua_setmetatable(L, varidx);
  var->name = Z_StrDup(def.name.c_str());
  var->defaultvalue = Z_StrDup(def.defaultvalue.c_str());
  var->flags = def.flags;
  var->PossibleValue = def.custom ? MakeList(L, def, varidx) : def.standard;
  if (onchange) {
    lua_getfield(L, LUA_REGISTRYINDEX, REG_ONCHANGE);
    lua_pushvalue(L, def.func);
    lua_setfield(L, -2, var->name);
    lua_pop(L, 1);
    // One C function serves the script variables that have a change function. It gets no argument,
    // so CallOnChange finds the variable by cvname.
    var->func = Lua_OnChange;
  }
  // Stored before CV_RegisterVar, so that a change function run during registration would already
  // find its variable.
  lua_getfield(L, LUA_REGISTRYINDEX, REG_CVARS);
  lua_pushvalue(L, varidx);
  lua_setfield(L, -2, var->name);
  lua_pop(L, 1);
  if (!(var->flags & CV_HIDEN)) scriptvars.push_back(var);
  CV_RegisterVar(var);
  lua_settop(L, varidx);
  return 1;
}

// Pushes the stored function, then the variable as its one argument; lua_remove takes out the
// CV_Vars table between them. It does nothing when no name is set or the name has no function.
int CallOnChange(lua_State *L) {
  if (!cvname) return 0;
  lua_getfield(L, LUA_REGISTRYINDEX, REG_ONCHANGE);
  lua_getfield(L, -1, cvname);
  if (!lua_isfunction(L, -1)) return 0;
  lua_getfield(L, LUA_REGISTRYINDEX, REG_CVARS);
  lua_getfield(L, -1, cvname);
  lua_remove(L, -2);
  LUA_Call(L, 1, 0);
  return 0;
}

void Lua_OnChange() {
  if (gL) LUA_Guarded(CallOnChange, nullptr);
}

int cvar_get(lua_State *L) {
  const auto *var = static_cast<const consvar_t *>(luaL_checkudata(L, 1, META_CVAR));
  const char *field = luaL_checkstring(L, 2);
  if (!std::strcmp(field, "name")) {
    lua_pushstring(L, var->name);
  } else if (!std::strcmp(field, "defaultvalue")) {
    lua_pushstring(L, var->defaultvalue);
  } else if (!std::strcmp(field, "flags")) {
    lua_pushinteger(L, var->flags);
  } else if (!std::strcmp(field, "value")) {
    lua_pushinteger(L, var->value);
  } else if (!std::strcmp(field, "string")) {
    lua_pushstring(L, var->string);
  } else if (!std::strcmp(field, "changed")) {
    lua_pushboolean(L, var->changed);
  } else {
    // A misspelt field is an error in developer mode; otherwise the script reads nil.
    if (devparm) return luaL_error(L, "'consvar_t' has no field named '%s'", field);
    return 0;
  }
  return 1;
}

// A userdata has no fields of its own, so a script's assignment to a variable ends up here.
int cvar_set(lua_State *L) { return luaL_error(L, "'consvar_t' fields cannot be changed"); }

// ---- The command buffer and printing

int BufferText(lua_State *L, const char *who, void (*give)(const char *)) {
  if (lua_gettop(L) < 2) return luaL_error(L, "%s requires two arguments: player and text.", who);
  RefuseInHud(L);
  const player_t *player = CheckLivePlayer(L, 1);
  // Scripts run on every machine in the game, so the others return quietly here and just the named
  // player's machine takes the text.
  if (player != &players[consoleplayer]) return 0;
  const char *text = luaL_checkstring(L, 2);
  if (!COM_ScriptTextAllowed(text)) return 0;
  // The added newline ends the command, so it does not run into whatever follows in the buffer.
  give((std::string(text) + "\n").c_str());
  return 0;
}

int lib_comBufAddText(lua_State *L) { return BufferText(L, "COM_BufAddText", COM_BufAddText); }
int lib_comBufInsertText(lua_State *L) { return BufferText(L, "COM_BufInsertText", COM_BufInsertText); }

// CONS_Printf(player, ...): prints on that player's own machine only.
int lib_consPrintf(lua_State *L) {
  // Counted before tostring is pushed, which would otherwise be printed as one more argument.
  const int n = lua_gettop(L);
  if (n < 2) return luaL_error(L, "CONS_Printf requires at least two arguments: player and text.");
  const player_t *player = CheckLivePlayer(L, 1);
  if (player != &players[consoleplayer]) return 0;
  std::string text;
  lua_getglobal(L, "tostring");
  const int tostring = lua_gettop(L);
  for (int i = 2; i <= n; i++) {
    lua_pushvalue(L, tostring);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    if (lua_type(L, -1) != LUA_TSTRING) return luaL_error(L, "'tostring' must return a string to 'CONS_Printf'");
    // The arguments go on separate lines: "a", "b" prints as "a\nb\n".
    if (i > 2) text += '\n';
    text.append(lua_tostring(L, -1), lua_objlen(L, -1));
    lua_pop(L, 1);
  }
  text += '\n';
  LUA_ConsoleWrite(text);
  return 0;
}

}  // namespace

void COM_Lua_f() {
  if (gL) LUA_Guarded(RunTypedCommand, nullptr);
}

// Keeps the pointer and not a copy, so the name must stay valid until the change function has run.
void LUA_CVarChanged(const char *name) { cvname = name; }

void Got_Luacmd(UINT8 **p, const UINT8 *end, INT32 playernum) {
  // The whole payload is read first, so an illegal command is skipped
  // exactly and the next command is read from its start.
  ByteReader r(*p, end);
  LuaCmd cmd{playernum, {}, false};
  const UINT8 argc = r.u8();
  // Stops at the first failed read, so a count larger than the data cannot keep the loop going. A
  // count of 0 leaves args empty, which RunReceivedCommand does not accept.
  for (UINT8 i = 0; i < argc && r.ok(); i++) cmd.args.push_back(XCmdText(r, LUACMD_ARGLEN));
  if (!r.ok()) {
    D_MalformedCommand("Malformed lua command received from %s\n", playernum);
    return;
  }
  // Moves the caller's pointer past the command before the script runs, so the outcome of the call
  // has no bearing on where reading goes on.
  XCmdDone(p, r);
  if (gL) LUA_Guarded(RunReceivedCommand, &cmd);
  if (!cmd.legal) D_IllegalCommand("Illegal lua command received from %s\n", playernum);
}

// Returns false for a variable not in scriptvars and changes nothing. Otherwise it unlinks the
// variable from the engine's list; the record stays in CV_Vars, so scripts that hold it can still
// read it.
boolean LUA_GiveWayToEngine(consvar_t *var) {
  const auto it = std::find(scriptvars.begin(), scriptvars.end(), var);
  if (it == scriptvars.end()) return false;
  scriptvars.erase(it);
  // link points at the pointer that leads to the current record, so the head of the list and later
  // records are unlinked in the same way.
  for (consvar_t **link = &consvar_vars; *link; link = &(*link)->next)
    if (*link == var) {
      *link = var->next;
      break;
    }
  CONS_Alert(CONS_WARNING, "The script variable %s gives way to the game's own\n", var->name);
  return true;
}

// Must run before the Lua state closes: the records live in its userdata, and unlinking reads
// their next pointers.
void LUA_ForgetConsole() {
  for (consvar_t *var : scriptvars)
    for (consvar_t **link = &consvar_vars; *link; link = &(*link)->next)
      if (*link == var) {
        *link = var->next;
        break;
      }
  scriptvars.clear();
  // CallOnChange returns at once on a null name, so no name from the old state is looked up in a
  // new one.
  cvname = nullptr;
}

void LUA_ConsoleLib(lua_State *L) {
  luaL_newmetatable(L, META_CVAR);
  lua_pushcfunction(L, cvar_get);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, cvar_set);
  lua_setfield(L, -2, "__newindex");
  lua_pushstring(L, META_CVAR);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
  // lib_comAddCommand and lib_cvRegisterVar write into these tables without checking for them, so
  // they must exist before a script runs.
  for (const char *name : {REG_COMMANDS, REG_CVARS, REG_POSSIBLEVALUES, REG_ONCHANGE}) {
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, name);
  }
  const std::pair<const char *, const CV_PossibleValue_t *> lists[] = {
      {"CV_OnOff", CV_OnOff}, {"CV_YesNo", CV_YesNo}, {"CV_Unsigned", CV_Unsigned}, {"CV_Natural", CV_Natural}};
  for (const auto &[name, list] : lists) {
    // Passed as bare addresses, which is what ReadPossibleValue compares. A script can hand a list
    // on but cannot look inside it.
    lua_pushlightuserdata(L, const_cast<CV_PossibleValue_t *>(list));
    lua_setglobal(L, name);
  }
  const luaL_Reg lib[] = {{"COM_AddCommand", lib_comAddCommand},
                          {"COM_BufAddText", lib_comBufAddText},
                          {"COM_BufInsertText", lib_comBufInsertText},
                          {"CV_RegisterVar", lib_cvRegisterVar},
                          {"CONS_Printf", lib_consPrintf},
                          {nullptr, nullptr}};
  for (const luaL_Reg *f = lib; f->name; f++) {
    lua_pushcfunction(L, f->func);
    lua_setglobal(L, f->name);
  }
}
