// The OpenGL view's covered columns: a sorted list of screen column ranges
// that solid walls already hide, so that the front-to-back walk skips what
// lies behind them.
#pragma once

#include "qtypes.h"

// A run of covered columns, first to last inclusive.
struct gr_cliprange_t {
  INT32 first, last;
};

// Called for each run of columns a wall is seen in.
using HWR_VisibleRun = void (*)(INT32 first, INT32 last, void *context);

// Forgets every covered column of a view `width` columns wide: only the
// two sentinels beyond the screen's edges are left.
void HWR_ClearClipSegs(INT32 width);
// A solid wall over columns first..last: reports the runs not yet covered,
// then covers the whole range.
void HWR_ClipSolidWallSegment(INT32 first, INT32 last, HWR_VisibleRun visible, void *context);
// A see-through wall: reports the runs not yet covered and covers nothing.
void HWR_ClipPassWallSegment(INT32 first, INT32 last, HWR_VisibleRun visible, void *context);
// Whether one covered range holds both columns first and last.
boolean HWR_ColumnsCovered(INT32 first, INT32 last);
// The covered ranges, sentinels included, in screen order.
const gr_cliprange_t *HWR_ClipSegs(INT32 *count);
// The covered ranges as "first-last|" through the renderer's debug print,
// then a blank line.
void HWR_PrintSolidSegs();
