// The master server's wire: messages of a 16-byte header and a body over
// one TCP connection per exchange, every step bounded by a deadline, and
// the readers of the answers, which take any byte source (a socket, or a
// buffer in the fuzz target).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "mserv.h"
#include "qtypes.h"

// Message types.
enum : INT32 {
  ADD_SERVER_MSG = 101,
  REMOVE_SERVER_MSG = 103,
  GET_SERVER_MSG = 200,
  GET_SHORT_SERVER_MSG = 205,
  GET_ROOMS_MSG = 210,
  GET_ROOMS_HOST_MSG = 212,
  GET_VERSION_MSG = 213,
  ADD_SERVERv2_MSG = 216,
  PING_SERVER_MSG = 215,  // from the master: the asking address is banned
};

inline constexpr size_t MS_HEADER_SIZE = 16;
inline constexpr size_t MS_SERVER_RECORD = 84;
inline constexpr size_t MS_ROOM_RECORD = 307;
inline constexpr size_t MS_BAN_RECORD = 339;
inline constexpr size_t MS_VERSION_TEXT = 31;
// The longest line of the text list.
inline constexpr size_t MS_LIST_LINE = 255;
// Every step of an exchange (lookup, connect, send, each answer) ends
// within this time.
inline constexpr int MS_DEADLINE_MS = 5000;

// Results of the exchange steps.
enum : INT32 {
  MS_NO_SOCKET = -201,
  MS_CONNECT_ERROR = -203,
  MS_WRITE_ERROR = -210,
  MS_READ_ERROR = -211,
  MS_TOO_LONG = -212,
  MS_GETHOSTBYNAME_ERROR = -220,
};

// Receives exactly `length` bytes into `into`; false when they do not all
// arrive (closed, an error, or the deadline).
using msreceive_t = std::function<bool(UINT8 *into, size_t length)>;

struct msheader_t {
  INT32 type;
  INT32 room;
  UINT32 length;
};

// One answer: its header and at most `maxbody` bytes of body, the rest of
// `body` zero-filled. A longer body fails (MS_TOO_LONG) before any of it
// is read; a short read fails with MS_READ_ERROR.
INT32 MS_ReadMessage(const msreceive_t &receive, msheader_t *header, UINT8 *body, size_t maxbody);

// The ban record a type-215 answer carries, its fields cut at their ends.
struct msg_ban_t {
  char ipstart[16];
  char ipend[16];
  char endstamp[32];
  char reason[256];
};

// Reads the answers to a room request into `rooms` (at most 16, then the
// end marker): 1 read, -1 the answers stopped or failed, -2 a ban (in
// `ban`).
INT32 MS_ReadRooms(const msreceive_t &receive, msg_rooms_t rooms[NUM_LIST_ROOMS + 1], msg_ban_t *ban);
// Reads the answers to a server-list request (at most 64, then the end
// marker): the count, or -1.
INT32 MS_ReadServers(const msreceive_t &receive, msg_server_t servers[NUM_LIST_SERVER + 1]);
// Reads the version answer: 1 with its text (at most 31 bytes), else -1.
INT32 MS_ReadVersion(const msreceive_t &receive, std::string *version);
// Reads the text list: each answer's text (cut at 255 characters, control
// bytes dropped) goes to `line`; at most 64 lines, and a list that does not
// end after them fails. The count, or -1.
INT32 MS_ReadTextList(const msreceive_t &receive, const std::function<void(const std::string &)> &line);
// Decodes a server record of 84 bytes, fields cut at their ends.
void MS_DecodeServer(const UINT8 *record, msg_server_t *server);
// Builds the server record: check, port text, name (cut to 31), room and
// version.
void MS_EncodeServer(UINT8 record[MS_SERVER_RECORD], UINT32 check, const char *port, const char *name, INT32 room);
// The name check a registration carries.
UINT32 MS_NameCheck(const char *name);
// A copy of the text without control bytes (the master's texts are shown
// only through it), cut at `limit` characters.
std::string MS_Printable(const char *text, size_t limit);

// ---- The socket side ----

// Resolves the host (IPv4, stream) within the deadline: true with the
// numeric address.
bool MS_LookUp(const char *host, const char *port, std::string *numeric);
// Connects to the numeric address within the deadline: a connected
// non-blocking socket, or MS_CONNECT_ERROR.
INT32 MS_ConnectNumeric(const std::string &numeric, const char *port);
// Looks up and connects: a socket, or MS_GETHOSTBYNAME_ERROR /
// MS_CONNECT_ERROR.
INT32 MS_Connect(const char *host, const char *port);
// Sends one message within the deadline: 0 or MS_WRITE_ERROR.
INT32 MS_Write(INT32 fd, INT32 type, INT32 room, const void *body, size_t length);
// A receiver reading the socket, each message within the deadline.
msreceive_t MS_SocketReceiver(INT32 fd);
void MS_CloseSocket(INT32 fd);
