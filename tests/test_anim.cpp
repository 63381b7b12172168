// Animated textures and flats: the ANIMATED record reader and the ANIMDEFS
// text reader with their errors, the run table built from the loaded files
// (or the built-in table), the flat set-up of a level and the per-tic step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "p_anim.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "spec_fixture.h"
#include "w_wad.h"
#include "wadwriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An ANIMATED record: kind, last name, first name, speed.
Bytes Record(std::uint8_t kind, const char *end, const char *start, INT32 speed) {
  // A record is 23 bytes long: one kind byte, two nine-byte name fields padded with zeros and four
  // speed bytes. The arguments follow the lump's order, so the last frame is given before the
  // first.
  Bytes r{kind};
  for (const char *name : {end, start})
    for (size_t i = 0; i < 9; i++) r.push_back(i < std::strlen(name) ? static_cast<std::uint8_t>(name[i]) : 0);
  // The speed goes low byte first. The cast to unsigned keeps the shifts well defined for negative
  // speeds: -5 becomes FB FF FF FF.
  for (int b = 0; b < 4; b++) r.push_back(static_cast<std::uint8_t>(static_cast<UINT32>(speed) >> (8 * b)));
  return r;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// ---- The ANIMATED reader ----

TEST(AnimatedLump, RecordsAreReadUpToTheEndMarkOrTheLumpsEnd) {
  std::vector<animdef_t> defs;
  std::string error;
  // The record behind the 0xFF mark is whole and valid, so a count of two shows that reading ended
  // at the mark and not at a bad record.
  const Bytes lump = Join({Record(1, "WALL4", "WALL1", 8), Record(0, "LAVA3", "LAVA1", 2), Bytes{0xFF},
                           Record(1, "AFTER2", "AFTER1", 1)});
  ASSERT_TRUE(P_ReadANIMATEDLump(lump, defs, &error)) << error;
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(defs[0].istexture, 1);
  EXPECT_STREQ(defs[0].startname, "WALL1");
  EXPECT_STREQ(defs[0].endname, "WALL4");
  EXPECT_EQ(defs[0].speed, 8);
  EXPECT_EQ(defs[1].istexture, 0);
  // No end mark: the lump's end closes it.
  defs.clear();
  ASSERT_TRUE(P_ReadANIMATEDLump(Record(0, "B", "A", 3), defs, &error));
  EXPECT_EQ(defs.size(), 1u);
  // Names filling all nine bytes are cut at eight characters.
  defs.clear();
  Bytes full = Record(1, "", "", 4);
  // Overwrites bytes 1 to 18, which are both name fields with no closing zero left in either. The
  // kind in byte 0 and the speed from byte 19 on stay as Record wrote them.
  std::memset(full.data() + 1, 'N', 18);
  ASSERT_TRUE(P_ReadANIMATEDLump(full, defs, &error));
  EXPECT_STREQ(defs[0].endname, "NNNNNNNN");
  EXPECT_STREQ(defs[0].startname, "NNNNNNNN");
}

TEST(AnimatedLump, MalformedLumpsAreRefusedWithTheirReason) {
  // Records count from 0 in the messages. The "short record" lump has 23 + 10 bytes, so record 0
  // is complete and record 1 has only 10 of its 23 bytes.
  const struct {
    const char *what;
    Bytes lump;
    const char *message;
  } cases[] = {
      {"short record", Join({Record(1, "WALL4", "WALL1", 8), Bytes(10, 1)}), "record 1 is cut short"},
      {"one byte", Bytes{1}, "record 0 is cut short"},
      {"zero speed", Record(1, "WALL4", "WALL1", 0), "WALL1 to WALL4 has speed 0"},
      {"negative speed", Record(0, "LAVA3", "LAVA1", -5), "LAVA1 to LAVA3 has speed -5"},
  };
  for (const auto &c : cases) {
    // Starts with one entry already in the list. A reader that appended record 0 before it noticed
    // the broken record 1 would leave two, so this checks that a refused lump adds nothing at all.
    std::vector<animdef_t> defs(1);
    std::string error;
    EXPECT_FALSE(P_ReadANIMATEDLump(c.lump, defs, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(defs.size(), 1u) << c.what << ": nothing is appended";
  }
}

// ---- The ANIMDEFS reader ----

std::vector<animdef_t> ReadText(const std::string &text, std::string *error) {
  // An empty result stands for both a failed read and a text without definitions, so callers that
  // care must look at the error string as well.
  std::vector<animdef_t> defs;
  if (!P_ReadANIMDEFSText(text, defs, error)) defs.clear();
  return defs;
}

TEST(AnimdefsText, DefinitionsNameARunAndItsSpeed) {
  std::string error;
  // Keywords are taken in either case, and OPTIONAL and ALLOWDECALS may stand around the start
  // name without changing the result. 2147483647 is the largest speed accepted; one more is among
  // the errors of the next test.
  const auto defs = ReadText(
      "TEXTURE OPTIONAL WALL1 ALLOWDECALS RANGE WALL4 TICS 8\n"
      "// a comment\n"
      "flat lava1 range lava3 tics 2147483647\n",
      &error);
  ASSERT_EQ(defs.size(), 2u) << error;
  EXPECT_EQ(defs[0].istexture, 1);
  EXPECT_STREQ(defs[0].startname, "WALL1");
  EXPECT_STREQ(defs[0].endname, "WALL4");
  EXPECT_EQ(defs[0].speed, 8);
  EXPECT_EQ(defs[1].istexture, 0);
  EXPECT_STREQ(defs[1].startname, "lava1");  // names as written
  EXPECT_EQ(defs[1].speed, INT32_MAX);
  EXPECT_TRUE(ReadText("", &error).empty());
}

TEST(AnimdefsText, EveryErrorNamesWhatWentWrong) {
  // The texts follow the grammar from left to right, each going wrong at or just after the point
  // the previous ones reached. Both overlong names have nine characters, one more than a lump name
  // holds. In the last text the first definition is complete, yet the unfinished second one fails
  // the whole read.
  const struct {
    const char *text;
    const char *message;
  } cases[] = {
      {"WALL", "Expected \"TEXTURE\" or \"FLAT\", got \"WALL\""},
      {"OSCILLATE", "\"OSCILLATE\" (the animation plays in reverse when it reaches the end) are not supported"},
      {"TEXTURE", "Unexpected end of file where start texture/flat name should be"},
      {"TEXTURE OPTIONAL", "Unexpected end of file where start texture/flat name should be"},
      {"TEXTURE OPTIONAL RANGE", "\"OPTIONAL\" is a keyword; you cannot use it as the startname of an animation"},
      {"TEXTURE LONGNAME9", "lump name \"LONGNAME9\" exceeds 8 characters"},
      {"TEXTURE WALL1", "Unexpected end of file where \"RANGE\" after \"WALL1\"'s startname should be"},
      {"TEXTURE WALL1 ALLOWDECALS", "Unexpected end of file where \"RANGE\" after \"WALL1\"'s startname should be"},
      {"TEXTURE WALL1 PIC", "\"PIC\" (specific frames instead of a consecutive range) are not supported"},
      {"TEXTURE WALL1 TO", "Expected \"RANGE\" after \"WALL1\"'s startname, got \"TO\""},
      {"TEXTURE WALL1 RANGE", "Unexpected end of file where \"WALL1\"'s end texture/flat name should be"},
      {"TEXTURE WALL1 RANGE WALLFOUR9", "lump name \"WALLFOUR9\" exceeds 8 characters"},
      {"TEXTURE WALL1 RANGE WALL4", "Unexpected end of file where \"WALL1\"'s \"TICS\" should be"},
      {"TEXTURE WALL1 RANGE WALL4 RAND", "\"RAND\" (random duration per frame) are not supported"},
      {"TEXTURE WALL1 RANGE WALL4 SPEED", "Expected \"TICS\" in animation definition for \"WALL1\", got \"SPEED\""},
      {"TEXTURE WALL1 RANGE WALL4 TICS", "\"WALL1\"'s animation speed"},
      {"TEXTURE WALL1 RANGE WALL4 TICS 0", "got \"0\""},
      {"TEXTURE WALL1 RANGE WALL4 TICS -3", "got \"-3\""},
      {"TEXTURE WALL1 RANGE WALL4 TICS 8x", "got \"8x\""},
      {"TEXTURE WALL1 RANGE WALL4 TICS 2147483648", "got \"2147483648\""},
      {"TEXTURE WALL1 RANGE WALL4 TICS 8 FLAT", "Unexpected end of file where start texture/flat name should be"},
  };
  for (const auto &c : cases) {
    std::string error;
    EXPECT_TRUE(ReadText(c.text, &error).empty()) << c.text;
    // Searching backwards from position 0 can match only at the very start, so this demands the
    // message as a prefix and not just somewhere in the text.
    EXPECT_EQ(error.rfind("Error parsing ANIMDEFS lump: ", 0), 0u) << c.text << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
  }
}

// ---- Runs from the loaded files ----

// An 8 x 8 patch of one colour.
Bytes Patch(std::uint8_t colour) {
  // Width, height and the two offsets are 16-bit little-endian values. All are below 256, so the
  // high byte is a plain zero.
  Bytes p;
  for (int v : {8, 8, 0, 0}) {
    p.push_back(static_cast<std::uint8_t>(v));
    p.push_back(0);
  }
  // Pixel data begins after the 8-byte header and eight 4-byte column offsets, at byte 40.
  const size_t first = 8 + 4 * 8;
  // A column takes 13 bytes: three for the post's top, length and padding, eight pixels, one more
  // padding byte and the 0xFF end. Column x thus starts at 40 + 13x, the last one at 131, and the
  // patch ends at 144. This must agree with what the second loop below writes.
  const size_t column = 3 + 8 + 1 + 1;
  for (size_t x = 0; x < 8; x++)
    for (int b = 0; b < 4; b++) p.push_back(static_cast<std::uint8_t>((first + x * column) >> (8 * b)));
  // Writes one post per column, starting at row 0 and eight pixels long, which covers the full
  // height.
  for (int x = 0; x < 8; x++) {
    p.insert(p.end(), {0, 8, 0});
    p.insert(p.end(), 8, colour);
    p.insert(p.end(), {0, 0xFF});
  }
  return p;
}

// base.wad: textures (between TX_START and TX_END) and flats, no
// animation lumps. anims.wad: an ANIMATED lump and an ANIMDEFS lump;
// more.wad: another ANIMATED lump. Each bad*.wad holds one broken run.
class AnimFiles : public ::testing::Environment {
 public:
  void SetUp() override {
    specfix::ZoneReady();
    // The process id keeps test programs running at the same time out of each other's directory.
    dir = std::filesystem::temp_directory_path() / ("qvr2-anim-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    wadwriter::WadWriter base(wadwriter::WadKind::PWAD);
    base.addMarker("TX_START");
    // The frames of a run must be added next to each other and in order, because a run is the span
    // of numbers from its first to its last frame. Inserting a name between WALL1 and WALL4 would
    // change the frame count the tests expect.
    for (const char *name : {"GFALL1", "GFALL2", "GFALL3", "GFALL4", "WALL1", "WALL2", "WALL3", "WALL4", "ONE"})
      base.add(name, Patch(static_cast<std::uint8_t>(std::strlen(name) * 10)));
    base.addMarker("TX_END");
    base.addMarker("F_START");
    for (const char *name : {"REDFLR", "LAVA1", "LAVA2", "LAVA3", "LAVA4", "POOL1", "POOL2", "POOL3", "PLAIN"})
      base.add(name, Bytes(4096, 5));
    base.addMarker("F_END");
    ASSERT_TRUE(base.write(Path("base.wad")));

    wadwriter::WadWriter anims(wadwriter::WadKind::PWAD);
    // Neither MISSING1 nor MISSING3 exists in any file. That run is still read as a definition but
    // must be dropped when the runs are built, so the definitions outnumber the runs by one.
    anims.add("ANIMATED", Join({Record(1, "WALL4", "WALL1", 2), Record(0, "MISSING3", "MISSING1", 4),
                                Record(0, "POOL3", "POOL1", 5), Bytes{0xFF}}));
    anims.add("ANIMDEFS", std::string("flat LAVA1 range LAVA4 tics 3\n"));
    ASSERT_TRUE(anims.write(Path("anims.wad")));
    wadwriter::WadWriter more(wadwriter::WadKind::PWAD);
    more.add("ANIMATED", Record(1, "GFALL4", "GFALL1", 7));
    ASSERT_TRUE(more.write(Path("more.wad")));

    // Record takes the last frame first, so "badorder" runs from WALL4 back to WALL1. In "badend"
    // the first frame exists and only the last is missing, which is fatal, whereas a run with a
    // missing first frame is merely skipped.
    const std::pair<const char *, Bytes> bad[] = {
        {"badcycle.wad", Record(1, "ONE", "ONE", 4)},
        {"badorder.wad", Record(1, "WALL1", "WALL4", 4)},
        {"badend.wad", Record(0, "NOSUCH", "POOL1", 4)},
        {"badspeed.wad", Record(1, "WALL4", "WALL1", 0)},
        {"badshort.wad", Join({Record(1, "WALL4", "WALL1", 3), Bytes(5, 1)})},
    };
    for (const auto &[name, lump] : bad) {
      wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
      w.add("ANIMATED", lump);
      ASSERT_TRUE(w.write(Path(name)));
    }
    // A flat run whose last frame is in another file.
    wadwriter::WadWriter split(wadwriter::WadKind::PWAD);
    split.addMarker("F_START");
    split.add("SPLIT1", Bytes(4096, 6));
    split.add("SPLIT2", Bytes(4096, 6));
    split.addMarker("F_END");
    // The run starts at POOL1 in base.wad and ends at SPLIT2 in this file. Both flats exist once
    // the two files are loaded, so only the check for a common file can object.
    split.add("ANIMDEFS", std::string("FLAT POOL1 RANGE SPLIT2 TICS 4"));
    ASSERT_TRUE(split.write(Path("split.wad")));

    // Only base.wad is loaded for everyone. The animation lumps wait for LoadAddons, since the
    // tests of the built-in table need a state without them.
    ASSERT_NE(W_LoadWadFile(Path("base.wad").c_str()), LUMP_ABSENT);
    R_LoadTextures();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  static std::string Path(const char *name) { return (dir / name).string(); }
  static inline std::filesystem::path dir;
};
// Registering in an initializer makes the environment known before the tests run. GoogleTest takes
// ownership of the object and deletes it, so nothing here may do so.
const auto *const animFiles = ::testing::AddGlobalTestEnvironment(new AnimFiles);

// Loaded files stay loaded for the rest of the process, so this flag is shared by the tests. It
// makes LoadAddons harmless to repeat and tells the tests of the built-in table when they come too
// late.
bool addonsLoaded = false;
void LoadAddons() {
  if (addonsLoaded) return;
  // The load order fixes the order of the runs: those of anims.wad first, then GFALL1 from
  // more.wad. A failed assertion leaves only this helper, with the flag still false.
  ASSERT_NE(W_LoadWadFile(AnimFiles::Path("anims.wad").c_str()), LUMP_ABSENT);
  ASSERT_NE(W_LoadWadFile(AnimFiles::Path("more.wad").c_str()), LUMP_ABSENT);
  addonsLoaded = true;
}

INT32 Tex(const char *name) { return R_CheckTextureNumForName(name); }

std::vector<std::string> RunStarts() {
  std::vector<std::string> names;
  // The entry at lastanim is the end mark and not a run, so the walk stops before it.
  for (const anim_t *a = anims; a < lastanim; a++) names.emplace_back(a->startname);
  return names;
}

TEST(AnimRuns, WithoutAnimationLumpsTheBuiltInRunsAreUsedAndMissingOnesSkipped) {
  // With shuffled or repeated tests the add-ons may already be loaded, and then the built-in table
  // is no longer the one in use.
  if (addonsLoaded) GTEST_SKIP() << "runs only before the animation lumps are loaded";
  P_InitPicAnims();
  EXPECT_EQ(maxanims, 80u);
  EXPECT_EQ(animdefs[80].istexture, ANIMDEF_END);
  // Of the 80 only the ones whose first frame is in the data remain.
  EXPECT_EQ(RunStarts(), (std::vector<std::string>{"LAVA1", "GFALL1"}));
  EXPECT_EQ(lastanim->istexture, ANIMDEF_END);
}

// Building the table from the files after the built-in table was in use,
// and again on the next level, frees only the table read from the files.
TEST(AnimRuns, RebuildingTheTableLeavesTheBuiltInTableWhole) {
  if (addonsLoaded) GTEST_SKIP() << "runs only before the animation lumps are loaded";
  P_InitPicAnims();
  // Kept so that the built-in table can be read again at the end, after animdefs has moved on to
  // the table from the files.
  const animdef_t *builtin = animdefs;
  LoadAddons();
  // The first round replaces the built-in table, the second replaces a table that was itself read
  // from the files. The two differ in what has to be freed.
  for (int level = 0; level < 2; level++) {
    P_InitPicAnims();
    EXPECT_NE(animdefs, builtin);
    EXPECT_EQ(maxanims, 5u);
    EXPECT_EQ(RunStarts(), (std::vector<std::string>{"WALL1", "POOL1", "LAVA1", "GFALL1"}));
  }
  EXPECT_STREQ(builtin[0].startname, "LITEY1");
  EXPECT_STREQ(builtin[79].endname, "RFTLAZC4");
  EXPECT_EQ(builtin[80].istexture, ANIMDEF_END);
}

TEST(AnimRuns, EveryFilesAnimatedThenItsAnimdefsAreMergedInLoadOrder) {
  LoadAddons();
  P_InitPicAnims();
  // Three records from ANIMATED and one ANIMDEFS line in anims.wad, plus one record in more.wad.
  EXPECT_EQ(maxanims, 5u);
  EXPECT_EQ(animdefs[maxanims].istexture, ANIMDEF_END);
  // MISSING1 is no flat: skipped without a word.
  EXPECT_EQ(RunStarts(), (std::vector<std::string>{"WALL1", "POOL1", "LAVA1", "GFALL1"}));
  const anim_t &walls = anims[0];
  EXPECT_EQ(walls.basepic, Tex("WALL1"));
  EXPECT_EQ(walls.picnum, Tex("WALL4"));
  EXPECT_EQ(walls.numpics, 4);
  EXPECT_EQ(walls.speed, 2);
  // Flats are identified by lump number, while the texture run above uses texture numbers.
  EXPECT_EQ(anims[1].basepic, W_CheckNumForName("POOL1"));
  EXPECT_EQ(anims[1].numpics, 3);
}

TEST(AnimRuns, TextureFramesStepByTheirSpeedCountedFromTheirNumber) {
  LoadAddons();
  P_InitPicAnims();
  const anim_t &walls = anims[0];  // 4 frames, 2 tics each
  const INT32 base = walls.basepic;
  // With two tics per frame, tics 0 and 1 share a step, 2 begins the next, and 9 and 10 fall on
  // either side of a change. The step is offset by the texture's own number, not by its place in
  // the run: if WALL1 were texture 5, it would show frame (0 + 5) % 4 = 1, which is WALL2, at tic
  // 0.
  for (tic_t t : {0u, 1u, 2u, 9u, 10u, 1000001u}) {
    leveltime = t;
    P_AnimateSurfaces();
    for (INT32 k = 0; k < 4; k++)
      EXPECT_EQ(texturetranslation[base + k], base + static_cast<INT32>((t / 2 + base + k) % 4))
          << "tic " << t << " frame " << k;
  }
  // Textures of no run are left alone.
  EXPECT_EQ(texturetranslation[Tex("ONE")], Tex("ONE"));
  leveltime = 0;
}

TEST(AnimRuns, LevelFlatsOfARunCycleFromTheirPlaceInIt) {
  LoadAddons();
  P_InitPicAnims();
  levelflat_t flats[3]{};
  // One flat from the middle of its run, one that belongs to no run and one that starts its run.
  const char *names[] = {"LAVA3", "PLAIN", "POOL1"};
  for (int i = 0; i < 3; i++) {
    std::strcpy(flats[i].name, names[i]);
    flats[i].lumpnum = W_CheckNumForName(names[i]);
  }
  // The global now points at an array on this test's stack, so it has to be reset before the test
  // returns.
  levelflats = flats;
  numlevelflats = 3;
  P_SetupLevelFlatAnims();
  const INT32 lava1 = W_CheckNumForName("LAVA1");
  EXPECT_EQ(flats[0].baselumpnum, lava1);
  // LAVA3 is the third frame, so its place counted from 0 is 2.
  EXPECT_EQ(flats[0].animseq, 2);
  EXPECT_EQ(flats[0].numpics, 4);
  EXPECT_EQ(flats[0].speed, 3);
  EXPECT_EQ(flats[1].speed, 0);
  // Flats are offset by their place in the run, unlike textures. LAVA3 changes every 3 tics and
  // shows places 2, 3, 0, 0 and 1 at these tics, wrapping to LAVA1 at tic 6. POOL1 changes every 5
  // tics and shows 0, 0, 1, 1 and 1.
  for (tic_t t : {0u, 3u, 6u, 7u, 9u}) {
    leveltime = t;
    P_AnimateSurfaces();
    EXPECT_EQ(flats[0].lumpnum, lava1 + static_cast<INT32>((t / 3 + 2) % 4)) << t;
    EXPECT_EQ(flats[1].lumpnum, W_CheckNumForName("PLAIN"));
    EXPECT_EQ(flats[2].lumpnum, W_CheckNumForName("POOL1") + static_cast<INT32>((t / 5) % 3)) << t;
  }
  leveltime = 0;
  levelflats = nullptr;
  numlevelflats = 0;
}

// Each broken file, loaded last, stops the run table with its message.
TEST(AnimRuns, BrokenRunsAreFatalWithTheirMessage) {
  const struct {
    const char *file;
    const char *message;
  } cases[] = {
      {"badcycle.wad", "P_InitPicAnims: bad cycle from ONE to ONE"},
      {"badorder.wad", "P_InitPicAnims: bad cycle from WALL4 to WALL1"},
      {"badend.wad", "the last frame NOSUCH of the animation from POOL1 is missing"},
      {"badspeed.wad", "ANIMATED lump: the animation from WALL1 to WALL4 has speed 0"},
      {"badshort.wad", "ANIMATED lump: record 1 is cut short"},
  };
  // The statement runs in a child process, so each broken file is loaded only there. The parent's
  // files stay as they were, and one case cannot spoil the next.
  for (const auto &c : cases)
    EXPECT_EXIT(
        {
          W_LoadWadFile(AnimFiles::Path(c.file).c_str());
          P_InitPicAnims();
        },
        ::testing::ExitedWithCode(255), c.message)
        << c.file;
}

TEST(AnimRuns, AFlatRunAcrossTwoFilesIsFatalAtLevelSetUp) {
  // P_InitPicAnims has to get through with this file, since an error from it would end the child
  // with another message than the one expected.
  EXPECT_EXIT(
      {
        W_LoadWadFile(AnimFiles::Path("split.wad").c_str());
        P_InitPicAnims();
        P_SetupLevelFlatAnims();
      },
      ::testing::ExitedWithCode(255), "AnimatedFlat start POOL1 not in same wad as end SPLIT2");
}

}  // namespace
