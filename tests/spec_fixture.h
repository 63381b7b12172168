// A small level built in memory for the sector-special tests: sectors with
// heights, tags and specials, lines between them with sides and vertices,
// wired into the level arrays the way the loader leaves them (every tag
// link -1). Build the records first, then Install(); the destructor
// empties the level again.
#pragma once

#include <vector>

#include "m_fixed.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_state.h"
#include "z_zone.h"

namespace specfix {

inline constexpr fixed_t U = FRACUNIT;

// Starts zone memory once per program.
inline void ZoneReady() {
  // The comma expression runs Z_Init and yields true; as a function-local static it is evaluated
  // on the first call only, so each later Install passes straight through.
  static const bool ready = (Z_Init(), true);
  static_cast<void>(ready);
}

struct SectorDef {
  INT32 floor = 0, ceiling = 128;  // map units
  INT16 tag = 0, special = 0;
  INT16 light = 160;
};

struct LineDef {
  INT32 front = 0, back = -1;           // sector numbers; -1: no back side
  INT32 x1 = 0, y1 = 0, x2 = 64, y2 = 0;  // map units
  INT16 special = 0, tag = 0;
  UINT16 flags = 0;
  INT32 frontxoff = 0, frontyoff = 0, backxoff = 0, backyoff = 0;
};

// Owns every record of the level; the global arrays only point into its vectors. The Level must
// therefore outlive any use of those globals, and just one can be installed at a time, since the
// destructor of any Level clears them.
class Level {
 public:
  std::vector<SectorDef> sectordefs;
  std::vector<LineDef> linedefs;

  // Returns the index to use as a line's front or back: the first sector added is 0, the next 1.
  INT32 Sector(SectorDef d) {
    sectordefs.push_back(d);
    return static_cast<INT32>(sectordefs.size() - 1);
  }
  INT32 Line(LineDef d) {
    linedefs.push_back(d);
    return static_cast<INT32>(linedefs.size() - 1);
  }

  // All sectors named by front and back must have been added before this call, as they index secs_
  // directly. The sector, line and vertex arrays get their full size first, because the loops
  // below store pointers into them and a later growth would leave those dangling.
  void Install() {
    ZoneReady();
    secs_.assign(sectordefs.size(), sector_t{});
    lines_.assign(linedefs.size(), line_t{});
    verts_.assign(linedefs.size() * 2, vertex_t{});
    sides_.clear();
    sides_.reserve(linedefs.size() * 2);
    linelists_.assign(sectordefs.size(), {});
    for (size_t i = 0; i < sectordefs.size(); i++) {
      const SectorDef &d = sectordefs[i];
      sector_t &s = secs_[i];
      s.floorheight = d.floor * U;
      s.ceilingheight = d.ceiling * U;
      s.tag = d.tag;
      s.special = d.special;
      s.lightlevel = d.light;
      s.firsttag = s.nexttag = -1;
      // These are sector numbers, so the zero left by sector_t{} would mean the first sector; -1
      // means none.
      s.fakeheightsec = s.floorlightfrom = s.ceilinglightfrom = -1;
      s.colormapnum = s.colormapabove = s.colormapbelow = -1;
      s.specialflags = 1;
    }
    for (size_t i = 0; i < linedefs.size(); i++) {
      const LineDef &d = linedefs[i];
      line_t &l = lines_[i];
      // Line i owns vertices 2i and 2i + 1, so lines that meet at a corner have separate vertices
      // with equal coordinates.
      verts_[2 * i] = {d.x1 * U, d.y1 * U, 0};
      verts_[2 * i + 1] = {d.x2 * U, d.y2 * U, 0};
      l.v1 = &verts_[2 * i];
      l.v2 = &verts_[2 * i + 1];
      l.dx = l.v2->x - l.v1->x;
      l.dy = l.v2->y - l.v1->y;
      l.special = d.special;
      l.tag = d.tag;
      l.flags = d.flags;
      l.firsttag = l.nexttag = -1;
      l.frontsector = &secs_[d.front];
      l.sidenum[0] = AddSide(d.front, d.frontxoff, d.frontyoff);
      l.sidenum[1] = NO_SIDEDEF;
      linelists_[d.front].push_back(&l);
      if (d.back >= 0) {
        l.backsector = &secs_[d.back];
        l.sidenum[1] = AddSide(d.back, d.backxoff, d.backyoff);
        // A line with the same sector on both sides is listed once, so it counts once in
        // linecount.
        if (d.back != d.front) linelists_[d.back].push_back(&l);
      }
    }
    // The pointers are taken only now, since push_back on a sector's list may have moved its
    // storage while lines were being added.
    for (size_t i = 0; i < secs_.size(); i++) {
      secs_[i].lines = linelists_[i].data();
      secs_[i].linecount = linelists_[i].size();
    }
    sectors = secs_.data();
    numsectors = static_cast<INT32>(secs_.size());
    lines = lines_.data();
    numlines = static_cast<INT32>(lines_.size());
    sides = sides_.data();
    numsides = static_cast<INT32>(sides_.size());
    P_InitThinkers();
  }

  // The thinker list is reset before the special thinkers are freed, so it never links to freed
  // memory. The globals are cleared because the vectors behind them die right after this body.
  ~Level() {
    P_InitThinkers();
    Z_FreeTags(ZT_SPECIALTHINKER, ZT_SPECIALTHINKER);
    sectors = nullptr;
    lines = nullptr;
    sides = nullptr;
    numsectors = numlines = numsides = 0;
  }

 private:
  UINT16 AddSide(INT32 sector, INT32 xoff, INT32 yoff) {
    side_t s{};
    s.sector = &secs_[sector];
    s.textureoffset = xoff * U;
    s.rowoffset = yoff * U;
    sides_.push_back(s);
    return static_cast<UINT16>(sides_.size() - 1);
  }

  std::vector<sector_t> secs_;
  std::vector<line_t> lines_;
  std::vector<side_t> sides_;
  std::vector<vertex_t> verts_;
  std::vector<std::vector<line_t *>> linelists_;
};

}  // namespace specfix
