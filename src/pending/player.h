// What the player stand-ins were asked to do, for the callers' tests until
// the player code deals damage itself.
#pragma once

#include <cstddef>
#include <vector>

#include "qtypes.h"

struct mobj_t;

// One P_DamageMobj call. The inflictor's type and threshold are copied at
// the call, since a marker inflictor may be removed right after it.
struct damagecall_t {
  mobj_t *target;
  mobj_t *inflictor;
  mobj_t *source;
  INT32 damage;
  INT32 inflictortype;       // -1 without an inflictor
  INT32 inflictorthreshold;  // 0 without an inflictor
};
// The calls in order, up to MAXRECORDEDDAMAGECALLS of them, and how many
// calls there were; a test clears both before the action it watches.
inline constexpr size_t MAXRECORDEDDAMAGECALLS = 64;
extern std::vector<damagecall_t> pending_damagecalls;
extern size_t pending_damagecount;
