/*
 * Moves typed values between row fields or property sets and the callers' variables. The row
 * readers share one path: fetch the variant, answer S_FALSE if it holds nothing, then check or
 * convert its type and report a mismatch with the field's name. Identifiers are read through the
 * text reader, and property sets through the blob reader followed by LoadPropertySet. Writers that
 * take an object pointer store a null in the row when it is null, or remove the key from a
 * property set.
 */
#include "storage/stored_values.h"

#include <string>

#include "com/bstr.h"
#include "com/guarded.h"
#include "com/text.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/uid.h"
#include "storage/ids.h"
#include "storage/report.h"

namespace storage {

using com::Guarded;

namespace {

// The name of the row's field at `index`, for descriptions.
std::u16string FieldName(IRowBuffer* row, LONG index) {
  // This runs while another error is being reported, so its own failures are swallowed: a field at
  // index 3 whose name cannot be had appears as "#3".
  ComPtr<IFields> fields;
  ComPtr<IField> field;
  BString name;
  if (SUCCEEDED(row->get_Fields(fields.Put())) && fields &&
      SUCCEEDED(fields->get_Field(index, field.Put())) && field) {
    field->get_Name(name.Put());
  }
  return name.IsNull() ? u"#" + com::Utf8ToUtf16(std::to_string(index))
                       : std::u16string(name.View());
}

HRESULT ReportWrongValue(IRowBuffer* row, LONG index) {
  return ReportError(SCHSTG_E_CORRUPT,
                     u"The stored value of field " + FieldName(row, index) + u" is not readable");
}

// An empty variant counts as null too, so a value that was never set reads like a database null.
bool IsNull(const VARIANT& value) {
  return value.vt == VT_NULL || value.vt == VT_EMPTY;
}

HRESULT GetValue(IRowBuffer* row, LONG index, Variant* value) {
  if (!row) return E_POINTER;
  return row->get_Value(index, value->Put());
}

}  // namespace

HRESULT ReadLong(IRowBuffer* row, LONG index, LONG* value) {
  if (!value) return E_POINTER;
  return Guarded([&] {
    Variant stored;
    HRESULT hr = GetValue(row, index, &stored);
    if (FAILED(hr)) return hr;
    // On S_FALSE *value is left untouched, so a default the caller put there beforehand survives.
    if (IsNull(stored.Get())) return S_FALSE;
    // The number is converted and not matched by type, so a field of another integer width can
    // still be read. The text and blob readers insist on the exact variant type.
    if (FAILED(stored.ChangeType(VT_I4))) return ReportWrongValue(row, index);
    *value = stored.Get().lVal;
    return S_OK;
  });
}

HRESULT ReadText(IRowBuffer* row, LONG index, BString* text) {
  if (!text) return E_POINTER;
  text->Reset();
  return Guarded([&] {
    Variant stored;
    HRESULT hr = GetValue(row, index, &stored);
    if (FAILED(hr)) return hr;
    if (IsNull(stored.Get())) return S_FALSE;
    if (stored.Type() != VT_BSTR) return ReportWrongValue(row, index);
    *text = BString(com::View(stored.Get().bstrVal));
    return S_OK;
  });
}

HRESULT ReadTextOut(IRowBuffer* row, LONG index, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  BString read;
  const HRESULT hr = ReadText(row, index, &read);
  // The S_FALSE that ReadText gives for a null field is not passed on; the caller sees the result
  // of the copy instead.
  return FAILED(hr) ? hr : read.CopyTo(text);
}

HRESULT ReadUid(IRowBuffer* row, LONG index, ComPtr<IUID>* uid) {
  if (!uid) return E_POINTER;
  uid->Reset();
  BString text;
  HRESULT hr = ReadText(row, index, &text);
  // This returns for S_FALSE as well as for failures, with *uid null, so a null field is not
  // parsed and reported as corrupt.
  if (hr != S_OK) return hr;
  CLSID clsid{};
  if (FAILED(CLSIDFromString(text.Get(), &clsid))) return ReportWrongValue(row, index);
  return host::geodatabase::MakeUid(clsid, uid);
}

HRESULT ReadBlob(IRowBuffer* row, LONG index, ComPtr<IMemoryBlobStream>* blob) {
  if (!blob) return E_POINTER;
  blob->Reset();
  return Guarded([&] {
    Variant stored;
    HRESULT hr = GetValue(row, index, &stored);
    if (FAILED(hr)) return hr;
    if (IsNull(stored.Get())) return S_FALSE;
    // A variant of object type with a null pointer is reported as corrupt, unlike VT_NULL, which
    // means that nothing was stored.
    if (stored.Type() != VT_UNKNOWN || !stored.Get().punkVal ||
        FAILED(stored.Get().punkVal->QueryInterface(IMemoryBlobStream::iid, blob->PutVoid()))) {
      return ReportWrongValue(row, index);
    }
    return S_OK;
  });
}

HRESULT ReadPropertySet(IRowBuffer* row, LONG index, ComPtr<IPropertySet>* set) {
  if (!set) return E_POINTER;
  set->Reset();
  ComPtr<IMemoryBlobStream> blob;
  HRESULT hr = ReadBlob(row, index, &blob);
  if (FAILED(hr)) return hr;
  // A null field still gives the caller a new, empty property set to work with; S_FALSE tells it
  // apart from a set that was stored.
  if (hr == S_FALSE) {
    hr = NewPropertySet(set);
    return FAILED(hr) ? hr : S_FALSE;
  }
  hr = LoadPropertySet(blob.Get(), set);
  if (FAILED(hr)) {
    return ReportError(SCHSTG_E_CORRUPT, u"The property set stored in field " +
                                             FieldName(row, index) + u" is not readable");
  }
  return S_OK;
}

HRESULT WriteLong(IRowBuffer* row, LONG index, LONG value) {
  if (!row) return E_POINTER;
  // The temporary variant lives until the end of the full expression, so it is still valid while
  // put_Value runs.
  return row->put_Value(index, Variant(value).Get());
}

HRESULT WriteText(IRowBuffer* row, LONG index, std::u16string_view text) {
  if (!row) return E_POINTER;
  return Guarded([&] { return row->put_Value(index, Variant(text).Get()); });
}

HRESULT WriteNull(IRowBuffer* row, LONG index) {
  if (!row) return E_POINTER;
  VARIANT null;
  VariantInit(&null);
  // VariantInit leaves the type at VT_EMPTY, so the null has to be set explicitly. VT_NULL owns
  // nothing, and no clearing is needed afterwards.
  null.vt = VT_NULL;
  return row->put_Value(index, null);
}

HRESULT WriteUid(IRowBuffer* row, LONG index, IUID* uid) {
  if (!uid) return WriteNull(row, index);
  return Guarded([&] {
    Variant text;
    HRESULT hr = uid->get_Value(text.Put());
    if (FAILED(hr)) return hr;
    return row ? row->put_Value(index, text.Get()) : E_POINTER;
  });
}

HRESULT WriteObject(IRowBuffer* row, LONG index, IUnknown* object) {
  if (!object) return WriteNull(row, index);
  if (!row) return E_POINTER;
  return row->put_Value(index, Variant(object).Get());
}

HRESULT FindRowField(IRowBuffer* row, std::u16string_view name, LONG* index) {
  if (!row || !index) return E_POINTER;
  *index = -1;
  return Guarded([&] {
    ComPtr<IFields> fields;
    HRESULT hr = row->get_Fields(fields.Put());
    if (FAILED(hr)) return hr;
    if (!fields) return E_FAIL;
    BString text(name);
    hr = fields->FindField(text.Get(), index);
    if (FAILED(hr)) return hr;
    // FindField may succeed and still give -1, so a missing field is tested apart from the result
    // code. Callers therefore get a usable index whenever the answer is S_OK.
    if (*index < 0) {
      return ReportError(GDB_E_FIELD_NOT_FOUND,
                         u"The row has no field named " + std::u16string(name));
    }
    return S_OK;
  });
}

HRESULT NewPropertySet(ComPtr<IPropertySet>* set) {
  return QvCreateInstance(CLSID_PropertySet, set, CLSCTX_INPROC_SERVER);
}

HRESULT LoadPropertySet(IUnknown* stream, ComPtr<IPropertySet>* set) {
  if (!set) return E_POINTER;
  set->Reset();
  ComPtr<IStream> source;
  if (!stream || FAILED(stream->QueryInterface(IStream::iid, source.PutVoid())))
    return E_INVALIDARG;
  // Reading starts at the beginning wherever the stream's position was, so a blob that has just
  // been written or already read can be passed as it is.
  LARGE_INTEGER start{};
  HRESULT hr = source->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  // The set is handed over only after its Load has succeeded, so on failure *set stays null and no
  // half-filled set gets out.
  ComPtr<IPropertySet> loaded;
  hr = NewPropertySet(&loaded);
  if (FAILED(hr)) return hr;
  ComPtr<IPersistStream> persist = loaded.As<IPersistStream>();
  if (!persist) return E_NOINTERFACE;
  hr = persist->Load(source.Get());
  if (FAILED(hr)) return hr;
  *set = std::move(loaded);
  return S_OK;
}

HRESULT ReadProperty(IPropertySet* set, const OLECHAR* key, Variant* value) {
  if (!set || !value) return E_POINTER;
  // S_FALSE means that the key is absent, while other failures pass through. The value's type is
  // not checked here and is left to the caller.
  return Guarded([&] {
    BString name(key);
    const HRESULT hr = set->GetProperty(name.Get(), value->Put());
    // A property set answers E_FAIL for a name it does not hold.
    if (hr == E_FAIL) return S_FALSE;
    return hr;
  });
}

HRESULT WriteProperty(IPropertySet* set, const OLECHAR* key, const VARIANT& value) {
  if (!set) return E_POINTER;
  return Guarded([&] {
    BString name(key);
    return set->SetProperty(name.Get(), value);
  });
}

HRESULT WriteObjectProperty(IPropertySet* set, const OLECHAR* key, IUnknown* object) {
  if (!set) return E_POINTER;
  return Guarded([&] {
    BString name(key);
    // A null object takes the key out, so that a later read finds it absent and not present with a
    // null value. Success codes of the removal all become S_OK.
    if (!object) {
      const HRESULT hr = set->RemoveProperty(name.Get());
      return FAILED(hr) ? hr : S_OK;
    }
    return set->SetProperty(name.Get(), Variant(object).Get());
  });
}

HRESULT ReportWrongProperty(const OLECHAR* key) {
  return ReportError(SCHSTG_E_CORRUPT, u"The stored value under " + std::u16string(com::View(key)) +
                                           u" is not of the kind it should be");
}

}  // namespace storage
