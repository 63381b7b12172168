// The console's text ring, its output functions, its size and its tic.
//
// Printed text is laid into a ring of fixed-width lines. Each stored line is
// the visible width plus 11 spare bytes, which hold the colour codes (bytes
// 0x80..0x87) that take no screen cell. Words wrap to the visible width; a
// word wider than a line is split.
#include "console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "command.h"
#include "cvar.h"
#include "d_main.h"
#include "d_net.h"
#include "hu_stuff.h"
#include "i_system.h"
#include "i_video.h"
#include "m_menu.h"
#include "r_draw.h"
#include "s_sound.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// ---------------------------------------------------------------------------
// State

boolean con_started = false;
boolean con_startup = false;
boolean con_forcepic = true;
boolean con_recalc = false;
boolean con_hudupdate = false;
boolean consoleready = false;
boolean consoletoggle = false;
INT32 con_curlines = 0;
INT32 con_destlines = 0;
INT32 con_clipviewtop = -1;
INT32 con_clearlines = 0;
INT32 con_scalefactor = 1;
INT32 con_tick = 0;

char con_buffer[CON_BUFFERSIZE];
UINT32 con_width = 0;
UINT32 con_totallines = 0;
UINT32 con_cy = 0;
UINT32 con_cx = 0;
UINT32 con_scrollup = 0;
namespace {

char *con_line = con_buffer;
// Colour bytes written on the current line: the visible column is
// con_cx - con_colorbytes.
UINT32 con_colorbytes = 0;

}  // namespace

INT32 con_hudlines = 5;
INT32 con_hudtime[MAXHUDLINES];

UINT8 *purplemap, *yellowmap, *lgreenmap, *bluemap, *redmap, *graymap, *orangemap;
UINT8 *cwhitemap, *corangemap, *cbluemap, *cgreenmap, *cgraymap, *credmap;

namespace {

constexpr size_t PRINTBUFSIZE = 8192;

// ---------------------------------------------------------------------------
// Console variables

CV_PossibleValue_t unsigned_cons_t[] = {{0, "MIN"}, {999999999, "MAX"}, {0, nullptr}};
CV_PossibleValue_t speed_cons_t[] = {{0, "MIN"}, {64, "MAX"}, {0, nullptr}};
CV_PossibleValue_t backpic_cons_t[] = {{0, "translucent"}, {1, "picture"}, {0, nullptr}};
CV_PossibleValue_t backcolor_cons_t[] = {{0, "White"}, {1, "Orange"}, {2, "Blue"},
                                         {3, "Green"}, {4, "Gray"},   {5, "Red"},
                                         {0, nullptr}};

void CONS_hudlines_Change();

}  // namespace

consvar_t cons_msgtimeout = {"con_hudtime", "5", CV_SAVE, unsigned_cons_t};
consvar_t cons_hudlines = {"con_hudlines", "5", CV_CALL | CV_SAVE, unsigned_cons_t,
                           CONS_hudlines_Change};
consvar_t cons_speed = {"con_speed", "8", CV_SAVE, speed_cons_t};
consvar_t cons_height = {"con_height", "50", CV_SAVE, unsigned_cons_t};
consvar_t cons_backpic = {"con_backpic", "translucent", CV_SAVE, backpic_cons_t};
consvar_t cons_backcolor = {"con_backcolor", "3", CV_SAVE, backcolor_cons_t};

namespace {

void CONS_hudlines_Change() {
  // Stop the lines shown so far; the slots are laid out anew.
  for (INT32 i = 0; i < con_hudlines; i++) con_hudtime[i] = 0;
  // The value is kept in range; the text stays as typed.
  cons_hudlines.value = std::clamp(cons_hudlines.value, 1, MAXHUDLINES);
  con_hudlines = cons_hudlines.value;
  CONS_Printf("Number of console HUD lines is now %d\n", con_hudlines);
}

// ---------------------------------------------------------------------------
// The text ring

char *LineStorage(UINT32 line) {
  return &con_buffer[(line % con_totallines) * con_width];
}

UINT32 VisibleWidth() { return con_width > CON_COLORSPARE ? con_width - CON_COLORSPARE : 1; }

UINT32 VisibleColumn() { return con_cx - con_colorbytes; }

void CON_Linefeed() {
  // The finished line starts its time over the game.
  INT64 showtics = static_cast<INT64>(cons_msgtimeout.value) * TICRATE;
  con_hudtime[con_cy % con_hudlines] =
      static_cast<INT32>(std::clamp<INT64>(showtics, 0, INT32_MAX));

  con_cx = 0;
  con_colorbytes = 0;
  con_cy++;
  con_line = LineStorage(con_cy);
  std::memset(con_line, ' ', con_width);
  con_hudupdate = true;
}

// Stores one byte in the current line. A line whose spare room is used up by
// colour codes continues on the next line rather than running into it.
void PutByte(char c) {
  if (con_cx >= con_width) CON_Linefeed();
  con_line[con_cx++] = c;
}

void PutColor(char c) {
  PutByte(c);
  con_colorbytes++;
}

boolean IsColorByte(char c) { return (static_cast<UINT8>(c) & 0x80) != 0; }
boolean IsWordByte(char c) {
  UINT8 b = static_cast<UINT8>(c);
  return b >= 0x21 && b <= 0x7F;
}

// Lays a message into the ring.
void CON_Print(const char *msg) {
  if (!msg || con_width == 0) return;

  char first = msg[0];
  if (first == '\3' || first == '\4') {
    S_StartSound(nullptr, sfx_radio);
    if (first == '\4') first = COLOR_YELLOW;  // a radio message shows in yellow
  }

  // Every message starts in white unless it starts with its own colour.
  if (!IsColorByte(first)) PutColor(COLOR_WHITE);

  const UINT32 w = VisibleWidth();
  for (const char *p = msg; *p;) {
    char c = (p == msg) ? first : *p;

    if (IsColorByte(c)) {
      PutColor(c);
      p++;
      continue;
    }
    if (c == '\r') {
      // Back to the start of the current line, which is blanked again.
      con_cy--;
      CON_Linefeed();
      p++;
      continue;
    }
    if (c == '\n') {
      CON_Linefeed();
      p++;
      continue;
    }
    if (c == ' ') {
      PutByte(' ');
      if (VisibleColumn() >= w) CON_Linefeed();
      p++;
      continue;
    }
    if (c == '\t') {
      // At least one blank, then up to the next multiple of 4 (never past
      // the visible width).
      do {
        PutByte(' ');
      } while (VisibleColumn() % 4 != 0 && VisibleColumn() < w);
      if (VisibleColumn() >= w) CON_Linefeed();
      p++;
      continue;
    }
    if (!IsWordByte(c)) {
      p++;
      continue;
    }

    // A word: a run of printable bytes, at most one line wide.
    UINT32 len = 0;
    while (len < w && IsWordByte(p[len])) len++;
    if (VisibleColumn() + len > w) CON_Linefeed();
    for (UINT32 i = 0; i < len; i++) PutByte(p[i]);
    p += len;
  }
}

// ---------------------------------------------------------------------------
// Output

// Formats into a fixed buffer, cutting at its size. A nested call (printing
// from inside a print, e.g. from the sound or drawing code) gets a buffer of
// its own so the outer message is not overwritten while it is being laid out.
void FormatInto(char *buf, size_t size, const char *fmt, va_list ap) {
  int n = std::vsnprintf(buf, size, fmt, ap);
  if (n < 0) buf[0] = '\0';
}

char *OwnedBuffer(char *&buf) {
  if (!buf) {
    buf = static_cast<char *>(std::malloc(PRINTBUFSIZE));
    if (!buf) I_Error("CONS: out of memory for the print buffer");
  }
  return buf;
}

INT32 printdepth = 0;

void PrintText(char *txt) {
  if (debugfile) {
    std::fputs(txt, debugfile);
    std::fflush(debugfile);
  }
  if (con_started) CON_Print(txt);
  CON_LogMessage(txt);
  con_scrollup = 0;
}

}  // namespace

void CONS_Printf(const char *fmt, ...) {
  static char *printbuf = nullptr;
  char nestedbuf[PRINTBUFSIZE];
  char *txt = printdepth == 0 ? OwnedBuffer(printbuf) : nestedbuf;

  va_list ap;
  va_start(ap, fmt);
  FormatInto(txt, PRINTBUFSIZE, fmt, ap);
  va_end(ap);

  printdepth++;
  PrintText(txt);
  // In start-up mode messages appear at once; a print made while drawing
  // must not start another draw.
  if (con_startup && printdepth == 1) {
    CON_Drawer();
    I_FinishUpdate();
  }
  printdepth--;
}

void CONS_Alert(alerttype_t level, const char *fmt, ...) {
  static char *alertbuf = nullptr;
  char nestedbuf[PRINTBUFSIZE];
  static INT32 alertdepth = 0;
  char *txt = alertdepth == 0 ? OwnedBuffer(alertbuf) : nestedbuf;

  va_list ap;
  va_start(ap, fmt);
  FormatInto(txt, PRINTBUFSIZE, fmt, ap);
  va_end(ap);

  alertdepth++;
  switch (static_cast<UINT32>(level)) {
    case CONS_NOTICE: CONS_Printf("\x83%s\x80 ", "NOTICE:"); break;
    case CONS_WARNING: CONS_Printf("\x82%s\x80 ", "WARNING:"); break;
    case CONS_ERROR: CONS_Printf("\x85%s\x80 ", "ERROR:"); break;
    default: break;
  }
  CONS_Printf("%s", txt);
  alertdepth--;
}

void CONS_Debug(INT32 debugflags, const char *fmt, ...) {
  if ((debugflags & cv_debug) != debugflags) return;

  static char *debugbuf = nullptr;
  char nestedbuf[PRINTBUFSIZE];
  static INT32 debugdepth = 0;
  char *txt = debugdepth == 0 ? OwnedBuffer(debugbuf) : nestedbuf;

  va_list ap;
  va_start(ap, fmt);
  FormatInto(txt, PRINTBUFSIZE, fmt, ap);
  va_end(ap);

  debugdepth++;
  CONS_Printf("%s", txt);
  debugdepth--;
}

namespace {

// A key can only be waited for where events can arrive: not on a dedicated
// server and not before a video window exists (the keys come from it).
boolean CanWaitForKey() { return !dedicated && graphics_started; }

}  // namespace

void CONS_Error(const char *msg) {
  CONS_Printf("\x82%s", msg);
  CONS_Printf("Press ENTER to continue\n");
  if (!CanWaitForKey()) return;
  while (I_GetKey() != 13) I_OsPolling();
}

void CON_LogMessage(const char *msg) {
  // Only line feeds and printable ASCII reach the log; colour codes and other
  // control bytes are dropped.
  static constexpr size_t CHUNK = 8190;
  char txt[PRINTBUFSIZE];
  size_t len = 0;
  for (const char *p = msg; p && *p; p++) {
    UINT8 b = static_cast<UINT8>(*p);
    if (b != '\n' && (b < 0x20 || b > 0x7F)) continue;
    txt[len++] = *p;
    if (len == CHUNK) {
      txt[len] = '\0';
      I_OutputMsg("%s", txt);
      len = 0;
    }
  }
  txt[len] = '\0';
  I_OutputMsg("%s", txt);
}

// ---------------------------------------------------------------------------
// Size

namespace {

INT32 ScaleFactorFor(INT32 textsize) {
  INT32 factor;
  switch (textsize) {
    case V_SMALLSCALEPATCH: factor = vid.smalldupx; break;
    case V_MEDSCALEPATCH: factor = vid.meddupx; break;
    case V_NOSCALEPATCH: factor = 1; break;
    default: factor = vid.dupx; break;
  }
  return factor > 0 ? factor : 1;  // no video mode yet: draw at scale 1
}

// Re-prints the finished lines of an old ring (oldest first) into the new
// layout. The unfinished current line is not carried over.
void ReprintOldText(const std::vector<char> &old, UINT32 oldwidth, UINT32 oldtotal,
                    UINT32 oldcy) {
  std::vector<char> line(oldwidth + 2);
  for (UINT32 i = oldcy + 1; i < oldcy + oldtotal; i++) {
    const char *src = &old[(i % oldtotal) * oldwidth];
    if (src[0] == '\0') continue;  // cleared by cls
    std::memcpy(line.data(), src, oldwidth);
    // A line written after cls ends in zero bytes rather than blanks.
    UINT32 len = static_cast<UINT32>(strnlen(line.data(), oldwidth));
    while (len > 1 && line[len - 1] == ' ') len--;
    if (len == 0) len = 1;
    line[len] = '\n';
    line[len + 1] = '\0';
    CON_Print(line.data());
  }
}

}  // namespace

void CON_RecalcSize() {
  con_scalefactor = ScaleFactorFor(cv_constextsize.value);
  con_recalc = false;

  INT32 newwidth = dedicated ? 1 : (vid.width / 8) / con_scalefactor - 2;
  // A screen too narrow for any text gets the standard 38 columns.
  if (newwidth <= 0) newwidth = 38;

  if (con_curlines == vid.height) con_destlines = vid.height;

  if (con_width != 0 && static_cast<UINT32>(newwidth) == con_width - CON_COLORSPARE) return;

  std::vector<char> old(con_buffer, con_buffer + CON_BUFFERSIZE);
  const UINT32 oldwidth = con_width, oldtotal = con_totallines, oldcy = con_cy;

  con_width = static_cast<UINT32>(newwidth) + CON_COLORSPARE;
  con_totallines = CON_BUFFERSIZE / con_width;
  std::memset(con_buffer, ' ', CON_BUFFERSIZE);
  con_cx = 0;
  con_colorbytes = 0;
  con_scrollup = 0;
  con_cy = con_totallines - 1;
  con_line = LineStorage(con_cy);

  if (oldwidth != 0) ReprintOldText(old, oldwidth, oldtotal, oldcy);
}

// ---------------------------------------------------------------------------
// Colour maps

namespace {

void BuildTextMap(UINT8 *&map, UINT8 light, UINT8 dark) {
  map = static_cast<UINT8 *>(Z_Malloc(256, ZT_STATIC, nullptr));
  for (int i = 0; i < 256; i++) map[i] = static_cast<UINT8>(i);
  // The font's glyphs are drawn in palette indices 3 and 9.
  map[3] = light;
  map[9] = dark;
}

// Fills the six background tint maps from a palette of 256 RGB triples: each
// colour goes to the shade of the tint that matches its brightness.
void BuildBackMaps(const UINT8 *palette) {
  struct Tint {
    UINT8 *map;
    int base;
  };
  const Tint tints[] = {{cwhitemap, 15},  {corangemap, 95}, {cbluemap, 239},
                        {cgreenmap, 175}, {cgraymap, 31},   {credmap, 143}};
  for (int i = 0; i < 256; i++) {
    const UINT8 *rgb = &palette[i * 3];
    int k = (rgb[0] + rgb[1] + rgb[2]) >> 6;
    for (const Tint &t : tints) t.map[i] = static_cast<UINT8>(t.base - k);
  }
}

// Rebuilds the background maps from a palette lump; a missing or short lump
// leaves them as they are.
void BackMapsFromLump(const char *lumpname) {
  lumpnum_t lump = W_CheckNumForName(lumpname);
  if (lump < 0 || W_LumpLength(lump) < 768) return;
  const UINT8 *pal = static_cast<const UINT8 *>(W_CacheLumpNum(lump, ZT_LOCKEDCACHE));
  if (!pal) return;
  BuildBackMaps(pal);
}

}  // namespace

void CON_ReSetupBackColormap(UINT16 num) {
  if (!cwhitemap) return;  // before CON_Init
  BackMapsFromLump(R_GetPalname(num));
}

namespace {

void AllocColorMaps() {
  for (UINT8 **map : {&cwhitemap, &corangemap, &cbluemap, &cgreenmap, &cgraymap, &credmap})
    *map = static_cast<UINT8 *>(Z_Calloc(256, ZT_STATIC, nullptr));
  BackMapsFromLump("PLAYPAL");

  BuildTextMap(purplemap, 195, 198);
  BuildTextMap(yellowmap, 103, 115);
  BuildTextMap(lgreenmap, 162, 170);
  BuildTextMap(bluemap, 228, 238);
  BuildTextMap(redmap, 124, 127);
  BuildTextMap(graymap, 10, 15);
  BuildTextMap(orangemap, 85, 90);
}

// ---------------------------------------------------------------------------
// Commands

void CONS_Clear_f() {
  if (con_width == 0) return;
  std::memset(con_buffer, 0, CON_BUFFERSIZE);
  con_cx = 0;
  con_colorbytes = 0;
  con_scrollup = 0;
  con_cy = con_totallines - 1;
  con_line = LineStorage(con_cy);
}

void CONS_English_f() {
  shiftxform = english_shiftxform;
  CONS_Printf("%s keymap.\n", "English");
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up, opening and closing

void CON_Init() {
  for (char *&binding : bindtable) binding = nullptr;

  std::memset(con_buffer, 0, CON_BUFFERSIZE);
  con_width = 0;
  CON_RecalcSize();

  if (!purplemap) AllocColorMaps();
  con_clipviewtop = -1;

  con_hudlines = std::atoi(cons_hudlines.defaultvalue);
  for (auto &line : inputlines) {
    std::memset(line, 0, sizeof line);
    line[0] = '>';
  }
  inputline = 0;
  inputhist = 0;
  input_cx = 1;

  COM_AddCommand("cls", CONS_Clear_f);
  COM_AddCommand("english", CONS_English_f);
  con_curlines = con_destlines = vid.height;

  con_started = true;
  if (dedicated) {
    con_startup = false;
    consoletoggle = true;  // the first tic closes it
    return;
  }
  con_startup = true;
  consoletoggle = false;
  CV_RegisterVar(&cons_msgtimeout);
  CV_RegisterVar(&cons_hudlines);
  CV_RegisterVar(&cons_speed);
  CV_RegisterVar(&cons_height);
  CV_RegisterVar(&cons_backpic);
  CV_RegisterVar(&cons_backcolor);
  COM_AddCommand("bind", CONS_Bind_f);
}

boolean CON_Ready() { return consoleready; }

void CON_ClearHUD() {
  for (INT32 i = 0; i < con_hudlines; i++) con_hudtime[i] = 0;
}

void CON_ToggleOff() {
  if (!con_destlines) return;
  con_destlines = 0;
  con_curlines = 0;
  CON_ClearHUD();
  con_forcepic = false;
  con_clipviewtop = -1;
}

namespace {

INT32 MinimumHeight() { return 20 * con_scalefactor; }

void CloseConsole() {
  con_destlines = 0;
  CON_ClearHUD();
}

void OpenConsole() {
  INT64 lines = static_cast<INT64>(cons_height.value) * vid.height / 100;
  lines = std::max<INT64>(lines, MinimumHeight());
  lines = std::min<INT64>(lines, vid.height);
  con_destlines = static_cast<INT32>(lines) & ~3;
}

void SlideTowardTarget() {
  if (con_curlines == con_destlines) return;
  INT32 step = static_cast<INT32>((static_cast<INT64>(cons_speed.value) * vid.fdupy) >> 16);
  if (cons_speed.value == 0 || step <= 0) step = cons_speed.value == 0 ? INT32_MAX : 1;
  if (con_curlines < con_destlines)
    con_curlines = static_cast<INT32>(std::min<INT64>(static_cast<INT64>(con_curlines) + step, con_destlines));
  else
    con_curlines = static_cast<INT32>(std::max<INT64>(static_cast<INT64>(con_curlines) - step, con_destlines));
}

}  // namespace

void CON_Ticker() {
  con_tick = (con_tick + 1) & 7;

  if (menuactive && con_destlines) {
    consoletoggle = false;
    CloseConsole();
  }

  if (consoletoggle) {
    consoletoggle = false;
    if (con_destlines > 0)
      CloseConsole();
    else
      OpenConsole();
  }

  SlideTowardTarget();

  con_clipviewtop = -1;
  if (cons_backpic.value == 1 && con_curlines > 0) {
    con_clipviewtop = con_curlines - viewwindowy - 11;
    if (con_clipviewtop < 0) con_clipviewtop = -1;
  }

  consoleready = con_destlines >= MinimumHeight();

  for (INT32 i = 0; i < con_hudlines; i++)
    if (con_hudtime[i] > 0) con_hudtime[i]--;
}
