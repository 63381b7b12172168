// The picture tests of 2D screens: the base data set loaded, a 320 x 200
// software screen with its fonts and HUD pictures, and the comparison of
// that screen with a golden PNG. A golden picture that is missing is
// written (and the test fails, so that it is looked at and committed);
// QVR2_UPDATE_GOLDEN=1 rewrites them all.
#pragma once

#include <string>

namespace screengolden {

// Loads the base data set from `datadir` and sets up the screen, the
// palette, the heads-up fonts, the status overlay's pictures, the first
// skin's life icons and the console. `beforescreen` runs once the files are
// loaded and before the screen is set up (for what needs the lumps only).
// Returns false when the data set cannot be loaded.
bool StartScreen(const std::string &datadir, void (*beforescreen)() = nullptr);

// Compares screen 0 with the golden picture `name` under `goldendir`.
void ExpectScreenMatches(const std::string &goldendir, const std::string &name);

}  // namespace screengolden
