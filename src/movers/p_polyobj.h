// Polyobjects: sets of map lines that move and rotate as one. They are
// gathered at level set-up, linked into their own blockmap and into the
// subsector holding their centre, and moved by translation and rotation,
// pushing and carrying the objects they meet.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"
#include "tables.h"

struct polyobj_t;
struct mobj_t;
struct line_t;

// Map roles: the editor numbers of anchors and spawn spots, and the line
// specials of a polyobject's first line, its explicitly ordered lines and
// its information line.
inline constexpr INT32 POLYOBJ_ANCHOR_DOOMEDNUM = 760;
inline constexpr INT32 POLYOBJ_SPAWN_DOOMEDNUM = 761;
inline constexpr INT32 POLYOBJ_SPAWNCRUSH_DOOMEDNUM = 762;
inline constexpr INT16 POLYOBJ_START_LINE = 20;
inline constexpr INT16 POLYOBJ_EXPLICIT_LINE = 21;
inline constexpr INT16 POLYINFO_SPECIALNUM = 22;

// The level's polyobjects (zone tag ZT_LEVEL); null when it has none.
extern polyobj_t *PolyObjects;
extern INT32 numPolyObjects;

// Builds the polyobjects from the spawned anchors, spawn spots and lines.
void Polyobj_InitLevel();

// The polyobject with this id, or null.
polyobj_t *Polyobj_GetForNum(INT32 id);
// The next polyobject from *start on whose parent is po; *start moves past
// it. Null when none is left.
polyobj_t *Polyobj_GetChild(polyobj_t *po, INT32 *start);
// Reads the information line (special 22) with this tag: the polyobject's
// id, its parent or order number, and the light level. No such line is
// fatal.
void Polyobj_GetInfo(INT16 tag, INT32 *polyID, INT32 *parentID, INT32 *potrans);

void Polyobj_linkToBlockmap(polyobj_t *po);
void Polyobj_removeFromBlockmap(polyobj_t *po);
void Polyobj_attachToSubsec(polyobj_t *po);
void Polyobj_removeFromSubsec(polyobj_t *po);

// The control sector: the back sector of the first line (null when the
// polyobject has no lines or its first line is one-sided).
struct sector_t;
sector_t *Polyobj_ControlSector(const polyobj_t *po);

// Translation and rotation; true when the polyobject moved. A move that
// would squeeze a pushable object against a polyobject stopped by them is
// undone.
boolean Polyobj_moveXY(polyobj_t *po, fixed_t dx, fixed_t dy);
boolean Polyobj_rotate(polyobj_t *po, angle_t delta);
// Recomputes a line's deltas, bounding box and slope after its vertices moved.
void Polyobj_rotateLine(line_t *ld);
// Restores a saved position: rotates by angle, then moves to (x, y).
void Polyobj_MoveOnLoad(polyobj_t *po, angle_t angle, fixed_t x, fixed_t y);

// True when the point is on the back side of every line of the polyobject.
boolean P_PointInsidePolyobj(polyobj_t *po, fixed_t x, fixed_t y);
// False when the box (top, bottom, left, right) lies wholly on the front
// side of some line of the polyobject, else true.
boolean P_BBoxInsidePolyobj(polyobj_t *po, fixed_t *bbox);
// False when the object's box lies wholly in front of one of its lines.
boolean P_MobjInsidePolyobj(polyobj_t *po, mobj_t *mo);
// Whether the object's box touches one of the polyobject's lines.
boolean P_MobjTouchingPolyobj(polyobj_t *po, mobj_t *mo);
