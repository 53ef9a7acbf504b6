/*
 * Reads a one-dimensional SAFEARRAY out of a VARIANT in place, and writes a list of elements into
 * a VARIANT as a new array. The constructor checks and locks the source array, and data_ then
 * points straight into it until the destructor unlocks it. SetElements instead points the object
 * at a caller's own elements. CopyToVariant makes a deep copy of whichever elements data_ refers
 * to.
 */
#include "frame/safe_array.h"

#include <cstring>

#include "com/bstr.h"

namespace orvo {

namespace {

// Element types whose values are plain bytes, copied as they are.
bool IsPlainType(VARTYPE type) {
  switch (type) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BOOL:
    case VT_ERROR:
    case VT_DECIMAL:
      return true;
    default:
      return false;
  }
}

bool IsWritableType(VARTYPE type) {
  return IsPlainType(type) || type == VT_BSTR || type == VT_UNKNOWN || type == VT_DISPATCH ||
         type == VT_VARIANT;
}

// Copies `count` elements of `type` from `source` into the zero-filled vector
// data `target` (elements of `size` bytes). On failure what was copied stays in
// the vector, whose destruction frees it.
HRESULT CopyElements(VARTYPE type, const void* source, void* target, LONG count, ULONG size) {
  if (IsPlainType(type)) {
    std::memcpy(target, source, static_cast<size_t>(count) * size);
    return S_OK;
  }
  for (LONG i = 0; i < count; ++i) {
    switch (type) {
      case VT_BSTR: {
        BSTR text = static_cast<const BSTR*>(source)[i];
        BSTR& copy = static_cast<BSTR*>(target)[i];
        if (!text) break;  // a null text stays null
        // Copied by stored length rather than up to the first zero, so embedded zeros survive.
        copy = SysAllocStringLen(text, SysStringLen(text));
        if (!copy) return E_OUTOFMEMORY;
        break;
      }
      case VT_UNKNOWN:
      case VT_DISPATCH: {
        // IDispatch derives from IUnknown, so one cast serves both types; the new array owns the
        // reference added here.
        IUnknown* item = static_cast<IUnknown* const*>(source)[i];
        static_cast<IUnknown**>(target)[i] = item;
        if (item) item->AddRef();
        break;
      }
      case VT_VARIANT: {
        // VariantCopy clears its target first, which works because a zero-filled VARIANT is
        // VT_EMPTY.
        const HRESULT hr =
            VariantCopy(&static_cast<VARIANT*>(target)[i], &static_cast<const VARIANT*>(source)[i]);
        if (FAILED(hr)) return hr;
        break;
      }
      default:
        return E_INVALIDARG;
    }
  }
  return S_OK;
}

}  // namespace

SafeArray::SafeArray() {
  VariantInit(&held_);
}

SafeArray::SafeArray(const VARIANT& source, VARTYPE expected) : held_(source) {
  SAFEARRAY* array = HeldArray();
  if (!array) return;
  VARTYPE type = VT_EMPTY;
  // The mask strips the array and by-reference flags: VT_ARRAY | VT_I4 is 0x2003, which leaves 3,
  // VT_I4. The lock is tried last, so a failed check leaves nothing to undo.
  if ((held_.vt & VT_TYPEMASK) != expected || SafeArrayGetDim(array) != 1 ||
      FAILED(SafeArrayGetVartype(array, &type)) || type != expected ||
      FAILED(SafeArrayLock(array))) {
    held_.vt = VT_EMPTY;  // nothing locked, nothing to unlock
    return;
  }
  void* data = nullptr;
  // Should this fail, held_ keeps its type and the destructor still releases the lock taken above.
  if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
    elementType_ = type;
    data_ = data;
    count_ = static_cast<LONG>(array->rgsabound[0].cElements);
    SafeArrayUnaccessData(array);  // the lock keeps the data in place
  }
}

SafeArray::~SafeArray() {
  if (SAFEARRAY* array = HeldArray()) SafeArrayUnlock(array);
}

SAFEARRAY* SafeArray::HeldArray() const {
  if ((held_.vt & VT_ARRAY) == 0) return nullptr;
  // A by-reference variant holds the address of the array pointer, so there is one more step to
  // follow.
  if (held_.vt & VT_BYREF) return held_.pparray ? *held_.pparray : nullptr;
  return held_.parray;
}

// Only the pointer is kept, so the elements must outlive every later use of this object.
void SafeArray::SetElements(VARTYPE type, const void* data, LONG count) {
  elementType_ = type;
  data_ = data;
  count_ = count;
}

HRESULT SafeArray::CopyToVariant(VARIANT* out) const {
  if (!out) return E_POINTER;
  // `out` must already be an initialised variant, since its old content is freed here; on the
  // failures below it stays empty.
  VariantClear(out);
  if (!data_) return S_OK;  // no list: VT_EMPTY
  if (!IsWritableType(elementType_) || count_ < 0) return E_INVALIDARG;
  SAFEARRAY* array = SafeArrayCreateVector(elementType_, 0, static_cast<ULONG>(count_));
  if (!array) return E_OUTOFMEMORY;
  void* target = nullptr;
  HRESULT hr = SafeArrayAccessData(array, &target);
  if (SUCCEEDED(hr)) {
    hr = CopyElements(elementType_, data_, target, count_, SafeArrayGetElemsize(array));
    // Has to come before SafeArrayDestroy, which refuses an array that is still locked.
    SafeArrayUnaccessData(array);
  }
  if (FAILED(hr)) {
    SafeArrayDestroy(array);
    return hr;
  }
  // The type is set only now that the copy is complete; from here on the caller's variant owns the
  // array.
  out->vt = static_cast<VARTYPE>(elementType_ | VT_ARRAY);
  out->parray = array;
  return S_OK;
}

}  // namespace orvo
