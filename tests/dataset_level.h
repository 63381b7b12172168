// Loads a level of the base data set (built into the build tree by the
// data set builder) through the level start, as the game does: the main
// data files once per program, then P_SetupLevel for the map asked for.
//
//   ASSERT_TRUE(datasetlevel::Load(dir, 1));   // dir ends with '/'
//
// Each call starts the level again from its lumps. Objects spawned by the
// caller live in level memory and go with the next load; a caller that ran
// position checks ends them (P_MapEnd) before loading again.
#pragma once

#include <string>

#include "g_game.h"
#include "i_video.h"
#include "p_setup.h"
#include "r_data.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace datasetlevel {

// The main data file and the level file, with the textures, colour maps
// and translation tables the level loader reads.
inline bool LoadDataFiles(const std::string &dir) {
  static const bool loaded = [&dir] {
    Z_Init();
    if (W_LoadWadFile((dir + "qvr2.wad").c_str()) == LUMP_ABSENT) return false;
    if (W_LoadWadFile((dir + "zones.dta").c_str()) == LUMP_ABSENT) return false;
    rendermode = render_soft;
    V_SetPaletteLump("PLAYPAL");
    R_LoadTextures();
    R_InitColormaps();
    R_InitTranslationTables();
    return true;
  }();
  return loaded;
}

// Starts map number `map` with a default header when it has none.
inline bool Load(const std::string &dir, INT16 map) {
  if (!LoadDataFiles(dir)) return false;
  gamemap = map;
  if (!mapheaderinfo[map - 1]) P_AllocMapHeader(map - 1);
  return P_SetupLevel(false);
}

}  // namespace datasetlevel
