// The fine trigonometric tables and the fixed-point angle conversions.
//
// The tables are computed by the compiler from their defining formulas, so
// the values are baked into the program and identical on every machine:
//   finesine[i]    = 65536 * sin((i + 0.5) * 2pi / 8192), rounded, at most 65535 in size
//   finetangent[i] = 65536 * tan((i - 2048 + 0.5) * 2pi / 8192), rounded
//   tantoangle[i]  = 2^32 * atan(i / 2048) / 2pi, rounded
// Double precision leaves every entry far more than its error away from a
// rounding boundary, so the rounded values are exact.
#include "tables.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double FINE_STEP = 2.0 * PI / FINEANGLES;

// Taylor series; accurate to a few units in the last place on [0, pi/2].
constexpr double Sine(double x) {
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int k = 1; k < 30; k++) {
    term *= -x2 / ((2.0 * k) * (2.0 * k + 1.0));
    sum += term;
  }
  return sum;
}

constexpr double SquareRoot(double v) {
  double r = v > 1.0 ? v : 1.0;
  for (int i = 0; i < 60; i++) r = 0.5 * (r + v / r);
  return r;
}

// For 0 <= t <= 1: two half-angle reductions bring t below tan(pi/16),
// where the series converges quickly.
constexpr double ArcTangent(double t) {
  for (int i = 0; i < 2; i++) t = t / (1.0 + SquareRoot(1.0 + t * t));
  const double t2 = t * t;
  double power = t;
  double sum = 0.0;
  for (int k = 0; k < 40; k++) {
    sum += ((k & 1) ? -power : power) / (2.0 * k + 1.0);
    power *= t2;
  }
  return 4.0 * sum;
}

// Round half away from zero.
constexpr INT64 Round(double v) { return v >= 0 ? INT64(v + 0.5) : -INT64(-v + 0.5); }

// Sine at the middle of fine angle k of the first quarter turn (k = 0..2047).
constexpr double QuarterSine(int k) { return Sine((k + 0.5) * FINE_STEP); }

struct TrigTables {
  fixed_t sine[FINESINE_SIZE];
  fixed_t tangent[FINETANGENT_SIZE];
  angle_t tantoangle[SLOPERANGE + 1];
};

constexpr TrigTables MakeTables() {
  TrigTables t{};
  constexpr int quarter = FINEANGLES / 4;

  // One quarter is computed; the rest follow from the sine's symmetries,
  // which hold exactly because the samples sit at the middle of each step.
  for (int k = 0; k < quarter; k++) {
    INT64 v = Round(65536.0 * QuarterSine(k));
    if (v > 65535) v = 65535;
    const auto s = static_cast<fixed_t>(v);
    for (int half = 0; half < FINESINE_SIZE; half += FINEANGLES / 2) {
      const fixed_t signed_s = ((half / (FINEANGLES / 2)) & 1) ? -s : s;
      t.sine[half + k] = signed_s;
      if (half + 2 * quarter - 1 - k < FINESINE_SIZE) t.sine[half + 2 * quarter - 1 - k] = signed_s;
    }
  }

  // tan of the k-th middle angle past zero is sin(k) / cos(k), and the
  // cosine is the sine of the mirrored step, so no precision is lost near 90.
  for (int k = 0; k < quarter; k++) {
    const double tan = QuarterSine(k) / QuarterSine(quarter - 1 - k);
    const auto v = static_cast<fixed_t>(Round(65536.0 * tan));
    t.tangent[FINETANGENT_SIZE / 2 + k] = v;
    t.tangent[FINETANGENT_SIZE / 2 - 1 - k] = -v;
  }

  for (int i = 0; i <= SLOPERANGE; i++) {
    const double turns = ArcTangent(double(i) / SLOPERANGE) / (2.0 * PI);
    t.tantoangle[i] = static_cast<angle_t>(Round(turns * 4294967296.0));
  }
  return t;
}

constexpr TrigTables TABLES = MakeTables();

static_assert(TABLES.sine[0] == 25 && TABLES.sine[2047] == 65535 && TABLES.sine[4096] == -25);
static_assert(TABLES.tantoangle[SLOPERANGE] == ANGLE_45);

// Fixed-point degrees in a half turn.
constexpr fixed_t HALF_TURN_DEGREES = 180 * FRACUNIT;

// Greedy decomposition of b (> 0) into halvings of the half turn h, adding
// the matching binary angles. Wraps modulo 2^32 for whole turns.
angle_t DecomposeAngle(INT64 b, INT64 h) {
  INT64 step = h;
  angle_t unit = ANGLE_180;
  angle_t sum = 0;
  do {
    while (step > b) {
      step /= 2;
      unit >>= 1;
    }
    // Subtracting the step as often as it fits; only the first, whole-turn
    // step can fit more than a few times.
    const INT64 times = b / step;
    sum += unit * static_cast<angle_t>(times);
    b -= times * step;
  } while (b != 0);
  return sum;
}

// Gives the decomposed angle the input's sign. A zero sum means the
// decomposition wrapped around exactly; those inputs get the fixed results
// the game has always produced for them.
angle_t AngleAdj(fixed_t fa, INT64 h, angle_t sum) {
  if (sum != 0) return fa > 0 ? sum : 0u - sum;

  const INT64 fullturn = 2 * h;
  const fixed_t q = FixedDiv(fa, FixedWrap(fullturn));
  INT64 r = INT64{FixedAbs(fa)} % fullturn;
  if (fa < 0) r = -r;

  if (r == 0) {
    const auto a = static_cast<angle_t>(FixedMul(q, 128));
    return a <= 1024 ? a : 0u - a;
  }
  const auto shifted = static_cast<UINT32>(static_cast<UINT64>(fullturn - r) << FRACBITS);
  return 0u - static_cast<angle_t>(FixedMul(static_cast<fixed_t>(shifted), 119));
}

}  // namespace

constinit const fixed_t (&finesine)[FINESINE_SIZE] = TABLES.sine;
constinit const fixed_t *const finecosine = &TABLES.sine[FINEANGLES / 4];
constinit const fixed_t (&finetangent)[FINETANGENT_SIZE] = TABLES.tangent;
constinit const angle_t (&tantoangle)[SLOPERANGE + 1] = TABLES.tantoangle;

fixed_t AngleFixed(angle_t af) {
  angle_t step = ANGLE_180;
  fixed_t degrees = HALF_TURN_DEGREES;
  fixed_t sum = 0;
  while (af != 0) {
    while (af < step) {
      step >>= 1;
      degrees /= 2;
    }
    sum += degrees;
    af -= step;
  }
  return sum;
}

angle_t FixedAngle(fixed_t fa) {
  if (fa == 0 || fa == INT32_MIN) return 0;
  return AngleAdj(fa, HALF_TURN_DEGREES, DecomposeAngle(FixedAbs(fa), HALF_TURN_DEGREES));
}

angle_t FixedAngleC(fixed_t fa, fixed_t factor) {
  if (fa == 0 || fa == INT32_MIN) return 0;
  if (factor == 0) return FixedAngle(fa);

  // The scaled half turn must stay a positive 32-bit value or the
  // decomposition would never end: bound the factor to keep it so.
  constexpr fixed_t LARGEST_FACTOR = INT32_MAX / 180;  // 180 * factor fits
  fixed_t h;
  if (factor > 0)
    h = FixedMul(HALF_TURN_DEGREES, factor < LARGEST_FACTOR ? factor : LARGEST_FACTOR);
  else
    h = FixedDiv(HALF_TURN_DEGREES, factor == INT32_MIN ? INT32_MAX : -factor);
  return AngleAdj(fa, h, DecomposeAngle(FixedAbs(fa), h));
}
