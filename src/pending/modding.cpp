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
