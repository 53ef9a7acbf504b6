// Writing a seeded grid network of 10^5 and of 10^6 elements into a network
// file through the transit NetworkWriter, against the same records inserted
// with bare SQLite into two plain tables of the same columns (a unique index on
// each NAME, the shape's coordinates as a blob), in one transaction. Both sides
// walk the same generator, so what they differ by is the writing alone. Each
// reports the elements it wrote per second.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "network_generator.h"

namespace {

namespace fs = std::filesystem;

// The process id keeps the files of runs going on at the same time apart, and `name` those of the
// two sides.
fs::path BenchFile(const char* name) {
  return fs::temp_directory_path() /
         ("bench_network_generator_" + std::to_string(::getpid()) + "_" + name);
}

// The overload with an error code does not throw, and the code is ignored: a missing file, as
// before a first run, is no reason to stop.
void RemoveFile(const fs::path& file) {
  std::error_code error;
  fs::remove(file, error);
}

// `elements` is the count of one iteration; the flag multiplies it by the iterations and divides
// by the time measured, so 100,000 elements in half a second show as 200,000.
void ReportRate(benchmark::State& state, size_t elements) {
  state.counters["elements_per_s"] = benchmark::Counter(
      static_cast<double>(elements), benchmark::Counter::kIsIterationInvariantRate);
}

void WriteThroughNetworkWriter(benchmark::State& state) {
  // The size comes from the benchmark's Arg; the seed is 1 on both sides, so both write the same
  // records.
  const bench_network::GridNetwork network{static_cast<size_t>(state.range(0)), 1};
  const fs::path file = BenchFile("writer.db");
  for (auto _ : state) {
    RemoveFile(file);
    const bench_network::Status status = bench_network::WriteGridNetwork(file, network);
    if (!status.ok()) {
      state.SkipWithError(status.message().c_str());
      break;
    }
  }
  RemoveFile(file);
  ReportRate(state, network.elements);
}

// One prepared statement of the bare side.
class Insert {
 public:
  Insert(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) std::abort();
  }
  // Has to run before sqlite3_close, which refuses to close a connection that still has
  // unfinalised statements; the inner block in InsertBareSqlite sees to that.
  ~Insert() { sqlite3_finalize(statement_); }
  Insert(const Insert&) = delete;
  Insert& operator=(const Insert&) = delete;

  // Columns count from 1. Empty text, such as the colour of an uncoloured route, is bound as NULL
  // explicitly, since a reset keeps the old bindings and the previous row's value would be stored
  // again. The length is in bytes: "S0-0" has four UTF-16 units, so 8.
  Insert& Text(int column, const std::u16string& text) {
    if (text.empty()) {
      sqlite3_bind_null(statement_, column);
    } else {
      sqlite3_bind_text16(statement_, column, text.data(), static_cast<int>(text.size() * 2),
                          SQLITE_TRANSIENT);
    }
    return *this;
  }
  Insert& Real(int column, double value) {
    sqlite3_bind_double(statement_, column, value);
    return *this;
  }
  // `count` is in doubles: a station's 2 make a blob of 16 bytes, a line's 4 one of 32. SQLite
  // copies them, as the binding outlives the callback's local array.
  Insert& Blob(int column, const double* values, int count) {
    sqlite3_bind_blob(statement_, column, values, count * static_cast<int>(sizeof(double)),
                      SQLITE_TRANSIENT);
    return *this;
  }
  // An INSERT is finished when the step answers SQLITE_DONE. The reset comes before the result is
  // judged, so the statement can be bound and run again either way.
  bench_network::Status Run() {
    const int step = sqlite3_step(statement_);
    sqlite3_reset(statement_);
    return step == SQLITE_DONE ? bench_network::Status::Ok()
                               : bench_network::Status::Failed("insert failed");
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

void Execute(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

void InsertBareSqlite(benchmark::State& state) {
  const bench_network::GridNetwork network{static_cast<size_t>(state.range(0)), 1};
  const fs::path file = BenchFile("bare.db");
  for (auto _ : state) {
    RemoveFile(file);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) std::abort();
    // The indexes exist before the rows, so each insert pays for keeping them up. BEGIN closes the
    // batch of statements; without it every INSERT would be a transaction of its own.
    Execute(db,
            "CREATE TABLE stations (ID INTEGER PRIMARY KEY, NAME TEXT, STOP_NAME TEXT, LON REAL, "
            "LAT REAL, SHAPE BLOB);"
            "CREATE UNIQUE INDEX StationsByName ON stations (NAME);"
            "CREATE TABLE lines (ID INTEGER PRIMARY KEY, NAME TEXT, ROUTE TEXT, FROM_STATION TEXT, "
            "TO_STATION TEXT, COLOR TEXT, SHAPE BLOB);"
            "CREATE UNIQUE INDEX LinesByName ON lines (NAME);"
            "BEGIN");
    {
      Insert station(db,
                     "INSERT INTO stations (NAME, STOP_NAME, LON, LAT, SHAPE) "
                     "VALUES (?, ?, ?, ?, ?)");
      Insert line(db,
                  "INSERT INTO lines (NAME, ROUTE, FROM_STATION, TO_STATION, COLOR, SHAPE) "
                  "VALUES (?, ?, ?, ?, ?, ?)");
      const bench_network::Status status = bench_network::ForEachGridElement(
          network,
          [&](const bench_network::StationRecord& s) {
            const double point[2] = {s.lon, s.lat};
            return station.Text(1, s.name)
                .Text(2, s.stopName)
                .Real(3, s.lon)
                .Real(4, s.lat)
                .Blob(5, point, 2)
                .Run();
          },
          [&](const bench_network::LineRecord& l) {
            const double path[4] = {l.fromLon, l.fromLat, l.toLon, l.toLat};
            return line.Text(1, l.name)
                .Text(2, l.route)
                .Text(3, l.fromStation)
                .Text(4, l.toStation)
                .Text(5, l.color)
                .Blob(6, path, 4)
                .Run();
          });
      if (!status.ok()) std::abort();
    }
    // Committing is inside the timed loop, so its cost counts towards the bare side.
    Execute(db, "COMMIT");
    sqlite3_close(db);
  }
  RemoveFile(file);
  ReportRate(state, network.elements);
}

// One iteration writes a whole network, so the count is fixed at one for each size.
BENCHMARK(WriteThroughNetworkWriter)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(InsertBareSqlite)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
