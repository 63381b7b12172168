// What the world archive's modules share: the way a reader refuses an
// archive, and the sector and line references of the records.
#pragma once

#include <string>

#include "m_cursor.h"
#include "qtypes.h"

struct line_t;
struct sector_t;
struct player_t;
struct ticcmd_t;

// Notes why the archive being read is refused (the first reason counts)
// and returns false, so a reader can `return P_ArchiveRefuse(...)`.
bool P_ArchiveRefuse(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The reason noted since the last clear; empty when none.
const std::string &P_ArchiveRefusal();
void P_ArchiveClearRefusal();

// A reference as an index, 0xFFFFFFFF for none.
inline constexpr UINT32 ARCHIVE_NOREF = 0xFFFFFFFF;
UINT32 SaveSector(const sector_t *sector);
UINT32 SaveLine(const line_t *line);
// Reads an index back; none gives null, an index outside the level refuses
// the archive (*ok becomes false).
sector_t *LoadSector(UINT32 index, bool *ok);
line_t *LoadLine(UINT32 index, bool *ok);

// A player as a slot number, ARCHIVE_NOREF for none; a slot read back
// outside the table is none.
UINT32 SavePlayer(const player_t *player);
player_t *LoadPlayer(UINT32 slot);

// ---- Records described once.
//
// Each record of the archive is one function template that names its
// fields in order, with the width each takes in the archive, over the
// archive's end: ArchiveOut writes every field it is given and ArchiveIn
// reads every field into its place, so no field can be written one way and
// read another. A field may be wider or narrower in memory than in the
// archive; its value is cast either way. A reader also notes a field that
// names something the level does not have, so the record is refused.

// The widths a field list names: io.s32(a, b, c) puts a, b and c as
// signed 32-bit values, in order.
template <typename IO>
class ArchiveWidths {
 public:
  template <typename... T>
  void u8(T &...fields) { (self().template put<UINT8>(fields), ...); }
  template <typename... T>
  void s8(T &...fields) { (self().template put<INT8>(fields), ...); }
  template <typename... T>
  void u16(T &...fields) { (self().template put<UINT16>(fields), ...); }
  template <typename... T>
  void s16(T &...fields) { (self().template put<INT16>(fields), ...); }
  template <typename... T>
  void u32(T &...fields) { (self().template put<UINT32>(fields), ...); }
  template <typename... T>
  void s32(T &...fields) { (self().template put<INT32>(fields), ...); }

 private:
  IO &self() { return static_cast<IO &>(*this); }
};

// Writes.
class ArchiveOut : public ArchiveWidths<ArchiveOut> {
 public:
  static constexpr bool reading = false;
  static constexpr bool measuring = false;
  explicit ArchiveOut(ByteWriter &w) : w_(w) {}

  template <typename Wire, typename T>
  void put(const T &v) {
    if constexpr (sizeof(Wire) == 1) w_.u8(static_cast<UINT8>(static_cast<Wire>(v)));
    else if constexpr (sizeof(Wire) == 2) w_.u16(static_cast<UINT16>(static_cast<Wire>(v)));
    else w_.u32(static_cast<UINT32>(static_cast<Wire>(v)));
  }
  // Four bytes the archive keeps and nothing reads.
  void reserved32() { w_.u32(0); }
  void sector(const sector_t *s) { w_.u32(SaveSector(s)); }
  void line(const line_t *l) { w_.u32(SaveLine(l)); }
  void player(const player_t *p) { w_.u32(SavePlayer(p)); }
  // A number that must index a table of `count` (or be -1 where maynone).
  void index(const INT32 &v, INT32, bool) { w_.s32(v); }
  void ticcmd(const ticcmd_t &cmd);
  // Up to maxlen characters, with a NUL after a shorter text.
  void name(const char *text, size_t maxlen);
  void check(bool) {}

 private:
  ByteWriter &w_;
};

// Reads.
class ArchiveIn : public ArchiveWidths<ArchiveIn> {
 public:
  static constexpr bool reading = true;
  static constexpr bool measuring = false;
  explicit ArchiveIn(ByteReader &r) : r_(r) {}

  template <typename Wire, typename T>
  void put(T &v) {
    if constexpr (sizeof(Wire) == 1) v = static_cast<T>(static_cast<Wire>(r_.u8()));
    else if constexpr (sizeof(Wire) == 2) v = static_cast<T>(static_cast<Wire>(r_.u16()));
    else v = static_cast<T>(static_cast<Wire>(r_.u32()));
  }
  void reserved32() { r_.skip(4); }
  void sector(sector_t *&s) { s = LoadSector(r_.u32(), &ok_); }
  void line(line_t *&l) { l = LoadLine(r_.u32(), &ok_); }
  void player(player_t *&p) { p = LoadPlayer(r_.u32()); }
  void index(INT32 &v, INT32 count, bool maynone) {
    v = r_.s32();
    if (!(v >= 0 && v < count) && !(maynone && v == -1)) ok_ = false;
  }
  void ticcmd(ticcmd_t &cmd);
  // The text up to its NUL, never more than maxlen characters; text holds
  // maxlen + 1.
  void name(char *text, size_t maxlen);
  // A value read that the record may not hold.
  void check(bool good) {
    if (!good) ok_ = false;
  }
  // Every field was there and named only what the level has.
  bool ok() const { return ok_ && r_.ok(); }

 private:
  ByteReader &r_;
  bool ok_ = true;
};
