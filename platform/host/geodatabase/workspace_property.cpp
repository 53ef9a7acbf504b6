/*
 * Keeps a value, an integer and a flag as three independent fields: no setter checks or changes
 * another field, so a value can be stored while the flag is off.
 */
#include "host/geodatabase/workspace_property.h"

#include <utility>

#include "host/geodatabase/arguments.h"
#include "host/geodatabase/ids.h"

namespace host::geodatabase {

namespace {

const com::ClassRegistration<WorkspaceProperty> kRegistration(CLSID_WorkspaceProperty);

}  // namespace

HRESULT WorkspaceProperty::get_Value(VARIANT* value) {
  if (!value) return E_POINTER;
  // Whatever the caller's VARIANT held is overwritten without being freed, so a filled one has to
  // be cleared before the call.
  VariantInit(value);
  return value_.CopyTo(value);
}

HRESULT WorkspaceProperty::put_Value(VARIANT value) {
  // A reference would outlive what it points at in the caller.
  Variant copy;
  // Copying into a local first leaves the stored value untouched when the copy fails.
  const HRESULT hr = VariantCopyInd(copy.Put(), &value);
  if (FAILED(hr)) return hr;
  value_ = std::move(copy);
  return S_OK;
}

HRESULT WorkspaceProperty::get_IntegerValue(LONG* value) {
  if (!value) return E_POINTER;
  *value = integer_;
  return S_OK;
}

HRESULT WorkspaceProperty::put_IntegerValue(LONG value) {
  integer_ = value;
  return S_OK;
}

HRESULT WorkspaceProperty::get_IsSupported(VARIANT_BOOL* supported) {
  return GiveFlag(supported_, supported);
}

HRESULT WorkspaceProperty::put_IsSupported(VARIANT_BOOL supported) {
  supported_ = supported == VARIANT_TRUE;
  return S_OK;
}

}  // namespace host::geodatabase
