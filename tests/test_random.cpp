// The synchronised generator must give the same numbers everywhere; the
// unsynchronised one must stay in range.
#include <gtest/gtest.h>

#include <cstdlib>

#include "g_game.h"
#include "g_gamedata.h"
#include "m_random.h"
#include "p_tick.h"

namespace {

// Pins down two random number generators. The synchronised one is seeded with P_SetRandSeed and
// checked against fixed outputs, and its state is compared with Step, a local copy of the
// recurrence that wraps modulo 2^32. The other draws from the C library's rand(), so its tests
// reseed with std::srand and replay the same sequence to learn what to expect. Both generators
// keep global state, so each test sets its own seed before drawing.
constexpr UINT32 Step(UINT32 seed) { return seed * 746151647u + 48205429u; }

TEST(PRandom, SequenceFromZero) {
  P_SetRandSeed(0);
  EXPECT_EQ(P_Random(), 111);
  EXPECT_EQ(P_GetRandSeed(), 48205429u);
  const UINT8 rest[] = {156, 253, 89, 41, 105, 95, 193, 77, 18};
  for (UINT8 want : rest) EXPECT_EQ(P_Random(), want);
}

TEST(PRandom, SignedIsShiftedByHalf) {
  P_SetRandSeed(0);
  const int signed_values[] = {111 - 128, 156 - 128, 253 - 128};
  for (int want : signed_values) EXPECT_EQ(P_SignedRandom(), want);
}

TEST(PRandom, PeekDoesNotDraw) {
  P_SetRandSeed(0xCAFEF00D);
  // A peek returns the byte the next draw will give but leaves the seed alone, so peeking twice
  // gives the same value.
  const UINT8 peeked = P_RandomPeek();
  EXPECT_EQ(P_GetRandSeed(), 0xCAFEF00Du);
  EXPECT_EQ(P_RandomPeek(), peeked);
  EXPECT_EQ(P_Random(), peeked);
  EXPECT_EQ(P_GetRandSeed(), Step(0xCAFEF00D));
}

TEST(PRandom, SeedsAreKept) {
  P_SetRandSeed(987654321);
  EXPECT_EQ(P_GetRandSeed(), 987654321u);
  EXPECT_EQ(P_GetInitSeed(), 987654321u);
  for (int i = 0; i < 5; i++) P_Random();
  EXPECT_EQ(P_GetInitSeed(), 987654321u);
  EXPECT_NE(P_GetRandSeed(), 987654321u);
}

TEST(PRandom, KeyAndRangeValues) {
  // The second byte drawn is the high one: 156 * 256 + 111 = 40047, and 40047 * 10 / 65536 = 6.1
  // truncates to 6.
  const struct {
    UINT32 seed;
    INT32 a, b;  // a range a..b; a = 0 also checks P_RandomKey(b + 1)
    INT32 want;
  } cases[] = {
      {0, 0, 9, 6},                  // bytes 111 then 156: v = 40047
      {0, 0, 999, 611},
      {12345, 0, 6, 1},
      {0xDEADBEEF, 0, 359, 349},
      {1, 0, 65535, 38828},
      {42, -5, 5, 4},
      // v = 64423: 64423 * 1001 / 65536 is 983.99..., which single
      // precision rounds up to 984 before the truncation.
      {3077861226u, 0, 1000, 984},
      {3550555746u, 0, 65520, 52420},
  };
  for (const auto &c : cases) {
    P_SetRandSeed(c.seed);
    EXPECT_EQ(P_RandomRange(c.a, c.b), c.want) << c.seed << " range " << c.a << ".." << c.b;
    EXPECT_EQ(P_GetRandSeed(), Step(Step(c.seed)));
    if (c.a == 0) {
      // Seeding again gives the key the same two bytes as the range; its bound is exclusive, hence
      // b + 1.
      P_SetRandSeed(c.seed);
      EXPECT_EQ(P_RandomKey(c.b + 1), c.want) << c.seed << " key " << c.b + 1;
    }
  }
}

TEST(PRandom, DegenerateKeyAndRangeStillDrawTwice) {
  for (UINT32 seed : {0u, 77u, 0xFFFFFFFFu}) {
    P_SetRandSeed(seed);
    EXPECT_EQ(P_RandomKey(1), 0);
    EXPECT_EQ(P_GetRandSeed(), Step(Step(seed)));
    EXPECT_EQ(P_RandomRange(5, 5), 5);
    // Four steps from the seed: two for the key and two for the range, even though neither had a
    // choice to make.
    EXPECT_EQ(P_GetRandSeed(), Step(Step(Step(Step(seed)))));
  }
}

TEST(PRandom, FullIntegerRangeStaysInRange) {
  P_SetRandSeed(5);
  for (int i = 0; i < 1000; i++) {
    // This range holds 2^32 values, a count that does not fit in 32 bits.
    const INT32 v = P_RandomRange(INT32_MIN, INT32_MAX);
    (void)v;  // any value is in range; this must simply not overflow
  }
  for (int i = 0; i < 1000; i++) {
    const INT32 v = P_RandomRange(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
  }
}

TEST(MRandom, WrapsTheCLibraryGenerator) {
  std::srand(1234);
  const int first = std::rand(), second = std::rand();
  std::srand(1234);
  EXPECT_EQ(M_Random(), first & 255);
  EXPECT_EQ(M_SignedRandom(), (second & 255) - 128);
}

TEST(MRandom, KeyAndRangeStayInRange) {
  std::srand(99);
  for (int i = 0; i < 5000; i++) {
    const INT32 key = M_RandomKey(7);
    ASSERT_GE(key, 0);
    ASSERT_LT(key, 7);
    const INT32 range = M_RandomRange(-2, 2);
    ASSERT_GE(range, -2);
    ASSERT_LE(range, 2);
    ASSERT_EQ(M_RandomRange(9, 9), 9);
  }
}

TEST(MRandom, KeyBelowNWhenRandIsNearItsMaximum) {
  // rand() values within 64 of 2^31 become 1.0 in single precision, which
  // would give n itself. Find one in the C library's sequence and replay it.
  constexpr int NEAR_MAX = 2147483647 - 64;
  if (RAND_MAX < NEAR_MAX) GTEST_SKIP() << "rand() never gets that close to 2^31";
  std::srand(7);
  long calls = 0;
  while (std::rand() < NEAR_MAX) {
    if (++calls > 400000000) GTEST_SKIP() << "no such value in reach";
  }
  std::srand(7);
  // calls counts the values rejected before the hit, so discarding that many leaves the hit as the
  // next rand().
  for (long i = 0; i < calls; i++) std::rand();
  EXPECT_EQ(M_RandomKey(10), 9);
}

TEST(MRandom, RandomizedSeedCarriesPlayTime) {
  totalplaytime = 0x12345678;
  std::srand(5);
  const int low = std::rand() & 0xFFFF;
  std::srand(5);
  // The low half of the play time, 0x5678, becomes the seed's high half; 0x1234 is dropped.
  EXPECT_EQ(M_RandomizedSeed(), 0x56780000u | static_cast<UINT32>(low));
  totalplaytime = 0;
}

}  // namespace
