// Question blocks: a 3D floor hit from below jumps up 32 units and pops
// out the object resting inside it.
#pragma once

#include "m_fixed.h"
#include "p_tick.h"
#include "qtypes.h"

struct mobj_t;
struct msecnode_t;
struct sector_t;

// Handles a hit from below by mo on the block of the control sector shown
// in sector, whose top is topheight: 1 when handled (an empty block only
// sounds), 0 when the block is still moving.
INT32 EV_RetroBlock(sector_t *control, sector_t *sector, fixed_t topheight, mobj_t *mo);
// The object a question block holds, in its sector's touching list, or null.
mobj_t *SearchRetroNode(msecnode_t *node);

void T_RetroBlock(thinker_t *thinker);
// Shows the block's full face (the master line's bottom texture) while it
// holds something, else its empty face (the top texture).
void T_RetroBlockChecker(thinker_t *thinker);
