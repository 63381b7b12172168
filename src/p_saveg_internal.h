// What the world archive's modules share: the way a reader refuses an
// archive, and the sector and line references of the records.
#pragma once

#include <string>

#include "qtypes.h"

class ByteReader;
class ByteWriter;
struct line_t;
struct sector_t;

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
