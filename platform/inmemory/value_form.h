// The forms in which an in-memory record keeps its values.
//
// A record keeps one value per field (record_values.h), already in the form of
// the field's type, so that reading a value is a copy: VT_NULL for no value; VT_I2, VT_I4,
// VT_R4, VT_R8, VT_DATE or VT_BSTR for the scalar types (a GUID as its braced
// upper-case text); the geometry object itself (VT_UNKNOWN) for a shape; the
// bytes (VT_ARRAY | VT_UI1) for a blob. Values put into a record are converted
// by the host's rules for its rows (host/geodatabase/cell.h), so an in-memory
// row takes and gives exactly what a row of a SQLite table does: a blob is
// handed out as a new memory blob stream each time.
#pragma once

#include <sqlite3.h>

#include <utility>
#include <vector>

#include "framework/variant.h"
#include "host/geodatabase/field_definition.h"
#include "inmemory/record_values.h"

namespace inmemory {

using host::geodatabase::FieldDefinition;

// The stored form of a value put into the field: GDB_E_TYPE_MISMATCH (reported)
// when the field's type cannot hold it; VT_EMPTY and VT_NULL give VT_NULL.
HRESULT StoredForm(const FieldDefinition& field, const VARIANT& value, Variant* stored);
// The type in which the field keeps numbers, which a value of that type is
// stored as: VT_EMPTY for a field of text, shapes, bytes or GUIDs.
VARTYPE NumberForm(const FieldDefinition& field);
// Puts the stored form of a value at `index` of `stored`, which stays as it
// was when the value is refused (as StoredForm refuses it).
HRESULT PutStoredForm(const FieldDefinition& field, const VARIANT& value, RecordValues* stored,
                      size_t index);
// The field's default value in its stored form (VT_NULL without one).
HRESULT DefaultStoredForm(const FieldDefinition& field, Variant* stored);
// The bytes of a stored blob (VT_ARRAY | VT_UI1), valid while the value is.
std::pair<const BYTE*, ULONG> StoredBytes(const VARIANT& stored);
// The value handed out for the stored value at `index`; `value` holds nothing
// on entry.
HRESULT PublicForm(const FieldDefinition& field, const RecordValues& stored, size_t index,
                   VARIANT* value);
// The bytes of a geometry's stream form.
HRESULT ShapeBytes(IUnknown* shape, std::vector<BYTE>* bytes);
// A stored value as the result of an SQL function or column.
void SqlResult(sqlite3_context* context, const VARIANT& stored);

}  // namespace inmemory
