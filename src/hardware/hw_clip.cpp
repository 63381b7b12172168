// The OpenGL view's covered columns.
#include "hardware/hw_clip.h"

#include <vector>

#include "console.h"

namespace {

// Ranges never touch (touching ones are merged), so a screen of w columns
// holds at most w / 2 + 1 of them besides the two sentinels.
std::vector<gr_cliprange_t> gr_solidsegs;

}  // namespace

void HWR_ClearClipSegs(INT32 width) {
  gr_solidsegs.clear();
  gr_solidsegs.reserve(static_cast<size_t>(width > 0 ? width : 1) / 2 + 4);
  gr_solidsegs.push_back({-0x7fffffff, -1});
  gr_solidsegs.push_back({width, 0x7fffffff});
}

void HWR_ClipPassWallSegment(INT32 first, INT32 last, HWR_VisibleRun visible, void *context) {
  if (gr_solidsegs.empty() || first > last) return;
  for (const gr_cliprange_t &r : gr_solidsegs) {
    if (r.last < first) continue;  // wholly left of the wall
    if (r.first > last) {
      visible(first, last, context);
      return;
    }
    if (r.first > first) visible(first, r.first - 1, context);
    if (r.last >= last) return;
    first = r.last + 1;
  }
}

void HWR_ClipSolidWallSegment(INT32 first, INT32 last, HWR_VisibleRun visible, void *context) {
  if (gr_solidsegs.empty() || first > last) return;
  HWR_ClipPassWallSegment(first, last, visible, context);
  // Merge first..last into the list: every range it touches or overlaps
  // becomes one.
  size_t start = 0;
  while (gr_solidsegs[start].last < first - 1) start++;
  size_t end = start;
  while (end + 1 < gr_solidsegs.size() && gr_solidsegs[end + 1].first <= last + 1) end++;
  if (gr_solidsegs[start].first > last + 1) {
    gr_solidsegs.insert(gr_solidsegs.begin() + static_cast<std::ptrdiff_t>(start), {first, last});
    return;
  }
  gr_cliprange_t merged = {first < gr_solidsegs[start].first ? first : gr_solidsegs[start].first,
                           last > gr_solidsegs[end].last ? last : gr_solidsegs[end].last};
  gr_solidsegs[start] = merged;
  gr_solidsegs.erase(gr_solidsegs.begin() + static_cast<std::ptrdiff_t>(start) + 1,
                     gr_solidsegs.begin() + static_cast<std::ptrdiff_t>(end) + 1);
}

boolean HWR_ColumnsCovered(INT32 first, INT32 last) {
  for (const gr_cliprange_t &r : gr_solidsegs) {
    if (r.last < last) continue;
    return first >= r.first && last <= r.last;
  }
  return false;
}

const gr_cliprange_t *HWR_ClipSegs(INT32 *count) {
  *count = static_cast<INT32>(gr_solidsegs.size());
  return gr_solidsegs.data();
}

void HWR_PrintSolidSegs() {
  for (const gr_cliprange_t &r : gr_solidsegs) CONS_Debug(DBG_RENDER, "%d-%d|", r.first, r.last);
  CONS_Debug(DBG_RENDER, "\n\n");
}
