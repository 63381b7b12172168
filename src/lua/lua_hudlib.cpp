// Scripts drawing the HUD: drawers added with hud.add run every frame from
// the status overlay ("game") and the score table ("scores") with a small
// drawing library; hud.disable hides built-in items; hudinfo moves them.
//
// Drawers run between tics on the machines that draw, so while they run
// (hud_running) every binding that changes the game refuses: what one
// machine draws must never change what all of them simulate.
#include <cstring>

#include "d_player.h"
#include "i_video.h"
#include "lua_internal.h"
#include "lua_script.h"
#include "r_patch.h"
#include "screen.h"
#include "st_stuff.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

constexpr char META_HUDINFO[] = "HUDINFO_T*";
constexpr char META_PATCH[] = "PATCH_T*";
constexpr char REG_HUD[] = "HUD";
constexpr char OUTSIDE[] = "HUD rendering code should not be called outside of rendering hooks!";
constexpr int HUD_LIB = 1, HUD_GAME = 2, HUD_SCORES = 3;
constexpr INT32 PADDED_MAXDIGITS = 10;
// The collector's step after each frame's drawers, in kilobytes of work.
constexpr int GC_STEP_KB = 32;

const char *const _hud_disable_options[] = {
    "stagetitle", "textspectator", "score",       "time",        "rings",        "lives",
    "zelkinlink", "zelkindrill",   "zelkinrings", "zelkinscore", "zelkintime",   "zelkinrecords",
    "rankings",   "coopemeralds",  "tokens",      "tabemblems",  nullptr};
const char *const _hudhook_opt[] = {"game", "scores", nullptr};
const char *const _align_opt[] = {"left", "center", "right", "fixed", nullptr};
const char *const _hudinfo_opt[] = {"x", "y", nullptr};
const char *const _patch_opt[] = {"valid", "width", "height", "leftoffset", "topoffset", nullptr};

UINT8 hud_enabled[3] = {0xFF, 0xFF, 0xFF};
UINT8 hudAvailable = 0;

void RequireDrawing(lua_State *L) {
  if (!hud_running) luaL_error(L, "%s", OUTSIDE);
}

INT32 CheckInt(lua_State *L, int idx) { return static_cast<INT32>(luaL_checkinteger(L, idx)); }
INT32 OptInt(lua_State *L, int idx, INT32 def) { return static_cast<INT32>(luaL_optinteger(L, idx, def)); }
INT32 OptFlags(lua_State *L, int idx, INT32 def) { return OptInt(L, idx, def) & ~V_PARAMMASK; }

// ---- hud.enable, hud.disable, hud.add

int lib_hudenable(lua_State *L) {
  const int n = luaL_checkoption(L, 1, nullptr, _hud_disable_options);
  hud_enabled[n / 8] |= static_cast<UINT8>(1 << (n % 8));
  return 0;
}

int lib_huddisable(lua_State *L) {
  const int n = luaL_checkoption(L, 1, nullptr, _hud_disable_options);
  hud_enabled[n / 8] &= static_cast<UINT8>(~(1 << (n % 8)));
  return 0;
}

int lib_hudadd(lua_State *L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const int hook = luaL_checkoption(L, 2, "game", _hudhook_opt);
  lua_getfield(L, LUA_REGISTRYINDEX, REG_HUD);
  lua_rawgeti(L, -1, HUD_GAME + hook);
  lua_pushvalue(L, 1);
  lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
  hudAvailable |= static_cast<UINT8>(1 << hook);
  return 0;
}

// ---- hudinfo

int hudinfo_get(lua_State *L) {
  auto *info = static_cast<hudinfo_t *>(LUA_CheckBox(L, 1, META_HUDINFO));
  const int field = luaL_checkoption(L, 2, nullptr, _hudinfo_opt);
  lua_pushinteger(L, field == 0 ? info->x : info->y);
  return 1;
}

int hudinfo_set(lua_State *L) {
  auto *info = static_cast<hudinfo_t *>(LUA_CheckBox(L, 1, META_HUDINFO));
  const int field = luaL_checkoption(L, 2, nullptr, _hudinfo_opt);
  (field == 0 ? info->x : info->y) = CheckInt(L, 3);
  return 0;
}

int hudinfo_num(lua_State *L) {
  auto *info = static_cast<hudinfo_t *>(LUA_CheckBox(L, 1, META_HUDINFO));
  lua_pushinteger(L, static_cast<INT32>(info - hudinfo));
  return 1;
}

// Rows are static: each index makes a fresh box that no one invalidates.
int lib_getHudInfo(lua_State *L) {
  const auto i = static_cast<UINT32>(luaL_checkinteger(L, 2));
  if (i >= static_cast<UINT32>(NUMHUDITEMS)) return 0;
  auto **payload = static_cast<void **>(lua_newuserdata(L, sizeof(void *)));
  *payload = &hudinfo[i];
  luaL_getmetatable(L, META_HUDINFO);
  lua_setmetatable(L, -2);
  return 1;
}

int lib_hudinfolen(lua_State *L) {
  lua_pushinteger(L, NUMHUDITEMS);
  return 1;
}

// ---- Pictures

int patch_get(lua_State *L) {
  auto *patch = static_cast<patch_t *>(LUA_CheckBox(L, 1, META_PATCH));
  const int field = luaL_checkoption(L, 2, nullptr, _patch_opt);
  if (field == 0) {
    lua_pushboolean(L, patch != nullptr);
    return 1;
  }
  if (!patch) return luaL_error(L, "accessed patch_t doesn't exist anymore.");
  const INT16 values[] = {patch->width, patch->height, patch->leftoffset, patch->topoffset};
  lua_pushinteger(L, values[field - 1]);
  return 1;
}

int patch_set(lua_State *L) { return luaL_error(L, "'patch_t' struct cannot be edited by Lua."); }

patch_t *CheckPatch(lua_State *L, int idx) {
  auto *patch = static_cast<patch_t *>(LUA_CheckBox(L, idx, META_PATCH));
  if (!patch) luaL_error(L, "accessed patch_t doesn't exist anymore.");
  return patch;
}

// The colour map argument: only nil (the picture's own colours) exists.
void CheckColormap(lua_State *L, int idx) {
  if (!lua_isnoneornil(L, idx)) luaL_checkudata(L, idx, "COLORMAP");
}

// A lump name as the WAD stores it: at most 8 characters.
const char *CheckLumpName(lua_State *L, int idx) {
  size_t length = 0;
  const char *name = luaL_checklstring(L, idx, &length);
  if (length > 8 || std::strlen(name) != length)
    luaL_error(L, "'%s' is not a lump name (at most 8 characters).", name);
  return name;
}

int libd_patchExists(lua_State *L) {
  RequireDrawing(L);
  const char *name = CheckLumpName(L, 1);
  lua_pushboolean(L, W_LumpExists(name));
  return 1;
}

// The picture of the named lump, checked once as a picture: a lump that
// is not one (a script, a sound) is drawn as "MISSING" instead of being
// read past its end. Cached with the static tag, so the box stays valid.
patch_t *SoundPatch(const char *name) {
  lumpnum_t lump = W_CheckNumForName(name);
  if (lump == LUMPERROR) lump = W_GetNumForName("MISSING");
  if (rendermode != render_soft && rendermode != render_none)
    return static_cast<patch_t *>(W_CachePatchNum(lump, ZT_STATIC));
  void *data = W_CacheLumpNum(lump, ZT_STATIC);
  if (!data || !ViewPatch(data, W_LumpLength(lump)).AllColumnsSound()) {
    lump = W_GetNumForName("MISSING");
    data = W_CacheLumpNum(lump, ZT_STATIC);
  }
  return static_cast<patch_t *>(data);
}

int libd_cachePatch(lua_State *L) {
  RequireDrawing(L);
  const char *name = CheckLumpName(L, 1);
  LUA_PushUserdata(L, SoundPatch(name), META_PATCH);
  return 1;
}

// Whole screen units to fixed point, in 64 bits and kept inside 32: a
// picture far off screen stays far off screen.
fixed_t UnitsToFixed(INT32 v) {
  const INT64 f = static_cast<INT64>(v) * FRACUNIT;
  if (f > INT32_MAX) return INT32_MAX;
  if (f < INT32_MIN) return INT32_MIN;
  return static_cast<fixed_t>(f);
}

int libd_draw(lua_State *L) {
  RequireDrawing(L);
  const INT32 x = CheckInt(L, 1);
  const INT32 y = CheckInt(L, 2);
  patch_t *patch = CheckPatch(L, 3);
  const INT32 flags = OptFlags(L, 4, 0);
  CheckColormap(L, 5);
  V_DrawFixedPatch(UnitsToFixed(x), UnitsToFixed(y), FRACUNIT, flags, patch, nullptr);
  return 0;
}

int libd_drawScaled(lua_State *L) {
  RequireDrawing(L);
  const fixed_t x = CheckInt(L, 1);
  const fixed_t y = CheckInt(L, 2);
  const fixed_t scale = CheckInt(L, 3);
  patch_t *patch = CheckPatch(L, 4);
  const INT32 flags = OptFlags(L, 5, 0);
  CheckColormap(L, 6);
  if (scale <= 0) return 0;
  V_DrawFixedPatch(x, y, scale, flags, patch, nullptr);
  return 0;
}

int libd_drawNum(lua_State *L) {
  RequireDrawing(L);
  const INT32 x = CheckInt(L, 1);
  const INT32 y = CheckInt(L, 2);
  const INT32 number = CheckInt(L, 3);
  V_DrawTallNum(x, y, OptFlags(L, 4, 0), number);
  return 0;
}

int libd_drawPaddedNum(lua_State *L) {
  RequireDrawing(L);
  const INT32 x = CheckInt(L, 1);
  const INT32 y = CheckInt(L, 2);
  const INT32 number = CheckInt(L, 3);
  const INT32 digits = OptInt(L, 4, 2);
  const INT32 flags = OptFlags(L, 5, 0);
  if (digits < 1 || digits > PADDED_MAXDIGITS)
    return luaL_error(L, "drawPaddedNum digits %d is out of range (1 to %d).", digits, PADDED_MAXDIGITS);
  // The engine draws the magnitude, INT32_MIN's included.
  V_DrawPaddedTallNum(x, y, flags, number, digits);
  return 0;
}

int libd_drawFill(lua_State *L) {
  const INT32 x = OptInt(L, 1, 0);
  const INT32 y = OptInt(L, 2, 0);
  const INT32 w = OptInt(L, 3, BASEVIDWIDTH);
  const INT32 h = OptInt(L, 4, BASEVIDHEIGHT);
  const INT32 c = OptInt(L, 5, 31);
  RequireDrawing(L);
  V_DrawFill(x, y, w, h, c);
  return 0;
}

int libd_drawString(lua_State *L) {
  const INT32 x = CheckInt(L, 1);
  const INT32 y = CheckInt(L, 2);
  const char *text = luaL_checkstring(L, 3);
  const INT32 flags = OptFlags(L, 4, V_ALLOWLOWERCASE);
  const int align = luaL_checkoption(L, 5, "left", _align_opt);
  RequireDrawing(L);
  switch (align) {
    case 0: V_DrawString(x, y, flags, text); break;
    case 1: V_DrawCenteredString(x, y, flags, text); break;
    case 2: V_DrawRightAlignedString(x, y, flags, text); break;
    default: V_DrawStringAtFixed(x, y, flags, text); break;
  }
  return 0;
}

int libd_stringWidth(lua_State *L) {
  const char *text = luaL_checkstring(L, 1);
  const INT32 flags = OptInt(L, 2, V_ALLOWLOWERCASE);
  RequireDrawing(L);
  lua_pushinteger(L, V_StringWidth(text, flags));
  return 1;
}

const luaL_Reg lib_draw[] = {
    {"patchExists", libd_patchExists}, {"cachePatch", libd_cachePatch},     {"draw", libd_draw},
    {"drawScaled", libd_drawScaled},   {"drawNum", libd_drawNum},           {"drawPaddedNum", libd_drawPaddedNum},
    {"drawFill", libd_drawFill},       {"drawString", libd_drawString},     {"stringWidth", libd_stringWidth},
    {nullptr, nullptr},
};

const luaL_Reg lib_hud[] = {
    {"enable", lib_hudenable}, {"disable", lib_huddisable}, {"add", lib_hudadd}, {nullptr, nullptr}};

// ---- The runners

struct RunArgs {
  int list;
  player_t *player;
};

// Runs the drawers of one list. The list's length is read once, so a
// drawer added by a drawer first runs next frame; each drawer is its own
// budgeted call, and a failing one is reported and skipped.
int RunDrawers(lua_State *L) {
  const auto *args = static_cast<const RunArgs *>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  lua_getfield(L, LUA_REGISTRYINDEX, REG_HUD);
  lua_rawgeti(L, 1, args->list);
  lua_rawgeti(L, 1, HUD_LIB);
  const int nargs = args->player ? 2 : 1;
  if (args->player) LUA_PushUserdata(L, args->player, META_PLAYER);
  const int count = static_cast<int>(lua_objlen(L, 2));
  for (int i = 1; i <= count; i++) {
    lua_rawgeti(L, 2, i);
    for (int a = 0; a < nargs; a++) lua_pushvalue(L, 3 + a);
    LUA_Call(L, nargs, 0);
  }
  lua_settop(L, 0);
  // A bounded step of the collector, not a full cycle: a full one costs in
  // proportion to the whole script heap every frame, while the drawers'
  // garbage is a few kilobytes that steps like this one keep up with.
  lua_gc(L, LUA_GCSTEP, GC_STEP_KB);
  return 0;
}

void RunList(int list, UINT8 bit, player_t *player) {
  if (!gL || !(hudAvailable & bit)) return;
  RunArgs args{list, player};
  hud_running = true;
  LUA_Guarded(RunDrawers, &args);
  hud_running = false;
}

}  // namespace

void LUA_HudLib(lua_State *L) {
  hud_enabled[0] = hud_enabled[1] = hud_enabled[2] = 0xFF;
  hudAvailable = 0;
  lua_newtable(L);
  lua_newtable(L);
  for (const luaL_Reg *reg = lib_draw; reg->name; reg++) {
    lua_pushcfunction(L, reg->func);
    lua_setfield(L, -2, reg->name);
  }
  lua_rawseti(L, -2, HUD_LIB);
  lua_newtable(L);
  lua_rawseti(L, -2, HUD_GAME);
  lua_newtable(L);
  lua_rawseti(L, -2, HUD_SCORES);
  lua_setfield(L, LUA_REGISTRYINDEX, REG_HUD);

  LUA_NewBoxMeta(L, META_HUDINFO, hudinfo_get, hudinfo_set, hudinfo_num);
  LUA_NewTableGlobal(L, "hudinfo", lib_getHudInfo, nullptr, lib_hudinfolen);
  LUA_NewBoxMeta(L, META_PATCH, patch_get, patch_set, nullptr);

  lua_newtable(L);
  for (const luaL_Reg *reg = lib_hud; reg->name; reg++) {
    lua_pushcfunction(L, reg->func);
    lua_setfield(L, -2, reg->name);
  }
  lua_setglobal(L, "hud");
}

boolean LUA_HudEnabled(INT32 item) {
  if (!gL || item < 0 || item >= 24) return true;
  return (hud_enabled[item / 8] >> (item % 8)) & 1;
}

void LUAh_GameHUD(player_t *player) {
  if (!player) return;
  RunList(HUD_GAME, 1, player);
}

void LUAh_ScoresHUD() { RunList(HUD_SCORES, 2, nullptr); }
