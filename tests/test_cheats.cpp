// The level tester's tools on the first level: the console cheats and
// devmode, the menus' key sequences, the teleports and the other local
// commands, and object placement with "writethings".
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_event.h"
#include "d_main.h"
#include "d_netcmd.h"
#include "g_demo.h"
#include "g_gamedata.h"
#include "g_state.h"
#include "m_cheat.h"
#include "m_cond.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "p_inter.h"
#include "p_mapthing.h"
#include "g_spawn.h"
#include "kdf_internal.h"
#include "kdf_maincfg.h"
#include "player_fixture.h"
#include "r_geometry.h"
#include "scratch_dir.h"
#include "w_wad.h"

namespace {

using playertest::Cmd;

class CheatEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The zone is set up with the data set; the variables' texts live in it.
    levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 1);
    COM_Init();
    // Binds the real command handlers to their console names, so that Exec goes through the
    // console's own parsing and not straight into the functions.
    const struct {
      const char *name;
      com_func_t func;
    } commands[] = {
        {"noclip", Command_CheatNoClip_f},     {"god", Command_CheatGod_f},
        {"notarget", Command_CheatNoTarget_f}, {"getallemeralds", Command_Getallemeralds_f},
        {"resetemeralds", Command_Resetemeralds_f}, {"setrings", Command_Setrings_f},
        {"setlives", Command_Setlives_f},      {"setcontinues", Command_Setcontinues_f},
        {"devmode", Command_Devmode_f},        {"savecheckpoint", Command_Savecheckpoint_f},
        {"scale", Command_Scale_f},            {"gravflip", Command_Gravflip_f},
        {"hurtme", Command_Hurtme_f},          {"charability", Command_Charability_f},
        {"charspeed", Command_Charspeed_f},    {"objectplace", Command_ObjectPlace_f},
        {"writethings", Command_Writethings_f}, {"teleport", Command_Teleport_f},
        {"rteleport", Command_RTeleport_f},    {"tunes", Command_Tunes_f},
        {"mapmd5", Command_Mapmd5_f},          {"retry", Command_Retry_f},
        {"showmap", Command_Showmap_f},        {"cheats", Command_Cheats_f},
    };
    for (const auto &c : commands) COM_AddCommand(c.name, c.func);
    // The tests set these variables with CV_SetValue or depend on them while placing objects, so
    // they are registered once here for the whole run.
    CV_RegisterVar(&cv_soundtest);
    CV_RegisterVar(&cv_itemfinder);
    CV_RegisterVar(&cv_speed);
    CV_RegisterVar(&cv_opflags);
    CV_RegisterVar(&cv_mapthingnum);
  }
};
const auto *const env = ::testing::AddGlobalTestEnvironment(new CheatEnvironment);

// Runs one line at once, without going through the command buffer, and returns what it printed.
std::string Exec(const std::string &line) {
  return consolecapture::Capture([&] { COM_ImmedExecute(line.c_str()); });
}

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The player standing in the middle of the first level's field.
class OnFirstLevel : public playertest::OnProvingGround {
 protected:
  void SetUp() override {
    LoadMap(1, 384, 384);
    // LoadMap can skip or fail the test. The globals below are then left alone, and subclasses
    // repeat this check after calling this SetUp.
    if (IsSkipped() || HasFatalFailure()) return;
    // Some commands, such as "tunes default", refuse to work outside a level.
    gamestate = GS_LEVEL;
    gamemap = 1;
    demoplayback = false;
    // Development mode starts off, so a test that needs it has to turn it on itself.
    cv_debug = 0;
    modifiedgame = false;
    savemoddata = false;
    objectplacing = false;
  }
  void TearDown() override {
    // Placement mode is ended while the level and its player still exist; the base class takes its
    // turn last.
    OP_ResetObjectplace();
    cv_debug = 0;
    gamestate = GS_NONE;
    OnProvingGround::TearDown();
  }
};

TEST_F(OnFirstLevel, TogglesPrintTheNewStateAndMarkTheGameModifiedEachTime) {
  const struct {
    const char *command, *text;
    UINT32 flag;
  } toggles[] = {{"god", "Sissy Mode %s\n", PF_GODMODE},
                 {"noclip", "No Clipping %s\n", PF_NOCLIP},
                 {"notarget", "SEP Field %s\n", PF_INVIS}};
  for (const auto &t : toggles) {
    for (const char *state : {"On", "Off"}) {
      // Cleared before each run, so switching a cheat off must mark the game as modified just as
      // switching it on does.
      modifiedgame = false;
      char expected[64];
      std::snprintf(expected, sizeof expected, t.text, state);
      EXPECT_TRUE(Contains(Exec(t.command), expected)) << t.command << " " << state;
      EXPECT_EQ((p->pflags & t.flag) != 0, std::strcmp(state, "On") == 0) << t.command;
      EXPECT_TRUE(modifiedgame) << t.command << " " << state;
    }
  }
}

TEST_F(OnFirstLevel, SettersAndDevelopmentValuesAreRangeChecked) {
  Exec("devmode 1");
  const std::string scaleusage = "scale <value> (0.01-100.0): set player scale size\n";
  const std::string speedusage = "charspeed <normalspeed";
  const struct {
    const char *line;
    const char *printed;            // expected in the output, or null
    // A check run after the command; the lambdas read the player and body of the fixture.
    std::function<bool()> holds;    // what must be true afterwards
  } cases[] = {
      {"setcontinues 150", nullptr, [&] { return p->continues == 99; }},
      {"setcontinues -3", nullptr, [&] { return p->continues == 0; }},
      {"setcontinues 12abc", nullptr, [&] { return p->continues == 0; }},
      {"scale 0.005", scaleusage.c_str(), [&] { return body->destscale == FRACUNIT; }},
      {"scale 1e30", scaleusage.c_str(), [&] { return body->destscale == FRACUNIT; }},
      {"scale nan", scaleusage.c_str(), [&] { return body->destscale == FRACUNIT; }},
      {"scale 100", "Scale set to 100\n", [&] { return body->destscale == 100 * FRACUNIT; }},
      {"charspeed normalspeed 40000", speedusage.c_str(), [&] { return p->normalspeed != FixedWrap(INT64{40000} * FRACUNIT); }},
      {"charspeed normalspeed 40", nullptr, [&] { return p->normalspeed == 40 * FRACUNIT; }},
      {"charspeed thrustfactor 256", speedusage.c_str(), [&] { return p->thrustfactor != 0; }},
      {"charability 1 99", "charability <1/2> <value>", [&] { return p->charability != 99; }},
      {"charability 2 1", nullptr, [&] { return p->charability2 == CA2_SPINDASH; }},
      {"hurtme", "hurtme <damage>: Damage yourself", [] { return true; }},
      {"setrings 50", nullptr, [&] { return body->health == 51 && p->totalring == 0; }},
      {"setlives 5", nullptr, [&] { return p->lives == 5; }},
      {"devmode 0x10", nullptr, [] { return cv_debug == 16; }},
      {"devmode 0", nullptr, [] { return cv_debug == 0 && modifiedgame; }},
  };
  for (const auto &c : cases) {
    // The scale, speed and ability commands need development mode; this turns it back on if a row
    // has left it off.
    if (!cv_debug) cv_debug = 1;
    // Lets the last row prove that even "devmode 0" marks the game as modified.
    modifiedgame = false;
    const std::string out = Exec(c.line);
    if (c.printed) {
      EXPECT_TRUE(Contains(out, c.printed)) << c.line << " printed: " << out;
    }
    EXPECT_TRUE(c.holds()) << c.line;
  }
}

TEST_F(OnFirstLevel, EveryCheatIsRefusedInANetGame) {
  // With development mode on, a refusal below can come from the net game alone and not from a
  // missing devmode.
  cv_debug = 1;
  netgame = true;
  // Taken before the commands run, to show that they were refused without a side effect and not
  // just with a message.
  const UINT32 pflags = p->pflags;
  const INT32 health = body->health;
  for (const char *line : {"noclip", "god", "notarget", "scale 2", "gravflip", "hurtme 1", "charability 1 2",
                           "charspeed runspeed 10", "savecheckpoint", "getallemeralds", "resetemeralds",
                           "setrings 10", "setlives 9", "setcontinues 9", "devmode 3", "objectplace",
                           "teleport -x 100 -y 100"})
    EXPECT_TRUE(Contains(Exec(line), "This only works in single player.\n")) << line;
  EXPECT_EQ(p->pflags, pflags);
  EXPECT_EQ(body->health, health);
  EXPECT_EQ(body->destscale, FRACUNIT);
  // "devmode 3" was among the refused lines, so the value from the start of the test must still
  // stand.
  EXPECT_EQ(cv_debug, 1);
  EXPECT_FALSE(objectplacing);
  netgame = false;
}

TEST_F(OnFirstLevel, DevelopmentCommandsNeedDevmodeAndAPlayerObject) {
  // SetUp left cv_debug at 0, so this first try meets the devmode check.
  EXPECT_TRUE(Contains(Exec("gravflip"), "DEVMODE must be enabled.\n"));
  EXPECT_FALSE(body->flags2 & MF2_OBJECTFLIP);
  cv_debug = 1;
  Exec("gravflip");
  EXPECT_TRUE(body->flags2 & MF2_OBJECTFLIP);
  // Without a body the commands that need one do nothing and do not crash.
  p->mo = nullptr;
  for (const char *line : {"hurtme 5", "setrings 5", "savecheckpoint", "scale 2", "gravflip", "teleport -x 1 -y 1"})
    Exec(line);
  // The body goes back to the player before the fixture's TearDown. It was still in the level all
  // along, so its unchanged scale shows that "scale 2" did not reach it.
  p->mo = body;
  EXPECT_EQ(body->destscale, FRACUNIT);
}

TEST_F(OnFirstLevel, TeleportsFindTheFloorAndClampTheHeight) {
  cv_debug = 1;
  // The height asked for, 1000, is brought down to 336, and the message gives the height used, not
  // the one typed.
  EXPECT_TRUE(Contains(Exec("teleport -x 384 -y 384 -z 1000"), "Teleporting to 384, 384, 336...\n"));
  EXPECT_EQ(body->z, 336 * FRACUNIT);
  EXPECT_TRUE(Contains(Exec("teleport -x 5"), "Y value not specified\n"));
  // Neither 1e9 nor 99999 fits the whole part of a 16.16 coordinate, which ends at 32767, so the
  // usage text is printed and the body stays where it was.
  EXPECT_TRUE(Contains(Exec("teleport -x 1e9 -y 5"), "teleport -x <value> -y <value> -z <value>"));
  EXPECT_TRUE(Contains(Exec("teleport -x 99999 -y 5"), "teleport -x <value> -y <value> -z <value>"));
  EXPECT_EQ(body->x, 384 * FRACUNIT);

  // A sector lower than the player is no place to stand.
  sector_t *plaza = R_PointInSubsector(1400 * FRACUNIT, 400 * FRACUNIT)->sector;
  // Kept to be put back below, because the same spot serves as a valid destination right after.
  const fixed_t ceiling = plaza->ceilingheight;
  // 40 units of room are less than the player's height, so the sector cannot take the body.
  plaza->ceilingheight = plaza->floorheight + 40 * FRACUNIT;
  EXPECT_TRUE(Contains(Exec("teleport -x 1400 -y 400"), "Not a valid location.\n"));
  EXPECT_EQ(body->x, 384 * FRACUNIT);
  plaza->ceilingheight = ceiling;

  // Without a -z the body lands on the floor, here at 96.
  EXPECT_TRUE(Contains(Exec("teleport -x 1400 -y 400"), "Teleporting to 1400, 400, 96...\n"));
  EXPECT_EQ(body->z, 96 * FRACUNIT);
  // The offsets count from the present place: 1400 - 1000 = 400.
  EXPECT_TRUE(Contains(Exec("rteleport -x -1000 -z 20"), "Teleporting by -1000, 0, 20...\n"));
  EXPECT_EQ(body->x, 400 * FRACUNIT);
  // 400 + 32767 = 33167 is past the largest coordinate, although the offset alone would fit.
  EXPECT_TRUE(Contains(Exec("rteleport -x 32767"), "Not a valid location.\n"));
}

TEST_F(OnFirstLevel, TunesStopsAndRestoresTheLevelsMusic) {
  // Headers are stored from index 0, so this is the one for map 1, the level that "tunes default"
  // goes back to.
  const mapheader_t *header = mapheaderinfo[0];
  ASSERT_NE(header, nullptr);
  Exec("tunes 0");
  EXPECT_EQ(mapmusic, 0);
  Exec("tunes default");
  // The slot sits in the low 16 bits of mapmusic and the track above them.
  EXPECT_EQ(mapmusic, header->musicslot | (header->musicslottrack << 16));
  // The arguments are slot, speed and track. Tracks are typed from 1 but stored from 0, so track 3
  // becomes 2 in the upper bits.
  Exec("tunes 7 1 3");
  EXPECT_EQ(mapmusic, 7 | (2 << 16));
  EXPECT_TRUE(Contains(Exec("tunes 1051"), "Valid slots are 1 to 1050, or 0 to stop music\n"));
  EXPECT_TRUE(Contains(Exec("tunes 5 1 -4"), "tunes <slot #/map name/\"default\"> <speed> <track>:\n"));
  // The two refused lines above must not have touched the music.
  EXPECT_EQ(mapmusic, 7 | (2 << 16));
  gamestate = GS_TITLESCREEN;
  EXPECT_TRUE(Contains(Exec("tunes default"), "You must be in a level to use this.\n"));
}

TEST_F(OnFirstLevel, MapInformationAndRetry) {
  UINT8 md5[16];
  P_MakeMapMD5(W_GetNumForName("MAP01"), md5);
  char hex[33];
  // Each pass writes two digits and a terminating zero, which the next pass overwrites. 16 bytes
  // make 32 digits, and the last zero takes the 33rd place.
  for (int i = 0; i < 16; i++) std::snprintf(hex + 2 * i, 3, "%02x", md5[i]);
  EXPECT_TRUE(Contains(Exec("mapmd5"), std::string("MAP01: ") + hex + "\n"));
  EXPECT_TRUE(Contains(Exec("showmap"), "MAP01 (1): "));

  // The life in use is the last one, so nothing would be left to retry with.
  p->lives = 1;
  EXPECT_TRUE(Contains(Exec("retry"), "You can't retry without any lives remaining!\n"));
  EXPECT_FALSE(G_GetRetryFlag());
  p->lives = 3;
  Exec("retry");
  EXPECT_TRUE(G_GetRetryFlag());
  // The request is still pending at this point and would otherwise carry over into later tests.
  G_ClearRetryFlag();
}

// An add-on's unlockables: the Pandora's box and the item finder.
void LoadUnlockAddon() {
  // Points the game's home at the scratch directory before the add-on names a game data file of
  // its own.
  std::snprintf(qvr2home, sizeof qvr2home, "%s", scratch::Dir().c_str());
  std::string text =
      "MAINCFG\nGAMEDATA = cheattest.dat\n\n"
      "UNLOCKABLE 1\nNAME = Pandora\nTYPE = PANDORA\n\n"
      "UNLOCKABLE 2\nNAME = Finder\nTYPE = ITEMFINDER\n";
  // Both pointers start at the first byte of text, which stays alive until the load below is done.
  kdffile_t f{text.data(), text.data(), text.size(), 0};
  consolecapture::Capture([&] { KDF_LoadFile(&f, 0); });
}

TEST_F(OnFirstLevel, EmeraldsRingsAndTheItemFinderMustBeEarned) {
  LoadUnlockAddon();
  // Unlockables are numbered from 1 in the add-on's text and from 0 in the array.
  ASSERT_EQ(unlockables[0].type, SECRET_PANDORA);
  ASSERT_EQ(unlockables[1].type, SECRET_ITEMFINDER);
  const std::string notyet = "You haven't earned this yet.\n";
  for (const char *line : {"getallemeralds", "resetemeralds", "setrings 5", "setlives 5", "setcontinues 5"})
    EXPECT_TRUE(Contains(Exec(line), notyet)) << line;
  EXPECT_EQ(emeralds, 0);
  // The refusal comes while the variable is being set, which also puts its value back to 0.
  EXPECT_TRUE(Contains(consolecapture::Capture([] { CV_SetValue(&cv_itemfinder, 1); }), notyet));
  EXPECT_EQ(cv_itemfinder.value, 0);

  unlockables[0].unlocked = unlockables[1].unlocked = true;
  EXPECT_TRUE(Contains(Exec("getallemeralds"), "You now have all 7 emeralds.\n"));
  // One bit for each of the seven emeralds: 2^7 - 1 = 127.
  EXPECT_EQ(emeralds, 127);
  CV_SetValue(&cv_itemfinder, 1);
  EXPECT_EQ(cv_itemfinder.value, 1);
  // Switched off first, so that the refused attempt in multiplayer is a real change from 0 to 1.
  CV_SetValue(&cv_itemfinder, 0);
  multiplayer = true;
  EXPECT_TRUE(Contains(consolecapture::Capture([] { CV_SetValue(&cv_itemfinder, 1); }), "This only works in single player.\n"));
  EXPECT_EQ(cv_itemfinder.value, 0);
  multiplayer = false;

  // In this mode gaining emeralds is refused even when earned, while giving them up still works:
  // the 127 from above drop to 0.
  ultimatemode = true;
  EXPECT_TRUE(Contains(Exec("getallemeralds"), "You're too good to be cheating!\n"));
  Exec("resetemeralds");
  EXPECT_EQ(emeralds, 0);
  ultimatemode = false;
  // The table is global, so the add-on's entries are wiped to keep them out of the tests that
  // follow.
  for (auto &u : unlockables) u = unlockable_t{};
}

TEST(SoundTest, WrapsBelowZeroToTheLastSound) {
  CV_SetValue(&cv_soundtest, -1);
  EXPECT_EQ(cv_soundtest.value, NUMSFX - 1);
  EXPECT_EQ(cv_soundtest.value, 1921);
  // One past the last sound wraps the other way, to 0.
  CV_SetValue(&cv_soundtest, NUMSFX);
  EXPECT_EQ(cv_soundtest.value, 0);
}

TEST(CheatsCommand, OffOnANetClientChangesNoVariable) {
  // Static, because the registered variable stays in the console's list after this test has
  // returned.
  static consvar_t cv_testcheat = {"testcheat", "0", CV_CHEAT, nullptr, nullptr, 0};
  static bool registered = false;
  // The guard keeps a repeated run in the same process from registering the variable twice.
  if (!registered) CV_RegisterVar(&cv_testcheat);
  registered = true;
  CV_StealthSet(&cv_testcheat, "5");
  // Makes this player a plain client: in a net game, not the server, and not the admin either.
  netgame = true;
  server = false;
  consoleplayer = 1;
  adminplayer = -1;
  EXPECT_TRUE(Contains(Exec("cheats off"), "Only the server can use this.\n"));
  EXPECT_EQ(cv_testcheat.value, 5);
  // Leaving the net game is enough for the command to be allowed; server is still false here.
  netgame = false;
  consoleplayer = 0;
  Exec("cheats off");
  // "cheats off" puts the marked variable back to its default, the "0" given at its definition.
  EXPECT_EQ(cv_testcheat.value, 0);
  EXPECT_TRUE(Contains(Exec("cheats"), "No CHEAT-marked variables are changed -- Cheats are disabled.\n"));
}

// ---- Key sequences ----

// Feeds typed keys to the sequences; true when any key fired one.
bool Type(const std::vector<INT32> &keys) {
  bool fired = false;
  for (INT32 k : keys) {
    event_t ev{ev_keydown, k, 0, 0};
    // The |= still feeds the key when an earlier one has already fired, so the sequences see each
    // key in order.
    fired |= cht_Responder(&ev) != 0;
  }
  return fired;
}

// Letters serve as their own key codes, so a text can be typed character by character.
std::vector<INT32> Keys(const char *text) { return std::vector<INT32>(text, text + std::strlen(text)); }

class KeySequences : public ::testing::Test {
 protected:
  void SetUp() override {
    cht_Init();
    menuactive = false;
    // The "ultimate" sequence flips this flag on each full typing, so the tests need a known
    // starting value.
    ultimate_selectable = false;
    modifiedgame = false;
    savemoddata = false;
    for (auto &u : unlockables) u.unlocked = false;
    Type(Keys("x"));  // ends any half-typed sequence
  }
  void TearDown() override {
    menuactive = false;
    modifiedgame = false;
    for (auto &u : unlockables) u.unlocked = false;
  }
};

TEST_F(KeySequences, AWholeSequenceFiresAndAWrongKeyRestartsIt) {
  EXPECT_TRUE(Type(Keys("ultimate")));
  EXPECT_TRUE(ultimate_selectable);
  // A wrong key in the middle restarts; the key itself is no first key.
  EXPECT_FALSE(Type(Keys("ultimu")));
  // Had the wrong "u" above counted as a new first key, these seven letters would complete the
  // word and fire.
  EXPECT_FALSE(Type(Keys("ltimate")));
  EXPECT_TRUE(ultimate_selectable);
  EXPECT_TRUE(Type(Keys("ultimate")));
  EXPECT_FALSE(ultimate_selectable);
  // The joystick's hat and buttons type the other form.
  EXPECT_TRUE(Type({296, 296, 297, 297, 298, 299, 264}));
  EXPECT_TRUE(ultimate_selectable);
  event_t up{ev_keyup, 'u', 0, 0};
  // Key releases are ignored, even for a letter that begins a sequence.
  EXPECT_FALSE(cht_Responder(&up));
}

TEST_F(KeySequences, WarpUnlocksOnlyInAnUnmodifiedGame) {
  EXPECT_TRUE(Type(Keys("qvrwarp")));
  EXPECT_TRUE(modifiedgame);
  for (int u : {2, 3, 16}) EXPECT_TRUE(unlockables[u].unlocked) << u;
  EXPECT_FALSE(unlockables[4].unlocked);
  M_ClearMenus(true);

  // The locks are cleared but modifiedgame stays set from the first typing, so that flag is what
  // makes the second one fail.
  for (auto &u : unlockables) u.unlocked = false;
  EXPECT_FALSE(Type(Keys("qvrwarp")));
  EXPECT_FALSE(unlockables[2].unlocked);
}

// ---- Object placement ----

class Placement : public OnFirstLevel {
 protected:
  void SetUp() override {
    OnFirstLevel::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Each test gets a home directory of its own, so a file saved by one is not found by another.
    std::snprintf(qvr2home, sizeof qvr2home, "%s/home%d", scratch::Dir().c_str(), ++counter);
    std::filesystem::create_directories(qvr2home);
  }
  void TearDown() override {
    // The failed-write test may have taken away write permission, which has to return so the
    // scratch directory can be cleared.
    chmod(qvr2home, 0755);
    OnFirstLevel::TearDown();
  }
  std::string Output() const { return std::string(qvr2home) + "/newthings1.lmp"; }
  // Static, since googletest builds a new fixture object for each test and the number must go on
  // counting.
  static inline int counter = 0;
};

TEST_F(Placement, HoldingFirePlacesOneThingAndWritethingsSavesIt) {
  // A ring taken before the placement waits in the respawn queue.
  mobj_t *taken = nullptr;
  // Picks a ring that came from the map's thing list, since the queue check below needs one with a
  // spawn point.
  for (mobj_t *ring : playertest::ObjectsOf(MT_RING))
    if (ring->spawnpoint) taken = ring;
  ASSERT_NE(taken, nullptr);
  const size_t queued = iquehead;
  P_RemoveMobj(taken);
  // The queue's head moved, so the removed ring really is waiting there when the things array
  // grows later.
  ASSERT_NE(iquehead, queued);

  const size_t before = nummapthings;
  ASSERT_TRUE(Contains(Exec("writethings"), "OBJECTPLACE must be enabled.\n"));
  Exec("objectplace -silent");
  ASSERT_TRUE(objectplacing);
  ASSERT_GT(op_currentthing, 0);
  // Rise 64 units, then hold fire for 10 tics.
  Tics(Cmd(0, 0, BT_JUMP), 4);
  std::string out = consolecapture::Capture([&] { Tics(Cmd(0, 0, BT_ATTACK), 10); });
  // Fire is held for ten tics but places one thing, as a new press is needed for another.
  ASSERT_EQ(nummapthings, before + 1) << out;
  EXPECT_TRUE(Contains(out, "Placed object type ")) << out;
  // Copied by value. The new thing is the last one, at the index that was the old count.
  const mapthing_t placed = mapthings[before];

  out = Exec("writethings");
  EXPECT_TRUE(Contains(out, "newthings1.lmp saved.\n")) << out;
  std::ifstream f(Output(), std::ios::binary);
  const std::vector<UINT8> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), nummapthings * 10);
  // 30 things of 10 bytes each, the placed one included.
  EXPECT_EQ(bytes.size(), 300u);
  const UINT8 *last = bytes.data() + bytes.size() - 10;
  // Reads a 16-bit number stored low byte first, whatever the byte order of the machine running
  // the test.
  auto u16 = [&](int at) { return static_cast<UINT16>(last[at] | (last[at + 1] << 8)); };
  EXPECT_EQ(static_cast<INT16>(u16(0)), placed.x);
  EXPECT_EQ(static_cast<INT16>(u16(2)), placed.y);
  EXPECT_EQ(static_cast<INT16>(u16(4)), placed.angle);
  EXPECT_EQ(u16(6), placed.type);
  // The height above the floor takes the upper 12 bits and the flags the lower 4. For 64 units, 64
  // << 4 = 1024 plus the flags. Twelve bits end at 4095, the limit that a later test runs into.
  EXPECT_EQ(u16(8), (64 << 4) | cv_opflags.value);
  // The file belongs in the game's home, not in the current directory.
  EXPECT_FALSE(std::filesystem::exists("newthings1.lmp"));

  // Everything that pointed into the things moved with them: objects of
  // the level keep valid spawn points, and dying and respawning work.
  Exec("objectplace");
  EXPECT_FALSE(objectplacing);
  // Placing a thing can move the whole array, so each object's spawn point has to lie inside the
  // array as it is now.
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->spawnpoint) {
      EXPECT_GE(mo->spawnpoint, mapthings);
      EXPECT_LT(mo->spawnpoint, mapthings + nummapthings);
    }
  });
  const size_t rings = playertest::ObjectsOf(MT_RING).size();
  gametype = GT_MATCH;
  multiplayer = true;
  // Saved because the values are overwritten directly below and other tests share these variables.
  const INT32 respawn = cv_itemrespawn.value, delay = cv_itemrespawntime.value;
  cv_itemrespawn.value = 1;
  // With no delay the queued ring is due at once, so a single call brings it back.
  cv_itemrespawntime.value = 0;
  P_RespawnSpecials();
  cv_itemrespawn.value = respawn;
  cv_itemrespawntime.value = delay;
  multiplayer = false;
  gametype = GT_COOP;
  // The one extra ring is the one removed at the start, respawned through its moved spawn point.
  EXPECT_EQ(playertest::ObjectsOf(MT_RING).size(), rings + 1);

  // Takes the player through death, three seconds of tics and a rebirth, which looks up a start
  // among the moved things.
  P_KillMobj(body, nullptr, nullptr);
  Tics(Cmd(), 35 * 3);
  p->playerstate = PST_REBORN;
  G_DoReborn(0);
  Tics(Cmd(), 35);
}

TEST_F(Placement, AFailedWriteIsReportedAndKeepsTheOldFile) {
  Exec("objectplace -silent");
  Exec("writethings");
  // The size of the good save, which the failed one must leave as it is.
  const auto size = std::filesystem::file_size(Output());
  // Places another thing, so a second save that did go through would differ in size from the
  // first.
  Tics(Cmd(0, 0, BT_ATTACK), 1);
  // A home that cannot be written: read-only for a plain user; for root,
  // whom permissions do not stop, a directory where the file should go.
  const bool root = geteuid() == 0;
  const std::string blocked = std::string(qvr2home) + "/blocked";
  if (root) {
    // The "keep" directory inside makes the blocking directory non-empty, so it cannot simply be
    // replaced by a file of the same name.
    std::filesystem::create_directories(blocked + "/newthings1.lmp/keep");
    std::snprintf(qvr2home, sizeof qvr2home, "%s", blocked.c_str());
  } else {
    chmod(qvr2home, 0555);
  }
  const std::string out = Exec("writethings");
  EXPECT_TRUE(Contains(out, "Could not write")) << out;
  EXPECT_FALSE(Contains(out, "saved."));
  if (root)
    EXPECT_TRUE(std::filesystem::exists(blocked + "/newthings1.lmp/keep"));
  else
    EXPECT_EQ(std::filesystem::file_size(Output()), size);
}

TEST_F(Placement, TooHighOrAnUnknownNumberPlacesNothing) {
  Exec("objectplace -silent");
  const size_t before = nummapthings;
  // No object type has this number, so the press is refused with a message.
  CV_SetValue(&cv_mapthingnum, 4000);
  std::string out = consolecapture::Capture([&] { Tics(Cmd(0, 0, BT_ATTACK), 1); });
  EXPECT_TRUE(Contains(out, "Can't place an object with mapthingnum 4000.\n")) << out;
  CV_SetValue(&cv_mapthingnum, 0);
  // One tic without buttons releases fire, so that the next attack counts as a new press.
  Tics(Cmd(), 1);
  body->z = body->floorz + 5000 * FRACUNIT;
  // The ceiling is raised along with the body, leaving it room at the new height during the tic.
  // 5000 is above the limit of 4095.
  body->ceilingz = body->z + 1000 * FRACUNIT;
  out = consolecapture::Capture([&] { Tics(Cmd(0, 0, BT_ATTACK), 1); });
  EXPECT_TRUE(Contains(out, "Sorry, you're too high to place this object (max: 4095 above bottom floor).\n")) << out;
  EXPECT_EQ(nummapthings, before);
}

TEST_F(Placement, CyclingBackFromTheFirstTypeWrapsToTheLast) {
  Exec("objectplace -silent");
  const INT32 first = op_currentthing;
  Tics(Cmd(0, 0, BT_CAMLEFT), 1);
  const INT32 last = op_currentthing;
  EXPECT_GT(last, first);
  // The button has to be let go for a tic before the next step through the types counts.
  Tics(Cmd(), 1);
  Tics(Cmd(0, 0, BT_CAMRIGHT), 1);
  // One step back and one step forward meet at the same type, so the wrap works in both
  // directions.
  EXPECT_EQ(op_currentthing, first);
}

TEST_F(Placement, TurningOnWhileDeadRevivesWithOneMoreLife) {
  P_KillMobj(body, nullptr, nullptr);
  ASSERT_EQ(p->playerstate, PST_DEAD);
  const INT32 lives = p->lives;
  Exec("objectplace -silent");
  EXPECT_EQ(p->playerstate, PST_LIVE);
  EXPECT_EQ(p->lives, lives + 1);
  // Health is the ring count plus one, so 1 means alive without rings.
  EXPECT_EQ(body->health, 1);
}

}  // namespace
