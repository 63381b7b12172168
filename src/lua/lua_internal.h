// What the script host and its binding libraries share: the one script
// state, the boxes through which scripts see engine records, and the
// guarded way of calling into scripts.
#pragma once

#include <string>

#include "lauxlib.h"
#include "lua.h"
#include "qtypes.h"

// The game's script state; null until the first script lump runs.
extern lua_State *gL;

// Set while scripts draw the HUD: the bindings that change the game refuse.
extern bool hud_running;

// Metatable names of the box kinds.
inline constexpr char META_MOBJ[] = "MOBJ_T*";
inline constexpr char META_MAPTHING[] = "MAPTHING_T*";
inline constexpr char META_PLAYER[] = "PLAYER_T*";
inline constexpr char META_POWERS[] = "PLAYER_T*POWERS";
inline constexpr char META_TICCMD[] = "TICCMD_T*";
inline constexpr char META_SECTOR[] = "SECTOR_T*";
inline constexpr char META_SUBSECTOR[] = "SUBSECTOR_T*";
inline constexpr char META_LINE[] = "LINE_T*";
inline constexpr char META_SIDENUM[] = "LINE_T*SIDENUM";
inline constexpr char META_SIDE[] = "SIDE_T*";
inline constexpr char META_VERTEX[] = "VERTEX_T*";
inline constexpr char META_STATE[] = "STATE_T*";
inline constexpr char META_MOBJINFO[] = "MOBJINFO_T*";
inline constexpr char META_SFXINFO[] = "SFXINFO_T*";
inline constexpr char META_SKIN[] = "SKIN_T*";

// Registry names.
inline constexpr char REG_VALID_USERDATA[] = "VALID_USERDATA";
inline constexpr char REG_VARS[] = "LUA_VARS";
inline constexpr char REG_MOBJ_ACTION[] = "MOBJ_ACTION";
inline constexpr char REG_STATE_ACTION[] = "STATE_ACTION";
inline constexpr char REG_HOOK[] = "hook";

// Runs a script text as the loader runs a script lump of file wad.
void LUA_LoadBuffer(UINT16 wad, const char *name, const char *buffer, size_t length);
// Closes the script state: every box dies, hooks and Lua actions go. The
// game never does; a harness that must start each input afresh does.
void LUA_CloseState();

// The instruction budgets of a script lump's load and of any other call
// (a harness that runs many scripts in a row lowers them).
void LUA_SetBudgets(long load, long call);

// Pushes the table of script fields of an engine record (an object, a
// player, an info row), creating it when asked; pushes nothing and
// returns false when it has none and none is to be made.
bool LUA_PushVars(lua_State *L, const void *record, bool create);

// Pushes the one box of the engine record (nil for null). Raises only a
// memory error, so engine code calls it inside LUA_Guarded.
void LUA_PushUserdata(lua_State *L, void *data, const char *meta);
// The record in box argument idx of the kind (argument error for any other
// value); null for a dead box.
void *LUA_CheckBox(lua_State *L, int idx, const char *meta);
// The record of an optional box argument: null for anything but a box of
// the kind (nil, a missing value, a number, a dead box).
void *LUA_OptBox(lua_State *L, int idx, const char *meta);

// Makes the registry metatable of a box kind with its accessors (any may be
// null) and a __metatable field, so that scripts can neither read nor
// replace it. Leaves nothing on the stack.
void LUA_NewBoxMeta(lua_State *L, const char *meta, lua_CFunction index, lua_CFunction newindex,
                    lua_CFunction len);
// The same for the zero-size userdata that stands for a whole table (states,
// mobjinfo, skins...): made and stored as the global name.
void LUA_NewTableGlobal(lua_State *L, const char *name, lua_CFunction index, lua_CFunction newindex,
                        lua_CFunction len);

// Calls the function below nargs arguments on the stack, as lua_pcall with
// nresults; an error is printed as a warning and popped (nothing is left).
// The outermost call starts a fresh budget: an instruction count and a cap
// on the memory the call may take. Returns the status (0 success).
int LUA_Call(lua_State *L, int nargs, int nresults);
// Runs body(L) with ud as its light userdata argument 1 in protected mode,
// for engine code that pushes values or walks script tables before calling
// scripts: an error outside any script call must never reach the panic
// function. A failure is printed as a warning. Returns the status.
int LUA_Guarded(lua_CFunction body, void *ud);

// Like luaL_checkoption, but an unknown string yields -1.
int Lua_optoption(lua_State *L, int narg, const char *def, const char *const lst[]);
// Raises a type error unless the argument is a boolean.
int luaL_checkboolean(lua_State *L, int narg);

// The dead-box messages.
inline constexpr char DEAD_MOBJ[] =
    "accessed mobj_t doesn't exist anymore, please check 'valid' before using mobj_t.";

// The last non-object thinker thinkers.iterate gave a script; forgotten
// when it is freed.
extern void *lua_lastthinker;

// Library openers, in the order the host calls them. The constant lookup
// becomes the __index of the state's globals: strict for number
// expressions (an unknown name raises an error), else the script form,
// which also answers actions, super and the live game values.
void LUA_EnumLib(lua_State *L, bool strict);
void LUA_KDFLib(lua_State *L);
void LUA_MathLib(lua_State *L);
void LUA_HookLib(lua_State *L);
void LUA_InfoLib(lua_State *L);
void LUA_MobjLib(lua_State *L);
void LUA_SkinLib(lua_State *L);
void LUA_ThinkerLib(lua_State *L);
void LUA_BaseLib(lua_State *L);
void LUA_PlayerLib(lua_State *L);
void LUA_MapLib(lua_State *L);
void LUA_HudLib(lua_State *L);
void LUA_ConsoleLib(lua_State *L);
// Unlinks the console variables scripts registered (their records live in
// the state, which is closing).
void LUA_ForgetConsole();

// Writes a script's text to the console: control bytes are dropped and a
// tic's output is capped, so no script can steer or flood the log.
void LUA_ConsoleWrite(const std::string &text);

// The index of the named flat in the level's flat list, adding it when it
// is not there; SIZE_MAX when the list is full.
size_t P_AddLevelFlatRuntime(const char *name);

// Lua actions: the names of the replaced built-in actions now running, the
// innermost last.
inline constexpr int MAXSUPERSTACK = 30;
extern UINT8 superstack;
extern std::string superactions[MAXSUPERSTACK];

struct mobj_t;
struct state_t;
using actionf_p1 = void (*)(mobj_t *actor);
// The name of the built-in action (the NONE row for null); null when none.
const char *LUA_GetActionName(actionf_p1 action);
// Gives the state the built-in action of that name (any case; NONE clears);
// an unknown name leaves it as it is.
void LUA_SetActionByName(state_t *st, const char *name);
// Forgets every action scripts defined (the state is closed).
void LUA_ForgetActions();
// Records that a script defined the action of that upper-case name.
void LUA_NoteActionReplaced(const char *uppername);
// The engine action given to states whose action is a script function.
void A_Lua(mobj_t *actor);
