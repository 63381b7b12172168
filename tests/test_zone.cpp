// Zone memory: tags, owners, purging, reallocation, alignment and the heap check.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "i_video.h"
#include "i_driver.h"
#include "z_zone.h"

namespace {

// Checks the zone allocator through what a caller can see: owner slots, usage per tag and the heap
// check. An owner slot receives the block's address and goes back to null when the block is freed,
// so the tests read the slots to learn which blocks are gone. The heap, the raw malloc hook and
// the render mode are shared by the whole process, hence the clearing before and after a test.
// Fatal errors are provoked in a child process, which keeps a damaged heap out of later tests.
class Zone : public ::testing::Test {
 protected:
  void SetUp() override { Z_FreeTags(0, INT_MAX); }
  void TearDown() override {
    Z_RawMalloc = std::malloc;
    rendermode = render_soft;
    Z_FreeTags(0, INT_MAX);
  }
};

using ZoneDeathTest = Zone;

// Number of raw allocations still to be refused. 1 fails the first try and lets the one after the
// purge through; 2 fails both.
int failures_left = 0;
void *FailingMalloc(size_t size) {
  if (failures_left > 0) {
    failures_left--;
    return nullptr;
  }
  return std::malloc(size);
}

std::uintptr_t Addr(const void *p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST_F(Zone, FreeTagsFreesExactlyTheClosedRangeAndClearsOwners) {
  const std::vector<INT32> tags = {ZT_STATIC, ZT_SOUND, ZT_LOCKEDCACHE, ZT_LEVEL, ZT_SPECIALTHINKER,
                                   ZT_PLANEPOLY, 99, ZT_PURGABLE, ZT_PATCHINFO_UNLOCKED, INT_MAX};
  struct Case {
    INT32 low, high;
  };
  const Case cases[] = {{50, 99}, {ZT_PURGABLE, INT_MAX}, {1, 1}, {0, INT_MAX}, {3, 48}, {60, 40}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "range " << c.low << ".." << c.high);
    // The zone writes to these slots later, so the vector gets its full size before the first
    // allocation and must not grow after it.
    std::vector<void *> owners(tags.size(), nullptr);
    for (size_t i = 0; i < tags.size(); i++) Z_Malloc(32, tags[i], &owners[i]);
    Z_FreeTags(c.low, c.high);
    for (size_t i = 0; i < tags.size(); i++) {
      const bool inrange = tags[i] >= c.low && tags[i] <= c.high;
      EXPECT_EQ(owners[i] == nullptr, inrange) << "tag " << tags[i];
      if (!inrange) {
        EXPECT_GT(Z_TagUsage(tags[i]), 0u);
      }
    }
    // The slots die at the end of this round, and freeing a block writes to its slot. The blocks
    // left over must therefore go first.
    Z_FreeTags(0, INT_MAX);
    for (void *p : owners) EXPECT_EQ(p, nullptr);
  }
}

TEST_F(Zone, FreeClearsTheOwnerAndNullIsIgnored) {
  char *owned = nullptr;
  void *p = Z_Malloc(10, ZT_STATIC, &owned);
  EXPECT_EQ(owned, p);
  Z_Free(p);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(Z_TagUsage(ZT_STATIC), 0u);

  Z_Free(nullptr);
  Z_ChangeTag(nullptr, ZT_PURGABLE);
  Z_SetUser(nullptr, nullptr);
  Z_CheckHeap(1);
}

TEST_F(Zone, ChangeTagAndSetUserMoveBlocksBetweenClasses) {
  void *owner = nullptr;
  void *p = Z_Malloc(16, ZT_STATIC, nullptr);
  // The owner has to be set before the tag changes, since a purgable block without one is fatal.
  // Freeing the old tag then leaves the block alone, and freeing the new one takes it.
  Z_SetUser(p, &owner);
  EXPECT_EQ(owner, p);
  Z_ChangeTag(p, ZT_PURGABLE);
  Z_FreeTags(ZT_STATIC, ZT_STATIC);
  EXPECT_EQ(owner, p);
  Z_FreeTags(ZT_PURGABLE, INT_MAX);
  EXPECT_EQ(owner, nullptr);
}

TEST_F(Zone, FailedMallocPurgesPurgeableBlocksAndRetries) {
  void *cache[3] = {};
  void *level = nullptr;
  Z_Malloc(100, ZT_PURGABLE, &cache[0]);
  Z_Malloc(100, ZT_HWTEXCACHE_UNLOCKED, &cache[1]);
  Z_Malloc(100, INT_MAX, &cache[2]);
  Z_Malloc(100, ZT_LEVEL, &level);

  Z_RawMalloc = FailingMalloc;
  // The first raw request is refused, which purges the tags from ZT_PURGABLE up to and including
  // INT_MAX, and the second try succeeds. The level block lies below that range and stays.
  failures_left = 1;
  void *fresh = nullptr;
  void *p = Z_Malloc(64, ZT_STATIC, &fresh);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fresh, p);
  EXPECT_EQ(failures_left, 0);
  for (void *c : cache) EXPECT_EQ(c, nullptr);
  EXPECT_NE(level, nullptr);
  EXPECT_EQ(Z_TagsUsage(ZT_PURGABLE, INT_MAX), 0u);
  Z_CheckHeap(2);
}

TEST_F(Zone, ReallocKeepsTheOldBytesAndZeroFillsTheRest) {
  struct Case {
    size_t from, to;
  };
  const Case cases[] = {{8, 40}, {40, 8}, {16, 16}, {1, 1000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    unsigned char *owner = nullptr;
    auto *p = static_cast<unsigned char *>(Z_Malloc(c.from, ZT_LEVEL, &owner));
    // Bytes count from 1 so that a kept byte can't be mistaken for zero fill. The largest start
    // size is 40, so the values don't wrap to 0.
    for (size_t i = 0; i < c.from; i++) p[i] = static_cast<unsigned char>(i + 1);
    auto *q = static_cast<unsigned char *>(Z_Realloc(p, c.to, ZT_LEVEL, &owner));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(owner, q) << "the shared owner slot must hold the new block";
    for (size_t i = 0; i < c.to; i++)
      ASSERT_EQ(q[i], i < c.from ? static_cast<unsigned char>(i + 1) : 0) << "byte " << i;
    Z_CheckHeap(3);
    Z_Free(q);
    EXPECT_EQ(owner, nullptr);
  }
}

TEST_F(Zone, ReallocEdgeCases) {
  // Size 0 frees.
  void *owner = nullptr;
  void *p = Z_Malloc(10, ZT_STATIC, &owner);
  EXPECT_EQ(Z_Realloc(p, 0, ZT_STATIC, nullptr), nullptr);
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(Z_TagUsage(ZT_STATIC), 0u);

  // From NULL: a zero-filled block under the new tag and owner.
  void *fresh = nullptr;
  auto *z = static_cast<unsigned char *>(Z_Realloc(nullptr, 64, ZT_SOUND, &fresh));
  EXPECT_EQ(fresh, z);
  for (int i = 0; i < 64; i++) EXPECT_EQ(z[i], 0);
  EXPECT_GT(Z_TagUsage(ZT_SOUND), 0u);

  // A different owner slot: the old one is cleared, the new one set.
  void *other = nullptr;
  void *moved = Z_Realloc(z, 8, ZT_MUSIC, &other);
  EXPECT_EQ(fresh, nullptr);
  EXPECT_EQ(other, moved);
  EXPECT_EQ(Z_TagUsage(ZT_SOUND), 0u);
  EXPECT_GT(Z_TagUsage(ZT_MUSIC), 0u);
}

TEST_F(Zone, ReallocOfAPurgeableBlockSurvivesThePurgeItTriggers) {
  char *cached = nullptr;
  auto *p = static_cast<char *>(Z_Malloc(6, ZT_PURGABLE, &cached));
  std::memcpy(p, "cache", 6);
  Z_RawMalloc = FailingMalloc;
  failures_left = 1;
  // The refused first try purges the purgable blocks, and p is one of them. Its bytes must outlast
  // that purge, or there would be nothing left to copy into q.
  auto *q = static_cast<char *>(Z_Realloc(p, 12, ZT_PURGABLE, &cached));
  EXPECT_EQ(cached, q);
  EXPECT_STREQ(q, "cache");
  Z_CheckHeap(4);
}

TEST_F(Zone, DataIsAlignedWithTheWholeHeaderBeforeIt) {
  for (INT32 bits : {0, 1, 3, 4, 5, 6, 12}) {
    SCOPED_TRACE(testing::Message() << "alignment bits " << bits);
    // The alignment is 2 to the power of bits, but not below that of max_align_t: 12 asks for
    // 4096, while 0 asks for 1 and is raised.
    const size_t want = std::max<size_t>(size_t{1} << bits, alignof(std::max_align_t));
    for (size_t size : {size_t{0}, size_t{1}, size_t{7}, size_t{100}}) {
      void *p = Z_MallocAlign(size, ZT_STATIC, nullptr, bits);
      EXPECT_EQ(Addr(p) % want, 0u);
      EXPECT_EQ(Addr(p) % alignof(void *), 0u);
      memblock_t *block = Ptr2Memblock(p, "test");
      ASSERT_NE(block, nullptr);
      // The header ends exactly where the data starts, so it can be reached from the data pointer
      // alone. Padding for alignment therefore goes before the header, and both header and data
      // must lie within the raw allocation, from real to real + size.
      EXPECT_EQ(Addr(block->hdr), Addr(p) - sizeof(memhdr_t));
      EXPECT_GE(Addr(block->hdr), Addr(block->real));
      EXPECT_EQ(block->hdr->id, ZONEID);
      EXPECT_EQ(block->realsize, size);
      EXPECT_LE(Addr(p) + size, Addr(block->real) + block->size);
      std::memset(p, 0xAB, size);  // the whole request is usable (ASan checks the bounds)
      Z_CheckHeap(5);
      Z_Free(p);
    }
  }
  EXPECT_GE(sizeof(memhdr_t), sizeof(void *) + sizeof(UINT32));
}

TEST_F(Zone, CallocZeroFillsAndStrDupCopies) {
  auto *c = static_cast<unsigned char *>(Z_CallocAlign(200, ZT_STATIC, nullptr, 4));
  for (int i = 0; i < 200; i++) ASSERT_EQ(c[i], 0);
  char *s = Z_StrDup("memfree");
  EXPECT_STREQ(s, "memfree");
  EXPECT_EQ(Ptr2Memblock(s, "test")->tag, ZT_STATIC);
  EXPECT_EQ(Ptr2Memblock(s, "test")->user, nullptr);
  EXPECT_EQ(Ptr2Memblock(nullptr, "test"), nullptr);
}

TEST_F(Zone, UsageCountsBlocksOfTheRange) {
  Z_Malloc(1000, ZT_LEVEL, nullptr);
  Z_Malloc(3000, ZT_LEVEL, nullptr);
  Z_Malloc(500, ZT_SPECIALTHINKER, nullptr);
  // Usage includes the bookkeeping of a block as well as its data. For the two blocks together the
  // bounds allow at least 64 bytes of it but less than 192, so 4064 to 4191 in all.
  EXPECT_GE(Z_TagUsage(ZT_LEVEL), 4000u + 2 * 32);
  EXPECT_LT(Z_TagUsage(ZT_LEVEL), 4000u + 2 * 32 + 2 * 64);
  EXPECT_EQ(Z_TagsUsage(ZT_LEVEL, ZT_SPECIALTHINKER), Z_TagUsage(ZT_LEVEL) + Z_TagUsage(ZT_SPECIALTHINKER));
  EXPECT_EQ(Z_TagUsage(ZT_STATIC), 0u);
}

TEST_F(Zone, MemfreeReportsEachClassAndOpenGlLinesOnlyInOpenGlMode) {
  Z_Malloc(10 * 1024, ZT_LEVEL, nullptr);
  Z_Malloc(3 * 1024, ZT_PATCHINFO, nullptr);

  const std::string soft = consolecapture::CaptureStderr([&] { Command_Memfree_f(); });
  EXPECT_NE(soft.find("Memory Info\n"), std::string::npos);
  // 10 KB and 3 KB of data; the bookkeeping of the two blocks is far below 1 KB and does not show
  // in whole KB.
  EXPECT_NE(soft.find("Total heap used   :      13 KB\n"), std::string::npos) << soft;
  EXPECT_NE(soft.find("Level             :      10 KB\n"), std::string::npos) << soft;
  EXPECT_NE(soft.find("Static            :       0 KB\n"), std::string::npos) << soft;
  EXPECT_NE(soft.find("All purgable      :       0 KB\n"), std::string::npos) << soft;
  EXPECT_NE(soft.find("System Memory Info\n    Total physical memory: "), std::string::npos) << soft;
  EXPECT_NE(soft.find("Available physical memory: "), std::string::npos) << soft;
  EXPECT_EQ(soft.find("Patch info headers"), std::string::npos) << soft;
  EXPECT_EQ(soft.find("HW Texture"), std::string::npos) << soft;

  // The OpenGL driver holds no textures yet.
  I_BindRendererDriver();
  for (INT32 mode : {render_opengl, render_none}) {
    rendermode = mode;
    const std::string out = consolecapture::CaptureStderr([&] { Command_Memfree_f(); });
    const bool opengl = mode == render_opengl;
    EXPECT_EQ(out.find("Patch info headers:       3 KB\n") != std::string::npos, opengl) << out;
    EXPECT_EQ(out.find("Mipmap patches    :       0 KB\n") != std::string::npos, opengl) << out;
    EXPECT_EQ(out.find("HW Texture cache  : ") != std::string::npos, opengl) << out;
    EXPECT_EQ(out.find("Plane polygons    : ") != std::string::npos, opengl) << out;
    EXPECT_EQ(out.find("HW Texture used   :       0 KB\n") != std::string::npos, opengl) << out;
  }
}

TEST_F(Zone, InitEmptiesTheListAndReportsSystemMemory) {
  const std::string out = consolecapture::CaptureStderr([&] { Z_Init(); });
  EXPECT_TRUE(testing::internal::RE::PartialMatch(out, "System memory: [0-9]+MB - Free: [0-9]+MB\n")) << out;
  // Registering "memfree" leaves its command record as the only block.
  EXPECT_EQ(Z_TagsUsage(ZT_STATIC + 1, INT_MAX), 0u);
  EXPECT_LT(Z_TagUsage(ZT_STATIC), 256u);
  Z_CheckHeap(6);
}

TEST_F(ZoneDeathTest, OutOfMemoryAfterThePurgeIsFatal) {
  EXPECT_DEATH(
      {
        Z_RawMalloc = FailingMalloc;
        failures_left = 2;
        Z_Malloc(12345, ZT_STATIC, nullptr);
      },
      "Out of memory allocating [0-9]+ bytes");
  // With a 64-bit size_t this is 18446744073709551615 - 8. Adding the header to it would wrap
  // round to a small number, so the request must fail and name the size asked for.
  EXPECT_DEATH(Z_Malloc(SIZE_MAX - 8, ZT_STATIC, nullptr), "Out of memory allocating 18446744073709551607 bytes");
}

TEST_F(ZoneDeathTest, PurgeableBlocksNeedAnOwner) {
  EXPECT_DEATH(Z_Malloc(77, ZT_PURGABLE, nullptr),
               "Z_Malloc: attempted to allocate purgable block \\(size 77\\) with no user");
  const char *msg = "tried to make block purgable but it has no owner";
  // Purging clears the owner slot, which is how the holder can tell that the block is gone. So
  // neither a change of tag nor the removal of the owner may leave a purgable block without one.
  EXPECT_DEATH(Z_ChangeTag(Z_Malloc(8, ZT_STATIC, nullptr), ZT_PURGABLE), msg);
  void *owner = nullptr;
  EXPECT_DEATH(Z_SetUser(Z_Malloc(8, ZT_PURGABLE, &owner), nullptr), msg);
}

TEST_F(ZoneDeathTest, ForeignPointersAreRefused) {
  // The header is looked for just before the pointer. Starting 32 bytes in keeps that read inside
  // the buffer.
  alignas(16) static unsigned char buffer[64] = {};
  void *foreign = buffer + 32;
  EXPECT_DEATH(Z_Free(foreign), "Z_Free: wrong id");
  EXPECT_DEATH(Z_Realloc(foreign, 10, ZT_STATIC, nullptr), "Z_Realloc: wrong id");
  EXPECT_DEATH(Z_Free(buffer + 19), "Z_Free: wrong id");  // misaligned
}

TEST_F(ZoneDeathTest, CheckHeapFindsCorruption) {
  struct Case {
    const char *what;
    void (*corrupt)(void *p, memblock_t *block);
    const char *message;
  };
  // The corrupting lambdas become plain function pointers and so can't capture anything. A static
  // variable can be used in them without a capture.
  static void *owner;
  // Block 2 is in the middle and has a neighbour on either side whose links can be broken. The
  // forward link case changes the prev pointer of block 1, so block 1 is the one reported. The id
  // case flips the lowest bit, so the value is sure to differ from the right one.
  const Case cases[] = {
      {"owner slot", [](void *, memblock_t *) { owner = &owner; }, "Z_CheckHeap 7: block 2 doesn't have a proper user"},
      {"backlink", [](void *, memblock_t *b) { b->next->prev = b->next; }, "Z_CheckHeap 7: block 2 lacks proper backlink"},
      {"forward link", [](void *, memblock_t *b) { b->prev->prev = b; },
       "Z_CheckHeap 7: block 1 lacks proper forward link"},
      {"linkback", [](void *, memblock_t *b) { b->hdr->block = b->next; },
       "Z_CheckHeap 7: block 2 doesn't have linkback from allocated memory"},
      {"id", [](void *, memblock_t *b) { b->hdr->id ^= 1; }, "Z_CheckHeap 7: block 2 have the wrong ID"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(
        {
          Z_Malloc(16, ZT_STATIC, nullptr);         // block 3 (oldest)
          void *p = Z_Malloc(16, ZT_LEVEL, &owner);  // block 2
          Z_Malloc(16, ZT_STATIC, nullptr);         // block 1 (newest)
          c.corrupt(p, Ptr2Memblock(p, "test"));
          Z_CheckHeap(7);
        },
        c.message);
  }
}

}  // namespace
