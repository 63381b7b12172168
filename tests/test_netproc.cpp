// Network games between separate processes of the real program on
// 127.0.0.1: a dedicated server and clients, each with its own port and
// home, and a relay inside the test that can drop, rewrite and inject
// datagrams between one client and the server. Every port is picked by
// the system, so these tests run in parallel with anything else.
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
#include <vector>

#include <gtest/gtest.h>

#include "d_net.h"
#include "d_netpack.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path BuildDir() { return fs::path(std::getenv("QVR2_BINARY_DIR")); }

std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// A UDP port on 127.0.0.1 that nothing holds at the moment.
UINT16 FreePort() {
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

sockaddr_in Loopback(UINT16 port) {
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
  // `prepare` fills the user directory before the program starts.
  Process(const std::string &name, std::vector<std::string> args,
          const std::function<void(const fs::path &)> &prepare = nullptr) {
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
      args.insert(args.begin(), {(BuildDir() / "qvr2").string(), "-home", (root_ / "home").string()});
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

std::vector<std::string> ServerArgs(UINT16 port, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-dedicated", "-udpport", std::to_string(port), "+map", "MAP01", "+blamecfail", "on"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

std::vector<std::string> ClientArgs(UINT16 serverport) {
  return {"-connect", "127.0.0.1:" + std::to_string(serverport), "-clientport", std::to_string(FreePort())};
}

// Fixes the checksum of a packet the relay changed.
void Reseal(std::vector<UINT8> &packet) {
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
std::vector<UINT8> Packet(UINT8 type, const std::vector<UINT8> &body, UINT8 ack = 0) {
  std::vector<UINT8> p(PACKET_HEADER, 0);
  p[PKT_TYPE] = type;
  p[PKT_ACK] = ack;
  p.insert(p.end(), body.begin(), body.end());
  Reseal(p);
  return p;
}

void SendFrom(int socket, UINT16 port, const std::vector<UINT8> &packet) {
  const sockaddr_in to = Loopback(port);
  sendto(socket, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

constexpr const char *kJoined = "has joined the game";

// The world archive a joiner receives does not hold the level yet, so the
// server starts the level again once everyone is in: every machine then
// runs the same tics from the same start.
void StartLevelTogether(Process &server, std::vector<Process *> clients) {
  const size_t before = Count(server.Output(), "Map is now");
  server.Command("map MAP01");
  ASSERT_TRUE(server.WaitFor("Map is now", 20s, before + 1));
  for (Process *c : clients) ASSERT_TRUE(c->WaitFor("Speeding off to level", 20s)) << c->Output();
  std::this_thread::sleep_for(2s);
}

bool IsClientCmd(const std::vector<UINT8> &p) {
  return p.size() >= PACKET_HEADER + 4 && (p[PKT_TYPE] == PT_CLIENTCMD || p[PKT_TYPE] == PT_CLIENTMIS);
}

// ---- Joining and agreeing ----

// Two clients are two nodes: one straight, one through a relay that loses
// 5% of the datagrams each way and joins late, receiving the world archive
// in fragments. Over 700 tics no consistency value differs. The map
// change that starts the level together may be lost on its way to the late
// client: the tic sent again must still carry it.
TEST(NetProcess, TwoClientsAgreeForSevenHundredTicsWithLossAndALateJoin) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Process first("first", ClientArgs(port));
  ASSERT_TRUE(server.WaitFor("Player 2 has joined the game (node 1)"));

  std::this_thread::sleep_for(2s);
  Relay relay(port, 0.05);
  Process late("late", ClientArgs(relay.Port()));
  ASSERT_TRUE(server.WaitFor("Player 3 has joined the game (node 2)", 30s));
  EXPECT_TRUE(late.WaitFor("Downloading"));
  EXPECT_TRUE(late.WaitFor("(done)"));
  StartLevelTogether(server, {&first, &late});

  std::this_thread::sleep_for(20s);  // 700 tics
  EXPECT_TRUE(server.Alive() && first.Alive() && late.Alive());
  const std::string log = server.Output();
  EXPECT_EQ(Count(log, "Synch failure"), 0u) << log;
  EXPECT_EQ(Count(log, "left the game"), 0u) << log;
  EXPECT_GT(relay.Dropped(), 0u);
  EXPECT_NE(Count(first.Output(), "Player 3 has joined the game"), 0u);
}

// ---- Consistency ----

// The relay alters the consistency value of some of one client's commands:
// the server notices, restores the client, and afterwards they agree.
TEST(NetProcess, AlteredCommandIsResynchronisedAndAgreesAfterwards) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Relay relay(port, 0.0);
  Process client("client", ClientArgs(relay.Port()));
  ASSERT_TRUE(server.WaitFor(kJoined));
  StartLevelTogether(server, {&client});

  std::atomic<int> altered{0};
  relay.SetRewrite([&](std::vector<UINT8> &p, bool toserver) {
    if (toserver && IsClientCmd(p) && altered < 3) {
      p[PACKET_HEADER + 2] ^= 0x5A;
      Reseal(p);
      altered++;
    }
    return true;
  });
  ASSERT_TRUE(server.WaitFor("Synch failure for player 2")) << server.Output() << altered;
  std::this_thread::sleep_for(4s);
  relay.SetRewrite(nullptr);
  const size_t failures = Count(server.Output(), "Synch failure");
  std::this_thread::sleep_for(6s);
  EXPECT_EQ(Count(server.Output(), "Synch failure"), failures) << server.Output();
  EXPECT_EQ(Count(server.Output(), "left the game"), 0u) << server.Output();
  EXPECT_TRUE(client.Alive());
}

// With no resynchronisation allowed the first mismatch drops the client.
TEST(NetProcess, WithoutResynchAttemptsAMismatchDropsTheClient) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"+resynchattempts", "0"}));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Relay relay(port, 0.0);
  Process client("client", ClientArgs(relay.Port()));
  ASSERT_TRUE(server.WaitFor(kJoined));
  StartLevelTogether(server, {&client});
  relay.SetRewrite([](std::vector<UINT8> &p, bool toserver) {
    if (toserver && IsClientCmd(p)) {
      p[PACKET_HEADER + 2] ^= 0x5A;
      Reseal(p);
    }
    return true;
  });
  EXPECT_TRUE(server.WaitFor("left the game (Synch failure)"));
  EXPECT_TRUE(client.WaitFor("synch failure"));
}

// A client that never acknowledges the states it is sent is dropped after
// its attempts, and the other player's game goes on.
TEST(NetProcess, ClientThatNeverAcknowledgesAResynchIsDropped) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Process other("other", ClientArgs(port));
  ASSERT_TRUE(server.WaitFor(kJoined));
  Relay relay(port, 0.0);
  Process deaf("deaf", ClientArgs(relay.Port()));
  ASSERT_TRUE(server.WaitFor(kJoined, 20s, 2));
  StartLevelTogether(server, {&other, &deaf});
  relay.SetRewrite([](std::vector<UINT8> &p, bool toserver) {
    if (!toserver) return p[PKT_TYPE] != PT_RESYNCHING;  // the states never arrive
    if (IsClientCmd(p)) {
      p[PACKET_HEADER + 2] ^= 0x5A;
      Reseal(p);
    }
    return true;
  });
  EXPECT_TRUE(server.WaitFor("left the game (Synch failure)", 20s));
  relay.SetRewrite(nullptr);
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(other.Alive());
  EXPECT_EQ(Count(server.Output(), "left the game"), 1u) << server.Output();
}

// ---- Leaving, kicking and banning ----

TEST(NetProcess, StoppedClientTimesOut) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Process client("client", ClientArgs(port));
  ASSERT_TRUE(server.WaitFor(kJoined));
  client.Pause();
  EXPECT_TRUE(server.WaitFor("left the game (Connection timeout)", 25s));
  EXPECT_TRUE(server.Alive());
}

TEST(NetProcess, KickBanAndTheRefusedRejoin) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  {
    Process kicked("kicked", ClientArgs(port));
    ASSERT_TRUE(server.WaitFor(kJoined));
    server.Command("kick 1 go home");
    EXPECT_TRUE(server.WaitFor("has been kicked (go home)"));
    EXPECT_TRUE(kicked.WaitFor("You have been kicked"));
  }
  Process banned("banned", ClientArgs(port));
  ASSERT_TRUE(server.WaitFor(kJoined, 20s, 2));
  server.Command("ban 1 cheating");
  EXPECT_TRUE(server.WaitFor("has been banned (cheating)"));
  EXPECT_TRUE(banned.WaitFor("You have been banned"));
  server.Command("showbanlist");
  EXPECT_TRUE(server.WaitFor("1: 127.0.0.1/32 (cheating)"));

  Process again("again", ClientArgs(port));
  EXPECT_TRUE(again.WaitFor("You have been banned\nfrom the server"));
  server.Stop();
  EXPECT_EQ(ReadFile(server.Home() / "ban.txt"), "127.0.0.1 32 cheating\n");
}

// The ban list is read back at start: a ban of the whole loopback range
// from a file refuses a client from any port.
TEST(NetProcess, BanFileIsReadAtStartWithItsMask) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"+showbanlist"}), [](const fs::path &home) {
    std::ofstream ban(home / "ban.txt");
    ban << "127.0.0.0 8 whole range\n" << std::string(400, 'x') << "\n";
  });
  ASSERT_TRUE(server.WaitFor("Map is now"));
  EXPECT_TRUE(server.WaitFor("127.0.0.0/8 (whole range)"));
  Process client("client", ClientArgs(port));
  EXPECT_TRUE(client.WaitFor("You have been banned"));
}

// ---- Hostile datagrams ----

// Every packet type cut short, every length up to a few bytes, huge counts
// and file fragments from an address that is not the server: the server
// keeps running and still takes a client.
TEST(NetProcess, HostileDatagramsLeaveTheServerRunning) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Process first("first", ClientArgs(port));
  ASSERT_TRUE(server.WaitFor(kJoined));

  const int hostile = socket(AF_INET, SOCK_DGRAM, 0);
  std::mt19937 random(7);
  for (UINT8 type = 0; type < 32; type++)
    for (size_t length = 0; length < 12; length++) {
      std::vector<UINT8> body(length);
      for (UINT8 &b : body) b = static_cast<UINT8>(random());
      SendFrom(hostile, port, Packet(type, body));
      SendFrom(hostile, port, Packet(type, std::vector<UINT8>(length, 0xFF), static_cast<UINT8>(1 + length)));
    }
  // A file request whose name runs past its area, and fragments with huge
  // lengths and positions.
  SendFrom(hostile, port, Packet(PT_REQUESTFILE, std::vector<UINT8>(400, 'a')));
  SendFrom(hostile, port, Packet(PT_FILEFRAGMENT, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}));
  SendFrom(hostile, port, Packet(PT_RESYNCHACK, {200}, 1));
  SendFrom(hostile, port, Packet(PT_SERVERTICS, {0, 255, 255, 1, 2, 3}));
  std::vector<UINT8> big(1400, 0xEE);
  SendFrom(hostile, port, Packet(PT_TEXTCMD, big, 2));
  close(hostile);

  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(server.Alive()) << server.Output();
  Process second("second", ClientArgs(port));
  EXPECT_TRUE(server.WaitFor(kJoined, 20s, 2)) << server.Output();
  EXPECT_TRUE(first.Alive());
  server.Stop();
  EXPECT_FALSE(server.Crashed()) << server.Output();
}

// Fragments from a third address and malformed fragments reach a joining
// client: it ignores them and completes its join.
TEST(NetProcess, ClientIgnoresForeignAndMalformedFragments) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  const UINT16 clientport = FreePort();
  Process client("client", {"-connect", "127.0.0.1:" + std::to_string(port), "-clientport", std::to_string(clientport)});
  const int third = socket(AF_INET, SOCK_DGRAM, 0);
  for (int i = 0; i < 40; i++) {
    SendFrom(third, clientport, Packet(PT_FILEFRAGMENT, {0, 0, 0, 0, 0x80, 4, 0, 'e', 'v', 'i', 'l'}, static_cast<UINT8>(1 + i)));
    SendFrom(third, clientport, Packet(PT_FILEFRAGMENT, {0, 0, 0, 0, 0, 0xFF, 0xFF}, static_cast<UINT8>(1 + i)));
    std::this_thread::sleep_for(20ms);
  }
  close(third);
  EXPECT_TRUE(server.WaitFor(kJoined));
  EXPECT_TRUE(client.WaitFor("(done)"));
  EXPECT_TRUE(client.Alive());
}

}  // namespace
