// Making a special thinker: a zeroed record of the level-specials zone tag,
// linked into the thinker ring with its think function.
#pragma once

#include "p_tick.h"
#include "z_zone.h"

template <typename T>
T *P_NewSpecialThinker(thinkfunc_t think) {
  auto *record = static_cast<T *>(Z_Calloc(sizeof(T), ZT_SPECIALTHINKER, nullptr));
  record->thinker.function = think;
  P_AddThinker(&record->thinker);
  return record;
}
