// Players as script values: the 32 player slots, each player's power
// timers and current ticcmd, and the global players that finds and walks
// the players in the game.
//
// Fields that index the engine's tables (colours, states of play, weapons,
// teams, mares, walls) are checked where the script writes them: a bad
// value stored here would stop every machine that draws or plays it later.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console.h"
#include "d_player.h"
#include "d_ticcmd.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "lua_internal.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_state.h"

namespace {

constexpr char DEAD_PLAYER[] =
    "accessed player_t doesn't exist anymore, please check 'valid' before using player_t.";
constexpr char DEAD_POWERS[] = "accessed player_t doesn't exist anymore.";
constexpr char HUD_ALTER[] = "Do not alter player_t in HUD rendering code!";
constexpr char NOT_DIRECTLY[] = "'player_t' field '%s' should not be set directly.";
// Powers a script can name (pw_ constants); the record keeps one more slot.
constexpr INT32 SCRIPT_POWERS = 23;
// Mares a level can have: records keep the whole level and eight mares.
constexpr INT32 MAXMARES = 8;
constexpr fixed_t MAXFOVADD = 90 * FRACUNIT;

// How a field is stored and converted.
enum Kind : UINT8 { I32, U32, I16, U16, I8, U8, BOOL8, BOOLFLAG, SPECIAL };

// The offset is in bytes from the start of player_t and means nothing for SPECIAL fields, which
// are told apart by name.
struct Field {
  const char *name;
  Kind kind;
  size_t offset;
};

// The script's name for a field is the member's own name, so renaming a member renames it for
// scripts. The compiler does not compare the kind with the member's type; a wrong kind would make
// ReadField and StoreField touch the wrong number of bytes.
#define F(name, kind) {#name, kind, offsetof(player_t, name)}
// A SPECIAL field needs a branch in both player_get and SetSpecial. Without one, the getter's last
// branch would return the value of bot for it, and the setter would ignore the write without an
// error.
#define SP(name) {#name, SPECIAL, 0}
const Field fields[] = {
    SP(valid), SP(name), SP(mo), SP(cmd), F(playerstate, I32), F(viewz, I32), F(viewheight, I32),
    F(deltaviewheight, I32), F(bob, I32), SP(aiming), F(health, I32), F(pity, I8), F(currentweapon, I32),
    F(ringweapons, I32), SP(powers), F(pflags, U32), F(panim, I32), F(flashcount, U16), F(flashpal, U16),
    F(skincolor, U8), F(score, U32), F(dashspeed, I32), F(dashtime, I32), F(normalspeed, I32), F(runspeed, I32),
    F(thrustfactor, U8), F(accelstart, U8), F(acceleration, U8), F(charability, U8), F(charability2, U8),
    F(charflags, U32), F(joltitem, I32), F(spinitem, I32), F(revitem, I32), F(actionspd, I32), F(mindash, I32),
    F(maxdash, I32), F(jumpfactor, I32), F(lives, I8), F(continues, I8), F(xtralife, I8), F(gotcontinue, U8),
    F(speed, I32), F(jumping, BOOL8), F(secondjump, U8), F(fly1, U8), F(scoreadd, U8), F(glidetime, U32),
    F(climbing, U8), F(deadtimer, I32), F(exiting, U32), F(homing, U8), F(skidtime, U32), F(cmomx, I32),
    F(cmomy, I32), F(rmomx, I32), F(rmomy, I32), F(numboxes, I16), F(totalring, I16), F(realtime, U32),
    F(laps, U8), F(ctfteam, I32), F(gotflag, U16), F(weapondelay, I32), F(tossdelay, I32), F(starpostx, I16),
    F(starposty, I16), F(starpostz, I16), F(starpostnum, I32), F(starposttime, U32), F(starpostangle, U32),
    F(angle_pos, U32), F(old_angle_pos, U32), SP(axis1), SP(axis2), F(bumpertime, U32), F(flyangle, I32),
    F(drilltimer, U32), F(linkcount, I32), F(linktimer, U32), F(anotherflyangle, I32), F(zelkintime, U32),
    F(drillmeter, I32), F(drilldelay, U8), F(bonustime, BOOLFLAG), SP(capsule), F(mare, U8), F(marebegunat, U32),
    F(startedtime, U32), F(finishedtime, U32), F(finishedrings, I16), F(marescore, U32), F(lastmarescore, U32),
    F(lastmare, U8), F(maxlink, I32), F(texttimer, U8), F(textvar, U8), F(lastsidehit, I16), F(lastlinehit, I16),
    F(losstime, U32), F(onconveyor, I32), SP(awayviewmobj), SP(awayviewtics), F(awayviewaiming, U32),
    SP(spectator), SP(bot), F(jointime, U32), F(fovadd, I32),
};
#undef F
#undef SP

const Field *FindField(const char *name) {
  for (const Field &f : fields)
    if (std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}

// Offsets count bytes, so the address is worked out through a byte pointer. T must be as wide as
// the member found there.
template <typename T>
T &At(player_t *p, size_t offset) {
  return *reinterpret_cast<T *>(reinterpret_cast<unsigned char *>(p) + offset);
}

// Unsigned 32-bit fields reach scripts as signed numbers: 4294967295 reads as -1, and writing -1
// stores the same bits again. Boolean fields read as numbers, not as Lua booleans.
INT32 ReadField(player_t *p, const Field &f) {
  switch (f.kind) {
    case I32: return At<INT32>(p, f.offset);
    case U32: return static_cast<INT32>(At<UINT32>(p, f.offset));
    case I16: return At<INT16>(p, f.offset);
    case U16: return At<UINT16>(p, f.offset);
    case I8: return At<INT8>(p, f.offset);
    case U8:
    case BOOL8: return At<UINT8>(p, f.offset);
    case BOOLFLAG: return At<boolean>(p, f.offset) ? 1 : 0;
    default: return 0;
  }
}

// Narrow kinds keep only the low bits: 300 stored as U8 becomes 44, and 200 stored as I8 becomes
// -56. Ranges therefore have to be checked before this is called, as player_set does.
void StoreField(player_t *p, const Field &f, INT32 v) {
  switch (f.kind) {
    case I32: At<INT32>(p, f.offset) = v; return;
    case U32: At<UINT32>(p, f.offset) = static_cast<UINT32>(v); return;
    case I16: At<INT16>(p, f.offset) = static_cast<INT16>(v); return;
    case U16: At<UINT16>(p, f.offset) = static_cast<UINT16>(v); return;
    case I8: At<INT8>(p, f.offset) = static_cast<INT8>(v); return;
    case U8:
    case BOOL8: At<UINT8>(p, f.offset) = static_cast<UINT8>(v); return;
    case BOOLFLAG: At<boolean>(p, f.offset) = v != 0; return;
    default: return;
  }
}

// The range a table-indexing field may take; false for the other fields.
bool FieldRange(const player_t *p, const char *name, INT32 &lo, INT32 &hi) {
  struct Range {
    const char *name;
    INT32 lo, hi;
  };
  // The table is built on each call and not kept static, because numlines and numsides change with
  // the level. With 500 lines, lastlinehit may be -1 to 499, where -1 stands for no line.
  const Range ranges[] = {
      {"playerstate", PST_LIVE, PST_REBORN}, {"currentweapon", 0, WEP_RAIL}, {"ctfteam", 0, 2},
      {"mare", 0, MAXMARES - 1},             {"lastmare", 0, MAXMARES - 1},  {"panim", PA_ETC, PA_ABILITY},
      {"skincolor", 0, MAXSKINCOLORS - 1},   {"fovadd", 0, MAXFOVADD},
      {"lastlinehit", -1, numlines - 1},     {"lastsidehit", -1, numsides - 1},
  };
  (void)p;
  for (const Range &r : ranges)
    if (std::strcmp(r.name, name) == 0) {
      lo = r.lo;
      hi = r.hi;
      return true;
    }
  return false;
}

player_t *CheckPlayerBox(lua_State *L) { return static_cast<player_t *>(LUA_CheckBox(L, 1, META_PLAYER)); }

int GetVar(lua_State *L, player_t *p, const char *key) {
  if (!LUA_PushVars(L, p, false)) {
    CONS_Debug(DBG_LUA, "'%s' has no extvars table or field named '%s'; returning nil.\n", "player_t", key);
    return 0;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) CONS_Debug(DBG_LUA, "'%s' has no field named '%s'; returning nil.\n", "player_t", key);
  return 1;
}

// A removed object reads as nil, but the player's own reference to it stays as it is.
void PushRef(lua_State *L, mobj_t *mo) { LUA_PushUserdata(L, mo && !P_MobjWasRemoved(mo) ? mo : nullptr, META_MOBJ); }

// The key is checked before the box, so a bad key is reported as such even for a dead player.
// Names outside the fields table are looked up as script data, and plain kinds go through
// ReadField.
int player_get(lua_State *L) {
  player_t *p = CheckPlayerBox(L);
  const char *key = luaL_checkstring(L, 2);
  if (!p) {
    if (std::strcmp(key, "valid") == 0) {
      lua_pushboolean(L, 0);
      return 1;
    }
    return luaL_error(L, "%s", DEAD_PLAYER);
  }
  const Field *f = FindField(key);
  if (!f) return GetVar(L, p, key);
  if (f->kind != SPECIAL) {
    lua_pushinteger(L, ReadField(p, *f));
    return 1;
  }
  const std::string_view name = f->name;
  if (name == "valid") {
    lua_pushboolean(L, 1);
  } else if (name == "name") {
    const INT32 slot = static_cast<INT32>(p - players);
    lua_pushstring(L, player_names[slot]);
  } else if (name == "mo") {
    // A spectator's body reads as nil even when the player still has one.
    PushRef(L, p->spectator ? nullptr : p->mo);
  } else if (name == "cmd") {
    // The pointer leads into the player's own record, as it does for powers, so writes through
    // such a box act on this player.
    LUA_PushUserdata(L, &p->cmd, META_TICCMD);
  } else if (name == "aiming") {
    lua_pushinteger(L, static_cast<INT32>(p->aiming));
  } else if (name == "powers") {
    LUA_PushUserdata(L, p->powers, META_POWERS);
  } else if (name == "axis1") {
    PushRef(L, p->axis1);
  } else if (name == "axis2") {
    PushRef(L, p->axis2);
  } else if (name == "capsule") {
    PushRef(L, p->capsule);
  } else if (name == "awayviewmobj") {
    PushRef(L, p->awayviewmobj);
  } else if (name == "awayviewtics") {
    lua_pushinteger(L, p->awayviewtics);
  } else if (name == "spectator") {
    lua_pushinteger(L, p->spectator ? 1 : 0);
  } else {  // bot
    lua_pushinteger(L, p->bot);
  }
  return 1;
}

// A live object for a reference field: a dead box or a removed object is
// refused, never stored.
mobj_t *CheckLiveMobj(lua_State *L, int idx) {
  auto *mo = static_cast<mobj_t *>(LUA_CheckBox(L, idx, META_MOBJ));
  if (!mo || P_MobjWasRemoved(mo)) luaL_error(L, "%s", DEAD_MOBJ);
  return mo;
}

// A new body: another player's body is refused, since two players on one
// body would leave one of them pointing at it after it is removed.
void SetBody(lua_State *L, player_t *p) {
  // The checks all come before the first assignment, so a refused body changes nothing. The old
  // body's link back to the player is cut before the new pair is joined; without that, two objects
  // would claim the same player. Giving a player the body it already has is allowed.
  if (lua_isnoneornil(L, 3)) luaL_error(L, "player.mo should not be nil!");
  mobj_t *mo = CheckLiveMobj(L, 3);
  if (mo->player && mo->player != p) luaL_error(L, "that mobj_t is another player's body.");
  if (p->mo && p->mo != mo) p->mo->player = nullptr;
  p->mo = mo;
  mo->player = p;
}

// Only capsule and awayviewmobj may be cleared with nil. For axis1 and axis2 nilclears is false,
// so a nil goes on to CheckLiveMobj and is refused.
void SetRef(lua_State *L, mobj_t **slot, bool nilclears) {
  if (nilclears && lua_isnoneornil(L, 3)) {
    P_SetTarget(slot, nullptr);
    return;
  }
  P_SetTarget(slot, CheckLiveMobj(L, 3));
}

// Shields: a kind in the low byte and the two stacking bits above it.
bool ShieldInRange(INT32 v) { return (v & ~(SH_FIREFLOWER | SH_FORCE)) <= SH_PITY && v >= 0; }

int SetSpecial(lua_State *L, player_t *p, const Field &f) {
  const std::string_view name = f.name;
  if (name == "mo") {
    SetBody(L, p);
  } else if (name == "cmd" || name == "powers" || name == "bot") {
    // These cannot be replaced as a whole; scripts change the single entries of cmd and powers
    // through their own boxes.
    return luaL_error(L, NOT_DIRECTLY, f.name);
  } else if (name == "aiming") {
    p->aiming = static_cast<angle_t>(luaL_checkinteger(L, 3));
    // The view angle of a player shown on this machine is also held in a signed global, which is
    // kept equal to the new value here.
    if (p == &players[displayplayer])
      localaiming = static_cast<INT32>(p->aiming);
    else if (p == &players[secondarydisplayplayer])
      localaiming2 = static_cast<INT32>(p->aiming);
  } else if (name == "axis1") {
    SetRef(L, &p->axis1, false);
  } else if (name == "axis2") {
    SetRef(L, &p->axis2, false);
  } else if (name == "capsule") {
    SetRef(L, &p->capsule, true);
  } else if (name == "awayviewmobj") {
    SetRef(L, &p->awayviewmobj, true);
  } else if (name == "awayviewtics") {
    p->awayviewtics = static_cast<INT32>(luaL_checkinteger(L, 3));
    // A running timer needs an object to look from. If the script sets 35 tics and awayviewmobj is
    // null, the player's own live body is used; with 0 tics the reference stays null.
    if (p->awayviewtics && !p->awayviewmobj && p->mo && !P_MobjWasRemoved(p->mo))
      P_SetTarget(&p->awayviewmobj, p->mo);
  } else if (name == "spectator") {
    p->spectator = lua_toboolean(L, 3);
  }
  return 0;
}

int player_set(lua_State *L) {
  player_t *p = CheckPlayerBox(L);
  const char *key = luaL_checkstring(L, 2);
  lua_settop(L, 3);
  if (!p) return luaL_error(L, "%s", DEAD_PLAYER);
  if (hud_running) return luaL_error(L, "%s", HUD_ALTER);
  const Field *f = FindField(key);
  if (f && std::strcmp(key, "valid") != 0 && std::strcmp(key, "name") != 0) {
    if (f->kind == SPECIAL) return SetSpecial(L, p, *f);
    if (f->kind == BOOL8 || f->kind == BOOLFLAG) {
      StoreField(p, *f, luaL_checkboolean(L, 3) ? 1 : 0);
      return 0;
    }
    const INT32 v = static_cast<INT32>(luaL_checkinteger(L, 3));
    INT32 lo, hi;
    // The test is made on the full 32-bit value, before StoreField narrows it. A skincolor of 256
    // is therefore refused, where the cast to a byte alone would have turned it into 0.
    if (FieldRange(p, key, lo, hi) && (v < lo || v > hi))
      return luaL_error(L, "player.%s %d is out of range (%d to %d).", key, v, lo, hi);
    StoreField(p, *f, v);
    return 0;
  }
  if (!LUA_PushVars(L, p, false)) {
    CONS_Debug(DBG_LUA, "'%s' has no field named '%s'; adding it as Lua data.\n", "player_t", key);
    LUA_PushVars(L, p, true);
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, -3);
  return 0;
}

// This is the length handler of player boxes, so the length of a player is its slot number,
// counted from 0.
int player_num(lua_State *L) {
  player_t *p = CheckPlayerBox(L);
  if (!p) return luaL_error(L, "accessed player_t doesn't exist anymore.");
  lua_pushinteger(L, static_cast<INT32>(p - players));
  return 1;
}

// ---- Powers

UINT32 PowerIndex(lua_State *L) {
  // A negative index becomes a huge unsigned number, so one comparison is enough: 22 is the last
  // power allowed, while 23 and -1 are both refused.
  const auto i = static_cast<UINT32>(luaL_checkinteger(L, 2));
  if (i >= static_cast<UINT32>(SCRIPT_POWERS)) {
    // The script library's formats know no unsigned numbers.
    char number[16];
    std::snprintf(number, sizeof number, "%u", i);
    luaL_error(L, "'powertype_t' cannot be %s", number);
  }
  return i;
}

int power_get(lua_State *L) {
  auto *powers = static_cast<UINT16 *>(LUA_CheckBox(L, 1, META_POWERS));
  const UINT32 i = PowerIndex(L);
  if (!powers) return luaL_error(L, "%s", DEAD_POWERS);
  lua_pushinteger(L, powers[i]);
  return 1;
}

int power_set(lua_State *L) {
  auto *powers = static_cast<UINT16 *>(LUA_CheckBox(L, 1, META_POWERS));
  const UINT32 i = PowerIndex(L);
  if (!powers) return luaL_error(L, "%s", DEAD_POWERS);
  if (hud_running) return luaL_error(L, "%s", HUD_ALTER);
  const auto v = static_cast<INT32>(luaL_checkinteger(L, 3));
  // The value is narrowed first so that the shield test sees exactly what would be stored: 65537
  // is judged as 1, and -1 as 65535. The error message still shows the number the script gave.
  const auto stored = static_cast<UINT16>(v);
  if (i == pw_shield && !ShieldInRange(stored)) return luaL_error(L, "shield %d does not exist.", v);
  powers[i] = stored;
  return 0;
}

int power_len(lua_State *L) {
  if (!LUA_CheckBox(L, 1, META_POWERS)) return luaL_error(L, "%s", DEAD_POWERS);
  // The indexes run from 0 to 22, one below this length.
  lua_pushinteger(L, SCRIPT_POWERS);
  return 1;
}

// ---- Ticcmds

const char *const ticcmd_opt[] = {"forwardmove", "sidemove", "angleturn", "aiming", "buttons", nullptr};

// The result is a position in ticcmd_opt, and both switches below use it as their case number.
// Position 4, buttons, is their default branch, so a name added at the end needs a case of its own
// in each.
int TiccmdField(lua_State *L) {
  const char *key = luaL_checkstring(L, 2);
  const int field = Lua_optoption(L, 2, nullptr, ticcmd_opt);
  if (field < 0) luaL_error(L, "'ticcmd_t' has no field named '%s'", key);
  return field;
}

int ticcmd_get(lua_State *L) {
  auto *cmd = static_cast<ticcmd_t *>(LUA_CheckBox(L, 1, META_TICCMD));
  luaL_checkstring(L, 2);
  if (!cmd) return luaL_error(L, "%s", DEAD_PLAYER);
  switch (TiccmdField(L)) {
    case 0: lua_pushinteger(L, cmd->forwardmove); break;
    case 1: lua_pushinteger(L, cmd->sidemove); break;
    case 2: lua_pushinteger(L, cmd->angleturn); break;
    case 3: lua_pushinteger(L, cmd->aiming); break;
    default: lua_pushinteger(L, cmd->buttons); break;
  }
  return 1;
}

int ticcmd_set(lua_State *L) {
  auto *cmd = static_cast<ticcmd_t *>(LUA_CheckBox(L, 1, META_TICCMD));
  luaL_checkstring(L, 2);
  if (!cmd)
    return luaL_error(L, "accessed ticcmd_t doesn't exist anymore, please check 'valid' before using ticcmd_t.");
  if (hud_running) return luaL_error(L, "%s", HUD_ALTER);
  const int field = TiccmdField(L);
  // The movement fields hold a signed byte, so 200 written to forwardmove is stored as -56;
  // angleturn, aiming and buttons keep 16 bits.
  const auto v = static_cast<INT32>(luaL_checkinteger(L, 3));
  switch (field) {
    case 0: cmd->forwardmove = static_cast<INT8>(v); break;
    case 1: cmd->sidemove = static_cast<INT8>(v); break;
    case 2: cmd->angleturn = static_cast<INT16>(v); break;
    case 3: cmd->aiming = static_cast<INT16>(v); break;
    default: cmd->buttons = static_cast<UINT16>(v); break;
  }
  return 0;
}

// ---- The global players

bool Listed(INT32 i) { return playeringame[i] && players[i].mo; }

int lib_iteratePlayers(lua_State *L) {
  // Called without loop arguments it returns itself, so a for loop works with both players.iterate
  // and players.iterate().
  if (lua_gettop(L) < 2) {
    lua_pushcfunction(L, lib_iteratePlayers);
    return 1;
  }
  INT32 i = 0;
  if (!lua_isnil(L, 2)) {
    // A dead or foreign control value ends the loop.
    auto *prev = static_cast<player_t *>(LUA_OptBox(L, 2, META_PLAYER));
    if (!prev) return 0;
    // The search resumes one slot after the previous player and passes over slots that are empty
    // or have no body. With players in slots 0 and 3, the loop visits 0, then 3, and then ends
    // because nothing is returned.
    i = static_cast<INT32>(prev - players) + 1;
  }
  for (; i < MAXPLAYERS; i++)
    if (Listed(i)) {
      LUA_PushUserdata(L, &players[i], META_PLAYER);
      return 1;
    }
  return 0;
}

int lib_getPlayer(lua_State *L) {
  if (lua_type(L, 2) == LUA_TNUMBER) {
    // As unsigned, -1 fails the same test as an index that is too large. Both are errors, while a
    // valid slot that is not in the game or has no body gives nil.
    const auto i = static_cast<UINT32>(lua_tointeger(L, 2));
    if (i >= static_cast<UINT32>(MAXPLAYERS)) return luaL_error(L, "players[] index cannot exceed MAXPLAYERS");
    if (!Listed(static_cast<INT32>(i))) return 0;
    LUA_PushUserdata(L, &players[i], META_PLAYER);
    return 1;
  }
  const char *key = luaL_checkstring(L, 2);
  if (std::strcmp(key, "iterate") != 0) return 0;
  lua_pushcfunction(L, lib_iteratePlayers);
  return 1;
}

int lib_lenPlayer(lua_State *L) {
  // This is the number of slots and not of players in the game, so a loop up to it must expect nil
  // entries.
  lua_pushinteger(L, MAXPLAYERS);
  return 1;
}

}  // namespace

void LUA_PlayerLib(lua_State *L) {
  // The last argument is the length handler, which ticcmd boxes lack. The global players gets no
  // write handler, so slots are not assigned through it.
  LUA_NewBoxMeta(L, META_PLAYER, player_get, player_set, player_num);
  LUA_NewBoxMeta(L, META_POWERS, power_get, power_set, power_len);
  LUA_NewBoxMeta(L, META_TICCMD, ticcmd_get, ticcmd_set, nullptr);
  LUA_NewTableGlobal(L, "players", lib_getPlayer, nullptr, lib_lenPlayer);
}
