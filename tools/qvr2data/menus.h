#pragma once

#include "common.h"

namespace qvr2data {

// The menus' pictures: the cursor, the option bars, the save-slot bars,
// the titles of the slot screen and character select, the level pictures
// of the level lists and the farewell screen of the quit question.
void addMenuGraphics(Build &build);

}  // namespace qvr2data
