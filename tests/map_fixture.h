// Small hand-built levels for the map geometry tests: a row of rectangular
// sectors ("strips") side by side along x, all spanning the same y range,
// with a BSP of vertical partitions, segs, a blockmap and objects made from
// the object type table.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "d_player.h"
#include "g_game.h"
#include "info.h"
#include "p_blockmap.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "z_zone.h"

namespace mapfix {

inline constexpr fixed_t U = FRACUNIT;  // one map unit

struct Strip {
  INT32 x1;  // right edge in map units (the left edge is the previous strip's)
  INT32 floor, ceiling;
  INT32 sameas = -1;  // another strip whose sector this strip shares, or -1
};

// Optional flags of the line on a strip's left edge (index = strip number).
struct LineFlag {
  INT32 strip;
  UINT16 flags;
};

// Builds the level arrays for strips between x0 and the last strip's x1,
// y0..y1 (map units). Walls all around are one-sided.
class StripMap {
 public:
  StripMap(INT32 x0, INT32 y0, INT32 y1, std::vector<Strip> strips, std::vector<LineFlag> lineflags = {})
      : x0_(x0), y0_(y0), y1_(y1), strips_(std::move(strips)) {
    static const bool zoneready = (Z_Init(), true);
    static_cast<void>(zoneready);
    Z_FreeTags(ZT_LEVEL, ZT_PURGABLE - 1);
    P_Initsecnode();
    sector_list = nullptr;
    BuildSectors();
    BuildLines(lineflags);
    BuildBSP();
    BuildBlockmap();
    rejectmatrix = nullptr;
    maptol = 0;
  }

  ~StripMap() {
    P_SetTarget(&tmthing, nullptr);
    numsectors = numlines = numsides = numvertexes = numsegs = numsubsectors = numnodes = 0;
    blocklinks = nullptr;
    polyblocklinks = nullptr;
    Z_FreeTags(ZT_LEVEL, ZT_PURGABLE - 1);
  }

  // The sector of strip i.
  sector_t *Sector(INT32 i) const { return &sectors[secof_[i]]; }
  // The line on the left edge of strip i (i >= 1): front = strip i, back = i - 1.
  line_t *Boundary(INT32 i) const { return boundary_[i]; }

 private:
  INT32 XLeft(size_t i) const { return i == 0 ? x0_ : strips_[i - 1].x1; }

  void BuildSectors() {
    secof_.clear();
    INT32 count = 0;
    for (size_t i = 0; i < strips_.size(); ++i)
      secof_.push_back(strips_[i].sameas >= 0 ? secof_[strips_[i].sameas] : count++);
    numsectors = count;
    sectors = static_cast<sector_t *>(Z_Calloc(sizeof(sector_t) * numsectors, ZT_LEVEL, nullptr));
    for (size_t i = 0; i < strips_.size(); ++i) {
      if (strips_[i].sameas >= 0) continue;
      sector_t &s = sectors[secof_[i]];
      s.floorheight = strips_[i].floor * U;
      s.ceilingheight = strips_[i].ceiling * U;
      s.heightsec = -1;
      s.nexttag = s.firsttag = -1;
      s.floorlightfrom = s.ceilinglightfrom = -1;
      s.colormapbelow = s.colormapabove = -1;
      s.extra_colormap = -1;
      s.ceilingpic = s.floorpic = 1;
    }
  }

  INT32 AddVertex(INT32 x, INT32 y) {
    vertices_.push_back({x * U, y * U, 0});
    return static_cast<INT32>(vertices_.size() - 1);
  }

  struct LineSpec {
    INT32 v1, v2;
    INT32 front, back;  // sector numbers, back -1 for one-sided
    UINT16 flags;
  };

  void BuildLines(const std::vector<LineFlag> &lineflags) {
    std::vector<LineSpec> specs;
    const size_t n = strips_.size();
    // Bottom and top walls of every strip, oriented with the strip on the
    // right of the line's direction.
    for (size_t i = 0; i < n; ++i) {
      const INT32 xl = XLeft(i), xr = strips_[i].x1;
      specs.push_back({AddVertex(xr, y0_), AddVertex(xl, y0_), secof_[i], -1, 0});
      specs.push_back({AddVertex(xl, y1_), AddVertex(xr, y1_), secof_[i], -1, 0});
    }
    // Left outer wall, boundaries, right outer wall (upward lines have
    // their right, +x, side as front).
    specs.push_back({AddVertex(x0_, y0_), AddVertex(x0_, y1_), secof_[0], -1, 0});
    boundaryspec_.assign(n, -1);
    for (size_t i = 1; i < n; ++i) {
      UINT16 flags = ML_TWOSIDED;
      for (const LineFlag &lf : lineflags)
        if (lf.strip == static_cast<INT32>(i)) flags |= lf.flags;
      boundaryspec_[i] = static_cast<INT32>(specs.size());
      specs.push_back({AddVertex(XLeft(i), y0_), AddVertex(XLeft(i), y1_), secof_[i], secof_[i - 1], flags});
    }
    const INT32 xe = strips_.back().x1;
    specs.push_back({AddVertex(xe, y1_), AddVertex(xe, y0_), secof_[n - 1], -1, 0});

    numvertexes = static_cast<INT32>(vertices_.size());
    vertexes = static_cast<vertex_t *>(Z_Calloc(sizeof(vertex_t) * numvertexes, ZT_LEVEL, nullptr));
    std::memcpy(vertexes, vertices_.data(), sizeof(vertex_t) * numvertexes);

    numlines = static_cast<INT32>(specs.size());
    lines = static_cast<line_t *>(Z_Calloc(sizeof(line_t) * numlines, ZT_LEVEL, nullptr));
    numsides = 0;
    for (const LineSpec &sp : specs) numsides += sp.back >= 0 ? 2 : 1;
    sides = static_cast<side_t *>(Z_Calloc(sizeof(side_t) * numsides, ZT_LEVEL, nullptr));
    INT32 side = 0;
    for (INT32 i = 0; i < numlines; ++i) {
      const LineSpec &sp = specs[i];
      line_t &ld = lines[i];
      ld.v1 = &vertexes[sp.v1];
      ld.v2 = &vertexes[sp.v2];
      ld.dx = ld.v2->x - ld.v1->x;
      ld.dy = ld.v2->y - ld.v1->y;
      ld.flags = sp.flags;
      ld.slopetype = !ld.dx ? ST_VERTICAL : !ld.dy ? ST_HORIZONTAL : (ld.dx ^ ld.dy) >= 0 ? ST_POSITIVE : ST_NEGATIVE;
      ld.bbox[BOXTOP] = std::max(ld.v1->y, ld.v2->y);
      ld.bbox[BOXBOTTOM] = std::min(ld.v1->y, ld.v2->y);
      ld.bbox[BOXLEFT] = std::min(ld.v1->x, ld.v2->x);
      ld.bbox[BOXRIGHT] = std::max(ld.v1->x, ld.v2->x);
      ld.frontsector = &sectors[sp.front];
      sides[side].sector = ld.frontsector;
      ld.sidenum[0] = static_cast<UINT16>(side++);
      if (sp.back >= 0) {
        ld.backsector = &sectors[sp.back];
        sides[side].sector = ld.backsector;
        ld.sidenum[1] = static_cast<UINT16>(side++);
      } else {
        ld.sidenum[1] = NO_SIDEDEF;
      }
      ld.firsttag = ld.nexttag = -1;
    }
    boundary_.assign(strips_.size(), nullptr);
    for (size_t i = 1; i < strips_.size(); ++i) boundary_[i] = &lines[boundaryspec_[i]];

    // Each sector's line list.
    for (INT32 s = 0; s < numsectors; ++s) {
      std::vector<line_t *> own;
      for (INT32 i = 0; i < numlines; ++i)
        if (lines[i].frontsector == &sectors[s] || lines[i].backsector == &sectors[s]) own.push_back(&lines[i]);
      sectors[s].linecount = own.size();
      sectors[s].linelist = static_cast<line_t **>(Z_Calloc(sizeof(line_t *) * own.size(), ZT_LEVEL, nullptr));
      std::memcpy(sectors[s].linelist, own.data(), sizeof(line_t *) * own.size());
    }
  }

  // One subsector per strip; vertical partitions at each boundary, chained
  // so that the root (the last node) splits at the first boundary.
  void BuildBSP() {
    const INT32 n = static_cast<INT32>(strips_.size());
    numsubsectors = n;
    subsectors = static_cast<subsector_t *>(Z_Calloc(sizeof(subsector_t) * n, ZT_LEVEL, nullptr));
    std::vector<seg_t> segv;
    for (INT32 s = 0; s < n; ++s) {
      subsectors[s].sector = &sectors[secof_[s]];
      subsectors[s].firstline = static_cast<UINT16>(segv.size());
      for (INT32 i = 0; i < numlines; ++i) {
        line_t &ld = lines[i];
        // The strip's own lines: those within its x range.
        const fixed_t xl = XLeft(s) * U, xr = strips_[s].x1 * U;
        if (ld.bbox[BOXRIGHT] < xl || ld.bbox[BOXLEFT] > xr) continue;
        bool front, back;
        if (ld.dx == 0) {
          // A vertical line: the strip is on its right (front) when the
          // line is its left edge going up, or its right edge going down.
          const bool leftedge = ld.v1->x == xl;
          const bool rightedge = ld.v1->x == xr;
          if (!leftedge && !rightedge) continue;
          const bool up = ld.dy > 0;
          front = (leftedge && up) || (rightedge && !up);
          back = !front;
          if (back && !(ld.flags & ML_TWOSIDED)) continue;
        } else {
          front = true;
          back = false;
          if (ld.bbox[BOXLEFT] < xl || ld.bbox[BOXRIGHT] > xr) continue;
        }
        seg_t sg{};
        sg.v1 = front ? ld.v1 : ld.v2;
        sg.v2 = front ? ld.v2 : ld.v1;
        sg.side = front ? 0 : 1;
        sg.linedef = &ld;
        sg.sidedef = &sides[ld.sidenum[sg.side]];
        sg.frontsector = front ? ld.frontsector : ld.backsector;
        sg.backsector = (ld.flags & ML_TWOSIDED) ? (front ? ld.backsector : ld.frontsector) : nullptr;
        segv.push_back(sg);
      }
      subsectors[s].numlines = static_cast<INT16>(segv.size() - subsectors[s].firstline);
    }
    numsegs = static_cast<INT32>(segv.size());
    segs = static_cast<seg_t *>(Z_Calloc(sizeof(seg_t) * numsegs, ZT_LEVEL, nullptr));
    std::memcpy(segs, segv.data(), sizeof(seg_t) * numsegs);

    numnodes = n - 1;
    nodes = numnodes ? static_cast<node_t *>(Z_Calloc(sizeof(node_t) * numnodes, ZT_LEVEL, nullptr)) : nullptr;
    for (INT32 b = 1; b < n; ++b) {
      node_t &nd = nodes[n - 1 - b];
      nd.x = XLeft(b) * U;
      nd.y = y0_ * U;
      nd.dx = 0;
      nd.dy = (y1_ - y0_) * U;
      const INT32 leftside = R_PointOnSide(nd.x - U, nd.y + U, &nd);
      nd.children[leftside] = static_cast<UINT16>(NF_SUBSECTOR | (b - 1));
      nd.children[leftside ^ 1] =
          b == n - 1 ? static_cast<UINT16>(NF_SUBSECTOR | (n - 1)) : static_cast<UINT16>(n - 2 - b);
    }
  }

  void BuildBlockmap() {
    bmaporgx = x0_ * U;
    bmaporgy = y0_ * U;
    const INT32 w = (strips_.back().x1 - x0_) / MAPBLOCKUNITS + 1;
    const INT32 h = (y1_ - y0_) / MAPBLOCKUNITS + 1;
    bmapwidth = w;
    bmapheight = h;
    std::vector<INT32> words(4 + w * h);
    words[0] = x0_;
    words[1] = y0_;
    words[2] = w;
    words[3] = h;
    for (INT32 cy = 0; cy < h; ++cy) {
      for (INT32 cx = 0; cx < w; ++cx) {
        words[4 + cy * w + cx] = static_cast<INT32>(words.size());
        words.push_back(0);
        const fixed_t left = bmaporgx + cx * MAPBLOCKUNITS * U, bottom = bmaporgy + cy * MAPBLOCKUNITS * U;
        const fixed_t right = left + MAPBLOCKUNITS * U, top = bottom + MAPBLOCKUNITS * U;
        for (INT32 i = 0; i < numlines; ++i) {
          const line_t &ld = lines[i];
          if (ld.bbox[BOXRIGHT] < left || ld.bbox[BOXLEFT] > right || ld.bbox[BOXTOP] < bottom ||
              ld.bbox[BOXBOTTOM] > top)
            continue;
          words.push_back(i);
        }
        words.push_back(-1);
      }
    }
    blockmaplump = static_cast<INT32 *>(Z_Calloc(sizeof(INT32) * words.size(), ZT_LEVEL, nullptr));
    std::memcpy(blockmaplump, words.data(), sizeof(INT32) * words.size());
    blockmap = blockmaplump + 4;
    blocklinks = static_cast<mobj_t **>(Z_Calloc(sizeof(mobj_t *) * w * h, ZT_LEVEL, nullptr));
    polyblocklinks = static_cast<polymaplink_t **>(Z_Calloc(sizeof(polymaplink_t *) * w * h, ZT_LEVEL, nullptr));
  }

  INT32 x0_, y0_, y1_;
  std::vector<Strip> strips_;
  std::vector<vertex_t> vertices_;
  std::vector<INT32> boundaryspec_;
  std::vector<line_t *> boundary_;
  std::vector<INT32> secof_;
};

// An object of a type, at (x, y, z) in map units, linked into the level,
// with its floor and ceiling from a position check.
inline mobj_t *Spawn(mobjtype_t type, fixed_t x, fixed_t y, fixed_t z) {
  auto *mo = static_cast<mobj_t *>(Z_Calloc(sizeof(mobj_t), ZT_LEVEL, nullptr));
  mo->thinker.function = P_MobjThinker;
  mo->type = type;
  mo->info = &mobjinfo[type];
  mo->x = x;
  mo->y = y;
  mo->z = z;
  mo->radius = mo->info->radius;
  mo->height = mo->info->height;
  mo->flags = mo->info->flags;
  mo->health = mo->info->spawnhealth;
  mo->scale = mo->destscale = FRACUNIT;
  mo->state = &states[mo->info->spawnstate];
  mo->lastlook = -1;
  P_SetThingPosition(mo);
  mo->floorz = mo->subsector->sector->floorheight;
  mo->ceilingz = mo->subsector->sector->ceilingheight;
  return mo;
}

// The body of player slot n.
inline mobj_t *SpawnPlayer(INT32 n, fixed_t x, fixed_t y, fixed_t z) {
  mobj_t *mo = Spawn(MT_PLAYER, x, y, z);
  players[n] = player_t{};
  players[n].mo = mo;
  mo->player = &players[n];
  playeringame[n] = true;
  return mo;
}

// Ends the tic's object work so the next check starts clean.
inline void EndCheck() { P_MapEnd(); }

}  // namespace mapfix
