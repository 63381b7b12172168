// Hooks: script functions the game calls at fixed points (a map change, a
// tic, an object spawning, thinking, colliding, taking damage...), most of
// which may override the built-in behaviour.
//
// Every runner pushes its values and walks the hook lists inside a guarded
// call, and calls each function under its own budget. A runner walks the
// list as long as it was when the runner began, so a function added by a
// hook waits for the next event.
#include <cctype>
#include <cstring>
#include <string>

#include "b_bot.h"
#include "console.h"
#include "d_player.h"
#include "g_game.h"
#include "lua_internal.h"
#include "lua_script.h"
#include "p_mobj.h"
#include "r_defs.h"
#include "r_things.h"

namespace {

// Each value serves as index into hookNames, key in the registry's hook table and bit in
// hooksAvailable. The names must keep this order, the count must stay within 32, and the object
// kinds must stay contiguous for IsObjectKind.
enum hooktype_t : int {
  hook_NetVars,
  hook_MapChangeKind,
  hook_MapLoadKind,
  hook_PlayerJoinKind,
  hook_ThinkFrameKind,
  hook_MobjSpawnKind,
  hook_MobjCollideKind,
  hook_MobjMoveCollideKind,
  hook_TouchSpecialKind,
  hook_MobjFuseKind,
  hook_MobjThinkerKind,
  hook_BossThinkerKind,
  hook_ShouldDamageKind,
  hook_MobjDamageKind,
  hook_MobjDeathKind,
  hook_BossDeathKind,
  hook_MobjRemovedKind,
  hook_BotTiccmdKind,
  hook_BotAIKind,
  hook_LinedefExecuteKind,
  NUMHOOKS
};

// luaL_checkoption needs the closing null, and the position it returns is used directly as the
// kind.
const char *const hookNames[NUMHOOKS + 1] = {
    "NetVars",     "MapChange",   "MapLoad",     "PlayerJoin",   "ThinkFrame", "MobjSpawn",  "MobjCollide",
    "MobjMoveCollide", "TouchSpecial", "MobjFuse", "MobjThinker", "BossThinker", "ShouldDamage", "MobjDamage",
    "MobjDeath",   "BossDeath",   "MobjRemoved", "BotTiccmd",    "BotAI",      "LinedefExecute", nullptr};

// One bit per kind, set by addHook and cleared only when the library is opened. Removing a failing
// function leaves the bit set, so it means that a hook was added, not that one remains.
UINT32 hooksAvailable = 0;

bool IsObjectKind(int kind) { return kind >= hook_MobjSpawnKind && kind <= hook_MobjRemovedKind; }
// Lets a runner return before touching the script state, which may not exist at all.
bool Available(int kind) { return gL && (hooksAvailable & (1u << kind)); }

// addHook(name, function [, type or name])
int lib_addHook(lua_State *L) {
  const int kind = luaL_checkoption(L, 1, nullptr, hookNames);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  // Drawers run only on machines that draw, so a hook added from one would exist on some machines
  // of a network game and not on others.
  if (hud_running) return luaL_error(L, "HUD rendering code should not call this function!");
  lua_getfield(L, LUA_REGISTRYINDEX, REG_HOOK);
  lua_rawgeti(L, -1, kind);
  // Kept as an absolute index, because the pushes below shift the relative ones.
  const int kindtable = lua_gettop(L);
  if (IsObjectKind(kind)) {
    // Only a real number selects a type's own list, made on first use. Anything else, including a
    // missing argument or a numeric string, goes to the list for all types.
    if (lua_type(L, 3) == LUA_TNUMBER) {
      const int type = static_cast<int>(lua_tointeger(L, 3));
      lua_rawgeti(L, kindtable, type);
      if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // rawseti pops the value it stores, so the copy keeps the new list on top for the append
        // below.
        lua_pushvalue(L, -1);
        lua_rawseti(L, kindtable, type);
      }
    } else {
      lua_getfield(L, kindtable, "a");
    }
    lua_pushvalue(L, 2);
    // The function is on top and its list below it. With two functions in the list, the new one
    // goes to slot 3.
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
  } else if (kind == hook_BotAIKind || kind == hook_LinedefExecuteKind) {
    // Bot names are stored in lower case and linedef names in upper case. LUAh_LinedefExecute
    // raises its text to match, while LUAh_BotAI looks up the skin's name as it stands.
    std::string name = luaL_checkstring(L, 3);
    for (char &c : name)
      c = static_cast<char>(kind == hook_BotAIKind ? std::tolower(static_cast<unsigned char>(c))
                                                  : std::toupper(static_cast<unsigned char>(c)));
    lua_pushvalue(L, 2);
    // A name holds one function, so a second addHook for the same name replaces the first.
    lua_setfield(L, kindtable, name.c_str());
  } else {
    lua_pushvalue(L, 2);
    lua_rawseti(L, kindtable, static_cast<int>(lua_objlen(L, kindtable)) + 1);
  }
  // Set last, so an addHook that raised an error on the way leaves the kind's bit untouched.
  hooksAvailable |= 1u << kind;
  return 0;
}

// How a runner reads the answers of its functions.
enum class Answer { None, Bool, Tri };

// The record lives on the C++ stack and reaches RunBody as light userdata, so nothing is allocated
// in the script state to carry it.
struct HookRun {
  int kind;
  Answer answer;
  bool removefailing;   // a failing function leaves its list
  int objtype;          // the type whose own list runs too; -1 for none
  int gcstep;           // incremental step size; 0 for a full collection
  void (*push)(lua_State *L, const HookRun &run);
  mobj_t *mobjs[3];     // the objects the kind passes
  INT32 number;         // a number it passes (damage, map, player)
  void *extra;          // a record it passes (player, ticcmd, line)
  int nargs;
  UINT8 result;         // Bool: 1 for true; Tri: 0, 1 or 2
};

// Removes the function at stack index fn from the list at stack index list.
void RemoveFromList(lua_State *L, int list, int fn) {
  const int n = static_cast<int>(lua_objlen(L, list));
  int at = 0;
  for (int i = 1; i <= n && !at; i++) {
    lua_rawgeti(L, list, i);
    // Compared by identity. If the same function was added twice, only its first entry is removed.
    if (lua_rawequal(L, -1, fn)) at = i;
    lua_pop(L, 1);
  }
  if (!at) return;
  // Closes the gap to keep the list dense, which the length operator relies on: removing g from f,
  // g, h moves h to slot 2 and clears slot 3.
  for (int i = at; i < n; i++) {
    lua_rawgeti(L, list, i + 1);
    lua_rawseti(L, list, i);
  }
  lua_pushnil(L);
  lua_rawseti(L, list, n);
}

// True when the first argument is a box whose object has gone: the other
// functions must not run on it (they would fail and be removed).
bool FirstObjectGone(lua_State *L, int args) {
  if (lua_type(L, args) != LUA_TUSERDATA) return false;
  // KillBox empties the payload when the record goes. An object passed as null was pushed as nil,
  // not as a box, and so does not count as gone.
  return *static_cast<void **>(lua_touserdata(L, args)) == nullptr;
}

void RunList(lua_State *L, HookRun &run, int list, int args) {
  const int n = static_cast<int>(lua_objlen(L, list));
  const int nres = run.answer == Answer::None ? 0 : 1;
  for (int i = 1; i <= n; i++) {
    // Tested before each call, because the previous function may have removed the object.
    if (IsObjectKind(run.kind) && FirstObjectGone(L, args)) return;
    lua_rawgeti(L, list, i);
    // After a removal the list is shorter than n, so the last slots read as nil and are passed
    // over.
    if (!lua_isfunction(L, -1)) {
      lua_pop(L, 1);
      continue;
    }
    const int fn = lua_gettop(L);
    if (IsObjectKind(run.kind) && (cv_debug & DBG_LUA)) {
      // With args at 5, index 3 is the list for all types and index 4 the type's own.
      if (list == args - 2)
        CONS_Debug(DBG_LUA, "MobjHook: Calling hook_%s for generic mobj types\n", hookNames[run.kind]);
      else
        CONS_Debug(DBG_LUA, "MobjHook: Calling hook_%s for mobj type %d\n", hookNames[run.kind], run.objtype);
    }
    // The call consumes the function and its arguments, so copies are passed. The original at fn
    // is still needed by RemoveFromList, and the arguments by the next function.
    lua_pushvalue(L, fn);
    for (int a = 0; a < run.nargs; a++) lua_pushvalue(L, args + a);
    // On failure LUA_Call has already printed and popped the message, and no result is on the
    // stack.
    if (LUA_Call(L, run.nargs, nres) != 0) {
      if (run.removefailing) {
        RemoveFromList(L, list, fn);
        CONS_Printf("Hook removed.\n");
      }
    } else if (nres) {
      if (run.answer == Answer::Bool) {
        // One true is enough; a later false or nil does not take it back.
        if (lua_toboolean(L, -1)) run.result = 1;
      } else if (!lua_isnil(L, -1)) {
        // Nil means no opinion, and otherwise the last answer stands: true, nil, false ends as 2.
        run.result = lua_toboolean(L, -1) ? 1 : 2;
      }
      lua_pop(L, 1);
    }
    lua_settop(L, fn - 1);
  }
}

// Stack while running: [1] the run, [2] hook[kind], [3] the all-types or
// only list, [4] the type's list or nil, [5..] the arguments.
int RunBody(lua_State *L) {
  auto &run = *static_cast<HookRun *>(lua_touserdata(L, 1));
  lua_getfield(L, LUA_REGISTRYINDEX, REG_HOOK);
  lua_rawgeti(L, -1, run.kind);
  // The kind's table takes the place of the registry table at index 2, giving the fixed layout
  // described above.
  lua_replace(L, 2);
  lua_settop(L, 2);
  if (IsObjectKind(run.kind)) {
    lua_getfield(L, 2, "a");
    // An objtype of -1 still pushes nil, since the arguments must start at index 5 in either case.
    if (run.objtype >= 0)
      lua_rawgeti(L, 2, run.objtype);
    else
      lua_pushnil(L);
  } else {
    // For these kinds the kind's table is itself the list, without a level for types.
    lua_pushvalue(L, 2);
    lua_pushnil(L);
  }
  const int args = 5;
  // Must push at least nargs values, the first landing at index 5, because RunList copies that
  // many from there.
  run.push(L, run);
  // Functions for all types run first, so in a Tri kind an answer from the type's own list
  // overrides theirs.
  if (lua_istable(L, 3)) RunList(L, run, 3, args);
  if (lua_istable(L, 4)) RunList(L, run, 4, args);
  lua_settop(L, 0);
  if (run.gcstep)
    lua_gc(L, LUA_GCSTEP, run.gcstep);
  else
    lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

// If the guarded call fails midway, the result gathered up to then is returned; it starts at 0,
// meaning no answer.
UINT8 Run(HookRun run) {
  LUA_Guarded(RunBody, &run);
  return run.result;
}

// A null object becomes nil in the script. Since mobjs has three entries, this suits at most three
// arguments; runs with a damage number use PushDamage.
void PushObjects(lua_State *L, const HookRun &run) {
  for (int i = 0; i < run.nargs; i++) LUA_PushUserdata(L, run.mobjs[i], META_MOBJ);
}

// LUAh_MobjDeath asks for three values and leaves out the number that the damage kinds pass as the
// fourth.
void PushDamage(lua_State *L, const HookRun &run) {
  for (int i = 0; i < 3; i++) LUA_PushUserdata(L, run.mobjs[i], META_MOBJ);
  if (run.nargs == 4) lua_pushinteger(L, run.number);
}

void PushNumber(lua_State *L, const HookRun &run) {
  if (run.nargs) lua_pushinteger(L, run.number);
}

void PushBot(lua_State *L, const HookRun &run) {
  auto *player = static_cast<player_t *>(run.extra);
  LUA_PushUserdata(L, player, META_PLAYER);
  LUA_PushUserdata(L, &player->cmd, META_TICCMD);
}

// The empty braces zero the whole record, so fields not set here start as false, null or 0,
// including removefailing and result.
HookRun Plain(int kind, Answer answer, int gcstep, void (*push)(lua_State *, const HookRun &), int nargs) {
  HookRun run{};
  run.kind = kind;
  run.answer = answer;
  run.objtype = -1;
  run.gcstep = gcstep;
  run.push = push;
  run.nargs = nargs;
  return run;
}

// The first object decides which type's list runs. When it is null the type is -1 and only the
// functions for all types run.
HookRun ForObjects(int kind, Answer answer, mobj_t *a, mobj_t *b, mobj_t *c, int nargs) {
  HookRun run = Plain(kind, answer, 1, PushObjects, nargs);
  run.objtype = a ? a->type : -1;
  run.mobjs[0] = a;
  run.mobjs[1] = b;
  run.mobjs[2] = c;
  return run;
}

// The function registered under a name (BotAI, LinedefExecute).
struct NamedRun {
  int kind;
  std::string name;
  mobj_t *mobjs[2];
  void *extra;
  bool ran;
  bool keys[8];
};

// The order is shared by three places: the positional results of a BotAI function, run.keys, and
// the arguments of B_KeysToTiccmd.
const char *const botkeys[8] = {"forward", "backward", "left", "right", "strafeleft", "straferight", "jump", "spin"};

int NamedBody(lua_State *L) {
  auto &run = *static_cast<NamedRun *>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  lua_getfield(L, LUA_REGISTRYINDEX, REG_HOOK);
  lua_rawgeti(L, -1, run.kind);
  lua_getfield(L, -1, run.name.c_str());
  // With no function under the name, ran stays false and the caller reports the event as not
  // handled.
  if (!lua_isfunction(L, -1)) return 0;
  const bool bot = run.kind == hook_BotAIKind;
  if (bot) {
    LUA_PushUserdata(L, run.mobjs[0], META_MOBJ);
    LUA_PushUserdata(L, run.mobjs[1], META_MOBJ);
  } else {
    LUA_PushUserdata(L, run.extra, META_LINE);
    LUA_PushUserdata(L, run.mobjs[0], META_MOBJ);
  }
  // The results replace the function, which lies two below the top. Here the hook table is at 1,
  // the kind's at 2, the function at 3 and its arguments at 4 and 5, so the results start at 3.
  const int base = lua_gettop(L) - 2;
  // Lua pads missing results with nil, so a function returning two values leaves the other six
  // keys unpressed.
  const int status = LUA_Call(L, 2, bot ? 8 : 0);
  if (!bot) {
    // Set whatever the status, so a linedef function that failed still counts as found and run.
    run.ran = true;
    lua_gc(L, LUA_GCSTEP, 1);
    return 0;
  }
  // A failing BotAI function leaves ran false, and LUAh_BotAI then returns without writing the
  // ticcmd.
  if (status != 0) return 0;
  run.ran = true;
  // The answer may be one table with the key names as fields, or up to eight separate values in
  // the order of botkeys.
  if (lua_istable(L, base)) {
    for (int i = 0; i < 8; i++) {
      lua_getfield(L, base, botkeys[i]);
      run.keys[i] = lua_toboolean(L, -1);
      lua_pop(L, 1);
    }
  } else {
    for (int i = 0; i < 8; i++) run.keys[i] = lua_toboolean(L, base + i);
  }
  return 0;
}

}  // namespace

void LUA_HookLib(lua_State *L) {
  hooksAvailable = 0;
  lua_createtable(L, NUMHOOKS, 0);
  for (int kind = 0; kind < NUMHOOKS; kind++) {
    lua_newtable(L);
    // Object kinds get their list for all types now, as addHook appends to it without checking;
    // lists for single types are made when needed.
    if (IsObjectKind(kind)) {
      lua_newtable(L);
      lua_setfield(L, -2, "a");
    }
    lua_rawseti(L, -2, kind);
  }
  lua_setfield(L, LUA_REGISTRYINDEX, REG_HOOK);
  lua_register(L, "addHook", lib_addHook);
}

// The caller's value is used directly as the hook kind, so mobjhookenum_t must number its members
// as hooktype_t does.
boolean LUAh_MobjHook(mobj_t *mo, mobjhookenum_t which) {
  if (!Available(which)) return false;
  HookRun run = ForObjects(which, Answer::Bool, mo, nullptr, nullptr, 1);
  run.removefailing = true;
  run.gcstep = 3;
  return Run(run) != 0;
}

void LUAh_MapChange() {
  if (!Available(hook_MapChangeKind)) return;
  HookRun run = Plain(hook_MapChangeKind, Answer::None, 1, PushNumber, 1);
  run.number = gamemap;
  Run(run);
}

void LUAh_MapLoad() {
  if (!Available(hook_MapLoadKind)) return;
  HookRun run = Plain(hook_MapLoadKind, Answer::None, 0, PushNumber, 1);
  run.number = gamemap;
  Run(run);
}

void LUAh_PlayerJoin(INT32 playernum) {
  if (!Available(hook_PlayerJoinKind)) return;
  HookRun run = Plain(hook_PlayerJoinKind, Answer::None, 0, PushNumber, 1);
  run.number = playernum;
  Run(run);
}

void LUAh_ThinkFrame() {
  if (!Available(hook_ThinkFrameKind)) return;
  HookRun run = Plain(hook_ThinkFrameKind, Answer::None, 0, PushNumber, 0);
  // A failing function leaves the list, so it does not fail and print again on each later run.
  run.removefailing = true;
  Run(run);
}

// Returns 0 for no answer, 1 for true and 2 for false. The type of thing selects the list here,
// while LUAh_MobjMoveCollide goes by the type of mover.
UINT8 LUAh_MobjCollide(mobj_t *thing, mobj_t *mover) {
  if (!Available(hook_MobjCollideKind)) return 0;
  return Run(ForObjects(hook_MobjCollideKind, Answer::Tri, thing, mover, nullptr, 2));
}

UINT8 LUAh_MobjMoveCollide(mobj_t *mover, mobj_t *thing) {
  if (!Available(hook_MobjMoveCollideKind)) return 0;
  return Run(ForObjects(hook_MobjMoveCollideKind, Answer::Tri, mover, thing, nullptr, 2));
}

boolean LUAh_TouchSpecial(mobj_t *special, mobj_t *toucher) {
  if (!Available(hook_TouchSpecialKind)) return false;
  return Run(ForObjects(hook_TouchSpecialKind, Answer::Bool, special, toucher, nullptr, 2)) != 0;
}

UINT8 LUAh_ShouldDamage(mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage) {
  if (!Available(hook_ShouldDamageKind)) return 0;
  HookRun run = ForObjects(hook_ShouldDamageKind, Answer::Tri, target, inflictor, source, 4);
  // Replaces PushObjects, which with four arguments would read past the three entries of mobjs.
  run.push = PushDamage;
  run.number = damage;
  return Run(run);
}

boolean LUAh_MobjDamage(mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage) {
  if (!Available(hook_MobjDamageKind)) return false;
  HookRun run = ForObjects(hook_MobjDamageKind, Answer::Bool, target, inflictor, source, 4);
  run.push = PushDamage;
  run.number = damage;
  return Run(run) != 0;
}

boolean LUAh_MobjDeath(mobj_t *target, mobj_t *inflictor, mobj_t *source) {
  if (!Available(hook_MobjDeathKind)) return false;
  HookRun run = ForObjects(hook_MobjDeathKind, Answer::Bool, target, inflictor, source, 3);
  run.push = PushDamage;
  return Run(run) != 0;
}

boolean LUAh_BotTiccmd(player_t *bot, ticcmd_t *cmd) {
  if (!Available(hook_BotTiccmdKind)) return false;
  HookRun run = Plain(hook_BotTiccmdKind, Answer::Bool, 1, PushBot, 2);
  run.extra = bot;
  (void)cmd;  // the bot's own ticcmd, reached through the player record
  return Run(run) != 0;
}

boolean LUAh_BotAI(mobj_t *leader, mobj_t *follower, ticcmd_t *cmd) {
  if (!Available(hook_BotAIKind) || !follower || !follower->skin) return false;
  // The leader may be null, in which case the function gets nil; only the follower and its skin
  // are required.
  NamedRun run{hook_BotAIKind, follower->skin->name, {leader, follower}, nullptr, false, {}};
  LUA_Guarded(NamedBody, &run);
  if (!run.ran) return false;
  B_KeysToTiccmd(follower, cmd, run.keys[0], run.keys[1], run.keys[2], run.keys[3], run.keys[4], run.keys[5],
                 run.keys[6], run.keys[7]);
  return true;
}

boolean LUAh_LinedefExecute(line_t *line, mobj_t *mo) {
  if (!Available(hook_LinedefExecuteKind) || !line->text) return false;
  // Names are registered in upper case; the line's text is looked up the same way.
  std::string name = line->text;
  for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  NamedRun run{hook_LinedefExecuteKind, name, {mo, nullptr}, line, false, {}};
  LUA_Guarded(NamedBody, &run);
  // True means a function was registered under the line's text and called, even if it then failed.
  return run.ran;
}
