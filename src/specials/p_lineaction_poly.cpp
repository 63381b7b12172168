// Executor actions on polyobjects: doors, moves, rotations, waypoint rides,
// hiding, showing and translucency. The polyobject is always the one whose
// id is the executor line's tag.
#include "console.h"
#include "p_lineaction_internal.h"
#include "p_polymove.h"
#include "p_polyobj.h"
#include "r_defs.h"
#include "r_geometry.h"

namespace lineaction {

namespace {

// Packs an executor line's tag, offsets, direction and flags into a request for a door, move,
// rotation or waypoint ride and passes it to the matching EV_ function. Hiding, showing and
// translucency instead change the polyobject directly, after checking that the id exists and the
// polyobject is not broken. PolyAction maps the special to a helper and supplies what differs
// between paired specials.
angle_t LineAngle(const line_t *line) { return R_PointToAngle2(line->v1->x, line->v1->y, line->v2->x, line->v2->y); }

// The back side's x offset in whole units; 0 without a back side.
INT32 BackXWhole(const line_t *line) {
  const side_t *back = Back(line);
  return back ? Whole(back->textureoffset) : 0;
}

void Door(line_t *line, INT32 kind) {
  // Zeroed first, because the swing branch leaves the angle unset.
  polydoordata_t door{};
  door.id = line->tag;
  door.kind = kind;
  door.delay = BackXWhole(line);
  if (kind == POLY_DOOR_SLIDE) {
    // Sliding keeps the offsets in 16.16 and takes an eighth as speed, so an offset of 16 gives
    // 2.0. Swinging uses whole numbers, so 90 stays 90.
    door.speed = FrontX(line) / 8;
    door.angle = LineAngle(line);
    door.distance = FrontY(line);
  } else {
    door.speed = Whole(FrontX(line));
    door.distance = Whole(FrontY(line));
  }
  EV_DoPolyDoor(&door);
}

void Move(line_t *line, bool force) {
  polymovedata_t move{};
  move.id = line->tag;
  move.speed = FrontX(line) / 8;
  move.angle = LineAngle(line);
  move.distance = FrontY(line);
  move.force = force;
  EV_DoPolyObjMove(&move);
}

void Rotate(line_t *line, INT32 direction, bool force) {
  polyrotdata_t rot{};
  rot.id = line->tag;
  rot.speed = Whole(FrontX(line));
  rot.distance = Whole(FrontY(line));
  // The sign comes from the special: -1 for 484 and 485, 1 for 486 and 487.
  rot.direction = direction;
  rot.force = force;
  EV_DoPolyObjRotate(&rot);
}

void Ride(line_t *line) {
  polywaypointdata_t ride{};
  ride.id = line->tag;
  ride.sequence = Whole(FrontY(line));
  ride.speed = FrontX(line) / 8;
  ride.startbackwards = (line->flags & ML_EFFECT1) != 0;
  ride.turnround = (line->flags & ML_EFFECT2) != 0;
  ride.wraparound = (line->flags & ML_EFFECT3) != 0;
  ride.repeat = (line->flags & ML_EFFECT4) != 0;
  EV_DoPolyObjWaypoint(&ride);
}

// Hide clears exactly the set that Show restores, so a change here affects both.
constexpr UINT32 PO_SHOWNFLAGS = PO_DRAWSIDES | 0x10 | 0x20;

void Hide(line_t *line) {
  polyobj_t *po = Polyobj_GetForNum(line->tag);
  if (!po) {
    CONS_Debug(DBG_POLYOBJ, "PolyInvisible: bad polyobj %d\n", line->tag);
    return;
  }
  if (po->broken) return;
  // With ML_NOCLIMB the solidity stays as it was, so a solid polyobject goes on blocking while
  // unseen.
  if (!(line->flags & ML_NOCLIMB)) po->flags &= ~static_cast<UINT32>(PO_SOLIDSIDES | PO_SOLIDPLANES);
  po->flags |= PO_NOTOUCHSPECIAL;
  po->flags &= ~PO_SHOWNFLAGS;
}

void Show(line_t *line) {
  polyobj_t *po = Polyobj_GetForNum(line->tag);
  if (!po) {
    CONS_Debug(DBG_POLYOBJ, "PolyVisible: bad polyobj %d\n", line->tag);
    return;
  }
  if (po->broken) return;
  // With ML_NOCLIMB a polyobject that was made non-solid comes back visible but can still be
  // passed through.
  if (!(line->flags & ML_NOCLIMB)) po->flags |= PO_SOLIDSIDES | PO_SOLIDPLANES;
  po->flags &= ~static_cast<UINT32>(PO_NOTOUCHSPECIAL);
  po->flags |= PO_SHOWNFLAGS;
}

void Translucency(line_t *line) {
  polyobj_t *po = Polyobj_GetForNum(line->tag);
  if (!po) {
    CONS_Debug(DBG_POLYOBJ, "EV_DoPolyObjTranslucency: bad polyobj %d\n", line->tag);
    return;
  }
  if (po->broken || !line->frontsector) return;
  // Integer division drops the remainder: a front floor height of 250 gives level 2.
  po->translucency = Whole(line->frontsector->floorheight) / 100;
}

}  // namespace

// The activator is ignored, so these actions work the same when it is null.
bool PolyAction(line_t *line, mobj_t *) {
  switch (line->special) {
    case 480: Door(line, POLY_DOOR_SLIDE); return true;
    case 481: Door(line, POLY_DOOR_SWING); return true;
    case 482: Move(line, false); return true;
    case 483: Move(line, true); return true;
    case 484: Rotate(line, -1, false); return true;
    case 485: Rotate(line, -1, true); return true;
    case 486: Rotate(line, 1, false); return true;
    case 487: Rotate(line, 1, true); return true;
    case 488: Ride(line); return true;
    case 489: Hide(line); return true;
    case 490: Show(line); return true;
    case 491: Translucency(line); return true;
    default: return false;
  }
}

}  // namespace lineaction
