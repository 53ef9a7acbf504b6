// A class query of 10^6 rows (two texts and a real) run through a data source
// of a schematic dataset and read row by row, as an element class reads its
// query, against the same statement stepped with bare SQLite into plain
// structs. Both read one SQLite file. Each reports, beside its time, the heap
// it held once the rows were read, its peak while reading, and what stayed in
// use once the rows were let go.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_workspace.h"
#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/text.h"
#include "components/data_source_provider.h"
#include "components/query_result_interfaces.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "heap_usage.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/sql_interfaces.h"
#include "interfaces/dataset.h"
#include "interfaces/schematic_dataset.h"
#include "module/library_module.h"
#include "storage/storage_workspace.h"

namespace {

constexpr int kRows = 1'000'000;
constexpr const char16_t* kQuery = u"SELECT NAME, OWNER, AREA FROM Parcels";

// A source file of parcels, a dataset "Network" beside it with the data source
// "Parcels" on that file, and a bare connection of its own to the file.
class Setting {
 public:
  static Setting& Instance() {
    static Setting setting;
    return setting;
  }

  ISchematicDataSourceImpl* DataSource() { return dataSource_.Get(); }
  sqlite3* Bare() { return bare_; }

 private:
  Setting() {
    folder_ = std::filesystem::temp_directory_path() /
              ("bench_data_source_query_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    if (FAILED(orvo::AttachLibraryModule())) std::abort();
    ComPtr<IWorkspace> source = bench_workspace::Create(folder_ / "source.db");
    bench_workspace::Execute(source.Get(),
                             u"CREATE TABLE Parcels (NAME TEXT, OWNER TEXT, AREA REAL)");
    bench_workspace::Execute(
        source.Get(),
        u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
        u"INSERT INTO Parcels SELECT 'parcel-' || i, 'owner-' || (i % 1000), i * 0.5 FROM n");

    host_ = bench_workspace::Create(folder_ / "datasets.db");
    ComPtr<ISchematicWorkspace> schematic;
    BString name(u"Network");
    if (FAILED(storage::GetSchematicWorkspace(host_.Get(), schematic.Put())) ||
        FAILED(schematic->CreateSchematicDataset(name.Get(), dataset_.Put()))) {
      std::abort();
    }
    ComPtr<ISchematicConnection> connection;
    ComPtr<ISchematicDataSource> parcels;
    BString parcelsName(u"Parcels");
    dataset_->put_DesignMode(VARIANT_TRUE);
    if (FAILED(components::MakeDataSourceProvider(source.Get(), connection.Put())) ||
        FAILED(dataset_->CreateSchematicDataSource(parcelsName.Get(), connection.Get(),
                                                   parcels.Put()))) {
      std::abort();
    }
    dataSource_ = parcels.As<ISchematicDataSourceImpl>();
    const std::string file = (folder_ / "source.db").string();
    if (sqlite3_open_v2(file.c_str(), &bare_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      std::abort();
    }
  }
  ~Setting() {
    sqlite3_close_v2(bare_);
    dataSource_ = nullptr;
    dataset_ = nullptr;
    host_ = nullptr;
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }

  std::filesystem::path folder_;
  ComPtr<IWorkspace> host_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<ISchematicDataSourceImpl> dataSource_;
  sqlite3* bare_ = nullptr;
};

// What a run of either side held, at its peak and after it let go, above what
// was in use before it; the last run's figures are reported.
struct HeapFigures {
  size_t before = 0;
  size_t held = 0;
  size_t peak = 0;
  size_t after = 0;

  void Start() {
    before = bench_heap::InUse();
    bench_heap::ResetPeak();
  }
  void Read() { held = bench_heap::InUse() - before; }
  void Done() {
    peak = bench_heap::Peak() - before;
    const size_t now = bench_heap::InUse();
    after = now > before ? now - before : 0;
  }
  void Report(benchmark::State& state) const {
    state.counters["held_MB"] = bench_heap::Megabytes(held);
    state.counters["peak_MB"] = bench_heap::Megabytes(peak);
    state.counters["peak_per_held"] = held ? static_cast<double>(peak) / held : 0;
    state.counters["left_MB"] = bench_heap::Megabytes(after);
  }
};

void QueryThroughDataSource(benchmark::State& state) {
  Setting& setting = Setting::Instance();
  BString query(kQuery), nameIds(u"NAME");
  BString name(u"NAME"), owner(u"OWNER"), area(u"AREA");
  HeapFigures heap;
  for (auto _ : state) {
    heap.Start();
    ComPtr<IUnknown> made;
    if (FAILED(setting.DataSource()->RunQuery(query.Get(), nameIds.Get(), made.Put()))) {
      std::abort();
    }
    ComPtr<IQueryResult> result = made.As<IQueryResult>();
    heap.Read();
    int64_t rows = 0;
    VARIANT value;
    VariantInit(&value);
    VARIANT_BOOL eof = VARIANT_TRUE;
    result->MoveFirst();
    for (result->get_EOF(&eof); !eof; result->get_EOF(&eof)) {
      for (BSTR field : {name.Get(), owner.Get(), area.Get()}) {
        if (FAILED(result->ReadValue(field, &value))) std::abort();
        benchmark::DoNotOptimize(value);
        VariantClear(&value);
      }
      ++rows;
      result->MoveNext();
    }
    result.As<IQueryResultClose>()->Close();
    result = nullptr;
    made = nullptr;
    heap.Done();
    if (rows != kRows) std::abort();
  }
  heap.Report(state);
}

struct Parcel {
  std::u16string name;
  std::u16string owner;
  double area;
};

std::u16string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
  return text ? std::u16string(text,
                               static_cast<size_t>(sqlite3_column_bytes16(statement, column)) / 2)
              : std::u16string();
}

void QueryBareSqlite(benchmark::State& state) {
  Setting& setting = Setting::Instance();
  const std::string query = com::Utf16ToUtf8(kQuery);
  HeapFigures heap;
  for (auto _ : state) {
    heap.Start();
    std::vector<Parcel> parcels;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(setting.Bare(), query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      std::abort();
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      parcels.push_back({ColumnText(statement, 0), ColumnText(statement, 1),
                         sqlite3_column_double(statement, 2)});
    }
    sqlite3_finalize(statement);
    heap.Read();
    int64_t rows = 0;
    for (const Parcel& parcel : parcels) {
      benchmark::DoNotOptimize(parcel.name.data());
      benchmark::DoNotOptimize(parcel.owner.data());
      benchmark::DoNotOptimize(parcel.area);
      ++rows;
    }
    std::vector<Parcel>().swap(parcels);
    heap.Done();
    if (rows != kRows) std::abort();
  }
  heap.Report(state);
}

BENCHMARK(QueryThroughDataSource)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(QueryBareSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
