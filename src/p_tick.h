// The level ticker.
#pragma once

#include "qtypes.h"

// Tics since the level started.
extern tic_t leveltime;
