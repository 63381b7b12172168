/*
 * Runs an action and returns the text it printed, collected in a temporary file. Capture swaps the
 * debugfile global, while the other two share CaptureStream, which swaps the descriptor under a
 * standard stream and so also catches writes that bypass stdio.
 */
#include "console_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "d_net.h"

namespace consolecapture {

namespace {

std::string ReadAll(FILE *file) {
  std::string out;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) out += static_cast<char>(c);
  return out;
}

// Points a standard stream at a file while it lives, and back when it goes,
// also when the action leaves by an exception.
class StreamRedirect {
 public:
  StreamRedirect(FILE *stream, FILE *file) : stream_(stream), fd_(fileno(stream)) {
    // Text buffered before the action must reach the old target, or it would end up in the
    // capture.
    std::fflush(stream_);
    saved_ = dup(fd_);
    if (!file || saved_ < 0 || dup2(fileno(file), fd_) < 0) {
      std::fprintf(stderr, "consolecapture: cannot redirect a standard stream\n");
      std::abort();
    }
  }
  ~StreamRedirect() {
    // Pushes the action's last buffered text into the file before the descriptor is switched back.
    std::fflush(stream_);
    dup2(saved_, fd_);
    close(saved_);
  }
  StreamRedirect(const StreamRedirect &) = delete;
  StreamRedirect &operator=(const StreamRedirect &) = delete;

 private:
  FILE *stream_;
  int fd_;
  int saved_ = -1;
};

std::string CaptureStream(FILE *stream, const std::function<void()> &action) {
  FILE *file = std::tmpfile();
  {
    // The inner scope ends the redirection, and with it the flush, before the file is read.
    StreamRedirect redirect(stream, file);
    action();
  }
  std::string out = ReadAll(file);
  std::fclose(file);
  return out;
}

}  // namespace

std::string Capture(const std::function<void()> &action) {
  debugfile = std::tmpfile();
  action();
  std::string out;
  // Null if tmpfile failed or the action cleared it; the result is then empty.
  if (debugfile) {
    out = ReadAll(debugfile);
    std::fclose(debugfile);
  }
  debugfile = nullptr;
  return out;
}

std::string CaptureStderr(const std::function<void()> &action) { return CaptureStream(stderr, action); }

std::string CaptureStdout(const std::function<void()> &action) { return CaptureStream(stdout, action); }

}  // namespace consolecapture
