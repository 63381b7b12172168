// The KDF definition reader.
#pragma once

#include "qtypes.h"

// Runs a lump as KDF text.
void KDF_LoadLumpPwad(UINT16 wad, UINT16 lump);

// Runs the base game's unlockables, condition sets and emblems (the
// "UNLOCKS" lump of the first main file), once its digest was checked.
void KDF_LoadBaseGameUnlocks();

// Runs a lump as KDF text, by its combined lump number.
void KDF_LoadLump(INT32 lumpnum);

// The value of a KDF number expression (names of constants, object types,
// states and sounds, and arithmetic on them).
INT32 get_number(const char *word);

// Start-up hook of the KDF reader.
void KDF_Check();

// Called once by start-up when the command buffer exists: runs the EXECCFG
// files that the start-up files asked for. From then on files count as added
// at run time.
void KDF_RunStartupCommands();
