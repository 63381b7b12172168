// The centred echo: a message of backslash-separated lines shown in the
// middle of the screen for a while.
#pragma once

#include <cstddef>

#include "qtypes.h"

inline constexpr size_t HU_CECHOSIZE = 1024;
// Lines separated by backslashes, always ending with one.
extern char cechotext[HU_CECHOSIZE];
extern INT32 cechotimer;     // draws left
extern INT32 cechoduration;  // in tics
extern INT32 cechoflags;     // V_ drawing flags, the low 8 bits clear

// Draws the echo while its timer runs and counts the draw.
void HU_DrawCEcho();
