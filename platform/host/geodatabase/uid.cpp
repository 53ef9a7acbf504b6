/*
 * Keeps one GUID as a COM object that can be read and set as braced text or as a raw GUID, and
 * that can be streamed, cloned and compared. Setting the value by either route marks the object
 * dirty; a completed Load, or a completed Save asked to do so, clears the mark. Both comparisons
 * get the other side's identifier through GuidOfUid, so they also work with objects that offer the
 * interfaces without being this class.
 */
#include "host/geodatabase/uid.h"

#include "com/bstr.h"
#include "com/text.h"
#include "framework/stream_io.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/value_stream.h"

namespace host::geodatabase {

namespace {

// This must stay the identifier GetClassID returns, since ReadObject creates a stored object from
// the identifier saved with it.
const com::ClassRegistration<Uid> kRegistration(CLSID_UID);

constexpr char kMagic[4] = {'O', 'U', 'I', 'D'};
constexpr uint16_t kVersion = 1;
// Must match what Save writes: 6 bytes of head and 4 + 2 + 2 + 8 of identifier, 22 in all.
constexpr ULONG kFormSize = 4 + 2 + 16;

}  // namespace

HRESULT Uid::get_Value(VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  return Guarded([&] {
    const std::u16string text = com::GuidToString(value_);
    BSTR bstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!bstr) return E_OUTOFMEMORY;
    // The type is set only once the string exists, so a failed allocation leaves the caller a
    // valid VT_EMPTY.
    value->vt = VT_BSTR;
    value->bstrVal = bstr;
    return S_OK;
  });
}

HRESULT Uid::put_Value(VARIANT value) {
  BSTR text = nullptr;
  if (value.vt == VT_BSTR) text = value.bstrVal;
  if (value.vt == (VT_BSTR | VT_BYREF) && value.pbstrVal) text = *value.pbstrVal;
  // Parsed into a local, so text that is refused leaves the old identifier and the dirty mark as
  // they were.
  GUID parsed{};
  if (!text || !com::GuidFromString(TextOf(text), parsed)) {
    return ReportError(E_INVALIDARG, u"A UID takes a class identifier as braced text");
  }
  value_ = parsed;
  dirty_ = true;
  return S_OK;
}

HRESULT Uid::Compare(IUID* other, VARIANT_BOOL* equal) {
  if (!equal) return E_POINTER;
  *equal = VARIANT_FALSE;
  if (!other) return E_POINTER;
  GUID theirs{};
  const HRESULT hr = GuidOfUid(other, &theirs);
  // An object that yields no identifier is an error here, whereas IsEqual answers it with S_OK and
  // false.
  if (FAILED(hr)) return hr;
  *equal = theirs == value_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT Uid::GetGuid(GUID* guid, LONG) {
  if (!guid) return E_POINTER;
  *guid = value_;
  return S_OK;
}

HRESULT Uid::SetGuid(const GUID* guid) {
  if (!guid) return E_POINTER;
  value_ = *guid;
  dirty_ = true;
  return S_OK;
}

HRESULT Uid::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_UID;
  return S_OK;
}

HRESULT Uid::IsDirty() {
  // S_FALSE is a success code too, so callers must compare with S_OK rather than use SUCCEEDED.
  return dirty_ ? S_OK : S_FALSE;
}

HRESULT Uid::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  bool known = false;
  GUID read{};
  HRESULT hr = ReadFormHead(stream, kMagic, kVersion, &known);
  if (SUCCEEDED(hr)) hr = ReadGuid(stream, &read);
  if (FAILED(hr)) return ReportError(hr, u"The UID's stream ends early");
  // Checked after the read status, so a stream that is too short reports its read error even when
  // its magic is also wrong.
  if (!known) {
    return ReportError(GDB_E_CORRUPT, u"The stream does not hold a UID of a known version");
  }
  value_ = read;
  dirty_ = false;
  return S_OK;
}

HRESULT Uid::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  HRESULT hr = WriteFormHead(stream, kMagic, kVersion);
  if (SUCCEEDED(hr)) hr = WriteGuid(stream, value_);
  // A failed write keeps the mark, so the object still counts as unsaved.
  if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
  return hr;
}

HRESULT Uid::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  size->QuadPart = kFormSize;
  return S_OK;
}

HRESULT Uid::Clone(IClone** clone) {
  if (!clone) return E_POINTER;
  *clone = nullptr;
  ComPtr<Uid> copy;
  // The copy is built by the constructor that takes only the identifier, so it starts clean even
  // when this object is dirty.
  const HRESULT hr = com::MakeObject(&copy, value_);
  if (SUCCEEDED(hr)) *clone = static_cast<IClone*>(copy.Detach());
  return hr;
}

HRESULT Uid::IsEqual(IClone* other, VARIANT_BOOL* equal) {
  if (!equal) return E_POINTER;
  *equal = VARIANT_FALSE;
  if (!other) return E_POINTER;
  GUID theirs{};
  if (SUCCEEDED(GuidOfUid(other, &theirs)) && theirs == value_) *equal = VARIANT_TRUE;
  return S_OK;
}

HRESULT MakeUid(const GUID& value, ComPtr<IUID>* out) {
  ComPtr<Uid> uid;
  const HRESULT hr = com::MakeObject(&uid, value);
  out->Assign(uid.Get());
  return hr;
}

HRESULT GuidOfUid(IUnknown* uid, GUID* value) {
  *value = GUID_NULL;
  ComPtr<IUIDGuid> guid;
  // The raw identifier is preferred because it needs no parsing; Uid itself takes this route. The
  // text below serves objects that offer only IUID.
  if (SUCCEEDED(QueryInterfaceAs(uid, &guid))) return guid->GetGuid(value, 0);
  ComPtr<IUID> text;
  HRESULT hr = QueryInterfaceAs(uid, &text);
  if (FAILED(hr)) return ReportError(E_INVALIDARG, u"The object is not a UID");
  VARIANT read;
  VariantInit(&read);
  hr = text->get_Value(&read);
  if (SUCCEEDED(hr) && (read.vt != VT_BSTR || !com::GuidFromString(TextOf(read.bstrVal), *value))) {
    hr = ReportError(E_INVALIDARG, u"The UID does not hold a class identifier");
  }
  // Frees the string get_Value allocated, whether or not it parsed.
  VariantClear(&read);
  return hr;
}

}  // namespace host::geodatabase
