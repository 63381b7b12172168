// The renderer at its edges on the proving ground (MAP98): walls seen
// edge-on at the screen's edge, where a column's tangent angle wraps past
// the half turn; a portal pass that meets another portal; and 3D-floor
// sides whose texture comes from a transfer line of the control sector.
// Each is drawn whole (no pixel left undrawn, under the sanitizers) and,
// where a person would look at it, compared with a golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "console_capture.h"
#include "ffloor_fixture.h"
#include "p_setup.h"
#include "p_specsearch.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_internal.h"
#include "r_main.h"
#include "r_plane.h"
#include "r_segs.h"
#include "render_check.h"
#include "render_level.h"
#include "tables.h"

namespace {

using renderharness::Frame;
using renderharness::Viewpoint;
using rendercheck::ExpectEveryPixelDrawn;
using rendercheck::ExpectMatchesGolden;

constexpr INT32 U = FRACUNIT;

class EdgeRenderTest : public rendercheck::LevelFixture<renderlevel::MAP> {};

// ---- Walls seen edge-on ----
//
// A wall column's texture offset takes the tangent of the column's angle to
// the wall's normal, (rw_centerangle + xtoviewangle[x]) >> 19 in a table of
// a half turn. For a wall seen from its front the sum lies inside the half
// turn, but a column that reaches just past the wall's end (the clipper
// rounds to whole columns) of a wall seen edge-on takes an angle just past
// it: the sum wraps into the next half turn.

// An eye at an exact fixed-point place and angle (the harness's viewpoints
// are whole units and degrees), rendered with homremoval at `mode`.
Frame RenderExact(fixed_t x, fixed_t y, fixed_t z, angle_t angle, INT32 homremoval = 0, tic_t time = 0) {
  consoleplayer = displayplayer = 0;
  splitscreen = false;
  players[0].playerstate = PST_LIVE;
  players[0].spectator = false;
  players[0].awayviewtics = 0;
  playeringame[0] = true;
  cv_chasecam.value = 1;
  cv_homremoval.value = homremoval;
  timeinmap = time;
  camera.x = x;
  camera.y = y;
  camera.z = z;
  camera.height = 0;
  camera.angle = angle;
  camera.aiming = 0;
  camera.subsector = R_PointInSubsector(x, y);
  camera.chase = true;
  viewwindowy = 0;
  for (INT32 i = 0; i < viewheight; i++) ylookup[i] = ylookup1[i];
  topleft = screens[0] + viewwindowx;
  R_RenderPlayerView(&players[0]);
  return rendercheck::ScreenFrame();
}

// The columns of the frame's wall records whose tangent index, as the wall
// loop forms it, lies past the table (the angle is past the half turn, or
// wrapped below zero).
INT32 CountTangentWraps() {
  INT32 wraps = 0;
  for (const drawseg_t *ds = drawsegs; ds < ds_p; ds++) {
    const angle_t centre = ANGLE_90 + viewangle - (ds->curline->angle + ANGLE_90);
    for (INT32 x = ds->x1; x <= ds->x2; x++) wraps += ((centre + xtoviewangle[x]) >> ANGLETOFINESHIFT) >= FINETANGENT_SIZE;
  }
  return wraps;
}

// Eyes a fraction of a unit in front of the hub's south wall (the line from
// (1024, 0) to (0, 0), facing north), turned so that one column looks
// exactly along the wall: the leftmost, the centre (view angle 0) and the
// rightmost. That column reaches just past the wall's far end.
struct EdgeOnCase {
  const char *where;
  INT32 column;  // -1: the view's last column, -2: its centre
  fixed_t x, y;
};
constexpr EdgeOnCase EDGE_ON[] = {
    {"left edge", 0, 16 * U, U / 16},      {"centre", -2, 16 * U, U / 64},
    {"right edge", -1, 500 * U, U / 16},   {"right edge, nearer", -1, 16 * U, U / 4},
};

angle_t EdgeOnAngle(const EdgeOnCase &c) {
  const INT32 column = c.column == -1 ? viewwidth - 1 : c.column == -2 ? viewwidth / 2 : c.column;
  return 0u - xtoviewangle[column];
}

TEST_F(EdgeRenderTest, WallsSeenEdgeOnWrapTheTangentAngleAndDrawWhole) {
  struct Screen {
    INT32 width, height;
  };
  for (const Screen s : {Screen{320, 200}, Screen{1920, 1200}}) {
    renderharness::SetScreen(s.width, s.height);
    for (const EdgeOnCase &c : EDGE_ON) {
      const angle_t angle = EdgeOnAngle(c);
      RenderExact(c.x, c.y, 41 * U, angle);
      // The case is reached: some wall column's angle lies past the half
      // turn, where an unmasked index would read beyond the table.
      EXPECT_GT(CountTangentWraps(), 0) << c.where << " at " << s.width;
      const Frame a = RenderExact(c.x, c.y, 41 * U, angle, 2, 0);
      const Frame b = RenderExact(c.x, c.y, 41 * U, angle, 2, 1);
      size_t count = 0;
      const std::string where = rendercheck::Differences(a, b, vid.width, &count);
      EXPECT_EQ(count, 0u) << c.where << " at " << s.width << ": undrawn pixels " << where;
    }
  }
  renderharness::SetScreen(320, 200);
  RenderExact(EDGE_ON[2].x, EDGE_ON[2].y, 41 * U, EdgeOnAngle(EDGE_ON[2]));
  ExpectMatchesGolden("edge_on_wall");
}

// A wall whose first vertex lies exactly behind its normal (the angle to it
// differs from the normal by a half turn): the offset angle is taken
// without sign, so its magnitude is the half turn and the distance is the
// table's smallest sine of the eye's distance, never a negative angle.
TEST_F(EdgeRenderTest, AHalfTurnBetweenNormalAndEyeGivesANearZeroDistance) {
  RenderExact(500 * U, 384 * U, 41 * U, ANGLE_270);
  const seg_t *south = nullptr;
  for (INT32 i = 0; i < numsegs; i++)
    if (segs[i].v1->y == 0 && segs[i].v2->y == 0 && segs[i].frontsector && !segs[i].backsector) south = &segs[i];
  ASSERT_NE(south, nullptr);
  curline = const_cast<seg_t *>(south);
  frontsector = south->frontsector;
  backsector = nullptr;
  floorplane = ceilingplane = nullptr;
  numffloors = 0;
  firstseg = nullptr;
  rw_angle1 = south->angle + ANGLE_90 + ANGLE_180;
  R_StoreWallRange(viewwidth / 2, viewwidth / 2);
  const fixed_t hyp = R_PointToDist(south->v1->x, south->v1->y);
  EXPECT_GE(rw_distance, 0);
  EXPECT_LE(rw_distance, hyp / 1000);
}

// ---- Portals ----
//
// The proving ground's pair: the porch's west wall and the vista's east
// wall (special 40, tag 5). A second pair is made on the hub's north wall
// between the tower and the slit (facing south) and the vista's second
// field's south wall (facing north), with a tag of their own.

line_t *LineAt(INT32 x1, INT32 y1, INT32 x2, INT32 y2) {
  for (INT32 i = 0; i < numlines; i++) {
    const line_t &l = lines[i];
    if (l.v1->x == x1 * U && l.v1->y == y1 * U && l.v2->x == x2 * U && l.v2->y == y2 * U) return &lines[i];
  }
  ADD_FAILURE() << "no line from " << x1 << "," << y1 << " to " << x2 << "," << y2;
  return nullptr;
}

class PortalRenderTest : public EdgeRenderTest {
 protected:
  void SetUp() override {
    EdgeRenderTest::SetUp();
    if (IsSkipped()) return;
    porch_ = LineAt(-256, 256, -256, 512);
    vistaend_ = LineAt(9024, 512, 9024, 256);
    north_ = LineAt(192, 768, 400, 768);
    south_ = LineAt(5024, -1024, 3024, -1024);
    ASSERT_TRUE(porch_ && vistaend_ && north_ && south_);
    ASSERT_EQ(porch_->special, 40);
    ASSERT_EQ(vistaend_->special, 40);
  }
  void TearDown() override {
    if (north_) SecondPair(false);
    cv_debug = 0;
    EdgeRenderTest::TearDown();
  }
  void SecondPair(bool on) {
    north_->special = south_->special = on ? 40 : 0;
    north_->tag = south_->tag = on ? 9 : 0;
    P_InitTagLists();
  }
  // Renders the view (a warm-up frame first, for the skybox) and returns
  // the portal passes the renderer announced.
  INT32 RenderCountingPortals(const Viewpoint &vp) {
    renderharness::Render(vp);
    cv_debug = DBG_RENDER;
    const std::string out = consolecapture::Capture([&] { renderharness::Render(vp); });
    cv_debug = 0;
    INT32 passes = 0;
    for (size_t at = out.find("Rendering portal from line"); at != std::string::npos;
         at = out.find("Rendering portal from line", at + 1))
      passes++;
    return passes;
  }
  // Whether the frame's wall records (main and portal passes) hold `line`.
  static bool DrawnAsWall(const line_t *line) {
    for (const drawseg_t *ds = drawsegs; ds < ds_p; ds++)
      if (ds->curline->linedef == line) return true;
    return false;
  }
  struct Columns {
    INT32 first, last;
  };
  // The columns the frame's wall records of `line` cover.
  static Columns ColumnsOf(const line_t *line) {
    Columns c{vid.width, -1};
    for (const drawseg_t *ds = drawsegs; ds < ds_p; ds++)
      if (ds->curline->linedef == line) {
        c.first = std::min(c.first, ds->x1);
        c.last = std::max(c.last, ds->x2);
      }
    return c;
  }
  // The share of the pixels of columns c that differ between two frames.
  static double Changed(const Frame &a, const Frame &b, Columns c) {
    size_t changed = 0, all = 0;
    for (INT32 y = 0; y < vid.height; y++)
      for (INT32 x = c.first; x <= c.last; x++) {
        const size_t i = static_cast<size_t>(y) * vid.width + x;
        all++;
        changed += a[i] != b[i];
      }
    return all ? static_cast<double>(changed) / all : 0.0;
  }
  line_t *porch_ = nullptr, *vistaend_ = nullptr, *north_ = nullptr, *south_ = nullptr;
};

// From the hub, looking north-west, both portals are in view: each gets a
// pass of its own, and each pass fills the columns its portal left open.
constexpr Viewpoint TWO_PORTALS{"portal_two", 512, 384, 41, 140, 0};

TEST_F(PortalRenderTest, TwoPortalsInViewEachGetTheirPass) {
  // The columns each portal line covers, from a frame with both drawn as
  // ordinary walls.
  porch_->special = vistaend_->special = 0;
  renderharness::Render(TWO_PORTALS);
  const Columns porch = ColumnsOf(porch_), north = ColumnsOf(north_);
  ASSERT_LE(porch.first, porch.last) << "the porch's portal is in view";
  ASSERT_LE(north.first, north.last) << "the north wall is in view";
  ASSERT_LT(porch.last, north.first);
  porch_->special = vistaend_->special = 40;

  EXPECT_EQ(RenderCountingPortals(TWO_PORTALS), 1);
  const Frame one = rendercheck::ScreenFrame();
  SecondPair(true);
  EXPECT_EQ(RenderCountingPortals(TWO_PORTALS), 2);
  EXPECT_EQ(portal_base, nullptr) << "the queue is emptied by its passes";
  const Frame two = rendercheck::ScreenFrame();
  EXPECT_FALSE(DrawnAsWall(north_)) << "a portal line of the main pass is not drawn";
  ExpectMatchesGolden("portal_two");

  // The second portal shows its own place, and the first pass left the
  // porch's columns to the porch's own pass: they are as they were. (Other
  // columns may differ by a texel where the main pass, no longer stopped
  // at the north wall, splits its walls and planes at other columns.)
  EXPECT_GT(Changed(one, two, north), 0.9) << "columns " << north.first << ".." << north.last;
  EXPECT_EQ(Changed(one, two, porch), 0.0) << "columns " << porch.first << ".." << porch.last;

  for (const bool split : {false, true}) {
    renderharness::SetScreen(320, 200, split);
    ExpectEveryPixelDrawn(TWO_PORTALS, split ? &TWO_PORTALS : nullptr);
  }
}

// Looking east at the vista's portal, its pass sees along the porch and the
// hub to the far end of the vista, where the same portal line stands again.
// Portals seen through a portal are not followed: the line is drawn as the
// wall it is, and no further pass runs.
constexpr Viewpoint PORTAL_IN_PORTAL{"portal_in_portal", 8800, 384, 80, 0, 0};

TEST_F(PortalRenderTest, APortalSeenThroughAPortalIsDrawnAsAWall) {
  // The skybox eye follows the viewer at a sixteenth of its distance from
  // the centre: from the vista's far end it leaves the skybox room, which
  // is not what this case is about. The sky is drawn plain.
  const INT32 skybox = cv_skybox.value;
  cv_skybox.value = 0;
  EXPECT_EQ(RenderCountingPortals(PORTAL_IN_PORTAL), 1);
  EXPECT_TRUE(DrawnAsWall(vistaend_)) << "the far portal line is drawn as a wall in the portal's pass";
  EXPECT_EQ(portalrender, 1);
  ExpectMatchesGolden("portal_in_portal");

  // The same through the porch from the hub, whose pass meets the porch's
  // own portal line at the far end; and with both pairs on.
  const Viewpoint hub{"hub", 512, 384, 41, 180, 0};
  EXPECT_EQ(RenderCountingPortals(hub), 1);
  EXPECT_TRUE(DrawnAsWall(porch_));
  SecondPair(true);
  EXPECT_EQ(RenderCountingPortals(TWO_PORTALS), 2);
  EXPECT_TRUE(DrawnAsWall(porch_));

  struct Screen {
    INT32 width, height;
    bool split;
  };
  for (const Screen s : {Screen{320, 200, false}, Screen{1920, 1200, false}, Screen{320, 200, true}}) {
    renderharness::SetScreen(s.width, s.height, s.split);
    ExpectEveryPixelDrawn(PORTAL_IN_PORTAL, s.split ? &TWO_PORTALS : nullptr);
  }
  cv_skybox.value = skybox;
}

// ---- Transfer lines of 3D-floor sides ----
//
// A 3D floor in the vista's first field, seen from the hub: its master line
// shows STONE; with the transfer flag the side takes the texture of the
// control sector's line that stands where the hub's line stands in the
// field's line list. The control sector is a level sector whose line list
// the test replaces by lines showing WOOD.

class TransferRenderTest : public EdgeRenderTest {
 protected:
  void SetUp() override {
    EdgeRenderTest::SetUp();
    if (IsSkipped()) return;
    field_ = R_PointInSubsector(1600 * U, 384 * U)->sector;
    hub_ = R_PointInSubsector(512 * U, 384 * U)->sector;
    control_ = R_PointInSubsector(-3584 * U, -3584 * U)->sector;  // the skybox room
    field_->tag = 77;
    savedlines_ = control_->lines;
    savedcount_ = control_->linecount;
    stone_ = SideOf("STONE");
    wood_ = SideOf("WOOD");
    for (size_t i = 0; i < field_->linecount; i++)
      if (field_->lines[i]->frontsector == hub_ || field_->lines[i]->backsector == hub_) position_ = static_cast<INT32>(i);
    ASSERT_GE(position_, 0) << "the hub's line is in the field's list";
  }
  void TearDown() override {
    if (control_) {
      control_->lines = savedlines_;
      control_->linecount = savedcount_;
    }
    if (field_) field_->tag = 0;
    EdgeRenderTest::TearDown();
  }
  // A side of the level whose middle texture is `texture`.
  static INT32 SideOf(const char *texture) {
    const INT32 texnum = R_TextureNumForName(texture);
    for (INT32 i = 0; i < numsides; i++)
      if (sides[i].midtexture == texnum) return i;
    ADD_FAILURE() << "no side shows " << texture;
    return 0;
  }
  // A stand-alone line whose front side is side `side`.
  static line_t LineShowing(INT32 side, UINT16 flags) {
    line_t l{};
    l.sidenum[0] = static_cast<UINT16>(side);
    l.sidenum[1] = NO_SIDEDEF;
    l.flags = flags;
    l.frontsector = sides[side].sector;
    return l;
  }
  // The control sector's line list: `count` lines showing WOOD, held in a
  // block of exactly that size, so that a read past it is caught.
  void ControlLines(size_t count) {
    woodlines_.assign(count, LineShowing(wood_, 0));
    controllist_ = std::make_unique<line_t *[]>(count);
    for (size_t i = 0; i < count; i++) controllist_[i] = &woodlines_[i];
    control_->lines = controllist_.get();
    control_->linecount = count;
  }
  Frame Draw(TestFFloor &f) {
    AttachedFFloor attached(f, *field_);
    const Viewpoint vp{"transfer", 900, 384, 41, 0, 15};
    renderharness::Render(vp);
    return renderharness::Render(vp);
  }
  void Dress(TestFFloor &f, line_t *master) {
    f.ff.masterline = master;
    f.ff.controlsec = static_cast<INT32>(control_ - sectors);
    f.control.floorpic = f.control.ceilingpic = hub_->floorpic;
    f.control.lightlevel = 255;
  }

  sector_t *field_ = nullptr, *hub_ = nullptr, *control_ = nullptr;
  line_t **savedlines_ = nullptr;
  size_t savedcount_ = 0;
  INT32 stone_ = 0, wood_ = 0, position_ = -1;
  std::vector<line_t> woodlines_;
  std::unique_ptr<line_t *[]> controllist_;
};

constexpr UINT32 SOLID_FLOOR = FOF_EXISTS | FOF_SOLID | FOF_RENDERALL | FOF_CUTLEVEL;

TEST_F(TransferRenderTest, TheSideTakesTheTransferLinesTexture) {
  line_t stonemaster = LineShowing(stone_, 0), woodmaster = LineShowing(wood_, 0);
  line_t transfer = LineShowing(stone_, ML_TFERLINE);
  TestFFloor f(96 * U, 160 * U, SOLID_FLOOR);
  Dress(f, &stonemaster);
  const Frame stone = Draw(f);
  Dress(f, &woodmaster);
  const Frame wood = Draw(f);
  ASSERT_NE(stone, wood);

  ControlLines(field_->linecount);
  Dress(f, &transfer);
  EXPECT_EQ(Draw(f), wood) << "the side shows the control sector's line at position " << position_;
  ExpectMatchesGolden("ffloor_transfer");

  // A transfer line without a front side leaves the master line's texture.
  woodlines_[static_cast<size_t>(position_)].sidenum[0] = NO_SIDEDEF;
  EXPECT_EQ(Draw(f), stone);
}

// The control sector has fewer lines than the hub's line's position: there
// is no transfer line, the master line's own texture is drawn, and the
// control sector's list is never read past its end.
TEST_F(TransferRenderTest, APositionPastTheControlSectorsLinesDrawsTheMastersTexture) {
  line_t stonemaster = LineShowing(stone_, 0);
  line_t transfer = LineShowing(stone_, ML_TFERLINE);
  TestFFloor f(96 * U, 160 * U, SOLID_FLOOR);
  Dress(f, &stonemaster);
  const Frame stone = Draw(f);
  for (const size_t count : {size_t{0}, static_cast<size_t>(position_)}) {
    ControlLines(count);
    Dress(f, &transfer);
    EXPECT_EQ(Draw(f), stone) << count << " control lines";
    AttachedFFloor attached(f, *field_);
    ExpectEveryPixelDrawn({"transfer", 900, 384, 41, 0, 15});
  }
}

}  // namespace
