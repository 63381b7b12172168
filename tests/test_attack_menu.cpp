// The record-attack menu and the level's replay files in a user directory
// made for the test: the items enabled by the files that exist, the guest
// replay copied byte for byte or kept whole when the copy fails, deleting
// it only on a yes, names that cannot stand in a path refused, the "last"
// file removed where the recorder writes it, and the character forced by
// a level.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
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
#include "d_net.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "kdf_main.h"
#include "kdf_maincfg.h"
#include "m_cond.h"
#include "m_attack.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "p_setup.h"
#include "r_things.h"
#include "scratch_dir.h"
#include "w_wad.h"
#include "z_zone.h"

namespace fs = std::filesystem;

namespace {

// Returns false so that a key offered to it counts as unhandled. SetUp installs it in four
// responder slots, which leaves the key events to the menu.
boolean NoResponder(event_t *) { return false; }

// A file that is absent or cannot be opened reads as an empty string, so comparing the result with
// expected non-empty bytes also proves that the file exists.
std::string ReadAll(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The parent folder must already exist, because a failed open or
// write is not reported here.
void WriteAll(const fs::path &p, const std::string &bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

class RecordAttack : public ::testing::Test {
 protected:
  // gtest runs this again in the same process when tests are repeated; the static flag keeps the
  // engine start-up and the variable registration to a single run.
  static void SetUpTestSuite() {
    static bool done = false;
    if (done) return;
    done = true;
    Z_Init();
    COM_Init();
    M_Init();
    for (consvar_t *cv : {&cv_ghost_bestscore, &cv_ghost_besttime, &cv_ghost_bestrings, &cv_ghost_last,
                          &cv_ghost_guest})
      CV_RegisterVar(cv);
    // The row order matters: cv_chooseskin holds the row plus one, so "pelko" is value 1, "rulta"
    // 2 and "drov" 3.
    const char *names[] = {"pelko", "rulta", "drov"};
    for (INT32 i = 0; i < 3; i++) {
      skins[i] = skin_t{};
      std::snprintf(skins[i].name, sizeof skins[i].name, "%s", names[i]);
    }
    numskins = 3;
    P_AllocMapHeader(0);
    std::snprintf(mapheaderinfo[0]->levelname, sizeof mapheaderinfo[0]->levelname, "Ring Valley");
    mapheaderinfo[0]->typeoflevel = TOL_SP;
    mapheaderinfo[0]->menuflags = LF2_RECORDATTACK;
    mapvisited[0] = MV_VISITED;
  }

  void SetUp() override {
    eventresponders.screenshot = NoResponder;
    eventresponders.cheat = NoResponder;
    eventresponders.console = NoResponder;
    eventresponders.game = NoResponder;
    // Empties the event queue, so that Key() does not process events left over from an earlier
    // test.
    eventtail = eventhead;
    // Each test gets a folder under its own name, so replay files written by one test do not
    // enable menu items in another.
    home_ = fs::path(scratch::Dir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(home_ / "replay" / "main");
    std::snprintf(qvr2home, sizeof qvr2home, "%s", home_.c_str());
    std::snprintf(timeattackfolder, sizeof timeattackfolder, "main");
    // Undoes the forced character of an earlier test; the map header is shared by the whole suite.
    mapheaderinfo[0]->forcecharacter[0] = '\0';
    menuactive = false;
    currentMenu = &MainDef;
    gamestate = GS_TITLESCREEN;
  }
  void TearDown() override {
    menuactive = false;
    currentMenu = &MainDef;
    // The test of refused names overwrites this row, and the rows are filled only once per
    // process, so the name has to be put back here.
    std::snprintf(skins[0].name, sizeof skins[0].name, "pelko");
  }

  // Posts a key-down and processes the queue at once, so the key's effect on menus, variables and
  // files can be checked on return. No key-up follows.
  static void Key(INT32 key) {
    const event_t ev{ev_keydown, key, 0, 0};
    D_PostEvent(&ev);
    D_ProcessEvents();
  }
  // Builds the name the game is expected to use: "guest.lmp" gives MAP01-guest.lmp, while a
  // character's own file carries its name too, as in MAP01-pelko-last.lmp. It must agree with the
  // qvr2home and timeattackfolder set in SetUp.
  fs::path Replay(const char *suffix) const { return home_ / "replay" / "main" / (std::string("MAP01-") + suffix); }
  // A failed assertion in here returns only from Open(); the calling test goes on, as it does not
  // check for fatal failures.
  void Open() {
    M_StartControlPanel();
    M_TimeAttack(0);
    ASSERT_EQ(currentMenu, &SP_TimeAttackDef);
  }
  static UINT16 Status(const menu_t &menu, INT32 item) { return menu.menuitems[item].status; }
  // The status also carries bits outside the kind, so it is masked before the comparison. A
  // disabled item is one whose kind is MI_SPACE.
  static bool Enabled(const menu_t &menu, INT32 item) { return (Status(menu, item) & MI_KINDMASK) != MI_SPACE; }

  fs::path home_;
};

TEST_F(RecordAttack, OnlyTheItemsOfExistingFilesAreEnabled) {
  struct Case {
    const char *what;
    std::vector<const char *> files;
    bool enabled[5];  // score, time, rings, last, guest
  };
  const Case cases[] = {
      {"nothing recorded", {}, {false, false, false, false, false}},
      {"only a best time", {"pelko-time-best.lmp"}, {false, true, false, false, false}},
      {"another character's files", {"rulta-score-best.lmp", "rulta-last.lmp"}, {false, false, false, false, false}},
      {"last and guest", {"pelko-last.lmp", "guest.lmp"}, {false, false, false, true, true}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied for each case; otherwise the best time of the second case would still
    // enable its item in the fourth.
    fs::remove_all(home_ / "replay" / "main");
    fs::create_directories(home_ / "replay" / "main");
    for (const char *f : c.files) WriteAll(Replay(f), "replay");
    Open();
    bool any = false;
    for (INT32 i = 0; i < 5; i++) {
      EXPECT_EQ(Enabled(SP_ReplayDef, i), c.enabled[i]) << "replay item " << i;
      // The guest menu offers copying the four kinds and deleting the guest.
      EXPECT_EQ(Enabled(SP_GuestReplayDef, i), c.enabled[i]) << "guest item " << i;
      any = any || c.enabled[i];
    }
    // These three entries depend on there being at least one usable replay: a lone best time turns
    // all three on, while files of another character leave them off.
    for (INT32 i = 2; i <= 4; i++) EXPECT_EQ(Enabled(SP_TimeAttackDef, i), any);
    M_ClearMenus(false);
  }
}

TEST_F(RecordAttack, ChangingTheCharacterRefreshesItsItems) {
  WriteAll(Replay("rulta-time-best.lmp"), "replay");
  Open();
  EXPECT_FALSE(Enabled(SP_ReplayDef, 1));
  // Item 1 is the character choice. The arrow key changes it with the menu still open, so the
  // second check shows that the items are worked out again without reopening.
  itemOn = 1;
  Key(KEY_RIGHTARROW);
  EXPECT_STREQ(cv_chooseskin.string, "rulta");
  EXPECT_TRUE(Enabled(SP_ReplayDef, 1));
}

TEST_F(RecordAttack, ALevelThatForcesACharacterChoosesIt) {
  // Has to be set before Open(), since the character is forced while the menu is being opened.
  std::snprintf(mapheaderinfo[0]->forcecharacter, sizeof mapheaderinfo[0]->forcecharacter, "drov");
  Open();
  EXPECT_STREQ(cv_chooseskin.string, "drov");
  EXPECT_EQ(cv_chooseskin.value, 3);
}

TEST_F(RecordAttack, TheSkinTableKeepsItsRowsAndNeverReadsBeforeTheFirstSkin) {
  Open();
  for (INT32 i = 0; i < 3; i++) {
    EXPECT_EQ(skins_cons_t[i].value, i + 1);
    EXPECT_STREQ(skins_cons_t[i].strvalue, skins[i].name);
  }
  // The entry after the last skin has a null name, which ends the list of choices.
  EXPECT_EQ(skins_cons_t[3].strvalue, nullptr);
  // Value 0 names no skin: its files are refused, not read from skins[-1].
  cv_chooseskin.value = 0;
  std::string path;
  EXPECT_FALSE(M_ReplayPath(replaykind_t::time, &path));
  // A guest file's name contains no character, so its path can be built even when no skin is
  // chosen.
  EXPECT_TRUE(M_ReplayPath(replaykind_t::guest, &path));
}

TEST_F(RecordAttack, GuestCopyIsByteForByteAndReplacesTheOldGuestOnlyOnYes) {
  std::string best(3000, '\0');
  // Because 7 is odd, i * 7 runs through all 256 byte values before repeating, and 3000 bytes
  // cover that cycle more than eleven times. A copy that stopped at a zero byte or translated line
  // ends would therefore differ.
  for (size_t i = 0; i < best.size(); i++) best[i] = static_cast<char>(i * 7);
  WriteAll(Replay("pelko-time-best.lmp"), best);
  Open();
  // No guest yet: the copy is made at once.
  M_SetupNextMenu(&SP_GuestReplayDef);
  itemOn = 1;
  Key(KEY_ENTER);
  EXPECT_EQ(ReadAll(Replay("guest.lmp")), best);
  EXPECT_TRUE(Enabled(SP_ReplayDef, 4));

  // With a guest: a question; 'n' and Escape keep the old one.
  WriteAll(Replay("guest.lmp"), "old guest");
  // 'n' is written as an INT32 because the elements of a braced list in a range-for must share one
  // type.
  for (INT32 answer : {INT32{'n'}, KEY_ESCAPE}) {
    // Answering the question leaves another menu current, so every round enters the guest menu and
    // selects the item afresh.
    M_SetupNextMenu(&SP_GuestReplayDef);
    itemOn = 1;
    Key(KEY_ENTER);
    ASSERT_EQ(currentMenu, &MessageDef);
    Key(answer);
    EXPECT_EQ(ReadAll(Replay("guest.lmp")), "old guest");
  }
  M_SetupNextMenu(&SP_GuestReplayDef);
  itemOn = 1;
  Key(KEY_ENTER);
  Key('y');
  EXPECT_EQ(ReadAll(Replay("guest.lmp")), best);
  // The answer's own message stays up over the record-attack menu.
  ASSERT_EQ(currentMenu, &MessageDef);
  EXPECT_STREQ(MessageDef.menuitems[0].text, "Guest replay data saved.\n");
  EXPECT_EQ(MessageDef.prevMenu, &SP_TimeAttackDef);
}

TEST_F(RecordAttack, AFailedGuestCopyKeepsTheOldGuestAndSaysSo) {
  WriteAll(Replay("pelko-score-best.lmp"), std::string(8192, 'x'));
  WriteAll(Replay("guest.lmp"), "old guest");
  Open();
  // The folder cannot take the new file: read-only, and (for a user the
  // permissions do not stop) no file may grow past a few bytes.
  const fs::path folder = home_ / "replay" / "main";
  // Without write permission on the folder no new file can be created in it, but the existing
  // guest.lmp could still be opened and cut short. The size limit below makes such an overwrite in
  // place show up as well.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  rlimit keep{};
  getrlimit(RLIMIT_FSIZE, &keep);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error that the copy can report.
  const auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = keep;
  // Only the soft limit is lowered, so the old value can be set again afterwards without extra
  // rights. The 8192-byte source is far beyond 16 bytes.
  small.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &small);
  // The result is kept and checked only after the limit, the signal handler and the permissions
  // are back, as the limit applies to every file this process writes, test reports included.
  const bool copied = M_OverwriteGuest(replaykind_t::score);
  setrlimit(RLIMIT_FSIZE, &keep);
  std::signal(SIGXFSZ, oldhandler);
  fs::permissions(folder, fs::perms::owner_all);

  EXPECT_FALSE(copied);
  EXPECT_EQ(ReadAll(Replay("guest.lmp")), "old guest");
  ASSERT_EQ(currentMenu, &MessageDef);
  EXPECT_NE(std::string(MessageDef.menuitems[0].text).find("could not be saved"), std::string::npos);
  // No half-written file is left beside it.
  for (const auto &entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find("guest.lmp."), std::string::npos) << entry.path();
}

TEST_F(RecordAttack, DeletingTheGuestNeedsAYes) {
  WriteAll(Replay("guest.lmp"), "guest");
  Open();
  // 'y' has to come last: it removes the file, and the two refusals before it must each find the
  // guest still there.
  for (INT32 answer : {INT32{'n'}, KEY_ESCAPE, INT32{'y'}}) {
    M_SetupNextMenu(&SP_GuestReplayDef);
    itemOn = 4;
    Key(KEY_ENTER);
    ASSERT_EQ(currentMenu, &MessageDef);
    EXPECT_NE(std::string(MessageDef.menuitems[0].text).find("delete the guest replay"), std::string::npos);
    Key(answer);
    EXPECT_EQ(fs::exists(Replay("guest.lmp")), answer != 'y');
    // A 'y' leaves its answer on screen; the others just close the question.
    EXPECT_EQ(currentMenu == &MessageDef, answer == 'y');
  }
  EXPECT_STREQ(MessageDef.menuitems[0].text, "Guest replay data erased.\n");
  EXPECT_FALSE(Enabled(SP_ReplayDef, 4));
}

TEST_F(RecordAttack, NamesThatCannotStandInAPathAreRefused) {
  struct Case {
    const char *skin, *folder;
  };
  // Each case spoils one part and keeps the other usable, so a refusal can be put down to the skin
  // name or to the folder alone.
  const Case cases[] = {{"../evil", "main"}, {"pelko", "../../etc"}, {"..", "main"}, {"pelko", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.skin) + " in " + c.folder);
    std::snprintf(skins[0].name, sizeof skins[0].name, "%s", c.skin);
    std::snprintf(timeattackfolder, sizeof timeattackfolder, "%s", c.folder);
    CV_SetValue(&cv_chooseskin, 1);
    // The value is also written directly, so that row 0, whose name was just changed, is the
    // chosen one whatever the setter made of the 1.
    cv_chooseskin.value = 1;
    std::string path;
    EXPECT_FALSE(M_ReplayPath(replaykind_t::last, &path));
    // A refusal must also leave the output string empty, so that no partial path reaches a caller.
    EXPECT_TRUE(path.empty());
    M_StartControlPanel();
    EXPECT_FALSE(M_OverwriteGuest(replaykind_t::last));
    EXPECT_EQ(currentMenu, &MessageDef);
    M_ClearMenus(false);
  }
}

TEST_F(RecordAttack, WithoutAutorecordTheLastFileGoesFromTheUsersFolder) {
  WriteAll(Replay("pelko-last.lmp"), "last run");
  Open();
  CV_Set(&cv_autorecord, "No");
  // The run itself is not started here: only its files are looked at.
  const std::string name = std::string(qvr2home) + "/replay/main/MAP01-pelko-last.lmp";
  ASSERT_TRUE(fs::exists(name));
  M_ChooseTimeAttack(0);
  EXPECT_FALSE(fs::exists(name));
  EXPECT_EQ(modeattacking, 1);
  // SetUp resets neither the attack mode nor cv_autorecord, so both are put back here for the
  // tests that follow.
  modeattacking = 0;
  CV_Set(&cv_autorecord, "Yes");
}

TEST_F(RecordAttack, ZelkinAttackStepsItsMaresRoundOverall) {
  mapheaderinfo[0]->menuflags = LF2_RECORDATTACK | LF2_ZELKINATTACK;
  // The record has to be allocated before its number of mares can be set.
  G_AllocZelkinRecordData(0);
  zelkinrecords[0]->nummares = 3;
  M_StartControlPanel();
  M_ZelkinAttack(0);
  ASSERT_EQ(currentMenu, &SP_ZelkinAttackDef);
  ASSERT_EQ(Status(SP_ZelkinAttackDef, 1), MI_STRING | MI_CVAR);
  itemOn = 1;
  struct Step {
    INT32 key;
    const char *shown;
  };
  // The choices form a ring of Overall, Mare 1, Mare 2 and Mare 3. From Overall, left wraps to
  // Mare 3, right wraps back to Overall, right again gives Mare 1, and left returns to Overall.
  const Step steps[] = {{KEY_LEFTARROW, "Mare 3"}, {KEY_RIGHTARROW, "Overall"}, {KEY_RIGHTARROW, "Mare 1"},
                        {KEY_LEFTARROW, "Overall"}};
  for (const Step &s : steps) {
    Key(s.key);
    EXPECT_STREQ(cv_dummymares.string, s.shown);
  }
  // A level of one mare hides the choice.
  zelkinrecords[0]->nummares = 1;
  // Called by hand because the number of mares was changed directly; this call works out the
  // item's status again.
  Nextmap_OnChange();
  EXPECT_EQ(Status(SP_ZelkinAttackDef, 1), MI_HIDDEN);
  zelkinrecords[0].reset();
  mapheaderinfo[0]->menuflags = LF2_RECORDATTACK;
}

TEST_F(RecordAttack, TheBaseGameUnlocksRecordAttackOnceTheFirstLevelWasVisited) {
  ASSERT_NE(W_LoadWadFile((std::string(QVR2_TEST_BINARY_DIR) + "/data/qvr2.wad").c_str()), LUMP_ABSENT);
  const std::string said = consolecapture::Capture([] { KDF_LoadBaseGameUnlocks(); });
  EXPECT_EQ(said.find("gamedata"), std::string::npos) << said;
  // The first letter is left out so that both "Warning" and "warning" are found.
  EXPECT_EQ(said.find("arning"), std::string::npos) << said;
  M_ClearSecrets();
  // Earlier tests need the level visited, so the secrets are cleared and the visit is taken back
  // to show the locked state first.
  mapvisited[0] = 0;
  M_CheckUnlockConditions();
  M_SilentUpdateUnlockablesAndEmblems();
  EXPECT_FALSE(M_SecretUnlocked(SECRET_RECORDATTACK));
  mapvisited[0] = MV_VISITED;
  M_CheckUnlockConditions();
  M_SilentUpdateUnlockablesAndEmblems();
  EXPECT_TRUE(M_SecretUnlocked(SECRET_RECORDATTACK));
  EXPECT_FALSE(M_SecretUnlocked(SECRET_PANDORA));
  // The first level's score, time and rings emblems.
  INT32 kinds = 0;
  // The argument 1 starts the walk over the first level's emblems and -1 asks for the next one.
  // Each type sets its own bit, so the comparison below catches a missing or an unexpected type,
  // but not a duplicate.
  for (emblem_t *em = M_GetLevelEmblems(1); em; em = M_GetLevelEmblems(-1)) kinds |= 1 << em->type;
  EXPECT_EQ(kinds, (1 << ET_SCORE) | (1 << ET_TIME) | (1 << ET_RINGS));
  // An add-on's definitions still need a game data file of their own.
  EXPECT_NE(consolecapture::Capture([] { KDF_LoadLumpPwad(0, W_CheckNumForNamePwad("UNLOCKS", 0, 0)); })
                .find("custom gamedata"),
            std::string::npos);
}

}  // namespace
