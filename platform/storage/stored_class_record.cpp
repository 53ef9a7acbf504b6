/*
 * Carries out reads, edits and deletion of a class row that a template and an element class have
 * in common, with the differences taken from kind_. Nothing of the row is kept between calls: Row
 * checks deleted_ and fetches it by ID, UpdateRow passes it to a callback and stores it only if
 * the callback succeeds. The two host tables are different: Table caches them in tables_ until
 * ForgetTables. Delete ends the object's use by setting deleted_, which CheckLive turns into an
 * error for the methods that call it.
 */
#include "storage/stored_class_record.h"

#include "com/text.h"
#include "framework/bstring.h"
#include "interfaces/table_layouts.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_values.h"
#include "storage/table_names.h"
#include "storage/table_rows.h"
#include "storage/transaction.h"

namespace storage {

using com::Guarded;

namespace {

// The columns both kinds of class rows keep in the same place.
namespace cols = orvo::diagram_class_row;
// GetName, Rename and the parent methods use these columns for both kinds, so a layout that moved
// one of them in a single table would make them touch the wrong column.
static_assert(cols::kName == orvo::element_class_row::kName &&
              cols::kParentId == orvo::element_class_row::kParentId);

}  // namespace

StoredClassRecord::StoredClassRecord(const StoredClassKind& kind, ComPtr<StoredDataset> dataset,
                                     LONG id, std::u16string creationName)
    : kind_(kind), dataset_(std::move(dataset)), id_(id), creationName_(std::move(creationName)) {}

HRESULT StoredClassRecord::CheckLive() const {
  if (!deleted_) return S_OK;
  return ReportError(SCHSTG_E_DELETED, kind_.deletedMessage);
}

HRESULT StoredClassRecord::Table(size_t which, ComPtr<ITable>* table) {
  HRESULT hr = CheckLive();
  // A reference to the cached slot, so that opening the table below fills the cache directly. On
  // failure the caller's pointer is left as it was.
  ComPtr<ITable>& held = tables_[which];
  if (SUCCEEDED(hr) && !held) {
    hr = OpenNamedTable(dataset_->Workspace()->Tables(),
                        dataset_->TableName(kind_.tablePrefixes[which]) + creationName_, &held);
  }
  if (SUCCEEDED(hr)) *table = held;
  return hr;
}

void StoredClassRecord::ForgetTables() {
  for (ComPtr<ITable>& table : tables_)
    table.Reset();
}

HRESULT StoredClassRecord::Row(ComPtr<IRow>* row) {
  HRESULT hr = CheckLive();
  ComPtr<ITable> rows;
  if (SUCCEEDED(hr)) hr = dataset_->OpenSystemTable(kind_.rows, &rows);
  // A row that has gone from the table by another way is reported with the same code as a deletion
  // through this object.
  if (SUCCEEDED(hr)) hr = GetRowById(rows.Get(), id_, SCHSTG_E_DELETED, row);
  return hr;
}

HRESULT StoredClassRecord::PutBlobObject(const OLECHAR* key, IUnknown* object) {
  return UpdateBlobs([&](IPropertySet* blobs) { return WriteObjectProperty(blobs, key, object); });
}

HRESULT StoredClassRecord::PutClsidAndBlob(LONG column, IUID* clsid, const OLECHAR* key,
                                           IPropertySet* properties) {
  // Both values are set on the row before its single store; if the second write fails, the new
  // class identifier is not stored either.
  return UpdateRow([&](IRow* row) {
    HRESULT hr = WriteUid(row, column, clsid);
    if (SUCCEEDED(hr)) {
      hr = ChangeBlobs(row, kind_.blobsColumn, [&](IPropertySet* blobs) {
        return WriteObjectProperty(blobs, key, properties);
      });
    }
    return hr;
  });
}

HRESULT StoredClassRecord::GetName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  ComPtr<IRow> row;
  const HRESULT hr = Row(&row);
  return FAILED(hr) ? hr : ReadTextOut(row.Get(), cols::kName, name);
}

HRESULT StoredClassRecord::GetWorkspace(IWorkspace** workspace) {
  if (!workspace) return E_POINTER;
  *workspace = nullptr;
  const HRESULT hr = CheckLive();
  return SUCCEEDED(hr) ? dataset_->get_Workspace(workspace) : hr;
}

HRESULT StoredClassRecord::Rename(BSTR name) {
  const std::u16string_view text = com::View(name);
  HRESULT hr = CheckLive();
  if (SUCCEEDED(hr)) hr = CheckClassName(text);
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    // Passing id_ leaves the class's own row out of the check, so changing "Roads" to "ROADS" is
    // allowed. The false leaves creation names out of the comparison.
    HRESULT hr = dataset_->CheckNameFree(kind_.rows, text, id_, false);
    if (SUCCEEDED(hr)) {
      hr = UpdateRow([&](IRow* row) { return WriteText(row, cols::kName, text); });
    }
    return hr;
  });
}

HRESULT StoredClassRecord::Delete() {
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  hr = Guarded([&] {
    StorageWorkspace* workspace = dataset_->Workspace();
    Transaction transaction(workspace->Sql());
    ComPtr<IRow> row;
    HRESULT hr = transaction.Begin();
    // The row is fetched before the tables are dropped, so a missing row ends the deletion while
    // both tables still exist.
    if (SUCCEEDED(hr)) hr = Row(&row);
    // The names are built from creationName_, not the current name, and so still match after a
    // rename. Once a step has failed, the remaining passes do nothing.
    for (const OLECHAR* prefix : kind_.tablePrefixes) {
      if (SUCCEEDED(hr))
        hr = DropNamedTable(workspace->Tables(), dataset_->TableName(prefix) + creationName_);
    }
    if (SUCCEEDED(hr)) hr = DeleteClassEntries(*dataset_, kind_.entryColumn, id_);
    if (SUCCEEDED(hr)) hr = row->Delete();
    if (SUCCEEDED(hr)) hr = transaction.Commit();
    return hr;
  });
  if (FAILED(hr)) return hr;
  // Set only after the commit, so that a failed deletion leaves the object usable.
  deleted_ = true;
  ForgetTables();
  return S_OK;
}

HRESULT StoredClassRecord::CanChange(VARIANT_BOOL* can) const {
  if (!can) return E_POINTER;
  *can = deleted_ ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}

HRESULT StoredClassRecord::PutQuery(LONG dataSourceId, IPropertySet* query) {
  return UpdateRow([&](IRow* row) {
    HRESULT hr = WriteStoredId(row, kind_.dataSourceColumn, dataSourceId);
    if (SUCCEEDED(hr)) {
      hr = ChangeBlobs(row, kind_.blobsColumn, [&](IPropertySet* blobs) {
        return WriteObjectProperty(blobs, orvo::kBlobQueryKey, query);
      });
    }
    return hr;
  });
}

HRESULT StoredClassRecord::ParentId(LONG* id) {
  *id = 0;
  ComPtr<IRow> row;
  HRESULT hr = Row(&row);
  // The ID was set to 0 beforehand, so a failure to get the row leaves 0 with the caller. The
  // pointer must not be null.
  if (SUCCEEDED(hr)) hr = ReadLong(row.Get(), cols::kParentId, id);
  return hr;
}

HRESULT StoredClassRecord::PutParentId(LONG id) {
  return UpdateRow([&](IRow* row) { return WriteLong(row, cols::kParentId, id); });
}

}  // namespace storage
