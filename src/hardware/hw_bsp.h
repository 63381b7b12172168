// The OpenGL renderer's floor and ceiling outlines: at level load every
// subsector gets a convex polygon in map units, and every seg float end
// points shared with those polygons.
#pragma once

#include <cstddef>

#include "qtypes.h"

struct consvar_t;
struct polyobj_t;

// A corner of a plane polygon, and the float end point of a seg. x and y are
// map units; z is unused.
struct polyvertex_t {
  float x, y, z;
};

// A convex polygon, corners in clockwise order as seen from above.
struct poly_t {
  INT32 numpts;
  polyvertex_t *pts;
};

// Whether the build adds a corner of one polygon to the edge of a
// neighbour it touches ("gr_solvetjoin", registered with the renderer's
// other settings).
extern consvar_t cv_grsolvetjoin;

// Builds the polygons of the level just loaded from the BSP tree whose root
// is bspnum (-1 for a map of one subsector and no nodes), rewrites the node
// boxes to the polygons' bounds and gives every seg its float end points
// and float length. Draws the loading screen's progress as it goes.
void HWR_CreatePlanePolygons(INT32 bspnum);

// Forgets the polygons' index by subsector, then the storage of their
// corners and of the segs' float end points (the renderer's shutdown).
void HWR_FreeExtraSubsectors();
void HWR_FreePolyPool();

// The polygon of a subsector; null when the build left it none or no build
// has run for this level.
const poly_t *HWR_SubsectorPolygon(size_t num);

// Moves the float end points of a polyobject's segs to where its map
// vertices stand now; the polyobject code calls it after every move.
void HWR_UpdatePolyobjSegEnds(const polyobj_t *po);
