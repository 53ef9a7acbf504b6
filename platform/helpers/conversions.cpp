/*
 * Moves identifiers, property sets and lists of texts into and out of VARIANTs. Each reader first
 * gives its output a null or empty value, answers S_FALSE for no value, and then chooses a
 * conversion by the exact `vt`. The work that may throw runs under Guarded. The writers initialise
 * the target VARIANT first and set its type only with content to go with it, so a failure to build
 * a list leaves it VT_EMPTY.
 */
#include "helpers/conversions.h"

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/guarded.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/property_set.h"
#include "host/geodatabase/uid.h"

using com::Guarded;

namespace {

bool IsNoValue(const VARIANT& value) {
  return value.vt == VT_EMPTY || value.vt == VT_NULL;
}

// The text of an element of a VT_VARIANT array.
HRESULT TextOf(const VARIANT& element, String* text) {
  Variant converted;
  HRESULT hr = converted.ChangeType(VT_BSTR, &element);
  // Whatever the reason, an element that does not convert is reported as a bad argument. Elements
  // need not be texts already: a VT_I4 of 12 gives the text "12".
  if (FAILED(hr)) return E_INVALIDARG;
  *text = String::FromBSTR(converted.Get().bstrVal);
  return S_OK;
}

HRESULT ReadArray(SAFEARRAY* array, VARTYPE type, StringArray* texts) {
  if (!array || SafeArrayGetDim(array) != 1) return E_INVALIDARG;
  LONG lower = 0;
  // Bounds of 0 and -1 describe an empty range. An array without elements likewise has its upper
  // bound one below the lower, so the loop makes no pass and the result is success.
  LONG upper = -1;
  HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
  if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
  for (LONG i = lower; SUCCEEDED(hr) && i <= upper; ++i) {
    if (type == VT_BSTR) {
      BString item;
      // SafeArrayGetElement hands out a copy of the string, which `item` then owns and frees on
      // each pass.
      hr = SafeArrayGetElement(array, &i, item.Put());
      if (SUCCEEDED(hr)) texts->Append(String::FromBSTR(item.Get()));
    } else {
      Variant item;
      String text;
      hr = SafeArrayGetElement(array, &i, item.Put());
      if (SUCCEEDED(hr)) hr = TextOf(item.Get(), &text);
      if (SUCCEEDED(hr)) texts->Append(std::move(text));
    }
  }
  return hr;
}

// A property set read from the blob the value holds, its stream form filling it
// exactly; E_INVALIDARG for a value that holds none.
HRESULT UnpackPropertySet(const VARIANT& value, IPropertySet** set) {
  std::vector<BYTE> bytes;
  if (FAILED(host::geodatabase::ReadBlobBytes(value, &bytes))) return E_INVALIDARG;
  ComPtr<host::geodatabase::MemoryBlobStream> stream;
  ComPtr<host::geodatabase::PropertySet> made;
  HRESULT hr = com::MakeObject(&stream, std::move(bytes));
  if (SUCCEEDED(hr)) hr = com::MakeObject(&made);
  if (FAILED(hr)) return hr;
  ULARGE_INTEGER end{};
  // Seeking by 0 from the current position reads how far Load got. If a blob has 40 bytes and Load
  // stops at 36, then 36 differs from 40 and the blob is refused.
  if (FAILED(made->Load(stream.Get())) ||
      FAILED(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &end)) ||
      end.QuadPart != stream->Bytes().size()) {
    return E_INVALIDARG;
  }
  *set = made.Detach();
  return S_OK;
}

}  // namespace

HRESULT VariantToUID(const VARIANT& value, IUID** uid) {
  if (!uid) return E_POINTER;
  *uid = nullptr;
  if (IsNoValue(value)) return S_FALSE;
  return Guarded([&] {
    GUID guid{};
    if (value.vt == VT_BSTR) {
      if (FAILED(CLSIDFromString(value.bstrVal, &guid))) return E_INVALIDARG;
    } else if (value.vt == VT_UNKNOWN && value.punkVal) {
      if (FAILED(host::geodatabase::GuidOfUid(value.punkVal, &guid))) return E_INVALIDARG;
    } else {
      // A VT_UNKNOWN holding null ends here as a bad argument, whereas VariantToPropertySet takes
      // it as no value.
      return E_INVALIDARG;
    }
    ComPtr<IUID> made;
    const HRESULT hr = host::geodatabase::MakeUid(guid, &made);
    if (SUCCEEDED(hr)) *uid = made.Detach();
    return hr;
  });
}

HRESULT UIDToVariant(IUID* uid, VARIANT* value) {
  if (!value) return E_POINTER;
  // VariantInit overwrites without freeing, so the caller must pass a VARIANT that owns nothing.
  VariantInit(value);
  return uid ? uid->get_Value(value) : S_OK;
}

HRESULT VariantToPropertySet(const VARIANT& value, IPropertySet** set) {
  if (!set) return E_POINTER;
  *set = nullptr;
  if (IsNoValue(value) || (value.vt == VT_UNKNOWN && !value.punkVal)) return S_FALSE;
  // On success QueryInterface has already stored a referenced pointer in `*set`. An object that is
  // not a property set goes on to be read as a blob.
  if (value.vt == VT_UNKNOWN &&
      SUCCEEDED(value.punkVal->QueryInterface(IPropertySet::iid, reinterpret_cast<void**>(set)))) {
    return S_OK;
  }
  return Guarded([&] { return UnpackPropertySet(value, set); });
}

HRESULT PropertySetToVariant(IPropertySet* set, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  if (!set) return S_OK;
  value->vt = VT_UNKNOWN;
  value->punkVal = set;
  // The VARIANT owns a reference of its own, which VariantClear releases later.
  set->AddRef();
  return S_OK;
}

HRESULT VariantToStringArray(const VARIANT& value, StringArray* texts) {
  if (!texts) return E_POINTER;
  texts->Clear();
  if (IsNoValue(value)) return S_FALSE;
  return Guarded([&] {
    if (value.vt == VT_BSTR) {
      texts->Append(String::FromBSTR(value.bstrVal));
      return S_OK;
    }
    // The type must match exactly, so an array passed with VT_BYREF is refused.
    if (value.vt == (VT_ARRAY | VT_BSTR)) return ReadArray(value.parray, VT_BSTR, texts);
    if (value.vt == (VT_ARRAY | VT_VARIANT)) return ReadArray(value.parray, VT_VARIANT, texts);
    return E_INVALIDARG;
  });
}

HRESULT StringArrayToSafeArray(const StringArray& texts, SAFEARRAY** array) {
  if (!array) return E_POINTER;
  *array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.GetCount()));
  if (!*array) return E_OUTOFMEMORY;
  for (LONG i = 0; i < texts.GetCount(); ++i) {
    BSTR item = texts[i].AllocSysString();
    const HRESULT hr = item ? SafeArrayPutElement(*array, &i, item) : E_OUTOFMEMORY;
    // SafeArrayPutElement stores a copy, so the local string is freed whether or not it succeeded;
    // SysFreeString accepts null.
    SysFreeString(item);
    if (FAILED(hr)) {
      // Destroying the array also frees the strings already put into it.
      SafeArrayDestroy(*array);
      *array = nullptr;
      return hr;
    }
  }
  return S_OK;
}

HRESULT StringArrayToVariant(const StringArray& texts, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  SAFEARRAY* array = nullptr;
  const HRESULT hr = StringArrayToSafeArray(texts, &array);
  if (FAILED(hr)) return hr;
  value->vt = VT_ARRAY | VT_BSTR;
  value->parray = array;
  return S_OK;
}
