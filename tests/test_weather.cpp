// Weather switching in a running level (the base data set's MAP01): drops
// change kind in place, hidden weather keeps its drops hidden, clearing
// removes only the visible ones, and numbers that name no weather clear it
// without touching the drops; a level whose header names weather starts
// with its drops falling.
#include <gtest/gtest.h>

#include "cvar.h"
#include "level_harness.h"
#include "g_game.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_precip.h"
#include "p_tick.h"
#include "p_weather.h"
#include "r_main.h"

namespace {

class Weather : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (IsSkipped()) return;
    saved_density = cv_precipdensity.value;
    cv_precipdensity.value = 1;
    curWeather = PRECIP_NONE;
  }
  void TearDown() override {
    cv_precipdensity.value = saved_density;
    curWeather = globalweather = PRECIP_NONE;
  }

  static size_t Drops(thinkfunc_t kind) {
    size_t n = 0;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
      if (th->function == kind) ++n;
    return n;
  }
  static size_t Hidden() {
    size_t n = 0;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
      if (th->function == P_NullPrecipThinker && (reinterpret_cast<precipmobj_t *>(th)->precipflags & PCF_INVISIBLE))
        ++n;
    return n;
  }

  INT32 saved_density = 0;
};

TEST_F(Weather, RainBecomesSnowAndBackInPlace) {
  P_SwitchWeather(PRECIP_RAIN);
  const size_t drops = Drops(P_RainThinker);
  ASSERT_GT(drops, 0u);
  EXPECT_EQ(curWeather, PRECIP_RAIN);

  // Rain to rain storm: only the number changes.
  P_SwitchWeather(PRECIP_STORM);
  EXPECT_EQ(curWeather, PRECIP_STORM);
  EXPECT_EQ(Drops(P_RainThinker), drops);

  P_SwitchWeather(PRECIP_SNOW);
  EXPECT_EQ(curWeather, PRECIP_SNOW);
  EXPECT_EQ(Drops(P_RainThinker), 0u);
  EXPECT_EQ(Drops(P_SnowThinker), drops);
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function != P_SnowThinker) continue;
    const auto *flake = reinterpret_cast<precipmobj_t *>(th);
    const INT32 first = mobjinfo[MT_SNOWFLAKE].spawnstate;
    EXPECT_GE(flake->state - states, first);
    EXPECT_LE(flake->state - states, first + 2);
    EXPECT_EQ(flake->momz, mobjinfo[MT_SNOWFLAKE].speed);
  }

  P_SwitchWeather(PRECIP_STORM_NOSTRIKES);
  EXPECT_EQ(Drops(P_RainThinker), drops);
  EXPECT_EQ(Drops(P_SnowThinker), 0u);
}

TEST_F(Weather, HiddenWeatherKeepsItsDropsHiddenUntilShown) {
  P_SwitchWeather(PRECIP_BLANK);  // from none: spawned, then hidden
  EXPECT_EQ(curWeather, PRECIP_BLANK);
  const size_t drops = Hidden();
  ASSERT_GT(drops, 0u);
  EXPECT_EQ(Drops(P_RainThinker), 0u);

  P_SwitchWeather(PRECIP_STORM_NORAIN);  // the other hidden kind: the number only
  EXPECT_EQ(curWeather, PRECIP_STORM_NORAIN);
  EXPECT_EQ(Hidden(), drops);

  // Clearing leaves hidden drops in the level, still hidden.
  P_SwitchWeather(PRECIP_NONE);
  EXPECT_EQ(curWeather, PRECIP_NONE);
  EXPECT_EQ(Hidden(), drops);

  // Showing them again: every hidden drop falls as rain.
  curWeather = PRECIP_BLANK;
  P_SwitchWeather(PRECIP_RAIN);
  EXPECT_EQ(Drops(P_RainThinker), drops);
  EXPECT_EQ(Hidden(), 0u);
}

TEST_F(Weather, ClearingRemovesVisibleDrops) {
  P_SwitchWeather(PRECIP_SNOW);
  ASSERT_GT(Drops(P_SnowThinker), 0u);
  P_SwitchWeather(PRECIP_NONE);
  levelharness::RunTics(1);  // removed thinkers leave the ring on the next run
  EXPECT_EQ(Drops(P_SnowThinker), 0u);
  EXPECT_EQ(curWeather, PRECIP_NONE);
}

TEST_F(Weather, NumbersNamingNoWeatherClearItAndLeaveTheDrops) {
  P_SwitchWeather(PRECIP_RAIN);
  const size_t drops = Drops(P_RainThinker);
  for (INT32 n : {7, -1, INT32_MIN, INT32_MAX}) {
    curWeather = PRECIP_RAIN;
    P_SwitchWeather(n);
    EXPECT_EQ(curWeather, PRECIP_NONE) << n;
    EXPECT_EQ(Drops(P_RainThinker), drops) << n;
  }
}

TEST_F(Weather, TheHeadersWeatherIsSetBeforeTheLevelsDropsAreMade) {
  mapheader_t *header = mapheaderinfo[gamemap - 1];
  ASSERT_NE(header, nullptr);
  header->weather = PRECIP_SNOW;
  const bool loaded = P_SetupLevel(false);
  header->weather = PRECIP_NONE;
  ASSERT_TRUE(loaded);
  EXPECT_EQ(curWeather, PRECIP_SNOW);
  EXPECT_GT(Drops(P_SnowThinker), 0u) << "the drops are made as snow from the start";
  EXPECT_EQ(Drops(P_RainThinker), 0u);
}

}  // namespace
