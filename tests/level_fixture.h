// Small maps for the level tests, the level benchmark and the fuzzer: a
// builder of the ten map lumps in their on-disk layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "p_blockmap.h"
#include "p_loadmap.h"
#include "r_state.h"
#include "z_zone.h"

namespace levelfixture {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes &b, int v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

inline void PutName(Bytes &b, const std::string &name) {
  for (size_t i = 0; i < 8; i++) b.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
}

struct Vertex {
  int x, y;
};
struct Line {
  int v1, v2, flags = 1, special = 0, tag = 0, front = 0, back = 0xFFFF;
};
struct Side {
  int xoff = 0, yoff = 0;
  std::string top = "-", bottom = "-", mid = "WALL";
  int sector = 0;
};
struct Sector {
  int floor = 0, ceiling = 128;
  std::string floorpic = "FLOOR", ceilingpic = "F_SKY1";
  int light = 192, special = 0, tag = 0;
};
struct Seg {
  int v1, v2, angle = 0, line, side = 0, offset = 0;
};
struct SubSector {
  int numsegs, firstseg;
};
struct Node {
  int x, y, dx, dy;
  int bbox[2][4];
  int children[2];
};

// The ten lumps after a map marker, in order.
struct MapLumps {
  Bytes things, linedefs, sidedefs, vertexes, segs, ssectors, nodes, sectors, reject, blockmap;
};

struct Map {
  std::vector<Vertex> vertexes;
  std::vector<Line> lines;
  std::vector<Side> sides;
  std::vector<Sector> sectors;
  std::vector<Seg> segs;
  std::vector<SubSector> subsectors;
  std::vector<Node> nodes;
  Bytes things, reject, blockmap;

  MapLumps Build() const {
    MapLumps m;
    for (const Vertex &v : vertexes) {
      Put16(m.vertexes, v.x);
      Put16(m.vertexes, v.y);
    }
    for (const Line &l : lines) {
      for (int v : {l.v1, l.v2, l.flags, l.special, l.tag, l.front, l.back}) Put16(m.linedefs, v);
    }
    for (const Side &s : sides) {
      Put16(m.sidedefs, s.xoff);
      Put16(m.sidedefs, s.yoff);
      PutName(m.sidedefs, s.top);
      PutName(m.sidedefs, s.bottom);
      PutName(m.sidedefs, s.mid);
      Put16(m.sidedefs, s.sector);
    }
    for (const Sector &s : sectors) {
      Put16(m.sectors, s.floor);
      Put16(m.sectors, s.ceiling);
      PutName(m.sectors, s.floorpic);
      PutName(m.sectors, s.ceilingpic);
      Put16(m.sectors, s.light);
      Put16(m.sectors, s.special);
      Put16(m.sectors, s.tag);
    }
    for (const Seg &s : segs)
      for (int v : {s.v1, s.v2, s.angle, s.line, s.side, s.offset}) Put16(m.segs, v);
    for (const SubSector &s : subsectors) {
      Put16(m.ssectors, s.numsegs);
      Put16(m.ssectors, s.firstseg);
    }
    for (const Node &n : nodes) {
      for (int v : {n.x, n.y, n.dx, n.dy}) Put16(m.nodes, v);
      for (const auto &box : n.bbox)
        for (int v : box) Put16(m.nodes, v);
      Put16(m.nodes, n.children[0]);
      Put16(m.nodes, n.children[1]);
    }
    m.things = things;
    m.reject = reject;
    m.blockmap = blockmap;
    return m;
  }
};

// A square room of side `size` with its corner at (x0, y0): four one-sided
// lines, one sector, one subsector, one node whose both children are that
// subsector.
inline Map SquareRoom(int size = 256, int x0 = 0, int y0 = 0) {
  Map m;
  m.vertexes = {{x0, y0}, {x0, y0 + size}, {x0 + size, y0 + size}, {x0 + size, y0}};
  for (int i = 0; i < 4; i++) {
    Line l;
    l.v1 = i;
    l.v2 = (i + 1) % 4;
    l.front = i;
    m.lines.push_back(l);
    m.sides.push_back(Side{});
    m.segs.push_back(Seg{i, (i + 1) % 4, 0, i, 0, 0});
  }
  m.sectors.push_back(Sector{});
  m.subsectors.push_back({4, 0});
  m.nodes.push_back(Node{x0, y0, 0, size, {{y0 + size, y0, x0, x0 + size}, {y0 + size, y0, x0, x0 + size}},
                         {0x8000, 0x8000}});
  // One thing: a player start in the middle.
  Put16(m.things, x0 + size / 2);
  Put16(m.things, y0 + size / 2);
  Put16(m.things, 90);
  Put16(m.things, 1);
  Put16(m.things, 0);
  return m;
}

// The built lumps as the level loader takes them.
inline maplumps_t Spans(const MapLumps &m) {
  maplumps_t l;
  l.things = m.things;
  l.linedefs = m.linedefs;
  l.sidedefs = m.sidedefs;
  l.vertexes = m.vertexes;
  l.segs = m.segs;
  l.ssectors = m.ssectors;
  l.nodes = m.nodes;
  l.sectors = m.sectors;
  l.reject = m.reject;
  l.blockmap = m.blockmap;
  return l;
}

// Frees a level loaded from fixture lumps: the sectors' attachment lists,
// then all level memory.
inline void FreeLevel() {
  for (INT32 i = 0; i < numsectors; i++) {
    if (sectors[i].attached) Z_Free(sectors[i].attached);
    if (sectors[i].attachedsolid) Z_Free(sectors[i].attachedsolid);
  }
  numsectors = 0;
  Z_FreeTags(ZT_LEVEL, 99);
}

}  // namespace levelfixture
