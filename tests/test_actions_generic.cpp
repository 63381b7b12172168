// The generic actions that definition authors drive through var1 and var2,
// run on real objects: values that name no object type, state or sound do
// nothing; custom-value arithmetic never divides by zero; actions that run
// other rows' actions stop at a nesting limit; searches, repeats and the
// remote action keep their references balanced.
#include <climits>

#include "action_level.h"
#include "console.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobjthink.h"
#include "p_tick.h"

namespace {

using actlevel::U;
using levelharness::Spawn;

// Rows and a type of the test's own, in the free slots.
constexpr statenum_t S_T0 = S_FIRSTFREESLOT;
constexpr statenum_t S_T1 = static_cast<statenum_t>(S_FIRSTFREESLOT + 1);
constexpr statenum_t S_T2 = static_cast<statenum_t>(S_FIRSTFREESLOT + 2);
constexpr statenum_t S_TREC = static_cast<statenum_t>(S_FIRSTFREESLOT + 3);
constexpr statenum_t S_T3 = static_cast<statenum_t>(S_FIRSTFREESLOT + 4);
constexpr INT32 ROWS = 5;
constexpr mobjtype_t MT_TESTER = MT_FIRSTFREESLOT;

INT32 recorded = 0;
std::vector<std::pair<INT32, INT32>> recordedvars;
void A_TestRecord(mobj_t *) {
  recorded++;
  recordedvars.emplace_back(var1, var2);
}

class Generic : public actlevel::ActionLevel {
 protected:
  void SetUp() override {
    ActionLevel::SetUp();
    if (IsSkipped()) return;
    for (INT32 i = 0; i < ROWS; i++) saved[i] = states[S_T0 + i];
    savedinfo = mobjinfo[MT_TESTER];
    mobjinfo[MT_TESTER] = mobjinfo_t{};
    mobjinfo[MT_TESTER].spawnstate = S_T0;
    mobjinfo[MT_TESTER].spawnhealth = 1;
    mobjinfo[MT_TESTER].radius = 16 * U;
    mobjinfo[MT_TESTER].height = 32 * U;
    mobjinfo[MT_TESTER].flags = MF_NOGRAVITY;
    Row(S_T0, -1, nullptr, 0, 0, S_T0);
    Row(S_TREC, -1, A_TestRecord, 11, 22, S_TREC);
    recorded = 0;
    recordedvars.clear();
  }
  void TearDown() override {
    for (INT32 i = 0; i < ROWS; i++) states[S_T0 + i] = saved[i];
    mobjinfo[MT_TESTER] = savedinfo;
    cv_debug = 0;
    ActionLevel::TearDown();
  }
  static void Row(statenum_t s, INT32 tics, actionf_p1 action, INT32 v1, INT32 v2, statenum_t next) {
    states[s] = state_t{SPR_NULL, 0, tics, action, v1, v2, next};
  }
  mobj_t *Tester(INT32 x = 384, INT32 y = 384) { return Spawn(MT_TESTER, x, y, 64); }

  state_t saved[ROWS]{};
  mobjinfo_t savedinfo{};
};

// ---- Values that name nothing.

TEST_F(Generic, ValuesOutsideTheTablesDoNothing) {
  struct Case {
    const char *what;
    actionf_p1 action;
    INT32 v1, v2;
  } const cases[] = {
      {"spawn: type past the table", A_SpawnObjectAbsolute, (100 << 16) | 100, NUMMOBJTYPES},
      {"spawn: type 65535", A_SpawnObjectAbsolute, (100 << 16) | 100, 65535},
      {"sound -1", A_PlaySound, -1, 1},
      {"sound past the table", A_PlaySound, NUMSFX, 0},
      {"random state, both bad", A_RandomState, -1, NUMSTATES},
      {"random state range, below 0", A_RandomStateRange, -5, -1},
      {"random state range, past the table", A_RandomStateRange, NUMSTATES, NUMSTATES + 9},
      {"health check to a bad state", A_CheckHealth, 1000, NUMSTATES},
      {"custom value check to a bad state", A_CheckCustomValue, INT_MIN, -7},
      {"info state 7", A_InfoState, 7, 0},
      {"info state -1", A_InfoState, -1, 0},
      {"dual action, bad rows", A_DualAction, -1, NUMSTATES},
      {"custom-value action, bad row", A_CusValAction, NUMSTATES, 2},
      {"remote action, bad row", A_RemoteAction, MT_TESTER, NUMSTATES},
      {"missile split, bad type", A_MissileSplit, NUMMOBJTYPES + 1, 10},
      {"find target, bad type", A_FindTarget, -3, 0},
      {"find tracer, bad type", A_FindTracer, NUMMOBJTYPES, 1},
      {"set object state, bad row", A_SetObjectState, NUMSTATES, 0},
      {"repeat to a bad row", A_Repeat, 5, NUMSTATES},
      {"random check, divisor 0", A_CheckRandom, 0, S_TREC},
      {"random check, negative divisor", A_CheckRandom, -4, S_TREC},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    mobj_t *mo = Tester();
    mobj_t *other = Tester(500, 500);
    P_SetTarget(&mo->target, other);
    const size_t count = levelharness::CountObjects();
    const state_t *state = mo->state;
    const INT32 tics = mo->tics;
    Act(c.action, mo, c.v1, c.v2);
    EXPECT_FALSE(P_MobjWasRemoved(mo));
    EXPECT_EQ(mo->state, state);
    EXPECT_EQ(mo->tics, tics);
    EXPECT_EQ(other->state, &states[S_T0]);
    EXPECT_EQ(levelharness::CountObjects(), count);
    EXPECT_EQ(mo->target, other);
    EXPECT_EQ(mo->tracer, nullptr);
    EXPECT_EQ(recorded, 0);
  }
}

TEST_F(Generic, SpawnObjectAbsoluteUnpacksItsHalves) {
  mobj_t *mo = Tester();
  mo->angle = ANGLE_45;
  const INT32 v2 = static_cast<INT32>((static_cast<UINT32>(-16) << 16) | MT_RING);
  Act(A_SpawnObjectAbsolute, mo, (64 << 16) | 32, v2);
  mobj_t *ring = nullptr;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == MT_RING)
      ring = reinterpret_cast<mobj_t *>(th);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->x, 64 * U);
  EXPECT_EQ(ring->y, 32 * U);
  EXPECT_EQ(ring->angle, ANGLE_45);
}

TEST_F(Generic, ChangeAngleClampsTheRandomTurnIntoItsRange) {
  mobj_t *mo = Tester();
  for (INT32 i = 0; i < 8; i++) {
    mo->angle = ANGLE_45;
    Act(A_ChangeAngleRelative, mo, 90, 90);
    EXPECT_EQ(mo->angle, ANGLE_45 + ANGLE_90);
    Act(A_ChangeAngleAbsolute, mo, 10, 20);
    EXPECT_GE(mo->angle, FixedAngle(10 * U));
    EXPECT_LE(mo->angle, FixedAngle(20 * U));
  }
}

// ---- Custom values.

TEST_F(Generic, CustomValueArithmeticNeverDividesByZero) {
  struct Case {
    INT32 cusval, operand, op, expect;
  } const cases[] = {
      {7, 0, 4, 7},            // divide by 0: unchanged
      {7, 0, 3, 7},            // remainder by 0: unchanged
      {-7, 2, 3, -1},          // the remainder keeps the sign of the value
      {-7, 2, 4, -3},          // truncating division
      {INT_MIN, -1, 4, INT_MIN},  // the one quotient that does not fit wraps
      {INT_MIN, -1, 3, 0},
      {INT_MAX, 1, 2, INT_MIN},   // sums wrap
      {INT_MIN, 1, 1, INT_MAX},
      {0x10000, 0x10000, 5, 0},   // products wrap
      {5, 9, 0, 9},               // any other code sets
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cusval << " op" << c.op << " " << c.operand);
    mobj_t *mo = Tester();
    mo->cusval = c.cusval;
    Act(A_SetCustomValue, mo, c.operand, c.op);
    EXPECT_EQ(mo->cusval, c.expect);

    // The memo and the relay use the same arithmetic.
    mo->cusval = c.cusval;
    mo->cvmem = c.operand;
    Act(A_UseCusValMemo, mo, 0, c.op);
    EXPECT_EQ(mo->cusval, c.expect);
    mo->cusval = c.operand;
    mo->cvmem = c.cusval;
    Act(A_UseCusValMemo, mo, 1, c.op);
    EXPECT_EQ(mo->cvmem, c.expect);
  }
}

TEST_F(Generic, RelayWithOperandZeroUsesTheActorsOwnValue) {
  mobj_t *mo = Tester();
  mobj_t *target = Tester(500, 500);
  P_SetTarget(&mo->target, target);
  target->cusval = 40;
  mo->cusval = 0;
  Act(A_RelayCustomValue, mo, 0, 4);  // 40 / (actor's 0): unchanged
  EXPECT_EQ(target->cusval, 40);
  mo->cusval = 8;
  Act(A_RelayCustomValue, mo, 0, 4);
  EXPECT_EQ(target->cusval, 5);
  Act(A_RelayCustomValue, mo, 3, 2);
  EXPECT_EQ(target->cusval, 8);
  Act(A_RelayCustomValue, mo, 1 << 16, 2);  // the tracer, which it has not
  EXPECT_EQ(target->cusval, 8);
}

TEST_F(Generic, CustomValueActionPassesTheChosenParameters) {
  struct Case {
    INT32 mode, v1, v2;
  } const cases[] = {
      {0, 100, 22}, {1, 11, 100}, {2, 100, 200}, {3, 200, 100}, {4, 200, 22}, {5, 11, 200}, {9, 100, 22},
  };
  mobj_t *mo = Tester();
  mo->cusval = 100;
  mo->cvmem = 200;
  for (const Case &c : cases) {
    recordedvars.clear();
    Act(A_CusValAction, mo, S_TREC, c.mode);
    ASSERT_EQ(recordedvars.size(), 1u);
    EXPECT_EQ(recordedvars[0], std::make_pair(c.v1, c.v2)) << "mode " << c.mode;
  }
}

// ---- Actions that run other rows' actions.

TEST_F(Generic, SelfNestingRowsStopAtTheNestingLimit) {
  struct Case {
    const char *what;
    actionf_p1 action;
    INT32 v1, v2;
  } const cases[] = {
      // A dual action whose first row is itself and whose second records.
      {"dual action", A_DualAction, S_T1, S_TREC},
      // A custom-value action running its own row.
      {"custom-value action", A_CusValAction, S_T1, 0},
      // A remote action that finds the actor itself and runs its own row.
      {"remote action", A_RemoteAction, MT_TESTER, S_T1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Row(S_T1, -1, c.action, c.v1, c.v2, S_T1);
    mobj_t *mo = Tester();
    if (c.action == A_CusValAction) mo->cusval = S_T1;  // the row's var1 comes from cusval
    Act(c.action, mo, c.v1, c.v2);
    EXPECT_FALSE(P_MobjWasRemoved(mo));
    EXPECT_LE(recorded, MAXACTIONNESTING);
    if (c.action == A_DualAction) EXPECT_GT(recorded, 0);
    // The count of running actions is back at zero: one plain run works.
    recorded = 0;
    EXPECT_TRUE(P_RunStateAction(mo, S_TREC, 1, 2));
    EXPECT_EQ(recorded, 1);
  }
}

TEST_F(Generic, DualActionRunsBothRowsWithTheirOwnValues) {
  Row(S_T1, -1, A_TestRecord, 5, 6, S_T1);
  mobj_t *mo = Tester();
  Act(A_DualAction, mo, S_T1, S_TREC);
  EXPECT_EQ(recordedvars, (std::vector<std::pair<INT32, INT32>>{{5, 6}, {11, 22}}));
  // A first row that removes the actor skips the second.
  Row(S_T2, -1, A_RemoteDamage, 0, 2, S_T2);
  recordedvars.clear();
  actlevel::Held held(mo);
  Act(A_DualAction, mo, S_T2, S_TREC);
  EXPECT_TRUE(P_MobjWasRemoved(mo));
  EXPECT_TRUE(recordedvars.empty());
}

TEST_F(Generic, RemoteActionRunsOnTheFoundObjectAndGivesTheTargetBack) {
  mobj_t *mo = Tester();
  mobj_t *near = Tester(420, 384);
  mobj_t *far = Tester(700, 700);
  mobj_t *own = Spawn(MT_RING, 100, 100);
  P_SetTarget(&mo->target, own);
  const INT32 ownrefs = own->thinker.references;
  Row(S_T1, -1, A_ChangeColorAbsolute, 0, 9, S_T1);
  // Nearest other than itself? The actor is of the type too, and nearest.
  Act(A_RemoteAction, mo, MT_TESTER, S_T1);
  EXPECT_EQ(mo->color, 9);
  EXPECT_EQ(near->color, 0);
  // var2 names the row; with the farthest wanted (var2 0) nothing else.
  EXPECT_EQ(mo->target, own);
  EXPECT_EQ(own->thinker.references, ownrefs);
  // -2 acts on the tracer.
  P_SetTarget(&mo->tracer, far);
  Act(A_RemoteAction, mo, -2, S_T1);
  EXPECT_EQ(far->color, 9);
  EXPECT_EQ(mo->target, own);
  EXPECT_EQ(own->thinker.references, ownrefs);
  EXPECT_EQ(far->thinker.references, 1);
  // -1 with no target does nothing and leaves the target empty.
  P_SetTarget(&mo->target, nullptr);
  Act(A_RemoteAction, mo, -1, S_T1);
  EXPECT_EQ(mo->target, nullptr);
}

TEST_F(Generic, RemoteActionThatRemovesItsActorLeaksNoReference) {
  // The actor finds itself (nearest of its own type) and the row removes
  // the object it runs on: the actor is gone when the target comes back.
  mobj_t *mo = Tester();
  mobj_t *own = Spawn(MT_RING, 100, 100);
  P_SetTarget(&mo->target, own);
  const INT32 ownrefs = own->thinker.references;
  Row(S_T1, -1, A_RemoteDamage, 0, 2, S_T1);
  {
    actlevel::Held held(mo);
    Act(A_RemoteAction, mo, MT_TESTER, S_T1);
    EXPECT_TRUE(P_MobjWasRemoved(mo));
  }
  Tics(2);  // the removed actor is freed
  EXPECT_EQ(own->thinker.references, ownrefs - 1) << "the removed actor still holds its old target";
}

// ---- Searches and repeats.

TEST_F(Generic, FindTargetFilter) {
  struct Case {
    const char *what;
    mobjtype_t type;
    INT32 health;
    bool found;
  } const cases[] = {
      {"live enemy", MT_BLUECREEPER, 1, true},
      {"dead enemy", MT_BLUECREEPER, 0, false},
      {"non-enemy, no health", MT_RING, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    mobj_t *mo = Tester();
    mobj_t *other = Spawn(c.type, 500, 500);
    other->health = c.health;
    Act(A_FindTarget, mo, c.type, 0);
    EXPECT_EQ(mo->target == other, c.found);
  }
}

TEST_F(Generic, FindTargetNearestFarthestAndTies) {
  mobj_t *mo = Tester();
  mobj_t *a = Spawn(MT_RING, 484, 384);  // 100 east
  mobj_t *b = Spawn(MT_RING, 284, 384);  // 100 west: a tie, later in the ring
  mobj_t *c = Spawn(MT_RING, 384, 700);
  Act(A_FindTarget, mo, MT_RING, 0);
  EXPECT_EQ(mo->target, a);
  Act(A_FindTracer, mo, MT_RING, 1);
  EXPECT_EQ(mo->tracer, c);
  static_cast<void>(b);
  // Players: a spectator or an invisible one is passed over.
  mobj_t *p = AddPlayer(0, 400, 400);
  players[0].pflags |= PF_INVIS;
  Act(A_FindTarget, mo, MT_PLAYER, 0);
  EXPECT_EQ(mo->target, a);
  players[0].pflags &= ~PF_INVIS;
  Act(A_FindTarget, mo, MT_PLAYER, 0);
  EXPECT_EQ(mo->target, p);
}

TEST_F(Generic, RepeatReentersItsRowCountLessOneTimes) {
  // T1 records every entry and repeats itself (count 3); T2 follows it.
  Row(S_T1, 1, A_DualAction, S_TREC, S_T3, S_T2);
  Row(S_T3, 0, A_Repeat, 3, S_T1, S_T3);
  Row(S_T2, 1, nullptr, 0, 0, S_T1);
  mobj_t *mo = Tester();
  P_SetMobjState(mo, S_T1);
  // Entered once and re-entered twice at once; the count is used up.
  EXPECT_EQ(recorded, 3);
  EXPECT_EQ(mo->extravalue2, 0);
  EXPECT_EQ(mo->state, &states[S_T1]);
  Tics(1);
  EXPECT_EQ(mo->state, &states[S_T2]) << "it moves on";
  // The next pass starts a new series of three.
  Tics(1);
  EXPECT_EQ(mo->state, &states[S_T1]);
  EXPECT_EQ(recorded, 6);
}

TEST_F(Generic, InfoStateSkipsTheStateItIsIn) {
  Row(S_T1, 10, A_TestRecord, 0, 0, S_T1);
  mobjinfo[MT_TESTER].deathstate = S_T1;
  mobj_t *mo = Tester();
  Act(A_InfoState, mo, 4);
  EXPECT_EQ(recorded, 1);
  mo->tics = 3;
  Act(A_InfoState, mo, 4);
  EXPECT_EQ(recorded, 1);
  EXPECT_EQ(mo->tics, 3);
}

TEST_F(Generic, SetObjectFlagsRelinksSoBlockmapChangesTakeEffect) {
  mobj_t *mo = Tester();
  mobj_t *probe = Tester(384 + 20, 384);
  probe->flags |= MF_SOLID;
  mo->flags |= MF_SOLID;
  // Solid and in the blockmap: a solid probe over it would stand on it
  // (one unit above its top).
  const fixed_t top = mo->z + mo->height + FRACUNIT;
  P_CheckPosition(probe, mo->x, mo->y);
  EXPECT_EQ(tmfloorz, top);
  P_MapEnd();
  Act(A_SetObjectFlags, mo, MF_NOBLOCKMAP, 2);
  EXPECT_TRUE(mo->flags & MF_NOBLOCKMAP);
  P_CheckPosition(probe, mo->x, mo->y);
  EXPECT_EQ(tmfloorz, 0) << "out of the blockmap, nobody meets it";
  P_MapEnd();
  Act(A_SetObjectFlags, mo, MF_NOBLOCKMAP, 1);
  P_CheckPosition(probe, mo->x, mo->y);
  EXPECT_EQ(tmfloorz, top);
  P_MapEnd();
  // Replacing the flags outright.
  Act(A_SetObjectFlags, mo, MF_NOGRAVITY | MF_NOBLOCKMAP, 0);
  EXPECT_EQ(mo->flags, MF_NOGRAVITY | MF_NOBLOCKMAP);
}

TEST_F(Generic, SpikeRetractLeavesObjectsOutsideTheBlockmapAlone) {
  mobj_t *mo = Tester();
  Act(A_SpikeRetract, mo, 1);
  EXPECT_TRUE(mo->flags & MF_SOLID);
  Act(A_SpikeRetract, mo, 0);
  EXPECT_FALSE(mo->flags & MF_SOLID);
  mo->flags |= MF_NOBLOCKMAP;
  Act(A_SpikeRetract, mo, 1);
  EXPECT_FALSE(mo->flags & MF_SOLID);
}

TEST_F(Generic, SetScaleWithoutAValidScaleOrObjectDoesNothing) {
  mobj_t *mo = Tester();
  struct Case {
    INT32 scale, mode;
    fixed_t expect;
  } const cases[] = {{0, 0, FRACUNIT}, {-5, 0, FRACUNIT}, {2 * FRACUNIT, 1 << 16, FRACUNIT},
                     {2 * FRACUNIT, 2 << 16, FRACUNIT}, {2 * FRACUNIT, 0, 2 * FRACUNIT}};
  for (const Case &c : cases) {
    P_SetScale(mo, FRACUNIT);
    mo->destscale = FRACUNIT;
    Act(A_SetScale, mo, c.scale, c.mode);
    EXPECT_EQ(mo->scale, c.expect);
  }
  // Only the goal, not the size, with the low half set.
  P_SetScale(mo, FRACUNIT);
  Act(A_SetScale, mo, 3 * FRACUNIT, 1);
  EXPECT_EQ(mo->scale, FRACUNIT);
  EXPECT_EQ(mo->destscale, 3 * FRACUNIT);
}

}  // namespace
