// Bounded little-endian cursors for every binary format the program reads
// or writes: packets, replays, ghosts, the game data file and save slots.
// A reader knows where its data ends and a writer knows its capacity, so no
// field is ever read or written past them; a short read or an overflow is
// remembered and tested once, after a whole record.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "m_bytes.h"
#include "qtypes.h"

// Reads fields up to a known end. A read that would pass the end yields
// zeros and marks the reader failed, so a caller can read a whole record and
// test once whether it was all there.
class ByteReader {
 public:
  ByteReader(const UINT8 *start, const UINT8 *end) : start_(start), p_(start), end_(end) {}
  ByteReader(const UINT8 *start, size_t size) : start_(start), p_(start), end_(start + size) {}

  UINT8 u8() { return Has(1) ? *p_++ : Fail<UINT8>(); }
  INT8 s8() { return static_cast<INT8>(u8()); }
  UINT16 u16() {
    if (!Has(2)) return Fail<UINT16>();
    const UINT16 v = M_ReadU16(p_);
    p_ += 2;
    return v;
  }
  INT16 s16() { return static_cast<INT16>(u16()); }
  UINT32 u32() {
    if (!Has(4)) return Fail<UINT32>();
    const UINT32 v = M_ReadU32(p_);
    p_ += 4;
    return v;
  }
  INT32 s32() { return static_cast<INT32>(u32()); }
  // The next byte without moving; 0 (and a failed reader) at the end.
  UINT8 peek() { return Has(1) ? *p_ : Fail<UINT8>(); }
  // Copies n bytes out; on a short body the destination is zeroed.
  bool bytes(void *dest, size_t n) {
    if (!Has(n)) {
      if (n) std::memset(dest, 0, n);
      return Fail<bool>();
    }
    if (n) std::memcpy(dest, p_, n);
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
    const void *nul = ok_ ? std::memchr(p_, 0, room) : nullptr;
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
  // Moves to an offset from the start; past the end fails.
  bool seek(size_t offset) {
    if (offset > static_cast<size_t>(end_ - start_)) return Fail<bool>();
    p_ = start_ + offset;
    return true;
  }

  size_t left() const { return static_cast<size_t>(end_ - p_); }
  size_t offset() const { return static_cast<size_t>(p_ - start_); }
  const UINT8 *pos() const { return p_; }
  const UINT8 *end() const { return end_; }
  bool ok() const { return ok_; }
  bool atend() const { return p_ == end_; }

 private:
  bool Has(size_t n) const { return ok_ && static_cast<size_t>(end_ - p_) >= n; }
  template <typename T>
  T Fail() {
    ok_ = false;
    return T{};
  }

  const UINT8 *start_;
  const UINT8 *p_;
  const UINT8 *end_;
  bool ok_ = true;
};

// Writes fields up to a known capacity. A write that would not fit is
// dropped whole and marks the writer failed; the caller tests ok() before
// it uses what was written.
class ByteWriter {
 public:
  ByteWriter(UINT8 *start, size_t capacity) : start_(start), p_(start), end_(start + capacity) {}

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
  // A text in a field of `width` bytes, cut to width characters and padded
  // with NULs: a text of the full width has no terminator.
  void padded(const char *s, size_t width) {
    if (!Room(width)) return;
    std::memset(p_, 0, width);
    const size_t len = strnlen(s, width);
    std::memcpy(p_, s, len);
    p_ += width;
  }
  // A text with its NUL.
  void cstring(const char *s) { bytes(s, std::strlen(s) + 1); }
  // Leaves n zero bytes to be filled in later; returns their offset.
  size_t reserve(size_t n) {
    const size_t at = size();
    if (!Room(n)) return at;
    if (n) std::memset(p_, 0, n);
    p_ += n;
    return at;
  }
  // Fills a byte written earlier (a reserved one); an offset at or past the
  // written part is ignored.
  void patch_u8(size_t offset, UINT8 v) {
    if (offset < size()) start_[offset] = v;
  }
  void patch_u32(size_t offset, UINT32 v) {
    if (offset + 4 <= size())
      for (int i = 0; i < 4; i++) start_[offset + i] = static_cast<UINT8>(v >> (8 * i));
  }

  size_t size() const { return static_cast<size_t>(p_ - start_); }
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  UINT8 *data() const { return start_; }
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
