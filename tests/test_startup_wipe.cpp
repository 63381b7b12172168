// Screen wipes and the frame drawer's wipe on a change of game state, on a
// small software screen with fade-mask lumps built for each test.
#include <algorithm>
#include <array>

#include "d_main.h"
#include "f_finale.h"
#include "f_wipe.h"
#include "g_game.h"
#include "i_system.h"
#include "video_fixture.h"

namespace {

using videotest::Bytes;

// Every call moves the clock on by one tic, so a wipe never waits.
UINT32 fake_ms = 0;
UINT32 OneTicPerCall() {
  fake_ms += 1000 / TICRATE + 1;
  return fake_ms;
}

// The palette in use is set to give colour i the red component i, so a mask
// byte is its own red value.
Bytes MaskOfRed(size_t length, UINT8 red) { return Bytes(length, red); }

class WipeTest : public videotest::VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    I_SetMillisecondClock(OneTicPerCall);
    lastwipetic = 0;
    // Table t (translucency level t + 1) maps every pair to 100 + t, which
    // shows which table a blend used.
    tables_.resize(NUMTRANSTABLES * TRANSTABLESIZE);
    for (int t = 0; t < NUMTRANSTABLES; t++)
      std::fill_n(tables_.begin() + t * TRANSTABLESIZE, TRANSTABLESIZE, static_cast<UINT8>(100 + t));
    savedTables_ = transtables;
    transtables = tables_.data();
    std::copy(std::begin(wipedefs), std::end(wipedefs), savedWipedefs_.begin());
  }

  void TearDown() override {
    transtables = savedTables_;
    std::copy(savedWipedefs_.begin(), savedWipedefs_.end(), std::begin(wipedefs));
    I_SetMillisecondClock(nullptr);
    lastwipetic = 0;
    VideoTest::TearDown();
  }

  // A 320 x 200 screen with start picture 1 and end picture 2; screen 0
  // shows the start picture.
  void StartAndEnd(const std::vector<std::pair<std::string, Bytes>> &masks) {
    LoadLumps(masks);
    V_SetPaletteLump("PLAYPAL");
    SetScreen(320, 200);
    for (int i = 0; i < 256; i++) pLocalPalette[i].red = static_cast<UINT8>(i);
    std::fill_n(screens[0], 320 * 200, 1);
    std::fill_n(screens[3], 320 * 200, 1);
    std::fill_n(screens[4], 320 * 200, 2);
  }

  std::vector<UINT8> tables_;
  UINT8 *savedTables_ = nullptr;
  std::array<UINT8, NUMWIPEDEFS> savedWipedefs_{};
};

TEST_F(WipeTest, MaskRedGivesTheLevelOfEachPoint) {
  struct Case {
    UINT8 red;
    UINT8 shown;  // 1 start, 2 end, 100 + t a blend through table t
  };
  const Case cases[] = {
      {0, 1},              // level 0: still the start
      {22, 1},             // (22 + 1) * 11 / 257 < 1
      {30, 100 + 9 - 1},   // level 1: table of level 9
      {130, 100 + 5 - 1},  // level 5: table of level 5
      {220, 100 + 1 - 1},  // level 9: table of level 1
      {240, 2},            // level 10: the end
      {255, 2}
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.red));
    StartAndEnd({{"FADE0000", MaskOfRed(64000, c.red)}});
    F_RunWipe(0, false);
    EXPECT_EQ(At(0, 0), c.shown);
    EXPECT_EQ(At(319, 199), c.shown);
  }
}

TEST_F(WipeTest, SmallMaskIsScaledToTheWholeScreen) {
  // 80 x 50: the left half of the mask keeps the start, the right half
  // shows the end.
  Bytes mask(4000);
  for (int y = 0; y < 50; y++)
    for (int x = 0; x < 80; x++) mask[y * 80 + x] = x < 40 ? 0 : 255;
  StartAndEnd({{"FADE0300", mask}});
  F_RunWipe(3, false);
  EXPECT_EQ(At(159, 100), 1);
  EXPECT_EQ(At(160, 100), 2);
  EXPECT_EQ(At(319, 0), 2);
}

TEST_F(WipeTest, FramesFollowInOrderOnePerTic) {
  StartAndEnd({{"FADE0100", MaskOfRed(16000, 130)}, {"FADE0101", MaskOfRed(16000, 255)}});
  const tic_t before = I_GetTime();
  F_RunWipe(1, false);
  EXPECT_EQ(At(10, 10), 2);
  EXPECT_FALSE(WipeInAction);
  // Two frames, each in a tic of its own.
  EXPECT_GE(lastwipetic, before + 2);
}

TEST_F(WipeTest, PointsWhereStartAndEndAgreeAreLeftAlone) {
  StartAndEnd({{"FADE0000", MaskOfRed(64000, 255)}});
  screens[4][5] = 1;  // the same as the start picture here
  screens[0][5] = 77;
  F_RunWipe(0, false);
  EXPECT_EQ(screens[0][5], 77);
  EXPECT_EQ(screens[0][6], 2);
}

TEST_F(WipeTest, BadMaskSizeStopsTheWipeAfterTheFramesBeforeIt) {
  StartAndEnd({{"FADE0200", MaskOfRed(64000, 130)}, {"FADE0201", Bytes(1234, 255)},
               {"FADE0202", MaskOfRed(64000, 255)}});
  F_RunWipe(2, false);
  EXPECT_EQ(At(0, 0), 100 + 4);  // frame 00 shown, frames 01 and 02 not
  EXPECT_FALSE(WipeInAction);
}

TEST_F(WipeTest, TypesWithoutMasksPlayNothing) {
  StartAndEnd({{"FADE0001", MaskOfRed(64000, 255)}, {"FADE9900", MaskOfRed(64000, 255)}});
  // No frame 00 for type 0; types above 99 and 255 never look for masks.
  for (UINT8 type : {UINT8{0}, UINT8{100}, UINT8{255}}) {
    SCOPED_TRACE(static_cast<int>(type));
    F_RunWipe(type, false);
    EXPECT_EQ(At(0, 0), 1);
    EXPECT_EQ(lastwipetic, 0u);
  }
}

TEST_F(WipeTest, EndScreenCapturesTheFrameAndPutsTheStartBack) {
  StartAndEnd({});
  std::fill_n(screens[0], 320 * 200, 7);
  F_WipeStartScreen();
  std::fill_n(screens[0], 320 * 200, 9);
  F_WipeEndScreen();
  EXPECT_EQ(At(3, 3, 3), 7);
  EXPECT_EQ(At(3, 3, 4), 9);
  EXPECT_EQ(At(3, 3, 0), 7);
}

// The frame drawer plays one wipe per change of game state.
class DisplayWipeTest : public WipeTest {
 protected:
  void SetUp() override {
    WipeTest::SetUp();
    savedState_ = gamestate;
    // Every wipe of type 0 shows the end picture at once.
    StartAndEnd({{"FADE0000", MaskOfRed(64000, 255)}});
    std::fill(std::begin(wipedefs), std::end(wipedefs), 0);
  }
  void TearDown() override {
    gamestate = savedState_;
    wipegamestate = gamestate;
    WipeTest::TearDown();
  }

  gamestate_t savedState_ = GS_NONE;
};

TEST_F(DisplayWipeTest, StateChangeWipesOnceThenDrawsPlainly) {
  wipegamestate = GS_NONE;
  gamestate = GS_TITLESCREEN;
  D_Display();
  EXPECT_NE(lastwipetic, 0u);
  EXPECT_EQ(wipegamestate, GS_TITLESCREEN);

  lastwipetic = 0;
  D_Display();
  EXPECT_EQ(lastwipetic, 0u);
}

TEST_F(DisplayWipeTest, NoWipeTypeAndRendererNoneShowNoWipe) {
  struct Case {
    INT32 renderer;
    UINT8 type;
  };
  for (const Case &c : {Case{render_none, 0}, Case{render_soft, WIPE_NONE}}) {
    SCOPED_TRACE(c.renderer);
    rendermode = c.renderer;
    std::fill(std::begin(wipedefs), std::end(wipedefs), c.type);
    lastwipetic = 0;
    wipegamestate = GS_NONE;
    gamestate = GS_TITLESCREEN;
    D_Display();
    EXPECT_EQ(lastwipetic, 0u);
    EXPECT_EQ(wipegamestate, GS_TITLESCREEN);
  }
}

TEST_F(DisplayWipeTest, ForcedWipeWhenTheShownStateIsUnknown) {
  gamestate = GS_WAITING;
  wipegamestate = -1;
  D_Display();
  EXPECT_NE(lastwipetic, 0u);
}

}  // namespace
