/*
 * Pins down how a HeapArray sizes its block, where elements land, and what survives a failed
 * allocation. Tests build an owned array by appending 0, 1, 2 and so on, so each element starts
 * out equal to its index and a shift shows in the contents. Capacities are checked as exact
 * numbers, which ties these tests to the growth and shrink arithmetic. Failures are injected by a
 * scoped guard, created after the setup has made its allocations and destroyed before any later
 * call that must succeed.
 */
#include "frame/heap_array.h"

#include <gtest/gtest.h>

#include <vector>

#include "com/heap.h"

namespace orvo {
namespace {

using com::testing::ScopedHeapFailure;

// With 8-byte pointers the same 64 starting bytes hold 4 of these against 8 pointers, which shows
// that the first block is measured in bytes.
struct SinkLike {  // a 16-byte record
  void* sink;
  uint32_t cookie;
  uint32_t removed;
};

template <class T>
std::vector<T> Contents(const HeapArray<T>& array) {
  return std::vector<T>(array.begin(), array.end());
}

HeapArray<intptr_t> Filled(int count) {
  HeapArray<intptr_t> array;
  // EXPECT rather than ASSERT, because a fatal assertion returns void and would not compile in a
  // function that returns an array.
  for (int i = 0; i < count; ++i)
    EXPECT_TRUE(array.Add(i));
  return array;
}

TEST(HeapArrayTest, GrowsByHalfFromSixtyFourBytes) {
  HeapArray<intptr_t> pointers;
  std::vector<int32_t> pointerCapacities{pointers.Capacity()};
  HeapArray<SinkLike> records;
  std::vector<int32_t> recordCapacities{records.Capacity()};
  // Each growth gives one and a half times the needed count, rounded down: the ninth pointer gives
  // 9 * 3 / 2 = 13, the fourteenth 21. Adding 34 elements is just enough to pass 33 and reach 51.
  for (int i = 0; i < 34; ++i) {
    pointers.Add(i);
    if (pointers.Capacity() != pointerCapacities.back()) {
      pointerCapacities.push_back(pointers.Capacity());
    }
    records.Add(SinkLike{nullptr, static_cast<uint32_t>(i), 0});
    if (records.Capacity() != recordCapacities.back()) {
      recordCapacities.push_back(records.Capacity());
    }
  }
  EXPECT_EQ(pointerCapacities, (std::vector<int32_t>{8, 13, 21, 33, 51}));
  EXPECT_EQ(recordCapacities, (std::vector<int32_t>{4, 7, 12, 19, 30, 46}));
  for (int i = 0; i < 34; ++i)
    EXPECT_EQ(pointers[i], i);
}

TEST(HeapArrayTest, InsertPlacesBeforeTheIndexAndAppendsOutsideTheArray) {
  HeapArray<intptr_t> array = Filled(3);
  EXPECT_TRUE(array.InsertAt(10, 0));
  EXPECT_TRUE(array.InsertAt(11, 2));
  EXPECT_TRUE(array.InsertAt(12, -1));
  EXPECT_TRUE(array.InsertAt(13, 99));  // beyond the count: appended
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{10, 0, 11, 1, 2, 12, 13}));
}

// Inserting into a full array grows the block and still places the element
// before the index, the elements after it moved up by one.
TEST(HeapArrayTest, InsertAtAnIndexOfAFullArrayGrowsAndPlaces) {
  struct Case {
    int32_t index;
    std::vector<intptr_t> expected;
  };
  const Case cases[] = {
      {0, {99, 0, 1, 2, 3, 4, 5, 6, 7}},  {3, {0, 1, 2, 99, 3, 4, 5, 6, 7}},
      {7, {0, 1, 2, 3, 4, 5, 6, 99, 7}},  {8, {0, 1, 2, 3, 4, 5, 6, 7, 99}},
      {-1, {0, 1, 2, 3, 4, 5, 6, 7, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    HeapArray<intptr_t> array = Filled(8);
    // Without a full array the insertion would only shift elements and never reach the path that
    // grows the block.
    ASSERT_EQ(array.Capacity(), array.Count());  // full
    EXPECT_TRUE(array.InsertAt(99, c.index));
    EXPECT_EQ(array.Capacity(), 13);
    EXPECT_EQ(Contents(array), c.expected);
  }
}

TEST(HeapArrayTest, RemoveAtOutsideTheArrayRemovesTheLast) {
  for (int32_t index : {-1, 3, 7}) {
    HeapArray<intptr_t> array = Filled(3);
    EXPECT_TRUE(array.RemoveAt(index));
    EXPECT_EQ(Contents(array), (std::vector<intptr_t>{0, 1}));
  }
  HeapArray<intptr_t> array = Filled(3);
  EXPECT_TRUE(array.RemoveAt(0));
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{1, 2}));
}

TEST(HeapArrayTest, RemoveAtOnAnEmptyArrayAnswersFalse) {
  HeapArray<intptr_t> array;
  EXPECT_FALSE(array.RemoveAt(-1));
  EXPECT_EQ(array.Count(), 0);
  EXPECT_TRUE(array.Add(5));
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{5}));
}

TEST(HeapArrayTest, ShrinksOnlyWhenMuchRoomIsLeft) {
  // The 269th element overflows a capacity of 268 and gives 269 * 3 / 2 = 403, leaving enough
  // spare room for the first removal to shrink.
  HeapArray<intptr_t> array = Filled(269);
  ASSERT_EQ(array.Capacity(), 403);
  std::vector<std::pair<int32_t, int32_t>> shrinks;  // count after removal, new capacity
  for (int32_t capacity = array.Capacity(); array.Count() > 0;) {
    array.RemoveAt(0);
    if (array.Capacity() != capacity) {
      capacity = array.Capacity();
      shrinks.push_back({array.Count(), capacity});
    }
  }
  // 1024-byte granules while the elements take more than 1024 bytes, 64 below.
  EXPECT_EQ(shrinks,
            (std::vector<std::pair<int32_t, int32_t>>{{268, 384}, {255, 256}, {127, 128}}));
}

TEST(HeapArrayTest, FailedGrowthAnswersFalseAndChangesNothing) {
  HeapArray<intptr_t> array = Filled(8);
  {
    // Both calls below must fail, so the failure has to last beyond the first allocation.
    ScopedHeapFailure failure(1, ScopedHeapFailure::kFromNthOn);
    EXPECT_FALSE(array.Add(8));
    EXPECT_FALSE(array.InsertAt(8, 0));
  }
  EXPECT_EQ(array.Capacity(), 8);
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(array.Add(8));
}

TEST(HeapArrayTest, FailedShrinkStillRemovesTheElementAndKeepsTheBlock) {
  HeapArray<intptr_t> array = Filled(269);
  const intptr_t* block = array.Data();
  {
    ScopedHeapFailure failure(1);
    EXPECT_TRUE(array.RemoveAt(0));
  }
  EXPECT_EQ(array.Count(), 268);
  EXPECT_EQ(array.Capacity(), 403);
  EXPECT_EQ(array.Data(), block);
  EXPECT_EQ(array[0], 1);
  EXPECT_TRUE(array.RemoveAt(0));  // the next removal shrinks
  EXPECT_EQ(array.Capacity(), 384);
}

TEST(HeapArrayTest, ConstructionAndCopyRaiseWhenOutOfMemory) {
  {
    ScopedHeapFailure failure(1);
    EXPECT_THROW(HeapArray<intptr_t>(), std::bad_alloc);
  }
  HeapArray<intptr_t> original = Filled(20);
  {
    ScopedHeapFailure failure(1);
    EXPECT_THROW(HeapArray<intptr_t>{original}, std::bad_alloc);
  }
  HeapArray<intptr_t> copy(original);
  EXPECT_NE(copy.Data(), original.Data());
  // The copy takes over the spare room too: 21 places for 20 elements.
  EXPECT_EQ(copy.Capacity(), original.Capacity());
  EXPECT_EQ(Contents(copy), Contents(original));
}

TEST(HeapArrayTest, BorrowedBufferNeverGrowsNorShrinks) {
  intptr_t buffer[2] = {1, 2};
  auto full = HeapArray<intptr_t>::Borrowing(buffer, 2, 2);
  try {
    full.Add(3);
    ADD_FAILURE() << "no exception";
  } catch (const HeapArrayError& e) {
    EXPECT_STREQ(e.what(), "You do not own the buffer!");
  }
  // The removal shifts 2 to the front of the caller's own memory, so the next Add writes 3 into
  // buffer[1].
  EXPECT_TRUE(full.RemoveAt(0));
  EXPECT_EQ(full.Capacity(), 2);
  EXPECT_TRUE(full.Add(3));  // room left inside the buffer
  EXPECT_EQ(buffer[0], 2);
  EXPECT_EQ(buffer[1], 3);

  auto none = HeapArray<intptr_t>::Borrowing(nullptr, 0, 0);
  try {
    none.Add(1);
    ADD_FAILURE() << "no exception";
  } catch (const HeapArrayError& e) {
    EXPECT_STREQ(e.what(), "Reserved is less than elements");
  }
}

TEST(HeapArrayTest, FreeEmptiesTheArrayWhichThenOwnsItsNextBlock) {
  HeapArray<intptr_t> owned = Filled(20);
  owned.Free();
  EXPECT_EQ(owned.Count(), 0);
  EXPECT_EQ(owned.Capacity(), 0);
  EXPECT_TRUE(owned.Add(7));
  EXPECT_EQ(Contents(owned), (std::vector<intptr_t>{7}));
  EXPECT_EQ(owned.Capacity(), 8);
  // A borrowed buffer is left to its keeper; the array owns what comes after.
  intptr_t buffer[2] = {1, 2};
  auto borrowed = HeapArray<intptr_t>::Borrowing(buffer, 2, 2);
  borrowed.Free();
  EXPECT_TRUE(borrowed.OwnsBuffer());
  // Nine elements pass the first block's 8, so this also needs a growth, which a borrowed buffer
  // would refuse by throwing.
  for (intptr_t i = 0; i < 9; ++i)
    EXPECT_TRUE(borrowed.Add(i));
  EXPECT_EQ(borrowed.Count(), 9);
  EXPECT_EQ(buffer[0], 1);
}

}  // namespace
}  // namespace orvo
