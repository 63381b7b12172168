// The five fonts (STCFN, TNYFN, LTFNT, CRFNT and the tall numbers
// STTNUM/STTMINUS), all styled from the base glyphs in content/font.txt.
#include "fonts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "palette.h"

namespace qvr2data {

namespace {

int glyphCode(const std::string &word, int lineNo) {
  const std::string where = "font.txt line " + std::to_string(lineNo);
  if (word == "space") return ' ';
  if (word == "hash") return '#';
  if (word.size() == 4 && word[0] == '#') return static_cast<int>(parseInt(word.substr(1), where));
  if (word.size() == 1) return static_cast<unsigned char>(word[0]);
  fail(where + ": unknown glyph name '" + word + "'");
}

GlyphSet parseGlyphs(const std::string &text) {
  GlyphSet glyphs;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || (line[0] == '#' && (line.size() == 1 || !std::isdigit(static_cast<unsigned char>(line[1])))))
      continue;
    std::istringstream ls(line);
    std::string name, rows;
    ls >> name >> rows;
    if (name.empty()) continue;
    const std::string where = "font.txt line " + std::to_string(lineNo);
    if (rows.empty()) fail(where + ": glyph without rows");
    const int code = glyphCode(name, lineNo);
    std::vector<std::string> rowList;
    std::size_t start = 0;
    for (;;) {
      const std::size_t slash = rows.find('/', start);
      rowList.push_back(rows.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    const int w = static_cast<int>(rowList[0].size());
    Image img(w, static_cast<int>(rowList.size()));
    for (std::size_t y = 0; y < rowList.size(); ++y) {
      if (static_cast<int>(rowList[y].size()) != w) fail(where + ": rows of different widths");
      for (int x = 0; x < w; ++x) {
        const char c = rowList[y][static_cast<std::size_t>(x)];
        if (c == 'X') img.set(x, static_cast<int>(y), 1);
        else if (c != '.') fail(where + ": rows hold only 'X' and '.'");
      }
    }
    if (glyphs.count(code)) fail(where + ": glyph defined twice");
    glyphs.emplace(code, std::move(img));
  }
  return glyphs;
}

// Ink coloured by row: rows above `split` in `top`, the rest in `bottom`.
Image twoTone(const Image &g, int split, int top, int bottom) {
  Image out = g;
  for (int y = 0; y < g.height(); ++y)
    for (int x = 0; x < g.width(); ++x)
      if (g.at(x, y) != CLEAR) out.set(x, y, y < split ? top : bottom);
  return out;
}

// Ink coloured down a ramp, one step per `rowsPerStep` rows.
Image gradient(const Image &g, int first, int count, int rowsPerStep) {
  Image out = g;
  for (int y = 0; y < g.height(); ++y)
    for (int x = 0; x < g.width(); ++x)
      if (g.at(x, y) != CLEAR) out.set(x, y, ramp(first, count, y / rowsPerStep));
  return out;
}

// One pixel of black shadow to the lower right; also spaces letters.
Image shadowed(const Image &g) {
  Image out(g.width() + 1, g.height() + 1);
  for (int y = 0; y < g.height(); ++y)
    for (int x = 0; x < g.width(); ++x)
      if (g.at(x, y) != CLEAR) out.set(x + 1, y + 1, BLACK);
  out.blit(g, 0, 0);
  return out;
}

Image outlined(const Image &g) {
  Image out(g.width() + 2, g.height() + 2);
  out.blit(g, 1, 1);
  out.outline(BLACK);
  return out;
}

// The body of a tall digit: the glyph centred in a cell `cellWidth` wide,
// its strokes doubled to the right, its rows stretched to fill the cell
// inside the outline.
Image tallGlyph(const Image &g, int cellWidth) {
  constexpr int INK_HEIGHT = TALL_HEIGHT - 2;
  Image out(cellWidth, INK_HEIGHT);
  const int left = (cellWidth - g.width() - 1) / 2;
  for (int y = 0; y < INK_HEIGHT; ++y) {
    const int from = y * g.height() / INK_HEIGHT;
    for (int x = 0; x < g.width(); ++x)
      if (g.at(x, from) != CLEAR) {
        out.set(left + x, y, 1);
        out.set(left + x + 1, y, 1);
      }
  }
  return out;
}

std::string lumpName(const char *prefix, int code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%03d", prefix, code);
  return buf;
}

}  // namespace

const GlyphSet &baseGlyphs(const Build &build) {
  static const GlyphSet glyphs = parseGlyphs(readText(build.content / "font.txt"));
  return glyphs;
}

Image renderText(const Build &build, std::string_view text, int ink, int gap, bool keepCase) {
  const GlyphSet &glyphs = baseGlyphs(build);
  int w = 0, h = 0;
  std::vector<const Image *> line;
  for (char ch : text) {
    int c = static_cast<unsigned char>(ch);
    if (!keepCase) c = std::toupper(c);
    auto it = glyphs.find(c);
    line.push_back(c == ' ' || it == glyphs.end() ? nullptr : &it->second);
    w += (line.back() ? line.back()->width() : 3) + gap;
    if (line.back()) h = std::max(h, line.back()->height());
  }
  Image out(std::max(1, w - gap), std::max(1, h));
  int x = 0;
  for (const Image *g : line) {
    if (g) {
      Image coloured = *g;
      coloured.recolour(1, ink);
      out.blit(coloured, x, 0);
    }
    x += (g ? g->width() : 3) + gap;
  }
  return out;
}

Image tallCharacter(const Build &build, int code) {
  auto it = baseGlyphs(build).find(code);
  if (it == baseGlyphs(build).end()) fail("font.txt has no glyph for '" + std::string(1, static_cast<char>(code)) + "'");
  return outlined(gradient(tallGlyph(it->second, TALL_CELL - 2), GOLD, 8, 2));
}

void addFonts(Build &build) {
  const GlyphSet &glyphs = baseGlyphs(build);
  DataFile &wad = build.mainwad;

  // Console and HUD font, 31..126 (no glyph for the space: the drawers
  // advance by the spacing mode's width instead).
  for (const auto &[code, g] : glyphs) {
    if (code < 31 || code > 126 || code == ' ') continue;
    wad.add(lumpName("STCFN", code), encodePatch(shadowed(twoTone(g, 4, FONT_LIGHT, FONT_SHADE)), 0, 0));
    // The thin font: one tone, no shadow, a clear column for spacing.
    Image thin(g.width() + 1, g.height());
    thin.blit(twoTone(g, 99, FONT_LIGHT, FONT_LIGHT), 0, 0);
    wad.add(lumpName("TNYFN", code), encodePatch(thin, 0, 0));
  }

  // Level titles and credits, '!'..'Z': doubled, shaded down a ramp and
  // outlined in black.
  for (int code = 33; code <= 90; ++code) {
    auto it = glyphs.find(code);
    if (it == glyphs.end()) fail("font.txt has no glyph for '" + std::string(1, static_cast<char>(code)) + "'");
    const Image big = it->second.scaled(2, 2);
    wad.add(lumpName("LTFNT", code), encodePatch(outlined(gradient(big, YELLOW + 2, 12, 1)), 0, 0));
    wad.add(lumpName("CRFNT", code), encodePatch(outlined(gradient(big, GREY + 1, 14, 1)), 0, 0));
  }

  // Tall numbers: every digit in a cell of the width the overlay's layout
  // steps by (the drawers step by the width of 0) and short enough to leave
  // a gap above the next row of 16.
  for (int d = 0; d <= 9; ++d) wad.add("STTNUM" + std::to_string(d), encodePatch(tallCharacter(build, '0' + d), 0, 0));
  wad.add("STTMINUS", encodePatch(tallCharacter(build, '-'), 0, 0));

  // The Zelkin mode's digits: doubled glyphs in cells of one width, shaded
  // in green.
  int cell = 0;
  for (int d = 0; d <= 9; ++d) cell = std::max(cell, glyphs.at('0' + d).width());
  for (int d = 0; d <= 9; ++d) {
    Image boxed(cell, glyphs.at('0' + d).height());
    boxed.blit(glyphs.at('0' + d), (cell - glyphs.at('0' + d).width()) / 2, 0);
    wad.add("ZKNNUM" + std::to_string(d), encodePatch(outlined(gradient(boxed.scaled(2, 2), GREEN + 2, 10, 2)), 0, 0));
  }
}

}  // namespace qvr2data
