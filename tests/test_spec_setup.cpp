// The level special set-up on small levels built in memory: level-wide
// settings from sector specials, the weather, the tag chains, scrollers,
// character lines, the per-sector thinker lists handed to 3D floors, the
// main line pass and the level-load triggers. Movers, 3D floors and
// scrollers are seen through what their starters were asked to do.
#include <gtest/gtest.h>

#include <vector>

#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "executor_log.h"
#include "g_game.h"
#include "p_lineexec.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_setup.h"
#include "p_spec.h"
#include "p_specsearch.h"
#include "p_specsetup.h"
#include "pending/specials.h"
#include "spec_fixture.h"

namespace {

using specfix::U;

class SpecialSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    netgame = multiplayer = false;
    gametype = GT_COOP;
    consoleplayer = 0;
    players[0].charability = CA_NONE;
    gamemap = 1;
    savedheader = mapheaderinfo[0];
    header = mapheader_t{};
    mapheaderinfo[0] = &header;
    pending_specialcalls.clear();
    pending_fakefloorcalls.clear();
    pending_scrollcalls.clear();
    circuitmap = false;
  }
  void TearDown() override { mapheaderinfo[0] = savedheader; }

  void Run(INT32 fromnetsave = 0) {
    level.Install();
    P_SpawnSpecials(fromnetsave);
  }

  // Thinkers of the ring running a function, in ring order.
  template <typename T>
  std::vector<T *> Thinkers(thinkfunc_t f) {
    std::vector<T *> found;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
      if (th->function == f) found.push_back(reinterpret_cast<T *>(th));
    return found;
  }

  specfix::Level level;
  mapheader_t header{};
  mapheader_t *savedheader = nullptr;
};

// ---- Level-wide settings ----

TEST_F(SpecialSetup, SectorSpecialsSetTheLevelsTimerRingsGravityAndSwitches) {
  struct Case {
    INT16 special;
    INT32 floor, ceiling;
    INT16 gametype;
    INT32 sstimer, totalrings;
    fixed_t gravity;
    bool bouncy, circuit;
  };
  const Case cases[] = {
      {0, 0, 128, GT_COOP, 3156, 1, FRACUNIT / 2, false, false},            // the defaults
      {0x00A0, 120, 50, GT_COOP, 120 * 35 + 6, 50, FRACUNIT / 2, false, false},
      {0x00A0, 0, 0, GT_COOP, 6, 0, FRACUNIT / 2, false, false},            // a floor at 0: 6 tics
      {0x00B0, 500, 600, GT_COOP, 3156, 1, FRACUNIT / 2, false, false},     // 500 / 1000
      {0x00B0, 250, 600, GT_COOP, 3156, 1, FRACUNIT / 4, false, false},
      {0x000F, 0, 128, GT_COOP, 3156, 1, FRACUNIT / 2, true, false},
      {static_cast<INT16>(0xA000), 0, 128, GT_RACE, 3156, 1, FRACUNIT / 2, false, true},
      {static_cast<INT16>(0xA000), 0, 128, GT_COOP, 3156, 1, FRACUNIT / 2, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "special " << std::hex << c.special);
    specfix::Level l;
    l.Sector({c.floor, c.ceiling, 0, c.special});
    l.Line({});
    gametype = c.gametype;
    circuitmap = false;
    gravity = 12345;
    l.Install();
    P_SpawnSpecials(0);
    EXPECT_EQ(sstimer, c.sstimer);
    EXPECT_EQ(totalrings, c.totalrings);
    EXPECT_EQ(gravity, c.gravity);
    EXPECT_EQ(CheckForBouncySector, c.bouncy);
    EXPECT_EQ(circuitmap, c.circuit);
  }
}

TEST_F(SpecialSetup, TheHeadersWeatherIsTakenOnlyWhenItNamesRealWeather) {
  level.Sector({});
  level.Line({});
  const struct {
    UINT8 weather;
    precipitation_t expected;
  } cases[] = {{0, PRECIP_NONE},  {1, PRECIP_STORM},         {2, PRECIP_SNOW},           {3, PRECIP_RAIN},
               {4, PRECIP_NONE},  {5, PRECIP_STORM_NORAIN},  {6, PRECIP_STORM_NOSTRIKES}, {7, PRECIP_NONE},
               {255, PRECIP_NONE}};
  for (const auto &c : cases) {
    header.weather = c.weather;
    curWeather = PRECIP_SNOW;
    Run();
    EXPECT_EQ(curWeather, c.expected) << int{c.weather};
  }
  // A level without a header has no weather.
  mapheaderinfo[0] = nullptr;
  curWeather = PRECIP_RAIN;
  Run();
  EXPECT_EQ(curWeather, PRECIP_NONE);
  gamemap = 0;  // no header slot at all
  curWeather = PRECIP_RAIN;
  Run();
  EXPECT_EQ(curWeather, PRECIP_NONE);
}

TEST_F(SpecialSetup, ATriggerCallerOfThePreviousLevelIsForgotten) {
  level.Sector({});
  level.Line({});
  sector_t stale{};
  triplinecaller = &stale;
  Run();
  EXPECT_EQ(triplinecaller, nullptr);
}

TEST_F(SpecialSetup, TagChainsAreBuiltBeforeAnySearch) {
  for (INT16 tag : {4, 0, 4, 9, 4}) level.Sector({0, 128, tag});
  level.Line({.front = 0, .special = 63, .tag = 4});
  Run();
  std::vector<INT32> found;
  for (INT32 s = P_FindSectorFromTag(4, -1); s >= 0; s = P_FindSectorFromTag(4, s)) found.push_back(s);
  EXPECT_EQ(found, (std::vector<INT32>{0, 2, 4}));
  for (INT32 s : found) EXPECT_EQ(sectors[s].fakeheightsec, 0);
  EXPECT_EQ(sectors[3].fakeheightsec, -1);
}

// ---- Scrollers ----

TEST_F(SpecialSetup, ScrollersGetTheirSpeedsFromTheLine) {
  const INT32 control = level.Sector({0, 128});
  const INT32 target = level.Sector({0, 128, 3});
  level.Line({.front = control, .x1 = 0, .y1 = 0, .x2 = 64, .y2 = 32, .special = 510, .tag = 3});
  level.Line({.front = control, .x1 = 0, .y1 = 0, .x2 = 64, .y2 = 32, .special = 531, .tag = 3});
  level.Line({.front = control, .special = 500});
  Run();
  ASSERT_EQ(pending_scrollcalls.size(), 4u);
  const scrollcall_t &floor = pending_scrollcalls[0];
  EXPECT_EQ(floor.type, 1);
  EXPECT_EQ(floor.dx, -(64 * U >> 5));
  EXPECT_EQ(floor.dy, 32 * U >> 5);
  EXPECT_EQ(floor.control, -1);
  EXPECT_EQ(floor.affectee, target);
  // 531 is 530 accelerated by the control sector: a floor scroller, then
  // the carrying one at 3/32 of the speed.
  EXPECT_EQ(pending_scrollcalls[1].type, 1);
  EXPECT_EQ(pending_scrollcalls[1].accel, 1);
  EXPECT_EQ(pending_scrollcalls[1].control, control);
  EXPECT_EQ(pending_scrollcalls[2].type, 3);
  EXPECT_EQ(pending_scrollcalls[2].dx, FixedMul(64 * U >> 5, 0x1800));
  EXPECT_EQ(pending_scrollcalls[3].type, 0);
  EXPECT_EQ(pending_scrollcalls[3].dx, FRACUNIT);
  EXPECT_EQ(pending_scrollcalls[3].affectee, lines[2].sidenum[0]);
}

TEST_F(SpecialSetup, WallsTaggedByAScrollLineMoveAlongThemselvesAndZeroLengthOnesAreSkipped) {
  const INT32 s = level.Sector({});
  level.Line({.front = s, .x1 = 0, .y1 = 0, .x2 = 64, .y2 = 0, .special = 502, .tag = 8});
  level.Line({.front = s, .x1 = 0, .y1 = 0, .x2 = 128, .y2 = 0, .tag = 8});
  level.Line({.front = s, .x1 = 10, .y1 = 10, .x2 = 10, .y2 = 10, .tag = 8});  // no length
  level.Line({.front = s, .x1 = 0, .y1 = 0, .x2 = 0, .y2 = 128, .tag = 8});
  Run();
  ASSERT_EQ(pending_scrollcalls.size(), 2u);
  // Along a wall running the same way: backwards by the line's speed (2
  // units a tic); across a wall at right angles: along it, sideways.
  EXPECT_NEAR(pending_scrollcalls[0].dx, -2 * U, 2);
  EXPECT_NEAR(pending_scrollcalls[0].dy, 0, 2);
  EXPECT_EQ(pending_scrollcalls[0].affectee, lines[1].sidenum[0]);
  EXPECT_NEAR(pending_scrollcalls[1].dx, 0, 2);
  EXPECT_NEAR(pending_scrollcalls[1].dy, -2 * U, 2);
  EXPECT_EQ(pending_scrollcalls[1].affectee, lines[3].sidenum[0]);
}

TEST_F(SpecialSetup, AScrollerAgainstTheMostNegativeWallDoesNotOverflow) {
  const INT32 s = level.Sector({});
  level.Line({.front = s, .special = 502, .tag = 8});
  level.Line({.front = s, .tag = 8});
  level.Install();
  // The loader wraps vertex differences; a difference can be the most
  // negative 32-bit value.
  lines[1].dx = INT32_MIN;
  lines[1].dy = INT32_MIN;
  P_SpawnSpecials(0);
  EXPECT_EQ(pending_scrollcalls.size(), 1u);
}

// ---- Character lines ----

TEST_F(SpecialSetup, CharacterLinesClearTheirTaggedLinesUnlessMeantForThePlayer) {
  struct Case {
    bool net;
    charability_t ability;
    UINT16 flags;
    bool tagged_kept;
  };
  const Case cases[] = {
      {false, CA_NONE, 0, false},
      {false, CA_JOLT, ML_NOPELKO, true},
      {false, CA_FLY, ML_NOPELKO, false},
      {false, CA_NONE, ML_NOPELKO | ML_NORULTA | ML_NODROV, true},
      {true, CA_NONE, 0, true},  // in a net game only the line itself clears
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "net " << c.net << " ability " << int{c.ability} << " flags " << c.flags);
    specfix::Level l;
    const INT32 s = l.Sector({});
    // The special-6 line comes first, so that its own tag is the first one
    // cleared; the lines after it must still be found.
    l.Line({.front = s, .special = 6, .tag = 3, .flags = c.flags});
    l.Line({.front = s, .special = 303, .tag = 3});
    l.Line({.front = s, .special = 304, .tag = 3});
    netgame = c.net;
    players[0].charability = c.ability;
    l.Install();
    P_SpawnSpecials(0);
    EXPECT_EQ(lines[0].special, 0);
    EXPECT_EQ(lines[0].tag, 0);
    EXPECT_EQ(lines[1].special, c.tagged_kept ? 303 : 0);
    EXPECT_EQ(lines[2].special, c.tagged_kept ? 304 : 0);
    EXPECT_EQ(lines[2].tag, c.tagged_kept ? 3 : 0);
  }
}

TEST_F(SpecialSetup, LinesBarredForTheConsolePlayersCharacterLoseTheirSpecial) {
  const INT32 s = level.Sector({0, 128, 1});
  level.Line({.front = s, .special = 63, .tag = 1, .flags = ML_NORULTA});
  level.Line({.front = s, .special = 600, .tag = 1, .flags = ML_NOPELKO | ML_NORULTA | ML_NODROV});
  players[0].charability = CA_FLY;
  Run();
  EXPECT_EQ(lines[0].special, 0);
  EXPECT_EQ(lines[1].special, 0);
  EXPECT_EQ(sectors[s].fakeheightsec, -1);
  EXPECT_EQ(sectors[s].floorlightfrom, -1);
}

// ---- The per-sector thinker lists ----

TEST_F(SpecialSetup, ThreeDFloorsAreHandedTheirControlSectorsFrictionAndPushers) {
  const INT32 target = level.Sector({0, 256, 2});
  const INT32 control = level.Sector({32, 96});
  level.Line({.front = control, .special = 100, .tag = 2});
  level.Install();
  // Three thinkers acting on the control sector and one elsewhere, in the
  // ring before the set-up runs.
  std::vector<thinker_t *> made;
  for (INT32 affectee : {control, target, control, control}) {
    auto *f = static_cast<friction_t *>(Z_Calloc(sizeof(friction_t), ZT_SPECIALTHINKER, nullptr));
    f->thinker.function = affectee == target ? T_Pusher : T_Friction;
    f->affectee = affectee;
    if (affectee == target) {
      auto *p = static_cast<pusher_t *>(Z_Calloc(sizeof(pusher_t), ZT_SPECIALTHINKER, nullptr));
      p->thinker.function = T_Pusher;
      p->affectee = target;
      Z_Free(f);
      P_AddThinker(&p->thinker);
      continue;
    }
    P_AddThinker(&f->thinker);
    made.push_back(&f->thinker);
  }
  P_SpawnSpecials(0);
  ASSERT_EQ(pending_fakefloorcalls.size(), 1u);
  EXPECT_EQ(pending_fakefloorcalls[0].target, target);
  EXPECT_EQ(pending_fakefloorcalls[0].control, control);
  EXPECT_EQ(pending_fakefloorcalls[0].controlthinkers, made);
}

// ---- The main line pass ----

TEST_F(SpecialSetup, GravityLinesPointTaggedSectorsAtTheControlFloor) {
  const INT32 control = level.Sector({40, 128});
  const INT32 a = level.Sector({0, 128, 5});
  const INT32 b = level.Sector({0, 128, 6});
  level.Line({.front = control, .special = 1, .tag = 5, .flags = ML_NOCLIMB});
  level.Line({.front = control, .special = 1, .tag = 6});
  Run();
  EXPECT_EQ(sectors[a].gravitysource, &sectors[control].floorheight);
  EXPECT_TRUE(sectors[a].verticalflip);
  EXPECT_FALSE(sectors[b].verticalflip);
  EXPECT_TRUE(CheckForReverseGravity);  // the second line does not reset it
}

TEST_F(SpecialSetup, FlatAlignmentAndSpecialPlacesFollowTheLineFlags) {
  const INT32 s = level.Sector({0, 128, 4});
  const INT32 t = level.Sector({0, 128, 7});
  level.Line({.front = s, .x1 = 0, .y1 = 0, .x2 = 16, .y2 = 8, .special = 7, .tag = 4, .flags = ML_NOCLIMB});
  level.Line({.front = s, .x1 = 0, .y1 = 0, .x2 = 0, .y2 = 50, .special = 7, .tag = 7,
              .flags = ML_EFFECT4 | ML_BOUNCY});
  level.Line({.front = s, .special = 8, .tag = 4, .flags = ML_NOCLIMB | ML_EFFECT3});
  level.Line({.front = s, .special = 8, .tag = 7, .flags = ML_EFFECT4});
  level.Line({.front = s, .special = 10, .tag = 7});
  Run();
  EXPECT_EQ(sectors[s].floorxoffs, 16 * U);
  EXPECT_EQ(sectors[s].flooryoffs, 8 * U);
  EXPECT_EQ(sectors[s].ceilingxoffs, 0);  // ML_NOCLIMB keeps the ceiling
  EXPECT_NEAR(sectors[t].floorangle, ANGLE_90, 1);
  EXPECT_EQ(sectors[t].ceilingangle, 0u);  // ML_BOUNCY keeps the ceiling
  EXPECT_EQ(sectors[s].specialflags, SECSPEC_CEILING | SECSPEC_TOUCH);
  EXPECT_EQ(sectors[t].specialflags, SECSPEC_FLOOR | SECSPEC_CEILING);
  EXPECT_EQ(sectors[t].cullline, &lines[4]);
}

TEST_F(SpecialSetup, LightAndColormapLinesCopyFromTheControlSector) {
  const INT32 control = level.Sector({});
  const INT32 s = level.Sector({0, 128, 9});
  level.Line({.front = control, .special = 600, .tag = 9});
  level.Line({.front = control, .special = 601, .tag = 9});
  level.Line({.front = control, .special = 606, .tag = 9});
  level.Install();
  sectors[control].colormapnum = 3;
  P_SpawnSpecials(0);
  EXPECT_EQ(sectors[s].floorlightfrom, control);
  EXPECT_EQ(sectors[s].ceilinglightfrom, control);
  EXPECT_EQ(sectors[s].colormapnum, 3);
}

TEST_F(SpecialSetup, GameTypeLinesStayOnlyInTheirGameTypes) {
  const INT32 s = level.Sector({});
  level.Line({.front = s, .special = 308});
  level.Line({.front = s, .special = 309});
  level.Line({.front = s, .special = 311});
  gametype = GT_RACE;
  Run();
  EXPECT_EQ(lines[0].special, 308);
  EXPECT_EQ(lines[1].special, 0);
  EXPECT_EQ(lines[2].special, 0);
  gametype = GT_CTF;
  Run();
  EXPECT_EQ(lines[0].special, 0);
  EXPECT_EQ(lines[1].special, 309);
}

TEST_F(SpecialSetup, TriggerAndScannerThinkersKnowTheirLineAndSectors) {
  const INT32 control = level.Sector({});
  const INT32 a = level.Sector({0, 128, 2});
  const INT32 b = level.Sector({0, 128, 2});
  level.Line({.front = control, .special = 301});
  level.Line({.front = control, .special = 313});
  // From the second vertex to the first points west: 180 degrees.
  level.Line({.front = control, .x1 = 64, .y1 = 0, .x2 = 128, .y2 = 0, .special = 5, .tag = 2});
  Run();
  const auto eachtime = Thinkers<levelspecial_t>(T_EachTimeThinker);
  ASSERT_EQ(eachtime.size(), 1u);
  EXPECT_EQ(eachtime[0]->sourceline, &lines[0]);
  EXPECT_EQ(eachtime[0]->sector, &sectors[control]);
  ASSERT_EQ(Thinkers<levelspecial_t>(T_NoEnemiesSector).size(), 1u);
  const auto scanners = Thinkers<moveelevator_t>(T_CameraScanner);
  ASSERT_EQ(scanners.size(), 2u);
  EXPECT_EQ(scanners[0]->triggersector, &sectors[a]);
  EXPECT_EQ(scanners[1]->triggersector, &sectors[b]);
  EXPECT_EQ(scanners[0]->sector, &sectors[control]);
  EXPECT_EQ(scanners[0]->type, 4);
  EXPECT_NEAR(scanners[0]->crush, 180, 1);
}

TEST_F(SpecialSetup, MoversStartWhereTheirLinesHaveWhatTheyNeed) {
  const INT32 front = level.Sector({0, 128, 1});
  const INT32 back = level.Sector({0, 64});
  for (INT16 special : {50, 51, 53, 54, 57, 59, 60, 61, 62, 52}) level.Line({.front = front, .special = special, .tag = 1});
  level.Line({.front = front, .back = back, .special = 56, .tag = 1});
  Run();
  std::vector<std::pair<char, INT32>> calls;
  for (const specialcall_t &c : pending_specialcalls) calls.emplace_back(c.kind, c.type);
  // Without a back sector 53, 54 and 57 make nothing.
  EXPECT_EQ(calls, (std::vector<std::pair<char, INT32>>{
                       {'f', 2}, {'c', 4}, {'e', 3}, {'e', 3}, {'k', 6}, {'k', 7}, {'v', 0}, {'f', 7}, {'c', 14}}));
}

TEST_F(SpecialSetup, LevelLoadTriggersRunLastWithNoActor) {
  const INT32 s = level.Sector({0, 128, 1});
  level.Line({.front = s, .special = 399, .tag = 12});
  level.Line({.front = s, .special = 60, .tag = 1});
  level.Line({.front = s, .special = 399, .tag = 13});
  sector_t stale{};
  triplinecaller = &stale;
  executorlog::Recorder runs;
  Run();
  // The elevator of the line between them was started by the main pass.
  ASSERT_EQ(pending_specialcalls.size(), 1u);
  EXPECT_EQ(pending_specialcalls[0].kind, 'e');
  EXPECT_EQ(runs.Tags(), (std::vector<INT32>{12, 13}));
  EXPECT_EQ(triplinecaller, nullptr);  // no caller sector
}

}  // namespace
