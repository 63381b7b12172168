// The hand-drawn base glyphs, shared by the fonts and by any picture that
// writes text (menu titles, the pause sign, the end text is separate).
#pragma once

#include <map>
#include <string_view>

#include "image.h"

namespace qvr2data {

// Character code -> glyph with ink as colour 1 and clear elsewhere.
using GlyphSet = std::map<int, Image>;

const GlyphSet &baseGlyphs(const Build &build);

// Writes text with the base glyphs into a new picture: ink in colour
// `ink`, `gap` clear columns between letters, spaces 3 columns wide.
// Lower-case letters are drawn as capitals unless keepCase.
Image renderText(const Build &build, std::string_view text, int ink, int gap = 1, bool keepCase = false);

// The tall numbers' cell, outline included: the overlay's layout places
// its digits 8 apart (the time's colon fills one cell) on rows 16 apart.
inline constexpr int TALL_CELL = 8;
inline constexpr int TALL_HEIGHT = 13;

// A character in the style of the tall numbers (gold, bold, outlined), in
// a cell of TALL_CELL x TALL_HEIGHT.
Image tallCharacter(const Build &build, int code);

void addFonts(Build &build);

}  // namespace qvr2data
