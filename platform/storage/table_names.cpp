/*
 * Forms table names from a numbered template, and probes, opens and drops tables by name through
 * the host workspace. Existence is found out by trying to open the table; DropNamedTable makes
 * that probe first, so a missing table ends it with S_FALSE.
 */
#include "storage/table_names.h"

#include "com/guarded.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "storage/report.h"

namespace storage {

std::u16string FormatTableName(std::u16string_view nameTemplate, LONG number) {
  std::u16string name(nameTemplate);
  // With the number 7, "T%d_%d" becomes "T7_%d"; a template without "%d" comes back unchanged.
  const size_t at = name.find(u"%d");
  if (at != std::u16string::npos) {
    name.replace(at, 2, com::Utf8ToUtf16(std::to_string(number)));
  }
  return name;
}

HRESULT TableExists(IFeatureWorkspace* workspace, std::u16string_view name) {
  if (!workspace) return E_POINTER;
  return com::Guarded([&] {
    KeptErrorInfo kept;
    BString text(name);
    ComPtr<ITable> table;
    const HRESULT hr = workspace->OpenTable(text.Get(), table.Put());
    if (SUCCEEDED(hr) && table) return S_OK;
    if (hr == GDB_E_TABLE_NOT_FOUND || SUCCEEDED(hr)) return S_FALSE;
    // Any other failure is real, so the host's description must reach the caller instead of the
    // error object kept from before the probe.
    kept.Dismiss();
    return hr;
  });
}

}  // namespace storage

namespace storage {

HRESULT OpenNamedTable(IFeatureWorkspace* workspace, std::u16string_view name,
                       ComPtr<ITable>* table) {
  if (!workspace || !table) return E_POINTER;
  return com::Guarded([&] {
    BString text(name);
    HRESULT hr = workspace->OpenTable(text.Get(), table->Put());
    if (SUCCEEDED(hr) && !*table) hr = E_FAIL;
    return hr;
  });
}

HRESULT DropNamedTable(IFeatureWorkspace* workspace, std::u16string_view name) {
  HRESULT hr = TableExists(workspace, name);
  if (hr != S_OK) return hr;
  ComPtr<ITable> table;
  hr = OpenNamedTable(workspace, name, &table);
  if (FAILED(hr)) return hr;
  ComPtr<IDataset> dataset = table.As<IDataset>();
  return dataset ? dataset->Delete() : E_NOINTERFACE;
}

}  // namespace storage
