#include "m_random.h"

#include <cfloat>
#include <cstdlib>

#include "g_game.h"
#include "g_gamedata.h"

// The key and range forms are defined in single precision; every operation
// must round to float as it goes, on every machine.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must not be carried out in a wider type");

namespace {

UINT32 randomseed = 0;
UINT32 initialseed = 0;

constexpr UINT32 NextSeed(UINT32 seed) { return seed * 746151647u + 48205429u; }
constexpr UINT8 SeedByte(UINT32 seed) { return static_cast<UINT8>(seed >> 17); }

// fraction * n in single precision, truncated toward zero.
// Range sizes go up to 2^32, so the result is taken in 64 bits.
INT64 ScaleKey(float fraction, INT64 n) { return static_cast<INT64>(fraction * static_cast<float>(n)); }

// Two draws, the first the low byte, as a fraction of 1 below 1.0.
float DrawKeyFraction() {
  const UINT32 low = P_Random();
  const UINT32 high = P_Random();
  return static_cast<float>(low | (high << 8)) * (1.0f / 65536.0f);
}

// rand() as a fraction of 2^31. A value within 64 of RAND_MAX rounds up to
// 1.0 in single precision; the result is kept below n all the same.
INT64 RandKey(INT64 n) {
  const float fraction = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
  const INT64 key = ScaleKey(fraction, n);
  return (n > 0 && key >= n) ? n - 1 : key;
}

}  // namespace

INT32 M_Random() { return std::rand() & 255; }

INT32 M_SignedRandom() { return M_Random() - 128; }

INT32 M_RandomKey(INT32 n) { return static_cast<INT32>(RandKey(n)); }

INT32 M_RandomRange(INT32 a, INT32 b) {
  return static_cast<INT32>(a + RandKey(INT64{b} - a + 1));
}

UINT32 M_RandomizedSeed() {
  return ((totalplaytime & 0xFFFFu) << 16) | (static_cast<UINT32>(std::rand()) & 0xFFFFu);
}

UINT8 P_Random() {
  randomseed = NextSeed(randomseed);
  return SeedByte(randomseed);
}

INT32 P_SignedRandom() { return P_Random() - 128; }

INT32 P_RandomKey(INT32 n) { return static_cast<INT32>(ScaleKey(DrawKeyFraction(), n)); }

INT32 P_RandomRange(INT32 a, INT32 b) {
  const float fraction = DrawKeyFraction();  // drawn before anything else is computed
  return static_cast<INT32>(a + ScaleKey(fraction, INT64{b} - a + 1));
}

UINT8 P_RandomPeek() { return SeedByte(NextSeed(randomseed)); }

UINT32 P_GetRandSeed() { return randomseed; }

UINT32 P_GetInitSeed() { return initialseed; }

void P_SetRandSeed(UINT32 seed) { randomseed = initialseed = seed; }
