// Animated GIF movies of the software screen: our own GIF89a and LZW writer.
#pragma once

#include <cstddef>

#include "qtypes.h"

struct consvar_t;

extern consvar_t cv_gif_optimize;   // "gif_optimize": encode only the changed box
extern consvar_t cv_gif_downscale;  // "gif_downscale": divide by the screen's scale

// Starts a GIF of the software screen; false outside software mode or when
// the file cannot be opened.
boolean GIF_open(const char *filename);
// Appends the displayed frame; the bytes written (0 without an open GIF or
// when the write failed).
size_t GIF_frame();
// Ends and closes the GIF; false when none was open.
boolean GIF_close();
// Frames written to the GIF that is open.
extern INT32 gif_frames;
