// Level corrections for software-only tricks: the heights a sector's planes
// are drawn at, and the textures that fill walls a map leaves empty.
#include "hardware/hw_trick.h"

#include <algorithm>
#include <functional>

#include "cvar.h"
#include "hardware/hw_trick_internal.h"
#include "r_defs.h"
#include "r_state.h"
#include "z_zone.h"

consvar_t cv_grcorrecttricks = {"gr_correcttricks", "On", 0, CV_OnOff, nullptr, 1};

namespace {

// The fills of the level's sides, a zone block of the level that clears
// this pointer when the level's memory goes. The sides themselves are never
// written: the world archive sends every side texture that differs from
// the map, and scripts read them, so a fill there would reach software
// players.
struct sidefill_t {
  INT32 top, bottom;
};
sidefill_t *sidefills;
size_t numsidefills;

const side_t *SideOf(const line_t *line, int side) {
  const UINT16 num = line->sidenum[side];
  return num == NO_SIDEDEF || num >= numsides ? nullptr : &sides[num];
}

// The sector on the far side of a line from s.
sector_t *OtherSector(const line_t *line, const sector_t *s) {
  return line->frontsector == s ? line->backsector : line->frontsector;
}

// Whether the sector's plane can be drawn at the height of the one sector
// all its lines lead to: every line two-sided into that sector, whose plane
// differs from this one's, and no wall on those lines that would close the
// step. ceiling chooses between the two planes.
bool SeesThroughToNeighbour(const sector_t *s, const std::vector<line_t *> &chain, bool ceiling, sector_t **neighbour) {
  *neighbour = nullptr;
  for (size_t k = 0; k < chain.size(); k++) {
    const line_t *line = chain[k];
    if (!line->frontsector || !line->backsector) return false;
    sector_t *other = OtherSector(line, s);
    if (k == 0) {
      *neighbour = other;
    } else {
      const fixed_t theirs = ceiling ? other->ceilingheight : other->floorheight;
      const fixed_t ours = ceiling ? s->ceilingheight : s->floorheight;
      if (other != *neighbour || theirs == ours) return false;
    }
    if (line->frontsector == line->backsector) continue;
    // The wall shows on the side of the higher ceiling or the lower floor.
    const sector_t *front = line->frontsector, *back = line->backsector;
    const bool backshows =
        ceiling ? back->ceilingheight > front->ceilingheight : back->floorheight < front->floorheight;
    const side_t *side = SideOf(line, backshows ? 1 : 0);
    if (side && (ceiling ? side->toptexture : side->bottomtexture)) return false;
  }
  return true;
}

void SetVirtualPlanes(const sectorchains_t &chains) {
  for (INT32 i = 0; i < numsectors; i++) {
    sector_t *s = &sectors[i];
    const std::vector<line_t *> &chain = chains[static_cast<size_t>(i)];
    sector_t *neighbour;
    if (SeesThroughToNeighbour(s, chain, true, &neighbour)) {
      s->virtual_ceiling = neighbour ? neighbour->ceilingheight : 0;
      s->has_virtual_ceiling = true;
    }
    if (SeesThroughToNeighbour(s, chain, false, &neighbour)) {
      s->virtual_floor = neighbour ? neighbour->floorheight : 0;
      s->has_virtual_floor = true;
    }
  }
}

// A step whose lower or upper wall has no texture shows the middle texture
// there, unless one of the sectors draws that plane at a borrowed height.
void FillMissingTextures() {
  numsidefills = static_cast<size_t>(numsides);
  sidefills =
      static_cast<sidefill_t *>(Z_Calloc(std::max<size_t>(numsidefills, 1) * sizeof(sidefill_t), ZT_LEVEL, &sidefills));
  for (INT32 i = 0; i < numlines; i++) {
    const line_t *line = &lines[i];
    const sector_t *front = line->frontsector, *back = line->backsector;
    if (!front || !back || front == back || front->is_pseudo || back->is_pseudo) continue;
    const side_t *fside = SideOf(line, 0), *bside = SideOf(line, 1);
    if (!fside || !bside) continue;
    if (!front->has_virtual_floor && !back->has_virtual_floor) {
      const side_t *low = front->floorheight < back->floorheight   ? fside
                          : back->floorheight < front->floorheight ? bside
                                                                   : nullptr;
      if (low && !low->bottomtexture) sidefills[low - sides].bottom = low->midtexture;
    }
    if (!front->has_virtual_ceiling && !back->has_virtual_ceiling) {
      const side_t *high = back->ceilingheight < front->ceilingheight   ? fside
                           : front->ceilingheight < back->ceilingheight ? bside
                                                                        : nullptr;
      if (high && !high->toptexture) sidefills[high - sides].top = high->midtexture;
    }
  }
}

const sidefill_t *FillOf(const side_t *side) {
  if (!sidefills || !side || std::less<const side_t *>()(side, sides)) return nullptr;
  const size_t num = static_cast<size_t>(side - sides);
  return num < numsidefills ? &sidefills[num] : nullptr;
}

}  // namespace

sectorchains_t HWR_ChainSectorLines() {
  sectorchains_t chains(static_cast<size_t>(numsectors));
  for (INT32 i = 0; i < numlines; i++) {
    line_t *line = &lines[i];
    sector_t *front = line->frontsector, *back = line->backsector;
    if (front && front == back) {
      front->is_pseudo = true;
      chains[static_cast<size_t>(front - sectors)].push_back(line);
      continue;
    }
    if (front) chains[static_cast<size_t>(front - sectors)].push_back(line);
    if (back) chains[static_cast<size_t>(back - sectors)].push_back(line);
  }
  // A sector keeps the mark only when none of its lines leads elsewhere.
  for (INT32 i = 0; i < numsectors; i++) {
    if (!sectors[i].is_pseudo) continue;
    for (const line_t *line : chains[static_cast<size_t>(i)])
      if (line->frontsector != line->backsector) sectors[i].is_pseudo = false;
  }
  return chains;
}

void HWR_CorrectSWTricks() {
  if (sidefills) Z_Free(sidefills);
  numsidefills = 0;
  if (!cv_grcorrecttricks.value) return;

  // From scratch, should the level be corrected a second time.
  for (INT32 i = 0; i < numsectors; i++) {
    sector_t &s = sectors[i];
    s.is_pseudo = s.has_virtual_floor = s.has_virtual_ceiling = false;
    s.virtual_floor = s.virtual_ceiling = 0;
    s.perimeter = -1.0;
  }
  const sectorchains_t chains = HWR_ChainSectorLines();
  HWR_SetPseudoHeights(chains);
  SetVirtualPlanes(chains);
  FillMissingTextures();
}

fixed_t HWR_DrawnFloorHeight(const sector_t *sector, fixed_t floorheight) {
  return sector->is_pseudo || sector->has_virtual_floor ? sector->virtual_floor : floorheight;
}

fixed_t HWR_DrawnCeilingHeight(const sector_t *sector, fixed_t ceilingheight) {
  return sector->is_pseudo || sector->has_virtual_ceiling ? sector->virtual_ceiling : ceilingheight;
}

INT32 HWR_SideTopTexture(const side_t *side) {
  if (side->toptexture) return side->toptexture;
  const sidefill_t *fill = FillOf(side);
  return fill ? fill->top : 0;
}

INT32 HWR_SideBottomTexture(const side_t *side) {
  if (side->bottomtexture) return side->bottomtexture;
  const sidefill_t *fill = FillOf(side);
  return fill ? fill->bottom : 0;
}
