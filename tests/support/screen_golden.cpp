// The picture tests' screen: loading the data set, the software screen and
// the golden comparison.
#include "screen_golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "command.h"
#include "console.h"
#include "../golden_png.h"
#include "hu_stuff.h"
#include "i_video.h"
#include "m_screenshot.h"
#include "scratch_dir.h"
#include "screen.h"
#include "st_stuff.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace screengolden {

namespace fs = std::filesystem;

namespace {

std::vector<UINT8> framebuffer;

// The palette of the screen as a PNG palette.
std::vector<UINT8> PngPalette() {
  std::vector<UINT8> pal(256 * 3);
  for (int i = 0; i < 256; i++) {
    pal[i * 3] = pLocalPalette[i].red;
    pal[i * 3 + 1] = pLocalPalette[i].green;
    pal[i * 3 + 2] = pLocalPalette[i].blue;
  }
  return pal;
}

}  // namespace

bool StartScreen(const std::string &datadir, void (*beforescreen)()) {
  Z_Init();
  COM_Init();
  std::vector<std::string> paths;
  for (const char *name : {"qvr2.wad", "player.dta", "rings.dta", "patch.dta"})
    paths.push_back((fs::path(datadir) / name).string());
  const char *files[] = {paths[0].c_str(), paths[1].c_str(), paths[2].c_str(), paths[3].c_str(), nullptr};
  if (!W_InitMultipleFiles(files)) return false;
  if (beforescreen) beforescreen();
  rendermode = render_soft;
  vid = viddef_t{};
  vid.width = 320;
  vid.height = 200;
  vid.rowbytes = 320;
  vid.bpp = 1;
  framebuffer.assign(320 * 200 * NUMSCREENS, 0);
  vid.buffer = framebuffer.data();
  SCR_Recalc();
  LoadPalette("PLAYPAL");
  graphics_started = true;
  HU_LoadGraphics();
  ST_LoadGraphics();
  ST_LoadFaceGraphics("LIVPELKO", "LIVSUPER", 0);
  CON_Init();
  con_startup = false;
  return true;
}

void ExpectScreenMatches(const std::string &goldendir, const std::string &name) {
  const fs::path golden = fs::path(goldendir) / (name + ".png");
  const bool update = std::getenv("QVR2_UPDATE_GOLDEN") != nullptr;
  if (update || !fs::exists(golden)) {
    ASSERT_TRUE(M_SavePNG(golden.c_str(), screens[0], vid.width, vid.height, PngPalette().data()));
    if (!update) FAIL() << "wrote the missing golden picture " << golden << "; look at it and commit it";
    return;
  }
  INT32 w = 0, h = 0;
  std::vector<UINT8> pixels;
  ASSERT_TRUE(goldenpng::ReadIndexedPng(golden.string(), &w, &h, &pixels));
  ASSERT_EQ(w, vid.width);
  ASSERT_EQ(h, vid.height);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
  size_t differ = 0;
  for (size_t i = 0; i < pixels.size(); i++) differ += pixels[i] != screens[0][i];
  if (differ) {
    const fs::path actual = fs::path(scratch::Dir()) / (name + ".actual.png");
    M_SavePNG(actual.c_str(), screens[0], vid.width, vid.height, PngPalette().data());
    ADD_FAILURE() << differ << " pixels differ from " << golden << "; the drawn screen is in " << actual;
  }
}

}  // namespace screengolden
