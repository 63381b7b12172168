// Visplanes: the floor and ceiling rows the walls leave open, collected per
// surface and drawn afterwards as horizontal spans, and the sky.
#pragma once

#include "r_defs.h"
#include "screen.h"

struct extracolormap_t;

// One surface with one set of drawing parameters over a range of columns.
struct visplane_t {
  // What the walk reads of every plane it meets comes first, with the
  // first words of `filled`, so that a narrow plane costs few cache lines.
  visplane_t *next;
  INT32 minx, maxx;
  INT32 picnum;
  UINT8 pass;  // the pass that made it (portalrender)
  // A bit per column: only a filled column holds rows, every other one is
  // empty. A plane widened across the gap between two distant pieces so
  // never touches the gap's rows, neither to clear them nor to draw them.
  // The words covering minx .. maxx are valid, with no bit set outside
  // minx .. maxx; widening keeps it so.
  UINT64 filled[(MAXVIDWIDTH + 63) / 64];
  fixed_t height;
  fixed_t viewz;
  angle_t viewangle;
  angle_t rotation;
  INT32 lightlevel;
  extracolormap_t *extracolormap;
  UINT32 miny, maxy;
  fixed_t xorigin, yorigin;
  ffloor_t *ffloor;
  // Per column, first and last visible row, side by side.
  struct rows_t {
    UINT16 top, bottom;
    bool operator==(const rows_t &) const = default;
  };
  rows_t rows[MAXVIDWIDTH];

  void MarkColumn(INT32 x, INT32 first, INT32 last) {
    rows[x] = {static_cast<UINT16>(first), static_cast<UINT16>(last)};
    filled[x >> 6] |= UINT64{1} << (x & 63);
  }
  bool IsFilled(INT32 x) const { return (filled[x >> 6] >> (x & 63)) & 1; }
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
