// Code generator of the script language.
#pragma once

#include "llex.h"
#include "lobject.h"
#include "lopcodes.h"
#include "lparser.h"

// Marks the end of a patch list.
inline constexpr int NO_JUMP = -1;

// Two-operand operators, in the order of the priority table of the parser.
enum BinOpr {
  // The values serve as indexes, so a new operator needs its table entry at the same position, and
  // a case in luaK_posfix, whose default asserts.
  OPR_ADD, OPR_SUB, OPR_MUL, OPR_DIV, OPR_MOD, OPR_POW,
  OPR_BAND, OPR_BOR, OPR_BXOR, OPR_SHL, OPR_SHR,
  OPR_CONCAT,
  OPR_NE, OPR_EQ,
  OPR_LT, OPR_LE, OPR_GT, OPR_GE,
  OPR_AND, OPR_OR,
  OPR_NOBINOPR
};

enum UnOpr { OPR_MINUS, OPR_NOT, OPR_LEN, OPR_BNOT, OPR_NOUNOPR };

// Valid just while u.s.info holds a pc, as for VJMP, VRELOCABLE, VCALL and VVARARG; for VNONRELOC
// it is a register. Writing another instruction may move the code array, so do not keep the
// reference across one.
inline Instruction &getcode(FuncState *fs, const expdesc *e) { return fs->f->code[e->u.s.info]; }

int luaK_code(FuncState *fs, Instruction i, int line);
int luaK_codeABC(FuncState *fs, OpCode o, int a, int b, int c);
int luaK_codeABx(FuncState *fs, OpCode o, int a, unsigned int bc);
// The signed offset is stored with MAXARG_sBx added, which keeps the field unsigned: NO_JUMP
// becomes MAXARG_sBx - 1.
inline int luaK_codeAsBx(FuncState *fs, OpCode o, int a, int sbx) {
  return luaK_codeABx(fs, o, a, static_cast<unsigned int>(sbx + MAXARG_sBx));
}
// Acts on the last instruction written, so at least one must exist.
void luaK_fixline(FuncState *fs, int line);
void luaK_nil(FuncState *fs, int from, int n);
void luaK_reserveregs(FuncState *fs, int n);
void luaK_checkstack(FuncState *fs, int n);
int luaK_stringK(FuncState *fs, TString *s);
int luaK_numberK(FuncState *fs, lua_Number r);
void luaK_dischargevars(FuncState *fs, expdesc *e);
int luaK_exp2anyreg(FuncState *fs, expdesc *e);
void luaK_exp2nextreg(FuncState *fs, expdesc *e);
void luaK_exp2val(FuncState *fs, expdesc *e);
int luaK_exp2RK(FuncState *fs, expdesc *e);
void luaK_self(FuncState *fs, expdesc *e, expdesc *key);
void luaK_indexed(FuncState *fs, expdesc *t, expdesc *k);
void luaK_goiftrue(FuncState *fs, expdesc *e);
void luaK_storevar(FuncState *fs, expdesc *var, expdesc *e);
void luaK_setreturns(FuncState *fs, expdesc *e, int nresults);
void luaK_setoneret(FuncState *fs, expdesc *e);
inline void luaK_setmultret(FuncState *fs, expdesc *e) { luaK_setreturns(fs, e, LUA_MULTRET); }
int luaK_jump(FuncState *fs);
void luaK_ret(FuncState *fs, int first, int nret);
// The target must be the current pc or an earlier one; forward jumps stay in a list until their
// target is reached.
void luaK_patchlist(FuncState *fs, int list, int target);
void luaK_patchtohere(FuncState *fs, int list);
void luaK_concat(FuncState *fs, int *l1, int l2);
int luaK_getlabel(FuncState *fs);
void luaK_prefix(FuncState *fs, UnOpr op, expdesc *v);
// Call luaK_infix after the left operand and luaK_posfix after the right.
void luaK_infix(FuncState *fs, BinOpr op, expdesc *v);
void luaK_posfix(FuncState *fs, BinOpr op, expdesc *v1, expdesc *v2);
void luaK_setlist(FuncState *fs, int base, int nelems, int tostore);
