// The fixture of the composite attributes' tests: the object classes'
// fixture with the library's formatted, query, function and script kinds in
// place of their test doubles, and test attributes of the other kinds as
// components whose values the tests set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "attributes/attribute_kinds.h"
#include "attributes/caching_object.h"
#include "classes/class_fixture.h"
#include "classes/property_keys.h"
#include "com/safearray.h"
#include "frame/safe_array.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {

// The test kinds, with the library's constructors of the composite kinds.
inline AttributeFactory CompositeKinds() {
  AttributeFactory kinds = TestAttributeKinds();
  for (const CLSID& kind : {CLSID_SchematicAttributeFormatted, CLSID_SchematicAttributeQuery,
                            CLSID_SchematicAttributeFunction, CLSID_SchematicAttributeScript}) {
    const auto index = static_cast<size_t>(AttributeKindIndex(kind));
    kinds.constructors[index] = LibraryAttributeFactory().constructors[index];
  }
  return kinds;
}

// A VT_ARRAY | VT_BSTR of `names`, a vector of none for none.
inline Variant NameArray(const std::vector<std::u16string>& names) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
  for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
    BString text(names[static_cast<size_t>(i)]);
    EXPECT_EQ(SafeArrayPutElement(array, &i, text.Get()), S_OK);
  }
  Variant value;
  value.Put()->vt = VT_ARRAY | VT_BSTR;
  value.GetAddress()->parray = array;
  return value;
}

// The texts of a VT_ARRAY | VT_BSTR; none for VT_EMPTY.
inline std::vector<std::u16string> NamesOf(const Variant& names) {
  std::vector<std::u16string> texts;
  if (names.Type() == VT_EMPTY) return texts;
  const SafeArray items(names.Get(), VT_BSTR);
  for (LONG i = 0; i < items.Count(); ++i)
    texts.emplace_back(TextOf(items.Elements<BSTR>()[i]));
  return texts;
}

class CompositeAttributeTest : public ObjectClassTest {
 protected:
  void SetUp() override {
    ObjectClassTest::SetUp();
    scope_.emplace(kinds_);
    elements_ = NewClass(u"Elements");
  }
  void TearDown() override {
    ObjectClassTest::TearDown();
    scope_.reset();
  }

  template <class I>
  ComPtr<I> Create(std::u16string_view name, const CLSID& kind, TestObjectClass* in = nullptr) {
    return As<I>(CreateAttribute(in ? in : elements_, name, kind).Get());
  }
  // A component whose value is `value`.
  ComPtr<ISchematicAttribute> Component(std::u16string_view name, Variant value,
                                        TestObjectClass* in = nullptr) {
    ComPtr<ISchematicAttribute> made =
        CreateAttribute(in ? in : elements_, name, CLSID_SchematicAttributeConstant);
    TestOf(made.Get())->computedValue = std::move(value);
    return made;
  }
  static TestAttribute* TestOf(ISchematicAttribute* attribute) {
    return dynamic_cast<TestAttribute*>(As<ISchematicAttributeImpl>(attribute).Get());
  }

  // The parameter text as the attribute's parameters hold it.
  static std::u16string InitStringOf(IUnknown* attribute) {
    ComPtr<IPropertySet> parameters;
    EXPECT_EQ(As<ISchematicAttributeImpl>(attribute)->GetParameters(parameters.Put()), S_OK);
    const Variant text = GetKey(parameters.Get(), u"ParametersInitString");
    return text.Type() == VT_BSTR ? std::u16string(TextOf(text.Get().bstrVal)) : u"(none)";
  }
  // Reads `text` as stored parameters of `version`.
  static HRESULT ReadParameters(IUnknown* attribute, std::u16string_view text, SHORT version = 1) {
    ComPtr<IPropertySet> parameters;
    EXPECT_EQ(As<ISchematicAttributeImpl>(attribute)->GetParameters(parameters.Put()), S_OK);
    SetKey(parameters.Get(), u"ParametersInitString", Variant(text).Get());
    SetKey(parameters.Get(), u"ParametersVersion", Variant(version).Get());
    return As<ISchematicAttributeImpl>(attribute)->SetParameters(parameters.Get());
  }

  static Variant ValueOf(IUnknown* attribute, IUnknown* object, HRESULT expected = S_OK) {
    Variant value;
    EXPECT_EQ(As<ISchematicAttribute>(attribute)->GetValue(object, value.Put()), expected);
    return value;
  }
  static std::u16string TextValueOf(IUnknown* attribute, IUnknown* object,
                                    HRESULT expected = S_OK) {
    const Variant value = ValueOf(attribute, object, expected);
    return value.Type() == VT_BSTR ? std::u16string(TextOf(value.Get().bstrVal)) : u"(not text)";
  }
  // An in-memory object of the elements' class.
  ComPtr<CachingObject> NewElement() { return NewObject(Public(elements_)); }

  TestObjectClass* elements_ = nullptr;

 private:
  AttributeFactory kinds_ = CompositeKinds();
  std::optional<ScopedAttributeFactory> scope_;
};

}  // namespace orvo::testing
