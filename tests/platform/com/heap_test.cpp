/*
 * Checks the process heap's calls, HeapAlloc, HeapReAlloc, HeapSize and HeapFree, along with the
 * hooks that make chosen allocations fail. The hooks work on a running count of allocations and
 * reallocations, which is state shared by the process, so the fixture resets pending failures
 * after each test. ScopedHeapFailure arms a failure for one scope; FailNthHeapAllocation does so
 * until it is reset.
 */
#include "com/heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using com::testing::ScopedHeapFailure;

class ProcessHeap : public ::testing::Test {
 protected:
  // Runs even after a fatal assertion has left the test body, so a failure still armed cannot
  // spill into the next test.
  void TearDown() override { com::testing::ResetHeapFailures(); }
  HANDLE heap = GetProcessHeap();
};

bool AllZero(const void* block, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i) {
    if (p[i]) return false;
  }
  return true;
}

TEST_F(ProcessHeap, AllocatesZeroFilledBlocksOfTheSizeAsked) {
  ASSERT_NE(heap, nullptr);
  void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, 100);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllZero(block, 100));
  EXPECT_EQ(HeapSize(heap, 0, block), 100u);
  // Callers may place an object of any standard alignment in the block.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(HeapFree(heap, 0, block), TRUE);

  void* empty = HeapAlloc(heap, 0, 0);
  EXPECT_NE(empty, nullptr) << "a block of no bytes is still a block";
  EXPECT_EQ(HeapSize(heap, 0, empty), 0u);
  HeapFree(heap, 0, empty);
}

TEST_F(ProcessHeap, ReallocationKeepsTheContentsAndZeroFillsGrowth) {
  auto* block = static_cast<char*>(HeapAlloc(heap, 0, 8));
  // The eight bytes include the string's zero, so the growth to be checked begins at offset 8.
  std::memcpy(block, "abcdefg", 8);
  block = static_cast<char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "abcdefg");
  EXPECT_TRUE(AllZero(block + 8, 4096 - 8));
  EXPECT_EQ(HeapSize(heap, 0, block), 4096u);

  block = static_cast<char*>(HeapReAlloc(heap, 0, block, 4));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
  EXPECT_EQ(HeapSize(heap, 0, block), 4u);

  // In place only: shrinking always fits; growing far beyond the block does not.
  void* same = HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, block, 2);
  // The pointer must not change here. The next request, for 1 MiB, cannot be met without moving
  // the block, so it is refused instead.
  EXPECT_EQ(same, block);
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, block, 1 << 20), nullptr);
  EXPECT_EQ(HeapSize(heap, 0, block), 2u) << "a refused reallocation leaves the block";
  HeapFree(heap, 0, block);
}

TEST_F(ProcessHeap, RefusesOtherHeapsAndImpossibleSizes) {
  int other = 0;
  EXPECT_EQ(HeapAlloc(&other, 0, 8), nullptr);
  EXPECT_EQ(HeapAlloc(nullptr, 0, 8), nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, SIZE_MAX), nullptr);
  // A size this close to the maximum would wrap round to a tiny one if more than 8 bytes were
  // added to it.
  EXPECT_EQ(HeapAlloc(heap, 0, SIZE_MAX - 8), nullptr);
  EXPECT_EQ(HeapReAlloc(heap, 0, nullptr, 8), nullptr);
  EXPECT_EQ(HeapFree(heap, 0, nullptr), TRUE);
  // The heap handle is checked even when there is no block: freeing null succeeds on the process
  // heap and fails on another.
  EXPECT_EQ(HeapFree(&other, 0, nullptr), FALSE);
  // Zero is a valid size, as the empty block shows, so failure is reported as the largest SIZE_T.
  EXPECT_EQ(HeapSize(heap, 0, nullptr), static_cast<SIZE_T>(-1));
}

TEST_F(ProcessHeap, FailsTheAllocationsItIsToldTo) {
  struct Case {
    uint64_t n;
    ScopedHeapFailure::Mode mode;
    std::vector<bool> succeeds;  // of the next five allocations
  };
  const Case cases[] = {
      {1, ScopedHeapFailure::kOnlyNth, {false, true, true, true, true}},
      {3, ScopedHeapFailure::kOnlyNth, {true, true, false, true, true}},
      {2, ScopedHeapFailure::kFromNthOn, {true, false, false, false, false}},
      {1, ScopedHeapFailure::kFromNthOn, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " mode " << c.mode);
    std::vector<bool> succeeded;
    {
      // Counting starts with the guard. With n 3 and kOnlyNth the third allocation alone fails;
      // with n 2 and kFromNthOn the second and those after it do.
      ScopedHeapFailure failure(c.n, c.mode);
      for (int i = 0; i < 5; ++i) {
        void* block = HeapAlloc(heap, 0, 16);
        succeeded.push_back(block != nullptr);
        // The block is null where the allocation was made to fail; HeapFree accepts that.
        HeapFree(heap, 0, block);
      }
    }
    EXPECT_EQ(succeeded, c.succeeds);
    void* after = HeapAlloc(heap, 0, 16);
    EXPECT_NE(after, nullptr) << "the guard resets on leaving its scope";
    HeapFree(heap, 0, after);
  }
}

TEST_F(ProcessHeap, ReallocationCountsAndAFailedOneLeavesTheBlock) {
  auto* block = static_cast<char*>(HeapAlloc(heap, 0, 4));
  std::memcpy(block, "xyz", 4);
  const uint64_t before = com::testing::HeapAllocationCount();
  {
    ScopedHeapFailure failure(1);
    // The result must not overwrite `block`: on failure the old block stays valid and still has to
    // be freed.
    EXPECT_EQ(HeapReAlloc(heap, 0, block, 64), nullptr);
  }
  // The refused attempt is counted too.
  EXPECT_EQ(com::testing::HeapAllocationCount(), before + 1);
  EXPECT_STREQ(block, "xyz");
  EXPECT_EQ(HeapSize(heap, 0, block), 4u);

  // The count runs over both kinds: the second allocation here is a reallocation.
  {
    ScopedHeapFailure failure(2);
    void* other = HeapAlloc(heap, 0, 4);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(HeapReAlloc(heap, 0, block, 64), nullptr);
    HeapFree(heap, 0, other);
  }
  HeapFree(heap, 0, block);
}

TEST_F(ProcessHeap, ZeroClearsAPendingFailure) {
  com::testing::FailNthHeapAllocation(1);
  // The second call replaces the first; otherwise the allocation below, being the first to follow,
  // would fail.
  com::testing::FailNthHeapAllocation(0);
  void* block = HeapAlloc(heap, 0, 4);
  EXPECT_NE(block, nullptr);
  HeapFree(heap, 0, block);
}

}  // namespace
