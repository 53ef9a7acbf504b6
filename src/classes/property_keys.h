// The keys of the stored property sets of the classes and their attributes:
// made, read and written one way.
#pragma once

#include <algorithm>
#include <utility>

#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "frame/safe_array.h"
#include "framework/variant.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/ids.h"

namespace orvo {

// A key and the value written under it.
using PropertyKey = std::pair<const OLECHAR*, Variant>;

// A new property set of the host; E_FAIL when none can be made.
inline HRESULT NewPropertySet(ComPtr<IPropertySet>* made) {
  const HRESULT hr = QvCreateInstance(CLSID_PropertySet, made);
  return SUCCEEDED(hr) && *made ? S_OK : E_FAIL;
}

// The value under `key`: VT_EMPTY when the set does not have it.
inline Variant GetKey(IPropertySet* properties, const OLECHAR* key) {
  BString name(key);
  Variant value;
  if (FAILED(properties->GetProperty(name.Get(), value.Put()))) value.Clear();
  return value;
}

inline HRESULT SetKey(IPropertySet* properties, const OLECHAR* key, const VARIANT& value) {
  BString name(key);
  return properties->SetProperty(name.Get(), value);
}

// A new property set with `keys` written in their order, handed out through
// `out`; the first failure is answered and nothing handed out.
template <size_t N>
HRESULT WriteNewPropertySet(const PropertyKey (&keys)[N], IPropertySet** out) {
  ComPtr<IPropertySet> made;
  HRESULT hr = NewPropertySet(&made);
  if (FAILED(hr)) return hr;
  for (const auto& [key, value] : keys) {
    hr = SetKey(made.Get(), key, value.Get());
    if (FAILED(hr)) return hr;
  }
  *out = made.Detach();
  return S_OK;
}

// Every value of `source` into `target`, names already there overwritten.
inline void WriteAllProperties(IPropertySet* source, IPropertySet* target) {
  Variant names;
  Variant values;
  if (FAILED(source->GetAllProperties(names.Put(), values.Put()))) return;
  const SafeArray nameItems(names.Get(), VT_BSTR);
  const SafeArray valueItems(values.Get(), VT_VARIANT);
  const LONG count = std::min(nameItems.Count(), valueItems.Count());
  for (LONG i = 0; i < count; ++i) {
    target->SetProperty(nameItems.Elements<BSTR>()[i], valueItems.Elements<VARIANT>()[i]);
  }
}

// A text value, not null.
inline bool IsText(const Variant& value) {
  return value.Type() == VT_BSTR && value.Get().bstrVal;
}

}  // namespace orvo
