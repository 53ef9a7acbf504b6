// CallRecorder: what a recording double keeps of the calls it receives, and the
// failures a test has told it to give. A call is written as its operation, or
// "operation(argument)" when it has one; a failure is set by operation.
//
//   double->recorder.Fail("get_Name", E_FAIL);
//   ... the code under test runs ...
//   EXPECT_EQ(double->recorder.calls, (std::vector<std::string>{"get_Type", "get_Name"}));
#pragma once

#include <map>
#include <string>
#include <vector>

#include "com/types.h"

namespace orvo::testing {

struct CallRecorder {
  std::vector<std::string> calls;
  std::map<std::string, HRESULT> failures;

  void Fail(const std::string& operation, HRESULT failure) { failures[operation] = failure; }
  void Succeed(const std::string& operation) { failures.erase(operation); }

  // Writes the call and answers the failure set for its operation, else S_OK.
  HRESULT Told(const std::string& operation, const std::string& argument = {}) {
    calls.push_back(argument.empty() ? operation : operation + "(" + argument + ")");
    const auto failure = failures.find(operation);
    return failure == failures.end() ? S_OK : failure->second;
  }
};

}  // namespace orvo::testing
