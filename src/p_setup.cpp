// The loaded level: its geometry arrays and the level-wide records that
// the loader fills.
#include "p_local.h"
#include "p_setup.h"
#include "r_state.h"

// Holds the loaded level as global arrays, each kept beside its own element count or size, with no
// code here that fills them. Counts start at 0 and pointers at null, so a loop bounded by a count
// does nothing before a load.
INT32 numvertexes = 0;
vertex_t *vertexes = nullptr;
INT32 numsegs = 0;
seg_t *segs = nullptr;
INT32 numsectors = 0;
sector_t *sectors = nullptr;
INT32 numsubsectors = 0;
subsector_t *subsectors = nullptr;
INT32 numnodes = 0;
node_t *nodes = nullptr;
INT32 numlines = 0;
line_t *lines = nullptr;
INT32 numsides = 0;
side_t *sides = nullptr;

mapthing_t *mapthings = nullptr;
size_t nummapthings = 0;
levelflat_t *levelflats = nullptr;
size_t numlevelflats = 0;

UINT8 *rejectmatrix = nullptr;
size_t rejectmatrixlength = 0;

INT32 *blockmaplump = nullptr;
INT32 *blockmap = nullptr;
INT32 bmapwidth = 0, bmapheight = 0;
fixed_t bmaporgx = 0, bmaporgy = 0;
mobj_t **blocklinks = nullptr;
polymaplink_t **polyblocklinks = nullptr;

// Starts at the error value, so that no real lump passes for the last loaded one.
lumpnum_t lastloadedmaplumpnum = LUMPERROR;
UINT8 mapmd5[16];

INT32 skytexture = 0;
INT32 levelskynum = 0;
INT32 globallevelskynum = 0;

mapthing_t *huntemeralds[MAXHUNTEMERALDS];
INT32 numhuntemeralds = 0;
