// The sound system: sound effects placed in the world, and music.
#pragma once

#include "qtypes.h"

// Plays a sound from an origin object (NULL: not placed in the world).
void S_StartSound(const void *origin, INT32 sfx_id);
