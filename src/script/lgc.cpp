// Incremental collector. Objects are white (not yet reached), gray (reached,
// children not yet traversed) or black (fully traversed). Two whites
// alternate between cycles so that sweeping can tell objects created during
// the cycle from dead ones. Threads are kept gray and traversed again in
// the atomic phase; write barriers keep black objects from pointing at
// white ones.
#include "lgc.h"

#include <cstring>

#include "ldebug.h"
#include "ldo.h"
#include "lfunc.h"
#include "lmem.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"
#include "ltm.h"

namespace {

constexpr lu_mem GCSTEPSIZE = 1024u;
constexpr int GCSWEEPMAX = 40;
constexpr int GCSWEEPCOST = 10;
constexpr int GCFINALIZECOST = 100;
// How many buckets of the string table a sweep looks ahead.
constexpr int SWEEPAHEAD = 16;

constexpr int maskmarks = ~(bitmask(BLACKBIT) | WHITEBITS);

inline void makewhite(global_State *g, GCObject *x) {
  x->marked = static_cast<lu_byte>((x->marked & maskmarks) | luaC_white(g));
}
inline void white2gray(GCObject *x) { reset2bits(x->marked, WHITE0BIT, WHITE1BIT); }
inline void black2gray(GCObject *x) { resetbit(x->marked, BLACKBIT); }
inline void stringmark(TString *s) { reset2bits(s->marked, WHITE0BIT, WHITE1BIT); }
inline bool isfinalized(const Udata *u) { return testbit(u->marked, FINALIZEDBIT); }
inline void markfinalized(Udata *u) { l_setbit(u->marked, FINALIZEDBIT); }

void reallymarkobject(global_State *g, GCObject *o);

inline void markvalue(global_State *g, const TValue *o) {
  if (iscollectable(o) && iswhite(gcvalue(o))) {
    if (ttisstring(o)) stringmark(rawtsvalue(o)); // nothing to traverse: most keys
    else reallymarkobject(g, gcvalue(o));
  }
}
inline void markobject(global_State *g, GCObject *t) {
  if (t != nullptr && iswhite(t)) reallymarkobject(g, t);
}
inline void setthreshold(global_State *g) { g->GCthreshold = (g->estimate / 100) * static_cast<lu_mem>(g->gcpause); }

// A dead key keeps its place in a chain but can never match again.
inline void removeentry(Node *n) {
  if (iscollectable(gkey(n))) setttype(gkey(n), LUA_TDEADKEY);
}

void reallymarkobject(global_State *g, GCObject *o) {
  white2gray(o);
  switch (o->tt) {
  case LUA_TSTRING: return;
  case LUA_TUSERDATA: {
    Udata *u = gco2u(o);
    gray2black(o); // userdata are never gray
    markobject(g, u->metatable);
    markobject(g, u->env);
    return;
  }
  case LUA_TUPVAL: {
    UpVal *uv = gco2uv(o);
    markvalue(g, uv->v);
    if (uv->v == &uv->u.value) gray2black(o); // closed upvalues are never gray
    return;
  }
  case LUA_TFUNCTION:
    gco2cl(o)->gclist = g->gray;
    g->gray = o;
    break;
  case LUA_TTABLE:
    gco2h(o)->gclist = g->gray;
    g->gray = o;
    break;
  case LUA_TTHREAD:
    gco2th(o)->gclist = g->gray;
    g->gray = o;
    break;
  case LUA_TPROTO:
    gco2p(o)->gclist = g->gray;
    g->gray = o;
    break;
  default: break;
  }
}

void marktmu(global_State *g) {
  GCObject *u = g->tmudata;
  if (u) {
    do {
      u = u->next;
      makewhite(g, u); // may be marked, if left from a previous GC
      reallymarkobject(g, u);
    } while (u != g->tmudata);
  }
}

// Returns true when the table is weak (so it must be revisited).
int traversetable(global_State *g, Table *h) {
  int weakkey = 0;
  int weakvalue = 0;
  markobject(g, h->metatable);
  const TValue *mode = gfasttm(g, h->metatable, TM_MODE);
  if (mode && ttisstring(mode)) {
    weakkey = std::strchr(svalue(mode), 'k') != nullptr;
    weakvalue = std::strchr(svalue(mode), 'v') != nullptr;
    if (weakkey || weakvalue) {
      h->marked = static_cast<lu_byte>(h->marked & ~(KEYWEAK | VALUEWEAK));
      h->marked = static_cast<lu_byte>(h->marked | (weakkey << KEYWEAKBIT) | (weakvalue << VALUEWEAKBIT));
      h->gclist = g->weak; // must be cleared after the mark phase
      g->weak = obj2gco(h);
    }
  }
  if (weakkey && weakvalue) return 1;
  if (!weakvalue) {
    int i = h->sizearray;
    while (i--) markvalue(g, &h->array[i]);
  }
  int i = sizenode(h);
  while (i--) {
    Node *n = gnode(h, i);
    if (ttisnil(gval(n))) {
      removeentry(n);
    } else {
      if (!weakkey) markvalue(g, gkey(n));
      if (!weakvalue) markvalue(g, gval(n));
    }
  }
  return weakkey || weakvalue;
}

void traverseproto(global_State *g, Proto *f) {
  if (f->source) stringmark(f->source);
  for (int i = 0; i < f->sizek; i++) markvalue(g, &f->k[i]);
  for (int i = 0; i < f->sizeupvalues; i++)
    if (f->upvalues[i]) stringmark(f->upvalues[i]);
  for (int i = 0; i < f->sizep; i++) markobject(g, f->p[i]);
  for (int i = 0; i < f->sizelocvars; i++)
    if (f->locvars[i].varname) stringmark(f->locvars[i].varname);
}

void traverseclosure(global_State *g, Closure *cl) {
  markobject(g, cl->env);
  if (cl->isC) {
    CClosure *c = toC(cl);
    for (int i = 0; i < cl->nupvalues; i++) markvalue(g, &c->upvalue()[i]);
  } else {
    LClosure *l = toL(cl);
    markobject(g, l->p);
    for (int i = 0; i < cl->nupvalues; i++) markobject(g, l->upvals()[i]);
  }
}

// Shrinks the stack and call records of a thread that uses little of them.
void checkstacksizes(lua_State *L, StkId max) {
  int ci_used = static_cast<int>(L->ci - L->base_ci);
  int s_used = static_cast<int>(max - L->stack);
  if (L->size_ci > LUAI_MAXCALLS) return; // handling an overflow: leave it
  if (4 * ci_used < L->size_ci && 2 * BASIC_CI_SIZE < L->size_ci) luaD_reallocCI(L, L->size_ci / 2);
  if (4 * s_used < L->stacksize && 2 * (BASIC_STACK_SIZE + EXTRA_STACK) < L->stacksize)
    luaD_reallocstack(L, L->stacksize / 2);
}

void traversestack(global_State *g, lua_State *l) {
  markvalue(g, gt(l));
  StkId lim = l->top;
  for (CallInfo *ci = l->base_ci; ci <= l->ci; ci++)
    if (lim < ci->top) lim = ci->top;
  StkId o = l->stack;
  for (; o < l->top; o++) markvalue(g, o);
  // Every slot above the top is cleared, up to the end of the stack: a
  // script call leaves the registers of its new frame as the last deeper
  // call left them, and this keeps each of them nil or holding an object
  // that survived the last collection, never a freed one.
  StkId end = l->stack + l->stacksize;
  for (; o < end; o++) setnilvalue(o);
  checkstacksizes(l, lim);
}

// Traverses one gray object, turning it black; returns the work done.
l_mem propagatemark(global_State *g) {
  GCObject *o = g->gray;
  gray2black(o);
  switch (o->tt) {
  case LUA_TTABLE: {
    Table *h = gco2h(o);
    g->gray = h->gclist;
    if (traversetable(g, h)) black2gray(o); // weak tables stay gray
    return static_cast<l_mem>(sizeof(Table) + sizeof(TValue) * static_cast<size_t>(h->sizearray) +
                              sizeof(Node) * static_cast<size_t>(sizenode(h)));
  }
  case LUA_TFUNCTION: {
    Closure *cl = gco2cl(o);
    g->gray = cl->gclist;
    traverseclosure(g, cl);
    return static_cast<l_mem>(cl->isC ? sizeCclosure(cl->nupvalues) : sizeLclosure(cl->nupvalues));
  }
  case LUA_TTHREAD: {
    lua_State *th = gco2th(o);
    g->gray = th->gclist;
    th->gclist = g->grayagain; // threads are traversed again atomically
    g->grayagain = o;
    black2gray(o);
    traversestack(g, th);
    return static_cast<l_mem>(sizeof(lua_State) + sizeof(TValue) * static_cast<size_t>(th->stacksize) +
                              sizeof(CallInfo) * static_cast<size_t>(th->size_ci));
  }
  case LUA_TPROTO: {
    Proto *p = gco2p(o);
    g->gray = p->gclist;
    traverseproto(g, p);
    return static_cast<l_mem>(sizeof(Proto) + sizeof(Instruction) * static_cast<size_t>(p->sizecode) +
                              sizeof(Proto *) * static_cast<size_t>(p->sizep) +
                              sizeof(TValue) * static_cast<size_t>(p->sizek) +
                              sizeof(int) * static_cast<size_t>(p->sizelineinfo) +
                              sizeof(LocVar) * static_cast<size_t>(p->sizelocvars) +
                              sizeof(TString *) * static_cast<size_t>(p->sizeupvalues));
  }
  default: return 0;
  }
}

size_t propagateall(global_State *g) {
  size_t m = 0;
  while (g->gray) m += static_cast<size_t>(propagatemark(g));
  return m;
}

// Whether a value of a weak table is to be removed. Strings are values,
// never weak; finalized userdata are removed from weak values only.
bool iscleared(const TValue *o, bool iskey) {
  if (!iscollectable(o)) return false;
  if (ttisstring(o)) {
    stringmark(rawtsvalue(o));
    return false;
  }
  return iswhite(gcvalue(o)) || (ttisuserdata(o) && (!iskey && isfinalized(uvalue(o))));
}

void cleartable(GCObject *l) {
  while (l) {
    Table *h = gco2h(l);
    int i = h->sizearray;
    if (testbit(h->marked, VALUEWEAKBIT)) {
      while (i--) {
        TValue *o = &h->array[i];
        if (iscleared(o, false)) setnilvalue(o);
      }
    }
    i = sizenode(h);
    while (i--) {
      Node *n = gnode(h, i);
      if (!ttisnil(gval(n)) && (iscleared(key2tval(n), true) || iscleared(gval(n), false))) {
        setnilvalue(gval(n));
        removeentry(n);
      }
    }
    l = h->gclist;
  }
}

void freeobj(lua_State *L, GCObject *o) {
  switch (o->tt) {
  case LUA_TPROTO: luaF_freeproto(L, gco2p(o)); break;
  case LUA_TFUNCTION: luaF_freeclosure(L, gco2cl(o)); break;
  case LUA_TUPVAL: luaF_freeupval(L, gco2uv(o)); break;
  case LUA_TTABLE: luaH_free(L, gco2h(o)); break;
  case LUA_TTHREAD: luaE_freethread(L, gco2th(o)); break;
  case LUA_TSTRING:
    G(L)->strt.nuse--;
    luaM_freemem(L, o, sizestring(gco2ts(o)));
    break;
  case LUA_TUSERDATA: luaM_freemem(L, o, sizeudata(gco2u(o))); break;
  default: break;
  }
}

GCObject **sweeplist(lua_State *L, GCObject **p, lu_mem count);

inline void sweepwholelist(lua_State *L, GCObject **p) { sweeplist(L, p, MAX_LUMEM); }

// Frees dead objects of a list and repaints live ones with the current
// white; stops after count objects.
GCObject **sweeplist(lua_State *L, GCObject **p, lu_mem count) {
  GCObject *curr;
  global_State *g = G(L);
  int deadmask = otherwhite(g);
  const lu_byte white = luaC_white(g); // read once: the repaints below may alias it
  while ((curr = *p) != nullptr && count-- > 0) {
    prefetch(curr->next);
    if (curr->tt == LUA_TTHREAD) sweepwholelist(L, &gco2th(curr)->openupval); // sweep open upvalues
    if ((curr->marked ^ WHITEBITS) & deadmask) { // not dead?
      curr->marked = static_cast<lu_byte>((curr->marked & maskmarks) | white);
      p = &curr->next;
    } else { // must erase curr
      *p = curr->next;
      if (curr == g->rootgc) g->rootgc = curr->next;
      freeobj(L, curr);
    }
  }
  return p;
}

void checkSizes(lua_State *L) {
  global_State *g = G(L);
  if (g->strt.nuse < static_cast<lu_int32>(g->strt.size / 4) && g->strt.size > MINSTRTABSIZE * 2)
    luaS_resize(L, g->strt.size / 2);
  if (luaZ_sizebuffer(&g->buff) > LUA_MINBUFFER * 2) {
    size_t newsize = luaZ_sizebuffer(&g->buff) / 2;
    luaZ_resizebuffer(L, &g->buff, newsize);
  }
}

// Calls the "__gc" of the first userdata waiting for finalization.
void GCTM(lua_State *L) {
  global_State *g = G(L);
  GCObject *o = g->tmudata->next; // first element
  Udata *udata = gco2u(o);
  // remove it from the finalization list and put it back on the root list
  if (o == g->tmudata) g->tmudata = nullptr;
  else g->tmudata->next = udata->next;
  udata->next = g->mainthread->next;
  g->mainthread->next = o;
  makewhite(g, o);
  const TValue *tm = fasttm(L, udata->metatable, TM_GC);
  if (tm != nullptr) {
    lu_byte oldah = L->allowhook;
    lu_mem oldt = g->GCthreshold;
    L->allowhook = 0; // no hooks during finalizers
    g->GCthreshold = 2 * g->totalbytes; // avoid a collection inside the finalizer
    setobj2s(L, L->top, tm);
    setuvalue(L, L->top + 1, udata);
    L->top += 2;
    luaD_call(L, L->top - 2, 0);
    L->allowhook = oldah;
    g->GCthreshold = oldt;
  }
}

void markmt(global_State *g) {
  for (int i = 0; i < NUM_TAGS; i++) markobject(g, g->mt[i]);
}

// Marks the root set and starts a collection cycle.
void markroot(lua_State *L) {
  global_State *g = G(L);
  g->gray = nullptr;
  g->grayagain = nullptr;
  g->weak = nullptr;
  markobject(g, obj2gco(g->mainthread));
  // make the global table be traversed before the main stack
  markvalue(g, gt(g->mainthread));
  markvalue(g, registry(L));
  markmt(g);
  g->gcstate = GCSpropagate;
}

void remarkupvals(global_State *g) {
  for (UpVal *uv = g->uvhead.u.l.next; uv != &g->uvhead; uv = uv->u.l.next) {
    if (isgray(obj2gco(uv))) markvalue(g, uv->v);
  }
}

void atomic(lua_State *L) {
  global_State *g = G(L);
  remarkupvals(g); // open upvalues are not traversed incrementally
  propagateall(g);
  g->gray = g->weak; // weak tables may have changed: traverse them again
  g->weak = nullptr;
  markobject(g, obj2gco(L)); // the running thread
  markmt(g);
  propagateall(g);
  g->gray = g->grayagain; // threads and tables touched by barriers
  g->grayagain = nullptr;
  propagateall(g);
  size_t udsize = luaC_separateudata(L, 0); // userdata to be finalized
  marktmu(g); // mark them (and what they reach) so they survive this cycle
  udsize += propagateall(g);
  cleartable(g->weak); // remove collected entries from weak tables
  // flip current white
  g->currentwhite = static_cast<lu_byte>(otherwhite(g));
  g->sweepstrgc = 0;
  g->sweepgc = &g->rootgc;
  g->gcstate = GCSsweepstring;
  g->estimate = g->totalbytes - udsize;
}

// Sweeps one bucket of the string table: sweeplist for a list that holds
// strings only (no thread, never the root list), inlined, as most buckets
// hold none or one.
inline void sweepbucket(lua_State *L, GCObject **p, int deadmask, lu_byte white) {
  GCObject *curr;
  while ((curr = *p) != nullptr) {
    if ((curr->marked ^ WHITEBITS) & deadmask) { // not dead?
      curr->marked = static_cast<lu_byte>((curr->marked & maskmarks) | white);
      p = &curr->next;
    } else {
      *p = curr->next;
      G(L)->strt.nuse--;
      luaM_freemem(L, curr, sizestring(gco2ts(curr)));
    }
  }
}

// Sweeps buckets of the string table, one after another, until the string
// sweep ends or their cost (GCSWEEPCOST each) reaches lim; returns that
// cost. Sweeping n buckets here is the same as n single steps.
l_mem sweepstrings(lua_State *L, l_mem lim) {
  global_State *g = G(L);
  lu_mem old = g->totalbytes;
  int deadmask = otherwhite(g);
  const lu_byte white = luaC_white(g);
  GCObject **hash = g->strt.hash;
  int size = g->strt.size;
  int first = g->sweepstrgc;
  // at least one bucket, and as many as bring the cost up to lim
  l_mem n = lim > GCSWEEPCOST ? (lim + GCSWEEPCOST - 1) / GCSWEEPCOST : 1;
  int end = n < size - first ? first + static_cast<int>(n) : size;
  // The strings of a bucket lie anywhere in memory: start loading the first
  // string of a bucket some steps ahead, up to the last bucket.
  int ahead_end = end < size - SWEEPAHEAD ? end : size - SWEEPAHEAD;
  int i = first;
  for (; i < ahead_end; i++) {
    prefetch(hash[i + SWEEPAHEAD]);
    if (hash[i] != nullptr) sweepbucket(L, &hash[i], deadmask, white);
  }
  for (; i < end; i++)
    if (hash[i] != nullptr) sweepbucket(L, &hash[i], deadmask, white);
  g->sweepstrgc = end;
  if (end >= size) g->gcstate = GCSsweep; // nothing more to sweep
  g->estimate -= old - g->totalbytes;
  return static_cast<l_mem>(end - first) * GCSWEEPCOST;
}

l_mem singlestep(lua_State *L) {
  global_State *g = G(L);
  switch (g->gcstate) {
  case GCSpause:
    markroot(L);
    return 0;
  case GCSpropagate:
    if (g->gray) return propagatemark(g);
    atomic(L); // no more gray objects: finish the mark phase
    return 0;
  case GCSsweepstring: return sweepstrings(L, 1);
  case GCSsweep: {
    lu_mem old = g->totalbytes;
    g->sweepgc = sweeplist(L, g->sweepgc, GCSWEEPMAX);
    if (*g->sweepgc == nullptr) { // nothing more to sweep
      checkSizes(L);
      g->gcstate = GCSfinalize;
    }
    g->estimate -= old - g->totalbytes;
    return GCSWEEPMAX * GCSWEEPCOST;
  }
  case GCSfinalize:
    if (g->tmudata) {
      GCTM(L);
      if (g->estimate > GCFINALIZECOST) g->estimate -= GCFINALIZECOST;
      return GCFINALIZECOST;
    }
    g->gcstate = GCSpause; // end of collection
    g->gcdept = 0;
    return 0;
  default: return 0;
  }
}

} // namespace

// Moves unreached userdata with a "__gc" to the finalization list (all of
// them when all is set); returns their total size.
size_t luaC_separateudata(lua_State *L, int all) {
  global_State *g = G(L);
  size_t deadmem = 0;
  GCObject **p = &g->mainthread->next;
  GCObject *curr;
  while ((curr = *p) != nullptr) {
    if (!(iswhite(curr) || all) || isfinalized(gco2u(curr))) {
      p = &curr->next; // reachable, or already done
    } else if (fasttm(L, gco2u(curr)->metatable, TM_GC) == nullptr) {
      markfinalized(gco2u(curr)); // nothing to call
      p = &curr->next;
    } else {
      deadmem += sizeudata(gco2u(curr));
      markfinalized(gco2u(curr));
      *p = curr->next;
      // link curr at the end of the circular tmudata list
      if (g->tmudata == nullptr) {
        g->tmudata = curr->next = curr;
      } else {
        curr->next = g->tmudata->next;
        g->tmudata->next = curr;
        g->tmudata = curr;
      }
    }
  }
  return deadmem;
}

void luaC_callGCTM(lua_State *L) {
  while (G(L)->tmudata) GCTM(L);
}

void luaC_freeall(lua_State *L) {
  global_State *g = G(L);
  g->currentwhite = static_cast<lu_byte>(WHITEBITS | bitmask(SFIXEDBIT)); // everything but the main thread dies
  sweepwholelist(L, &g->rootgc);
  int deadmask = otherwhite(g);
  for (int i = 0; i < g->strt.size; i++) sweepbucket(L, &g->strt.hash[i], deadmask, luaC_white(g));
}

void luaC_step(lua_State *L) {
  global_State *g = G(L);
  l_mem lim = static_cast<l_mem>((GCSTEPSIZE / 100) * static_cast<lu_mem>(g->gcstepmul));
  if (lim == 0) lim = static_cast<l_mem>((MAX_LUMEM - 1) / 2); // no limit
  g->gcdept += g->totalbytes - g->GCthreshold;
  do {
    lim -= (g->gcstate == GCSsweepstring) ? sweepstrings(L, lim) : singlestep(L);
    if (g->gcstate == GCSpause) break;
  } while (lim > 0);
  if (g->gcstate != GCSpause) {
    if (g->gcdept < GCSTEPSIZE) {
      g->GCthreshold = g->totalbytes + GCSTEPSIZE;
    } else {
      g->gcdept -= GCSTEPSIZE;
      g->GCthreshold = g->totalbytes;
    }
  } else {
    setthreshold(g);
  }
}

void luaC_fullgc(lua_State *L) {
  global_State *g = G(L);
  if (g->gcstate <= GCSpropagate) {
    // reset sweep marks to sweep all elements (returning them to white)
    g->sweepstrgc = 0;
    g->sweepgc = &g->rootgc;
    // reset other collector lists
    g->gray = nullptr;
    g->grayagain = nullptr;
    g->weak = nullptr;
    g->gcstate = GCSsweepstring;
  }
  // finish any pending sweep phase
  while (g->gcstate != GCSfinalize) singlestep(L);
  markroot(L);
  while (g->gcstate != GCSpause) singlestep(L);
  setthreshold(g);
}

void luaC_barrierf(lua_State *L, GCObject *o, GCObject *v) {
  global_State *g = G(L);
  if (g->gcstate == GCSpropagate) reallymarkobject(g, v); // restore the invariant
  else makewhite(g, o); // sweeping: mark o as white to avoid other barriers
}

void luaC_barrierback(lua_State *L, Table *t) {
  global_State *g = G(L);
  GCObject *o = obj2gco(t);
  black2gray(o); // make table gray (again)
  t->gclist = g->grayagain;
  g->grayagain = o;
}

void luaC_link(lua_State *L, GCObject *o, lu_byte tt) {
  global_State *g = G(L);
  o->next = g->rootgc;
  g->rootgc = o;
  o->marked = luaC_white(g);
  o->tt = tt;
}

void luaC_linkupval(lua_State *L, UpVal *uv) {
  global_State *g = G(L);
  GCObject *o = obj2gco(uv);
  o->next = g->rootgc; // link upvalue into the root list
  g->rootgc = o;
  if (isgray(o)) {
    if (g->gcstate == GCSpropagate) {
      gray2black(o); // closed upvalues need no barrier... but the value does
      luaC_barrier(L, uv, uv->v);
    } else { // sweep phase: sweep it (turning it into white)
      makewhite(g, o);
    }
  }
}
