// The load of a diagram of a seeded grid network, of 10^5 and of 10^6
// elements, built by the element classes' queries on the network file (the
// stations placed by their field attributes, the lines joined to them by
// theirs) and filled into the diagram's feature classes, against a bare SQLite
// scan of the same rows into plain structs. The load reports the heap the open
// diagram holds per element.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "heap_usage.h"
#include "transit_network.h"

namespace {

using bench_transit::kDiagramName;
using bench_transit::Network;

void LoadThroughClassQueries(benchmark::State& state) {
  const size_t elements = static_cast<size_t>(state.range(0));
  Network& network = Network::Of(elements);
  double perElement = 0;
  for (auto _ : state) {
    const size_t before = bench_heap::InUse();
    ComPtr<IMireloDiagram> diagram;
    if (FAILED(host::transit_diagram::OpenTransitDiagram(network.Template(), kDiagramName,
                                                         &diagram))) {
      state.SkipWithError("the diagram did not open");
      return;
    }
    perElement = static_cast<double>(bench_heap::InUse() - before) / static_cast<double>(elements);
    state.PauseTiming();
    diagram.As<IMireloDiagramImpl>()->Detach();
    diagram = nullptr;
    state.ResumeTiming();
  }
  state.counters["bytes per element"] = perElement;
}

// A station as its class query gives it: the columns the load reads, the
// source row's naming columns among them.
struct StationRow {
  std::string name;
  double lon = 0;
  double lat = 0;
  int64_t dataSourceId = 0;
  int64_t classId = 0;
  int64_t rowId = 0;
};
struct LineRow {
  std::string name, from, to;
};

std::string Text(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

void ScanBareSqlite(benchmark::State& state) {
  const size_t elements = static_cast<size_t>(state.range(0));
  Network& network = Network::Of(elements);
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(network.File().string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
      state.SkipWithError("the file did not open");
      return;
    }
    std::vector<StationRow> stations;
    std::vector<LineRow> lines;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT NAME, LON, LAT, 0 AS DATASOURCEID, 1 AS UCID, ID AS UOID "
                       "FROM stations",
                       -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      stations.push_back({Text(statement, 0), sqlite3_column_double(statement, 1),
                          sqlite3_column_double(statement, 2),
                          sqlite3_column_int64(statement, 3), sqlite3_column_int64(statement, 4),
                          sqlite3_column_int64(statement, 5)});
    }
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db, "SELECT NAME, FROM_STATION, TO_STATION FROM lines", -1, &statement,
                       nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      lines.push_back({Text(statement, 0), Text(statement, 1), Text(statement, 2)});
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    benchmark::DoNotOptimize(stations.data());
    benchmark::DoNotOptimize(lines.data());
  }
}

BENCHMARK(LoadThroughClassQueries)->Arg(100'000)->Arg(1'000'000)->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ScanBareSqlite)->Arg(100'000)->Arg(1'000'000)->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench_transit::Network::ReleaseAll();
  return 0;
}
