// The base data set: the files the builder writes load through the
// engine's own lump reader, carry the digests start-up expects, hold every
// lump the engine asks for by name, in formats the engine can read, and
// come out byte for byte the same on every build.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include "console_capture.h"
#include "info.h"
#include "p_blockmap.h"
#include "qvr2_datadigests.h"
#include "sounds.h"
#include "w_wad.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Paths come from the build (the test environment variables are not
// relied on: a test run by hand has none).
fs::path dataDir() { return QVR2DATA_DIR; }

Bytes readFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

unsigned u16(const Bytes &b, size_t at) { return b[at] | (b[at + 1] << 8); }
int s16(const Bytes &b, size_t at) { return static_cast<std::int16_t>(u16(b, at)); }
std::uint32_t u32(const Bytes &b, size_t at) { return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16); }
std::string name8(const Bytes &b, size_t at) {
  std::string s(reinterpret_cast<const char *>(&b[at]), 8);
  s.resize(std::strlen(s.c_str()));
  return s;
}

// The data files loaded once for the whole suite, through W_InitMultipleFiles
// exactly as start-up loads them (definition and script lumps not run).
class DataSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    saved_ = wadloaders;
    wadloaders = {[](UINT16, UINT16) {}, [](UINT16, UINT16) {}};
    for (int i = 0; i < NUM_MAINDATAFILES; ++i) paths_.push_back((dataDir() / MAINDATAFILE_NAMES[i]).string());
    if (fs::exists(dataDir() / "music.dta")) paths_.push_back((dataDir() / "music.dta").string());
    std::vector<const char *> list;
    for (const std::string &p : paths_) list.push_back(p.c_str());
    list.push_back(nullptr);
    consolecapture::CaptureStderr([&] { loaded_ = W_InitMultipleFiles(list.data()); });
  }
  static void TearDownTestSuite() {
    W_Shutdown();
    wadloaders = saved_;
  }

  static Bytes lump(const char *name) {
    const lumpnum_t n = W_CheckNumForName(name);
    if (n == LUMPERROR) return {};
    Bytes b(W_LumpLength(n));
    W_ReadLump(n, b.data());
    return b;
  }
  static Bytes lumpAt(UINT16 wad, UINT16 index) {
    Bytes b(W_LumpLengthPwad(wad, index));
    if (!b.empty()) W_ReadLumpPwad(wad, index, b.data());
    return b;
  }
  static bool exists(const std::string &name) { return W_CheckNumForName(name.c_str()) != LUMPERROR; }

  // Indexes of the lumps strictly between two markers of one file.
  static std::vector<std::pair<UINT16, UINT16>> between(const char *start, const char *end) {
    std::vector<std::pair<UINT16, UINT16>> out;
    for (UINT16 w = 0; w < numwadfiles; ++w) {
      const UINT16 s = W_CheckNumForNamePwad(start, w, 0);
      if (s == LUMP_ABSENT) continue;
      const UINT16 e = W_CheckNumForNamePwad(end, w, s);
      for (UINT16 i = s + 1; i < e && e != LUMP_ABSENT; ++i) out.emplace_back(w, i);
    }
    return out;
  }

  static std::vector<std::string> paths_;
  static bool loaded_;
  static wadloaders_t saved_;
};

std::vector<std::string> DataSet::paths_;
bool DataSet::loaded_ = false;
wadloaders_t DataSet::saved_{};

std::string hex(const UINT8 d[16]) {
  std::string s;
  char buf[3];
  for (int i = 0; i < 16; ++i) std::snprintf(buf, sizeof buf, "%02x", d[i]), s += buf;
  return s;
}

TEST_F(DataSet, LoadsThroughTheLumpReaderWithTheDigestsStartUpExpects) {
  ASSERT_TRUE(loaded_);
  ASSERT_GE(numwadfiles, NUM_MAINDATAFILES);
  for (int i = 0; i < NUM_MAINDATAFILES; ++i) {
    SCOPED_TRACE(MAINDATAFILE_NAMES[i]);
    EXPECT_EQ(hex(wadfiles[i]->md5sum), MAINDATAFILE_MD5[i]);
    EXPECT_GT(wadfiles[i]->numlumps, 0);
  }
  if (numwadfiles > NUM_MAINDATAFILES) {
    EXPECT_EQ(W_VerifyNMUSlumps((dataDir() / "music.dta").c_str()), 1);
  }
}

// Every lump that start-up, the lump layer, the level loader, textures,
// colormaps and the translucency tables look up by name.
TEST_F(DataSet, HasEveryLumpTheEngineLoadsByName) {
  const char *names[] = {"PLAYPAL", "COLORMAP", "TRANS10", "TRANS20", "TRANS30", "TRANS40", "TRANS50",
                         "TRANS60", "TRANS70",  "TRANS80", "TRANS90", "TEXTURES", "ENDTEXT", "CONSBACK",
                         "M_PAUSE", "MISSING",  "F_SKY1",  "REDFLR",  "MAINCFG", "MAP01",   "MAP01D", "MAP99", "MAP99D",
                         "BRDR_T",  "BRDR_B",   "BRDR_L",  "BRDR_R",  "BRDR_TL", "BRDR_TR", "BRDR_BL",
                         "BRDR_BR", "MDWFLR01", "STTMINUS", "FWATER1"};
  for (const char *n : names) EXPECT_TRUE(exists(n)) << n;
  // The menus' pictures: the cursor, option and slot bars, titles, the
  // quit screen, the missing-emblem mark and the level pictures of the
  // listed levels with the stand-in of those without one.
  for (const char *n : {"M_CURSOR", "M_THERML", "M_THERMM", "M_THERMR", "M_THERMO", "M_SLIDEL", "M_SLIDEM",
                        "M_SLIDER", "M_SLIDEC", "M_LSLEFT", "M_LSCNTR", "M_LSRGHT", "M_PICKG", "M_PICKP",
                        "GAMEQUIT", "NEEDIT", "MAP01P", "BLANKLVL"})
    EXPECT_TRUE(exists(n)) << n;
  // The quit screen covers the whole 320 x 200 frame.
  const Bytes quit = lump("GAMEQUIT");
  ASSERT_GE(quit.size(), 4u);
  EXPECT_EQ(quit[0] | quit[1] << 8, 320);
  EXPECT_EQ(quit[2] | quit[3] << 8, 200);
  // The character-select portraits that the base definitions name.
  for (const char *n : {"CHRPELKO", "CHRRULTA", "CHRDROV"}) EXPECT_TRUE(exists(n)) << n;
  for (int d = 0; d <= 9; ++d) EXPECT_TRUE(exists("STTNUM" + std::to_string(d))) << d;
  char buf[32];
  for (int c = 33; c <= 126; ++c) {
    std::snprintf(buf, sizeof buf, "STCFN%03d", c);
    EXPECT_TRUE(exists(buf)) << buf;
    std::snprintf(buf, sizeof buf, "TNYFN%03d", c);
    EXPECT_TRUE(exists(buf)) << buf;
  }
  for (int c = 33; c <= 90; ++c) {
    std::snprintf(buf, sizeof buf, "LTFNT%03d", c);
    EXPECT_TRUE(exists(buf)) << buf;
    std::snprintf(buf, sizeof buf, "CRFNT%03d", c);
    EXPECT_TRUE(exists(buf)) << buf;
  }
  // No glyph for the space: the string drawers use the spacing mode's width.
  EXPECT_FALSE(exists("STCFN032"));
  // The story screens: the logo, the intro's scenes, the title, the
  // continue screen and the credits' pictures.
  std::vector<std::string> story = {"WAHH1", "WAHH2", "WAHH3", "WAHH4", "FEEDIN", "LOGOFAT1", "LOGOFAT2", "LOGOFAT3",
                                    "SGRASS2", "SGRASS3", "SGRASS4", "RUN1", "RUN2", "SPINOUT1", "SPINOUT2",
                                    "TITLESKY", "TTBANNER", "TTWING", "TTPELKO", "TTSWAVE1", "TTSWAVE2", "TTSWIP1",
                                    "TTSPREP1", "TTSPREP2", "CONT1", "CONT2", "CREDIT01"};
  for (int i = 1; i <= 3; ++i) story.push_back("BRITPOD" + std::to_string(i)), story.push_back("DARKPOD" + std::to_string(i));
  for (int i = 1; i <= 7; ++i) story.push_back("TTSPOP" + std::to_string(i));
  for (int i = 3; i <= 13; ++i) story.push_back((i < 10 ? "CREDIT0" : "CREDIT") + std::to_string(i));
  for (int i = 0; i < 16; ++i) story.push_back((i < 10 ? "TYRE0" : "TYRE") + std::to_string(i));
  for (int i = 0; i < 35; ++i) story.push_back((i < 10 ? "ROID000" : "ROID00") + std::to_string(i));
  for (const std::string &n : story) EXPECT_TRUE(exists(n)) << n;
  // The scene pictures the intro draws whole (320 x 200) or at half size
  // (640 x 400, the lone hero on the right narrower).
  const struct {
    const char *name;
    int width, height;
  } scenes[] = {{"INTRO1", 320, 200},   {"INTRO3", 320, 200},   {"INTRO4", 320, 200},   {"RADAR", 320, 200},
                {"INTRO6", 320, 200},   {"SGRASS1", 320, 200},  {"SGRASS5", 320, 200},  {"INTRO5", 320, 200},
                {"INTRO2", 640, 400},   {"DRAT", 640, 400},     {"WATCHING", 640, 400}, {"ZOOMING", 640, 400},
                {"REVENGE", 640, 400},  {"CONFRONT", 640, 400}, {"PELKODO1", 640, 400}, {"PELKODO2", 640, 400},
                {"INTRO7", 640, 400},   {"RULTASAD", 352, 400}, {"BRITPOD1", 320, 200}, {"DARKPOD3", 320, 200}};
  for (const auto &sc : scenes) {
    SCOPED_TRACE(sc.name);
    const Bytes pic = lump(sc.name);
    ASSERT_GE(pic.size(), 4u);
    EXPECT_EQ(pic[0] | pic[1] << 8, sc.width);
    EXPECT_EQ(pic[2] | pic[3] << 8, sc.height);
  }
  // The fade masks of the wipe types the screens use: numbered from 00
  // without gaps, each of one of the sizes the wipe reads.
  for (int type : {0, 99}) {
    SCOPED_TRACE(type);
    int frames = 0;
    char name[16];
    for (;; ++frames) {
      std::snprintf(name, sizeof name, "FADE%02d%02d", type, frames);
      if (!exists(name)) break;
      const size_t size = lump(name).size();
      EXPECT_TRUE(size == 4000 || size == 16000 || size == 64000 || size == 256000) << name << " " << size;
    }
    EXPECT_GE(frames, 2);
  }
}

// --- Palette and tables -----------------------------------------------------

struct Rgb {
  int r, g, b;
};

Rgb colour(const Bytes &pal, int i) { return {pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]}; }
int brightness(Rgb c) { return c.r + c.g + c.b; }

TEST_F(DataSet, PaletteKeepsTheFixedIndexesAndRampsTheEngineUses) {
  const Bytes pal = lump("PLAYPAL");
  ASSERT_EQ(pal.size() % 768, 0u);
  ASSERT_GE(pal.size() / 768, 5u) << "the base palette and the four flash palettes";
  EXPECT_EQ(brightness(colour(pal, 31)), 0) << "31 is black";
  // Text colours draw their glyphs in 3 (light) and 9 (shade) of a grey run.
  EXPECT_GT(brightness(colour(pal, 3)), brightness(colour(pal, 9)));
  // Ramps run light to dark: the player colour ramp and the grey run.
  struct RampCase {
    int first, count;
  };
  for (RampCase rc : {RampCase{0, 32}, RampCase{160, 16}, RampCase{226, 16}, RampCase{120, 24}}) {
    for (int i = rc.first + 1; i < rc.first + rc.count; ++i)
      EXPECT_LE(brightness(colour(pal, i)), brightness(colour(pal, i - 1))) << "index " << i;
  }
  // The transparent index is a colour of its own that no other entry has.
  const Rgb t = colour(pal, 247);
  for (int i = 0; i < 256; ++i) {
    if (i == 247) continue;
    const Rgb c = colour(pal, i);
    EXPECT_FALSE(c.r == t.r && c.g == t.g && c.b == t.b) << "index " << i;
  }
  // The flash palettes differ from the base palette.
  for (size_t p = 1; p < 5; ++p)
    EXPECT_FALSE(std::equal(pal.begin(), pal.begin() + 768, pal.begin() + 768 * p)) << "palette " << p;
}

TEST_F(DataSet, ColormapDarkensFromFullLightAndKeepsTheTransparentIndex) {
  const Bytes pal = lump("PLAYPAL");
  const Bytes cm = lump("COLORMAP");
  ASSERT_GE(cm.size(), 32u * 256);
  ASSERT_EQ(cm.size() % 256, 0u);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(cm[c], c) << "row 0 is full light";
    EXPECT_EQ(cm[31 * 256 + c] == 247, c == 247);
  }
  // Level k keeps about (32 - k)/32 of each colour: each entry roughly (the
  // nearest palette colour may be a neighbouring hue), the row on average
  // closely, and every row darker than the one before.
  long previous = -1;
  for (int row = 1; row < 32; ++row) {
    long sum = 0, want = 0;
    for (int c = 0; c < 256; ++c) {
      if (c == 247) continue;
      const int expected = brightness(colour(pal, c)) * (32 - row) / 32;
      const int got = brightness(colour(pal, cm[row * 256 + c]));
      EXPECT_NEAR(got, expected, 96) << "row " << row << " colour " << c;
      sum += got;
      want += expected;
    }
    EXPECT_NEAR(sum, want, want / 20 + 768) << "row " << row;
    if (previous >= 0) {
      EXPECT_LT(sum, previous) << "row " << row;
    }
    previous = sum;
  }
  EXPECT_LE(brightness(colour(pal, cm[31 * 256 + 0])), 3 * 16) << "white is nearly black at the darkest level";
}

TEST_F(DataSet, TranslucencyTablesBlendSourceOverDestinationInTenthSteps) {
  const Bytes pal = lump("PLAYPAL");
  const int white = 0, black = 31;
  int previous = -1;
  for (int n = 1; n <= 9; ++n) {
    const Bytes t = lump(("TRANS" + std::to_string(n * 10)).c_str());
    ASSERT_EQ(t.size(), 65536u) << n;
    // Source white over destination black keeps (10 - n)/10 of the white.
    const int got = brightness(colour(pal, t[white * 256 + black]));
    const int want = 3 * 255 * (10 - n) / 10;
    EXPECT_NEAR(got, want, 60) << "TRANS" << n * 10;
    if (previous >= 0) {
      EXPECT_LT(got, previous) << "more translucent tables keep less of the source";
    }
    previous = got;
    // Blending a colour with itself gives that colour back.
    for (int c : {0, 31, 100, 160, 226}) {
      const Rgb a = colour(pal, c), b = colour(pal, t[c * 256 + c]);
      EXPECT_EQ(brightness(a), brightness(b)) << "TRANS" << n * 10 << " colour " << c;
    }
  }
}

// --- Pictures ---------------------------------------------------------------

// Checks a column-post picture: offsets inside the lump, every column ended
// by 0xFF, posts inside the picture (relative top deltas resolved), and no
// transparent-index pixels. Returns a message, empty when sound.
std::string patchProblem(const Bytes &p) {
  if (p.size() < 8) return "shorter than its header";
  const int w = s16(p, 0), h = s16(p, 2);
  if (w <= 0 || h <= 0) return "no size";
  if (p.size() < 8 + 4 * static_cast<size_t>(w)) return "column table cut short";
  for (int x = 0; x < w; ++x) {
    size_t at = u32(p, 8 + 4 * static_cast<size_t>(x));
    int prevTop = -1;
    for (;;) {
      if (at >= p.size()) return "column " + std::to_string(x) + " runs off the lump";
      if (p[at] == 0xFF) break;
      if (at + 2 >= p.size()) return "post header cut short";
      const int delta = p[at], len = p[at + 1];
      const int top = delta <= prevTop ? prevTop + delta : delta;
      prevTop = top;
      if (top + len > h) return "post below the picture in column " + std::to_string(x);
      if (at + 4 + static_cast<size_t>(len) > p.size()) return "post pixels cut short";
      for (int k = 0; k < len; ++k)
        if (p[at + 3 + static_cast<size_t>(k)] == 247) return "transparent index drawn";
      at += 4 + static_cast<size_t>(len);
    }
  }
  return {};
}

TEST_F(DataSet, EveryPictureIsAWellFormedPatch) {
  std::vector<std::string> names = {"CONSBACK", "M_PAUSE", "MISSING", "STTMINUS", "BRDR_T", "BRDR_BR"};
  char buf[32];
  for (int c = 33; c <= 126; ++c) std::snprintf(buf, sizeof buf, "STCFN%03d", c), names.push_back(buf);
  for (int c = 33; c <= 90; ++c) std::snprintf(buf, sizeof buf, "LTFNT%03d", c), names.push_back(buf);
  for (int d = 0; d <= 9; ++d) names.push_back("STTNUM" + std::to_string(d));
  for (const std::string &n : names) EXPECT_EQ(patchProblem(lump(n.c_str())), "") << n;
  const auto walls = between("P_START", "P_END");
  EXPECT_FALSE(walls.empty());
  for (auto [w, i] : walls) EXPECT_EQ(patchProblem(lumpAt(w, i)), "") << W_CheckNameForNumPwad(w, i);

  // The console background covers the whole 320 x 200 frame.
  const Bytes back = lump("CONSBACK");
  EXPECT_EQ(s16(back, 0), 320);
  EXPECT_EQ(s16(back, 2), 200);
  // Tall numbers share one cell width, which the number drawers step by.
  const int cell = s16(lump("STTNUM0"), 0);
  for (int d = 1; d <= 9; ++d) EXPECT_EQ(s16(lump(("STTNUM" + std::to_string(d)).c_str()), 0), cell) << d;
}

// Sprites are gathered from the lumps between S_START and S_END of each
// file, read by name as the sprite loader reads them: four letters, a frame
// letter and a rotation digit, and optionally a second frame and rotation
// served by the same picture mirrored.
TEST_F(DataSet, EveryStateFrameHasItsSpritePicturesInEveryRotation) {
  // sprite -> frame -> bit r set when rotation r (0..8) has a picture.
  std::map<std::string, std::map<int, unsigned>> found;
  const auto lumps = between("S_START", "S_END");
  ASSERT_FALSE(lumps.empty());
  for (auto [w, i] : lumps) {
    const std::string name = wadfiles[w]->lumpinfo[i].name;
    SCOPED_TRACE(name);
    ASSERT_TRUE(name.size() == 6 || name.size() == 8);
    const Bytes data = lumpAt(w, i);
    EXPECT_GT(data.size(), 8u) << "the sprite loader skips lumps of 8 bytes or less";
    EXPECT_EQ(patchProblem(data), "");
    for (size_t at = 4; at < name.size(); at += 2) {
      const int frame = name[at] - 'A', rot = name[at + 1] - '0';
      ASSERT_TRUE(frame >= 0 && frame < 64 && rot >= 0 && rot <= 8);
      found[name.substr(0, 4)][frame] |= 1u << rot;
    }
  }
  // Every frame up to a sprite's last one needs pictures (a gap stops
  // start-up), with either rotation 0 or all of 1..8 as the table says.
  for (const auto &[sprite, frames] : found) {
    SCOPED_TRACE(sprite);
    const int last = frames.rbegin()->first;
    for (int f = 0; f <= last; ++f) {
      ASSERT_TRUE(frames.count(f)) << "frame " << f << " missing";
      const unsigned rots = frames.at(f);
      EXPECT_TRUE(rots == 1u || rots == 0x1FEu) << "frame " << f << " rotations " << std::hex << rots;
    }
  }
  // Every state that shows a picture finds it, in the rotations its
  // sprite is declared with.
  for (int st = 0; st < S_FIRSTFREESLOT; ++st) {
    const spritenum_t spr = states[st].sprite;
    if (spr == SPR_NULL) continue;
    const std::string sprite = sprnames[spr];
    const int frame = static_cast<int>(states[st].frame & FF_FRAMEMASK);
    SCOPED_TRACE(std::string(STATE_LIST[st]) + " " + sprite + " frame " + std::to_string(frame));
    ASSERT_TRUE(found.count(sprite) && found[sprite].count(frame));
    EXPECT_EQ(found[sprite][frame], sprrotations[spr] ? 0x1FEu : 1u);
  }
}

// Every named row of the sound table (the built-in rows before and after the
// run-time slots) has a sound lump the backend converts itself (format 3)
// with the count of samples it holds. Each one is audible yet keeps the same
// headroom: no sample strays more than 40 of 127 from silence (128), so the
// three or four voices of a busy moment (a charging spin dash over the
// rings) sum below full scale instead of clipping.
TEST_F(DataSet, EverySoundRowHasAPlayableLump) {
  constexpr int PEAK = 40;
  std::vector<int> rows;
  for (int i = 1; i < sfx_freeslot0; ++i) rows.push_back(i);
  for (int i = sfx_lastfreeslot + 1; i < NUMSFX; ++i) rows.push_back(i);
  ASSERT_STREQ(S_sfx[sfx_lvpass].name, "lvpass");
  for (const int i : rows) {
    if (!S_sfx[i].name) continue;
    std::string name = "DS" + std::string(S_sfx[i].name);
    SCOPED_TRACE(name);
    const Bytes b = lump(name.c_str());
    ASSERT_GE(b.size(), 8u);
    EXPECT_EQ(u16(b, 0), 3u);
    EXPECT_GT(u16(b, 2), 0u);
    EXPECT_GT(u32(b, 4), 0u);
    EXPECT_EQ(b.size(), 8u + u32(b, 4));
    int peak = 0;
    for (size_t k = 8; k < b.size(); ++k) peak = std::max(peak, std::abs(b[k] - 128));
    EXPECT_LE(peak, PEAK);
    EXPECT_GE(peak, PEAK / 2) << "too quiet to hear over the others";
  }
}

// Every song the game names by itself has a digital song lump, and the
// mixer takes each one from memory as a module with the dummy audio
// driver, which is all a headless machine has.
TEST_F(DataSet, EveryNamedSongLoadsInTheMixerFromMemory) {
  ASSERT_TRUE(fs::exists(dataDir() / "music.dta"));
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048), 0) << Mix_GetError();
  std::vector<std::string> songs = {"map01m"};
  for (int i = mus_titles; i < NUMMUSIC; ++i) songs.push_back(S_music[i].name);
  for (const std::string &song : songs) {
    SCOPED_TRACE(song);
    Bytes b = lump(("O_" + song).c_str());
    ASSERT_FALSE(b.empty());
    SDL_RWops *rw = SDL_RWFromMem(b.data(), static_cast<int>(b.size()));
    Mix_Music *m = Mix_LoadMUS_RW(rw);
    EXPECT_NE(m, nullptr) << Mix_GetError();
    if (m) {
      EXPECT_EQ(Mix_GetMusicType(m), MUS_MOD);
      Mix_FreeMusic(m);
    }
    SDL_RWclose(rw);
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST_F(DataSet, FlatsAreRawSquaresOfTheSizeTheDrawersExpect) {
  const auto flats = between("F_START", "F_END");
  ASSERT_FALSE(flats.empty());
  // 64 x 64, and the renderer's proving ground's 32, 128 and 256.
  for (auto [w, i] : flats) {
    const size_t length = W_LumpLengthPwad(w, i);
    EXPECT_TRUE(length == 1024u || length == 4096u || length == 16384u || length == 65536u)
        << W_CheckNameForNumPwad(w, i) << " is " << length << " bytes";
  }
}

// The TEXTURES text as the texture loader reads it: tokens with ',', '{'
// and '}' on their own.
std::map<std::string, std::vector<std::string>> parseTextures(const std::string &text) {
  std::vector<std::string> t;
  std::string cur;
  bool comment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (comment) {
      comment = c != '\n';
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      comment = true;
      continue;
    }
    if (c == ',' || c == '{' || c == '}' || std::isspace(static_cast<unsigned char>(c))) {
      if (!cur.empty()) t.push_back(cur), cur.clear();
      if (!std::isspace(static_cast<unsigned char>(c))) t.emplace_back(1, c);
    } else {
      cur += c;
    }
  }
  std::map<std::string, std::vector<std::string>> out;
  for (size_t i = 0; i + 6 < t.size();) {
    EXPECT_EQ(t[i], "WALLTEXTURE");
    const std::string name = t[i + 1];
    i += 7;  // name , w , h {
    while (i < t.size() && t[i] != "}") {
      out[name].push_back(t[i + 1]);
      i += 6;  // PATCH name , x , y
    }
    ++i;
  }
  return out;
}

TEST_F(DataSet, TexturesComposeExistingPatchesAndIncludeTheFallbackAndSky) {
  const Bytes text = lump("TEXTURES");
  const auto textures = parseTextures(std::string(text.begin(), text.end()));
  EXPECT_TRUE(textures.count("REDWALL")) << "the texture a missing name falls back to";
  EXPECT_TRUE(textures.count("SKY1")) << "the sky of a level header's default sky number";
  for (const auto &[name, patches] : textures) {
    EXPECT_FALSE(patches.empty()) << name;
    for (const std::string &p : patches) EXPECT_TRUE(exists(p)) << name << " uses " << p;
  }
}

TEST_F(DataSet, EndTextIsAFullTextScreen) { EXPECT_EQ(lump("ENDTEXT").size(), 80u * 25 * 2); }

// --- Levels -----------------------------------------------------------------

struct MapLump {
  const char *name;
  size_t record;
};
constexpr MapLump MAP_LUMPS[10] = {{"THINGS", 10}, {"LINEDEFS", 14}, {"SIDEDEFS", 30}, {"VERTEXES", 4},
                                   {"SEGS", 12},   {"SSECTORS", 4},  {"NODES", 28},    {"SECTORS", 26},
                                   {"REJECT", 1},  {"BLOCKMAP", 2}};

// The levels of the set: the game's first, the arena and the geometry
// proving ground.
constexpr const char *LEVELS[] = {"MAP01", "MAP92", "MAP99"};

class DataSetLevel : public DataSet, public ::testing::WithParamInterface<const char *> {};

TEST_P(DataSetLevel, HasItsLumpsInOrderWithConsistentRecords) {
  const lumpnum_t marker = W_CheckNumForName(GetParam());
  ASSERT_NE(marker, LUMPERROR);
  std::vector<Bytes> l;
  for (int i = 0; i < 10; ++i) {
    const lumpnum_t n = marker + 1 + i;
    ASSERT_STREQ(W_CheckNameForNum(n), MAP_LUMPS[i].name);
    Bytes b(W_LumpLength(n));
    if (!b.empty()) W_ReadLump(n, b.data());
    EXPECT_EQ(b.size() % MAP_LUMPS[i].record, 0u) << MAP_LUMPS[i].name;
    l.push_back(std::move(b));
  }
  const Bytes &things = l[0], &lines = l[1], &sides = l[2], &verts = l[3], &segs = l[4], &subs = l[5],
              &nodes = l[6], &sectors = l[7], &reject = l[8], &blockmap = l[9];
  const size_t numverts = verts.size() / 4, numsides = sides.size() / 30, numlines = lines.size() / 14,
               numsectors = sectors.size() / 26, numsegs = segs.size() / 12, numsubs = subs.size() / 4,
               numnodes = nodes.size() / 28;
  ASSERT_GT(numlines, 0u);
  ASSERT_GT(numsubs, 0u);

  // Textures and flats the map names exist.
  const Bytes tx = lump("TEXTURES");
  const auto textures = parseTextures(std::string(tx.begin(), tx.end()));
  for (size_t i = 0; i < numlines; ++i) {
    const size_t at = i * 14;
    EXPECT_LT(u16(lines, at), numverts);
    EXPECT_LT(u16(lines, at + 2), numverts);
    EXPECT_LT(u16(lines, at + 10), numsides) << "line " << i << " front side";
    const unsigned back = u16(lines, at + 12);
    EXPECT_TRUE(back == 0xFFFF || back < numsides) << "line " << i;
    EXPECT_EQ((u16(lines, at + 4) & 0x4) != 0, back != 0xFFFF) << "two-sided flag of line " << i;
  }
  for (size_t i = 0; i < numsides; ++i) {
    EXPECT_LT(u16(sides, i * 30 + 28), numsectors);
    for (int part = 0; part < 3; ++part) {
      const std::string t = name8(sides, i * 30 + 4 + 8 * part);
      EXPECT_TRUE(t == "-" || textures.count(t)) << "side " << i << " texture " << t;
    }
  }
  for (size_t i = 0; i < numsectors; ++i) {
    EXPECT_TRUE(exists(name8(sectors, i * 26 + 4))) << "sector " << i;
    EXPECT_TRUE(exists(name8(sectors, i * 26 + 12))) << "sector " << i;
  }
  // BSP lumps refer only to what exists.
  for (size_t i = 0; i < numsegs; ++i) {
    EXPECT_LT(u16(segs, i * 12), numverts);
    EXPECT_LT(u16(segs, i * 12 + 2), numverts);
    EXPECT_LT(u16(segs, i * 12 + 6), numlines);
    EXPECT_LE(u16(segs, i * 12 + 8), 1u);
  }
  for (size_t i = 0; i < numsubs; ++i) EXPECT_LE(u16(subs, i * 4 + 2) + u16(subs, i * 4), numsegs);
  for (size_t i = 0; i < numnodes; ++i)
    for (int c = 0; c < 2; ++c) {
      const unsigned child = u16(nodes, i * 28 + 24 + 2 * c);
      if (child & 0x8000) {
        EXPECT_LT(child & 0x7FFF, numsubs);
      } else {
        EXPECT_LT(child, numnodes);
      }
    }
  EXPECT_GE(reject.size(), (numsectors * numsectors + 7) / 8);
  ASSERT_GE(blockmap.size(), 8u);
  EXPECT_LT(blockmap.size(), 131072u) << "the level loader takes BLOCKMAP lumps below 128 KB";
  EXPECT_EQ(blockmap.size() / 2 >= 4 + static_cast<size_t>(u16(blockmap, 4)) * u16(blockmap, 6), true);

  // Player 1 has a start.
  bool start = false;
  for (size_t i = 0; i < things.size() / 10; ++i) start |= (u16(things, i * 10 + 6) & 0xFFF) == 1;
  EXPECT_TRUE(start);
}

INSTANTIATE_TEST_SUITE_P(Levels, DataSetLevel, ::testing::ValuesIn(LEVELS));

// The arena serves every multiplayer type: a start for each of the 32
// players, match starts, starts for both teams and both teams' flags.
TEST_F(DataSet, ArenaHasEveryStartAndBothFlags) {
  const lumpnum_t marker = W_CheckNumForName("MAP92");
  ASSERT_NE(marker, LUMPERROR);
  Bytes things(W_LumpLength(marker + 1));
  if (!things.empty()) W_ReadLump(marker + 1, things.data());
  std::map<unsigned, int> count;
  for (size_t i = 0; i < things.size() / 10; ++i) count[u16(things, i * 10 + 6) & 0xFFF]++;
  for (unsigned player = 1; player <= 32; ++player) EXPECT_EQ(count[player], 1) << "player start " << player;
  for (unsigned kind : {33u, 34u, 35u}) EXPECT_GE(count[kind], 4) << "start type " << kind;
  EXPECT_EQ(count[310], 1) << "red flag";
  EXPECT_EQ(count[311], 1) << "blue flag";
}

// --- The builder ------------------------------------------------------------

std::string runBuilder(const fs::path &out) {
  const std::string cmd = std::string(QVR2DATA_EXE) + " --content " + QVR2DATA_CONTENT + " --root " +
                          QVR2DATA_ROOT + " --zdbsp " + QVR2DATA_ZDBSP + " --out " + out.string() +
                          " --digests " + (out / "digests.h").string() + " 2>&1";
  std::string output;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return "cannot start the builder";
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) output += buf;
  const int status = pclose(p);
  return status == 0 ? "" : "builder failed: " + output;
}

TEST(DataSetBuilder, TwoBuildsGiveTheSameBytesAsTheInstalledSet) {
  char pattern[] = "/tmp/qvr2-dataset-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  ASSERT_EQ(runBuilder(dir / "a"), "");
  ASSERT_EQ(runBuilder(dir / "b"), "");
  std::vector<std::string> files;
  for (int i = 0; i < NUM_MAINDATAFILES; ++i) files.push_back(MAINDATAFILE_NAMES[i]);
  files.push_back("digests.h");
  if (fs::exists(dataDir() / "music.dta")) files.push_back("music.dta");
  for (const std::string &f : files) {
    SCOPED_TRACE(f);
    const Bytes a = readFile(dir / "a" / f);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == readFile(dir / "b" / f));
    if (f != "digests.h") {
      EXPECT_TRUE(a == readFile(dataDir() / f)) << "the build tree's copy is stale";
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// A level text with a bad line stops the build with a message naming the
// file and the line, instead of writing a map with a wrapped or missing
// value.
TEST(DataSetBuilder, BadLevelLinesStopTheBuildNamingTheLine) {
  struct {
    const char *line, *message;
  } const cases[] = {
      {"thing MT_NOSUCHTHING 256,256", "unknown object type 'MT_NOSUCHTHING'"},
      {"thing 1 40000,256", "'40000' is outside -32768..32767"},
      {"thing 1 256,256 height=5000", "'5000' is outside 0..4095"},
      {"line 9000,9000 9001,9001 special=61", "no line lies on this segment"},
  };
  char pattern[] = "/tmp/qvr2-badlevel-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const fs::path content = dir / "content";
  const fs::path level = content / "levels" / "map99.txt";
  fs::copy(QVR2DATA_CONTENT, content, fs::copy_options::recursive);
  const std::string original = [&] {
    std::ifstream in(level);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  const int lineno = static_cast<int>(std::count(original.begin(), original.end(), '\n')) + 1;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    std::ofstream(level) << original << c.line << "\n";
    const std::string cmd = std::string(QVR2DATA_EXE) + " --content " + content.string() + " --root " +
                            QVR2DATA_ROOT + " --zdbsp " + QVR2DATA_ZDBSP + " --out " + (dir / "out").string() +
                            " 2>&1";
    std::string output;
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) output += buf;
    EXPECT_NE(pclose(p), 0);
    EXPECT_THAT(output, ::testing::HasSubstr("map99.txt line " + std::to_string(lineno) + ": "));
    EXPECT_THAT(output, ::testing::HasSubstr(c.message));
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
