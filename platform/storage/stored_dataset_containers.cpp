// The containers of the stored dataset: all objects, one by ID, one by name.
#include "com/guarded.h"
#include "com/text.h"
#include "interfaces/table_layouts.h"
#include "storage/class_rows.h"
#include "storage/stored_class_entry.h"
#include "storage/stored_data_source.h"
#include "storage/stored_dataset.h"
#include "storage/stored_diagram_table.h"
#include "storage/stored_element_class.h"
#include "storage/stored_enumerator.h"
#include "storage/stored_values.h"
#include "storage/table_rows.h"

namespace storage {

using com::Guarded;

namespace {

// Hands out `object` as the interface I: S_FALSE and null when there is none.
template <class I, class T>
HRESULT HandOut(HRESULT hr, const ComPtr<T>& object, I** out) {
  // Neither early exit touches *out. The callers have already set it to null, and the null this
  // function promises rests on that.
  if (FAILED(hr)) return hr;
  // A finder can succeed and still have no object for the ID, so success alone is not enough to
  // dereference it.
  if (!object) return S_FALSE;
  *out = object.Get();
  (*out)->AddRef();
  return S_OK;
}

// The ID of a stored template (or element class) of the dataset, or -2 for
// any other object.
template <class I, class T>
LONG OwnIdOf(StoredDataset& dataset, IUnknown* object,
             HRESULT (StoredDataset::*find)(LONG, ComPtr<T>*)) {
  // The ID alone proves nothing, because an object of another dataset can carry the same number.
  // So the object is asked for its ID, this dataset looks that ID up, and the two are compared by
  // identity. An element class of another dataset with ID 3 is compared with class 3 of this one,
  // fails the comparison and yields -2.
  ComPtr<I> stored;
  LONG id = -2;
  // A null object also ends in -2, so a caller for whom null means "no filter" has to test the
  // pointer itself, as GetStoredClassEntries does.
  if (!object || FAILED(object->QueryInterface(I::iid, stored.PutVoid())) ||
      FAILED(stored->get_ID(&id))) {
    return -2;
  }
  ComPtr<T> own;
  // Comparing with S_OK instead of testing FAILED also stops at S_FALSE, before `own` is
  // dereferenced.
  if ((dataset.*find)(id, &own) != S_OK || !IsSameObject(own->Inner(), object)) return -2;
  return id;
}

// Every object of one table, made by `make(id, &object)`.
template <class IEnum, class T, class Make>
HRESULT ListObjects(StoredDataset* dataset, SystemTable which, IEnum** out, Make&& make) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return Guarded([&] {
    // The IDs are listed first and the objects made afterwards, so the enumerator is built from a
    // finished list.
    std::vector<LONG> ids;
    HRESULT hr = dataset->ListRowIds(which, &ids);
    std::vector<ComPtr<typename IEnum::item_interface>> items;
    for (LONG id : ids) {
      // This also catches a failure of ListRowIds. One object that cannot be made ends the loop
      // and fails the whole call, so a partial list is not handed out.
      if (FAILED(hr)) break;
      ComPtr<T> object;
      hr = make(id, &object);
      // S_FALSE leaves the ID out of the list without ending the loop, since FAILED does not count
      // it as an error.
      if (hr == S_OK) items.emplace_back(object);
    }
    if (FAILED(hr)) return hr;
    return MakeStoredEnumerator(std::move(items), out);
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// IStoredDataSourceContainer

HRESULT StoredDataset::get_StoredDataSources(IEnumStoredDataSource** dataSources) {
  return ListObjects<IEnumStoredDataSource, StoredDataSource>(
      this, SystemTable::kDataSources, dataSources,
      [&](LONG id, ComPtr<StoredDataSource>* object) { return DataSource(id, object); });
}

HRESULT StoredDataset::GetStoredDataSource(LONG id, IStoredDataSource** dataSource) {
  if (!dataSource) return E_POINTER;
  *dataSource = nullptr;
  ComPtr<StoredDataSource> object;
  const HRESULT hr = DataSource(id, &object);
  return HandOut(hr, object, dataSource);
}

HRESULT StoredDataset::GetStoredDataSourceByName(BSTR name, IStoredDataSource** dataSource) {
  if (!dataSource) return E_POINTER;
  *dataSource = nullptr;
  LONG id = -2;
  HRESULT hr = FindRowByName(SystemTable::kDataSources, com::View(name), false, &id);
  // S_FALSE goes back to the caller as well, with *dataSource still null, so `id` is used only
  // after a row was found.
  if (hr != S_OK) return hr;
  return GetStoredDataSource(id, dataSource);
}

// ---------------------------------------------------------------------------
// ISchematicDBDiagramClassContainer

HRESULT StoredDataset::get_StoredDiagramTables(IEnumStoredDiagramTable** tables) {
  return ListObjects<IEnumStoredDiagramTable, StoredDiagramTable>(
      this, SystemTable::kDiagramClasses, tables,
      [&](LONG id, ComPtr<StoredDiagramTable>* object) { return DiagramTable(id, object); });
}

HRESULT StoredDataset::GetStoredDiagramTable(LONG id, IStoredDiagramTable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  ComPtr<StoredDiagramTable> object;
  const HRESULT hr = DiagramTable(id, &object);
  return HandOut(hr, object, table);
}

HRESULT StoredDataset::GetStoredDiagramTableByName(BSTR name, IStoredDiagramTable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  LONG id = -2;
  HRESULT hr = FindRowByName(SystemTable::kDiagramClasses, com::View(name), true, &id);
  if (hr != S_OK) return hr;
  return GetStoredDiagramTable(id, table);
}

// ---------------------------------------------------------------------------
// ISchematicDBElementClassContainer

HRESULT StoredDataset::get_StoredElementClasses(IEnumStoredElementClass** classes) {
  return ListObjects<IEnumStoredElementClass, StoredElementClass>(
      this, SystemTable::kElementClasses, classes,
      [&](LONG id, ComPtr<StoredElementClass>* object) { return ElementClass(id, object); });
}

HRESULT StoredDataset::GetStoredElementClass(LONG id, IStoredElementClass** storedClass) {
  if (!storedClass) return E_POINTER;
  *storedClass = nullptr;
  ComPtr<StoredElementClass> object;
  const HRESULT hr = ElementClass(id, &object);
  return HandOut(hr, object, storedClass);
}

HRESULT StoredDataset::GetStoredElementClassByName(BSTR name, IStoredElementClass** storedClass) {
  if (!storedClass) return E_POINTER;
  *storedClass = nullptr;
  LONG id = -2;
  HRESULT hr = FindRowByName(SystemTable::kElementClasses, com::View(name), true, &id);
  if (hr != S_OK) return hr;
  return GetStoredElementClass(id, storedClass);
}

// ---------------------------------------------------------------------------
// ISchematicDBDiagramClassEntryContainer

HRESULT StoredDataset::GetStoredClassEntries(IUnknown* table, IUnknown* elementClass,
                                             IEnumStoredClassEntry** entries) {
  // Either argument may be null, which means no restriction on that side. With a null table and an
  // element class of ID 5, FindClassEntries receives -2 and 5.
  if (!entries) return E_POINTER;
  *entries = nullptr;
  // A filter that is no stored object of the dataset selects nothing.
  const LONG tableId = OwnIdOf<IStoredDiagramTable>(*this, table, &StoredDataset::DiagramTable);
  const LONG classId =
      OwnIdOf<IStoredElementClass>(*this, elementClass, &StoredDataset::ElementClass);
  // The pointer is tested along with the ID because -2 stands both for a null argument and for an
  // object that is not the dataset's own. Without that test a null filter would select nothing.
  if ((table && tableId == -2) || (elementClass && classId == -2)) {
    return MakeStoredEnumerator<IEnumStoredClassEntry>({}, entries);
  }
  return Guarded([&] {
    std::vector<LONG> ids;
    HRESULT hr = FindClassEntries(*this, tableId, classId, &ids);
    std::vector<ComPtr<IStoredClassEntry>> items;
    for (LONG id : ids) {
      if (FAILED(hr)) break;
      ComPtr<StoredClassEntry> entry;
      hr = ClassEntry(id, &entry);
      if (hr == S_OK) items.emplace_back(entry);
    }
    if (FAILED(hr)) return hr;
    return MakeStoredEnumerator(std::move(items), entries);
  });
}

HRESULT StoredDataset::GetStoredClassEntry(LONG id, IStoredClassEntry** entry) {
  if (!entry) return E_POINTER;
  *entry = nullptr;
  ComPtr<StoredClassEntry> object;
  const HRESULT hr = ClassEntry(id, &object);
  return HandOut(hr, object, entry);
}

HRESULT StoredDataset::GetStoredClassEntryOf(IUnknown* table, IUnknown* elementClass,
                                             IStoredClassEntry** entry) {
  if (!entry) return E_POINTER;
  *entry = nullptr;
  // Both are required here. GetStoredClassEntries would take a null as "no restriction", and the
  // first entry of some other pair could come back.
  if (!table || !elementClass) return E_INVALIDARG;
  ComPtr<IEnumStoredClassEntry> entries;
  HRESULT hr = GetStoredClassEntries(table, elementClass, entries.Put());
  if (FAILED(hr)) return hr;
  // The enumerator is new, so this takes its first entry, and the result of Next is the result of
  // the call, also when the list is empty.
  return entries->Next(entry);
}

}  // namespace storage
