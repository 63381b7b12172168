// Counting what runs on the level: thinkers by their function, the first
// thinker of a function, and objects by their type.
#pragma once

#include <cstddef>

#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_tick.h"

namespace thinkercount {

inline size_t CountThinkers(thinkfunc_t func) {
  size_t n = 0;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) n += th->function == func;
  return n;
}

inline thinker_t *FirstThinker(thinkfunc_t func) {
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (th->function == func) return th;
  return nullptr;
}

inline size_t CountMobjsOfType(mobjtype_t type) {
  size_t n = 0;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (th->function == P_MobjThinker) n += reinterpret_cast<mobj_t *>(th)->type == type;
  return n;
}

}  // namespace thinkercount
