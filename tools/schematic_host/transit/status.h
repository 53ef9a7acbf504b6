// The outcome of a step of the transit data path: success, or what went wrong
// in words a person running the job can act on.
#pragma once

#include <string>
#include <utility>

#include "com/types.h"

namespace host::transit {

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  static Status Failed(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !failed_; }
  const std::string& message() const { return message_; }

 private:
  Status() = default;
  explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}

  bool failed_ = false;
  std::string message_;
};

// The failure of a host call: `what` with the description of the thread's error
// object (which it takes) and the code.
Status HostFailure(const std::string& what, HRESULT hr);

}  // namespace host::transit
