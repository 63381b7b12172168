// The script host: the game's one script state, loading script lumps, the
// boxes through which scripts see engine records, and the guarded way every
// call into a script goes.
//
// Scripts come with add-ons that a server hands to every client, so they
// are hostile input: each call into a script runs under an instruction
// budget and a cap on the memory it may take, the state as a whole has a
// cap, and an exceeded budget is an ordinary script error. The budgets
// count virtual-machine instructions and bytes, never time, so every
// machine of a network game stops a script at the same point.
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

#include "console.h"
#include "d_player.h"
#include "i_system.h"
#include "lua_internal.h"
#include "lua_script.h"
#include "lualib.h"
#include "p_setup.h"
#include "r_defs.h"
#include "r_state.h"
#include "w_wad.h"
#include "z_zone.h"

lua_State *gL = nullptr;
bool hud_running = false;

namespace {

// Instructions between two looks at the budget.
constexpr int HOOK_INTERVAL = 1000;
// Instructions a script lump may run while loading, and any other call.
long loadbudget = 20000000;
long callbudget = 2000000;
// Memory one call may add to the state, and the state's whole size.
constexpr size_t CALL_MEMORY_CAP = size_t(32) << 20;
constexpr size_t STATE_MEMORY_CAP = size_t(128) << 20;
// How full HUD drawers may make the state. Drawers run only on machines
// that draw (a dedicated server draws nothing), so what they keep must not
// leave the game's own scripts short of memory on one machine and not on
// another: the rest of the state is kept for the game.
constexpr size_t HUD_MEMORY_CEILING = STATE_MEMORY_CAP / 2;

struct Budget {
  size_t bytes = 0;        // the state's memory
  size_t callbase = 0;     // its size when the outermost call began
  long instructions = 0;   // counted in the outermost call
  long limit = callbudget;
  int depth = 0;           // nesting of script calls
  bool exhausted = false;  // from now on every instruction of the call fails
};

Budget budget;
// The instruction budget of the next outermost call.
long nextlimit = callbudget;

// Every box alive, by its record's address, with its payload: invalidation
// needs no script-state work for the many freed blocks no script ever saw.
struct BoxRef {
  void **payload;
  const char *meta;
};
std::unordered_map<const void *, BoxRef> liveboxes;

// Zone memory of the static tag. The allocator frees its own blocks without
// the zone's script invalidation (which would re-enter this state), and
// refuses growth beyond the caps: the state then raises "not enough
// memory" as a script error, and the zone's fatal error is never reached.
void *LUA_Alloc(void *, void *ptr, size_t osize, size_t nsize) {
  const size_t old = ptr ? osize : 0;
  if (nsize == 0) {
    Z_FreeUnbound(ptr);
    budget.bytes -= old;
    return nullptr;
  }
  if (nsize > old) {
    const size_t after = budget.bytes - old + nsize;
    if (after > STATE_MEMORY_CAP) return nullptr;
    if (hud_running && after > HUD_MEMORY_CEILING) return nullptr;
    if (budget.depth > 0 && after > budget.callbase + CALL_MEMORY_CAP) return nullptr;
  }
  void *block = Z_MallocAlign(nsize, ZT_STATIC, nullptr, 0);
  if (ptr) {
    std::memcpy(block, ptr, old < nsize ? old : nsize);
    Z_FreeUnbound(ptr);
  }
  budget.bytes = budget.bytes - old + nsize;
  return block;
}

[[noreturn]] void Panic(lua_State *L) {
  CONS_Alert(CONS_ERROR, "LUA PANIC! %s\n", lua_tostring(L, -1));
  I_Error("An unfortunate Lua processing error occurred in the exe itself. This is not a scripting error on your part.");
}

int LUA_Panic(lua_State *L) { Panic(L); }

// The count hook. Once the budget is spent every instruction fails, so a
// script that catches the error with pcall cannot go on looping.
void CountHook(lua_State *L, lua_Debug *) {
  budget.instructions += lua_gethookcount(L);
  if (!budget.exhausted && budget.instructions <= budget.limit) return;
  budget.exhausted = true;
  lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
  luaL_error(L, "script ran for too long (more than %d instructions)", static_cast<int>(budget.limit));
}

void BeginCall() {
  if (budget.depth++ > 0) return;
  budget.instructions = 0;
  budget.exhausted = false;
  budget.limit = nextlimit;
  budget.callbase = budget.bytes;
  lua_sethook(gL, CountHook, LUA_MASKCOUNT, HOOK_INTERVAL);
}

// After the outermost call the hook goes back to its interval: nothing of
// a spent budget outlives the call that spent it.
void EndCall() {
  if (--budget.depth > 0) return;
  if (budget.exhausted) lua_sethook(gL, CountHook, LUA_MASKCOUNT, HOOK_INTERVAL);
  budget.exhausted = false;
  budget.instructions = 0;
}

void PrintError(lua_State *L) {
  const char *message = lua_tostring(L, -1);
  CONS_Alert(CONS_WARNING, "%s\n", message ? message : "(error object is not a string)");
  lua_pop(L, 1);
}

// __newindex of the globals: a new global is an error, except that a
// function named A_ defines or replaces a state action.
int ImplicitGlobal(lua_State *L) {
  const char *key = lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER ? lua_tostring(L, 2) : nullptr;
  if (!key) return luaL_error(L, "Implicit global of a %s key prevented.", luaL_typename(L, 2));
  std::string upper = key;
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.compare(0, 2, "A_") == 0 && lua_isfunction(L, 3)) {
    lua_getfield(L, LUA_REGISTRYINDEX, REG_MOBJ_ACTION);
    lua_pushvalue(L, 3);
    lua_setfield(L, -2, upper.c_str());
    LUA_NoteActionReplaced(upper.c_str());
    return 0;
  }
  return luaL_error(L, "Implicit global '%s' prevented. Create a local variable instead.", key);
}

// Calls the body in argument 1 with its light userdata (argument 2) as
// argument 1.
int Trampoline(lua_State *L) {
  auto body = reinterpret_cast<lua_CFunction>(lua_touserdata(L, 1));
  lua_remove(L, 1);
  return body(L);
}

int trampolineref = LUA_NOREF;

using Opener = void (*)(lua_State *);
void OpenScriptEnum(lua_State *L) { LUA_EnumLib(L, false); }
const Opener liblist[] = {LUA_BaseLib,   OpenScriptEnum, LUA_KDFLib,  LUA_MathLib,   LUA_HookLib, LUA_InfoLib,
                          LUA_MobjLib,   LUA_PlayerLib,  LUA_MapLib,  LUA_SkinLib,   LUA_ThinkerLib, LUA_HudLib,
                          LUA_ConsoleLib,
                          nullptr};

// Builds the state inside protected mode: a memory error while opening the
// libraries is then a warning, not the panic.
int OpenState(lua_State *L) {
  luaL_openlibs(L);
  // Finalisers run whenever each machine's collector gets to them, so no
  // script value may carry one.
  lua_pushnil(L);
  lua_setglobal(L, "newproxy");
  lua_settop(L, 0);
  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, REG_VALID_USERDATA);
  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, REG_VARS);
  lua_pushcfunction(L, Trampoline);
  trampolineref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (const Opener *open = liblist; *open; open++) (*open)(L);
  lua_getmetatable(L, LUA_GLOBALSINDEX);
  lua_pushcfunction(L, ImplicitGlobal);
  lua_setfield(L, -2, "__newindex");
  lua_newtable(L);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
  return 0;
}

bool CreateState() {
  CONS_Printf("Pardon me while I initialize the Lua scripting interface...\n");
  lua_State *L = lua_newstate(LUA_Alloc, nullptr);
  if (!L) {
    CONS_Alert(CONS_WARNING, "%s\n", "not enough memory");
    return false;
  }
  lua_atpanic(L, LUA_Panic);
  gL = L;
  if (lua_cpcall(L, OpenState, nullptr) != 0) {
    // Too little memory for the libraries: no scripts this run.
    PrintError(L);
    gL = nullptr;
    liveboxes.clear();
    lua_close(L);
    return false;
  }
  return true;
}

std::string DisplayName(UINT16 wad, UINT16 lump) {
  std::string name = wadfiles[wad]->filename;
  const size_t n = name.size();
  const bool luafile = n >= 4 && strcasecmp(name.c_str() + n - 4, ".lua") == 0;
  if (!luafile) {
    char lumpname[9] = {};
    std::memcpy(lumpname, wadfiles[wad]->lumpinfo[lump].name, 8);
    name += '|';
    name += lumpname;
  }
  return name;
}

struct LoadArgs {
  UINT16 wad;
  const char *buffer;
  size_t length;
  const char *chunkname;
};

int LoadBody(lua_State *L) {
  const auto *args = static_cast<const LoadArgs *>(lua_touserdata(L, 1));
  lua_pushinteger(L, args->wad);
  lua_setfield(L, LUA_REGISTRYINDEX, "WAD");
  if (luaL_loadbuffer(L, args->buffer, args->length, args->chunkname) != 0) {
    PrintError(L);
    return 0;
  }
  nextlimit = loadbudget;
  LUA_Call(L, 0, 0);
  nextlimit = callbudget;
  return 0;
}

int CollectBody(lua_State *L) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

// Kills one box: its payload empties, its record's script fields go.
void KillBox(lua_State *L, const void *data, const BoxRef &box) {
  *box.payload = nullptr;
  lua_getfield(L, LUA_REGISTRYINDEX, REG_VARS);
  lua_pushlightuserdata(L, const_cast<void *>(data));
  lua_pushnil(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  lua_getfield(L, LUA_REGISTRYINDEX, REG_VALID_USERDATA);
  lua_pushlightuserdata(L, const_cast<void *>(data));
  lua_pushnil(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

bool IsLevelKind(const char *meta) {
  for (const char *kind : {META_MOBJ, META_MAPTHING, META_SUBSECTOR, META_SECTOR, META_LINE, META_SIDENUM,
                           META_SIDE, META_VERTEX})
    if (meta == kind) return true;
  return false;
}

void KillWhere(bool (*which)(const BoxRef &)) {
  if (!gL) return;
  for (auto it = liveboxes.begin(); it != liveboxes.end();) {
    if (which(it->second)) {
      KillBox(gL, it->first, it->second);
      it = liveboxes.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

int LUA_Call(lua_State *L, int nargs, int nresults) {
  BeginCall();
  const int status = lua_pcall(L, nargs, nresults, 0);
  EndCall();
  if (status != 0) PrintError(L);
  return status;
}

int LUA_Guarded(lua_CFunction body, void *ud) {
  // The trampoline is made once: a guarded call per object and tic must
  // leave no garbage. Reading it and pushing two light values allocate
  // nothing, and lua_pcall grows the stack inside its protection.
  lua_State *L = gL;
  lua_rawgeti(L, LUA_REGISTRYINDEX, trampolineref);
  lua_pushlightuserdata(L, reinterpret_cast<void *>(body));
  lua_pushlightuserdata(L, ud);
  const int status = lua_pcall(L, 2, 0, 0);
  if (status != 0) PrintError(L);
  return status;
}

void LUA_LoadLump(UINT16 wad, UINT16 lump) {
  const size_t length = W_LumpLengthPwad(wad, lump);
  std::string buffer(length, '\0');
  if (length) W_ReadLumpPwad(wad, lump, buffer.data());
  const std::string name = DisplayName(wad, lump);
  CONS_Printf("Loading Lua script from %s\n", name.c_str());
  LUA_LoadBuffer(wad, name.c_str(), buffer.data(), length);
}

void LUA_LoadBuffer(UINT16 wad, const char *name, const char *buffer, size_t length) {
  if (!gL && !CreateState()) return;
  const std::string chunkname = std::string("@") + name;
  LoadArgs args{wad, buffer, length, chunkname.c_str()};
  LUA_Guarded(LoadBody, &args);
  LUA_Guarded(CollectBody, nullptr);
}

void LUA_SetBudgets(long load, long call) {
  loadbudget = load;
  callbudget = call;
  nextlimit = call;
}

void LUA_CloseState() {
  if (!gL) return;
  for (auto &[record, box] : liveboxes) *box.payload = nullptr;
  liveboxes.clear();
  LUA_ForgetConsole();
  lua_State *L = gL;
  gL = nullptr;
  lua_close(L);
  budget = Budget{};
  lua_lastthinker = nullptr;
  LUA_ForgetActions();
}

void LUA_PushUserdata(lua_State *L, void *data, const char *meta) {
  if (!data) {
    lua_pushnil(L);
    return;
  }
  lua_getfield(L, LUA_REGISTRYINDEX, REG_VALID_USERDATA);
  lua_pushlightuserdata(L, data);
  lua_rawget(L, -2);
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  auto **payload = static_cast<void **>(lua_newuserdata(L, sizeof(void *)));
  *payload = data;
  luaL_getmetatable(L, meta);
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, data);
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
  liveboxes[data] = BoxRef{payload, meta};
}

void *LUA_CheckBox(lua_State *L, int idx, const char *meta) {
  return *static_cast<void **>(luaL_checkudata(L, idx, meta));
}

void *LUA_OptBox(lua_State *L, int idx, const char *meta) {
  if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return nullptr;
  luaL_getmetatable(L, meta);
  const bool same = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return same ? *static_cast<void **>(lua_touserdata(L, idx)) : nullptr;
}

void LUA_NewBoxMeta(lua_State *L, const char *meta, lua_CFunction index, lua_CFunction newindex,
                    lua_CFunction len) {
  luaL_newmetatable(L, meta);
  if (index) {
    lua_pushcfunction(L, index);
    lua_setfield(L, -2, "__index");
  }
  if (newindex) {
    lua_pushcfunction(L, newindex);
    lua_setfield(L, -2, "__newindex");
  }
  if (len) {
    lua_pushcfunction(L, len);
    lua_setfield(L, -2, "__len");
  }
  lua_pushstring(L, meta);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
}

void LUA_NewTableGlobal(lua_State *L, const char *name, lua_CFunction index, lua_CFunction newindex,
                        lua_CFunction len) {
  lua_newuserdata(L, 0);
  lua_createtable(L, 0, 4);
  if (index) {
    lua_pushcfunction(L, index);
    lua_setfield(L, -2, "__index");
  }
  if (newindex) {
    lua_pushcfunction(L, newindex);
    lua_setfield(L, -2, "__newindex");
  }
  if (len) {
    lua_pushcfunction(L, len);
    lua_setfield(L, -2, "__len");
  }
  lua_pushstring(L, name);
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
  lua_setglobal(L, name);
}

void LUA_InvalidateUserdata(void *data) {
  if (!gL) return;
  if (data == lua_lastthinker) lua_lastthinker = nullptr;
  const auto it = liveboxes.find(data);
  if (it == liveboxes.end()) return;
  const BoxRef box = it->second;
  liveboxes.erase(it);
  KillBox(gL, data, box);
}

void LUA_InvalidateLevel() {
  KillWhere([](const BoxRef &box) { return IsLevelKind(box.meta); });
}

void LUA_InvalidateMapthings() {
  KillWhere([](const BoxRef &box) { return box.meta == META_MAPTHING; });
}

void LUA_InvalidatePlayer(player_t *player) {
  if (!gL) return;
  LUA_InvalidateUserdata(player);
  LUA_InvalidateUserdata(player->powers);
  LUA_InvalidateUserdata(&player->cmd);
}

int Lua_optoption(lua_State *L, int narg, const char *def, const char *const lst[]) {
  const char *name = def ? luaL_optstring(L, narg, def) : luaL_checkstring(L, narg);
  for (int i = 0; lst[i]; i++)
    if (std::strcmp(lst[i], name) == 0) return i;
  return -1;
}

int luaL_checkboolean(lua_State *L, int narg) {
  luaL_checktype(L, narg, LUA_TBOOLEAN);
  return lua_toboolean(L, narg);
}

bool LUA_PushVars(lua_State *L, const void *record, bool create) {
  lua_getfield(L, LUA_REGISTRYINDEX, REG_VARS);
  lua_pushlightuserdata(L, const_cast<void *>(record));
  lua_rawget(L, -2);
  if (lua_istable(L, -1)) {
    lua_remove(L, -2);
    return true;
  }
  lua_pop(L, 1);
  if (!create) {
    lua_pop(L, 1);
    return false;
  }
  lua_newtable(L);
  lua_pushlightuserdata(L, const_cast<void *>(record));
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
  return true;
}
