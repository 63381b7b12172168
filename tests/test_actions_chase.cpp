// Walking enemies on a real level: the direction a chaser picks toward its
// target, what it does when walls block the way, the player search, and the
// chase loop run tic by tic until the walker reaches and bites its player.
#include "action_level.h"
#include "g_gametype.h"
#include "p_maputl.h"
#include "p_setup.h"
#include "p_tick.h"

namespace {

using actlevel::U;
using levelharness::Spawn;

class Chase : public actlevel::ActionLevel {
 protected:
  // A crawling biter (radius 24, speed 3) with a target at (tx, ty).
  mobj_t *Walker(INT32 x, INT32 y, INT32 tx, INT32 ty, INT32 movedir) {
    mobj_t *target = AddPlayer(0, tx, ty);
    mobj_t *walker = Spawn(MT_BLUECREEPER, x, y);
    P_SetTarget(&walker->target, target);
    walker->movedir = movedir;
    return walker;
  }
};

struct DirCase {
  const char *what;
  INT32 x, y;    // walker
  INT32 tx, ty;  // target
  INT32 olddir;
  INT32 expect;
};

TEST_F(Chase, NewDirectionTowardTheTarget) {
  const DirCase cases[] = {
      {"north-east: diagonal", 384, 384, 584, 584, DI_NODIR, DI_NORTHEAST},
      {"south-west: diagonal", 384, 384, 184, 184, DI_NODIR, DI_SOUTHWEST},
      {"south-east: diagonal", 384, 384, 584, 184, DI_NODIR, DI_SOUTHEAST},
      {"north-west: diagonal", 384, 384, 184, 584, DI_NODIR, DI_NORTHWEST},
      {"due east", 384, 384, 584, 384, DI_NODIR, DI_EAST},
      {"due south", 384, 384, 384, 184, DI_NODIR, DI_SOUTH},
      {"within 10 units on x: straight north", 384, 384, 390, 584, DI_NODIR, DI_NORTH},
      // The diagonal would turn it straight round: it takes the larger axis.
      {"diagonal is the turnaround", 384, 384, 184, 100, DI_NORTHEAST, DI_SOUTH},
      // Never straight back while the old way is open.
      {"target straight behind keeps the old way", 384, 384, 184, 384, DI_EAST, DI_EAST},
      // Against the west wall: the diagonal and west are blocked, south is open.
      {"west wall blocks the diagonal", 25, 400, 5, 200, DI_NODIR, DI_SOUTH},
      // West blocked and no y choice: the old direction is kept.
      {"west wall, old direction kept", 25, 400, 5, 395, DI_NORTH, DI_NORTH},
  };
  for (const DirCase &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    mobj_t *walker = Walker(c.x, c.y, c.tx, c.ty, c.olddir);
    const fixed_t x0 = walker->x, y0 = walker->y;
    P_NewChaseDir(walker);
    EXPECT_EQ(walker->movedir, c.expect);
    // A successful choice is a step: the walker stands 3 units further on.
    EXPECT_EQ(P_AproxDistance(walker->x - x0, walker->y - y0) >> FRACBITS, 3);
    EXPECT_GE(walker->movecount, 0);
    EXPECT_LE(walker->movecount, 15);
  }
}

TEST_F(Chase, BoxedInCornerScansTheCompassFromTheRandomEnd) {
  // In the south-west corner toward a target further into it: the diagonal,
  // west and south are all walls, there is no old direction, so one random
  // draw decides the scan: odd goes east first, even north first (from
  // south-east downward, south-east, south, south-west, west and north-west
  // are walled off).
  for (UINT32 seed : {0u, 1u, 2u, 3u, 0x1234u}) {
    SCOPED_TRACE(seed);
    Fresh();
    mobj_t *walker = Walker(25, 25, 5, 5, DI_NODIR);
    P_SetRandSeed(seed);
    P_Random();  // the axis-order draw
    const bool ascending = P_Random() & 1;
    P_SetRandSeed(seed);
    P_NewChaseDir(walker);
    EXPECT_EQ(walker->movedir, ascending ? DI_EAST : DI_NORTH);
  }
}

TEST_F(Chase, NoWayOutLeavesNoDirection) {
  // A walker wedged between three tall cacti and the corner walls: nothing
  // opens. Only a solid walker is stopped by objects (a plain enemy walks
  // through scenery and touches players), so this one is made solid.
  mobj_t *walker = Walker(25, 25, 5, 5, DI_NODIR);
  walker->flags |= MF_SOLID;
  Spawn(MT_CACTUS, 25 + 24 + 16 + 1, 25);  // east, overlapping after one step
  Spawn(MT_CACTUS, 25, 25 + 24 + 16 + 1);  // north
  Spawn(MT_CACTUS, 25 + 41, 25 + 41);      // north-east
  const fixed_t x0 = walker->x, y0 = walker->y;
  P_NewChaseDir(walker);
  EXPECT_EQ(walker->movedir, DI_NODIR);
  EXPECT_EQ(walker->x, x0);
  EXPECT_EQ(walker->y, y0);
  // And P_Move refuses to step without a direction.
  EXPECT_FALSE(P_Move(walker, 3));
}

TEST_F(Chase, WalkersInA2DLevelOrWithTheTwoDFlagKeepTheirY) {
  for (bool level2d : {true, false}) {
    SCOPED_TRACE(level2d);
    Fresh();
    mobj_t *walker = Walker(384, 384, 584, 584, DI_NODIR);
    const UINT32 oldtol = maptol;
    if (level2d)
      maptol |= TOL_2D;
    else
      walker->flags2 |= MF2_TWOD;
    const fixed_t y0 = walker->y, x0 = walker->x;
    walker->movedir = DI_NORTHEAST;
    EXPECT_TRUE(P_Move(walker, 3));
    EXPECT_EQ(walker->y, y0);
    EXPECT_EQ(walker->x, x0 + FixedMul(3 * 46341, FRACUNIT));
    maptol = oldtol;
  }
}

TEST_F(Chase, LookForPlayersExaminesAtMostTwoPerCall) {
  mobj_t *walker = Spawn(MT_BLUECREEPER, 384, 384);
  AddPlayer(0, 200, 200)->player->pflags |= PF_INVIS;
  AddPlayer(1, 500, 200)->player->pflags |= PF_INVIS;
  mobj_t *seen = AddPlayer(2, 500, 500);
  walker->lastlook = 0;
  EXPECT_FALSE(P_LookForPlayers(walker, true, false, 0));
  EXPECT_EQ(walker->target, nullptr);
  EXPECT_EQ(walker->lastlook, 2);  // the third player in game stopped it
  EXPECT_TRUE(P_LookForPlayers(walker, true, false, 0));
  EXPECT_EQ(walker->target, seen);
  EXPECT_EQ(walker->lastlook, 2);
  // The tracer flag fills the tracer instead.
  EXPECT_TRUE(P_LookForPlayers(walker, true, true, 0));
  EXPECT_EQ(walker->tracer, seen);
}

TEST_F(Chase, LookForPlayersRangeAndFieldOfView) {
  struct Case {
    const char *what;
    INT32 px, py;  // player position; the walker stands at 384,384 facing east
    boolean allaround;
    fixed_t dist;
    bool found;
  } const cases[] = {
      {"in front, far", 700, 384, false, 0, true},
      {"straight behind at 65 units", 384 - 65, 384, false, 0, false},
      {"straight behind at 63 units", 384 - 63, 384, false, 0, true},
      {"behind, all around", 100, 384, true, 0, true},
      {"beyond the distance limit", 700, 384, true, 300 * U, false},
      {"inside the distance limit", 600, 384, true, 300 * U, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    mobj_t *walker = Spawn(MT_BLUECREEPER, 384, 384);
    walker->angle = 0;
    AddPlayer(0, c.px, c.py);
    walker->lastlook = 0;
    EXPECT_EQ(P_LookForPlayers(walker, c.allaround, false, c.dist), c.found);
  }
}

TEST_F(Chase, DeadSpectatingOrRemovedPlayersAreNotFound) {
  struct Case {
    const char *what;
    void (*spoil)(player_t &);
    bool multi;
  } const cases[] = {
      {"no rings left", [](player_t &p) { p.health = 0; }, false},
      {"invisible", [](player_t &p) { p.pflags |= PF_INVIS; }, false},
      {"no body", [](player_t &p) { p.mo = nullptr; }, false},
      {"spectator in multiplayer", [](player_t &p) { p.spectator = true; }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    mobj_t *walker = Spawn(MT_BLUECREEPER, 384, 384);
    AddPlayer(0, 500, 384);
    c.spoil(players[0]);
    multiplayer = c.multi;
    walker->lastlook = 0;
    EXPECT_FALSE(P_LookForPlayers(walker, true, false, 0));
    EXPECT_EQ(walker->target, nullptr);
  }
}

// In a co-operative network game a creeper standing in its spawn state
// takes whichever player it sees, whatever machine the player plays on: the
// first player behind it, another node's player in front of it (and the
// other way round), and it sets off toward that one.
TEST_F(Chase, ACreeperInANetGameGoesForThePlayerItSeesOnAnyNode) {
  struct Case {
    const char *what;
    angle_t facing;
    INT32 seenslot;
  } const cases[] = {
      {"facing east, toward the second node's player", 0, 5},
      {"facing west, toward the first player", ANGLE_180, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    netgame = multiplayer = true;
    gametype = GT_COOP;
    // Off the creeper's row: one exactly behind it would be walked away
    // from, as a chaser never turns straight round.
    mobj_t *west = AddPlayer(0, 160, 430);
    mobj_t *east = AddPlayer(5, 608, 340);
    mobj_t *creeper = Spawn(MT_BLUECREEPER, 384, 384);
    creeper->angle = c.facing;
    mobj_t *seen = c.seenslot == 0 ? west : east;
    const fixed_t start = P_AproxDistance(seen->x - creeper->x, seen->y - creeper->y);
    Tics(3 * TICRATE);
    ASSERT_FALSE(P_MobjWasRemoved(creeper));
    EXPECT_EQ(creeper->target, seen);
    EXPECT_LT(P_AproxDistance(seen->x - creeper->x, seen->y - creeper->y), start - 32 * U)
        << "it walks to its player: " << (creeper->x >> FRACBITS) << "," << (creeper->y >> FRACBITS) << " to "
        << (seen->x >> FRACBITS) << "," << (seen->y >> FRACBITS);
  }
  gametype = GT_COOP;
}

TEST_F(Chase, WalkerCrossesTheFieldAndBitesItsPlayer) {
  mobj_t *player = AddPlayer(0, 600, 600);
  mobj_t *walker = Spawn(MT_BLUECREEPER, 200, 200);
  P_SetTarget(&walker->target, player);
  P_SetMobjState(walker, S_BCREEPER_WALK1);
  const fixed_t start = P_AproxDistance(player->x - walker->x, player->y - walker->y);
  bool bit = false;
  for (INT32 tic = 0; tic < 35 * 20 && !bit; tic++) {
    Tics(1);
    ASSERT_FALSE(P_MobjWasRemoved(walker));
    bit = walker->state == &states[S_BCREEPER_BITE1];
  }
  EXPECT_TRUE(bit) << "never reached melee range";
  EXPECT_LT(P_AproxDistance(player->x - walker->x, player->y - walker->y), start);
  // Melee range is 44 units plus the target's radius.
  EXPECT_LT(P_AproxDistance(player->x - walker->x, player->y - walker->y), (44 + 16) * U);
  // It faced the player on the bite.
  Tics(1);
  EXPECT_EQ(walker->angle, R_PointToAngle2(walker->x, walker->y, player->x, player->y));
}

TEST_F(Chase, ChaserWithoutTargetGoesBackToLooking) {
  mobj_t *walker = Spawn(MT_BLUECREEPER, 200, 200);
  P_SetMobjStateNF(walker, S_BCREEPER_WALK1);
  Act(A_Chase, walker);
  EXPECT_EQ(walker->state, &states[S_BCREEPER_LOOK1]);
  // A target that cannot be hurt counts as none.
  P_SetMobjStateNF(walker, S_BCREEPER_WALK1);
  P_SetTarget(&walker->target, Spawn(MT_RING, 500, 500));
  Act(A_Chase, walker);
  EXPECT_EQ(walker->state, &states[S_BCREEPER_LOOK1]);
}

TEST_F(Chase, ChaseFlagsForbidMeleeAndMissile) {
  mobj_t *player = AddPlayer(0, 400, 384);
  mobj_t *walker = Spawn(MT_BLUECREEPER, 370, 384);
  P_SetTarget(&walker->target, player);
  P_SetMobjStateNF(walker, S_BCREEPER_WALK1);
  Act(A_Chase, walker, 1);  // never melee
  EXPECT_EQ(walker->state, &states[S_BCREEPER_WALK1]);
  Act(A_Chase, walker, 2);  // may bite, never fire
  EXPECT_EQ(walker->state, &states[S_BCREEPER_BITE1]);
}

TEST_F(Chase, SpitterFiresOnlyWhenAllowedAndNotWhileCountingSteps) {
  mobj_t *player = AddPlayer(0, 600, 384);
  mobj_t *spitter = Spawn(MT_REDCREEPER, 300, 384);
  P_SetTarget(&spitter->target, player);
  struct Case {
    INT32 flags;
    INT32 movecount;  // reset before each call
    bool fires;
  } const cases[] = {{2, 0, false}, {0, 5, false}, {0, 0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags * 100 + c.movecount);
    bool fired = false;
    for (INT32 i = 0; i < 64 && !fired; i++) {
      P_SetMobjStateNF(spitter, S_RCREEPER_WALK1);
      spitter->movecount = c.movecount;
      spitter->reactiontime = 0;
      spitter->flags2 &= ~MF2_JUSTATTACKED;
      Act(A_Chase, spitter, c.flags);
      fired = spitter->state == &states[S_RCREEPER_SPIT1];
    }
    EXPECT_EQ(fired, c.fires);
    if (fired) EXPECT_TRUE(spitter->flags2 & MF2_JUSTATTACKED);
  }
}

}  // namespace
