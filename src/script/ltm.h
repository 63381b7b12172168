// Metamethod events ("tag methods").
#pragma once

#include "lobject.h"
#include "ltable.h"

// Event order matters: the first six are cached as absent in a metatable's
// flags byte, and the names are interned in this order.
enum TMS {
  TM_INDEX,
  TM_NEWINDEX,
  TM_USEDINDEX,
  TM_GC,
  TM_MODE,
  TM_EQ, // last fast event
  TM_ADD,
  TM_SUB,
  TM_MUL,
  TM_DIV,
  TM_MOD,
  TM_POW,
  TM_UNM,
  TM_LEN,
  TM_LT,
  TM_LE,
  TM_CONCAT,
  TM_CALL,
  TM_STRHOOK,
  TM_AND,
  TM_OR,
  TM_XOR,
  TM_SHL,
  TM_SHR,
  TM_NOT,
  TM_N // number of events
};

static_assert((1u << (TM_EQ + 1)) - 1 == TFLAG_ABSENT, "a flag bit per fast event");

extern const char *const luaT_typenames[];

// Looks up an event in a metatable; absent fast events are remembered in
// the metatable's flags until the next key is set in it.
inline const TValue *luaT_gettm(Table *events, TMS event, TString *ename) {
  const TValue *tm = luaH_getstr(events, ename);
  if (ttisnil(tm)) {
    if (event <= TM_EQ) events->flags = static_cast<lu_byte>(events->flags | (1u << event));
    return nullptr;
  }
  return tm;
}
const TValue *luaT_gettmbyobj(lua_State *L, const TValue *o, TMS event);
void luaT_init(lua_State *L);

// fasttm() and gfasttm() live in lstate.h, next to the global state.
