// The status overlay's own pieces, shared by its drawer files.
#pragma once

#include "qtypes.h"

// The level's title card while the level is a few tics old.
void ST_drawLevelTitle();
// Position and state read-outs for the "debug" bits 1, 2, 4 and 0x200.
void ST_drawDebugInfo();

// Where the three pieces of the title card are at a tic of the level: the
// x of "ZONE", the x of the title and the y of the subtitle.
struct titlecardpos_t {
  INT32 zonex, titlex, subtitley;
};
titlecardpos_t ST_TitleCardPosition(tic_t tic);
