// Stand-ins for the KDF reader and the Lua bindings.
#include "lua_script.h"

// No Lua state exists yet, so no script value can refer to the block.
void LUA_InvalidateUserdata(void *data) {}

#include "console.h"

void COM_Lua_f() { CONS_Printf("Lua commands are not yet available\n"); }
void LUA_CVarChanged(const char *) {}
