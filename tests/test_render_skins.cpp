// Sprite definitions and skins: the data set's start-up log and
// characters, add-on files that add, replace or break sprite frames and
// skins, and giving players skins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "info.h"
#include "r_data.h"
#include "r_things.h"
#include "st_pics.h"
#include "w_wad.h"
#include "z_zone.h"
#include "render_level.h"
#include "wadwriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string &DataDir() {
  static const std::string dir = std::string(QVR2_TEST_BINARY_DIR) + "/data/";
  return dir;
}

// A w x h patch of one colour, every column one post.
Bytes SolidPatch(INT32 w, INT32 h, UINT8 colour) {
  Bytes b;
  auto put16 = [&](INT32 v) {
    b.push_back(static_cast<UINT8>(v & 0xFF));
    b.push_back(static_cast<UINT8>((v >> 8) & 0xFF));
  };
  put16(w);
  put16(h);
  put16(w / 2);
  put16(h);
  const size_t table = b.size();
  b.resize(b.size() + 4 * static_cast<size_t>(w));
  for (INT32 x = 0; x < w; x++) {
    const size_t ofs = b.size();
    for (INT32 i = 0; i < 4; i++) b[table + 4 * x + i] = static_cast<UINT8>(ofs >> (8 * i));
    b.push_back(0);
    b.push_back(static_cast<UINT8>(h));
    b.push_back(0);
    for (INT32 y = 0; y < h; y++) b.push_back(colour);
    b.push_back(0);
    b.push_back(0xFF);
  }
  return b;
}

Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }

class SpriteDefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!renderharness::Start(DataDir(), &error)) GTEST_SKIP() << error;
  }
  // Writes and loads an add-on file; its number.
  static UINT16 AddFile(const std::string &name, const std::vector<std::pair<std::string, Bytes>> &lumps) {
    wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
    for (const auto &[lumpname, data] : lumps) EXPECT_TRUE(w.add(lumpname, data)) << lumpname;
    const std::string path = std::string(::testing::TempDir()) + name + std::to_string(getpid()) + ".wad";
    EXPECT_TRUE(w.write(path));
    const UINT16 result = W_LoadWadFile(path.c_str());
    EXPECT_NE(result, LUMP_ABSENT);
    return static_cast<UINT16>(numwadfiles - 1);
  }
  static std::string AddSprites(UINT16 wad) {
    return consolecapture::CaptureStderr([&] { R_AddSpriteDefs(wad); });
  }
  static std::string AddSkins(UINT16 wad) {
    return consolecapture::CaptureStderr([&] { R_AddSkins(wad); });
  }
};

// ---- The data set ----

TEST_F(SpriteDefTest, StartUpReportsTheFramesAndSpritesOfEachDataFile) {
  const std::string log = consolecapture::CaptureStderr([] { R_InitSprites(); });
  for (UINT16 w = 0; w < numwadfiles; w++) {
    const UINT16 start = W_CheckNumForNamePwad("S_START", w, 0);
    if (start == LUMP_ABSENT) continue;
    const UINT16 end = W_CheckNumForNamePwad("S_END", w, start);
    std::string file = wadfiles[w]->filename;
    file = file.substr(file.find_last_of('/') + 1);
    const std::string line = file + " added " + std::to_string(end - start - 1) + " frames in ";
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_NE(log.find("player.dta added 290 frames in 1 sprites\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Added skin 'rulta'\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Added skin 'drov'\n"), std::string::npos) << log;
}

TEST_F(SpriteDefTest, TheDataSetHasThreeCharacters) {
  ASSERT_EQ(numskins, 3);
  struct Case {
    const char *name, *realname;
    UINT8 ability;
    INT32 flags;
    const char *face;
  };
  const Case cases[] = {{"pelko", "Pelko", CA_JOLT, SF_SUPER | SF_SUPERANIMS | SF_SUPERSPIN, "LIVPELKO"},
                        {"rulta", "Rulta", CA_FLY, 0, "LIVRULTA"},
                        {"drov", "Drov", CA_GLIDEANDCLIMB, 0, "LIVDROV"}};
  for (INT32 i = 0; i < 3; i++) {
    EXPECT_STREQ(skins[i].name, cases[i].name);
    EXPECT_STREQ(skins[i].realname, cases[i].realname);
    EXPECT_EQ(skins[i].ability, cases[i].ability) << cases[i].name;
    EXPECT_EQ(skins[i].flags, cases[i].flags) << cases[i].name;
    EXPECT_EQ(R_SkinAvailable(cases[i].name), i);
    // Every frame of the player sprite has a picture of the character's own.
    EXPECT_EQ(skins[i].spritedef.numframes, sprites[SPR_PLAY].numframes) << cases[i].name;
    // The life icons are found, eight-letter names included.
    EXPECT_EQ(std::string(skins[i].face, strnlen(skins[i].face, 8)), cases[i].face);
    ASSERT_NE(faceprefix[i], nullptr) << cases[i].name;
    ASSERT_NE(superprefix[i], nullptr) << cases[i].name;
    EXPECT_EQ(faceprefix[i], W_CachePatchName(cases[i].face, ZT_HUDGFX)) << cases[i].name;
  }
  EXPECT_EQ(skins[0].spritedef.spriteframes, sprites[SPR_PLAY].spriteframes);
  EXPECT_NE(skins[1].spritedef.spriteframes, sprites[SPR_PLAY].spriteframes);
  EXPECT_EQ(R_SkinAvailable("DROV"), 2);
  EXPECT_EQ(R_SkinAvailable("nobody"), -1);
}

// The palette indexes of a patch lump's drawn pixels, column by column.
std::vector<UINT8> PatchPixels(lumpnum_t lump) {
  std::vector<UINT8> out;
  const size_t size = W_LumpLength(lump);
  std::vector<UINT8> b(size);
  W_ReadLump(lump, b.data());
  auto u16 = [&](size_t at) { return static_cast<size_t>(b[at] | (b[at + 1] << 8)); };
  const size_t width = u16(0);
  for (size_t x = 0; x < width; x++) {
    size_t at = b[8 + 4 * x] | (b[9 + 4 * x] << 8) | (b[10 + 4 * x] << 16);
    while (at < size && b[at] != 0xFF) {
      const size_t length = b[at + 1];
      for (size_t i = 0; i < length && at + 3 + i < size; i++) out.push_back(b[at + 3 + i]);
      at += length + 4;
    }
  }
  return out;
}

// Every colour a player may pick shows on every character: most of the
// body and of the life icon lies in the range the colour replaces, and any
// two colours give pictures whose average shades differ plainly.
TEST_F(SpriteDefTest, EveryColourGivesEveryCharacterADifferentLook) {
  const auto *pal = static_cast<const UINT8 *>(W_CacheLumpName("PLAYPAL", ZT_STATIC));
  for (INT32 s = 0; s < numskins; s++) {
    const skin_t &skin = skins[s];
    char face[9] = {};
    std::memcpy(face, skin.face, 8);
    const std::pair<const char *, lumpnum_t> pictures[] = {{"front frame", skin.spritedef.spriteframes[0].lumppat[0]},
                                                           {"life icon", W_CheckNumForName(face)}};
    for (const auto &[what, lump] : pictures) {
      SCOPED_TRACE(std::string(skin.name) + " " + what);
      ASSERT_NE(lump, LUMPERROR);
      const std::vector<UINT8> pixels = PatchPixels(lump);
      ASSERT_FALSE(pixels.empty());
      const size_t remapped = std::count_if(pixels.begin(), pixels.end(), [&](UINT8 p) {
        return p >= skin.starttranscolor && p < skin.starttranscolor + 16;
      });
      EXPECT_GE(remapped * 2, pixels.size()) << "pixels in the colour's range";
      // The average colour of the picture in each colour.
      std::vector<std::array<double, 3>> looks;
      for (INT32 c = 1; c < MAXSKINCOLORS; c++) {
        const UINT8 *map = R_GetTranslationColormap(s, static_cast<UINT8>(c), GTC_CACHE);
        std::array<double, 3> sum{};
        for (UINT8 p : pixels)
          for (int k = 0; k < 3; k++) sum[k] += pal[3 * map[p] + k];
        for (double &v : sum) v /= static_cast<double>(pixels.size());
        looks.push_back(sum);
      }
      for (size_t a = 0; a < looks.size(); a++)
        for (size_t b = a + 1; b < looks.size(); b++) {
          double distance = 0;
          for (int k = 0; k < 3; k++) distance += std::abs(looks[a][k] - looks[b][k]);
          EXPECT_GE(distance, 12.0) << Color_Names[a + 1] << " and " << Color_Names[b + 1] << " look alike";
        }
    }
  }
}

// ---- Add-on sprite frames ----

TEST_F(SpriteDefTest, AnAddOnReplacesOnePictureAndTheBuiltInSkinFollowsAGrownSprite) {
  const size_t frames = sprites[SPR_PLAY].numframes;
  const lumpnum_t oldA2 = sprites[SPR_PLAY].spriteframes[0].lumppat[1];
  const UINT16 wad = AddFile("playa1", {{"S_START", {}}, {"PLAYA1", SolidPatch(8, 8, 100)}, {"S_END", {}}});
  AddSprites(wad);
  ASSERT_EQ(sprites[SPR_PLAY].numframes, frames);
  EXPECT_EQ(sprites[SPR_PLAY].spriteframes[0].lumppat[0], MAKELUMPNUM(wad, 1));
  EXPECT_EQ(sprites[SPR_PLAY].spriteframes[0].lumppat[1], oldA2);

  // A file that adds a frame past the last one gives the sprite a new frame
  // array; skin 0 shares it and must not keep the freed one.
  const char letter = static_cast<char>('A' + frames);
  const std::string name = std::string("PLAY") + letter + "0";
  const UINT16 wad2 = AddFile("playnext", {{"S_START", {}}, {name, SolidPatch(8, 8, 100)}, {"S_END", {}}});
  AddSprites(wad2);
  ASSERT_EQ(sprites[SPR_PLAY].numframes, frames + 1);
  EXPECT_EQ(skins[0].spritedef.spriteframes, sprites[SPR_PLAY].spriteframes);
  EXPECT_EQ(skins[0].spritedef.numframes, frames + 1);
}

TEST_F(SpriteDefTest, MalformedAddOnFramesAreRefusedWithTheirMessages) {
  const spritedef_t before = sprites[SPR_PLAY];
  const spriteframe_t frameA = before.spriteframes[0];
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, Bytes>> lumps;
    const char *message;  // nullptr: silent
  };
  const Case cases[] = {
      {"frame below A", {{"S_START", {}}, {"PLAY@0", SolidPatch(4, 4, 50)}, {"S_END", {}}}, "Bad sprite name: PLAY@0"},
      {"rotation below 0", {{"S_START", {}}, {"PLAYA/", SolidPatch(4, 4, 50)}, {"S_END", {}}}, "Bad sprite name: PLAYA/"},
      {"seven characters", {{"S_START", {}}, {"PLAYA1B", SolidPatch(4, 4, 50)}, {"S_END", {}}}, "Bad sprite name: PLAYA1B"},
      {"eight bytes", {{"S_START", {}}, {"PLAYA0", Bytes(8, 0)}, {"S_END", {}}}, nullptr},
  };
  for (const Case &c : cases) {
    const UINT16 wad = AddFile("bad", c.lumps);
    const std::string out = AddSprites(wad);
    if (c.message) EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
    else EXPECT_EQ(out.find("PLAY"), std::string::npos) << c.what << ": " << out;
    EXPECT_EQ(sprites[SPR_PLAY].numframes, before.numframes) << c.what;
    EXPECT_EQ(std::memcmp(&sprites[SPR_PLAY].spriteframes[0], &frameA, sizeof frameA), 0) << c.what;
  }
}

// A definition built afresh from rotations 1..7 of frame A (so nothing an
// earlier file gave fills the gap), and one whose frame B is there while A
// is not, are refused with their messages and left alone.
TEST_F(SpriteDefTest, FramesWithGapsAreRefusedWithTheirMessages) {
  std::vector<std::pair<std::string, Bytes>> seven = {{"S_START", {}}};
  for (char r = '1'; r <= '7'; r++) seven.push_back({std::string("PLAYA") + r, SolidPatch(4, 4, 50)});
  seven.push_back({"S_END", {}});
  const UINT16 wad = AddFile("seven", seven);
  spritedef_t fresh{};
  std::string out = consolecapture::CaptureStderr(
      [&] { EXPECT_FALSE(R_AddSingleSpriteDef("PLAY", &fresh, wad, 1, 8)); });
  EXPECT_NE(out.find("R_AddSingleSpriteDef: Sprite PLAY frame A is missing rotations"), std::string::npos) << out;
  EXPECT_EQ(fresh.numframes, 0u);
  EXPECT_EQ(fresh.spriteframes, nullptr);

  const UINT16 gap = AddFile("gap", {{"S_START", {}}, {"PLAYB0", SolidPatch(4, 4, 50)}, {"S_END", {}}});
  out = consolecapture::CaptureStderr([&] { EXPECT_FALSE(R_AddSingleSpriteDef("PLAY", &fresh, gap, 1, 2)); });
  EXPECT_NE(out.find("R_AddSingleSpriteDef: No patches found for PLAY frame A"), std::string::npos) << out;
  EXPECT_EQ(fresh.spriteframes, nullptr);
}

// ---- Add-on skins ----

TEST_F(SpriteDefTest, AnAddOnSkinIsAddedWithItsNamesSpacedAndRenamedWhenTaken) {
  const INT32 before = numskins;
  const UINT16 wad = AddFile("skin", {{"S_SKIN", Text("// a guest\nname = pelko\nrealname = Super_Guy\n"
                                                       "sprite = PLAY\nability = 2\nrunspeed = 40\n"
                                                       "jumpfactor = 1.5\nhighresscale = 0.25\n")}});
  const std::string out = AddSkins(wad);
  ASSERT_EQ(numskins, before + 1);
  const skin_t &s = skins[before];
  const std::string expected = "pelko" + std::to_string(before);
  EXPECT_NE(out.find("Added skin '" + expected + "'\n"), std::string::npos) << out;
  EXPECT_STREQ(s.name, expected.c_str());
  EXPECT_STREQ(s.realname, "Super Guy");
  EXPECT_STREQ(s.hudname, "Super Guy");
  EXPECT_EQ(s.ability, CA_FLY);
  EXPECT_EQ(s.runspeed, 40 * FRACUNIT);
  EXPECT_EQ(s.jumpfactor, 3 * FRACUNIT / 2);
  EXPECT_EQ(s.highresscale, FRACUNIT / 4);
  EXPECT_EQ(s.spritedef.spriteframes, sprites[SPR_PLAY].spriteframes);
  EXPECT_EQ(s.wadnum, wad);
}

// A skin's name goes between quotes in the "skin" command the player
// setup queues: a quote or a control byte in it is refused, the name
// stays the default, and no other command can ride on it.
TEST_F(SpriteDefTest, ASkinNameWithAQuoteOrAControlByteIsRefused) {
  for (const char *text : {"name = x\";quit;\"\n", "name = a\x01b\n"}) {
    const INT32 before = numskins;
    const UINT16 wad = AddFile("quoted", {{"S_SKIN", Text(text)}});
    const std::string out = AddSkins(wad);
    EXPECT_NE(out.find("holds a quote or a control character"), std::string::npos) << out;
    for (INT32 i = before; i < numskins; i++) {
      EXPECT_EQ(std::strchr(skins[i].name, '"'), nullptr);
      for (const char *c = skins[i].name; *c; c++) EXPECT_GE(static_cast<unsigned char>(*c), 32u);
    }
  }
}

// Skins without a sprite key take the run of pictures after their text:
// one followed straight by the next skin has none, and never takes the
// next skin's text or pictures as its own.
TEST_F(SpriteDefTest, EachSkinWithoutASpriteKeyEndsAtTheNextSkin) {
  const INT32 before = numskins;
  const UINT16 wad = AddFile("pair", {{"S_SKIN", Text("name = bare\n")},
                                      {"S_SKIN", Text("name = owner\n")},
                                      {"OWNRA0", SolidPatch(8, 8, 100)},
                                      {"OWNRB0", SolidPatch(8, 8, 100)},
                                      {"S_SKIN", Text("name = third\n")},
                                      {"THRDA0", SolidPatch(8, 8, 100)}});
  const std::string out = AddSkins(wad);
  ASSERT_EQ(numskins, before + 3) << out;
  EXPECT_STREQ(skins[before].name, "bare");
  EXPECT_EQ(skins[before].spritedef.numframes, 0u);
  EXPECT_STREQ(skins[before + 1].name, "owner");
  EXPECT_EQ(skins[before + 1].spritedef.numframes, 2u);
  EXPECT_STREQ(skins[before + 2].name, "third");
  EXPECT_EQ(skins[before + 2].spritedef.numframes, 1u);
  EXPECT_EQ(out.find("Bad sprite name"), std::string::npos) << out;
}

TEST_F(SpriteDefTest, HudNameGivenFirstStaysAndLongTextIsCutToItsField) {
  const INT32 before = numskins;
  const UINT16 wad = AddFile("hud", {{"S_SKIN", Text("hudname = SG\nrealname = Super_Guy\n"
                                                     "name = averyveryverylongcharactername\n"
                                                     "face = facefacefaceface\ncharsel = abcdefghijkl\n")}});
  AddSkins(wad);
  ASSERT_EQ(numskins, before + 1);
  const skin_t &s = skins[before];
  EXPECT_STREQ(s.hudname, "SG");
  EXPECT_STREQ(s.realname, "Super Guy");
  EXPECT_STREQ(s.name, "averyveryverylon");
  // The icon's lump name fills its eight letters.
  EXPECT_EQ(std::string(s.face, 8), "FACEFACE");
  EXPECT_EQ(std::string(s.charsel, 8), "ABCDEFGH");
}

TEST_F(SpriteDefTest, BrokenSkinTextIsRefusedAndTheGameGoesOn) {
  const INT32 before = numskins;
  // A key without a value, and a skin that is its file's last lump and has
  // no sprites after it.
  const UINT16 bad = AddFile("nokey", {{"S_SKIN", Text("name = lonely\nrealname")}});
  const std::string out = AddSkins(bad);
  EXPECT_NE(out.find("R_AddSkins: syntax error in S_SKIN lump# 0(S_SKIN) in WAD"), std::string::npos) << out;
  EXPECT_EQ(numskins, before);

  const UINT16 last = AddFile("last", {{"S_SKIN", Text("name = last\nDSJUMP = D\nX = DSABCD\n")}});
  AddSkins(last);
  ASSERT_EQ(numskins, before + 1);
  EXPECT_EQ(skins[before].spritedef.numframes, 0u);
  EXPECT_EQ(skins[before].soundsid[SKSJUMP], sfx_jump);
}

TEST_F(SpriteDefTest, SkinSoundKeysMakeNewSounds) {
  const INT32 before = numskins;
  const UINT16 wad = AddFile("sounds", {{"S_SKIN", Text("name = singer\nDSJUMP = DSMYJUMP\n")}});
  AddSkins(wad);
  ASSERT_EQ(numskins, before + 1);
  const INT32 id = skins[before].soundsid[SKSJUMP];
  ASSERT_NE(id, sfx_jump);
  EXPECT_STREQ(S_sfx[id].name, "MYJUMP");
  EXPECT_EQ(skins[before].soundsid[SKSSPIN], skins[0].soundsid[SKSSPIN]);
}

// ---- Giving skins ----

TEST_F(SpriteDefTest, GivingASkinCopiesItsStatisticsAndColour) {
  consoleplayer = 0;
  cv_debug = 0;
  devparm = 0;
  demoplayback = false;
  players[0] = player_t{};
  players[0].mo = nullptr;
  netgame = multiplayer = false;
  SetPlayerSkinByNum(0, 1);
  EXPECT_EQ(players[0].skin, 1);
  EXPECT_EQ(players[0].charability, CA_FLY);
  EXPECT_EQ(players[0].normalspeed, skins[1].normalspeed);
  EXPECT_EQ(players[0].joltitem, mobjinfo[MT_PLAYER].painchance);
  EXPECT_EQ(players[0].skincolor, skins[1].prefcolor);

  // An unknown number warns and gives skin 0; a network game keeps the colour.
  netgame = true;
  players[0].skincolor = 3;
  const std::string out = consolecapture::CaptureStderr([] { SetPlayerSkinByNum(0, 40); });
  EXPECT_NE(out.find("Skin 40 not found"), std::string::npos) << out;
  EXPECT_EQ(players[0].skin, 0);
  EXPECT_EQ(players[0].charability, CA_JOLT);
  EXPECT_EQ(players[0].skincolor, 3);

  const std::string byname = consolecapture::CaptureStderr([] { SetPlayerSkin(0, "nobody"); });
  EXPECT_NE(byname.find("Skin 'nobody' not found."), std::string::npos) << byname;
  SetPlayerSkin(0, "DROV");
  EXPECT_EQ(players[0].skin, 2);
  netgame = false;
}

}  // namespace
