// Task memory: blocks that one party allocates and another frees.
#include <cstdlib>

#include "com/class_table.h"

void* CoTaskMemAlloc(size_t size) {
  return std::malloc(size ? size : 1);
}

void* CoTaskMemRealloc(void* block, size_t size) {
  if (!block) return CoTaskMemAlloc(size);
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

void CoTaskMemFree(void* block) {
  std::free(block);
}
