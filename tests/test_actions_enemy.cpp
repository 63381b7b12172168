// Enemy actions on a real level: the jet enemies' chase, hover, bombs and
// shots; A_Look's reaction modes; the boss explosion's type fallback; mine
// drops; leaping fish that jump and come back down; the napalm fire ring.
#include "action_level.h"
#include "g_game.h"
#include "p_maputl.h"
#include "p_mobjthink.h"
#include "p_tick.h"
#include "z_zone.h"

namespace {

using actlevel::U;
using levelharness::Spawn;

class Enemy : public actlevel::ActionLevel {
 protected:
  void SetUp() override {
    ActionLevel::SetUp();
    if (IsSkipped()) return;
    body = AddPlayer(0, 384, 200);
  }
  void TearDown() override {
    ultimatemode = false;
    ActionLevel::TearDown();
  }
  static size_t Count(mobjtype_t type) { return levelharness::CountObjects(type); }
  mobj_t *body = nullptr;
};

// ---- Jets.

TEST_F(Enemy, AmbushJetNeverMovesOnItsOwn) {
  mobj_t *jet = Spawn(MT_AEROGUNNER, 384, 600, 64);
  jet->flags |= MF_AMBUSH;
  P_SetTarget(&jet->target, body);
  jet->reactiontime = 5;
  for (INT32 i = 0; i < 20; i++) Act(A_AeroChase, jet);
  EXPECT_EQ(jet->momx, 0);
  EXPECT_EQ(jet->momy, 0);
  EXPECT_EQ(jet->momz, 0);
  EXPECT_EQ(jet->reactiontime, 5) << "not even its timer runs";
}

TEST_F(Enemy, IdleJetSitsThirtyTwoUnitsOverItsFloor) {
  mobj_t *jet = Spawn(MT_AEROBOMBER, 384, 600, 10);
  players[0].pflags |= PF_INVIS;  // nobody to find
  Act(A_AerobThink, jet);
  EXPECT_EQ(jet->z, jet->floorz + 32 * U);
  EXPECT_EQ(jet->target, nullptr);
  EXPECT_EQ(jet->state, &states[jet->info->spawnstate]);
}

TEST_F(Enemy, JetWithoutAShootableTargetLooksAndOtherwiseStops) {
  mobj_t *jet = Spawn(MT_AEROGUNNER, 384, 600, 64);
  jet->momx = 5 * U;
  P_SetTarget(&jet->target, Spawn(MT_RING, 100, 100));
  players[0].pflags |= PF_INVIS;
  Act(A_AeroChase, jet);
  EXPECT_EQ(jet->momx, 0);
  EXPECT_EQ(jet->state, &states[jet->info->spawnstate]);
  // A visible player is found instead.
  players[0].pflags &= ~PF_INVIS;
  jet->lastlook = 0;
  Act(A_AeroChase, jet);
  EXPECT_EQ(jet->target, body);
}

TEST_F(Enemy, ChasingJetTurnsToItsTargetAndClimbsAboveIt) {
  mobj_t *jet = Spawn(MT_AEROGUNNER, 384, 600, 10);
  P_SetTarget(&jet->target, body);
  P_SetRandSeed(3);
  Act(A_AeroChase, jet);
  EXPECT_EQ(jet->angle, R_PointToAngle2(jet->x, jet->y, body->x, body->y));
  EXPECT_GT(jet->momz, 0) << "below the player's top + 32: it climbs";
  EXPECT_LE(jet->momy, 0) << "thrust toward the player, south";
  // High above, it sinks.
  jet->z = 300 * U;
  jet->momz = 0;
  Act(A_AeroChase, jet);
  EXPECT_LT(jet->momz, 0);
}

TEST_F(Enemy, BomberDropsItsBombOverThePlayer) {
  // The bomb type is the type's raisestate field; the row is given one here
  // so that the test does not lean on the data set's row.
  const mobjinfo_t saved = mobjinfo[MT_AEROBOMBER];
  mobjinfo[MT_AEROBOMBER].raisestate = MT_AEROBOMB;
  mobj_t *bomber = Spawn(MT_AEROBOMBER, 384, 200, 120);
  P_SetTarget(&bomber->target, body);
  bomber->reactiontime = 0;
  Act(A_AerobThink, bomber);
  EXPECT_EQ(Count(MT_AEROBOMB), 1u);
  EXPECT_EQ(bomber->reactiontime, TICRATE);
  // Not again while the reaction time runs.
  Act(A_AerobThink, bomber);
  EXPECT_EQ(Count(MT_AEROBOMB), 1u);
  mobjinfo[MT_AEROBOMBER] = saved;
}

// The data set's jet rows: the bomber's bomb type must sit in raisestate
// (where the bomber reads it), and both jets' speeds must be fixed point,
// since the chase takes a quarter of it as the thrust (a speed in whole
// units would push them 2/65536 of a unit a tic: they never cross the
// field).
TEST_F(Enemy, DataSetJetsBombAndCrossTheField) {
  mobj_t *bomber = Spawn(MT_AEROBOMBER, 384, 200, 120);
  P_SetTarget(&bomber->target, body);
  bomber->reactiontime = 0;
  Act(A_AerobThink, bomber);
  EXPECT_EQ(Count(MT_AEROBOMB), 1u);

  mobj_t *jet = Spawn(MT_AEROGUNNER, 384, 700, 64);
  P_SetTarget(&jet->target, body);
  P_SetMobjStateNF(jet, static_cast<statenum_t>(jet->info->seestate));
  jet->reactiontime = 1000;  // no shots, only flight
  const fixed_t d0 = P_AproxDistance(jet->x - body->x, jet->y - body->y);
  Tics(3 * TICRATE);
  EXPECT_LT(P_AproxDistance(jet->x - body->x, jet->y - body->y), d0 - 64 * U);
}

TEST_F(Enemy, GunnerShootsOnlyBetween64UnitsAndItsRange) {
  struct Case {
    INT32 distance;
    bool ultimate;
    bool shoots;
    INT32 delay;  // reaction time after the shot
  } const cases[] = {
      {40, false, false, 0},
      {300, false, true, 32 * 2 * TICRATE},
      {300, true, true, 32 * TICRATE},
      {1100, false, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance * 10 + c.ultimate);
    Fresh();
    ultimatemode = c.ultimate;
    mobj_t *gunner = Spawn(MT_AEROGUNNER, 384, 200 + c.distance, 0);
    P_SetTarget(&gunner->target, body);
    gunner->reactiontime = 0;
    Act(A_AerogShoot, gunner);
    EXPECT_EQ(Count(MT_TURRETBULLET), c.shoots ? 1u : 0u);
    EXPECT_EQ(gunner->reactiontime, c.delay);
  }
}

// ---- Looking.

TEST_F(Enemy, LookReactionModes) {
  struct Case {
    INT32 mode;
    bool seestate;
  } const cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    Fresh();
    mobj_t *walker = Spawn(MT_BLUECREEPER, 384, 500);
    walker->lastlook = 0;
    Act(A_Look, walker, 1, c.mode);
    EXPECT_EQ(walker->target, body) << "every mode takes the player";
    EXPECT_EQ(walker->state == &states[walker->info->seestate], c.seestate);
  }
}

TEST_F(Enemy, LookDistanceLimitIsScaled) {
  // Sight distance 200 units in the high half: the player at 300 is not seen
  // until the looker is twice as big.
  mobj_t *walker = Spawn(MT_BLUECREEPER, 384, 500);
  walker->angle = R_PointToAngle2(walker->x, walker->y, body->x, body->y);
  walker->lastlook = 0;
  Act(A_Look, walker, (200 << 16) | 1, 3);
  EXPECT_EQ(walker->target, nullptr);
  P_SetScale(walker, 2 * FRACUNIT);
  walker->lastlook = 0;
  Act(A_Look, walker, (200 << 16) | 1, 3);
  EXPECT_EQ(walker->target, body);
}

// ---- Explosions and mines.

TEST_F(Enemy, BossScreamFallsBackToTheBossExplosion) {
  struct Case {
    INT32 type;
    mobjtype_t expect;
  } const cases[] = {{0, MT_BOSSEXPLODE},  {NUMMOBJTYPES, MT_BOSSEXPLODE}, {-4, MT_BOSSEXPLODE},
                     {MT_SMOKE, MT_SMOKE}, {NUMMOBJTYPES - 1, MT_BOSSEXPLODE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    Fresh();
    mobj_t *boss = Spawn(MT_BOSSCRAFT, 384, 500, 64);
    const size_t before = Count(c.expect);
    Act(A_BossScream, boss, 0, c.type);
    // A free slot without a spawn state makes no object; every other
    // value makes one of the expected type.
    if (c.type != NUMMOBJTYPES - 1) EXPECT_EQ(Count(c.expect), before + 1);
    EXPECT_EQ(boss->movedir, 64) << "the next explosion is 64 degrees round";
  }
}

TEST_F(Enemy, DropMineHeightAndTriggerDistance) {
  struct Case {
    INT32 height;
    INT32 reach;     // trigger distance, 0 = always
    INT32 distance;  // to the target
    bool drops;
  } const cases[] = {{12, 0, 500, true}, {0, 0, 500, true}, {12, 100, 50, true}, {12, 100, 150, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.height * 1000 + c.reach * 10 + c.distance);
    Fresh();
    mobj_t *gull = Spawn(MT_GLIDEGULL, 384, 200 + c.distance, 150);
    P_SetTarget(&gull->target, body);
    Act(A_DropMine, gull, c.height, c.reach);
    ASSERT_EQ(Count(MT_COMMANDERMINE), c.drops ? 1u : 0u);
    if (!c.drops) continue;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
      const mobj_t *mo = reinterpret_cast<const mobj_t *>(th);
      if (th->function == P_MobjThinker && mo->type == MT_COMMANDERMINE)
        EXPECT_EQ(mo->z, gull->z + (c.height - 12) * U);
    }
  }
  // Without the measured object nothing drops.
  Fresh();
  mobj_t *gull = Spawn(MT_GLIDEGULL, 384, 400, 150);
  Act(A_DropMine, gull, 12, (1 << 16) | 100);
  EXPECT_EQ(Count(MT_COMMANDERMINE), 0u);
}

// ---- Leaping fish.

TEST_F(Enemy, FishJumpSpeedComesFromItsPlacedAngle) {
  struct Case {
    angle_t angle;
    INT32 var1;
    fixed_t speed;
  } const cases[] = {{0, 0, 11 * U}, {ANGLE_180, 0, 45 * U}, {ANGLE_90, 0, 22 * U + U / 2}, {ANGLE_90, 7 * U, 7 * U}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.angle);
    Fresh();
    mobj_t *fish = Spawn(MT_PUMA, 384, 500);
    fish->angle = c.angle;
    Act(A_FishJump, fish, c.var1);
    EXPECT_EQ(fish->momz, c.speed);
    EXPECT_EQ(fish->state, &states[fish->info->seestate]);
  }
}

// The data set's leaping fish need gravity, or they rise once and never
// come down, and falling rows in meleestate..xdeathstate, or they vanish at
// the top of the leap (the jump action sends a falling fish to its
// meleestate, and S_NULL removes it).
TEST_F(Enemy, LeapingFishComesBackDownAlive) {
  for (mobjtype_t type : {MT_PUMA, MT_MEADOWFISH}) {
    SCOPED_TRACE(type);
    Fresh();
    actlevel::Held fish(Spawn(type, 384, 500));
    fixed_t top = fish->z;
    bool fell = false;
    for (INT32 tic = 0; tic < 5 * TICRATE && !P_MobjWasRemoved(fish.get()); tic++) {
      Tics(1);
      if (P_MobjWasRemoved(fish.get())) break;
      top = std::max(top, fish->z);
      fell = fell || fish->z < top;
    }
    EXPECT_FALSE(P_MobjWasRemoved(fish.get())) << "a fish falling from its jump must not vanish";
    EXPECT_GT(top, 0) << "it jumped";
    EXPECT_TRUE(fell) << "and came down again";
  }
}

// ---- Maces, homing and ambushes.

TEST_F(Enemy, MaceBallOrbitsAtItsRadiusAndTwiceThatRoundAnAxis) {
  struct Case {
    mobjtype_t centre;
    INT32 growth;      // the ball's extravalue1 (percent), 0 = full length
    INT32 radiusunits; // expected distance from the centre's axis line
  } const cases[] = {
      {MT_MACEPOINT, 0, 24 * 4},   {MT_AXIS, 0, 24 * 4 * 2}, {MT_MACEPOINT, 50, 24 * 2},
      {MT_MACEPOINT, 99, 24 * 4 * 99 / 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.centre * 1000 + c.growth);
    Fresh();
    mobj_t *centre = Spawn(c.centre, 384, 400, 128);
    centre->lastlook = 0;   // no spin: the ball stays on the plane's x axis
    centre->friction = 0;
    centre->health = 0;     // yaw 0
    centre->threshold = 0;  // no tilt
    mobj_t *ball = Spawn(MT_SMALLMACE, 384, 400, 128);
    P_SetTarget(&ball->target, centre);
    ball->reactiontime = 4;  // four link spacings out
    ball->threshold = 0;
    ball->extravalue1 = c.growth;
    Act(A_MaceRotate, ball);
    EXPECT_NEAR(ball->x - centre->x, c.radiusunits * U, U);
    // The fine tables' sine of angle 0 is 25/65536, not 0: the ball sits
    // a hair off the plane's axis.
    EXPECT_NEAR(ball->y, centre->y, U / 8);
    EXPECT_NEAR(ball->z, centre->z - ball->height / 2, U / 8);
    EXPECT_EQ(ball->extravalue1, c.growth ? (c.growth + 1) % 100 : 0);
  }
  // Without a centre the ball goes.
  Fresh();
  actlevel::Held lone(Spawn(MT_SMALLMACE, 384, 400, 128));
  Act(A_MaceRotate, lone.get());
  EXPECT_TRUE(P_MobjWasRemoved(lone.get()));
}

TEST_F(Enemy, CheckAmbushOnlyFromBehind) {
  struct Case {
    angle_t facing;  // the player's facing; the actor stands north of it
    bool enters;
  } const cases[] = {{ANGLE_90, false},  // facing the actor
                     {ANGLE_270, true},  // back turned
                     {0, true},          // side on: 90 degrees is below 112.5
                     // exactly 112.5 degrees off the line to the actor: not behind
                     {ANGLE_90 + ANGLE_45 + ANGLE_45 / 2, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.facing);
    Fresh();
    mobj_t *actor = Spawn(MT_BLUECREEPER, 384, 500);
    body->angle = c.facing;
    P_SetTarget(&actor->target, body);
    P_SetMobjStateNF(actor, S_BCREEPER_LOOK1);
    Act(A_CheckAmbush, actor, 0, S_BCREEPER_BITE2);
    EXPECT_EQ(actor->state == &states[S_BCREEPER_BITE2], c.enters);
  }
}

TEST_F(Enemy, HomingChaseFliesAtItsTargetAndStandsStillOnIt) {
  mobj_t *seeker = Spawn(MT_GOLDBUZZ, 384, 500, 32);
  P_SetTarget(&seeker->target, body);
  Act(A_HomingChase, seeker, 10 * U, 0);
  EXPECT_NEAR(P_AproxDistance(P_AproxDistance(seeker->momx, seeker->momy), seeker->momz), 10 * U, U / 4);
  EXPECT_LT(seeker->momy, 0);
  // On its target's very spot: d counts as 1 and nothing moves.
  P_SetTarget(&seeker->tracer, Spawn(MT_RING, 384, 500, 32));
  seeker->tracer->z = seeker->z;
  Act(A_HomingChase, seeker, 10 * U, 1);
  EXPECT_EQ(seeker->momx, 0);
  EXPECT_EQ(seeker->momy, 0);
  EXPECT_EQ(seeker->momz, 0);
}

TEST_F(Enemy, TrapShotAndParticlesWithTypesOutsideTheTableDoNothing) {
  mobj_t *trap = Spawn(MT_TRAPGOYLE, 384, 500);
  const size_t before = levelharness::CountObjects();
  Act(A_TrapShot, trap, 65535, 0);
  Act(A_TrapShot, trap, NUMMOBJTYPES, 0);
  mapthing_t mt{384, 500, 0, 0, 0, 0, 3, nullptr};
  trap->spawnpoint = &mt;
  Act(A_ParticleSpawn, trap, NUMMOBJTYPES);
  Act(A_ParticleSpawn, trap, -2);
  EXPECT_EQ(levelharness::CountObjects(), before);
  // A real type fires one missile along the trap's facing.
  trap->angle = ANGLE_90;
  Act(A_TrapShot, trap, MT_TURRETLASER, 0);
  EXPECT_EQ(levelharness::CountObjects(), before + 1);
}

// ---- Everything at once.

// Every enemy type (and what it fires) in the field with two players for
// ten seconds: no object is freed while referenced, and after every tic
// each object's reference count equals the counted pointers aimed at it.
TEST_F(Enemy, EveryEnemyTypeRunsWithBalancedReferences) {
  AddPlayer(1, 600, 600);
  INT32 i = 0;
  for (INT32 type = MT_BLUECREEPER; type < MT_DREADNOUGHT; type++, i++) {
    const INT32 x = 64 + (i % 10) * 70, y = 64 + (i / 10) * 120;
    mobj_t *mo = Spawn(static_cast<mobjtype_t>(type), x, y);
    if (!mo) continue;
    mapthing_t *mt = static_cast<mapthing_t *>(Z_Calloc(sizeof(mapthing_t), ZT_LEVEL, nullptr));
    mt->x = static_cast<INT16>(x);
    mt->y = static_cast<INT16>(y);
    mt->type = static_cast<UINT16>(mobjinfo[type].editornum > 0 ? mobjinfo[type].editornum : 0);
    mt->mobj = mo;
    mo->spawnpoint = mt;
  }
  for (INT32 tic = 0; tic < 10 * TICRATE; tic++) {
    Tics(1);
    INT32 unbalanced = 0;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
      if (th->function != P_MobjThinker) continue;
      const mobj_t *mo = reinterpret_cast<const mobj_t *>(th);
      INT32 holders = 0;
      for (thinker_t *o = thinkercap.next; o != &thinkercap; o = o->next) {
        if (o->function != P_MobjThinker && o->function != P_RemoveThinkerDelayed) continue;
        const mobj_t *h = reinterpret_cast<const mobj_t *>(o);
        holders += (h->target == mo) + (h->tracer == mo) + (h->hnext == mo) + (h->hprev == mo);
      }
      if (mo->thinker.references != holders) {
        ADD_FAILURE() << "type " << mo->type << " has " << mo->thinker.references << " references, " << holders
                      << " holders, tic " << tic;
        unbalanced++;
      }
    }
    ASSERT_EQ(unbalanced, 0);
  }
}

// ---- The fire ring of a bursting napalm bomb.

TEST_F(Enemy, NapalmScatterThrowsOnlyObjectsOfARealType) {
  struct Case {
    INT32 type;
    INT32 count;
    size_t made;
  } const cases[] = {
      {MT_DREADNOUGHT_NAPALM_FLAMES, 3, 3},
      {MT_DREADNOUGHT_NAPALM_FLAMES, 0, 8},  // 0 means eight
      {NUMMOBJTYPES, 8192, 0},               // past the table: nothing at all
      {0xFFFF, 0, 0},
      {MT_NULL, 0, 0},                       // no type: nothing either
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", count " << c.count);
    Fresh();
    mobj_t *bomb = Spawn(MT_DREADNOUGHT_NAPALM_BOMB_LARGE, 384, 500, 64);
    const size_t before = levelharness::CountObjects();
    Act(A_NapalmScatter, bomb, c.type | (c.count << 16), 64 | (16 << 16));
    EXPECT_EQ(levelharness::CountObjects() - before, c.made);
    EXPECT_EQ(Count(MT_DREADNOUGHT_NAPALM_FLAMES), c.type == MT_DREADNOUGHT_NAPALM_FLAMES ? c.made : 0u);
  }
}

}  // namespace
