// Zone memory: the engine's general allocator.
//
// Every block carries a tag that says how long it lives and may carry an
// owner slot (a pointer variable of the caller) that is cleared when the
// block is freed. Whole lifetime classes are freed at once by tag range;
// purgeable blocks (tag 100 and up) may be freed when memory runs out.
#pragma once

#include <cstddef>

#include "qtypes.h"

enum : INT32 {
  ZT_STATIC = 1,
  ZT_SOUND = 2,
  ZT_MUSIC = 3,
  ZT_HUDGFX = 4,
  ZT_PATCHINFO = 5,
  ZT_MIPMAPPATCH = 6,
  ZT_HWTEXCACHE = 48,
  ZT_LOCKEDCACHE = 49,
  ZT_LEVEL = 50,
  ZT_SPECIALTHINKER = 51,
  ZT_PLANEPOLY = 52,
  ZT_PURGABLE = 100,
  ZT_HWTEXCACHE_UNLOCKED = 102,
  ZT_PATCHINFO_UNLOCKED = 103,
};

inline constexpr UINT32 ZONEID = 0xA441D13Du;

struct memhdr_t;

struct memblock_t {
  void *real;          // what malloc returned for the data area
  memhdr_t *hdr;       // the header just before the data pointer
  void **user;         // owner slot; holds the data pointer while the block lives
  INT32 tag;
  size_t size;         // bytes allocated for the data area
  size_t realsize;     // bytes the caller asked for
  memblock_t *next;
  memblock_t *prev;
};

// Sits immediately before every data pointer the zone hands out. Its size
// follows the host's pointers (16 bytes on 64-bit hosts), so the data
// pointer leaves room for the whole header.
struct memhdr_t {
  memblock_t *block;
  UINT32 id;
};

// Every data pointer is aligned to at least this, whatever alignment the
// caller asks for, so any object can live in a zone block.
inline constexpr size_t ZONE_MINALIGN =
    alignof(std::max_align_t) > alignof(memhdr_t) ? alignof(std::max_align_t) : alignof(memhdr_t);

// The raw allocator under every zone allocation (std::malloc). Tests swap
// it to make an allocation fail; whatever it returns is given back with
// std::free.
extern void *(*Z_RawMalloc)(size_t size);

void Z_Init();

void *Z_MallocAlign(size_t size, INT32 tag, void *user, INT32 alignbits);
void *Z_CallocAlign(size_t size, INT32 tag, void *user, INT32 alignbits);
void *Z_ReallocAlign(void *ptr, size_t size, INT32 tag, void *user, INT32 alignbits);

void Z_Free(void *ptr);
// Z_Free for a block no script value can be bound to: the script state's
// own memory, whose allocator must not re-enter the state.
void Z_FreeUnbound(void *ptr);
void Z_FreeTags(INT32 lowtag, INT32 hightag);
void Z_CheckHeap(INT32 i);
void Z_ChangeTag2(void *ptr, INT32 tag);
void Z_SetUser2(void *ptr, void *newuser);
size_t Z_TagUsage(INT32 tagnum);
size_t Z_TagsUsage(INT32 lowtag, INT32 hightag);
char *Z_StrDup(const char *in);
memblock_t *Ptr2Memblock(void *ptr, const char *func);

// Console command "memfree": prints how much memory each lifetime class holds.
void Command_Memfree_f();

// `user` is the address of the caller's pointer variable (any pointer type),
// or nullptr for a block without owner.
inline void *Z_Malloc(size_t size, INT32 tag, void *user) { return Z_MallocAlign(size, tag, user, 0); }
inline void *Z_Calloc(size_t size, INT32 tag, void *user) { return Z_CallocAlign(size, tag, user, 0); }
inline void *Z_Realloc(void *ptr, size_t size, INT32 tag, void *user) { return Z_ReallocAlign(ptr, size, tag, user, 0); }
inline void Z_ChangeTag(void *ptr, INT32 tag) { Z_ChangeTag2(ptr, tag); }
inline void Z_SetUser(void *ptr, void *newuser) { Z_SetUser2(ptr, newuser); }
