// Animated textures and flats.
//
// The definitions come from every loaded file's ANIMATED lump (fixed-size
// records) and ANIMDEFS lump (text), in load order, or from the built-in
// table when no file has either. Each definition whose first frame exists
// becomes a run; the per-tic step picks each frame from leveltime alone,
// so every machine of a net game shows the same one.
#include "p_anim.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console.h"
#include "i_system.h"
#include "m_bytes.h"
#include "m_misc.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_defs.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// The initializer follows the member order of animdef_t, where the end name stands before the
// start name. Both names start zeroed and at most 8 characters are copied, so what follows a
// shorter name stays zero.
constexpr animdef_t Flat(const char *start, const char *end, INT32 speed) {
  animdef_t d{0, {}, {}, speed};
  for (int i = 0; i < 8 && end[i]; i++) d.endname[i] = end[i];
  for (int i = 0; i < 8 && start[i]; i++) d.startname[i] = start[i];
  return d;
}
constexpr animdef_t Tex(const char *start, const char *end, INT32 speed) {
  animdef_t d = Flat(start, end, speed);
  d.istexture = 1;
  return d;
}
constexpr animdef_t EndRecord() { return animdef_t{ANIMDEF_END, {}, {}, 0}; }

// The built-in runs, used only when no loaded file defines any.
constexpr std::array harddefs = {
    Flat("LITEY1", "LITEY3", 4), Flat("FWATER1", "FWATER16", 4), Flat("BWATER01", "BWATER16", 4),
    Flat("LWATER1", "LWATER16", 4), Flat("WATER0", "WATER7", 4), Flat("LAVA1", "LAVA4", 8),
    Flat("DLAVA1", "DLAVA4", 8), Flat("RLAVA1", "RLAVA8", 8), Flat("LITER1", "LITER3", 8),
    Flat("SURF01", "SURF08", 4), Flat("CHEMG01", "CHEMG16", 4), Flat("GOOP01", "GOOP16", 4),
    Flat("OIL01", "OIL16", 4), Flat("THZBOXF1", "THZBOXF4", 2), Flat("ALTBOXF1", "ALTBOXF4", 2),
    Flat("LITEB1", "LITEB3", 4), Flat("LITEN1", "LITEN3", 4), Flat("ACZRFL1A", "ACZRFL1H", 4),
    Flat("ACZRFL2A", "ACZRFL2H", 4), Flat("EGRIDF1", "EGRIDF3", 4), Flat("RFTFAN1", "RFTFAN4", 1),
    Flat("RFTFANR1", "RFTFANR4", 1), Flat("DISCO1", "DISCO4", 15),
    Tex("GFALL1", "GFALL4", 2), Tex("CFALL1", "CFALL4", 2), Tex("TFALL1", "TFALL4", 2),
    Tex("AFALL1", "AFALL4", 2), Tex("QFALL1", "QFALL4", 2), Tex("Q2FALL1", "Q2FALL4", 2),
    Tex("Q3FALL1", "Q3FALL4", 2), Tex("Q4FALL1", "Q4FALL4", 2), Tex("Q5FALL1", "Q5FALL4", 2),
    Tex("Q6FALL1", "Q6FALL4", 2), Tex("Q7FALL1", "Q7FALL4", 2), Tex("LFALL1", "LFALL4", 2),
    Tex("MFALL1", "MFALL4", 2), Tex("OFALL1", "OFALL4", 2), Tex("DLAVA1", "DLAVA4", 8),
    Tex("RFTLASA1", "RFTLASA2", 1), Tex("RFTLASB1", "RFTLASB4", 1), Tex("RFTLASC1", "RFTLASC4", 1),
    Tex("THZBOX01", "THZBOX04", 2), Tex("ALTBOX01", "ALTBOX04", 2), Tex("SFALL1", "SFALL4", 4),
    Tex("RVZFALL1", "RVZFALL8", 4), Tex("BFALL1", "BFALL4", 2), Tex("GREYW1", "GREYW3", 4),
    Tex("BLUEW1", "BLUEW3", 4), Tex("COMP4", "COMP6", 4), Tex("RED1", "RED3", 4), Tex("YEL1", "YEL3", 4),
    Tex("ACWRFL1A", "ACWRFL1D", 1), Tex("ACWRFL2A", "ACWRFL2D", 1), Tex("ACWRFL3A", "ACWRFL3D", 1),
    Tex("ACWRFL4A", "ACWRFL4D", 1), Tex("ACWRP1A", "ACWRP1D", 1), Tex("ACWRP2A", "ACWRP2D", 1),
    Tex("ACZRP1A", "ACZRP1D", 1), Tex("ACZRP2A", "ACZRP2D", 1), Tex("OILFALL1", "OILFALL4", 2),
    Tex("SOLFALL1", "SOLFALL4", 2), Tex("DOWN1A", "DOWN1C", 4), Tex("DOWN2A", "DOWN2C", 4),
    Tex("DOWN3A", "DOWN3D", 4), Tex("DOWN4A", "DOWN4C", 4), Tex("DOWN5A", "DOWN5C", 4),
    Tex("UP1A", "UP1C", 4), Tex("UP2A", "UP2C", 4), Tex("UP3A", "UP3D", 4), Tex("UP4A", "UP4C", 4),
    Tex("UP5A", "UP5C", 4), Tex("EGRID1", "EGRID3", 4), Tex("ERFANW1", "ERFANW4", 1),
    Tex("ERFANX1", "ERFANX4", 1), Tex("DISCOD1", "DISCOD4", 15), Tex("DANCE1", "DANCE4", 8),
    Tex("SKY132", "SKY135", 2), Tex("APPLMS1", "APPLMS4", 2), Tex("APBOXW1", "APBOXW3", 2),
    Tex("RFTLAZC1", "RFTLAZC4", 4), EndRecord(),
};
// P_InitPicAnims takes the size less one as the number of definitions, so the end record must stay
// last and be the only one.
static_assert(harddefs.size() == 81, "80 built-in runs and the end record");

// Definitions read from the loaded files, closed by an end record once
// complete. Kept apart from the built-in table, which is never freed.
std::vector<animdef_t> loadeddefs;
// anims and lastanim point into this vector, so growing or clearing it leaves them stale until
// P_InitPicAnims sets them again.
std::vector<anim_t> runs;

// Copies up to the first NUL, maxlen or 8 characters, whichever comes first, and zeroes the rest
// of the 9 bytes, so the result is always terminated. "LAVA1" copies 5 bytes and clears 4. maxlen
// is tested before src[n] is read, which lets the source be a field with no terminator.
void CopyName(char dest[9], const char *src, size_t maxlen) {
  size_t n = 0;
  while (n < 8 && n < maxlen && src[n]) n++;
  std::memcpy(dest, src, n);
  std::memset(dest + n, 0, 9 - n);
}

// ---- ANIMATED records ----

animdef_t ReadRecord(const UINT8 *p) {
  // The caller must have checked that a whole record is there. The kind is at byte 0, the end name
  // at 1 to 9, the start name at 10 to 18 and the speed at 19 to 22.
  animdef_t d{};
  d.istexture = p[0];
  CopyName(d.endname, reinterpret_cast<const char *>(p + 1), 9);
  CopyName(d.startname, reinterpret_cast<const char *>(p + 10), 9);
  const UINT32 speed = M_ReadU32(p + 19);
  // A stored speed above INT32_MAX turns negative here, and P_ReadANIMATEDLump then refuses it
  // together with zero.
  d.speed = static_cast<INT32>(speed);
  return d;
}

// ---- ANIMDEFS text ----

// The next token of the text being walked, as a string.
struct Token {
  // A default-made token means the end of the text, which is what NextToken returns as {}.
  bool end = true;
  std::string text;
};

// Passing a start begins a new text; passing none goes on from where the last call stopped. The
// position is held by the tokenizer, so only one text can be walked at a time and its characters
// must stay alive until the walk ends.
Token NextToken(const char *start = nullptr) {
  char *t = M_GetToken(start);
  if (!t) return {};
  Token tok{false, t};
  // The token is a zone block that belongs to the caller; its text has been copied into the string
  // by now.
  Z_Free(t);
  return tok;
}

// The end token matches no word, so a caller may test for keywords before or after testing for the
// end.
bool Is(const Token &t, const char *word) { return !t.end && strcasecmp(t.text.c_str(), word) == 0; }

std::string Error(const std::string &what) { return "Error parsing ANIMDEFS lump: " + what; }

std::string Quoted(const std::string &s) { return "\"" + s + "\""; }

// Leaves *speed untouched on failure. "0" is refused by the lower bound and "2147483648" by the
// upper one.
bool ParseSpeed(const std::string &s, INT32 *speed) {
  if (s.empty()) return false;
  // strtoll would accept leading blanks and a sign, so anything but digits is turned away first.
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise fail a good number.
  errno = 0;
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (errno == ERANGE || v < 1 || v > INT32_MAX) return false;
  *speed = static_cast<INT32>(v);
  return true;
}

// Parses one definition after its kind token; an empty result means it
// was appended to out.
std::string ReadDefinition(UINT8 istexture, std::vector<animdef_t> &out) {
  // For the text FLAT LAVA1 RANGE LAVA4 TICS 8, the caller has consumed FLAT, and this reads the
  // other five tokens into start LAVA1, end LAVA4 and speed 8. The tokens are consumed strictly in
  // order, so an error leaves the walk in the middle of the definition and the callers give up on
  // the text.
  animdef_t d{};
  d.istexture = istexture;

  Token t = NextToken();
  if (t.end) return Error("Unexpected end of file where start texture/flat name should be");
  // The keyword is stepped over and not recorded: MakeRun drops any run whose first frame is
  // absent, optional or not.
  if (Is(t, "OPTIONAL")) {
    t = NextToken();
    if (t.end) return Error("Unexpected end of file where start texture/flat name should be");
    if (Is(t, "RANGE"))
      return Error("\"OPTIONAL\" is a keyword; you cannot use it as the startname of an animation");
  }
  // Names of exactly 8 characters pass. Longer ones must be refused here because CopyName would
  // silently cut them to a different name.
  if (t.text.size() > 8) return Error("lump name " + Quoted(t.text) + " exceeds 8 characters");
  CopyName(d.startname, t.text.c_str(), t.text.size());
  // Kept for the error messages, since t is overwritten by each token that follows.
  const std::string start = t.text;

  t = NextToken();
  const std::string norange = "Unexpected end of file where \"RANGE\" after " + Quoted(start) + "'s startname should be";
  if (t.end) return Error(norange);
  // Accepted between the name and RANGE, and otherwise without effect.
  if (Is(t, "ALLOWDECALS")) {
    t = NextToken();
    if (t.end) return Error(norange);
  }
  if (Is(t, "PIC"))
    return Error("Animation definitions utilizing \"PIC\" (specific frames instead of a consecutive range) are not "
                 "supported by QVR2");
  if (!Is(t, "RANGE")) return Error("Expected \"RANGE\" after " + Quoted(start) + "'s startname, got " + Quoted(t.text));

  t = NextToken();
  if (t.end) return Error("Unexpected end of file where " + Quoted(start) + "'s end texture/flat name should be");
  if (t.text.size() > 8) return Error("lump name " + Quoted(t.text) + " exceeds 8 characters");
  CopyName(d.endname, t.text.c_str(), t.text.size());

  t = NextToken();
  if (t.end) return Error("Unexpected end of file where " + Quoted(start) + "'s \"TICS\" should be");
  if (Is(t, "RAND"))
    return Error("Animation definitions utilizing \"RAND\" (random duration per frame) are not supported by QVR2");
  if (!Is(t, "TICS"))
    return Error("Expected \"TICS\" in animation definition for " + Quoted(start) + ", got " + Quoted(t.text));

  t = NextToken();
  if (t.end) return Error("Unexpected end of file where " + Quoted(start) + "'s animation speed should be");
  if (!ParseSpeed(t.text, &d.speed))
    return Error("Expected a positive integer for " + Quoted(start) + "'s animation speed, got " + Quoted(t.text));

  // Reached only when every part was good, so a failed definition never leaves a partial record in
  // out.
  out.push_back(d);
  return {};
}

// ---- Runs ----

// The run a definition makes, or false when its first frame is not in the
// loaded data. A run that cannot be shown is fatal.
bool MakeRun(const animdef_t &d, anim_t *run) {
  *run = anim_t{};
  run->istexture = d.istexture;
  CopyName(run->startname, d.startname, 9);
  CopyName(run->endname, d.endname, 9);
  if (d.istexture) {
    // This is the only quiet way out for a texture. If the last frame is missing instead, picnum
    // is -1 and the count below cannot exceed 1, so the run ends in the fatal "bad cycle" error.
    if (R_CheckTextureNumForName(d.startname) == -1) return false;
    run->picnum = R_CheckTextureNumForName(d.endname);
    run->basepic = R_CheckTextureNumForName(d.startname);
  } else {
    if (W_CheckNumForName(d.startname) == LUMPERROR) return false;
    // A missing last frame would otherwise stand in for the default flat,
    // stretching the run over lumps that are no frames of it.
    if (W_CheckNumForName(d.endname) == LUMPERROR)
      I_Error("P_InitPicAnims: the last frame %s of the animation from %s is missing", d.endname, d.startname);
    run->picnum = R_GetFlatNumForName(d.endname);
    run->basepic = R_GetFlatNumForName(d.startname);
  }
  // Both ends count: frames 10 to 13 give 13 - 10 + 1 = 4. A single frame or a reversed pair gives
  // 1 or less and is refused. The subtraction is done in 64 bits so that it cannot overflow.
  const INT64 numpics = INT64{run->picnum} - run->basepic + 1;
  if (numpics <= 1) {
    runs.clear();
    I_Error("P_InitPicAnims: bad cycle from %s to %s", d.startname, d.endname);
  }
  run->numpics = static_cast<INT32>(numpics);
  // The speed later divides leveltime, so zero must not get into a run whichever source the
  // definition came from.
  if (d.speed <= 0)
    I_Error("P_InitPicAnims: the animation from %s to %s has speed %d; it must be at least 1", d.startname,
            d.endname, d.speed);
  run->speed = d.speed;
  return true;
}

std::vector<UINT8> ReadWholeLump(UINT16 wad, UINT16 lump) {
  // Sized from the directory, then cut to the bytes actually read, so a short read does not leave
  // zeros that would be parsed as data. An empty lump skips the read.
  std::vector<UINT8> bytes(W_LumpLengthPwad(wad, lump));
  if (!bytes.empty()) bytes.resize(W_ReadLumpHeaderPwad(wad, lump, bytes.data(), bytes.size(), 0));
  return bytes;
}

// ANIMATED is read before ANIMDEFS, and at most one lump of each name per file. This order decides
// which definition wins when two cover the same frames, because the later run overwrites the
// earlier one's results.
void ReadFileDefinitions(UINT16 wad, INT32 *count) {
  const UINT16 animated = W_CheckNumForNamePwad("ANIMATED", wad, 0);
  if (animated != LUMP_ABSENT) {
    const std::vector<UINT8> bytes = ReadWholeLump(wad, animated);
    std::string error;
    // loadeddefs already holds the definitions of earlier files, so only the growth is added to
    // the count.
    const size_t before = loadeddefs.size();
    if (!P_ReadANIMATEDLump(bytes, loadeddefs, &error)) I_Error("%s", error.c_str());
    *count += static_cast<INT32>(loadeddefs.size() - before);
  }
  const UINT16 animdefslump = W_CheckNumForNamePwad("ANIMDEFS", wad, 0);
  if (animdefslump != LUMP_ABSENT) P_ParseANIMDEFSLump(wad, animdefslump, count);
}

}  // namespace

// Points at either harddefs or loadeddefs, and maxanims leaves out the end record in both cases.
const animdef_t *animdefs = nullptr;
size_t maxanims = 0;
// Null until P_InitPicAnims has run, which is why the loops over the runs test the pointer before
// comparing it with lastanim.
anim_t *anims = nullptr;
// Points at the end record, not at the last real run, so loops stop before it.
anim_t *lastanim = nullptr;

// All or nothing: records gather in a local list and reach out only when the whole lump is good.
// The end byte closes the list, but a lump that stops exactly on a record boundary is also
// accepted, and an empty one succeeds with no definitions.
boolean P_ReadANIMATEDLump(std::span<const UINT8> lump, std::vector<animdef_t> &out, std::string *error) {
  std::vector<animdef_t> read;
  size_t pos = 0;
  while (pos < lump.size() && lump[pos] != ANIMDEF_END) {
    // pos is below the size here, so the unsigned subtraction cannot wrap.
    if (lump.size() - pos < ANIMATED_RECORD_SIZE) {
      *error = "ANIMATED lump: record " + std::to_string(read.size()) + " is cut short by the end of the lump";
      return false;
    }
    const animdef_t d = ReadRecord(lump.data() + pos);
    if (d.speed <= 0) {
      *error = "ANIMATED lump: the animation from " + std::string(d.startname) + " to " + d.endname + " has speed " +
               std::to_string(d.speed) + "; it must be at least 1";
      return false;
    }
    read.push_back(d);
    pos += ANIMATED_RECORD_SIZE;
  }
  out.insert(out.end(), read.begin(), read.end());
  return true;
}

// As with ANIMATED, out changes only when the whole text parses; otherwise *error tells of the
// first failure.
boolean P_ReadANIMDEFSText(std::span<const char> text, std::vector<animdef_t> &out, std::string *error) {
  const std::string copy(text.begin(), text.end());  // the tokenizer reads up to a NUL
  std::vector<animdef_t> read;
  // Only the first call passes the text. Each pass then takes one kind token and leaves the rest
  // of the definition to ReadDefinition, which moves the same tokenizer position forward.
  for (Token kind = NextToken(copy.c_str()); !kind.end; kind = NextToken()) {
    std::string failure;
    if (Is(kind, "TEXTURE"))
      failure = ReadDefinition(1, read);
    else if (Is(kind, "FLAT"))
      failure = ReadDefinition(0, read);
    else if (Is(kind, "OSCILLATE"))
      failure = Error("Animation definitions utilizing \"OSCILLATE\" (the animation plays in reverse when it reaches "
                      "the end) are not supported by QVR2");
    else
      failure = Error("Expected \"TEXTURE\" or \"FLAT\", got " + Quoted(kind.text));
    if (!failure.empty()) {
      *error = failure;
      return false;
    }
  }
  out.insert(out.end(), read.begin(), read.end());
  return true;
}

void P_ParseANIMDEFSLump(INT32 wadnum, INT32 lumpnum, INT32 *count) {
  const std::vector<UINT8> bytes = ReadWholeLump(static_cast<UINT16>(wadnum), static_cast<UINT16>(lumpnum));
  std::string error;
  // Counts only what this lump adds, as the list is shared by all files.
  const size_t before = loadeddefs.size();
  const std::span<const char> text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  if (!P_ReadANIMDEFSText(text, loadeddefs, &error)) I_Error("%s", error.c_str());
  *count += static_cast<INT32>(loadeddefs.size() - before);
}

// Works on the text the tokenizer is already walking, with the kind token just consumed. Any
// non-zero istexture is stored as 1.
void P_ParseAnimationDefintion(INT32 istexture, INT32 *count) {
  const std::string error = ReadDefinition(istexture ? 1 : 0, loadeddefs);
  if (!error.empty()) I_Error("%s", error.c_str());
  (*count)++;
}

void P_InitPicAnims() {
  // One such lump in any loaded file replaces the built-in table as a whole; the two are never
  // merged.
  if (W_CheckNumForName("ANIMATED") == LUMPERROR && W_CheckNumForName("ANIMDEFS") == LUMPERROR) {
    animdefs = harddefs.data();
    maxanims = harddefs.size() - 1;
  } else {
    // Starting from an empty list lets the function run again without doubling the definitions.
    loadeddefs.clear();
    INT32 count = 0;
    for (UINT16 w = 0; w < numwadfiles; w++) ReadFileDefinitions(w, &count);
    // The end record must go in before the data pointer is taken, because adding to the vector may
    // move its storage.
    loadeddefs.push_back(EndRecord());
    animdefs = loadeddefs.data();
    maxanims = loadeddefs.size() - 1;
  }

  runs.clear();
  // Room for the case where every definition makes a run, plus the end record.
  runs.reserve(maxanims + 1);
  for (size_t i = 0; i < maxanims; i++) {
    anim_t run;
    // Definitions whose first frame is absent make no run, so anims may hold fewer entries than
    // animdefs and their indices need not match.
    if (MakeRun(animdefs[i], &run)) runs.push_back(run);
  }
  anim_t end{};
  end.istexture = ANIMDEF_END;
  runs.push_back(end);
  // Taken only after the last push_back, since runs must not move from here on.
  anims = runs.data();
  lastanim = anims + (runs.size() - 1);
  R_ClearTextureNumCache(false);
}

// Must see each flat's lump number as the level named it, because animseq is worked out from
// lumpnum and P_AnimateSurfaces overwrites that on every pass.
void P_SetupLevelFlatAnims() {
  for (const anim_t *run = anims; run && run < lastanim; run++) {
    if (run->istexture) continue;
    // For flats, numpics came from subtracting lump numbers, which counts frames only when both
    // ends lie in the same file.
    if (WADFILENUM(run->basepic) != WADFILENUM(run->picnum))
      I_Error("AnimatedFlat start %s not in same wad as end %s\n", run->startname, run->endname);
    for (size_t i = 0; i < numlevelflats; i++) {
      levelflat_t &flat = levelflats[i];
      // Any frame of the run may be used in a level, not just the first. With a run of lumps 100
      // to 103, a flat at 102 gets base 100, animseq 2 and numpics 4. Where runs overlap, the last
      // one in the list wins.
      if (flat.lumpnum < run->basepic || flat.lumpnum > run->picnum) continue;
      flat.baselumpnum = run->basepic;
      flat.animseq = flat.lumpnum - run->basepic;
      flat.numpics = run->numpics;
      flat.speed = run->speed;
      CONS_Debug(DBG_SETUP, "animflat: #%03d name:%.8s animseq:%d numpics:%d speed:%d\n", static_cast<int>(i),
                 flat.name, flat.animseq, flat.numpics, flat.speed);
    }
  }
}

// Textures are redirected through texturetranslation for every frame of each run, whether the
// level uses it or not, while flats are changed in the level's own list. Nothing is carried from
// one call to the next, so a skipped or repeated call does no lasting harm.
void P_AnimateSurfaces() {
  for (const anim_t *run = anims; run && run < lastanim; run++) {
    if (!run->istexture || run->speed <= 0 || run->numpics <= 0) continue;
    // The number of whole frame periods so far: at speed 2, leveltime 7 gives step 3.
    const UINT64 step = leveltime / static_cast<UINT32>(run->speed);
    for (INT32 k = 0; k < run->numpics; k++) {
      const INT32 i = run->basepic + k;
      if (i < 0 || i >= numtextures) continue;
      // The phase comes from the texture's absolute number, not from its place in the run. With
      // base 10 and 4 frames, texture 10 at step 0 shows 10 + (10 % 4) = 12 and texture 11 shows
      // 13, so neighbouring frames stay one apart as they cycle.
      texturetranslation[i] = run->basepic + static_cast<INT32>((step + static_cast<UINT64>(i)) % run->numpics);
    }
  }
  for (size_t i = 0; i < numlevelflats; i++) {
    levelflat_t &flat = levelflats[i];
    // Flats with no animation set up are passed over, which also keeps zero out of the division
    // and the remainder below.
    if (flat.speed <= 0 || flat.numpics <= 0) continue;
    const UINT64 step = leveltime / static_cast<UINT32>(flat.speed);
    // Here the phase is the flat's place in its run, so at step 0 it shows itself. With base 100,
    // animseq 2, 4 frames and speed 8, leveltime 20 gives step 2 and (2 + 2) % 4 = 0, so lump 100
    // is shown.
    flat.lumpnum = flat.baselumpnum + static_cast<INT32>((step + static_cast<UINT64>(flat.animseq)) % flat.numpics);
  }
}
