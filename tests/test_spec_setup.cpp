// The level special set-up on small levels built in memory: level-wide
// settings from sector specials, the weather, the tag chains, scrollers,
// character lines, the per-sector thinker lists handed to 3D floors, the
// main line pass and the level-load triggers, read from the thinkers and
// sector fields they leave.
#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "executor_log.h"
#include "g_game.h"
#include "g_gametype.h"
#include "p_areatrigger.h"
#include "p_ceiling.h"
#include "p_elevator.h"
#include "p_ffloor.h"
#include "p_floor.h"
#include "p_lights.h"
#include "p_lineexec.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_pusher.h"
#include "p_scroll.h"
#include "p_setup.h"
#include "p_specsearch.h"
#include "p_specsetup.h"
#include "p_specsetup_internal.h"
#include "spec_fixture.h"

namespace {

using specfix::U;

// Each test describes a few sectors and lines, installs them as the current level, runs
// P_SpawnSpecials and then reads globals, sector fields and the thinker ring. Run does the install
// and the set-up in one go. Tests that must alter loaded data call the two steps themselves and
// make the change in between. Table-driven tests mostly build a fresh specfix::Level per row, so
// nothing a row spawns or clears is counted in the next. The engine's state is global, so the
// fixture sets the globals the set-up reads before each test.
class SpecialSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    netgame = multiplayer = false;
    gametype = GT_COOP;
    consoleplayer = 0;
    players[0].charability = CA_NONE;
    gamemap = 1;
    // The slot is about to point at a member of this fixture, which dies with the test. TearDown
    // must put the old pointer back or the global would dangle.
    savedheader = mapheaderinfo[0];
    header = mapheader_t{};
    mapheaderinfo[0] = &header;
    circuitmap = false;
  }
  void TearDown() override { mapheaderinfo[0] = savedheader; }

  // Installing again on each call restores the specials that an earlier set-up cleared from the
  // lines, so a test may call this repeatedly under different globals.
  void Run(INT32 fromnetsave = 0) {
    level.Install();
    P_SpawnSpecials(fromnetsave);
  }

  // Thinkers of the ring running a function, in ring order.
  template <typename T>
  std::vector<T *> Thinkers(thinkfunc_t f) {
    // The cast holds only because a thinker record begins with its thinker_t, and only if T is the
    // record type that goes with f; nothing checks that pairing.
    std::vector<T *> found;
    // thinkercap is the head of the ring and no thinker itself, so the walk starts after it and
    // stops on reaching it again. An empty ring gives an empty vector.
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
  // For 0x00A0 the floor is the time in seconds and the ceiling the rings: 120 gives 120 * 35 + 6
  // = 4206 tics. For 0x00B0 the floor is gravity in thousandths, so 250 gives a quarter of
  // FRACUNIT, while 500 equals the default. 0xA000 marks a circuit only in a race, and needs its
  // cast because the value does not fit a signed 16-bit field.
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
    // Cleared for each row, because the race row leaves it true and the co-op row after it expects
    // false.
    circuitmap = false;
    // No row expects this value, so a set-up that left gravity alone would fail even the default
    // row.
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
  // The accepted numbers are not one solid range: 4 lies between valid ones and still gives no
  // weather, as do 7 and the largest byte, 255.
  const struct {
    UINT8 weather;
    precipitation_t expected;
  } cases[] = {{0, PRECIP_NONE},  {1, PRECIP_STORM},         {2, PRECIP_SNOW},           {3, PRECIP_RAIN},
               {4, PRECIP_NONE},  {5, PRECIP_STORM_NORAIN},  {6, PRECIP_STORM_NOSTRIKES}, {7, PRECIP_NONE},
               {255, PRECIP_NONE}};
  for (const auto &c : cases) {
    header.weather = c.weather;
    // Starting from snow shows that the rows expecting no weather really overwrite what the
    // previous level left.
    curWeather = PRECIP_SNOW;
    Run();
    EXPECT_EQ(curWeather, c.expected) << int{c.weather};
  }
  // A level without a header has no weather.
  mapheaderinfo[0] = nullptr;
  curWeather = PRECIP_RAIN;
  Run();
  EXPECT_EQ(curWeather, PRECIP_NONE);
  // Map numbers start at 1 and header slots at 0, so map 0 would index slot -1. The set-up has to
  // notice that before reading a header.
  gamemap = 0;  // no header slot at all
  curWeather = PRECIP_RAIN;
  Run();
  EXPECT_EQ(curWeather, PRECIP_NONE);
}

TEST_F(SpecialSetup, ATriggerCallerOfThePreviousLevelIsForgotten) {
  level.Sector({});
  level.Line({});
  sector_t stale{};
  // The pointer refers to a local that is gone when the test returns, much as a previous level's
  // sectors are gone after a load. Leaving it set would let later code follow a dead address.
  triplinecaller = &stale;
  Run();
  EXPECT_EQ(triplinecaller, nullptr);
}

TEST_F(SpecialSetup, TagChainsAreBuiltBeforeAnySearch) {
  // Sectors 0, 2 and 4 share tag 4, with an untagged sector and one tagged 9 among them, so the
  // chain has to skip over neighbours.
  for (INT16 tag : {4, 0, 4, 9, 4}) level.Sector({0, 128, tag});
  level.Line({.front = 0, .special = 63, .tag = 4});
  Run();
  std::vector<INT32> found;
  // The search resumes after the index it is given: -1 starts it, each hit is passed back in, and
  // a negative result ends it.
  for (INT32 s = P_FindSectorFromTag(4, -1); s >= 0; s = P_FindSectorFromTag(4, s)) found.push_back(s);
  EXPECT_EQ(found, (std::vector<INT32>{0, 2, 4}));
  // Special 63 stores the index of its front sector, 0, in every sector with its tag. That can
  // only have happened if the chains existed when the line was handled during the set-up.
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
  const auto scrolls = Thinkers<scroll_t>(T_Scroll);
  // One scroller comes from 510, two from 531 and one from 500, in line order; the indexes below
  // rely on that order.
  ASSERT_EQ(scrolls.size(), 4u);
  const scroll_t &floor = *scrolls[0];
  EXPECT_EQ(floor.type, 1);
  // The speed is the line's extent shifted right by 5, so 64 units across give 2 units a tic and
  // 32 up give 1. Only the x part is negated for a floor.
  EXPECT_EQ(floor.dx, -(64 * U >> 5));
  EXPECT_EQ(floor.dy, 32 * U >> 5);
  EXPECT_EQ(floor.control, -1);
  EXPECT_EQ(floor.affectee, target);
  // 531 is 530 accelerated by the control sector: a floor scroller, then
  // the carrying one at 3/32 of the speed.
  EXPECT_EQ(scrolls[1]->type, 1);
  EXPECT_EQ(scrolls[1]->accelerate, 1);
  EXPECT_EQ(scrolls[1]->control, control);
  EXPECT_EQ(scrolls[2]->type, 3);
  // 0x1800 / 0x10000 is 3/32, so 2 units a tic become 0.1875. The carrying direction keeps the
  // line's sign, unlike the floor's texture offset.
  EXPECT_EQ(scrolls[2]->dx, FixedMul(64 * U >> 5, 0x1800));
  EXPECT_EQ(scrolls[3]->type, 0);
  EXPECT_EQ(scrolls[3]->dx, FRACUNIT);
  // For a wall scroller the affectee is a side index, not a sector index as it is for floors.
  EXPECT_EQ(scrolls[3]->affectee, lines[2].sidenum[0]);
}

TEST_F(SpecialSetup, WallsTaggedByAScrollLineMoveAlongThemselvesAndZeroLengthOnesAreSkipped) {
  const INT32 s = level.Sector({});
  // The scroll line carries tag 8 itself, yet it gets no scroller of its own: only the other lines
  // with the tag are moved.
  level.Line({.front = s, .x1 = 0, .y1 = 0, .x2 = 64, .y2 = 0, .special = 502, .tag = 8});
  level.Line({.front = s, .x1 = 0, .y1 = 0, .x2 = 128, .y2 = 0, .tag = 8});
  // The direction along a wall comes from dividing by its length, so this one has to be left out
  // before the division.
  level.Line({.front = s, .x1 = 10, .y1 = 10, .x2 = 10, .y2 = 10, .tag = 8});  // no length
  level.Line({.front = s, .x1 = 0, .y1 = 0, .x2 = 0, .y2 = 128, .tag = 8});
  Run();
  const auto scrolls = Thinkers<scroll_t>(T_Scroll);
  ASSERT_EQ(scrolls.size(), 2u);
  // Along a wall running the same way: backwards by the line's speed (2
  // units a tic); across a wall at right angles: along it, sideways.
  EXPECT_NEAR(scrolls[0]->dx, -2 * U, 2);
  EXPECT_NEAR(scrolls[0]->dy, 0, 2);
  EXPECT_EQ(scrolls[0]->affectee, lines[1].sidenum[0]);
  EXPECT_NEAR(scrolls[1]->dx, 0, 2);
  // The wall is 128 units long but still moves 2 units a tic, since the speed comes from the
  // 64-unit scroll line. The tolerance of 2 is in fixed-point steps and allows for rounding in the
  // length.
  EXPECT_NEAR(scrolls[1]->dy, -2 * U, 2);
  EXPECT_EQ(scrolls[1]->affectee, lines[3].sidenum[0]);
}

TEST_F(SpecialSetup, AScrollerAgainstTheMostNegativeWallDoesNotOverflow) {
  const INT32 s = level.Sector({});
  level.Line({.front = s, .special = 502, .tag = 8});
  level.Line({.front = s, .tag = 8});
  // Installed by hand, because Run would install the level again and overwrite the extreme
  // differences set below.
  level.Install();
  // The loader wraps vertex differences; a difference can be the most
  // negative 32-bit value.
  lines[1].dx = INT32_MIN;
  lines[1].dy = INT32_MIN;
  P_SpawnSpecials(0);
  // The magnitude of INT32_MIN, 2147483648, is one more than a signed 32-bit value can hold. The
  // wall must still count as having a length and get its scroller; the speed itself is not
  // checked.
  EXPECT_EQ(Thinkers<scroll_t>(T_Scroll).size(), 1u);
}

// ---- Character lines ----

TEST_F(SpecialSetup, CharacterLinesClearTheirTaggedLinesUnlessMeantForThePlayer) {
  struct Case {
    bool net;
    charability_t ability;
    UINT16 flags;
    bool tagged_kept;
  };
  // ML_NOPELKO keeps the tagged lines for CA_JOLT but not for CA_FLY, and with all three flags set
  // they stay even for CA_NONE. In a net game they stay with no flags at all.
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
    // The special-6 line loses its special and tag in every row, including those where the tagged
    // lines are kept.
    EXPECT_EQ(lines[0].special, 0);
    EXPECT_EQ(lines[0].tag, 0);
    EXPECT_EQ(lines[1].special, c.tagged_kept ? 303 : 0);
    EXPECT_EQ(lines[2].special, c.tagged_kept ? 304 : 0);
    EXPECT_EQ(lines[2].tag, c.tagged_kept ? 3 : 0);
  }
}

TEST_F(SpecialSetup, LinesBarredForTheConsolePlayersCharacterLoseTheirSpecial) {
  const INT32 s = level.Sector({0, 128, 1});
  // Two ways to be barred: this line carries only the flag that goes with CA_FLY, the next one
  // carries all three flags.
  level.Line({.front = s, .special = 63, .tag = 1, .flags = ML_NORULTA});
  level.Line({.front = s, .special = 600, .tag = 1, .flags = ML_NOPELKO | ML_NORULTA | ML_NODROV});
  players[0].charability = CA_FLY;
  Run();
  EXPECT_EQ(lines[0].special, 0);
  EXPECT_EQ(lines[1].special, 0);
  // -1 means no sector was linked. Both fields would hold this sector's index if the specials had
  // been stripped only after the main pass had acted on them.
  EXPECT_EQ(sectors[s].fakeheightsec, -1);
  EXPECT_EQ(sectors[s].floorlightfrom, -1);
}

// ---- The per-sector thinker lists ----

TEST_F(SpecialSetup, TheThinkerTableListsEachSectorsFrictionAndPushersInRingOrder) {
  const INT32 target = level.Sector({0, 256, 2});
  const INT32 control = level.Sector({32, 96});
  level.Sector({});
  level.Install();
  // Three thinkers acting on the control sector, one on the target and
  // one that is neither friction nor pusher.
  std::vector<thinker_t *> oncontrol, ontarget;
  // The pusher for the target is added between the control's thinkers, so the control's list has
  // to pick its entries out of a mixed ring and still keep their order.
  for (INT32 affectee : {control, target, control, control}) {
    if (affectee == target) {
      auto *p = static_cast<pusher_t *>(Z_Calloc(sizeof(pusher_t), ZT_SPECIALTHINKER, nullptr));
      p->thinker.function = T_Pusher;
      p->affectee = target;
      P_AddThinker(&p->thinker);
      ontarget.push_back(&p->thinker);
      continue;
    }
    auto *f = static_cast<friction_t *>(Z_Calloc(sizeof(friction_t), ZT_SPECIALTHINKER, nullptr));
    f->thinker.function = T_Friction;
    f->affectee = affectee;
    P_AddThinker(&f->thinker);
    oncontrol.push_back(&f->thinker);
  }
  // It names sector 2 as its affectee but runs T_Scroll. Choosing by affectee without looking at
  // the function would put it in that sector's list, which is expected to be empty.
  auto *other = static_cast<friction_t *>(Z_Calloc(sizeof(friction_t), ZT_SPECIALTHINKER, nullptr));
  other->thinker.function = T_Scroll;
  other->affectee = 2;
  P_AddThinker(&other->thinker);

  sectorthinkers_t *table = P_BuildSectorThinkers();
  ASSERT_NE(table, nullptr);
  // The table is indexed by sector number. A sector with nothing has a null pointer and a count of
  // 0, which makes a valid empty range here.
  const auto list = [&](INT32 s) {
    return std::vector<thinker_t *>(table[s].thinkers, table[s].thinkers + table[s].count);
  };
  EXPECT_EQ(list(control), oncontrol);
  EXPECT_EQ(list(target), ontarget);
  EXPECT_EQ(table[2].count, 0u);
  EXPECT_EQ(table[2].thinkers, nullptr);
  // The table belongs to whoever built it, and list reads it directly, so it may be released only
  // after the last check.
  P_FreeSectorThinkers(table);
}

// ---- The main line pass ----

TEST_F(SpecialSetup, GravityLinesPointTaggedSectorsAtTheControlFloor) {
  const INT32 control = level.Sector({40, 128});
  const INT32 a = level.Sector({0, 128, 5});
  const INT32 b = level.Sector({0, 128, 6});
  level.Line({.front = control, .special = 1, .tag = 5, .flags = ML_NOCLIMB});
  level.Line({.front = control, .special = 1, .tag = 6});
  Run();
  // The sector keeps the address of the control's floor height, not its value, so a control floor
  // that moves later changes the gravity without further work.
  EXPECT_EQ(sectors[a].gravitysource, &sectors[control].floorheight);
  EXPECT_TRUE(sectors[a].verticalflip);
  EXPECT_FALSE(sectors[b].verticalflip);
  EXPECT_TRUE(CheckForReverseGravity);  // the second line does not reset it
}

TEST_F(SpecialSetup, FlatAlignmentAndSpecialPlacesFollowTheLineFlags) {
  const INT32 s = level.Sector({0, 128, 4});
  const INT32 t = level.Sector({0, 128, 7});
  // Without ML_EFFECT4 the line's extent becomes the flat's offset, 16 and 8 units. With it, as on
  // the next line, the direction becomes the flat's angle: dx 0 and dy 50 point north, 90 degrees.
  level.Line({.front = s, .x1 = 0, .y1 = 0, .x2 = 16, .y2 = 8, .special = 7, .tag = 4, .flags = ML_NOCLIMB});
  level.Line({.front = s, .x1 = 0, .y1 = 0, .x2 = 0, .y2 = 50, .special = 7, .tag = 7,
              .flags = ML_EFFECT4 | ML_BOUNCY});
  // ML_NOCLIMB selects the ceiling alone here, whereas on special 7 it leaves the ceiling out.
  // ML_EFFECT4 selects both planes, and ML_EFFECT3 adds the touch flag.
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
  // Written into the installed sector, so it must come after Install and before the set-up that
  // copies it.
  sectors[control].colormapnum = 3;
  P_SpawnSpecials(0);
  // Light is linked by the control's sector index, while the colormap below is copied as a number.
  EXPECT_EQ(sectors[s].floorlightfrom, control);
  EXPECT_EQ(sectors[s].ceilinglightfrom, control);
  EXPECT_EQ(sectors[s].colormapnum, 3);
}

TEST_F(SpecialSetup, LightLinesStartTheirLightsWithLengthsTakenUnsigned) {
  const INT32 control = level.Sector({0, 128, 0, 0, 40});
  std::vector<INT32> lit;
  for (INT16 special : {602, 603, 604, 605, 604}) {
    // The tag is worked out before the sector is added to lit, so entry i of lit, line i and tag
    // 20 + i belong together.
    const INT16 tag = static_cast<INT16>(20 + lit.size());
    lit.push_back(level.Sector({0, 128, tag, 0, 200}));
    // 64 units long, running west and south: the strobe times are the
    // magnitudes of dx and dy.
    level.Line({.front = control, .x1 = 64, .y1 = 48, .x2 = 0, .y2 = 0, .special = special, .tag = tag});
  }
  level.Install();
  // The loader wraps vertex differences: the last line's dx is the most
  // negative 32-bit value.
  lines[4].dx = INT32_MIN;
  P_SpawnSpecials(0);
  const auto glows = Thinkers<glow_t>(T_Glow);
  ASSERT_EQ(glows.size(), 1u);
  EXPECT_EQ(glows[0]->sector, &sectors[lit[0]]);
  const auto flickers = Thinkers<fireflicker_t>(T_FireFlicker);
  ASSERT_EQ(flickers.size(), 1u);
  EXPECT_EQ(flickers[0]->sector, &sectors[lit[1]]);
  const auto strobes = Thinkers<strobeflash_t>(T_StrobeFlash);
  ASSERT_EQ(strobes.size(), 3u);
  EXPECT_EQ(strobes[0]->sector, &sectors[lit[2]]);
  EXPECT_EQ(strobes[0]->darktime, 64);
  EXPECT_EQ(strobes[0]->brighttime, 48);
  EXPECT_EQ(strobes[1]->counter, 1) << "605 strobes in step";
  // Taken as unsigned, the magnitude is 0x80000000, and dropping the 16 fraction bits leaves
  // 0x8000, or 32768 tics. A signed negation would have overflowed.
  EXPECT_EQ(strobes[2]->darktime, 0x8000);
  for (const strobeflash_t *strobe : strobes) {
    // The dark level is the control sector's light and the bright level the tagged sector's own.
    EXPECT_EQ(strobe->darklevel, 40);
    EXPECT_EQ(strobe->brightlevel, 200);
  }
}

TEST_F(SpecialSetup, FrictionFollowsTheLineLengthWithinItsBounds) {
  struct Case {
    INT32 length;
    INT32 friction, movefactor;
  };
  // Friction grows evenly from 0xD000 by 0x1EB8 for each 128 units: 64 units add half of that,
  // 0xF5C, and give 0xDF5C. A negative move factor is replaced by 32, so a line without length
  // still makes a usable thinker.
  const Case cases[] = {
      {0, 0xD000, 32},         // (10 x 0xD000 - 0x89008) / 0x80 is negative
      {64, 0xDF5C, 83},        // at most 0xE800: (10 x 0xDF5C - 0x89008) / 0x80
      {128, 0xEEB8, 1487},     // above 0xE800: ((0x10092 - 0xEEB8) x 0x70) / 0x158
      {1000, FRACUNIT, 47},    // clamped to 1.0
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    specfix::Level l;
    const INT32 s = l.Sector({0, 128, 3});
    l.Line({.front = s, .x1 = 0, .y1 = 0, .x2 = c.length, .y2 = 0, .special = 540, .tag = 3});
    l.Install();
    P_SpawnSpecials(0);
    const auto frictions = Thinkers<friction_t>(T_Friction);
    ASSERT_EQ(frictions.size(), 1u);
    EXPECT_EQ(frictions[0]->affectee, s);
    EXPECT_EQ(frictions[0]->friction, c.friction);
    EXPECT_EQ(frictions[0]->movefactor, c.movefactor);
    EXPECT_EQ(frictions[0]->referrer, -1);
  }
}

TEST_F(SpecialSetup, PusherLinesMakeTheirKindsAndPointPushersNeedAnObject) {
  const INT16 specials[] = {541, 542, 543, 544, 545, 546, 547};
  // One entry fewer than the specials, because 547 makes nothing here. The kinds do not follow the
  // order of the specials: 542 makes kind 5, and 544 kind 2.
  const INT32 kinds[] = {1, 5, 6, 2, 3, 4};
  std::vector<INT32> pushed;
  for (INT16 special : specials) {
    const INT16 tag = static_cast<INT16>(30 + pushed.size());
    pushed.push_back(level.Sector({0, 128, tag}));
    level.Line({.front = pushed.back(), .special = special, .tag = tag, .flags = ML_NOCLIMB});
  }
  Run();
  const auto pushers = Thinkers<pusher_t>(T_Pusher);
  // The point pusher's sector holds no pushing object: nothing is made.
  ASSERT_EQ(pushers.size(), std::size(kinds));
  for (size_t i = 0; i < std::size(kinds); i++) {
    EXPECT_EQ(pushers[i]->type, kinds[i]) << specials[i];
    EXPECT_EQ(pushers[i]->affectee, pushed[i]);
    // The strength is held in whole units, not in fixed point.
    EXPECT_EQ(pushers[i]->xmag, 64);
    EXPECT_TRUE(pushers[i]->exclusive);
    EXPECT_FALSE(pushers[i]->slider);
  }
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
  // The race run cleared the 309 line; installing the level again brings its special back, so that
  // it can be seen to survive in CTF.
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
  // One line makes a scanner for each sector carrying its tag, in sector order; all of them would
  // go unmade if the tag matched nothing.
  ASSERT_EQ(scanners.size(), 2u);
  EXPECT_EQ(scanners[0]->triggersector, &sectors[a]);
  EXPECT_EQ(scanners[1]->triggersector, &sectors[b]);
  EXPECT_EQ(scanners[0]->sector, &sectors[control]);
  EXPECT_EQ(scanners[0]->type, 4);
  // The field holds the viewing angle in whole degrees, so the conversion may be off by one.
  EXPECT_NEAR(scanners[0]->crush, 180, 1);
}

// The function and kind of the mover holding a sector's floor or ceiling
// slot; every mover record keeps its kind right after its thinker.
std::pair<thinkfunc_t, INT32> MoverIn(void *slot) {
  // An empty slot gives the same pair as the table's none, so rows can expect no mover without a
  // separate null check.
  if (!slot) return {nullptr, 0};
  auto *mover = static_cast<movefloor_t *>(slot);
  return {mover->thinker.function, mover->type};
}

TEST_F(SpecialSetup, MoversStartWhereTheirLinesHaveWhatTheyNeed) {
  struct Case {
    INT16 special;
    bool back;
    std::pair<thinkfunc_t, INT32> floor, ceiling;
  };
  const std::pair<thinkfunc_t, INT32> none{nullptr, 0};
  // Each row gives the function and kind expected in the tagged sector's floor and ceiling slots.
  // With a back sector, 53 and 56 fill both slots, while 55 and 58 fill only the ceiling's.
  const Case cases[] = {
      {50, false, {T_MoveFloor, 2}, none},
      {51, false, none, {T_MoveCeiling, 4}},
      // Without a back sector these make nothing.
      {53, false, none, none},
      {54, false, none, none},
      {55, false, none, none},
      {57, false, none, none},
      {53, true, {T_MoveFloor, 6}, {T_MoveCeiling, 13}},
      {55, true, none, {T_MoveCeiling, 13}},
      {56, true, {T_MoveFloor, 7}, {T_MoveCeiling, 14}},
      {58, true, none, {T_MoveCeiling, 14}},
      {59, false, {T_MoveElevator, 3}, {T_MoveElevator, 3}},
      {60, false, {T_MoveElevator, 3}, {T_MoveElevator, 3}},
      {61, false, none, {T_CrushCeiling, 6}},
      {62, false, none, {T_CrushCeiling, 7}},
  };
  const INT32 control = level.Sector({0, 128});
  const INT32 back = level.Sector({16, 64});
  std::vector<INT32> tagged;
  for (size_t i = 0; i < std::size(cases); i++) {
    // Each row has its own tag and sector, so one set-up run starts all the movers side by side
    // and none finds its slot already taken.
    const INT16 tag = static_cast<INT16>(10 + i);
    tagged.push_back(level.Sector({0, 128, tag}));
    level.Line({.front = control, .back = cases[i].back ? back : -1, .special = cases[i].special, .tag = tag});
  }
  // The endless fall moves the line's own front sector.
  const INT32 falling = level.Sector({0, 128});
  level.Line({.front = falling, .special = 52});
  Run();
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(testing::Message() << "special " << cases[i].special << " back " << cases[i].back);
    EXPECT_EQ(MoverIn(sectors[tagged[i]].floorthinker), cases[i].floor);
    EXPECT_EQ(MoverIn(sectors[tagged[i]].ceilingthinker), cases[i].ceiling);
  }
  ASSERT_NE(sectors[falling].floorthinker, nullptr);
  // Only the function is compared, so the record is read as a bare thinker_t and nothing is
  // assumed about the fields behind it.
  EXPECT_EQ(static_cast<thinker_t *>(sectors[falling].floorthinker)->function, T_ContinuousFalling);
  // The control sector is the front of every row's line but carries none of their tags, so it has
  // to stay still.
  EXPECT_EQ(sectors[control].floorthinker, nullptr);
}

TEST_F(SpecialSetup, LevelLoadTriggersRunLastWithNoActor) {
  const INT32 s = level.Sector({0, 128, 1});
  level.Line({.front = s, .special = 399, .tag = 12});
  level.Line({.front = s, .special = 60, .tag = 1});
  level.Line({.front = s, .special = 399, .tag = 13});
  sector_t stale{};
  triplinecaller = &stale;
  // The recorder has to exist before the set-up runs, since the triggers fire inside it.
  executorlog::Recorder runs;
  Run();
  // The elevator of the line between them was started by the main pass.
  EXPECT_EQ(MoverIn(sectors[s].floorthinker), std::make_pair(thinkfunc_t{T_MoveElevator}, INT32{3}));
  // The tags appear in line order, once each, although an elevator line stands between the two
  // triggers.
  EXPECT_EQ(runs.Tags(), (std::vector<INT32>{12, 13}));
  EXPECT_EQ(triplinecaller, nullptr);  // no caller sector
}

}  // namespace
