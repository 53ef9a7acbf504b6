/*
 * Fills, clears and refills a paged array and watches its page table and the number of heap
 * allocations. Page 0 lies inside the array object; later pages and the table that lists them come
 * from the heap, the table growing by 64 slots at a time. Growth adds pages without moving
 * elements, so pointers to elements stay valid. The remaining tests cover how elements are
 * disposed of, from last to first, and what is left after an allocation fails.
 */
#include "frame/simple_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/heap.h"
#include "support/tracked_unknown.h"

namespace orvo {
namespace {

using com::testing::HeapAllocationCount;
using com::testing::ScopedHeapFailure;
using testing::TrackedUnknown;

using SmallArray = SimpleArray<int, 2>;  // pages of 4

// The upper end is excluded, so a range from 0 to 4 adds four elements, just one page of a
// SmallArray.
void AppendRange(SmallArray& array, int from, int to) {
  for (int i = from; i < to; ++i)
    array.Append(i);
}

TEST(SimpleArrayTest, InnerPageHoldsTheFirstPageWithoutAllocating) {
  SmallArray array;
  const uint64_t before = HeapAllocationCount();
  AppendRange(array, 0, 4);
  EXPECT_EQ(HeapAllocationCount(), before);
  EXPECT_EQ(array.LastPage(), 0u);
  EXPECT_EQ(array.TableCapacity(), 0u);
}

TEST(SimpleArrayTest, SecondPageMovesTheTableToTheHeapWithTheInnerPageFirst) {
  SmallArray array;
  // The fifth element no longer fits in the inner page and opens page 1, which is also when the
  // table first needs the heap.
  AppendRange(array, 0, 5);
  EXPECT_EQ(array.LastPage(), 1u);
  EXPECT_EQ(array.TableCapacity(), 64u);
  EXPECT_TRUE(array.IsInnerPage(0));
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(array[static_cast<uint32_t>(i)], i);
}

TEST(SimpleArrayTest, TableGrowsBySixtyFourSlotsAndElementsStayInPlace) {
  SmallArray array;
  // 256 elements fill pages 0 to 63 and with them all 64 slots, so the next append has to grow the
  // table.
  AppendRange(array, 0, 64 * 4);
  const int* first = &array[0];
  // Element 17 lies on page 4, a heap page, while element 0 is on the inner page, so both kinds of
  // page are watched.
  const int* early = &array[17];
  EXPECT_EQ(array.TableCapacity(), 64u);
  array.Append(64 * 4);  // page 64 needs slot 64
  EXPECT_EQ(array.TableCapacity(), 128u);
  EXPECT_EQ(&array[0], first);
  EXPECT_EQ(&array[17], early);
  for (uint32_t i = 0; i <= 64 * 4; ++i)
    EXPECT_EQ(array[i], static_cast<int>(i));
}

TEST(SimpleArrayTest, ClearKeepsPagesForRefillingWithoutAllocation) {
  SmallArray array;
  // Nine elements take three pages, two of them from the heap. The refill has the same size and
  // must find those pages still there.
  AppendRange(array, 0, 9);
  array.Clear(false);
  EXPECT_EQ(array.Count(), 0u);
  const uint64_t before = HeapAllocationCount();
  AppendRange(array, 100, 109);
  EXPECT_EQ(HeapAllocationCount(), before);
  EXPECT_EQ(array[8], 108);
}

TEST(SimpleArrayTest, ClearWithFreedPagesAndFreePagesReturnToConstructedState) {
  for (bool useFreePages : {false, true}) {
    SCOPED_TRACE(useFreePages ? "FreePages" : "Clear(true)");
    SmallArray array;
    // 300 elements take 75 pages, more than 64, so the table has already grown once before
    // everything is freed.
    AppendRange(array, 0, 300);
    if (useFreePages) {
      array.FreePages();
    } else {
      array.Clear(true);
    }
    EXPECT_EQ(array.Count(), 0u);
    EXPECT_EQ(array.LastPage(), 0u);
    EXPECT_EQ(array.TableCapacity(), 0u);
    const uint64_t before = HeapAllocationCount();
    // Goes into the inner page, which belongs to the object and is never freed, so it needs no
    // allocation.
    array.Append(7);
    EXPECT_EQ(HeapAllocationCount(), before);
    AppendRange(array, 1, 10);  // pages are made afresh, not reused after being freed
    EXPECT_EQ(array[0], 7);
    EXPECT_EQ(array[9], 9);
  }
}

TEST(SimpleArrayTest, InterfaceArraysReleaseFromLastToFirstSkippingNulls) {
  std::vector<int> released;
  TrackedUnknown a(1, &released), b(2, &released), c(3, &released);
  {
    SimpleArray<IUnknown*, 1> array;  // pages of 2: the items span pages
    array.Append(&a);
    array.Append(nullptr);
    array.Append(&b);
    array.Append(&c);
    array.Clear(false);
    // The walk starts at the end, on the second page with c and b, then skips the null on the
    // first page and reaches a.
    EXPECT_EQ(released, (std::vector<int>{3, 2, 1}));
    // The array can be used again after Clear, and its destructor must dispose of this element
    // too, which adds the last 1 to the list.
    array.Append(&a);
  }  // destruction disposes of what is left
  EXPECT_EQ(released, (std::vector<int>{3, 2, 1, 1}));
}

struct Record {
  int id;
};
// The element callback captures nothing and reaches the vector of the running test through this
// pointer.
std::vector<int>* g_disposed = nullptr;

TEST(SimpleArrayTest, OtherElementsGoToTheCallbackOfTheirType) {
  std::vector<int> disposed;
  g_disposed = &disposed;
  // Set on the type, not on one array, so it applies to all arrays of this element type and page
  // size until it is replaced.
  SimpleArray<Record, 2>::SetElementCallback([](Record* r) { g_disposed->push_back(r->id); });
  {
    SimpleArray<Record, 2> array;
    for (int i = 1; i <= 6; ++i)
      array.Append(Record{i});
    array.Clear(true);
  }
  // Taken back before the test's vector goes away, since the callback would otherwise write
  // through a dangling pointer if another such array were cleared.
  SimpleArray<Record, 2>::SetElementCallback(nullptr);
  EXPECT_EQ(disposed, (std::vector<int>{6, 5, 4, 3, 2, 1}));
}

// An append at a full page allocates the page first and the table second. With 4 elements the
// append needs page 1 and the first table; with 256 it needs page 64 and a larger table; with 8 it
// needs page 2 only, because the table has room, so there is just one allocation to fail.
struct FailureCase {
  const char* name;
  int filled;        // elements before the failing append
  uint64_t failing;  // which allocation of that append fails
  const char* message;
};

TEST(SimpleArrayTest, FailedGrowthRaisesAndLeavesTheArrayUsable) {
  // A new page is had first, then the table grown for it.
  const FailureCase cases[] = {
      {"first heap page", 4, 1, "SimpleArray: page alloc error"},
      {"page table", 4, 2, "SimpleArray: page pointers alloc error"},
      {"page before table growth", 256, 1, "SimpleArray: page alloc error"},
      {"table growth", 256, 2, "SimpleArray: page pointers realloc error"},
      {"later page", 8, 1, "SimpleArray: page alloc error"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    SmallArray array;
    AppendRange(array, 0, c.filled);
    const uint32_t lastPage = array.LastPage();
    const uint32_t capacity = array.TableCapacity();
    {
      // Ends with the block, so the appends that follow the failure can allocate again.
      ScopedHeapFailure failure(c.failing);
      try {
        array.Append(-1);
        ADD_FAILURE() << "no exception";
      } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
    // Count, last page and table size are all as before the append, even where the new page had
    // been allocated and only the table failed.
    EXPECT_EQ(array.Count(), static_cast<uint32_t>(c.filled));
    EXPECT_EQ(array.LastPage(), lastPage);
    EXPECT_EQ(array.TableCapacity(), capacity);
    // Nine more elements always open at least two further pages, so growth is shown to work again
    // after the failure. The values read back also prove that the failed -1 left no trace.
    AppendRange(array, c.filled, c.filled + 9);
    for (int i = 0; i < c.filled + 9; ++i)
      EXPECT_EQ(array[static_cast<uint32_t>(i)], i);
  }
}

}  // namespace
}  // namespace orvo
