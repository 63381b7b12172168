// The MAINCFG block (game-wide rules, the custom game data file) and the
// WIPES block, with the main configuration's globals at their start-up
// values.
#include "kdf_maincfg.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "d_main.h"
#include "d_net.h"
#include "f_wipe.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "i_system.h"
#include "info.h"
#include "kdf_internal.h"
#include "kdf_main.h"
#include "m_misc.h"
#include "p_mobj.h"
#include "p_setup.h"

// ---- The main configuration

INT16 spstage_start = 1;
INT16 sstage_start = 50;
INT16 sstage_end = 57;
boolean useZelkinSS = false;
UINT8 skincolor_redteam = 18;
UINT8 skincolor_blueteam = 8;
UINT8 skincolor_redring = 18;
UINT8 skincolor_bluering = 7;
// Lengths are counted in tics, 35 to a second (TICRATE), so 700 is 20 seconds and 105 is 3.
tic_t invulntics = 700;
tic_t sneakertics = 700;
tic_t flashingtics = 105;
tic_t rultaflytics = 280;
tic_t underwatertics = 1050;
tic_t spacetimetics = 402;
tic_t extralifetics = 140;
tic_t gameovertics = 525;
UINT8 introtoplay = 0;
boolean looptitle = false;
INT32 titlescrollspeed = 80;
UINT8 creditscutscene = 0;
boolean disableSpeedAdjust = false;
UINT8 numDemos = 3;
tic_t demoDelayTime = 525;
tic_t demoIdleTime = 105;
UINT8 use1upSound = 0;
UINT8 maxXtraLife = 2;
char gamedatafilename[GAMEDATANAME_SIZE] = "gamedata.dat";
char timeattackfolder[64] = "main";
boolean savemoddata = false;
char customversionstring[32] = "";

namespace {

// Set once start-up has run the EXECCFG files of its files; later texts
// come from files added at run time.
bool startup_done = false;
std::vector<std::string> startup_execs;

// The title's sky offset is the speed times the frame count: keep the
// product far from overflowing.
constexpr INT32 MAX_TITLE_SCROLL_SPEED = 1024;

// Values arrive here in upper case, so a leading letter means a two-character map code; names of
// constants therefore can't be used for map keys. Anything else, such as "12", is evaluated as a
// number expression.
INT32 MapCodeOrNumber(const char *value) {
  if (value[0] >= 'A' && value[0] <= 'Z') return M_MapNumber(value[0], value[1]);
  return get_number(value);
}

// Only the low byte counts, and it is cut to 128 afterwards: 200 gives 128, 300 wraps to 44, and
// -1 becomes 255 and then 128.
UINT8 Capped128(INT32 v) {
  const UINT8 low = static_cast<UINT8>(v);
  return low > 128 ? 128 : low;
}

bool IsPlainFileChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

bool IsPlainFileName(const char *name) {
  if (!*name) return false;
  for (const char *p = name; *p; p++)
    if (!IsPlainFileChar(*p)) return false;
  return true;
}

void ExecCfg(const char *value) {
  if (!IsPlainFileName(value)) {
    kdf_warning("Maincfg: EXECCFG takes a plain file name");
    return;
  }
  // The queue is read when start-up ends, so a name added later would just sit in it; hence the
  // warning.
  if (startup_done || netgame) {
    kdf_warning("Maincfg: EXECCFG is only run for files loaded at start-up");
    return;
  }
  startup_execs.emplace_back(value);
}

// A custom game data name: letters, digits, '_', '-' and '.', ending in
// ".dat", not the base game's file, not made only of dots before the
// ending (it names the record folder), and short enough to keep its ending.
bool GoodGameDataName(const char *value) {
  const size_t len = std::strlen(value);
  // At least one character must stand before ".dat", and the length stays below the buffer size so
  // that the copy in GameData can't lose the ending.
  if (len <= 4 || len >= GAMEDATANAME_SIZE || !IsPlainFileName(value)) return false;
  if (strcasecmp(value + len - 4, ".dat") != 0 || strcasecmp(value, "gamedata.dat") == 0) return false;
  // For "...dat" the part before the ending is "..": the leading dots number 3, which isn't below
  // 6 - 4 = 2, so the name is refused. "..a.dat" passes with 2 dots against 3.
  return std::strspn(value, ".") < len - 4;
}

// False when the name is refused for a file added at run time (the block is
// then skipped); a bad name in a start-up file ends the program.
bool GameData(const char *value) {
  // The save-slot pattern "<home>/<folder>%u.ssg" must fit whole.
  const bool fits = std::strlen(qvr2home) + std::strlen(value) + 4 < SAVEGAMENAME_SIZE;
  // The pattern is as long as home plus value plus 3: the slash adds 1, dropping ".dat" takes 4
  // and "%u.ssg" adds 6. One more is for the closing NUL.
  if (!fits || !GoodGameDataName(value)) {
    if (!startup_done) I_Error("Maincfg: bad data file name '%s'\n", value);
    kdf_warning("Maincfg: bad data file name '%s'", value);
    return false;
  }
  // Saving must come first, while gamedatafilename still names the old file; after the copy below,
  // the current records would go to the new one.
  G_SaveGameData();
  std::snprintf(gamedatafilename, sizeof gamedatafilename, "%s", value);
  // readmaincfg has put the value in upper case; the file and the folder derived from it are named
  // in lower case.
  strlwr(gamedatafilename);
  savemoddata = true;
  std::snprintf(timeattackfolder, sizeof timeattackfolder, "%.*s",
                static_cast<int>(std::strlen(gamedatafilename) - 4), gamedatafilename);
  const std::string pattern = std::string(qvr2home) + "/" + timeattackfolder + "%u.ssg";
  std::snprintf(savegamename, sizeof savegamename, "%s", pattern.c_str());
  gamedataadded = true;
  return true;
}

// A colour of the skin colour table.
void SetColor(UINT8 *field, const char *key, INT32 v) {
  // Tested as a 32-bit number before the narrowing cast, since 256 would otherwise turn into
  // colour 0.
  if (v < 0 || v > 25) {
    kdf_warning("Maincfg: %s %d is not a colour (0 - 25)", key, v);
    return;
  }
  *field = static_cast<UINT8>(v);
}

// The result tells the caller whether the field was changed, so that SSTAGE_START moves sstage_end
// only along with an accepted start.
bool SetMap(INT16 *field, const char *key, INT32 v) {
  if (!P_ValidMapNumber(v)) {
    kdf_warning("Maincfg: %s %d out of range (1 - %d)", key, v, NUMMAPS);
    return false;
  }
  *field = static_cast<INT16>(v);
  return true;
}

// One row per duration key, so that MainCfgKey can treat them in a single loop. A narrow row wraps
// its value: 70000 is stored as 4464 and -1 as 65535.
struct TicKey {
  const char *key;
  tic_t *field;
  bool wide;  // 32 bits; otherwise the value is kept to 16
};

const TicKey TIC_KEYS[] = {
    {"INVULNTICS", &invulntics, false},       {"SNEAKERTICS", &sneakertics, false},
    {"FLASHINGTICS", &flashingtics, false},   {"RULTAFLYTICS", &rultaflytics, false},
    {"UNDERWATERTICS", &underwatertics, false}, {"SPACETIMETICS", &spacetimetics, false},
    {"EXTRALIFETICS", &extralifetics, false}, {"GAMEOVERTICS", &gameovertics, true},
    {"DEMODELAYTIME", &demoDelayTime, true},  {"DEMOIDLETIME", &demoIdleTime, true},
};

// One key of the block; false for an unknown key, "skip" set when the rest
// of the block must be skipped.
bool MainCfgKey(const char *key, const char *value, INT32 n, bool *skip) {
  const auto is = [key](const char *k) { return std::strcmp(key, k) == 0; };
  if (is("EXECCFG")) {
    ExecCfg(value);
  } else if (is("SPSTAGE_START")) {
    SetMap(&spstage_start, key, MapCodeOrNumber(value));
  } else if (is("SSTAGE_START")) {
    // The last special stage has no key of its own: a start of 60 gives the range 60 to 66.
    if (SetMap(&sstage_start, key, MapCodeOrNumber(value))) sstage_end = static_cast<INT16>(sstage_start + 6);
  } else if (is("USEZELKINSS")) {
    useZelkinSS = kdf_bool(value);
  } else if (is("REDTEAM")) {
    SetColor(&skincolor_redteam, key, get_number(value));
  } else if (is("BLUETEAM")) {
    SetColor(&skincolor_blueteam, key, get_number(value));
  } else if (is("REDRING")) {
    SetColor(&skincolor_redring, key, get_number(value));
  } else if (is("BLUERING")) {
    SetColor(&skincolor_bluering, key, get_number(value));
  } else if (is("INTROTOPLAY")) {
    introtoplay = Capped128(get_number(value));
  } else if (is("LOOPTITLE")) {
    looptitle = kdf_bool(value);
  } else if (is("TITLESCROLLSPEED")) {
    const INT32 v = get_number(value);
    if (v < 0 || v > MAX_TITLE_SCROLL_SPEED)
      kdf_warning("Maincfg: TITLESCROLLSPEED %d out of range (0 - %d)", v, MAX_TITLE_SCROLL_SPEED);
    else
      titlescrollspeed = v;
  } else if (is("CREDITSCUTSCENE")) {
    creditscutscene = Capped128(get_number(value));
  } else if (is("DISABLESPEEDADJUST")) {
    // Only the low byte is tested, so 256 counts as off and -1 as on.
    disableSpeedAdjust = static_cast<UINT8>(get_number(value)) != 0;
  } else if (is("NUMDEMOS")) {
    numDemos = static_cast<UINT8>(get_number(value));
  } else if (is("USE1UPSOUND")) {
    use1upSound = kdf_bool(value);
  } else if (is("MAXXTRALIFE")) {
    maxXtraLife = static_cast<UINT8>(get_number(value));
  } else if (is("GAMEDATA")) {
    *skip = !GameData(value);
  } else if (is("RESETDATA")) {
    P_ResetData(n);
  } else if (is("CUSTOMVERSION")) {
    std::snprintf(customversionstring, sizeof customversionstring, "%s", value);
  } else {
    for (const TicKey &t : TIC_KEYS) {
      if (!is(t.key)) continue;
      const INT32 v = get_number(value);
      *t.field = t.wide ? static_cast<tic_t>(v) : static_cast<UINT16>(v);
      return true;
    }
    return false;
  }
  return true;
}

}  // namespace

// Reads key and value lines until the input ends or kdf_equalsform refuses one. Each key takes
// effect at once, so the lines before a refused GAMEDATA stay in force.
void readmaincfg(kdffile_t *f) {
  std::vector<char> buf(MAXLINELEN);
  kdfline_t l;
  while (myfgets(buf.data(), buf.size(), f)) {
    if (!kdf_equalsform(buf.data(), &l)) break;
    if (l.skip) continue;
    strupr(l.value);
    bool skip = false;
    if (!MainCfgKey(l.key, l.value, kdf_atoi(l.value), &skip)) kdf_warning("Maincfg: unknown word '%s'", l.key);
    if (skip) {
      // The remaining lines are read past so that their rules aren't applied without the game data
      // file they came with.
      ignorelines(f);
      return;
    }
  }
}

bool kdf_at_startup() { return !startup_done; }

void KDF_RunStartupCommands() {
  // Set before the commands are queued, so that files which those commands add already count as
  // added at run time.
  startup_done = true;
  for (const std::string &name : startup_execs) {
    // The name is quoted and the newline ends the command; IsPlainFileName has kept quotes and
    // spaces out of it.
    const std::string command = "exec \"" + name + "\"\n";
    COM_BufAddText(command.c_str());
  }
  startup_execs.clear();
}

// ---- Wipes

namespace {

struct WipeScreen {
  const char *word;
  INT32 toblack;
};

constexpr WipeScreen WIPE_SCREENS[] = {
    {"LEVEL", WIPE_LEVEL_TOBLACK},         {"INTERMISSION", WIPE_INTERMISSION_TOBLACK},
    {"CONTINUING", WIPE_CONTINUING_TOBLACK}, {"TITLESCREEN", WIPE_TITLESCREEN_TOBLACK},
    {"TIMEATTACK", WIPE_TIMEATTACK_TOBLACK}, {"CREDITS", WIPE_CREDITS_TOBLACK},
    {"EVALUATION", WIPE_EVALUATION_TOBLACK}, {"GAMEEND", WIPE_GAMEEND_TOBLACK},
    {"SPECINTER", WIPE_SPECINTER_TOBLACK},   {"MULTINTER", WIPE_MULTINTER_TOBLACK},
};

// The wipedefs row a key names, or -1.
INT32 WipeIndex(const char *key) {
  for (const WipeScreen &screen : WIPE_SCREENS) {
    const size_t len = std::strlen(screen.word);
    // The '_' test makes the word match whole: LEVEL doesn't take a key such as LEVELS_FINAL.
    // key[len] is read only when the first len characters matched, so it lies within the string.
    if (std::strncmp(key, screen.word, len) != 0 || key[len] != '_') continue;
    const char *suffix = key + len + 1;
    if (std::strcmp(suffix, "TOBLACK") == 0) return screen.toblack;
    // The rows of the final wipes lie at one fixed distance from their to-black rows, so the table
    // needs just one number per screen.
    if (std::strcmp(suffix, "FINAL") == 0) return screen.toblack + WIPE_FINAL_OFFSET;
    if (screen.toblack == WIPE_CREDITS_TOBLACK && std::strcmp(suffix, "INTERMEDIATE") == 0)
      return WIPE_CREDITS_INTERMEDIATE;
    return -1;
  }
  return -1;
}

}  // namespace

void readwipes(kdffile_t *f) {
  std::vector<char> buf(MAXLINELEN);
  kdfline_t l;
  while (myfgets(buf.data(), buf.size(), f)) {
    if (!kdf_equalsform(buf.data(), &l)) break;
    if (l.skip) continue;
    INT32 n = kdf_atoi(l.value);
    if (n < -1 || n > WIPE_MAXTYPE) {
      kdf_warning("Wipes: bad value '%s'", l.value);
      continue;
    }
    // -1 stands for no wipe. It becomes WIPE_NONE here so that the test below and the byte stored
    // in wipedefs use the same value.
    if (n == -1) n = WIPE_NONE;
    const INT32 index = WipeIndex(l.key);
    if (index < 0) {
      kdf_warning("Wipes: unknown word '%s'", l.key);
    } else if (n == WIPE_NONE && (index < WIPE_INTERMISSION_TOBLACK || index > WIPE_MULTINTER_TOBLACK)) {
      // Only rows from WIPE_INTERMISSION_TOBLACK to WIPE_MULTINTER_TOBLACK may be switched off;
      // for the others the old wipe stays.
      kdf_warning("Wipes: can't disable wipe of type '%s'", l.key);
    } else {
      wipedefs[index] = static_cast<UINT8>(n);
    }
  }
}
