// The save of a diagram of a seeded grid network whose elements its classes'
// queries built, so that the first save inserts a stored row for each of them:
// of 10^5 and of 10^6 elements, against a bare SQLite insert of the same rows
// (prepared statements, one transaction) followed by a bare scan of them, on
// a connection of SQLite's own page cache and of the host's; and
// a second save of the same diagram after 10^4 of its stations moved, against
// the first. The saves report the heap they take at their peak per element.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "com/text.h"
#include "host/geodatabase/database.h"
#include "heap_usage.h"
#include "host/geometry/interfaces.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"
#include "storage/interfaces.h"
#include "transit_network.h"

namespace {

namespace fs = std::filesystem;
using bench_transit::kDiagramName;
using bench_transit::Network;

constexpr size_t kMovedStations = 10'000;

// A setting that is not what it says would measure nothing: the program ends.
[[noreturn]] void Fail(const char* what, HRESULT hr = E_FAIL) {
  std::fprintf(stderr, "%s failed (0x%08X)\n", what, static_cast<unsigned>(hr));
  std::abort();
}

// Calls `visit` with each feature class of the diagram.
template <class Visit>
void ForEachFeatureClass(IMireloDiagram* diagram, Visit visit) {
  ComPtr<IMireloFeatureClassContainer> container =
      ComPtr<IMireloDiagram>(diagram).As<IMireloFeatureClassContainer>();
  ComPtr<IEnumMireloFeatureClass> classes;
  if (!container || FAILED(container->get_FeatureClasses(classes.Put())) || !classes) std::abort();
  classes->Reset();
  ComPtr<IMireloFeatureClass> featureClass;
  while (classes->Next(featureClass.Put()) == S_OK && featureClass) visit(featureClass.Get());
}

// The stored element tables of the diagram's element classes, or their association tables.
std::vector<ComPtr<ITable>> StoredTables(IMireloDiagram* diagram, bool associations) {
  std::vector<ComPtr<ITable>> tables;
  ForEachFeatureClass(diagram, [&](IMireloFeatureClass* featureClass) {
    ComPtr<ISchematicElementClass> elementClass;
    featureClass->get_ElementClass(elementClass.Put());
    ComPtr<IStoredElementClass> stored;
    if (auto impl = elementClass.As<ISchematicElementClassImpl>()) {
      impl->get_StoredElementClass(stored.Put());
    }
    ComPtr<ITable> table;
    if (stored && associations) stored->get_AssociationTable(table.Put());
    if (stored && !associations) stored->get_ElementTable(table.Put());
    if (table) tables.push_back(table);
  });
  return tables;
}

// The rows of the diagram's stored element tables.
size_t StoredRowCount(IMireloDiagram* diagram) {
  size_t rows = 0;
  for (const ComPtr<ITable>& table : StoredTables(diagram, false)) {
    LONG count = 0;
    if (FAILED(table->RowCount(nullptr, &count))) Fail("a stored table's row count");
    rows += static_cast<size_t>(count);
  }
  return rows;
}

// Empties the stored tables, so that the diagram opened next is new again.
void ForgetStoredRows(IMireloDiagram* diagram) {
  for (bool associations : {false, true}) {
    for (const ComPtr<ITable>& table : StoredTables(diagram, associations)) {
      ComPtr<IDataset> dataset = table.As<IDataset>();
      BString name;
      ComPtr<IWorkspace> workspace;
      dataset->get_Name(name.Put());
      dataset->get_Workspace(workspace.Put());
      if (FAILED(workspace->ExecuteSQL(
              BString(u"DELETE FROM \"" + std::u16string(name.View()) + u"\"").Get()))) {
        std::abort();
      }
    }
  }
}

ComPtr<IMireloDiagram> OpenNew(Network& network) {
  ComPtr<IMireloDiagram> diagram;
  if (FAILED(host::transit_diagram::OpenTransitDiagram(network.Template(), kDiagramName,
                                                       &diagram))) {
    std::abort();
  }
  return diagram;
}

void Close(ComPtr<IMireloDiagram>& diagram) {
  ForgetStoredRows(diagram.Get());
  diagram.As<IMireloDiagramImpl>()->Detach();
  diagram = nullptr;
}

// Moves the first `count` stations of the diagram one unit east, as a load
// places a node: quietly, with its shape marked changed for the next save.
void MoveStations(IMireloDiagram* diagram, size_t count) {
  ComPtr<ISchematicElementClass> stations;
  ForEachFeatureClass(diagram, [&](IMireloFeatureClass* featureClass) {
    LONG elementType = 0;
    featureClass->get_ElementType(&elementType);
    if (elementType == 1) featureClass->get_ElementClass(stations.Put());
  });
  ComPtr<IEnumMireloFeature> features;
  if (!stations || FAILED(diagram->GetFeaturesByClass(stations.Get(), features.Put())) ||
      !features) {
    std::abort();
  }
  features->Reset();
  ComPtr<IMireloFeature> feature;
  for (size_t moved = 0; moved < count && features->Next(feature.Put()) == S_OK && feature;
       ++moved) {
    ComPtr<IGeometry> shape;
    feature->get_ShapeCopy(shape.Put());
    ComPtr<IPoint> point = shape.As<IPoint>();
    double x = 0;
    double y = 0;
    if (!point || FAILED(point->QueryCoords(&x, &y)) || FAILED(point->PutCoords(x + 1, y))) {
      Fail("a station's point");
    }
    ComPtr<IMireloElementImpl> element;
    if (auto record = feature.As<IMireloFeatureImpl>()) record->get_Element(element.Put());
    ComPtr<IMireloNodeImpl> node = element.As<IMireloNodeImpl>();
    ComPtr<IMireloElementEditImpl> edits = element.As<IMireloElementEditImpl>();
    if (!node || !edits) Fail("a station's element");
    HRESULT hr = node->TransformGeometry(shape.Get(), 0);
    if (SUCCEEDED(hr)) hr = edits->MarkShapeChanged();
    if (FAILED(hr)) Fail("a station's move", hr);
  }
}

// The save of one opened diagram, timed; the heap it took at its peak per element.
double TimedSave(IMireloDiagram* diagram, size_t elements) {
  const size_t before = bench_heap::InUse();
  bench_heap::ResetPeak();
  const HRESULT hr = diagram->Save(nullptr);
  if (FAILED(hr)) Fail("the save", hr);
  return static_cast<double>(bench_heap::Peak() - before) / static_cast<double>(elements);
}

// Times the save of a diagram opened new, once `prepare` made it ready untimed.
template <class Prepare>
void TimeSave(benchmark::State& state, Prepare prepare) {
  const size_t elements = static_cast<size_t>(state.range(0));
  Network& network = Network::Of(elements);
  double perElement = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ComPtr<IMireloDiagram> diagram = OpenNew(network);
    prepare(diagram.Get(), elements);
    state.ResumeTiming();
    perElement = TimedSave(diagram.Get(), elements);
    state.PauseTiming();
    // A save that wrote fewer rows than the network's elements measured less work.
    if (StoredRowCount(diagram.Get()) != elements) Fail("the rows the save wrote");
    Close(diagram);
    state.ResumeTiming();
  }
  state.counters["peak bytes per element"] = perElement;
}

void SaveNewElements(benchmark::State& state) {
  TimeSave(state, [](IMireloDiagram*, size_t) {});
}

void SaveAfterMoving(benchmark::State& state) {
  TimeSave(state, [](IMireloDiagram* diagram, size_t elements) {
    TimedSave(diagram, elements);
    MoveStations(diagram, kMovedStations);
  });
}

// ---------------------------------------------------------------------------
// The bare baseline

// A stored element table as the save leaves it: its statements of creation
// and one row the save wrote, whose values every bare row takes but its name.
struct TableSample {
  std::string name;
  std::vector<std::string> creation;  // the table's, then its indexes'
  std::vector<sqlite3_value*> row;    // every column but the ID
  int nameColumn = -1;                // among `row`
  bool links = false;                 // a table of links, else of stations
};

sqlite3* OpenFile(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) std::abort();
  return db;
}

// The samples of the stored tables of a small network's saved diagram.
const std::vector<TableSample>& Samples() {
  static const std::vector<TableSample> samples = [] {
    Network& network = Network::Of(100);
    ComPtr<IMireloDiagram> diagram = OpenNew(network);
    if (FAILED(diagram->Save(nullptr))) std::abort();
    std::vector<std::string> names;
    for (const ComPtr<ITable>& table : StoredTables(diagram.Get(), false)) {
      BString name;
      table.As<IDataset>()->get_Name(name.Put());
      names.push_back(com::Utf16ToUtf8(name.View()));
    }
    std::vector<TableSample> made;
    sqlite3* db = OpenFile(network.File().string(), SQLITE_OPEN_READONLY);
    for (const std::string& name : names) {
      TableSample sample;
      sample.name = name;
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL "
                             "ORDER BY type DESC", -1, &statement, nullptr);
      sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(statement) == SQLITE_ROW) {
        sample.creation.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
      }
      sqlite3_finalize(statement);
      sqlite3_prepare_v2(db, ("SELECT * FROM \"" + name + "\" LIMIT 1").c_str(), -1, &statement,
                         nullptr);
      if (sqlite3_step(statement) != SQLITE_ROW) std::abort();
      for (int column = 1; column < sqlite3_column_count(statement); ++column) {
        const std::string columnName = sqlite3_column_name(statement, column);
        if (columnName == "SCHEMATICTID") sample.nameColumn = column - 1;
        if (columnName == "FROMTID") sample.links = true;
        sample.row.push_back(sqlite3_value_dup(sqlite3_column_value(statement, column)));
      }
      sqlite3_finalize(statement);
      made.push_back(std::move(sample));
    }
    sqlite3_close(db);
    Close(diagram);
    return made;
  }();
  return samples;
}

// The names of the network's stations and of its lines, in the generator's order.
std::vector<std::vector<std::u16string>> ElementNames(size_t elements) {
  std::vector<std::vector<std::u16string>> names(2);
  const bench_network::Status walked = bench_network::ForEachGridElement(
      {elements, 1},
      [&](const bench_network::StationRecord& station) {
        names[0].push_back(station.name);
        return bench_network::Status::Ok();
      },
      [&](const bench_network::LineRecord& line) {
        names[1].push_back(line.name);
        return bench_network::Status::Ok();
      });
  if (!walked.ok()) std::abort();
  return names;
}

// Inserts a row of the sample for each name, then reads every value of every row.
void InsertAndScan(sqlite3* db, const TableSample& sample, const std::vector<std::u16string>& names) {
  std::string columns;
  std::string marks;
  for (size_t i = 0; i < sample.row.size(); ++i) {
    marks += i ? ",?" : "?";
  }
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* columnsOf = nullptr;
  sqlite3_prepare_v2(db, ("SELECT * FROM \"" + sample.name + "\" LIMIT 0").c_str(), -1,
                     &columnsOf, nullptr);
  for (int column = 1; column < sqlite3_column_count(columnsOf); ++column) {
    columns += std::string(column > 1 ? "," : "") + "\"" + sqlite3_column_name(columnsOf, column) +
               "\"";
  }
  sqlite3_finalize(columnsOf);
  sqlite3_prepare_v2(db,
                     ("INSERT INTO \"" + sample.name + "\" (" + columns + ") VALUES (" + marks + ")")
                         .c_str(),
                     -1, &insert, nullptr);
  for (const std::u16string& name : names) {
    for (size_t i = 0; i < sample.row.size(); ++i) {
      if (static_cast<int>(i) == sample.nameColumn) {
        sqlite3_bind_text16(insert, static_cast<int>(i) + 1, name.data(),
                            static_cast<int>(name.size() * sizeof(char16_t)), SQLITE_STATIC);
      } else {
        sqlite3_bind_value(insert, static_cast<int>(i) + 1, sample.row[i]);
      }
    }
    if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_stmt* scan = nullptr;
  sqlite3_prepare_v2(db, ("SELECT * FROM \"" + sample.name + "\"").c_str(), -1, &scan, nullptr);
  size_t bytes = 0;
  while (sqlite3_step(scan) == SQLITE_ROW) {
    for (int column = 0; column < sqlite3_column_count(scan); ++column) {
      switch (sqlite3_column_type(scan, column)) {
        case SQLITE_TEXT:
          bytes += static_cast<size_t>(sqlite3_column_bytes16(scan, column));
          benchmark::DoNotOptimize(sqlite3_column_text16(scan, column));
          break;
        case SQLITE_BLOB:
          bytes += static_cast<size_t>(sqlite3_column_bytes(scan, column));
          benchmark::DoNotOptimize(sqlite3_column_blob(scan, column));
          break;
        default:
          benchmark::DoNotOptimize(sqlite3_column_int64(scan, column));
      }
    }
  }
  sqlite3_finalize(scan);
  benchmark::DoNotOptimize(bytes);
}

// The bare insert and scan on a connection of SQLite's own page cache, or of
// `cacheKibibytes` when it is not 0.
void InsertAndScanBare(benchmark::State& state, int cacheKibibytes) {
  const size_t elements = static_cast<size_t>(state.range(0));
  const std::vector<TableSample>& samples = Samples();
  const std::vector<std::vector<std::u16string>> names = ElementNames(elements);
  if (samples.size() != 2) std::abort();
  const fs::path file = fs::temp_directory_path() /
                        ("bench_diagram_save_bare_" + std::to_string(::getpid()) + ".db");
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ignored;
    fs::remove(file, ignored);
    sqlite3* db = OpenFile(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_exec(db, "PRAGMA encoding = 'UTF-16'", nullptr, nullptr, nullptr);
    if (cacheKibibytes != 0) {
      const std::string cacheSize = "PRAGMA cache_size = -" + std::to_string(cacheKibibytes);
      sqlite3_exec(db, cacheSize.c_str(), nullptr, nullptr, nullptr);
    }
    for (const TableSample& sample : samples) {
      for (const std::string& statement : sample.creation) {
        if (sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
          std::abort();
        }
      }
    }
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (size_t table = 0; table < samples.size(); ++table) {
      InsertAndScan(db, samples[table], names[samples[table].links ? 1 : 0]);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    sqlite3_close(db);
    fs::remove(file, ignored);
    state.ResumeTiming();
  }
}

void BareInsertAndScan(benchmark::State& state) {
  InsertAndScanBare(state, 0);
}

// The same with the page cache the host's geodatabase gives its connections.
void BareInsertAndScanHostCache(benchmark::State& state) {
  InsertAndScanBare(state, host::geodatabase::kPageCacheKibibytes);
}

BENCHMARK(SaveNewElements)->Arg(100'000)->Arg(1'000'000)->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SaveAfterMoving)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BareInsertAndScan)->Arg(100'000)->Arg(1'000'000)->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BareInsertAndScanHostCache)->Arg(100'000)->Arg(1'000'000)->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Network::ReleaseAll();
  return 0;
}
