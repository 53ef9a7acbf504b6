/*
 * Compares two VARIANTs by content, and copies one while cloning the object it holds. ValuesEqual
 * resolves references, requires equal types and passes arrays and objects to helpers; the array
 * helper wraps each pair of elements in VARIANTs and calls ValuesEqual again, so nested arrays are
 * compared in depth. A reference or element that cannot be read counts as unequal, since the
 * result has no room for an error.
 */
#include "host/geodatabase/variant_equality.h"

#include <cstring>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/safearray.h"
#include "framework/variant.h"
#include "host/geometry/interfaces.h"

namespace host::geodatabase {

namespace {

bool ObjectsEqual(IUnknown* a, IUnknown* b) {
  // Identity comes first, so an object without IClone still equals itself.
  if (IsSameObject(a, b)) return true;
  if (!a || !b) return false;
  ComPtr<IClone> left, right;
  if (FAILED(QueryInterfaceAs(a, &left)) || FAILED(QueryInterfaceAs(b, &right))) return false;
  VARIANT_BOOL equal = VARIANT_FALSE;
  // The left object decides. Uid, for one, answers success with false for an object that is not a
  // UID, so both the result and the flag are tested.
  return SUCCEEDED(left->IsEqual(right.Get(), &equal)) && equal == VARIANT_TRUE;
}

bool ArraysEqual(VARTYPE type, SAFEARRAY* a, SAFEARRAY* b) {
  if (!a || !b) return a == b;
  if (SafeArrayGetDim(a) != 1 || SafeArrayGetDim(b) != 1) return false;
  LONG lowerA = 0, upperA = -1, lowerB = 0, upperB = -1;
  SafeArrayGetLBound(a, 1, &lowerA);
  SafeArrayGetUBound(a, 1, &upperA);
  SafeArrayGetLBound(b, 1, &lowerB);
  SafeArrayGetUBound(b, 1, &upperB);
  // The bounds count as content: the same three elements at 0 to 2 and at 1 to 3 are unequal.
  if (lowerA != lowerB || upperA != upperB) return false;
  for (LONG i = lowerA; i <= upperA; ++i) {
    Variant left, right;
    if (type == VT_VARIANT) {
      if (FAILED(SafeArrayGetElement(a, &i, left.Put())) ||
          FAILED(SafeArrayGetElement(b, &i, right.Put()))) {
        return false;
      }
    } else if (type == VT_DECIMAL) {
      DECIMAL l{}, r{};
      if (FAILED(SafeArrayGetElement(a, &i, &l)) || FAILED(SafeArrayGetElement(b, &i, &r))) {
        return false;
      }
      left.Put()->decVal = l;
      right.Put()->decVal = r;
      // Set after decVal, whose assignment covers the whole VARIANT including its type.
      left.GetAddress()->vt = VT_DECIMAL;
      right.GetAddress()->vt = VT_DECIMAL;
    } else {
      // Read each element into a VARIANT of the array's type.
      VARIANT* l = left.Put();
      VARIANT* r = right.Put();
      // The union's members share one address, so llVal can receive an element of any of these
      // types. Setting the type afterwards makes the VARIANT own the string or reference copied
      // into it.
      if (FAILED(SafeArrayGetElement(a, &i, &l->llVal)) ||
          FAILED(SafeArrayGetElement(b, &i, &r->llVal))) {
        return false;
      }
      l->vt = type;
      r->vt = type;
    }
    if (!ValuesEqual(left.Get(), right.Get())) return false;
  }
  return true;
}

}  // namespace

bool ValuesEqual(const VARIANT& a, const VARIANT& b) {
  // One reference is enough to resolve both sides; VariantCopyInd simply copies the side that is
  // not one.
  if ((a.vt | b.vt) & VT_BYREF) {
    Variant left, right;
    if (FAILED(VariantCopyInd(left.Put(), &a)) || FAILED(VariantCopyInd(right.Put(), &b))) {
      return false;
    }
    return ValuesEqual(left.Get(), right.Get());
  }
  // No conversion is made: 5 as VT_I2 and 5 as VT_I4 are unequal.
  if (a.vt != b.vt) return false;
  if (a.vt & VT_ARRAY) return ArraysEqual(a.vt & VT_TYPEMASK, a.parray, b.parray);
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_BSTR:
      // A null BSTR equals an empty one, both having length 0; the empty literal stands in because
      // memcmp must not be given null. The comparison is by bytes, so case and embedded zeros
      // count.
      return SysStringLen(a.bstrVal) == SysStringLen(b.bstrVal) &&
             std::memcmp(a.bstrVal ? a.bstrVal : u"", b.bstrVal ? b.bstrVal : u"",
                         SysStringByteLen(a.bstrVal)) == 0;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return ObjectsEqual(a.punkVal, b.punkVal);
    case VT_ERROR:
      return a.scode == b.scode;
    default: {
      // VarCmp takes non-const pointers, hence the shallow copies. They own nothing and must not
      // be cleared.
      VARIANT left = a, right = b;
      return VarCmp(&left, &right, LOCALE_INVARIANT, 0) == VARCMP_EQ;
    }
  }
}

HRESULT CloneValue(const VARIANT& value, Variant* copy) {
  // An object that cannot be cloned is held as it is; a clone is taken over
  // as it comes, without a reference of the copy to the original on the way.
  ComPtr<IClone> original;
  if ((value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) ||
      FAILED(QueryInterfaceAs(value.punkVal, &original)) || !original) {
    return copy->Copy(&value);
  }
  ComPtr<IClone> clone;
  const HRESULT hr = original->Clone(clone.Put());
  if (FAILED(hr)) {
    // After a failed clone the copy holds the original object, and the caller still gets the
    // error.
    copy->Copy(&value);
    return hr;
  }
  VARIANT made;
  VariantInit(&made);
  // The clone is held through IClone, which is an IUnknown but not an IDispatch, so the copy is
  // VT_UNKNOWN even when the source was VT_DISPATCH.
  made.vt = VT_UNKNOWN;
  made.punkVal = clone.Detach();
  copy->Attach(&made);
  return S_OK;
}

}  // namespace host::geodatabase
