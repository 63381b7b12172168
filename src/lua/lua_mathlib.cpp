// Fixed-point and angle arithmetic for scripts, as plain global functions
// on 32-bit integers. Results that do not fit are computed unsigned or in
// 64 bits, never through signed overflow.
#include "lua_internal.h"
#include "m_fixed.h"
#include "p_enemy.h"
#include "tables.h"

namespace {

// Reads argument n as a 32-bit integer; a missing or non-numeric value raises an argument error.
INT32 Arg(lua_State *L, int n) { return static_cast<INT32>(luaL_checkinteger(L, n)); }

// Results outside 32 bits wrap: 2147483648 becomes -2147483648. Functions that should stop at the
// limit use Saturate instead.
int Push(lua_State *L, INT64 v) {
  lua_pushinteger(L, FixedWrap(v));
  return 1;
}

int Saturate(lua_State *L, INT64 v) {
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  lua_pushinteger(L, static_cast<INT32>(v));
  return 1;
}

int lib_abs(lua_State *L) { return Push(L, FixedAbs(Arg(L, 1))); }

int lib_min(lua_State *L) {
  const INT32 a = Arg(L, 1), b = Arg(L, 2);
  return Push(L, a < b ? a : b);
}

int lib_max(lua_State *L) {
  const INT32 a = Arg(L, 1), b = Arg(L, 2);
  return Push(L, a > b ? a : b);
}

// The cast to unsigned comes before the shift, so angles from ANGLE_180 up, which scripts hold as
// negative numbers, index the upper half of the table and not below its start.
UINT32 FineIndex(lua_State *L) { return static_cast<UINT32>(Arg(L, 1)) >> ANGLETOFINESHIFT; }

int lib_finesine(lua_State *L) { return Push(L, finesine[FineIndex(L)]); }
int lib_finecosine(lua_State *L) { return Push(L, finecosine[FineIndex(L)]); }

// The tangent table covers the half turn below ANGLE_180; the other half
// repeats it, as the tangent does.
int lib_finetangent(lua_State *L) { return Push(L, finetangent[FineIndex(L) % FINETANGENT_SIZE]); }

int lib_fixedangle(lua_State *L) { return Push(L, FixedAngle(Arg(L, 1))); }
int lib_anglefixed(lua_State *L) { return Push(L, AngleFixed(static_cast<angle_t>(Arg(L, 1)))); }
// Unsigned subtraction wraps as angles do: 0x40000000 gives 0xC0000000, which the script sees as
// -1073741824.
int lib_invangle(lua_State *L) { return Push(L, 0u - static_cast<UINT32>(Arg(L, 1))); }
int lib_fixedmul(lua_State *L) { return Push(L, FixedMul(Arg(L, 1), Arg(L, 2))); }
// The shift rounds down and not toward zero: -1.5 gives -2.
int lib_fixedint(lua_State *L) { return Push(L, Arg(L, 1) >> FRACBITS); }

// The magnitude of a 32-bit value in 32 bits: the most negative one stays
// negative, as the saturation test of FixedDiv has always compared it.
INT32 WrappedAbs(INT32 v) { return v < 0 ? FixedWrap(-INT64{v}) : v; }

int lib_fixeddiv(lua_State *L) {
  const INT32 a = Arg(L, 1), b = Arg(L, 2);
  // Large quotients are cut off before dividing, with the sign taken from a ^ b. The limit is
  // reached at 16384.0: dividing that by 1.0 gives INT32_MAX.
  if ((WrappedAbs(a) >> 14) >= WrappedAbs(b)) return Push(L, (a ^ b) < 0 ? INT32_MIN : INT32_MAX);
  // Scaling in 64 bits keeps the fraction: 3.0 / 2.0 is 196608 * 65536 / 131072 = 98304, or 1.5.
  const INT64 q = (INT64{a} * FRACUNIT) / b;
  // Needed for a = INT32_MIN, whose wrapped magnitude is negative and slips past the first test:
  // divided by 1, it ends here as INT32_MIN.
  if (q > INT32_MAX || q < INT32_MIN) return Push(L, (a ^ b) < 0 ? INT32_MIN : INT32_MAX);
  return Push(L, q);
}

int lib_fixedrem(lua_State *L) {
  const INT32 a = Arg(L, 1), b = Arg(L, 2);
  if (b <= 0) return luaL_argerror(L, 2, "divisor must be positive");
  // The remainder is taken on the magnitude and then given the sign of a: -7 and 3 give -1.
  const UINT32 r = FixedAbs(a) % static_cast<UINT32>(b);
  return Push(L, a < 0 ? -INT64{r} : INT64{r});
}

int lib_fixedsqrt(lua_State *L) { return Push(L, FixedSqrt(Arg(L, 1))); }
int lib_fixedhypot(lua_State *L) { return Push(L, FixedHypot(Arg(L, 1), Arg(L, 2))); }

constexpr INT64 FRACMASK = FRACUNIT - 1;

// Clearing the fraction bits rounds toward minus infinity for negative values too: -1.5 becomes
// -2.0.
INT64 Floor(INT64 a) { return a & ~FRACMASK; }

int lib_fixedfloor(lua_State *L) { return Push(L, Floor(Arg(L, 1))); }

int lib_fixedtrunc(lua_State *L) {
  const INT64 a = Arg(L, 1);
  // Working on the magnitude turns -1.5 into -1.0. The negation is done in 64 bits, where
  // INT32_MIN has a positive counterpart.
  return Saturate(L, a < 0 ? -Floor(-a) : Floor(a));
}

// Rounding INT32_MAX up gives 2147483648, which Saturate brings back to INT32_MAX.
int lib_fixedceil(lua_State *L) { return Saturate(L, Floor(INT64{Arg(L, 1)} + FRACMASK)); }

// Halves round away from zero.
int lib_fixedround(lua_State *L) {
  const INT64 a = Arg(L, 1);
  const INT64 half = FRACUNIT / 2;
  return Saturate(L, a < 0 ? -Floor(-a + half) : Floor(a + half));
}

int lib_getsecspecial(lua_State *L) {
  const UINT32 special = static_cast<UINT32>(Arg(L, 1));
  // Sections are four bits wide and counted from 1: section 2 of 0x35 shifts by 4 and gives 3. The
  // remainder keeps the shift below 32, so section 0 shifts by 28.
  const UINT32 shift = static_cast<UINT32>(4 * Arg(L, 2) - 4) % 32;
  return Push(L, (special >> shift) & 15);
}

// Bits above the low seven are ignored. The result is the number 1 or 0, and Lua treats 0 as true,
// so scripts must compare it.
int lib_all7emeralds(lua_State *L) { return Push(L, (Arg(L, 1) & 0x7F) == 0x7F ? 1 : 0); }

int lib_coloropposite(lua_State *L) {
  // Cut to a byte first, then brought into the table's range, so no argument can index outside it:
  // 256 reads as colour 0.
  const UINT8 color = static_cast<UINT8>(static_cast<UINT8>(Arg(L, 1)) % MAXSKINCOLORS);
  lua_pushinteger(L, Color_Opposite[color][0]);
  lua_pushinteger(L, Color_Opposite[color][1]);
  return 2;
}

const luaL_Reg lib[] = {
    {"abs", lib_abs},
    {"min", lib_min},
    {"max", lib_max},
    {"sin", lib_finesine},
    {"cos", lib_finecosine},
    {"tan", lib_finetangent},
    {"FixedAngle", lib_fixedangle},
    {"AngleFixed", lib_anglefixed},
    {"InvAngle", lib_invangle},
    {"FixedMul", lib_fixedmul},
    {"FixedInt", lib_fixedint},
    {"FixedDiv", lib_fixeddiv},
    {"FixedRem", lib_fixedrem},
    {"FixedSqrt", lib_fixedsqrt},
    {"FixedHypot", lib_fixedhypot},
    {"FixedFloor", lib_fixedfloor},
    {"FixedTrunc", lib_fixedtrunc},
    {"FixedCeil", lib_fixedceil},
    {"FixedRound", lib_fixedround},
    {"GetSecSpecial", lib_getsecspecial},
    {"All7Emeralds", lib_all7emeralds},
    {"ColorOpposite", lib_coloropposite},
    {nullptr, nullptr},
};

}  // namespace

// Stops at the row with the null name, which must stay last in the list.
void LUA_MathLib(lua_State *L) {
  for (const luaL_Reg *f = lib; f->name; f++) lua_register(L, f->name, f->func);
}
