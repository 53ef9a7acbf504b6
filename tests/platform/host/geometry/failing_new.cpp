// Kept apart from the tests that use it, so that no call of the replaced
// operators is inlined where the compiler would pair them with its own.
#include "failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> g_untilFailure{0};  // 0: no request fails

}  // namespace

void* operator new(size_t size) {
  uint64_t left = g_untilFailure.load();
  while (left != 0 && !g_untilFailure.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 1) throw std::bad_alloc();
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, size_t) noexcept {
  std::free(memory);
}

namespace geometry_test {

FailingNew::FailingNew(uint64_t nth) {
  g_untilFailure = nth;
}

FailingNew::~FailingNew() {
  g_untilFailure = 0;
}

}  // namespace geometry_test
