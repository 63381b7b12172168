// Tag chains and the searches over them, and the neighbour queries.
//
// Sectors are hashed into numsectors buckets by their tag read as an
// unsigned 16-bit number; bucket b's chain starts at sectors[b].firsttag and
// runs through nexttag in ascending index order. Lines have chains of their
// own, built the same way over numlines buckets.
#include "p_specsearch.h"

#include "i_system.h"
#include "r_defs.h"
#include "r_state.h"

namespace {

constexpr INT16 EVERY_TAG = -1;

INT32 Bucket(INT16 tag, INT32 count) {
  return static_cast<INT32>(static_cast<UINT16>(tag) % static_cast<UINT32>(count));
}

// A sector's tag read unsigned against the searched tag read signed: a
// sector stored with a negative tag never matches.
bool SectorHasTag(const sector_t &sec, INT16 tag) { return static_cast<INT32>(static_cast<UINT16>(sec.tag)) == tag; }

// Where a walk along a chain starts: the bucket's head, or the link after
// the previous result. An index outside the array ends the walk.
template <typename T>
INT32 FirstCandidate(const T *array, INT32 count, INT16 tag, INT32 start) {
  if (count <= 0) return -1;
  if (start < 0) return array[Bucket(tag, count)].firsttag;
  return start < count ? array[start].nexttag : -1;
}

bool InRange(INT32 i, INT32 count) { return i >= 0 && i < count; }

INT32 NextOfEvery(INT32 start, INT32 count) {
  const INT32 next = start < 0 ? 0 : start + 1;
  return next < count ? next : -1;
}

}  // namespace

INT32 P_FindSectorFromTag(INT16 tag, INT32 start) {
  if (tag == EVERY_TAG) return NextOfEvery(start, numsectors);
  for (INT32 i = FirstCandidate(sectors, numsectors, tag, start); InRange(i, numsectors); i = sectors[i].nexttag)
    if (SectorHasTag(sectors[i], tag)) return i;
  return -1;
}

INT32 P_FindSectorFromLineTag(line_t *line, INT32 start) { return P_FindSectorFromTag(line->tag, start); }

INT32 P_FindLineFromLineTag(const line_t *line, INT32 start) {
  const INT16 tag = line->tag;
  if (tag == EVERY_TAG) return NextOfEvery(start, numlines);
  for (INT32 i = FirstCandidate(lines, numlines, tag, start); InRange(i, numlines); i = lines[i].nexttag)
    if (lines[i].tag == tag) return i;
  return -1;
}

INT32 P_FindSpecialLineFromTag(INT16 special, INT16 tag, INT32 start) {
  if (tag == EVERY_TAG) {
    for (INT32 i = start < 0 ? 0 : start + 1; i < numlines; i++)
      if (lines[i].special == special) return i;
    return -1;
  }
  for (INT32 i = FirstCandidate(lines, numlines, tag, start); InRange(i, numlines); i = lines[i].nexttag)
    if (lines[i].tag == tag && lines[i].special == special) return i;
  return -1;
}

namespace {

// Links element i at the head of its bucket; walking from the last element
// down to the first leaves every chain in ascending order.
template <typename T>
void LinkAtHead(T *array, INT32 count, INT32 i) {
  const INT32 b = Bucket(array[i].tag, count);
  array[i].nexttag = array[b].firsttag;
  array[b].firsttag = i;
}

// Removes s from the chain of bucket b, touching only the link that points
// at s: a sector that is not on the chain leaves the chain as it is.
void Unlink(INT32 b, INT32 s) {
  if (sectors[b].firsttag == -1) I_Error("Corrupt tag list for sector %u\n", static_cast<unsigned>(s));
  INT32 *link = &sectors[b].firsttag;
  while (InRange(*link, numsectors) && *link < s) link = &sectors[*link].nexttag;
  if (*link == s) *link = sectors[s].nexttag;
  sectors[s].nexttag = -1;
}

// Inserts s into the chain of bucket b before the first higher index.
void Insert(INT32 b, INT32 s) {
  INT32 *link = &sectors[b].firsttag;
  while (InRange(*link, numsectors) && *link < s) link = &sectors[*link].nexttag;
  sectors[s].nexttag = *link;
  *link = s;
}

}  // namespace

void P_InitTagLists() {
  // Every chain starts empty, so that building them again after tags were
  // rewritten wholesale leaves no stale link behind.
  for (INT32 i = 0; i < numsectors; i++) sectors[i].firsttag = sectors[i].nexttag = -1;
  for (INT32 i = 0; i < numlines; i++) lines[i].firsttag = lines[i].nexttag = -1;
  for (INT32 i = numsectors - 1; i >= 0; i--) LinkAtHead(sectors, numsectors, i);
  for (INT32 i = numlines - 1; i >= 0; i--) LinkAtHead(lines, numlines, i);
}

void P_ChangeSectorTag(UINT32 s, INT16 tag) {
  if (s >= static_cast<UINT32>(numsectors)) return;
  const INT32 index = static_cast<INT32>(s);
  sector_t &sec = sectors[index];
  if (sec.tag == tag) return;
  Unlink(Bucket(sec.tag, numsectors), index);
  sec.tag = tag;
  Insert(Bucket(tag, numsectors), index);
}

boolean P_SectorOnTagChain(UINT32 s) {
  if (s >= static_cast<UINT32>(numsectors)) return false;
  const INT32 index = static_cast<INT32>(s);
  INT32 steps = 0;
  for (INT32 i = sectors[Bucket(sectors[index].tag, numsectors)].firsttag; InRange(i, numsectors) && steps <= numsectors;
       i = sectors[i].nexttag, steps++)
    if (i == index) return true;
  return false;
}

sector_t *getNextSector(line_t *line, sector_t *sec) {
  if (line->frontsector != sec) return line->frontsector;
  if (line->backsector == sec) return nullptr;
  return line->backsector;
}

namespace {

// Calls visit(neighbour) for the sector behind each of sec's lines, in line
// order; returns how many there were.
template <typename Visit>
size_t ForEachNeighbour(sector_t *sec, Visit &&visit) {
  size_t found = 0;
  for (size_t i = 0; i < sec->linecount; i++) {
    sector_t *other = getNextSector(sec->lines[i], sec);
    if (!other) continue;
    visit(*other);
    found++;
  }
  return found;
}

// The extreme of field over the neighbours, the first neighbour setting the
// starting value; fallback when there is none.
template <typename Better>
fixed_t ExtremeNeighbour(sector_t *sec, fixed_t sector_t::*field, fixed_t fallback, Better better) {
  bool any = false;
  fixed_t best = fallback;
  ForEachNeighbour(sec, [&](const sector_t &other) {
    if (!any || better(other.*field, best)) best = other.*field;
    any = true;
  });
  return best;
}

bool Lower(fixed_t a, fixed_t b) { return a < b; }
bool Higher(fixed_t a, fixed_t b) { return a > b; }

}  // namespace

fixed_t P_FindLowestFloorSurrounding(sector_t *sec) {
  fixed_t lowest = sec->floorheight;
  ForEachNeighbour(sec, [&](const sector_t &other) {
    if (other.floorheight < lowest) lowest = other.floorheight;
  });
  return lowest;
}

fixed_t P_FindHighestFloorSurrounding(sector_t *sec) {
  return ExtremeNeighbour(sec, &sector_t::floorheight, -500 * FRACUNIT, Higher);
}

fixed_t P_FindNextHighestFloor(sector_t *sec, fixed_t currentheight) {
  bool any = false;
  fixed_t best = currentheight;
  ForEachNeighbour(sec, [&](const sector_t &other) {
    if (other.floorheight <= currentheight) return;
    if (!any || other.floorheight < best) best = other.floorheight;
    any = true;
  });
  return best;
}

fixed_t P_FindNextLowestFloor(sector_t *sec, fixed_t currentheight) {
  bool any = false;
  fixed_t best = currentheight;
  ForEachNeighbour(sec, [&](const sector_t &other) {
    if (other.floorheight >= currentheight) return;
    if (!any || other.floorheight > best) best = other.floorheight;
    any = true;
  });
  return best;
}

fixed_t P_FindLowestCeilingSurrounding(sector_t *sec) {
  return ExtremeNeighbour(sec, &sector_t::ceilingheight, 32000 * FRACUNIT, Lower);
}

fixed_t P_FindHighestCeilingSurrounding(sector_t *sec) {
  return ExtremeNeighbour(sec, &sector_t::ceilingheight, 0, Higher);
}

INT32 P_FindMinSurroundingLight(sector_t *sector, INT32 max) {
  INT32 lowest = max;
  ForEachNeighbour(sector, [&](const sector_t &other) {
    if (other.lightlevel < lowest) lowest = other.lightlevel;
  });
  return lowest;
}
