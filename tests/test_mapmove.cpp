// Position checks, moves and the object contact rules on small strip maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "cvar.h"
#include "ffloor_fixture.h"
#include "hu_stuff.h"
#include "map_fixture.h"
#include "p_blockmap.h"
#include "p_map.h"
#include "p_tick.h"
#include "r_main.h"

using namespace mapfix;

namespace {

class MoveTest : public ::testing::Test {
 protected:
  void TearDown() override { EndCheck(); }
};

// Two strips; the object stands in the first and moves until its box
// straddles the boundary at x = 256.
struct StepCase {
  const char *name;
  INT32 floor0, floor1;  // raw fixed heights
  boolean allowdropoff;
  boolean expect;
};

TEST_F(MoveTest, StepUpAndDropOffLimits) {
  const StepCase cases[] = {
      {"step up 24", 0, 24 * U, false, true},
      {"step up 24 and a raw unit", 0, 24 * U + 1, false, false},
      {"drop 24", 24 * U, 0, false, true},
      {"drop 24 and a raw unit", 24 * U + 1, 0, false, false},
      {"drop 24 and a raw unit, drop-off allowed", 24 * U + 1, 0, true, true},
      {"deep drop allowed", 100 * U, 0, true, true},
  };
  for (const StepCase &c : cases) {
    StripMap map{0, 0, 256, {{256, 0, 256}, {512, 0, 256}}};
    map.Sector(0)->floorheight = c.floor0;
    map.Sector(1)->floorheight = c.floor1;
    mobj_t *mo = Spawn(MT_PLAYER, 200 * U, 100 * U, c.floor0);
    EXPECT_EQ(P_TryMove(mo, 250 * U, 100 * U, c.allowdropoff), c.expect) << c.name;
    EXPECT_EQ(mo->x, c.expect ? 250 * U : 200 * U) << c.name;
    EndCheck();
  }
}

TEST_F(MoveTest, StepHeightGrowsWithScale) {
  StripMap map{0, 0, 256, {{256, 0, 256}, {512, 36, 256}}};
  mobj_t *mo = Spawn(MT_PLAYER, 200 * U, 100 * U, 0);
  EXPECT_FALSE(P_TryMove(mo, 250 * U, 100 * U, false));
  mo->scale = 3 * FRACUNIT / 2;  // steps 36 units
  EXPECT_TRUE(P_TryMove(mo, 250 * U, 100 * U, false));
}

TEST_F(MoveTest, ExactHeightGapFits) {
  struct Case {
    fixed_t ceiling;
    boolean expect;
  };
  const Case cases[] = {{48 * U, true}, {48 * U - 1, false}};
  for (const Case &c : cases) {
    StripMap map{0, 0, 256, {{256, 0, 256}, {512, 0, 256}}};
    map.Sector(1)->ceilingheight = c.ceiling;
    mobj_t *mo = Spawn(MT_PLAYER, 200 * U, 100 * U, 0);
    EXPECT_EQ(P_TryMove(mo, 300 * U, 100 * U, false), c.expect) << c.ceiling;
    if (c.expect) {
      EXPECT_EQ(mo->ceilingz, c.ceiling);
      EXPECT_TRUE(floatok);
    }
    EndCheck();
  }
}

TEST_F(MoveTest, LongMoveIsTestedEveryRadius) {
  // A closed strip 4 units thick between the start and a free end.
  StripMap map{0, 0, 256, {{256, 0, 256}, {260, 0, 0}, {512, 0, 256}}};
  mobj_t *mo = Spawn(MT_PLAYER, 200 * U, 100 * U, 0);
  EXPECT_TRUE(P_CheckPosition(mo, 320 * U, 100 * U));
  EXPECT_FALSE(P_TryMove(mo, 320 * U, 100 * U, true));
  EXPECT_EQ(mo->x, 200 * U);
  // Without clipping the object jumps to the end.
  mo->flags |= MF_NOCLIP;
  EXPECT_TRUE(P_TryMove(mo, 320 * U, 100 * U, true));
  EXPECT_EQ(mo->x, 320 * U);
}

TEST_F(MoveTest, OneSidedLineBlocksOnlyFromItsFront) {
  StripMap map{0, 0, 256, {{256, 0, 256}}};
  mobj_t *mo = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  struct Case {
    INT32 x;
    boolean expect;
  };
  // The left wall at x = 0: a centre behind it is not blocked.
  const Case cases[] = {{4, false}, {-4, true}, {16, true}};
  for (const Case &c : cases) {
    P_UnsetThingPosition(mo);
    mo->x = c.x * U;
    P_SetThingPosition(mo);
    EXPECT_EQ(P_CheckPosition(mo, c.x * U + U / 2, 100 * U), c.expect) << c.x;
  }
}

TEST_F(MoveTest, ImpassibleLinesStopAllButMissiles) {
  StripMap map{0, 0, 256, {{256, 0, 256}, {512, 0, 256}}, {{1, ML_IMPASSIBLE}}};
  mobj_t *walker = Spawn(MT_PLAYER, 200 * U, 100 * U, 0);
  EXPECT_FALSE(P_TryMove(walker, 300 * U, 100 * U, false));
  EXPECT_EQ(blockingline, map.Boundary(1));
  mobj_t *missile = Spawn(MT_REDRING, 200 * U, 60 * U, 0);
  EXPECT_TRUE(P_TryMove(missile, 300 * U, 60 * U, false));
}

TEST_F(MoveTest, BlockMonstersStopsEnemies) {
  StripMap map{0, 0, 256, {{256, 0, 256}, {512, 0, 256}}, {{1, ML_BLOCKMONSTERS}}};
  mobj_t *mo = Spawn(MT_PLAYER, 200 * U, 100 * U, 0);
  EXPECT_TRUE(P_TryMove(mo, 300 * U, 100 * U, false));
  mobj_t *enemy = Spawn(MT_PLAYER, 200 * U, 180 * U, 0);
  enemy->flags |= MF_ENEMY;
  EXPECT_FALSE(P_TryMove(enemy, 300 * U, 180 * U, false));
}

TEST_F(MoveTest, TeleportMoveIgnoresWallsAndObjects) {
  StripMap map{0, 0, 256, {{256, 0, 256}, {260, 0, 0}, {512, 0, 256}}};
  mobj_t *mo = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  EXPECT_TRUE(P_TeleportMove(mo, 258 * U, 100 * U, 10 * U));
  EXPECT_EQ(mo->x, 258 * U);
  EXPECT_EQ(mo->z, 10 * U);
  EXPECT_EQ(mo->subsector, &subsectors[1]);
  EXPECT_EQ(mo->ceilingz, 0);
}

TEST_F(MoveTest, PlayerSnapsDownOntoLowerGroundWithinAStep) {
  StripMap map{0, 0, 256, {{256, 0, 256}, {512, -20, 256}}};
  mobj_t *mo = SpawnPlayer(0, 200 * U, 100 * U, 0);
  ASSERT_TRUE(P_TryMove(mo, 300 * U, 100 * U, false));
  EXPECT_EQ(mo->z, -20 * U);
  EXPECT_TRUE(mo->eflags & MFE_JUSTSTEPPEDDOWN);
  playeringame[0] = false;
  players[0].mo = nullptr;
}

TEST_F(MoveTest, FailedMoveLeavesTheObjectAsItWas) {
  // The first step would snap the player down; the wall after it fails.
  StripMap map{0, 0, 256, {{256, 0, 256}, {300, -20, 256}, {304, 0, 0}, {512, 0, 256}}};
  mobj_t *mo = SpawnPlayer(0, 240 * U, 100 * U, 0);
  EXPECT_FALSE(P_TryMove(mo, 330 * U, 100 * U, true));
  EXPECT_EQ(mo->x, 240 * U);
  EXPECT_EQ(mo->z, 0);
  EXPECT_FALSE(mo->eflags & MFE_JUSTSTEPPEDDOWN);
  playeringame[0] = false;
  players[0].mo = nullptr;
}

TEST_F(MoveTest, SceneryMoveUsesFixedSteps) {
  StripMap map{0, 0, 256, {{256, 0, 256}, {512, 24, 256}, {768, 25 + 24, 256}}};
  mobj_t *mo = Spawn(MT_PLAYER, 200 * U, 100 * U, 0);
  EXPECT_TRUE(P_SceneryTryMove(mo, 300 * U, 100 * U));
  EXPECT_EQ(mo->floorz, 24 * U);
  mo->z = 24 * U;
  EXPECT_FALSE(P_SceneryTryMove(mo, 600 * U, 100 * U));
}

TEST_F(MoveTest, FloorAtPositionCounts3DFloorsUnderTheObject) {
  StripMap map{0, 0, 256, {{256, 0, 256}}};
  TestFFloor fixture(40 * U, 60 * U, FOF_EXISTS | FOF_SOLID);
  ffloor_t &ff = fixture.ff;
  map.Sector(0)->ffloors = &ff;
  EXPECT_EQ(P_FloorzAtPos(100 * U, 100 * U, 70 * U, 48 * U), 60 * U);
  EXPECT_EQ(P_FloorzAtPos(100 * U, 100 * U, 0, 48 * U), 0);
  ff.flags |= FOF_SWIMMABLE;
  EXPECT_EQ(P_FloorzAtPos(100 * U, 100 * U, 70 * U, 48 * U), 0);
  map.Sector(0)->ffloors = nullptr;
}

TEST_F(MoveTest, Solid3DFloorIsFloorOrCeilingByTheObjectsHalf) {
  StripMap map{0, 0, 256, {{256, 0, 256}}};
  TestFFloor fixture(100 * U, 120 * U, FOF_EXISTS | FOF_BLOCKOTHERS);
  ffloor_t &ff = fixture.ff;
  map.Sector(0)->ffloors = &ff;
  mobj_t *below = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  P_CheckPosition(below, below->x, below->y);
  EXPECT_EQ(tmceilingz, 100 * U);
  EXPECT_EQ(tmfloorz, 0);
  mobj_t *above = Spawn(MT_PLAYER, 200 * U, 100 * U, 130 * U);
  P_CheckPosition(above, above->x, above->y);
  EXPECT_EQ(tmfloorz, 120 * U);
  EXPECT_EQ(tmdropoffz, 120 * U);
  EXPECT_EQ(tmceilingz, 256 * U);
  // Players pass floors that block only other objects.
  mobj_t *body = SpawnPlayer(0, 150 * U, 200 * U, 0);
  P_CheckPosition(body, body->x, body->y);
  EXPECT_EQ(tmceilingz, 256 * U);
  map.Sector(0)->ffloors = nullptr;
  playeringame[0] = false;
  players[0].mo = nullptr;
}

TEST_F(MoveTest, PolyobjectWithoutHeightFillsItsWholeColumn) {
  StripMap map{0, 0, 512, {{512, 0, 256}}};
  // A square polyobject 200..260 x 200..260, its lines running so that the
  // inside is behind every line.
  vertex_t v[4] = {{200 * U, 200 * U, 0}, {260 * U, 200 * U, 0}, {260 * U, 260 * U, 0}, {200 * U, 260 * U, 0}};
  line_t pl[4]{};
  line_t *plist[4];
  polyobj_t po{};
  for (INT32 i = 0; i < 4; ++i) {
    line_t &ld = pl[i];
    ld.v1 = &v[i];
    ld.v2 = &v[(i + 1) % 4];
    ld.dx = ld.v2->x - ld.v1->x;
    ld.dy = ld.v2->y - ld.v1->y;
    ld.slopetype = !ld.dx ? ST_VERTICAL : ST_HORIZONTAL;
    ld.bbox[BOXTOP] = std::max(ld.v1->y, ld.v2->y);
    ld.bbox[BOXBOTTOM] = std::min(ld.v1->y, ld.v2->y);
    ld.bbox[BOXLEFT] = std::min(ld.v1->x, ld.v2->x);
    ld.bbox[BOXRIGHT] = std::max(ld.v1->x, ld.v2->x);
    ld.frontsector = map.Sector(0);
    ld.sidenum[1] = NO_SIDEDEF;
    ld.polyobj = &po;
    plist[i] = &ld;
  }
  po.lineList = plist;
  po.numPolyLines = 4;
  po.flags = PO_SOLIDSIDES;
  polymaplink_t link{};
  link.po = &po;
  polyblocklinks[1 * bmapwidth + 1] = &link;
  // Objects inside the outline's box cannot fit at any height.
  mobj_t *mo = Spawn(MT_PLAYER, 100 * U, 230 * U, 0);
  P_CheckPosition(mo, 230 * U, 230 * U);
  EXPECT_TRUE(tmfloorz == INT32_MAX || tmceilingz == INT32_MIN);
  // Its walls stop a move into it.
  EXPECT_FALSE(P_TryMove(mo, 190 * U, 230 * U, false));
  EXPECT_NE(blockingline, nullptr);
  EXPECT_EQ(blockingline->polyobj, &po);
  // A polyobject without solid flags is passed.
  po.flags = 0;
  EXPECT_TRUE(P_TryMove(mo, 190 * U, 230 * U, false));
  polyblocklinks[1 * bmapwidth + 1] = nullptr;
}

TEST_F(MoveTest, MapStartRefusesLeftoverObjectUnderTest) {
  StripMap map{0, 0, 256, {{256, 0, 256}}};
  mobj_t *mo = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  P_CheckPosition(mo, mo->x, mo->y);
  EXPECT_EQ(tmthing, mo);
  P_MapEnd();
  EXPECT_EQ(tmthing, nullptr);
  P_MapStart();
}

// ---- Contact rules

class ContactTest : public ::testing::Test {
 protected:
  StripMap map{0, 0, 512, {{512, 0, 512}}};
  void TearDown() override {
    EndCheck();
    for (INT32 i = 0; i < MAXPLAYERS; ++i) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
  }
  // Runs the contact rule of the mover at its own position against other.
  boolean Touch(mobj_t *mover, mobj_t *other) {
    P_SetTarget(&tmthing, mover);
    tmx = mover->x;
    tmy = mover->y;
    tmfloorz = mover->floorz;
    tmceilingz = mover->ceilingz;
    tmfloorthing = nullptr;
    return PIT_CheckThing(other);
  }
};

TEST_F(ContactTest, SolidObjectsStandOnEachOther) {
  mobj_t *box = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  mobj_t *mover = Spawn(MT_PLAYER, 110 * U, 100 * U, 40 * U);
  EXPECT_TRUE(Touch(mover, box));
  EXPECT_EQ(tmfloorz, 48 * U + U);  // one unit at its scale above the top
  EXPECT_EQ(tmfloorthing, box);
  // Wholly below the other: it lowers the ceiling.
  mobj_t *high = Spawn(MT_PLAYER, 100 * U, 100 * U, 200 * U);
  EXPECT_TRUE(Touch(mover, high));
  EXPECT_EQ(tmceilingz, 200 * U);
}

TEST_F(ContactTest, PlayerInMidAirBesideASolidObjectIsBlocked) {
  mobj_t *box = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  mobj_t *body = SpawnPlayer(0, 110 * U, 100 * U, 20 * U);
  EXPECT_FALSE(Touch(body, box));
  body->z = 0;  // on the ground: steps onto it instead
  EXPECT_TRUE(Touch(body, box));
  EXPECT_EQ(tmfloorthing, box);
}

TEST_F(ContactTest, SpectatorsNeverTouch) {
  mobj_t *box = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  mobj_t *body = SpawnPlayer(0, 110 * U, 100 * U, 20 * U);
  players[0].spectator = true;
  EXPECT_TRUE(Touch(body, box));
  EXPECT_TRUE(Touch(box, body));
}

TEST_F(ContactTest, ObjectsThatTakeNoPartPassAndBoxesMustTouch) {
  mobj_t *mover = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  mobj_t *scenery = Spawn(MT_PLAYER, 105 * U, 100 * U, 0);
  scenery->flags = MF_NOGRAVITY;
  EXPECT_TRUE(Touch(mover, scenery));
  EXPECT_EQ(tmfloorthing, nullptr);
  mobj_t *far = Spawn(MT_PLAYER, 132 * U, 100 * U, 0);  // boxes only meet at an edge
  EXPECT_TRUE(Touch(mover, far));
  EXPECT_EQ(tmfloorthing, nullptr);
}

TEST_F(ContactTest, NameProbeFindsPlayersOnly) {
  mobj_t *probe = Spawn(MT_NAMECHECK, 100 * U, 100 * U, 0);
  mobj_t *body = SpawnPlayer(1, 110 * U, 100 * U, 0);
  mobj_t *box = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  seenplayer = nullptr;
  EXPECT_TRUE(Touch(probe, box));
  EXPECT_EQ(seenplayer, nullptr);
  EXPECT_FALSE(Touch(probe, body));
  EXPECT_EQ(seenplayer, &players[1]);
  // Not the player that sent the probe.
  seenplayer = nullptr;
  P_SetTarget(&probe->target, body);
  EXPECT_TRUE(Touch(probe, body));
  EXPECT_EQ(seenplayer, nullptr);
  P_SetTarget(&probe->target, nullptr);
}

TEST_F(ContactTest, ChargingFlierStopsAtWhatItRams) {
  mobj_t *flier = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  flier->flags2 |= MF2_RAMFLY;
  flier->momx = 5 * U;
  flier->momz = U;
  mobj_t *box = Spawn(MT_PLAYER, 110 * U, 100 * U, 0);
  EXPECT_FALSE(Touch(flier, box));
  EXPECT_EQ(flier->momx, 0);
  EXPECT_EQ(flier->momz, 0);
  EXPECT_FALSE(flier->flags2 & MF2_RAMFLY);
  // The rule comes before standing on solid objects: above the box it would
  // have stood on it.
  flier->flags2 |= MF2_RAMFLY;
  flier->z = 30 * U;
  EXPECT_FALSE(Touch(flier, box));
}

TEST_F(ContactTest, MissilesSpareTheirShooterAndItsKind) {
  mobj_t *shooter = Spawn(MT_GARGOYLE, 300 * U, 300 * U, 0);
  mobj_t *missile = Spawn(MT_REDRING, 100 * U, 100 * U, 0);
  P_SetTarget(&missile->target, shooter);
  // Passing the shooter itself.
  P_UnsetThingPosition(missile);
  missile->x = 305 * U;
  missile->y = 300 * U;
  P_SetThingPosition(missile);
  EXPECT_TRUE(Touch(missile, shooter));
  // Another object of the shooter's type stops it.
  mobj_t *kin = Spawn(MT_GARGOYLE, 310 * U, 300 * U, 0);
  EXPECT_FALSE(Touch(missile, kin));
  // A missile passes over what it does not reach.
  missile->z = 100 * U;
  EXPECT_TRUE(Touch(missile, kin));
  // Non-shootable: solid stops, others pass.
  missile->z = 0;
  mobj_t *wall = Spawn(MT_PLAYER, 310 * U, 300 * U, 0);
  P_SetTarget(&missile->target, nullptr);
  wall->flags = MF_SOLID;
  EXPECT_FALSE(Touch(missile, wall));
  wall->flags = MF_SPECIAL;
  EXPECT_TRUE(Touch(missile, wall));
}

TEST_F(ContactTest, PushingHandsOnClampedMomentum) {
  mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, 0);
  mobj_t *crate = Spawn(MT_GARGOYLE, 120 * U, 100 * U, 0);
  body->momx = 10 * U;
  body->momy = -U;
  Touch(body, crate);
  EXPECT_EQ(body->momx, 4 * U);
  EXPECT_EQ(crate->momx, 4 * U);
  EXPECT_EQ(crate->momy, -U);
  EXPECT_EQ(crate->target, body);
  P_SetTarget(&crate->target, nullptr);
}

TEST_F(ContactTest, SlidePushPassesMomentumAcross) {
  mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, 0);
  mobj_t *crate = Spawn(MT_GARGOYLE, 120 * U, 100 * U, 0);
  crate->flags2 |= MF2_SLIDEPUSH;
  body->momx = 10 * U;
  Touch(body, crate);
  EXPECT_EQ(body->momx, 8 * U);
  // Then held to the crate's own top speed.
  EXPECT_EQ(crate->momx, std::min(2 * U, FixedMul(mobjinfo[MT_GARGOYLE].speed, crate->scale)));
  P_SetTarget(&crate->target, nullptr);
}

TEST_F(ContactTest, SpringShellFiresOnlyForALanding) {
  struct Case {
    INT32 z;
    fixed_t momz;
    boolean sprung;
  };
  // Shell top at its height; the band reaches 8 units below it.
  const fixed_t shelltop = mobjinfo[MT_SPRINGSHELL].height;
  const Case cases[] = {
      {shelltop / U + 2, -4 * U, true},   // comes down onto the top
      {shelltop / U - 4, 2 * U, true},    // next position inside the band
      {shelltop / U - 4, -6 * U, false},  // inside the band, leaving it below: passes
      {shelltop / U + 20, -4 * U, false},
  };
  for (const Case &c : cases) {
    mobj_t *shell = Spawn(MT_SPRINGSHELL, 100 * U, 100 * U, 0);
    shell->health = 1;
    mobj_t *body = SpawnPlayer(0, 105 * U, 100 * U, c.z * U);
    body->momz = c.momz;
    Touch(body, shell);
    EXPECT_EQ(tmsprung, c.sprung) << c.z << " " << c.momz;
    P_UnsetThingPosition(shell);
    P_UnsetThingPosition(body);
    sector_list = P_DelSeclist(sector_list);
    EndCheck();
  }
}

TEST_F(ContactTest, SpringLaunchesPlayerUpward) {
  mobj_t *spring = Spawn(MT_YELLOWSPRING, 100 * U, 100 * U, 0);
  mobj_t *body = SpawnPlayer(0, 105 * U, 100 * U, 10 * U);
  Touch(body, spring);
  EXPECT_TRUE(tmsprung);
  EXPECT_EQ(body->z, spring->z + spring->height + 1);
  EXPECT_EQ(body->momz, mobjinfo[MT_YELLOWSPRING].mass);
  EXPECT_TRUE(spring->flags & MF_SOLID);
}

TEST_F(ContactTest, SpringUnderSpectatorDoesNothing) {
  mobj_t *spring = Spawn(MT_YELLOWSPRING, 100 * U, 100 * U, 0);
  mobj_t *body = SpawnPlayer(0, 105 * U, 100 * U, 10 * U);
  players[0].spectator = true;
  const state_t *before = spring->state;
  P_DoSpring(spring, body);
  EXPECT_EQ(body->momz, 0);
  EXPECT_EQ(spring->state, before);
}

TEST_F(ContactTest, CarryingPlayersNeverBlockEachOther) {
  cv_rultapickup.value = 1;
  mobj_t *a = SpawnPlayer(0, 100 * U, 100 * U, 0);
  mobj_t *b = SpawnPlayer(1, 110 * U, 100 * U, 20 * U);
  EXPECT_TRUE(Touch(b, a));
  EXPECT_TRUE(Touch(a, b));
  cv_rultapickup.value = 0;
  EXPECT_FALSE(Touch(b, a));
}

}  // namespace

// ---- Position checks in a crowd

// The crowd tests' own repeatable dice: next(n) is in 0..n-1.
struct CrowdDice {
  UINT32 seed;
  INT32 operator()(INT32 n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<INT32>((seed >> 8) % static_cast<UINT32>(n));
  }
};

class CrowdTest : public ::testing::Test {
 protected:
  StripMap map{0, 0, 512, {{512, 0, 512}}};
  void TearDown() override {
    EndCheck();
    playeringame[0] = false;
    players[0] = player_t{};
  }

  // What a position check does with the objects, the long way: every
  // object of every cell the check covers goes through the contact rules.
  static boolean CheckEveryObject(mobj_t *mo, fixed_t x, fixed_t y) {
    P_SetTarget(&tmthing, mo);
    tmx = x;
    tmy = y;
    P_SetBox(tmbbox, x, y, mo->radius);
    const sector_t *sec = R_PointInSubsector(x, y)->sector;
    tmfloorz = tmdropoffz = sec->floorheight;
    tmceilingz = sec->ceilingheight;
    tmfloorthing = nullptr;
    boolean blockval = true;
    const blockspan_t xs = P_BlockSpanX(WrapSub(tmbbox[BOXLEFT], MAXRADIUS), WrapAdd(tmbbox[BOXRIGHT], MAXRADIUS));
    const blockspan_t ys = P_BlockSpanY(WrapSub(tmbbox[BOXBOTTOM], MAXRADIUS), WrapAdd(tmbbox[BOXTOP], MAXRADIUS));
    for (INT32 bx = xs.first; bx <= xs.last; ++bx)
      for (INT32 by = ys.first; by <= ys.last; ++by)
        if (!P_BlockThingsIterator(bx, by, PIT_CheckThing)) blockval = false;
    return blockval;
  }

  struct Outcome {
    boolean fits;
    fixed_t floorz, ceilingz;
    mobj_t *floorthing;
    boolean sprung;
    bool operator==(const Outcome &) const = default;
  };
  static Outcome Took(boolean fits) { return {fits, tmfloorz, tmceilingz, tmfloorthing, tmsprung}; }

  // Checks the mover at every place of a grid over the crowd both ways and
  // expects the same outcome; returns how many places met some object.
  static INT32 ChecksAgreeOverTheCrowd(mobj_t *mover, const char *what) {
    INT32 met = 0;
    for (INT32 x = 170; x <= 330; x += 8) {
      for (INT32 y = 170; y <= 330; y += 16) {
        const Outcome fast = Took(P_CheckPosition(mover, x * U, y * U));
        const Outcome slow = Took(CheckEveryObject(mover, x * U, y * U));
        EXPECT_EQ(fast, slow) << x << "," << y << what;
        if (fast != slow) return met;
        met += fast.floorthing != nullptr || !fast.fits;
      }
    }
    return met;
  }
};

// A check steps over the objects whose boxes are clear of the mover without
// running the rules on them, and walks each cell from the order kept beside
// its list. Neither may change what the check finds: at every place of a
// crowd of solid objects (some the mover stands on, some above it, most
// clear of it), also after some of the crowd moved without being relinked
// and were then relinked, which leaves each cell's order its list.
TEST_F(CrowdTest, CheckFindsWhatTheRulesFindOnEveryObject) {
  std::vector<mobj_t *> crowd;
  CrowdDice next{7};
  for (INT32 i = 0; i < 120; ++i) {
    mobj_t *mo = Spawn(MT_PLAYER, (150 + next(200)) * U, (150 + next(200)) * U, next(3) * 40 * U);
    mo->flags = MF_SOLID | MF_NOGRAVITY;
    crowd.push_back(mo);
  }
  mobj_t *mover = Spawn(MT_PLAYER, 250 * U, 250 * U, 40 * U);
  mover->flags = MF_SOLID | MF_NOGRAVITY;
  for (const bool shuffled : {false, true}) {
    if (shuffled) {
      // Moved by hand, then relinked: unlinking must find each in the cell
      // it was linked in, not the cell of where it is now. A move without
      // relinking hands the new place to the cell's entry.
      for (size_t i = 0; i < crowd.size(); i += 3) {
        crowd[i]->x = (150 + next(200)) * U;
        crowd[i]->y = (150 + next(200)) * U;
        P_BlockOrderMoved(crowd[i]);
      }
      for (size_t i = 0; i < crowd.size(); i += 6) {
        P_UnsetThingPosition(crowd[i]);
        P_SetThingPosition(crowd[i]);
      }
      ASSERT_TRUE(P_BlockOrderMatchesLinks());
    }
    EXPECT_GT(ChecksAgreeOverTheCrowd(mover, shuffled ? " shuffled" : ""), 0);  // the crowd was in reach
  }
  for (mobj_t *mo : crowd) P_RemoveMobj(mo);
  EXPECT_TRUE(P_BlockOrderMatchesLinks());
}

// An object that grows or shrinks where it stands (a new scale) is met by
// the checks at its new size: its cell's entry follows its radius.
TEST_F(CrowdTest, ObjectsRescaledInPlaceAreMetAtTheirNewSize) {
  std::vector<mobj_t *> crowd;
  CrowdDice next{5};
  for (INT32 i = 0; i < 60; ++i) {
    mobj_t *mo = Spawn(MT_PLAYER, (150 + next(200)) * U, (150 + next(200)) * U, 0);
    mo->flags = MF_SOLID | MF_NOGRAVITY;
    crowd.push_back(mo);
  }
  mobj_t *mover = Spawn(MT_PLAYER, 250 * U, 250 * U, 0);
  mover->flags = MF_SOLID | MF_NOGRAVITY;
  for (size_t i = 0; i < crowd.size(); ++i) P_SetScale(crowd[i], i % 2 ? 3 * FRACUNIT : FRACUNIT / 2);
  ASSERT_TRUE(P_BlockOrderMatchesLinks());
  EXPECT_GT(ChecksAgreeOverTheCrowd(mover, ""), 0);
  for (mobj_t *mo : crowd) P_RemoveMobj(mo);
}

// An object given MF_NOBLOCKMAP by its flags while linked stays in its cell
// (checks meet it where it is now, also after it moved) until it is
// removed, which takes it out: its cell must not keep a freed object.
TEST_F(CrowdTest, ObjectsLeftInTheirCellByTheirFlagsGoWithTheirRemoval) {
  mobj_t *shot = Spawn(MT_PLAYER, 200 * U, 200 * U, 0);
  shot->flags = MF_SOLID | MF_NOGRAVITY;
  mobj_t *mover = Spawn(MT_PLAYER, 300 * U, 300 * U, 0);
  mover->flags = MF_SOLID | MF_NOGRAVITY;
  shot->flags |= MF_NOBLOCKMAP;
  P_UnsetThingPosition(shot);
  shot->x = 240 * U;
  P_SetThingPosition(shot);
  ASSERT_NE(shot->bprev, nullptr);
  EXPECT_TRUE(P_BlockOrderMatchesLinks());
  // Met where it is now (it blocks the mover or holds it up), not where it
  // was linked.
  auto meets = [&](INT32 x, INT32 y) {
    const boolean fits = P_CheckPosition(mover, x * U, y * U);
    return !fits || tmfloorthing == shot;
  };
  EXPECT_TRUE(meets(250, 200));
  EXPECT_FALSE(meets(200, 240));
  EndCheck();
  P_RemoveMobj(shot);
  EXPECT_TRUE(P_BlockOrderMatchesLinks());
  for (INT32 cell = 0; cell < bmapwidth * bmapheight; ++cell)
    for (const mobj_t *mo = blocklinks[cell]; mo; mo = mo->bnext) EXPECT_NE(mo, shot);
}

// A rule may move objects in the middle of a cell's walk: a diagonal spring
// pulls a pushable mover onto itself, relinking it. From there the walk
// must follow the lists as the long way does. The same crowd is set up
// afresh for each check, once for each way, and everything the check
// leaves must agree.
TEST_F(CrowdTest, RelinkingDuringTheWalkEndsAsTheRulesEndIt) {
  struct Seen {
    Outcome outcome;
    fixed_t x, y, z, momz;
    bool operator==(const Seen &) const = default;
  };
  auto run = [](bool everyobject, INT32 x, INT32 y) {
    std::vector<mobj_t *> crowd;
    CrowdDice next{11};
    for (INT32 i = 0; i < 90; ++i) {
      const bool spring = i % 10 == 0;
      mobj_t *mo = Spawn(spring ? MT_YELLOWDIAG : MT_PLAYER, (150 + next(200)) * U, (150 + next(200)) * U, 0);
      if (!spring) mo->flags = MF_SOLID | MF_NOGRAVITY;
      crowd.push_back(mo);
    }
    mobj_t *mover = Spawn(MT_PLAYER, x * U, y * U, 0);
    mover->flags = MF_PUSHABLE | MF_NOGRAVITY;
    crowd.push_back(mover);
    const UINT32 links = blocklinkcount;
    const boolean fits = everyobject ? CheckEveryObject(mover, x * U, y * U) : P_CheckPosition(mover, x * U, y * U);
    const Seen seen{Took(fits), mover->x, mover->y, mover->z, mover->momz};
    const bool relinked = blocklinkcount != links;
    EndCheck();
    EXPECT_TRUE(P_BlockOrderMatchesLinks());
    for (mobj_t *mo : crowd) P_RemoveMobj(mo);
    return std::pair{seen, relinked};
  };
  INT32 relinks = 0;
  for (INT32 x = 170; x <= 330; x += 20) {
    for (INT32 y = 170; y <= 330; y += 20) {
      const auto [fast, relinked] = run(false, x, y);
      const auto [slow, unused] = run(true, x, y);
      ASSERT_EQ(fast, slow) << x << "," << y;
      relinks += relinked;
    }
  }
  EXPECT_GT(relinks, 0);  // some springs did pull the mover
}

// Every object the rules see starts the check over with no spring fired;
// the check must keep that for the objects it steps over: a spring met
// before a clear object of the same cell, the same as the long way.
TEST_F(CrowdTest, SpringThenClearObjectEndsAsTheRulesEndIt) {
  struct Seen {
    boolean fits, sprung;
    fixed_t z, momz;
    bool operator==(const Seen &) const = default;
  };
  auto run = [](bool everyobject) {
    mobj_t *clear = Spawn(MT_PLAYER, 40 * U, 40 * U, 0);  // linked first: passed last
    mobj_t *spring = Spawn(MT_YELLOWSPRING, 100 * U, 100 * U, 0);
    // A pushable crate (not solid): the spring fires for it and lets it pass.
    mobj_t *body = Spawn(MT_PLAYER, 105 * U, 100 * U, 0);
    body->flags = MF_PUSHABLE;
    EXPECT_EQ(spring->bnext, clear);  // one cell: the crate, the spring, the clear one
    const boolean fits = everyobject ? CheckEveryObject(body, body->x, body->y) : P_CheckPosition(body, body->x, body->y);
    const Seen seen{fits, tmsprung, body->z, body->momz};
    EndCheck();
    for (mobj_t *mo : {clear, spring, body}) P_RemoveMobj(mo);
    return seen;
  };
  const Seen fast = run(false);
  const Seen slow = run(true);
  EXPECT_EQ(fast, slow);
  EXPECT_GT(fast.momz, 0);  // the spring did fire
  EXPECT_FALSE(fast.sprung);  // and the clear object after it cleared the flag
}

// A move whose check found the object's box clear of lines links it into
// the sector under its centre without searching the lines again. The lists
// it leaves must be those of the full search: after every move of objects
// walking across strips (boxes in the open, on boundaries, across them),
// relinking in place through the full search changes nothing.
TEST(SectorNodes, MovesClearOfLinesListWhatTheFullSearchLists) {
  StripMap map{0, 0, 256, {{64, 0, 256}, {128, 0, 256}, {192, 8, 256}, {256, 0, 256}}};
  auto sectorsOf = [](const mobj_t *mo) {
    std::vector<const sector_t *> list;
    for (const msecnode_t *node = mo->touching_sectorlist; node; node = node->thingnext) list.push_back(node->sector);
    return list;
  };
  std::vector<mobj_t *> walkers;
  for (INT32 i = 0; i < 6; ++i) {
    mobj_t *mo = Spawn(MT_PLAYER, (20 + 5 * i) * U, (30 + 35 * i) * U, 8 * U);
    mo->flags = MF_SOLID | MF_NOGRAVITY;
    walkers.push_back(mo);
  }
  INT32 open = 0, nearlines = 0;
  for (INT32 step = 0; step < 60; ++step) {
    for (mobj_t *mo : walkers) {
      if (!P_TryMove(mo, mo->x + 3 * U, mo->y, true)) continue;
      (tmnolines ? open : nearlines)++;
      const std::vector<const sector_t *> moved = sectorsOf(mo);
      P_UnsetThingPosition(mo);
      P_SetThingPosition(mo);
      ASSERT_EQ(moved, sectorsOf(mo)) << "step " << step << " at x " << mo->x / U;
      EndCheck();
    }
  }
  EXPECT_GT(open, 0);
  EXPECT_GT(nearlines, 0);
  for (mobj_t *mo : walkers) P_RemoveMobj(mo);
  EndCheck();
}
