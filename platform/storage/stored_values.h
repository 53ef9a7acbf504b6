// The stored forms of values in the rows of the schematic tables: integers,
// texts, class identifiers (braced texts), blobs and property sets (a blob
// holding a host property set's stream form), read and written by field index.
//
// Reads answer S_FALSE for a NULL value and then leave a number unchanged (so
// callers can preset their defaults) and give a null text or object; a value of
// another form gives SCHSTG_E_CORRUPT with a description naming the field.
#pragma once

#include <string_view>

#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/table_interfaces.h"

namespace storage {

HRESULT ReadLong(IRowBuffer* row, LONG index, LONG* value);
HRESULT ReadText(IRowBuffer* row, LONG index, BString* text);
// The same as a new BSTR for an out argument (null for NULL), answering S_OK.
HRESULT ReadTextOut(IRowBuffer* row, LONG index, BSTR* text);
HRESULT ReadUid(IRowBuffer* row, LONG index, ComPtr<IUID>* uid);
HRESULT ReadBlob(IRowBuffer* row, LONG index, ComPtr<IMemoryBlobStream>* blob);
// A NULL value gives a new, empty property set (S_FALSE).
HRESULT ReadPropertySet(IRowBuffer* row, LONG index, ComPtr<IPropertySet>* set);

HRESULT WriteLong(IRowBuffer* row, LONG index, LONG value);
HRESULT WriteText(IRowBuffer* row, LONG index, std::u16string_view text);
HRESULT WriteNull(IRowBuffer* row, LONG index);
// A null UID or object writes NULL.
HRESULT WriteUid(IRowBuffer* row, LONG index, IUID* uid);
HRESULT WriteObject(IRowBuffer* row, LONG index, IUnknown* object);

// The index of the row's field of that name (letter case ignored);
// GDB_E_FIELD_NOT_FOUND with a description when there is none.
HRESULT FindRowField(IRowBuffer* row, std::u16string_view name, LONG* index);

// Property sets.
HRESULT NewPropertySet(ComPtr<IPropertySet>* set);
// Loads a property set from the stream form that `stream` holds from its start.
HRESULT LoadPropertySet(IUnknown* stream, ComPtr<IPropertySet>* set);
// The value under `key`: S_FALSE and VT_EMPTY when the key is absent.
HRESULT ReadProperty(IPropertySet* set, const OLECHAR* key, Variant* value);
// The property set, or other object answering I, under `key`: S_FALSE and null
// when absent or VT_EMPTY/VT_NULL; SCHSTG_E_CORRUPT for a value of another kind.
template <class I>
HRESULT ReadObjectProperty(IPropertySet* set, const OLECHAR* key, ComPtr<I>* object);
HRESULT WriteProperty(IPropertySet* set, const OLECHAR* key, const VARIANT& value);
// A null object removes the key.
HRESULT WriteObjectProperty(IPropertySet* set, const OLECHAR* key, IUnknown* object);

// Reports that the value under `key` is not of the kind its readers expect.
HRESULT ReportWrongProperty(const OLECHAR* key);

template <class I>
HRESULT ReadObjectProperty(IPropertySet* set, const OLECHAR* key, ComPtr<I>* object) {
  if (!object) return E_POINTER;
  object->Reset();
  Variant value;
  const HRESULT hr = ReadProperty(set, key, &value);
  if (hr != S_OK) return hr;
  const VARIANT& v = value.Get();
  if (v.vt == VT_EMPTY || v.vt == VT_NULL || (v.vt == VT_UNKNOWN && !v.punkVal)) return S_FALSE;
  if (v.vt != VT_UNKNOWN) return ReportWrongProperty(key);
  if (FAILED(v.punkVal->QueryInterface(I::iid, object->PutVoid()))) return ReportWrongProperty(key);
  return S_OK;
}

}  // namespace storage
