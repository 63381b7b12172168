// The three layouts of the ranking table the scores overlay shows in net
// and multiplayer games.
#pragma once

#include "qtypes.h"

// One ranked row.
struct playersort_t {
  UINT32 count;      // score, realtime in tics, or laps + 1
  INT32 num;         // player number; -1 in an entry that holds no player
  INT32 color;       // the player's skin colour; 0 draws untranslated
  INT32 emeralds;    // emerald bits, 0 in races
  const char *name;  // the player's name
};

// The entry array holds one row for every player slot.
inline constexpr INT32 HU_MAXRANKINGS = 32;

void HU_DrawTabRankings(INT32 x, INT32 y, playersort_t *tab, INT32 scorelines, INT32 whiteplayer);
void HU_DrawDualTabRankings(INT32 x, INT32 y, playersort_t *tab, INT32 scorelines, INT32 whiteplayer);
void HU_DrawTeamTabRankings(playersort_t *tab, INT32 whiteplayer);
