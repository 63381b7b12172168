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

}  // namespace levelfixture
