// Definition texts: the main configuration (MAINCFG), run when the main
// file is loaded. Level headers travel with their levels (levels.cpp).
#include "kdf.h"

namespace qvr2data {

void addDefinitions(Build &build) {
  build.mainwad.add("MAINCFG", readText(build.content / "maincfg.kdf"));
  // Read by the game itself once the file's digest is checked.
  build.mainwad.add("UNLOCKS", readText(build.content / "unlocks.kdf"));
}

}  // namespace qvr2data
