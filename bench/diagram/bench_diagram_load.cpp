// The load of a diagram of a seeded grid network, of 10^5 and of 10^6
// elements, built by the element classes' queries on the network file (the
// stations placed by their field attributes, the lines joined to them by
// theirs) and filled into the diagram's feature classes, against a bare SQLite
// scan of the same rows into plain structs. The load reports the heap the open
// diagram holds per element.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "heap_usage.h"
#include "module/library_module.h"
#include "network_generator.h"
#include "transit_diagram.h"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kDiagramName = u"Grid";

// One network file of `elements` elements with its dataset, made once and let
// go of by ReleaseAll while the library and the platform still stand.
class Network {
 public:
  static Network& Of(size_t elements) {
    auto found = All().find(elements);
    if (found == All().end()) found = All().try_emplace(elements, elements).first;
    return found->second;
  }
  static void ReleaseAll() { All().clear(); }
  explicit Network(size_t elements) {
    if (FAILED(orvo::AttachLibraryModule())) std::abort();
    file_ = fs::temp_directory_path() /
            ("bench_diagram_load_" + std::to_string(::getpid()) + "_" + std::to_string(elements) +
             ".db");
    if (!bench_network::WriteGridNetwork(file_, {elements, 1}).ok()) std::abort();
    ComPtr<IWorkspaceFactory> factory;
    ComPtr<IWorkspace> workspace;
    bool created = false;
    if (FAILED(QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER)) ||
        FAILED(factory->OpenFromFile(BString(file_.u16string()).Get(), workspace.Put())) ||
        FAILED(host::transit_diagram::PrepareTransitDataset(workspace.Get(), kDiagramName,
                                                            &dataset_, &diagramClass_, &created))) {
      std::abort();
    }
  }
  ~Network() {
    diagramClass_ = nullptr;
    dataset_ = nullptr;
    std::error_code ignored;
    fs::remove(file_, ignored);
  }

  ISchematicDiagramClass* Template() { return diagramClass_.Get(); }
  const fs::path& File() const { return file_; }

 private:
  static std::map<size_t, Network>& All() {
    static std::map<size_t, Network> networks;
    return networks;
  }

  fs::path file_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<ISchematicDiagramClass> diagramClass_;
};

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

struct StationRow {
  std::string name;
  double lon = 0;
  double lat = 0;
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
    sqlite3_prepare_v2(db, "SELECT NAME, LON, LAT FROM stations", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      stations.push_back({Text(statement, 0), sqlite3_column_double(statement, 1),
                          sqlite3_column_double(statement, 2)});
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
  Network::ReleaseAll();
  return 0;
}
