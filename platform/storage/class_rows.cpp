/*
 * Keeps the table rows that pair templates with element classes, and holds small checks and
 * writers shared by other row code. FindClassEntries scans the whole entry table and gathers row
 * IDs; adding, removing and bulk deletion all start from its result. Deletion then works from the
 * gathered IDs in DeleteRows, so no row is deleted while the scan is running. The value -2 stands
 * for no ID, and in a search it matches anything.
 */
#include "storage/class_rows.h"

#include <vector>

#include "com/guarded.h"
#include "com/guid.h"
#include "host/geodatabase/uid.h"
#include "interfaces/table_layouts.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_dataset.h"
#include "storage/stored_element_class.h"
#include "storage/table_rows.h"

namespace storage {

using com::Guarded;
namespace entry = orvo::class_entry_row;

namespace {

constexpr size_t kMaxClassNameLength = 255;

// A lookup that ends in a success code other than S_OK deletes nothing and the loop goes on. A
// failure, also one from opening the table, makes the remaining passes do nothing.
HRESULT DeleteRows(StoredDataset& dataset, const std::vector<LONG>& ids) {
  ComPtr<ITable> table;
  HRESULT hr = dataset.OpenSystemTable(SystemTable::kClassEntries, &table);
  for (LONG id : ids) {
    ComPtr<IRow> row;
    if (SUCCEEDED(hr)) hr = FindRowById(table.Get(), id, &row);
    if (hr == S_OK) hr = row->Delete();
  }
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

HRESULT FindClassEntries(StoredDataset& dataset, LONG diagramClassId, LONG elementClassId,
                         std::vector<LONG>* ids) {
  ComPtr<ITable> table;
  HRESULT hr = dataset.OpenSystemTable(SystemTable::kClassEntries, &table);
  if (FAILED(hr)) return hr;
  return ForEachRow(table.Get(), nullptr, [&](IRow* row) {
    LONG id = -2;
    LONG diagramClass = -2;
    LONG elementClass = -2;
    HRESULT read = row->get_OID(&id);
    if (SUCCEEDED(read)) read = ReadLong(row, entry::kDiagramClassId, &diagramClass);
    if (SUCCEEDED(read)) read = ReadLong(row, entry::kElementClassId, &elementClass);
    if (FAILED(read)) return read;
    // With entries (7, 1), (7, 2) and (8, 1), searching for 7 and -2 takes the first two. Matches
    // are appended to ids, which is not cleared first.
    if ((diagramClassId == -2 || diagramClass == diagramClassId) &&
        (elementClassId == -2 || elementClass == elementClassId)) {
      ids->push_back(id);
    }
    return S_OK;
  });
}

HRESULT CheckClassName(std::u16string_view name) {
  if (!name.empty() && name.size() <= kMaxClassNameLength) return S_OK;
  return ReportError(E_INVALIDARG, u"A stored name has 1 to 255 characters");
}

HRESULT WriteStoredId(IRowBuffer* row, LONG column, LONG id) {
  return id == -2 ? WriteNull(row, column) : WriteLong(row, column, id);
}

HRESULT WriteRuleClsid(IRowBuffer* row, IUID* clsid) {
  if (clsid) return WriteUid(row, orvo::builder_rule_row::kClsid, clsid);
  ComPtr<IUID> none;
  HRESULT hr = host::geodatabase::MakeUid(GUID_NULL, &none);
  if (SUCCEEDED(hr)) hr = WriteUid(row, orvo::builder_rule_row::kClsid, none.Get());
  return hr;
}

HRESULT OwnElementClassId(StoredDataset& dataset, IStoredElementClass* elementClass, LONG* id) {
  *id = -2;
  if (!elementClass) return E_INVALIDARG;
  HRESULT hr = elementClass->get_ID(id);
  ComPtr<StoredElementClass> own;
  if (SUCCEEDED(hr)) hr = dataset.ElementClass(*id, &own);
  if (FAILED(hr)) return hr;
  // The number alone does not prove ownership, since another dataset can use the same ID, so the
  // object itself must be the one this dataset keeps under it. *id is already set when this check
  // fails; callers must go by the result.
  if (!own || !IsSameObject(own->Inner(), elementClass)) {
    return ReportError(E_INVALIDARG, u"The element class is not one of the dataset's");
  }
  return S_OK;
}

HRESULT AddClassEntry(StoredDataset& dataset, LONG diagramClassId, LONG elementClassId) {
  return Guarded([&] {
    std::vector<LONG> existing;
    HRESULT hr = FindClassEntries(dataset, diagramClassId, elementClassId, &existing);
    // An existing pair is left as it is, so repeating the call adds no second row.
    if (FAILED(hr) || !existing.empty()) return FAILED(hr) ? hr : S_FALSE;
    ComPtr<ITable> table;
    ComPtr<IRow> row;
    hr = dataset.OpenSystemTable(SystemTable::kClassEntries, &table);
    if (SUCCEEDED(hr)) hr = table->CreateRow(row.Put());
    if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), entry::kDiagramClassId, diagramClassId);
    if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), entry::kElementClassId, elementClassId);
    if (SUCCEEDED(hr)) hr = row->Store();
    return hr;
  });
}

HRESULT RemoveClassEntry(StoredDataset& dataset, LONG diagramClassId, LONG elementClassId) {
  return Guarded([&] {
    std::vector<LONG> ids;
    HRESULT hr = FindClassEntries(dataset, diagramClassId, elementClassId, &ids);
    if (FAILED(hr) || ids.empty()) return FAILED(hr) ? hr : S_FALSE;
    return DeleteRows(dataset, ids);
  });
}

HRESULT DeleteClassEntries(StoredDataset& dataset, LONG column, LONG id) {
  return Guarded([&] {
    std::vector<LONG> ids;
    const bool byTemplate = column == entry::kDiagramClassId;
    // Any column other than kDiagramClassId counts as the element class side. id must be a real
    // ID, because -2 on both sides selects every entry.
    HRESULT hr = FindClassEntries(dataset, byTemplate ? id : -2, byTemplate ? -2 : id, &ids);
    if (FAILED(hr)) return hr;
    return DeleteRows(dataset, ids);
  });
}

}  // namespace storage
