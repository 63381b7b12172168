// What the specials stand-ins were asked to do, in order, for the callers'
// tests until the specials run their movers and executors themselves.
#pragma once

#include <vector>

#include "qtypes.h"

struct mobj_t;

struct specialcall_t {
  char kind;   // which stand-in was called
  INT32 tag;   // executor tag or line tag
  INT32 type;  // mover type
  mobj_t *actor;
};
extern std::vector<specialcall_t> pending_specialcalls;

// Specials whose lines the stand-in line search finds (by tag, in line
// order), for the callers' tests; empty, it finds none.
extern std::vector<INT16> pending_searchedspecials;

// Declarations of stand-ins whose modules are not built yet.
#include "m_fixed.h"

struct line_t;
struct sector_t;
struct thinker_t;

// The neighbour searches of the specials.
fixed_t P_FindLowestFloorSurrounding(sector_t *sec);
fixed_t P_FindHighestFloorSurrounding(sector_t *sec);
fixed_t P_FindNextHighestFloor(sector_t *sec, fixed_t currentheight);
fixed_t P_FindNextLowestFloor(sector_t *sec, fixed_t currentheight);
fixed_t P_FindLowestCeilingSurrounding(sector_t *sec);
fixed_t P_FindHighestCeilingSurrounding(sector_t *sec);

