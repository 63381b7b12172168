// An OpenGL window of a test's own: the renderer started in this process
// on an X server of the test's own (Xvfb with Mesa's software OpenGL), as
// `qvr2 -opengl` starts it.
#pragma once

#include <string>
#include <vector>

#include "qtypes.h"

namespace glscreen {

// Opens (once per process) an OpenGL window of width x height with the
// driver bound, the renderer's settings registered and textures filtered
// "Nearest". False, with the reason in `why`, when no OpenGL can be had.
bool Open(INT32 width, INT32 height, std::string *why = nullptr);

// The frame being drawn as RGB rows, top row first.
std::vector<UINT8> Read();

// The frame's alpha, one byte a pixel, top row first: 255 where only
// opaque drawing reached since the last Clear, less where something was
// blended over it.
std::vector<UINT8> ReadAlpha();

// The colour of one pixel of a frame read with Read().
struct Rgb {
  int r, g, b;
};
Rgb At(const std::vector<UINT8> &frame, INT32 x, INT32 y);

// Fills the frame with a palette colour.
void Clear(UINT8 index);

// Shows the frame (the buffer swap).
void Show();

}  // namespace glscreen
