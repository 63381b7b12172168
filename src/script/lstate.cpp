#include "lstate.h"

#include <cstring>

#include "ldebug.h"
#include "ldo.h"
#include "lfunc.h"
#include "lgc.h"
#include "lmem.h"
#include "lstring.h"
#include "ltable.h"
#include "ltm.h"

// Interns the reserved words of the language (owned by the lexer).
void luaX_init(lua_State *L);

namespace {

// The main thread and the global state live in one block.
struct LG {
  lua_State l;
  global_State g;
};

void stack_init(lua_State *L1, lua_State *L) {
  L1->base_ci = luaM_newvector<CallInfo>(L, BASIC_CI_SIZE);
  L1->ci = L1->base_ci;
  L1->size_ci = BASIC_CI_SIZE;
  L1->end_ci = L1->base_ci + L1->size_ci - 1;
  L1->stack = luaM_newvector<TValue>(L, BASIC_STACK_SIZE + EXTRA_STACK);
  L1->stacksize = BASIC_STACK_SIZE + EXTRA_STACK;
  for (int i = 0; i < L1->stacksize; i++) setnilvalue(L1->stack + i);
  L1->top = L1->stack;
  L1->stack_last = L1->stack + (L1->stacksize - EXTRA_STACK) - 1;
  // the first call record stands for the host
  L1->ci->func = L1->top;
  setnilvalue(L1->top++); // function entry for this record
  L1->base = L1->ci->base = L1->top;
  L1->ci->top = L1->top + LUA_MINSTACK;
  L1->ci->savedpc = nullptr;
  L1->ci->nresults = 0;
  L1->ci->tailcalls = 0;
}

void freestack(lua_State *L, lua_State *L1) {
  luaM_freearray(L, L1->base_ci, static_cast<size_t>(L1->size_ci));
  luaM_freearray(L, L1->stack, static_cast<size_t>(L1->stacksize));
}

// The parts of state creation that may fail, run protected.
void f_luaopen(lua_State *L, void *) {
  global_State *g = G(L);
  stack_init(L, L);
  sethvalue(L, gt(L), luaH_new(L, 0, 2)); // table of globals
  sethvalue(L, registry(L), luaH_new(L, 0, 2));
  luaS_resize(L, MINSTRTABSIZE);
  luaT_init(L);
  luaX_init(L);
  luaS_fix(luaS_newlstr(L, MEMERRMSG, std::strlen(MEMERRMSG)));
  g->GCthreshold = 4 * g->totalbytes;
}

void preinit_state(lua_State *L, global_State *g) {
  L->l_G = g;
  L->stack = nullptr;
  L->stacksize = 0;
  L->errorJmp = nullptr;
  L->hook = nullptr;
  L->hookmask = 0;
  L->basehookcount = 0;
  L->allowhook = 1;
  resethookcount(L);
  L->openupval = nullptr;
  L->size_ci = 0;
  L->nCcalls = L->baseCcalls = 0;
  L->status = 0;
  L->base_ci = L->ci = nullptr;
  L->end_ci = nullptr;
  L->savedpc = nullptr;
  L->errfunc = 0;
  L->top = L->base = L->stack_last = nullptr;
  L->gclist = nullptr;
  setnilvalue(gt(L));
  setnilvalue(&L->env);
}

void close_state(lua_State *L) {
  global_State *g = G(L);
  if (L->stack) luaF_close(L, L->stack); // close all upvalues for this thread
  luaC_freeall(L);                        // collect all objects
  luaM_freearray(L, g->strt.hash, static_cast<size_t>(g->strt.size));
  luaZ_freebuffer(L, &g->buff);
  luaM_freearray(L, g->strhooks, static_cast<size_t>(g->sizestrhooks));
  freestack(L, L);
  g->frealloc(g->ud, reinterpret_cast<LG *>(L), sizeof(LG), 0);
}

void callallgcTM(lua_State *L, void *) { luaC_callGCTM(L); }

} // namespace

lua_State *luaE_newthread(lua_State *L) {
  lua_State *L1 = static_cast<lua_State *>(luaM_malloc(L, sizeof(lua_State)));
  luaC_link(L, obj2gco(L1), LUA_TTHREAD);
  preinit_state(L1, G(L));
  stack_init(L1, L); // init stack
  setobj2n(L, gt(L1), gt(L)); // share table of globals
  L1->hookmask = L->hookmask;
  L1->basehookcount = L->basehookcount;
  L1->hook = L->hook;
  resethookcount(L1);
  return L1;
}

void luaE_freethread(lua_State *L, lua_State *L1) {
  luaF_close(L1, L1->stack); // close all upvalues for this thread
  freestack(L, L1);
  luaM_freemem(L, L1, sizeof(lua_State));
}

lua_State *lua_newstate(lua_Alloc f, void *ud) {
  void *block = f(ud, nullptr, 0, sizeof(LG));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, sizeof(LG));
  LG *lg = static_cast<LG *>(block);
  lua_State *L = &lg->l;
  global_State *g = &lg->g;
  L->next = nullptr;
  L->tt = LUA_TTHREAD;
  g->currentwhite = static_cast<lu_byte>(bit2mask(WHITE0BIT, FIXEDBIT));
  L->marked = luaC_white(g);
  set2bits(L->marked, FIXEDBIT, SFIXEDBIT);
  preinit_state(L, g);
  g->frealloc = f;
  g->ud = ud;
  g->mainthread = L;
  g->running = L;
  g->uvhead.u.l.prev = &g->uvhead;
  g->uvhead.u.l.next = &g->uvhead;
  g->GCthreshold = 0; // mark it as unfinished state
  g->strt.size = 0;
  g->strt.nuse = 0;
  g->strt.hash = nullptr;
  setnilvalue(registry(L));
  luaZ_initbuffer(L, &g->buff);
  g->panic = nullptr;
  g->gcstate = GCSpause;
  g->rootgc = obj2gco(L);
  g->sweepstrgc = 0;
  g->sweepgc = &g->rootgc;
  g->gray = nullptr;
  g->grayagain = nullptr;
  g->weak = nullptr;
  g->tmudata = nullptr;
  g->totalbytes = sizeof(LG);
  g->gcpause = LUAI_GCPAUSE;
  g->gcstepmul = LUAI_GCMUL;
  g->gcdept = 0;
  g->strhooks = nullptr;
  g->nstrhooks = 0;
  g->sizestrhooks = 0;
  for (int i = 0; i < NUM_TAGS; i++) g->mt[i] = nullptr;
  if (luaD_rawrunprotected(L, f_luaopen, nullptr) != 0) {
    close_state(L); // memory allocation error: free partial state
    L = nullptr;
  }
  return L;
}

void lua_close(lua_State *L) {
  L = G(L)->mainthread; // only the main thread can be closed
  luaF_close(L, L->stack); // close all upvalues for this thread
  luaC_separateudata(L, 1); // separate all udata with a "__gc"
  L->errfunc = 0;
  do { // repeat until no more errors
    L->ci = L->base_ci;
    L->base = L->top = L->ci->base;
    L->nCcalls = L->baseCcalls = 0;
  } while (luaD_rawrunprotected(L, callallgcTM, nullptr) != 0);
  close_state(L);
}
