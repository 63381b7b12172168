// The engine's own functions as script globals: thin wrappers that check
// every argument a script hands them before the engine sees it.
//
// Each wrapper follows one order: read the arguments, refuse while the HUD
// is being drawn (when the function changes the game), refuse dead boxes in
// argument order, refuse numbers outside the engine's tables, call, push the
// result. Scripts are hostile input: a number that would index a table or
// drive a loop is bounded here, never trusted to the engine.
#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_spawn.h"
#include "g_state.h"
#include "info.h"
#include "lua_internal.h"
#include "m_random.h"
#include "p_camera.h"
#include "p_encircle.h"
#include "p_enemy.h"
#include "p_inter.h"
#include "p_lights.h"
#include "p_lineexec.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobj.h"
#include "p_mobjwater.h"
#include "p_setup.h"
#include "p_shields.h"
#include "p_specdetect.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_weather.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "s_sound.h"
#include "sounds.h"

namespace {

constexpr char HUD_REFUSED[] = "HUD rendering code should not call this function!";
constexpr char DEAD_PLAYER[] =
    "accessed player_t doesn't exist anymore, please check 'valid' before using player_t.";
// Floor that lib_pSetScale raises smaller values to, so a zero or negative scale from a script
// becomes 655 instead of an error.
constexpr fixed_t MINSCALE = 655;
// P_SpawnEncircle spawns one object per count: a script asks for a ring,
// not for the level's memory.
constexpr INT32 MAXENCIRCLE = 256;

// luaL_error does not return, so a wrapper simply stops here and needs no result to test. Wrappers
// call this after reading their arguments and before the first engine call that could change the
// game.
void NoHud(lua_State *L) {
  if (hud_running) luaL_error(L, "%s", HUD_REFUSED);
}

// A lua_Integer wider than 32 bits loses its high bits here. Range checks must therefore test the
// value this returns, since that is the one the engine gets.
INT32 CheckInt(lua_State *L, int idx) { return static_cast<INT32>(luaL_checkinteger(L, idx)); }
// The default stands in for nil or an absent argument only; a value that cannot be read as a
// number still raises an error.
INT32 OptInt(lua_State *L, int idx, INT32 def) { return static_cast<INT32>(luaL_optinteger(L, idx, def)); }
// Lua's own truth rules apply, so a script that passes 0 or an empty string gets true. Only false
// gives false, and nil or an absent argument gives the default.
bool OptBool(lua_State *L, int idx, bool def) { return lua_isnoneornil(L, idx) ? def : lua_toboolean(L, idx); }

// A map object box argument: the box kind is checked first, so light
// userdata and foreign boxes never pass; an object that was removed counts
// as dead, since no engine function may touch it again.
mobj_t *CheckBoxMobj(lua_State *L, int idx) {
  // Null means a box of the right kind whose object is gone. Callers must hand the result to
  // RequireLive, or test it themselves, before using it.
  return static_cast<mobj_t *>(LUA_CheckBox(L, idx, META_MOBJ));
}
// An object can be dead in two ways: the box is already empty, or the pointer is still there but
// the object has been marked as removed. The null test comes first so that P_MobjWasRemoved sees a
// real pointer.
void RequireLive(lua_State *L, const mobj_t *mo) {
  if (!mo || P_MobjWasRemoved(mo)) luaL_error(L, "%s", DEAD_MOBJ);
}
// Kind check and life check in one step, for wrappers with nothing to do in between. Those that
// refuse HUD calls use the two halves separately, so that the HUD error comes before the dead box
// error.
mobj_t *CheckMobj(lua_State *L, int idx) {
  mobj_t *mo = CheckBoxMobj(L, idx);
  RequireLive(L, mo);
  return mo;
}
// An optional object: nil or absent is none, anything else must be an
// object box (checked as such); a dead one is refused like a required one.
mobj_t *OptMobj(lua_State *L, int idx) {
  if (lua_isnoneornil(L, idx)) return nullptr;
  return CheckMobj(L, idx);
}

player_t *CheckBoxPlayer(lua_State *L, int idx) {
  return static_cast<player_t *>(LUA_CheckBox(L, idx, META_PLAYER));
}
// A player whom the engine function will reach through its body: one
// without a live body is refused, as the engine functions assume one.
void RequirePlayer(lua_State *L, const player_t *player) {
  // The first error leaves the function, so the next line can read player->mo without another null
  // test.
  if (!player) luaL_error(L, "%s", DEAD_PLAYER);
  if (!player->mo || P_MobjWasRemoved(player->mo)) luaL_error(L, "player_t has no mobj_t.");
}
player_t *CheckPlayer(lua_State *L, int idx) {
  player_t *player = CheckBoxPlayer(L, idx);
  RequirePlayer(L, player);
  return player;
}

// Sectors have no removed mark to test, so an empty box is the only dead case.
sector_t *CheckSector(lua_State *L, int idx) {
  auto *sector = static_cast<sector_t *>(LUA_CheckBox(L, idx, META_SECTOR));
  if (!sector) luaL_error(L, "accessed sector_t doesn't exist anymore.");
  return sector;
}

// The unsigned comparison covers both ends at once: -1 turns into 4294967295, which is above any
// table size, and is refused like a number that is too high.
void CheckType(lua_State *L, INT32 type) {
  if (static_cast<UINT32>(type) >= static_cast<UINT32>(NUMMOBJTYPES)) luaL_error(L, "mobjtype_t out of bounds error!");
}
void CheckState(lua_State *L, INT32 state) {
  if (!P_StateInTable(state)) luaL_error(L, "state number %d is out of bounds.", state);
}
// 0 is accepted as a sound number; the first refused values are -1 and NUMSFX.
void CheckSound(lua_State *L, INT32 sound) {
  if (sound < 0 || sound >= NUMSFX) luaL_error(L, "sound number %d is out of bounds.", sound);
}

// The engine may return no object, or one that was removed again before the call came back. Both
// are pushed as null, so a script is not handed a new box around a dead object.
void PushMobj(lua_State *L, mobj_t *mo) { LUA_PushUserdata(L, mo && !P_MobjWasRemoved(mo) ? mo : nullptr, META_MOBJ); }
// Returns the count of pushed results, as Lua expects of a C function, so a wrapper can end with
// "return PushBool(...)". PushInt works the same way.
int PushBool(lua_State *L, bool value) {
  lua_pushboolean(L, value);
  return 1;
}
int PushInt(lua_State *L, INT32 value) {
  lua_pushinteger(L, value);
  return 1;
}

// ---- Output

// What scripts print in one tic, at most: a script cannot flood the log.
constexpr size_t PRINT_BUDGET = 16 * 1024;
// These three belong together: the tic being counted, the bytes written in it, and whether the
// limit was hit. They are reset together, on a new tic in LUA_ConsoleWrite and on a fresh start in
// LUA_BaseLib.
tic_t printtic = 0;
size_t printed = 0;
bool printcut = false;

}  // namespace

// Filters the text, charges what is left against the budget of the current tic and writes it out.
// All callers share one budget, so one talkative script can use up the output of the others for
// that tic.
void LUA_ConsoleWrite(const std::string &text) {
  // Tests for a different tic, not a later one, so the budget also starts afresh when gametic
  // jumps back.
  if (gametic != printtic) {
    printtic = gametic;
    printed = 0;
    printcut = false;
  }
  // Once the budget is spent, the rest of the tic is silent, which is why the stop notice appears
  // only once per tic.
  if (printcut) return;
  // The filter below compares bytes as unsigned. Where char is signed, bytes from 0x80 up would
  // otherwise count as negative, fall below 0x20 and be dropped, which would eat accented letters.
  std::string out;
  out.reserve(text.size());
  // Control bytes would steer the console and chat (their colour and
  // message markers); a script's text keeps only its line breaks and tabs.
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') out += c;
  // With 16000 bytes already printed and 500 more to come, the text is cut to 384 bytes and the
  // notice follows. The subtraction cannot go below zero, because printed passes the budget only
  // together with printcut, and then the early return above is taken. Text that fills the budget
  // exactly passes without a notice.
  if (printed + out.size() > PRINT_BUDGET) {
    out.resize(PRINT_BUDGET - printed);
    out += "\n(script output stopped for this tic)\n";
    printcut = true;
  }
  printed += out.size();
  // The text goes in as an argument, never as the format, so a percent sign from a script prints
  // as itself. The filter has also removed zero bytes, so c_str() carries the whole text.
  CONS_Printf("%s", out.c_str());
}

namespace {

// Puts each argument on a line of its own, unlike standard Lua, which joins them with tabs. The
// text is collected first and written in one call.
int lib_print(lua_State *L) {
  const int n = lua_gettop(L);
  std::string text;
  // Looked up as a global on each call, so a script that replaces tostring also changes what print
  // shows.
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; i++) {
    // lua_call consumes the function it runs, so a copy is called and the original stays on the
    // stack for the next argument. The pop at the end of the loop brings it back to the top.
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    if (lua_type(L, -1) != LUA_TSTRING) return luaL_error(L, "'tostring' must return a string to 'print'");
    // The length is passed along because a Lua string may contain zero bytes, at which a plain C
    // string would end.
    text.append(lua_tostring(L, -1), lua_objlen(L, -1));
    text += '\n';
    lua_pop(L, 1);
  }
  // print() without arguments still gives an empty line.
  if (n == 0) text = "\n";
  LUA_ConsoleWrite(text);
  return 0;
}

// ---- Random numbers

int lib_pRandom(lua_State *L) {
  // Drawing a number moves the generator on, so it counts as changing the game. HUD code runs with
  // the drawing, not with the tics, and would put the synchronised sequence out of step between
  // machines. The other random wrappers refuse for the same reason.
  NoHud(L);
  return PushInt(L, P_Random());
}
int lib_pSignedRandom(lua_State *L) {
  NoHud(L);
  return PushInt(L, P_SignedRandom());
}
int lib_pRandomKey(lua_State *L) {
  const INT32 n = CheckInt(L, 1);
  NoHud(L);
  return PushInt(L, P_RandomKey(n));
}
int lib_pRandomRange(lua_State *L) {
  INT32 a = CheckInt(L, 1);
  INT32 b = CheckInt(L, 2);
  NoHud(L);
  // Scripts may give the ends in either order: (10, 3) reaches the engine as (3, 10).
  if (a > b) std::swap(a, b);
  return PushInt(L, P_RandomRange(a, b));
}

// ---- Geometry

int lib_pAproxDistance(lua_State *L) { return PushInt(L, P_AproxDistance(CheckInt(L, 1), CheckInt(L, 2))); }

int lib_pClosestPointOnLine(lua_State *L) {
  const fixed_t x = CheckInt(L, 1);
  const fixed_t y = CheckInt(L, 2);
  auto *line = static_cast<line_t *>(LUA_CheckBox(L, 3, META_LINE));
  if (!line) return luaL_error(L, "accessed line_t doesn't exist anymore.");
  // The engine writes into this local vertex and only its two coordinates go out, as two plain
  // numbers. No box is made around it, since it is gone when the function returns.
  vertex_t result{};
  P_ClosestPointOnLine(x, y, line, &result);
  lua_pushinteger(L, result.x);
  lua_pushinteger(L, result.y);
  return 2;
}

int lib_rPointToAngle(lua_State *L) {
  // angle_t is unsigned, but scripts see a signed number with the same bits: 270 degrees,
  // 0xC0000000, arrives as -1073741824. Wrappers that take an angle cast it back, which restores
  // the original value.
  return PushInt(L, static_cast<INT32>(R_PointToAngle(CheckInt(L, 1), CheckInt(L, 2))));
}
int lib_rPointToAngle2(lua_State *L) {
  return PushInt(L, static_cast<INT32>(R_PointToAngle2(CheckInt(L, 1), CheckInt(L, 2), CheckInt(L, 3), CheckInt(L, 4))));
}
int lib_rPointToDist(lua_State *L) { return PushInt(L, R_PointToDist(CheckInt(L, 1), CheckInt(L, 2))); }
int lib_rPointToDist2(lua_State *L) {
  return PushInt(L, R_PointToDist2(CheckInt(L, 1), CheckInt(L, 2), CheckInt(L, 3), CheckInt(L, 4)));
}
int lib_rPointInSubsector(lua_State *L) {
  const fixed_t x = CheckInt(L, 1);
  const fixed_t y = CheckInt(L, 2);
  // Without a loaded map there is no subsector to find, so the script gets no result at all, which
  // reads as nil in an assignment.
  if (!numsubsectors) return 0;
  LUA_PushUserdata(L, R_PointInSubsector(x, y), META_SUBSECTOR);
  return 1;
}
int lib_pFloorzAtPos(lua_State *L) {
  return PushInt(L, P_FloorzAtPos(CheckInt(L, 1), CheckInt(L, 2), CheckInt(L, 3), CheckInt(L, 4)));
}

// Both (mobj, angle, move) and (angle, move): a nil or userdata first
// argument is dropped.
template <fixed_t (*Thrust)(mobj_t *, angle_t, fixed_t)>
int lib_pReturnThrust(lua_State *L) {
  // lua_remove moves the later arguments down, so both forms are read from the same positions. The
  // dropped object is not checked for life because it is never used. Error messages count after
  // the shift: a bad angle in the long form is reported as argument 1.
  if (lua_isnil(L, 1) || lua_isuserdata(L, 1)) lua_remove(L, 1);
  const auto angle = static_cast<angle_t>(CheckInt(L, 1));
  return PushInt(L, Thrust(nullptr, angle, CheckInt(L, 2)));
}

int lib_pMobjFlip(lua_State *L) { return PushInt(L, P_MobjFlip(CheckMobj(L, 1))); }

int lib_rChar2Frame(lua_State *L) {
  const char *s = luaL_checkstring(L, 1);
  // Only the first character counts: "A" gives 0, "Z" gives 25. Characters before "A" wrap round
  // in the byte, so "0" gives 239, and an empty string gives 191 from its closing zero.
  return PushInt(L, static_cast<UINT8>(s[0] - 'A'));
}
int lib_rFrame2Char(lua_State *L) {
  // Returns the letter as a string and then its code as a number: 0 gives "A" and 65. The code is
  // a signed byte, so frame 63 gives -128.
  const auto c = static_cast<char>(CheckInt(L, 1) + 'A');
  // The length of 1 is stated so that a zero byte also becomes a string of one character.
  lua_pushlstring(L, &c, 1);
  lua_pushinteger(L, static_cast<INT8>(c));
  return 2;
}

// ---- Enemy behaviour

template <boolean (*Check)(mobj_t *)>
int lib_mobjBool(lua_State *L) {
  // One body serves all engine checks of this shape: the function is a template argument, so each
  // use in the table below is a plain C function that Lua can hold. These checks are refused in
  // HUD code; for those allowed there, see lib_mobjQuery.
  mobj_t *actor = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, actor);
  return PushBool(L, Check(actor));
}

int lib_pNewChaseDir(lua_State *L) {
  mobj_t *actor = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, actor);
  P_NewChaseDir(actor);
  return 0;
}

int lib_pLookForPlayers(lua_State *L) {
  mobj_t *actor = CheckBoxMobj(L, 1);
  const fixed_t dist = OptInt(L, 2, 0);
  const bool allaround = OptBool(L, 3, false);
  const bool tracer = OptBool(L, 4, false);
  NoHud(L);
  RequireLive(L, actor);
  // Scripts give the distance second, while the engine takes it last, so the arguments change
  // places here.
  return PushBool(L, P_LookForPlayers(actor, allaround, tracer, dist));
}

int lib_pBossTargetPlayer(lua_State *L) {
  mobj_t *actor = CheckBoxMobj(L, 1);
  const bool closest = OptBool(L, 2, false);
  NoHud(L);
  RequireLive(L, actor);
  return PushBool(L, P_BossTargetPlayer(actor, closest));
}

int lib_pLookForEnemies(lua_State *L) {
  // Takes a player, not an object, and so goes through RequirePlayer, which also demands a live
  // body.
  player_t *player = CheckBoxPlayer(L, 1);
  NoHud(L);
  RequirePlayer(L, player);
  return PushBool(L, P_LookForEnemies(player));
}

int lib_pHomingAttack(lua_State *L) {
  // Both boxes are checked for their kind before either is checked for life, so a wrong argument
  // type is reported ahead of a dead object.
  mobj_t *source = CheckBoxMobj(L, 1);
  mobj_t *enemy = CheckBoxMobj(L, 2);
  NoHud(L);
  RequireLive(L, source);
  RequireLive(L, enemy);
  P_HomingAttack(source, enemy);
  return 0;
}

int lib_pGetClosestAxis(lua_State *L) {
  PushMobj(L, P_GetClosestAxis(CheckMobj(L, 1)));
  return 1;
}

int lib_pCheckSight(lua_State *L) {
  // Only asks a question, so HUD code may call it. The kind and life checks are still split, so
  // that a wrong second argument is reported before a dead first one.
  mobj_t *a = CheckBoxMobj(L, 1);
  mobj_t *b = CheckBoxMobj(L, 2);
  RequireLive(L, a);
  RequireLive(L, b);
  return PushBool(L, P_CheckSight(a, b));
}

// ---- Spawning, states and removal

int lib_pSpawnMobj(lua_State *L) {
  const fixed_t x = CheckInt(L, 1);
  const fixed_t y = CheckInt(L, 2);
  const fixed_t z = CheckInt(L, 3);
  const INT32 type = CheckInt(L, 4);
  NoHud(L);
  CheckType(L, type);
  // The engine's spawn needs a level to put the object in.
  if (!numsectors) return luaL_error(L, "no level is loaded.");
  PushMobj(L, P_SpawnMobj(x, y, z, static_cast<mobjtype_t>(type)));
  return 1;
}

int lib_pRemoveMobj(lua_State *L) {
  mobj_t *mo = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, mo);
  // A player's body must not go away through a script call, since the player wrappers and the
  // engine reach the player's place in the level through player->mo. lib_pSetMobjStateNF guards
  // the other way of removing it.
  if (mo->player) return luaL_error(L, "Attempt to remove player mobj with P_RemoveMobj.");
  P_RemoveMobj(mo);
  return 0;
}

int lib_pSpawnMissile(lua_State *L) {
  mobj_t *source = CheckBoxMobj(L, 1);
  mobj_t *dest = CheckBoxMobj(L, 2);
  const INT32 type = CheckInt(L, 3);
  NoHud(L);
  RequireLive(L, source);
  RequireLive(L, dest);
  CheckType(L, type);
  PushMobj(L, P_SpawnMissile(source, dest, static_cast<mobjtype_t>(type)));
  return 1;
}

int lib_pSpawnXYZMissile(lua_State *L) {
  mobj_t *source = CheckBoxMobj(L, 1);
  mobj_t *dest = CheckBoxMobj(L, 2);
  const INT32 type = CheckInt(L, 3);
  const fixed_t x = CheckInt(L, 4), y = CheckInt(L, 5), z = CheckInt(L, 6);
  NoHud(L);
  RequireLive(L, source);
  RequireLive(L, dest);
  CheckType(L, type);
  PushMobj(L, P_SpawnXYZMissile(source, dest, static_cast<mobjtype_t>(type), x, y, z));
  return 1;
}

int lib_pSpawnPointMissile(lua_State *L) {
  mobj_t *source = CheckBoxMobj(L, 1);
  // There is no target object here, so the source is the only one that must be alive. The type
  // sits between the two sets of coordinates, in the same order as in the engine call.
  const fixed_t xa = CheckInt(L, 2), ya = CheckInt(L, 3), za = CheckInt(L, 4);
  const INT32 type = CheckInt(L, 5);
  const fixed_t x = CheckInt(L, 6), y = CheckInt(L, 7), z = CheckInt(L, 8);
  NoHud(L);
  RequireLive(L, source);
  CheckType(L, type);
  PushMobj(L, P_SpawnPointMissile(source, xa, ya, za, static_cast<mobjtype_t>(type), x, y, z));
  return 1;
}

int lib_pSpawnAlteredDirectionMissile(lua_State *L) {
  mobj_t *source = CheckBoxMobj(L, 1);
  const INT32 type = CheckInt(L, 2);
  const fixed_t x = CheckInt(L, 3), y = CheckInt(L, 4), z = CheckInt(L, 5);
  const INT32 shift = CheckInt(L, 6);
  NoHud(L);
  RequireLive(L, source);
  CheckType(L, type);
  PushMobj(L, P_SpawnAlteredDirectionMissile(source, static_cast<mobjtype_t>(type), x, y, z, shift));
  return 1;
}

int lib_pColorTeamMissile(lua_State *L) {
  mobj_t *missile = CheckBoxMobj(L, 1);
  player_t *player = CheckBoxPlayer(L, 2);
  NoHud(L);
  RequireLive(L, missile);
  // Tests only that the player still exists. Unlike RequirePlayer it does not ask for a body, so a
  // player without one is accepted here.
  if (!player) return luaL_error(L, "%s", DEAD_PLAYER);
  P_ColorTeamMissile(missile, player);
  return 0;
}

int lib_pSPMAngle(lua_State *L) {
  mobj_t *source = CheckBoxMobj(L, 1);
  const INT32 type = CheckInt(L, 2);
  const auto angle = static_cast<angle_t>(CheckInt(L, 3));
  // Only the low byte is kept: 256 becomes 0 and 257 becomes 1.
  const auto allowaim = static_cast<UINT8>(OptInt(L, 4, 0));
  const INT32 flags2 = OptInt(L, 5, 0);
  NoHud(L);
  RequireLive(L, source);
  CheckType(L, type);
  PushMobj(L, P_SPMAngle(source, static_cast<mobjtype_t>(type), angle, allowaim, flags2));
  return 1;
}

int lib_pSpawnPlayerMissile(lua_State *L) {
  mobj_t *source = CheckBoxMobj(L, 1);
  const INT32 type = CheckInt(L, 2);
  const INT32 flags2 = OptInt(L, 3, 0);
  NoHud(L);
  RequireLive(L, source);
  CheckType(L, type);
  // The same engine call as lib_pSPMAngle, but with the angle taken from the source and allowaim
  // fixed at 1. source->angle is read here, after RequireLive, because the pointer may be null
  // before that.
  PushMobj(L, P_SPMAngle(source, static_cast<mobjtype_t>(type), source->angle, 1, flags2));
  return 1;
}

int lib_pSpawnEncircle(lua_State *L) {
  const fixed_t x = CheckInt(L, 1), y = CheckInt(L, 2), z = CheckInt(L, 3);
  const fixed_t radius = CheckInt(L, 4);
  const INT32 number = CheckInt(L, 5);
  const INT32 type = CheckInt(L, 6);
  const auto rotangle = static_cast<angle_t>(CheckInt(L, 7));
  const INT32 nstate = OptInt(L, 8, 0);
  const bool spawncenter = OptBool(L, 9, false);
  NoHud(L);
  CheckType(L, type);
  // An absent state is 0 and passes through this check like a given one.
  CheckState(L, nstate);
  // Both ends are allowed: 0 and 256 pass, -1 and 257 raise an error. This has to come before the
  // engine call, where the number sets how many objects are made.
  if (number < 0 || number > MAXENCIRCLE)
    return luaL_error(L, "P_SpawnEncircle count %d is out of range (0 to %d).", number, MAXENCIRCLE);
  if (!numsectors) return luaL_error(L, "no level is loaded.");
  P_SpawnEncircle(x, y, z, radius, number, static_cast<mobjtype_t>(type), static_cast<statenum_t>(nstate), rotangle,
                  spawncenter);
  return 0;
}

int lib_pSpawnGhostMobj(lua_State *L) {
  mobj_t *mo = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, mo);
  PushMobj(L, P_SpawnGhostMobj(mo));
  return 1;
}

int lib_pExplodeMissile(lua_State *L) {
  mobj_t *mo = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, mo);
  P_ExplodeMissile(mo);
  return 0;
}

int lib_pSetMobjStateNF(lua_State *L) {
  mobj_t *mo = CheckBoxMobj(L, 1);
  const INT32 state = CheckInt(L, 2);
  NoHud(L);
  RequireLive(L, mo);
  CheckState(L, state);
  // Setting S_NULL removes an object, so for a player's body it is refused just as P_RemoveMobj
  // is. Other objects may be removed this way.
  if (state == S_NULL && mo->player) return luaL_error(L, "Attempt to remove player mobj with S_NULL.");
  return PushBool(L, P_SetMobjStateNF(mo, static_cast<statenum_t>(state)));
}

int lib_pSetScale(lua_State *L) {
  mobj_t *mo = CheckBoxMobj(L, 1);
  fixed_t scale = CheckInt(L, 2);
  NoHud(L);
  RequireLive(L, mo);
  // Too small a scale is corrected, not refused, so a script that shrinks an object step by step
  // ends at the minimum and does not stop with an error.
  if (scale < MINSCALE) scale = MINSCALE;
  P_SetScale(mo, scale);
  return 0;
}

int lib_pWeaponOrPanel(lua_State *L) {
  const INT32 type = CheckInt(L, 1);
  // The answer depends on the type number alone, so no object is needed and HUD code may ask, but
  // the number is still held to the range of the type table.
  CheckType(L, type);
  return PushBool(L, P_WeaponOrPanel(static_cast<mobjtype_t>(type)));
}

// ---- Movement and collision

template <void (*Thrust)(mobj_t *, angle_t, fixed_t)>
int lib_pThrust(lua_State *L) {
  // Shared by P_InstaThrust and P_Thrust, which take the same arguments. The angle arrives as a
  // signed number and the cast gives back its unsigned bits.
  mobj_t *mo = CheckBoxMobj(L, 1);
  const auto angle = static_cast<angle_t>(CheckInt(L, 2));
  const fixed_t move = CheckInt(L, 3);
  NoHud(L);
  RequireLive(L, mo);
  Thrust(mo, angle, move);
  return 0;
}

int lib_pSetObjectMomZ(lua_State *L) {
  mobj_t *mo = CheckBoxMobj(L, 1);
  const fixed_t value = CheckInt(L, 2);
  const bool relative = OptBool(L, 3, false);
  NoHud(L);
  RequireLive(L, mo);
  P_SetObjectMomZ(mo, value, relative);
  return 0;
}

template <boolean (*Check)(mobj_t *)>
int lib_mobjQuery(lua_State *L) {
  // Unlike lib_mobjBool, this has no HUD check, so drawing code may call whatever is registered
  // through it. Only functions that leave the game unchanged belong here.
  return PushBool(L, Check(CheckMobj(L, 1)));
}

// Runs a position check that leaves the moved object in tmthing: the
// result and that object go to the script, and tmthing is given back the
// object it held (a counted reference, so through P_SetTarget).
template <typename Move>
int ReportMove(lua_State *L, Move move) {
  mobj_t *saved = tmthing;
  // The extra count keeps the saved object from dropping to zero while the move puts another
  // object in tmthing. If tmthing holds the only reference, the count goes 1, 2 here, 1 during the
  // move, 2 when it is put back, and 1 again at the end.
  if (saved) saved->thinker.references++;
  const bool ok = move();
  PushBool(L, ok);
  // Must come before tmthing is put back, or the script would get the saved object instead of the
  // one that moved. If the move removed that object, PushMobj pushes null.
  PushMobj(L, tmthing);
  // P_SetTarget adjusts the counts of both objects; a plain assignment would leave them wrong.
  P_SetTarget(&tmthing, saved);
  if (saved) saved->thinker.references--;
  return 2;
}

int lib_pCheckPosition(lua_State *L) {
  mobj_t *mo = CheckBoxMobj(L, 1);
  const fixed_t x = CheckInt(L, 2), y = CheckInt(L, 3);
  // Although it only asks whether a place is free, the check overwrites tmthing and so is refused
  // in HUD code like a real move.
  NoHud(L);
  RequireLive(L, mo);
  return ReportMove(L, [&] { return P_CheckPosition(mo, x, y); });
}

int lib_pTryMove(lua_State *L) {
  mobj_t *mo = CheckBoxMobj(L, 1);
  const fixed_t x = CheckInt(L, 2), y = CheckInt(L, 3);
  const bool dropoff = OptBool(L, 4, false);
  NoHud(L);
  RequireLive(L, mo);
  // The lambda holds references to this function's locals, which is fine because ReportMove runs
  // it before returning. The other move wrappers rely on the same.
  return ReportMove(L, [&] { return P_TryMove(mo, x, y, dropoff); });
}

int lib_pMove(lua_State *L) {
  mobj_t *mo = CheckBoxMobj(L, 1);
  const fixed_t speed = CheckInt(L, 2);
  NoHud(L);
  RequireLive(L, mo);
  return ReportMove(L, [&] { return P_Move(mo, speed); });
}

int lib_pTeleportMove(lua_State *L) {
  mobj_t *mo = CheckBoxMobj(L, 1);
  const fixed_t x = CheckInt(L, 2), y = CheckInt(L, 3), z = CheckInt(L, 4);
  NoHud(L);
  RequireLive(L, mo);
  return ReportMove(L, [&] { return P_TeleportMove(mo, x, y, z); });
}

template <void (*Move)(mobj_t *)>
int lib_mobjAction(lua_State *L) {
  // For engine functions that act on one object and return nothing. The script gets no result
  // either, so it must look at the object to see what happened.
  mobj_t *mo = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, mo);
  Move(mo);
  return 0;
}

int lib_pCheckHoopPosition(lua_State *L) {
  // The script has to pass a number as fifth argument even though its value is dropped; leaving it
  // out raises an error.
  mobj_t *hoop = CheckBoxMobj(L, 1);
  const fixed_t x = CheckInt(L, 2), y = CheckInt(L, 3), z = CheckInt(L, 4);
  (void)CheckInt(L, 5);  // the radius: the engine reads the hoop's own
  NoHud(L);
  RequireLive(L, hoop);
  P_CheckHoopPosition(hoop, x, y, z);
  return 0;
}

int lib_pRadiusAttack(lua_State *L) {
  mobj_t *spot = CheckBoxMobj(L, 1);
  // The source is required here, while P_DamageMobj and P_KillMobj accept nil for theirs.
  mobj_t *source = CheckBoxMobj(L, 2);
  const fixed_t dist = CheckInt(L, 3);
  NoHud(L);
  RequireLive(L, spot);
  RequireLive(L, source);
  P_RadiusAttack(spot, source, dist);
  return 0;
}

// ---- Players

template <typename R, R (*Query)(player_t *)>
int lib_playerInt(lua_State *L) {
  // The return type is a template argument because the queries differ in it: some return fixed_t
  // and one returns UINT8. All are brought to INT32 for the script. There is no HUD check, so a
  // HUD script can read these values.
  return PushInt(L, static_cast<INT32>(Query(CheckPlayer(L, 1))));
}
template <boolean (*Query)(player_t *)>
int lib_playerBool(lua_State *L) {
  return PushBool(L, Query(CheckPlayer(L, 1)));
}

int lib_pCanPickupItem(lua_State *L) {
  player_t *player = CheckPlayer(L, 1);
  return PushBool(L, P_CanPickupItem(player, OptBool(L, 2, false)));
}

int lib_pAddPlayerScore(lua_State *L) {
  player_t *player = CheckBoxPlayer(L, 1);
  const INT32 amount = CheckInt(L, 2);
  NoHud(L);
  RequirePlayer(L, player);
  P_AddPlayerScore(player, static_cast<UINT32>(amount));
  return 0;
}

template <void (*Give)(player_t *, INT32)>
int lib_playerGive(lua_State *L) {
  player_t *player = CheckBoxPlayer(L, 1);
  // The amount keeps its sign and has no limit here, so a negative number reaches the engine
  // function as it is.
  const INT32 amount = CheckInt(L, 2);
  NoHud(L);
  RequirePlayer(L, player);
  Give(player, amount);
  return 0;
}

int lib_pDoPlayerPain(lua_State *L) {
  player_t *player = CheckBoxPlayer(L, 1);
  NoHud(L);
  RequirePlayer(L, player);
  // The order is source, then inflictor, the reverse of P_DamageMobj and P_KillMobj. OptMobj
  // checks kind and life in one go, so it is called after NoHud to keep the HUD error ahead of a
  // dead box error.
  mobj_t *source = OptMobj(L, 2);
  mobj_t *inflictor = OptMobj(L, 3);
  P_DoPlayerPain(player, source, inflictor);
  return 0;
}

template <void (*Action)(player_t *)>
int lib_playerAction(lua_State *L) {
  // Covers player functions without further arguments or results. A player whose body is gone is
  // refused for all of them, including those that concern only score or music.
  player_t *player = CheckBoxPlayer(L, 1);
  NoHud(L);
  RequirePlayer(L, player);
  Action(player);
  return 0;
}

template <void (*Action)(player_t *, boolean), bool def>
int lib_playerFlagAction(lua_State *L) {
  player_t *player = CheckBoxPlayer(L, 1);
  // Each registration chooses the value for an absent flag: P_DoJump takes true, while the super
  // transformation and the emerald and flag bursts take false.
  const bool flag = OptBool(L, 2, def);
  NoHud(L);
  RequirePlayer(L, player);
  Action(player, flag);
  return 0;
}

int lib_pFlashPal(lua_State *L) {
  player_t *player = CheckBoxPlayer(L, 1);
  const INT32 type = CheckInt(L, 2);
  const INT32 duration = CheckInt(L, 3);
  NoHud(L);
  RequirePlayer(L, player);
  // Both numbers are cut to 16 bits: 65535 is the highest that survives, 65536 becomes 0 and -1
  // becomes 65535.
  P_FlashPal(player, static_cast<UINT16>(type), static_cast<UINT16>(duration));
  return 0;
}

// ---- Damage and death

int lib_pDamageMobj(lua_State *L) {
  mobj_t *target = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, target);
  // Inflictor and source may be nil, but a box given for either must be alive. They are read in
  // script order, which is also the order of the engine call.
  mobj_t *inflictor = OptMobj(L, 2);
  mobj_t *source = OptMobj(L, 3);
  // A script that names only the target deals 1 point of damage with neither inflictor nor source.
  const INT32 damage = OptInt(L, 4, 1);
  return PushBool(L, P_DamageMobj(target, inflictor, source, damage));
}

int lib_pKillMobj(lua_State *L) {
  mobj_t *target = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, target);
  mobj_t *inflictor = OptMobj(L, 2);
  mobj_t *source = OptMobj(L, 3);
  P_KillMobj(target, inflictor, source);
  return 0;
}

int lib_pNukeEnemies(lua_State *L) {
  // Both objects are required here, while the damage and kill wrappers above let them be nil.
  mobj_t *inflictor = CheckBoxMobj(L, 1);
  mobj_t *source = CheckBoxMobj(L, 2);
  const fixed_t radius = CheckInt(L, 3);
  NoHud(L);
  RequireLive(L, inflictor);
  RequireLive(L, source);
  P_NukeEnemies(inflictor, source, radius);
  return 0;
}

int lib_pPlayerRingBurst(lua_State *L) {
  player_t *player = CheckBoxPlayer(L, 1);
  INT32 num = OptInt(L, 2, -1);
  NoHud(L);
  RequirePlayer(L, player);
  // -1, whether given or by default, means everything the player has: a health of 51 gives 50, and
  // a health of 1 gives 0. Other negative numbers are passed on unchanged. The player must have
  // been checked before health is read.
  if (num == -1) num = player->health - 1;
  P_PlayerRingBurst(player, num);
  return 0;
}

// A sound from a numbered set, chosen by the synchronised generator.
void PlayOneOf(mobj_t *source, sfxenum_t first) {
  // P_RandomKey(4) gives 0 to 3, so a first number of 5 plays 5, 6, 7 or 8. The four sounds of a
  // set must stay next to each other in the sound table, and moving them means changing the
  // numbers passed in here.
  S_StartSound(source, static_cast<sfxenum_t>(first + P_RandomKey(4)));
}

int lib_pPlayRinglossSound(lua_State *L) {
  mobj_t *source = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, source);
  // Retro levels play one fixed sound and draw no random number; other levels pick one of four and
  // move the generator on.
  if (maptol & TOL_RETRO)
    S_StartSound(source, static_cast<sfxenum_t>(176));
  else
    PlayOneOf(source, static_cast<sfxenum_t>(5));
  return 0;
}

template <INT32 first>
int lib_pPlayOneOf(lua_State *L) {
  // The first sound of the set is fixed where the wrapper is registered: 1 for P_PlayDeathSound, 9
  // for P_PlayVictorySound.
  mobj_t *source = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, source);
  PlayOneOf(source, static_cast<sfxenum_t>(first));
  return 0;
}

// ---- Level, sectors and effects

int lib_pPlayerTouchingSectorSpecial(lua_State *L) {
  // Has no HUD check, so drawing code may ask this, unlike P_ThingOnSpecial3DFloor below.
  player_t *player = CheckPlayer(L, 1);
  const INT32 section = CheckInt(L, 2);
  const INT32 number = CheckInt(L, 3);
  LUA_PushUserdata(L, P_PlayerTouchingSectorSpecial(player, section, number), META_SECTOR);
  return 1;
}

int lib_pThingOnSpecial3DFloor(lua_State *L) {
  mobj_t *mo = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, mo);
  LUA_PushUserdata(L, P_ThingOnSpecial3DFloor(mo), META_SECTOR);
  return 1;
}

int lib_pFindSpecialLineFromTag(lua_State *L) {
  const INT32 special = CheckInt(L, 1);
  const INT32 tag = CheckInt(L, 2);
  // -1 starts at the first line. A result can be passed back in as start to find the next match,
  // which is why every valid line number is accepted too.
  const INT32 start = OptInt(L, 3, -1);
  NoHud(L);
  // With 100 lines, -1 to 99 pass and 100 is refused. With no lines, only -1 is left.
  if (start < -1 || start >= numlines)
    return luaL_error(L, "P_FindSpecialLineFromTag start %d is out of range (-1 to %d).", start, numlines - 1);
  // The special and the tag are cut to 16 bits with a sign, so 40000 is searched for as -25536.
  return PushInt(L, P_FindSpecialLineFromTag(static_cast<INT16>(special), static_cast<INT16>(tag), start));
}

int lib_pSwitchWeather(lua_State *L) {
  const INT32 weather = CheckInt(L, 1);
  NoHud(L);
  P_SwitchWeather(weather);
  return 0;
}

int lib_pLinedefExecute(lua_State *L) {
  const INT32 tag = CheckInt(L, 1);
  NoHud(L);
  // The optional boxes pass as none when they are dead; any value other
  // than nil must still be a box of the kind.
  mobj_t *actor = nullptr;
  sector_t *caller = nullptr;
  if (!lua_isnoneornil(L, 2)) {
    actor = CheckBoxMobj(L, 2);
    // Here a removed actor turns into none, where OptMobj would raise an error, so a line action
    // can still run after its trigger has died.
    if (actor && P_MobjWasRemoved(actor)) actor = nullptr;
  }
  // A sector that is gone already comes out of its box as null, so it needs no further test.
  if (!lua_isnoneornil(L, 3)) caller = static_cast<sector_t *>(LUA_CheckBox(L, 3, META_SECTOR));
  P_LinedefExecute(static_cast<INT16>(tag), actor, caller);
  return 0;
}

int lib_pSpawnLightningFlash(lua_State *L) {
  // Checks only the kind, so that a wrong argument is reported before the HUD error. CheckSector
  // runs after NoHud because it may also raise the dead box error, which has to come last.
  luaL_checkudata(L, 1, META_SECTOR);
  NoHud(L);
  P_SpawnLightningFlash(CheckSector(L, 1));
  return 0;
}

int lib_pFadeLight(lua_State *L) {
  const INT32 tag = CheckInt(L, 1);
  const INT32 dest = CheckInt(L, 2);
  const INT32 speed = CheckInt(L, 3);
  NoHud(L);
  // A fade of speed 0 never ends and a negative one runs away.
  if (speed <= 0) return luaL_error(L, "P_FadeLight speed must be above 0, not %d.", speed);
  P_FadeLight(static_cast<INT16>(tag), dest, speed);
  return 0;
}

int lib_pSetupLevelSky(lua_State *L) {
  const INT32 sky = CheckInt(L, 1);
  const bool global = OptBool(L, 2, false);
  NoHud(L);
  P_SetupLevelSky(sky, global);
  return 0;
}

int lib_pSetSkyboxMobj(lua_State *L) {
  // Counted so that an absent argument can be told from an explicit nil: nil as second argument
  // reaches CheckInt below and raises an error.
  const int args = lua_gettop(L);
  mobj_t *mo = nullptr;
  if (!lua_isnoneornil(L, 1)) mo = CheckBoxMobj(L, 1);
  NoHud(L);
  // Nil is allowed and clears the view point, so only a given box must be alive. Its kind was
  // checked above; its life waits until after the HUD check.
  if (!lua_isnoneornil(L, 1)) RequireLive(L, mo);
  INT32 which = 0;
  player_t *user = nullptr;
  if (args >= 2) {
    // The second argument may be a player, a boolean or a number. With a player the index stays 0;
    // true means 1 and false means 0.
    if (lua_isuserdata(L, 2)) {
      user = CheckBoxPlayer(L, 2);
      if (!user) return luaL_error(L, "%s", DEAD_PLAYER);
    } else if (lua_isboolean(L, 2)) {
      which = lua_toboolean(L, 2) ? 1 : 0;
    } else {
      which = CheckInt(L, 2);
    }
  }
  // A player in third place replaces one given in second place. A third argument that is not
  // userdata is ignored.
  if (args >= 3 && lua_isuserdata(L, 3)) {
    user = CheckBoxPlayer(L, 3);
    if (!user) return luaL_error(L, "%s", DEAD_PLAYER);
  }
  // The number picks an entry of skyboxmo, so it must be settled before the assignment below.
  if (which != 0 && which != 1)
    return luaL_error(L, "skybox mobj index %d is out of range for P_SetSkyboxMobj argument #2 (expected 0 or 1)",
                      which);
  // With a player named, only the machine where that player is local makes the change; without
  // one, every machine does. skyboxmo holds counted references, so the change goes through
  // P_SetTarget, also when mo is null.
  if (!user || P_IsLocalPlayer(user)) P_SetTarget(&skyboxmo[which], mo);
  return 0;
}

int lib_pStartQuake(lua_State *L) {
  // Static because quake keeps a pointer to it after this function returns. There is only one, so
  // a new quake with a centre overwrites the centre of the last.
  static mappoint_t epicenter;
  const fixed_t intensity = CheckInt(L, 1);
  const INT32 time = CheckInt(L, 2);
  const fixed_t radius = OptInt(L, 4, 512 * FRACUNIT);
  NoHud(L);
  quake.intensity = intensity;
  // Cut to 16 bits, so 65535 is the longest time that can be set.
  quake.time = static_cast<UINT16>(time);
  quake.radius = radius;
  // Without a third argument the quake has no centre. The pointer is cleared so that the centre of
  // an earlier quake does not stay in force.
  if (lua_isnoneornil(L, 3)) {
    quake.epicenter = nullptr;
    return 0;
  }
  luaL_checktype(L, 3, LUA_TTABLE);
  const char *const names[3] = {"x", "y", "z"};
  fixed_t coords[3];
  for (int i = 0; i < 3; i++) {
    // Each coordinate is looked up by name first, then by position, and is 0 if both are missing.
    // {x=5, 7, 9} gives x 5 by name, y 9 from position 2 and z 0, as position 3 is empty. Names
    // and positions can therefore be mixed, but a position still counts when the name before it
    // was used.
    lua_getfield(L, 3, names[i]);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_rawgeti(L, 3, i + 1);
    }
    coords[i] = lua_isnil(L, -1) ? 0 : static_cast<fixed_t>(luaL_checkinteger(L, -1));
    // One value is left on the stack in either case, and this pop removes it before the next
    // coordinate.
    lua_pop(L, 1);
  }
  epicenter = mappoint_t{coords[0], coords[1], coords[2]};
  quake.epicenter = &epicenter;
  return 0;
}

// ---- Sound and music

// The origin of a sound: nil plays everywhere, a box must be alive.
mobj_t *SoundOrigin(lua_State *L) {
  // Only an explicit nil counts; with no argument at all the box check decides. A dead box also
  // gives null, so callers must note for themselves whether nil was passed.
  if (lua_isnil(L, 1)) return nullptr;
  return CheckBoxMobj(L, 1);
}

int lib_sStartSound(lua_State *L) {
  // Keeps nil and a dead box apart, as both give a null origin. Without it, a sound meant for a
  // dead object would play everywhere.
  const bool positioned = !lua_isnil(L, 1);
  mobj_t *origin = SoundOrigin(L);
  const INT32 sound = CheckInt(L, 2);
  NoHud(L);
  if (positioned) RequireLive(L, origin);
  CheckSound(L, sound);
  S_StartSound(origin, static_cast<sfxenum_t>(sound));
  return 0;
}

int lib_sStartSoundAtVolume(lua_State *L) {
  const bool positioned = !lua_isnil(L, 1);
  mobj_t *origin = SoundOrigin(L);
  const INT32 sound = CheckInt(L, 2);
  const INT32 volume = CheckInt(L, 3);
  NoHud(L);
  if (positioned) RequireLive(L, origin);
  CheckSound(L, sound);
  // Both ends are allowed: 0 and 255 pass.
  if (volume < 0 || volume > 255) return luaL_error(L, "sound volume %d is out of range (0 to 255).", volume);
  S_StartSoundAtVolume(origin, static_cast<sfxenum_t>(sound), volume);
  return 0;
}

int lib_sStopSound(lua_State *L) {
  mobj_t *origin = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, origin);
  S_StopSound(origin);
  return 0;
}

int lib_sChangeMusic(lua_State *L) {
  const INT32 music = CheckInt(L, 1);
  // Music loops unless the script passes false.
  const bool looping = OptBool(L, 2, true);
  NoHud(L);
  S_ChangeMusic(static_cast<UINT32>(music), looping);
  return 0;
}

int lib_sSpeedMusic(lua_State *L) {
  const fixed_t speed = CheckInt(L, 1);
  NoHud(L);
  // Scripts give the speed in fixed point: FRACUNIT becomes 1.0 and half of it 0.5. The true
  // pushed afterwards is constant and says nothing about the outcome.
  S_SpeedMusic(static_cast<float>(speed) / FRACUNIT);
  return PushBool(L, true);
}

int lib_sStopMusic(lua_State *L) {
  NoHud(L);
  S_StopMusic();
  return 0;
}

int lib_sOriginPlaying(lua_State *L) {
  mobj_t *origin = CheckBoxMobj(L, 1);
  NoHud(L);
  RequireLive(L, origin);
  return PushBool(L, S_OriginPlaying(origin));
}

int lib_sIdPlaying(lua_State *L) {
  const INT32 sound = CheckInt(L, 1);
  NoHud(L);
  CheckSound(L, sound);
  return PushBool(L, S_IdPlaying(static_cast<sfxenum_t>(sound)));
}

int lib_sSoundPlaying(lua_State *L) {
  mobj_t *origin = CheckBoxMobj(L, 1);
  const INT32 sound = CheckInt(L, 2);
  NoHud(L);
  // The checks follow the order of the arguments, so a dead origin is reported before a bad sound
  // number.
  RequireLive(L, origin);
  CheckSound(L, sound);
  return PushBool(L, S_SoundPlaying(origin, static_cast<sfxenum_t>(sound)));
}

// ---- Game

int lib_gBuildMapName(lua_State *L) {
  // Without an argument this names the current map. lua_pushstring makes its own copy, so the
  // script's string does not depend on the engine's buffer.
  lua_pushstring(L, G_BuildMapName(OptInt(L, 1, gamemap)));
  return 1;
}

int lib_gDoReborn(lua_State *L) {
  const INT32 playernum = CheckInt(L, 1);
  NoHud(L);
  // The unsigned comparison refuses negative numbers too, as in CheckType. It has to come first,
  // because the next line uses the number as an index.
  if (static_cast<UINT32>(playernum) >= static_cast<UINT32>(MAXPLAYERS))
    return luaL_error(L, "playernum out of bounds error!");
  if (!playeringame[playernum]) return luaL_error(L, "player %d is not in the game.", playernum);
  G_DoReborn(playernum);
  return 0;
}

int lib_gExitLevel(lua_State *L) {
  NoHud(L);
  G_ExitLevel();
  return 0;
}

int lib_gIsSpecialStage(lua_State *L) { return PushBool(L, G_IsSpecialStage(OptInt(L, 1, gamemap))); }

template <boolean (*Query)()>
int lib_gameBool(lua_State *L) {
  // For questions about the running game that need no argument. Whatever a script passes is
  // ignored, and HUD code may call them.
  return PushBool(L, Query());
}

template <UINT32 (*Convert)(tic_t)>
int lib_ticsTo(lua_State *L) {
  // The count is turned into an unsigned one before the conversion, and the result goes back as a
  // signed number.
  return PushInt(L, static_cast<INT32>(Convert(static_cast<tic_t>(CheckInt(L, 1)))));
}

int lib_gTicsToMinutes(lua_State *L) {
  const auto tics = static_cast<tic_t>(CheckInt(L, 1));
  // Stands apart from lib_ticsTo because the engine function takes a second flag, which is false
  // unless the script sets it.
  return PushInt(L, static_cast<INT32>(G_TicsToMinutes(tics, OptBool(L, 2, false))));
}

// ---- Strings joined by +

int StringAdd(lua_State *L) {
  // Fixes the layout for the rest: operands at 1 and 2, tostring at 3, the two texts at 4 and 5.
  // lua_concat then joins the top two in that order.
  lua_settop(L, 2);
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= 2; i++) {
    lua_pushvalue(L, 3);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    // Either operand may be something other than a string, as both go through tostring: a text
    // plus nil ends in "nil".
    if (lua_type(L, -1) != LUA_TSTRING) return luaL_error(L, "'tostring' must return a string to '__add'");
  }
  lua_concat(L, 2);
  return 1;
}

// The names here are what scripts see. For the shared wrappers, the template chosen also decides
// whether HUD code may call the function, so a new entry that changes the game must use one with a
// HUD check. The null entry ends the loop in LUA_BaseLib and must stay last.
const luaL_Reg lib[] = {
    {"print", lib_print},
    {"P_Random", lib_pRandom},
    {"P_SignedRandom", lib_pSignedRandom},
    {"P_RandomKey", lib_pRandomKey},
    {"P_RandomRange", lib_pRandomRange},
    {"P_AproxDistance", lib_pAproxDistance},
    {"P_ClosestPointOnLine", lib_pClosestPointOnLine},
    {"R_PointToAngle", lib_rPointToAngle},
    {"R_PointToAngle2", lib_rPointToAngle2},
    {"R_PointToDist", lib_rPointToDist},
    {"R_PointToDist2", lib_rPointToDist2},
    {"R_PointInSubsector", lib_rPointInSubsector},
    {"P_FloorzAtPos", lib_pFloorzAtPos},
    {"P_ReturnThrustX", lib_pReturnThrust<P_ReturnThrustX>},
    {"P_ReturnThrustY", lib_pReturnThrust<P_ReturnThrustY>},
    {"P_MobjFlip", lib_pMobjFlip},
    {"R_Char2Frame", lib_rChar2Frame},
    {"R_Frame2Char", lib_rFrame2Char},
    {"P_CheckMeleeRange", lib_mobjBool<P_CheckMeleeRange>},
    {"P_AerobCheckMeleeRange", lib_mobjBool<P_AerobCheckMeleeRange>},
    {"P_FaceStabCheckMeleeRange", lib_mobjBool<P_FaceStabCheckMeleeRange>},
    {"P_SkiffCheckMeleeRange", lib_mobjBool<P_SkiffCheckMeleeRange>},
    {"P_CheckMissileRange", lib_mobjBool<P_CheckMissileRange>},
    {"P_NewChaseDir", lib_pNewChaseDir},
    {"P_LookForPlayers", lib_pLookForPlayers},
    {"P_BossTargetPlayer", lib_pBossTargetPlayer},
    {"P_WideLook4Players", lib_mobjBool<P_WideLook4Players>},
    {"P_LookForEnemies", lib_pLookForEnemies},
    {"P_HomingAttack", lib_pHomingAttack},
    {"P_GetClosestAxis", lib_pGetClosestAxis},
    {"P_CheckSight", lib_pCheckSight},
    {"P_SpawnMobj", lib_pSpawnMobj},
    {"P_RemoveMobj", lib_pRemoveMobj},
    {"P_SpawnMissile", lib_pSpawnMissile},
    {"P_SpawnXYZMissile", lib_pSpawnXYZMissile},
    {"P_SpawnPointMissile", lib_pSpawnPointMissile},
    {"P_SpawnAlteredDirectionMissile", lib_pSpawnAlteredDirectionMissile},
    {"P_ColorTeamMissile", lib_pColorTeamMissile},
    {"P_SPMAngle", lib_pSPMAngle},
    {"P_SpawnPlayerMissile", lib_pSpawnPlayerMissile},
    {"P_SpawnEncircle", lib_pSpawnEncircle},
    {"P_SpawnGhostMobj", lib_pSpawnGhostMobj},
    {"P_ExplodeMissile", lib_pExplodeMissile},
    {"P_SetMobjStateNF", lib_pSetMobjStateNF},
    {"P_SetScale", lib_pSetScale},
    {"P_WeaponOrPanel", lib_pWeaponOrPanel},
    {"P_InstaThrust", lib_pThrust<P_InstaThrust>},
    {"P_Thrust", lib_pThrust<P_Thrust>},
    {"P_SetObjectMomZ", lib_pSetObjectMomZ},
    {"P_IsObjectOnGround", lib_mobjQuery<P_IsObjectOnGround>},
    {"P_CheckDeathPitCollide", lib_mobjQuery<P_CheckDeathPitCollide>},
    {"P_CheckPosition", lib_pCheckPosition},
    {"P_TryMove", lib_pTryMove},
    {"P_Move", lib_pMove},
    {"P_TeleportMove", lib_pTeleportMove},
    {"P_SlideMove", lib_mobjAction<P_SlideMove>},
    {"P_BounceMove", lib_mobjAction<P_BounceMove>},
    {"P_CheckHoopPosition", lib_pCheckHoopPosition},
    {"P_RadiusAttack", lib_pRadiusAttack},
    {"P_GetPlayerHeight", lib_playerInt<fixed_t, P_GetPlayerHeight>},
    {"P_GetPlayerSpinHeight", lib_playerInt<fixed_t, P_GetPlayerSpinHeight>},
    {"P_GetPlayerControlDirection", lib_playerInt<UINT8, P_GetPlayerControlDirection>},
    {"P_PlayerInPain", lib_playerBool<P_PlayerInPain>},
    {"P_SuperReady", lib_playerBool<P_SuperReady>},
    {"P_CanPickupItem", lib_pCanPickupItem},
    {"P_AddPlayerScore", lib_pAddPlayerScore},
    {"P_GivePlayerRings", lib_playerGive<P_GivePlayerRings>},
    {"P_GivePlayerLives", lib_playerGive<P_GivePlayerLives>},
    {"P_DoPlayerPain", lib_pDoPlayerPain},
    {"P_ResetPlayer", lib_playerAction<P_ResetPlayer>},
    {"P_RestoreMusic", lib_playerAction<P_RestoreMusic>},
    {"P_ResetScore", lib_playerAction<P_ResetScore>},
    {"P_BlackOw", lib_playerAction<P_BlackOw>},
    {"P_ElementalFireTrail", lib_playerAction<P_ElementalFireTrail>},
    {"P_DoPlayerExit", lib_playerAction<P_DoPlayerExit>},
    {"P_RemoveShield", lib_playerAction<P_RemoveShield>},
    {"P_PlayLivesJingle", lib_playerAction<P_PlayLivesJingle>},
    {"P_DoZelkinScore", lib_playerAction<P_DoZelkinScore>},
    {"P_DoJump", lib_playerFlagAction<P_DoJump, true>},
    {"P_FlashPal", lib_pFlashPal},
    {"P_DoSuperTransformation", lib_playerFlagAction<P_DoSuperTransformation, false>},
    {"P_DamageMobj", lib_pDamageMobj},
    {"P_KillMobj", lib_pKillMobj},
    {"P_NukeEnemies", lib_pNukeEnemies},
    {"P_PlayerRingBurst", lib_pPlayerRingBurst},
    {"P_PlayerWeaponPanelBurst", lib_playerAction<P_PlayerWeaponPanelBurst>},
    {"P_PlayerWeaponAmmoBurst", lib_playerAction<P_PlayerWeaponAmmoBurst>},
    {"P_PlayerEmeraldBurst", lib_playerFlagAction<P_PlayerEmeraldBurst, false>},
    {"P_PlayerFlagBurst", lib_playerFlagAction<P_PlayerFlagBurst, false>},
    {"P_PlayRinglossSound", lib_pPlayRinglossSound},
    {"P_PlayDeathSound", lib_pPlayOneOf<1>},
    {"P_PlayVictorySound", lib_pPlayOneOf<9>},
    {"P_PlayerTouchingSectorSpecial", lib_pPlayerTouchingSectorSpecial},
    {"P_ThingOnSpecial3DFloor", lib_pThingOnSpecial3DFloor},
    {"P_FindSpecialLineFromTag", lib_pFindSpecialLineFromTag},
    {"P_SwitchWeather", lib_pSwitchWeather},
    {"P_LinedefExecute", lib_pLinedefExecute},
    {"P_SpawnLightningFlash", lib_pSpawnLightningFlash},
    {"P_FadeLight", lib_pFadeLight},
    {"P_SetupLevelSky", lib_pSetupLevelSky},
    {"P_SetSkyboxMobj", lib_pSetSkyboxMobj},
    {"P_StartQuake", lib_pStartQuake},
    {"S_StartSound", lib_sStartSound},
    {"S_StartSoundAtVolume", lib_sStartSoundAtVolume},
    {"S_StopSound", lib_sStopSound},
    {"S_ChangeMusic", lib_sChangeMusic},
    {"S_SpeedMusic", lib_sSpeedMusic},
    {"S_StopMusic", lib_sStopMusic},
    {"S_OriginPlaying", lib_sOriginPlaying},
    {"S_IdPlaying", lib_sIdPlaying},
    {"S_SoundPlaying", lib_sSoundPlaying},
    {"G_BuildMapName", lib_gBuildMapName},
    {"G_DoReborn", lib_gDoReborn},
    {"G_ExitLevel", lib_gExitLevel},
    {"G_IsSpecialStage", lib_gIsSpecialStage},
    {"G_GametypeUsesLives", lib_gameBool<G_GametypeUsesLives>},
    {"G_GametypeHasTeams", lib_gameBool<G_GametypeHasTeams>},
    {"G_GametypeHasSpectators", lib_gameBool<G_GametypeHasSpectators>},
    {"G_RingSlingerGametype", lib_gameBool<G_RingSlingerGametype>},
    {"G_PlatformGametype", lib_gameBool<G_PlatformGametype>},
    {"G_TagGametype", lib_gameBool<G_TagGametype>},
    {"G_TicsToHours", lib_ticsTo<G_TicsToHours>},
    {"G_TicsToSeconds", lib_ticsTo<G_TicsToSeconds>},
    {"G_TicsToCentiseconds", lib_ticsTo<G_TicsToCentiseconds>},
    {"G_TicsToMilliseconds", lib_ticsTo<G_TicsToMilliseconds>},
    {"G_TicsToMinutes", lib_gTicsToMinutes},
    {nullptr, nullptr},
};

}  // namespace

// Must run after Lua's standard libraries are opened: the string library supplies the metatable
// changed here, and opening the base library later would put the standard print back in place of
// this one.
void LUA_BaseLib(lua_State *L) {
  // A new script state starts with the full print budget, whatever was printed earlier in the same
  // tic.
  printtic = gametic;
  printed = 0;
  printcut = false;
  // Strings: + joins the texts of both operands.
  lua_pushliteral(L, "");
  // All strings share one metatable, so reaching it through any string changes them all.
  // lua_setfield takes the function off the stack, and the pop below removes the metatable and the
  // string.
  lua_getmetatable(L, -1);
  lua_pushcfunction(L, StringAdd);
  lua_setfield(L, -2, "__add");
  lua_pop(L, 2);
  for (const luaL_Reg *reg = lib; reg->name; reg++) {
    lua_pushcfunction(L, reg->func);
    // Replaces any global that already has the same name, which is how print takes over from the
    // standard one.
    lua_setglobal(L, reg->name);
  }
}
