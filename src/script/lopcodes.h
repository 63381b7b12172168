// Instruction set of the virtual machine and the layout of an instruction.
//
// An instruction is 32 bits: A in the low 8 bits, then the opcode (6 bits),
// C (9 bits) and B (9 bits); or A, the opcode and Bx (18 bits); sBx is Bx
// with a bias. A comes first because nearly every instruction needs its
// register: the dispatch loop takes it from the low byte in one step.
#pragma once

#include "llimits.h"

enum OpMode { iABC, iABx, iAsBx };

inline constexpr int SIZE_C = 9;
inline constexpr int SIZE_B = 9;
inline constexpr int SIZE_Bx = SIZE_C + SIZE_B;
inline constexpr int SIZE_A = 8;
inline constexpr int SIZE_OP = 6;

inline constexpr int POS_A = 0;
inline constexpr int POS_OP = POS_A + SIZE_A;
inline constexpr int POS_C = POS_OP + SIZE_OP;
inline constexpr int POS_B = POS_C + SIZE_C;
inline constexpr int POS_Bx = POS_C;

inline constexpr int MAXARG_Bx = (1 << SIZE_Bx) - 1;
inline constexpr int MAXARG_sBx = MAXARG_Bx >> 1;
inline constexpr int MAXARG_A = (1 << SIZE_A) - 1;
inline constexpr int MAXARG_B = (1 << SIZE_B) - 1;
inline constexpr int MAXARG_C = (1 << SIZE_C) - 1;

// A mask with n one-bits at position p, and its complement.
constexpr Instruction MASK1(int n, int p) { return (~((~Instruction(0)) << n)) << p; }
constexpr Instruction MASK0(int n, int p) { return ~MASK1(n, p); }

enum OpCode {
  OP_MOVE,     // A B     R(A) := R(B)
  OP_LOADK,    // A Bx    R(A) := Kst(Bx)
  OP_LOADBOOL, // A B C   R(A) := (Bool)B; if (C) pc++
  OP_LOADNIL,  // A B     R(A) := ... := R(B) := nil
  OP_GETUPVAL, // A B     R(A) := UpValue[B]
  OP_GETGLOBAL, // A Bx   R(A) := Gbl[Kst(Bx)]
  OP_GETTABLE, // A B C   R(A) := R(B)[RK(C)]
  OP_SETGLOBAL, // A Bx   Gbl[Kst(Bx)] := R(A)
  OP_SETUPVAL, // A B     UpValue[B] := R(A)
  OP_SETTABLE, // A B C   R(A)[RK(B)] := RK(C)
  OP_NEWTABLE, // A B C   R(A) := {} (size = B,C)
  OP_SELF,     // A B C   R(A+1) := R(B); R(A) := R(B)[RK(C)]
  OP_ADD,      // A B C   R(A) := RK(B) + RK(C)
  OP_SUB,      // A B C   R(A) := RK(B) - RK(C)
  OP_MUL,      // A B C   R(A) := RK(B) * RK(C)
  OP_DIV,      // A B C   R(A) := RK(B) / RK(C)
  OP_MOD,      // A B C   R(A) := RK(B) % RK(C)
  OP_POW,      // A B C   R(A) := RK(B) ^ RK(C)
  OP_UNM,      // A B     R(A) := -R(B)
  OP_NOT,      // A B     R(A) := not R(B)
  OP_LEN,      // A B     R(A) := length of R(B)
  OP_CONCAT,   // A B C   R(A) := R(B).. ... ..R(C)
  OP_JMP,      // sBx     pc += sBx
  OP_EQ,       // A B C   if ((RK(B) == RK(C)) ~= A) then pc++
  OP_LT,       // A B C   if ((RK(B) <  RK(C)) ~= A) then pc++
  OP_LE,       // A B C   if ((RK(B) <= RK(C)) ~= A) then pc++
  OP_TEST,     // A C     if not (R(A) <=> C) then pc++
  OP_TESTSET,  // A B C   if (R(B) <=> C) then R(A) := R(B) else pc++
  OP_CALL,     // A B C   R(A), ... ,R(A+C-2) := R(A)(R(A+1), ... ,R(A+B-1))
  OP_TAILCALL, // A B C   return R(A)(R(A+1), ... ,R(A+B-1))
  OP_RETURN,   // A B     return R(A), ... ,R(A+B-2)
  OP_FORLOOP,  // A sBx   R(A)+=R(A+2); if R(A) <?= R(A+1) then { pc+=sBx; R(A+3)=R(A) }
  OP_FORPREP,  // A sBx   R(A)-=R(A+2); pc+=sBx
  OP_TFORLOOP, // A C     R(A+3), ... ,R(A+2+C) := R(A)(R(A+1), R(A+2));
               //         if R(A+3) ~= nil then R(A+2)=R(A+3) else pc++
  OP_SETLIST,  // A B C   R(A)[(C-1)*FPF+i] := R(A+i), 1 <= i <= B
  OP_CLOSE,    // A       close all variables in the stack up to (>=) R(A)
  OP_CLOSURE,  // A Bx    R(A) := closure(KPROTO[Bx], R(A), ... ,R(A+n))
  OP_BITAND,   // A B C   R(A) := RK(B) & RK(C)
  OP_BITOR,    // A B C   R(A) := RK(B) | RK(C)
  OP_BITXOR,   // A B C   R(A) := RK(B) ^^ RK(C)
  OP_BITSHL,   // A B C   R(A) := RK(B) << RK(C)
  OP_BITSHR,   // A B C   R(A) := RK(B) >> RK(C)
  OP_BITNOT,   // A B     R(A) := ~R(B)
  OP_VARARG,   // A B     R(A), R(A+1), ..., R(A+B-1) = vararg
  // The most frequent forms of arithmetic and comparison, a register and
  // a number constant, chosen by the code generator; C names the constant
  // as an RK operand would.
  OP_ADDK,     // A B C   R(A) := R(B) + Kst(C)
  OP_SUBK,     // A B C   R(A) := R(B) - Kst(C)
  OP_MULK,     // A B C   R(A) := R(B) * Kst(C)
  OP_MODK,     // A B C   R(A) := R(B) % Kst(C)
  OP_EQK,      // A B C   if ((R(B) == Kst(C)) ~= A) then pc++
  OP_LTK,      // A B C   if ((R(B) <  Kst(C)) ~= A) then pc++
  OP_LEK       // A B C   if ((R(B) <= Kst(C)) ~= A) then pc++
};

inline constexpr int NUM_OPCODES = static_cast<int>(OP_LEK) + 1;

// The form of op for a register and a number constant, or op itself when
// it has none.
constexpr OpCode with_number_constant(OpCode op) {
  switch (op) {
  case OP_ADD: return OP_ADDK;
  case OP_SUB: return OP_SUBK;
  case OP_MUL: return OP_MULK;
  case OP_MOD: return OP_MODK;
  case OP_EQ: return OP_EQK;
  case OP_LT: return OP_LTK;
  case OP_LE: return OP_LEK;
  default: return op;
  }
}

// Field access.
constexpr OpCode GET_OPCODE(Instruction i) { return static_cast<OpCode>((i >> POS_OP) & MASK1(SIZE_OP, 0)); }
inline void SET_OPCODE(Instruction &i, OpCode o) {
  i = (i & MASK0(SIZE_OP, POS_OP)) | ((static_cast<Instruction>(o) << POS_OP) & MASK1(SIZE_OP, POS_OP));
}
constexpr int GETARG_A(Instruction i) { return static_cast<int>((i >> POS_A) & MASK1(SIZE_A, 0)); }
inline void SETARG_A(Instruction &i, int u) {
  i = (i & MASK0(SIZE_A, POS_A)) | ((static_cast<Instruction>(u) << POS_A) & MASK1(SIZE_A, POS_A));
}
constexpr int GETARG_B(Instruction i) { return static_cast<int>((i >> POS_B) & MASK1(SIZE_B, 0)); }
inline void SETARG_B(Instruction &i, int b) {
  i = (i & MASK0(SIZE_B, POS_B)) | ((static_cast<Instruction>(b) << POS_B) & MASK1(SIZE_B, POS_B));
}
constexpr int GETARG_C(Instruction i) { return static_cast<int>((i >> POS_C) & MASK1(SIZE_C, 0)); }
inline void SETARG_C(Instruction &i, int b) {
  i = (i & MASK0(SIZE_C, POS_C)) | ((static_cast<Instruction>(b) << POS_C) & MASK1(SIZE_C, POS_C));
}
constexpr int GETARG_Bx(Instruction i) { return static_cast<int>((i >> POS_Bx) & MASK1(SIZE_Bx, 0)); }
inline void SETARG_Bx(Instruction &i, int b) {
  i = (i & MASK0(SIZE_Bx, POS_Bx)) | ((static_cast<Instruction>(b) << POS_Bx) & MASK1(SIZE_Bx, POS_Bx));
}
constexpr int GETARG_sBx(Instruction i) { return GETARG_Bx(i) - MAXARG_sBx; }
inline void SETARG_sBx(Instruction &i, int b) { SETARG_Bx(i, b + MAXARG_sBx); }

constexpr Instruction CREATE_ABC(OpCode o, int a, int b, int c) {
  return (static_cast<Instruction>(o) << POS_OP) | (static_cast<Instruction>(a) << POS_A) |
         (static_cast<Instruction>(b) << POS_B) | (static_cast<Instruction>(c) << POS_C);
}
constexpr Instruction CREATE_ABx(OpCode o, int a, int bc) {
  return (static_cast<Instruction>(o) << POS_OP) | (static_cast<Instruction>(a) << POS_A) |
         (static_cast<Instruction>(bc) << POS_Bx);
}
constexpr Instruction CREATE_AsBx(OpCode o, int a, int sbc) { return CREATE_ABx(o, a, sbc + MAXARG_sBx); }

// RK operands: a value of BITRK or more names constant (value - BITRK).
inline constexpr int BITRK = 1 << (SIZE_B - 1);
constexpr bool ISK(int x) { return (x & BITRK) != 0; }
constexpr int INDEXK(int r) { return r & ~BITRK; }
inline constexpr int MAXINDEXRK = BITRK - 1;
constexpr int RKASK(int x) { return x | BITRK; }

// An invalid register that fits in 8 bits.
inline constexpr int NO_REG = MAXARG_A;

// Number of list items to accumulate before a SETLIST instruction.
inline constexpr int LFIELDS_PER_FLUSH = 50;

// Operand modes, packed in luaP_opmodes:
// bits 0-1 format, bits 2-3 C mode, bits 4-5 B mode, bit 6 sets A,
// bit 7 the instruction is a test (next instruction is a jump).
enum OpArgMask {
  OpArgN, // argument is not used
  OpArgU, // argument is used
  OpArgR, // argument is a register or a jump offset
  OpArgK  // argument is a constant or register/constant
};

extern const lu_byte luaP_opmodes[NUM_OPCODES];
extern const char *const luaP_opnames[NUM_OPCODES + 1];

inline OpMode getOpMode(OpCode m) { return static_cast<OpMode>(luaP_opmodes[m] & 3); }
inline OpArgMask getBMode(OpCode m) { return static_cast<OpArgMask>((luaP_opmodes[m] >> 4) & 3); }
inline OpArgMask getCMode(OpCode m) { return static_cast<OpArgMask>((luaP_opmodes[m] >> 2) & 3); }
inline bool testAMode(OpCode m) { return (luaP_opmodes[m] & (1 << 6)) != 0; }
inline bool testTMode(OpCode m) { return (luaP_opmodes[m] & (1 << 7)) != 0; }
