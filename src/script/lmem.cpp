#include "lmem.h"

#include "ldebug.h"
#include "ldo.h"
#include "lstate.h"

namespace {
constexpr int MINSIZEARRAY = 4;
}

void *luaM_growaux_(lua_State *L, void *block, int *size, size_t size_elems, int limit, const char *errormsg) {
  int newsize;
  if (*size >= limit / 2) { // cannot double it?
    if (*size >= limit) luaG_runerror(L, "%s", errormsg);
    newsize = limit; // still have at least one free place
  } else {
    newsize = (*size) * 2;
    if (newsize < MINSIZEARRAY) newsize = MINSIZEARRAY;
  }
  void *newblock = luaM_reallocv(L, block, static_cast<size_t>(*size), static_cast<size_t>(newsize), size_elems);
  *size = newsize;
  return newblock;
}

void *luaM_toobig(lua_State *L) {
  luaG_runerror(L, "memory allocation error: block too big");
}

// Every (re)allocation of the interpreter passes here so that the collector
// knows how much memory is in use.
void *luaM_realloc_(lua_State *L, void *block, size_t osize, size_t nsize) {
  global_State *g = G(L);
  block = g->frealloc(g->ud, block, osize, nsize);
  if (block == nullptr && nsize > 0) luaD_throw(L, LUA_ERRMEM);
  g->totalbytes = (g->totalbytes - osize) + nsize;
  return block;
}

// New objects are made at a high rate: with no old block, the count only
// grows by the new size.
void *luaM_malloc(lua_State *L, size_t size) {
  global_State *g = G(L);
  void *block = g->frealloc(g->ud, nullptr, 0, size);
  if (block == nullptr && size > 0) luaD_throw(L, LUA_ERRMEM);
  g->totalbytes += size;
  return block;
}

// The count goes down first, so that the allocator's free ends the call:
// the collector frees tables and strings at a high rate.
void luaM_freemem(lua_State *L, void *block, size_t size) {
  global_State *g = G(L);
  g->totalbytes -= size;
  g->frealloc(g->ud, block, size, 0);
}
