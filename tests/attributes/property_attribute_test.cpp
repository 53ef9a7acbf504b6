// The property and static kinds' parameters: their texts, the storage names
// they default to, the static kind's pieces kept beside its text, and the
// pieces it takes of a property value.
#include <gtest/gtest.h>

#include "attributes/static_attribute.h"
#include "classes/class_fixture.h"
#include "classes/property_keys.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "interfaces/error_codes.h"
#include "library_kinds_fixture.h"
#include "support/attributes/user_data_object.h"
#include "support/elements/element_doubles.h"
#include "support/geodatabase/source_class_double.h"

namespace orvo::testing {
namespace {

// Checks how the property and static kinds read and write their '#'-separated text, which storage
// name and field they derive from it, and how the static kind cuts a piece out of a property
// value. Texts go in through ReadText or the setters and are read back through the getters or from
// the stored parameters. Values come from GetValue on element doubles, whose initial properties
// supply the input and whose puts show what was cached. The piece count and index are not part of
// the text: they are set through ISchematicAttributeStaticImpl and stored under keys of their own.
std::u16string Text(HRESULT (ISchematicAttributeProperty::*getter)(BSTR*),
                    ISchematicAttributeProperty* attribute) {
  BString text;
  (attribute->*getter)(text.Put());
  return std::u16string(text.View());
}
// The type of the member pointer picks this overload or the one above. The HRESULT is dropped, so
// a getter that fails without writing reads as an empty text.
std::u16string Text(HRESULT (ISchematicAttributeStatic::*getter)(BSTR*),
                    ISchematicAttributeStatic* attribute) {
  BString text;
  (attribute->*getter)(text.Put());
  return std::u16string(text.View());
}

// The "?" marks a key that is absent or holds no text, so that neither can be taken for a stored
// empty text.
std::u16string StoredText(IUnknown* attribute, const OLECHAR* key) {
  const Variant text = GetKey(ParametersOf(attribute).Get(), key);
  return text.Type() == VT_BSTR ? std::u16string(com::View(text.Get().bstrVal)) : u"?";
}

class PropertyAttributeTest : public WithLibraryKinds<ObjectClassTest> {
 protected:
  void SetUp() override {
    WithLibraryKinds<ObjectClassTest>::SetUp();
    elements_ = NewClass(u"Elements");
  }
  ComPtr<ISchematicAttributeProperty> NewProperty(std::u16string_view name) {
    return NewKind<ISchematicAttributeProperty>(Public(elements_).Get(), name,
                                                CLSID_SchematicAttributeProperty);
  }
  ComPtr<ISchematicAttributeStatic> NewStatic(std::u16string_view name) {
    return NewKind<ISchematicAttributeStatic>(Public(elements_).Get(), name,
                                              CLSID_SchematicAttributeStatic);
  }
  // The returned HRESULT is the verdict on the text itself: E_FAIL when it has the wrong number of
  // parts.
  static HRESULT ReadText(IUnknown* attribute, std::u16string_view text) {
    ComPtr<ISchematicAttributeV9xImpl> older;
    attribute->QueryInterface(ISchematicAttributeV9xImpl::iid, older.PutVoid());
    return older->put_InitString(BString(text).Get());
  }

  // Kept as the test double, not as its public interface, because the storage field test sets
  // associatedClass on it. Public() gives the interface that attributes are created through.
  TestObjectClass* elements_ = nullptr;
};

TEST_F(PropertyAttributeTest, APropertyTextHasExactlyTwoParts) {
  struct Case {
    std::u16string text;
    HRESULT read;
    std::u16string field, property;
  };
  // One unescaped '#' makes two parts, and either may be empty, so "#" alone is valid. In the
  // second case the text is PROPERTYSET\#2#Width: the backslash makes the first '#' part of the
  // name, which leaves PROPERTYSET#2 and Width.
  const Case cases[] = {
      {u"PROPERTYSET#Width", S_OK, u"PROPERTYSET", u"Width"},
      {u"PROPERTYSET\\#2#Width", S_OK, u"PROPERTYSET#2", u"Width"},
      {u"#", S_OK, u"", u""},
      {u"A#B#C", E_FAIL, u"", u""},
      {u"Width", E_FAIL, u"", u""},
      {u"", E_FAIL, u"", u""},
  };
  ComPtr<ISchematicAttributeProperty> property = NewProperty(u"Width");
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.text));
    // A valid text goes in first, so that a refused one is seen to clear the names: after "Width"
    // both must be empty, not OLD and Old.
    ASSERT_EQ(ReadText(property.Get(), u"OLD#Old"), S_OK);
    EXPECT_EQ(ReadText(property.Get(), c.text), c.read);
    EXPECT_EQ(Text(&ISchematicAttributeProperty::get_PropertySetFieldName, property.Get()),
              c.field);
    EXPECT_EQ(Text(&ISchematicAttributeProperty::get_PropertyName, property.Get()), c.property);
  }
  // The setters write the text again, without escaping.
  ASSERT_EQ(property->put_PropertySetFieldName(BString(u"PROPERTYSET").Get()), S_OK);
  ASSERT_EQ(property->put_PropertyName(BString(u"Width").Get()), S_OK);
  EXPECT_EQ(StoredText(property.Get(), u"ParametersInitString"), u"PROPERTYSET#Width");
  // A text of a newer version leaves the names as they were.
  ComPtr<IPropertySet> newer = ParametersOf(property.Get());
  // A#B alone would be a valid text, giving field A and property B; it is the version 2 beside it
  // that keeps it from being read.
  SetKey(newer.Get(), u"ParametersVersion", Variant(SHORT{2}).Get());
  SetKey(newer.Get(), u"ParametersInitString", Variant(u"A#B").Get());
  ComPtr<ISchematicAttributeProperty> read = NewProperty(u"Read");
  ASSERT_EQ(read->put_PropertyName(BString(u"Mine").Get()), S_OK);
  EXPECT_EQ(read.As<ISchematicAttributeImpl>()->SetParameters(newer.Get()), S_OK);
  EXPECT_EQ(Text(&ISchematicAttributeProperty::get_PropertyName, read.Get()), u"Mine");
  // The stored text is written from the attribute's own names, an empty field and Mine, and not
  // carried over from the newer parameters.
  EXPECT_EQ(StoredText(read.Get(), u"ParametersInitString"), u"#Mine");
}

TEST_F(PropertyAttributeTest, AStaticTextHasExactlyFourPartsAndItsFlagIsExactlyYes) {
  struct Case {
    std::u16string text;
    HRESULT read;
    std::u16string field;
    VARIANT_BOOL flag;
    std::u16string property;
  };
  // The parts are the property-set field, the property name, the flag and the field name. A flag
  // other than Yes is no error: "yes" is read with S_OK and gives VARIANT_FALSE. Three or five
  // parts are refused.
  const Case cases[] = {
      {u"PROPERTYSET#Name#Yes#OWNER", S_OK, u"OWNER", VARIANT_TRUE, u"Name"},
      {u"PROPERTYSET#Name#yes#OWNER", S_OK, u"OWNER", VARIANT_FALSE, u"Name"},
      {u"PROPERTYSET#Name#No#OWNER", S_OK, u"OWNER", VARIANT_FALSE, u"Name"},
      {u"PROPERTYSET#Name#Yes", E_FAIL, u"", VARIANT_FALSE, u""},
      {u"A#B#Yes#C#D", E_FAIL, u"", VARIANT_FALSE, u""},
  };
  ComPtr<ISchematicAttributeStatic> attribute = NewStatic(u"Owner");
  ComPtr<ISchematicAttributeProperty> property = attribute.As<ISchematicAttributeProperty>();
  ASSERT_TRUE(property);
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.text));
    // Starts with the flag set and all names filled, so a refusal must visibly reset them.
    // PROPERTYSET#Name#Yes has Yes in the flag's place, yet the flag must end up false.
    ASSERT_EQ(ReadText(attribute.Get(), u"OLD#Old#Yes#Before"), S_OK);
    EXPECT_EQ(ReadText(attribute.Get(), c.text), c.read);
    EXPECT_EQ(Text(&ISchematicAttributeStatic::get_FieldName, attribute.Get()), c.field);
    EXPECT_EQ(Text(&ISchematicAttributeProperty::get_PropertyName, property.Get()), c.property);
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that writes nothing is
    // caught.
    VARIANT_BOOL flag = 7;
    ASSERT_EQ(attribute->get_UseDomainDescription(&flag), S_OK);
    EXPECT_EQ(flag, c.flag);
  }
  // The last case was refused and left every part empty, so a full text is needed before the flag
  // is changed within it.
  ASSERT_EQ(ReadText(attribute.Get(), u"PROPERTYSET#Name#No#OWNER"), S_OK);
  // Only VARIANT_TRUE sets the flag.
  ASSERT_EQ(attribute->put_UseDomainDescription(1), S_OK);
  EXPECT_EQ(StoredText(attribute.Get(), u"ParametersInitString"), u"PROPERTYSET#Name#No#OWNER");
  ASSERT_EQ(attribute->put_UseDomainDescription(VARIANT_TRUE), S_OK);
  EXPECT_EQ(StoredText(attribute.Get(), u"ParametersInitString"), u"PROPERTYSET#Name#Yes#OWNER");
}

TEST_F(PropertyAttributeTest, AnEmptyStorageNameBecomesTheKindsNameAndIsKept) {
  struct Case {
    const char* label;
    bool isStatic;
    std::u16string member;  // the property name, or the static's field name
    std::u16string storageName;
  };
  // The storage name falls back in two steps: first to the property name, or the field name for a
  // static attribute, then to the attribute's own name, which is Attribute in each case.
  const Case cases[] = {
      {"property", false, u"Width", u"Width"},
      {"property without a name", false, u"", u"Attribute"},
      {"static", true, u"OWNER", u"OWNER"},
      {"static without a field", true, u"", u"Attribute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttribute> attribute;
    if (c.isStatic) {
      ComPtr<ISchematicAttributeStatic> made = NewStatic(u"Attribute");
      ASSERT_EQ(made->put_FieldName(BString(c.member).Get()), S_OK);
      // Gives the static attribute a property name too, to show that it is not used: without a
      // field name the storage name is Attribute, not P.
      ASSERT_EQ(made.As<ISchematicAttributeProperty>()->put_PropertyName(BString(u"P").Get()),
                S_OK);
      attribute = made.As<ISchematicAttribute>();
    } else {
      ComPtr<ISchematicAttributeProperty> made = NewProperty(u"Attribute");
      ASSERT_EQ(made->put_PropertyName(BString(c.member).Get()), S_OK);
      attribute = made.As<ISchematicAttribute>();
    }
    BString name;
    ASSERT_EQ(attribute.As<ISchematicAttributeManagementImpl>()->get_StorageName(name.Put()),
              S_OK);
    EXPECT_EQ(name.View(), c.storageName);
    // The name chosen by default must also be found in the parameters, not just be answered by the
    // getter.
    EXPECT_EQ(StoredText(attribute.Get(), u"ParametersStorageName"), c.storageName);
    // Its field, when the stored table has none, is a text field of that name.
    ComPtr<IField> field;
    ASSERT_EQ(attribute.As<ISchematicAttributeManagement>()->get_StorageField(field.Put()), S_OK);
    ASSERT_TRUE(field);
    // Starts at a type that is not expected, so a get_Type that writes nothing fails the check.
    FieldType type = kFieldBlob;
    field->get_Type(&type);
    EXPECT_EQ(type, kFieldString);
    attribute->Delete();
  }
}

// Both pointers are taken before Delete and keep the object in memory, so calls through either
// interface still reach it and must answer SCH_E_OBJECT_DELETED.
TEST_F(PropertyAttributeTest, TheKindOperationsOfADeletedAttributeFail) {
  ComPtr<ISchematicAttributeStatic> attribute = NewStatic(u"Owner");
  ComPtr<ISchematicAttributeProperty> property = attribute.As<ISchematicAttributeProperty>();
  ASSERT_EQ(attribute->Delete(), S_OK);
  BString text;
  VARIANT_BOOL flag;
  EXPECT_EQ(attribute->get_FieldName(text.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(attribute->put_UseDomainDescription(VARIANT_TRUE), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(attribute->get_UseDomainDescription(&flag), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(property->put_PropertyName(text.Get()), SCH_E_OBJECT_DELETED);
  // The piece setters have no checks.
  EXPECT_EQ(attribute.As<ISchematicAttributeStaticImpl>()->put_PieceCount(2), S_OK);
}

// ---------------------------------------------------------------------------
// Pieces

TEST(PieceOfTest, TakesThePieceAtItsIndexOrTheLastOne) {
  // 100000 dashes separate 100001 empty pieces, so index 99999 is still in range, while
  // 2147483647, the largest LONG, is far past the end and takes the last piece.
  const std::u16string dashes(100000, u'-');
  struct Case {
    std::u16string_view text;
    LONG index;
    std::u16string_view piece;
  };
  // A-B-C has pieces 0 to 2, so 3 and 5 both give C, while -1 gives an empty text and not the
  // first piece. Dashes side by side are not merged, and a dash at the end opens an empty last
  // piece: A-B- gives that piece for 2 and for 9.
  const Case cases[] = {
      {u"A-B-C", 0, u"A"},   {u"A-B-C", 1, u"B"},     {u"A-B-C", 2, u"C"},
      {u"A-B-C", 3, u"C"},   {u"A-B-C", 5, u"C"},     {u"A-B-C", -1, u""},
      {u"A--C", 1, u""},     {u"A-B-", 2, u""},       {u"A-B-", 9, u""},
      {u"ABC", 4, u"ABC"},   {u"", 0, u""},           {dashes, 0, u""},
      {dashes, 99999, u""},  {dashes, 2147483647, u""},
  };
  for (const Case& c : cases) {
    // Eight characters keep the label short for the long text; substr stops at the end of shorter
    // ones.
    SCOPED_TRACE(com::Utf16ToUtf8(c.text.substr(0, 8)) + " " + std::to_string(c.index));
    EXPECT_EQ(PieceOf(c.text, c.index), c.piece);
  }
}

class StaticPiecesTest : public PropertyAttributeTest {
 protected:
  // A static attribute over the property Name, pieces as given.
  ComPtr<ISchematicAttributeStatic> NewPieces(std::u16string_view name, LONG count, LONG index) {
    ComPtr<ISchematicAttributeStatic> made = NewStatic(name);
    // The text names the property Name and leaves domain descriptions off. It has no place for the
    // pieces, so they are set separately below.
    EXPECT_EQ(ReadText(made.Get(), u"PROPERTYSET#Name#No#NAME"), S_OK);
    ComPtr<ISchematicAttributeStaticImpl> pieces = made.As<ISchematicAttributeStaticImpl>();
    pieces->put_PieceCount(count);
    pieces->put_PieceIndex(index);
    return made;
  }
  // The value for an element whose initial properties hold Name.
  Variant ValueFor(ISchematicAttribute* attribute, const Variant& name, int* puts = nullptr) {
    // A new element for each call, so no value cached by an earlier call can answer this one.
    Held<UserDataObject> element(new UserDataObject());
    EXPECT_EQ(NewPropertySet(&element->initialProperties), S_OK);
    SetKey(element->initialProperties.Get(), u"Name", name.Get());
    Variant value;
    EXPECT_EQ(attribute->GetValue(element->Identity(), value.Put()), S_OK);
    if (puts) *puts = element->puts;
    return value;
  }
};

// The marker keeps a value that is no text apart from an empty piece, which is a text.
std::u16string TextOf(const Variant& value) {
  return value.Type() == VT_BSTR ? std::u16string(com::View(value.Get().bstrVal)) : u"(not text)";
}

TEST_F(StaticPiecesTest, PiecesOfATextAreTakenAndCached) {
  struct Case {
    LONG count, index;
    std::u16string piece;
  };
  // A count of 1 gives the whole text whatever the index, so {1, 2} gives A-B-C. With the counts 3
  // and -1 the text is cut, and the index follows the rules of PieceOf: 5 takes the last piece and
  // -1 gives an empty one.
  const Case cases[] = {{3, 0, u"A"}, {3, 1, u"B"}, {3, 2, u"C"},
                        {3, 5, u"C"}, {1, 2, u"A-B-C"}, {-1, -1, u""}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.index));
    ComPtr<ISchematicAttributeStatic> attribute =
        NewPieces(u"S" + std::u16string(1, u'a' + index++), c.count, c.index);
    int puts = 0;
    EXPECT_EQ(TextOf(ValueFor(attribute.Get(), Variant(u"A-B-C"), &puts)), c.piece);
    // One put is expected in each case, so the empty piece of the last case is cached like the
    // others.
    EXPECT_EQ(puts, 1);
  }
}

TEST_F(StaticPiecesTest, ANumberGivesAnEmptyValueAndNoPropertyNothingCached) {
  ComPtr<ISchematicAttributeStatic> attribute = NewPieces(u"Owner", 3, 1);
  // With a count of 3 the value would have to be cut, but a long has no pieces: the answer is
  // empty and still S_OK.
  EXPECT_EQ(ValueFor(attribute.Get(), Variant(LONG{12})).Type(), VT_EMPTY);
  // Starts at -1, so the 0 checked below must have come from the element's own count.
  int puts = -1;
  EXPECT_EQ(ValueFor(attribute.Get(), Variant(), &puts).Type(), VT_EMPTY);
  EXPECT_EQ(puts, 0);
}

TEST_F(StaticPiecesTest, ThePiecesAreKeptInTheParametersAndReadOnlyAsLongs) {
  ComPtr<ISchematicAttributeStatic> source = NewPieces(u"Owner", 3, 1);
  ComPtr<IPropertySet> parameters = ParametersOf(source.Get());
  EXPECT_EQ(GetKey(parameters.Get(), u"ParametersPieceCount").Type(), VT_I4);
  EXPECT_EQ(GetKey(parameters.Get(), u"ParametersPieceIndex").Type(), VT_I4);
  struct Case {
    const char* label;
    Variant count, index;
    std::u16string piece;
  };
  // The attribute that reads these has 3 and 2, which would give C. The empty piece for absent
  // values, shorts and texts shows that the old pair is not kept and that 3 and 1 count only as
  // longs. In the last case the index is not a long either, but a count of 1 gives the whole text
  // without needing it.
  const Case cases[] = {
      {"longs", Variant(LONG{3}), Variant(LONG{1}), u"B"},
      {"absent", Variant(), Variant(), u""},
      {"shorts", Variant(SHORT{3}), Variant(SHORT{1}), u""},
      {"texts", Variant(u"3"), Variant(u"1"), u""},
      {"a count of 1 as a long", Variant(LONG{1}), Variant(u"1"), u"A-B-C"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IPropertySet> stored = ParametersOf(source.Get());
    // Both keys are removed first and set again only where the case has a value, so an empty
    // Variant in the table means that the key is truly absent.
    stored->RemoveProperty(BString(u"ParametersPieceCount").Get());
    stored->RemoveProperty(BString(u"ParametersPieceIndex").Get());
    if (c.count.Type() != VT_EMPTY) SetKey(stored.Get(), u"ParametersPieceCount", c.count.Get());
    if (c.index.Type() != VT_EMPTY) SetKey(stored.Get(), u"ParametersPieceIndex", c.index.Get());
    ComPtr<ISchematicAttributeStatic> read = NewPieces(u"R" + std::u16string(1, u'a' + index++), 3, 2);
    ASSERT_EQ(read.As<ISchematicAttributeImpl>()->SetParameters(stored.Get()), S_OK);
    EXPECT_EQ(TextOf(ValueFor(read.Get(), Variant(u"A-B-C"))), c.piece);
  }
}

TEST_F(StaticPiecesTest, AFailedPropertyValueIsAnsweredAndNotCached) {
  ComPtr<ISchematicAttributeStatic> attribute = NewPieces(u"Owner", 3, 1);
  // An element whose class gives no row to read its properties from.
  Held<UserDataObject> element(new UserDataObject());
  Variant value;
  EXPECT_EQ(attribute->GetValue(element->Identity(), value.Put()), E_FAIL);
  // Cached values are kept under the attribute's name, so a missing Owner entry shows that the
  // failure left nothing behind.
  EXPECT_EQ(element->data.count(u"Owner"), 0u);
  // Nor is any object of another form taken.
  ComPtr<ISchematicObject> plain;
  // Attach takes over the reference the new object starts with instead of adding one, so the
  // pointer's release frees it.
  plain.Attach(static_cast<ISchematicObject*>(new TestSchematicObject()));
  EXPECT_EQ(attribute->GetValue(plain.Get(), value.Put()), E_FAIL);
}

// ---------------------------------------------------------------------------
// The static kind's storage field

ComPtr<IField> SourceField(std::u16string_view name, FieldType type, LONG length,
                           std::u16string_view alias) {
  // A field is filled in through IFieldEdit and handed out as IField, the interface it is read
  // through.
  ComPtr<IFieldEdit> edit;
  EXPECT_EQ(QvCreateInstance(CLSID_Field, &edit), S_OK);
  edit->put_Name(BString(name).Get());
  edit->put_Type(type);
  edit->put_Length(length);
  edit->put_AliasName(BString(alias).Get());
  return edit.As<IField>();
}

TEST_F(PropertyAttributeTest, AStaticAttributeStoresACopyOfItsSourceFieldUnderItsStorageName) {
  ComPtr<IFieldsEdit> fields;
  ASSERT_EQ(QvCreateInstance(CLSID_Fields, &fields), S_OK);
  fields->AddField(SourceField(u"OBJECTID", kFieldOID, 4, u"Object").Get());
  fields->AddField(SourceField(u"OWNER", kFieldString, 40, u"Owner name").Get());
  fields->AddField(SourceField(u"RATING", kFieldDouble, 8, u"Rating").Get());
  ComPtr<SourceClassDouble> source = SourceClassDouble::Make();
  source->fields = fields.As<IFields>();
  struct Case {
    const char* label;
    std::u16string field;
    VARIANT_BOOL useDomainDescription;
    bool withSource;
    FieldType type;
    LONG length;  // 0: not looked at
  };
  // The copy has the source field's type with these exceptions: an object ID becomes an integer,
  // domain descriptions make it a text even for the double RATING, and without a source field it
  // is a text. The length is compared for OWNER alone, whose 40 must be carried over.
  const Case cases[] = {
      {"a text field", u"OWNER", VARIANT_FALSE, true, kFieldString, 40},
      {"a number", u"RATING", VARIANT_FALSE, true, kFieldDouble, 0},
      {"an object ID is a plain number", u"OBJECTID", VARIANT_FALSE, true, kFieldInteger, 0},
      {"domain descriptions are texts", u"RATING", VARIANT_TRUE, true, kFieldString, 0},
      {"a field the source lacks", u"MISSING", VARIANT_FALSE, true, kFieldString, 0},
      {"no source class", u"RATING", VARIANT_FALSE, false, kFieldString, 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Set before the attribute is made and its field asked for, since the source field is looked
    // up in this class. Null stands for a class without a source.
    elements_->associatedClass =
        c.withSource ? source.As<IClass>() : nullptr;
    ComPtr<ISchematicAttributeStatic> attribute =
        NewStatic(u"S" + std::u16string(1, u'a' + index++));
    // No storage name is set, so it falls back to this field name; that is why the stored field's
    // name is compared with c.field below.
    ASSERT_EQ(attribute->put_FieldName(BString(c.field).Get()), S_OK);
    ASSERT_EQ(attribute->put_UseDomainDescription(c.useDomainDescription), S_OK);
    ComPtr<IField> field;
    ASSERT_EQ(attribute.As<ISchematicAttributeManagement>()->get_StorageField(field.Put()), S_OK);
    ASSERT_TRUE(field);
    // Neither the blob type nor the length -1 below is expected by a case, so a getter that writes
    // nothing is noticed.
    FieldType type = kFieldBlob;
    LONG length = -1;
    BString name, alias;
    field->get_Type(&type);
    field->get_Length(&length);
    field->get_Name(name.Put());
    field->get_AliasName(alias.Put());
    EXPECT_EQ(type, c.type);
    if (c.length) {
      EXPECT_EQ(length, c.length);
    }
    EXPECT_EQ(com::Utf16ToUtf8(name.View()), com::Utf16ToUtf8(c.field));
    // The source's alias is not kept: an empty alias reads as the name.
    EXPECT_EQ(com::Utf16ToUtf8(alias.View()), com::Utf16ToUtf8(c.field));
    attribute->Delete();
  }
  // The class double outlives this test's body, so it lets go of the source, which is local to the
  // test.
  elements_->associatedClass = nullptr;
}

}  // namespace
}  // namespace orvo::testing
