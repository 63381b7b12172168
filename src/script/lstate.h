// The interpreter state: the global state shared by all threads, and each
// thread's stack and call records.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lobject.h"
#include "ltm.h"
#include "lzio.h"

struct LuaException; // private unwinding record of ldo

// Stack and call-record sizes.
inline constexpr int EXTRA_STACK = 5; // slots above top for metamethod calls
inline constexpr int BASIC_CI_SIZE = 8;
inline constexpr int BASIC_STACK_SIZE = 2 * LUA_MINSTACK;

struct stringtable {
  GCObject **hash;
  lu_int32 nuse; // number of elements
  int size;
};

// Record of one active function call.
struct CallInfo {
  StkId base; // base for this function
  StkId func; // function index in the stack
  StkId top;  // top for this function
  const Instruction *savedpc;
  // The number of results expected from this function, for a frame whose
  // return goes on in the interpreter loop with its caller; LOOP_ENTRY for
  // the frame the loop was started for, whose return leaves the loop. One
  // compare tells a return of one value into a script caller that wants
  // one. Next to tailcalls, so a new frame sets both in one store.
  int loopresults;
  int tailcalls; // number of tail calls lost under this entry
  int nresults;  // expected number of results from this function
  // A script function's closure and constants, set by the interpreter
  // loop when it starts running the frame: its instructions take them
  // from here instead of through the function slot and prototype.
  LClosure *cl;
  TValue *k;
};

// CallInfo::loopresults of the frame an interpreter loop was started for.
inline constexpr int LOOP_ENTRY = -1000;

// Sets a frame's loopresults and clears its tail calls in one store: a
// call made in the interpreter loop is bound by its stores.
inline void set_loopresults_no_tailcalls(CallInfo *ci, int nresults) {
  static_assert(offsetof(CallInfo, tailcalls) == offsetof(CallInfo, loopresults) + sizeof(int) &&
                    offsetof(CallInfo, loopresults) % sizeof(uint64_t) == 0,
                "loopresults and tailcalls share one aligned word");
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t both = static_cast<uint32_t>(nresults); // loopresults is the low half
    std::memcpy(reinterpret_cast<char *>(ci) + offsetof(CallInfo, loopresults), &both, sizeof both);
  } else {
    ci->loopresults = nresults;
    ci->tailcalls = 0;
  }
}

// Shared by all threads of a state.
struct global_State {
  stringtable strt;
  lua_Alloc frealloc;
  void *ud;
  lu_byte currentwhite;
  lu_byte gcstate;
  int sweepstrgc;      // position of sweep in the string table
  GCObject *rootgc;    // list of all collectable objects
  GCObject **sweepgc;  // position of sweep in rootgc
  GCObject *gray;      // list of gray objects
  GCObject *grayagain; // objects to be traversed atomically
  GCObject *weak;      // list of weak tables (to be cleared)
  GCObject *tmudata;   // last element of list of userdata to be finalized
  Mbuffer buff;        // temporary buffer for string concatenation
  lu_mem GCthreshold;
  lu_mem totalbytes; // number of bytes currently allocated
  lu_mem estimate;   // estimate of bytes actually in use
  lu_mem gcdept;     // how much the collector is behind
  int gcpause;       // size of pause between successive collections
  int gcstepmul;     // collector granularity
  lua_CFunction panic;
  TValue l_registry;
  lua_State *mainthread;
  lua_State *running; // thread whose code runs now (for resume depth)
  UpVal uvhead; // head of the double-linked list of open upvalues
  Table *mt[NUM_TAGS]; // metatables of the basic types
  TString *tmname[TM_N]; // event names
  // Host functions allowed behind "__strhook" light userdata.
  const lua_StrHook **strhooks;
  int nstrhooks;
  int sizestrhooks;
};

// A thread.
struct lua_State : GCObject {
  lu_byte status;
  StkId top;  // first free slot in the stack
  StkId base; // base of current function
  global_State *l_G;
  CallInfo *ci; // call info for current function
  const Instruction *savedpc; // saved pc of current function
  StkId stack_last; // last free slot in the stack
  StkId stack;      // stack base
  CallInfo *end_ci; // points after end of ci array
  CallInfo *base_ci; // array of CallInfo's
  int stacksize;
  int size_ci; // size of array base_ci
  unsigned short nCcalls;    // number of nested host calls
  unsigned short baseCcalls; // nested host calls when resuming coroutine
  lu_byte hookmask;
  lu_byte allowhook;
  int basehookcount;
  int hookcount;
  lua_Hook hook;
  TValue l_gt; // table of globals
  TValue env;  // temporary place for environments
  GCObject *openupval; // list of open upvalues in this stack
  GCObject *gclist;
  LuaException *errorJmp; // current error recovery point
  ptrdiff_t errfunc;      // current error handling function (stack index)
};

inline global_State *G(lua_State *L) { return L->l_G; }
inline TValue *registry(lua_State *L) { return &G(L)->l_registry; }
inline TValue *gt(lua_State *L) { return &L->l_gt; }

inline lua_State *gco2th(GCObject *o) { return static_cast<lua_State *>(o); }
inline lua_State *thvalue(const TValue *o) { return gco2th(gcvalue(o)); }
inline void setthvalue(lua_State *, TValue *o, lua_State *x) { setgcovalue(o, x, LUA_TTHREAD); }

inline Closure *curr_func(lua_State *L) { return clvalue(L->ci->func); }
inline Closure *ci_func(CallInfo *ci) { return clvalue(ci->func); }
inline bool f_isLua(CallInfo *ci) { return !ci_func(ci)->isC; }
inline bool isLua(CallInfo *ci) { return ttisfunction(ci->func) && f_isLua(ci); }

// Metamethod lookup with the absent-event cache of metatables.
inline const TValue *gfasttm(global_State *g, Table *et, TMS e) {
  if (et == nullptr) return nullptr;
  if (et->flags & (1u << e)) return nullptr;
  return luaT_gettm(et, e, g->tmname[e]);
}
inline const TValue *fasttm(lua_State *L, Table *et, TMS e) { return gfasttm(G(L), et, e); }

void luaE_freethread(lua_State *L, lua_State *L1);
lua_State *luaE_newthread(lua_State *L);
