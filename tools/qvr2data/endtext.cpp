// ENDTEXT: the 80 x 25 text-mode screen printed when the program quits,
// as pairs of a character and a colour attribute. The source,
// content/endtext.txt, gives each row as "AA|text" with the row's
// attribute in hexadecimal (background high nibble, foreground low).
#include "endtext.h"

#include <sstream>

namespace qvr2data {

namespace {

constexpr int COLS = 80;
constexpr int ROWS = 25;

}  // namespace

Bytes buildEndText(const std::string &source) {
  Bytes out;
  std::istringstream in(source);
  std::string line;
  int rows = 0;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    const std::string where = "endtext.txt line " + std::to_string(lineNo);
    if (line.size() < 3 || line[2] != '|') fail(where + ": rows are written AA|text");
    const unsigned long attr = std::stoul(line.substr(0, 2), nullptr, 16);
    const std::string text = line.substr(3);
    if (static_cast<int>(text.size()) > COLS) fail(where + ": row longer than 80 characters");
    if (++rows > ROWS) fail(where + ": more than 25 rows");
    for (int c = 0; c < COLS; ++c) {
      put8(out, c < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[static_cast<std::size_t>(c)]) : ' ');
      put8(out, attr);
    }
  }
  while (rows++ < ROWS)
    for (int c = 0; c < COLS; ++c) {
      put8(out, ' ');
      put8(out, 0x07);
    }
  return out;
}

void addEndText(Build &build) { build.mainwad.add("ENDTEXT", buildEndText(readText(build.content / "endtext.txt"))); }

}  // namespace qvr2data
