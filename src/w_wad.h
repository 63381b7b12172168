// WAD lump files: loading, lookup and caching of lumps.
#pragma once

#include "qtypes.h"

// File number in the high 16 bits, lump index in the low 16 bits.
using lumpnum_t = INT32;
inline constexpr lumpnum_t LUMPERROR = -1;

lumpnum_t W_CheckNumForName(const char *name);
// Closes every lump file, newest first.
void W_Shutdown();
