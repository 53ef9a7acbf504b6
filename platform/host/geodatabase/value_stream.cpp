/*
 * Writes and reads VARIANTs, arrays, COM objects and GUIDs in a shared binary form, each read
 * taking its fields in the order the matching write put them. The VARIANT functions hand their
 * content to array and element helpers, which call back into the VARIANT and object functions for
 * nested content. Per-thread counters follow that recursion, even through objects that use these
 * functions while saving or loading themselves, and hold both directions to the same depth. A
 * separate set of checks walks the same structure to tell beforehand whether a value can be
 * written.
 */
#include "host/geodatabase/value_stream.h"

#include <cstring>

#include "com/bstr.h"
#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/safearray.h"
#include "framework/stream_io.h"
#include "framework/string.h"
#include "framework/variant.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"

namespace host::geodatabase {

// Zero sends WriteElement and ReadElement on to their switches. Both directions take the width
// from here, so changing an entry changes the stored form, and adding one makes the type storable
// through IsElementType.
size_t FixedValueWidth(VARTYPE type) {
  switch (type) {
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
    case VT_ERROR:
    case VT_R4:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
      return 8;
    default:
      return 0;
  }
}

namespace {

// Deeper nesting of objects and arrays than this is taken for a corrupt form,
// before it can exhaust the stack.
constexpr int kMaxNesting = 64;
thread_local int nesting = 0;
// The elements that arrays may still claim in the read under way. Each element
// of every array, however deep, takes at least one byte of the form that no
// other element takes, so all the arrays of one read together claim no more
// elements than the form has bytes: one budget for the whole nesting, set by
// the outermost read.
thread_local uint64_t element_budget = 0;

// The bytes left from the stream's position, or UINT64_MAX when it cannot say.
uint64_t RemainingBytes(IStream* stream) {
  // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
  STATSTG stat{};
  ULARGE_INTEGER position{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) ||
      FAILED(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position))) {
    return UINT64_MAX;
  }
  // A position beyond the end gives 0; the plain unsigned subtraction would wrap, with size 10 and
  // position 12 giving a huge number.
  return stat.cbSize.QuadPart > position.QuadPart ? stat.cbSize.QuadPart - position.QuadPart : 0;
}

class NestingGuard {
 public:
  explicit NestingGuard(IStream* stream) {
    // Only the outermost read finds 0 here and sets the budget. A read nested in it, even one on
    // the separate stream of an object's body, goes on spending what is left.
    if (nesting++ == 0) element_budget = RemainingBytes(stream);
  }
  // Runs on every way out of a read, so a failed one does not leave the thread's count raised for
  // the next.
  ~NestingGuard() { --nesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  // The count already includes the caller's own guard, so the 64th level passes and the 65th is
  // refused.
  bool TooDeep() const { return nesting > kMaxNesting; }
};

// The values and objects under way in the write on this thread, each counted
// as its read counts it, so that nothing is written that the read would take
// for a corrupt form.
thread_local int write_nesting = 0;

class WriteNestingGuard {
 public:
  WriteNestingGuard() { ++write_nesting; }
  ~WriteNestingGuard() { --write_nesting; }
  WriteNestingGuard(const WriteNestingGuard&) = delete;
  WriteNestingGuard& operator=(const WriteNestingGuard&) = delete;
  bool TooDeep() const { return write_nesting > kMaxNesting; }
};

// Reported as a bad argument rather than as corruption, because the fault lies in the value handed
// in and not in a stored form.
HRESULT TooDeepToRead() {
  return ReportError(E_INVALIDARG, u"Values nested this deep cannot be read back");
}

HRESULT Corrupt(const char16_t* what) {
  return ReportError(GDB_E_CORRUPT, std::u16string(u"The stored form is damaged: ") + what);
}

// The width comes from FixedValueWidth, so the default case is 8. Signed, floating and date values
// pass through the unsigned type of their width with their bits unchanged: the double 1.0 goes out
// as 0x3FF0000000000000.
HRESULT WriteFixed(IStream* stream, const void* value, size_t width) {
  switch (width) {
    case 1:
      return QvStreamWriteValue(stream, *static_cast<const uint8_t*>(value));
    case 2:
      return QvStreamWriteValue(stream, *static_cast<const uint16_t*>(value));
    case 4:
      return QvStreamWriteValue(stream, *static_cast<const uint32_t*>(value));
    default:
      return QvStreamWriteValue(stream, *static_cast<const uint64_t*>(value));
  }
}

HRESULT ReadFixed(IStream* stream, void* value, size_t width) {
  switch (width) {
    case 1:
      return QvStreamReadValue(stream, static_cast<uint8_t*>(value));
    case 2:
      return QvStreamReadValue(stream, static_cast<uint16_t*>(value));
    case 4:
      return QvStreamReadValue(stream, static_cast<uint32_t*>(value));
    default:
      return QvStreamReadValue(stream, static_cast<uint64_t*>(value));
  }
}

// Written field by field, 14 bytes in all, because the structure also has a reserved word that
// overlays the type of a VARIANT and is not part of the number. 12.34 is scale 2, sign 0, high 0,
// low 1234.
HRESULT WriteDecimal(IStream* stream, const DECIMAL& value) {
  HRESULT hr = QvStreamWriteValue(stream, value.scale);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, value.sign);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, value.Hi32);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, value.Lo64);
  return hr;
}

// Zeroes the whole structure first, the reserved word included. Inside a VARIANT that word is vt,
// so the caller has to set the type after this call.
HRESULT ReadDecimal(IStream* stream, DECIMAL* value) {
  *value = DECIMAL{};
  HRESULT hr = QvStreamReadValue(stream, &value->scale);
  if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &value->sign);
  if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &value->Hi32);
  if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &value->Lo64);
  return hr;
}

HRESULT WriteText(IStream* stream, BSTR text) {
  // The length comes from the BSTR and not from a terminator, so embedded zero characters are
  // kept; a null BSTR has length 0.
  return String(text, SysStringLen(text)).WriteToStream(stream);
}

HRESULT ReadText(IStream* stream, BSTR* text) {
  String read;
  HRESULT hr = read.ReadFromStream(stream);
  if (FAILED(hr)) return hr;
  *text = read.AllocSysString();
  // The new string belongs to the caller.
  return *text ? S_OK : E_OUTOFMEMORY;
}

// One element of an array, or the value of a VARIANT, of element type `type`
// (not an array), held at `data`.
HRESULT WriteElement(IStream* stream, VARTYPE type, const void* data) {
  if (const size_t width = FixedValueWidth(type)) return WriteFixed(stream, data, width);
  switch (type) {
    case VT_DECIMAL:
      return WriteDecimal(stream, *static_cast<const DECIMAL*>(data));
    case VT_BSTR:
      return WriteText(stream, *static_cast<const BSTR*>(data));
    case VT_UNKNOWN:
    case VT_DISPATCH:
      // IDispatch derives from IUnknown, so a slot of either type can be read as an IUnknown
      // pointer.
      return WriteObject(stream, *static_cast<IUnknown* const*>(data));
    case VT_VARIANT:
      return WriteVariant(stream, *static_cast<const VARIANT*>(data));
    default:
      return ReportError(E_INVALIDARG, u"A value of this type cannot be stored");
  }
}

// Reads into storage that holds nothing yet.
HRESULT ReadElement(IStream* stream, VARTYPE type, void* data) {
  if (const size_t width = FixedValueWidth(type)) return ReadFixed(stream, data, width);
  switch (type) {
    case VT_DECIMAL:
      return ReadDecimal(stream, static_cast<DECIMAL*>(data));
    case VT_BSTR:
      return ReadText(stream, static_cast<BSTR*>(data));
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return ReadObject(stream, static_cast<IUnknown**>(data));
    case VT_VARIANT:
      // ReadVariant clears its target first, so the slot must already be a valid VARIANT. The
      // zeroed storage of a new array is one, as VT_EMPTY is 0.
      return ReadVariant(stream, static_cast<VARIANT*>(data));
    default:
      return Corrupt(u"unknown value type");
  }
}

// Must name the same types as the switches in WriteElement and ReadElement, or a type would pass
// the check and then fail halfway through a form.
bool IsElementType(VARTYPE type) {
  return FixedValueWidth(type) || type == VT_DECIMAL || type == VT_BSTR || type == VT_UNKNOWN ||
         type == VT_DISPATCH || type == VT_VARIANT;
}

HRESULT WriteArray(IStream* stream, VARTYPE type, SAFEARRAY* array) {
  if (!array || SafeArrayGetDim(array) != 1) {
    return ReportError(E_INVALIDARG, u"Only arrays of one dimension can be stored");
  }
  LONG lower = 0, upper = -1;
  HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
  if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
  if (FAILED(hr)) return hr;
  // Widened before subtracting, since the difference can exceed a LONG: bounds -1 and 2147483647
  // give 2147483649. An empty array, with bounds 0 and -1, gives 0.
  const uint32_t count = static_cast<uint32_t>(static_cast<int64_t>(upper) - lower + 1);
  hr = QvStreamWriteValue(stream, lower);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, count);
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  hr = SafeArrayAccessData(array, &data);
  if (FAILED(hr)) return hr;
  const size_t size = SafeArrayGetElemsize(array);
  // A failing element ends the loop instead of returning, so the array is still unlocked below.
  for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
    hr = WriteElement(stream, type, static_cast<const BYTE*>(data) + i * size);
  }
  SafeArrayUnaccessData(array);
  return hr;
}

HRESULT ReadArray(IStream* stream, VARTYPE type, SAFEARRAY** out) {
  *out = nullptr;
  LONG lower = 0;
  uint32_t count = 0;
  HRESULT hr = QvStreamReadValue(stream, &lower);
  if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &count);
  if (FAILED(hr)) return hr;
  // Every element takes at least one byte of the form.
  if (count > RemainingBytes(stream) || count > element_budget) {
    // Refused before anything is allocated: a count of 1000000 with 50 bytes left stops here. The
    // first test looks at this stream alone, the second at what the whole nested read may still
    // claim.
    return Corrupt(u"an array longer than its form");
  }
  // Spent before the elements are read, so arrays inside them share the rest: of a budget of 100,
  // an outer array of 60 leaves 40.
  element_budget -= count;
  SAFEARRAY* array = SafeArrayCreateVector(type, lower, count);
  if (!array) return E_OUTOFMEMORY;
  void* data = nullptr;
  hr = SafeArrayAccessData(array, &data);
  const size_t size = SafeArrayGetElemsize(array);
  for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
    hr = ReadElement(stream, type, static_cast<BYTE*>(data) + i * size);
  }
  // Must come before SafeArrayDestroy, which refuses a locked array. The pointer is null when the
  // lock itself failed.
  if (data) SafeArrayUnaccessData(array);
  if (FAILED(hr)) {
    // Also releases the strings, objects and VARIANTs already read; the slots not reached are
    // still zero and hold nothing.
    SafeArrayDestroy(array);
    return hr;
  }
  *out = array;
  return S_OK;
}

}  // namespace

// Goes field by field so that the three integers follow the stream's byte order, while the last 8
// are plain bytes; 16 bytes in all.
HRESULT WriteGuid(IStream* stream, const GUID& guid) {
  HRESULT hr = QvStreamWriteValue(stream, guid.Data1);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, guid.Data2);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, guid.Data3);
  if (SUCCEEDED(hr)) hr = QvStreamWrite(stream, guid.Data4, sizeof guid.Data4);
  return hr;
}

HRESULT ReadGuid(IStream* stream, GUID* guid) {
  HRESULT hr = QvStreamReadValue(stream, &guid->Data1);
  if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &guid->Data2);
  if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &guid->Data3);
  if (SUCCEEDED(hr)) hr = QvStreamRead(stream, guid->Data4, sizeof guid->Data4);
  return hr;
}

// Taking the array by reference keeps its length in the type, so sizeof gives 4 and not the size
// of a pointer.
HRESULT WriteFormHead(IStream* stream, const char (&magic)[4], uint16_t version) {
  HRESULT hr = QvStreamWrite(stream, magic, sizeof magic);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, version);
  return hr;
}

HRESULT ReadFormHead(IStream* stream, const char (&magic)[4], uint16_t version, bool* known) {
  *known = false;
  char read[4] = {};
  uint16_t readVersion = 0;
  HRESULT hr = QvStreamRead(stream, read, sizeof read);
  if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &readVersion);
  // A foreign magic or another version is still a success, so callers must test `known` as well as
  // the result, as Uid::Load does. The version must match exactly; a higher one is not accepted.
  if (SUCCEEDED(hr)) *known = std::memcmp(read, magic, sizeof read) == 0 && readVersion == version;
  return hr;
}

HRESULT WriteObject(IStream* stream, IUnknown* object) {
  if (!stream) return E_POINTER;
  // Stays alive while the object saves itself below, so values it writes through these functions
  // are counted one level deeper.
  WriteNestingGuard guard;
  if (guard.TooDeep()) return TooDeepToRead();
  return Guarded([&] {
    if (!object) {
      // A null object takes 20 bytes: 16 of zero identifier and 4 of zero count.
      HRESULT hr = WriteGuid(stream, GUID_NULL);
      return SUCCEEDED(hr) ? QvStreamWriteValue(stream, uint32_t{0}) : hr;
    }
    ComPtr<IPersistStream> persist;
    if (FAILED(QueryInterfaceAs(object, &persist))) {
      return ReportError(E_NOINTERFACE, u"An object that is stored must answer IPersistStream");
    }
    CLSID clsid{};
    HRESULT hr = persist->GetClassID(&clsid);
    if (FAILED(hr)) return hr;
    // The object saves into memory first because its byte count has to precede its bytes. It also
    // means that an object whose Save fails leaves nothing of itself in the stream.
    ComPtr<MemoryBlobStream> body;
    hr = com::MakeObject(&body);
    if (SUCCEEDED(hr)) hr = persist->Save(body.Get(), TRUE);
    if (FAILED(hr)) return hr;
    const std::vector<BYTE>& bytes = body->Bytes();
    hr = WriteGuid(stream, clsid);
    if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, static_cast<uint32_t>(bytes.size()));
    if (SUCCEEDED(hr)) hr = QvStreamWrite(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
    return hr;
  });
}

HRESULT ReadObject(IStream* stream, IUnknown** object) {
  if (!stream || !object) return E_POINTER;
  *object = nullptr;
  NestingGuard guard(stream);
  if (guard.TooDeep()) return Corrupt(u"objects nested too deep");
  return Guarded([&] {
    CLSID clsid{};
    uint32_t size = 0;
    HRESULT hr = ReadGuid(stream, &clsid);
    if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &size);
    if (FAILED(hr)) return hr;
    // Both must be zero for a null object, which is success with `*object` left null.
    if (clsid == GUID_NULL && size == 0) return S_OK;
    // Checked before the buffer is allocated, so a damaged count cannot ask for more than the
    // stream holds.
    if (size > RemainingBytes(stream)) return Corrupt(u"an object longer than its form");
    std::vector<BYTE> bytes(size);
    // The whole body is taken before the object is created, so the stream then stands at the next
    // value however much of the body Load reads.
    hr = QvStreamRead(stream, bytes.data(), size);
    if (FAILED(hr)) return hr;
    ComPtr<IPersistStream> persist;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IPersistStream::iid,
                          persist.PutVoid());
    if (FAILED(hr)) {
      return ReportError(
          hr, u"The class of a stored object is not available: " + com::GuidToString(clsid));
    }
    // Load gets a stream of these bytes alone and cannot run on into the value that follows.
    ComPtr<MemoryBlobStream> body;
    hr = com::MakeObject(&body, std::move(bytes));
    if (SUCCEEDED(hr)) hr = persist->Load(body.Get());
    if (FAILED(hr)) return hr;
    // Gives the caller a reference of its own; the one in `persist` is released on return.
    return persist->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(object));
  });
}

HRESULT SaveObjectBytes(IUnknown* object, std::vector<BYTE>* bytes) {
  return Guarded([&] {
    // Cleared first, so a failure leaves the vector empty. A null object is no failure and gives
    // its 20 bytes.
    bytes->clear();
    ComPtr<MemoryBlobStream> stream;
    HRESULT hr = com::MakeObject(&stream);
    if (SUCCEEDED(hr)) hr = WriteObject(stream.Get(), object);
    if (SUCCEEDED(hr)) *bytes = stream->Bytes();
    return hr;
  });
}

HRESULT LoadObjectBytes(const BYTE* bytes, size_t size, IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return Guarded([&] {
    ComPtr<MemoryBlobStream> stream;
    // The bytes are copied into the stream, so the caller's buffer is not needed after the call.
    // They must start with the identifier and count that SaveObjectBytes puts before the body.
    HRESULT hr = com::MakeObject(&stream, std::vector<BYTE>(bytes, bytes + size));
    return SUCCEEDED(hr) ? ReadObject(stream.Get(), object) : hr;
  });
}

bool IsStorableType(VARTYPE vt) {
  // Handled apart because these are not element types: alone they are storable, but an array of
  // them is not.
  if (vt == VT_EMPTY || vt == VT_NULL) return true;
  const VARTYPE type = vt & VT_TYPEMASK;
  const bool array = (vt & VT_ARRAY) != 0;
  // VT_VARIANT is accepted only as an array's element type: VT_ARRAY | VT_VARIANT passes,
  // VT_VARIANT alone does not. The last test refuses other flags, so VT_BYREF | VT_I4 fails
  // although VT_I4 is storable.
  return IsElementType(type) && (array || type != VT_VARIANT) &&
         !(vt & ~(VT_TYPEMASK | VT_ARRAY));
}

namespace {

// `depth` counts, as the read does, the values and objects that hold the one
// looked at, itself included.
bool IsStorableAt(const VARIANT& value, int depth);

bool IsStorableObject(IUnknown* object, int depth) {
  // Tested before null, because WriteObject counts a level for a null object too.
  if (depth > kMaxNesting) return false;
  if (!object) return true;
  ComPtr<IPersistStream> persist;
  return SUCCEEDED(QueryInterfaceAs(object, &persist));
}

// The elements of `array`, of element type `type`, in the forms WriteArray
// writes them, one level below the array's value.
bool AreStorableElements(VARTYPE type, SAFEARRAY* array, int depth) {
  if (!array || SafeArrayGetDim(array) != 1) return false;
  // Other elements hold nothing nested, and IsStorableAt has already checked their type, so there
  // is no need to visit them.
  if (type != VT_VARIANT && type != VT_UNKNOWN && type != VT_DISPATCH) return true;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
      FAILED(SafeArrayGetUBound(array, 1, &upper))) {
    return false;
  }
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return false;
  const int64_t count = static_cast<int64_t>(upper) - lower + 1;
  bool storable = true;
  for (int64_t i = 0; i < count && storable; ++i) {
    if (type == VT_VARIANT) {
      // In an array of VARIANTs holding objects, the array is level 1, each element level 2 and
      // its object level 3.
      storable = IsStorableAt(static_cast<const VARIANT*>(data)[i], depth + 1);
    } else {
      storable = IsStorableObject(static_cast<IUnknown* const*>(data)[i], depth + 1);
    }
  }
  SafeArrayUnaccessData(array);
  return storable;
}

bool IsStorableAt(const VARIANT& value, int depth) {
  if (value.vt & VT_BYREF) {
    Variant target;
    // Keeps the same depth, as WriteVariant resolves a reference before it counts a level.
    return SUCCEEDED(VariantCopyInd(target.Put(), &value)) && IsStorableAt(target.Get(), depth);
  }
  if (depth > kMaxNesting || !IsStorableType(value.vt)) return false;
  const VARTYPE type = value.vt & VT_TYPEMASK;
  if (value.vt & VT_ARRAY) return AreStorableElements(type, value.parray, depth);
  // The object is one level below the VARIANT that holds it, since WriteVariant and WriteObject
  // each take a guard. An object value at level 64 is therefore refused.
  if (type == VT_UNKNOWN || type == VT_DISPATCH) return IsStorableObject(value.punkVal, depth + 1);
  return true;
}

}  // namespace

// Starts at 1 because WriteVariant counts the outermost value itself.
bool IsStorableValue(const VARIANT& value) { return IsStorableAt(value, 1); }

HRESULT WriteVariant(IStream* stream, const VARIANT& value) {
  if (!stream) return E_POINTER;
  return Guarded([&] {
    if (value.vt & VT_BYREF) {
      Variant target;
      const HRESULT hr = VariantCopyInd(target.Put(), &value);
      return SUCCEEDED(hr) ? WriteVariant(stream, target.Get()) : hr;
    }
    // A reference is no level of its own: it is read back as its target.
    WriteNestingGuard guard;
    if (guard.TooDeep()) return TooDeepToRead();
    const VARTYPE type = value.vt & VT_TYPEMASK;
    const bool array = (value.vt & VT_ARRAY) != 0;
    // Checked before the type is written, so a value of an unsupported type adds nothing to the
    // stream.
    if (!IsStorableType(value.vt)) {
      return ReportError(E_INVALIDARG, u"A value of this type cannot be stored");
    }
    HRESULT hr = QvStreamWriteValue(stream, static_cast<uint16_t>(value.vt));
    if (FAILED(hr) || value.vt == VT_EMPTY || value.vt == VT_NULL) return hr;
    if (array) return WriteArray(stream, type, value.parray);
    // A DECIMAL overlays the VARIANT from its first byte, while the other values start at the
    // union that llVal belongs to, so it needs its own address.
    if (type == VT_DECIMAL) return WriteDecimal(stream, value.decVal);
    return WriteElement(stream, type, &value.llVal);
  });
}

HRESULT ReadVariant(IStream* stream, VARIANT* value) {
  if (!stream || !value) return E_POINTER;
  // The target must be an initialised VARIANT, since whatever it holds is released here.
  VariantClear(value);
  NestingGuard guard(stream);
  if (guard.TooDeep()) return Corrupt(u"values nested too deep");
  return Guarded([&] {
    uint16_t vt = 0;
    HRESULT hr = QvStreamReadValue(stream, &vt);
    if (FAILED(hr)) return hr;
    if (vt == VT_EMPTY || vt == VT_NULL) {
      value->vt = vt;
      return S_OK;
    }
    const VARTYPE type = vt & VT_TYPEMASK;
    const bool array = (vt & VT_ARRAY) != 0;
    // Also refuses VT_BYREF, so stored bits are never taken for a pointer.
    if (!IsStorableType(vt)) return Corrupt(u"unknown value type");
    // Filled apart from the target, which therefore stays empty when the read fails.
    VARIANT read;
    VariantInit(&read);
    if (array) {
      hr = ReadArray(stream, type, &read.parray);
    } else if (type == VT_DECIMAL) {
      hr = ReadDecimal(stream, &read.decVal);
    } else {
      hr = ReadElement(stream, type, &read.llVal);
    }
    if (FAILED(hr)) return hr;
    // Set last because ReadDecimal overwrites this field. The plain copy below then hands any
    // string, array or object to the caller, so `read` must not be cleared.
    read.vt = vt;
    *value = read;
    return S_OK;
  });
}

}  // namespace host::geodatabase
