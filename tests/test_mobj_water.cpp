// Water and scenery: water bits, splashes, bubbles and speed changes at the
// surface, skipping off water, gravity under water, bubbles bursting, and
// the death pit, sky and lava tests.
#include <gtest/gtest.h>

#include <algorithm>

#include "d_player.h"
#include "g_game.h"
#include "level_harness.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_mobjphys.h"
#include "p_mobjwater.h"
#include "r_geometry.h"
#include "r_state.h"

namespace {

using levelharness::Spawn;

// The block uses the first free type slot, so its size and flags come from the test and not from a
// type of the game.
constexpr mobjtype_t MT_BLOCK = MT_FIRSTFREESLOT;
constexpr fixed_t U = FRACUNIT;

// A 3D floor put into the field (floor 0, ceiling 384) for one test.
class Pool {
 public:
  // Puts the floor at the head of the sector's list, and the destructor takes it off again. The
  // rover points at the heights held in this object, so a Pool must stay where it was built.
  Pool(fixed_t top, fixed_t bottom, UINT32 flags) : top_(top), bottom_(bottom) {
    sec_ = R_PointInSubsector(384 * U, 384 * U)->sector;
    rover_.topheight = &top_;
    rover_.bottomheight = &bottom_;
    rover_.flags = flags;
    // The last sector and the first line of the level stand in as control sector and master line;
    // the lava test changes both to steer the floor.
    rover_.controlsec = static_cast<INT32>(numsectors - 1);
    rover_.masterline = &lines[0];
    rover_.target = sec_;
    rover_.next = sec_->ffloors;
    sec_->ffloors = &rover_;
  }
  // Writes the old head back, which is right as long as pools of one sector end in the reverse
  // order of their making.
  ~Pool() { sec_->ffloors = rover_.next; }
  ffloor_t *Rover() { return &rover_; }
  sector_t *Control() { return &sectors[rover_.controlsec]; }

 private:
  fixed_t top_, bottom_;
  ffloor_t rover_{};
  sector_t *sec_;
};

constexpr UINT32 WATER = FOF_EXISTS | FOF_SWIMMABLE;
// Goo is the same swimmable floor with one more flag, so water rules apply to it too.
constexpr UINT32 GOO = WATER | FOF_SHATTERBOTTOM;

class MobjWater : public levelharness::PlainBlockTest {
 protected:
  MobjWater() : PlainBlockTest(MT_BLOCK) {}

  // A pushable block (pushables splash) at height z, its first water
  // check done out of the water so that the next one may splash.
  mobj_t *Pushable(fixed_t z) {
    // Height 100 is above the 64-unit surface of the pools used with this helper.
    mobj_t *mo = Spawn(MT_BLOCK, 384, 384, 100);
    mo->flags |= MF_PUSHABLE | MF_NOGRAVITY;
    P_MobjCheckWater(mo);
    mo->z = z;
    return mo;
  }
  // Adds both sizes up, because the tests count what a splash releases and not how it is divided.
  static size_t Bubbles() {
    return levelharness::CountObjects(MT_SMALLBUBBLE) + levelharness::CountObjects(MT_MEDIUMBUBBLE);
  }
};

// The middle decides MFE_UNDERWATER, the ends MFE_TOUCHWATER. At 49 the middle is at 65, over the
// surface at 64, so the block just touches; at 47 it is at 63 and gets both bits; at 10 its top is
// at 42 and touching ends.
TEST_F(MobjWater, WaterBitsFollowTheObjectsMiddleAndTop) {
  struct Case {
    const char *name;
    UINT32 flags;
    fixed_t z;
    bool flip, nogravity;
    UINT8 want;
  };
  // Water from 0 to 64; the block is 32 high, its middle 16 above z.
  const Case cases[] = {
      {"middle just above the top", WATER, 49 * U, false, false, MFE_TOUCHWATER},
      {"middle just below the top", WATER, 47 * U, false, false, MFE_TOUCHWATER | MFE_UNDERWATER},
      {"fully submerged", WATER, 10 * U, false, false, MFE_UNDERWATER},
      {"above the water", WATER, 70 * U, false, false, 0},
      {"in goo", GOO, 10 * U, false, false, MFE_UNDERWATER | MFE_GOOWATER},
      {"floating in goo", GOO, 10 * U, false, true, MFE_UNDERWATER},
      {"solid block, not water", WATER | FOF_BLOCKOTHERS, 10 * U, false, false, 0},
      {"reversed, submerged", WATER, 10 * U, true, false, MFE_UNDERWATER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Pool pool(64 * U, 0, c.flags);
    // Spawn takes whole units, so the fixed-point height is divided down.
    mobj_t *mo = Spawn(MT_BLOCK, 384, 384, c.z / U);
    if (c.flip) mo->eflags |= MFE_VERTICALFLIP;
    if (c.nogravity) mo->flags |= MF_NOGRAVITY;
    P_MobjCheckWater(mo);
    EXPECT_EQ(mo->eflags & (MFE_TOUCHWATER | MFE_UNDERWATER | MFE_GOOWATER), c.want);
    // A block that is not in water has watertop at -1000 units, far below the field's floor.
    EXPECT_EQ(mo->watertop, c.want ? 64 * U : -1000 * U);
    P_RemoveMobj(mo);
  }
}

TEST_F(MobjWater, EnteringWaterSplashesAndReleasesTwoBubblesPerUnitOfSpeed) {
  struct Case {
    fixed_t momz;
    size_t bubbles;
  };
  // Two bubbles per unit with a cap: 10 gives 20, 64 reaches 128, and 300 stays there. Fractions
  // are dropped, so a quarter unit (0.5) gives none and half a unit gives one.
  const Case cases[] = {{-10 * U, 20}, {-64 * U, 128}, {-300 * U, 128}, {-U / 4, 0}, {-U / 2, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.momz);
    Pool pool(64 * U, 0, WATER);
    const size_t before = Bubbles();
    const size_t splashes = levelharness::CountObjects(MT_SPLISH);
    // The middle crossed the surface during this tic's move.
    mobj_t *mo = Pushable(48 * U - U / 16);
    // The speed is set after the dry first check in Pushable. The middle is now at 48 - 1/16 + 16,
    // a sixteenth of a unit under the surface.
    mo->momz = c.momz;
    P_MobjCheckWater(mo);
    EXPECT_TRUE(mo->eflags & MFE_UNDERWATER);
    EXPECT_EQ(Bubbles() - before, c.bubbles);
    EXPECT_EQ(levelharness::CountObjects(MT_SPLISH) - splashes, 1u);
    EXPECT_EQ(mo->momz, c.momz);  // going in does not change the speed
  }
}

// Two conditions are shown one at a time: the ring has had its first check but is no pushable, and
// the fresh block is a pushable but has not had its first check.
TEST_F(MobjWater, OnlyPushablesAndLivePlayersSplashAndNeverOnTheFirstCheck) {
  Pool pool(64 * U, 0, WATER);
  // A ring entering the water changes its bits but does not splash.
  mobj_t *ring = Spawn(MT_RING, 384, 384, 100);
  P_MobjCheckWater(ring);
  ring->z = 20 * U;
  ring->momz = -10 * U;
  P_MobjCheckWater(ring);
  EXPECT_TRUE(ring->eflags & MFE_UNDERWATER);
  // A pushable spawned in the water: its first check never splashes.
  mobj_t *fresh = Spawn(MT_BLOCK, 300, 384, 20);
  fresh->flags |= MF_PUSHABLE;
  fresh->momz = -10 * U;
  P_MobjCheckWater(fresh);
  EXPECT_TRUE(fresh->eflags & MFE_UNDERWATER);
  EXPECT_EQ(levelharness::CountObjects(MT_SPLISH), 0u);
  EXPECT_EQ(Bubbles(), 0u);
}

// The gain is a ratio applied to the upward speed: 780 / 457 turns 4 units into about 6.8, and 9 /
// 8 for goo turns them into 4.5. FixedDiv needs just equal scales, so 9 and 8 go in without U.
TEST_F(MobjWater, LeavingWaterOrGooUpwardsSpeedsTheObjectUp) {
  struct Case {
    const char *name;
    UINT32 flags;
    fixed_t factor;
  };
  const Case cases[] = {
      {"water", WATER, FixedDiv(780 * U, 457 * U)},
      {"goo", GOO, FixedDiv(9, 8)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Pool pool(64 * U, 0, c.flags);
    mobj_t *mo = Spawn(MT_BLOCK, 384, 384, 40);
    mo->flags |= MF_PUSHABLE;
    P_MobjCheckWater(mo);  // under water now
    P_MobjCheckWater(mo);
    ASSERT_TRUE(mo->eflags & MFE_UNDERWATER);
    const size_t splashes = levelharness::CountObjects(MT_SPLISH);
    // The middle is now at 52 + 16 = 68, above the surface, while the bottom is still in the
    // water.
    mo->z = 52 * U;
    mo->momz = 4 * U;
    P_MobjCheckWater(mo);
    EXPECT_FALSE(mo->eflags & MFE_UNDERWATER);
    EXPECT_EQ(mo->momz, FixedMul(4 * U, c.factor));
    EXPECT_EQ(levelharness::CountObjects(MT_SPLISH) - splashes, 1u);
  }
}

// A skip turns the fall into half its speed upwards, at most 6 units: 14 would give 7 and is cut.
// The fall allowed grows with running speed, as 14 still skips at 40 while 12 does not at 20.
TEST_F(MobjWater, ASpinningSpinDasherSkipsOffTheWater) {
  struct Case {
    const char *name;
    fixed_t momz, speed;
    UINT32 pflags;
    fixed_t want;
  };
  const Case cases[] = {
      {"slow: bounces at half", -4 * U, 20 * U, PF_SPINNING, 2 * U},
      {"capped at six units", -14 * U, 40 * U, PF_SPINNING, 6 * U},
      {"too fast to skip", -12 * U, 20 * U, PF_SPINNING, -12 * U},
      {"jumped: no skip", -4 * U, 20 * U, PF_SPINNING | PF_JUMPED, -4 * U},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Pool pool(64 * U, 0, WATER);
    mobj_t *body = Spawn(MT_PLAYER, 384, 384, 100);
    player_t &p = players[0];
    // Clears what the last row left in the shared player slot before the new body is linked both
    // ways.
    p = player_t{};
    body->player = &p;
    p.mo = body;
    p.charability2 = CA2_SPINDASH;
    p.pflags = c.pflags;
    p.speed = c.speed;
    P_MobjCheckWater(body);
    // Middle just under the surface; the top was above it before the move.
    body->z = WrapSub(64 * U - body->height / 2 - U, 0);
    body->momz = c.momz;
    P_MobjCheckWater(body);
    EXPECT_EQ(body->momz, c.want);
    // The body stays in the level, so its link is cut before the slot is used for the next row.
    body->player = nullptr;
    p.mo = nullptr;
  }
}

TEST_F(MobjWater, GravityUnderWaterIsAThirdAndDoubledFromRest) {
  Pool pool(200 * U, 0, WATER);
  struct Case {
    fixed_t momz, want;
  };
  // Half a unit of gravity in thirds: 32768 / 3 is 10922 in raw steps. A block already falling
  // gains that much; one at rest gains 21844.
  const fixed_t third = -(FRACUNIT / 2) / 3;
  for (const Case c : {Case{-U, -U + third}, Case{0, 2 * third}}) {
    SCOPED_TRACE(c.momz);
    mobj_t *mo = Spawn(MT_BLOCK, 384, 384, 50);
    P_MobjCheckWater(mo);
    ASSERT_TRUE(mo->eflags & MFE_UNDERWATER);
    mo->momz = c.momz;
    P_CheckGravity(mo, true);
    EXPECT_EQ(mo->momz, c.want);
  }
}

// Bubbles end at the limits of their space: the medium one splits on the floor, and the small one
// is removed at the ceiling.
TEST_F(MobjWater, AMediumBubbleBurstsOnItsFloorIntoFourSmallOnes) {
  mobj_t *bubble = Spawn(MT_MEDIUMBUBBLE, 384, 384);
  ASSERT_NE(bubble, nullptr);
  bubble->momz = -U;
  const size_t before = levelharness::CountObjects(MT_SMALLBUBBLE);
  P_SceneryThinker(bubble);
  EXPECT_TRUE(P_MobjWasRemoved(bubble));
  EXPECT_EQ(levelharness::CountObjects(MT_SMALLBUBBLE) - before, 4u);

  // A small bubble reaching the ceiling pops.
  mobj_t *small = Spawn(MT_SMALLBUBBLE, 384, 384, 380);
  // From 380, a move of 8 units would pass the ceiling at 384 within this one call.
  small->momz = 8 * U;
  P_SceneryThinker(small);
  EXPECT_TRUE(P_MobjWasRemoved(small));
}

TEST_F(MobjWater, RunningOnWaterNeedsSpeedAndTheRightCharacter) {
  Pool pool(64 * U, 0, WATER);
  struct Case {
    const char *name;
    UINT8 ability;
    UINT16 super;
    UINT32 pflags;
    fixed_t speed;
    fixed_t z;
    bool runs;
  };
  // Each refused row differs from the first in one thing, so a failure points at its condition.
  // The distance limit lies between 29 units (93 - 64, accepted) and 30 (94 - 64, refused).
  const Case cases[] = {
      {"swimmer at speed on the surface", CA_SWIM, 0, 0, 40 * U, 64 * U, true},
      {"super form at speed", CA_NONE, 1, 0, 40 * U, 64 * U, true},
      {"other character", CA_NONE, 0, 0, 40 * U, 64 * U, false},
      {"too slow", CA_SWIM, 0, 0, 10 * U, 64 * U, false},
      {"spinning", CA_SWIM, 0, PF_SPINNING, 40 * U, 64 * U, false},
      {"Zelkin mode", CA_SWIM, 0, PF_ZELKINMODE, 40 * U, 64 * U, false},
      {"too far from the surface", CA_SWIM, 0, 0, 40 * U, 94 * U, false},
      {"just near enough", CA_SWIM, 0, 0, 40 * U, 93 * U, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mobj_t *body = Spawn(MT_PLAYER, 384, 384, c.z / U);
    player_t &p = players[0];
    p = player_t{};
    p.mo = body;
    p.charability = c.ability;
    p.powers[pw_super] = c.super;
    p.pflags = c.pflags;
    p.speed = c.speed;
    // Lies between the two speeds of the table, so 40 is fast enough and 10 is not.
    p.runspeed = 28 * U;
    EXPECT_EQ(P_CanRunOnWater(&p, pool.Rover()), c.runs);
    p.mo = nullptr;
    P_RemoveMobj(body);
  }
}

TEST_F(MobjWater, DeathPitsSkyWallsAndSolidLava) {
  sector_t *field = R_PointInSubsector(384 * U, 384 * U)->sector;
  field->special = 6;
  field->specialflags = 1 | 2;
  struct Pit {
    const char *name;
    fixed_t z;
    bool flip;
    bool pit;
  };
  // The pit acts on the side gravity pulls to. The block is 32 units high, so at 352 its top meets
  // the ceiling at 384.
  for (const Pit &c : {Pit{"on the floor", 0, false, true}, Pit{"above it", 10 * U, false, false},
                       Pit{"reversed at the ceiling", 352 * U, true, true},
                       Pit{"reversed on the floor", 0, true, false}}) {
    SCOPED_TRACE(c.name);
    mobj_t *mo = Spawn(MT_BLOCK, 384, 384, c.z / U);
    if (c.flip) mo->eflags |= MFE_VERTICALFLIP;
    EXPECT_EQ(P_CheckDeathPitCollide(mo), c.pit);
  }
  // A pushable falling into the pit is removed.
  mobj_t *crate = Spawn(MT_BLOCK, 384, 384, 2);
  crate->flags |= MF_PUSHABLE;
  // Falling 4 units from a height of 2 carries the crate through the floor within this call.
  crate->momz = -4 * U;
  EXPECT_FALSE(P_ZMovement(crate));
  EXPECT_TRUE(P_MobjWasRemoved(crate));

  // A wall between two sky-ceilinged sectors, hit at ceiling height.
  line_t *twosided = nullptr;
  for (INT32 i = 0; i < numlines && !twosided; i++)
    if (lines[i].frontsector && lines[i].backsector) twosided = &lines[i];
  ASSERT_NE(twosided, nullptr);
  mobj_t *shot = Spawn(MT_BLOCK, 100, 100, 0);
  ceilingline = twosided;
  // The lower of the two ceilings is the limit: a shot at that height hits sky, and one unit below
  // it hits the wall.
  shot->z = std::min(twosided->frontsector->ceilingheight, twosided->backsector->ceilingheight);
  EXPECT_TRUE(P_CheckSkyHit(shot));
  shot->z -= U;
  EXPECT_FALSE(P_CheckSkyHit(shot));
  // With no ceiling line recorded there is nothing to hit, whatever the height.
  ceilingline = nullptr;
  EXPECT_FALSE(P_CheckSkyHit(shot));

  // Lava: a swimmable floor whose control sector is of the lava kind.
  Pool lava(64 * U, 0, WATER);
  lava.Control()->special = 3;
  struct Lava {
    const char *name;
    UINT16 lineflags;
    fixed_t z, momz;
    bool solid;
  };
  // Taking the speed back off gives the height before the move: 50 + 4 = 54 counts as coming from
  // above, 30 + 4 = 34 as being inside. In the last row ML_BLOCKMONSTERS wins over ML_EFFECT3.
  for (const Lava &c : {Lava{"always solid", ML_EFFECT3, 0, 0, true},
                        Lava{"came from above", 0, 50 * U, -4 * U, true},
                        Lava{"was inside", 0, 30 * U, -4 * U, false},
                        Lava{"turned off", ML_BLOCKMONSTERS | ML_EFFECT3, 50 * U, -4 * U, false}}) {
    SCOPED_TRACE(c.name);
    lines[0].flags = c.lineflags;
    mobj_t *mo = Spawn(MT_BLOCK, 384, 384, c.z / U);
    mo->momz = c.momz;
    EXPECT_EQ(P_CheckSolidLava(mo, lava.Rover()), c.solid);
  }
}

}  // namespace
