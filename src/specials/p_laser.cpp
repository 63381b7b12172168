// Laser and blinking blocks.
#include "p_laser.h"

#include <algorithm>
#include <vector>

#include "info.h"
#include "p_ffloor.h"
#include "p_inter.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_specsearch.h"
#include "p_specalloc.h"
#include "r_defs.h"
#include "r_state.h"
#include "s_sound.h"
#include "sounds.h"

namespace {

// The objects the laser reaches this tic, each held by a counted reference:
// hurting one may remove it or others and rewrite the sector's list.
class HeldObjects {
 public:
  // Counts the nodes first so that the vector gets its full size before P_SetTarget is given the
  // addresses of its slots; growing it later could move them. Both walks stop at the first node
  // without a thing.
  explicit HeldObjects(const msecnode_t *first) {
    size_t n = 0;
    for (const msecnode_t *node = first; node && node->thing; node = node->sectornext) n++;
    held_.assign(n, nullptr);
    size_t i = 0;
    for (const msecnode_t *node = first; node && node->thing; node = node->sectornext) P_SetTarget(&held_[i++], node->thing);
  }
  ~HeldObjects() {
    for (mobj_t *&mo : held_) P_SetTarget(&mo, nullptr);
  }
  // A copy would hold the same pointers without having counted them, and both destructors would
  // then release them.
  HeldObjects(const HeldObjects &) = delete;
  HeldObjects &operator=(const HeldObjects &) = delete;
  const std::vector<mobj_t *> &Objects() const { return held_; }

 private:
  std::vector<mobj_t *> held_;
};

}  // namespace

void T_LaserFlash(thinker_t *thinker) {
  auto *flash = reinterpret_cast<laserflash_t *>(thinker);
  // Without a block yet, the thinker makes one itself. When P_AddFakeFloor gives null, it does
  // nothing else and tries again next tic.
  if (!flash->ffloor) {
    flash->ffloor = P_AddFakeFloor(flash->sector, flash->controlsector, flash->sourceline, LASERFLAGS, nullptr);
    if (!flash->ffloor) return;
  }
  ffloor_t *rover = flash->ffloor;
  if (!(rover->flags & FOF_EXISTS)) return;
  if (leveltime & 1)
    rover->flags |= FOF_RENDERALL;
  else
    rover->flags &= ~FOF_RENDERALL;

  sector_t *sector = flash->sector;
  // The sum needs 64 bits: heights of 20000 and 18000 units add up to 38000, past what fixed_t
  // holds, though their middle, 19000, fits.
  sector->soundorg.z = static_cast<fixed_t>((INT64{*rover->topheight} + *rover->bottomheight) / 2);
  S_StartSound(&sector->soundorg, sfx_laser);

  const sector_t *control = flash->controlsector;
  const bool bossesimmune = flash->sourceline && (flash->sourceline->flags & ML_EFFECT1);
  const HeldObjects held(sector->touching_thinglist);
  for (mobj_t *mo : held.Objects()) {
    // Hurting an earlier object may have removed this one; the held reference keeps it readable
    // for this test.
    if (P_MobjWasRemoved(mo)) continue;
    if (bossesimmune && (mo->flags & MF_BOSS)) continue;
    // Merely touching does not count: with the control sector from 0 to 64, an object standing at
    // 64 or one whose top is at 0 is spared.
    if (mo->z >= control->ceilingheight || INT64{mo->z} + mo->height <= control->floorheight) continue;
    if (mo->flags & MF_SHOOTABLE)
      P_DamageMobj(mo, nullptr, nullptr, 1);
    else if (mo->type == MT_GUARDSHIELD)
      P_KillMobj(mo, nullptr, nullptr);
  }
}

// ---- Blinking blocks

void Add_MasterDisappearer(tic_t appeartime, tic_t disappeartime, tic_t offset, INT32 line, INT32 sourceline) {
  auto *d = P_NewSpecialThinker<disappear_t>(T_Disappear);
  d->appeartime = static_cast<INT32>(appeartime);
  d->disappeartime = static_cast<INT32>(disappeartime);
  d->offset = static_cast<INT32>(offset);
  d->affectee = line;
  d->sourceline = sourceline;
  d->visible = true;
  // The first call of T_Disappear therefore hides the block at once. The offset runs down only
  // while hidden, so it lengthens just the first absence: offset 10 and disappeartime 35 bring the
  // block back 45 tics later.
  d->timer = 1;
}

void T_Disappear(thinker_t *thinker) {
  auto *d = reinterpret_cast<disappear_t *>(thinker);
  if (!d->visible && d->offset > 0) {
    d->offset--;
    return;
  }
  if (--d->timer > 0) return;
  line_t *master = &lines[d->affectee];
  const bool quiet = lines[d->sourceline].flags & ML_NOCLIMB;
  for (INT32 s = P_FindSectorFromTag(master->tag, -1); s >= 0; s = P_FindSectorFromTag(master->tag, s)) {
    sector_t &sec = sectors[s];
    for (ffloor_t *rover = sec.ffloors; rover; rover = rover->next) {
      // Sectors with this tag may also show floors of other lines, which must not blink along.
      if (rover->masterline != master) continue;
      if (d->visible) {
        rover->flags &= ~FOF_EXISTS;
      } else {
        rover->flags |= FOF_EXISTS;
        if (!quiet) {
          sec.soundorg.z = *rover->topheight;
          S_StartSound(&sec.soundorg, sfx_appear);
        }
      }
    }
    sec.lightsdirty = true;
  }
  // Flipped only after the loop, so that the floors in all tagged sectors change the same way.
  d->visible = !d->visible;
  // A time of zero or less would count below zero and never blink again:
  // it lasts one tic.
  d->timer = std::max(d->visible ? d->appeartime : d->disappeartime, 1);
}
