// A master server for the tests: TCP and UDP on 127.0.0.1 at one port the
// system picks. It logs every message it gets, answers from what the test
// set (rooms, servers, version, text list) plus the servers that registered
// with it, and can answer in hostile ways instead. On UDP it relays the
// 24-byte information requests of clients to the named server as
// PT_ASKINFOVIAMS, from its own address.
#pragma once

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qtypes.h"

namespace master {

enum class Mode {
  normal,
  huge_length,     // a header announcing 0x7FFFFFFF bytes
  short_then_close,  // a header, half its body, then the connection closed
  silence,         // nothing at all, the connection kept open
  immediate_close, // the connection closed before any answer
  endless,         // answers without the end, for ever
  unterminated,    // every text field filled to its end without a NUL
  rooms17,         // 17 rooms
  servers65,       // 65 servers
  ban,             // a ban answer
};

struct Message {
  INT32 type;
  INT32 room;
  std::vector<UINT8> body;
};

struct Room {
  INT32 id;
  std::string name, description;
};

struct Server {
  std::string ip, port, name;
  INT32 room;
  std::string version = "2.1.8";
};

class Standin {
 public:
  // At a port the system picks, or at the given one.
  explicit Standin(UINT16 port = 0);
  ~Standin();
  UINT16 Port() const { return port_; }
  // "127.0.0.1:<port>", the value of "masterserver".
  std::string Address() const;

  void SetMode(Mode mode);
  void SetRooms(std::vector<Room> rooms);
  void SetServers(std::vector<Server> servers);
  // The answer to the version check ("NULL" when up to date).
  void SetVersion(std::string version);
  void SetTextList(std::vector<std::string> lines);

  std::vector<Message> Log();
  // Waits until `count` messages of the type have come.
  bool WaitFor(INT32 type, size_t count, std::chrono::milliseconds limit);
  size_t Relayed() const { return relayed_; }

 private:
  void Accept();
  void Serve(int fd);
  void Relay();
  bool Answer(int fd, const Message &request);

  int tcp_ = -1, udp_ = -1;
  UINT16 port_ = 0;
  std::mutex mutex_;
  std::condition_variable logged_;
  std::vector<Message> log_;
  Mode mode_ = Mode::normal;
  std::vector<Room> rooms_;
  std::vector<Server> servers_;
  std::vector<Server> registered_;
  std::string version_ = "NULL";
  std::vector<std::string> lines_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> relayed_{0};
  std::thread acceptor_, relay_;
  std::vector<std::thread> connections_;
};

// The record fields of a logged server record.
std::string RecordText(const std::vector<UINT8> &body, size_t offset, size_t size);
INT32 RecordRoom(const std::vector<UINT8> &body);
UINT32 RecordCheck(const std::vector<UINT8> &body);

}  // namespace master
