// The model list: whitespace-separated records of a sprite or skin name,
// a model file inside the md2 folder, a scale and an offset.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "console.h"
#include "hardware/hw_md2_internal.h"
#include "m_misc.h"

// Splits the text into words at white space and takes them four at a time as name, file, scale and
// offset. Line ends count as plain space, so a missing field shifts all that follows; a group that
// does not scan therefore ends the reading, while one that scans but is refused is only skipped.
std::vector<md2_record_t> MD2_ParseList(const std::string &text) {
  std::vector<md2_record_t> records;
  std::vector<std::string> words;
  size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t\r\n\v\f", at);
    if (at == std::string::npos) break;
    const size_t end = text.find_first_of(" \t\r\n\v\f", at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  // Words left over at the end are dropped: ten words make two groups.
  for (size_t i = 0; i + 4 <= words.size(); i += 4) {
    const std::string &name = words[i], &file = words[i + 1];
    char *end1 = nullptr, *end2 = nullptr;
    const float scale = std::strtof(words[i + 2].c_str(), &end1);
    const float offset = std::strtof(words[i + 3].c_str(), &end2);
    // 31 characters and a terminator just fill md2_t's filename. A number must use up its whole
    // word, so "1.5x" fails.
    if (name.size() > 19 || file.size() > 31 || *end1 || *end2 || end1 == words[i + 2].c_str() ||
        end2 == words[i + 3].c_str()) {
      CONS_Alert(CONS_WARNING, "md2.dat: record %s does not read as name, file, scale and offset\n",
                 sizeu1(i / 4 + 1));
      break;
    }
    // Model packs come from third parties: their files stay in md2/.
    const bool rooted = file[0] == '/' || file[0] == '\\' || (file.size() > 1 && file[1] == ':');
    if (rooted || file.find_first_of("/\\") != std::string::npos || file.find("..") != std::string::npos) {
      CONS_Alert(CONS_WARNING, "md2.dat: model file %s of %s refused: it must be a plain name\n", file.c_str(),
                 name.c_str());
      continue;
    }
    // strtof accepts "nan" and "inf" and turns a number too large for a float into infinity.
    if (!std::isfinite(scale) || !std::isfinite(offset)) {
      CONS_Alert(CONS_WARNING, "md2.dat: record %s has a scale or offset that is not a number\n", name.c_str());
      continue;
    }
    records.push_back({name, file, scale, offset});
  }
  return records;
}
