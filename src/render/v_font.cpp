// Patch fonts: the string drawers, their widths, in-string colour codes,
// word wrapping and the tall number drawers.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "hu_stuff.h"
#include "screen.h"
#include "v_video.h"
#include "z_zone.h"

namespace {

// The spacing of a font for the spacing bits of a flag word, in 320 x 200
// units: the width of a character without a glyph and, in the monospaced
// modes, the cell every glyph takes (0 for proportional spacing).
struct Spacing {
  INT32 space, cell;
};

struct FontSpacing {
  Spacing modes[4];  // by (flags & V_SPACINGMASK) >> 10
  Spacing For(UINT32 flags) const { return modes[(flags & V_SPACINGMASK) >> 10]; }
};

constexpr FontSpacing HUD_SPACING{{{4, 0}, {6, 0}, {4, 8}, {8, 8}}};
constexpr FontSpacing THIN_SPACING{{{2, 0}, {3, 0}, {2, 5}, {5, 5}}};
constexpr FontSpacing SMALL_SPACING{{{2, 0}, {3, 0}, {2, 4}, {4, 4}}};

inline UINT8 Upper(UINT8 c) { return static_cast<UINT8>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

inline bool IsColorCode(UINT8 c) { return c >= 0x80; }
// The colour codes the width functions skip; other high bytes count as spaces.
inline bool IsMeasuredColorCode(UINT8 c) { return c >= 0x80 && c <= 0x89; }

patch_t *HudGlyph(patch_t *const *font, UINT8 c) {
  if (c < HU_FONTSTART || c > HU_FONTEND) return nullptr;
  return font[c - HU_FONTSTART];
}

patch_t *TitleGlyph(patch_t *const *font, UINT8 c) {
  if (c < LT_FONTSTART || c > LT_FONTEND) return nullptr;
  return font[c - LT_FONTSTART];
}

// The screen frame the string drawers work in: with V_NOSCALESTART screen
// pixels (scaled by the dup factors), else the 320 x 200 frame.
struct TextFrame {
  INT32 dupx, dupy, right;
};

TextFrame FrameFor(UINT32 flags) {
  if (flags & V_NOSCALESTART) return {vid.dupx, vid.dupy, vid.width};
  return {1, 1, BASEVIDWIDTH};
}

// The colour a colour code leaves in force: codes only apply when the
// caller gave no colour.
UINT32 ApplyColorCode(UINT32 current, UINT32 flags, UINT8 c) {
  if (flags & V_CHARCOLORMASK) return current;
  return static_cast<UINT32>(c & 0x0F) << V_CHARCOLORSHIFT;
}

// How one of the proportional or monospaced HUD-font drawers lays out text.
struct Layout {
  patch_t *const *font;
  FontSpacing spacing;
  fixed_t scale;
  INT32 lineHeight, shortLineHeight;  // line feeds, without and with V_RETURN8
  bool centreInCell;
  bool thinLowercase;  // a lower-case character without a glyph falls back to upper case
  INT32 widthDivisor;  // the glyph's advance is width x dx / divisor
  INT32 offsetDivisor; // the centring takes (width x dx) / divisor off half the cell
};

void DrawLaidOutString(INT32 x, INT32 y, UINT32 option, const char *string, const Layout &layout) {
  if (!string) return;
  const TextFrame frame = FrameFor(option);
  const Spacing sp = layout.spacing.For(option);
  const INT32 spacewidth = sp.space * frame.dupx;
  const INT32 cellwidth = sp.cell * frame.dupx;
  const UINT32 glyphflags = option & ~static_cast<UINT32>(V_ALLOWLOWERCASE);
  const bool lowercase = option & V_ALLOWLOWERCASE;
  const INT32 left = x;
  const INT32 lineHeight = (option & V_RETURN8) ? layout.shortLineHeight : layout.lineHeight;
  UINT32 color = option & V_CHARCOLORMASK;

  for (const UINT8 *p = reinterpret_cast<const UINT8 *>(string); *p; ++p) {
    UINT8 c = *p;
    if (IsColorCode(c)) {
      color = ApplyColorCode(color, option, c);
      continue;
    }
    if (c == '\n') {
      x = left;
      y += lineHeight * frame.dupy;
      continue;
    }
    patch_t *glyph;
    if (layout.thinLowercase && lowercase) {
      glyph = HudGlyph(layout.font, c);
      if (!glyph) glyph = HudGlyph(layout.font, Upper(c));
    } else {
      glyph = HudGlyph(layout.font, lowercase ? c : Upper(c));
    }
    if (!glyph) {
      x += spacewidth;
      continue;
    }

    const INT32 glyphwidth = glyph->width * frame.dupx;
    INT32 advance = glyphwidth / layout.widthDivisor;
    INT32 offset = 0;
    if (cellwidth) {
      advance = cellwidth;
      if (layout.centreInCell) offset = cellwidth / 2 - glyphwidth / layout.offsetDivisor;
    }
    // The first glyph that does not fit ends the whole string.
    if (x + advance > frame.right) return;
    if (x >= 0)
      V_DrawFixedPatch((x + offset) << FRACBITS, y << FRACBITS, layout.scale, static_cast<INT32>(glyphflags), glyph,
                       V_GetStringColormap(static_cast<INT32>(color)));
    x += advance;
  }
}

constexpr Layout HUD_LAYOUT{hu_font, HUD_SPACING, FRACUNIT, 12, 8, true, false, 1, 2};
constexpr Layout THIN_LAYOUT{tny_font, THIN_SPACING, FRACUNIT, 12, 8, false, true, 1, 1};
constexpr Layout SMALL_LAYOUT{hu_font, SMALL_SPACING, FRACUNIT / 2, 6, 4, true, false, 2, 4};

// The width of a text in a HUD-size font, in 320 x 200 units.
INT32 MeasureString(const char *string, UINT32 option, patch_t *const *font, const FontSpacing &spacing) {
  if (!string) return 0;
  const Spacing sp = spacing.For(option);
  INT32 w = 0;
  for (const UINT8 *p = reinterpret_cast<const UINT8 *>(string); *p; ++p) {
    if (IsMeasuredColorCode(*p)) continue;
    const patch_t *glyph = HudGlyph(font, Upper(*p));
    if (glyph) w += sp.cell ? sp.cell : glyph->width;
    else w += sp.space;
  }
  return w;
}

// Title and credit fonts: glyphs for '!' to 'Z', 16 units for anything else.
constexpr INT32 TITLE_SPACE = 16;
// What the credit width counts for a character without a glyph.
constexpr INT32 CREDIT_MEASURED_SPACE = 8;

}  // namespace

const UINT8 *V_GetStringColormap(INT32 colorflags) {
  switch ((static_cast<UINT32>(colorflags) & V_CHARCOLORMASK) >> V_CHARCOLORSHIFT) {
    case 1: return purplemap;
    case 2: return yellowmap;
    case 3: return lgreenmap;
    case 4: return bluemap;
    case 5: return redmap;
    case 6: return graymap;
    case 7: return orangemap;
    default: return nullptr;
  }
}

void V_DrawCharacter(INT32 x, INT32 y, INT32 c, boolean lowercaseallowed) {
  const UINT32 bits = static_cast<UINT32>(c);
  const UINT8 *colormap = V_GetStringColormap(c);
  const UINT32 flags = bits & ~(V_PARAMMASK | V_CHARCOLORMASK);
  UINT8 ch = static_cast<UINT8>(bits & 0x7F);
  if (!lowercaseallowed) ch = Upper(ch);
  patch_t *glyph = HudGlyph(hu_font, ch);
  if (!glyph || x + glyph->width > vid.width) return;
  V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT, static_cast<INT32>(flags), glyph, colormap);
}

void V_DrawString(INT32 x, INT32 y, INT32 option, const char *string) {
  DrawLaidOutString(x, y, static_cast<UINT32>(option), string, HUD_LAYOUT);
}

void V_DrawCenteredString(INT32 x, INT32 y, INT32 option, const char *string) {
  V_DrawString(x - V_StringWidth(string, option) / 2, y, option, string);
}

void V_DrawRightAlignedString(INT32 x, INT32 y, INT32 option, const char *string) {
  V_DrawString(x - V_StringWidth(string, option), y, option, string);
}

void V_DrawThinString(INT32 x, INT32 y, INT32 option, const char *string) {
  DrawLaidOutString(x, y, static_cast<UINT32>(option), string, THIN_LAYOUT);
}

void V_DrawRightAlignedThinString(INT32 x, INT32 y, INT32 option, const char *string) {
  V_DrawThinString(x - V_ThinStringWidth(string, option), y, option, string);
}

void V_DrawSmallString(INT32 x, INT32 y, INT32 option, const char *string) {
  DrawLaidOutString(x, y, static_cast<UINT32>(option), string, SMALL_LAYOUT);
}

void V_DrawStringAtFixed(fixed_t x, fixed_t y, INT32 option, const char *string) {
  if (!string) return;
  const UINT32 flags = static_cast<UINT32>(option);
  const TextFrame frame = FrameFor(flags);
  const Spacing sp = HUD_SPACING.For(flags);
  const INT32 spacewidth = sp.space * frame.dupx;
  const INT32 cellwidth = sp.cell * frame.dupx;
  const UINT32 glyphflags = flags & ~static_cast<UINT32>(V_ALLOWLOWERCASE);
  const bool lowercase = flags & V_ALLOWLOWERCASE;
  const fixed_t left = x;
  const INT32 lineHeight = (flags & V_RETURN8) ? 8 : 12;

  for (const UINT8 *p = reinterpret_cast<const UINT8 *>(string); *p; ++p) {
    const UINT8 c = *p;
    if (IsColorCode(c)) continue;
    if (c == '\n') {
      x = left;
      y += (lineHeight * frame.dupy) << FRACBITS;
      continue;
    }
    patch_t *glyph = HudGlyph(hu_font, lowercase ? c : Upper(c));
    if (!glyph) {
      x += spacewidth << FRACBITS;
      continue;
    }
    INT32 advance = glyph->width * frame.dupx;
    INT32 offset = 0;
    if (cellwidth) {
      advance = cellwidth;
      offset = cellwidth / 2 - glyph->width * (frame.dupx / 2);
    }
    if ((x >> FRACBITS) + advance > frame.right) return;
    if (x >= 0)
      V_DrawFixedPatch(x + (offset << FRACBITS), y, FRACUNIT, static_cast<INT32>(glyphflags), glyph, nullptr);
    x += advance << FRACBITS;
  }
}

void V_DrawLevelTitle(INT32 x, INT32 y, INT32 option, const char *string) {
  if (!string) return;
  const TextFrame frame = FrameFor(static_cast<UINT32>(option));
  const INT32 left = x;
  for (const UINT8 *p = reinterpret_cast<const UINT8 *>(string); *p; ++p) {
    const UINT8 c = Upper(*p);
    if (c == '\n') {
      x = left;
      y += 12 * frame.dupy;
      continue;
    }
    patch_t *glyph = TitleGlyph(lt_font, c);
    if (!glyph) {
      x += TITLE_SPACE * frame.dupx;
      continue;
    }
    const INT32 advance = glyph->width * frame.dupx;
    if (x + advance > frame.right) return;
    if (x >= 0) V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT, option, glyph, nullptr);
    x += advance;
  }
}

void V_DrawCreditString(fixed_t x, fixed_t y, INT32 option, const char *string) {
  if (!string) return;
  const TextFrame frame = FrameFor(static_cast<UINT32>(option));
  const fixed_t left = x;
  for (const UINT8 *p = reinterpret_cast<const UINT8 *>(string); *p; ++p) {
    const UINT8 c = Upper(*p);
    if (c == '\n') {
      x = left;
      y += (12 * frame.dupy) << FRACBITS;
      continue;
    }
    // A character the font lacks takes the room of any other non-letter.
    patch_t *glyph = TitleGlyph(cred_font, c);
    if (!glyph) {
      x += (TITLE_SPACE * frame.dupx) << FRACBITS;
      continue;
    }
    const INT32 advance = glyph->width * frame.dupx;
    if ((x >> FRACBITS) + advance > frame.right) return;
    V_DrawFixedPatch(x, y, FRACUNIT, option, glyph, nullptr);
    x += advance << FRACBITS;
  }
}

INT32 V_StringWidth(const char *string, INT32 option) {
  return MeasureString(string, static_cast<UINT32>(option), hu_font, HUD_SPACING);
}

INT32 V_ThinStringWidth(const char *string, INT32 option) {
  return MeasureString(string, static_cast<UINT32>(option), tny_font, THIN_SPACING);
}

// A glyph's width, else 8 where the drawer advances 16. The credits centre
// their headings by this measure, so a heading with blanks sits a little
// right of the centre; that placement is the credits' look.
INT32 V_CreditStringWidth(const char *string) {
  if (!string) return 0;
  INT32 w = 0;
  for (const UINT8 *p = reinterpret_cast<const UINT8 *>(string); *p; ++p) {
    const patch_t *glyph = TitleGlyph(cred_font, Upper(*p));
    w += glyph ? glyph->width : CREDIT_MEASURED_SPACE;
  }
  return w;
}

INT32 V_LevelNameWidth(const char *string) {
  if (!string) return 0;
  INT32 w = 0;
  for (const UINT8 *p = reinterpret_cast<const UINT8 *>(string); *p; ++p) {
    const patch_t *glyph = TitleGlyph(lt_font, Upper(*p));
    w += glyph ? glyph->width : TITLE_SPACE;
  }
  return w;
}

INT32 V_LevelNameHeight(const char *string) {
  if (!string) return 0;
  INT32 h = 0;
  for (const UINT8 *p = reinterpret_cast<const UINT8 *>(string); *p; ++p) {
    const patch_t *glyph = TitleGlyph(lt_font, Upper(*p));
    if (glyph) h = std::max<INT32>(h, glyph->height);
  }
  return h;
}

char *V_WordWrap(INT32 x, INT32 w, INT32 option, const char *string) {
  char *text = Z_StrDup(string ? string : "");
  const UINT32 flags = static_cast<UINT32>(option);
  const Spacing sp = HUD_SPACING.For(flags);
  const INT32 usable = (w ? w : BASEVIDWIDTH) - x;
  const size_t length = std::strlen(text);

  INT32 linewidth = 0;
  size_t lastspace = 0;  // 0: no break candidate on this line
  for (size_t i = 0; i < length; ++i) {
    const UINT8 c = static_cast<UINT8>(text[i]);
    if (IsMeasuredColorCode(c)) continue;
    if (c == '\n') {
      linewidth = 0;
      lastspace = 0;
      continue;
    }
    const patch_t *glyph = HudGlyph(hu_font, (flags & V_ALLOWLOWERCASE) ? c : Upper(c));
    if (glyph) {
      linewidth += sp.cell ? sp.cell : glyph->width;
    } else {
      lastspace = i;
      linewidth += sp.space;
    }
    if (linewidth > usable && lastspace > 0) {
      text[lastspace] = '\n';
      i = lastspace;
      lastspace = 0;
      linewidth = 0;
    }
  }
  return text;
}

void V_DrawTallNum(INT32 x, INT32 y, INT32 flags, INT32 num) {
  if (!tallnum[0]) return;
  INT32 w = tallnum[0]->width;
  if (static_cast<UINT32>(flags) & V_NOSCALESTART) w *= vid.dupx;

  const bool negative = num < 0;
  UINT32 n = negative ? 0u - static_cast<UINT32>(num) : static_cast<UINT32>(num);
  do {
    x -= w;
    if (tallnum[n % 10]) V_DrawScaledPatch(x, y, flags, tallnum[n % 10]);
    n /= 10;
  } while (n);
  if (negative && tallminus) V_DrawScaledPatch(x - w, y, flags, tallminus);
}

void V_DrawPaddedTallNum(INT32 x, INT32 y, INT32 flags, INT32 num, INT32 digits) {
  if (!tallnum[0]) return;
  INT32 w = tallnum[0]->width;
  if (static_cast<UINT32>(flags) & V_NOSCALESTART) w *= vid.dupx;

  UINT32 n = num < 0 ? 0u - static_cast<UINT32>(num) : static_cast<UINT32>(num);
  for (INT32 i = 0; i < digits; i++) {
    x -= w;
    if (tallnum[n % 10]) V_DrawScaledPatch(x, y, flags, tallnum[n % 10]);
    n /= 10;
  }
}
