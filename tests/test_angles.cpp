// Binary angles: the fine tables, the degree conversions and SlopeDiv.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "md5.h"
#include "tables.h"

namespace {

// Digest of a table written as little-endian 32-bit words.
template <typename T, size_t N>
std::string TableDigest(const T (&table)[N]) {
  std::string bytes;
  for (T v : table)
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(static_cast<UINT32>(v) >> shift);
  unsigned char digest[MD5_DIGEST_SIZE];
  md5_buffer(bytes.data(), bytes.size(), digest);
  std::string hex;
  for (unsigned char c : digest) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  return hex;
}

TEST(FineTables, MatchTheirFormulasExactly) {
  // Digests of the tables computed from their defining formulas in 50-digit
  // arithmetic. Any entry rounded differently changes them.
  EXPECT_EQ(TableDigest(finesine), "44ae087e419ead4caa5d8bd1aa55a1d5");
  EXPECT_EQ(TableDigest(finetangent), "ac2ca3325d07606d92bf1e2b4dec7071");
  EXPECT_EQ(TableDigest(tantoangle), "93c7cfcd165b9d19a48e6fddecf470e5");
}

TEST(FineTables, LandmarkEntries) {
  const struct {
    const char *what;
    INT64 actual, expected;
  } cases[] = {
      {"sine[0]", finesine[0], 25},
      {"sine[1]", finesine[1], 75},
      {"sine[1024] (45 deg)", finesine[1024], 46359},
      {"sine[2047] (peak)", finesine[2047], 65535},
      {"sine[2040] (rounds to 65536, held at 65535)", finesine[2040], 65535},
      {"sine[4096]", finesine[4096], -25},
      {"sine[6144] (trough)", finesine[6144], -65535},
      {"sine[10239]", finesine[10239], 65535},
      {"cosine[0]", finecosine[0], 65535},
      {"cosine[4096]", finecosine[4096], -65535},
      {"cosine[8191]", finecosine[8191], 65535},
      {"tangent[0]", finetangent[0], -170891311},
      {"tangent[1024] (-45 deg)", finetangent[1024], -65486},
      {"tangent[2048]", finetangent[2048], 25},
      {"tangent[3072] (45 deg)", finetangent[3072], 65586},
      {"tangent[4095]", finetangent[4095], 170891311},
      {"tantoangle[0]", tantoangle[0], 0},
      {"tantoangle[1]", tantoangle[1], 333772},
      {"tantoangle[1024]", tantoangle[1024], 316933406},
      {"tantoangle[2048]", tantoangle[2048], ANGLE_45},
  };
  for (const auto &c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(FineTables, CosineSharesTheSineTable) {
  EXPECT_EQ(finecosine, &finesine[FINEANGLES / 4]);
  // The extra quarter repeats the first one.
  for (int i = 0; i < FINEANGLES / 4; i++) ASSERT_EQ(finesine[FINEANGLES + i], finesine[i]) << i;
}

struct AngleCase {
  UINT32 angle;
  fixed_t degrees;
};

TEST(AngleFixed, BinaryAngleToDegrees) {
  const AngleCase cases[] = {
      {0, 0},
      {ANGLE_45, 45 * FRACUNIT},
      {ANGLE_90, 90 * FRACUNIT},
      {ANGLE_180, 180 * FRACUNIT},
      {ANGLE_270, 270 * FRACUNIT},
      {ANGLE_22h, 22 * FRACUNIT + FRACUNIT / 2},
      // Just short of a full turn: the halved step sizes truncate, so the
      // result stays below 360 degrees.
      {ANGLE_MAX, 23592956},
  };
  for (const auto &c : cases) EXPECT_EQ(AngleFixed(c.angle), c.degrees) << c.angle;
}

TEST(FixedAngle, DegreesToBinaryAngle) {
  const AngleCase cases[] = {
      {0, 0},
      {0, INT32_MIN},
      {ANGLE_90, 90 * FRACUNIT},
      {ANGLE_270, -90 * FRACUNIT},
      {ANGLE_45, 45 * FRACUNIT},
      {ANGLE_180, 180 * FRACUNIT},
      {ANGLE_180, -180 * FRACUNIT},
      {ANGLE_90, 450 * FRACUNIT},
      {ANGLE_270, -450 * FRACUNIT},
      // Exact whole turns wrap the decomposition to zero and take the
      // fixed fallback results.
      {128, 360 * FRACUNIT},
      {128, -360 * FRACUNIT},
      {256, 720 * FRACUNIT},
  };
  for (const auto &c : cases) EXPECT_EQ(FixedAngle(c.degrees), c.angle) << c.degrees;
}

TEST(FixedAngle, ApproximatesTheExactConversion) {
  // Away from whole turns the result is within a few hundredths of a degree
  // of degrees * 2^32 / 360, on both sides of zero.
  for (fixed_t degrees = -719 * FRACUNIT; degrees < 720 * FRACUNIT; degrees += 7919) {
    if (degrees % (360 * FRACUNIT) == 0) continue;
    const double exact = double(degrees) / FRACUNIT / 360.0 * 4294967296.0;
    const auto want = static_cast<UINT32>(static_cast<INT64>(exact) & 0xFFFFFFFF);
    const auto diff = static_cast<INT32>(FixedAngle(degrees) - want);
    ASSERT_LE(std::abs(diff), ANG1 / 16) << degrees;
  }
}

TEST(AngleFixed, RoundTripsThroughFixedAngle) {
  for (fixed_t degrees = 1; degrees < 360 * FRACUNIT; degrees += 4099) {
    const fixed_t back = AngleFixed(FixedAngle(degrees));
    ASSERT_LE(std::abs(back - degrees), FRACUNIT / 32) << degrees;
  }
}

TEST(FixedAngleC, ScalesTheHalfTurn) {
  const struct {
    fixed_t value, factor;
    UINT32 angle;
  } cases[] = {
      {90 * FRACUNIT, 0, ANGLE_90},                  // plain degrees
      {90 * FRACUNIT, FRACUNIT, ANGLE_90},
      {360 * FRACUNIT, 2 * FRACUNIT, ANGLE_180},     // half turn is 360
      {180 * FRACUNIT, 2 * FRACUNIT, ANGLE_90},
      {-180 * FRACUNIT, 2 * FRACUNIT, ANGLE_270},
      {90 * FRACUNIT, -2 * FRACUNIT, ANGLE_180},     // half turn is 90
      {45 * FRACUNIT, -2 * FRACUNIT, ANGLE_90},
      {0, 5 * FRACUNIT, 0},
      {INT32_MIN, 5 * FRACUNIT, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FixedAngleC(c.value, c.factor), c.angle) << c.value << " with factor " << c.factor;
}

TEST(FixedAngleC, OutOfRangeFactorsStillFinish) {
  // Factors whose half turn would overflow are held at the largest usable
  // one, so the result is the same as at that limit.
  const fixed_t limit = INT32_MAX / 180;
  EXPECT_EQ(FixedAngleC(FRACUNIT, INT32_MAX), FixedAngleC(FRACUNIT, limit));
  EXPECT_EQ(FixedAngleC(-FRACUNIT, 200 * FRACUNIT), FixedAngleC(-FRACUNIT, limit));
  EXPECT_EQ(FixedAngleC(FRACUNIT, INT32_MIN), FixedAngleC(FRACUNIT, -INT32_MAX));
  // The smallest half turn (180 units) fits many million times.
  EXPECT_EQ(FixedAngleC(180 * 11, 1), ANGLE_180);
  EXPECT_EQ(FixedAngleC(180 * 12, 1), 768u);  // six whole turns: the wrapped fallback
  // 11930464 half turns and 127 units: 127/180 of a half turn, truncated.
  EXPECT_EQ(FixedAngleC(INT32_MAX, 1), 0x5C000000u);
}

TEST(SlopeDiv, TableIndex) {
  const struct {
    UINT32 num, den, index;
  } cases[] = {
      {0, 511, 2048},                      // denominator too small
      {12345, 0, 2048},
      {65536, 65536, 2048},                // 524288 / 256
      {32768, 65536, 1024},
      {0, 512, 0},
      {1, 512, 4},
      {0x7FFFFFFF, 1 << 20, 2048},         // clamped to the table's end
      {0x20000000, 65536, 0},              // num * 8 wraps in 32 bits
      {65536, 0xFFFFFFFF, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(SlopeDiv(c.num, c.den), c.index) << c.num << " / " << c.den;
}

}  // namespace
