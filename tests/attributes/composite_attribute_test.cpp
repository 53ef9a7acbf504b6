// What the composite kinds share: names resolved without self or cycles, the
// cycle test, the texts kept current when components change, and composites
// whose components are gone.
#include <gtest/gtest.h>

#include "attributes/composite_fixture.h"
#include "dataset/enumerator_fill.h"
#include "interfaces/enumerators.h"

namespace orvo::testing {
namespace {

// Puts composite attributes over test components and checks what they keep, write and answer as
// those components change. A test makes the components first, names them in a formatted attribute
// through FormattedOver, then renames, deletes or hands in attributes. KeptAttributes shows which
// names found an attribute, Uses asks about dependence, and the text value for an object shows the
// effect of both. Names and kept attributes are compared separately because a name can stay in the
// list with no attribute behind it. Where no other class is given, attributes go into the
// fixture's elements_.
class CompositeTest : public CompositeAttributeTest {
 protected:
  // The format has two placeholders however many parts are given, so the expected texts show what
  // became of each. A name without an attribute gives an empty piece, while a placeholder beyond
  // the names stays as "%s".
  ComPtr<ISchematicAttributeFormatted> FormattedOver(std::u16string_view name,
                                                     const std::vector<std::u16string>& parts) {
    ComPtr<ISchematicAttributeFormatted> formatted =
        Create<ISchematicAttributeFormatted>(name, CLSID_SchematicAttributeFormatted);
    EXPECT_EQ(formatted->put_FormatString(BString(u"%s|%s").Get()), S_OK);
    EXPECT_EQ(formatted->put_AttributeNames(NameArray(parts).Get()), S_OK);
    return formatted;
  }
};

// The attributes a formatted attribute kept, by name.
std::vector<std::u16string> KeptAttributes(ISchematicAttributeFormatted* formatted) {
  ComPtr<IEnumSchematicAttribute> attributes;
  // The list of resolved attributes is read through the Impl interface; the public
  // get_AttributeNames would also give the names that found nothing.
  EXPECT_EQ(ComPtr<ISchematicAttributeFormatted>(formatted)
                .As<ISchematicAttributeFormattedImpl>()
                ->get_Attributes(attributes.Put()),
            S_OK);
  std::vector<std::u16string> names;
  ComPtr<ISchematicAttribute> attribute;
  while (attributes->Next(attribute.Put()) == S_OK)
    names.push_back(NameOf(attribute.Get()));
  return names;
}

VARIANT_BOOL Uses(IUnknown* composite, IUnknown* attribute) {
  VARIANT_BOOL uses = VARIANT_FALSE;
  ComPtr<ISchematicAttribute> used;
  // A null attribute leaves `used` null, so a test can ask about no attribute at all.
  if (attribute) attribute->QueryInterface(ISchematicAttribute::iid, used.PutVoid());
  EXPECT_EQ(ComPtr<IUnknown>(composite).As<ISchematicCompositeAttribute>()->Uses(used.Get(), &uses),
            S_OK);
  return uses;
}

TEST_F(CompositeTest, EachKindAnswersItsDisplayNameAndItsInterface) {
  struct Case {
    CLSID kind;
    IID answered;
    std::u16string_view text;
  };
  const Case cases[] = {
      {CLSID_SchematicAttributeFormatted, ISchematicAttributeFormatted::iid,
       u"Schematic attribute formatted"},
      {CLSID_SchematicAttributeQuery, ISchematicAttributeQuery::iid, u"Schematic attribute query"},
      {CLSID_SchematicAttributeFunction, ISchematicAttributeFunction::iid,
       u"Schematic attribute function"},
      {CLSID_SchematicAttributeScript, ISchematicAttributeScript::iid,
       u"Schematic attribute script"},
  };
  int index = 0;
  for (const Case& c : cases) {
    // The four attributes live in one class together, so the index gives them different names: Aa,
    // Ab, Ac and Ad.
    ComPtr<ISchematicAttribute> attribute =
        CreateAttribute(elements_, u"A" + std::u16string(1, u'a' + index++), c.kind);
    BString name;
    ASSERT_EQ(attribute->get_TypeDisplayName(name.Put()), S_OK);
    EXPECT_EQ(name.View(), c.text);
    // The kind interface is the answer for ISchematicAttribute too.
    ComPtr<IUnknown> kind;
    ASSERT_EQ(attribute->QueryInterface(c.answered, kind.PutVoid()), S_OK);
    // The raw pointers are compared, which asks for more than COM identity: the query must give
    // the same interface pointer, not just another interface of the same object.
    EXPECT_EQ(static_cast<IUnknown*>(attribute.Get()), kind.Get());
  }
}

TEST_F(CompositeTest, NamesResolveNeitherToTheAttributeItselfNorIntoACycle) {
  ComPtr<ISchematicAttribute> part = Component(u"Part", Variant(u"p"));
  ComPtr<ISchematicAttributeFormatted> inner = FormattedOver(u"Inner", {u"Part"});
  // Outer lists its own name as well as Inner. Its own name is dropped from the kept attributes
  // but still fills the second placeholder, with nothing.
  ComPtr<ISchematicAttributeFormatted> outer = FormattedOver(u"Outer", {u"Inner", u"Outer"});
  EXPECT_EQ(KeptAttributes(outer.Get()), (std::vector<std::u16string>{u"Inner"}));
  EXPECT_EQ(Uses(outer.Get(), part.Get()), VARIANT_TRUE);  // through Inner
  EXPECT_EQ(Uses(outer.Get(), inner.Get()), VARIANT_TRUE);
  EXPECT_EQ(Uses(inner.Get(), outer.Get()), VARIANT_FALSE);
  EXPECT_EQ(Uses(inner.Get(), nullptr), VARIANT_FALSE);
  // Inner taking Outer would close a cycle: the name stays, without attribute.
  ASSERT_EQ(inner->put_AttributeNames(NameArray({u"Part", u"Outer"}).Get()), S_OK);
  EXPECT_EQ(KeptAttributes(inner.Get()), (std::vector<std::u16string>{u"Part"}));
  ComPtr<CachingObject> object = NewElement();
  // Inner gives "p|", as its second name has no attribute. Outer puts that before its own bar and
  // adds an empty piece for its own name: "p|" + "|" + "" is "p||".
  EXPECT_EQ(TextValueOf(outer.Get(), Identity(object)), u"p||");
}

TEST_F(CompositeTest, AttributesHandedInAreKeptOnlyWhereTheClassResolvesThem) {
  ComPtr<ISchematicAttribute> part = Component(u"Part", Variant(u"p"));
  ComPtr<ISchematicAttributeFormatted> inner = FormattedOver(u"Inner", {u"Part"});
  ComPtr<ISchematicAttributeFormatted> outer = FormattedOver(u"Outer", {u"Inner"});
  ComPtr<ISchematicAttribute> stranger = Component(u"Stranger", Variant(u"s"), NewClass(u"Others"));
  // The attribute itself, one that uses it, and one of another class.
  std::vector<ComPtr<ISchematicAttribute>> given{As<ISchematicAttribute>(part.Get()),
                                                 As<ISchematicAttribute>(inner.Get()),
                                                 As<ISchematicAttribute>(outer.Get()), stranger};
  ComPtr<IEnumSchematicAttribute> attributes;
  // The extra parentheses keep the commas between the template arguments from splitting the
  // macro's arguments.
  ASSERT_EQ(
      (HandOutEnumerator<IEnumSchematicAttribute, ISchematicAttribute, 4>(given, attributes.Put())),
      S_OK);
  ASSERT_EQ(As<ISchematicAttributeFormattedImpl>(inner.Get())->putref_Attributes(attributes.Get()),
            S_OK);
  Variant names;
  ASSERT_EQ(inner->get_AttributeNames(names.Put()), S_OK);
  // All four names are listed in the order handed in, including those whose attribute was turned
  // away.
  EXPECT_EQ(NamesOf(names),
            (std::vector<std::u16string>{u"Part", u"Inner", u"Outer", u"Stranger"}));
  EXPECT_EQ(KeptAttributes(inner.Get()), (std::vector<std::u16string>{u"Part"}));
  // A value over them ends: the cycle was never made.
  ComPtr<CachingObject> object = NewElement();
  // Inner has four names but two placeholders, so it takes Part and the empty Inner and gives
  // "p|". Outer has a single name, so its second placeholder stays: "p||%s".
  EXPECT_EQ(TextValueOf(outer.Get(), Identity(object)), u"p||%s");
}

TEST_F(CompositeTest, ARenamedComponentIsWrittenUnderItsNewName) {
  ComPtr<ISchematicAttribute> part = Component(u"Part", Variant(u"p"));
  ComPtr<ISchematicAttributeFormatted> formatted = FormattedOver(u"Label", {u"Part"});
  ASSERT_EQ(part->put_Name(BString(u"Piece").Get()), S_OK);
  // The parameter text is the format, then '#', then the names. It must follow the rename, or a
  // later load would look for a component called Part.
  EXPECT_EQ(InitStringOf(formatted.Get()), u"%s|%s#Piece");
  ComPtr<CachingObject> object = NewElement();
  EXPECT_EQ(TextValueOf(formatted.Get(), Identity(object)), u"p|%s");
}

TEST_F(CompositeTest, ADeletedComponentDeletesItsCompositesUnderTheComponentCheck) {
  struct Case {
    const char* label;
    BYTE check;
  };
  // Each pass makes its own class, "Class 1" or "Class 0", so the names Part, First and Second can
  // be used again.
  for (const Case& c : {Case{"check set", 1}, Case{"check off", 0}}) {
    SCOPED_TRACE(c.label);
    TestObjectClass* elements = NewClass(std::u16string(u"Class ") + (c.check ? u"1" : u"0"));
    dataset_->SetComponentCheck(c.check);
    ComPtr<ISchematicAttribute> part = Component(u"Part", Variant(u"p"), elements);
    ComPtr<ISchematicAttributeFormatted> first =
        Create<ISchematicAttributeFormatted>(u"First", CLSID_SchematicAttributeFormatted, elements);
    ComPtr<ISchematicAttributeFormatted> second = Create<ISchematicAttributeFormatted>(
        u"Second", CLSID_SchematicAttributeFormatted, elements);
    // Two composites share the part, so the deletion has to reach the second after it has dealt
    // with the first.
    for (const auto& composite : {first, second}) {
      ASSERT_EQ(composite->put_FormatString(BString(u"<%s>").Get()), S_OK);
      ASSERT_EQ(composite->put_AttributeNames(NameArray({u"Part"}).Get()), S_OK);
    }
    // The component goes while only the class holds it.
    ASSERT_EQ(part->Delete(), S_OK);
    // Lets go of the test's own reference too, so nothing here keeps the deleted component alive
    // while the composites are read.
    part = nullptr;
    ComPtr<CachingObject> object = NewElement();
    for (const auto& composite : {first, second}) {
      BString name;
      if (c.check) {
        // With the check set, the composites are deleted along with their component and the class
        // no longer holds them.
        EXPECT_EQ(composite->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
        EXPECT_FALSE(elements->HoldsAttribute(composite.Get()));
      } else {
        // With the check off, the composites live on: the placeholder of "<%s>" gives an empty
        // piece and no attribute is kept.
        EXPECT_EQ(TextValueOf(composite.Get(), Identity(object)), u"<>");
        EXPECT_EQ(KeptAttributes(composite.Get()), std::vector<std::u16string>{});
      }
    }
  }
}

TEST_F(CompositeTest, ADeletedCompositeAnswersItsOwnInterfacesDeletedButUses) {
  ComPtr<ISchematicAttribute> part = Component(u"Part", Variant(u"p"));
  ComPtr<ISchematicAttributeFormatted> formatted = FormattedOver(u"Label", {u"Part"});
  ASSERT_EQ(formatted->Delete(), S_OK);
  BString format;
  EXPECT_EQ(formatted->get_FormatString(format.Put()), SCH_E_OBJECT_DELETED);
  // back() is the latest report, so this has to follow the failing call directly. It must name the
  // interface that was called, which differs between the two calls here.
  EXPECT_EQ(reporter_.Reports().back().failing, ISchematicAttributeFormatted::iid);
  EXPECT_EQ(As<ISchematicObjectModelUpdate>(formatted.Get())->ReloadInitString(),
            SCH_E_OBJECT_DELETED);
  EXPECT_EQ(reporter_.Reports().back().failing, ISchematicObjectModelUpdate::iid);
  // Uses has no deleted test, and the deleted attribute has let go of its parts.
  EXPECT_EQ(Uses(formatted.Get(), part.Get()), VARIANT_FALSE);
}


TEST_F(CompositeTest, CompositesDeletedByTheReloadAreNotAskedAgain) {
  dataset_->SetComponentCheck(1);
  ComPtr<ISchematicAttribute> part = Component(u"Part", Variant(u"p"));
  ComPtr<ISchematicAttributeFormatted> first = FormattedOver(u"First", {u"Part"});
  ComPtr<ISchematicAttributeFormatted> second = FormattedOver(u"Second", {u"Part"});
  // The reports made so far are counted first, so the loop below looks just at those the deletion
  // caused.
  const size_t before = reporter_.Reports().size();
  ASSERT_EQ(part->Delete(), S_OK);
  for (const auto& composite : {first, second})
    EXPECT_FALSE(elements_->HoldsAttribute(composite.Get()));
  // The reload that deleted the second one does not ask it to read again.
  for (size_t i = before; i < reporter_.Reports().size(); ++i)
    EXPECT_NE(reporter_.Reports()[i].code, SCH_E_OBJECT_DELETED);
}

TEST_F(CompositeTest, AnAttributeOfAnotherClassHandedInIsKeptAsItsNameOnly) {
  ComPtr<ISchematicAttribute> part = Component(u"Part", Variant(u"p"));
  // Has the name of the class's own Part but another value and another class, so a match by name
  // alone would go unnoticed without the check of the kept attributes.
  ComPtr<ISchematicAttribute> namesake = Component(u"Part", Variant(u"q"), NewClass(u"Others"));
  ComPtr<ISchematicAttributeFormatted> formatted =
      Create<ISchematicAttributeFormatted>(u"Label", CLSID_SchematicAttributeFormatted);
  std::vector<ComPtr<ISchematicAttribute>> given{namesake};
  ComPtr<IEnumSchematicAttribute> attributes;
  ASSERT_EQ(
      (HandOutEnumerator<IEnumSchematicAttribute, ISchematicAttribute, 4>(given, attributes.Put())),
      S_OK);
  ASSERT_EQ(
      As<ISchematicAttributeFormattedImpl>(formatted.Get())->putref_Attributes(attributes.Get()),
      S_OK);
  Variant names;
  ASSERT_EQ(formatted->get_AttributeNames(names.Put()), S_OK);
  EXPECT_EQ(NamesOf(names), std::vector<std::u16string>{u"Part"});
  // The class's own Part is not taken in place of the stranger either, though its name is the one
  // listed.
  EXPECT_EQ(KeptAttributes(formatted.Get()), std::vector<std::u16string>{});
}

}  // namespace
}  // namespace orvo::testing
