/*
 * Serves uniform draws and weighted index choices from one engine; each output changes its state,
 * so both draw paths call NextDoubleLocked with the mutex held, and it must not lock again.
 */
#include "framework/random.h"

RandomGenerator& RandomGenerator::Process() {
  static RandomGenerator generator;
  return generator;
}

void RandomGenerator::SetSeed(uint64_t seed) {
  std::lock_guard<std::mutex> lock(mutex_);
  engine_.seed(seed);
}

double RandomGenerator::NextDouble() {
  std::lock_guard<std::mutex> lock(mutex_);
  return NextDoubleLocked();
}

size_t RandomGenerator::RandomIndex(const double* cumulative, size_t count) {
  if (!cumulative || count == 0) return 0;
  double u;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    u = NextDoubleLocked();
  }
  for (size_t k = 0; k < count; ++k) {
    // Strict: with {0.2, 0.5, 1.0}, u = 0.2 gives 1, not 0.
    if (u < cumulative[k]) return k;
  }
  return count - 1;
}

double RandomGenerator::NextDoubleLocked() {
  // The top 53 bits make every double of the form n / 2^53, spread evenly over [0, 1).
  constexpr double kUnit = 1.0 / 9007199254740992.0;  // 2^-53
  return static_cast<double>(engine_() >> 11) * kUnit;
}
