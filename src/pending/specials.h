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
