// Map things becoming objects: heights and flags from the options, start
// records, gametype filters, hoops and ring patterns, item respawns and
// converging rings of effect objects.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_state.h"
#include "level_harness.h"
#include "p_encircle.h"
#include "p_map.h"
#include "p_mapthing.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_shields.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_state.h"

namespace {

// One map unit in 16.16 fixed point, so 384 * U is a coordinate of 384 units.
constexpr fixed_t U = FRACUNIT;
constexpr fixed_t SLIVER = U / 8;  // trigonometry rounding of the fine tables

// Fixture of the spawn tests. It saves the globals that tests overwrite, builds map records by
// hand and lists the objects made from them, so a test can follow one record from its option bits
// to the finished object.
class MapThings : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, so the values saved below are the ones it leaves behind.
    LevelTest::SetUp();
    saved_gametype = gametype;
    saved_matchboxes = cv_matchboxes.value;
    saved_tokenbits = tokenbits;
  }
  void TearDown() override {
    gametype = saved_gametype;
    cv_matchboxes.value = saved_matchboxes;
    tokenbits = saved_tokenbits;
    // These two are cleared outright rather than saved, because ItemRespawn turns multiplayer on.
    multiplayer = netgame = false;
  }

  // A thing record that outlives the objects made from it.
  mapthing_t *Thing(INT32 type, INT16 x, INT16 y, UINT16 options = 0, INT16 angle = 0) {
    // The initializer follows the field order of mapthing_t. The object pointer starts null, so a
    // test can tell from mt->mobj whether a spawn linked an object to the record.
    things.push_back(mapthing_t{x, y, angle, static_cast<UINT16>(type), options, 0, 0, nullptr});
    return &things.back();
  }
  // Goes through the editor number, as a map record would, so the spawn code has to find the type
  // by itself. The fixed spot of 384, 384 lies in the field with floor 0 and ceiling 384.
  mapthing_t *ThingOf(mobjtype_t type, UINT16 options = 0, INT16 angle = 0) {
    return Thing(mobjinfo[type].editornum, 384, 384, options, angle);
  }

  // Objects of a type made since the level was set up, oldest first.
  static std::vector<mobj_t *> Objects(mobjtype_t type) {
    std::vector<mobj_t *> found;
    // The thinker list is a ring headed by thinkercap, so the walk ends on coming back to it. The
    // function is compared before the type because a thinker may be read as a mobj_t only if
    // P_MobjThinker runs it.
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
      if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == type)
        found.push_back(reinterpret_cast<mobj_t *>(th));
    // Tests index into this order: with a count taken before a spawn, the element at that index is
    // the first new object.
    return found;
  }

  // A deque because push_back leaves the addresses of earlier records valid. Objects keep a
  // pointer to their record as spawnpoint, which a growing vector would leave dangling.
  std::deque<mapthing_t> things;
  INT16 saved_gametype = 0;
  INT32 saved_matchboxes = 0;
  UINT32 saved_tokenbits = 0;
};

// Field of MAP01: floor 0, ceiling 384.
constexpr fixed_t CEILING = 384 * U;

// One row of the height test. The expected height is either z as given or, with INT32_MIN as the
// marker, a distance measured down from the ceiling.
struct HeightCase {
  const char *what;
  mobjtype_t type;
  UINT16 options;
  fixed_t z;  // expected bottom; INT32_MIN: the ceiling less the type's height
  // Gap between the object's top and the ceiling; it counts only in rows whose z is INT32_MIN.
  fixed_t belowceiling;
  bool flipped;
};

// The height offset sits above the low four option bits, in whole units: 5 << 4 asks for 5. For
// the weapon panel (2 << 4) | MTF_AMBUSH adds 2 units to the 24 of the ambush lift, which gives
// 26.
TEST_F(MapThings, HeightsFollowTheOptionsAndTheTypeDefaults) {
  const HeightCase cases[] = {
      {"boss craft hovers 128 units up", MT_BOSSCRAFT, 0, 128 * U, 0, false},
      {"boss craft flipped hangs 128 units down", MT_BOSSCRAFT, MTF_OBJECTFLIP, INT32_MIN, 128 * U, true},
      {"explicit offset wins over the default", MT_BOSSCRAFT, 5 << 4, 5 * U, 0, false},
      {"weapon panel with ambush lifts 24 + 2 units", MT_RAILPICKUP, (2 << 4) | MTF_AMBUSH, 26 * U, 0, false},
      {"token flipped with ambush hangs 24 units down", MT_EMMY, MTF_OBJECTFLIP | MTF_AMBUSH, INT32_MIN, 24 * U, true},
      {"plain object stands on the floor", MT_SUPERRINGBOX, 0, 0, 0, false},
  };
  gametype = GT_MATCH;  // weapon panels need a ring-slinger gametype
  for (const HeightCase &c : cases) {
    SCOPED_TRACE(c.what);
    // The token and the boss craft are spawned under co-op instead; the end of the loop body goes
    // back to match for the next row.
    if (c.type == MT_EMMY) gametype = GT_COOP;
    if (c.type == MT_BOSSCRAFT) gametype = GT_COOP;
    mapthing_t *mt = ThingOf(c.type, c.options);
    P_SpawnMapThing(mt);
    // An ASSERT leaves the test at once, which keeps the lines below from reading through a null
    // object.
    ASSERT_NE(mt->mobj, nullptr);
    const mobj_t *mo = mt->mobj;
    // An object's z is its bottom, so a hanging object needs its own height taken off too: the
    // flipped boss craft is expected at 384 - height - 128.
    const fixed_t want = c.z == INT32_MIN ? CEILING - mobjinfo[c.type].height - c.belowceiling : c.z;
    EXPECT_EQ(mo->z, want);
    EXPECT_EQ(static_cast<bool>(mo->eflags & MFE_VERTICALFLIP), c.flipped);
    gametype = GT_MATCH;
  }
}

// Types that hang by default turn round when flipped: the plain record ends under the ceiling and
// the flipped one on the floor. The type is searched for in the table, so the test names none.
TEST_F(MapThings, SpawnCeilingTypesPlacedFlippedStandOnTheFloor) {
  mobjtype_t hanging = NUMMOBJTYPES;
  // NUMMOBJTYPES means nothing found yet, and the loop stops at the first match. Enemies and
  // monitors have gametype and setting rules of their own, as other tests here show, so they are
  // passed over along with bosses.
  for (INT32 i = 0; i < NUMMOBJTYPES && hanging == NUMMOBJTYPES; ++i)
    if (mobjinfo[i].editornum > 0 && (mobjinfo[i].flags & MF_SPAWNCEILING) &&
        !(mobjinfo[i].flags & (MF_ENEMY | MF_BOSS | MF_MONITOR)))
      hanging = static_cast<mobjtype_t>(i);
  ASSERT_NE(hanging, NUMMOBJTYPES);

  mapthing_t *plain = ThingOf(hanging);
  mapthing_t *flipped = ThingOf(hanging, MTF_OBJECTFLIP);
  P_SpawnMapThing(plain);
  P_SpawnMapThing(flipped);
  ASSERT_NE(plain->mobj, nullptr);
  ASSERT_NE(flipped->mobj, nullptr);
  EXPECT_EQ(plain->mobj->z, CEILING - plain->mobj->height);
  // The record does not hold the height the object ended at: 32767, the largest signed 16-bit
  // value, is far above the 384-unit ceiling.
  EXPECT_EQ(plain->z, 32767);
  EXPECT_EQ(flipped->mobj->z, 0);
  EXPECT_EQ(flipped->z, 0);
}

// The same option bits give different results by type. The question box is given both bits and
// must end with neither flag, which shows that being a monitor is not enough.
TEST_F(MapThings, AmbushAndSpecialOptionsBecomeFlags) {
  struct FlagCase {
    const char *what;
    mobjtype_t type;
    UINT16 options;
    bool ambush, strongbox;
  } cases[] = {
      {"listed monitor takes ambush", MT_SUPERRINGBOX, MTF_AMBUSH, true, false},
      {"listed monitor takes the strong box", MT_SNEAKERTV, MTF_OBJECTSPECIAL, false, true},
      {"monitor outside the list ignores ambush", MT_QUESTIONBOX, MTF_AMBUSH | MTF_OBJECTSPECIAL, false, false},
      {"star post ignores ambush", MT_STARPOST, MTF_AMBUSH, false, false},
  };
  for (const FlagCase &c : cases) {
    SCOPED_TRACE(c.what);
    mapthing_t *mt = ThingOf(c.type, c.options, 0);
    P_SpawnMapThing(mt);
    ASSERT_NE(mt->mobj, nullptr);
    // The two results live in different words, ambush in flags and the strong box in flags2, so
    // each is tested against its own.
    EXPECT_EQ(static_cast<bool>(mt->mobj->flags & MF_AMBUSH), c.ambush);
    EXPECT_EQ(static_cast<bool>(mt->mobj->flags2 & MF2_STRONGBOX), c.strongbox);
  }
}

// Start records go into tables instead of becoming objects. Player numbers count from 1 and the
// table from 0, so thing 3 lands in playerstarts[2].
TEST_F(MapThings, StartRecordsAreKeptAndSpawnNothing) {
  const size_t before = levelharness::CountObjects();
  // The old count is also the index the next deathmatch start gets, whatever number of starts the
  // level already had.
  const INT32 dm = numdmstarts;
  mapthing_t *p3 = Thing(3, 100, 100);
  mapthing_t *dmstart = Thing(33, 120, 100);
  P_SpawnMapThing(p3);
  P_SpawnMapThing(dmstart);
  EXPECT_EQ(playerstarts[2], p3);
  EXPECT_EQ(numdmstarts, dm + 1);
  EXPECT_EQ(deathmatchstarts[dm], dmstart);
  // The type is cleared once the start is recorded, so the number 33 can no longer be read from
  // this record.
  EXPECT_EQ(dmstart->type, 0);
  EXPECT_EQ(levelharness::CountObjects(), before);
}

// Both checks compare with the one count taken at the start: 4000 raises it by one, and 3328 must
// leave it there.
TEST_F(MapThings, UnknownNumbersPlaceTheUnknownMarkerExceptTheSilentOne) {
  const size_t unknown = levelharness::CountObjects(MT_UNKNOWN);
  P_SpawnMapThing(Thing(4000, 200, 200));
  EXPECT_EQ(levelharness::CountObjects(MT_UNKNOWN), unknown + 1);
  P_SpawnMapThing(Thing(3328, 200, 200));
  EXPECT_EQ(levelharness::CountObjects(MT_UNKNOWN), unknown + 1);
}

// One setting decides what a monitor record becomes: itself without its options, a question box,
// or nothing. The value is written straight into the variable before each spawn.
TEST_F(MapThings, MatchBoxSettingsChangeOrDropMonitors) {
  gametype = GT_MATCH;
  cv_matchboxes.value = 2;  // Non-Random: options ignored, question boxes dropped
  mapthing_t *box = ThingOf(MT_SUPERRINGBOX, MTF_AMBUSH | MTF_OBJECTSPECIAL);
  P_SpawnMapThing(box);
  ASSERT_NE(box->mobj, nullptr);
  EXPECT_FALSE(box->mobj->flags & MF_AMBUSH);
  EXPECT_FALSE(box->mobj->flags2 & MF2_STRONGBOX);
  mapthing_t *question = ThingOf(MT_QUESTIONBOX);
  P_SpawnMapThing(question);
  EXPECT_EQ(question->mobj, nullptr);

  cv_matchboxes.value = 1;  // Random: every monitor is a question box
  mapthing_t *random = ThingOf(MT_WHITETV);
  P_SpawnMapThing(random);
  ASSERT_NE(random->mobj, nullptr);
  // The record still names MT_WHITETV; the object is what changes type.
  EXPECT_EQ(random->mobj->type, MT_QUESTIONBOX);

  cv_matchboxes.value = 3;  // None
  mapthing_t *none = ThingOf(MT_WHITETV);
  P_SpawnMapThing(none);
  EXPECT_EQ(none->mobj, nullptr);
}

// Each token carries its own bit as its health, and tokenbits is the number of the next free bit.
// From 29, the first spawn takes 1 << 29 and moves the counter to 30; the second finds 30, makes
// nothing and leaves the counter alone.
TEST_F(MapThings, TheThirtyFirstTokenIsNeverPlaced) {
  gametype = GT_COOP;
  tokenbits = 29;
  mapthing_t *thirtieth = ThingOf(MT_EMMY);
  mapthing_t *thirtyfirst = ThingOf(MT_EMMY);
  P_SpawnMapThing(thirtieth);
  P_SpawnMapThing(thirtyfirst);
  ASSERT_NE(thirtieth->mobj, nullptr);
  EXPECT_EQ(thirtieth->mobj->health, 1 << 29);
  EXPECT_EQ(thirtyfirst->mobj, nullptr);
  EXPECT_EQ(tokenbits, 30u);
}

// The refusal depends on the gametype in force when the record is spawned, not on the record, so
// one record is used for both halves.
TEST_F(MapThings, EnemiesStayOutOfRingFightingGametypes) {
  mobjtype_t enemy = NUMMOBJTYPES;
  for (INT32 i = 0; i < NUMMOBJTYPES && enemy == NUMMOBJTYPES; ++i)
    if (mobjinfo[i].editornum > 0 && (mobjinfo[i].flags & MF_ENEMY)) enemy = static_cast<mobjtype_t>(i);
  ASSERT_NE(enemy, NUMMOBJTYPES);
  gametype = GT_MATCH;
  mapthing_t *mt = ThingOf(enemy);
  P_SpawnMapThing(mt);
  EXPECT_EQ(mt->mobj, nullptr);
  // The refused spawn left the record unlinked, so it can be spawned again under co-op.
  gametype = GT_COOP;
  P_SpawnMapThing(mt);
  EXPECT_NE(mt->mobj, nullptr);
}

// A mace point whose line is not there must build no part of its chain. Links are compared with an
// earlier count, while maces must number zero outright, which relies on the level having none.
TEST_F(MapThings, MacePointWithoutItsLineStaysWithoutAChain) {
  const size_t links = levelharness::CountObjects(MT_SMALLMACECHAIN);
  mapthing_t *mt = ThingOf(MT_MACEPOINT, 0, 77);
  P_SpawnMapThing(mt);
  EXPECT_EQ(levelharness::CountObjects(MT_SMALLMACECHAIN), links);
  EXPECT_EQ(levelharness::CountObjects(MT_SMALLMACE), 0u);
  EXPECT_EQ(mt->mobj, nullptr);  // the call ended before the record was linked
}

// ---- Rings, hoops and patterns

TEST_F(MapThings, SingleRingsAreLiftedByOptionsAndAmbush) {
  // Single rings, like other things, keep the offset above the low four bits: 0x18 is 1 << 4 plus
  // the ambush bit 8.
  mapthing_t *ring = Thing(300, 384, 384, 0x18);  // one unit up, ambush
  P_SpawnHoopsAndRings(ring);
  ASSERT_NE(ring->mobj, nullptr);
  EXPECT_EQ(ring->mobj->z, 25 * U);
  // The height reached is written back to the record in whole units, here 1 + 24 = 25.
  EXPECT_EQ(ring->z, 25);
  EXPECT_TRUE(ring->mobj->flags & MF_AMBUSH);

  mapthing_t *hanging = Thing(300, 400, 384, MTF_OBJECTFLIP | MTF_AMBUSH);
  P_SpawnHoopsAndRings(hanging);
  ASSERT_NE(hanging->mobj, nullptr);
  // A flipped ring measures its lift downwards, so the 24 units of ambush come off the ceiling
  // along with the ring's height.
  EXPECT_EQ(hanging->mobj->z, CEILING - mobjinfo[MT_RING].height - 24 * U);
  EXPECT_TRUE(hanging->mobj->eflags & MFE_VERTICALFLIP);
}

// Both sized rows fit 8 + 4n segments and four fewer collision points, with n the low four option
// bits: n = 6 gives 32 and 28, n = 0 gives 8 and 4.
TEST_F(MapThings, HoopsMakeSegmentsAndCollisionPointsInOneChain) {
  struct HoopCase {
    const char *what;
    INT32 number;
    UINT16 options;
    size_t segments, collide;
  } cases[] = {
      {"classic hoop", 1705, 64, 32, 32},
      {"smallest sized hoop", 1713, 4 << 4, 8, 4},
      {"sized hoop of 32", 1713, (4 << 4) | 6, 32, 28},
  };
  for (const HoopCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Hoops of earlier rows stay in the level, so each row counts what is there before it spawns.
    const size_t segs = levelharness::CountObjects(MT_HOOP);
    const size_t coll = levelharness::CountObjects(MT_HOOPCOLLIDE);
    P_SpawnHoopsAndRings(Thing(c.number, 384, 384, c.options));
    EXPECT_EQ(levelharness::CountObjects(MT_HOOP) - segs, c.segments);
    EXPECT_EQ(levelharness::CountObjects(MT_HOOPCOLLIDE) - coll, c.collide);
    std::vector<mobj_t *> all = Objects(MT_HOOP);
    mobj_t *first = all[segs];
    // Segments and collision points hang on the same hnext chain, so walking it from the first
    // segment must meet both kinds: 32 + 32 = 64 for the classic hoop.
    size_t chain = 0;
    for (mobj_t *m = first; m; m = m->hnext) ++chain;
    EXPECT_EQ(chain, c.segments + c.collide);
    // No link before the first segment: it is the head, so the walk above has seen the chain from
    // its start.
    EXPECT_EQ(first->hprev, nullptr);
    ASSERT_NE(first->target, nullptr);
    EXPECT_EQ(first->target->type, MT_HOOPCENTER);
  }
}

// The classic hoop has a radius of 96 units, and 64 in its options puts the centre at 64 units,
// without a shift.
TEST_F(MapThings, AnUnturnedHoopStartsItsRingEastOfTheCentre) {
  P_SpawnHoopsAndRings(Thing(1705, 384, 384, 64));
  // Takes the oldest segment in the level, which is segment 0 of this hoop because the level has
  // no other.
  const mobj_t *seg = Objects(MT_HOOP).front();
  // The fine tables are sampled half a step off the axes: allow a sliver.
  EXPECT_NEAR(seg->x, (384 + 96) * U, SLIVER);
  EXPECT_NEAR(seg->y, 384 * U, SLIVER);
  // Segments are centred on the circle, and z is the bottom, so half the height comes off.
  EXPECT_NEAR(seg->z, 64 * U - seg->height / 2, SLIVER);
  const mobj_t *centre = seg->target;
  EXPECT_EQ(centre->z, 64 * U - centre->height / 2);
}

// The angle word holds two values. The low byte counts 256ths of a circle, so 64 becomes 90
// degrees in movedir; the high byte is in degrees, so 90 << 8 becomes 90 in movecount.
TEST_F(MapThings, AHoopsAngleTurnsAndTiltsItsRing) {
  struct Case {
    const char *what;
    INT16 angle;
    INT32 movedir, movecount;
    // With 32 segments to a circle, segment 8 lies a quarter of the way round, 8 * 360 / 32 = 90
    // degrees from segment 0.
    INT32 seg;        // which segment to look at
    fixed_t dx, dy, dz;  // its offset from the centre point
  } cases[] = {
      {"a quarter turn lays segment 8 flat", 64, 90, 0, 8, 0, -96 * U, 0},
      {"a 90 degree tilt swings segment 0 north", 90 << 8, 0, 90, 0, 0, 96 * U, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = levelharness::CountObjects(MT_HOOP);
    P_SpawnHoopsAndRings(Thing(1705, 384, 384, 128, c.angle));
    const mobj_t *seg = Objects(MT_HOOP)[before + c.seg];
    const mobj_t *centre = seg->target;
    EXPECT_EQ(centre->movedir, c.movedir);
    EXPECT_EQ(centre->movecount, c.movecount);
    EXPECT_NEAR(seg->x, 384 * U + c.dx, SLIVER);
    EXPECT_NEAR(seg->y, 384 * U + c.dy, SLIVER);
    // Half the height is added back, so that the middle of the segment is compared with the
    // circle.
    EXPECT_NEAR(seg->z + seg->height / 2, 128 * U + c.dz, SLIVER);
  }
}

// Patterns are told apart by their number alone: 600 is a column of five, 602 a diagonal of five,
// 604 a circle of 8 and 605 one of 16.
TEST_F(MapThings, RingPatternsPlaceColumnsDiagonalsAndCircles) {
  const size_t before = levelharness::CountObjects(MT_RING);
  P_SpawnHoopsAndRings(Thing(600, 100, 100));
  std::vector<mobj_t *> rings = Objects(MT_RING);
  ASSERT_EQ(rings.size(), before + 5);
  // The steps count from 1, so the lowest ring hangs 64 units above the floor and the highest at
  // 320.
  for (INT32 k = 1; k <= 5; ++k) EXPECT_EQ(rings[before + k - 1]->z, k * 64 * U);

  P_SpawnHoopsAndRings(Thing(602, 100, 100, 0, 90));  // north and up
  rings = Objects(MT_RING);
  ASSERT_EQ(rings.size(), before + 10);
  // The column took the first five places, so the third ring of the diagonal is at 5 + 2 = 7. Each
  // step goes 64 units along the angle and 64 up.
  const mobj_t *third = rings[before + 7];
  EXPECT_NEAR(third->x, 100 * U, SLIVER);
  EXPECT_NEAR(third->y, (100 + 3 * 64) * U, SLIVER);
  EXPECT_EQ(third->z, 3 * 64 * U);

  P_SpawnHoopsAndRings(Thing(604, 384, 384, 200 << 4));
  P_SpawnHoopsAndRings(Thing(605, 384, 384, 200 << 4));
  EXPECT_EQ(levelharness::CountObjects(MT_RING), before + 10 + 8 + 16);
}

// ---- Item respawns

class ItemRespawn : public MapThings {
 protected:
  void SetUp() override {
    MapThings::SetUp();
    multiplayer = true;
    gametype = GT_MATCH;
    cv_itemrespawn.value = 1;
    // In seconds: at 35 tics a second it makes 1050 tics, the wait that the tests step across.
    cv_itemrespawntime.value = 30;
  }
};

// The wait runs from the removal, not from the spawn. Taken at tic 100, the ring must still be
// missing at 1149 and be back at 1150.
TEST_F(ItemRespawn, ATakenRingComesBackAfterTheRespawnTime) {
  mapthing_t *mt = Thing(300, 300, 300);
  P_SpawnHoopsAndRings(mt);
  ASSERT_NE(mt->mobj, nullptr);
  leveltime = 100;
  // Counted while the ring is still there, so one fewer is expected during the wait and the same
  // number after it.
  const size_t rings = levelharness::CountObjects(MT_RING);
  P_RemoveMobj(mt->mobj);
  // Head and tail of the queue differ while an entry is waiting and meet again once it has been
  // used up.
  ASSERT_NE(iquehead, iquetail);

  leveltime = 100 + 1049;
  P_RespawnSpecials();
  EXPECT_EQ(levelharness::CountObjects(MT_RING), rings - 1);
  leveltime = 100 + 1050;
  P_RespawnSpecials();
  EXPECT_EQ(levelharness::CountObjects(MT_RING), rings);
  EXPECT_EQ(iquehead, iquetail);
  const mobj_t *back = Objects(MT_RING).back();
  EXPECT_EQ(back->x, 300 * U);
  // The new object points to the same record as the old one, so it can be queued again when taken.
  EXPECT_EQ(back->spawnpoint, mt);
}

// Both rings are long overdue at tic 5000, yet each call brings back one. The call made under
// co-op must leave the queue as it is, or the two calls after it would find nothing to return.
TEST_F(ItemRespawn, OneEntryPerTicAndNoneInCoop) {
  mapthing_t *a = Thing(300, 300, 300);
  mapthing_t *b = Thing(300, 340, 300);
  P_SpawnHoopsAndRings(a);
  P_SpawnHoopsAndRings(b);
  leveltime = 10;
  P_RemoveMobj(a->mobj);
  P_RemoveMobj(b->mobj);
  // Counted after both removals, so the returns show as plus one and plus two.
  const size_t rings = levelharness::CountObjects(MT_RING);
  leveltime = 5000;

  gametype = GT_COOP;
  P_RespawnSpecials();
  EXPECT_EQ(levelharness::CountObjects(MT_RING), rings);

  gametype = GT_MATCH;
  P_RespawnSpecials();
  EXPECT_EQ(levelharness::CountObjects(MT_RING), rings + 1);
  P_RespawnSpecials();
  EXPECT_EQ(levelharness::CountObjects(MT_RING), rings + 2);
}

// A spawn action that finds the item a ledge to stand on and a lower ceiling
// above it, as the spawn of an item over a 3D floor may.
void FindALedge(mobj_t *mo) {
  // Both limits differ from the field's own 0 and 384, so a height worked out from the sector
  // alone would miss the expected values.
  mo->floorz = 64 * U;
  mo->ceilingz = 320 * U;
}

// The ring's type row and spawn state, put back however the test ends.
struct RingRowsKept {
  // Members are filled when the guard is made, so it has to exist before a test edits the tables.
  // Its destructor also runs when an ASSERT leaves the test early.
  mobjinfo_t info = mobjinfo[MT_RING];
  state_t spawn = states[mobjinfo[MT_RING].spawnstate];
  ~RingRowsKept() {
    mobjinfo[MT_RING] = info;
    // The index comes from the saved row, so the state goes back where it was read, whatever the
    // table row held in between.
    states[info.spawnstate] = spawn;
  }
};

// Respawn heights start from the limits found by the spawn action. Upright, 64 + 1 + 24 = 89;
// flipped, the ring's 24 units come off the 320 ceiling to give 296, and two units of offset make
// it 294.
TEST_F(ItemRespawn, TheItemComesBackByTheFloorAndCeilingItsSpawnFound) {
  const RingRowsKept kept;
  states[mobjinfo[MT_RING].spawnstate].action = FindALedge;
  // This flag makes the spawn run the state's action; without it FindALedge would not be called.
  mobjinfo[MT_RING].flags |= MF_RUNSPAWNFUNC;

  constexpr fixed_t RING_HEIGHT = 24 * U;
  const struct {
    const char *what;
    UINT16 options;
    fixed_t z;
    bool flipped;
  } cases[] = {
      {"on the ledge", 0, 64 * U, false},
      {"one unit and the ambush lift above it", (1 << 4) | MTF_AMBUSH, (64 + 1 + 24) * U, false},
      {"flipped, under the lower ceiling", MTF_OBJECTFLIP, 320 * U - RING_HEIGHT, true},
      {"flipped, two units under it", (2 << 4) | MTF_OBJECTFLIP, (320 - 2) * U - RING_HEIGHT, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    mapthing_t *mt = Thing(300, 300, 300, c.options);
    P_SpawnHoopsAndRings(mt);
    ASSERT_NE(mt->mobj, nullptr);
    leveltime = 100;
    P_RemoveMobj(mt->mobj);
    leveltime = 100 + 1050;
    P_RespawnSpecials();
    const mobj_t *back = Objects(MT_RING).back();
    // Rings of earlier rows are still in the level, so the record is checked before the height is
    // believed.
    ASSERT_EQ(back->spawnpoint, mt);
    EXPECT_EQ(back->z, c.z);
    EXPECT_EQ((back->eflags & MFE_VERTICALFLIP) != 0, c.flipped);
    // The ground flag must agree with the position: it is set in the first row, where the ring
    // rests on the ledge, and clear in the others.
    EXPECT_EQ((back->eflags & MFE_ONGROUND) != 0, back->z == back->floorz);
  }
}

// ---- Converging rings of effect objects

TEST_F(MapThings, EncircleSetsFuseTicsAndInwardMomentum) {
  const size_t before = levelharness::CountObjects(MT_SPARK);
  P_SpawnEncircle(384 * U, 384 * U, 100 * U, 40 * U, 0, MT_SPARK, S_NULL, 0, false);
  EXPECT_EQ(levelharness::CountObjects(MT_SPARK), before);

  P_SpawnEncircle(384 * U, 384 * U, 100 * U, 40 * U, 4, MT_SPARK, S_NULL, 0, false);
  std::vector<mobj_t *> sparks = Objects(MT_SPARK);
  ASSERT_EQ(sparks.size(), before + 4);
  const mobj_t *east = sparks[before];
  EXPECT_EQ(east->fuse, 9);
  EXPECT_EQ(east->tics, 2);
  EXPECT_NEAR(east->x, 384 * U + FixedDiv(40 * U, U + U / 4), SLIVER);
  EXPECT_LT(east->momx, 0);  // towards the centre
  EXPECT_FALSE(east->flags & MF_SPECIAL);
  EXPECT_TRUE(east->flags & MF_NOCLIPTHING);
}

}  // namespace

// ---- Flight axes and the fourth boss's cage and spike balls

namespace {

// Nearness is measured to an axis's circle, not its centre. The probe is 100 units from one axis
// and 150 from the other; a radius of 80 cuts the second to 70 and makes it the closer one.
TEST_F(MapThings, TheClosestAxisCountsItsRadius) {
  mobj_t probe{};
  probe.x = 100 * U;
  probe.y = 384 * U;
  EXPECT_EQ(P_GetClosestAxis(&probe), nullptr);

  mobj_t *near = levelharness::Spawn(MT_AXIS, 200, 384);
  mobj_t *wide = levelharness::Spawn(MT_AXIS, 250, 384);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(P_GetClosestAxis(&probe), near);
  wide->radius = 80 * U;  // its circle comes within 70 units
  EXPECT_EQ(P_GetClosestAxis(&probe), wide);
}

// The hoop's centre is first moved to the nearest point of the axis circle. From x = 600, with an
// axis at 384 and a radius of 100, that is x = 484.
TEST_F(MapThings, HoopsOfSomethingGatherOnTheNearestAxisCircle) {
  const size_t before = levelharness::CountObjects(MT_SPARK);
  P_SpawnHoopOfSomething(600 * U, 384 * U, 100 * U, 64 * U, 4, MT_SPARK, 0);
  EXPECT_EQ(levelharness::CountObjects(MT_SPARK), before);  // no axis: nothing

  mobj_t *axis = levelharness::Spawn(MT_AXIS, 384, 384);
  axis->radius = 100 * U;
  P_SpawnHoopOfSomething(600 * U, 384 * U, 100 * U, 64 * U, 4, MT_SPARK, 0);
  std::vector<mobj_t *> sparks = Objects(MT_SPARK);
  ASSERT_EQ(sparks.size(), before + 4);
  // The radius is taken in whole units against the trigonometry's 16.16, so
  // a 64-unit radius leaves every object on the circle's point itself.
  for (size_t i = before; i < sparks.size(); ++i) {
    EXPECT_NEAR(sparks[i]->x, 484 * U, SLIVER);
    EXPECT_NEAR(sparks[i]->y, 384 * U, SLIVER);
    EXPECT_NEAR(sparks[i]->z, 100 * U - sparks[i]->height / 2, SLIVER);
  }
}

// Sectors are found by tag through chains: firsttag of the bucket gives the first sector and
// nexttag the following ones. The test builds these by hand to show that sharing a bucket is not
// sharing a tag.
TEST_F(MapThings, TheCageMovesAndIsTakenApartThroughTheTagChain) {
  ASSERT_GT(numsectors, 1);
  // The cage's tag of -2 reads as 65534 in unsigned 16 bits, and its bucket is the remainder by
  // the number of sectors.
  const INT32 bucket = static_cast<INT32>(65534u % static_cast<UINT32>(numsectors));
  // Empties each chain, -1 being the end mark, so that the search meets just the sectors linked
  // below.
  for (INT32 i = 0; i < numsectors; ++i) sectors[i].firsttag = sectors[i].nexttag = -1;
  EXPECT_FALSE(P_Boss4MoveCage(16 * U));

  // The bucket holds a cage sector and, after it, a sector of another tag
  // whose number lands in the same bucket.
  const INT32 cage = (bucket + 1) % numsectors;
  const INT32 neighbour = (bucket + 2) % numsectors;
  ASSERT_NE(neighbour, cage);
  sectors[cage].tag = -2;
  // Taking off numsectors once leaves the remainder unchanged: with 10 sectors, 65534 and 65524
  // both fall in bucket 4.
  sectors[neighbour].tag = static_cast<INT16>(65534 - numsectors);
  sectors[bucket].firsttag = cage;
  sectors[cage].nexttag = neighbour;
  const fixed_t floor = sectors[cage].floorheight, ceiling = sectors[cage].ceilingheight;
  const fixed_t otherfloor = sectors[neighbour].floorheight;
  EXPECT_TRUE(P_Boss4MoveCage(16 * U));
  EXPECT_EQ(sectors[cage].floorheight, floor + 16 * U);
  EXPECT_EQ(sectors[cage].ceilingheight, ceiling + 16 * U);

  P_Boss4DestroyCage();
  EXPECT_EQ(sectors[cage].tag, 0);
  // A sector that changes its tag has to leave its old chain, or the neighbour behind it would be
  // lost; here the bucket's head moves on to the neighbour.
  EXPECT_EQ(sectors[bucket].firsttag, neighbour);  // still found by its tag
  EXPECT_EQ(P_FindSectorFromTag(0, -1), cage);       // the cage joined the chain of its new tag
  // The search goes on from the cage and ends, because all chains were emptied above and no other
  // sector was linked under tag 0.
  EXPECT_EQ(P_FindSectorFromTag(0, cage), -1);
  EXPECT_EQ(sectors[neighbour].floorheight, otherfloor);  // never moved with the cage
}

// Heights start from the record's z rather than from the boss: 10 + 16 + 9 = 35 for the first ball
// of a chain.
TEST_F(MapThings, SpikeBallChainsHangAroundTheBossAThirdOfATurnApart) {
  mapthing_t *mt = Thing(0, 384, 384);
  mt->z = 10;
  mobj_t *boss = levelharness::Spawn(MT_RING, 384, 384);
  boss->spawnpoint = mt;
  mobj_t *balls[3];
  for (mobj_t *&b : balls) b = levelharness::Spawn(MT_RING, 100, 100);
  // Three kinds of link make up the set: the boss's tracer leads to the first chain, hnext to the
  // next ball outwards, and a first ball's tracer to the first ball of the next chain.
  P_SetTarget(&boss->tracer, balls[0]);
  P_SetTarget(&balls[0]->hnext, balls[1]);
  P_SetTarget(&balls[0]->tracer, balls[2]);  // the second chain

  P_MapStart();
  P_Boss4MoveSpikeballs(boss, 0, 9 * U);
  P_MapEnd();
  EXPECT_NEAR(balls[0]->x, (384 + 172) * U, SLIVER);
  EXPECT_EQ(balls[0]->z, (10 + 16 + 9) * U);
  // The second ball hangs 124 units beyond the first, at 384 + 172 + 124 = 680.
  EXPECT_NEAR(balls[1]->x, (384 + 172 + 124) * U, SLIVER);
  EXPECT_NEAR(balls[1]->z, (10 + 16 + 8) * U, 4);  // 9 x 8/9 in fixed point
  // 120 degrees round: west of the boss and to the north.
  EXPECT_LT(balls[2]->x, boss->x);
  EXPECT_GT(balls[2]->y, boss->y);
  EXPECT_EQ(balls[2]->z, (10 + 16 + 9) * U);
}

}  // namespace

// ---- Map data of any shape

namespace {

// No result is compared; the test passes if each spawn and the tics after it run to their end.
TEST_F(MapThings, RandomThingRecordsSpawnSafely) {
  // Mostly numbers the game knows, with every option bit and angle.
  std::vector<INT32> numbers = {1, 5, 32, 33, 34, 35, 300, 308, 309, 1705, 1706, 1713, 1800, 3328};
  for (INT32 n = 600; n <= 609; ++n) numbers.push_back(n);
  for (INT32 i = 0; i < NUMMOBJTYPES; ++i)
    if (mobjinfo[i].editornum > 0) numbers.push_back(mobjinfo[i].editornum);
  // The seed is fixed so that a failing run can be repeated.
  std::mt19937 rng(1234);
  for (const INT16 gt : {GT_COOP, GT_MATCH, GT_CTF}) {
    SCOPED_TRACE(gt);
    gametype = gt;
    for (INT32 i = 0; i < 1500; ++i) {
      // Gives x from -200 to 1999; y below runs from -100 to 899.
      const INT16 x = static_cast<INT16>(rng() % 2200) - 200;
      const INT16 y = static_cast<INT16>(rng() % 1000) - 100;
      // Nine draws in ten take a listed number; the tenth takes any from 0 to 4095, known or not.
      const INT32 number = rng() % 10 ? numbers[rng() % numbers.size()] : static_cast<INT32>(rng() % 4096);
      mapthing_t *mt = Thing(number, x, y, static_cast<UINT16>(rng()), static_cast<INT16>(rng()));
      mt->extrainfo = static_cast<UINT8>(rng() & 15);
      P_SpawnMapThing(mt);
      // Each record goes through both spawners whatever its number, so each must cope with numbers
      // meant for the other.
      P_SpawnHoopsAndRings(mt);
    }
    // Lets the new objects think for a while under the gametype they were spawned in, before the
    // next one is set.
    levelharness::RunTics(10);
  }
}

}  // namespace
