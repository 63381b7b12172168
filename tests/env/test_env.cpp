// Gives every test program the headless environment it runs in, whether it
// is started by ctest or by hand: SDL's dummy drivers and the locations of
// the source tree, the build tree and the test fixtures. Values already set
// in the environment win.
#include <cstdlib>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("QVR2_SOURCE_DIR", QVR2_TEST_SOURCE_DIR, 0);
    setenv("QVR2_BINARY_DIR", QVR2_TEST_BINARY_DIR, 0);
    setenv("QVR2_FIXTURES", QVR2_TEST_FIXTURES, 0);
  }
};

const TestEnvironment environment;

}  // namespace
