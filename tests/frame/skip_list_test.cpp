/*
 * Inserts rows into a skip list and walks it to check order, links, search cost and behavior when
 * memory runs out. The list is a ring closed by a header node: First gives the header when the
 * list is empty, and walking past either end arrives there as well. Depending on its setup it
 * stores pointers to the caller's records or copies of them. Insert answers false when an
 * allocation fails, and the list must then be the same as before the call.
 */
#include "frame/skip_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "com/heap.h"

namespace orvo {
namespace {

using com::testing::ScopedHeapFailure;

struct Row {  // a 24-byte record: key first
  int64_t key;
  int64_t serial;
  int64_t spare;
};
// The list takes records as untyped pointers, so nothing else ties the size of Row to the size the
// list works with.
static_assert(sizeof(Row) == SkipList::kRecordBytes);

// Compares instead of subtracting, since a difference of two 64-bit keys could overflow. The
// serial plays no part, so rows with the same key are equal to the list and the tests can tell
// them apart by serial.
int CompareRows(const void* record, const void* other, SkipListCompareContext*) {
  const auto a = static_cast<const Row*>(record)->key;
  const auto b = static_cast<const Row*>(other)->key;
  return a > b ? 1 : (a < b ? -1 : 0);
}

// With storePointers the list refers to the caller's rows, which must then stay in place and keep
// their keys for as long as the list is used.
SkipListSetup ListSetup(int32_t baseLevel, int32_t nodesPerBlock, bool storePointers) {
  SkipListSetup setup;
  setup.compare = CompareRows;
  setup.baseLevel = baseLevel;
  setup.nodesPerBlock = nodesPerBlock;
  setup.storePointers = storePointers;
  return setup;
}

std::vector<int64_t> Serials(const SkipList& list) {
  std::vector<int64_t> serials;
  // The end of the walk is the header, not null, and the header holds no row to read.
  for (auto* node = list.First(); node != list.Header(); node = list.Next(node)) {
    serials.push_back(static_cast<const Row*>(SkipList::Record(node))->serial);
  }
  return serials;
}

TEST(SkipListTest, AscendingInsertionsWalkInOrderBothWays) {
  std::vector<Row> rows(1000);
  for (int i = 0; i < 1000; ++i)
    rows[static_cast<size_t>(i)] = {i, i, 0};
  SkipList list(ListSetup(1, 64, true));
  // Iterates by reference on purpose: the address of the vector's own element is stored, and a
  // loop copy would leave dangling pointers in the list.
  for (const Row& row : rows)
    ASSERT_TRUE(list.Insert(&row));
  EXPECT_EQ(list.Count(), 1000u);
  std::vector<int64_t> forward = Serials(list);
  std::vector<int64_t> expected(1000);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(forward, expected);
  std::vector<int64_t> backward;
  // The node before the header is the last one, so the backward walk starts and ends at the same
  // node as the forward walk.
  for (auto* node = list.Previous(list.Header()); node != list.Header();
       node = list.Previous(node)) {
    backward.push_back(static_cast<const Row*>(SkipList::Record(node))->serial);
  }
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(backward, expected);
}

TEST(SkipListTest, ShuffledInsertionsSortWithEqualRecordsBeforeEarlierOnes) {
  for (int32_t base : {0, 1}) {
    SCOPED_TRACE(base);
    // A constant seed gives the same rows for both base levels and in each run.
    std::mt19937 random(11);
    std::vector<Row> rows(5000);
    for (size_t i = 0; i < rows.size(); ++i) {
      // 5000 rows share at most 700 keys, about seven rows to a key, so insertion next to equal
      // keys happens often.
      rows[i] = {static_cast<int64_t>(random() % 700), static_cast<int64_t>(i), 0};
    }
    SkipList list(ListSetup(base, 100, true));
    for (const Row& row : rows)
      ASSERT_TRUE(list.Insert(&row));
    std::vector<Row> expected = rows;
    std::sort(expected.begin(), expected.end(), [](const Row& a, const Row& b) {
      // Among equal keys the later row comes first: if serials 3 and 9 share a key, the walk gives
      // 9 and then 3. The list puts a new record in front of its equals.
      return a.key != b.key ? a.key < b.key : a.serial > b.serial;
    });
    std::vector<int64_t> serials;
    for (const Row& row : expected)
      serials.push_back(row.serial);
    EXPECT_EQ(Serials(list), serials);
  }
}

// Inserting in any order keeps both directions of the bottom level whole: the
// backward walk is the forward walk reversed.
TEST(SkipListTest, BackwardLinksFollowShuffledInsertions) {
  std::mt19937 random(5);
  std::vector<Row> rows(3000);
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i] = {static_cast<int64_t>(random() % 500), static_cast<int64_t>(i), 0};
  for (const bool storePointers : {true, false}) {
    SCOPED_TRACE(storePointers ? "pointers" : "copies");
    SkipList list(ListSetup(1, 50, storePointers));
    for (const Row& row : rows)
      ASSERT_TRUE(list.Insert(&row));
    std::vector<int64_t> backward;
    for (auto* node = list.Previous(list.Header()); node != list.Header();
         node = list.Previous(node)) {
      backward.push_back(static_cast<const Row*>(SkipList::Record(node))->serial);
    }
    std::vector<int64_t> forward = Serials(list);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
    // Two walks that both lost the same nodes would still agree, so the number of rows is checked
    // as well.
    EXPECT_EQ(forward.size(), rows.size());
  }
}

// Records compared while inserting, counted through the comparison context.
struct CountingContext : SkipListCompareContext {
  uint64_t comparisons = 0;
};
int CountedCompare(const void* record, const void* other, SkipListCompareContext* context) {
  // The cast relies on the setup's context pointing to a CountingContext; this function must not
  // be used with another kind of context.
  ++static_cast<CountingContext*>(context)->comparisons;
  return CompareRows(record, other, context);
}

// The drawn levels are what makes a search fast: inserting n records in random
// order takes a number of comparisons that grows as n log n. A list whose nodes
// all stayed on the bottom level would walk it and need about n^2 / 4.
TEST(SkipListTest, DrawnLevelsKeepSearchesLogarithmic) {
  constexpr size_t kRows = 20000;
  std::vector<Row> rows(kRows);
  std::mt19937 random(3);
  for (size_t i = 0; i < kRows; ++i)
    rows[i] = {static_cast<int64_t>(random()), static_cast<int64_t>(i), 0};
  for (int32_t base : {0, 1}) {
    SCOPED_TRACE(base);
    // Declared before the list, so it outlives the list that holds its address.
    CountingContext context;
    SkipListSetup setup = ListSetup(base, 256, true);
    setup.compare = CountedCompare;
    setup.context = &context;
    SkipList list(setup);
    for (const Row& row : rows)
      ASSERT_TRUE(list.Insert(&row));
    const double perInsertion = static_cast<double>(context.comparisons) / kRows;
    // The limit lies far from both outcomes: the base-2 logarithm of 20000 is about 14, while
    // walking only the bottom level would need about 20000 / 4 = 5000 comparisons per insertion.
    EXPECT_LT(perInsertion, 200.0) << "comparisons per insertion";
  }
}

TEST(SkipListTest, CopiesAreTheListsOwn) {
  SkipList list(ListSetup(0, 4, false));
  Row row{5, 1, 0};
  ASSERT_TRUE(list.Insert(&row));
  // Reuses the variable of the first insertion. If the list had kept pointers, both nodes would
  // now show this row.
  row = {3, 2, 0};
  ASSERT_TRUE(list.Insert(&row));
  row.key = 99;
  row.serial = 99;
  // Key 3 with serial 2 sorts before key 5 with serial 1, and the later change to 99 reaches
  // neither copy.
  EXPECT_EQ(Serials(list), (std::vector<int64_t>{2, 1}));
  EXPECT_NE(SkipList::Record(list.First()), &row);
}

TEST(SkipListTest, FailedBlockAllocationAnswersFalseAndTheListGoesOn) {
  // A list of copies makes two allocations for a new block, first the nodes and then the space for
  // the records, so it has a second place to fail. A list of pointers has only the first.
  struct Case {
    const char* name;
    bool storePointers;
    uint64_t failing;  // counted from the second insertion, which needs a block
  };
  const Case cases[] = {
      {"node run", true, 1}, {"node run, copies", false, 1}, {"payload of copies", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first insertion uses up the only node of its block, which forces the second to allocate
    // a new one.
    SkipList list(ListSetup(0, 1, c.storePointers));  // one node per block
    // The second row has the smaller key, so once it is inserted it must become the first node.
    Row first{2, 0, 0}, second{1, 1, 0};
    ASSERT_TRUE(list.Insert(&first));
    {
      ScopedHeapFailure failure(c.failing);
      EXPECT_FALSE(list.Insert(&second));
    }
    EXPECT_EQ(list.Count(), 1u);
    // No half-linked node may remain: the walk still finds only the first row.
    EXPECT_EQ(Serials(list), (std::vector<int64_t>{0}));
    // The same call succeeds once memory is available, so the failed try did not damage the list
    // or its block bookkeeping.
    ASSERT_TRUE(list.Insert(&second));
    EXPECT_EQ(Serials(list), (std::vector<int64_t>{1, 0}));
  }
}

TEST(SkipListTest, FailedLevelBufferAnswersFalseOnTheFirstInsertion) {
  SkipList list(ListSetup(1, 16, true));
  Row row{1, 7, 0};
  {
    // Starts after construction, so the allocation that fails is the first one made by Insert.
    ScopedHeapFailure failure(1);
    EXPECT_FALSE(list.Insert(&row));
  }
  EXPECT_EQ(list.Count(), 0u);
  // The header pointing to itself is the empty state, and the next insertion builds on it.
  EXPECT_EQ(list.First(), list.Header());
  ASSERT_TRUE(list.Insert(&row));
  EXPECT_EQ(Serials(list), (std::vector<int64_t>{7}));
}

TEST(SkipListTest, LevelsFollowTheirTable) {
  // Level k + 1 comes a quarter as often as level k, level 1 an eighth as often as 0.
  EXPECT_DOUBLE_EQ(SkipList::kLevelTable[0], 1 - 1.0 / 8);
  // Entry k is 1 - 1 / (8 * 4^k). For k = 3 that is 8 * 64 = 512, and for k = 10 it is 2^3 * 2^20
  // = 2^23.
  EXPECT_DOUBLE_EQ(SkipList::kLevelTable[3], 1 - 1.0 / 512);
  EXPECT_NEAR(SkipList::kLevelTable[10], 1 - 1.0 / (1 << 23), 1e-14);
  // The last entry is exactly 1 instead of the 1 - 1 / 2^25 that the formula would give, which
  // closes the table at level 11.
  EXPECT_EQ(SkipList::kLevelTable[11], 1.0);
}

}  // namespace
}  // namespace orvo
