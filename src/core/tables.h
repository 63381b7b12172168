// Binary angles, the fine trigonometric tables and the fixed-point angle
// conversions. An angle_t is a 32-bit fraction of a full turn; its top 13
// bits (angle >> ANGLETOFINESHIFT) index the fine tables.
#pragma once

#include "m_fixed.h"

using angle_t = UINT32;

inline constexpr int FINEANGLES = 8192;
inline constexpr int FINEMASK = FINEANGLES - 1;
inline constexpr int ANGLETOFINESHIFT = 19;

// The tangent-to-angle table covers slopes 0..1 in SLOPERANGE steps.
inline constexpr int SLOPERANGE = 2048;
inline constexpr int SLOPEBITS = 11;
// Shift from a 16.16 slope to a tantoangle index.
inline constexpr int DBITS = FRACBITS - SLOPEBITS;

// Binary angles by degrees (22h is 22.5, 11hh is 11.25).
inline constexpr angle_t ANGLE_11hh = 0x08000000;
inline constexpr angle_t ANGLE_22h = 0x10000000;
inline constexpr angle_t ANGLE_45 = 0x20000000;
inline constexpr angle_t ANGLE_67h = 0x30000000;
inline constexpr angle_t ANGLE_90 = 0x40000000;
inline constexpr angle_t ANGLE_112h = 0x50000000;
inline constexpr angle_t ANGLE_135 = 0x60000000;
inline constexpr angle_t ANGLE_157h = 0x70000000;
inline constexpr angle_t ANGLE_180 = 0x80000000;
inline constexpr angle_t ANGLE_202h = 0x90000000;
inline constexpr angle_t ANGLE_225 = 0xA0000000;
inline constexpr angle_t ANGLE_247h = 0xB0000000;
inline constexpr angle_t ANGLE_270 = 0xC0000000;
inline constexpr angle_t ANGLE_292h = 0xD0000000;
inline constexpr angle_t ANGLE_315 = 0xE0000000;
inline constexpr angle_t ANGLE_337h = 0xF0000000;
inline constexpr angle_t ANGLE_MAX = 0xFFFFFFFF;

inline constexpr angle_t ANG1 = 11930465;
inline constexpr angle_t ANG2 = 23860929;
inline constexpr angle_t ANG10 = 119304647;
inline constexpr angle_t ANG15 = 178956971;
inline constexpr angle_t ANG20 = 238609294;
inline constexpr angle_t ANG30 = 357913941;
inline constexpr angle_t ANG45 = ANGLE_45;
inline constexpr angle_t ANG60 = 715827883;
inline constexpr angle_t ANG64h = 769514974;
inline constexpr angle_t ANG90 = ANGLE_90;
inline constexpr angle_t ANG105 = 1252698795;
inline constexpr angle_t ANG180 = ANGLE_180;
inline constexpr angle_t ANG210 = 0u - 1789569707u;
inline constexpr angle_t ANG255 = 0u - 1252698795u;
inline constexpr angle_t ANG270 = ANGLE_270;
inline constexpr angle_t ANG340 = 0u - 238609294u;
inline constexpr angle_t ANG350 = 0u - 119304647u;

inline constexpr int FINESINE_SIZE = 5 * FINEANGLES / 4;
inline constexpr int FINETANGENT_SIZE = FINEANGLES / 2;

// Sine of each fine angle, a full turn and a quarter, so that finecosine
// (a quarter turn further on) shares the table and the same index.
extern const fixed_t (&finesine)[FINESINE_SIZE];
extern const fixed_t *const finecosine;
// Tangent of the half turn from -90 to +90 degrees.
extern const fixed_t (&finetangent)[FINETANGENT_SIZE];
// The angle whose tangent is i / SLOPERANGE, for i = 0..SLOPERANGE.
extern const angle_t (&tantoangle)[SLOPERANGE + 1];

// Table index (0..SLOPERANGE) of the slope num / den, both unsigned.
constexpr unsigned SlopeDiv(unsigned num, unsigned den) {
  if (den < 512) return SLOPERANGE;
  const unsigned ans = (num << 3) / (den >> 8);
  return ans <= SLOPERANGE ? ans : SLOPERANGE;
}

// Binary angle to fixed-point degrees, 0 <= result < 360 * FRACUNIT.
fixed_t AngleFixed(angle_t af);
// Fixed-point degrees (any sign, any number of turns) to a binary angle.
angle_t FixedAngle(fixed_t fa);
// As FixedAngle, for a value whose half turn is 180 degrees scaled by factor
// (factor > 0 multiplies, factor < 0 divides by -factor, 0 means degrees).
angle_t FixedAngleC(fixed_t fa, fixed_t factor);
