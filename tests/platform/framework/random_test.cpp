/*
 * Checks the random generator from its raw draws up to the weighted choice built on them. A seed
 * fixes the whole sequence, and RandomIndex turns a draw into an index by looking it up in a table
 * of cumulative probabilities. The last test shares the process-wide generator between threads,
 * while the others use their own.
 */
#include "framework/random.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace {

std::vector<double> Draws(RandomGenerator& generator, int count) {
  std::vector<double> draws;
  for (int i = 0; i < count; ++i)
    draws.push_back(generator.NextDouble());
  return draws;
}

TEST(RandomGeneratorTest, SeedsMakeRunsReproducible) {
  RandomGenerator a;
  RandomGenerator b(RandomGenerator::kDefaultSeed);
  EXPECT_EQ(Draws(a, 50), Draws(b, 50));

  RandomGenerator c(7);
  const auto first = Draws(c, 50);
  // b has already given 50 draws, so this compares seed 7 with draws 51 to 100 of the default
  // seed.
  EXPECT_NE(first, Draws(b, 50));
  c.SetSeed(7);
  EXPECT_EQ(Draws(c, 50), first);
}

// The documented sequence: std::mt19937_64 from seed 5489, each draw the top 53
// bits of one output over 2^53. The 10000th output of that engine is the one the
// C++ standard fixes (9981545732273789042).
TEST(RandomGeneratorTest, DrawsTheDocumentedSequence) {
  RandomGenerator generator;
  EXPECT_EQ(Draws(generator, 4), (std::vector<double>{0.7868209548678019, 0.2504803406880286,
                                                      0.71067122897865542, 0.94666780096097036}));
  for (int i = 4; i < 9999; ++i)
    generator.NextDouble();
  // Four draws and the 9995 in the loop came before, so this is number 10000. The shift by 11
  // keeps the top 53 of 64 bits, which a double holds exactly.
  EXPECT_EQ(generator.NextDouble(), static_cast<double>(9981545732273789042ull >> 11) / 0x1p53);

  const double halves[] = {0.5, 1.0};
  generator.SetSeed(RandomGenerator::kDefaultSeed);
  std::vector<size_t> indices;
  for (int i = 0; i < 4; ++i)
    indices.push_back(generator.RandomIndex(halves, 2));
  // The reseeded draws are about 0.79, 0.25, 0.71 and 0.95; just the second falls in the first
  // half, which gives 1, 0, 1, 1.
  EXPECT_EQ(indices, (std::vector<size_t>{1, 0, 1, 1}));
}

TEST(RandomGeneratorTest, DrawsLieInTheHalfOpenUnitInterval) {
  RandomGenerator generator;
  for (double u : Draws(generator, 10000)) {
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
}

TEST(RandomGeneratorTest, RandomIndexFollowsTheCumulativeTable) {
  // Probabilities 0.5, 0.25, 0, 0.25.
  const double table[] = {0.5, 0.75, 0.75, 1.0};
  RandomGenerator generator(12345);
  std::array<int, 4> hits{};
  constexpr int kDraws = 200000;
  for (int i = 0; i < kDraws; ++i)
    ++hits[generator.RandomIndex(table, 4)];
  // With 200000 draws the standard deviation of this share is about 0.001, so the tolerance of
  // 0.01 leaves ample room.
  EXPECT_NEAR(hits[0] / double(kDraws), 0.5, 0.01);
  EXPECT_NEAR(hits[1] / double(kDraws), 0.25, 0.01);
  EXPECT_EQ(hits[2], 0);  // an entry equal to the one before is never drawn
  EXPECT_NEAR(hits[3] / double(kDraws), 0.25, 0.01);
}

TEST(RandomGeneratorTest, RandomIndexEdgeTables) {
  RandomGenerator generator;
  const double certain[] = {1.0};
  const double shortTable[] = {0.0, 0.0};  // no entry reaches the draw
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(generator.RandomIndex(certain, 1), 0u);
    // When the table ends below the draw, the last index is the answer, so the result stays within
    // the table.
    EXPECT_EQ(generator.RandomIndex(shortTable, 2), 1u);
  }
  EXPECT_EQ(generator.RandomIndex(nullptr, 3), 0u);
  EXPECT_EQ(generator.RandomIndex(certain, 0), 0u);
}

TEST(RandomGeneratorTest, TheProcessGeneratorServesManyThreads) {
  RandomGenerator& shared = RandomGenerator::Process();
  EXPECT_EQ(&shared, &RandomGenerator::Process());
  const double table[] = {0.25, 0.5, 0.75, 1.0};
  std::vector<std::thread> threads;
  std::array<std::array<int, 4>, 4> hits{};
  for (auto& counts : hits) {
    // Each thread counts in its own row, so the generator is the one thing they change together.
    threads.emplace_back([&shared, &table, &counts] {
      for (int i = 0; i < 20000; ++i)
        ++counts[shared.RandomIndex(table, 4)];
    });
  }
  for (auto& thread : threads)
    thread.join();
  for (const auto& counts : hits) {
    // About 5000 hits are expected per entry, a quarter of 20000; the lower bound allows for
    // chance.
    for (int count : counts)
      EXPECT_GT(count, 3000);
  }
}

}  // namespace
