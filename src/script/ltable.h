// Tables: an array part for keys 1..n and a hash part with chained scatter.
#pragma once

#include "lobject.h"

// A table's flags byte caches facts about it as a metatable; a store into
// the table that could change them forgets them all (flags = 0). The low
// bits mark fast events found absent (luaT_gettm); TFLAG_INDEXSELF marks a
// table that is its own "__index", the class idiom Class.__index = Class,
// so that a lookup that misses an instance goes on to its class without
// looking "__index" up each time.
inline constexpr lu_byte TFLAG_ABSENT = 0x3f; // one bit per fast event
inline constexpr lu_byte TFLAG_INDEXSELF = 0x40;

inline Node *gnode(const Table *t, int i) { return &t->node[i]; }
inline TValue *gkey(Node *n) { return &n->i_key; }
inline TValue *gval(Node *n) { return &n->i_val; }
inline Node *&gnext(Node *n) { return n->next; }
inline const TValue *key2tval(const Node *n) { return &n->i_key; }

// Lookup of an integer key in the hash part (keys outside the array part).
const TValue *luaH_getnumhash(Table *t, int key);

inline const TValue *luaH_getnum(Table *t, int key) {
  if (static_cast<unsigned>(key) - 1u < static_cast<unsigned>(t->sizearray)) return &t->array[key - 1];
  return luaH_getnumhash(t, key);
}

// The value of the string key whose value word is keyword and whose hash
// is hash. Strings are interned, so a key node matches when its whole word
// is the key's (a dead key has another tag and never matches); the main
// position of a string is its hash masked by the node count less one.
inline const TValue *luaH_findstr(const Table *t, uint64_t keyword, unsigned hash) {
  Node *n = &t->node[hash & t->nodemask];
  do {
    if (gkey(n)->w == keyword) [[likely]] return gval(n);
    n = gnext(n);
  } while (n);
  return luaO_nilobject();
}

inline const TValue *luaH_getstr(Table *t, TString *key) {
  TValue k;
  setsvalue(nullptr, &k, key);
  return luaH_findstr(t, k.w, key->hash);
}

TValue *luaH_setnum(lua_State *L, Table *t, int key);
TValue *luaH_setstr(lua_State *L, Table *t, TString *key);
// luaH_setstr after a lookup whose result was found and held nil: the
// key's own slot when it is in the table, else a new key.
TValue *luaH_setabsentstr(lua_State *L, Table *t, TString *key, const TValue *found);
const TValue *luaH_get(Table *t, const TValue *key);
// Slot for key (created with nil when missing); raises "table index is nil".
TValue *luaH_set(lua_State *L, Table *t, const TValue *key);
Table *luaH_new(lua_State *L, int narray, int nhash);
void luaH_resizearray(lua_State *L, Table *t, int nasize);
void luaH_free(lua_State *L, Table *t);
int luaH_next(lua_State *L, Table *t, StkId key);
int luaH_getn(Table *t);

// Exposed for the collector and the tests.
Node *luaH_mainposition(const Table *t, const TValue *key);
bool luaH_isdummy(const Table *t);
extern Node luaH_dummynode_;
