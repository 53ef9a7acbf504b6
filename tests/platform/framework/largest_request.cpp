// Kept apart from the tests that use it, so that no call of the replaced
// operators is inlined where the compiler would pair them with its own.
#include "largest_request.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

}  // namespace

void* operator new(size_t size) {
  if (g_watching) {
    size_t largest = g_largest;
    while (size > largest && !g_largest.compare_exchange_weak(largest, size)) {
    }
  }
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, size_t) noexcept {
  std::free(memory);
}

namespace framework_test {

LargestRequest::LargestRequest() {
  g_largest = 0;
  g_watching = true;
}

LargestRequest::~LargestRequest() {
  g_watching = false;
}

size_t LargestRequest::Bytes() const {
  return g_largest;
}

}  // namespace framework_test
