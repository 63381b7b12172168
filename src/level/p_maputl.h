// Geometric primitives of the level: distances, sides of lines, the
// vertical opening through a line, linking objects into sectors and the
// blockmap, iterating a blockmap cell and tracing a path across the map.
#pragma once

#include "p_mobj.h"
#include "r_defs.h"

struct precipmobj_t;
struct camera_t;

// One object touching one sector: the node sits in the object's list of
// touched sectors and in the sector's list of touching objects at once.
struct msecnode_t {
  sector_t *sector;
  mobj_t *thing;  // also the in-use mark while a list is rebuilt
  msecnode_t *thingprev, *thingnext;
  msecnode_t *sectorprev, *sectornext;
  boolean visited;  // scratch flag of the crushing passes
};

// The same for rain and snow and the sectors' precipitation lists.
struct precipsecnode_t {
  sector_t *sector;
  precipmobj_t *thing;
  precipsecnode_t *thingprev, *thingnext;
  precipsecnode_t *sectorprev, *sectornext;
  boolean visited;
};

// A directed line: origin (x, y) and direction/length (dx, dy).
struct divline_t {
  fixed_t x, y;
  fixed_t dx, dy;
};

// One crossing found by a path traversal; fraction runs from 0 at the
// trace's start to FRACUNIT at its end.
struct intercept_t {
  fixed_t fraction;
  boolean isline;
  union {
    mobj_t *thing;
    line_t *line;
  } crossed;
};

using traverser_t = boolean (*)(intercept_t *in);

// Flags of P_PathTraverse.
inline constexpr INT32 PT_ADDLINES = 1;
inline constexpr INT32 PT_ADDTHINGS = 2;
inline constexpr INT32 PT_EARLYOUT = 4;

// Sums and differences that the game lets wrap around at 32 bits.
constexpr fixed_t WrapAdd(fixed_t a, fixed_t b) { return FixedWrap(INT64{a} + b); }
constexpr fixed_t WrapSub(fixed_t a, fixed_t b) { return FixedWrap(INT64{a} - b); }
constexpr fixed_t WrapAbs(fixed_t a) { return a < 0 ? FixedWrap(-INT64{a}) : a; }

// Whether an object from z to zt counts as above the middle of a block
// (3D floor or polyobject) from bottom to top: its bottom is nearer the
// middle than its top. Equal distances count as below. Wrapping 32-bit
// arithmetic, as blocks without a height span the whole range.
constexpr boolean P_ObjectAboveMiddle(fixed_t z, fixed_t zt, fixed_t bottom, fixed_t top) {
  const fixed_t mid = WrapAdd(bottom, WrapSub(top, bottom) / 2);
  return WrapAbs(WrapSub(z, mid)) < WrapAbs(WrapSub(zt, mid));
}

// Blockmap cells are 128 map units square.
inline constexpr INT32 MAPBLOCKUNITS = 128;
inline constexpr INT32 MAPBLOCKSHIFT = FRACBITS + 7;
// Shifting a coordinate by this gives cells in 16.16.
inline constexpr INT32 MAPBTOFRAC = MAPBLOCKSHIFT - FRACBITS;
// How far beyond an object's box the object and line searches look.
inline constexpr fixed_t MAXRADIUS = 32 * FRACUNIT;

// The cell column (row) of a coordinate. A point left of (below) the origin
// lands in a large number that fails the bounds test.
INT32 P_BlockColumn(fixed_t x);
INT32 P_BlockRow(fixed_t y);

// The cells a search from lo to hi covers along one axis, clipped to the
// blockmap. A search that begins before the origin starts at cell 0; one that
// ends before it, or starts past the far edge, covers nothing (first > last).
struct blockspan_t {
  INT32 first, last;
};
blockspan_t P_BlockSpanX(fixed_t lo, fixed_t hi);
blockspan_t P_BlockSpanY(fixed_t lo, fixed_t hi);

extern divline_t trace;
extern intercept_t *intercepts;
extern intercept_t *intercept_p;
extern boolean earlyout;

extern fixed_t opentop, openbottom, openrange, lowfloor;

extern msecnode_t *sector_list;
extern precipsecnode_t *precipsector_list;

// An approximate distance from the x and y differences.
fixed_t P_AproxDistance(fixed_t dx, fixed_t dy);
// The camera-pass special lets chase cameras through a sector or the 3D
// floors it controls.
boolean P_SectorIsCameraPass(const sector_t *sec);
INT32 P_PointOnLineSide(fixed_t x, fixed_t y, const line_t *line);
INT32 P_PointOnDivlineSide(fixed_t x, fixed_t y, const divline_t *line);
INT32 P_BoxOnLineSide(const fixed_t *box, const line_t *line);
// True when the box overlaps the line's bounding box and lies on both of its
// sides, so the line can stop it; lines of a polyobject without solid sides
// or planes never can.
boolean P_BoxStraddlesLine(const fixed_t *box, const line_t *line);
void P_MakeDivline(const line_t *li, divline_t *dl);
fixed_t P_InterceptVector(const divline_t *v2, const divline_t *v1);
void P_ClosestPointOnLine(fixed_t x, fixed_t y, const line_t *line, vertex_t *result);

void P_LineOpening(line_t *linedef);
void P_CameraLineOpening(line_t *linedef);

// Holds a position read from outside (a replay, a world archive, a
// resynchronisation) to the level's extent and a margin around it, so that
// no hostile value reaches the movement code or the renderer.
void P_HoldInLevel(fixed_t *x, fixed_t *y, fixed_t *z);

void P_UnsetThingPosition(mobj_t *thing);
// Takes the object out of its blockmap cell, whatever its flags say (an
// object given MF_NOBLOCKMAP while linked stays there until then).
void P_UnlinkFromBlockmap(mobj_t *thing);
void P_SetThingPosition(mobj_t *thing);
void P_SetUnderlayPosition(mobj_t *thing);
void P_UnsetPrecipThingPosition(precipmobj_t *thing);
void P_SetPrecipitationThingPosition(precipmobj_t *thing);

boolean P_BlockLinesIterator(INT32 x, INT32 y, boolean (*func)(line_t *));
boolean P_BlockThingsIterator(INT32 x, INT32 y, boolean (*func)(mobj_t *));

void P_CheckIntercepts();
boolean PIT_AddLineIntercepts(line_t *ld);
boolean PIT_AddThingIntercepts(mobj_t *thing);
boolean P_PathTraverse(fixed_t px1, fixed_t py1, fixed_t px2, fixed_t py2, INT32 flags, traverser_t trav);

// ---- Sector node lists (p_secnodes.cpp).
extern msecnode_t *headsecnode;
extern precipsecnode_t *headprecipsecnode;
extern precipmobj_t *tmprecipthing;
extern fixed_t preciptmbbox[4];

// The object whose move is linking it where a position check has just
// found its box clear of lines (none crosses the box, none of a polyobject
// is near), and that box: P_CreateSecNodeList of the same object and box
// then lists the sector under its centre alone, without searching the
// lines again. Set by the move around its P_SetThingPosition only.
extern const mobj_t *linefreething;
extern fixed_t linefreebox[4];

void P_Initsecnode();
msecnode_t *P_AddSecnode(sector_t *s, mobj_t *thing, msecnode_t *nextnode);
msecnode_t *P_DelSecnode(msecnode_t *node);
msecnode_t *P_DelSeclist(msecnode_t *node);
void P_CreateSecNodeList(mobj_t *thing, fixed_t x, fixed_t y);
boolean PIT_GetSectors(line_t *ld);
precipsecnode_t *P_AddPrecipSecnode(sector_t *s, precipmobj_t *thing, precipsecnode_t *nextnode);
precipsecnode_t *P_DelPrecipSecnode(precipsecnode_t *node);
void P_DelPrecipSeclist(precipsecnode_t *node);
void P_CreatePrecipSecNodeList(precipmobj_t *thing, fixed_t x, fixed_t y);
boolean PIT_GetPrecipSectors(line_t *ld);
