// Position checks: whether an object can stand at a point, and the floor,
// ceiling and drop-off it would have there, against the sector, its 3D
// floors, polyobjects, other objects and the lines around it.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

#include "d_player.h"
#include "i_system.h"
#include "p_blockorder.h"
#include "p_celllines.h"
#include "p_ffloor.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjwater.h"
#include "p_polyobj.h"
#include "p_tick.h"
#include "r_geometry.h"
#include "r_state.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
boolean tmnolines;

// The node tree does not change while objects move, between P_MapStart and
// P_MapEnd.
void P_MapStart() {
  if (tmthing) I_Error("P_MapStart: tmthing set!");
  R_KeepLastSubsector(true);
}

void P_MapEnd() {
  P_SetTarget(&tmthing, nullptr);
  R_KeepLastSubsector(false);
}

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

// Whether the line search of the check met a line crossing the box or a
// line of a polyobject (whose sides may cross it without stopping it).
boolean linesmet;

// Whether the cells of the box widened by MAXRADIUS hold all the cells of
// the box itself (the widening does not wrap around).
bool ReachCoversBox(const fixed_t *box) {
  return box[BOXLEFT] >= INT32_MIN + MAXRADIUS && box[BOXBOTTOM] >= INT32_MIN + MAXRADIUS &&
         box[BOXRIGHT] <= INT32_MAX - MAXRADIUS && box[BOXTOP] <= INT32_MAX - MAXRADIUS;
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

// The lanes (bit i for slot first + i) of four slots of a cell whose held
// boxes meet the held box `reach`; edges as P_BlockEdges lays them out.
#if defined(__SSE2__)
unsigned LanesMeeting(const fixed_t *edges, UINT32 room, UINT32 first, const blockbox_t &reach) {
  const auto load = [&](UINT32 e) {
    return _mm_load_si128(reinterpret_cast<const __m128i *>(edges + size_t{e} * room + first));
  };
  const __m128i x = _mm_and_si128(_mm_cmpgt_epi32(_mm_set1_epi32(reach.right), load(0)),
                                  _mm_cmpgt_epi32(load(1), _mm_set1_epi32(reach.left)));
  const __m128i y = _mm_and_si128(_mm_cmpgt_epi32(_mm_set1_epi32(reach.top), load(2)),
                                  _mm_cmpgt_epi32(load(3), _mm_set1_epi32(reach.bottom)));
  return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(x, y))));
}
#else
unsigned LanesMeeting(const fixed_t *edges, UINT32 room, UINT32 first, const blockbox_t &reach) {
  unsigned lanes = 0;
  for (UINT32 i = 0; i < 4; i++) {
    const fixed_t *edge = edges + first + i;
    lanes |= static_cast<unsigned>(edge[0] < reach.right && reach.left < edge[room] &&
                                   edge[2 * size_t{room}] < reach.top && reach.bottom < edge[3 * size_t{room}])
             << i;
  }
  return lanes;
}
#endif

constexpr UINT32 NOSLOT = UINT32_MAX;

// What a walk over a cell's order looks for: the objects whose boxes touch
// the mover's (its radius at (tmx, tmy)), but not the mover itself when
// the rules only pass it. Taken again after the rules ran on an object,
// as they may have run checks of their own.
struct reach_t {
  const mobj_t *mover = nullptr;
  fixed_t x = 0, y = 0, radius = 0;
  blockbox_t box{};
  boolean passesitself = false;

  void Take(const mobj_t *m) {
    mover = m;
    x = tmx;
    y = tmy;
    radius = m->radius;
    box = P_BlockBoxOf(x, y, radius);
    passesitself = P_MoverPassesItself(m);
  }
  void Follow(const mobj_t *m) {
    if (m != mover || x != tmx || y != tmy || radius != m->radius) Take(m);
  }
  // By the exact rule, of an object whose held box meets the mover's.
  bool Finds(const mobj_t *other) const {
    return !ClearOfMover(mover, other) && !(other == mover && passesitself);
  }
};

// The last slot of order below `at` that the walk finds, or NOSLOT. Reads
// the held boxes four at a time, and only the objects whose held boxes
// meet the mover's.
UINT32 LastInReach(const blockorder_t &order, UINT32 at, const reach_t &reach) {
  if (at == 0) return NOSLOT;
  const fixed_t *edges = P_BlockEdges(order);
  mobj_t *const *mobjs = blockmobjs + order.first;
  UINT32 quad = (at - 1) / 4;
  // Only the lanes below `at`.
  unsigned lanes = LanesMeeting(edges, order.room, quad * 4, reach.box) & ((2u << ((at - 1) % 4)) - 1);
  for (;;) {
    while (lanes) {
      const UINT32 lane = 31 - static_cast<UINT32>(std::countl_zero(lanes));
      const UINT32 slot = quad * 4 + lane;
      if (reach.Finds(mobjs[slot])) return slot;
      lanes &= ~(1u << lane);
    }
    if (quad == 0) return NOSLOT;
    --quad;
    lanes = LanesMeeting(edges, order.room, quad * 4, reach.box);
  }
}

#ifndef NDEBUG
// What the walk over an order takes for granted: each slot holds its
// object's box, and the object is live. A writer of x, y or radius that
// forgot P_BlockOrderMoved fails here.
void CheckOrderCurrent(const blockorder_t &order) {
  for (UINT32 slot = 0; slot < order.used; slot++) {
    const mobj_t *mo = blockmobjs[order.first + slot];
    if (P_MobjWasRemoved(mo)) I_Error("Blockmap order holds a removed object of type %d", static_cast<int>(mo->type));
    if (!P_BlockSlotCurrent(order, slot))
      I_Error("Blockmap order has an old position for an object of type %d", static_cast<int>(mo->type));
  }
}
#endif

// Runs the rules on mobj, holding the next object of its list meanwhile.
// False when the walk ends, with the cell's answer in *fits; else *next is
// where it goes on.
bool RunRulesInWalk(mobj_t *mobj, boolean hadmover, boolean *fits, mobj_t **next) {
  mobj_t *bnext = nullptr;
  P_SetTarget(&bnext, mobj->bnext);
  if (!PIT_CheckThing(mobj)) {
    P_SetTarget(&bnext, nullptr);
    *fits = false;
    return false;
  }
  if ((hadmover && P_MobjWasRemoved(tmthing)) || (bnext && P_MobjWasRemoved(bnext))) {
    P_SetTarget(&bnext, nullptr);
    *fits = true;
    return false;
  }
  *next = bnext;
  P_SetTarget(&bnext, nullptr);
  return true;
}

// RunRulesInWalk for a walk over a cell's order, which needs the next
// object only if the rules link or unlink an object (links is the count
// before): until then the order gives it. The next object is held without
// a write to it, and read only then. Removing it would unlink it, which
// the count sees.
bool RunRulesInOrder(mobj_t *mobj, boolean hadmover, UINT32 links, boolean *fits, mobj_t **next) {
  mobj_t *const bnext = mobj->bnext;
  const mobjhold_t hold(bnext);
  if (!PIT_CheckThing(mobj)) {
    *fits = false;
    return false;
  }
  if ((hadmover && P_MobjWasRemoved(tmthing)) || (blocklinkcount != links && bnext && P_MobjWasRemoved(bnext))) {
    *fits = true;
    return false;
  }
  *next = bnext;
  return true;
}

// The live mover of the check, or null.
const mobj_t *LiveMover() { return tmthing && !P_MobjWasRemoved(tmthing) ? tmthing : nullptr; }

// The walk along a cell's list from mobj on: an object clear of the mover
// is stepped over without the rules (and without holding the next one:
// with no rule run, nothing can be removed).
boolean WalkList(mobj_t *mobj, boolean hadmover, const mobj_t *mover) {
  while (mobj) {
    if (mover && ClearOfMover(mover, mobj)) {
      tmsprung = false;
      mobj_t *const next = mobj->bnext;
      if (next && P_MobjWasRemoved(next)) return true;
      mobj = next;
      continue;
    }
    boolean fits;
    if (!RunRulesInWalk(mobj, hadmover, &fits, &mobj)) return fits;
    mover = LiveMover();
  }
  return true;
}

// The objects of one blockmap cell against the object under the check, as
// P_BlockThingsIterator(bx, by, PIT_CheckThing) runs them, in the same
// order and with the same result, but objects clear of the mover are
// stepped over without the rules. The walk reads the cell's order, which
// is its list, until a rule links or unlinks an object somewhere; from
// there it follows the list, as the next object may have moved to another.
// The order's objects are all live, except while an object's removal hook
// runs (it still counts as removed in its cell): then the list is walked.
boolean CheckThingsInCell(INT32 bx, INT32 by, reach_t &reach) {
  if (bx < 0 || by < 0 || bx >= bmapwidth || by >= bmapheight) return true;
  const size_t cell = static_cast<size_t>(by) * static_cast<size_t>(bmapwidth) + static_cast<size_t>(bx);
  const boolean hadmover = tmthing != nullptr;
  // The mover may change (or be removed) only while a rule runs.
  const mobj_t *mover = hadmover ? LiveMover() : nullptr;
  if (!mover || cell >= blockorders.size() || mobjsbeingremoved) return WalkList(blocklinks[cell], hadmover, mover);

  const blockorder_t &order = blockorders[cell];
  mobj_t *mobj;
  reach.Follow(mover);
  // The walk runs from the last used slot down: slots below `at` are left.
  for (UINT32 at = order.used;;) {
#ifndef NDEBUG
    CheckOrderCurrent(order);
#endif
    const UINT32 stop = LastInReach(order, at, reach);
    if (stop == NOSLOT) {
      if (at > 0) tmsprung = false;
      return true;
    }
    if (stop + 1 < at) tmsprung = false;
    mobj = blockmobjs[order.first + stop];
    const UINT32 links = blocklinkcount;
    boolean fits;
    if (!RunRulesInOrder(mobj, hadmover, links, &fits, &mobj)) return fits;
    mover = LiveMover();
    if (!mover || blocklinkcount != links) break;
    reach.Follow(mover);
    at = stop;  // the next object is the slot below, in the unchanged order
  }
  return WalkList(mobj, hadmover, mover);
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
  fixed_t box[4];
  std::copy(tmbbox, tmbbox + 4, box);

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
  tmnolines = false;
  ++validcount;

  if (tmflags & MF_NOCLIP) return true;

  boolean blockval = true;
  const blockspan_t xs = P_BlockSpanX(WrapSub(tmbbox[BOXLEFT], MAXRADIUS), WrapAdd(tmbbox[BOXRIGHT], MAXRADIUS));
  const blockspan_t ys = P_BlockSpanY(WrapSub(tmbbox[BOXBOTTOM], MAXRADIUS), WrapAdd(tmbbox[BOXTOP], MAXRADIUS));

  if (!(thing->flags & MF_NOCLIPTHING)) {
    reach_t reach;
    for (INT32 bx = xs.first; bx <= xs.last; ++bx) {
      for (INT32 by = ys.first; by <= ys.last; ++by) {
        if (!CheckThingsInCell(bx, by, reach)) blockval = false;
        if (P_MobjWasRemoved(tmthing)) return false;
      }
    }
  }

  ++validcount;
  linesmet = false;
  boolean alllines = true;
  for (INT32 bx = xs.first; bx <= xs.last; ++bx)
    for (INT32 by = ys.first; by <= ys.last; ++by)
      if (!P_BlockLinesInBox(bx, by, tmbbox, PIT_CheckLine)) blockval = alllines = false;
  // Rules that ran checks of their own may have left another box; a reach
  // that wrapped around did not search the box's own cells.
  tmnolines = alllines && !linesmet && std::equal(tmbbox, tmbbox + 4, box) && ReachCoversBox(box);

  return blockval;
}

boolean PIT_CheckLine(line_t *ld) {
  if (ld->polyobj) linesmet = true;
  if (!P_BoxStraddlesLine(tmbbox, ld)) return true;
  linesmet = true;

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
