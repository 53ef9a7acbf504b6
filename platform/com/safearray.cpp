// A SAFEARRAY is allocated as [element type][descriptor with cDims bounds]; its
// data is a separate zero-filled block of count x element-size bytes. Elements
// of the first dimension lie next to each other (the first index varies fastest).
#include "com/safearray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "com/bstr.h"
#include "com/dispatch.h"
#include "com/variant_detail.h"

namespace {

// Room before the descriptor for its element type, keeping the descriptor aligned.
constexpr size_t kPrefix = alignof(std::max_align_t);
static_assert(kPrefix >= sizeof(VARTYPE));

// cLocks never wraps: locking beyond this fails.
constexpr ULONG kMaxLocks = std::numeric_limits<ULONG>::max();

char* Block(SAFEARRAY* array) {
  return reinterpret_cast<char*>(array) - kPrefix;
}

VARTYPE& StoredType(SAFEARRAY* array) {
  return *reinterpret_cast<VARTYPE*>(Block(array));
}

SAFEARRAYBOUND* Bounds(SAFEARRAY* array) {
  return array->rgsabound;
}

// The bound of dimension `dim` (1 is the first); bounds are stored last dimension first.
SAFEARRAYBOUND& BoundOf(SAFEARRAY* array, UINT dim) {
  return Bounds(array)[array->cDims - dim];
}

bool ElementCount(SAFEARRAY* array, size_t& count) {
  count = 1;
  for (UINT i = 0; i < array->cDims; ++i) {
    const size_t n = Bounds(array)[i].cElements;
    if (n != 0 && count > std::numeric_limits<size_t>::max() / n) return false;
    count *= n;
  }
  return true;
}

bool DataSize(SAFEARRAY* array, size_t& bytes) {
  size_t count = 0;
  if (!ElementCount(array, count)) return false;
  if (count > std::numeric_limits<size_t>::max() / array->cbElements) return false;
  bytes = count * array->cbElements;
  return true;
}

USHORT FeaturesOf(VARTYPE type) {
  switch (type) {
    case VT_BSTR:
      return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN:
      return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
      return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT:
      return FADF_HAVEVARTYPE | FADF_VARIANT;
    default:
      return FADF_HAVEVARTYPE;
  }
}

// A descriptor for `dims` dimensions of `type` elements, without data.
SAFEARRAY* AllocateDescriptor(VARTYPE type, UINT dims) {
  const size_t elementSize = com::variant_detail::ValueSize(type);
  if (elementSize == 0 || dims == 0 || dims > std::numeric_limits<USHORT>::max()) return nullptr;
  const size_t bytes = kPrefix + sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
  char* block = static_cast<char*>(std::calloc(1, bytes));
  if (!block) return nullptr;
  auto* array = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
  array->cDims = static_cast<USHORT>(dims);
  array->fFeatures = FeaturesOf(type);
  array->cbElements = static_cast<ULONG>(elementSize);
  StoredType(array) = type;
  return array;
}

// Zero-filled data for the descriptor's bounds; false when too large or out of memory.
bool AllocateData(SAFEARRAY* array) {
  size_t bytes = 0;
  if (!DataSize(array, bytes)) return false;
  array->pvData = std::calloc(bytes ? bytes : 1, 1);
  return array->pvData != nullptr;
}

// Frees what the elements own, leaving them zero.
void ReleaseElements(SAFEARRAY* array) {
  size_t count = 0;
  if (!array->pvData || !ElementCount(array, count)) return;
  switch (StoredType(array)) {
    case VT_BSTR:
      for (BSTR& text : std::span<BSTR>(static_cast<BSTR*>(array->pvData), count)) {
        SysFreeString(std::exchange(text, nullptr));
      }
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      for (IUnknown*& object :
           std::span<IUnknown*>(static_cast<IUnknown**>(array->pvData), count)) {
        if (IUnknown* held = std::exchange(object, nullptr)) held->Release();
      }
      break;
    case VT_VARIANT:
      for (VARIANT& value : std::span<VARIANT>(static_cast<VARIANT*>(array->pvData), count)) {
        VariantClear(&value);
      }
      break;
    default:
      break;
  }
}

void FreeArray(SAFEARRAY* array) {
  ReleaseElements(array);
  std::free(array->pvData);
  std::free(Block(array));
}

// The address of the element at `indices` (first dimension first), or null when
// an index lies outside its bounds.
void* ElementAt(SAFEARRAY* array, const LONG* indices) {
  size_t offset = 0;
  size_t stride = 1;
  for (UINT dim = 1; dim <= array->cDims; ++dim) {
    const SAFEARRAYBOUND& bound = BoundOf(array, dim);
    const int64_t at = static_cast<int64_t>(indices[dim - 1]) - bound.lLbound;
    if (at < 0 || at >= static_cast<int64_t>(bound.cElements)) return nullptr;
    offset += static_cast<size_t>(at) * stride;
    stride *= bound.cElements;
  }
  return static_cast<char*>(array->pvData) + offset * array->cbElements;
}

// Copies the elements of `source` into the zeroed data of `copy`, giving each
// copy what it owns.
HRESULT CopyElements(SAFEARRAY* source, SAFEARRAY* copy) {
  size_t count = 0;
  ElementCount(source, count);
  switch (StoredType(source)) {
    case VT_BSTR: {
      auto* from = static_cast<BSTR*>(source->pvData);
      auto* to = static_cast<BSTR*>(copy->pvData);
      for (size_t i = 0; i < count; ++i) {
        if (!from[i]) continue;
        to[i] = SysAllocStringByteLen(reinterpret_cast<const char*>(from[i]),
                                      SysStringByteLen(from[i]));
        if (!to[i]) return E_OUTOFMEMORY;
      }
      return S_OK;
    }
    case VT_VARIANT: {
      auto* from = static_cast<VARIANT*>(source->pvData);
      auto* to = static_cast<VARIANT*>(copy->pvData);
      for (size_t i = 0; i < count; ++i) {
        const HRESULT hr = VariantCopy(&to[i], &from[i]);
        if (FAILED(hr)) return hr;
      }
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      auto* from = static_cast<IUnknown**>(source->pvData);
      auto* to = static_cast<IUnknown**>(copy->pvData);
      for (size_t i = 0; i < count; ++i) {
        to[i] = from[i];
        if (to[i]) to[i]->AddRef();
      }
      return S_OK;
    }
    default:
      std::memcpy(copy->pvData, source->pvData, count * source->cbElements);
      return S_OK;
  }
}

// BSTR, IUnknown* and IDispatch* elements are put as the value itself, other
// elements through a pointer to the value.
bool IsPutByValue(VARTYPE type) {
  return type == VT_BSTR || type == VT_UNKNOWN || type == VT_DISPATCH;
}

// Runs `access` on the element at `indices` with the array locked.
template <class Access>
HRESULT WithElement(SAFEARRAY* array, LONG* indices, Access access) {
  if (!array || !indices) return E_INVALIDARG;
  void* element = ElementAt(array, indices);
  if (!element) return DISP_E_BADINDEX;
  HRESULT hr = SafeArrayLock(array);
  if (FAILED(hr)) return hr;
  hr = access(element);
  SafeArrayUnlock(array);
  return hr;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dims, SAFEARRAYBOUND* bounds) {
  if (!bounds) return nullptr;
  SAFEARRAY* array = AllocateDescriptor(type, dims);
  if (!array) return nullptr;
  for (UINT i = 0; i < dims; ++i)
    Bounds(array)[dims - 1 - i] = bounds[i];
  if (!AllocateData(array)) {
    std::free(Block(array));
    return nullptr;
  }
  return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count) {
  SAFEARRAYBOUND bound{count, lowerBound};
  return SafeArrayCreate(type, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  FreeArray(array);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (!source) return S_OK;
  SAFEARRAY* made = AllocateDescriptor(StoredType(source), source->cDims);
  if (!made) return E_OUTOFMEMORY;
  std::memcpy(Bounds(made), Bounds(source), source->cDims * sizeof(SAFEARRAYBOUND));
  made->fFeatures = source->fFeatures;
  if (!AllocateData(made)) {
    std::free(Block(made));
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = CopyElements(source, made);
  if (FAILED(hr)) {
    FreeArray(made);
    return hr;
  }
  *copy = made;
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == kMaxLocks) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  const HRESULT hr = SafeArrayLock(array);
  if (FAILED(hr)) return hr;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  return SafeArrayUnlock(array);
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
  if (!value) return E_INVALIDARG;
  return WithElement(array, indices, [&](void* element) -> HRESULT {
    switch (StoredType(array)) {
      case VT_BSTR: {
        const BSTR text = *static_cast<BSTR*>(element);
        BSTR copy = nullptr;
        if (text) {
          copy = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
          if (!copy) return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(value) = copy;
        return S_OK;
      }
      case VT_VARIANT: {
        auto* out = static_cast<VARIANT*>(value);
        VariantInit(out);
        return VariantCopy(out, static_cast<VARIANT*>(element));
      }
      case VT_UNKNOWN:
      case VT_DISPATCH: {
        IUnknown* object = *static_cast<IUnknown**>(element);
        if (object) object->AddRef();
        *static_cast<IUnknown**>(value) = object;
        return S_OK;
      }
      default:
        std::memcpy(value, element, array->cbElements);
        return S_OK;
    }
  });
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
  // A null BSTR (the empty text) or null object is a value; any other null is not.
  if (!value && !(array && IsPutByValue(StoredType(array)))) return E_INVALIDARG;
  return WithElement(array, indices, [&](void* element) -> HRESULT {
    switch (StoredType(array)) {
      case VT_BSTR: {
        const auto text = static_cast<BSTR>(value);
        BSTR copy = nullptr;
        if (text) {
          copy = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
          if (!copy) return E_OUTOFMEMORY;
        }
        SysFreeString(std::exchange(*static_cast<BSTR*>(element), copy));
        return S_OK;
      }
      case VT_VARIANT:
        return VariantCopy(static_cast<VARIANT*>(element), static_cast<VARIANT*>(value));
      case VT_UNKNOWN:
      case VT_DISPATCH: {
        auto* object = static_cast<IUnknown*>(value);
        if (object) object->AddRef();
        if (IUnknown* old = std::exchange(*static_cast<IUnknown**>(element), object)) {
          old->Release();
        }
        return S_OK;
      }
      default:
        std::memcpy(element, value, array->cbElements);
        return S_OK;
    }
  });
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim == 0 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = BoundOf(array, dim).lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim == 0 || dim > array->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = BoundOf(array, dim);
  *bound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
  return array ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array) {
  return array ? array->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
  if (!array || !type) return E_INVALIDARG;
  if (!(array->fFeatures & FADF_HAVEVARTYPE)) return DISP_E_BADVARTYPE;
  *type = StoredType(array);
  return S_OK;
}
