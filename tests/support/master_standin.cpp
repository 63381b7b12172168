// The test master server: see master_standin.h.
#include "master_standin.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "d_netpack.h"
#include "net_process.h"

namespace master {

namespace {

// Appends v to the end of out, highest byte first, so 0x01020304 becomes 01 02 03 04. Message
// headers use this order; the numbers inside records go through PutLE instead.
void PutBE(std::vector<UINT8> &out, UINT32 v) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<UINT8>(v >> (24 - 8 * i)));
}

// A header is 16 bytes: four zeros, then type at 4, room at 8 and length at 12, the offsets Serve
// reads. The length is not checked against any body, which lets Answer announce more than it
// sends.
std::vector<UINT8> Header(INT32 type, INT32 room, UINT32 length) {
  std::vector<UINT8> h(4, 0);
  PutBE(h, static_cast<UINT32>(type));
  PutBE(h, static_cast<UINT32>(room));
  PutBE(h, length);
  return h;
}

// With `terminated`, at most size - 1 characters are kept and the rest is zero: "5029" in 8 bytes
// is four characters and four zeros. Otherwise the field is padded with 'A' and holds no NUL. The
// record must already reach offset + size.
void PutText(std::vector<UINT8> &record, size_t offset, size_t size, const std::string &text, bool terminated) {
  for (size_t i = 0; i < size; i++)
    record[offset + i] = terminated ? (i < text.size() && i + 1 < size ? static_cast<UINT8>(text[i]) : 0)
                                    : static_cast<UINT8>(i < text.size() ? text[i] : 'A');
}

void PutLE(std::vector<UINT8> &record, size_t offset, UINT32 v) {
  for (int i = 0; i < 4; i++) record[offset + i] = static_cast<UINT8>(v >> (8 * i));
}

// 307 bytes is where the last field ends (52 + 255); the first 16 stay zero.
std::vector<UINT8> RoomRecord(const Room &room, bool terminated) {
  std::vector<UINT8> r(307, 0);
  PutLE(r, 16, static_cast<UINT32>(room.id));
  PutText(r, 20, 32, room.name, terminated);
  PutText(r, 52, 255, room.description, terminated);
  return r;
}

// The port, name, room and version offsets are the ones Serve reads from a registration, so both
// must change together.
std::vector<UINT8> ServerRecord(const Server &s, bool terminated) {
  std::vector<UINT8> r(84, 0);
  PutText(r, 16, 16, s.ip, terminated);
  PutText(r, 32, 8, s.port, terminated);
  PutText(r, 40, 32, s.name, terminated);
  PutLE(r, 72, static_cast<UINT32>(s.room));
  PutText(r, 76, 8, s.version, terminated);
  return r;
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection closed by
// the client into a failed send instead of a signal that would end the test process.
bool SendAll(int fd, const std::vector<UINT8> &bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// An empty body gives a bare header of length 0, which Answer uses to end a list.
bool SendMessage(int fd, INT32 type, const std::vector<UINT8> &body) {
  std::vector<UINT8> m = Header(type, 0, static_cast<UINT32>(body.size()));
  m.insert(m.end(), body.begin(), body.end());
  return SendAll(fd, m);
}

// The 5 seconds apply to each wait, not to the whole read. A timeout, an error or a close before
// `length` bytes gives false.
bool ReceiveAll(int fd, UINT8 *into, size_t length) {
  size_t got = 0;
  while (got < length) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return false;
    const ssize_t n = recv(fd, into + got, length - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// The bytes are widened before the shift, because a byte of 0x80 or more shifted by 24 would
// overflow an int.
UINT32 BE(const UINT8 *p) { return (UINT32{p[0]} << 24) | (UINT32{p[1]} << 16) | (UINT32{p[2]} << 8) | p[3]; }

}  // namespace

// Stops at a NUL, the field's end or the body's end, so a short body gives a shorter or empty
// text.
std::string RecordText(const std::vector<UINT8> &body, size_t offset, size_t size) {
  std::string text;
  for (size_t i = offset; i < offset + size && i < body.size() && body[i]; i++) text += static_cast<char>(body[i]);
  return text;
}

// A body too short to hold the field gives 0, the same as a record that names room 0.
INT32 RecordRoom(const std::vector<UINT8> &body) {
  if (body.size() < 76) return 0;
  return static_cast<INT32>(UINT32{body[72]} | (UINT32{body[73]} << 8) | (UINT32{body[74]} << 16) |
                            (UINT32{body[75]} << 24));
}

UINT32 RecordCheck(const std::vector<UINT8> &body) {
  if (body.size() < 4) return 0;
  return UINT32{body[0]} | (UINT32{body[1]} << 8) | (UINT32{body[2]} << 16) | (UINT32{body[3]} << 24);
}

Standin::Standin(UINT16 port) {
  // TCP at a port the system picks, then UDP at the same number.
  for (int attempt = 0; attempt < 20 && udp_ < 0; attempt++) {
    tcp_ = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(tcp_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = netproc::Loopback(port);
    bind(tcp_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(tcp_, 16);
    socklen_t len = sizeof a;
    // With port 0 the system chooses at bind, so the number is read back here for the UDP socket
    // to share.
    getsockname(tcp_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    udp_ = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in u = netproc::Loopback(port_);
    // The number can be free for TCP yet taken for UDP. Both sockets are then dropped, and udp_
    // going back to -1 keeps the loop trying.
    if (bind(udp_, reinterpret_cast<const sockaddr *>(&u), sizeof u) != 0) {
      close(udp_);
      close(tcp_);
      udp_ = tcp_ = -1;
    }
  }
  acceptor_ = std::thread([this] { Accept(); });
  relay_ = std::thread([this] { Relay(); });
}

Standin::~Standin() {
  // The loops look at stop_ between polls of 50 ms. The acceptor is joined first, so no connection
  // thread can be added once the list is taken.
  stop_ = true;
  acceptor_.join();
  relay_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The threads are moved out under the lock but joined without it, since Serve takes mutex_
    // itself and would otherwise never finish.
    connections.swap(connections_);
  }
  for (std::thread &t : connections) t.join();
  close(tcp_);
  close(udp_);
}

std::string Standin::Address() const { return "127.0.0.1:" + std::to_string(port_); }

// Answer copies the settings when it starts, so a change reaches later answers and not one already
// under way.
void Standin::SetMode(Mode mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  mode_ = mode;
}
void Standin::SetRooms(std::vector<Room> rooms) {
  std::lock_guard<std::mutex> lock(mutex_);
  rooms_ = std::move(rooms);
}
// Replaces only the list set by the test; servers that registered themselves stay listed.
void Standin::SetServers(std::vector<Server> servers) {
  std::lock_guard<std::mutex> lock(mutex_);
  servers_ = std::move(servers);
}
void Standin::SetVersion(std::string version) {
  std::lock_guard<std::mutex> lock(mutex_);
  version_ = std::move(version);
}
void Standin::SetTextList(std::vector<std::string> lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_ = std::move(lines);
}

std::vector<Message> Standin::Log() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

// Counts the whole log, including messages from before the call, so waiting for a second one needs
// count 2. Messages are logged before they are answered, so true does not mean the answer has gone
// out.
bool Standin::WaitFor(INT32 type, size_t count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return logged_.wait_for(lock, limit, [&] {
    size_t n = 0;
    for (const Message &m : log_)
      if (m.type == type) n++;
    return n >= count;
  });
}

void Standin::Accept() {
  while (!stop_) {
    pollfd p{tcp_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const int fd = accept(tcp_, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // Each connection has its own thread, so one held open by Mode::silence does not keep others
    // waiting.
    connections_.emplace_back([this, fd] { Serve(fd); });
  }
}

void Standin::Serve(int fd) {
  UINT8 head[16];
  Message request{};
  bool ok = ReceiveAll(fd, head, sizeof head);
  if (ok) {
    request.type = static_cast<INT32>(BE(head + 4));
    request.room = static_cast<INT32>(BE(head + 8));
    const UINT32 length = BE(head + 12);
    // Checked before the resize, so a huge announced length allocates nothing; such a request is
    // closed without being logged or answered.
    if (length > 4096) ok = false;
    request.body.resize(ok ? length : 0);
    if (ok && length) ok = ReceiveAll(fd, request.body.data(), length);
  }
  if (ok) {
    {
      // This lock must end before Answer, which takes the same non-recursive mutex.
      std::lock_guard<std::mutex> lock(mutex_);
      log_.push_back(request);
      // A registered server is listed in its room at the address it
      // came from.
      if ((request.type == 101 || request.type == 216) && request.body.size() >= 84) {
        Server s{"127.0.0.1", RecordText(request.body, 32, 8), RecordText(request.body, 40, 32),
                 RecordRoom(request.body), RecordText(request.body, 76, 8)};
        // The port identifies a server: registering again replaces the old entry, and message 103
        // removes by port as well.
        std::erase_if(registered_, [&](const Server &r) { return r.port == s.port; });
        registered_.push_back(s);
      } else if (request.type == 103 && request.body.size() >= 84) {
        const std::string port = RecordText(request.body, 32, 8);
        std::erase_if(registered_, [&](const Server &r) { return r.port == port; });
      }
    }
    logged_.notify_all();
    Answer(fd, request);
  }
  close(fd);
}

bool Standin::Answer(int fd, const Message &request) {
  Mode mode;
  std::vector<Room> rooms;
  std::vector<Server> servers;
  std::string version;
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    mode = mode_;
    rooms = rooms_;
    servers = servers_;
    // Registered servers are filtered by the requested room; those from SetServers are listed
    // whatever their room.
    for (const Server &s : registered_)
      if (s.room == request.room) servers.push_back(s);
    version = version_;
    lines = lines_;
  }
  // Registrations get no answer.
  if (request.type == 101 || request.type == 216 || request.type == 103) return true;
  const bool roomrequest = request.type == 210 || request.type == 212;

  switch (mode) {
    case Mode::huge_length: return SendAll(fd, Header(request.type, 0, 0x7FFFFFFF));
    case Mode::short_then_close: {
      std::vector<UINT8> m = Header(request.type, 0, 84);
      // Grows the 16-byte header to 56 bytes, so 40 of the announced 84 follow.
      m.resize(m.size() + 40, 'x');
      return SendAll(fd, m);
    }
    case Mode::silence:
      // Holds the connection until the client gives up.
      for (int i = 0; i < 400 && !stop_; i++) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
          UINT8 b;
          // A closed connection also polls as readable, and recv then returns 0. Bytes that do
          // arrive are thrown away.
          if (recv(fd, &b, 1, 0) <= 0) return true;
        }
      }
      return true;
    case Mode::immediate_close: return true;
    case Mode::endless: {
      const std::vector<UINT8> body = roomrequest ? RoomRecord({5, "Loop", "Again"}, true)
                                                  : ServerRecord({"127.0.0.9", "5029", "Loop", 3}, true);
      while (!stop_ && SendMessage(fd, request.type, body)) {
      }
      return true;
    }
    case Mode::ban: {
      std::vector<UINT8> r(339, 0);
      PutText(r, 16, 16, "127.0.0.0", true);
      PutText(r, 32, 16, "127.0.0.255", true);
      PutText(r, 48, 32, "never", true);
      PutText(r, 80, 259, "Testing\x1b[2J bans", true);
      return SendMessage(fd, 215, r);
    }
    case Mode::rooms17:
      // Only the list is replaced; the records and the end message then go out as in normal mode.
      rooms.clear();
      for (INT32 i = 1; i <= 17; i++) rooms.push_back({i, "Room " + std::to_string(i), "Number " + std::to_string(i)});
      break;
    case Mode::servers65:
      servers.clear();
      for (INT32 i = 0; i < 65; i++) servers.push_back({"127.0.0." + std::to_string(10 + i), "5029", "S" + std::to_string(i), request.room});
      break;
    default: break;
  }
  const bool terminated = mode != Mode::unterminated;
  switch (request.type) {
    case 210:
    case 212:
      for (const Room &room : rooms)
        if (!SendMessage(fd, request.type, RoomRecord(room, terminated))) return false;
      break;
    case 205:
      for (const Server &s : servers)
        if (!SendMessage(fd, request.type, ServerRecord(s, terminated))) return false;
      break;
    case 213: {
      std::vector<UINT8> text(version.begin(), version.end());
      // The NUL counts in the length: "NULL" is sent as 5 bytes, or 4 when unterminated.
      if (terminated) text.push_back(0);
      if (!SendMessage(fd, 213, text)) return false;
      break;
    }
    case 200:
      for (const std::string &line : lines) {
        std::vector<UINT8> text(line.begin(), line.end());
        if (terminated) text.push_back(0);
        if (!SendMessage(fd, 200, text)) return false;
      }
      break;
    default: break;
  }
  // The empty message marks the end of the answer. For a type the switch does not know, it is the
  // whole answer.
  return SendMessage(fd, request.type, {});
}

void Standin::Relay() {
  while (!stop_) {
    pollfd p{udp_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    UINT8 request[64];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t got = recvfrom(udp_, request, sizeof request, 0, reinterpret_cast<sockaddr *>(&from), &len);
    // The buffer is larger than a request, so an overlong datagram shows a size other than 24
    // instead of being cut to fit.
    if (got != 24) continue;
    // One byte more than the field, so an address filling all 16 bytes still ends in a NUL.
    char ip[17] = {};
    std::memcpy(ip, request, 16);
    const UINT16 port = static_cast<UINT16>(request[16] | (request[17] << 8));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (inet_pton(AF_INET, ip, &to.sin_addr) != 1) continue;
    char client[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, client, sizeof client);
    const std::string asker = std::string(client) + ":" + std::to_string(ntohs(from.sin_port));
    std::vector<UINT8> body(22, 0);
    std::memcpy(body.data(), asker.data(), asker.size() < 21 ? asker.size() : 21);
    body.insert(body.end(), request + 20, request + 24);
    const std::vector<UINT8> packet = netproc::Packet(PT_ASKINFOVIAMS, body);
    sendto(udp_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    relayed_++;
  }
}

}  // namespace master
