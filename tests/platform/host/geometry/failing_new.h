// Makes one request of operator new fail while a FailingNew lives: the
// requests this test program makes (support/replaced_new.h) are counted, and
// the chosen one throws std::bad_alloc. Only the geometry's own allocations lie
// between construction and the call under test, so the count says which of
// them fails.
#pragma once

#include <cstdint>

namespace geometry_test {

class FailingNew {
 public:
  // The `nth` request from now on (1 for the next) fails.
  explicit FailingNew(uint64_t nth);
  ~FailingNew();
  FailingNew(const FailingNew&) = delete;
  FailingNew& operator=(const FailingNew&) = delete;
};

}  // namespace geometry_test
