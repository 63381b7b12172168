// Sector specials on a player's body in MAP01: the goal ends the level,
// hazards hurt by where the body stands, speed pads, ring drains, the
// all-players and executor sections, the capsule, and the detection of
// which sector's special reaches the player.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "action_level.h"
#include "command.h"
#include "console.h"
#include "cvar.h"
#include "g_game.h"
#include "g_state.h"
#include "w_wad.h"
#include "d_clisrv.h"
#include "executor_fixture.h"
#include "executor_log.h"
#include "p_lineexec.h"
#include "p_sectoraction.h"
#include "p_specdetect.h"
#include "p_specsearch.h"
#include "p_ceiling.h"
#include "p_elevator.h"
#include "p_floor.h"
#include "r_geometry.h"
#include "tag_chains.h"

namespace {

using actlevel::U;
using execfixture::Exec;
using execfixture::ExecutorScript;
using execfixture::LineShape;
using execfixture::Plain;
using execfixture::Trigger;

// Places player bodies in a loaded level, rewrites the special, tag or flags of the sector under
// them, calls the sector-special entry points directly and reads the outcome from players[] and
// the body. Body fills a player slot and SectorOf finds the sector to edit, while Damage and
// Recover read and reset what the first player suffered. Sectors, lines, tags and player slots are
// globals, so a test puts back the map data it borrows and rebuilds the tag lookup after retagging
// lines or arena sectors. The executor tests build their control lines with ExecutorScript, which
// must be installed before anything triggers it.
class SectorSpecials : public actlevel::ActionLevel {
 protected:
  void SetUp() override {
    ActionLevel::SetUp();
    // A skip raised in the base SetUp only returns from that function, so it has to be looked for
    // here before touching the players.
    if (IsSkipped()) return;
    // Value-initialising each slot drops timers such as pw_flashing and exiting that would
    // otherwise carry over and look like a result of the next test.
    for (INT32 i = 0; i < MAXPLAYERS; i++) players[i] = player_t{};
  }
  void TearDown() override {
    ActionLevel::TearDown();
  }
  // A live player whose body stands in the field at (x, y); z in map
  // units or ONFLOORZ.
  mobj_t *Body(INT32 slot = 0, INT32 x = 384, INT32 y = 384, fixed_t z = ONFLOORZ) {
    mobj_t *mo = AddPlayer(slot, x, y, z);
    players[slot].lives = 3;
    // Hazards must be able to hurt this body: no god mode, and ten rings
    // so that a plain hit leaves it alive.
    players[slot].pflags &= ~PF_GODMODE;
    // Health is the ring count plus one, so 11 means ten rings. The player and the body each hold
    // a copy, and both must be set alike.
    players[slot].health = mo->health = 11;
    return mo;
  }
  static sector_t *SectorOf(const mobj_t *mo) { return mo->subsector->sector; }
  // Back on the floor of its sector, unhurt and with ten rings, as before
  // a hit threw the body up, spilled its rings and left it blinking.
  static void Recover(mobj_t *mo) {
    // Damage() takes any running blink as a hit, so a leftover counter would be reported again for
    // the next case. A death is not undone here: playerstate stays as it is.
    players[0].powers[pw_flashing] = 0;
    players[0].health = mo->health = 11;
    mo->z = SectorOf(mo)->floorheight;
    mo->momx = mo->momy = mo->momz = 0;
  }
  // What the first player suffered: {10000} a death, {1} a hit that
  // left it alive (blinking), nothing when untouched.
  static std::vector<INT32> Damage() {
    const player_t &p = players[0];
    // Death is looked for first, because a dead body could also be blinking and would then pass
    // for a survivor.
    if (p.playerstate == PST_DEAD || (p.mo && p.mo->health <= 0)) return {10000};
    if (p.powers[pw_flashing]) return {1};
    return {};
  }
};

// ---- The goal

TEST_F(SectorSpecials, ReachingMap01sGoalEndsTheLevel) {
  // MAP01's goal: floor 352, x 1152..1792, y 1152..1408, special 8192.
  mobj_t *mo = Body(0, 1400, 1300);
  // The coordinates and numbers come from the map, so these asserts stop the test early if the
  // body is not in the goal. 8192 is 2 << 12, that is, number 2 in the fourth group of four bits;
  // other tests here use the lower groups.
  ASSERT_EQ(SectorOf(mo)->special, 8192);
  ASSERT_EQ(mo->z, 352 * U);
  P_PlayerInSpecialSector(&players[0]);
  ASSERT_NE(players[0].exiting, 0u);

  // The exit countdown runs out and asks the game flow to end the level.
  server = true;
  // Byte 0 holds the length of the queued commands, so zeroing it empties the queue and only what
  // the countdown adds is searched.
  localtextcmd[0] = 0;
  bool asked = false;
  // The limit of 200 tics makes a countdown that never ends fail the test instead of hanging it.
  for (INT32 tic = 0; tic < 200 && !asked; tic++) {
    Tics(1);
    for (INT32 i = 1; i <= localtextcmd[0]; i++) asked = asked || localtextcmd[i] == XD_EXITLEVEL;
  }
  EXPECT_TRUE(asked);
  // The queued exit is dropped so that it cannot reach a later test.
  localtextcmd[0] = 0;
}

// ---- Hazards

TEST_F(SectorSpecials, HazardsHurtByWhereTheBodyIs) {
  struct Case {
    const char *name;
    INT16 special;
    bool onground;
    UINT16 shield;
    // The expected value has the form Damage() returns, so an empty list means untouched.
    std::vector<INT32> damage;
  };
  const Case cases[] = {
      {"damage floor, standing", 1, true, SH_NONE, {1}},
      {"damage floor, jumping", 1, false, SH_NONE, {}},
      {"death pit, standing", 6, true, SH_NONE, {10000}},
      {"death pit, above it", 7, false, SH_NONE, {}},
      {"instant death, in the air too", 8, false, SH_NONE, {10000}},
      {"fire with an elemental shield", 3, true, SH_ELEMENTAL, {}},
      {"fire without one", 3, true, SH_ATTRACT, {1}},
      {"electricity with an attraction shield", 4, true, SH_ATTRACT, {}},
  };
  for (const Case &c : cases) {
    Fresh();
    // A height of 64 map units keeps the airborne cases off the floor, which is the only
    // difference between the two damage floor rows.
    mobj_t *mo = Body(0, 384, 384, c.onground ? ONFLOORZ : 64);
    players[0].powers[pw_shield] = c.shield;
    sector_t *field = SectorOf(mo);
    field->special = c.special;
    P_PlayerInSpecialSector(&players[0]);
    // Damage() reads only the player, so the sector can be cleared before the check.
    field->special = 0;
    EXPECT_EQ(Damage(), c.damage) << c.name;
  }
}

TEST_F(SectorSpecials, CeilingOnlyHazardSkipsAStandingPlayerButIsStillTouched) {
  mobj_t *mo = Body();
  sector_t *field = SectorOf(mo);
  field->special = 3;
  field->specialflags = 2;  // ceilings only
  P_PlayerInSpecialSector(&players[0]);
  EXPECT_TRUE(Damage().empty());
  // This asks for group 1, number 3. The query finds the sector without applying the ceiling-only
  // restriction, so it answers even though the hazard did nothing.
  EXPECT_EQ(P_PlayerTouchingSectorSpecial(&players[0], 1, 3), field);
  field->special = 0;
  field->specialflags = 1;
}

TEST_F(SectorSpecials, RingDrainTakesOneRingEvery17Tics) {
  mobj_t *mo = Body();
  mo->health = players[0].health = 2;  // one ring
  sector_t *field = SectorOf(mo);
  field->special = 9;
  // 34 is 2 * 17 and 51 is 3 * 17, so both calls fall on a draining tic. The second one therefore
  // leaves health at 1 because no ring is left, not because the tic was wrong.
  leveltime = 34;
  P_PlayerInSpecialSector(&players[0]);
  EXPECT_EQ(mo->health, 1);
  EXPECT_EQ(players[0].health, 1);
  leveltime = 51;
  P_PlayerInSpecialSector(&players[0]);
  EXPECT_EQ(mo->health, 1) << "no rings left to drain";
  field->special = 0;
}

TEST_F(SectorSpecials, RingLossWithAShieldTakesTheShieldAndKeepsTheRings) {
  mobj_t *mo = Body();
  mo->health = players[0].health = 21;
  players[0].powers[pw_shield] = SH_ELEMENTAL;
  sector_t *field = SectorOf(mo);
  field->special = 11;
  P_PlayerInSpecialSector(&players[0]);
  EXPECT_EQ(players[0].powers[pw_shield], SH_NONE);
  EXPECT_EQ(mo->health, 21);
  // The first hit may leave the body blinking, which would shield it from the second. Recover also
  // sets health to 11, the very value expected below, so 21 must be set again for the loss of ten
  // to show.
  Recover(mo);
  mo->health = players[0].health = 21;
  P_PlayerInSpecialSector(&players[0]);
  EXPECT_EQ(mo->health, 11) << "without a shield ten rings go";
  field->special = 0;
}

// ---- Speed pads

TEST_F(SectorSpecials, SpeedPadLaunchesAlongItsLineUnlessRecentlyLaunched) {
  struct Case {
    const char *name;
    UINT16 flashing;
    bool launched;
  };
  // A launch sets the flashing counter to 11, so a low value such as 5 reads as a recent launch
  // and blocks the pad. A value of 100 is taken as the blinking after a hit, which does not.
  const Case cases[] = {{"ready", 0, true}, {"just launched", 5, false}, {"freshly hurt", 100, true}};
  for (const Case &c : cases) {
    Fresh();
    mobj_t *mo = Body();
    sector_t *field = SectorOf(mo);
    field->special = 5 << 8;
    field->tag = 77;
    line_t *pad = &lines[0];
    const INT16 savedspecial = pad->special, savedtag = pad->tag;
    const UINT16 savedflags = pad->flags;
    pad->special = 4;
    pad->tag = 77;
    pad->flags |= ML_EFFECT4;  // thrust where the body is
    // The tag lists are built from the tags as they stand, so without this the search for 77 would
    // miss the changed line.
    P_InitTagLists();
    players[0].powers[pw_flashing] = c.flashing;
    P_PlayerInSpecialSector(&players[0]);
    const angle_t angle = R_PointToAngle2(pad->v1->x, pad->v1->y, pad->v2->x, pad->v2->y);
    // A launch must both turn the body along the line from v1 to v2 and set it moving; the whole
    // condition is compared with the expected flag.
    EXPECT_EQ(mo->angle == angle && (mo->momx || mo->momy), c.launched) << c.name;
    EXPECT_EQ(players[0].powers[pw_flashing], c.launched ? 11 : c.flashing) << c.name;
    pad->special = savedspecial;
    pad->tag = savedtag;
    pad->flags = savedflags;
    field->special = 0;
    field->tag = 0;
    P_InitTagLists();
  }
}

// ---- Executors and the capsule

TEST_F(SectorSpecials, ExecutorSectionFiresForTheSectorsTag) {
  mobj_t *mo = Body();
  sector_t *field = SectorOf(mo);
  field->special = 4 << 4;
  field->tag = 40;
  ExecutorScript script;
  sector_t *ctl = script.Control();
  // The trigger line answers to tag 40, the tag of the sector under the player. Line type 433
  // flips the activator's gravity, which gives the test a flag to look at.
  script.Loop(ctl, {Trigger(300, 40), Exec(433), Plain()});
  script.Install();
  P_PlayerInSpecialSector(&players[0]);
  EXPECT_TRUE(mo->flags2 & MF2_OBJECTFLIP);
  // The sector that set off the trigger is recorded in a global for the executors to consult.
  EXPECT_EQ(triplinecaller, field);
  field->special = 0;
  field->tag = 0;
}

TEST_F(SectorSpecials, AllPlayersSectionWaitsForEveryLivePlayer) {
  mobj_t *inside = Body(0, 384, 384);
  mobj_t *outside = Body(1, 1400, 1300);  // in the goal, far away
  sector_t *field = SectorOf(inside);
  field->special = 2 << 4;
  field->tag = 41;
  ExecutorScript script;
  sector_t *ctl = script.Control();
  script.Loop(ctl, {Trigger(300, 41), Exec(433), Plain()});
  script.Install();
  P_PlayerInSpecialSector(&players[0]);
  // Player 1 is alive but stands in another sector, so the trigger must hold back.
  EXPECT_FALSE(inside->flags2 & MF2_OBJECTFLIP);

  players[1].bot = 1;  // bots are not waited for
  // Nobody has moved since the first call; only the bot mark on slot 1 differs, so it alone
  // explains the flip.
  P_PlayerInSpecialSector(&players[0]);
  EXPECT_TRUE(inside->flags2 & MF2_OBJECTFLIP);
  (void)outside;
  field->special = 0;
  field->tag = 0;
}

TEST_F(SectorSpecials, CapsuleOpensTheArenaAndEndsTheLevelForPlayersInTheGame) {
  mobj_t *mo = Body();
  players[5] = player_t{};
  playeringame[5] = false;
  sector_t *field = SectorOf(mo);
  // The arena: three sectors tagged 680, 681 and 682, away from the field.
  std::vector<sector_t *> arena;
  // Only sectors without a running mover qualify, so that a mover found later must have been
  // started by the capsule.
  for (INT32 s = 0; s < numsectors && arena.size() < 3; s++)
    if (&sectors[s] != field && !sectors[s].floorthinker && !sectors[s].ceilingthinker) arena.push_back(&sectors[s]);
  ASSERT_EQ(arena.size(), 3u);
  std::vector<INT16> savedtags;
  for (size_t i = 0; i < arena.size(); i++) {
    savedtags.push_back(arena[i]->tag);
    arena[i]->tag = static_cast<INT16>(680 + i);
  }
  tagchains::Rebuild();
  field->special = 9 << 4;
  // The first call must leave the special in place. The direct call after it names the sector
  // explicitly, and clearing the special then keeps the capsule from opening twice.
  P_PlayerInSpecialSector(&players[0]);
  EXPECT_EQ(field->special, 9 << 4) << "never from the player's own sector";
  P_ProcessSpecialSector(&players[0], field, nullptr);
  EXPECT_EQ(field->special, 0);
  // An elevator down in 680, a floor up in 681, a ceiling down in 682.
  auto runs = [](void *mover) { return mover ? static_cast<thinker_t *>(mover)->function : nullptr; };
  EXPECT_EQ(runs(arena[0]->floorthinker), T_MoveElevator);
  // An elevator moves floor and ceiling together, so one thinker fills both slots.
  EXPECT_EQ(arena[0]->ceilingthinker, arena[0]->floorthinker);
  EXPECT_EQ(runs(arena[1]->floorthinker), T_MoveFloor);
  EXPECT_EQ(runs(arena[2]->ceilingthinker), T_MoveCeiling);
  for (size_t i = 0; i < arena.size(); i++) arena[i]->tag = savedtags[i];
  tagchains::Rebuild();
  EXPECT_NE(players[0].exiting, 0u);
  EXPECT_EQ(players[5].exiting, 0u) << "an empty slot does not exit";
}

TEST_F(SectorSpecials, AnActivatorRemovedByAnEarlierExecutorIsLeftAlone) {
  // The object is read after its removal, so the test goes through Held instead of a bare pointer.
  actlevel::Held mo(levelharness::Spawn(MT_UNKNOWN, 384, 384));
  ExecutorScript script;
  sector_t *ctl = script.Control();
  LineShape vanish = Exec(425);
  vanish.fronttop = S_NULL;  // no state: the object is removed
  // The removal has to come before the flip in the loop, since the point is what the later
  // executor does with an activator that is already gone.
  script.Loop(ctl, {Trigger(300, 50), vanish, Exec(433), Plain()});
  script.Install();
  const UINT32 flags2 = mo->flags2;
  P_LinedefExecute(50, mo.get(), nullptr);
  EXPECT_TRUE(P_MobjWasRemoved(mo.get()));
  EXPECT_EQ(mo->flags2, flags2) << "the flip after the removal is not made";
}

// ---- The script executor

// A lump file holding one lump, written byte by byte.
std::string WriteOneLumpWad(const char *name, const std::string &data) {
  // The layout is a 12-byte header (magic, lump count, directory offset), the data, then one
  // 16-byte directory entry. The directory therefore starts at 12 + data.size(), and the lump
  // itself at 12.
  std::vector<UINT8> out;
  // Numbers are stored lowest byte first whatever the host's order: 12 becomes 12, 0, 0, 0.
  auto put32 = [&out](UINT32 v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<UINT8>(v >> (8 * i)));
  };
  out.insert(out.end(), {'P', 'W', 'A', 'D'});
  put32(1);
  put32(static_cast<UINT32>(12 + data.size()));
  out.insert(out.end(), data.begin(), data.end());
  put32(12);
  put32(static_cast<UINT32>(data.size()));
  char lumpname[8] = {};
  // Names are padded with zeros to eight bytes, and a name of exactly eight, such as SCR01000, has
  // no terminator.
  std::strncpy(lumpname, name, 8);
  out.insert(out.end(), lumpname, lumpname + 8);
  char path[] = "/tmp/qvr2-levelscript-XXXXXX";
  // mkstemp writes the chosen name into path, which is why it is a writable array. The caller
  // deletes the file; an empty string reports failure.
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  const bool written = write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
  close(fd);
  return written ? path : std::string{};
}

consvar_t scriptprobe = {"lvs_probe", "0", 0, CV_Unsigned};

TEST_F(SectorSpecials, ScriptExecutorRunsItsLumpAfterTheTicWithoutFilesOrQuitting) {
  // The console keeps the variable for the whole process, so it is registered once even if the
  // test is repeated.
  static bool registered = false;
  if (!registered) CV_RegisterVar(&scriptprobe);
  registered = true;
  CV_Set(&scriptprobe, "0");
  // Front x 1000 is out of range: the lump ending in 000 runs.
  const std::string wad = WriteOneLumpWad("SCR01000", "exec autoexec.cfg\nsaveconfig x.cfg\nquit\nlvs_probe 9\n");
  ASSERT_FALSE(wad.empty());
  ASSERT_NE(W_LoadWadFile(wad.c_str()), LUMP_ABSENT);
  std::remove(wad.c_str());

  Body();
  ExecutorScript script;
  sector_t *ctl = script.Control();
  LineShape run = Exec(415);
  run.frontx = 1000;
  script.Loop(ctl, {Trigger(300, 60), run, Plain()});
  script.Install();
  executorlog::Recorder log;
  P_LinedefExecute(60, players[0].mo, nullptr);
  EXPECT_EQ(scriptprobe.value, 0) << "nothing runs inside the tic";
  gamestate = GS_LEVEL;
  G_Ticker(true);
  // The probe is the last line of the lump, so 9 also shows that the refused commands before it
  // were skipped without ending the script.
  EXPECT_EQ(scriptprobe.value, 9);
  const std::string text = log.Text();
  for (const char *refused : {"exec", "saveconfig", "quit"})
    EXPECT_NE(text.find(std::string("A level script may not run \"") + refused + "\""), std::string::npos) << refused;
  CV_Set(&scriptprobe, "0");
}

TEST_F(SectorSpecials, ScriptExecutorWithoutItsLumpSaysWhichLumpItLookedFor) {
  ExecutorScript script;
  sector_t *ctl = script.Control();
  LineShape run = Exec(415);
  // The number is padded to three digits after the map's 01, so 42 asks for SCR01042.
  run.frontx = 42;
  script.Loop(ctl, {Trigger(300, 61), run, Plain()});
  script.Install();
  executorlog::Recorder log;
  const INT32 saveddebug = cv_debug;
  // The message is expected under the setup debug flag, which is switched on just for this call.
  cv_debug |= DBG_SETUP;
  P_LinedefExecute(61, nullptr, nullptr);
  cv_debug = saveddebug;
  EXPECT_NE(log.Text().find("KDF Error: script lump SCR01042 not found/not valid."), std::string::npos);
}

// ---- Detection

TEST_F(SectorSpecials, ThreeDFloorControlSectorsReachStandersAndInsiders) {
  mobj_t *mo = Body();
  sector_t *field = SectorOf(mo);
  sector_t control{};
  control.special = 1;  // damage
  control.specialflags = 1;
  control.floorheight = 0;
  control.ceilingheight = 0;
  line_t master{};
  master.frontsector = &control;
  ffloor_t rover{};
  // The 3D floor points at the control sector's planes, so each case moves it by changing the
  // control heights alone.
  rover.topheight = &control.ceilingheight;
  rover.bottomheight = &control.floorheight;
  rover.masterline = &master;
  rover.flags = FOF_EXISTS | FOF_BLOCKPLAYER;
  // The level now points at objects on this function's stack, so the link must be cut before the
  // test returns.
  field->ffloors = &rover;
  struct Case {
    const char *name;
    fixed_t top, bottom;
    UINT32 flags;
    bool hurt;
  };
  const Case cases[] = {
      {"standing on a solid one", 0, -32 * U, FOF_EXISTS | FOF_BLOCKPLAYER, true},
      {"under a solid one", 200 * U, 100 * U, FOF_EXISTS | FOF_BLOCKPLAYER, false},
      {"inside a liquid one", 40 * U, -10 * U, FOF_EXISTS, true},
      {"level with a liquid one's top", 0, -10 * U, FOF_EXISTS, true},
      {"a switched off one", 0, -32 * U, FOF_BLOCKPLAYER, false},
  };
  for (const Case &c : cases) {
    // A hurt body is thrown up and blinks, so each case has to start again from the floor, where
    // the heights in the table place it.
    Recover(mo);
    control.ceilingheight = c.top;
    control.floorheight = c.bottom;
    rover.flags = c.flags;
    EXPECT_EQ(P_ThingOnSpecial3DFloor(mo) == &control, c.hurt) << c.name;
    P_PlayerInSpecialSector(&players[0]);
    EXPECT_EQ(!Damage().empty(), c.hurt) << c.name;
  }
  field->ffloors = nullptr;
}

}  // namespace
