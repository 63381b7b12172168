#include "console_capture.h"

#include <cstdio>

#include "d_net.h"

namespace consolecapture {

std::string Capture(const std::function<void()> &action) {
  debugfile = std::tmpfile();
  action();
  std::string out;
  if (debugfile) {
    std::rewind(debugfile);
    for (int c; (c = std::fgetc(debugfile)) != EOF;) out += static_cast<char>(c);
    std::fclose(debugfile);
  }
  debugfile = nullptr;
  return out;
}

}  // namespace consolecapture
