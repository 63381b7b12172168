// Drawing the console: the HUD lines over the game while it is closed, and
// the background, the text and the input line while it is open.
#include <cstring>

#include "console.h"
#include "cvar.h"
#include "g_game.h"
#include "hu_stuff.h"
#include "i_video.h"
#include "m_menu.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Draws stored text one character cell at a time. Colour bytes change the
// colour without taking a cell; the colour carries from line to line within
// one drawing pass.
struct TextPen {
  INT32 cell;         // cell size in screen pixels
  INT32 color = 0;    // V_CHARCOLORMASK field of the current colour
  INT32 baseflags;    // text size and screen-pixel coordinates
  boolean lowercase;  // lower case allowed

  void DrawLine(const char *line, size_t len, INT32 x, INT32 y) {
    for (size_t i = 0; i < len; i++) {
      const UINT8 b = static_cast<UINT8>(line[i]);
      if (b & 0x80) {
        color = ((b & 0x7F) << V_CHARCOLORSHIFT) & V_CHARCOLORMASK;
        continue;
      }
      if (b > 30) V_DrawCharacter(x, y, b | color | baseflags, lowercase);
      x += cell;
    }
  }
};

TextPen MakePen() {
  TextPen pen;
  pen.cell = 8 * con_scalefactor;
  pen.baseflags = cv_constextsize.value | V_NOSCALESTART;
  pen.lowercase = !cv_allcaps.value;
  return pen;
}

// The storage of a text line, or nullptr for lines before the first one and
// lines already overwritten as the ring turned.
const char *StoredLine(INT64 line) {
  if (line < 0 || line > con_cy || line + con_totallines <= con_cy) return nullptr;
  return &con_buffer[(static_cast<UINT64>(line) % con_totallines) * con_width];
}

boolean ShowsHudLines() {
  return gamestate == GS_LEVEL || gamestate == GS_INTERMISSION || gamestate == GS_CREDITS ||
         gamestate == GS_CUTSCENE;
}

void DrawHudLines() {
  if (!ShowsHudLines() || con_hudlines < 1) return;

  TextPen pen = MakePen();
  INT32 y = chat_on ? pen.cell : 0;
  for (INT64 i = static_cast<INT64>(con_cy) - con_hudlines + 1; i <= con_cy; i++) {
    const char *line = StoredLine(i);
    if (!line || con_hudtime[i % con_hudlines] == 0) continue;
    pen.DrawLine(line, con_width, 0, y);
    y += pen.cell;
  }
  con_clearlines = y;
}

void DrawBackground() {
  if (cons_backpic.value == 1 || con_forcepic) {
    static lumpnum_t consback = -1;
    static boolean lookedup = false;
    if (!lookedup) {
      consback = W_CheckNumForName("CONSBACK");
      lookedup = true;
    }
    if (consback < 0) return;  // no picture in the data files: nothing behind the text
    auto *pic = static_cast<patch_t *>(W_CachePatchNum(consback, ZT_LOCKEDCACHE));
    V_DrawFixedPatch(0, 0, FRACUNIT, 0, pic, nullptr);
    W_UnlockCachedPatch(pic);
  } else if (rendermode != render_none) {
    V_DrawFadeConsBack(0, 0, vid.width, con_curlines, cons_backcolor.value);
  }
}

void DrawText(TextPen &pen, INT32 area) {
  const INT32 rows = area / pen.cell;
  INT32 y = area % pen.cell;

  INT64 bottom = static_cast<INT64>(con_cy) - con_scrollup;
  if (con_scrollup == 0 && con_cx == 0) bottom--;  // the current line is still empty

  for (INT64 i = bottom - rows; i <= bottom && y <= area; i++, y += pen.cell) {
    if (const char *line = StoredLine(i)) pen.DrawLine(line, con_width, pen.cell, y);
  }
}

void DrawInputLine(TextPen &pen) {
  const INT32 y = con_destlines - 12 * con_scalefactor;
  const INT32 w = static_cast<INT32>(con_width - CON_COLORSPARE);
  const char *text = inputlines[inputline];

  // Keep the end of a long line in view.
  const INT32 start = input_cx >= w ? input_cx - w + 1 : 0;
  for (INT32 cell = 0; cell < w && start + cell < CON_MAXPROMPTCHARS; cell++) {
    const UINT8 b = static_cast<UINT8>(text[start + cell]);
    if (!b) break;
    V_DrawCharacter(pen.cell * (cell + 1), y, b | pen.baseflags, pen.lowercase);
  }

  if (con_tick < 4) {
    const INT32 x = start ? pen.cell * w : pen.cell * (input_cx + 1);
    V_DrawCharacter(x, y, '_' | pen.baseflags, pen.lowercase);
  }
}

void DrawOpenConsole() {
  con_clearlines = con_curlines;
  con_hudupdate = true;
  DrawBackground();

  const INT32 minheight = 20 * con_scalefactor;
  if (con_curlines < minheight || rendermode == render_none) return;

  TextPen pen = MakePen();
  DrawText(pen, con_curlines - minheight);

  if (con_destlines == con_curlines && !con_startup) DrawInputLine(pen);
}

}  // namespace

void CON_Drawer() {
  if (!con_started || !graphics_started) return;
  if (con_recalc) CON_RecalcSize();

  if (con_curlines <= 0)
    DrawHudLines();
  else
    DrawOpenConsole();
}
