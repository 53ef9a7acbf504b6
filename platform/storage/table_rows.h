// Walking and changing the rows of a host table.
#pragma once

#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "framework/variant.h"
#include "host/geodatabase/sql_interfaces.h"
#include "host/geodatabase/table_interfaces.h"

namespace storage {

// Calls `visit(IRow*)` for every row the filter selects (null: all), in the
// table's order, until a call answers anything but S_OK; that answer, or the
// cursor's failure, is the result. Rows are not recycled, so a visit may keep one.
template <class Visit>
HRESULT ForEachRow(ITable* table, IQueryFilter* filter, Visit&& visit) {
  if (!table) return E_POINTER;
  ComPtr<ICursor> cursor;
  HRESULT hr = table->Search(filter, VARIANT_FALSE, cursor.Put());
  if (FAILED(hr)) return hr;
  if (!cursor) return E_FAIL;
  for (;;) {
    ComPtr<IRow> row;
    hr = cursor->NextRow(row.Put());
    if (FAILED(hr)) return hr;
    if (hr != S_OK || !row) return S_OK;
    hr = visit(row.Get());
    if (hr != S_OK) return hr;
  }
}

// A new query filter with that where clause.
HRESULT MakeFilter(std::u16string_view whereClause, ComPtr<IQueryFilter>* filter);

// The row of that object ID; `missing` (with a description) when there is none.
HRESULT GetRowById(ITable* table, LONG id, HRESULT missing, ComPtr<IRow>* row);

}  // namespace storage

namespace storage {

// The row of that object ID, or S_FALSE and null when there is none (the
// thread's error object then stays as it was).
HRESULT FindRowById(ITable* table, LONG id, ComPtr<IRow>* row);

// Runs a SELECT whose "?" take `parameters` in order, and gives its first
// column, row by row, as IDs; a value that is not an integer is damage
// (SCHSTG_E_CORRUPT).
HRESULT SelectIds(IWorkspaceSql* sql, std::u16string_view statement,
                  const std::vector<Variant>& parameters, std::vector<LONG>* ids);

}  // namespace storage
