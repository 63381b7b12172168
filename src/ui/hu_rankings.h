// The scores overlay shown while the scores key is held: the game's limits
// and totals, the ranking list and the spectators' names.
#pragma once

#include "hu_scores.h"
#include "qtypes.h"

// Ranks the players in the game who are not spectators, best first, into
// all HU_MAXRANKINGS entries (the unused ones hold no player); returns the
// number ranked.
INT32 HU_BuildRankings(playersort_t *tab);

// Draws the whole scores overlay of the game being played.
void HU_DrawRankings();
