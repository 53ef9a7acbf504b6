// The associated-field and dynamic attributes on the library's own elements:
// a template's diagrams whose station elements a load makes from their
// element class's query on the dataset's own workspace, standing for rows of
// that workspace and of a second data source; and the attributes' parameters
// and values read back by another process from the files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "attributes/source_row_fixture.h"
#include "classes/query_test_support.h"
#include "support/storage/stored_diagram_fixture.h"
#include "interfaces/attributes.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"

namespace orvo::testing {
namespace {

// Where the dataset and the source files of a read-back are.
constexpr const char* kReadBackFolder = "ORVO_SOURCE_ROWS_READ_BACK";

struct StationValue {
  const char16_t* diagram;
  const char16_t* element;
  const char16_t* name;  // the associated field's value
  const char16_t* kind;  // the dynamic attribute's value
  LONG pipeTables;       // the query's value on the element's own data source
};

// The diagrams and what their elements stand for: one name in two diagrams
// for two rows, and a row of the second data source (the one with "Pipes").
constexpr StationValue kStationValues[] = {
    {u"D1", u"S1", u"Central", u"Junction", 0},
    {u"D1", u"P1", u"Main pipe", u"Terminal", 1},
    {u"D2", u"S1", u"Harbour", u"Terminal", 0},
};

// A query attribute on the data source of each element's own source row:
// how many tables named "Pipes" that data source's workspace has.
constexpr const char16_t* kPipeTablesQuery =
    u"SELECT COUNT(*) AS N FROM sqlite_master WHERE type = 'table' AND name = ?";

LONG IntegerOf(const Variant& value) {
  Variant number;
  return SUCCEEDED(number.ChangeType(VT_I4, &value.Get())) ? number.Get().lVal : -1;
}

// Opens the diagram through its template in load mode 1: the load makes the
// stations from their class's query, whose parameter is the diagram's name.
ComPtr<IMireloDiagram> OpenDiagram(ISchematicDiagramClass* network, const char16_t* name) {
  ComPtr<IMireloDiagram> diagram;
  EXPECT_EQ(storage_test::As<ISchematicDiagramClassImpl>(network)->GetMireloDiagram(
                BString(name).Get(), 1, diagram.Put()),
            S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  return diagram;
}

ComPtr<IMireloElement> ElementOf(IMireloDiagram* diagram, const char16_t* name) {
  ComPtr<IMireloElement> element;
  EXPECT_EQ(storage_test::As<IMireloNet>(diagram)->GetElementByName(1, BString(name).Get(),
                                                                     element.Put()),
            S_OK);
  return element;
}

ComPtr<ISchematicAttribute> AttributeOf(ISchematicElementClass* elementClass,
                                        const char16_t* name) {
  ComPtr<ISchematicAttribute> attribute;
  EXPECT_EQ(storage_test::As<ISchematicAttributeContainer>(elementClass)
                ->GetSchematicAttribute(BString(name).Get(), VARIANT_FALSE, attribute.Put()),
            S_OK);
  return attribute;
}

// Each element's values as the two attributes give them.
void ExpectStationValues(ISchematicDiagramClass* network, ISchematicElementClass* stations) {
  ComPtr<ISchematicAttribute> name = AttributeOf(stations, u"StationName");
  ComPtr<ISchematicAttribute> kind = AttributeOf(stations, u"StationKind");
  ComPtr<ISchematicAttribute> pipes = AttributeOf(stations, u"PipeTables");
  ASSERT_TRUE(name && kind && pipes);
  // One diagram open at a time: the stations' class keeps the query rows of
  // the last load, which its elements' identifiers are read from.
  std::u16string open;
  ComPtr<IMireloDiagram> diagram;
  for (const StationValue& expected : kStationValues) {
    SCOPED_TRACE(com::Utf16ToUtf8(expected.diagram) + " " + com::Utf16ToUtf8(expected.element));
    if (open != expected.diagram) {
      if (diagram) {
        EXPECT_EQ(diagram.As<IMireloDiagramImpl>()->Detach(), S_OK);
      }
      diagram = OpenDiagram(network, expected.diagram);
      open = expected.diagram;
    }
    ASSERT_TRUE(diagram);
    ComPtr<IMireloElement> element = ElementOf(diagram.Get(), expected.element);
    ASSERT_TRUE(element);
    Variant value;
    ASSERT_EQ(name->GetValue(element.Get(), value.Put()), S_OK);
    EXPECT_EQ(ValueText(value), expected.name);
    ASSERT_EQ(kind->GetValue(element.Get(), value.Put()), S_OK);
    EXPECT_EQ(ValueText(value), expected.kind);
    ASSERT_EQ(pipes->GetValue(element.Get(), value.Put()), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    EXPECT_EQ(IntegerOf(value), expected.pipeTables);
  }
  if (diagram) {
    EXPECT_EQ(diagram.As<IMireloDiagramImpl>()->Detach(), S_OK);
  }
}

void ExpectStoredParameters(ISchematicElementClass* stations) {
  ComPtr<ISchematicAttributeAssociatedField> name =
      AttributeOf(stations, u"StationName").As<ISchematicAttributeAssociatedField>();
  ComPtr<ISchematicAttributeDynamic> kind =
      AttributeOf(stations, u"StationKind").As<ISchematicAttributeDynamic>();
  ASSERT_TRUE(name && kind);
  BString field;
  ASSERT_EQ(name->get_FieldName(field.Put()), S_OK);
  EXPECT_EQ(field.View(), u"NAME");
  ASSERT_EQ(kind->get_FieldName(field.Put()), S_OK);
  EXPECT_EQ(field.View(), u"KIND");
  VARIANT_BOOL described = VARIANT_FALSE;
  ASSERT_EQ(kind->get_UseDomainDescription(&described), S_OK);
  EXPECT_EQ(described, VARIANT_TRUE);
  LONG storage = -1, evaluation = -1;
  ComPtr<ISchematicAttributeManagement> modes = name.As<ISchematicAttributeManagement>();
  modes->get_StorageMode(&storage);
  modes->get_EvaluationMode(&evaluation);
  EXPECT_EQ(storage, AttributeStorageField);
  EXPECT_EQ(evaluation, AttributeEvaluationOnEvents);
}

class SourceRowDiagramsTest : public SourceTablesFixture {
 protected:
  void SetUp() override {
    SourceTablesFixture::SetUp();
    Execute(u"CREATE TABLE StationRows (DIAGRAM TEXT, NAME TEXT, DATASOURCEID, UCID, UOID)");
    const std::u16string rows[] = {
        u"'D1', 'S1', 0, " + Number(stations_.classId) + u", " + Number(stations_.oids[0]),
        u"'D1', 'P1', " + Number(assetsId_) + u", " + Number(pipes_.classId) + u", " +
            Number(pipes_.oids[0]),
        u"'D2', 'S1', 0, " + Number(stations_.classId) + u", " + Number(stations_.oids[1]),
    };
    for (const std::u16string& row : rows) Execute(u"INSERT INTO StationRows VALUES (" + row + u")");
    network_ = NewTemplate(u"Network");
    stations_class_ = NewClass(u"Stations", 1);
    ASSERT_TRUE(network_ && stations_class_);
    // The class is stored once it is complete: an attribute stored in a field
    // needs its source field to make the column.
    DesignMode(true);
    ComPtr<ISchematicObjectClass> query = stations_class_.As<ISchematicObjectClass>();
    ASSERT_EQ(query->put_QuerySQLRequest(
                  BString(u"SELECT NAME, DATASOURCEID, UCID, UOID FROM StationRows WHERE DIAGRAM = ?")
                      .Get()),
              S_OK);
    ASSERT_EQ(query->putref_QueryParameters(MakeParameters({{u"SCH_DiagramName", true}}).Get()),
              S_OK);
    ASSERT_EQ(query->put_QueryFieldIds(FieldIdsVariant({u"NAME"}).Get()), S_OK);
    ASSERT_EQ(query->putref_QueryDataSource(Find(u"CURRENTDS").Get()), S_OK);
    ASSERT_EQ(query->put_QueryEvaluationMode(2), S_OK);  // a load builds the stations
    // The element table keeps the station's name in a column made after the
    // source field.
    ASSERT_EQ(stations_class_->putref_AssociatedDataSource(Find(u"CURRENTDS").Get(),
                                                           stations_.classId),
              S_OK);
    ComPtr<ISchematicAttributeAssociatedField> name =
        Create<ISchematicAttributeAssociatedField>(u"StationName",
                                                   CLSID_SchematicAttributeAssociatedField);
    ASSERT_EQ(name->put_FieldName(BString(u"NAME").Get()), S_OK);
    ComPtr<ISchematicAttributeDynamic> kind =
        Create<ISchematicAttributeDynamic>(u"StationKind", CLSID_SchematicAttributeDynamic);
    ASSERT_EQ(kind->put_FieldName(BString(u"KIND").Get()), S_OK);
    ASSERT_EQ(kind->put_UseDomainDescription(VARIANT_TRUE), S_OK);
    ComPtr<ISchematicAttributeConstant> pipesTable =
        Create<ISchematicAttributeConstant>(u"PipesTable", CLSID_SchematicAttributeConstant);
    ASSERT_EQ(pipesTable->put_ConstantValue(Variant(u"Pipes").Get()), S_OK);
    ComPtr<ISchematicAttributeQuery> pipes =
        Create<ISchematicAttributeQuery>(u"PipeTables", CLSID_SchematicAttributeQuery);
    ASSERT_EQ(pipes->put_QueryText(BString(kPipeTablesQuery).Get()), S_OK);
    ASSERT_EQ(pipes->putref_QueryParameters(MakeParameters({{u"PipesTable", true}}).Get()), S_OK);
    ASSERT_EQ(pipes->put_UseAssociatedFeatureDataSource(VARIANT_TRUE), S_OK);
    ASSERT_EQ(pipes->put_ResultFieldName(BString(u"N").Get()), S_OK);
    ASSERT_EQ(As<ISchematicAttributeManagement>(pipes.Get())->put_StorageMode(AttributeStorageNone),
              S_OK);
    ASSERT_EQ(network_->AssociateSchematicElementClass(stations_class_.Get()), S_OK);
    ASSERT_EQ(dataset_->SaveSchema(0, VARIANT_FALSE), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
    DesignMode(false);
    ComPtr<IStoredDiagramTable> table;
    ASSERT_EQ(network_.As<ISchematicDiagramClassImpl>()->get_StoredDiagramTable(table.Put()), S_OK);
    for (const char16_t* diagram : {u"D1", u"D2"}) {
      ComPtr<IStoredDiagram> stored;
      ASSERT_EQ(table.As<IStoredDiagramCreation>()->CreateStoredDiagram(BString(diagram).Get(),
                                                                        stored.Put()),
                S_OK);
    }
  }
  void TearDown() override {
    network_ = nullptr;
    stations_class_ = nullptr;
    SourceTablesFixture::TearDown();
  }

  template <class I>
  ComPtr<I> Create(const char16_t* name, const CLSID& kind) {
    return NewAttributeOf<I>(stations_class_.Get(), name, kind);
  }

  ComPtr<ISchematicDiagramClass> network_;
  ComPtr<ISchematicElementClass> stations_class_;
};

TEST_F(SourceRowDiagramsTest, ElementsOfEachDiagramGetTheirOwnSourceRowsValues) {
  ExpectStationValues(network_.Get(), stations_class_.Get());
}

// Stored element rows name their source rows in their own columns; the
// associated field reads them through the storage layer, keeping nothing.
TEST_F(SourceRowDiagramsTest, StoredElementRowsGiveTheirSourceRowsValues) {
  ComPtr<IStoredDiagramTable> table;
  ASSERT_EQ(network_.As<ISchematicDiagramClassImpl>()->get_StoredDiagramTable(table.Put()), S_OK);
  ComPtr<IUnknown> found;
  ASSERT_EQ(table->GetStoredDiagramByName(BString(u"D1").Get(), nullptr, found.Put()), S_OK);
  ComPtr<IStoredDiagram> diagram = found.As<IStoredDiagram>();
  ComPtr<IObjectClass> diagrams;
  LONG templateId = -2, diagramId = -2;
  ASSERT_EQ(diagram.As<IStoredDiagramImpl>()->get_DiagramObjectClass(diagrams.Put()), S_OK);
  diagrams->get_ObjectClassID(&templateId);
  diagram->get_ID(&diagramId);
  ComPtr<IStoredElementClass> stored;
  ASSERT_EQ(stations_class_.As<ISchematicElementClassImpl>()->get_StoredElementClass(stored.Put()),
            S_OK);
  ComPtr<ITable> elements;
  ASSERT_EQ(stored->get_ElementTable(elements.Put()), S_OK);
  ComPtr<ICursor> inserts;
  ASSERT_EQ(elements->Insert(VARIANT_FALSE, inserts.Put()), S_OK);
  struct Case {
    const char16_t* name;
    LONG dataSourceId, classId, objectId;
    const char16_t* value;
    HRESULT pipesAnswer;  // the query on the row's own data source
    LONG pipeTables;
  };
  const Case cases[] = {
      {u"R1", 0, stations_.classId, stations_.oids[2], u"Depot", S_OK, 0},
      {u"R2", assetsId_, pipes_.classId, pipes_.oids[0], u"Main pipe", S_OK, 1},
      {u"R3", 0, stations_.classId, -2, u"<0>", S_OK, 0},   // no UOID
      {u"R4", 77, stations_.classId, 1, u"<0>", E_FAIL, 0},  // a data source that names nothing
      {u"R5", 0, stations_.classId, 999, u"<0>", S_OK, 0},  // a source row that is not there
  };
  for (const Case& c : cases) {
    LONG oid = -1;
    ASSERT_EQ(storage_test::InsertElementRow(stored.Get(), inserts.Get(),
                                             {c.name, templateId, diagramId, c.dataSourceId,
                                              c.classId, c.objectId},
                                             &oid),
              S_OK);
  }
  inserts = nullptr;
  ComPtr<ISchematicAttribute> name = AttributeOf(stations_class_.Get(), u"StationName");
  ComPtr<ISchematicAttribute> pipes = AttributeOf(stations_class_.Get(), u"PipeTables");
  ComPtr<IStoredElementLookup> lookup = stored.As<IStoredElementLookup>();
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name));
    ComPtr<IStoredElement> row;
    ASSERT_EQ(lookup->GetStoredElementByName(BString(c.name).Get(), diagram.Get(), row.Put()),
              S_OK);
    for (int time = 0; time < 2; ++time) {
      Variant value;
      ASSERT_EQ(name->GetValue(row.Get(), value.Put()), S_OK);
      EXPECT_EQ(ValueText(value), c.value);
    }
    // The row's stored element class gives this dataset's storage object.
    Variant tables;
    ASSERT_EQ(pipes->GetValue(row.Get(), tables.Put()), c.pipesAnswer);
    if (c.pipesAnswer == S_OK) {
      EXPECT_EQ(IntegerOf(tables), c.pipeTables);
    }
  }
}

TEST_F(SourceRowDiagramsTest, AnotherProcessReadsTheParametersAndValuesBack) {
  network_ = nullptr;
  stations_class_ = nullptr;
  Close();
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  const std::filesystem::path done = folder / "read-back-done";
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  ASSERT_EQ(setenv(kReadBackFolder, folder.c_str(), 1), 0);
  const std::string command = std::string(self) +
                              " --gtest_filter=SourceRowReadBack.* --gtest_brief=1 > " +
                              (folder / "read-back.log").string() + " 2>&1";
  const int status = std::system(command.c_str());
  unsetenv(kReadBackFolder);
  std::ifstream log(folder / "read-back.log");
  const std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << output;
  EXPECT_TRUE(std::filesystem::exists(done)) << output;
}

// Run by the test above in a process of its own; skipped on its own.
TEST(SourceRowReadBack, ParametersAndValues) {
  const char* folder = std::getenv(kReadBackFolder);
  if (!folder) GTEST_SKIP() << "run by AnotherProcessReadsTheParametersAndValuesBack";
  ASSERT_EQ(AttachLibraryModule(), S_OK);
  {
    const std::u16string path =
        com::Utf8ToUtf16((std::filesystem::path(folder) / "network.db").string());
    ComPtr<IWorkspace> host = storage_test::OpenFileWorkspace(path);
    ComPtr<ISchematicDataset> dataset;
    ASSERT_EQ(storage_test::SchematicWorkspaceOf(host.Get())
                  ->OpenSchematicDataset(BString(u"Network").Get(), dataset.Put()),
              S_OK);
    ComPtr<ISchematicDiagramClass> network;
    ComPtr<ISchematicElementClass> stations;
    ASSERT_EQ(storage_test::As<ISchematicDiagramClassContainer>(dataset.Get())
                  ->GetSchematicDiagramClass(BString(u"Network").Get(), network.Put()),
              S_OK);
    ASSERT_EQ(storage_test::As<ISchematicElementClassContainer>(dataset.Get())
                  ->GetSchematicElementClass(BString(u"Stations").Get(), stations.Put()),
              S_OK);
    ASSERT_TRUE(network && stations);
    ExpectStoredParameters(stations.Get());
    ExpectStationValues(network.Get(), stations.Get());
  }
  DetachLibraryModule();
  if (!::testing::Test::HasFailure()) {
    std::ofstream(std::filesystem::path(folder) / "read-back-done") << "done\n";
  }
}

// Elements of one name in two diagrams, each of one station, evaluated one
// right after the other, stand for two source rows: the dynamic attribute
// gives each its own row's value, not the row it found for the other.
TEST_F(SourceRowDiagramsTest, ElementsOfOneNameInTwoDiagramsGetTheirOwnDynamicValues) {
  Execute(u"INSERT INTO StationRows VALUES ('D3', 'S1', 0, " + Number(stations_.classId) + u", " +
          Number(stations_.oids[0]) + u")");
  ComPtr<IStoredDiagramTable> table;
  ASSERT_EQ(network_.As<ISchematicDiagramClassImpl>()->get_StoredDiagramTable(table.Put()), S_OK);
  ComPtr<IStoredDiagram> stored;
  ASSERT_EQ(
      table.As<IStoredDiagramCreation>()->CreateStoredDiagram(BString(u"D3").Get(), stored.Put()),
      S_OK);
  ComPtr<ISchematicAttribute> kind = AttributeOf(stations_class_.Get(), u"StationKind");
  ASSERT_TRUE(kind);
  // One diagram open at a time, as the class keeps the query rows of the last
  // load; the two reads follow each other with nothing read in between.
  const std::pair<const char16_t*, const char16_t*> reads[] = {{u"D2", u"Terminal"},
                                                               {u"D3", u"Junction"}};
  for (const auto& [diagram, expected] : reads) {
    SCOPED_TRACE(com::Utf16ToUtf8(diagram));
    ComPtr<IMireloDiagram> opened = OpenDiagram(network_.Get(), diagram);
    ASSERT_TRUE(opened);
    ComPtr<IMireloElement> element = ElementOf(opened.Get(), u"S1");
    ASSERT_TRUE(element);
    Variant value;
    ASSERT_EQ(kind->GetValue(element.Get(), value.Put()), S_OK);
    EXPECT_EQ(ValueText(value), expected);
    EXPECT_EQ(opened.As<IMireloDiagramImpl>()->Detach(), S_OK);
  }
}

}  // namespace
}  // namespace orvo::testing
