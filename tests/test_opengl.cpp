// The OpenGL renderer in a window of its own (Xvfb with Mesa's software
// OpenGL), drawing with the base data set and a small add-on of test
// pictures: fills, fades, patches, flats, textures, screenshots, wipes and
// the driver's guards against broken input.
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command.h"
#include "console_capture.h"
#include "cvar.h"
#include "f_wipe.h"
#include "gl_screen.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_main.h"
#include "i_driver.h"
#include "i_video.h"
#include "m_screenshot.h"
#include "picture_lumps.h"
#include "r_data.h"
#include "r_main.h"
#include "scratch_dir.h"
#include "screen.h"
#include "screen_golden.h"
#include "sdl/ogl_sdl.h"
#include "v_video.h"
#include "w_wad.h"
#include "wadwriter.h"
#include "z_zone.h"

// X and Mesa keep some allocations for the life of the process.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions() {
  // LeakSanitizer drops a leak report when one of these patterns occurs in a module, function or
  // source name on the allocation's stack, so leaks allocated in other code are still reported.
  return "leak:libX11.so\nleak:libGLX\nleak:libGL.so\nleak:swrast_dri\nleak:libglapi\nleak:libLLVM\n";
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<UINT8>;

// ---- The add-on of test pictures ----

Bytes Patch(INT32 width, INT32 height, UINT8 colour) { return picturelumps::SolidPatch(width, height, colour); }

// Column x of the flat holds colour 32 + x.
Bytes ColumnFlat() {
  // The flat is stored row by row, 64 bytes to a row. The highest colour is 32 + 63 = 95, so the
  // cast to a byte loses nothing.
  Bytes b(64 * 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) b[y * 64 + x] = static_cast<UINT8>(32 + x);
  return b;
}

std::string addon;

// GoogleTest runs this once before the first test. A fatal failure in here keeps the tests from
// running, so they may count on the screen and the add-on being there.
class OpenGLEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The renderer and scale go into the environment before StartScreen runs.
    setenv("QVR2_SCREEN_RENDERER", "opengl", 1);
    setenv("QVR2_SCREEN_SCALE", "1", 1);
    ASSERT_TRUE(screengolden::StartScreen(QVR2DATA_DIR));
    wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
    w.add("TPATCH", Patch(8, 8, 112));
    w.add("T247", Patch(8, 8, 247));
    w.add("TCOLUMNS", ColumnFlat());
    w.add("THOLES", Bytes(64 * 64, 247));
    for (int i = 0; i < 20; i++) {
      // Eight characters and the terminator: "FADE00" plus two digits gives FADE0000 to FADE0019.
      char name[9];
      std::snprintf(name, sizeof name, "FADE00%.2d", i);
      w.add(name, Bytes(4000, 0));
    }
    addon = scratch::Dir() + "/opengl_pictures.wad";
    ASSERT_TRUE(w.write(addon));
    ASSERT_NE(W_LoadWadFile(addon.c_str()), LUMP_ABSENT);
  }
};
// The initialiser registers the environment while statics are set up, before the tests run.
// GoogleTest owns the object and deletes it itself.
const auto *const env = ::testing::AddGlobalTestEnvironment(new OpenGLEnvironment);

// Reads the palette at the moment of the call and returns a copy, so take the colour after any
// palette change that should count.
RGBA_t Palette(int index) { return pLocalPalette[index]; }

::testing::AssertionResult Near(const glscreen::Rgb &got, const RGBA_t &want, int tolerance = 2) {
  // Each channel has to lie within the tolerance on its own; alpha is not compared.
  if (std::abs(got.r - want.red) <= tolerance && std::abs(got.g - want.green) <= tolerance &&
      std::abs(got.b - want.blue) <= tolerance)
    return ::testing::AssertionSuccess();
  // The casts make the stream print numbers; a byte-sized channel would come out as a character.
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                       << int(want.red) << ", " << int(want.green) << ", " << int(want.blue) << ")";
}

patch_t *Pic(const char *name) { return static_cast<patch_t *>(W_CachePatchName(name, ZT_HUDGFX)); }

// An RGB PNG read back: width, height and RGB rows.
struct RgbPicture {
  INT32 width = 0, height = 0;
  Bytes rgb;
};
// Uses libpng's simplified reader: the first call fetches the header, the second the pixels. If
// the header cannot be read, out stays untouched; if the pixels fail, its size and buffer have
// already been changed.
bool ReadRgbPng(const std::string &path, RgbPicture *out) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format has to be set between the two calls, because PNG_IMAGE_SIZE and the conversion both
  // depend on it. With RGB, a 320 by 200 picture needs 192000 bytes.
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<INT32>(image.width);
  out->height = static_cast<INT32>(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, so pixel n starts at byte 3 * n.
  return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

class OpenGLScreen : public ::testing::Test {
 protected:
  // The tests share one window and one driver, so each starts from a screen cleared to colour 0.
  // That is why Palette(0) stands for "nothing drawn here" below.
  void SetUp() override {
    ASSERT_TRUE(screengolden::OpenGLScreen());
    glscreen::Clear(0);
  }
};

TEST(OpenGLDriver, EverySlotButFinishUpdateIsBoundToTheBuiltInDriver) {
  EXPECT_EQ(rendermode, render_opengl);
  EXPECT_EQ(hwdriver.FinishUpdate, nullptr);
  // The slots have different function types; casting them to plain pointers lets one loop check
  // them. A failure names the position in this table, counted from 0.
  const void *slots[] = {
      reinterpret_cast<void *>(hwdriver.Init),           reinterpret_cast<void *>(hwdriver.SetPalette),
      reinterpret_cast<void *>(hwdriver.Draw2DLine),     reinterpret_cast<void *>(hwdriver.DrawPolygon),
      reinterpret_cast<void *>(hwdriver.SetBlend),       reinterpret_cast<void *>(hwdriver.ClearBuffer),
      reinterpret_cast<void *>(hwdriver.SetTexture),     reinterpret_cast<void *>(hwdriver.ReadRect),
      reinterpret_cast<void *>(hwdriver.GClipRect),      reinterpret_cast<void *>(hwdriver.ClearMipMapCache),
      reinterpret_cast<void *>(hwdriver.SetSpecialState), reinterpret_cast<void *>(hwdriver.DrawMD2),
      reinterpret_cast<void *>(hwdriver.DrawMD2i),       reinterpret_cast<void *>(hwdriver.SetTransform),
      reinterpret_cast<void *>(hwdriver.GetTextureUsed), reinterpret_cast<void *>(hwdriver.GetRenderVersion),
      reinterpret_cast<void *>(hwdriver.PostImgRedraw),  reinterpret_cast<void *>(hwdriver.StartScreenWipe),
      reinterpret_cast<void *>(hwdriver.EndScreenWipe),  reinterpret_cast<void *>(hwdriver.DoScreenWipe),
      reinterpret_cast<void *>(hwdriver.DrawIntermissionBG), reinterpret_cast<void *>(hwdriver.MakeScreenTexture),
  };
  for (size_t i = 0; i < sizeof slots / sizeof slots[0]; i++) EXPECT_NE(slots[i], nullptr) << "slot " << i;
  EXPECT_EQ(hwdriver.GetRenderVersion(), 201);
  EXPECT_EQ(textureformat, GLFMT_RGBA);
  EXPECT_EQ(patchformat, GLFMT_RGBA);
}

TEST_F(OpenGLScreen, AFullFillShowsInAWindowSizedScreenshot) {
  const std::string dir = scratch::Dir() + "/shots";
  fs::create_directories(dir);
  CV_RegisterVar(&cv_screenshot_option);
  CV_RegisterVar(&cv_screenshot_folder);
  CV_Set(&cv_screenshot_option, "CUSTOM");
  CV_Set(&cv_screenshot_folder, dir.c_str());
  V_DrawFill(0, 0, 320, 200, 31);
  M_ScreenShot();
  consolecapture::Capture(M_DoScreenShot);
  RgbPicture shot;
  // The folder is the test's own, so its first numbered shot is 0000.
  ASSERT_TRUE(ReadRgbPng(dir + "/qvr20000.png", &shot));
  ASSERT_EQ(shot.width, vid.width);
  ASSERT_EQ(shot.height, vid.height);
  const RGBA_t black = Palette(31);
  // Tolerance 0 asks for the exact palette colour. The assertion stops at the first wrong pixel
  // instead of printing a message for each one.
  for (size_t i = 0; i < shot.rgb.size(); i += 3)
    ASSERT_TRUE(Near({shot.rgb[i], shot.rgb[i + 1], shot.rgb[i + 2]}, black, 0)) << "pixel " << i / 3;
}

TEST_F(OpenGLScreen, TheConsoleBackgroundIsHalfSeeThrough) {
  glscreen::Clear(31);
  HWR_DrawConsoleBack(0xFFFFFF00, 0);  // white, over the whole screen
  const Bytes frame = glscreen::Read();
  const RGBA_t under = Palette(31);
  // Nine points, including the corners and the centre, show that the background reaches the
  // outermost rows and columns.
  for (INT32 y : {0, 100, 199})
    for (INT32 x : {0, 160, 319}) {
      const glscreen::Rgb c = glscreen::At(frame, x, y);
      // White is mixed in at 128/255. An underlying red of 31, for example, would become 31 + 224
      // * 128 / 255 = 143.
      EXPECT_NEAR(c.r, under.red + (255 - under.red) * 128 / 255, 2) << x << "," << y;
    }
}

TEST_F(OpenGLScreen, TranslucencyTenToTwelveDrawsNothing) {
  // The level is shifted into the alpha bits of the draw flags. The patch would cover 100 to 107
  // both ways, so a drawn one would show at (104, 104).
  for (INT32 level : {10, 11, 12}) V_DrawScaledPatch(100, 100, level << V_ALPHASHIFT, Pic("TPATCH"));
  EXPECT_TRUE(Near(glscreen::At(glscreen::Read(), 104, 104), Palette(0)));
  // The same patch at the same place without translucency is the control: it proves that the check
  // above looked where the patch would have been.
  V_DrawScaledPatch(100, 100, 0, Pic("TPATCH"));
  EXPECT_TRUE(Near(glscreen::At(glscreen::Read(), 104, 104), Palette(112)));
  // Drawn at x = 120, clear of the opaque patch, so that it blends with colour 0 and the result is
  // the mean of the two colours.
  V_DrawScaledPatch(120, 100, V_50TRANS, Pic("TPATCH"));
  const glscreen::Rgb half = glscreen::At(glscreen::Read(), 124, 104);
  EXPECT_NEAR(half.r, (Palette(112).red + Palette(0).red) / 2, 3);
}

TEST_F(OpenGLScreen, AFlatFillStartsAtItsPlaceInTheFlat) {
  V_DrawFlatFill(70, 10, 20, 20, W_GetNumForName("TCOLUMNS"));
  const Bytes frame = glscreen::Read();
  // The flat repeats every 64 pixels, counted from the screen's origin and not from the fill's
  // corner: x = 70 shows column 6 and x = 89 shows column 25. The fill ends at 89, and x = 69 lies
  // just outside it.
  EXPECT_TRUE(Near(glscreen::At(frame, 70, 10), Palette(32 + 6)));
  EXPECT_TRUE(Near(glscreen::At(frame, 89, 29), Palette(32 + 25)));
  EXPECT_TRUE(Near(glscreen::At(frame, 69, 10), Palette(0)));
}

TEST_F(OpenGLScreen, AFlippedPatchWithoutOffsetLiesLeftOfItsPlace) {
  V_DrawScaledPatch(100, 50, V_FLIP, Pic("TPATCH"));
  const Bytes frame = glscreen::Read();
  // The 8 pixel wide patch ends where an unflipped one would begin: at x = 100 it covers 92 to 99,
  // and column 100 keeps the background.
  EXPECT_TRUE(Near(glscreen::At(frame, 92, 52), Palette(112)));
  EXPECT_TRUE(Near(glscreen::At(frame, 99, 52), Palette(112)));
  EXPECT_TRUE(Near(glscreen::At(frame, 100, 52), Palette(0)));
}

TEST_F(OpenGLScreen, IndexTwoFortySevenIsAColourInATextureAndAHoleInAFlat) {
  // A one-patch texture of index 247.
  auto *tex = static_cast<texture_t *>(Z_Calloc(sizeof(texture_t), ZT_STATIC, nullptr));
  std::memcpy(tex->name, "T247TEX", 7);
  tex->width = tex->height = 8;
  tex->patchcount = 1;
  const lumpnum_t lump = W_GetNumForName("T247");
  // A lump number carries both the file and the lump within it; the patch entry wants them apart.
  // The patch sits at the texture's origin.
  tex->patches[0] = {0, 0, WADFILENUM(lump), LUMPNUM(lump)};
  // HWR_GetTexture takes a texture number, so the test puts its own one-entry table in place of
  // the global one and keeps the old pointer and count to restore them.
  texture_t **saved = textures;
  const INT32 savedcount = numtextures;
  texture_t *table[1] = {tex};
  textures = table;
  numtextures = 1;
  HWR_PrepLevelCache(1);
  ASSERT_NE(HWR_GetTexture(0), nullptr);
  // Corners run from -1 to 1 with y upwards, followed by the texture coordinates. On a 320 by 200
  // screen this quad covers x 0 to 80 and y 0 to 50, which takes in the point (10, 10).
  const glvertex_t quad[4] = {{-1, 1, 1, 0, 0}, {-0.5f, 1, 1, 1, 0}, {-0.5f, 0.5f, 1, 1, 1}, {-1, 0.5f, 1, 0, 1}};
  hwdriver.DrawPolygon(nullptr, quad, 4, POLY_TRANSLUCENT | POLY_NODEPTHTEST);
  // In a texture, index 247 is drawn as the substitute colour, not left open.
  EXPECT_TRUE(Near(glscreen::At(glscreen::Read(), 10, 10), Palette(HWR_CHROMAKEY_EQUIVALENTCOLORINDEX)));
  // The cache is set to zero textures before the old table returns and tex is freed, so that it
  // does not go on relying on the test's texture.
  HWR_PrepLevelCache(0);
  textures = saved;
  numtextures = savedcount;
  Z_Free(tex);

  glscreen::Clear(112);
  V_DrawFlatFill(0, 0, 64, 64, W_GetNumForName("THOLES"));
  EXPECT_TRUE(Near(glscreen::At(glscreen::Read(), 10, 10), Palette(112))) << "the flat's holes show what is behind";
}

TEST_F(OpenGLScreen, TwentyWipeStepsFadeFromTheShownFrameToTheNewOne) {
  glscreen::Clear(112);
  glscreen::Show();  // the start picture is the frame on show
  // The order matters: the start picture is taken from the frame on show, then the new frame is
  // drawn without being shown and taken as the end picture.
  HWR_StartScreenWipe();
  glscreen::Clear(31);
  HWR_EndScreenWipe();
  const RGBA_t start = Palette(112), end = Palette(31);
  // Step n shows (n - 1) / 20 of the way: step 1 is the start picture, step 11 is 10/20 or an even
  // mix, and step 21 is the end picture. Twenty steps of change therefore take 21 calls.
  for (int step = 1; step <= 21; step++) {
    HWR_DoScreenWipe();
    const glscreen::Rgb c = glscreen::At(glscreen::Read(), 160, 100);
    if (step == 1) {
      EXPECT_TRUE(Near(c, start, 3)) << "the first frame is the start picture";
    }
    if (step == 11) {
      EXPECT_NEAR(c.r, (start.red + end.red) / 2, 3);
      EXPECT_NEAR(c.g, (start.green + end.green) / 2, 3);
      EXPECT_NEAR(c.b, (start.blue + end.blue) / 2, 3);
    }
    if (step >= 21) {
      EXPECT_TRUE(Near(c, end)) << "step " << step;
    }
  }
  EXPECT_EQ(HWRWipeCounter, 0.0f);
  // One call past the end must leave the counter at 0 and not carry it below.
  HWR_DoScreenWipe();
  EXPECT_EQ(HWRWipeCounter, 0.0f) << "the fade stays at its end";

  // A wipe through the add-on's twenty fade masks runs the same steps.
  HWR_EndScreenWipe();
  F_RunWipe(0, false);
  EXPECT_EQ(HWRWipeCounter, 0.0f);
}

TEST(OpenGLStats, GrStatsPrintsItsThreeLines) {
  // COM_ImmedExecute runs the command at once, so its output falls inside the capture.
  const std::string out = consolecapture::Capture([] { COM_ImmedExecute("gr_stats"); });
  EXPECT_NE(out.find("Patch info headers: "), std::string::npos) << out;
  EXPECT_NE(out.find("3D Texture cache  : "), std::string::npos) << out;
  EXPECT_NE(out.find("Plane polygon     : "), std::string::npos) << out;
  EXPECT_NE(out.find(" kb\n"), std::string::npos) << out;
}

// A model command list is a run of groups: a count, then that many triples of s, t and vertex
// index. A positive count is a triangle strip, a negative one a fan, and 0 ends the list. No
// result is compared here; the test passes if the calls return from every broken list.
TEST_F(OpenGLScreen, BrokenModelCommandListsEndWhereTheyGoWrong) {
  md2_vertex_t vertices[3] = {{0, 0, 0, 0, 1, 0}, {10, 0, 0, 0, 1, 0}, {0, 10, 0, 0, 1, 0}};
  const md2_frame_t frame = {"frame", vertices};
  const gltransform_t pos = {0, 0, 0, 0, 0, 1, 1, 1, 90, 90, 0, 0};
  const float zero = 0.0f;
  INT32 z;
  // Texture coordinates are floats stored in the integer list, so the bits of 0.0f are copied, not
  // its value converted.
  std::memcpy(&z, &zero, 4);
  struct Case {
    const char *what;
    std::vector<INT32> commands;
  };
  // In the first case a count of 3 calls for nine more values but six follow. Vertices 7 and -1 do
  // not exist in a frame of three. INT_MIN has no positive counterpart in 32 bits, so negating it
  // for a fan would overflow. The last list has a complete run but no closing 0.
  const std::vector<Case> cases = {
      {"a run longer than the list", {3, z, z, 0, z, z, 1}},
      {"a vertex past the frame", {3, z, z, 0, z, z, 1, z, z, 7, 0}},
      {"the smallest count", {INT_MIN, z, z, 0}},
      {"a negative vertex", {-3, z, z, -1, z, z, 1, z, z, 2, 0}},
      {"no end marker", {3, z, z, 0, z, z, 1, z, z, 2}},
  };
  const UINT8 colour[4] = {255, 255, 255, 128};
  for (const Case &c : cases) {
    // The list's length and the vertex count of 3 go along with the data; they are the limits the
    // lists break. The same frame serves as current and next.
    hwdriver.DrawMD2i(c.commands.data(), static_cast<INT32>(c.commands.size()), &frame, 3, 4, 2, &frame, &pos, 1.0f,
                      0, colour);
    hwdriver.DrawMD2(c.commands.data(), static_cast<INT32>(c.commands.size()), &frame, 3, &pos, 1.0f);
  }
  // Puts the default transform back, since the driver's state carries over into later tests.
  hwdriver.SetTransform(nullptr);
}

TEST_F(OpenGLScreen, PicturesOfUnknownFormatAreRefused) {
  Bytes pixels(16 * 16 * 4, 200);
  glmipmap_t m{};
  m.width = m.height = 16;
  m.data = pixels.data();
  for (INT32 format : {0, 1, 3, 7, 15}) {
    m.format = format;
    hwdriver.SetTexture(&m);
    // A downloaded value of 0 means the driver made no texture for the picture.
    EXPECT_EQ(m.downloaded, 0u) << "format " << format;
  }
  m.format = GLFMT_RGBA;
  hwdriver.SetTexture(&m);
  EXPECT_NE(m.downloaded, 0u);
  // This call takes no argument and yet resets m, so the driver keeps a pointer to a picture it
  // has accepted. The cache must be cleared before m goes out of scope.
  hwdriver.ClearMipMapCache();
  EXPECT_EQ(m.downloaded, 0u);
}

TEST_F(OpenGLScreen, ReadRectKeepsToTheRowsItIsGiven) {
  V_DrawFill(0, 0, 320, 200, 112);
  // 5-6-5 pixels into rows with room to spare: the spare bytes stay.
  const INT32 w = 7, h = 3, rowbytes = w * 2 + 6;
  Bytes dst(static_cast<size_t>(rowbytes) * h, 0xAB);
  hwdriver.ReadRect(0, 0, w, h, rowbytes, dst.data());
  for (INT32 row = 0; row < h; row++) {
    for (INT32 b = w * 2; b < rowbytes; b++) EXPECT_EQ(dst[row * rowbytes + b], 0xAB) << row << "," << b;
    UINT16 pixel;
    // Copied because the byte buffer is not a UINT16 object and reading it through a cast pointer
    // would break the aliasing rules.
    std::memcpy(&pixel, &dst[row * rowbytes], 2);
    const RGBA_t c = Palette(112);
    // Red is the top five bits of a 5-6-5 pixel, so the palette's 8-bit red drops its low three:
    // 200 would become 25.
    EXPECT_EQ(pixel >> 11, c.red >> 3);
  }
}

// Last: it changes the window's size.
TEST_F(OpenGLScreen, AScreenshotOfAnOddWidthWritesWholeRows) {
  // A row of 1366 RGB pixels takes 4098 bytes, which is not a multiple of 4. OpenGL's default pack
  // alignment would pad it to 4100, while the PNG rows are read back tightly packed.
  ASSERT_NE(OglSdlSurface(1366, 768, false), nullptr);
  vid.width = 1366;
  vid.height = 768;
  // The new size goes into vid first, then the values derived from it are recalculated and the
  // palette is set again before drawing.
  SCR_Recalc();
  V_SetPalette(0);
  V_DrawFill(0, 0, 320, 200, 112);
  const std::string path = scratch::Dir() + "/wide.png";
  ASSERT_TRUE(HWR_Screenshot(path.c_str()));
  RgbPicture shot;
  ASSERT_TRUE(ReadRgbPng(path, &shot));
  EXPECT_EQ(shot.width, 1366);
  EXPECT_EQ(shot.height, 768);
  const RGBA_t c = Palette(112);
  // The start of the final three bytes, the bottom right pixel. With one colour over the whole
  // screen, the first and last pixels must both match it.
  const size_t last = shot.rgb.size() - 3;
  EXPECT_TRUE(Near({shot.rgb[last], shot.rgb[last + 1], shot.rgb[last + 2]}, c));
  EXPECT_TRUE(Near({shot.rgb[0], shot.rgb[1], shot.rgb[2]}, c));
}

}  // namespace
