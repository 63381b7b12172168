// The level part of a new player's road in both renderers, in the real
// program on a fresh user directory with keys through SDL's event queue
// (tests/support/road_harness.h): the title with the console open and the
// `screenshot` command typed into it, the main menu, the options, "1
// player", the save slots and character select, a new game on MAP01, the
// pause menu over the level (and the screenshot key), the quit question,
// and MAP01's fixed viewpoints.
//
// The software run's screens are golden pictures (glroad_*.png); the
// OpenGL run (`-opengl`) is held to them with the 2D screens' tolerance
// (tests/support/screen_golden.h), the menus over the level where their
// own pictures cover it. Before the game starts both runs load the colour add-on
// of tests/render_parity.h, so that the viewpoints can be compared with the
// software renderer's pictures of them: exactly in software, within the
// parity tolerance in OpenGL. Each screenshot must be a PNG of the window
// holding the frame it was taken after.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "d_main.h"
#include "f_finale_internal.h"
#include "g_game.h"
#include "m_menu.h"
#include "g_saveslot.h"
#include "m_menu_internal.h"
#include "m_options.h"
#include "m_screenshot.h"
#include "render_level.h"
#include "render_parity.h"
#include "road_harness.h"
#include "scratch_dir.h"
#include "screen.h"
#include "screen_golden.h"
#include "v_video.h"

namespace fs = std::filesystem;

// Xlib and Mesa keep a few strings of their connection until the process ends.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions() {
  return "leak:libX11.so\nleak:libGLX\nleak:libGL.so\nleak:swrast_dri\nleak:libglapi\nleak:libLLVM\nleak:dri\n";
}

namespace {

using roadharness::Note;
using roadharness::Press;
using roadharness::Steps;
using roadharness::WaitFor;
using roadharness::PushKey;

// The screens of the road, in the order they are reached.
constexpr const char *SCREENS[] = {"console", "shot", "main", "options", "single", "slots", "character", "pause", "question"};
// The frame of the pause screen with the menu left out but the level
// darkened as a menu darkens it: where a menu's frame differs from it, the
// menu's own pictures are drawn.
constexpr const char *BARE_PAUSE = "pause_faded";

std::string Golden(const std::string &screen) {
  return std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/glroad_" + screen + ".png";
}

// Types a line of lower-case letters, digits, spaces and semicolons.
void Type(const std::string &text) {
  for (char c : text) {
    PushKey(static_cast<SDLKey>(c), true);
    roadharness::Step();
    PushKey(static_cast<SDLKey>(c), false);
  }
}

bool On(const menu_t *menu) { return menuactive && currentMenu == menu; }

bool OpenGL() { return rendermode == render_opengl; }

// The OpenGL frame on screen against the software golden of `screen`:
// the figures of the comparison are noted, and the frame is saved.
void CompareWithSoftware(const std::string &screen, const std::vector<bool> *where = nullptr) {
  INT32 w = 0, h = 0;
  std::vector<UINT8> golden;
  if (!goldenpng::ReadIndexedPng(Golden(screen), &w, &h, &golden)) return;
  const std::vector<UINT8> rgb = glscreen::Read();
  const screengolden::FrameDifference d =
      screengolden::MeasureFrame(golden, w, h, rgb, glscreen::ReadAlpha(), vid.width, vid.height, where);
  Note(screen + "_opaque", static_cast<long long>(d.opaque));
  Note(screen + "_blended", static_cast<long long>(d.blended));
  Note(screen + "_edges", static_cast<long long>(d.edges));
  Note(screen + "_edgelimit", static_cast<long long>(d.edgelimit));
  Note(screen + "_within", d.Within());
}

// Saves the frame on screen as <screen>.png: the software screen as a
// picture of palette indices, the OpenGL frame as RGB.
void SaveFrame(const std::string &screen) {
  if (!OpenGL()) {
    roadharness::Shot(screen);
    return;
  }
  const std::vector<UINT8> rgb = glscreen::Read();
  M_SavePNG((roadharness::OutputDir() + "/" + screen + ".png").c_str(), rgb.data(), vid.width, vid.height, nullptr);
  Note("shot_" + screen, static_cast<long long>(gametic));
}

// A screen of the road reached: its frame saved and, in OpenGL, compared
// with the software golden at once.
void Capture(const std::string &screen, bool reached, const std::vector<bool> *where = nullptr) {
  Note(screen, reached);
  if (!reached) return;
  SaveFrame(screen);
  if (OpenGL()) CompareWithSoftware(screen, where);
}

// Steps until the screenshot `file` has been written, then saves the frame
// it was taken after as <name>.png.
bool AwaitScreenshot(const std::string &name, const fs::path &file) {
  bool taken = false;
  for (int i = 0; i < 70 && !taken; i++) {
    roadharness::Step();
    taken = fs::exists(file);
  }
  Note(name + "_file", taken ? file.string() : std::string("none"));
  if (taken) SaveFrame(name + "_frame");
  return taken;
}

// The golden pixels a menu over the paused level covers with its own
// pictures.
std::vector<bool> MenuPixels(const std::string &screen) {
  INT32 w = 0, h = 0, bw = 0, bh = 0;
  std::vector<UINT8> menu, bare;
  std::vector<bool> where;
  if (!goldenpng::ReadIndexedPng(Golden(screen), &w, &h, &menu) ||
      !goldenpng::ReadIndexedPng(Golden(BARE_PAUSE), &bw, &bh, &bare) || w != bw || h != bh)
    return where;
  where.resize(menu.size());
  for (size_t i = 0; i < menu.size(); i++) where[i] = menu[i] != bare[i];
  return where;
}

// The console's `screenshot`, typed as a player types it, after a wait that
// lets the console close. The frame it was taken after is the title's.
void TakeScreenshot() {
  Press(SDLK_BACKQUOTE);
  Steps(10);
  Type("wait 20;screenshot");
  Capture("console", consoleready && con_curlines == con_destlines);
  Press(SDLK_RETURN);
  Press(SDLK_BACKQUOTE);
  const bool taken = AwaitScreenshot("command", fs::path(qvr2home) / "qvr20000.png");
  Capture("shot", taken && !con_destlines);
}

// The software renderer's picture of a viewpoint: the parity tests' own,
// but for the plaza's, where MAP01's lift has begun to rise by the time a
// player can pause (the parity tests draw the level as it loads).
std::string ViewGolden(const std::string &view) {
  if (view == "map01_plaza") return Golden(view);
  return goldenpng::RenderGoldenPath(QVR2_TEST_SOURCE_DIR, renderparity::GoldenName(view, {320, 200}));
}

// Draws MAP01's fixed viewpoints, level, in parity mode: the software
// frames are saved (to be held to the goldens), the OpenGL ones compared
// with the goldens.
void DrawTheViewpoints() {
  renderparity::EnterParityMode();
  for (const renderharness::Viewpoint &vp : renderlevel::MAP01_VIEWS) {
    const std::string view = std::string("map01_") + vp.name;
    const renderharness::Viewpoint eye = renderparity::LevelEye(vp);
    if (!OpenGL()) {
      const std::vector<UINT8> frame = renderparity::DrawSoftware(eye);
      M_SavePNG((roadharness::OutputDir() + "/" + view + ".png").c_str(), frame.data(), vid.width, vid.height,
                renderparity::Playpal());
      Note("shot_" + view, static_cast<long long>(leveltime));
      continue;
    }
    INT32 w = 0, h = 0;
    std::vector<UINT8> golden;
    if (!goldenpng::ReadIndexedPng(ViewGolden(view), &w, &h, &golden) || w != vid.width || h != vid.height) continue;
    const renderparity::GLFrame frame = renderparity::DrawOpenGL(eye);
    const renderparity::Parity p = renderparity::CompareWithGolden(frame, golden, w, h);
    Note(view + "_counted", static_cast<long long>(p.counted));
    Note(view + "_near", static_cast<long long>(p.near));
    Note(view + "_stray", static_cast<long long>(p.stray));
    Note(view + "_near_enough", renderparity::NearEnough(p));
    renderparity::WriteRgbPng(roadharness::OutputDir() + "/" + view + ".png", frame.rgb, w, h);
  }
}

[[noreturn]] void TheRoad(const std::string &home, bool opengl) {
  std::vector<std::string> args = {"-skipintro"};
  if (opengl) {
    args.push_back("-opengl");
    // The window keeps alpha, so that the comparison can tell the pixels
    // something was blended over (the program's start-up finds the video
    // system already started and keeps the setting).
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  }
  roadharness::StartEngine(args, home, std::string(QVR2_TEST_BINARY_DIR) + "/data");
  Note("opengl", OpenGL());
  Note("title", WaitFor([] { return gamestate == GS_TITLESCREEN && finalecount == 60; }, 700));

  TakeScreenshot();
  Press(SDLK_SPACE);
  Capture("main", On(&MainDef) && itemOn == 1);
  // The options, and back to "1 player".
  Press(SDLK_DOWN);
  Press(SDLK_DOWN);
  Press(SDLK_RETURN);
  Capture("options", On(&OP_MainDef));
  Press(SDLK_ESCAPE);
  Press(SDLK_UP);
  Press(SDLK_UP);
  Press(SDLK_RETURN);
  Capture("single", On(&SP_MainDef));
  Press(SDLK_RETURN);
  Capture("slots", On(&SP_LoadDef) && savegameinfo[0].status == slotstatus_t::empty);
  Press(SDLK_RETURN);
  Steps(5);
  Capture("character", On(&SP_PlayerDef));

  // Plain colours for the viewpoints, in place before the level loads.
  std::string why;
  Note("colours", renderparity::LoadColourAddon(roadharness::OutputDir() + "/colours.wad", &why));
  Press(SDLK_RETURN);
  Note("level", WaitFor([] { return gamestate == GS_LEVEL && !menuactive; }, 700));
  Note("leveltime_at_start", leveltime);

  // The pause menu stops the level with MAP01's lift still resting at the
  // plaza, where the viewpoints' pictures show it.
  Press(SDLK_ESCAPE);
  const bool paused = On(&SPauseDef);
  Note("leveltime", leveltime);
  if (!OpenGL() && paused) {
    menuactive = false;
    D_Display();
    V_DrawFadeScreen();
    roadharness::Shot(BARE_PAUSE);
    menuactive = true;
    D_Display();
  }
  const std::vector<bool> pausemenu = MenuPixels("pause");
  Capture("pause", paused, OpenGL() && !pausemenu.empty() ? &pausemenu : nullptr);
  // The quit question from the pause menu's last item, answered no.
  Press(SDLK_UP);
  std::srand(1);  // the question is one of many, chosen at random
  Press(SDLK_RETURN);
  const std::vector<bool> questionbox = MenuPixels("question");
  Capture("question", On(&MessageDef), OpenGL() && !questionbox.empty() ? &questionbox : nullptr);
  Press(SDLK_n);
  // The screenshot key: the next free name. (Its report, naming the user
  // directory, stays on the screen a while.)
  PushKey(SDLK_F8, true);
  AwaitScreenshot("key", fs::path(qvr2home) / "qvr20001.png");
  PushKey(SDLK_F8, false);

  DrawTheViewpoints();
  roadharness::WriteResult();
  _exit(0);
}

roadharness::Outcome RunTheRoad(bool opengl) {
  const std::string run = opengl ? "opengl" : "software";
  const std::string home = scratch::Dir() + "/glroad_" + run + "/home";
  fs::remove_all(home);
  fs::create_directories(home);
  return roadharness::RunInChild(scratch::Dir(), "glroad_" + run, [&] { TheRoad(home, opengl); });
}

// A PNG file decoded as RGB rows; false when it is not a readable PNG.
bool DecodeRgb(const std::string &path, INT32 *w, INT32 *h, std::vector<UINT8> *rgb) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) return false;
  *w = static_cast<INT32>(image.width);
  *h = static_cast<INT32>(image.height);
  return true;
}

// The screenshots' files, the `screenshot` command's and the key's: PNGs
// of the window's size holding the frames they were taken after.
void ExpectTheScreenshotsHoldTheirFrames(const roadharness::Outcome &o) {
  for (const std::string how : {"command", "key"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(o.Has(how + "_file") && o.values.at(how + "_file") != "none") << "no screenshot was written\n"
                                                                              << o.log;
    const std::string file = o.values.at(how + "_file");
    INT32 w = 0, h = 0, fw = 0, fh = 0;
    std::vector<UINT8> shot, frame;
    ASSERT_TRUE(DecodeRgb(file, &w, &h, &shot)) << file;
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    ASSERT_TRUE(DecodeRgb(o.dir + "/" + how + "_frame.png", &fw, &fh, &frame));
    ASSERT_EQ(shot.size(), frame.size());
    size_t differ = 0;
    for (size_t i = 0; i < shot.size(); i++) differ += shot[i] != frame[i];
    EXPECT_EQ(differ, 0u) << file << " differs from the frame it was taken after";
  }
}

TEST(RoadOpenGL, TheSoftwareRoadsScreensViewpointsAndScreenshot) {
  const roadharness::Outcome o = RunTheRoad(false);
  ASSERT_EQ(o.status, 0) << o.log;
  for (const char *stage : {"title", "colours", "level"}) EXPECT_EQ(o.Get(stage), 1) << stage << "\n" << o.log;
  for (const char *screen : SCREENS) {
    SCOPED_TRACE(screen);
    EXPECT_EQ(o.Get(screen), 1) << o.log;
    if (o.Has(std::string("shot_") + screen)) roadharness::ExpectMatchesGolden(o, screen, Golden(screen));
  }
  if (o.Has(std::string("shot_") + BARE_PAUSE)) roadharness::ExpectMatchesGolden(o, BARE_PAUSE, Golden(BARE_PAUSE));
  for (const renderharness::Viewpoint &vp : renderlevel::MAP01_VIEWS) {
    const std::string view = std::string("map01_") + vp.name;
    SCOPED_TRACE(view);
    ASSERT_TRUE(o.Has("shot_" + view));
    roadharness::ExpectMatchesGolden(o, view, ViewGolden(view));
  }
  ExpectTheScreenshotsHoldTheirFrames(o);
}

TEST(RoadOpenGL, TheOpenGLRoadNearTheSoftwarePictures) {
  const roadharness::Outcome o = RunTheRoad(true);
  ASSERT_EQ(o.status, 0) << o.log;
  if (roadharness::DisplayName().empty()) GTEST_SKIP() << "no X server: the program cannot open an OpenGL window";
  ASSERT_EQ(o.Get("opengl"), 1) << o.log;
  for (const char *stage : {"title", "colours", "level"}) EXPECT_EQ(o.Get(stage), 1) << stage << "\n" << o.log;
  for (const char *screen : SCREENS) {
    const std::string s = screen;
    SCOPED_TRACE(s);
    ASSERT_EQ(o.Get(s), 1) << o.log;
    ASSERT_TRUE(o.Has(s + "_within")) << "missing golden picture " << Golden(s);
    EXPECT_EQ(o.Get(s + "_within"), 1) << o.Get(s + "_opaque") << " opaque and " << o.Get(s + "_blended")
                                       << " blended pixels differ from the software picture, and "
                                       << o.Get(s + "_edges") << " on edges (at most " << o.Get(s + "_edgelimit")
                                       << "); the frame is in " << o.dir << "/" << s << ".png";
  }
  for (const renderharness::Viewpoint &vp : renderlevel::MAP01_VIEWS) {
    const std::string view = std::string("map01_") + vp.name;
    SCOPED_TRACE(view);
    ASSERT_TRUE(o.Has(view + "_near_enough")) << "missing golden picture " << ViewGolden(view);
    EXPECT_EQ(o.Get(view + "_near_enough"), 1)
        << o.Get(view + "_near") << " of " << o.Get(view + "_counted") << " pixels near the software picture, "
        << o.Get(view + "_stray") << " away from any edge differ; the frame is in " << o.dir;
  }
  ExpectTheScreenshotsHoldTheirFrames(o);
}

}  // namespace
