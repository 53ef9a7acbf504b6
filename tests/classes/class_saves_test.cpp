// The schema save of templates and element classes on the real storage side:
// what one session edits and saves, a new session on the file finds again;
// what the save creates and deletes, and what it leaves alone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>

#include "classes/query_test_support.h"
#include "classes/schematic_diagram_class.h"
#include "classes/schematic_element_class.h"
#include "components/standard_diagram_builder.h"
#include "dataset/dataset_helpers.h"
#include "classes/stored_class_fixture.h"
#include "host/carto/interfaces.h"
#include "host/geodatabase/uid.h"
#include "interfaces/class_ids.h"
#include "interfaces/element_types.h"
#include "interfaces/error_codes.h"
#include "support/classes/test_object_class.h"
#include "support/components/template_component_doubles.h"

namespace orvo::testing {
namespace {

using components_test::CLSID_AlgorithmDouble;
using components_test::TemplateComponentDoubles;

// Kept in the braced, upper-case form in which the UID gives its value back, because the loaded
// value is compared with it as text.
constexpr const char16_t* kRelationManager = u"{5A0C1E2B-7D4F-4E61-9B3A-2C8D7E6F1A05}";

// Every row of a table, every column as text (blobs in hex), in ID order.
std::string DumpTable(const std::u16string& path, const std::u16string& table) {
  // Reads over a connection of its own, so it sees what has been committed to the file and not
  // what the session still holds in memory.
  sqlite3* db = nullptr;
  std::string dump;
  if (sqlite3_open_v2(com::Utf16ToUtf8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    // SQLite can hand out a connection even when the open fails, so it is closed on this path too.
    // Closing a null one does nothing.
    sqlite3_close_v2(db);
    return "unreadable";
  }
  // A fixed order makes two dumps of unchanged rows equal as strings. The double quotes make the
  // name an identifier.
  const std::string sql = "SELECT * FROM \"" + com::Utf16ToUtf8(table) + "\" ORDER BY ID";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        // The type is asked before any value is fetched, since sqlite3_column_text may convert the
        // value. Taken as text, a blob would also end at its first zero byte, and changes after it
        // would go unseen.
        if (sqlite3_column_type(statement, column) == SQLITE_BLOB) {
          const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
          static const char kHex[] = "0123456789ABCDEF";
          for (int i = 0; i < sqlite3_column_bytes(statement, column); ++i) {
            // High half first: the byte 0x1F gives '1' from the shift and 'F' from the mask.
            dump += kHex[bytes[i] >> 4];
            dump += kHex[bytes[i] & 15];
          }
        } else if (const unsigned char* text = sqlite3_column_text(statement, column)) {
          dump += reinterpret_cast<const char*>(text);
        } else {
          // sqlite3_column_text returns null for an SQL NULL, so the dump tells it from an empty
          // string.
          dump += "NULL";
        }
        // Keeps neighbouring values apart: 12 and 3 give "12|3|", while 1 and 23 give "1|23|".
        dump += '|';
      }
      dump += '\n';
    }
  }
  // Runs after a failed prepare as well. The statement is null then, which sqlite3_finalize
  // accepts.
  sqlite3_finalize(statement);
  sqlite3_close_v2(db);
  return dump;
}

// The tests work on the dataset's classes and check the result from two sides: the rows and tables
// in the file, through Count, TableExists and DumpTable, and the classes that a new session loads
// after Reopen.
class ClassSavesTest : public StoredClassFixture {
 protected:
  void SetUp() override {
    StoredClassFixture::SetUp();
    // After the module is attached, whose attribute kinds these take the place of.
    kinds_.emplace();
  }
  // The order of SetUp turned round. The session closes while the test attribute kinds are still
  // registered, because its classes may hold attributes of those kinds; the kinds then go before
  // the base fixture takes down the rest.
  void TearDown() override {
    Close();
    kinds_.reset();
    StoredClassFixture::TearDown();
  }
  // Hands the result back unchecked, as some tests expect an error code and others look at the
  // stored rows alone. With force the save may also delete stored classes that still hold diagrams
  // or elements.
  HRESULT Save(bool force = false) {
    return dataset_->SaveSchema(0, force ? VARIANT_TRUE : VARIANT_FALSE);
  }
  bool TableExists(std::u16string_view name) {
    return storage_test::HostTableExists(host_.Get(), name);
  }
  // A stored diagram in the template's table, as the storage makes it.
  void AddStoredDiagram(ISchematicDiagramClass* diagramClass) {
    // The template must have been saved before, or there is no stored table to add to. A failing
    // ASSERT leaves this helper and not the test that called it.
    ComPtr<IStoredDiagramTable> table;
    ASSERT_EQ(As<ISchematicDiagramClassImpl>(diagramClass)->get_StoredDiagramTable(table.Put()),
              S_OK);
    ASSERT_TRUE(table);
    ComPtr<IStoredDiagram> diagram;
    ASSERT_EQ(As<IStoredDiagramCreation>(table.Get())
                  ->CreateStoredDiagram(BString(u"Kept").Get(), diagram.Put()),
              S_OK);
  }
  // Joins the three system tables that a class save writes: templates, element classes and the
  // entries that associate them. They come in a fixed order, so that two results can be compared
  // as plain strings.
  std::string Rows() {
    std::string rows;
    for (const OLECHAR* table :
         {kDiagramClassTableTemplate, kElementClassTableTemplate, kClassEntryTableTemplate}) {
      rows += DumpTable(path_, TableName(table));
    }
    return rows;
  }

  TemplateComponentDoubles components_;
  // Optional so that SetUp and TearDown decide when the kinds are registered. A plain member would
  // be made with the fixture, before the module is attached.
  std::optional<ScopedTestAttributeKinds> kinds_;
};

// Everything the schema writes of a template and an element class, edited in
// design mode and saved, comes back in a new session; a second save then
// changes nothing in the stored rows.
TEST_F(ClassSavesTest, WhatASessionSavedTheNextOneFinds) {
  // The test spans four sessions on one file. The first creates and saves, the second completes
  // two rows through the storage and SQL, the third edits one template and saves, and the last one
  // checks. In design mode the edits stay in memory until Save.
  DesignMode(true);
  ComPtr<ISchematicElementClass> stations = NewClass(u"Stations", orvoSchematicNodeType);
  ComPtr<ISchematicElementClass> substations = NewClass(u"Substations", orvoSchematicNodeType);
  ComPtr<ISchematicElementClass> lines = NewClass(u"Lines", orvoSchematicLinkType);
  ASSERT_TRUE(stations && substations && lines);
  ASSERT_EQ(substations->putref_Parent(stations.Get()), S_OK);
  ASSERT_EQ(stations->put_GeometryType(orvoGeometryPolygon), S_OK);
  ASSERT_EQ(stations->put_QuerySQLRequest(BString(u"SELECT NAME FROM Stations").Get()), S_OK);
  ASSERT_EQ(As<ISchematicElementClassImpl>(lines.Get())
                ->putref_BuilderProperties(
                    NewPropertySet({{u"STANDARDBUILDER", Variant(LONG{3})}}).Get()),
            S_OK);
  // Gives an object class ID without a data source object. The pair must read back as data source
  // 0 and object class 7.
  ASSERT_EQ(lines->putref_AssociatedDataSource(nullptr, 7), S_OK);
  ComPtr<ISchematicAttribute> attribute;
  ASSERT_EQ(stations->CreateSchematicAttribute(
                BString(u"Label").Get(),
                KindUid(CLSID_SchematicAttributeConstant).Get(), attribute.Put()),
            S_OK);

  ComPtr<ISchematicDiagramClass> overview = NewTemplate(u"Overview");
  ComPtr<ISchematicDiagramClass> detail = NewTemplate(u"Detail");
  ASSERT_TRUE(overview && detail);
  ASSERT_EQ(detail->putref_ParentSchematicDiagramClass(overview.Get()), S_OK);
  ASSERT_EQ(overview->put_QuerySQLRequest(BString(u"SELECT NAME FROM Areas").Get()), S_OK);
  for (ISchematicElementClass* used : {stations.Get(), lines.Get()}) {
    ASSERT_EQ(overview->AssociateSchematicElementClass(used), S_OK);
  }
  ASSERT_EQ(overview->putref_DefaultSchematicNodeClass(stations.Get()), S_OK);
  ASSERT_EQ(overview->put_AlwaysLoadDiagrams(VARIANT_TRUE), S_OK);
  ComPtr<ISchematicLayer> layer;
  ASSERT_EQ(CoCreateInstance(CLSID_SchematicLayerTemplate, nullptr, CLSCTX_INPROC_SERVER,
                             ISchematicLayer::iid, layer.PutVoid()),
            S_OK);
  // The layer will be a different object after the reload, so the name is what it is recognised
  // by.
  ASSERT_EQ(As<ILayer>(layer.Get())->put_Name(BString(u"Overview layers").Get()), S_OK);
  ASSERT_EQ(overview->putref_LayerTemplate(layer.Get()), S_OK);
  {
    // The settings the builder keeps for its template, as a row hands them over.
    ComPtr<ISchematicBuilder> builder;
    // The new template already has a builder, which is given settings here. The block drops this
    // reference again before the save.
    ASSERT_EQ(overview->get_SchematicBuilder(builder.Put()), S_OK);
    ASSERT_EQ(As<IDiagramBuilder>(builder.Get())
                  ->putref_PropertySet(NewPropertySet({{u"Reach", Variant(LONG{4})}}).Get()),
              S_OK);
  }
  ASSERT_EQ(Save(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  // Read after the save, because that is what gives the classes their IDs in design mode.
  const LONG stationsId = IdOf(stations.Get());
  const LONG overviewId = IdOf(overview.Get());
  EXPECT_GT(stationsId, 0);
  EXPECT_GT(overviewId, 0);
  stations = substations = lines = nullptr;
  overview = detail = nullptr;
  attribute = nullptr;
  layer = nullptr;

  // Another session adds what only rows give today (an algorithm with its
  // parameters, a relation manager), then edits and saves through the library.
  Reopen();
  {
    // Fetches the stored table by its ID from the storage, past the dataset's own template. What
    // is written here reaches the row but not the template already loaded, which is why the file
    // is reopened before the next edit.
    ComPtr<IStoredDiagramTable> table;
    ASSERT_EQ(As<ISchematicDBDiagramClassContainer>(Storage().Get())
                  ->GetStoredDiagramTable(overviewId, table.Put()),
              S_OK);
    ComPtr<IUID> algorithm;
    ASSERT_EQ(host::geodatabase::MakeUid(CLSID_AlgorithmDouble, &algorithm), S_OK);
    ASSERT_EQ(table->PutAlgorithm(algorithm.Get(), NewPropertySet().Get()), S_OK);
    ASSERT_EQ(As<IStoredAlgorithmParameters>(table.Get())
                  ->putref_AlgorithmParameters(
                      NewPropertySet({{u"Spacing", Variant(LONG{12})}}).Get()),
              S_OK);
  }
  Execute(u"UPDATE " + TableName(kElementClassTableTemplate) + u" SET RELATIONCLSID = '" +
          kRelationManager + u"' WHERE NAME = 'Lines'");
  Reopen();
  DesignMode(true);
  // The edit concerns Detail alone. The algorithm and its parameters on Overview, and the relation
  // manager on Lines, must come through this save as they were loaded; the checks of the last
  // session look for them.
  ASSERT_EQ(Template(u"Detail")->put_QuerySQLRequest(BString(u"SELECT NAME FROM Zones").Get()),
            S_OK);
  ASSERT_EQ(Save(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  Reopen();

  ComPtr<ISchematicElementClass> storedStations = Class(u"Stations");
  ASSERT_TRUE(storedStations);
  EXPECT_EQ(IdOf(storedStations.Get()), stationsId);
  LONG geometryType = 0;
  EXPECT_EQ(storedStations->get_GeometryType(&geometryType), S_OK);
  EXPECT_EQ(geometryType, orvoGeometryPolygon);
  ComPtr<IField> shape;
  EXPECT_EQ(storedStations->get_ShapeField(shape.Put()), S_OK);
  EXPECT_TRUE(shape);
  EXPECT_EQ(SqlOf(storedStations.Get()), u"SELECT NAME FROM Stations");
  ComPtr<ISchematicAttribute> label;
  EXPECT_EQ(As<ISchematicAttributeContainer>(storedStations.Get())
                ->GetSchematicAttribute(BString(u"Label").Get(), VARIANT_FALSE, label.Put()),
            S_OK);
  EXPECT_TRUE(label);
  ComPtr<ISchematicElementClass> parent;
  EXPECT_EQ(Class(u"Substations")->get_Parent(parent.Put()), S_OK);
  EXPECT_EQ(NameOf(parent.Get()), u"Stations");

  ComPtr<ISchematicElementClass> storedLines = Class(u"Lines");
  ASSERT_TRUE(storedLines);
  // The two IDs start at -3, which is neither of the expected values, so a getter that writes
  // nothing fails the checks.
  LONG elementType = 0, dataSourceId = -3, objectClassId = -3;
  EXPECT_EQ(storedLines->get_ElementType(&elementType), S_OK);
  EXPECT_EQ(elementType, orvoSchematicLinkType);
  EXPECT_EQ(storedLines->get_AssociatedDataSourceID(&dataSourceId), S_OK);
  EXPECT_EQ(storedLines->get_AssociatedObjectClassID(&objectClassId), S_OK);
  EXPECT_EQ(dataSourceId, 0);
  EXPECT_EQ(objectClassId, 7);
  ComPtr<IPropertySet> builderProperties;
  EXPECT_EQ(As<ISchematicElementClassImpl>(storedLines.Get())
                ->get_BuilderProperties(builderProperties.Put()),
            S_OK);
  ASSERT_TRUE(builderProperties);
  EXPECT_EQ(KeyOf(builderProperties.Get(), u"STANDARDBUILDER").Get().lVal, 3);
  ComPtr<IUID> relationManager;
  EXPECT_EQ(storedLines->get_RelationManagerCLSID(relationManager.Put()), S_OK);
  ASSERT_TRUE(relationManager);
  Variant relationText;
  relationManager->get_Value(relationText.Put());
  ASSERT_EQ(relationText.Type(), VT_BSTR);
  EXPECT_EQ(TextOf(relationText.Get().bstrVal), kRelationManager);
  BString elementTable, associationTable;
  EXPECT_EQ(As<ISchematicElementClassImpl>(storedLines.Get())->get_ElementTableName(elementTable.Put()),
            S_OK);
  EXPECT_EQ(As<ISchematicElementClassImpl>(storedLines.Get())
                ->get_AssociationTableName(associationTable.Put()),
            S_OK);
  // The class gives its table names as text; that alone would not show that the save made the
  // tables, so the host is asked for each.
  EXPECT_TRUE(TableExists(elementTable.View()));
  EXPECT_TRUE(TableExists(associationTable.View()));

  ComPtr<ISchematicDiagramClass> storedOverview = Template(u"Overview");
  ASSERT_TRUE(storedOverview);
  EXPECT_EQ(IdOf(storedOverview.Get()), overviewId);
  EXPECT_EQ(SqlOf(storedOverview.Get()), u"SELECT NAME FROM Areas");
  EXPECT_EQ(SqlOf(Template(u"Detail").Get()), u"SELECT NAME FROM Zones");
  ComPtr<ISchematicDiagramClass> parentTemplate;
  EXPECT_EQ(Template(u"Detail")->get_ParentSchematicDiagramClass(parentTemplate.Put()), S_OK);
  EXPECT_EQ(NameOf(parentTemplate.Get()), u"Overview");
  VARIANT_BOOL alwaysLoad = VARIANT_FALSE, associated = VARIANT_FALSE;
  EXPECT_EQ(storedOverview->get_AlwaysLoadDiagrams(&alwaysLoad), S_OK);
  EXPECT_EQ(alwaysLoad, VARIANT_TRUE);
  EXPECT_EQ(storedOverview->IsAssociated(storedLines.Get(), &associated), S_OK);
  EXPECT_EQ(associated, VARIANT_TRUE);
  ComPtr<ISchematicElementClass> defaultNode;
  EXPECT_EQ(storedOverview->get_DefaultSchematicNodeClass(defaultNode.Put()), S_OK);
  EXPECT_EQ(NameOf(defaultNode.Get()), u"Stations");
  ComPtr<ISchematicLayer> storedLayer;
  EXPECT_EQ(storedOverview->get_LayerTemplate(storedLayer.Put()), S_OK);
  ASSERT_TRUE(storedLayer);
  BString layerName;
  As<ILayer>(storedLayer.Get())->get_Name(layerName.Put());
  EXPECT_EQ(layerName.View(), u"Overview layers");
  ComPtr<ISchematicBuilder> builder;
  EXPECT_EQ(storedOverview->get_SchematicBuilder(builder.Put()), S_OK);
  auto* standardBuilder = dynamic_cast<components::StandardDiagramBuilder*>(builder.Get());
  ASSERT_TRUE(standardBuilder);
  // Checked before the lookup below, which reads the Reach value that the first session gave the
  // builder.
  ASSERT_TRUE(standardBuilder->Settings());
  EXPECT_EQ(KeyOf(standardBuilder->Settings(), u"Reach").Get().lVal, 4);
  ComPtr<ILayoutAlgorithm> algorithm;
  EXPECT_EQ(storedOverview->get_SchematicAlgorithm(algorithm.Put()), S_OK);
  EXPECT_TRUE(algorithm);
  ComPtr<IPropertySet> parameters;
  EXPECT_EQ(As<ISchematicDiagramClassImpl>(storedOverview.Get())
                ->get_AlgorithmParameters(parameters.Put()),
            S_OK);
  ASSERT_TRUE(parameters);
  EXPECT_EQ(KeyOf(parameters.Get(), u"Spacing").Get().lVal, 12);

  // No class has been edited in this session, so the save must leave each column as it is. Blobs
  // are part of the dump in hex, so writing the same settings in another byte order would show as
  // a difference too.
  const std::string before = Rows();
  EXPECT_EQ(Save(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  EXPECT_EQ(Rows(), before);
}

// Outside design mode a new class is saved at once: one element table, one
// association table, one row, and a new session finds it with the same ID.
TEST_F(ClassSavesTest, ANewClassIsStoredOnceOutsideDesignMode) {
  ComPtr<ISchematicElementClass> pipes = NewClass(u"Pipes", orvoSchematicLinkType);
  ASSERT_TRUE(pipes);
  const LONG id = IdOf(pipes.Get());
  EXPECT_GT(id, 0);
  EXPECT_EQ(Count(TableName(kElementClassTableTemplate)), 1);
  BString elementTable, associationTable;
  ASSERT_EQ(As<ISchematicElementClassImpl>(pipes.Get())->get_ElementTableName(elementTable.Put()),
            S_OK);
  ASSERT_EQ(
      As<ISchematicElementClassImpl>(pipes.Get())->get_AssociationTableName(associationTable.Put()),
      S_OK);
  EXPECT_TRUE(TableExists(elementTable.View()));
  EXPECT_TRUE(TableExists(associationTable.View()));
  // The element table and the association table both carry the class's name, so the pattern must
  // match exactly two. More would mean that the tables had been made twice.
  EXPECT_EQ(Count(u"sqlite_master", u"type = 'table' AND name LIKE '%Pipes%'"), 2);
  pipes = nullptr;
  Reopen();
  EXPECT_EQ(IdOf(Class(u"Pipes").Get()), id);
  // Loading the class must not store it again: the count is still one in the new session.
  EXPECT_EQ(Count(TableName(kElementClassTableTemplate)), 1);
}

// A renamed class keeps its stored object, which the save renames.
TEST_F(ClassSavesTest, ARenamedClassKeepsItsStoredObject) {
  ComPtr<ISchematicDiagramClass> overview = NewTemplate(u"Overview");
  ComPtr<ISchematicElementClass> pipes = NewClass(u"Pipes", orvoSchematicLinkType);
  const LONG templateId = IdOf(overview.Get());
  const LONG classId = IdOf(pipes.Get());
  // Outside design mode the rename is saved at once.
  ASSERT_EQ(overview->put_Name(BString(u"Summary").Get()), S_OK);
  ASSERT_EQ(pipes->put_Name(BString(u"Mains").Get()), S_OK);
  // The same ID shows that the stored row itself was renamed. Deleting it and making another would
  // have given the template a new one.
  EXPECT_EQ(IdOf(overview.Get()), templateId);
  overview = nullptr;
  pipes = nullptr;
  Reopen();
  EXPECT_FALSE(Template(u"Overview"));
  EXPECT_FALSE(Class(u"Pipes"));
  EXPECT_EQ(IdOf(Template(u"Summary").Get()), templateId);
  EXPECT_EQ(IdOf(Class(u"Mains").Get()), classId);
  // One row of each kind is left, so no row stayed behind under the old name.
  EXPECT_EQ(Count(TableName(kDiagramClassTableTemplate)), 1);
  EXPECT_EQ(Count(TableName(kElementClassTableTemplate)), 1);
}

// The source class a class stands for reaches its stored class whenever
// either of its two IDs changed, and a new session finds it.
TEST_F(ClassSavesTest, TheSourceClassIsStoredWhenEitherOfItsIdsChanges) {
  struct Step {
    const char* name;
    LONG objectClassId;
    LONG dataSourceId;
  };
  // The steps run in this order on one class. From 7 to 8 the object class ID changes while the
  // data source ID stays 0; going back to 0 also takes the data source ID to -2, the value for no
  // source.
  const Step steps[] = {
      {"both", 7, 0},
      {"the object class alone", 8, 0},
      {"none", 0, -2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    DesignMode(true);
    ComPtr<ISchematicElementClass> lines = Class(u"Lines");
    // The first round creates the class and the later ones find it stored, so these change a
    // stored class and do not make a new one.
    if (!lines) lines = NewClass(u"Lines", orvoSchematicLinkType);
    // The data source ID is not passed in. The class derives it from the missing source object and
    // the object class ID: 0 for 7 or 8, and -2 for 0.
    ASSERT_EQ(lines->putref_AssociatedDataSource(nullptr, step.objectClassId), S_OK);
    ASSERT_EQ(Save(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
    lines = nullptr;
    Reopen();
    lines = Class(u"Lines");
    ASSERT_TRUE(lines);
    LONG objectClassId = -3, dataSourceId = -3;
    EXPECT_EQ(lines->get_AssociatedObjectClassID(&objectClassId), S_OK);
    EXPECT_EQ(lines->get_AssociatedDataSourceID(&dataSourceId), S_OK);
    EXPECT_EQ(objectClassId, step.objectClassId);
    EXPECT_EQ(dataSourceId, step.dataSourceId);
  }
}

// A class renamed to the name of a stored row that failed to load: the
// storage refuses to rename its stored object, which keeps its old name and
// so looks like an orphan, yet it is still the class's and is kept.
TEST_F(ClassSavesTest, AStoredObjectThatCannotTakeItsClasssNewNameStaysItsClasss) {
  // Templates and element classes share one space of names.
  struct Case {
    // Selects the kind of class; the steps are the same for both. The damaged name belongs to the
    // row that is made unreadable, and is the one the good class is then renamed to.
    bool templates;
    const char16_t* name;
    const char16_t* damaged;
  };
  for (const Case& c : {Case{true, u"Overview", u"Damaged"}, Case{false, u"Pipes", u"Broken"}}) {
    SCOPED_TRACE(c.templates ? "template" : "element class");
    const std::u16string table =
        TableName(c.templates ? kDiagramClassTableTemplate : kElementClassTableTemplate);
    // Runs outside design mode, so the class is stored at once and its ID can be read from the
    // result.
    auto make = [&](std::u16string_view name) {
      ComPtr<ISchematicObjectClass> made;
      if (c.templates) {
        made.Assign(NewTemplate(name).Get());
      } else {
        made.Assign(NewClass(name, orvoSchematicLinkType).Get());
      }
      return made;
    };
    ComPtr<ISchematicObjectClass> renamed = make(c.name);
    const LONG renamedId = IdOf(renamed.Get());
    // The class is a temporary and its ID is all that is kept. The row is made unreadable next, so
    // the new session finds the name taken in the file but has no class for it.
    const LONG damagedId = IdOf(make(c.damaged).Get());
    renamed = nullptr;
    Execute(u"UPDATE " + table + u" SET BLOBS = x'0102' WHERE ID = " +
            com::Utf8ToUtf16(std::to_string(damagedId)));
    Reopen();
    if (c.templates) {
      renamed.Assign(Template(c.name).Get());
    } else {
      renamed.Assign(Class(c.name).Get());
    }
    ASSERT_TRUE(renamed);
    // Saved at once: the stored object cannot take the name the failed row holds.
    renamed->put_Name(BString(c.damaged).Get());
    // The class still points to its own stored object although the names now differ. The save must
    // go by the ID here: by name the object would look like one that no class has.
    EXPECT_EQ(IdOf(renamed.Get()), renamedId);
    EXPECT_EQ(Count(table, u"ID = " + com::Utf8ToUtf16(std::to_string(renamedId))), 1);
    EXPECT_EQ(Count(table, u"ID = " + com::Utf8ToUtf16(std::to_string(damagedId))), 1);
    // Two rows, the class's own and the damaged one: no third was made for the new name.
    EXPECT_EQ(Count(table), 2);
    // Its old name back, the saves that follow go through.
    EXPECT_EQ(renamed->put_Name(BString(c.name).Get()), S_OK);
  }
}

// A stored template no registered one has any more goes when it holds no
// diagram, or when the save is forced; a row that failed to load never goes.
TEST_F(ClassSavesTest, OrphansGoOnlyWhenTheSaveMayDeleteThem) {
  DesignMode(true);
  ComPtr<ISchematicDiagramClass> kept = NewTemplate(u"Kept");
  ComPtr<ISchematicDiagramClass> empty = NewTemplate(u"Empty");
  ComPtr<ISchematicDiagramClass> damaged = NewTemplate(u"Damaged");
  ComPtr<ISchematicElementClass> pipes = NewClass(u"Pipes", orvoSchematicLinkType);
  ASSERT_EQ(Save(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  // Kept is the one template with a diagram, so of the two that are deleted below Empty is the one
  // an unforced save may drop.
  AddStoredDiagram(kept.Get());
  const LONG damagedId = IdOf(damaged.Get());
  const LONG pipesId = IdOf(pipes.Get());
  kept = empty = damaged = nullptr;
  pipes = nullptr;
  // Damages one row of each kind. Neither class will be in the new session, so to the save both
  // look like stored classes that nobody has any more.
  Execute(u"UPDATE " + TableName(kDiagramClassTableTemplate) +
          u" SET BLOBS = x'0102' WHERE ID = " + com::Utf8ToUtf16(std::to_string(damagedId)));
  Execute(u"UPDATE " + TableName(kElementClassTableTemplate) +
          u" SET BLOBS = x'0102' WHERE ID = " + com::Utf8ToUtf16(std::to_string(pipesId)));
  Reopen();
  DesignMode(true);
  EXPECT_FALSE(Template(u"Damaged"));
  EXPECT_FALSE(Class(u"Pipes"));
  for (const char16_t* name : {u"Kept", u"Empty"}) {
    // Takes the template out of the dataset. In design mode its row stays until a save decides
    // about it.
    ASSERT_EQ(Template(name)->Delete(VARIANT_FALSE), S_OK);
  }
  auto storedTemplates = [&] { return Count(TableName(kDiagramClassTableTemplate)); };
  // Starts from three rows: Kept, Empty and Damaged. The unforced save leaves 2, Kept and Damaged;
  // the forced one leaves 1, Damaged; and a second forced save still leaves that one.
  struct Step {
    bool force;
    LONG templatesLeft;
  };
  // Unforced: the empty one goes; forced: the one with a diagram goes too.
  for (const Step& step : {Step{false, 2}, Step{true, 1}, Step{true, 1}}) {
    SCOPED_TRACE(step.force ? "forced" : "unforced");
    // The result of the save is not asserted; the rows that are left are what is checked.
    Save(step.force);
    EXPECT_EQ(storedTemplates(), step.templatesLeft);
    EXPECT_EQ(Count(TableName(kDiagramClassTableTemplate),
                    u"ID = " + com::Utf8ToUtf16(std::to_string(damagedId))),
              1);
    EXPECT_EQ(Count(TableName(kElementClassTableTemplate),
                    u"ID = " + com::Utf8ToUtf16(std::to_string(pipesId))),
              1);
  }
}

// Names the storage takes as they are, or not: each class gets its tables,
// under a name of its own, and a new session finds it under the name it has.
TEST_F(ClassSavesTest, EveryNameGetsTablesOfItsOwn) {
  // A variable of its own, because the array below holds just a pointer to its text. The other
  // names bring printf directives, both kinds of quotes, and inner and trailing blanks; Pipes is
  // the plain case.
  const std::u16string longName(200, u'a');
  const char16_t* names[] = {u"%s%n", u"it's \"quoted\"", u"two  words ", longName.c_str(),
                             u"Pipes"};
  std::vector<std::pair<std::u16string, LONG>> made;
  for (const char16_t* name : names) {
    SCOPED_TRACE(com::Utf16ToUtf8(name));
    // For each name the element class comes first and the template second. The vector thus has
    // element classes at even positions and templates at odd ones, which the check after the
    // reopen relies on with i % 2.
    for (bool templates : {false, true}) {
      ComPtr<ISchematicObjectClass> created;
      if (templates) {
        created.Assign(NewTemplate(name).Get());
      } else {
        created.Assign(NewClass(name, orvoSchematicLinkType).Get());
      }
      ASSERT_TRUE(created);
      EXPECT_GT(IdOf(created.Get()), 0);
      // Records the name the class has now and not the one asked for, since the two may differ:
      // both kinds draw on one space of names, and here each name is asked for twice.
      made.emplace_back(NameOf(created.Get()), IdOf(created.Get()));
      // The checks that follow are about the element and association tables, which templates do
      // not have.
      if (templates) continue;
      BString elements, associations;
      ComPtr<ISchematicElementClassImpl> impl = As<ISchematicElementClassImpl>(created.Get());
      ASSERT_EQ(impl->get_ElementTableName(elements.Put()), S_OK);
      ASSERT_EQ(impl->get_AssociationTableName(associations.Put()), S_OK);
      EXPECT_TRUE(TableExists(elements.View())) << com::Utf16ToUtf8(elements.View());
      EXPECT_TRUE(TableExists(associations.View())) << com::Utf16ToUtf8(associations.View());
    }
  }
  Reopen();
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(com::Utf16ToUtf8(made[i].first));
    const LONG found = i % 2 ? IdOf(Template(made[i].first).Get()) : IdOf(Class(made[i].first).Get());
    EXPECT_EQ(found, made[i].second);
  }
}

// A new class whose name is held by a stored row the dataset did not load, in
// the same case or another, gets a table under the name the storage proposes.
TEST_F(ClassSavesTest, ANameHeldByARowThatFailedGetsTheProposedTable) {
  struct Case {
    const char16_t* stored;
    const char16_t* again;
  };
  // The second case differs from the stored name in case alone and still collides. The new class
  // keeps its own spelling and gets the suffix, so MAINS becomes MAINS_1 and not Mains_1.
  for (const Case& c : {Case{u"Pipes", u"Pipes"}, Case{u"Mains", u"MAINS"}}) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.again));
    ComPtr<ISchematicElementClass> pipes = NewClass(c.stored, orvoSchematicLinkType);
    const LONG pipesId = IdOf(pipes.Get());
    pipes = nullptr;
    Execute(u"UPDATE " + TableName(kElementClassTableTemplate) +
            u" SET BLOBS = x'0102' WHERE ID = " + com::Utf8ToUtf16(std::to_string(pipesId)));
    Reopen();
    EXPECT_FALSE(Class(c.stored));
    // Counted relative to this point, since the rows of the first case are still in the file
    // during the second.
    const LONG before = Count(TableName(kElementClassTableTemplate));
    ComPtr<ISchematicElementClass> again = NewClass(c.again, orvoSchematicNodeType);
    ASSERT_TRUE(again);
    EXPECT_GT(IdOf(again.Get()), 0);
    // A new ID, and below one more row than before: the class did not take over the row that
    // failed.
    EXPECT_NE(IdOf(again.Get()), pipesId);
    EXPECT_EQ(Count(TableName(kElementClassTableTemplate)), before + 1);
    BString elementTable;
    // Read from the new class, so the table looked up is the one made under the proposed name, not
    // the table of the damaged row.
    ASSERT_EQ(As<ISchematicElementClassImpl>(again.Get())->get_ElementTableName(elementTable.Put()),
              S_OK);
    EXPECT_TRUE(TableExists(elementTable.View()));
    // The stored row of the name cannot be renamed to it: the class takes the
    // name its tables were made under.
    EXPECT_EQ(NameOf(again.Get()), std::u16string(c.again) + u"_1");
    // The row that failed is still there, untouched.
    EXPECT_EQ(Count(TableName(kElementClassTableTemplate),
                    u"ID = " + com::Utf8ToUtf16(std::to_string(pipesId)) + u" AND NAME = '" +
                        c.stored + u"'"),
              1);
    again = nullptr;
    Reopen();
  }
}

// A class whose element type is not its stored class's gets a table of its
// own layout; the old stored class goes when it is empty, or with a force,
// and else stays beside the new one.
TEST_F(ClassSavesTest, AnotherElementTypeGetsATableOfItsLayout) {
  struct Case {
    const char16_t* name;
    bool holdsAnElement;
    bool force;
    bool oldStays;
  };
  // Pipes is empty, so its old stored class goes without force. Mains holds an element and stays
  // beside the new one. Ducts holds one too, but the forced save removes it.
  const Case cases[] = {
      {u"Pipes", false, false, false},
      {u"Mains", true, false, true},
      {u"Ducts", true, true, false},
  };
  DesignMode(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name));
    ComPtr<ISchematicElementClass> link = NewClass(c.name, orvoSchematicLinkType);
    ASSERT_EQ(Save(), S_OK);
    const LONG linkId = IdOf(link.Get());
    if (c.holdsAnElement) {
      BString elements;
      ASSERT_EQ(As<ISchematicElementClassImpl>(link.Get())->get_ElementTableName(elements.Put()),
                S_OK);
      // Goes into the element table by SQL, without a diagram or an element object. One row is
      // enough for the stored class to count as holding something.
      Execute(u"INSERT INTO " + std::u16string(elements.View()) +
              u" (DIAGRAMCLASSID, DIAGRAMOBJECTID, SCHEMATICTID, ISINITIAL, ISDISPLAYED, SHAPE)"
              u" VALUES (1, 1, 'Kept', 0, 1, x'00')");
    }
    // In design mode this removes the class from the dataset while its stored class remains. The
    // next save then meets a node class whose name is held in storage by a link class.
    ASSERT_EQ(link->Delete(VARIANT_FALSE), S_OK);
    link = nullptr;
    ComPtr<ISchematicElementClass> node = NewClass(c.name, orvoSchematicNodeType);
    ASSERT_EQ(Save(c.force), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
    const std::u16string classes = TableName(kElementClassTableTemplate);
    // ID and type are checked together. A stored class turned into a node class in place would
    // keep the ID, and a count by ID alone could not tell.
    EXPECT_EQ(Count(classes, u"ID = " + com::Utf8ToUtf16(std::to_string(linkId)) +
                                 u" AND ELEMENTTYPE = " +
                                 com::Utf8ToUtf16(std::to_string(orvoSchematicLinkType))),
              c.oldStays ? 1 : 0);
    const LONG nodeId = IdOf(node.Get());
    EXPECT_GT(nodeId, 0);
    EXPECT_NE(nodeId, linkId);
    EXPECT_EQ(Count(classes, u"ID = " + com::Utf8ToUtf16(std::to_string(nodeId)) +
                                 u" AND ELEMENTTYPE = " +
                                 com::Utf8ToUtf16(std::to_string(orvoSchematicNodeType))),
              1);
    LONG geometryType = 0;
    // The new class has been given no geometry type, so this is the one that comes with the node
    // type.
    EXPECT_EQ(node->get_GeometryType(&geometryType), S_OK);
    EXPECT_EQ(geometryType, orvoGeometryPoint);
  }
}

// A class of the element type of its stored class but of another geometry
// type gets a table of its own shape: the old empty stored class goes.
TEST_F(ClassSavesTest, AnotherGeometryTypeGetsATableOfItsShape) {
  DesignMode(true);
  ComPtr<ISchematicElementClass> stations = NewClass(u"Stations", orvoSchematicNodeType);
  ASSERT_EQ(Save(), S_OK);
  const LONG pointId = IdOf(stations.Get());
  ASSERT_EQ(stations->Delete(VARIANT_FALSE), S_OK);
  // Again of the node type, so the element type fits the stored class left behind by the delete.
  // The polygon set before the save is the one thing that does not.
  stations = NewClass(u"Stations", orvoSchematicNodeType);
  ASSERT_EQ(stations->put_GeometryType(orvoGeometryPolygon), S_OK);
  ASSERT_EQ(Save(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  // The new ID shows that the stored class was replaced, and the count of one that the old, empty
  // one is gone.
  EXPECT_NE(IdOf(stations.Get()), pointId);
  EXPECT_EQ(Count(TableName(kElementClassTableTemplate)), 1);
  stations = nullptr;
  Reopen();
  stations = Class(u"Stations");
  ASSERT_TRUE(stations);
  LONG geometryType = 0;
  EXPECT_EQ(stations->get_GeometryType(&geometryType), S_OK);
  EXPECT_EQ(geometryType, orvoGeometryPolygon);
}

// A layer template whose stream is cut short, or names a sublayer class that
// is not known, fails its row; the other rows load and the save goes on
// without touching it.
TEST_F(ClassSavesTest, ALayerTemplateThatCannotBeReadFailsItsRowAlone) {
  // CLSID_FeatureLayer as its bytes are streamed, and another class's.
  const std::u16string featureLayer = u"51A663E6AD8AD011BEC700805F7C4268";
  // Both values have 32 hex digits, that is 16 bytes. Swapping one for the other leaves each
  // length and position in the stream as it was, so the class ID is all that is wrong.
  const std::u16string unknown = u"0123456789ABCDEF0123456789ABCDEF";
  struct Case {
    const char* name;
    // Takes the blob as hex digits and returns it in the same form, ready for an x'...' literal.
    std::function<std::u16string(const std::u16string&)> damage;
  };
  // The cut halves the number of digits and then clears the lowest bit, since a blob literal needs
  // whole pairs: 90 digits give 45, then 44, which is 22 bytes. The second function captures by
  // reference, as both class IDs outlive the table.
  const Case cases[] = {
      {"cut short", [](const std::u16string& hex) { return hex.substr(0, hex.size() / 2 & ~size_t{1}); }},
      {"unknown sublayer class",
       [&](const std::u16string& hex) {
         std::u16string damaged = hex;
         const size_t at = damaged.find(featureLayer);
         // If the class ID is not in the stream, the text comes back unchanged and the ASSERT_NE
         // below stops the test, so the case cannot pass without any damage done.
         if (at != std::u16string::npos) damaged.replace(at, featureLayer.size(), unknown);
         return damaged;
       }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string suffix = com::Utf8ToUtf16(std::to_string(++round));
    ComPtr<ISchematicDiagramClass> layered = NewTemplate(u"Layered" + suffix);
    ComPtr<ISchematicDiagramClass> plain = NewTemplate(u"Plain" + suffix);
    ComPtr<ISchematicLayer> layer;
    ASSERT_EQ(CoCreateInstance(CLSID_SchematicLayerTemplate, nullptr, CLSCTX_INPROC_SERVER,
                               ISchematicLayer::iid, layer.PutVoid()),
              S_OK);
    ComPtr<ILayer> sublayer;
    ASSERT_EQ(CoCreateInstance(CLSID_FeatureLayer, nullptr, CLSCTX_INPROC_SERVER, ILayer::iid,
                               sublayer.PutVoid()),
              S_OK);
    ASSERT_EQ(sublayer->put_Name(BString(u"Stations").Get()), S_OK);
    // Puts a feature layer into the template's layer so that its class ID is written to the
    // stream, where the second case looks for it.
    ASSERT_EQ(As<IGroupLayer>(layer.Get())->Add(sublayer.Get()), S_OK);
    ASSERT_EQ(layered->putref_LayerTemplate(layer.Get()), S_OK);
    const std::u16string id = com::Utf8ToUtf16(std::to_string(IdOf(layered.Get())));
    layered = plain = nullptr;
    const std::u16string row = TableName(kDiagramClassTableTemplate) + u" WHERE ID = " + id;
    // hex() turns the blob into text that can be edited and written back. It gives upper-case
    // digits, as the class ID searched for has.
    const Variant hex = SelectOne(u"SELECT hex(BLOBS) FROM " + row);
    ASSERT_EQ(hex.Type(), VT_BSTR);
    const std::u16string blob(TextOf(hex.Get().bstrVal));
    const std::u16string damaged = c.damage(blob);
    ASSERT_NE(damaged, blob);
    Execute(u"UPDATE " + TableName(kDiagramClassTableTemplate) + u" SET BLOBS = x'" + damaged +
            u"' WHERE ID = " + id);
    Reopen();
    EXPECT_FALSE(Template(u"Layered" + suffix));
    ComPtr<ISchematicDiagramClass> loaded = Template(u"Plain" + suffix);
    ASSERT_TRUE(loaded);
    // Outside design mode this edit is saved at once, so a full save runs while the damaged row
    // lies in the same table.
    ASSERT_EQ(loaded->put_QuerySQLRequest(BString(u"SELECT 1").Get()), S_OK);
    // The row must still hold the damaged bytes exactly: the save neither deletes it nor writes a
    // fresh layer over it.
    EXPECT_EQ(SelectOne(u"SELECT hex(BLOBS) FROM " + row).Get().bstrVal, damaged);
    loaded = nullptr;
  }
}

// Toward the host a template is its stored diagram table, with its own name;
// deleting and renaming it are the template's own.
TEST_F(ClassSavesTest, ATemplateStandsForItsStoredDiagramTable) {
  ComPtr<ISchematicDiagramClass> overview = NewTemplate(u"Overview");
  ComPtr<ISchematicDiagramClass> detail = NewTemplate(u"Detail");
  // The host's dataset interface comes from the template itself, so the calls below act on the
  // same object as the schematic ones.
  ComPtr<IDataset> facade = As<IDataset>(overview.Get());
  ASSERT_TRUE(facade);
  BString name;
  EXPECT_EQ(facade->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"Overview");
  ComPtr<IWorkspace> workspace;
  ASSERT_EQ(facade->get_Workspace(workspace.Put()), S_OK);
  BString path, expected;
  workspace->get_PathName(path.Put());
  host_->get_PathName(expected.Put());
  EXPECT_EQ(path.View(), expected.View());
  // Starts as true, so CanCopy has to write its false. That false is then the starting value for
  // CanRename, which has to write true.
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(facade->CanCopy(&can), S_OK);
  EXPECT_EQ(can, VARIANT_FALSE);
  EXPECT_EQ(facade->CanRename(&can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ComPtr<IDataset> copy;
  // Succeeds but hands out nothing, in line with the false that CanCopy gave.
  EXPECT_EQ(facade->Copy(BString(u"Copy").Get(), workspace.Get(), copy.Put()), S_OK);
  EXPECT_FALSE(copy);
  // Clashes with Detail although the case differs. The refused rename must leave the template
  // under its old name.
  EXPECT_EQ(facade->Rename(BString(u"DETAIL").Get()), SCH_E_DIAGRAMCLASS_EXISTS);
  EXPECT_EQ(NameOf(overview.Get()), u"Overview");
  // The references held here keep the object alive after the delete, so later calls reach a
  // deleted template and must fail with their own error codes.
  EXPECT_EQ(facade->Delete(), S_OK);
  EXPECT_EQ(facade->CanCopy(&can), SCH_E_OBJECT_DELETED);
  ComPtr<IName> fullName;
  EXPECT_EQ(facade->get_FullName(fullName.Put()), E_FAIL);
  // The row left is Detail's. Outside design mode the delete reached the storage without a
  // separate save.
  EXPECT_EQ(Count(TableName(kDiagramClassTableTemplate)), 1);
}

// Gives an empty string for a null reference, so a missing one shows up as a failed comparison and
// not as a crash.
std::u16string ReferenceName(ISpatialReference* reference) {
  BString name;
  if (reference) reference->get_Name(name.Put());
  return std::u16string(name.View());
}

// A template's spatial reference is its own until it is given one; the save
// stores it, and a new element class's shape field takes it from the first
// template that uses the class.
TEST_F(ClassSavesTest, ATemplatesSpatialReferenceReachesTheTablesOfItsClasses) {
  DesignMode(true);
  ComPtr<ISchematicDiagramClass> overview = NewTemplate(u"Overview");
  ComPtr<ISchematicElementClass> stations = NewClass(u"Stations", orvoSchematicNodeType);
  // Made before the first save, because that save creates the element table, and the shape field
  // takes its reference from a template that already uses the class.
  ASSERT_EQ(overview->AssociateSchematicElementClass(stations.Get()), S_OK);
  ComPtr<ISpatialReference> unknown;
  ASSERT_EQ(As<IGeoDataset>(overview.Get())->get_SpatialReference(unknown.Put()), S_OK);
  EXPECT_TRUE(As<IUnknownCoordinateSystem>(unknown.Get()));
  ComPtr<IAffineCoordinateSystem> grid;
  ASSERT_EQ(CoCreateInstance(CLSID_AffineCoordinateSystem, nullptr, CLSCTX_INPROC_SERVER,
                             IAffineCoordinateSystem::iid, grid.PutVoid()),
            S_OK);
  // The coefficients are not read back; the later checks recognise the reference by its name, Site
  // grid.
  const double identity[] = {1, 0, 0, 0, 1, 0};
  ASSERT_EQ(grid->Define(BString(u"Site grid").Get(), identity), S_OK);
  ComPtr<ISpatialReference> reference = As<ISpatialReference>(grid.Get());
  ASSERT_EQ(As<IGeoDatasetSchemaEdit>(overview.Get())->AlterSpatialReference(reference.Get()),
            S_OK);
  ComPtr<ISpatialReference> held;
  ASSERT_EQ(As<IGeoDataset>(overview.Get())->get_SpatialReference(held.Put()), S_OK);
  // The template holds an object of its own and not the one passed in; the name shows that its
  // content was taken over.
  EXPECT_NE(held.Get(), reference.Get());
  EXPECT_EQ(ReferenceName(held.Get()), u"Site grid");
  ComPtr<IEnvelope> extent;
  ASSERT_EQ(As<IGeoDataset>(overview.Get())->get_Extent(extent.Put()), S_OK);
  // Start at -1, so an extent that writes nothing fails. The template has no diagrams yet, and its
  // extent is expected to be the unit square from 0,0 to 1,1.
  double xMin = -1, yMin = -1, xMax = -1, yMax = -1;
  extent->QueryCoords(&xMin, &yMin, &xMax, &yMax);
  EXPECT_EQ((std::vector<double>{xMin, yMin, xMax, yMax}), (std::vector<double>{0, 0, 1, 1}));
  ASSERT_EQ(Save(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  overview = nullptr;
  stations = nullptr;
  held = nullptr;

  Reopen();
  held = nullptr;
  ASSERT_EQ(As<IGeoDataset>(Template(u"Overview").Get())->get_SpatialReference(held.Put()), S_OK);
  EXPECT_EQ(ReferenceName(held.Get()), u"Site grid");
  ComPtr<ISpatialReference> classReference;
  // The class itself was given no reference at any point. The name can reach it just through
  // Overview, by way of the shape field of its table.
  ASSERT_EQ(As<ISchematicElementClassImpl>(Class(u"Stations").Get())
                ->get_SpatialReference(classReference.Put()),
            S_OK);
  EXPECT_EQ(ReferenceName(classReference.Get()), u"Site grid");
}

// The class entries follow the associations: one removed in memory is removed
// from storage by the next save; those of a class whose row failed stay.
TEST_F(ClassSavesTest, TheNextSaveDissociatesInStorage) {
  DesignMode(true);
  ComPtr<ISchematicDiagramClass> overview = NewTemplate(u"Overview");
  ComPtr<ISchematicElementClass> pipes = NewClass(u"Pipes", orvoSchematicLinkType);
  ComPtr<ISchematicElementClass> valves = NewClass(u"Valves", orvoSchematicNodeType);
  ASSERT_EQ(overview->AssociateSchematicElementClass(pipes.Get()), S_OK);
  ASSERT_EQ(overview->AssociateSchematicElementClass(valves.Get()), S_OK);
  ASSERT_EQ(Save(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  EXPECT_EQ(Count(TableName(kClassEntryTableTemplate)), 2);
  // Changes the association in memory; the next save turns the two stored entries into one.
  ASSERT_EQ(overview->DissociateSchematicElementClass(pipes.Get()), S_OK);
  ASSERT_EQ(Save(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  EXPECT_EQ(Count(TableName(kClassEntryTableTemplate)), 1);
  const LONG valvesId = IdOf(valves.Get());
  overview = nullptr;
  pipes = valves = nullptr;

  Execute(u"UPDATE " + TableName(kElementClassTableTemplate) +
          u" SET BLOBS = x'0102' WHERE ID = " + com::Utf8ToUtf16(std::to_string(valvesId)));
  Reopen();
  DesignMode(true);
  ComPtr<IEnumSchematicElementClass> associated;
  ASSERT_EQ(Template(u"Overview")->get_AssociatedSchematicElementClasses(associated.Put()), S_OK);
  LONG count = -1;
  associated->get_Count(&count);
  // The entry for Valves is still in the file, but its class failed to load, so the template has
  // nothing to associate it with.
  EXPECT_EQ(count, 0);
  // Gives the save a changed template to write. The entry of the failed class must outlast that,
  // although the associations in memory no longer include it.
  ASSERT_EQ(Template(u"Overview")->put_QuerySQLRequest(BString(u"SELECT 1").Get()), S_OK);
  Save();
  EXPECT_EQ(Count(TableName(kClassEntryTableTemplate)), 1);
}

// The columns of the attributes stored in a field, in a new element table and
// in one that exists: by storage mode, never over a layout column or a
// reserved name, the class's own before its parent's of the same name.
TEST_F(ClassSavesTest, AttributesStoredInAFieldGetAColumn) {
  struct Attribute {
    const char16_t* name;
    LONG storageMode;
    const char16_t* field;  // none: the attribute gives no storage field
    // Puts the attribute on the parent of the class whose table is checked, to show what is
    // inherited.
    bool onParent;
  };
  struct Case {
    const char* name;
    // Saves the class before it gets its attributes, so that their columns are added to a table
    // already there and not made along with it.
    bool existingTable;
    std::vector<Attribute> attributes;
    // Each of these names must occur exactly once in the element table, and each of the absent
    // ones not at all.
    std::vector<const char16_t*> columns;
    std::vector<const char16_t*> absent;
    // The expected result of the save. An attribute without a storage field is passed over when
    // the table is new, but reported when the table exists.
    HRESULT saved;
  };
  // In the second case Outline and Shown fail on their field names, which match layout columns but
  // for the case. FOID and InitialXPosition fail on the attribute names, though FOIDCOPY and XCOPY
  // would be free. In the third the parent's Rating gives way to the class's own, while Voltage,
  // found on the parent alone, is taken. In the last case RATING comes after the failing attribute
  // and is still added.
  const Case cases[] = {
      {"by storage mode",
       false,
       {{u"Rating", AttributeStorageField, u"RATING", false},
        {u"Comment", AttributeStorageProperty, u"COMMENT", false},
        {u"Note", AttributeStorageNone, u"NOTE", false}},
       {u"RATING"},
       {u"COMMENT", u"NOTE"},
       S_OK},
      {"never a layout column nor a reserved name",
       false,
       {{u"Outline", AttributeStorageField, u"shape", false},
        {u"Shown", AttributeStorageField, u"isDisplayed", false},
        {u"FOID", AttributeStorageField, u"FOIDCOPY", false},
        {u"InitialXPosition", AttributeStorageField, u"XCOPY", false}},
       {},
       {u"FOIDCOPY", u"XCOPY"},
       S_OK},
      {"the class's own first",
       false,
       {{u"Rating", AttributeStorageField, u"OWNRATING", false},
        {u"Rating", AttributeStorageField, u"PARENTRATING", true},
        {u"Voltage", AttributeStorageField, u"VOLTAGE", true}},
       {u"OWNRATING", u"VOLTAGE"},
       {u"PARENTRATING"},
       S_OK},
      {"a new table without a field the attribute lacks",
       false,
       {{u"Missing", AttributeStorageField, nullptr, false},
        {u"Rating", AttributeStorageField, u"RATING", false}},
       {u"RATING"},
       {u"MISSING"},
       S_OK},
      {"an existing table",
       true,
       {{u"Rating", AttributeStorageField, u"RATING", false},
        {u"Comment", AttributeStorageProperty, u"COMMENT", false},
        {u"Outline", AttributeStorageField, u"Shape", false}},
       {u"RATING"},
       {u"COMMENT"},
       S_OK},
      {"an existing table with an attribute that gives no field",
       true,
       {{u"Missing", AttributeStorageField, nullptr, false},
        {u"Rating", AttributeStorageField, u"RATING", false}},
       {u"RATING"},
       {u"MISSING"},
       SCH_E_RESERVED_FIELD_NAME},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignMode(true);
    const std::u16string suffix = com::Utf8ToUtf16(std::to_string(++round));
    ComPtr<ISchematicElementClass> parent = NewClass(u"Parent" + suffix, orvoSchematicNodeType);
    ComPtr<ISchematicElementClass> stations = NewClass(u"Stations" + suffix, orvoSchematicNodeType);
    ASSERT_EQ(stations->putref_Parent(parent.Get()), S_OK);
    // This save makes the table with its layout columns alone; the attributes are added after it.
    if (c.existingTable) {
      ASSERT_EQ(Save(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
    }
    for (const Attribute& a : c.attributes) {
      ComPtr<ISchematicAttribute> made;
      ASSERT_EQ((a.onParent ? parent : stations)
                    ->CreateSchematicAttribute(BString(a.name).Get(),
                                               KindUid(CLSID_SchematicAttributeField).Get(),
                                               made.Put()),
                S_OK);
      ASSERT_EQ(made.As<ISchematicAttributeManagement>()->put_StorageMode(a.storageMode), S_OK);
      // The kinds registered in SetUp make test attributes, which let the storage field be set
      // from outside. Left unset, it stands for an attribute that gives none.
      auto* attribute = dynamic_cast<TestAttribute*>(made.Get());
      ASSERT_TRUE(attribute);
      if (a.field) {
        attribute->storageField = storage_test::MakeField(a.field, kFieldInteger);
        // Not nullable: an existing table takes it as nullable.
        As<IFieldEdit>(attribute->storageField.Get())->put_IsNullable(VARIANT_FALSE);
      }
    }
    EXPECT_EQ(Save(), c.saved) << com::Utf16ToUtf8(LastErrorDescription());
    BString table;
    // Asked for also when the save reported an error: the class must have its table in that case
    // too.
    ASSERT_EQ(As<ISchematicElementClassImpl>(stations.Get())->get_ElementTableName(table.Put()),
              S_OK);
    const std::u16string columns = u"pragma_table_info('" + std::u16string(table.View()) + u"')";
    for (const char16_t* column : c.columns) {
      EXPECT_EQ(Count(columns, u"name = '" + std::u16string(column) + u"'"), 1)
          << com::Utf16ToUtf8(column);
    }
    for (const char16_t* column : c.absent) {
      EXPECT_EQ(Count(columns, u"name = '" + std::u16string(column) + u"'"), 0)
          << com::Utf16ToUtf8(column);
    }
    // The layout's own columns stay the only ones of their names.
    for (const char16_t* column : {u"SHAPE", u"ISDISPLAYED"}) {
      EXPECT_EQ(Count(columns, u"name = '" + std::u16string(column) + u"' COLLATE NOCASE"), 1)
          << com::Utf16ToUtf8(column);
    }
    // The next round saves classes of its own only.
    ASSERT_EQ(stations->Delete(VARIANT_FALSE), S_OK);
    ASSERT_EQ(parent->Delete(VARIANT_FALSE), S_OK);
    // Must succeed also after the round that ended in an error, because the attribute that caused
    // it went with its class.
    EXPECT_EQ(Save(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  }
}

// A template's attribute stored in a field gets a column in its diagram table;
// one that gives no field is reported once the table exists.
TEST_F(ClassSavesTest, TemplateAttributesStoredInAFieldGetAColumn) {
  DesignMode(true);
  ComPtr<ISchematicDiagramClass> overview = NewTemplate(u"Overview");
  // A failed ASSERT leaves the lambda and not the test around it. A null field makes an attribute
  // that is to be stored in a field but names none.
  auto add = [&](const char16_t* name, const char16_t* field) {
    ComPtr<ISchematicAttribute> made;
    ASSERT_EQ(overview->CreateSchematicAttribute(
                  BString(name).Get(), KindUid(CLSID_SchematicAttributeConstant).Get(),
                  made.Put()),
              S_OK);
    ASSERT_EQ(made.As<ISchematicAttributeManagement>()->put_StorageMode(AttributeStorageField),
              S_OK);
    if (field) {
      dynamic_cast<TestAttribute*>(made.Get())->storageField =
          storage_test::MakeField(field, kFieldString, 40);
    }
  };
  add(u"Area", u"AREA");
  add(u"Missing", nullptr);
  // Creates the diagram table. Missing gives no field and is passed over here, so the save
  // succeeds with AREA as the one attribute column.
  ASSERT_EQ(Save(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  ComPtr<IStoredDiagramTable> stored;
  ASSERT_EQ(As<ISchematicDiagramClassImpl>(overview.Get())->get_StoredDiagramTable(stored.Put()),
            S_OK);
  ComPtr<ITable> diagrams;
  ASSERT_EQ(stored->get_DiagramTable(diagrams.Put()), S_OK);
  BString table;
  ASSERT_EQ(As<IDataset>(diagrams.Get())->get_Name(table.Put()), S_OK);
  const std::u16string columns = u"pragma_table_info('" + std::u16string(table.View()) + u"')";
  EXPECT_EQ(Count(columns, u"name = 'AREA'"), 1);
  // The table now exists, so the next save adds ZONE to it and this time reports Missing, which
  // has been there all along.
  add(u"Zone", u"ZONE");
  EXPECT_EQ(Save(), SCH_E_RESERVED_FIELD_NAME);
  // The error text must name the attribute at fault, not just carry the code.
  EXPECT_EQ(LastErrorDescription().find(u"Missing") != std::u16string::npos, true)
      << com::Utf16ToUtf8(LastErrorDescription());
  // Zone was added after Missing, and its column is there all the same: the error does not keep
  // the other attributes from being stored.
  EXPECT_EQ(Count(columns, u"name = 'ZONE'"), 1);
}

}  // namespace
}  // namespace orvo::testing
