// Definition texts: the main configuration (MAINCFG), run when the main
// file is loaded. Level headers travel with their levels (levels.cpp).
#include "kdf.h"

namespace qvr2data {

void addDefinitions(Build &build) { build.mainwad.add("MAINCFG", readText(build.content / "maincfg.kdf")); }

}  // namespace qvr2data
