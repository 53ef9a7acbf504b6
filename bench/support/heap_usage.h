// The heap in use by the whole process, and its peak, for benchmarks that
// report memory beside time. A benchmark program that lists heap_usage.cpp
// among its sources counts every block of the C heap (what new, SQLite and the
// BSTR functions take alike).
#pragma once

#include <cstddef>

namespace bench_heap {

// Bytes of the heap in use now.
size_t InUse();
// The most bytes in use since the last ResetPeak.
size_t Peak();
// Starts a new peak from what is in use now.
void ResetPeak();

inline double Megabytes(size_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

}  // namespace bench_heap
