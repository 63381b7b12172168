// Per-type behaviour of objects run by the object thinker on a real level:
// jet flames glued to their boss (and gone with it), emerald spawners,
// fly-off points that never age, sinking seeds, landing goal capsules,
// flame jets that breathe fire, splashing water drops and a pacing turtle.
#include "action_level.h"
#include "g_game.h"

namespace {

using actlevel::U;
using levelharness::Spawn;

class Types : public actlevel::ActionLevel {};

TEST_F(Types, JetFlamesFollowTheirBossAndGoWithIt) {
  mobj_t *boss = Spawn(MT_BOSSCRAFT, 384, 400, 100);
  boss->angle = 0;
  Tics(1);  // the boss thinker attaches three flames
  std::vector<mobj_t *> flames = OfType(MT_JETFUME1);
  ASSERT_EQ(flames.size(), 3u);
  // Move the boss: the rear flame keeps 64 units behind it, 38 up.
  P_UnsetThingPosition(boss);
  boss->x += 100 * U;
  P_SetThingPosition(boss);
  Tics(1);
  bool rear = false;
  for (mobj_t *f : flames) {
    EXPECT_EQ(f->target, boss);
    if (f->fuse == 56) {
      rear = true;
      EXPECT_NEAR(f->x, boss->x - 64 * U, U);
      EXPECT_NEAR(f->y, boss->y, U);
      EXPECT_EQ(f->z, boss->z + 38 * U);
    }
  }
  EXPECT_TRUE(rear) << "the rear flame keeps its fuse of 56";
  // The boss goes: its flames go on the next tic, and nothing is left
  // pointing at freed memory (run under the address sanitizer).
  P_RemoveMobj(boss);
  Tics(3);
  EXPECT_TRUE(OfType(MT_JETFUME1).empty());
  EXPECT_TRUE(OfType(MT_BOSSCRAFT).empty());
}

TEST_F(Types, FlyOffPointNeverAges) {
  mobj_t *point = Spawn(MT_BOSSFLYPOINT, 384, 400, 100);
  point->fuse = 2;
  point->momx = 5 * U;
  Tics(5);
  EXPECT_FALSE(P_MobjWasRemoved(point));
  EXPECT_EQ(point->fuse, 2);
  EXPECT_EQ(point->x, 384 * U);
}

TEST_F(Types, SeedSinksAtItsTypeSpeed) {
  mobj_t *seed = Spawn(MT_SEED, 384, 400, 300);
  Tics(1);
  // Its rule sets the speed every tic, so the fall never gathers pace.
  fixed_t z = seed->z, step = 0;
  for (INT32 i = 0; i < 5; i++) {
    Tics(1);
    if (i) EXPECT_EQ(z - seed->z, step);
    step = z - seed->z;
    z = seed->z;
  }
  EXPECT_GT(step, 0);
}

TEST_F(Types, GoalCapsuleIsRemovedOnceItLands) {
  // A used-up capsule (health 0) sinks and goes when it lands.
  actlevel::Held capsule(Spawn(MT_GOALCAPSULE, 384, 400, 40));
  capsule->health = 0;
  capsule->momz = -20 * U;
  bool gone = false;
  for (INT32 tic = 0; tic < 2 * TICRATE && !gone; tic++) {
    Tics(1);
    gone = P_MobjWasRemoved(capsule.get());
  }
  EXPECT_TRUE(gone);
}

TEST_F(Types, EmeraldSpawnerMakesItsTypeWhenItsCountRunsOut) {
  mobj_t *spawner = Spawn(MT_EMERALDSPAWN, 384, 400);
  spawner->threshold = 3;
  spawner->reactiontime = MT_EMERALD1;
  Tics(5);
  const std::vector<mobj_t *> made = OfType(MT_EMERALD1);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->threshold, 42);
  EXPECT_EQ(made[0]->target, spawner);
  EXPECT_EQ(spawner->target, made[0]);
  Tics(5);
  EXPECT_EQ(OfType(MT_EMERALD1).size(), 1u) << "one emerald while it has a target";
}

// Types with a scenery rule run it only as scenery objects: without
// MF_SCENERY their rules never run (the flame jets never breathe fire, water
// drops never splash, the drowning digits never follow their player).
TEST_F(Types, TypesWithASceneryRuleAreScenery) {
  const mobjtype_t types[] = {MT_BUBBLES,        MT_WATERDROP,      MT_FLAMEJET,         MT_VERTICALFLAMEJET,
                              MT_GREENORB,       MT_YELLOWORB,      MT_BLUEORB,          MT_BLACKORB,
                              MT_WHITEORB,       MT_PITYORB,        MT_SMALLBUBBLE,      MT_MEDIUMBUBBLE,
                              MT_EXTRALARGEBUBBLE, MT_SEED,         MT_DROWNNUMBERS,     MT_ZELKINSPARKLE,
                              MT_ZELKINLOOPHELPER, MT_HOOP,         MT_OVERLAY};
  for (mobjtype_t type : types) {
    mobj_t *mo = Spawn(type, 384, 400, 100);
    if (!mo) continue;
    EXPECT_TRUE(mo->flags & MF_SCENERY) << "type " << type;
  }
}

TEST_F(Types, FlameJetBreathesOnlyWhileFiring) {
  mobj_t *jet = Spawn(MT_FLAMEJET, 384, 400);
  jet->flags2 &= ~MF2_FIRING;
  jet->tics = -1;  // hold its state: the toggle rows would start it firing
  Tics(8);
  EXPECT_TRUE(OfType(MT_FLAMEJETFLAME).empty());
  jet->flags2 |= MF2_FIRING;
  Tics(8);
  const std::vector<mobj_t *> flames = OfType(MT_FLAMEJETFLAME);
  EXPECT_EQ(flames.size(), 2u) << "one flame every fourth tic";
  for (mobj_t *f : flames) EXPECT_TRUE(f->momx != 0 || f->momy != 0);
}

TEST_F(Types, WaterDropFallsAndSplashesOnTheFloor) {
  actlevel::Held drop(Spawn(MT_WATERDROP, 384, 400, 100));
  bool splashed = false;
  for (INT32 tic = 0; tic < 3 * TICRATE && !splashed && !P_MobjWasRemoved(drop.get()); tic++) {
    Tics(1);
    splashed = !P_MobjWasRemoved(drop.get()) && drop->state == &states[drop->info->deathstate];
  }
  ASSERT_TRUE(splashed);
  EXPECT_EQ(drop->health, 0);
  EXPECT_EQ(drop->z, drop->floorz);
  Tics(TICRATE);
  EXPECT_TRUE(P_MobjWasRemoved(drop.get())) << "the splash ends the drop";
}

TEST_F(Types, TurtlePacesByItsOwnRule) {
  // Its pace counter starts at 0, becomes 70 and counts down while it
  // walks east a unit a tic.
  mobj_t *turtle = Spawn(MT_TURTLE, 384, 400);
  const fixed_t x0 = turtle->x;
  Tics(11);
  EXPECT_EQ(turtle->threshold, 60);
  EXPECT_GT(turtle->x, x0 + 5 * U);
}

}  // namespace
