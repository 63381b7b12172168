// What the specials stand-ins were asked to do, in order, for the callers'
// tests until the specials run their movers and executors themselves.
#pragma once

#include <vector>

#include "m_fixed.h"
#include "qtypes.h"

struct mobj_t;

struct specialcall_t {
  char kind;   // 'e' elevator, 'c' ceiling, 'l' lightning, 'f' floor,
               // 'k' crusher, 'v' continuous fall, 'L' light fade
  INT32 tag;   // executor tag or line tag
  INT32 type;  // mover type
  mobj_t *actor;
};
extern std::vector<specialcall_t> pending_specialcalls;

// The 3D floors the stand-in P_AddFakeFloor was asked for, in order (sector
// and line numbers), with the control sector's spike, friction and pusher
// thinkers it was handed.
struct thinker_t;
struct fakefloorcall_t {
  INT32 target, control, line;
  UINT32 flags;
  std::vector<thinker_t *> controlthinkers;
};
extern std::vector<fakefloorcall_t> pending_fakefloorcalls;

// The scrollers the stand-in Add_Scroller was asked for, in order.
struct scrollcall_t {
  INT32 type;
  fixed_t dx, dy;
  INT32 control, affectee, accel, exclusive;
};
extern std::vector<scrollcall_t> pending_scrollcalls;
