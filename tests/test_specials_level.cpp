// The base data set's specials proving ground: its rooms and control
// sectors lie where specials_level.h says, each control's special line
// faces it with its tag, the control row is closed off, and the movers the
// lines name run there when started from their lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "level_harness.h"
#include "map_fixture.h"
#include "p_ceiling.h"
#include "p_elevator.h"
#include "p_floor.h"
#include "r_geometry.h"
#include "specials_level.h"
#include "tag_chains.h"

namespace {

using mapfix::U;
using speclevel::Control;
using speclevel::Room;

const std::string DATADIR = std::string(QVR2_TEST_BINARY_DIR) + "/data/";

sector_t *SectorAt(INT32 x, INT32 y) { return R_PointInSubsector(x * U, y * U)->sector; }

// A sector whose planes a thinker of the level's special set-up moves (in
// the tics the level runs before play they already left the heights the
// level was built with).
bool Driven(const sector_t *s) {
  if (s->floorthinker || s->ceilingthinker) return true;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (th->function == T_RaiseSector && reinterpret_cast<levelspecial_t *>(th)->sector == s) return true;
  return false;
}

class SpecialsLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!levelharness::LoadLevel(DATADIR, speclevel::MAP, &error)) GTEST_SKIP() << error;
    tagchains::Rebuild();
  }
  static INT32 ControlX(const Control &c) { return speclevel::CONTROL_X0 + 128 * c.k; }
  // The line carrying the control's special: its west edge, or for the
  // bouncing pair the edge between the two squares.
  static line_t *SpecialLine(const Control &c) {
    const fixed_t x = (ControlX(c) + (c.special == 53 ? 64 : 0)) * U;
    for (INT32 i = 0; i < numlines; ++i) {
      const line_t &l = lines[i];
      if (l.special == c.special && std::min(l.v1->x, l.v2->x) == x) return &lines[i];
    }
    return nullptr;
  }
};

TEST_F(SpecialsLevel, RoomsLieWhereTheLayoutSays) {
  for (const Room &r : speclevel::ROOMS) {
    SCOPED_TRACE(r.name);
    sector_t *s = SectorAt(r.MidX(), r.MidY());
    // The movers the level starts (the instant ones already done) move
    // their rooms before play.
    bool moved = Driven(s);
    for (const Control &c : speclevel::CONTROLS) moved = moved || (c.tag == r.tag && c.special >= 50 && c.special <= 62);
    if (!moved) {
      EXPECT_EQ(s->floorheight, r.floor * U);
      EXPECT_EQ(s->ceilingheight, r.ceiling * U);
    }
    EXPECT_EQ(s->tag, r.tag);
    EXPECT_EQ(s->special, r.special);
    EXPECT_EQ(SectorAt(r.x1 + 1, r.y1 + 1), s);
    EXPECT_EQ(SectorAt(r.x2 - 1, r.y2 - 1), s);
  }
}

TEST_F(SpecialsLevel, EachControlSectorDrivesItsCasesFromALineThatFacesIt) {
  for (const Control &c : speclevel::CONTROLS) {
    SCOPED_TRACE(c.name);
    sector_t *control = SectorAt(ControlX(c) + 40, 32);
    if (!Driven(control)) {
      EXPECT_EQ(control->floorheight, c.floor * U);
      EXPECT_EQ(control->ceilingheight, c.ceiling * U);
    }
    line_t *line = SpecialLine(c);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->tag, c.tag);
    EXPECT_EQ(line->frontsector, control);
    if (c.slanted) {
      EXPECT_EQ(line->dx < 0 ? -line->dx : line->dx, 16 * U);
      EXPECT_EQ(line->dy < 0 ? -line->dy : line->dy, 64 * U);
    }
    // At least one room carries the tag.
    bool found = false;
    for (const Room &r : speclevel::ROOMS) found = found || r.tag == c.tag;
    EXPECT_TRUE(found);
  }
}

TEST_F(SpecialsLevel, ControlRowIsClosedOff) {
  // Every line of a control sector has nothing behind it but another
  // control sector (the bouncing floor's pair).
  for (const Control &c : speclevel::CONTROLS) {
    SCOPED_TRACE(c.name);
    sector_t *control = SectorAt(ControlX(c) + 40, 32);
    for (size_t i = 0; i < control->linecount; ++i) {
      const line_t *l = control->lines[i];
      const sector_t *other = l->frontsector == control ? l->backsector : l->frontsector;
      if (!other) continue;
      const bool pair = c.special == 53 && other->floorheight == speclevel::BOUNCER_BACK_FLOOR * U &&
                        other->ceilingheight == speclevel::BOUNCER_BACK_CEILING * U;
      EXPECT_TRUE(pair) << "line " << (l - lines) << " opens onto another sector";
    }
  }
}

TEST_F(SpecialsLevel, MoversStartedFromTheirLinesMoveTheirRooms) {
  auto lineof = [&](INT16 special) {
    for (const Control &c : speclevel::CONTROLS)
      if (c.special == special) return SpecialLine(c);
    return static_cast<line_t *>(nullptr);
  };
  sector_t *floor = SectorAt(speclevel::FLOORMOVER.MidX(), speclevel::FLOORMOVER.MidY());
  sector_t *ceiling = SectorAt(speclevel::CEILINGMOVER.MidX(), speclevel::CEILINGMOVER.MidY());
  sector_t *lift = SectorAt(speclevel::LIFT.MidX(), speclevel::LIFT.MidY());
  sector_t *crusher = SectorAt(speclevel::CRUSHER.MidX(), speclevel::CRUSHER.MidY());
  if (!floor->floorthinker) EXPECT_TRUE(EV_DoFloor(lineof(50), instantLowerFloor));
  if (!ceiling->ceilingthinker) EXPECT_TRUE(EV_DoCeiling(lineof(51), instantRaise));
  if (!lift->floorthinker) EXPECT_TRUE(EV_DoElevator(lineof(60), elevateBounce, true));
  if (!crusher->ceilingthinker) EXPECT_TRUE(EV_DoCrush(lineof(61), crushAndRaise));
  levelharness::RunTics(1);
  EXPECT_EQ(floor->floorheight, 0) << "down to the hall's floor at once";
  EXPECT_EQ(ceiling->ceilingheight, 512 * U) << "up to the hall's ceiling at once";
  EXPECT_GT(lift->floorheight, 0) << "the lift heads for the ledge";
  EXPECT_LT(crusher->ceilingheight, 128 * U);
  levelharness::RunTics(200);
  EXPECT_EQ(static_cast<moveelevator_t *>(lift->floorthinker)->delay, 35);
}

}  // namespace
