// VARIANT lifetime and copies.
#include "com/variant.h"

#include <cstring>

#include "com/bstr.h"
#include "com/dispatch.h"
#include "com/safearray.h"
#include "com/variant_detail.h"
#include "com/variant_ownership.h"

namespace com::variant_detail {

// Zero means "no base type with a value", and IsValidVariantType and OwnsNothing both rely on it.
// A type added here becomes valid at once and counts as owning nothing unless OwnsNothing lists
// it; one that owns something also needs its own step in CopyValue and VariantClear.
size_t ValueSize(VARTYPE baseType) {
  switch (baseType) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    case VT_BSTR:
      return sizeof(BSTR);
    case VT_UNKNOWN:
      return sizeof(IUnknown*);
    case VT_DISPATCH:
      return sizeof(IDispatch*);
    case VT_DECIMAL:
      return sizeof(DECIMAL);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      return 0;
  }
}

std::u16string_view TextOf(const VARIANT& value) {
  // The length comes from the BSTR's prefix, so zeros inside the text are kept. The caller must
  // have checked that the value is a VT_BSTR.
  return std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal));
}

bool IsValidVariantType(VARTYPE type) {
  const VARTYPE base = type & VT_TYPEMASK;
  const VARTYPE flags = type & ~VT_TYPEMASK;
  // Any other bit makes the type invalid: 0x1003 has the base of VT_I4 but leaves 0x1000 here.
  if (flags & ~(VT_ARRAY | VT_BYREF)) return false;
  switch (base) {
    case VT_EMPTY:
    case VT_NULL:
      return flags == 0;
    case VT_VARIANT:
      return flags != 0;  // only referenced or as array elements
    default:
      return ValueSize(base) != 0;
  }
}

// The view borrows: its string, array or interface still belongs to the source, so it must not be
// cleared and is good only while the source keeps its value. CopyValue turns it into an owned
// value.
HRESULT Dereference(const VARIANT& source, VARIANT& view) {
  if (!IsValidVariantType(source.vt)) return DISP_E_BADVARTYPE;
  if (!(source.vt & VT_BYREF)) {
    view = source;
    return S_OK;
  }
  if (!source.byref) return E_INVALIDARG;
  const auto type = static_cast<VARTYPE>(source.vt & ~VT_BYREF);
  VariantInit(&view);
  if (type & VT_ARRAY) {
    view.parray = *source.pparray;
  } else if (type == VT_VARIANT) {
    const VARIANT& referenced = *source.pvarVal;
    if (referenced.vt & VT_BYREF) return E_INVALIDARG;
    if (!IsValidVariantType(referenced.vt)) return DISP_E_BADVARTYPE;
    view = referenced;
    return S_OK;
  } else if (type == VT_DECIMAL) {
    view.decVal = *source.pdecVal;  // overlays vt, which is set below
  } else {
    // The by-value members share one address, so copying the type's size fills the right one. For
    // VT_I2 that is two bytes, and the rest of the slot stays unset.
    std::memcpy(&view.llVal, source.byref, ValueSize(type));
  }
  view.vt = type;
  return S_OK;
}

HRESULT CopyValue(const VARIANT& source, VARIANT& copy) {
  if (!IsValidVariantType(source.vt)) return DISP_E_BADVARTYPE;
  // The plain copy settles numbers and references; the steps below replace or count whatever the
  // two variants would otherwise both own.
  copy = source;
  if (source.vt & VT_BYREF) return S_OK;
  if (source.vt & VT_ARRAY) {
    copy.parray = nullptr;
    const HRESULT hr = SafeArrayCopy(source.parray, &copy.parray);
    // Emptied on failure, so the caller has nothing to free.
    if (FAILED(hr)) VariantInit(&copy);
    return hr;
  }
  switch (source.vt) {
    case VT_BSTR:
      if (source.bstrVal) {
        // Copying by byte length keeps embedded zeros and an odd last byte. A null BSTR skips this
        // and stays null.
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(source.bstrVal),
                                             SysStringByteLen(source.bstrVal));
        if (!copy.bstrVal) {
          VariantInit(&copy);
          return E_OUTOFMEMORY;
        }
      }
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (source.punkVal) source.punkVal->AddRef();
      break;
    default:
      break;
  }
  return S_OK;
}

}  // namespace com::variant_detail

namespace com {

bool OwnsNothing(VARTYPE type) {
  if (type == VT_EMPTY || type == VT_NULL) return true;
  switch (type) {
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_VARIANT:
      return false;
    default:
      // Flags (VT_ARRAY, VT_BYREF) fall outside every base type.
      return variant_detail::ValueSize(type) != 0;
  }
}

}  // namespace com

using com::variant_detail::CopyValue;

void VariantInit(VARIANTARG* variant) {
  if (!variant) return;
  variant->vt = VT_EMPTY;
  // The value slot is left untouched and nothing is freed, so a variant that owns something needs
  // VariantClear instead.
  variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
}

HRESULT VariantClear(VARIANTARG* variant) {
  if (!variant) return E_INVALIDARG;
  // The type decides what is freed, so the variant must have been initialized before it gets here.
  const VARTYPE type = variant->vt;
  if (!com::variant_detail::IsValidVariantType(type)) return DISP_E_BADVARTYPE;
  if (type & VT_BYREF) {
    // A reference owns nothing.
  } else if (type & VT_ARRAY) {
    const HRESULT hr = SafeArrayDestroy(variant->parray);
    if (FAILED(hr)) return hr;  // a locked array stays where it is
  } else if (type == VT_BSTR) {
    SysFreeString(variant->bstrVal);
  } else if ((type == VT_UNKNOWN || type == VT_DISPATCH) && variant->punkVal) {
    variant->punkVal->Release();
  }
  VariantInit(variant);
  return S_OK;
}

namespace {

// Replaces what `dest` holds by `value`, which it then owns.
HRESULT Replace(VARIANTARG* dest, VARIANT& value) {
  // Ownership of `value` passes in either way: if `dest` can't be emptied, for instance because
  // its array is locked, the new value is freed here and the error returned.
  const HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&value);
    return hr;
  }
  *dest = value;
  return S_OK;
}

}  // namespace

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source) {
  if (!dest || !source) return E_INVALIDARG;
  if (dest == source) return S_OK;
  VARIANT copy;
  // The copy is made before `dest` is cleared, so a failed copy leaves `dest` intact, and a source
  // stored inside the array that `dest` owns is read before that array goes.
  const HRESULT hr = CopyValue(*source, copy);
  if (FAILED(hr)) return hr;
  return Replace(dest, copy);
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* source) {
  if (!dest || !source) return E_INVALIDARG;
  if (!(source->vt & VT_BYREF)) return VariantCopy(dest, source);
  VARIANT view;
  // A source of VT_BYREF | VT_I4 pointing at 7 gives a view of type VT_I4 holding 7. The view is
  // dropped without VariantClear because it owns nothing.
  HRESULT hr = com::variant_detail::Dereference(*source, view);
  if (FAILED(hr)) return hr;
  VARIANT copy;
  hr = CopyValue(view, copy);
  if (FAILED(hr)) return hr;
  return Replace(dest, copy);
}
