// The OpenGL renderer's SDL surface.
#pragma once

#include <SDL.h>

#include "qtypes.h"

// Opens the OpenGL surface; null on failure.
SDL_Surface *OglSdlSurface(INT32 w, INT32 h, boolean isFullscreen);
// Swaps the buffers, waiting for the vertical blank when asked.
void OglSdlFinishUpdate(boolean waitvbl);
struct RGBA_t;
// The driver table's palette routine: the game palette through the gamma
// bytes; drops every texture from the card.
void OglSdlSetPalette(const RGBA_t *palette, const RGBA_t *gamma);
