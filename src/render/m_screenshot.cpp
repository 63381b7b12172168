// Screenshots as PNG files and movies as animated PNG, GIF or a series of
// screenshots. The animated-PNG functions of a patched libpng are used when
// the linked library has them; otherwise the animation chunks (acTL, fcTL,
// fdAT) are written here around libpng's header and text chunks.
#include "m_screenshot.h"

#include <dlfcn.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "cvar.h"
#include "d_event.h"
#include "d_main.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "hardware/hw_main.h"
#include "i_system.h"
#include "i_video.h"
#include "m_anigif.h"
#include "m_fileio.h"
#include "m_menu.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "screen.h"
#include "tables.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// The screenshot and movie keys.
constexpr INT32 KEY_F8 = 194;
constexpr INT32 KEY_F9 = 195;

}  // namespace

// M_ScreenShot and M_SaveFrame set this, and M_DoScreenShot clears it before doing anything else.
INT32 takescreenshot = 0;
INT32 moviemode = MM_OFF;

// ---- Settings.

namespace {

// Each of these tables pairs a stored number with its menu text and ends with a null text.
// OutputFolder switches on the numbers of this one.
const CV_PossibleValue_t screenshot_cons_t[] = {
    {0, "Default"}, {1, "HOME"}, {2, "QVR2"}, {3, "CUSTOM"}, {0, nullptr}};
// The numbers must equal MM_APNG, MM_GIF and MM_SCREENSHOT, because M_StartMovie switches on the
// setting's value with those constants.
const CV_PossibleValue_t moviemode_cons_t[] = {{1, "aPNG"}, {2, "GIF"}, {3, "Screenshots"}, {0, nullptr}};
// The numbers in this table and the three after it go to zlib unchanged, so they have to stay
// within the ranges zlib accepts.
const CV_PossibleValue_t zlib_level_t[] = {
    {0, "No Compression"}, {1, "(Fastest) 1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"},
    {6, "(Optimal) 6"},    {7, "7"},           {8, "8"}, {9, "(Maximum) 9"}, {0, nullptr}};
const CV_PossibleValue_t zlib_mem_level_t[] = {
    {1, "(Min Memory) 1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7"},
    {8, "(Optimal) 8"},    {9, "(Max Memory) 9"}, {0, nullptr}};
const CV_PossibleValue_t zlib_strategy_t[] = {
    {0, "Normal"}, {1, "Filtered"}, {2, "Huffman Only"}, {3, "RLE"}, {4, "Fixed"}, {0, nullptr}};
// The value is the base-2 logarithm of the window in bytes: 9 gives 512 and 15 gives 32768, shown
// as "32k".
const CV_PossibleValue_t zlib_window_bits_t[] = {
    {9, "512"}, {10, "1k"}, {11, "2k"}, {12, "4k"}, {13, "8k"}, {14, "16k"}, {15, "32k"}, {0, nullptr}};
// The value is the number of tics each frame stays on screen. Frames are recorded at most once per
// tic, so showing each for 2 tics plays the movie at half speed, hence "1/2x".
const CV_PossibleValue_t apng_delay_t[] = {{1, "1x"}, {2, "1/2x"}, {3, "1/3x"}, {4, "1/4x"}, {0, nullptr}};

}  // namespace

consvar_t cv_screenshot_option = {"screenshot_option", "Default", CV_SAVE | CV_CALL, screenshot_cons_t,
                                  Screenshot_option_Onchange};
// Read only when screenshot_option is 3 (CUSTOM); while it is empty, OutputFolder uses the current
// directory.
consvar_t cv_screenshot_folder = {"screenshot_folder", "", CV_SAVE};
// Here and below, a number at the end is the table value of the default text, such as 2 for "GIF"
// or 15 for "32k". Change the two together.
consvar_t cv_moviemode = {"moviemode_mode", "GIF", CV_SAVE | CV_CALL, moviemode_cons_t, Moviemode_mode_Onchange, 2};
consvar_t cv_zlib_level = {"png_compress_level", "(Optimal) 6", CV_SAVE, zlib_level_t, nullptr, 6};
consvar_t cv_zlib_memory = {"png_memory_level", "7", CV_SAVE, zlib_mem_level_t, nullptr, 7};
consvar_t cv_zlib_strategy = {"png_strategy", "Normal", CV_SAVE, zlib_strategy_t};
consvar_t cv_zlib_window_bits = {"png_window_size", "32k", CV_SAVE, zlib_window_bits_t, nullptr, 15};
// The settings whose names end in "a" apply to animated PNG: SetupAPNGWriter hands them to libpng,
// and DeflateRows gives the same ones to zlib directly.
consvar_t cv_zlib_levela = {"apng_compress_level", "4", CV_SAVE, zlib_level_t, nullptr, 4};
consvar_t cv_zlib_memorya = {"apng_memory_level", "(Max Memory) 9", CV_SAVE, zlib_mem_level_t, nullptr, 9};
consvar_t cv_zlib_strategya = {"apng_strategy", "RLE", CV_SAVE, zlib_strategy_t, nullptr, 3};
consvar_t cv_zlib_window_bitsa = {"apng_window_size", "32k", CV_SAVE, zlib_window_bits_t, nullptr, 15};
consvar_t cv_apng_delay = {"apng_speed", "1/2x", CV_SAVE, apng_delay_t, nullptr, 2};

// ---- Folder and file names.

namespace {

// The result points into a global or a console variable, so callers use it at once and don't free
// it.
const char *OutputFolder() {
  switch (cv_screenshot_option.value) {
    case 0: return usehome ? qvr2home : qvr2path;
    case 1: return qvr2home;
    case 2: return qvr2path;
    case 3: return (cv_screenshot_folder.string && cv_screenshot_folder.string[0]) ? cv_screenshot_folder.string : ".";
    default: return ".";
  }
}

std::string JoinPath(const char *folder, const char *name) { return std::string(folder) + "/" + name; }

bool NameTaken(const char *folder, const char *name) {
  return FIL_WriteFileOK(JoinPath(folder, name).c_str()) != 0;
}

}  // namespace

const char *Newsnapshotfile(const char *pathname, const char *ext) {
  // Twelve characters and the terminator: the digits sit at 4 to 7, the dot at 8 and the extension
  // at 9 to 11. The extension must therefore have at least three characters, and only the first
  // three are used.
  static char freename[13] = "qvr2XXXX.ext";
  std::memcpy(freename + 9, ext, 3);
  // Fills the digits from the right, padding with zeros: 42 gives "qvr20042". It needs 0 <= n <=
  // 9999, which the range check at the end of the loop ensures.
  auto setnumber = [](INT32 n) {
    for (INT32 k = 7; k >= 4; k--, n /= 10) freename[k] = static_cast<char>('0' + n % 10);
  };
  // Bisect for the first number whose predecessor exists and which does not:
  // the numbers in use are taken to run from 0 without gaps.
  INT32 n = 5000, step = 5000;
  // With 0 to 2 in use, n runs 5000, 2500, 1250, 625, 313, 157, 79, 40, 21, 12, 8, 6, 5, 4, 3. It
  // stops at 3, which is free while 2 is taken.
  for (;;) {
    setnumber(n);
    INT32 dir;
    if (NameTaken(pathname, freename)) {
      dir = 1;
    } else {
      // Number 0 has no predecessor to test, so a free 0 is the answer at once; this also keeps -1
      // away from setnumber.
      if (n == 0) break;
      setnumber(n - 1);
      const bool previous = NameTaken(pathname, freename);
      // Puts n back into the name, since the test of the predecessor overwrote the digits and this
      // buffer is what gets returned.
      setnumber(n);
      if (previous) break;
      dir = -1;
    }
    // The step must not reach 0 or the search would stand still. The halved steps from 5000 add up
    // to only 4995, so the last numbers at either end are reached by single steps.
    step = step / 2 > 0 ? step / 2 : 1;
    n += step * dir;
    // Going up from a taken 9999 gives 10000, which means that no number is left.
    if (n < 0 || n > 9999) return nullptr;
  }
  return freename;
}

// ---- PNG writing.

namespace {

// libpng requires that an error handler doesn't return. The jump lands in the setjmp armed last on
// this png struct, so each function here that writes through libpng arms its own first.
void PNG_error(png_structp png, png_const_charp text) {
  CONS_Alert(CONS_ERROR, "libpng error at %p: %s\n", static_cast<void *>(png), text);
  png_longjmp(png, 1);
}

void PNG_warn(png_structp png, png_const_charp text) {
  CONS_Debug(DBG_SCREENSHOTS, "libpng warning at %p: %s", static_cast<void *>(png), text);
}

void M_PNGhdr(png_structp png, png_infop info, INT32 width, INT32 height, const UINT8 *palette) {
  // A palette selects one index byte per pixel, and no palette selects three RGB bytes. The
  // caller's rows must match that choice.
  if (palette) {
    png_colorp pal = static_cast<png_colorp>(png_malloc(png, 256 * sizeof(png_color)));
    for (INT32 i = 0; i < 256; i++) {
      pal[i].red = palette[3 * i];
      pal[i].green = palette[3 * i + 1];
      pal[i].blue = palette[3 * i + 2];
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, pal, 256);
    png_free(png, pal);  // png_set_PLTE keeps its own copy
    // Palette indices are labels and not magnitudes, so the differences between neighbours that
    // PNG filters produce seldom help compression.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  } else {
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_strategy(png, Z_FILTERED);
  }
}

}  // namespace

// The eleven texts about the game, the player and the build.
struct pngtexts_t {
  char title[64], author[64], description[32], playername[64], mapnum[8], mapname[48], location[40];
  char interface[8], revision[40], builddate[40], buildtime[40];
};

namespace {

// Cuts text that is too long to fit and always terminates it; a null source becomes an empty
// string.
void Copy(char *dst, size_t size, const char *src) {
  std::snprintf(dst, size, "%s", src ? src : "");
}

void FillTexts(pngtexts_t &t, boolean movie) {
  Copy(t.title, sizeof t.title, VIDEO_CAPTION);
  Copy(t.author, sizeof t.author, I_GetUserName());
  Copy(t.description, sizeof t.description, movie ? "QVR2 Movie" : "QVR2 Screenshot");
  Copy(t.playername, sizeof t.playername, cv_playername.string);

  // The header may be null, so it is used only after the check below.
  const mapheader_t *header = P_MapHeaderOf(gamemap);
  if (gamestate == GS_LEVEL) {
    Copy(t.mapnum, sizeof t.mapnum, G_BuildMapName(gamemap));
  } else {
    Copy(t.mapnum, sizeof t.mapnum, "Unknown");
  }
  // A level named "Foo" with act number 2 becomes "Foo ZONE 2". LF_NOZONE drops the middle word,
  // and act number 0 drops the number.
  if (gamestate == GS_LEVEL && header) {
    std::string name = header->levelname;
    if (!(header->levelflags & LF_NOZONE)) name += " ZONE";
    if (header->actnum) name += " " + std::to_string(header->actnum);
    Copy(t.mapname, sizeof t.mapname, name.c_str());
  } else {
    Copy(t.mapname, sizeof t.mapname, "Unknown");
  }
  // The index is checked before the array is touched, and the player may have no object; both
  // cases end as "Unknown" below.
  const mobj_t *mo = (displayplayer >= 0 && displayplayer < MAXPLAYERS) ? players[displayplayer].mo : nullptr;
  if (gamestate == GS_LEVEL && mo) {
    // Shifting by FRACBITS drops the fraction of the fixed-point values, leaving whole units.
    std::snprintf(t.location, sizeof t.location, "X:%d Y:%d Z:%d A:%d", mo->x >> FRACBITS, mo->y >> FRACBITS,
                  mo->z >> FRACBITS, AngleFixed(mo->angle) >> FRACBITS);
  } else {
    Copy(t.location, sizeof t.location, "Unknown");
  }
  Copy(t.interface, sizeof t.interface, "SDL");
  Copy(t.revision, sizeof t.revision, comprevision);
  Copy(t.builddate, sizeof t.builddate, compdate);
  Copy(t.buildtime, sizeof t.buildtime, comptime);
}

void M_PNGText(png_structp png, png_infop info, boolean movie) {
  static pngtexts_t t;  // libpng copies the texts; static keeps the stack small
  FillTexts(t, movie);
  // Values and keys are matched by position, so a new text needs an entry at the same place in
  // both arrays as well as a larger count in the three places that say 11.
  char *values[] = {t.title,     t.author,   t.description, t.playername, t.mapnum,   t.mapname,
                    t.location,  t.interface, t.revision,   t.builddate,  t.buildtime};
  static const char *const keys[] = {"Title",    "Author",    "Description", "Playername", "Mapnum",    "Mapname",
                                     "Location", "Interface", "Revision",    "Build Date", "Build Time"};
  png_text texts[11];
  std::memset(texts, 0, sizeof texts);
  for (INT32 i = 0; i < 11; i++) {
    texts[i].key = const_cast<char *>(keys[i]);
    texts[i].text = values[i];
    texts[i].text_length = std::strlen(values[i]);
    // An empty text is stored plain, as there is nothing to compress.
    texts[i].compression = texts[i].text_length ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
  }
  png_set_text(png, info, texts, 11);
}

void SetCompression(png_structp png, const consvar_t &level, const consvar_t &memory,
                    const consvar_t &strategy, const consvar_t &window) {
  // Has to come before M_PNGhdr: png_set_IHDR checks the size against these limits and raises a
  // libpng error for a larger picture.
  png_set_user_limits(png, MAXMODEWIDTH, MAXMODEHEIGHT);
  png_set_compression_level(png, level.value);
  png_set_compression_mem_level(png, memory.value);
  png_set_compression_strategy(png, strategy.value);
  png_set_compression_window_bits(png, window.value);
}

// Closes the file; false when anything written was lost on the way.
bool CloseChecked(FILE *f) {
  // Flushing first brings out errors, such as a full disk, that were still hidden in the stdio
  // buffer.
  const bool failed = std::fflush(f) != 0 || std::ferror(f) != 0;
  // fclose stands first in the condition so that the file is closed even when an earlier write had
  // failed.
  return std::fclose(f) == 0 && !failed;
}

// The writing itself, apart so that no object with a destructor lives
// across the jump libpng's error handler makes.
bool WritePNG(FILE *f, png_structp png, png_infop info, const UINT8 *data, INT32 width, INT32 height,
              const UINT8 *palette) {
  // setjmp returns 0 when armed and nonzero when PNG_error jumps back, so any libpng error below
  // comes out as false. The caller still owns the file and both structs and releases them.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  SetCompression(png, cv_zlib_level, cv_zlib_memory, cv_zlib_strategy, cv_zlib_window_bits);
  M_PNGhdr(png, info, width, height, palette);
  M_PNGText(png, info, false);
  png_write_info(png, info);
  // The rows must be packed without padding. A width of 320 gives 320 bytes per row with a palette
  // and 960 as RGB, so row 2 starts at byte 640 or 1920.
  const size_t rowbytes = png_get_rowbytes(png, info);
  for (INT32 y = 0; y < height; y++) png_write_row(png, data + static_cast<size_t>(y) * rowbytes);
  png_write_end(png, info);
  return true;
}

}  // namespace

boolean M_SavePNG(const char *filename, const void *data, INT32 width, INT32 height, const UINT8 *palette) {
  FILE *f = std::fopen(filename, "wb");
  if (!f) {
    CONS_Debug(DBG_SCREENSHOTS, "M_SavePNG: Error on opening %s for write\n", filename);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PNG_error, PNG_warn);
  if (!png) {
    CONS_Debug(DBG_SCREENSHOTS, "M_SavePNG: Error on initialize libpng\n");
    std::fclose(f);
    std::remove(filename);
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    CONS_Debug(DBG_SCREENSHOTS, "M_SavePNG: Error on allocate for libpng\n");
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    std::remove(filename);
    return false;
  }
  const bool written = WritePNG(f, png, info, static_cast<const UINT8 *>(data), width, height, palette);
  png_destroy_write_struct(&png, &info);
  // CloseChecked comes first so that the file is closed whether or not the writing succeeded, and
  // before it is removed.
  if (!CloseChecked(f) || !written) {
    std::remove(filename);  // a partial file is no screenshot
    return false;
  }
  return true;
}

namespace {

// The palette lump's 256 RGB colours.
const UINT8 *ScreenPalette() {
  const char *name = GetPalette();
  if (!name || W_CheckNumForName(name) == LUMPERROR) return nullptr;
  return static_cast<const UINT8 *>(W_CacheLumpName(name, ZT_LOCKEDCACHE));
}

}  // namespace

// ---- Animated PNG.

using png_set_acTL_t = png_uint_32 (*)(png_structp, png_infop, png_uint_32, png_uint_32);
using png_write_frame_head_t = void (*)(png_structp, png_infop, png_bytepp, png_uint_32, png_uint_32, png_uint_32,
                                        png_uint_32, png_uint_16, png_uint_16, png_byte, png_byte);
using png_write_frame_tail_t = void (*)(png_structp, png_infop);

namespace {

png_set_acTL_t aPNG_set_acTL = nullptr;
png_write_frame_head_t aPNG_write_frame_head = nullptr;
png_write_frame_tail_t aPNG_write_frame_tail = nullptr;
// Remembers a failed lookup too, so the choice between library functions and own chunks can't
// change in the middle of a movie.
bool apng_looked_up = false;

FILE *apng_FILE = nullptr;
png_structp apng_ptr = nullptr;
png_infop apng_info_ptr = nullptr;
// Counts the frame being written as well: it is raised before the write, so it is 1 during the
// first frame.
png_uint_32 apng_frames = 0;
png_uint_32 apng_sequence = 0;  // our own chunks: the next fcTL/fdAT number
// Taken once when the movie starts, because the size and pixel format in the PNG header hold for
// the entire file. Channels is 1 for palette indices and 3 for RGB.
INT32 apng_width = 0, apng_height = 0, apng_channels = 1;

// The largest value a four-byte PNG integer may have. It stands in the acTL chunk as a placeholder
// until the movie is closed and the real count is known.
constexpr png_uint_32 PNG_UINT_31_MAX_FRAMES = 2147483647;

// The animation functions of a libpng that has them. Without them the
// chunks are written here.
bool LibraryHasAPNG() {
  if (!apng_looked_up) {
    apng_looked_up = true;
    aPNG_set_acTL = reinterpret_cast<png_set_acTL_t>(dlsym(RTLD_DEFAULT, "png_set_acTL"));
    aPNG_write_frame_head = reinterpret_cast<png_write_frame_head_t>(dlsym(RTLD_DEFAULT, "png_write_frame_head"));
    aPNG_write_frame_tail = reinterpret_cast<png_write_frame_tail_t>(dlsym(RTLD_DEFAULT, "png_write_frame_tail"));
  }
  // All three are needed; if one is missing, none is used.
  return aPNG_set_acTL && aPNG_write_frame_head && aPNG_write_frame_tail;
}

// PNG stores integers with the high byte first: 320 becomes 00 00 01 40.
void PutBE32(UINT8 *p, png_uint_32 v) {
  p[0] = static_cast<UINT8>(v >> 24);
  p[1] = static_cast<UINT8>(v >> 16);
  p[2] = static_cast<UINT8>(v >> 8);
  p[3] = static_cast<UINT8>(v);
}

void ActlData(UINT8 *data, png_uint_32 frames) {
  PutBE32(data, frames);
  PutBE32(data + 4, 0);  // plays: endless
}

void WriteAnimationControl(png_uint_32 frames) {
  if (LibraryHasAPNG()) {
    aPNG_set_acTL(apng_ptr, apng_info_ptr, frames, 0);
    return;
  }
  UINT8 data[8];
  ActlData(data, frames);
  // libpng adds the length, type and checksum around the 8 bytes, which makes 20 bytes in the
  // file.
  png_write_chunk(apng_ptr, reinterpret_cast<png_const_bytep>("acTL"), data, sizeof data);
}

// The rows as PNG image data: each row behind a "none" filter byte, deflated
// with the animated-PNG compression settings. Empty on failure.
std::vector<UINT8> DeflateRows(const UINT8 *const *rows) {
  // With 320 by 200 palette pixels, a row is 320 bytes plus its filter byte, so the raw data comes
  // to 321 * 200 = 64200 bytes.
  const size_t rowbytes = static_cast<size_t>(apng_width) * static_cast<size_t>(apng_channels);
  std::vector<UINT8> raw;
  raw.reserve((rowbytes + 1) * static_cast<size_t>(apng_height));
  for (INT32 y = 0; y < apng_height; y++) {
    raw.push_back(0);
    raw.insert(raw.end(), rows[y], rows[y] + rowbytes);
  }
  // Zeroed so that zlib finds null allocator pointers and uses its own defaults.
  z_stream zs{};
  if (deflateInit2(&zs, cv_zlib_levela.value, Z_DEFLATED, cv_zlib_window_bitsa.value, cv_zlib_memorya.value,
                   cv_zlib_strategya.value) != Z_OK)
    return {};
  // deflateBound gives the largest size the result can have, so one deflate call with Z_FINISH is
  // enough and no output loop is needed.
  std::vector<UINT8> out(deflateBound(&zs, static_cast<uLong>(raw.size())));
  zs.next_in = raw.data();
  zs.avail_in = static_cast<uInt>(raw.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&zs, Z_FINISH);
  // Cuts the buffer from the upper bound to the bytes actually produced.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  // Tested only after deflateEnd, so zlib's state is released on failure as well.
  if (result != Z_STREAM_END) return {};
  return out;
}

bool WriteOwnFrame(const UINT8 *const *rows) {
  UINT8 fctl[26];
  // fcTL and fdAT chunks share one running number, while IDAT has none. Frame 1 uses 0 for its
  // fcTL, frame 2 uses 1 and 2, and frame 3 uses 3 and 4.
  PutBE32(fctl, apng_sequence++);
  PutBE32(fctl + 4, static_cast<png_uint_32>(apng_width));
  PutBE32(fctl + 8, static_cast<png_uint_32>(apng_height));
  // The x and y offsets are 0, as each frame covers the whole picture.
  PutBE32(fctl + 12, 0);
  PutBE32(fctl + 16, 0);
  // The delay is a fraction of a second, the setting over TICRATE. Both parts are 16 bits wide,
  // and the denominator is written in its low byte alone, so TICRATE must stay below 256.
  const UINT16 delay = static_cast<UINT16>(cv_apng_delay.value);
  fctl[20] = static_cast<UINT8>(delay >> 8);
  fctl[21] = static_cast<UINT8>(delay);
  fctl[22] = 0;
  fctl[23] = TICRATE;
  fctl[24] = 1;  // dispose to background
  fctl[25] = 0;  // blend: source
  png_write_chunk(apng_ptr, reinterpret_cast<png_const_bytep>("fcTL"), fctl, sizeof fctl);

  const std::vector<UINT8> image = DeflateRows(rows);
  if (image.empty()) return false;
  if (apng_frames == 1) {
    // The first frame is the default image as well.
    png_write_chunk(apng_ptr, reinterpret_cast<png_const_bytep>("IDAT"), image.data(), image.size());
  } else {
    // An fdAT chunk is its sequence number followed by the same kind of data an IDAT holds.
    std::vector<UINT8> fdat(4 + image.size());
    PutBE32(fdat.data(), apng_sequence++);
    std::memcpy(fdat.data() + 4, image.data(), image.size());
    png_write_chunk(apng_ptr, reinterpret_cast<png_const_bytep>("fdAT"), fdat.data(), fdat.size());
  }
  return true;
}

bool SetupAPNGWriter(const UINT8 *palette) {
  if (setjmp(png_jmpbuf(apng_ptr))) return false;
  png_init_io(apng_ptr, apng_FILE);
  SetCompression(apng_ptr, cv_zlib_levela, cv_zlib_memorya, cv_zlib_strategya, cv_zlib_window_bitsa);
  M_PNGhdr(apng_ptr, apng_info_ptr, apng_width, apng_height, palette);
  M_PNGText(apng_ptr, apng_info_ptr, true);
  // The library writes acTL as part of png_write_info, so it must be told beforehand. Our own
  // chunk follows after that call, behind the header and texts and still ahead of the first
  // frame's IDAT, as the format demands.
  if (LibraryHasAPNG()) aPNG_set_acTL(apng_ptr, apng_info_ptr, PNG_UINT_31_MAX_FRAMES, 0);
  png_write_info(apng_ptr, apng_info_ptr);
  if (!LibraryHasAPNG()) WriteAnimationControl(PNG_UINT_31_MAX_FRAMES);
  return true;
}

// Copes with a half-built writer, whichever of the struct, info and file exist. A null filename
// keeps the file on disk, as AbandonAPNG does; the failures in M_SetupaPNG pass the name to delete
// it.
void DropAPNG(const char *filename) {
  if (apng_ptr) png_destroy_write_struct(&apng_ptr, apng_info_ptr ? &apng_info_ptr : nullptr);
  apng_ptr = nullptr;
  apng_info_ptr = nullptr;
  if (apng_FILE) std::fclose(apng_FILE);
  apng_FILE = nullptr;
  if (filename) std::remove(filename);
}

boolean M_SetupaPNG(const char *filename, const UINT8 *palette) {
  // Opened for reading too, because RewriteAnimationControl searches the finished file for its
  // acTL chunk.
  apng_FILE = std::fopen(filename, "wb+");
  if (!apng_FILE) {
    CONS_Debug(DBG_SCREENSHOTS, "M_StartMovie: Error on opening %s for write\n", filename);
    return false;
  }
  apng_ptr = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PNG_error, PNG_warn);
  if (!apng_ptr) {
    CONS_Debug(DBG_SCREENSHOTS, "M_StartMovie: Error on initialize libpng\n");
    DropAPNG(filename);
    return false;
  }
  apng_info_ptr = png_create_info_struct(apng_ptr);
  if (!apng_info_ptr) {
    CONS_Debug(DBG_SCREENSHOTS, "M_StartMovie: Error on allocate for libpng\n");
    DropAPNG(filename);
    return false;
  }
  apng_width = vid.width;
  apng_height = vid.height;
  apng_channels = palette ? 1 : 3;
  apng_frames = 0;
  apng_sequence = 0;
  if (!SetupAPNGWriter(palette)) {
    DropAPNG(filename);
    return false;
  }
  return true;
}

bool WriteFrame(const UINT8 *const *rows) {
  // Armed again for each frame: the setjmp in SetupAPNGWriter belongs to a call that has returned,
  // and jumping there would be undefined.
  if (setjmp(png_jmpbuf(apng_ptr))) return false;
  if (LibraryHasAPNG()) {
    aPNG_set_acTL(apng_ptr, apng_info_ptr, apng_frames, 0);
    aPNG_write_frame_head(apng_ptr, apng_info_ptr, const_cast<png_bytepp>(rows), static_cast<png_uint_32>(apng_width),
                          static_cast<png_uint_32>(apng_height), 0, 0, static_cast<png_uint_16>(cv_apng_delay.value),
                          TICRATE, 1, 0);
    png_write_image(apng_ptr, const_cast<png_bytepp>(rows));
    aPNG_write_frame_tail(apng_ptr, apng_info_ptr);
    return true;
  }
  return WriteOwnFrame(rows);
}

// Stops a movie whose file can no longer be written.
void AbandonAPNG() {
  CONS_Alert(CONS_ERROR, "Couldn't write to the aPNG movie; recording stopped\n");
  DropAPNG(nullptr);
  apng_frames = 0;
  moviemode = MM_OFF;
}

void M_SaveAPNGFrame() {
  if (!apng_FILE) {
    moviemode = MM_OFF;
    return;
  }
  UINT8 *frame = nullptr;
  // Set only for the hardware renderer, whose copy is freed here. In software mode it stays null,
  // which free ignores, and the shared buffer screens[2] is left alone.
  UINT8 *glcopy = nullptr;
  if (rendermode == render_soft) {
    frame = screens[2];
    if (frame) I_ReadScreen(frame);
  } else {
    frame = glcopy = HWR_GetScreenshot();
  }
  if (!frame) return;  // no copy of the frame to be had: skip it

  // libpng and DeflateRows take an array of row pointers; these point into the one frame buffer,
  // so it must outlive the write.
  std::vector<const UINT8 *> rows(static_cast<size_t>(apng_height));
  const size_t pitch = static_cast<size_t>(apng_width) * static_cast<size_t>(apng_channels);
  for (INT32 y = 0; y < apng_height; y++) rows[static_cast<size_t>(y)] = frame + static_cast<size_t>(y) * pitch;

  // Raised before the write, because WriteOwnFrame recognises the first frame by a count of 1.
  apng_frames++;
  const bool written = WriteFrame(rows.data()) && std::ferror(apng_FILE) == 0;
  std::free(glcopy);
  if (!written) {
    AbandonAPNG();
    return;
  }
  // The acTL count can't go higher, so the movie is closed normally and keeps its frames.
  if (apng_frames == PNG_UINT_31_MAX_FRAMES) {
    CONS_Alert(CONS_NOTICE, "Max movie size reached\n");
    M_StopMovie();
  }
}

// Finds the acTL chunk from the file's start and writes it again with the
// final frame count.
bool RewriteAnimationControl() {
  if (setjmp(png_jmpbuf(apng_ptr))) return false;
  UINT8 data[8];
  ActlData(data, apng_frames);
  if (LibraryHasAPNG()) aPNG_set_acTL(apng_ptr, apng_info_ptr, apng_frames, 0);
  // The stream turns from writing to reading here, and C requires a flush or a seek between the
  // two. The seeks in the loop serve the same purpose.
  std::fflush(apng_FILE);
  const long end = std::ftell(apng_FILE);
  for (long pos = 0; pos + 12 < end; pos++) {
    UINT8 head[8];
    if (std::fseek(apng_FILE, pos, SEEK_SET) != 0 || std::fread(head, 1, 8, apng_FILE) != 8) return false;
    // A chunk starts with four length bytes and then its type, so a match at head + 4 means that
    // the chunk begins at pos.
    if (std::memcmp(head + 4, "acTL", 4) != 0) continue;
    std::fseek(apng_FILE, pos, SEEK_SET);
    // Overwrites in place: the data is 8 bytes again, so the chunk keeps its 20 bytes and nothing
    // behind it moves. libpng also writes a checksum that fits the new count.
    png_write_chunk(apng_ptr, reinterpret_cast<png_const_bytep>("acTL"), data, sizeof data);
    std::fflush(apng_FILE);
    break;
  }
  // Back to the end, or the closing chunk would overwrite what follows acTL.
  std::fseek(apng_FILE, end, SEEK_SET);
  // png_write_end raises an error when libpng itself has written no image data, which is the case
  // with our own chunks, so IEND is written directly there.
  if (LibraryHasAPNG())
    png_write_end(apng_ptr, apng_info_ptr);
  else
    png_write_chunk(apng_ptr, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  return true;
}

// False only when no movie file is open. A failed finish is reported on the console but still
// returns true, so that M_StopMovie goes on to turn the movie mode off.
boolean M_CloseAPNG() {
  if (!apng_FILE) return false;
  bool ok = true;
  if (apng_frames) ok = RewriteAnimationControl();
  png_destroy_write_struct(&apng_ptr, &apng_info_ptr);
  apng_ptr = nullptr;
  apng_info_ptr = nullptr;
  if (!CloseChecked(apng_FILE)) ok = false;
  apng_FILE = nullptr;
  if (!ok) CONS_Alert(CONS_ERROR, "Couldn't finish writing the aPNG movie\n");
  CONS_Printf("aPNG closed; wrote %u frames\n", static_cast<unsigned>(apng_frames));
  apng_frames = 0;
  return true;
}

}  // namespace

// ---- Screenshots.

void M_ScreenShot() { takescreenshot = 1; }

void M_DoScreenShot() {
  // Cleared first, so a request that fails is not tried again on the next frame.
  takescreenshot = 0;
  const char *folder = OutputFolder();
  if (rendermode == render_none) {
    CONS_Printf("Can't take a screenshot without a render system\n");
    return;
  }
  const char *freename = Newsnapshotfile(folder, "png");
  boolean ok = false;
  if (freename) {
    const std::string path = JoinPath(folder, freename);
    if (rendermode == render_soft) {
      const UINT8 *palette = ScreenPalette();
      if (screens[2] && palette) {
        I_ReadScreen(screens[2]);
        ok = M_SavePNG(path.c_str(), screens[2], vid.width, vid.height, palette);
      }
    } else {
      ok = HWR_Screenshot(path.c_str());
    }
    if (ok) {
      // Silent during a screenshot series, which would otherwise print a line for each picture.
      if (moviemode != MM_SCREENSHOT) CONS_Printf("screen shot %s saved in %s\n", freename, folder);
      return;
    }
    CONS_Printf("Couldn't create screen shot %s in %s\n", freename, folder);
  } else {
    CONS_Printf("Couldn't create screen shot (all 10000 slots used!) in %s\n", folder);
  }
  // Reached only after a failure: a series ends at the first picture it can't save.
  if (moviemode == MM_SCREENSHOT) M_StopMovie();
}

// ---- Movies.

namespace {

void StartGIF(const char *folder) {
  // GIF movies are numbered apart from PNG files, because the extension is part of the name being
  // tested.
  const char *freename = Newsnapshotfile(folder, "gif");
  if (!freename) {
    CONS_Alert(CONS_ERROR, "Couldn't create GIF: no slots open in %s\n", folder);
    return;
  }
  if (!GIF_open(JoinPath(folder, freename).c_str())) {
    CONS_Alert(CONS_ERROR, "Couldn't create GIF: error creating %s in %s\n", freename, folder);
    return;
  }
  moviemode = MM_GIF;
}

void StartAPNG(const char *folder) {
  // Animated PNGs and screenshots share the extension and the folder, and so one series of
  // numbers.
  const char *freename = Newsnapshotfile(folder, "png");
  if (!freename) {
    CONS_Alert(CONS_ERROR, "Couldn't create aPNG: no slots open in %s\n", folder);
    return;
  }
  const UINT8 *palette = nullptr;
  if (rendermode == render_soft) {
    palette = ScreenPalette();
    // A missing palette must stop here: M_SetupaPNG takes null to mean RGB rows, but the software
    // screen holds palette indices.
    if (!palette || !screens[2]) {
      CONS_Alert(CONS_ERROR, "Couldn't create aPNG: error creating %s in %s\n", freename, folder);
      return;
    }
  }
  if (!M_SetupaPNG(JoinPath(folder, freename).c_str(), palette)) {
    CONS_Alert(CONS_ERROR, "Couldn't create aPNG: error creating %s in %s\n", freename, folder);
    return;
  }
  moviemode = MM_APNG;
}

}  // namespace

void M_StartMovie() {
  if (moviemode) return;
  const char *folder = OutputFolder();
  if (rendermode == render_none) {
    CONS_Printf("Can't make a movie without a render system\n");
    return;
  }
  switch (cv_moviemode.value) {
    case MM_GIF:
      // GIF_open works only in software mode, so the other renderers get an animated PNG instead.
      if (rendermode == render_soft)
        StartGIF(folder);
      else
        StartAPNG(folder);
      break;
    case MM_SCREENSHOT: moviemode = MM_SCREENSHOT; break;
    case MM_APNG: StartAPNG(folder); break;
    default: break;
  }
  static const char *const names[] = {"", "aPNG", "GIF", "screenshots"};
  // A failed start has left moviemode at MM_OFF and printed its own message. The index is the mode
  // really started, so a GIF request that became an animated PNG is announced as "aPNG".
  if (moviemode) CONS_Printf("Movie mode enabled (%s).\n", names[moviemode]);
}

void M_SaveFrame() {
  static tic_t oldtic = 0;
  const tic_t now = I_GetTime();
  // Several frames can be drawn within one tic, and only the first is recorded. This keeps the
  // movie's speed independent of the drawing rate.
  if (now == oldtic) return;
  oldtic = now;
  switch (moviemode) {
    case MM_GIF: GIF_frame(); break;
    // Only asks for the picture; M_DoScreenShot takes it and ends the series if it can't be saved.
    case MM_SCREENSHOT: takescreenshot = 1; break;
    case MM_APNG: M_SaveAPNGFrame(); break;
    default: break;
  }
}

void M_StopMovie() {
  switch (moviemode) {
    case MM_GIF:
      if (!GIF_close()) return;
      break;
    case MM_APNG:
      if (!M_CloseAPNG()) return;
      break;
    case MM_SCREENSHOT: break;
    // With no movie running there is nothing to close and no message to print.
    default: return;
  }
  moviemode = MM_OFF;
  CONS_Printf("Movie mode disabled.\n");
}

boolean M_ScreenshotResponder(event_t *ev) {
  if (dedicated || ev->type != ev_keydown) return false;
  if (ev->data1 == KEY_F8) {
    M_ScreenShot();
    return true;
  }
  if (ev->data1 == KEY_F9) {
    // One key does both: it stops a running movie of any kind, or else starts one.
    if (moviemode)
      M_StopMovie();
    else
      M_StartMovie();
    return true;
  }
  return false;
}
