// The KDF definition reader.
#pragma once

#include "qtypes.h"

// Runs a lump as KDF text.
void KDF_LoadLumpPwad(UINT16 wad, UINT16 lump);
