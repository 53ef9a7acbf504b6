// Helpers of the class query tests: parameters and field ids in and out of a
// class, and property sets with chosen keys.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "com/safearray.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/ids.h"
#include "interfaces/class_ids.h"
#include "interfaces/enumerators.h"
#include "interfaces/object_classes.h"

namespace orvo::testing {

// A parameter: its name and whether its value goes in quotes.
using Parameter = std::pair<std::u16string, bool>;
using Parameters = std::vector<Parameter>;
// Field ids as an array may hold them: a missing one is a null element.
using FieldIds = std::vector<std::optional<std::u16string>>;

// Fills the collection through its edit interface and hands it out as the enumerator that a class
// takes. The parameters are added in list order, because each "?" of a query takes the next one.
inline ComPtr<IEnumSchematicQueryParameter> MakeParameters(const Parameters& parameters) {
  ComPtr<IEnumSchematicQueryParameterEdit> filling;
  EXPECT_EQ(QvCreateInstance(CLSID_EnumSchematicQueryParameter, &filling), S_OK);
  for (const auto& [name, quoted] : parameters) {
    ComPtr<ISchematicQueryParameter> parameter;
    EXPECT_EQ(QvCreateInstance(CLSID_SchematicQueryParameter, &parameter), S_OK);
    BString text(name);
    parameter->put_Name(text.Get());
    parameter->put_QuoteValue(quoted ? VARIANT_TRUE : VARIANT_FALSE);
    filling->Add(parameter.Get());
  }
  return filling.As<IEnumSchematicQueryParameter>();
}

inline Parameters ReadParameters(ISchematicObjectClass* objectClass) {
  Parameters parameters;
  ComPtr<IEnumSchematicQueryParameter> all;
  EXPECT_EQ(objectClass->get_QueryParameters(all.Put()), S_OK);
  ComPtr<ISchematicQueryParameter> next;
  // The loop ends on a null enumerator, on any answer but S_OK and on a null element, so a class
  // without parameters gives an empty list.
  while (all && all->Next(next.Put()) == S_OK && next) {
    BString name;
    VARIANT_BOOL quote = 0;
    next->get_Name(name.Put());
    next->get_QuoteValue(&quote);
    // Only VARIANT_TRUE reads as quoted; another nonzero value would read as false.
    parameters.emplace_back(std::u16string(name.View()), quote == VARIANT_TRUE);
  }
  return parameters;
}

// The ids in a VT_ARRAY | VT_BSTR.
inline Variant FieldIdsVariant(const FieldIds& ids) {
  Variant value;
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(ids.size()));
  for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i) {
    // SafeArrayCreateVector zeroes its elements, so a skipped id stays a null BSTR: two ids with
    // the second missing give one string and one null.
    if (!ids[static_cast<size_t>(i)]) continue;
    BString id(*ids[static_cast<size_t>(i)]);
    // The array gets its own copy of the string, so `id` can free its text at the end of the
    // round.
    SafeArrayPutElement(array, &i, id.Get());
  }
  value.Put()->vt = VT_ARRAY | VT_BSTR;
  // The array itself goes into the variant, not a copy, so it must not be destroyed here.
  value.GetAddress()->parray = array;
  return value;
}

// The ids a class answers; nullopt for a VARIANT left VT_EMPTY.
inline std::optional<std::vector<std::u16string>> ReadFieldIds(ISchematicObjectClass* objectClass) {
  Variant value;
  EXPECT_EQ(objectClass->get_QueryFieldIds(value.Put()), S_OK);
  if (value.Type() == VT_EMPTY) return std::nullopt;
  EXPECT_EQ(value.Type(), VT_ARRAY | VT_BSTR);
  std::vector<std::u16string> ids;
  // These are the bounds of an array without elements, so the loop does not run unless the calls
  // below set others. An empty array thus gives an empty list, which differs from the nullopt of
  // VT_EMPTY.
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(value.Get().parray, 1, &lower);
  SafeArrayGetUBound(value.Get().parray, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    BSTR id = nullptr;
    SafeArrayGetElement(value.Get().parray, &i, &id);
    ids.emplace_back(com::View(id));
    // SafeArrayGetElement hands out a copy of the string, which is the caller's to free.
    SysFreeString(id);
  }
  return ids;
}

inline ComPtr<IPropertySet> NewPropertySet(
    std::initializer_list<std::pair<const char16_t*, Variant>> keys = {}) {
  ComPtr<IPropertySet> properties;
  EXPECT_EQ(QvCreateInstance(CLSID_PropertySet, &properties), S_OK);
  for (const auto& [key, value] : keys) {
    BString name(key);
    properties->SetProperty(name.Get(), value.Get());
  }
  return properties;
}

inline Variant KeyOf(IPropertySet* properties, const char16_t* key) {
  BString name(key);
  Variant value;
  properties->GetProperty(name.Get(), value.Put());
  return value;
}

// Answers a marker for a value of another type, so that a number, for example, cannot pass for an
// empty text.
inline std::u16string TextKeyOf(IPropertySet* properties, const char16_t* key) {
  const Variant value = KeyOf(properties, key);
  return value.Type() == VT_BSTR ? std::u16string(com::View(value.Get().bstrVal)) : u"<not text>";
}

}  // namespace orvo::testing
