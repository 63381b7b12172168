// Starting a level from a small lump file: the order of the start-up steps
// as the neighbouring modules see them, the chase-camera and analog
// settings, forced colours, ghosts, the automatic save, restored save data,
// visited marks, the ticcmd copy, a dedicated server's start, the emerald
// hunt's picks, and what adding a lump file reloads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "g_ticcmd.h"
#include "g_saveslot.h"
#include "g_gametype.h"
#include "g_gamedata.h"
#include "g_demo.h"
#include "g_metal.h"
#include "hardware/hw_main.h"
#include "hu_cecho.h"
#include "st_stuff.h"
#include "i_cdaudio.h"
#include "i_video.h"
#include "level_fixture.h"
#include "level_wad.h"
#include "m_random.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_state.h"
#include "r_things.h"
#include "sounds.h"
#include "st_pics.h"
#include "v_video.h"
#include "w_wad.h"
#include "wadwriter.h"
#include "z_zone.h"

namespace {

using levelfixture::Bytes;
using levelfixture::Put16;

// A patch of one colour.
Bytes SolidPatch(int width, int height, uint8_t colour) {
  // Layout: an 8-byte header (width, height and two zero offsets), one 4-byte offset per column,
  // then the columns themselves.
  Bytes out;
  for (int v : {width, height, 0, 0}) Put16(out, v);
  // A column is one post: top row, length and a pad byte, the pixels, then a pad byte and the 0xFF
  // end mark. At height 8 that is 3 + 8 + 2 = 13 bytes.
  const size_t columnsize = 3 + static_cast<size_t>(height) + 2;
  for (int x = 0; x < width; x++) {
    // Offsets count from the start of the patch. In an 8 by 8 patch the first column lies at 8 +
    // 32 = 40 and the second at 53.
    const size_t offset = 8 + 4 * static_cast<size_t>(width) + x * columnsize;
    // The offset goes out low byte first, as lump files are little-endian.
    for (int k = 0; k < 4; k++) out.push_back(static_cast<uint8_t>(offset >> (8 * k)));
  }
  for (int x = 0; x < width; x++) {
    // The length has a single byte, so one post cannot hold a height above 255; the callers here
    // use 4 and 8.
    out.insert(out.end(), {0, static_cast<uint8_t>(height), 0});
    out.insert(out.end(), static_cast<size_t>(height), colour);
    out.insert(out.end(), {0, 0xFF});
  }
  return out;
}

using levelfixture::AddMap;

// Scratch directory for the lump files, saves and replays of these tests. WriteBase fills it in,
// and the environment's TearDown deletes it.
std::string g_dir;

void WriteBase() {
  // The process id keeps two runs at the same time from sharing, or deleting, each other's files.
  g_dir = (std::filesystem::temp_directory_path() / ("qvr2-start-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(g_dir);
  wadwriter::WadWriter base(wadwriter::WadKind::IWAD);
  Bytes palette;
  // Each of the 256 entries gets its own index as red, green and blue, so entry 40 is (40, 40,
  // 40).
  for (int i = 0; i < 256 * 3; i++) palette.push_back(static_cast<uint8_t>(i / 3));
  base.add("PLAYPAL", palette);
  base.add("COLORMAP", Bytes(34 * 256, 7));
  base.add("SOLID", SolidPatch(8, 8, 40));
  // The placeholder that stands in for the HUD pictures this file lacks.
  base.add("MISSING", SolidPatch(4, 4, 41));
  // A sprite lump's name is four letters of sprite, a frame letter and a rotation digit. The
  // sprite precache test looks these three up by name, so renaming one breaks it.
  base.add("SPRTA0", SolidPatch(4, 4, 50));
  base.add("SPRTB1", SolidPatch(4, 4, 51));
  base.add("OTHRA0", SolidPatch(4, 4, 52));
  base.add("TEXTURES", "WALLTEXTURE WALL, 8, 8 { PATCH SOLID, 0, 0 }\nWALLTEXTURE SKY1, 8, 8 { PATCH SOLID, 0, 0 }\n");
  // Flats are found by their place between the two markers, so both must lie inside; 4096 bytes is
  // one 64 by 64 flat.
  base.addMarker("F_START");
  base.add("FLOOR", Bytes(4096, 2));
  base.add("F_SKY1", Bytes(4096, 3));
  base.addMarker("F_END");
  // Later tests count on this room having one sector and one thing, with that thing at x 256.
  AddMap(base, "MAP01", levelfixture::SquareRoom(512));
  ASSERT_TRUE(base.write(g_dir + "/base.wad"));
}

// The tracks the CD drive was asked to play, in order.
std::vector<std::string> g_cdplays;

// The CD drive: a disc of 20 audio tracks whose plays are noted, so that
// a test sees when the level start starts its track.
const cddevice_t NOTING_DRIVE = {
    [] { return static_cast<boolean>(true); },
    [] {},
    [](INT32) -> const char * { return "cd"; },
    [](INT32) -> void * { return &g_cdplays; },
    [](void *) {},
    [](void *) { return static_cast<INT32>(1); },
    [](void *) { return static_cast<INT32>(20); },
    [](void *, INT32) { return static_cast<boolean>(false); },
    [](void *, INT32 t) {
      // Playing is the one drive operation that leaves a note; stops and status queries stay
      // silent, so the list compares directly with the expected plays.
      g_cdplays.push_back("I_PlayCD " + std::to_string(t));
      return static_cast<INT32>(0);
    },
    [](void *) { return static_cast<INT32>(0); },
    [](void *) { return static_cast<INT32>(0); },
    [](void *) { return static_cast<INT32>(0); },
    [](void *) { return static_cast<INT32>(0); },
    [] { return static_cast<UINT32>(0); },
    [] { return ""; },
};

// Runs once, before the first test of the program. The lump file has to be loaded before the
// palette, textures and colormaps, which are read from it, and the variables have to be registered
// before the fixture's SetUp sets them.
class StartEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Z_Init();
    COM_Init();
    WriteBase();
    ASSERT_NE(W_LoadWadFile((g_dir + "/base.wad").c_str()), LUMP_ABSENT);
    V_SetPaletteLump("PLAYPAL");
    rendermode = render_soft;
    R_LoadTextures();
    R_InitColormaps();
    for (consvar_t *v : {&cv_chasecam, &cv_chasecam2, &cv_cam_speed, &cv_cam_dist, &cv_cam_height, &cv_cam_rotate,
                         &cv_cam2_dist, &cv_cam2_height, &cv_cam2_rotate, &cv_analog, &cv_analog2, &cv_useranalog,
                         &cv_useranalog2, &cv_playercolor, &cv_ghost_bestscore, &cv_ghost_besttime,
                         &cv_ghost_bestrings, &cv_ghost_last, &cv_ghost_guest, &cv_numlaps, &cv_usemapnumlaps,
                         &cd_volume})
      CV_RegisterVar(v);
    // The noting drive goes in before I_InitCD, so that the start-up already works with it.
    cddevice = NOTING_DRIVE;
    I_InitCD();
  }
  void TearDown() override { std::filesystem::remove_all(g_dir); }
};
// Registered while statics are initialised, which is before the tests run. GoogleTest takes
// ownership of the object and deletes it, so nothing here may.
const auto *const startEnvironment = ::testing::AddGlobalTestEnvironment(new StartEnvironment);

// Every test starts from a plain single-player co-op game on MAP01.
class LevelStart : public ::testing::Test {
 protected:
  // Sets the globals by hand because they outlive each test.
  // AutomaticSaveOnlyWhenEveryConditionHolds also calls this between its cases, so whatever a case
  // changes has to be put back here.
  void SetUp() override {
    // Map numbers count from 1 but the arrays from 0: map 1 is mapheaderinfo[0] and mapvisited[0].
    gamemap = 1;
    gametype = GT_COOP;
    netgame = multiplayer = splitscreen = false;
    dedicated = 0;
    rendermode = render_soft;
    modeattacking = 0;
    demoplayback = demorecording = metalrecording = false;
    metalplayback = nullptr;
    modifiedgame = savemoddata = gamecomplete = false;
    // -1 means no slot, so a level start writes no save unless a test picks a slot.
    cursaveslot = -1;
    lastmapsaved = 0;
    ultimatemode = false;
    // Zero lives marks the saved data as absent, so a level start restores nothing from it.
    savedata = {};
    botskin = botcolor = 0;
    botingame = false;
    // No camera is left over from an earlier test's level.
    camera = camera_t{};
    camera2 = camera_t{};
    std::memset(mapvisited, 0, NUMMAPS);
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      players[i] = player_t{};
      playeringame[i] = false;
    }
    playeringame[0] = true;
    consoleplayer = displayplayer = 0;
    // Gives MAP01 a fresh header. Without it an act number or hidden flag set by one save case
    // would carry over and spoil the later case that expects a save.
    P_AllocMapHeader(0);
    for (consvar_t *v : {&cv_chasecam, &cv_chasecam2, &cv_cam_speed, &cv_cam_dist, &cv_analog, &cv_analog2,
                         &cv_useranalog, &cv_useranalog2}) {
      CV_Set(v, v->defaultvalue);
      // A set mark counts as the user's own choice, which a level start respects for the chase
      // camera. One left over from an earlier test would stop the camera from following the game
      // type.
      v->changed = 0;
    }
    // A fresh level track each time: nothing is playing.
    I_StopCD();
    g_cdplays.clear();
  }

  static mapheader_t *Header() { return mapheaderinfo[0]; }

  // Hands over the plays noted so far and empties the list, so each call reports just what
  // happened since the one before.
  static std::vector<std::string> Calls() {
    std::vector<std::string> out = g_cdplays;
    g_cdplays.clear();
    return out;
  }
};

// The first start only provides an old level; the second is the one measured. Before it, the test
// plants leftovers (a playback, a message timer of 40) and meets the conditions for a save, then
// checks that the start dealt with each.
TEST_F(LevelStart, NeighboursAreCalledInStartUpOrder) {
  ASSERT_TRUE(P_SetupLevel(false));
  // A Metal playback is running on an object of the old level.
  mobj_t *racer = P_SpawnMobj(0, 0, 0, MT_METALPELKO_RACE);
  // Goes through P_SetTarget so that the object's reference count rises, as it must for an object
  // that a global points to.
  P_SetTarget(&metalplayback, racer);
  I_StopCD();  // so the next level starts its track again
  // The doubled percent sign survives as %u, so savegamename is itself a format that takes the
  // slot number: slot 2 gives qvr2sav2.ssg, the name built on the next line.
  std::snprintf(savegamename, sizeof savegamename, "%s/qvr2sav%%u.ssg", g_dir.c_str());
  const std::string slot = g_dir + "/qvr2sav2.ssg";
  std::filesystem::remove(slot);
  lastmapsaved = 0;
  cursaveslot = 2;
  players[0].lives = 3;
  cechotimer = 40;  // a centred message is up
  // Drops the play noted by the first start, leaving the list to the second.
  Calls();
  ASSERT_TRUE(P_SetupLevel(false));
  const std::vector<std::string> expected = {"I_PlayCD 1"};
  EXPECT_EQ(Calls(), expected);
  EXPECT_EQ(cechotimer, 0);
  EXPECT_EQ(metalplayback, nullptr);
  EXPECT_TRUE(std::filesystem::exists(slot));  // the automatic save
  // SetUp does not reset savegamename, so a test that fills it also clears it.
  savegamename[0] = '\0';
}

TEST_F(LevelStart, GameWithOtherPlayersDropsTheBotAndTheDebugBits) {
  botskin = 2;
  cv_debug = DBG_SETUP;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(botskin, 2);  // single player keeps both
  EXPECT_EQ(cv_debug, DBG_SETUP);
  // Both values are still set from the single-player start above, so the zeros below can only come
  // from this second start. It also leaves cv_debug at 0, which SetUp does not reset.
  multiplayer = true;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(botskin, 0);
  EXPECT_EQ(cv_debug, 0);
}

TEST_F(LevelStart, LevelEndOverridesAreClearedAndTheMapIsMarkedVisited) {
  // The three values differ from what a level start leaves behind (0, -1 and false), so a reset
  // that is skipped shows up.
  nextmapoverride = 5;
  nextmapgametype = 2;
  skipstats = true;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(nextmapoverride, 0);
  EXPECT_EQ(nextmapgametype, -1);
  EXPECT_FALSE(skipstats);
  EXPECT_EQ(mapvisited[0], MV_VISITED);

  struct Case {
    const char *what;
    bool multi, modified, moddata;
    UINT8 visited;
  };
  const Case cases[] = {
      {"multiplayer", true, false, false, 0},
      {"modified game", false, true, false, 0},
      {"modified game with its own data", false, true, true, MV_VISITED},
  };
  for (const Case &c : cases) {
    // The previous start may have marked the map, so the mark is wiped each round. The three flags
    // are all assigned too, which keeps the cases independent of their order.
    mapvisited[0] = 0;
    multiplayer = c.multi;
    modifiedgame = c.modified;
    savemoddata = c.moddata;
    ASSERT_TRUE(P_SetupLevel(false));
    EXPECT_EQ(mapvisited[0], c.visited) << c.what;
  }
}

// The plain first act saves, and each refused case breaks one condition of it. The two cases with
// an exception, completing the game and a modified game with its own data, show the save coming
// back.
TEST_F(LevelStart, AutomaticSaveOnlyWhenEveryConditionHolds) {
  struct Case {
    const char *what;
    // A plain function pointer, so the lambdas cannot capture and can reach only globals.
    void (*change)();
    bool saved;
  };
  const Case cases[] = {
      {"plain first act", [] {}, true},
      {"second act", [] { mapheaderinfo[0]->actnum = 2; }, false},
      {"second act after completing the game",
       [] {
         mapheaderinfo[0]->actnum = 2;
         gamecomplete = true;
       },
       true},
      {"no save slot", [] { cursaveslot = -1; }, false},
      {"map already saved", [] { lastmapsaved = 1; }, false},
      {"hidden map", [] { mapheaderinfo[0]->menuflags = LF2_HIDDEN; }, false},
      {"no lives", [] { players[0].lives = 0; }, false},
      {"record attack", [] { modeattacking = 1; }, false},
      {"ultimate mode", [] { ultimatemode = true; }, false},
      {"modified game", [] { modifiedgame = true; }, false},
      {"modified game with its own data",
       [] {
         modifiedgame = true;
         savemoddata = true;
       },
       true},
      {"net game", [] { netgame = true; }, false},
  };
  const std::string slot = g_dir + "/qvr2sav0.ssg";
  for (const Case &c : cases) {
    SetUp();
    std::snprintf(savegamename, sizeof savegamename, "%s/qvr2sav%%u.ssg", g_dir.c_str());
    // A file left by an earlier case would pass for a save made by this one.
    std::filesystem::remove(slot);
    // Slot 0 is a real slot; only the -1 of the "no save slot" case turns saving off here.
    cursaveslot = 0;
    players[0].lives = 1;
    // Has to follow the assignments above, which would otherwise overwrite a change to cursaveslot
    // or to the lives.
    c.change();
    ASSERT_TRUE(P_SetupLevel(false));
    EXPECT_EQ(std::filesystem::exists(slot), c.saved) << c.what;
  }
  savegamename[0] = '\0';
}

TEST_F(LevelStart, SavedDataIsAppliedOnce) {
  // The player's skin and colour are 4 and 9; the bot keeps its own.
  savedata = {4, 9, 12345, 5, 2, 0x3F, 6, 11};
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(players[0].score, 12345u);
  EXPECT_EQ(players[0].lives, 5);
  EXPECT_EQ(players[0].continues, 2);
  EXPECT_EQ(botskin, 6);
  EXPECT_EQ(botcolor, 11);
  EXPECT_TRUE(botingame);
  EXPECT_EQ(emeralds, 0x3F);
  // Zeroing the lives marks the data as used, which is what keeps the next start from applying it
  // again.
  EXPECT_EQ(savedata.lives, 0);

  // Lives of 1 tell the outcomes apart: a second restore would bring back 5.
  players[0].lives = 1;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(players[0].lives, 1);
}

TEST_F(LevelStart, PlayersTakeTheCurrentTicsCommandUnlessJoining) {
  playeringame[3] = true;
  // netcmds is a ring of BACKUPTICS tics, so the current tic's commands sit at the remainder.
  netcmds[gametic % BACKUPTICS][3].forwardmove = 25;
  netcmds[gametic % BACKUPTICS][3].angleturn = 0x401;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(players[3].cmd.forwardmove, 25);
  // The new body's facing is written into the tic's command before it is taken.
  EXPECT_EQ(players[3].cmd.angleturn, netcmds[gametic % BACKUPTICS][3].angleturn);

  // Clears the 25 taken by the first start; with the joining argument true it must stay 0,
  // although the tic's command still holds 25.
  players[3].cmd = {};
  ASSERT_TRUE(P_SetupLevel(true));
  EXPECT_EQ(players[3].cmd.forwardmove, 0);
  // The ring is not reset by SetUp, so the command would reach later tests.
  netcmds[gametic % BACKUPTICS][3] = {};
}

TEST_F(LevelStart, ChaseCameraFollowsTheGameTypeUnlessTheUserChoseIt) {
  gametype = GT_MATCH;
  CV_SetValue(&cv_cam_speed, 3);
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(cv_chasecam.value, 0);
  EXPECT_EQ(cv_chasecam2.value, 0);
  EXPECT_STREQ(cv_cam_speed.string, "0.25");  // back to its default

  CV_SetValue(&cv_chasecam, 1);
  // Set by hand, so the test does not depend on whether CV_SetValue marks the variable.
  cv_chasecam.changed = 1;  // the user's own choice
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(cv_chasecam.value, 1);
  // The second camera carries no mark, so it still follows the match rule and stays off.
  EXPECT_EQ(cv_chasecam2.value, 0);

  gametype = GT_RACE;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(cv_chasecam2.value, 1);
}

TEST_F(LevelStart, TwoDimensionalLevelsFixTheCamera) {
  // Match alone would switch the chase camera off, so the 1 expected below has to come from the
  // level type.
  gametype = GT_MATCH;
  Header()->typeoflevel = TOL_2D;
  CV_SetValue(&cv_chasecam, 0);
  // On an ordinary level this choice would turn analog on, as the next test shows; in 2D it is
  // overruled.
  CV_SetValue(&cv_useranalog, 1);
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(cv_chasecam.value, 1);  // on in 2D whatever the game type
  EXPECT_EQ(cv_cam_speed.value, 0);
  EXPECT_EQ(cv_cam_dist.value, 320 * FRACUNIT);
  EXPECT_EQ(cv_analog.value, 0);
  EXPECT_EQ(cv_analog2.value, 0);
}

TEST_F(LevelStart, AnalogFollowsThePlayersChoiceAndTheBot) {
  CV_SetValue(&cv_analog, 1);
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(cv_analog.value, 0);  // not the user's choice: reset

  // The bot brings the second player's analog along: only cv_useranalog is set here, yet both
  // variables end at 1.
  CV_SetValue(&cv_useranalog, 1);
  botingame = true;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(cv_analog.value, 1);
  EXPECT_EQ(cv_analog2.value, 1);
}

TEST_F(LevelStart, ForcedCharacterTakesItsPreferredColour) {
  // Only skins below numskins are in use, so the forced name can match just skins[0]. SetUp leaves
  // numskins alone, hence the 0 at the end.
  numskins = 1;
  std::strcpy(skins[0].name, "rulta");
  skins[0].prefcolor = 7;
  CV_SetValue(&cv_playercolor, 3);
  std::strcpy(Header()->forcecharacter, "rulta");
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(cv_playercolor.value, 7);
  EXPECT_EQ(players[0].skincolor, 7);

  // "255" forces nothing.
  CV_SetValue(&cv_playercolor, 3);
  // The first start left 7 here, so it goes back to 3 to show that nothing is forced.
  players[0].skincolor = 3;
  std::strcpy(Header()->forcecharacter, "255");
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(cv_playercolor.value, 3);
  EXPECT_EQ(players[0].skincolor, 3);
  numskins = 0;
}

TEST_F(LevelStart, RecordAttackAddsTheGhostsThatExist) {
  numskins = 2;
  std::strcpy(skins[0].name, "pelko");
  std::strcpy(skins[1].name, "rulta");
  std::snprintf(qvr2home, sizeof qvr2home, "%s", g_dir.c_str());
  const std::string stem = g_dir + "/replay/main/MAP01";
  std::filesystem::create_directories(g_dir + "/replay/main");
  // There is a score file for rulta but none for pelko, and only the time setting is raised to
  // every skin, so the score file must not turn up among the ghosts.
  for (const char *file : {"-pelko-time-best.lmp", "-rulta-time-best.lmp", "-rulta-score-best.lmp", "-pelko-last.lmp",
                           "-guest.lmp"})
    std::ofstream(stem + file) << "x";

  modeattacking = 1;
  CV_SetValue(&cv_ghost_besttime, 2);  // every skin
  // The files are no replays: each ghost tried says so, in order.
  std::string out = consolecapture::Capture([] { ASSERT_TRUE(P_SetupLevel(false)); });
  std::vector<std::string> ghosts;
  // Cuts out the name between "Ghost " (6 characters) and the next colon. For "Ghost
  // MAP01-guest.lmp:" at position 0 the colon is at 21, so 21 - 0 - 6 = 15 characters are taken.
  for (size_t at = out.find("Ghost "); at != std::string::npos; at = out.find("Ghost ", at + 1))
    ghosts.push_back(out.substr(at + 6, out.find(':', at) - at - 6));
  const std::vector<std::string> expected = {"MAP01-pelko-time-best.lmp", "MAP01-rulta-time-best.lmp",
                                             "MAP01-pelko-last.lmp", "MAP01-guest.lmp"};
  EXPECT_EQ(ghosts, expected) << out;

  demoplayback = true;  // a replay playing adds none
  out = consolecapture::Capture([] { ASSERT_TRUE(P_SetupLevel(false)); });
  demoplayback = false;
  EXPECT_EQ(out.find("Ghost "), std::string::npos) << out;
  // The ghost settings are not among the variables SetUp resets, so this one is put back by hand.
  CV_SetValue(&cv_ghost_besttime, 1);
  numskins = 0;
}

TEST_F(LevelStart, RaceTakesTheMapsLapCount) {
  gametype = GT_RACE;
  Header()->numlaps = 7;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(cv_numlaps.value, 7);
  // With the map's count ignored, the header's 2 has no effect and the 7 from the first start
  // remains.
  CV_SetValue(&cv_usemapnumlaps, 0);
  Header()->numlaps = 2;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(cv_numlaps.value, 7);
  CV_SetValue(&cv_usemapnumlaps, 1);
}

// The second start finds the track already playing and leaves it alone, so two starts give one
// note.
TEST_F(LevelStart, LevelTrackThatIsPlayingIsNotRestarted) {
  ASSERT_TRUE(P_SetupLevel(false));
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"I_PlayCD 1"}));
}

TEST_F(LevelStart, DedicatedServerStartsWithoutADisplay) {
  dedicated = 1;
  rendermode = render_none;
  precache = false;
  gametype = GT_MATCH;
  // A marker value: any camera set-up during the start would overwrite it.
  camera.x = 77;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(numsectors, 1);
  EXPECT_EQ(camera.x, 77);          // no camera on a server without a view
  // Match would have turned this off on a machine with a view, so the default of 1 shows that the
  // step was skipped.
  EXPECT_EQ(cv_chasecam.value, 1);  // nor chase-camera settings
  EXPECT_FALSE(levelloading);
  EXPECT_TRUE(skyVisible);
  // SetUp resets dedicated and rendermode but not precache.
  precache = true;
}

TEST_F(LevelStart, PrecacheComposesTheLevelsTextures) {
  const INT32 wall = R_CheckTextureNumForName("WALL");
  // Earlier starts may have composed the texture already, so the cache is emptied before looking.
  R_FlushTextureCache();
  precache = false;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(texturecache[wall], nullptr);
  precache = true;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_NE(texturecache[wall], nullptr);
}

TEST_F(LevelStart, PrecacheLoadsTheSpritesOfTheLevelsObjects) {
  ASSERT_TRUE(P_SetupLevel(false));
  const lumpnum_t a0 = W_GetNumForName("SPRTA0"), b1 = W_GetNumForName("SPRTB1"), other = W_GetNumForName("OTHRA0");
  spriteframe_t frames[2] = {};
  for (lumpnum_t &l : frames[0].lumppat) l = a0;
  // Frame 1 has a lump for one rotation only. The object shows frame 0, so finding SPRTB1 cached
  // proves that all frames of a sprite in use are loaded, and that the empty rotations are passed
  // over.
  for (lumpnum_t &l : frames[1].lumppat) l = LUMPERROR;
  frames[1].lumppat[1] = b1;
  spriteframe_t otherframe = {};
  for (lumpnum_t &l : otherframe.lumppat) l = other;
  spritedef_t defs[2] = {{2, frames}, {1, &otherframe}};
  // These globals now point at arrays on this function's stack, so they must be reset before it
  // returns.
  sprites = defs;
  numsprites = 2;

  static mobj_t mo;  // an object of sprite 0 on the thinker list
  mo = mobj_t{};
  mo.sprite = static_cast<spritenum_t>(0);
  // The thinker function is what tells a map object from other thinkers on the ring.
  mo.thinker.function = P_MobjThinker;
  P_AddThinker(&mo.thinker);
  // A lump number packs the file's index and the lump's index within it; a non-null cache entry
  // means the lump is in memory.
  auto cached = [](lumpnum_t l) { return wadfiles[WADFILENUM(l)]->lumpcache[LUMPNUM(l)] != nullptr; };
  R_PrecacheLevel();
  EXPECT_TRUE(cached(a0));
  EXPECT_TRUE(cached(b1));
  EXPECT_FALSE(cached(other));  // no object shows it

  // Takes the static object off the ring, so that the next level start does not meet it there.
  P_InitThinkers();
  sprites = nullptr;
  numsprites = 0;
}

TEST_F(LevelStart, ThingsReloadWithoutTheGeometry) {
  ASSERT_TRUE(P_SetupLevel(false));
  // The old pointer is kept to prove that the sectors were not loaded anew.
  const sector_t *geometry = sectors;
  leveltime = 50;
  players[0].drillmeter = 3;
  // A false height that only reading the thing again from the lump can put right.
  mapthings[0].z = 99;
  P_LoadThingsOnly();
  EXPECT_EQ(sectors, geometry);
  EXPECT_EQ(leveltime, 0u);
  EXPECT_EQ(players[0].drillmeter, 800);
  ASSERT_EQ(nummapthings, 1u);
  EXPECT_EQ(mapthings[0].z, 0);  // read again, on the floor
  EXPECT_EQ(mapthings[0].x, 256);
}

// ---- The emerald hunt's picks.

class HuntPicks : public ::testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < std::size(things_); i++) {
      things_[i] = mapthing_t{};
      // Positions 0, 100, up to 400 keep the places distinct. The tests choose how many of the
      // five count by setting numhuntemeralds.
      things_[i].x = static_cast<INT16>(100 * i);
      huntemeralds[i] = &things_[i];
    }
  }
  mapthing_t things_[5];
};

// With a single place no redraw can find a different one, so only the limit on redraws ends the
// search.
TEST_F(HuntPicks, OnePlaceGetsAllThreeAfterTheFullRedraws) {
  numhuntemeralds = 1;
  P_SetRandSeed(1234);
  mapthing_t *places[3];
  P_PickHuntEmeraldPlaces(places);
  EXPECT_EQ(places[0], &things_[0]);
  EXPECT_EQ(places[1], &things_[0]);
  EXPECT_EQ(places[2], &things_[0]);
  // a once, then b and c each drawn once and again 100 times.
  const UINT32 after = P_GetRandSeed();
  P_SetRandSeed(1234);
  // 1 + 101 + 101 = 203 draws from the same seed. The seeds agree only if the pick consumed as
  // many, which matters because the generator's state is shared with later draws.
  for (int i = 0; i < 203; i++) P_RandomKey(1);
  EXPECT_EQ(P_GetRandSeed(), after);
}

TEST_F(HuntPicks, ThreeOrMorePlacesGetThreeDifferentOnes) {
  for (INT32 n : {3, 5}) {
    for (UINT32 seed : {1u, 99u, 4242u}) {
      numhuntemeralds = n;
      P_SetRandSeed(seed);
      mapthing_t *places[3];
      P_PickHuntEmeraldPlaces(places);
      EXPECT_NE(places[0], places[1]);
      EXPECT_NE(places[0], places[2]);
      EXPECT_NE(places[1], places[2]);
      for (mapthing_t *p : places) {
        EXPECT_GE(p, &things_[0]);
        // All five slots of huntemeralds are filled, so with n = 3 a pick of things_[3] or
        // things_[4] would be caught here.
        EXPECT_LT(p, &things_[n]);
      }
    }
  }
}

// ---- Adding a lump file while the program runs.

class AddFile : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cdplays.clear();
    gamestate = GS_NONE;
    // A real slot number, so the tests can tell whether adding a file dropped it to -1 or, on
    // failure, left it at 3.
    cursaveslot = 3;
  }
  void TearDown() override { gamestate = GS_NONE; }

  static std::string Write(const std::string &name, const std::vector<std::pair<std::string, Bytes>> &lumps) {
    wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
    for (const auto &[lumpname, data] : lumps) w.add(lumpname, data);
    const std::string path = g_dir + "/" + name;
    // EXPECT and not ASSERT, since ASSERT returns without a value and so fits only void functions.
    EXPECT_TRUE(w.write(path));
    return path;
  }
};

TEST_F(AddFile, SoundsOnlyFileReplacesSoundsAndReloadsEverything) {
  const std::string path = Write("sounds.wad", {{"DSALTDI1", Bytes(40, 128)}, {"DSALTDI2", Bytes(40, 128)}});
  boolean added = false;
  // One skin whose life icon is not loaded: reloading the skins' icons loads it.
  const INT32 savedskins = numskins;
  numskins = 1;
  // The patch of this name is in the base file, so loading the icon can succeed.
  std::snprintf(skins[0].face, sizeof skins[0].face, "MISSING");
  std::snprintf(skins[0].superface, sizeof skins[0].superface, "MISSING");
  faceprefix[0] = nullptr;
  const std::string out = consolecapture::CaptureStderr([&] { added = P_AddWadFile(path.c_str(), nullptr); });
  ASSERT_TRUE(added);
  EXPECT_NE(out.find("2 sounds replaced\n"), std::string::npos) << out;
  EXPECT_NE(out.find("No maps added\n"), std::string::npos) << out;
  EXPECT_NE(faceprefix[0], nullptr);
  numskins = savedskins;
  EXPECT_EQ(cursaveslot, -1);
}

TEST_F(AddFile, MapsAreListedAndTheLowestIsTheFirst) {
  // The lumps are empty because their names alone decide. The list keeps file order, 07 before 03,
  // while the first map is the lowest number; MAP03X has a letter too many for a map name.
  const std::string path = Write("maps.wad", {{"MAP07", {}}, {"MAP03", {}}, {"MAP03X", {}}});
  gamestate = GS_LEVEL;
  stplyr = nullptr;
  char *first = nullptr;
  boolean added = false;
  const std::string out = consolecapture::CaptureStderr([&] { added = P_AddWadFile(path.c_str(), &first); });
  ASSERT_TRUE(added);
  EXPECT_NE(out.find("MAP07\nMAP03\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("MAP03X"), std::string::npos) << out;
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "MAP03");
  EXPECT_EQ(stplyr, &players[displayplayer]);  // in a level the overlay restarts
}

TEST_F(AddFile, HeaderLumpsCountAsMapsUnlessTheirCodeNamesNone) {
  // A name ending in D counts through the code before it: 05 names a map, while 00 and 0A name
  // none. The first map is then reported without the D, as MAP05.
  const std::string path = Write("headers.wad", {{"MAP00D", {}}, {"MAP05D", {}}, {"MAP0AD", {}}});
  char *first = nullptr;
  boolean added = false;
  const std::string out = consolecapture::CaptureStderr([&] { added = P_AddWadFile(path.c_str(), &first); });
  ASSERT_TRUE(added);
  EXPECT_NE(out.find("MAP05D\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("MAP00D"), std::string::npos) << out;
  EXPECT_EQ(out.find("MAP0AD"), std::string::npos) << out;
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "MAP05");
}

TEST_F(AddFile, FileThatCannotBeLoadedIsNotAdded) {
  // Taken now and not written as a fixed number, because files added by other tests raise the
  // count.
  const INT32 before = numwadfiles;
  const std::string out =
      consolecapture::CaptureStderr([&] { EXPECT_FALSE(P_AddWadFile((g_dir + "/missing.wad").c_str(), nullptr)); });
  EXPECT_NE(out.find("not added.\n"), std::string::npos) << out;
  EXPECT_EQ(numwadfiles, before);
  // A failed add must leave the running game alone: no track is started and the save slot stays.
  EXPECT_TRUE(g_cdplays.empty());
  EXPECT_EQ(cursaveslot, 3);
}

}  // namespace
