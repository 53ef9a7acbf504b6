// The process heap over malloc/realloc. Each block starts with a header that
// keeps the size asked for, so that HeapSize and zero-filled growth need no
// allocator internals.
#include "com/heap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

struct alignas(std::max_align_t) BlockHeader {
  SIZE_T size;
};
constexpr SIZE_T kHeader = sizeof(BlockHeader);

// Any non-null value serves as the handle; the address of a private object is unique.
char processHeap;

bool IsProcessHeap(HANDLE heap) {
  return heap == &processHeap;
}

BlockHeader* HeaderOf(void* block) {
  return static_cast<BlockHeader*>(block) - 1;
}
void* BlockOf(BlockHeader* header) {
  return header + 1;
}

// Failure injection: allocations are numbered from process start; the one
// numbered `failAt` fails, and every later one too when `failOnward` is set.
std::atomic<uint64_t> allocationCount{0};
std::atomic<uint64_t> failAt{0};
std::atomic<bool> failOnward{false};

// Counts an allocation and answers whether it is one that must fail.
bool InjectedFailure() {
  const uint64_t number = ++allocationCount;
  const uint64_t target = failAt.load();
  if (target == 0) return false;
  return number == target || (failOnward.load() && number > target);
}

bool SizeFits(SIZE_T bytes) {
  return bytes <= SIZE_MAX - kHeader;
}

}  // namespace

HANDLE GetProcessHeap() {
  return &processHeap;
}

void* HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (!IsProcessHeap(heap)) return nullptr;
  if (InjectedFailure() || !SizeFits(bytes)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(kHeader + bytes));
  if (!header) return nullptr;
  header->size = bytes;
  void* block = BlockOf(header);
  if (flags & HEAP_ZERO_MEMORY) std::memset(block, 0, bytes);
  return block;
}

void* HeapReAlloc(HANDLE heap, DWORD flags, void* block, SIZE_T bytes) {
  if (!IsProcessHeap(heap) || !block) return nullptr;
  if (InjectedFailure() || !SizeFits(bytes)) return nullptr;
  BlockHeader* header = HeaderOf(block);
  const SIZE_T old = header->size;
  if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
    if (malloc_usable_size(header) < kHeader + bytes) return nullptr;
  } else {
    // realloc leaves the block untouched when it fails.
    header = static_cast<BlockHeader*>(std::realloc(header, kHeader + bytes));
    if (!header) return nullptr;
  }
  header->size = bytes;
  void* resized = BlockOf(header);
  if ((flags & HEAP_ZERO_MEMORY) && bytes > old) {
    std::memset(static_cast<char*>(resized) + old, 0, bytes - old);
  }
  return resized;
}

BOOL HeapFree(HANDLE heap, DWORD, void* block) {
  if (!IsProcessHeap(heap)) return FALSE;
  if (block) std::free(HeaderOf(block));
  return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD, const void* block) {
  if (!IsProcessHeap(heap) || !block) return static_cast<SIZE_T>(-1);
  return HeaderOf(const_cast<void*>(block))->size;
}

namespace com::testing {

void FailNthHeapAllocation(uint64_t n) {
  failOnward = false;
  failAt = n == 0 ? 0 : allocationCount.load() + n;
}

void FailHeapAllocationsFrom(uint64_t n) {
  failOnward = n != 0;
  failAt = n == 0 ? 0 : allocationCount.load() + n;
}

void ResetHeapFailures() {
  failAt = 0;
  failOnward = false;
}

uint64_t HeapAllocationCount() {
  return allocationCount.load();
}

}  // namespace com::testing
