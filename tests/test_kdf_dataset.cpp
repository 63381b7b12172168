// The base data set's definitions read cleanly and take effect; an add-on's
// level header survives the start-up pass over the maps' own headers; an
// enemy given no speed stays where it is; a file's texture definition
// lumps run once however many files are added after it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "action_level.h"
#include "console_capture.h"
#include "kdf_fixture.h"
#include "kdf_maincfg.h"
#include "kdf_names.h"
#include "level_harness.h"
#include "m_menu.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "scratch_dir.h"
#include "w_wad.h"
#include "wadwriter.h"

namespace {

const std::string DATA_DIR = std::string(QVR2_TEST_BINARY_DIR) + "/data/";

class KdfDataSet : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(DATA_DIR + "qvr2.wad")) GTEST_SKIP() << "the data set is not built";
    kdftest::EnsureZone();
  }
};

TEST_F(KdfDataSet, ReadsWithoutWarningsAndHeadersTakeEffect) {
  const std::string out = consolecapture::Capture([] {
    ASSERT_NE(W_LoadWadFile((DATA_DIR + "qvr2.wad").c_str()), LUMP_ABSENT);
    ASSERT_NE(W_LoadWadFile((DATA_DIR + "zones.dta").c_str()), LUMP_ABSENT);
    P_InitMapHeaders();
  });
  EXPECT_FALSE(kdftest::Has(out, "WARNING")) << out;
  EXPECT_FALSE(kdftest::Has(out, "in the KDF lump")) << out;

  EXPECT_EQ(sstage_start, 50);
  EXPECT_EQ(sstage_end, 56);
  EXPECT_EQ(skincolor_redteam, 18);
  EXPECT_EQ(skincolor_bluering, 7);

  const mapheader_t *m1 = mapheaderinfo[0];
  ASSERT_NE(m1, nullptr);
  EXPECT_STREQ(m1->levelname, "RING VALLEY");
  EXPECT_EQ(m1->actnum, 1);
  EXPECT_EQ(m1->typeoflevel, TOL_SP | TOL_COOP | TOL_COMPETITION | TOL_RACE);
  EXPECT_EQ(m1->nextlevel, 1102);  // the single-player game ends in the credits
  EXPECT_EQ(m1->skynum, 1);
  EXPECT_EQ(m1->musicslot, 1);
  EXPECT_EQ(m1->menuflags, LF2_RECORDATTACK);

  // The three characters fill the first three character-select entries,
  // each with its portrait in the data set; the fourth entry is hidden.
  const char *const pictures[] = {"CHRPELKO", "CHRRULTA", "CHRDROV"};
  const char *const skins[] = {"pelko", "rulta", "drov"};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(PlayerMenu[i].status, MI_CALL) << i;
    EXPECT_EQ(std::string(description[i].picname, strnlen(description[i].picname, 8)), pictures[i]);
    EXPECT_STREQ(description[i].skinname, skins[i]);
    EXPECT_NE(description[i].notes[0], '\0') << i;
  }
  EXPECT_EQ(PlayerMenu[3].status, MI_SPACE | MI_GRAYPATCH);
  EXPECT_EQ(PlayerMenu[4].status, MI_SPACE | MI_GRAYPATCH);
  EXPECT_EQ(std::string(description[0].notes).substr(0, 6), "Pelko\n");

  const mapheader_t *m99 = mapheaderinfo[98];
  ASSERT_NE(m99, nullptr);
  EXPECT_STREQ(m99->levelname, "PROVING GROUND");
  EXPECT_EQ(m99->actnum, 0);
  EXPECT_EQ(m99->typeoflevel, TOL_SP | TOL_COOP);
  EXPECT_EQ(m99->nextlevel, 1100);
  EXPECT_EQ(m99->musicslot, 1);
  EXPECT_EQ(m99->menuflags, LF2_HIDDEN | LF2_HIDEINSTATS);
  EXPECT_EQ(m99->levelflags, LF_NOZONE);
}

TEST_F(KdfDataSet, AnAddOnsLevelHeaderIsNotOverwrittenAtStartUp) {
  const std::string &dir = scratch::Dir();
  wadwriter::WadWriter addon;
  addon.add("OBJCTCFG", "LEVEL 1\nLEVELNAME = Add-on Valley\nACT = 3\n");
  const std::string path = dir + "/kdf_addon.wad";
  ASSERT_TRUE(addon.write(path));
  ASSERT_NE(W_LoadWadFile((DATA_DIR + "qvr2.wad").c_str()), LUMP_ABSENT);
  ASSERT_NE(W_LoadWadFile((DATA_DIR + "zones.dta").c_str()), LUMP_ABSENT);
  ASSERT_NE(W_LoadWadFile(path.c_str()), LUMP_ABSENT);
  P_InitMapHeaders();
  ASSERT_NE(mapheaderinfo[0], nullptr);
  EXPECT_STREQ(mapheaderinfo[0]->levelname, "ADD-ON VALLEY");
  EXPECT_EQ(mapheaderinfo[0]->actnum, 3);
  // The other base headers are still read.
  ASSERT_NE(mapheaderinfo[98], nullptr);
  EXPECT_STREQ(mapheaderinfo[98]->levelname, "PROVING GROUND");
}

// An add-on with one picture and one definition text between TX_START and
// TX_END; the text claims a free object slot.
std::string TextureAddOn(const std::string &dir, const std::string &slot) {
  wadwriter::WadWriter addon;
  addon.addMarker("TX_START");
  // A 1 x 1 picture: its header, one column offset, one post of one pixel.
  const std::vector<UINT8> picture = {1, 0, 1, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 1, 0, 7, 0, 0xFF};
  addon.add("TXPIC", picture);
  addon.add("TXDEFS", "# TEXTURE slots of " + slot + "\nFREESLOT\nMT_" + slot + "\n");
  addon.addMarker("TX_END");
  const std::string path = dir + "/" + slot + ".wad";
  EXPECT_TRUE(addon.write(path));
  return path;
}

INT32 SlotsNamed(const char *name) {
  INT32 count = 0;
  for (const char *slot : FREE_MOBJS)
    if (slot && std::strcmp(slot, name) == 0) count++;
  return count;
}

TEST(KdfTextureLumps, EachFilesDefinitionsRunOnce) {
  kdftest::EnsureZone();
  const std::string &dir = scratch::Dir();
  const std::string first = TextureAddOn(dir, "TEXSLOTONE"), second = TextureAddOn(dir, "TEXSLOTTWO");
  // Every added file rebuilds the texture table, as adding a file at run
  // time does.
  const std::string out = consolecapture::Capture([&] {
    ASSERT_NE(W_LoadWadFile(first.c_str()), LUMP_ABSENT);
    R_LoadTextures();
    ASSERT_NE(W_LoadWadFile(second.c_str()), LUMP_ABSENT);
    R_LoadTextures();
    R_LoadTextures();
  });
  EXPECT_EQ(SlotsNamed("TEXSLOTONE"), 1) << out;
  EXPECT_EQ(SlotsNamed("TEXSLOTTWO"), 1) << out;
  size_t runs = 0;
  for (size_t at = out.find("is a Texture KDF"); at != std::string::npos; at = out.find("is a Texture KDF", at + 1))
    runs++;
  EXPECT_EQ(runs, 2u) << out;
  // The pictures of both files are textures in the rebuilt table.
  EXPECT_GE(R_CheckTextureNumForName("TXPIC"), 0);
}

class KdfEnemy : public actlevel::ActionLevel {};

TEST_F(KdfEnemy, SpeedZeroLeavesAChaserStanding) {
  // The level harness has set up zone memory already.
  std::string text = "OBJECT MT_BLUECREEPER\nSPEED = 0\n";
  kdffile_t f{text.data(), text.data(), text.size(), 0};
  KDF_LoadFile(&f, 0);
  ASSERT_EQ(mobjinfo[MT_BLUECREEPER].speed, 0);
  mobj_t *target = AddPlayer(0, 584, 384);
  mobj_t *walker = levelharness::Spawn(MT_BLUECREEPER, 384, 384);
  P_SetTarget(&walker->target, target);
  P_SetMobjState(walker, static_cast<statenum_t>(walker->info->seestate));
  const fixed_t x = walker->x, y = walker->y;
  levelharness::RunTics(70);
  ASSERT_FALSE(P_MobjWasRemoved(walker));
  EXPECT_EQ(walker->x, x);
  EXPECT_EQ(walker->y, y);
}

}  // namespace
