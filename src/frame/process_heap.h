// Memory of the frame's containers and objects, taken from the process heap so
// that tests can make any allocation fail (com::testing::ScopedHeapFailure).
#pragma once

#include <cstddef>
#include <new>

#include "com/heap.h"

namespace orvo {

// A block from the process heap, or null.
inline void* HeapBlock(size_t bytes, DWORD flags = 0) {
  return HeapAlloc(GetProcessHeap(), flags, bytes);
}
inline void FreeHeapBlock(void* block) {
  HeapFree(GetProcessHeap(), 0, block);
}

// Base of classes whose objects live on the process heap: `new` raises
// std::bad_alloc when the heap refuses, `new (std::nothrow)` answers null.
struct HeapObject {
  static void* operator new(size_t bytes) {
    if (void* block = HeapBlock(bytes)) return block;
    throw std::bad_alloc();
  }
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return HeapBlock(bytes);
  }
  static void operator delete(void* block) noexcept { FreeHeapBlock(block); }
  static void operator delete(void* block, const std::nothrow_t&) noexcept { FreeHeapBlock(block); }
};

// The containers' own indexes take their memory from the process heap too.
template <class T>
using HeapAllocator = com::HeapAllocator<T>;

}  // namespace orvo
