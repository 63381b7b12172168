// Line searches of blockmap cells for a box: each cell's lines with their
// bounding boxes, noted apart from the lines when the level loads.
#pragma once

#include "r_defs.h"

// Notes, for the level just loaded, every blockmap cell's lines with their
// boxes, for P_BlockLinesInBox.
void P_MapCellLines();

// P_BlockLinesIterator for a search whose func passes, untouched and with
// true, every line whose bounding box does not overlap box (sharing an edge
// is not overlapping): such lines may be passed without reading them, and
// then are left unmarked.
boolean P_BlockLinesInBox(INT32 x, INT32 y, const fixed_t *box, boolean (*func)(line_t *));
