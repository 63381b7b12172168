// Shared between the lump-file module's own source files: the name index
// of the lookups, their cache of recent names, and the path buffer of the
// file being opened.
#pragma once

#include "w_wad.h"

// The name index of a file: nameorder holds the lump indices ordered by
// name (then by index), and namehash is an open-addressed table from a name
// to the start of its run in that order. A bucket holds the run start + 1
// in its low 16 bits (0: empty) and 16 more bits of the name's hash, so
// that most misses need no name compare; namehashmask is the table's size
// less one. Keeps lookups in files of tens of thousands of lumps from
// scanning the directory.
void W_BuildNameIndex(wadfile_t *wad);
void W_FreeNameIndex(wadfile_t *wad);

// The names looked up last across files, and the slot written last.
struct lumpnum_cache_t {
  char lumpname[8];
  lumpnum_t lumpnum;
};
extern lumpnum_cache_t lumpnumcache[64];
extern UINT16 lumpnumcacheindex;
// Forgets the names looked up (the files changed).
void W_ClearNameCache();

// The path of the file being opened or checked.
extern char filenamebuf[MAX_WADPATH];
