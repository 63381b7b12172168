// Levels: a small text form compiled to the map lumps THINGS, LINEDEFS,
// SIDEDEFS, VERTEXES and SECTORS; the BSP lumps come from the node
// builder (zdbsp), run on the compiled map.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common.h"

namespace qvr2data {

// The five map lumps the text form gives, in lump order.
struct MapLumps {
  std::string name;  // marker name, e.g. MAP01
  Bytes things, linedefs, sidedefs, vertexes, sectors;
};

// Object names usable in a level text (MT_ names) and their map thing
// numbers.
using ThingNames = std::map<std::string, int>;

// Compiles a level text; `where` names the source in error messages.
MapLumps compileLevel(const std::string &text, const ThingNames &names, const std::string &where);

// Runs the node builder on a compiled map and returns the eleven lumps of
// the finished map (marker first), in the order the level loader reads.
std::vector<Lump> buildNodes(const Build &build, const MapLumps &map);

// The object names and map thing numbers of the built-in object types.
ThingNames readThingNames(const Build &build);

void addLevels(Build &build);

}  // namespace qvr2data
