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

struct mobj_t;
struct sector_t;
// The engine's own negative tags of linedef executors, raised by bosses.
inline constexpr INT32 LE_PINCHPHASE = -2;
inline constexpr INT32 LE_ALLBOSSESDEAD = -3;
inline constexpr INT32 LE_BOSSDEAD = -4;
inline constexpr INT32 LE_BOSS4DROP = -5;
// Runs the linedef executors of the trigger lines with this tag; actor and
// caller may be null.
void P_LinedefExecute(INT16 tag, mobj_t *actor, sector_t *caller);
