// An entry for fuzzing the script engine: takes any bytes, adds them as code
// (read as UTF-8) to a new engine, and runs every function it compiled with
// arguments of several kinds, once with the right count and once with one too
// many. Aborts when the engine contradicts itself (code that compiles but is
// refused, a run of a compiled function that does not find it or accepts a
// wrong count); any other outcome, success or failure, is fine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace components {

int RunScriptCodeInput(const uint8_t* data, size_t size);

}  // namespace components
