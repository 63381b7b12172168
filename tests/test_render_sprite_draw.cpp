// How sprites are drawn on the proving ground (MAP98): a hurt boss flashes
// in its flash colours on odd tics, the draw distance in split screen counts
// from either player's body, the continue icon is the skin's third frame
// in the skin's colours, and a sprite and a 3D floor's plane are drawn in
// the order of which is nearer. Pixel checks first, then golden pictures
// of what a person sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "d_player.h"
#include "ffloor_fixture.h"
#include "g_game.h"
#include "level_harness.h"
#include "p_mobj.h"
#include "r_data.h"
#include "r_main.h"
#include "r_things.h"
#include "render_check.h"
#include "render_level.h"
#include "v_video.h"

namespace {

using renderharness::Frame;
using renderharness::Viewpoint;
using rendercheck::ExpectMatchesGolden;

constexpr INT32 U = FRACUNIT;

class SpriteDrawTest : public rendercheck::LevelFixture<renderlevel::MAP> {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    if (IsSkipped()) return;
    cv_drawdist.value = 0;
    cv_drawdist_precip.value = 0;
    leveltime = 0;
  }
  void TearDown() override {
    for (player_t &p : players) p.mo = nullptr;
    cv_drawdist.value = 0;
    leveltime = 0;
    LevelFixture::TearDown();
  }
  static sector_t &SectorAt(INT32 x, INT32 y) { return *R_PointInSubsector(x * U, y * U)->sector; }
  // The frame drawn twice (the first frame draws no skybox), as it stands.
  static Frame Draw(const Viewpoint &vp, const Viewpoint *second = nullptr) {
    renderharness::Render(vp, 0, 0, second);
    return renderharness::Render(vp, 0, 0, second);
  }
  // The vissprite of `mo` in the last view drawn, or null.
  static const vissprite_t *VisSpriteOf(const mobj_t *mo) {
    for (UINT32 i = 0; i < visspritecount; i++)
      if (R_GetVisSprite(i)->mobj == mo) return R_GetVisSprite(i);
    return nullptr;
  }
};

// Pixels that differ between two frames inside rows y1 .. y2.
size_t Differing(const Frame &a, const Frame &b, INT32 y1, INT32 y2) {
  size_t n = 0;
  for (INT32 y = y1; y <= y2; y++)
    for (INT32 x = 0; x < vid.width; x++) {
      const size_t i = static_cast<size_t>(y) * vid.width + x;
      n += a[i] != b[i];
    }
  return n;
}

// ---- The boss flash ----
//
// A boss that has just been hit (MF2_FRET) is drawn on odd tics through a
// flash translation: the Dreadnought all white, the metal racer with its
// palette entry 239 white, every other boss with its black (31) white. The
// data set's metal racer has no entry 239 in its art: its flash must leave
// every pixel as it is.

struct FlashCase {
  const char *name;
  mobjtype_t type;
  INT32 flashed;  // the palette entry that turns white, or -1: all
};
constexpr FlashCase FLASHES[] = {
    {"bosscraft", MT_BOSSCRAFT, 31},
    {"dreadnought", MT_DREADNOUGHT, -1},
    {"metalracer", ZA_REDERIRIRU_ZAVURE, 239},
};

constexpr Viewpoint BOSS_VIEW{"boss_flash", 512, 384, 41, 0, 0};

TEST_F(SpriteDrawTest, AHurtBossFlashesInItsFlashColoursOnOddTics) {
  SectorAt(700, 384).lightlevel = 255;
  for (const FlashCase &c : FLASHES) {
    mobj_t *boss = levelharness::Spawn(c.type, 700, 384);
    ASSERT_TRUE(boss->flags & MF_BOSS) << c.name;
    boss->angle = ANGLE_180;
    boss->flags2 &= ~MF2_FRET;
    boss->flags2 |= MF2_DONTDRAW;
    const Frame empty = Draw(BOSS_VIEW);
    boss->flags2 &= ~MF2_DONTDRAW;
    leveltime = 1;
    const Frame plain = Draw(BOSS_VIEW);
    const vissprite_t *vis = VisSpriteOf(boss);
    ASSERT_NE(vis, nullptr) << c.name;
    const UINT8 *light = vis->colormap;

    boss->flags2 |= MF2_FRET;
    leveltime = 2;
    EXPECT_EQ(Draw(BOSS_VIEW), plain) << c.name << ": no flash on an even tic";
    leveltime = 3;
    const Frame flash = Draw(BOSS_VIEW);

    // Where the boss is drawn, the flash frame shows the plain frame's
    // pixel, except that the flashed entries (all of them for the
    // Dreadnought) become white in the sprite's light.
    size_t bosspixels = 0, whitened = 0, wrong = 0;
    for (size_t i = 0; i < plain.size(); i++) {
      if (plain[i] == empty[i]) {
        wrong += flash[i] != plain[i];
        continue;
      }
      bosspixels++;
      const bool turns = c.flashed < 0 || plain[i] == light[c.flashed];
      whitened += turns && plain[i] != light[0];
      wrong += flash[i] != (turns ? light[0] : plain[i]);
    }
    EXPECT_GT(bosspixels, 50u) << c.name;
    EXPECT_EQ(wrong, 0u) << c.name;
    if (c.flashed != 239) {
      EXPECT_GT(whitened, 10u) << c.name << ": the flash shows";
    }

    // Not a boss: no flash.
    boss->flags &= ~MF_BOSS;
    EXPECT_EQ(Draw(BOSS_VIEW), plain) << c.name << ": a hurt object that is no boss";
    P_RemoveMobj(boss);
    leveltime = 0;
  }
}

TEST_F(SpriteDrawTest, FlashingBossesMatchTheirGoldenPicture) {
  SectorAt(700, 384).lightlevel = 255;
  INT32 y = 300;
  for (const FlashCase &c : FLASHES) {
    mobj_t *boss = levelharness::Spawn(c.type, 700, y);
    boss->angle = ANGLE_180;
    boss->flags2 |= MF2_FRET;
    y += 84;
  }
  leveltime = 5;
  Draw(BOSS_VIEW);
  ExpectMatchesGolden("boss_flash");
}

// ---- The draw distance in split screen ----
//
// With a draw distance, an object is drawn when it lies within it of the
// display player's body or, in split screen, of the second player's: in
// both views alike.

TEST_F(SpriteDrawTest, SplitScreenDrawsWhatEitherPlayerIsNear) {
  mobj_t *far = levelharness::Spawn(MT_RING, 3000, 384);
  mobj_t *near = levelharness::Spawn(MT_RING, 800, 384);
  far->flags2 |= MF2_DONTDRAW;
  near->flags2 |= MF2_DONTDRAW;
  players[0].mo = far;
  players[1].mo = near;
  mobj_t *ring = levelharness::Spawn(MT_BLUECREEPER, 900, 384);
  ring->angle = ANGLE_180;
  cv_drawdist.value = 1024;  // 2100 units from the first body, 100 from the second

  const Viewpoint top{"top", 700, 384, 41, 0, 0}, bottom{"bottom", 700, 330, 41, 5, 0};
  renderharness::SetScreen(320, 200, true);
  const INT32 half = vid.height / 2;
  ring->flags2 |= MF2_DONTDRAW;
  const Frame without = Draw(top, &bottom);
  ring->flags2 &= ~MF2_DONTDRAW;
  const Frame split = Draw(top, &bottom);
  EXPECT_GT(Differing(without, split, 0, half - 1), 50u) << "drawn in the first view";
  EXPECT_GT(Differing(without, split, half, vid.height - 1), 50u) << "drawn in the second view";
  ExpectMatchesGolden("drawdist_split");

  // The second body out of reach too: drawn in neither view.
  near->x = 3000 * U;
  EXPECT_EQ(Draw(top, &bottom), without);
  near->x = 800 * U;

  // Without split screen only the display player's body counts.
  renderharness::SetScreen(320, 200);
  ring->flags2 |= MF2_DONTDRAW;
  const Frame single = Draw(top);
  ring->flags2 &= ~MF2_DONTDRAW;
  EXPECT_EQ(Draw(top), single);
  players[0].mo = near;
  EXPECT_NE(Draw(top), single);
}

// ---- The continue icon ----
//
// The icon is frame C (the third) of the skin's sprite, rotation 0, at a
// quarter of its size, through the translation of the skin and colour.
// The data set's characters are drawn outside the colour range a skin
// colours (from its starttranscolor), so the cases put each skin's range
// on its own art's ramp.

struct IconSkin {
  INT32 skin;
  UINT8 ramp;  // the first palette index of the art's ramp
};
constexpr IconSkin ICON_SKINS[] = {{0, 160}, {1, 160}, {2, 160}};
constexpr INT32 ICON_X = 160, ICON_Y = 120;

class ContinueIconTest : public SpriteDrawTest {
 protected:
  void SetUp() override {
    SpriteDrawTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_GE(numskins, 3);
    for (const IconSkin &s : ICON_SKINS) {
      saved_.push_back(skins[s.skin]);
      skins[s.skin].starttranscolor = s.ramp;
    }
    R_FlushTranslationColormapCache();
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); i++) skins[ICON_SKINS[i].skin] = saved_[i];
    R_FlushTranslationColormapCache();
    SpriteDrawTest::TearDown();
  }
  // Screen 0 cleared to black, then `draw`.
  template <typename F>
  static Frame Screen(F draw) {
    std::fill(screens[0], screens[0] + static_cast<size_t>(vid.width) * vid.height, 31);
    draw();
    return rendercheck::ScreenFrame();
  }
  static patch_t *FramePatch(INT32 skin, size_t frame) {
    return static_cast<patch_t *>(W_CachePatchNum(skins[skin].spritedef.spriteframes[frame].lumppat[0], ZT_HUDGFX));
  }
  std::vector<skin_t> saved_;
};

TEST_F(ContinueIconTest, TheIconIsTheSkinsThirdFrameInTheSkinsColours) {
  for (const IconSkin &s : ICON_SKINS) {
    const Frame plain = Screen([&] { V_DrawFixedPatch(ICON_X * U, ICON_Y * U, U / 4, 0, FramePatch(s.skin, 2), nullptr); });
    // Colour 0 keeps the art's colours: the icon is frame C as it is.
    EXPECT_EQ(Screen([&] { V_DrawContinueIcon(ICON_X, ICON_Y, 0, s.skin, 0); }), plain) << "skin " << s.skin;

    for (const UINT8 colour : {UINT8{5}, UINT8{18}, UINT8{21}}) {
      const Frame icon = Screen([&] { V_DrawContinueIcon(ICON_X, ICON_Y, 0, s.skin, colour); });
      const UINT8 *ramp = R_GetTranslationColormap(TC_DEFAULT, colour, GTC_CACHE) + 160;  // the colour's ramp
      size_t recoloured = 0, wrong = 0;
      for (size_t i = 0; i < icon.size(); i++) {
        const INT32 entry = plain[i] - s.ramp;
        const bool inramp = plain[i] != 31 && entry >= 0 && entry < 16;
        recoloured += inramp;
        wrong += icon[i] != (inramp ? ramp[entry] : plain[i]);
      }
      EXPECT_GT(recoloured, 10u) << "skin " << s.skin << " colour " << static_cast<int>(colour);
      EXPECT_EQ(wrong, 0u) << "skin " << s.skin << " colour " << static_cast<int>(colour);
    }
  }
}

// A skin drawn from high-resolution sprites shows the CONTINS picture; the
// data set has none, so nothing is drawn. Skin numbers outside the loaded
// skins draw nothing either.
TEST_F(ContinueIconTest, WithoutItsPictureOrSkinNothingIsDrawn) {
  const Frame black = Screen([] {});
  skins[1].flags |= SF_HIRES;
  EXPECT_EQ(Screen([] { V_DrawContinueIcon(ICON_X, ICON_Y, 0, 1, 5); }), black);
  for (const INT32 skin : {-1, numskins, MAXSKINS})
    EXPECT_EQ(Screen([&] { V_DrawContinueIcon(ICON_X, ICON_Y, 0, skin, 5); }), black) << "skin " << skin;
}

// The continue screen's row of icons: each character in three colours.
TEST_F(ContinueIconTest, ARowOfIconsMatchesItsGoldenPicture) {
  Screen([] {
    INT32 x = 100;
    for (const IconSkin &s : ICON_SKINS)
      for (const UINT8 colour : {UINT8{0}, UINT8{5}, UINT8{18}, UINT8{21}}) {
        V_DrawContinueIcon(x, 110, 0, s.skin, colour);
        x += 12;
      }
  });
  ExpectMatchesGolden("continue_icons");
}

// ---- Sprites and 3D-floor planes ----
//
// A solid 3D floor from 96 to 160 fills the vista's first field; the eye
// looks down on it from above the hub. A creeper standing on its top is
// nearer the eye than the plane and is drawn over it; one standing on the
// ground beneath is behind the plane, which is drawn over it.

constexpr Viewpoint ABOVE{"above", 900, 384, 300, 0, -25};

class PlaneOrderTest : public SpriteDrawTest {
 protected:
  void SetUp() override {
    SpriteDrawTest::SetUp();
    if (IsSkipped()) return;
    field_ = &SectorAt(1600, 384);
    field_->tag = 77;
    f_.control.floorpic = f_.control.ceilingpic = SectorAt(512, 384).floorpic;
    f_.control.lightlevel = 255;
    for (INT32 i = 0; i < numlines; i++)
      if (lines[i].sidenum[0] != NO_SIDEDEF && sides[lines[i].sidenum[0]].midtexture) f_.ff.masterline = &lines[i];
  }
  void TearDown() override {
    if (field_) field_->tag = 0;
    SpriteDrawTest::TearDown();
  }
  // A creeper facing the eye, not drawn until the test shows it.
  static mobj_t *HiddenCreeper(INT32 x, INT32 y, INT32 z) {
    mobj_t *mo = levelharness::Spawn(MT_BLUECREEPER, x, y, z);
    mo->angle = ANGLE_180;
    mo->flags2 |= MF2_DONTDRAW;
    return mo;
  }
  sector_t *field_ = nullptr;
  TestFFloor f_{96 * U, 160 * U, FOF_EXISTS | FOF_SOLID | FOF_RENDERALL | FOF_CUTLEVEL};
};

TEST_F(PlaneOrderTest, TheNearerOfSpriteAndPlaneIsDrawnOverTheOther) {
  mobj_t *ontop = HiddenCreeper(1250, 340, 160);
  mobj_t *beneath = HiddenCreeper(1250, 430, -32);
  AttachedFFloor attached(f_, *field_);
  const Frame empty = Draw(ABOVE);

  ontop->flags2 &= ~MF2_DONTDRAW;
  const Frame withtop = Draw(ABOVE);
  const vissprite_t *vis = VisSpriteOf(ontop);
  ASSERT_NE(vis, nullptr);
  EXPECT_EQ(vis->pz, *f_.ff.topheight) << "it stands on the plane";
  EXPECT_GT(Differing(empty, withtop, 0, vid.height - 1), 100u) << "the creeper on top is drawn over the plane";

  beneath->flags2 &= ~MF2_DONTDRAW;
  const Frame both = Draw(ABOVE);
  ASSERT_NE(VisSpriteOf(beneath), nullptr) << "the creeper beneath is projected";
  EXPECT_EQ(both, withtop) << "the plane is drawn over the creeper beneath it";
  ExpectMatchesGolden("sprite_ffloor_plane");
}

// The creeper beneath is hidden by the plane only: with the 3D floor gone
// it is seen. A tall creeper standing in the hub, nearer than the plane
// and reaching through its height, is drawn whole over it.
TEST_F(PlaneOrderTest, OnlyThePlaneHidesTheSpriteBeneathAndANearerOneStaysWhole) {
  mobj_t *beneath = HiddenCreeper(1250, 430, -32);
  const Frame empty = Draw(ABOVE);
  beneath->flags2 &= ~MF2_DONTDRAW;
  EXPECT_GT(Differing(empty, Draw(ABOVE), 0, vid.height - 1), 100u);
  beneath->flags2 |= MF2_DONTDRAW;

  // From further back, so that the creeper's top rises above the plane's
  // near edge on the screen.
  const Viewpoint back{"back", 600, 384, 300, 0, -25};
  mobj_t *tall = levelharness::Spawn(MT_BLUECREEPER, 1000, 384, 0);
  tall->angle = ANGLE_180;
  tall->scale = 5 * U;
  const Frame open = Draw(back);  // no 3D floor
  AttachedFFloor attached(f_, *field_);
  tall->flags2 |= MF2_DONTDRAW;
  const Frame covered = Draw(back);
  tall->flags2 &= ~MF2_DONTDRAW;
  const Frame withtall = Draw(back);
  const vissprite_t *vis = VisSpriteOf(tall);
  ASSERT_NE(vis, nullptr);
  EXPECT_LT(vis->pz, *f_.ff.topheight) << "it reaches through the plane's height";
  size_t drawn = 0, wrong = 0;
  for (size_t i = 0; i < withtall.size(); i++) {
    if (withtall[i] == covered[i]) continue;
    drawn++;
    wrong += withtall[i] != open[i];
  }
  EXPECT_GT(drawn, 500u);
  EXPECT_EQ(wrong, 0u) << "the creeper's pixels over the plane are its own";
  ExpectMatchesGolden("sprite_before_ffloor");
}

}  // namespace
