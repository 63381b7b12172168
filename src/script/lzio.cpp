/*
 * Serves bytes from a reader callback; luaZ_read copies blocks, using luaZ_lookahead to refill
 * through luaZ_fill once n reaches zero.
 */
#include "lzio.h"

#include <algorithm>
#include <cstring>

#include "lstate.h"

int luaZ_fill(ZIO *z) {
  size_t size = 0;
  const char *buff = z->reader(z->L, z->data, &size);
  if (buff == nullptr || size == 0) return EOZ;
  // The first byte is returned at once, so a 10-byte chunk leaves n at 9.
  z->n = size - 1;
  z->p = buff;
  return char2int(*(z->p++));
}

int luaZ_lookahead(ZIO *z) {
  if (z->n == 0) {
    if (luaZ_fill(z) == EOZ) return EOZ;
    z->n++; // luaZ_fill consumed the first byte: put it back
    z->p--;
  }
  return char2int(*z->p);
}

void luaZ_init(lua_State *L, ZIO *z, lua_Reader reader, void *data) {
  z->L = L;
  z->reader = reader;
  z->data = data;
  // With nothing unread, the first access calls the reader.
  z->n = 0;
  z->p = nullptr;
}

size_t luaZ_read(ZIO *z, void *b, size_t n) {
  char *out = static_cast<char *>(b);
  while (n) {
    if (luaZ_lookahead(z) == EOZ) return n; // bytes missing
    // Requests may span chunks: wanting 10 with 4 unread copies 4, then refills for 6.
    size_t m = std::min(n, z->n);
    std::memcpy(out, z->p, m);
    z->n -= m;
    z->p += m;
    out += m;
    n -= m;
  }
  return 0;
}

char *luaZ_openspace(lua_State *L, Mbuffer *buff, size_t n) {
  if (n > buff->buffsize) {
    // The minimum spares repeated reallocations for tiny requests.
    if (n < LUA_MINBUFFER) n = LUA_MINBUFFER;
    luaZ_resizebuffer(L, buff, n);
  }
  return buff->buffer;
}
