// What the wall and plane code share inside the renderer.
#pragma once

#include "r_segs.h"

// Collects the 3D floors whose sides the wall between frontsector and
// backsector shows into ds->thicksides; returns their count.
INT32 R_CollectThickSides(drawseg_t *ds);
// Start of a pass: the per-column pool and the wall-scale rows are free
// again, and the counters restart.
void R_ResetWallPools();
// How many 3D-floor slots have had clip rows written by walls since they
// were last reset, so that a pass resets only those.
extern INT32 ffloorslotswritten;
