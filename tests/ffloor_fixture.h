// A 3D floor for tests: its heights, flats, offsets and light live in a
// control sector of its own, not one of the level's (its bottom is the
// control sector's floor, its top the control sector's ceiling). Attach ff
// to a sector's ffloors list and detach it before the fixture goes, or let
// an AttachedFFloor do both.
#pragma once

#include "m_fixed.h"
#include "r_defs.h"
#include "z_zone.h"

struct TestFFloor {
  sector_t control{};
  ffloor_t ff{};

  TestFFloor(fixed_t bottom, fixed_t top, UINT32 flags) {
    control.floorheight = bottom;
    control.ceilingheight = top;
    control.fakeheightsec = control.floorlightfrom = control.ceilinglightfrom = -1;
    control.colormapnum = control.colormapabove = control.colormapbelow = -1;
    ff.bottomheight = &control.floorheight;
    ff.bottompic = &control.floorpic;
    ff.bottomxoffs = &control.floorxoffs;
    ff.bottomyoffs = &control.flooryoffs;
    ff.bottomangle = &control.floorangle;
    ff.topheight = &control.ceilingheight;
    ff.toppic = &control.ceilingpic;
    ff.topxoffs = &control.ceilingxoffs;
    ff.topyoffs = &control.ceilingyoffs;
    ff.topangle = &control.ceilingangle;
    ff.toplight = &control.lightlevel;
    ff.controlsec = -1;  // not one of the level's sectors
    ff.flags = flags;
    ff.alpha = 255;
    ff.culltic = static_cast<tic_t>(-1);  // never culled, as a new 3D floor
  }
  // ff points into control: the pair must not be copied apart.
  TestFFloor(const TestFFloor &) = delete;
  TestFFloor &operator=(const TestFFloor &) = delete;
};

// Puts a test 3D floor at the head of a sector's list for one scope. The
// renderer builds the sector's light list anew on its next frame; leaving,
// the list is freed and the sector is as it was.
class AttachedFFloor {
 public:
  AttachedFFloor(TestFFloor &f, sector_t &target) : f_(f), target_(target) {
    f.ff.target = &target;
    f.ff.next = target.ffloors;
    f.ff.prev = nullptr;
    if (target.ffloors) target.ffloors->prev = &f.ff;
    target.ffloors = &f.ff;
    target.lightsdirty = true;
  }
  ~AttachedFFloor() {
    target_.ffloors = f_.ff.next;
    if (target_.ffloors) target_.ffloors->prev = nullptr;
    f_.ff.next = nullptr;
    f_.ff.target = nullptr;
    if (target_.ffloors) {
      target_.lightsdirty = true;
    } else {
      if (target_.lightlist) Z_Free(target_.lightlist);
      target_.lightlist = nullptr;
      target_.lightcount = 0;
      target_.lightsdirty = false;
    }
  }
  AttachedFFloor(const AttachedFFloor &) = delete;
  AttachedFFloor &operator=(const AttachedFFloor &) = delete;

 private:
  TestFFloor &f_;
  sector_t &target_;
};
