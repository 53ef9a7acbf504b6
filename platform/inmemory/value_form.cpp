/*
 * Values pass here between the VARIANTs callers give, the forms RecordValues keeps, and the
 * results handed to callers and to SQLite. On the way in, a value already of the field's scalar
 * type is copied directly, and others go through a Cell that CellFromVariant fills. On the way
 * out, PublicForm wraps a byte array in a stream and SqlResult chooses the SQLite result by the
 * VARIANT's type. BytesForm makes the one-dimensional byte arrays whose layout StoredBytes reads.
 */
#include "inmemory/value_form.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "com/bstr.h"
#include "com/safearray.h"
#include "com/stream.h"
#include "host/geodatabase/cell.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/memory_blob_stream.h"

namespace inmemory {

using host::geodatabase::Cell;
using host::geodatabase::Guarded;
using host::geodatabase::MemoryBlobStream;

namespace {

// The type a field keeps its values in when they come in that type already:
// VT_EMPTY for the types whose values need a conversion or an object.
VARTYPE ScalarType(FieldType type) {
  // A GUID is text as well, but it must go through the conversion to get its one spelling, so it
  // is left out of the direct copy.
  if (type == kFieldGUID || type == kFieldGeometry || type == kFieldBlob) return VT_EMPTY;
  return host::geodatabase::VariantTypeOf(type);
}

HRESULT BytesForm(const std::vector<BYTE>& bytes, Variant* stored) {
  // Zero bytes still make an array of no elements, so an empty blob stays distinct from VT_NULL.
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!array) return E_OUTOFMEMORY;
  void* data = nullptr;
  HRESULT hr = SafeArrayAccessData(array, &data);
  if (SUCCEEDED(hr)) {
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(data));
    SafeArrayUnaccessData(array);
  }
  if (FAILED(hr)) {
    SafeArrayDestroy(array);
    return hr;
  }
  // The array passes to `stored` here; until this point a failure has to destroy it.
  VARIANT* value = stored->Put();
  value->vt = VT_ARRAY | VT_UI1;
  value->parray = array;
  return S_OK;
}

}  // namespace

HRESULT StoredForm(const FieldDefinition& field, const VARIANT& value, Variant* stored) {
  const VARTYPE scalar = ScalarType(field.type);
  // The VT_EMPTY test matters: an empty value put into a GUID, shape or blob field would otherwise
  // match and be stored as VT_EMPTY instead of VT_NULL.
  if (scalar != VT_EMPTY && value.vt == scalar) return stored->Copy(&value);
  return Guarded([&] {
    Cell cell;
    HRESULT hr = host::geodatabase::CellFromVariant(field, value, &cell);
    if (FAILED(hr)) return hr;
    switch (cell.kind) {
      case Cell::Kind::kNull:
        stored->Put()->vt = VT_NULL;
        return S_OK;
      case Cell::Kind::kShape:
        *stored = Variant(static_cast<IUnknown*>(cell.shape.Get()));
        return S_OK;
      case Cell::Kind::kBytes:
        return BytesForm(cell.bytes, stored);
      default:
        return host::geodatabase::CellToVariant(field, cell, stored->Put());
    }
  });
}

VARTYPE NumberForm(const FieldDefinition& field) {
  const VARTYPE scalar = ScalarType(field.type);
  // Text is the one scalar type that is not a number; the types needing a conversion are VT_EMPTY
  // already.
  return scalar == VT_BSTR ? static_cast<VARTYPE>(VT_EMPTY) : scalar;
}

HRESULT PutStoredForm(const FieldDefinition& field, const VARIANT& value, RecordValues* stored,
                      size_t index) {
  Variant staged;
  // A text put into a text field, as a fill puts names, is kept as a copy
  // made before the old value goes.
  if (value.vt == VT_BSTR && ScalarType(field.type) == VT_BSTR) {
    // The type is set only once the text is there, so a failed allocation leaves `staged` empty
    // with nothing to free. Copying by byte length keeps embedded nulls, and a null BSTR stays a
    // null VT_BSTR.
    VARIANT* copy = staged.GetAddress();
    if (value.bstrVal) {
      copy->bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(value.bstrVal),
                                            SysStringByteLen(value.bstrVal));
      if (!copy->bstrVal) return E_OUTOFMEMORY;
    } else {
      copy->bstrVal = nullptr;
    }
    copy->vt = VT_BSTR;
    return stored->Put(index, std::move(staged));
  }
  const HRESULT hr = StoredForm(field, value, &staged);
  return SUCCEEDED(hr) ? stored->Put(index, std::move(staged)) : hr;
}

std::pair<const BYTE*, ULONG> StoredBytes(const VARIANT& stored) {
  const SAFEARRAY* array = stored.parray;
  // The elements are single bytes, so the count of the one dimension is the size in bytes.
  return {static_cast<const BYTE*>(array->pvData), array->rgsabound[0].cElements};
}

HRESULT DefaultStoredForm(const FieldDefinition& field, Variant* stored) {
  if (field.default_value.Type() == VT_EMPTY) {
    stored->Put()->vt = VT_NULL;
    return S_OK;
  }
  return StoredForm(field, field.default_value.Get(), stored);
}

HRESULT PublicForm(const FieldDefinition&, const RecordValues& stored, size_t index,
                   VARIANT* value) {
  if (stored.Type(index) != (VT_ARRAY | VT_UI1)) return stored.CopyTo(index, value);
  // The caller gets VT_EMPTY if the stream cannot be made. Peek only lends the array, so nothing
  // here clears it.
  VariantInit(value);
  const auto [bytes, size] = StoredBytes(stored.Peek(index));
  ComPtr<IMemoryBlobStream> blob;
  const HRESULT hr = MemoryBlobStream::Create(bytes, size, &blob);
  if (FAILED(hr)) return hr;
  value->vt = VT_UNKNOWN;
  value->punkVal = blob.Detach();
  return S_OK;
}

HRESULT ShapeBytes(IUnknown* shape, std::vector<BYTE>* bytes) {
  return Guarded([&] {
    ComPtr<IPersistStream> persist;
    HRESULT hr = QueryInterfaceAs(shape, &persist);
    if (FAILED(hr)) return hr;
    ComPtr<MemoryBlobStream> stream;
    hr = com::MakeObject(&stream);
    if (SUCCEEDED(hr)) hr = persist->Save(stream.Get(), FALSE);
    // `bytes` is written only after a successful save; on failure it keeps what it held.
    if (SUCCEEDED(hr)) *bytes = stream->Bytes();
    return hr;
  });
}

void SqlResult(sqlite3_context* context, const VARIANT& value) {
  switch (value.vt) {
    case VT_I2:
      sqlite3_result_int(context, value.iVal);
      return;
    case VT_I4:
      sqlite3_result_int(context, value.lVal);
      return;
    case VT_R4:
      sqlite3_result_double(context, value.fltVal);
      return;
    case VT_R8:
    case VT_DATE:
      sqlite3_result_double(context, value.dblVal);
      return;
    case VT_BSTR:
      // A null BSTR is given as empty text, because a null pointer would make SQLite return NULL.
      // The length is in bytes, so "abc" passes 6, and SQLITE_TRANSIENT has SQLite copy the text
      // before the value can change.
      sqlite3_result_text16(context, value.bstrVal ? value.bstrVal : u"",
                            static_cast<int>(SysStringByteLen(value.bstrVal)), SQLITE_TRANSIENT);
      return;
    case VT_ARRAY | VT_UI1: {
      const auto [bytes, size] = StoredBytes(value);
      sqlite3_result_blob(context, bytes, static_cast<int>(size), SQLITE_TRANSIENT);
      return;
    }
    case VT_UNKNOWN: {
      std::vector<BYTE> bytes;
      if (value.punkVal && SUCCEEDED(ShapeBytes(value.punkVal, &bytes))) {
        sqlite3_result_blob(context, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT);
        return;
      }
      // A null shape, or one that cannot be saved, reads as NULL and raises no SQL error.
      sqlite3_result_null(context);
      return;
    }
    default:
      sqlite3_result_null(context);
      return;
  }
}

}  // namespace inmemory
