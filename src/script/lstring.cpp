#include "lstring.h"

#include <cstring>

#include "lmem.h"

namespace {
inline unsigned lmod(unsigned h, int size) { return h & static_cast<unsigned>(size - 1); }
} // namespace

void luaS_resize(lua_State *L, int newsize) {
  if (G(L)->gcstate == GCSsweepstring) return; // cannot resize during string sweep
  GCObject **newhash = luaM_newvector<GCObject *>(L, static_cast<size_t>(newsize));
  stringtable *tb = &G(L)->strt;
  for (int i = 0; i < newsize; i++) newhash[i] = nullptr;
  constexpr int ahead = 16; // buckets whose first string is loaded early
  for (int i = 0; i < tb->size; i++) { // rehash
    if (i + ahead < tb->size) prefetch(tb->hash[i + ahead]);
    GCObject *p = tb->hash[i];
    while (p) {
      GCObject *next = p->next;
      unsigned h1 = lmod(gco2ts(p)->hash, newsize);
      p->next = newhash[h1];
      newhash[h1] = p;
      p = next;
    }
  }
  luaM_freearray(L, tb->hash, static_cast<size_t>(tb->size));
  tb->size = newsize;
  tb->hash = newhash;
}

namespace {

TString *newlstr(lua_State *L, const char *str, size_t l, unsigned int h) {
  if (l + 1 > MAX_SIZET - sizeof(TString)) luaM_toobig(L);
  TString *ts = static_cast<TString *>(luaM_malloc(L, (l + 1) + sizeof(TString)));
  ts->len = l;
  ts->hash = h;
  ts->marked = luaC_white(G(L));
  ts->tt = LUA_TSTRING;
  ts->reserved = 0;
  std::memcpy(getstr(ts), str, l);
  getstr(ts)[l] = '\0';
  stringtable *tb = &G(L)->strt;
  unsigned slot = lmod(h, tb->size);
  ts->next = tb->hash[slot];
  tb->hash[slot] = ts;
  tb->nuse++;
  if (tb->nuse > static_cast<lu_int32>(tb->size) && tb->size <= MAX_INT / 2) luaS_resize(L, tb->size * 2);
  return ts;
}

// Hash of a string: its length mixed with at most about 32 of its bytes,
// sampled from the end.
unsigned int hashstr(const char *str, size_t l) {
  unsigned int h = static_cast<unsigned int>(l); // seed
  size_t step = (l >> 5) + 1; // long strings: do not hash every byte
  for (size_t l1 = l; l1 >= step; l1 -= step)
    h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(str[l1 - 1]));
  return h;
}

// The interned string equal to str[0..l) with hash h, or null.
TString *findstr(global_State *g, const char *str, size_t l, unsigned int h) {
  for (GCObject *o = g->strt.hash[lmod(h, g->strt.size)]; o != nullptr; o = o->next) {
    TString *ts = gco2ts(o);
    if (ts->hash == h && ts->len == l && std::memcmp(str, getstr(ts), l) == 0) {
      if (isdead(g, o)) changewhite(o); // resurrect a string not yet swept
      return ts;
    }
  }
  return nullptr;
}

} // namespace

TString *luaS_newlstr(lua_State *L, const char *str, size_t l) {
  unsigned int h = hashstr(str, l);
  TString *ts = findstr(G(L), str, l, h);
  return ts != nullptr ? ts : newlstr(L, str, l, h);
}

TString *luaS_newblank(lua_State *L, size_t l) {
  if (l + 1 > MAX_SIZET - sizeof(TString)) luaM_toobig(L);
  TString *ts = static_cast<TString *>(luaM_malloc(L, (l + 1) + sizeof(TString)));
  ts->len = l;
  getstr(ts)[l] = '\0';
  return ts;
}

TString *luaS_intern(lua_State *L, TString *blank) {
  size_t l = blank->len;
  const char *str = getstr(blank);
  unsigned int h = hashstr(str, l);
  global_State *g = G(L);
  if (TString *ts = findstr(g, str, l, h)) { // already there: drop the copy
    luaM_freemem(L, blank, sizestring(blank));
    return ts;
  }
  blank->hash = h;
  blank->marked = luaC_white(g);
  blank->tt = LUA_TSTRING;
  blank->reserved = 0;
  stringtable *tb = &g->strt;
  unsigned slot = lmod(h, tb->size);
  blank->next = tb->hash[slot];
  tb->hash[slot] = blank;
  tb->nuse++;
  if (tb->nuse > static_cast<lu_int32>(tb->size) && tb->size <= MAX_INT / 2) luaS_resize(L, tb->size * 2);
  return blank;
}

Udata *luaS_newudata(lua_State *L, size_t s, Table *e) {
  if (s > MAX_SIZET - sizeof(Udata)) luaM_toobig(L);
  Udata *u = static_cast<Udata *>(luaM_malloc(L, s + sizeof(Udata)));
  u->marked = luaC_white(G(L));
  u->tt = LUA_TUSERDATA;
  u->len = s;
  u->metatable = nullptr;
  u->env = e;
  // userdata live on their own list, right after the main thread
  u->next = G(L)->mainthread->next;
  G(L)->mainthread->next = u;
  return u;
}
