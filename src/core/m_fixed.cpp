// Square root and vector length in 16.16, computed with integers only so the
// results are identical on every machine.
#include "m_fixed.h"

fixed_t FixedSqrt(fixed_t x) {
  // Bit-by-bit root of x * 65536: two bits of the radicand per step; the
  // last eight steps shift in the zeros of the implied fraction.
  UINT32 bits = static_cast<UINT32>(x);
  UINT64 result = 0;
  UINT64 remainder = 0;
  for (int step = 0; step < 24; step++) {
    result <<= 1;
    remainder = (remainder << 2) | (bits >> 30);
    bits <<= 2;
    const UINT64 trial = 2 * result + 1;
    if (remainder >= trial) {
      remainder -= trial;
      result += 1;
    }
  }
  return static_cast<fixed_t>(result);
}

fixed_t FixedHypot(fixed_t x, fixed_t y) {
  // Scale by the larger side so the square stays within 1.0 .. 2.0.
  const UINT32 ax = FixedAbs(x);
  const UINT32 ay = FixedAbs(y);
  fixed_t ratio;
  UINT32 large;
  if (ax >= ay) {
    ratio = FixedDiv(y, x);
    large = ax;
  } else {
    ratio = FixedDiv(x, y);
    large = ay;
  }
  const fixed_t squared = FixedWrap(INT64{FixedMul(ratio, ratio)} + FRACUNIT);
  const fixed_t root = FixedSqrt(squared);
  return FixedWrap((INT64{large} * root) >> FRACBITS);
}
