// Stand-ins for the KDF reader and the Lua bindings.
#include "lua_script.h"

// No Lua state exists yet, so no script value can refer to the block.
void LUA_InvalidateUserdata(void *data) {}

#include "console.h"

void COM_Lua_f() { CONS_Printf("Lua commands are not yet available\n"); }
void LUA_CVarChanged(const char *) {}

#include "kdf_main.h"

// No script host or KDF reader yet: the lumps of an added file are not run.
void LUA_LoadLump(UINT16, UINT16) {}
void KDF_LoadLumpPwad(UINT16, UINT16) {}

// No Lua state: no action is replaced, no hook overrides.
boolean LUA_CallAction(const char *, mobj_t *) { return false; }
boolean LUAh_MobjHook(mobj_t *, mobjhookenum_t) { return false; }
// No KDF reader yet: lumps run as KDF do nothing, and number expressions
// read as 0 until it lands.
void KDF_LoadLump(INT32) {}
INT32 get_number(const char *) {
  CONS_Alert(CONS_WARNING, "KDF number expressions are not yet available\n");
  return 0;
}

// No scripts, no hooks.
void LUAh_ThinkFrame() {}
void LUAh_MapLoad() {}
void LUA_InvalidateLevel() {}


void KDF_Check() {}
// No collision hooks exist until the Lua bindings land.
UINT8 LUAh_MobjCollide(mobj_t *, mobj_t *) { return 0; }
UINT8 LUAh_MobjMoveCollide(mobj_t *, mobj_t *) { return 0; }

// No hooks: no script changes maps or drives the bot.
void LUAh_MapChange() {}
boolean LUAh_BotTiccmd(player_t *, ticcmd_t *) { return false; }
boolean LUAh_BotAI(mobj_t *, mobj_t *, ticcmd_t *) { return false; }
