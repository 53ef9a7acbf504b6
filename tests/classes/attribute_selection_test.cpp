// The attributes an element class hands its elements for an occasion: by the
// occasion's code and the attributes' evaluation modes, names and kinds, its
// own before those of its parents, and the predefined ones of its type.
#include <gtest/gtest.h>

#include "classes/library_class_fixture.h"
#include "interfaces/element_types.h"

namespace orvo::testing {
namespace {

using Names = std::vector<std::u16string>;

class AttributeSelectionTest : public LibraryClassTest {
 protected:
  // Drains the enumerator until a call answers something other than S_OK or hands out nothing. A
  // null enumerator reads as an empty list, so callers that must tell the two apart check the
  // pointer themselves.
  static Names Read(IEnumSchematicAttribute* attributes) {
    Names names;
    ComPtr<ISchematicAttribute> next;
    while (attributes && attributes->Next(next.Put()) == S_OK && next)
      names.push_back(NameOf(next.Get()));
    return names;
  }
  // Expects S_OK for whatever code is passed, so a code that selects nothing still has to succeed.
  // The check does not end the test; the names are read and compared either way.
  Names Event(SchematicElementClass* klass, LONG code) {
    ComPtr<IEnumSchematicAttribute> attributes;
    EXPECT_EQ(As<ISchematicElementClassImpl>(klass)->get_EventAttributes(code, attributes.Put()),
              S_OK);
    return Read(attributes.Get());
  }
  // A node class with an attribute of every mode, two reserved and a composite.
  SchematicElementClass* Stations() {
    SchematicElementClass* stations = NewElementClass(u"Stations", orvoSchematicNodeType);
    // The second number decides the selections below: it runs 0, 1, 2, 3 over the first four
    // attributes. The order of adding matters too, because the expected lists repeat it.
    AddAttribute(stations, u"Zero", 0, 0);
    AddAttribute(stations, u"One", 2, 1);
    AddAttribute(stations, u"Two", 0, 2);
    AddAttribute(stations, u"Three", 1, 3);
    AddAttribute(stations, u"FOID", 0, 2);
    AddAttribute(stations, u"InitialXPosition", 2, 1);
    AddAttribute(stations, u"Label", 0, 2, CLSID_SchematicAttributeFormatted);
    return stations;
  }
};

TEST_F(AttributeSelectionTest, TheCodeChoosesByModeNameAndKind) {
  SchematicElementClass* stations = Stations();
  // Second numbers 1 and 2 pass, 0 and 3 do not, so Zero and Three are absent here and from each
  // list below.
  const Names onEvents = {u"One", u"Two", u"FOID", u"InitialXPosition", u"Label"};
  struct Case {
    LONG code;
    Names expected;
  };
  // Code 1 narrows the choice to mode 2, codes 3 to 5 take modes 1 and 2, codes 6 to 8 also drop
  // the reserved FOID and InitialXPosition, and code 9 keeps those but drops the formatted Label.
  // Code 2 and the codes outside 1 to 9 give an empty list, not an error.
  const Case cases[] = {
      {1, {u"Two", u"FOID", u"Label"}},
      {2, {}},
      {3, onEvents},
      {4, onEvents},
      {5, onEvents},
      {6, {u"One", u"Two", u"Label"}},
      {7, {u"One", u"Two", u"Label"}},
      {8, {u"One", u"Two", u"Label"}},
      {9, {u"One", u"Two", u"FOID", u"InitialXPosition"}},
      {0, {}},
      {10, {}},
      {-1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Event(stations, c.code), c.expected);
  }
  // The evaluated attributes take no code and must match what codes 3 to 5 select.
  ComPtr<IEnumSchematicAttribute> evaluated;
  ASSERT_EQ(As<ISchematicElementClassImpl>(stations)->get_EvaluatedAttributes(evaluated.Put()),
            S_OK);
  EXPECT_EQ(Read(evaluated.Get()), onEvents);
}

TEST_F(AttributeSelectionTest, AReservedNameCountsByTheClassesType) {
  SchematicElementClass* lines = NewElementClass(u"Lines", orvoSchematicLinkType);
  AddAttribute(lines, u"InitialXPosition", 2, 1);
  AddAttribute(lines, u"FOID", 0, 2);
  // On a link class code 6 still drops FOID but lets InitialXPosition through, which the node
  // class above left out for the same code.
  EXPECT_EQ(Event(lines, 6), (Names{u"InitialXPosition"}));
}

TEST_F(AttributeSelectionTest, ParentsAddTheNamesNotTakenYet) {
  SchematicElementClass* root = NewElementClass(u"Root");
  SchematicElementClass* base = NewElementClass(u"Base");
  SchematicElementClass* stations = NewElementClass(u"Stations");
  ASSERT_EQ(As<ISchematicElementClassImpl>(base)->putref_Parent(Public(root)), S_OK);
  ASSERT_EQ(As<ISchematicElementClassImpl>(stations)->putref_Parent(Public(base)), S_OK);
  AddAttribute(root, u"label", 0, 2);
  AddAttribute(root, u"Depth", 0, 2);
  AddAttribute(base, u"Label", 0, 2);
  // The two Depth attributes differ in mode, 1 here and 2 on the root, so the results below show
  // which of them was picked.
  AddAttribute(base, u"Depth", 2, 1);
  AddAttribute(stations, u"Label", 0, 2);
  // The own Label; the parent's Label is taken, the grandparent's label is not
  // (names compare exactly), and Depth is the nearest's.
  EXPECT_EQ(Event(stations, 3), (Names{u"Label", u"Depth", u"label"}));
  // Code 1 takes mode 2 only. The base's Depth has mode 1, so it is not selected and does not take
  // the name either; the root's Depth then comes in, after the root's label because it was added
  // later.
  EXPECT_EQ(Event(stations, 1), (Names{u"Label", u"label", u"Depth"}));
  EXPECT_EQ(Event(stations, 2), Names{});
}

TEST_F(AttributeSelectionTest, PredefinedAttributesOfTheType) {
  SchematicElementClass* base = NewElementClass(u"Base");
  SchematicElementClass* stations = NewElementClass(u"Stations");
  ComPtr<IEnumSchematicAttribute> attributes;
  ComPtr<ISchematicElementClassImpl> impl = As<ISchematicElementClassImpl>(stations);
  // With no attribute on the class yet, the answer is S_FALSE and the enumerator stays null,
  // unlike the event lists, which answer S_OK.
  EXPECT_EQ(impl->get_PredefinedAttributes(3, attributes.Put()), S_FALSE);
  EXPECT_FALSE(attributes);
  ASSERT_EQ(impl->putref_Parent(Public(base)), S_OK);
  AddAttribute(base, u"RootFlag", 0, 2);
  AddAttribute(stations, u"InitialXPosition", 2, 1);
  // Caption has the right mode but is no predefined name, so it is missing from both results
  // below.
  AddAttribute(stations, u"Caption", 0, 2);
  ASSERT_EQ(impl->get_PredefinedAttributes(3, attributes.Put()), S_OK);
  EXPECT_EQ(Read(attributes.Get()), (Names{u"InitialXPosition", u"RootFlag"}));
  // Code 1 filters by mode here as well: InitialXPosition has mode 1 and drops out, while the
  // parent's RootFlag has mode 2 and stays.
  ASSERT_EQ(impl->get_PredefinedAttributes(1, attributes.Put()), S_OK);
  EXPECT_EQ(Read(attributes.Get()), (Names{u"RootFlag"}));
}

}  // namespace
}  // namespace orvo::testing
