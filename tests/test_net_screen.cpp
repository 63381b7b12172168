// What a joining client shows while it connects: the waiting screen of each
// connection state, drawn over a patterned screen with the data set's font
// and compared with its golden picture (tests/golden/netwait_<name>.png,
// written anew when QVR2_UPDATE_GOLDENS is set).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "golden_png.h"
#include "command.h"
#include "console.h"
#include "d_clisrv_internal.h"
#include "d_netfil.h"
#include "g_game.h"
#include "hu_stuff.h"
#include "i_system.h"
#include "i_video.h"
#include "m_screenshot.h"
#include "r_data.h"
#include "screen.h"
#include "support/fake_net.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

const std::string DATA_DIR = std::string(QVR2_TEST_BINARY_DIR) + "/data/";

using goldenpng::ReadIndexedPng;

class WaitingScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Z_Init();
    const std::string wad = DATA_DIR + "qvr2.wad";
    const char *files[] = {wad.c_str(), nullptr};
    ready_ = W_InitMultipleFiles(files);
    if (!ready_) return;
    R_InitColormaps();
    // The console builds the text colour maps of the string drawers.
    COM_Init();
    CON_Init();
    for (INT32 c = HU_FONTSTART; c <= HU_FONTEND; c++) {
      char name[9];
      std::snprintf(name, sizeof name, "STCFN%03d", c);
      if (W_CheckNumForName(name) != LUMPERROR)
        hu_font[c - HU_FONTSTART] = static_cast<patch_t *>(W_CachePatchName(name, ZT_STATIC));
    }
  }

  void SetUp() override {
    if (!ready_) GTEST_SKIP() << "the data set is not built";
    rendermode = render_soft;
    vid = viddef_t{};
    vid.width = BASEVIDWIDTH;
    vid.height = BASEVIDHEIGHT;
    vid.rowbytes = vid.width;
    vid.bpp = 1;
    store_.assign(static_cast<size_t>(vid.width) * vid.height * NUMSCREENS, 0);
    vid.buffer = store_.data();
    SCR_Recalc();
    // The title screen draws nothing yet: a pattern stands in for it, so
    // that the fade shows.
    for (INT32 y = 0; y < vid.height; y++)
      for (INT32 x = 0; x < vid.width; x++)
        screens[0][static_cast<size_t>(y) * vid.width + x] = static_cast<UINT8>(((x / 20 + y / 20) % 2) ? 100 : 4);
    fakenet::StartClock();
    fakenet::AdvanceTics(37);  // the running light a few steps in
    fileneedednum = 0;
    for (fileneeded_t &f : fileneeded) f = fileneeded_t{};
    lastfilenum = 0;
  }
  void TearDown() override {
    cl_mode = CL_SEARCHING;
    fileneedednum = 0;
    for (fileneeded_t &f : fileneeded) f = fileneeded_t{};
    rendermode = render_none;
  }

  // Draws the screen and compares it with its golden picture.
  void ExpectGolden(const std::string &name) {
    CL_DrawWaitingScreen();
    const auto *palette = static_cast<const UINT8 *>(W_CacheLumpName("PLAYPAL", ZT_STATIC));
    const std::string path = std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/netwait_" + name + ".png";
    if (std::getenv("QVR2_UPDATE_GOLDENS"))
      ASSERT_TRUE(M_SavePNG(path.c_str(), screens[0], vid.width, vid.height, palette)) << path;
    INT32 w = 0, h = 0;
    std::vector<UINT8> golden;
    ASSERT_TRUE(ReadIndexedPng(path, &w, &h, &golden)) << "missing or unreadable golden picture " << path;
    ASSERT_EQ(w, vid.width);
    ASSERT_EQ(h, vid.height);
    size_t differing = 0;
    std::string where;
    for (size_t i = 0; i < golden.size(); i++) {
      if (golden[i] == screens[0][i]) continue;
      if (differing++ < 8) where += "(" + std::to_string(i % w) + "," + std::to_string(i / w) + ") ";
    }
    EXPECT_EQ(differing, 0u) << name << " differs from " << path << " at " << where;
  }

  static inline bool ready_ = false;
  std::vector<UINT8> store_;
};

TEST_F(WaitingScreen, SearchingForTheServer) {
  cl_mode = CL_SEARCHING;
  ExpectGolden("searching");
}

TEST_F(WaitingScreen, RequestingToJoin) {
  cl_mode = CL_WAITJOINRESPONSE;
  ExpectGolden("joining");
}

TEST_F(WaitingScreen, DownloadingTheGameState) {
  cl_mode = CL_DOWNLOADSAVEGAME;
  fileneedednum = 1;
  fileneeded[0].status = FS_DOWNLOADING;
  fileneeded[0].currentsize = 45 * 1024;
  fileneeded[0].totalsize = 0xFFFFFFFF;
  ExpectGolden("gamestate");
}

// A file name from the server is shown without its directory and cut to
// what the line holds; the bar shows the part received.
TEST_F(WaitingScreen, DownloadingAFile) {
  cl_mode = CL_DOWNLOADFILES;
  fileneedednum = 2;
  lastfilenum = 1;
  fileneeded_t &f = fileneeded[1];
  std::snprintf(f.filename, sizeof f.filename, "%s", "DOWNLOAD/an_add_on_with_a_very_long_name_indeed.wad");
  f.status = FS_DOWNLOADING;
  f.currentsize = 300 * 1024;
  f.totalsize = 1000 * 1024;
  ExpectGolden("file");
}

// A name that fills its whole field, with no terminator inside it, and a
// size the server has not told yet.
TEST_F(WaitingScreen, AnUnterminatedNameAndAnUnknownSizeStayInBounds) {
  cl_mode = CL_DOWNLOADFILES;
  fileneedednum = 1;
  lastfilenum = 0;
  std::memset(fileneeded[0].filename, 'A', sizeof fileneeded[0].filename);
  fileneeded[0].currentsize = 5000;
  fileneeded[0].totalsize = 0xFFFFFFFF;
  CL_DrawWaitingScreen();
  // The bar's done part is empty: nothing of an unknown size is shown done.
  EXPECT_EQ(screens[0][static_cast<size_t>(180) * vid.width + 160], 175);
}

}  // namespace
