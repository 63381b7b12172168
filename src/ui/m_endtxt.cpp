// The coloured end-of-program text screen: 80x25 cells of a character and
// a text-mode attribute, translated to terminal colour escapes.
#include <cstdio>

#include "m_misc.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

constexpr size_t END_TEXT_CELLS = 80 * 25;
constexpr size_t ROW_CELLS = 80;

// Terminal colour digits of text-mode colour values 0..7.
constexpr char COLOUR_DIGIT[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// "\33[" + code + "m" for a 4-bit colour value; kind is '3' foreground, '4' background.
void AppendColour(std::string &out, UINT8 value, char kind) {
  out += "\33[";
  if (value >= 8) out += "1;";
  out += kind;
  out += COLOUR_DIGIT[value & 7];
  out += 'm';
}

}  // namespace

std::string M_EndTextToTerminal(const UINT8 *cells, size_t length) {
  std::string out;
  size_t count = length / 2;
  if (count > END_TEXT_CELLS) count = END_TEXT_CELLS;
  UINT8 lastattr = 0;
  for (size_t i = 0; i < count; i++) {
    const UINT8 character = cells[2 * i];
    const UINT8 attr = cells[2 * i + 1];
    if (attr != lastattr) {
      AppendColour(out, attr & 15, '3');
      AppendColour(out, (attr >> 4) & 15, '4');
      lastattr = attr;
    }
    out += static_cast<char>(character);
    if ((i + 1) % ROW_CELLS == 0) {
      out += "\33[0m\n";
      lastattr = 0;
    }
  }
  out += "\33[0m\n";
  return out;
}

void ShowEndTxt() {
  const lumpnum_t lump = W_CheckNumForName("ENDTEXT");
  if (lump == LUMPERROR) return;
  const size_t length = W_LumpLength(lump);
  auto *cells = static_cast<UINT8 *>(W_CacheLumpNum(lump, ZT_LOCKEDCACHE));
  const std::string text = M_EndTextToTerminal(cells, length);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  Z_Free(cells);
}
