// An X server of a test process's own (Xvfb, picking a free display
// number), so that windows and OpenGL surfaces open through SDL's x11
// driver as they do on a desktop. Processes forked from the maker inherit
// the object; only the maker stops the server.
#pragma once

#include <sys/types.h>

#include <string>

class VirtualDisplay {
 public:
  // `screen` is Xvfb's screen geometry, WIDTHxHEIGHTxDEPTH.
  explicit VirtualDisplay(const char *screen = "1920x1200x24");
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay &) = delete;
  VirtualDisplay &operator=(const VirtualDisplay &) = delete;

  // ":N", or empty when no server could be started (Xvfb missing).
  const std::string &name() const { return name_; }

  // Points SDL (and anything started from here) at this display with
  // Mesa's software OpenGL; false without a display.
  bool UseForOpenGL() const;

 private:
  std::string Start(const char *screen);
  static bool Answers(const std::string &number);
  void Stop();

  pid_t owner_ = 0;
  pid_t server_ = -1;
  std::string name_;
};
