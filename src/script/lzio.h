// Buffered input streams fed by a reader function, and growable buffers.
#pragma once

#include "lua.h"
#include "lmem.h"

inline constexpr int EOZ = -1; // end of stream

struct Zio;
using ZIO = Zio;

inline int char2int(char c) { return static_cast<int>(static_cast<unsigned char>(c)); }

struct Mbuffer {
  char *buffer;
  size_t n;
  size_t buffsize;
};

inline void luaZ_initbuffer(lua_State *, Mbuffer *buff) {
  buff->buffer = nullptr;
  buff->n = 0;
  buff->buffsize = 0;
}
inline char *luaZ_buffer(Mbuffer *buff) { return buff->buffer; }
inline size_t luaZ_sizebuffer(const Mbuffer *buff) { return buff->buffsize; }
inline size_t luaZ_bufflen(const Mbuffer *buff) { return buff->n; }
inline void luaZ_resetbuffer(Mbuffer *buff) { buff->n = 0; }
inline void luaZ_resizebuffer(lua_State *L, Mbuffer *buff, size_t size) {
  luaM_reallocvector(L, buff->buffer, buff->buffsize, size);
  buff->buffsize = size;
}
inline void luaZ_freebuffer(lua_State *L, Mbuffer *buff) { luaZ_resizebuffer(L, buff, 0); }

char *luaZ_openspace(lua_State *L, Mbuffer *buff, size_t n);
void luaZ_init(lua_State *L, ZIO *z, lua_Reader reader, void *data);
size_t luaZ_read(ZIO *z, void *b, size_t n); // read next n bytes; returns the count missing
int luaZ_lookahead(ZIO *z);
int luaZ_fill(ZIO *z);

struct Zio {
  size_t n;         // bytes still unread
  const char *p;    // current position in buffer
  lua_Reader reader;
  void *data;       // additional data for the reader
  lua_State *L;     // state for the reader
};

inline int zgetc(ZIO *z) {
  if (z->n > 0) {
    z->n--;
    return char2int(*z->p++);
  }
  return luaZ_fill(z);
}
