// The OpenGL view walked over levels of the base data set through a driver
// that only records what it is asked to draw: how often the tree is walked,
// which surfaces are see-through and how opaque, fog blocks, old water,
// split screen, and hostile settings and map values that must still draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cvar.h"
#include "ffloor_fixture.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_lighting.h"
#include "hardware/hw_main.h"
#include "hardware/hw_trick.h"
#include "hardware/hw_view.h"
#include "i_driver.h"
#include "render_level.h"

namespace {

using renderharness::Viewpoint;
// Runs the whole view over real levels with a driver whose functions record polygons and clip
// rectangles instead of drawing. The fixture installs that driver once for the suite; a test then
// calls Load, changes settings or map data, calls Draw and examines rec, which holds the last view
// alone. Screen, players and console variables outlive a test, so SetUp resets some of them and
// tests that split the screen undo it themselves. In recorded vertices y is the height and z the
// map's y.
constexpr fixed_t U = FRACUNIT;

std::string DataDir() { return std::string(QVR2_TEST_BINARY_DIR) + "/data/"; }

// One draw call. The texture pointer serves as an identity to compare, so nothing here looks
// inside it.
struct Polygon {
  UINT32 flags;
  UINT8 alpha;
  std::vector<glvertex_t> v;
  const glmipmap_t *texture;  // bound when it was drawn
};
struct Record {
  std::vector<Polygon> polygons;
  std::vector<std::vector<INT32>> cliprects;
} rec;
// Texture binding and drawing are separate driver calls, so the last one bound is remembered here
// for the next polygon. Draw does not reset it with rec.
const glmipmap_t *bound = nullptr;

// The vertices are copied because tests read them after the view has returned. A call without a
// surface has no alpha of its own and is recorded as opaque, 255.
void NullDrawPolygon(const glsurface_t *s, const glvertex_t *v, UINT32 n, UINT32 flags) {
  rec.polygons.push_back({flags, s ? s->color.alpha : UINT8{255}, std::vector<glvertex_t>(v, v + n), bound});
}
// Null is accepted and means that the polygons that follow have no texture.
void NullSetTexture(glmipmap_t *m) {
  bound = m;
  if (m) m->downloaded = 2;
}
void NullClearBuffer(boolean, boolean, const float *) {}
void NullClipRect(INT32 a, INT32 b, INT32 c, INT32 d, float) { rec.cliprects.push_back({a, b, c, d}); }
void NullTransform(const gltransform_t *) {}
void NullSpecial(INT32, INT32) {}
void NullClearMipMapCache() {}
void NullSetPalette(const RGBA_t *, const RGBA_t *) {}
INT32 NullTextureUsed() { return 0; }

class GLWalk : public ::testing::Test {
 protected:
  // Runs once, before the first test. Clearing the driver first leaves null every function not
  // assigned below, and the table has to be filled before HWR_Startup, which runs against it.
  static void SetUpTestSuite() {
    std::string why;
    if (!renderharness::Start(DataDir(), &why)) {
      skip_ = why;
      return;
    }
    hwdriver = hwdriver_t{};
    hwdriver.DrawPolygon = NullDrawPolygon;
    hwdriver.SetTexture = NullSetTexture;
    hwdriver.ClearBuffer = NullClearBuffer;
    hwdriver.GClipRect = NullClipRect;
    hwdriver.SetTransform = NullTransform;
    hwdriver.SetSpecialState = NullSpecial;
    hwdriver.ClearMipMapCache = NullClearMipMapCache;
    hwdriver.SetPalette = NullSetPalette;
    hwdriver.GetTextureUsed = NullTextureUsed;
    rendermode = render_opengl;
    HWR_Startup();
    SetScreen(false);
  }
  // GTEST_SKIP here keeps the test body from running. The field of view and its addition are reset
  // because tests leave odd values behind, and fog is off unless a test turns it on.
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    cv_grfov.value = 90 * U;
    cv_grfog.value = 0;
    players[0].fovadd = 0;
  }

  // The size lasts for the rest of the suite, so a test that passes true has to end with false.
  static void SetScreen(bool split) { renderharness::SetScreen(320, 200, split); }

  // The order matters: the map is loaded in software mode, the plane polygons are cut from the
  // corrected level starting at the last node, the root of the tree, and OpenGL mode is back on
  // before the textures are prepared. Tests need this before they use sectors, lines or segs.
  static void Load(INT16 map) {
    rendermode = render_soft;
    std::string why;
    ASSERT_TRUE(renderharness::LoadMap(map, DataDir(), &why)) << why;
    HWR_CorrectSWTricks();
    HWR_CreatePlanePolygons(numnodes - 1);
    rendermode = render_opengl;
    HWR_PrepLevelCache(static_cast<size_t>(numtextures));
  }

  // Both players are made live and present and the chase cameras are switched on, so that the view
  // comes from the placed camera and not from a player's own eyes. The record is emptied last,
  // just before rendering.
  static void Draw(const Viewpoint &vp, INT32 view = 0) {
    consoleplayer = displayplayer = 0;
    secondarydisplayplayer = 1;
    for (INT32 i = 0; i < 2; i++) {
      players[i].playerstate = PST_LIVE;
      players[i].spectator = false;
      players[i].awayviewtics = 0;
      playeringame[i] = true;
    }
    cv_chasecam.value = cv_chasecam2.value = 1;
    renderharness::PlaceCamera(view ? camera2 : camera, vp);
    rec = Record{};
    HWR_RenderPlayerView(view, &players[view]);
  }

  static size_t Count(UINT32 mask, UINT32 want) {
    size_t n = 0;
    for (const Polygon &p : rec.polygons) n += (p.flags & mask) == want;
    return n;
  }

  static std::string skip_;
};
std::string GLWalk::skip_;

// Takes whole map units and needs a loaded level, since it searches that level's tree.
sector_t *SectorAt(INT32 x, INT32 y) { return R_PointInSubsector(x * U, y * U)->sector; }

// A timing run's frames a second count the views drawn.
TEST_F(GLWalk, EachViewDrawnCountsAFrame) {
  Load(1);
  // The counter keeps running across tests, so just the difference between before and after means
  // anything.
  const INT32 before = framecount;
  Draw(renderlevel::MAP01_VIEWS[0]);
  Draw(renderlevel::MAP01_VIEWS[1]);
  EXPECT_EQ(framecount - before, 2);
}

TEST_F(GLWalk, TiltedAndWideViewsWalkTheTreeAgain) {
  Load(1);
  struct Case {
    INT32 pitch, fov, walks;
  };
  // The level 90 degree view must stay first: its polygon count is the baseline for the wider and
  // tilted ones.
  const Case cases[] = {{0, 90, 1}, {30, 90, 3}, {60, 90, 4}, {-60, 90, 4}, {0, 100, 3}};
  size_t level = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pitch);
    cv_grfov.value = c.fov * U;
    Draw({"start", 128, 384, 41, 0, c.pitch});
    EXPECT_EQ(gr_walkcount, c.walks);
    EXPECT_GT(rec.polygons.size(), 0u);
    if (c.pitch == 0 && c.fov == 90) level = rec.polygons.size();
    if (c.walks > 1) EXPECT_GE(rec.polygons.size(), level) << "the turned walks add what the level one missed";
  }
}

// The extra walks follow the local player's aim, not the camera's pitch:
// in split screen the lower view follows the second player's.
TEST_F(GLWalk, TheExtraWalksFollowTheLocalPlayersAim) {
  Load(1);
  const Viewpoint level{"start", 128, 384, 41, 0, 0};
  SetScreen(true);
  localaiming = static_cast<INT32>(FixedAngle(60 * FRACUNIT));
  Draw(level, 1);
  EXPECT_EQ(gr_walkcount, 1) << "the second player looks level";
  renderharness::PlaceCamera(camera2, level);
  // The aim is set after the camera is placed, and the view is rendered directly instead of
  // through Draw, which would place the camera again. Both aims were set by then, so the four
  // walks show that the lower view reads the second player's: 60 degrees needs all four quarters.
  localaiming2 = static_cast<INT32>(FixedAngle(60 * FRACUNIT));
  rec = Record{};
  HWR_RenderPlayerView(1, &players[1]);
  EXPECT_EQ(gr_walkcount, 4) << "the second player looks up";
  SetScreen(false);
}

TEST_F(GLWalk, HostileFieldsOfViewStillDraw) {
  Load(1);
  struct Case {
    INT32 fov, fovadd;
  };
  // The sums are 0, 199, -5 and -110 degrees, all outside the 1 to 179 that HWR_FieldOfView
  // allows. The addition is in fixed point like the setting itself.
  for (const Case &c : {Case{0, 0}, Case{179, 20}, Case{-5, 0}, Case{90, -200}}) {
    SCOPED_TRACE(c.fov);
    cv_grfov.value = c.fov * U;
    players[0].fovadd = c.fovadd * U;
    Draw(renderlevel::MAP01_VIEWS[0]);
    EXPECT_GT(rec.polygons.size(), 0u);
  }
}

TEST_F(GLWalk, TranslucentFencesAreSortedWithTheirLevelsAlpha) {
  Load(renderlevel::MAP);
  Draw(renderlevel::GALLERY_VIEWS[0]);
  // The fences of specials 900 to 908 come last, after every opaque surface.
  std::vector<UINT8> alphas;
  bool opaqueAfter = false;
  // Once a translucent polygon has been seen, any other kind after it breaks the order.
  for (const Polygon &p : rec.polygons) {
    if ((p.flags & POLY_BLENDMASK) == POLY_TRANSLUCENT)
      alphas.push_back(p.alpha);
    else if (!alphas.empty())
      opaqueAfter = true;
  }
  EXPECT_FALSE(opaqueAfter);
  // 179 and 230 are the alphas of translucency levels 3 and 1, so special 900 stands for level 1
  // and the specials count up from there.
  EXPECT_NE(std::find(alphas.begin(), alphas.end(), 179), alphas.end()) << "special 902";
  EXPECT_NE(std::find(alphas.begin(), alphas.end(), 230), alphas.end()) << "special 900";
}

TEST_F(GLWalk, ATiltedViewBlendsEachFenceOnce) {
  Load(renderlevel::MAP);
  Draw({"fences_up", 12300, -5900, 41, 90, 30});
  // A 30 degree tilt is walked three times, so the same fence can be met more than once. Were
  // there a single walk, the test would prove nothing.
  ASSERT_EQ(gr_walkcount, 3);
  std::vector<std::vector<float>> seen;
  for (const Polygon &p : rec.polygons) {
    // Fences are quads, and two are the same when all twelve coordinates match exactly.
    if ((p.flags & POLY_BLENDMASK) != POLY_TRANSLUCENT || p.v.size() != 4) continue;
    std::vector<float> corners;
    for (const glvertex_t &v : p.v) corners.insert(corners.end(), {v.x, v.y, v.z});
    EXPECT_EQ(std::find(seen.begin(), seen.end(), corners), seen.end()) << "a fence drawn twice";
    seen.push_back(corners);
  }
  EXPECT_GT(seen.size(), 0u);
}

TEST_F(GLWalk, ALineBetweenAlikeSectorsDrawsNothingAndHidesNothing) {
  Load(renderlevel::MAP);
  // The gallery's first fence line, with both sides made alike and its
  // fence taken away.
  line_t *line = nullptr;
  for (INT32 i = 0; i < numlines; i++)
    if (lines[i].v1->x == 12000 * U && lines[i].v1->y == -5500 * U && lines[i].v2->x == 12100 * U) line = &lines[i];
  ASSERT_NE(line, nullptr);
  sector_t *front = line->frontsector, *back = line->backsector;
  // Whole copies of both sectors, so that restoring them also undoes the changes to flats and
  // light.
  const sector_t keepfront = *front, keepback = *back;
  side_t &s0 = sides[line->sidenum[0]], &s1 = sides[line->sidenum[1]];
  const INT32 mid0 = s0.midtexture, mid1 = s1.midtexture;
  s0.midtexture = s1.midtexture = 0;
  back->floorpic = front->floorpic;
  back->ceilingpic = front->ceilingpic;
  back->lightlevel = front->lightlevel;
  Draw({"fence", 12050, -5900, 41, 90, 0});
  size_t onLine = 0, beyond = 0;
  for (const Polygon &p : rec.polygons) {
    if (p.v.size() != 4) continue;
    // Corners 0 and 2 are opposite each other, so both lying at map y -5500 puts the quad on the
    // line. The x limits, 12000 to 12100 with a unit to spare, leave out the neighbouring fences.
    const bool along = std::fabs(p.v[0].z + 5500) < 0.01f && std::fabs(p.v[2].z + 5500) < 0.01f &&
                       p.v[0].x >= 11999 && p.v[1].x <= 12101 && p.v[0].x <= 12101;
    onLine += along;
    // The wall behind stands at map y -5000. If the emptied line still counted as solid it would
    // cover these columns and the wall would be missing.
    beyond += std::fabs(p.v[0].z + 5000) < 0.01f && std::fabs(p.v[1].z + 5000) < 0.01f;
  }
  EXPECT_EQ(onLine, 0u);
  EXPECT_GT(beyond, 0u) << "the wall behind it is still drawn";
  s0.midtexture = mid0;
  s1.midtexture = mid1;
  *front = keepfront;
  *back = keepback;
}

TEST_F(GLWalk, AFogBlocksSidesAreUntexturedFogWalls) {
  Load(renderlevel::MAP);
  sector_t *room = SectorAt(13400, -5500);  // tag 7, east of the gallery
  // The block goes into one sector, so that sector must not share its tag with the gallery floor
  // beside it.
  ASSERT_NE(room->tag, SectorAt(13100, -5800)->tag);
  TestFFloor fog(0, 128 * U, FOF_EXISTS | FOF_RENDERALL | FOF_FOG | FOF_BOTHPLANES);
  fog.control.lightlevel = 160;
  // Declared after the floor it attaches, so it is destroyed first and the sector never refers to
  // a floor that is gone.
  AttachedFFloor on(fog, *room);
  Draw(renderlevel::BLOCK_VIEWS[0]);
  // The expected opacity comes from the same function that the pure tests check against numbers,
  // with the control sector's light of 160 and no tint.
  const UINT8 alpha = HWR_FogBlockAlpha(160, HWR_DEFAULT_COLORMAP, HWR_DEFAULT_FADEMAP);
  size_t fogwalls = 0;
  for (const Polygon &p : rec.polygons)
    if (p.v.size() == 4 && (p.flags & (POLY_TRANSLUCENT | POLY_NOTEXTURE)) == (POLY_TRANSLUCENT | POLY_NOTEXTURE)) {
      fogwalls++;
      EXPECT_EQ(p.alpha, alpha);
    }
  EXPECT_GT(fogwalls, 0u);
}

TEST_F(GLWalk, OldWaterIsATranslucentPlaneAtTheTagsHeight) {
  Load(renderlevel::MAP);
  sector_t *sec = SectorAt(12300, -5900);
  const INT16 tag = sec->tag;
  // ~32 is -33, whose sign bit is set; inverting it again gives 32, and the water lies half a unit
  // higher.
  sec->tag = static_cast<INT16>(~32);  // bit 15 set: water at 32.5
  Draw(renderlevel::GALLERY_VIEWS[0]);
  // Restored straight after drawing, so a failed assertion below cannot leave the tag changed.
  sec->tag = tag;
  size_t water = 0;
  for (size_t i = 0; i < rec.polygons.size(); i++) {
    const Polygon &p = rec.polygons[i];
    if (p.v.size() < 3 || (p.flags & POLY_BLENDMASK) != POLY_TRANSLUCENT || p.v[0].y != 32.5f) continue;
    water++;
    // Blended over the floor beneath it, which must already be drawn.
    const auto beneath = std::find_if(rec.polygons.begin(), rec.polygons.end(), [&](const Polygon &q) {
      if (q.v.size() != p.v.size() || q.v[0].y != 0.0f || (q.flags & POLY_TRANSLUCENT)) return false;
      for (size_t k = 0; k < q.v.size(); k++)
        if (q.v[k].x != p.v[k].x || q.v[k].z != p.v[k].z) return false;
      return true;
    });
    ASSERT_NE(beneath, rec.polygons.end()) << "the floor under the water is drawn";
    EXPECT_LT(beneath - rec.polygons.begin(), static_cast<std::ptrdiff_t>(i)) << "the water is drawn over the floor";
  }
  EXPECT_GT(water, 0u);
}

// The field's walls and floors share a few textures: the opaque surfaces
// come one texture after another, each texture bound for one run.
TEST_F(GLWalk, OpaqueSurfacesAreDrawnOneTextureAfterAnother) {
  Load(renderlevel::FIELD_MAP);
  Draw(renderlevel::FIELD_VIEWS[0]);
  std::vector<const glmipmap_t *> runs;
  size_t opaque = 0;
  for (const Polygon &p : rec.polygons) {
    // Sorting by texture holds for opaque surfaces; translucent ones go by depth, so the count
    // stops at the first of them.
    if (p.flags & (POLY_TRANSLUCENT | POLY_PREMULTIPLIED)) break;
    opaque++;
    if (runs.empty() || runs.back() != p.texture) runs.push_back(p.texture);
  }
  EXPECT_GT(opaque, 1000u);
  std::vector<const glmipmap_t *> distinct = runs;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // Drawing textures A, A, B, A would give three runs but two distinct textures. Equal counts mean
  // that no texture came back after another had been bound.
  EXPECT_EQ(runs.size(), distinct.size()) << "a texture bound again for a later run";
}

TEST_F(GLWalk, SplitScreenDrawsEachViewInItsHalf) {
  Load(1);
  SetScreen(true);
  Draw(renderlevel::MAP01_VIEWS[0], 0);
  ASSERT_FALSE(rec.cliprects.empty());
  // The first rectangle is the view's own, given as left, top, right and bottom: the upper half
  // ends at row 100, where the lower one starts.
  EXPECT_EQ(rec.cliprects[0], (std::vector<INT32>{0, 0, 320, 100}));
  Draw(renderlevel::MAP01_VIEWS[1], 1);
  ASSERT_FALSE(rec.cliprects.empty());
  EXPECT_EQ(rec.cliprects[0], (std::vector<INT32>{0, 100, 320, 200}));
  EXPECT_GT(rec.polygons.size(), 0u);
  EXPECT_EQ(rec.cliprects.back(), (std::vector<INT32>{0, 0, 320, 200})) << "the whole screen again";
  SetScreen(false);
}

TEST_F(GLWalk, HostileMapValuesStillDraw) {
  Load(renderlevel::MAP);
  // A transferring 3D floor whose control sector has fewer lines than the
  // sector it stands in; a middle texture repeated 32767 times; a seg far
  // longer than the fixed range.
  sector_t *room = SectorAt(13400, -5500);
  ASSERT_NE(room->ffloors, nullptr);
  line_t *master = room->ffloors->masterline;
  ASSERT_NE(master, nullptr);
  sector_t *control = &sectors[room->ffloors->controlsec];
  const UINT16 flags = master->flags;
  const size_t linecount = control->linecount;
  master->flags |= ML_TFERLINE;
  // First one line, fewer than the room has, and further down none at all, so that a lookup by the
  // room's line number finds no partner in the control sector.
  control->linecount = 1;
  line_t *fence = nullptr;
  for (INT32 i = 0; i < numlines; i++)
    if (lines[i].special == 902) fence = &lines[i];
  ASSERT_NE(fence, nullptr);
  side_t &side = sides[fence->sidenum[0]];
  const INT16 repeats = side.repeatcnt;
  // The side's count is one less than the copies drawn, so this asks for 32768 of them.
  side.repeatcnt = 32767;
  seg_t *longseg = nullptr;
  for (INT32 i = 0; i < numsegs; i++)
    if (segs[i].linedef == fence) longseg = &segs[i];
  ASSERT_NE(longseg, nullptr);
  const float length = longseg->flength;
  // Longer than the 32767 whole units that fixed point can hold. The vertices stay put, so the seg
  // is still seen where it was and just its texture offsets grow.
  longseg->flength = 40000.0f;

  for (const Viewpoint &vp : {renderlevel::BLOCK_VIEWS[0], renderlevel::GALLERY_VIEWS[0]}) {
    Draw(vp);
    EXPECT_GT(rec.polygons.size(), 0u) << vp.name;
  }
  control->linecount = 0;
  Draw(renderlevel::BLOCK_VIEWS[0]);
  EXPECT_GT(rec.polygons.size(), 0u);

  // These edits are in the level's own lines, sectors, sides and segs, so each is put back from
  // its saved value.
  master->flags = flags;
  control->linecount = linecount;
  side.repeatcnt = repeats;
  longseg->flength = length;
}

TEST_F(GLWalk, ShadowsRestOnOpaque3DFloorsBelowTheObject) {
  Load(renderlevel::MAP);
  sector_t *room = SectorAt(13400, -5500);
  ASSERT_NE(room->ffloors, nullptr);
  const ffloor_t *block = room->ffloors;
  // The heights are reached through pointers, so the values are read once here for the comparison
  // below.
  const fixed_t top = *block->topheight, bottom = *block->bottomheight;
  // An object whose feet are exactly at the top counts as standing on the block, so its shadow
  // lies there and not on the room's floor.
  EXPECT_EQ(HWR_OpaqueFloorAtPos(13400 * U, -5500 * U, top, 32 * U), top) << "standing on it";
  // From the room's floor, an object 16 units high is below the block, and its shadow must not
  // jump up to the block's top.
  EXPECT_EQ(HWR_OpaqueFloorAtPos(13400 * U, -5500 * U, room->floorheight, 16 * U), room->floorheight)
      << "under it, nearer its bottom";
  (void)bottom;
}

}  // namespace
