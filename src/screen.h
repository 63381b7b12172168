// The screen description shared by the video layer and the 2D library: the
// mode's size and the factors that map the virtual 320 x 200 frame onto it.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

struct viddef_t {
  INT32 modenum;
  UINT8 *buffer;        // the five software screen buffers
  INT32 rowbytes;       // bytes per row
  INT32 width, height;  // size in pixels
  INT32 recalc;         // set after a mode change
  UINT8 *direct;        // the displayed frame buffer, when the video layer gives one
  INT32 dupx, dupy;     // integer scale of the 320 x 200 frame
  fixed_t fdupx, fdupy; // exact scales as 16.16
  INT32 bpp;            // bytes per pixel
  fixed_t baseratio;
  UINT8 smalldupx, smalldupy, meddupx, meddupy;
  fixed_t fsmalldupx, fsmalldupy, fmeddupx, fmeddupy;
};

extern viddef_t vid;
