// The loaded level's geometry arrays, filled by the level loader. Every
// array is one zone block of the level tag, freed at the next level start.
#pragma once

#include "r_defs.h"

extern INT32 numvertexes;
extern vertex_t *vertexes;

extern INT32 numsegs;
extern seg_t *segs;

extern INT32 numsectors;
extern sector_t *sectors;

extern INT32 numsubsectors;
extern subsector_t *subsectors;

extern INT32 numnodes;
extern node_t *nodes;

extern INT32 numlines;
extern line_t *lines;

extern INT32 numsides;
extern side_t *sides;
