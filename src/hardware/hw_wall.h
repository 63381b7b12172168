// The OpenGL view's walls: where the texture of an upper, lower or middle
// wall starts, and how far a middle texture repeats. Heights and offsets
// are 16.16 map values held in doubles, so that tall repeats and long segs
// keep their range.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

// The texture row (16.16, before wrapping) at the top of an upper wall
// from the back ceiling up to the front one: 0 under a top-pegged line,
// else the texture hangs from the back ceiling.
double HWR_UpperWallTop(UINT16 lineflags, fixed_t rowoffset, fixed_t frontceiling, fixed_t backceiling,
                        fixed_t texheight);
// The texture row at the top of a lower wall from the front floor up to
// the back one: bottom-pegged lines continue the texture from the front
// ceiling.
double HWR_LowerWallTop(UINT16 lineflags, fixed_t rowoffset, fixed_t frontceiling, fixed_t backfloor,
                        fixed_t texheight);
// The texture row at the top of a one-sided wall.
double HWR_SolidWallTop(UINT16 lineflags, fixed_t rowoffset, fixed_t floor, fixed_t ceiling, fixed_t texheight);

// A middle texture of a two-sided line cut to its opening.
struct gr_midwall_t {
  double top, bottom;  // the quad's heights; top <= bottom when nothing shows
  double toffset;      // texture row at the quad's top
};
// repeats: how many times the texture is stacked; opening: the heights it
// is cut to; clip: false (a polyobject's side) keeps the whole stack.
gr_midwall_t HWR_MiddleWall(UINT16 lineflags, fixed_t rowoffset, double repeats, fixed_t texheight,
                            fixed_t openbottom, fixed_t opentop, boolean clip);
// How many times a middle texture is stacked: the side's repeat count plus
// one when it has one; with "repeat" set on the line enough to fill the
// opening; else once.
double HWR_MiddleRepeats(INT16 repeatcnt, boolean fill, fixed_t openbottom, fixed_t opentop, fixed_t texheight);

// The texture offsets across a seg: base (side offset + seg offset, 16.16)
// at the start, plus the fractions of the seg's length (map units).
double HWR_WallStartOffset(fixed_t base, double startfrac, float length);
double HWR_WallEndOffset(fixed_t base, double endfrac, float length);
