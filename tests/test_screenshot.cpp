// Screenshots and movies: free file names, PNG screenshots read back with
// libpng, GIF movies read back with a small decoder, and the chunk sequence
// of animated PNGs.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_event.h"
#include "d_net.h"
#include "gif_decode.h"
#include "i_system.h"
#include "m_anigif.h"
#include "m_screenshot.h"
#include "video_fixture.h"

namespace {

using namespace videotest;

using consolecapture::Capture;

// Writes one byte so that the name exists on disk; the free-name search is meant to see the file,
// not its contents.
void Touch(const std::filesystem::path &p) { std::ofstream(p).put('x'); }

// Fixture for the tests below: a 320x200 software screen, with screenshots and movies sent to the
// test's own folder dir_, where Path() finds them again.
class Shots : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    SetScreen(320, 200);
    LoadPalette("PLAYPAL");
    // The folder setting goes with the CUSTOM option, so both are set; the tests then look for the
    // written files under dir_.
    CV_Set(&cv_screenshot_option, "CUSTOM");
    CV_Set(&cv_screenshot_folder, dir_.c_str());
    moviemode = MM_OFF;
  }
  void TearDown() override {
    // A test that ends early at a failed ASSERT can leave a movie running. It is stopped before
    // the base fixture is torn down, so that the next test does not start with it open.
    if (moviemode) M_StopMovie();
    VideoTest::TearDown();
  }
  // A screen with some structure: diagonal bands and a box.
  void Draw(int shift) {
    // Each band of equal colour is 7 pixels wide, and a new shift moves the bands. At 320x200 with
    // shift 99 the highest value is (319 + 199 + 99) / 7 = 88, so a pixel set to 250 by a test
    // differs from every drawn one.
    for (INT32 y = 0; y < vid.height; y++)
      for (INT32 x = 0; x < vid.width; x++) Pixel(x, y) = static_cast<UINT8>((x + y + shift) / 7);
  }
  std::string Path(const char *name) const { return (dir_ / name).string(); }
};

// Process-wide set-up, run before the first test: memory and the command system come up first,
// then the settings are registered, so that the fixture's CV_Set calls have registered variables
// to change.
class ShotsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Z_Init();
    COM_Init();
    for (consvar_t *v : {&cv_screenshot_option, &cv_screenshot_folder, &cv_moviemode, &cv_zlib_level,
                         &cv_zlib_memory, &cv_zlib_strategy, &cv_zlib_window_bits, &cv_zlib_levela, &cv_zlib_memorya,
                         &cv_zlib_strategya, &cv_zlib_window_bitsa, &cv_apng_delay, &cv_gif_optimize,
                         &cv_gif_downscale})
      CV_RegisterVar(v);
  }
};
// The initialiser runs before main, in time for the test run to pick the environment up.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const auto *const env = ::testing::AddGlobalTestEnvironment(new ShotsEnvironment);

// ---- Free names.

TEST_F(Shots, TheFirstFreeNameFollowsTheNumbersInUse) {
  EXPECT_STREQ(Newsnapshotfile(dir_.c_str(), "png"), "qvr20000.png");
  for (const char *n : {"qvr20000.png", "qvr20001.png", "qvr20002.png", "qvr20003.png", "qvr20004.png"})
    Touch(dir_ / n);
  // With 0000 to 0004 in use the next name is 0005. The name comes back without its folder.
  EXPECT_STREQ(Newsnapshotfile(dir_.c_str(), "png"), "qvr20005.png");
  // Numbers are counted per extension: the five PNG files do not use up any GIF name.
  EXPECT_STREQ(Newsnapshotfile(dir_.c_str(), "gif"), "qvr20000.gif");
}

TEST_F(Shots, AllNamesTakenIsReported) {
  char name[24];
  // Fills every four-digit number, 0000 to 9999. fopen is used rather than Touch so that a file
  // that cannot be created stops the test here, instead of leaving a gap that would count as a
  // free name.
  for (int i = 0; i < 10000; i++) {
    std::snprintf(name, sizeof name, "qvr2%04d.png", i);
    std::FILE *f = std::fopen(Path(name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  // A full folder gives a null name, which callers must check before use; M_DoScreenShot turns it
  // into the message expected next.
  EXPECT_EQ(Newsnapshotfile(dir_.c_str(), "png"), nullptr);
  EXPECT_NE(Capture(M_DoScreenShot).find("Couldn't create screen shot (all 10000 slots used!) in " + dir_.string()),
            std::string::npos);
}

// ---- Screenshots.

struct DecodedPng {
  // What ReadPng found in a file. The pixels are the rows from top to bottom with no gap between
  // them: one byte a pixel for the 8-bit palette pictures here, three for RGB. The palette stays
  // empty when the file has none.
  int width = 0, height = 0, colortype = -1;
  std::vector<UINT8> pixels;
  std::vector<png_color> palette;
  std::vector<std::pair<std::string, std::string>> texts;
};

// Reads a whole PNG through libpng without any conversion, so the tests compare the stored bytes
// themselves. Gives false when the file does not open or libpng reports an error; out may then be
// partly filled.
bool ReadPng(const std::string &path, DecodedPng &out) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this point, so it must be set before the first read
  // call. The error path frees the reader and closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.colortype = png_get_color_type(png, info);
  png_colorp pal;
  int n = 0;
  // The palette belongs to info, so its entries are copied before the reader is destroyed; the
  // texts below are copied for the same reason.
  if (png_get_PLTE(png, info, &pal, &n)) out.palette.assign(pal, pal + n);
  const size_t rowbytes = png_get_rowbytes(png, info);
  out.pixels.resize(rowbytes * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; y++) png_read_row(png, out.pixels.data() + rowbytes * static_cast<size_t>(y), nullptr);
  // Reading on to the end also collects text chunks that stand after the picture data, so the
  // texts are asked for only afterwards.
  png_read_end(png, info);
  png_textp texts;
  const int count = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < count; i++) out.texts.emplace_back(texts[i].key, texts[i].text);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

TEST_F(Shots, AScreenshotHoldsTheScreenThePaletteAndTheTexts) {
  Draw(0);
  const std::string out = Capture([] {
    // M_ScreenShot only raises the request flag; M_DoScreenShot writes the picture and clears the
    // flag.
    M_ScreenShot();
    EXPECT_EQ(takescreenshot, 1);
    M_DoScreenShot();
  });
  EXPECT_EQ(takescreenshot, 0);
  EXPECT_NE(out.find("screen shot qvr20000.png saved in " + dir_.string()), std::string::npos) << out;

  DecodedPng png;
  ASSERT_TRUE(ReadPng(Path("qvr20000.png"), png));
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  EXPECT_EQ(png.colortype, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(png.palette.size(), 256u);
  // The test palette rises in red and falls in green, so swapped channels or shifted entries would
  // show.
  for (int i : {0, 7, 255}) {
    EXPECT_EQ(png.palette[static_cast<size_t>(i)].red, i);
    EXPECT_EQ(png.palette[static_cast<size_t>(i)].green, 255 - i);
  }
  ASSERT_EQ(png.pixels.size(), 320u * 200u);
  EXPECT_EQ(std::memcmp(png.pixels.data(), screens[0], png.pixels.size()), 0);

  std::vector<std::string> keys;
  std::map<std::string, std::string> values;
  // The vector keeps the order of the texts in the file, which is checked as a whole; the map is
  // for looking up single values.
  for (const auto &[k, v] : png.texts) {
    keys.push_back(k);
    values[k] = v;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Title", "Author", "Description", "Playername", "Mapnum", "Mapname",
                                            "Location", "Interface", "Revision", "Build Date", "Build Time"}));
  EXPECT_EQ(values["Description"], "QVR2 Screenshot");
  EXPECT_EQ(values["Mapnum"], "Unknown");  // not in a level
  EXPECT_EQ(values["Interface"], "SDL");
  // rfind with position 0 only matches at the start, so this checks the prefix and leaves the
  // version open.
  EXPECT_EQ(values["Title"].rfind("QVR2 v", 0), 0u);
}

TEST_F(Shots, NoRendererOrAnUnwritableFolderKeepsTheGameRunning) {
  rendermode = render_none;
  EXPECT_NE(Capture(M_DoScreenShot).find("Can't take a screenshot without a render system"), std::string::npos);
  EXPECT_NE(Capture(M_StartMovie).find("Can't make a movie without a render system"), std::string::npos);
  EXPECT_EQ(moviemode, MM_OFF);

  rendermode = render_soft;
  // This folder is never created, so a free name is found but the file cannot be opened.
  CV_Set(&cv_screenshot_folder, (dir_ / "missing").c_str());
  EXPECT_NE(Capture(M_DoScreenShot).find("Couldn't create screen shot qvr20000.png in "), std::string::npos);
}

TEST_F(Shots, AFullDiskLeavesNoPartialFile) {
  // Noise does not compress, so the picture is far larger than the limit.
  std::vector<UINT8> rows(64 * 64);
  for (size_t i = 0; i < rows.size(); i++) rows[i] = static_cast<UINT8>((i * 2654435761u) >> 13);
  const UINT8 palette[768] = {};
  const std::string path = Path("full.png");

  // A file size limit makes writes fail the way a full disk does.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ would end the process by default; when it is ignored, a write past the limit fails
  // with an error that M_SavePNG can report.
  const auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays, since an ordinary process could not
  // raise it again afterwards.
  const rlimit small{512, old.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = M_SavePNG(path.c_str(), rows.data(), 64, 64, palette);
  // The limit is lifted before the checks, so that it cannot cut off a test log written to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldhandler);

  EXPECT_FALSE(saved);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Shots, TrueColourRowsWithoutAPalette) {
  std::vector<UINT8> rows(4 * 3 * 3);
  // 9 is odd, so the 36 values all differ even after wrapping at 256, and any swapped or lost byte
  // shows.
  for (size_t i = 0; i < rows.size(); i++) rows[i] = static_cast<UINT8>(i * 9);
  // A null palette selects RGB rows: 4 pixels by 3 rows at 3 bytes each.
  ASSERT_TRUE(M_SavePNG(Path("rgb.png").c_str(), rows.data(), 4, 3, nullptr));
  DecodedPng png;
  ASSERT_TRUE(ReadPng(Path("rgb.png"), png));
  EXPECT_EQ(png.colortype, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(png.pixels, rows);
}

// ---- GIF movies.

TEST_F(Shots, AGifMovieReplaysItsFirstAndLastFrames) {
  CV_Set(&cv_moviemode, "GIF");
  CV_Set(&cv_gif_downscale, "Off");
  Draw(0);
  EXPECT_NE(Capture(M_StartMovie).find("Movie mode enabled (GIF).\n"), std::string::npos);
  ASSERT_EQ(moviemode, MM_GIF);
  // Copied now, because the later drawing overwrites screens[0].
  const std::vector<UINT8> first(screens[0], screens[0] + 320 * 200);
  GIF_frame();
  for (int shift = 1; shift <= 3; shift++) {
    // Changes (10,20), (20,20) and (30,20) in turn, one for each of frames 1 to 3; the rectangle
    // of frame 2 is checked below.
    Pixel(10 * shift, 20) = 250;  // small changes
    GIF_frame();
  }
  Draw(99);  // a whole new screen
  GIF_frame();
  const std::vector<UINT8> last(screens[0], screens[0] + 320 * 200);
  GIF_frame();  // unchanged
  EXPECT_NE(Capture(M_StopMovie).find("Animated gif closed; wrote 6 frames\nMovie mode disabled.\n"),
            std::string::npos);
  EXPECT_EQ(moviemode, MM_OFF);

  giftest::Gif gif;
  std::string error;
  ASSERT_TRUE(giftest::DecodeGif(Path("qvr20000.gif"), gif, error)) << error;
  EXPECT_EQ(gif.width, 320);
  EXPECT_EQ(gif.height, 200);
  EXPECT_TRUE(gif.loops);
  ASSERT_EQ(gif.colours.size(), 768u);
  // The colours as the screen shows them (through gamma).
  EXPECT_EQ(gif.colours[3 * 9], pLocalPalette[9].red);
  EXPECT_EQ(gif.colours[3 * 9 + 1], pLocalPalette[9].green);
  // Neighbouring entries must differ, or the two checks above could pass with the wrong entry.
  EXPECT_NE(gif.colours[3 * 9], gif.colours[3 * 10]);
  // Frame 0 is the first screen, 1 to 3 the single pixels, 4 the redrawn screen and 5 the
  // unchanged one.
  ASSERT_EQ(gif.frames.size(), 6u);
  EXPECT_EQ(gif.frames[0].canvas, first);
  EXPECT_EQ(gif.frames[4].canvas, last);
  // A changed pixel is all a frame holds; an unchanged frame is one pixel at
  // the corner.
  EXPECT_EQ((std::vector<int>{gif.frames[2].left, gif.frames[2].top, gif.frames[2].width, gif.frames[2].height}),
            (std::vector<int>{20, 20, 1, 1}));
  EXPECT_EQ((std::vector<int>{gif.frames[5].left, gif.frames[5].top, gif.frames[5].width, gif.frames[5].height}),
            (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(gif.frames[5].canvas, last);
  // The full frames of diagonal bands need the widest codes and a table reset.
  EXPECT_EQ(gif.maxcodesize, 12);
  EXPECT_GT(gif.clearsmidstream, 0);
}

TEST_F(Shots, DownscaledGifFramesAreCutToWholeSteps) {
  SetScreen(640, 400);
  ASSERT_EQ(vid.dupx, 2);
  CV_Set(&cv_gif_downscale, "On");
  // Opened directly, not through M_StartMovie, so moviemode stays off and TearDown will not close
  // the file; the test has to.
  ASSERT_TRUE(GIF_open(Path("small.gif").c_str()));
  GIF_frame();
  Pixel(639, 5) = 77;
  GIF_frame();
  ASSERT_TRUE(GIF_close());
  giftest::Gif gif;
  std::string error;
  ASSERT_TRUE(giftest::DecodeGif(Path("small.gif"), gif, error)) << error;
  EXPECT_EQ(gif.width, 320);
  EXPECT_EQ(gif.height, 200);
  ASSERT_EQ(gif.frames.size(), 2u);
  // Screen positions are halved and rounded down: (639, 5) becomes (319, 2), the last column of
  // the small picture.
  const giftest::GifImage &f = gif.frames[1];
  EXPECT_EQ((std::vector<int>{f.left, f.top, f.width, f.height}), (std::vector<int>{319, 2, 1, 1}));
}

TEST_F(Shots, GifsAreOnlyForTheSoftwareScreen) {
  rendermode = render_opengl;
  EXPECT_FALSE(GIF_open(Path("gl.gif").c_str()));
  // Nothing was opened, so closing gives false and a frame gives 0 instead of failing.
  EXPECT_FALSE(GIF_close());
  EXPECT_EQ(GIF_frame(), 0u);
}

// ---- Animated PNG movies.

struct Chunk {
  std::string type;
  std::vector<UINT8> data;
};

// Splits a PNG into its chunks without libpng, which hides their order. A wrong signature gives an
// empty list, and a chunk cut short ends the walk. Checksums are not checked.
std::vector<Chunk> Chunks(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<UINT8> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<Chunk> out;
  if (d.size() < 8 || std::memcmp(d.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return out;
  // A chunk takes 12 bytes besides its data: length, type and checksum. The 13 data bytes of IHDR,
  // for example, move p from 8 to 33.
  for (size_t p = 8; p + 12 <= d.size();) {
    const size_t len = (size_t{d[p]} << 24) | (size_t{d[p + 1]} << 16) | (size_t{d[p + 2]} << 8) | d[p + 3];
    if (p + 12 + len > d.size()) break;
    out.push_back({std::string(d.begin() + static_cast<long>(p) + 4, d.begin() + static_cast<long>(p) + 8),
                   std::vector<UINT8>(d.begin() + static_cast<long>(p) + 8,
                                      d.begin() + static_cast<long>(p + 8 + len))});
    p += 12 + len;
  }
  return out;
}

// Reads four bytes, highest first: 0, 0, 1, 64 gives 320. There is no bounds check, so the caller
// must know that the chunk holds at + 4 bytes.
UINT32 BE32(const std::vector<UINT8> &d, size_t at) {
  return (UINT32{d[at]} << 24) | (UINT32{d[at + 1]} << 16) | (UINT32{d[at + 2]} << 8) | d[at + 3];
}

TEST_F(Shots, AnAnimatedPngHasItsChunksInOrderAndTheFinalFrameCount) {
  CV_Set(&cv_moviemode, "aPNG");
  Draw(0);
  EXPECT_NE(Capture(M_StartMovie).find("Movie mode enabled (aPNG).\n"), std::string::npos);
  ASSERT_EQ(moviemode, MM_APNG);
  for (int i = 0; i < 3; i++) {
    Draw(i * 5);
    // One frame per tic: wait for the clock to move on.
    const tic_t start = I_GetTime();
    while (I_GetTime() == start) I_Sleep();
    M_SaveFrame();
  }
  EXPECT_NE(Capture(M_StopMovie).find("aPNG closed; wrote 3 frames\n"), std::string::npos);

  const std::vector<Chunk> chunks = Chunks(Path("qvr20000.png"));
  std::string order;
  for (const Chunk &c : chunks)
    if (c.type != "zTXt" && c.type != "tEXt") order += c.type + " ";
  EXPECT_EQ(order, "IHDR PLTE acTL fcTL IDAT fcTL fdAT fcTL fdAT IEND ");
  // fcTL and fdAT share one run of sequence numbers, while IDAT has none. In the order above, the
  // fcTL chunks must hold 0, 1 and 3 and the fdAT chunks 2 and 4.
  UINT32 seq = 0;
  for (const Chunk &c : chunks) {
    if (c.type == "acTL") {
      // This count stands ahead of the picture data although it is only known once the movie
      // stops.
      EXPECT_EQ(BE32(c.data, 0), 3u);  // frames
      EXPECT_EQ(BE32(c.data, 4), 0u);  // endless
    }
    if (c.type == "fcTL") {
      EXPECT_EQ(BE32(c.data, 0), seq++);
      EXPECT_EQ(BE32(c.data, 4), 320u);
      // Low bytes of the delay's numerator and denominator: 2/35 of a second.
      EXPECT_EQ(c.data[21], 2);   // "1/2x": two tics a frame
      EXPECT_EQ(c.data[23], 35);
    }
    if (c.type == "fdAT") {
      EXPECT_EQ(BE32(c.data, 0), seq++);
    }
  }
  // A plain PNG reader still sees the first frame.
  DecodedPng png;
  ASSERT_TRUE(ReadPng(Path("qvr20000.png"), png));
  EXPECT_EQ(png.width, 320);
}

TEST_F(Shots, StoppingAnAnimatedPngWithoutFramesWritesNoEnd) {
  CV_Set(&cv_moviemode, "aPNG");
  Capture(M_StartMovie);
  ASSERT_EQ(moviemode, MM_APNG);
  Capture(M_StopMovie);
  EXPECT_EQ(moviemode, MM_OFF);
  std::string order;
  // Text chunks are kept in the list here, so the checks search for single types instead of
  // comparing the whole order.
  for (const Chunk &c : Chunks(Path("qvr20000.png"))) order += c.type + " ";
  EXPECT_EQ(order.find("IEND"), std::string::npos) << order;
  EXPECT_NE(order.find("acTL"), std::string::npos) << order;
}

TEST_F(Shots, TheKeysTakeScreenshotsAndToggleMovies) {
  CV_Set(&cv_moviemode, "Screenshots");
  event_t f8{ev_keydown, 194, 0, 0}, f9{ev_keydown, 195, 0, 0}, up{ev_keyup, 194, 0, 0}, other{ev_keydown, 'a', 0, 0};
  EXPECT_TRUE(M_ScreenshotResponder(&f8));
  EXPECT_EQ(takescreenshot, 1);
  takescreenshot = 0;
  // A result of true means that the key was used; the release of the screenshot key and an
  // unrelated key are left to others.
  EXPECT_FALSE(M_ScreenshotResponder(&up));
  EXPECT_FALSE(M_ScreenshotResponder(&other));
  Capture([&] { EXPECT_TRUE(M_ScreenshotResponder(&f9)); });
  EXPECT_EQ(moviemode, MM_SCREENSHOT);
  // The same key stops the movie that it started.
  Capture([&] { EXPECT_TRUE(M_ScreenshotResponder(&f9)); });
  EXPECT_EQ(moviemode, MM_OFF);
}

}  // namespace
