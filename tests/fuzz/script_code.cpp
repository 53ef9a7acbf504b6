// Any bytes as script code: added to a new engine and every function compiled
// from it run.
#include <cstddef>
#include <cstdint>

#include "components/script_engine_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return components::RunScriptCodeInput(data, size);
}
