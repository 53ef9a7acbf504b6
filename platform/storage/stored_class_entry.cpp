/*
 * Resolves one class entry row to the diagram table and element class it refers to. Each getter
 * reads an ID from the row through ReadColumn, then asks the dataset for the object with that ID;
 * neither row nor object is cached here.
 */
#include "storage/stored_class_entry.h"

#include "interfaces/table_layouts.h"
#include "storage/ids.h"
#include "storage/stored_dataset.h"
#include "storage/stored_diagram_table.h"
#include "storage/stored_element_class.h"
#include "storage/stored_values.h"
#include "storage/table_rows.h"

namespace storage {

namespace cols = orvo::class_entry_row;

StoredClassEntry::StoredClassEntry(ComPtr<StoredDataset> dataset, LONG id)
    : dataset_(std::move(dataset)), id_(id) {}

StoredClassEntry::~StoredClassEntry() {
  // dataset_ is still held here, as members are released after the destructor's body.
  dataset_->Forget(this, id_);
}

HRESULT StoredClassEntry::ReadColumn(LONG column, LONG* value) {
  ComPtr<ITable> table;
  ComPtr<IRow> row;
  HRESULT hr = dataset_->OpenSystemTable(SystemTable::kClassEntries, &table);
  if (SUCCEEDED(hr)) hr = GetRowById(table.Get(), id_, SCHSTG_E_DELETED, &row);
  if (SUCCEEDED(hr)) hr = ReadLong(row.Get(), column, value);
  // Other success codes become S_OK, so the getters' later S_OK tests see only the dataset's own
  // answer.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT StoredClassEntry::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

HRESULT StoredClassEntry::get_StoredDiagramTable(IStoredDiagramTable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  LONG id = -2;
  HRESULT hr = ReadColumn(cols::kDiagramClassId, &id);
  ComPtr<StoredDiagramTable> object;
  if (SUCCEEDED(hr)) hr = dataset_->DiagramTable(id, &object);
  // Stops on S_FALSE too, passing it on with a null table.
  if (hr != S_OK) return hr;
  *table = object.Detach();
  return S_OK;
}

HRESULT StoredClassEntry::get_StoredElementClass(IStoredElementClass** elementClass) {
  if (!elementClass) return E_POINTER;
  *elementClass = nullptr;
  LONG id = -2;
  HRESULT hr = ReadColumn(cols::kElementClassId, &id);
  ComPtr<StoredElementClass> object;
  if (SUCCEEDED(hr)) hr = dataset_->ElementClass(id, &object);
  // As above, any answer but S_OK leaves the result null.
  if (hr != S_OK) return hr;
  *elementClass = object.Detach();
  return S_OK;
}

}  // namespace storage
