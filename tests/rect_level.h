// Generated levels of axis-aligned walls with a BSP tree of their own, for
// the tests and benchmarks that need more than a square room: rooms inside
// rooms, rows and grids of rooms.
//
// The tree cuts the walls' bounding box along the walls, the one nearest the
// middle first, until no wall runs through a piece; each piece is a
// subsector whose segs are the wall parts on its edges that face into it.
// The first seg of a subsector is one whose line leads to another sector
// (or is one-sided) when there is one, so that a sector whose lines have it
// on both sides does not take over its neighbours' subsectors. A piece
// with no wall on any edge cannot be a subsector: such a plan is refused.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "level_fixture.h"

namespace rectlevel {

using levelfixture::Map;
using levelfixture::Sector;
using levelfixture::Side;

struct Wall {
  int x1, y1, x2, y2;            // horizontal or vertical; the front lies right of 1 -> 2
  int front, back = -1;          // sector numbers; -1: one-sided
  Side frontside{}, backside{};  // textures; their sector comes from front and back
  int special = 0, tag = 0;
};

struct Plan {
  std::vector<Sector> sectors;
  std::vector<Wall> walls;
  int startx = 0, starty = 0;  // the player start
};

namespace detail {

// A wall part that bounds the pieces on its right, from a to b.
struct Piece {
  int line, side;
  int ax, ay, bx, by;
  bool Vertical() const { return ax == bx; }
};

struct Region {
  int left, bottom, right, top;
};

class Builder {
 public:
  explicit Builder(const Plan &plan) : plan_(plan) {}

  bool Run(Map *out, std::string *error) {
    std::vector<Piece> pieces;
    Region box{0, 0, 0, 0};
    bool first = true;
    for (size_t i = 0; i < plan_.walls.size(); i++) {
      const Wall &w = plan_.walls[i];
      if (w.x1 != w.x2 && w.y1 != w.y2) return Fail(error, "wall " + std::to_string(i) + " is not axis-aligned");
      levelfixture::Line line;
      line.v1 = Vertex(w.x1, w.y1);
      line.v2 = Vertex(w.x2, w.y2);
      line.flags = w.back < 0 ? 1 : 4;
      line.special = w.special;
      line.tag = w.tag;
      line.front = static_cast<int>(map_.sides.size());
      map_.sides.push_back(w.frontside);
      map_.sides.back().sector = w.front;
      if (w.back >= 0) {
        line.back = static_cast<int>(map_.sides.size());
        map_.sides.push_back(w.backside);
        map_.sides.back().sector = w.back;
      }
      map_.lines.push_back(line);
      const int l = static_cast<int>(i);
      pieces.push_back({l, 0, w.x1, w.y1, w.x2, w.y2});
      if (w.back >= 0) pieces.push_back({l, 1, w.x2, w.y2, w.x1, w.y1});
      for (auto [x, y] : {std::pair{w.x1, w.y1}, std::pair{w.x2, w.y2}}) {
        if (first) box = {x, y, x, y};
        first = false;
        box = {std::min(box.left, x), std::min(box.bottom, y), std::max(box.right, x), std::max(box.top, y)};
      }
    }
    map_.sectors = plan_.sectors;
    const int root = Build(box, std::move(pieces), error);
    if (root < 0) return false;
    for (int v : {plan_.startx, plan_.starty, 90, 1, 0}) levelfixture::Put16(map_.things, v);
    *out = std::move(map_);
    return true;
  }

 private:
  static bool Fail(std::string *error, const std::string &why) {
    if (error) *error = why;
    return false;
  }

  int Vertex(int x, int y) {
    const auto [it, added] = vertexnums_.try_emplace({x, y}, static_cast<int>(map_.vertexes.size()));
    if (added) map_.vertexes.push_back({x, y});
    return it->second;
  }

  static bool OnEdge(const Piece &p, const Region &r) {
    if (p.Vertical()) return p.ax == r.left || p.ax == r.right;
    return p.ay == r.bottom || p.ay == r.top;
  }

  // The node or subsector number (with the subsector bit) of the region;
  // -1 on failure.
  int Build(const Region &r, std::vector<Piece> pieces, std::string *error) {
    const Piece *cut = nullptr;
    double best = 0;
    for (const Piece &p : pieces) {
      if (OnEdge(p, r)) continue;
      const double off = p.Vertical() ? std::abs(2.0 * p.ax - r.left - r.right) / (r.right - r.left)
                                      : std::abs(2.0 * p.ay - r.bottom - r.top) / (r.top - r.bottom);
      if (!cut || off < best) {
        cut = &p;
        best = off;
      }
    }
    if (!cut) return Leaf(r, pieces, error);

    const bool vertical = cut->Vertical();
    const int c = vertical ? cut->ax : cut->ay;
    // Child 0 is the partition's right: east of an upward line, south of an
    // eastward one.
    Region front = r, back = r;
    if (vertical) {
      front.left = c;
      back.right = c;
    } else {
      front.top = c;
      back.bottom = c;
    }
    std::vector<Piece> fronts, backs;
    for (Piece p : pieces) {
      const int lo = vertical ? std::min(p.ax, p.bx) : std::min(p.ay, p.by);
      const int hi = vertical ? std::max(p.ax, p.bx) : std::max(p.ay, p.by);
      if (p.Vertical() == vertical) {
        const int at = vertical ? p.ax : p.ay;
        bool isfront = vertical ? at > c : at < c;
        // On the partition: the side the piece faces.
        if (at == c) isfront = vertical ? p.by > p.ay : p.bx > p.ax;
        (isfront ? fronts : backs).push_back(p);
      } else if (hi <= c) {
        (vertical ? backs : fronts).push_back(p);
      } else if (lo >= c) {
        (vertical ? fronts : backs).push_back(p);
      } else {
        // Crosses the partition: one part each side.
        Piece a = p, b = p;
        if (vertical)
          a.bx = b.ax = c;
        else
          a.by = b.ay = c;
        const bool afront = vertical ? a.ax > c || a.bx > c : a.ay < c || a.by < c;
        (afront ? fronts : backs).push_back(a);
        (afront ? backs : fronts).push_back(b);
      }
    }
    const int child0 = Build(front, std::move(fronts), error);
    if (child0 < 0) return -1;
    const int child1 = Build(back, std::move(backs), error);
    if (child1 < 0) return -1;
    levelfixture::Node n;
    n.x = vertical ? c : r.left;
    n.y = vertical ? r.bottom : c;
    n.dx = vertical ? 0 : r.right - r.left;
    n.dy = vertical ? r.top - r.bottom : 0;
    int k = 0;
    for (const Region &child : {front, back}) {
      n.bbox[k][0] = child.top;
      n.bbox[k][1] = child.bottom;
      n.bbox[k][2] = child.left;
      n.bbox[k][3] = child.right;
      k++;
    }
    n.children[0] = child0;
    n.children[1] = child1;
    map_.nodes.push_back(n);
    return static_cast<int>(map_.nodes.size()) - 1;
  }

  int Leaf(const Region &r, std::vector<Piece> &pieces, std::string *error) {
    if (pieces.empty()) {
      Fail(error, "the piece " + std::to_string(r.left) + "," + std::to_string(r.bottom) + " " +
                      std::to_string(r.right) + "," + std::to_string(r.top) + " has no wall");
      return -1;
    }
    const auto leadsOut = [this](const Piece &p) {
      const Wall &w = plan_.walls[static_cast<size_t>(p.line)];
      return w.back != w.front;
    };
    std::stable_partition(pieces.begin(), pieces.end(), leadsOut);
    const int first = static_cast<int>(map_.segs.size());
    for (const Piece &p : pieces) {
      const Wall &w = plan_.walls[static_cast<size_t>(p.line)];
      // Offset along the side's own direction, from its first end.
      const int sx = p.side ? w.x2 : w.x1, sy = p.side ? w.y2 : w.y1;
      const int offset = std::abs(p.ax - sx) + std::abs(p.ay - sy);
      const int angle = p.bx > p.ax ? 0 : p.by > p.ay ? 0x4000 : p.bx < p.ax ? 0x8000 : 0xC000;
      map_.segs.push_back({Vertex(p.ax, p.ay), Vertex(p.bx, p.by), angle, p.line, p.side, offset});
    }
    map_.subsectors.push_back({static_cast<int>(pieces.size()), first});
    return static_cast<int>(map_.subsectors.size() - 1) | 0x8000;
  }

  const Plan &plan_;
  Map map_;
  std::map<std::pair<int, int>, int> vertexnums_;
};

}  // namespace detail

// Builds the map of the plan; false, with the reason in *error, when the
// plan cannot be made into one.
inline bool Build(const Plan &plan, Map *out, std::string *error = nullptr) {
  return detail::Builder(plan).Run(out, error);
}

// A one-sided wall, or a wall between two sectors (front on its right),
// from (x1, y1) to (x2, y2).
inline Wall MakeWall(int x1, int y1, int x2, int y2, int front, int back = -1) {
  Wall w{x1, y1, x2, y2, front, back};
  if (back >= 0) w.frontside.mid = w.backside.mid = "-";
  return w;
}

// The four walls of a box seen from inside (clockwise): one-sided, or with
// `outside` on their far side.
inline void AddBox(Plan *plan, int x1, int y1, int x2, int y2, int inside, int outside = -1) {
  plan->walls.push_back(MakeWall(x1, y1, x1, y2, inside, outside));
  plan->walls.push_back(MakeWall(x1, y2, x2, y2, inside, outside));
  plan->walls.push_back(MakeWall(x2, y2, x2, y1, inside, outside));
  plan->walls.push_back(MakeWall(x2, y1, x1, y1, inside, outside));
}

// A box whose four walls have `sector` on both sides: a pseudo sector.
inline void AddPseudoBox(Plan *plan, int x1, int y1, int x2, int y2, int sector) {
  AddBox(plan, x1, y1, x2, y2, sector, sector);
}

}  // namespace rectlevel
