// The out-of-memory exception of the frame's containers: a std::bad_alloc that
// carries the container's own message, so that every handler of std::bad_alloc
// (the class factories, the interface operations) answers E_OUTOFMEMORY for it.
#pragma once

#include <new>

namespace orvo {

class AllocationError : public std::bad_alloc {
 public:
  explicit AllocationError(const char* message) noexcept : message_(message) {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;  // a literal
};

}  // namespace orvo
