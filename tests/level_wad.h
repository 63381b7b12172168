// Writes a fixture map into a lump file: the map marker, then its ten lumps
// in the order the level loader expects them.
#pragma once

#include <string>

#include "level_fixture.h"
#include "wadwriter.h"

namespace levelfixture {

inline void AddMap(wadwriter::WadWriter &w, const std::string &name, const Map &map) {
  const MapLumps m = map.Build();
  w.addMarker(name);
  w.add("THINGS", m.things);
  w.add("LINEDEFS", m.linedefs);
  w.add("SIDEDEFS", m.sidedefs);
  w.add("VERTEXES", m.vertexes);
  w.add("SEGS", m.segs);
  w.add("SSECTORS", m.ssectors);
  w.add("NODES", m.nodes);
  w.add("SECTORS", m.sectors);
  w.add("REJECT", m.reject);
  w.add("BLOCKMAP", m.blockmap);
}

// A room with three player starts and, apart from it, a control sector
// whose outline runs a level-load trigger (tag 1) and one executor line:
// the executor runs once as the level starts, and again whenever tag 1 is
// executed. The executor's front side is `executorside` (its texture
// fields carry a name for the executors that read one).
inline Map ExecutorRoom(int executor, Side executorside = {}) {
  Map m = SquareRoom(512);
  m.things.clear();
  for (int n = 1; n <= 3; n++)
    for (int v : {128 * n, 256, 90, n, 0}) Put16(m.things, v);
  // The control sector: a 64-unit square at x 1024, its lines in order
  // around it (trigger, executor, two plain lines).
  const int first = static_cast<int>(m.vertexes.size());
  m.vertexes.insert(m.vertexes.end(), {{1024, 0}, {1024, 64}, {1088, 64}, {1088, 0}});
  m.sectors.push_back(Sector{});
  for (int i = 0; i < 4; i++) {
    Line l;
    l.v1 = first + i;
    l.v2 = first + (i + 1) % 4;
    l.front = static_cast<int>(m.sides.size());
    l.special = i == 0 ? 399 : i == 1 ? executor : 0;
    l.tag = i == 0 ? 1 : 0;
    m.lines.push_back(l);
    Side s = i == 1 ? executorside : Side{};
    s.sector = 1;
    m.sides.push_back(s);
    m.segs.push_back(Seg{l.v1, l.v2, 0, static_cast<int>(m.lines.size()) - 1, 0, 0});
  }
  m.subsectors.push_back({4, 4});
  // One node between the two: the control square lies on its right.
  m.nodes = {Node{768, 0, 0, 512, {{64, 0, 1024, 1088}, {512, 0, 0, 512}}, {0x8001, 0x8000}}};
  return m;
}

}  // namespace levelfixture
