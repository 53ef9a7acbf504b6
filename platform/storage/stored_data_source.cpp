/*
 * Reads and writes the name, class identifier and connection of one data source directly in its
 * row, found again by ID on each call. Getters clear their result first and fill it only on
 * success, while setters change the fetched row and then store it. Row is the common gate: after
 * Delete has set deleted_, it refuses the access that the other methods need.
 */
#include "storage/stored_data_source.h"

#include "com/bstr.h"
#include "com/guarded.h"
#include "com/text.h"
#include "interfaces/table_layouts.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_dataset.h"
#include "storage/stored_values.h"
#include "storage/table_rows.h"

namespace storage {

using com::Guarded;
namespace cols = orvo::data_source_row;

StoredDataSource::StoredDataSource(ComPtr<StoredDataset> dataset, LONG id)
    : dataset_(std::move(dataset)), id_(id) {}

StoredDataSource::~StoredDataSource() {
  // After Delete the entry is already gone and this second call finds nothing to remove. Passing
  // this as well as the ID keeps it from removing another object cached under the same ID.
  dataset_->Forget(this, id_);
}

HRESULT StoredDataSource::Row(ComPtr<IRow>* row) {
  if (deleted_) return ReportError(SCHSTG_E_DELETED, u"The stored data source was deleted");
  ComPtr<ITable> table;
  const HRESULT hr = dataset_->OpenSystemTable(SystemTable::kDataSources, &table);
  if (FAILED(hr)) return hr;
  return GetRowById(table.Get(), id_, SCHSTG_E_DELETED, row);
}

// Answers from memory without calling Row, so the ID can still be read after deletion.
HRESULT StoredDataSource::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

HRESULT StoredDataSource::get_Name(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  ComPtr<IRow> row;
  BString text;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = ReadText(row.Get(), cols::kName, &text);
  return FAILED(hr) ? hr : text.CopyTo(name);
}

HRESULT StoredDataSource::put_Name(BSTR name) {
  const std::u16string_view text = com::View(name);
  if (text.empty()) return ReportError(E_INVALIDARG, u"A data source needs a name");
  return Guarded([&] {
    ComPtr<IRow> row;
    HRESULT hr = Row(&row);
    // The object's own row is skipped, so writing the present name again succeeds. Data-source
    // names are compared exactly: "Roads" and "roads" may exist side by side.
    if (SUCCEEDED(hr)) hr = dataset_->CheckNameFree(SystemTable::kDataSources, text, id_, false);
    if (SUCCEEDED(hr)) hr = WriteText(row.Get(), cols::kName, text);
    if (SUCCEEDED(hr)) hr = row->Store();
    return hr;
  });
}

HRESULT StoredDataSource::get_CLSID(IUID** clsid) {
  if (!clsid) return E_POINTER;
  *clsid = nullptr;
  ComPtr<IRow> row;
  ComPtr<IUID> uid;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = ReadUid(row.Get(), cols::kClsid, &uid);
  if (FAILED(hr)) return hr;
  *clsid = uid.Detach();
  return S_OK;
}

HRESULT StoredDataSource::get_Connection(IMemoryBlobStream** connection) {
  if (!connection) return E_POINTER;
  *connection = nullptr;
  ComPtr<IRow> row;
  ComPtr<IMemoryBlobStream> blob;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = ReadBlob(row.Get(), cols::kConnection, &blob);
  // Only failures return early. Another success code also ends as S_OK, with whatever ReadBlob
  // left in blob, so callers should check the pointer.
  if (FAILED(hr)) return hr;
  *connection = blob.Detach();
  return S_OK;
}

HRESULT StoredDataSource::PutConnection(IUID* clsid, IMemoryBlobStream* connection) {
  if (!clsid || !connection) {
    return ReportError(E_INVALIDARG, u"A data source needs a class identifier and a connection");
  }
  ComPtr<IRow> row;
  HRESULT hr = Row(&row);
  // Identifier and connection reach the table in one store, so a failure while writing the second
  // does not leave a new identifier beside an old connection.
  if (SUCCEEDED(hr)) hr = WriteUid(row.Get(), cols::kClsid, clsid);
  if (SUCCEEDED(hr)) hr = WriteObject(row.Get(), cols::kConnection, connection);
  if (SUCCEEDED(hr)) hr = row->Store();
  return hr;
}

HRESULT StoredDataSource::Delete() {
  ComPtr<IRow> row;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = row->Delete();
  if (FAILED(hr)) return hr;
  // Set only once the row is really deleted; after a failure the object stays usable and cached.
  deleted_ = true;
  // Whoever still holds this object keeps it, deleted; lookups no longer give it.
  dataset_->Forget(this, id_);
  return S_OK;
}

}  // namespace storage
