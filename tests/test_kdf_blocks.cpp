// The KDF blocks: object types, states, sprites, sounds, lights, level
// headers, the main configuration and wipes, with the values refused
// because a server's add-on must not be able to break its clients.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command.h"
#include "d_main.h"
#include "f_wipe.h"
#include "g_game.h"
#include "hardware/hw_light.h"
#include "info.h"
#include "kdf_fixture.h"
#include "kdf_main.h"
#include "kdf_maincfg.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "s_sound.h"
#include "sounds.h"

namespace {

using kdftest::Has;
using kdftest::RunKdf;

// ---- Objects and states

TEST(KdfObject, ValuesAreExpressionsInOneWord) {
  // A value ends at the first space. Without spaces the two flags of object 10 combine to 6, while
  // object 11 keeps just MF_SOLID, which is 2.
  RunKdf("OBJECT 10\nFLAGS = MF_SOLID|MF_SHOOTABLE\nEDITORNUM = 1+1\nSPAWNHEALTH = 1+1\n\n"
      "OBJECT 11\nFLAGS = MF_SOLID | MF_SHOOTABLE # a comment\n# a comment line\nSPEED = 3*FRACUNIT\n");
  EXPECT_EQ(mobjinfo[10].flags, 6);
  // EDITORNUM is read as a plain number that stops at the plus sign, so 1+1 gives 1, whereas
  // SPAWNHEALTH evaluates the same text to 2.
  EXPECT_EQ(mobjinfo[10].editornum, 1);
  EXPECT_EQ(mobjinfo[10].spawnhealth, 2);
  EXPECT_EQ(mobjinfo[11].flags, 2);
  EXPECT_EQ(mobjinfo[11].speed, 3 * 65536);
}

TEST(KdfObject, StateAndSoundNumbersOutsideTheirTablesAreRefused) {
  // Copied first, so the test can show that a refused number leaves the field as it was. The
  // reported line numbers count from the line after the block's header.
  const mobjinfo_t before = mobjinfo[12];
  const std::string out = RunKdf("OBJECT 12\nSPAWNSTATE = 4514\nDEATHSOUND = -1\nSEESTATE = 3\nFOO = 1\n");
  EXPECT_TRUE(Has(out, "Line 1: Thing 12: SPAWNSTATE 4514 out of range (0 - 4513)")) << out;
  EXPECT_TRUE(Has(out, "Line 2: Thing 12: DEATHSOUND -1 out of range (0 - 1921)")) << out;
  EXPECT_TRUE(Has(out, "Line 4: Thing 12: unknown word 'FOO'")) << out;
  EXPECT_EQ(mobjinfo[12].spawnstate, before.spawnstate);
  EXPECT_EQ(mobjinfo[12].deathsound, before.deathsound);
  // A refused line does not end the block: this later line is still applied.
  EXPECT_EQ(mobjinfo[12].seestate, 3);
}

TEST(KdfState, ActionsByNameAndCheckedNumbers) {
  // Action names match in either case. The frame letter counts from A, so C is 2, and
  // FF_FULLBRIGHT adds 0x8000.
  RunKdf("STATE 20\nACTION = a_pain\nSPRITENUMBER = 3\nSPRITEFRAME = C|FF_FULLBRIGHT\nVAR1 = 7\nVAR2 = -2\n");
  EXPECT_EQ(states[20].action, A_Pain);
  EXPECT_EQ(states[20].sprite, 3);
  EXPECT_EQ(states[20].frame, 2u | 0x8000u);
  EXPECT_EQ(states[20].var1, 7);
  EXPECT_EQ(states[20].var2, -2);
  const std::string out = RunKdf("STATE 20\nACTION = A_NOSUCH\nNEXT = 5000\nSPRITENUMBER = 600\nWHAT = 1\n");
  EXPECT_TRUE(Has(out, "Line 1: Unknown action A_NOSUCH")) << out;
  EXPECT_TRUE(Has(out, "Line 2: Frame 5000 out of range (0 - 4513)")) << out;
  EXPECT_TRUE(Has(out, "Line 3: Sprite number 600 out of range (0 - 520)")) << out;
  EXPECT_TRUE(Has(out, "Line 4: Frame 20: unknown word 'WHAT'")) << out;
  // The refusals differ in effect. An unknown action keeps the earlier one, but a sprite number
  // out of range puts the sprite at 0 instead of leaving the 3 set above.
  EXPECT_EQ(states[20].action, A_Pain);
  EXPECT_EQ(states[20].nextstate, 0);
  EXPECT_EQ(states[20].sprite, 0);
  RunKdf("STATE 20\nACTION = NONE\n");
  EXPECT_EQ(states[20].action, nullptr);
}

// ---- Sprites, sounds and lights

TEST(KdfLight, LightValuesAndRefusedNumbers) {
  const std::string out = RunKdf(
      "LIGHT 5\nTYPE = 2\nOFFSETX = 1.5\nCORONACOLOR = 0xFF\nDYNAMICCOLOR = 4294967295\n"
      "DYNAMICRADIUS = 48\nCORONARADIUS = 3.25\nGLOW = 1\n\n"
      "LIGHT 61\nTYPE = 1\n\n"
      "SPRITE 7\nLIGHTTYPE = 5\n\n"
      "SPRITE 8\nLIGHTTYPE = 61\nLIGHTTYPE = -1\n");
  EXPECT_EQ(lspr[5].type, 2);
  EXPECT_FLOAT_EQ(lspr[5].light_xoffset, 1.5f);
  // Colours are read as decimal, so 0xFF stops at the x and gives 0. The largest 32-bit value in
  // the next check must survive whole.
  EXPECT_EQ(lspr[5].corona_color, 0u);
  EXPECT_EQ(lspr[5].dynamic_color, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(lspr[5].dynamic_radius, 48.0f);
  // Derived when the radius is set: 48 * 48 = 2304. The two fields have to change together.
  EXPECT_FLOAT_EQ(lspr[5].dynamic_sqrradius, 2304.0f);
  EXPECT_FLOAT_EQ(lspr[5].corona_radius, 3.25f);
  EXPECT_TRUE(Has(out, "Light 5: unknown word 'GLOW'")) << out;
  EXPECT_TRUE(Has(out, "Light number 61 out of range (1 - 60)")) << out;
  // A sprite refers to its light by address, so the light table's entries must stay in place.
  EXPECT_EQ(t_lspr[7], &lspr[5]);
  EXPECT_TRUE(Has(out, "Sprite 8: light 61 out of range (0 - 60)")) << out;
  EXPECT_TRUE(Has(out, "Sprite 8: light -1 out of range (0 - 60)")) << out;
  // Sprites may use light 0 but a LIGHT block may not define it, hence the two different ranges in
  // the messages. After both refusals sprite 8 is at light 0.
  EXPECT_EQ(t_lspr[8], &lspr[0]);
  // Colours beyond the 32-bit range are refused rather than wrapped.
  EXPECT_TRUE(Has(RunKdf("LIGHT 6\nCORONACOLOR = 4294967296\n"), "Light 6: CORONACOLOR must be 0 - 4294967295"));
}

TEST(KdfSound, ParametersAndAClaimedSlotStaysClaimed) {
  kdftest::EnsureZone();
  // Claims a slot at run time, which the SOUND block then finds by its name in capitals behind the
  // SFX_ prefix. The second block addresses its sound by number instead.
  const sfxenum_t slot = S_AddSoundFx("kdfsnd", false, 0, false);
  ASSERT_NE(slot, sfx_None);
  const std::string out = RunKdf("SOUND SFX_KDFSND\nSINGULAR = 1\nFLAGS = 12\nPRIORITY = 0\nPITCH = 3\n\n"
                              "SOUND 0\nPRIORITY = 9\n");
  EXPECT_EQ(S_sfx[slot].singular, 1);
  EXPECT_EQ(S_sfx[slot].flags, 12);
  // A priority of 0 marks a slot as free, so accepting it would let a later sound take over this
  // one while it is in use.
  EXPECT_NE(S_sfx[slot].priority, 0);
  EXPECT_TRUE(Has(out, "priority 0 would free a claimed slot")) << out;
  EXPECT_TRUE(Has(out, "Sound " + std::to_string(slot) + " : unknown word 'PITCH'")) << out;
  EXPECT_EQ(S_sfx[0].priority, 9);
}

// ---- Level headers

TEST(KdfLevel, KeysAndTheirRules) {
  const std::string out = RunKdf(
      "LEVEL 5\n"
      "SUBTITLE = Mixed Case\n"
      "LEVELNAME = Red Rocks\n"
      "NEXTLEVEL = B2\n"
      "TYPEOFLEVEL = SOLO,COOP,2D\n"
      "MUSICSLOT = 0\n"
      "MUSICSLOTTRACK = 0\n"
      "UNLOCKABLE = 0\n"
      "MENUFLAGS = 31\n"
      "ZELKINATTACK = NO\n"
      "BONUSTYPE = BOSS\n"
      "FORCECHARACTER = Jolt\n"
      "WEATHER = PRECIP_SNOW\n"
      "SKYBOXSCALE = 4\n"
      "SKYBOXSCALEY = 9\n"
      "INTERSCREEN = INTERPIC1\n"
      "GRADES1 = 10,20,30,40,50,60\n"
      "ACT = 20\n"
      "NUMLAPS = 7\n");
  // Level numbers start at 1 and the table at 0, so level 5 is entry 4.
  mapheader_t *h = mapheaderinfo[4];
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h->subtitle, "Mixed Case");
  // Case is treated per key: the subtitle keeps its own, the level name is raised to capitals and
  // the forced character is lowered.
  EXPECT_STREQ(h->levelname, "RED ROCKS");
  // Extended map numbers start at A0 = 100, with 36 second characters to a letter. B0 is therefore
  // 136 and B2 is 138.
  EXPECT_EQ(h->nextlevel, 138);
  EXPECT_EQ(h->typeoflevel, 0x103);
  EXPECT_EQ(h->musicslot, 0);
  // Zero for the track and for the unlockable is stored as one below zero: 0xFFFF in 16 bits here
  // and 255 in the next check.
  EXPECT_EQ(static_cast<UINT16>(h->musicslottrack), 0xFFFF);
  EXPECT_EQ(h->unlockrequired, 255);
  // ZELKINATTACK = NO comes after MENUFLAGS and clears bit 0x08 of the value already set, so 31
  // becomes 23. In the other order MENUFLAGS would have the last word.
  EXPECT_EQ(h->menuflags, 31 & ~0x08);
  EXPECT_EQ(h->bonustype, 1);
  EXPECT_STREQ(h->forcecharacter, "jolt");
  EXPECT_EQ(h->weather, 2);
  // SKYBOXSCALE sets both axes checked here, and the later SKYBOXSCALEY replaces the vertical one,
  // so the general key has to come first.
  EXPECT_EQ(h->skybox_scalex, 4);
  EXPECT_EQ(h->skybox_scaley, 9);
  // The field holds eight characters with no terminator needed, so the length is passed
  // explicitly. The ninth character of INTERPIC1 is cut.
  EXPECT_EQ(std::string(h->interscreen, 8), "INTERPIC");
  EXPECT_EQ(h->numgradedmares, 1);
  EXPECT_EQ(h->actnum, 0);
  EXPECT_EQ(h->numlaps, 7);
  EXPECT_TRUE(Has(out, "Line 17: Level header 5: invalid act number 20")) << out;
}

TEST(KdfLevel, WarningsAndRefusedValues) {
  // The lines follow the order of the messages expected below. The space after the comma in
  // TYPEOFLEVEL becomes part of the second flag's name, so that flag is unknown and SOLO alone
  // counts.
  const std::string out = RunKdf(
      "LEVEL 6\n"
      "LEVELNAME = abcdefghijklmnopqrstuvwxy\n"
      "TYPEOFLEVEL = SOLO, COOP\n"
      "UNLOCKABLE = 33\n"
      "GRADES9 = 1\n"
      "GRADE = 1\n"
      "MUSICSLOT = 2000\n"
      "BONUSTYPE = 3\n"
      "SCRIPTNAME = LUA;QUIT\n"
      "RUNKDF = ../ETC\n"
      "FORCECHARACTER = a b\n"
      "= leading\n"
      "TRAILING=\n"
      "NOEQUALS\n");
  mapheader_t *h = mapheaderinfo[5];
  ASSERT_NE(h, nullptr);
  // The last three texts pin how a line is split at the equals sign. The character before it is
  // dropped as if it were a space, which turns TRAILING= into TRAILIN. A line without the sign is
  // reported before the block's own prefix is added.
  const char *expected[] = {
      "Line 1: Level header 6: levelname exceeds max length of 21\n",
      "Line 2: Level header 6: unknown typeoflevel flag  COOP\n",
      "Line 3: Level header 6: invalid unlockable number 33\n",
      "Line 4: Level header 6: unknown word 'GRADES9'\n",
      "Line 5: Level header 6: unknown word 'GRADE'\n",
      "Line 6: Level header 6: music 2000 out of range (0 - 1050)\n",
      "Line 7: Level header 6: invalid bonus type number 3\n",
      "Line 8: Level header 6: scriptname must be a plain name\n",
      "Line 9: Level header 6: runkdf must be a plain name\n",
      "Line 10: Level header 6: forcecharacter must be a plain name\n",
      "Line 11: Level header 6: unknown word ''\n",
      "Line 12: Level header 6: unknown word 'TRAILIN'\n",
      "Line 13: No value found\n",
  };
  for (const char *e : expected) EXPECT_TRUE(Has(out, e)) << e << "--- got:\n" << out;
  // The name is cut at 21 letters, a to u, rather than refused.
  EXPECT_STREQ(h->levelname, "ABCDEFGHIJKLMNOPQRSTU");
  EXPECT_EQ(h->typeoflevel, 1);
  EXPECT_EQ(h->unlockrequired, 255);
  EXPECT_EQ(h->musicslot, 6);
  // A refused script or KDF name leaves the field starting with #, while a refused character name
  // leaves an empty string.
  EXPECT_EQ(h->scriptname[0], '#');
  EXPECT_EQ(h->runkdf[0], '#');
  EXPECT_EQ(h->forcecharacter[0], '\0');
}

TEST(KdfLevel, ASecondBlockStartsFromDefaults) {
  // The second block does not set SKYNUM, so the sky returns to 1 instead of keeping the 9 from
  // the first.
  RunKdf("LEVEL 7\nACT = 2\nSKYNUM = 9\n\nLEVEL 7\nACT = 3\n");
  EXPECT_EQ(mapheaderinfo[6]->actnum, 3);
  EXPECT_EQ(mapheaderinfo[6]->skynum, 1);
}

// ---- Main configuration

// Every main-configuration value a block may change, as the program starts
// with them: each test of the block starts from these, whatever an earlier
// test in the same process set.
struct MainCfgValues {
  // The members copy the globals of the same name when the object is built; the :: picks the
  // global, as the plain name would mean the member itself. A new MAINCFG value needs a member
  // here and a line in Restore, or it will leak between tests.
  INT16 spstage_start = ::spstage_start, sstage_start = ::sstage_start, sstage_end = ::sstage_end;
  boolean useZelkinSS = ::useZelkinSS;
  UINT8 colours[4] = {skincolor_redteam, skincolor_blueteam, skincolor_redring, skincolor_bluering};
  tic_t tics[8] = {invulntics,     sneakertics,    flashingtics,  rultaflytics,
                   underwatertics, spacetimetics,  extralifetics, gameovertics};
  UINT8 introtoplay = ::introtoplay, creditscutscene = ::creditscutscene, numDemos = ::numDemos;
  boolean looptitle = ::looptitle, disableSpeedAdjust = ::disableSpeedAdjust, savemoddata = ::savemoddata;
  boolean gamedataadded = ::gamedataadded;
  INT32 titlescrollspeed = ::titlescrollspeed;
  tic_t demoDelayTime = ::demoDelayTime, demoIdleTime = ::demoIdleTime;
  UINT8 use1upSound = ::use1upSound, maxXtraLife = ::maxXtraLife;
  std::string gamedatafilename = ::gamedatafilename, timeattackfolder = ::timeattackfolder;
  std::string customversionstring = ::customversionstring, savegamename = ::savegamename, home = ::qvr2home;

  void Restore() const {
    ::spstage_start = spstage_start;
    ::sstage_start = sstage_start;
    ::sstage_end = sstage_end;
    ::useZelkinSS = useZelkinSS;
    // The pointers must be in the same order as the colours array above, since values are paired
    // with variables by index. The tics below work the same way.
    UINT8 *const colourfields[4] = {&skincolor_redteam, &skincolor_blueteam, &skincolor_redring, &skincolor_bluering};
    for (int i = 0; i < 4; i++) *colourfields[i] = colours[i];
    tic_t *const ticfields[8] = {&invulntics,     &sneakertics,   &flashingtics,  &rultaflytics,
                                 &underwatertics, &spacetimetics, &extralifetics, &gameovertics};
    for (int i = 0; i < 8; i++) *ticfields[i] = tics[i];
    ::introtoplay = introtoplay;
    ::creditscutscene = creditscutscene;
    ::numDemos = numDemos;
    ::looptitle = looptitle;
    ::disableSpeedAdjust = disableSpeedAdjust;
    ::savemoddata = savemoddata;
    ::gamedataadded = gamedataadded;
    ::titlescrollspeed = titlescrollspeed;
    ::demoDelayTime = demoDelayTime;
    ::demoIdleTime = demoIdleTime;
    ::use1upSound = use1upSound;
    ::maxXtraLife = maxXtraLife;
    // These targets are real arrays, so sizeof gives their capacity and the copy stays inside it
    // and ends with a terminator.
    std::snprintf(::gamedatafilename, sizeof ::gamedatafilename, "%s", gamedatafilename.c_str());
    std::snprintf(::timeattackfolder, sizeof ::timeattackfolder, "%s", timeattackfolder.c_str());
    std::snprintf(::customversionstring, sizeof ::customversionstring, "%s", customversionstring.c_str());
    std::snprintf(::savegamename, sizeof ::savegamename, "%s", savegamename.c_str());
    std::snprintf(::qvr2home, sizeof ::qvr2home, "%s", home.c_str());
  }
};
// Built before main, hence before any test can change a value. This relies on the globals already
// holding their initial values at that point.
const MainCfgValues startupvalues;

class KdfMainCfg : public testing::Test {
 protected:
  // Restoring before as well as after protects these tests from others outside the fixture that
  // change the same globals, and the other way round.
  void SetUp() override { startupvalues.Restore(); }
  void TearDown() override { startupvalues.Restore(); }
};

TEST_F(KdfMainCfg, StartUpValues) {
  EXPECT_EQ(skincolor_redteam, 18);
  EXPECT_EQ(skincolor_blueteam, 8);
  EXPECT_EQ(skincolor_redring, 18);
  EXPECT_EQ(skincolor_bluering, 7);
  EXPECT_EQ(invulntics, 700u);
  EXPECT_EQ(flashingtics, 105u);
  EXPECT_EQ(gameovertics, 525u);
  EXPECT_EQ(titlescrollspeed, 80);
  EXPECT_EQ(numDemos, 3);
  EXPECT_STREQ(gamedatafilename, "gamedata.dat");
  EXPECT_STREQ(timeattackfolder, "main");
}

TEST_F(KdfMainCfg, ValuesAndCaps) {
  // SSTAGE_START also moves the end to six stages later, so 50 gives 56. The two cutscene numbers
  // are cut to a byte and capped at 128: 200 becomes 128, while 300 wraps to 300 - 256 = 44 and
  // stays below the cap.
  RunKdf("MAINCFG\nSSTAGE_START = 50\nINTROTOPLAY = 200\nCREDITSCUTSCENE = 300\nREDTEAM = SKINCOLOR_GOLD\n"
      "INVULNTICS = 70000\nGAMEOVERTICS = 70000\nUSEZELKINSS = yes\nLOOPTITLE = 1\nCUSTOMVERSION = "
      "a very long version text that goes on and on\n");
  EXPECT_EQ(sstage_start, 50);
  EXPECT_EQ(sstage_end, 56);
  EXPECT_EQ(introtoplay, 128);
  EXPECT_EQ(creditscutscene, 44);
  EXPECT_EQ(skincolor_redteam, 25);
  // INVULNTICS keeps 16 bits, so 70000 becomes 4464; GAMEOVERTICS keeps the full number.
  EXPECT_EQ(invulntics, 70000u & 0xFFFF);
  EXPECT_EQ(gameovertics, 70000u);
  EXPECT_TRUE(useZelkinSS);
  EXPECT_TRUE(looptitle);
  EXPECT_EQ(std::strlen(customversionstring), 31u);
  RunKdf("MAINCFG\nSSTAGE_START = A0\n");
  // Map names work here too: A0 is map 100, and the end follows to 106.
  EXPECT_EQ(sstage_start, 100);
  EXPECT_EQ(sstage_end, 106);
}

TEST_F(KdfMainCfg, UnsafeValuesAreRefused) {
  const std::string out = RunKdf(
      "MAINCFG\nREDTEAM = 26\nBLUERING = -1\nSPSTAGE_START = 0\nSSTAGE_START = 1036\n"
      "TITLESCROLLSPEED = 100000000\nTITLESCROLLSPEED = -5\nNOPE = 1\n");
  const char *expected[] = {
      "Line 1: Maincfg: REDTEAM 26 is not a colour (0 - 25)",
      "Line 2: Maincfg: BLUERING -1 is not a colour (0 - 25)",
      "Line 3: Maincfg: SPSTAGE_START 0 out of range (1 - 1035)",
      "Line 4: Maincfg: SSTAGE_START 1036 out of range (1 - 1035)",
      "Line 5: Maincfg: TITLESCROLLSPEED 100000000 out of range (0 - 1024)",
      "Line 6: Maincfg: TITLESCROLLSPEED -5 out of range (0 - 1024)",
      "Line 7: Maincfg: unknown word 'NOPE'",
  };
  for (const char *e : expected) EXPECT_TRUE(Has(out, e)) << e << "--- got:\n" << out;
  EXPECT_EQ(skincolor_redteam, 18);
  EXPECT_EQ(skincolor_bluering, 7);
  EXPECT_EQ(spstage_start, 1);
  EXPECT_EQ(sstage_start, 50);
  // This is the start-up value. An accepted start of 50 would have made it 56, so the refused line
  // touched neither end.
  EXPECT_EQ(sstage_end, 57);
  EXPECT_EQ(titlescrollspeed, 80);
}

TEST_F(KdfMainCfg, GameDataNames) {
  // The save game path is built from this directory, so it is set before the block runs. The
  // fixture puts the old value back.
  std::snprintf(qvr2home, sizeof qvr2home, "/home/u/qvr2");
  RunKdf("MAINCFG\nGAMEDATA = MyMod.dat\n");
  EXPECT_STREQ(gamedatafilename, "mymod.dat");
  EXPECT_STREQ(timeattackfolder, "mymod");
  // The name without its extension serves as folder and save name, in lower case. The %u stays in
  // the result as a format field.
  EXPECT_STREQ(savegamename, "/home/u/qvr2/mymod%u.ssg");
  EXPECT_TRUE(savemoddata);
  // A single letter before the extension is enough; with none, as in .dat, the name is refused.
  RunKdf("MAINCFG\nGAMEDATA = x.dat\n");
  EXPECT_STREQ(gamedatafilename, "x.dat");
}

// True for a non-zero exit code and also for death by a signal, so the test does not depend on how
// the fatal error ends the process.
bool ExitedWithFailure(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

TEST_F(KdfMainCfg, BadGameDataNameIsFatalAtStartUp) {
  // The threadsafe style runs the test in a newly started copy of the program, where start-up has
  // not ended yet. A plain fork would inherit an ended start-up from an earlier test, and the bad
  // name would not be fatal.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Covers an empty stem, the game's own file in both cases, a space, a wrong extension, a stem of
  // dots and a path.
  const char *bad[] = {".dat", "gamedata.dat", "GAMEDATA.DAT", "my mod.dat", "mymod.txt", "...dat",
                       "a/../b.dat"};
  for (const char *name : bad) {
    EXPECT_EXIT(RunKdf(std::string("MAINCFG\nGAMEDATA = ") + name + "\n"), ExitedWithFailure,
                "Maincfg: bad data file name")
        << name;
  }
}

TEST_F(KdfMainCfg, BadGameDataNameOfAnAddedFileSkipsTheBlock) {
  // Ends start-up, so the blocks below count as coming from an added file. The fixture does not
  // undo this: it holds for the rest of the process.
  KDF_RunStartupCommands();
  const std::string longname = std::string(60, 'a') + ".dat";
  const std::string out = RunKdf("MAINCFG\nGAMEDATA = ....dat\nREDTEAM = 3\n\nMAINCFG\nGAMEDATA = " + longname +
                              "\n\nMAINCFG\nBLUETEAM = 4\n");
  EXPECT_TRUE(Has(out, "Line 1: Maincfg: bad data file name '....DAT'")) << out;
  EXPECT_TRUE(Has(out, "Maincfg: bad data file name '" + std::string(60, 'A') + ".DAT'")) << out;
  // REDTEAM follows the bad name in its block and is skipped with it, while BLUETEAM in the third
  // block is applied.
  EXPECT_EQ(skincolor_redteam, 18);
  EXPECT_EQ(skincolor_blueteam, 4);
  EXPECT_STREQ(gamedatafilename, "gamedata.dat");
  EXPECT_STREQ(timeattackfolder, "main");
}

// Start-up ends once in a process and for good: the test runs in a fresh
// process of its own, before any start-up, whatever ran before it here.
void ExecCfgChecks() {
  kdftest::EnsureZone();
  COM_Init();
  std::string out = RunKdf("MAINCFG\nEXECCFG = X.CFG;QUIT\nEXECCFG = ../A.CFG\nEXECCFG = START.CFG\n");
  EXPECT_TRUE(Has(out, "Line 1: Maincfg: EXECCFG takes a plain file name")) << out;
  EXPECT_TRUE(Has(out, "Line 2: Maincfg: EXECCFG takes a plain file name")) << out;
  // The accepted name is held back, so the command buffer stays empty until start-up ends.
  EXPECT_EQ(com_text.cursize, 0u);
  KDF_RunStartupCommands();
  // The buffer is compared by its length, without relying on a terminator. Just the plain name
  // arrives, in quotes.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(com_text.data), com_text.cursize), "exec \"START.CFG\"\n");
  out = RunKdf("MAINCFG\nEXECCFG = LATE.CFG\n");
  EXPECT_TRUE(Has(out, "Line 1: Maincfg: EXECCFG is only run for files loaded at start-up")) << out;
  // Nothing has executed the buffer in between, so the earlier line is still there and must be the
  // sole content.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(com_text.data), com_text.cursize), "exec \"START.CFG\"\n");
}

TEST_F(KdfMainCfg, ExecCfgRunsOnlyPlainNamesOfStartUpFiles) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ExecCfgChecks();
        if (testing::Test::HasFailure()) {
          // A failed check in the child process does not reach the parent by itself, so it is
          // turned into exit code 1, which the parent sees as a mismatch.
          std::fprintf(stderr, "start-up EXECCFG checks failed\n");
          std::exit(1);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// ---- Wipes

TEST(KdfWipes, ValuesAndRefusals) {
  // A value of -1 switches a wipe off, which is allowed for INTERMISSION_TOBLACK but not for
  // LEVEL_TOBLACK or CREDITS_INTERMEDIATE. CREDITS_INTERMEDIATE appears twice to show that the
  // refused -1 leaves the earlier 5.
  const std::string out = RunKdf(
      "WIPES\n"
      "LEVEL_TOBLACK = -1\n"
      "INTERMISSION_TOBLACK = -1\n"
      "EVALUATION_FINAL = 100\n"
      "CREDITS_INTERMEDIATE = 5\n"
      "TITLESCREEN_FINAL = 255\n"
      "MULTINTER_FINAL = 42\n"
      "CREDITS_INTERMEDIATE = -1\n"
      "LEVEL_INTERMEDIATE = 3\n"
      "SPECINTER_TOBLACK = 7\n");
  const char *expected[] = {
      "Line 1: Wipes: can't disable wipe of type 'LEVEL_TOBLACK'",
      "Line 3: Wipes: bad value '100'",
      "Line 5: Wipes: bad value '255'",
      "Line 7: Wipes: can't disable wipe of type 'CREDITS_INTERMEDIATE'",
      "Line 8: Wipes: unknown word 'LEVEL_INTERMEDIATE'",
  };
  for (const char *e : expected) EXPECT_TRUE(Has(out, e)) << e << "--- got:\n" << out;
  EXPECT_EQ(wipedefs[WIPE_LEVEL_TOBLACK], 0);
  // Off is stored as 255, yet writing 255 directly is refused above, so -1 is the way to ask for
  // it.
  EXPECT_EQ(wipedefs[WIPE_INTERMISSION_TOBLACK], 255);
  // A FINAL wipe sits at a fixed offset from the TOBLACK entry of the same screen. The refused 100
  // leaves this one at 0.
  EXPECT_EQ(wipedefs[WIPE_EVALUATION_TOBLACK + WIPE_FINAL_OFFSET], 0);
  EXPECT_EQ(wipedefs[WIPE_CREDITS_INTERMEDIATE], 5);
  EXPECT_EQ(wipedefs[WIPE_MULTINTER_TOBLACK + WIPE_FINAL_OFFSET], 42);
  EXPECT_EQ(wipedefs[WIPE_SPECINTER_TOBLACK], 7);
}

}  // namespace
