// The picture tests of 2D screens: the base data set loaded, a 320 x 200
// software screen with its fonts and HUD pictures, and the comparison of
// that screen with a golden PNG. A golden picture that is missing is
// written (and the test fails, so that it is looked at and committed);
// QVR2_UPDATE_GOLDEN=1 rewrites them all.
//
// With QVR2_SCREEN_RENDERER=opengl the same tests draw through the OpenGL
// renderer into a window of 320 x 200 times QVR2_SCREEN_SCALE (1 or 2);
// the frame read back is compared with the software golden (scaled)
// through the palette: opaque pixels within 2 per channel except a band of
// one pixel at picture edges (at most 0.5% of the screen), blended pixels
// within 24.
#pragma once

#include <string>
#include <vector>

#include "qtypes.h"

namespace screengolden {

// Loads the base data set from `datadir` and sets up the screen, the
// palette, the heads-up fonts, the status overlay's pictures, the first
// skin's life icons and the console. `beforescreen` runs once the files are
// loaded and before the screen is set up (for what needs the lumps only).
// Returns false when the data set cannot be loaded.
bool StartScreen(const std::string &datadir, void (*beforescreen)() = nullptr);

// Fills the screen with a palette colour.
void ClearScreen(UINT8 index);

// The screen draws through the OpenGL renderer.
bool OpenGLScreen();

// Compares screen 0 with the golden picture `name` under `goldendir`.
void ExpectScreenMatches(const std::string &goldendir, const std::string &name);

// How far an OpenGL frame lies from a golden picture of w x h palette
// indices (through the loaded palette) by the OpenGL comparison above.
struct FrameDifference {
  size_t opaque = 0, blended = 0, edges = 0, edgelimit = 0;
  bool Within() const { return opaque == 0 && blended == 0 && edges <= edgelimit; }
};
// `rgb` (RGB rows, top first) and `alpha` (one byte a pixel) are a frame of
// width x height, a whole multiple of the golden's size; `compare`, when
// given, marks the golden pixels that are compared. A frame of another size
// counts every pixel as differing.
FrameDifference MeasureFrame(const std::vector<UINT8> &golden, INT32 w, INT32 h, const std::vector<UINT8> &rgb,
                             const std::vector<UINT8> &alpha, INT32 width, INT32 height,
                             const std::vector<bool> *compare = nullptr);

}  // namespace screengolden
