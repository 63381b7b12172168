// The master server's wire: deadlines on a non-blocking socket for every
// step, messages read and written through bounded buffers, and the readers
// of each kind of answer.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "mserv_internal.h"

#ifndef MSG_NOSIGNAL
// Where the platform lacks this flag, 0 makes it a no-op in MS_Write; MS_ConnectNumeric sets
// SO_NOSIGPIPE on systems that offer that instead.
#define MSG_NOSIGNAL 0
#endif

namespace {

using clock_type = std::chrono::steady_clock;

// Header numbers travel big-endian, while the numbers inside records are little-endian. Bytes are
// widened to UINT32 first, since a byte of 128 or more shifted left by 24 would not fit a signed
// int.
UINT32 BigEndian(const UINT8 *p) {
  return (UINT32{p[0]} << 24) | (UINT32{p[1]} << 16) | (UINT32{p[2]} << 8) | UINT32{p[3]};
}
void PutBigEndian(UINT8 *p, UINT32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<UINT8>(v >> (24 - 8 * i));
}
// The bytes 01 02 00 00 give 1 + 2 * 256 = 513.
INT32 LittleEndian(const UINT8 *p) {
  return static_cast<INT32>(UINT32{p[0]} | (UINT32{p[1]} << 8) | (UINT32{p[2]} << 16) | (UINT32{p[3]} << 24));
}

// A field of `size` bytes copied as a text: it ends at its first NUL or at
// the field's end, whichever comes first.
void CopyField(char *to, size_t tosize, const UINT8 *from, size_t size) {
  // Stopping at n + 1 < tosize keeps room for the NUL, so a full 16-byte field copied into a
  // 16-byte array keeps 15 characters.
  size_t n = 0;
  while (n < size && n + 1 < tosize && from[n]) n++;
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// Waits for the socket to be readable or writable until the deadline.
bool WaitFor(INT32 fd, short events, clock_type::time_point deadline) {
  for (;;) {
    // The time left is worked out again on each pass, so a wait interrupted by a signal resumes
    // with the remainder rather than a full period. Less than a millisecond truncates to 0 and
    // counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int got = poll(&p, 1, static_cast<int>(left));
    // poll also returns a positive count for an error or a hang-up, so true means "try the call
    // now", not "it will succeed"; the caller's next socket call tells which.
    if (got > 0) return true;
    if (got < 0 && errno != EINTR) return false;
  }
}

// Callers take this once before their loop. Taking it anew inside the loop would let a peer that
// trickles bytes stretch a step without end.
clock_type::time_point Deadline() { return clock_type::now() + std::chrono::milliseconds(MS_DEADLINE_MS); }

}  // namespace

// ---- Records ----

UINT32 MS_NameCheck(const char *name) {
  // The characters are summed as signed bytes, as the master server sums
  // them; the rest is done unsigned so that no value overflows.
  INT32 sum = 0;
  for (const char *c = name; *c; c++) sum += static_cast<signed char>(*c);
  // Squaring drops the sign, and the mask clears the top bit so the result also fits a
  // non-negative INT32. For "A" the sum is 65, its square 4225, and the check 831480369. Names
  // with the same letters in another order get the same check.
  const UINT32 s = static_cast<UINT32>(sum);
  return (s * s * 0x9E3779B1u) & 0x7FFFFFFFu;
}

void MS_EncodeServer(UINT8 record[MS_SERVER_RECORD], UINT32 check, const char *port, const char *name, INT32 room) {
  // The zero fill ends the texts: strncpy below copies at most one byte less than each field
  // holds, so a NUL remains after even the longest text. Bytes 4 to 31, the address among them,
  // stay zero.
  std::memset(record, 0, MS_SERVER_RECORD);
  for (int i = 0; i < 4; i++) record[i] = static_cast<UINT8>(check >> (8 * i));
  std::strncpy(reinterpret_cast<char *>(record + 32), port, 7);
  std::strncpy(reinterpret_cast<char *>(record + 40), name, 31);
  for (int i = 0; i < 4; i++) record[72 + i] = static_cast<UINT8>(static_cast<UINT32>(room) >> (8 * i));
  std::strncpy(reinterpret_cast<char *>(record + 76), "2.1.8", 7);
}

// The fields lie back to back from offset 16: address 16, port 32, name 40, room 72, version 76,
// ending at 84. MS_EncodeServer must keep to the same offsets.
void MS_DecodeServer(const UINT8 *record, msg_server_t *server) {
  server->valid = 1;
  CopyField(server->ip, sizeof server->ip, record + 16, 16);
  CopyField(server->port, sizeof server->port, record + 32, 8);
  CopyField(server->name, sizeof server->name, record + 40, 32);
  server->room = LittleEndian(record + 72);
  CopyField(server->version, sizeof server->version, record + 76, 8);
}

// Newlines pass, but bytes from 127 up are dropped along with the control bytes. The limit counts
// kept characters, not input: "a", tab, "b" with a limit of 2 gives "ab".
std::string MS_Printable(const char *text, size_t limit) {
  std::string out;
  for (const char *c = text; *c && out.size() < limit; c++) {
    const unsigned char ch = static_cast<unsigned char>(*c);
    if (ch == '\n' || (ch >= 32 && ch < 127)) out += static_cast<char>(ch);
  }
  return out;
}

// ---- Answers ----

INT32 MS_ReadMessage(const msreceive_t &receive, msheader_t *header, UINT8 *body, size_t maxbody) {
  UINT8 head[MS_HEADER_SIZE];
  if (!receive(head, sizeof head)) return MS_READ_ERROR;
  header->type = static_cast<INT32>(BigEndian(head + 4));
  header->room = static_cast<INT32>(BigEndian(head + 8));
  header->length = BigEndian(head + 12);
  // The refused body stays unread in the stream, where it would be taken for the next header. The
  // readers below therefore give up on the whole exchange after any negative result.
  if (header->length > maxbody) return MS_TOO_LONG;
  // The readers reuse one buffer for several messages; zeroing it makes a short record decode as
  // empty fields instead of leftovers from the previous one.
  std::memset(body, 0, maxbody);
  // An empty body is a valid message, which the list readers take as the end of the list.
  if (header->length && !receive(body, header->length)) return MS_READ_ERROR;
  return 0;
}

INT32 MS_ReadRooms(const msreceive_t &receive, msg_rooms_t rooms[NUM_LIST_ROOMS + 1], msg_ban_t *ban) {
  // The buffer fits the larger ban record because the type is known only once the message has been
  // read. Room answers are therefore held to their own size further down.
  UINT8 body[MS_BAN_RECORD];
  // Clearing all 17 entries first means the one after the last room read has valid at 0, which is
  // the end marker, however early the list stops.
  for (INT32 i = 0; i <= NUM_LIST_ROOMS; i++) rooms[i] = msg_rooms_t{};
  for (INT32 i = 0; i < NUM_LIST_ROOMS; i++) {
    msheader_t header;
    if (MS_ReadMessage(receive, &header, body, sizeof body) < 0) return -1;
    if (header.type == PING_SERVER_MSG) {
      CopyField(ban->ipstart, sizeof ban->ipstart, body + 16, 16);
      CopyField(ban->ipend, sizeof ban->ipend, body + 32, 16);
      CopyField(ban->endstamp, sizeof ban->endstamp, body + 48, 32);
      // The field has 339 - 80 = 259 bytes and the array 256, so at most 255 characters are kept.
      CopyField(ban->reason, sizeof ban->reason, body + 80, MS_BAN_RECORD - 80);
      return -2;
    }
    if (header.length == 0) return 1;
    if (header.length > MS_ROOM_RECORD) return -1;
    rooms[i].valid = 1;
    rooms[i].id = LittleEndian(body + 16);
    CopyField(rooms[i].name, sizeof rooms[i].name, body + 20, 32);
    CopyField(rooms[i].motd, sizeof rooms[i].motd, body + 52, 255);
  }
  return 1;  // the 17th entry stays the end marker
}

INT32 MS_ReadServers(const msreceive_t &receive, msg_server_t servers[NUM_LIST_SERVER + 1]) {
  UINT8 body[MS_SERVER_RECORD];
  for (INT32 i = 0; i <= NUM_LIST_SERVER; i++) servers[i] = msg_server_t{};
  for (INT32 i = 0; i < NUM_LIST_SERVER; i++) {
    msheader_t header;
    if (MS_ReadMessage(receive, &header, body, sizeof body) < 0) return -1;
    // Records fill the array from 0, so the index of the empty message is the count, and the
    // cleared entry at that index is the end marker.
    if (header.length == 0) return i;
    MS_DecodeServer(body, &servers[i]);
  }
  return NUM_LIST_SERVER;
}

INT32 MS_ReadVersion(const msreceive_t &receive, std::string *version) {
  UINT8 body[MS_VERSION_TEXT + 1];
  msheader_t header;
  if (MS_ReadMessage(receive, &header, body, MS_VERSION_TEXT) < 0) return -1;
  // MS_ReadMessage fills and zeroes just the first 31 bytes; the 32nd is set here so that a
  // full-length text still ends.
  body[MS_VERSION_TEXT] = '\0';
  version->assign(reinterpret_cast<const char *>(body));
  return 1;
}

INT32 MS_ReadTextList(const msreceive_t &receive, const std::function<void(const std::string &)> &line) {
  // A line of the list is a text of at most 255 characters; a longer body
  // is cut when shown, and a body past 4 KB fails the list.
  constexpr size_t MAXBODY = 4096;
  std::unique_ptr<UINT8[]> body(new UINT8[MAXBODY + 1]);
  for (INT32 i = 0; i < NUM_LIST_SERVER; i++) {
    msheader_t header;
    if (MS_ReadMessage(receive, &header, body.get(), MAXBODY) < 0) return -1;
    if (header.length == 0) return i;
    body[MAXBODY] = 0;
    // Lines are handed over as they arrive, so a list that fails later returns -1 after its
    // earlier lines have already gone out.
    line(MS_Printable(reinterpret_cast<const char *>(body.get()), MS_LIST_LINE));
  }
  // The list must end after 64 lines: a master that goes on is not
  // giving a list.
  msheader_t header;
  if (MS_ReadMessage(receive, &header, body.get(), MAXBODY) < 0 || header.length != 0) return -1;
  return NUM_LIST_SERVER;
}

// ---- Sockets ----

namespace {

// A lookup that outlives its deadline is left to finish on its own: the
// shared record keeps what it writes alive.
struct lookup_t {
  // Guards the three results below, which the lookup thread writes and MS_LookUp reads.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool ok = false;
  std::string numeric;
};

}  // namespace

bool MS_LookUp(const char *host, const char *port, std::string *numeric) {
  if (!host || !*host) return false;
  in_addr direct{};
  // A numeric address needs no resolver, so it costs neither a thread nor a wait.
  if (inet_pton(AF_INET, host, &direct) == 1) {
    numeric->assign(host);
    return true;
  }
  auto job = std::make_shared<lookup_t>();
  // getaddrinfo offers no timeout, hence the thread. It holds copies of the host and port and a
  // share of the job, because after a timeout the caller's strings may be gone while it still
  // runs.
  std::thread([job, name = std::string(host), service = std::string(port ? port : "")] {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *result = nullptr;
    bool ok = false;
    char text[INET_ADDRSTRLEN] = {};
    if (getaddrinfo(name.c_str(), service.empty() ? nullptr : service.c_str(), &hints, &result) == 0 && result) {
      // The hints ask for AF_INET, which makes this cast valid. The first address of the result is
      // the one used.
      const auto *a = reinterpret_cast<const sockaddr_in *>(result->ai_addr);
      ok = inet_ntop(AF_INET, &a->sin_addr, text, sizeof text) != nullptr;
      freeaddrinfo(result);
    }
    // The lock is taken after the slow lookup; held during it, it would keep the waiting caller
    // from waking at its deadline.
    std::lock_guard<std::mutex> lock(job->mutex);
    job->ok = ok;
    job->numeric = text;
    job->done = true;
    job->finished.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(job->mutex);
  // The predicate covers a thread that finished before the wait began, as well as spurious
  // wake-ups. On a timeout the caller's text is left untouched.
  if (!job->finished.wait_for(lock, std::chrono::milliseconds(MS_DEADLINE_MS), [&] { return job->done; })) return false;
  if (!job->ok) return false;
  *numeric = job->numeric;
  return true;
}

INT32 MS_ConnectNumeric(const std::string &numeric, const char *port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  char *end = nullptr;
  const long p = port ? std::strtol(port, &end, 10) : 0;
  // The whole text must be a number from 1 to 65535: an empty text, "80x" and "70000" are all
  // refused before a socket is opened.
  if (!port || end == port || *end || p <= 0 || p > 65535) return MS_CONNECT_ERROR;
  to.sin_port = htons(static_cast<uint16_t>(p));
  if (inet_pton(AF_INET, numeric.c_str(), &to.sin_addr) != 1) return MS_CONNECT_ERROR;
  const int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd < 0) return MS_CONNECT_ERROR;
  // This has to come before connect: a blocking connect would wait for the system's own timeout,
  // not ours.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
#ifdef SO_NOSIGPIPE
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
  if (connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0) return fd;
  if (errno != EINPROGRESS || !WaitFor(fd, POLLOUT, Deadline())) {
    close(fd);
    return MS_CONNECT_ERROR;
  }
  // A writable socket means only that the attempt has ended; SO_ERROR says whether it succeeded.
  int error = 0;
  socklen_t len = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
    close(fd);
    // Set after close, which may change errno itself, so the caller sees the reason the connect
    // failed.
    errno = error;
    return MS_CONNECT_ERROR;
  }
  return fd;
}

INT32 MS_Connect(const char *host, const char *port) {
  std::string numeric;
  // Lookup and connect have separate deadlines, so the two together can take up to about ten
  // seconds.
  if (!MS_LookUp(host, port, &numeric)) return MS_GETHOSTBYNAME_ERROR;
  return MS_ConnectNumeric(numeric, port);
}

INT32 MS_Write(INT32 fd, INT32 type, INT32 room, const void *body, size_t length) {
  std::string message(MS_HEADER_SIZE + length, '\0');
  auto *p = reinterpret_cast<UINT8 *>(message.data());
  PutBigEndian(p + 4, static_cast<UINT32>(type));
  PutBigEndian(p + 8, static_cast<UINT32>(room));
  PutBigEndian(p + 12, static_cast<UINT32>(length));
  if (length) std::memcpy(p + MS_HEADER_SIZE, body, length);
  // One deadline covers the whole message, however many partial sends it takes.
  const auto deadline = Deadline();
  size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && WaitFor(fd, POLLOUT, deadline))
      continue;
    return MS_WRITE_ERROR;
  }
  return 0;
}

msreceive_t MS_SocketReceiver(INT32 fd) {
  // The receiver borrows the descriptor: it must stay open as long as the receiver is used, and
  // closing it is left to MS_CloseSocket. Each call starts a deadline of its own.
  return [fd](UINT8 *into, size_t length) {
    const auto deadline = Deadline();
    size_t got = 0;
    while (got < length) {
      const ssize_t n = recv(fd, into + got, length - got, 0);
      if (n > 0) {
        got += static_cast<size_t>(n);
        continue;
      }
      // 0 is the master server closing the connection: the answer is cut.
      if (n == 0) return false;
      if ((errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && WaitFor(fd, POLLIN, deadline)) continue;
      return false;
    }
    return true;
  };
}

void MS_CloseSocket(INT32 fd) {
  // Negative values are ignored, so an error code returned by MS_Connect may be passed here as it
  // is.
  if (fd >= 0) close(fd);
}
