// The LEVEL block: one map's header.
#include <cctype>
#include <cstring>
#include <vector>

#include "kdf_internal.h"
#include "kdf_main.h"
#include "kdf_names.h"
#include "m_misc.h"
#include "p_setup.h"
#include "sounds.h"

namespace {

// One row of a name table. The flag is 16 bits wide for typeoflevel; SetFlagKey narrows it to 8,
// so a row of LEVEL_FLAGS or MENU_FLAGS has to fit in the low byte.
struct NamedFlag {
  const char *name;
  UINT16 flag;
};

// Names are compared exactly with the upper-cased value, so each row must be in upper case.
// Several names may share one flag.
constexpr NamedFlag TYPE_OF_LEVEL[] = {
    {"SOLO", TOL_SP}, {"SP", TOL_SP}, {"SINGLEPLAYER", TOL_SP}, {"SINGLE", TOL_SP},
    {"COOP", TOL_COOP}, {"CO-OP", TOL_COOP}, {"COMPETITION", TOL_COMPETITION},
    {"RACE", TOL_RACE}, {"MATCH", TOL_MATCH}, {"TAG", TOL_TAG}, {"CTF", TOL_CTF},
    {"CUSTOM", TOL_CUSTOM}, {"2D", TOL_2D}, {"RETRO", TOL_RETRO}, {"ZELKIN", TOL_ZELKIN},
    {"OLDTYRNT", TOL_RFT3}, {"XMAS", TOL_XMAS}, {"CHRISTMAS", TOL_XMAS}, {"WINTER", TOL_XMAS},
};

constexpr NamedFlag LEVEL_FLAGS[] = {
    {"SCRIPTISFILE", LF_SCRIPTISFILE}, {"SPEEDMUSIC", LF_SPEEDMUSIC}, {"NOSSMUSIC", LF_NOSSMUSIC},
    {"NORELOAD", LF_NORELOAD}, {"NOZONE", LF_NOZONE},
};

// RECORDATTACK and TIMEATTACK change the same bit, so the later line of a block wins.
constexpr NamedFlag MENU_FLAGS[] = {
    {"HIDDEN", LF2_HIDDEN}, {"HIDEINSTATS", LF2_HIDEINSTATS}, {"RECORDATTACK", LF2_RECORDATTACK},
    {"TIMEATTACK", LF2_RECORDATTACK}, {"ZELKINATTACK", LF2_ZELKINATTACK},
    {"NOVISITNEEDED", LF2_NOVISITNEEDED},
};

// The order is significant: SetBonusType stores the index less one, and its loop bound of 4 must
// follow the length of this table.
constexpr const char *BONUS_TYPES[] = {"NONE", "NORMAL", "BOSS", "RFT3"};

// A map code of two characters (A0..ZZ), else n.
INT32 MapCodeOr(const char *value, INT32 n) {
  // Expects an upper-cased value, since a lower-case first letter is not taken as a code. The
  // second character is not checked here.
  if (std::strlen(value) == 2 && value[0] >= 'A' && value[0] <= 'Z') return M_MapNumber(value[0], value[1]);
  return n;
}

// A non-zero leading number is taken as the complete mask. Otherwise the value is a
// comma-separated list whose flags are joined: "RACE,CTF" gives TOL_RACE | TOL_CTF. The commas in
// value are overwritten.
UINT16 TypeOfLevel(INT32 map, char *value, INT32 n) {
  if (n) return static_cast<UINT16>(n);
  UINT16 tol = 0;
  // Blanks are not trimmed, so in "RACE, CTF" the second word is " CTF" and only draws the
  // warning. An empty value or a trailing comma gives one empty word, which warns too.
  for (char *word = value; word;) {
    char *comma = std::strchr(word, ',');
    if (comma) *comma = '\0';
    bool known = false;
    for (const NamedFlag &row : TYPE_OF_LEVEL) {
      if (std::strcmp(word, row.name) == 0) {
        tol |= row.flag;
        known = true;
        break;
      }
    }
    if (!known) kdf_warning("Level header %d: unknown typeoflevel flag %s\n", map, word);
    word = comma ? comma + 1 : nullptr;
  }
  return tol;
}

// Names that the level start hands to the lump and script loaders: only
// plain lump or file names (letters, digits, '_', '-', '.') are kept.
bool PlainName(const char *value) {
  if (!*value) return false;
  for (const char *p = value; *p; p++)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-' && *p != '.') return false;
  return true;
}

// A refused value leaves the field as it was; one that is too long is cut by kdf_strlcpy, whose
// warning starts with the label.
void SetPlainName(INT32 map, char *field, size_t size, const char *value, const char *what) {
  if (!PlainName(value)) {
    kdf_warning("Level header %d: %s must be a plain name", map, what);
    return;
  }
  char label[64];
  std::snprintf(label, sizeof label, "Level header %d: %s", map, what);
  kdf_strlcpy(field, value, size, label);
}

// Returns whether the table has the key, not the state of the flag, so LevelKey can try one table
// after the other. A value that kdf_bool reads as false clears the bit, and the other bits stay.
template <size_t N>
bool SetFlagKey(UINT8 *flags, const NamedFlag (&table)[N], const char *key, const char *value) {
  for (const NamedFlag &row : table) {
    if (std::strcmp(key, row.name) != 0) continue;
    if (kdf_bool(value))
      *flags |= static_cast<UINT8>(row.flag);
    else
      *flags &= static_cast<UINT8>(~row.flag);
    return true;
  }
  return false;
}

// Tries a two-character map code first, then a number, then a music name. Zero means "no number
// here", so even the text "0" goes to get_mus.
void SetMusicSlot(mapheader_t *h, INT32 map, const char *value, INT32 n) {
  n = MapCodeOr(value, n);
  if (!n) {
    h->musicslot = static_cast<INT16>(get_mus(value));
  } else if (n < 0 || n >= NUMMUSIC) {
    kdf_warning("Level header %d: music %d out of range (0 - %d)", map, n, NUMMUSIC - 1);
  } else {
    h->musicslot = static_cast<INT16>(n);
  }
}

void SetBonusType(mapheader_t *h, INT32 map, const char *value, INT32 n) {
  for (INT32 i = 0; i < 4; i++) {
    if (std::strcmp(value, BONUS_TYPES[i]) == 0) {
      // NONE to RFT3 become -1 to 2, the same range the numeric form accepts below; the cast turns
      // -1 into 255.
      h->bonustype = static_cast<UINT8>(i - 1);
      return;
    }
  }
  if (n < -1 || n > 2)
    kdf_warning("Level header %d: invalid bonus type number %d", map, n);
  else
    h->bonustype = static_cast<UINT8>(n);
}

// One key of the header; false for an unknown key.
bool LevelKey(mapheader_t *h, INT32 map, const char *key, char *value, INT32 n) {
  const auto is = [key](const char *k) { return std::strcmp(key, k) == 0; };
  // The number starts at the seventh character: "GRADES3" gives k = 3, passed on as the zero-based
  // 2. A number outside 1 to 8 is reported by the caller as an unknown word.
  if (std::strncmp(key, "GRADE", 5) == 0 && std::strlen(key) > 6) {
    const INT32 k = kdf_atoi(key + 6);
    if (k < 1 || k > 8) return false;
    P_AddGradesForMare(static_cast<INT16>(map - 1), static_cast<UINT8>(k - 1), value);
  } else if (is("LEVELNAME")) {
    char label[48];
    std::snprintf(label, sizeof label, "Level header %d: levelname", map);
    kdf_strlcpy(h->levelname, value, sizeof h->levelname, label);
  } else if (is("SCRIPTNAME")) {
    SetPlainName(map, h->scriptname, sizeof h->scriptname, value, "scriptname");
  } else if (is("RUNKDF")) {
    SetPlainName(map, h->runkdf, sizeof h->runkdf, value, "runkdf");
  } else if (is("ACT")) {
    // The unsigned cast makes negative numbers huge, so one comparison refuses both ends; 0 to 19
    // pass.
    if (static_cast<UINT32>(n) > 19)
      kdf_warning("Level header %d: invalid act number %d", map, n);
    else
      h->actnum = static_cast<UINT8>(n);
  } else if (is("NEXTLEVEL")) {
    h->nextlevel = static_cast<INT16>(MapCodeOr(value, n));
  } else if (is("TYPEOFLEVEL")) {
    h->typeoflevel = TypeOfLevel(map, value, n);
  } else if (is("MUSICSLOT")) {
    SetMusicSlot(h, map, value, n);
  } else if (is("MUSICSLOTTRACK")) {
    h->musicslottrack = static_cast<INT16>(n - 1);
  } else if (is("FORCECHARACTER")) {
    // readlevelheader has upper-cased the value, so the copy is put into lower case. Unlike
    // kdf_strlcpy, this copy is cut without a warning.
    if (!PlainName(value)) {
      kdf_warning("Level header %d: forcecharacter must be a plain name", map);
    } else {
      std::snprintf(h->forcecharacter, sizeof h->forcecharacter, "%s", value);
      strlwr(h->forcecharacter);
    }
  } else if (is("WEATHER")) {
    // Evaluated as an expression by get_number instead of using n.
    h->weather = static_cast<UINT8>(get_number(value));
  } else if (is("SKYNUM")) {
    h->skynum = static_cast<INT16>(n);
  } else if (is("INTERSCREEN")) {
    // Eight characters at most, without a terminator when all are used;
    // readers take it with a bound of eight.
    std::memset(h->interscreen, 0, sizeof h->interscreen);
    std::memcpy(h->interscreen, value, strnlen(value, sizeof h->interscreen));
  } else if (is("PRECUTSCENENUM")) {
    h->precutscenenum = static_cast<UINT8>(n);
  } else if (is("CUTSCENENUM")) {
    h->cutscenenum = static_cast<UINT8>(n);
  } else if (is("COUNTDOWN")) {
    h->countdowntime = static_cast<INT16>(n);
  } else if (is("PALETTE")) {
    h->palette = static_cast<UINT16>(n);
  } else if (is("NUMLAPS")) {
    h->numlaps = static_cast<UINT8>(n);
  } else if (is("UNLOCKABLE")) {
    // 1 to 32 are stored as 0 to 31. Zero passes the check as well and is stored as 255.
    if (static_cast<UINT32>(n) > 32)
      kdf_warning("Level header %d: invalid unlockable number %d", map, n);
    else
      h->unlockrequired = static_cast<UINT8>(n - 1);
  } else if (is("LEVELSELECT")) {
    h->levelselect = static_cast<UINT8>(n);
  } else if (is("SKYBOXSCALE")) {
    // Sets all three axes, so a line for a single axis must come after this one to have an effect.
    h->skybox_scalex = h->skybox_scaley = h->skybox_scalez = static_cast<INT16>(n);
  } else if (is("SKYBOXSCALEX")) {
    h->skybox_scalex = static_cast<INT16>(n);
  } else if (is("SKYBOXSCALEY")) {
    h->skybox_scaley = static_cast<INT16>(n);
  } else if (is("SKYBOXSCALEZ")) {
    h->skybox_scalez = static_cast<INT16>(n);
  } else if (is("BONUSTYPE")) {
    SetBonusType(h, map, value, n);
  } else if (is("LEVELFLAGS")) {
    // Replaces the whole mask, dropping what named flags set earlier in the block; named flags
    // after it adjust the new mask. MENUFLAGS works the same way.
    h->levelflags = static_cast<UINT8>(n);
  } else if (is("MENUFLAGS")) {
    h->menuflags = static_cast<UINT8>(n);
  } else if (!SetFlagKey(&h->levelflags, LEVEL_FLAGS, key, value) &&
             !SetFlagKey(&h->menuflags, MENU_FLAGS, key, value)) {
    return false;
  }
  return true;
}

}  // namespace

// Expects num from 1 to NUMMAPS, which the dispatcher has checked; headers are indexed from zero.
// P_AllocMapHeader has to run before the pointer is fetched.
void readlevelheader(kdffile_t *f, INT32 num) {
  const INT16 i = static_cast<INT16>(num - 1);
  P_AllocMapHeader(i);
  mapheader_t *h = mapheaderinfo[i];
  std::vector<char> buf(MAXLINELEN);
  kdfline_t l;
  while (myfgets(buf.data(), buf.size(), f)) {
    // A blank line ends the block. The form relies on one blank on each side of '=': "ACT = 2"
    // gives "ACT" and "2", while "ACT=2" gives "AC" and an empty value.
    if (!kdf_equalsform(buf.data(), &l)) break;
    if (l.skip) continue;
    const INT32 n = kdf_atoi(l.value);
    // Handled before the upper-casing below, so a subtitle keeps its letter case.
    if (std::strcmp(l.key, "SUBTITLE") == 0) {
      char label[48];
      std::snprintf(label, sizeof label, "Level header %d: subtitle", num);
      kdf_strlcpy(h->subtitle, l.value, sizeof h->subtitle, label);
      continue;
    }
    // LevelKey compares with upper-case names, so this must come first; it also means that
    // levelname is stored in upper case.
    strupr(l.value);
    if (!LevelKey(h, num, l.key, l.value, n)) kdf_warning("Level header %d: unknown word '%s'", num, l.key);
  }
}
