// What the trick corrections' files share: the lines of every sector and
// the search for the sectors that surround a pseudo sector.
#pragma once

#include <vector>

struct line_t;

// The lines of each sector, by sector number: a line with the same sector
// on both sides once, any other line for both its sectors.
using sectorchains_t = std::vector<std::vector<line_t *>>;

// Chains every line to its sectors and marks the pseudo sectors: those
// whose every line has the sector on both sides.
sectorchains_t HWR_ChainSectorLines();

// Whether the lines, seen from the point, close around it: the angles they
// span, merged into one arc, cover more than half a turn.
bool HWR_LinesSurroundPoint(const std::vector<line_t *> &chain, double x, double y);

// Gives every pseudo sector the heights of the smallest sector around it
// that is not itself a pseudo sector, or its own when there is none.
void HWR_SetPseudoHeights(const sectorchains_t &chains);
