// What a compilation or a run of script code reports when it fails.
#pragma once

#include <string>
#include <utility>

#include "com/types.h"

namespace components::script {

struct ScriptError {
  HRESULT code = S_OK;
  // The line of the added code the fault lies in, counted from 1; 0 for none.
  LONG line = 0;
  std::u16string description;

  bool Failed() const { return FAILED(code); }
};

inline ScriptError NoFault() {
  return {};
}

inline ScriptError Fault(HRESULT code, std::u16string description, LONG line = 0) {
  return {code, line, std::move(description)};
}

}  // namespace components::script
