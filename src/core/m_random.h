// The two random generators.
//
// The P_ family is synchronised: every machine of a network game and every
// replay draws the same numbers from the same seed, so it is the only
// randomness that may touch game state, and the number and order of draws
// is part of the game's behaviour. The M_ family wraps the C library's
// rand() for everything that must not disturb the game (effects, menus...).
#pragma once

#include "qtypes.h"

// Unsynchronised.
INT32 M_Random();                       // 0..255
INT32 M_SignedRandom();                 // -128..127
INT32 M_RandomKey(INT32 n);             // 0..n-1
INT32 M_RandomRange(INT32 a, INT32 b);  // a..b
// A fresh seed for a new game: play time in the high half, rand() in the low.
UINT32 M_RandomizedSeed();

// Synchronised.
UINT8 P_Random();                       // 0..255
INT32 P_SignedRandom();                 // -128..127
INT32 P_RandomKey(INT32 n);             // 0..n-1, two draws
INT32 P_RandomRange(INT32 a, INT32 b);  // a..b, two draws
UINT8 P_RandomPeek();                   // the next P_Random() without drawing

UINT32 P_GetRandSeed();
UINT32 P_GetInitSeed();
void P_SetRandSeed(UINT32 seed);
