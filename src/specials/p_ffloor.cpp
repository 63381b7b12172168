// Making 3D floors. A 3D floor only points into its control sector, so
// whatever moves the control sector's planes moves the block in every
// sector that shows it.
#include "p_ffloor.h"

#include "console.h"
#include "p_ffloorbehave.h"
#include "p_floor.h"
#include "p_floor_internal.h"
#include "p_specalloc.h"
#include "p_pusher.h"
#include "p_retroblock.h"
#include "p_specsearch.h"
#include "p_spikes.h"
#include "r_state.h"
#include "z_zone.h"

// Cleared by the level special set-up before the 3D floors are made.
boolean CheckForQuicksand;
boolean CheckForBustableBlocks;
boolean CheckForRetroBlocks;
boolean CheckForFloatBob;

boolean P_FFloorIsGoo(const ffloor_t *rover) {
  return (rover->flags & FOF_SWIMMABLE) && (rover->flags & FOF_SHATTERBOTTOM);
}

boolean P_FFloorBreaksFromBelow(const ffloor_t *rover) {
  return (rover->flags & FOF_BUSTUP) && (rover->flags & FOF_SHATTERBOTTOM);
}

namespace {

// The translucency a master line asks for: its front side's top texture
// holds a number (stored one above what was written), else half.
constexpr INT32 DEFAULTALPHA = 128;
constexpr INT32 OPAQUE = 255;

// Records the target among the sectors the control sector is shown in;
// false when it is there already.
bool Attach(sector_t *control, size_t target, UINT32 flags) {
  const INT32 solid = static_cast<INT32>(flags & FOF_SOLID);
  // The loader gives every sector a block of one entry: what tells whether
  // there are attachments yet is the count.
  if (control->numattached == 0) {
    if (control->maxattached == 0 || !control->attached || !control->attachedsolid) {
      if (control->attached) Z_Free(control->attached);
      if (control->attachedsolid) Z_Free(control->attachedsolid);
      control->maxattached = 1;
      control->attached = static_cast<size_t *>(Z_Calloc(sizeof(size_t), ZT_STATIC, nullptr));
      control->attachedsolid = static_cast<INT32 *>(Z_Calloc(sizeof(INT32), ZT_STATIC, nullptr));
    }
    control->attached[0] = target;
    control->attachedsolid[0] = solid;
    control->numattached = 1;
    return true;
  }
  for (size_t i = 0; i < control->numattached; ++i)
    if (control->attached[i] == target) return false;
  if (control->numattached >= control->maxattached) {
    control->maxattached *= 2;
    control->attached = static_cast<size_t *>(
        Z_Realloc(control->attached, control->maxattached * sizeof(size_t), ZT_STATIC, nullptr));
    control->attachedsolid = static_cast<INT32 *>(
        Z_Realloc(control->attachedsolid, control->maxattached * sizeof(INT32), ZT_STATIC, nullptr));
  }
  control->attached[control->numattached] = target;
  control->attachedsolid[control->numattached] = solid;
  control->numattached++;
  return true;
}

// The 3D floor's top acts like its control sector: the spikes, friction
// and pushers of the control sector act on the target too, with the
// control sector as the one whose special gives them leave.
void InheritThinker(thinker_t *th, sector_t *target, INT32 controlnum) {
  const auto targetnum = static_cast<INT32>(target - sectors);
  if (th->function == T_SpikeSector) {
    const auto *spikes = reinterpret_cast<levelspecial_t *>(th);
    if (spikes->sector == &sectors[controlnum]) P_AddSpikeThinker(target, controlnum);
  } else if (th->function == T_Friction) {
    const auto *f = reinterpret_cast<friction_t *>(th);
    if (f->affectee == controlnum) Add_Friction(f->friction, f->movefactor, targetnum, controlnum);
  } else if (th->function == T_Pusher) {
    const auto *p = reinterpret_cast<pusher_t *>(th);
    // The magnitudes are whole units; the maker takes them as 16.16.
    if (p->affectee == controlnum)
      Add_Pusher(p->type, FixedWrap(INT64{p->xmag} << FRACBITS), FixedWrap(INT64{p->ymag} << FRACBITS), p->source,
                 targetnum, controlnum, p->exclusive, p->slider);
  }
}

void InheritThinkers(sector_t *target, INT32 controlnum, sectorthinkers_t *secthinkers) {
  if (secthinkers) {
    const sectorthinkers_t &list = secthinkers[controlnum];
    for (size_t i = 0; i < list.count; ++i)
      if (list.thinkers && list.thinkers[i]) InheritThinker(list.thinkers[i], target, controlnum);
    return;
  }
  // New thinkers join at the tail: the walk stops where the ring ended
  // when it began, so it never visits the ones it adds.
  thinker_t *last = thinkercap.prev;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    InheritThinker(th, target, controlnum);
    if (th == last) break;
  }
}

void StartBlockThinker(thinkfunc_t func, line_t *master, sector_t *control, INT32 var0) {
  auto *special = P_NewSpecialThinker<levelspecial_t>(func);
  special->vars[0] = var0;
  special->sourceline = master;
  special->sector = control;
}

void PointIntoControl(ffloor_t *ff, sector_t *control) {
  ff->topheight = &control->ceilingheight;
  ff->toppic = &control->ceilingpic;
  ff->toplight = &control->lightlevel;
  ff->topxoffs = &control->ceilingxoffs;
  ff->topyoffs = &control->ceilingyoffs;
  ff->topangle = &control->ceilingangle;
  ff->bottomheight = &control->floorheight;
  ff->bottompic = &control->floorpic;
  ff->bottomxoffs = &control->floorxoffs;
  ff->bottomyoffs = &control->flooryoffs;
  ff->bottomangle = &control->floorangle;
}

UINT32 AdjustedFlags(UINT32 flags, const line_t *master) {
  if (!(flags & FOF_SOLID) || !master) return flags;
  if (master->flags & ML_EFFECT1) flags &= ~FOF_BLOCKOTHERS;
  if (master->flags & ML_EFFECT2) flags &= ~FOF_BLOCKPLAYER;
  return flags;
}

INT32 AlphaOf(UINT32 flags, line_t *master) {
  if (!(flags & FOF_TRANSLUCENT)) return OPAQUE;
  const side_t *front = P_MoverFrontSide(master);
  return front && front->toptexture > 0 ? front->toptexture : DEFAULTALPHA;
}

void AppendTo(sector_t *target, ffloor_t *ff) {
  ffloor_t *tail = target->ffloors;
  while (tail && tail->next) tail = tail->next;
  ff->prev = tail;
  ff->next = nullptr;
  if (tail)
    tail->next = ff;
  else
    target->ffloors = ff;
}

}  // namespace

ffloor_t *P_AddFakeFloor(sector_t *sec, sector_t *sec2, line_t *master, UINT32 flags, sectorthinkers_t *secthinkers) {
  if (!sec || !sec2 || sec == sec2 || !sectors) return nullptr;
  if (sec < sectors || sec >= sectors + numsectors || sec2 < sectors || sec2 >= sectors + numsectors) return nullptr;
  const INT32 controlnum = static_cast<INT32>(sec2 - sectors);

  if (sec2->ceilingheight < sec2->floorheight) {
    CONS_Alert(CONS_ERROR, "A FOF tagged %d has a top height below its bottom.\n", master ? master->tag : 0);
    const fixed_t bottom = sec2->ceilingheight;
    sec2->ceilingheight = sec2->floorheight;
    sec2->floorheight = bottom;
  }
  sec2->tagline = master;

  if (!Attach(sec2, static_cast<size_t>(sec - sectors), flags)) return nullptr;

  auto *ff = static_cast<ffloor_t *>(Z_Calloc(sizeof(ffloor_t), ZT_LEVEL, nullptr));
  ff->controlsec = controlnum;
  ff->target = sec;
  PointIntoControl(ff, sec2);
  ff->flags = AdjustedFlags(flags, master);
  ff->masterline = master;
  ff->culltic = static_cast<tic_t>(-1);

  InheritThinkers(sec, controlnum, secthinkers);

  ff->alpha = AlphaOf(flags, master);

  if (flags & FOF_QUICKSAND) CheckForQuicksand = true;
  if (flags & (FOF_BUSTUP | FOF_SHATTER | FOF_SPINBUST)) CheckForBustableBlocks = true;
  if (flags & FOF_RETRO) {
    StartBlockThinker(T_RetroBlockChecker, master, sec2, 0);
    CheckForRetroBlocks = true;
  }
  if (flags & FOF_CRUMBLE) sec2->crumblephase = 1;
  if (flags & FOF_FLOATBOB) {
    StartBlockThinker(T_FloatSector, master, sec2, static_cast<UINT16>(sec->tag));
    CheckForFloatBob = true;
  }

  AppendTo(sec, ff);
  return ff;
}

void P_AddFakeFloorsByLine(size_t line, UINT32 ffloorflags, sectorthinkers_t *secthinkers) {
  if (line >= static_cast<size_t>(numlines)) return;
  line_t *master = &lines[line];
  if (!master->frontsector) return;
  for (INT32 s = P_FindSectorFromLineTag(master, -1); s >= 0; s = P_FindSectorFromLineTag(master, s))
    P_AddFakeFloor(&sectors[s], master->frontsector, master, ffloorflags, secthinkers);
}
