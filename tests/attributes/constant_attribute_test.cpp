// The constant kind: its text and the value kept beside it with its type, the
// values refused, the field it offers, and its value for any object.
#include <gtest/gtest.h>

#include "attributes/constant_attribute.h"
#include "classes/class_fixture.h"
#include "classes/property_keys.h"
#include "com/safearray.h"
#include "interfaces/error_codes.h"
#include "library_kinds_fixture.h"
#include "support/attributes/user_data_object.h"
#include "support/comma_locale.h"
#include "support/elements/element_doubles.h"

namespace orvo::testing {
namespace {

// Gives constants values of many types and checks the text written, the value kept and what a
// second constant reads back from the same parameters. Values go in through put_ConstantValue,
// InitStringOf shows their stored text, and ReadBack loads the parameters into a fresh constant,
// so a type that lived in the first object alone would be lost. SameValue compares the results by
// type and text. The loops delete their constant at the end of a pass because the next pass makes
// one under the same name.
class ConstantAttributeTest : public WithLibraryKinds<ObjectClassTest> {
 protected:
  void SetUp() override {
    WithLibraryKinds<ObjectClassTest>::SetUp();
    elements_ = NewClass(u"Elements");
  }
  ComPtr<ISchematicAttributeConstant> NewConstant(std::u16string_view name = u"Root") {
    return NewKind<ISchematicAttributeConstant>(Public(elements_).Get(), name,
                                                CLSID_SchematicAttributeConstant);
  }
  // A new constant read from the parameters of `source`, as a load reads them.
  ComPtr<ISchematicAttributeConstant> ReadBack(ISchematicAttributeConstant* source) {
    // The counter gives Read1, Read2 and so on, since the constants read back are not deleted
    // between the passes of a loop.
    ComPtr<ISchematicAttributeConstant> read = NewConstant(u"Read" + com::Utf8ToUtf16(std::to_string(++reads_)));
    EXPECT_EQ(read.As<ISchematicAttributeImpl>()->SetParameters(ParametersOf(source).Get()), S_OK);
    return read;
  }
  static Variant ValueOf(ISchematicAttributeConstant* constant) {
    Variant value;
    EXPECT_EQ(constant->get_ConstantValue(value.Put()), S_OK);
    return value;
  }
  static std::u16string InitStringOf(ISchematicAttributeConstant* constant) {
    const Variant text = GetKey(ParametersOf(constant).Get(), u"ParametersInitString");
    // "?" stands for a missing text. An empty text is a valid answer, that of VT_EMPTY, so it
    // could not show that the key is absent.
    return text.Type() == VT_BSTR ? std::u16string(com::View(text.Get().bstrVal)) : u"?";
  }

  TestObjectClass* elements_ = nullptr;

 private:
  int reads_ = 0;
};

// Sets the variant by hand because a plain double would make a VT_R8. Days count from 30 December
// 1899 and the fraction is the time of day: 45293.5 is noon on 2 January 2024.
Variant Date(double days) {
  VARIANT value{};
  value.vt = VT_DATE;
  value.date = days;
  return Variant(value);
}

// The same type and the same text, which for every type that has one tells
// the value exactly.
bool SameValue(const Variant& a, const Variant& b) {
  Variant textA, textB;
  // The conversions come before the texts are read, so bstrVal is used just where both succeeded.
  // A value that has no text is therefore never the same as another, not even as itself.
  return a.Type() == b.Type() && SUCCEEDED(textA.ChangeType(VT_BSTR, &a.Get())) &&
         SUCCEEDED(textB.ChangeType(VT_BSTR, &b.Get())) &&
         com::View(textA.Get().bstrVal) == com::View(textB.Get().bstrVal);
}

TEST_F(ConstantAttributeTest, AConstantIsWrittenAsItsTextAndReadBackWithItsType) {
  // In force for the whole test: 1.5 must still be written with a point, and the date in the order
  // year, month, day.
  CommaLocale locale;
  struct Case {
    const char* label;
    Variant value;
    std::u16string text;
  };
  // The '#' in "a#b" stands in the text as it is, and the SHORT -1 must come back as VT_I2, which
  // its text "-1" alone could not tell.
  const Case cases[] = {
      {"VT_I4", Variant(LONG{5}), u"5"},
      {"VT_R8", Variant(1.5), u"1.5"},
      {"VT_BOOL", Variant(true), u"True"},
      {"VT_DATE", Date(45293.5), u"2024-01-02 12:00:00"},
      {"VT_BSTR", Variant(u"a#b"), u"a#b"},
      {"VT_I2", Variant(SHORT{-1}), u"-1"},
      {"VT_EMPTY", Variant(), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeConstant> constant = NewConstant();
    ASSERT_EQ(constant->put_ConstantValue(c.value.Get()), S_OK);
    EXPECT_EQ(InitStringOf(constant.Get()), c.text);
    EXPECT_TRUE(SameValue(ValueOf(ReadBack(constant.Get()).Get()), c.value));
    constant->Delete();
  }
}

TEST_F(ConstantAttributeTest, TheStoredValueIsTakenOnlyWhereItIsWhatTheTextWasWrittenFrom) {
  VARIANT null{};
  null.vt = VT_NULL;
  struct Case {
    const char* label;
    std::u16string text;
    Variant key;  // VT_EMPTY: no key, as older parameters have
    Variant read;
  };
  ComPtr<IUnknown> object = ComPtr<IUnknown>(Public(elements_).Get());
  // The stored value counts when its own text equals the stored text exactly; otherwise the text
  // itself is the value, as a VT_BSTR. LONG 6 has the text "6", not "5", and True is written
  // "True", so "true" does not match it. An object and a null have no text to compare. The date
  // 45293 has no time part, so its text is the bare day.
  const Case cases[] = {
      {"no key", u"5", Variant(), Variant(u"5")},
      {"matching number", u"5", Variant(LONG{5}), Variant(LONG{5})},
      {"matching date", u"2024-01-02", Date(45293), Date(45293)},
      {"another number", u"5", Variant(LONG{6}), Variant(u"5")},
      {"an object", u"5", Variant(object.Get()), Variant(u"5")},
      {"null", u"5", Variant(null), Variant(u"5")},
      {"text of another case", u"true", Variant(true), Variant(u"true")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IPropertySet> parameters;
    ASSERT_EQ(NewPropertySet(&parameters), S_OK);
    SetKey(parameters.Get(), u"ParametersVersion", Variant(SHORT{1}).Get());
    SetKey(parameters.Get(), u"ParametersInitString", Variant(c.text).Get());
    // The key is left out altogether rather than set to an empty value, so the first case reads
    // parameters that lack it.
    if (c.key.Type() != VT_EMPTY) SetKey(parameters.Get(), u"ParametersConstantValue", c.key.Get());
    ComPtr<ISchematicAttributeConstant> constant = NewConstant();
    ASSERT_EQ(constant.As<ISchematicAttributeImpl>()->SetParameters(parameters.Get()), S_OK);
    EXPECT_TRUE(SameValue(ValueOf(constant.Get()), c.read));
    constant->Delete();
  }
}

TEST_F(ConstantAttributeTest, AValueWithoutTextIsRefusedAndThePreviousOneKept) {
  VARIANT null{};
  null.vt = VT_NULL;
  VARIANT error{};
  error.vt = VT_ERROR;
  error.scode = E_FAIL;
  VARIANT array{};
  array.vt = VT_ARRAY | VT_I4;
  array.parray = SafeArrayCreateVector(VT_I4, 0, 2);
  Variant arrayValue;
  arrayValue.Attach(&array);
  ComPtr<IUnknown> object = ComPtr<IUnknown>(Public(elements_).Get());
  struct Case {
    const char* label;
    Variant value;
  };
  const Case cases[] = {
      {"an object", Variant(object.Get())},
      {"an array", arrayValue},
      {"null", Variant(null)},
      {"an error code", Variant(error)},
  };
  ComPtr<ISchematicAttributeConstant> constant = NewConstant();
  // A known value goes in first, so that a refusal can be seen to leave it and its text alone.
  ASSERT_EQ(constant->put_ConstantValue(Variant(LONG{5}).Get()), S_OK);
  // Taking the mark also clears it, so what the loop finds can come just from the refused values.
  TakeModified();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Variant text;
    // The same conversion is made here to get the expected code: put_ConstantValue must pass on
    // the conversion's own failure, not a general one.
    const HRESULT conversion = text.ChangeType(VT_BSTR, &c.value.Get());
    ASSERT_TRUE(FAILED(conversion));
    EXPECT_EQ(constant->put_ConstantValue(c.value.Get()), conversion);
    EXPECT_TRUE(SameValue(ValueOf(constant.Get()), Variant(LONG{5})));
    EXPECT_EQ(InitStringOf(constant.Get()), u"5");
    EXPECT_FALSE(TakeModified());
  }
}

TEST_F(ConstantAttributeTest, EveryVariantTypeIsKeptWithItsTypeOrRefused) {
  LONG referred = 12;
  // Runs through the type numbers from 0 to VT_UINT, whether or not a constant can hold them. The
  // test does not fix which are refused, just that a type taken survives a round trip and a
  // refused one leaves nothing.
  for (VARTYPE type = VT_EMPTY; type <= VT_UINT; ++type) {
    SCOPED_TRACE(type);
    VARIANT given{};  // a zero of each type, pointers null
    given.vt = type;
    ComPtr<ISchematicAttributeConstant> constant = NewConstant();
    const HRESULT hr = constant->put_ConstantValue(given);
    if (SUCCEEDED(hr)) {
      // The value read back is compared with the one the constant kept, so this checks the
      // parameters and not the first conversion.
      EXPECT_TRUE(SameValue(ValueOf(ReadBack(constant.Get()).Get()), ValueOf(constant.Get())));
    } else {
      EXPECT_EQ(ValueOf(constant.Get()).Type(), VT_EMPTY);
    }
    constant->Delete();
  }
  // A reference is kept as the value it refers to, never as the reference.
  VARIANT reference{};
  reference.vt = VT_BYREF | VT_I4;
  reference.plVal = &referred;
  ComPtr<ISchematicAttributeConstant> constant = NewConstant();
  ASSERT_EQ(constant->put_ConstantValue(reference), S_OK);
  // Changed after the put: a constant that had kept the pointer would now answer 13.
  referred = 13;
  EXPECT_TRUE(SameValue(ValueOf(constant.Get()), Variant(LONG{12})));
}

TEST_F(ConstantAttributeTest, SettingTheSameConstantTwiceMarksTheSchemaOnce) {
  ComPtr<ISchematicAttributeConstant> constant = NewConstant();
  // Clears a mark left by making the constant, so the next one can be put down to the value.
  TakeModified();
  ASSERT_EQ(constant->put_ConstantValue(Variant(LONG{5}).Get()), S_OK);
  EXPECT_TRUE(TakeModified());
  ASSERT_EQ(constant->put_ConstantValue(Variant(LONG{5}).Get()), S_OK);
  EXPECT_FALSE(TakeModified());
}

TEST_F(ConstantAttributeTest, TheValueIsTheConstantForAnyObjectAndNothingIsKept) {
  ComPtr<ISchematicAttributeConstant> constant = NewConstant();
  ASSERT_EQ(constant->put_ConstantValue(Variant(LONG{5}).Get()), S_OK);
  Held<UserDataObject> object(new UserDataObject());
  // The cast gives both entries of the list the same type, which the loop needs to deduce it. The
  // null case shows that a constant needs no object.
  for (IUnknown* given : {static_cast<IUnknown*>(nullptr), object->Identity()}) {
    Variant value;
    ASSERT_EQ(constant->GetValue(given, value.Put()), S_OK);
    EXPECT_TRUE(SameValue(value, Variant(LONG{5})));
  }
  // No value was written to the object, so the constant is not cached there.
  EXPECT_EQ(object->puts, 0);
  EXPECT_EQ(constant->GetValue(nullptr, nullptr), E_POINTER);
  ASSERT_EQ(constant->Delete(), S_OK);
  Variant value;
  // The same call with a null object succeeded above, so the refusal comes from the deletion.
  EXPECT_EQ(constant->GetValue(nullptr, value.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(constant->put_ConstantValue(Variant(LONG{6}).Get()), SCH_E_OBJECT_DELETED);
}

TEST_F(ConstantAttributeTest, AStoredConstantOffersAFieldOfItsType) {
  struct Case {
    const char* label;
    Variant value;
    FieldType type;
  };
  // The decimal and the single are made by conversion from a double. 2.5 is exact in both, so no
  // rounding enters.
  Variant decimal;
  ASSERT_EQ(decimal.ChangeType(VT_DECIMAL, &Variant(2.5).Get()), S_OK);
  Variant single;
  ASSERT_EQ(single.ChangeType(VT_R4, &Variant(2.5).Get()), S_OK);
  // VT_BOOL shares the small integer field and VT_DECIMAL becomes a double. VT_I8 and VT_EMPTY
  // fall back to a text field.
  const Case cases[] = {
      {"VT_I2", Variant(SHORT{1}), kFieldSmallInteger}, {"VT_BOOL", Variant(true), kFieldSmallInteger},
      {"VT_I4", Variant(LONG{5}), kFieldInteger},       {"VT_R4", single, kFieldSingle},
      {"VT_R8", Variant(1.5), kFieldDouble},            {"VT_DECIMAL", decimal, kFieldDouble},
      {"VT_DATE", Date(1), kFieldDate},                 {"VT_BSTR", Variant(u"x"), kFieldString},
      {"VT_I8", Variant(LONGLONG{1}), kFieldString},    {"VT_EMPTY", Variant(), kFieldString},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeConstant> constant = NewConstant(u"Weight");
    ASSERT_EQ(constant->put_ConstantValue(c.value.Get()), S_OK);
    ComPtr<ISchematicAttributeManagement> management =
        constant.As<ISchematicAttributeManagement>();
    ComPtr<IField> field;
    ASSERT_EQ(management->get_StorageField(field.Put()), S_OK);
    EXPECT_FALSE(field);  // not stored
    ASSERT_EQ(management->put_StorageMode(AttributeStorageField), S_OK);
    ASSERT_EQ(management->get_StorageField(field.Put()), S_OK);
    ASSERT_TRUE(field);
    // Starts as a type that no case expects, so a call that sets nothing fails the comparison.
    FieldType type = kFieldBlob;
    BString name;
    field->get_Type(&type);
    field->get_Name(name.Put());
    EXPECT_EQ(type, c.type);
    // No storage name was set, so the field takes the attribute's own name.
    EXPECT_EQ(name.View(), u"Weight");
    constant->Delete();
  }
}

}  // namespace
}  // namespace orvo::testing
