// Making 3D floors: the record and the control sector's attachments, the
// line flags and translucency, the switches and thinkers a kind starts, and
// how objects meet the floors made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "mover_fixture.h"
#include "p_ffloor.h"
#include "p_ffloorbehave.h"
#include "p_floor.h"
#include "p_map.h"
#include "p_pusher.h"
#include "p_retroblock.h"
#include "p_spikes.h"
#include "z_zone.h"

using namespace moverfix;

namespace {

// The flags of the plain solid 3D floor line special (100).
constexpr UINT32 SOLIDFOF = FOF_EXISTS | FOF_SOLID | FOF_RENDERALL | FOF_CUTLEVEL;
// Solid sides, flats that let objects through both ways.
constexpr UINT32 INTANGIBLEFOF = FOF_EXISTS | FOF_SOLID | FOF_RENDERSIDES | FOF_ALLSIDES | FOF_INTANGIBLEFLATS;

class FFloorTest : public MoverTest {
 protected:
  // No sector shows or has a 3D floor yet.
  static void ClearFFloors() {
    for (INT32 s = 0; s < numsectors; ++s) {
      sector_t &sec = sectors[s];
      if (sec.attached) Z_Free(sec.attached);
      if (sec.attachedsolid) Z_Free(sec.attachedsolid);
      sec.attached = nullptr;
      sec.attachedsolid = nullptr;
      sec.numattached = sec.maxattached = 0;
      sec.ffloors = nullptr;
      sec.tagline = nullptr;
      sec.crumblephase = 0;
    }
  }
  void SetUp() override {
    MoverTest::SetUp();
    ClearFFloors();
    CheckForQuicksand = CheckForBustableBlocks = CheckForRetroBlocks = CheckForFloatBob = false;
    // The control sector: strip 5 (0..128), shown in strip 2 by its line.
    controlsec = map.Sector(CONTROL_FRONT);
    target = map.Sector(2);
  }
  void TearDown() override {
    CheckForQuicksand = CheckForBustableBlocks = CheckForRetroBlocks = CheckForFloatBob = false;
    ClearFFloors();
    MoverTest::TearDown();
  }
  INT32 ControlIndex() const { return static_cast<INT32>(controlsec - sectors); }

  sector_t *controlsec = nullptr;
  sector_t *target = nullptr;
};

TEST_F(FFloorTest, NewFloorPointsIntoItsControlSectorAndIsAttachedOnce) {
  // The control sector comes with the loader's block of one entry.
  controlsec->maxattached = 1;
  controlsec->attached = static_cast<size_t *>(Z_Calloc(sizeof(size_t), ZT_STATIC, nullptr));
  controlsec->attachedsolid = static_cast<INT32 *>(Z_Calloc(sizeof(INT32), ZT_STATIC, nullptr));

  ffloor_t *ff = P_AddFakeFloor(target, controlsec, control, SOLIDFOF, nullptr);
  ASSERT_NE(ff, nullptr);
  EXPECT_EQ(ff->flags, SOLIDFOF);
  EXPECT_EQ(ff->controlsec, ControlIndex());
  EXPECT_EQ(ff->target, target);
  EXPECT_EQ(ff->masterline, control);
  EXPECT_EQ(ff->alpha, 255);
  EXPECT_EQ(ff->culltic, static_cast<tic_t>(-1));
  EXPECT_EQ(target->ffloors, ff);
  EXPECT_EQ(ff->prev, nullptr);
  EXPECT_EQ(ff->next, nullptr);
  // Heights and flats are read through to the control sector.
  controlsec->ceilingheight = 100 * U;
  controlsec->floorpic = 4;
  EXPECT_EQ(*ff->topheight, 100 * U);
  EXPECT_EQ(*ff->bottomheight, 0);
  EXPECT_EQ(*ff->bottompic, 4);
  EXPECT_EQ(ff->toplight, &controlsec->lightlevel);

  EXPECT_EQ(controlsec->numattached, 1u);
  EXPECT_EQ(controlsec->attached[0], 2u);
  EXPECT_EQ(controlsec->attachedsolid[0], static_cast<INT32>(FOF_SOLID));
  EXPECT_EQ(controlsec->tagline, control);

  // The same pair again makes nothing but still names the newer line.
  EXPECT_EQ(P_AddFakeFloor(target, controlsec, neighbourline, SOLIDFOF, nullptr), nullptr);
  EXPECT_EQ(controlsec->numattached, 1u);
  EXPECT_EQ(controlsec->tagline, neighbourline);
  EXPECT_EQ(ff->next, nullptr);
  // A sector is never its own 3D floor.
  EXPECT_EQ(P_AddFakeFloor(controlsec, controlsec, control, SOLIDFOF, nullptr), nullptr);
}

TEST_F(FFloorTest, ControlSectorShownInFiveSectorsGrowsItsAttachments) {
  std::vector<size_t> capacities;
  for (INT32 s : {0, 1, 2, 3, 4}) {
    ASSERT_NE(P_AddFakeFloor(map.Sector(s), controlsec, control, SOLIDFOF & ~FOF_BLOCKOTHERS, nullptr), nullptr);
    capacities.push_back(controlsec->maxattached);
  }
  EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8}));
  ASSERT_EQ(controlsec->numattached, 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(controlsec->attached[i], i);
    EXPECT_EQ(controlsec->attachedsolid[i], static_cast<INT32>(FOF_BLOCKPLAYER));
  }
}

TEST_F(FFloorTest, FloorsJoinTheTargetsListAtTheTail) {
  ffloor_t *first = P_AddFakeFloor(target, controlsec, control, SOLIDFOF, nullptr);
  ffloor_t *second = P_AddFakeFloor(target, map.Sector(CONTROL_BACK), control, SOLIDFOF, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(target->ffloors, first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->prev, first);
}

TEST_F(FFloorTest, LineFlagsNarrowWhoASolidFloorBlocks) {
  struct Case {
    const char *name;
    UINT16 lineflags;
    UINT32 flags, made;
  };
  const Case cases[] = {
      {"both", 0, SOLIDFOF, SOLIDFOF},
      {"players only", ML_EFFECT1, SOLIDFOF, SOLIDFOF & ~FOF_BLOCKOTHERS},
      {"all but players", ML_EFFECT2, SOLIDFOF, SOLIDFOF & ~FOF_BLOCKPLAYER},
      {"nobody", ML_EFFECT1 | ML_EFFECT2, SOLIDFOF, SOLIDFOF & ~FOF_SOLID},
      {"not solid: untouched", ML_EFFECT1, FOF_EXISTS | FOF_SWIMMABLE, FOF_EXISTS | FOF_SWIMMABLE},
  };
  INT32 s = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    control->flags = static_cast<UINT16>(ML_TWOSIDED | c.lineflags);
    ffloor_t *ff = P_AddFakeFloor(map.Sector(s % 5), map.Sector(s / 5 + CONTROL_FRONT), control, c.flags, nullptr);
    s++;
    ASSERT_NE(ff, nullptr);
    EXPECT_EQ(ff->flags, c.made);
  }
  // What the attachment records as solid is taken before the line's say.
  EXPECT_EQ(controlsec->attachedsolid[3], static_cast<INT32>(FOF_SOLID));
}

TEST_F(FFloorTest, TranslucentFloorTakesItsAlphaFromTheFrontTopTexture) {
  struct Case {
    const char *name;
    UINT32 flags;
    INT32 toptexture, alpha;
  };
  const Case cases[] = {
      {"written #127", FOF_EXISTS | FOF_TRANSLUCENT, 128, 128},
      {"written #000", FOF_EXISTS | FOF_TRANSLUCENT, 1, 1},
      {"no top texture", FOF_EXISTS | FOF_TRANSLUCENT, 0, 128},
      {"opaque", FOF_EXISTS, 200, 255},
  };
  INT32 s = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FrontSide(control).toptexture = c.toptexture;
    ffloor_t *ff = P_AddFakeFloor(map.Sector(s++), controlsec, control, c.flags, nullptr);
    ASSERT_NE(ff, nullptr);
    EXPECT_EQ(ff->alpha, c.alpha);
  }
}

TEST_F(FFloorTest, InvertedControlSectorIsReportedAndSwapped) {
  controlsec->floorheight = 96 * U;
  controlsec->ceilingheight = 32 * U;
  control->tag = 44;
  ffloor_t *ff = nullptr;
  const std::string out = consolecapture::Capture(
      [&] { ff = P_AddFakeFloor(target, controlsec, control, SOLIDFOF, nullptr); });
  EXPECT_NE(out.find("A FOF tagged 44 has a top height below its bottom."), std::string::npos) << out;
  ASSERT_NE(ff, nullptr);
  EXPECT_EQ(controlsec->floorheight, 32 * U);
  EXPECT_EQ(controlsec->ceilingheight, 96 * U);
}

TEST_F(FFloorTest, KindsSetTheirSwitchesAndStartTheirThinkersOncePerTarget) {
  struct Case {
    const char *name;
    UINT32 flags;
    boolean *flag;
  };
  const Case cases[] = {
      {"quicksand", FOF_EXISTS | FOF_QUICKSAND, &CheckForQuicksand},
      {"bust up", FOF_EXISTS | FOF_SOLID | FOF_BUSTUP, &CheckForBustableBlocks},
      {"shatter", FOF_EXISTS | FOF_SHATTER, &CheckForBustableBlocks},
      {"spin bust", FOF_EXISTS | FOF_SPINBUST, &CheckForBustableBlocks},
      {"question block", FOF_EXISTS | FOF_SOLID | FOF_RETRO, &CheckForRetroBlocks},
      {"bobbing", FOF_EXISTS | FOF_SOLID | FOF_FLOATBOB, &CheckForFloatBob},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_NE(P_AddFakeFloor(map.Sector(0), controlsec, control, c.flags, nullptr), nullptr);
    EXPECT_TRUE(*c.flag);
    TearDown();
  }

  // A control sector shown in two sectors gets two checkers and two
  // floaters; a crumbling one is marked ready to crumble.
  SetUp();
  TagSector(map.Sector(0), 9);
  P_AddFakeFloor(map.Sector(0), controlsec, control, FOF_EXISTS | FOF_SOLID | FOF_RETRO | FOF_FLOATBOB, nullptr);
  P_AddFakeFloor(map.Sector(2), controlsec, control, FOF_EXISTS | FOF_SOLID | FOF_RETRO | FOF_FLOATBOB, nullptr);
  EXPECT_EQ(CountThinkers(T_RetroBlockChecker), 2u);
  EXPECT_EQ(CountThinkers(T_FloatSector), 2u);
  std::vector<INT32> watched;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function != T_FloatSector) continue;
    const auto *f = reinterpret_cast<levelspecial_t *>(th);
    EXPECT_EQ(f->sector, controlsec);
    EXPECT_EQ(f->sourceline, control);
    watched.push_back(f->vars[0]);
  }
  EXPECT_EQ(watched, (std::vector<INT32>{9, 0}));
  EXPECT_EQ(controlsec->crumblephase, 0);
  P_AddFakeFloor(map.Sector(1), controlsec, control, FOF_EXISTS | FOF_SOLID | FOF_CRUMBLE, nullptr);
  EXPECT_EQ(controlsec->crumblephase, 1);
}

TEST_F(FFloorTest, SpikesOfTheControlSectorActOnTheTargetToo) {
  auto *spikes = static_cast<levelspecial_t *>(Z_Calloc(sizeof(levelspecial_t), ZT_SPECIALTHINKER, nullptr));
  spikes->thinker.function = T_SpikeSector;
  spikes->sector = controlsec;
  P_AddThinker(&spikes->thinker);
  // Through the per-sector lists as well as through the whole ring.
  thinker_t *listed[] = {&spikes->thinker};
  std::vector<sectorthinkers_t> lists(numsectors);
  lists[ControlIndex()] = {1, listed};
  ASSERT_NE(P_AddFakeFloor(map.Sector(0), controlsec, control, SOLIDFOF, lists.data()), nullptr);
  ASSERT_NE(P_AddFakeFloor(map.Sector(1), controlsec, control, SOLIDFOF, nullptr), nullptr);
  // Both walks reach the control sector's spikes: each target gets spikes
  // of its own, decided by the control sector.
  EXPECT_EQ(CountThinkers(T_SpikeSector), 3u);
  std::vector<sector_t *> targets;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function != T_SpikeSector || th == &spikes->thinker) continue;
    const auto *added = reinterpret_cast<levelspecial_t *>(th);
    EXPECT_EQ(added->vars[0], ControlIndex());
    targets.push_back(added->sector);
  }
  EXPECT_EQ(targets, (std::vector<sector_t *>{map.Sector(0), map.Sector(1)}));
}

// Friction and pushers of the control sector get copies that act on each
// target, with the control sector as their referrer; another sector's
// thinkers are not copied.
TEST_F(FFloorTest, FrictionAndPushersOfTheControlSectorActOnTheTargetToo) {
  const INT32 ctl = ControlIndex();
  Add_Friction(0xD000, 0x3000, ctl, -1);
  Add_Pusher(p_wind, 10 * FRACUNIT, -3 * FRACUNIT, nullptr, ctl, -1, 1, 0);
  Add_Friction(0xF000, 0x1000, 4, -1);
  std::vector<thinker_t *> listed;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) listed.push_back(th);
  std::vector<sectorthinkers_t> lists(numsectors);
  lists[ctl] = {listed.size(), listed.data()};
  // Through the per-sector lists as well as through the whole ring.
  ASSERT_NE(P_AddFakeFloor(map.Sector(0), controlsec, control, SOLIDFOF, lists.data()), nullptr);
  ASSERT_NE(P_AddFakeFloor(map.Sector(1), controlsec, control, SOLIDFOF, nullptr), nullptr);

  std::vector<const friction_t *> frictions;
  std::vector<const pusher_t *> pushers;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function == T_Friction) frictions.push_back(reinterpret_cast<const friction_t *>(th));
    if (th->function == T_Pusher) pushers.push_back(reinterpret_cast<const pusher_t *>(th));
  }
  ASSERT_EQ(frictions.size(), 4u);
  ASSERT_EQ(pushers.size(), 3u);
  for (INT32 copy = 0; copy < 2; copy++) {
    SCOPED_TRACE(copy);
    const friction_t *f = frictions[2 + copy];
    EXPECT_EQ(f->affectee, copy);
    EXPECT_EQ(f->referrer, ctl);
    EXPECT_TRUE(f->fromfof);
    EXPECT_EQ(f->friction, 0xD000);
    EXPECT_EQ(f->movefactor, 0x3000);
    const pusher_t *p = pushers[1 + copy];
    EXPECT_EQ(p->affectee, copy);
    EXPECT_EQ(p->referrer, ctl);
    EXPECT_TRUE(p->fromfof);
    EXPECT_EQ(p->type, p_wind);
    EXPECT_EQ(p->xmag, 10);
    EXPECT_EQ(p->ymag, -3);
    EXPECT_EQ(p->magnitude, pushers[0]->magnitude);
    EXPECT_TRUE(p->exclusive);
    EXPECT_FALSE(p->slider);
  }
}

// ---- Objects and the floors made.

class FFloorObjects : public FFloorTest {
 protected:
  // Where an object dropped from above at (320, 64) would come to rest.
  fixed_t RestingHeight(UINT32 flags, fixed_t dropz) {
    controlsec->floorheight = 32 * U;
    controlsec->ceilingheight = 64 * U;
    EXPECT_NE(P_AddFakeFloor(target, controlsec, control, flags, nullptr), nullptr);
    mobj_t *mo = mapfix::Spawn(MT_PLAYER, 320 * U, 64 * U, dropz);
    EXPECT_TRUE(P_CheckPosition(mo, mo->x, mo->y));
    const fixed_t rest = tmfloorz;
    mapfix::EndCheck();
    return rest;
  }
};

TEST_F(FFloorObjects, DroppedObjectRestsOnASolidTopAndFallsThroughIntangibleFlats) {
  EXPECT_EQ(RestingHeight(SOLIDFOF, 100 * U), 64 * U);
}

TEST_F(FFloorObjects, IntangibleFlatsLetADroppedObjectFallThrough) {
  EXPECT_EQ(RestingHeight(INTANGIBLEFOF, 100 * U), 0);
}

TEST_F(FFloorObjects, SolidBustableBlockThatBreaksFromBelowIsNoGoo) {
  // The bit that means goo in water means "breaks only from below" on a
  // bustable block: an object dropped on the block rests on its top.
  EXPECT_EQ(RestingHeight(SOLIDFOF | FOF_BUSTUP | FOF_SHATTERBOTTOM, 100 * U), 64 * U);
}

TEST(FFloorKinds, GooIsReadOnlyOnWaterAndBreakingFromBelowOnlyOnBustableFloors) {
  struct Case {
    UINT32 flags;
    bool goo, frombelow;
  };
  const Case cases[] = {
      {FOF_SWIMMABLE | FOF_SHATTERBOTTOM, true, false},
      {FOF_SOLID | FOF_BUSTUP | FOF_SHATTERBOTTOM, false, true},
      {FOF_SOLID | FOF_SHATTERBOTTOM, false, false},
      {FOF_SWIMMABLE, false, false},
      {FOF_SOLID | FOF_BUSTUP, false, false},
  };
  for (const Case &c : cases) {
    ffloor_t ff{};
    ff.flags = c.flags;
    EXPECT_EQ(P_FFloorIsGoo(&ff) != 0, c.goo) << std::hex << c.flags;
    EXPECT_EQ(P_FFloorBreaksFromBelow(&ff) != 0, c.frombelow) << std::hex << c.flags;
  }
}

// ---- A moving control sector carries its 3D floor.

TEST_F(FFloorObjects, ObjectOnAMovingThreeDFloorRidesItAndIsNotSquashedIntoTheCeiling) {
  controlsec->floorheight = 32 * U;
  controlsec->ceilingheight = 64 * U;
  ASSERT_NE(P_AddFakeFloor(target, controlsec, control, SOLIDFOF, nullptr), nullptr);
  mobj_t *mo = mapfix::Spawn(MT_PLAYER, 320 * U, 64 * U, 64 * U);
  mo->floorz = 64 * U;
  mo->flags |= MF_PUSHABLE;
  // Up 8 a tic: the 3D floor's top carries the body.
  EXPECT_EQ(T_MovePlane(controlsec, 8 * U, 128 * U, false, 1, 1), MOVE_OK);
  EXPECT_EQ(mo->z, 72 * U);
  mapfix::EndCheck();
  // Up to 80 would leave 128 - 80 = 48 for a 48-unit body: fits; 88 does
  // not: the step is taken back and reported.
  EXPECT_EQ(T_MovePlane(controlsec, 8 * U, 128 * U, false, 1, 1), MOVE_OK);
  mapfix::EndCheck();
  EXPECT_EQ(T_MovePlane(controlsec, 8 * U, 128 * U, false, 1, 1), MOVE_CRUSHED);
  EXPECT_EQ(controlsec->ceilingheight, 80 * U);
  EXPECT_EQ(mo->z, 80 * U);
  mapfix::EndCheck();
}

}  // namespace
