// A SAFEARRAY this layer makes is allocated as [padding][32-bit element type]
// [descriptor with cDims bounds], so the element type it keeps (FADF_HAVEVARTYPE)
// lies in the 32 bits just before the descriptor; its data is a separate
// zero-filled block of count x element-size bytes. Elements of the first
// dimension lie next to each other (the first index varies fastest).
//
// Descriptors may also come from callers (FADF_AUTO, FADF_STATIC, FADF_EMBEDDED:
// on their stack, in static memory, inside a structure of theirs). So what an
// element is, is read from the descriptor itself: fFeatures says text, interface
// or VARIANT elements (each with its own element size), anything else is
// cbElements plain bytes; the kept type is read only when FADF_HAVEVARTYPE says
// there is one; and memory flagged as the caller's is never freed here.
#include "com/safearray.h"

#include <atomic>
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
static_assert(kPrefix >= sizeof(DWORD));

// cLocks never wraps: locking beyond this fails.
constexpr ULONG kMaxLocks = std::numeric_limits<ULONG>::max();

// Memory the caller owns: neither the descriptor nor the data is freed here.
constexpr USHORT kCallersMemory = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;
constexpr USHORT kElementKinds = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT;

char* Block(SAFEARRAY* array) {
  return reinterpret_cast<char*>(array) - kPrefix;
}

// The kept element type; only for an array with FADF_HAVEVARTYPE.
DWORD& KeptType(SAFEARRAY* array) {
  return *reinterpret_cast<DWORD*>(reinterpret_cast<char*>(array) - sizeof(DWORD));
}

SAFEARRAYBOUND* Bounds(SAFEARRAY* array) {
  return array->rgsabound;
}

// The bound of dimension `dim` (1 is the first); bounds are stored last dimension first.
SAFEARRAYBOUND& BoundOf(SAFEARRAY* array, UINT dim) {
  return Bounds(array)[array->cDims - dim];
}

// The upper bound of a dimension; false when it is no LONG.
bool UpperBound(const SAFEARRAYBOUND& bound, LONG& upper) {
  const int64_t last = static_cast<int64_t>(bound.lLbound) + bound.cElements - 1;
  if (last < std::numeric_limits<LONG>::min() || last > std::numeric_limits<LONG>::max()) {
    return false;
  }
  upper = static_cast<LONG>(last);
  return true;
}

enum class Elements { Bytes, Texts, Objects, Variants, Malformed };

// What the elements are, by the descriptor's features and element size.
Elements ElementsOf(const SAFEARRAY* array) {
  const auto sized = [&](size_t size, Elements kind) {
    return array->cbElements == size ? kind : Elements::Malformed;
  };
  switch (array->fFeatures & kElementKinds) {
    case 0:
      return array->cbElements != 0 ? Elements::Bytes : Elements::Malformed;
    case FADF_BSTR:
      return sized(sizeof(BSTR), Elements::Texts);
    case FADF_UNKNOWN:
    case FADF_DISPATCH:
      return sized(sizeof(IUnknown*), Elements::Objects);
    case FADF_VARIANT:
      return sized(sizeof(VARIANT), Elements::Variants);
    default:
      return Elements::Malformed;  // more than one kind
  }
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

// A descriptor of this layer for `dims` dimensions, without data; the kept type
// is written when `features` has FADF_HAVEVARTYPE.
SAFEARRAY* AllocateDescriptor(USHORT features, ULONG elementSize, VARTYPE keptType, UINT dims) {
  if (elementSize == 0 || dims == 0 || dims > std::numeric_limits<USHORT>::max()) return nullptr;
  const size_t bytes = kPrefix + sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
  char* block = static_cast<char*>(std::calloc(1, bytes));
  if (!block) return nullptr;
  auto* array = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
  array->cDims = static_cast<USHORT>(dims);
  array->fFeatures = static_cast<USHORT>(features & ~kCallersMemory);
  array->cbElements = elementSize;
  if (array->fFeatures & FADF_HAVEVARTYPE) KeptType(array) = keptType;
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
  switch (ElementsOf(array)) {
    case Elements::Texts:
      for (BSTR& text : std::span<BSTR>(static_cast<BSTR*>(array->pvData), count)) {
        SysFreeString(std::exchange(text, nullptr));
      }
      break;
    case Elements::Objects:
      for (IUnknown*& object :
           std::span<IUnknown*>(static_cast<IUnknown**>(array->pvData), count)) {
        if (IUnknown* held = std::exchange(object, nullptr)) held->Release();
      }
      break;
    case Elements::Variants:
      for (VARIANT& value : std::span<VARIANT>(static_cast<VARIANT*>(array->pvData), count)) {
        VariantClear(&value);
      }
      break;
    default:
      break;
  }
}

// Releases the elements, then frees the data and the descriptor unless they are
// the caller's.
void FreeArray(SAFEARRAY* array) {
  ReleaseElements(array);
  if (array->fFeatures & kCallersMemory) return;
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
  switch (ElementsOf(source)) {
    case Elements::Texts: {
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
    case Elements::Variants: {
      auto* from = static_cast<VARIANT*>(source->pvData);
      auto* to = static_cast<VARIANT*>(copy->pvData);
      for (size_t i = 0; i < count; ++i) {
        const HRESULT hr = VariantCopy(&to[i], &from[i]);
        if (FAILED(hr)) return hr;
      }
      return S_OK;
    }
    case Elements::Objects: {
      auto* from = static_cast<IUnknown**>(source->pvData);
      auto* to = static_cast<IUnknown**>(copy->pvData);
      for (size_t i = 0; i < count; ++i) {
        to[i] = from[i];
        if (to[i]) to[i]->AddRef();
      }
      return S_OK;
    }
    default:
      if (count) std::memcpy(copy->pvData, source->pvData, count * source->cbElements);
      return S_OK;
  }
}

// Text and interface elements are put as the value itself, other elements
// through a pointer to the value.
bool IsPutByValue(Elements elements) {
  return elements == Elements::Texts || elements == Elements::Objects;
}

// The lock count, shared by every thread that locks the array.
std::atomic_ref<ULONG> LockCount(SAFEARRAY* array) {
  return std::atomic_ref<ULONG>(array->cLocks);
}

// A descriptor whose elements can be reached: dimensions, data and a known kind.
bool IsReadable(SAFEARRAY* array) {
  return array->cDims != 0 && array->pvData && ElementsOf(array) != Elements::Malformed;
}

// Runs `access` on the element at `indices` with the array locked.
template <class Access>
HRESULT WithElement(SAFEARRAY* array, LONG* indices, Access access) {
  if (!array || !indices || !IsReadable(array)) return E_INVALIDARG;
  void* element = ElementAt(array, indices);
  if (!element) return DISP_E_BADINDEX;
  HRESULT hr = SafeArrayLock(array);
  if (FAILED(hr)) return hr;
  hr = access(element, ElementsOf(array));
  SafeArrayUnlock(array);
  return hr;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dims, SAFEARRAYBOUND* bounds) {
  if (!bounds) return nullptr;
  for (UINT i = 0; i < dims; ++i) {
    LONG upper = 0;
    if (!UpperBound(bounds[i], upper)) return nullptr;  // the last index would be no LONG
  }
  SAFEARRAY* array = AllocateDescriptor(
      FeaturesOf(type), static_cast<ULONG>(com::variant_detail::ValueSize(type)), type, dims);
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
  if (LockCount(array).load() > 0) return DISP_E_ARRAYISLOCKED;
  FreeArray(array);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (!source) return S_OK;
  if (!IsReadable(source)) return E_INVALIDARG;
  const VARTYPE kept =
      source->fFeatures & FADF_HAVEVARTYPE ? static_cast<VARTYPE>(KeptType(source)) : VARTYPE{};
  SAFEARRAY* made = AllocateDescriptor(source->fFeatures, source->cbElements, kept, source->cDims);
  if (!made) return E_OUTOFMEMORY;
  std::memcpy(Bounds(made), Bounds(source), source->cDims * sizeof(SAFEARRAYBOUND));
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
  auto locks = LockCount(array);
  ULONG held = locks.load();
  do {
    if (held == kMaxLocks) return E_UNEXPECTED;
  } while (!locks.compare_exchange_weak(held, held + 1));
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  auto locks = LockCount(array);
  ULONG held = locks.load();
  do {
    if (held == 0) return E_UNEXPECTED;
  } while (!locks.compare_exchange_weak(held, held - 1));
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
  return WithElement(array, indices, [&](void* element, Elements elements) -> HRESULT {
    switch (elements) {
      case Elements::Texts: {
        const BSTR text = *static_cast<BSTR*>(element);
        BSTR copy = nullptr;
        if (text) {
          copy = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
          if (!copy) return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(value) = copy;
        return S_OK;
      }
      case Elements::Variants: {
        auto* out = static_cast<VARIANT*>(value);
        VariantInit(out);
        return VariantCopy(out, static_cast<VARIANT*>(element));
      }
      case Elements::Objects: {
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
  if (!value && !(array && IsPutByValue(ElementsOf(array)))) return E_INVALIDARG;
  return WithElement(array, indices, [&](void* element, Elements elements) -> HRESULT {
    switch (elements) {
      case Elements::Texts: {
        const auto text = static_cast<BSTR>(value);
        BSTR copy = nullptr;
        if (text) {
          copy = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
          if (!copy) return E_OUTOFMEMORY;
        }
        SysFreeString(std::exchange(*static_cast<BSTR*>(element), copy));
        return S_OK;
      }
      case Elements::Variants:
        return VariantCopy(static_cast<VARIANT*>(element), static_cast<VARIANT*>(value));
      case Elements::Objects: {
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
  LONG upper = 0;
  if (!UpperBound(BoundOf(array, dim), upper)) return DISP_E_OVERFLOW;
  *bound = upper;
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
  if (array->fFeatures & FADF_HAVEVARTYPE) {
    *type = static_cast<VARTYPE>(KeptType(array));
    return S_OK;
  }
  switch (array->fFeatures & kElementKinds) {
    case FADF_BSTR:
      *type = VT_BSTR;
      return S_OK;
    case FADF_UNKNOWN:
      *type = VT_UNKNOWN;
      return S_OK;
    case FADF_DISPATCH:
      *type = VT_DISPATCH;
      return S_OK;
    case FADF_VARIANT:
      *type = VT_VARIANT;
      return S_OK;
    default:
      return DISP_E_BADVARTYPE;
  }
}
