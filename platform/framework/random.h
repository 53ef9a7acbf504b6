// RandomGenerator: uniform draws, reproducible from a seed.
//
// A generator starts from kDefaultSeed, so a run draws the same sequence every
// time unless it is seeded otherwise. The engine is the 64-bit Mersenne Twister
// (std::mt19937_64, whose sequence the C++ standard fixes); a draw in [0, 1)
// takes the top 53 bits of one output. Every operation is thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>

class RandomGenerator {
 public:
  static constexpr uint64_t kDefaultSeed = 5489;

  RandomGenerator() : RandomGenerator(kDefaultSeed) {}
  explicit RandomGenerator(uint64_t seed) : engine_(seed) {}
  RandomGenerator(const RandomGenerator&) = delete;
  RandomGenerator& operator=(const RandomGenerator&) = delete;

  // The one generator of the process.
  static RandomGenerator& Process();

  // Restarts the sequence from `seed`.
  void SetSeed(uint64_t seed);
  // A uniform draw u in [0, 1).
  double NextDouble();
  // Draws u and answers the first k with u < cumulative[k]: index k comes with
  // probability cumulative[k] - cumulative[k - 1]. The table is non-decreasing
  // and its last entry is 1; should u lie at or above every entry (a last entry
  // below 1), the last index is answered. An empty table answers 0.
  size_t RandomIndex(const double* cumulative, size_t count);

 private:
  double NextDoubleLocked();

  std::mutex mutex_;
  std::mt19937_64 engine_;
};
