// Ghosts: the body track recorded with each replay tic, the playback check
// and the ghosts of saved replays shown in record attack.
#pragma once

#include <cstddef>

#include "m_fixed.h"
#include "qtypes.h"

struct mobj_t;

// Events of the recording player's tic: an ability (jolt, spin, spin-dash
// rev), a gravity flip, a colour mode or scale change, an object hit.
void G_GhostAddJolt();
void G_GhostAddSpin();
void G_GhostAddRev();
void G_GhostAddFlip();
void G_GhostAddColor(INT32 ghostcolor);
void G_GhostAddScale(fixed_t scale);
void G_GhostAddHit(mobj_t *victim);

// Ghost colour modes.
enum : INT32 { GHC_NORMAL = 0, GHC_SUPER, GHC_FIREFLOWER, GHC_INVINCIBLE };

// Writes / checks the body's part of the tic.
void G_WriteGhostTic(mobj_t *ghost);
void G_ConsGhostTic();
// Loads a replay (a file, or a lump when the name has no extension) as a
// ghost of the level.
void G_AddGhost(char *defdemoname);
// Advances every ghost one tic.
void G_GhostTicker();
// The number of ghosts running.
size_t G_GhostCount();
// Forgets the ghost list and the hit list at a level start: their objects
// went with the old level.
void G_ClearGhosts();
