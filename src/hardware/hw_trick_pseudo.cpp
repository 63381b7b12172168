// Pseudo sectors: a sector whose every line has it on both sides is drawn
// by the software renderer as whatever surrounds it, so its planes take the
// heights of the smallest real sector around it.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "hardware/hw_trick_internal.h"
#include "r_defs.h"
#include "r_state.h"

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TURN = 2 * PI;

// At most this many sectors are kept around one pseudo sector.
constexpr size_t MAXENCLOSING = 255;

// How far, counter-clockwise, from angle a to angle b: 0 up to a full turn.
double PhiDiff(double a, double b) {
  const double d = b - a;
  return d < 0 ? d + TURN : d;
}

// The running arc of angles that a sector's lines cover around the point.
class Arc {
 public:
  void Add(double a1, double a2) {
    if (PhiDiff(a1, a2) >= PI) std::swap(a1, a2);
    if (!set_) {
      u_ = a1;
      t_ = a2;
      set_ = true;
      return;
    }
    const double d1 = PhiDiff(u_, a1), d2 = PhiDiff(u_, a2);
    const double d3 = PhiDiff(t_, a1), d4 = PhiDiff(t_, a2);
    const double span = PhiDiff(u_, t_);
    if (span >= d1 && span >= d2) {
      // Both ends inside: an arc that runs out past one end and round to
      // the other closes the circle.
      if (d1 > d2) {
        u_ = PI / 100;
        t_ = 0;
      }
    } else if (d1 >= span && span >= d2) {
      u_ = a1;
    } else if (TURN - span <= d3 && TURN - span >= d4) {
      t_ = a2;
    } else if (d3 <= d4) {
      if (TURN - d2 <= d3)
        u_ = a1;
      else
        t_ = a2;
    } else {
      u_ = a1;
      t_ = a2;
    }
  }

  bool MoreThanHalfATurn() const { return set_ && PhiDiff(u_, t_) > PI; }

 private:
  bool set_ = false;
  double u_ = 0, t_ = 0;
};

struct box_t {
  double left, right, bottom, top;
  bool Holds(double x, double y) const { return x >= left && x <= right && y >= bottom && y <= top; }
};

box_t BoxOfLines(const std::vector<line_t *> &chain) {
  box_t box{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
  for (const line_t *line : chain)
    for (const vertex_t *v : {line->v1, line->v2}) {
      box.left = std::min(box.left, FixedToDouble(v->x));
      box.right = std::max(box.right, FixedToDouble(v->x));
      box.bottom = std::min(box.bottom, FixedToDouble(v->y));
      box.top = std::max(box.top, FixedToDouble(v->y));
    }
  return box;
}

double Perimeter(const std::vector<line_t *> &chain) {
  double sum = 0;
  for (const line_t *line : chain)
    sum += std::hypot(FixedToDouble(line->v2->x) - FixedToDouble(line->v1->x),
                      FixedToDouble(line->v2->y) - FixedToDouble(line->v1->y));
  return sum;
}

// The sectors that surround the pseudo sector's first vertex, smallest
// perimeter first. Only a sector whose box holds the point can surround
// it, which keeps a map of many pseudo sectors from costing every sector's
// lines for each of them.
std::vector<sector_t *> EnclosingSectors(size_t pseudo, const sectorchains_t &chains, const std::vector<box_t> &boxes) {
  const line_t *first = chains[pseudo].front();
  const double x = FixedToDouble(first->v1->x), y = FixedToDouble(first->v1->y);
  std::vector<sector_t *> list;
  for (size_t i = 0; i < chains.size() && list.size() < MAXENCLOSING; i++) {
    if (i == pseudo || chains[i].empty() || !boxes[i].Holds(x, y)) continue;
    if (HWR_LinesSurroundPoint(chains[i], x, y)) list.push_back(&sectors[i]);
  }
  for (sector_t *s : list)
    if (s->perimeter < 0) s->perimeter = Perimeter(chains[static_cast<size_t>(s - sectors)]);
  std::stable_sort(list.begin(), list.end(),
                   [](const sector_t *a, const sector_t *b) { return a->perimeter < b->perimeter; });
  return list;
}

}  // namespace

bool HWR_LinesSurroundPoint(const std::vector<line_t *> &chain, double x, double y) {
  Arc arc;
  for (const line_t *line : chain) {
    const double a1 = std::atan2(FixedToDouble(line->v1->y) - y, FixedToDouble(line->v1->x) - x);
    const double a2 = std::atan2(FixedToDouble(line->v2->y) - y, FixedToDouble(line->v2->x) - x);
    arc.Add(a1, a2);
  }
  return arc.MoreThanHalfATurn();
}

void HWR_SetPseudoHeights(const sectorchains_t &chains) {
  std::vector<box_t> boxes;
  for (size_t i = 0; i < chains.size(); i++) {
    sector_t *s = &sectors[i];
    if (!s->is_pseudo || chains[i].empty()) continue;
    if (boxes.empty()) {
      boxes.reserve(chains.size());
      for (const auto &chain : chains) boxes.push_back(BoxOfLines(chain));
    }
    s->virtual_floor = s->floorheight;
    s->virtual_ceiling = s->ceilingheight;
    for (const sector_t *around : EnclosingSectors(i, chains, boxes)) {
      if (around->is_pseudo) continue;
      s->virtual_floor = around->floorheight;
      s->virtual_ceiling = around->ceilingheight;
      break;
    }
  }
}
