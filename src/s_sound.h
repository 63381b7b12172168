// The sound system: sound effects placed in the world, and music.
#pragma once

#include "qtypes.h"
#include "sounds.h"

// Plays a sound from an origin object (NULL: not placed in the world).
void S_StartSound(const void *origin, sfxenum_t sfx_id);
