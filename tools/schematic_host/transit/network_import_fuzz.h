// The body of the fuzz target "network_import": any bytes as stops.json beside
// the fixture's other three files. Whatever the bytes, the import refuses them
// or writes a network file; it never crashes and never leaves a file half
// written. A fuzzer calls it from LLVMFuzzerTestOneInput.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::transit {

// Returns 0, as libFuzzer expects of every input.
int ImportStopsBesideFixture(const uint8_t* data, size_t size);

}  // namespace host::transit
