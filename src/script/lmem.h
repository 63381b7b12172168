// Memory management: every allocation goes through the state's allocator.
#pragma once

#include <cstddef>

#include "llimits.h"
#include "lua.h"

inline constexpr const char *MEMERRMSG = "not enough memory";

void *luaM_realloc_(lua_State *L, void *block, size_t oldsize, size_t size);
[[noreturn]] void *luaM_toobig(lua_State *L);
void *luaM_growaux_(lua_State *L, void *block, int *size, size_t size_elem, int limit, const char *errormsg);

inline void *luaM_reallocv(lua_State *L, void *b, size_t on, size_t n, size_t e) {
  if (n + 1 <= MAX_SIZET / e) return luaM_realloc_(L, b, on * e, n * e);
  luaM_toobig(L);
}

// Frees a block of size bytes (luaM_realloc_ to size 0, which cannot fail).
void luaM_freemem(lua_State *L, void *block, size_t size);
template <class T> inline void luaM_free(lua_State *L, T *b) { luaM_freemem(L, b, sizeof(T)); }
template <class T> inline void luaM_freearray(lua_State *L, T *b, size_t n) { luaM_freemem(L, b, n * sizeof(T)); }
// A new block of size bytes (luaM_realloc_ from nothing).
void *luaM_malloc(lua_State *L, size_t size);
template <class T> inline T *luaM_new(lua_State *L) { return static_cast<T *>(luaM_malloc(L, sizeof(T))); }
template <class T> inline T *luaM_newvector(lua_State *L, size_t n) {
  return static_cast<T *>(luaM_reallocv(L, nullptr, 0, n, sizeof(T)));
}

// Grows vector v (holding nelems of size slots) so that one more fits;
// raises errormsg past limit elements.
template <class T>
inline void luaM_growvector(lua_State *L, T *&v, int nelems, int &size, int limit, const char *e) {
  if (nelems + 1 > size) v = static_cast<T *>(luaM_growaux_(L, v, &size, sizeof(T), limit, e));
}

template <class T, class N> inline void luaM_reallocvector(lua_State *L, T *&v, N oldn, N n) {
  v = static_cast<T *>(luaM_reallocv(L, v, static_cast<size_t>(oldn), static_cast<size_t>(n), sizeof(T)));
}
