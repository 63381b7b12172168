// The developer read-outs of the status overlay, chosen by the bits of
// "debug": position, the body's state, the random generator and the heap.
#include <cstdio>
#include <string>

#include "console.h"
#include "d_player.h"
#include "m_random.h"
#include "p_mobj.h"
#include "st_internal.h"
#include "st_stuff.h"
#include "tables.h"
#include "v_video.h"
#include "z_zone.h"

namespace {

// Prints blocks of right-aligned text down the right edge of the screen, one for each bit of
// cv_debug that ST_drawDebugInfo tests. Every block makes its own Column at a fixed y, and the
// rows leave room for all four together: the body's state takes 8 to 119, the heap 136, the
// generator 144 to 167 and the position 168 to 199.
constexpr INT32 RIGHT_EDGE = 320;
constexpr INT32 TEXT_FLAGS = V_MONOSPACE;

// Right-aligned lines stacked downwards from y.
class Column {
 public:
  explicit Column(INT32 y) : y_(y) {}
  template <typename... Args>
  void Line(const char *format, Args... args) {
    // snprintf cuts longer text to 47 characters. The arguments pass through C varargs, so their
    // types must match the format.
    char text[48];
    std::snprintf(text, sizeof text, format, args...);
    V_DrawRightAlignedString(RIGHT_EDGE, y_, TEXT_FLAGS, text);
    y_ += 8;
  }
  INT32 Y() const { return y_; }
  void Skip() { y_ += 8; }

 private:
  INT32 y_;
};

// The shift rounds down, not toward zero: -0.5 shows as -1.
INT32 Whole(fixed_t v) { return v >> FRACBITS; }

void DrawPosition(const mobj_t *mo) {
  Column c(168);
  c.Line("X: %6d", Whole(mo->x));
  c.Line("Y: %6d", Whole(mo->y));
  c.Line("Z: %6d", Whole(mo->z));
  c.Line("A: %6d", Whole(AngleFixed(mo->angle)));
}

// The four movement flags, each green when set and red when not.
void DrawFlags(INT32 y, UINT32 pflags) {
  struct Named {
    const char *label;
    UINT32 bit;
  };
  static constexpr Named FLAGS_SHOWN[] = {
      {"JM", PF_JUMPED}, {"JD", PF_JUMPDOWN}, {"SP", PF_SPINNING}, {"ST", PF_STARTDASH}};
  constexpr INT32 STEP = 3 * 8;  // two letters and a blank
  // x starts at 224, which puts the labels at 232, 256, 280 and 304; the last one ends at the
  // edge.
  INT32 x = RIGHT_EDGE - 4 * STEP;
  V_DrawRightAlignedString(x, y, TEXT_FLAGS, "Flags:");
  for (const Named &f : FLAGS_SHOWN) {
    x += 8;
    V_DrawString(x, y, TEXT_FLAGS | ((pflags & f.bit) ? V_GREENMAP : V_REDMAP), f.label);
    x += 2 * 8;
  }
}

void DrawBodyState(const player_t *p, const mobj_t *mo) {
  Column c(8);
  c.Line("SHIELD: %5x", p->powers[pw_shield]);
  // Widened to 64 bits because a large scale times 100 would overflow INT32. Half scale gives 50.
  c.Line("SCALE: %5d%%", static_cast<INT32>((static_cast<INT64>(mo->scale) * 100) >> FRACBITS));
  c.Line("DASH: %3d/%3d", Whole(p->dashspeed), Whole(p->maxdash));
  c.Line("AIR: %4d, %3d", p->powers[pw_underwater], p->powers[pw_spacetime]);
  DrawFlags(c.Y(), p->pflags);
  // DrawFlags does not move the column, so its row is stepped over here.
  c.Skip();
  c.Line("CEILZ: %6d", Whole(mo->ceilingz));
  c.Line("FLOORZ: %6d", Whole(mo->floorz));
  c.Line("CNVX: %6d", Whole(p->cmomx));
  c.Line("CNVY: %6d", Whole(p->cmomy));
  c.Line("PLTZ: %6d", Whole(mo->pmomz));
  c.Line("MOMX: %6d", Whole(mo->momx));
  c.Line("MOMY: %6d", Whole(mo->momy));
  c.Line("MOMZ: %6d", Whole(mo->momz));
  c.Line("SPEED: %6d", Whole(p->speed));
}

void DrawRandom() {
  Column c(144);
  c.Line("Init: %08x", P_GetInitSeed());
  c.Line("Seed: %08x", P_GetRandSeed());
  c.Line("==  : %8d", P_RandomPeek());
}

void DrawHeap() {
  const std::string kb = std::to_string(Z_TagsUsage(0, INT32_MAX) >> 10);
  Column c(136);
  c.Line("Heap used: %7sKB", kb.c_str());
}

}  // namespace

void ST_drawDebugInfo() {
  // Without a body nothing shows, not even the generator or the heap.
  if (!stplyr || !stplyr->mo) return;
  if (cv_debug & 1) DrawPosition(stplyr->mo);
  if (cv_debug & 2) DrawBodyState(stplyr, stplyr->mo);
  if (cv_debug & 4) DrawRandom();
  if (cv_debug & 0x200) DrawHeap();
}
