// The map object core: spawning, removal and the deferred free, the state
// machine with its cycle guard, the respawn queue, deferred spawn actions and
// the references the geometry code holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "level_harness.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_state.h"
#include "s_sound.h"

namespace {

using levelharness::Spawn;

// A test object type with a few states of its own, in the free slots.
constexpr mobjtype_t MT_TESTER = MT_FIRSTFREESLOT;
// These four states must stay consecutive from S_TA on: the fixture saves and restores them by
// offset, so a fifth one needs larger loops and a larger savedstates.
constexpr statenum_t S_TA = S_FIRSTFREESLOT;
constexpr statenum_t S_TB = static_cast<statenum_t>(S_FIRSTFREESLOT + 1);
constexpr statenum_t S_TC = static_cast<statenum_t>(S_FIRSTFREESLOT + 2);
constexpr statenum_t S_TD = static_cast<statenum_t>(S_FIRSTFREESLOT + 3);

std::vector<INT32> entered;  // var1 of every action call, in order
// States that A_RecordAndJump still has to jump to, taken from the back; once it is empty the
// action only records.
std::vector<statenum_t> nested;

// var1 is a global that holds the parameter of the state being run, so the recorded numbers tell
// which states ran their action.
void A_Record(mobj_t *) { entered.push_back(var1); }
// Records, then changes the object's state from inside the action.
void A_RecordAndJump(mobj_t *mo) {
  // Recording comes before the jump, because the nested change runs further actions that append to
  // the same list.
  entered.push_back(var1);
  if (!nested.empty()) {
    const statenum_t to = nested.back();
    // Taken off before the jump, since the nested chain may come back to this very action and
    // would otherwise jump again.
    nested.pop_back();
    P_SetMobjState(mo, to);
  }
}
void A_RemoveSelf(mobj_t *mo) { P_RemoveMobj(mo); }

// Tics of -1 make a state last for ever, and 0 passes on to the next state within the same call.
void SetState(statenum_t s, INT32 tics, actionf_p1 action, INT32 v1, statenum_t next) {
  states[s] = state_t{SPR_NULL, 0, tics, action, v1, 0, next};
}

class MobjCore : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // A skip in the base class does not end this function by itself, so it has to return before
    // touching the tables.
    if (IsSkipped()) return;
    savedinfo = mobjinfo[MT_TESTER];
    for (INT32 i = 0; i < 4; i++) savedstates[i] = states[S_TA + i];
    mobjinfo[MT_TESTER] = mobjinfo_t{};
    mobjinfo[MT_TESTER].spawnstate = S_TD;
    mobjinfo[MT_TESTER].spawnhealth = 1;
    mobjinfo[MT_TESTER].radius = 16 * FRACUNIT;
    mobjinfo[MT_TESTER].height = 32 * FRACUNIT;
    // Without gravity an object stays at the height where a test puts it.
    mobjinfo[MT_TESTER].flags = MF_NOGRAVITY;
    // The default state has no action and never runs out, so an object changes state only when a
    // test makes it.
    SetState(S_TD, -1, nullptr, 0, S_TD);
    // Both lists are globals and would carry entries over from the test before.
    entered.clear();
    nested.clear();
  }
  void TearDown() override {
    mobjinfo[MT_TESTER] = savedinfo;
    for (INT32 i = 0; i < 4; i++) states[S_TA + i] = savedstates[i];
    // Some tests set these globals; resetting them here also covers a test that a failed assertion
    // ended early.
    maptol = 0;
    levelloading = false;
  }
  mobjinfo_t savedinfo{};
  state_t savedstates[4]{};
};

// Takes a plain function pointer, so the lambdas passed in cannot capture anything; the object
// travels as an argument instead.
std::string Captured(void (*run)(mobj_t *), mobj_t *mo) {
  return consolecapture::CaptureStderr([&] { run(mo); });
}

size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  // The search goes on one character after each hit, so overlapping hits count too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// ---- Spawning

TEST_F(MobjCore, SpawnPlacesTheObjectAndGivesItsDefaults) {
  struct Case {
    const char *name;
    // ONFLOORZ and ONCEILINGZ are special values rather than heights. The ceiling one gives 384 -
    // 32 = 352, so that the top touches; the floor one also sets MFE_ONGROUND, which a plain
    // height of 0 does not.
    fixed_t z;
    fixed_t wantz;
    bool onground;
  };
  // The field's floor is 0 and its ceiling 384; the tester is 32 high.
  const Case cases[] = {
      {"on the floor", ONFLOORZ, 0, true},
      {"explicit floor height", 0, 0, false},
      {"hanging from the ceiling", ONCEILINGZ, 352 * FRACUNIT, false},
      {"in mid-air", 100 * FRACUNIT, 100 * FRACUNIT, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mobj_t *mo = levelharness::SpawnFixed(MT_TESTER, 384 * FRACUNIT, 384 * FRACUNIT, c.z);
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(mo->z, c.wantz);
    EXPECT_EQ((mo->eflags & MFE_ONGROUND) != 0, c.onground);
    EXPECT_EQ(mo->floorz, 0);
    EXPECT_EQ(mo->ceilingz, 384 * FRACUNIT);
    EXPECT_EQ(mo->friction, 0xE800);
    EXPECT_EQ(mo->movefactor, 0x800);
    EXPECT_EQ(mo->scale, FRACUNIT);
    EXPECT_EQ(mo->destscale, FRACUNIT);
    // This is a twelfth of FRACUNIT, rounded down: 65536 / 12 gives 5461, or 0x1555.
    EXPECT_EQ(mo->scalespeed, 0x1555);
    EXPECT_EQ(mo->lastlook, -1);
    EXPECT_EQ(mo->watertop, INT32_MAX);
    EXPECT_EQ(mo->state, &states[S_TD]);
    EXPECT_EQ(mo->thinker.function, P_MobjThinker);
    EXPECT_NE(mo->subsector, nullptr);
  }
}

TEST_F(MobjCore, ShrinkingLevelsHalveTheTargetScaleExceptForTheBlackMorvax) {
  // Has to be set before the spawn, where the target scale is chosen.
  maptol = TOL_RFT3;
  mobj_t *mo = Spawn(MT_TESTER, 384, 384);
  ASSERT_NE(mo, nullptr);
  EXPECT_EQ(mo->scale, FRACUNIT);
  EXPECT_EQ(mo->destscale, FRACUNIT / 2);
  levelharness::RunTics(1);
  // Only the target is halved at the spawn; the scale itself moves towards it by one scalespeed
  // per tic, and the height follows.
  EXPECT_EQ(mo->scale, FRACUNIT - 0x1555);
  EXPECT_EQ(mo->height, FixedMul(32 * FRACUNIT, FRACUNIT - 0x1555));
  // The way down is 32768 in steps of 5461, so the seventh step arrives. That step is cut short to
  // land exactly on half, and further tics change nothing.
  levelharness::RunTics(10);
  EXPECT_EQ(mo->scale, FRACUNIT / 2);

  mobj_t *boss = Spawn(MT_BLACKMORVAX, 384, 200);
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(boss->destscale, FRACUNIT);
}

TEST_F(MobjCore, BadTypesAndSpawnStatesGiveNoObject) {
  // NUMMOBJTYPES is the first index past the table and -3 lies before it, so both ends of the
  // range are covered.
  EXPECT_EQ(levelharness::SpawnFixed(static_cast<mobjtype_t>(NUMMOBJTYPES), 0, 0, 0), nullptr);
  EXPECT_EQ(levelharness::SpawnFixed(static_cast<mobjtype_t>(-3), 0, 0, 0), nullptr);
  // Here the type is valid but its first state is not, and that must also stop the spawn before
  // the state table is read.
  mobjinfo[MT_TESTER].spawnstate = NUMSTATES + 10;
  EXPECT_EQ(Spawn(MT_TESTER, 384, 384), nullptr);
}

TEST_F(MobjCore, ASpawnActionThatRemovesItsObjectGivesNull) {
  SetState(S_TA, -1, A_RemoveSelf, 0, S_TA);
  mobjinfo[MT_TESTER].spawnstate = S_TA;
  // With this flag the action of the first state runs during the spawn, so the object is already
  // removed when the spawn ends; the caller must get null and not a dead object.
  mobjinfo[MT_TESTER].flags |= MF_RUNSPAWNFUNC;
  EXPECT_EQ(Spawn(MT_TESTER, 384, 384), nullptr);
  // Without the flag the spawn action does not run at creation.
  mobjinfo[MT_TESTER].flags &= ~MF_RUNSPAWNFUNC;
  EXPECT_NE(Spawn(MT_TESTER, 384, 384), nullptr);
}

TEST_F(MobjCore, TheLargeNapalmBombTakesItsFuseAndNoHelper) {
  // The map may already hold such objects, so only the difference counts.
  const size_t helpers = levelharness::CountObjects(MT_BLACKMORVAX_HELPER);
  mobj_t *bomb = Spawn(MT_DREADNOUGHT_NAPALM_BOMB_LARGE, 384, 384, 100);
  ASSERT_NE(bomb, nullptr);
  EXPECT_EQ(bomb->fuse, mobjinfo[MT_DREADNOUGHT_NAPALM_BOMB_LARGE].mass);
  EXPECT_EQ(levelharness::CountObjects(MT_BLACKMORVAX_HELPER), helpers);
  EXPECT_EQ(bomb->thinker.references, 0);
}

TEST_F(MobjCore, ChildrenThatPointAtTheirParentKeepTheirReferences) {
  mobj_t *guard = Spawn(MT_SHIELDGUARD, 384, 384);
  ASSERT_NE(guard, nullptr);
  // Asserted because the lines below read through this pointer.
  ASSERT_NE(guard->tracer, nullptr);
  EXPECT_EQ(guard->tracer->type, MT_GUARDSHIELD);
  EXPECT_EQ(guard->tracer->target, guard);
  EXPECT_EQ(guard->thinker.references, 1);  // the shield's target
  // Guard and shield point at each other, one through tracer and one through target, so each holds
  // exactly one counted reference.
  EXPECT_EQ(guard->tracer->thinker.references, 1);

  mobj_t *boss = Spawn(MT_BLACKMORVAX, 384, 200);
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(boss->thinker.references, 1);  // its helper's target
}

TEST_F(MobjCore, RingsCountTowardsTheMapTotal) {
  const INT32 before = nummaprings;
  Spawn(MT_RING, 384, 384);
  Spawn(MT_COIN, 400, 384);
  Spawn(MT_FLINGRING, 420, 384);
  // Ring and coin count, the flung ring does not. Comparing with the earlier total leaves the
  // map's own rings out.
  EXPECT_EQ(nummaprings, before + 2);
}

// ---- Removal

TEST_F(MobjCore, RemovedObjectsStayReadableWhileReferencedAndAreFreedAfter) {
  mobj_t *victim = Spawn(MT_TESTER, 384, 384);
  mobj_t *holder = Spawn(MT_TESTER, 200, 200);
  ASSERT_TRUE(victim && holder);
  // P_SetTarget counts the reference, which a plain assignment would not, and that count keeps the
  // removed object's memory alive.
  P_SetTarget(&holder->target, victim);
  P_RemoveMobj(victim);
  EXPECT_TRUE(P_MobjWasRemoved(victim));
  EXPECT_EQ(victim->state, nullptr);
  EXPECT_TRUE(victim->flags & MF_NOSECTOR);
  P_RemoveMobj(victim);  // a second removal does nothing
  levelharness::RunTics(1);
  // The holder's thinker dropped its removed target and the ring freed it.
  EXPECT_EQ(holder->target, nullptr);
  levelharness::RunTics(1);
  // The ring runs in a circle back to thinkercap. The victim may be freed by now, so only its
  // address is compared and nothing in it is read.
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) EXPECT_NE(th, &victim->thinker);
}

// Every channel that sounds from a removed object lets go of it: the frame
// update reads a channel's origin to place the sound.
TEST_F(MobjCore, RemovalStopsEverySoundOfTheObject) {
  mobj_t *mo = Spawn(MT_TESTER, 384, 384);
  mobj_t *other = Spawn(MT_TESTER, 200, 200);
  ASSERT_TRUE(mo && other);
  channel_t *const savedchannels = channels;
  const INT32 savedcount = numofchannels;
  // The object owns the first and last channel with another object's in between, so stopping after
  // the first match would leave the last one playing.
  channel_t fake[3] = {{&S_sfx[sfx_pop], mo, -1}, {&S_sfx[sfx_jolt], other, -1}, {&S_sfx[sfx_itemup], mo, -1}};
  channels = fake;
  numofchannels = 3;
  P_RemoveMobj(mo);
  EXPECT_FALSE(S_OriginPlaying(mo));
  // An empty sfxinfo marks the channel as free.
  EXPECT_EQ(fake[0].sfxinfo, nullptr);
  EXPECT_EQ(fake[2].sfxinfo, nullptr);
  EXPECT_EQ(fake[1].origin, other);  // another object's sound plays on
  // The fake table lives on this function's stack, so the global pointer has to leave it before
  // the test ends.
  channels = savedchannels;
  numofchannels = savedcount;
}

TEST_F(MobjCore, ANoThinkObjectRemovedWhileReferencedWaitsInTheRing) {
  mobjinfo[MT_TESTER].flags |= MF_NOTHINK;
  mobj_t *lone = Spawn(MT_TESTER, 384, 384);
  // A ring acts as the holder because the tester type no longer thinks.
  mobj_t *holder = Spawn(MT_RING, 200, 200);
  ASSERT_TRUE(lone && holder);
  // Such an object never joins the thinker ring, so its links are empty.
  EXPECT_EQ(lone->thinker.prev, nullptr);
  P_SetTarget(&holder->tracer, lone);
  P_RemoveMobj(lone);
  // Removal links it in after all: the ring is what frees removed objects once their last
  // reference is gone.
  EXPECT_NE(lone->thinker.prev, nullptr);
  EXPECT_EQ(lone->thinker.references, 1);
  EXPECT_EQ(lone->tics, states[S_TD].tics);  // memory still valid
  // Gives up the last reference, so the next tic may free the object.
  P_SetTarget(&holder->tracer, nullptr);
  levelharness::RunTics(1);
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) EXPECT_NE(th, &lone->thinker);
}

TEST_F(MobjCore, TheRespawnQueueTakesMapRingsOnlyAndDropsItsOldestWhenFull) {
  // Static, because the queue keeps the address and not a copy.
  static mapthing_t point{};
  struct Case {
    const char *name;
    mobjtype_t type;
    bool spawnpoint;
    INT32 flags2;
    bool queued;
  };
  const Case cases[] = {
      {"map ring", MT_RING, true, 0, true},
      {"ring made in play", MT_RING, false, 0, false},
      {"ring that must not respawn", MT_RING, true, MF2_DONTRESPAWN, false},
      {"team ring", MT_BLUETEAMRING, true, 0, true},
      {"not an item", MT_TESTER, true, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the queue for each case makes slot 0 the place where an entry would land.
    iquehead = iquetail = 0;
    mobj_t *mo = Spawn(c.type, 384, 384);
    ASSERT_NE(mo, nullptr);
    if (c.spawnpoint) mo->spawnpoint = &point;
    mo->flags2 |= c.flags2;
    P_RemoveMobj(mo);
    EXPECT_EQ(iquehead, c.queued ? 1u : 0u);
    if (c.queued) EXPECT_EQ(itemrespawnque[0], &point);
  }

  iquehead = iquetail = 0;
  static mapthing_t points[ITEMQUESIZE];
  for (INT32 i = 0; i < ITEMQUESIZE; i++) {
    mobj_t *mo = Spawn(MT_RING, 384, 384);
    mo->spawnpoint = &points[i];
    P_RemoveMobj(mo);
  }
  // Equal head and tail mean an empty queue, so it holds one entry less than its size. The last
  // removal pushes the tail on and drops points[0]. The mask handles the wrap and relies on a size
  // that is a power of two.
  EXPECT_EQ((iquehead - iquetail) & (ITEMQUESIZE - 1), static_cast<size_t>(ITEMQUESIZE - 1));
  EXPECT_EQ(itemrespawnque[iquetail], &points[1]);
}

// ---- The state machine

TEST_F(MobjCore, ZeroTicChainsRunEachActionOnceAndStopWhereTimeIsSpent) {
  SetState(S_TA, 0, A_Record, 1, S_TB);
  SetState(S_TB, 0, A_Record, 2, S_TC);
  // The only state with time to spend, so the chain stops here. Its next state leads back to A,
  // which closes a loop that takes 5 tics per round and is therefore harmless.
  SetState(S_TC, 5, A_Record, 3, S_TA);
  mobj_t *mo = Spawn(MT_TESTER, 384, 384);
  ASSERT_TRUE(P_SetMobjState(mo, S_TA));
  EXPECT_EQ(entered, (std::vector<INT32>{1, 2, 3}));
  EXPECT_EQ(mo->state, &states[S_TC]);
  EXPECT_EQ(mo->tics, 5);

  // Five tics later the chain runs again from A: no cycle is reported.
  entered.clear();
  // The fifth tic uses up C, and the chain passes A and B and enters C again within that same tic.
  const std::string out = consolecapture::CaptureStderr([&] { levelharness::RunTics(5); });
  EXPECT_EQ(Count(out, "State cycle detected"), 0u);
  EXPECT_EQ(entered, (std::vector<INT32>{1, 2, 3}));
}

TEST_F(MobjCore, AClosedZeroTicLoopWarnsOnceAndLeavesTheObjectInTheLastState) {
  SetState(S_TA, 0, A_Record, 1, S_TB);
  SetState(S_TB, 0, A_Record, 2, S_TA);
  mobj_t *mo = Spawn(MT_TESTER, 384, 384);
  const std::string out = Captured([](mobj_t *m) { P_SetMobjState(m, S_TA); }, mo);
  EXPECT_EQ(Count(out, "State cycle detected, exiting.\n"), 1u);
  // A and B run once each. The return to A is what gets noticed, so it is not entered a second
  // time and the object stays in B with 0 tics.
  EXPECT_EQ(entered, (std::vector<INT32>{1, 2}));
  EXPECT_EQ(mo->state, &states[S_TB]);
  EXPECT_EQ(mo->tics, 0);

  // The table was cleaned: a fresh chain through the same states is fine.
  SetState(S_TB, 3, A_Record, 2, S_TA);
  entered.clear();
  const std::string again = Captured([](mobj_t *m) { P_SetMobjState(m, S_TA); }, mo);
  EXPECT_EQ(Count(again, "State cycle"), 0u);
  EXPECT_EQ(entered, (std::vector<INT32>{1, 2}));
}

TEST_F(MobjCore, AnActionThatChangesStateUsesItsOwnCycleTable) {
  // A jumps to C from inside its action; the outer chain still follows A's
  // own next state B, which stops it.
  SetState(S_TA, 0, A_RecordAndJump, 1, S_TB);
  SetState(S_TB, 4, A_Record, 2, S_TB);
  SetState(S_TC, 0, A_Record, 3, S_TA);
  // One entry means one jump: A goes to C the first time it runs and only records the second time.
  nested = {S_TC};
  mobj_t *mo = Spawn(MT_TESTER, 384, 384);
  // Inner call: C (0 tics) -> A (its action jumps no more) -> B (4 tics);
  // the outer call then sees 4 tics left and stops.
  const std::string out = Captured([](mobj_t *m) { P_SetMobjState(m, S_TA); }, mo);
  EXPECT_EQ(Count(out, "State cycle"), 0u);
  // The order is A from the outer call, then C, A and B from the inner one. A is entered twice, so
  // a table shared by both calls would report a cycle that is not there.
  EXPECT_EQ(entered, (std::vector<INT32>{1, 3, 1, 2}));
  EXPECT_EQ(mo->state, &states[S_TB]);

  // Both tables are clean again: an outermost chain A -> B reports nothing.
  entered.clear();
  const std::string again = Captured([](mobj_t *m) { P_SetMobjState(m, S_TA); }, mo);
  EXPECT_EQ(Count(again, "State cycle"), 0u);
  EXPECT_EQ(entered, (std::vector<INT32>{1, 2}));
}

TEST_F(MobjCore, RemovalThroughStatesEndsTheChainWithFalse) {
  SetState(S_TA, 0, A_Record, 1, S_NULL);
  // The action removes the object although the state names a next one, so C must not run and
  // nothing is recorded.
  SetState(S_TB, 0, A_RemoveSelf, 0, S_TC);
  SetState(S_TC, 0, A_Record, 3, S_TA);
  struct Case {
    const char *name;
    statenum_t start;
    std::vector<INT32> calls;
  };
  const Case cases[] = {{"next state is S_NULL", S_TA, {1}}, {"action removes the object", S_TB, {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    entered.clear();
    mobj_t *mo = Spawn(MT_TESTER, 384, 384);
    // False tells the caller that the object is gone. Its memory can still be read on the next
    // line because no tic runs in between.
    EXPECT_FALSE(P_SetMobjState(mo, c.start));
    EXPECT_TRUE(P_MobjWasRemoved(mo));
    EXPECT_EQ(entered, c.calls);
  }
  mobj_t *mo = Spawn(MT_TESTER, 384, 384);
  EXPECT_FALSE(P_SetMobjStateNF(mo, S_NULL));
  EXPECT_TRUE(P_MobjWasRemoved(mo));
  // After the removals a chain through the same states runs in full.
  SetState(S_TA, 0, A_Record, 1, S_TC);
  SetState(S_TC, 2, A_Record, 3, S_TA);
  entered.clear();
  mobj_t *fresh = Spawn(MT_TESTER, 384, 384);
  EXPECT_TRUE(P_SetMobjState(fresh, S_TA));
  EXPECT_EQ(entered, (std::vector<INT32>{1, 3}));
}

TEST_F(MobjCore, StateNumbersOutsideTheTableAreRefused) {
  mobj_t *mo = Spawn(MT_TESTER, 384, 384);
  // The first index past the table, one far beyond it and a negative one.
  for (INT32 bad : {static_cast<INT32>(NUMSTATES), NUMSTATES + 1000, -5}) {
    SCOPED_TRACE(bad);
    // True means that the object still exists, not that the state changed: it stays in S_TD.
    EXPECT_TRUE(P_SetMobjState(mo, static_cast<statenum_t>(bad)));
    EXPECT_TRUE(P_SetMobjStateNF(mo, static_cast<statenum_t>(bad)));
    EXPECT_EQ(mo->state, &states[S_TD]);
  }
  // A zero-tic state whose next state is out of range stops there.
  SetState(S_TA, 0, A_Record, 1, static_cast<statenum_t>(NUMSTATES + 7));
  EXPECT_TRUE(P_SetMobjState(mo, S_TA));
  // A keeps its 0 tics here, and the tics that follow must neither leave the table nor remove the
  // object.
  EXPECT_EQ(mo->state, &states[S_TA]);
  levelharness::RunTics(3);
  EXPECT_FALSE(P_MobjWasRemoved(mo));
}

TEST_F(MobjCore, SetStateWithoutActionAndCycling) {
  SetState(S_TA, 2, A_Record, 1, S_TB);
  SetState(S_TB, -1, A_Record, 2, S_TB);
  mobj_t *mo = Spawn(MT_TESTER, 384, 384);
  EXPECT_TRUE(P_SetMobjStateNF(mo, S_TA));
  // The NF variant sets state and tics but runs no action.
  EXPECT_TRUE(entered.empty());
  EXPECT_EQ(mo->tics, 2);
  // Each call uses up one tic: this one goes from 2 to 1, and the next reaches 0 and enters B,
  // whose action does run.
  P_CycleMobjState(mo);
  EXPECT_EQ(mo->state, &states[S_TA]);
  P_CycleMobjState(mo);
  EXPECT_EQ(mo->state, &states[S_TB]);
  EXPECT_EQ(entered, (std::vector<INT32>{2}));
  P_CycleMobjState(mo);  // -1 never counts down
  EXPECT_EQ(mo->tics, -1);
}

// ---- Deferred spawn actions

TEST_F(MobjCore, SpawnActionsWaitWhileTheLevelLoadsAndRunInOrder) {
  SetState(S_TA, -1, A_Record, 7, S_TA);
  SetState(S_TB, -1, A_Record, 8, S_TB);
  mobjinfo[MT_TESTER].flags |= MF_RUNSPAWNFUNC;
  levelloading = true;
  // Starts with an empty list, which has to happen before the spawns that add to it.
  P_InitCachedActions();
  mobjinfo[MT_TESTER].spawnstate = S_TA;
  mobj_t *first = Spawn(MT_TESTER, 384, 384);
  // The type's first state changes between the spawns, so the recorded numbers show the order in
  // which the actions run.
  mobjinfo[MT_TESTER].spawnstate = S_TB;
  Spawn(MT_TESTER, 300, 384);
  mobj_t *gone = Spawn(MT_TESTER, 200, 384);
  ASSERT_TRUE(first && gone);
  // The list still knows this object when it is removed; running its action would record a second
  // 8.
  P_RemoveMobj(gone);
  EXPECT_TRUE(entered.empty());
  levelloading = false;
  P_RunCachedActions();
  EXPECT_EQ(entered, (std::vector<INT32>{7, 8}));
  // The list holds no reference once it has run, so it does not keep objects from being freed
  // later.
  EXPECT_EQ(first->thinker.references, 0);
  // Running the list again finds it empty.
  P_RunCachedActions();
  EXPECT_EQ(entered.size(), 2u);
}

// ---- References held by the geometry code

TEST_F(MobjCore, AnObjectPointedAtByOthersSurvivesTicsOfPositionChecks) {
  // A solid "boss" with decoys that target it, all in one blockmap cell and
  // moving into each other, so that every tic's position checks walk the
  // cell's objects.
  mobjinfo[MT_TESTER].flags = MF_SOLID | MF_SHOOTABLE;
  mobj_t *boss = Spawn(MT_TESTER, 400, 400);
  ASSERT_NE(boss, nullptr);
  std::vector<mobj_t *> decoys;
  for (INT32 i = 0; i < 3; i++) {
    mobj_t *d = Spawn(MT_TESTER, 340 + 20 * i, 360);
    P_SetTarget(&d->target, boss);
    d->momx = FRACUNIT * (i + 1);
    d->momy = 2 * FRACUNIT;
    decoys.push_back(d);
  }
  boss->momx = -FRACUNIT;
  ASSERT_EQ(boss->thinker.references, 3);
  for (INT32 tic = 0; tic < 70; tic++) {
    levelharness::RunTics(1);
    // Checked after every tic, because a reference lost or added once per position check would
    // build up slowly, and a count that falls too low could free an object still pointed at.
    ASSERT_EQ(boss->thinker.references, 3) << "tic " << tic;
    ASSERT_FALSE(P_MobjWasRemoved(boss));
  }
  for (mobj_t *d : decoys) {
    EXPECT_EQ(d->target, boss);
    EXPECT_EQ(d->thinker.references, 0);
  }
  // The global mover of the position checks must be let go when they are done.
  EXPECT_EQ(tmthing, nullptr);
}

// ---- The per-tic thinker

TEST_F(MobjCore, OneTicOfTheThinkerByCase) {
  struct Case {
    const char *name;
    INT32 flags;
    INT32 fuse;
    fixed_t z, momx;
    INT32 tics;
    // after 3 tics
    INT32 wantfuse;
    // The distance moved in x, not a position. In the air the speed stays, so 3 tics give 6 units.
    // On the floor each move is 0xE800 / 65536 = 0.90625 of the last one: 2 + 1.8125 + about
    // 1.6426 units.
    fixed_t wantdx, wantz;
  };
  // The tester is 32 high; its state lasts for ever unless said.
  const Case cases[] = {
      {"fuse counts down", MF_NOGRAVITY, 10, 100 * FRACUNIT, 0, -1, 7, 0, 100 * FRACUNIT},
      {"does nothing at all", MF_NOTHINK | MF_NOGRAVITY, 10, 100 * FRACUNIT, FRACUNIT, -1, 10, 0,
       100 * FRACUNIT},
      {"ambient sound never moves", MF_AMBIENT | MF_NOGRAVITY, 10, 100 * FRACUNIT, FRACUNIT, -1, 10, 0,
       100 * FRACUNIT},
      {"drifts and slows", MF_NOGRAVITY, 0, 0, 2 * FRACUNIT, -1, 0,
       2 * FRACUNIT + FixedMul(2 * FRACUNIT, 0xE800) + FixedMul(FixedMul(2 * FRACUNIT, 0xE800), 0xE800), 0},
      {"flies on in the air", MF_NOGRAVITY, 0, 100 * FRACUNIT, 2 * FRACUNIT, -1, 0, 6 * FRACUNIT,
       100 * FRACUNIT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before the spawn, since an object without thinking is kept out of the ring right
    // there.
    mobjinfo[MT_TESTER].flags = c.flags;
    mobj_t *mo = levelharness::SpawnFixed(MT_TESTER, 384 * FRACUNIT, 384 * FRACUNIT, c.z);
    ASSERT_NE(mo, nullptr);
    mo->fuse = c.fuse;
    mo->momx = c.momx;
    const fixed_t x = mo->x;
    levelharness::RunTics(3);
    EXPECT_EQ(mo->fuse, c.wantfuse);
    EXPECT_EQ(mo->x - x, c.wantdx);
    EXPECT_EQ(mo->z, c.wantz);
    P_RemoveMobj(mo);
  }
}

TEST_F(MobjCore, AStateTimerAdvancesTheObjectThroughItsStates) {
  SetState(S_TA, 2, A_Record, 1, S_TB);
  SetState(S_TB, 0, A_Record, 2, S_TC);
  SetState(S_TC, 3, A_Record, 3, S_TA);
  mobjinfo[MT_TESTER].spawnstate = S_TA;
  mobj_t *mo = Spawn(MT_TESTER, 384, 384);
  struct Step {
    INT32 tics;
    statenum_t state;
    INT32 left;
  };
  // The second tic ends A and passes through B, which has no tics, so B is never seen as a resting
  // state. C then takes 3 tics and leads back to A.
  for (const Step st : {Step{1, S_TA, 1}, Step{1, S_TC, 3}, Step{3, S_TA, 2}}) {
    levelharness::RunTics(st.tics);
    EXPECT_EQ(mo->state, &states[st.state]);
    EXPECT_EQ(mo->tics, st.left);
  }
  // The list starts with 2 because the type lacks MF_RUNSPAWNFUNC, so A's action did not run at
  // the spawn.
  EXPECT_EQ(entered, (std::vector<INT32>{2, 3, 1}));
}

TEST_F(MobjCore, ScaleChangesKeepTheCentreInTheAirAndTheTopOnTheCeiling) {
  struct Case {
    const char *name;
    fixed_t z;
    bool flip;
    // In mid-air the centre is at 100 + 16 = 116, and half of the new height below it is 84. On
    // the ceiling the top stays at 384, which leaves 384 - 64 = 320.
    fixed_t wantz;
  };
  // Growing from 1 to 2 in one step: 32 high becomes 64.
  const Case cases[] = {
      {"mid-air: centre stays", 100 * FRACUNIT, false, 84 * FRACUNIT},
      {"on the floor: bottom stays", 0, false, 0},
      {"reversed on the ceiling: top stays", 352 * FRACUNIT, true, 320 * FRACUNIT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mobjinfo[MT_TESTER].flags = MF_NOGRAVITY;
    mobj_t *mo = levelharness::SpawnFixed(MT_TESTER, 384 * FRACUNIT, 384 * FRACUNIT, c.z);
    if (c.flip) mo->flags2 |= MF2_OBJECTFLIP;
    if (c.flip) mo->eflags |= MFE_VERTICALFLIP;
    mo->destscale = 2 * FRACUNIT;
    // Larger than the whole change, so a single tic reaches the target.
    mo->scalespeed = 2 * FRACUNIT;
    levelharness::RunTics(1);
    EXPECT_EQ(mo->scale, 2 * FRACUNIT);
    EXPECT_EQ(mo->height, 64 * FRACUNIT);
    EXPECT_EQ(mo->z, c.wantz);
    P_RemoveMobj(mo);
  }
}

TEST_F(MobjCore, FadingAfterImagesAndTossedPanels) {
  struct Case {
    const char *name;
    mobjtype_t type;
    INT32 fuse, damage, health;
    UINT32 frame;
    UINT32 wantlevel;  // translucency after one tic
  };
  const Case cases[] = {
      {"after-image fades with its fuse", MT_GHOST, 11, 70, 1, TR_TRANS50, 5},
      {"after-image never turns more opaque", MT_GHOST, 3, 70, 1, TR_TRANS90, 9},
      {"tossed panel: one level per 7 tics", MT_BOUNCEPICKUP, 15, 70, 0, 0, 7},
      {"tossed panel at the end: level 1 at least", MT_BOUNCEPICKUP, 200, 70, 0, 0, 1},
      {"panel still in place does not fade", MT_BOUNCEPICKUP, 15, 70, 1, 0, 0},
      {"panel damage below 10: left alone", MT_BOUNCEPICKUP, 15, 5, 0, TR_TRANS30, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture only saves the tester's entry, so the table entries of real types are put back
    // by hand.
    const INT32 saveddamage = mobjinfo[c.type].damage;
    mobjinfo[c.type].damage = c.damage;
    mobj_t *mo = Spawn(c.type, 384, 384, 50);
    ASSERT_NE(mo, nullptr);
    mo->fuse = c.fuse;
    mo->health = c.health;
    mo->frame = c.frame;
    // Keeps the state from running out, as a new state would bring its own frame and hide the
    // fading.
    mo->tics = -1;
    levelharness::RunTics(1);
    // The translucency level sits in a few bits of frame: TR_TRANS50 reads as 5 and TR_TRANS90 as
    // 9.
    EXPECT_EQ((mo->frame & FF_TRANSMASK) >> FF_TRANSSHIFT, c.wantlevel);
    mobjinfo[c.type].damage = saveddamage;
    P_RemoveMobj(mo);
  }
}

TEST_F(MobjCore, AnAmbientObjectWithoutAPeriodDoesNotStopTheGame) {
  mobjinfo[MT_TESTER].flags = MF_AMBIENT | MF_NOGRAVITY;
  // The health of 0 is what leaves the ambient object without a period, so its timing must not
  // divide by it.
  mobjinfo[MT_TESTER].spawnhealth = 0;
  mobj_t *mo = Spawn(MT_TESTER, 384, 384, 20);
  levelharness::RunTics(3);
  EXPECT_FALSE(P_MobjWasRemoved(mo));
}

TEST_F(MobjCore, APushableReturnsHomeOnlyWhenItHasAHome) {
  mobj_t *gargoyle = Spawn(MT_GARGOYLE, 384, 384);
  ASSERT_NE(gargoyle, nullptr);
  ASSERT_EQ(gargoyle->spawnpoint, nullptr);
  // A fuse of 1 runs out in the very next tic.
  gargoyle->fuse = 1;
  levelharness::RunTics(1);
  // No new gargoyle; the old one only meets its ordinary fuse end.
  EXPECT_LE(levelharness::CountObjects(MT_GARGOYLE), 1u);

  // With a place to return to it goes back there as a new object.
  static mapthing_t home{};
  // Spawn points are in whole map units while object positions are fixed point, hence the FRACUNIT
  // in the checks below.
  home.x = 200;
  home.y = 300;
  mobj_t *placed = Spawn(MT_GARGOYLE, 500, 500);
  placed->spawnpoint = &home;
  placed->fuse = 1;
  levelharness::RunTics(1);
  EXPECT_TRUE(P_MobjWasRemoved(placed));
  bool found = false;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    // The ring also holds thinkers that are no map objects; the cast is valid only after this
    // check.
    if (th->function != P_MobjThinker) continue;
    const mobj_t *mo = reinterpret_cast<mobj_t *>(th);
    if (mo->type == MT_GARGOYLE && mo->spawnpoint == &home) {
      found = true;
      EXPECT_EQ(mo->x, 200 * FRACUNIT);
      EXPECT_EQ(mo->y, 300 * FRACUNIT);
      EXPECT_TRUE(mo->flags & MF_PUSHABLE);
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(MobjCore, ScaleAndFlipHelpers) {
  mobj_t *mo = Spawn(MT_TESTER, 384, 384);
  P_SetScale(mo, 2 * FRACUNIT);
  EXPECT_EQ(mo->radius, 32 * FRACUNIT);
  EXPECT_EQ(mo->height, 64 * FRACUNIT);
  // A caller who leaves destscale at the old value will see the thinker move the scale back
  // towards it.
  EXPECT_EQ(mo->destscale, FRACUNIT);  // left to the caller
  P_SetScale(nullptr, FRACUNIT);
  // No object counts as upright, so callers can multiply by the result without checking first.
  EXPECT_EQ(P_MobjFlip(nullptr), 1);
  EXPECT_EQ(P_MobjFlip(mo), 1);
  mo->eflags |= MFE_VERTICALFLIP;
  EXPECT_EQ(P_MobjFlip(mo), -1);
}

}  // namespace
