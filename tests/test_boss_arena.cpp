// Bosses fought on a real level: each boss type spawned in MAP01's field
// with a player, run tic by tic through its phases, hit the way a player's
// hits land, and beaten; the executors the fight asks for are recorded by
// the specials stand-ins, and the arena it opens is three of MAP01's stair
// steps tagged as the arena's sectors. Every object's reference count is
// checked against the counted pointers that really point at it, so that a
// boss held by its decoys is never freed under them.
#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "action_level.h"
#include "p_boss.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobjthink.h"
#include "p_tick.h"
#include "r_defs.h"
#include "tag_chains.h"
#include "z_zone.h"

namespace {

using actlevel::U;
using levelharness::Spawn;

constexpr INT32 LE_PINCHPHASE = -2;
constexpr INT32 LE_ALLBOSSESDEAD = -3;
constexpr INT32 LE_BOSSDEAD = -4;
constexpr INT32 LE_BOSS4DROP = -5;

std::vector<mobj_t *> AllObjects() {
  std::vector<mobj_t *> out;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (th->function == P_MobjThinker) out.push_back(reinterpret_cast<mobj_t *>(th));
  return out;
}

std::vector<mobj_t *> ObjectsOfType(mobjtype_t type) {
  std::vector<mobj_t *> out;
  for (mobj_t *mo : AllObjects())
    if (mo->type == type) out.push_back(mo);
  return out;
}

// Objects the test itself holds a counted reference on.
std::vector<const mobj_t *> testheld;

// The counted pointers that point at mo: other objects' target, tracer,
// hnext and hprev, the object under test of the position checks, and the
// test's own holds.
INT32 Holders(const mobj_t *mo) {
  INT32 n = tmthing == mo;
  n += static_cast<INT32>(std::count(testheld.begin(), testheld.end(), mo));
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    // Removed objects waiting in the ring to be freed still count; removed
    // movers (special thinkers) are no objects.
    if (th->function != P_MobjThinker && th->function != P_RemoveThinkerDelayed) continue;
    if (Ptr2Memblock(th, "Holders")->tag == ZT_SPECIALTHINKER) continue;
    const mobj_t *o = reinterpret_cast<const mobj_t *>(th);
    n += (o->target == mo) + (o->tracer == mo) + (o->hnext == mo) + (o->hprev == mo);
  }
  return n;
}

class BossArena : public actlevel::ActionLevel {
 protected:
  void SetUp() override {
    ActionLevel::SetUp();
    if (IsSkipped()) return;
    P_RestoreBossStateRows();
    player = AddPlayer(0, 384, 100);
    // Steps one, three and five of the stair (floors 16, 48 and 80) are the
    // arena's sectors 680, 681 and 682.
    const INT16 tags[] = {680, 681, 682};
    for (size_t i = 0; i < 3; ++i) {
      arena[i] = R_PointInSubsector(ArenaStepX(i) * U, 384 * U)->sector;
      arenafloor[i] = arena[i]->floorheight;
      arena[i]->tag = tags[i];
    }
    tagchains::Rebuild();
  }
  static INT32 ArenaStepX(size_t i) { return 800 + 128 * static_cast<INT32>(i); }
  void TearDown() override {
    P_RestoreBossStateRows();
    ActionLevel::TearDown();
  }

  mobj_t *Boss(mobjtype_t type, INT32 x = 384, INT32 y = 500, fixed_t z = ONFLOORZ) {
    mobj_t *boss = Spawn(type, x, y, z);
    EXPECT_NE(boss, nullptr);
    return boss;
  }

  // One hit from the player, as the damage code lands it on a boss: none
  // while it flashes; the flash after every hit but the last; health down;
  // the pain state (the pogo boss below its threshold goes to its melee
  // state), or the death state when the last hit point is gone.
  bool Hit(mobj_t *boss) {
    if (boss->flags2 & MF2_FRET) return false;
    if (boss->health > 1) boss->flags2 |= MF2_FRET;
    boss->health--;
    boss->reactiontime = 0;
    P_SetTarget(&boss->target, player);
    if (boss->health <= 0) {
      boss->flags &= ~(MF_SHOOTABLE | MF_FLOAT);
      P_SetMobjState(boss, static_cast<statenum_t>(boss->info->deathstate));
    } else if (boss->type == MT_BOSSCRAFT2 && boss->health < boss->info->damage) {
      P_SetMobjState(boss, static_cast<statenum_t>(boss->info->meleestate));
    } else {
      P_SetMobjState(boss, static_cast<statenum_t>(boss->info->painstate));
    }
    return true;
  }

  // Runs tics one at a time until done() holds or the limit passes; checks
  // after every tic that no object lost or gained a reference.
  template <typename Done>
  bool RunUntil(INT32 limit, Done done) {
    for (INT32 tic = 0; tic < limit; tic++) {
      Tics(1);
      if (!ExpectBalancedReferences()) return false;
      if (done()) return true;
    }
    return false;
  }

  static bool ExpectBalancedReferences() {
    bool balanced = true;
    for (mobj_t *mo : AllObjects()) {
      const INT32 holders = Holders(mo);
      EXPECT_EQ(mo->thinker.references, holders) << "object of type " << mo->type << " at tic " << leveltime;
      balanced = balanced && mo->thinker.references == holders;
    }
    return balanced;
  }

  // How many of the arena's sectors have risen from where they stood.
  INT32 ArenaRisen() const {
    INT32 n = 0;
    for (size_t i = 0; i < 3; ++i) n += arena[i]->floorheight > arenafloor[i];
    return n;
  }

  mobj_t *player = nullptr;
  sector_t *arena[3] = {};
  fixed_t arenafloor[3] = {};
};

// ---- References held on a boss.

TEST_F(BossArena, PositionChecksAroundAReferencedBossLeaveItsCountAlone) {
  // Three decoys hold the boss, and a crowd shares its blockmap cell so
  // that the cell walk passes over it as somebody's next object.
  mobj_t *boss = Boss(MT_BOSSCRAFT3, 384, 500, 64);
  std::vector<mobj_t *> decoys;
  for (INT32 i = 0; i < 3; i++) {
    mobj_t *decoy = Spawn(MT_FAKEMOBILE, 300 + 40 * i, 420, 64);
    P_SetTarget(&decoy->tracer, boss);
    decoys.push_back(decoy);
  }
  for (INT32 i = 0; i < 4; i++) Spawn(MT_RING, 370 + 10 * i, 510);
  P_MapEnd();
  const INT32 before = boss->thinker.references;
  EXPECT_EQ(before, Holders(boss));
  EXPECT_GE(before, 3);

  for (mobj_t *decoy : decoys) {
    P_CheckPosition(decoy, boss->x, boss->y);
    P_MapEnd();
    EXPECT_EQ(boss->thinker.references, before);
    P_TryMove(decoy, boss->x + 8 * U, boss->y, true);
    P_MapEnd();
    EXPECT_EQ(boss->thinker.references, before);
  }
  // Whole tics of the boss and its decoys moving about it.
  EXPECT_FALSE(RunUntil(35, [&] { return P_MobjWasRemoved(boss); }));
  EXPECT_EQ(boss->thinker.references, Holders(boss));
  EXPECT_GE(boss->thinker.references, 3);
}

// Every boss type in the field with its player for ten seconds of its
// opening phase: nothing is freed while referenced and nothing leaks.
TEST_F(BossArena, OpeningPhaseOfEveryBossKeepsItsReferencesBalanced) {
  const mobjtype_t types[] = {MT_BOSSCRAFT, MT_BOSSCRAFT2, MT_BOSSCRAFT3, MT_BLACKMORVAX,
                              MT_DREADNOUGHT, MT_TURTLE,    ZA_REDERIRIRU_ZAVURE};
  for (mobjtype_t type : types) {
    SCOPED_TRACE(type);
    Fresh();
    mobj_t *boss = Boss(type);
    for (INT32 i = 0; i < 2; i++) P_SetTarget(&Spawn(MT_FAKEMOBILE, 200 + 300 * i, 600, 64)->target, boss);
    Spawn(MT_BOSS9GATHERPOINT, 100, 700);
    mobj_t *axis = Spawn(MT_AXIS, 384, 384);
    axis->radius = 150 * U;
    EXPECT_FALSE(RunUntil(350, [&] { return P_MobjWasRemoved(boss); })) << "the boss went away";
  }
}

// ---- The death of a boss.

struct DeathCase {
  mobjtype_t type;
};

TEST_F(BossArena, BeatenBossRunsItsDeathSequence) {
  const DeathCase cases[] = {
      {MT_BOSSCRAFT},   {MT_BOSSCRAFT2},  {MT_BOSSCRAFT3},        {MT_BOSSCRAFT4},
      {MT_BLACKMORVAX}, {MT_DREADNOUGHT}, {ZA_REDERIRIRU_ZAVURE},
  };
  for (const DeathCase &c : cases) {
    SCOPED_TRACE(c.type);
    Fresh();
    mapthing_t mt{384, 500, 0, 0, 0, 0, 0, nullptr};
    mobj_t *boss = Boss(c.type, 384, 500, 64);
    boss->spawnpoint = &mt;  // the cage boss writes into its map thing
    boss->flags |= MF_SHOOTABLE;
    P_SetTarget(&Spawn(MT_FAKEMOBILE, 300, 600)->tracer, boss);
    mobj_t *axis = Spawn(MT_AXIS, 384, 384);  // the pogo boss dies at once without one
    axis->radius = 150 * U;
    Tics(2);
    ClearCalls();  // the cage boss's cage drop, if any
    if (c.type == MT_BLACKMORVAX) {
      // Its own pain rows take the last hit point; the kill then sends it
      // to its death rows.
      boss->health = 1;
      P_SetTarget(&boss->target, player);
      P_SetMobjState(boss, static_cast<statenum_t>(boss->info->painstate));
      EXPECT_TRUE(RunUntil(TICRATE, [&] { return boss->health == 0; }));
      P_SetMobjState(boss, static_cast<statenum_t>(boss->info->deathstate));
    } else {
      INT32 hits = 0;
      while (boss->health > 0 && hits < 100) {
        boss->flags2 &= ~MF2_FRET;  // the flash is over by the next hit
        hits += Hit(boss);
        ASSERT_FALSE(P_MobjWasRemoved(boss));
      }
      EXPECT_EQ(hits, boss->info->spawnhealth);
    }
    EXPECT_TRUE(RunUntil(10 * TICRATE, [&] { return (boss->flags2 & MF2_BOSSDEAD) != 0; }));
    RunUntil(2, [] { return false; });
    EXPECT_EQ(Executors(), (std::vector<INT32>{LE_BOSSDEAD, LE_ALLBOSSESDEAD}));
    EXPECT_EQ(ArenaRisen(), 3) << "the arena opens";
    switch (c.type) {
      case MT_DREADNOUGHT:
      case MT_BLACKMORVAX:
        EXPECT_FALSE(boss->flags & MF_SPECIAL);
        EXPECT_TRUE(boss->flags & MF_NOCLIP);
        break;
      case MT_TURTLE:
        break;
      default: {
        // No fly-off point: it rises straight up from where it died, in its
        // flight rows.
        const state_t *flee = &states[boss->info->xdeathstate];
        EXPECT_TRUE(boss->state == flee || boss->state == &states[flee->nextstate]);
        EXPECT_EQ(boss->momz, 2 * U);
        EXPECT_TRUE((boss->flags & (MF_NOGRAVITY | MF_NOCLIP)) == (MF_NOGRAVITY | MF_NOCLIP));
        EXPECT_FALSE(boss->flags2 & MF2_BOSSFLEE);
      }
    }
    if (c.type == MT_BOSSCRAFT2) {
      EXPECT_EQ(ObjectsOfType(MT_BOSSTANK1).size(), 1u);
      EXPECT_EQ(ObjectsOfType(MT_BOSSTANK2).size(), 1u);
      EXPECT_EQ(ObjectsOfType(MT_BOSSSPIGOT).size(), 1u);
    }
    if (c.type == MT_BOSSCRAFT4) EXPECT_EQ(boss->tracer, nullptr) << "its chains are let go";
  }
}

TEST_F(BossArena, FirstOfTwoBossesDownOnlyFiresItsOwnExecutor) {
  mobj_t *first = Boss(MT_BOSSCRAFT, 200, 500, 64);
  mobj_t *second = Boss(MT_BOSSCRAFT, 600, 500, 64);
  first->health = 1;
  Hit(first);
  EXPECT_TRUE(RunUntil(5 * TICRATE, [&] { return (first->flags2 & MF2_BOSSDEAD) != 0; }));
  EXPECT_EQ(Executors(), std::vector<INT32>{LE_BOSSDEAD});
  RunUntil(2, [] { return false; });
  EXPECT_EQ(ArenaRisen(), 0);
  second->health = 1;
  Hit(second);
  EXPECT_TRUE(RunUntil(5 * TICRATE, [&] { return (second->flags2 & MF2_BOSSDEAD) != 0; }));
  EXPECT_EQ(Executors(), (std::vector<INT32>{LE_BOSSDEAD, LE_BOSSDEAD, LE_ALLBOSSESDEAD}));
  RunUntil(2, [] { return false; });
  EXPECT_EQ(ArenaRisen(), 3);
}

TEST_F(BossArena, BeatenBossFleesTowardTheNearestFlyOffPoint) {
  mobj_t *boss = Boss(MT_BOSSCRAFT, 384, 500, 64);
  Spawn(MT_BOSSFLYPOINT, 700, 700, 300);
  mobj_t *nearer = Spawn(MT_BOSSFLYPOINT, 100, 600, 200);
  boss->health = 1;
  Hit(boss);
  EXPECT_TRUE(RunUntil(5 * TICRATE, [&] { return (boss->flags2 & MF2_BOSSFLEE) != 0; }));
  EXPECT_EQ(boss->target, nearer);
  const fixed_t d0 = P_AproxDistance(nearer->x - boss->x, nearer->y - boss->y);
  const fixed_t z0 = boss->z;
  RunUntil(20, [] { return false; });
  EXPECT_LT(P_AproxDistance(nearer->x - boss->x, nearer->y - boss->y), d0);
  EXPECT_GT(boss->z, z0);
}

// ---- Phases and pinch.

TEST_F(BossArena, FirstBossGetsItsJetsChasesAndInPinchRaisesThePinchExecutor) {
  mobj_t *boss = Boss(MT_BOSSCRAFT, 384, 500, 64);
  Tics(1);
  ASSERT_NE(boss->tracer, nullptr);
  EXPECT_EQ(boss->tracer->type, MT_JETFUME1);
  EXPECT_EQ(ObjectsOfType(MT_JETFUME1).size(), 3u);
  // It sees the player and starts chasing.
  EXPECT_TRUE(RunUntil(5 * TICRATE, [&] { return boss->target == player; }));

  // Hits down to the pinch threshold (damage 3 for this boss).
  while (boss->health > boss->info->damage) {
    boss->flags2 &= ~MF2_FRET;
    Hit(boss);
  }
  ClearCalls();
  const size_t smoke0 = ObjectsOfType(MT_SMOKE).size();
  EXPECT_TRUE(RunUntil(20 * TICRATE, [&] { return boss->state == &states[boss->info->raisestate]; }));
  EXPECT_EQ(Executors(), std::vector<INT32>{LE_PINCHPHASE});
  EXPECT_GT(ObjectsOfType(MT_SMOKE).size(), smoke0) << "a boss in pinch smokes";
}

TEST_F(BossArena, SecondBossCirclesItsAxisAndPogoesInPinch) {
  // Its thinker circles it round the axis while it is in its spawn state,
  // a single quiet row that keeps it there (made so here, whatever the data
  // set's row says).
  state_t &stand = states[S_BOSSCRAFT2_STND1];
  const state_t saved = stand;
  stand.action = nullptr;
  stand.nextstate = S_BOSSCRAFT2_STND1;
  mobj_t *axis = Spawn(MT_AXIS, 384, 384);
  axis->radius = 150 * U;
  mobj_t *boss = Boss(MT_BOSSCRAFT2, 384 + 150, 384, 0);
  boss->reactiontime = 200;  // no reversal inside the test
  const angle_t a0 = axis->angle;
  RunUntil(2 * TICRATE, [] { return false; });
  EXPECT_TRUE(Executors().empty());
  EXPECT_EQ(boss->state, &states[boss->info->spawnstate]);
  EXPECT_EQ(boss->target, axis);
  EXPECT_NE(axis->angle, a0) << "the orbit angle lives on the axis";
  const fixed_t r = R_PointToDist2(axis->x, axis->y, boss->x, boss->y);
  EXPECT_NEAR(r, 150 * U, 2 * U) << "it runs on the axis's circle";
  EXPECT_GT(ObjectsOfType(MT_GOOP).size(), 0u);

  stand = saved;

  // In pinch, out of its spawn state, the thinker makes it hop and raises
  // the pinch executor (each tic it is not in the pogo part's own rows).
  boss->health = boss->info->damage;
  P_SetMobjState(boss, static_cast<statenum_t>(boss->info->meleestate));
  P_SetTarget(&boss->target, player);
  ClearCalls();
  Tics(3);
  EXPECT_FALSE(boss->flags & MF_NOGRAVITY);
  ASSERT_FALSE(Executors().empty());
  for (INT32 tag : Executors()) EXPECT_EQ(tag, LE_PINCHPHASE);
}

// The pogo boss's thinker circles it only while it is in its spawn row and
// treats every other row as the hopping phase: a spawn loop of two rows, or
// one that looks for players (A_Look), would have it hop and raise the
// pinch executor every tic at full health. It floats while it circles.
TEST_F(BossArena, SecondBossAtFullHealthDoesNotEnterItsPinchOnSeeingThePlayer) {
  mobj_t *axis = Spawn(MT_AXIS, 384, 384);
  axis->radius = 150 * U;
  mobj_t *boss = Boss(MT_BOSSCRAFT2, 384 + 150, 384, 0);
  boss->reactiontime = 200;
  RunUntil(2 * TICRATE, [] { return false; });
  EXPECT_EQ(boss->health, boss->info->spawnhealth);
  EXPECT_TRUE(Executors().empty());
  EXPECT_TRUE(boss->flags & MF_NOGRAVITY);
}

TEST_F(BossArena, SecondBossHitAboveItsThresholdFlashesAndKeepsCircling) {
  mobj_t *axis = Spawn(MT_AXIS, 384, 384);
  axis->radius = 150 * U;
  mobj_t *boss = Boss(MT_BOSSCRAFT2, 384 + 150, 384, 0);
  boss->reactiontime = 200;
  RunUntil(5, [] { return false; });
  ASSERT_TRUE(Hit(boss));
  EXPECT_EQ(boss->state, &states[boss->info->spawnstate]) << "its pain passes at once";
  const angle_t a0 = axis->angle;
  RunUntil(2 * TICRATE, [] { return false; });
  EXPECT_TRUE(Executors().empty()) << "no pinch above the threshold";
  EXPECT_TRUE(boss->flags & MF_NOGRAVITY);
  EXPECT_FALSE(boss->flags2 & MF2_FRET) << "the flash has ended";
  EXPECT_NE(axis->angle, a0) << "it circles on";
}

TEST_F(BossArena, SecondBossWithoutAnAxisIsBeatenAtOnce) {
  mobj_t *boss = Boss(MT_BOSSCRAFT2, 384, 384, 0);
  P_SetTarget(&boss->target, player);
  RunUntil(3, [] { return false; });
  EXPECT_TRUE(boss->flags2 & MF2_BOSSDEAD);
  EXPECT_EQ(Executors().front(), LE_BOSSDEAD);
}

// The waypoint boss: waypoints 1 -> 2 -> 0 in the field.
class WaypointBoss : public BossArena {
 protected:
  void SetUp() override {
    BossArena::SetUp();
    if (IsSkipped()) return;
    things[0] = mapthing_t{384, 384, 0, 0, 0, 0, 0, nullptr};
    things[1] = mapthing_t{600, 300, 1, 0, 0, 0, 2, nullptr};
    things[2] = mapthing_t{600, 600, 2, 0, 0, 0, 0, nullptr};
    for (mapthing_t &mt : things) {
      mobj_t *wp = Spawn(MT_BOSS3WAYPOINT, mt.x, mt.y, 64);
      wp->spawnpoint = &mt;
      mt.mobj = wp;
    }
  }
  mapthing_t things[3]{};
};

TEST_F(WaypointBoss, TravelsItsPathAndStopsAtWaypointZero) {
  mobj_t *boss = Boss(MT_BOSSCRAFT3, 200, 200, 64);
  boss->threshold = 1;
  boss->reactiontime = boss->movecount = 0;
  std::vector<INT32> reached;
  RunUntil(30 * TICRATE, [&] {
    for (const mapthing_t &mt : things)
      if (boss->x == mt.mobj->x && boss->y == mt.mobj->y && (reached.empty() || reached.back() != mt.angle))
        reached.push_back(mt.angle);
    return !reached.empty() && reached.back() == 0;
  });
  EXPECT_EQ(reached, (std::vector<INT32>{1, 2, 0}));
  EXPECT_EQ(boss->momx, 0);
  EXPECT_EQ(boss->momy, 0);
  EXPECT_GE(boss->threshold, 1);  // a random path 1..5 for the next round
  EXPECT_LE(boss->threshold, 5);
}

TEST_F(WaypointBoss, InPinchWaypointZeroSendsTwoDecoysOnOtherPaths) {
  for (UINT32 seed : {0u, 7u, 99u}) {
    SCOPED_TRACE(seed);
    Fresh();
    mobj_t *boss = Boss(MT_BOSSCRAFT3, 400, 400, 64);
    boss->health = boss->info->damage;
    boss->threshold = 0;  // heading for waypoint 0, close by
    P_SetRandSeed(seed);
    const bool spawned = RunUntil(10 * TICRATE, [&] { return !ObjectsOfType(MT_FAKEMOBILE).empty(); });
    ASSERT_TRUE(spawned);
    const std::vector<mobj_t *> decoys = ObjectsOfType(MT_FAKEMOBILE);
    ASSERT_EQ(decoys.size(), 2u);
    EXPECT_NE(decoys[0]->threshold, decoys[1]->threshold);
    for (mobj_t *d : decoys) {
      EXPECT_NE(d->threshold, boss->threshold);
      EXPECT_GE(d->threshold, 1);
      EXPECT_LE(d->threshold, 5);
      EXPECT_EQ(d->tracer, boss);
    }
    EXPECT_EQ(Executors(), std::vector<INT32>{LE_PINCHPHASE});
    // The decoys go their ways; the boss stays referenced and alive.
    RunUntil(3 * TICRATE, [] { return false; });
    EXPECT_FALSE(P_MobjWasRemoved(boss));
  }
}

TEST_F(BossArena, CageBossWithoutACageStartsSpinningAndRisesInPinch) {
  mapthing_t mt{384, 500, 0, 0, 0, 0, 0, nullptr};
  mobj_t *boss = Boss(MT_BOSSCRAFT4, 384, 500, 0);
  boss->spawnpoint = &mt;
  Tics(1);
  // No cage in this level: straight to the spinning phase with its chains.
  EXPECT_EQ(boss->movedir, 1);
  EXPECT_EQ(boss->threshold, 105);
  EXPECT_EQ(ObjectsOfType(MT_BOSSCRAFT4_MACE).size(), 30u);
  RunUntil(TICRATE, [] { return false; });

  // Pinch, back in its spawn state: the cage goes, the jet starts, it rises.
  boss->health = boss->info->damage;
  P_SetMobjState(boss, static_cast<statenum_t>(boss->info->spawnstate));
  ClearCalls();
  EXPECT_TRUE(RunUntil(TICRATE, [&] { return boss->movedir == 3; }));
  EXPECT_EQ(Executors(), std::vector<INT32>{LE_PINCHPHASE});
  // It climbs at 8 units a tic toward 512 units over its spawn height (the
  // field's sky ceiling at 384 stops it short of the pinch phase proper).
  const fixed_t z0 = boss->z;
  RunUntil(10, [] { return false; });
  EXPECT_EQ(boss->movedir, 3);
  EXPECT_EQ(boss->momz, 8 * U);
  EXPECT_GT(boss->z, z0);
  static_cast<void>(LE_BOSS4DROP);
}

TEST_F(BossArena, LastBossPainCountsDownAndEntersPinchOnceAtTheThreshold) {
  mobj_t *boss = Boss(MT_BLACKMORVAX, 384, 500);
  P_SetTarget(&boss->target, player);
  boss->health = boss->info->damage + 1;
  P_SetMobjState(boss, static_cast<statenum_t>(boss->info->painstate));
  EXPECT_TRUE(RunUntil(20 * TICRATE, [&] { return boss->state == &states[boss->info->raisestate]; }));
  EXPECT_EQ(boss->health, boss->info->damage);
  EXPECT_TRUE(boss->flags2 & MF2_FRET);
  EXPECT_EQ(Executors(), std::vector<INT32>{LE_PINCHPHASE});
}

TEST_F(BossArena, GenericBossFindsThePlayerAndFacesItWhileAttacking) {
  mobj_t *boss = Boss(MT_DREADNOUGHT, 384, 500);
  Tics(1);
  EXPECT_EQ(boss->target, player);
  boss->angle = ANGLE_90;
  P_SetMobjStateNF(boss, static_cast<statenum_t>(boss->info->missilestate));
  boss->tics = 10;
  P_GenericBossThinker(boss);
  EXPECT_EQ(boss->angle, R_PointToAngle2(boss->x, boss->y, player->x, player->y));
}

TEST_F(BossArena, MetalDoubleLinksItsGatherPointsAndEngagesAGroundedPlayer) {
  mobj_t *points[3] = {Spawn(MT_BOSS9GATHERPOINT, 100, 700), Spawn(MT_BOSS9GATHERPOINT, 700, 700),
                       Spawn(MT_BOSS9GATHERPOINT, 400, 760)};
  mobj_t *boss = Boss(ZA_REDERIRIRU_ZAVURE, 384, 500);
  Tics(1);
  ASSERT_NE(boss->tracer, nullptr);
  EXPECT_EQ(boss->tracer->type, MT_JETFUME1);
  EXPECT_EQ(boss->hnext, points[0]);
  EXPECT_EQ(points[0]->hnext, points[1]);
  EXPECT_EQ(points[1]->hnext, points[2]);
  EXPECT_EQ(points[2]->hprev, points[1]);
  EXPECT_EQ(points[0]->hprev, boss);
  EXPECT_EQ(boss->target, player);
  EXPECT_GT(boss->fuse, 300);  // 350 on engaging, counting down

  // The recovery phase runs out and it rises 256 units over the floor.
  EXPECT_TRUE(RunUntil(15 * TICRATE, [&] { return boss->state == &states[boss->info->raisestate]; }));
  EXPECT_EQ(boss->watertop, boss->floorz + 256 * U);
  ExpectBalancedReferences();
}

TEST_F(BossArena, MetalDoubleCountersAnAttackThenOpensUp) {
  mobj_t *boss = Boss(ZA_REDERIRIRU_ZAVURE, 384, 300, 0);
  Tics(1);
  ASSERT_EQ(boss->target, player);
  ASSERT_EQ(boss->state, &states[boss->info->spawnstate]);
  EXPECT_FALSE(boss->flags & MF_SHOOTABLE) << "it cannot be hurt while it hovers";

  // The player jumps at it: boxes overlap.
  P_UnsetThingPosition(player);
  player->x = boss->x + 20 * U;
  player->y = boss->y;
  player->z = boss->z;
  P_SetThingPosition(player);
  players[0].pflags |= PF_JUMPED;
  Tics(1);
  players[0].pflags &= ~PF_JUMPED;
  EXPECT_EQ(boss->state, &states[boss->info->painchance]) << "the counter pose";
  EXPECT_EQ(boss->threshold, 6) << "six spin steps at full health";
  EXPECT_EQ(std::abs(static_cast<INT32>(boss->movedir)), static_cast<INT32>(ANGLE_11hh))
      << "an eighth of a right angle a step at full health";

  // It spins away step by step, then is open to hits for a while.
  EXPECT_TRUE(RunUntil(20, [&] { return boss->threshold == 0; }));
  EXPECT_TRUE(boss->flags & MF_SHOOTABLE);
  EXPECT_TRUE(boss->flags & MF_SPECIAL);
  EXPECT_EQ(boss->reactiontime, 70 + 35);
  const INT32 window = boss->reactiontime;
  Tics(5);
  EXPECT_EQ(boss->reactiontime, window - 5);
}

TEST_F(BossArena, MetalDoubleInPinchRaisesThePinchExecutorInsteadOfItsShield) {
  mobj_t *boss = Boss(ZA_REDERIRIRU_ZAVURE, 384, 300, 0);
  Tics(1);
  ASSERT_EQ(boss->target, player);
  boss->health = boss->info->damage;
  // The recovery runs out: it rises (phase 0 ends)...
  boss->fuse = 1;
  EXPECT_TRUE(RunUntil(2, [&] { return boss->movecount == 1; }));
  // ...and when it is back in its spawn state its next phase step puts
  // up no shield in pinch: the pinch executor is raised instead.
  ClearCalls();
  P_SetMobjState(boss, static_cast<statenum_t>(boss->info->spawnstate));
  boss->momx = boss->momy = 0;
  boss->fuse = 0;
  EXPECT_TRUE(RunUntil(TICRATE, [&] { return boss->movecount == 2; }));
  EXPECT_EQ(Executors(), std::vector<INT32>{LE_PINCHPHASE});
  EXPECT_TRUE(ObjectsOfType(MT_MSSHIELD_FRONT).empty());
  EXPECT_TRUE(boss->flags & MF_PAIN);
  EXPECT_EQ(boss->fuse, 140 - 1);
}

TEST_F(BossArena, FirstBossLaserBurstAimsThroughAMarkerAndEnds) {
  mobj_t *boss = Boss(MT_BOSSCRAFT, 384, 500, 64);
  Tics(1);
  P_SetTarget(&boss->target, player);
  P_SetMobjState(boss, static_cast<statenum_t>(boss->info->missilestate));
  bool fired = false, marked = false;
  EXPECT_TRUE(RunUntil(5 * TICRATE, [&] {
    fired = fired || (boss->flags2 & MF2_FIRING);
    marked = marked || !ObjectsOfType(MT_BOSSCRAFT_TARGET).empty();
    return boss->state == &states[boss->info->seestate];
  }));
  EXPECT_TRUE(fired);
  EXPECT_TRUE(marked) << "an aimed burst follows a marker that homes on the player";
  EXPECT_FALSE(boss->flags2 & MF2_FIRING) << "the burst ends with its rows";
  EXPECT_GT(ObjectsOfType(MT_BOSSCRAFT_FIRE).size(), 0u);
  // The marker runs out and the boss goes back to the player.
  EXPECT_TRUE(RunUntil(5 * TICRATE, [&] { return ObjectsOfType(MT_BOSSCRAFT_TARGET).empty(); }));
  EXPECT_TRUE(RunUntil(2 * TICRATE, [&] { return boss->target == player; }));
}

// Every boss in the field at once with two players, hit every second until
// they are all beaten: nothing is freed while referenced, no reference is
// lost or leaked, and every death reaches its executor.
TEST_F(BossArena, AllBossesFoughtTogetherToTheEnd) {
  AddPlayer(1, 600, 100);
  mobj_t *axis = Spawn(MT_AXIS, 384, 384);
  axis->radius = 150 * U;
  Spawn(MT_BOSS9GATHERPOINT, 100, 700);
  Spawn(MT_BOSSFLYPOINT, 700, 700, 300);
  static mapthing_t cage{600, 600, 0, 0, 0, 0, 0, nullptr};
  std::vector<mobj_t *> bosses;
  const mobjtype_t types[] = {MT_BOSSCRAFT,   MT_BOSSCRAFT2,  MT_BOSSCRAFT3,        MT_BOSSCRAFT4,
                              MT_BLACKMORVAX, MT_DREADNOUGHT, ZA_REDERIRIRU_ZAVURE};
  INT32 i = 0;
  for (mobjtype_t type : types) {
    mobj_t *boss = Boss(type, 150 + 80 * i++, 500, 64);
    if (type == MT_BOSSCRAFT4) boss->spawnpoint = &cage;
    bosses.push_back(boss);
  }
  std::vector<std::unique_ptr<actlevel::Held>> held;
  for (mobj_t *b : bosses) {
    held.push_back(std::make_unique<actlevel::Held>(b));
    testheld.push_back(b);
  }
  for (INT32 second = 0; second < 40; second++) {
    for (mobj_t *b : bosses) {
      if (P_MobjWasRemoved(b) || b->health <= 0) continue;
      b->flags |= MF_SHOOTABLE;
      b->flags2 &= ~MF2_FRET;
      if (b->type == MT_BLACKMORVAX) {
        P_SetTarget(&b->target, player);
        if (b->health == 1) {
          b->health = 0;
          P_SetMobjState(b, static_cast<statenum_t>(b->info->deathstate));
        } else {
          P_SetMobjState(b, static_cast<statenum_t>(b->info->painstate));
        }
      } else {
        Hit(b);
      }
    }
    RunUntil(TICRATE, [] { return false; });
    if (HasFailure()) break;  // an unbalanced count stops the fight
  }
  for (mobj_t *b : bosses) {
    SCOPED_TRACE(b->type);
    EXPECT_LE(b->health, 0);
  }
  INT32 beaten = 0, all = 0;
  for (INT32 tag : Executors()) {
    beaten += tag == LE_BOSSDEAD;
    all += tag == LE_ALLBOSSESDEAD;
  }
  EXPECT_GE(beaten, 7);
  EXPECT_EQ(all, 1) << "only the last boss down ends the fight";
  testheld.clear();
}

}  // namespace
