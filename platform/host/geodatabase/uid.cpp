#include "host/geodatabase/uid.h"

#include <cstring>

#include "com/bstr.h"
#include "com/text.h"
#include "framework/stream_io.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"

namespace host::geodatabase {

namespace {

const com::ClassRegistration<Uid> kRegistration(CLSID_UID);

constexpr char kMagic[4] = {'O', 'U', 'I', 'D'};
constexpr uint16_t kVersion = 1;
constexpr ULONG kFormSize = 4 + 2 + 16;

}  // namespace

HRESULT Uid::get_Value(VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  return Guarded([&] {
    const std::u16string text = com::GuidToString(value_);
    BSTR bstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!bstr) return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    value->bstrVal = bstr;
    return S_OK;
  });
}

HRESULT Uid::put_Value(VARIANT value) {
  BSTR text = nullptr;
  if (value.vt == VT_BSTR) text = value.bstrVal;
  if (value.vt == (VT_BSTR | VT_BYREF) && value.pbstrVal) text = *value.pbstrVal;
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
  return dirty_ ? S_OK : S_FALSE;
}

HRESULT Uid::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  char magic[4] = {};
  uint16_t version = 0;
  GUID read{};
  HRESULT hr = QvStreamRead(stream, magic, sizeof magic);
  if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &version);
  if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &read.Data1);
  if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &read.Data2);
  if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &read.Data3);
  if (SUCCEEDED(hr)) hr = QvStreamRead(stream, read.Data4, sizeof read.Data4);
  if (FAILED(hr)) return ReportError(hr, u"The UID's stream ends early");
  if (std::memcmp(magic, kMagic, sizeof magic) != 0 || version != kVersion) {
    return ReportError(GDB_E_CORRUPT, u"The stream does not hold a UID of a known version");
  }
  value_ = read;
  dirty_ = false;
  return S_OK;
}

HRESULT Uid::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  HRESULT hr = QvStreamWrite(stream, kMagic, sizeof kMagic);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, kVersion);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, value_.Data1);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, value_.Data2);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, value_.Data3);
  if (SUCCEEDED(hr)) hr = QvStreamWrite(stream, value_.Data4, sizeof value_.Data4);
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
  VariantClear(&read);
  return hr;
}

}  // namespace host::geodatabase
