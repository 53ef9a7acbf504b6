// An associated-field attribute evaluated over the 10^5 elements of one
// element class, each standing for its own row of one source table of the
// dataset's workspace (the value computed anew for each element, through the
// thread's associated-object helper and the class query's row of the
// element); against bare SQLite lookups by rowid of the same rows, reading the
// same field.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_workspace.h"
#include "com/com_ptr.h"
#include "com/safearray.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geodatabase/uid.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/attributes.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"
#include "module/library_module.h"
#include "storage/interfaces.h"
#include "storage/storage_workspace.h"

namespace {

// A process-wide setting builds a temporary database, a dataset and one diagram on first use, and
// both benchmarks then read from it. One number ties the data together: source row i is named by
// query row i, which becomes the element named "S" and i. The setup runs in a fixed order, since
// the source table's class ID goes into the query rows and the class definition, and the elements
// need the opened diagram. Each benchmark then adds up the lengths of the names it reads, one
// through the attribute and one through SQLite.
constexpr int kElements = 100'000;

// Ends the program on a failure code, so a half-built setting is never timed. Success codes other
// than S_OK pass, and callers that need a result test it themselves.
void Check(HRESULT hr) {
  if (FAILED(hr)) std::abort();
}

// Decimal digits as UTF-16, for splicing into SQL text and element names: 7 gives "7".
std::u16string Number(int value) {
  return com::Utf8ToUtf16(std::to_string(value));
}

ComPtr<IField> NewField(const char16_t* name, FieldType type) {
  ComPtr<IFieldEdit> field;
  Check(QvCreateInstance(CLSID_Field, &field));
  Check(field->put_Name(BString(name).Get()));
  Check(field->put_Type(type));
  return field.As<IField>();
}

class Setting {
 public:
  // The first benchmark to call this pays for the construction, before its timed loop begins.
  // Later calls get the same object, which is destroyed at program exit.
  static Setting& Instance() {
    static Setting setting;
    return setting;
  }

  ISchematicAttribute* Attribute() { return attribute_.Get(); }
  const std::vector<ComPtr<IMireloElement>>& Elements() const { return elements_; }
  sqlite3* Bare() { return bare_; }

 private:
  Setting() {
    // The process ID keeps two runs at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("bench_associated_field_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    Check(orvo::AttachLibraryModule());
    host_ = bench_workspace::Create(folder_ / "datasets.db");
    ComPtr<ISchematicWorkspace> schematic;
    Check(storage::GetSchematicWorkspace(host_.Get(), schematic.Put()));
    Check(schematic->CreateSchematicDataset(BString(u"Network").Get(), dataset_.Put()));
    // The table must exist before the query rows are written, because every one of them carries
    // its class ID in UCID.
    const LONG classId = MakeSourceTable();
    bench_workspace::Execute(host_.Get(),
                             u"CREATE TABLE StationRows (NAME TEXT, DATASOURCEID, UCID, UOID)");
    // The recursion starts at 1 and adds a row while i is below 100,000, so it ends at exactly
    // 100,000. Row 7 is 'S7', 0, the class ID, 7, where the last value is the OBJECTID of its
    // source row.
    bench_workspace::Execute(
        host_.Get(), u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         Number(kElements) +
                         u") INSERT INTO StationRows SELECT 'S' || i, 0, " + Number(classId) +
                         u", i FROM n");
    ComPtr<ISchematicElementClass> stations = MakeClasses(classId);
    MakeElements(stations.Get());
    const std::string file = (folder_ / "datasets.db").string();
    // Opened once all tables are filled, and read-only, so the baseline cannot change the rows
    // that both sides read.
    if (sqlite3_open_v2(file.c_str(), &bare_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      std::abort();
    }
  }
  // Whatever uses the database is let go before its folder is deleted: the bare connection, the
  // elements, the diagram, then the dataset and its workspace. The removal reports through an
  // error code, so a failure there throws nothing out of the destructor.
  ~Setting() {
    sqlite3_close_v2(bare_);
    elements_.clear();
    if (diagram_) diagram_.As<IMireloDiagramImpl>()->Detach();
    diagram_ = nullptr;
    attribute_ = nullptr;
    dataset_ = nullptr;
    host_ = nullptr;
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }

  // "Stations" (OBJECTID, NAME, KIND) of the dataset's own workspace, one row
  // per element; its object-class ID.
  LONG MakeSourceTable() {
    ComPtr<IFieldsEdit> fields;
    Check(QvCreateInstance(CLSID_Fields, &fields));
    Check(fields->AddField(NewField(u"OBJECTID", kFieldOID).Get()));
    Check(fields->AddField(NewField(u"NAME", kFieldString).Get()));
    Check(fields->AddField(NewField(u"KIND", kFieldInteger).Get()));
    ComPtr<ITable> table;
    Check(host_.As<IFeatureWorkspace>()->CreateTable(BString(u"Stations").Get(),
                                                     fields.As<IFields>().Get(), nullptr, nullptr,
                                                     nullptr, table.Put()));
    // OBJECTID is written explicitly, so that row i has ID i, the value UOID holds in the query
    // rows. Row 7 reads 7, 'Station 7', 0.
    bench_workspace::Execute(
        host_.Get(), u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         Number(kElements) +
                         u") INSERT INTO Stations (OBJECTID, NAME, KIND) "
                         u"SELECT i, 'Station ' || i, i % 7 FROM n");
    LONG classId = -1;
    Check(table.As<IObjectClass>()->get_ObjectClassID(&classId));
    return classId;
  }

  // The template "Network" and its element class "Stations", whose query names
  // each element's source row, with the attribute "StationName" computed on
  // demand only.
  ComPtr<ISchematicElementClass> MakeClasses(LONG classId) {
    // Design mode stays on while the classes and the attribute are defined, and is turned off only
    // after the schema is saved.
    Check(dataset_->put_DesignMode(VARIANT_TRUE));
    ComPtr<ISchematicDiagramClass> network;
    ComPtr<ISchematicElementClass> stations;
    Check(dataset_->CreateSchematicDiagramClass(BString(u"Network").Get(), network.Put()));
    Check(dataset_->CreateSchematicElementClass(BString(u"Stations").Get(), 1, stations.Put()));
    ComPtr<ISchematicDataSource> own;
    Check(dataset_.As<ISchematicDataSourceContainer>()->GetSchematicDataSource(
        BString(u"CURRENTDS").Get(), own.Put()));
    ComPtr<ISchematicObjectClass> query = stations.As<ISchematicObjectClass>();
    Check(query->put_QuerySQLRequest(
        BString(u"SELECT NAME, DATASOURCEID, UCID, UOID FROM StationRows").Get()));
    Variant ids;
    // A vector of one string, at index 0. SafeArrayPutElement copies the string, so nameField
    // still owns its own; the array itself is handed to the variant and not destroyed here.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 1);
    LONG at = 0;
    BString nameField(u"NAME");
    SafeArrayPutElement(array, &at, nameField.Get());
    ids.Put()->vt = VT_ARRAY | VT_BSTR;
    ids.GetAddress()->parray = array;
    Check(query->put_QueryFieldIds(ids.Get()));
    Check(query->putref_QueryDataSource(own.Get()));
    // The same data source serves the query and the association; the class ID picks the source
    // table within it.
    Check(stations->putref_AssociatedDataSource(own.Get(), classId));
    ComPtr<IUID> kind;
    Check(host::geodatabase::MakeUid(CLSID_SchematicAttributeAssociatedField, &kind));
    ComPtr<ISchematicAttribute> made;
    Check(query->CreateSchematicAttribute(BString(u"StationName").Get(), kind.Get(), made.Put()));
    Check(made.As<ISchematicAttributeAssociatedField>()->put_FieldName(BString(u"NAME").Get()));
    Check(made.As<ISchematicAttributeManagement>()->put_StorageMode(0));
    Check(made.As<ISchematicAttributeManagement>()->put_EvaluationMode(0));
    Check(dataset_->SaveSchema(0, VARIANT_FALSE));
    Check(dataset_->put_DesignMode(VARIANT_FALSE));
    attribute_ = made;
    ComPtr<IStoredDiagramTable> table;
    ComPtr<IStoredDiagram> stored;
    Check(network.As<ISchematicDiagramClassImpl>()->get_StoredDiagramTable(table.Put()));
    // The stored diagram is created first, because the next call opens it by the same name.
    Check(table.As<IStoredDiagramCreation>()->CreateStoredDiagram(BString(u"Overview").Get(),
                                                                  stored.Put()));
    Check(network.As<ISchematicDiagramClassImpl>()->GetMireloDiagram(BString(u"Overview").Get(),
                                                                     2, diagram_.Put()));
    return stations;
  }

  void MakeElements(ISchematicElementClass* stations) {
    Check(ComPtr<ISchematicElementClass>(stations)
              .As<ISchematicElementClassImpl>()
              ->CreateMireloElementsFromQuery(3, diagram_.Get()));
    ComPtr<IMireloNet> net = diagram_.As<IMireloNet>();
    // Elements are collected in source row order, so index 0 holds "S1" and index 99,999 holds
    // "S100000". The benchmark thus visits rows in the same order as the bare lookup.
    for (int i = 1; i <= kElements; ++i) {
      ComPtr<IMireloElement> element;
      Check(net->GetElementByName(1, BString(u"S" + Number(i)).Get(), element.Put()));
      // A call that succeeds may still leave no element, and a gap would make the two sides read
      // different rows.
      if (!element) std::abort();
      elements_.push_back(element);
    }
  }

  std::filesystem::path folder_;
  ComPtr<IWorkspace> host_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<IMireloDiagram> diagram_;
  ComPtr<ISchematicAttribute> attribute_;
  std::vector<ComPtr<IMireloElement>> elements_;
  sqlite3* bare_ = nullptr;
};

void AssociatedFieldOverElements(benchmark::State& state) {
  Setting& setting = Setting::Instance();
  // Obtained once, ahead of the loop, so that the interface query is not part of the measured
  // time.
  ComPtr<ISchematicAttributeImpl> cache =
      ComPtr<ISchematicAttribute>(setting.Attribute()).As<ISchematicAttributeImpl>();
  for (auto _ : state) {
    size_t characters = 0;
    for (const ComPtr<IMireloElement>& element : setting.Elements()) {
      // Each evaluation computes: nothing kept from the one before.
      cache->ClearStoredValue(element.Get());
      Variant value;
      Check(setting.Attribute()->GetValue(element.Get(), value.Put()));
      // The string member may be read only when the variant holds a string; any other type also
      // means that the name was not found.
      if (value.Type() != VT_BSTR) std::abort();
      characters += SysStringLen(value.Get().bstrVal);
    }
    benchmark::DoNotOptimize(characters);
  }
}

void BareSqliteByRowid(benchmark::State& state) {
  Setting& setting = Setting::Instance();
  for (auto _ : state) {
    sqlite3_stmt* statement = nullptr;
    // Prepared once per iteration and reused for all lookups, so parsing the SQL adds almost
    // nothing to the cost of a row.
    if (sqlite3_prepare_v2(setting.Bare(), "SELECT NAME FROM Stations WHERE rowid = ?", -1,
                           &statement, nullptr) != SQLITE_OK) {
      std::abort();
    }
    size_t characters = 0;
    // The names add up to 1,288,895 characters: 800,000 for the prefix 'Station ' and 488,895 for
    // the digits.
    for (int oid = 1; oid <= kElements; ++oid) {
      sqlite3_bind_int(statement, 1, oid);
      if (sqlite3_step(statement) != SQLITE_ROW) std::abort();
      // The text is asked for before its byte count, so the count is that of the UTF-16 form:
      // 'Station 7' is 18 bytes, hence 9 characters. The string copies it, as SQLite's pointer
      // does not outlive the reset.
      const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, 0));
      const std::u16string name(text,
                                static_cast<size_t>(sqlite3_column_bytes16(statement, 0)) / 2);
      characters += name.size();
      // A statement that has been stepped must be reset before a new value can be bound to it.
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(characters);
  }
}

BENCHMARK(AssociatedFieldOverElements)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareSqliteByRowid)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
