// The dynamic attribute: its parameters, the value of a source field of an
// in-memory element, or its code's description, looked up by the attribute
// itself, and what it answers for objects without a source row.
#include <gtest/gtest.h>

#include "attributes/source_row_fixture.h"
#include "classes/query_test_support.h"
#include "interfaces/attributes.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

class DynamicAttributeTest : public SourceRowFixture {
 protected:
  ComPtr<ISchematicAttributeDynamic> NewDynamic(std::u16string_view name, const char16_t* text) {
    ComPtr<ISchematicAttributeDynamic> made =
        NewAttribute<ISchematicAttributeDynamic>(name, CLSID_SchematicAttributeDynamic);
    EXPECT_EQ(
        storage_test::As<ISchematicAttributeV9xImpl>(made.Get())->put_InitString(BString(text).Get()),
        S_OK);
    return made;
  }
  static std::u16string StorageName(IUnknown* attribute) {
    BString name;
    EXPECT_EQ(storage_test::As<ISchematicAttributeManagementImpl>(attribute)->get_StorageName(
                  name.Put()),
              S_OK);
    return std::u16string(name.View());
  }
};

TEST_F(DynamicAttributeTest, ParametersAreTheDescriptionFlagAndTheFieldName) {
  struct Case {
    const char* label;
    const char16_t* text;
    HRESULT result;
    VARIANT_BOOL flag;
    const char16_t* fieldName;
  };
  const Case cases[] = {
      {"Yes", u"Yes#KIND", S_OK, VARIANT_TRUE, u"KIND"},
      {"No", u"No#NAME", S_OK, VARIANT_FALSE, u"NAME"},
      {"another case counts as No", u"yes#KIND", S_OK, VARIANT_FALSE, u"KIND"},
      {"anything else is No", u"True#KIND", S_OK, VARIANT_FALSE, u"KIND"},
      {"one piece", u"Yes", E_FAIL, VARIANT_FALSE, u""},
      {"three pieces", u"Yes#KIND#More", E_FAIL, VARIANT_FALSE, u""},
      {"no text", u"", E_FAIL, VARIANT_FALSE, u""},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeDynamic> attribute = NewDynamic(u"D" + Number(index++), u"Yes#OLD");
    EXPECT_EQ(storage_test::As<ISchematicAttributeV9xImpl>(attribute.Get())
                  ->put_InitString(BString(c.text).Get()),
              c.result);
    VARIANT_BOOL flag = 7;
    BString name;
    ASSERT_EQ(attribute->get_UseDomainDescription(&flag), S_OK);
    ASSERT_EQ(attribute->get_FieldName(name.Put()), S_OK);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(name.View(), c.fieldName);
  }
}

TEST_F(DynamicAttributeTest, SettersRewriteTheParameters) {
  ComPtr<ISchematicAttributeDynamic> attribute = NewDynamic(u"Kind", u"No#KIND");
  EXPECT_EQ(attribute->put_UseDomainDescription(VARIANT_TRUE), S_OK);
  EXPECT_EQ(InitStringOf(attribute.Get()), u"Yes#KIND");
  EXPECT_EQ(attribute->put_UseDomainDescription(1), S_OK);
  EXPECT_EQ(InitStringOf(attribute.Get()), u"No#KIND");
  EXPECT_EQ(attribute->put_FieldName(nullptr), S_OK);
  EXPECT_EQ(InitStringOf(attribute.Get()), u"No#");
  EXPECT_EQ(attribute->get_UseDomainDescription(nullptr), E_POINTER);
}

TEST_F(DynamicAttributeTest, StorageNameIsTheAttributesOnceThereIsAFieldName) {
  ComPtr<ISchematicAttributeDynamic> attribute = NewDynamic(u"Kind", u"No#");
  EXPECT_EQ(StorageName(attribute.Get()), u"");
  ASSERT_EQ(attribute->put_FieldName(BString(u"KIND").Get()), S_OK);
  EXPECT_EQ(StorageName(attribute.Get()), u"Kind");
}

// Without a field of the stored element table the storage field is text, but
// for a value (not a description) whose storage name the associated source
// class has a field of: that field, copied.
TEST_F(DynamicAttributeTest, StorageFieldIsTheSourceFieldOrText) {
  struct Case {
    const char16_t* name;
    const char16_t* text;
    FieldType type;  // -1 for none
  };
  const Case cases[] = {
      {u"KIND", u"No#KIND", kFieldSmallInteger},
      {u"LABEL", u"No#KIND", kFieldString},
      {u"Described", u"Yes#KIND", kFieldString},
      {u"Unknown", u"No#KIND", kFieldString},
      {u"Unnamed", u"No#", static_cast<FieldType>(-1)},
  };
  ComPtr<ISchematicElementClass> pipes = NewClass(u"PipeNodes", 1);
  ASSERT_EQ(pipes->putref_AssociatedDataSource(Find(u"Assets").Get(), pipes_.classId), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name));
    ComPtr<ISchematicAttribute> made;
    ComPtr<IUID> uid;
    host::geodatabase::MakeUid(CLSID_SchematicAttributeDynamic, &uid);
    ASSERT_EQ(pipes->CreateSchematicAttribute(BString(c.name).Get(), uid.Get(), made.Put()), S_OK);
    ASSERT_EQ(made.As<ISchematicAttributeV9xImpl>()->put_InitString(BString(c.text).Get()), S_OK);
    ComPtr<ISchematicAttributeManagement> modes = made.As<ISchematicAttributeManagement>();
    ASSERT_EQ(modes->put_StorageMode(AttributeStorageField), S_OK);
    ComPtr<IField> field;
    ASSERT_EQ(modes->get_StorageField(field.Put()), S_OK);
    if (c.type < 0) {
      EXPECT_FALSE(field);
      continue;
    }
    ASSERT_TRUE(field);
    FieldType type = kFieldBlob;
    BString name;
    field->get_Type(&type);
    field->get_Name(name.Put());
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(name.View(), c.name);
  }
}

// The value of a field, or its code's description, for the element of each
// code; the description of a value without domain is the value as text.
TEST_F(DynamicAttributeTest, GivesTheValueOrTheDescriptionOfItsCode) {
  struct Case {
    const char* label;
    const char16_t* text;
    LONG station;  // the index of the element's source row in Stations
    VARTYPE type;
    std::u16string value;  // as text
  };
  const Case cases[] = {
      {"a described code", u"Yes#KIND", 0, VT_BSTR, u"Junction"},
      {"a code without description", u"Yes#KIND", 2, VT_BSTR, u""},
      {"a field without domain", u"Yes#NAME", 1, VT_BSTR, u"Harbour"},
      {"the code itself", u"No#KIND", 1, VT_I2, u"2"},
      {"a field the row lacks", u"Yes#MISSING", 0, VT_EMPTY, u""},
      {"a value that is no code", u"Yes#KIND", 3, VT_BSTR, u"9"},
  };
  AddSourceRow(&stations_, u"Yard", 9);
  for (LONG station = 0; station < 4; ++station) {
    AddElementRow(u"S" + Number(station), 0, stations_, stations_.oids[station]);
  }
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::u16string name = u"D" + Number(index++);
    ComPtr<ISchematicAttributeDynamic> attribute = NewDynamic(name, c.text);
    ComPtr<SourceObject> element = Element(u"S" + Number(c.station));
    Variant value;
    ASSERT_EQ(attribute->GetValue(Identity(element.Get()), value.Put()), S_OK);
    EXPECT_EQ(value.Type(), c.type);
    if (c.type != VT_EMPTY) {
      Variant text;
      ASSERT_EQ(text.ChangeType(VT_BSTR, &value.Get()), S_OK);
      EXPECT_EQ(ValueText(text), c.value);
    }
    // What it found is kept on the element; a field not found keeps nothing.
    EXPECT_EQ(element->puts[name], c.type == VT_EMPTY ? 0 : 1);
  }
}

TEST_F(DynamicAttributeTest, ObjectsWithoutASourceRowGiveNothingAndKeepNothing) {
  AddElementRow(u"Broken", u"0", Number(stations_.classId), u"NULL");
  AddElementRow(u"Gone", 0, stations_, 999);
  ComPtr<ISchematicAttributeDynamic> attribute = NewDynamic(u"Kind", u"No#KIND");
  struct Case {
    const char* label;
    ComPtr<IUnknown> object;
    HRESULT result;
  };
  ComPtr<SourceObject> broken = Element(u"Broken");
  ComPtr<SourceObject> gone = Element(u"Gone");
  ComPtr<SourceObject> stranger = Element(u"Stranger");
  const Case cases[] = {
      {"no object", nullptr, S_OK},
      {"an object not in memory", As<IUnknown>(Blob({}).Get()), S_OK},
      {"a UOID that is no number", ComPtr<IUnknown>(Identity(broken.Get())), S_FALSE},
      {"a UOID of no row", ComPtr<IUnknown>(Identity(gone.Get())), S_FALSE},
      {"no row in the class query", ComPtr<IUnknown>(Identity(stranger.Get())), S_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Nothing is kept: every evaluation looks again.
    for (int time = 0; time < 2; ++time) {
      Variant value;
      EXPECT_EQ(attribute->GetValue(c.object.Get(), value.Put()), c.result);
      EXPECT_EQ(value.Type(), VT_EMPTY);
    }
  }
  EXPECT_TRUE(broken->data.empty());
  EXPECT_TRUE(gone->data.empty());
}

TEST_F(DynamicAttributeTest, ElementsOfOneSourceRowShareItAndNoOthers) {
  AddElementRow(u"A", 0, stations_, stations_.oids[0]);
  AddElementRow(u"B", 0, stations_, stations_.oids[0]);
  AddElementRow(u"C", assetsId_, pipes_, pipes_.oids[0]);
  AddElementRow(u"D", 0, stations_, stations_.oids[1]);
  ComPtr<ISchematicAttributeDynamic> attribute = NewDynamic(u"Name", u"No#NAME");
  const std::pair<const char16_t*, const char16_t*> reads[] = {
      {u"A", u"Central"}, {u"B", u"Central"}, {u"C", u"Main pipe"}, {u"D", u"Harbour"},
      {u"A", u"Central"},
  };
  for (const auto& [name, expected] : reads) {
    SCOPED_TRACE(com::Utf16ToUtf8(name));
    ComPtr<SourceObject> element = Element(name);
    Variant value;
    ASSERT_EQ(attribute->GetValue(Identity(element.Get()), value.Put()), S_OK);
    EXPECT_EQ(ValueText(value), expected);
  }
}

// A source row deleted between two evaluations: an element that stands for it
// and was not evaluated before finds none.
TEST_F(DynamicAttributeTest, ASourceRowDeletedBetweenEvaluationsIsNotFound) {
  AddElementRow(u"A", 0, stations_, stations_.oids[0]);
  AddElementRow(u"B", 0, stations_, stations_.oids[1]);
  ComPtr<ISchematicAttributeDynamic> attribute = NewDynamic(u"Name", u"No#NAME");
  ComPtr<SourceObject> a = Element(u"A");
  ComPtr<SourceObject> b = Element(u"B");
  Variant value;
  ASSERT_EQ(attribute->GetValue(Identity(a.Get()), value.Put()), S_OK);
  EXPECT_EQ(ValueText(value), u"Central");
  ExecuteOn(host_.Get(), u"DELETE FROM Stations WHERE OBJECTID = " + Number(stations_.oids[1]));
  EXPECT_EQ(attribute->GetValue(Identity(b.Get()), value.Put()), S_FALSE);
  EXPECT_EQ(value.Type(), VT_EMPTY);
}

TEST_F(DynamicAttributeTest, ADeletedAttributeRefusesItsKindsOperations) {
  ComPtr<ISchematicAttributeDynamic> attribute = NewDynamic(u"Kind", u"No#KIND");
  ASSERT_EQ(attribute->Delete(), S_OK);
  BString name;
  VARIANT_BOOL flag = VARIANT_FALSE;
  Variant value;
  EXPECT_EQ(attribute->get_FieldName(name.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(attribute->put_FieldName(nullptr), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(attribute->get_UseDomainDescription(&flag), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(attribute->put_UseDomainDescription(VARIANT_TRUE), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(attribute->GetValue(nullptr, value.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(attribute->Delete(), SCH_E_OBJECT_DELETED);
}

// Two datasets, each with an element of DATASOURCEID 0 and the same UCID and
// UOID, evaluated one after the other by one attribute: each gets its own
// workspace's row, not the row found for the other dataset.
TEST_F(DynamicAttributeTest, EachDatasetReadsItsOwnRows) {
  const OtherDataset other = OtherDatasetOfOneElement();
  ASSERT_TRUE(other.elements);
  ComPtr<ISchematicAttributeDynamic> attribute = NewDynamic(u"Name", u"No#NAME");
  const std::pair<TestObjectClass*, const char16_t*> reads[] = {
      {elements_, u"Central"}, {other.elements, u"Elsewhere"}, {elements_, u"Central"}};
  for (const auto& [elements, expected] : reads) {
    SCOPED_TRACE(com::Utf16ToUtf8(expected));
    ComPtr<SourceObject> element = Element(u"E1", elements);
    Variant value;
    ASSERT_EQ(attribute->GetValue(Identity(element.Get()), value.Put()), S_OK);
    EXPECT_EQ(ValueText(value), expected);
  }
}

// The kept row answers for the identifiers it was found under, a row that
// was not there included: the element of a missing row answers S_FALSE from
// it until another source row is asked for, and only then finds a row added.
TEST_F(DynamicAttributeTest, AMissingRowIsKeptUntilAnotherRowIsAsked) {
  AddElementRow(u"Late", 0, stations_, 999);
  AddElementRow(u"A", 0, stations_, stations_.oids[0]);
  ComPtr<ISchematicAttributeDynamic> attribute = NewDynamic(u"Name", u"No#NAME");
  ComPtr<SourceObject> late = Element(u"Late");
  ComPtr<SourceObject> a = Element(u"A");
  Variant value;
  EXPECT_EQ(attribute->GetValue(Identity(late.Get()), value.Put()), S_FALSE);
  ExecuteOn(host_.Get(), u"INSERT INTO Stations (OBJECTID, NAME, KIND) VALUES (999, 'Late', 1)");
  struct Read {
    SourceObject* element;
    HRESULT result;
    const char16_t* value;
  };
  const Read reads[] = {
      {late.Get(), S_FALSE, u"<0>"},
      {a.Get(), S_OK, u"Central"},
      {late.Get(), S_OK, u"Late"},
  };
  for (const Read& read : reads) {
    SCOPED_TRACE(com::Utf16ToUtf8(read.value));
    EXPECT_EQ(attribute->GetValue(Identity(read.element), value.Put()), read.result);
    EXPECT_EQ(ValueText(value), read.value);
  }
}

// Parameters of a newer version are not read: flag and field name stay, and
// the parameter text is written again from them.
TEST_F(DynamicAttributeTest, ANewerVersionIsRefusedBeforeAnythingIsRead) {
  ComPtr<ISchematicAttributeDynamic> attribute = NewDynamic(u"Kind", u"Yes#KIND");
  ComPtr<IPropertySet> parameters = NewPropertySet(
      {{u"ParametersVersion", Variant(SHORT{2})}, {u"ParametersInitString", Variant(u"No#NAME")}});
  EXPECT_EQ(storage_test::As<ISchematicAttributeImpl>(attribute.Get())
                ->SetParameters(parameters.Get()),
            S_OK);
  VARIANT_BOOL flag = VARIANT_FALSE;
  BString name;
  ASSERT_EQ(attribute->get_UseDomainDescription(&flag), S_OK);
  ASSERT_EQ(attribute->get_FieldName(name.Put()), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(name.View(), u"KIND");
  EXPECT_EQ(InitStringOf(attribute.Get()), u"Yes#KIND");
}

// Source classes need not keep a field at one place: the field is found in
// the fields of each row the attribute reads.
TEST_F(DynamicAttributeTest, TheFieldIsFoundInEachSourceRowsOwnFields) {
  using storage_test::MakeField;
  ComPtr<ITable> meters;
  ASSERT_EQ(storage_test::As<IFeatureWorkspace>(assets_.Get())
                ->CreateTable(BString(u"Meters").Get(),
                              storage_test::MakeFields({MakeField(u"OBJECTID", kFieldOID),
                                                        MakeField(u"SERIAL", kFieldString, 20),
                                                        MakeField(u"NAME", kFieldString, 40)})
                                  .Get(),
                              nullptr, nullptr, nullptr, meters.Put()),
            S_OK);
  LONG metersId = -1, meterId = -1;
  storage_test::As<IObjectClass>(meters.Get())->get_ObjectClassID(&metersId);
  ComPtr<IRow> meter;
  ASSERT_EQ(meters->CreateRow(meter.Put()), S_OK);
  meter->put_Value(1, Variant(u"M-1").Get());
  meter->put_Value(2, Variant(u"Water meter").Get());
  ASSERT_EQ(meter->Store(), S_OK);
  meter->get_OID(&meterId);
  AddElementRow(u"Station", u"0", Number(stations_.classId), Number(stations_.oids[0]));
  AddElementRow(u"Meter", Number(assetsId_), Number(metersId), Number(meterId));
  ComPtr<ISchematicAttributeDynamic> attribute = NewDynamic(u"Name", u"No#NAME");
  const std::pair<const char16_t*, const char16_t*> reads[] = {
      {u"Station", u"Central"}, {u"Meter", u"Water meter"}, {u"Station", u"Central"}};
  for (const auto& [name, expected] : reads) {
    SCOPED_TRACE(com::Utf16ToUtf8(name));
    ComPtr<SourceObject> element = Element(name);
    Variant value;
    ASSERT_EQ(attribute->GetValue(Identity(element.Get()), value.Put()), S_OK);
    EXPECT_EQ(ValueText(value), expected);
  }
}

}  // namespace
}  // namespace orvo::testing
