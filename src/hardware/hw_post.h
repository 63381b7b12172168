// What the OpenGL view does after its world is drawn: the palette flash,
// the copy of the frame kept for the tally, and the water and heat warps.
#pragma once

#include "qtypes.h"

struct player_t;

// The flash, the screen copy and the warps of a player's view.
void HWR_DoPostProcessor(player_t *player);

// The warp grid of a post-image effect (1 water, 4 heat) at counter
// `start`: 10 x 10 points, the rows moved sideways by a wave. False for an
// effect without a grid.
boolean HWR_WarpGrid(INT32 effect, INT32 start, float points[10][10][2]);

// Whether the frame being drawn may be the level's last: an exit is under
// way, so the tally will show this frame behind it.
boolean HWR_LevelEnding();
