// Sprite definitions: the patch lumps named after a sprite, a frame letter
// and a rotation digit, gathered from every file into one definition per
// sprite name. A later file replaces single pictures and adds frames.
#include "r_things.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console.h"
#include "hardware/hw_md2.h"
#include "i_system.h"
#include "i_video.h"
#include "r_segs.h"
#include "r_things_internal.h"
#include "z_zone.h"

// Builds the table of sprite definitions from the picture lumps of the loaded files. R_InitSprites
// allocates the table and runs R_AddSpriteDefs on the files in load order, which tries
// R_AddSingleSpriteDef for each named sprite. That function copies the current definition into
// shared work frames, lays the file's lumps over them through R_InstallSpriteLump, and writes the
// result back only once the frames check out. Picture sizes and offsets go into a separate growing
// array, and frames refer to them by index. The work state is file-wide, so only one definition
// can be under construction at a time.
spritedef_t *sprites = nullptr;
size_t numsprites = 0;
spritecachedinfo_t *spritecachedinfo = nullptr;
size_t numspritelumps = 0, max_spritelumps = 0;
boolean spritedatafatal = false;

namespace {

// Owns the memory that spritecachedinfo points at, so that pointer must never be freed and must be
// set again whenever this vector grows.
std::vector<spritecachedinfo_t> spritecachestore;

// The definition being built: its frames, the highest frame seen and the
// name the messages give.
spriteframe_t sprtemp[MAXSPRITEFRAMES];
INT32 maxframe = -1;
// Four characters and a NUL.
char spritename[5];
// R_InstallSpriteLump refused its lump (only outside start-up).
bool installrefused = false;

constexpr lumpnum_t NOLUMP = -1;

// A rotate of 255 marks a frame that has received no picture, as distinct from 0 (one picture for
// all angles) and 1 (separate rotations). CheckFrames relies on it to find gaps between frame
// letters.
void ClearWorkFrames() {
  for (spriteframe_t &f : sprtemp) {
    f.rotate = 255;
    f.flip = 255;
    for (INT32 r = 0; r < 8; r++) {
      f.lumppat[r] = NOLUMP;
      f.lumpid[r] = static_cast<size_t>(-1);
    }
  }
}

// Decodes four signed little-endian 16-bit numbers from the patch header and returns the index of
// the new entry. Bytes 0x40 0x01, for example, give 320. The header must hold at least eight
// bytes.
size_t AddCacheEntry(const UINT8 *header) {
  auto field = [&](INT32 i) { return static_cast<INT16>(header[2 * i] | (header[2 * i + 1] << 8)); };
  spritecachedinfo_t info{};
  info.width = field(0) << FRACBITS;
  info.height = field(1) << FRACBITS;
  info.leftoffset = field(2) << FRACBITS;
  // The drawn sprites stand 4 pixels lower; a top offset near the largest
  // a patch holds stays the largest a fixed-point number holds.
  const INT64 top = (INT64{field(3)} + (rendermode != render_none ? 4 : 0)) * FRACUNIT;
  // The sum is made in 64 bits because it can pass the fixed-point range: 32764 + 4 is 32768,
  // which times 65536 is 2147483648, one more than an INT32 holds.
  info.topoffset = static_cast<fixed_t>(std::min<INT64>(top, INT32_MAX));
  if (numspritelumps == max_spritelumps) {
    max_spritelumps = max_spritelumps ? max_spritelumps * 2 : 64;
    spritecachestore.resize(max_spritelumps);
    // Resizing may move the storage, so the public pointer is fetched again.
    spritecachedinfo = spritecachestore.data();
  }
  spritecachedinfo[numspritelumps] = info;
  return numspritelumps++;
}

// A frame letter 'A'.. and rotation digit '0'..'8' as numbers; false when
// either lies outside the range a definition holds.
bool FrameAndRotation(char framechar, char rotchar, INT32 *frame, INT32 *rotation) {
  *frame = static_cast<UINT8>(framechar) - 'A';
  *rotation = static_cast<UINT8>(rotchar) - '0';
  // The casts to UINT8 keep bytes above 127 from turning negative. '@' gives frame -1, and a NUL
  // digit gives rotation -48; both are refused.
  return *frame >= 0 && *frame < MAXSPRITEFRAMES && *rotation >= 0 && *rotation <= 8;
}

// Returns a pointer into path itself, not a copy; a path ending in a separator gives an empty
// string.
const char *FileNameOnly(const char *path) {
  const char *base = path;
  for (const char *p = path; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

// Checks every frame up to the highest, including those carried over from earlier files. Pictures
// for A and C alone fail at B.
bool CheckFrames(INT32 numframes) {
  for (INT32 f = 0; f < numframes; f++) {
    const spriteframe_t &frame = sprtemp[f];
    const char letter = static_cast<char>('A' + f);
    if (frame.rotate == 255)
      return SpriteDataError("R_AddSingleSpriteDef: No patches found for %.4s frame %c", spritename, letter);
    if (frame.rotate == 1) {
      for (lumpnum_t lump : frame.lumppat)
        if (lump == NOLUMP)
          return SpriteDataError("R_AddSingleSpriteDef: Sprite %.4s frame %c is missing rotations", spritename,
                                 letter);
    }
  }
  return true;
}

}  // namespace

// Does not come back while spritedatafatal is set. Otherwise it prints the message and returns
// false, so a caller can return its result directly.
boolean SpriteDataError(const char *fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  if (spritedatafatal) I_Error("%s", text);
  CONS_Alert(CONS_ERROR, "%s\n", text);
  return false;
}

// Puts one picture into the work frames; rotation 0 fills all eight slots, 1 to 8 fill one. An
// occupied slot is overwritten after a debug message, so the last lump installed wins.
void R_InstallSpriteLump(UINT16 wadnum, UINT16 lump, size_t lumpid, UINT8 frame, UINT8 rotation, UINT8 flipped) {
  const char *lumpname = W_CheckNameForNumPwad(wadnum, lump);
  if (frame >= MAXSPRITEFRAMES || rotation > 8) {
    SpriteDataError("R_InstallSpriteLump: Bad frame characters in lump %.8s", lumpname ? lumpname : "");
    installrefused = true;
    return;
  }
  const lumpnum_t lumppat = MAKELUMPNUM(wadnum, lump);
  const char letter = static_cast<char>('A' + frame);
  if (static_cast<INT32>(frame) > maxframe) maxframe = frame;
  spriteframe_t &f = sprtemp[frame];

  if (rotation == 0) {
    if (f.rotate == 0)
      CONS_Debug(DBG_SETUP, "R_InitSprites: Sprite %s frame %c has multiple rot = 0 lump\n", spritename, letter);
    if (f.rotate == 1)
      CONS_Debug(DBG_SETUP, "R_InitSprites: Sprite %s frame %c has rotations and a rot = 0 lump\n", spritename,
                 letter);
    f.rotate = 0;
    for (INT32 r = 0; r < 8; r++) {
      f.lumppat[r] = lumppat;
      f.lumpid[r] = lumpid;
    }
    // One bit per rotation, so 255 mirrors all eight.
    f.flip = flipped ? 255 : 0;
    return;
  }

  const INT32 r = rotation - 1;
  if (f.rotate == 0)
    CONS_Debug(DBG_SETUP, "R_InitSprites: Sprite %s frame %c has rotations and a rot = 0 lump\n", spritename, letter);
  // The first rotation of a frame starts from no mirrored rotations.
  if (f.rotate != 1) f.flip = 0;
  // When a rotation-0 frame gets its first single rotation, the other seven slots keep the old
  // picture, and CheckFrames therefore counts them as present.
  f.rotate = 1;
  if (f.lumppat[r] != NOLUMP)
    CONS_Debug(DBG_SETUP, "R_InitSprites: Sprite %s: %c%c has two lumps mapped to it\n", spritename, letter,
               static_cast<char>('1' + r));
  f.lumppat[r] = lumppat;
  f.lumpid[r] = lumpid;
  if (flipped) f.flip = static_cast<UINT8>(f.flip | (1u << r));
  else f.flip = static_cast<UINT8>(f.flip & ~(1u << r));
}

// Returns true only when this file supplied a usable picture and the whole definition passed. On
// false, the definition in spritedef is left as it was.
boolean R_AddSingleSpriteDef(const char *sprname, spritedef_t *spritedef, UINT16 wadnum, UINT16 startlump,
                             UINT16 endlump) {
  std::snprintf(spritename, sizeof spritename, "%.4s", sprname);
  ClearWorkFrames();
  maxframe = -1;
  if (spritedef->numframes && spritedef->spriteframes) {
    const size_t keep = std::min<size_t>(spritedef->numframes, MAXSPRITEFRAMES);
    // Starting from the existing frames lets a file replace a single rotation without supplying
    // the rest.
    std::memcpy(sprtemp, spritedef->spriteframes, keep * sizeof(spriteframe_t));
    maxframe = static_cast<INT32>(keep) - 1;
  }

  const wadfile_t *wad = wadfiles[wadnum];
  const UINT16 last = std::min<UINT16>(endlump, wad->numlumps);
  bool found = false;
  installrefused = false;
  for (UINT16 l = startlump; l < last; l++) {
    const char *name = wad->lumpinfo[l].name;
    if (std::memcmp(name, sprname, 4) != 0) continue;
    INT32 frame = 0, rotation = 0, frame2 = 0, rotation2 = 0;
    // An eight-character name serves two views. With TROOA2A8, frame 0 gets the picture as
    // rotation 2 and again, mirrored, as rotation 8, which sets bit 7 of flip. Both share one
    // cache entry.
    const bool mirrored = name[6] != '\0';
    // Letters below 'A' or digits below '0' (a short name's NUL among them)
    // must not index before the work frames.
    if (!FrameAndRotation(name[4], name[5], &frame, &rotation) ||
        (mirrored && !FrameAndRotation(name[6], name[7], &frame2, &rotation2))) {
      CONS_Alert(CONS_WARNING, "Bad sprite name: %.8s\n", name);
      continue;
    }
    // A lump no longer than the header has no picture data after it.
    if (W_LumpLengthPwad(wadnum, l) <= PATCH_HEADER_BYTES) continue;
    UINT8 header[PATCH_HEADER_BYTES];
    if (W_ReadLumpHeaderPwad(wadnum, l, header, sizeof header, 0) < sizeof header) continue;
    const size_t entry = AddCacheEntry(header);
    R_InstallSpriteLump(wadnum, l, entry, static_cast<UINT8>(frame), static_cast<UINT8>(rotation), 0);
    if (mirrored)
      R_InstallSpriteLump(wadnum, l, entry, static_cast<UINT8>(frame2), static_cast<UINT8>(rotation2), 1);
    if (installrefused) return false;
    found = true;
  }
  // Carried-over frames already raise maxframe, so found is what tells whether this file
  // contributed anything.
  if (maxframe == -1 || !found) return false;

  const INT32 numframes = maxframe + 1;
  if (!CheckFrames(numframes)) return false;

  // The block is replaced only when it is too small: going from 4 frames to a new frame F needs 6.
  // Pointers to the old frames are then stale.
  if (spritedef->spriteframes && spritedef->numframes < static_cast<size_t>(numframes)) {
    Z_Free(spritedef->spriteframes);
    spritedef->spriteframes = nullptr;
  }
  if (!spritedef->spriteframes)
    spritedef->spriteframes =
        static_cast<spriteframe_t *>(Z_Malloc(static_cast<size_t>(numframes) * sizeof(spriteframe_t), ZT_STATIC, nullptr));
  spritedef->numframes = static_cast<size_t>(numframes);
  std::memcpy(spritedef->spriteframes, sprtemp, static_cast<size_t>(numframes) * sizeof(spriteframe_t));
  return true;
}

void R_AddSpriteDefs(UINT16 wadnum) {
  if (wadnum >= numwadfiles || !sprites) return;
  UINT16 start = W_CheckNumForNamePwad("S_START", wadnum, 0);
  if (start == LUMP_ABSENT) start = W_CheckNumForNamePwad("SS_START", wadnum, 0);
  // With no start marker the search begins at lump 0; otherwise it begins just past the marker. A
  // missing end marker means the file adds no sprites.
  start = start == LUMP_ABSENT ? 0 : static_cast<UINT16>(start + 1);
  UINT16 end = W_CheckNumForNamePwad("S_END", wadnum, start);
  if (end == LUMP_ABSENT) end = W_CheckNumForNamePwad("SS_END", wadnum, start);
  if (end == LUMP_ABSENT) {
    CONS_Debug(DBG_SETUP, "no sprites in pwad %d\n", wadnum);
    return;
  }

  INT32 added = 0;
  for (size_t i = 0; i < static_cast<size_t>(NUMSPRITES); i++) {
    if (!sprnames[i][0]) continue;
    if (!R_AddSingleSpriteDef(sprnames[i], &sprites[i], wadnum, start, end)) continue;
    if (rendermode == render_opengl) HWR_AddSpriteMD2(i);
    added++;
    CONS_Debug(DBG_SETUP, "sprite %s set in pwad %d\n", sprnames[i], wadnum);
  }
  R_RelinkSkinSprites();
  CONS_Printf("%s added %d frames in %d sprites\n", FileNameOnly(wadfiles[wadnum]->filename),
              static_cast<INT32>(end) - static_cast<INT32>(start), added);
}

void R_InitSprites() {
  std::fill(std::begin(negonearray), std::end(negonearray), static_cast<INT16>(-1));

  numsprites = 0;
  for (size_t i = 0; i < static_cast<size_t>(NUMSPRITES); i++)
    if (sprnames[i][0]) numsprites++;
  if (numsprites == 0) I_Error("R_AddSpriteDefs: no sprites in namelist\n");

  // A second start-up (tests, a restart) begins from nothing again.
  R_FreeSkinSprites();
  if (sprites) {
    for (size_t i = 0; i < static_cast<size_t>(NUMSPRITES); i++)
      if (sprites[i].spriteframes) Z_Free(sprites[i].spriteframes);
    Z_Free(sprites);
  }
  // Sized by NUMSPRITES rather than numsprites, because unnamed entries keep their place in the
  // index. The zeroed frame counts and pointers mark definitions as empty.
  sprites = static_cast<spritedef_t *>(Z_Calloc(NUMSPRITES * sizeof(spritedef_t), ZT_STATIC, nullptr));
  // Only the count restarts; the storage stays and is overwritten from index 0.
  numspritelumps = 0;

  // Bad sprite data stops the program during start-up, while a file added later only gets an error
  // message.
  spritedatafatal = true;
  for (UINT16 w = 0; w < numwadfiles; w++) R_AddSpriteDefs(w);
  R_InitBuiltInSkin();
  // Skins are added in a second pass, after every file's sprite definitions are in place.
  for (UINT16 w = 0; w < numwadfiles; w++) R_AddSkins(w);
  spritedatafatal = false;
}
