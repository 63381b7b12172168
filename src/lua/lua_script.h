// The Lua bindings as seen by the rest of the engine.
#pragma once

#include "qtypes.h"

// Makes any Lua value bound to this address invalid; called for every freed zone block.
void LUA_InvalidateUserdata(void *data);

// Handler of the console commands that scripts add.
void COM_Lua_f();
// Records the name of the variable that just changed (for the script callback).
void LUA_CVarChanged(const char *name);
struct consvar_t;
// Scripts load while the program starts, before the engine has registered
// all of its own commands and variables. A script variable in the way of
// an engine variable (same name or net id) is unlinked with a warning;
// false when the variable is not a script's.
boolean LUA_GiveWayToEngine(consvar_t *var);

// Runs one script lump, creating the Lua state on first use.
void LUA_LoadLump(UINT16 wad, UINT16 lump);

struct mobj_t;
// Offers a built-in action to a Lua replacement of the same name; true when
// one ran (the built-in then does nothing).
boolean LUA_CallAction(const char *action, mobj_t *actor);

// Hook kinds raised for objects, by their place in the hook name list.
enum mobjhookenum_t : INT32 {
  hook_MobjSpawn = 5,
  hook_MobjFuse = 9,
  hook_MobjThinker = 10,
  hook_BossThinker = 11,
  hook_BossDeath = 15,
  hook_MobjRemoved = 16,
};
// Runs the Lua hooks of that kind for the object; true when one asked to
// override the built-in handling.
boolean LUAh_MobjHook(mobj_t *mo, mobjhookenum_t which);

// Hook run after all thinkers of a tic.
void LUAh_ThinkFrame();
// Hook run at the end of loading a level.
void LUAh_MapLoad();
struct line_t;
// Runs the LinedefExecute hook named by the line's text; true when one ran.
boolean LUAh_LinedefExecute(line_t *line, mobj_t *mo);
// Makes every script value bound to the level's records invalid.
void LUA_InvalidateLevel();
// Makes every script value bound to a map thing invalid (the array moves).
void LUA_InvalidateMapthings();

// Collision hooks: 0 none decided, 1 block, 2 pass.
UINT8 LUAh_MobjCollide(mobj_t *thing, mobj_t *mover);
UINT8 LUAh_MobjMoveCollide(mobj_t *mover, mobj_t *thing);

// Handler of net command 21: a script's console command run for a player.
void Got_Luacmd(UINT8 **p, const UINT8 *end, INT32 playernum);
// The MapChange hooks, run before a new level loads.
void LUAh_MapChange();
// The value of a KDF number expression, evaluated in a state of its own that
// knows only the named constants; 0 after a warning for a bad expression.
INT32 LUA_EvalMath(const char *expression);

struct state_t;
// Gives the state the script action of that name when a script registered
// one; false when none is registered (the state is then left as it was).
boolean LUA_SetLuaAction(state_t *state, const char *actionname);
struct player_t;
// Hook run when a player joins the game.
void LUAh_PlayerJoin(INT32 playernum);
// Makes every script value bound to the player invalid.
void LUA_InvalidatePlayer(player_t *player);
struct ticcmd_t;
// Bot hooks: true when a script built the bot's ticcmd / answered for the
// bot's skin (and passed its keys on).
boolean LUAh_BotTiccmd(player_t *bot, ticcmd_t *cmd);
boolean LUAh_BotAI(mobj_t *leader, mobj_t *follower, ticcmd_t *cmd);
// Damage, death and touch hooks. ShouldDamage: 1 forces the hit, 2 refuses
// it, anything else leaves the rules alone; the others answer true when a
// script took the event over.
UINT8 LUAh_ShouldDamage(mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage);
boolean LUAh_MobjDamage(mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage);
boolean LUAh_MobjDeath(mobj_t *target, mobj_t *inflictor, mobj_t *source);
boolean LUAh_TouchSpecial(mobj_t *special, mobj_t *toucher);

class ByteReader;
class ByteWriter;
// The script part of the world archive: the fields scripts added to
// players and objects and what their NetVars hooks keep in step.
void LUA_Archive(ByteWriter &w);
// False when the part is malformed.
boolean LUA_UnArchive(ByteReader &r);

// HUD items scripts can hide, by number: the status overlay's 0 to 11 and
// the score table's 12 to 15. True when no script state exists.
boolean LUA_HudEnabled(INT32 item);
enum hudenable_t : INT32 {
  hud_stagetitle, hud_textspectator, hud_score, hud_time, hud_rings, hud_lives, hud_zelkinlink, hud_zelkindrill,
  hud_zelkinrings, hud_zelkinscore, hud_zelkintime, hud_zelkinrecords, hud_rankings, hud_coopemeralds, hud_tokens,
  hud_tabemblems
};
// Runs the scripts' HUD drawers: those of the status overlay for the player
// whose view is drawn, and those of the score table.
void LUAh_GameHUD(player_t *player);
void LUAh_ScoresHUD();
