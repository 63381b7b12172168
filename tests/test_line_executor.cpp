// Linedef executor triggers and actions on scripts built in the test: the
// order executors run in, the conditions that stop a call, delays, the
// nesting limit, open and endless outlines, and the actions that change
// sectors, lines and the activator.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console.h"
#include "d_net.h"
#include "d_player.h"
#include "executor_fixture.h"
#include "executor_log.h"
#include "g_game.h"
#include "info.h"
#include "m_cond.h"
#include "m_random.h"
#include "p_lineaction.h"
#include "p_lights.h"
#include "p_lineexec.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_scroll.h"
#include "p_tick.h"
#include "r_state.h"

namespace {

using execfixture::Exec;
using execfixture::ExecutorScript;
using execfixture::LineShape;
using execfixture::Plain;
using execfixture::Trigger;

// A level of a few plain sectors (no geometry) with a script on top.
class Executors : public ::testing::Test {
 protected:
  // The saved globals are put back in TearDown, so a test can point them at its own level and
  // leave the process as it found it. P_InitThinkers comes first, so no thinker of an earlier test
  // runs in this one.
  void SetUp() override {
    P_InitThinkers();
    savedsectors_ = sectors;
    savednumsectors_ = numsectors;
    savedlines_ = lines;
    savednumlines_ = numlines;
    savedsides_ = sides;
    savednumsides_ = numsides;
    lines = nullptr;
    numlines = 0;
    sides = nullptr;
    numsides = 0;
    level_.assign(8, sector_t{});
    for (sector_t &s : level_) s.specialflags = 1;
    // From here on sectors points into level_'s own storage, so level_ must not grow or shrink
    // during a test: a reallocation would leave the global dangling.
    sectors = level_.data();
    numsectors = static_cast<INT32>(level_.size());
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      playeringame[i] = false;
      // A blank player struct here lets PlayerObject set just the fields that link the slot to its
      // object.
      players[i] = player_t{};
    }
    netgame = multiplayer = false;
    log_ = std::make_unique<executorlog::Recorder>();
  }
  // The thinker list is emptied while level_ and objects_ are still alive, since both are members
  // that are destroyed after this returns.
  void TearDown() override {
    log_.reset();
    script_.reset();
    P_InitThinkers();
    sectors = savedsectors_;
    numsectors = savednumsectors_;
    lines = savedlines_;
    numlines = savednumlines_;
    sides = savedsides_;
    numsides = savednumsides_;
  }

  // The script is built on first use and then shared, so several Script() calls in one test add to
  // the same script. After NewScript the next call starts an empty one.
  ExecutorScript &Script() {
    if (!script_) script_ = std::make_unique<ExecutorScript>();
    return *script_;
  }
  // A fresh script (inside a table-driven test).
  void NewScript() {
    // The level's sectors, the objects and the players stay as the last case left them. A
    // table-driven test therefore has to undo by hand what its cases change there.
    script_.reset();
    log_->Clear();
  }

  // An object not linked into the level, as the executors see it.
  mobj_t &Object(mobjtype_t type = MT_UNKNOWN) {
    // Objects are held by pointer, so a reference handed out earlier stays valid when a later call
    // makes the vector grow. Tests rely on this when they hold two or three objects at once.
    objects_.push_back(std::make_unique<mobj_t>());
    mobj_t &mo = *objects_.back();
    mo.type = type;
    mo.info = &mobjinfo[type];
    mo.state = &states[mo.info->spawnstate];
    mo.health = 1;
    mo.scale = mo.destscale = FRACUNIT;
    mo.height = mo.info->height;
    // The object is not added to the thinker list here, so P_RunThinkers does not move it. The
    // function is set because it is what tells a live object from a removed one, which the test of
    // a removed activator makes use of.
    mo.thinker.function = P_MobjThinker;
    return mo;
  }
  // Health is the ring count plus one, so 0 rings gives health 1. A second call for the same slot
  // links the player to the new object, while the old one stays in objects_ until the fixture
  // goes.
  mobj_t &PlayerObject(INT32 slot, INT32 rings = 0) {
    mobj_t &mo = Object(MT_PLAYER);
    mo.player = &players[slot];
    mo.health = rings + 1;
    players[slot].mo = &mo;
    players[slot].health = rings + 1;
    playeringame[slot] = true;
    return mo;
  }

  // Gives the recorded tags in the order they were run. The tests use special 450 as a probe: it
  // runs its own tag, which leaves a mark even when no trigger has that tag. Trigger(300, 1)
  // followed by Exec(450, 2) therefore records {1, 2}.
  std::vector<INT32> Runs() const { return log_->Tags(); }

  std::vector<sector_t> level_;
  std::unique_ptr<executorlog::Recorder> log_;
  std::unique_ptr<ExecutorScript> script_;
  std::vector<std::unique_ptr<mobj_t>> objects_;

 private:
  sector_t *savedsectors_ = nullptr;
  INT32 savednumsectors_ = 0;
  line_t *savedlines_ = nullptr;
  INT32 savednumlines_ = 0;
  side_t *savedsides_ = nullptr;
  INT32 savednumsides_ = 0;
};

// Takes the shape by value so it can wrap an Exec(...) directly inside a list of lines.
LineShape Reversed(LineShape l) {
  l.reversed = true;
  return l;
}

// ---- Triggers

TEST_F(Executors, RunInOutlineOrderFromTheTriggerOrInArrayOrder) {
  struct Case {
    const char *name;
    UINT16 flags;
    std::vector<INT32> expected;
  };
  // The trigger is the second line of four. The walk goes on from it to 12 and 13 and wraps round
  // to 11, while the array order begins with 11 because that line was laid down before the
  // trigger.
  const Case cases[] = {
      {"around the outline, starting after the trigger", 0, {1, 12, 13, 11}},
      {"every executor in array order", ML_EFFECT5, {1, 11, 12, 13}},
  };
  for (const Case &c : cases) {
    NewScript();
    sector_t *ctl = Script().Control();
    // Lines running either way round must not change the order.
    Script().Loop(ctl, {Exec(450, 11), Trigger(300, 1, c.flags), Reversed(Exec(450, 12)), Exec(450, 13)});
    Script().Install();
    P_LinedefExecute(1, nullptr, nullptr);
    EXPECT_EQ(Runs(), c.expected) << c.name;
  }
}

TEST_F(Executors, AFailedConditionEndsTheWholeCall) {
  mobj_t &mo = PlayerObject(0);
  players[0].charability = 3;
  sector_t *first = Script().Control();
  sector_t *second = Script().Control();
  // 305 asks for ability length / 10: 20 units is ability 2.
  Script().Loop(first, {Trigger(305, 1, 0, 20), Exec(450, 21), Plain()});
  // Both triggers carry tag 1, so one call reaches both outlines in turn. This one has no
  // condition of its own, so a missing 22 shows that the failed 305 ended the call and not just
  // its own outline.
  Script().Loop(second, {Trigger(300, 1), Exec(450, 22), Plain()});
  Script().Install();
  P_LinedefExecute(1, &mo, nullptr);
  EXPECT_EQ(Runs(), std::vector<INT32>{1}) << "the 300 after the failed 305 is not looked at";

  log_->Clear();
  // Ability 2 now equals 20 / 10, so the first outline runs and the call goes on to the second,
  // giving 21 before 22.
  players[0].charability = 2;
  P_LinedefExecute(1, &mo, nullptr);
  EXPECT_EQ(Runs(), (std::vector<INT32>{1, 21, 22}));
}

TEST_F(Executors, RingCountsCompareAsTheFlagsSay) {
  struct Case {
    const char *name;
    UINT16 flags;
    INT32 rings;
    bool fires;
  };
  // The line's length, 10, is the number of rings asked for, and the flags pick the comparison.
  // The unequal cases lie one ring to either side of 10, so a comparison that is off by one shows
  // up.
  const Case cases[] = {
      {"equal: 10 of 10", 0, 10, true},      {"equal: 9 of 10", 0, 9, false},
      {"at most: 9", ML_NOCLIMB, 9, true},    {"at most: 11", ML_NOCLIMB, 11, false},
      {"at least: 11", ML_BLOCKMONSTERS, 11, true}, {"at least: 9", ML_BLOCKMONSTERS, 9, false},
  };
  for (const Case &c : cases) {
    NewScript();
    sector_t *ctl = Script().Control();
    Script().Loop(ctl, {Trigger(303, 1, c.flags, 10), Exec(450, 2), Plain()});
    Script().Install();
    // With 10 rings the object's health is 11, so the exact case passes only if the extra point of
    // health is taken off before comparing.
    mobj_t &mo = PlayerObject(0, c.rings);
    P_LinedefExecute(1, &mo, nullptr);
    // Two entries are the call's own tag and the probe. A condition that fails leaves the 1 alone.
    EXPECT_EQ(Runs().size() == 2, c.fires) << c.name;
  }
  // Without an object (level load, the no-more-enemies thinker) there is
  // no ring test.
  log_->Clear();
  // The script still installed is that of the last case, at least 10 rings, which has just failed
  // for a player with 9. The same trigger now lets the call through.
  P_LinedefExecute(1, nullptr, nullptr);
  EXPECT_EQ(Runs(), (std::vector<INT32>{1, 2}));
}

TEST_F(Executors, OnceTriggersFireOnceAndTheThinkerOnlyOnesNever) {
  sector_t *ctl = Script().Control();
  Script().Loop(ctl, {Trigger(304, 1), Exec(450, 2), Plain()});
  sector_t *each = Script().Control();
  Script().Loop(each, {Trigger(301, 5), Exec(450, 6), Plain()});
  Script().Install();
  // The first call records 1 and 2 and clears the special of the 304 line. The second records just
  // 1, since no trigger with that tag is left to find.
  P_LinedefExecute(1, nullptr, nullptr);
  P_LinedefExecute(1, nullptr, nullptr);
  EXPECT_EQ(Script().Line(0)->special, 0);
  // The call itself is recorded as 5, but 6 is missing because a 301 does not answer to
  // P_LinedefExecute.
  P_LinedefExecute(5, nullptr, nullptr);
  EXPECT_EQ(Runs(), (std::vector<INT32>{1, 2, 1, 5}));
}

TEST_F(Executors, TeamAndEmeraldConditions) {
  mobj_t &red = PlayerObject(0);
  mobj_t &blue = PlayerObject(1);
  players[0].ctfteam = 1;
  players[1].ctfteam = 2;
  sector_t *ctl = Script().Control();
  Script().Loop(ctl, {Trigger(309, 1), Exec(450, 2), Plain()});
  sector_t *gems = Script().Control();
  Script().Loop(gems, {Trigger(300, 3), Exec(450, 4), Plain()});
  Script().Install();
  // The player of team 2 goes first and records a lone 1; the player of team 1 then gets past the
  // 309 and records 1 and 2.
  P_LinedefExecute(1, &blue, nullptr);
  P_LinedefExecute(1, &red, nullptr);
  EXPECT_EQ(Runs(), (std::vector<INT32>{1, 1, 2}));

  log_->Clear();
  level_[0].special = 6 << 4;  // the caller asks for all seven emeralds
  // 0x3F has six bits set, so the first call stops at the condition and records 3 alone. 0x7F has
  // all seven and lets the probe add 4.
  emeralds = 0x3F;
  P_LinedefExecute(3, &red, &level_[0]);
  emeralds = 0x7F;
  P_LinedefExecute(3, &red, &level_[0]);
  // The emeralds are a global that SetUp does not reset, so they are cleared here for the tests
  // that follow.
  emeralds = 0;
  EXPECT_EQ(Runs(), (std::vector<INT32>{3, 3, 4}));
  EXPECT_EQ(triplinecaller, &level_[0]);
}

TEST_F(Executors, DelayedExecutorFiresAfterTheBackSectorsHeights) {
  mobj_t &mo = Object();
  sector_t *delay = Script().Control(5 * FRACUNIT, 30 * FRACUNIT);  // 5 + 30 = 35 tics
  sector_t *ctl = Script().Control();
  LineShape flip = Exec(433, 0, ML_DONTPEGTOP);
  // The delay is read from the sector on the back of the executor line, its floor height plus its
  // ceiling height in whole units. ML_DONTPEGTOP is what asks for a delay at all.
  flip.back = delay;
  Script().Loop(ctl, {Trigger(300, 1), flip, Plain()});
  Script().Install();
  P_LinedefExecute(1, &mo, nullptr);
  // This loop runs 34 tics, one short of the delay, so the next P_RunThinkers is the tic on which
  // the executor fires.
  for (INT32 tic = 1; tic < 35; tic++) P_RunThinkers();
  EXPECT_FALSE(mo.flags2 & MF2_OBJECTFLIP) << "not before the 35th tic";
  P_RunThinkers();
  EXPECT_TRUE(mo.flags2 & MF2_OBJECTFLIP);
  EXPECT_EQ(mo.thinker.references, 0) << "the delay lets go of its activator";
}

TEST_F(Executors, DelayedExecutorOfARemovedActivatorRunsWithoutOne) {
  mobj_t &mo = Object();
  // Heights of 0 and 2 make a delay of two tics, matching the two P_RunThinkers calls below.
  sector_t *delay = Script().Control(0, 2 * FRACUNIT);
  sector_t *ctl = Script().Control();
  LineShape flip = Exec(433, 0, ML_DONTPEGTOP);
  flip.back = delay;
  Script().Loop(ctl, {Trigger(300, 1), flip, Plain()});
  Script().Install();
  P_LinedefExecute(1, &mo, nullptr);
  // The object is not in the thinker list, so changing its function is enough to make it look
  // removed. Its memory stays valid in objects_, which lets the test read its flags and reference
  // count afterwards.
  mo.thinker.function = P_RemoveThinkerDelayed;  // removed meanwhile
  P_RunThinkers();
  P_RunThinkers();
  // The delay has run out by now, so an unchanged flag means the action got no object to flip. The
  // count of 0 shows the delay gave up its reference even so.
  EXPECT_FALSE(mo.flags2 & MF2_OBJECTFLIP);
  EXPECT_EQ(mo.thinker.references, 0);
}

TEST_F(Executors, DelayedExecutorWithoutABackSideIsSkippedNotFatal) {
  sector_t *ctl = Script().Control();
  // The first executor asks for a delay but has no back sector to read it from. It alone is
  // dropped: the walk goes on to the next line, so 3 is recorded and 2 is not.
  Script().Loop(ctl, {Trigger(300, 1), Exec(450, 2, ML_DONTPEGTOP), Exec(450, 3)});
  Script().Install();
  P_LinedefExecute(1, nullptr, nullptr);
  EXPECT_NE(log_->Text().find("P_AddExecutorDelay: Line has no backsector!"), std::string::npos);
  EXPECT_EQ(Runs(), (std::vector<INT32>{1, 3}));
}

TEST_F(Executors, ExecutorsCallingTheirOwnTagStopAtTheNestingLimit) {
  sector_t *ctl = Script().Control();
  // The executor runs the very tag that started it, so without a limit the calls would nest until
  // the stack ran out.
  Script().Loop(ctl, {Trigger(300, 1), Exec(450, 1), Plain()});
  Script().Install();
  P_LinedefExecute(1, nullptr, nullptr);
  EXPECT_EQ(Runs().size(), static_cast<size_t>(MAXEXECUTORNESTING + 1));
  const std::string text = log_->Text();
  EXPECT_NE(text.find("Linedef executors call each other too deeply; tag 1 is not run"), std::string::npos);
}

TEST_F(Executors, AnOpenOutlineEndsTheCallAfterWhatAlreadyRan) {
  sector_t *open = Script().Control();
  Script().OpenChain(open, {Trigger(300, 1), Exec(450, 2)});
  sector_t *later = Script().Control();
  // This outline is closed and has the same tag, so it would run if the call went on. The missing
  // 3 shows that the broken outline before it stops the search for further triggers.
  Script().Loop(later, {Trigger(300, 1), Exec(450, 3), Plain()});
  Script().Install();
  P_LinedefExecute(1, nullptr, nullptr);
  EXPECT_EQ(Runs(), (std::vector<INT32>{1, 2}));
  EXPECT_NE(log_->Text().find("is not closed at vertex"), std::string::npos);
}

TEST_F(Executors, AnOutlineThatNeverComesBackEndsAfterItsLineCount) {
  // The trigger a-b leads by b-c into a triangle c-d-e that comes before
  // b-c in the array, so the walk circles the triangle for ever.
  sector_t *ctl = Script().Control();
  Script().OpenChain(ctl, {Trigger(300, 1), Exec(450, 2), Exec(450, 3), Exec(450, 4), Exec(450, 5)});
  Script().Install();
  // The vertices are fetched before any rewiring, because wire overwrites the ends they are read
  // from.
  vertex_t *b = Script().Line(0)->v2, *c = Script().Line(1)->v2, *d = Script().Line(2)->v2, *e = Script().Line(3)->v2;
  auto wire = [&](INT32 n, vertex_t *from, vertex_t *to) {
    Script().Line(n)->v1 = from;
    Script().Line(n)->v2 = to;
  };
  // After the four calls the lines are a-b, c-d, d-e, e-c and b-c. From b the walk takes the last
  // line, tag 5, then circles through 2, 3 and 4 and meets 2 again. That is the fifth step, and
  // the trigger has not been reached.
  wire(1, c, d);
  wire(2, d, e);
  wire(3, e, c);
  wire(4, b, c);
  P_LinedefExecute(1, nullptr, nullptr);
  EXPECT_EQ(Runs(), (std::vector<INT32>{1, 5, 2, 3, 4, 2})) << "five steps for five lines, then the walk stops";
  EXPECT_NE(log_->Text().find("does not lead back to its trigger line"), std::string::npos);
}

// ---- Actions

TEST_F(Executors, RetaggingTakesTheWholeTaggedSetFirst) {
  // Giving a sector its new tag takes it out of the set with tag 10. Three sectors are used so
  // that a walk which loses its place after the first change leaves one of them behind.
  for (INT32 i = 0; i < 3; i++) level_[i].tag = 10;
  sector_t *ctl = Script().Control();
  Script().Loop(ctl, {Trigger(300, 1), Exec(409, 10, 0, 20), Plain()});
  Script().Install();
  P_LinedefExecute(1, nullptr, nullptr);
  for (INT32 i = 0; i < 3; i++) EXPECT_EQ(level_[i].tag, 20) << i;
  EXPECT_EQ(level_[3].tag, 0);
}

TEST_F(Executors, LightCopyAndFrontSectorRetag) {
  level_[2].tag = 7;
  level_[2].lightlevel = 100;
  // A sector of the fixture serves as the control sector here, so the test can set its light
  // beforehand. The 402 copies both the level and floorlightfrom from it to the sectors with tag
  // 7.
  sector_t *ctl = &level_[5];
  ctl->lightlevel = 200;
  ctl->floorlightfrom = 3;
  Script().Loop(ctl, {Trigger(300, 1), Exec(402, 7), Exec(410, 0, 0, 44)});
  Script().Install();
  P_LinedefExecute(1, nullptr, nullptr);
  EXPECT_EQ(level_[2].lightlevel, 200);
  EXPECT_EQ(level_[2].floorlightfrom, 3);
  EXPECT_EQ(ctl->tag, 44) << "410 retags the executor's own front sector";
}

TEST_F(Executors, FreezeAndScaleTheActivator) {
  struct Case {
    const char *name;
    INT16 special;
    UINT16 flags;
    // A freeze reads its number of tics from frontx, and a scale reads its percentage from the
    // line's length. Each case sets the one its action uses.
    INT32 frontx, length;
    UINT16 nocontrol;
    fixed_t destscale;
  };
  // For the scale, 200 / 100 gives 2 * FRACUNIT. The lower bound 0x28F is 655, which is 65536 /
  // 100 rounded down. The freeze cases expect the scale to stay at the FRACUNIT that Object sets.
  const Case cases[] = {
      {"freeze 0 tics is 1 tic", 437, 0, 0, 64, 1, FRACUNIT},
      {"freeze with the camera flag", 437, ML_NOCLIMB, 20, 64, 0x8000 | 20, FRACUNIT},
      {"scale 200 units is double", 438, 0, 0, 200, 0, 2 * FRACUNIT},
      {"scale never below 0.01", 438, 0, 0, 0, 0, 0x28F},
  };
  for (const Case &c : cases) {
    NewScript();
    mobj_t &mo = PlayerObject(0);
    sector_t *ctl = Script().Control();
    LineShape action = Exec(c.special, 0, c.flags, c.length);
    action.frontx = c.frontx;
    Script().Loop(ctl, {Trigger(300, 1), action, Plain()});
    Script().Install();
    P_LinedefExecute(1, &mo, nullptr);
    EXPECT_EQ(players[0].powers[pw_nocontrol], c.nocontrol) << c.name;
    EXPECT_EQ(mo.destscale, c.destscale) << c.name;
    // Neither NewScript nor PlayerObject clears the powers, so without this the freeze of one case
    // would still be there when the scale cases expect 0.
    players[0].powers[pw_nocontrol] = 0;
  }
}

TEST_F(Executors, ScaleStaysWithinTheMapsHeightRange) {
  mobj_t &mo = PlayerObject(0);
  // The height is changed in a copy, because mobjinfo is shared by every object of the type and by
  // later tests.
  mobjinfo_t tall = *mo.info;
  tall.height = 1000 * FRACUNIT;
  mo.info = &tall;
  sector_t *ctl = Script().Control();
  // A length of 30000 asks for scale 300, which would make the object 300000 units tall. To stay
  // within 16384 units the scale has to end at about 16.
  Script().Loop(ctl, {Trigger(300, 1), Exec(438, 0, 0, 30000), Plain()});
  Script().Install();
  P_LinedefExecute(1, &mo, nullptr);
  EXPECT_GT(mo.destscale, FRACUNIT);
  // The product is taken in 64 bits: both factors are fixed-point numbers, and 1000 units times a
  // scale of 16 does not fit in 32 bits.
  EXPECT_LE(INT64{mo.info->height} * mo.destscale >> FRACBITS, INT64{16384} << FRACBITS);
}

TEST_F(Executors, CutAwayViewAimsByDegreesOfAnySize) {
  struct Case {
    INT32 degrees;
    angle_t aiming;
  };
  constexpr angle_t kDegree = ANGLE_90 / 90;  // 2^30 / 90, truncated
  // The angle is brought into 0 to 359 before it is multiplied. As kDegree is truncated, the order
  // matters: 270 * kDegree is 256 less than what -90 * kDegree wraps to. In the same way 90 *
  // kDegree falls 64 short of ANGLE_90.
  const Case cases[] = {{90, 90 * kDegree}, {-90, 270 * kDegree}, {359, 359 * kDegree}, {720 + 45, 45 * kDegree}};
  for (const Case &c : cases) {
    NewScript();
    mobj_t &mo = PlayerObject(0);
    mobj_t &view = Object(MT_ALTVIEWMAN);
    level_[4].tag = 9;
    // Object does not link anything into the level, so the view object is put in the tagged
    // sector's list by hand for the 422 to find.
    level_[4].thinglist = &view;
    sector_t *ctl = Script().Control();
    LineShape cut = Exec(422, 9, ML_NOCLIMB, 70);
    cut.frontx = c.degrees;
    Script().Loop(ctl, {Trigger(300, 1), cut, Plain()});
    Script().Install();
    P_LinedefExecute(1, &mo, nullptr);
    EXPECT_EQ(players[0].awayviewmobj, &view) << c.degrees;
    EXPECT_EQ(players[0].awayviewtics, 70) << c.degrees;
    EXPECT_EQ(players[0].awayviewaiming, c.aiming) << c.degrees;
    // The view is cleared through P_SetTarget and not by plain assignment, so that the reference
    // counted on the view object is given back. The next case then starts without a view.
    P_SetTarget(&players[0].awayviewmobj, nullptr);
    level_[4].thinglist = nullptr;
  }
}

// The adjustable lights take their dark level from the executor's front
// sector and their bright level from the tagged sector, or from the back
// sector when the line asks for it; then the sector's own level is kept
// inside the effect's range.
TEST_F(Executors, AdjustableLightsTakeTheirRangeAndKeepTheLevelInIt) {
  struct Case {
    const char *name;
    INT16 special;
    UINT16 flags;
    bool back;
    INT16 former;
    thinkfunc_t think;
    INT32 dark, bright;
    INT16 after;
  };
  // The dark level is 64 throughout, from the front sector. The bright level is 200 when the flag
  // is set and there is a back sector, otherwise the tagged sector's former level. A former level
  // of 30 is raised to 64, one of 250 is lowered to 200, and 100 lies inside the range and stays.
  const Case cases[] = {
      {"fire flicker, own range", 416, 0, true, 160, T_FireFlicker, 64, 160, 160},
      {"flag without a back sector", 416, ML_NOCLIMB, false, 160, T_FireFlicker, 64, 160, 160},
      {"glow from behind, level inside", 417, ML_NOCLIMB, true, 100, T_Glow, 64, 200, 100},
      {"strobe from behind, raised to dark", 418, ML_NOCLIMB, true, 30, T_StrobeFlash, 64, 200, 64},
      {"strobe in step, lowered to bright", 419, ML_NOCLIMB, true, 250, T_StrobeFlash, 64, 200, 200},
      {"back sector unused without the flag", 417, 0, true, 120, T_Glow, 64, 120, 120},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NewScript();
    // The light thinker of the previous case goes first, then its sector is blanked. This way the
    // lightthinker checked below can only be the one this case made.
    P_InitThinkers();
    level_[2] = sector_t{};
    level_[2].specialflags = 1;
    level_[2].tag = 4;
    level_[2].lightlevel = c.former;
    sector_t *ctl = Script().Control();
    ctl->lightlevel = 64;
    sector_t *behind = Script().Control();
    behind->lightlevel = 200;
    LineShape light = Exec(c.special, 4, c.flags);
    if (c.back) light.back = behind;
    Script().Loop(ctl, {Trigger(300, 1), light, Plain()});
    Script().Install();
    P_LinedefExecute(1, nullptr, nullptr);
    // The effect structs begin with their thinker, so one pointer can be read as a thinker to
    // check its function and then cast to the struct that belongs to it.
    auto *th = static_cast<thinker_t *>(level_[2].lightthinker);
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(th->function, c.think);
    INT32 dark = -1, bright = -1;
    if (c.think == T_FireFlicker) {
      dark = reinterpret_cast<fireflicker_t *>(th)->darklevel;
      bright = reinterpret_cast<fireflicker_t *>(th)->brightlevel;
    } else if (c.think == T_Glow) {
      dark = reinterpret_cast<glow_t *>(th)->darklevel;
      bright = reinterpret_cast<glow_t *>(th)->brightlevel;
    } else {
      dark = reinterpret_cast<strobeflash_t *>(th)->darklevel;
      bright = reinterpret_cast<strobeflash_t *>(th)->brightlevel;
    }
    EXPECT_EQ(dark, c.dark);
    EXPECT_EQ(bright, c.bright);
    EXPECT_EQ(level_[2].lightlevel, c.after);
  }
}

// The strobe's dark and bright times are the line's width and height in
// whole units, either way round; 419 starts in step.
TEST_F(Executors, StrobeTimesComeFromTheLinesShapeEitherWayRound) {
  level_[1].tag = 9;
  level_[1].lightlevel = 192;
  level_[3].tag = 8;
  level_[3].lightlevel = 192;
  sector_t *ctl = Script().Control();
  ctl->lightlevel = 32;
  // The negative length and, on the next line, the negative rise stand for lines drawn in the
  // opposite direction. The times must come out positive: -48 gives 48 and -7 gives 7.
  LineShape strobe = Exec(418, 9, 0, -48);
  strobe.rise = 12;
  LineShape instep = Exec(419, 8, 0, 20);
  instep.rise = -7;
  Script().Loop(ctl, {Trigger(300, 1), strobe, instep, Plain()});
  Script().Install();
  P_LinedefExecute(1, nullptr, nullptr);
  auto *first = static_cast<strobeflash_t *>(level_[1].lightthinker);
  auto *second = static_cast<strobeflash_t *>(level_[3].lightthinker);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->darktime, 48);
  EXPECT_EQ(first->brighttime, 12);
  // A 418 starts with a counter that varies between 1 and 8, so the test can check only the range.
  EXPECT_GE(first->counter, 1);
  EXPECT_LE(first->counter, 8);
  EXPECT_EQ(second->darktime, 20);
  EXPECT_EQ(second->brighttime, 7);
  EXPECT_EQ(second->counter, 1) << "in step: every such strobe changes on the next tic";
}

// 435 gives new speeds to the scrollers of the planes and the carried
// objects of tagged sectors, and leaves wall scrollers and other sectors'
// scrollers alone.
TEST_F(Executors, ScrollSpeedChangesPlaneAndCarryScrollersOfTaggedSectors) {
  level_[2].tag = 5;
  level_[3].tag = 6;
  // The order of these calls is the order of the thinker list, and the expected speeds below are
  // listed in it. They all start at FRACUNIT, which differs from both new values, so a scroller
  // that was not touched is easy to tell.
  Add_Scroller(sc_floor, FRACUNIT, FRACUNIT, -1, 2, 0, 0);
  Add_Scroller(sc_carry, FRACUNIT, FRACUNIT, -1, 2, 0, 0);
  Add_Scroller(sc_ceiling, FRACUNIT, FRACUNIT, -1, 2, 0, 0);
  Add_Scroller(sc_side, FRACUNIT, FRACUNIT, -1, 2, 0, 0);  // side 2, not sector 2
  Add_Scroller(sc_floor, FRACUNIT, FRACUNIT, -1, 3, 0, 0);
  sector_t *ctl = Script().Control();
  LineShape speed = Exec(435, 5, 0, 64);
  speed.rise = -32;
  Script().Loop(ctl, {Trigger(300, 1), speed, Plain()});
  Script().Install();
  P_LinedefExecute(1, nullptr, nullptr);
  std::vector<std::pair<fixed_t, fixed_t>> speeds;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (th->function == T_Scroll) speeds.emplace_back(reinterpret_cast<scroll_t *>(th)->dx, reinterpret_cast<scroll_t *>(th)->dy);
  // 64 units >> 5 is 2 units; times 3/32 is 0x3000. -32 units gives -0x1800.
  const std::vector<std::pair<fixed_t, fixed_t>> expected = {
      {0x3000, -0x1800}, {0x3000, -0x1800}, {0x3000, -0x1800}, {FRACUNIT, FRACUNIT}, {FRACUNIT, FRACUNIT}};
  EXPECT_EQ(speeds, expected);
}

TEST_F(Executors, ActionsOnAMissingFirstTaggedSectorDoNothing) {
  mobj_t &mo = PlayerObject(0);
  sector_t *ctl = Script().Control();
  // No sector has tag 77, so the search for the first tagged sector finds nothing. Both actions
  // need such a sector, one for the destination and one for the view, and must leave the player as
  // it is.
  Script().Loop(ctl, {Trigger(300, 1), Exec(412, 77), Exec(422, 77), Plain()});
  Script().Install();
  const fixed_t x = mo.x;
  P_LinedefExecute(1, &mo, nullptr);
  EXPECT_EQ(mo.x, x);
  EXPECT_EQ(players[0].awayviewmobj, nullptr);
}

TEST_F(Executors, StopLeavesTheSmallestMomentumNotZero) {
  mobj_t &mo = Object();
  mo.momx = mo.momy = mo.momz = 5 * FRACUNIT;
  mo.pmomz = FRACUNIT;
  sector_t *ctl = Script().Control();
  Script().Loop(ctl, {Trigger(300, 1), Exec(426), Plain()});
  Script().Install();
  P_LinedefExecute(1, &mo, nullptr);
  // 1 is the smallest step of a fixed_t, 1/65536 of a unit. The object hardly moves, yet a test of
  // its momentum against zero still sees it moving.
  EXPECT_EQ(mo.momx, 1);
  EXPECT_EQ(mo.momy, 1);
  EXPECT_EQ(mo.momz, 1);
  EXPECT_EQ(mo.pmomz, 0);
}

TEST_F(Executors, UnlockTriggerRemovesItsOwnSpecialEvenInANetGame) {
  struct Case {
    boolean net;
    UINT32 unlocked;
  };
  // The front offset 5 selects bit 5. In a net game the bit stays clear, but the line's special is
  // removed in both cases.
  for (const Case &c : {Case{false, 1u << 5}, Case{true, 0}}) {
    NewScript();
    unlocktriggers = 0;
    netgame = c.net;
    sector_t *ctl = Script().Control();
    LineShape unlock = Exec(441);
    unlock.frontx = 5;
    Script().Loop(ctl, {Trigger(300, 1), unlock, Plain()});
    Script().Install();
    P_LinedefExecute(1, nullptr, nullptr);
    EXPECT_EQ(unlocktriggers, c.unlocked) << c.net;
    EXPECT_EQ(Script().Line(1)->special, 0) << c.net;
  }
  // SetUp does not reset unlocktriggers, so the bits are cleared here.
  netgame = false;
  unlocktriggers = 0;
}

TEST_F(Executors, RandomTagLiesBetweenTheOffsetsEitherWayRound) {
  sector_t *ctl = Script().Control();
  LineShape random = Exec(451);
  // The larger offset comes first, so the ends have to be put in order before drawing. The range 2
  // to 5 leaves out tag 1, which would make the executor call its own trigger and spoil the count.
  random.frontx = 5;
  random.fronty = 2;
  Script().Loop(ctl, {Trigger(300, 1), random, Plain()});
  Script().Install();
  for (INT32 i = 0; i < 20; i++) P_LinedefExecute(1, nullptr, nullptr);
  const std::vector<INT32> runs = Runs();
  ASSERT_EQ(runs.size(), 40u);
  // Each call records 1 and then the drawn tag, so 20 calls give 40 entries and the draws are at
  // the odd places.
  for (size_t i = 1; i < runs.size(); i += 2) {
    EXPECT_GE(runs[i], 2);
    EXPECT_LE(runs[i], 5);
  }
}

TEST_F(Executors, ObjectStatesOfATypeInTaggedSectors) {
  mobj_t &a = Object(MT_UNKNOWN);
  mobj_t &b = Object(MT_UNKNOWN);
  mobj_t &other = Object(MT_ALTVIEWMAN);
  // The object of another type stands between the two that match, so the walk has to pass over it
  // and go on to reach b.
  a.snext = &other;
  other.snext = &b;
  level_[1].tag = 3;
  level_[1].thinglist = &a;
  a.state = b.state = &states[S_PLAY_STND];
  // The expected state is read before the call, because the call replaces a.state.
  const statenum_t next = a.state->nextstate;
  sector_t *ctl = Script().Control();
  sector_t *backsec = Script().Control();
  LineShape change = Exec(442, 3);
  // The front side's top texture number names the object type, and the back side's names the
  // state.
  change.fronttop = MT_UNKNOWN;
  change.back = backsec;
  change.backtop = 0;  // "-": no state named
  Script().Loop(ctl, {Trigger(300, 1), change, Plain()});
  Script().Install();
  P_LinedefExecute(1, nullptr, nullptr);
  EXPECT_EQ(a.state, &states[next]) << "no state named: the next state, not removal";
  EXPECT_EQ(b.state, &states[next]);
  EXPECT_EQ(other.state, &states[other.info->spawnstate]);
  level_[1].thinglist = nullptr;
}

}  // namespace
