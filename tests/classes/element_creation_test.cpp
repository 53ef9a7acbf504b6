// The elements an element class makes in a diagram: one per row of its query
// while the diagram loads, or one by name; of the kind of its element type,
// with the attributes chosen for the occasion, and never under a name the
// diagram holds already for that type.
#include <gtest/gtest.h>

#include "classes/library_class_fixture.h"
#include "interfaces/element_types.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

using Calls = std::vector<std::string>;

class ElementCreationTest : public LibraryClassTest {
 protected:
  void SetUp() override {
    LibraryClassTest::SetUp();
    network_ = NewTemplate(u"Network");
  }
  // A diagram opened through the template, so that it knows it.
  ComPtr<IMireloDiagram> OpenDiagram(const char16_t* name = u"D1") {
    ComPtr<IMireloDiagram> diagram;
    EXPECT_EQ(As<ISchematicDiagramClassImpl>(network_)->GetMireloDiagram(BString(name).Get(), 3,
                                                                         diagram.Put()),
              S_OK);
    Script().calls.clear();
    return diagram;
  }
  // An element class whose query gives `rows` as object names.
  SchematicElementClass* ClassWithRows(const std::u16string& name, LONG elementType,
                                       std::vector<std::u16string> rows) {
    SchematicElementClass* klass = NewElementClass(name, elementType);
    source_ = NewQueryDataSource(name + u"Source", std::move(rows));
    SetQuery(klass, u"SELECT NAME FROM Stations", {}, source_);
    return klass;
  }
  ScriptedQueryResult* Cursor() {
    return static_cast<ScriptedQueryResult*>(static_cast<IQueryResult*>(source_->result.Get()));
  }
  static HRESULT FromQuery(SchematicElementClass* klass, LONG loadMode, IMireloDiagram* diagram) {
    return As<ISchematicElementClassImpl>(klass)->CreateMireloElementsFromQuery(loadMode, diagram);
  }
  static HRESULT ByName(SchematicElementClass* klass, const std::u16string& name, IUnknown* diagram,
                        ComPtr<IMireloElement>* element) {
    return As<ISchematicElementClassImpl>(klass)->CreateMireloElement(BString(name).Get(), diagram,
                                                                      element->Put());
  }
  static DiagramDouble* Tables(IMireloDiagram* diagram) {
    return static_cast<DiagramDouble*>(diagram);
  }

  SchematicDiagramClass* network_ = nullptr;
  QueryDataSourceDouble* source_ = nullptr;
};

TEST_F(ElementCreationTest, EachRowMakesAnElementOfTheClassesKind) {
  for (LONG elementType = 1; elementType <= 5; ++elementType) {
    SCOPED_TRACE(KindName(elementType));
    ComPtr<IMireloDiagram> diagram = OpenDiagram();
    const std::u16string name = u"Class" + com::Utf8ToUtf16(std::to_string(elementType));
    SchematicElementClass* klass = ClassWithRows(name, elementType, {u"E1", u"", u"E2"});
    ASSERT_EQ(FromQuery(klass, 1, diagram.Get()), S_OK);
    // A row without an object name makes no element.
    const std::string kind = KindName(elementType);
    const std::string of = " of " + com::Utf16ToUtf8(name) + " with nothing";
    EXPECT_EQ(Script().calls, (Calls{kind + " E1" + of, kind + " E2" + of}));
    EXPECT_EQ(Tables(diagram.Get())->Table(elementType).size(), 2u);
    EXPECT_EQ(Cursor()->Calls("Finish"), 1);
    // The class names itself in the context while its query runs.
    Variant typeName;
    EXPECT_EQ(
        As<ISchematicDatasetContext>()->GetProperty(BString(u"SCH_TypeName").Get(), typeName.Put()),
        S_OK);
    EXPECT_EQ(com::View(typeName.Get().bstrVal), name);
  }
}

TEST_F(ElementCreationTest, OnlyALoadFromTheStoredShapesLeavesThemAsTheyAre) {
  for (LONG loadMode : {1, 2, 5}) {
    SCOPED_TRACE(loadMode);
    ComPtr<IMireloDiagram> diagram = OpenDiagram();
    SchematicElementClass* klass =
        ClassWithRows(u"Stations" + com::Utf8ToUtf16(std::to_string(loadMode)), 1, {u"N1", u"N2"});
    ASSERT_EQ(FromQuery(klass, loadMode, diagram.Get()), S_OK);
    const auto shapes =
        std::count_if(Script().calls.begin(), Script().calls.end(),
                      [](const std::string& call) { return call.rfind("shape", 0) == 0; });
    EXPECT_EQ(shapes, loadMode == 1 ? 0 : 2);
  }
}

TEST_F(ElementCreationTest, TheAttributesAreThoseOfTheLoadOrOfAReadOnlyDiagram) {
  struct Case {
    const char* name;
    VARIANT_BOOL readOnly;
    VARIANT_BOOL storedFlag;
    bool storedAnswersFlag;
    std::string attributes;
  };
  const Case cases[] = {
      // Load mode 1 (code 1): evaluation mode 2 only.
      {"writable", VARIANT_FALSE, VARIANT_TRUE, true, "Two, Formatted"},
      // Code 4: modes 1 and 2.
      {"read-only, flag set", VARIANT_TRUE, VARIANT_TRUE, true, "One, Two, Formatted"},
      // Code 9: modes 1 and 2 but the composite kinds.
      {"read-only, flag clear", VARIANT_TRUE, VARIANT_FALSE, true, "One, Two"},
      // A flag that cannot be read counts as set.
      {"read-only, no flag", VARIANT_TRUE, VARIANT_FALSE, false, "One, Two, Formatted"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script().readOnly = c.readOnly;
    Script().storedDiagram.Attach(new StoredDiagramDouble(c.storedFlag, c.storedAnswersFlag));
    ComPtr<IMireloDiagram> diagram = OpenDiagram();
    SchematicElementClass* klass =
        ClassWithRows(u"Stations" + com::Utf8ToUtf16(std::to_string(++round)), 1, {u"N1"});
    AddAttribute(klass, u"One", 2, 1);
    AddAttribute(klass, u"Two", 0, 2);
    AddAttribute(klass, u"Formatted", 0, 2, CLSID_SchematicAttributeFormatted);
    Script().calls.clear();
    ASSERT_EQ(FromQuery(klass, 1, diagram.Get()), S_OK);
    ASSERT_FALSE(Script().calls.empty());
    const std::string& made = Script().calls.front();
    EXPECT_EQ(made.substr(made.find(" with ") + 6), c.attributes);
  }
}

TEST_F(ElementCreationTest, ATakenNameStopsTheRunAndKeepsWhatWasMade) {
  ComPtr<IMireloDiagram> diagram = OpenDiagram();
  SchematicElementClass* stations = ClassWithRows(u"Stations", 1, {u"N1", u"N1", u"N2"});
  EXPECT_EQ(FromQuery(stations, 1, diagram.Get()), SCH_E_ELEMENT_EXISTS);
  ASSERT_FALSE(reporter_.Reports().empty());
  EXPECT_EQ(reporter_.Reports().back().failing, ISchematicElementClass::iid);
  EXPECT_EQ(reporter_.Reports().back().argument, u"N1 (Stations)");
  EXPECT_EQ(Tables(diagram.Get())->Table(1).size(), 1u);
  EXPECT_EQ(Cursor()->Calls("Finish"), 1);
}

TEST_F(ElementCreationTest, AFailingStepOfTheWalkEndsIt) {
  struct Case {
    const char* operation;
    HRESULT expected;
    size_t made;
  };
  const Case cases[] = {
      {"MoveFirst", E_ACCESSDENIED, 0},
      {"MoveNext", E_ACCESSDENIED, 2},
      // A result that cannot tell its end is not walked without end.
      {"get_EOF", E_ACCESSDENIED, 1},
      // The walk's failure gives way to the end's.
      {"Finish", E_ABORT, 3},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    ComPtr<IMireloDiagram> diagram = OpenDiagram();
    SchematicElementClass* stations = ClassWithRows(
        u"Stations" + com::Utf8ToUtf16(std::to_string(++round)), 1, {u"N1", u"N2", u"N3"});
    const std::string operation = c.operation;
    Cursor()->Fail(operation, c.expected, operation == "MoveFirst" ? 0 : 1);
    EXPECT_EQ(FromQuery(stations, 1, diagram.Get()), c.expected);
    EXPECT_EQ(Tables(diagram.Get())->Table(1).size(), c.made);
    EXPECT_EQ(Cursor()->Calls("Finish"), 1);
  }
}

TEST_F(ElementCreationTest, AQueryThatCannotRunIsReportedWithItsText) {
  ComPtr<IMireloDiagram> diagram = OpenDiagram();
  SchematicElementClass* stations = ClassWithRows(u"Stations", 1, {u"N1"});
  Cursor()->Fail("CheckReady", E_FAIL);
  EXPECT_EQ(FromQuery(stations, 1, diagram.Get()), SCH_E_QUERY_FAILED);
  ASSERT_FALSE(reporter_.Reports().empty());
  EXPECT_EQ(reporter_.Reports().back().argument, u"SELECT NAME FROM Stations");
  EXPECT_EQ(Tables(diagram.Get())->Table(1).size(), 0u);
  // Without SQL of its own, nothing runs and nothing is made.
  SchematicElementClass* empty = NewElementClass(u"Empty");
  EXPECT_EQ(FromQuery(empty, 1, diagram.Get()), S_OK);
}

TEST_F(ElementCreationTest, ByNameTheDiagramsTableOfTheTypeDecides) {
  ComPtr<IMireloDiagram> diagram = OpenDiagram();
  SchematicElementClass* lines = NewElementClass(u"Lines", orvoSchematicLinkType);
  SchematicElementClass* stations = NewElementClass(u"Stations", orvoSchematicNodeType);
  ComPtr<IMireloElement> link, node, again;
  ASSERT_EQ(ByName(lines, u"A", diagram.Get(), &link), S_OK);
  // Each type has its own table: a node may share a link's name.
  ASSERT_EQ(ByName(stations, u"A", diagram.Get(), &node), S_OK);
  EXPECT_NE(link.Get(), node.Get());
  EXPECT_EQ(ByName(stations, u"A", diagram.Get(), &again), SCH_E_ELEMENT_EXISTS);
  EXPECT_EQ(reporter_.Reports().back().argument, u"A");
  EXPECT_FALSE(again);
  EXPECT_EQ(Script().calls, (Calls{"link A of Lines", "node A of Stations"}));
}

TEST_F(ElementCreationTest, ByNameAnElementThatCannotStartIsNotKept) {
  ComPtr<IMireloDiagram> diagram = OpenDiagram();
  SchematicElementClass* stations = NewElementClass(u"Stations");
  ComPtr<IMireloElement> element;
  // The diagram refuses a name of 128 characters.
  EXPECT_EQ(ByName(stations, std::u16string(128, u'n'), diagram.Get(), &element),
            SCH_E_NAME_TOO_LONG);
  EXPECT_FALSE(element);
  EXPECT_EQ(Script().elementsAlive, 0);
  EXPECT_EQ(ByName(stations, std::u16string(127, u'n'), diagram.Get(), &element), S_OK);
  element = nullptr;
  Script().elementFactoryThrows = true;
  EXPECT_EQ(ByName(stations, u"N2", diagram.Get(), &element), E_FAIL);
  Script().elementFactoryThrows = false;
  // Neither a diagram that is no net nor a null name will do.
  ComPtr<IMireloElement> none;
  EXPECT_EQ(As<ISchematicElementClassImpl>(stations)->CreateMireloElement(nullptr, diagram.Get(),
                                                                          none.Put()),
            E_UNEXPECTED);
  EXPECT_EQ(ByName(stations, u"N3", Dataset(), &element), E_UNEXPECTED);
  EXPECT_EQ(ByName(stations, u"N3", nullptr, &element), E_UNEXPECTED);
  // A class of no known kind makes nothing.
  SchematicElementClass* unknown = NewElementClass(u"Unknown", 6);
  EXPECT_EQ(ByName(unknown, u"N4", diagram.Get(), &element), E_FAIL);
}

}  // namespace
}  // namespace orvo::testing
