/*
 * Sets DBG_ACTIONS and puts a temporary file in the place of debugfile, then parses the tags out
 * of the trace collected there; the destructor puts both globals back.
 */
#include "executor_log.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "console.h"
#include "d_net.h"

namespace executorlog {

Recorder::Recorder() : file_(std::tmpfile()), savedfile_(debugfile), saveddebug_(cv_debug) {
  debugfile = file_;
  cv_debug |= DBG_ACTIONS;
}

Recorder::~Recorder() {
  debugfile = savedfile_;
  cv_debug = saveddebug_;
  if (file_) std::fclose(file_);
}

std::string Recorder::Text() const {
  std::string out;
  if (!file_) return out;
  std::fflush(file_);
  std::rewind(file_);
  for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
  // Reading moved the position that the trace is written at; from the end, later lines append.
  std::fseek(file_, 0, SEEK_END);
  return out;
}

std::vector<INT32> Recorder::Tags() const {
  static const char kPrefix[] = "P_LinedefExecute: Executing trigger linedefs of tag ";
  std::vector<INT32> tags;
  const std::string text = Text();
  // The number starts sizeof kPrefix - 1 characters on, leaving out the terminating zero.
  for (size_t at = text.find(kPrefix); at != std::string::npos; at = text.find(kPrefix, at + 1))
    tags.push_back(std::atoi(text.c_str() + at + sizeof kPrefix - 1));
  return tags;
}

void Recorder::Clear() {
  if (file_) std::fclose(file_);
  file_ = std::tmpfile();
  debugfile = file_;
}

}  // namespace executorlog
