// The test's own X server.
#include "virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char *XVFB = "/usr/bin/Xvfb";

}  // namespace

VirtualDisplay::VirtualDisplay(const char *screen) {
  if (access(XVFB, X_OK) != 0) return;
  owner_ = getpid();
  // A server that does not answer on its display is stopped and another
  // made. ("-noreset": by default a server resets when its last client
  // leaves, and a client that comes during the reset cannot connect.)
  for (int attempt = 0; attempt < 3 && name_.empty(); attempt++) {
    const std::string number = Start(screen);
    if (!number.empty() && Answers(number))
      name_ = ":" + number;
    else
      Stop();
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (getpid() == owner_) Stop();
}

bool VirtualDisplay::UseForOpenGL() const {
  if (name_.empty()) return false;
  setenv("DISPLAY", name_.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  return true;
}

// Starts a server and returns the display number it writes once it takes
// connections, or nothing.
std::string VirtualDisplay::Start(const char *screen) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  server_ = fork();
  if (server_ == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    execl(XVFB, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
          static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd ready = {fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&ready, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number;
}

// Whether the display's local socket takes a connection.
bool VirtualDisplay::Answers(const std::string &number) {
  sockaddr_un where = {};
  where.sun_family = AF_UNIX;
  std::snprintf(where.sun_path, sizeof where.sun_path, "/tmp/.X11-unix/X%s", number.c_str());
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  if (s < 0) return false;
  const bool ok = connect(s, reinterpret_cast<const sockaddr *>(&where), sizeof where) == 0;
  close(s);
  return ok;
}

void VirtualDisplay::Stop() {
  if (server_ <= 0) return;
  kill(server_, SIGTERM);
  waitpid(server_, nullptr, 0);
  server_ = -1;
}
