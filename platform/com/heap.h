// The process heap.
//
// Blocks come from malloc/realloc with a small header that keeps their size.
// Tests can make allocations fail (com::testing below); HeapAlloc and HeapReAlloc
// both count as allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "com/types.h"

using HANDLE = void*;
using SIZE_T = size_t;

inline constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
inline constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;
inline constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
inline constexpr DWORD HEAP_REALLOC_IN_PLACE_ONLY = 0x00000010;

extern "C" {

// The one heap there is; every other handle is refused (null, FALSE or -1 answers).
HANDLE GetProcessHeap();
// A block of `bytes` (zero-filled with HEAP_ZERO_MEMORY); null when out of memory
// (HEAP_GENERATE_EXCEPTIONS is accepted, but a failure is always a null answer).
void* HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// Resizes a block, zero-filling growth with HEAP_ZERO_MEMORY. On failure the
// answer is null and the block stays as it was. HEAP_REALLOC_IN_PLACE_ONLY
// succeeds only when the block need not move.
void* HeapReAlloc(HANDLE heap, DWORD flags, void* block, SIZE_T bytes);
// Frees a block; a null block is TRUE.
BOOL HeapFree(HANDLE heap, DWORD flags, void* block);
// The size the block was asked for; (SIZE_T)-1 for a null block or another heap.
SIZE_T HeapSize(HANDLE heap, DWORD flags, const void* block);

}  // extern "C"

namespace com {

// A standard allocator over the process heap, so that tests can make the
// allocations of a standard container fail (ScopedHeapFailure below).
template <class T>
struct HeapAllocator {
  using value_type = T;
  HeapAllocator() = default;
  template <class U>
  HeapAllocator(const HeapAllocator<U>&) noexcept {}
  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    if (void* block = HeapAlloc(GetProcessHeap(), 0, count * sizeof(T))) {
      return static_cast<T*>(block);
    }
    throw std::bad_alloc();
  }
  void deallocate(T* block, size_t) noexcept { HeapFree(GetProcessHeap(), 0, block); }
  template <class U>
  friend bool operator==(const HeapAllocator&, const HeapAllocator<U>&) {
    return true;
  }
};

}  // namespace com

namespace com::testing {

// Makes the n-th allocation from now fail (1: the next one); 0 clears.
void FailNthHeapAllocation(uint64_t n);
// Makes every allocation from the n-th from now on fail (1: all of them); 0 clears.
void FailHeapAllocationsFrom(uint64_t n);
// Back to allocations that fail only when memory runs out.
void ResetHeapFailures();
// Allocations counted since the process started (successful or not).
uint64_t HeapAllocationCount();

// Injects a failure for its lifetime and resets on leaving the scope.
class ScopedHeapFailure {
 public:
  enum Mode { kOnlyNth, kFromNthOn };
  explicit ScopedHeapFailure(uint64_t n, Mode mode = kOnlyNth) {
    if (mode == kOnlyNth) {
      FailNthHeapAllocation(n);
    } else {
      FailHeapAllocationsFrom(n);
    }
  }
  ~ScopedHeapFailure() { ResetHeapFailures(); }
  ScopedHeapFailure(const ScopedHeapFailure&) = delete;
  ScopedHeapFailure& operator=(const ScopedHeapFailure&) = delete;
};

}  // namespace com::testing
