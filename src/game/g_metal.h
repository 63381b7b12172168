// Metal recordings: the console player's body track recorded into
// "<map>MS.LMP" (-metal), and played back by the level's Metal race object.
#pragma once

#include "qtypes.h"

struct mobj_t;

// Prepares a Metal recording (1 MiB, or -maxdemo KiB).
void G_RecordMetal();
// Writes the header and starts the track from the console player's body.
void G_BeginMetal();
// Appends one tic of the body; a missing body records nothing.
void G_WriteMetalTic(mobj_t *metal);
// Finishes and saves the recording, then ends the program.
void G_StopMetalRecording();
// Starts the level's Metal race object on the map's recording.
void G_DoPlayMetal();
// Moves the race object one recorded tic.
void G_ReadMetalTic(mobj_t *metal);
// Stops the playback; the object stays where it is.
void G_StopMetalDemo();

extern boolean metalrecording, metal_start;
// The object the recording plays back into (a counted reference), or null.
extern mobj_t *metalplayback;
