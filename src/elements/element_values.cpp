// The element's four sets of values: attribute values, extra values, the user
// data of the attributes' value cache and the initial properties.
#include "classes/property_keys.h"
#include "dataset/dataset_helpers.h"
#include "elements/mirelo_element.h"
#include "interfaces/diagram.h"

namespace orvo {
namespace {

// The value of `name` in `set` into `value`, initialised empty first; `absent`
// when there is no set.
HRESULT ReadFrom(IPropertySet* set, BSTR name, VARIANT* value, HRESULT absent) {
  // The value is initialised before anything can fail, so the caller may clear it whatever the
  // result. The callers differ in `absent`: missing attribute values are an error, missing extra
  // values are not.
  if (!value) return E_POINTER;
  VariantInit(value);
  if (!set) return absent;
  return set->GetProperty(name, value);
}

}  // namespace

// Makes the set on first use, so an element that never gets a value carries none. A success that
// brings no set is turned into E_FAIL, which lets callers use the pointer without a test.
HRESULT MireloElement::EnsureSet(ComPtr<IPropertySet>* set) {
  if (*set) return S_OK;
  const HRESULT hr = NewPropertySet(set);
  if (FAILED(hr)) return hr;
  return *set ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------------------
// Attribute values

HRESULT MireloElement::GetAttributeValue(BSTR name, VARIANT* value) {
  if (deleted_) return ReportDeleted();
  return ReadFrom(attributeValues_.Get(), name, value, E_FAIL);
}

HRESULT MireloElement::SetAttributeValue(BSTR name, VARIANT value) {
  HRESULT hr = EnsureSet(&attributeValues_);
  if (FAILED(hr)) return hr;
  // Announced before the write: if the notification fails, the value stays as it was.
  // VARIANT_FALSE tells attribute values from extra values, which pass VARIANT_TRUE.
  hr = NotifyValuesChanged(VARIANT_FALSE);
  if (FAILED(hr)) return hr;
  return attributeValues_->SetProperty(name, value);
}

HRESULT MireloElement::RemoveAttributeValue(BSTR name) {
  // Nothing can be removed from a missing set, so nothing is announced either.
  if (!attributeValues_) return S_OK;
  const HRESULT hr = NotifyValuesChanged(VARIANT_FALSE);
  if (FAILED(hr)) return hr;
  return attributeValues_->RemoveProperty(name);
}

HRESULT MireloElement::get_AttributeValues(IPropertySet** values) {
  if (deleted_) return ReportDeleted();
  if (!values) return E_POINTER;
  // This is the element's own set and not a copy. Values written straight into it do not pass
  // through NotifyValuesChanged.
  return attributeValues_.CopyTo(values);
}

HRESULT MireloElement::putref_AttributeValues(IPropertySet* values) {
  if (deleted_) return ReportDeleted();
  // The set is shared with the caller from here on, and null drops the current one. No change is
  // announced.
  attributeValues_.Assign(values);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Extra values

HRESULT MireloElement::GetExtraValue(BSTR name, VARIANT* value) {
  if (deleted_) return ReportDeleted();
  // With no extra values the answer is S_FALSE and an empty value. That passes a SUCCEEDED test,
  // so a caller must compare with S_OK to know that a value was found.
  return ReadFrom(ExtrasOrNone().extraValues.Get(), name, value, S_FALSE);
}

HRESULT MireloElement::SetExtraValue(BSTR name, VARIANT value) {
  if (deleted_) return ReportDeleted();
  // The extras are made here if the element has none yet; reading goes through ExtrasOrNone, which
  // needs none to exist.
  Extras* extras = OwnExtras();
  if (!extras) return E_OUTOFMEMORY;
  const HRESULT hr = EnsureSet(&extras->extraValues);
  if (FAILED(hr)) return hr;
  // A load sets values without announcing them.
  ULONG loadMode = 0;
  // An element without a net, or with a net that does not tell its mode, counts as not loading and
  // announces. The result of the notification does not hold back the write, unlike in
  // SetAttributeValue.
  if (!net_ || FAILED(net_->get_LoadMode(&loadMode)) || loadMode == 0) {
    NotifyValuesChanged(VARIANT_TRUE);
  }
  return extras->extraValues->SetProperty(name, value);
}

HRESULT MireloElement::RemoveExtraValue(BSTR name) {
  const ComPtr<IPropertySet>& values = ExtrasOrNone().extraValues;
  if (!values) return S_OK;
  const HRESULT hr = NotifyValuesChanged(VARIANT_TRUE);
  if (FAILED(hr)) return hr;
  return values->RemoveProperty(name);
}

HRESULT MireloElement::get_ExtraValues(IPropertySet** values) {
  if (deleted_) return ReportDeleted();
  if (!values) return E_POINTER;
  return ExtrasOrNone().extraValues.CopyTo(values);
}

HRESULT MireloElement::putref_ExtraValues(IPropertySet* values) {
  if (deleted_) return ReportDeleted();
  // Clearing what was never there must not create the extras just to hold a null set.
  if (!values && !extras_) return S_OK;
  Extras* extras = OwnExtras();
  if (!extras) return E_OUTOFMEMORY;
  extras->extraValues.Assign(values);
  return S_OK;
}

// ---------------------------------------------------------------------------
// User data

HRESULT MireloElement::GetUserData(BSTR name, VARIANT* value) {
  if (deleted_) return ReportDeleted();
  return userData_.Get(TextOf(name), value);
}

HRESULT MireloElement::SetUserData(BSTR name, VARIANT value) {
  if (deleted_) return ReportDeleted();
  return userData_.Set(TextOf(name), value);
}

// Lends a pointer to the cached value in place of a copy; the caller must not clear it. S_FALSE
// with null means the key is not cached. A deleted element gives a plain E_FAIL without the report
// that GetUserData makes.
HRESULT MireloElement::LendKeptValue(std::u16string_view key, const VARIANT** value) {
  *value = nullptr;
  if (deleted_) return E_FAIL;
  *value = userData_.Lend(key);
  return *value ? S_OK : S_FALSE;
}

// Null tells the caller that nothing was kept, which is the case for a deleted element.
const VARIANT* MireloElement::KeepValue(std::u16string_view key, VARIANT* value) {
  if (deleted_) {
    ReportDeleted();
    return nullptr;
  }
  return userData_.Keep(key, value);
}

HRESULT MireloElement::RemoveUserData(BSTR name) {
  return userData_.Remove(TextOf(name));
}

// ---------------------------------------------------------------------------
// Initial properties

HRESULT MireloElement::get_InitialProperties(IPropertySet** properties) {
  if (deleted_) return ReportDeleted();
  if (!properties) return E_POINTER;
  return initialProperties_.CopyTo(properties);
}

HRESULT MireloElement::PutInitialPropertiesMarked(IPropertySet* properties) {
  // Putting no properties where there are none is no change, so the bit stays unset and the next
  // store leaves the column alone.
  if (!initialProperties_ && !properties) return S_OK;
  changeBits_ |= changed::kInitialProperties;
  return PutInitialPropertiesQuiet(properties);
}

HRESULT MireloElement::PutInitialProperty(const OLECHAR* name, const VARIANT& value) {
  const HRESULT hr = EnsureSet(&initialProperties_);
  if (FAILED(hr)) return hr;
  // The bit makes the next StoreToRow write the whole set again, even for a single property.
  changeBits_ |= changed::kInitialProperties;
  return initialProperties_->SetProperty(BString(name).Get(), value);
}

// Replaces the set without setting the change bit, so this call alone does not cause the column to
// be written.
HRESULT MireloElement::PutInitialPropertiesQuiet(IPropertySet* properties) {
  if (deleted_) return ReportDeleted();
  initialProperties_.Assign(properties);
  return S_OK;
}

}  // namespace orvo
