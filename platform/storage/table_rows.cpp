/*
 * Looks up rows of host tables by object ID, makes query filters and collects IDs through SQL. The
 * two lookups differ in what a missing row means: GetRowById reports the error its caller chose,
 * while FindRowById answers S_FALSE quietly. SelectIds packs its parameters into a variant array
 * and unpacks a result that is an array of rows, each row being an array of values.
 */
#include "storage/table_rows.h"

#include <string>

#include "com/guarded.h"
#include "com/safearray.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "storage/ids.h"
#include "storage/report.h"

namespace storage {

HRESULT MakeFilter(std::u16string_view whereClause, ComPtr<IQueryFilter>* filter) {
  if (!filter) return E_POINTER;
  return com::Guarded([&] {
    HRESULT hr = QvCreateInstance(CLSID_QueryFilter, filter, CLSCTX_INPROC_SERVER);
    if (FAILED(hr)) return hr;
    BString text(whereClause);
    return (*filter)->put_WhereClause(text.Get());
  });
}

HRESULT GetRowById(ITable* table, LONG id, HRESULT missing, ComPtr<IRow>* row) {
  if (!table || !row) return E_POINTER;
  row->Reset();
  const HRESULT hr = table->GetRow(id, row->Put());
  if (SUCCEEDED(hr) && *row) return S_OK;
  // Other failures keep the host's code. A row that was not found and a success without a row both
  // end in `missing`.
  if (FAILED(hr) && hr != GDB_E_ROW_NOT_FOUND) return hr;
  row->Reset();
  return com::Guarded([&] {
    return ReportError(
        missing, u"The stored row " + com::Utf8ToUtf16(std::to_string(id)) + u" no longer exists");
  });
}

}  // namespace storage

namespace storage {

HRESULT FindRowById(ITable* table, LONG id, ComPtr<IRow>* row) {
  if (!table || !row) return E_POINTER;
  row->Reset();
  KeptErrorInfo kept;
  const HRESULT hr = table->GetRow(id, row->Put());
  if (SUCCEEDED(hr) && *row) return S_OK;
  row->Reset();
  if (FAILED(hr) && hr != GDB_E_ROW_NOT_FOUND) {
    // A real failure must leave the host's error object in place; for a missing row the earlier
    // one comes back.
    kept.Dismiss();
    return hr;
  }
  return S_FALSE;
}

}  // namespace storage

namespace storage {

namespace {

// The element at `index` of a one-dimensional VT_VARIANT array.
HRESULT ElementAt(SAFEARRAY* array, LONG index, Variant* value) {
  return SafeArrayGetElement(array, &index, value->Put());
}

HRESULT ElementCount(SAFEARRAY* array, LONG* count) {
  LONG lower = 0;
  LONG upper = -1;
  // Both bounds are inclusive: 0 and 2 give three elements, 0 and -1 give none.
  HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
  if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
  *count = SUCCEEDED(hr) ? upper - lower + 1 : 0;
  return hr;
}

}  // namespace

HRESULT SelectIds(IWorkspaceSql* sql, std::u16string_view statement,
                  const std::vector<Variant>& parameters, std::vector<LONG>* ids) {
  if (!sql || !ids) return E_POINTER;
  ids->clear();
  return com::Guarded([&] {
    Variant bound;
    bound.GetAddress()->parray =
        SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(parameters.size()));
    if (!bound.Get().parray) return E_OUTOFMEMORY;
    // The type is set once the array exists. Set earlier, a failed creation would leave a variant
    // that claims an array it does not have.
    bound.GetAddress()->vt = VT_ARRAY | VT_VARIANT;
    HRESULT hr = S_OK;
    for (size_t i = 0; SUCCEEDED(hr) && i < parameters.size(); ++i) {
      LONG at = static_cast<LONG>(i);
      Variant value(parameters[i]);
      // SafeArrayPutElement stores a copy, so `value` may go at the end of each turn.
      hr = SafeArrayPutElement(bound.Get().parray, &at, value.GetAddress());
    }
    BString text(statement);
    Variant names;
    Variant rows;
    if (SUCCEEDED(hr)) hr = sql->SelectRows(text.Get(), bound.Get(), names.Put(), rows.Put());
    if (FAILED(hr)) return hr;
    if (rows.Type() != (VT_ARRAY | VT_VARIANT)) return E_FAIL;
    LONG count = 0;
    hr = ElementCount(rows.Get().parray, &count);
    for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
      Variant row;
      Variant first;
      hr = ElementAt(rows.Get().parray, i, &row);
      if (SUCCEEDED(hr) && row.Type() != (VT_ARRAY | VT_VARIANT)) hr = E_FAIL;
      if (SUCCEEDED(hr)) hr = ElementAt(row.Get().parray, 0, &first);
      // The value is converted and not just tested, so an ID given in another integer type is
      // taken as well: 42 as VT_I8 is read as 42.
      if (SUCCEEDED(hr) && FAILED(first.ChangeType(VT_I4))) {
        return ReportError(SCHSTG_E_CORRUPT, u"A stored ID is not an integer");
      }
      // A failure at a later row leaves the IDs gathered so far in `ids`, so callers must check
      // the result before using them.
      if (SUCCEEDED(hr)) ids->push_back(first.Get().lVal);
    }
    return hr;
  });
}

}  // namespace storage
