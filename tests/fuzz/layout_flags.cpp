// Any bytes, read as UTF-16 units, as a diagram's list of flagged nodes: read,
// written again and read back to the same names.
#include <cstddef>
#include <cstdint>

#include "diagram/flag_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orvo::RunLayoutFlagsInput(data, size);
}
