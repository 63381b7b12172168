// State actions that only compute on the objects and players they are
// given: custom-value arithmetic with edge values, the power-ups a monitor
// icon hands out and their range checks, angle and colour changes, flag
// modes, fuses and turning toward a walking direction.
#include <gtest/gtest.h>

#include <climits>

#include "d_player.h"
#include "g_game.h"
#include "info.h"
#include "kdf_maincfg.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_mobj.h"

namespace {

// Actions read their two operands from the globals var1 and var2, so both are set before every
// call. The defaults of 0 keep operands of an earlier call from leaking into the next one.
void Act(actionf_p1 action, mobj_t *mo, INT32 v1 = 0, INT32 v2 = 0) {
  var1 = v1;
  var2 = v2;
  action(mo);
}

// An object of the type, not linked anywhere.
mobj_t Object(mobjtype_t type) {
  // The braces zero every field, so target, tracer and player are null and momentum is 0. Only
  // what the actions look up is filled in from the type's info, and a test adds any pointer it
  // needs.
  mobj_t mo{};
  mo.type = type;
  mo.info = &mobjinfo[type];
  mo.health = mo.info->spawnhealth;
  mo.scale = mo.destscale = FRACUNIT;
  mo.state = &states[mo.info->spawnstate];
  return mo;
}

TEST(ActionValues, CustomValueArithmetic) {
  struct Case {
    const char *name;
    // d is the value before, v the operand and op the operation code: 1 subtracts, 2 adds, 3 takes
    // the remainder, 4 divides, 5 multiplies, and anything else simply sets v.
    INT32 d, v, op, expect;
  };
  // The edge rows fix results that plain C++ arithmetic leaves undefined. INT_MAX + 1 wraps to
  // INT_MIN, 65536 * 65536 is 2^32 and keeps only its low 32 bits, which are 0, and a zero divisor
  // leaves d unchanged.
  const Case cases[] = {
      {"subtract", 10, 3, 1, 7},
      {"add", 10, 3, 2, 13},
      {"add wraps", INT_MAX, 1, 2, INT_MIN},
      {"remainder keeps the sign of d", -10, 3, 3, -1},
      {"remainder by 0 keeps d", 10, 0, 3, 10},
      {"divide truncates", -7, 2, 4, -3},
      {"divide by 0 keeps d", 10, 0, 4, 10},
      {"most negative by -1", INT_MIN, -1, 4, INT_MIN},
      {"most negative remainder by -1", INT_MIN, -1, 3, 0},
      {"multiply wraps", 65536, 65536, 5, 0},
      {"code 0 sets", 5, 9, 0, 9},
      {"unknown code sets", 5, -9, 42, -9},
  };
  mobj_t mo = Object(MT_RING);
  for (const Case &c : cases) {
    mo.cusval = c.d;
    Act(A_SetCustomValue, &mo, c.v, c.op);
    EXPECT_EQ(mo.cusval, c.expect) << c.name;

    // The memo works the same way.
    mo.cvmem = c.d;
    // The roles change here: the custom value becomes the operand, and the memo holds the number
    // that is worked on.
    mo.cusval = c.v;
    Act(A_UseCusValMemo, &mo, 1, c.op);
    EXPECT_EQ(mo.cvmem, c.expect) << c.name << " (memo)";
  }
}

TEST(ActionValues, RelayCustomValueReachesTheChosenObject) {
  mobj_t mo = Object(MT_RING), target = Object(MT_RING), tracer = Object(MT_RING);
  mo.target = &target;
  mo.tracer = &tracer;
  mo.cusval = 7;
  Act(A_RelayCustomValue, &mo, 0, 2);  // operand 0: the actor's own value
  EXPECT_EQ(target.cusval, 7);
  tracer.cusval = 4;
  // The upper half of the first operand picks the receiver, 0 for the target and 1 for the tracer,
  // and the lower half is the value. Code 5 multiplies, so the tracer goes from 4 to 4 * 3 = 12.
  Act(A_RelayCustomValue, &mo, (1 << 16) | 3, 5);
  EXPECT_EQ(tracer.cusval, 12);
  mo.target = nullptr;
  Act(A_RelayCustomValue, &mo, 0, 2);  // no object: nothing
  EXPECT_EQ(target.cusval, 7);
}

// The icon a broken monitor released for player 0.
struct IconFixture : ::testing::Test {
  void SetUp() override {
    // players is global, so the record is cleared before each test and every power starts at 0.
    players[0] = player_t{};
    body = Object(MT_PLAYER);
    body.player = &players[0];
    players[0].mo = &body;
    icon = Object(MT_RINGICO);
    // The actions reward the player behind the icon's target, which is why body and player record
    // point at each other.
    icon.target = &body;
  }
  mobj_t body{}, icon{};
};

TEST_F(IconFixture, ShieldRule) {
  struct Case {
    const char *name;
    actionf_p1 action;
    UINT16 before, after;
  };
  // A new shield replaces the old kind together with its extra hits, while SH_STACK is carried
  // over. For example, SH_FORCE | 1 becomes plain SH_BOMB, but SH_JUMP | SH_STACK becomes
  // SH_ATTRACT | SH_STACK.
  const Case cases[] = {
      {"new jump shield", A_JumpShield, SH_NONE, SH_JUMP},
      {"stack bit survives a change", A_RingShield, SH_JUMP | SH_STACK, SH_ATTRACT | SH_STACK},
      {"same kind stays", A_RingShield, SH_ATTRACT, SH_ATTRACT},
      {"force shield is replaced", A_BombShield, SH_FORCE | 1, SH_BOMB},
      {"pity", A_PityShield, SH_BOMB, SH_PITY},
      {"elemental", A_WaterShield, SH_STACK, SH_ELEMENTAL | SH_STACK},
      {"force refilled to one extra hit", A_ForceShield, SH_FORCE, SH_FORCE | 1},
      {"force keeps the stack bit", A_ForceShield, SH_JUMP | SH_STACK, SH_STACK | SH_FORCE | 1},
  };
  for (const Case &c : cases) {
    players[0].powers[pw_shield] = c.before;
    Act(c.action, &icon);
    EXPECT_EQ(players[0].powers[pw_shield], c.after) << c.name;
  }
}

TEST_F(IconFixture, WaterShieldEndsTheDrowningCountdown) {
  players[0].powers[pw_underwater] = 400;
  players[0].powers[pw_spacetime] = 2;
  Act(A_WaterShield, &icon);
  EXPECT_EQ(players[0].powers[pw_underwater], 0);
  EXPECT_EQ(players[0].powers[pw_spacetime], 0);
}

TEST_F(IconFixture, CustomPowerRange) {
  struct Case {
    INT32 power, value;
    boolean changes;
  };
  // Slots 0 to 22 are accepted and anything outside is ignored. Powers are 16 bits wide, so 70000
  // is stored as 70000 - 65536 = 4464.
  const Case cases[] = {
      {-1, 9, false}, {INT_MIN, 9, false}, {23, 9, false}, {24, 9, false},
      {22, 9, true},  {0, 70000, true},    {pw_shield, SH_PITY, true},
  };
  for (const Case &c : cases) {
    // The player is not reset between rows, so a rejected call is compared with this copy, slot by
    // slot, to catch a write that lands in another power.
    const player_t before = players[0];
    Act(A_CustomPower, &icon, c.power, c.value);
    if (c.changes) {
      EXPECT_EQ(players[0].powers[c.power], static_cast<UINT16>(c.value)) << c.power;
    } else {
      for (INT32 i = 0; i < NUMPOWERS; i++) EXPECT_EQ(players[0].powers[i], before.powers[i]) << c.power;
    }
  }
}

TEST_F(IconFixture, NoPlayerNoPowerUp) {
  // A valid object without a player behind it; the null target is tried separately below.
  mobj_t stranger = Object(MT_BLUECREEPER);
  icon.target = &stranger;
  Act(A_CustomPower, &icon, pw_sneakers, 5);
  Act(A_Invincibility, &icon);
  icon.target = nullptr;
  Act(A_RingShield, &icon);
  EXPECT_EQ(players[0].powers[pw_sneakers], 0);
  EXPECT_EQ(players[0].powers[pw_invulnerability], 0);
  EXPECT_EQ(players[0].powers[pw_shield], 0);
}

TEST_F(IconFixture, GiveWeaponRange) {
  // Accepted values are 0 to 63. One above and one below must leave the weapons empty.
  Act(A_GiveWeapon, &icon, 64);
  Act(A_GiveWeapon, &icon, -1);
  EXPECT_EQ(players[0].ringweapons, 0);
  Act(A_GiveWeapon, &icon, RW_BOUNCE);
  // Weapons add up: the second call keeps the bit set by the first.
  Act(A_GiveWeapon, &icon, RW_RAIL);
  EXPECT_EQ(players[0].ringweapons, RW_BOUNCE | RW_RAIL);
  Act(A_GiveWeapon, &icon, 63);
  EXPECT_EQ(players[0].ringweapons, 63);
}

TEST_F(IconFixture, TimedPowerUps) {
  Act(A_Invincibility, &icon);
  Act(A_SuperSneakers, &icon);
  Act(A_GravityBox, &icon);
  // The values are exact because no tic runs here that could count them down.
  EXPECT_EQ(players[0].powers[pw_invulnerability], invulntics + 1);
  EXPECT_EQ(players[0].powers[pw_sneakers], sneakertics + 1);
  // This duration comes from the type info of the icon itself, not from a global constant like the
  // two above.
  EXPECT_EQ(players[0].powers[pw_gravityboots], icon.info->reactiontime + 1);
}

TEST(ActionValues, AngleRangeOfOneValueIsExact) {
  mobj_t mo = Object(MT_RING);
  P_SetRandSeed(99);
  for (INT32 i = 0; i < 20; i++) {
    // Reset on every pass, since the relative change adds to the current angle. The absolute
    // change that follows must ignore the 90 degrees left behind.
    mo.angle = 0;
    Act(A_ChangeAngleRelative, &mo, 90, 90);
    EXPECT_EQ(mo.angle, FixedAngle(90 * FRACUNIT));
    Act(A_ChangeAngleAbsolute, &mo, 45, 45);
    EXPECT_EQ(mo.angle, FixedAngle(45 * FRACUNIT));
  }
}

TEST(ActionValues, ColoursWrapAndCopy) {
  mobj_t mo = Object(MT_RING), target = Object(MT_RING);
  // Colours are 8 bits wide: 250 + 10 = 260 wraps to 4. Adding the target's 9 later gives 13, and
  // the absolute 300 is stored as 44.
  mo.color = 250;
  Act(A_ChangeColorRelative, &mo, 0, 10);
  EXPECT_EQ(mo.color, 4);
  Act(A_ChangeColorRelative, &mo, 1, 0);  // no target: nothing
  EXPECT_EQ(mo.color, 4);
  target.color = 9;
  mo.target = &target;
  Act(A_ChangeColorRelative, &mo, 1, 0);
  EXPECT_EQ(mo.color, 13);
  Act(A_ChangeColorAbsolute, &mo, 1, 0);
  EXPECT_EQ(mo.color, 9);
  Act(A_ChangeColorAbsolute, &mo, 0, 300);
  EXPECT_EQ(mo.color, 300 & 255);
}

TEST(ActionValues, FlagModesAddRemoveReplace) {
  struct Case {
    // Mode 2 adds the bits and mode 1 removes them; any other mode, negative ones included,
    // replaces the whole field.
    INT32 start, bits, mode, expect;
  };
  const Case cases[] = {
      {MF2_DONTDRAW, MF2_FIRING, 2, MF2_DONTDRAW | MF2_FIRING},
      {MF2_DONTDRAW | MF2_FIRING, MF2_FIRING, 1, MF2_DONTDRAW},
      {MF2_DONTDRAW, MF2_FIRING, 0, MF2_FIRING},
      {MF2_DONTDRAW, MF2_FIRING, -1, MF2_FIRING},
  };
  mobj_t mo = Object(MT_RING);
  for (const Case &c : cases) {
    mo.flags2 = c.start;
    Act(A_SetObjectFlags2, &mo, c.bits, c.mode);
    EXPECT_EQ(mo.flags2, c.expect) << c.mode;
  }
}

TEST(ActionValues, MotionActions) {
  mobj_t mo = Object(MT_RING);
  mo.momx = INT_MIN;
  mo.momy = 5;
  mo.momz = 6;
  Act(A_KnockBack, &mo, 0, 0);  // no target: nothing
  EXPECT_EQ(mo.momy, 5);
  // The action only needs some target to be present, so the object can serve as its own.
  mo.target = &mo;
  Act(A_KnockBack, &mo, 0, 0);
  EXPECT_EQ(mo.momx, INT_MIN);  // negating the most negative value wraps
  EXPECT_EQ(mo.momy, -5);
  // With 1 as first operand only the horizontal motion stops and momz keeps its 6; with 0 the
  // vertical part stops too.
  Act(A_ForceStop, &mo, 1, 0);
  EXPECT_EQ(mo.momx, 0);
  EXPECT_EQ(mo.momz, 6);
  Act(A_ForceStop, &mo, 0, 0);
  EXPECT_EQ(mo.momz, 0);
}

TEST(ActionValues, FlameJetToggles) {
  mobj_t mo = Object(MT_RING);
  // The two durations are chosen to differ: movecount is how long the jet fires and threshold how
  // long it pauses, so mixing them up would show in tics.
  mo.threshold = 30;
  mo.movecount = 40;
  Act(A_ToggleFlameJet, &mo);
  EXPECT_TRUE(mo.flags2 & MF2_FIRING);
  EXPECT_EQ(mo.tics, 40);
  Act(A_ToggleFlameJet, &mo);
  EXPECT_FALSE(mo.flags2 & MF2_FIRING);
  EXPECT_EQ(mo.tics, 30);
}

TEST(ActionValues, FuseModes) {
  struct Case {
    // Mode 0 sets the fuse only if none is running, so 10 stays 10. Mode 2 leaves the smaller of
    // the two numbers, and modes 1 and 7 overwrite.
    INT32 fuse, value, mode, expect;
  };
  const Case cases[] = {
      {0, 30, 0, 30}, {10, 30, 0, 10}, {10, 30, 1, 30}, {10, 30, 2, 10}, {0, 30, 2, 0}, {10, 30, 7, 30},
  };
  for (const Case &c : cases) {
    mobj_t mo = Object(MT_RING);
    mo.fuse = c.fuse;
    // The mode travels in the upper 16 bits of the second operand.
    Act(A_SetFuse, &mo, c.value, c.mode << 16);
    EXPECT_EQ(mo.fuse, c.expect) << c.mode;
  }
}

TEST(ActionValues, ChaserTurnsAnEighthTowardItsDirection) {
  struct Case {
    angle_t from;
    INT32 movedir;
    angle_t expect;
  };
  // One call turns by at most 45 degrees, so facing 90 with east as the goal ends at 45 and not at
  // 0. Angles are unsigned and wrap, so turning from 0 toward the southeast gives 0 - ANGLE_45,
  // which is 315 degrees.
  const Case cases[] = {
      {0, DI_NORTH, ANGLE_45},
      {ANGLE_90, DI_EAST, ANGLE_45},
      {ANGLE_45 + 5, DI_NORTHEAST, ANGLE_45},  // snapped to an eighth first
      {0, DI_SOUTHEAST, 0u - ANGLE_45},
      {ANGLE_90, DI_NODIR, ANGLE_90},
  };
  for (const Case &c : cases) {
    mobj_t actor{};
    actor.angle = c.from;
    actor.movedir = c.movedir;
    P_TurnTowardMoveDir(&actor);
    EXPECT_EQ(actor.angle, c.expect) << c.movedir;
  }
}

}  // namespace
