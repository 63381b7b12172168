// Calls, returns, coroutines and error unwinding.
//
// An error unwinds the C++ stack with a private exception type, caught only
// by luaD_rawrunprotected, the single protected-call boundary. The host's
// frames between the raise and that boundary are unwound normally (RAII
// runs). Coroutines run on the C stack of their resumer: a yield simply
// returns from the coroutine's interpreter loop back into lua_resume.
#include "ldo.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "ldebug.h"
#include "lfunc.h"
#include "lgc.h"
#include "lmem.h"
#include "lopcodes.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"
#include "ltm.h"
#include "lvm.h"
#include "lzio.h"

// The compiler's entry point (owned by the parser).
Proto *luaY_parser(lua_State *L, ZIO *z, Mbuffer *buff, const char *name);

// A recovery point: one per active protected call, chained per thread.
struct LuaException {
  LuaException *previous;
  int status;
};

namespace {

// What is thrown; carries nothing, the status is stored in the recovery
// point before throwing.
struct LuaUnwind {};

constexpr const char *ERRORHANDLING = "error in error handling";

void restore_stack_limit(lua_State *L) {
  if (L->size_ci > LUAI_MAXCALLS) { // there was an overflow?
    int inuse = static_cast<int>(L->ci - L->base_ci);
    if (inuse + 1 < LUAI_MAXCALLS) luaD_reallocCI(L, LUAI_MAXCALLS); // can "undo" the overflow
  }
}

void resetstack(lua_State *L, int status) {
  L->ci = L->base_ci;
  L->base = L->ci->base;
  luaF_close(L, L->base); // close eventual pending closures
  luaD_seterrorobj(L, status, L->base);
  L->nCcalls = L->baseCcalls;
  L->allowhook = 1;
  restore_stack_limit(L);
  L->errfunc = 0;
  L->errorJmp = nullptr;
}

} // namespace

void luaD_seterrorobj(lua_State *L, int errcode, StkId oldtop) {
  switch (errcode) {
  case LUA_ERRMEM: setsvalue2s(L, oldtop, luaS_newlstr(L, MEMERRMSG, std::strlen(MEMERRMSG))); break;
  case LUA_ERRERR: setsvalue2s(L, oldtop, luaS_newlstr(L, ERRORHANDLING, std::strlen(ERRORHANDLING))); break;
  case LUA_ERRSYNTAX:
  case LUA_ERRRUN: setobjs2s(L, oldtop, L->top - 1); break; // error message on current top
  default: break;
  }
  L->top = oldtop + 1;
}

void luaD_throw(lua_State *L, int errcode) {
  if (L->errorJmp) {
    L->errorJmp->status = errcode;
    throw LuaUnwind{};
  }
  // unprotected error: the panic function is the last word
  L->status = static_cast<lu_byte>(errcode);
  if (G(L)->panic) {
    resetstack(L, errcode);
    G(L)->panic(L);
  }
  std::exit(EXIT_FAILURE);
}

int luaD_rawrunprotected(lua_State *L, Pfunc f, void *ud) {
  LuaException lj;
  lj.status = 0;
  lj.previous = L->errorJmp; // chain new error handler
  L->errorJmp = &lj;
  try {
    f(L, ud);
  } catch (const LuaUnwind &) {
    if (lj.status == 0) lj.status = LUA_ERRRUN;
  } catch (const std::bad_alloc &) {
    // a host function ran out of memory through the C++ allocator
    lj.status = LUA_ERRMEM;
  }
  L->errorJmp = lj.previous; // restore old error handler
  return lj.status;
}

// ---------------------------------------------------------------------------
// Stack and call-record growth. New blocks are allocated before the old
// ones are freed so that every pointer can be rebased from a live block.

namespace {

void correctstack(lua_State *L, TValue *oldstack) {
  auto rebase = [&](TValue *p) { return L->stack + (p - oldstack); };
  L->top = rebase(L->top);
  for (GCObject *up = L->openupval; up != nullptr; up = up->next) gco2uv(up)->v = rebase(gco2uv(up)->v);
  for (CallInfo *ci = L->base_ci; ci <= L->ci; ci++) {
    ci->top = rebase(ci->top);
    ci->base = rebase(ci->base);
    ci->func = rebase(ci->func);
  }
  L->base = rebase(L->base);
}

} // namespace

void luaD_reallocstack(lua_State *L, int newsize) {
  TValue *oldstack = L->stack;
  int oldsize = L->stacksize;
  int realsize = newsize + 1 + EXTRA_STACK;
  TValue *newstack = luaM_newvector<TValue>(L, static_cast<size_t>(realsize));
  int keep = oldsize < realsize ? oldsize : realsize;
  for (int i = 0; i < keep; i++) newstack[i] = oldstack[i];
  for (int i = keep; i < realsize; i++) setnilvalue(newstack + i);
  L->stack = newstack;
  L->stacksize = realsize;
  L->stack_last = L->stack + newsize;
  correctstack(L, oldstack);
  luaM_freearray(L, oldstack, static_cast<size_t>(oldsize));
}

void luaD_reallocCI(lua_State *L, int newsize) {
  CallInfo *oldci = L->base_ci;
  int oldsize = L->size_ci;
  CallInfo *newci = luaM_newvector<CallInfo>(L, static_cast<size_t>(newsize));
  int keep = oldsize < newsize ? oldsize : newsize;
  for (int i = 0; i < keep; i++) newci[i] = oldci[i];
  L->ci = newci + (L->ci - oldci);
  L->base_ci = newci;
  L->size_ci = newsize;
  L->end_ci = L->base_ci + newsize - 1;
  luaM_freearray(L, oldci, static_cast<size_t>(oldsize));
}

void luaD_growstack(lua_State *L, int n) {
  if (n <= L->stacksize) luaD_reallocstack(L, 2 * L->stacksize); // double size is enough?
  else luaD_reallocstack(L, L->stacksize + n);
}

namespace {

CallInfo *growCI(lua_State *L) {
  if (L->size_ci > LUAI_MAXCALLS) luaD_throw(L, LUA_ERRERR); // overflow while handling overflow
  luaD_reallocCI(L, 2 * L->size_ci);
  if (L->size_ci > LUAI_MAXCALLS) luaG_runerror(L, "stack overflow");
  return ++L->ci;
}

inline CallInfo *inc_ci(lua_State *L) { return (L->ci == L->end_ci) ? growCI(L) : ++L->ci; }

} // namespace

void luaD_callhook(lua_State *L, int event, int line) {
  lua_Hook hook = L->hook;
  if (hook && L->allowhook) {
    ptrdiff_t top = savestack(L, L->top);
    ptrdiff_t ci_top = savestack(L, L->ci->top);
    lua_Debug ar;
    ar.event = event;
    ar.currentline = line;
    ar.i_ci = (event == LUA_HOOKTAILRET) ? 0 : static_cast<int>(L->ci - L->base_ci);
    luaD_checkstack(L, LUA_MINSTACK); // ensure minimum stack size
    L->ci->top = L->top + LUA_MINSTACK;
    L->allowhook = 0; // cannot call hooks inside a hook
    hook(L, &ar);
    L->allowhook = 1;
    L->ci->top = restorestack(L, ci_top);
    L->top = restorestack(L, top);
  }
}

namespace {

// Moves the fixed parameters of a vararg function above its extra
// arguments; returns the new base. There is no implicit "arg" table.
StkId adjust_varargs(lua_State *L, Proto *p, int actual) {
  int nfixargs = p->numparams;
  for (; actual < nfixargs; ++actual) setnilvalue(L->top++);
  StkId fixed = L->top - actual; // first fixed argument
  StkId base = L->top;           // final position of first argument
  for (int i = 0; i < nfixargs; i++) {
    setobjs2s(L, L->top++, fixed + i);
    setnilvalue(fixed + i);
  }
  return base;
}

// Replaces a non-function callee by its "__call" handler, which receives
// the original value as first argument.
StkId tryfuncTM(lua_State *L, StkId func) {
  const TValue *tm = luaT_gettmbyobj(L, func, TM_CALL);
  ptrdiff_t funcr = savestack(L, func);
  if (!ttisfunction(tm)) luaG_typeerror(L, func, "call");
  // open a hole inside the stack at func
  for (StkId p = L->top; p > func; p--) setobjs2s(L, p, p - 1);
  incr_top(L);
  func = restorestack(L, funcr); // previous call may change stack
  setobj2s(L, func, tm);         // tag method is the new function to be called
  return func;
}

} // namespace

int luaD_precall(lua_State *L, StkId func, int nresults) {
  if (!ttisfunction(func)) func = tryfuncTM(L, func); // func is not a function? check "__call"
  ptrdiff_t funcr = savestack(L, func);
  Closure *cl = clvalue(func);
  L->ci->savedpc = L->savedpc;
  if (!cl->isC) { // script function: prepare its call
    Proto *p = toL(cl)->p;
    luaD_checkstack(L, p->maxstacksize + p->numparams);
    func = restorestack(L, funcr);
    StkId base;
    if (!p->is_vararg) { // no varargs?
      base = func + 1;
      if (L->top > base + p->numparams) L->top = base + p->numparams;
    } else { // vararg function
      int nargs = static_cast<int>(L->top - func) - 1;
      base = adjust_varargs(L, p, nargs);
      func = restorestack(L, funcr); // previous call may change the stack
    }
    CallInfo *ci = inc_ci(L); // now enter the new function
    ci->func = func;
    L->base = ci->base = base;
    ci->top = L->base + p->maxstacksize;
    L->savedpc = p->code; // starting point
    ci->tailcalls = 0;
    ci->nresults = nresults;
    ci->loopresults = nresults;
    for (StkId st = L->top; st < ci->top; st++) setnilvalue(st);
    L->top = ci->top;
    if (L->hookmask & LUA_MASKCALL) {
      L->savedpc++; // hooks assume pc is already incremented
      luaD_callhook(L, LUA_HOOKCALL, -1);
      L->savedpc--; // correct pc
    }
    return PCRLUA;
  }
  // host function: call it
  luaD_checkstack(L, LUA_MINSTACK); // ensure minimum stack size
  CallInfo *ci = inc_ci(L);
  ci->func = restorestack(L, funcr);
  L->base = ci->base = ci->func + 1;
  ci->top = L->top + LUA_MINSTACK;
  ci->nresults = nresults;
  ci->tailcalls = 0;
  if (L->hookmask & LUA_MASKCALL) luaD_callhook(L, LUA_HOOKCALL, -1);
  int n = toC(curr_func(L))->f(L); // do the actual call
  if (n < 0) return PCRYIELD; // yielding?
  luaD_poscall(L, L->top - n);
  return PCRC;
}

namespace {

StkId callrethooks(lua_State *L, StkId firstResult) {
  ptrdiff_t fr = savestack(L, firstResult); // next call may change stack
  luaD_callhook(L, LUA_HOOKRET, -1);
  if (f_isLua(L->ci)) { // script function?
    while ((L->hookmask & LUA_MASKRET) && L->ci->tailcalls--) // call hook for eventual tail calls
      luaD_callhook(L, LUA_HOOKTAILRET, -1);
  }
  return restorestack(L, fr);
}

} // namespace

int luaD_poscall(lua_State *L, StkId firstResult) {
  if (L->hookmask & LUA_MASKRET) firstResult = callrethooks(L, firstResult);
  CallInfo *ci = L->ci--;
  StkId res = ci->func; // results go where the function was
  int wanted = ci->nresults;
  L->base = (ci - 1)->base; // restore base
  L->savedpc = (ci - 1)->savedpc; // restore savedpc
  int i;
  for (i = wanted; i != 0 && firstResult < L->top; i--) setobjs2s(L, res++, firstResult++);
  while (i-- > 0) setnilvalue(res++);
  L->top = res;
  return (wanted - LUA_MULTRET); // 0 iff wanted == LUA_MULTRET
}

// Calls a function (host or script) from the host or from a metamethod.
// The function is at func, its arguments above it; afterwards the results
// are at func. Nested calls are counted to bound the C stack.
void luaD_call(lua_State *L, StkId func, int nResults) {
  if (++L->nCcalls >= LUAI_MAXCCALLS) {
    if (L->nCcalls == LUAI_MAXCCALLS) luaG_runerror(L, "C stack overflow");
    else if (L->nCcalls >= (LUAI_MAXCCALLS + (LUAI_MAXCCALLS >> 3)))
      luaD_throw(L, LUA_ERRERR); // error while handling stack error
  }
  if (luaD_precall(L, func, nResults) == PCRLUA) luaV_execute(L, 1); // is a script function? call it
  L->nCcalls--;
  luaC_checkGC(L);
}

// ---------------------------------------------------------------------------
// Coroutines

namespace {

void resume(lua_State *L, void *ud) {
  StkId firstArg = static_cast<StkId>(ud);
  CallInfo *ci = L->ci;
  if (L->status == 0) { // start coroutine?
    if (luaD_precall(L, firstArg - 1, LUA_MULTRET) != PCRLUA) return;
  } else { // resuming from previous yield
    L->status = 0;
    if (!f_isLua(ci)) { // yielded from a host function called by the script
      // finish the interrupted call instruction
      if (luaD_poscall(L, firstArg)) L->top = L->ci->top; // fixed number of results: correct top
    } else { // yielded inside a hook: just continue its execution
      L->base = L->ci->base;
    }
  }
  luaV_execute(L, static_cast<int>(L->ci - L->base_ci));
}

int resume_error(lua_State *L, const char *msg) {
  L->top = L->ci->base;
  setsvalue2s(L, L->top, luaS_newlstr(L, msg, std::strlen(msg)));
  incr_top(L);
  return LUA_ERRRUN;
}

} // namespace

// A coroutine runs on the C stack of its resumer, so it continues the
// resumer's count of nested calls: a chain of resumes is bounded like a
// chain of calls.
int lua_resume(lua_State *L, int nargs) {
  if (L->status != LUA_YIELD && (L->status != 0 || L->ci != L->base_ci))
    return resume_error(L, "cannot resume non-suspended coroutine");
  global_State *g = G(L);
  lua_State *from = g->running;
  if (from != nullptr && from != L) L->nCcalls = from->nCcalls;
  if (L->nCcalls >= LUAI_MAXCCALLS) return resume_error(L, "C stack overflow");
  L->baseCcalls = ++L->nCcalls;
  g->running = L;
  int status = luaD_rawrunprotected(L, resume, L->top - nargs);
  g->running = from;
  if (status != 0) { // error?
    L->status = static_cast<lu_byte>(status); // mark thread as dead
    luaD_seterrorobj(L, status, L->top);
    L->ci->top = L->top;
  } else {
    status = L->status;
  }
  --L->nCcalls;
  return status;
}

int lua_yield(lua_State *L, int nresults) {
  if (L->nCcalls > L->baseCcalls) luaG_runerror(L, "attempt to yield across metamethod/C-call boundary");
  L->base = L->top - nresults; // protect stack slots below
  L->status = LUA_YIELD;
  return -1;
}

// ---------------------------------------------------------------------------
// Protected calls

int luaD_pcall(lua_State *L, Pfunc func, void *u, ptrdiff_t old_top, ptrdiff_t ef) {
  unsigned short oldnCcalls = L->nCcalls;
  ptrdiff_t old_ci = saveci(L, L->ci);
  lu_byte old_allowhooks = L->allowhook;
  ptrdiff_t old_errfunc = L->errfunc;
  L->errfunc = ef;
  int status = luaD_rawrunprotected(L, func, u);
  if (status != 0) { // an error occurred?
    StkId oldtop = restorestack(L, old_top);
    luaF_close(L, oldtop); // close eventual pending closures
    luaD_seterrorobj(L, status, oldtop);
    L->nCcalls = oldnCcalls;
    L->ci = restoreci(L, old_ci);
    L->base = L->ci->base;
    L->savedpc = L->ci->savedpc;
    L->allowhook = old_allowhooks;
    restore_stack_limit(L);
  }
  L->errfunc = old_errfunc;
  return status;
}

// ---------------------------------------------------------------------------
// Loading

namespace {

struct SParser { // data passed to f_parser
  ZIO *z;
  Mbuffer buff; // buffer to be used by the scanner
  const char *name;
};

void f_parser(lua_State *L, void *ud) {
  SParser *p = static_cast<SParser *>(ud);
  int c = luaZ_lookahead(p->z);
  luaC_checkGC(L);
  if (c == LUA_SIGNATURE[0]) { // precompiled chunks are never loaded
    static const char msg[] = "invalid format, cannot load bytecode scripts";
    setsvalue2s(L, L->top, luaS_newlstr(L, msg, sizeof(msg) - 1));
    incr_top(L);
    luaD_throw(L, LUA_ERRRUN);
  }
  Proto *tf = luaY_parser(L, p->z, &p->buff, p->name);
  Closure *cl = luaF_newLclosure(L, tf->nups, hvalue(gt(L)));
  toL(cl)->p = tf;
  for (int i = 0; i < tf->nups; i++) toL(cl)->upvals()[i] = luaF_newupval(L); // initialize eventual upvalues
  setclvalue(L, L->top, cl);
  incr_top(L);
}

} // namespace

int luaD_protectedparser(lua_State *L, ZIO *z, const char *name) {
  SParser p;
  p.z = z;
  p.name = name;
  luaZ_initbuffer(L, &p.buff);
  int status = luaD_pcall(L, f_parser, &p, savestack(L, L->top), L->errfunc);
  luaZ_freebuffer(L, &p.buff);
  return status;
}
