// Recursive-descent parser of the script language.
//
// Compared with plain Lua 5.1 it adds "continue", "break N", optional
// "then" and "do", pseudo-variables ("$", "$N") that read the targets of the
// assignment being parsed, "do ... end" as a function expression, the bitwise
// operators, and vararg functions without the implicit "arg" table.

#include "lparser.h"

#include <climits>
#include <cstring>

#include "lcode.h"
#include "ldo.h"
#include "lfunc.h"
#include "lgc.h"
#include "lmem.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"

// A block: its locals' scope and, for loops, where "break" and "continue" go.
struct BlockCnt {
  BlockCnt *previous;
  int breaklist;     // jumps out of the loop
  int continuelist;  // jumps to the loop's next iteration
  lu_byte nactvar;   // active locals outside the block
  bool upval;        // some local of the block is captured by a closure
  bool isloop;
};

// One target of an assignment; the parser keeps them linked, latest first.
struct LHS_assign {
  LHS_assign *prev;
  expdesc v;
};

namespace {

constexpr int MAX_SYNTAX_LEVELS = LUAI_MAXCCALLS;

void chunk(LexState *ls);
void expr(LexState *ls, expdesc *v);
int explist1(LexState *ls, expdesc *v, bool assignment_values = false);

// ---------------------------------------------------------------------------
// Helpers

bool hasmultret(expkind k) { return k == VCALL || k == VVARARG; }

LocVar &getlocvar(FuncState *fs, int i) { return fs->f->locvars[fs->actvar[i]]; }

[[noreturn]] void error_expected(LexState *ls, int token) {
  luaX_syntaxerror(ls, luaO_pushfstring(ls->L, "'%s' expected", luaX_token2str(ls, token)));
}

[[noreturn]] void errorlimit(FuncState *fs, int limit, const char *what) {
  const char *msg = (fs->f->linedefined == 0)
                        ? luaO_pushfstring(fs->L, "main function has more than %d %s", limit, what)
                        : luaO_pushfstring(fs->L, "function at line %d has more than %d %s",
                                           fs->f->linedefined, limit, what);
  luaX_lexerror(fs->ls, msg, 0);
}

void checklimit(FuncState *fs, int v, int l, const char *what) {
  if (v > l) errorlimit(fs, l, what);
}

bool testnext(LexState *ls, int c) {
  if (ls->t.token != c) return false;
  luaX_next(ls);
  return true;
}

void check(LexState *ls, int c) {
  if (ls->t.token != c) error_expected(ls, c);
}

void checknext(LexState *ls, int c) {
  check(ls, c);
  luaX_next(ls);
}

void check_condition(LexState *ls, bool c, const char *msg) {
  if (!c) luaX_syntaxerror(ls, msg);
}

void check_match(LexState *ls, int what, int who, int where) {
  if (testnext(ls, what)) return;
  if (where == ls->linenumber) error_expected(ls, what);
  luaX_syntaxerror(ls, luaO_pushfstring(ls->L, "'%s' expected (to close '%s' at line %d)",
                                        luaX_token2str(ls, what), luaX_token2str(ls, who), where));
}

TString *str_checkname(LexState *ls) {
  check(ls, TK_NAME);
  TString *ts = ls->t.seminfo.ts;
  luaX_next(ls);
  return ts;
}

void init_exp(expdesc *e, expkind k, int i) {
  e->f = e->t = NO_JUMP;
  e->k = k;
  e->u.s.info = i;
}

void codestring(LexState *ls, expdesc *e, TString *s) { init_exp(e, VK, luaK_stringK(ls->fs, s)); }

void checkname(LexState *ls, expdesc *e) { codestring(ls, e, str_checkname(ls)); }

void enterlevel(LexState *ls) {
  if (++ls->L->nCcalls > MAX_SYNTAX_LEVELS) luaX_lexerror(ls, "chunk has too many syntax levels", 0);
}

void leavelevel(LexState *ls) { ls->L->nCcalls--; }

// ---------------------------------------------------------------------------
// Variables

int registerlocalvar(LexState *ls, TString *varname) {
  FuncState *fs = ls->fs;
  Proto *f = fs->f;
  int oldsize = f->sizelocvars;
  luaM_growvector(ls->L, f->locvars, static_cast<int>(fs->nlocvars), f->sizelocvars, SHRT_MAX,
                  "too many local variables");
  while (oldsize < f->sizelocvars) f->locvars[oldsize++].varname = nullptr;
  f->locvars[fs->nlocvars].varname = varname;
  luaC_objbarrier(ls->L, f, varname);
  return fs->nlocvars++;
}

void new_localvar(LexState *ls, TString *name, int n) {
  FuncState *fs = ls->fs;
  checklimit(fs, fs->nactvar + n + 1, LUAI_MAXVARS, "local variables");
  fs->actvar[fs->nactvar + n] = static_cast<unsigned short>(registerlocalvar(ls, name));
}

void new_localvarliteral(LexState *ls, const char *name, int n) {
  new_localvar(ls, luaX_newstring(ls, name, std::strlen(name)), n);
}

void adjustlocalvars(LexState *ls, int nvars) {
  FuncState *fs = ls->fs;
  fs->nactvar = static_cast<lu_byte>(fs->nactvar + nvars);
  for (; nvars; nvars--) getlocvar(fs, fs->nactvar - nvars).startpc = fs->pc;
}

void removevars(LexState *ls, int tolevel) {
  FuncState *fs = ls->fs;
  while (fs->nactvar > tolevel) getlocvar(fs, --fs->nactvar).endpc = fs->pc;
}

int indexupvalue(FuncState *fs, TString *name, expdesc *v) {
  Proto *f = fs->f;
  int oldsize = f->sizeupvalues;
  for (int i = 0; i < f->nups; i++) {
    if (fs->upvalues[i].k == v->k && fs->upvalues[i].info == v->u.s.info) {
      lua_assert(f->upvalues[i] == name);
      return i;
    }
  }
  checklimit(fs, f->nups + 1, LUAI_MAXUPVALUES, "upvalues");
  luaM_growvector(fs->L, f->upvalues, static_cast<int>(f->nups), f->sizeupvalues, MAX_INT, "");
  while (oldsize < f->sizeupvalues) f->upvalues[oldsize++] = nullptr;
  f->upvalues[f->nups] = name;
  luaC_objbarrier(fs->L, f, name);
  lua_assert(v->k == VLOCAL || v->k == VUPVAL);
  fs->upvalues[f->nups].k = static_cast<lu_byte>(v->k);
  fs->upvalues[f->nups].info = static_cast<lu_byte>(v->u.s.info);
  return f->nups++;
}

int searchvar(FuncState *fs, TString *n) {
  for (int i = fs->nactvar - 1; i >= 0; i--)
    if (n == getlocvar(fs, i).varname) return i;
  return -1;
}

// Marks the block where the local at `level` lives as having an upvalue.
void markupval(FuncState *fs, int level) {
  BlockCnt *bl = fs->bl;
  while (bl && bl->nactvar > level) bl = bl->previous;
  if (bl) bl->upval = true;
}

expkind singlevaraux(FuncState *fs, TString *n, expdesc *var, bool base) {
  if (fs == nullptr) {  // no more levels: a global
    init_exp(var, VGLOBAL, NO_REG);
    return VGLOBAL;
  }
  int v = searchvar(fs, n);
  if (v >= 0) {
    init_exp(var, VLOCAL, v);
    if (!base) markupval(fs, v);  // used as an upvalue by an inner function
    return VLOCAL;
  }
  if (singlevaraux(fs->prev, n, var, false) == VGLOBAL) return VGLOBAL;
  var->u.s.info = indexupvalue(fs, n, var);
  var->k = VUPVAL;
  return VUPVAL;
}

void singlevar(LexState *ls, expdesc *var) {
  TString *varname = str_checkname(ls);
  FuncState *fs = ls->fs;
  if (singlevaraux(fs, varname, var, true) == VGLOBAL) var->u.s.info = luaK_stringK(fs, varname);
}

void adjust_assign(LexState *ls, int nvars, int nexps, expdesc *e) {
  FuncState *fs = ls->fs;
  int extra = nvars - nexps;
  if (hasmultret(e->k)) {
    extra++;  // the call itself
    if (extra < 0) extra = 0;
    luaK_setreturns(fs, e, extra);
    if (extra > 1) luaK_reserveregs(fs, extra - 1);
  } else {
    if (e->k != VVOID) luaK_exp2nextreg(fs, e);  // close the last expression
    if (extra > 0) {
      int reg = fs->freereg;
      luaK_reserveregs(fs, extra);
      luaK_nil(fs, reg, extra);
    }
  }
}

// ---------------------------------------------------------------------------
// Blocks and functions

void enterblock(FuncState *fs, BlockCnt *bl, bool isloop) {
  bl->breaklist = NO_JUMP;
  bl->continuelist = NO_JUMP;
  bl->isloop = isloop;
  bl->nactvar = fs->nactvar;
  bl->upval = false;
  bl->previous = fs->bl;
  fs->bl = bl;
  lua_assert(fs->freereg == fs->nactvar);
}

void leaveblock(FuncState *fs) {
  BlockCnt *bl = fs->bl;
  fs->bl = bl->previous;
  removevars(fs->ls, bl->nactvar);
  if (bl->upval) luaK_codeABC(fs, OP_CLOSE, bl->nactvar, 0, 0);
  lua_assert(!bl->isloop || !bl->upval);  // loop blocks declare no visible locals
  lua_assert(bl->continuelist == NO_JUMP);  // patched by the loop
  fs->freereg = fs->nactvar;
  luaK_patchtohere(fs, bl->breaklist);
}

void pushclosure(LexState *ls, FuncState *func, expdesc *v) {
  FuncState *fs = ls->fs;
  Proto *f = fs->f;
  int oldsize = f->sizep;
  luaM_growvector(ls->L, f->p, fs->np, f->sizep, MAXARG_Bx, "constant table overflow");
  while (oldsize < f->sizep) f->p[oldsize++] = nullptr;
  f->p[fs->np++] = func->f;
  luaC_objbarrier(ls->L, f, func->f);
  init_exp(v, VRELOCABLE, luaK_codeABx(fs, OP_CLOSURE, 0, static_cast<unsigned>(fs->np - 1)));
  for (int i = 0; i < func->f->nups; i++) {
    OpCode o = (func->upvalues[i].k == VLOCAL) ? OP_MOVE : OP_GETUPVAL;
    luaK_codeABC(fs, o, 0, func->upvalues[i].info, 0);
  }
}

void open_func(LexState *ls, FuncState *fs) {
  lua_State *L = ls->L;
  Proto *f = luaF_newproto(L);
  fs->f = f;
  fs->prev = ls->fs;  // linked list of functions being compiled
  fs->ls = ls;
  fs->L = L;
  ls->fs = fs;
  fs->pc = 0;
  fs->lasttarget = -1;
  fs->jpc = NO_JUMP;
  fs->freereg = 0;
  fs->nk = 0;
  fs->np = 0;
  fs->nlocvars = 0;
  fs->nactvar = 0;
  fs->bl = nullptr;
  fs->targets = nullptr;
  fs->ntargets = 0;
  fs->pseudopos = 0;
  f->source = ls->source;
  f->maxstacksize = 2;  // registers 0 and 1 are always valid
  fs->h = luaH_new(L, 0, 0);
  // keep the prototype and the constant map alive while compiling
  setptvalue2s(L, L->top, f);
  incr_top(L);
  sethvalue2s(L, L->top, fs->h);
  incr_top(L);
}

// The current token's string may only be anchored in the function just
// closed; anchor it again in the enclosing one.
void anchor_token(LexState *ls) {
  if (ls->t.token == TK_NAME || ls->t.token == TK_STRING) {
    TString *ts = ls->t.seminfo.ts;
    luaX_newstring(ls, getstr(ts), ts->len);
  }
}

void close_func(LexState *ls) {
  lua_State *L = ls->L;
  FuncState *fs = ls->fs;
  Proto *f = fs->f;
  removevars(ls, 0);
  luaK_ret(fs, 0, 0);  // final return
  luaM_reallocvector(L, f->code, f->sizecode, fs->pc);
  f->sizecode = fs->pc;
  luaM_reallocvector(L, f->lineinfo, f->sizelineinfo, fs->pc);
  f->sizelineinfo = fs->pc;
  luaM_reallocvector(L, f->k, f->sizek, fs->nk);
  f->sizek = fs->nk;
  luaM_reallocvector(L, f->p, f->sizep, fs->np);
  f->sizep = fs->np;
  luaM_reallocvector(L, f->locvars, f->sizelocvars, static_cast<int>(fs->nlocvars));
  f->sizelocvars = fs->nlocvars;
  luaM_reallocvector(L, f->upvalues, f->sizeupvalues, static_cast<int>(f->nups));
  f->sizeupvalues = f->nups;
  ls->fs = fs->prev;
  L->top -= 2;  // the constant map and the prototype
  if (ls->fs) anchor_token(ls);
}

// ---------------------------------------------------------------------------
// Expressions

void field(LexState *ls, expdesc *v) {
  // field -> ['.' | ':'] NAME
  FuncState *fs = ls->fs;
  expdesc key;
  luaK_exp2anyreg(fs, v);
  luaX_next(ls);  // skip the dot or colon
  checkname(ls, &key);
  luaK_indexed(fs, v, &key);
}

void yindex(LexState *ls, expdesc *v) {
  // index -> '[' expr ']'
  luaX_next(ls);
  expr(ls, v);
  luaK_exp2val(ls->fs, v);
  checknext(ls, ']');
}

struct ConsControl {
  expdesc v;   // last list item read
  expdesc *t;  // table descriptor
  int nh;      // total number of record elements
  int na;      // total number of array elements
  int tostore; // array elements pending to be stored
};

void recfield(LexState *ls, ConsControl *cc) {
  // recfield -> (NAME | '[' exp1 ']') = exp1
  FuncState *fs = ls->fs;
  int reg = fs->freereg;
  expdesc key, val;
  if (ls->t.token == TK_NAME) {
    checklimit(fs, cc->nh, MAX_INT, "items in a constructor");
    checkname(ls, &key);
  } else {
    yindex(ls, &key);
  }
  cc->nh++;
  checknext(ls, '=');
  int rkkey = luaK_exp2RK(fs, &key);
  expr(ls, &val);
  luaK_codeABC(fs, OP_SETTABLE, cc->t->u.s.info, rkkey, luaK_exp2RK(fs, &val));
  fs->freereg = reg;  // free the registers
}

void closelistfield(FuncState *fs, ConsControl *cc) {
  if (cc->v.k == VVOID) return;  // there is no list item
  luaK_exp2nextreg(fs, &cc->v);
  cc->v.k = VVOID;
  if (cc->tostore == LFIELDS_PER_FLUSH) {
    luaK_setlist(fs, cc->t->u.s.info, cc->na, cc->tostore);  // flush
    cc->tostore = 0;
  }
}

void lastlistfield(FuncState *fs, ConsControl *cc) {
  if (cc->tostore == 0) return;
  if (hasmultret(cc->v.k)) {
    luaK_setmultret(fs, &cc->v);
    luaK_setlist(fs, cc->t->u.s.info, cc->na, LUA_MULTRET);
    cc->na--;  // the call's results are not counted
  } else {
    if (cc->v.k != VVOID) luaK_exp2nextreg(fs, &cc->v);
    luaK_setlist(fs, cc->t->u.s.info, cc->na, cc->tostore);
  }
}

void listfield(LexState *ls, ConsControl *cc) {
  expr(ls, &cc->v);
  checklimit(ls->fs, cc->na, MAX_INT, "items in a constructor");
  cc->na++;
  cc->tostore++;
}

void constructor(LexState *ls, expdesc *t) {
  // constructor -> '{' [ field { fieldsep field } [ fieldsep ] ] '}'
  FuncState *fs = ls->fs;
  int line = ls->linenumber;
  int pc = luaK_codeABC(fs, OP_NEWTABLE, 0, 0, 0);
  ConsControl cc;
  cc.na = cc.nh = cc.tostore = 0;
  cc.t = t;
  init_exp(t, VRELOCABLE, pc);
  init_exp(&cc.v, VVOID, 0);
  luaK_exp2nextreg(ls->fs, t);  // the table goes on the stack now
  checknext(ls, '{');
  do {
    lua_assert(cc.v.k == VVOID || cc.tostore > 0);
    if (ls->t.token == '}') break;
    closelistfield(fs, &cc);
    switch (ls->t.token) {
      case TK_NAME:  // may be a list item or a record field
        luaX_lookahead(ls);
        if (ls->lookahead.token != '=')
          listfield(ls, &cc);
        else
          recfield(ls, &cc);
        break;
      case '[':
        recfield(ls, &cc);
        break;
      default:
        listfield(ls, &cc);
        break;
    }
  } while (testnext(ls, ',') || testnext(ls, ';'));
  check_match(ls, '}', '{', line);
  lastlistfield(fs, &cc);
  SETARG_B(fs->f->code[pc], luaO_int2fb(static_cast<unsigned>(cc.na)));  // initial array size
  SETARG_C(fs->f->code[pc], luaO_int2fb(static_cast<unsigned>(cc.nh)));  // initial hash size
}

void parlist(LexState *ls) {
  // parlist -> [ param { ',' param } ]
  FuncState *fs = ls->fs;
  Proto *f = fs->f;
  int nparams = 0;
  f->is_vararg = 0;
  if (ls->t.token != ')') {
    do {
      switch (ls->t.token) {
        case TK_NAME:
          new_localvar(ls, str_checkname(ls), nparams++);
          break;
        case TK_DOTS:
          luaX_next(ls);
          f->is_vararg = VARARG_ISVARARG;  // and no implicit "arg" table
          break;
        default:
          luaX_syntaxerror(ls, "<name> or '...' expected");
      }
    } while (!f->is_vararg && testnext(ls, ','));
  }
  adjustlocalvars(ls, nparams);
  f->numparams = fs->nactvar;
  luaK_reserveregs(fs, fs->nactvar);
}

void body(LexState *ls, expdesc *e, bool needself, int line) {
  // body -> '(' parlist ')' chunk END
  FuncState new_fs;
  open_func(ls, &new_fs);
  new_fs.f->linedefined = line;
  checknext(ls, '(');
  if (needself) {
    new_localvarliteral(ls, "self", 0);
    adjustlocalvars(ls, 1);
  }
  parlist(ls);
  checknext(ls, ')');
  chunk(ls);
  new_fs.f->lastlinedefined = ls->linenumber;
  check_match(ls, TK_END, TK_FUNCTION, line);
  close_func(ls);
  pushclosure(ls, &new_fs, e);
}

// "do ... end" as an expression: a function without parameters.
void doexpr(LexState *ls, expdesc *e, int line) {
  FuncState new_fs;
  open_func(ls, &new_fs);
  new_fs.f->linedefined = line;
  new_fs.f->is_vararg = 0;
  chunk(ls);
  new_fs.f->lastlinedefined = ls->linenumber;
  check_match(ls, TK_END, TK_DO, line);
  close_func(ls);
  pushclosure(ls, &new_fs, e);
}

int explist1(LexState *ls, expdesc *v, bool assignment_values) {
  // explist1 -> expr { ',' expr }
  int n = 1;
  expr(ls, v);
  while (testnext(ls, ',')) {
    luaK_exp2nextreg(ls->fs, v);
    if (assignment_values) ls->fs->pseudopos++;
    expr(ls, v);
    n++;
  }
  return n;
}

void funcargs(LexState *ls, expdesc *f) {
  FuncState *fs = ls->fs;
  expdesc args;
  int line = ls->linenumber;
  switch (ls->t.token) {
    case '(':  // funcargs -> '(' [ explist1 ] ')'
      if (line != ls->lastline) luaX_syntaxerror(ls, "ambiguous syntax (function call x new statement)");
      luaX_next(ls);
      if (ls->t.token == ')') {
        args.k = VVOID;
      } else {
        explist1(ls, &args);
        luaK_setmultret(fs, &args);
      }
      check_match(ls, ')', '(', line);
      break;
    case '{':
      constructor(ls, &args);
      break;
    case TK_STRING:
      codestring(ls, &args, ls->t.seminfo.ts);
      luaX_next(ls);  // must come after the string is used
      break;
    default:
      luaX_syntaxerror(ls, "function arguments expected");
  }
  lua_assert(f->k == VNONRELOC);
  int base = f->u.s.info;  // the function's register
  int nparams;
  if (hasmultret(args.k)) {
    nparams = LUA_MULTRET;  // open call
  } else {
    if (args.k != VVOID) luaK_exp2nextreg(fs, &args);  // close the last argument
    nparams = fs->freereg - (base + 1);
  }
  init_exp(f, VCALL, luaK_codeABC(fs, OP_CALL, base, nparams + 1, 2));
  luaK_fixline(fs, line);
  fs->freereg = base + 1;  // the call leaves one result
}

// "$" or "$N": reads the N-th target of the assignment being parsed (a bare
// "$" names the target at the current position) before any assignment of
// the statement happens.
void pseudovar(LexState *ls, expdesc *v) {
  FuncState *fs = ls->fs;
  lua_Number n = ls->t.seminfo.r;
  if (n == 0) n = fs->pseudopos;
  if (n <= 0 || n > fs->ntargets)
    luaX_syntaxerror(ls, "pseudo-variable out of range or not in assignment");
  LHS_assign *lh = fs->targets;
  for (int i = fs->ntargets; i > n; i--) lh = lh->prev;
  if (lh->v.k == VINDEXED) {
    // read through the target's table and key without releasing them
    init_exp(v, VRELOCABLE, luaK_codeABC(fs, OP_GETTABLE, 0, lh->v.u.s.info, lh->v.u.s.aux));
  } else {
    *v = lh->v;
    v->t = v->f = NO_JUMP;
  }
  luaX_next(ls);
}

void prefixexp(LexState *ls, expdesc *v) {
  // prefixexp -> NAME | '(' expr ')' | '$' [N]
  switch (ls->t.token) {
    case '(': {
      int line = ls->linenumber;
      luaX_next(ls);
      expr(ls, v);
      check_match(ls, ')', '(', line);
      luaK_dischargevars(ls->fs, v);
      return;
    }
    case TK_NAME:
      singlevar(ls, v);
      return;
    case '$':
      pseudovar(ls, v);
      return;
    default:
      luaX_syntaxerror(ls, "unexpected symbol");
  }
}

void primaryexp(LexState *ls, expdesc *v) {
  // primaryexp -> prefixexp { '.' NAME | '[' exp ']' | ':' NAME funcargs | funcargs }
  FuncState *fs = ls->fs;
  prefixexp(ls, v);
  for (;;) {
    switch (ls->t.token) {
      case '.':
        field(ls, v);
        break;
      case '[': {
        expdesc key;
        luaK_exp2anyreg(fs, v);
        yindex(ls, &key);
        luaK_indexed(fs, v, &key);
        break;
      }
      case ':': {
        expdesc key;
        luaX_next(ls);
        checkname(ls, &key);
        luaK_self(fs, v, &key);
        funcargs(ls, v);
        break;
      }
      case '(':
      case TK_STRING:
      case '{':
        luaK_exp2nextreg(fs, v);
        funcargs(ls, v);
        break;
      default:
        return;
    }
  }
}

void simpleexp(LexState *ls, expdesc *v) {
  // simpleexp -> NUMBER | STRING | NIL | TRUE | FALSE | ... | constructor |
  //              FUNCTION body | DO chunk END | primaryexp
  switch (ls->t.token) {
    case TK_NUMBER:
      init_exp(v, VKNUM, 0);
      v->u.nval = ls->t.seminfo.r;
      break;
    case TK_STRING:
      codestring(ls, v, ls->t.seminfo.ts);
      break;
    case TK_NIL:
      init_exp(v, VNIL, 0);
      break;
    case TK_TRUE:
      init_exp(v, VTRUE, 0);
      break;
    case TK_FALSE:
      init_exp(v, VFALSE, 0);
      break;
    case TK_DOTS: {
      FuncState *fs = ls->fs;
      check_condition(ls, fs->f->is_vararg != 0, "cannot use '...' outside a vararg function");
      init_exp(v, VVARARG, luaK_codeABC(fs, OP_VARARG, 0, 1, 0));
      break;
    }
    case '{':
      constructor(ls, v);
      return;
    case TK_FUNCTION:
      luaX_next(ls);
      body(ls, v, false, ls->linenumber);
      return;
    case TK_DO: {
      int line = ls->linenumber;  // the line of "do" itself
      luaX_next(ls);
      doexpr(ls, v, line);
      return;
    }
    default:
      primaryexp(ls, v);
      return;
  }
  luaX_next(ls);
}

UnOpr getunopr(int op) {
  switch (op) {
    case TK_NOT: return OPR_NOT;
    case '-': return OPR_MINUS;
    case '#': return OPR_LEN;
    case '~': return OPR_BNOT;
    default: return OPR_NOUNOPR;
  }
}

BinOpr getbinopr(int op) {
  switch (op) {
    case '+': return OPR_ADD;
    case '-': return OPR_SUB;
    case '*': return OPR_MUL;
    case '/': return OPR_DIV;
    case '%': return OPR_MOD;
    case '^': return OPR_POW;
    case '&': return OPR_BAND;
    case '|': return OPR_BOR;
    case TK_XOR: return OPR_BXOR;
    case TK_SHL: return OPR_SHL;
    case TK_SHR: return OPR_SHR;
    case TK_CONCAT: return OPR_CONCAT;
    case TK_NE: return OPR_NE;
    case TK_EQ: return OPR_EQ;
    case '<': return OPR_LT;
    case TK_LE: return OPR_LE;
    case '>': return OPR_GT;
    case TK_GE: return OPR_GE;
    case TK_AND: return OPR_AND;
    case TK_OR: return OPR_OR;
    default: return OPR_NOBINOPR;
  }
}

struct Priority {
  lu_byte left;   // left priority of each binary operator
  lu_byte right;  // right priority
};

// Indexed by BinOpr.
constexpr Priority priority[] = {
  {6, 6}, {6, 6}, {7, 7}, {7, 7}, {7, 7},  // + - * / %
  {10, 9},                                 // ^ (right associative)
  {6, 6}, {6, 6}, {6, 6},                  // & | ^^
  {7, 7}, {7, 7},                          // << >>
  {5, 4},                                  // .. (right associative)
  {3, 3}, {3, 3},                          // ~= ==
  {3, 3}, {3, 3}, {3, 3}, {3, 3},          // < <= > >=
  {2, 2}, {1, 1}                           // and or
};
static_assert(sizeof(priority) / sizeof(priority[0]) == OPR_NOBINOPR);

constexpr int UNARY_PRIORITY = 8;

// subexpr -> (simpleexp | unop subexpr) { binop subexpr }, where binop is
// any binary operator with a priority higher than `limit`.
BinOpr subexpr(LexState *ls, expdesc *v, int limit) {
  enterlevel(ls);
  UnOpr uop = getunopr(ls->t.token);
  if (uop != OPR_NOUNOPR) {
    luaX_next(ls);
    subexpr(ls, v, UNARY_PRIORITY);
    luaK_prefix(ls->fs, uop, v);
  } else {
    simpleexp(ls, v);
  }
  BinOpr op = getbinopr(ls->t.token);
  while (op != OPR_NOBINOPR && priority[op].left > limit) {
    expdesc v2;
    luaX_next(ls);
    luaK_infix(ls->fs, op, v);
    BinOpr nextop = subexpr(ls, &v2, priority[op].right);
    luaK_posfix(ls->fs, op, v, &v2);
    op = nextop;
  }
  leavelevel(ls);
  return op;  // the first operator not handled
}

void expr(LexState *ls, expdesc *v) { subexpr(ls, v, 0); }

// ---------------------------------------------------------------------------
// Statements

bool block_follow(int token) {
  switch (token) {
    case TK_ELSE:
    case TK_ELSEIF:
    case TK_END:
    case TK_UNTIL:
    case TK_EOS:
      return true;
    default:
      return false;
  }
}

void block(LexState *ls) {
  // block -> chunk
  FuncState *fs = ls->fs;
  BlockCnt bl;
  enterblock(fs, &bl, false);
  chunk(ls);
  lua_assert(bl.breaklist == NO_JUMP);
  leaveblock(fs);
}

// In a multiple assignment a later local target may be the table or key of
// an earlier indexed target: the earlier target then uses a copy of the
// local's old value.
void check_conflict(LexState *ls, LHS_assign *lh, expdesc *v) {
  FuncState *fs = ls->fs;
  int extra = fs->freereg;
  bool conflict = false;
  for (; lh; lh = lh->prev) {
    if (lh->v.k == VINDEXED) {
      if (lh->v.u.s.info == v->u.s.info) {
        conflict = true;
        lh->v.u.s.info = extra;
      }
      if (lh->v.u.s.aux == v->u.s.info) {
        conflict = true;
        lh->v.u.s.aux = extra;
      }
    }
  }
  if (conflict) {
    luaK_codeABC(fs, OP_MOVE, fs->freereg, v->u.s.info, 0);
    luaK_reserveregs(fs, 1);
  }
}

void push_target(FuncState *fs, LHS_assign *lh) {
  fs->targets = lh;
  fs->ntargets++;
  fs->pseudopos++;
}

void assignment(LexState *ls, LHS_assign *lh, int nvars) {
  FuncState *fs = ls->fs;
  expdesc e;
  check_condition(ls, VLOCAL <= lh->v.k && lh->v.k <= VINDEXED, "syntax error");
  if (testnext(ls, ',')) {  // assignment -> ',' primaryexp assignment
    LHS_assign nv;
    nv.prev = lh;
    primaryexp(ls, &nv.v);
    if (nv.v.k == VLOCAL) check_conflict(ls, lh, &nv.v);
    checklimit(fs, nvars, LUAI_MAXCCALLS - ls->L->nCcalls, "variables in assignment");
    push_target(fs, &nv);
    assignment(ls, &nv, nvars + 1);
  } else {  // assignment -> '=' explist1
    checknext(ls, '=');
    fs->pseudopos = 1;
    int nexps = explist1(ls, &e, true);
    if (nexps != nvars) {
      adjust_assign(ls, nvars, nexps, &e);
      if (nexps > nvars) ls->fs->freereg -= nexps - nvars;  // drop the extra values
    } else {
      luaK_setoneret(ls->fs, &e);  // close the last expression
      luaK_storevar(ls->fs, &lh->v, &e);
      return;  // avoid the default store
    }
  }
  init_exp(&e, VNONRELOC, ls->fs->freereg - 1);  // default store
  luaK_storevar(ls->fs, &lh->v, &e);
}

int cond(LexState *ls) {
  // cond -> exp
  expdesc v;
  expr(ls, &v);
  if (v.k == VNIL) v.k = VFALSE;  // falses are all equal here
  luaK_goiftrue(ls->fs, &v);
  return v.f;
}

// Leaves the blocks up to and including `target` (a loop): closes the
// upvalues of the blocks passed and returns the jump to patch.
int jump_out_to(FuncState *fs, BlockCnt *target) {
  bool upval = false;
  for (BlockCnt *bl = fs->bl; bl != target; bl = bl->previous) upval |= bl->upval;
  if (upval) luaK_codeABC(fs, OP_CLOSE, target->nactvar, 0, 0);
  return luaK_jump(fs);
}

void breakstat(LexState *ls) {
  // break [N]: leaves N enclosing loops (1 when absent)
  FuncState *fs = ls->fs;
  lua_Number count = 1;
  if (ls->t.token == TK_NUMBER) count = ls->t.seminfo.r;
  BlockCnt *bl = fs->bl;
  for (lua_Number loops = 0; bl; bl = bl->previous) {
    if (bl->isloop && ++loops == count) break;
  }
  if (!bl || count <= 0) luaX_syntaxerror(ls, "no loop to break");
  if (ls->t.token == TK_NUMBER) luaX_next(ls);
  luaK_concat(fs, &bl->breaklist, jump_out_to(fs, bl));
}

void continuestat(LexState *ls) {
  FuncState *fs = ls->fs;
  BlockCnt *bl = fs->bl;
  while (bl && !bl->isloop) bl = bl->previous;
  if (!bl) luaX_syntaxerror(ls, "no loop to continue");
  luaK_concat(fs, &bl->continuelist, jump_out_to(fs, bl));
}

// Continue jumps of `loop` land here, before the loop's step or test.
void patch_continue(FuncState *fs, BlockCnt *loop) {
  luaK_patchtohere(fs, loop->continuelist);
  loop->continuelist = NO_JUMP;
}

void whilestat(LexState *ls, int line) {
  // whilestat -> WHILE cond [DO] block END
  FuncState *fs = ls->fs;
  BlockCnt bl;
  luaX_next(ls);
  int whileinit = luaK_getlabel(fs);
  int condexit = cond(ls);
  enterblock(fs, &bl, true);
  testnext(ls, TK_DO);
  block(ls);
  patch_continue(fs, &bl);
  luaK_patchlist(fs, luaK_jump(fs), whileinit);
  check_match(ls, TK_END, TK_WHILE, line);
  leaveblock(fs);
  luaK_patchtohere(fs, condexit);  // false conditions finish the loop
}

void repeatstat(LexState *ls, int line) {
  // repeatstat -> REPEAT block UNTIL cond
  FuncState *fs = ls->fs;
  int repeat_init = luaK_getlabel(fs);
  BlockCnt bl1, bl2;
  enterblock(fs, &bl1, true);   // loop block
  enterblock(fs, &bl2, false);  // scope block; the condition sees its locals
  luaX_next(ls);
  chunk(ls);
  patch_continue(fs, &bl1);
  check_match(ls, TK_UNTIL, TK_REPEAT, line);
  int condexit = cond(ls);
  if (!bl2.upval) {
    leaveblock(fs);
    luaK_patchlist(fs, condexit, repeat_init);  // close the loop
  } else {
    // true condition: close the upvalues and leave; false: close and repeat
    luaK_concat(fs, &bl1.breaklist, jump_out_to(fs, &bl1));
    luaK_patchtohere(fs, condexit);
    leaveblock(fs);
    luaK_patchlist(fs, luaK_jump(fs), repeat_init);
  }
  leaveblock(fs);  // finish the loop
}

int exp1(LexState *ls) {
  expdesc e;
  expr(ls, &e);
  int k = e.k;
  luaK_exp2nextreg(ls->fs, &e);
  return k;
}

void forbody(LexState *ls, BlockCnt *loop, int base, int line, int nvars, bool isnum) {
  // forbody -> [DO] block
  FuncState *fs = ls->fs;
  BlockCnt bl;
  adjustlocalvars(ls, 3);  // control variables
  testnext(ls, TK_DO);
  int prep = isnum ? luaK_codeAsBx(fs, OP_FORPREP, base, NO_JUMP) : luaK_jump(fs);
  enterblock(fs, &bl, false);  // scope of the declared variables
  adjustlocalvars(ls, nvars);
  luaK_reserveregs(fs, nvars);
  block(ls);
  patch_continue(fs, loop);
  leaveblock(fs);
  luaK_patchtohere(fs, prep);
  int endfor = isnum ? luaK_codeAsBx(fs, OP_FORLOOP, base, NO_JUMP)
                     : luaK_codeABC(fs, OP_TFORLOOP, base, 0, nvars);
  luaK_fixline(fs, line);  // pretend that the loop instruction starts the loop
  luaK_patchlist(fs, isnum ? endfor : luaK_jump(fs), prep + 1);
}

void fornum(LexState *ls, BlockCnt *loop, TString *varname, int line) {
  // fornum -> NAME = exp1,exp1[,exp1] forbody
  FuncState *fs = ls->fs;
  int base = fs->freereg;
  new_localvarliteral(ls, "(for index)", 0);
  new_localvarliteral(ls, "(for limit)", 1);
  new_localvarliteral(ls, "(for step)", 2);
  new_localvar(ls, varname, 3);
  checknext(ls, '=');
  exp1(ls);  // initial value
  checknext(ls, ',');
  exp1(ls);  // limit
  if (testnext(ls, ',')) {
    exp1(ls);  // optional step
  } else {     // default step = 1
    luaK_codeABx(fs, OP_LOADK, fs->freereg, static_cast<unsigned>(luaK_numberK(fs, 1)));
    luaK_reserveregs(fs, 1);
  }
  forbody(ls, loop, base, line, 1, true);
}

void forlist(LexState *ls, BlockCnt *loop, TString *indexname) {
  // forlist -> NAME {,NAME} IN explist1 forbody
  FuncState *fs = ls->fs;
  expdesc e;
  int nvars = 0;
  int base = fs->freereg;
  new_localvarliteral(ls, "(for generator)", nvars++);
  new_localvarliteral(ls, "(for state)", nvars++);
  new_localvarliteral(ls, "(for control)", nvars++);
  new_localvar(ls, indexname, nvars++);
  while (testnext(ls, ',')) new_localvar(ls, str_checkname(ls), nvars++);
  checknext(ls, TK_IN);
  int line = ls->linenumber;
  int nexps = explist1(ls, &e);
  adjust_assign(ls, 3, nexps, &e);
  // Values beyond the three control values are evaluated and dropped, so
  // that the loop's own variables start right after the control values.
  if (nexps > 3) fs->freereg -= nexps - 3;
  luaK_checkstack(fs, 3);  // extra space to call the generator
  forbody(ls, loop, base, line, nvars - 3, false);
}

void forstat(LexState *ls, int line) {
  // forstat -> FOR (fornum | forlist) END
  FuncState *fs = ls->fs;
  BlockCnt bl;
  enterblock(fs, &bl, true);  // scope of the loop and its control variables
  luaX_next(ls);
  TString *varname = str_checkname(ls);
  switch (ls->t.token) {
    case '=':
      fornum(ls, &bl, varname, line);
      break;
    case ',':
    case TK_IN:
      forlist(ls, &bl, varname);
      break;
    default:
      luaX_syntaxerror(ls, "'=' or 'in' expected");
  }
  check_match(ls, TK_END, TK_FOR, line);
  leaveblock(fs);
}

int test_then_block(LexState *ls) {
  // test_then_block -> [IF | ELSEIF] cond [THEN] block
  luaX_next(ls);
  int condexit = cond(ls);
  testnext(ls, TK_THEN);
  block(ls);
  return condexit;
}

void ifstat(LexState *ls, int line) {
  // ifstat -> IF cond [THEN] block {ELSEIF cond [THEN] block} [ELSE block] END
  FuncState *fs = ls->fs;
  int escapelist = NO_JUMP;
  int flist = test_then_block(ls);
  while (ls->t.token == TK_ELSEIF) {
    luaK_concat(fs, &escapelist, luaK_jump(fs));
    luaK_patchtohere(fs, flist);
    flist = test_then_block(ls);
  }
  if (ls->t.token == TK_ELSE) {
    luaK_concat(fs, &escapelist, luaK_jump(fs));
    luaK_patchtohere(fs, flist);
    luaX_next(ls);
    block(ls);
  } else {
    luaK_concat(fs, &escapelist, flist);
  }
  luaK_patchtohere(fs, escapelist);
  check_match(ls, TK_END, TK_IF, line);
}

void localfunc(LexState *ls) {
  FuncState *fs = ls->fs;
  expdesc v, b;
  new_localvar(ls, str_checkname(ls), 0);
  init_exp(&v, VLOCAL, fs->freereg);
  luaK_reserveregs(fs, 1);
  adjustlocalvars(ls, 1);  // the function can call itself
  body(ls, &b, false, ls->linenumber);
  luaK_storevar(fs, &v, &b);
  getlocvar(fs, fs->nactvar - 1).startpc = fs->pc;  // debug information sees it only now
}

void localstat(LexState *ls) {
  // stat -> LOCAL NAME {',' NAME} ['=' explist1]
  int nvars = 0;
  int nexps;
  expdesc e;
  do {
    new_localvar(ls, str_checkname(ls), nvars++);
  } while (testnext(ls, ','));
  if (testnext(ls, '=')) {
    nexps = explist1(ls, &e);
  } else {
    e.k = VVOID;
    nexps = 0;
  }
  adjust_assign(ls, nvars, nexps, &e);
  adjustlocalvars(ls, nvars);
}

bool funcname(LexState *ls, expdesc *v) {
  // funcname -> NAME {field} [':' NAME]
  bool needself = false;
  singlevar(ls, v);
  while (ls->t.token == '.') field(ls, v);
  if (ls->t.token == ':') {
    needself = true;
    field(ls, v);
  }
  return needself;
}

void funcstat(LexState *ls, int line) {
  // funcstat -> FUNCTION funcname body
  expdesc v, b;
  luaX_next(ls);
  bool needself = funcname(ls, &v);
  body(ls, &b, needself, line);
  luaK_storevar(ls->fs, &v, &b);
  luaK_fixline(ls->fs, line);  // the definition happens in the first line
}

void exprstat(LexState *ls) {
  // stat -> func | assignment
  FuncState *fs = ls->fs;
  LHS_assign v;
  primaryexp(ls, &v.v);
  if (v.v.k == VCALL) {  // a call statement uses no results
    SETARG_C(getcode(fs, &v.v), 1);
    return;
  }
  v.prev = nullptr;
  fs->targets = nullptr;
  fs->ntargets = 0;
  fs->pseudopos = 0;
  push_target(fs, &v);
  assignment(ls, &v, 1);
  fs->targets = nullptr;
  fs->ntargets = 0;
  fs->pseudopos = 0;
}

void retstat(LexState *ls) {
  // stat -> RETURN explist
  FuncState *fs = ls->fs;
  expdesc e;
  int first, nret;  // registers with the returned values
  luaX_next(ls);
  if (block_follow(ls->t.token) || ls->t.token == ';') {
    first = nret = 0;  // return no values
  } else {
    nret = explist1(ls, &e);
    if (hasmultret(e.k)) {
      luaK_setmultret(fs, &e);
      if (e.k == VCALL && nret == 1) {  // tail call
        SET_OPCODE(getcode(fs, &e), OP_TAILCALL);
        lua_assert(GETARG_A(getcode(fs, &e)) == fs->nactvar);
      }
      first = fs->nactvar;
      nret = LUA_MULTRET;  // return all values
    } else if (nret == 1) {
      first = luaK_exp2anyreg(fs, &e);
    } else {
      luaK_exp2nextreg(fs, &e);  // values must go to the stack
      first = fs->nactvar;
      lua_assert(nret == fs->freereg - first);
    }
  }
  luaK_ret(fs, first, nret);
}

// Returns true when the statement must be the last of its block.
bool statement(LexState *ls) {
  int line = ls->linenumber;  // may be needed for error messages
  switch (ls->t.token) {
    case TK_IF:
      ifstat(ls, line);
      return false;
    case TK_WHILE:
      whilestat(ls, line);
      return false;
    case TK_DO:
      luaX_next(ls);
      block(ls);
      check_match(ls, TK_END, TK_DO, line);
      return false;
    case TK_FOR:
      forstat(ls, line);
      return false;
    case TK_REPEAT:
      repeatstat(ls, line);
      return false;
    case TK_FUNCTION:
      funcstat(ls, line);
      return false;
    case TK_LOCAL:
      luaX_next(ls);
      if (testnext(ls, TK_FUNCTION))
        localfunc(ls);
      else
        localstat(ls);
      return false;
    case TK_RETURN:
      retstat(ls);
      return true;
    case TK_BREAK:
      luaX_next(ls);
      breakstat(ls);
      return true;
    case TK_CONTINUE:
      luaX_next(ls);
      continuestat(ls);
      return true;
    default:
      exprstat(ls);
      return false;
  }
}

void chunk(LexState *ls) {
  // chunk -> { stat [';'] }
  bool islast = false;
  enterlevel(ls);
  while (!islast && !block_follow(ls->t.token)) {
    islast = statement(ls);
    testnext(ls, ';');
    lua_assert(ls->fs->f->maxstacksize >= ls->fs->freereg && ls->fs->freereg >= ls->fs->nactvar);
    ls->fs->freereg = ls->fs->nactvar;  // free the registers
  }
  leavelevel(ls);
}

} // namespace

Proto *luaY_parser(lua_State *L, ZIO *z, Mbuffer *buff, const char *name) {
  LexState lexstate;
  FuncState funcstate;
  lexstate.buff = buff;
  luaX_setinput(L, &lexstate, z, luaS_new(L, name));
  open_func(&lexstate, &funcstate);
  funcstate.f->is_vararg = VARARG_ISVARARG;  // the main function is always vararg
  luaX_next(&lexstate);
  chunk(&lexstate);
  check(&lexstate, TK_EOS);
  close_func(&lexstate);
  lua_assert(funcstate.prev == nullptr);
  lua_assert(funcstate.f->nups == 0);
  lua_assert(lexstate.fs == nullptr);
  return funcstate.f;
}
