// Writing a function prototype in the precompiled-chunk layout.
#pragma once

#include "lobject.h"

// Size of the chunk header.
inline constexpr int LUAC_HEADERSIZE = 12;
inline constexpr int LUAC_VERSION = 0x51;
inline constexpr int LUAC_FORMAT = 0;

// Fills h with the 12-byte header.
void luaU_header(char *h);
int luaU_dump(lua_State *L, const Proto *f, lua_Writer w, void *data, int strip);
