// Stored elements: found by name in their own diagram only, what their rows
// answer, and the elements a stored diagram gives.
#include <gtest/gtest.h>

#include <set>

#include "support/storage/stored_diagram_fixture.h"

namespace storage_test {
namespace {

// Two templates each get a diagram with ID 1, and element names repeat across them, so a lookup
// that ignored the template, the diagram or the class would give a wrong row. The tests share
// these rows and compare what they find with the diagrams and row IDs kept in the members.
class StoredElementsTest : public StoredDiagramFixture {
 protected:
  void SetUp() override {
    StoredDiagramFixture::SetUp();
    main_ = Create(roads_.Get(), u"Main");
    other_ = Create(roads_.Get(), u"Other");
    rails_ = CreateTemplateTable(stored_.Get(), u"Rails");
    // Pairs the rails template with the nodes class. The links class is not paired with it here,
    // and the one rails row below is a node.
    ASSERT_EQ(rails_->Associate(nodes_.Get()), S_OK);
    // The first diagram of each template: both have ID 1.
    railsMain_ = Create(rails_.Get(), u"Main");
    LONG mainId = 0;
    LONG railsId = 0;
    main_->get_ID(&mainId);
    railsMain_->get_ID(&railsId);
    // The tests rest on this equality: when two diagrams have the same ID, the template ID in the
    // row is what tells them apart.
    ASSERT_EQ(mainId, railsId);
    LONG otherId = 0;
    other_->get_ID(&otherId);
    LONG railsTemplate = 0;
    // An element row names its template by the object class ID of the template's table, so the
    // rails row is written with this value.
    As<IObjectClass>(rails_.Get())->get_ObjectClassID(&railsTemplate);

    ComPtr<ICursor> nodes;
    ComPtr<ICursor> links;
    ASSERT_EQ(As<ITableWriteImpl>(nodes_.Get())->InsertRowsEx(VARIANT_TRUE, nodes.Put()), S_OK);
    ASSERT_EQ(As<ITableWriteImpl>(links_.Get())->InsertRowsEx(VARIANT_TRUE, links.Put()), S_OK);
    LONG ignored = 0;
    // This n1 row carries 3, 7, 70 and the later one 4, 8, 80, so the identifiers show which of
    // the two rows a lookup gave.
    ASSERT_EQ(InsertElementRow(nodes_.Get(), nodes.Get(), {u"n1", TemplateId(), mainId, 3, 7, 70},
                               &firstN1_),
              S_OK);
    ASSERT_EQ(
        InsertElementRow(nodes_.Get(), nodes.Get(), {u"n1", railsTemplate, railsId}, &railsN1_),
        S_OK);
    // n2 is in other_ alone, so a search for it in main_ or railsMain_ has to miss.
    ASSERT_EQ(InsertElementRow(nodes_.Get(), nodes.Get(), {u"n2", TemplateId(), otherId}, &ignored),
              S_OK);
    // The quotes, semicolon and dashes would end or change an SQL statement that was built by
    // joining the name into its text.
    ASSERT_EQ(InsertElementRow(nodes_.Get(), nodes.Get(), {u"it's \"n\"; --", TemplateId(), mainId},
                               &ignored),
              S_OK);
    // The source identifiers are left out here, so their columns stay NULL for the identity test.
    ASSERT_EQ(InsertElementRow(links_.Get(), links.Get(), {u"l1", TemplateId(), mainId}, &link_),
              S_OK);
    // A second row of the same name in the same diagram: the later one is taken.
    ASSERT_EQ(
        InsertElementRow(nodes_.Get(), nodes.Get(), {u"n1", TemplateId(), mainId, 4, 8, 80}, &n1_),
        S_OK);
    // The flushes follow the last insert and come before any lookup, so the test bodies read rows
    // that are in the tables.
    ASSERT_EQ(nodes->Flush(), S_OK);
    ASSERT_EQ(links->Flush(), S_OK);
  }

  // Looks the name up through IStoredElementLookup and checks the result code against `expected`.
  // A caller that expects S_FALSE gets an empty pointer back.
  ComPtr<IStoredElement> Find(IStoredElementClass* elementClass, std::u16string_view name,
                              IStoredDiagram* diagram, HRESULT expected = S_OK) {
    ComPtr<IStoredElement> element;
    BString text(name);
    EXPECT_EQ(As<IStoredElementLookup>(elementClass)
                  ->GetStoredElementByName(text.Get(), diagram, element.Put()),
              expected);
    return element;
  }

  ComPtr<IStoredDiagram> main_;
  ComPtr<IStoredDiagram> other_;
  ComPtr<IStoredDiagramTable> rails_;
  ComPtr<IStoredDiagram> railsMain_;
  LONG firstN1_ = 0;
  LONG railsN1_ = 0;
  LONG n1_ = 0;
  LONG link_ = 0;
};

TEST_F(StoredElementsTest, AnElementIsFoundByNameInItsOwnDiagramOnly) {
  struct Case {
    const char* what;
    IStoredElementClass* elementClass;
    std::u16string name;
    IStoredDiagram* diagram;
    LONG oid;  // 0: none found
  };
  // The template is tested from two sides: n2 must not be found in the rails diagram although its
  // ID is 1, and n1 must give railsN1_ there but n1_ in main_. An oid of -1 means that the element
  // must be found but its row ID is not compared, since SetUp did not keep it.
  const Case cases[] = {
      {"its diagram", nodes_.Get(), u"n1", main_.Get(), n1_},
      {"another diagram of the template", nodes_.Get(), u"n2", main_.Get(), 0},
      {"its own diagram", nodes_.Get(), u"n2", other_.Get(), -1},
      {"a diagram of another template with the same ID", nodes_.Get(), u"n2", railsMain_.Get(), 0},
      {"the same name in a diagram of another template with the same ID", nodes_.Get(), u"n1",
       railsMain_.Get(), railsN1_},
      {"another class", nodes_.Get(), u"l1", main_.Get(), 0},
      {"its class", links_.Get(), u"l1", main_.Get(), link_},
      {"a name with quotes and a comment", nodes_.Get(), u"it's \"n\"; --", main_.Get(), -1},
      {"a name that reads as SQL", nodes_.Get(), u"n1' OR '1'='1", main_.Get(), 0},
      {"a long name", nodes_.Get(), std::u16string(200, u'n'), main_.Get(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A name that is not there is no error: the lookup answers S_FALSE and gives no element.
    ComPtr<IStoredElement> found =
        Find(c.elementClass, c.name, c.diagram, c.oid == 0 ? S_FALSE : S_OK);
    // A mismatch ends the test here, before `found` is used through a null pointer below.
    ASSERT_EQ(found != nullptr, c.oid != 0);
    if (c.oid > 0) {
      LONG oid = 0;
      found->get_OID(&oid);
      EXPECT_EQ(oid, c.oid);
    }
  }
  ComPtr<IStoredElement> none;
  BString name(u"n1");
  // A missing diagram is a wrong argument, unlike a missing name, which gives S_FALSE.
  EXPECT_EQ(As<IStoredElementLookup>(nodes_.Get())
                ->GetStoredElementByName(name.Get(), nullptr, none.Put()),
            E_INVALIDARG);
}

TEST_F(StoredElementsTest, AStoredElementTellsItsRowClassDiagramAndIdentity) {
  ComPtr<IStoredElement> n1 = Find(nodes_.Get(), u"n1", main_.Get());
  ASSERT_TRUE(n1);
  BString name;
  ASSERT_EQ(n1->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"n1");
  Variant value;
  ASSERT_EQ(n1->get_Value(orvo::element_row::kUoid, value.Put()), S_OK);
  // 80 comes from the later n1 row; the first one would give 70.
  EXPECT_EQ(value.Get().lVal, 80);
  ComPtr<IStoredDiagram> diagram;
  ASSERT_EQ(n1->get_StoredDiagram(diagram.Put()), S_OK);
  EXPECT_EQ(diagram.Get(), main_.Get());
  ComPtr<IPropertySet> properties;
  ASSERT_EQ(n1->get_PropertySet(properties.Put()), S_OK);
  // Starting at -1 keeps a call that writes nothing from passing as an empty set.
  LONG count = -1;
  properties->get_Count(&count);
  EXPECT_EQ(count, 0);

  ComPtr<IStoredElementInfo> info = As<IStoredElementInfo>(n1.Get());
  ComPtr<IStoredElementClass> elementClass;
  ASSERT_EQ(info->get_StoredElementClass(elementClass.Put()), S_OK);
  EXPECT_EQ(elementClass.Get(), nodes_.Get());
  ComPtr<ISchematicDBDataset> storage;
  ASSERT_EQ(elementClass->get_StoredDataset(storage.Put()), S_OK);
  // The two pointers may be of different interfaces, so object identity is compared and not the
  // pointer values.
  EXPECT_TRUE(IsSameObject(storage.Get(), stored_.Get()));

  ComPtr<IStoredElementIdentity> identity = As<IStoredElementIdentity>(n1.Get());
  LONG classId = 0;
  LONG objectId = 0;
  LONG dataSourceId = 0;
  LONG oid = 0;
  ASSERT_EQ(identity->GetSourceObject(&classId, &objectId), S_OK);
  ASSERT_EQ(identity->get_DataSourceID(&dataSourceId), S_OK);
  ASSERT_EQ(identity->get_ObjectID(&oid), S_OK);
  // The row was written with 4, 8, 80, which are the data source, class and object in that order;
  // the row's own ID follows.
  EXPECT_EQ((std::vector<LONG>{dataSourceId, classId, objectId, oid}),
            (std::vector<LONG>{4, 8, 80, n1_}));
  // NULL identifiers read as none.
  ComPtr<IStoredElement> link = Find(links_.Get(), u"l1", main_.Get());
  ASSERT_EQ(As<IStoredElementIdentity>(link.Get())->GetSourceObject(&classId, &objectId), S_OK);
  // Both variables still hold 8 and 80 from n1, so -2 shows that the call wrote them for the NULL
  // columns.
  EXPECT_EQ((std::pair<LONG, LONG>{classId, objectId}), (std::pair<LONG, LONG>{-2, -2}));

  // The row as a feature, with its writers.
  ComPtr<IFeature> feature = As<IFeature>(n1.Get());
  ASSERT_TRUE(feature);
  ComPtr<IGeometry> shape;
  ASSERT_EQ(feature->get_ShapeCopy(shape.Put()), S_OK);
  LONG geometryType = 0;
  shape->get_GeometryType(&geometryType);
  EXPECT_EQ(geometryType, kGeometryPoint);
  LONG shapeIndex = -1;
  ASSERT_EQ(As<IRowShapeWrite>(n1.Get())->get_ShapeFieldIndex(&shapeIndex), S_OK);
  // The shape is the last column of the node layout, so its index is one less than the column
  // count.
  EXPECT_EQ(shapeIndex, orvo::kNodeElementLayout.columnCount - 1);
  // Position 4 is the ISINITIAL column, as the query below confirms. WriteValue changes the row in
  // memory, and Store has to follow before the file can show it.
  ASSERT_EQ(As<IRowValueWrite>(n1.Get())->WriteValue(4, Variant(LONG{1}).Get()), S_OK);
  ASSERT_EQ(feature->Store(), S_OK);
  // A separate SQLite connection reads the database itself, so a value that had stayed in the row
  // object would not pass.
  test_support::SqliteConnection file(path_);
  EXPECT_EQ(
      file.Integer(("SELECT ISINITIAL FROM SCH1E_Nodes WHERE ID = " + std::to_string(n1_)).c_str()),
      1);
  ComPtr<IObjectClass> objectClass;
  ASSERT_EQ(feature->get_Class(objectClass.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(objectClass.Get(), nodes_.Get()));
}

TEST_F(StoredElementsTest, AStoredDiagramGivesTheElementsOfItsTemplatesClasses) {
  ComPtr<IEnumStoredElement> elements;
  ASSERT_EQ(As<IStoredDiagramElements>(main_.Get())->get_StoredElements(elements.Put()), S_OK);
  LONG count = 0;
  ASSERT_EQ(elements->get_Count(&count), S_OK);
  // Four rows belong to main_: two named n1, the quoted name and l1. Unlike the lookup by name,
  // the enumeration gives both n1 rows; n2 and the rails row are left out.
  EXPECT_EQ(count, 4);
  // The second pass shows that Reset goes back to the start and that the same elements come again.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    // A multiset keeps both n1 entries and leaves the order of the elements open.
    std::multiset<std::u16string> names;
    ComPtr<IStoredElement> element;
    while (elements->Next(element.Put()) == S_OK) {
      BString name;
      element->get_Name(name.Put());
      names.insert(std::u16string(name.View()));
      ComPtr<IStoredDiagram> diagram;
      element->get_StoredDiagram(diagram.Put());
      EXPECT_EQ(diagram.Get(), main_.Get());
    }
    // The Next that ends the loop must also leave its out pointer empty.
    EXPECT_FALSE(element);
    EXPECT_EQ(names, (std::multiset<std::u16string>{u"n1", u"n1", u"it's \"n\"; --", u"l1"}));
    ASSERT_EQ(elements->Reset(), S_OK);
  }
  // The rails template's diagram of the same ID has its own rows only.
  ASSERT_EQ(As<IStoredDiagramElements>(railsMain_.Get())->get_StoredElements(elements.Put()), S_OK);
  elements->get_Count(&count);
  // The one row is the n1 written with the rails template ID, although main_ has the same diagram
  // ID.
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace storage_test
