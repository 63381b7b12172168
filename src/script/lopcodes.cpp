/*
 * Holds two static tables about the virtual machine's opcodes: printable names, and one packed
 * byte of operand properties per row. The inline accessors in the header, such as getBMode and
 * testTMode, index the second table by opcode and unpack the byte with shifts and masks, so the
 * packing here and the unpacking there must change together. Both tables are read-only data and
 * rely on position alone.
 */
#include "lopcodes.h"

// A name's position is its opcode's number: "ADD" is at index 12, the value of OP_ADD. Moving an
// enumerator means moving its string too, because the compiler can't notice a swapped pair.
const char *const luaP_opnames[NUM_OPCODES + 1] = {
    "MOVE",   "LOADK",  "LOADBOOL", "LOADNIL", "GETUPVAL", "GETGLOBAL", "GETTABLE", "SETGLOBAL", "SETUPVAL",
    "SETTABLE", "NEWTABLE", "SELF", "ADD",     "SUB",      "MUL",       "DIV",      "MOD",       "POW",
    "UNM",    "NOT",    "LEN",      "CONCAT",  "JMP",      "EQ",        "LT",       "LE",        "TEST",
    "TESTSET", "CALL",  "TAILCALL", "RETURN",  "FORLOOP",  "FORPREP",   "TFORLOOP", "SETLIST",   "CLOSE",
    "CLOSURE", "BITAND", "BITOR",   "BITXOR",  "BITSHL",   "BITSHR",    "BITNOT",   "VARARG",    "ADDK",
    "SUBK",   "MULK",   "MODK",     "EQK",     "LTK",      "LEK",       "ADDI",
    "SUBI",   "EQI",    "LTI",      "LEI",     nullptr};

namespace {
// Arguments are shifted without masking, so t and a must be 0 or 1; an a of 2 would spill into the
// test bit. For EQ, 128 + 0 + (3 << 4) + (3 << 2) + 0 gives 188, from which getBMode recovers (188
// >> 4) & 3 = 3, OpArgK.
constexpr lu_byte opmode(int t, int a, OpArgMask b, OpArgMask c, OpMode m) {
  return static_cast<lu_byte>((t << 7) | (a << 6) | (b << 4) | (c << 2) | m);
}
} // namespace

// Rows follow OpCode order. A is 0 where the instruction only reads R(A), as in SETTABLE, or where
// A is no register, as in EQ, whose A is the expected outcome. For iABx and iAsBx rows the B
// column describes the whole Bx or sBx field, hence OpArgR for JMP's offset. ADD has OpArgK for B
// because it may be a register or a constant, while ADDK has OpArgR since its B is always a
// register.
const lu_byte luaP_opmodes[NUM_OPCODES] = {
    //     T  A    B       C     mode
    opmode(0, 1, OpArgR, OpArgN, iABC),  // MOVE
    opmode(0, 1, OpArgK, OpArgN, iABx),  // LOADK
    opmode(0, 1, OpArgU, OpArgU, iABC),  // LOADBOOL
    opmode(0, 1, OpArgR, OpArgN, iABC),  // LOADNIL
    opmode(0, 1, OpArgU, OpArgN, iABC),  // GETUPVAL
    opmode(0, 1, OpArgK, OpArgN, iABx),  // GETGLOBAL
    opmode(0, 1, OpArgR, OpArgK, iABC),  // GETTABLE
    opmode(0, 0, OpArgK, OpArgN, iABx),  // SETGLOBAL
    opmode(0, 0, OpArgU, OpArgN, iABC),  // SETUPVAL
    opmode(0, 0, OpArgK, OpArgK, iABC),  // SETTABLE
    opmode(0, 1, OpArgU, OpArgU, iABC),  // NEWTABLE
    opmode(0, 1, OpArgR, OpArgK, iABC),  // SELF
    opmode(0, 1, OpArgK, OpArgK, iABC),  // ADD
    opmode(0, 1, OpArgK, OpArgK, iABC),  // SUB
    opmode(0, 1, OpArgK, OpArgK, iABC),  // MUL
    opmode(0, 1, OpArgK, OpArgK, iABC),  // DIV
    opmode(0, 1, OpArgK, OpArgK, iABC),  // MOD
    opmode(0, 1, OpArgK, OpArgK, iABC),  // POW
    opmode(0, 1, OpArgR, OpArgN, iABC),  // UNM
    opmode(0, 1, OpArgR, OpArgN, iABC),  // NOT
    opmode(0, 1, OpArgR, OpArgN, iABC),  // LEN
    opmode(0, 1, OpArgR, OpArgR, iABC),  // CONCAT
    opmode(0, 0, OpArgR, OpArgN, iAsBx), // JMP
    opmode(1, 0, OpArgK, OpArgK, iABC),  // EQ
    opmode(1, 0, OpArgK, OpArgK, iABC),  // LT
    opmode(1, 0, OpArgK, OpArgK, iABC),  // LE
    opmode(1, 1, OpArgR, OpArgU, iABC),  // TEST
    opmode(1, 1, OpArgR, OpArgU, iABC),  // TESTSET
    opmode(0, 1, OpArgU, OpArgU, iABC),  // CALL
    opmode(0, 1, OpArgU, OpArgU, iABC),  // TAILCALL
    opmode(0, 0, OpArgU, OpArgN, iABC),  // RETURN
    opmode(0, 1, OpArgR, OpArgN, iAsBx), // FORLOOP
    opmode(0, 1, OpArgR, OpArgN, iAsBx), // FORPREP
    opmode(1, 0, OpArgN, OpArgU, iABC),  // TFORLOOP
    opmode(0, 0, OpArgU, OpArgU, iABC),  // SETLIST
    opmode(0, 0, OpArgN, OpArgN, iABC),  // CLOSE
    opmode(0, 1, OpArgU, OpArgN, iABx),  // CLOSURE
    opmode(0, 1, OpArgK, OpArgK, iABC),  // BITAND
    opmode(0, 1, OpArgK, OpArgK, iABC),  // BITOR
    opmode(0, 1, OpArgK, OpArgK, iABC),  // BITXOR
    opmode(0, 1, OpArgK, OpArgK, iABC),  // BITSHL
    opmode(0, 1, OpArgK, OpArgK, iABC),  // BITSHR
    opmode(0, 1, OpArgR, OpArgN, iABC),  // BITNOT
    opmode(0, 1, OpArgU, OpArgN, iABC),  // VARARG
    opmode(0, 1, OpArgR, OpArgK, iABC),  // ADDK
    opmode(0, 1, OpArgR, OpArgK, iABC),  // SUBK
    opmode(0, 1, OpArgR, OpArgK, iABC),  // MULK
    opmode(0, 1, OpArgR, OpArgK, iABC),  // MODK
    opmode(1, 0, OpArgR, OpArgK, iABC),  // EQK
    opmode(1, 0, OpArgR, OpArgK, iABC),  // LTK
    opmode(1, 0, OpArgR, OpArgK, iABC),  // LEK
    opmode(0, 1, OpArgR, OpArgU, iABC),  // ADDI
    opmode(0, 1, OpArgR, OpArgU, iABC),  // SUBI
    opmode(1, 0, OpArgR, OpArgU, iABC),  // EQI
    opmode(1, 0, OpArgR, OpArgU, iABC),  // LTI
    opmode(1, 0, OpArgR, OpArgU, iABC),  // LEI
};
