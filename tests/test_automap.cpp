// The automap on the first level at 320x200, keys fed through the game's
// responder after "devmode 1": its pictures (open, whole map, grid, marks),
// the keys that must not open it, closing with devmode, the zoom limits,
// and generated geometry that would overflow or divide by zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "am_map.h"
#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "d_event.h"
#include "d_main.h"
#include "g_input.h"
#include "m_cheat.h"
#include "player_fixture.h"
#include "r_state.h"
#include "render_check.h"

namespace {

constexpr INT32 KEY_TAB = 9, KEY_LALT = 184, KEY_RIGHTARROW = 235, KEY_UP = 230;

class AutomapEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    COM_Init();
    COM_AddCommand("devmode", Command_Devmode_f);
  }
};
const auto *const env = ::testing::AddGlobalTestEnvironment(new AutomapEnvironment);

class Automap : public playertest::OnProvingGround {
 protected:
  void SetUp() override {
    std::string error;
    if (!renderharness::Start(rendercheck::DataDir(), &error)) GTEST_SKIP() << error;
    LoadMap(1, 384, 384);
    if (IsSkipped() || HasFatalFailure()) return;
    renderharness::SetScreen(320, 200);
    gamestate = GS_LEVEL;
    gamemap = 1;
    devparm = false;
    G_ClearHeldInput();
    am_recalc = true;  // a fresh frame, marks and scale for each case
    consolecapture::Capture([] { COM_ImmedExecute("devmode 1"); });
  }
  void TearDown() override {
    AM_Stop();
    cv_debug = 0;
    gamestate = GS_NONE;
    G_ClearHeldInput();
    OnProvingGround::TearDown();
  }

  static bool Key(INT32 key, bool down = true) {
    event_t ev{down ? ev_keydown : ev_keyup, key, 0, 0};
    return G_Responder(&ev);
  }
  static void Press(INT32 key) {
    Key(key, true);
    Key(key, false);
  }
  static void Tics(INT32 n) {
    for (INT32 i = 0; i < n; i++) AM_Ticker();
  }
  static renderharness::Frame Draw() {
    AM_Drawer();
    return rendercheck::ScreenFrame();
  }
};

TEST_F(Automap, OpensWithTabAndDrawsTheFirstLevel) {
  ASSERT_TRUE(Key(KEY_TAB));
  ASSERT_TRUE(automapactive);
  Tics(1);
  const renderharness::Frame f = Draw();
  EXPECT_EQ(f[0], 31);                   // background
  EXPECT_EQ(f[(201 * 320) / 2], 16);      // the centre pixel
  EXPECT_NE(std::count(f.begin(), f.end(), 136), 0);  // one-sided walls
  EXPECT_NE(std::count(f.begin(), f.end(), 160), 0);  // the level's objects
  rendercheck::ExpectMatchesGolden("automap_open");
}

TEST_F(Automap, WholeMapGridAndMarksMatchTheirPictures) {
  Key(KEY_TAB);
  Tics(1);
  Press('0');
  Tics(1);
  Draw();
  rendercheck::ExpectMatchesGolden("automap_whole");
  Press('0');

  Press('g');
  Tics(1);
  Draw();
  rendercheck::ExpectMatchesGolden("automap_grid");
  Press('g');

  // Two marks: one here, one after panning right and up.
  Press('m');
  Press('f');
  Key(KEY_RIGHTARROW);
  Key(KEY_UP);
  Tics(12);
  Key(KEY_RIGHTARROW, false);
  Key(KEY_UP, false);
  Press('m');
  Tics(1);
  Draw();
  rendercheck::ExpectMatchesGolden("automap_marks");
  Press('f');
}

TEST_F(Automap, AltTabAndAClosedDevmodeDoNotOpenIt) {
  Key(KEY_LALT);
  Key(KEY_TAB);
  EXPECT_FALSE(automapactive);
  Key(KEY_LALT, false);

  ASSERT_TRUE(Key(KEY_TAB));
  consolecapture::Capture([] { COM_ImmedExecute("devmode 0"); });
  Tics(1);
  EXPECT_FALSE(automapactive);

  // The development start-up mode lets it open, but the ticker closes it
  // in the same tic while devmode is off.
  devparm = true;
  EXPECT_TRUE(Key(KEY_TAB));
  Tics(1);
  EXPECT_FALSE(automapactive);
  devparm = false;
  Key(KEY_TAB);
  EXPECT_FALSE(automapactive);
}

TEST_F(Automap, ZoomStopsAtBothLimits) {
  Key(KEY_TAB);
  Tics(1);

  Key('=');
  Tics(400);
  const renderharness::Frame in = Draw();
  Tics(5);
  EXPECT_EQ(Draw(), in);
  Key('=', false);

  Key('-');
  Tics(600);
  const renderharness::Frame out = Draw();
  Tics(5);
  EXPECT_EQ(Draw(), out);
  EXPECT_NE(out, in);
  Key('-', false);
}

// Level geometry of the test's own, put in place of the loaded level's.
class GeneratedGeometry : public Automap {
 protected:
  void Use(std::vector<vertex_t> v, std::vector<std::pair<int, int>> l, INT16 map) {
    verts = std::move(v);
    lineset.assign(l.size(), line_t{});
    for (size_t i = 0; i < l.size(); i++) {
      lineset[i].v1 = &verts[static_cast<size_t>(l[i].first)];
      lineset[i].v2 = &verts[static_cast<size_t>(l[i].second)];
      lineset[i].frontsector = &sectors[0];
    }
    savedv = vertexes, savednv = numvertexes, savedl = lines, savednl = numlines;
    vertexes = verts.empty() ? nullptr : verts.data();
    numvertexes = static_cast<INT32>(verts.size());
    lines = lineset.empty() ? nullptr : lineset.data();
    numlines = static_cast<INT32>(lineset.size());
    gamemap = map;
  }
  void TearDown() override {
    if (savedv) {
      vertexes = savedv, numvertexes = savednv, lines = savedl, numlines = savednl;
    }
    Automap::TearDown();
  }

  // Every key of the map, held for a while, each tic drawn; nothing may be
  // written past the frame (the next screen holds a pattern).
  void Exercise() {
    ASSERT_TRUE(Key(KEY_TAB));
    std::fill(screens[1], screens[1] + 320 * 200, 0xA5);
    auto run = [](INT32 tics) {
      for (INT32 i = 0; i < tics; i++) {
        AM_Ticker();
        AM_Drawer();
      }
    };
    run(2);
    for (INT32 zoom : {'=', '-'}) {
      Key(zoom);
      run(300);
      Key(zoom, false);
    }
    Press('0');
    run(2);
    Press('0');
    Press('g');
    Press('f');
    for (INT32 pan : {230, 233, 235, 238}) {
      Key(pan);
      run(400);
      Key(pan, false);
    }
    Press('m');
    run(2);
    Press('g');
    Press('f');
    EXPECT_TRUE(std::all_of(screens[1], screens[1] + 320 * 200, [](UINT8 b) { return b == 0xA5; }));
  }

  std::vector<vertex_t> verts;
  std::vector<line_t> lineset;
  vertex_t *savedv = nullptr;
  INT32 savednv = 0, savednl = 0;
  line_t *savedl = nullptr;
};

vertex_t V(INT32 x, INT32 y) {
  vertex_t v{};
  v.x = x * FRACUNIT;
  v.y = y * FRACUNIT;
  return v;
}

TEST_F(GeneratedGeometry, OneVertexCollinearAndVeryWideLevelsRunClean) {
  const struct {
    const char *name;
    std::vector<vertex_t> verts;
    std::vector<std::pair<int, int>> lines;
  } cases[] = {
      {"one vertex", {V(100, 100)}, {{0, 0}}},
      {"collinear", {V(0, 50), V(300, 50), V(900, 50)}, {{0, 1}, {1, 2}}},
      {"60000 wide", {V(-30000, -30000), V(30000, 30000), V(30000, -30000)}, {{0, 1}, {1, 2}, {2, 0}}},
  };
  INT16 map = 90;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.verts, c.lines, map++);
    Exercise();
    AM_Stop();
  }
}

TEST_F(GeneratedGeometry, ALevelWithoutVerticesKeepsItClosed) {
  Use({}, {}, 95);
  Key(KEY_TAB);
  EXPECT_FALSE(automapactive);
}

TEST_F(Automap, AMissingPlayerObjectIsNoCrash) {
  Key(KEY_TAB);
  p->mo = nullptr;
  Tics(3);
  Draw();
  Press('0');
  Press('0');
  p->mo = body;
  playeringame[0] = false;
  Key(KEY_TAB);
  Key(KEY_TAB);
  Tics(2);
  Draw();
  playeringame[0] = true;
}

}  // namespace
