// The base data set's first level loads into the records, with its wall
// textures and flats found and its colour and translucency tables read.
#include <gtest/gtest.h>

#include <string>

#include "g_game.h"
#include "i_video.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_state.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

TEST(LevelDataSet, FirstLevelLoadsWithItsTexturesAndFlats) {
  Z_Init();
  const std::string dir = std::string(QVR2_TEST_BINARY_DIR) + "/data/";
  ASSERT_NE(W_LoadWadFile((dir + "qvr2.wad").c_str()), LUMP_ABSENT);
  ASSERT_NE(W_LoadWadFile((dir + "zones.dta").c_str()), LUMP_ABSENT);
  rendermode = render_soft;
  V_SetPaletteLump("PLAYPAL");
  R_LoadTextures();
  R_InitColormaps();
  R_InitTranslationTables();
  gamemap = 1;
  P_AllocMapHeader(0);
  ASSERT_TRUE(P_SetupLevel(false));

  EXPECT_GT(numsectors, 0);
  EXPECT_GT(numlines, 0);
  EXPECT_GT(numsubsectors, 0);
  const lumpnum_t redflr = W_CheckNumForName("REDFLR");
  for (size_t i = 0; i < numlevelflats; i++) {
    EXPECT_NE(levelflats[i].lumpnum, LUMPERROR) << levelflats[i].name;
    EXPECT_NE(levelflats[i].lumpnum, redflr) << levelflats[i].name;
  }
  const INT32 redwall = R_CheckTextureNumForName("REDWALL");
  for (INT32 i = 0; i < numsides; i++) {
    for (INT32 t : {sides[i].toptexture, sides[i].midtexture, sides[i].bottomtexture}) {
      EXPECT_GE(t, 0);
      EXPECT_LT(t, numtextures);
      if (t > 0) EXPECT_NE(t, redwall) << "side " << i;
    }
  }
  for (INT32 i = 0; i < numsubsectors; i++) EXPECT_NE(subsectors[i].sector, nullptr);
  // Every wall texture the level uses composes.
  for (INT32 i = 0; i < numsides; i++)
    if (sides[i].midtexture > 0) EXPECT_NE(R_GetColumn(sides[i].midtexture, 0), nullptr);
}

}  // namespace
