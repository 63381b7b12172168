// Auxiliary library: helpers built only on the public host interface.
#include "lauxlib.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Reserved slot of a reference table holding the free list.
constexpr int FREELIST_REF = 0;

inline int abs_index(lua_State *L, int i) {
  return (i > 0 || i <= LUA_REGISTRYINDEX) ? i : lua_gettop(L) + i + 1;
}

void tag_error(lua_State *L, int narg, int tag) { luaL_typerror(L, narg, lua_typename(L, tag)); }

} // namespace

// ---------------------------------------------------------------------------
// Error reporting

int luaL_argerror(lua_State *L, int narg, const char *extramsg) {
  lua_Debug ar;
  if (!lua_getstack(L, 0, &ar)) return luaL_error(L, "bad argument #%d (%s)", narg, extramsg); // no stack frame?
  lua_getinfo(L, "n", &ar);
  if (std::strcmp(ar.namewhat, "method") == 0) {
    narg--; // do not count `self'
    if (narg == 0) return luaL_error(L, "calling '%s' on bad self (%s)", ar.name, extramsg);
  }
  if (ar.name == nullptr) ar.name = "?";
  return luaL_error(L, "bad argument #%d to '%s' (%s)", narg, ar.name, extramsg);
}

int luaL_typerror(lua_State *L, int narg, const char *tname) {
  const char *msg = lua_pushfstring(L, "%s expected, got %s", tname, luaL_typename(L, narg));
  return luaL_argerror(L, narg, msg);
}

void luaL_where(lua_State *L, int level) {
  lua_Debug ar;
  if (lua_getstack(L, level, &ar)) { // check function at level
    lua_getinfo(L, "Sl", &ar);
    if (ar.currentline > 0) { // is there info?
      lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
      return;
    }
  }
  lua_pushliteral(L, ""); // else, no information available...
}

int luaL_error(lua_State *L, const char *fmt, ...) {
  luaL_where(L, 1);
  va_list argp;
  va_start(argp, fmt);
  lua_pushvfstring(L, fmt, argp);
  va_end(argp);
  lua_concat(L, 2);
  return lua_error(L);
}

int luaL_checkoption(lua_State *L, int narg, const char *def, const char *const lst[]) {
  const char *name = (def) ? luaL_optstring(L, narg, def) : luaL_checkstring(L, narg);
  for (int i = 0; lst[i]; i++)
    if (std::strcmp(lst[i], name) == 0) return i;
  return luaL_argerror(L, narg, lua_pushfstring(L, "invalid option '%s'", name));
}

int luaL_newmetatable(lua_State *L, const char *tname) {
  lua_getfield(L, LUA_REGISTRYINDEX, tname); // get registry.name
  if (!lua_isnil(L, -1)) return 0; // name already in use? leave previous value on top
  lua_pop(L, 1);
  lua_newtable(L); // create metatable
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, tname); // registry.name = metatable
  return 1;
}

void *luaL_checkudata(lua_State *L, int ud, const char *tname) {
  void *p = lua_touserdata(L, ud);
  if (p != nullptr) { // value is a userdata?
    if (lua_getmetatable(L, ud)) { // does it have a metatable?
      lua_getfield(L, LUA_REGISTRYINDEX, tname); // get correct metatable
      if (lua_rawequal(L, -1, -2)) { // does it have the correct mt?
        lua_pop(L, 2); // remove both metatables
        return p;
      }
    }
  }
  luaL_typerror(L, ud, tname); // else error
  return nullptr;
}

void luaL_checkstack(lua_State *L, int space, const char *mes) {
  if (!lua_checkstack(L, space)) luaL_error(L, "stack overflow (%s)", mes);
}

void luaL_checktype(lua_State *L, int narg, int t) {
  if (lua_type(L, narg) != t) tag_error(L, narg, t);
}

void luaL_checkany(lua_State *L, int narg) {
  if (lua_type(L, narg) == LUA_TNONE) luaL_argerror(L, narg, "value expected");
}

const char *luaL_checklstring(lua_State *L, int narg, size_t *len) {
  const char *s = lua_tolstring(L, narg, len);
  if (!s) tag_error(L, narg, LUA_TSTRING);
  return s;
}

const char *luaL_optlstring(lua_State *L, int narg, const char *def, size_t *len) {
  if (lua_isnoneornil(L, narg)) {
    if (len) *len = (def ? std::strlen(def) : 0);
    return def;
  }
  return luaL_checklstring(L, narg, len);
}

lua_Number luaL_checknumber(lua_State *L, int narg) {
  lua_Number d = lua_tonumber(L, narg);
  if (d == 0 && !lua_isnumber(L, narg)) tag_error(L, narg, LUA_TNUMBER); // avoid extra test when d is not 0
  return d;
}

lua_Number luaL_optnumber(lua_State *L, int narg, lua_Number def) {
  return lua_isnoneornil(L, narg) ? def : luaL_checknumber(L, narg);
}

lua_Integer luaL_checkinteger(lua_State *L, int narg) { return luaL_checknumber(L, narg); }

lua_Integer luaL_optinteger(lua_State *L, int narg, lua_Integer def) { return luaL_optnumber(L, narg, def); }

int luaL_getmetafield(lua_State *L, int obj, const char *event) {
  if (!lua_getmetatable(L, obj)) return 0; // no metatable?
  lua_pushstring(L, event);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 2); // remove metatable and metafield
    return 0;
  }
  lua_remove(L, -2); // remove only metatable
  return 1;
}

int luaL_callmeta(lua_State *L, int obj, const char *event) {
  obj = abs_index(L, obj);
  if (!luaL_getmetafield(L, obj, event)) return 0; // no metafield?
  lua_pushvalue(L, obj);
  lua_call(L, 1, 1);
  return 1;
}

void luaL_register(lua_State *L, const char *libname, const luaL_Reg *l) { luaI_openlib(L, libname, l, 0); }

namespace {

int libsize(const luaL_Reg *l) {
  int size = 0;
  for (; l->name; l++) size++;
  return size;
}

} // namespace

void luaI_openlib(lua_State *L, const char *libname, const luaL_Reg *l, int nup) {
  if (libname) {
    int size = libsize(l);
    // check whether lib already exists
    luaL_findtable(L, LUA_REGISTRYINDEX, "_LOADED", 1);
    lua_getfield(L, -1, libname); // get _LOADED[libname]
    if (!lua_istable(L, -1)) { // not found?
      lua_pop(L, 1); // remove previous result
      // try global variable (and create one if it does not exist)
      if (luaL_findtable(L, LUA_GLOBALSINDEX, libname, size) != nullptr)
        luaL_error(L, "name conflict for module '%s'", libname);
      lua_pushvalue(L, -1);
      lua_setfield(L, -3, libname); // _LOADED[libname] = new table
    }
    lua_remove(L, -2); // remove _LOADED table
    lua_insert(L, -(nup + 1)); // move library table to below upvalues
  }
  for (; l->name; l++) {
    for (int i = 0; i < nup; i++) lua_pushvalue(L, -nup); // copy upvalues to the top
    lua_pushcclosure(L, l->func, nup);
    lua_setfield(L, -(nup + 2), l->name);
  }
  lua_pop(L, nup); // remove upvalues
}

const char *luaL_gsub(lua_State *L, const char *s, const char *p, const char *r) {
  const char *wild;
  size_t l = std::strlen(p);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  while ((wild = std::strstr(s, p)) != nullptr) {
    luaL_addlstring(&b, s, static_cast<size_t>(wild - s)); // push prefix
    luaL_addstring(&b, r); // push replacement in place of pattern
    s = wild + l; // continue after `p'
  }
  luaL_addstring(&b, s); // push last suffix
  luaL_pushresult(&b);
  return lua_tostring(L, -1);
}

const char *luaL_findtable(lua_State *L, int idx, const char *fname, int szhint) {
  const char *e;
  lua_pushvalue(L, idx);
  do {
    e = std::strchr(fname, '.');
    if (e == nullptr) e = fname + std::strlen(fname);
    lua_pushlstring(L, fname, static_cast<size_t>(e - fname));
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) { // no such field?
      lua_pop(L, 1); // remove this nil
      lua_createtable(L, 0, (*e == '.' ? 1 : szhint)); // new table for field
      lua_pushlstring(L, fname, static_cast<size_t>(e - fname));
      lua_pushvalue(L, -2);
      lua_settable(L, -4); // set new table into field
    } else if (!lua_istable(L, -1)) { // field has a non-table value?
      lua_pop(L, 2); // remove table and value
      return fname; // return problematic part of the name
    }
    lua_remove(L, -2); // remove previous table
    fname = e + 1;
  } while (*e == '.');
  return nullptr;
}

// ---------------------------------------------------------------------------
// Generic buffer manipulation. Pieces pile up on the stack and are joined
// so that the stack never holds more than a few of them.

namespace {

constexpr int LIMIT = LUA_MINSTACK / 2;

inline size_t bufflen(const luaL_Buffer *B) { return static_cast<size_t>(B->p - B->buffer); }
inline size_t bufffree(const luaL_Buffer *B) { return LUAL_BUFFERSIZE - bufflen(B); }

int emptybuffer(luaL_Buffer *B) {
  size_t l = bufflen(B);
  if (l == 0) return 0; // put nothing on stack
  lua_pushlstring(B->L, B->buffer, l);
  B->p = B->buffer;
  B->lvl++;
  return 1;
}

void adjuststack(luaL_Buffer *B) {
  if (B->lvl > 1) {
    lua_State *L = B->L;
    int toget = 1; // number of levels to concat
    size_t toplen = lua_strlen(L, -1);
    do {
      size_t l = lua_strlen(L, -(toget + 1));
      if (B->lvl - toget + 1 >= LIMIT || toplen > l) {
        toplen += l;
        toget++;
      } else {
        break;
      }
    } while (toget < B->lvl);
    lua_concat(L, toget);
    B->lvl = B->lvl - toget + 1;
  }
}

} // namespace

char *luaL_prepbuffer(luaL_Buffer *B) {
  if (emptybuffer(B)) adjuststack(B);
  return B->buffer;
}

void luaL_addlstring(luaL_Buffer *B, const char *s, size_t l) {
  while (l > 0) { // fill the buffer, flushing it whenever it is full
    if (bufffree(B) == 0) luaL_prepbuffer(B);
    size_t n = l < bufffree(B) ? l : bufffree(B);
    std::memcpy(B->p, s, n);
    B->p += n;
    s += n;
    l -= n;
  }
}

void luaL_addstring(luaL_Buffer *B, const char *s) { luaL_addlstring(B, s, std::strlen(s)); }

void luaL_pushresult(luaL_Buffer *B) {
  emptybuffer(B);
  lua_concat(B->L, B->lvl);
  B->lvl = 1;
}

void luaL_addvalue(luaL_Buffer *B) {
  lua_State *L = B->L;
  size_t vl;
  const char *s = lua_tolstring(L, -1, &vl);
  if (vl <= bufffree(B)) { // fit into buffer?
    std::memcpy(B->p, s, vl); // put it there
    B->p += vl;
    lua_pop(L, 1); // remove from stack
  } else {
    if (emptybuffer(B)) lua_insert(L, -2); // put buffer before new value
    B->lvl++; // add new value into B stack
    adjuststack(B);
  }
}

void luaL_buffinit(lua_State *L, luaL_Buffer *B) {
  B->L = L;
  B->p = B->buffer;
  B->lvl = 0;
}

// ---------------------------------------------------------------------------
// References

int luaL_ref(lua_State *L, int t) {
  t = abs_index(L, t);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1); // remove from stack
    return LUA_REFNIL; // `nil' has a unique fixed reference
  }
  lua_rawgeti(L, t, FREELIST_REF); // get first free element
  int ref = lua_tointeger(L, -1); // ref = t[FREELIST_REF]
  lua_pop(L, 1);
  if (ref != 0) { // any free element?
    lua_rawgeti(L, t, ref); // remove it from list
    lua_rawseti(L, t, FREELIST_REF); // (t[FREELIST_REF] = t[ref])
  } else { // no free elements
    ref = static_cast<int>(lua_objlen(L, t));
    ref++; // create new reference
  }
  lua_rawseti(L, t, ref);
  return ref;
}

void luaL_unref(lua_State *L, int t, int ref) {
  if (ref >= 0) {
    t = abs_index(L, t);
    lua_rawgeti(L, t, FREELIST_REF);
    lua_rawseti(L, t, ref); // t[ref] = t[FREELIST_REF]
    lua_pushinteger(L, ref);
    lua_rawseti(L, t, FREELIST_REF); // t[FREELIST_REF] = ref
  }
}

// ---------------------------------------------------------------------------
// Load functions

namespace {

struct FileCloser {
  void operator()(FILE *f) const {
    if (f != nullptr && f != stdin) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct LoadF {
  int extraline;
  FILE *f;
  char buff[LUAL_BUFFERSIZE];
};

const char *getF(lua_State *, void *ud, size_t *size) {
  LoadF *lf = static_cast<LoadF *>(ud);
  if (lf->extraline) {
    lf->extraline = 0;
    *size = 1;
    return "\n";
  }
  if (std::feof(lf->f)) return nullptr;
  *size = std::fread(lf->buff, 1, sizeof(lf->buff), lf->f);
  return (*size > 0) ? lf->buff : nullptr;
}

int errfile(lua_State *L, const char *what, int fnameindex, int err) {
  const char *serr = std::strerror(err);
  const char *filename = lua_tostring(L, fnameindex) + 1;
  lua_pushfstring(L, "cannot %s %s: %s", what, filename, serr);
  lua_remove(L, fnameindex);
  return LUA_ERRFILE;
}

struct LoadS {
  const char *s;
  size_t size;
};

const char *getS(lua_State *, void *ud, size_t *size) {
  LoadS *ls = static_cast<LoadS *>(ud);
  if (ls->size == 0) return nullptr;
  *size = ls->size;
  ls->size = 0;
  return ls->s;
}

} // namespace

int luaL_loadfile(lua_State *L, const char *filename) {
  LoadF storage;
  LoadF *lf = &storage;
  int fnameindex = lua_gettop(L) + 1; // index of filename on the stack
  lf->extraline = 0;
  FilePtr file;
  if (filename == nullptr) {
    lua_pushliteral(L, "=stdin");
    lf->f = stdin;
  } else {
    lua_pushfstring(L, "@%s", filename);
    file.reset(std::fopen(filename, "r"));
    if (!file) return errfile(L, "open", fnameindex, errno);
    lf->f = file.get();
  }
  int c = std::getc(lf->f);
  if (c == '#') { // Unix exec. file? skip first line
    lf->extraline = 1;
    while ((c = std::getc(lf->f)) != EOF && c != '\n') {
    }
    if (c == '\n') c = std::getc(lf->f);
  }
  if (c == LUA_SIGNATURE[0] && filename) { // precompiled chunk: refused
    int err = errno;
    file.reset();
    return errfile(L, "handle binary", fnameindex, err);
  }
  std::ungetc(c, lf->f);
  int status = lua_load(L, getF, lf, lua_tostring(L, -1));
  int readstatus = std::ferror(lf->f);
  file.reset(); // close file (even in case of errors)
  if (readstatus) {
    lua_settop(L, fnameindex); // ignore results from lua_load
    return errfile(L, "read", fnameindex, errno);
  }
  lua_remove(L, fnameindex);
  return status;
}

int luaL_loadbuffer(lua_State *L, const char *buff, size_t size, const char *name) {
  LoadS ls;
  ls.s = buff;
  ls.size = size;
  return lua_load(L, getS, &ls, name);
}

int luaL_loadstring(lua_State *L, const char *s) { return luaL_loadbuffer(L, s, std::strlen(s), s); }

// ---------------------------------------------------------------------------

namespace {

// The standard allocator. Scripts make and drop small objects all the
// time (tables, closures, short strings), and the collector frees them in
// long runs; small blocks therefore come from free lists kept per size
// class, carved from larger chunks, which is far cheaper than malloc and
// free. The state always tells the size of a block it frees, so blocks
// carry no header. Large blocks go to malloc. Under the address sanitizer
// everything goes to malloc, so that it still sees each block.
#if defined(__SANITIZE_ADDRESS__)
#define QVR2_POOL_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVR2_POOL_BLOCKS 0
#endif
#endif
#ifndef QVR2_POOL_BLOCKS
#define QVR2_POOL_BLOCKS 1
#endif

struct BlockPool {
  static constexpr size_t GRAIN = 16;
  static constexpr size_t LARGEST = 256; // larger blocks go to malloc
  static constexpr size_t CHUNK = 64 * 1024;
  struct FreeBlock {
    FreeBlock *next;
  };
  FreeBlock *free[LARGEST / GRAIN + 1] = {};
  char *chunk_next = nullptr; // unused rest of the newest chunk
  size_t chunk_left = 0;
  void *chunks = nullptr; // every chunk starts with the link to the previous
  size_t live = 0; // blocks handed out, the state's own block included
  bool opening = true; // the state is being made: its creator frees the pool

  static size_t size_class(size_t n) { return (n + GRAIN - 1) / GRAIN; }

  void *take(size_t nsize) {
    if (nsize > LARGEST) return std::malloc(nsize);
    size_t c = size_class(nsize);
    if (FreeBlock *b = free[c]) {
      free[c] = b->next;
      return b;
    }
    size_t bytes = c * GRAIN;
    if (chunk_left < bytes) {
      // The rest of the old chunk goes to the free lists it fits.
      while (chunk_left >= GRAIN) {
        size_t r = std::min(chunk_left / GRAIN, LARGEST / GRAIN);
        give(chunk_next, r * GRAIN);
        chunk_next += r * GRAIN;
        chunk_left -= r * GRAIN;
      }
      char *chunk = static_cast<char *>(std::malloc(CHUNK));
      if (chunk == nullptr) return nullptr;
      *reinterpret_cast<void **>(chunk) = chunks;
      chunks = chunk;
      chunk_next = chunk + GRAIN; // the link takes the first grain
      chunk_left = CHUNK - GRAIN;
    }
    void *b = chunk_next;
    chunk_next += bytes;
    chunk_left -= bytes;
    return b;
  }

  void give(void *ptr, size_t osize) {
    if (osize > LARGEST) {
      std::free(ptr);
      return;
    }
    auto *b = static_cast<FreeBlock *>(ptr);
    size_t c = size_class(osize);
    b->next = free[c];
    free[c] = b;
  }

  ~BlockPool() {
    while (chunks != nullptr) {
      void *prev = *static_cast<void **>(chunks);
      std::free(chunks);
      chunks = prev;
    }
  }
};

void *l_alloc_slow(BlockPool *pool, void *ptr, size_t osize, size_t nsize);

void *l_alloc(void *ud, void *ptr, size_t osize, size_t nsize) {
  if (!QVR2_POOL_BLOCKS) {
    if (nsize == 0) {
      std::free(ptr);
      return nullptr;
    }
    return ptr == nullptr ? std::malloc(nsize) : std::realloc(ptr, nsize);
  }
  auto *pool = static_cast<BlockPool *>(ud);
  // The common cases first, with little to save: a new small block from
  // its free list, and a small block given back.
  if (ptr == nullptr) {
    if (nsize - 1 < BlockPool::LARGEST) {
      if (BlockPool::FreeBlock *b = pool->free[BlockPool::size_class(nsize)]) {
        pool->free[BlockPool::size_class(nsize)] = b->next;
        pool->live++;
        return b;
      }
    }
    osize = 0;
  } else if (nsize == 0 && osize <= BlockPool::LARGEST && pool->live > 1) {
    pool->give(ptr, osize);
    pool->live--;
    return nullptr;
  }
  return l_alloc_slow(pool, ptr, osize, nsize);
}

// The rest of l_alloc: growing a chunk, large blocks, blocks that change
// size, and the last free, which deletes the pool.
[[gnu::noinline]] void *l_alloc_slow(BlockPool *pool, void *ptr, size_t osize, size_t nsize) {
  if (nsize == 0) {
    if (ptr == nullptr) return nullptr;
    pool->give(ptr, osize);
    // The state's own block is the last one it frees.
    if (--pool->live == 0 && !pool->opening) delete pool;
    return nullptr;
  }
  if (ptr != nullptr) {
    if (osize > BlockPool::LARGEST && nsize > BlockPool::LARGEST) return std::realloc(ptr, nsize);
    if (osize <= BlockPool::LARGEST && nsize <= BlockPool::LARGEST &&
        BlockPool::size_class(osize) == BlockPool::size_class(nsize))
      return ptr;
  }
  void *block = pool->take(nsize);
  if (block == nullptr) return nullptr;
  if (ptr == nullptr) {
    pool->live++;
  } else {
    std::memcpy(block, ptr, std::min(osize, nsize));
    pool->give(ptr, osize);
  }
  return block;
}

int panic(lua_State *L) {
  std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(L, -1));
  return 0;
}

} // namespace

lua_State *luaL_newstate() {
  auto *pool = QVR2_POOL_BLOCKS ? new (std::nothrow) BlockPool : nullptr;
  if (QVR2_POOL_BLOCKS && pool == nullptr) return nullptr;
  lua_State *L = lua_newstate(l_alloc, pool);
  if (L == nullptr) {
    delete pool; // whatever was made is freed already
    return nullptr;
  }
  if (pool != nullptr) pool->opening = false;
  lua_atpanic(L, &panic);
  return L;
}
