// Miscellaneous helpers and containers: formatting, copying, strings, map
// codes, bits, the tokenizer, the AA tree, the queue, rotation matrices and
// the end text.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "console.h"
#include "console_capture.h"
#include "d_main.h"
#include "m_matrix.h"
#include "m_misc.h"
#include "w_wad.h"
#include "wadwriter.h"
#include "z_zone.h"

namespace {

TEST(Va, FormatsAndCutsAt1023Characters) {
  // Shows the formatting itself, a string and a number in one call, before the length limit comes
  // into play.
  EXPECT_STREQ(va("%s %d", "map", 7), "map 7");
  const std::string longtext(5000, 'x');
  // The 5000 characters alone exceed the limit, so the result is 1023 times x plus the terminator,
  // and nothing of "tail" is left.
  const char *out = va("%s%s", longtext.c_str(), "tail");
  EXPECT_EQ(std::strlen(out), 1023u);
  EXPECT_EQ(out, std::string(1023, 'x'));
  // The buffer is shared: the next call overwrites it.
  const char *first = va("one");
  va("two");
  EXPECT_STREQ(first, "two");
}

TEST(ParseWhole, TakesOnlyWholeNumbersWithinTheRange) {
  const struct {
    const char *text;
    // Both bounds belong to the range: "-32767" passes with lo at -32767, while "32768" fails with
    // hi at 32767.
    INT64 lo, hi;
    // Decides whether a 0x prefix is understood. "0x10" gives 16 with it; without it the x is a
    // stray character and the whole text is refused, just like "12abc".
    bool hex;
    bool ok;
    INT64 value;
  } cases[] = {
      {"384", -32767, 32767, false, true, 384},    {"-32767", -32767, 32767, false, true, -32767},
      {"+5", 0, 9, false, true, 5},                {"32768", -32767, 32767, false, false, 0},
      {"12abc", INT32_MIN, INT32_MAX, false, false, 0}, {"", 0, 9, false, false, 0},
      {"-", 0, 9, false, false, 0},                {" 5", 0, 9, false, false, 0},
      {"1e3", 0, 9999, false, false, 0},           {"0x10", 0, 99, true, true, 16},
      {"0x10", 0, 99, false, false, 0},            {"0xFFFFFFFF", 0, UINT32_MAX, true, true, 0xFFFFFFFF},
      {"0x", 0, 99, true, false, 0},               {"99999999999999999999", INT64_MIN, INT64_MAX, false, false, 0},
      {"-9223372036854775808", INT64_MIN, INT64_MAX, false, true, INT64_MIN},
      {"9223372036854775808", INT64_MIN, INT64_MAX, false, false, 0},
  };
  for (const auto &c : cases) {
    INT64 value = 0;
    EXPECT_EQ(M_ParseWhole(c.text, c.lo, c.hi, &value, c.hex), c.ok) << c.text;
    // A refused text has no value to compare, so the 0 in those rows is only a filler.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // On failure the output must stay as the caller left it, so a default set beforehand survives; 7
  // would show a stray write of 0.
  INT64 untouched = 7;
  EXPECT_FALSE(M_ParseWhole(nullptr, 0, 9, &untouched));
  EXPECT_EQ(untouched, 7);
}

TEST(Sizeu, FiveIndependentBuffers) {
  // All five results are alive in the same call, so each function needs a buffer of its own; a
  // shared one would repeat one number. The longest text expected here, for SIZE_MAX, has 20
  // digits, which takes a 64-bit size_t.
  char line[200];
  std::snprintf(line, sizeof line, "%s %s %s %s %s", sizeu1(1), sizeu2(22), sizeu3(0), sizeu4(SIZE_MAX),
                sizeu5(4096));
  EXPECT_STREQ(line, "1 22 0 18446744073709551615 4096");
}

TEST(Memcpy, CopiesAndReportsNullArguments) {
  // The first round copies before this test calls M_SetupMemcpy and the second after it, so the
  // copy has to work the same either way.
  for (int setup = 0; setup < 2; setup++) {
    if (setup) M_SetupMemcpy();
    char src[100], dst[100] = {};
    // From i = 19 on the product passes 127 (19 * 7 = 133), so the data also covers bytes with the
    // top bit set.
    for (int i = 0; i < 100; i++) src[i] = static_cast<char>(i * 7);
    EXPECT_EQ(M_Memcpy(dst, src, sizeof src), dst);
    EXPECT_EQ(std::memcmp(dst, src, sizeof src), 0);
  }

  // cv_debug is global, so its old value is put back for the tests that follow.
  const INT32 saved = cv_debug;
  cv_debug = 0x200;
  char buf[4] = "abc";
  const std::string out = consolecapture::CaptureStderr([&] {
    // With a null on either side nothing is copied and the destination argument comes back as it
    // was: buf in this call, null in the next.
    EXPECT_EQ(cpu_cpy(buf, nullptr, 3), buf);
    EXPECT_EQ(cpu_cpy(nullptr, buf, 5), nullptr);
  });
  cv_debug = saved;
  EXPECT_STREQ(buf, "abc");
  // The backslashes make the question mark literal, the two [^ ]+ fields accept whatever is
  // printed there, and the last number is the byte count of the failed call.
  EXPECT_TRUE(testing::internal::RE::PartialMatch(out, "Memcpy from 0x0\\?!: [^ ]+ [^ ]+ 3\n")) << out;
  EXPECT_TRUE(testing::internal::RE::PartialMatch(out, "Memcpy to 0x0\\?!: [^ ]+ [^ ]+ 5\n")) << out;
}

TEST(Strings, CaseConversionTouchesOnlyAsciiLetters) {
  // The byte 0xE9 lies outside ASCII and must survive unchanged. The brace behind it also ends the
  // hex escape, which would swallow a following hex digit.
  char upper[] = "Map01 z\xe9{}";
  EXPECT_EQ(strupr(upper), 1);
  EXPECT_STREQ(upper, "MAP01 Z\xe9{}");
  // The characters @ and [ sit directly before A and after Z in ASCII, so a range check that is
  // off by one would change them.
  char lower[] = "GFZROCK @[";
  EXPECT_EQ(strlwr(lower), 1);
  EXPECT_STREQ(lower, "gfzrock @[");
}

TEST(Strings, Axtoi) {
  struct Case {
    const char *text;
    int value;
  };
  // Reading stops at the first character that is no hex digit: "1fz" gives 0x1F, and "0x10" gives
  // 0 because no prefix is known. At most eight digits count, so the 9 of "123456789" is dropped.
  // Eight digits fill all 32 bits, which makes "FFFFFFFF" come out as -1.
  const Case cases[] = {{"1fz", 0x1F},         {"123456789", 0x12345678}, {"", 0},  {"g1", 0},
                        {"FFFFFFFF", -1},      {"aBcD", 0xABCD},          {"0x10", 0}, {"80000000", INT_MIN}};
  for (const Case &c : cases) EXPECT_EQ(axtoi(c.text), c.value) << c.text;
}

TEST(Strings, StrcatbfPrependsAndCutsALongOldText) {
  // The result is built in place, so the array has to hold prefix, separator and old text
  // together.
  char s[64] = "save.ssg";
  strcatbf(s, "/home/u/qvr2", "/");
  EXPECT_STREQ(s, "/home/u/qvr2/save.ssg");

  std::vector<char> big(3000, 'o');
  // Ends the old text at 1500 characters. Only 1023 of them are kept, and the prefix comes on top
  // of that limit: 2 + 1023 = 1025 characters in all.
  big[1500] = '\0';
  strcatbf(big.data(), "A", "B");
  EXPECT_EQ(std::string(big.data()), "AB" + std::string(1023, 'o'));
}

TEST(MapNumber, TwoCharacterCodes) {
  struct Case {
    char a, b;
    INT32 map;
  };
  // Two digits are a plain decimal number. A leading letter counts from 100 in steps of 36, and
  // the second character adds 0 to 9 or, as a letter of either case, 10 to 35: B0 is 100 + 36 =
  // 136 and ZZ is 100 + 25 * 36 + 35 = 1035. Any other pair here gives 0, which "00" gives as
  // well.
  const Case cases[] = {{'0', '1', 1}, {'9', '9', 99},  {'0', '0', 0},  {'A', '0', 100}, {'a', 'a', 110},
                        {'A', 'A', 110}, {'B', '0', 136}, {'Z', 'Z', 1035}, {'z', 'z', 1035}, {'0', 'A', 0},
                        {'!', '1', 0}, {'A', '!', 0},  {'A', '\0', 0}};
  for (const Case &c : cases) EXPECT_EQ(M_MapNumber(c.a, c.b), c.map) << c.a << c.b;
}

TEST(Bits, CountAndHighest) {
  // The second argument limits the count to that many low bits, which is why 0xF0 has none within
  // its lowest four.
  EXPECT_EQ(M_CountBits(0xFF, 4), 4);
  EXPECT_EQ(M_CountBits(0xF0, 4), 0);
  EXPECT_EQ(M_CountBits(0x2A, 6), 3);
  EXPECT_EQ(M_CountBits(0xFFFFFFFF, 32), 32);
  // A width beyond the 32 bits of the value counts no more than those 32; shifting a 32-bit value
  // that far would be undefined in C++.
  EXPECT_EQ(M_CountBits(0xFFFFFFFF, 40), 32);
  EXPECT_EQ(M_CountBits(0xFFFFFFFF, 0), 0);
  struct Case {
    UINT32 value;
    UINT8 bit;
  };
  // Positions count from 0, so 0x80 gives 7. The values 0 and 1 both give 0, so a caller who must
  // tell them apart has to test for zero first.
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {0x80, 7}, {0xFF, 7}, {0x80000000u, 31}, {0xFFFFFFFFu, 31}};
  for (const Case &c : cases) EXPECT_EQ(M_HighestBit(c.value), c.bit) << c.value;
}

TEST(RevisionString, MadeOnceFromTheRevisionText) {
  struct Case {
    const char *revision;
    const char *text;
  };
  // The first character is replaced by r and at most six of the rest are kept: "g12345678" becomes
  // "r123456". A revision of 0 or an empty one turns into "rNULL".
  const Case cases[] = {{"r1234", "r1234"}, {"r0", "rNULL"}, {"", "rNULL"}, {"g12345678", "r123456"}};
  // The child exits with 0 only if the first text is right and the same text comes back after
  // comprevision has changed to r999. The change stays in the child, so nothing has to be restored
  // here.
  for (const Case &c : cases) {
    // Each case in a fresh process, since the text is kept after first use.
    EXPECT_EXIT(
        {
          comprevision = c.revision;
          const bool first = std::strcmp(GetRevisionString(), c.text) == 0;
          comprevision = "r999";
          const bool kept = std::strcmp(GetRevisionString(), c.text) == 0;
          std::exit(first && kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << c.revision;
  }
}

std::vector<std::string> Tokens(const char *text) {
  std::vector<std::string> out;
  // A text starts a new walk and nullptr continues the current one. Each token is a zone block
  // that belongs to the caller, so it is copied before it is freed.
  for (char *t = M_GetToken(text); t != nullptr; t = M_GetToken(nullptr)) {
    out.push_back(t);
    Z_Free(t);
  }
  return out;
}

using V = std::vector<std::string>;

TEST(GetToken, SplitsOnBlanksDelimitersAndComments) {
  struct Case {
    const char *text;
    V tokens;
  };
  const Case cases[] = {
      {"a,b{c}//x\nd /*y*/ e", {"a", ",", "b", "{", "c", "}", "d", "e"}},
      {"abc//x", {"abc"}},
      {"ab//x", {"ab"}},
      {"a//x", {"a//x"}},
      {"abc/*x*/d", {"abc", "d"}},
      {"1/2 d/*y*/e", {"1/2", "d/*y*/e"}},
      {"/*/ still comment */ x", {"x"}},
      {"// only\n// lines\n", {}},
      {"  \t\r\n", {}},
      {"", {}},
      {"\"quoted name\"", {"\"quoted", "name\""}},
      {"/", {"/"}},
      {"Texture \"WALL\", 64, 128\n{\n Patch \"P1\", 0, 0\n}",
       {"Texture", "\"WALL\"", ",", "64", ",", "128", "{", "Patch", "\"P1\"", ",", "0", ",", "0", "}"}},
  };
  for (const Case &c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(GetToken, ContinuesAndRestarts) {
  // Without any text yet, and after the end, there is nothing.
  EXPECT_EQ(Tokens("a /* open"), V{"a"});
  // The open comment used up the rest of the text, so asking for more has to give nothing instead
  // of reading past the end.
  EXPECT_EQ(M_GetToken(nullptr), nullptr);
  // A text that ended inside a comment does not affect the next one.
  EXPECT_EQ(Tokens("b c"), (V{"b", "c"}));
  // Only the first of two tokens is fetched, which leaves "y" pending for the restart check below.
  char *t = M_GetToken("x y");
  EXPECT_STREQ(t, "x");
  EXPECT_EQ(Ptr2Memblock(t, "test")->tag, ZT_STATIC);
  Z_Free(t);
  EXPECT_EQ(Tokens("z"), V{"z"});  // a new text restarts the walk
}

// --- AA tree ---

std::vector<std::pair<INT32, void *>> visited;
// The iteration hands over just key and value, so the results go through the shared list; clear it
// before each walk.
void Visit(INT32 key, void *value) { visited.emplace_back(key, value); }

// Checks the AA invariants below node; returns the number of nodes.
int CheckAA(const aatree_node_t *node) {
  // An empty subtree counts as 0, which ends the recursion. The checks are non-fatal, so one
  // broken node does not hide others further down.
  if (node == nullptr) return 0;
  const aatree_node_t *l = node->left, *r = node->right;
  if (l == nullptr && r == nullptr) {
    EXPECT_EQ(node->level, 1) << "leaf " << node->key;
  }
  if (l) {
    // A left child lies exactly one level lower; an equal level would be a horizontal left link,
    // which an AA tree must not have.
    EXPECT_EQ(l->level, node->level - 1) << "left of " << node->key;
    EXPECT_LT(l->key, node->key);
  }
  if (r) {
    // A right child may share its parent's level, but not twice in a row, which the grandchild
    // check below rules out.
    EXPECT_TRUE(r->level == node->level || r->level == node->level - 1) << "right of " << node->key;
    EXPECT_GT(r->key, node->key);
    if (r->right) {
      EXPECT_LT(r->right->level, node->level) << "right grandchild of " << node->key;
    }
  }
  if (node->level > 1) {
    // Above level 1 both children must exist, or the levels would no longer bound the height.
    EXPECT_TRUE(l && r) << "node " << node->key;
  }
  return 1 + CheckAA(l) + CheckAA(r);
}

TEST(AATree, AscendingKeysGiveABalancedTree) {
  aatree_t *tree = M_AATreeAlloc(0);
  // Only the addresses matter: they give each key a distinct value. Slot 0 stays unused, since the
  // keys start at 1.
  static int values[8];
  for (INT32 k = 1; k <= 7; k++) M_AATreeSet(tree, k, &values[k]);
  ASSERT_NE(tree->root, nullptr);
  // Ascending keys would form a chain without rebalancing. Seven nodes fill three levels exactly,
  // 1 + 2 + 4.
  EXPECT_EQ(tree->root->level, 3);
  EXPECT_EQ(CheckAA(tree->root), 7);
  visited.clear();
  M_AATreeIterate(tree, Visit);
  ASSERT_EQ(visited.size(), 7u);
  for (INT32 k = 1; k <= 7; k++) {
    EXPECT_EQ(visited[k - 1].first, k);
    EXPECT_EQ(visited[k - 1].second, &values[k]);
  }
  M_AATreeFree(tree);
  Z_CheckHeap(1);
}

TEST(AATree, InvariantsHoldForManyInsertionOrders) {
  std::vector<INT32> keys(300);
  // The keys run from -400 to 497 in steps of 3, so -401 lies below them all and 1 falls in a gap;
  // both serve as missing keys later.
  for (int i = 0; i < 300; i++) keys[i] = i * 3 - 400;
  std::vector<std::vector<INT32>> orders = {keys, {keys.rbegin(), keys.rend()}, keys};
  UINT32 seed = 12345;
  for (size_t i = orders[2].size() - 1; i > 0; i--) {  // a fixed shuffle
    // The seed is constant, so every run gets the same order, and the unsigned product simply
    // wraps. The lowest 8 bits are dropped before use because they are the least random ones of
    // such a generator.
    seed = seed * 1103515245u + 12345u;
    std::swap(orders[2][i], orders[2][(seed >> 8) % (i + 1)]);
  }
  for (const auto &order : orders) {
    aatree_t *tree = M_AATreeAlloc(0);
    // Adding 1000 gives values from 600 to 1497, so no stored value looks like the nullptr of a
    // missing key.
    for (INT32 k : order) M_AATreeSet(tree, k, reinterpret_cast<void *>(static_cast<intptr_t>(k + 1000)));
    M_AATreeSet(tree, order[5], nullptr);  // replacing keeps the shape
    EXPECT_EQ(CheckAA(tree->root), 300);
    // A root at level n needs at least 2^n - 1 nodes, so 300 nodes reach level 8 at most, as level
    // 9 takes 511; the limit leaves one to spare.
    EXPECT_LE(tree->root->level, 9);
    for (INT32 k : keys)
      EXPECT_EQ(M_AATreeGet(tree, k), k == order[5] ? nullptr : reinterpret_cast<void *>(static_cast<intptr_t>(k + 1000)));
    EXPECT_EQ(M_AATreeGet(tree, -401), nullptr);
    EXPECT_EQ(M_AATreeGet(tree, 1), nullptr);
    visited.clear();
    M_AATreeIterate(tree, Visit);
    ASSERT_EQ(visited.size(), 300u);
    // Pairs compare by key first, and the keys are distinct, so the pointers never decide the
    // order.
    EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end()));
    M_AATreeFree(tree);
  }
  Z_CheckHeap(2);
}

TEST(AATree, ZoneOwnedValuesFollowTheirBlocks) {
  aatree_t *tree = M_AATreeAlloc(AATREE_ZUSER);
  void *scratch = nullptr;
  // The block starts out owned by scratch, so the test can see the ownership move when the tree
  // takes it.
  void *purgeable = Z_Malloc(32, ZT_PURGABLE, &scratch);
  void *kept = Z_Malloc(32, ZT_STATIC, nullptr);
  M_AATreeSet(tree, 1, purgeable);
  M_AATreeSet(tree, 2, kept);
  EXPECT_NE(Ptr2Memblock(purgeable, "test")->user, &scratch) << "the node became the owner";
  EXPECT_EQ(M_AATreeGet(tree, 1), purgeable);
  Z_CheckHeap(3);

  Z_FreeTags(ZT_PURGABLE, INT_MAX);  // a purge: the tree's value turns NULL
  EXPECT_EQ(M_AATreeGet(tree, 1), nullptr);
  EXPECT_EQ(M_AATreeGet(tree, 2), kept);

  // Replacing lets go of the old block, which keeps living without owner.
  void *other = Z_Malloc(16, ZT_STATIC, nullptr);
  M_AATreeSet(tree, 2, other);
  EXPECT_EQ(M_AATreeGet(tree, 2), other);
  // Without an owner, freeing the old block cannot clear the node's slot, which by now holds the
  // new value.
  EXPECT_EQ(Ptr2Memblock(kept, "test")->user, nullptr);
  Z_CheckHeap(4);
  Z_Free(kept);
  EXPECT_EQ(M_AATreeGet(tree, 2), other);

  // Freeing the tree leaves no owner slot inside a freed node.
  void *cached = nullptr;
  // The address arrives through the owner pointer, so the return value is not needed.
  Z_Malloc(8, ZT_PURGABLE, &cached);
  M_AATreeSet(tree, 3, cached);
  M_AATreeFree(tree);
  Z_CheckHeap(5);
  Z_Free(other);  // would write into the freed node if it still owned the block
  Z_FreeTags(0, INT_MAX);
}

// --- queue ---

struct Item {
  // Must stay the first member: the queue returns a pointer to the link, and the tests cast it
  // straight back to Item.
  mqueueitem_t link;
  int n;
};

Item *NewItem(int n) {
  // The queue frees its items itself, so each one has to be a heap block of its own.
  auto *item = static_cast<Item *>(std::malloc(sizeof(Item)));
  // An insert that failed to clear this link would leave the last item pointing at itself, and the
  // walk would never end.
  item->link.next = reinterpret_cast<mqueueitem_t *>(item);  // stale link from a previous life
  item->n = n;
  return item;
}

TEST(Queue, IteratesInInsertionOrderAndEndsWithNull) {
  mqueue_t queue;
  M_QueueInit(&queue);
  for (int i = 0; i < 3; i++) EXPECT_EQ(M_QueueIterator(&queue), nullptr);

  // The walk over the empty queue has already ended; after this reset it finds the items inserted
  // later.
  M_QueueResetIterator(&queue);
  for (int n = 1; n <= 3; n++) M_QueueInsert(&NewItem(n)->link, &queue);
  for (int pass = 0; pass < 2; pass++) {
    std::vector<int> got;
    while (mqueueitem_t *item = M_QueueIterator(&queue)) got.push_back(reinterpret_cast<Item *>(item)->n);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(M_QueueIterator(&queue), nullptr);
    M_QueueResetIterator(&queue);
  }
  M_QueueFree(&queue);  // ASan reports a double or missed free
  EXPECT_EQ(M_QueueIterator(&queue), nullptr);
  M_QueueInsert(&NewItem(9)->link, &queue);
  EXPECT_EQ(M_QueueIterator(&queue), nullptr);  // the walk ended; a reset starts it again
  M_QueueResetIterator(&queue);
  mqueueitem_t *only = M_QueueIterator(&queue);
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(reinterpret_cast<Item *>(only)->n, 9);
  EXPECT_EQ(M_QueueIterator(&queue), nullptr);
  M_QueueFree(&queue);
}

// --- rotation matrices ---

TEST(Matrix, RowVectorTimesRotation) {
  // At 15 degrees sine and cosine differ and neither is zero, so a swapped term or a wrong sign
  // shows up.
  const angle_t angle = ANGLE_45 / 3;
  const fixed_t c = finecosine[angle >> ANGLETOFINESHIFT], s = finesine[angle >> ANGLETOFINESHIFT];
  ASSERT_NE(s, 0);
  const matrix_t z = *RotateZMatrix(angle);
  const matrix_t x = *RotateXMatrix(angle);
  // The w of ez is 0 while the others have FRACUNIT, so the checks see both values pass through a
  // rotation unchanged.
  const vector_t ex = {FRACUNIT, 0, 0, FRACUNIT}, ey = {0, FRACUNIT, 0, FRACUNIT}, ez = {0, 0, FRACUNIT, 0};

  vector_t r = *VectorMatrixMultiply(ex, z);
  EXPECT_EQ(r.x, c); EXPECT_EQ(r.y, s); EXPECT_EQ(r.z, 0); EXPECT_EQ(r.w, FRACUNIT);
  r = *VectorMatrixMultiply(ey, z);
  // A row vector picks out a row of the matrix: x turns into (c, s) and y into (-s, c). A
  // transposed matrix would swap the signs of s.
  EXPECT_EQ(r.x, -s); EXPECT_EQ(r.y, c); EXPECT_EQ(r.z, 0);
  r = *VectorMatrixMultiply(ez, z);
  EXPECT_EQ(r.x, 0); EXPECT_EQ(r.y, 0); EXPECT_EQ(r.z, FRACUNIT); EXPECT_EQ(r.w, 0);

  r = *VectorMatrixMultiply(ex, x);
  EXPECT_EQ(r.x, FRACUNIT); EXPECT_EQ(r.y, 0); EXPECT_EQ(r.z, 0);
  r = *VectorMatrixMultiply(ey, x);
  EXPECT_EQ(r.y, c); EXPECT_EQ(r.z, s);
  r = *VectorMatrixMultiply(ez, x);
  EXPECT_EQ(r.y, -s); EXPECT_EQ(r.z, c);

  matrix_t identity = {};
  // The 16 elements lie in one flat array, so steps of 5 hit the diagonal: 0, 5, 10 and 15.
  for (int i = 0; i < 4; i++) identity.m[i * 5] = FRACUNIT;
  const vector_t v = {123456, -7, 99, FRACUNIT};
  r = *VectorMatrixMultiply(v, identity);
  EXPECT_EQ(r.x, v.x); EXPECT_EQ(r.y, v.y); EXPECT_EQ(r.z, v.z); EXPECT_EQ(r.w, v.w);
}

TEST(Matrix, SumsWrapAt32Bits) {
  matrix_t ones;
  for (fixed_t &e : ones.m) e = FRACUNIT;
  const vector_t big = {INT32_MAX, INT32_MAX, 5, 0};
  const vector_t r = *VectorMatrixMultiply(big, ones);
  // The sum is 2 * 2147483647 + 5 = 4294967299, which leaves 3 after wrapping at 2^32. It is
  // formed in 64 bits because signed 32-bit overflow is undefined.
  const INT64 sum = INT64{INT32_MAX} * 2 + 5;
  EXPECT_EQ(r.x, static_cast<INT32>(static_cast<UINT32>(sum)));
  EXPECT_EQ(r.w, r.x);
}

// --- end text ---

std::vector<UINT8> Cells(size_t count, char c, UINT8 attr) {
  std::vector<UINT8> cells;
  for (size_t i = 0; i < count; i++) {
    // Each cell takes two bytes, the character and then its colour attribute, so cell n has its
    // attribute at 2 * n + 1.
    cells.push_back(static_cast<UINT8>(c));
    cells.push_back(attr);
  }
  return cells;
}

TEST(EndText, ColourEscapesPerAttributeChange) {
  std::vector<UINT8> screen = Cells(80, 'Q', 0x1F);
  std::vector<UINT8> row2 = Cells(80, '.', 0x00);
  row2[2 * 3 + 1] = 0x4A;  // one cell: bright green on red
  row2[2 * 4 + 1] = 0x4A;
  screen.insert(screen.end(), row2.begin(), row2.end());
  std::vector<UINT8> rest = Cells(23 * 80, ' ', 0x07);
  screen.insert(screen.end(), rest.begin(), rest.end());

  const std::string out = M_EndTextToTerminal(screen.data(), screen.size());
  // The low half of 0x1F is the text colour, bright white, and the high half the background, blue.
  // The escapes appear once for the whole run of equal cells, and the row ends with a reset.
  const std::string row1 = "\33[1;37m\33[44m" + std::string(80, 'Q') + "\33[0m\n";
  // Black on black needs no escape at the start of a row, but it does after the two coloured
  // cells. The row still has 3 + 2 + 75 = 80 characters.
  const std::string expect2 = "...\33[1;32m\33[41m..\33[30m\33[40m" + std::string(75, '.') + "\33[0m\n";
  const std::string row3 = "\33[37m\33[40m" + std::string(80, ' ') + "\33[0m\n";
  ASSERT_EQ(out.substr(0, row1.size()), row1);
  EXPECT_EQ(out.substr(row1.size(), expect2.size()), expect2);
  EXPECT_EQ(out.substr(row1.size() + expect2.size(), row3.size()), row3);
  // The last row's own reset and line end are followed by one more pair that closes the whole
  // text.
  EXPECT_EQ(out.substr(out.size() - 10), "\33[0m\n\33[0m\n");
}

TEST(EndText, ShortOrLongLumpsAreCut) {
  const std::vector<UINT8> three = Cells(3, 'x', 0x8C);  // plus a stray half cell
  std::vector<UINT8> odd = three;
  odd.push_back('y');
  // Seven bytes hold three whole cells and the odd byte is ignored. The row is not full, so only
  // the closing reset and line end follow.
  EXPECT_EQ(M_EndTextToTerminal(odd.data(), odd.size()), "\33[1;31m\33[1;40mxxx\33[0m\n");
  EXPECT_EQ(M_EndTextToTerminal(nullptr, 0), "\33[0m\n");
  const std::vector<UINT8> huge = Cells(2100, 'z', 0);
  const std::string out = M_EndTextToTerminal(huge.data(), huge.size());
  // The output stops after 25 rows of 80 cells, 2000 in all.
  EXPECT_EQ(std::count(out.begin(), out.end(), 'z'), 2000);
}

TEST(EndText, ShowEndTxtPrintsTheLumpAndFreesIt) {
  EXPECT_EQ(consolecapture::CaptureStdout(ShowEndTxt), "");  // no lump: nothing

  std::vector<UINT8> screen = Cells(80, 'Q', 0x1F);
  const std::vector<UINT8> rest = Cells(24 * 80, '-', 0x00);
  screen.insert(screen.end(), rest.begin(), rest.end());
  wadwriter::WadWriter writer;
  ASSERT_TRUE(writer.add("ENDTEXT", screen));
  const std::filesystem::path wad =
      std::filesystem::temp_directory_path() / ("endtext" + std::to_string(getpid()) + ".wad");
  ASSERT_TRUE(writer.write(wad.string()));
  ASSERT_NE(W_LoadWadFile(wad.c_str()), LUMP_ABSENT);

  const std::string out = consolecapture::CaptureStdout(ShowEndTxt);
  // The archive is closed before its file is deleted, and the output is already captured by then.
  W_Shutdown();
  std::filesystem::remove(wad);

  const std::string row1 = "\33[1;37m\33[44m" + std::string(80, 'Q') + "\33[0m\n";
  const std::string row2 = std::string(80, '-') + "\33[0m\n";
  EXPECT_EQ(out.substr(0, row1.size() + row2.size()), row1 + row2);
  EXPECT_EQ(std::count(out.begin(), out.end(), '-'), 24 * 80);
  EXPECT_EQ(Z_TagUsage(ZT_LOCKEDCACHE), 0u);
}

}  // namespace
