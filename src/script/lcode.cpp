// Code generator of the script language: turns the parser's expression
// descriptors into virtual-machine instructions.

#include "lcode.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "lgc.h"
#include "lmem.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"

namespace {

// luaK_checkstack already fails at this value, so the largest frame it accepts is 249 registers.
// The size must also fit the lu_byte field maxstacksize.
constexpr int MAX_REGISTERS = 250;  // "function or expression too complex" beyond
constexpr int MAX_CODE = std::numeric_limits<int>::max() - 2;

// Two empty lists are both NO_JUMP and so equal. Two lists with jumps start at different
// instructions, so comparing the heads is enough.
bool hasjumps(const expdesc *e) { return e->t != e->f; }

// A literal with pending jumps, as left by "x and 5", does not count: folding it would lose the
// value that arrives through the jump.
bool isnumeral(const expdesc *e) { return e->k == VKNUM && e->t == NO_JUMP && e->f == NO_JUMP; }

// ---------------------------------------------------------------------------
// Jumps and patch lists

void fixjump(FuncState *fs, int pc, int dest) {
  // Offsets count from the instruction after the jump: a jump at 10 to 15 stores 4.
  Instruction *jmp = &fs->f->code[pc];
  int offset = dest - (pc + 1);
  lua_assert(dest != NO_JUMP);
  if (std::abs(offset) > MAXARG_sBx) luaX_syntaxerror(fs->ls, "control structure too long");
  SETARG_sBx(*jmp, offset);
}

// A patch list needs no storage of its own: until a jump is fixed, its offset field links to the
// next jump of the list. NO_JUMP works as the end mark because offset -1 would lead from pc back
// to pc itself.
int getjump(FuncState *fs, int pc) {
  int offset = GETARG_sBx(fs->f->code[pc]);
  if (offset == NO_JUMP) return NO_JUMP;  // a jump to itself ends the list
  return (pc + 1) + offset;
}

// A conditional jump is a pair, a test followed by its JMP, and lists hold the pc of the JMP. This
// steps back to the test that decides it, or returns the JMP itself when it is unconditional. The
// check on pc keeps the read inside the code array.
Instruction *getjumpcontrol(FuncState *fs, int pc) {
  Instruction *pi = &fs->f->code[pc];
  if (pc >= 1 && testTMode(GET_OPCODE(*(pi - 1)))) return pi - 1;
  return pi;
}

// Whether some jump of the list needs a value (is not a TESTSET that
// produces one).
bool need_value(FuncState *fs, int list) {
  for (; list != NO_JUMP; list = getjump(fs, list)) {
    Instruction i = *getjumpcontrol(fs, list);
    if (GET_OPCODE(i) != OP_TESTSET) return true;
  }
  return false;
}

// Settles what a TESTSET does with the value it tests. With B = 3, reg 5 sets A to 5, so the value
// is copied there; reg 3 or NO_REG turns it into a plain TEST of register 3. The result false
// tells patchlistaux that this jump carries no value.
bool patchtestreg(FuncState *fs, int node, int reg) {
  Instruction *i = getjumpcontrol(fs, node);
  if (GET_OPCODE(*i) != OP_TESTSET) return false;
  if (reg != NO_REG && reg != GETARG_B(*i))
    SETARG_A(*i, reg);
  else  // no register to put the value in, or it is already there
    *i = CREATE_ABC(OP_TEST, GETARG_B(*i), 0, GETARG_C(*i));
  return true;
}

void removevalues(FuncState *fs, int list) {
  for (; list != NO_JUMP; list = getjump(fs, list)) patchtestreg(fs, list, NO_REG);
}

// Jumps that deliver their value through a TESTSET go to vtarget; the others go to dtarget, where
// exp2reg places a LOADBOOL to make the value.
void patchlistaux(FuncState *fs, int list, int vtarget, int reg, int dtarget) {
  while (list != NO_JUMP) {
    // The link must be read first, since fixjump overwrites the field that holds it.
    int next = getjump(fs, list);
    if (patchtestreg(fs, list, reg))
      fixjump(fs, list, vtarget);
    else
      fixjump(fs, list, dtarget);
    list = next;
  }
}

// Fixes the jumps waiting in jpc to the instruction about to be written. luaK_code calls this
// while fs->pc is still that instruction's index. Nobody expects a value from these jumps, hence
// NO_REG.
void dischargejpc(FuncState *fs) {
  patchlistaux(fs, fs->jpc, fs->pc, NO_REG, fs->pc);
  fs->jpc = NO_JUMP;
}

// Returns the pc of the JMP, not of the test before it, as patch lists need.
int condjump(FuncState *fs, OpCode op, int a, int b, int c) {
  luaK_codeABC(fs, op, a, b, c);
  return luaK_jump(fs);
}

// ---------------------------------------------------------------------------
// Registers and constants

void freereg(FuncState *fs, int reg) {
  // Constants and active locals hold no temporary, so they are passed over. Temporaries form a
  // stack and must be released from the top down, or the assertion below fails.
  if (!ISK(reg) && reg >= fs->nactvar) {
    fs->freereg--;
    lua_assert(reg == fs->freereg);
  }
}

void freeexp(FuncState *fs, expdesc *e) {
  if (e->k == VNONRELOC) freereg(fs, e->u.s.info);
}

// fs->h maps a constant to its index in f->k, so an equal constant used again gets the old index.
// Key and value differ just for nil.
int addk(FuncState *fs, TValue *key, TValue *v) {
  lua_State *L = fs->L;
  TValue *idx = luaH_set(L, fs->h, key);
  Proto *f = fs->f;
  if (ttisnumber(idx)) {
    lua_assert(luaO_rawequalObj(&fs->f->k[cast_int(nvalue(idx))], v));
    return static_cast<int>(nvalue(idx));
  }
  // Slots gained by growing are set to nil, so that the collector finds no uninitialised values in
  // the array.
  int oldsize = f->sizek;
  setnvalue(idx, static_cast<lua_Number>(fs->nk));
  luaM_growvector(L, f->k, fs->nk, f->sizek, MAXARG_Bx, "constant table overflow");
  while (oldsize < f->sizek) setnilvalue(&f->k[oldsize++]);
  setobj(L, &f->k[fs->nk], v);
  // The prototype may already have been marked by the collector when it gains this reference.
  luaC_barrier(L, f, v);
  return fs->nk++;
}

int boolK(FuncState *fs, bool b) {
  TValue o;
  setbvalue(&o, b);
  return addk(fs, &o, &o);
}

int nilK(FuncState *fs) {
  TValue k, v;
  setnilvalue(&v);
  // nil cannot be a key: use the constant map itself to stand for it
  sethvalue(fs->L, &k, fs->h);
  return addk(fs, &k, &v);
}

// ---------------------------------------------------------------------------
// Constant folding, with exactly the run-time rules of integer arithmetic

bool constfolding(OpCode op, expdesc *e1, expdesc *e2) {
  if (!isnumeral(e1) || !isnumeral(e2)) return false;
  lua_Number v1 = e1->u.nval;
  lua_Number v2 = e2->u.nval;
  lua_Number r;
  switch (op) {
    case OP_ADD: r = luai_numadd(v1, v2); break;
    case OP_SUB: r = luai_numsub(v1, v2); break;
    case OP_MUL: r = luai_nummul(v1, v2); break;
    case OP_DIV:
      if (v2 == 0) return false;  // left to run time, which raises the error
      r = luai_numdiv(v1, v2);     // the most negative number / -1 wraps to itself
      break;
    case OP_MOD:
      if (v2 == 0) return false;
      r = luai_nummod(v1, v2);  // and its remainder by -1 is 0
      break;
    case OP_POW: r = luai_numpow(v1, v2); break;
    case OP_UNM: r = luai_numunm(v1); break;
    case OP_BITNOT: r = luai_numbnot(v1); break;
    default: return false;  // LEN and the two-operand bitwise operators are never folded
  }
  e1->u.nval = r;
  return true;
}

// The operation's form for a register and a number constant when the
// operands are those; the machine then tests and decodes one operand less.
// A small integer goes into C itself where the operation has that form
// (o2 then holds it); the constant stays in the table, unused.
OpCode operand_form(FuncState *fs, OpCode op, int o1, int &o2) {
  // Just the second operand is looked at, so "a + 5" can get a special form while "5 + a" keeps
  // the general one.
  if (ISK(o1) || !ISK(o2) || !ttisnumber(&fs->f->k[INDEXK(o2)])) return op;
  lua_Number v = nvalue(&fs->f->k[INDEXK(o2)]);
  // with_immediate gives back op itself when the operation has no such form.
  if (with_immediate(op) != op && v >= MINARG_sC && v <= MAXARG_sC) {
    o2 = sC_field(static_cast<int>(v));
    return with_immediate(op);
  }
  return with_number_constant(op);
}

// Writes the instruction with destination 0 and marks e1 VRELOCABLE; discharge2reg fills in A once
// the target register is known. That lets "x = a + b" compute straight into the local x.
void codearith(FuncState *fs, OpCode op, expdesc *e1, expdesc *e2) {
  if (constfolding(op, e1, e2)) return;
  bool unary = (op == OP_UNM || op == OP_LEN || op == OP_BITNOT);
  int o2 = unary ? 0 : luaK_exp2RK(fs, e2);
  // luaK_infix has usually placed e1 already, before the code of e2 was written. What remains here
  // is a number literal it kept back for folding.
  int o1 = luaK_exp2RK(fs, e1);
  if (o1 > o2) {  // free the higher register first
    freeexp(fs, e1);
    freeexp(fs, e2);
  } else {
    freeexp(fs, e2);
    freeexp(fs, e1);
  }
  if (!unary) op = operand_form(fs, op, o1, o2);
  e1->u.s.info = luaK_codeABC(fs, op, 0, o1, o2);
  e1->k = VRELOCABLE;
}

// The result is no value yet but a jump, taken when the comparison comes out as cond. exp2reg
// turns it into a boolean if one is wanted; luaK_goiftrue and luaK_goiffalse use it as a branch.
void codecomp(FuncState *fs, OpCode op, int cond, expdesc *e1, expdesc *e2) {
  int o1 = luaK_exp2RK(fs, e1);
  int o2 = luaK_exp2RK(fs, e2);
  freeexp(fs, e2);
  freeexp(fs, e1);
  // Equality has no need of the swap: "a ~= b" is EQ with condition 0.
  if (cond == 0 && op != OP_EQ) {
    // "a > b" is coded as "b < a", "a >= b" as "b <= a"
    std::swap(o1, o2);
    cond = 1;
  }
  // This must follow the swap, because it looks at the final second operand: "a > 5" has become "5
  // < a", with the constant first, and keeps the general form.
  op = operand_form(fs, op, o1, o2);
  e1->u.s.info = condjump(fs, op, cond, o1, o2);
  e1->k = VJMP;
}

// ---------------------------------------------------------------------------
// Expressions into registers

int code_label(FuncState *fs, int a, int b, int jump) {
  luaK_getlabel(fs);  // those instructions may be jump targets
  return luaK_codeABC(fs, OP_LOADBOOL, a, b, jump);
}

// Moves just the plain value into reg. Pending jumps in e's lists stay open, and a VJMP comes out
// unchanged; exp2reg deals with both.
void discharge2reg(FuncState *fs, expdesc *e, int reg) {
  luaK_dischargevars(fs, e);
  switch (e->k) {
    case VNIL:
      luaK_nil(fs, reg, 1);
      break;
    case VFALSE:
    case VTRUE:
      luaK_codeABC(fs, OP_LOADBOOL, reg, e->k == VTRUE, 0);
      break;
    case VK:
      luaK_codeABx(fs, OP_LOADK, reg, static_cast<unsigned>(e->u.s.info));
      break;
    case VKNUM:
      luaK_codeABx(fs, OP_LOADK, reg, static_cast<unsigned>(luaK_numberK(fs, e->u.nval)));
      break;
    case VRELOCABLE:
      // The instruction is already written and lacks just its destination, so no MOVE is needed.
      SETARG_A(getcode(fs, e), reg);
      break;
    case VNONRELOC:
      if (reg != e->u.s.info) luaK_codeABC(fs, OP_MOVE, reg, e->u.s.info, 0);
      break;
    default:
      lua_assert(e->k == VVOID || e->k == VJMP);
      return;  // nothing to do
  }
  e->u.s.info = reg;
  e->k = VNONRELOC;
}

void discharge2anyreg(FuncState *fs, expdesc *e) {
  if (e->k != VNONRELOC) {
    luaK_reserveregs(fs, 1);
    discharge2reg(fs, e, fs->freereg - 1);
  }
}

// Gives e its final value in reg, whichever way control arrives. For "x = a < b" with LT at 10 and
// its JMP at 11, LOADBOOL false goes to 12, LOADBOOL true to 13, and the end is 14. The jump is
// sent to 13; without it, 12 runs and skips 13.
void exp2reg(FuncState *fs, expdesc *e, int reg) {
  discharge2reg(fs, e, reg);
  if (e->k == VJMP) luaK_concat(fs, &e->t, e->u.s.info);  // the jump is a value too
  if (hasjumps(e)) {
    int p_f = NO_JUMP;  // position of an eventual LOADBOOL false
    int p_t = NO_JUMP;  // position of an eventual LOADBOOL true
    if (need_value(fs, e->t) || need_value(fs, e->f)) {
      // When e already has a value in reg, control must hop over the two LOADBOOLs. A VJMP instead
      // falls into the first, since its jump not being taken means false.
      int fj = (e->k == VJMP) ? NO_JUMP : luaK_jump(fs);
      // The jump argument 1 makes this LOADBOOL skip the next one, so the two must stay adjacent
      // and in this order.
      p_f = code_label(fs, reg, 0, 1);
      p_t = code_label(fs, reg, 1, 0);
      luaK_patchtohere(fs, fj);
    }
    int final = luaK_getlabel(fs);
    // TESTSET jumps have put their value in reg and go straight to the end.
    patchlistaux(fs, e->f, final, reg, p_f);
    patchlistaux(fs, e->t, final, reg, p_t);
  }
  e->f = e->t = NO_JUMP;
  e->u.s.info = reg;
  e->k = VNONRELOC;
}

// ---------------------------------------------------------------------------
// Conditions

void invertjump(FuncState *fs, expdesc *e) {
  // Flips A, the outcome on which a comparison jumps. TEST and TESTSET keep their condition in C,
  // so they are ruled out by the assertion.
  Instruction *pc = getjumpcontrol(fs, e->u.s.info);
  lua_assert(testTMode(GET_OPCODE(*pc)) && GET_OPCODE(*pc) != OP_TESTSET && GET_OPCODE(*pc) != OP_TEST);
  SETARG_A(*pc, !(GETARG_A(*pc)));
}

// Writes a test of e and returns the pc of a JMP taken when e's truth equals cond.
int jumponcond(FuncState *fs, expdesc *e, int cond) {
  if (e->k == VRELOCABLE) {
    // A copy, because condjump writes over the slot of the dropped NOT.
    Instruction ie = getcode(fs, e);
    if (GET_OPCODE(ie) == OP_NOT) {
      fs->pc--;  // drop the NOT and test its operand the other way round
      return condjump(fs, OP_TEST, GETARG_B(ie), 0, !cond);
    }
  }
  discharge2anyreg(fs, e);
  freeexp(fs, e);
  // NO_REG is a placeholder: patchtestreg later puts in the real register or reduces the
  // instruction to a TEST.
  return condjump(fs, OP_TESTSET, NO_REG, e->u.s.info, cond);
}

// Falls through when e is false and jumps when it is true, as the left side of "or" needs. The
// true jumps stay open in e->t, while the false ones land here, where the right operand starts.
void luaK_goiffalse(FuncState *fs, expdesc *e) {
  int pc;  // pc of the last jump
  luaK_dischargevars(fs, e);
  switch (e->k) {
    case VNIL:
    case VFALSE:
      pc = NO_JUMP;  // always false: nothing to jump
      break;
    case VTRUE:
      pc = luaK_jump(fs);  // always jump
      break;
    case VJMP:
      pc = e->u.s.info;
      break;
    default:
      // Number and string constants come here although they are true: "5 or x" must yield 5, and a
      // TESTSET carries that value.
      pc = jumponcond(fs, e, 1);
      break;
  }
  luaK_concat(fs, &e->t, pc);
  luaK_patchtohere(fs, e->f);
  e->f = NO_JUMP;
}

void codenot(FuncState *fs, expdesc *e) {
  luaK_dischargevars(fs, e);
  switch (e->k) {
    case VNIL:
    case VFALSE:
      e->k = VTRUE;
      break;
    case VK:
    // In this language every number and string counts as true, 0 and the empty string included.
    case VKNUM:
    case VTRUE:
      e->k = VFALSE;
      break;
    case VJMP:
      invertjump(fs, e);
      break;
    case VRELOCABLE:
    case VNONRELOC:
      discharge2anyreg(fs, e);
      freeexp(fs, e);
      e->u.s.info = luaK_codeABC(fs, OP_NOT, 0, e->u.s.info, 0);
      e->k = VRELOCABLE;
      break;
    default:
      lua_assert(0);
      break;
  }
  // A jump taken when the operand was true is now taken when the result is false, so the lists
  // trade places.
  std::swap(e->f, e->t);
  // The result of "not" is a boolean and never the operand's own value, so the TESTSETs in both
  // lists become TESTs. exp2reg then loads true or false for them.
  removevalues(fs, e->f);
  removevalues(fs, e->t);
}

} // namespace

// ---------------------------------------------------------------------------
// Public interface

int luaK_code(FuncState *fs, Instruction i, int line) {
  // Appends one instruction and returns its index. fs->pc advances last, since the jumps, the code
  // and the line entry all use the old value.
  Proto *f = fs->f;
  dischargejpc(fs);  // pending jumps land here
  luaM_growvector(fs->L, f->code, fs->pc, f->sizecode, MAX_CODE, "code size overflow");
  f->code[fs->pc] = i;
  luaM_growvector(fs->L, f->lineinfo, fs->pc, f->sizelineinfo, MAX_CODE, "code size overflow");
  f->lineinfo[fs->pc] = line;
  return fs->pc++;
}

int luaK_codeABC(FuncState *fs, OpCode o, int a, int b, int c) {
  lua_assert(getOpMode(o) == iABC);
  // The line is that of the last token read, which may be past the operator; luaK_fixline can
  // correct it afterwards.
  return luaK_code(fs, CREATE_ABC(o, a, b, c), fs->ls->lastline);
}

int luaK_codeABx(FuncState *fs, OpCode o, int a, unsigned int bc) {
  lua_assert(getOpMode(o) == iABx || getOpMode(o) == iAsBx);
  return luaK_code(fs, CREATE_ABx(o, a, bc), fs->ls->lastline);
}

void luaK_fixline(FuncState *fs, int line) { fs->f->lineinfo[fs->pc - 1] = line; }

void luaK_nil(FuncState *fs, int from, int n) {
  // If a jump lands here, it may have passed over the previous LOADNIL, and widening that one
  // would leave these registers unset on that path.
  if (fs->pc > fs->lasttarget && fs->pc > 0) {  // no jump lands here
    Instruction *previous = &fs->f->code[fs->pc - 1];
    if (GET_OPCODE(*previous) == OP_LOADNIL) {
      int pfrom = GETARG_A(*previous);
      int pto = GETARG_B(*previous);
      // The ranges must touch or overlap: after a LOADNIL of 2 to 3, two nils from 4 extend it to
      // 2 to 5, while a start at 5 needs a new instruction.
      if (pfrom <= from && from <= pto + 1) {  // extend the previous LOADNIL
        if (from + n - 1 > pto) SETARG_B(*previous, from + n - 1);
        return;
      }
    }
  }
  luaK_codeABC(fs, OP_LOADNIL, from, from + n - 1, 0);
}

int luaK_jump(FuncState *fs) {
  int jpc = fs->jpc;  // jumps to here now jump to where this one goes
  // The list must be taken out before the JMP is written, or luaK_code would fix those jumps to
  // the JMP itself. Joined to its list, they go directly to the final target.
  fs->jpc = NO_JUMP;
  int j = luaK_codeAsBx(fs, OP_JMP, 0, NO_JUMP);
  luaK_concat(fs, &j, jpc);
  return j;
}

// Counts are stored plus one, so LUA_MULTRET (-1) becomes 0, meaning an open number of values.
void luaK_ret(FuncState *fs, int first, int nret) { luaK_codeABC(fs, OP_RETURN, first, nret + 1, 0); }

// Recording the target keeps luaK_nil from merging instructions across it.
int luaK_getlabel(FuncState *fs) {
  fs->lasttarget = fs->pc;
  return fs->pc;
}

void luaK_patchlist(FuncState *fs, int list, int target) {
  // The next instruction does not exist yet, so such jumps wait in jpc; an earlier target can be
  // fixed at once.
  if (target == fs->pc) {
    luaK_patchtohere(fs, list);
  } else {
    lua_assert(target < fs->pc);
    patchlistaux(fs, list, target, NO_REG, target);
  }
}

void luaK_patchtohere(FuncState *fs, int list) {
  luaK_getlabel(fs);
  luaK_concat(fs, &fs->jpc, list);
}

// Appends l2 to the end of *l1, which changes just when it was empty. The lists must not share a
// jump, or the links would form a loop.
void luaK_concat(FuncState *fs, int *l1, int l2) {
  if (l2 == NO_JUMP) return;
  if (*l1 == NO_JUMP) {
    *l1 = l2;
    return;
  }
  int list = *l1;
  int next;
  while ((next = getjump(fs, list)) != NO_JUMP) list = next;  // find the last element
  fixjump(fs, list, l2);
}

// maxstacksize is the highest need seen so far; freeing registers does not lower it.
void luaK_checkstack(FuncState *fs, int n) {
  int newstack = fs->freereg + n;
  if (newstack > fs->f->maxstacksize) {
    if (newstack >= MAX_REGISTERS) luaX_syntaxerror(fs->ls, "function or expression too complex");
    fs->f->maxstacksize = static_cast<lu_byte>(newstack);
  }
}

void luaK_reserveregs(FuncState *fs, int n) {
  luaK_checkstack(fs, n);
  fs->freereg += n;
}

int luaK_stringK(FuncState *fs, TString *s) {
  TValue o;
  setsvalue(fs->L, &o, s);
  return addk(fs, &o, &o);
}

int luaK_numberK(FuncState *fs, lua_Number r) {
  TValue o;
  setnvalue(&o, r);
  return addk(fs, &o, &o);
}

// Both instructions store the count plus one, 0 standing for all results. A call knows its
// register already, while a vararg expression gets the next free one here.
void luaK_setreturns(FuncState *fs, expdesc *e, int nresults) {
  if (e->k == VCALL) {
    SETARG_C(getcode(fs, e), nresults + 1);
  } else if (e->k == VVARARG) {
    SETARG_B(getcode(fs, e), nresults + 1);
    SETARG_A(getcode(fs, e), fs->freereg);
    luaK_reserveregs(fs, 1);
  }
}

void luaK_setoneret(FuncState *fs, expdesc *e) {
  if (e->k == VCALL) {  // the result is already in the call's register
    e->k = VNONRELOC;
    e->u.s.info = GETARG_A(getcode(fs, e));
  } else if (e->k == VVARARG) {
    // 2 stands for one value; its register is still open, hence VRELOCABLE.
    SETARG_B(getcode(fs, e), 2);
    e->k = VRELOCABLE;
  }
}

// Turns a variable or a call into a value, writing the read instruction if one is needed. A local
// costs nothing, as its register already holds the value.
void luaK_dischargevars(FuncState *fs, expdesc *e) {
  switch (e->k) {
    case VLOCAL:
      e->k = VNONRELOC;
      break;
    case VUPVAL:
      e->u.s.info = luaK_codeABC(fs, OP_GETUPVAL, 0, e->u.s.info, 0);
      e->k = VRELOCABLE;
      break;
    case VGLOBAL:
      e->u.s.info = luaK_codeABx(fs, OP_GETGLOBAL, 0, static_cast<unsigned>(e->u.s.info));
      e->k = VRELOCABLE;
      break;
    case VINDEXED:
      // The key was placed after the table, so its register is the higher one and is freed first.
      // The instruction may still read both, as freeing just lowers freereg.
      freereg(fs, e->u.s.aux);
      freereg(fs, e->u.s.info);
      e->u.s.info = luaK_codeABC(fs, OP_GETTABLE, 0, e->u.s.info, e->u.s.aux);
      e->k = VRELOCABLE;
      break;
    case VVARARG:
    case VCALL:
      luaK_setoneret(fs, e);
      break;
    default:
      break;  // already a value
  }
}

void luaK_exp2nextreg(FuncState *fs, expdesc *e) {
  luaK_dischargevars(fs, e);
  // Freeing before reserving lets a value in the top temporary stay put: with the value in 5 and
  // freereg 6, the register reserved is 5 again and no MOVE is written.
  freeexp(fs, e);
  luaK_reserveregs(fs, 1);
  exp2reg(fs, e, fs->freereg - 1);
}

int luaK_exp2anyreg(FuncState *fs, expdesc *e) {
  luaK_dischargevars(fs, e);
  if (e->k == VNONRELOC) {
    if (!hasjumps(e)) return e->u.s.info;
    if (e->u.s.info >= fs->nactvar) {  // not a local: the register can take the jumps' values
      exp2reg(fs, e, e->u.s.info);
      return e->u.s.info;
    }
  }
  // A local with pending jumps also ends here: writing the jumps' values into its own register
  // would change the variable.
  luaK_exp2nextreg(fs, e);
  return e->u.s.info;
}

void luaK_exp2val(FuncState *fs, expdesc *e) {
  if (hasjumps(e))
    luaK_exp2anyreg(fs, e);
  else
    luaK_dischargevars(fs, e);
}

// Returns an operand for a B or C field: a constant index marked by RKASK, or a plain register.
// Constants with an index above MAXINDEXRK do not fit the field and are loaded into a register.
int luaK_exp2RK(FuncState *fs, expdesc *e) {
  luaK_exp2val(fs, e);
  switch (e->k) {
    case VKNUM:
    case VTRUE:
    case VFALSE:
    case VNIL:
      if (fs->nk <= MAXINDEXRK) {  // room for one more constant operand
        e->u.s.info = (e->k == VNIL)    ? nilK(fs)
                      : (e->k == VKNUM) ? luaK_numberK(fs, e->u.nval)
                                        : boolK(fs, e->k == VTRUE);
        e->k = VK;
        return RKASK(e->u.s.info);
      }
      break;
    case VK:
      if (e->u.s.info <= MAXINDEXRK) return RKASK(e->u.s.info);
      break;
    default:
      break;
  }
  return luaK_exp2anyreg(fs, e);  // not a constant operand: into a register
}

void luaK_storevar(FuncState *fs, expdesc *var, expdesc *ex) {
  switch (var->k) {
    case VLOCAL:
      // The value is built directly in the local's register, so its temporary can go first.
      freeexp(fs, ex);
      exp2reg(fs, ex, var->u.s.info);
      return;
    case VUPVAL: {
      int e = luaK_exp2anyreg(fs, ex);
      luaK_codeABC(fs, OP_SETUPVAL, e, var->u.s.info, 0);
      break;
    }
    case VGLOBAL: {
      int e = luaK_exp2anyreg(fs, ex);
      luaK_codeABx(fs, OP_SETGLOBAL, e, static_cast<unsigned>(var->u.s.info));
      break;
    }
    case VINDEXED: {
      int e = luaK_exp2RK(fs, ex);
      luaK_codeABC(fs, OP_SETTABLE, var->u.s.info, var->u.s.aux, e);
      break;
    }
    default:
      lua_assert(0);  // invalid target
      break;
  }
  freeexp(fs, ex);
}

void luaK_self(FuncState *fs, expdesc *e, expdesc *key) {
  luaK_exp2anyreg(fs, e);
  // Freeing the object first lets func reuse its register. OP_SELF fills two registers, the method
  // in func and the object, as first argument, in func + 1.
  freeexp(fs, e);
  int func = fs->freereg;
  luaK_reserveregs(fs, 2);
  luaK_codeABC(fs, OP_SELF, func, e->u.s.info, luaK_exp2RK(fs, key));
  freeexp(fs, key);
  e->u.s.info = func;
  e->k = VNONRELOC;
}

// The mirror of luaK_goiffalse, for conditions and the left side of "and": falls through when e is
// true and collects the false jumps in e->f. A nil goes through the default case, since "nil and
// x" must yield nil.
void luaK_goiftrue(FuncState *fs, expdesc *e) {
  int pc;  // pc of the last jump
  luaK_dischargevars(fs, e);
  switch (e->k) {
    case VK:
    case VKNUM:
    case VTRUE:
      pc = NO_JUMP;  // always true: nothing to jump
      break;
    case VFALSE:
      pc = luaK_jump(fs);  // always jump
      break;
    case VJMP:
      invertjump(fs, e);
      pc = e->u.s.info;
      break;
    default:
      pc = jumponcond(fs, e, 0);
      break;
  }
  luaK_concat(fs, &e->f, pc);  // insert the last jump in the false list
  luaK_patchtohere(fs, e->t);
  e->t = NO_JUMP;
}

// t must already be in a register, because u.s.info is later used as the table operand. No read is
// written yet: the expression may still turn out to be an assignment target.
void luaK_indexed(FuncState *fs, expdesc *t, expdesc *k) {
  t->u.s.aux = luaK_exp2RK(fs, k);
  t->k = VINDEXED;
}

void luaK_prefix(FuncState *fs, UnOpr op, expdesc *e) {
  expdesc e2;
  // A dummy second operand, so that codearith and constfolding serve unary operators too.
  e2.t = e2.f = NO_JUMP;
  e2.k = VKNUM;
  e2.u.nval = 0;
  switch (op) {
    case OPR_MINUS:
      if (!isnumeral(e)) luaK_exp2anyreg(fs, e);
      codearith(fs, OP_UNM, e, &e2);
      break;
    case OPR_BNOT:
      if (!isnumeral(e)) luaK_exp2anyreg(fs, e);
      codearith(fs, OP_BITNOT, e, &e2);
      break;
    case OPR_NOT:
      codenot(fs, e);
      break;
    case OPR_LEN:
      // Unlike the other two, this puts a literal in a register as well, since LEN is not folded.
      luaK_exp2anyreg(fs, e);
      codearith(fs, OP_LEN, e, &e2);
      break;
    default:
      lua_assert(0);
  }
}

// Runs between the two operands. The left one must be settled now, because the code of the right
// one follows it.
void luaK_infix(FuncState *fs, BinOpr op, expdesc *v) {
  switch (op) {
    case OPR_AND:
      luaK_goiftrue(fs, v);
      break;
    case OPR_OR:
      luaK_goiffalse(fs, v);
      break;
    case OPR_CONCAT:
      luaK_exp2nextreg(fs, v);  // operands of CONCAT must be consecutive registers
      break;
    case OPR_ADD:
    case OPR_SUB:
    case OPR_MUL:
    case OPR_DIV:
    case OPR_MOD:
    case OPR_POW:
      if (!isnumeral(v)) luaK_exp2RK(fs, v);  // literals stay literals for folding
      break;
    default:  // comparisons and bitwise operators
      luaK_exp2RK(fs, v);
      break;
  }
}

void luaK_posfix(FuncState *fs, BinOpr op, expdesc *e1, expdesc *e2) {
  switch (op) {
    case OPR_AND:
      lua_assert(e1->t == NO_JUMP);  // the list was closed by luaK_infix
      luaK_dischargevars(fs, e2);
      // A false left operand decides the result, so its jumps join those of the right operand,
      // which stands for the whole expression from here on.
      luaK_concat(fs, &e2->f, e1->f);
      *e1 = *e2;
      break;
    case OPR_OR:
      lua_assert(e1->f == NO_JUMP);
      luaK_dischargevars(fs, e2);
      luaK_concat(fs, &e2->t, e1->t);
      *e1 = *e2;
      break;
    case OPR_CONCAT:
      luaK_exp2val(fs, e2);
      if (e2->k == VRELOCABLE && GET_OPCODE(getcode(fs, e2)) == OP_CONCAT) {
        // a .. (b .. c): widen the right CONCAT to start at a
        lua_assert(e1->u.s.info == GETARG_B(getcode(fs, e2)) - 1);
        freeexp(fs, e1);
        // With a, b and c in registers 1, 2 and 3, the CONCAT of 2 to 3 becomes one of 1 to 3, so
        // a chain is joined by one instruction.
        SETARG_B(getcode(fs, e2), e1->u.s.info);
        e1->k = VRELOCABLE;
        e1->u.s.info = e2->u.s.info;
      } else {
        luaK_exp2nextreg(fs, e2);
        codearith(fs, OP_CONCAT, e1, e2);
      }
      break;
    case OPR_ADD: codearith(fs, OP_ADD, e1, e2); break;
    case OPR_SUB: codearith(fs, OP_SUB, e1, e2); break;
    case OPR_MUL: codearith(fs, OP_MUL, e1, e2); break;
    case OPR_DIV: codearith(fs, OP_DIV, e1, e2); break;
    case OPR_MOD: codearith(fs, OP_MOD, e1, e2); break;
    case OPR_POW: codearith(fs, OP_POW, e1, e2); break;
    case OPR_BAND: codearith(fs, OP_BITAND, e1, e2); break;
    case OPR_BOR: codearith(fs, OP_BITOR, e1, e2); break;
    case OPR_BXOR: codearith(fs, OP_BITXOR, e1, e2); break;
    case OPR_SHL: codearith(fs, OP_BITSHL, e1, e2); break;
    case OPR_SHR: codearith(fs, OP_BITSHR, e1, e2); break;
    case OPR_EQ: codecomp(fs, OP_EQ, 1, e1, e2); break;
    case OPR_NE: codecomp(fs, OP_EQ, 0, e1, e2); break;
    case OPR_LT: codecomp(fs, OP_LT, 1, e1, e2); break;
    case OPR_LE: codecomp(fs, OP_LE, 1, e1, e2); break;
    case OPR_GT: codecomp(fs, OP_LT, 0, e1, e2); break;
    case OPR_GE: codecomp(fs, OP_LE, 0, e1, e2); break;
    default: lua_assert(0);
  }
}

void luaK_setlist(FuncState *fs, int base, int nelems, int tostore) {
  // The number of the block, from 1, where nelems includes the values being stored. With 50 fields
  // per flush, 50 elements give block 1 and 51 give block 2.
  int c = (nelems - 1) / LFIELDS_PER_FLUSH + 1;
  int b = (tostore == LUA_MULTRET) ? 0 : tostore;
  lua_assert(tostore != 0);
  if (c <= MAXARG_C) {
    luaK_codeABC(fs, OP_SETLIST, base, b, c);
  } else {  // the block number goes into the next instruction word
    // C = 0 announces the extra word, which is raw data: code that walks the instructions must
    // skip it, as symbexec does.
    luaK_codeABC(fs, OP_SETLIST, base, b, 0);
    luaK_code(fs, static_cast<Instruction>(c), fs->ls->lastline);
  }
  fs->freereg = base + 1;  // free the registers of the list values
}
