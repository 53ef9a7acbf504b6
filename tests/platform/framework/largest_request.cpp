/*
 * Keeps the largest size passed to operator new during one object's lifetime in a process-wide
 * atomic, so lifetimes must not overlap.
 */
#include "largest_request.h"

#include <atomic>

#include "support/replaced_new.h"

namespace framework_test {

namespace {

std::atomic<size_t> g_largest{0};

void Record(size_t size) {
  size_t largest = g_largest;
  // A failed exchange reloads largest, so a bigger value from another thread ends the loop.
  while (size > largest && !g_largest.compare_exchange_weak(largest, size)) {
  }
}

}  // namespace

LargestRequest::LargestRequest() {
  g_largest = 0;
  test_support::WatchNew(&Record);
}

LargestRequest::~LargestRequest() {
  test_support::WatchNew(nullptr);
}

size_t LargestRequest::Bytes() const {
  return g_largest;
}

}  // namespace framework_test
