// The attribute base's value side: the value cache of in-memory objects, the
// predefined names, component texts, the display names of the kinds, the
// storage field and the version of stored parameters by VARIANT type.
#include <gtest/gtest.h>

#include "attributes/caching_object.h"
#include "classes/class_fixture.h"
#include "classes/query_test_support.h"
#include "dataset/dataset_helpers.h"
#include "interfaces/dataset_context.h"
#include "interfaces/error_codes.h"
#include "interfaces/schematic_objects.h"

namespace orvo::testing {
namespace {

// Runs schematic attributes through their COM interfaces against in-memory objects and checks
// values, names and stored settings from both sides. In the value cases a test sets computedValue
// and computeAnswer on the TestAttribute behind an attribute, calls GetValue with the object's
// identity, then compares the result with computeCalls or with the object's user data. Other cases
// feed in parameters, init strings or fields and read back what the attribute kept. The predefined
// names and component texts are evaluated by static calls that need only an object.
class AttributeValueTest : public ObjectClassTest {
 protected:
  // Gives a borrowed pointer: the interface reference taken for the cast is dropped on return, so
  // the caller must keep the attribute alive while using it. An attribute that is not a
  // TestAttribute gives null.
  TestAttribute* Test(ISchematicAttribute* attribute) {
    return dynamic_cast<TestAttribute*>(As<ISchematicAttributeImpl>(attribute).Get());
  }
  ComPtr<ISchematicAttributeManagement> Management(ISchematicAttribute* attribute) {
    return As<ISchematicAttributeManagement>(attribute);
  }
};

// Reads twice per case and changes what the kind would compute in between, so the second text
// shows where the answer came from. S_FALSE is a success code and is cached like S_OK; the two
// failures leave nothing behind.
TEST_F(AttributeValueTest, OnlyAValueTheKindComputedIsCached) {
  struct Case {
    const char* label;
    HRESULT answer;
    bool cached;
  };
  const Case cases[] = {
      {"computed", S_OK, true},
      {"computed as nothing found", S_FALSE, true},
      {"failed", E_FAIL, false},
      {"refused", E_INVALIDARG, false},
  };
  TestObjectClass* elements = NewClass(u"Elements");
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The running letter gives each case its own attribute name in the shared class: Aa, Ab, Ac,
    // Ad.
    ComPtr<ISchematicAttribute> attribute =
        CreateAttribute(elements, u"A" + std::u16string(1, u'a' + index++));
    TestAttribute* test = Test(attribute.Get());
    test->computedValue = Variant(u"first");
    test->computeAnswer = c.answer;
    ComPtr<CachingObject> object = NewObject();
    Variant value;
    EXPECT_EQ(attribute->GetValue(Identity(object), value.GetAddress()), c.answer);
    test->computedValue = Variant(u"second");
    test->computeAnswer = S_OK;
    Variant again;
    // The second read expects S_OK in all rows: a value first computed with S_FALSE comes back
    // from the cache as S_OK.
    EXPECT_EQ(attribute->GetValue(Identity(object), again.GetAddress()), S_OK);
    EXPECT_EQ(TextOf(again.Get().bstrVal), c.cached ? u"first" : u"second");
    // A cached row stays at one computation and still reads "first"; a failed row is computed
    // again, which makes two calls and gives "second".
    EXPECT_EQ(test->computeCalls, c.cached ? 1 : 2);
  }
}

TEST_F(AttributeValueTest, StoredOnlyReadsAndWritesNoCache) {
  ComPtr<ISchematicAttribute> attribute = CreateAttribute(NewClass(u"Elements"), u"Length");
  ASSERT_EQ(Management(attribute.Get())->put_EvaluationMode(3), S_OK);
  TestAttribute* test = Test(attribute.Get());
  test->computedValue = Variant(LONG(7));
  ComPtr<CachingObject> object = NewObject();
  // The seeded 1 differs from the computed 7, so reading the object's value instead of computing
  // would show at once.
  object->data[u"Length"] = Variant(LONG(1));
  Variant value;
  ASSERT_EQ(attribute->GetValue(Identity(object), value.GetAddress()), S_OK);
  EXPECT_EQ(value.Get().lVal, 7);
  EXPECT_EQ(object->puts, 0);
  // Clearing in this mode reports S_FALSE and leaves the seeded entry where it is.
  EXPECT_EQ(As<ISchematicAttributeImpl>(attribute.Get())->ClearStoredValue(Identity(object)),
            S_FALSE);
  EXPECT_EQ(object->data.size(), 1u);
}

// S_OK means that a value was removed. A null object and one that is not a CachingObject both give
// S_FALSE instead of an error.
TEST_F(AttributeValueTest, ClearStoredValueRemovesTheCachedValue) {
  ComPtr<ISchematicAttribute> attribute = CreateAttribute(NewClass(u"Elements"), u"Length");
  ComPtr<ISchematicAttributeImpl> impl = As<ISchematicAttributeImpl>(attribute.Get());
  ComPtr<CachingObject> object = NewObject();
  object->data[u"Length"] = Variant(LONG(1));
  EXPECT_EQ(impl->ClearStoredValue(Identity(object)), S_OK);
  EXPECT_TRUE(object->data.empty());
  EXPECT_EQ(impl->ClearStoredValue(nullptr), S_FALSE);
  ComPtr<ISchematicObject> plain;
  plain.Attach(static_cast<ISchematicObject*>(new TestSchematicObject()));
  EXPECT_EQ(impl->ClearStoredValue(plain.Get()), S_FALSE);
  // It has no deleted test.
  ASSERT_EQ(attribute->Delete(), S_OK);
  // The first clear emptied the map, so a value has to go back in before the deleted attribute is
  // asked; RemoveUserData reports S_FALSE when there is nothing to erase.
  object->data[u"Length"] = Variant(LONG(1));
  EXPECT_EQ(impl->ClearStoredValue(Identity(object)), S_OK);
}

// An object keeps the value under the attribute's name of the moment: a
// renamed attribute reads, writes and clears under its new name.
TEST_F(AttributeValueTest, ARenamedAttributeCachesUnderItsNewName) {
  ComPtr<ISchematicAttribute> attribute = CreateAttribute(NewClass(u"Elements"), u"Length");
  ComPtr<ISchematicAttributeImpl> impl = As<ISchematicAttributeImpl>(attribute.Get());
  Test(attribute.Get())->computedValue = Variant(LONG(7));
  ASSERT_EQ(attribute->put_Name(BString(u"Width").Get()), S_OK);
  ComPtr<CachingObject> object = NewObject();
  // A value left under the old name: a read that still used "Length" would return 1 and not 7.
  object->data[u"Length"] = Variant(LONG(1));
  Variant value;
  ASSERT_EQ(attribute->GetValue(Identity(object), value.GetAddress()), S_OK);
  EXPECT_EQ(value.Get().lVal, 7);
  ASSERT_EQ(object->data.count(u"Width"), 1u);
  EXPECT_EQ(object->data[u"Width"].Get().lVal, 7);
  // Takes away only the "Width" entry; the one under the old name is no longer the attribute's and
  // survives.
  EXPECT_EQ(impl->ClearStoredValue(Identity(object)), S_OK);
  EXPECT_EQ(object->data.count(u"Width"), 0u);
  EXPECT_EQ(object->data.count(u"Length"), 1u);
}

TEST_F(AttributeValueTest, TypeDisplayNameComesFromTheStringTable) {
  struct Case {
    CLSID kind;
    std::u16string_view text;
  };
  const Case cases[] = {
      {CLSID_SchematicAttributeConstant, u"Schematic attribute constant"},
      {CLSID_SchematicAttributeField, u"Schematic attribute field"},
      {CLSID_SchematicAttributeAssociatedField, u"Schematic attribute associated field"},
      {CLSID_SchematicAttributeDynamic,
       u"Schematic attribute dynamic associated object field value"},
  };
  TestObjectClass* elements = NewClass(u"Elements");
  int index = 0;
  for (const Case& c : cases) {
    ComPtr<ISchematicAttribute> attribute =
        CreateAttribute(elements, u"A" + std::u16string(1, u'a' + index++), c.kind);
    BString name;
    ASSERT_EQ(attribute->get_TypeDisplayName(name.Put()), S_OK);
    EXPECT_EQ(name.View(), c.text);
  }
}

// The version key read by its VARIANT type: a kind of version 1 reads the
// init string at version 1 or below, and rewrites it below 1 or above.
TEST_F(AttributeValueTest, ParametersVersionIsReadByItsVariantType) {
  struct Case {
    const char* label;
    Variant version;
    bool read;  // the kind took the stored text
  };
  // These variants are filled by hand and need no VariantClear, since a byte, a date and a null
  // own no memory.
  VARIANT unsignedByte{};
  unsignedByte.vt = VT_UI1;
  unsignedByte.bVal = 1;
  VARIANT date{};
  date.vt = VT_DATE;
  date.date = 1.0;
  VARIANT null{};
  null.vt = VT_NULL;
  // A VT_I4 counts by its low 16 bits taken as signed: 0x10001 gives 1, 0x20000 gives 0 and 0xFFFF
  // gives -1, all at or below 1, so the text is read. The type matters as well as the number: a
  // double of 1.0 and the string "1" are not read.
  const Case cases[] = {
      {"empty", Variant(), true},
      {"VT_I2 1", Variant(SHORT(1)), true},
      {"VT_I4 1", Variant(LONG(1)), true},
      {"VT_UI1 1", Variant(unsignedByte), true},
      {"VT_I4 low bits 1", Variant(LONG(0x10001)), true},
      {"VT_I4 low bits 0", Variant(LONG(0x20000)), true},
      {"VT_I4 low bits negative", Variant(LONG(0xFFFF)), true},
      {"VT_I8 2", Variant(LONGLONG(2)), false},
      {"VT_I2 3", Variant(SHORT(3)), false},
      {"VT_R8 1", Variant(1.0), false},
      {"VT_BSTR", Variant(u"1"), false},
      {"VT_DATE", Variant(date), false},
      {"VT_NULL", Variant(null), false},
      {"VT_UNKNOWN", Variant(static_cast<IUnknown*>(nullptr)), false},
  };
  TestObjectClass* elements = NewClass(u"Elements");
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttribute> attribute =
        CreateAttribute(elements, u"V" + std::u16string(1, u'a' + index++));
    ComPtr<IPropertySet> parameters = NewPropertySet({
        {u"ParametersStorageMode", Variant(LONG(1))},
        {u"ParametersEvaluationMode", Variant(LONG(2))},
        {u"ParametersInitString", Variant(u"STORED")},
    });
    // The "empty" row leaves the key out of the set altogether, so it covers parameters stored
    // without a version.
    if (c.version.Type() != VT_EMPTY) {
      parameters->SetProperty(Text(u"ParametersVersion").Get(), c.version.Get());
    }
    // A version that keeps the init string from being read is no error: the call succeeds in every
    // row.
    EXPECT_EQ(As<ISchematicAttributeImpl>(attribute.Get())->SetParameters(parameters.Get()), S_OK);
    TestAttribute* test = Test(attribute.Get());
    EXPECT_EQ(test->member, c.read ? u"STORED" : u"");
    EXPECT_EQ(test->InitString().View(), test->member);
    // The modes are taken whatever the version.
    LONG mode = -1;
    Management(attribute.Get())->get_EvaluationMode(&mode);
    EXPECT_EQ(mode, 2);
  }
}

TEST_F(AttributeValueTest, StorageFieldSetsFieldStorageWithoutLookingAtTheEvaluationMode) {
  ComPtr<ISchematicAttribute> attribute =
      CreateAttribute(NewClass(u"Elements"), u"Label", CLSID_SchematicAttributeConstant);
  ComPtr<ISchematicAttributeManagement> management = Management(attribute.Get());
  // Starts at a value no check here expects, so a getter that wrote nothing would fail the
  // comparison.
  LONG mode = -1;
  management->get_EvaluationMode(&mode);
  ASSERT_EQ(mode, 0);
  ComPtr<IFieldEdit> field;
  ASSERT_EQ(QvCreateInstance(CLSID_Field, &field), S_OK);
  field->put_Name(Text(u"LABEL_COLUMN").Get());
  field->put_Type(kFieldInteger);
  // Called for its effect alone, so that the modification reported after the setter can be put
  // down to putref_StorageField.
  TakeModified();
  ASSERT_EQ(management->putref_StorageField(field.As<IField>().Get()), S_OK);
  EXPECT_TRUE(TakeModified());
  management->get_StorageMode(&mode);
  EXPECT_EQ(mode, 1);
  management->get_EvaluationMode(&mode);
  EXPECT_EQ(mode, 0);  // a pair the mode setters refuse, kept as it is set
  BString name;
  As<ISchematicAttributeManagementImpl>(attribute.Get())->get_StorageName(name.Put());
  EXPECT_EQ(name.View(), u"LABEL_COLUMN");
  // The attribute keeps a copy: a later change of the given field is not seen.
  field->put_Name(Text(u"OTHER").Get());
  ComPtr<IField> kept;
  ASSERT_EQ(management->get_StorageField(kept.Put()), S_OK);
  ASSERT_TRUE(kept);
  kept->get_Name(name.Put());
  EXPECT_EQ(name.View(), u"LABEL_COLUMN");
  // Starts at the type not expected, so the check passes only if get_Type writes its result.
  FieldType type = kFieldString;
  kept->get_Type(&type);
  EXPECT_EQ(type, kFieldInteger);
  // A null field empties the storage name and keeps the mode.
  ASSERT_EQ(management->putref_StorageField(nullptr), S_OK);
  // The variable last held the evaluation mode 0, so the 1 expected next must come from this call.
  management->get_StorageMode(&mode);
  EXPECT_EQ(mode, 1);
}

TEST_F(AttributeValueTest, StoragePropertyNameSetsPropertyStorageWithoutACheck) {
  ComPtr<ISchematicAttribute> attribute = CreateAttribute(NewClass(u"Elements"), u"Length");
  ComPtr<ISchematicAttributeManagement> management = Management(attribute.Get());
  // The evaluation mode goes in first, so it is the later property name that forms the unusual
  // pair; the 3 must survive it.
  ASSERT_EQ(management->put_EvaluationMode(3), S_OK);
  ASSERT_EQ(management->put_StoragePropertyName(Text(u"Span").Get()), S_OK);
  LONG mode = -1;
  management->get_EvaluationMode(&mode);
  EXPECT_EQ(mode, 3);  // (2, 3): kept as set
}

TEST_F(AttributeValueTest, StorageFieldWithoutAStoredOneIsLeftToTheKind) {
  ComPtr<ISchematicAttribute> attribute = CreateAttribute(NewClass(u"Elements"), u"Length");
  ComPtr<ISchematicAttributeManagement> management = Management(attribute.Get());
  ComPtr<IField> field;
  // Having no stored field is a success with a null result, so callers must test the pointer as
  // well as the code.
  ASSERT_EQ(management->get_StorageField(field.Put()), S_OK);
  EXPECT_FALSE(field);
  // The text field most kinds make: named by the storage name, never kept.
  TestAttribute* test = Test(attribute.Get());
  ComPtr<IField> first, second;
  ASSERT_EQ(test->NewStringStorageField(first.Put()), S_OK);
  ASSERT_EQ(test->NewStringStorageField(second.Put()), S_OK);
  ASSERT_TRUE(first && second);
  // Both fields are held at the same time, so different addresses prove two objects; a released
  // first one could have had its address reused.
  EXPECT_NE(first.Get(), second.Get());
  BString name;
  first->get_Name(name.Put());
  EXPECT_EQ(name.View(), u"Length");
  FieldType type = kFieldInteger;
  first->get_Type(&type);
  EXPECT_EQ(type, kFieldString);
}

TEST_F(AttributeValueTest, OlderInitStringTranslatesThePredefinedNamesOfOlderReleases) {
  struct Case {
    std::u16string given;
    std::u16string read;
  };
  // A repeated name is translated at its first place only, as the first row shows, while three
  // different names in one text are each translated. In the last row SCH_DiagramType changes and
  // the KPW_ObjectName after it stays.
  const Case cases[] = {
      {u"KPW_ObjectName-KPW_ObjectName", u"SCH_ObjectName-KPW_ObjectName"},
      {u"KPW_TypeName#KPW_DocumentName#KPW_DocumentType",
       u"SCH_TypeName#SCH_DiagramName#SCH_DiagramTemplateName"},
      {u"SCH_DiagramType KPW_ObjectName", u"SCH_DiagramTemplateName KPW_ObjectName"},
  };
  TestObjectClass* elements = NewClass(u"Elements");
  int index = 0;
  for (const Case& c : cases) {
    ComPtr<ISchematicAttribute> attribute =
        CreateAttribute(elements, u"T" + std::u16string(1, u'a' + index++));
    ASSERT_EQ(As<ISchematicAttributeV9xImpl>(attribute.Get())->put_InitString(BString(c.given).Get()),
              S_OK);
    // Looks at the kind's own member, so the translation must have happened before the text
    // reached it.
    EXPECT_EQ(Test(attribute.Get())->member, c.read);
  }
}

// A name that is not known is no failure: the call returns S_OK with an empty variant, and the
// caller has to look at the type. Only a null name or a null result pointer gives an error.
TEST_F(AttributeValueTest, PredefinedNamesOfAnObject) {
  TestObjectClass* elements = NewClass(u"Elements");
  ComPtr<CachingObject> object = NewObject(Public(elements));
  struct Case {
    std::u16string name;
    Variant expected;
  };
  const Case cases[] = {
      {u"SCH_ObjectName", Variant(u"N1")},
      {u"SCH_TypeName", Variant(u"Elements")},
      {u"SCH_DiagramID", Variant(LONG(0))},  // no stored diagram
      {u"SCH_DiagramName", Variant(u"")},
      {u"sch_objectname", Variant()},  // names compare exactly
      {u"Other", Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name));
    Variant value;
    ASSERT_EQ(TestAttribute::EvaluatePredefinedName(Identity(object), BString(c.name).Get(),
                                                    value.GetAddress()),
              S_OK);
    // Must stop the test on a mismatch, because the checks below read the union member that
    // belongs to the expected type.
    ASSERT_EQ(value.Type(), c.expected.Type());
    if (value.Type() == VT_BSTR) {
      // Compares the characters, since two BSTRs with equal text are still different pointers.
      EXPECT_EQ(TextOf(value.Get().bstrVal), TextOf(c.expected.Get().bstrVal));
    }
    if (value.Type() == VT_I4) {
      EXPECT_EQ(value.Get().lVal, c.expected.Get().lVal);
    }
  }
  Variant value;
  EXPECT_EQ(TestAttribute::EvaluatePredefinedName(Identity(object), nullptr, value.GetAddress()),
            E_FAIL);
  EXPECT_EQ(TestAttribute::EvaluatePredefinedName(Identity(object), Text(u"X").Get(), nullptr),
            E_POINTER);
}

TEST_F(AttributeValueTest, ContextVariableOfTheDatasetTakesPrecedence) {
  TestObjectClass* elements = NewClass(u"Elements");
  ComPtr<CachingObject> object = NewObject(Public(elements));
  ComPtr<ISchematicDatasetContext> context = As<ISchematicDatasetContext>(Dataset());
  ASSERT_TRUE(context);
  ASSERT_EQ(context->SetProperty(Text(u"SCH_ObjectName").Get(), Variant(u"From context").Get()),
            S_OK);
  Variant value;
  // Without the context entry the same call gives the object's own name, N1.
  ASSERT_EQ(TestAttribute::EvaluatePredefinedName(
                Identity(object), Text(u"SCH_ObjectName").Get(), value.GetAddress()),
            S_OK);
  EXPECT_EQ(TextOf(value.Get().bstrVal), u"From context");
}

TEST_F(AttributeValueTest, ComponentTextStaysItsNameWhenTheValueCannotBeHad) {
  TestObjectClass* elements = NewClass(u"Elements");
  ComPtr<ISchematicAttribute> component = CreateAttribute(elements, u"Length");
  TestAttribute* test = Test(component.Get());
  ComPtr<CachingObject> object = NewObject(Public(elements));
  AttributeComponentEntry entry{0, String(u"Length"), component.Get()};
  test->computedValue = Variant(LONG(12));
  String text;
  EXPECT_EQ(TestAttribute::EvaluateComponentAsText(Identity(object), &entry, &text), S_OK);
  EXPECT_EQ(text.View(), u"12");
  // Drops any 12 kept by the first evaluation; a cached value would answer before the kind could
  // fail.
  object->data.clear();
  test->computeAnswer = E_FAIL;
  // The failure is returned and the text is still set: the old "12" gives way to the entry's name,
  // so a caller always has something to show.
  EXPECT_EQ(TestAttribute::EvaluateComponentAsText(Identity(object), &entry, &text), E_FAIL);
  EXPECT_EQ(text.View(), u"Length");
  // A predefined name.
  AttributeComponentEntry named{0, String(u"SCH_ObjectName"), nullptr};
  // With no attribute in the entry, the name itself is evaluated as a predefined name.
  EXPECT_EQ(TestAttribute::EvaluateComponentAsText(Identity(object), &named, &text), S_OK);
  EXPECT_EQ(text.View(), u"N1");
}

}  // namespace
}  // namespace orvo::testing
