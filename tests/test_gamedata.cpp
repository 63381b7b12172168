// Records and the game data file: the file's exact size and bytes, records
// read back as written, corrupt and foreign files refused (the fatal error
// never saves over them), unreadable files never replaced with empty data,
// a full disk leaving the old file whole, and the Zelkin-mode grade sums.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console_capture.h"
#include "d_main.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "kdf_maincfg.h"
#include "m_argv.h"
#include "m_cond.h"
#include "p_setup.h"
#include "p_tick.h"

namespace fs = std::filesystem;

namespace {

// Raw stream-buffer iterators keep every byte, including those that look like white space. A file
// that cannot be opened gives an empty vector, not an error, so callers also check the size or the
// exact bytes.
std::vector<UINT8> ReadBytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<UINT8>(std::istreambuf_iterator<char>(in), {});
}
// Opening the stream cuts an existing file to nothing first, and its destructor flushes and closes
// it, so the bytes are on file when this returns.
void WriteBytes(const fs::path &path, const std::vector<UINT8> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Serializes the current global records into memory: the buffer starts at the largest possible
// size and is then cut to the count the writer returns. Tests can damage single bytes of it
// without going through the disk.
std::vector<UINT8> Image() {
  std::vector<UINT8> b(GAMEDATA_MAXSIZE);
  b.resize(G_WriteGameDataImage(b.data(), b.size()));
  return b;
}

// The game keeps its records, flags and file paths in globals, so each test gets a folder named
// after its process and starts from a load that finds no file. Paths, mod flags and arguments have
// to be set before that load, because its result depends on them.
class GameData : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qvr2gamedata-" + std::to_string(getpid()));
    // A death test's child leaves its folder behind; a later process with
    // the same number must not find its file.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::snprintf(qvr2home, sizeof qvr2home, "%s", dir_.c_str());
    std::snprintf(gamedatafilename, sizeof gamedatafilename, "gamedata.dat");
    modifiedgame = savemoddata = false;
    SetArgs({});
    G_LoadGameData();  // no file: fresh data
  }
  void TearDown() override {
    SetArgs({});
    G_ClearRecords();
    fs::remove_all(dir_);
  }
  // All strings go into args_ before any pointer is taken, since a growing vector may move its
  // strings and leave earlier pointers dangling. Both vectors are members because myargv still
  // points into them after the call. The program name counts too: one option gives a myargc of 2.
  void SetArgs(std::vector<std::string> args) {
    args_ = {"qvr2"};
    for (auto &a : args) args_.push_back(a);
    argv_.clear();
    for (auto &a : args_) argv_.push_back(a.data());
    myargc = static_cast<INT32>(argv_.size());
    myargv = argv_.data();
  }
  fs::path file() const { return dir_ / "gamedata.dat"; }

  fs::path dir_;
  std::vector<std::string> args_;
  std::vector<char *> argv_;
};

TEST_F(GameData, FreshFileHasItsExactSizeAndFirstBytes) {
  EXPECT_TRUE(gamedataloaded);
  // Four different bytes make the byte order visible: the low byte 0x04 comes first, at offset 4
  // behind the magic number.
  totalplaytime = 0x01020304;
  G_SaveGameData();
  const std::vector<UINT8> b = ReadBytes(file());
  EXPECT_EQ(b.size(), 12527u);
  ASSERT_GE(b.size(), 9u);
  const std::vector<UINT8> head(b.begin(), b.begin() + 9);
  EXPECT_EQ(head, (std::vector<UINT8>{0x11, 0xE2, 0xAF, 0xFC, 0x04, 0x03, 0x02, 0x01, 0x00}));
  // No temporary file is left beside it.
  size_t files = 0;
  for (auto &e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(GameData, RecordsAndFlagsReadBackAsWritten) {
  mapvisited[0] = MV_VISITED | MV_BEATEN;
  // The last map in the table with the highest value the reader accepts; 32 is refused as corrupt
  // in a later test.
  mapvisited[1034] = 31;
  emblemlocations[9].collected = 1;
  extraemblems[15].collected = 1;
  unlockables[31].unlocked = 1;
  timesBeaten = 7;
  // Tables are indexed from zero but the query functions take map numbers from one, so index 4 is
  // read back as map 5, and index 49 below as map 50.
  G_AllocMainRecordData(4);
  *mainrecords[4] = recorddata_t{0, 5000, 42};  // time 0: no time
  G_AllocZelkinRecordData(49);
  zelkinrecords[49]->nummares = 2;
  zelkinrecords[49]->score[2] = 12345;
  zelkinrecords[49]->grade[2] = GRADE_S;
  zelkinrecords[49]->time[2] = 700;
  const std::vector<UINT8> image = Image();
  // A map with n mares stores n + 1 entries of nine bytes, because entry 0 holds the result for
  // the whole map. Two mares therefore add 27 bytes to the fresh size.
  EXPECT_EQ(image.size(), 12527u + 3 * 9);

  // Memory is wiped first, so that the values checked below can only come from the image.
  G_ClearRecords();
  M_ClearSecrets();
  GameDataError error;
  ASSERT_TRUE(G_ReadGameDataImage(image.data(), image.size(), &error));
  EXPECT_EQ(mapvisited[0], MV_VISITED | MV_BEATEN);
  EXPECT_EQ(mapvisited[1034], 31);
  EXPECT_TRUE(emblemlocations[9].collected);
  EXPECT_TRUE(extraemblems[15].collected);
  EXPECT_TRUE(unlockables[31].unlocked);
  EXPECT_EQ(timesBeaten, 7u);
  EXPECT_EQ(G_GetBestScore(5), 5000u);
  EXPECT_EQ(G_GetBestRings(5), 42);
  EXPECT_EQ(G_GetBestTime(5), 0xFFFFFFFFu);
  EXPECT_EQ(G_GetBestZelkinScore(50, 2), 12345u);
  EXPECT_EQ(G_GetBestZelkinGrade(50, 2), GRADE_S);
  EXPECT_EQ(G_GetBestZelkinTime(50, 2), 700u);
  // Queries outside the tables answer "no record".
  for (INT16 map : {0, -1, 1036, 32767}) {
    EXPECT_EQ(G_GetBestScore(map), 0u);
    EXPECT_EQ(G_GetBestTime(map), 0xFFFFFFFFu);
    EXPECT_EQ(G_GetBestZelkinTime(map, 0), 0xFFFFFFFFu);
  }
  EXPECT_EQ(G_GetBestZelkinScore(50, 9), 0u);
  EXPECT_EQ(G_GetBestZelkinScore(50, 200), 0u);
  EXPECT_EQ(G_GetBestZelkinScore(50, 3), 0u);  // beyond its mare count
}

TEST_F(GameData, LargestFileIsWrittenWhole) {
  for (INT16 i = 0; i < NUMMAPS; i++) {
    G_AllocZelkinRecordData(i);
    zelkinrecords[i]->nummares = MAXMARES;
  }
  G_SaveGameData();
  // The fresh size plus nine entries of nine bytes for each of 1035 maps is 12527 + 83835 = 96362
  // bytes.
  EXPECT_EQ(ReadBytes(file()).size(), GAMEDATA_MAXSIZE);
  EXPECT_GT(GAMEDATA_MAXSIZE, 96000u);
  G_LoadGameData();
  EXPECT_TRUE(gamedataloaded);
  EXPECT_EQ(G_GetBestZelkinTime(1035, 8), 0xFFFFFFFFu);
}

TEST_F(GameData, CorruptAndForeignImagesAreRefused) {
  const std::vector<UINT8> good = Image();
  // The visited bytes start right behind the flag at byte 8. Main records take ten bytes each at
  // the end of the fixed part, with the score at offset 0 and the rings at offset 8, low byte
  // first: 0x11, 0x27 is 10001. The mare counts begin after them.
  constexpr size_t VISITED_AT = 9, RECORDS_AT = GAMEDATA_FIXEDSIZE - 1035 * 10, ZELKIN_AT = GAMEDATA_FIXEDSIZE;
  struct Case {
    const char *name;
    std::function<void(std::vector<UINT8> &)> change;
    GameDataError error;
  };
  const Case cases[] = {
      {"magic", [](auto &b) { b[0] ^= 1; }, GameDataError::version},
      {"modified flag without own data", [](auto &b) { b[8] = 1; }, GameDataError::corrupt},
      {"modified flag 2", [](auto &b) { b[8] = 2; }, GameDataError::corrupt},
      {"visited 32", [](auto &b) { b[VISITED_AT + 3] = 32; }, GameDataError::corrupt},
      {"score 999999991", [](auto &b) { b[RECORDS_AT] = 0xF7; b[RECORDS_AT + 1] = 0xC9; b[RECORDS_AT + 2] = 0x9A; b[RECORDS_AT + 3] = 0x3B; },
       GameDataError::corrupt},
      {"rings 10001", [](auto &b) { b[RECORDS_AT + 8] = 0x11; b[RECORDS_AT + 9] = 0x27; }, GameDataError::corrupt},
      {"nine mares", [](auto &b) { b[ZELKIN_AT] = 9; }, GameDataError::corrupt},
      {"grade 7", [](auto &b) {
         // One mare needs two entries, so 18 bytes are inserted behind the count. That keeps the
         // rest of the image aligned and leaves the grade, at offset 4 behind the score, as the
         // only bad value.
         b[ZELKIN_AT] = 1;
         std::vector<UINT8> rec(18, 0);
         rec[4] = 7;
         b.insert(b.begin() + ZELKIN_AT + 1, rec.begin(), rec.end());
       },
       GameDataError::corrupt},
      {"mares beyond the end", [](auto &b) { b[b.size() - 1] = 8; }, GameDataError::corrupt},
  };
  for (const Case &c : cases) {
    std::vector<UINT8> b = good;
    c.change(b);
    GameDataError error = GameDataError::none;
    EXPECT_FALSE(G_ReadGameDataImage(b.data(), b.size(), &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  // A file cut short anywhere is corrupt.
  for (size_t len = 0; len < good.size(); len++) {
    GameDataError error = GameDataError::none;
    // The shortened copy has its own buffer, so a memory checker can notice a read beyond the cut.
    std::vector<UINT8> cut(good.begin(), good.begin() + static_cast<long>(len));
    ASSERT_FALSE(G_ReadGameDataImage(cut.data(), cut.size(), &error)) << len;
    ASSERT_EQ(error, GameDataError::corrupt) << len;
  }
  // The modified flag is right for a game with its own data file.
  std::vector<UINT8> modded = good;
  modded[8] = 1;
  savemoddata = true;
  GameDataError error;
  EXPECT_TRUE(G_ReadGameDataImage(modded.data(), modded.size(), &error));
  savemoddata = false;
}

TEST_F(GameData, FatalReadErrorLeavesTheFileUntouched) {
  // This style starts the test again in a new process, so the child runs SetUp and the steps
  // before the fatal call itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<UINT8> corrupt = Image();
  corrupt[9] = 99;
  WriteBytes(file(), corrupt);
  EXPECT_EXIT(G_LoadGameData(), ::testing::ExitedWithCode(255), "Corrupt game data file");
  EXPECT_EQ(ReadBytes(file()), corrupt);

  std::vector<UINT8> foreign = corrupt;
  // Byte 9 is still out of range here, yet the version error is expected: the magic number has to
  // be judged before the contents.
  foreign[0] = 0;
  WriteBytes(file(), foreign);
  EXPECT_EXIT(G_LoadGameData(), ::testing::ExitedWithCode(255), "another version");
  EXPECT_EQ(ReadBytes(file()), foreign);
}

TEST_F(GameData, UnreadableFileIsNeverReplacedWithEmptyData) {
  // A directory where the file should be: it exists but cannot be read.
  fs::create_directories(file());
  fs::path inside = file() / "keep";
  WriteBytes(inside, {1, 2, 3});
  consolecapture::Capture([] { G_LoadGameData(); });
  EXPECT_FALSE(gamedataloaded);
  G_SaveGameData();
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(ReadBytes(inside), (std::vector<UINT8>{1, 2, 3}));
}

TEST_F(GameData, NoDataOptionNeverWritesAndResetDataStartsEmpty) {
  SetArgs({"-nodata"});
  G_LoadGameData();
  EXPECT_FALSE(gamedataloaded);
  G_SaveGameData();
  EXPECT_FALSE(fs::exists(file()));

  SetArgs({});
  G_AllocMainRecordData(0);
  *mainrecords[0] = recorddata_t{100, 200, 3};
  // The load with -nodata left this false, and saving would write nothing. It is set by hand so
  // that there is a file with a record for -resetdata to ignore.
  gamedataloaded = true;
  G_SaveGameData();
  SetArgs({"-resetdata"});
  G_LoadGameData();
  EXPECT_TRUE(gamedataloaded);
  EXPECT_EQ(G_GetBestScore(1), 0u);
  // Saving the empty data over the old file lets the plain load below show that the reset lasts.
  G_SaveGameData();
  SetArgs({});
  G_LoadGameData();
  EXPECT_EQ(G_GetBestScore(1), 0u);
}

TEST_F(GameData, FullDiskLeavesTheOldFileWholeAndNoTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  G_AllocMainRecordData(0);
  *mainrecords[0] = recorddata_t{100, 200, 3};
  G_SaveGameData();
  const std::vector<UINT8> before = ReadBytes(file());
  ASSERT_EQ(before.size(), 12527u);
  // Runs only in the death test's child, so the file size limit and the ignored signal never reach
  // the other tests.
  auto savewithsmalllimit = [] {
    // By default this signal kills the process at the limit; ignored, the write fails with an
    // error that the save code can handle. The limit of 4096 bytes is below the 12527 needed.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    G_AllocMainRecordData(1);
    *mainrecords[1] = recorddata_t{1, 2, 3};
    G_SaveGameData();
    // Reaching this line shows that a failed save is reported but does not end the game.
    std::exit(0);
  };
  EXPECT_EXIT(savewithsmalllimit(), ::testing::ExitedWithCode(0), "Could not save the game data");
  EXPECT_EQ(ReadBytes(file()), before);
  size_t files = 0;
  for (auto &e : fs::directory_iterator(dir_)) files++;
  EXPECT_EQ(files, 1u);
}

TEST_F(GameData, ModifiedGameWithoutItsOwnDataWritesNothing) {
  consolecapture::Capture([] { G_SetGameModified(false); });
  EXPECT_TRUE(modifiedgame);
  G_SaveGameData();
  EXPECT_FALSE(fs::exists(file()));
  modifiedgame = false;
}

// Folding a level's mare results into the map's record.
TEST_F(GameData, ZelkinGradeIsTheRoundedAverageAndSNeedsEveryMare) {
  struct Case {
    std::vector<UINT8> grades;
    UINT8 overall;
  };
  const Case cases[] = {
      {{GRADE_S, GRADE_S, GRADE_A}, GRADE_A},  // 16 / 3 = 5.33
      {{GRADE_S, GRADE_S, GRADE_S}, GRADE_S},
      {{GRADE_S, GRADE_S, GRADE_S, GRADE_S, GRADE_S, GRADE_S, GRADE_A}, GRADE_A},  // rounds to 6
      {{GRADE_B, GRADE_A}, GRADE_A},  // 4.5 rounds up
  };
  gamemap = 50;
  for (const Case &c : cases) {
    // A better grade from the case before could otherwise remain as the map's best.
    G_ClearRecords();
    ntemprecords = zelkindata_t{};
    ntemprecords.nummares = static_cast<UINT8>(c.grades.size());
    for (size_t i = 0; i < c.grades.size(); i++) {
      // Mares count from 1; entry 0 is left for the overall result, which the checks below read as
      // mare 0.
      ntemprecords.grade[i + 1] = c.grades[i];
      ntemprecords.score[i + 1] = 100;
      ntemprecords.time[i + 1] = 35;
    }
    G_SetZelkinRecords();
    EXPECT_EQ(G_GetBestZelkinGrade(50, 0), c.overall) << c.grades.size();
    EXPECT_EQ(G_GetBestZelkinScore(50, 0), 100u * c.grades.size());
    // Folding also empties the temporary results, so the same mares are not counted again. The
    // overall score is the sum: three mares of 100 give 300.
    EXPECT_EQ(ntemprecords.nummares, 0);
  }
}

}  // namespace
