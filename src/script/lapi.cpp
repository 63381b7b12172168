// The host interface: stack manipulation, value access and calls.
#include "lapi.h"

#include <cstring>

#include "ldebug.h"
#include "ldo.h"
#include "ldump.h"
#include "lfunc.h"
#include "lgc.h"
#include "lmem.h"
#include "lobject.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"
#include "ltm.h"
#include "lvm.h"

namespace {

// Nothing here tests for room: a push relies on free slots having been reserved beforehand, for
// instance through lua_checkstack.
inline void api_incr_top(lua_State *L) { L->top++; }

// Turns an index into an address: positive counts up from base, negative down from top, and the
// pseudo-indices name values outside the stack. An index with no value gives the shared nil
// object, and callers compare against that address to tell "absent" from a stored nil. A stack
// address goes stale once the stack is reallocated.
TValue *index2adr(lua_State *L, int idx) {
  if (idx > 0) {
    TValue *o = L->base + (idx - 1);
    if (o >= L->top) return const_cast<TValue *>(luaO_nilobject());
    return o;
  }
  // Relative to top, so -1 is the last pushed value. No lower bound is tested; the caller must
  // stay within its own frame.
  if (idx > LUA_REGISTRYINDEX) return L->top + idx;
  switch (idx) { // pseudo-indices
  case LUA_REGISTRYINDEX: return registry(L);
  case LUA_ENVIRONINDEX: {
    Closure *func = curr_func(L);
    // A closure keeps its environment as a bare table pointer, so it is wrapped in L->env to have
    // an address to return. Writing through that address would change only this scratch value,
    // which is why lua_replace handles this index itself.
    sethvalue(L, &L->env, func->env);
    return &L->env;
  }
  case LUA_GLOBALSINDEX: return gt(L);
  default: {
    Closure *func = curr_func(L);
    // Upvalue indices run downwards from LUA_GLOBALSINDEX: one below it gives 1, which is
    // upvalue()[0].
    idx = LUA_GLOBALSINDEX - idx;
    if (func->isC && idx <= func->nupvalues) return &toC(func)->upvalue()[idx - 1];
    return const_cast<TValue *>(luaO_nilobject());
  }
  }
}

Table *getcurrenv(lua_State *L) {
  if (L->ci == L->base_ci) return hvalue(gt(L)); // no enclosing function: use global table
  return curr_func(L)->env;
}

// With LUA_MULTRET the number of results is not known beforehand and may carry top past the
// frame's limit, so the limit is raised to match.
inline void adjustresults(lua_State *L, int nres) {
  if (nres == LUA_MULTRET && L->top >= L->ci->top) L->ci->top = L->top;
}

} // namespace

void luaA_pushobject(lua_State *L, const TValue *o) {
  setobj2s(L, L->top, o);
  api_incr_top(L);
}

// Reserves room for size more values. On refusal it returns 0 and leaves the stack as it was; a
// size over the limit on its own is rejected before it enters the sum.
int lua_checkstack(lua_State *L, int size) {
  if (size > LUAI_MAXCSTACK || (L->top - L->base + size) > LUAI_MAXCSTACK) return 0; // stack overflow
  if (size > 0) {
    luaD_checkstack(L, size);
    // The frame's own limit must cover the reserved slots as well, not just the stack's
    // allocation.
    if (L->ci->top < L->top + size) L->ci->top = L->top + size;
  }
  return 1;
}

// Lowers the source top first and then reads the values from above it, which keeps their order.
// The target needs n free slots, and both threads must belong to the same global state because
// references are copied as they are.
void lua_xmove(lua_State *from, lua_State *to, int n) {
  if (from == to) return;
  from->top -= n;
  for (int i = 0; i < n; i++) setobj2s(to, to->top++, from->top + i);
}

// Carries the count of nested C calls over, so that the depth limit goes on counting across
// threads instead of starting afresh.
void lua_setlevel(lua_State *from, lua_State *to) { to->nCcalls = from->nCcalls; }

// The handler lives in the global state, so it applies to all threads of that state; the old one
// is returned so that it can be put back.
lua_CFunction lua_atpanic(lua_State *L, lua_CFunction panicf) {
  lua_CFunction old = G(L)->panic;
  G(L)->panic = panicf;
  return old;
}

lua_State *lua_newthread(lua_State *L) {
  // The collector runs before the thread is created, since the new object is not reachable until
  // it has been put on the stack.
  luaC_checkGC(L);
  lua_State *L1 = luaE_newthread(L);
  setthvalue(L, L->top, L1);
  api_incr_top(L);
  return L1;
}

// ---------------------------------------------------------------------------
// Basic stack manipulation

int lua_gettop(lua_State *L) { return static_cast<int>(L->top - L->base); }

// Growing fills the new slots with nil, so that leftovers above the old top do not reappear as
// values.
void lua_settop(lua_State *L, int idx) {
  if (idx >= 0) {
    while (L->top < L->base + idx) setnilvalue(L->top++);
    L->top = L->base + idx;
  } else {
    // -1 leaves the stack unchanged and -2 drops one value.
    L->top += idx + 1; // `subtract' index (index is negative)
  }
}

// Closes the gap by moving the values above down one slot, so idx must name a real stack slot and
// not a pseudo-index.
void lua_remove(lua_State *L, int idx) {
  StkId p = index2adr(L, idx);
  while (++p < L->top) setobjs2s(L, p - 1, p);
  L->top--;
}

// Uses the slot at top as scratch space, so one free slot is needed. With a b c and index 1, the
// shift gives a a b c, and copying the scratch slot down leaves c a b.
void lua_insert(lua_State *L, int idx) {
  StkId p = index2adr(L, idx);
  for (StkId q = L->top; q > p; q--) setobjs2s(L, q, q - 1);
  setobjs2s(L, p, L->top);
}

void lua_replace(lua_State *L, int idx) {
  // explicit test for incompatible code
  if (idx == LUA_ENVIRONINDEX && L->ci == L->base_ci) luaG_runerror(L, "no calling environment");
  StkId o = index2adr(L, idx);
  // The environment is set in the closure directly, as index2adr gives only a temporary copy of
  // it. A value that is not a table leaves the environment unchanged and is still popped.
  if (idx == LUA_ENVIRONINDEX) {
    Closure *func = curr_func(L);
    if (ttistable(L->top - 1)) {
      func->env = hvalue(L->top - 1);
      luaC_barrier(L, func, L->top - 1);
    }
  } else if (o != luaO_nilobject()) {
    setobj(L, o, L->top - 1);
    // Indices below LUA_GLOBALSINDEX are upvalues of the running function. The closure may already
    // have been marked in this collection cycle, so the collector has to be told of the new
    // reference.
    if (idx < LUA_GLOBALSINDEX) luaC_barrier(L, curr_func(L), L->top - 1); // function upvalue?
  }
  L->top--;
}

void lua_pushvalue(lua_State *L, int idx) {
  setobj2s(L, L->top, index2adr(L, idx));
  api_incr_top(L);
}

// ---------------------------------------------------------------------------
// Access functions (stack -> host)

int lua_type(lua_State *L, int idx) {
  StkId o = index2adr(L, idx);
  // The address decides, not the type: a slot holding nil gives the nil type, an absent one
  // LUA_TNONE.
  return (o == luaO_nilobject()) ? LUA_TNONE : ttype(o);
}

const char *lua_typename(lua_State *, int t) { return (t == LUA_TNONE) ? "no value" : luaT_typenames[t]; }

int lua_iscfunction(lua_State *L, int idx) {
  StkId o = index2adr(L, idx);
  return ttisfunction(o) && clvalue(o)->isC;
}

// Accepts strings that convert to a number too; the conversion goes into the local n and the stack
// value keeps its type.
int lua_isnumber(lua_State *L, int idx) {
  TValue n;
  const TValue *o = index2adr(L, idx);
  return tonumber(o, &n);
}

// Numbers count as strings because lua_tolstring can convert them.
int lua_isstring(lua_State *L, int idx) {
  int t = lua_type(L, idx);
  return (t == LUA_TSTRING || t == LUA_TNUMBER);
}

int lua_isuserdata(lua_State *L, int idx) {
  const TValue *o = index2adr(L, idx);
  return (ttisuserdata(o) || ttislightuserdata(o));
}

// Compares without metamethods. An absent index equals nothing, not even another absent index.
int lua_rawequal(lua_State *L, int index1, int index2) {
  StkId o1 = index2adr(L, index1);
  StkId o2 = index2adr(L, index2);
  return (o1 == luaO_nilobject() || o2 == luaO_nilobject()) ? 0 : luaO_rawequalObj(o1, o2);
}

// Unlike lua_rawequal, this may run a metamethod and therefore script code.
int lua_equal(lua_State *L, int index1, int index2) {
  StkId o1 = index2adr(L, index1);
  StkId o2 = index2adr(L, index2);
  return (o1 == luaO_nilobject() || o2 == luaO_nilobject()) ? 0 : equalobj(L, o1, o2);
}

int lua_lessthan(lua_State *L, int index1, int index2) {
  StkId o1 = index2adr(L, index1);
  StkId o2 = index2adr(L, index2);
  return (o1 == luaO_nilobject() || o2 == luaO_nilobject()) ? 0 : luaV_lessthan(L, o1, o2);
}

lua_Number lua_tonumber(lua_State *L, int idx) {
  TValue n;
  const TValue *o = index2adr(L, idx);
  // When a string is converted, tonumber may point o at n, so the result is read through o.
  if (tonumber(o, &n)) return nvalue(o);
  return 0;
}

lua_Integer lua_tointeger(lua_State *L, int idx) { return lua_tonumber(L, idx); }

int lua_toboolean(lua_State *L, int idx) {
  const TValue *o = index2adr(L, idx);
  return !l_isfalse(o);
}

namespace {

// Text of a userdata through its "__strhook": only host functions that the
// host registered with lua_registerstrhook are ever called, so a script
// cannot make the interpreter jump to an address of its choosing.
const char *userdata_text(lua_State *L, StkId o, int idx, size_t *len) {
  Table *mt = uvalue(o)->metatable;
  if (mt != nullptr) {
    const TValue *tm = luaH_getstr(mt, G(L)->tmname[TM_STRHOOK]);
    // Only a light userdata can name a hook; a script function stored under this key is passed
    // over.
    if (ttislightuserdata(tm)) {
      global_State *g = G(L);
      for (int i = 0; i < g->nstrhooks; i++) {
        // The pointer is compared with the registered addresses before it is read through.
        if (g->strhooks[i] == pvalue(tm)) {
          lua_StrHook hook = *g->strhooks[i];
          size_t l = 0;
          const char *s = hook ? hook(L, idx, &l) : nullptr;
          // A hook that returns no text gives length 0, whatever it wrote to l.
          if (len) *len = s ? l : 0;
          return s;
        }
      }
    }
  }
  if (len) *len = 0;
  return nullptr;
}

} // namespace

// Keeps the address of the slot, not the hook in it, so the slot must outlive the state and a
// later change of its content takes effect at the next call. Registering the same slot again does
// nothing.
void lua_registerstrhook(lua_State *L, const lua_StrHook *slot) {
  global_State *g = G(L);
  for (int i = 0; i < g->nstrhooks; i++)
    if (g->strhooks[i] == slot) return;
  luaM_growvector(L, g->strhooks, g->nstrhooks, g->sizestrhooks, MAX_INT, "too many string hooks");
  g->strhooks[g->nstrhooks++] = slot;
}

// A number is converted in its stack slot, which stays a string afterwards; doing this to a key
// during lua_next upsets the traversal. The returned text lives only as long as the string it
// belongs to is reachable.
const char *lua_tolstring(lua_State *L, int idx, size_t *len) {
  StkId o = index2adr(L, idx);
  if (!ttisstring(o)) {
    if (ttisuserdata(o)) return userdata_text(L, o, idx, len);
    if (!luaV_tostring(L, o)) { // conversion failed?
      if (len != nullptr) *len = 0;
      return nullptr;
    }
    luaC_checkGC(L);
    o = index2adr(L, idx); // previous call may reallocate the stack
  }
  if (len != nullptr) *len = tsvalue(o)->len;
  return svalue(o);
}

size_t lua_objlen(lua_State *L, int idx) {
  StkId o = index2adr(L, idx);
  switch (ttype(o)) {
  case LUA_TSTRING: return tsvalue(o)->len;
  case LUA_TUSERDATA: return uvalue(o)->len;
  case LUA_TTABLE: return static_cast<size_t>(luaH_getn(hvalue(o)));
  // Converts the number in place as lua_tolstring does, so 12 becomes a string of length 2.
  case LUA_TNUMBER: return luaV_tostring(L, o) ? tsvalue(o)->len : 0;
  default: return 0;
  }
}

lua_CFunction lua_tocfunction(lua_State *L, int idx) {
  StkId o = index2adr(L, idx);
  return (!ttisfunction(o) || !clvalue(o)->isC) ? nullptr : toC(clvalue(o))->f;
}

void *lua_touserdata(lua_State *L, int idx) {
  StkId o = index2adr(L, idx);
  switch (ttype(o)) {
  // A full userdata answers with the address of its data block behind the header, a light one with
  // the pointer it holds.
  case LUA_TUSERDATA: return udata_payload(rawuvalue(o));
  case LUA_TLIGHTUSERDATA: return pvalue(o);
  default: return nullptr;
  }
}

lua_State *lua_tothread(lua_State *L, int idx) {
  StkId o = index2adr(L, idx);
  return (!ttisthread(o)) ? nullptr : thvalue(o);
}

const void *lua_topointer(lua_State *L, int idx) {
  StkId o = index2adr(L, idx);
  switch (ttype(o)) {
  case LUA_TTABLE: return hvalue(o);
  case LUA_TFUNCTION: return clvalue(o);
  case LUA_TTHREAD: return thvalue(o);
  case LUA_TUSERDATA:
  case LUA_TLIGHTUSERDATA: return lua_touserdata(L, idx);
  default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Push functions (host -> stack)

void lua_pushnil(lua_State *L) {
  setnilvalue(L->top);
  api_incr_top(L);
}

void lua_pushnumber(lua_State *L, lua_Number n) {
  setnvalue(L->top, n);
  api_incr_top(L);
}

void lua_pushinteger(lua_State *L, lua_Integer n) { lua_pushnumber(L, n); }

void lua_pushlstring(lua_State *L, const char *s, size_t len) {
  // Collecting first matters: the new string is unreachable until it is stored on the stack.
  luaC_checkGC(L);
  setsvalue2s(L, L->top, luaS_newlstr(L, s, len));
  api_incr_top(L);
}

void lua_pushstring(lua_State *L, const char *s) {
  if (s == nullptr) lua_pushnil(L);
  else lua_pushlstring(L, s, std::strlen(s));
}

// The formatted string is left on the stack, and the returned pointer refers to it.
const char *lua_pushvfstring(lua_State *L, const char *fmt, va_list argp) {
  luaC_checkGC(L);
  return luaO_pushvfstring(L, fmt, argp);
}

const char *lua_pushfstring(lua_State *L, const char *fmt, ...) {
  luaC_checkGC(L);
  va_list argp;
  va_start(argp, fmt);
  const char *ret = luaO_pushvfstring(L, fmt, argp);
  va_end(argp);
  return ret;
}

// Takes the top n values as upvalues and replaces them with the closure. The first pushed becomes
// upvalue 1; with n = 2 the value on top goes to upvalue()[1]. The environment is that of the
// running function, or the globals outside any call.
void lua_pushcclosure(lua_State *L, lua_CFunction fn, int n) {
  luaC_checkGC(L);
  Closure *cl = luaF_newCclosure(L, n, getcurrenv(L));
  toC(cl)->f = fn;
  // The values above the lowered top are still intact while the loop copies them, as nothing in
  // between allocates.
  L->top -= n;
  while (n--) setobj2n(L, &toC(cl)->upvalue()[n], L->top + n);
  setclvalue(L, L->top, cl);
  api_incr_top(L);
}

void lua_pushboolean(lua_State *L, int b) {
  setbvalue(L->top, (b != 0)); // ensure that true is 1
  api_incr_top(L);
}

void lua_pushlightuserdata(lua_State *L, void *p) {
  // A pointer that cannot be represented raises a script error instead of being stored.
  if (!lightuserdata_fits(p)) luaG_runerror(L, "pointer out of the range of a light userdata");
  setpvalue(L->top, p);
  api_incr_top(L);
}

int lua_pushthread(lua_State *L) {
  setthvalue(L, L->top, L);
  api_incr_top(L);
  return (G(L)->mainthread == L);
}

// p must be the address of a full userdata's data block, as returned by lua_newuserdata, because
// the header is located from it.
void lua_pushuserdata(lua_State *L, void *p) {
  luaC_checkGC(L);
  setuvalue(L, L->top, udata_from_payload(p));
  api_incr_top(L);
}

// ---------------------------------------------------------------------------
// Get functions (tables -> stack)

void lua_gettable(lua_State *L, int idx) {
  StkId t = index2adr(L, idx);
  // The key's slot also receives the result, so the stack height does not change.
  luaV_gettable(L, t, L->top - 1, L->top - 1);
}

void lua_getfield(lua_State *L, int idx, const char *k) {
  StkId t = index2adr(L, idx);
  TValue key;
  setsvalue(L, &key, luaS_new(L, k));
  luaV_gettable(L, t, &key, L->top);
  api_incr_top(L);
}

// Bypasses metamethods and does not test the type: the value at idx must be a table.
void lua_rawget(lua_State *L, int idx) {
  StkId t = index2adr(L, idx);
  setobj2s(L, L->top - 1, luaH_get(hvalue(t), L->top - 1));
}

void lua_rawgeti(lua_State *L, int idx, int n) {
  StkId o = index2adr(L, idx);
  setobj2s(L, L->top, luaH_getnum(hvalue(o), n));
  api_incr_top(L);
}

void lua_createtable(lua_State *L, int narray, int nrec) {
  luaC_checkGC(L);
  sethvalue(L, L->top, luaH_new(L, narray, nrec));
  api_incr_top(L);
}

// Pushes nothing when it returns 0, so the caller may pop only after a 1.
int lua_getmetatable(lua_State *L, int objindex) {
  const TValue *obj = index2adr(L, objindex);
  Table *mt;
  switch (ttype(obj)) {
  case LUA_TTABLE: mt = hvalue(obj)->metatable; break;
  case LUA_TUSERDATA: mt = uvalue(obj)->metatable; break;
  // Types other than tables and full userdata share one metatable per type, held in the global
  // state.
  default: mt = G(L)->mt[ttype(obj)]; break;
  }
  if (mt == nullptr) return 0;
  sethvalue(L, L->top, mt);
  api_incr_top(L);
  return 1;
}

void lua_getfenv(lua_State *L, int idx) {
  StkId o = index2adr(L, idx);
  switch (ttype(o)) {
  case LUA_TFUNCTION: sethvalue(L, L->top, clvalue(o)->env); break;
  case LUA_TUSERDATA: sethvalue(L, L->top, uvalue(o)->env); break;
  case LUA_TTHREAD: setobj2s(L, L->top, gt(thvalue(o))); break;
  // Other types get nil, so exactly one value is pushed whatever the type.
  default: setnilvalue(L->top); break;
  }
  api_incr_top(L);
}

// ---------------------------------------------------------------------------
// Set functions (stack -> tables)

void lua_settable(lua_State *L, int idx) {
  StkId t = index2adr(L, idx);
  luaV_settable(L, t, L->top - 2, L->top - 1);
  L->top -= 2; // pop index and value
}

void lua_setfield(lua_State *L, int idx, const char *k) {
  StkId t = index2adr(L, idx);
  TValue key;
  setsvalue(L, &key, luaS_new(L, k));
  luaV_settable(L, t, &key, L->top - 1);
  L->top--; // pop value
}

void lua_rawset(lua_State *L, int idx) {
  StkId t = index2adr(L, idx);
  setobj2t(L, luaH_set(L, hvalue(t), L->top - 2), L->top - 1);
  // The table may already have been marked in this cycle, so it is handed back to the collector
  // for another look; otherwise the new value could be missed.
  luaC_barriert(L, hvalue(t), L->top - 1);
  L->top -= 2;
}

void lua_rawseti(lua_State *L, int idx, int n) {
  StkId o = index2adr(L, idx);
  setobj2t(L, luaH_setnum(L, hvalue(o), n), L->top - 1);
  luaC_barriert(L, hvalue(o), L->top - 1);
  L->top--;
}

// Takes the metatable from the top of the stack; nil removes the present one. Anything else there
// must be a table, as its type is not tested.
int lua_setmetatable(lua_State *L, int objindex) {
  TValue *obj = index2adr(L, objindex);
  Table *mt = ttisnil(L->top - 1) ? nullptr : hvalue(L->top - 1);
  switch (ttype(obj)) {
  case LUA_TTABLE:
    hvalue(obj)->metatable = mt;
    if (mt) luaC_objbarriert(L, hvalue(obj), mt);
    break;
  case LUA_TUSERDATA:
    uvalue(obj)->metatable = mt;
    if (mt) luaC_objbarrier(L, rawuvalue(obj), mt);
    break;
  // Changes the metatable for all values of that type, not just this one.
  default: G(L)->mt[ttype(obj)] = mt; break;
  }
  L->top--;
  return 1;
}

int lua_setfenv(lua_State *L, int idx) {
  StkId o = index2adr(L, idx);
  int res = 1;
  switch (ttype(o)) {
  case LUA_TFUNCTION: clvalue(o)->env = hvalue(L->top - 1); break;
  case LUA_TUSERDATA: uvalue(o)->env = hvalue(L->top - 1); break;
  case LUA_TTHREAD: sethvalue(L, gt(thvalue(o)), hvalue(L->top - 1)); break;
  default: res = 0; break;
  }
  // Runs only on success, because then o is known to be a collectable object. The value is popped
  // in either case.
  if (res) luaC_objbarrier(L, gcvalue(o), hvalue(L->top - 1));
  L->top--;
  return res;
}

// ---------------------------------------------------------------------------
// Load and call

void lua_call(lua_State *L, int nargs, int nresults) {
  // The function lies below its arguments: with two arguments it is at top - 3. Errors are not
  // caught here and pass on to the nearest protected call.
  StkId func = L->top - (nargs + 1);
  luaD_call(L, func, nresults);
  adjustresults(L, nresults);
}

namespace {

// luaD_pcall hands its callee a single pointer, so the call's parameters travel in a struct.
struct CallS { // data to f_call
  StkId func;
  int nresults;
};

void f_call(lua_State *L, void *ud) {
  CallS *c = static_cast<CallS *>(ud);
  luaD_call(L, c->func, c->nresults);
}

struct CCallS { // data to f_Ccall
  lua_CFunction func;
  void *ud;
};

// Creates the closure inside the protected call, so that running out of memory there also comes
// back as a status.
void f_Ccall(lua_State *L, void *ud) {
  CCallS *c = static_cast<CCallS *>(ud);
  Closure *cl = luaF_newCclosure(L, 0, getcurrenv(L));
  toC(cl)->f = c->func;
  setclvalue(L, L->top, cl); // push function
  api_incr_top(L);
  setpvalue(L->top, c->ud); // push only argument
  api_incr_top(L);
  luaD_call(L, L->top - 2, 0);
}

} // namespace

int lua_pcall(lua_State *L, int nargs, int nresults, int errfunc) {
  ptrdiff_t func = 0;
  // Kept as an offset from the stack's start, since the call may reallocate the stack. 0 stands
  // for no handler.
  if (errfunc != 0) func = savestack(L, index2adr(L, errfunc));
  CallS c;
  c.func = L->top - (nargs + 1); // function to be called
  c.nresults = nresults;
  // The function's offset is also the level the stack is cut back to on an error, where the error
  // value replaces function and arguments.
  int status = luaD_pcall(L, f_call, &c, savestack(L, c.func), func);
  adjustresults(L, nresults);
  return status;
}

int lua_cpcall(lua_State *L, lua_CFunction func, void *ud) {
  CCallS c;
  c.func = func;
  c.ud = ud;
  return luaD_pcall(L, f_Ccall, &c, savestack(L, L->top), 0);
}

// Compiles without running: the chunk is left on the stack as a function, and a syntax error comes
// back as a status with its message.
int lua_load(lua_State *L, lua_Reader reader, void *data, const char *chunkname) {
  ZIO z;
  if (!chunkname) chunkname = "?";
  luaZ_init(L, &z, reader, data);
  return luaD_protectedparser(L, &z, chunkname);
}

// Only script functions can be dumped; others give 1. The function stays on the stack.
int lua_dump(lua_State *L, lua_Writer writer, void *data) {
  TValue *o = L->top - 1;
  if (ttisfunction(o) && !clvalue(o)->isC) return luaU_dump(L, toL(clvalue(o))->p, writer, data, 0);
  return 1;
}

int lua_status(lua_State *L) { return L->status; }

// ---------------------------------------------------------------------------
// Garbage-collection function

int lua_gc(lua_State *L, int what, int data) {
  int res = 0;
  global_State *g = G(L);
  switch (what) {
  // A threshold at the maximum keeps the allocation checks from starting a collection.
  case LUA_GCSTOP: g->GCthreshold = MAX_LUMEM; break;
  // Makes the next check start collecting at once.
  case LUA_GCRESTART: g->GCthreshold = g->totalbytes; break;
  case LUA_GCCOLLECT: luaC_fullgc(L); break;
  // LUA_GCCOUNT and LUA_GCCOUNTB together give the exact size: 2500 bytes are 2 and 452.
  case LUA_GCCOUNT: res = static_cast<int>(g->totalbytes >> 10); break; // in kilobytes
  case LUA_GCCOUNTB: res = static_cast<int>(g->totalbytes & 0x3ff); break;
  case LUA_GCSTEP: {
    lu_mem a = static_cast<lu_mem>(data) << 10;
    // Puts the threshold below the current total so that the loop has work to do: data = 4 with
    // 10240 bytes in use gives 6144. A request beyond the total stops at 0 instead of wrapping
    // round.
    if (a <= g->totalbytes) g->GCthreshold = g->totalbytes - a;
    else g->GCthreshold = 0;
    // Steps until the threshold has risen above the total or a cycle has finished; only the latter
    // returns 1.
    while (g->GCthreshold <= g->totalbytes) {
      luaC_step(L);
      if (g->gcstate == GCSpause) { // end of cycle?
        res = 1; // signal it
        break;
      }
    }
    break;
  }
  case LUA_GCSETPAUSE:
    res = g->gcpause;
    g->gcpause = data;
    break;
  case LUA_GCSETSTEPMUL:
    res = g->gcstepmul;
    g->gcstepmul = data;
    break;
  default: res = -1; // invalid option
  }
  return res;
}

// ---------------------------------------------------------------------------
// Miscellaneous functions

int lua_error(lua_State *L) { luaG_errormsg(L); }

// Expects the previous key on top, nil to begin. The next key takes its place and the value goes
// above it; at the end the key is removed, leaving nothing to pop.
int lua_next(lua_State *L, int idx) {
  StkId t = index2adr(L, idx);
  int more = luaH_next(L, hvalue(t), L->top - 1);
  if (more) api_incr_top(L);
  else L->top -= 1; // no more elements: remove key
  return more;
}

void lua_concat(lua_State *L, int n) {
  if (n >= 2) {
    luaC_checkGC(L);
    // Takes the last operand's position counted from base and leaves the result in the first
    // operand's slot. With five values and n = 3 the position is 4, the result lands in slot 2 and
    // three values remain.
    luaV_concat(L, n, static_cast<int>(L->top - L->base) - 1);
    L->top -= (n - 1);
  } else if (n == 0) { // push empty string
    setsvalue2s(L, L->top, luaS_newlstr(L, "", 0));
    api_incr_top(L);
  }
  // else n == 1; nothing to do
}

lua_Alloc lua_getallocf(lua_State *L, void **ud) {
  if (ud) *ud = G(L)->ud;
  return G(L)->frealloc;
}

// Blocks obtained from the old allocator are later resized and freed through the new one, so it
// must be able to handle them.
void lua_setallocf(lua_State *L, lua_Alloc f, void *ud) {
  G(L)->ud = ud;
  G(L)->frealloc = f;
}

// The new userdata takes the running function's environment. The returned block is valid only
// while the userdata stays reachable.
void *lua_newuserdata(lua_State *L, size_t size) {
  luaC_checkGC(L);
  Udata *u = luaS_newudata(L, size, getcurrenv(L));
  setuvalue(L, L->top, u);
  api_incr_top(L);
  return udata_payload(u);
}

namespace {

// Finds upvalue n, counted from 1, and returns its name; null means there is none, and val is then
// left untouched. Upvalues of host functions have no names and answer with an empty string, which
// still counts as found.
const char *aux_upvalue(StkId fi, int n, TValue **val) {
  if (!ttisfunction(fi)) return nullptr;
  Closure *f = clvalue(fi);
  if (f->isC) {
    if (!(1 <= n && n <= f->nupvalues)) return nullptr;
    *val = &toC(f)->upvalue()[n - 1];
    return "";
  }
  Proto *p = toL(f)->p;
  if (!(1 <= n && n <= p->sizeupvalues)) return nullptr;
  *val = toL(f)->upvals()[n - 1]->v;
  return getstr(p->upvalues[n - 1]);
}

} // namespace

const char *lua_getupvalue(lua_State *L, int funcindex, int n) {
  TValue *val = nullptr;
  const char *name = aux_upvalue(index2adr(L, funcindex), n, &val);
  if (name) {
    setobj2s(L, L->top, val);
    api_incr_top(L);
  }
  return name;
}

// Pops the value only when the upvalue exists; after a null result it is still on the stack.
const char *lua_setupvalue(lua_State *L, int funcindex, int n) {
  TValue *val = nullptr;
  StkId fi = index2adr(L, funcindex);
  const char *name = aux_upvalue(fi, n, &val);
  if (name) {
    L->top--;
    setobj(L, val, L->top);
    // The popped value can still be read at top, and fi was resolved before top moved, so a
    // negative funcindex still means the same function.
    luaC_barrier(L, clvalue(fi), L->top);
  }
  return name;
}
