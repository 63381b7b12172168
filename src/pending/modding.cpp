// Stand-ins for the KDF reader's later blocks and the Lua bindings.
#include "lua_script.h"

// No Lua state exists yet, so no script value can refer to the block.
void LUA_InvalidateUserdata(void *data) {}

#include "console.h"

void COM_Lua_f() { CONS_Printf("Lua commands are not yet available\n"); }
void LUA_CVarChanged(const char *) {}

// No script host yet: the script lumps of an added file are not run.
void LUA_LoadLump(UINT16, UINT16) {}

// No Lua state: no action is replaced, no hook overrides.
boolean LUA_CallAction(const char *, mobj_t *) { return false; }
boolean LUAh_MobjHook(mobj_t *, mobjhookenum_t) { return false; }
// No script registers actions yet: states keep to the built-in ones.
boolean LUA_SetLuaAction(state_t *, const char *) { return false; }

// No scripts, no hooks.
void LUAh_ThinkFrame() {}
void LUAh_MapLoad() {}
void LUA_InvalidateLevel() {}

// No collision hooks exist until the Lua bindings land.
UINT8 LUAh_MobjCollide(mobj_t *, mobj_t *) { return 0; }
UINT8 LUAh_MobjMoveCollide(mobj_t *, mobj_t *) { return 0; }

// ---- No Lua state: a script net command is dropped with a warning, and
// there are no MapChange hooks.
void Got_Luacmd(UINT8 **p, const UINT8 *end, INT32) {
  CONS_Alert(CONS_WARNING, "Lua net commands are not yet available\n");
  *p = const_cast<UINT8 *>(end);
}
void LUAh_MapChange() {}
// ---- The join hook and player invalidation (until the script host lands).
void LUAh_PlayerJoin(INT32) {}
void LUA_InvalidatePlayer(player_t *) {}
// No hooks: no script drives the bot.
boolean LUAh_BotTiccmd(player_t *, ticcmd_t *) { return false; }
boolean LUAh_BotAI(mobj_t *, mobj_t *, ticcmd_t *) { return false; }
// No hooks: hits, deaths and touches follow the built-in rules.
UINT8 LUAh_ShouldDamage(mobj_t *, mobj_t *, mobj_t *, INT32) { return 0; }
boolean LUAh_MobjDamage(mobj_t *, mobj_t *, mobj_t *, INT32) { return false; }
boolean LUAh_MobjDeath(mobj_t *, mobj_t *, mobj_t *) { return false; }
boolean LUAh_TouchSpecial(mobj_t *, mobj_t *) { return false; }
// No hooks: a script-hook executor line does nothing.
boolean LUAh_LinedefExecute(line_t *, mobj_t *) { return false; }
// ---- The script part of the world archive (until the script host lands):
// without a Lua state it holds a zero field count for each player in the
// game and the end of the object records; the reader accepts only that.
#include "g_game.h"
#include "m_cursor.h"
void LUA_Archive(ByteWriter &w) {
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) w.u16(0);
  w.s32(-1);
}
boolean LUA_UnArchive(ByteReader &r) {
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && r.u16() != 0) return false;
  return r.s32() == -1 && r.ok();
}
