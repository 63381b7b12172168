// Which 3D floors show their sides on a wall between two sectors.
#include <algorithm>

#include "p_tick.h"
#include "r_bsp.h"
#include "r_segs_internal.h"

namespace {

// Chooses the 3D floors to draw on a two-sided wall by walking the floor lists of both sectors and
// storing the chosen ones in the wall record. Floors must exist, render sides and not be culled in
// this tick. If both sectors have floors, one that is covered and cut by a floor across the wall
// is dropped. The sectors come from the frontsector and backsector globals, which must be set for
// this wall beforehand.
bool Drawable(const ffloor_t *rover) {
  return (rover->flags & FOF_EXISTS) && (rover->flags & FOF_RENDERSIDES) && rover->culltic != leveltime;
}

// A 3D floor of the other sector that covers this one in the range and
// cuts it hides its side.
bool Cuts(const ffloor_t *other, const ffloor_t *rover) {
  if (!(rover->flags & FOF_EXTRA)) return (other->flags & FOF_CUTSOLIDS) != 0;
  if (!(other->flags & FOF_CUTEXTRA)) return false;
  if (!(other->flags & FOF_EXTRA)) return true;
  constexpr UINT32 look = FOF_TRANSLUCENT | FOF_FOG;
  return (other->flags & look) == (rover->flags & look);
}

// The cover must be complete: a floor from 64 to 128 is hidden by one from 32 to 160, but not by
// one from 64 to 100. Equal heights count as covered.
bool Hidden(const ffloor_t *rover, const sector_t *other, fixed_t lowcut, fixed_t highcut) {
  for (const ffloor_t *r2 = other->ffloors; r2; r2 = r2->next) {
    if (!(r2->flags & FOF_EXISTS) || r2->culltic == leveltime) continue;
    if (*r2->topheight < lowcut || *r2->bottomheight > highcut) continue;
    if (*r2->topheight < *rover->topheight || *r2->bottomheight > *rover->bottomheight) continue;
    if (Cuts(r2, rover)) return true;
  }
  return false;
}

}  // namespace

INT32 R_CollectThickSides(drawseg_t *ds) {
  INT32 n = 0;
  auto add = [&](ffloor_t *rover) {
    if (n < MAXFFLOORS) ds->thicksides[n++] = rover;
  };
  // The opening runs from the higher floor to the lower ceiling.
  const fixed_t lowcut = std::max(frontsector->floorheight, backsector->floorheight);
  const fixed_t highcut = std::min(frontsector->ceilingheight, backsector->ceilingheight);

  if (backsector->ffloors && !frontsector->ffloors) {
    for (ffloor_t *rover = backsector->ffloors; rover && n < MAXFFLOORS; rover = rover->next) {
      // Floors behind the wall show their outer sides unless FOF_INVERTSIDES is set; those in
      // front show theirs from within and need FOF_ALLSIDES.
      if (!Drawable(rover) || (rover->flags & FOF_INVERTSIDES)) continue;
      if (*rover->topheight <= frontsector->floorheight || *rover->bottomheight >= frontsector->ceilingheight) continue;
      add(rover);
    }
  } else if (frontsector->ffloors && !backsector->ffloors) {
    for (ffloor_t *rover = frontsector->ffloors; rover && n < MAXFFLOORS; rover = rover->next) {
      if (!Drawable(rover) || !(rover->flags & FOF_ALLSIDES)) continue;
      if (*rover->topheight <= lowcut || *rover->bottomheight >= highcut) continue;
      add(rover);
    }
  } else if (frontsector->ffloors && backsector->ffloors) {
    for (ffloor_t *rover = backsector->ffloors; rover && n < MAXFFLOORS; rover = rover->next) {
      if (!Drawable(rover) || (rover->flags & FOF_INVERTSIDES)) continue;
      // Here a floor that just touches the edge of the opening stays in, unlike in the cases with
      // floors on one side.
      if (*rover->topheight < lowcut || *rover->bottomheight > highcut) continue;
      if (Hidden(rover, frontsector, lowcut, highcut)) continue;
      add(rover);
    }
    for (ffloor_t *rover = frontsector->ffloors; rover && n < MAXFFLOORS; rover = rover->next) {
      if (!Drawable(rover) || !(rover->flags & FOF_ALLSIDES)) continue;
      if (*rover->topheight < lowcut || *rover->bottomheight > highcut) continue;
      if (Hidden(rover, backsector, lowcut, highcut)) continue;
      add(rover);
    }
  }
  return n;
}
