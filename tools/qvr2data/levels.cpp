// The level compiler and the node builder run.
//
// A level text is a list of statements, one per line ('#' starts a
// comment):
//
//   map MAP01
//   defaults floor=0 ceiling=128 light=192 floorpic=GRASS1 ceilingpic=F_SKY1 wall=GRASSWAL
//   sector <name> [key=value ...] : x,y x,y x,y ...
//   line x,y x,y [special=N] [tag=N] [flags=NAME|NAME] [front.upper=TEX] ...
//   thing <MT_NAME or number> x,y [angle=deg] [flags=N] [height=N] [extra=N]
//
// Sector keys: floor, ceiling, light, floorpic, ceilingpic, wall (its wall
// texture), step (the texture of its raised edges, default wall), special,
// tag, inside (the name of an earlier sector this one is a hole in: its
// edges become two-sided lines whose front side faces that sector). A
// sector is a polygon; neighbouring sectors share edges, and an edge
// of one polygon is split wherever another polygon's corner lies on it, so
// rooms need not line up corner to corner. Edges owned by one sector become
// one-sided walls; edges owned by two become two-sided lines with the step
// and ceiling faces textured automatically (all of them around a sector a
// line special names by its tag, since it may move). A `line` statement changes every
// line lying on its segment: front and back are the line's own sides (front
// on the right going from its first vertex to its second; a line runs
// clockwise around the first sector that owns it).
#include "levels.h"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "wadwriter.h"

extern char **environ;

namespace qvr2data {

namespace {

struct Point {
  long x, y;
  bool operator<(const Point &o) const { return x != o.x ? x < o.x : y < o.y; }
  bool operator==(const Point &o) const { return x == o.x && y == o.y; }
};

struct SectorDef {
  std::string name;
  int floor = 0, ceiling = 128, light = 192, special = 0, tag = 0;
  std::string floorpic = "GRASS1", ceilingpic = "F_SKY1", wall = "GRASSWAL", step;
  std::string inside;  // the sector this one is a hole in, if any
  std::vector<Point> poly;
};

struct SideDef {
  int xoff = 0, yoff = 0;
  std::string upper = "-", lower = "-", middle = "-";
  int sector = 0;
};

struct LineDef {
  int v1, v2;
  int flags = 0, special = 0, tag = 0;
  int front = -1, back = -1;  // sector numbers
  SideDef fside, bside;
};

struct ThingDef {
  int x, y, angle, type, options;
};

constexpr const char *LINE_FLAG_NAMES[16] = {"IMPASSIBLE", "BLOCKMONSTERS", "TWOSIDED", "DONTPEGTOP",
                                            "DONTPEGBOTTOM", "EFFECT1", "NOCLIMB", "EFFECT2",
                                            "EFFECT3", "EFFECT4", "EFFECT5", "NOPELKO",
                                            "NORULTA", "NODROV", "BOUNCY", "TFERLINE"};
constexpr int ML_IMPASSIBLE = 0x1;
constexpr int ML_TWOSIDED = 0x4;

class Compiler {
 public:
  Compiler(const ThingNames &names, std::string where) : names_(names), where_(std::move(where)) {}

  MapLumps run(const std::string &text);

 private:
  [[noreturn]] void error(const std::string &msg) const { fail(where_ + " line " + std::to_string(lineNo_) + ": " + msg); }

  Point point(const std::string &word) const;
  std::map<std::string, std::string> keys(const std::vector<std::string> &w, std::size_t from) const;
  // A whole number that must fit its map field (by default any 16-bit
  // field, signed or not): a value out of range would wrap silently.
  int number(const std::string &v, long lo = -32768, long hi = 65535) const {
    const long n = parseInt(v, where_ + " line " + std::to_string(lineNo_));
    if (n < lo || n > hi) error("'" + v + "' is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int>(n);
  }
  void applySectorKeys(SectorDef &s, const std::map<std::string, std::string> &k) const;
  int lineFlags(const std::string &v) const;

  void statement(const std::vector<std::string> &w);
  void buildGeometry();
  void applyLineStatements();
  void faceEdges(LineDef &l, bool moving) const;
  void faceMovers();
  MapLumps encode() const;

  const ThingNames &names_;
  std::string where_;
  int lineNo_ = 0;

  std::string mapName_;
  SectorDef defaults_;
  std::vector<SectorDef> sectors_;
  struct LineStatement {
    Point a, b;
    std::map<std::string, std::string> keys;
    int lineNo;
  };
  std::vector<LineStatement> lineStatements_;
  std::vector<ThingDef> things_;

  std::vector<Point> vertices_;
  std::map<Point, int> vertexIndex_;
  std::vector<LineDef> lines_;
};

Point Compiler::point(const std::string &word) const {
  const std::size_t comma = word.find(',');
  if (comma == std::string::npos) error("expected a point x,y, got '" + word + "'");
  return {number(word.substr(0, comma), -32768, 32767), number(word.substr(comma + 1), -32768, 32767)};
}

std::map<std::string, std::string> Compiler::keys(const std::vector<std::string> &w, std::size_t from) const {
  std::map<std::string, std::string> out;
  for (std::size_t i = from; i < w.size(); ++i) {
    const std::size_t eq = w[i].find('=');
    if (eq == std::string::npos || eq == 0) error("expected key=value, got '" + w[i] + "'");
    out[w[i].substr(0, eq)] = w[i].substr(eq + 1);
  }
  return out;
}

void Compiler::applySectorKeys(SectorDef &s, const std::map<std::string, std::string> &k) const {
  for (const auto &[key, v] : k) {
    if (key == "floor") s.floor = number(v);
    else if (key == "ceiling") s.ceiling = number(v);
    else if (key == "light") s.light = number(v);
    else if (key == "special") s.special = number(v);
    else if (key == "tag") s.tag = number(v);
    else if (key == "floorpic") s.floorpic = v;
    else if (key == "ceilingpic") s.ceilingpic = v;
    else if (key == "wall") s.wall = v;
    else if (key == "step") s.step = v;
    else if (key == "inside") s.inside = v;
    else error("unknown sector key '" + key + "'");
    if (v.size() > 8 && (key == "floorpic" || key == "ceilingpic" || key == "wall" || key == "step"))
      error("name longer than 8 characters: " + v);
  }
}

int Compiler::lineFlags(const std::string &v) const {
  if (!v.empty() && std::isdigit(static_cast<unsigned char>(v[0]))) return number(v);
  int flags = 0;
  std::size_t start = 0;
  while (start <= v.size()) {
    const std::size_t bar = v.find('|', start);
    const std::string name = v.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    int bit = -1;
    for (int i = 0; i < 16; ++i)
      if (name == LINE_FLAG_NAMES[i]) bit = i;
    if (bit < 0) error("unknown line flag '" + name + "'");
    flags |= 1 << bit;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return flags;
}

void Compiler::statement(const std::vector<std::string> &w) {
  const std::string &kind = w[0];
  if (kind == "map") {
    if (w.size() != 2 || w[1].size() > 8) error("map takes one lump name");
    mapName_ = w[1];
  } else if (kind == "defaults") {
    applySectorKeys(defaults_, keys(w, 1));
  } else if (kind == "sector") {
    if (w.size() < 2) error("sector needs a name");
    SectorDef s = defaults_;
    s.name = w[1];
    std::size_t colon = 2;
    while (colon < w.size() && w[colon] != ":") ++colon;
    if (colon == w.size()) error("sector needs ': x,y x,y ...'");
    applySectorKeys(s, keys(std::vector<std::string>(w.begin(), w.begin() + static_cast<long>(colon)), 2));
    for (std::size_t i = colon + 1; i < w.size(); ++i) s.poly.push_back(point(w[i]));
    if (s.poly.size() < 3) error("a sector needs at least three corners");
    for (const SectorDef &o : sectors_)
      if (o.name == s.name) error("sector '" + s.name + "' defined twice");
    sectors_.push_back(std::move(s));
  } else if (kind == "line") {
    if (w.size() < 3) error("line needs two points");
    lineStatements_.push_back({point(w[1]), point(w[2]), keys(w, 3), lineNo_});
  } else if (kind == "thing") {
    if (w.size() < 3) error("thing needs a type and a point");
    int type;
    if (std::isdigit(static_cast<unsigned char>(w[1][0]))) {
      type = number(w[1], 0, 4095);
    } else {
      auto it = names_.find(w[1]);
      if (it == names_.end()) error("unknown object type '" + w[1] + "' (or it has no map thing number)");
      type = it->second;
    }
    const Point p = point(w[2]);
    ThingDef t{static_cast<int>(p.x), static_cast<int>(p.y), 0, type, 0};
    for (const auto &[key, v] : keys(w, 3)) {
      if (key == "angle") t.angle = number(v);
      else if (key == "flags") t.options |= number(v, 0, 15);
      else if (key == "height") t.options |= number(v, 0, 4095) << 4;
      else if (key == "extra") t.type |= number(v, 0, 15) << 12;  // the type word's high bits
      else error("unknown thing key '" + key + "'");
    }
    things_.push_back(t);
  } else {
    error("unknown statement '" + kind + "'");
  }
}

long cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// True when p lies on the segment a-b, endpoints excluded.
bool strictlyOn(Point p, Point a, Point b) {
  if (p == a || p == b || cross(a, b, p) != 0) return false;
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

void Compiler::buildGeometry() {
  if (sectors_.empty()) error("a level needs sectors");
  std::set<Point> allPoints;
  for (SectorDef &s : sectors_) {
    // Clockwise (y up) so that the sector lies on the right of each edge.
    long area2 = 0;
    for (std::size_t i = 0; i < s.poly.size(); ++i) {
      const Point a = s.poly[i], b = s.poly[(i + 1) % s.poly.size()];
      area2 += a.x * b.y - b.x * a.y;
    }
    if (area2 == 0) fail(where_ + ": sector '" + s.name + "' has no area");
    if (area2 > 0) std::reverse(s.poly.begin(), s.poly.end());
    allPoints.insert(s.poly.begin(), s.poly.end());
  }

  auto vertex = [&](Point p) {
    auto it = vertexIndex_.find(p);
    if (it != vertexIndex_.end()) return it->second;
    const int n = static_cast<int>(vertices_.size());
    vertices_.push_back(p);
    vertexIndex_.emplace(p, n);
    return n;
  };

  // Directed edges by their undirected key; the first owner fixes the
  // line's direction.
  std::map<std::pair<int, int>, int> lineOf;
  for (int si = 0; si < static_cast<int>(sectors_.size()); ++si) {
    const SectorDef &s = sectors_[static_cast<std::size_t>(si)];
    int outer = -1;
    if (!s.inside.empty()) {
      for (int o = 0; o < si; ++o)
        if (sectors_[static_cast<std::size_t>(o)].name == s.inside) outer = o;
      if (outer < 0) fail(where_ + ": sector '" + s.name + "' lies inside '" + s.inside + "', which is not defined before it");
    }
    for (std::size_t i = 0; i < s.poly.size(); ++i) {
      const Point a = s.poly[i], b = s.poly[(i + 1) % s.poly.size()];
      std::vector<Point> cuts;
      for (const Point &p : allPoints)
        if (strictlyOn(p, a, b)) cuts.push_back(p);
      std::sort(cuts.begin(), cuts.end(), [&](Point p, Point q) {
        return (p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y) < (q.x - a.x) * (b.x - a.x) + (q.y - a.y) * (b.y - a.y);
      });
      cuts.insert(cuts.begin(), a);
      cuts.push_back(b);
      for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const int v1 = vertex(cuts[k]), v2 = vertex(cuts[k + 1]);
        const auto key = std::minmax(v1, v2);
        auto found = lineOf.find({key.first, key.second});
        if (outer >= 0) {
          // A hole's edge runs the other way round, clockwise around the
          // sector that surrounds it, which owns its front side.
          if (found != lineOf.end()) fail(where_ + ": the hole '" + s.name + "' shares an edge with another sector");
          LineDef l;
          l.v1 = v2;
          l.v2 = v1;
          l.front = outer;
          l.back = si;
          lineOf[{key.first, key.second}] = static_cast<int>(lines_.size());
          lines_.push_back(l);
        } else if (found == lineOf.end()) {
          LineDef l;
          l.v1 = v1;
          l.v2 = v2;
          l.front = si;
          lineOf[{key.first, key.second}] = static_cast<int>(lines_.size());
          lines_.push_back(l);
        } else {
          LineDef &l = lines_[static_cast<std::size_t>(found->second)];
          if (l.back >= 0 || l.v1 != v2) {
            fail(where_ + ": sectors '" + sectors_[static_cast<std::size_t>(l.front)].name + "' and '" + s.name +
                 "' overlap along an edge");
          }
          l.back = si;
        }
      }
    }
  }

  for (LineDef &l : lines_) {
    const SectorDef &f = sectors_[static_cast<std::size_t>(l.front)];
    l.fside.sector = l.front;
    if (l.back < 0) {
      l.flags = ML_IMPASSIBLE;
      l.fside.middle = f.wall;
      continue;
    }
    l.flags = ML_TWOSIDED;
    l.bside.sector = l.back;
    faceEdges(l, false);
  }
}

// The faces between the two sectors of a line: the step up to the higher
// floor in that sector's step texture, the drop from the lower ceiling in
// its wall texture (not between two skies, which the sky covers). With
// `moving`, every face either height could come to show, whatever the
// heights are now; faces already given stay.
void Compiler::faceEdges(LineDef &l, bool moving) const {
  const SectorDef &f = sectors_[static_cast<std::size_t>(l.front)];
  const SectorDef &b = sectors_[static_cast<std::size_t>(l.back)];
  const bool bothSky = f.ceilingpic == "F_SKY1" && b.ceilingpic == "F_SKY1";
  auto stepOf = [](const SectorDef &s) { return s.step.empty() ? s.wall : s.step; };
  auto give = [](std::string &face, const std::string &texture) {
    if (face == "-") face = texture;
  };
  if (moving || b.floor > f.floor) give(l.fside.lower, stepOf(b));
  if (moving || f.floor > b.floor) give(l.bside.lower, stepOf(f));
  if (!bothSky && (moving || b.ceiling < f.ceiling)) give(l.fside.upper, b.wall);
  if (!bothSky && (moving || f.ceiling < b.ceiling)) give(l.bside.upper, f.wall);
}

// A sector that a line's special names by its tag may move (a lift, a
// door, a crusher, a 3D floor's control sector): its floor and ceiling
// leave the heights they start at, so every face along its edges gets its
// texture, not only those the starting heights show.
void Compiler::faceMovers() {
  std::set<int> named;
  for (const LineDef &l : lines_)
    if (l.special != 0 && l.tag != 0) named.insert(l.tag);
  auto moves = [&](int sector) {
    const int tag = sectors_[static_cast<std::size_t>(sector)].tag;
    return tag != 0 && named.count(tag) != 0;
  };
  for (LineDef &l : lines_)
    if (l.back >= 0 && (moves(l.front) || moves(l.back))) faceEdges(l, true);
}

void Compiler::applyLineStatements() {
  for (const LineStatement &st : lineStatements_) {
    lineNo_ = st.lineNo;
    int matched = 0;
    for (LineDef &l : lines_) {
      const Point p = vertices_[static_cast<std::size_t>(l.v1)], q = vertices_[static_cast<std::size_t>(l.v2)];
      auto onOrEnd = [&](Point x) { return x == st.a || x == st.b || strictlyOn(x, st.a, st.b); };
      if (!onOrEnd(p) || !onOrEnd(q)) continue;
      ++matched;
      for (const auto &[key, v] : st.keys) {
        if (key == "special") l.special = number(v);
        else if (key == "tag") l.tag = number(v);
        else if (key == "flags") l.flags |= lineFlags(v);
        else if (key.rfind("front.", 0) == 0 || key.rfind("back.", 0) == 0) {
          const bool front = key[0] == 'f';
          if (!front && l.back < 0) error("line has no back side for '" + key + "'");
          SideDef &s = front ? l.fside : l.bside;
          const std::string part = key.substr(front ? 6 : 5);
          if (part == "upper") s.upper = v;
          else if (part == "lower") s.lower = v;
          else if (part == "middle") s.middle = v;
          else if (part == "xoff") s.xoff = number(v);
          else if (part == "yoff") s.yoff = number(v);
          else error("unknown side key '" + key + "'");
        } else {
          error("unknown line key '" + key + "'");
        }
      }
    }
    if (matched == 0) error("no line lies on this segment");
  }
}

MapLumps Compiler::encode() const {
  MapLumps m;
  m.name = mapName_;
  for (const ThingDef &t : things_) {
    put16(m.things, t.x);
    put16(m.things, t.y);
    put16(m.things, t.angle);
    put16(m.things, t.type);
    put16(m.things, t.options);
  }
  int side = 0;
  auto putSide = [&](const SideDef &s) {
    put16(m.sidedefs, s.xoff);
    put16(m.sidedefs, s.yoff);
    putName(m.sidedefs, s.upper);
    putName(m.sidedefs, s.lower);
    putName(m.sidedefs, s.middle);
    put16(m.sidedefs, s.sector);
  };
  for (const LineDef &l : lines_) {
    put16(m.linedefs, l.v1);
    put16(m.linedefs, l.v2);
    put16(m.linedefs, l.flags);
    put16(m.linedefs, l.special);
    put16(m.linedefs, l.tag);
    put16(m.linedefs, side++);
    putSide(l.fside);
    if (l.back >= 0) {
      put16(m.linedefs, side++);
      putSide(l.bside);
    } else {
      put16(m.linedefs, 0xFFFF);
    }
  }
  for (const Point &p : vertices_) {
    if (p.x < -32768 || p.x > 32767 || p.y < -32768 || p.y > 32767) fail(where_ + ": a corner lies outside the map range");
    put16(m.vertexes, static_cast<int>(p.x));
    put16(m.vertexes, static_cast<int>(p.y));
  }
  for (const SectorDef &s : sectors_) {
    put16(m.sectors, s.floor);
    put16(m.sectors, s.ceiling);
    putName(m.sectors, s.floorpic);
    putName(m.sectors, s.ceilingpic);
    put16(m.sectors, s.light);
    put16(m.sectors, s.special);
    put16(m.sectors, s.tag);
  }
  return m;
}

MapLumps Compiler::run(const std::string &text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    ++lineNo_;
    const std::vector<std::string> w = words(line);
    if (!w.empty()) statement(w);
  }
  if (mapName_.empty()) fail(where_ + ": no 'map' statement");
  buildGeometry();
  applyLineStatements();
  faceMovers();
  return encode();
}

// ---- The node builder ---------------------------------------------------

struct WadEntry {
  std::string name;
  Bytes data;
};

std::vector<WadEntry> readWad(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (all.size() < 12) fail("node builder output " + path.string() + " is not a lump file");
  const std::uint32_t count = get32(all, 4), dir = get32(all, 8);
  if (static_cast<std::uint64_t>(dir) + static_cast<std::uint64_t>(count) * 16 > all.size())
    fail("node builder output " + path.string() + " has a bad directory");
  std::vector<WadEntry> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = dir + static_cast<std::size_t>(i) * 16;
    const std::uint32_t pos = get32(all, e), size = get32(all, e + 4);
    if (static_cast<std::uint64_t>(pos) + size > all.size()) fail("node builder output has a lump past its end");
    std::string name(reinterpret_cast<const char *>(&all[e + 8]), 8);
    name.resize(std::strlen(name.c_str()));
    out.push_back({name, Bytes(all.begin() + pos, all.begin() + pos + size)});
  }
  return out;
}

void runProgram(const std::vector<std::string> &args, const fs::path &log) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) fail("cannot run " + args[0] + ": " + std::strerror(rc));
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail(args[0] + " failed; see " + log.string());
}

struct LumpRule {
  const char *name;
  std::size_t record;  // 0: no fixed record size
};
constexpr LumpRule MAP_LUMPS[10] = {{"THINGS", 10}, {"LINEDEFS", 14}, {"SIDEDEFS", 30}, {"VERTEXES", 4},
                                    {"SEGS", 12},   {"SSECTORS", 4},  {"NODES", 28},    {"SECTORS", 26},
                                    {"REJECT", 0},  {"BLOCKMAP", 2}};

// The renderer benchmark's field (MAP97): a square grid of sectors under
// the sky, each cell a little higher or lower than its neighbours, with a
// pillar standing in some cells, so that every view looks across thousands
// of sectors and lines.
constexpr int FIELD_CELLS = 48;
constexpr int FIELD_CELL = 128;

std::uint32_t cellHash(int i, int j) {
  std::uint32_t h = static_cast<std::uint32_t>(i) * 73856093u ^ static_cast<std::uint32_t>(j) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

std::string fieldLevelText() {
  static const char *const floors[] = {"GRASS1", "DIRT1", "STONE1", "CHECK256", "TILEFLR", "CHECK32"};
  static const char *const walls[] = {"GRASSWAL", "STONE", "BRICKS", "METAL"};
  std::string text = "map MAP97\n";
  for (int j = 0; j < FIELD_CELLS; ++j)
    for (int i = 0; i < FIELD_CELLS; ++i) {
      const std::uint32_t h = cellHash(i, j);
      const bool pillar = h % 11 == 0;
      const int floor = pillar ? 192 + static_cast<int>(h % 4) * 64 : static_cast<int>((h >> 4) % 4) * 16;
      const int x0 = i * FIELD_CELL, y0 = j * FIELD_CELL, x1 = x0 + FIELD_CELL, y1 = y0 + FIELD_CELL;
      text += "sector c" + std::to_string(i) + "_" + std::to_string(j) + " floor=" + std::to_string(floor) +
              " ceiling=1024 light=" + std::to_string(160 + static_cast<int>((h >> 8) % 5) * 16) +
              " floorpic=" + floors[(h >> 12) % 6] + " ceilingpic=F_SKY1 wall=" + walls[(h >> 16) % 4] +
              " step=" + walls[(h >> 18) % 4] + " : " + std::to_string(x0) + "," + std::to_string(y0) + " " +
              std::to_string(x0) + "," + std::to_string(y1) + " " + std::to_string(x1) + "," + std::to_string(y1) +
              " " + std::to_string(x1) + "," + std::to_string(y0) + "\n";
    }
  const int mid = FIELD_CELLS / 2 * FIELD_CELL + FIELD_CELL / 2;
  text += "thing 1 " + std::to_string(mid) + "," + std::to_string(mid) + " angle=45\n";
  return text;
}

constexpr const char *FIELD_HEADER =
    "LEVEL 97\nLEVELNAME = Render Field\nTYPEOFLEVEL = SOLO,COOP\nNEXTLEVEL = 1100\nMUSICSLOT = 1\nSKYNUM = 1\n"
    "HIDDEN = true\nHIDEINSTATS = true\nNOZONE = true\n";

}  // namespace

MapLumps compileLevel(const std::string &text, const ThingNames &names, const std::string &where) {
  return Compiler(names, where).run(text);
}

std::vector<Lump> buildNodes(const Build &build, const MapLumps &map) {
  fs::create_directories(build.work);
  const fs::path in = build.work / (map.name + "-in.wad");
  const fs::path out = build.work / (map.name + "-out.wad");
  const fs::path log = build.work / (map.name + "-zdbsp.log");
  wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
  w.addMarker(map.name);
  w.add("THINGS", map.things);
  w.add("LINEDEFS", map.linedefs);
  w.add("SIDEDEFS", map.sidedefs);
  w.add("VERTEXES", map.vertexes);
  w.add("SECTORS", map.sectors);
  if (!w.write(in.string())) fail("cannot write " + in.string());
  // -q keeps every side and sector where the text put them; -R gives a
  // full-size reject table of zeroes (nothing rejected); -t leaves out the
  // timing line. Without -g, -x or -X the nodes are the classic ones.
  runProgram({build.zdbsp, "-q", "-R", "-t", "-o", out.string(), in.string()}, log);

  const std::vector<WadEntry> lumps = readWad(out);
  std::size_t at = 0;
  while (at < lumps.size() && lumps[at].name != map.name) ++at;
  if (at + 10 >= lumps.size()) fail("node builder output lacks the lumps of " + map.name);
  std::vector<Lump> result{{map.name, {}}};
  for (int i = 0; i < 10; ++i) {
    const WadEntry &e = lumps[at + 1 + static_cast<std::size_t>(i)];
    if (e.name != MAP_LUMPS[i].name)
      fail("node builder output for " + map.name + " has " + e.name + " where " + MAP_LUMPS[i].name + " belongs");
    if (MAP_LUMPS[i].record && e.data.size() % MAP_LUMPS[i].record)
      fail("node builder output for " + map.name + ": " + e.name + " is not whole records");
    result.push_back({e.name, e.data});
  }
  const Bytes &nodes = result[7].data;
  if (nodes.size() >= 4 && (std::memcmp(nodes.data(), "XNOD", 4) == 0 || std::memcmp(nodes.data(), "ZNOD", 4) == 0))
    fail("node builder made extended nodes for " + map.name);
  if (result[6].data.empty()) fail("node builder made no subsectors for " + map.name);
  return result;
}

ThingNames readThingNames(const Build &build) {
  ThingNames names;
  const fs::path defs = build.root / "src" / "info" / "mobjs.def";
  if (!fs::exists(defs)) return names;  // numbers only until the object table exists
  std::istringstream in(readText(defs));
  std::string line, current;
  while (std::getline(in, line)) {
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    if (line[0] != ' ' && line[0] != '\t') {
      current = w[0];
    } else if (w[0] == "editornum" && w.size() >= 2 && !current.empty()) {
      const long n = parseInt(w[1], "mobjs.def editornum of " + current);
      if (n >= 0) names[current] = static_cast<int>(n);
    }
  }
  return names;
}

void addLevels(Build &build) {
  const ThingNames names = readThingNames(build);
  std::vector<fs::path> sources;
  for (const auto &entry : fs::directory_iterator(build.content / "levels"))
    if (entry.path().extension() == ".txt") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  std::set<std::string> seen;
  for (const fs::path &src : sources) {
    const MapLumps map = compileLevel(readText(src), names, src.filename().string());
    if (!seen.insert(map.name).second) fail(src.filename().string() + ": map " + map.name + " defined twice");
    for (Lump &l : buildNodes(build, map)) build.zones.add(l.name, std::move(l.data));
    // The level header, run as a definition text at start-up.
    fs::path header = src;
    header.replace_extension(".kdf");
    if (!fs::exists(header)) fail(src.filename().string() + " has no level header " + header.filename().string());
    build.zones.add(map.name.substr(0, 5) + "D", readText(header));
  }
  const MapLumps field = compileLevel(fieldLevelText(), names, "the generated field level");
  if (!seen.insert(field.name).second) fail("map " + field.name + " defined twice");
  for (Lump &l : buildNodes(build, field)) build.zones.add(l.name, std::move(l.data));
  build.zones.add("MAP97D", FIELD_HEADER);
}

}  // namespace qvr2data
