// Alerts of fatal errors. A desktop without a modal message service of its
// own gets the alert on standard error, and in the log while it is open.
#include <cstdio>
#include <cstring>

#include "i_system.h"

namespace {

void WriteAlert(FILE *stream, const char *title, const char *message) {
  const size_t length = std::strlen(message);
  const bool ends_line = length > 0 && message[length - 1] == '\n';
  std::fprintf(stream, "%s: %s%s", title, message, ends_line ? "" : "\n");
  std::fflush(stream);
}

}  // namespace

void I_ShowAlert(const char *title, const char *message) {
  if (logstream != nullptr) WriteAlert(logstream, title, message);
  // Standard error even on a framebuffer console: this is the one message
  // the user must see.
  WriteAlert(stderr, title, message);
}
