// Tagged values and the garbage-collected object records of the
// interpreter, plus the integer arithmetic every module shares.
#pragma once

#include <bit>
#include <cassert>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "llimits.h"
#include "lua.h"

// Tags beyond the public types: internal collectable objects.
inline constexpr int LAST_TAG = LUA_TTHREAD;
inline constexpr int NUM_TAGS = LAST_TAG + 1;
inline constexpr int LUA_TPROTO = LAST_TAG + 1;
inline constexpr int LUA_TUPVAL = LAST_TAG + 2;
inline constexpr int LUA_TDEADKEY = LAST_TAG + 3;

// Common header of every collectable object: link in its collector list,
// type tag and colour bits.
struct GCObject {
  GCObject *next;
  lu_byte tt;
  lu_byte marked;
  // Declared (yet trivial) so that records deriving from this header may
  // place their first small fields in its tail padding: a string header
  // then takes 24 bytes instead of 32.
  GCObject() = default;
};

struct TString;
struct Udata;
struct Table;
struct Proto;
struct UpVal;
struct Closure;
struct CClosure;
struct LClosure;

// A tagged value in one 64-bit word: the type tag in the top 16 bits, the
// payload below it. Numbers and booleans keep their 32 bits in the low
// half; pointers (collectable objects and light userdata) take the low 48
// bits, which hold every user-space address of the hosts we run on. nil is
// the all-zero word and nothing else, so zeroed memory reads as nil and two
// values are raw-equal exactly when their words are.
struct TValue {
  uint64_t w;
};
static_assert(sizeof(TValue) == 8, "a tagged value is one 64-bit word");
static_assert(sizeof(void *) <= 8, "pointers must fit a tagged value");

inline constexpr int TValue_TAG_SHIFT = 48;
inline constexpr uint64_t TValue_PAYLOAD = (uint64_t{1} << TValue_TAG_SHIFT) - 1;
// The word of tag tt with an all-zero payload.
inline constexpr uint64_t tagword(int tt) { return static_cast<uint64_t>(tt) << TValue_TAG_SHIFT; }

using StkId = TValue *; // index into a stack

// ---------------------------------------------------------------------------
// Collectable records

struct TString : GCObject {
  lu_byte reserved; // reserved-word index (lexer), 0 for ordinary strings
  unsigned int hash;
  size_t len;
  // the characters follow, NUL-terminated
};
static_assert(sizeof(TString) == 24 || sizeof(void *) != 8, "string header should fill the collectable header's padding");

inline char *getstr(TString *ts) { return reinterpret_cast<char *>(ts + 1); }
inline const char *getstr(const TString *ts) { return reinterpret_cast<const char *>(ts + 1); }

struct alignas(L_Umaxalign) Udata : GCObject {
  Table *metatable;
  Table *env;
  size_t len;
  // the payload follows
};

inline void *udata_payload(Udata *u) { return u + 1; }
inline Udata *udata_from_payload(void *p) { return static_cast<Udata *>(p) - 1; }

struct LocVar {
  TString *varname;
  int startpc; // first point where variable is active
  int endpc;   // first point where variable is dead
};

// Flags of Proto::is_vararg. Vararg functions get no implicit "arg" table.
inline constexpr lu_byte VARARG_HASARG = 1;
inline constexpr lu_byte VARARG_ISVARARG = 2;
inline constexpr lu_byte VARARG_NEEDSARG = 4;

// Function prototype: the compiled form of a function.
struct Proto : GCObject {
  TValue *k; // constants used by the function
  Instruction *code;
  Proto **p;     // functions defined inside the function
  int *lineinfo; // map from instructions to source lines
  LocVar *locvars;
  TString **upvalues; // upvalue names
  TString *source;
  int sizeupvalues;
  int sizek;
  int sizecode;
  int sizelineinfo;
  int sizep;
  int sizelocvars;
  int linedefined;
  int lastlinedefined;
  GCObject *gclist;
  lu_byte nups; // number of upvalues
  lu_byte numparams;
  lu_byte is_vararg;
  lu_byte maxstacksize;
};

struct UpVal : GCObject {
  TValue *v; // points to the stack slot or to its own value
  union {
    TValue value; // the value (when closed)
    struct {      // double linked list (when open)
      UpVal *prev;
      UpVal *next;
    } l;
  } u;
};

// Closures: a host closure keeps its upvalues as values, a script closure
// as UpVal records. The upvalue array follows the record.
struct Closure : GCObject {
  lu_byte isC;
  lu_byte nupvalues;
  GCObject *gclist;
  Table *env;
};

struct CClosure : Closure {
  lua_CFunction f;
  TValue *upvalue() { return reinterpret_cast<TValue *>(this + 1); }
};

struct LClosure : Closure {
  Proto *p;
  UpVal **upvals() { return reinterpret_cast<UpVal **>(this + 1); }
};

inline CClosure *toC(Closure *cl) { return static_cast<CClosure *>(cl); }
inline LClosure *toL(Closure *cl) { return static_cast<LClosure *>(cl); }

// Tables

struct Node {
  TValue i_val;
  TValue i_key;
  Node *next; // collision chain
};

struct Table : GCObject {
  lu_byte flags;     // what is known of it as a metatable (ltable.h)
  lu_byte lsizenode; // log2 of the size of the node array
  int sizearray;     // size of the array part
  Table *metatable;
  TValue *array; // array part
  Node *node;
  unsigned nodemask; // sizenode - 1: a key's hash masked is its main position
  int lastfree;      // every free position is below this index
  GCObject *gclist;
};

// Size of the node array of a table and its hashing modulus.
inline int twoto(int x) { return 1 << x; }
inline int sizenode(const Table *t) { return twoto(t->lsizenode); }

// ---------------------------------------------------------------------------
// Casts between the collectable header and the records

inline TString *gco2ts(GCObject *o) { return static_cast<TString *>(o); }
inline Udata *gco2u(GCObject *o) { return static_cast<Udata *>(o); }
inline Closure *gco2cl(GCObject *o) { return static_cast<Closure *>(o); }
inline Table *gco2h(GCObject *o) { return static_cast<Table *>(o); }
inline Proto *gco2p(GCObject *o) { return static_cast<Proto *>(o); }
inline UpVal *gco2uv(GCObject *o) { return static_cast<UpVal *>(o); }
inline GCObject *obj2gco(GCObject *o) { return o; }

// ---------------------------------------------------------------------------
// Tests, readers and writers of tagged values

// The tag and the upper half are read from memory on their own, so that a
// test is one comparison of memory with a constant.
inline constexpr bool TValue_LITTLE = std::endian::native == std::endian::little;
inline int ttype(const TValue *o) {
  uint16_t tag;
  std::memcpy(&tag, reinterpret_cast<const char *>(o) + (TValue_LITTLE ? 6 : 0), sizeof tag);
  return tag;
}
// The upper 32 bits: the tag alone for a number or boolean, whose payload
// keeps to the lower half.
inline uint32_t tvalue_high(const TValue *o) {
  uint32_t h;
  std::memcpy(&h, reinterpret_cast<const char *>(o) + (TValue_LITTLE ? 4 : 0), sizeof h);
  return h;
}
inline bool ttisnil(const TValue *o) { return o->w == 0; }
inline bool ttisnumber(const TValue *o) { return tvalue_high(o) == (LUA_TNUMBER << (TValue_TAG_SHIFT - 32)); }
inline bool ttisstring(const TValue *o) { return ttype(o) == LUA_TSTRING; }
inline bool ttistable(const TValue *o) { return ttype(o) == LUA_TTABLE; }
inline bool ttisfunction(const TValue *o) { return ttype(o) == LUA_TFUNCTION; }
inline bool ttisboolean(const TValue *o) { return tvalue_high(o) == (LUA_TBOOLEAN << (TValue_TAG_SHIFT - 32)); }
inline bool ttisuserdata(const TValue *o) { return ttype(o) == LUA_TUSERDATA; }
inline bool ttisthread(const TValue *o) { return ttype(o) == LUA_TTHREAD; }
inline bool ttislightuserdata(const TValue *o) { return ttype(o) == LUA_TLIGHTUSERDATA; }
inline bool iscollectable(const TValue *o) { return o->w >= tagword(LUA_TSTRING); }

inline GCObject *gcvalue(const TValue *o) {
  return reinterpret_cast<GCObject *>(static_cast<uintptr_t>(o->w & TValue_PAYLOAD));
}
// Light userdata come back sign-extended from bit 47, so that addresses of
// the upper half (where a host keeps them) survive too.
inline void *pvalue(const TValue *o) {
  return reinterpret_cast<void *>(
      static_cast<intptr_t>(static_cast<int64_t>(o->w << (64 - TValue_TAG_SHIFT)) >> (64 - TValue_TAG_SHIFT)));
}
inline lua_Number nvalue(const TValue *o) { return static_cast<lua_Number>(static_cast<uint32_t>(o->w)); }
inline TString *rawtsvalue(const TValue *o) { return gco2ts(gcvalue(o)); }
inline TString *tsvalue(const TValue *o) { return gco2ts(gcvalue(o)); }
inline const char *svalue(const TValue *o) { return getstr(rawtsvalue(o)); }
inline Udata *rawuvalue(const TValue *o) { return gco2u(gcvalue(o)); }
inline Udata *uvalue(const TValue *o) { return gco2u(gcvalue(o)); }
inline Closure *clvalue(const TValue *o) { return gco2cl(gcvalue(o)); }
inline Table *hvalue(const TValue *o) { return gco2h(gcvalue(o)); }
inline int bvalue(const TValue *o) { return static_cast<int>(static_cast<uint32_t>(o->w)); }

// nil (the zero word) and false (the boolean tag over a zero payload) are
// the two words left zero once the boolean tag bit is cleared.
inline bool l_isfalse(const TValue *o) { return (o->w & ~tagword(LUA_TBOOLEAN)) == 0; }

inline void setnilvalue(TValue *o) { o->w = 0; }
inline void setnvalue(TValue *o, lua_Number x) { o->w = tagword(LUA_TNUMBER) | static_cast<uint32_t>(x); }
// Whether p survives a round trip through a light userdata (always true of
// the addresses a process gets on the hosts we run on).
inline bool lightuserdata_fits(const void *p) {
  const auto a = static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
  return (a >> (TValue_TAG_SHIFT - 1)) == 0 || (a >> (TValue_TAG_SHIFT - 1)) == -1;
}
inline void setpvalue(TValue *o, void *x) {
  assert(lightuserdata_fits(x));
  o->w = tagword(LUA_TLIGHTUSERDATA) | (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(x)) & TValue_PAYLOAD);
}
inline void setbvalue(TValue *o, int x) { o->w = tagword(LUA_TBOOLEAN) | static_cast<uint32_t>(x); }
inline void setgcovalue(TValue *o, GCObject *x, int tt) {
  const auto a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(x));
  assert((a & ~TValue_PAYLOAD) == 0); // objects live in the low user-space addresses
  o->w = tagword(tt) | a;
}
inline void setsvalue(lua_State *, TValue *o, TString *x) { setgcovalue(o, x, LUA_TSTRING); }
inline void setuvalue(lua_State *, TValue *o, Udata *x) { setgcovalue(o, x, LUA_TUSERDATA); }
inline void setclvalue(lua_State *, TValue *o, Closure *x) { setgcovalue(o, x, LUA_TFUNCTION); }
inline void sethvalue(lua_State *, TValue *o, Table *x) { setgcovalue(o, x, LUA_TTABLE); }
inline void setptvalue(lua_State *, TValue *o, Proto *x) { setgcovalue(o, x, LUA_TPROTO); }
inline void setobj(lua_State *, TValue *o1, const TValue *o2) { o1->w = o2->w; }
// Retags a collectable value, keeping its pointer (the collector marks dead
// keys this way); never used to make a nil.
inline void setttype(TValue *o, int tt) {
  assert(tt != LUA_TNIL);
  o->w = (o->w & TValue_PAYLOAD) | tagword(tt);
}

// Named forms that say where the value goes (stack, table, new slot).
inline void setobjs2s(lua_State *L, TValue *o1, const TValue *o2) { setobj(L, o1, o2); }
inline void setobj2s(lua_State *L, TValue *o1, const TValue *o2) { setobj(L, o1, o2); }
inline void setsvalue2s(lua_State *L, TValue *o, TString *x) { setsvalue(L, o, x); }
inline void sethvalue2s(lua_State *L, TValue *o, Table *x) { sethvalue(L, o, x); }
inline void setptvalue2s(lua_State *L, TValue *o, Proto *x) { setptvalue(L, o, x); }
inline void setobjt2t(lua_State *L, TValue *o1, const TValue *o2) { setobj(L, o1, o2); }
inline void setobj2t(lua_State *L, TValue *o1, const TValue *o2) { setobj(L, o1, o2); }
inline void setobj2n(lua_State *L, TValue *o1, const TValue *o2) { setobj(L, o1, o2); }
inline void setsvalue2n(lua_State *L, TValue *o, TString *x) { setsvalue(L, o, x); }

// ---------------------------------------------------------------------------
// Integer arithmetic of script numbers. Signed wrap-around is computed in
// unsigned arithmetic so that overflow is defined.

inline lua_Number luai_numadd(lua_Number a, lua_Number b) {
  return static_cast<lua_Number>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline lua_Number luai_numsub(lua_Number a, lua_Number b) {
  return static_cast<lua_Number>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline lua_Number luai_nummul(lua_Number a, lua_Number b) {
  return static_cast<lua_Number>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline lua_Number luai_numunm(lua_Number a) {
  return static_cast<lua_Number>(0u - static_cast<uint32_t>(a));
}
// Division and remainder truncate toward zero; the caller rejects b == 0.
// The most negative number divided by -1 wraps to itself (remainder 0)
// instead of trapping.
inline lua_Number luai_numdiv(lua_Number a, lua_Number b) {
  if (b == -1) return luai_numunm(a);
  return a / b;
}
inline lua_Number luai_nummod(lua_Number a, lua_Number b) {
  if (b == -1) return 0;
  return a % b;
}
lua_Number luai_numpow(lua_Number a, lua_Number b);
inline lua_Number luai_numband(lua_Number a, lua_Number b) { return a & b; }
inline lua_Number luai_numbor(lua_Number a, lua_Number b) { return a | b; }
inline lua_Number luai_numbxor(lua_Number a, lua_Number b) { return a ^ b; }
inline lua_Number luai_numshl(lua_Number a, lua_Number b) {
  return static_cast<lua_Number>(static_cast<uint32_t>(a) << (static_cast<uint32_t>(b) & 31));
}
inline lua_Number luai_numshr(lua_Number a, lua_Number b) {
  return static_cast<lua_Number>(static_cast<uint32_t>(a) >> (static_cast<uint32_t>(b) & 31));
}
inline lua_Number luai_numbnot(lua_Number a) { return ~a; }
inline bool luai_numeq(lua_Number a, lua_Number b) { return a == b; }
inline bool luai_numlt(lua_Number a, lua_Number b) { return a < b; }
inline bool luai_numle(lua_Number a, lua_Number b) { return a <= b; }

// The message raised for a zero divisor (bare, without position).
inline constexpr const char *LUA_DIVZERO_MSG = "divide by zero error";

// ---------------------------------------------------------------------------
// Object helpers

extern const TValue luaO_nilobject_;
inline const TValue *luaO_nilobject() { return &luaO_nilobject_; }

int luaO_log2(unsigned int x);
int luaO_int2fb(unsigned int x);
int luaO_fb2int(int x);
// Same tag and same payload (the same number, boolean, pointer or object):
// both live in the one word, and nil has only the zero word.
inline int luaO_rawequalObj(const TValue *t1, const TValue *t2) { return t1->w == t2->w; }
// Reads a whole string as a number (decimal with 32-bit clamping, or
// hexadecimal modulo 2^32); returns 0 when the text is not a number.
int luaO_str2d(const char *s, lua_Number *result);
const char *luaO_pushvfstring(lua_State *L, const char *fmt, va_list argp);
const char *luaO_pushfstring(lua_State *L, const char *fmt, ...);
void luaO_chunkid(char *out, const char *source, size_t len);

inline int ceillog2(unsigned int x) { return luaO_log2(x - 1) + 1; }
