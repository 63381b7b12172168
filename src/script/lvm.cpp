// The virtual machine: runs script functions instruction by instruction.
#include "lvm.h"

#include <cstdint>
#include <cstring>

#include "ldebug.h"
#include "ldo.h"
#include "lfunc.h"
#include "lgc.h"
#include "lobject.h"
#include "lopcodes.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"
#include "ltm.h"

namespace {

// Limit for table tag-method chains (to avoid loops).
constexpr int MAXTAGLOOP = 100;

// The countdown's restart value when no count hook is set.
constexpr int COUNTDOWN_IDLE = 1 << 30;

} // namespace

const TValue *luaV_tonumber(const TValue *obj, TValue *n) {
  if (ttisnumber(obj)) return obj;
  lua_Number num;
  if (ttisstring(obj) && luaO_str2d(svalue(obj), &num)) {
    setnvalue(n, num);
    return n;
  }
  return nullptr;
}

int luaV_tostring(lua_State *L, StkId obj) {
  if (!ttisnumber(obj)) return 0;
  char s[LUAI_MAXNUMBER2STR];
  int len = lua_number2str(s, nvalue(obj));
  setsvalue2s(L, obj, luaS_newlstr(L, s, static_cast<size_t>(len)));
  return 1;
}

namespace {

// The line hook, before the instruction at pc - 1: on entering a function,
// on a jump back (a loop) and on reaching a new line.
void traceline(lua_State *L, const Instruction *pc) {
  const Instruction *oldpc = L->savedpc;
  L->savedpc = pc;
  Proto *p = toL(ci_func(L->ci))->p;
  int npc = pcRel(pc, p);
  int newline = getline(p, npc);
  if (npc == 0 || pc <= oldpc || newline != getline(p, pcRel(oldpc, p))) luaD_callhook(L, LUA_HOOKLINE, newline);
}

void callTMres(lua_State *L, StkId res, const TValue *f, const TValue *p1, const TValue *p2) {
  ptrdiff_t result = savestack(L, res);
  setobj2s(L, L->top, f);      // push function
  setobj2s(L, L->top + 1, p1); // 1st argument
  setobj2s(L, L->top + 2, p2); // 2nd argument
  luaD_checkstack(L, 3);
  L->top += 3;
  luaD_call(L, L->top - 3, 1);
  res = restorestack(L, result);
  L->top--;
  setobjs2s(L, res, L->top);
}

void callTM(lua_State *L, const TValue *f, const TValue *p1, const TValue *p2, const TValue *p3) {
  setobj2s(L, L->top, f);      // push function
  setobj2s(L, L->top + 1, p1); // 1st argument
  setobj2s(L, L->top + 2, p2); // 2nd argument
  setobj2s(L, L->top + 3, p3); // 3rd argument
  luaD_checkstack(L, 4);
  L->top += 4;
  luaD_call(L, L->top - 4, 0);
}

} // namespace

void luaV_gettable(lua_State *L, const TValue *t, TValue *key, StkId val) {
  for (int loop = 0; loop < MAXTAGLOOP; loop++) {
    const TValue *tm;
    if (ttistable(t)) {
      Table *h = hvalue(t);
      const TValue *res = ttisstring(key) ? luaH_getstr(h, rawtsvalue(key)) : luaH_get(h, key);
      if (!ttisnil(res) || (tm = fasttm(L, h->metatable, TM_INDEX)) == nullptr) {
        setobj2s(L, val, res);
        return;
      }
      // else will try the tag method
    } else if (ttisnil(tm = luaT_gettmbyobj(L, t, TM_INDEX))) {
      luaG_typeerror(L, t, "index");
    }
    if (ttisfunction(tm)) {
      callTMres(L, val, tm, t, key);
      return;
    }
    t = tm; // else repeat with tm
  }
  luaG_runerror(L, "loop in gettable");
}

// Assignment: "__newindex" governs keys that hold nothing yet and
// "__usedindex" keys that already hold a value.
void luaV_settable(lua_State *L, const TValue *t, TValue *key, StkId val) {
  for (int loop = 0; loop < MAXTAGLOOP; loop++) {
    const TValue *tm;
    if (ttistable(t)) {
      Table *h = hvalue(t);
      TValue *oldval = luaH_set(L, h, key); // do a primitive set
      tm = fasttm(L, h->metatable, ttisnil(oldval) ? TM_NEWINDEX : TM_USEDINDEX);
      if (tm == nullptr) {
        setobj2t(L, oldval, val);
        luaC_barriert(L, h, val);
        return;
      }
      // else will try the tag method
    } else if (ttisnil(tm = luaT_gettmbyobj(L, t, TM_NEWINDEX))) {
      luaG_typeerror(L, t, "index");
    }
    if (ttisfunction(tm)) {
      callTM(L, tm, t, key, val);
      return;
    }
    t = tm; // else repeat with tm
  }
  luaG_runerror(L, "loop in settable");
}

namespace {

int call_binTM(lua_State *L, const TValue *p1, const TValue *p2, StkId res, TMS event) {
  const TValue *tm = luaT_gettmbyobj(L, p1, event); // try first operand
  if (ttisnil(tm)) tm = luaT_gettmbyobj(L, p2, event); // try second operand
  if (ttisnil(tm)) return 0;
  callTMres(L, res, tm, p1, p2);
  return 1;
}

const TValue *get_compTM(lua_State *L, Table *mt1, Table *mt2, TMS event) {
  const TValue *tm1 = fasttm(L, mt1, event);
  if (tm1 == nullptr) return nullptr; // no metamethod
  if (mt1 == mt2) return tm1; // same metatables => same metamethods
  const TValue *tm2 = fasttm(L, mt2, event);
  if (tm2 == nullptr) return nullptr; // no metamethod
  if (luaO_rawequalObj(tm1, tm2)) return tm1; // same metamethods?
  return nullptr;
}

int call_orderTM(lua_State *L, const TValue *p1, const TValue *p2, TMS event) {
  const TValue *tm1 = luaT_gettmbyobj(L, p1, event);
  if (ttisnil(tm1)) return -1; // no metamethod?
  const TValue *tm2 = luaT_gettmbyobj(L, p2, event);
  if (!luaO_rawequalObj(tm1, tm2)) return -1; // different metamethods?
  callTMres(L, L->top, tm1, p1, p2);
  return !l_isfalse(L->top);
}

// Compares strings with the locale's collation, also past embedded zeros.
int l_strcmp(const TString *ls, const TString *rs) {
  const char *l = getstr(ls);
  size_t ll = ls->len;
  const char *r = getstr(rs);
  size_t lr = rs->len;
  for (;;) {
    int temp = std::strcoll(l, r);
    if (temp != 0) return temp;
    // strings are equal up to a '\0'
    size_t len = std::strlen(l); // index of first '\0' in both strings
    if (len == lr) return (len == ll) ? 0 : 1; // r is finished?
    if (len == ll) return -1; // l is finished but r is not
    // both strings longer than len; go on comparing after the '\0'
    len++;
    l += len;
    ll -= len;
    r += len;
    lr -= len;
  }
}

} // namespace

int luaV_lessthan(lua_State *L, const TValue *l, const TValue *r) {
  if (ttype(l) != ttype(r)) return luaG_ordererror(L, l, r);
  if (ttisnumber(l)) return nvalue(l) < nvalue(r);
  if (ttisstring(l)) return l_strcmp(rawtsvalue(l), rawtsvalue(r)) < 0;
  int res = call_orderTM(L, l, r, TM_LT);
  if (res != -1) return res;
  return luaG_ordererror(L, l, r);
}

namespace {

int lessequal(lua_State *L, const TValue *l, const TValue *r) {
  if (ttype(l) != ttype(r)) return luaG_ordererror(L, l, r);
  if (ttisnumber(l)) return nvalue(l) <= nvalue(r);
  if (ttisstring(l)) return l_strcmp(rawtsvalue(l), rawtsvalue(r)) <= 0;
  int res = call_orderTM(L, l, r, TM_LE); // first try "le"
  if (res != -1) return res;
  res = call_orderTM(L, r, l, TM_LT); // else try "lt"
  if (res != -1) return !res;
  return luaG_ordererror(L, l, r);
}

} // namespace

int luaV_equalval(lua_State *L, const TValue *t1, const TValue *t2) {
  const TValue *tm;
  switch (ttype(t1)) {
  case LUA_TNIL: return 1;
  case LUA_TNUMBER: return nvalue(t1) == nvalue(t2);
  case LUA_TBOOLEAN: return bvalue(t1) == bvalue(t2); // true must be 1
  case LUA_TLIGHTUSERDATA: return pvalue(t1) == pvalue(t2);
  case LUA_TUSERDATA:
    if (uvalue(t1) == uvalue(t2)) return 1;
    tm = get_compTM(L, uvalue(t1)->metatable, uvalue(t2)->metatable, TM_EQ);
    break; // will try the metamethod
  case LUA_TTABLE:
    if (hvalue(t1) == hvalue(t2)) return 1;
    tm = get_compTM(L, hvalue(t1)->metatable, hvalue(t2)->metatable, TM_EQ);
    break; // will try the metamethod
  default: return gcvalue(t1) == gcvalue(t2);
  }
  if (tm == nullptr) return 0; // no metamethod
  callTMres(L, L->top, tm, t1, t2); // call metamethod
  return !l_isfalse(L->top);
}

namespace {

// Results at least this long are concatenated in place.
constexpr size_t CONCAT_IN_PLACE = 64;

inline bool isstrnum(const TValue *o) { return ttisstring(o) || ttisnumber(o); }

// Text of a string or number operand; a number's is written into buf (at
// least LUAI_MAXNUMBER2STR bytes). Numbers joined in a run are never made
// strings of their own: their text goes straight into the result.
inline const char *piecetext(const TValue *o, char *buf, size_t *len) {
  if (ttisstring(o)) {
    *len = tsvalue(o)->len;
    return svalue(o);
  }
  *len = static_cast<size_t>(lua_number2str(buf, nvalue(o)));
  return buf;
}

} // namespace

// Concatenates the total values ending at register last, leaving the
// result in the first of them; runs of strings and numbers are joined in
// one step, other values go through "__concat" pairwise from the right.
void luaV_concat(lua_State *L, int total, int last) {
  do {
    StkId top = L->base + last + 1;
    int n = 2; // number of elements handled in this pass (at least 2)
    if (!isstrnum(top - 2) || !isstrnum(top - 1)) {
      if (!call_binTM(L, top - 2, top - 1, top - 2, TM_CONCAT)) luaG_concaterror(L, top - 2, top - 1);
    } else if (ttisstring(top - 1) && tsvalue(top - 1)->len == 0) { // second operand is empty?
      (void)tostring(L, top - 2); // result is first operand (as string)
    } else {
      // at least two string values; get as many as possible
      char num[LUAI_MAXNUMBER2STR];
      size_t tl;
      piecetext(top - 1, num, &tl);
      for (n = 1; n < total && isstrnum(top - n - 1); n++) {
        size_t l;
        piecetext(top - n - 1, num, &l);
        if (l >= MAX_SIZET - tl) luaG_runerror(L, "string length overflow");
        tl += l;
      }
      // Long results are built in the new string itself, short ones in
      // the shared buffer (they are often found interned already).
      TString *blank = tl >= CONCAT_IN_PLACE ? luaS_newblank(L, tl) : nullptr;
      char *buffer = blank != nullptr ? getstr(blank) : luaZ_openspace(L, &G(L)->buff, tl);
      tl = 0;
      for (int i = n; i > 0; i--) { // concat all strings
        size_t l;
        const char *text = piecetext(top - i, num, &l);
        std::memcpy(buffer + tl, text, l);
        tl += l;
      }
      setsvalue2s(L, top - n, blank != nullptr ? luaS_intern(L, blank) : luaS_newlstr(L, buffer, tl));
    }
    total -= n - 1; // got n strings to create 1 new
    last -= n - 1;
  } while (total > 1); // repeat until only 1 result left
}

namespace {

[[noreturn]] void divzero_error(lua_State *L) {
  setsvalue2s(L, L->top, luaS_newlstr(L, LUA_DIVZERO_MSG, std::strlen(LUA_DIVZERO_MSG)));
  incr_top(L);
  luaG_errormsg(L); // bare message: no position in front
}

lua_Number arith_value(lua_State *L, lua_Number nb, lua_Number nc, TMS op) {
  switch (op) {
  case TM_ADD: return luai_numadd(nb, nc);
  case TM_SUB: return luai_numsub(nb, nc);
  case TM_MUL: return luai_nummul(nb, nc);
  case TM_DIV:
    if (nc == 0) divzero_error(L);
    return luai_numdiv(nb, nc);
  case TM_MOD:
    if (nc == 0) divzero_error(L);
    return luai_nummod(nb, nc);
  case TM_POW: return luai_numpow(nb, nc);
  case TM_UNM: return luai_numunm(nb);
  case TM_AND: return luai_numband(nb, nc);
  case TM_OR: return luai_numbor(nb, nc);
  case TM_XOR: return luai_numbxor(nb, nc);
  case TM_SHL: return luai_numshl(nb, nc);
  case TM_SHR: return luai_numshr(nb, nc);
  case TM_NOT: return luai_numbnot(nb);
  default: return 0;
  }
}

// Slow path of the arithmetic and bitwise instructions: string operands
// are converted, otherwise the event's metamethod is tried.
void Arith(lua_State *L, StkId ra, const TValue *rb, const TValue *rc, TMS op) {
  TValue tempb, tempc;
  const TValue *b, *c;
  if ((b = luaV_tonumber(rb, &tempb)) != nullptr && (c = luaV_tonumber(rc, &tempc)) != nullptr) {
    setnvalue(ra, arith_value(L, nvalue(b), nvalue(c), op));
  } else if (!call_binTM(L, rb, rc, ra, op)) {
    luaG_aritherror(L, rb, rc);
  }
}

// Missing arguments and the other registers of a new frame start as nil.
// Two slots a step: the one slot this may clear above the frame is free
// stack (the callers leave frametop below stack_last).
inline void clear_frame(StkId from, StkId frametop) {
  for (; from < frametop; from += 2) {
    setnilvalue(from);
    setnilvalue(from + 1);
  }
}

// A tail call of a script function that is not vararg, with no call hook and
// room enough: the callee and its arguments move down over the calling
// frame, which becomes the callee's (the general path makes a new frame
// and then moves it down; the result is the same). Returns false when the
// general path is needed.
inline bool fast_tailcall(lua_State *L, StkId func) {
  Proto *p = toL(clvalue(func))->p;
  if (p->is_vararg || (L->hookmask & LUA_MASKCALL) || L->stack_last - L->top <= static_cast<ptrdiff_t>(p->maxstacksize))
    return false;
  CallInfo *ci = L->ci;
  if (L->openupval) luaF_close(L, ci->base);
  StkId dest = ci->func;
  StkId top = L->top;
  int n = static_cast<int>(top - func); // the function and its arguments
  for (int j = 0; j < n; j++) setobjs2s(L, dest + j, func + j);
  StkId base = dest + 1;
  top = dest + n;
  StkId argend = base + p->numparams;
  if (top > argend) top = argend;
  StkId frametop = base + p->maxstacksize;
  clear_frame(top, frametop);
  L->base = ci->base = base;
  L->top = ci->top = frametop;
  L->savedpc = ci->savedpc = p->code;
  ci->tailcalls++; // one more call lost
  return true;
}

// Copies a result into the slot where the caller finds it. A value is one
// word, written whole by every instruction, so the copy takes it straight
// from a pending store.
inline void copy_slot(lua_State *L, TValue *to, const TValue *from) { setobjs2s(L, to, from); }

// luaD_poscall without return hooks.
inline int fast_poscall(lua_State *L, StkId firstResult) {
  CallInfo *ci = L->ci--;
  StkId res = ci->func;
  int wanted = ci->nresults;
  L->base = (ci - 1)->base;
  L->savedpc = (ci - 1)->savedpc;
  StkId top = L->top;
  if (wanted == 1) { // the common case: one value wanted
    if (firstResult < top) copy_slot(L, res, firstResult);
    else setnilvalue(res);
    L->top = res + 1;
    return 1 - LUA_MULTRET;
  }
  int i;
  for (i = wanted; i != 0 && firstResult < top; i--) setobjs2s(L, res++, firstResult++);
  while (i-- > 0) setnilvalue(res++);
  L->top = res;
  return (wanted - LUA_MULTRET);
}

// Missing arguments of a call start as nil.
[[gnu::noinline]] void fill_missing_args(StkId argtop, StkId argend) {
  for (; argtop < argend; argtop++) setnilvalue(argtop);
}

// Outcomes of fast_hostcall.
enum { HOST_GENERAL, HOST_CALLED, HOST_YIELDED };

// Calls the host function at func as luaD_precall and luaD_poscall would
// when no call hook is set and there is room; the caller's position is in
// L->savedpc already. HOST_GENERAL when the general path is needed.
inline int fast_hostcall(lua_State *L, StkId func, int nresults) {
  CallInfo *ci = L->ci;
  if (ci == L->end_ci || (L->hookmask & LUA_MASKCALL) || L->stack_last - L->top <= LUA_MINSTACK) return HOST_GENERAL;
  ci->savedpc = L->savedpc;
  ++ci;
  L->ci = ci;
  ci->func = func;
  L->base = ci->base = func + 1;
  ci->top = L->top + LUA_MINSTACK;
  ci->nresults = nresults;
  ci->tailcalls = 0;
  int n = toC(clvalue(func))->f(L);
  if (n < 0) return HOST_YIELDED;
  StkId firstresult = L->top - n;
  if (L->hookmask & LUA_MASKRET) luaD_poscall(L, firstresult); // a hook set by the function itself
  else fast_poscall(L, firstresult);
  return HOST_CALLED;
}

} // namespace

// Runs the line hook before the instruction at pc - 1; true when the hook
// yielded (the instruction is then run again on resume).
[[gnu::noinline]] static bool run_line_hook(lua_State *L, const Instruction *pc) {
  traceline(L, pc);
  if (L->status != LUA_YIELD) return false;
  L->savedpc = pc - 1;
  return true;
}

// The count hook's countdown is not kept per instruction: calls take one
// from it and a jump back the length of the code it jumps over, which is
// at least what one more round of the loop runs. Straight code between
// them is bounded by the function's length, so a script that runs on and
// on still meets the hook, and the test costs nothing on the other
// instructions. This runs when the countdown is spent; with no count hook
// it only winds the countdown up again. The hook sees pc as the position;
// after a yield (true is returned then) the script resumes at resume.
[[gnu::noinline]] static bool run_count_hook(lua_State *L, const Instruction *pc, const Instruction *resume) {
  if (!(L->hookmask & LUA_MASKCOUNT) || L->basehookcount <= 0) {
    L->hookcount = COUNTDOWN_IDLE;
    return false;
  }
  resethookcount(L);
  L->savedpc = pc;
  luaD_callhook(L, LUA_HOOKCOUNT, -1);
  if (L->status != LUA_YIELD) return false;
  L->savedpc = resume;
  return true;
}

namespace {

// Reads t[key] for a table register: the raw value when it is present or
// the table has no metatable, else null (the general path decides).
inline const TValue *rawget_fast(Table *h, const TValue *key) {
  const TValue *res;
  if (ttisnumber(key)) res = luaH_getnum(h, nvalue(key));
  else if (ttisstring(key)) res = luaH_getstr(h, rawtsvalue(key));
  else res = luaH_get(h, key);
  if (!ttisnil(res) || h->metatable == nullptr) return res;
  return nullptr;
}

// t[key] for a string key, following "__index" while it is a table: the
// way from an object to its class and on to the class's base. Null when a
// function metamethod or a value that is not a table must decide (the
// general path then starts over; these lookups change nothing but what
// the metatables' flags cache).
inline const TValue *index_chain_str(lua_State *L, Table *h, const TValue *key) {
  const uint64_t keyword = key->w; // the same key at every level
  const unsigned hash = rawtsvalue(key)->hash;
  for (int loop = 0; loop < MAXTAGLOOP; loop++) {
    const TValue *res = luaH_findstr(h, keyword, hash);
    if (!ttisnil(res)) [[likely]] return res;
    Table *mt = h->metatable;
    if (mt == nullptr) return res;
    if (mt->flags & TFLAG_INDEXSELF) { // a class: go on to it
      h = mt;
      continue;
    }
    const TValue *tm = fasttm(L, mt, TM_INDEX);
    if (tm == nullptr) return res;
    if (!ttistable(tm)) return nullptr;
    h = hvalue(tm);
    if (h == mt) mt->flags = static_cast<lu_byte>(mt->flags | TFLAG_INDEXSELF);
  }
  return nullptr; // the general path reports the loop
}

// Reads t[key] for a table register as the general path would, as far as
// tables alone decide it; else null.
inline const TValue *index_fast(lua_State *L, Table *h, const TValue *key) {
  if (ttisnumber(key)) {
    const TValue *res = luaH_getnum(h, nvalue(key));
    return !ttisnil(res) || h->metatable == nullptr ? res : nullptr;
  }
  if (ttisstring(key)) return index_chain_str(L, h, key);
  return rawget_fast(h, key);
}

// Takes n from the count hook's countdown; true when it is spent. Calls
// and jumps back run this, so on x86-64 it is one subtraction in memory
// whose flags decide (compilers otherwise load, subtract, store and test).
inline bool countdown_spent(lua_State *L, int n) {
#if defined(__GNUC__) && defined(__x86_64__)
  bool spent;
  asm("subl %2, %0" : "+m"(L->hookcount), "=@ccle"(spent) : "ri"(n));
  return spent;
#else
  return (L->hookcount -= n) <= 0;
#endif
}

// Notes the closure and constants of the script frame ci in it, where the
// loop's instructions find them (the loop runs every script frame through
// here or the call fast path).
inline void enter_frame(CallInfo *ci, LClosure *cl) {
  ci->cl = cl;
  ci->k = cl->p->k;
}

// The running function's closure, read from its call record at each use:
// kept in a local, it would be stored on the stack at every call and
// return.
struct RunningClosure {
  lua_State *L;
  LClosure *operator->() const { return L->ci->cl; }
};

// The slot for a store of a string key into a table without metatable:
// the key's own when present (one walk of its chain), else its main
// position when that is free (a constructor filling a fresh table, as in
// {x = x, y = y}), else one luaH_setabsentstr makes.
inline TValue *plain_strslot(lua_State *L, Table *h, const TValue *key, const Instruction *pc) {
  h->flags = 0; // the key may be "__index": forget what the flags cache
  const unsigned hash = rawtsvalue(key)->hash;
  const TValue *found = luaH_findstr(h, key->w, hash);
  if (found != luaO_nilobject()) return const_cast<TValue *>(found);
  Node *mp = &h->node[hash & h->nodemask];
  if (ttisnil(gval(mp)) && mp != &luaH_dummynode_) {
    setobj(L, gkey(mp), key);
    luaC_objbarriert(L, h, gcvalue(key));
    return gval(mp);
  }
  L->savedpc = pc; // the table may grow: memory errors need the position
  return luaH_setabsentstr(L, h, rawtsvalue(key), found);
}

// Register A of instruction i. A is the lowest field of an instruction,
// so this is one zero-extension of its low byte and one address step, on
// every instruction.
inline StkId register_a(StkId base, Instruction i) {
  static_assert(POS_A == 0 && SIZE_A == 8, "register A is the low byte");
  return base + static_cast<uint8_t>(i);
}

} // namespace

// Helpers of the dispatch loop; they read and update its locals (pc, base).
#define RA(i) (base + GETARG_A(i))
#define RB(i) (base + GETARG_B(i))
#define RC(i) (base + GETARG_C(i))
// The running function's constants are read from its call record where an
// instruction needs them: a local carried through the loop would be
// stored on the stack at every call and return.
#define KBASE (L->ci->k)
#define RKB(i) (ISK(GETARG_B(i)) ? KBASE + INDEXK(GETARG_B(i)) : base + GETARG_B(i))
#define RKC(i) (ISK(GETARG_C(i)) ? KBASE + INDEXK(GETARG_C(i)) : base + GETARG_C(i))
#define KBx(i) (KBASE + GETARG_Bx(i))
#define KC(i) (KBASE + INDEXK(GETARG_C(i)))
// Points rb and rc at operands B and C, taking first the case of two
// registers (the forms of a register and a constant have their own
// instructions).
#define rk_operands(i, rb, rc)                                                          \
  {                                                                                     \
    if (((i) & ((Instruction(BITRK) << POS_B) | (Instruction(BITRK) << POS_C))) == 0) { \
      rb = RB(i);                                                                       \
      rc = RC(i);                                                                       \
    } else {                                                                            \
      rb = RKB(i);                                                                      \
      rc = RKC(i);                                                                      \
    }                                                                                   \
  }
// A jump; one back charges the length it goes back to the count hook.
#define dojump(L, pc, i)          \
  {                               \
    int offset_ = (i);            \
    (pc) += offset_;              \
    if (offset_ < 0) charge(-offset_); \
    luai_threadyield(L);          \
  }
// Takes n from the count hook's countdown; a hook that yields leaves the
// script at pc.
#define charge(n)                                  \
  {                                                \
    if (countdown_spent(L, n)) {                   \
      if (run_count_hook(L, pc, pc)) return;       \
      base = L->base;                              \
      disp = dispatch_table(L);                    \
    }                                              \
  }
// Runs x, which may run a hook, a metamethod or the collector: the stack
// may move and the hooks change.
#define Protect(x)              \
  {                             \
    L->savedpc = pc;            \
    {x;}                        \
    base = L->base;             \
    disp = dispatch_table(L);   \
  }
#define arith_op(op, tm)                                          \
  {                                                               \
    TValue *rb, *rc;                                              \
    rk_operands(i, rb, rc);                                       \
    if (ttisnumber(rb) && ttisnumber(rc)) {                       \
      setnvalue(ra, op(nvalue(rb), nvalue(rc)));                  \
    } else                                                        \
      Protect(Arith(L, ra, rb, rc, tm));                          \
  }
// The forms of a register and a number constant: only the register's
// type is in question.
#define arith_k(op, tm)                                           \
  {                                                               \
    TValue *rb = RB(i);                                           \
    TValue *rc = KC(i);                                           \
    if (ttisnumber(rb)) {                                         \
      setnvalue(ra, op(nvalue(rb), nvalue(rc)));                  \
    } else                                                        \
      Protect(Arith(L, ra, rb, rc, tm));                          \
  }
#define divide_op(op, tm)                                         \
  {                                                               \
    TValue *rb = RKB(i);                                          \
    TValue *rc = RKC(i);                                          \
    if (ttisnumber(rb) && ttisnumber(rc) && nvalue(rc) != 0) {    \
      setnvalue(ra, op(nvalue(rb), nvalue(rc)));                  \
    } else                                                        \
      Protect(Arith(L, ra, rb, rc, tm));                          \
  }

// A conditional jump: the jump instruction that follows is taken here
// when cond holds, else skipped.
#define condjump(cond)                      \
  {                                         \
    if (cond) {                             \
      int offset_ = GETARG_sBx(*pc) + 1;    \
      pc += offset_;                        \
      if (offset_ < 0) charge(-offset_);    \
    } else {                                \
      pc++;                                 \
    }                                       \
  }
// A call takes one from the countdown; the call is made again after a
// hook that yields.
#define call_checkpoint()                              \
  {                                                    \
    if (countdown_spent(L, 1)) {                       \
      if (run_count_hook(L, pc, pc - 1)) return;       \
      base = L->base;                                  \
      disp = dispatch_table(L);                        \
      ra = RA(i);                                      \
    }                                                  \
  }

// Fetches the next instruction into i and points ra at its register A.
#if defined(__GNUC__)
#define dispatch_table(L) ((L)->hookmask & LUA_MASKLINE ? tracetab : disptab)
#define vmfetch()               \
  {                             \
    i = *pc++;                  \
    ra = register_a(base, i);   \
  }
#else
#define dispatch_table(L) 0
#define vmfetch()                                   \
  {                                                 \
    i = *pc++;                                      \
    if (L->hookmask & LUA_MASKLINE) {               \
      if (run_line_hook(L, pc)) return;             \
      base = L->base;                               \
    }                                               \
    ra = register_a(base, i);                       \
  }
#endif

// Dispatch: with GCC and Clang each instruction jumps straight to the next
// one's code through a table of label addresses, which the processor
// predicts far better than one shared switch; elsewhere a plain switch.
// No handler may use vmbreak inside a nested switch.
#if defined(__GNUC__)
#define vmdispatch(o) goto *disp[o];
#define vmcase(op) L_##op:
#define vmbreak        \
  {                    \
    vmfetch();         \
    vmdispatch(GET_OPCODE(i)); \
  }
#else
#define vmdispatch(o) switch (o)
#define vmcase(op) case op:
#define vmbreak break
#endif

// GCC would otherwise merge the handlers' identical dispatch tails into
// one shared jump, which costs a jump per instruction and predicts worse;
// and pack a call's stores of two pointers into a vector register through
// the stack, which costs more than the two stores.
#if defined(__GNUC__) && !defined(__clang__)
#define VM_OWN_DISPATCH_TAILS __attribute__((optimize("no-crossjumping", "no-tree-slp-vectorize")))
#else
#define VM_OWN_DISPATCH_TAILS
#endif

// Runs the script frames from the nexeccalls-th from the top of the call
// records (a coroutine resumed after a yield has several) until the
// lowest of them returns or the thread yields.
VM_OWN_DISPATCH_TAILS void luaV_execute(lua_State *L, int nexeccalls) {
#if defined(__GNUC__)
  // One entry per 6-bit opcode value; the compiler produces only the
  // defined ones, the rest do nothing.
  static const void *const disptab[64] = {
      &&L_OP_MOVE,    &&L_OP_LOADK,    &&L_OP_LOADBOOL, &&L_OP_LOADNIL,  &&L_OP_GETUPVAL, &&L_OP_GETGLOBAL,
      &&L_OP_GETTABLE, &&L_OP_SETGLOBAL, &&L_OP_SETUPVAL, &&L_OP_SETTABLE, &&L_OP_NEWTABLE, &&L_OP_SELF,
      &&L_OP_ADD,     &&L_OP_SUB,      &&L_OP_MUL,      &&L_OP_DIV,      &&L_OP_MOD,      &&L_OP_POW,
      &&L_OP_UNM,     &&L_OP_NOT,      &&L_OP_LEN,      &&L_OP_CONCAT,   &&L_OP_JMP,      &&L_OP_EQ,
      &&L_OP_LT,      &&L_OP_LE,       &&L_OP_TEST,     &&L_OP_TESTSET,  &&L_OP_CALL,     &&L_OP_TAILCALL,
      &&L_OP_RETURN,  &&L_OP_FORLOOP,  &&L_OP_FORPREP,  &&L_OP_TFORLOOP, &&L_OP_SETLIST,  &&L_OP_CLOSE,
      &&L_OP_CLOSURE, &&L_OP_BITAND,   &&L_OP_BITOR,    &&L_OP_BITXOR,   &&L_OP_BITSHL,   &&L_OP_BITSHR,
      &&L_OP_BITNOT,  &&L_OP_VARARG,   &&L_OP_ADDK,     &&L_OP_SUBK,     &&L_OP_MULK,     &&L_OP_MODK,
      &&L_OP_EQK,     &&L_OP_LTK,      &&L_OP_LEK,      &&L_BAD,         &&L_BAD,         &&L_BAD,
      &&L_BAD,        &&L_BAD,         &&L_BAD,         &&L_BAD,         &&L_BAD,         &&L_BAD,
      &&L_BAD,        &&L_BAD,         &&L_BAD,         &&L_BAD};
  static_assert(NUM_OPCODES == 51, "the dispatch table lists every opcode in order");
  // With the line hook set, every instruction goes through L_TRACE first.
#define TRACE4 &&L_TRACE, &&L_TRACE, &&L_TRACE, &&L_TRACE
#define TRACE16 TRACE4, TRACE4, TRACE4, TRACE4
  static const void *const tracetab[64] = {TRACE16, TRACE16, TRACE16, TRACE16};
#undef TRACE16
#undef TRACE4
  const void *const *disp;
#else
  int disp = 0; // only the threaded dispatch has a table to choose
  (void)disp;
#endif
  // The running function's closure, read through its call record where an
  // instruction needs it, like the constants.
  RunningClosure cl{L};
  StkId base;
  const Instruction *pc;
  Instruction i;
  StkId ra;
  (L->ci - (nexeccalls - 1))->loopresults = LOOP_ENTRY;
reentry: // entry point
  pc = L->savedpc;
  base = L->base;
  enter_frame(L->ci, toL(clvalue(L->ci->func)));
  disp = dispatch_table(L);
  // main loop of the interpreter
  for (;;) {
    vmfetch();
    vmdispatch(GET_OPCODE(i)) {
    vmcase(OP_MOVE) {
      setobjs2s(L, ra, RB(i));
      vmbreak;
    }
    vmcase(OP_LOADK) {
      setobj2s(L, ra, KBx(i));
      vmbreak;
    }
    vmcase(OP_LOADBOOL) {
      setbvalue(ra, GETARG_B(i));
      if (GETARG_C(i)) pc++; // skip next instruction (if C)
      vmbreak;
    }
    vmcase(OP_LOADNIL) {
      TValue *rb = RB(i);
      do {
        setnilvalue(rb--);
      } while (rb >= ra);
      vmbreak;
    }
    vmcase(OP_GETUPVAL) {
      int b = GETARG_B(i);
      setobj2s(L, ra, cl->upvals()[b]->v);
      vmbreak;
    }
    vmcase(OP_GETGLOBAL) {
      TValue *rb = KBx(i);
      const TValue *res = index_chain_str(L, cl->env, rb);
      if (res != nullptr) {
        setobj2s(L, ra, res);
      } else {
        TValue g;
        sethvalue(L, &g, cl->env);
        Protect(luaV_gettable(L, &g, rb, ra));
      }
      vmbreak;
    }
    vmcase(OP_GETTABLE) {
      TValue *rb = RB(i);
      TValue *rc = RKC(i);
      const TValue *res;
      if (ttistable(rb) && (res = index_fast(L, hvalue(rb), rc)) != nullptr) {
        setobj2s(L, ra, res);
      } else {
        Protect(luaV_gettable(L, rb, rc, ra));
      }
      vmbreak;
    }
    vmcase(OP_SETGLOBAL) {
      TValue *rb = KBx(i);
      Table *env = cl->env;
      TValue *slot;
      if (env->metatable == nullptr && !ttisnil(slot = const_cast<TValue *>(luaH_getstr(env, rawtsvalue(rb))))) {
        env->flags = 0; // the key may be "__index": forget what the flags cache
        setobj2t(L, slot, ra);
        luaC_barriert(L, env, ra);
      } else {
        TValue g;
        sethvalue(L, &g, env);
        Protect(luaV_settable(L, &g, rb, ra));
      }
      vmbreak;
    }
    vmcase(OP_SETUPVAL) {
      UpVal *uv = cl->upvals()[GETARG_B(i)];
      setobj(L, uv->v, ra);
      luaC_barrier(L, uv, ra);
      vmbreak;
    }
    vmcase(OP_SETTABLE) {
      TValue *rb = RKB(i);
      TValue *rc = RKC(i);
      if (ttistable(ra) && hvalue(ra)->metatable == nullptr) {
        // a plain table: no metamethod can be asked
        Table *h = hvalue(ra);
        TValue *slot;
        unsigned idx;
        if (ttisnumber(rb) && (idx = static_cast<unsigned>(nvalue(rb)) - 1u) < static_cast<unsigned>(h->sizearray)) {
          slot = &h->array[idx];
        } else if (ttisstring(rb)) {
          slot = plain_strslot(L, h, rb, pc);
        } else {
          L->savedpc = pc; // a nil key is an error
          slot = luaH_set(L, h, rb);
        }
        setobj2t(L, slot, rc);
        luaC_barriert(L, h, rc);
      } else {
        Protect(luaV_settable(L, ra, rb, rc));
      }
      vmbreak;
    }
    vmcase(OP_NEWTABLE) {
      int b = GETARG_B(i);
      int c = GETARG_C(i);
      // sizes below 8 stand for themselves in the byte encoding
      sethvalue(L, ra, luaH_new(L, b < 8 ? b : luaO_fb2int(b), c < 8 ? c : luaO_fb2int(c)));
      Protect(luaC_checkGC(L));
      vmbreak;
    }
    vmcase(OP_SELF) {
      StkId rb = RB(i);
      TValue *rc = RKC(i);
      setobjs2s(L, ra + 1, rb);
      const TValue *res;
      // a method name is a string constant: test for it before a number key
      if (ttistable(rb) &&
          (res = ttisstring(rc) ? index_chain_str(L, hvalue(rb), rc) : index_fast(L, hvalue(rb), rc)) !=
              nullptr) {
        setobj2s(L, ra, res);
      } else {
        Protect(luaV_gettable(L, rb, rc, ra));
      }
      vmbreak;
    }
    vmcase(OP_ADD) {
      arith_op(luai_numadd, TM_ADD);
      vmbreak;
    }
    vmcase(OP_SUB) {
      arith_op(luai_numsub, TM_SUB);
      vmbreak;
    }
    vmcase(OP_MUL) {
      arith_op(luai_nummul, TM_MUL);
      vmbreak;
    }
    vmcase(OP_DIV) {
      divide_op(luai_numdiv, TM_DIV);
      vmbreak;
    }
    vmcase(OP_MOD) {
      divide_op(luai_nummod, TM_MOD);
      vmbreak;
    }
    vmcase(OP_POW) {
      arith_op(luai_numpow, TM_POW);
      vmbreak;
    }
    vmcase(OP_UNM) {
      TValue *rb = RB(i);
      if (ttisnumber(rb)) {
        setnvalue(ra, luai_numunm(nvalue(rb)));
      } else {
        Protect(Arith(L, ra, rb, rb, TM_UNM));
      }
      vmbreak;
    }
    vmcase(OP_NOT) {
      int res = l_isfalse(RB(i)); // next assignment may change this value
      setbvalue(ra, res);
      vmbreak;
    }
    vmcase(OP_LEN) {
      const TValue *rb = RB(i);
      if (ttistable(rb)) {
        setnvalue(ra, luaH_getn(hvalue(rb)));
      } else if (ttisstring(rb)) {
        setnvalue(ra, static_cast<lua_Number>(tsvalue(rb)->len));
      } else { // try metamethod
        Protect(if (!call_binTM(L, rb, luaO_nilobject(), ra, TM_LEN)) luaG_typeerror(L, rb, "get length of");)
      }
      vmbreak;
    }
    vmcase(OP_CONCAT) {
      int b = GETARG_B(i);
      int c = GETARG_C(i);
      Protect(luaV_concat(L, c - b + 1, c); luaC_checkGC(L));
      setobjs2s(L, RA(i), base + b);
      vmbreak;
    }
    vmcase(OP_JMP) {
      dojump(L, pc, GETARG_sBx(i));
      vmbreak;
    }
    vmcase(OP_EQ) {
      TValue *rb, *rc;
      rk_operands(i, rb, rc);
      if (ttisnumber(rb) && ttisnumber(rc)) {
        condjump((nvalue(rb) == nvalue(rc)) == (GETARG_A(i) != 0));
      } else {
        int res;
        Protect(res = equalobj(L, rb, rc));
        condjump(res == (GETARG_A(i) != 0));
      }
      vmbreak;
    }
    vmcase(OP_LT) {
      TValue *rb, *rc;
      rk_operands(i, rb, rc);
      if (ttisnumber(rb) && ttisnumber(rc)) {
        condjump((nvalue(rb) < nvalue(rc)) == (GETARG_A(i) != 0));
      } else {
        int res;
        Protect(res = luaV_lessthan(L, rb, rc));
        condjump(res == GETARG_A(i));
      }
      vmbreak;
    }
    vmcase(OP_LE) {
      TValue *rb, *rc;
      rk_operands(i, rb, rc);
      if (ttisnumber(rb) && ttisnumber(rc)) {
        condjump((nvalue(rb) <= nvalue(rc)) == (GETARG_A(i) != 0));
      } else {
        int res;
        Protect(res = lessequal(L, rb, rc));
        condjump(res == GETARG_A(i));
      }
      vmbreak;
    }
    vmcase(OP_TEST) {
      condjump(l_isfalse(ra) != GETARG_C(i));
      vmbreak;
    }
    vmcase(OP_TESTSET) {
      TValue *rb = RB(i);
      int jump = l_isfalse(rb) != GETARG_C(i);
      if (jump) setobjs2s(L, ra, rb);
      condjump(jump);
      vmbreak;
    }
    vmcase(OP_CALL) {
      call_checkpoint();
      int b = GETARG_B(i);
      int nresults = GETARG_C(i) - 1;
      if (ttisfunction(ra) && !clvalue(ra)->isC) {
        // A script function that is not vararg, with no call hook and room
        // enough: its frame is set up here and the loop goes straight on
        // into it, the state kept in the loop's locals. Its registers above
        // the arguments are not cleared: the compiler sets every local and
        // temporary before reading it, and the collector keeps the slots
        // above the stack's top free of freed objects.
        LClosure *ncl = toL(clvalue(ra));
        Proto *p = ncl->p;
        StkId nbase = ra + 1;
        StkId frametop = nbase + p->maxstacksize;
        CallInfo *ci = L->ci;
        if (!p->is_vararg && frametop < L->stack_last && ci != L->end_ci && !(L->hookmask & LUA_MASKCALL)) {
          if (b - 1 < p->numparams) fill_missing_args(b != 0 ? ra + b : L->top, nbase + p->numparams);
          ci->savedpc = pc;
          ++ci;
          L->ci = ci;
          ci->func = ra;
          ci->base = nbase;
          ci->top = frametop;
          ci->nresults = nresults;
          ci->tailcalls = 0;
          ci->loopresults = nresults;
          L->top = frametop;
          L->base = base = nbase;
          enter_frame(ci, ncl);
          pc = p->code;
          L->savedpc = pc; // the line hook compares with the last position
          vmbreak;
        }
      }
      if (b != 0) L->top = ra + b; // else previous instruction set top
      L->savedpc = pc;
      if (ttisfunction(ra) && clvalue(ra)->isC) {
        int called = fast_hostcall(L, ra, nresults);
        if (called == HOST_YIELDED) return;
        if (called == HOST_CALLED) {
          if (nresults >= 0) L->top = L->ci->top;
          base = L->base;
          disp = dispatch_table(L);
          vmbreak;
        }
      }
      int status = luaD_precall(L, ra, nresults);
      if (status == PCRLUA) goto reentry; // restart luaV_execute over new script function
      if (status != PCRC) return; // yield
      // it was a host function (`precall' called it); adjust results
      if (nresults >= 0) L->top = L->ci->top;
      base = L->base;
      disp = dispatch_table(L);
      vmbreak;
    }
    vmcase(OP_TAILCALL) {
      call_checkpoint();
      int b = GETARG_B(i);
      if (b != 0) L->top = ra + b; // else previous instruction set top
      L->savedpc = pc;
      if (ttisfunction(ra) && !clvalue(ra)->isC && fast_tailcall(L, ra)) {
        base = L->base; // run the callee from its start
        enter_frame(L->ci, toL(clvalue(L->ci->func)));
        pc = L->savedpc;
        vmbreak;
      }
      if (ttisfunction(ra) && clvalue(ra)->isC) {
        int called = fast_hostcall(L, ra, LUA_MULTRET);
        if (called == HOST_YIELDED) return;
        if (called == HOST_CALLED) {
          base = L->base;
          disp = dispatch_table(L);
          vmbreak;
        }
      }
      int status = luaD_precall(L, ra, LUA_MULTRET);
      if (status == PCRLUA) {
        // tail call: put new frame in place of previous one
        CallInfo *ci = L->ci - 1; // previous frame
        StkId func = ci->func;
        StkId pfunc = (ci + 1)->func; // previous function index
        if (L->openupval) luaF_close(L, ci->base);
        L->base = ci->base = ci->func + ((ci + 1)->base - pfunc);
        int aux;
        for (aux = 0; pfunc + aux < L->top; aux++) // move frame down
          setobjs2s(L, func + aux, pfunc + aux);
        ci->top = L->top = func + aux; // correct top
        ci->savedpc = L->savedpc;
        ci->tailcalls++; // one more call lost
        L->ci--;         // remove new frame
        goto reentry;
      }
      if (status != PCRC) return; // yield
      // it was a host function (`precall' called it)
      base = L->base;
      disp = dispatch_table(L);
      vmbreak;
    }
    vmcase(OP_RETURN) {
      int b = GETARG_B(i);
      CallInfo *ci = L->ci;
      if (b == 2 && ci->loopresults == 1 && !(L->hookmask & LUA_MASKRET) &&
          (L->openupval == nullptr || gco2uv(L->openupval)->v < base)) {
        // One value into one wanted, back into the calling script function
        // with no upvalue to close and no hook to run: the caller's state
        // goes straight into the locals.
        copy_slot(L, ci->func, ra);
        --ci;
        L->ci = ci;
        L->base = base = ci->base;
        L->top = ci->top;
        pc = ci->savedpc;
        L->savedpc = pc;
        vmbreak;
      }
      if (b != 0) L->top = ra + b - 1;
      // close the upvalues of this frame (open ones are sorted by slot)
      if (L->openupval != nullptr && gco2uv(L->openupval)->v >= base) luaF_close(L, base);
      L->savedpc = pc;
      if (!(L->hookmask & LUA_MASKRET) && ci->loopresults != LOOP_ENTRY) {
        // back into the calling script function, its state straight into
        // the locals (no hook can have changed meanwhile)
        bool fixed = fast_poscall(L, ra) != 0;
        ci = L->ci;
        if (fixed) L->top = ci->top;
        base = L->base;
        pc = L->savedpc;
        vmbreak;
      }
      bool leave = ci->loopresults == LOOP_ENTRY;
      b = (L->hookmask & LUA_MASKRET) ? luaD_poscall(L, ra) : fast_poscall(L, ra);
      if (leave) return; // the caller is not run by this loop
      // else continue the calling script function
      if (b) L->top = L->ci->top;
      goto reentry;
    }
    vmcase(OP_FORLOOP) {
      // The next index is computed without wrap-around, so a loop whose
      // index would pass the largest (or smallest) number stops there.
      lua_Number step = nvalue(ra + 2);
      int64_t idx = static_cast<int64_t>(nvalue(ra)) + step;
      lua_Number limit = nvalue(ra + 1);
      if (step > 0 ? idx <= limit : idx >= limit) {
        setnvalue(ra, static_cast<lua_Number>(idx)); // update internal index...
        setnvalue(ra + 3, static_cast<lua_Number>(idx)); // ...and external index
        int back = -GETARG_sBx(i); // always a jump back
        pc -= back;
        charge(back);
      }
      vmbreak;
    }
    vmcase(OP_FORPREP) {
      const TValue *init = ra;
      const TValue *plimit = ra + 1;
      const TValue *pstep = ra + 2;
      L->savedpc = pc; // next steps may throw errors
      if (!tonumber(init, ra)) luaG_runerror(L, "'for' initial value must be a number");
      else if (!tonumber(plimit, ra + 1)) luaG_runerror(L, "'for' limit must be a number");
      else if (!tonumber(pstep, ra + 2)) luaG_runerror(L, "'for' step must be a number");
      // Values converted from strings are stored back in place.
      setnvalue(ra, nvalue(init));
      setnvalue(ra + 1, nvalue(plimit));
      setnvalue(ra + 2, nvalue(pstep));
      // The first test is made here: the body starts right after this
      // instruction; a loop that runs no iteration skips past its FORLOOP.
      lua_Number first = nvalue(ra);
      lua_Number limit = nvalue(ra + 1);
      if (nvalue(ra + 2) > 0 ? first <= limit : first >= limit) {
        setnvalue(ra + 3, first);
      } else {
        dojump(L, pc, GETARG_sBx(i) + 1);
      }
      vmbreak;
    }
    vmcase(OP_TFORLOOP) {
      StkId cb = ra + 3; // call base
      setobjs2s(L, cb + 2, ra + 2);
      setobjs2s(L, cb + 1, ra + 1);
      setobjs2s(L, cb, ra);
      L->top = cb + 3; // func. + 2 args (state and index)
      Protect(luaD_call(L, cb, GETARG_C(i)));
      L->top = L->ci->top;
      cb = RA(i) + 3; // previous call may change the stack
      int more = !ttisnil(cb); // continue loop?
      if (more) setobjs2s(L, cb - 1, cb); // save control variable
      condjump(more); // jump back
      vmbreak;
    }
    vmcase(OP_SETLIST) {
      int n = GETARG_B(i);
      int c = GETARG_C(i);
      if (n == 0) {
        n = static_cast<int>(L->top - ra) - 1;
        L->top = L->ci->top;
      }
      if (c == 0) c = static_cast<int>(*pc++);
      if (ttistable(ra)) { // always, with our own compiler
        Table *h = hvalue(ra);
        int last = ((c - 1) * LFIELDS_PER_FLUSH) + n;
        if (last > h->sizearray) luaH_resizearray(L, h, last); // needs more space? pre-alloc it at once
        for (; n > 0; n--) {
          TValue *val = ra + n;
          setobj2t(L, luaH_setnum(L, h, last--), val);
          luaC_barriert(L, h, val);
        }
      }
      vmbreak;
    }
    vmcase(OP_CLOSE) {
      luaF_close(L, ra);
      vmbreak;
    }
    vmcase(OP_CLOSURE) {
      Proto *p = cl->p->p[GETARG_Bx(i)];
      int nup = p->nups;
      Closure *ncl = luaF_newLclosure(L, nup, cl->env);
      toL(ncl)->p = p;
      for (int j = 0; j < nup; j++, pc++) {
        if (GET_OPCODE(*pc) == OP_GETUPVAL) toL(ncl)->upvals()[j] = cl->upvals()[GETARG_B(*pc)];
        else toL(ncl)->upvals()[j] = luaF_findupval(L, base + GETARG_B(*pc)); // OP_MOVE
      }
      setclvalue(L, ra, ncl);
      Protect(luaC_checkGC(L));
      vmbreak;
    }
    vmcase(OP_BITAND) {
      arith_op(luai_numband, TM_AND);
      vmbreak;
    }
    vmcase(OP_BITOR) {
      arith_op(luai_numbor, TM_OR);
      vmbreak;
    }
    vmcase(OP_BITXOR) {
      arith_op(luai_numbxor, TM_XOR);
      vmbreak;
    }
    vmcase(OP_BITSHL) {
      arith_op(luai_numshl, TM_SHL);
      vmbreak;
    }
    vmcase(OP_BITSHR) {
      arith_op(luai_numshr, TM_SHR);
      vmbreak;
    }
    vmcase(OP_BITNOT) {
      TValue *rb = RB(i);
      if (ttisnumber(rb)) {
        setnvalue(ra, luai_numbnot(nvalue(rb)));
      } else {
        Protect(Arith(L, ra, rb, rb, TM_NOT));
      }
      vmbreak;
    }
    vmcase(OP_VARARG) {
      int b = GETARG_B(i) - 1;
      CallInfo *ci = L->ci;
      int n = static_cast<int>(ci->base - ci->func) - cl->p->numparams - 1;
      if (b == LUA_MULTRET) {
        Protect(luaD_checkstack(L, n));
        ra = RA(i); // previous call may change the stack
        b = n;
        L->top = ra + n;
      }
      for (int j = 0; j < b; j++) {
        if (j < n) setobjs2s(L, ra + j, ci->base - n + j);
        else setnilvalue(ra + j);
      }
      vmbreak;
    }
    vmcase(OP_ADDK) {
      arith_k(luai_numadd, TM_ADD);
      vmbreak;
    }
    vmcase(OP_SUBK) {
      arith_k(luai_numsub, TM_SUB);
      vmbreak;
    }
    vmcase(OP_MULK) {
      arith_k(luai_nummul, TM_MUL);
      vmbreak;
    }
    vmcase(OP_MODK) {
      TValue *rb = RB(i);
      TValue *rc = KC(i);
      if (ttisnumber(rb) && nvalue(rc) != 0) {
        setnvalue(ra, luai_nummod(nvalue(rb), nvalue(rc)));
      } else {
        Protect(Arith(L, ra, rb, rc, TM_MOD));
      }
      vmbreak;
    }
    vmcase(OP_EQK) {
      TValue *rb = RB(i);
      TValue *rc = KC(i);
      if (ttisnumber(rb)) {
        condjump((nvalue(rb) == nvalue(rc)) == (GETARG_A(i) != 0));
      } else {
        int res;
        Protect(res = equalobj(L, rb, rc));
        condjump(res == (GETARG_A(i) != 0));
      }
      vmbreak;
    }
    vmcase(OP_LTK) {
      TValue *rb = RB(i);
      TValue *rc = KC(i);
      if (ttisnumber(rb)) {
        condjump((nvalue(rb) < nvalue(rc)) == (GETARG_A(i) != 0));
      } else {
        int res;
        Protect(res = luaV_lessthan(L, rb, rc));
        condjump(res == GETARG_A(i));
      }
      vmbreak;
    }
    vmcase(OP_LEK) {
      TValue *rb = RB(i);
      TValue *rc = KC(i);
      if (ttisnumber(rb)) {
        condjump((nvalue(rb) <= nvalue(rc)) == (GETARG_A(i) != 0));
      } else {
        int res;
        Protect(res = lessequal(L, rb, rc));
        condjump(res == GETARG_A(i));
      }
      vmbreak;
    }
#if defined(__GNUC__)
    L_BAD:
      vmbreak;
    L_TRACE:
      if (run_line_hook(L, pc)) return;
      base = L->base;
      disp = dispatch_table(L); // the hook may have changed the hooks
      ra = register_a(base, i);
      goto *disptab[GET_OPCODE(i)];
#endif
    }
  }
}
