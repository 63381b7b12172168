// The software renderer on the base data set: every pixel of every view is
// drawn (homremoval Flash at two colours gives the same bytes), pictures of
// the proving ground match their golden PNGs, and the mended edges (steep
// pitch in split screen, a missing away-view object or body, saturated
// polyobject distances, the openings pool growing) hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "p_camchase.h"
#include "p_camera.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_bsp.h"
#include "r_draw.h"
#include "r_main.h"
#include "r_plane.h"
#include "r_segs.h"
#include "r_geometry.h"
#include "r_sky.h"
#include "r_state.h"
#include "render_check.h"
#include "render_level.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

using renderharness::Frame;
using renderharness::Viewpoint;

using RenderTest = rendercheck::RenderFixture;
using rendercheck::ExpectEveryPixelDrawn;

struct ScreenCase {
  INT32 width, height;
  bool split;
};
constexpr ScreenCase SCREENS[] = {{320, 200, false}, {1920, 1200, false}, {320, 200, true}, {1920, 1200, true}};

std::vector<Viewpoint> WithSteepPitches(const Viewpoint *first, const Viewpoint *last) {
  std::vector<Viewpoint> views(first, last);
  for (const Viewpoint *vp = first; vp != last; ++vp) {
    views.push_back({vp->name, vp->x, vp->y, vp->z, vp->angle, 80});
    views.push_back({vp->name, vp->x, vp->y, vp->z, vp->angle + 30, -80});
  }
  return views;
}

void ExpectAllViewsDrawn(const std::vector<Viewpoint> &views) {
  for (const ScreenCase &s : SCREENS) {
    renderharness::SetScreen(s.width, s.height, s.split);
    for (size_t i = 0; i < views.size(); i++) {
      const Viewpoint &other = views[(i + 1) % views.size()];
      ExpectEveryPixelDrawn(views[i], s.split ? &other : nullptr);
    }
  }
  renderharness::SetScreen(320, 200);
}

TEST_F(RenderTest, EveryPixelOfTheProvingGroundIsDrawn) {
  Load(renderlevel::MAP);
  ExpectAllViewsDrawn(WithSteepPitches(std::begin(renderlevel::PROVING_VIEWS), std::end(renderlevel::PROVING_VIEWS)));
}

TEST_F(RenderTest, EveryPixelOfTheFieldIsDrawn) {
  Load(renderlevel::FIELD_MAP);
  ExpectAllViewsDrawn(WithSteepPitches(std::begin(renderlevel::FIELD_VIEWS), std::end(renderlevel::FIELD_VIEWS)));
}

TEST_F(RenderTest, EveryPixelOfMap01IsDrawn) {
  Load(1);
  ExpectAllViewsDrawn(WithSteepPitches(std::begin(renderlevel::MAP01_VIEWS), std::end(renderlevel::MAP01_VIEWS)));
}

// ---- Every level, with its movers moved ----

// The heights of the sectors that a line special names by tag (lifts,
// doors, crushers, the control sectors of 3D floors), which may leave the
// heights they start at.
struct MoverHeights {
  sector_t *sector;
  fixed_t floor, ceiling;
};

std::vector<MoverHeights> FindMovers() {
  std::vector<MoverHeights> movers;
  for (INT32 s = 0; s < numsectors; s++) {
    sector_t &sec = sectors[s];
    if (sec.tag == 0) continue;
    const bool named = std::any_of(lines, lines + numlines, [&](const line_t &l) { return l.special && l.tag == sec.tag; });
    if (named) movers.push_back({&sec, sec.floorheight, sec.ceilingheight});
  }
  return movers;
}

// The floors of the sectors next to a mover: the lowest and the highest.
std::pair<fixed_t, fixed_t> NeighbourFloors(const sector_t &sec) {
  fixed_t low = sec.floorheight, high = sec.floorheight;
  for (size_t i = 0; i < sec.linecount; i++) {
    const line_t *l = sec.lines[i];
    const sector_t *other = l->frontsector == &sec ? l->backsector : l->frontsector;
    if (!other) continue;
    low = std::min(low, other->floorheight);
    high = std::max(high, other->floorheight);
  }
  return {low, high};
}

// The far ends a mover may reach: carried up level with its highest
// neighbour or down to its lowest (floor and ceiling together, as a lift
// goes), or shut (ceiling down on the floor, as a door or crusher; only
// under a roof: a mover open to the sky is a lift or a platform).
enum class MoverEnd { Start, Raised, Lowered, Shut };

void MoveTo(const std::vector<MoverHeights> &movers, MoverEnd end) {
  for (const MoverHeights &m : movers) {
    m.sector->floorheight = m.floor;
    m.sector->ceilingheight = m.ceiling;
  }
  if (end == MoverEnd::Start) return;
  for (const MoverHeights &m : movers) {
    const auto [low, high] = NeighbourFloors(*m.sector);
    fixed_t shift = 0;
    if (end == MoverEnd::Raised) shift = high - m.floor;
    if (end == MoverEnd::Lowered) shift = low - m.floor;
    if (end == MoverEnd::Shut && m.sector->ceilingpic == skyflatnum) continue;
    m.sector->floorheight = m.floor + shift;
    m.sector->ceilingheight = end == MoverEnd::Shut ? m.floor : m.ceiling + shift;
  }
}

// From every thing's spot inside the map (one eye per 64-unit square),
// looking eight ways,
// with every mover at its start and at each far end, the view is wholly
// drawn: a face that a moved floor or ceiling uncovers has its texture.
TEST_F(RenderTest, EveryLevelIsWhollyDrawnFromItsThingsWithItsMoversAtEitherEnd) {
  INT32 levels = 0;
  for (INT32 map = 1; map <= 99; map++) {
    char name[16];
    std::snprintf(name, sizeof name, "MAP%02d", static_cast<int>(map));
    if (W_CheckNumForName(name) == LUMPERROR) continue;
    ++levels;
    SCOPED_TRACE(name);
    Load(map);
    renderharness::SetScreen(320, 200);
    const std::vector<MoverHeights> movers = FindMovers();
    std::vector<std::pair<INT32, INT32>> squares, spots;
    for (size_t i = 0; i < nummapthings; i++) {
      const INT32 x = mapthings[i].x, y = mapthings[i].y;
      const std::pair<INT32, INT32> square{x >> 6, y >> 6};
      if (std::find(squares.begin(), squares.end(), square) != squares.end()) continue;
      squares.push_back(square);
      // Things placed in the void (a polyobject's spawn spot) give no eye.
      if (R_IsPointInSubsector(x * FRACUNIT, y * FRACUNIT)) spots.emplace_back(x, y);
    }
    for (const MoverEnd end : {MoverEnd::Start, MoverEnd::Raised, MoverEnd::Lowered, MoverEnd::Shut}) {
      if (end != MoverEnd::Start && movers.empty()) break;
      MoveTo(movers, end);
      SCOPED_TRACE("movers at end " + std::to_string(static_cast<int>(end)));
      for (const auto &[x, y] : spots) {
        const sector_t *sec = R_PointInSubsector(x * FRACUNIT, y * FRACUNIT)->sector;
        const INT32 floor = sec->floorheight >> FRACBITS, room = (sec->ceilingheight - sec->floorheight) >> FRACBITS;
        if (room < 16) continue;  // no eye fits in a shut sector
        INT32 z = floor + std::min(41, room / 2);
        // An eye inside a solid 3D floor stands on top of it instead, as a
        // player would.
        for (const ffloor_t *f = sec->ffloors; f; f = f->next)
          if ((f->flags & FOF_EXISTS) && (f->flags & FOF_SOLID) == FOF_SOLID && z * FRACUNIT >= *f->bottomheight &&
              z * FRACUNIT <= *f->topheight)
            z = (*f->topheight >> FRACBITS) + 41;
        if (z * FRACUNIT >= sec->ceilingheight) continue;
        for (INT32 angle = 0; angle < 360; angle += 45) {
          const Viewpoint vp{name, x, y, z, angle, 0};
          renderharness::Render(vp, 2, 0);
          const Frame a = renderharness::Render(vp, 2, 0);
          const Frame b = renderharness::Render(vp, 2, 1);
          size_t count = 0;
          const std::string where = rendercheck::Differences(a, b, vid.width, &count);
          EXPECT_EQ(count, 0u) << "from (" << x << "," << y << "," << z << ") at " << angle << " degrees: undrawn "
                               << where;
        }
      }
    }
    MoveTo(movers, MoverEnd::Start);
  }
  EXPECT_GE(levels, 8);
}

// ---- Golden pictures ----

// The proving ground's golden pictures: tests/golden/render_<name>.png,
// written anew when QVR2_UPDATE_GOLDENS is set.
TEST_F(RenderTest, ProvingGroundMatchesItsGoldenPictures) {
  Load(renderlevel::MAP);
  renderharness::SetScreen(320, 200);
  for (const Viewpoint &vp : renderlevel::PROVING_VIEWS) {
    renderharness::Render(vp);
    renderharness::Render(vp);
    rendercheck::ExpectMatchesGolden(vp.name);
  }
}

// ---- The view's eye ----

TEST_F(RenderTest, AMissingAwayViewObjectOrBodyFallsBackToTheCamera) {
  Load(renderlevel::MAP);
  renderharness::SetScreen(320, 200);
  const Viewpoint vp = renderlevel::PROVING_VIEWS[0];
  // A warm-up frame first: the first frame that meets the sky of a level
  // with a skybox leaves it undrawn, and only the eye is compared here.
  renderharness::Render(vp);
  const Frame plain = renderharness::Render(vp);

  // An away-view timer without an object (or with a removed one), and a
  // player without a body (or with a removed one) and without the chase
  // camera: the view stays where the camera is, in the main and the skybox
  // pass.
  static mobj_t removed{};  // its thinker is not a live object's
  for (mobj_t *gone : {static_cast<mobj_t *>(nullptr), &removed}) {
    players[0].awayviewtics = 10;
    players[0].awayviewmobj = gone;
    players[0].mo = gone;
    cv_chasecam.value = 0;
    renderharness::PlaceCamera(camera, vp);
    camera.chase = false;
    R_SetupFrame(&players[0], false);
    EXPECT_EQ(viewmobj, nullptr);
    EXPECT_EQ(viewx, vp.x * FRACUNIT);
    EXPECT_EQ(viewy, vp.y * FRACUNIT);
    R_SkyboxFrame(&players[0]);
    EXPECT_EQ(viewmobj, skyboxmo[0]);
  }
  players[0].awayviewtics = 0;
  players[0].awayviewmobj = nullptr;
  cv_chasecam.value = 1;
  EXPECT_EQ(renderharness::Render(vp), plain);
}

// The skybox eye follows the viewer by the map header's scales; viewers at
// the ends of the coordinate range and the largest scales move it without
// 32-bit overflow, and it stays at the edge of the range.
TEST_F(RenderTest, TheSkyboxEyeFollowsFarViewersWithoutOverflow) {
  Load(renderlevel::MAP);
  renderharness::SetScreen(320, 200);
  mapheader_t *header = mapheaderinfo[gamemap - 1];
  ASSERT_NE(header, nullptr);
  ASSERT_NE(skyboxmo[0], nullptr);
  ASSERT_NE(skyboxmo[1], nullptr);
  ASSERT_EQ(skyboxmo[0]->angle, ANGLE_90);  // the viewpoint turns a quarter
  const mapheader_t saved = *header;
  struct Case {
    INT32 x, y, z;
    INT16 scale;
  };
  const Case cases[] = {{INT32_MAX, INT32_MIN, INT32_MAX, -32768}, {INT32_MIN, INT32_MAX, INT32_MIN, -32768},
                        {INT32_MAX, INT32_MAX, INT32_MAX, 1},      {INT32_MIN, INT32_MIN, INT32_MIN, 32767}};
  auto clamp = [](INT64 v) { return static_cast<fixed_t>(std::clamp<INT64>(v, INT32_MIN, INT32_MAX)); };
  for (const Case &c : cases) {
    header->skybox_scalex = header->skybox_scaley = header->skybox_scalez = c.scale;
    camera.x = c.x;
    camera.y = c.y;
    camera.z = c.z;
    camera.chase = true;
    players[0].awayviewtics = 0;
    R_SkyboxFrame(&players[0]);
    auto follow = [&](INT64 viewer, INT64 centre) -> INT64 {
      return c.scale > 0 ? (viewer - centre) / c.scale : (centre - viewer) * c.scale;
    };
    const INT64 dx = follow(c.x, skyboxmo[1]->x), dy = follow(c.y, skyboxmo[1]->y);
    const INT64 dz = c.scale > 0 ? INT64{c.z} / c.scale : -INT64{c.scale} * c.z;
    EXPECT_EQ(viewx, clamp(skyboxmo[0]->x - dy)) << c.x;
    EXPECT_EQ(viewy, clamp(skyboxmo[0]->y + dx)) << c.y;
    EXPECT_EQ(viewz, clamp(INT64{renderlevel::SKYBOX_HEIGHT} * FRACUNIT + dz)) << c.z;
  }
  *header = saved;
}

TEST_F(RenderTest, SteepestPitchInSplitScreenStaysInsideTheSlopeTable) {
  Load(renderlevel::MAP);
  renderharness::SetScreen(320, 200, true);
  // Beyond the limit: the pitch is clamped to 80 degrees before the shear.
  for (INT32 pitch : {89, -89, 80, -80}) {
    const Viewpoint vp{"pitch", 512, 384, 41, 0, pitch};
    ExpectEveryPixelDrawn(vp, &vp);
    const INT32 limit = 954437177;
    EXPECT_LE(static_cast<INT32>(aimingangle), limit);
    EXPECT_GE(static_cast<INT32>(aimingangle), -limit);
  }
  renderharness::SetScreen(320, 200);
}

TEST_F(RenderTest, WithoutSkyboxTheSkyIsDrawnInTheMainPass) {
  Load(renderlevel::MAP);
  renderharness::SetScreen(320, 200);
  const Viewpoint up{"up", 512, 384, 41, 0, 10};
  cv_skybox.value = 0;
  ExpectEveryPixelDrawn(up);
  const Frame plainsky = renderharness::Render(up);
  cv_skybox.value = 1;
  // The first frame that meets the sky with a skybox leaves it undrawn (the
  // fill stays); the next draws the skybox first.
  skyVisible = false;
  const Frame first = renderharness::Render(up, 2, 0);
  size_t filled = 0;
  for (UINT8 p : first) filled += p == 128;
  EXPECT_GT(filled, first.size() / 10);
  const Frame second = renderharness::Render(up, 2, 0);
  EXPECT_NE(second, plainsky);
  EXPECT_NE(second, first);
}

// ---- Flats ----

// A flat lump shorter than the smallest 64 x 64 flat (as an add-on may
// carry) is drawn from what it holds, its missing rows from nothing, and
// never read past its end.
TEST_F(RenderTest, AShortFlatLumpIsNeverReadPastItsEnd) {
  Load(renderlevel::MAP);
  renderharness::SetScreen(320, 200);
  const lumpnum_t shortlump = W_GetNumForName("brdr_t");
  const size_t length = W_LumpLength(shortlump);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, 4096u);
  ASSERT_NE(length, 1024u);
  const Viewpoint down{"down", 512, 384, 41, 0, -60};
  sector_t &hub = *R_PointInSubsector(down.x * FRACUNIT, down.y * FRACUNIT)->sector;
  levelflat_t &flat = levelflats[hub.floorpic];
  const lumpnum_t saved = flat.lumpnum;
  flat.lumpnum = shortlump;
  ExpectEveryPixelDrawn(down);
  flat.lumpnum = saved;
}

// ---- Wall records and the openings pool ----

// At 1920 columns the pool outgrows its first 16384 entries within a frame;
// every per-column array of every record must then lie in the new pool.
TEST_F(RenderTest, WallRecordsFollowTheOpeningsPoolWhenItGrows) {
  Load(renderlevel::FIELD_MAP);
  renderharness::SetScreen(1920, 1200);
  renderharness::Render(renderlevel::FIELD_VIEWS[1]);
  ASSERT_GT(maxopenings, 16384u);
  ASSERT_GT(ds_p - drawsegs, 0);
  for (const drawseg_t *ds = drawsegs; ds < ds_p; ds++) {
    for (const INT16 *cols : {ds->sprtopclip, ds->sprbottomclip, ds->maskedtexturecol}) {
      if (!cols || cols == screenheightarray || cols == negonearray) continue;
      const INT16 *first = cols + ds->x1, *last = cols + ds->x2;
      EXPECT_TRUE(first >= openings && last < lastopening) << "record " << (ds - drawsegs) << " points outside the pool";
    }
  }
  renderharness::SetScreen(320, 200);
}

// ---- The span distance cache ----

// A plane level with the eye (plane height 0) has distance 0 and no step:
// a row of it is one texel. The row cache must not hand it the steps that a
// plane of the pass before left on that row, as it would if height 0 meant
// "nothing cached".
TEST_F(RenderTest, APlaneAtEyeHeightNeverTakesAnEarlierPassesCachedSteps) {
  Load(renderlevel::MAP);
  renderharness::SetScreen(320, 200);
  const Viewpoint vp = renderlevel::PROVING_VIEWS[0];
  renderharness::Render(vp);
  const sector_t &sec = *R_PointInSubsector(vp.x * FRACUNIT, vp.y * FRACUNIT)->sector;
  const INT32 pic = sec.floorpic;
  const auto *flat = static_cast<const UINT8 *>(W_CacheLumpNum(levelflats[pic].lumpnum, ZT_STATIC));
  const size_t flatbytes = std::min<size_t>(W_LumpLength(levelflats[pic].lumpnum), 4096);
  ASSERT_NE(std::count(flat, flat + flatbytes, flat[0]), static_cast<std::ptrdiff_t>(flatbytes))
      << "the flat must not be one colour";

  constexpr INT32 X1 = 10, X2 = 200, CACHEDROW = 150, FRESHROW = 160;
  auto plane = std::make_unique<visplane_t>();
  const auto Draw = [&](fixed_t height, INT32 row) {
    *plane = visplane_t{};
    plane->height = height;
    plane->viewz = viewz;
    plane->viewangle = viewangle;
    plane->picnum = pic;
    plane->lightlevel = 255;
    plane->minx = X1;
    plane->maxx = X2;
    for (INT32 x = X1; x <= X2; x++) plane->MarkColumn(x, row, row);
    R_DrawSinglePlane(plane.get());
  };
  const auto Row = [](INT32 row) { return std::vector<UINT8>(ylookup[row] + columnofs[X1], ylookup[row] + columnofs[X2] + 1); };

  R_ClearPlanes();
  Draw(viewz + 64 * FRACUNIT, CACHEDROW);  // leaves its distance and steps on the row
  R_ClearPlanes();
  Draw(viewz, CACHEDROW);
  Draw(viewz, FRESHROW);
  const std::vector<UINT8> cached = Row(CACHEDROW), fresh = Row(FRESHROW);
  EXPECT_EQ(std::count(cached.begin(), cached.end(), cached[0]), static_cast<std::ptrdiff_t>(cached.size()))
      << "the row at eye height steps through the flat";
  EXPECT_EQ(cached, fresh);
}

// ---- Visplanes widened across gaps ----

// Walls mark a plane column by column after R_CheckPlane. Columns between
// two distant pieces of one plane hold no rows, even when the record held
// rows there in an earlier pass, and drawing the widened plane draws
// exactly its pieces: the same bytes as the pieces drawn as two planes.
TEST_F(RenderTest, APlaneWidenedAcrossAGapKeepsTheGapEmpty) {
  Load(renderlevel::MAP);
  renderharness::SetScreen(320, 200);
  const Viewpoint vp = renderlevel::PROVING_VIEWS[0];
  renderharness::Render(vp);
  const INT32 pic = R_PointInSubsector(vp.x * FRACUNIT, vp.y * FRACUNIT)->sector->floorpic;
  const fixed_t height = viewz - 64 * FRACUNIT;
  const auto Find = [&] { return R_FindPlane(height, pic, 160, 0, 0, 0, nullptr, nullptr); };
  const auto Mark = [](visplane_t *pl, INT32 x1, INT32 x2, INT32 top, INT32 bottom) {
    for (INT32 x = x1; x <= x2; x++) pl->MarkColumn(x, top, bottom);
  };

  R_ClearPlanes();
  visplane_t *earlier = R_CheckPlane(Find(), 0, 300);
  Mark(earlier, 0, 300, 120, 130);
  R_ClearPlanes();
  visplane_t *pl = Find();
  ASSERT_EQ(pl, earlier) << "the next pass hands the record out again";
  pl = R_CheckPlane(pl, 100, 110);
  Mark(pl, 100, 110, 140, 150);
  ASSERT_EQ(R_CheckPlane(pl, 250, 260), pl) << "a range apart from the plane widens it";
  Mark(pl, 250, 260, 160, 170);
  EXPECT_EQ(R_CheckPlane(pl, 111, 249), pl) << "the gap is empty although the record held rows there";
  EXPECT_NE(R_CheckPlane(pl, 105, 130), pl) << "a range over filled columns takes a new plane";
  EXPECT_EQ(pl->minx, 100);
  EXPECT_EQ(pl->maxx, 260);

  const auto Screen = [] {
    const UINT8 *first = ylookup[0] + columnofs[0];
    return std::vector<UINT8>(first, first + static_cast<size_t>(viewheight) * vid.width);
  };
  const auto Clear = [] {
    for (INT32 y = 0; y < viewheight; y++) std::fill(ylookup[y] + columnofs[0], ylookup[y] + columnofs[0] + viewwidth, 0xAB);
  };
  Clear();
  R_DrawSinglePlane(pl);
  const std::vector<UINT8> widened = Screen();

  Clear();
  for (const auto &[x1, x2, top] : {std::tuple{100, 110, 140}, std::tuple{250, 260, 160}}) {
    auto piece = std::make_unique<visplane_t>(*pl);
    std::fill(std::begin(piece->filled), std::end(piece->filled), UINT64{0});
    piece->minx = x1;
    piece->maxx = x2;
    Mark(piece.get(), x1, x2, top, top + 10);
    R_DrawSinglePlane(piece.get());
  }
  EXPECT_EQ(widened, Screen());
  size_t drawn = 0;
  for (INT32 y = 0; y < viewheight; y++)
    for (INT32 x = 0; x < viewwidth; x++) drawn += widened[static_cast<size_t>(y) * vid.width + x] != 0xAB;
  EXPECT_GT(drawn, 0u);
  EXPECT_LE(drawn, 2u * 11 * 11) << "only the two pieces' rows are drawn";
}

// ---- Polyobject order ----

TEST(PolyobjOrder, SaturatedDistancesSortNearestFirst) {
  polyobj_t a{}, b{}, c{};
  a.viewDist = INT32_MAX;
  b.viewDist = INT32_MIN + 1;
  c.viewDist = 0;
  polyobj_t *pa = &a, *pb = &b, *pc = &c;
  // The difference of these distances overflows; the order must not.
  EXPECT_GT(R_PolyobjCompare(&pa, &pb), 0);
  EXPECT_LT(R_PolyobjCompare(&pb, &pa), 0);
  EXPECT_EQ(R_PolyobjCompare(&pc, &pc), 0);
  EXPECT_LT(R_PolyobjCompare(&pc, &pa), 0);
}

}  // namespace
