// The frame's containers against the standard containers, on the same work.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "frame/hash_map.h"
#include "frame/heap_array.h"
#include "frame/simple_array.h"
#include "frame/skip_list.h"

namespace {

constexpr int kNames = 1'000'000;
constexpr int kKeys = 1'000'000;
constexpr int kAppends = 1'000'000;

// The appending benchmarks time the appends alone: each array is made and
// emptied outside the clock. Each runs its work once untimed first, so that it
// is measured with the allocator in the state its own work leaves it in.
template <class Array, class Append>
void MeasureAppends(benchmark::State& state, Append append) {
  auto round = [&](bool timed) {
    auto array = std::make_unique<Array>();
    if (timed) state.ResumeTiming();
    for (int i = 0; i < kAppends; ++i)
      append(*array);
    benchmark::DoNotOptimize(array.get());
    if (timed) state.PauseTiming();
  };
  round(false);
  for (auto _ : state) {
    state.PauseTiming();
    round(true);
    state.ResumeTiming();
  }
}

void BM_SimpleArrayAppend(benchmark::State& state) {
  using Array = orvo::SimpleArray<IUnknown*, 10>;
  MeasureAppends<Array>(state, [](Array& array) { array.Append(nullptr); });
}
BENCHMARK(BM_SimpleArrayAppend)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_HeapArrayAppend(benchmark::State& state) {
  using Array = orvo::HeapArray<void*>;
  MeasureAppends<Array>(state, [](Array& array) { array.Add(&array); });
}
BENCHMARK(BM_HeapArrayAppend)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_VectorPushBack(benchmark::State& state) {
  using Array = std::vector<void*>;
  MeasureAppends<Array>(state, [](Array& array) { array.push_back(&array); });
}
BENCHMARK(BM_VectorPushBack)->Unit(benchmark::kMillisecond)->Iterations(200);

// Element names as a diagram holds them.
const std::vector<std::u16string>& Names() {
  static const std::vector<std::u16string> names = [] {
    std::vector<std::u16string> made;
    made.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
      const std::string text =
          "element " + std::to_string(static_cast<int64_t>(i) * 7919 % 10'000'019);
      made.emplace_back(text.begin(), text.end());
    }
    return made;
  }();
  return names;
}

void BM_HashMapNames(benchmark::State& state) {
  const auto& names = Names();
  for (auto _ : state) {
    orvo::HashMap<BString, void*> map;
    for (const auto& name : names)
      map.Insert(name, const_cast<char16_t*>(name.data()));
    size_t found = 0;
    for (const auto& name : names) {
      void* value = nullptr;
      found += static_cast<size_t>(map.Lookup(name, &value));
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_HashMapNames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UnorderedMapNames(benchmark::State& state) {
  const auto& names = Names();
  for (auto _ : state) {
    std::unordered_map<std::u16string, void*> map;
    for (const auto& name : names)
      map.emplace(name, const_cast<char16_t*>(name.data()));
    size_t found = 0;
    for (const auto& name : names)
      found += map.count(name);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_UnorderedMapNames)->Unit(benchmark::kMillisecond)->Iterations(3);

struct Row {
  int64_t key;
  int64_t serial;
  int64_t spare;
};

const std::vector<Row>& ShuffledRows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> made(kKeys);
    for (int i = 0; i < kKeys; ++i)
      made[static_cast<size_t>(i)] = {i, i, 0};
    std::shuffle(made.begin(), made.end(), std::mt19937_64(20240601));
    return made;
  }();
  return rows;
}

int CompareRows(const void* record, const void* other, orvo::SkipListCompareContext*) {
  const int64_t a = static_cast<const Row*>(record)->key;
  const int64_t b = static_cast<const Row*>(other)->key;
  return a > b ? 1 : (a < b ? -1 : 0);
}

void BM_SkipListShuffled(benchmark::State& state) {
  const auto& rows = ShuffledRows();
  for (auto _ : state) {
    orvo::SkipListSetup setup;
    setup.compare = CompareRows;
    setup.nodesPerBlock = 1024;
    setup.storePointers = true;
    orvo::SkipList list(setup);
    for (const Row& row : rows)
      list.Insert(&row);
    int64_t sum = 0;
    for (auto* node = list.First(); node != list.Header(); node = list.Next(node)) {
      sum += static_cast<const Row*>(orvo::SkipList::Record(node))->serial;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SkipListShuffled)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MultimapShuffled(benchmark::State& state) {
  const auto& rows = ShuffledRows();
  for (auto _ : state) {
    std::multimap<int64_t, const Row*> list;
    for (const Row& row : rows)
      list.emplace(row.key, &row);
    int64_t sum = 0;
    for (const auto& [key, row] : list)
      sum += row->serial;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_MultimapShuffled)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Every benchmark here allocates and frees many megabytes per iteration. The
// allocator keeps what it has from then on (no trimming, no mapping of large
// blocks apart), so that candidates and baselines alike are measured on their
// own work rather than on page faults that depend on which ran before.
int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
