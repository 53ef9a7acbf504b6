// The largest single request made of operator new while a LargestRequest
// lives: this test program's global operator new records it.
#pragma once

#include <cstddef>

namespace framework_test {

class LargestRequest {
 public:
  LargestRequest();
  ~LargestRequest();
  LargestRequest(const LargestRequest&) = delete;
  LargestRequest& operator=(const LargestRequest&) = delete;

  size_t Bytes() const;
};

}  // namespace framework_test
