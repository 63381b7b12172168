// Where two walls meet: a wedge-shaped room of one sector whose two long
// walls meet at a corner of a given angle, seen from many distances and
// turns. The frame is filled first (the Flash fill at two colours): a pixel
// the walls, floor and ceiling leave undrawn shows as a difference. The
// corners' vertices lie off the unit grid, as a level's split segs do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "r_geometry.h"
#include "r_main.h"
#include "r_segs.h"
#include "r_state.h"
#include "render_check.h"
#include "render_level.h"
#include "tables.h"

namespace {

using renderharness::Frame;

constexpr double PI = 3.14159265358979323846;
constexpr fixed_t U = FRACUNIT;

fixed_t ToFixed(double units) { return static_cast<fixed_t>(std::lround(units * FRACUNIT)); }
angle_t ToAngle(double degrees) {
  const double turns = std::fmod(degrees / 360.0 + 2.0, 1.0);
  return static_cast<angle_t>(static_cast<UINT64>(std::llround(turns * 4294967296.0)) & 0xFFFFFFFFu);
}

// A triangle room: the corner near (0, 0) between walls at about +-angle/2
// from the x axis, closed by a wall across at x = length. One sector, one
// subsector, no nodes. The loaded level's arrays are put back afterwards;
// its flats and a one-sided wall's side and sector serve as the room's.
class Wedge {
 public:
  Wedge(double angle, double length) {
    saved_ = {vertexes, numvertexes, sectors, numsectors, sides, numsides, lines, numlines,
              segs,     numsegs,     subsectors, numsubsectors, nodes, numnodes};
    const line_t *model = nullptr;
    for (INT32 i = 0; i < numlines && !model; i++)
      if (!lines[i].backsector && sides[lines[i].sidenum[0]].midtexture > 0 &&
          lines[i].frontsector->ceilingpic != skyflatnum && lines[i].frontsector->fakeheightsec == -1)
        model = &lines[i];
    if (!model) return;
    sector_ = *model->frontsector;
    sector_.floorheight = 0;
    sector_.ceilingheight = 160 * U;
    sector_.thinglist = nullptr;
    sector_.touching_thinglist = nullptr;
    sector_.preciplist = nullptr;
    sector_.touching_preciplist = nullptr;
    sector_.ffloors = nullptr;
    sector_.lightlist = nullptr;
    sector_.lightcount = 0;
    sector_.cullline = nullptr;
    sector_.tagline = nullptr;
    sector_.floorthinker = sector_.ceilingthinker = sector_.lightthinker = nullptr;

    // Corner, far end of the upper wall, far end of the lower wall: clockwise,
    // so the room lies on the right of every wall. The far wall stands at
    // x = length whatever the angle.
    const double spread = length * std::tan(angle / 2 * PI / 180);
    vertices_ = {{ToFixed(0.37), ToFixed(-0.21), 0},
                 {ToFixed(length), ToFixed(spread), 0},
                 {ToFixed(length), ToFixed(-spread), 0}};
    sides_.assign(3, sides[model->sidenum[0]]);
    lines_.assign(3, line_t{});
    segs_.assign(3, seg_t{});
    for (INT32 i = 0; i < 3; i++) {
      vertex_t *v1 = &vertices_[i], *v2 = &vertices_[(i + 1) % 3];
      sides_[i].sector = &sector_;
      sides_[i].textureoffset = sides_[i].rowoffset = 0;
      sides_[i].special = sides_[i].repeatcnt = 0;
      sides_[i].text = nullptr;
      line_t &ld = lines_[i];
      ld = *model;
      ld.v1 = v1;
      ld.v2 = v2;
      ld.dx = v2->x - v1->x;
      ld.dy = v2->y - v1->y;
      ld.flags = 0;
      ld.special = 0;
      ld.tag = 0;
      ld.firsttag = ld.nexttag = -1;
      ld.polyobj = nullptr;
      ld.text = nullptr;
      ld.frontsector = &sector_;
      ld.backsector = nullptr;
      ld.sidenum[0] = static_cast<UINT16>(i);
      ld.sidenum[1] = NO_SIDEDEF;
      seg_t &sg = segs_[i];
      sg.v1 = v1;
      sg.v2 = v2;
      sg.angle = R_PointToAngle2(v1->x, v1->y, v2->x, v2->y);
      sg.sidedef = &sides_[i];
      sg.linedef = &ld;
      sg.frontsector = &sector_;
      linelist_.push_back(&ld);
    }
    sector_.linecount = linelist_.size();
    sector_.linelist = linelist_.data();
    subsector_ = subsector_t{};
    subsector_.sector = &sector_;
    subsector_.numlines = 3;

    vertexes = vertices_.data();
    numvertexes = 3;
    sectors = &sector_;
    numsectors = 1;
    sides = sides_.data();
    numsides = 3;
    lines = lines_.data();
    numlines = 3;
    segs = segs_.data();
    numsegs = 3;
    subsectors = &subsector_;
    numsubsectors = 1;
    nodes = nullptr;
    numnodes = 0;
    built_ = true;
  }
  ~Wedge() {
    vertexes = saved_.vertexes;
    numvertexes = saved_.numvertexes;
    sectors = saved_.sectors;
    numsectors = saved_.numsectors;
    sides = saved_.sides;
    numsides = saved_.numsides;
    lines = saved_.lines;
    numlines = saved_.numlines;
    segs = saved_.segs;
    numsegs = saved_.numsegs;
    subsectors = saved_.subsectors;
    numsubsectors = saved_.numsubsectors;
    nodes = saved_.nodes;
    numnodes = saved_.numnodes;
  }
  bool Built() const { return built_; }

 private:
  struct Arrays {
    vertex_t *vertexes;
    INT32 numvertexes;
    sector_t *sectors;
    INT32 numsectors;
    side_t *sides;
    INT32 numsides;
    line_t *lines;
    INT32 numlines;
    seg_t *segs;
    INT32 numsegs;
    subsector_t *subsectors;
    INT32 numsubsectors;
    node_t *nodes;
    INT32 numnodes;
  } saved_;
  bool built_ = false;
  sector_t sector_{};
  subsector_t subsector_{};
  std::vector<vertex_t> vertices_;
  std::vector<side_t> sides_;
  std::vector<line_t> lines_;
  std::vector<seg_t> segs_;
  std::vector<line_t *> linelist_;
};

// One frame from an exact place and turn, with the Flash fill in `colour`.
Frame RenderFilled(fixed_t x, fixed_t y, fixed_t z, angle_t angle, tic_t colour) {
  consoleplayer = displayplayer = 0;
  splitscreen = false;
  players[0].playerstate = PST_LIVE;
  players[0].spectator = false;
  players[0].awayviewtics = 0;
  playeringame[0] = true;
  cv_chasecam.value = 1;
  cv_homremoval.value = 2;
  timeinmap = colour;
  camera.x = x;
  camera.y = y;
  camera.z = z;
  camera.height = 0;
  camera.angle = angle;
  camera.aiming = 0;
  camera.subsector = &subsectors[0];
  camera.chase = true;
  viewwindowy = 0;
  for (INT32 i = 0; i < viewheight; i++) ylookup[i] = ylookup1[i];
  topleft = screens[0] + viewwindowx;
  R_RenderPlayerView(&players[0]);
  return rendercheck::ScreenFrame();
}

// The frame just drawn holds two wall records whose columns meet.
bool WallsMeetInView() {
  for (const drawseg_t *a = drawsegs; a < ds_p; a++)
    for (const drawseg_t *b = drawsegs; b < ds_p; b++)
      if (a->curline != b->curline && a->x2 + 1 == b->x1) return true;
  return false;
}

class WallJoinTest : public rendercheck::LevelFixture<renderlevel::MAP> {};

// Every corner angle from sharp to nearly flat, each seen from distances
// from a few units to the far wall, from its bisector and from nearer one
// wall or the other (the walls then look unequal), the eye turned so that
// the corner falls at many columns of the view; eyes a fraction of a unit
// off the grid. No pixel of any frame is left undrawn.
TEST_F(WallJoinTest, TwoWallsMeetingLeaveNoPixelUndrawn) {
  constexpr double LENGTH = 1024;
  constexpr double CORNERS[] = {12, 30, 45, 60, 89.5, 90, 111, 135, 150, 163, 170};
  constexpr double DISTANCES[] = {3.3, 17.7, 64.1, 250.6, 900.2};
  constexpr double ACROSS[] = {0, 0.8, -0.6};  // share of the way to the upper (+) or lower (-) wall
  constexpr double TURNS[] = {0, 1.7, -13.3, 26.1};
  struct Screen {
    INT32 width, height;
  };
  for (const Screen s : {Screen{320, 200}, Screen{1280, 800}}) {
    renderharness::SetScreen(s.width, s.height);
    for (const double corner : CORNERS) {
      Wedge room(corner, LENGTH);
      ASSERT_TRUE(room.Built()) << "no one-sided wall to model the room on";
      const double spread = LENGTH * std::tan(corner / 2 * PI / 180);
      for (const double distance : DISTANCES)
        for (const double across : ACROSS)
          for (const double turn : TURNS) {
            // The walls' y at the eye's x, then a point between them.
            const double ex = 0.37 + distance, share = distance / (LENGTH - 0.37);
            const double upper = -0.21 + share * (spread + 0.21), lower = -0.21 + share * (-spread + 0.21);
            const double ey = (upper + lower) / 2 + across * (upper - lower) / 2;
            const double facing = std::atan2(-0.21 - ey, 0.37 - ex) * 180 / PI;
            const fixed_t x = ToFixed(ex), y = ToFixed(ey);
            const angle_t angle = ToAngle(facing + turn);
            const Frame a = RenderFilled(x, y, 41 * U + U / 3, angle, 0);
            const Frame b = RenderFilled(x, y, 41 * U + U / 3, angle, 1);
            char view[160];
            std::snprintf(view, sizeof view, "corner %g degrees, eye %g units away, %g across, turned %g at %dx%d",
                          corner, distance, across, turn, s.width, s.height);
            if (turn == 0) {
              EXPECT_TRUE(WallsMeetInView()) << view;
            }
            size_t count = 0;
            const std::string where = rendercheck::Differences(a, b, vid.width, &count);
            EXPECT_EQ(count, 0u) << view << ": undrawn pixels " << where;
          }
    }
  }
  renderharness::SetScreen(320, 200);
}

}  // namespace
