// Stand-ins for the sector specials and moving geometry.
#include "p_precip.h"
#include "p_spec.h"
#include "pending/specials.h"
#include "r_defs.h"

std::vector<specialcall_t> pending_specialcalls;


// Stand-ins for sector specials and moving geometry.
#include "p_polymove.h"
#include "p_polyobj.h"
#include "p_spec.h"
#include "r_defs.h"
#include "r_state.h"

// Flat animations are not set up yet: every level flat stays as it is.
void P_SetupLevelFlatAnims() {}

// No specials run yet.
void P_UpdateSpecials() {}
// The polyobjects are built, and the waving ones started, as the real
// set-up does at its end.
void P_SpawnSpecials(INT32) {
  Polyobj_InitLevel();
  for (INT32 i = 0; i < numlines; i++)
    if (lines[i].special == 30) EV_DoPolyObjFlag(&lines[i]);
}
void P_InitPicAnims() {}

#include "p_maputl.h"

// Parameter lines: none is found until the specials land, except the
// polyobjects' information lines and lines of the specials a test lists in
// pending_searchedspecials, found in line order. The teleport leaves the
// body unlinked for its caller to link again; nobody is moved yet.

#include "r_state.h"

std::vector<INT16> pending_searchedspecials;

INT32 P_FindSpecialLineFromTag(INT16 special, INT16 tag, INT32 start) {
  bool listed = special == POLYINFO_SPECIALNUM;
  for (INT16 s : pending_searchedspecials) listed = listed || s == special;
  if (!listed) return -1;
  for (INT32 i = start < 0 ? 0 : start + 1; i < numlines; i++)
    if (lines[i].special == special && (tag == -1 || lines[i].tag == tag)) return i;
  return -1;
}

// Stand-ins for the sector specials and polyobjects.
#include "p_spec.h"


#include "p_maputl.h"

// No bouncy 3D floors and no reversed gravity until the specials set
// their levels up.
boolean CheckForBouncySector = false;
boolean CheckForReverseGravity = false;

// The weather: it only changes its kind.
#include "p_mobj.h"
void P_SwitchWeather(INT32 weathernum) { curWeather = static_cast<precipitation_t>(weathernum); }

// The neighbour searches, plainly.
#include "pending/specials.h"


namespace {

sector_t *NextSector(line_t *line, sector_t *sec) {
  if (line->frontsector != sec) return line->frontsector;
  return line->backsector != sec ? line->backsector : nullptr;
}

// Folds pick over the neighbours' values; fallback when there is none.
template <typename Value, typename Pick>
fixed_t OverNeighbours(sector_t *sec, fixed_t fallback, Value value, Pick pick) {
  bool found = false;
  fixed_t best = fallback;
  for (size_t i = 0; i < sec->linecount; i++) {
    sector_t *other = NextSector(sec->lines[i], sec);
    if (!other) continue;
    best = found ? pick(best, value(other)) : value(other);
    found = true;
  }
  return best;
}

fixed_t FloorOf(const sector_t *s) { return s->floorheight; }
fixed_t CeilingOf(const sector_t *s) { return s->ceilingheight; }
fixed_t Lower(fixed_t a, fixed_t b) { return b < a ? b : a; }
fixed_t Higher(fixed_t a, fixed_t b) { return b > a ? b : a; }

}  // namespace

fixed_t P_FindLowestFloorSurrounding(sector_t *sec) {
  return Lower(sec->floorheight, OverNeighbours(sec, sec->floorheight, FloorOf, Lower));
}
fixed_t P_FindHighestFloorSurrounding(sector_t *sec) {
  return OverNeighbours(sec, static_cast<fixed_t>(0xFE0C0000), FloorOf, Higher);
}
fixed_t P_FindNextHighestFloor(sector_t *sec, fixed_t currentheight) {
  bool found = false;
  fixed_t best = currentheight;
  for (size_t i = 0; i < sec->linecount; i++) {
    sector_t *other = NextSector(sec->lines[i], sec);
    if (!other || other->floorheight <= currentheight) continue;
    if (!found || other->floorheight < best) best = other->floorheight;
    found = true;
  }
  return best;
}
fixed_t P_FindNextLowestFloor(sector_t *sec, fixed_t currentheight) {
  bool found = false;
  fixed_t best = currentheight;
  for (size_t i = 0; i < sec->linecount; i++) {
    sector_t *other = NextSector(sec->lines[i], sec);
    if (!other || other->floorheight >= currentheight) continue;
    if (!found || other->floorheight > best) best = other->floorheight;
    found = true;
  }
  return best;
}
fixed_t P_FindLowestCeilingSurrounding(sector_t *sec) {
  return OverNeighbours(sec, 32000 * FRACUNIT, CeilingOf, Lower);
}
fixed_t P_FindHighestCeilingSurrounding(sector_t *sec) { return OverNeighbours(sec, 0, CeilingOf, Higher); }

// ---- The tag searches, lights and teleport the linedef executors use,
// until their modules land: the searches scan the sectors in order, the
// lights are only noted, the teleport places the object at once.
#include "p_map.h"

INT32 P_FindSectorFromTag(INT16 tag, INT32 start) {
  for (INT32 i = start + 1; i < numsectors; i++)
    if (tag == -1 || sectors[i].tag == tag) return i;
  return -1;
}
INT32 P_FindSectorFromLineTag(line_t *line, INT32 start) { return line ? P_FindSectorFromTag(line->tag, start) : -1; }
void P_ChangeSectorTag(UINT32 sector, INT16 newtag) { sectors[sector].tag = newtag; }
