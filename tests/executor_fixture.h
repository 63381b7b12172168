// Linedef executor scripts built in the test: control sectors whose
// outlines hold a trigger line and executor lines, added to whatever level
// is loaded (or to none). Line lengths and side offsets are set directly;
// the outline's shape is only the order in which its lines share vertices.
//
//   ExecutorScript script;
//   sector_t *ctl = script.Control();
//   script.Loop(ctl, {Trigger(300, 1), Exec(450, 11), Exec(450, 12)});
//   script.Install();   // until the object goes: lines and sides extended
#pragma once

#include <algorithm>
#include <deque>
#include <vector>

#include "m_fixed.h"
#include "p_specsearch.h"
#include "r_defs.h"
#include "r_state.h"

namespace execfixture {

// One line of an outline.
struct LineShape {
  INT16 special = 0;
  INT16 tag = 0;
  UINT16 flags = 0;
  INT32 length = 64;  // map units, along x
  INT32 rise = 0;     // map units, along y
  INT32 frontx = 0, fronty = 0;
  INT32 fronttop = 0;           // the front side's upper texture field
  sector_t *back = nullptr;     // a back side in this sector
  INT32 backtop = 0;            // the back side's upper texture field
  bool reversed = false;        // runs against the outline's direction
};
inline LineShape Trigger(INT16 special, INT16 tag, UINT16 flags = 0, INT32 length = 64) {
  LineShape l;
  l.special = special;
  l.tag = tag;
  l.flags = flags;
  l.length = length;
  return l;
}
inline LineShape Exec(INT16 special, INT16 tag = 0, UINT16 flags = 0, INT32 length = 64) {
  return Trigger(special, tag, flags, length);
}
inline LineShape Plain() { return LineShape{}; }

class ExecutorScript {
 public:
  ExecutorScript() = default;
  ExecutorScript(const ExecutorScript &) = delete;
  ExecutorScript &operator=(const ExecutorScript &) = delete;
  ~ExecutorScript() { Uninstall(); }

  // A sector outside the level's sector array, for control and delay
  // sectors.
  sector_t *Control(fixed_t floor = 0, fixed_t ceiling = 128 * FRACUNIT) {
    extra_.emplace_back();
    sector_t &s = extra_.back();
    s.floorheight = floor;
    s.ceilingheight = ceiling;
    s.specialflags = 1;
    return &s;
  }

  // Adds the lines as one closed loop around the control sector, in order;
  // returns the index the first one will have.
  INT32 Loop(sector_t *control, std::vector<LineShape> shapes) {
    const INT32 first = static_cast<INT32>(specs_.size());
    const size_t firstvertex = vertexcount_;
    vertexcount_ += shapes.size();
    for (size_t i = 0; i < shapes.size(); i++) {
      const size_t a = firstvertex + i, b = firstvertex + (i + 1) % shapes.size();
      specs_.push_back({shapes[i], control, shapes[i].reversed ? b : a, shapes[i].reversed ? a : b});
    }
    return first;
  }
  // As Loop, but the last line does not lead back to the first.
  INT32 OpenChain(sector_t *control, std::vector<LineShape> shapes) {
    const INT32 first = static_cast<INT32>(specs_.size());
    const size_t firstvertex = vertexcount_;
    vertexcount_ += shapes.size() + 1;
    for (size_t i = 0; i < shapes.size(); i++) specs_.push_back({shapes[i], control, firstvertex + i, firstvertex + i + 1});
    return first;
  }

  // Extends the level's lines and sides with the script's; the level's own
  // stay at their indices.
  void Install() {
    savedlines_ = lines;
    savednumlines_ = numlines;
    savedsides_ = sides;
    savednumsides_ = numsides;
    verts_.assign(vertexcount_, vertex_t{});
    for (size_t i = 0; i < verts_.size(); i++) verts_[i] = {static_cast<fixed_t>(i) << FRACBITS, 0, 0};
    lines_.assign(savedlines_, savedlines_ + savednumlines_);
    sides_.assign(savedsides_, savedsides_ + savednumsides_);
    base_ = savednumlines_;
    for (const Placed &p : specs_) {
      line_t l{};
      l.v1 = &verts_[p.v1];
      l.v2 = &verts_[p.v2];
      l.dx = p.shape.length << FRACBITS;
      l.dy = p.shape.rise << FRACBITS;
      l.special = p.shape.special;
      l.tag = p.shape.tag;
      l.flags = p.shape.flags;
      l.frontsector = p.control;
      l.backsector = p.shape.back;
      l.sidenum[0] = static_cast<UINT16>(sides_.size());
      side_t front{};
      front.textureoffset = p.shape.frontx << FRACBITS;
      front.rowoffset = p.shape.fronty << FRACBITS;
      front.toptexture = p.shape.fronttop;
      front.sector = p.control;
      sides_.push_back(front);
      l.sidenum[1] = NO_SIDEDEF;
      if (p.shape.back) {
        l.sidenum[1] = static_cast<UINT16>(sides_.size());
        side_t back{};
        back.toptexture = p.shape.backtop;
        back.sector = p.shape.back;
        sides_.push_back(back);
      }
      lines_.push_back(l);
    }
    // Each control sector's line array, in line order.
    outlines_.clear();
    std::vector<sector_t *> controls;
    for (const Placed &p : specs_)
      if (std::find(controls.begin(), controls.end(), p.control) == controls.end()) controls.push_back(p.control);
    for (sector_t *s : controls) {
      outlines_.emplace_back();
      for (line_t &l : lines_)
        if (l.frontsector == s && &l - lines_.data() >= base_) outlines_.back().push_back(&l);
      s->lines = outlines_.back().data();
      s->linecount = outlines_.back().size();
    }
    lines = lines_.data();
    numlines = static_cast<INT32>(lines_.size());
    sides = sides_.data();
    numsides = static_cast<INT32>(sides_.size());
    installed_ = true;
    // The searches follow the tag chains: link the script's lines and the
    // tags the test gave its sectors.
    P_InitTagLists();
  }
  void Uninstall() {
    if (!installed_) return;
    lines = savedlines_;
    numlines = savednumlines_;
    sides = savedsides_;
    numsides = savednumsides_;
    installed_ = false;
    P_InitTagLists();
  }
  // The script's line that was the n-th added.
  line_t *Line(INT32 n) { return &lines_[static_cast<size_t>(base_ + n)]; }

 private:
  struct Placed {
    LineShape shape;
    sector_t *control;
    size_t v1, v2;
  };
  std::vector<Placed> specs_;
  size_t vertexcount_ = 0;
  std::deque<sector_t> extra_;
  std::deque<std::vector<line_t *>> outlines_;
  std::vector<vertex_t> verts_;
  std::vector<line_t> lines_;
  std::vector<side_t> sides_;
  INT32 base_ = 0;
  line_t *savedlines_ = nullptr;
  INT32 savednumlines_ = 0;
  side_t *savedsides_ = nullptr;
  INT32 savednumsides_ = 0;
  bool installed_ = false;
};

}  // namespace execfixture
