// The world archive sent to joining players.
#pragma once

#include <cstddef>

#include "qtypes.h"

// Writes the archive into at most `capacity` bytes; the bytes written, or 0
// when it does not fit.
size_t P_SaveNetGame(UINT8 *buffer, size_t capacity);
// Reads an archive of `length` bytes; false when it is unusable.
boolean P_LoadNetGame(const UINT8 *buffer, size_t length);
