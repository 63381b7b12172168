// Wall segments: the solid parts of the walls of each visible seg span,
// the plane rows they leave open, and the wall records the masked stage
// clips sprites and draws masked middles against.
#pragma once

#include "r_data.h"
#include "r_defs.h"
#include "screen.h"

struct visplane_t;
struct extracolormap_t;

inline constexpr INT32 MAXFFLOORS = 40;

// Silhouette bits of a wall record.
enum : INT32 { SIL_NONE = 0, SIL_BOTTOM = 1, SIL_TOP = 2, SIL_BOTH = 3 };

// One wall span as drawn: the masked stage uses it later.
struct drawseg_t {
  seg_t *curline;
  INT32 x1, x2;
  fixed_t scale1, scale2, scalestep;
  INT32 silhouette;
  fixed_t bsilheight, tsilheight;
  // Per-column arrays, indexed by screen column (entry x1 is the first).
  INT16 *sprtopclip, *sprbottomclip;
  INT16 *maskedtexturecol;
  // The 3D-floor planes and sides, MAXFFLOORS entries each when present:
  // slices of pools, taken only by the walls that have them, so that the
  // thousands of records of a large view stay small.
  visplane_t **ffloorplanes;
  INT32 numffloorplanes;
  ffloor_t **thicksides;
  INT16 *thicksidecol;
  INT32 numthicksides;
  // The wall scale per column of the subsector's walls, kept by the first
  // wall of the subsector that has 3D-floor planes; a slice of a pool, not
  // a whole screen width in every record.
  fixed_t *frontscale;
};

// One entry of the wall light list of the wall being drawn.
struct walllight_t {
  fixed_t height, heightstep;        // screen row of the boundary, 12 fraction bits
  fixed_t cutheight, cutheightstep;  // the casting 3D floor's bottom (solid ones)
  INT16 lightlevel;
  extracolormap_t *extracolormap;
  lighttable_t *colormap;  // chosen for the current column
  UINT32 flags;
  INT32 lightband;
};

// A 3D-floor surface of the current subsector.
struct ffloorplane_t {
  visplane_t *plane;
  fixed_t height;
  fixed_t frontfrac;
  fixed_t frontpos, frontstep;
  // The surface's height above the eye where it meets the wall behind it.
  fixed_t backheight;
  INT16 bottomclip[MAXVIDWIDTH];
  INT16 topclip[MAXVIDWIDTH];
  ffloor_t *ffloor;
};
extern ffloorplane_t ffloor[MAXFFLOORS];
extern INT32 numffloors;

// Wall records: drawsegs[0 .. ds_p - drawsegs) this pass.
extern drawseg_t *drawsegs;
extern drawseg_t *ds_p;
extern size_t maxdrawsegs;
extern drawseg_t *firstnewseg;
// The first wall of the current subsector, or null.
extern drawseg_t *firstseg;

// Clip rows per column: the last row covered from above and the first row
// covered from below, and the fixed full-height and none arrays.
extern INT16 floorclip[MAXVIDWIDTH], ceilingclip[MAXVIDWIDTH];
extern fixed_t frontscale[MAXVIDWIDTH];
extern INT16 negonearray[MAXVIDWIDTH];

// The pool of per-column arrays of the wall records.
extern INT16 *openings, *lastopening;
extern size_t maxopenings;

// The wall being stored.
extern fixed_t rw_distance;
extern angle_t rw_normalangle;

// Draws and records columns start .. stop of curline.
void R_StoreWallRange(INT32 start, INT32 stop);
// Counters of the last view (all its passes), for the benchmark; reset by
// R_RenderPlayerView.
struct renderstats_t {
  size_t drawsegs, visplanes, openings_hw, columns, spans, pixels, allocations;
};
extern renderstats_t renderstats;
