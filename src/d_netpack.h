// The wire format of game packets: bounded cursors that read and write
// little-endian fields, the packet header, and the table of packet types
// with the least body each type must carry.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "qtypes.h"

// ---- Bounded cursors ----

// Reads fields up to a known end. A read that would pass the end yields
// zeros and marks the reader failed, so a handler can read a whole body and
// test once whether it was all there.
class PacketReader {
 public:
  PacketReader(const UINT8 *start, const UINT8 *end) : p_(start), end_(end) {}
  PacketReader(const UINT8 *start, size_t size) : p_(start), end_(start + size) {}

  UINT8 u8() { return Has(1) ? *p_++ : Fail<UINT8>(); }
  INT8 s8() { return static_cast<INT8>(u8()); }
  UINT16 u16() {
    if (!Has(2)) return Fail<UINT16>();
    const UINT16 v = static_cast<UINT16>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
  }
  INT16 s16() { return static_cast<INT16>(u16()); }
  UINT32 u32() {
    if (!Has(4)) return Fail<UINT32>();
    const UINT32 v = static_cast<UINT32>(p_[0]) | (static_cast<UINT32>(p_[1]) << 8) |
                     (static_cast<UINT32>(p_[2]) << 16) | (static_cast<UINT32>(p_[3]) << 24);
    p_ += 4;
    return v;
  }
  INT32 s32() { return static_cast<INT32>(u32()); }
  // Copies n bytes out; on a short body the destination is zeroed.
  bool bytes(void *dest, size_t n) {
    if (!Has(n)) {
      std::memset(dest, 0, n);
      return Fail<bool>();
    }
    std::memcpy(dest, p_, n);
    p_ += n;
    return true;
  }
  // A text field of `width` bytes: the text ends at its first NUL or at the
  // field's end, whichever comes first, so an unterminated field never
  // leaks into the bytes after it.
  std::string text(size_t width) {
    if (!Has(width)) {
      Fail<bool>();
      return {};
    }
    const char *s = reinterpret_cast<const char *>(p_);
    const void *nul = std::memchr(s, 0, width);
    const size_t len = nul ? static_cast<size_t>(static_cast<const char *>(nul) - s) : width;
    p_ += width;
    return std::string(s, len);
  }
  // A NUL-terminated text of at most `maxlen` characters: the reader fails
  // when no NUL comes within the body.
  std::string cstring(size_t maxlen) {
    const size_t room = left();
    const void *nul = std::memchr(p_, 0, room);
    if (!nul) {
      p_ = end_;
      Fail<bool>();
      return {};
    }
    const size_t len = static_cast<size_t>(static_cast<const UINT8 *>(nul) - p_);
    std::string s(reinterpret_cast<const char *>(p_), len < maxlen ? len : maxlen);
    p_ += len + 1;
    return s;
  }
  bool skip(size_t n) {
    if (!Has(n)) return Fail<bool>();
    p_ += n;
    return true;
  }

  size_t left() const { return static_cast<size_t>(end_ - p_); }
  const UINT8 *pos() const { return p_; }
  const UINT8 *end() const { return end_; }
  bool ok() const { return ok_; }

 private:
  bool Has(size_t n) const { return ok_ && static_cast<size_t>(end_ - p_) >= n; }
  template <typename T>
  T Fail() {
    ok_ = false;
    return T{};
  }

  const UINT8 *p_;
  const UINT8 *end_;
  bool ok_ = true;
};

// Writes fields up to a known capacity. A write that would not fit is
// dropped whole and marks the writer failed; the caller tests ok() before
// it sends.
class PacketWriter {
 public:
  PacketWriter(UINT8 *start, size_t capacity) : start_(start), p_(start), end_(start + capacity) {}

  void u8(UINT8 v) {
    if (Room(1)) *p_++ = v;
  }
  void s8(INT8 v) { u8(static_cast<UINT8>(v)); }
  void u16(UINT16 v) {
    if (!Room(2)) return;
    p_[0] = static_cast<UINT8>(v);
    p_[1] = static_cast<UINT8>(v >> 8);
    p_ += 2;
  }
  void s16(INT16 v) { u16(static_cast<UINT16>(v)); }
  void u32(UINT32 v) {
    if (!Room(4)) return;
    for (int i = 0; i < 4; i++) p_[i] = static_cast<UINT8>(v >> (8 * i));
    p_ += 4;
  }
  void s32(INT32 v) { u32(static_cast<UINT32>(v)); }
  void bytes(const void *src, size_t n) {
    if (!Room(n)) return;
    if (n) std::memcpy(p_, src, n);
    p_ += n;
  }
  // A text in a field of `width` bytes, cut to width - 1 characters and
  // padded with NULs, so the field always ends with one.
  void text(const char *s, size_t width) {
    if (!Room(width)) return;
    std::memset(p_, 0, width);
    const size_t len = std::strlen(s);
    std::memcpy(p_, s, len < width ? len : width - 1);
    p_ += width;
  }
  // A text with its NUL.
  void cstring(const char *s) { bytes(s, std::strlen(s) + 1); }

  size_t size() const { return static_cast<size_t>(p_ - start_); }
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  UINT8 *pos() const { return p_; }
  bool ok() const { return ok_; }

 private:
  bool Room(size_t n) {
    if (!ok_ || static_cast<size_t>(end_ - p_) < n) {
      ok_ = false;
      return false;
    }
    return true;
  }

  UINT8 *start_;
  UINT8 *p_;
  UINT8 *end_;
  bool ok_ = true;
};

// ---- Packet header ----

// checksum (u32), ack, ackreturn, packettype, one reserved byte; the body follows.
inline constexpr size_t PACKET_HEADER = 8;
inline constexpr size_t PKT_CHECKSUM = 0;
inline constexpr size_t PKT_ACK = 4;
inline constexpr size_t PKT_ACKRETURN = 5;
inline constexpr size_t PKT_TYPE = 6;
inline constexpr size_t PKT_RESERVED = 7;

// The largest datagram the drivers carry, and the largest body.
inline constexpr size_t MAXPACKETLENGTH = 1450;
inline constexpr size_t MAXBODYLENGTH = MAXPACKETLENGTH - PACKET_HEADER;

// Version bytes every join and server-information body carries.
inline constexpr UINT8 VERSION = 201;
inline constexpr UINT8 SUBVERSION = 8;

// ---- Packet types ----

enum packettype_t : UINT8 {
  PT_NOTHING = 0,
  PT_SERVERCFG,
  PT_CLIENTCMD,
  PT_CLIENTMIS,
  PT_CLIENT2CMD,
  PT_CLIENT2MIS,
  PT_NODEKEEPALIVE,
  PT_NODEKEEPALIVEMIS,
  PT_SERVERTICS,
  PT_SERVERREFUSE,
  PT_SERVERSHUTDOWN,
  PT_CLIENTQUIT,
  PT_ASKINFO,
  PT_SERVERINFO,
  PT_PLAYERINFO,
  PT_REQUESTFILE,
  PT_ASKINFOVIAMS,
  PT_RESYNCHEND,
  PT_RESYNCHACK,
  PT_FILEFRAGMENT,  // the first type that may be refused when slots are short
  PT_TEXTCMD,
  PT_TEXTCMD2,
  PT_CLIENTJOIN,
  PT_NODETIMEOUT,  // made by the packet layer itself, never accepted from the wire
  PT_RESYNCHING,
  PT_PING,
  NUMPACKETTYPE
};

// Type name without its "PT_" prefix, as the packet dump writes it; "?" for
// a number past the table.
const char *PacketTypeName(UINT8 type);
// The least body a datagram of the type must carry to be read at all.
size_t PacketMinBody(UINT8 type);

// Fixed body sizes and field widths of the wire format.
inline constexpr size_t ACKRING_SIZE = 96;           // PT_NOTHING body
inline constexpr size_t SERVERCFG_HEAD = 25;         // before the net variables
inline constexpr size_t TICCMD_WIRE = 8;             // one ticcmd on the wire
inline constexpr size_t CLIENTCMD_BODY = 4 + TICCMD_WIRE;
inline constexpr size_t CLIENT2CMD_BODY = CLIENTCMD_BODY + TICCMD_WIRE;
inline constexpr size_t SERVERINFO_HEAD = 109;       // before the file-needed list
inline constexpr size_t SERVERINFO_MAXBODY = 1024;
inline constexpr size_t SERVERNAME_FIELD = 32;
inline constexpr size_t MAPNAME_FIELD = 8;
inline constexpr size_t MAPTITLE_FIELD = 33;
inline constexpr size_t PLAYERINFO_ENTRY = 36;
inline constexpr size_t PLAYERINFO_BODY = 32 * PLAYERINFO_ENTRY;
inline constexpr size_t PLAYERINFO_NAME = 22;
inline constexpr size_t ASKINFOVIAMS_ADDRESS = 22;
inline constexpr size_t FILEFRAGMENT_HEAD = 7;
inline constexpr size_t CLIENTJOIN_BODY = 4;
