// Polyobject movers: straight moves, rotations, sliding and swinging doors,
// waypoint rides and waving, each a special thinker that looks its
// polyobject up by id every tic.
#include "p_polymove.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console.h"
#include "info.h"
#include "p_mapthing.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_polyobj.h"
#include "p_specalloc.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "z_zone.h"

namespace {

// The polyobjects a starter has already handled, so that children whose
// parents name each other in a ring are each visited once.
using Visited = std::vector<const polyobj_t *>;

// Tests and records in one step: the first call for a polyobject returns false and remembers it,
// and later calls return true. The search is linear over the handled polyobjects.
bool Seen(Visited &visited, const polyobj_t *po) {
  if (std::find(visited.begin(), visited.end(), po) != visited.end()) return true;
  visited.push_back(po);
  return false;
}

// Calls start(child) for each child of po, and for their children in
// turn, each polyobject once.
template <typename Start>
void ForEachDescendant(polyobj_t *po, Visited &visited, Start start) {
  // The cursor is local to each level of the recursion, so visiting a child's children does not
  // disturb the scan for its siblings. A child is marked in the shared list before its own
  // children are visited, which ends a ring of parents.
  INT32 cursor = 0;
  while (polyobj_t *child = Polyobj_GetChild(po, &cursor)) {
    if (Seen(visited, child)) continue;
    start(child);
    ForEachDescendant(child, visited, start);
  }
}

// Works in 64 bits because the most negative value has no positive counterpart in 32: INT32_MIN
// gives INT32_MAX here instead of overflowing.
fixed_t Abs(fixed_t v) { return static_cast<fixed_t>(std::min<INT64>(std::llabs(INT64{v}), INT32_MAX)); }

// The push a moving polyobject gives what it hits: 1 to 4 units.
fixed_t ThrustOf(fixed_t speed, INT32 shift) { return std::clamp(Abs(speed) >> shift, FRACUNIT, 4 * FRACUNIT); }

// An angle a tic from a whole-number speed in eighths of a degree, in
// 64-bit arithmetic: fast speeds do not overflow.
INT32 AnglePerTic(INT64 speed) { return static_cast<INT32>((speed * POLY_DEGREE) >> 3); }

// Takes a magnitude that is not negative and gives it the direction of the second value; a sign of
// zero counts as positive. The movers use it to shorten a last step without reversing it.
fixed_t WithSign(fixed_t magnitude, fixed_t sign) { return sign < 0 ? -magnitude : magnitude; }

// The polyobject a starter may drive: missing ones are reported, broken
// ones and busy ones (unless forced) refused.
polyobj_t *Startable(INT32 id, const char *missing, bool force) {
  polyobj_t *po = Polyobj_GetForNum(id);
  if (!po) {
    // The caller's text is itself the format string, so it must hold exactly one %d for the id.
    CONS_Debug(DBG_POLYOBJ, missing, id);
    return nullptr;
  }
  // Force overrides only the busy test; a broken polyobject is refused either way. A forced start
  // does not remove the earlier thinker, which goes on running beside the new one.
  if (po->broken || (po->thinker && !force)) return nullptr;
  return po;
}

// The polyobject of a running thinker, or null after the thinker has
// reported and removed itself. A thinker read back from an archive finds
// its polyobject unclaimed and claims it again, with its push (0 keeps
// the polyobject's own).
polyobj_t *Driven(thinker_t *th, INT32 id, const char *invalid, fixed_t thrust = 0) {
  polyobj_t *po = Polyobj_GetForNum(id);
  if (!po) {
    CONS_Debug(DBG_POLYOBJ, invalid, id);
    P_RemoveThinkerDelayed(th);
    return nullptr;
  }
  // This also happens after a forced start: when the newer thinker finishes and clears the slot,
  // an older one still running claims the polyobject on its next tic. A polyobject that has
  // another thinker in its slot is returned all the same.
  if (!po->thinker) {
    po->thinker = th;
    if (thrust) po->thrust = thrust;
  }
  return po;
}

// Starts the polyobject and every descendant that is whole and idle (or
// busy, when forced).
template <typename Start>
void StartWithChildren(polyobj_t *po, bool force, Start start) {
  // The caller has already vetted this one through Startable; the tests below are for the
  // descendants alone. It goes into the visited list so that a ring of parents does not start it
  // twice.
  start(po);
  Visited visited{po};
  ForEachDescendant(po, visited, [&](polyobj_t *child) {
    // Skipping a child does not skip its own children, because ForEachDescendant goes on below it
    // whatever this function does.
    if (child->broken || (child->thinker && !force)) return;
    start(child);
  });
}

void Finish(polyobj_t *po, thinker_t *th, bool resetthrust) {
  // After a forced start the slot may belong to a newer thinker. Clearing it then would make a
  // driven polyobject look idle, so the slot and the push are reset only by the thinker that owns
  // them. The caller must return at once, since the thinker is removed here.
  if (po->thinker == th) {
    po->thinker = nullptr;
    if (resetthrust) po->thrust = FRACUNIT;
  }
  P_RemoveThinker(th);
}

// ---- Straight moves ----

void SetMoveMomentum(polyobjmove_t *th) {
  // Splits the speed along the fine angle. It has to be called again after each change of speed,
  // because the movers add momx and momy and use the speed only to count down the distance.
  th->momx = FixedMul(th->speed, finecosine[th->angle]);
  th->momy = FixedMul(th->speed, finesine[th->angle]);
}

bool StartMove(polyobj_t *po, const polymovedata_t *data) {
  polyobjmove_t *th = P_NewSpecialThinker<polyobjmove_t>(T_PolyObjMove);
  po->thinker = &th->thinker;
  th->id = po->id;
  th->speed = data->speed;
  th->distance = data->distance;
  // The sine tables are indexed by fine angles of 0 to 8191, so the low bits of the full angle are
  // dropped.
  th->angle = static_cast<INT32>(data->angle >> ANGLETOFINESHIFT);
  SetMoveMomentum(th);
  // A speed of 16 units gives 16 >> 3 = 2 units of push; anything up to 8 units gives the minimum
  // of 1, and from 32 units on it stays at 4.
  po->thrust = ThrustOf(th->speed, 3);
  return true;
}

bool StartRotate(polyobj_t *po, const polyrotdata_t *data) {
  polyobjrotate_t *th = P_NewSpecialThinker<polyobjrotate_t>(T_PolyObjRotate);
  po->thinker = &th->thinker;
  th->id = po->id;
  // A speed of 8 with direction -1 becomes -11930465, one degree clockwise a tic. The product is
  // formed in 64 bits before AnglePerTic scales it.
  th->speed = AnglePerTic(INT64{data->speed} * data->direction);
  // The two special distances become negative marks. T_PolyObjRotate never counts -1 down, so the
  // turn goes on for good; -2 is already below zero, so the first turn that succeeds also ends the
  // rotation.
  if (data->distance == 360)
    th->distance = -1;
  else if (data->distance == 0)
    th->distance = -2;
  else
    th->distance = static_cast<INT32>(FixedAngle(data->distance * FRACUNIT));
  // Angles are far larger numbers than distances, hence the shift of 8. One degree a tic gives
  // 11930465 >> 8 = 46603, which is raised to the minimum of 65536; two degrees give 93206, about
  // 1.4 units.
  po->thrust = ThrustOf(th->speed, 8);
  return true;
}

// ---- Waypoints ----

// The last waypoint numbered 0 of the sequence in thinker order.
mobj_t *LastFirstWaypoint(INT32 sequence) {
  // The walk does not stop at a match, so each later waypoint replaces the earlier one and the
  // last in thinker order is returned, or null when there is none.
  mobj_t *found = nullptr;
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->type == MT_TUBEWAYPOINT && mo->threshold == sequence && mo->health == 0) found = mo;
  });
  return found;
}

// Halves the difference and not the sum, since the sum of two large heights could overflow. A
// floor at 64 and a ceiling at 128 give 96.
fixed_t Middle(const sector_t *ctl) { return ctl->floorheight + (ctl->ceilingheight - ctl->floorheight) / 2; }

struct Point3 {
  fixed_t x, y, z;
};

// Where the ride stands: the centre, and the middle of its control sector;
// without one the ride keeps to the target's height.
Point3 RidePosition(const polyobj_t *po, const polyobjwaypoint_t *th, const mobj_t *target) {
  // Using the target's own height when there is no control sector makes the vertical difference
  // zero, so such a ride is steered in the plane only.
  const sector_t *ctl = Polyobj_ControlSector(po);
  return {po->centroid.x + th->diffx, po->centroid.y + th->diffy, ctl ? Middle(ctl) + th->diffz : target->z};
}

fixed_t Distance3(fixed_t dx, fixed_t dy, fixed_t dz) { return P_AproxDistance(P_AproxDistance(dx, dy), dz); }

// The step of the given speed from p towards the target; dist is set to
// the distance (1 when it is not positive) and raw to it as measured.
Point3 StepTowards(const Point3 &p, const mobj_t *target, fixed_t speed, fixed_t &dist, fixed_t &raw) {
  // P_AproxDistance overestimates slanting distances, so a slanting step comes out a little short
  // of the speed. For 30 across and 40 up it gives 55, and a speed of 10 moves about 5.5 and 7.3
  // units. The distance of at least 1 keeps the divisions from dividing by zero when the ride is
  // already on the target.
  const fixed_t dx = target->x - p.x, dy = target->y - p.y, dz = target->z - p.z;
  raw = Distance3(dx, dy, dz);
  dist = raw > 0 ? raw : 1;
  return {FixedMul(speed, FixedDiv(dx, dist)), FixedMul(speed, FixedDiv(dy, dist)), FixedMul(speed, FixedDiv(dz, dist))};
}

// Both planes move by the same amount, which keeps the thickness of the polyobject. Without a
// control sector there is no height to change.
void RaisePlanes(polyobj_t *po, fixed_t dz) {
  sector_t *ctl = Polyobj_ControlSector(po);
  if (!ctl) return;
  ctl->floorheight += dz;
  ctl->ceilingheight += dz;
}

void CentreOn(polyobj_t *po, fixed_t z) {
  sector_t *ctl = Polyobj_ControlSector(po);
  if (!ctl) return;
  // Half the thickness goes to each side of z: planes at 64 and 96 centred on 200 end up at 184
  // and 216.
  const fixed_t half = (ctl->ceilingheight - ctl->floorheight) / 2;
  ctl->floorheight = z - half;
  ctl->ceilingheight = z + half;
}

// Moves the ride's direct children by the same step.
template <typename Apply>
void ForEachRideChild(polyobj_t *po, Apply apply) {
  // Goes one level deep, unlike ForEachDescendant: grandchildren are not moved. The children get
  // no thinker of their own from the ride, so their movement depends wholly on the parent's
  // thinker.
  INT32 cursor = 0;
  while (polyobj_t *child = Polyobj_GetChild(po, &cursor))
    if (!child->broken && child != po) apply(child);
}

// ---- Waving ----

bool StartFlag(polyobj_t *po, const line_t *line, INT32 id) {
  polyobjflag_t *th = P_NewSpecialThinker<polyobjflag_t>(T_PolyObjFlag);
  po->thinker = &th->thinker;
  th->id = id;
  th->phase = 0;
  // The line's length in whole units is used directly as a fine-angle step, so a longer line puts
  // more of the wave between neighbouring vertices. The line's direction becomes the direction of
  // the swing, and its front texture offset the amplitude.
  th->step = P_AproxDistance(line->dx, line->dy) >> FRACBITS;
  th->direction = static_cast<INT32>(R_PointToAngle2(line->v1->x, line->v1->y, line->v2->x, line->v2->y) >> ANGLETOFINESHIFT);
  th->amplitude = line->sidenum[0] != NO_SIDEDEF ? sides[line->sidenum[0]].textureoffset >> FRACBITS : 0;
  // Keeps the rest position of each vertex. T_PolyObjFlag measures every wave from this copy, so
  // the offsets do not add up from tic to tic. Polyobj_rotate writes to the same array.
  for (size_t i = 0; i < po->numVerts; i++) po->prevVerts[i] = *po->vertList[i];
  return true;
}

bool FlagStartable(polyobj_t *po) {
  if (po->broken || po->thinker) return false;
  if (po->numVerts & 1) {
    CONS_Debug(DBG_POLYOBJ, "EV_DoPolyFlag: Polyobject has odd # of vertices!\n");
    return false;
  }
  return true;
}

}  // namespace

// ---- Straight moves ----

boolean EV_DoPolyObjMove(const polymovedata_t *pmdata) {
  polyobj_t *po = Startable(pmdata->id, "EV_DoPolyObjMove: bad polyobj %d\n", pmdata->force);
  if (!po) return false;
  StartWithChildren(po, pmdata->force, [&](polyobj_t *each) { StartMove(each, pmdata); });
  return true;
}

void T_PolyObjMove(thinker_t *thinker) {
  polyobjmove_t *th = reinterpret_cast<polyobjmove_t *>(thinker);
  polyobj_t *po = Driven(thinker, th->id, "T_PolyObjMove: thinker with invalid id %d removed.\n", ThrustOf(th->speed, 3));
  if (!po) return;
  // A blocked move changes neither the distance nor the speed, so the same step is tried again
  // next tic.
  if (!Polyobj_moveXY(po, th->momx, th->momy)) return;
  th->distance -= Abs(th->speed);
  if (th->distance <= 0) {
    Finish(po, thinker, true);
    return;
  }
  // Shortens the last step so that the move ends exactly on its distance. With 20 units to go at a
  // speed of 8, 12 and then 4 are left; the speed drops to 4 and the third step ends the move.
  if (th->distance < Abs(th->speed)) {
    th->speed = WithSign(th->distance, th->speed);
    SetMoveMomentum(th);
  }
}

// ---- Rotations ----

boolean EV_DoPolyObjRotate(const polyrotdata_t *prdata) {
  polyobj_t *po = Startable(prdata->id, "EV_DoPolyObjRotate: bad polyobj %d\n", prdata->force);
  if (!po) return false;
  StartWithChildren(po, prdata->force, [&](polyobj_t *each) { StartRotate(each, prdata); });
  return true;
}

void T_PolyObjRotate(thinker_t *thinker) {
  polyobjrotate_t *th = reinterpret_cast<polyobjrotate_t *>(thinker);
  polyobj_t *po = Driven(thinker, th->id, "T_PolyObjRotate: thinker with invalid id %d removed.\n", ThrustOf(th->speed, 8));
  if (!po) return;
  if (!Polyobj_rotate(po, static_cast<angle_t>(th->speed))) return;
  // An endless turn has to leave before the countdown, which would otherwise take -1 for a
  // finished rotation.
  if (th->distance == -1) return;
  th->distance -= Abs(th->speed);
  if (th->distance <= 0) {
    Finish(po, thinker, true);
    return;
  }
  if (th->distance < Abs(th->speed)) th->speed = WithSign(th->distance, th->speed);
}

// ---- Doors ----

boolean EV_DoPolyDoor(const polydoordata_t *doordata) {
  // Doors are never forced, so a door that is still opening, waiting or closing refuses a second
  // start.
  polyobj_t *po = Startable(doordata->id, "EV_DoPolyDoor: bad polyobj %d\n", false);
  if (!po) return false;
  switch (doordata->kind) {
    case POLY_DOOR_SLIDE:
      Polyobj_doSlideDoor(po, doordata);
      return true;
    case POLY_DOOR_SWING:
      Polyobj_doSwingDoor(po, doordata);
      return true;
    default:
      CONS_Debug(DBG_POLYOBJ, "EV_DoPolyDoor: unknown door type %d", doordata->kind);
      return false;
  }
}

namespace {

void SetDoorMomentum(polydoorslide_t *th, fixed_t speed, UINT32 angle) {
  th->momx = FixedMul(speed, finecosine[angle]);
  th->momy = FixedMul(speed, finesine[angle]);
}

void MakeSlideDoor(polyobj_t *po, const polydoordata_t *data) {
  polydoorslide_t *th = P_NewSpecialThinker<polydoorslide_t>(T_PolyDoorSlide);
  po->thinker = &th->thinker;
  th->id = po->id;
  th->closing = 0;
  th->delaycount = 0;
  th->delay = data->delay;
  th->initdistance = th->distance = data->distance;
  th->initspeed = th->speed = data->speed;
  th->initangle = th->angle = data->angle >> ANGLETOFINESHIFT;
  // The way back is the opposite direction and the speed keeps its sign, whereas a swinging door
  // reverses by negating its speed.
  th->backangle = (data->angle - ANGLE_180) >> ANGLETOFINESHIFT;
  SetDoorMomentum(th, th->speed, th->angle);
  po->thrust = ThrustOf(th->speed, 3);
}

void MakeSwingDoor(polyobj_t *po, const polydoordata_t *data) {
  polydoorswing_t *th = P_NewSpecialThinker<polydoorswing_t>(T_PolyDoorSwing);
  po->thinker = &th->thinker;
  th->id = po->id;
  th->closing = 0;
  th->delaycount = 0;
  th->delay = data->delay;
  th->initdistance = th->distance = static_cast<INT32>(FixedAngle(data->distance * FRACUNIT));
  th->initspeed = th->speed = AnglePerTic(data->speed);
  // The shift is that of the straight moves although the speed is an angle, so the push soon
  // reaches its limit: a speed of 1 gives about 2.8 units, and 2 or more gives the full 4.
  po->thrust = ThrustOf(th->speed, 3);
}

}  // namespace

void Polyobj_doSlideDoor(polyobj_t *po, const polydoordata_t *doordata) {
  MakeSlideDoor(po, doordata);
  Visited visited{po};
  ForEachDescendant(po, visited, [&](polyobj_t *child) { MakeSlideDoor(child, doordata); });
}

void Polyobj_doSwingDoor(polyobj_t *po, const polydoordata_t *doordata) {
  MakeSwingDoor(po, doordata);
  Visited visited{po};
  ForEachDescendant(po, visited, [&](polyobj_t *child) { MakeSwingDoor(child, doordata); });
}

void T_PolyDoorSlide(thinker_t *thinker) {
  polydoorslide_t *th = reinterpret_cast<polydoorslide_t *>(thinker);
  polyobj_t *po = Driven(thinker, th->id, "T_PolyDoorSlide: thinker with invalid id %d removed.\n", ThrustOf(th->speed, 3));
  if (!po) return;
  // The wait is set when the door has fully opened, and no movement or pushing is attempted until
  // it has run out.
  if (th->delaycount > 0) {
    th->delaycount--;
    return;
  }
  if (Polyobj_moveXY(po, th->momx, th->momy)) {
    th->distance -= Abs(th->speed);
    if (th->distance <= 0) {
      if (th->closing) {
        Finish(po, thinker, true);
        return;
      }
      // The door is fully open: it restores the full distance and the speed, which the shortened
      // last step may have changed, and heads back after the delay.
      th->distance = th->initdistance;
      th->speed = th->initspeed;
      th->angle = th->backangle;
      th->closing = 1;
      th->delaycount = th->delay;
      SetDoorMomentum(th, th->initspeed, th->backangle);
    } else if (th->distance < Abs(th->speed)) {
      th->speed = WithSign(th->distance, th->speed);
      SetDoorMomentum(th, th->speed, th->angle);
    }
    return;
  }
  // Blocked while closing: the door opens again by the part it has already closed. With 64 units
  // in all and 40 still to go, it goes back 24. If it has not yet moved from the open position, or
  // is blocked while opening, it simply tries again next tic.
  if (th->closing && th->distance != th->initdistance) {
    th->distance = th->initdistance - th->distance;
    th->speed = th->initspeed;
    th->angle = th->initangle;
    SetDoorMomentum(th, th->speed, th->angle);
    th->closing = 0;
  }
}

void T_PolyDoorSwing(thinker_t *thinker) {
  polydoorswing_t *th = reinterpret_cast<polydoorswing_t *>(thinker);
  polyobj_t *po = Driven(thinker, th->id, "T_PolyDoorSwing: thinker with invalid id %d removed.\n", ThrustOf(th->speed, 3));
  if (!po) return;
  if (th->delaycount > 0) {
    th->delaycount--;
    return;
  }
  if (Polyobj_rotate(po, static_cast<angle_t>(th->speed))) {
    th->distance -= Abs(th->speed);
    if (th->distance <= 0) {
      if (th->closing) {
        Finish(po, thinker, true);
        return;
      }
      th->closing = 1;
      th->distance = th->initdistance;
      // Restarting from the initial speed undoes any shortening of the last step, and the minus
      // sign turns the door back the way it came.
      th->speed = -th->initspeed;
      th->delaycount = th->delay;
    } else if (th->distance < Abs(th->speed)) {
      th->speed = WithSign(th->distance, th->speed);
    }
    return;
  }
  // The same recovery as for the sliding door, in angles: the remaining distance becomes the part
  // already closed, and the initial speed opens the door again.
  if (th->closing && th->distance != th->initdistance) {
    th->distance = th->initdistance - th->distance;
    th->speed = th->initspeed;
    th->closing = 0;
  }
}

// ---- Waypoint rides ----

boolean EV_DoPolyObjWaypoint(const polywaypointdata_t *pwdata) {
  polyobj_t *po = Startable(pwdata->id, "EV_DoPolyObjWaypoint: bad polyobj %d\n", false);
  if (!po) return false;
  polyobjwaypoint_t *th = P_NewSpecialThinker<polyobjwaypoint_t>(T_PolyObjWaypoint);
  po->thinker = &th->thinker;
  th->id = po->id;
  th->speed = pwdata->speed;
  th->sequence = pwdata->sequence;
  th->direction = pwdata->startbackwards ? -1 : 1;
  th->returns = pwdata->turnround;
  th->wraps = pwdata->wraparound;
  th->loops = pwdata->repeat;
  th->stopping = 0;

  // A backward ride starts at the highest number and ends at 0, a forward one the other way round.
  mobj_t *first = th->direction == -1 ? P_HighestTubeWaypoint(th->sequence) : LastFirstWaypoint(th->sequence);
  mobj_t *last = th->direction == -1 ? LastFirstWaypoint(th->sequence) : P_HighestTubeWaypoint(th->sequence);
  if (!first) {
    CONS_Debug(DBG_POLYOBJ, "EV_DoPolyObjWaypoint: Missing starting waypoint!\n");
    // The polyobject was claimed before the search for waypoints, so a failed start has to release
    // it or it would stay busy.
    po->thinker = nullptr;
    P_RemoveThinker(&th->thinker);
    return false;
  }
  th->diffx = th->diffy = th->diffz = 0;
  if (last && !th->wraps) {
    const Point3 at = RidePosition(po, th, last);
    if (at.x == last->x && at.y == last->y && at.z == last->z) {
      po->thinker = nullptr;
      P_RemoveThinker(&th->thinker);
    }
  }
  th->pointnum = first->health;
  return true;
}

namespace {

// What a ride does on reaching its target: snaps onto it, then picks the
// next waypoint. False when the ride is over.
bool ArriveAt(polyobj_t *po, polyobjwaypoint_t *th, const mobj_t *target, mobj_t *&next) {
  const Point3 p = RidePosition(po, th, target);
  const fixed_t dx = target->x - p.x, dy = target->y - p.y;
  // The snap removes the remaining offset, so errors of single steps do not build up along the
  // path. The children move by the parent's offset, which keeps their places in the plane relative
  // to it.
  Polyobj_moveXY(po, dx, dy);
  CentreOn(po, target->z);
  ForEachRideChild(po, [&](polyobj_t *child) {
    Polyobj_moveXY(child, dx, dy);
    CentreOn(child, target->z);
  });
  // Set when a ride that wraps once took its jump to the other end; this arrival is therefore its
  // last.
  if (th->stopping) return false;

  CONS_Debug(DBG_POLYOBJ, "Looking for next waypoint...\n");
  next = P_FindTubeWaypoint(th->sequence, target->health + th->direction);
  if (!next) {
    // Wrapping is tested before turning round and wins when both are set. Without repeat, a
    // forward ride over 0 to 3 goes on from 3 to 0 and stops there.
    if (th->wraps) {
      if (!th->loops) {
        th->wraps = 0;
        th->stopping = 1;
      }
      next = th->direction == -1 ? P_HighestTubeWaypoint(th->sequence) : P_FindTubeWaypoint(th->sequence, 0);
    } else if (th->returns) {
      // On a path from 0 to 3, number 4 is missing after 3, so the direction becomes -1 and the
      // next target is 2. Without repeat the turn is used up, and the ride ends when it is back at
      // 0.
      th->direction = -th->direction;
      if (!th->loops) th->returns = 0;
      next = P_FindTubeWaypoint(th->sequence, target->health + th->direction);
    }
  }
  if (!next) {
    if (!th->stopping) CONS_Debug(DBG_POLYOBJ, "Next waypoint not found!\n");
    return false;
  }
  CONS_Debug(DBG_POLYOBJ, "Found waypoint (sequence %d, number %d).\n", next->threshold, next->health);
  th->pointnum = next->health;
  return true;
}

}  // namespace

void T_PolyObjWaypoint(thinker_t *thinker) {
  polyobjwaypoint_t *th = reinterpret_cast<polyobjwaypoint_t *>(thinker);
  // No push is passed, as a ride never sets one; Finish likewise leaves the push alone.
  polyobj_t *po = Driven(thinker, th->id, "T_PolyObjWaypoint: thinker with invalid id %d removed.");
  if (!po) return;
  mobj_t *target = P_FindTubeWaypoint(th->sequence, th->pointnum);
  if (!target) {
    CONS_Debug(DBG_POLYOBJ, "T_PolyObjWaypoint: Unable to find target waypoint!\n");
    return;
  }
  const Point3 p = RidePosition(po, th, target);
  fixed_t dist, raw;
  Point3 m = StepTowards(p, target, th->speed, dist, raw);
  const fixed_t dx = target->x - p.x, dy = target->y - p.y, dz = target->z - p.z;
  const fixed_t after = Distance3(dx - m.x, dy - m.y, dz - m.z) >> FRACBITS;
  // The ride has arrived when the next step would not bring it nearer in whole units. At a speed
  // of 16, a target 40 away becomes 24 and then 8; from 8 the step would end 8 beyond it, so the
  // ride snaps instead of stepping over.
  if (after >= (raw > 0 ? raw >> FRACBITS : 0)) {
    mobj_t *next = nullptr;
    if (!ArriveAt(po, th, target, next)) {
      Finish(po, thinker, false);
      return;
    }
    m = StepTowards(p, next, th->speed, dist, raw);
  }
  Polyobj_moveXY(po, m.x, m.y);
  if (Polyobj_ControlSector(po)) RaisePlanes(po, m.z);
  ForEachRideChild(po, [&](polyobj_t *child) {
    Polyobj_moveXY(child, m.x, m.y);
    RaisePlanes(child, m.z);
  });
}

// ---- Waving ----

INT32 EV_DoPolyObjFlag(line_t *line) {
  const INT32 id = line->tag;
  polyobj_t *po = Polyobj_GetForNum(id);
  if (!po) {
    CONS_Debug(DBG_POLYOBJ, "EV_DoPolyFlag: bad polyobj %d\n", id);
    return 0;
  }
  // Refuses a busy polyobject, because waving sets vertices outright and would undo the work of
  // another mover.
  if (!FlagStartable(po)) return 0;
  StartFlag(po, line, static_cast<INT16>(id));
  Visited visited{po};
  ForEachDescendant(po, visited, [&](polyobj_t *child) {
    if (FlagStartable(child)) StartFlag(child, line, child->id);
  });
  return 1;
}

void T_PolyObjFlag(thinker_t *thinker) {
  polyobjflag_t *th = reinterpret_cast<polyobjflag_t *>(thinker);
  polyobj_t *po = Driven(thinker, th->id, "T_PolyObjFlag: thinker with invalid id %d removed.\n");
  if (!po) return;
  if (po->numVerts <= 1) return;
  const fixed_t c = finecosine[th->direction], s = finesine[th->direction];
  for (size_t i = 0; i < po->numVerts / 2; i++) {
    // The amplitude is in whole units and the sine in fixed point, so the plain product is already
    // fixed point.
    const fixed_t wave = th->amplitude * finesine[th->phase];
    po->vertList[i]->x = po->prevVerts[i].x + FixedMul(wave, c);
    po->vertList[i]->y = po->prevVerts[i].y + FixedMul(wave, s);
    // The phase is kept in the thinker and runs on into the next tic, which makes the wave travel.
    // The mask wraps it within the table: 8000 + 512 becomes 320.
    th->phase = (th->phase + th->step) & FINEMASK;
  }
  // Moving the vertices directly leaves the lines' deltas, boxes and slopes out of date, so they
  // are rebuilt before the polyobject is linked again. Both links must be removed first, since the
  // link functions do nothing for a polyobject still marked as linked.
  for (size_t i = 0; i < po->numPolyLines; i++) Polyobj_rotateLine(po->lineList[i]);
  Polyobj_removeFromBlockmap(po);
  Polyobj_removeFromSubsec(po);
  Polyobj_linkToBlockmap(po);
  Polyobj_attachToSubsec(po);
}
