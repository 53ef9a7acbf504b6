// The associated-field attribute: its parameters, the value of the source
// field through the thread's associated-object helper or from a row handed
// in, the description of the source field and the storage field made from it.
#include <gtest/gtest.h>

#include "attributes/source_row_fixture.h"
#include "interfaces/attributes.h"
#include "interfaces/error_codes.h"
#include "classes/query_test_support.h"
#include "support/components/scoped_class.h"

namespace orvo::testing {
namespace {

// A helper whose every read answers the failure a test sets, counted.
class ScriptedHelper final : public com::Object<ScriptedHelper, ISchematicAssociatedObjectHelper> {
 public:
  // Both are static because the helper is made through its class ID and not by the test, which so
  // has no instance to script. They outlive a test, so the test that uses them sets both first.
  static inline HRESULT answer = E_FAIL;
  static inline int reads = 0;
  HRESULT GetAssociatedValue(IUnknown*, BSTR, VARIANT* value) override {
    ++reads;
    // Cleared before the answer is looked at, so a failing read hands back VT_EMPTY rather than
    // whatever the caller's memory held.
    VariantInit(value);
    if (SUCCEEDED(answer)) {
      value->vt = VT_I4;
      // The value is the number of the read that gave it. A test can so tell a kept value from a
      // fresh one: 2 seen again on a later call means that no third read took place.
      value->lVal = reads;
    }
    return answer;
  }
};

class AssociatedFieldTest : public SourceRowFixture {
 protected:
  ComPtr<ISchematicAttributeAssociatedField> NewField(std::u16string_view name,
                                                      const char16_t* fieldName) {
    ComPtr<ISchematicAttributeAssociatedField> made =
        NewAttribute<ISchematicAttributeAssociatedField>(name,
                                                         CLSID_SchematicAttributeAssociatedField);
    // EXPECT and not ASSERT here and in the helpers below, as a fatal assertion returns without a
    // value and does not compile in a function that has one to return.
    EXPECT_EQ(made->put_FieldName(BString(fieldName).Get()), S_OK);
    return made;
  }
  static std::u16string FieldName(ISchematicAttributeAssociatedField* attribute) {
    BString name;
    EXPECT_EQ(attribute->get_FieldName(name.Put()), S_OK);
    return std::u16string(name.View());
  }
  // A stored element class whose associated class is "Pipes" of "Assets".
  ComPtr<ISchematicElementClass> PipeClass() {
    ComPtr<ISchematicElementClass> pipes = NewClass(u"PipeNodes", 1);
    EXPECT_EQ(pipes->putref_AssociatedDataSource(Find(u"Assets").Get(), pipes_.classId), S_OK);
    return pipes;
  }
  // Having no source field is not an error: get_Field answers S_OK and leaves the pointer null, so
  // callers must expect a null result, which NameOfField turns into text.
  static ComPtr<IField> FieldOf(ISchematicAttributeAssociatedField* attribute) {
    ComPtr<IField> field;
    EXPECT_EQ(storage_test::As<ISchematicAttributeAssociatedFieldImpl>(attribute)->get_Field(
                  field.Put()),
              S_OK);
    return field;
  }
  static std::u16string NameOfField(IField* field) {
    BString name;
    if (field) field->get_Name(name.Put());
    return field ? std::u16string(name.View()) : u"<none>";
  }
};

TEST_F(AssociatedFieldTest, ParametersAreTheFieldNameAndTheAliasName) {
  struct Case {
    const char* label;
    const char16_t* text;
    HRESULT result;
    const char16_t* fieldName;
    const char16_t* written;  // the text the attribute keeps after the read
  };
  // The text must split at "#" into exactly two pieces, which may both be empty. A backslash keeps
  // a separator inside a piece: "A\#B#C" gives the field name "A#B" and the alias "C", and the
  // backslash is put back when the text is written.
  const Case cases[] = {
      {"two pieces", u"NAME#Caption", S_OK, u"NAME", u"NAME#Caption"},
      {"two empty pieces", u"#", S_OK, u"", u"#"},
      {"no text", u"", E_FAIL, u"", u"#"},
      {"one piece", u"NAME", E_FAIL, u"", u"#"},
      {"three pieces", u"NAME#Caption#More", E_FAIL, u"", u"#"},
      {"an escaped separator", u"A\\#B#C", S_OK, u"A#B", u"A\\#B#C"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The attribute starts with a name of its own, so the empty name expected after a refused text
    // proves that the old one was cleared and not merely left unset.
    ComPtr<ISchematicAttributeAssociatedField> attribute =
        NewField(u"F" + Number(index++), u"OLD");
    // A stored text is read at its version; a refused one is written anew.
    ComPtr<IPropertySet> parameters = NewPropertySet(
        {{u"ParametersVersion", Variant(SHORT{1})}, {u"ParametersInitString", Variant(c.text)}});
    // Loading answers S_OK even for a text it cannot split, and leaves both pieces empty, which
    // are written as "#". For the same text put_InitString below answers E_FAIL.
    EXPECT_EQ(storage_test::As<ISchematicAttributeImpl>(attribute.Get())
                  ->SetParameters(parameters.Get()),
              S_OK);
    EXPECT_EQ(FieldName(attribute.Get()), c.fieldName);
    EXPECT_EQ(InitStringOf(attribute.Get()), c.written);
    EXPECT_EQ(storage_test::As<ISchematicAttributeV9xImpl>(attribute.Get())
                  ->put_InitString(BString(c.text).Get()),
              c.result);
  }
}

TEST_F(AssociatedFieldTest, ANewerVersionIsRefusedBeforeAnythingIsRead) {
  ComPtr<ISchematicAttributeAssociatedField> attribute = NewField(u"Owner", u"NAME");
  // Version 2 is above the version 1 that the test before this one loads. The text "X#Y" is well
  // formed, so it is the version that keeps it from replacing "NAME".
  ComPtr<IPropertySet> parameters = NewPropertySet(
      {{u"ParametersVersion", Variant(SHORT{2})}, {u"ParametersInitString", Variant(u"X#Y")}});
  EXPECT_EQ(storage_test::As<ISchematicAttributeImpl>(attribute.Get())
                ->SetParameters(parameters.Get()),
            S_OK);
  EXPECT_EQ(FieldName(attribute.Get()), u"NAME");
  EXPECT_EQ(InitStringOf(attribute.Get()), u"NAME#");
}

TEST_F(AssociatedFieldTest, FieldNameSetterMarksTheSchemaOnlyForANewName) {
  ComPtr<ISchematicAttributeAssociatedField> attribute = NewField(u"Owner", u"NAME");
  DesignMode(true);
  ComPtr<ISchematicDataset> design = dataset_;
  // Cleared after the attribute is made and named, so that the first check below sees what the
  // setter calls do and not the preparation.
  design->put_SchemaModified(VARIANT_FALSE);
  EXPECT_EQ(attribute->put_FieldName(nullptr), E_FAIL);
  EXPECT_EQ(attribute->put_FieldName(BString(u"NAME").Get()), S_OK);
  VARIANT_BOOL modified = VARIANT_TRUE;
  design->get_SchemaModified(&modified);
  EXPECT_EQ(modified, VARIANT_FALSE);
  // An alias is added while the name stays as it is, so the next change of name shows what becomes
  // of the alias.
  ASSERT_EQ(storage_test::As<ISchematicAttributeV9xImpl>(attribute.Get())
                ->put_InitString(BString(u"NAME#Caption").Get()),
            S_OK);
  // A new name drops the alias that belonged to the old field: "NAME#Caption" becomes "KIND#", not
  // "KIND#Caption".
  EXPECT_EQ(attribute->put_FieldName(BString(u"KIND").Get()), S_OK);
  EXPECT_EQ(InitStringOf(attribute.Get()), u"KIND#");
  design->get_SchemaModified(&modified);
  EXPECT_EQ(modified, VARIANT_TRUE);
}

// The description of the source field, in the associated class of the
// attribute's element class: by name, else by alias name.
TEST_F(AssociatedFieldTest, SourceFieldIsFoundByNameElseByAlias) {
  struct Case {
    const char* label;
    const char16_t* text;
    const char16_t* found;
  };
  // The name goes first. "CAPTION_FIELD" names no field of the pipes, so the alias "Caption" finds
  // LABEL. With an empty name the same alias finds nothing: the alias stands in for a name that
  // fails, not for one that is absent.
  const Case cases[] = {
      {"by name", u"KIND#", u"KIND"},
      {"by alias", u"CAPTION_FIELD#Caption", u"LABEL"},
      {"neither", u"MISSING#Nothing", u"<none>"},
      {"no name", u"#Caption", u"<none>"},
  };
  ComPtr<ISchematicElementClass> pipes = PipeClass();
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeAssociatedField> attribute =
        NewAttribute<ISchematicAttributeAssociatedField>(
            u"F" + Number(index++), CLSID_SchematicAttributeAssociatedField);
    ComPtr<ISchematicAttribute> made;
    ComPtr<IUID> uid;
    host::geodatabase::MakeUid(CLSID_SchematicAttributeAssociatedField, &uid);
    ASSERT_EQ(pipes->CreateSchematicAttribute(BString(u"P" + Number(index)).Get(), uid.Get(),
                                              made.Put()),
              S_OK);
    ComPtr<ISchematicAttributeAssociatedField> ofPipes =
        made.As<ISchematicAttributeAssociatedField>();
    ASSERT_EQ(storage_test::As<ISchematicAttributeV9xImpl>(ofPipes.Get())
                  ->put_InitString(BString(c.text).Get()),
              S_OK);
    EXPECT_EQ(NameOfField(FieldOf(ofPipes.Get()).Get()), c.found);
    // A class without associated class describes nothing.
    EXPECT_EQ(NameOfField(FieldOf(attribute.Get()).Get()), u"<none>");
  }
}

TEST_F(AssociatedFieldTest, AFieldGivenIsCopiedWithItsNames) {
  ComPtr<ISchematicAttributeAssociatedField> attribute = NewField(u"Owner", u"NAME");
  ComPtr<ISchematicAttributeAssociatedFieldImpl> impl =
      attribute.As<ISchematicAttributeAssociatedFieldImpl>();
  ComPtr<IFields> fields;
  pipes_.table->get_Fields(fields.Put());
  ComPtr<IField> label;
  // Field 3 is LABEL with the alias "Caption". Its alias differs from its name, so the two pieces
  // of the written text can be told apart.
  fields->get_Field(3, label.Put());
  ASSERT_EQ(impl->putref_Field(label.Get()), S_OK);
  EXPECT_EQ(InitStringOf(attribute.Get()), u"LABEL#Caption");
  ComPtr<IField> held = FieldOf(attribute.Get());
  ASSERT_TRUE(held);
  EXPECT_FALSE(IsSameObject(held.Get(), label.Get()));
  EXPECT_EQ(NameOfField(held.Get()), u"LABEL");
  // None forgets the names and the description.
  ASSERT_EQ(impl->putref_Field(nullptr), S_OK);
  EXPECT_EQ(FieldName(attribute.Get()), u"");
  EXPECT_EQ(NameOfField(FieldOf(attribute.Get()).Get()), u"<none>");
}

// Without a field of the stored element table the storage field is made from
// the source field's description: an object-ID field as an integer field,
// named after the storage name, without the source field's alias.
TEST_F(AssociatedFieldTest, StorageFieldComesFromTheSourceField) {
  struct Case {
    const char16_t* fieldName;
    FieldType type;  // of the storage field; -1 for none
  };
  const Case cases[] = {
      {u"OBJECTID", kFieldInteger},
      {u"NAME", kFieldString},
      {u"KIND", kFieldSmallInteger},
      {u"LABEL", kFieldString},
      {u"MISSING", static_cast<FieldType>(-1)},
  };
  ComPtr<ISchematicElementClass> pipes = PipeClass();
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.fieldName));
    ComPtr<ISchematicAttribute> made;
    ComPtr<IUID> uid;
    host::geodatabase::MakeUid(CLSID_SchematicAttributeAssociatedField, &uid);
    const std::u16string name = u"Stored" + Number(index++);
    ASSERT_EQ(pipes->CreateSchematicAttribute(BString(name).Get(), uid.Get(), made.Put()), S_OK);
    ASSERT_EQ(made.As<ISchematicAttributeAssociatedField>()->put_FieldName(
                  BString(c.fieldName).Get()),
              S_OK);
    ComPtr<IField> field;
    // S_OK comes back for MISSING too; the null pointer is what tells that there is no field to
    // store in.
    ASSERT_EQ(made.As<ISchematicAttributeManagement>()->get_StorageField(field.Put()), S_OK);
    if (c.type < 0) {
      EXPECT_FALSE(field);
      continue;
    }
    ASSERT_TRUE(field);
    FieldType type = kFieldBlob;
    field->get_Type(&type);
    EXPECT_EQ(type, c.type);
    BString alias;
    field->get_AliasName(alias.Put());
    EXPECT_EQ(NameOfField(field.Get()), name);
    // Without an alias of its own a field answers its name.
    EXPECT_EQ(alias.View(), name);
  }
}

TEST_F(AssociatedFieldTest, ValuesComeFromTheSourceRowAndAreKept) {
  // Ties E1 to the first station, whose NAME is "Central" and whose KIND is 1. The 0 is the
  // DATASOURCEID; the source class and the object ID in it follow. The attributes find the source
  // row through this element row.
  AddElementRow(u"E1", 0, stations_, stations_.oids[0]);
  ComPtr<ISchematicAttributeAssociatedField> name = NewField(u"StationName", u"NAME");
  ComPtr<ISchematicAttributeAssociatedField> kind = NewField(u"StationKind", u"KIND");
  ComPtr<SourceObject> element = Element(u"E1");
  Variant value;
  ASSERT_EQ(name->GetValue(Identity(element.Get()), value.Put()), S_OK);
  EXPECT_EQ(ValueText(value), u"Central");
  ASSERT_EQ(kind->GetValue(Identity(element.Get()), value.Put()), S_OK);
  EXPECT_EQ(value.Get().iVal, 1);
  // Two attributes of the class read the element's source row once.
  EXPECT_EQ(element->Resolutions(), 1);
  EXPECT_EQ(ValueText(element->data[u"StationName"]), u"Central");
  // A field the row lacks is an empty value, kept as such.
  ComPtr<ISchematicAttributeAssociatedField> missing = NewField(u"Missing", u"NOPE");
  ASSERT_EQ(missing->GetValue(Identity(element.Get()), value.Put()), S_OK);
  EXPECT_EQ(value.Type(), VT_EMPTY);
  // One put although the value is VT_EMPTY: the associated field keeps the empty value of a
  // missing field, where the dynamic attribute keeps nothing.
  EXPECT_EQ(element->puts[u"Missing"], 1);
}

TEST_F(AssociatedFieldTest, AFailedReadIsNotKept) {
  // The helper class must be replaced before NewField, because the attribute gets its helper when
  // it is made and not at its first evaluation. WithoutAHelperNoValueIsHad rests on the same
  // order.
  ScopedClass<ScriptedHelper> helper(CLSID_SchematicAssociatedObjectHelper);
  ScriptedHelper::reads = 0;
  ScriptedHelper::answer = E_FAIL;
  ComPtr<ISchematicAttributeAssociatedField> attribute = NewField(u"Owner", u"NAME");
  ComPtr<SourceObject> element = Element(u"E1");
  Variant value;
  EXPECT_EQ(attribute->GetValue(Identity(element.Get()), value.Put()), E_FAIL);
  EXPECT_EQ(element->puts[u"Owner"], 0);
  ScriptedHelper::answer = S_OK;
  // This call reads anew, as the failure was not kept, and keeps its value on the element; the
  // next call is answered from there. One failed and one good read make 2, and the value is 2 as
  // well.
  EXPECT_EQ(attribute->GetValue(Identity(element.Get()), value.Put()), S_OK);
  EXPECT_EQ(attribute->GetValue(Identity(element.Get()), value.Put()), S_OK);
  EXPECT_EQ(ScriptedHelper::reads, 2);
  EXPECT_EQ(value.Get().lVal, 2);
}

TEST_F(AssociatedFieldTest, WithoutAHelperNoValueIsHad) {
  ComPtr<ISchematicAttributeAssociatedField> attribute;
  {
    // The failing class is in force just while the attribute is made. GetValue still fails after
    // the scope has ended, so the helper is not asked for again.
    ScopedFailingClass none(CLSID_SchematicAssociatedObjectHelper, E_OUTOFMEMORY);
    attribute = NewField(u"Owner", u"NAME");
  }
  ComPtr<SourceObject> element = Element(u"E1");
  Variant value;
  EXPECT_EQ(attribute->GetValue(Identity(element.Get()), value.Put()), E_FAIL);
  EXPECT_TRUE(element->data.empty());
}

TEST_F(AssociatedFieldTest, RowValueIsTheFieldsValueOrItsName) {
  ComPtr<ISchematicAttributeAssociatedField> attribute = NewField(u"Owner", u"NAME");
  ComPtr<ISchematicAttributeAssociatedFieldImpl> impl =
      attribute.As<ISchematicAttributeAssociatedFieldImpl>();
  ComPtr<IRow> row;
  ASSERT_EQ(stations_.table->GetRow(stations_.oids[1], row.Put()), S_OK);
  ComPtr<SourceObject> element = Element(u"E1");
  Variant value;
  // No element row was added for E1, so "Harbour" can come from nowhere but the row handed in.
  ASSERT_EQ(impl->GetRowValue(row.Get(), Identity(element.Get()), value.Put()), S_OK);
  EXPECT_EQ(ValueText(value), u"Harbour");
  EXPECT_EQ(ValueText(element->data[u"Owner"]), u"Harbour");
  // A row without the field gives the field's name.
  ComPtr<ISchematicAttributeAssociatedField> other = NewField(u"Other", u"ELSEWHERE");
  ASSERT_EQ(other.As<ISchematicAttributeAssociatedFieldImpl>()->GetRowValue(
                row.Get(), Identity(element.Get()), value.Put()),
            S_OK);
  // This differs from GetValue, which gives an empty value for a field that the source row lacks.
  EXPECT_EQ(ValueText(value), u"ELSEWHERE");
  EXPECT_EQ(impl->GetRowValue(nullptr, Identity(element.Get()), value.Put()), E_INVALIDARG);
  EXPECT_EQ(impl->GetRowValue(row.Get(), Identity(element.Get()), nullptr), E_POINTER);
}

TEST_F(AssociatedFieldTest, ADeletedAttributeRefusesItsKindsOperations) {
  ComPtr<ISchematicAttributeAssociatedField> attribute = NewField(u"Owner", u"NAME");
  ComPtr<ISchematicAttributeAssociatedFieldImpl> impl =
      attribute.As<ISchematicAttributeAssociatedFieldImpl>();
  ASSERT_EQ(attribute->Delete(), S_OK);
  BString name;
  ComPtr<IField> field;
  Variant value;
  EXPECT_EQ(attribute->get_FieldName(name.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(attribute->put_FieldName(BString(u"X").Get()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(impl->get_Field(field.Put()), SCH_E_OBJECT_DELETED);
  // The deletion is checked before the arguments: a live attribute takes null in putref_Field, and
  // a null row would give E_INVALIDARG in GetRowValue.
  EXPECT_EQ(impl->putref_Field(nullptr), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(impl->GetRowValue(nullptr, nullptr, value.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(attribute->GetValue(nullptr, value.Put()), SCH_E_OBJECT_DELETED);
}

}  // namespace
}  // namespace orvo::testing
