// The picture of a seeded grid network of 10^5 elements (about a third of them
// stations, drawn as titled dots, the rest lines, drawn in their routes'
// colours), written from the network file's two feature classes, against one
// walk of the same classes through the same search cursors reading every shape
// and the title or colour: what any reader of the classes pays. The picture
// walks the classes twice (the extent first) and writes the text, so the ratio
// is what the writing adds to the reading. The writer reports the heap it held
// at its peak over what was in use before: its buffers and the database's page
// cache, the same however many features there are.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "heap_usage.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "network_generator.h"
#include "picture/diagram_picture.h"
#include "picture/feature_shape.h"
#include "transit/network_shape.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kElements = 100'000;

fs::path BenchFile(const char* name) {
  return fs::temp_directory_path() / ("bench_picture_" + std::to_string(::getpid()) + "_" + name);
}

// One walk of a class: each shape's vertices and the field's value.
bool WalkClass(IFeatureClass* features, std::u16string_view field,
               host::picture::FeatureShapeReader& shapes,
               std::vector<host::picture::Vertex>& vertices) {
  BString shapeField;
  features->get_ShapeFieldName(shapeField.Put());
  ComPtr<IQueryFilter> filter;
  QvCreateInstance(CLSID_QueryFilter, &filter, CLSCTX_INPROC_SERVER);
  const std::u16string subFields = std::u16string(shapeField.View()) + u',' + std::u16string(field);
  filter->put_SubFields(BString(subFields).Get());
  ComPtr<IFeatureCursor> cursor;
  LONG index = -1;
  if (FAILED(features->Search(filter.Get(), VARIANT_TRUE, cursor.Put())) ||
      FAILED(cursor->FindField(BString(field).Get(), &index))) {
    return false;
  }
  ComPtr<IFeature> feature;
  Variant value;
  while (cursor->NextFeature(feature.Put()) == S_OK) {
    shapes.Read(feature.Get(), &vertices);
    feature->get_Value(index, value.Put());
    benchmark::DoNotOptimize(vertices.data());
  }
  return true;
}

// One walk of every class of the picture.
bool ReadEveryClass(const host::picture::DiagramClasses& classes) {
  host::picture::FeatureShapeReader shapes;
  std::vector<host::picture::Vertex> vertices;
  bool walked = true;
  for (const host::picture::NodeClass& nodes : classes.nodes)
    walked = walked && WalkClass(nodes.features.Get(), nodes.titleField, shapes, vertices);
  for (const host::picture::LinkClass& links : classes.links)
    walked = walked && WalkClass(links.features.Get(), links.colorField, shapes, vertices);
  return walked;
}

// The network file, written once, and its classes as the picture draws them.
class Network {
 public:
  static Network& Instance() {
    static Network network;
    return network;
  }
  ~Network() {
    classes_ = {};
    workspace_ = nullptr;
    std::error_code error;
    fs::remove(file_, error);
  }

  const host::picture::DiagramClasses& Classes() const { return classes_; }
  size_t Features() const { return counts_.stations + counts_.lines; }

 private:
  Network() : file_(BenchFile("network.db")) {
    if (!bench_network::WriteGridNetwork(file_, {kElements, 1}, &counts_).ok()) std::abort();
    ComPtr<IWorkspaceFactory> factory;
    BString path(com::Utf8ToUtf16(file_.string()));
    if (FAILED(QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER)) ||
        FAILED(factory->OpenFromFile(path.Get(), workspace_.Put()))) {
      std::abort();
    }
    ComPtr<IFeatureWorkspace> features = workspace_.As<IFeatureWorkspace>();
    ComPtr<IFeatureClass> stations, lines;
    if (!features ||
        FAILED(features->OpenFeatureClass(BString(host::transit::kStationsTable).Get(),
                                          stations.Put())) ||
        FAILED(
            features->OpenFeatureClass(BString(host::transit::kLinesTable).Get(), lines.Put()))) {
      std::abort();
    }
    classes_ = {{{stations, u"STOP_NAME"}}, {{lines, u"COLOR"}}};
    // Both sides start on a file read once, in the page caches.
    if (!ReadEveryClass(classes_)) std::abort();
  }

  fs::path file_;
  bench_network::GridCounts counts_;
  ComPtr<IWorkspace> workspace_;
  host::picture::DiagramClasses classes_;
};

void ReportRate(benchmark::State& state, size_t features) {
  state.counters["features_per_s"] = benchmark::Counter(
      static_cast<double>(features), benchmark::Counter::kIsIterationInvariantRate);
}

void WritePicture(benchmark::State& state) {
  Network& network = Network::Instance();
  const fs::path file = BenchFile("network.svg");
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = bench_heap::InUse();
    bench_heap::ResetPeak();
    const host::transit::Status status =
        host::picture::WriteDiagramPicture(file, network.Classes());
    peak = std::max(peak, bench_heap::Peak() - before);
    if (!status.ok()) {
      state.SkipWithError(status.message().c_str());
      break;
    }
  }
  std::error_code error;
  state.counters["file_MB"] = bench_heap::Megabytes(fs::file_size(file, error));
  state.counters["peak_heap_MB"] = bench_heap::Megabytes(peak);
  fs::remove(file, error);
  ReportRate(state, network.Features());
}

void WalkClasses(benchmark::State& state) {
  Network& network = Network::Instance();
  for (auto _ : state) {
    if (!ReadEveryClass(network.Classes())) {
      state.SkipWithError("cannot search the network");
      break;
    }
  }
  ReportRate(state, network.Features());
}

BENCHMARK(WritePicture)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WalkClasses)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
