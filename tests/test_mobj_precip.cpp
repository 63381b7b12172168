// Rain and snow: where drops are spawned, how they fall and splash, the
// floor they fall to, and the weather effects of a tic.
#include <gtest/gtest.h>

#include "cvar.h"
#include "d_main.h"
#include "ffloor_fixture.h"
#include "g_game.h"
#include "level_harness.h"
#include "m_random.h"
#include "p_lights.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_main.h"
#include "r_sky.h"
#include "r_state.h"

namespace {

constexpr fixed_t U = FRACUNIT;

// Fixture for precipitation on a loaded level. Tests set the weather globals directly, then either
// let P_SpawnPrecipitation fill the map or spawn one drop and call its thinker by hand. Drops are
// told apart by their thinker function.
class Precipitation : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // Saved after the level is set up, so TearDown returns to the values that setup left.
    saved_tol = maptol;
    saved_density = cv_precipdensity.value;
  }
  void TearDown() override {
    maptol = saved_tol;
    cv_precipdensity.value = saved_density;
    curWeather = globalweather = PRECIP_NONE;
    dedicated = 0;
    playeringame[0] = false;
    players[0].mo = nullptr;
  }

  // Walks the circular thinker list, which ends when it comes back to its head, thinkercap.
  // Comparing the function tells rain, snow and hidden drops apart.
  static size_t Drops(thinkfunc_t kind) {
    size_t n = 0;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
      if (th->function == kind) ++n;
    return n;
  }
  static size_t AllDrops() { return Drops(P_RainThinker) + Drops(P_SnowThinker) + Drops(P_NullPrecipThinker); }

  static void CloseAllSkies() {
    // Any flat other than skyflatnum counts as a roof, so the next number will do. Heights stay as
    // they are, which leaves the missing sky as the only reason for a lack of drops.
    for (INT32 i = 0; i < numsectors; ++i)
      if (sectors[i].ceilingpic == skyflatnum) sectors[i].ceilingpic = skyflatnum + 1;
  }

  static sector_t *Field() { return R_PointInSubsector(384 * U, 384 * U)->sector; }

  UINT16 saved_tol = 0;
  INT32 saved_density = 0;
};

TEST_F(Precipitation, RainFillsTheSkyAreasBetweenFloorAndCeiling) {
  // Makes sure that the level starts without drops, so those counted below come from this call.
  ASSERT_EQ(AllDrops(), 0u);
  curWeather = PRECIP_RAIN;
  P_SpawnPrecipitation();
  const size_t drops = Drops(P_RainThinker);
  EXPECT_GT(drops, 0u);
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function != P_RainThinker) continue;
    // The cast relies on the thinker being the first member of precipmobj_t.
    const auto *drop = reinterpret_cast<precipmobj_t *>(th);
    EXPECT_GE(drop->z, drop->floorz);
    EXPECT_LE(drop->z, drop->ceilingz);
    // U - 1 masks the fraction bits: a height of 40.5 would leave 0x8000 here.
    EXPECT_EQ(drop->z & (U - 1), 0);  // whole units
    EXPECT_EQ(drop->subsector->sector->ceilingpic, skyflatnum);
  }
}

TEST_F(Precipitation, NothingFallsWithoutDensityWeatherOrOnAServer) {
  struct Case {
    const char *what;
    precipitation_t weather;
    INT32 density;
    INT32 dedicated;
  } cases[] = {
      {"no weather", PRECIP_NONE, 2, 0},
      {"density none", PRECIP_RAIN, 0, 0},
      {"dedicated server", PRECIP_RAIN, 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    curWeather = c.weather;
    cv_precipdensity.value = c.density;
    dedicated = c.dedicated;
    P_SpawnPrecipitation();
    EXPECT_EQ(AllDrops(), 0u);
  }
}

TEST_F(Precipitation, ClosedOrLowCeilingsGetNoDrops) {
  // Every sector 31 units tall: too low for drops.
  for (INT32 i = 0; i < numsectors; ++i) sectors[i].floorheight = sectors[i].ceilingheight - 31 * U;
  curWeather = PRECIP_RAIN;
  P_SpawnPrecipitation();
  EXPECT_EQ(AllDrops(), 0u);

  // One unit more is enough, so the limit of 32 is itself allowed. The ceilings and their skies
  // are the same in both halves.
  for (INT32 i = 0; i < numsectors; ++i) sectors[i].floorheight = sectors[i].ceilingheight - 32 * U;
  P_SpawnPrecipitation();
  EXPECT_GT(AllDrops(), 0u);
}

TEST_F(Precipitation, SnowNeedsSkyExceptInFlightLevels) {
  CloseAllSkies();
  curWeather = PRECIP_SNOW;
  P_SpawnPrecipitation();
  EXPECT_EQ(Drops(P_SnowThinker), 0u);

  // The roofs are still closed, so the flight level flag alone lets the snow through.
  maptol |= TOL_ZELKIN;
  P_SpawnPrecipitation();
  EXPECT_GT(Drops(P_SnowThinker), 0u);

  curWeather = PRECIP_RAIN;  // rain never falls under a roof
  P_SpawnPrecipitation();
  // Counts rain alone, so snow from the step before does not matter.
  EXPECT_EQ(Drops(P_RainThinker), 0u);
}

TEST_F(Precipitation, HiddenWeatherStillSpawnsItsDrops) {
  curWeather = PRECIP_BLANK;
  P_SpawnPrecipitation();
  EXPECT_EQ(Drops(P_RainThinker), 0u);
  EXPECT_GT(Drops(P_NullPrecipThinker), 0u);  // spawned as rain, then hidden
  EXPECT_EQ(curWeather, PRECIP_BLANK);        // switched back through the weather switch
}

TEST_F(Precipitation, RainOverADeathPitNeverSplashes) {
  // Set before the drop is spawned, because P_SpawnPrecipMobj reads the sector and marks the drop
  // with PCF_PIT.
  Field()->special = 6;
  precipmobj_t *drop = P_SpawnPrecipMobj(384 * U, 384 * U, 50 * U, MT_RAIN);
  drop->thinker.function = P_RainThinker;
  EXPECT_TRUE(drop->precipflags & PCF_PIT);
  EXPECT_FALSE(drop->precipflags & PCF_FOF);
  // Looks after each call, since a single splash or touch of the floor would be gone again at the
  // end. The drop has to go back up before it reaches floorz.
  for (INT32 t = 0; t < 200; ++t) {
    P_RainThinker(&drop->thinker);
    ASSERT_EQ(drop->state, &states[S_RAIN1]);
    ASSERT_GT(drop->z, drop->floorz);
  }
}

TEST_F(Precipitation, RainSplashesOnAWaterFloorAndReturnsToTheTop) {
  TestFFloor fixture(40 * U, 100 * U, FOF_EXISTS | FOF_SWIMMABLE);
  ffloor_t &water = fixture.ff;
  water.controlsec = -1;
  sector_t *field = Field();
  // The water is linked before the drop is spawned, since the drop takes its floor at that moment:
  // the water's top at 100, not the ground below it.
  field->ffloors = &water;

  precipmobj_t *drop = P_SpawnPrecipMobj(384 * U, 384 * U, 200 * U, MT_RAIN);
  drop->thinker.function = P_RainThinker;
  EXPECT_EQ(drop->floorz, 100 * U);
  EXPECT_TRUE(drop->precipflags & PCF_FOF);

  bool splashed = false;
  // The limit makes a drop that never lands fail the test instead of hanging it.
  for (INT32 t = 0; t < 400 && !splashed; ++t) {
    P_RainThinker(&drop->thinker);
    splashed = drop->state == &states[S_SPLASH1];
  }
  ASSERT_TRUE(splashed);
  EXPECT_EQ(drop->z, 100 * U);
  // The splash runs through its frames in the same thinker, and its end puts the drop back at the
  // ceiling as falling rain.
  for (INT32 t = 0; t < 100 && drop->state != &states[S_RAIN1]; ++t) P_RainThinker(&drop->thinker);
  EXPECT_EQ(drop->state, &states[S_RAIN1]);
  EXPECT_EQ(drop->z, drop->ceilingz);

  // The water rises: the drops in the sector learn their new floor.
  fixture.control.ceilingheight = 150 * U;
  // Cleared first, so the check below shows that the call itself sets it.
  field->moved = false;
  P_RecalcPrecipInSector(field);
  EXPECT_EQ(drop->floorz, 150 * U);
  EXPECT_TRUE(field->moved);
  // A null sector must be accepted and do nothing.
  P_RecalcPrecipInSector(nullptr);
  // The water belongs to the local fixture, so the sector must let go of it before the fixture is
  // destroyed.
  field->ffloors = nullptr;
}

TEST_F(Precipitation, SnowWrapsToTheCeiling) {
  precipmobj_t *flake = P_SpawnPrecipMobj(384 * U, 384 * U, 3 * U, MT_SNOWFLAKE);
  // 3 - 4 = -1 would be below the floor, so this one step has to wrap.
  flake->momz = -4 * U;
  P_SnowThinker(&flake->thinker);
  EXPECT_EQ(flake->z, flake->ceilingz);
}

TEST_F(Precipitation, RemovedDropsLeaveTheirSector) {
  precipmobj_t *drop = P_SpawnPrecipMobj(384 * U, 384 * U, 50 * U, MT_RAIN);
  sector_t *field = Field();
  // The drop must be the head of the list first, or the empty lists below would prove nothing.
  ASSERT_EQ(field->preciplist, drop);
  P_RemovePrecipMobj(drop);
  EXPECT_EQ(field->preciplist, nullptr);
  EXPECT_EQ(field->touching_preciplist, nullptr);
}

// ---- Weather effects

TEST_F(Precipitation, StormsStrikeOnlyOnEvenTicsAndDrawSynchronisedRolls) {
  curWeather = globalweather = PRECIP_STORM;
  // Counts sectors whose light is run by a lightning flash. lightthinker may be null, so it is
  // tested before its function is read.
  auto flashing = [] {
    size_t n = 0;
    for (INT32 i = 0; i < numsectors; ++i) {
      const auto *light = static_cast<const thinker_t *>(sectors[i].lightthinker);
      n += light && light->function == T_LightningFlash;
    }
    return n;
  };
  // Goes through 2000 odd tics, so a strike on one of them would hardly be missed.
  for (tic_t t = 1; t < 4000; t += 2) {
    leveltime = t;
    const UINT32 seed = P_GetRandSeed();
    P_PrecipitationEffects();
    ASSERT_EQ(P_GetRandSeed(), seed);  // odd tics draw nothing
  }
  EXPECT_EQ(flashing(), 0u);

  size_t skysectors = 0;
  for (INT32 i = 0; i < numsectors; ++i) skysectors += sectors[i].ceilingpic == skyflatnum;
  for (tic_t t = 0; t < 8000; t += 2) {
    leveltime = t;
    const UINT32 seed = P_GetRandSeed();
    P_PrecipitationEffects();
    // An even tic draws whether lightning strikes or not. Over 4000 such tics a strike is all but
    // certain, which the count below depends on.
    ASSERT_NE(P_GetRandSeed(), seed);
  }
  EXPECT_EQ(flashing(), skysectors);  // every sky sector flashes together, and only they
  // Only the weather effects are called here, not the light thinkers, so the flash has not begun
  // to fade from 255.
  for (INT32 i = 0; i < numsectors; ++i)
    if (sectors[i].ceilingpic == skyflatnum) EXPECT_EQ(sectors[i].lightlevel, 255);
}

TEST_F(Precipitation, PlainRainKeepsTheSynchronisedGeneratorStill) {
  curWeather = globalweather = PRECIP_RAIN;
  const UINT32 seed = P_GetRandSeed();
  // Covers odd and even tics, since a storm draws on the even ones. Rain must also leave the light
  // of each sector alone.
  for (tic_t t = 0; t < 200; ++t) {
    leveltime = t;
    P_PrecipitationEffects();
  }
  EXPECT_EQ(P_GetRandSeed(), seed);
  for (INT32 i = 0; i < numsectors; ++i) EXPECT_EQ(sectors[i].lightthinker, nullptr);
}

TEST_F(Precipitation, RainVolumeFadesWithDistanceToOpenSky) {
  mobj_t *body = levelharness::Spawn(MT_PLAYER, 732, 384);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(P_PrecipitationVolume(body), 255);  // under open sky

  // The field gets a roof; the stair east of it stays open 64 units away.
  Field()->ceilingpic = skyflatnum + 1;
  // The volume drops by a quarter of the distance: 64 >> 2 is 16, which leaves 239.
  EXPECT_EQ(P_PrecipitationVolume(body), 255 - (64 >> 2));

  CloseAllSkies();
  // With no open sky left on the map there is nothing to measure to, and the rain is silent.
  EXPECT_EQ(P_PrecipitationVolume(body), 0);
}

}  // namespace
