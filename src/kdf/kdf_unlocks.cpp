// The blocks of a level pack's own game data: emblems, extra emblems,
// unlockables and condition sets, read into the records of the unlock
// module. Every number that later indexes a table (a map, an emblem, a
// condition set, a mare) is checked here, so a record never points past
// the table it names.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "kdf_internal.h"
#include "kdf_main.h"
#include "m_cond.h"
#include "m_misc.h"
#include "p_setup.h"

namespace {

// The highest mare a Zelkin-mode condition may name (0 is the whole map).
constexpr INT32 MAXMARES = 8;
constexpr INT32 MAXTRIGGER = 31;


// A name of a type table, or the value's number when no name matches.
struct NamedValue {
  const char *name;
  INT32 value;
};

template <size_t N>
INT32 NamedOrNumber(const NamedValue (&table)[N], const char *value) {
  for (const NamedValue &row : table)
    if (std::strcmp(row.name, value) == 0) return row.value;
  return kdf_atoi(value);
}

constexpr NamedValue EMBLEM_TYPES[] = {
    {"GLOBAL", ET_GLOBAL}, {"SKIN", ET_SKIN},     {"SCORE", ET_SCORE}, {"TIME", ET_TIME},
    {"RINGS", ET_RINGS},   {"NGRADE", ET_NGRADE}, {"NTIME", ET_NTIME},
};

constexpr INT32 SECRET_WARP = 2;
constexpr NamedValue UNLOCKABLE_TYPES[] = {
    {"NONE", -6},         {"ITEMFINDER", -5}, {"EMBLEMHINTS", -4}, {"PANDORA", -3},
    {"RECORDATTACK", -2}, {"ZELKINMODE", -1}, {"HEADER", 0},       {"LEVELSELECT", 1},
    {"WARP", SECRET_WARP}, {"SOUNDTEST", 3},  {"CREDITS", 4},
};

// An emblem's frame letter: a letter, or its number 1..26. Zero when the
// value names no letter (after the warning naming emblem num).
char EmblemSprite(const char *value, INT32 num) {
  const INT32 n = kdf_atoi(value);
  const bool named = value[0] >= 'A' && value[0] <= 'Z';
  const bool numbered = n >= 1 && n <= 26;
  if (!named && !numbered) {
    // Extra emblems share the emblems' message, as they always have.
    kdf_warning("Emblem %d: sprite must be from A - Z (1 - 26)", num);
    return 0;
  }
  return named ? value[0] : static_cast<char>('A' + n - 1);
}

// Reads the lines of a block in the equals form, calling key(key, value)
// for each, until a blank line or the end of the data.
template <typename Key>
void ReadEqualsBlock(kdffile_t *f, Key &&key) {
  std::vector<char> buf(MAXLINELEN);
  kdfline_t l;
  while (myfgets(buf.data(), buf.size(), f)) {
    if (!kdf_equalsform(buf.data(), &l)) break;
    if (l.skip) continue;
    key(l.key, l.value);
  }
}

// ---- Emblems

void EmblemDefaults(emblem_t *em) {
  struct Default {
    UINT8 type;
    char sprite;
    UINT8 color;
  };
  static constexpr Default DEFAULTS[] = {
      {ET_SCORE, 'S', 17}, {ET_TIME, 'T', 3}, {ET_NTIME, 'T', 3}, {ET_RINGS, 'R', 25}, {ET_NGRADE, 'S', 6},
  };
  char sprite = 'A';
  UINT8 color = 8;
  for (const Default &d : DEFAULTS) {
    if (d.type != em->type) continue;
    sprite = d.sprite;
    color = d.color;
  }
  if (!em->sprite) em->sprite = sprite;
  if (!em->color) em->color = color;
}

void EmblemKey(emblem_t *em, INT32 num, const char *key, char *value) {
  const auto is = [key](const char *k) { return std::strcmp(key, k) == 0; };
  if (is("HINT")) {
    // The hint keeps its case; a backslash is a line break.
    std::replace(value, value + std::strlen(value), '\\', '\n');
    char what[32];
    std::snprintf(what, sizeof what, "Emblem %d: hint", num);
    kdf_strlcpy(em->hint, value, sizeof em->hint, what);
    return;
  }
  strupr(value);
  const INT32 n = kdf_atoi(value);
  if (is("TYPE")) {
    em->type = static_cast<UINT8>(NamedOrNumber(EMBLEM_TYPES, value));
  } else if (is("X")) {
    em->x = static_cast<INT16>(n);
  } else if (is("Y")) {
    em->y = static_cast<INT16>(n);
  } else if (is("Z")) {
    em->z = static_cast<INT16>(n);
  } else if (is("MAPNUM")) {
    const INT32 map = kdf_mapnumber(value);
    if (P_ValidMapNumber(map))
      em->level = static_cast<INT16>(map);
    else
      kdf_warning("Level number %d out of range (1 - %d)", map, NUMMAPS);
  } else if (is("SPRITE")) {
    if (const char letter = EmblemSprite(value, num)) em->sprite = letter;
  } else if (is("COLOR")) {
    em->color = static_cast<UINT8>(get_number(value));
  } else if (is("VAR")) {
    em->var = get_number(value);
  } else {
    kdf_warning("Emblem %d: unknown word '%s'", num, key);
  }
}

// ---- Extra emblems

void ExtraEmblemKey(extraemblem_t *em, INT32 num, const char *key, char *value) {
  const auto is = [key](const char *k) { return std::strcmp(key, k) == 0; };
  strupr(value);
  char what[40];
  if (is("NAME")) {
    std::snprintf(what, sizeof what, "Extra emblem %d: name", num);
    kdf_strlcpy(em->name, value, sizeof em->name, what);
  } else if (is("OBJECTIVE")) {
    std::snprintf(what, sizeof what, "Extra emblem %d: objective", num);
    kdf_strlcpy(em->description, value, sizeof em->description, what);
  } else if (is("CONDITIONSET")) {
    em->conditionset = static_cast<UINT8>(kdf_atoi(value));
  } else if (is("SPRITE")) {
    if (const char letter = EmblemSprite(value, num)) em->sprite = letter;
  } else if (is("COLOR")) {
    em->color = static_cast<UINT8>(get_number(value));
  } else {
    kdf_warning("Extra emblem %d: unknown word '%s'", num, key);
  }
}

// ---- Unlockables

void UnlockableKey(unlockable_t *u, INT32 num, const char *key, char *value) {
  const auto is = [key](const char *k) { return std::strcmp(key, k) == 0; };
  strupr(value);
  char what[40];
  if (is("NAME")) {
    std::snprintf(what, sizeof what, "Unlockable %d: name", num);
    kdf_strlcpy(u->name, value, sizeof u->name, what);
  } else if (is("OBJECTIVE")) {
    std::snprintf(what, sizeof what, "Unlockable %d: objective", num);
    kdf_strlcpy(u->objective, value, sizeof u->objective, what);
  } else if (is("HEIGHT")) {
    u->height = static_cast<UINT16>(kdf_atoi(value));
  } else if (is("CONDITIONSET")) {
    u->conditionset = static_cast<UINT8>(kdf_atoi(value));
  } else if (is("NOCECHO")) {
    u->nocecho = kdf_bool(value);
  } else if (is("NOCHECKLIST")) {
    u->nochecklist = kdf_bool(value);
  } else if (is("TYPE")) {
    u->type = static_cast<INT16>(NamedOrNumber(UNLOCKABLE_TYPES, value));
  } else if (is("VAR")) {
    u->variable = static_cast<INT16>(std::clamp<INT32>(kdf_mapnumber(value), INT16_MIN, INT16_MAX));
  } else {
    kdf_warning("Unlockable %d: unknown word '%s'", num, key);
  }
}

// ---- Condition sets

struct ConditionWord {
  const char *word;
  UINT32 type;
};

constexpr ConditionWord CONDITION_WORDS[] = {
    {"PLAYTIME", UC_PLAYTIME},         {"GAMECLEAR", UC_GAMECLEAR},
    {"ALLEMERALDS", UC_ALLEMERALDS},   {"ULTIMATECLEAR", UC_ULTIMATECLEAR},
    {"OVERALLSCORE", UC_OVERALLSCORE}, {"OVERALLTIME", UC_OVERALLTIME},
    {"OVERALLRINGS", UC_OVERALLRINGS}, {"MAPVISITED", UC_MAPVISITED},
    {"MAPBEATEN", UC_MAPBEATEN},       {"MAPALLEMERALDS", UC_MAPALLEMERALDS},
    {"MAPULTIMATE", UC_MAPULTIMATE},   {"MAPPERFECT", UC_MAPPERFECT},
    {"MAPSCORE", UC_MAPSCORE},         {"MAPTIME", UC_MAPTIME},
    {"MAPRINGS", UC_MAPRINGS},         {"ZELKINSCORE", UC_ZELKINSCORE},
    {"ZELKINTIME", UC_ZELKINTIME},     {"ZELKINGRADE", UC_ZELKINGRADE},
    {"TRIGGER", UC_TRIGGER},           {"TOTALEMBLEMS", UC_TOTALEMBLEMS},
    {"EMBLEM", UC_EMBLEM},             {"EXTRAEMBLEM", UC_EXTRAEMBLEM},
    {"CONDITIONSET", UC_CONDITIONSET},
};

// One condition's values, ready for its set.
struct Condition {
  UINT32 type = 0;
  INT32 requirement = 0;
  INT16 extra1 = 0;
  INT16 extra2 = 0;
};

// The words of a condition line: the condition word and up to three
// arguments.
struct ConditionLine {
  char *word[4] = {};
  INT32 count = 0;
};

ConditionLine SplitCondition(char *value) {
  ConditionLine line;
  char *rest = value;
  while (line.count < 4) {
    char *word = kdf_token(rest, " ", &rest);
    if (!word) break;
    line.word[line.count++] = word;
  }
  return line;
}

bool NeedParams(const ConditionLine &line, INT32 needed) {
  if (line.count - 1 >= needed) return true;
  kdf_warning("Too few parameters, need %d", needed);
  return false;
}

bool CheckMap(INT32 map) {
  if (P_ValidMapNumber(map)) return true;
  kdf_warning("Level number %d out of range (1 - %d)", map, NUMMAPS);
  return false;
}

// A number argument that must lie in lo..hi; message has the number, and
// the upper bound when it takes two numbers.
bool CheckRange(INT32 n, INT32 lo, INT32 hi, const char *message) {
  if (n >= lo && n <= hi) return true;
  kdf_warning(message, n, hi);
  return false;
}

// Fills c from the arguments of its condition word; false (after a
// warning) when the line is refused.
bool ReadCondition(const ConditionLine &line, Condition *c) {
  const auto arg = [&line](INT32 i) { return kdf_atoi(line.word[i]); };
  const auto map = [&line](INT32 i) { return kdf_mapnumber(line.word[i]); };
  switch (c->type) {
    case UC_GAMECLEAR:
    case UC_ALLEMERALDS:
    case UC_ULTIMATECLEAR:
      c->requirement = line.count > 1 ? arg(1) : 1;
      return true;
    case UC_MAPVISITED:
    case UC_MAPBEATEN:
    case UC_MAPALLEMERALDS:
    case UC_MAPULTIMATE:
    case UC_MAPPERFECT:
      if (!NeedParams(line, 1)) return false;
      c->requirement = map(1);
      return CheckMap(c->requirement);
    case UC_MAPSCORE:
    case UC_MAPTIME:
    case UC_MAPRINGS:
      if (!NeedParams(line, 2)) return false;
      c->requirement = arg(2);
      c->extra1 = static_cast<INT16>(std::clamp<INT32>(map(1), 0, NUMMAPS + 1));
      return CheckMap(map(1));
    case UC_ZELKINSCORE:
    case UC_ZELKINTIME:
    case UC_ZELKINGRADE: {
      if (!NeedParams(line, 2)) return false;
      const bool withmare = line.count > 3;
      const INT32 mare = withmare ? arg(2) : 0;
      c->requirement = arg(withmare ? 3 : 2);
      c->extra1 = static_cast<INT16>(std::clamp<INT32>(map(1), 0, NUMMAPS + 1));
      c->extra2 = static_cast<INT16>(std::clamp<INT32>(mare, 0, MAXMARES));
      return CheckMap(map(1)) && CheckRange(mare, 0, MAXMARES, "Mare %d out of range (0 - %d)");
    }
    default:
      break;
  }
  // The rest take one required number.
  if (!NeedParams(line, 1)) return false;
  c->requirement = arg(1);
  switch (c->type) {
    case UC_TRIGGER: return CheckRange(c->requirement, 0, MAXTRIGGER, "Trigger ID %d out of range (0 - 31)");
    case UC_EMBLEM: return CheckRange(c->requirement, 1, MAXEMBLEMS, "Emblem %d out of range (1 - %d)");
    case UC_EXTRAEMBLEM:
      return CheckRange(c->requirement, 1, MAXEXTRAEMBLEMS, "Extra emblem %d out of range (1 - %d)");
    case UC_CONDITIONSET:
      return CheckRange(c->requirement, 1, MAXCONDITIONSETS, "Condition set %d out of range (1 - %d)");
    default: return true;
  }
}

// One CONDITION line of set num; *previd is the id of the last line that
// passed the order check.
void ConditionKey(UINT8 num, const char *key, char *value, INT32 *previd) {
  constexpr size_t PREFIX = sizeof "CONDITION" - 1;
  const INT32 id = std::strncmp(key, "CONDITION", PREFIX) == 0 ? kdf_atoi(key + PREFIX) & 0xFF : 0;
  if (!id) {
    kdf_warning("Condition set %d: unknown word '%s'", num, key);
    return;
  }
  if (id < *previd) {
    kdf_warning("Condition set %d: conditions are out of order, ignoring this line", num);
    return;
  }
  *previd = id;

  strupr(value);
  const ConditionLine line = SplitCondition(value);
  if (!line.count) {
    kdf_warning("condition line is empty");
    return;
  }
  const auto found = std::find_if(std::begin(CONDITION_WORDS), std::end(CONDITION_WORDS),
                                  [&](const ConditionWord &w) { return std::strcmp(w.word, line.word[0]) == 0; });
  if (found == std::end(CONDITION_WORDS)) {
    kdf_warning("Invalid condition name %s", line.word[0]);
    return;
  }
  Condition c;
  c.type = found->type;
  if (!ReadCondition(line, &c)) return;
  M_AddRawCondition(num, static_cast<UINT8>(id), c.type, c.requirement, c.extra1, c.extra2);
}

}  // namespace

void reademblemdata(kdffile_t *f, INT32 num) {
  emblem_t *em = &emblemlocations[num - 1];
  *em = {};
  ReadEqualsBlock(f, [&](const char *key, char *value) { EmblemKey(em, num, key, value); });
  EmblemDefaults(em);
}

void readextraemblemdata(kdffile_t *f, INT32 num) {
  extraemblem_t *em = &extraemblems[num - 1];
  *em = {};
  ReadEqualsBlock(f, [&](const char *key, char *value) { ExtraEmblemKey(em, num, key, value); });
}

void readunlockable(kdffile_t *f, INT32 num) {
  unlockable_t *u = &unlockables[num];
  *u = {};
  ReadEqualsBlock(f, [&](const char *key, char *value) { UnlockableKey(u, num + 1, key, value); });
  // A warp's variable is the map it starts: one that names no map would
  // send the player nowhere, so the whole entry is refused.
  if (u->type == SECRET_WARP && !P_ValidMapNumber(u->variable)) {
    kdf_warning("Unlockable %d: Level number %d out of range (1 - %d)", num + 1, u->variable, NUMMAPS);
    *u = {};
  }
}

void readconditionset(kdffile_t *f, UINT8 num) {
  M_ClearConditionSet(num);
  INT32 previd = 0;
  ReadEqualsBlock(f, [&](const char *key, char *value) { ConditionKey(num, key, value, &previd); });
}

void clear_unlockables() { std::fill(std::begin(unlockables), std::end(unlockables), unlockable_t{}); }

void clear_extraemblems() {
  std::fill(std::begin(extraemblems), std::end(extraemblems), extraemblem_t{});
  numextraemblems = 0;
}

void clear_conditionsets() {
  for (INT32 set = 1; set <= MAXCONDITIONSETS; set++) M_ClearConditionSet(static_cast<UINT8>(set));
}
