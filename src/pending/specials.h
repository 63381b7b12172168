// What the specials stand-ins were asked to do, in order, for the callers'
// tests until the specials run their movers and executors themselves.
#pragma once

#include <vector>

#include "qtypes.h"

struct mobj_t;

struct specialcall_t {
  char kind;   // 'e' elevator, 'c' ceiling, 'f' floor, 'k' crusher, 'l' lightning, 'L' light fade
  INT32 tag;   // executor tag or line tag
  INT32 type;  // mover type
  mobj_t *actor;
};
extern std::vector<specialcall_t> pending_specialcalls;

// Specials whose lines the stand-in line search finds (by tag, in line
// order), for the callers' tests; empty, it finds none.
extern std::vector<INT16> pending_searchedspecials;
