// Light thinkers: the level each kind gives its sector tic by tic, the one
// light slot per sector, and counters that start at zero or below.
#include <gtest/gtest.h>

#include <vector>

#include "m_random.h"
#include "map_fixture.h"
#include "p_lights.h"
#include "p_specsearch.h"
#include "p_tick.h"

using namespace mapfix;

namespace {

// Two sectors side by side serve the tests: lights are started on lit, and dark supplies the lower
// level where a kind needs one. A test sets both levels first, spawns the light, which reads them
// at that moment, and then runs tics.
class LightTest : public ::testing::Test {
 protected:
  StripMap map{0, 0, 128, {{128, 0, 128}, {256, 0, 128}}};
  sector_t *lit = nullptr, *dark = nullptr;

  void SetUp() override {
    P_InitThinkers();
    lit = map.Sector(0);
    dark = map.Sector(1);
    // P_InitThinkers empties the thinker list; the slots are cleared beside it so that neither
    // names a thinker that is no longer listed.
    lit->lightthinker = dark->lightthinker = nullptr;
  }
  void TearDown() override {
    P_InitThinkers();
    EndCheck();
  }
  void Levels(INT16 bright, INT16 darklevel) {
    lit->lightlevel = bright;
    dark->lightlevel = darklevel;
  }
  // The sector's level after each of n tics.
  std::vector<INT32> Run(sector_t *sec, INT32 n) {
    std::vector<INT32> out;
    for (INT32 i = 0; i < n; i++) {
      // The level is read after the tic, so element 0 is the result of the first tic and not the
      // starting level.
      P_RunThinkers();
      out.push_back(sec->lightlevel);
    }
    return out;
  }
  static size_t Live(thinkfunc_t func) {
    size_t n = 0;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) n += th->function == func;
    return n;
  }
};

TEST_F(LightTest, LightningFlashesFullAndFadesByFourToItsLevel) {
  Levels(200, 0);
  P_SpawnLightningFlash(lit);
  EXPECT_EQ(lit->lightlevel, 255);
  std::vector<INT32> want;
  // From 255 this gives 251, 247 and so on down to 203, which is 13 tics, with one more for the
  // landing.
  for (INT32 l = 251; l > 200; l -= 4) want.push_back(l);
  want.push_back(200);  // 203 - 4 passes the level: it lands on it
  EXPECT_EQ(Run(lit, static_cast<INT32>(want.size())), want);
  EXPECT_EQ(lit->lightthinker, nullptr);
  // One more pass lets a removal that is finished later come through before the count.
  P_RunThinkers();
  EXPECT_EQ(Live(T_LightningFlash), 0u);
}

TEST_F(LightTest, SecondFlashReturnsToTheLevelBeforeTheFirst) {
  Levels(100, 0);
  P_SpawnLightningFlash(lit);
  // Ten tics bring the level to 255 - 40 = 215. If the second flash took that as its resting
  // level, the sector would stay too bright; 80 tics are ample for the 39 it needs to get back to
  // 100.
  Run(lit, 10);
  P_SpawnLightningFlash(lit);
  Run(lit, 80);
  EXPECT_EQ(lit->lightlevel, 100);
  EXPECT_EQ(Live(T_LightningFlash), 0u);
}

TEST_F(LightTest, StrobeAlternatesWithItsTimes) {
  Levels(200, 50);
  // The first time is the dark one and the second the bright one: three tics at 50, then two at
  // 200.
  auto *strobe = P_SpawnAdjustableStrobeFlash(dark, lit, 3, 2, true);
  EXPECT_EQ(strobe->darklevel, 50);
  EXPECT_EQ(strobe->brightlevel, 200);
  // In sync: the first change comes on the first tic.
  EXPECT_EQ(Run(lit, 7), (std::vector<INT32>{50, 50, 50, 200, 200, 50, 50}));
}

TEST_F(LightTest, StrobeBetweenEqualLevelsGoesToBlack) {
  // With nothing between the two levels the strobe would be invisible, so its dark level becomes
  // 0.
  Levels(120, 120);
  P_SpawnAdjustableStrobeFlash(dark, lit, 1, 1, true);
  EXPECT_EQ(Run(lit, 4), (std::vector<INT32>{0, 120, 0, 120}));
}

TEST_F(LightTest, StrobeOrBlinkTimesOfZeroOrLessDoNotFreeze) {
  // Both values must behave like a time of 1, changing on each tic. The list and the slot are
  // reset for the second round.
  for (INT32 time : {0, -5}) {
    SCOPED_TRACE(time);
    P_InitThinkers();
    lit->lightthinker = nullptr;
    Levels(200, 50);
    P_SpawnAdjustableStrobeFlash(dark, lit, time, time, true);
    EXPECT_EQ(Run(lit, 4), (std::vector<INT32>{50, 200, 50, 200}));
  }
}

TEST_F(LightTest, GlowTurnsOneStepBeforeEitherLimit) {
  Levels(100, 80);
  auto *glow = P_SpawnAdjustableGlowingLight(dark, lit, 32);  // step 8, at most (100-80)/2 = 10
  EXPECT_EQ(glow->step, 8);
  // Starting at 84 and rising: 92, then 100 would touch the limit, so the level holds for a tic
  // while the direction turns. Going down, 84 is followed by 76, past 80, so it holds again.
  lit->lightlevel = 84;
  EXPECT_EQ(Run(lit, 6), (std::vector<INT32>{92, 92, 84, 84, 92, 92}));
}

TEST_F(LightTest, GlowBetweenEqualLevelsWidensAndStepsByOne) {
  Levels(100, 100);
  auto *glow = P_SpawnAdjustableGlowingLight(dark, lit, 0);
  EXPECT_EQ(glow->darklevel, 99);
  EXPECT_EQ(glow->brightlevel, 101);
  EXPECT_EQ(glow->step, 1);
}

TEST_F(LightTest, FireFlickerDropsByMultiplesOfSixteenEachPeriod) {
  Levels(200, 150);
  // A fixed seed makes the random drops the same on each run.
  P_SetRandSeed(1234);
  auto *flick = P_SpawnAdjustableFireFlicker(dark, lit, 12);  // period 3
  EXPECT_EQ(flick->period, 3);
  const std::vector<INT32> levels = Run(lit, 30);
  for (size_t i = 0; i < levels.size(); i++) {
    if (i % 3 != 2) continue;  // only the period's last tic changes it
    // With the period's drop limited to 48, the level stays between 152 and 200, unless it is put
    // on the dark level of 150 itself.
    const INT32 drop = 200 - levels[i];
    EXPECT_TRUE(levels[i] == 150 || (drop % 16 == 0 && drop <= 48)) << i << ": " << levels[i];
    if (i + 2 < levels.size()) EXPECT_EQ(levels[i + 1], levels[i]);
  }
}

TEST_F(LightTest, ShortFireFlickerStaysSteadyAndItsCounterWraps) {
  Levels(200, 150);
  auto *flick = P_SpawnAdjustableFireFlicker(dark, lit, 3);  // length / 4 = 0
  EXPECT_EQ(flick->counter, 0);
  EXPECT_EQ(flick->period, 1);
  // A counter that starts at 0 is already below zero after one tic, so no change falls due in
  // these 100.
  Run(lit, 100);
  EXPECT_EQ(lit->lightlevel, 200);
  flick->counter = INT32_MIN;  // a level running for years: wraps, no overflow
  P_RunThinkers();
  EXPECT_EQ(flick->counter, INT32_MAX);
}

TEST_F(LightTest, FadeEndsOnTheExactLevel) {
  struct Case {
    INT16 from;
    INT32 to, step;
    std::vector<INT32> levels;
  };
  // The step is positive in both directions; the target decides the sign. From 100 to 125 by 10,
  // the third step would give 130 and is cut to 125. A fade to the present level still takes one
  // tic to end and free the slot.
  const Case cases[] = {
      {100, 130, 10, {110, 120, 130}},  // reached exactly by a step
      {100, 125, 10, {110, 120, 125}},
      {130, 100, 15, {115, 100}},
      {100, 100, 5, {100}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.from * 1000 + c.to);
    P_InitThinkers();
    lit->lightthinker = dark->lightthinker = nullptr;
    lit->tag = 7;
    P_InitTagLists();  // the tag searches follow the chains
    lit->lightlevel = c.from;
    P_FadeLight(7, c.to, c.step);
    EXPECT_EQ(Run(lit, static_cast<INT32>(c.levels.size())), c.levels);
    EXPECT_EQ(lit->lightthinker, nullptr);
  }
  lit->tag = 0;
  P_InitTagLists();
}

TEST_F(LightTest, ANewLightReplacesTheSectorsOldOne) {
  Levels(200, 50);
  P_SpawnAdjustableGlowingLight(dark, lit, 16);
  // The strobe takes over the slot that the glow held; without the replacement two thinkers would
  // write the same light level.
  P_SpawnAdjustableStrobeFlash(dark, lit, 2, 2, true);
  P_RunThinkers();
  EXPECT_EQ(Live(T_Glow), 0u);
  EXPECT_EQ(Live(T_StrobeFlash), 1u);
  P_RemoveLighting(lit);
  P_RunThinkers();
  EXPECT_EQ(Live(T_StrobeFlash), 0u);
  EXPECT_EQ(lit->lightthinker, nullptr);
}

}  // namespace
