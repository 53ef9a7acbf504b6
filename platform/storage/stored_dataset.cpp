/*
 * Turns row IDs of a dataset's system tables into shared objects, and answers the dataset's own
 * name, release, renaming and deletion from record_. A lookup first tries the cache for its kind,
 * then opens the table through OpenSystemTable, looks for the row and makes an object holding a
 * reference to the dataset. The caches hold plain pointers, so each object must call Forget before
 * it goes. Names are checked by walking the table's rows. Once Delete has set deleted_, CheckLive
 * blocks further table access, including that of stored objects still held elsewhere.
 */
#include "storage/stored_dataset.h"

#include "com/bstr.h"
#include "com/guarded.h"
#include "com/text.h"
#include "interfaces/error_codes.h"
#include "interfaces/table_layouts.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_class_entry.h"
#include "storage/stored_data_source.h"
#include "storage/stored_diagram_table.h"
#include "storage/stored_element_class.h"
#include "storage/stored_values.h"
#include "storage/table_names.h"
#include "storage/table_rows.h"

namespace storage {

using com::Guarded;

namespace {

// A new SystemTable value needs a case here: OpenSystemTable makes a string view of the result,
// which cannot be done from null.
const OLECHAR* TableTemplate(SystemTable which) {
  switch (which) {
    case SystemTable::kDataSources:
      return orvo::kDataSourceTableTemplate;
    case SystemTable::kDiagramClasses:
      return orvo::kDiagramClassTableTemplate;
    case SystemTable::kElementClasses:
      return orvo::kElementClassTableTemplate;
    case SystemTable::kClassEntries:
      return orvo::kClassEntryTableTemplate;
  }
  return nullptr;
}

// The NAME column of the tables that have one (the same place in both class tables).
LONG NameColumn(SystemTable which) {
  // Lets one constant serve both class tables. Class entries have no name column, so kClassEntries
  // must not be passed here.
  static_assert(orvo::diagram_class_row::kName == orvo::element_class_row::kName);
  // CheckNameFree relies on this when it reads creation names through the template layout for
  // either class table.
  static_assert(orvo::diagram_class_row::kCreationName == orvo::element_class_row::kCreationName);
  return which == SystemTable::kDataSources ? orvo::data_source_row::kName
                                            : orvo::diagram_class_row::kName;
}

// Gives each kind of name clash its own error code, so that a caller can tell them apart without
// reading the description.
HRESULT NameTakenCode(SystemTable which) {
  switch (which) {
    case SystemTable::kDataSources:
      return SCH_E_DATASOURCE_EXISTS;
    case SystemTable::kDiagramClasses:
      return SCH_E_DIAGRAMCLASS_EXISTS;
    default:
      return SCH_E_ELEMENTCLASS_EXISTS;
  }
}

// Data-source names are compared exactly, class names without regard to case,
// as the dataset's registries key them.
bool SameName(SystemTable which, std::u16string_view a, std::u16string_view b) {
  // "Roads" and "roads" are two data sources but one and the same class name.
  return which == SystemTable::kDataSources ? a == b : com::EqualsNoCase(a, b);
}

// The cached pointer holds no reference, so the cache does not keep an object alive; a pointer
// left behind by a destroyed object would dangle. The result is emptied before the search, so it
// is also empty when no row is found.
template <class T, class Make>
HRESULT FindOrMake(std::map<LONG, T*>& cache, LONG id, ComPtr<T>* object, Make&& make) {
  if (!object) return E_POINTER;
  object->Reset();
  const auto found = cache.find(id);
  if (found != cache.end()) {
    object->Assign(found->second);
    return S_OK;
  }
  const HRESULT hr = make(object);
  // S_FALSE from make means that there is no such row. It is not cached, so a row stored later
  // under that ID will be found.
  if (hr == S_OK) cache[id] = object->Get();
  return hr;
}

// Called on deletion and again on destruction. The pointer comparison matters if a new object has
// been cached under the ID in between: the old object's destructor must leave that entry alone.
template <class T>
void Erase(std::map<LONG, T*>& cache, const T* object, LONG id) {
  const auto found = cache.find(id);
  if (found != cache.end() && found->second == object) cache.erase(found);
}

}  // namespace

StoredDataset::StoredDataset(ComPtr<StorageWorkspace> workspace, DatasetRecord record)
    : workspace_(std::move(workspace)), record_(std::move(record)) {}

StoredDataset::~StoredDataset() {
  // Passes the object along with the ID, since after Delete the workspace has already been told to
  // forget it.
  workspace_->Forget(record_.id, this);
}

std::u16string StoredDataset::TableName(std::u16string_view nameTemplate) const {
  // With dataset number 3, "SCH%d_CLSENTRY" becomes "SCH3_CLSENTRY".
  return storage::FormatTableName(nameTemplate, record_.id);
}

HRESULT StoredDataset::CheckLive() const {
  if (!deleted_) return S_OK;
  return ReportError(SCHSTG_E_DELETED, u"The schematic dataset was deleted");
}

HRESULT StoredDataset::OpenSystemTable(SystemTable which, ComPtr<ITable>* table) {
  if (!table) return E_POINTER;
  table->Reset();
  // Checked before the cache, so that stored objects outliving a deleted dataset get the deletion
  // error and not a table.
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    // The first use inserts an empty pointer, which the open below fills in place. While it is
    // empty, the next call tries to open the table again.
    ComPtr<ITable>& held = tables_[which];
    if (!held) {
      const HRESULT opened =
          OpenNamedTable(workspace_->Tables(), TableName(TableTemplate(which)), &held);
      if (FAILED(opened)) return opened;
    }
    *table = held;
    return S_OK;
  });
}

// Appends to the caller's vector without clearing it; if the walk fails midway, the IDs read so
// far remain there.
HRESULT StoredDataset::ListRowIds(SystemTable which, std::vector<LONG>* ids) {
  ComPtr<ITable> table;
  HRESULT hr = OpenSystemTable(which, &table);
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    return ForEachRow(table.Get(), nullptr, [&](IRow* row) {
      LONG id = -2;
      const HRESULT read = row->get_OID(&id);
      if (SUCCEEDED(read)) ids->push_back(id);
      return FAILED(read) ? read : S_OK;
    });
  });
}

// The value -2 marks "not found": a search without a match returns S_FALSE and leaves it in the
// ID. With several matches the first row of the walk wins.
HRESULT StoredDataset::FindRowByName(SystemTable which, std::u16string_view name, bool ignoreCase,
                                     LONG* id) {
  *id = -2;
  ComPtr<ITable> table;
  HRESULT hr = OpenSystemTable(which, &table);
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    const HRESULT walked = ForEachRow(table.Get(), nullptr, [&](IRow* row) {
      BString stored;
      HRESULT read = ReadText(row, NameColumn(which), &stored);
      if (FAILED(read)) return read;
      const bool same = ignoreCase ? com::EqualsNoCase(stored.View(), name) : stored.View() == name;
      if (!same) return S_OK;
      read = row->get_OID(id);
      return FAILED(read) ? read : S_FALSE;  // S_FALSE ends the walk
    });
    if (FAILED(walked)) return walked;
    // Judged by the ID and not by the walk's result, because S_FALSE there is a success code that
    // also stands for a match that stopped the walk.
    return *id == -2 ? S_FALSE : S_OK;
  });
}

// Say row 4 of the templates is named "Roads". Renaming row 4 to "ROADS" passes because its own
// row is skipped, while renaming row 7 to "roads" meets row 4 and fails with
// SCH_E_DIAGRAMCLASS_EXISTS.
HRESULT StoredDataset::CheckNameFree(SystemTable which, std::u16string_view name, LONG self,
                                     bool creationNames) {
  ComPtr<ITable> table;
  HRESULT hr = OpenSystemTable(which, &table);
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    bool taken = false;
    const HRESULT walked = ForEachRow(table.Get(), nullptr, [&](IRow* row) {
      LONG id = -2;
      HRESULT read = row->get_OID(&id);
      if (FAILED(read) || id == self) return FAILED(read) ? read : S_OK;
      BString stored;
      BString creation;
      read = ReadText(row, NameColumn(which), &stored);
      // Creation names are compared too when asked for, since a renamed class keeps tables named
      // after its old name. Only the class tables have this column, so data sources must be
      // checked with creationNames false.
      if (SUCCEEDED(read) && creationNames) {
        read = ReadText(row, orvo::diagram_class_row::kCreationName, &creation);
      }
      if (FAILED(read)) return read;
      taken = SameName(which, stored.View(), name) ||
              (creationNames && SameName(which, creation.View(), name));
      // S_FALSE ends the walk at the first clash; taken carries the answer out, as the walk's own
      // result only tells about failures.
      return taken ? S_FALSE : S_OK;
    });
    if (FAILED(walked)) return walked;
    if (!taken) return S_OK;
    return ReportError(NameTakenCode(which),
                       u"The name " + std::u16string(name) + u" is taken in the dataset");
  });
}

HRESULT StoredDataset::DataSource(LONG id, ComPtr<StoredDataSource>* dataSource) {
  return FindOrMake(dataSources_, id, dataSource, [&](ComPtr<StoredDataSource>* made) {
    ComPtr<ITable> table;
    ComPtr<IRow> row;
    HRESULT hr = OpenSystemTable(SystemTable::kDataSources, &table);
    if (SUCCEEDED(hr)) hr = FindRowById(table.Get(), id, &row);
    // Lets S_FALSE through as well as failures, so an unknown ID is answered without an object and
    // without an error.
    if (hr != S_OK) return hr;
    return com::MakeObject(made, ComPtr<StoredDataset>(this), id);
  });
}

HRESULT StoredDataset::DiagramTable(LONG id, ComPtr<StoredDiagramTable>* diagramTable) {
  return FindOrMake(diagramTables_, id, diagramTable, [&](ComPtr<StoredDiagramTable>* made) {
    ComPtr<ITable> table;
    ComPtr<IRow> row;
    HRESULT hr = OpenSystemTable(SystemTable::kDiagramClasses, &table);
    if (SUCCEEDED(hr)) hr = FindRowById(table.Get(), id, &row);
    if (hr != S_OK) return hr;
    BString creationName;
    // Read once and handed to the object, which builds its table names from it; renaming the class
    // does not change this column.
    hr = ReadText(row.Get(), orvo::diagram_class_row::kCreationName, &creationName);
    if (FAILED(hr)) return hr;
    return com::MakeObject(made, ComPtr<StoredDataset>(this), id,
                           std::u16string(creationName.View()));
  });
}

HRESULT StoredDataset::ElementClass(LONG id, ComPtr<StoredElementClass>* elementClass) {
  return FindOrMake(elementClasses_, id, elementClass, [&](ComPtr<StoredElementClass>* made) {
    ComPtr<ITable> table;
    ComPtr<IRow> row;
    HRESULT hr = OpenSystemTable(SystemTable::kElementClasses, &table);
    if (SUCCEEDED(hr)) hr = FindRowById(table.Get(), id, &row);
    if (hr != S_OK) return hr;
    BString creationName;
    // The element type is read together with the creation name and handed to the object at its
    // making, so later lookups served from the cache do not read it again.
    LONG elementType = 0;
    hr = ReadText(row.Get(), orvo::element_class_row::kCreationName, &creationName);
    if (SUCCEEDED(hr))
      hr = ReadLong(row.Get(), orvo::element_class_row::kElementType, &elementType);
    if (FAILED(hr)) return hr;
    return com::MakeObject(made, ComPtr<StoredDataset>(this), id,
                           std::u16string(creationName.View()), elementType);
  });
}

HRESULT StoredDataset::ClassEntry(LONG id, ComPtr<StoredClassEntry>* entry) {
  return FindOrMake(classEntries_, id, entry, [&](ComPtr<StoredClassEntry>* made) {
    ComPtr<ITable> table;
    ComPtr<IRow> row;
    HRESULT hr = OpenSystemTable(SystemTable::kClassEntries, &table);
    if (SUCCEEDED(hr)) hr = FindRowById(table.Get(), id, &row);
    if (hr != S_OK) return hr;
    // The entry gets only its ID; the template and element class it joins are not read here.
    return com::MakeObject(made, ComPtr<StoredDataset>(this), id);
  });
}

// There is one overload for each cache, because rows of different tables can have the same ID:
// data source 5 and template 5 must not displace each other.
void StoredDataset::Forget(const StoredDataSource* object, LONG id) {
  Erase(dataSources_, object, id);
}
void StoredDataset::Forget(const StoredDiagramTable* object, LONG id) {
  Erase(diagramTables_, object, id);
}
void StoredDataset::Forget(const StoredElementClass* object, LONG id) {
  Erase(elementClasses_, object, id);
}
void StoredDataset::Forget(const StoredClassEntry* object, LONG id) {
  Erase(classEntries_, object, id);
}

HRESULT StoredDataset::ReadDatasetRow(ComPtr<IRow>* row) {
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  ComPtr<ITable> table;
  // This table is shared by the datasets and its name has no dataset number, so it is opened for
  // the call and not kept in tables_.
  hr = OpenNamedTable(workspace_->Tables(), orvo::kDatasetTableName, &table);
  if (FAILED(hr)) return hr;
  return GetRowById(table.Get(), record_.id, SCHSTG_E_DELETED, row);
}

// ---------------------------------------------------------------------------
// ISchematicDBDataset

HRESULT StoredDataset::get_Workspace(IWorkspace** workspace) {
  // Deletion is not checked: the workspace remains available from a deleted dataset, and the
  // caller gets a reference of its own.
  if (!workspace) return E_POINTER;
  *workspace = workspace_.Get();
  (*workspace)->AddRef();
  return S_OK;
}

HRESULT StoredDataset::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = record_.id;
  return S_OK;
}

HRESULT StoredDataset::PassThrough(IUnknown*) {
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// IStoredDataset

HRESULT StoredDataset::FormatTableName(BSTR nameTemplate, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  // A null template is refused, although com::View could be asked for its text; the result is null
  // in that case.
  if (!nameTemplate) return E_INVALIDARG;
  return Guarded([&] {
    const std::u16string formatted = TableName(com::View(nameTemplate));
    *name = SysAllocStringLen(formatted.data(), static_cast<UINT>(formatted.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT StoredDataset::get_LegacyModelStream(IMemoryBlob** holder) {
  if (!holder) return E_POINTER;
  *holder = nullptr;
  ComPtr<IRow> row;
  HRESULT hr = ReadDatasetRow(&row);
  ComPtr<IMemoryBlobStream> blob;
  if (SUCCEEDED(hr)) hr = ReadBlob(row.Get(), orvo::dataset_row::kBlobs, &blob);
  // A success code other than S_OK, as for a row without a stream, becomes S_OK with a null
  // holder. Callers must therefore check the pointer as well as the result.
  if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
  *holder = blob.Get();
  (*holder)->AddRef();
  return S_OK;
}

// Every write of the storage layer is durable when it returns: a schema save
// leaves nothing to finish.
HRESULT StoredDataset::AfterSchemaSave(LONG) {
  // There is nothing to write, but a deleted dataset must still answer with its deletion error.
  return CheckLive();
}
HRESULT StoredDataset::AfterSchemaSave() {
  return CheckLive();
}

HRESULT StoredDataset::OpenTable(BSTR name, ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  if (!name) return E_INVALIDARG;
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  ComPtr<ITable> opened;
  // The name is used as given, without adding the dataset number, so a caller starting from a
  // template has to go through FormatTableName first. The table is not cached; the caller receives
  // the only reference taken here.
  hr = OpenNamedTable(workspace_->Tables(), com::View(name), &opened);
  if (SUCCEEDED(hr)) *table = opened.Detach();
  return hr;
}

HRESULT StoredDataset::get_IsOlderRelease(VARIANT_BOOL* older) {
  // Only the major release counts: a dataset one major release behind is older, one with the same
  // major and a lower minor release is not.
  if (!older) return E_POINTER;
  *older = record_.major < kCurrentRelease ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// ---------------------------------------------------------------------------
// ISchematicDatabaseRelease

HRESULT StoredDataset::get_MinorRelease(LONG* minor) {
  if (!minor) return E_POINTER;
  *minor = record_.minor;
  return S_OK;
}

HRESULT StoredDataset::get_BugfixRelease(LONG* bugfix) {
  if (!bugfix) return E_POINTER;
  *bugfix = record_.bugfix;
  return S_OK;
}

HRESULT StoredDataset::get_Release(LONG* release) {
  // This is the release recorded for the dataset, whereas get_CurrentRelease gives the one that
  // get_IsOlderRelease compares it with.
  if (!release) return E_POINTER;
  *release = record_.major;
  return S_OK;
}

HRESULT StoredDataset::get_CurrentRelease(LONG* release) {
  if (!release) return E_POINTER;
  *release = kCurrentRelease;
  return S_OK;
}

// ---------------------------------------------------------------------------
// IDataset

HRESULT StoredDataset::get_Name(BSTR* name) {
  // Comes from the record in memory, which Rename keeps in step with the table, and so still works
  // after deletion.
  if (!name) return E_POINTER;
  *name = SysAllocStringLen(record_.name.data(), static_cast<UINT>(record_.name.size()));
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT StoredDataset::get_BrowseName(BSTR* name) {
  return get_Name(name);
}

HRESULT StoredDataset::CanCopy(VARIANT_BOOL* canCopy) {
  // Agrees with Copy, which is not implemented.
  if (!canCopy) return E_POINTER;
  *canCopy = VARIANT_FALSE;
  return S_OK;
}

HRESULT StoredDataset::CanDelete(VARIANT_BOOL* canDelete) {
  // Answers false after deletion instead of failing, so a caller can ask at any time. CanRename
  // shares this answer.
  if (!canDelete) return E_POINTER;
  *canDelete = deleted_ ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}

HRESULT StoredDataset::CanRename(VARIANT_BOOL* canRename) {
  return CanDelete(canRename);
}

HRESULT StoredDataset::Delete() {
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  // The stored dataset goes first: if that fails, the object keeps its state and stays registered
  // with the workspace. Only after success are the flag set, the open tables released and the
  // workspace told to forget the object, so that the destructor's later Forget is a repeat.
  hr = DeleteDatasetRecord(workspace_->Tables(), workspace_->Sql(), record_.id);
  if (FAILED(hr)) return hr;
  deleted_ = true;
  tables_.clear();
  workspace_->Forget(record_.id, this);
  return S_OK;
}

HRESULT StoredDataset::Rename(BSTR name) {
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    const std::u16string_view newName = com::View(name);
    HRESULT renamed = RenameDatasetRecord(workspace_->Tables(), record_.id, newName);
    // The copy in memory changes only after the stored record has, so a refused name leaves
    // get_Name giving the old one.
    if (SUCCEEDED(renamed)) record_.name = std::u16string(newName);
    return renamed;
  });
}

// The unimplemented methods here do not touch their result arguments, so callers must go by the
// HRESULT and not by the pointer or value.
HRESULT StoredDataset::get_FullName(IName**) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::put_BrowseName(BSTR) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::get_Type(LONG*) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::get_Category(BSTR*) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::get_Subsets(IEnumDataset**) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::get_PropertySet(IPropertySet**) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::Copy(BSTR, IWorkspace*, IDataset**) {
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// The host's other dataset interfaces and the diagram operations

HRESULT StoredDataset::get_CanEdit(VARIANT_BOOL*) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::get_CanUndo(VARIANT_BOOL*) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::get_CanRedo(VARIANT_BOOL*) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::get_SpatialReference(ISpatialReference**) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::get_Extent(IEnvelope**) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::get_Metadata(IPropertySet**) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::put_Metadata(IPropertySet*) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::Synchronize(LONG, LONG) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::get_CanEditMetadata(VARIANT_BOOL*) {
  return E_NOTIMPL;
}
// No lock is taken, and the error tells the caller so; it must not go on as if it had exclusive
// use.
HRESULT StoredDataset::ChangeSchemaLock(LONG) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::GetCurrentSchemaLocks(IUnknown**) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::Grant(BSTR, LONG, VARIANT_BOOL) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::Operation1(IUnknown*) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::Operation2(IUnknown*) {
  return E_NOTIMPL;
}
// The overloads of one name differ only in their parameters, which decide the interface method
// each one overrides. The parameter lists must therefore stay as the interfaces declare them.
HRESULT StoredDataset::Operation2(LONG, IUnknown*) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::Operation3(IUnknown*, IUnknown*) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::Operation2(IUnknown*, LONG, IUnknown*) {
  return E_NOTIMPL;
}
HRESULT StoredDataset::Operation3(IUnknown*, IUnknown*, IUnknown*) {
  return E_NOTIMPL;
}

}  // namespace storage
