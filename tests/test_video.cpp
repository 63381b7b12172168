// The display: mode numbering, mode switches, frame presentation through the
// palette and the vid_ commands, on SDL's dummy video driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_net.h"
#include "g_game.h"
#include "i_video.h"
#include "m_argv.h"
#include "screen.h"
#include "v_video.h"
#include "z_zone.h"

namespace {

// Writable arrays rather than literals, because argv entries are plain char pointers. The closing
// null follows the argv convention and is not counted, hence myargc is 3.
char arg0[] = "qvr2", argGl[] = "-opengl", argWin[] = "-win";
char *args[] = {arg0, argGl, argWin, nullptr};

// Starts the display once for the program, asking for the OpenGL renderer,
// which this build does not have.
class VideoEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Z_Init();
    // The command line has to be in place before I_StartupGraphics, or the request for OpenGL
    // would come too late.
    COM_Init();
    myargc = 3;
    myargv = args;
    I_StartupGraphics();
  }
};
// GoogleTest takes ownership of the environment, so it must not be deleted here. Registering it
// from a static initialiser puts it in place before main runs the tests.
const auto *const env = ::testing::AddGlobalTestEnvironment(new VideoEnvironment);

// Runs a console command and returns what it printed.
std::string RunCommand(const char *command) {
  return consolecapture::Capture([command] { COM_ImmedExecute(command); });
}

// Checks the state startup left behind, so it has to run before the tests that switch modes;
// Presenting, for one, leaves 640x480.
TEST(VideoStartup, MissingOpenGLRendererFallsBackToSoftwareAt320x200) {
  EXPECT_TRUE(graphics_started);
  EXPECT_EQ(rendermode, render_soft);
  EXPECT_EQ(vid.width, 320);
  EXPECT_EQ(vid.height, 200);
  EXPECT_EQ(vid.rowbytes, 320);
  ASSERT_NE(SDL_GetVideoSurface(), nullptr);
  EXPECT_EQ(SDL_GetVideoSurface()->w, 320);
  EXPECT_EQ(SDL_GetVideoSurface()->h, 200);
  EXPECT_EQ(disable_fullscreen, 1);
}

TEST(VideoModes, WindowedNumbering) {
  EXPECT_EQ(VID_NumModes(), 27);
  EXPECT_STREQ(VID_GetModeName(0), "1920x1200");
  EXPECT_STREQ(VID_GetModeName(26), "320x200");
  EXPECT_EQ(VID_GetModeName(27), nullptr);
  EXPECT_EQ(VID_GetModeName(-1), nullptr);

  struct Case {
    INT32 w, h, mode;
  };
  // A size that is not in the list gets a mode that fits inside it: 700x450 expects 20, not 19,
  // because the 480 rows of 640x480 are too many. 100x100 is smaller than the whole list and gets
  // the last mode.
  for (const Case c : {Case{1024, 768, 14}, Case{700, 450, 20}, Case{100, 100, 26}, Case{1920, 1200, 0},
                       Case{1000, 650, 16}, Case{320, 200, 26}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(VID_GetModeForSize(c.w, c.h), c.mode);
  }
}

TEST(VideoModes, FullScreenListSkipsSizesAboveTheLimit) {
  // The result is an index into the offered list, and the list's length when nothing fits, as with
  // allLarge. In tallOnly the first size fails on its height alone.
  const INT32 offered[][2] = {{2560, 1600}, {1920, 1200}, {1280, 800}};
  EXPECT_EQ(VID_FirstModeWithinLimits(offered, 3), 1);
  const INT32 allLarge[][2] = {{2560, 1600}, {2048, 1536}};
  EXPECT_EQ(VID_FirstModeWithinLimits(allLarge, 2), 2);
  const INT32 tallOnly[][2] = {{1600, 1280}, {1600, 1200}};
  EXPECT_EQ(VID_FirstModeWithinLimits(tallOnly, 2), 1);
}

TEST(VideoCommands, ModeAndCount) {
  // A request is stored as the mode number plus one, so that 0 can mean no request: mode 5 gives
  // 6. Refused numbers must leave the 0 untouched.
  setmodeneeded = 0;
  EXPECT_EQ(RunCommand("vid_mode 30"), "Video mode not present\n");
  EXPECT_EQ(RunCommand("vid_mode -1"), "Video mode not present\n");
  EXPECT_EQ(setmodeneeded, 0);
  EXPECT_EQ(RunCommand("vid_mode 5"), "");
  EXPECT_EQ(setmodeneeded, 6);
  setmodeneeded = 0;
  vid.modenum = 26;
  EXPECT_EQ(RunCommand("vid_mode"), "vid_mode <modenum> : set video mode, current video mode 26\n");
  EXPECT_EQ(RunCommand("vid_nummodes"), "27 video mode(s) available(s)\n");
  const std::string info = RunCommand("vid_info");
  EXPECT_EQ(info.rfind("Video Interface Capabilities:\n", 0), 0u) << info;
  // The literal is split after the colour code because a hex escape takes in each hex digit that
  // follows, and the C of Current is one.
  EXPECT_NE(info.find("\x82" "Current Video Mode\n"), std::string::npos) << info;
  EXPECT_NE(info.find(" Nonresizable window\n"), std::string::npos) << info;
}

// Switching modes sizes the window and the five zeroed software screens.
TEST(VideoModes, SetModeSizesWindowAndBuffers) {
  struct Case {
    INT32 mode, w, h;
  };
  for (const Case c : {Case{19, 640, 480}, Case{0, 1920, 1200}, Case{26, 320, 200}}) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(VID_SetMode(c.mode), 1);
    EXPECT_EQ(vid.width, c.w);
    EXPECT_EQ(vid.height, c.h);
    EXPECT_EQ(vid.modenum, c.mode);
    EXPECT_EQ(vid.rowbytes, c.w);
    EXPECT_EQ(vid.recalc, 1);
    EXPECT_EQ(realwidth, c.w);
    EXPECT_EQ(realheight, c.h);
    ASSERT_NE(vid.buffer, nullptr);
    // The five screens lie in one block: 640 x 480 x 5 is 1536000 bytes, so the last index is
    // 1535999. Reading both ends checks the extent as well as the zeroing.
    const size_t size = static_cast<size_t>(c.w) * c.h * 5;
    EXPECT_EQ(vid.buffer[0], 0);
    EXPECT_EQ(vid.buffer[size - 1], 0);
  }
}

class Presenting : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pixel test below relies on this size: its farthest point is (639, 479).
    ASSERT_EQ(VID_SetMode(19), 1);
    gamestate = GS_NONE;
    paused = false;
  }
  void TearDown() override { gamestate = GS_NONE; }

  // Frames presented out of `calls` I_FinishUpdate calls.
  static int Presented(int calls) {
    int shown = 0;
    for (int i = 0; i < calls; i++) {
      // A presented frame clears the flag and a skipped one leaves it set, so it is raised again
      // before each call.
      exposevideo = 1;
      I_FinishUpdate();
      if (!exposevideo) shown++;
    }
    return shown;
  }
};

TEST_F(Presenting, StillScreensArePresentedEverySecondFrame) {
  struct Case {
    gamestate_t state;
    bool paused;
    int shown;
  };
  // With ten calls, an even number, alternate frames give 5 whichever of the two comes first.
  for (const Case c : {Case{GS_TIMEATTACK, false, 5}, Case{GS_WAITING, false, 5}, Case{GS_LEVEL, true, 5},
                       Case{GS_LEVEL, false, 10}, Case{GS_TITLESCREEN, false, 10}}) {
    SCOPED_TRACE(c.state);
    gamestate = c.state;
    paused = c.paused;
    EXPECT_EQ(Presented(10), c.shown);
  }
}

TEST_F(Presenting, FrameReachesTheWindowThroughThePalette) {
  std::vector<RGBA_t> palette(256);
  for (int i = 0; i < 256; i++)
    palette[i] = RGBA_t{static_cast<UINT8>(i), static_cast<UINT8>(255 - i), static_cast<UINT8>(i / 2), 0};
  I_SetPalette(palette.data());
  // Indices wrap at 256, so (17, 233) holds 716 - 512 = 204. A slip of one column changes the
  // index by 1 and a slip of one row by 3, so a misplaced pixel shows up as a wrong colour.
  for (INT32 y = 0; y < vid.height; y++)
    for (INT32 x = 0; x < vid.width; x++) vid.buffer[y * vid.rowbytes + x] = static_cast<UINT8>(x + 3 * y);
  I_FinishUpdate();

  SDL_Surface *screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(SDL_LockSurface(screen), 0);
  const UINT8 bytes = screen->format->BytesPerPixel;
  for (const auto [x, y] : {std::pair{0, 0}, std::pair{639, 0}, std::pair{17, 233}, std::pair{639, 479}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    Uint32 pixel = 0;
    // The pitch counts bytes and may include padding, so it cannot be replaced by width times
    // pixel size.
    std::memcpy(&pixel, static_cast<UINT8 *>(screen->pixels) + y * screen->pitch + x * bytes, bytes);
    Uint8 r, g, b;
    SDL_GetRGB(pixel, screen->format, &r, &g, &b);
    // The palette colour as the surface's pixel format holds it.
    const RGBA_t &colour = palette[vid.buffer[y * vid.rowbytes + x]];
    Uint8 wr, wg, wb;
    // The expected colour takes the same round trip, since a surface with few bits per channel
    // loses the low ones: at 5 bits, reds 204 and 207 both become 25.
    SDL_GetRGB(SDL_MapRGB(screen->format, colour.red, colour.green, colour.blue), screen->format, &wr, &wg, &wb);
    EXPECT_EQ(r, wr);
    EXPECT_EQ(g, wg);
    EXPECT_EQ(b, wb);
  }
  SDL_UnlockSurface(screen);

  // Room for one screen of palette indices, not converted colours, which is why it can be compared
  // directly with the start of vid.buffer.
  std::vector<UINT8> copy(static_cast<size_t>(vid.rowbytes) * vid.height);
  I_ReadScreen(copy.data());
  EXPECT_EQ(std::memcmp(copy.data(), vid.buffer, copy.size()), 0);
}

}  // namespace
