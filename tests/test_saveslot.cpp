// Saved game slots: the bytes of a slot, the file name built without
// reading the home path as a pattern, slots read back, corrupt or cut
// slots refused with their message, and a loaded slot's follower bot
// keeping its own skin and colour at the level start.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console_capture.h"
#include "d_main.h"
#include "d_player.h"
#include "g_game.h"
#include "g_saveslot.h"
#include "i_video.h"
#include "kdf_maincfg.h"
#include "level_harness.h"
#include "p_setup.h"
#include "r_things.h"

namespace fs = std::filesystem;

namespace {

const std::string DATA_DIR = std::string(QVR2_TEST_BINARY_DIR) + "/data/";

std::vector<UINT8> ReadBytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<UINT8>(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const fs::path &path, const std::vector<UINT8> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SaveSlot : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (IsSkipped()) return;
    R_InitSprites();
    // A refused slot leaves the game, which resizes the view: these tests
    // have no screen, so they run as a machine that draws nothing.
    rendermode = render_none;
    // A home path holding a pattern character: it must stay as it is.
    dir_ = fs::temp_directory_path() / ("qvr2slot%d%s-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::snprintf(savegamename, sizeof savegamename, "%s/qvr2sav%%u.ssg", dir_.c_str());
    std::snprintf(timeattackfolder, sizeof timeattackfolder, "main");
    consoleplayer = 0;
    gamemap = 1;
    gamecomplete = false;
    emeralds = 0x05;
    botskin = 0;
    botcolor = 0;
    player_t &p = players[0];
    p.skincolor = 7;
    p.skin = 0;
    p.score = 12345;
    p.lives = 1;
    p.continues = -2;
    gamestate = GS_LEVEL;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    botskin = botcolor = 0;
    emeralds = 0;
    savedata = savedata_t{};
    std::snprintf(timeattackfolder, sizeof timeattackfolder, "main");
  }
  fs::path Slot(UINT32 n) const { return dir_ / ("qvr2sav" + std::to_string(n) + ".ssg"); }
  fs::path dir_;
};

TEST_F(SaveSlot, FileNameKeepsTheHomePathAsItIs) {
  EXPECT_EQ(G_SaveSlotFileName(3), Slot(3).string());
  EXPECT_EQ(G_SaveSlotFileName(12), Slot(12).string());
}

TEST_F(SaveSlot, SlotBytes) {
  botskin = 2;
  botcolor = 9;
  G_SaveGame(4);
  std::vector<UINT8> expect(16, 0);
  std::memcpy(expect.data(), "version 201", 11);
  const UINT16 word = static_cast<UINT16>(0x05 + 0x0400 + SAVEGAME_EMERALDOFFSET);
  for (UINT8 b : std::vector<UINT8>{1, 0, static_cast<UINT8>(word), static_cast<UINT8>(word >> 8), 'm', 'a', 'i', 'n', 0,
                                    7, 0, 0x39, 0x30, 0, 0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 2, 9, 0x1D})
    expect.push_back(b);
  EXPECT_EQ(ReadBytes(Slot(4)), expect);
  EXPECT_EQ(lastmapsaved, 1);

  // Five lives stay five; a save in the credits marks the game completed.
  players[0].lives = 5;
  botskin = 0;
  gamestate = GS_CREDITS;
  G_SaveGame(4);
  const std::vector<UINT8> b = ReadBytes(Slot(4));
  ASSERT_EQ(b.size(), 16u + 24u);
  EXPECT_EQ(b[16] | (b[17] << 8), 1 | SAVEGAME_COMPLETEBIT);
  EXPECT_EQ(b[31], 5);
  EXPECT_EQ(b.back(), 0x1D);
}

TEST_F(SaveSlot, ModFolderOfSixtyFourCharactersHasNoTerminatorAndReadsBackWhole) {
  std::memset(timeattackfolder, 'x', 63);
  timeattackfolder[63] = 'y';  // all 64 bytes used, no NUL within the buffer
  G_SaveGame(1);
  std::vector<UINT8> b = ReadBytes(Slot(1));
  ASSERT_EQ(b.size(), 16u + 4u + 64u + 15u);
  EXPECT_EQ(b[20 + 63], 'y');
  EXPECT_EQ(b[20 + 64], 7);  // the colour follows at once
  saveslot_t slot;
  EXPECT_EQ(G_ParseSaveSlot(b.data() + 16, b.size() - 16, &slot), SaveSlotStatus::ok);
  EXPECT_EQ(std::string(slot.modfolder, 64), std::string(timeattackfolder, 64));
}

TEST_F(SaveSlot, SlotBodiesReadBackChecked) {
  botskin = 1;
  botcolor = 3;
  G_SaveGame(2);
  const std::vector<UINT8> good = ReadBytes(Slot(2));
  const std::vector<UINT8> body(good.begin() + 16, good.end());
  saveslot_t slot;
  ASSERT_EQ(G_ParseSaveSlot(body.data(), body.size(), &slot), SaveSlotStatus::ok);
  EXPECT_EQ(slot.mapword, 1);
  EXPECT_TRUE(slot.bot);
  EXPECT_EQ(slot.emeralds, 0x05);
  EXPECT_EQ(slot.lives, 3);
  EXPECT_EQ(slot.continues, -2);
  EXPECT_EQ(slot.botskin, 1);
  EXPECT_EQ(slot.botcolor, 3);

  struct Case {
    const char *name;
    std::function<void(std::vector<UINT8> &)> change;
    SaveSlotStatus status;
  };
  const size_t colour = 4 + 5;  // after map, emerald word and "main\0"
  const Case cases[] = {
      {"end byte", [](auto &b) { b.back() = 0x1C; }, SaveSlotStatus::corrupt},
      {"map 0", [](auto &b) { b[0] = 0; }, SaveSlotStatus::corrupt},
      {"map absent", [](auto &b) { b[0] = 0xFF; b[1] = 0x03; }, SaveSlotStatus::corrupt},
      {"completed map absent", [](auto &b) { b[0] = 0x0B; b[1] = 0x24; }, SaveSlotStatus::corrupt},
      {"completed map 1", [](auto &b) { b[1] = 0x20; }, SaveSlotStatus::ok},
      {"colour 26", [=](auto &b) { b[colour] = 26; }, SaveSlotStatus::corrupt},
      {"skin beyond the loaded", [=](auto &b) { b[colour + 1] = 200; }, SaveSlotStatus::corrupt},
      {"bot colour 200", [](auto &b) { b[b.size() - 2] = 200; }, SaveSlotStatus::corrupt},
      {"bot skin beyond the loaded", [](auto &b) { b[b.size() - 3] = 250; }, SaveSlotStatus::ok},
      {"other folder", [](auto &b) { b[4] = 'X'; }, SaveSlotStatus::otherfolder},
      {"folder without end", [](auto &b) { b.resize(6); }, SaveSlotStatus::corrupt},
  };
  for (const Case &c : cases) {
    std::vector<UINT8> b = body;
    c.change(b);
    EXPECT_EQ(G_ParseSaveSlot(b.data(), b.size(), &slot), c.status) << c.name;
  }
  // A bot skin beyond the loaded skins comes back as none, its colour kept.
  std::vector<UINT8> b = body;
  b[b.size() - 3] = 250;
  G_ParseSaveSlot(b.data(), b.size(), &slot);
  EXPECT_EQ(slot.botskin, 0);
  EXPECT_EQ(slot.botcolor, 3);
  // Lives beyond what a player holds are clamped.
  b = body;
  b[colour + 6] = 0xFF;
  b[colour + 7] = 0xFF;
  b[colour + 8] = 0xFF;
  b[colour + 9] = 0x7F;
  ASSERT_EQ(G_ParseSaveSlot(b.data(), b.size(), &slot), SaveSlotStatus::ok);
  EXPECT_EQ(slot.lives, 127);
  // Cut short anywhere: corrupt.
  for (size_t len = 0; len < body.size(); len++)
    EXPECT_EQ(G_ParseSaveSlot(body.data(), len, &slot), SaveSlotStatus::corrupt) << len;
}

TEST_F(SaveSlot, CorruptOrForeignSlotShowsItsMessageAndStaysOnDisk) {
  G_SaveGame(5);
  std::vector<UINT8> b = ReadBytes(Slot(5));
  b.back() = 0;
  WriteBytes(Slot(5), b);
  std::string out = consolecapture::Capture([] { G_LoadGame(5, 0); });
  EXPECT_NE(out.find("Savegame file corrupted\n\nPress ESC\n"), std::string::npos) << out;
  EXPECT_EQ(ReadBytes(Slot(5)), b);
  EXPECT_EQ(savedata.lives, 0);

  b[8] = '3';  // "version 301"
  WriteBytes(Slot(5), b);
  out = consolecapture::Capture([] { G_LoadGame(5, 0); });
  EXPECT_NE(out.find("Save game from different version"), std::string::npos) << out;

  out = consolecapture::Capture([] { G_LoadGame(77, 0); });
  EXPECT_NE(out.find("Couldn't read file"), std::string::npos) << out;
}

TEST_F(SaveSlot, LoadedSlotGoesOnAtItsMapWithItsValues) {
  players[0].lives = 4;
  botskin = 1;
  botcolor = 11;
  G_SaveGame(6);
  savedata = savedata_t{};
  G_LoadGame(6, 0);
  EXPECT_EQ(savedata.lives, 4);
  EXPECT_EQ(savedata.botskin, 1);
  EXPECT_EQ(savedata.botcolor, 11);
  EXPECT_EQ(savedata.skincolor, 7);
  EXPECT_FALSE(gamecomplete);
  EXPECT_EQ(lastmapsaved, 1);
}

// The level start hands a loaded slot's values over; the bot keeps its own
// skin and colour, not the player's.
TEST_F(SaveSlot, LevelStartGivesTheBotItsOwnSkinAndColour) {
  savedata = savedata_t{};
  savedata.lives = 4;
  savedata.skin = 0;
  savedata.skincolor = 7;
  savedata.botskin = 2;
  savedata.botcolor = 12;
  savedata.score = 99;
  std::string error;
  ASSERT_TRUE(levelharness::LoadLevel(DATA_DIR, 1, &error)) << error;
  EXPECT_EQ(botskin, 2);
  EXPECT_EQ(botcolor, 12);
  EXPECT_EQ(savedata.lives, 0);
}

}  // namespace
