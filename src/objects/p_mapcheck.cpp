// Position checks: whether an object can stand at a point, and the floor,
// ceiling and drop-off it would have there, against the sector, its 3D
// floors, polyobjects, other objects and the lines around it.
#include <cstdlib>
#include <vector>

#include "d_player.h"
#include "i_system.h"
#include "p_ffloor.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjwater.h"
#include "p_polyobj.h"
#include "p_tick.h"
#include "r_geometry.h"
#include "r_state.h"

mobj_t *tmthing = nullptr;
INT32 tmflags;
fixed_t tmx, tmy;
fixed_t tmbbox[4];
fixed_t tmfloorz, tmceilingz, tmdropoffz;
mobj_t *tmfloorthing = nullptr;
mobj_t *tmhitthing = nullptr;
boolean tmsprung;
boolean floatok;
line_t *blockingline = nullptr;
line_t *ceilingline = nullptr;
mobj_t *stand = nullptr;
fixed_t standx, standy;

void P_MapStart() {
  if (tmthing) I_Error("P_MapStart: tmthing set!");
}

void P_MapEnd() { P_SetTarget(&tmthing, nullptr); }

namespace {

// Goo slows an object's fall and holds it up near its surface (or, flipped,
// near its bottom), giving a slight push back up while it bobs.
void CheckGoo(mobj_t *thing, const ffloor_t *rover) {
  const fixed_t top = *rover->topheight;
  const fixed_t bottom = *rover->bottomheight;
  const fixed_t z = thing->z;
  const fixed_t zt = WrapAdd(thing->z, thing->height);
  const fixed_t sink = FixedMul(thing->info->height / 6, thing->scale);
  const fixed_t minspeed = FixedMul(thing->info->height / 12, thing->scale);
  const fixed_t push = minspeed >> 2;
  const boolean flipped = (thing->eflags & MFE_VERTICALFLIP) != 0;

  if (z < top && bottom < zt && static_cast<fixed_t>(FixedAbs(thing->momz)) < minspeed) {
    if (!flipped && z > WrapSub(top, sink) && thing->momz >= 0 && thing->momz < push)
      thing->momz = WrapAdd(thing->momz, push);
    else if (flipped && zt < WrapAdd(bottom, sink) && -push < thing->momz && thing->momz <= 0)
      thing->momz = WrapSub(thing->momz, push);
  }
  if (!flipped) {
    const fixed_t surface = WrapSub(top, sink);
    if (thing->z >= surface && thing->momz <= 0 && tmfloorz < surface) tmfloorz = surface;
  } else {
    const fixed_t surface = WrapAdd(bottom, sink);
    if (zt <= surface && thing->momz >= 0 && tmceilingz > surface) tmceilingz = surface;
  }
}

boolean FFloorIsSolidFor(mobj_t *thing, ffloor_t *rover) {
  if (thing->player && (P_CheckSolidLava(thing, rover) || P_CanRunOnWater(thing->player, rover))) return true;
  if (thing->type == MT_SKIFF && (rover->flags & FOF_SWIMMABLE)) return true;
  if ((rover->flags & FOF_BLOCKPLAYER) && thing->player) return true;
  if ((rover->flags & FOF_BLOCKOTHERS) && !thing->player) return true;
  return false;
}

void CheckFFloors(mobj_t *thing, sector_t *sec) {
  const fixed_t z = thing->z;
  const fixed_t zt = WrapAdd(thing->z, thing->height);
  for (ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS)) continue;
    if (P_FFloorIsGoo(rover) && !(thing->flags & MF_NOGRAVITY)) {
      CheckGoo(thing, rover);
      continue;
    }
    const fixed_t top = *rover->topheight;
    const fixed_t bottom = *rover->bottomheight;
    if (rover->flags & FOF_QUICKSAND) {
      // The object stays where it sank to.
      if (z < top && zt > bottom && z > tmfloorz) tmfloorz = z;
      continue;
    }
    if (!FFloorIsSolidFor(thing, rover)) continue;
    const boolean above = P_ObjectAboveMiddle(z, zt, bottom, top);
    if (tmfloorz < top && above && !(rover->flags & FOF_REVERSEPLATFORM)) tmfloorz = tmdropoffz = top;
    if (tmceilingz > bottom && !above && !(rover->flags & FOF_PLATFORM) &&
        !(thing->type == MT_SKIFF && (rover->flags & FOF_SWIMMABLE)))
      tmceilingz = bottom;
  }
}

// The height range of a polyobject: its sector's floor to ceiling when it
// has solid planes, else everything (nothing fits inside it).
void PolyobjRange(const polyobj_t *po, fixed_t &bottom, fixed_t &top) {
  const sector_t *polysec =
      po->numPolyLines > 0 && po->lineList[0] ? po->lineList[0]->backsector : nullptr;
  if ((po->flags & PO_SOLIDPLANES) && polysec) {
    top = polysec->ceilingheight;
    bottom = polysec->floorheight;
  } else {
    top = INT32_MAX;
    bottom = INT32_MIN;
  }
}

void CheckPolyobjs(mobj_t *thing) {
  const fixed_t z = thing->z;
  const fixed_t zt = WrapAdd(thing->z, thing->height);
  P_ForEachPolyobjInBox(WrapSub(tmbbox[BOXLEFT], MAXRADIUS), WrapAdd(tmbbox[BOXRIGHT], MAXRADIUS),
                        WrapSub(tmbbox[BOXBOTTOM], MAXRADIUS), WrapAdd(tmbbox[BOXTOP], MAXRADIUS), [&](polyobj_t *po) {
                          if (!P_BBoxInsidePolyobj(po, tmbbox)) return;
                          if (!(po->flags & (PO_SOLIDSIDES | PO_SOLIDPLANES))) return;
                          fixed_t bottom, top;
                          PolyobjRange(po, bottom, top);
                          P_FitCheckToRange(z, zt, bottom, top);
                        });
}

// Whether the contact rules would let other pass the mover without doing
// anything at all: their boxes (the mover's at the tested position) do not
// touch. Every rule before the box test either passes such an object
// untouched or leaves it to the box test, so the whole chain comes down to
// "passes, with no spring fired".
inline boolean ClearOfMover(const mobj_t *mover, const mobj_t *other) {
  const INT64 blockdist = INT64{other->radius} + mover->radius;
  return std::abs(INT64{other->x} - tmx) >= blockdist || std::abs(INT64{other->y} - tmy) >= blockdist;
}

// How many objects ahead of the walk a cell's search fetches.
constexpr size_t FETCH_AHEAD = 8;

// Asks for what the search reads of an object: its header, x, y, radius
// and bnext, one line of memory (see mobj_t).
inline void FetchObject(const mobj_t *mo) {
  __builtin_prefetch(&mo->thinker.function);
  __builtin_prefetch(&mo->bprev);
}

// The objects of one blockmap cell against the object under the check, as
// P_BlockThingsIterator(bx, by, PIT_CheckThing) runs them, in the same
// order and with the same result, but an object clear of the mover is
// stepped over without the rules (and without holding the next one: with
// no rule run, nothing can be removed). In a crowd most of a cell is clear.
// The walk follows the list; the cell's blockorder only says which
// objects to fetch ahead.
boolean CheckThingsInCell(INT32 bx, INT32 by) {
  if (bx < 0 || by < 0 || bx >= bmapwidth || by >= bmapheight) return true;
  const size_t cell = static_cast<size_t>(by) * static_cast<size_t>(bmapwidth) + static_cast<size_t>(bx);
  const std::vector<mobj_t *> *order = cell < blockorder.size() ? &blockorder[cell] : nullptr;
  const boolean hadmover = tmthing != nullptr;
  // The mover may change (or be removed) only while a rule runs.
  const mobj_t *mover = hadmover && !P_MobjWasRemoved(tmthing) ? tmthing : nullptr;
  boolean inorder = order != nullptr;
  size_t seen = 0;
  if (inorder)
    for (size_t k = 0; k < FETCH_AHEAD && k < order->size(); k++) FetchObject((*order)[k]);
  mobj_t *bnext = nullptr;
  for (mobj_t *mobj = blocklinks[cell]; mobj; seen++) {
    if (inorder) {
      // A rule may relink objects and so change the order under the walk.
      const std::vector<mobj_t *> &o = *order;
      inorder = seen < o.size() && o[seen] == mobj;
      if (inorder && seen + FETCH_AHEAD < o.size()) FetchObject(o[seen + FETCH_AHEAD]);
    }
    if (mover && ClearOfMover(mover, mobj)) {
      tmsprung = false;
      mobj_t *const next = mobj->bnext;
      if (next && P_MobjWasRemoved(next)) return true;
      mobj = next;
      continue;
    }
    P_SetTarget(&bnext, mobj->bnext);
    if (!PIT_CheckThing(mobj)) {
      P_SetTarget(&bnext, nullptr);
      return false;
    }
    if ((hadmover && P_MobjWasRemoved(tmthing)) || (bnext && P_MobjWasRemoved(bnext))) {
      P_SetTarget(&bnext, nullptr);
      return true;
    }
    mobj = bnext;
    P_SetTarget(&bnext, nullptr);
    mover = tmthing && !P_MobjWasRemoved(tmthing) ? tmthing : nullptr;
  }
  if (order && (!inorder || seen != order->size())) P_BlockOrderRebuild(cell);
  return true;
}

}  // namespace

void P_FitCheckToOpening(line_t *ld) {
  if (opentop < tmceilingz) {
    tmceilingz = opentop;
    ceilingline = ld;
  }
  if (openbottom > tmfloorz) tmfloorz = openbottom;
  if (lowfloor < tmdropoffz) tmdropoffz = lowfloor;
}

void P_FitCheckToRange(fixed_t z, fixed_t zt, fixed_t bottom, fixed_t top) {
  const boolean above = P_ObjectAboveMiddle(z, zt, bottom, top);
  if (tmfloorz < top && above) tmfloorz = tmdropoffz = top;
  if (bottom < tmceilingz && !above) tmceilingz = bottom;
}

boolean P_CheckPosition(mobj_t *thing, fixed_t x, fixed_t y) {
  P_SetTarget(&tmthing, thing);
  tmflags = thing->flags;
  tmx = x;
  tmy = y;
  P_SetBox(tmbbox, x, y, thing->radius);

  blockingline = nullptr;
  ceilingline = nullptr;
  sector_t *sec = R_PointInSubsector(x, y)->sector;
  // The sector's own heights, never borrowed ones.
  tmfloorz = tmdropoffz = sec->floorheight;
  tmceilingz = sec->ceilingheight;

  if (sec->ffloors) CheckFFloors(thing, sec);
  CheckPolyobjs(thing);

  tmfloorthing = nullptr;
  tmhitthing = nullptr;
  ++validcount;

  if (tmflags & MF_NOCLIP) return true;

  boolean blockval = true;
  const blockspan_t xs = P_BlockSpanX(WrapSub(tmbbox[BOXLEFT], MAXRADIUS), WrapAdd(tmbbox[BOXRIGHT], MAXRADIUS));
  const blockspan_t ys = P_BlockSpanY(WrapSub(tmbbox[BOXBOTTOM], MAXRADIUS), WrapAdd(tmbbox[BOXTOP], MAXRADIUS));

  if (!(thing->flags & MF_NOCLIPTHING)) {
    for (INT32 bx = xs.first; bx <= xs.last; ++bx) {
      for (INT32 by = ys.first; by <= ys.last; ++by) {
        if (!CheckThingsInCell(bx, by)) blockval = false;
        if (P_MobjWasRemoved(tmthing)) return false;
      }
    }
  }

  ++validcount;
  for (INT32 bx = xs.first; bx <= xs.last; ++bx)
    for (INT32 by = ys.first; by <= ys.last; ++by)
      if (!P_BlockLinesIterator(bx, by, PIT_CheckLine)) blockval = false;

  return blockval;
}

boolean PIT_CheckLine(line_t *ld) {
  if (!P_BoxStraddlesLine(tmbbox, ld)) return true;

  blockingline = ld;

  // An object whose centre is already behind a one-sided line may leave.
  if (!ld->backsector) return P_PointOnLineSide(tmthing->x, tmthing->y, ld) != 0;

  if (!(tmthing->flags & MF_MISSILE)) {
    if (ld->flags & ML_IMPASSIBLE) return false;
    if ((ld->flags & ML_BLOCKMONSTERS) && (tmthing->flags & (MF_ENEMY | MF_BOSS))) return false;
  }

  P_LineOpening(ld);
  P_FitCheckToOpening(ld);
  return true;
}

fixed_t P_FloorzAtPos(fixed_t x, fixed_t y, fixed_t z, fixed_t height) {
  const sector_t *sec = R_PointInSubsector(x, y)->sector;
  fixed_t floorz = sec->floorheight;
  const fixed_t zt = WrapAdd(z, height);
  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS)) continue;
    if (!(rover->flags & (FOF_SOLID | FOF_QUICKSAND)) || (rover->flags & FOF_SWIMMABLE)) continue;
    const fixed_t top = *rover->topheight;
    const fixed_t bottom = *rover->bottomheight;
    if (rover->flags & FOF_QUICKSAND) {
      if (z < top && bottom < zt && floorz < z) floorz = z;
      continue;
    }
    if (floorz < top && P_ObjectAboveMiddle(z, zt, bottom, top)) floorz = top;
  }
  return floorz;
}
