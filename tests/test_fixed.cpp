// 16.16 fixed-point arithmetic: exact bits, including wrap-around and the
// divide's saturation rule.
#include <gtest/gtest.h>

#include <cstdint>

#include "m_fixed.h"

namespace {

// One row of the multiply and divide tables. All three fields are raw 16.16 bits, so 1 stands for
// 1/65536 and FRACUNIT for 1.0, and results are compared exactly, with no tolerance.
struct Binary {
  fixed_t a, b, expected;
};

// Expected values are the full 64-bit product shifted right by 16 and cut to its low 32 bits:
// 0x18000 * 0x18000 is 0x240000000, which shifts to 0x24000.
TEST(FixedMul, ExactResults) {
  const Binary cases[] = {
      {FRACUNIT, FRACUNIT, FRACUNIT},
      {3 * FRACUNIT, -2 * FRACUNIT, -6 * FRACUNIT},
      {0x18000, 0x18000, 0x24000},             // 1.5 * 1.5
      {-1, 1, -1},                             // shift rounds toward minus infinity
      {1, 1, 0},
      {-FRACUNIT, -FRACUNIT, FRACUNIT},
      {INT32_MIN, FRACUNIT, INT32_MIN},
      {INT32_MIN, -FRACUNIT, INT32_MIN},       // 2^31 wraps to itself
      {INT32_MIN, INT32_MIN, 0},               // 2^46: the low 32 bits are zero
      {INT32_MAX, 2 * FRACUNIT, -2},           // 2^32 - 2 wraps
      {0x7fff0000, 0x7fff0000, 0x00010000},    // only the low 32 bits of 2^46 - 2^32 + 2^16 remain
  };
  for (const auto &c : cases) EXPECT_EQ(FixedMul(c.a, c.b), c.expected) << c.a << " * " << c.b;
}

// These rows all stay below the saturation limit, so each expects a * 65536 / b with the fraction
// dropped: -65536 / 3 is -21845.33 and gives -21845.
TEST(FixedDiv, ExactResults) {
  const Binary cases[] = {
      {FRACUNIT, 2 * FRACUNIT, FRACUNIT / 2},
      {-3 * FRACUNIT, 2 * FRACUNIT, -0x18000},
      {-1, 3 * FRACUNIT, 0},                   // truncates toward zero, not down
      {-FRACUNIT, 3 * FRACUNIT, -21845},
      {16383, 1, 16383 * FRACUNIT},            // just inside the range
      {INT32_MIN, INT32_MIN, FRACUNIT},
      {1, INT32_MIN, 0},
      {INT32_MAX, INT32_MIN, -65535},
  };
  for (const auto &c : cases) EXPECT_EQ(FixedDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

// The rule is the same as |a / b| >= 16384, so it cuts in before 32 bits run out: 100 * FRACUNIT
// is 6553600, and shifted by 14 that is 400, which meets b = 400. A zero divisor always meets it,
// and 0 / 0 counts as positive.
TEST(FixedDiv, SaturatesWhenQuotientCannotFit) {
  // Saturation happens when (|a| >> 14) >= |b|; the sign follows the quotient.
  const Binary cases[] = {
      {5, 0, INT32_MAX},
      {-5, 0, INT32_MIN},
      {0, 0, INT32_MAX},
      {16384, 1, INT32_MAX},
      {-16384, 1, INT32_MIN},
      {16384, -1, INT32_MIN},
      {-16384, -1, INT32_MAX},
      {INT32_MIN, 1, INT32_MIN},               // |INT32_MIN| is 2^31, not negative
      {INT32_MIN, -1, INT32_MAX},
      {INT32_MAX, 131071, INT32_MAX},
      {100 * FRACUNIT, 400, INT32_MAX},
  };
  for (const auto &c : cases) EXPECT_EQ(FixedDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

// Checked while compiling: if either function stops being constexpr, this file no longer builds.
TEST(FixedDiv, UsableInConstantExpressions) {
  static_assert(FixedDiv(FRACUNIT, 4 * FRACUNIT) == FRACUNIT / 4);
  static_assert(FixedMul(FRACUNIT / 2, 6 * FRACUNIT) == 3 * FRACUNIT);
}

// The root in raw bits is sqrt(x * 65536) rounded down: x = 1 gives 256, and 2.0 gives 92681 from
// 92681.9.
TEST(FixedSqrt, KnownValues) {
  const struct {
    fixed_t x, root;
  } cases[] = {
      {0, 0},
      {1, 256},
      {FRACUNIT, FRACUNIT},
      {4 * FRACUNIT, 2 * FRACUNIT},
      {2 * FRACUNIT, 92681},
      {3 * FRACUNIT, 113511},
      {-1, 16777215},                          // read as unsigned: 65535.99998
      {INT32_MIN, 11863283},                   // 32768.0 as unsigned
  };
  for (const auto &c : cases) EXPECT_EQ(FixedSqrt(c.x), c.root) << c.x;
}

TEST(FixedSqrt, IsTheTruncatedRootEverywhere) {
  // r = floor(sqrt(x * 65536)) exactly when r^2 <= x * 65536 < (r + 1)^2.
  UINT32 x = 12345;
  for (int i = 0; i < 20000; i++) {
    // Unsigned wrap-around makes a fixed, repeatable sequence over the 32-bit range, including
    // values that turn negative as fixed_t.
    x = x * 1664525u + 1013904223u;
    // Widened before the shift; in 32 bits the top 16 bits of x would be lost.
    const UINT64 scaled = UINT64{x} << 16;
    const UINT64 r = static_cast<UINT32>(FixedSqrt(static_cast<fixed_t>(x)));
    ASSERT_LE(r * r, scaled) << x;
    ASSERT_GT((r + 1) * (r + 1), scaled) << x;
  }
}

// Signs must not matter, and inexact lengths are rounded down.
TEST(FixedHypot, Lengths) {
  const struct {
    fixed_t x, y, length;
  } cases[] = {
      {3 * FRACUNIT, 4 * FRACUNIT, 5 * FRACUNIT},
      {4 * FRACUNIT, -3 * FRACUNIT, 5 * FRACUNIT},
      {-3 * FRACUNIT, -4 * FRACUNIT, 5 * FRACUNIT},
      {0, 0, 0},
      {FRACUNIT, 0, FRACUNIT},
      {0, -7 * FRACUNIT, 7 * FRACUNIT},
      {FRACUNIT, FRACUNIT, 92681},
      // The squares of these overflow 32 bits; the length does not.
      {12000 * FRACUNIT, 16000 * FRACUNIT, 20000 * FRACUNIT},
  };
  for (const auto &c : cases) EXPECT_EQ(FixedHypot(c.x, c.y), c.length) << c.x << ", " << c.y;
}

}  // namespace

#include "m_bbox.h"

namespace {

// A cleared box must let the first point replace every side. Had the sides started at zero, a
// first x of -5 would leave the right side at 0.
TEST(BoundingBox, FirstPointSetsAllSides) {
  fixed_t box[BOXSIZE];
  M_ClearBox(box);
  M_AddToBox(box, -5 * FRACUNIT, 7 * FRACUNIT);
  EXPECT_EQ(box[BOXLEFT], -5 * FRACUNIT);
  EXPECT_EQ(box[BOXRIGHT], -5 * FRACUNIT);
  EXPECT_EQ(box[BOXTOP], 7 * FRACUNIT);
  EXPECT_EQ(box[BOXBOTTOM], 7 * FRACUNIT);

  M_AddToBox(box, 3 * FRACUNIT, -2 * FRACUNIT);
  M_AddToBox(box, 0, 0);  // inside: changes nothing
  EXPECT_EQ(box[BOXLEFT], -5 * FRACUNIT);
  EXPECT_EQ(box[BOXRIGHT], 3 * FRACUNIT);
  EXPECT_EQ(box[BOXTOP], 7 * FRACUNIT);
  EXPECT_EQ(box[BOXBOTTOM], -2 * FRACUNIT);
}

// Edges count as inside. The circle test grows each side by the radius, so with the right side at
// 20 a radius of 2 reaches x = 22 and misses one raw unit further.
TEST(BoundingBox, PointAndCircleTests) {
  fixed_t box[BOXSIZE];
  box[BOXTOP] = 10 * FRACUNIT;
  box[BOXBOTTOM] = 0;
  box[BOXLEFT] = 0;
  box[BOXRIGHT] = 20 * FRACUNIT;

  const struct {
    fixed_t x, y, radius;
    bool point, circle;
  } cases[] = {
      {5 * FRACUNIT, 5 * FRACUNIT, FRACUNIT, true, true},
      {0, 0, 0, true, true},                                  // corner is inside
      {20 * FRACUNIT, 10 * FRACUNIT, 0, true, true},
      {20 * FRACUNIT + 1, 5 * FRACUNIT, 0, false, false},
      {-1, 5 * FRACUNIT, 0, false, false},
      {5 * FRACUNIT, 10 * FRACUNIT + 1, 0, false, false},
      {5 * FRACUNIT, -1, 0, false, false},
      {22 * FRACUNIT, 5 * FRACUNIT, 2 * FRACUNIT, false, true},  // touches the grown edge
      {22 * FRACUNIT + 1, 5 * FRACUNIT, 2 * FRACUNIT, false, false},
      {5 * FRACUNIT, -3 * FRACUNIT, 3 * FRACUNIT, false, true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(M_PointInBox(box, c.x, c.y), c.point) << c.x << ", " << c.y;
    EXPECT_EQ(M_CircleTouchBox(box, c.x, c.y, c.radius), c.circle) << c.x << ", " << c.y << " r " << c.radius;
  }
}

TEST(BoundingBox, CircleNearTheMapEdgeDoesNotWrap) {
  // The values are top, bottom, left and right, in index order, each within 20 raw units of a
  // limit. Growing the top by 64 units in 32 bits would wrap it negative, and the touching circle
  // below would be missed.
  fixed_t box[BOXSIZE] = {INT32_MAX - 10, INT32_MAX - 20, INT32_MIN + 10, INT32_MIN + 20};
  EXPECT_TRUE(M_CircleTouchBox(box, INT32_MIN, INT32_MAX, 64 * FRACUNIT));
  // Here only x is out of reach: even grown by 64 units, the right side stays far below 0.
  EXPECT_FALSE(M_CircleTouchBox(box, 0, INT32_MAX, 64 * FRACUNIT));
}

}  // namespace
