// Touching items on the player proving ground, one rule family at a time,
// and what a hurt or tossing player throws: weapons, emeralds and flags.
#include <gtest/gtest.h>

#include "console_capture.h"
#include "cvar.h"
#include "d_netcmd.h"
#include "g_state.h"
#include "inter_fixture.h"
#include "m_cond.h"
#include "p_map.h"
#include "sounds.h"

using namespace interfix;

namespace {

// Calls P_TouchSpecialThing directly on spawned items, mostly at the player's start, so no
// movement or collision search takes part, and then looks at the item, the player `p` and its map
// object `body`. The call's last argument says whether the heights must overlap; tests that pass
// false do not depend on how high the item stands. Flags adds the team game and a home for the
// flags. The burst tests go the other way: they call P_PlayerRingBurst or P_PlayerFlagBurst and
// inspect the objects thrown.
class Touch : public InterTest {
 protected:
  mobj_t *Item(mobjtype_t type) { return levelharness::Spawn(type, playerlevel::START_X, playerlevel::START_Y); }
  // A taken item has both lost its health and stopped being touchable; one of the two alone does
  // not count.
  static bool Collected(const mobj_t *mo) { return mo->health == 0 && !(mo->flags & MF_SPECIAL); }
};

// ---- Rings.

TEST_F(Touch, ARingIsRefusedDuringTheFirstQuarterOfTheBlinking) {
  struct Case {
    UINT16 flashing;
    bool taken;
  } cases[] = {{0, true}, {78, true}, {79, false}, {105, false}, {106, true}};
  // The cases stand on both sides of each edge: 78 and 106 are taken, 79 and 105 refused, and 0 is
  // a player who is not blinking.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flashing);
    // A new level for each case: body->health is rings plus one and must start at 1 again for the
    // 2 below to mean one ring.
    Load(playerlevel::MAP);
    p->powers[pw_flashing] = c.flashing;
    mobj_t *ring = Item(MT_RING);
    ring->momz = 3 * U;
    P_TouchSpecialThing(ring, body, true);
    EXPECT_EQ(Collected(ring), c.taken);
    EXPECT_EQ(body->health, c.taken ? 2 : 1);
    if (c.taken) EXPECT_EQ(ring->momz, 0);
  }
}

TEST_F(Touch, TeamRingsStayForTheOtherTeam) {
  mobj_t *blue = Item(MT_BLUETEAMRING);
  p->ctfteam = 1;
  P_TouchSpecialThing(blue, body, false);
  EXPECT_FALSE(Collected(blue));
  p->ctfteam = 2;
  P_TouchSpecialThing(blue, body, false);
  EXPECT_TRUE(Collected(blue));
}

TEST_F(Touch, TheHeightCheckNeedsAVerticalOverlap) {
  mobj_t *ring = levelharness::Spawn(MT_RING, playerlevel::START_X, playerlevel::START_Y, 200);
  P_TouchSpecialThing(ring, body, true);
  EXPECT_FALSE(Collected(ring));
  P_TouchSpecialThing(ring, body, false);
  EXPECT_TRUE(Collected(ring));
}

TEST_F(Touch, AFlingEmeraldReachesOneEmeraldHeightDown) {
  const fixed_t gem = mobjinfo[MT_FLINGEMERALD].height;
  // The emerald's bottom is above the player's top by its own height less the smallest fraction,
  // so the two do not overlap; it is taken because its reach is stretched downwards by gem.
  mobj_t *emerald = levelharness::SpawnFixed(MT_FLINGEMERALD, body->x, body->y, body->z + body->height + gem - 1);
  emerald->threshold = EMERALD3;
  P_TouchSpecialThing(emerald, body, true);
  EXPECT_TRUE(Collected(emerald));
  EXPECT_EQ(p->powers[pw_emeralds], EMERALD3);
}

// ---- What a bot never takes.

TEST_F(Touch, ABotTakesRingsButNoWeaponsFlagsTokensOrStarPosts) {
  p->bot = 1;
  struct Case {
    mobjtype_t type;
    bool taken;
  } cases[] = {{MT_RING, true}, {MT_COIN, true}, {MT_BOUNCERING, false}, {MT_BOUNCEPICKUP, false},
               {MT_EMMY, false}, {MT_EMBLEM, false}, {MT_STARPOST, false}, {MT_EMERALD1, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(mobjinfo[c.type].editornum);
    mobj_t *item = Item(c.type);
    // A type that spawns with health 0 would already meet half of Collected's test before the
    // touch.
    item->health = std::max(item->health, 1);
    P_TouchSpecialThing(item, body, false);
    EXPECT_EQ(Collected(item), c.taken);
  }
  EXPECT_EQ(p->starpostnum, 0);
}

// ---- Emeralds, tokens and emblems: bits are OR'd.

TEST_F(Touch, ASecondEmeraldOrTokenWithTheSameBitDoesNotCarry) {
  emeralds = 0;
  P_TouchSpecialThing(Item(MT_EMERALD1), body, false);
  P_TouchSpecialThing(Item(MT_EMERALD1), body, false);
  EXPECT_EQ(emeralds, mobjinfo[MT_EMERALD1].speed);

  tokenlist = 0;
  token = 0;
  for (INT32 i = 0; i < 2; i++) {
    mobj_t *t = Item(MT_EMMY);
    // A token's health is its bit in tokenlist. Two with bit 4 leave the list at 4, not 8, while
    // `token` still counts both.
    t->health = 4;
    P_TouchSpecialThing(t, body, false);
  }
  EXPECT_EQ(tokenlist, 4u);
  EXPECT_EQ(token, 2u);

  emeralds = 0x7F;
  mobj_t *t = Item(MT_EMMY);
  // A bit not yet in the list, so what stops `token` at 2 is the full set of emeralds, 0x7F.
  t->health = 8;
  P_TouchSpecialThing(t, body, false);
  EXPECT_EQ(token, 2u) << "with all emeralds a token is 50 rings";
  EXPECT_EQ(body->health, 51);
  emeralds = 0;
}

TEST_F(Touch, AnEmblemNumberOutsideTheTableMarksNothing) {
  const INT32 saved = numemblems;
  numemblems = 2;
  emblemlocations[1].collected = 0;
  // The number counts from 1, so with two emblems 2 is the last valid one and marks entry 1. It
  // comes last; the four before it lie outside the table.
  for (const INT32 number : {0, 3, -1, 1000000, 2}) {
    mobj_t *e = Item(MT_EMBLEM);
    e->health = number;
    P_TouchSpecialThing(e, body, false);
  }
  EXPECT_TRUE(emblemlocations[1].collected);
  emblemlocations[1].collected = 0;
  numemblems = saved;
}

// ---- Weapons: the type's mass names the power, and amounts are capped.

TEST_F(Touch, WeaponAmmoAndPanelsAddUpToTheirLimits) {
  mobj_t *ammo = Item(MT_BOUNCERING);
  ammo->health = 70000;  // more than the 16-bit power holds
  P_TouchSpecialThing(ammo, body, false);
  EXPECT_EQ(p->powers[pw_bouncering], 100);

  p->powers[pw_railring] = 0;
  P_TouchSpecialThing(Item(MT_RAILPICKUP), body, false);
  EXPECT_EQ(p->powers[pw_railring], std::min(mobjinfo[MT_RAILPICKUP].reactiontime, 50));
  EXPECT_TRUE(p->ringweapons & RW_RAIL);
}

TEST_F(Touch, APanelWhoseMassIsNoPowerGivesNothing) {
  const INT32 saved = mobjinfo[MT_AUTOPICKUP].mass;
  for (const INT32 mass : {-3, 0, static_cast<INT32>(pw_infinityring), 40, 1 << 20}) {
    SCOPED_TRACE(mass);
    mobjinfo[MT_AUTOPICKUP].mass = mass;
    // Copied anew each round, because the pw_infinityring round may change a power: that mass is a
    // real power, only without a weapon bit to give.
    player_t before = *p;
    mobj_t *panel = Item(MT_AUTOPICKUP);
    P_TouchSpecialThing(panel, body, false);
    EXPECT_TRUE(Collected(panel));
    EXPECT_EQ(p->ringweapons, before.ringweapons);
    if (mass != pw_infinityring)
      for (INT32 i = 0; i < NUMPOWERS; i++) EXPECT_EQ(p->powers[i], before.powers[i]) << i;
  }
  mobjinfo[MT_AUTOPICKUP].mass = saved;
}

// ---- Flags.

class Flags : public Touch {
 protected:
  void SetUp() override {
    Touch::SetUp();
    if (IsSkipped()) return;
    gametype = GT_CTF;
    netgame = multiplayer = true;
    home = mapthing_t{static_cast<INT16>(playerlevel::START_X), static_cast<INT16>(playerlevel::START_Y), 0, 310, 0, 0, 0, nullptr};
  }
  mobj_t *RedFlag() {
    mobj_t *flag = Item(MT_REDFLAG);
    // Item puts the flag on home's own coordinates, so it counts as standing on its base until it
    // is moved.
    flag->spawnpoint = &home;
    return flag;
  }
  mapthing_t home{};
};

TEST_F(Flags, TheOtherTeamsFlagIsPickedUpAndTheOwnOneReturnsHome) {
  p->ctfteam = 2;
  mobj_t *flag = RedFlag();
  const std::string taken = consolecapture::Capture([&] { P_TouchSpecialThing(flag, body, false); });
  EXPECT_NE(taken.find("Player1 picked up the red flag!\n"), std::string::npos);
  EXPECT_EQ(p->gotflag, GF_REDFLAG);
  EXPECT_TRUE(Collected(flag));

  p->ctfteam = 1;
  mobj_t *own = RedFlag();
  P_TouchSpecialThing(own, body, false);
  EXPECT_EQ(own->fuse, 0) << "on its stand nothing happens";
  P_TeleportMove(own, own->x + 100 * U, own->y, own->z);
  const std::string back = consolecapture::Capture([&] { P_TouchSpecialThing(own, body, false); });
  EXPECT_EQ(own->fuse, 1);
  EXPECT_TRUE(own->flags2 & MF2_JUSTATTACKED);
  EXPECT_NE(back.find("Player1 returned the red flag to base.\n"), std::string::npos);
}

TEST_F(Flags, ADroppedFlagFliesUpAndNamesItsHome) {
  p->gotflag = GF_BLUEFLAG;
  bflagpoint = &home;
  cv_flagtime.value = 30;
  const std::string out = consolecapture::Capture([&] { P_PlayerFlagBurst(p, false); });
  EXPECT_NE(out.find("Player1 dropped the blue flag.\n"), std::string::npos);
  EXPECT_EQ(p->gotflag, 0);
  ASSERT_NE(blueflag, nullptr);
  EXPECT_EQ(blueflag->type, MT_BLUEFLAG);
  EXPECT_EQ(blueflag->momz, 8 * U);
  EXPECT_EQ(blueflag->fuse, 30 * TICRATE);
  EXPECT_EQ(blueflag->spawnpoint, &home);
  // The division drops the fraction, so anything from 6 up to just under 7 passes and rounding in
  // the sine tables does no harm.
  EXPECT_EQ(P_AproxDistance(blueflag->momx, blueflag->momy) / U, 6);

  p->gotflag = GF_REDFLAG;
  // With true the player tosses the flag, which starts a delay of 70 tics, two seconds.
  consolecapture::Capture([&] { P_PlayerFlagBurst(p, true); });
  EXPECT_EQ(p->tossdelay, 70);
  // home dies with this test object, so the global may not keep pointing at it.
  bflagpoint = nullptr;
}

// ---- Star posts.

TEST_F(Touch, AStarPostRecordsTheRespawnAndShowsEarlierPostsPassed) {
  mobj_t *first = Item(MT_STARPOST);
  first->health = 1;
  mobj_t *second = Item(MT_STARPOST);
  second->health = 2;
  // Outside a circuit a player may skip posts: number 2 is accepted straight from 0, and the
  // untouched post 1 changes to its passed look.
  P_TouchSpecialThing(second, body, false);
  EXPECT_EQ(p->starpostnum, 2);
  EXPECT_EQ(p->starpostx, playerlevel::START_X);
  EXPECT_EQ(p->starposttime, leveltime);
  EXPECT_EQ(first->state, &states[first->info->seestate]);
  EXPECT_EQ(second->state, &states[second->info->painstate]);

  P_TouchSpecialThing(first, body, false);
  EXPECT_EQ(p->starpostnum, 2) << "an earlier post does nothing";

  P_ResetStarposts();
  EXPECT_EQ(first->state, &states[first->info->spawnstate]);
}

TEST_F(Touch, OutOfOrderPostsInACircuitBuzzAtMostEveryThreeTics) {
  circuitmap = true;
  mobj_t *far = Item(MT_STARPOST);
  far->health = 3;
  P_TouchSpecialThing(far, body, false);
  EXPECT_EQ(p->tossdelay, 3);
  EXPECT_EQ(p->starpostnum, 0);
  circuitmap = false;
  mobj_t *bad = Item(MT_STARPOST);
  // Refused even without a circuit, where skipping ahead is allowed, so it is the number 91 itself
  // that does not count.
  bad->health = 91;
  P_TouchSpecialThing(bad, body, false);
  EXPECT_EQ(p->starpostnum, 0);
}

// ---- Enemies, bosses and hazards.

TEST_F(Touch, AttackingPlayersHurtEnemiesAndOthersAreHurt) {
  SetRings(p, 3);
  mobj_t *enemy = Enemy();
  enemy->health = 2;
  P_TouchSpecialThing(enemy, body, false);
  EXPECT_EQ(body->health, 1) << "not attacking: the player is hurt";
  EXPECT_EQ(enemy->health, 2);

  Load(playerlevel::MAP);
  mobj_t *other = Enemy();
  p->pflags |= PF_JUMPED;
  body->momz = -5 * U;
  P_TouchSpecialThing(other, body, false);
  EXPECT_EQ(other->health, 0);
  EXPECT_EQ(body->momz, 5 * U) << "the fall turns into a bounce";
}

TEST_F(Touch, TheAxeRaisesTheFirstTurtleAndWorksWithoutOne) {
  // No turtle has been spawned yet, so this axe has nothing to raise and must simply get through.
  P_TouchSpecialThing(Item(MT_AXE), body, false);
  mobj_t *turtle = Enemy(MT_TURTLE);
  mobj_t *axe = Item(MT_AXE);
  P_TouchSpecialThing(axe, body, false);
  EXPECT_EQ(turtle->momz, 5 * U);
  EXPECT_TRUE(Collected(axe));
}

// ---- Bursts.

TEST_F(Touch, AHitWithNoRingsStillThrowsEmeraldsPanelsAndAmmo) {
  p->powers[pw_emeralds] = EMERALD1 | EMERALD4;
  p->ringweapons = RW_BOUNCE | RW_RAIL;
  p->powers[pw_bouncering] = 3;
  p->powers[pw_railring] = 40;
  p->powers[pw_infinityring] = 7;
  P_PlayerRingBurst(p, 0);
  EXPECT_EQ(p->powers[pw_emeralds], 0);
  EXPECT_EQ(p->ringweapons, 0);
  const std::vector<mobj_t *> gems = ObjectsOf(MT_FLINGEMERALD);
  ASSERT_EQ(gems.size(), 2u);
  EXPECT_EQ(gems[0]->threshold, EMERALD1);
  EXPECT_EQ(gems[1]->threshold, EMERALD4);
  EXPECT_EQ(gems[1]->state, &states[S_GEMG4]);

  // The panels take at most the ammo held; the rest flies as ammo.
  const std::vector<mobj_t *> bounce = ObjectsOf(MT_BOUNCEPICKUP);
  ASSERT_EQ(bounce.size(), 1u);
  // Of 3 bounce ammo held, the panel carries 3 or its own reactiontime, whichever is less.
  EXPECT_EQ(bounce[0]->reactiontime, std::min(3, mobjinfo[MT_BOUNCEPICKUP].reactiontime));
  EXPECT_EQ(bounce[0]->fuse, 420);
  ASSERT_EQ(ObjectsOf(MT_INFINITYRING).size(), 1u);
  EXPECT_EQ(ObjectsOf(MT_INFINITYRING)[0]->health, 7);
  for (INT32 power = pw_infinityring; power <= pw_railring; power++) EXPECT_EQ(p->powers[power], 0) << power;
  EXPECT_TRUE(ObjectsOf(MT_FLINGRING).empty());
}

TEST_F(Touch, FortyRingsFlyAsThirtyTwoInTwoFansTheSecondFasterAndHigher) {
  SetRings(p, 40);
  P_PlayerRingBurst(p, 40);
  const std::vector<mobj_t *> rings = ObjectsOf(MT_FLINGRING);
  ASSERT_EQ(rings.size(), 32u);
  // Counted in quarter units: 8 is a speed of 2 units in the first fan of sixteen, 12 is 3 units
  // in the second.
  EXPECT_EQ(P_AproxDistance(rings[0]->momx, rings[0]->momy) / (U / 4), 8);
  EXPECT_EQ(P_AproxDistance(rings[16]->momx, rings[16]->momy) / (U / 4), 12);
  EXPECT_EQ(rings[16]->momz, 4 * U);
  // Odd rings rise twice as fast as even ones.
  EXPECT_EQ(rings[17]->momz, 8 * U);
}

TEST_F(Touch, FallingOutOfFlightThrowsEveryRingForLonger) {
  p->pflags |= PF_ZELKINFALL;
  SetRings(p, 300);
  body->angle = ANGLE_90;
  body->z = 100 * U;
  P_PlayerRingBurst(p, 300);
  const std::vector<mobj_t *> rings = ObjectsOf(MT_FLINGRING);
  ASSERT_EQ(rings.size(), 300u);
  // A step of 37 samples nine of the 300 rings, 0 to 296, and being odd it meets even and odd ones
  // alike.
  for (size_t i = 0; i < rings.size(); i += 37) {
    EXPECT_EQ(rings[i]->fuse, 700);
    EXPECT_EQ(rings[i]->momz, 8 * U);
    // The fan's index stays within the fine table however many rings fly.
    const UINT32 fa = (2048u + 512u * static_cast<UINT32>(i) - 256u * 300u + 256u) & FINEMASK;
    // The fan turns 512 fine angles a ring around the 2048 of ANGLE_90. Ring 0: 2048 - 76800 + 256
    // is -74496, which wraps as unsigned and masks to 7424. The speed grows by a sixteenth of a
    // unit a ring, so ring 16 flies at 3 units.
    EXPECT_EQ(rings[i]->momx, FixedMul(finecosine[fa], 2 * U + static_cast<fixed_t>(i) * 4096));
  }
  EXPECT_TRUE(p->pflags & PF_ZELKINFALL) << "still in the air";
}

TEST_F(Touch, InATwoDimensionalLevelThrownObjectsMoveOnlyAlongX) {
  maptol |= TOL_2D;
  SetRings(p, 8);
  p->powers[pw_emeralds] = EMERALD2;
  P_PlayerRingBurst(p, 8);
  for (mobj_t *mo : ObjectsOf(MT_FLINGRING)) EXPECT_EQ(mo->momy, 0);
  for (mobj_t *mo : ObjectsOf(MT_FLINGEMERALD)) EXPECT_EQ(mo->momy, 0);
}

}  // namespace
