// infogen: turns the text definitions of the built-in info tables
// (src/info/sprites.def, states.def, mobjs.def) into C++: the enums of
// sprite, state and object type numbers, their name lists, and the
// initial rows of the three tables.
//
//   infogen <sprites.def> <states.def> <mobjs.def> <enums.h> <tables.inc>
//
// The generator checks what it can see in the text (unique names, known
// sprites and states, field names, the shape of each line) and stops with
// a message naming the file and line. Values are copied through as C++
// expressions, so the compiler checks the names of types, states, flags
// and actions that the rows use.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SpriteDef {
  std::string name;
  int rotations = 0;
};

struct StateDef {
  std::string name, sprite, action, var1, var2, next;
  unsigned frame = 0;
  long tics = 0;
};

struct MobjDef {
  std::string name;
  std::vector<std::pair<std::string, std::string>> fields;
};

const char *const MOBJ_FIELDS[] = {
    "editornum",   "spawnstate",   "spawnhealth", "seestate",    "seesound", "reactiontime",
    "attacksound", "painstate",    "painchance",  "painsound",   "meleestate", "missilestate",
    "deathstate",  "xdeathstate",  "deathsound",  "speed",       "radius",   "height",
    "dispoffset",  "mass",         "damage",      "activesound", "flags",    "raisestate"};

[[noreturn]] void Fail(const std::string &file, int line, const std::string &what) {
  std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, what.c_str());
  std::exit(1);
}

std::string StripComment(const std::string &line) {
  const auto hash = line.find('#');
  return hash == std::string::npos ? line : line.substr(0, hash);
}

std::vector<std::string> Split(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool IsName(const std::string &s) {
  if (s.empty() || !(std::isupper(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

std::vector<std::string> ReadLines(const std::string &path) {
  std::ifstream in(path);
  if (!in) Fail(path, 0, "cannot open");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Frame token: a letter 'A'..'~' or a decimal frame number, then any of
// "+FB" (full-bright) and "+T1".."+T9" (translucency level).
bool ParseFrame(const std::string &token, unsigned *frame) {
  const auto plus = token.find('+');
  const std::string base = token.substr(0, plus);
  unsigned value;
  if (base.size() == 1 && base[0] >= 'A' && base[0] <= '~' && !std::isdigit(static_cast<unsigned char>(base[0]))) {
    value = static_cast<unsigned>(base[0] - 'A');
  } else {
    if (base.empty() || base.size() > 5) return false;
    for (char c : base)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = static_cast<unsigned>(std::stoul(base));
    if (value > 0x7FFF) return false;
  }
  std::string rest = plus == std::string::npos ? "" : token.substr(plus);
  while (!rest.empty()) {
    if (rest.rfind("+FB", 0) == 0) {
      value |= 0x8000;
      rest.erase(0, 3);
    } else if (rest.size() >= 3 && rest[1] == 'T' && rest[2] >= '1' && rest[2] <= '9') {
      value = (value & ~0xF0000u) | (static_cast<unsigned>(rest[2] - '0') << 16);
      rest.erase(0, 3);
    } else {
      return false;
    }
  }
  *frame = value;
  return true;
}

std::vector<SpriteDef> ReadSprites(const std::string &path) {
  std::vector<SpriteDef> sprites;
  std::set<std::string> seen{"NULL"};
  const auto lines = ReadLines(path);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto words = Split(StripComment(lines[i]));
    if (words.empty()) continue;
    const int lineno = static_cast<int>(i + 1);
    if (words.size() != 2) Fail(path, lineno, "expected: NAME ROTATIONS");
    const std::string &name = words[0];
    if (name.size() != 4) Fail(path, lineno, "a sprite name has four characters");
    for (char c : name)
      if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))))
        Fail(path, lineno, "sprite names use capital letters and digits");
    if (!seen.insert(name).second) Fail(path, lineno, "sprite " + name + " named twice");
    if (words[1] != "0" && words[1] != "8") Fail(path, lineno, "rotations are 0 or 8");
    sprites.push_back({name, std::stoi(words[1])});
  }
  return sprites;
}

std::vector<StateDef> ReadStates(const std::string &path, const std::set<std::string> &sprites) {
  std::vector<StateDef> states;
  std::set<std::string> names;
  std::vector<std::pair<int, std::string>> nexts;
  const auto lines = ReadLines(path);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto words = Split(StripComment(lines[i]));
    if (words.empty()) continue;
    const int lineno = static_cast<int>(i + 1);
    if (words.size() != 8) Fail(path, lineno, "expected: name sprite frame tics action var1 var2 next");
    StateDef s;
    s.name = words[0];
    if (s.name.rfind("S_", 0) != 0 || !IsName(s.name)) Fail(path, lineno, "bad state name " + s.name);
    if (!names.insert(s.name).second) Fail(path, lineno, "state " + s.name + " defined twice");
    s.sprite = words[1];
    if (!sprites.count(s.sprite)) Fail(path, lineno, "unknown sprite " + s.sprite);
    if (!ParseFrame(words[2], &s.frame)) Fail(path, lineno, "bad frame " + words[2]);
    char *end = nullptr;
    s.tics = std::strtol(words[3].c_str(), &end, 10);
    if (*end || s.tics < -1) Fail(path, lineno, "bad tics " + words[3]);
    s.action = words[4];
    if (s.action != "-" && (s.action.rfind("A_", 0) != 0 || !IsName(s.action)))
      Fail(path, lineno, "bad action " + s.action);
    s.var1 = words[5];
    s.var2 = words[6];
    s.next = words[7];
    nexts.emplace_back(lineno, s.next);
    states.push_back(s);
  }
  for (const auto &[lineno, next] : nexts)
    if (!names.count(next)) Fail(path, lineno, "unknown next state " + next);
  return states;
}

std::vector<MobjDef> ReadMobjs(const std::string &path) {
  std::vector<MobjDef> mobjs;
  std::set<std::string> names;
  const auto lines = ReadLines(path);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string text = StripComment(lines[i]);
    if (Trim(text).empty()) continue;
    const int lineno = static_cast<int>(i + 1);
    if (!std::isspace(static_cast<unsigned char>(text[0]))) {
      const std::string name = Trim(text);
      if (!IsName(name)) Fail(path, lineno, "bad object type name " + name);
      if (!names.insert(name).second) Fail(path, lineno, "object type " + name + " defined twice");
      mobjs.push_back({name, {}});
      continue;
    }
    if (mobjs.empty()) Fail(path, lineno, "field before the first object type");
    const std::string body = Trim(text);
    const auto space = body.find_first_of(" \t");
    if (space == std::string::npos) Fail(path, lineno, "field without a value");
    const std::string field = body.substr(0, space);
    const std::string value = Trim(body.substr(space));
    bool known = false;
    for (const char *f : MOBJ_FIELDS) known |= field == f;
    if (!known) Fail(path, lineno, "unknown field " + field);
    for (const auto &[f, v] : mobjs.back().fields)
      if (f == field) Fail(path, lineno, "field " + field + " given twice");
    mobjs.back().fields.emplace_back(field, value);
  }
  return mobjs;
}

void WriteEnums(const std::string &path, const std::vector<SpriteDef> &sprites, const std::vector<StateDef> &states,
                const std::vector<MobjDef> &mobjs) {
  std::ofstream out(path);
  out << "// Generated by infogen from src/info/*.def. Do not edit.\n#pragma once\n\n";
  out << "enum spritenum_t : INT32 {\n  SPR_NULL,\n";
  for (const auto &s : sprites) out << "  SPR_" << s.name << ",\n";
  out << "  SPR_FIRSTFREESLOT,\n  SPR_LASTFREESLOT = SPR_FIRSTFREESLOT + 255,\n  NUMSPRITES\n};\n\n";
  out << "enum statenum_t : INT32 {\n";
  for (const auto &s : states) out << "  " << s.name << ",\n";
  out << "  S_FIRSTFREESLOT,\n  S_LASTFREESLOT = S_FIRSTFREESLOT + 2047,\n  NUMSTATES\n};\n\n";
  out << "enum mobjtype_t : INT32 {\n";
  for (const auto &m : mobjs) out << "  " << m.name << ",\n";
  out << "  MT_FIRSTFREESLOT,\n  MT_LASTFREESLOT = MT_FIRSTFREESLOT + 255,\n  NUMMOBJTYPES\n};\n";
  if (!out) Fail(path, 0, "cannot write");
}

std::string Hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

void WriteTables(const std::string &path, const std::vector<SpriteDef> &sprites, const std::vector<StateDef> &states,
                 const std::vector<MobjDef> &mobjs) {
  std::ofstream out(path);
  out << "// Generated by infogen from src/info/*.def. Do not edit.\n\n";
  out << "char sprnames[NUMSPRITES + 1][5] = {\n  \"NULL\",\n";
  for (const auto &s : sprites) out << "  \"" << s.name << "\",\n";
  out << "};\n\n";
  out << "const UINT8 sprrotations[SPR_FIRSTFREESLOT] = {\n  0,\n";
  for (const auto &s : sprites) out << "  " << s.rotations << ",  // " << s.name << "\n";
  out << "};\n\n";
  out << "state_t states[NUMSTATES] = {\n";
  for (const auto &s : states) {
    out << "  {SPR_" << s.sprite << ", " << Hex(s.frame) << ", " << s.tics << ", "
        << (s.action == "-" ? std::string("nullptr") : s.action) << ", " << s.var1 << ", " << s.var2 << ", "
        << s.next << "},  // " << s.name << "\n";
  }
  out << "};\n\n";
  out << "const UINT32 builtin_stateframes[S_FIRSTFREESLOT] = {\n";
  for (const auto &s : states) out << "  " << Hex(s.frame) << ",  // " << s.name << "\n";
  out << "};\n\n";
  out << "mobjinfo_t mobjinfo[NUMMOBJTYPES] = {\n";
  for (const auto &m : mobjs) {
    out << "  {  // " << m.name << "\n";
    for (const char *field : MOBJ_FIELDS) {
      std::string value;
      for (const auto &[f, v] : m.fields)
        if (f == field) value = v;
      if (value.empty()) value = std::string(field) == "editornum" ? "-1" : "0";
      out << "    ." << field << " = " << value << ",\n";
    }
    out << "  },\n";
  }
  out << "};\n\n";
  out << "const char *const STATE_LIST[S_FIRSTFREESLOT + 1] = {\n";
  for (const auto &s : states) out << "  \"" << s.name << "\",\n";
  out << "  nullptr,\n};\n\n";
  out << "const char *const MOBJTYPE_LIST[MT_FIRSTFREESLOT + 1] = {\n";
  for (const auto &m : mobjs) out << "  \"" << m.name << "\",\n";
  out << "  nullptr,\n};\n";
  if (!out) Fail(path, 0, "cannot write");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: infogen sprites.def states.def mobjs.def enums.h tables.inc\n");
    return 2;
  }
  const auto sprites = ReadSprites(argv[1]);
  std::set<std::string> spritenames{"NULL"};
  for (const auto &s : sprites) spritenames.insert(s.name);
  const auto states = ReadStates(argv[2], spritenames);
  const auto mobjs = ReadMobjs(argv[3]);
  WriteEnums(argv[4], sprites, states, mobjs);
  WriteTables(argv[5], sprites, states, mobjs);
  return 0;
}
