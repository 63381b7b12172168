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

void addFonts(Build &build);

}  // namespace qvr2data
