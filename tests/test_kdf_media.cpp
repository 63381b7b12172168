// The KDF blocks that add to what the game shows: textures and their
// patches (appended to the texture table), cutscenes, character-select
// entries and HUD item positions.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "f_finale.h"
#include "kdf_fixture.h"
#include "kdf_main.h"
#include "m_menu.h"
#include "r_data.h"
#include "scratch_dir.h"
#include "st_stuff.h"
#include "w_wad.h"
#include "wadwriter.h"

namespace {

using kdftest::Has;
using kdftest::RunKdf;

// Each fragment is looked up on its own and a miss does not stop the loop, so one run names every
// missing warning next to the whole log. The order of the warnings is not checked.
void ExpectAll(const std::string &out, std::initializer_list<const char *> expected) {
  for (const char *e : expected) EXPECT_TRUE(Has(out, e)) << e << "\n--- got:\n" << out;
}

// ---- Textures

// A 2 x 3 picture: column 0 is 10, 11, 12 from the top, column 1 is 20,
// 21, 22.
std::vector<UINT8> TwoColumnPatch() {
  // Width 2 and height 3, then two zero offsets, as 16-bit values with the low byte first; after
  // them one 32-bit offset per column. The header takes 8 + 2 * 4 = 16 bytes, so column 0 starts
  // at 16 and column 1, after 8 bytes of column 0, at 24.
  std::vector<UINT8> p = {2, 0, 3, 0, 0, 0, 0, 0, 16, 0, 0, 0, 24, 0, 0, 0};
  for (UINT8 base : {10, 20}) {
    // One post: top row 0, length 3, a padding byte, the three pixels, a padding byte, then 0xFF
    // to end the column. It must stay 8 bytes long, or the offset 24 in the header no longer
    // points at the second column.
    const std::vector<UINT8> column = {0, 3, 0, base, UINT8(base + 1), UINT8(base + 2), 0, 0xFF};
    p.insert(p.end(), column.begin(), column.end());
  }
  return p;
}

// The add-on of the texture tests: a definition text ahead of the picture
// it uses, between TX_START and TX_END. The text's texture is four columns
// wide, the picture twice side by side.
UINT16 LoadTextureAddOn() {
  // The initialiser runs once per process, so all callers share one added file and its number. A
  // failed load is remembered as well: later callers get LUMP_ABSENT again instead of a second
  // try.
  static UINT16 wad = [] {
    kdftest::EnsureZone();
    wadwriter::WadWriter addon;
    addon.addMarker("TX_START");
    // A blank line closes each block. HALFTEX announces two patches but is followed by a single
    // PATCH block, which leaves its second record unfilled for the composing test.
    addon.add("KDFDEFS",
              "TEXTURE KDFTEX\nWIDTH = 4\nHEIGHT = 3\nNUMPATCHES = 2\n\n"
              "PATCH KDFPAT\nX = 0\nY = 0\n\nPATCH KDFPAT\nX = 2\nY = 0\n\n"
              "TEXTURE HALFTEX\nWIDTH = 4\nHEIGHT = 3 # only one of its two patches is given\nNUMPATCHES = 2\n\n"
              "PATCH KDFPAT\nX = 2\n");
    addon.add("KDFPAT", TwoColumnPatch());
    addon.addMarker("TX_END");
    const std::string path = scratch::Dir() + "/kdf_textures.wad";
    EXPECT_TRUE(addon.write(path));
    UINT16 lumps = LUMP_ABSENT;
    consolecapture::Capture([&] { lumps = W_LoadWadFile(path.c_str()); });
    // The result of the load only tells whether it worked. The file's own number is that of the
    // last one added, which is why it is taken right after loading.
    return lumps == LUMP_ABSENT ? LUMP_ABSENT : static_cast<UINT16>(numwadfiles - 1);
  }();
  return wad;
}

class KdfTexture : public ::testing::Test {
 protected:
  // The texture table is rebuilt before each test, so a test has to look its textures up by name
  // and not carry numbers over from another one. If the add-on did not load, the ASSERT keeps the
  // test body from running.
  void SetUp() override {
    wad = LoadTextureAddOn();
    ASSERT_NE(wad, LUMP_ABSENT);
    out = consolecapture::Capture([] { R_LoadTextures(); });
  }
  // Returns a copy of the column, because the pixels behind R_GetColumn can be freed by
  // R_FlushTextureCache while a test still wants to compare them. The texture's height is the
  // number of bytes read, so tex must be a valid number.
  std::vector<UINT8> Column(INT32 tex, INT32 col) {
    const UINT8 *pixels = R_GetColumn(tex, col);
    return std::vector<UINT8>(pixels, pixels + textures[tex]->height);
  }
  UINT16 wad = LUMP_ABSENT;
  std::string out;
};

TEST_F(KdfTexture, AKdfTextureIsFoundByNameAndDrawsItsPatches) {
  EXPECT_FALSE(Has(out, "in the KDF lump")) << out;
  const INT32 tex = R_CheckTextureNumForName("KDFTEX");
  ASSERT_GE(tex, 0);
  // The picture after the definition text got a texture of its own rather
  // than taking the definition's place.
  const INT32 pic = R_CheckTextureNumForName("KDFPAT");
  ASSERT_GE(pic, 0);
  EXPECT_NE(tex, pic);
  EXPECT_EQ(textures[tex]->width, 4);
  EXPECT_EQ(textures[tex]->height, 3);
  // The mask is the width less one, 4 - 1 = 3, so column numbers wrap round with a bitwise AND.
  // The height below is in fixed point with 16 fraction bits.
  EXPECT_EQ(texturewidthmask[tex], 3);
  EXPECT_EQ(textureheight[tex], 3 << 16);
  ASSERT_EQ(textures[tex]->patchcount, 2);
  EXPECT_EQ(textures[tex]->patches[0].originx, 0);
  EXPECT_EQ(textures[tex]->patches[1].originx, 2);
  EXPECT_EQ(textures[tex]->patches[1].wad, wad);

  const std::vector<UINT8> left = {10, 11, 12}, right = {20, 21, 22};
  // The picture is two columns wide. Placed at x 0 it gives columns 0 and 1, and placed at x 2 it
  // gives columns 2 and 3, so the same pair comes twice.
  EXPECT_EQ(Column(tex, 0), left);
  EXPECT_EQ(Column(tex, 1), right);
  EXPECT_EQ(Column(tex, 2), left);
  EXPECT_EQ(Column(tex, 3), right);
  EXPECT_EQ(Column(pic, 0), left);

  // A later table (another file added) has the text's texture again, with
  // its patches, though the text itself runs only once.
  const std::string again = consolecapture::Capture([] { R_LoadTextures(); });
  EXPECT_FALSE(Has(again, "is a Texture KDF")) << again;
  const INT32 rebuilt = R_CheckTextureNumForName("KDFTEX");
  ASSERT_GE(rebuilt, 0);
  EXPECT_EQ(Column(rebuilt, 3), right);
}

TEST_F(KdfTexture, APatchRecordNoBlockFilledIsSkippedWhenComposing) {
  const INT32 tex = R_CheckTextureNumForName("HALFTEX");
  ASSERT_GE(tex, 0);
  // 0xFFFF marks a record that has no file behind it. The one PATCH block went into record 0 at x
  // 2, so columns 0 and 1 stay transparent and column 3 shows the picture's column 1.
  EXPECT_EQ(textures[tex]->patches[1].wad, 0xFFFF);
  const std::vector<UINT8> empty(3, TRANSPARENTPIXEL), right = {20, 21, 22};
  EXPECT_EQ(Column(tex, 0), empty);
  EXPECT_EQ(Column(tex, 3), right);
}

TEST_F(KdfTexture, TheTableGrowsForLaterTexturesAndKeepsItsEntries) {
  const INT32 tex = R_CheckTextureNumForName("KDFTEX");
  ASSERT_GE(tex, 0);
  // Reading a column here makes sure the texture is composed before the table grows; otherwise
  // there would be no cached block to carry over.
  const std::vector<UINT8> before = Column(tex, 1);
  const INT32 count = numtextures;
  std::string text;
  for (int i = 0; i < 40; i++)
    text += "TEXTURE GROWN" + std::to_string(i) + "\nWIDTH = 2\nHEIGHT = 3\nNUMPATCHES = 1\n\nPATCH KDFPAT\n\n";
  // The forty new textures take the numbers from count to count + 39 in text order, so GROWN39 is
  // the last one and KDFTEX keeps the number it had.
  const std::string log = RunKdf(text, wad);
  EXPECT_FALSE(Has(log, "WARNING")) << log;
  EXPECT_EQ(numtextures, count + 40);
  EXPECT_EQ(R_CheckTextureNumForName("KDFTEX"), tex);
  EXPECT_EQ(R_CheckTextureNumForName("GROWN39"), count + 39);
  // The composed block moved with the table: it is still used, and freeing
  // it clears the entry that now owns it.
  EXPECT_EQ(Column(tex, 1), before);
  R_FlushTextureCache();
  EXPECT_EQ(texturecache[tex], nullptr);
  // After the flush this column has to be composed afresh, which shows that entries added by
  // growing the table work as well as the first ones.
  EXPECT_EQ(Column(count + 39, 1), (std::vector<UINT8>{20, 21, 22}));
}

TEST_F(KdfTexture, PatchesOnlyFillFreeRecordsOfTheTextsOwnTexture) {
  // This texture was made from the picture itself and not by a TEXTURE block. A PATCH in a text
  // that defines no texture must therefore leave it alone, even though the names match.
  const INT32 pic = R_CheckTextureNumForName("KDFPAT");
  const texpatch_t built = textures[pic]->patches[0];
  std::string log = RunKdf("PATCH KDFPAT\nX = 5\n", wad);
  EXPECT_TRUE(Has(log, "Line 0: readpatch: no texture of this text takes patch KDFPAT")) << log;
  EXPECT_EQ(textures[pic]->patches[0].originx, built.originx);

  log = RunKdf("TEXTURE ONEPATCH\nWIDTH = 2\nHEIGHT = 3\nNUMPATCHES = 1\n\nPATCH KDFPAT\nX = 1\n\nPATCH KDFPAT\nX = 9\n",
               wad);
  EXPECT_TRUE(Has(log, "Line 8: readpatch: texture ONEPATCH has no free patch record for KDFPAT")) << log;
  const INT32 one = R_CheckTextureNumForName("ONEPATCH");
  ASSERT_GE(one, 0);
  EXPECT_EQ(textures[one]->patches[0].originx, 1);
}

TEST_F(KdfTexture, UnknownWordsWarn) {
  const std::string log =
      RunKdf("TEXTURE WORDY\nWIDTH = 2\nDEPTH = 4\nHEIGHT = 3\nNUMPATCHES = 1\n\nPATCH KDFPAT\nZ = 1\nY = -1\n", wad);
  // An unknown word costs only its own line. HEIGHT after DEPTH and Y after Z are still read, or
  // the texture would have no height and originy would not be -1.
  ExpectAll(log, {"Line 2: readtexture: unknown word 'DEPTH'", "Line 7: readpatch: unknown word 'Z'"});
  const INT32 tex = R_CheckTextureNumForName("WORDY");
  ASSERT_GE(tex, 0);
  EXPECT_EQ(textures[tex]->patches[0].originy, -1);
}

// True for a non-zero exit code and also for a child ended by a signal; only a normal exit with
// code 0 is refused.
bool ExitedWithFailure(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

struct BrokenTexture {
  const char *text;
  const char *message;
};

// Both the start-up test and the run-time test go through these rows. The run-time test tells them
// apart by the start of the message: "Texture" means the TEXTURE block itself was refused, so keep
// that wording in step when adding a row.
const BrokenTexture BROKEN_TEXTURES[] = {
    {"TEXTURE NOHEIGHT\nWIDTH = 8\nNUMPATCHES = 1\n", "Texture NOHEIGHT has no height!"},
    {"TEXTURE NOWIDTH\nWIDTH = 0\nHEIGHT = 8\nNUMPATCHES = 1\n", "Texture NOWIDTH has no width!"},
    {"TEXTURE NEGATIVE\nWIDTH = -8\nHEIGHT = 8\nNUMPATCHES = 1\n", "Texture NEGATIVE has no width!"},
    {"TEXTURE TOOTALL\nWIDTH = 8\nHEIGHT = 40000\nNUMPATCHES = 1\n", "Texture TOOTALL has no height!"},
    {"TEXTURE NOPATCH\nWIDTH = 8\nHEIGHT = 8\nNUMPATCHES = -1\n", "Texture NOPATCH has no patches!"},
    {"TEXTURE NOLUMP\nWIDTH = 8\nHEIGHT = 8\nNUMPATCHES = 1\n\nPATCH NOSUCH\n",
     "readpatch: Missing patch in texture NOLUMP"},
};

TEST(KdfTextureStartUp, ABrokenTextureEndsTheProgram) {
  // In this style the child process starts the test program anew and runs only this test up to the
  // statement, so it does not inherit the state earlier tests left behind. The parent survives
  // each row and can go on to the next.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const BrokenTexture &b : BROKEN_TEXTURES) EXPECT_EXIT(RunKdf(b.text), ExitedWithFailure, b.message) << b.text;
}

// ---- Cutscenes

const scene_t &Scene(INT32 cutscene, INT32 scene) { return cutscenes[cutscene - 1]->scene[scene - 1]; }

TEST(KdfCutscene, ScenesAndTheirKeys) {
  // A page runs to its '#'; the rest of that line is the blank line that
  // ends the scene.
  const std::string out = RunKdf(
      "CUTSCENE 3\nNUMSCENES = 2\n# two scenes\nSCENE 1\nNUMBEROFPICS = 2\nPIC1NAME = INTROPIC1\nPIC1DURATION = 70\n"
      "PIC3NAME = ABC\nPIC3HIRES = yes\nPIC3XCOORD = 16\nPIC3YCOORD = 24\nMUSICSLOT = 5\nMUSICLOOP = 1\n"
      "TEXTXPOS = 8\nTEXTYPOS = 150\nFADECOLOR = 31\nFADEINID = 2\nFADEOUTID = 3\n"
      "SCENETEXT = First line\nsecond line#\n"
      "SCENE 2\nPIC1NAME = B\n\n\nHUDITEM 29\nY = 3\n");
  EXPECT_FALSE(Has(out, "WARNING")) << out;
  ASSERT_NE(cutscenes[2], nullptr);
  EXPECT_EQ(cutscenes[2]->numscenes, 2);
  // Scenes and pictures count from 1 in the text and from 0 in the arrays, so PIC3 is index 2. Its
  // keys are kept although NUMBEROFPICS is 2.
  const scene_t &one = Scene(3, 1);
  EXPECT_EQ(one.numpics, 2);
  // INTROPIC1 has nine letters and a picture name holds eight, so the last is cut. The compare
  // gives the length itself and does not rely on a terminator after the eighth.
  EXPECT_EQ(std::string(one.picname[0], 8), "INTROPIC");
  EXPECT_EQ(one.picduration[0], 70);
  EXPECT_STREQ(one.picname[2], "ABC");
  EXPECT_EQ(one.pichires[2], 1);
  EXPECT_EQ(one.xcoord[2], 16);
  EXPECT_EQ(one.ycoord[2], 24);
  EXPECT_EQ(one.musicslot, 5);
  EXPECT_EQ(one.musicloop, 1);
  EXPECT_EQ(one.textxpos, 8);
  EXPECT_EQ(one.textypos, 150);
  EXPECT_EQ(one.fadecolor, 31);
  EXPECT_EQ(one.fadeinid, 2);
  EXPECT_EQ(one.fadeoutid, 3);
  // The page keeps its lines and the '#' where the writer stops.
  EXPECT_STREQ(one.text, "First line\nsecond line#");
  EXPECT_STREQ(Scene(3, 2).picname[0], "B");
  // Two blank lines ended the cutscene: the next block is read as one.
  EXPECT_EQ(hudinfo[HUD_LAP].y, 3);
}

TEST(KdfCutscene, WarningsAndClampedValues) {
  const std::string out = RunKdf(
      "CUTSCENE 4\nNUMSCENES = 500\nSCENE 129\nWHAT = 1\nNUMSCENES\nSCENE 1\nPIC9NAME = X\nPIC1SIZE = 2\nTEXT = 1\n\n"
      "NUMSCENES = 0\n\nCUTSCENE 129\nNUMSCENES = 1\n");
  ExpectAll(out, {"Line 1: Cutscene 4: NUMSCENES 500 out of range (1 - 128)",
                  "Line 2: Scene number 129 out of range (1 - 128)",
                  "Line 3: Cutscene 4: unknown word 'WHAT', Scene <num> expected.",
                  "Line 4: No value for token NUMSCENES", "Line 6: CutSceneScene 4: unknown word 'PIC9NAME'",
                  "Line 7: CutSceneScene 4: unknown word 'PIC1SIZE'", "Line 8: CutSceneScene 4: unknown word 'TEXT'",
                  "Line 10: Cutscene 4: NUMSCENES 0 out of range (1 - 128)",
                  "Line 12: Cutscene number 129 out of range (1 - 128)"});
  // A number out of range is moved to the nearer bound: the last one given, 0, becomes 1. It hides
  // what 500 did, so a second run is needed to see 500 become 128.
  EXPECT_EQ(cutscenes[3]->numscenes, 1);
  RunKdf("CUTSCENE 4\nNUMSCENES = 500\n");
  EXPECT_EQ(cutscenes[3]->numscenes, 128);
}

TEST(KdfCutscene, EveryScenePageIsTextAndFitsTheWriter) {
  const std::string longtext(1500, 'w');
  // The page "Hello" ends at the '#', and the rest of that line is then read as a key of its own.
  // That is how the bare SCENETEXT comes right after a page that was filled, and it must empty it.
  const std::string out = RunKdf("CUTSCENE 5\nSCENE 1\nSCENETEXT = Hello\n#SCENETEXT\n\nSCENE 2\nSCENETEXT = " +
                                 longtext + "\nmore#\n");
  EXPECT_TRUE(Has(out, "Cutscene 5: scene text exceeds max length of 1023")) << out;
  // A SCENETEXT without '=' leaves an empty page, as has every scene no
  // block gave a text.
  ASSERT_NE(Scene(5, 1).text, nullptr);
  EXPECT_STREQ(Scene(5, 1).text, "");
  // Scenes without a text hold an empty string and not a null pointer, up to the last of the 128,
  // so code that shows a page can read it without asking first.
  ASSERT_NE(Scene(5, 3).text, nullptr);
  EXPECT_STREQ(Scene(5, 3).text, "");
  ASSERT_NE(Scene(5, 128).text, nullptr);
  EXPECT_EQ(std::strlen(Scene(5, 2).text), CUTSCENE_TEXTLEN);
  // A later block replaces a scene's page.
  RunKdf("CUTSCENE 5\nSCENE 2\nSCENETEXT = Short\n#\n");
  EXPECT_STREQ(Scene(5, 2).text, "Short\n#");
}

// ---- Characters

class KdfCharacter : public ::testing::Test {
 protected:
  // Both tables are global and the tests write into them, so they are saved before each test and
  // put back after it. Tests that count on entry 4 being the first hidden one depend on this.
  void SetUp() override {
    std::copy(std::begin(PlayerMenu), std::end(PlayerMenu), savedmenu);
    std::copy(std::begin(description), std::end(description), saveddesc);
  }
  void TearDown() override {
    std::copy(std::begin(savedmenu), std::end(savedmenu), PlayerMenu);
    std::copy(std::begin(saveddesc), std::end(saveddesc), description);
  }
  menuitem_t savedmenu[MAXCHARACTERSLOTS];
  description_t saveddesc[MAXCHARACTERSLOTS];
};

constexpr UINT16 HIDDEN = MI_SPACE | MI_GRAYPATCH;

TEST_F(KdfCharacter, StartingEntries) {
  for (INT32 i = 0; i < MAXCHARACTERSLOTS; i++) EXPECT_EQ(PlayerMenu[i].status, i < 4 ? MI_CALL : HIDDEN) << i;
}

TEST_F(KdfCharacter, AnEntryGoesToTheFirstHiddenSlot) {
  // The search for a hidden entry starts at 0 when no number is given. Entries 0 to 3 are in use,
  // so everything lands in entry 4. The picture name is cut to eight letters, the skin name is put
  // in lower case, and the '#' is not kept in the notes.
  const std::string out = RunKdf(
      "CHARACTER\nPICNAME = CHRNEWGUY\nSKINNAME = NewGuy&Buddy\nSTATUS = 1\n"
      "PLAYERTEXT = First line\nsecond line\nthird line\n#\n");
  EXPECT_FALSE(Has(out, "WARNING")) << out;
  EXPECT_EQ(std::string(description[4].picname, 8), "CHRNEWGU");
  EXPECT_STREQ(description[4].skinname, "newguy&buddy");
  EXPECT_EQ(PlayerMenu[4].status, MI_CALL);
  EXPECT_STREQ(description[4].notes, "First line\nsecond line\nthird line\n");
  EXPECT_EQ(description[0].picname[0], '\0');
  EXPECT_EQ(PlayerMenu[5].status, HIDDEN);
}

TEST_F(KdfCharacter, StatusZeroHidesThatEntry) {
  // STATUS acts on the very entry that was named, in use or not, unlike the keys that look for a
  // hidden entry first.
  RunKdf("CHARACTER 2\nSTATUS = 0\n");
  EXPECT_EQ(PlayerMenu[2].status, HIDDEN);
  EXPECT_EQ(PlayerMenu[1].status, MI_CALL);
  EXPECT_EQ(PlayerMenu[3].status, MI_CALL);
  // Hidden now, the entry is the first free one from 2 up.
  RunKdf("CHARACTER 2\nSKINNAME = other\nSTATUS = 1\n");
  EXPECT_STREQ(description[2].skinname, "other");
  EXPECT_EQ(PlayerMenu[2].status, MI_CALL);
}

TEST_F(KdfCharacter, NotesAreCutAndNeverUnderrun) {
  struct Case {
    const char *text;
    const char *notes;
  };
  // The last character read is taken off, as it is normally the '#'. A text that ends without one
  // loses a letter, "no end" becoming "no en", while an empty text must stay empty and not reach
  // in front of its buffer.
  const Case cases[] = {
      {"PLAYERTEXT =\n", ""},
      {"PLAYERTEXT\n", ""},
      {"PLAYERTEXT = #\n", ""},
      {"PLAYERTEXT = no end", "no en"},
      {"PLAYERTEXT = a\nb # after\n#\n", "a\nb "},
  };
  for (const Case &c : cases) {
    // With the menu back in its saved state entry 6 is hidden, and so free, in every round. Had a
    // round left it in use, the next text would go to a later entry.
    std::copy(std::begin(savedmenu), std::end(savedmenu), PlayerMenu);
    const std::string out = RunKdf(std::string("CHARACTER 6\n") + c.text);
    EXPECT_STREQ(description[6].notes, c.notes) << c.text << "\n" << out;
  }
  std::string many = "CHARACTER 7\nPLAYERTEXT = 0\n";
  for (int i = 1; i < 30; i++) many += std::to_string(i) + "\n";
  RunKdf(many + "#\n");
  const std::string notes = description[7].notes;
  // Thirty lines, 0 to 29, go in and the first twenty are kept. The newline after the twentieth is
  // cut too, which leaves 19 newlines and "19" at the very end.
  EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 19);
  EXPECT_EQ(notes.substr(notes.size() - 3), "\n19");

  RunKdf("CHARACTER 8\nPLAYERTEXT = " + std::string(1000, 'n') + "\n#\n");
  EXPECT_EQ(std::strlen(description[8].notes), 440u);
}

TEST_F(KdfCharacter, WarningsAndFullTables) {
  std::string out = RunKdf("CHARACTER 32\nSTATUS = 1\n\nCHARACTER 9\nSKINNAME = " + std::string(40, 's') +
                           "\nCOLOUR = 3\nPICNAME\n");
  ExpectAll(out, {"Line 0: Character 32 out of range (0 - 31)", "Line 5: readPlayer 9: unknown word 'COLOUR'"});
  EXPECT_EQ(std::strlen(description[9].skinname), 33u);
  // PICNAME without a value ended the block.
  EXPECT_FALSE(Has(out, "Unknown word")) << out;

  // With no hidden entry left, PICNAME finds no place and ends the block. The SKINNAME line then
  // reaches the dispatcher, which does not know it, and no entry is changed.
  for (menuitem_t &item : PlayerMenu) item.status = MI_CALL;
  out = RunKdf("CHARACTER 0\nPICNAME = FULL\nSKINNAME = full\n");
  EXPECT_TRUE(Has(out, "Line 2: Unknown word: SKINNAME")) << out;
  for (const description_t &d : description) EXPECT_NE(std::string(d.picname, 4), "FULL");
}

// ---- HUD items

TEST(KdfHudItem, APositionChangesOnlyItsRow) {
  hudinfo_t before[NUMHUDITEMS];
  std::copy(std::begin(hudinfo), std::end(hudinfo), before);
  const std::string out = RunKdf("HUDITEM LIVESPIC\nX = 16\n");
  EXPECT_FALSE(Has(out, "WARNING")) << out;
  for (INT32 i = 0; i < NUMHUDITEMS; i++) {
    EXPECT_EQ(hudinfo[i].x, i == HUD_LIVESPIC ? 16 : before[i].x) << i;
    EXPECT_EQ(hudinfo[i].y, before[i].y) << i;
  }
  // An item can be given by name, with or without HUD_, or by number, 29 being HUD_LAP. The keys
  // may come in either order, and a comment after a value is ignored.
  RunKdf("HUDITEM HUD_RINGS\nY = 50\nX = -4\n\nHUDITEM 29\nX = 300 # far right\n");
  EXPECT_EQ(hudinfo[HUD_RINGS].x, -4);
  EXPECT_EQ(hudinfo[HUD_RINGS].y, 50);
  EXPECT_EQ(hudinfo[HUD_LAP].x, 300);
  std::copy(std::begin(before), std::end(before), hudinfo);
}

TEST(KdfHudItem, RefusedItemsAndKeys) {
  hudinfo_t before[NUMHUDITEMS];
  std::copy(std::begin(hudinfo), std::end(hudinfo), before);
  const std::string out = RunKdf("HUDITEM 30\nX = 1\n\nHUDITEM NOSUCH\nZ = 2\nX 5\nY = 7\n");
  ExpectAll(out, {"Line 0: HUD item number 30 out of range (0 - 29)", "Line 3: Couldn't find huditem named 'HUD_NOSUCH'",
                  "Line 4: HUD item 0: unknown word 'Z'", "Line 5: No value found"});
  // Item 30 is refused together with its block. The unknown name only warns and falls back to item
  // 0, HUD_LIVESNAME, so Y = 7 lands there; "X 5" has no '=' and sets nothing.
  EXPECT_EQ(hudinfo[HUD_LIVESNAME].x, before[HUD_LIVESNAME].x);
  EXPECT_EQ(hudinfo[HUD_LIVESNAME].y, 7);
  std::copy(std::begin(before), std::end(before), hudinfo);
}

// ---- Files added after start-up

// Last in this program: from here on texts count as coming from files
// added at run time.
TEST(KdfTextureRunTime, ABrokenTextureOfAnAddedFileIsDropped) {
  const UINT16 wad = LoadTextureAddOn();
  ASSERT_NE(wad, LUMP_ABSENT);
  // After this call a broken texture no longer ends the program, which is why the same texts can
  // be run here without a child process.
  KDF_RunStartupCommands();
  for (const BrokenTexture &b : BROKEN_TEXTURES) {
    const INT32 count = numtextures;
    const std::string out = RunKdf(b.text, wad);
    EXPECT_TRUE(Has(out, b.message)) << out;
    // A missing patch is noticed only after its TEXTURE block has been read, so for that row just
    // the message is checked and not the count.
    if (std::strncmp(b.message, "Texture", 7) == 0) {
      EXPECT_EQ(numtextures, count) << b.text;
    }
  }
}

}  // namespace
