// The renderer's paths that levels reach only once the sector specials run,
// set up by hand on the proving ground (MAP98): the special-40 portal pair,
// 3D-floor planes and the walls that show 3D-floor sides, and polyobject
// segs. Each is drawn whole (no pixel left undrawn, under the sanitizers),
// compared with golden pictures, and held to the rules the renderer keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ffloor_fixture.h"
#include "special_scenes.h"
#include "p_setup.h"
#include "r_bsp.h"
#include "p_tick.h"
#include "r_plane.h"
#include "r_segs.h"
#include "r_sky.h"
#include "render_check.h"
#include "render_level.h"

namespace {

using renderharness::Frame;
using renderharness::Viewpoint;
using rendercheck::ExpectEveryPixelDrawn;
using rendercheck::ExpectMatchesGolden;
using namespace specialscenes;

constexpr INT32 U = FRACUNIT;

sector_t &SectorAt(INT32 x, INT32 y) { return *R_PointInSubsector(x * U, y * U)->sector; }

class SpecialRenderTest : public rendercheck::LevelFixture<renderlevel::MAP> {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    if (IsSkipped()) return;
    for (INT32 i = 0; i < numlines; i++)
      if (lines[i].special == 40) portallines.push_back(&lines[i]);
    PortalsOn(false);
  }
  void TearDown() override {
    PortalsOn(true);
    LevelFixture::TearDown();
  }
  // The portal pair's lines keep their special only while the portal is on.
  void PortalsOn(bool on) {
    for (line_t *l : portallines) l->special = on ? 40 : 0;
  }
  std::vector<line_t *> portallines;
};

// Each screen size the views are checked at, split screen included.
struct ScreenCase {
  INT32 width, height;
  bool split;
};
constexpr ScreenCase SCREENS[] = {{320, 200, false}, {1920, 1200, false}, {320, 200, true}, {1920, 1200, true}};

// The views, and each again looking fully up and fully down.
template <size_t N>
std::vector<Viewpoint> WithSteepPitches(const Viewpoint (&views)[N]) {
  std::vector<Viewpoint> all(std::begin(views), std::end(views));
  for (const Viewpoint &vp : views) {
    all.push_back({vp.name, vp.x, vp.y, vp.z, vp.angle, 80});
    all.push_back({vp.name, vp.x, vp.y, vp.z, vp.angle + 20, -80});
  }
  return all;
}

// ---- The portal pair ----
//
// The porch's west wall and the vista's east wall carry special 40 with
// tag 5. Each case starts with the pair's special taken off, and puts it
// back where it wants the portal.

// From the hub, under the sky (pitch 0), and from inside the porch.
constexpr Viewpoint PORTAL_VIEWS[] = {
    {"portal_hub", 512, 384, 41, 180, 0},
    {"portal_porch", -64, 384, 57, 180, 5},
};

// Columns the porch's portal wall covers, found from the frame drawn with
// the portal off (the wall is then an ordinary wall record).
std::pair<INT32, INT32> PortalColumns(const std::vector<line_t *> &portallines) {
  for (const drawseg_t *ds = drawsegs; ds < ds_p; ds++)
    if (std::find(portallines.begin(), portallines.end(), ds->curline->linedef) != portallines.end())
      return {ds->x1, ds->x2};
  ADD_FAILURE() << "the portal wall is not in view";
  return {0, -1};
}

TEST_F(SpecialRenderTest, APortalShowsThePartnersPlaceAndNothingElseChanges) {
  for (const Viewpoint &vp : PORTAL_VIEWS) {
    renderharness::Render(vp);
    const Frame plain = renderharness::Render(vp);
    const auto [x1, x2] = PortalColumns(portallines);

    PortalsOn(true);
    renderharness::Render(vp);
    const Frame portal = renderharness::Render(vp);
    // The last pass drawn is the portal's: its eye moved by the difference
    // of the two lines' midpoints only, and looks the same way.
    EXPECT_EQ(viewx, (vp.x + 9024 - (-256)) * U) << vp.name;
    EXPECT_EQ(viewy, vp.y * U) << vp.name;
    EXPECT_EQ(viewangle, FixedAngle(vp.angle * U)) << vp.name;
    EXPECT_EQ(portalrender, 1) << vp.name;
    EXPECT_EQ(portal_base, nullptr) << "the portal queue is emptied by its passes";

    // The portal's columns show something else; the sky of the main pass
    // (the skybox behind it) stays as it was everywhere outside them.
    size_t inside = 0, sky = 0, skychanged = 0;
    for (size_t i = 0; i < plain.size(); i++) {
      const INT32 x = static_cast<INT32>(i % static_cast<size_t>(vid.width));
      if (plain[i] != portal[i] && x >= x1 && x <= x2) inside++;
    }
    for (visplane_t *head : visplanes)
      for (visplane_t *pl = head; pl; pl = pl->next) {
        if (pl->picnum != skyflatnum || pl->xorigin != vp.x * U) continue;  // the main pass's sky
        for (INT32 x = std::max(pl->minx, 0); x <= pl->maxx; x++) {
          if (x >= x1 && x <= x2) continue;
          if (!pl->IsFilled(x)) continue;
          for (INT32 y = pl->rows[x].top; y <= pl->rows[x].bottom; y++) {
            const size_t i = static_cast<size_t>(y) * vid.width + x;
            sky++;
            skychanged += plain[i] != portal[i];
          }
        }
      }
    EXPECT_GT(inside, 0u) << vp.name << ": the portal shows the porch wall";
    if (vp.pitch == 0) {
      EXPECT_GT(sky, 0u) << vp.name << ": the hub's sky is in view";
    }
    EXPECT_EQ(skychanged, 0u) << vp.name << ": sky pixels outside columns " << x1 << ".." << x2 << " changed";
    ExpectMatchesGolden(vp.name);
    PortalsOn(false);
  }
}

TEST_F(SpecialRenderTest, APortalWithoutPartnerIsAnOrdinaryWall) {
  const Viewpoint vp = PORTAL_VIEWS[0];
  renderharness::Render(vp);
  const Frame plain = renderharness::Render(vp);
  // The partner's tag changed: the porch's line finds only itself.
  line_t *partner = nullptr;
  for (line_t *l : portallines)
    if (l->v1->x == 9024 * U) partner = l;
  ASSERT_NE(partner, nullptr);
  partner->tag = 6;
  PortalsOn(true);
  EXPECT_EQ(renderharness::Render(vp), plain);
  partner->tag = renderlevel::PORTAL_TAG;
}

TEST_F(SpecialRenderTest, EveryPixelThroughThePortalIsDrawn) {
  PortalsOn(true);
  for (const ScreenCase &s : SCREENS) {
    renderharness::SetScreen(s.width, s.height, s.split);
    for (const Viewpoint &vp : WithSteepPitches(PORTAL_VIEWS))
      ExpectEveryPixelDrawn(vp, s.split ? &PORTAL_VIEWS[1] : nullptr);
  }
}

// Partner lines at the edges of the map's coordinate range: the midpoints
// and the eye's move are computed without overflow, and the eye stays a
// map coordinate.
TEST_F(SpecialRenderTest, PortalLinesAtTheCoordinateLimitsMoveTheEyeWithoutOverflow) {
  line_t *partner = nullptr;
  for (line_t *l : portallines)
    if (l->v1->x == 9024 * U) partner = l;
  ASSERT_NE(partner, nullptr);
  const vertex_t v1 = *partner->v1, v2 = *partner->v2;
  PortalsOn(true);
  for (const fixed_t x : {INT32_MAX, INT32_MIN + 1}) {
    partner->v1->x = partner->v2->x = x;
    partner->v1->y = partner->v2->y = x;
    renderharness::Render(PORTAL_VIEWS[0]);
    const INT64 moved = INT64{PORTAL_VIEWS[0].x} * U + x - (-256 * U);
    EXPECT_EQ(viewx, std::clamp<INT64>(moved, INT32_MIN, INT32_MAX));
    EXPECT_EQ(viewy, x);
  }
  *partner->v1 = v1;
  *partner->v2 = v2;
}

// ---- 3D floors ----
//
// The vista's first field gets a 3D floor 96 .. 160 above its floor (-32),
// and a tag of its own, as a level's 3D-floor target has; the masked stage
// draws its planes and its sides.

class FFloorRenderTest : public SpecialRenderTest {
 protected:
  void SetUp() override {
    SpecialRenderTest::SetUp();
    if (IsSkipped()) return;
    field_ = &SectorAt(FIELD_X, FIELD_Y);
    field_->tag = 77;
  }
  void TearDown() override {
    if (field_) field_->tag = 0;
    SpecialRenderTest::TearDown();
  }
  sector_t *field_ = nullptr;
};

TEST_F(FFloorRenderTest, SolidAndTranslucent3DFloorsMatchTheirPictures) {
  for (const FFloorCase &c : F_FLOORS) {
    TestFFloor f(96 * U, 160 * U, 0);
    Dress(f, c);
    AttachedFFloor attached(f, *field_);
    for (const Viewpoint &vp : F_FLOOR_VIEWS) {
      renderharness::Render(vp, 0, 0);
      renderharness::Render(vp, 0, 0);
      ExpectMatchesGolden(std::string("ffloor_") + c.name + "_" + vp.name);
    }
  }
}

TEST_F(FFloorRenderTest, EveryPixelAround3DFloorsIsDrawn) {
  for (const FFloorCase &c : F_FLOORS) {
    TestFFloor f(96 * U, 160 * U, 0);
    Dress(f, c);
    AttachedFFloor attached(f, *field_);
    for (const ScreenCase &s : SCREENS) {
      renderharness::SetScreen(s.width, s.height, s.split);
      for (const Viewpoint &vp : WithSteepPitches(F_FLOOR_VIEWS))
        ExpectEveryPixelDrawn(vp, s.split ? &F_FLOOR_VIEWS[1] : nullptr);
    }
  }
}

// A translucent 3D floor's alpha picks its blend: 11 or less is not drawn
// at all, 243 or more is drawn opaque.
TEST_F(FFloorRenderTest, AlphaChoosesInvisibleBlendedOrOpaque) {
  TestFFloor f(96 * U, 160 * U, 0);
  Dress(f, F_FLOORS[1]);
  AttachedFFloor attached(f, *field_);
  auto frame = [&](INT32 alpha) {
    f.ff.alpha = alpha;
    renderharness::Render(F_FLOOR_VIEWS[1], 0, 0);
    return renderharness::Render(F_FLOOR_VIEWS[1], 0, 0);
  };
  struct Case {
    INT32 a, b;
    bool same;
  };
  const Case cases[] = {{0, 11, true}, {11, 12, false}, {12, 37, true}, {37, 38, false}, {242, 243, false}, {243, 256, true}};
  for (const Case &c : cases) EXPECT_EQ(frame(c.a) == frame(c.b), c.same) << "alpha " << c.a << " and " << c.b;
}

// A rippling translucent surface copies the rows around it to the
// background screen before it blends; in the lower view of split screen
// those rows are the lower view's, never past the screen's end.
TEST_F(FFloorRenderTest, RipplingWaterInTheLowerSplitViewStaysOnTheScreen) {
  TestFFloor f(96 * U, 160 * U, 0);
  Dress(f, F_FLOORS[1]);
  f.ff.flags |= FOF_RIPPLE;
  AttachedFFloor attached(f, *field_);
  // Late in a long level, too: the ripple's phase never overflows.
  for (const tic_t time : {tic_t{0}, tic_t{0x7FFFFFF0}}) {
    leveltime = time;
    for (const ScreenCase &s : SCREENS) {
      renderharness::SetScreen(s.width, s.height, s.split);
      const Viewpoint down{"ripple", 1300, 384, 300, 0, -80};
      ExpectEveryPixelDrawn(down, &down);
    }
  }
  leveltime = 0;
}

// Which surfaces of a 3D floor get a visplane, from each side of it.
TEST_F(FFloorRenderTest, SurfacesFacingTheEyeGetPlanes) {
  struct Case {
    const char *what;
    UINT32 flags;
    INT32 eyez;
    bool top, bottom;
    INT32 cull = 0;  // height of the sector's culling line's front floor, 0 none
    UINT16 cullflags = 0;
  };
  const Case cases[] = {
      {"solid from above", SOLID, 300, true, false},
      {"solid from below", SOLID, 41, false, true},
      {"solid from inside", SOLID, 128, false, false},
      {"both planes from inside", SOLID | FOF_BOTHPLANES, 128, true, true},
      {"both planes from above", SOLID | FOF_BOTHPLANES, 300, true, true},
      {"inverted from above", SOLID | FOF_INVERTPLANES, 300, false, false},
      {"inverted, both, from inside", SOLID | FOF_INVERTPLANES | FOF_BOTHPLANES, 128, true, true},
      {"eye exactly at the top", SOLID | FOF_BOTHPLANES, 160, false, true},
      {"not rendered", FOF_EXISTS | FOF_SOLID | FOF_RENDERSIDES, 300, false, false},
      {"not existing", FOF_SOLID | FOF_RENDERALL, 300, false, false},
      // A culling line at 200: a 3D floor wholly below it is not drawn
      // from above it, and one wholly above it not from below it.
      {"culled from above", SOLID | FOF_BOTHPLANES, 300, false, false, 200},
      {"not culled from below", SOLID, 41, false, true, 200},
      {"culled from below", SOLID, 41, false, false, 64},
      {"no-climb culling line of the eye's own sector", SOLID, 300, false, false, 200, ML_NOCLIMB},
  };
  sector_t cullfront{};
  line_t cullline{};
  cullline.frontsector = &cullfront;
  for (const Case &c : cases) {
    TestFFloor f(96 * U, 160 * U, 0);
    Dress(f, F_FLOORS[0]);
    f.ff.flags = c.flags;
    AttachedFFloor attached(f, *field_);
    cullfront.floorheight = c.cull * U;
    cullline.flags = c.cullflags;
    field_->cullline = c.cull ? &cullline : nullptr;
    renderharness::Render({"look", 1600, 384, c.eyez, 0, 0});
    field_->cullline = nullptr;
    if (c.cull) {
      EXPECT_EQ(f.ff.culltic == leveltime, !c.top && !c.bottom) << c.what;
    }
    bool top = false, bottom = false;
    for (visplane_t *head : visplanes)
      for (visplane_t *pl = head; pl; pl = pl->next) {
        if (pl->ffloor != &f.ff) continue;
        top = top || pl->height == 160 * U;
        bottom = bottom || pl->height == 96 * U;
      }
    EXPECT_EQ(top, c.top) << c.what;
    EXPECT_EQ(bottom, c.bottom) << c.what;
  }
}

// The wall between the hub and the field shows the field's 3D floor's side
// (the masked stage draws it from the record) when the sectors' tags
// differ; with the same tag the line shows none.
TEST_F(FFloorRenderTest, TheWallIntoTheFieldRecordsThe3DFloorsSide) {
  TestFFloor f(96 * U, 160 * U, 0);
  Dress(f, F_FLOORS[0]);
  AttachedFFloor attached(f, *field_);
  auto sides_seen = [&] {
    renderharness::Render(F_FLOOR_VIEWS[0]);
    INT32 found = 0;
    for (const drawseg_t *ds = drawsegs; ds < ds_p; ds++) {
      if (ds->curline->backsector != field_ || ds->curline->frontsector == field_) continue;
      for (INT32 i = 0; i < ds->numthicksides; i++) found += ds->thicksides[i] == &f.ff;
      if (ds->numthicksides) {
        EXPECT_NE(ds->thicksidecol, nullptr);
        EXPECT_NE(ds->silhouette & SIL_BOTH, 0);
      }
    }
    return found;
  };
  EXPECT_GT(sides_seen(), 0);
  field_->tag = 0;
  EXPECT_EQ(sides_seen(), 0);
  field_->tag = 77;
  f.ff.flags &= ~FOF_RENDERSIDES;
  EXPECT_EQ(sides_seen(), 0);
}

// The light list a sector's 3D floors cast: entry 0 the sector's own light,
// then each shadow-casting surface from the highest down, and the entry
// that lights a plane at a given height.
TEST_F(FFloorRenderTest, LightListsFollowTheShadowCastingSurfaces) {
  sector_t sec{};
  sec.floorheight = 0;
  sec.ceilingheight = 512 * U;
  sec.lightlevel = 100;
  TestFFloor a(300 * U, 400 * U, SOLID), b(100 * U, 200 * U, FOF_EXISTS | FOF_DOUBLESHADOW),
      c(250 * U, 260 * U, FOF_EXISTS | FOF_NOSHADE), d(220 * U, 230 * U, FOF_EXISTS | FOF_NOSHADE | FOF_CUTSPRITES);
  a.control.lightlevel = 200;
  b.control.lightlevel = 50;
  c.control.lightlevel = 7;
  d.control.lightlevel = 9;
  AttachedFFloor la(a, sec), lb(b, sec), lc(c, sec), ld(d, sec);

  R_Prep3DFloors(&sec);
  struct Entry {
    INT32 height;
    INT16 light;
    const ffloor_t *source;
  };
  // Entry 0 begins just above the ceiling (one fixed-point unit).
  const Entry expected[] = {{512, 100, nullptr}, {400, 200, &a.ff}, {230, 200, &d.ff}, {200, 50, &b.ff}, {100, 200, &b.ff}};
  ASSERT_EQ(sec.lightcount, 5);
  for (INT32 i = 0; i < 5; i++) {
    EXPECT_EQ(sec.lightlist[i].height, expected[i].height * U + (i == 0)) << i;
    EXPECT_EQ(*sec.lightlist[i].lightlevel, expected[i].light) << i;
    EXPECT_EQ(sec.lightlist[i].source, expected[i].source) << i;
  }
  struct Plane {
    INT32 height;
    boolean underside;
    INT32 entry;
  };
  const Plane planes[] = {{450, false, 0}, {400, false, 0}, {400, true, 1}, {230, false, 1},
                          {150, false, 3}, {100, true, 4},  {50, false, 4}};
  for (const Plane &p : planes)
    EXPECT_EQ(R_GetPlaneLight(&sec, p.height * U, p.underside), p.entry) << p.height << (p.underside ? " below" : "");

  // The same number of entries again: the list is reused, not reallocated.
  lightentry_t *const list = sec.lightlist;
  *a.ff.topheight = 450 * U;
  R_Prep3DFloors(&sec);
  EXPECT_EQ(sec.lightlist, list);
  EXPECT_EQ(sec.lightlist[1].height, 450 * U);
}

// Which 3D floors' sides the wall from the hub into the field shows: the
// field's unless turned inward, the hub's only with all sides, and neither
// where a 3D floor of the other sector covers and cuts it.
TEST_F(FFloorRenderTest, TheWallShowsTheSidesThatAreNotCut) {
  struct Floor {
    bool inhub;
    INT32 bottom, top;
    UINT32 flags;
  };
  struct Case {
    const char *what;
    std::vector<Floor> floors;
    std::vector<INT32> shown;  // indices into floors
  };
  const UINT32 water = WATER & ~FOF_CUTEXTRA;
  const Case cases[] = {
      {"field's", {{false, 96, 160, SOLID}}, {0}},
      {"field's, turned inward", {{false, 96, 160, SOLID | FOF_INVERTSIDES}}, {}},
      {"field's, above the hub's ceiling", {{false, 400, 500, SOLID}}, {}},
      {"hub's", {{true, 96, 160, SOLID}}, {}},
      {"hub's with all sides", {{true, 96, 160, SOLID | FOF_ALLSIDES}}, {0}},
      {"field's inside the hub's solid", {{false, 96, 160, SOLID}, {true, 64, 200, SOLID}}, {}},
      {"both, all sides", {{false, 96, 160, SOLID}, {true, 64, 200, SOLID | FOF_ALLSIDES}}, {1}},
      {"field's, hub's does not cut", {{false, 96, 160, SOLID}, {true, 64, 200, FOF_EXISTS | FOF_RENDERALL}}, {0}},
      {"water in water", {{false, 96, 160, water}, {true, 64, 200, WATER}}, {1}},
      {"water in fog", {{false, 96, 160, water}, {true, 64, 200, (WATER & ~FOF_TRANSLUCENT) | FOF_FOG}}, {0, 1}},
  };
  for (const Case &c : cases) {
    std::vector<std::unique_ptr<TestFFloor>> floors;
    std::vector<std::unique_ptr<AttachedFFloor>> attached;
    sector_t &hub = SectorAt(512, 384);
    for (const Floor &f : c.floors) {
      floors.push_back(std::make_unique<TestFFloor>(f.bottom * U, f.top * U, f.flags));
      Dress(*floors.back(), F_FLOORS[0]);
      floors.back()->ff.flags = f.flags;
      attached.push_back(std::make_unique<AttachedFFloor>(*floors.back(), f.inhub ? hub : *field_));
    }
    renderharness::Render(F_FLOOR_VIEWS[0]);
    std::vector<INT32> shown;
    bool found = false;
    for (const drawseg_t *ds = drawsegs; ds < ds_p; ds++) {
      if (ds->curline->frontsector != &hub || ds->curline->backsector != field_) continue;
      found = true;
      for (INT32 i = 0; i < ds->numthicksides; i++)
        for (size_t k = 0; k < floors.size(); k++)
          if (ds->thicksides[i] == &floors[k]->ff && std::find(shown.begin(), shown.end(), k) == shown.end())
            shown.push_back(static_cast<INT32>(k));
    }
    ASSERT_TRUE(found) << c.what;
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, c.shown) << c.what;
    attached.clear();
  }
}

// A wall records at most 40 3D-floor sides; the rest are ignored.
TEST_F(FFloorRenderTest, AWallKeepsForty3DFloorSides) {
  std::vector<std::unique_ptr<TestFFloor>> floors;
  std::vector<std::unique_ptr<AttachedFFloor>> attached;
  for (INT32 i = 0; i < 45; i++) {
    floors.push_back(std::make_unique<TestFFloor>((10 + 6 * i) * U, (12 + 6 * i) * U, 0));
    Dress(*floors.back(), F_FLOORS[0]);
    attached.push_back(std::make_unique<AttachedFFloor>(*floors.back(), *field_));
  }
  renderharness::Render(F_FLOOR_VIEWS[0]);
  INT32 most = 0;
  for (const drawseg_t *ds = drawsegs; ds < ds_p; ds++) most = std::max(most, ds->numthicksides);
  EXPECT_EQ(most, MAXFFLOORS);
  rendercheck::ExpectEveryPixelDrawn(F_FLOOR_VIEWS[0]);
  attached.clear();
}

// ---- Polyobjects ----

TEST_F(SpecialRenderTest, PolyobjectsStandInTheViewNearestFirst) {
  renderharness::Render(POLY_VIEW);
  const Frame empty = renderharness::Render(POLY_VIEW);
  {
    // The far block is listed first; the near one must still hide it.
    PolyobjectPair pair;
    TestPolyobject &far = pair.far, &near = pair.near;
    renderharness::Render(POLY_VIEW);
    ExpectMatchesGolden("polyobj");
    ASSERT_EQ(numpolys, 2);
    EXPECT_EQ(po_ptrs[0], &near.po);
    EXPECT_EQ(po_ptrs[1], &far.po);
    EXPECT_LT(po_ptrs[0]->viewDist, po_ptrs[1]->viewDist);
    ExpectEveryPixelDrawn(POLY_VIEW);

    // Sides not drawn: the polyobjects leave the view as it was.
    near.po.flags &= ~PO_DRAWSIDES;
    far.po.flags &= ~PO_DRAWSIDES;
    EXPECT_EQ(renderharness::Render(POLY_VIEW), empty);
  }
  EXPECT_EQ(renderharness::Render(POLY_VIEW), empty);
}

TEST_F(SpecialRenderTest, EveryPixelAroundPolyobjectsIsDrawn) {
  TestPolyobject block(640, 360, 48, R_TextureNumForName("HAZARD"));
  for (const ScreenCase &s : SCREENS) {
    renderharness::SetScreen(s.width, s.height, s.split);
    const Viewpoint views[] = {POLY_VIEW, {"poly_side", 560, 300, 41, 30, 0}};
    for (const Viewpoint &vp : WithSteepPitches(views)) ExpectEveryPixelDrawn(vp, s.split ? &POLY_VIEW : nullptr);
  }
}

}  // namespace
