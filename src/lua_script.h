// The Lua bindings as seen by the rest of the engine.
#pragma once

#include "qtypes.h"

// Makes any Lua value bound to this address invalid; called for every freed zone block.
void LUA_InvalidateUserdata(void *data);

// Handler of the console commands that scripts add.
void COM_Lua_f();
// Records the name of the variable that just changed (for the script callback).
void LUA_CVarChanged(const char *name);

// Runs one script lump, creating the Lua state on first use.
void LUA_LoadLump(UINT16 wad, UINT16 lump);
