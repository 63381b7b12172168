// Where two walls meet: a wedge-shaped room of one sector whose two long
// walls meet at a corner of a given angle, seen from many distances and
// turns. The frame is filled first (the Flash fill at two colours): a pixel
// the walls, floor and ceiling leave undrawn shows as a difference. The
// corners' vertices lie off the unit grid, as a level's split segs do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
// from the x axis, closed by a wall across at x = length. With a split,
// the corner's part up to x = split is a sector of its own, a step up from
// the rest with a lower ceiling, behind a two-sided line; the walls are
// broken there at vertices rounded to the fixed-point grid, as a level's
// split segs are. The loaded level's arrays are put back afterwards; its
// flats and a one-sided wall's side and sector serve as the room's.
class Wedge {
 public:
  Wedge(double angle, double length, double split = 0) {
    saved_ = {vertexes, numvertexes, sectors, numsectors, sides,         numsides, lines,
              numlines, segs,        numsegs, subsectors, numsubsectors, nodes,    numnodes};
    for (INT32 i = 0; i < numlines && !model_; i++)
      if (!lines[i].backsector && sides[lines[i].sidenum[0]].midtexture > 0 &&
          lines[i].frontsector->ceilingpic != skyflatnum && lines[i].frontsector->fakeheightsec == -1)
        model_ = &lines[i];
    if (!model_) return;
    const INT32 rooms = split > 0 ? 2 : 1;
    sectors_.assign(static_cast<size_t>(rooms), PlainSector(0, 160));
    if (split > 0) sectors_[1] = PlainSector(24, 136);  // the corner's part
    const sector_t *far = &sectors_[0], *near = &sectors_.back();

    // Corner, far end of the upper wall, far end of the lower wall: clockwise,
    // so the room lies on the right of every wall.
    const double spread = length * std::tan(angle / 2 * PI / 180);
    const double cx = 0.37, cy = -0.21;
    vertices_.reserve(5);
    vertices_ = {
        {ToFixed(cx), ToFixed(cy), 0}, {ToFixed(length), ToFixed(spread), 0}, {ToFixed(length), ToFixed(-spread), 0}};
    lines_.reserve(6);
    linelists_.reserve(2);
    segs_.reserve(7);
    sides_.reserve(7);
    if (split == 0) {
      AddWall(0, 1, near, nullptr);
      AddWall(1, 2, near, nullptr);
      AddWall(2, 0, near, nullptr);
      subsectors_.push_back(Leaf(near, 0, 3));
    } else {
      const double share = (split - cx) / (length - cx);
      vertices_.push_back({ToFixed(split), ToFixed(cy + share * (spread - cy)), 0});   // 3: on the upper wall
      vertices_.push_back({ToFixed(split), ToFixed(cy + share * (-spread - cy)), 0});  // 4: on the lower wall
      AddWall(0, 3, near, nullptr);
      AddWall(3, 4, near, far);
      AddWall(4, 0, near, nullptr);
      subsectors_.push_back(Leaf(near, 0, 3));
      AddWall(3, 1, far, nullptr);
      AddWall(1, 2, far, nullptr);
      AddWall(2, 4, far, nullptr);
      AddSeg(lines_[1], 1);
      subsectors_.push_back(Leaf(far, 3, 4));
      node_t nd{};
      nd.x = ToFixed(split);
      nd.dy = U;
      const INT32 nearside = R_PointOnSide(nd.x - U, 0, &nd);
      nd.children[nearside] = static_cast<UINT16>(NF_SUBSECTOR | 0);
      nd.children[nearside ^ 1] = static_cast<UINT16>(NF_SUBSECTOR | 1);
      const fixed_t halfnear = std::max(std::abs(vertices_[3].y), std::abs(vertices_[4].y)) + U;
      const fixed_t halffar = ToFixed(spread) + U;
      nd.bbox[nearside][BOXTOP] = halfnear;
      nd.bbox[nearside][BOXBOTTOM] = -halfnear;
      nd.bbox[nearside][BOXLEFT] = 0;
      nd.bbox[nearside][BOXRIGHT] = nd.x;
      nd.bbox[nearside ^ 1][BOXTOP] = halffar;
      nd.bbox[nearside ^ 1][BOXBOTTOM] = -halffar;
      nd.bbox[nearside ^ 1][BOXLEFT] = nd.x;
      nd.bbox[nearside ^ 1][BOXRIGHT] = ToFixed(length);
      nodes_.push_back(nd);
    }
    for (sector_t &sec : sectors_) {
      std::vector<line_t *> &own = linelists_.emplace_back();
      for (line_t &ld : lines_)
        if (ld.frontsector == &sec || ld.backsector == &sec) own.push_back(&ld);
      sec.linecount = own.size();
      sec.linelist = own.data();
    }

    vertexes = vertices_.data();
    numvertexes = static_cast<INT32>(vertices_.size());
    sectors = sectors_.data();
    numsectors = static_cast<INT32>(sectors_.size());
    sides = sides_.data();
    numsides = static_cast<INT32>(sides_.size());
    lines = lines_.data();
    numlines = static_cast<INT32>(lines_.size());
    segs = segs_.data();
    numsegs = static_cast<INT32>(segs_.size());
    subsectors = subsectors_.data();
    numsubsectors = static_cast<INT32>(subsectors_.size());
    nodes = nodes_.empty() ? nullptr : nodes_.data();
    numnodes = static_cast<INT32>(nodes_.size());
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
  sector_t PlainSector(INT32 floor, INT32 ceiling) const {
    sector_t sec = *model_->frontsector;
    sec.floorheight = floor * U;
    sec.ceilingheight = ceiling * U;
    sec.thinglist = nullptr;
    sec.touching_thinglist = nullptr;
    sec.preciplist = nullptr;
    sec.touching_preciplist = nullptr;
    sec.ffloors = nullptr;
    sec.lightlist = nullptr;
    sec.lightcount = 0;
    sec.cullline = nullptr;
    sec.tagline = nullptr;
    sec.floorthinker = sec.ceilingthinker = sec.lightthinker = nullptr;
    return sec;
  }

  UINT16 AddSide(const sector_t *sec, bool twosided) {
    side_t sd = sides[model_->sidenum[0]];
    sd.sector = const_cast<sector_t *>(sec);
    sd.textureoffset = sd.rowoffset = 0;
    sd.special = sd.repeatcnt = 0;
    sd.text = nullptr;
    if (twosided) {
      sd.toptexture = sd.bottomtexture = sd.midtexture;
      sd.midtexture = 0;
    }
    sides_.push_back(sd);
    return static_cast<UINT16>(sides_.size() - 1);
  }

  // A line from vertex a to vertex b with its front's seg (the back's seg,
  // if any, is added by the subsector that sees it).
  void AddWall(size_t a, size_t b, const sector_t *front, const sector_t *back) {
    line_t ld = *model_;
    ld.v1 = &vertices_[a];
    ld.v2 = &vertices_[b];
    ld.dx = ld.v2->x - ld.v1->x;
    ld.dy = ld.v2->y - ld.v1->y;
    ld.flags = back ? ML_TWOSIDED : 0;
    ld.special = 0;
    ld.tag = 0;
    ld.firsttag = ld.nexttag = -1;
    ld.polyobj = nullptr;
    ld.text = nullptr;
    ld.frontsector = const_cast<sector_t *>(front);
    ld.backsector = const_cast<sector_t *>(back);
    ld.sidenum[0] = AddSide(front, back != nullptr);
    ld.sidenum[1] = back ? AddSide(back, true) : NO_SIDEDEF;
    lines_.push_back(ld);
    AddSeg(lines_.back(), 0);
  }

  void AddSeg(line_t &ld, INT32 side) {
    seg_t sg{};
    sg.v1 = side ? ld.v2 : ld.v1;
    sg.v2 = side ? ld.v1 : ld.v2;
    sg.side = side;
    sg.angle = R_PointToAngle2(sg.v1->x, sg.v1->y, sg.v2->x, sg.v2->y);
    sg.sidedef = &sides_[ld.sidenum[side]];
    sg.linedef = &ld;
    sg.frontsector = side ? ld.backsector : ld.frontsector;
    sg.backsector = side ? ld.frontsector : ld.backsector;
    segs_.push_back(sg);
  }

  subsector_t Leaf(const sector_t *sec, INT32 first, INT32 count) const {
    subsector_t sub{};
    sub.sector = const_cast<sector_t *>(sec);
    sub.firstline = static_cast<UINT16>(first);
    sub.numlines = static_cast<INT16>(count);
    return sub;
  }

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
  const line_t *model_ = nullptr;
  bool built_ = false;
  // Reserved up front: lines, sides and segs point into one another.
  std::vector<sector_t> sectors_;
  std::vector<vertex_t> vertices_;
  std::vector<side_t> sides_;
  std::vector<line_t> lines_;
  std::vector<seg_t> segs_;
  std::vector<subsector_t> subsectors_;
  std::vector<node_t> nodes_;
  std::vector<std::vector<line_t *>> linelists_;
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
  camera.subsector = R_PointInSubsector(x, y);
  camera.chase = true;
  viewwindowy = 0;
  for (INT32 i = 0; i < viewheight; i++) ylookup[i] = ylookup1[i];
  topleft = screens[0] + viewwindowx;
  R_RenderPlayerView(&players[0]);
  return rendercheck::ScreenFrame();
}

// The frame just drawn holds a wall record of the step.
bool StepInView() {
  for (const drawseg_t *ds = drawsegs; ds < ds_p; ds++)
    if (ds->curline->backsector && ds->x1 <= ds->x2) return true;
  return false;
}

// The frame just drawn holds two wall records whose columns meet.
bool WallsMeetInView() {
  for (const drawseg_t *a = drawsegs; a < ds_p; a++)
    for (const drawseg_t *b = drawsegs; b < ds_p; b++)
      if (a->curline != b->curline && a->x2 + 1 == b->x1) return true;
  return false;
}

class WallJoinTest : public rendercheck::LevelFixture<renderlevel::MAP> {};

// Every corner angle from sharp to nearly flat, in one room and with the
// step across it (the step's walls meet the side walls at rounded
// vertices, where the side walls also meet themselves), each seen from
// distances from a few units to the far wall, from its bisector and from
// nearer one wall or the other (the walls then look unequal), the eye
// turned so that the corner falls at many columns of the view; eyes a
// fraction of a unit off the grid. No pixel of any frame is left undrawn.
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
    for (const double corner : CORNERS)
      for (const double split : {0.0, 40.3}) {
        Wedge room(corner, LENGTH, split);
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
              std::snprintf(view, sizeof view,
                            "corner %g degrees, split at %g, eye %g units away, %g across, turned %g at %dx%d", corner,
                            split, distance, across, turn, s.width, s.height);
              if (turn == 0) {
                EXPECT_TRUE(WallsMeetInView()) << view;
                if (split > 0 && distance > split) {
                  EXPECT_TRUE(StepInView()) << view;
                }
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
