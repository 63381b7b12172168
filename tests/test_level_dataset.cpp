// The base data set's levels load into the records through the level start,
// with their wall textures and flats found; the first level's things are a
// playable set, each standing clear of the walls with room overhead.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "level_harness.h"
#include "p_setup.h"
#include "r_data.h"
#include "w_wad.h"
#include "geometry_level.h"
#include "info.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "r_geometry.h"
#include "r_state.h"

namespace {

const std::string DATA_DIR = std::string(QVR2_TEST_BINARY_DIR) + "/data/";

class LevelDataSet : public ::testing::TestWithParam<INT16> {};

TEST_P(LevelDataSet, LoadsWithItsTexturesAndFlats) {
  ASSERT_TRUE(levelharness::LoadLevel(DATA_DIR, GetParam()));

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
  // Player 1 has a start.
  bool start = false;
  for (size_t i = 0; i < nummapthings; i++) start |= mapthings[i].type == 1;
  EXPECT_TRUE(start);
}

INSTANTIATE_TEST_SUITE_P(Maps, LevelDataSet, ::testing::Values(INT16{1}, geomlevel::MAP));

// The object type a map thing makes, or null (player starts and the like).
const mobjinfo_t *TypeOf(const mapthing_t &mt) {
  for (INT32 t = 0; t < NUMMOBJTYPES; t++)
    if (mobjinfo[t].editornum == mt.type) return &mobjinfo[t];
  return nullptr;
}

TEST(LevelDataSetThings, FirstLevelHasMonitorsASpringAndEnemies) {
  ASSERT_TRUE(levelharness::LoadLevel(DATA_DIR, 1));
  INT32 monitors = 0, springs = 0, enemies = 0, rings = 0;
  for (size_t i = 0; i < nummapthings; i++) {
    const mobjinfo_t *info = TypeOf(mapthings[i]);
    if (!info) continue;
    monitors += (info->flags & MF_MONITOR) != 0;
    springs += (info->flags & MF_SPRING) != 0;
    enemies += (info->flags & MF_ENEMY) != 0;
    rings += &mobjinfo[MT_RING] == info;
  }
  EXPECT_GE(monitors, 2);
  EXPECT_GE(springs, 1);
  EXPECT_GE(enemies, 2);
  EXPECT_GT(rings, 0);
}

TEST(LevelDataSetThings, FirstLevelThingsStandClearOfWallsWithRoomOverhead) {
  ASSERT_TRUE(levelharness::LoadLevel(DATA_DIR, 1));
  for (size_t i = 0; i < nummapthings; i++) {
    const mapthing_t &mt = mapthings[i];
    const mobjinfo_t *info = TypeOf(mt);
    // Player starts stand for a player's body.
    if (!info && mt.type >= 1 && mt.type <= 4) info = &mobjinfo[MT_PLAYER];
    SCOPED_TRACE("thing " + std::to_string(i) + " of type " + std::to_string(mt.type));
    ASSERT_NE(info, nullptr);
    const fixed_t x = mt.x * FRACUNIT, y = mt.y * FRACUNIT;
    const sector_t *sec = R_PointInSubsector(x, y)->sector;
    // Its box lies in its own sector: no line, wall or step, crosses it.
    fixed_t box[4];
    box[BOXTOP] = y + info->radius;
    box[BOXBOTTOM] = y - info->radius;
    box[BOXLEFT] = x - info->radius;
    box[BOXRIGHT] = x + info->radius;
    for (INT32 l = 0; l < numlines; l++) {
      const line_t &ld = lines[l];
      if (ld.bbox[BOXLEFT] >= box[BOXRIGHT] || box[BOXLEFT] >= ld.bbox[BOXRIGHT] ||
          ld.bbox[BOXBOTTOM] >= box[BOXTOP] || box[BOXBOTTOM] >= ld.bbox[BOXTOP])
        continue;
      EXPECT_NE(P_BoxOnLineSide(box, &lines[l]), -1) << "line " << l;
    }
    // Its height, raised by the thing's height option, fits under the
    // ceiling.
    const fixed_t raise = static_cast<fixed_t>(mt.options >> 4) * FRACUNIT;
    EXPECT_LE(sec->floorheight + raise + info->height, sec->ceilingheight);
  }
}

}  // namespace
