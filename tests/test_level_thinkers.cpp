// The thinker ring: order of a walk, delayed removal, counted references,
// and the walk over the map objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_tick.h"
#include "z_zone.h"

namespace {

struct TestThinker {
  thinker_t thinker;
  char name;
};

std::string g_trace;
TestThinker *g_victim = nullptr;

void Record(thinker_t *th) { g_trace += reinterpret_cast<TestThinker *>(th)->name; }

void RecordAndRemoveSelf(thinker_t *th) {
  Record(th);
  P_RemoveThinker(th);
}

void RecordAndRemoveVictim(thinker_t *th) {
  Record(th);
  if (g_victim) P_RemoveThinker(&g_victim->thinker);
  g_victim = nullptr;
}

class ThinkerRing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Z_Init(); }
  void SetUp() override {
    P_InitThinkers();
    g_trace.clear();
    g_victim = nullptr;
  }
  void TearDown() override { P_InitThinkers(); }

  static TestThinker *Add(char name, thinkfunc_t fn = Record) {
    auto *t = static_cast<TestThinker *>(Z_Calloc(sizeof(TestThinker), ZT_LEVEL, nullptr));
    t->name = name;
    t->thinker.function = fn;
    P_AddThinker(&t->thinker);
    return t;
  }
  static size_t RingSize() {
    size_t n = 0;
    for (thinker_t *t = thinkercap.next; t != &thinkercap; t = t->next) n++;
    return n;
  }
};

TEST_F(ThinkerRing, EmptyRingPointsAtItsHead) {
  EXPECT_EQ(thinkercap.next, &thinkercap);
  EXPECT_EQ(thinkercap.prev, &thinkercap);
  P_RunThinkers();
  EXPECT_EQ(g_trace, "");
}

TEST_F(ThinkerRing, WalkRunsInOrderAndSkipsNullFunctions) {
  Add('a');
  Add('b', nullptr);
  Add('c');
  P_RunThinkers();
  EXPECT_EQ(g_trace, "ac");
}

TEST_F(ThinkerRing, ThinkerRemovingItselfNeitherSkipsNorRepeats) {
  Add('a');
  Add('b', RecordAndRemoveSelf);
  Add('c');
  P_RunThinkers();  // b marks itself removed
  P_RunThinkers();  // b is freed during this walk, c still runs
  EXPECT_EQ(g_trace, "abcac");
  EXPECT_EQ(RingSize(), 2u);
}

TEST_F(ThinkerRing, RemovingALaterThinkerFreesItOnItsOwnTurn) {
  Add('a', RecordAndRemoveVictim);
  Add('b');
  g_victim = Add('v');
  Add('c');
  P_RunThinkers();  // v is marked removed before its turn and freed there
  EXPECT_EQ(g_trace, "abc");
  EXPECT_EQ(RingSize(), 3u);
}

TEST_F(ThinkerRing, ReferencedThinkerStaysUntilReleased) {
  Add('a');
  TestThinker *held = Add('h');
  held->thinker.references = 1;
  P_RemoveThinker(&held->thinker);
  P_RunThinkers();
  P_RunThinkers();
  EXPECT_EQ(RingSize(), 2u);
  EXPECT_EQ(held->thinker.function, &P_RemoveThinkerDelayed);
  held->thinker.references = 0;
  P_RunThinkers();
  EXPECT_EQ(RingSize(), 1u);
  EXPECT_EQ(g_trace, "aaa");
}

TEST_F(ThinkerRing, ThinkersAddedDuringAWalkRunInTheSameTic) {
  static auto spawner = [](thinker_t *th) {
    Record(th);
    auto *t = static_cast<TestThinker *>(Z_Calloc(sizeof(TestThinker), ZT_LEVEL, nullptr));
    t->name = 'n';
    t->thinker.function = Record;
    P_AddThinker(&t->thinker);
    th->function = Record;
  };
  Add('s', spawner);
  Add('b');
  P_RunThinkers();
  EXPECT_EQ(g_trace, "sbn");
}

// Map objects for the object walk, told apart by their health; the ring
// also holds a thinker of another kind, which the walk passes over.
mobj_t *AddObject(char name) {
  auto *mo = static_cast<mobj_t *>(Z_Calloc(sizeof(mobj_t), ZT_LEVEL, nullptr));
  mo->thinker.function = P_MobjThinker;
  mo->health = name;
  P_AddThinker(&mo->thinker);
  return mo;
}

TEST_F(ThinkerRing, ObjectWalkSurvivesAVisitThatFreesTheVisitedAndTheNextObject) {
  AddObject('a');
  Add('x');
  mobj_t *b = AddObject('b');
  mobj_t *c = AddObject('c');
  AddObject('d');
  std::string visited;
  P_ForEachMobj([&](mobj_t *mo) {
    visited += static_cast<char>(mo->health);
    if (mo != b) return;
    // Both removed, and freed at once as far as nothing holds them, as
    // the ticker would free them.
    P_RemoveThinker(&b->thinker);
    P_RemoveThinker(&c->thinker);
    P_RemoveThinkerDelayed(&b->thinker);
    P_RemoveThinkerDelayed(&c->thinker);
  });
  EXPECT_EQ(visited, "abd");
  // The visited object was held through its visit, and is freed once the
  // walk has let it go.
  EXPECT_EQ(RingSize(), 4u);
  EXPECT_EQ(b->thinker.references, 0);
  EXPECT_EQ(b->thinker.function, &P_RemoveThinkerDelayed);
  P_RemoveThinkerDelayed(&b->thinker);
  EXPECT_EQ(RingSize(), 3u);
}

TEST_F(ThinkerRing, ObjectWalkVisitsObjectsSpawnedOnTheWayAndStopsWhenAsked) {
  AddObject('a');
  AddObject('b');
  std::string visited;
  P_ForEachMobj([&](mobj_t *mo) {
    visited += static_cast<char>(mo->health);
    if (mo->health == 'b') AddObject('n');
  });
  EXPECT_EQ(visited, "abn");

  visited.clear();
  P_ForEachMobj([&](mobj_t *mo) {
    visited += static_cast<char>(mo->health);
    return mo->health != 'b';
  });
  EXPECT_EQ(visited, "ab");
}

TEST_F(ThinkerRing, AddResetsReferences) {
  auto *t = static_cast<TestThinker *>(Z_Calloc(sizeof(TestThinker), ZT_LEVEL, nullptr));
  t->thinker.references = 7;
  P_AddThinker(&t->thinker);
  EXPECT_EQ(t->thinker.references, 0);
}

}  // namespace

namespace {

TEST(SetTarget, CountsReferencesOfTheObjectsInTheSlot) {
  mobj_t a{}, b{};
  mobj_t *slot = nullptr;
  EXPECT_EQ(P_SetTarget(&slot, &a), &a);
  EXPECT_EQ(a.thinker.references, 1);
  P_SetTarget(&slot, &b);
  EXPECT_EQ(a.thinker.references, 0);
  EXPECT_EQ(b.thinker.references, 1);
  P_SetTarget(&slot, nullptr);
  EXPECT_EQ(b.thinker.references, 0);
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
