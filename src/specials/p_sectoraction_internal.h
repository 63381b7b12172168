// What the families of sector special actions share.
#pragma once

#include "qtypes.h"

struct player_t;
struct sector_t;

namespace sectoraction {

// The value of a section (1..4) of the sector's special.
inline INT32 Section(const sector_t *sec, INT32 section);

// Section 4's actions: goals, flag bases, star posts, fans, zoom tubes,
// rope hangs and race lines.
void RunSection4(player_t *player, sector_t *sector, sector_t *rover);
// The zoom tube (forward or backward) and the rope hang.
void StartZoomTube(player_t *player, sector_t *sector, bool backward);
void StartRopeHang(player_t *player, sector_t *sector);

}  // namespace sectoraction

#include "r_defs.h"

inline INT32 sectoraction::Section(const sector_t *sec, INT32 section) {
  return (sec->special >> (4 * (section - 1))) & 15;
}
