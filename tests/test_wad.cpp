// Lump files: loading and refusing WAD, ZWAD, .kdf and .lua files, name
// lookups, reading, caching and verification.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console_capture.h"
#include "md5.h"
#include "w_wad.h"
#include "w_wad_internal.h"
#include "wadwriter.h"
#include "z_zone.h"

namespace {

namespace fs = std::filesystem;
using wadwriter::Packing;
using wadwriter::WadKind;
using wadwriter::WadWriter;
using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Text that LZF shrinks well, so that Auto packing really packs it.
std::string compressibleText(size_t n) {
  std::string s;
  while (s.size() < n) s += "ring monitor ring monitor ";
  // Cuts the last repeat so that the length is exactly n.
  s.resize(n);
  return s;
}

// Accepts any nonzero exit code but not death by a signal, so a crash does not pass for a reported
// fatal error.
bool exitedWithFailure(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

// Gives each test an empty directory of its own and puts the process-wide state back afterwards:
// the loaded files, the name cache and the script loaders. Helpers write images into that
// directory and load them through W_LoadWadFile.
class Wad : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/qvr2-wadtest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    loaders_ = wadloaders;
  }

  void TearDown() override {
    W_Shutdown();
    // Tests replace these callbacks with their own, and later tests must not run them.
    wadloaders = loaders_;
    std::error_code ec;
    // The overload with an error code does not throw, so a failed clean-up cannot abort the
    // teardown.
    fs::remove_all(dir_, ec);
  }

  std::string path(const std::string &name) const { return (dir_ / name).string(); }

  std::string write(const std::string &name, const WadWriter &wad) {
    const std::string p = path(name);
    EXPECT_TRUE(wad.write(p));
    return p;
  }

  std::string writeBytes(const std::string &name, const Bytes &bytes) {
    const std::string p = path(name);
    EXPECT_TRUE(wadwriter::writeFile(p, bytes));
    return p;
  }

  // Loads a file and returns what the console said about it.
  std::string load(const std::string &p, UINT16 *result = nullptr) {
    // The load runs inside the capture, so result is set by the time the console text is returned.
    return consolecapture::CaptureStderr([&] {
      const UINT16 r = W_LoadWadFile(p.c_str());
      if (result) *result = r;
    });
  }

  // Returns what W_LoadWadFile returned: the number of lumps, or LUMP_ABSENT when the file was
  // refused.
  UINT16 loadQuietly(const std::string &p) {
    UINT16 r;
    load(p, &r);
    return r;
  }

  static std::string lumpText(UINT16 wad, UINT16 lump) {
    std::string s(W_LumpLengthPwad(wad, lump), '\0');
    // A size of 0 asks for everything from the offset to the end of the lump, so the buffer must
    // already have the lump's full length.
    EXPECT_EQ(W_ReadLumpHeaderPwad(wad, lump, s.data(), 0, 0), s.size());
    return s;
  }

  fs::path dir_;
  wadloaders_t loaders_{};
};

using WadDeathTest = Wad;

// --- Loading ---------------------------------------------------------------

struct KindCase {
  WadKind kind;
  // Serves only as the name of the test instance; the test itself works from kind.
  const char *ident;
};

class WadKinds : public Wad, public ::testing::WithParamInterface<KindCase> {};

TEST_P(WadKinds, LoadsEveryLumpWithItsNameSizeAndData) {
  // Long and repetitive, so it shrinks when packed. The same text is added again with packing
  // switched off, which lets one image cover both forms.
  const std::string big = compressibleText(3000);
  WadWriter w(GetParam().kind);
  w.add("PLAYPAL", big);
  w.addMarker("S_START");
  w.add("SHORT", std::string_view("abc"));
  w.add("STORED", big, Packing::Stored);

  UINT16 result;
  const std::string out = load(write("kinds.wad", w), &result);
  // A successful load returns the lump count, and markers count as well.
  ASSERT_EQ(result, 4);
  EXPECT_THAT(out, HasSubstr("Added file " + path("kinds.wad") + " (4 lumps)\n"));
  ASSERT_EQ(numwadfiles, 1);

  const wadfile_t *wad = wadfiles[0];
  EXPECT_EQ(wad->numlumps, 4);
  EXPECT_STREQ(wad->lumpinfo[0].name, "PLAYPAL");
  EXPECT_STREQ(wad->lumpinfo[1].name, "S_START");
  EXPECT_EQ(lumpText(0, 0), big);
  EXPECT_EQ(W_LumpLengthPwad(0, 1), 0u);
  EXPECT_EQ(lumpText(0, 2), "abc");
  EXPECT_EQ(lumpText(0, 3), big);
  EXPECT_EQ(wad->filesize, fs::file_size(path("kinds.wad")));

  const bool zwad = GetParam().kind == WadKind::ZWAD;
  // Only a ZWAD may hold packed lumps; in the other kinds the same call to add leaves the text as
  // it is.
  EXPECT_EQ(wad->lumpinfo[0].compressed, zwad ? 1 : 0);
  EXPECT_EQ(wad->lumpinfo[3].compressed, 0);
  if (zwad) {
    // The size word is not part of the data: a stored lump's data starts
    // after it and is 4 bytes shorter than its directory size.
    const Bytes image = w.build();
    const size_t dirpos = wadwriter::readLE32(image, wadwriter::DIR_OFFSET_OFFSET);
    // Directory entry of lump 3: its position comes first and its size four bytes later.
    const size_t entry = dirpos + 3 * wadwriter::DIR_ENTRY_SIZE;
    EXPECT_EQ(wad->lumpinfo[3].position, wadwriter::readLE32(image, entry) + 4);
    EXPECT_EQ(wad->lumpinfo[3].disksize, wadwriter::readLE32(image, entry + 4) - 4);
    EXPECT_EQ(wad->lumpinfo[3].size, big.size());
    // disksize counts the packed bytes in the file, while size is the length after unpacking.
    EXPECT_LT(wad->lumpinfo[0].disksize, big.size());
  }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, WadKinds,
                         ::testing::Values(KindCase{WadKind::IWAD, "IWAD"}, KindCase{WadKind::PWAD, "PWAD"},
                                           KindCase{WadKind::SDLL, "SDLL"}, KindCase{WadKind::ZWAD, "ZWAD"}),
                         [](const auto &info) { return std::string(info.param.ident); });

TEST_F(Wad, SingleTextFilesBecomeOneLumpNamedByTheirKind) {
  struct Case {
    const char *file;
    const char *lump;
  };
  // The extension decides the lump's name and its case does not matter, as .KDF and .LuA show.
  for (const Case &c : {Case{"defs.kdf", "OBJCTCFG"}, Case{"DEFS2.KDF", "OBJCTCFG"}, Case{"init.lua", "LUA_INIT"},
                        Case{"Init2.LuA", "LUA_INIT"}}) {
    SCOPED_TRACE(c.file);
    // The file's name goes into the text so that the four contents differ; a second file with the
    // same bytes would be refused as already loaded.
    const std::string text = std::string("-- contents of ") + c.file + "\n";
    const UINT16 wadnum = numwadfiles;
    EXPECT_EQ(loadQuietly(writeBytes(c.file, bytesOf(text))), 1);
    ASSERT_EQ(numwadfiles, wadnum + 1);
    const lumpinfo_t &lump = wadfiles[wadnum]->lumpinfo[0];
    EXPECT_STREQ(lump.name, c.lump);
    EXPECT_EQ(lump.position, 0u);
    // Stays 0 although the lump has data, so for these files only size tells how long the lump is.
    EXPECT_EQ(lump.disksize, 0u);
    EXPECT_EQ(lump.size, text.size());
    EXPECT_EQ(lumpText(wadnum, 0), text);
  }
}

TEST_F(Wad, AddedFileRunsItsScriptsThenMainThenObjectDefinitions) {
  // Static, so that the lambdas below can use it without a capture and still convert to plain
  // function pointers.
  static std::vector<std::string> calls;
  // The list outlives the test, so a repeated run in the same process would otherwise find the old
  // entries.
  calls.clear();
  wadloaders.lua = [](UINT16 wad, UINT16 lump) {
    // A file's own scripts see its lumps by file number, but not through
    // the lookup across files, which only counts finished files.
    const bool own = W_CheckNumForNamePwad("MARKER", wad, 0) != LUMP_ABSENT;
    const bool global = W_CheckNumForName("MARKER") != -1;
    calls.push_back("lua " + std::to_string(lump) + (own ? " own" : "") + (global ? " global" : ""));
  };
  // Serves both MAINCFG and OBJCTCFG lumps, so the recorded lump number is what tells them apart.
  wadloaders.kdf = [](UINT16, UINT16 lump) { calls.push_back("kdf " + std::to_string(lump)); };

  WadWriter w;
  w.add("OBJCTCFG", std::string_view("a"));  // 0
  w.add("LUA_ONE", std::string_view("b"));   // 1
  w.add("MAINCFG", std::string_view("c"));   // 2
  w.add("LUAX", std::string_view("d"));      // 3: not a script
  w.add("lua_low", std::string_view("e"));   // 4: not a script
  w.add("MARKER", std::string_view("f"));    // 5
  w.add("LUA_TWO", std::string_view("g"));   // 6
  w.add("OBJCTCFG", std::string_view("h"));  // 7
  const std::string out = load(write("scripts.wad", w));

  // The order goes by kind first and by directory position second: scripts 1 and 6, then the main
  // config 2, then the object configs 0 and 7, although lump 0 comes first in the file. The prefix
  // has to be LUA_ in capitals, which leaves out lumps 3 and 4.
  EXPECT_THAT(calls, ::testing::ElementsAre("lua 1 own", "lua 6 own", "kdf 2", "kdf 0", "kdf 7"));
  EXPECT_THAT(out, HasSubstr("Loading main config from " + path("scripts.wad") + "\n"));
  EXPECT_THAT(out, HasSubstr("Loading object config from " + path("scripts.wad") + "\n"));
  // Once loading has finished, the lookup across files finds the lump that it hid from the
  // scripts.
  EXPECT_NE(W_CheckNumForName("MARKER"), -1);
}

TEST_F(Wad, SingleScriptAndDefinitionFilesRunThroughTheirLoaders) {
  static std::vector<std::string> calls;
  calls.clear();
  wadloaders.lua = [](UINT16 wad, UINT16 lump) { calls.push_back("lua " + std::to_string(wad)); };
  wadloaders.kdf = [](UINT16 wad, UINT16 lump) { calls.push_back("kdf " + std::to_string(wad)); };
  loadQuietly(writeBytes("a.lua", bytesOf("print(1)")));
  loadQuietly(writeBytes("b.kdf", bytesOf("Thing 1")));
  // The numbers are file numbers: each loader already gets the slot of the file being added, 0 for
  // the first and 1 for the second.
  EXPECT_THAT(calls, ::testing::ElementsAre("lua 0", "kdf 1"));
}

TEST_F(Wad, InitMultipleFilesReportsWhetherEveryFileLoaded) {
  WadWriter a, b;
  a.add("ONE", std::string_view("1"));
  b.add("TWO", std::string_view("2"));
  const std::string pa = write("a.wad", a), pb = write("b.wad", b), missing = path("missing.wad");

  // The list has no count and ends at the null pointer.
  const char *all[] = {pa.c_str(), pb.c_str(), nullptr};
  consolecapture::CaptureStderr([&] {
    EXPECT_TRUE(W_InitMultipleFiles(all));
    EXPECT_EQ(numwadfiles, 2);
    // Needed before the second round, because a.wad and b.wad would otherwise be refused as
    // already loaded.
    W_Shutdown();

    const char *some[] = {pa.c_str(), missing.c_str(), pb.c_str(), nullptr};
    // One failure makes the result false but does not stop the loop; the file after the missing
    // one is still loaded.
    EXPECT_FALSE(W_InitMultipleFiles(some));
  });
  EXPECT_EQ(numwadfiles, 2);
  // The second file that loaded is number 1, so the missing one used up no slot.
  EXPECT_EQ(W_CheckNumForName("TWO"), MAKELUMPNUM(1, 0));
}

TEST_F(WadDeathTest, InitMultipleFilesWithoutAnyFileIsFatal) {
  const std::string missing = path("missing.wad");
  const char *none[] = {missing.c_str(), nullptr};
  // The call ends the process, so EXPECT_EXIT runs it in a child and the test itself goes on.
  EXPECT_EXIT(W_InitMultipleFiles(none), exitedWithFailure, "W_InitMultipleFiles: no files found");
}

// --- Refusing bad files ----------------------------------------------------

// A valid two-lump image to corrupt: "HELLO" (5 bytes at 12), then "WORLD!"
// (6 bytes at 17), then the directory at 23.
Bytes twoLumpImage(WadKind kind = WadKind::PWAD) {
  WadWriter w(kind);
  w.add("HELLO", std::string_view("hello"));
  // A ZWAD gets 400 characters so that the lump is really packed and has LZF data to damage; the
  // plain image needs only 6 bytes.
  w.add("WORLD", compressibleText(kind == WadKind::ZWAD ? 400 : 6));
  return w.build();
}

// Offset of a lump's directory entry within the image. An entry holds the data position at + 0,
// the size at + 4 and the name at + 8, and the tests overwrite these fields in place.
size_t dirEntry(const Bytes &image, size_t lump) {
  return wadwriter::readLE32(image, wadwriter::DIR_OFFSET_OFFSET) + lump * wadwriter::DIR_ENTRY_SIZE;
}

// The image is built only when make is called, and message needs to be just a part of what the
// console prints.
struct BadFile {
  const char *what;
  Bytes (*make)();
  const char *message;
};

// Each entry except the cut-off header starts from a valid image and damages one thing, so the
// refusal can be traced to that one check.
const BadFile BAD_FILES[] = {
    {"unknown identification",
     [] {
       Bytes b = twoLumpImage();
       std::memcpy(b.data(), "JWAD", 4);
       return b;
     },
     "does not have a valid WAD header\n"},
    {"header cut short", [] { return Bytes{'P', 'W', 'A', 'D', 1, 0}; }, "Can't read wad header from "},
    {"negative lump count",
     [] {
       Bytes b = twoLumpImage();
       // Read as a signed 32-bit number this is -2.
       wadwriter::writeLE32(b, wadwriter::NUM_LUMPS_OFFSET, 0xFFFFFFFEu);
       return b;
     },
     "is corrupted ("},
    {"lump count beyond 16 bits",
     [] {
       Bytes b = twoLumpImage();
       // 65536 is the first count that no longer fits 16 bits; cut down to 16 bits it would turn
       // into 0.
       wadwriter::writeLE32(b, wadwriter::NUM_LUMPS_OFFSET, 0x10000);
       return b;
     },
     "is corrupted ("},
    {"lump count larger than the directory",
     [] {
       Bytes b = twoLumpImage();
       // The directory ends with the file after two entries, so the third would be read from
       // beyond the end.
       wadwriter::writeLE32(b, wadwriter::NUM_LUMPS_OFFSET, 3);
       return b;
     },
     "is corrupted ("},
    {"directory past the end",
     [] {
       Bytes b = twoLumpImage();
       // Still positive, but adding two entries of 16 bytes gives 0x80000010, which is negative as
       // a signed 32-bit number. A check on that sum alone could be fooled.
       wadwriter::writeLE32(b, wadwriter::DIR_OFFSET_OFFSET, 0x7FFFFFF0);
       return b;
     },
     "is corrupted ("},
    {"negative directory offset",
     [] {
       Bytes b = twoLumpImage();
       // The lowest signed 32-bit number, so a test against the upper end of the file alone would
       // let it through.
       wadwriter::writeLE32(b, wadwriter::DIR_OFFSET_OFFSET, 0x80000000u);
       return b;
     },
     "is corrupted ("},
    {"lump data past the end",
     [] {
       Bytes b = twoLumpImage();
       // The data starts at 17 and the whole image is only 55 bytes long.
       wadwriter::writeLE32(b, dirEntry(b, 1) + 4, 1000);
       return b;
     },
     "is corrupted (lump WORLD lies outside the file)"},
    {"lump offset wrapping around",
     [] {
       Bytes b = twoLumpImage();
       // In 32 bits, 0xFFFFFFF0 + 0x20 wraps around to 0x10, which lies inside the file, so start
       // and length have to be checked without relying on that sum.
       wadwriter::writeLE32(b, dirEntry(b, 1), 0xFFFFFFF0u);
       wadwriter::writeLE32(b, dirEntry(b, 1) + 4, 0x20);
       return b;
     },
     "is corrupted (lump WORLD lies outside the file)"},
    {"packed lump shorter than its size word",
     [] {
       Bytes b = twoLumpImage(WadKind::ZWAD);
       // The size word takes 4 bytes, so an entry of 3 cannot even hold that and leaves a negative
       // amount for the data.
       wadwriter::writeLE32(b, dirEntry(b, 0) + 4, 3);
       return b;
     },
     "corrupt compressed file: "},
    {"packed lump with damaged LZF data",
     [] {
       Bytes b = twoLumpImage(WadKind::ZWAD);
       // A back reference as the very first item points before the output.
       const size_t data = wadwriter::readLE32(b, dirEntry(b, 1)) + 4;
       b[data] = 0xE0;
       b[data + 1] = 0xFF;
       b[data + 2] = 0xFF;
       return b;
     },
     "corrupt compressed file: "},
    {"packed lump claiming more bytes than it unpacks to",
     [] {
       Bytes b = twoLumpImage(WadKind::ZWAD);
       const size_t word = wadwriter::readLE32(b, dirEntry(b, 1));
       // The stream itself stays intact and unpacks without error, so only a comparison with the
       // claimed size finds the fault.
       wadwriter::writeLE32(b, word, wadwriter::readLE32(b, word) + 1);
       return b;
     },
     "corrupt compressed file: "},
    {"packed lump claiming fewer bytes than it unpacks to",
     [] {
       Bytes b = twoLumpImage(WadKind::ZWAD);
       const size_t word = wadwriter::readLE32(b, dirEntry(b, 1));
       // Here the output would not fit into a buffer of the claimed size, so unpacking must stop
       // at that limit.
       wadwriter::writeLE32(b, word, wadwriter::readLE32(b, word) - 1);
       return b;
     },
     "corrupt compressed file: "},
    {"packed lump claiming an impossible size",
     [] {
       Bytes b = twoLumpImage(WadKind::ZWAD);
       // Almost 4 GiB claimed by a lump that unpacks to 400 bytes; it has to end in a message and
       // not in a fatal allocation.
       wadwriter::writeLE32(b, wadwriter::readLE32(b, dirEntry(b, 1)), 0xFFFFFFFFu);
       return b;
     },
     "corrupt compressed file: "},
};

TEST_F(Wad, BadFilesAreRefusedWithAMessageAndLeaveNothingBehind) {
  WadWriter good;
  good.add("GOOD", std::string_view("good"));
  // Takes slot 0, so each bad file would become number 1, and the checks below look at exactly
  // that slot.
  ASSERT_EQ(loadQuietly(write("good.wad", good)), 1);

  for (const BadFile &bad : BAD_FILES) {
    SCOPED_TRACE(bad.what);
    const std::string p = writeBytes("bad.wad", bad.make());
    load(p);  // once, so that anything the console sets up on first use exists
    // Sums the memory of all tags, so a buffer left behind by a refused load shows up whatever tag
    // it had.
    const size_t used = Z_TagsUsage(0, INT_MAX);

    UINT16 result;
    const std::string out = load(p, &result);
    EXPECT_EQ(result, LUMP_ABSENT);
    EXPECT_THAT(out, HasSubstr(bad.message));
    EXPECT_THAT(out, HasSubstr("ERROR: "));
    EXPECT_EQ(numwadfiles, 1);
    EXPECT_EQ(wadfiles[1], nullptr);
    EXPECT_EQ(Z_TagsUsage(0, INT_MAX), used);
  }
  // The refusals must not have disturbed the file that was already there.
  EXPECT_EQ(W_CheckNumForName("GOOD"), MAKELUMPNUM(0, 0));
}

TEST_F(Wad, MissingOrUnreadableFilesAreRefused) {
  UINT16 result;
  // The message gives the bare file name, not the path that was asked for.
  EXPECT_THAT(load(path("nowhere.wad"), &result), HasSubstr("File nowhere.wad not found.\n"));
  EXPECT_EQ(result, LUMP_ABSENT);

  // A directory exists under its name but cannot be read as a file, so it gets past the search and
  // fails on opening.
  fs::create_directory(path("adir.wad"));
  EXPECT_THAT(load(path("adir.wad"), &result), HasSubstr("Can't open "));
  EXPECT_EQ(result, LUMP_ABSENT);
  EXPECT_EQ(numwadfiles, 0);
}

TEST_F(Wad, TheSameContentIsLoadedOnlyOnce) {
  WadWriter w;
  w.add("DATA", std::string_view("same bytes"));
  const std::string first = write("first.wad", w);
  // Same bytes under another name: files are told apart by their content, not by what they are
  // called.
  const std::string second = write("copy.wad", w);
  ASSERT_EQ(loadQuietly(first), 1);

  UINT16 result;
  EXPECT_THAT(load(second, &result), HasSubstr(second + " is already loaded\n"));
  EXPECT_EQ(result, LUMP_ABSENT);
  EXPECT_EQ(numwadfiles, 1);
}

TEST_F(Wad, TheFileListLimitsHowManyFilesLoad) {
  // Each file costs its name's length + 22 out of 915. 29 files with
  // 8-character names take 870, which leaves room for exactly one more
  // file with a 23-character name, and then for nothing.
  auto makeFile = [this](const std::string &name) {
    WadWriter w;
    // The name doubles as the lump's data, so no two files have the same bytes and none is refused
    // as a duplicate.
    w.add("N", name);
    return write(name, w);
  };
  for (int i = 0; i < 29; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.wad", i);
    ASSERT_EQ(loadQuietly(makeFile(name)), 1) << name;
  }
  // The remaining room is 915 - 870 = 45, and this name costs 23 + 22 = 45, which fills the list
  // exactly.
  EXPECT_EQ(loadQuietly(makeFile("twenty-three-chars.wad1")), 1);

  UINT16 result;
  // Even a one-character name costs 23, and nothing is left.
  EXPECT_THAT(load(makeFile("x"), &result), HasSubstr("Maximum wad files reached\n"));
  EXPECT_EQ(result, LUMP_ABSENT);
  EXPECT_EQ(numwadfiles, 30);
}

// --- Lookup ----------------------------------------------------------------

TEST_F(Wad, NamesAreFoundNewestFileFirstAndCaseInsensitively) {
  // PLAYPAL is in both files at different indices, so the number found shows which file was
  // searched first.
  WadWriter older, newer;
  older.add("PLAYPAL", std::string_view("old"));
  older.add("ONLYOLD", std::string_view("x"));
  older.add("LONGNAME", std::string_view("eight"));
  newer.add("COLORMAP", std::string_view("c"));
  newer.add("PLAYPAL", std::string_view("new"));
  loadQuietly(write("older.wad", older));
  loadQuietly(write("newer.wad", newer));

  struct Case {
    const char *name;
    lumpnum_t expected;
  };
  // A name longer than eight characters is cut to eight before the search, so longnameANDMORE
  // finds LONGNAME. Shorter and longer relatives of PLAYPAL must not match, since all eight bytes
  // count.
  for (const Case &c : {Case{"PLAYPAL", MAKELUMPNUM(1, 1)}, Case{"playpal", MAKELUMPNUM(1, 1)},
                        Case{"PlayPal", MAKELUMPNUM(1, 1)}, Case{"ONLYOLD", MAKELUMPNUM(0, 1)},
                        Case{"longnameANDMORE", MAKELUMPNUM(0, 2)}, Case{"PLAYPA", -1}, Case{"PLAYPALS", -1},
                        Case{"", -1}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(W_CheckNumForName(c.name), c.expected);
    EXPECT_EQ(W_CheckNumForName(c.name), c.expected);  // again, through the cache
  }
  // The older file still finds its own copy.
  EXPECT_EQ(W_CheckNumForNamePwad("playpal", 0, 0), 0);
  EXPECT_EQ(W_GetNumForName("colormap"), MAKELUMPNUM(1, 0));
}

TEST_F(Wad, TheNameCacheKeepsEachSpellingAndIsClearedByANewFile) {
  WadWriter first, second;
  first.add("PLAYPAL", std::string_view("1"));
  second.add("PLAYPAL", std::string_view("2"));
  loadQuietly(write("first.wad", first));

  // The two spellings find the same lump but are cached under the text as it was asked for, so
  // each takes an entry of its own.
  EXPECT_EQ(W_CheckNumForName("playpal"), MAKELUMPNUM(0, 0));
  EXPECT_EQ(W_CheckNumForName("PLAYPAL"), MAKELUMPNUM(0, 0));
  int spellings = 0;
  // Looks straight into the cache. Eight bytes cover the seven letters and the NUL, so an entry
  // that merely starts with the name is not counted.
  for (const lumpnum_cache_t &entry : lumpnumcache)
    if (std::strncmp(entry.lumpname, "playpal", 8) == 0 || std::strncmp(entry.lumpname, "PLAYPAL", 8) == 0)
      ++spellings;
  EXPECT_EQ(spellings, 2);

  loadQuietly(write("second.wad", second));
  // If the cache were not cleared by the load, it would still answer with the copy in the first
  // file.
  EXPECT_EQ(W_CheckNumForName("playpal"), MAKELUMPNUM(1, 0));
}

TEST_F(Wad, PerFileLookupStartsAtTheGivenIndex) {
  WadWriter w;
  w.addMarker("S_START");   // 0
  w.add("SPRA0", "a");      // 1
  w.addMarker("S_END");     // 2
  w.addMarker("S_START");   // 3
  w.add("SPRA0", "b");      // 4
  w.addMarker("S_END");     // 5
  loadQuietly(write("ranges.wad", w));

  struct Case {
    const char *name;
    UINT16 wad, start, expected;
  };
  // The start index itself is searched too: from 3 the second S_START is found, from 4 nothing is
  // left. A start beyond the last lump, a slot without a file and file numbers out of range all
  // give LUMP_ABSENT.
  for (const Case &c : {Case{"S_START", 0, 0, 0}, Case{"S_START", 0, 1, 3}, Case{"s_start", 0, 3, 3},
                        Case{"S_START", 0, 4, LUMP_ABSENT}, Case{"S_END", 0, 5, 5}, Case{"S_END", 0, 6, LUMP_ABSENT},
                        Case{"SPRA0", 0, 2, 4}, Case{"SPRA0", 1, 0, LUMP_ABSENT},
                        Case{"SPRA0", MAX_WADFILES, 0, LUMP_ABSENT}, Case{"SPRA0", 0xFFFF, 0, LUMP_ABSENT}}) {
    SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.start));
    EXPECT_EQ(W_CheckNumForNamePwad(c.name, c.wad, c.start), c.expected);
  }
}

TEST_F(Wad, DirectoryNamesMustMatchInAllEightBytes) {
  // Lookups upper-case the searched name and compare every byte, so a
  // lower-case directory name or one with bytes after its NUL is not found
  // by name; W_LumpExists compares the names as texts, case and all.
  Bytes image;
  {
    WadWriter w;
    w.add("lower", "1");
    w.add("JUNKXXXX", "2");
    w.add("EXACT", "3");
    image = w.build();
  }
  // The name field begins 8 bytes into the directory entry.
  const size_t junkname = dirEntry(image, 1) + 8;
  image[junkname + 4] = '\0';  // "JUNK\0XXX"
  loadQuietly(writeBytes("names.wad", image));

  EXPECT_EQ(W_CheckNumForName("lower"), -1);
  EXPECT_EQ(W_CheckNumForName("JUNK"), -1);
  // Found although asked for in lower case, because the search turns the name into EXACT, which is
  // how the directory spells it.
  EXPECT_EQ(W_CheckNumForName("exact"), MAKELUMPNUM(0, 2));

  struct Case {
    const char *name;
    bool exists;
  };
  // Unlike the lookup, this compares whole texts without cutting or changing them, so EXACTLY does
  // not match EXACT and JUNK is found despite the bytes behind its NUL.
  for (const Case &c : {Case{"lower", true}, Case{"LOWER", false}, Case{"JUNK", true}, Case{"EXACT", true},
                        Case{"exact", false}, Case{"EXACTLY", false}, Case{"EXACTLYNINE", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(W_LumpExists(c.name), c.exists);
  }
}

TEST_F(Wad, IndexedLookupAgreesWithADirectoryScan) {
  // Many lumps drawn from a small pool of names, so that names repeat and
  // the start index decides which copy is found.
  std::mt19937 rng(1234);
  const char *pool[] = {"A", "B", "MAP01", "THINGS", "LINEDEFS", "S_START", "S_END", "F_START", "PLAYPAL", "ZZZZZZZZ"};
  WadWriter w;
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    names.push_back(pool[rng() % std::size(pool)]);
    w.addMarker(names.back());
  }
  loadQuietly(write("many.wad", w));

  for (const char *name : pool) {
    // Steps of 37 start the search at many different places without trying all 3000 for each name.
    for (UINT16 start = 0; start < names.size(); start += 37) {
      UINT16 expected = LUMP_ABSENT;
      // The plain scan is the reference: the first match at or after the start is the one the
      // index has to return.
      for (size_t i = start; i < names.size(); ++i) {
        if (names[i] == name) {
          expected = static_cast<UINT16>(i);
          break;
        }
      }
      ASSERT_EQ(W_CheckNumForNamePwad(name, 0, start), expected) << name << " from " << start;
    }
  }
}

TEST_F(Wad, LumpsBeyondIndex32767AreFoundAcrossFiles) {
  // Index 32767 doubles as "absent" for per-file lookups, but the lookup
  // across files returns full lump numbers and must still find it.
  WadWriter w;
  for (int i = 0; i < 40000; ++i) w.addMarker(i == 32767 ? "TARGET" : i == 39999 ? "LAST" : "FILLER");
  // The count still fits the 16-bit result, which goes up to 65535.
  ASSERT_EQ(loadQuietly(write("large.wad", w)), 40000);
  EXPECT_EQ(W_CheckNumForName("TARGET"), MAKELUMPNUM(0, 32767));
  EXPECT_EQ(W_CheckNumForName("LAST"), MAKELUMPNUM(0, 39999));
  // Only the index 32767 is ambiguous here; higher ones are returned as they are.
  EXPECT_EQ(W_CheckNumForNamePwad("LAST", 0, 0), 39999);
}

TEST_F(Wad, NamesAndValidityByNumber) {
  WadWriter w;
  w.add("FIRST", "1");
  w.add("SECOND", "2");
  loadQuietly(write("n.wad", w));

  EXPECT_STREQ(W_CheckNameForNumPwad(0, 1), "SECOND");
  EXPECT_STREQ(W_CheckNameForNum(MAKELUMPNUM(0, 0)), "FIRST");
  // Index 2 is one past the last lump. Bad indices, empty file slots and the -1 of a failed lookup
  // give null and are not fatal.
  EXPECT_EQ(W_CheckNameForNumPwad(0, 2), nullptr);
  EXPECT_EQ(W_CheckNameForNumPwad(1, 0), nullptr);
  EXPECT_EQ(W_CheckNameForNum(-1), nullptr);
  EXPECT_TRUE(TestValidLump(0, 1));
  EXPECT_FALSE(TestValidLump(0, 2));
  EXPECT_FALSE(TestValidLump(MAX_WADFILES, 0));
}

TEST_F(WadDeathTest, GettingAnAbsentNameIsFatal) {
  WadWriter w;
  w.add("HERE", "1");
  loadQuietly(write("n.wad", w));
  EXPECT_EXIT(W_GetNumForName("NOTHERE"), exitedWithFailure, "W_GetNumForName: NOTHERE not found!");
  // Fails with the message of W_GetNumForName, since caching by name looks the name up through it.
  // Callers that can do without a lump should use W_CheckNumForName first.
  EXPECT_EXIT(W_CacheLumpName("NOTHERE", ZT_STATIC), exitedWithFailure, "W_GetNumForName: NOTHERE not found!");
}

// --- Reading ---------------------------------------------------------------

class WadReading : public Wad, public ::testing::WithParamInterface<Packing> {};

// A size of 0 means up to the end, and larger sizes are cut to what is left: 10 bytes from offset
// 5 of 12 give 7. An offset at or past the end reads nothing. Stored and packed lumps have to
// behave the same.
TEST_P(WadReading, PartialReadsAreClippedToTheLump) {
  const std::string twelve = "abcdefghijkl";
  const std::string big = compressibleText(5000);
  WadWriter w(WadKind::ZWAD);
  w.add("TWELVE", twelve, GetParam());
  w.add("BIG", big, GetParam());
  w.addMarker("EMPTY");
  loadQuietly(write("read.wad", w));
  // Makes sure the parameter took effect; otherwise the packed run could pass while reading plain
  // data.
  ASSERT_EQ(wadfiles[0]->lumpinfo[1].compressed, GetParam() == Packing::Packed ? 1 : 0);

  struct Case {
    size_t size, offset;
    const char *expected;
  };
  for (const Case &c : {Case{10, 5, "fghijkl"}, Case{0, 0, "abcdefghijkl"}, Case{4, 0, "abcd"},
                        Case{0, 3, "defghijkl"}, Case{2, 10, "kl"}, Case{5, 12, ""}, Case{10, 13, ""}}) {
    SCOPED_TRACE(std::to_string(c.size) + " at " + std::to_string(c.offset));
    char buf[32];
    // The filler makes any byte written beyond the returned count visible.
    std::memset(buf, '#', sizeof buf);
    const size_t n = W_ReadLumpHeader(MAKELUMPNUM(0, 0), buf, c.size, c.offset);
    EXPECT_EQ(std::string(buf, n), c.expected);
    EXPECT_EQ(buf[n], '#');  // nothing written past the count
  }

  std::string part(100, '\0');
  // The offset counts unpacked bytes, so for a packed lump this part can only be found by
  // unpacking.
  EXPECT_EQ(W_ReadLumpHeaderPwad(0, 1, part.data(), part.size(), 4000), 100u);
  EXPECT_EQ(part, big.substr(4000, 100));
  EXPECT_EQ(lumpText(0, 1), big);

  char none[4];
  EXPECT_EQ(W_ReadLumpHeaderPwad(0, 2, none, 4, 0), 0u);
  // Lump 3 and file 5 do not exist. Both read 0 bytes like the empty marker before them, so the
  // count alone cannot tell empty from missing.
  EXPECT_EQ(W_ReadLumpHeaderPwad(0, 3, none, 4, 0), 0u);
  EXPECT_EQ(W_ReadLumpHeaderPwad(5, 0, none, 4, 0), 0u);
  EXPECT_EQ(W_LumpLength(MAKELUMPNUM(0, 3)), 0u);
}

INSTANTIATE_TEST_SUITE_P(StoredAndPacked, WadReading, ::testing::Values(Packing::Stored, Packing::Packed),
                         [](const auto &info) { return info.param == Packing::Stored ? "Stored" : "Packed"; });

TEST_F(Wad, PlainLumpsReadTheSameThroughEveryInterface) {
  WadWriter w;
  w.add("DATA", "0123456789");
  loadQuietly(write("d.wad", w));
  // Zeroed because the lump has no NUL of its own; the string comparison relies on the zeros
  // behind the 10 bytes. Clearing it again before each read keeps old data from hiding a read that
  // did nothing.
  char buf[16] = {};
  W_ReadLump(MAKELUMPNUM(0, 0), buf);
  EXPECT_STREQ(buf, "0123456789");
  std::memset(buf, 0, sizeof buf);
  W_ReadLumpPwad(0, 0, buf);
  EXPECT_STREQ(buf, "0123456789");
  std::memset(buf, 0, sizeof buf);
  EXPECT_EQ(W_RawReadLumpHeader(0, 0, buf, 3, 7), 3u);
  EXPECT_STREQ(buf, "789");
}

TEST_F(WadDeathTest, PackedDataDamagedAfterLoadingIsFatalWhenRead) {
  Bytes image = twoLumpImage(WadKind::ZWAD);
  const std::string p = writeBytes("late.wad", image);
  // The data is still intact here and passes the checks made on loading, so the later damage can
  // only be found by the read itself.
  loadQuietly(p);

  // The file changes on disk while it is loaded.
  const size_t data = wadwriter::readLE32(image, dirEntry(image, 1)) + 4;
  image[data] = 0xE0;
  image[data + 1] = 0xFF;
  image[data + 2] = 0xFF;
  // Mode r+b overwrites the bytes in place and keeps the length, so the positions read on loading
  // still point at the lump.
  std::FILE *f = std::fopen(p.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fwrite(image.data(), 1, image.size(), f);
  std::fclose(f);

  char buf[8];
  // On loading, the same damage only refuses the file; after that the data is relied upon, and a
  // failed read ends the program.
  EXPECT_EXIT(W_ReadLumpHeaderPwad(0, 1, buf, sizeof buf, 0), exitedWithFailure,
              "wad 0, lump 1: invalid compressed data");
}

// --- Caching ---------------------------------------------------------------

TEST_F(Wad, CachedLumpsAreSharedRetaggedAndReadAgainAfterAPurge) {
  const std::string big = compressibleText(2000);
  WadWriter w(WadKind::ZWAD);
  w.add("PACKED", big);
  w.add("PLAIN", "plain", Packing::Stored);
  loadQuietly(write("cache.wad", w));
  const lumpnum_t packed = MAKELUMPNUM(0, 0);

  EXPECT_FALSE(W_IsLumpCached(packed, nullptr));
  void *first = W_CacheLumpNum(packed, ZT_LOCKEDCACHE);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(static_cast<char *>(first), big.size()), big);
  // With a null pointer this asks whether any copy is cached, otherwise whether the cached copy is
  // this very one.
  EXPECT_TRUE(W_IsLumpCached(packed, nullptr));
  EXPECT_TRUE(W_IsLumpCached(packed, first));
  EXPECT_EQ(Ptr2Memblock(first, "test")->tag, ZT_LOCKEDCACHE);

  void *again = W_CacheLumpName("packed", ZT_PURGABLE);
  // There is one shared copy per lump. Asking again with another tag changes the tag for all
  // holders, so a pointer taken as locked can become purgeable through someone else's request.
  EXPECT_EQ(again, first);
  EXPECT_EQ(Ptr2Memblock(first, "test")->tag, ZT_PURGABLE);

  // A purge frees the copy through its owner slot; the lump comes back.
  Z_FreeTags(ZT_PURGABLE, INT_MAX);
  EXPECT_FALSE(W_IsLumpCached(packed, nullptr));
  // The old pointer is dead after the purge; asking again reads and unpacks the lump from the
  // file.
  void *reread = W_CacheLumpNum(packed, ZT_STATIC);
  EXPECT_EQ(std::string(static_cast<char *>(reread), big.size()), big);
  EXPECT_TRUE(W_IsLumpCached(packed, reread));

  void *plain = W_CacheLumpNumPwad(0, 1, ZT_STATIC);
  EXPECT_EQ(std::string(static_cast<char *>(plain), 5), "plain");
  // A valid copy of another lump does not count as a copy of this one.
  EXPECT_FALSE(W_IsLumpCached(packed, plain));
  Z_CheckHeap(1);
}

TEST_F(Wad, ForcedCopiesArePrivate) {
  WadWriter w;
  w.add("DATA", "private");
  loadQuietly(write("force.wad", w));
  const lumpnum_t lump = MAKELUMPNUM(0, 0);

  void *shared = W_CacheLumpNum(lump, ZT_STATIC);
  // Makes a new copy on each call and leaves the shared one alone, so the caller may change the
  // data.
  void *a = W_CacheLumpNumForce(lump, ZT_STATIC);
  void *b = W_CacheLumpNumForce(lump, ZT_LEVEL);
  EXPECT_NE(a, shared);
  EXPECT_NE(a, b);
  EXPECT_EQ(std::string(static_cast<char *>(b), 7), "private");
  // No owner slot is registered, so nothing is set to null when the copy is freed, and the cache
  // does not know about it.
  EXPECT_EQ(Ptr2Memblock(a, "test")->user, nullptr);
  EXPECT_FALSE(W_IsLumpCached(lump, a));
  EXPECT_EQ(W_CacheLumpNumForce(MAKELUMPNUM(0, 1), ZT_STATIC), nullptr);
  EXPECT_EQ(W_CacheLumpNum(MAKELUMPNUM(3, 0), ZT_STATIC), nullptr);
  EXPECT_FALSE(W_IsLumpCached(MAKELUMPNUM(0, 1), nullptr));
  // The copies belong to the caller, who has to free them.
  Z_Free(a);
  Z_Free(b);
}

TEST_F(Wad, PatchesComeFromTheCacheWithMissingAsFallback) {
  WadWriter w;
  w.add("MISSING", "missing picture");
  w.add("STTNUM0", "zero");
  loadQuietly(write("patches.wad", w));

  void *patch = W_CachePatchName("sttnum0", ZT_LOCKEDCACHE);
  // Patches are ordinary cached lumps, so both ways of asking return the same pointer.
  EXPECT_EQ(patch, W_CacheLumpNum(MAKELUMPNUM(0, 1), ZT_LOCKEDCACHE));
  void *fallback = W_CachePatchName("NOSUCH", ZT_LOCKEDCACHE);
  // An unknown name gives the picture of the MISSING lump instead of a fatal error, as
  // W_CacheLumpName would.
  EXPECT_EQ(std::string(static_cast<char *>(fallback), 15), "missing picture");
  W_UnlockCachedPatch(patch);
  // Unlocking does not free the copy; it stays cached until something purges it.
  EXPECT_TRUE(W_IsLumpCached(MAKELUMPNUM(0, 1), patch));
}

TEST_F(Wad, ShutdownFreesEverythingIncludingCachedCopies) {
  // Taken before any file is loaded, as the level to which shutdown must return.
  const size_t before = Z_TagsUsage(0, INT_MAX);
  WadWriter a, b;
  a.add("ONE", "1");
  a.add("TWO", "22");
  b.add("THREE", "333");
  loadQuietly(write("a.wad", a));
  loadQuietly(write("b.wad", b));
  // The two copies get different tags, since shutdown has to free cached lumps whatever their tag.
  W_CacheLumpName("ONE", ZT_PURGABLE);
  W_CacheLumpName("THREE", ZT_LEVEL);
  // Puts the name into the lookup cache, so that the -1 below also proves that shutdown clears it.
  W_CheckNumForName("TWO");

  W_Shutdown();
  EXPECT_EQ(numwadfiles, 0);
  EXPECT_EQ(wadfiles[0], nullptr);
  EXPECT_EQ(W_CheckNumForName("TWO"), -1);
  EXPECT_EQ(Z_TagsUsage(0, INT_MAX), before);
  Z_CheckHeap(2);

  // The slots are free again for new files.
  EXPECT_EQ(loadQuietly(write("b2.wad", b)), 1);
  EXPECT_EQ(W_CheckNumForName("THREE"), MAKELUMPNUM(0, 0));
}

// --- Verification ----------------------------------------------------------

std::string hexDigest(const Bytes &bytes, bool upper) {
  UINT8 digest[16];
  md5_buffer(reinterpret_cast<const char *>(bytes.data()), bytes.size(), digest);
  std::string s;
  // Two hex digits and the NUL written by snprintf.
  char two[3];
  for (UINT8 byte : digest) {
    std::snprintf(two, sizeof two, upper ? "%02X" : "%02x", byte);
    s += two;
  }
  return s;
}

TEST_F(WadDeathTest, FileDigestsAreVerified) {
  const Bytes image = twoLumpImage();
  const std::string p = writeBytes("main.wad", image);
  loadQuietly(p);

  // These two calls pass by returning, since a mismatch would end the process; hex digits may have
  // either case.
  W_VerifyFileMD5(0, hexDigest(image, false).c_str());
  W_VerifyFileMD5(0, hexDigest(image, true).c_str());

  const std::string found = hexDigest(image, false);
  const std::string wanted = "0123456789abcdef0123456789ABCDEF";
  // The expected text is a regular expression, so the brackets in the message have to be escaped.
  EXPECT_EXIT(W_VerifyFileMD5(0, wanted.c_str()), exitedWithFailure,
              "File is corrupt or has been modified: " + p + " \\(found md5: " + found + ", wanted: " + wanted + "\\)");
  // A text that is no digest at all counts as a mismatch and is not skipped.
  EXPECT_EXIT(W_VerifyFileMD5(0, "not a digest"), exitedWithFailure, "File is corrupt or has been modified");
}

TEST_F(Wad, FreelyChangeableFilesAreRecognised) {
  auto wadOf = [this](const std::string &name, std::initializer_list<std::pair<const char *, const char *>> lumps) {
    WadWriter w;
    for (const auto &[lump, data] : lumps) w.add(lump, std::string_view(data));
    return write(name, w);
  };
  // A directory offset that is negative when read as a signed number. It is expected to give 0,
  // not the -1 of a file that cannot be read to its end.
  Bytes negativeDir = twoLumpImage();
  wadwriter::writeLE32(negativeDir, wadwriter::DIR_OFFSET_OFFSET, 0x80000000u);
  Bytes shortDir;
  {
    WadWriter w;
    // Both names are of the allowed kinds, so the -1 can only come from the directory, which
    // promises 5 entries and holds 2.
    w.add("D_A", "music");
    w.add("DSB", "sound");
    shortDir = w.build();
    wadwriter::writeLE32(shortDir, wadwriter::NUM_LUMPS_OFFSET, 5);
  }
  // A complete 12-byte header with an unknown identification. It gives 1, unlike the cut-off
  // header of tiny.wad, which gives -1.
  const Bytes notWad = {'J', 'U', 'N', 'K', 1, 0, 0, 0, 12, 0, 0, 0};

  struct Case {
    const char *what;
    std::string file;
    INT32 expected;
  };
  // The result is 1 if nothing but freely changeable lumps is found, 0 if something else is, and
  // -1 if the file cannot be read. An empty MAP01 is accepted as a marker, but with data it makes
  // the result 0. Script and definition files give 0, and prefixes only count in capitals.
  const Case cases[] = {
      {"music, sound and an empty marker",
       wadOf("music.wad", {{"D_RUNNIN", "mus"}, {"DSPOP", "snd"}, {"MAP01", ""}, {"O_THEME", "ogg"}}), 1},
      {"palettes, colormaps, end text",
       wadOf("pal.wad", {{"PLAYPAL", "p"}, {"PAL2", "p"}, {"COLORMAP", "c"}, {"CLM0001", "c"}, {"ENDTEXX", "e"}}),
       1},
      {"a level", wadOf("level.wad", {{"D_RUNNIN", "mus"}, {"MAP01", "map"}}), 0},
      {"lower-case prefix", wadOf("lower.wad", {{"ds_pop", "snd"}}), 0},
      {"no lumps", wadOf("empty.wad", {}), 1},
      {"a script file", writeBytes("x.lua", bytesOf("print(1)")), 0},
      {"a definition file", writeBytes("x.KDF", bytesOf("Thing 1")), 0},
      {"not a WAD", writeBytes("notes.bin", notWad), 1},
      {"shorter than a header", writeBytes("tiny.wad", bytesOf("PWAD")), -1},
      {"directory before the start", writeBytes("negdir.wad", negativeDir), 0},
      {"directory cut short", writeBytes("shortdir.wad", shortDir), -1},
      {"missing", path("missing.wad"), -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(W_VerifyNMUSlumps(c.file.c_str()), c.expected);
  }
  // The check reads the files on its own and adds none of them to the loaded list.
  EXPECT_EQ(numwadfiles, 0);
}

}  // namespace
