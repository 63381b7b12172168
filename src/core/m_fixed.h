// 16.16 fixed-point arithmetic. Every machine of a network game must get the
// same bits from these, so the definitions include their truncations.
#pragma once

#include "qtypes.h"

using fixed_t = INT32;

inline constexpr int FRACBITS = 16;
inline constexpr fixed_t FRACUNIT = 1 << FRACBITS;

// Wraps a 64-bit intermediate to 32 bits the way two's-complement hardware does.
constexpr fixed_t FixedWrap(INT64 v) { return static_cast<fixed_t>(static_cast<UINT32>(static_cast<UINT64>(v))); }

// Magnitude of a 32-bit value; |INT32_MIN| is 2^31, which fits the unsigned type.
constexpr UINT32 FixedAbs(fixed_t v) { return v < 0 ? 0u - static_cast<UINT32>(v) : static_cast<UINT32>(v); }

// (a * b) >> 16 on the full 64-bit product, truncated to 32 bits.
constexpr fixed_t FixedMul(fixed_t a, fixed_t b) { return FixedWrap((INT64{a} * b) >> FRACBITS); }

// (a << 16) / b truncated toward zero. When the quotient cannot fit (or b is
// zero) the result saturates to the extreme with the quotient's sign.
constexpr fixed_t FixedDiv(fixed_t a, fixed_t b) {
  if ((FixedAbs(a) >> 14) >= FixedAbs(b)) return ((a ^ b) < 0) ? INT32_MIN : INT32_MAX;
  return FixedWrap((INT64{a} * FRACUNIT) / b);
}

// The value in whole units as a double, for code that works in floating
// point (the OpenGL renderer's geometry); never for game state.
constexpr double FixedToDouble(fixed_t v) { return v / 65536.0; }

// Square root of an unsigned 16.16 value, truncated to 16.16.
fixed_t FixedSqrt(fixed_t x);
// Length of the vector (x, y) without overflowing on the way.
fixed_t FixedHypot(fixed_t x, fixed_t y);
