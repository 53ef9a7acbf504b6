// The legacy text model of a dataset of an older release, imported when a new
// session opens the dataset: the templates and element classes its rows give
// take their older definitions from the model.
#include <gtest/gtest.h>

#include <optional>

#include "classes/own_attributes.h"
#include "classes/query_test_support.h"
#include "dataset/legacy_model.h"
#include "dataset/stored_dataset_fixture.h"
#include "interfaces/element_types.h"
#include "interfaces/error_codes.h"
#include "support/classes/attribute_kind_doubles.h"
#include "support/storage/legacy_model_stream.h"

namespace orvo::testing {
namespace {

using Registry = SchematicDataset::Registry;
using Names = std::vector<std::u16string>;

// Puts legacy models into a stored dataset and checks what a new session makes of them. A test
// stores its templates and element classes first, rewrites the dataset's row with a model and
// reopens; EnsureLoaded runs the import, and its effect is read back through the public
// interfaces. Two tests also hand streams straight to ImportLegacyModelStream on the open dataset.
// The classes must be stored before the reopening, because a block naming a class that is not
// there is passed over without an error.
std::u16string NameOf(ISchematicObjectClass* objectClass) {
  BString name;
  if (objectClass) objectClass->get_Name(name.Put());
  return std::u16string(name.View());
}

// The getter is a pointer to member, so one helper serves templates and element classes. Unlike
// NameOf it takes no null class.
std::u16string TextOf(ISchematicObjectClass* objectClass,
                      HRESULT (ISchematicObjectClass::*getter)(BSTR*)) {
  BString text;
  (objectClass->*getter)(text.Put());
  return std::u16string(text.View());
}

class LegacyModelImportTest : public WithAttributeKindDoubles<StoredDatasetFixture> {
 protected:
  // The stored templates and element classes the models below name.
  void WriteClasses() {
    ComPtr<IStoredDiagramTable> overview =
        storage_test::CreateTemplateTable(Storage().Get(), u"Overview");
    ComPtr<IStoredDiagramTable> detail =
        storage_test::CreateTemplateTable(Storage().Get(), u"Detail");
    storage_test::CreateElementTable(Storage().Get(), u"Stations", orvoSchematicNodeType);
    storage_test::CreateElementTable(Storage().Get(), u"Substations", orvoSchematicNodeType);
    storage_test::CreateElementTable(Storage().Get(), u"Lines", orvoSchematicLinkType);
  }
  // Leaves the dataset as the older release would have, with `model` as its
  // legacy model, and opens it in a new session.
  void ReopenWithModel(std::u16string_view model) {
    const std::vector<BYTE> stream =
        storage_test::LegacyStream({{u"Readme", 0, storage_test::ByteContent("older release")},
                                    storage_test::ModelEntry(model)});
    storage_test::RewriteDatasetRow(host_.Get(), u"Network", 3, &stream);
    Reopen();
  }

  ComPtr<ISchematicDiagramClass> Template(std::u16string_view name) {
    return Child<ISchematicDiagramClass>(Registry::kDiagramClasses, name);
  }
  ComPtr<ISchematicElementClass> Class(std::u16string_view name) {
    return Child<ISchematicElementClass>(Registry::kElementClasses, name);
  }
  // A class without a parent gives the empty name, as NameOf accepts the null pointer left in
  // parent. The class asked about is dereferenced, so it must exist in the session.
  std::u16string ParentOf(ISchematicElementClass* elementClass) {
    ComPtr<ISchematicElementClass> parent;
    elementClass->get_Parent(parent.Put());
    return NameOf(parent.Get());
  }
  std::u16string ParentOf(ISchematicDiagramClass* diagramClass) {
    ComPtr<ISchematicDiagramClass> parent;
    diagramClass->get_ParentSchematicDiagramClass(parent.Put());
    return NameOf(parent.Get());
  }
};

TEST_F(LegacyModelImportTest, GivesTheClassesOfANewSessionTheirOlderDefinitions) {
  WriteClasses();
  // Taken before the reopening because the name becomes part of the model's text. Detail's query
  // has to read exactly this table to count as reading its own.
  const std::u16string detailTable = TableName(u"SCH%dD_Detail");
  // A block gives the class, a number, the parent or NULL, the query and the field IDs, each on
  // its line, and then its sections. A query line is data source, two colons, SQL and, after #, a
  // parameter. The first block ends its lines in CRLF, the others in LF, and detail finds Detail
  // despite its case. Cables has no stored class and is passed over. Nothing after END is read:
  // the cut block there would fail the import.
  ReopenWithModel(
      u"// The model of the network\r\n"
      u"DOCUMENT_TYPE\r\n{\r\nOverview\r\n1\r\nNULL\r\n"
      u"CURRENTDS::SELECT NAME FROM Feeders WHERE KIND = ?#KPW_DocumentType\r\nNAME\r\n"
      u"ATTRIBUTE\r\n{\r\nAttributeConstant#Scale#10\r\n}\r\n}\r\n"
      u"DOCUMENT_TYPE\n{\ndetail\n2\nOverview\n"
      u"CURRENTDS::SELECT NAME FROM " +
      detailTable +
      u" \\\n WHERE NAME = ?#KPW_DocumentName\n"
      u"NAME\n}\n"
      u"GRAPHIC_TYPE\n{\nStations\n3\nNULL\n"
      u"CURRENTDS::SELECT * FROM Stations WHERE FEEDER = ?#KPW_DocumentName:\nOBJECTID\n"
      u"ATTRIBUTE\n{\nAttributeField#Owner#OWNER\nAttributeField#Kind#KIND\n"
      u"AttributeConstant#Margin#5\nAttributeField#Label#LABEL\n}\n"
      u"PROPERTY\n{\nOwner label#Label\nno attribute\n}\n"
      u"USERDATA\n{\nFOID#Owner\nFLAG_ROOT#Kind\nflag_end#Margin\nCM#Margin\nPEN#Nobody\n}\n}\n"
      u"GRAPHIC_TYPE\n{\nSubstations\n4\nStations\nCURRENTDS::SELECT * FROM Substations\nNULL\n"
      u"ATTRIBUTE\n{\nAttributeField#Voltage#VOLTAGE\n}\n"
      u"USERDATA\n{\nFDSN#Voltage\n}\n}\n"
      u"GRAPHIC_TYPE\n{\nLines\n5\nNULL\nUnknown::SELECT * FROM Lines\nNULL\n}\n"
      u"GRAPHIC_TYPE\n{\nCables\n6\nNULL\nCURRENTDS::SELECT 1\nID\n}\n"
      u"SOMETHING ELSE\n"
      u"END\n"
      u"GRAPHIC_TYPE\n{\nLines\n");
  EXPECT_EQ(Object().EnsureLoaded(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());

  ComPtr<ISchematicDiagramClass> overview = Template(u"Overview");
  ComPtr<ISchematicDiagramClass> detail = Template(u"Detail");
  ASSERT_TRUE(overview && detail);
  EXPECT_EQ(ParentOf(overview.Get()), u"");
  EXPECT_EQ(ParentOf(detail.Get()), u"Overview");
  EXPECT_EQ(TextOf(overview.Get(), &ISchematicObjectClass::get_QuerySQLRequest),
            u"SELECT NAME FROM Feeders WHERE KIND = ?");
  EXPECT_EQ(ReadParameters(overview.Get()), (Parameters{{u"SCH_DiagramTemplateName", true}}));
  EXPECT_EQ(ReadFieldIds(overview.Get()), (std::vector<std::u16string>{u"NAME"}));
  ComPtr<ISchematicDataSource> dataSource;
  overview->get_QueryDataSource(dataSource.Put());
  EXPECT_TRUE(IsSameObject(dataSource.Get(), Find(u"CURRENTDS").Get()));
  EXPECT_EQ(OwnAttributeNames(overview.Get()), Names{u"Scale"});
  // A backslash at the end of a line joins the next line to it. The model has a space before the
  // backslash and another before WHERE, and the joined query keeps just one.
  EXPECT_EQ(TextOf(detail.Get(), &ISchematicObjectClass::get_QuerySQLRequest),
            u"SELECT NAME FROM " + detailTable + u" WHERE NAME = ?");
  // A template whose query reads another table loads its diagrams always and
  // is evaluated on every event.
  LONG mode = -1;
  VARIANT_BOOL alwaysLoad = VARIANT_FALSE;
  overview->get_QueryEvaluationMode(&mode);
  overview->get_AlwaysLoadDiagrams(&alwaysLoad);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(alwaysLoad, VARIANT_TRUE);
  // mode and alwaysLoad still hold 2 and VARIANT_TRUE from Overview, so the values expected here
  // show that the getters wrote them. Detail reads its own table and gets neither setting.
  detail->get_QueryEvaluationMode(&mode);
  detail->get_AlwaysLoadDiagrams(&alwaysLoad);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(alwaysLoad, VARIANT_FALSE);

  ComPtr<ISchematicElementClass> stations = Class(u"Stations");
  ComPtr<ISchematicElementClass> substations = Class(u"Substations");
  ComPtr<ISchematicElementClass> lines = Class(u"Lines");
  ASSERT_TRUE(stations && substations && lines);
  EXPECT_EQ(ParentOf(stations.Get()), u"");
  EXPECT_EQ(ParentOf(substations.Get()), u"Stations");
  EXPECT_EQ(ParentOf(lines.Get()), u"");
  // The colon at the end of KPW_DocumentName: makes the parameter's flag false; Overview's
  // KPW_DocumentType, written without one, has true.
  EXPECT_EQ(ReadParameters(stations.Get()), (Parameters{{u"SCH_DiagramName", false}}));
  EXPECT_EQ(ReadFieldIds(stations.Get()), (std::vector<std::u16string>{u"OBJECTID"}));
  // The roles are the attributes' names once the import ended.
  EXPECT_EQ(OwnAttributeNames(stations.Get()),
            (Names{u"FOID", u"RootFlag", u"ContainerMargin", u"Label", u"ContainerMarginUnit"}));
  // USERDATA turned Owner into FOID, Kind into RootFlag and Margin into ContainerMargin;
  // ContainerMarginUnit is there although the model does not list it. Label has no role and keeps
  // its name. PEN#Nobody names an attribute that does not exist and has no effect.
  EXPECT_EQ(AttributeModes(stations.Get(), u"Label"), (std::pair<LONG, LONG>{1, 2}));
  EXPECT_EQ(AttributeModes(stations.Get(), u"FOID"), (std::pair<LONG, LONG>{1, 2}));
  EXPECT_EQ(AttributeModes(stations.Get(), u"ContainerMargin").second, 2);
  EXPECT_EQ(OwnAttributeNames(substations.Get()), Names{u"FDSN"});
  EXPECT_EQ(TextOf(lines.Get(), &ISchematicObjectClass::get_QuerySQLRequest),
            u"SELECT * FROM Lines");
  // The dataset has no data source called Unknown: the SQL is kept, the data source stays null and
  // the import still succeeds.
  lines->get_QueryDataSource(dataSource.Put());
  EXPECT_FALSE(dataSource);
  // So is an element class whose query does not read its element table.
  lines->get_QueryEvaluationMode(&mode);
  EXPECT_EQ(mode, 2);

  // The changes mark the schema, design mode is what it was, and a dataset of
  // an older release saves nothing.
  VARIANT_BOOL flag = VARIANT_FALSE;
  dataset_->get_SchemaModified(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
  dataset_->get_DesignMode(&flag);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(dataset_->SaveSchema(0, VARIANT_FALSE), SCH_E_READ_ONLY);
}

struct BadModel {
  const char* what;
  std::u16string model;
  bool fails;  // else it ends with S_OK
};
// googletest finds this through the namespace of BadModel, so the two must stay together;
// otherwise a failing case is printed as raw bytes instead of its label.
void PrintTo(const BadModel& c, std::ostream* os) {
  *os << c.what;
}

class BadLegacyModelTest : public LegacyModelImportTest,
                           public ::testing::WithParamInterface<BadModel> {};

// Two imports run on one dataset, the bad model through EnsureLoaded and a sound one through a
// direct call. No bad model gives Lines a parent, so the parent Stations at the end can come only
// from the second import.
TEST_P(BadLegacyModelTest, EndsWithTheImportsResultAndLeavesTheDatasetUsable) {
  WriteClasses();
  ReopenWithModel(GetParam().model);
  const HRESULT loaded = Object().EnsureLoaded();
  EXPECT_EQ(FAILED(loaded), GetParam().fails) << std::hex << loaded;
  // The classes are there, and take what a sound model gives them.
  ComPtr<ISchematicElementClass> lines = Class(u"Lines");
  ASSERT_TRUE(lines);
  ComPtr<IMemoryBlobStream> blob = storage_test::Blob(storage_test::LegacyStream(
      {storage_test::ModelEntry(u"GRAPHIC_TYPE\n{\nLines\n1\nStations\nq\nf\n}\nEND")}));
  EXPECT_EQ(ImportLegacyModelStream(Object(), As<IStream>(blob.Get()).Get()), S_OK);
  EXPECT_EQ(ParentOf(lines.Get()), u"Stations");
}

// The import fails when the text stops before END or inside a block, or when an attribute line is
// too short. Unknown lines are passed over, which is what happens to the whole block of
// graphic_type. AttributeField#A has two pieces and fails, while five pieces do not, nor do
// PROPERTY and USERDATA lines with one or three.
INSTANTIATE_TEST_SUITE_P(
    Models, BadLegacyModelTest,
    ::testing::Values(
        BadModel{"no END", u"GRAPHIC_TYPE\n{\nLines\n1\nNULL\nq\nf\n}\n", true},
        BadModel{"a section never closed",
                 u"GRAPHIC_TYPE\n{\nLines\n1\nNULL\nq\nf\nATTRIBUTE\n{\n"
                 u"AttributeField#A#A\nEND\n",
                 true},
        BadModel{"a block cut before its query", u"GRAPHIC_TYPE\n{\nLines\n1\n", true},
        BadModel{"keywords of another case at the outer level",
                 u"graphic_type\n{\nLines\n1\nNULL\nq\nf\n}\nEND\n", false},
        BadModel{"an unknown section keyword is the block's closing line",
                 u"GRAPHIC_TYPE\n{\nLines\n1\nNULL\nq\nf\nSECTION\n{\nx\n}\n}\nEND\n", false},
        BadModel{"a block of a class that does not exist",
                 u"DOCUMENT_TYPE\n{\nNowhere\n1\nNULL\nq\nf\n}\nEND\n", false},
        BadModel{"items with too few or too many pieces",
                 u"GRAPHIC_TYPE\n{\nLines\n1\nNULL\nq\nf\nATTRIBUTE\n{\n"
                 u"AttributeField#A#A#B#C\n}\nPROPERTY\n{\nx\nx#A#B\n}\n"
                 u"USERDATA\n{\nFOID\nFCN#A#B\nCM#\n}\n}\nEND\n",
                 false},
        BadModel{"an attribute line of too few pieces",
                 u"GRAPHIC_TYPE\n{\nLines\n1\nNULL\nq\nf\nATTRIBUTE\n{\n"
                 u"AttributeField#A\n}\n}\nEND\n",
                 true}));

// Blocks apply in their order, and a parent that would close a loop is refused without failing the
// import. Stations gets Substations, so Substations, asking for Stations, stays without; Lines
// asking for itself is the shortest loop. Overview comes twice: first with an element class as
// parent, then with Detail, whose parent is already Overview.
TEST_F(LegacyModelImportTest, ParentsThatWouldLoopLeaveTheSecondClassWithout) {
  WriteClasses();
  ReopenWithModel(
      u"GRAPHIC_TYPE\n{\nStations\n1\nSubstations\nCURRENTDS::SELECT 1\nID\n}\n"
      u"GRAPHIC_TYPE\n{\nSubstations\n2\nStations\nCURRENTDS::SELECT 2\nID\n}\n"
      u"GRAPHIC_TYPE\n{\nLines\n3\nLines\nCURRENTDS::SELECT 3\nID\n}\n"
      u"DOCUMENT_TYPE\n{\nOverview\n4\nStations\nCURRENTDS::SELECT 4\nID\n}\n"
      u"DOCUMENT_TYPE\n{\nDetail\n5\nOverview\nCURRENTDS::SELECT 5\nID\n}\n"
      u"DOCUMENT_TYPE\n{\nOverview\n6\nDetail\nCURRENTDS::SELECT 6\nID\n}\nEND\n");
  EXPECT_EQ(Object().EnsureLoaded(), S_OK);
  EXPECT_EQ(ParentOf(Class(u"Stations").Get()), u"Substations");
  EXPECT_EQ(ParentOf(Class(u"Substations").Get()), u"");
  EXPECT_EQ(ParentOf(Class(u"Lines").Get()), u"");
  // A parent of the other kind is not found; templates refuse a loop as
  // element classes do.
  EXPECT_EQ(ParentOf(Template(u"Detail").Get()), u"Overview");
  EXPECT_EQ(ParentOf(Template(u"Overview").Get()), u"");
}

// The line of Piece fails although it has its three pieces. The import keeps the failure as its
// result and goes on, both within the section, where Owner is still added, and with the block of
// Lines, whose rename to FOID takes place because END is reached.
TEST_F(LegacyModelImportTest, AFailingBlockIsTheResultAndTheOthersAreImported) {
  WriteClasses();
  ReopenWithModel(
      u"GRAPHIC_TYPE\n{\nStations\n1\nNULL\nCURRENTDS::SELECT 1\nID\n"
      u"ATTRIBUTE\n{\nAttributeStatic#Piece#x\nAttributeField#Owner#OWNER\n}\n}\n"
      u"GRAPHIC_TYPE\n{\nLines\n2\nNULL\nCURRENTDS::SELECT 2\nID\n"
      u"ATTRIBUTE\n{\nAttributeField#Kind#KIND\n}\nUSERDATA\n{\nFOID#Kind\n}\n}\nEND\n");
  EXPECT_EQ(Object().EnsureLoaded(), E_FAIL);
  EXPECT_EQ(OwnAttributeNames(Class(u"Stations").Get()), Names{u"Owner"});
  EXPECT_EQ(OwnAttributeNames(Class(u"Lines").Get()), Names{u"FOID"});
}

TEST_F(LegacyModelImportTest, AReadThatFailsEndsTheImportUnfinished) {
  WriteClasses();
  // One unit longer than kMaxLegacyLineLength. The line stands between a complete block and END,
  // so the reader meets it after that block has been imported.
  const std::u16string longLine(static_cast<size_t>(kMaxLegacyLineLength) + 1, u'x');
  ReopenWithModel(
      u"GRAPHIC_TYPE\n{\nLines\n2\nNULL\nCURRENTDS::SELECT 2\nID\n"
      u"ATTRIBUTE\n{\nAttributeField#Kind#KIND\n}\nUSERDATA\n{\nFOID#Kind\n}\n}\n" +
      longLine + u"\nEND\n");
  EXPECT_EQ(Object().EnsureLoaded(), E_FAIL);
  EXPECT_NE(LastErrorDescription().find(u"65536"), std::u16string::npos);
  // The block was imported, its renames wait for an end that did not come.
  ComPtr<ISchematicElementClass> lines = Class(u"Lines");
  EXPECT_EQ(OwnAttributeNames(lines.Get()), Names{u"Kind"});
  EXPECT_EQ(TextOf(lines.Get(), &ISchematicObjectClass::get_QuerySQLRequest), u"SELECT 2");
}

// A stream of no bytes in the row counts as no model, and the stored classes open as they are.
// Given directly to ImportLegacyModelStream, an empty stream fails, as size 0 in the next test
// shows.
TEST_F(LegacyModelImportTest, ADatasetWithoutModelOrOfTheCurrentReleaseImportsNothing) {
  WriteClasses();
  const std::vector<BYTE> empty;
  storage_test::RewriteDatasetRow(host_.Get(), u"Network", 3, &empty);
  Reopen();
  EXPECT_EQ(Object().EnsureLoaded(), S_OK);
  EXPECT_TRUE(Class(u"Stations"));
}

TEST_F(LegacyModelImportTest, AStreamCutAnywhereFailsAndLeavesTheDatasetUsable) {
  WriteClasses();
  // A model of END alone lets the session finish its own import, so the failures below belong to
  // the direct calls.
  ReopenWithModel(u"END\n");
  ASSERT_EQ(Object().EnsureLoaded(), S_OK);
  const std::vector<BYTE> whole = storage_test::LegacyStream(
      {{u"Readme", 0, storage_test::ByteContent("x")},
       storage_test::ModelEntry(
           u"GRAPHIC_TYPE\n{\nStations\n1\nLines\nCURRENTDS::SELECT 1#KPW_ObjectName\nID\n"
           u"ATTRIBUTE\n{\nAttributeField#Owner#OWNER\n}\nPROPERTY\n{\nx#Owner\n}\n"
           u"USERDATA\n{\nCM#Owner\n}\n}\nDOCUMENT_TYPE\n{\nOverview\n2\nNULL\nx::y\nz\n}"
           u"\nEND\n")});
  // Up to the line "END" whole; the model's zero unit is not needed.
  const size_t endRead = whole.size() - 2;
  // The last two bytes are the closing zero unit of UTF-16. The longest cut has whole.size() - 3
  // bytes and so still lacks one byte of the line break after END.
  for (size_t size = 0; size < endRead; ++size) {
    ComPtr<IMemoryBlobStream> blob =
        storage_test::Blob(std::vector<BYTE>(whole.begin(), whole.begin() + size));
    EXPECT_TRUE(FAILED(ImportLegacyModelStream(Object(), As<IStream>(blob.Get()).Get()))) << size;
  }
  ComPtr<IMemoryBlobStream> blob = storage_test::Blob(whole);
  // Some cuts fall after the Stations block, and a read that fails does not undo the blocks before
  // it. The whole stream must succeed on top of what they left.
  EXPECT_EQ(ImportLegacyModelStream(Object(), As<IStream>(blob.Get()).Get()), S_OK);
  EXPECT_EQ(ParentOf(Class(u"Stations").Get()), u"Lines");
}

}  // namespace
}  // namespace orvo::testing
