// Helpers for tests that run network games between separate processes of
// the real program on 127.0.0.1: a process with its own home and terminal,
// free ports, and a relay that can drop, rewrite and inject datagrams
// between one client and the server.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "d_net.h"
#include "d_netpack.h"


namespace netproc {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline fs::path BuildDir() { return fs::path(std::getenv("QVR2_BINARY_DIR")); }

inline std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// A UDP port on 127.0.0.1 that nothing holds at the moment.
inline UINT16 FreePort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

inline sockaddr_in Loopback(UINT16 port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// One run of the program with its own home; the terminal's input is a pipe
// the test writes console commands into.
class Process {
 public:
  // `prepare` fills the user directory before the program starts; the
  // program is the game's, or another built beside it, run with the extra
  // environment.
  Process(const std::string &name, std::vector<std::string> args,
          const std::function<void(const fs::path &)> &prepare = nullptr, const std::string &program = "qvr2",
          const std::vector<std::pair<std::string, std::string>> &environment = {}) {
    static int counter = 0;
    root_ = fs::temp_directory_path() / ("qvr2net-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + name);
    fs::remove_all(root_);
    fs::create_directories(root_ / "home" / "qvr2");
    if (prepare) prepare(root_ / "home" / "qvr2");
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[0], 0);
      close(fds[1]);
      const int out = open((root_ / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      if (chdir(root_.c_str()) != 0) _exit(127);
      setenv("QVR2WADDIR", (BuildDir() / "data").c_str(), 1);
      setenv("HOME", (root_ / "home").c_str(), 1);
      for (const auto &[key, value] : environment) setenv(key.c_str(), value.c_str(), 1);
      args.insert(args.begin(), {(BuildDir() / program).string(), "-home", (root_ / "home").string()});
      std::vector<char *> argv;
      for (auto &a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[0]);
    stdin_ = fds[1];
  }
  ~Process() {
    Stop();
    fs::remove_all(root_);
  }

  void Command(const std::string &line) {
    const std::string text = line + "\n";
    if (write(stdin_, text.data(), text.size()) < 0) ADD_FAILURE() << "terminal closed";
  }
  std::string Output() const { return ReadFile(root_ / "out.txt"); }
  fs::path Home() const { return root_ / "home" / "qvr2"; }
  fs::path Root() const { return root_; }

  // Waits until the output holds the text `times` times.
  bool WaitFor(const std::string &text, std::chrono::milliseconds limit = 20s, size_t times = 1) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Count(Output(), text) >= times) return true;
      if (!Alive()) return Count(Output(), text) >= times;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  bool Alive() {
    if (pid_ <= 0) return false;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      pid_ = -1;
      return false;
    }
    return true;
  }
  // The process ended by a signal of its own (a crash or a sanitizer
  // abort) rather than by exiting.
  bool Crashed() const { return status_ != -1 && WIFSIGNALED(status_) && WTERMSIG(status_) != SIGKILL; }
  bool ExitedWith(int code) const { return status_ != -1 && WIFEXITED(status_) && WEXITSTATUS(status_) == code; }
  void Pause() { kill(pid_, SIGSTOP); }
  // Seconds of processor time the program used so far (user and system).
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's closing parenthesis; utime and stime
    // are the 12th and 13th of them.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && rest >> field; i++)
      if (i >= 12) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  // The program's resident memory in KiB.
  long ResidentKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
  }
  // Asks the program to quit once, as a terminal's Ctrl-C does, and waits
  // up to the limit for it to end; true when it ended by itself.
  bool InterruptAndWait(std::chrono::milliseconds limit) {
    kill(pid_, SIGINT);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
      if (!Alive()) return true;
      else std::this_thread::sleep_for(50ms);
    return false;
  }
  void Stop() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (!Alive()) return;
    kill(pid_, SIGCONT);
    kill(pid_, SIGINT);
    for (int i = 0; i < 100 && Alive(); i++) std::this_thread::sleep_for(50ms);
    if (Alive()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      pid_ = -1;
    }
  }

 private:
  fs::path root_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int status_ = -1;
};

inline std::vector<std::string> ServerArgs(UINT16 port, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-dedicated", "-udpport", std::to_string(port), "+map", "MAP01", "+blamecfail", "on"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

inline std::vector<std::string> ClientArgs(UINT16 serverport) {
  return {"-connect", "127.0.0.1:" + std::to_string(serverport), "-clientport", std::to_string(FreePort())};
}

// Fixes the checksum of a packet the relay changed.
inline void Reseal(std::vector<UINT8> &packet) {
  const UINT32 sum = NetbufferChecksum(packet.data(), packet.size());
  for (int i = 0; i < 4; i++) packet[PKT_CHECKSUM + i] = static_cast<UINT8>(sum >> (8 * i));
}

// Sits between one client and the server: the client talks to the relay's
// port, the relay to the server from a port of its own.
class Relay {
 public:
  // Changes (or drops, by returning false) a datagram on its way; toserver
  // tells the direction.
  using Rewrite = std::function<bool(std::vector<UINT8> &packet, bool toserver)>;

  Relay(UINT16 serverport, double loss, Rewrite rewrite = nullptr)
      : server_(Loopback(serverport)), loss_(loss), rewrite_(std::move(rewrite)) {
    front_ = Bound(0);
    back_ = Bound(0);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(front_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~Relay() {
    stop_ = true;
    thread_.join();
    close(front_);
    close(back_);
  }
  UINT16 Port() const { return port_; }
  // Sends a datagram to the server from the relay's own server-side port,
  // as the client it relays.
  void Inject(const std::vector<UINT8> &packet) {
    std::lock_guard<std::mutex> lock(mutex_);
    sendto(back_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&server_), sizeof server_);
  }
  void SetRewrite(Rewrite rewrite) {
    std::lock_guard<std::mutex> lock(mutex_);
    rewrite_ = std::move(rewrite);
  }
  size_t Dropped() const { return dropped_; }

 private:
  static int Bound(UINT16 port) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in a = Loopback(port);
    bind(s, reinterpret_cast<const sockaddr *>(&a), sizeof a);
    return s;
  }

  void Run() {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> chance(0, 1);
    pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
    while (!stop_) {
      if (poll(fds, 2, 20) <= 0) continue;
      for (int side = 0; side < 2; side++) {
        if (!(fds[side].revents & POLLIN)) continue;
        std::vector<UINT8> packet(2048);
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got = recvfrom(fds[side].fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (got <= 0) continue;
        packet.resize(static_cast<size_t>(got));
        const bool toserver = side == 0;
        if (toserver) {
          client_ = from;
          hasclient_ = true;
        }
        if (chance(random) < loss_) {
          dropped_++;
          continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (rewrite_ && !rewrite_(packet, toserver)) continue;
        if (toserver)
          sendto(back_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&server_), sizeof server_);
        else if (hasclient_)
          sendto(front_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&client_), sizeof client_);
      }
    }
  }

  sockaddr_in server_, client_{};
  bool hasclient_ = false;
  double loss_;
  Rewrite rewrite_;
  std::mutex mutex_;
  int front_ = -1, back_ = -1;
  UINT16 port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> dropped_{0};
  std::thread thread_;
};

// A datagram of the type with the body, sealed with a valid checksum.
inline std::vector<UINT8> Packet(UINT8 type, const std::vector<UINT8> &body, UINT8 ack = 0) {
  std::vector<UINT8> p(PACKET_HEADER, 0);
  p[PKT_TYPE] = type;
  p[PKT_ACK] = ack;
  p.insert(p.end(), body.begin(), body.end());
  Reseal(p);
  return p;
}

inline void SendFrom(int socket, UINT16 port, const std::vector<UINT8> &packet) {
  const sockaddr_in to = Loopback(port);
  sendto(socket, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

inline constexpr const char *kJoined = "has joined the game";

// The world archive a joiner receives does not hold the level yet, so the
// server starts the level again once everyone is in: every machine then
// runs the same tics from the same start.
inline void StartLevelTogether(Process &server, std::vector<Process *> clients,
                               const std::string &command = "map MAP01") {
  const size_t before = Count(server.Output(), "Map is now");
  const std::vector<size_t> speeding = [&] {
    std::vector<size_t> n;
    for (Process *c : clients) n.push_back(Count(c->Output(), "Speeding off to level"));
    return n;
  }();
  server.Command(command);
  ASSERT_TRUE(server.WaitFor("Map is now", 20s, before + 1));
  for (size_t i = 0; i < clients.size(); i++)
    ASSERT_TRUE(clients[i]->WaitFor("Speeding off to level", 20s, speeding[i] + 1)) << clients[i]->Output();
  std::this_thread::sleep_for(2s);
}

inline bool IsClientCmd(const std::vector<UINT8> &p) {
  return p.size() >= PACKET_HEADER + 4 && (p[PKT_TYPE] == PT_CLIENTCMD || p[PKT_TYPE] == PT_CLIENTMIS);
}

// A rewrite that alters the consistency value of the first `count` command
// packets a client sends, counting them in `altered`.
inline Relay::Rewrite AlterFirstCommands(std::atomic<int> &altered, int count) {
  return [&altered, count](std::vector<UINT8> &p, bool toserver) {
    if (toserver && IsClientCmd(p) && altered < count) {
      p[PACKET_HEADER + 2] ^= 0x5A;
      Reseal(p);
      altered++;
    }
    return true;
  };
}

// ---- Scripted moves ----

// The program with a scripted keyboard, built beside the game.
inline constexpr const char *SCRIPTED_PROGRAM = "qvr2_scripted";

// A key script of random legal moves for `milliseconds`: the player runs
// forward most of the time, turns, strafes and jumps, each for a moment.
// The same seed gives the same script.
inline std::string KeyScript(unsigned seed, long milliseconds) {
  static const char *const held[] = {"left", "right", "a", "d", "down"};
  std::mt19937 random(seed);
  std::ostringstream script;
  script << "0 down w\n";
  bool forward = true;
  for (long at = 200; at < milliseconds;) {
    const int choice = static_cast<int>(random() % 8);
    const long length = 150 + static_cast<long>(random() % 700);
    if (choice < 5) {
      script << at << " down " << held[choice] << "\n" << at + length << " up " << held[choice] << "\n";
    } else if (choice < 7) {
      script << at << " down z\n" << at + 120 << " up z\n";
    } else {
      script << at << (forward ? " up w\n" : " down w\n");
      forward = !forward;
    }
    at += length + 50 + static_cast<long>(random() % 400);
  }
  script << milliseconds << " up w\n";
  return script.str();
}

// A key script that opens the console, types a command into it and closes
// it again, as a player would: letters, digits, blanks and full stops only.
inline std::string TypedCommand(const std::string &command) {
  std::ostringstream script;
  script << "0 down grave\n50 up grave\n";
  long at = 600;
  for (char c : command) {
    const std::string key = c == ' ' ? "space" : c == '.' ? "period" : std::string(1, c);
    script << at << " down " << key << "\n" << at + 40 << " up " << key << "\n";
    at += 100;
  }
  script << at << " down return\n" << at + 40 << " up return\n";
  // The console is closed again, so that the next command opens it.
  script << at + 300 << " down grave\n" << at + 340 << " up grave\n";
  return script.str();
}

// Hands a client its script: written whole, then renamed into the place
// the client watches, so it never reads half a script.
inline void StartScript(const fs::path &path, const std::string &script) {
  const fs::path partial = path.string() + ".part";
  std::ofstream(partial) << script;
  fs::rename(partial, path);
}

// The forward move of a client's command packet, or 0 for other packets.
inline int ForwardMove(const std::vector<UINT8> &p) {
  return IsClientCmd(p) && p.size() > PACKET_HEADER + 4 ? static_cast<INT8>(p[PACKET_HEADER + 4]) : 0;
}

}  // namespace netproc
