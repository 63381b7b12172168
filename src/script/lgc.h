// Incremental tri-colour mark-and-sweep collector.
#pragma once

#include "lobject.h"
#include "lstate.h"

// Collector phases.
inline constexpr lu_byte GCSpause = 0;
inline constexpr lu_byte GCSpropagate = 1;
inline constexpr lu_byte GCSsweepstring = 2;
inline constexpr lu_byte GCSsweep = 3;
inline constexpr lu_byte GCSfinalize = 4;

// Bits of GCObject::marked.
// 0/1: the two whites; 2: black; 3: finalized (userdata) or weak keys
// (tables); 4: weak values (tables); 5: never collected; 6: fixed for the
// life of the state (main thread); 7: the table's block holds nodes after
// the table (tables; no colour, the collector leaves it alone).
inline constexpr int WHITE0BIT = 0;
inline constexpr int WHITE1BIT = 1;
inline constexpr int BLACKBIT = 2;
inline constexpr int FINALIZEDBIT = 3;
inline constexpr int KEYWEAKBIT = 3;
inline constexpr int VALUEWEAKBIT = 4;
inline constexpr int FIXEDBIT = 5;
inline constexpr int SFIXEDBIT = 6;
inline constexpr int INLINENODESBIT = 7;

constexpr int bitmask(int b) { return 1 << b; }
constexpr int bit2mask(int b1, int b2) { return bitmask(b1) | bitmask(b2); }
inline constexpr int WHITEBITS = bit2mask(WHITE0BIT, WHITE1BIT);
inline constexpr int KEYWEAK = bitmask(KEYWEAKBIT);
inline constexpr int VALUEWEAK = bitmask(VALUEWEAKBIT);

inline void l_setbit(lu_byte &x, int b) { x = static_cast<lu_byte>(x | bitmask(b)); }
inline void resetbit(lu_byte &x, int b) { x = static_cast<lu_byte>(x & ~bitmask(b)); }
inline bool testbit(lu_byte x, int b) { return (x & bitmask(b)) != 0; }
inline void resetbits(lu_byte &x, int m) { x = static_cast<lu_byte>(x & ~m); }
inline bool testbits(lu_byte x, int m) { return (x & m) != 0; }
inline void set2bits(lu_byte &x, int b1, int b2) { x = static_cast<lu_byte>(x | bit2mask(b1, b2)); }
inline void reset2bits(lu_byte &x, int b1, int b2) { x = static_cast<lu_byte>(x & ~bit2mask(b1, b2)); }

inline bool iswhite(const GCObject *x) { return testbits(x->marked, WHITEBITS); }
inline bool isblack(const GCObject *x) { return testbit(x->marked, BLACKBIT); }
inline bool isgray(const GCObject *x) { return !isblack(x) && !iswhite(x); }
inline int otherwhite(const global_State *g) { return g->currentwhite ^ WHITEBITS; }
inline bool isdead(const global_State *g, const GCObject *v) {
  return (v->marked & otherwhite(g) & WHITEBITS) != 0;
}
inline void changewhite(GCObject *x) { x->marked ^= WHITEBITS; }
inline void gray2black(GCObject *x) { l_setbit(x->marked, BLACKBIT); }
inline bool valiswhite(const TValue *x) { return iscollectable(x) && iswhite(gcvalue(x)); }
inline lu_byte luaC_white(const global_State *g) { return static_cast<lu_byte>(g->currentwhite & WHITEBITS); }

void luaC_step(lua_State *L);

// Runs a collector step when the allocation debt is due.
inline void luaC_checkGC(lua_State *L) {
  if (G(L)->totalbytes >= G(L)->GCthreshold) luaC_step(L);
}

size_t luaC_separateudata(lua_State *L, int all);
void luaC_callGCTM(lua_State *L);
void luaC_freeall(lua_State *L);
void luaC_fullgc(lua_State *L);
void luaC_link(lua_State *L, GCObject *o, lu_byte tt);
void luaC_linkupval(lua_State *L, UpVal *uv);
void luaC_barrierf(lua_State *L, GCObject *o, GCObject *v);
void luaC_barrierback(lua_State *L, Table *t);

// Write barriers: keep the invariant that no black object points to a
// white one while the collector propagates.
inline void luaC_barrier(lua_State *L, GCObject *p, const TValue *v) {
  if (valiswhite(v) && isblack(p)) luaC_barrierf(L, p, gcvalue(v));
}
inline void luaC_barriert(lua_State *L, Table *t, const TValue *v) {
  if (valiswhite(v) && isblack(t)) luaC_barrierback(L, t);
}
inline void luaC_objbarrier(lua_State *L, GCObject *p, GCObject *o) {
  if (iswhite(o) && isblack(p)) luaC_barrierf(L, p, o);
}
inline void luaC_objbarriert(lua_State *L, Table *t, GCObject *o) {
  if (iswhite(o) && isblack(t)) luaC_barrierback(L, t);
}
