// Parser of the script language: compiles source text into a prototype.
#pragma once

#include "llex.h"
#include "lobject.h"
#include "lzio.h"

// Kinds of expression descriptors.
enum expkind {
  VVOID,       // no value (empty expression list)
  VNIL,
  VTRUE,
  VFALSE,
  VK,          // info = index of the constant
  VKNUM,       // nval = numerical value
  VLOCAL,      // info = local register
  VUPVAL,      // info = index of the upvalue
  VGLOBAL,     // info = index of the constant holding the name
  VINDEXED,    // info = table register; aux = key (register or constant)
  VJMP,        // info = pc of the jump instruction
  VRELOCABLE,  // info = pc of the instruction whose A is still to be set
  VNONRELOC,   // info = result register
  VCALL,       // info = pc of the call instruction
  VVARARG      // info = pc of the vararg instruction
};

struct expdesc {
  expkind k;
  union {
    struct {
      int info, aux;
    } s;
    lua_Number nval;
  } u;
  int t;  // patch list of "exit when true"
  int f;  // patch list of "exit when false"
};

struct upvaldesc {
  lu_byte k;
  lu_byte info;
};

struct BlockCnt;   // defined in lparser.cpp
struct LHS_assign;  // one target of an assignment statement

// State of the function being compiled.
struct FuncState {
  Proto *f;               // current function header
  Table *h;               // maps constants to their indices
  FuncState *prev;        // enclosing function
  LexState *ls;
  lua_State *L;
  BlockCnt *bl;           // innermost block
  int pc;                 // next position to code
  int lasttarget;         // pc of the last jump target
  int jpc;                // jumps pending to the next instruction
  int freereg;            // first free register
  int nk;                 // number of constants
  int np;                 // number of nested prototypes
  short nlocvars;         // number of entries in f->locvars
  lu_byte nactvar;        // number of active locals
  upvaldesc upvalues[LUAI_MAXUPVALUES];
  unsigned short actvar[LUAI_MAXVARS];  // active locals (indices in f->locvars)
  LHS_assign *targets;    // targets of the assignment being parsed, latest first
  int ntargets;           // number of targets in that list
  int pseudopos;          // position that a bare "$" names
};

Proto *luaY_parser(lua_State *L, ZIO *z, Mbuffer *buff, const char *name);
