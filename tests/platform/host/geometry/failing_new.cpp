/*
 * Counts requests down in a hook on operator new and throws std::bad_alloc at the chosen one,
 * unhooking itself first so that later requests go through.
 */
#include "failing_new.h"

#include <atomic>
#include <new>

#include "support/replaced_new.h"

namespace geometry_test {

namespace {

std::atomic<uint64_t> g_untilFailure{0};

void CountDown(size_t) {
  // fetch_sub gives the value before the subtraction, so a count of 1 fails on the very next
  // request.
  if (g_untilFailure.fetch_sub(1) == 1) {
    test_support::WatchNew(nullptr);
    throw std::bad_alloc();
  }
}

}  // namespace

FailingNew::FailingNew(uint64_t nth) {
  // Set before the hook goes in, so the first counted request sees it. With 0 no hook is set.
  g_untilFailure = nth;
  if (nth != 0) test_support::WatchNew(&CountDown);
}

FailingNew::~FailingNew() {
  test_support::WatchNew(nullptr);
  g_untilFailure = 0;
}

}  // namespace geometry_test
