// The geometry loader's working interface: the map lumps as byte ranges, and
// a load that reports a fatal problem instead of stopping, so that the level
// start, the tests and the fuzzer share one path.
#pragma once

#include <span>
#include <string>

#include "qtypes.h"
#include "r_defs.h"
#include "w_wad.h"

struct maplumps_t {
  std::span<const UINT8> things, linedefs, sidedefs, vertexes, segs, ssectors, nodes, sectors, reject;
  std::span<const UINT8> blockmap;  // empty when the lump is absent, misnamed or too long
  lumpnum_t sidedefslump = LUMPERROR;  // for the side loader's messages and lookups
};

// What stopped a load: a corrupt map, or one of the plain fatal errors
// (an empty lump, too many flats).
struct maploaderror_t {
  bool corrupt = false;
  std::string text;
};

// Loads vertices through P_GroupLines into the level arrays. The arrays are
// level memory; on failure what was loaded stays until the next level start.
bool P_LoadMapGeometry(const maplumps_t &lumps, maploaderror_t *error);

// Reads the map lumps that follow a marker and loads them; stops the
// program with the loader's message when the map cannot be used.
void P_LoadLevelGeometry(lumpnum_t marker);


// Adds a flat to a list of at most 255 names; SIZE_MAX when the list is full.
size_t P_AddLevelFlatChecked(const char *flatname, levelflat_t *levelflat);
