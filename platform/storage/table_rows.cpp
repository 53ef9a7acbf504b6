#include "storage/table_rows.h"

#include <string>

#include "com/guarded.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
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
    kept.Dismiss();
    return hr;
  }
  return S_FALSE;
}

}  // namespace storage
