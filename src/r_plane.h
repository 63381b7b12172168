// Visplanes: the floor and ceiling rows the walls leave open, collected per
// surface and drawn afterwards as horizontal spans, and the sky.
#pragma once

#include "r_defs.h"
#include "screen.h"

struct extracolormap_t;

// One surface with one set of drawing parameters over a range of columns.
struct visplane_t {
  visplane_t *next;
  fixed_t height;
  fixed_t viewz;
  angle_t viewangle;
  angle_t rotation;
  INT32 picnum;
  INT32 lightlevel;
  INT32 minx, maxx;
  extracolormap_t *extracolormap;
  // Per column, first and last visible row; entries -1 .. MAXVIDWIDTH (one
  // spare on each side, reached through top and bottom). 0xFFFF: empty.
  UINT16 topstore[MAXVIDWIDTH + 2];
  UINT16 bottomstore[MAXVIDWIDTH + 2];
  UINT16 *top() { return topstore + 1; }
  UINT16 *bottom() { return bottomstore + 1; }
  UINT32 miny, maxy;
  fixed_t xorigin, yorigin;
  ffloor_t *ffloor;
  UINT8 pass;  // the pass that made it (portalrender)
};

inline constexpr INT32 MAXVISPLANES = 512;
extern visplane_t *visplanes[MAXVISPLANES];

// The planes of the current subsector, or null.
extern visplane_t *floorplane, *ceilingplane;

void R_InitPlanes();
void R_ClearPlanes();
visplane_t *R_FindPlane(fixed_t height, INT32 picnum, INT32 lightlevel, fixed_t xoff, fixed_t yoff, angle_t rotation,
                        extracolormap_t *planecolormap, ffloor_t *pfloor);
visplane_t *R_CheckPlane(visplane_t *pl, INT32 start, INT32 stop);
void R_ExpandPlane(visplane_t *pl, INT32 start, INT32 stop);
void R_PlaneBounds(visplane_t *plane);
void R_MakeSpans(INT32 x, INT32 t1, INT32 b1, INT32 t2, INT32 b2);
void R_MapPlane(INT32 y, INT32 x1, INT32 x2);
void R_DrawSinglePlane(visplane_t *pl);
void R_DrawPlanes();
