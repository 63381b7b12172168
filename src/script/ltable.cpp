// Tables keep keys 1..sizearray in the array part; all other keys live in
// the hash part, a node array with chained scatter and Brent's variation:
// a colliding key that is not in its main position is moved away so that
// every chain starts at its main position.
#include "ltable.h"

#include <cstring>

#include "ldebug.h"
#include "ldo.h"
#include "lgc.h"
#include "lmem.h"
#include "lstate.h"

namespace {

// Largest array part: 2^MAXBITS entries.
constexpr int MAXBITS = 26;
constexpr int MAXASIZE = 1 << MAXBITS;

// Records a node array of 2^lsize nodes.
inline void setnodesize(Table *t, int lsize) {
  t->lsizenode = static_cast<lu_byte>(lsize);
  t->nodemask = static_cast<unsigned>(twoto(lsize) - 1);
}

inline Node *hashpow2(const Table *t, unsigned n) { return gnode(t, static_cast<int>(n & t->nodemask)); }
// For numbers and pointers: avoid a power-of-two modulus, which would keep
// only the low bits.
inline Node *hashmod(const Table *t, unsigned n) {
  return gnode(t, static_cast<int>(n % (t->nodemask | 1u)));
}
inline Node *hashnum(const Table *t, lua_Number n) { return hashmod(t, static_cast<unsigned>(n)); }
inline Node *hashstr(const Table *t, const TString *s) { return hashpow2(t, s->hash); }
inline Node *hashboolean(const Table *t, int b) { return hashpow2(t, static_cast<unsigned>(b)); }
inline Node *hashpointer(const Table *t, const void *p) {
  return hashmod(t, static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
}

} // namespace

Node luaH_dummynode_ = {}; // nil value and key, no chain
namespace {

Node *const dummynode = &luaH_dummynode_;

} // namespace

bool luaH_isdummy(const Table *t) { return t->node == dummynode; }

// ---------------------------------------------------------------------------
// Inline nodes. A table made with a small hash part (an object constructor
// such as {x = x, y = y}) gets its nodes in the same block as the table:
// one allocation and one free instead of two. The collector counts the same
// bytes as for two blocks. When the hash part grows, the new nodes get a
// block of their own and the inline area lies unused until the table is
// freed; it then keeps its own node count, which freeing needs.

namespace {

// Largest node count kept inline.
constexpr int MAXINLINENODES = 4;

inline bool hasinline(const Table *t) { return testbit(t->marked, INLINENODESBIT); }
inline Node *inlinenodes(Table *t) { return reinterpret_cast<Node *>(t + 1); }

// Node count of the inline area of a table that has one.
int inlinesize(Table *t) {
  if (t->node == inlinenodes(t)) return sizenode(t);
  int n;
  std::memcpy(&n, inlinenodes(t), sizeof(n));
  return n;
}

// Releases a node array that the table no longer uses.
void freenodes(lua_State *L, Table *t, Node *nodes, int size) {
  if (nodes == dummynode) return;
  if (hasinline(t) && nodes == inlinenodes(t)) {
    std::memcpy(nodes, &size, sizeof(size)); // kept for freeing the table
    return;
  }
  luaM_freearray(L, nodes, static_cast<size_t>(size));
}

} // namespace

Node *luaH_mainposition(const Table *t, const TValue *key) {
  switch (ttype(key)) {
  case LUA_TNUMBER: return hashnum(t, nvalue(key));
  case LUA_TSTRING: return hashstr(t, rawtsvalue(key));
  case LUA_TBOOLEAN: return hashboolean(t, bvalue(key));
  case LUA_TLIGHTUSERDATA: return hashpointer(t, pvalue(key));
  default: return hashpointer(t, gcvalue(key));
  }
}

namespace {

// Index of key in the array part (1-based), or 0 when it cannot be there.
int arrayindex(const TValue *key) { return ttisnumber(key) ? nvalue(key) : 0; }

// Position of key in the traversal order of next: array part first, then
// the hash part; -1 for the start.
int findindex(lua_State *L, Table *t, StkId key) {
  if (ttisnil(key)) return -1;
  int i = arrayindex(key);
  if (0 < i && i <= t->sizearray) return i - 1;
  Node *n = luaH_mainposition(t, key);
  do {
    // the key may be dead already, but it is still valid for traversal
    if (luaO_rawequalObj(key2tval(n), key) ||
        (ttype(gkey(n)) == LUA_TDEADKEY && iscollectable(key) && gcvalue(gkey(n)) == gcvalue(key))) {
      i = static_cast<int>(n - gnode(t, 0));
      return i + t->sizearray;
    }
    n = gnext(n);
  } while (n);
  luaG_runerror(L, "invalid key to 'next'");
}

} // namespace

int luaH_next(lua_State *L, Table *t, StkId key) {
  int i = findindex(L, t, key);
  for (i++; i < t->sizearray; i++) {
    if (!ttisnil(&t->array[i])) {
      setnvalue(key, i + 1);
      setobj2s(L, key + 1, &t->array[i]);
      return 1;
    }
  }
  for (i -= t->sizearray; i < sizenode(t); i++) {
    if (!ttisnil(gval(gnode(t, i)))) {
      setobj2s(L, key, key2tval(gnode(t, i)));
      setobj2s(L, key + 1, gval(gnode(t, i)));
      return 1;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Rehash

namespace {

// Picks the array size: the largest power of two n such that more than
// half of the slots 1..n would be in use. nums[i] counts the integer keys
// in (2^(i-1), 2^i].
int computesizes(const int nums[], int *narray) {
  int a = 0;  // number of keys smaller than 2^i
  int na = 0; // number of keys that go to the array part
  int n = 0;  // optimal size so far
  for (int i = 0, twotoi = 1; twotoi / 2 < *narray; i++, twotoi *= 2) {
    if (nums[i] > 0) {
      a += nums[i];
      if (a > twotoi / 2) {
        n = twotoi;
        na = a;
      }
    }
    if (a == *narray) break; // all keys counted
  }
  *narray = n;
  return na;
}

int countint(const TValue *key, int *nums) {
  int k = arrayindex(key);
  if (0 < k && k <= MAXASIZE) {
    nums[ceillog2(static_cast<unsigned>(k))]++;
    return 1;
  }
  return 0;
}

int numusearray(const Table *t, int *nums) {
  int ause = 0;
  int i = 1;
  for (int lg = 0, ttlg = 1; lg <= MAXBITS; lg++, ttlg *= 2) {
    int lc = 0;
    int lim = ttlg;
    if (lim > t->sizearray) {
      lim = t->sizearray;
      if (i > lim) break; // no more elements to count
    }
    const TValue *array = t->array;
    for (; i <= lim; i++)
      if (!ttisnil(&array[i - 1])) lc++;
    nums[lg] += lc;
    ause += lc;
  }
  return ause;
}

int numusehash(const Table *t, int *nums, int *pnasize) {
  int totaluse = 0;
  int ause = 0;
  int i = sizenode(t);
  while (i--) {
    Node *n = &t->node[i];
    if (!ttisnil(gval(n))) {
      ause += countint(key2tval(n), nums);
      totaluse++;
    }
  }
  *pnasize += ause;
  return totaluse;
}

void setarrayvector(lua_State *L, Table *t, int size) {
  luaM_reallocvector(L, t->array, t->sizearray, size);
  TValue *array = t->array;
  for (int i = t->sizearray; i < size; i++) setnilvalue(&array[i]);
  t->sizearray = size;
}

void clearnodes(Node *nodes, int size) {
  for (int i = 0; i < size; i++) {
    Node *n = &nodes[i];
    gnext(n) = nullptr;
    setnilvalue(gkey(n));
    setnilvalue(gval(n));
  }
}

void setnodevector(lua_State *L, Table *t, int size) {
  int lsize;
  if (size == 0) {
    t->node = dummynode;
    lsize = 0;
  } else {
    lsize = ceillog2(static_cast<unsigned>(size));
    if (lsize > MAXBITS) luaG_runerror(L, "table overflow");
    size = twoto(lsize);
    t->node = luaM_newvector<Node>(L, static_cast<size_t>(size));
    clearnodes(t->node, size);
  }
  setnodesize(t, lsize);
  t->lastfree = size; // all positions are free
}

void resize(lua_State *L, Table *t, int nasize, int nhsize) {
  int oldasize = t->sizearray;
  int oldhsize = t->lsizenode;
  Node *nold = t->node;
  if (nasize > oldasize) setarrayvector(L, t, nasize);
  setnodevector(L, t, nhsize);
  if (nasize < oldasize) { // array part shrinks: move the rest to the hash
    t->sizearray = nasize;
    for (int i = nasize; i < oldasize; i++) {
      if (!ttisnil(&t->array[i])) setobjt2t(L, luaH_setnum(L, t, i + 1), &t->array[i]);
    }
    luaM_reallocvector(L, t->array, oldasize, nasize);
  }
  for (int i = twoto(oldhsize) - 1; i >= 0; i--) { // re-insert the old hash part
    Node *old = nold + i;
    if (!ttisnil(gval(old))) setobjt2t(L, luaH_set(L, t, key2tval(old)), gval(old));
  }
  freenodes(L, t, nold, twoto(oldhsize));
}

} // namespace

void luaH_resizearray(lua_State *L, Table *t, int nasize) {
  int nsize = (t->node == dummynode) ? 0 : sizenode(t);
  resize(L, t, nasize, nsize);
}

namespace {

void rehash(lua_State *L, Table *t, const TValue *ek) {
  int nums[MAXBITS + 1] = {};
  int nasize = numusearray(t, nums);
  int totaluse = nasize;
  totaluse += numusehash(t, nums, &nasize);
  nasize += countint(ek, nums); // the extra key
  totaluse++;
  int na = computesizes(nums, &nasize);
  resize(L, t, nasize, totaluse - na);
}

} // namespace

// ---------------------------------------------------------------------------

Table *luaH_new(lua_State *L, int narray, int nhash) {
  static_assert(MAXINLINENODES == 4, "the log2 below covers inline counts up to four");
  int lsize = 0;
  int ninline = 0;
  if (nhash > 0 && nhash <= MAXINLINENODES) {
    lsize = nhash > 2 ? 2 : nhash - 1; // ceil(log2(nhash))
    ninline = twoto(lsize);
  }
  Table *t = static_cast<Table *>(luaM_malloc(L, sizeof(Table) + sizeof(Node) * static_cast<size_t>(ninline)));
  luaC_link(L, obj2gco(t), LUA_TTABLE);
  t->metatable = nullptr;
  t->flags = TFLAG_ABSENT; // no key: every fast event is absent
  t->array = nullptr;
  t->sizearray = 0;
  setnodesize(t, 0);
  t->node = dummynode;
  t->lastfree = 0;
  t->gclist = nullptr;
  if (ninline > 0) {
    l_setbit(t->marked, INLINENODESBIT);
    t->node = inlinenodes(t);
    clearnodes(t->node, ninline);
    setnodesize(t, lsize);
    t->lastfree = ninline; // all positions are free
  }
  if (narray > 0) setarrayvector(L, t, narray);
  if (nhash > 0 && ninline == 0) setnodevector(L, t, nhash);
  return t;
}

void luaH_free(lua_State *L, Table *t) {
  int ninline = hasinline(t) ? inlinesize(t) : 0;
  freenodes(L, t, t->node, sizenode(t));
  if (t->array != nullptr) luaM_freearray(L, t->array, static_cast<size_t>(t->sizearray));
  luaM_freemem(L, t, sizeof(Table) + sizeof(Node) * static_cast<size_t>(ninline));
}

namespace {

Node *getfreepos(Table *t) {
  while (t->lastfree > 0) {
    Node *n = gnode(t, --t->lastfree);
    if (ttisnil(gkey(n))) return n;
  }
  return nullptr; // could not find a free place
}

// Inserts a new key. If its main position is taken, the colliding node
// moves to a free position when it is not in its own main position;
// otherwise the new key goes to the free position.
TValue *newkey(lua_State *L, Table *t, const TValue *key) {
  Node *mp = luaH_mainposition(t, key);
  if (!ttisnil(gval(mp)) || mp == dummynode) {
    Node *n = getfreepos(t);
    if (n == nullptr) { // no free place: grow the table
      rehash(L, t, key);
      return luaH_set(L, t, key);
    }
    Node *othern = luaH_mainposition(t, key2tval(mp));
    if (othern != mp) { // colliding node is out of its main position: move it
      while (gnext(othern) != mp) othern = gnext(othern);
      gnext(othern) = n;
      *n = *mp;
      gnext(mp) = nullptr;
      setnilvalue(gval(mp));
    } else { // colliding node is in its main position: new key goes to n
      gnext(n) = gnext(mp);
      gnext(mp) = n;
      mp = n;
    }
  }
  setobj2t(L, gkey(mp), key);
  luaC_barriert(L, t, key);
  return gval(mp);
}

} // namespace

const TValue *luaH_getnumhash(Table *t, int key) {
  Node *n = hashnum(t, key);
  do {
    if (ttisnumber(gkey(n)) && nvalue(gkey(n)) == key) return gval(n);
    n = gnext(n);
  } while (n);
  return luaO_nilobject();
}

const TValue *luaH_get(Table *t, const TValue *key) {
  switch (ttype(key)) {
  case LUA_TNIL: return luaO_nilobject();
  case LUA_TSTRING: return luaH_getstr(t, rawtsvalue(key));
  case LUA_TNUMBER: return luaH_getnum(t, nvalue(key));
  default: {
    Node *n = luaH_mainposition(t, key);
    do {
      if (luaO_rawequalObj(key2tval(n), key)) return gval(n);
      n = gnext(n);
    } while (n);
    return luaO_nilobject();
  }
  }
}

TValue *luaH_set(lua_State *L, Table *t, const TValue *key) {
  const TValue *p = luaH_get(t, key);
  t->flags = 0;
  if (p != luaO_nilobject()) return const_cast<TValue *>(p);
  if (ttisnil(key)) luaG_runerror(L, "table index is nil");
  return newkey(L, t, key);
}

TValue *luaH_setnum(lua_State *L, Table *t, int key) {
  const TValue *p = luaH_getnum(t, key);
  if (p != luaO_nilobject()) return const_cast<TValue *>(p);
  TValue k;
  setnvalue(&k, key);
  return newkey(L, t, &k);
}

TValue *luaH_setstr(lua_State *L, Table *t, TString *key) {
  return luaH_setabsentstr(L, t, key, luaH_getstr(t, key));
}

TValue *luaH_setabsentstr(lua_State *L, Table *t, TString *key, const TValue *found) {
  t->flags = 0; // the key may be an event name: forget cached absences
  if (found != luaO_nilobject()) return const_cast<TValue *>(found);
  Node *mp = hashstr(t, key);
  if (ttisnil(gval(mp)) && mp != dummynode) { // a new key whose main position is free
    setsvalue(L, gkey(mp), key);
    luaC_objbarriert(L, t, key);
    return gval(mp);
  }
  TValue k;
  setsvalue(L, &k, key);
  return newkey(L, t, &k);
}

namespace {

int unbound_search(Table *t, unsigned int j) {
  unsigned int i = j; // i is zero or a present index
  j++;
  while (!ttisnil(luaH_getnum(t, static_cast<int>(j)))) { // find i, j with t[i] present and t[j] absent
    i = j;
    j *= 2;
    if (j > static_cast<unsigned int>(MAX_INT)) { // overflow: resort to a linear search
      i = 1;
      while (!ttisnil(luaH_getnum(t, static_cast<int>(i)))) i++;
      return static_cast<int>(i - 1);
    }
  }
  while (j - i > 1) { // binary search between them
    unsigned int m = (i + j) / 2;
    if (ttisnil(luaH_getnum(t, static_cast<int>(m)))) j = m;
    else i = m;
  }
  return static_cast<int>(i);
}

} // namespace

// A border of the table: an index n with t[n] present and t[n+1] absent
// (0 when t[1] is absent).
int luaH_getn(Table *t) {
  unsigned int j = static_cast<unsigned int>(t->sizearray);
  if (j > 0 && ttisnil(&t->array[j - 1])) { // binary search in the array part
    // Each step picks a bound by a select rather than a branch: which way
    // a step goes is as good as random, and a mispredicted branch costs
    // more than the step.
    unsigned int i = 0;
    const TValue *array = t->array;
    while (j - i > 1) {
      unsigned int m = (i + j) / 2;
      bool empty = ttisnil(&array[m - 1]);
      j = empty ? m : j;
      i = empty ? i : m;
    }
    return static_cast<int>(i);
  }
  if (t->node == dummynode) return static_cast<int>(j);
  return unbound_search(t, j);
}
