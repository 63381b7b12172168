// Tag chains and the searches over them, and the neighbour queries of the
// plane movers, on small levels built in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "p_specsearch.h"
#include "spec_fixture.h"

namespace {

using specfix::U;

std::vector<INT32> SectorsWithTag(INT16 tag) {
  std::vector<INT32> found;
  for (INT32 s = P_FindSectorFromTag(tag, -1); s >= 0; s = P_FindSectorFromTag(tag, s)) found.push_back(s);
  return found;
}

std::vector<INT32> LinesTaggedLike(INT32 line) {
  std::vector<INT32> found;
  for (INT32 l = P_FindLineFromLineTag(&lines[line], -1); l >= 0; l = P_FindLineFromLineTag(&lines[line], l))
    found.push_back(l);
  return found;
}

// Checks that every chain holds exactly the elements of its bucket, in
// ascending order.
template <typename T>
void ExpectChainsSound(const T *array, INT32 count) {
  std::vector<INT32> seen(static_cast<size_t>(count), 0);
  for (INT32 b = 0; b < count; b++) {
    INT32 last = -1;
    for (INT32 i = array[b].firsttag; i != -1; i = array[i].nexttag) {
      ASSERT_GE(i, 0);
      ASSERT_LT(i, count);
      EXPECT_GT(i, last) << "bucket " << b << " out of order";
      EXPECT_EQ(static_cast<UINT16>(array[i].tag) % static_cast<UINT32>(count), static_cast<UINT32>(b));
      seen[static_cast<size_t>(i)]++;
      last = i;
    }
  }
  for (INT32 i = 0; i < count; i++) EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << "element " << i;
}

// Fifty sectors and as many lines whose tags mix several per bucket.
class TagLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    for (INT32 i = 0; i < 50; i++) {
      INT16 tag = static_cast<INT16>(20 + (i * 7) % 13);
      if (i == 2 || i == 9 || i == 40) tag = 5;
      if (i == 30) tag = 55;  // the bucket of tag 5
      if (i == 11) tag = -2;
      level.Sector({0, 128, tag});
      level.Line({.front = i, .special = static_cast<INT16>(i % 4 == 0 ? 4 : 0), .tag = tag});
    }
    level.linedefs[12].tag = -2;
    level.Install();
    P_InitTagLists();
  }
  specfix::Level level;
};

TEST_F(TagLevel, ChainsHoldEveryElementOnceInAscendingOrder) {
  ExpectChainsSound(sectors, numsectors);
  ExpectChainsSound(lines, numlines);
}

TEST_F(TagLevel, SearchesReturnMatchesInIndexOrder) {
  EXPECT_EQ(SectorsWithTag(5), (std::vector<INT32>{2, 9, 40}));
  // A sector stored with a negative tag is never found by tag; a line is.
  EXPECT_TRUE(SectorsWithTag(-2).empty());
  EXPECT_EQ(LinesTaggedLike(12), (std::vector<INT32>{11, 12}));
  // Tag -1 stands for everything.
  EXPECT_EQ(SectorsWithTag(-1).size(), 50u);
  lines[0].tag = -1;
  EXPECT_EQ(LinesTaggedLike(0).size(), 50u);
  EXPECT_EQ(P_FindSectorFromLineTag(&lines[0], 48), 49);
  EXPECT_EQ(P_FindSectorFromLineTag(&lines[0], 49), -1);
}

TEST_F(TagLevel, SpecialLinesAreFoundByTagAndBySpecialAlone) {
  // Lines with special 4 are the multiples of 4; tag 5 lines are 2, 9, 40.
  EXPECT_EQ(P_FindSpecialLineFromTag(4, 5, -1), 40);
  EXPECT_EQ(P_FindSpecialLineFromTag(4, 5, 40), -1);
  EXPECT_EQ(P_FindSpecialLineFromTag(4, -1, 45), 48);
  EXPECT_EQ(P_FindSpecialLineFromTag(4, -1, 48), -1);
  EXPECT_EQ(P_FindSpecialLineFromTag(7, 5, -1), -1);
  // A start past the end finds nothing instead of reading past the array.
  EXPECT_EQ(P_FindSpecialLineFromTag(4, 5, 500), -1);
  EXPECT_EQ(P_FindSectorFromTag(5, 500), -1);
}

TEST_F(TagLevel, ChangingTagsKeepsEveryChainSound) {
  struct Change {
    INT32 sector;
    INT16 tag;
  };
  // The lowest-index sector of a chain to an empty chain, a move into the
  // middle of a chain, back again, a tag sharing its bucket, and no change.
  for (const Change c : {Change{2, 600}, Change{30, 5}, Change{30, 4}, Change{9, 55}, Change{40, 5}}) {
    P_ChangeSectorTag(static_cast<UINT32>(c.sector), c.tag);
    EXPECT_EQ(sectors[c.sector].tag, c.tag);
    ExpectChainsSound(sectors, numsectors);
  }
  EXPECT_EQ(SectorsWithTag(5), (std::vector<INT32>{40}));
  EXPECT_EQ(SectorsWithTag(600), (std::vector<INT32>{2}));
  EXPECT_EQ(SectorsWithTag(55), (std::vector<INT32>{9}));
}

TEST_F(TagLevel, ASectorOutsideItsChainLeavesTheChainAlone) {
  P_ChangeSectorTag(45, 5);
  ASSERT_EQ(SectorsWithTag(5), (std::vector<INT32>{2, 9, 40, 45}));
  // Sector 40 was taken out of its chain by hand (as the boss cage once
  // did); changing its tag must not cut sector 45 from the chain.
  sectors[9].nexttag = 45;
  sectors[40].nexttag = -1;
  P_ChangeSectorTag(40, 7);
  EXPECT_EQ(SectorsWithTag(5), (std::vector<INT32>{2, 9, 45}));
  const std::vector<INT32> seven = SectorsWithTag(7);
  EXPECT_NE(std::find(seven.begin(), seven.end(), 40), seven.end());
}

TEST_F(TagLevel, ABrokenChainIsFatal) {
  sectors[5].firsttag = -1;  // sectors 2, 9 and 40 hang off bucket 5
  EXPECT_EXIT(P_ChangeSectorTag(9, 6), ::testing::ExitedWithCode(255), "Corrupt tag list for sector 9");
}

// ---- Neighbour queries ----

// A middle sector with neighbours on three of its lines and a one-sided
// wall; a lone sector closed by one-sided walls only.
class Neighbours : public ::testing::Test {
 protected:
  void SetUp() override {
    mid = level.Sector({0, 200, 0, 0, 150});
    a = level.Sector({-700, 100, 0, 0, 200});
    b = level.Sector({-800, 300, 0, 0, 90});
    c = level.Sector({50, 250, 0, 0, 120});
    lone = level.Sector({10, 20});
    level.Line({.front = mid, .back = a});
    level.Line({.front = b, .back = mid});
    level.Line({.front = mid, .back = c});
    level.Line({.front = mid});
    level.Line({.front = lone});
    level.Line({.front = lone, .back = lone});  // both sides the same sector
    level.Install();
  }
  specfix::Level level;
  INT32 mid = 0, a = 0, b = 0, c = 0, lone = 0;
};

TEST_F(Neighbours, HeightsComeFromTheSectorsBehindTheLines) {
  sector_t *s = &sectors[mid];
  EXPECT_EQ(P_FindLowestFloorSurrounding(s), -800 * U);
  // The first neighbour sets the start, so -700 beats the -500 default.
  level.sectordefs[c].floor = -750;
  sectors[c].floorheight = -750 * U;
  EXPECT_EQ(P_FindHighestFloorSurrounding(s), -700 * U);
  sectors[c].floorheight = 50 * U;
  EXPECT_EQ(P_FindHighestFloorSurrounding(s), 50 * U);
  EXPECT_EQ(P_FindNextHighestFloor(s, -750 * U), -700 * U);
  EXPECT_EQ(P_FindNextHighestFloor(s, 50 * U), 50 * U);
  EXPECT_EQ(P_FindNextLowestFloor(s, 0), -700 * U);
  EXPECT_EQ(P_FindNextLowestFloor(s, -800 * U), -800 * U);
  EXPECT_EQ(P_FindLowestCeilingSurrounding(s), 100 * U);
  EXPECT_EQ(P_FindHighestCeilingSurrounding(s), 300 * U);
  EXPECT_EQ(P_FindMinSurroundingLight(s, 255), 90);
  EXPECT_EQ(P_FindMinSurroundingLight(s, 40), 40);
}

TEST_F(Neighbours, ASectorWithoutNeighboursGetsTheDefaults) {
  sector_t *s = &sectors[lone];
  EXPECT_EQ(P_FindHighestCeilingSurrounding(s), 0);
  EXPECT_EQ(P_FindLowestCeilingSurrounding(s), 32000 * U);
  EXPECT_EQ(P_FindHighestFloorSurrounding(s), -500 * U);
  EXPECT_EQ(P_FindLowestFloorSurrounding(s), 10 * U);
  EXPECT_EQ(getNextSector(&lines[5], s), nullptr);
  EXPECT_EQ(getNextSector(&lines[0], &sectors[a]), &sectors[mid]);
}

}  // namespace
