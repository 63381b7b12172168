#include "lfunc.h"

#include "lgc.h"
#include "lmem.h"
#include "lstate.h"

Closure *luaF_newCclosure(lua_State *L, int nelems, Table *e) {
  CClosure *c = static_cast<CClosure *>(luaM_malloc(L, sizeCclosure(nelems)));
  luaC_link(L, obj2gco(c), LUA_TFUNCTION);
  c->isC = 1;
  c->env = e;
  c->nupvalues = static_cast<lu_byte>(nelems);
  c->gclist = nullptr;
  c->f = nullptr;
  for (int i = 0; i < nelems; i++) setnilvalue(&c->upvalue()[i]);
  return c;
}

Closure *luaF_newLclosure(lua_State *L, int nelems, Table *e) {
  LClosure *c = static_cast<LClosure *>(luaM_malloc(L, sizeLclosure(nelems)));
  luaC_link(L, obj2gco(c), LUA_TFUNCTION);
  c->isC = 0;
  c->env = e;
  c->nupvalues = static_cast<lu_byte>(nelems);
  c->gclist = nullptr;
  c->p = nullptr;
  for (int i = 0; i < nelems; i++) c->upvals()[i] = nullptr;
  return c;
}

UpVal *luaF_newupval(lua_State *L) {
  UpVal *uv = luaM_new<UpVal>(L);
  luaC_link(L, obj2gco(uv), LUA_TUPVAL);
  uv->v = &uv->u.value;
  setnilvalue(uv->v);
  return uv;
}

// Finds or creates the open upvalue for stack slot level. Open upvalues of
// a thread are kept sorted by slot, highest first; all open upvalues of
// the state are also on a double-linked list for the collector.
UpVal *luaF_findupval(lua_State *L, StkId level) {
  global_State *g = G(L);
  GCObject **pp = &L->openupval;
  UpVal *p;
  while (*pp != nullptr && (p = gco2uv(*pp))->v >= level) {
    if (p->v == level) {
      if (isdead(g, obj2gco(p))) changewhite(obj2gco(p)); // resurrect it
      return p;
    }
    pp = &p->next;
  }
  UpVal *uv = luaM_new<UpVal>(L);
  uv->tt = LUA_TUPVAL;
  uv->marked = luaC_white(g);
  uv->v = level;
  uv->next = *pp; // chain it in the proper position
  *pp = obj2gco(uv);
  uv->u.l.prev = &g->uvhead;
  uv->u.l.next = g->uvhead.u.l.next;
  uv->u.l.next->u.l.prev = uv;
  g->uvhead.u.l.next = uv;
  return uv;
}

namespace {

void unlinkupval(UpVal *uv) {
  uv->u.l.next->u.l.prev = uv->u.l.prev;
  uv->u.l.prev->u.l.next = uv->u.l.next;
}

} // namespace

void luaF_freeupval(lua_State *L, UpVal *uv) {
  if (uv->v != &uv->u.value) unlinkupval(uv); // still open
  luaM_free(L, uv);
}

// Closes the open upvalues at or above level: their values move into the
// upvalue records.
void luaF_close(lua_State *L, StkId level) {
  global_State *g = G(L);
  UpVal *uv;
  while (L->openupval != nullptr && (uv = gco2uv(L->openupval))->v >= level) {
    GCObject *o = obj2gco(uv);
    L->openupval = uv->next;
    if (isdead(g, o)) {
      luaF_freeupval(L, uv);
    } else {
      unlinkupval(uv);
      setobj(L, &uv->u.value, uv->v);
      uv->v = &uv->u.value;
      luaC_linkupval(L, uv); // link upvalue into the collector's list
    }
  }
}

Proto *luaF_newproto(lua_State *L) {
  Proto *f = luaM_new<Proto>(L);
  luaC_link(L, obj2gco(f), LUA_TPROTO);
  f->k = nullptr;
  f->sizek = 0;
  f->p = nullptr;
  f->sizep = 0;
  f->code = nullptr;
  f->sizecode = 0;
  f->sizelineinfo = 0;
  f->sizeupvalues = 0;
  f->nups = 0;
  f->upvalues = nullptr;
  f->numparams = 0;
  f->is_vararg = 0;
  f->maxstacksize = 0;
  f->lineinfo = nullptr;
  f->sizelocvars = 0;
  f->locvars = nullptr;
  f->linedefined = 0;
  f->lastlinedefined = 0;
  f->source = nullptr;
  f->gclist = nullptr;
  return f;
}

void luaF_freeproto(lua_State *L, Proto *f) {
  luaM_freearray(L, f->code, static_cast<size_t>(f->sizecode));
  luaM_freearray(L, f->p, static_cast<size_t>(f->sizep));
  luaM_freearray(L, f->k, static_cast<size_t>(f->sizek));
  luaM_freearray(L, f->lineinfo, static_cast<size_t>(f->sizelineinfo));
  luaM_freearray(L, f->locvars, static_cast<size_t>(f->sizelocvars));
  luaM_freearray(L, f->upvalues, static_cast<size_t>(f->sizeupvalues));
  luaM_free(L, f);
}

void luaF_freeclosure(lua_State *L, Closure *c) {
  size_t size = c->isC ? sizeCclosure(c->nupvalues) : sizeLclosure(c->nupvalues);
  luaM_freemem(L, c, size);
}

// Name of the local_number-th local variable active at pc, or null.
const char *luaF_getlocalname(const Proto *f, int local_number, int pc) {
  for (int i = 0; i < f->sizelocvars && f->locvars[i].startpc <= pc; i++) {
    if (pc < f->locvars[i].endpc) { // is variable active?
      local_number--;
      if (local_number == 0) return getstr(f->locvars[i].varname);
    }
  }
  return nullptr;
}
