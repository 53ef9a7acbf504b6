// How far data sources are in use, on a dataset stored in a file: the stored
// element and association rows that carry their IDs, the stored diagrams those
// rows belong to, what the classes name, and the search for the unused ones.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "com/errorinfo.h"
#include "com/format.h"
#include "dataset/stored_dataset_fixture.h"
#include "host/carto/interfaces.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"
#include "support/carto/progress_doubles.h"
#include "support/classes/attribute_kind_doubles.h"
#include "support/classes/test_object_class.h"

namespace orvo::testing {
namespace {

using components_test::CLSID_ProviderDouble;

std::u16string Number(LONG value) {
  return com::Utf8ToUtf16(std::to_string(value));
}

class DataSourceUsageTest : public StoredDatasetFixture {
 protected:
  void SetUp() override {
    StoredDatasetFixture::SetUp();
    kinds_.emplace();
    DesignMode(true);
    network_ = NewTemplate(u"Network");
    stations_ = NewClass(u"Stations", 1);
    lines_ = NewClass(u"Lines", 2);
    roads_ = Create(u"Roads", NewProvider(CLSID_ProviderDouble).Get());
    rails_ = Create(u"Rails", NewProvider(CLSID_ProviderDouble).Get());
    ASSERT_EQ(dataset_->SaveSchema(0, VARIANT_TRUE), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    ASSERT_GT(IdOf(roads_.Get()), 0);
    ASSERT_GT(IdOf(rails_.Get()), 0);
  }
  void TearDown() override {
    network_ = nullptr;
    stations_ = lines_ = nullptr;
    roads_ = rails_ = nullptr;
    Close();
    kinds_.reset();
    StoredDatasetFixture::TearDown();
  }

  static std::u16string ElementTable(ISchematicElementClass* elementClass) {
    BString name;
    As<ISchematicElementClassImpl>(elementClass)->get_ElementTableName(name.Put());
    return std::u16string(name.View());
  }
  static std::u16string AssociationTable(ISchematicElementClass* elementClass) {
    BString name;
    As<ISchematicElementClassImpl>(elementClass)->get_AssociationTableName(name.Put());
    return std::u16string(name.View());
  }
  // A stored diagram of the template: the ID element rows keep of its
  // template, and its own ID.
  std::pair<LONG, LONG> NewDiagram(std::u16string_view name) {
    ComPtr<IStoredDiagramTable> table;
    EXPECT_EQ(As<ISchematicDiagramClassImpl>(network_.Get())->get_StoredDiagramTable(table.Put()),
              S_OK);
    ComPtr<IStoredDiagram> diagram;
    EXPECT_EQ(As<IStoredDiagramCreation>(table.Get())
                  ->CreateStoredDiagram(BString(name).Get(), diagram.Put()),
              S_OK);
    LONG id = -1;
    diagram->get_ID(&id);
    BString tableName;
    As<ISchematicDiagramClassImpl>(network_.Get())->get_DiagramTableName(tableName.Put());
    const Variant templateId =
        SelectOne(u"SELECT DIAGRAMCLASSID FROM " + std::u16string(tableName.View()) +
                  u" WHERE ID = " + Number(id));
    return {templateId.Get().lVal, id};
  }
  // An element row; `dataSourceId` is SQL ("NULL", "'text'", "5.5", "7").
  LONG AddElementRow(ISchematicElementClass* elementClass, const std::u16string& dataSourceId,
                     std::pair<LONG, LONG> diagram = {0, 0}) {
    Execute(u"INSERT INTO " + ElementTable(elementClass) +
            u" (DIAGRAMCLASSID, DIAGRAMOBJECTID, SCHEMATICTID, ISINITIAL, ISDISPLAYED, "
            u"DATASOURCEID, SHAPE) VALUES (" +
            Number(diagram.first) + u", " + Number(diagram.second) + u", 'e', 0, 1, " +
            dataSourceId + u", x'00')");
    return SelectOne(u"SELECT MAX(ID) FROM " + ElementTable(elementClass)).Get().lVal;
  }
  void AddAssociationRow(ISchematicElementClass* elementClass, LONG elementRow,
                         const std::u16string& dataSourceId) {
    Execute(u"INSERT INTO " + AssociationTable(elementClass) +
            u" (SCHEMATICID, DATASOURCEID) VALUES (" + Number(elementRow) + u", " + dataSourceId +
            u")");
  }

  static bool IsUsed(ISchematicDataSource* dataSource) {
    VARIANT_BOOL used = VARIANT_FALSE;
    EXPECT_EQ(As<ISchematicDataSourceDesign>(dataSource)->IsUsed(&used), S_OK);
    return used == VARIANT_TRUE;
  }
  static bool IsUnreferenced(ISchematicDataSource* dataSource) {
    VARIANT_BOOL unreferenced = VARIANT_FALSE;
    EXPECT_EQ(As<ISchematicDataSourceDesign>(dataSource)->IsUnreferenced(&unreferenced), S_OK);
    return unreferenced == VARIANT_TRUE;
  }
  // The names of the stored diagrams get_Diagrams finds, in the order found.
  static std::vector<std::u16string> Diagrams(ISchematicDataSource* dataSource,
                                              HRESULT expected = S_OK) {
    ComPtr<IUnknown> collection;
    EXPECT_EQ(As<ISchematicDataSourceDesign>(dataSource)->get_Diagrams(collection.Put()), expected);
    std::vector<std::u16string> names;
    ComPtr<IEnumDiagram> diagrams = As<IEnumDiagram>(collection.Get());
    EXPECT_TRUE(diagrams);
    ComPtr<IUnknown> diagram;
    while (diagrams && diagrams->Next(diagram.Put()) == S_OK && diagram) {
      BString name;
      As<IDataset>(diagram.Get())->get_Name(name.Put());
      names.emplace_back(name.View());
    }
    return names;
  }
  std::vector<std::u16string> Unused(IUnknown* tracker = nullptr, HRESULT expected = S_OK) {
    ComPtr<IEnumSchematicDataSource> found;
    EXPECT_EQ(As<ISchematicDatasetDesign>(dataset_.Get())
                  ->GetUnusedSchematicDataSources(tracker, found.Put()),
              expected);
    std::vector<std::u16string> names;
    EXPECT_TRUE(found);  // also after a failure
    ComPtr<ISchematicDataSource> next;
    while (found && found->Next(next.Put()) == S_OK && next)
      names.push_back(NameOf(next.Get()));
    return names;
  }
  ComPtr<ISchematicDataSource> CurrentDataSource() { return Find(u"CURRENTDS"); }

  std::optional<AttributeKindDoubles> kinds_;
  ComPtr<ISchematicDiagramClass> network_;
  ComPtr<ISchematicElementClass> stations_, lines_;
  ComPtr<ISchematicDataSource> roads_, rails_;
};

using Names = std::vector<std::u16string>;

TEST_F(DataSourceUsageTest, StoredRowsOfElementsOrAssociationsMakeADataSourceUsed) {
  EXPECT_FALSE(IsUsed(roads_.Get()));
  EXPECT_FALSE(IsUsed(rails_.Get()));
  AddElementRow(stations_.Get(), Number(IdOf(roads_.Get())));
  // Rails only in an association row, not in any element row.
  const LONG line = AddElementRow(lines_.Get(), u"NULL");
  AddAssociationRow(lines_.Get(), line, Number(IdOf(rails_.Get())));
  EXPECT_TRUE(IsUsed(roads_.Get()));
  EXPECT_TRUE(IsUsed(rails_.Get()));
  EXPECT_FALSE(IsUsed(CurrentDataSource().Get()));
  AddElementRow(lines_.Get(), u"0");
  EXPECT_TRUE(IsUsed(CurrentDataSource().Get()));
}

// Cells the column holds in another form, or none, are no data-source ID.
TEST_F(DataSourceUsageTest, CellsThatAreNoIntegerNeverCount) {
  const LONG id = IdOf(roads_.Get());
  for (const std::u16string& cell :
       std::vector<std::u16string>{u"NULL", u"'" + Number(id) + u"a'", Number(id) + u".5"}) {
    AddElementRow(stations_.Get(), cell, NewDiagram(u"D" + Number(id) + cell.substr(0, 1)));
  }
  EXPECT_FALSE(IsUsed(roads_.Get()));
  EXPECT_TRUE(Diagrams(roads_.Get()).empty());
  EXPECT_EQ(Unused(), (Names{u"Roads", u"Rails"}));  // in the registry's order
}

TEST_F(DataSourceUsageTest, ADiagramReachedSeveralWaysIsListedOnce) {
  const std::u16string roads = Number(IdOf(roads_.Get()));
  const auto both = NewDiagram(u"Both");
  const auto lines = NewDiagram(u"LinesOnly");
  NewDiagram(u"Other");
  AddElementRow(stations_.Get(), roads, both);
  AddElementRow(stations_.Get(), roads, both);
  // Through element rows of a second class and through association rows.
  const LONG line = AddElementRow(lines_.Get(), roads, both);
  AddAssociationRow(lines_.Get(), line, roads);
  const LONG other = AddElementRow(lines_.Get(), u"NULL", lines);
  AddAssociationRow(lines_.Get(), other, roads);
  EXPECT_EQ(Diagrams(roads_.Get()), (Names{u"Both", u"LinesOnly"}));
  EXPECT_TRUE(Diagrams(rails_.Get()).empty());
}

// A diagram met again after another one, through the association rows of a
// later class, is still listed once.
TEST_F(DataSourceUsageTest, ADiagramMetAgainAfterAnotherIsListedOnce) {
  const std::u16string roads = Number(IdOf(roads_.Get()));
  const auto first = NewDiagram(u"First");
  const auto second = NewDiagram(u"Second");
  AddElementRow(stations_.Get(), roads, first);
  AddElementRow(lines_.Get(), roads, second);
  const LONG line = AddElementRow(lines_.Get(), u"NULL", first);
  AddAssociationRow(lines_.Get(), line, roads);
  EXPECT_EQ(Diagrams(roads_.Get()), (Names{u"First", u"Second"}));
}

// The error object that stood before a search stands after it when it
// succeeded; a search that fails leaves its own.
TEST_F(DataSourceUsageTest, ASuccessfulSearchPutsTheErrorObjectBeforeItBack) {
  ComPtr<ICreateErrorInfo> made;
  ASSERT_EQ(CreateErrorInfo(made.Put()), S_OK);
  ComPtr<IErrorInfo> before = made.As<IErrorInfo>();
  SetErrorInfo(0, before.Get());
  EXPECT_FALSE(IsUsed(roads_.Get()));
  ComPtr<IErrorInfo> after;
  GetErrorInfo(0, after.Put());
  EXPECT_EQ(after.Get(), before.Get());
  // The association table of a class is gone from the file.
  Execute(u"DROP TABLE " + AssociationTable(lines_.Get()));
  SetErrorInfo(0, before.Get());
  VARIANT_BOOL used = VARIANT_TRUE;
  EXPECT_TRUE(FAILED(As<ISchematicDataSourceDesign>(roads_.Get())->IsUsed(&used)));
  EXPECT_EQ(used, VARIANT_FALSE);
  GetErrorInfo(0, after.Put());
  EXPECT_NE(after.Get(), before.Get());
  EXPECT_TRUE(after);
}

TEST_F(DataSourceUsageTest, AnswersForADeletedDataSource) {
  AddElementRow(stations_.Get(), Number(IdOf(roads_.Get())), NewDiagram(u"Kept"));
  ASSERT_EQ(roads_->Delete(), S_OK);
  BString name;
  EXPECT_EQ(roads_->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_TRUE(IsUsed(roads_.Get()));
  EXPECT_FALSE(IsUnreferenced(roads_.Get()));
  EXPECT_EQ(Diagrams(roads_.Get()), (Names{u"Kept"}));
}

TEST_F(DataSourceUsageTest, ReferencesByClassesAndTheirQueryAttributes) {
  EXPECT_FALSE(IsUnreferenced(CurrentDataSource().Get()));
  EXPECT_TRUE(IsUnreferenced(roads_.Get()));
  ComPtr<ISchematicDataSource> pending =
      Create(u"Pending", NewProvider(CLSID_ProviderDouble).Get());
  EXPECT_TRUE(IsUnreferenced(pending.Get()));
  EXPECT_TRUE(Diagrams(pending.Get()).empty());
  // A query attribute of an element class names Roads.
  ComPtr<ISchematicAttribute> attribute;
  ASSERT_EQ(
      stations_->CreateSchematicAttribute(
          BString(u"Count").Get(), KindUid(CLSID_SchematicAttributeQuery).Get(), attribute.Put()),
      S_OK);
  ASSERT_EQ(As<ISchematicAttributeQuery>(attribute.Get())->putref_DataSource(roads_.Get()), S_OK);
  EXPECT_FALSE(IsUnreferenced(roads_.Get()));
  // The template's query data source names Pending.
  ASSERT_EQ(network_->putref_QueryDataSource(pending.Get()), S_OK);
  EXPECT_FALSE(IsUnreferenced(pending.Get()));
  EXPECT_EQ(Unused(), (Names{u"Rails"}));
  // A stored row is a reference too.
  AddElementRow(lines_.Get(), Number(IdOf(rails_.Get())));
  EXPECT_FALSE(IsUnreferenced(rails_.Get()));
}

TEST_F(DataSourceUsageTest, AClassWhoseQueryDataSourceWasDeletedNamesNoneAnyMore) {
  ASSERT_EQ(lines_->putref_QueryDataSource(rails_.Get()), S_OK);
  EXPECT_EQ(Unused(), (Names{u"Roads"}));
  ASSERT_EQ(rails_->Delete(), S_OK);
  EXPECT_EQ(Unused(), (Names{u"Roads"}));
  EXPECT_TRUE(IsUnreferenced(rails_.Get()));
}

// A stale ID in a row (no data source has it) before the last used data
// source's ID must not end the search early.
TEST_F(DataSourceUsageTest, AStaleIdBeforeTheLastUsedOneDoesNotStopTheSearch) {
  AddElementRow(stations_.Get(), u"999");
  AddElementRow(stations_.Get(), Number(IdOf(roads_.Get())));
  AddElementRow(lines_.Get(), Number(IdOf(rails_.Get())));
  EXPECT_TRUE(Unused().empty());
}

// Once every registered data source is accounted for, no further stored
// table is searched: a table gone from the file would make a search fail.
struct AccountedForCase {
  const char* name;
  bool rowOfRoads;  // Roads is used by a stored row of Stations, not by a class
};

void PrintTo(const AccountedForCase& c, std::ostream* os) {
  *os << c.name;
}

class AccountedForTest : public DataSourceUsageTest,
                         public ::testing::WithParamInterface<AccountedForCase> {};

TEST_P(AccountedForTest, NoTableIsSearchedOnceEveryDataSourceIsAccountedFor) {
  ASSERT_EQ(lines_->putref_QueryDataSource(rails_.Get()), S_OK);
  if (GetParam().rowOfRoads) {
    AddElementRow(stations_.Get(), Number(IdOf(roads_.Get())));
  } else {
    ASSERT_EQ(stations_->putref_QueryDataSource(roads_.Get()), S_OK);
    Execute(u"DROP TABLE " + ElementTable(stations_.Get()));
    Execute(u"DROP TABLE " + AssociationTable(stations_.Get()));
  }
  Execute(u"DROP TABLE " + ElementTable(lines_.Get()));
  Execute(u"DROP TABLE " + AssociationTable(lines_.Get()));
  ComPtr<CancelTrackerDouble> tracker = CancelTrackerDouble::Make();
  EXPECT_TRUE(Unused(tracker.Get()).empty());
  // Progress is shown only when stored rows are read.
  EXPECT_EQ(tracker->Progressor()->recorder.calls.empty(), !GetParam().rowOfRoads);
}

INSTANTIATE_TEST_SUITE_P(Cases, AccountedForTest,
                         ::testing::Values(AccountedForCase{"NamedByTheClasses", false},
                                           AccountedForCase{"FoundInARow", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataSourceUsageTest, AFreshSessionFindsTheSame) {
  AddElementRow(stations_.Get(), Number(IdOf(roads_.Get())));
  ComPtr<ISchematicDataSource> pending =
      Create(u"Pending", NewProvider(CLSID_ProviderDouble).Get());
  EXPECT_EQ(Unused(), (Names{u"Pending", u"Rails"}));
  network_ = nullptr;
  stations_ = lines_ = nullptr;
  roads_ = rails_ = nullptr;
  pending = nullptr;
  Reopen();
  EXPECT_EQ(Unused(), (Names{u"Rails"}));
}

TEST_F(DataSourceUsageTest, ProgressShowsTwoStepsPerStoredClassAndCancelStops) {
  AddElementRow(stations_.Get(), Number(IdOf(roads_.Get())));
  ComPtr<CancelTrackerDouble> tracker = CancelTrackerDouble::Make();
  EXPECT_EQ(Unused(tracker.Get()), (Names{u"Rails"}));
  const std::vector<std::string> expected = {
      "put_Message(Search for datasources used by diagrams...)",
      "put_MinRange(0)",
      "put_StepValue(1)",
      "put_Position(0)",
      "put_MaxRange(4)",
      "Show",
      "Step",
      "Step",
      "Step",
      "Step"};
  EXPECT_EQ(tracker->Progressor()->recorder.calls, expected);
  // A tracker and a progressor whose calls fail: their results are not looked at.
  tracker = CancelTrackerDouble::Make();
  tracker->recorder.Fail("Continue", E_FAIL);
  for (const char* call : {"put_Message", "put_MaxRange", "Show", "Step"})
    tracker->Progressor()->recorder.Fail(call, E_FAIL);
  EXPECT_EQ(Unused(tracker.Get()), (Names{u"Rails"}));
  // Cancelled after the class walk: nothing is reported.
  tracker = CancelTrackerDouble::Make();
  tracker->stopAt = 1;
  EXPECT_TRUE(Unused(tracker.Get(), E_ABORT).empty());
  // And while stored rows are read.
  tracker = CancelTrackerDouble::Make();
  tracker->stopAt = 2;
  EXPECT_TRUE(Unused(tracker.Get(), E_ABORT).empty());
}

}  // namespace
}  // namespace orvo::testing
