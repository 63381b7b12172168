// Drawing the menus: the frame entry point, the table drawers most menus
// use, the title, option bars, text boxes, the slot border and the
// message box.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "console.h"
#include "cvar.h"
#include "f_finale.h"
#include "kdf_maincfg.h"
#include "m_menu_internal.h"
#include "r_patch.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

patch_t *M_CachePatch(const char *name) { return static_cast<patch_t *>(W_CachePatchName(name, ZT_LOCKEDCACHE)); }

namespace {

constexpr INT32 TEXTBOX_COLOUR = 239;

// Where an item placed by its offset goes: the menu's y plus the offset's
// low byte, or the running position when it has none.
INT32 Placed(const menuitem_t &item, INT32 running) {
  return item.alphaKey ? currentMenu->y + (item.alphaKey & 0xFF) : running;
}

void DrawPatchItem(const menuitem_t &item, INT32 x, INT32 y, const UINT8 *colormap) {
  if (!item.patch || !item.patch[0]) return;
  patch_t *patch = M_CachePatch(item.patch);
  if (item.status & MI_CENTER) x = (BASEVIDWIDTH - patch->width) / 2;
  V_DrawMappedPatch(x, y, 0, patch, colormap);
}

// The value of a variable item beside its label at (x, y); returns the
// extra rows a text box takes.
INT32 DrawCvarValue(const menuitem_t &item, INT32 x, INT32 y, bool current) {
  if ((item.status & MI_KINDMASK) != MI_CVAR) return 0;
  consvar_t *cv = item.itemaction.Cvar();
  if (!cv) return 0;
  const char *value = cv->string ? cv->string : "";
  switch (item.status & MI_CVARTYPEMASK) {
    case MI_CV_SLIDER: M_DrawSlider(x, y, cv); return 0;
    case MI_CV_STRING:
      M_DrawTextBox(x, y + 4, 32, 1);
      V_DrawString(x + 8, y + 12, V_ALLOWLOWERCASE, value);
      if (current && cursorAnimCounter <= 3)
        V_DrawCharacter(x + 8 + V_StringWidth(value, V_ALLOWLOWERCASE), y + 12, '_', false);
      return 16;
    case MI_CV_NOPRINT:
    case MI_CV_INVISSLIDER: return 0;
    default: {
      const bool cheated = (cv->flags & CV_CHEAT) && !CV_IsSetToDefault(cv);
      V_DrawRightAlignedString(BASEVIDWIDTH - x, y, static_cast<INT32>(cheated ? V_REDMAP : V_YELLOWMAP), value);
      return 0;
    }
  }
}

const UINT8 *GreyColormap() { return V_GetStringColormap(V_GRAYMAP); }

void DrawCursor(INT32 x, INT32 y) { V_DrawScaledPatch(x, y, 0, M_CachePatch("M_CURSOR")); }

}  // namespace

// ---- The table drawers ----

namespace {

void DrawLabel(INT32 x, INT32 y, INT32 flags, const char *label, bool centred) {
  if (centred) V_DrawCenteredString(x, y, flags, label);
  else V_DrawString(x, y, flags, label);
}

// The walk of the items shared by both table drawers; the centred one
// centres its labels on x and draws neither spaces nor translucent texts
// and headings. Returns the row the cursor's item was drawn at.
INT32 DrawItems(bool centred) {
  const INT32 x = currentMenu->x;
  INT32 y = currentMenu->y;
  INT32 cursory = y;
  for (INT32 i = 0; i < currentMenu->numitems; i++) {
    const menuitem_t &item = currentMenu->menuitems[i];
    const bool current = i == itemOn;
    if (current) cursory = y;
    const char *label = item.text ? item.text : "";
    const UINT16 display = item.status & MI_DISPLAYMASK;
    // Items placed by their offset put the cursor where they land.
    auto place = [&] {
      y = Placed(item, y);
      if (current) cursory = y;
    };
    switch (display) {
      case MI_NOTHING:
      case MI_BIGSPACE:
        if (!centred) y += 16;
        break;
      case MI_PATCH:
      case MI_GRAYPATCH:
        DrawPatchItem(item, x, y, display == MI_GRAYPATCH ? GreyColormap() : nullptr);
        y += 16;
        break;
      case MI_STRING:
      case MI_WHITESTRING:
        place();
        DrawLabel(x, y, display == MI_WHITESTRING ? static_cast<INT32>(V_YELLOWMAP) : 0, label, centred);
        y += 8 + DrawCvarValue(item, x, y, current);
        break;
      case MI_SMALLSPACE: y += 8; break;
      case MI_CONTROLSTRING:
        DrawLabel(x, y, 0, label, centred);
        y += 8;
        break;
      case MI_THERMO:
        M_DrawThermo(x, y, item.itemaction.Cvar());
        y += 16;
        break;
      case MI_QUESTIONMARKS:
        place();
        DrawLabel(x, y, V_TRANSLUCENT | V_OLDSPACING, M_CreateSecretMenuOption(label), centred);
        y += 8;
        break;
      case MI_TRANSTEXT:
      case MI_HEADERTEXT:
        if (centred) break;
        place();
        if (display == MI_TRANSTEXT) V_DrawString(x, y, V_TRANSLUCENT, label);
        else V_DrawString(x - 16, y, V_YELLOWMAP, label);
        y += 8;
        break;
      case MI_TRANSTEXT2:
        if (centred) break;
        V_DrawString(x, y, V_TRANSLUCENT, label);
        y += 8;
        break;
      default: break;
    }
  }
  return cursory;
}

// The cursor beside the current item, whose label turns yellow; beside a
// picture item it points from further left.
void DrawItemCursor(INT32 cursory, bool centred) {
  if (itemOn < 0 || itemOn >= currentMenu->numitems) return;
  const INT32 x = currentMenu->x;
  const menuitem_t &item = currentMenu->menuitems[itemOn];
  if ((item.status & MI_DISPLAYMASK) <= MI_PATCH) {
    DrawCursor(x - 32, cursory - 5);
    return;
  }
  const char *label = item.text ? item.text : "";
  DrawCursor(centred ? x - V_StringWidth(label, 0) / 2 - 24 : x - 24, cursory);
  DrawLabel(x, cursory, V_YELLOWMAP, label, centred);
}

}  // namespace

void M_DrawGenericMenu() {
  M_DrawMenuTitle();
  DrawItemCursor(DrawItems(false), false);
}

void M_DrawCenteredMenu() {
  M_DrawMenuTitle();
  DrawItemCursor(DrawItems(true), true);
}

void M_DrawMenuTitle() {
  if (!currentMenu->titlepatch) return;
  patch_t *p = M_CachePatch(currentMenu->titlepatch);
  if (p->height > 24) {
    const INT32 x = std::max((BASEVIDWIDTH - p->width / 2) / 2, 0);
    const INT32 y = std::max((30 - p->height / 2) / 2, 0);
    V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, p, nullptr);
  } else {
    V_DrawScaledPatch(std::max((BASEVIDWIDTH - p->width) / 2, 0), std::max((30 - p->height) / 2, 0), 0, p);
  }
}

// ---- Boxes and bars ----

void M_DrawTextBox(INT32 x, INT32 y, INT32 width, INT32 lines) {
  V_DrawFill(x + 5, y + 5, width * 8 + 6, lines * 8 + 6, TEXTBOX_COLOUR);
}

namespace {

// The first row's value and the value of the row `last` rows on; false
// when the table cannot make a bar (no table, one row, no span).
bool BarRange(const consvar_t *cv, bool lastrow, INT64 *min, INT64 *max) {
  if (!cv || !cv->PossibleValue) return false;
  const CV_PossibleValue_t *pv = cv->PossibleValue;
  INT32 rows = 0;
  while (pv[rows].strvalue) rows++;
  if (rows < 2) return false;
  *min = pv[0].value;
  *max = pv[lastrow ? rows - 1 : 1].value;
  return *max != *min;
}

}  // namespace

void M_DrawThermo(INT32 x, INT32 y, consvar_t *cv) {
  constexpr INT32 SEGMENTS = 16;
  V_DrawScaledPatch(x, y, 0, M_CachePatch("M_THERML"));
  patch_t *middle = M_CachePatch("M_THERMM");
  for (INT32 i = 0; i < SEGMENTS; i++) V_DrawScaledPatch(x + 8 + i * 8, y, V_WRAPX, middle);
  V_DrawScaledPatch(x + 8 + SEGMENTS * 8, y, 0, M_CachePatch("M_THERMR"));
  INT64 min = 0, max = 0;
  if (!BarRange(cv, false, &min, &max)) return;
  const INT64 along = std::clamp<INT64>((cv->value - min) * 120 / (max - min), 0, 120);
  V_DrawScaledPatch(x + 8 + static_cast<INT32>(along), y, 0, M_CachePatch("M_THERMO"));
}

void M_DrawSlider(INT32 x, INT32 y, const consvar_t *cv) {
  constexpr INT32 SEGMENTS = 10;
  V_DrawScaledPatch(BASEVIDWIDTH - 94 - x, y, 0, M_CachePatch("M_SLIDEL"));
  patch_t *middle = M_CachePatch("M_SLIDEM");
  for (INT32 i = 0; i < SEGMENTS; i++) V_DrawScaledPatch(BASEVIDWIDTH - 86 - x + i * 8, y, 0, middle);
  V_DrawScaledPatch(BASEVIDWIDTH - 6 - x, y, 0, M_CachePatch("M_SLIDER"));
  INT64 min = 0, max = 0;
  if (!BarRange(cv, true, &min, &max)) return;
  const INT64 percent = std::clamp<INT64>((cv->value - min) * 100 / (max - min), 0, 100);
  V_DrawMappedPatch(BASEVIDWIDTH - 86 - x + static_cast<INT32>(percent * 72 / 100), y, 0,
                    M_CachePatch("M_SLIDEC"), V_GetStringColormap(V_YELLOWMAP));
}

void M_DrawSaveLoadBorder(INT32 x, INT32 y) {
  y += 7;
  V_DrawScaledPatch(x - 8, y, 0, M_CachePatch("M_LSLEFT"));
  patch_t *centre = M_CachePatch("M_LSCNTR");
  for (INT32 i = 0; i < 24; i++) V_DrawScaledPatch(x + i * 8, y, 0, centre);
  V_DrawScaledPatch(x + 24 * 8, y, 0, M_CachePatch("M_LSRGHT"));
}

void M_CentreText(INT32 y, const char *string) {
  V_DrawString((BASEVIDWIDTH - V_StringWidth(string, V_OLDSPACING)) / 2, y, V_OLDSPACING, string);
}

const char *M_CreateSecretMenuOption(const char *str) {
  static char qbuf[32];
  size_t i = 0;
  for (; str && str[i] && i < sizeof qbuf - 1; i++) qbuf[i] = str[i] == ' ' ? ' ' : '?';
  qbuf[i] = '\0';
  return qbuf;
}

// ---- The message box ----

void M_DrawMessageMenu() {
  static const char *complainedabout = nullptr;
  const char *text = currentMenu->menuitems[0].text;
  if (!text) return;
  M_DrawTextBox(currentMenu->x, currentMenu->y - 8, messagesize.width, messagesize.lines);

  char line[MESSAGE_MAXWIDTH + 1];
  INT32 y = currentMenu->y;
  for (const char *p = text; y < BASEVIDHEIGHT; y += 8) {
    const size_t length = std::strcspn(p, "\n");
    if (length > MESSAGE_MAXWIDTH) {
      // Said once for each text, not on every frame it stays up.
      if (complainedabout != text) CONS_Printf("M_DrawMessageMenu: too long segment in %s\n", text);
      complainedabout = text;
      return;
    }
    if (y > -8) {
      std::memcpy(line, p, length);
      line[length] = '\0';
      V_DrawString((BASEVIDWIDTH - V_StringWidth(line, V_ALLOWLOWERCASE)) / 2, y, V_ALLOWLOWERCASE, line);
    }
    if (!p[length]) break;
    p += length + 1;
  }
}

// ---- The frame ----

namespace {

void DrawVersion() {
  const INT32 flags = V_NOSCALESTART | V_50TRANS;
  if (customversionstring[0]) {
    V_DrawThinString(vid.dupx, vid.height - 17 * vid.dupy, flags, "Mod version:");
    char custom[sizeof customversionstring + 1] = {};
    std::memcpy(custom, customversionstring, sizeof customversionstring);
    V_DrawThinString(vid.dupx, vid.height - 9 * vid.dupy, flags | V_ALLOWLOWERCASE, custom);
  } else {
    V_DrawThinString(vid.dupx, vid.height - 9 * vid.dupy, flags | V_ALLOWLOWERCASE, "v2.1.8");
  }
}

}  // namespace

void M_Drawer() {
  // A message box is always shown.
  if (currentMenu == &MessageDef) menuactive = true;
  if (!menuactive) return;
  if (!WipeInAction) V_DrawFadeScreen();
  if (currentMenu->drawroutine) currentMenu->drawroutine();
  if (currentMenu == &MainDef) DrawVersion();
}
