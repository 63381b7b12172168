// Free slots, name resolvers and the named constants of the definition
// language and of number expressions.
#include "kdf_names.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "kdf_internal.h"
#include "lauxlib.h"
#include "lua.h"
#include "m_misc.h"
#include "s_sound.h"
#include "sounds.h"
#include "z_zone.h"

// Turns the names of the definition language into numbers. readfreeslots claims free sprite, state
// and object slots for new names, and the resolvers and constant lookups search those slots next
// to the built-in tables. A resolver such as get_state warns and falls back to 0 for an unknown
// name, while the lookups report the failure to their caller. FREE_STATES and FREE_MOBJS are
// filled from the front, and a name must have been claimed before a later line can use it.
char *FREE_STATES[NUMFREESTATES];
char *FREE_MOBJS[NUMFREEMOBJS];
UINT8 used_spr[USED_SPR_BYTES];
// 0 means the sprite's name is visible. AllocSprite puts a file number here when a later slot
// takes the same name, and FindSprite then passes the row over.
UINT8 sprfilemarker[NUMSPRITES];

// ---- Name lists

const char *const MOBJFLAG_LIST[] = {
    "SPECIAL", "SOLID", "SHOOTABLE", "NOSECTOR", "NOBLOCKMAP", "AMBUSH", "PUSHABLE", "BOSS",
    "SPAWNCEILING", "NOGRAVITY", "AMBIENT", "SLIDEME", "NOCLIP", "FLOAT", "BOXICON", "MISSILE",
    "SPRING", "BOUNCE", "MONITOR", "NOTHINK", "FIRE", "NOCLIPHEIGHT", "ENEMY", "SCENERY",
    "PAIN", "STICKY", "ZELKINITEM", "NOCLIPTHING", "GRENADEBOUNCE", "RUNSPAWNFUNC", nullptr};

// The position in a flag list is the bit number, so DONTDRAW in fourth place has the value 1 << 3
// = 8. Inserting or reordering names changes the values of those behind.
const char *const MOBJFLAG2_LIST[] = {
    "AXIS", "TWOD", "DONTRESPAWN", "DONTDRAW", "AUTOMATIC", "RAILRING", "BOUNCERING",
    "EXPLOSION", "SCATTER", "BEYONDTHEGRAVE", "PUSHED", "SLIDEPUSH", "CLASSICPUSH",
    "STANDONME", "INFLOAT", "DEBRIS", "ZELKINPULL", "JUSTATTACKED", "FIRING", "SUPERFIRE",
    "SHADOW", "STRONGBOX", "OBJECTFLIP", "RAMFLY", "FRET", "BOSSNOTRAP", "BOSSFLEE", "BOSSDEAD",
    nullptr};

const char *const MOBJEFLAG_LIST[] = {"ONGROUND", "JUSTHITFLOOR", "TOUCHWATER", "UNDERWATER",
                                      "JUSTSTEPPEDDOWN", "VERTICALFLIP", "GOOWATER", nullptr};

// STASIS and JUMPSTASIS stand at 8 and 9, giving 256 and 512; PF_FULLSTASIS in LookupConstant is
// their sum, 768, and depends on these places.
const char *const PLAYERFLAG_LIST[] = {
    "FLIPCAM", "GODMODE", "NOCLIP", "INVIS", "ATTACKDOWN", "USEDOWN", "JUMPDOWN", "WPNDOWN",
    "STASIS", "JUMPSTASIS", "TIMEOVER", "SUPERREADY", "JUMPED", "SPINNING", "STARTDASH",
    "JOLTED", "GLIDING", "CARRIED", "SLIDING", "ROPEHANG", "ITEMHANG", "MACESPIN", "ZELKINMODE",
    "TRANSFERTOCLOSEST", "ZELKINFALL", "DRILLING", "SKIDDOWN", "TAGGED", "TAGIT", nullptr};

// Sixteen entries; the empty ones name no flag.
const char *const MAPTHINGFLAG_LIST[] = {"", "OBJECTFLIP", "OBJECTSPECIAL", "AMBUSH", "", "", "",
                                         "", "", "", "", "", "", "", "", "", nullptr};

const char *const ML_LIST[] = {"IMPASSIBLE", "BLOCKMONSTERS", "TWOSIDED", "DONTPEGTOP",
                               "DONTPEGBOTTOM", "EFFECT1", "NOCLIMB", "EFFECT2", "EFFECT3",
                               "EFFECT4", "EFFECT5", "NOPELKO", "NORULTA", "NODROV", "BOUNCY",
                               "TFERLINE", nullptr};

// Unlike in the flag lists, the value here is the position itself: HUD_RINGS is 4.
const char *const HUDITEMS_LIST[] = {
    "LIVESNAME", "LIVESPIC", "LIVESNUM", "LIVESX", "RINGS", "RINGSSPLIT", "RINGSNUM",
    "RINGSNUMSPLIT", "SCORE", "SCORENUM", "TIME", "TIMESPLIT", "MINUTES", "MINUTESSPLIT",
    "TIMECOLON", "TIMECOLONSPLIT", "SECONDS", "SECONDSSPLIT", "TIMETICCOLON", "TICS",
    "SS_TOTALRINGS", "SS_TOTALRINGS_SPLIT", "GETRINGS", "GETRINGSNUM", "TIMELEFT",
    "TIMELEFTNUM", "TIMEUP", "HUNTPICS", "GRAVBOOTSICO", "LAP", nullptr};

const char *const POWERS_LIST[] = {
    "INVULNERABILITY", "SNEAKERS", "FLASHING", "SHIELD", "RULTAFLY", "UNDERWATER", "SPACETIME",
    "EXTRALIFE", "SUPER", "GRAVITYBOOTS", "INFINITYRING", "AUTOMATICRING", "BOUNCERING",
    "SCATTERRING", "GRENADERING", "EXPLOSIONRING", "RAILRING", "EMERALDS", "ZELKIN_SUPERLOOP",
    "ZELKIN_HELPER", "ZELKIN_LINKFREEZE", "NOCONTROL", "INGOOP", nullptr};

// The 26 names run from 0 to 25, which agrees with MAXSKINCOLORS and with the range that MAINCFG
// accepts for colours.
const char *const COLOR_ENUMS[] = {
    "NONE", "WHITE", "SILVER", "GREY", "BLACK", "CYAN", "TEAL", "STEELBLUE", "BLUE",
    "PEACH", "TAN", "PINK", "LAVENDER", "PURPLE", "ORANGE", "ROSEWOOD", "BEIGE", "BROWN",
    "RED", "DARKRED", "NEONGREEN", "GREEN", "ZIM", "OLIVE", "YELLOW", "GOLD", nullptr};

// ---- Constants

namespace {

// A full circle is 32 steps of 11.25 degrees, each 0x8000000, and so 2 to the power of 32. 90
// degrees give 1073741824; 270 give 3221225472, which reads as -1073741824 when signed. The detour
// through INT64 is needed because a double beyond the signed 32-bit range can't be converted to
// INT32 directly.
constexpr INT32 Angle(double degrees) {
  // The binary angle of a whole number of 11.25-degree steps or halves of
  // them, as the signed 32-bit value scripts see.
  return static_cast<INT32>(static_cast<UINT32>(static_cast<INT64>(degrees / 11.25 * 0x8000000)));
}

}  // namespace

// Searched last by LookupConstant, from the top until the null name, so that row must stay at the
// end. Case counts: tr_trans10 is 1, TR_TRANS10 is the same 1 shifted up by FF_TRANSSHIFT.
// Unsigned values above INT32_MAX are written as the negative number with the same bits, as -1 for
// UINT32_MAX. A new name that begins with a prefix handled earlier in LookupConstant, such as MT_
// or PF_, would not be found here.
const int_const_t INT_CONST[] = {
    // Limits.
    {"INT8_MIN", -128}, {"INT16_MIN", -32768}, {"INT32_MIN", INT32_MIN},
    {"INT8_MAX", 127}, {"INT16_MAX", 32767}, {"INT32_MAX", INT32_MAX},
    {"UINT8_MAX", 255}, {"UINT16_MAX", 65535}, {"UINT32_MAX", -1},
    // Engine.
    {"FRACUNIT", 65536}, {"FRACBITS", 16}, {"TICRATE", 35}, {"RING_DIST", 0x2000000},
    {"PUSHACCEL", 0x20000}, {"MODID", 12}, {"CODEBASE", 210},
    // Linedef-executor events.
    {"LE_PINCHPHASE", -2}, {"LE_ALLBOSSESDEAD", -3}, {"LE_BOSSDEAD", -4}, {"LE_BOSS4DROP", -5},
    {"LE_TYRANTCURSEATACK", -6},
    // Frames.
    {"FF_FRAMEMASK", 0x7FFF}, {"FF_FULLBRIGHT", 0x8000}, {"FF_TRANSMASK", 0xF0000},
    {"FF_TRANSSHIFT", 16},
    {"TR_TRANS10", 0x10000}, {"TR_TRANS20", 0x20000}, {"TR_TRANS30", 0x30000},
    {"TR_TRANS40", 0x40000}, {"TR_TRANS50", 0x50000}, {"TR_TRANS60", 0x60000},
    {"TR_TRANS70", 0x70000}, {"TR_TRANS80", 0x80000}, {"TR_TRANS90", 0x90000},
    {"tr_trans10", 1}, {"tr_trans20", 2}, {"tr_trans30", 3}, {"tr_trans40", 4},
    {"tr_trans50", 5}, {"tr_trans60", 6}, {"tr_trans70", 7}, {"tr_trans80", 8},
    {"tr_trans90", 9}, {"NUMTRANSMAPS", 10},
    // Level types.
    {"TOL_SP", 1}, {"TOL_COOP", 2}, {"TOL_COMPETITION", 4}, {"TOL_RACE", 8}, {"TOL_MATCH", 16},
    {"TOL_TAG", 32}, {"TOL_CTF", 64}, {"TOL_CUSTOM", 128}, {"TOL_2D", 256}, {"TOL_RETRO", 512},
    {"TOL_ZELKIN", 1024}, {"TOL_RFT3", 2048}, {"TOL_XMAS", 4096},
    // Grades, emeralds, colours.
    {"GRADE_F", 0}, {"GRADE_E", 1}, {"GRADE_D", 2}, {"GRADE_C", 3}, {"GRADE_B", 4},
    {"GRADE_A", 5}, {"GRADE_S", 6},
    {"EMERALD1", 1}, {"EMERALD2", 2}, {"EMERALD3", 4}, {"EMERALD4", 8}, {"EMERALD5", 16},
    {"EMERALD6", 32}, {"EMERALD7", 64}, {"MAXSKINCOLORS", 26},
    // Weather.
    {"PRECIP_NONE", 0}, {"PRECIP_STORM", 1}, {"PRECIP_SNOW", 2}, {"PRECIP_RAIN", 3},
    {"PRECIP_BLANK", 4}, {"PRECIP_STORM_NORAIN", 5}, {"PRECIP_STORM_NOSTRIKES", 6},
    // Shields.
    {"SH_NONE", 0}, {"SH_JUMP", 1}, {"SH_ATTRACT", 2}, {"SH_ELEMENTAL", 3}, {"SH_BOMB", 4},
    {"SH_BUBBLEWRAP", 5}, {"SH_THUNDERCOIN", 6}, {"SH_FLAMEAURA", 7}, {"SH_PITY", 8},
    {"SH_FIREFLOWER", 0x100}, {"SH_FORCE", 0x200}, {"SH_STACK", 0x100}, {"SH_NOSTACK", -257},
    // Ring weapons.
    {"RW_AUTO", 1}, {"RW_BOUNCE", 2}, {"RW_SCATTER", 4}, {"RW_GRENADE", 8}, {"RW_EXPLODE", 16},
    {"RW_RAIL", 32},
    // Skin flags and abilities.
    {"SF_SUPER", 1}, {"SF_SUPERANIMS", 2}, {"SF_SUPERSPIN", 4}, {"SF_HIRES", 8},
    {"SF_NOSKID", 16}, {"SF_NOSPEEDADJUST", 32},
    {"CA_NONE", 0}, {"CA_JOLT", 1}, {"CA_FLY", 2}, {"CA_GLIDEANDCLIMB", 3},
    {"CA_HOMINGJOLT", 4}, {"CA_DOUBLEJUMP", 6}, {"CA_FLOAT", 7}, {"CA_SLOWFALL", 8},
    {"CA_SWIM", 5}, {"CA_TELEKINESIS", 9}, {"CA_FALLSWITCH", 10}, {"CA_JUMPBOOST", 11},
    {"CA_AIRDRILL", 12}, {"CA2_NONE", 0}, {"CA2_SPINDASH", 1}, {"CA2_MULTIABILITY", 2},
    // Sound flags.
    {"SF_TOTALLYSINGLE", 1}, {"SF_NOMULTIPLESOUND", 2}, {"SF_OUTSIDESOUND", 4},
    {"SF_X4AWAYSOUND", 8}, {"SF_X8AWAYSOUND", 16}, {"SF_NOINTERRUPT", 32},
    {"SF_X2AWAYSOUND", 64},
    // Movement.
    {"FLOATSPEED", 0x40000}, {"MAXSTEPMOVE", 0x180000}, {"USERANGE", 0x400000},
    {"MELEERANGE", 0x400000}, {"MISSILERANGE", 0x8000000}, {"ONFLOORZ", INT32_MIN},
    {"ONCEILINGZ", INT32_MAX},
    // Palettes, game types, player states, animations, weapons, flags.
    {"PAL_WHITE", 1}, {"PAL_MIXUP", 2}, {"PAL_RECYCLE", 3}, {"PAL_NUKE", 4},
    {"GT_COOP", 0}, {"GT_COMPETITION", 1}, {"GT_RACE", 2}, {"GT_MATCH", 3},
    {"GT_TEAMMATCH", 4}, {"GT_TAG", 5}, {"GT_HIDEANDSEEK", 6}, {"GT_CTF", 7},
    {"PST_LIVE", 0}, {"PST_DEAD", 1}, {"PST_REBORN", 2},
    {"PA_ETC", 0}, {"PA_IDLE", 1}, {"PA_WALK", 2}, {"PA_RUN", 3}, {"PA_ROLL", 4},
    {"PA_FALL", 5}, {"PA_ABILITY", 6},
    {"WEP_AUTO", 1}, {"WEP_BOUNCE", 2}, {"WEP_SCATTER", 3}, {"WEP_GRENADE", 4},
    {"WEP_EXPLODE", 5}, {"WEP_RAIL", 6}, {"NUM_WEAPONS", 7},
    {"GF_REDFLAG", 1}, {"GF_BLUEFLAG", 2},
    // Angles.
    {"ANG1", 11930465}, {"ANG2", 23860929}, {"ANG10", 119304647}, {"ANG15", 178956971},
    {"ANG20", 238609294}, {"ANG30", 357913941}, {"ANG60", 715827883}, {"ANG64h", 769514974},
    {"ANG105", 1252698795}, {"ANG210", -1789569707}, {"ANG255", -1252698795},
    {"ANG340", -238609294}, {"ANG350", -119304647},
    {"ANGLE_11hh", Angle(11.25)}, {"ANGLE_22h", Angle(22.5)}, {"ANGLE_45", Angle(45)},
    {"ANGLE_67h", Angle(67.5)}, {"ANGLE_90", Angle(90)}, {"ANGLE_112h", Angle(112.5)},
    {"ANGLE_135", Angle(135)}, {"ANGLE_157h", Angle(157.5)}, {"ANGLE_180", Angle(180)},
    {"ANGLE_202h", Angle(202.5)}, {"ANGLE_225", Angle(225)}, {"ANGLE_247h", Angle(247.5)},
    {"ANGLE_270", Angle(270)}, {"ANGLE_292h", Angle(292.5)}, {"ANGLE_315", Angle(315)},
    {"ANGLE_337h", Angle(337.5)}, {"ANGLE_MAX", -1},
    // Directions.
    {"DI_NODIR", -1}, {"DI_EAST", 0}, {"DI_NORTHEAST", 1}, {"DI_NORTH", 2},
    {"DI_NORTHWEST", 3}, {"DI_WEST", 4}, {"DI_SOUTHWEST", 5}, {"DI_SOUTH", 6},
    {"DI_SOUTHEAST", 7}, {"NUMDIRS", 8},
    // Buttons.
    {"BT_WEAPONMASK", 15}, {"BT_WEAPONNEXT", 16}, {"BT_WEAPONPREV", 32}, {"BT_ATTACK", 64},
    {"BT_USE", 128}, {"BT_CAMLEFT", 256}, {"BT_CAMRIGHT", 512}, {"BT_TOSSFLAG", 1024},
    {"BT_JUMP", 2048}, {"BT_FIRENORMAL", 4096}, {"BT_CUSTOM1", 8192}, {"BT_CUSTOM2", 16384},
    {"BT_CUSTOM3", 32768},
    // Console variable flags.
    {"CV_SAVE", 1}, {"CV_CALL", 2}, {"CV_NETVAR", 4}, {"CV_NOINIT", 8}, {"CV_FLOAT", 16},
    {"CV_NOTINNET", 32}, {"CV_MODIFIED", 64}, {"CV_SHOWMODIF", 128},
    {"CV_SHOWMODIFONETIME", 256}, {"CV_NOSHOWHELP", 512}, {"CV_HIDEN", 1024},
    {"CV_HIDDEN", 1024}, {"CV_CHEAT", 2048},
    // Drawing flags.
    {"V_NOSCALEPATCH", 0x100}, {"V_SMALLSCALEPATCH", 0x200}, {"V_MEDSCALEPATCH", 0x300},
    {"V_6WIDTHSPACE", 0x400}, {"V_OLDSPACING", 0x800}, {"V_MONOSPACE", 0xC00},
    {"V_PURPLEMAP", 0x1000}, {"V_YELLOWMAP", 0x2000}, {"V_GREENMAP", 0x3000},
    {"V_BLUEMAP", 0x4000}, {"V_REDMAP", 0x5000}, {"V_GRAYMAP", 0x6000},
    {"V_ORANGEMAP", 0x7000}, {"V_TRANSLUCENT", 0x50000},
    {"V_10TRANS", 0x10000}, {"V_20TRANS", 0x20000}, {"V_30TRANS", 0x30000},
    {"V_40TRANS", 0x40000}, {"V_50TRANS", 0x50000}, {"V_60TRANS", 0x60000},
    {"V_70TRANS", 0x70000}, {"V_80TRANS", 0x80000}, {"V_90TRANS", 0x90000},
    {"V_HUDTRANSHALF", 0xD0000}, {"V_HUDTRANS", 0xE0000}, {"V_HUDTRANSDOUBLE", 0xF0000},
    {"V_AUTOFADEOUT", 0x100000}, {"V_RETURN8", 0x200000}, {"V_OFFSET", 0x400000},
    {"V_ALLOWLOWERCASE", 0x800000}, {"V_FLIP", 0x800000}, {"V_SNAPTOTOP", 0x1000000},
    {"V_SNAPTOBOTTOM", 0x2000000}, {"V_SNAPTOLEFT", 0x4000000}, {"V_SNAPTORIGHT", 0x8000000},
    {"V_WRAPX", 0x10000000}, {"V_WRAPY", 0x20000000}, {"V_NOSCALESTART", 0x40000000},
    {"V_SPLITSCREEN", INT32_MIN}, {"V_PARAMMASK", 0xFF}, {"V_SCALEPATCHMASK", 0x300},
    {"V_SPACINGMASK", 0xC00}, {"V_CHARCOLORMASK", 0xF000}, {"V_ALPHAMASK", 0xF0000},
    {"V_CHARCOLORSHIFT", 12}, {"V_ALPHASHIFT", 16},
    {nullptr, 0}};

// ---- Free slots

void KDF_ClearFreeSlots() {
  // The loop variable is a reference, so the null goes into the table itself. Without it FirstFree
  // would take the slot as used and the lookups would read freed text.
  for (char *&name : FREE_STATES) {
    Z_Free(name);
    name = nullptr;
  }
  for (char *&name : FREE_MOBJS) {
    Z_Free(name);
    name = nullptr;
  }
  std::fill(std::begin(used_spr), std::end(used_spr), UINT8{0});
}

namespace {

// The byte comes from the offset into the free slots, the bit from the sprite number itself. Eight
// neighbouring numbers differ in s % 8, so no two slots share a bit: if the first free slot were
// 500, 500 would be byte 0, bit 4, 504 byte 0, bit 0, and 508 byte 1, bit 4. MarkSpriteTaken has
// to use the same formula.
bool SpriteTaken(INT32 s) { return used_spr[(s - SPR_FIRSTFREESLOT) / 8] & (1u << (s % 8)); }
void MarkSpriteTaken(INT32 s) { used_spr[(s - SPR_FIRSTFREESLOT) / 8] |= static_cast<UINT8>(1u << (s % 8)); }

// Copies the first four characters of name into the sprite's row, padding a
// shorter name with NULs; the fifth byte stays the terminator.
void NameSprite(INT32 s, const char *name) {
  const size_t len = strnlen(name, 4);
  std::memset(sprnames[s], 0, sizeof sprnames[s]);
  std::memcpy(sprnames[s], name, len);
}

// Taking the lowest empty slot keeps the table free of gaps, which FindState and KDF_FindMobjType
// rely on: they stop at the first null. The table size is deduced, so one function serves both
// tables; -1 means full.
template <size_t N>
INT32 FirstFree(char *const (&table)[N]) {
  for (size_t i = 0; i < N; i++)
    if (!table[i]) return static_cast<INT32>(i);
  return -1;
}

// The free-slot rule for sprites: a taken slot of the same name is hidden
// (marked with the file) and the first free slot takes the name. The slot
// number, or -1 when all are taken.
INT32 AllocSprite(const char *name, UINT8 wad) {
  for (INT32 s = SPR_FIRSTFREESLOT; s <= SPR_LASTFREESLOT; s++) {
    if (SpriteTaken(s)) {
      if (!sprfilemarker[s] && std::strncmp(sprnames[s], name, 4) == 0) sprfilemarker[s] = wad;
      continue;
    }
    NameSprite(s, name);
    MarkSpriteTaken(s);
    return s;
  }
  return -1;
}

// type and name arrive in upper case and without the '_' between them. When no sprite, state or
// object slot is left, the line has no effect and gives no warning.
void FreeSlotLine(kdffile_t *f, char *type, char *name) {
  if (std::strcmp(type, "SFX") == 0) {
    S_AddSoundFx(name, false, 0, false);
  } else if (std::strcmp(type, "SPR") == 0) {
    AllocSprite(name, static_cast<UINT8>(f->wad));
  } else if (std::strcmp(type, "S") == 0) {
    const INT32 i = FirstFree(FREE_STATES);
    // A copy is needed since name points into the line buffer of readfreeslots, which the next
    // line overwrites. KDF_ClearFreeSlots frees it.
    if (i >= 0) FREE_STATES[i] = Z_StrDup(name);
  } else if (std::strcmp(type, "MT") == 0) {
    const INT32 i = FirstFree(FREE_MOBJS);
    if (i >= 0) FREE_MOBJS[i] = Z_StrDup(name);
  } else {
    kdf_warning("Freeslots: unknown enum class '%s' for '%s_%s'", type, type, name);
  }
}

}  // namespace

// Reads one TYPE_NAME per line and splits it here, as these lines hold no value for
// kdf_equalsform. The block ends with the input, at an empty line, or at a line that lacks a type,
// an '_' or a name.
void readfreeslots(kdffile_t *f) {
  std::vector<char> buf(MAXLINELEN);
  while (myfgets(buf.data(), buf.size(), f)) {
    char *line = buf.data();
    if (line[0] == '\n') break;
    if (line[0] == '#') continue;
    // The comment is cut before the split, otherwise an '_' inside it could be taken for the
    // separator.
    if (char *hash = std::strchr(line, '#')) *hash = '\0';
    // TYPE is the text up to the first '_' (leading ones skipped), NAME the
    // rest of the line up to its newline.
    line += std::strspn(line, "_");
    // Only the first '_' separates: S_MY_STATE gives the type S and the name MY_STATE.
    char *underscore = std::strchr(line, '_');
    if (!*line || !underscore) break;
    *underscore = '\0';
    char *name = underscore + 1;
    name[std::strcspn(name, "\n")] = '\0';
    if (!*name) break;
    // Slots thus hold upper-case names; FindState, FindSprite and KDF_FindMobjType compare case,
    // so words looked up must be in upper case too.
    strupr(line);
    strupr(name);
    FreeSlotLine(f, line, name);
  }
}

// ---- Resolvers

namespace {

// Decides between number and name. A minus sign isn't a digit, so "-1" is searched for as a name
// and not range-checked as a number.
bool StartsWithDigit(const char *s) { return std::isdigit(static_cast<unsigned char>(s[0])) != 0; }

const char *DropPrefix(const char *s, const char *prefix) {
  const size_t n = std::strlen(prefix);
  return std::strncmp(s, prefix, n) == 0 ? s + n : s;
}

// A number argument, checked against the table's last row.
INT32 CheckedNumber(const char *word, INT32 last, const char *what) {
  const INT32 n = kdf_atoi(word);
  if (n < 0 || n > last) {
    kdf_warning("%s %d out of range (0 - %d)", what, n, last);
    return 0;
  }
  return n;
}

// Goes through built-in and free rows alike, skipping hidden ones. Only four characters count, so
// a longer word finds the row of its first four, but "ABC" doesn't match "ABCD", as the end of the
// string differs there.
INT32 FindSprite(const char *name) {
  for (INT32 i = 0; i < NUMSPRITES; i++)
    if (!sprfilemarker[i] && std::strncmp(sprnames[i], name, 4) == 0) return i;
  return -1;
}

// Free slots come first, so an added state wins over a built-in one of the same name. The + 2
// skips the "S_" that STATE_LIST entries carry and name must not.
INT32 FindState(const char *name) {
  for (INT32 i = 0; i < NUMFREESTATES && FREE_STATES[i]; i++)
    if (std::strcmp(name, FREE_STATES[i]) == 0) return S_FIRSTFREESLOT + i;
  for (INT32 i = 0; i < S_FIRSTFREESLOT; i++)
    if (std::strcmp(name, STATE_LIST[i] + 2) == 0) return i;
  return -1;
}

INT32 FindSfx(const char *name) {
  for (INT32 i = 0; i < NUMSFX; i++)
    if (S_sfx[i].name && strcasecmp(S_sfx[i].name, name) == 0) return i;
  return -1;
}

INT32 FindMusic(const char *name) {
  for (INT32 i = 0; i < NUMMUSIC; i++)
    if (S_music[i].name && strcasecmp(S_music[i].name, name) == 0) return i;
  return -1;
}

// Takes off one prefix at most: SFX_DSHOT gives DSHOT, while DSHOT alone gives HOT.
const char *SfxName(const char *word) {
  if (std::strncmp(word, "SFX_", 4) == 0) return word + 4;
  return DropPrefix(word, "DS");
}

const char *MusicName(const char *word) {
  if (std::strncmp(word, "D_", 2) == 0 || std::strncmp(word, "O_", 2) == 0) return word + 2;
  return DropPrefix(word, "MUS_");
}

}  // namespace

// Expects the name without "MT_", which the + 3 skips in the built-in list. Added types are found
// before built-in ones of the same name; -1 means neither has it.
INT32 KDF_FindMobjType(const char *name) {
  for (INT32 i = 0; i < NUMFREEMOBJS && FREE_MOBJS[i]; i++)
    if (std::strcmp(name, FREE_MOBJS[i]) == 0) return MT_FIRSTFREESLOT + i;
  for (INT32 i = 0; i < MT_FIRSTFREESLOT; i++)
    if (std::strcmp(name, MOBJTYPE_LIST[i] + 3) == 0) return i;
  return -1;
}

INT32 get_sprite(const char *word) {
  // The digit test looks at the whole word, so a sprite whose name starts with a digit can still
  // be reached by writing SPR_ in front.
  if (StartsWithDigit(word)) return CheckedNumber(word, NUMSPRITES - 1, "Sprite number");
  const char *name = DropPrefix(word, "SPR_");
  const INT32 s = FindSprite(name);
  if (s >= 0) return s;
  kdf_warning("Couldn't find sprite named 'SPR_%s'", name);
  // The caller gets a usable row, not an error mark; it can't tell this 0 from a real sprite 0.
  return 0;
}

INT32 get_state(const char *word) {
  if (StartsWithDigit(word)) return CheckedNumber(word, NUMSTATES - 1, "Frame");
  const char *name = DropPrefix(word, "S_");
  const INT32 s = FindState(name);
  if (s >= 0) return s;
  kdf_warning("Couldn't find state named 'S_%s'", name);
  return 0;
}

// The sound name may be in any case, but the prefix must be SFX_ or DS in upper case to be taken
// off.
INT32 get_sfx(const char *word) {
  if (StartsWithDigit(word)) return CheckedNumber(word, NUMSFX - 1, "Sound");
  const char *name = SfxName(word);
  const INT32 s = FindSfx(name);
  if (s >= 0) return s;
  kdf_warning("Couldn't find sfx named 'SFX_%s'", name);
  return 0;
}

INT32 get_mus(const char *word) {
  if (StartsWithDigit(word)) return CheckedNumber(word, NUMMUSIC - 1, "Music");
  const char *name = MusicName(word);
  const INT32 m = FindMusic(name);
  if (m >= 0) return m;
  kdf_warning("Couldn't find music named 'MUS_%s'", name);
  return 0;
}

// ---- Constant lookup of number expressions

namespace {

// Index of name in a null-ended list; empty entries never match.
INT32 ListIndex(const char *const *list, const char *name, bool nocase = false) {
  for (INT32 i = 0; list[i]; i++) {
    // Places without a name are unused bits; without this skip, a bare "MTF_" would match place 0
    // and give the value 1.
    if (!list[i][0]) continue;
    if (nocase ? strcasecmp(list[i], name) == 0 : std::strcmp(list[i], name) == 0) return i;
  }
  return -1;
}

struct FlagPrefix {
  const char *prefix;
  const char *const *list;
  const char *error;  // %s: the name without its prefix
};

// The order of the rows doesn't matter, since no prefix here is the beginning of another: MF_ and
// MF2_ differ in the third character.
constexpr FlagPrefix FLAG_PREFIXES[] = {
    {"MF_", MOBJFLAG_LIST, "mobjflag '%s' could not be found.\n"},
    {"MF2_", MOBJFLAG2_LIST, "mobjflag2 '%s' could not be found.\n"},
    {"MFE_", MOBJEFLAG_LIST, "mobjeflag '%s' could not be found.\n"},
    {"MTF_", MAPTHINGFLAG_LIST, "mapthingflag '%s' could not be found.\n"},
    {"ML_", ML_LIST, "linedef flag '%s' could not be found.\n"},
};

bool Fail(std::string *error, const char *fmt, const char *name) {
  char text[256];
  std::snprintf(text, sizeof text, fmt, name);
  *error = text;
  return false;
}

// A word shorter than the prefix fails at its terminator, so the offsets added after a match stay
// within the word.
bool HasPrefix(const char *s, const char *prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

}  // namespace

namespace {

// The outcome of a lookup: the value, a name unknown to scripts (nil), or
// an error raised in either mode.
enum class Lookup { found, missing, error };

// Turns a failed search into the mode's outcome. Passing false for script forces an error in both
// modes, which is how object types and states are treated.
Lookup Miss(bool script, std::string *error, const char *fmt, const char *name) {
  if (script) return Lookup::missing;
  Fail(error, fmt, name);
  return Lookup::error;
}

// The lookups write value only through this function, so a failed one leaves the caller's variable
// as it was.
Lookup Hit(INT32 *value, INT32 v) {
  *value = v;
  return Lookup::found;
}

INT32 FindExact(const char *name, bool music) {
  const INT32 n = music ? INT32{NUMMUSIC} : INT32{NUMSFX};
  for (INT32 i = 0; i < n; i++) {
    const char *row = music ? S_music[i].name : S_sfx[i].name;
    if (row && std::strcmp(row, name) == 0) return i;
  }
  return -1;
}

// The lookup of both modes. Script mode reads unknown names as missing,
// except object types and states, and knows the lower-case sfx_, mus_ and
// pw_ names instead of the upper-case ones of expressions.
Lookup LookupConstant(const char *word, INT32 *value, std::string *error, bool script) {
  // A single character is counted from 'A': 'A' is 0, 'Z' 25, 'a' 32 and '~' 61. This comes first,
  // so one-letter words never reach the tables. An empty word matches nothing and falls through to
  // the last line.
  if (word[0] && !word[1]) {
    if (word[0] >= 'A' && word[0] <= '~') return Hit(value, word[0] - 'A');
    return Miss(script, error, "constant '%s' could not be parsed.\n", word);
  }
  for (const FlagPrefix &fp : FLAG_PREFIXES) {
    if (!HasPrefix(word, fp.prefix)) continue;
    const char *name = word + std::strlen(fp.prefix);
    const INT32 i = ListIndex(fp.list, name);
    if (i < 0) return Miss(script, error, fp.error, name);
    // MF_SOLID is in place 1 and gives 2; MTF_AMBUSH in place 3 gives 8. The shift is unsigned so
    // that it is defined up to bit 31.
    return Hit(value, static_cast<INT32>(1u << i));
  }
  if (HasPrefix(word, "MT_")) {
    const INT32 t = KDF_FindMobjType(word + 3);
    if (t < 0) return Miss(false, error, "mobjtype '%s' does not exist.\n", word + 3);
    return Hit(value, t);
  }
  if (HasPrefix(word, "PF_")) {
    const char *name = word + 3;
    if (std::strcmp(name, "FULLSTASIS") == 0) return Hit(value, 768);
    const INT32 i = ListIndex(PLAYERFLAG_LIST, name);
    if (i < 0) return Miss(script, error, "playerflag '%s' could not be found.\n", name);
    return Hit(value, static_cast<INT32>(1u << i));
  }
  if (HasPrefix(word, "S_")) {
    const INT32 s = FindState(word + 2);
    if (s < 0) return Miss(false, error, "state '%s' does not exist.\n", word + 2);
    return Hit(value, s);
  }
  if (HasPrefix(word, "SPR_")) {
    const INT32 s = FindSprite(word + 4);
    if (s < 0) return Miss(script, error, "sprite '%s' could not be found.\n", word + 4);
    return Hit(value, s);
  }
  if (!script) {
    // DS has no underscore, so in expressions a word that starts with these two letters is taken
    // as a sound and can't name a constant.
    if (HasPrefix(word, "SFX_") || HasPrefix(word, "DS")) {
      const char *name = SfxName(word);
      const INT32 s = FindSfx(name);
      if (s < 0) return Miss(false, error, "sfx '%s' could not be found.\n", name);
      return Hit(value, s);
    }
    if (HasPrefix(word, "MUS_") || HasPrefix(word, "D_") || HasPrefix(word, "O_")) {
      const char *name = MusicName(word);
      const INT32 m = FindMusic(name);
      if (m < 0) return Miss(false, error, "music '%s' could not be found.\n", name);
      return Hit(value, m);
    }
    if (HasPrefix(word, "PW_")) {
      const INT32 i = ListIndex(POWERS_LIST, word + 3);
      if (i < 0) return Miss(false, error, "power '%s' could not be found.\n", word + 3);
      return Hit(value, i);
    }
  } else {
    // The upper-case forms aren't tested in script mode; SFX_ or PW_ words run on to INT_CONST,
    // find nothing there and are missing.
    if (HasPrefix(word, "sfx_") || HasPrefix(word, "mus_")) {
      const INT32 i = FindExact(word + 4, word[0] == 'm');
      return i < 0 ? Lookup::missing : Hit(value, i);
    }
    if (HasPrefix(word, "pw_")) {
      // POWERS_LIST is in upper case, hence the search without case: pw_shield gives 3.
      const INT32 i = ListIndex(POWERS_LIST, word + 3, true);
      return i < 0 ? Lookup::missing : Hit(value, i);
    }
  }
  if (HasPrefix(word, "HUD_")) {
    const INT32 i = ListIndex(HUDITEMS_LIST, word + 4);
    if (i < 0) return Miss(script, error, "huditem '%s' could not be found.\n", word + 4);
    return Hit(value, i);
  }
  if (HasPrefix(word, "SKINCOLOR_")) {
    const INT32 i = ListIndex(COLOR_ENUMS, word + 10);
    if (i < 0) return Miss(script, error, "skincolor '%s' could not be found.\n", word + 10);
    return Hit(value, i);
  }
  for (const int_const_t *c = INT_CONST; c->name; c++)
    if (std::strcmp(c->name, word) == 0) return Hit(value, c->value);
  return Miss(script, error, "constant '%s' could not be parsed.\n", word);
}

}  // namespace

// Expression mode. Lookup::missing can't occur here, as Miss turns a failure into an error when
// script is false, so a false result comes with a message in error.
bool KDF_LookupConstant(const char *word, INT32 *value, std::string *error) {
  return LookupConstant(word, value, error, false) == Lookup::found;
}

// Returns 1 for a found name, 0 for an unknown one that the script may see as nil, and -1 for an
// error. The error text is filled only for -1.
int KDF_LookupScriptConstant(const char *word, INT32 *value, std::string *error) {
  switch (LookupConstant(word, value, error, true)) {
    case Lookup::found: return 1;
    case Lookup::missing: return 0;
    default: return -1;
  }
}
