// Any bytes as the stops of a transit feed, imported beside the fixture's
// routes, trips and stop times.
#include <cstddef>
#include <cstdint>

#include "transit/network_import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return host::transit::ImportStopsBesideFixture(data, size);
}
