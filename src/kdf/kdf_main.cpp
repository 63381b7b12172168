// The KDF reader: how a lump becomes lines, the warning channel, the block
// dispatcher with its argument rules and ranges, CLEAR and the version line.
//
// KDF arrives in add-ons that a server sends to every client, so every text
// is outside input: numbers are read saturated, copies are bounded, and the
// text is only ever an argument of a message, never its format.
//
// A note for KDF authors: the line reader turns '^' followed by a digit into
// a text colour code and "^^" into a single '^', before any number
// expression sees the line. The expression reader doubles every '^' it gets
// into the script dialect's exclusive or, so exclusive or is written "^^"
// in KDF text: FLAGS = MF_SOLID^^MF_SHOOTABLE.
#include "kdf_main.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console.h"
#include "d_main.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "i_system.h"
#include "kdf_internal.h"
#include "kdf_names.h"
#include "lua_script.h"
#include "m_bytes.h"
#include "m_cond.h"
#include "m_misc.h"
#include "p_setup.h"
#include "sounds.h"
#include "w_wad.h"

INT32 dbg_line = -1;
INT32 kdf_num_warning = 0;
boolean kdf_loaded = false;
boolean gamedataadded = false;
// The base game's own unlocks are being read (see KDF_LoadBaseGameUnlocks).
bool readingbaseunlocks = false;
INT32 kdf_lasttexture = -1;

namespace {

// The version of the definitions this reader understands.
constexpr INT32 KDF_VERSION = 210;

// Table limits of the dispatcher's range checks.
constexpr INT32 MAXLIGHTS = 60;
constexpr INT32 MAXCUTSCENES = 128;
constexpr INT32 MAXHUDITEMS = 30;
constexpr INT32 MAXCHARACTERS = 32;

bool AtEnd(const kdffile_t *f) { return f->curpos >= f->text + f->size; }

// Decodes one escape at the cursor (the cursor is on '^' or '\') into *out
// and moves the cursor past it.
char ReadEscape(kdffile_t *f) {
  const char *end = f->text + f->size;
  const char lead = *f->curpos++;
  if (f->curpos >= end) return lead == '^' ? static_cast<char>(0x80) : '?';
  const char c = *f->curpos++;
  if (lead == '^') {
    if (c == '^') return '^';
    if (c >= '0' && c <= '9') return static_cast<char>(0x80 + (c - '0'));
    return static_cast<char>(0x80);
  }
  if (c == '\\') return '\\';
  const int high = M_HexDigit(c);
  if (high < 0) return '?';
  if (f->curpos >= end) return '?';
  const int low = M_HexDigit(*f->curpos++);
  if (low < 0) return '?';
  return static_cast<char>(16 * high + low);
}

// The shared loop of the two line readers; stop is the byte that ends a read
// once stored ('\n' for a line, '#' for a multi-line text).
char *ReadUntil(char *buf, size_t bufsize, kdffile_t *f, char stop) {
  if (AtEnd(f)) return nullptr;
  dbg_line++;
  size_t n = 0;
  while (n + 1 < bufsize && !AtEnd(f)) {
    char c = *f->curpos;
    if (c == '\r') {
      f->curpos++;
      continue;
    }
    if (c == '^' || c == '\\') {
      c = ReadEscape(f);
    } else {
      f->curpos++;
    }
    buf[n++] = c;
    if (c == stop) break;
    if (c == '\n') dbg_line++;
  }
  buf[n] = '\0';
  return buf;
}

// The first token of s delimited by any of delims (strtok's rule, without
// its hidden state): leading delimiters are skipped, the token is cut with a
// NUL, and *rest is left just after it. Null when s holds no token.
char *Token(char *s, const char *delims, char **rest) {
  s += std::strspn(s, delims);
  if (!*s) {
    *rest = s;
    return nullptr;
  }
  char *end = s + std::strcspn(s, delims);
  if (*end) *end++ = '\0';
  *rest = end;
  return s;
}

void DropNewline(char *s) {
  const size_t len = std::strlen(s);
  if (len && s[len - 1] == '\n') s[len - 1] = '\0';
}

void CutComment(char *s) {
  if (char *hash = std::strchr(s, '#')) *hash = '\0';
}

}  // namespace

// ---- Line reading and warnings

char *myfgets(char *buf, size_t bufsize, kdffile_t *f) {
  // The newline count of ReadUntil is for multi-line reads; a line read
  // stops on its newline, so only the one increment of the call counts.
  return ReadUntil(buf, bufsize, f, '\n');
}

char *myhashfgets(char *buf, size_t bufsize, kdffile_t *f) { return ReadUntil(buf, bufsize, f, '#'); }

void kdf_warning(const char *fmt, ...) {
  char text[1000];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (dbg_line == -1)
    CONS_Alert(CONS_WARNING, "%s\n", text);
  else
    CONS_Alert(CONS_WARNING, "Line %u: %s\n", static_cast<unsigned>(dbg_line), text);
  kdf_num_warning++;
}

void kdf_strlcpy(char *dst, const char *src, size_t size, const char *what) {
  if (!size) return;
  const size_t len = std::strlen(src);
  const size_t n = std::min(len, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
  if (len > size - 1) kdf_warning("%s exceeds max length of %u", what, static_cast<unsigned>(size - 1));
}

INT32 kdf_atoi(const char *s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) s++;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  INT64 value = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    value = value * 10 + (*s - '0');
    if (value > INT64{INT32_MAX} + 1) value = INT64{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  return static_cast<INT32>(std::clamp<INT64>(value, INT32_MIN, INT32_MAX));
}

bool kdf_bool(const char *value) {
  const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
  return kdf_atoi(value) != 0 || first == 'T' || first == 'Y';
}

char *kdf_token(char *s, const char *delims, char **rest) { return Token(s, delims, rest); }

INT32 kdf_mapnumber(const char *value) {
  if (value[0] >= 'A' && value[0] <= 'Z') return M_MapNumber(value[0], value[1]);
  return kdf_atoi(value);
}

INT32 searchvalue(const char *line) {
  const char *eq = std::strchr(line, '=');
  if (!eq) {
    kdf_warning("No value found");
    return 0;
  }
  return kdf_atoi(eq + 1);
}

void ignorelines(kdffile_t *f) {
  std::vector<char> buf(MAXLINELEN);
  while (myfgets(buf.data(), buf.size(), f))
    if (buf[0] == '\n') break;
}

// ---- Line forms

bool kdf_wordform(char *line, kdfline_t *out, bool upper) {
  *out = {};
  if (line[0] == '\n' || line[0] == '\0') return false;
  if (line[0] == '#') {
    out->skip = true;
    return true;
  }
  CutComment(line);
  char *rest = nullptr;
  out->key = Token(line, " ", &rest);
  if (!out->key) return false;
  out->value = Token(rest, " =", &rest);
  if (!out->value) return false;
  DropNewline(out->value);
  DropNewline(out->key);
  strupr(out->key);
  if (upper) strupr(out->value);
  return true;
}

bool kdf_equalsform(char *line, kdfline_t *out) {
  *out = {};
  if (line[0] == '\n' || line[0] == '\0') return false;
  if (line[0] == '#') {
    out->skip = true;
    return true;
  }
  if (char *nl = std::strchr(line, '\n')) *nl = '\0';
  CutComment(line);
  char *eq = std::strchr(line, '=');
  if (!eq) {
    kdf_warning("No value found");
    out->skip = true;
    return true;
  }
  // The key ends one character before '=' (the blank of KEY = VALUE); a
  // line that starts with '=' has an empty key.
  if (eq > line) eq[-1] = '\0';
  else *eq = '\0';
  out->key = line;
  // The value starts two characters after '=', or at the end of the line.
  char *value = eq + 1;
  if (*value) value++;
  out->value = value;
  strupr(out->key);
  return true;
}

bool kdf_keyform(char *line, kdfline_t *out) {
  *out = {};
  if (line[0] == '\n' || line[0] == '\0') return false;
  if (line[0] == '#') {
    out->skip = true;
    return true;
  }
  CutComment(line);
  char *rest = nullptr;
  out->key = Token(line, " ", &rest);
  if (!out->key) return false;
  DropNewline(out->key);
  strupr(out->key);
  return true;
}

char *kdf_plainkey(char *line, char **rest) {
  if (line[0] == '\n' || line[0] == '\0') return nullptr;
  char *key = Token(line, " ", rest);
  if (!key) return nullptr;
  DropNewline(key);
  strupr(key);
  return key;
}

char *kdf_plainvalue(char **rest) {
  char *value = Token(*rest, " =", rest);
  if (!value) return nullptr;
  DropNewline(value);
  strupr(value);
  return value;
}

// ---- CLEAR

namespace {

void ClearLevels() {
  // Headers are reset in place: the level code may hold pointers to them.
  for (INT16 i = 0; i < NUMMAPS; i++)
    if (mapheaderinfo[i]) P_AllocMapHeader(i);
  if (P_ValidMapNumber(gamemap)) P_AllocMapHeader(static_cast<INT16>(gamemap - 1));
}

void ClearEmblems() {
  std::fill(std::begin(emblemlocations), std::end(emblemlocations), emblem_t{});
  numemblems = 0;
}

void Clear(const char *what) {
  const bool all = std::strcmp(what, "ALL") == 0;
  if (all || std::strcmp(what, "UNLOCKABLES") == 0) clear_unlockables();
  if (all || std::strcmp(what, "EMBLEMS") == 0) ClearEmblems();
  if (all || std::strcmp(what, "EXTRAEMBLEMS") == 0) clear_extraemblems();
  if (all || std::strcmp(what, "CONDITIONSETS") == 0) clear_conditionsets();
  if (all || std::strcmp(what, "LEVELS") == 0) ClearLevels();
}

// ---- Argument names

INT32 FindObjectType(const char *arg) {
  if (std::isdigit(static_cast<unsigned char>(arg[0]))) return kdf_atoi(arg);
  const char *name = std::strncmp(arg, "MT_", 3) == 0 ? arg + 3 : arg;
  const INT32 type = KDF_FindMobjType(name);
  if (type >= 0) return type;
  kdf_warning("Couldn't find mobjtype named 'MT_%s'", name);
  // An unknown name edits object type 4, as it always has.
  return 4;
}

INT32 FindHudItem(const char *arg) {
  if (std::isdigit(static_cast<unsigned char>(arg[0]))) return kdf_atoi(arg);
  const char *name = std::strncmp(arg, "HUD_", 4) == 0 ? arg + 4 : arg;
  for (INT32 i = 0; i < MAXHUDITEMS; i++)
    if (std::strcmp(name, HUDITEMS_LIST[i]) == 0) return i;
  kdf_warning("Couldn't find huditem named 'HUD_%s'", name);
  return 0;
}

bool InRange(INT32 n, INT32 lo, INT32 hi) { return n >= lo && n <= hi; }

// A block whose argument is a table row: read it when the row exists, else
// warn "<what> N out of range (lo - hi)" and skip the block's lines.
void ReadNumberedBlock(kdffile_t *f, INT32 n, INT32 lo, INT32 hi, const char *what,
                       void (*reader)(kdffile_t *, INT32)) {
  if (!InRange(n, lo, hi)) {
    kdf_warning("%s %d out of range (%d - %d)", what, n, lo, hi);
    ignorelines(f);
  } else {
    reader(f, n);
  }
}

void RefuseGameData(kdffile_t *f, const char *word) {
  kdf_warning("You must define a custom gamedata to use \"%s\"", word);
  ignorelines(f);
}

void ReadCharacter(kdffile_t *f, char *arg) {
  INT32 n = 0;
  if (arg) {
    strupr(arg);
    DropNewline(arg);
    n = kdf_atoi(arg);
  }
  if (static_cast<UINT32>(n) >= MAXCHARACTERS) {
    kdf_warning("Character %d out of range (0 - 31)", n);
    ignorelines(f);
    return;
  }
  readPlayer(f, n);
}

// The blocks that need custom game data: emblems, extra emblems,
// unlockables and condition sets.
bool DispatchGameData(kdffile_t *f, const char *word, INT32 n) {
  struct Row {
    const char *word;
    INT32 max;
    const char *range;
  };
  static constexpr Row rows[] = {
      {"EMBLEM", MAXEMBLEMS, "Emblem number %d out of range (1 - %d)"},
      {"EXTRAEMBLEM", MAXEXTRAEMBLEMS, "Extra emblem number %d out of range (1 - %d)"},
      {"UNLOCKABLE", MAXUNLOCKABLES, "Unlockable number %d out of range (1 - %d)"},
      {"CONDITIONSET", MAXCONDITIONSETS, "Condition set number %d out of range (1 - %d)"},
  };
  for (const Row &row : rows) {
    if (std::strcmp(word, row.word) != 0) continue;
    if (!gamedataadded && !readingbaseunlocks) {
      RefuseGameData(f, word);
    } else if (!InRange(n, 1, row.max)) {
      // The range texts are constants of this table, never the KDF text.
      kdf_warning(row.range, n, row.max);
      ignorelines(f);
    } else if (row.word == rows[0].word) {
      numemblems = std::max(numemblems, n);
      reademblemdata(f, n);
    } else if (row.word == rows[1].word) {
      numextraemblems = std::max(numextraemblems, n);
      readextraemblemdata(f, n);
    } else if (row.word == rows[2].word) {
      readunlockable(f, n - 1);
    } else {
      readconditionset(f, static_cast<UINT8>(n));
    }
    return true;
  }
  return false;
}

// Runs the block named by word with its argument; false for an unknown word.
// rest is what follows the argument on the line (the version line reads it).
bool DispatchBlock(kdffile_t *f, const char *word, char *arg, const char *rest) {
  INT32 n = kdf_atoi(arg);
  const bool named = n == 0 && arg[0] != '0';
  auto is = [word](const char *w) { return std::strcmp(word, w) == 0; };

  if (is("TEXTURE")) {
    readtexture(f, arg);
  } else if (is("PATCH")) {
    readpatch(f, arg, f->wad);
  } else if (is("THING") || is("MOBJ") || is("OBJECT")) {
    ReadNumberedBlock(f, FindObjectType(arg), 0, NUMMOBJTYPES - 1, "Thing", readthing);
  } else if (is("LIGHT")) {
    ReadNumberedBlock(f, n, 1, MAXLIGHTS, "Light number", readlight);
  } else if (is("SPRITE")) {
    ReadNumberedBlock(f, named ? get_sprite(arg) : n, 0, NUMSPRITES - 1, "Sprite number", readsprite);
  } else if (is("LEVEL")) {
    if (arg[0] >= 'A' && arg[0] <= 'Z') n = M_MapNumber(arg[0], arg[1]);
    ReadNumberedBlock(f, n, 1, NUMMAPS, "Level number", readlevelheader);
  } else if (is("CUTSCENE")) {
    ReadNumberedBlock(f, n, 1, MAXCUTSCENES, "Cutscene number",
                      [](kdffile_t *file, INT32 num) { readcutscene(file, num - 1); });
  } else if (is("FRAME") || is("STATE")) {
    ReadNumberedBlock(f, named ? get_state(arg) : n, 0, NUMSTATES - 1, "Frame", readframe);
  } else if (is("SOUND")) {
    ReadNumberedBlock(f, named ? get_sfx(arg) : n, 0, NUMSFX - 1, "Sound", readsound);
  } else if (is("HUDITEM")) {
    ReadNumberedBlock(f, FindHudItem(arg), 0, MAXHUDITEMS - 1, "HUD item number", readhuditem);
  } else if (DispatchGameData(f, word, n)) {
    // handled
  } else if (is("QVR2")) {
    // The rest of the line after the argument: "= number".
    const INT32 version = searchvalue(rest);
    if (version != KDF_VERSION)
      kdf_warning("Patch is for QVR2 version %d,\nonly version %d is supported", version, KDF_VERSION);
  } else if (is("CLEAR")) {
    if (!gamedataadded)
      kdf_warning("You must define a custom gamedata to use \"%s\"", word);
    else
      Clear(arg);
  } else {
    return false;
  }
  return true;
}

void ReadLine(kdffile_t *f, char *line) {
  char *rest = nullptr;
  char *word = Token(line, " ", &rest);
  if (!word) {
    kdf_warning("No word in this line: %s", line);
    return;
  }
  strupr(word);
  DropNewline(word);

  if (std::strcmp(word, "FREESLOT") == 0) return readfreeslots(f);
  if (std::strcmp(word, "MAINCFG") == 0) return readmaincfg(f);
  if (std::strcmp(word, "WIPES") == 0) return readwipes(f);

  char *arg = Token(rest, " ", &rest);
  if (std::strcmp(word, "CHARACTER") == 0) return ReadCharacter(f, arg);
  if (!arg) {
    kdf_warning("missing argument for '%s'", word);
    return;
  }
  DropNewline(arg);
  strupr(arg);
  if (!DispatchBlock(f, word, arg, rest)) kdf_warning("Unknown word: %s", word);
}

}  // namespace

void KDF_LoadFile(kdffile_t *f, UINT16 wad) {
  f->wad = wad;
  std::vector<char> line(MAXLINELEN + 1, '\0');
  if (!kdf_loaded) KDF_ClearFreeSlots();
  kdf_num_warning = 0;
  gamedataadded = false;
  kdf_lasttexture = -1;
  dbg_line = -1;

  while (myfgets(line.data(), MAXLINELEN, f)) {
    if (line[0] == '\n' || line[0] == '#') continue;
    ReadLine(f, line.data());
  }

  if (gamedataadded) G_LoadGameData();
  dbg_line = -1;
  if (kdf_num_warning) {
    char summary[64];
    std::snprintf(summary, sizeof summary, "%d warning%s in the KDF lump\n", kdf_num_warning,
                  kdf_num_warning == 1 ? "" : "s");
    if (devparm) I_Error("%s%s", summary, "See log.txt for details.\n");
    CONS_Printf("%s", summary);
  }
  kdf_loaded = true;
}

void KDF_LoadLumpPwad(UINT16 wad, UINT16 lump) {
  // The file being added is not counted yet while its own lumps run.
  if (wad > numwadfiles || wad >= MAX_WADFILES || !wadfiles[wad] || lump >= wadfiles[wad]->numlumps) {
    CONS_Alert(CONS_WARNING, "KDF lump %u of file %u does not exist\n", static_cast<unsigned>(lump),
               static_cast<unsigned>(wad));
    return;
  }
  const size_t length = W_LumpLengthPwad(wad, lump);
  std::vector<char> text(length + 1, '\0');
  if (length) W_ReadLumpPwad(wad, lump, text.data());
  kdffile_t f{text.data(), text.data(), length, wad};
  KDF_LoadFile(&f, wad);
}

void KDF_LoadLump(INT32 lumpnum) {
  if (lumpnum < 0) {
    CONS_Alert(CONS_WARNING, "KDF lump %d does not exist\n", static_cast<int>(lumpnum));
    return;
  }
  KDF_LoadLumpPwad(static_cast<UINT16>(lumpnum >> 16), static_cast<UINT16>(lumpnum & 0xFFFF));
}

INT32 get_number(const char *word) { return LUA_EvalMath(word); }

void KDF_Check() {}

void KDF_LoadBaseGameUnlocks() {
  if (numwadfiles == 0 || !wadfiles[0]) return;
  const UINT16 lump = W_CheckNumForNamePwad("UNLOCKS", 0, 0);
  if (lump == LUMP_ABSENT) return;
  // They name no game data file: the records stay where an unmodified game
  // keeps them, and nothing is marked as modded.
  readingbaseunlocks = true;
  KDF_LoadLumpPwad(0, lump);
  readingbaseunlocks = false;
}
