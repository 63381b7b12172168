// Sprites and masked walls on the base data set: the gallery of the proving
// ground as golden pictures (one view and split screen), a translucent
// fence against its translucency table, the vissprite pool at its limit,
// the draw distance, rotations and mirroring, and the sort order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cvar.h"
#include "golden_png.h"
#include "d_player.h"
#include "g_game.h"
#include "level_harness.h"
#include "m_screenshot.h"
#include "p_mobj.h"
#include "r_data.h"
#include "r_masked.h"
#include "r_things.h"
#include "render_level.h"

namespace {

using renderharness::Frame;
using renderharness::Viewpoint;

const std::string &DataDir() {
  static const std::string dir = std::string(QVR2_TEST_BINARY_DIR) + "/data/";
  return dir;
}

class SpriteRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!renderharness::Start(DataDir(), &error)) GTEST_SKIP() << error;
    ASSERT_TRUE(renderharness::LoadMap(renderlevel::MAP, DataDir(), &error)) << error;
    renderharness::SetScreen(320, 200);
    cv_drawdist.value = 0;
    cv_drawdist_precip.value = 0;
  }
  void TearDown() override {
    for (player_t &p : players) p.mo = nullptr;
  }
};

using goldenpng::ReadIndexedPng;

// Compares a frame with tests/golden/render_<name>.png (written anew when
// QVR2_UPDATE_GOLDENS is set).
void ExpectGolden(const Frame &frame, const std::string &name) {
  const auto *palette = static_cast<const UINT8 *>(W_CacheLumpName("PLAYPAL", ZT_STATIC));
  const std::string path = std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/render_" + name + ".png";
  if (std::getenv("QVR2_UPDATE_GOLDENS")) ASSERT_TRUE(M_SavePNG(path.c_str(), frame.data(), vid.width, vid.height, palette));
  INT32 w = 0, h = 0;
  std::vector<UINT8> golden;
  ASSERT_TRUE(ReadIndexedPng(path, &w, &h, &golden)) << "missing golden picture " << path;
  ASSERT_EQ(w, vid.width);
  ASSERT_EQ(h, vid.height);
  size_t differ = 0;
  for (size_t i = 0; i < frame.size(); i++) differ += frame[i] != golden[i];
  EXPECT_EQ(differ, 0u) << name << " differs from " << path;
}

TEST_F(SpriteRenderTest, GalleryMatchesItsGoldenPictures) {
  for (const Viewpoint &vp : renderlevel::GALLERY_VIEWS) {
    renderharness::Render(vp);
    ExpectGolden(renderharness::Render(vp), vp.name);
  }
  // Split screen: the two views of the fences from either side.
  renderharness::SetScreen(320, 200, true);
  const Viewpoint &second = renderlevel::GALLERY_VIEWS[1];
  renderharness::Render(renderlevel::GALLERY_VIEWS[0], 0, 0, &second);
  ExpectGolden(renderharness::Render(renderlevel::GALLERY_VIEWS[0], 0, 0, &second), "gallery_split");
}

// The solid 3D floor of the gallery's east room, made by the level's own
// special, with its sides, planes and the ring on its top.
TEST_F(SpriteRenderTest, ThreeDFloorSidesAndTopMatchTheirGoldenPictures) {
  sector_t *target = R_PointInSubsector(13400 * FRACUNIT, -5500 * FRACUNIT)->sector;
  sector_t *control = R_PointInSubsector(14032 * FRACUNIT, -5968 * FRACUNIT)->sector;
  line_t *master = nullptr;
  for (INT32 i = 0; i < numlines; i++)
    if (lines[i].special == 100) master = &lines[i];
  ASSERT_NE(master, nullptr);
  const ffloor_t *ff = target->ffloors;
  ASSERT_NE(ff, nullptr);
  EXPECT_EQ(ff->next, nullptr);
  EXPECT_EQ(ff->controlsec, control - sectors);
  EXPECT_EQ(ff->masterline, master);
  EXPECT_EQ(ff->flags & (FOF_EXISTS | FOF_SOLID | FOF_RENDERALL | FOF_CUTLEVEL),
            UINT32{FOF_EXISTS | FOF_SOLID | FOF_RENDERALL | FOF_CUTLEVEL});
  for (const Viewpoint &vp : renderlevel::BLOCK_VIEWS) {
    renderharness::Render(vp);
    ExpectGolden(renderharness::Render(vp), vp.name);
  }
}

TEST_F(SpriteRenderTest, GalleryObjectsAreProjected) {
  renderharness::Render(renderlevel::GALLERY_VIEWS[0]);
  INT32 rings = 0, creepers = 0;
  for (UINT32 i = 0; i < visspritecount; i++) {
    const vissprite_t *v = R_GetVisSprite(i);
    ASSERT_NE(v->mobj, nullptr);
    rings += v->mobj->type == MT_RING;
    creepers += v->mobj->type == MT_BLUECREEPER;
    EXPECT_LE(v->x1, v->x2);
    EXPECT_GE(v->x1, 0);
    EXPECT_LT(v->x2, viewwidth);
  }
  EXPECT_GE(rings, 2);
  EXPECT_GE(creepers, 2);
}

// The fence of special 904 drawn through table 5 equals, pixel by pixel,
// the table applied to the opaque fence over what lies behind it, and its
// gaps stay see-through: those of the one-patch fence (holes between
// posts) and those of the composed grate (the transparent colour). Full
// light makes the translucent and the opaque drawers use the same light.
TEST_F(SpriteRenderTest, TranslucentFenceEqualsTheTableLookup) {
  const Viewpoint vp{"close", 12550, -5620, 41, 90, 0};
  R_PointInSubsector(12550 * FRACUNIT, -5600 * FRACUNIT)->sector->lightlevel = 255;
  sector_t *far = R_PointInSubsector(12550 * FRACUNIT, -5400 * FRACUNIT)->sector;
  far->lightlevel = 255;
  line_t *fence = nullptr;
  for (INT32 i = 0; i < numlines; i++)
    if (lines[i].special == 904) fence = &lines[i];
  ASSERT_NE(fence, nullptr);
  side_t &front = sides[fence->sidenum[0]];
  side_t &back = sides[fence->sidenum[1]];
  const INT32 fencetexture = front.midtexture;

  for (const char *name : {"FENCE", "GRATE"}) {
    SCOPED_TRACE(name);
    const INT32 texture = R_TextureNumForName(name);
    front.midtexture = back.midtexture = texture;
    const Frame translucent = renderharness::Render(vp);
    fence->special = 0;
    const Frame opaque = renderharness::Render(vp);
    front.midtexture = back.midtexture = 0;
    const Frame behind = renderharness::Render(vp);
    // The gaps: where the opaque fence shows what lies behind it whatever
    // that is (the far side drawn darker changes it).
    far->lightlevel = 96;
    front.midtexture = back.midtexture = texture;
    const Frame opaquedark = renderharness::Render(vp);
    front.midtexture = back.midtexture = 0;
    const Frame behinddark = renderharness::Render(vp);
    far->lightlevel = 255;
    front.midtexture = back.midtexture = texture;
    fence->special = 904;

    const UINT8 *table = transtables + 4 * TRANSTABLESIZE;
    size_t fencepixels = 0, gappixels = 0, wrong = 0, blendedgaps = 0;
    for (size_t i = 0; i < translucent.size(); i++) {
      if (opaque[i] == behind[i]) {
        if (opaquedark[i] == behinddark[i] && behinddark[i] != behind[i]) {
          gappixels++;
          blendedgaps += translucent[i] != behind[i];
        } else {
          wrong += translucent[i] != behind[i] && translucent[i] != table[opaque[i] * 256 + behind[i]];
        }
        continue;
      }
      fencepixels++;
      wrong += translucent[i] != table[opaque[i] * 256 + behind[i]];
    }
    EXPECT_GT(fencepixels, 500u);
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(gappixels, 0u);
    EXPECT_EQ(blendedgaps, 0u) << "the gaps stay see-through";
  }
  front.midtexture = back.midtexture = fencetexture;
}

// 2100 rings in view: the pool stops at 2048, the rest go to the overflow
// record, and the frame still draws.
TEST_F(SpriteRenderTest, AFullPoolStillDrawsTheFrame) {
  for (INT32 i = 0; i < 30; i++)
    for (INT32 j = 0; j < 70; j++) levelharness::Spawn(MT_RING, 700 + 10 * i, 209 + 5 * j);
  const Viewpoint vp{"crowd", 512, 384, 41, 0, 0};
  const Frame frame = renderharness::Render(vp);
  EXPECT_EQ(visspritecount, static_cast<UINT32>(MAXVISSPRITES));
  EXPECT_GT(objectsdrawn, MAXVISSPRITES);
  EXPECT_EQ(frame.size(), static_cast<size_t>(vid.width) * vid.height);
}

// The draw distance counts from the display player's body: a ring at
// exactly the limit is drawn, one unit further is not; in split screen the
// second player's body counts too.
TEST_F(SpriteRenderTest, DrawDistanceCutsAtItsExactDistance) {
  mobj_t *body = levelharness::Spawn(MT_RING, 1100, 384);
  body->flags2 |= MF2_DONTDRAW;
  players[0].mo = body;
  mobj_t *near = levelharness::Spawn(MT_RING, 1100 + 1024, 384);
  mobj_t *far = levelharness::Spawn(MT_RING, 1100 + 1025, 384);
  cv_drawdist.value = 1024;
  auto drawn = [](const mobj_t *mo) {
    for (UINT32 i = 0; i < visspritecount; i++)
      if (R_GetVisSprite(i)->mobj == mo) return true;
    return false;
  };
  const Viewpoint vp{"dist", 1000, 384, 80, 0, 0};
  renderharness::Render(vp);
  EXPECT_TRUE(drawn(near));
  EXPECT_FALSE(drawn(far));

  // Without a body nothing is drawn at all with a limit.
  players[0].mo = nullptr;
  renderharness::Render(vp);
  EXPECT_FALSE(drawn(near));
  cv_drawdist.value = 0;
  renderharness::Render(vp);
  EXPECT_TRUE(drawn(near));
  EXPECT_TRUE(drawn(far));
}

// A creeper facing the viewer shows rotation index 0; turned clockwise by
// 22.5 degrees index 1, counter-clockwise by 22.5 still 0; at 225 degrees
// (index 7) the picture of direction 2 is drawn mirrored.
TEST_F(SpriteRenderTest, RotationsAndMirroringFollowTheAngle) {
  mobj_t *mo = levelharness::Spawn(MT_BLUECREEPER, 1300, 384);
  const spritedef_t &def = sprites[mo->sprite];
  const spriteframe_t &frame = def.spriteframes[mo->frame & FF_FRAMEMASK];
  ASSERT_EQ(frame.rotate, 1);
  struct Case {
    angle_t angle;
    INT32 rot;
  };
  const Case cases[] = {{ANGLE_180, 0},
                        {ANGLE_180 - 0x10000000u, 1},
                        {ANGLE_180 + 0x10000000u, 0},
                        {ANGLE_180 + ANGLE_45, 7},
                        {ANGLE_180 + ANGLE_90, 6},
                        {0, 4}};
  const Viewpoint vp{"rot", 1100, 384, 41, 0, 0};
  for (const Case &c : cases) {
    mo->angle = c.angle;
    renderharness::Render(vp);
    const vissprite_t *vis = nullptr;
    for (UINT32 i = 0; i < visspritecount; i++)
      if (R_GetVisSprite(i)->mobj == mo) vis = R_GetVisSprite(i);
    ASSERT_NE(vis, nullptr) << c.rot;
    EXPECT_EQ(vis->patch, frame.lumppat[c.rot]) << "angle " << std::hex << c.angle;
    const bool mirrored = (frame.flip >> c.rot) & 1;
    EXPECT_EQ(vis->xiscale < 0, mirrored) << "rotation " << c.rot;
  }
}

// Farthest first; of equal scales, the one projected first comes first (and
// is drawn first, under the other).
TEST(VisSpriteSort, AscendingScaleKeepsProjectionOrderOfEquals) {
  R_ClearSprites();
  const fixed_t scales[] = {5, 3, 5, 1, 3};
  std::vector<vissprite_t *> made;
  for (fixed_t s : scales) {
    vissprite_t *v = R_NewVisSprite();
    v->scale = s;
    made.push_back(v);
  }
  R_SortVisSprites();
  const std::vector<vissprite_t *> expected = {made[3], made[1], made[4], made[0], made[2]};
  std::vector<vissprite_t *> got;
  for (vissprite_t *v = vsprsortedhead.next; v != &vsprsortedhead; v = v->next) got.push_back(v);
  EXPECT_EQ(got, expected);
  R_ClearSprites();
}

}  // namespace
