// Linedef executor triggers: finding the trigger lines of a tag, testing
// their conditions and running the executor lines of their control
// sectors, at once or after a delay.
#pragma once

#include "p_tick.h"
#include "qtypes.h"

struct line_t;
struct mobj_t;
struct sector_t;

// The caller sector of the last trigger line that passed its conditions;
// executors read it. Never cleared between runs.
extern sector_t *triplinecaller;

// Executors may fire other tags (450, 451); a chain deeper than this is
// taken for a cycle and stopped with a warning.
inline constexpr INT32 MAXEXECUTORNESTING = 32;

// A queued executor line: fires when its timer runs out.
struct executor_t {
  thinker_t thinker;
  line_t *line;
  mobj_t *caller;  // counted reference; may be null
  INT32 timer;     // tics
};

// Queues one executor line for the delay its back sector's heights give.
void P_AddExecutorDelay(line_t *line, mobj_t *actor);
// The delay thinker.
void T_ExecutorDelay(thinker_t *thinker);
