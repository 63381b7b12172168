// The crumbling block, the question block and the spikes of the specials
// proving ground, as the level's own set-up makes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d_player.h"
#include "g_game.h"
#include "level_harness.h"
#include "map_fixture.h"
#include "p_ffloorbehave.h"
#include "p_laser.h"
#include "p_map.h"
#include "p_playerspawn.h"
#include "p_retroblock.h"
#include "p_saveg.h"
#include "p_spikes.h"
#include "p_tick.h"
#include "r_geometry.h"
#include "r_state.h"
#include "specials_level.h"
#include "support/thinker_count.h"

using namespace thinkercount;

namespace {

using mapfix::U;
using speclevel::Room;

// Plays the special blocks in a fully loaded map, with player 0 spawned as in a game. A test looks
// up a room's 3D floor by flag, follows controlsec to the control sector that really moves, places
// the body, sets the block off and runs tics. The archive test goes further: it saves with three
// effects running, reloads the map, restores the archive and saves again to compare the bytes.
// Sectors, lines and players are globals that a level load replaces or refills, so pointers into
// them last only until the next load.
const std::string DATADIR = std::string(QVR2_TEST_BINARY_DIR) + "/data/";

sector_t *SectorAt(INT32 x, INT32 y) { return R_PointInSubsector(x * U, y * U)->sector; }

class ProvingGroundBlocks : public ::testing::Test {
 protected:
  mobj_t *body = nullptr;

  // A map that can't be loaded skips the test rather than failing it. The slot must be in the game
  // with a health of 1, alive without rings, before P_SpawnPlayer gives it a body.
  void SetUp() override {
    std::string error;
    if (!levelharness::LoadLevel(DATADIR, speclevel::MAP, &error)) GTEST_SKIP() << error;
    playeringame[0] = true;
    players[0] = player_t{};
    players[0].health = 1;
    P_SpawnPlayer(0);
    body = players[0].mo;
    ASSERT_NE(body, nullptr);
  }
  void TearDown() override {
    playeringame[0] = false;
    players[0] = player_t{};
  }
  // The first 3D floor of the room with one of the flags.
  static ffloor_t *FloorIn(const Room &room, UINT32 flag) {
    // The centre of the room stands for the whole of it. The result is null when no floor there
    // has the flag, so callers check it first.
    for (ffloor_t *rover = SectorAt(room.MidX(), room.MidY())->ffloors; rover; rover = rover->next)
      if (rover->flags & flag) return rover;
    return nullptr;
  }
  // Momentum is cleared so that a fall or push from before the move does not carry the body off
  // its new place.
  void PutBody(const Room &room, fixed_t z) {
    P_TeleportMove(body, room.MidX() * U, room.MidY() * U, z);
    body->momx = body->momy = body->momz = 0;
  }
};

TEST_F(ProvingGroundBlocks, CrumbleBlockGoesThroughItsPhasesAndComesBack) {
  ffloor_t *rover = FloorIn(speclevel::CRUMBLE, FOF_CRUMBLE);
  ASSERT_NE(rover, nullptr);
  sector_t *control = &sectors[rover->controlsec];
  const fixed_t floor = control->floorheight, ceiling = control->ceilingheight;
  EXPECT_EQ(control->crumblephase, 1);  // a crumbling block at rest
  PutBody(speclevel::CRUMBLE, ceiling);
  ASSERT_EQ(EV_StartCrumble(control, rover, false, &players[0], rover->alpha, !(rover->flags & FOF_NORETURN)), 1);
  EXPECT_EQ(control->crumblephase, 2);
  // Phase 2 is the wait and phase 3 the fall. The wait takes 35 tics, so the block still rests
  // after 34 and has dropped by 36. The fall's countdown is 525 tics, and one more tic puts the
  // block back: 35 + 525 + 1 = 561, the sum of the three runs here.
  levelharness::RunTics(34);
  EXPECT_EQ(control->crumblephase, 2);
  EXPECT_EQ(control->ceilingheight, ceiling);
  levelharness::RunTics(2);
  EXPECT_EQ(control->crumblephase, 3);
  EXPECT_LT(control->ceilingheight, ceiling);
  levelharness::RunTics(525);
  EXPECT_EQ(control->crumblephase, 1);
  EXPECT_EQ(control->floorheight, floor);
  EXPECT_EQ(control->ceilingheight, ceiling);
  EXPECT_EQ(control->floorthinker, nullptr);
  EXPECT_EQ(CountThinkers(T_StartCrumble), 0u);
  EXPECT_EQ(levelharness::CountObjects(MT_CRUMBLEOBJ), 0u);
}

TEST_F(ProvingGroundBlocks, QuestionBlockRisesAndSettlesAndGivesItsRing) {
  ffloor_t *rover = FloorIn(speclevel::QUESTION, FOF_RETRO);
  ASSERT_NE(rover, nullptr);
  sector_t *control = &sectors[rover->controlsec];
  const fixed_t floor = control->floorheight, ceiling = control->ceilingheight;
  // A ring inside the block: in its control sector, out of reach.
  const fixed_t cx = control->soundorg.x, cy = control->soundorg.y;
  mobj_t *ring = levelharness::SpawnFixed(MT_RING, cx, cy, floor + 8 * U);
  ASSERT_NE(ring, nullptr);
  ASSERT_EQ(SearchRetroNode(control->touching_thinglist), ring);
  // Subtracting the body's height puts its head right against the underside of the block, where a
  // hit from below happens.
  PutBody(speclevel::QUESTION, floor - body->height);
  const INT32 health = body->health;
  sector_t *room = SectorAt(speclevel::QUESTION.MidX(), speclevel::QUESTION.MidY());
  ASSERT_EQ(EV_RetroBlock(control, room, *rover->topheight, body), 1);
  EXPECT_EQ(body->health, health + 1);  // the hitter got the ring
  fixed_t highest = ceiling;
  for (INT32 i = 0; i < 60 && control->ceilingthinker; i++) {
    levelharness::RunTics(1);
    highest = std::max(highest, control->ceilingheight);
  }
  EXPECT_EQ(highest, ceiling + 32 * U);
  EXPECT_EQ(control->floorheight, floor);
  EXPECT_EQ(control->ceilingheight, ceiling);
  EXPECT_EQ(control->floorthinker, nullptr);
  // Empty now, the block shows its empty face and only sounds when hit.
  const side_t &face = sides[rover->masterline->sidenum[0]];
  // The front side of the master line keeps the empty face as its top texture; the emptied block
  // copies it to the middle one.
  EXPECT_EQ(face.midtexture, face.toptexture);
  EXPECT_EQ(EV_RetroBlock(control, room, *rover->topheight, body), 1);
  EXPECT_EQ(control->ceilingthinker, nullptr);
}

// A player joining while a block crumbles, a question block bumps and the
// blinking blocks blink receives them all and runs them on from where they
// were.
TEST_F(ProvingGroundBlocks, RunningBlocksTravelInTheWorldArchive) {
  ffloor_t *crumble = FloorIn(speclevel::CRUMBLE, FOF_CRUMBLE);
  ffloor_t *question = FloorIn(speclevel::QUESTION, FOF_RETRO);
  ASSERT_NE(crumble, nullptr);
  ASSERT_NE(question, nullptr);
  sector_t *crumbling = &sectors[crumble->controlsec];
  sector_t *bumped = &sectors[question->controlsec];
  PutBody(speclevel::CRUMBLE, crumbling->ceilingheight);
  ASSERT_EQ(EV_StartCrumble(crumbling, crumble, false, &players[0], crumble->alpha, true), 1);
  // A ring inside the question block, or it has nothing to give and stays.
  ASSERT_NE(levelharness::SpawnFixed(MT_RING, bumped->soundorg.x, bumped->soundorg.y, bumped->floorheight + 8 * U),
            nullptr);
  PutBody(speclevel::QUESTION, bumped->floorheight - body->height);
  ASSERT_EQ(EV_RetroBlock(bumped, SectorAt(speclevel::QUESTION.MidX(), speclevel::QUESTION.MidY()),
                          *question->topheight, body),
            1);
  // The blinking is hung on the crumbling block's master line, so one block carries two effects.
  // After three tics the crumbling is still in its 35-tic wait and the bump is under way, so the
  // archive catches them in mid-run.
  Add_MasterDisappearer(35, 70, 10, static_cast<INT32>(crumble->masterline - lines), static_cast<INT32>(crumble->masterline - lines));
  levelharness::RunTics(3);
  const size_t crumbles = CountThinkers(T_StartCrumble), bumps = CountThinkers(T_RetroBlock), blinks = CountThinkers(T_Disappear);
  ASSERT_EQ(crumbles, 1u);
  ASSERT_EQ(bumps, 1u);
  ASSERT_EQ(blinks, 1u);
  // Numbers are kept because the reload below makes the sector pointers stale.
  const INT32 crumblingnum = static_cast<INT32>(crumbling - sectors), bumpednum = static_cast<INT32>(bumped - sectors);

  gamestate = GS_LEVEL;  // the archive carries a level only while one runs
  std::vector<UINT8> first(786428);
  // The buffer starts larger than needed and is cut to the length written, so that the vectors
  // compared at the end hold archive bytes and no unused tail.
  first.resize(P_SaveNetGame(first.data(), first.size()));
  ASSERT_GT(first.size(), 0u);
  std::string error;
  // A fresh load puts the blocks back at rest, so the running thinkers counted afterwards can only
  // have come from the archive. The sector slots must point at them again too, or a second hit
  // could start a rival thinker.
  ASSERT_TRUE(levelharness::LoadLevel(DATADIR, speclevel::MAP, &error)) << error;
  P_MapEnd();
  ASSERT_TRUE(P_LoadNetGame(first.data(), first.size()));
  EXPECT_EQ(CountThinkers(T_StartCrumble), crumbles);
  EXPECT_EQ(CountThinkers(T_RetroBlock), bumps);
  EXPECT_EQ(CountThinkers(T_Disappear), blinks);
  ASSERT_NE(sectors[crumblingnum].floorthinker, nullptr);
  EXPECT_EQ(static_cast<thinker_t *>(sectors[crumblingnum].floorthinker)->function, T_StartCrumble);
  ASSERT_NE(sectors[bumpednum].ceilingthinker, nullptr);
  EXPECT_EQ(static_cast<thinker_t *>(sectors[bumpednum].ceilingthinker)->function, T_RetroBlock);
  std::vector<UINT8> second(786428);
  second.resize(P_SaveNetGame(second.data(), second.size()));
  // Saving the restored world must give the same bytes, which also covers heights, timers and
  // other saved state not checked one by one above.
  EXPECT_EQ(second, first);
  gamestate = GS_NONE;
}

TEST_F(ProvingGroundBlocks, SpikesHurtAPlayerAndLeaveNoMarkers) {
  sector_t *spikes = SectorAt(speclevel::SPIKES.MidX(), speclevel::SPIKES.MidY());
  ASSERT_EQ(CountThinkers(T_SpikeSector) > 0, true);
  PutBody(speclevel::SPIKES, spikes->floorheight);
  players[0].health = body->health = 11;  // ten rings
  // A flashing player is spared from damage, so the timer is cleared for the spikes to count.
  players[0].powers[pw_flashing] = 0;
  levelharness::RunTics(35);
  EXPECT_LT(body->health, 11);
  EXPECT_EQ(levelharness::CountObjects(MT_NULL), 0u);
}

}  // namespace
