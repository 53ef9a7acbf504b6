// The search for unused data sources over ten element classes of 10^5 stored
// rows each, all of one data source while a second is unused, so that every
// row is read; against a bare search cursor of the host reading the same
// DATASOURCEID columns with one set insertion per run of equal IDs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <unordered_set>

#include "bench_workspace.h"
#include "com/com_ptr.h"
#include "com/text.h"
#include "components/data_source_provider.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/sql_interfaces.h"
#include "interfaces/dataset.h"
#include "interfaces/dataset_design.h"
#include "interfaces/schematic_dataset.h"
#include "module/library_module.h"
#include "storage/storage_workspace.h"

namespace {

// The setting creates ten element classes and two data sources, then fills the classes' stored
// tables directly by SQL with rows that all name the first source. Both benchmarks share it and
// build it before their timed loops. One asks the dataset's design interface for the unused
// sources and needs at least one answer; the other walks the stored tables itself and gathers the
// distinct IDs. The schema is saved before the rows are inserted, and the first source's ID is
// read before it is written into them.
constexpr int kClasses = 10;
constexpr int kRowsPerClass = 100'000;

class Setting {
 public:
  static Setting& Instance() {
    static Setting setting;
    return setting;
  }

  ISchematicDatasetDesign* Design() { return design_.Get(); }
  ISchematicDBDataset* Storage() { return storage_.Get(); }

 private:
  Setting() {
    folder_ = std::filesystem::temp_directory_path() /
              ("bench_unused_data_sources_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    if (FAILED(orvo::AttachLibraryModule())) std::abort();
    // Both data sources are made on this one workspace, which gets no tables here: the rows refer
    // to a source by ID alone.
    ComPtr<IWorkspace> source = bench_workspace::Create(folder_ / "source.db");
    host_ = bench_workspace::Create(folder_ / "datasets.db");
    ComPtr<ISchematicWorkspace> schematic;
    BString name(u"Network");
    if (FAILED(storage::GetSchematicWorkspace(host_.Get(), schematic.Put())) ||
        FAILED(schematic->CreateSchematicDataset(name.Get(), dataset_.Put()))) {
      std::abort();
    }
    dataset_->put_DesignMode(VARIANT_TRUE);
    ComPtr<ISchematicDataSource> used = NewDataSource(u"Used", source.Get());
    // The returned pointer is dropped, since no row will name this source and its ID is not
    // needed.
    NewDataSource(u"Unused", source.Get());
    std::vector<ComPtr<ISchematicElementClass>> classes;
    for (int i = 0; i < kClasses; ++i) {
      BString className(u"Class" + com::Utf8ToUtf16(std::to_string(i)));
      ComPtr<ISchematicElementClass> made;
      if (FAILED(dataset_->CreateSchematicElementClass(className.Get(), 1, made.Put()))) {
        std::abort();
      }
      classes.push_back(made);
    }
    if (FAILED(dataset_->SaveSchema(0, VARIANT_TRUE))) std::abort();
    LONG usedId = -2;
    used->get_ID(&usedId);
    // The recursion below counts from 0, so its limit is one less than the row count: 0 to 99,999
    // makes 100,000 rows.
    const std::u16string rows = com::Utf8ToUtf16(std::to_string(kRowsPerClass - 1));
    for (const ComPtr<ISchematicElementClass>& made : classes) {
      BString table;
      made.As<ISchematicElementClassImpl>()->get_ElementTableName(table.Put());
      // Each table gets the names 'e0' to 'e99999'; they repeat from class to class, as every
      // class is filled in its own table. With one DATASOURCEID throughout, a whole table is a
      // single run of equal IDs.
      bench_workspace::Execute(
          host_.Get(),
          u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
          u"WHERE i < " +
              rows + u") INSERT INTO " + std::u16string(table.View()) +
              u" (DIAGRAMCLASSID, DIAGRAMOBJECTID, SCHEMATICTID, ISINITIAL, "
              u"ISDISPLAYED, DATASOURCEID, SHAPE) SELECT 1, 1, 'e' || i, 0, 1, " +
              com::Utf8ToUtf16(std::to_string(usedId)) + u", x'00' FROM n");
    }
    design_ = dataset_.As<ISchematicDatasetDesign>();
    dataset_.As<ISchematicDatasetImpl>()->get_DBDataset(storage_.Put());
  }
  // The interfaces taken from the dataset go first, then the dataset and its workspace, and the
  // folder last, once nothing here holds its files.
  ~Setting() {
    design_ = nullptr;
    storage_ = nullptr;
    dataset_ = nullptr;
    host_ = nullptr;
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }

  // Wraps the workspace in a connection of its own and registers it under the name; a failure ends
  // the program, so callers need no check.
  ComPtr<ISchematicDataSource> NewDataSource(const char16_t* name, IWorkspace* workspace) {
    ComPtr<ISchematicConnection> connection;
    ComPtr<ISchematicDataSource> made;
    BString text(name);
    if (FAILED(components::MakeDataSourceProvider(workspace, connection.Put())) ||
        FAILED(dataset_->CreateSchematicDataSource(text.Get(), connection.Get(), made.Put()))) {
      std::abort();
    }
    return made;
  }
  std::filesystem::path folder_;
  ComPtr<IWorkspace> host_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<ISchematicDatasetDesign> design_;
  ComPtr<ISchematicDBDataset> storage_;
};

void UnusedDataSourceSearch(benchmark::State& state) {
  Setting& setting = Setting::Instance();
  for (auto _ : state) {
    ComPtr<IEnumSchematicDataSource> unused;
    if (FAILED(setting.Design()->GetUnusedSchematicDataSources(nullptr, unused.Put()))) {
      std::abort();
    }
    ComPtr<ISchematicDataSource> first;
    // An empty result would mean that the search took both sources for used.
    if (unused->Next(first.Put()) != S_OK) std::abort();  // "Unused"
  }
}

// The same columns through the host's search cursors, each table in turn.
void BareSearchCursors(benchmark::State& state) {
  Setting& setting = Setting::Instance();
  ComPtr<ISchematicDBElementClassContainer> container =
      ComPtr<ISchematicDBDataset>(setting.Storage()).As<ISchematicDBElementClassContainer>();
  // The filter drops rows without a positive ID, so the row count checked at the end also proves
  // that every stored row names a source.
  BString column(u"DATASOURCEID"), where(u"DATASOURCEID > 0");
  for (auto _ : state) {
    // Zero is in the set from the start, because the filter never lets it through.
    std::unordered_set<LONG> used{0};
    ComPtr<IQueryFilter> filter;
    if (FAILED(QvCreateInstance(CLSID_QueryFilter, &filter))) std::abort();
    filter->put_SubFields(column.Get());
    filter->put_WhereClause(where.Get());
    ComPtr<IEnumStoredElementClass> classes;
    container->get_StoredElementClasses(classes.Put());
    classes->Reset();
    ComPtr<IStoredElementClass> stored;
    int64_t rows = 0;
    while (classes->Next(stored.Put()) == S_OK && stored) {
      // The element table is read first, then the association table. This setting inserts nothing
      // into the latter, so the expected row count covers element tables alone.
      for (bool association : {false, true}) {
        ComPtr<ITable> table;
        if (association) {
          stored->get_AssociationTable(table.Put());
        } else {
          stored->get_ElementTable(table.Put());
        }
        ComPtr<ICursor> cursor;
        if (FAILED(table->Search(filter.Get(), VARIANT_TRUE, cursor.Put()))) std::abort();
        LONG at = -1;
        cursor->FindField(column.Get(), &at);
        // No ID that passes the filter equals -1, so the first row of each table always reaches
        // the set.
        LONG last = -1;
        ComPtr<IRow> row;
        Variant value;
        while (cursor->NextRow(row.Put()) == S_OK && row) {
          VariantClear(value.Put());
          row->get_Value(at, value.Put());
          ++rows;
          // Only a change of ID costs an insertion: 5, 5, 9, 5 would make three, and each table
          // here makes one. A value of another type is counted as a row but not inserted.
          if (value.Get().vt == VT_I4 && value.Get().lVal != last) {
            last = value.Get().lVal;
            used.insert(last);
          }
        }
      }
    }
    // Ten tables of 100,000 rows make 1,000,000; any other total means that the cursors did not
    // read what was stored.
    if (rows != int64_t{kClasses} * kRowsPerClass) std::abort();
    benchmark::DoNotOptimize(used);
  }
}

// The iteration count is fixed at three for both sides, instead of being left to the library to
// choose from the running time.
BENCHMARK(UnusedDataSourceSearch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareSearchCursors)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
