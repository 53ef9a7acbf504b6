// A diagram edited through its features in an edit session, saved, closed and
// opened again by a new process from its file: the same elements by type and
// name, the same places, ends, ports, flags, attribute values and stored
// operations. Elements of a class the load makes from its query come back
// from the query once removed, with their stored values.
#include <algorithm>
#include <string>
#include <vector>

#include "classes/stored_class_fixture.h"
#include "com/text.h"
#include "components/edit_interfaces.h"
#include "diagram/mirelo_diagram.h"
#include "framework/create_instance.h"
#include "host/geodatabase/uid.h"
#include "interfaces/attributes.h"
#include "interfaces/class_ids.h"
#include "support/child_process.h"
#include "support/storage/stored_operation_doubles.h"

namespace orvo::testing {
namespace {

// The template and diagram names that SetUp stores and OpenDiagram asks for. The child process
// opens by these same names, so both sides must use the constants.
constexpr const char16_t* kTemplate = u"Network";
constexpr const char16_t* kDiagram = u"D";
// Made by the feature side; their rows are the only source of a load.
constexpr const char16_t* kStations = u"Stations";
// Line features are type 2 elements and stations type 1. Describe relies on the same two numbers
// when it asks the diagram for its features by type.
constexpr const char16_t* kLines = u"Lines";
// Made from their query on the file's table "depots" at every load.
constexpr const char16_t* kDepots = u"Depots";
// Describe reads both flags for each node, though the test sets only the root flag. A stray end
// flag after a load would therefore show up as an extra word in the text.
constexpr LONG kRootFlag = 0;
constexpr LONG kEndFlag = 1;

std::string Utf8(std::u16string_view text) {
  return com::Utf16ToUtf8(text);
}

// Writes a coordinate without trailing zeros. std::to_string gives six decimals, so 10 becomes
// "10.000000", then "10." and then "10". The zero of the ten survives because the search from the
// right stops at the point. Differences beyond the sixth decimal do not show.
std::string Number(double value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// A null feature gives an empty name, so Describe can still print a link that lacks an end, and
// the comparison fails with readable text.
std::string NameOf(IMireloFeature* feature) {
  BString name;
  if (feature) feature->get_Name(name.Put());
  return Utf8(name.View());
}

// Builds a schema with one template and three classes on the fixture's file, and offers the
// helpers that open a diagram and turn it into text. Describe is static and takes nothing from the
// fixture, so the same function serves the process that saves and the one that reads.
class SaveReopenTest : public StoredClassFixture {
 protected:
  // The order matters: the depots table exists before the query that names it, the schema is
  // edited and saved in design mode, and only then is the empty stored diagram created in the
  // template's table. OpenDiagram needs that stored diagram to be there.
  void SetUp() override {
    StoredClassFixture::SetUp();
    Execute(u"CREATE TABLE depots (NAME TEXT, X REAL, Y REAL)");
    Execute(u"INSERT INTO depots VALUES ('P1', 100, 0), ('P2', 200, 0), ('P3', 300, 0)");
    DesignMode(true);
    ComPtr<ISchematicDiagramClass> network = NewTemplate(kTemplate);
    ComPtr<ISchematicElementClass> stations = NewClass(kStations, 1);
    ComPtr<ISchematicElementClass> lines = NewClass(kLines, 2);
    ComPtr<ISchematicElementClass> depots = NewClass(kDepots, 1);
    ASSERT_TRUE(network && stations && lines && depots);
    // The element tables take the template's spatial reference.
    ComPtr<IAffineCoordinateSystem> grid;
    ASSERT_EQ(QvCreateInstance(CLSID_AffineCoordinateSystem, &grid), S_OK);
    const double identity[] = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(grid->Define(BString(u"grid").Get(), identity), S_OK);
    ASSERT_EQ(network.As<IGeoDatasetSchemaEdit>()->AlterSpatialReference(
                  grid.As<ISpatialReference>().Get()),
              S_OK);
    // Every station's owner is kept in a field of its row.
    ComPtr<ISchematicAttribute> owner =
        NewAttribute(stations.Get(), u"Owner", CLSID_SchematicAttributeConstant);
    ASSERT_EQ(owner.As<ISchematicAttributeConstant>()->put_ConstantValue(Variant(u"city").Get()),
              S_OK);
    SetModes(owner.Get(), AttributeStorageField, AttributeEvaluationOnEvents);
    // Mode 0 leaves stations and lines without a query, so what comes back of them can come only
    // from their saved rows. The depots get mode 2 in MakeDepotQuery.
    ASSERT_EQ(stations.As<ISchematicObjectClass>()->put_QueryEvaluationMode(0), S_OK);
    ASSERT_EQ(lines.As<ISchematicObjectClass>()->put_QueryEvaluationMode(0), S_OK);
    MakeDepotQuery(depots.Get());
    for (ISchematicElementClass* klass : {stations.Get(), lines.Get(), depots.Get()}) {
      ASSERT_EQ(network->AssociateSchematicElementClass(klass), S_OK);
    }
    ASSERT_EQ(network->putref_DefaultSchematicNodeClass(stations.Get()), S_OK);
    ASSERT_EQ(dataset_->SaveSchema(0, VARIANT_FALSE), S_OK) << Utf8(LastErrorDescription());
    DesignMode(false);
    ComPtr<IStoredDiagramTable> table;
    ASSERT_EQ(network.As<ISchematicDiagramClassImpl>()->get_StoredDiagramTable(table.Put()), S_OK);
    ComPtr<IStoredDiagram> stored;
    ASSERT_EQ(table.As<IStoredDiagramCreation>()->CreateStoredDiagram(BString(kDiagram).Get(),
                                                                      stored.Put()),
              S_OK);
  }

  // Uses EXPECT because the ASSERT macros return without a value and so fit only void functions.
  // After a failure the pointer given back may be null.
  ComPtr<ISchematicAttribute> NewAttribute(ISchematicElementClass* owner, const char16_t* name,
                                           const CLSID& kind) {
    ComPtr<IUID> uid;
    EXPECT_EQ(host::geodatabase::MakeUid(kind, &uid), S_OK);
    ComPtr<ISchematicAttribute> made;
    EXPECT_EQ(
        ComPtr<ISchematicElementClass>(owner).As<ISchematicObjectClass>()->CreateSchematicAttribute(
            BString(name).Get(), uid.Get(), made.Put()),
        S_OK);
    return made;
  }
  // A failed ASSERT here leaves only this helper. The caller carries on, and the test is still
  // marked as failed.
  static void SetModes(ISchematicAttribute* attribute, LONG storage, LONG evaluation) {
    ComPtr<ISchematicAttributeManagement> modes =
        ComPtr<ISchematicAttribute>(attribute).As<ISchematicAttributeManagement>();
    ASSERT_EQ(modes->put_StorageMode(storage), S_OK);
    ASSERT_EQ(modes->put_EvaluationMode(evaluation), S_OK);
  }
  // The depots' query on the file's own data source, placing each depot by
  // its X and Y at every load.
  void MakeDepotQuery(ISchematicElementClass* depots) {
    ComPtr<ISchematicObjectClass> query =
        ComPtr<ISchematicElementClass>(depots).As<ISchematicObjectClass>();
    ASSERT_EQ(query->put_QuerySQLRequest(BString(u"SELECT NAME, X, Y FROM depots").Get()), S_OK);
    // One element, starting at index 0. The bound and the index below serve both the key field
    // array here and the field name arrays in the loop.
    SAFEARRAYBOUND bound{1, 0};
    VARIANT ids;
    VariantInit(&ids);
    ids.vt = VT_ARRAY | VT_BSTR;
    ids.parray = SafeArrayCreate(VT_BSTR, 1, &bound);
    LONG at = 0;
    // SafeArrayPutElement stores its own copy of the string, so the temporary BString may go at
    // the end of the statement. VariantClear later frees the array together with that copy.
    SafeArrayPutElement(ids.parray, &at, BString(u"NAME").Get());
    ASSERT_EQ(query->put_QueryFieldIds(ids), S_OK);
    VariantClear(&ids);
    ASSERT_EQ(query->putref_QueryDataSource(Find(u"CURRENTDS").Get()), S_OK);
    ASSERT_EQ(query->put_QueryEvaluationMode(2), S_OK);
    // Pairs each position attribute with the column it reads, so P1 with X 100 and Y 0 starts at
    // (100, 0).
    for (const auto& [name, field] :
         {std::pair{u"InitialXPosition", u"X"}, std::pair{u"InitialYPosition", u"Y"}}) {
      ComPtr<ISchematicAttribute> position =
          NewAttribute(depots, name, CLSID_SchematicAttributeField);
      VARIANT names;
      VariantInit(&names);
      names.vt = VT_ARRAY | VT_BSTR;
      names.parray = SafeArrayCreate(VT_BSTR, 1, &bound);
      SafeArrayPutElement(names.parray, &at, BString(field).Get());
      ASSERT_EQ(position.As<ISchematicAttributeField>()->put_FieldNames(names), S_OK);
      VariantClear(&names);
      // Nothing of these two attributes is stored and they are evaluated at all events. A depot
      // that was moved can therefore keep its new place only through what the save writes of the
      // element itself.
      SetModes(position.Get(), AttributeStorageNone, AttributeEvaluationOnAllEvents);
    }
  }

  // Gives null when the template is not found or the diagram does not open. The result code is
  // dropped, so callers must test the pointer.
  ComPtr<IMireloDiagram> OpenDiagram() {
    ComPtr<IMireloDiagram> diagram;
    ComPtr<ISchematicDiagramClass> network = Template(kTemplate);
    if (!network) return diagram;
    network.As<ISchematicDiagramClassImpl>()->GetMireloDiagram(BString(kDiagram).Get(), 1,
                                                               diagram.Put());
    return diagram;
  }
  static ComPtr<IMireloFeatureClass> FeatureClassOf(IMireloDiagram* diagram,
                                                    ISchematicElementClass* klass) {
    ComPtr<IMireloFeatureClass> featureClass;
    ComPtr<IMireloDiagram>(diagram).As<IMireloFeatureClassContainer>()->GetFeatureClass(
        klass, featureClass.Put());
    return featureClass;
  }
  // Finds features the test did not create itself, such as the depots made by the load. The result
  // code is dropped here too, so the test checks the pointers before using them.
  static ComPtr<IMireloFeature> FeatureOf(IMireloDiagram* diagram, LONG type,
                                          const char16_t* name) {
    ComPtr<IMireloFeature> feature;
    ComPtr<IMireloDiagram>(diagram)->GetFeatureByName(type, BString(name).Get(), feature.Put());
    return feature;
  }
  static ComPtr<IGeometry> Point(double x, double y) {
    ComPtr<IPoint> point;
    QvCreateInstance(CLSID_Point, &point);
    point->PutCoords(x, y);
    return point.As<IGeometry>();
  }

  // Every element of the diagram as a line of text, sorted: type, name and
  // what the save keeps of it; then the stored operations.
  static std::string Describe(IMireloDiagram* diagram) {
    // Lines are collected first and sorted later, because the text must not depend on the order in
    // which a diagram lists its features. That order may differ between the edited diagram and the
    // loaded one.
    std::vector<std::string> lines;
    ComPtr<IMireloFlagManager> flags = ComPtr<IMireloDiagram>(diagram).As<IMireloFlagManager>();
    for (LONG type : {1, 2}) {
      ComPtr<IEnumMireloFeature> features;
      diagram->GetFeaturesByType(type, features.Put());
      ComPtr<IMireloFeature> feature;
      while (features && features->Next(feature.Put()) == S_OK && feature) {
        std::string line = (type == 1 ? "node " : "link ") + NameOf(feature.Get());
        if (type == 1) {
          ComPtr<IGeometry> shape;
          feature->get_ShapeCopy(shape.Put());
          // The start value of -1 stays when the shape is not a point, so such a node prints "at
          // -1 -1", a place no node of this test has.
          double x = -1, y = -1;
          if (ComPtr<IPoint> point = shape.As<IPoint>()) point->QueryCoords(&x, &y);
          VARIANT_BOOL root = 0, end = 0;
          flags->GetFlag(kRootFlag, feature.Get(), &root);
          flags->GetFlag(kEndFlag, feature.Get(), &end);
          line +=
              " at " + Number(x) + " " + Number(y) + (root ? " root" : "") + (end ? " end" : "");
          ComPtr<IFields> fields;
          // Tells two cases apart. A class without the Owner field, like the depots, prints
          // nothing about an owner, while a station whose field holds no string prints "owner
          // none".
          LONG owner = -1;
          feature->get_Fields(fields.Put());
          if (fields) fields->FindField(BString(u"Owner").Get(), &owner);
          if (owner >= 0) {
            Variant value;
            feature->get_Value(owner, value.Put());
            line += " owner " + (value.Type() == VT_BSTR ? Utf8(value.Get().bstrVal) : "none");
          }
        } else {
          ComPtr<IMireloFeatureLink> link = feature.As<IMireloFeatureLink>();
          ComPtr<IMireloFeatureNode> origin, extremity;
          // Port numbers start at -1, so an end the call leaves unset differs from port 0, which a
          // new link gets here.
          LONG originPort = -1, extremityPort = -1;
          link->GetOrigin(origin.Put(), &originPort);
          link->GetExtremity(extremity.Put(), &extremityPort);
          line += " from " + NameOf(origin.Get()) + ":" + std::to_string(originPort) + " to " +
                  NameOf(extremity.Get()) + ":" + std::to_string(extremityPort);
        }
        lines.push_back(line);
      }
    }
    // "link" sorts before "node", which is why the expected text lists the links first. The stored
    // operations are added afterwards and keep the order of their container.
    std::sort(lines.begin(), lines.end());
    ComPtr<IUnknown> held;
    ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramImpl>()->get_StoredOperations(held.Put());
    ComPtr<IStoredOperationContainer> operations = held.As<IStoredOperationContainer>();
    std::string text;
    for (const std::string& line : lines)
      text += line + "\n";
    text += "operations:";
    ComPtr<ISchematicStoredOperation> operation;
    // Next moves a position kept by the container itself, so the walk starts with a reset and does
    // not depend on who read the operations before.
    if (operations) operations->Reset();
    while (operations && operations->Next(operation.Put()) == S_OK && operation) {
      text += " " + storage_test::TextOf<storage_test::kListedA>(operation.Get());
    }
    return text + "\n";
  }

  // A member, so the doubles are in place before SetUp runs and last until the child has reopened
  // the file and described its operations.
  storage_test::StoredOperationDoubles operationKinds_;
};

// Describe is used twice: its text is first compared with a literal in this process, which proves
// the edits took effect, and then with the text from the child, which proves the file kept them.
TEST_F(SaveReopenTest, AnEditedDiagramComesBackFromItsFileAsItWasSaved) {
  ComPtr<IMireloDiagram> diagram = OpenDiagram();
  ASSERT_TRUE(diagram) << Utf8(LastErrorDescription());
  ComPtr<ISchematicElementClass> stations = Class(kStations);
  ComPtr<ISchematicElementClass> lines = Class(kLines);
  ComPtr<IMireloFeatureClass> stationRows = FeatureClassOf(diagram.Get(), stations.Get());
  ComPtr<IMireloFeatureClass> lineRows = FeatureClassOf(diagram.Get(), lines.Get());
  ASSERT_TRUE(stationRows && lineRows);
  ComPtr<IMireloNetFeatureEdit> edit = diagram.As<IMireloNetFeatureEdit>();
  // Both lambdas use EXPECT because they return the new feature. Station nodes and links go
  // through the feature edit interface, never through a query.
  const auto node = [&](const char16_t* name, double x, double y) {
    ComPtr<IMireloFeature> made;
    EXPECT_EQ(
        edit->CreateNode(stationRows.Get(), Point(x, y).Get(), BString(name).Get(), made.Put()),
        S_OK);
    return made;
  };
  const auto link = [&](const char16_t* name, IMireloFeature* from, IMireloFeature* to) {
    ComPtr<IMireloFeature> made;
    EXPECT_EQ(edit->CreateLink(lineRows.Get(), from, to, BString(name).Get(), made.Put()), S_OK);
    return made;
  };

  // The first session makes the network and the first save writes it.
  ComPtr<IOperationRecorder> recorder;
  ASSERT_EQ(QvCreateInstance(CLSID_OperationRecorder, &recorder), S_OK);
  ComPtr<IMireloDiagramEdit> session = diagram.As<IMireloDiagramEdit>();
  ASSERT_EQ(session->StartEdit(recorder.Get()), S_OK);
  ComPtr<IMireloFeature> a = node(u"A", 0, 0);
  ComPtr<IMireloFeature> b = node(u"B", 10, 0);
  ComPtr<IMireloFeature> c = node(u"C", 0, 10);
  ComPtr<IMireloFeature> x = node(u"X", 5, 5);
  link(u"AB", a.Get(), b.Get());
  ComPtr<IMireloFeature> bc = link(u"BC", b.Get(), c.Get());
  link(u"AX", a.Get(), x.Get());
  ASSERT_EQ(session->StopEdit(recorder.Get(), VARIANT_TRUE), S_OK);
  // Evaluates Owner for the stations that exist now, so A, B and C get "city". D is made in the
  // second session, after this call, and keeps an empty owner.
  ASSERT_EQ(stationRows.As<IMireloFeatureClassEdit>()->ApplyAttributes(), S_OK);
  // Saving between the sessions gives the second save existing rows to change and delete, where a
  // single save would only ever add rows.
  ASSERT_EQ(diagram->Save(nullptr), S_OK) << Utf8(LastErrorDescription());

  // The second moves, reconnects, adds, removes and flags, and the save writes that.
  ASSERT_EQ(session->StartEdit(recorder.Get()), S_OK);
  ASSERT_EQ(a->putref_Shape(Point(1, 2).Get()), S_OK);
  // Port 2 is the only port other than 0 in the test, so a port lost in the file cannot pass
  // unnoticed.
  ASSERT_EQ(bc.As<IMireloFeatureLink>()->SetOrigin(a.As<IMireloFeatureNode>().Get(), 2), S_OK);
  ComPtr<IMireloFeature> d = node(u"D", 20, 20);
  link(u"CD", c.Get(), d.Get());
  ASSERT_EQ(x->Delete(), S_OK);  // with its link AX
  ASSERT_EQ(diagram.As<IMireloFlagManager>()->SetFlag(kRootFlag, b.Get(), VARIANT_TRUE), S_OK);
  ComPtr<IMireloFeature> p1 = FeatureOf(diagram.Get(), 1, u"P1");
  ComPtr<IMireloFeature> p2 = FeatureOf(diagram.Get(), 1, u"P2");
  ASSERT_TRUE(p1 && p2);
  // The new places differ from the table's columns. If the load placed P1 by its query alone, the
  // child would print "at 100 0" and not "at 150 50".
  ASSERT_EQ(p1->putref_Shape(Point(150, 50).Get()), S_OK);
  ASSERT_EQ(p2->putref_Shape(Point(250, 50).Get()), S_OK);
  ASSERT_EQ(session->StopEdit(recorder.Get(), VARIANT_TRUE), S_OK);
  // AddStoredOperation is called on the concrete class, hence the cast. The operation is added
  // before the save so that the file receives it too.
  ASSERT_EQ(
      static_cast<MireloDiagram*>(diagram.Get())
          ->AddStoredOperation(
              storage_test::MakeStoredOperation<storage_test::kListedA>("reconnect BC").Get()),
      S_OK);
  ASSERT_EQ(diagram->Save(nullptr), S_OK) << Utf8(LastErrorDescription());
  // Taken while P2 is still there. The child's text is compared with this one, so P2 has to return
  // after its removal below.
  const std::string saved = Describe(diagram.Get());
  EXPECT_EQ(saved,
            "link AB from A:0 to B:0\n"
            "link BC from A:2 to C:0\n"
            "link CD from C:0 to D:0\n"
            "node A at 1 2 owner city\n"
            "node B at 10 0 root owner city\n"
            "node C at 0 10 owner city\n"
            "node D at 20 20 owner none\n"
            "node P1 at 150 50\n"
            "node P2 at 250 50\n"
            "node P3 at 300 0\n"
            "operations: reconnect BC\n");
  // The depot removed after the save is still a row of the query.
  ASSERT_EQ(p2->Delete(), S_OK);
  // Now the file is written without P2 in the diagram. The child must still show it at 250 50, its
  // stored place, and not at the query's 200 0.
  ASSERT_EQ(diagram->Save(nullptr), S_OK) << Utf8(LastErrorDescription());

  // References to features, classes and edit interfaces go before Detach, and the diagram itself
  // goes before Close, so that nothing here still holds objects of the file when the child opens
  // it.
  a = b = c = d = x = bc = p1 = p2 = nullptr;
  stationRows = lineRows = nullptr;
  edit = nullptr;
  session = nullptr;
  recorder = nullptr;
  ASSERT_EQ(diagram.As<IMireloDiagramImpl>()->Detach(), S_OK);
  diagram = nullptr;
  // The owners the rows keep are read back, not computed again.
  ComPtr<ISchematicAttribute> owner;
  ASSERT_EQ(stations.As<ISchematicAttributeContainer>()->GetSchematicAttribute(
                BString(u"Owner").Get(), VARIANT_FALSE, owner.Put()),
            S_OK);
  DesignMode(true);
  // Changes the constant after the owners were saved. A load that evaluated the attribute again
  // would print "owner town" where the saved text has "owner city".
  ASSERT_EQ(owner.As<ISchematicAttributeConstant>()->put_ConstantValue(Variant(u"town").Get()),
            S_OK);
  // The child sees the new constant only if the schema is in the file, so it is saved before
  // closing.
  ASSERT_EQ(dataset_->SaveSchema(0, VARIANT_FALSE), S_OK);
  DesignMode(false);
  owner = nullptr;
  stations = lines = nullptr;
  Close();

  // Only the text crosses back from the child, so the lambda opens, describes, detaches and closes
  // on its own. A diagram that does not open returns "(not opened)", which makes the comparison
  // below fail with a clear reason.
  const std::string read = OutputOfChildProcess([&] {
    Reopen();
    ComPtr<IMireloDiagram> opened = OpenDiagram();
    std::string text = opened ? Describe(opened.Get()) : "(not opened)";
    if (opened) opened.As<IMireloDiagramImpl>()->Detach();
    opened = nullptr;
    Close();
    return text;
  });
  EXPECT_EQ(read, saved);
}

}  // namespace
}  // namespace orvo::testing
