// Zone memory. Every block is its own malloc; a record per block, kept in a
// doubly linked list, carries the tag and the owner slot so that whole
// lifetime classes can be walked, freed, purged and checked.
#include "z_zone.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "command.h"
#include "console.h"
#include "hardware/hw_main.h"
#include "i_system.h"
#include "i_video.h"
#include "lua_script.h"
#include "m_misc.h"

// Hands out tagged memory whose header, just before the caller's address, leads back to a list
// record. Freeing, retagging and reallocating go from pointer to header to record, while tag-wide
// operations walk the list. An owner slot receives the address on allocation and is nulled on
// free, so its holder can see that a block was purged. When raw allocation fails, purgeable blocks
// are freed and the request is tried once more. Whatever Z_RawMalloc points to must return memory
// that std::free accepts, since blocks are released that way.
void *(*Z_RawMalloc)(size_t size) = std::malloc;

namespace {

// The list's sentinel: empty when it points at itself. Usable before Z_Init.
memblock_t head = {nullptr, nullptr, nullptr, 0, 0, 0, &head, &head};

constexpr INT32 HIGHEST_TAG = std::numeric_limits<INT32>::max();
// Bytes counted for each block's record in the usage figures.
constexpr size_t RECORD_COST = 32;
// Slack the raw allocator adds to every request.
constexpr size_t RAW_SLACK = 4;

[[noreturn]] void OutOfMemory(size_t size) {
  I_Error("Out of memory allocating %s bytes", sizeu1(size));
}

// malloc with one retry after purging every purgeable block.
void *xm(size_t size) {
  // Without this test the sum could wrap around and ask for a tiny block.
  if (size > std::numeric_limits<size_t>::max() - RAW_SLACK) OutOfMemory(size);
  void *p = Z_RawMalloc(size + RAW_SLACK);
  if (p == nullptr) {
    Z_FreeTags(ZT_PURGABLE, HIGHEST_TAG);
    p = Z_RawMalloc(size + RAW_SLACK);
    if (p == nullptr) OutOfMemory(size);
  }
  return p;
}

// Plain arithmetic with no check: it fits only the exact address the zone returned, as one inside
// a block would lead into user data.
memhdr_t *HeaderOf(void *ptr) {
  return reinterpret_cast<memhdr_t *>(static_cast<unsigned char *>(ptr) - sizeof(memhdr_t));
}

void Unlink(memblock_t *block) {
  block->prev->next = block->next;
  block->next->prev = block->prev;
}

// The newest block comes first in every walk of the list.
void LinkAfterHead(memblock_t *block) {
  block->prev = &head;
  block->next = head.next;
  head.next->prev = block;
  head.next = block;
}

}  // namespace

void Z_Init() {
  head.next = head.prev = &head;
  UINT32 total = 0;
  const UINT32 memfree = I_GetFreeMem(&total);
  CONS_Printf("System memory: %uMB - Free: %uMB\n", total >> 20, memfree >> 20);
  COM_AddCommand("memfree", Command_Memfree_f);
}

memblock_t *Ptr2Memblock(void *ptr, const char *func) {
  if (ptr == nullptr) return nullptr;
  // Copy the header out: a pointer that did not come from the zone may be
  // misaligned, and the check must not itself misbehave on it.
  memhdr_t hdr;
  std::memcpy(&hdr, HeaderOf(ptr), sizeof hdr);
  if (hdr.id != ZONEID) I_Error("%s: wrong id", func);
  return hdr.block;
}

void *Z_MallocAlign(size_t size, INT32 tag, void *user, INT32 alignbits) {
  if (alignbits < 0 || alignbits > 30) I_Error("Z_Malloc: bad alignment %d", alignbits);
  size_t align = size_t{1} << alignbits;
  if (align < ZONE_MINALIGN) align = ZONE_MINALIGN;
  const size_t extra = (align - 1) + sizeof(memhdr_t);
  // Covers both the sum with extra below and the slack that xm adds to it.
  if (size > std::numeric_limits<size_t>::max() - extra - RAW_SLACK) OutOfMemory(size);

  auto *block = static_cast<memblock_t *>(xm(sizeof(memblock_t)));
  void *real = xm(size + extra);
  // Linked only after both allocations succeed: the second may purge, and that walk reads the
  // header of every listed record, which this one does not have yet.
  LinkAfterHead(block);

  // Room for the header first, then round up to the alignment.
  const std::uintptr_t raw = reinterpret_cast<std::uintptr_t>(real) + extra;
  // Masking takes off at most align - 1, so a whole header still fits between real and data, and
  // size bytes fit after data. With align 64, a sum ending in 0x7F drops by 63 to 0x40.
  auto *data = reinterpret_cast<unsigned char *>(raw & ~static_cast<std::uintptr_t>(align - 1));
  memhdr_t *hdr = new (data - sizeof(memhdr_t)) memhdr_t{block, ZONEID};

  block->real = real;
  block->hdr = hdr;
  block->user = nullptr;
  block->tag = tag;
  // size includes header and alignment room and feeds the usage figures; realsize is the caller's
  // request and limits what a realloc copies.
  block->size = size + extra;
  block->realsize = size;

  if (user != nullptr) {
    block->user = static_cast<void **>(user);
    *block->user = data;
  } else if (tag >= ZT_PURGABLE) {
    I_Error("Z_Malloc: attempted to allocate purgable block (size %s) with no user", sizeu1(size));
  }
  return data;
}

void *Z_CallocAlign(size_t size, INT32 tag, void *user, INT32 alignbits) {
  void *p = Z_MallocAlign(size, tag, user, alignbits);
  std::memset(p, 0, size);
  return p;
}

void Z_Free(void *ptr) {
  if (ptr == nullptr) return;
  // Scripts must not keep a value bound to an address about to be reused.
  LUA_InvalidateUserdata(ptr);
  Z_FreeUnbound(ptr);
}

void Z_FreeUnbound(void *ptr) {
  if (ptr == nullptr) return;
  memblock_t *block = Ptr2Memblock(ptr, "Z_Free");
  // The slot is written here, so it must outlive the block or be replaced through Z_SetUser2
  // first.
  if (block->user != nullptr) *block->user = nullptr;
  std::free(block->real);
  // Unlinking reads the record's own links, so the record is freed last.
  Unlink(block);
  std::free(block);
}

void *Z_ReallocAlign(void *ptr, size_t size, INT32 tag, void *user, INT32 alignbits) {
  if (size == 0) {
    Z_Free(ptr);
    return nullptr;
  }
  // A fresh block is zeroed, matching the zeroed growth below.
  if (ptr == nullptr) return Z_CallocAlign(size, tag, user, alignbits);

  memblock_t *block = Ptr2Memblock(ptr, "Z_Realloc");
  // The new allocation may purge; the block being copied from must survive it.
  const INT32 oldtag = block->tag;
  if (oldtag >= ZT_PURGABLE) block->tag = ZT_STATIC;
  void *rez = Z_MallocAlign(size, tag, user, alignbits);
  block->tag = oldtag;

  // Growing from 100 to 160 bytes copies 100 and zeroes 60; shrinking to 40 copies just 40.
  const size_t copied = block->realsize < size ? block->realsize : size;
  M_Memcpy(rez, ptr, copied);
  Z_Free(ptr);  // clears the old owner slot, which may be the new one
  if (user != nullptr) *static_cast<void **>(user) = rez;
  if (size > copied) std::memset(static_cast<unsigned char *>(rez) + copied, 0, size - copied);
  return rez;
}

// Frees every block whose tag lies in the range, both ends included, after checking the whole
// heap.
void Z_FreeTags(INT32 lowtag, INT32 hightag) {
  Z_CheckHeap(420);
  for (memblock_t *block = head.next, *next; block != &head; block = next) {
    // Fetched now because Z_Free releases the record.
    next = block->next;
    if (block->tag >= lowtag && block->tag <= hightag) Z_Free(reinterpret_cast<unsigned char *>(block->hdr) + sizeof(memhdr_t));
  }
}

// Reports the first inconsistency it meets. The argument i only labels the message, and block
// numbers count from 1 at the newest block.
void Z_CheckHeap(INT32 i) {
  UINT32 blocknumber = 0;
  for (memblock_t *block = head.next; block != &head; block = block->next) {
    blocknumber++;
    void *given = reinterpret_cast<unsigned char *>(block->hdr) + sizeof(memhdr_t);
    // An owner slot that was overwritten without going through the zone is caught here.
    if (block->user != nullptr && *block->user != given)
      I_Error("Z_CheckHeap %d: block %u doesn't have a proper user", i, blocknumber);
    if (block->next->prev != block) I_Error("Z_CheckHeap %d: block %u lacks proper backlink", i, blocknumber);
    if (block->prev->next != block) I_Error("Z_CheckHeap %d: block %u lacks proper forward link", i, blocknumber);
    if (block->hdr->block != block)
      I_Error("Z_CheckHeap %d: block %u doesn't have linkback from allocated memory", i, blocknumber);
    if (block->hdr->id != ZONEID) I_Error("Z_CheckHeap %d: block %u have the wrong ID", i, blocknumber);
  }
}

namespace {

const char NO_OWNER_FOR_PURGABLE[] =
    "Internal memory management error: tried to make block purgable but it has no owner";

}  // namespace

void Z_ChangeTag2(void *ptr, INT32 tag) {
  if (ptr == nullptr) return;
  memblock_t *block = Ptr2Memblock(ptr, "Z_ChangeTag");
  // A purge reports itself only by nulling the owner slot, so a purgeable block must have one.
  if (tag >= ZT_PURGABLE && block->user == nullptr) I_Error("%s", NO_OWNER_FOR_PURGABLE);
  block->tag = tag;
}

void Z_SetUser2(void *ptr, void *newuser) {
  if (ptr == nullptr) return;
  memblock_t *block = Ptr2Memblock(ptr, "Z_SetUser");
  if (block->tag >= ZT_PURGABLE && newuser == nullptr) I_Error("%s", NO_OWNER_FOR_PURGABLE);
  // The previous slot keeps the address, but a later free nulls only the new one.
  block->user = static_cast<void **>(newuser);
  if (newuser != nullptr) *block->user = ptr;
}

size_t Z_TagsUsage(INT32 lowtag, INT32 hightag) {
  size_t cnt = 0;
  for (memblock_t *block = head.next; block != &head; block = block->next)
    if (block->tag >= lowtag && block->tag <= hightag) cnt += block->size + RECORD_COST;
  return cnt;
}

size_t Z_TagUsage(INT32 tagnum) { return Z_TagsUsage(tagnum, tagnum); }

// The argument must not be null. The copy has no owner slot and a static tag, so purging passes it
// by and the caller frees it.
char *Z_StrDup(const char *in) {
  const size_t len = std::strlen(in) + 1;
  auto *out = static_cast<char *>(Z_MallocAlign(len, ZT_STATIC, nullptr, 0));
  std::memcpy(out, in, len);
  return out;
}

namespace {

// The shift rounds down, so 1535 bytes show as 1 KB.
void PrintUsageLine(const char *label, size_t bytes) {
  CONS_Printf("%s: %7s KB\n", label, sizeu1(bytes >> 10));
}

}  // namespace

void Command_Memfree_f() {
  // Checked first, since the sums below follow the same links.
  Z_CheckHeap(-1);
  CONS_Printf("Memory Info\n");
  PrintUsageLine("Total heap used   ", Z_TagsUsage(0, HIGHEST_TAG));
  PrintUsageLine("Static            ", Z_TagUsage(ZT_STATIC));
  PrintUsageLine("Static (sound)    ", Z_TagUsage(ZT_SOUND));
  PrintUsageLine("Static (music)    ", Z_TagUsage(ZT_MUSIC));
  PrintUsageLine("Locked cache      ", Z_TagUsage(ZT_LOCKEDCACHE));
  PrintUsageLine("Level             ", Z_TagUsage(ZT_LEVEL));
  PrintUsageLine("Special thinker   ", Z_TagUsage(ZT_SPECIALTHINKER));
  PrintUsageLine("All purgable      ", Z_TagsUsage(ZT_PURGABLE, HIGHEST_TAG));
  // These figures are printed only when a renderer other than the software one is active.
  if (rendermode != render_soft && rendermode != render_none) {
    PrintUsageLine("Patch info headers", Z_TagUsage(ZT_PATCHINFO));
    PrintUsageLine("Mipmap patches    ", Z_TagUsage(ZT_MIPMAPPATCH));
    PrintUsageLine("HW Texture cache  ", Z_TagUsage(ZT_HWTEXCACHE));
    PrintUsageLine("Plane polygons    ", Z_TagUsage(ZT_PLANEPOLY));
    CONS_Printf("HW Texture used   : %7d KB\n", HWR_GetTextureUsed() >> 10);
  }
  UINT32 total = 0;
  const UINT32 memfree = I_GetFreeMem(&total);
  CONS_Printf("System Memory Info\n");
  CONS_Printf("    Total physical memory: %7u KB\n", total >> 10);
  CONS_Printf("Available physical memory: %7u KB\n", memfree >> 10);
}
