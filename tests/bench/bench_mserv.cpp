// MasterClient_Ticker on a hosting server whose master server is silent
// (it takes the connection and never answers) or refuses the connection:
// every tic, and the worst tic, with a refresh falling due every 35 tics
// (the seconds clock is moved on 120 s each time), so that the starting
// and the finishing of registrations are inside the measured tics. The
// goal is under 0.1 ms a tic and a worst tic under 1 ms: the registration
// runs on its worker and the tic only looks at it.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "command.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "i_tcp.h"
#include "mserv.h"
#include "z_zone.h"

namespace {

time_t now = 1000000;
time_t Clock() { return now; }

// A TCP listener on 127.0.0.1 that never accepts (silent: the connection
// completes in its backlog), or a port with nothing behind it (refusing).
struct Master {
  int fd = -1;
  UINT16 port = 0;
  explicit Master(bool listening) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    if (listening) {
      listen(fd, 128);
    } else {
      close(fd);
      fd = -1;
    }
  }
  ~Master() {
    if (fd >= 0) close(fd);
  }
};

void Start() {
  static bool done = false;
  if (done) return;
  done = true;
  Z_Init();
  COM_Init();
  AddMServCommands();
}

void BM_MasterClientTicker(benchmark::State &state) {
  Start();
  const bool silent = state.range(0) != 0;
  Master master(silent);
  ms_clock = Clock;
  CV_Set(&cv_masterserver, ("127.0.0.1:" + std::to_string(master.port)).c_str());
  server = netgame = serverrunning = true;
  ms_RoomId = 3;
  RegisterServer();
  double worst = 0;
  INT64 tics = 0;
  for (auto _ : state) {
    if (++tics % 35 == 0) now += 120;
    const auto start = std::chrono::steady_clock::now();
    MasterClient_Ticker();
    const double took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (took > worst) worst = took;
  }
  state.counters["worst_us"] = worst;
  UnregisterServer();
  server = netgame = serverrunning = false;
}
BENCHMARK(BM_MasterClientTicker)->Arg(1)->Arg(0)->ArgName("silent")->Iterations(20000);

}  // namespace
