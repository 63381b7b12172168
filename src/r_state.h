// The loaded level's geometry arrays, filled by the level loader.
#pragma once

#include "r_defs.h"

extern INT32 numvertexes;
extern vertex_t *vertexes;

extern INT32 numsegs;
extern seg_t *segs;

extern INT32 numsubsectors;
extern subsector_t *subsectors;

extern INT32 numnodes;
extern node_t *nodes;
