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

// A standard allocator over the process heap, for the containers' own indexes.
template <class T>
struct HeapAllocator {
  using value_type = T;
  HeapAllocator() = default;
  template <class U>
  HeapAllocator(const HeapAllocator<U>&) noexcept {}
  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    if (void* block = HeapBlock(count * sizeof(T))) return static_cast<T*>(block);
    throw std::bad_alloc();
  }
  void deallocate(T* block, size_t) noexcept { FreeHeapBlock(block); }
  template <class U>
  friend bool operator==(const HeapAllocator&, const HeapAllocator<U>&) {
    return true;
  }
};

}  // namespace orvo
