/*
 * A workspace whose tables are made elsewhere and registered here by name; opening, finding and
 * listing all read the one registry, and calls that would create or relate datasets answer
 * E_NOTIMPL. Lookups hand out counted references although the registry holds none, so a table must
 * be unregistered before it is destroyed. Registering, unregistering and saving an edit session
 * with edits mark the workspace dirty, which IsDirty reports. Edit calls go to the session, and
 * IUnknown calls go to the controller, apart from the interfaces found by QueryBaseInterface.
 */
#include "inmemory/workspace_base.h"

#include <vector>

#include "com/class_table.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/enumerators.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/sql_text.h"
#include "inmemory/interface_lookup.h"

namespace inmemory {

using host::geodatabase::GiveFlag;
using host::geodatabase::GiveNull;
using host::geodatabase::GiveText;
using host::geodatabase::Guarded;
using host::geodatabase::IdentifierText;
using host::geodatabase::ReportError;
using host::geodatabase::TakeText;
using host::geodatabase::TextOf;

namespace {

// Gives the caller a reference of its own to the held object, to be released by the caller.
template <class I>
HRESULT GiveHeld(const ComPtr<I>& held, I** out) {
  if (!out) return E_POINTER;
  return held.CopyTo(out);
}

// Used where a missing table is an error. FindTable does not use it, since a miss is an ordinary
// answer there.
HRESULT NotFound(std::u16string_view name) {
  return ReportError(GDB_E_TABLE_NOT_FOUND, u"No table is registered as " + std::u16string(name));
}

}  // namespace

InMemoryWorkspaceBase::~InMemoryWorkspaceBase() = default;

// IUnknown

HRESULT InMemoryWorkspaceBase::QueryInterface(REFIID riid, void** object) {
  // The three IUnknown methods all go to the controller, so a pointer to any interface of this
  // class shares one reference count and one identity, as COM requires of an object.
  return Controller()->QueryInterface(riid, object);
}
ULONG InMemoryWorkspaceBase::AddRef() {
  return Controller()->AddRef();
}
ULONG InMemoryWorkspaceBase::Release() {
  return Controller()->Release();
}

// Searches the interfaces listed here and does not ask the controller, so the controller can call
// it without the two calling each other forever. An interface this class gains has to be added to
// the list to be found through this method.
HRESULT InMemoryWorkspaceBase::QueryBaseInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const bool found =
      HandInterface<IWorkspace, IWorkspaceConnection, IFeatureWorkspace, IFeatureWorkspaceManage,
                    IFeatureWorkspaceImpl, IWorkspaceEventsImpl, IDataset, IPersistStream,
                    IWorkspaceEdit, IWorkspaceMetadataImpl, IWorkspaceMetadataEditImpl, ISQLSyntax,
                    IWorkspaceNativeTypeInfoImpl, IWorkspaceProperties, IGeodatabaseRelease2,
                    IFeatureWorkspaceAnno>(this, riid, object);
  return found ? S_OK : E_NOINTERFACE;
}

// IWorkspace

HRESULT InMemoryWorkspaceBase::get_ConnectionProperties(IPropertySet** properties) {
  return GiveHeld(connection_, properties);
}
HRESULT InMemoryWorkspaceBase::get_WorkspaceFactory(IWorkspaceFactory** factory) {
  return GiveHeld(factory_, factory);
}
HRESULT InMemoryWorkspaceBase::get_Datasets(LONG type, IEnumDataset** datasets) {
  return RegisteredDatasets(type, datasets);
}
HRESULT InMemoryWorkspaceBase::get_DatasetNames(LONG, IEnumDatasetName** names) {
  // COM callers expect a null result from a failed call, so the out pointer is dealt with before
  // refusing. The other unsupported calls that return an object do the same.
  GiveNull(names);
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::get_PathName(BSTR* path) {
  return GiveText(path_, path);
}
HRESULT InMemoryWorkspaceBase::get_WorkspaceType(LONG* type) {
  if (!type) return E_POINTER;
  *type = kWorkspaceLocalDatabase;
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::IsDirectory(VARIANT_BOOL* isDirectory) {
  return GiveFlag(false, isDirectory);
}
HRESULT InMemoryWorkspaceBase::Exists(VARIANT_BOOL* exists) {
  return GiveFlag(true, exists);
}
HRESULT InMemoryWorkspaceBase::ExecuteSQL(BSTR) {
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::AddAggregatedWorkspace(IWorkspace*) {
  return E_NOTIMPL;
}

// The order is that of the buckets, then of the hashes within each, not of names or registration:
// "Z" (hash 90, bucket 29) comes before "AB" (hash 2471, bucket 31). Callers that need an order
// must sort.
HRESULT InMemoryWorkspaceBase::RegisteredDatasets(LONG type, IEnumDataset** datasets) {
  if (!datasets) return E_POINTER;
  *datasets = nullptr;
  // Growing the vector may throw, and an exception must not cross a COM call, so the work runs
  // inside Guarded.
  return Guarded([&] {
    std::vector<ComPtr<IDataset>> found;
    for (uint32_t bucket = 0; bucket < TableRegistry::kBucketCount; ++bucket) {
      for (const TableRegistry::Node* node = registry_.Bucket(bucket); node;
           node = node->next.get()) {
        ComPtr<IDataset> dataset;
        // A table that is no dataset is passed over, and the listing goes on.
        if (FAILED(QueryInterfaceAs(node->table, &dataset))) continue;
        LONG datasetType = 0;
        // For kDatasetAny the type is not even asked, so a dataset that fails to tell its type is
        // still listed; for a particular type it is left out.
        if (type != kDatasetAny && (FAILED(dataset->get_Type(&datasetType)) || datasetType != type))
          continue;
        // The vector holds a counted reference, so a listed table stays alive even if it is
        // unregistered while the list is in use.
        found.push_back(std::move(dataset));
      }
    }
    return host::geodatabase::MakeEnumerator(std::move(found), datasets);
  });
}

// IWorkspaceConnection

HRESULT InMemoryWorkspaceBase::Connect(IPropertySet* properties) {
  // Connecting opens nothing. The property set itself is kept, not a copy, so later changes to it
  // show through get_ConnectionProperties.
  connection_.Assign(properties);
  connected_ = true;
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::Create(IPropertySet* properties) {
  return Connect(properties);
}
HRESULT InMemoryWorkspaceBase::Disconnect() {
  // Only the flag changes: the connection properties and the registered tables stay, and tables
  // can still be opened.
  connected_ = false;
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::get_IsConnected(VARIANT_BOOL* connected) {
  return GiveFlag(connected_, connected);
}
HRESULT InMemoryWorkspaceBase::IsConnectedAs(IPropertySet* properties, VARIANT_BOOL* connected) {
  // Compares the identity of the objects, not their contents, so another property set with equal
  // values does not match. After a Connect with null properties the answer is false for every
  // argument.
  return GiveFlag(connected_ && connection_ && IsSameObject(properties, connection_.Get()),
                  connected);
}
HRESULT InMemoryWorkspaceBase::Reserved6(IUnknown*) {
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::putref_WorkspaceFactory(IWorkspaceFactory* factory) {
  factory_.Assign(factory);
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::put_PathName(BSTR path) {
  return TakeText(path, &path_);
}

// IFeatureWorkspace

HRESULT InMemoryWorkspaceBase::OpenTable(BSTR name, ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  ITable* found = registry_.Find(TextOf(name));
  if (!found) return NotFound(TextOf(name));
  // The registry's pointer is not counted, so the caller's reference is added here.
  found->AddRef();
  *table = found;
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::OpenFeatureClass(BSTR name, IFeatureClass** featureClass) {
  if (!featureClass) return E_POINTER;
  *featureClass = nullptr;
  ITable* found = registry_.Find(TextOf(name));
  if (!found) return NotFound(TextOf(name));
  // QueryInterface adds the caller's reference itself, so there is no AddRef as in OpenTable.
  if (FAILED(found->QueryInterface(IFeatureClass::iid, reinterpret_cast<void**>(featureClass)))) {
    return ReportError(E_NOINTERFACE,
                       u"The table is not a feature class: " + std::u16string(TextOf(name)));
  }
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::CreateTable(BSTR, IFields*, IUID*, IUID*, BSTR, ITable** table) {
  GiveNull(table);
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::CreateFeatureClass(BSTR, IFields*, IUID*, IUID*, LONG, BSTR, BSTR,
                                                  IFeatureClass** featureClass) {
  GiveNull(featureClass);
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::OpenFeatureDataset(BSTR, IUnknown** dataset) {
  GiveNull(dataset);
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::CreateFeatureDataset(BSTR, ISpatialReference*, IUnknown** dataset) {
  GiveNull(dataset);
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::CreateQueryDef(IQueryDef** queryDef) {
  GiveNull(queryDef);
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::OpenFeatureQuery(BSTR, IQueryDef*, IUnknown** dataset) {
  GiveNull(dataset);
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::OpenRelationshipClass(BSTR, IUnknown** relationship) {
  GiveNull(relationship);
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::CreateRelationshipClass(BSTR, IUnknown*, IUnknown*,
                                                       IUnknown** relationship) {
  GiveNull(relationship);
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::OpenRelationshipQuery(IUnknown*, VARIANT_BOOL, IQueryFilter*,
                                                     ITable** table) {
  GiveNull(table);
  return E_NOTIMPL;
}

// IFeatureWorkspaceImpl

HRESULT InMemoryWorkspaceBase::FindTable(BSTR name, ITable** table) {
  if (!table) return E_POINTER;
  *table = registry_.Find(TextOf(name));
  // S_FALSE passes SUCCEEDED, so a caller has to test for S_OK or look at the pointer.
  if (!*table) return S_FALSE;
  (*table)->AddRef();
  return S_OK;
}

HRESULT InMemoryWorkspaceBase::RegisterTable(BSTR name, ITable* table) {
  if (!table) return E_POINTER;
  // SysStringLen gives 0 for a null BSTR too, so null and empty names are both refused.
  if (!SysStringLen(name)) return ReportError(E_INVALIDARG, u"A table is registered by a name");
  return Guarded([&] {
    // A name in use is refused even when the same table holds it. Names differing in case are
    // separate, so "Roads" and "roads" can both be registered.
    if (!registry_.Add(TextOf(name), table)) {
      return ReportError(GDB_E_TABLE_EXISTS,
                         u"A table is registered as " + std::u16string(TextOf(name)) + u" already");
    }
    SetDirty();
    return S_OK;
  });
}

HRESULT InMemoryWorkspaceBase::UnregisterTable(BSTR name, ITable* table) {
  // With a table given, a name now held by another table is left alone and the answer is S_FALSE,
  // so a table that leaves late does not remove its successor. A null table removes whatever the
  // name holds.
  if (!registry_.Remove(TextOf(name), table)) return S_FALSE;
  SetDirty();
  return S_OK;
}

// IWorkspaceEventsImpl

HRESULT InMemoryWorkspaceBase::FireDatasetCreated(IDataset*) {
  // This and the other event methods accept the event and do nothing, so a caller announcing a
  // change can carry on.
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::Fire4(IUnknown*, IUnknown*, IUnknown*) {
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::Fire5(IUnknown*) {
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::Reserved4() {
  return S_OK;
}

// IDataset

HRESULT InMemoryWorkspaceBase::get_Name(BSTR* name) {
  // The name is empty text; one set through put_BrowseName is given back by get_BrowseName alone.
  return GiveText({}, name);
}
HRESULT InMemoryWorkspaceBase::get_FullName(IName** name) {
  GiveNull(name);
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::get_BrowseName(BSTR* name) {
  return GiveText(browse_name_, name);
}
HRESULT InMemoryWorkspaceBase::put_BrowseName(BSTR name) {
  return TakeText(name, &browse_name_);
}
HRESULT InMemoryWorkspaceBase::get_DatasetType(LONG* type) {
  if (!type) return E_POINTER;
  *type = kDatasetContainer;
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::get_Category(BSTR* category) {
  return GiveText({}, category);
}
HRESULT InMemoryWorkspaceBase::get_Subsets(IEnumDataset** subsets) {
  return RegisteredDatasets(kDatasetAny, subsets);
}
HRESULT InMemoryWorkspaceBase::get_Workspace(IWorkspace** workspace) {
  if (!workspace) return E_POINTER;
  *workspace = this;
  // The count goes to the controller, so the caller's reference keeps the whole object alive.
  AddRef();
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::get_PropertySet(IPropertySet** properties) {
  if (!properties) return E_POINTER;
  *properties = nullptr;
  // Each call makes a new property set, so unlike the connection properties, what a caller writes
  // into it does not reach the workspace.
  return CoCreateInstance(CLSID_PropertySet, nullptr, CLSCTX_INPROC_SERVER, IPropertySet::iid,
                          reinterpret_cast<void**>(properties));
}
HRESULT InMemoryWorkspaceBase::CanCopy(VARIANT_BOOL* canCopy) {
  // The answers of CanCopy, CanDelete and CanRename agree with the E_NOTIMPL of the calls they are
  // about.
  return GiveFlag(false, canCopy);
}
HRESULT InMemoryWorkspaceBase::Copy(BSTR, IWorkspace*, IDataset** copy) {
  GiveNull(copy);
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::CanDelete(VARIANT_BOOL* canDelete) {
  return GiveFlag(false, canDelete);
}
HRESULT InMemoryWorkspaceBase::Delete() {
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::CanRename(VARIANT_BOOL* canRename) {
  return GiveFlag(false, canRename);
}
HRESULT InMemoryWorkspaceBase::Rename(BSTR) {
  return E_NOTIMPL;
}

// IPersistStream

HRESULT InMemoryWorkspaceBase::IsDirty() {
  // By the IPersistStream convention S_FALSE means unchanged, not failed.
  return dirty_ ? S_OK : S_FALSE;
}

// IWorkspaceEdit

HRESULT InMemoryWorkspaceBase::StartEditing(VARIANT_BOOL) {
  return session_.Start();
}
HRESULT InMemoryWorkspaceBase::StopEditing(VARIANT_BOOL saveEdits) {
  const bool save = saveEdits != VARIANT_FALSE;
  // Asked before Stop, because the answer concerns the session that Stop ends.
  const bool edited = session_.HasEdits();
  const HRESULT hr = session_.Stop(save);
  // Only an exact S_OK counts, so another success code does not mark the workspace dirty. Neither
  // does discarding the edits or saving a session that had none.
  if (hr == S_OK && save && edited) SetDirty();
  return hr;
}
HRESULT InMemoryWorkspaceBase::StartEditOperation() {
  return session_.StartOperation();
}
HRESULT InMemoryWorkspaceBase::StopEditOperation() {
  return session_.StopOperation();
}
HRESULT InMemoryWorkspaceBase::AbortEditOperation() {
  return session_.AbortOperation();
}
HRESULT InMemoryWorkspaceBase::UndoEditOperation() {
  // No undo history is offered, so undo and redo answer S_FALSE, a success code, in step with
  // HasUndos and HasRedos. An open operation is taken back through AbortEditOperation.
  return S_FALSE;
}
HRESULT InMemoryWorkspaceBase::RedoEditOperation() {
  return S_FALSE;
}
HRESULT InMemoryWorkspaceBase::IsBeingEdited(VARIANT_BOOL* beingEdited) {
  return GiveFlag(session_.Editing(), beingEdited);
}
HRESULT InMemoryWorkspaceBase::HasUndos(VARIANT_BOOL* hasUndos) {
  return GiveFlag(false, hasUndos);
}
HRESULT InMemoryWorkspaceBase::HasRedos(VARIANT_BOOL* hasRedos) {
  return GiveFlag(false, hasRedos);
}
HRESULT InMemoryWorkspaceBase::EnableUndoRedo() {
  // Accepted without effect: HasUndos still answers false afterwards.
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::DisableUndoRedo() {
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::HasEdits(VARIANT_BOOL* hasEdits) {
  return GiveFlag(session_.HasEdits(), hasEdits);
}

// ISQLSyntax

HRESULT InMemoryWorkspaceBase::QualifyColumnName(BSTR table, BSTR column, BSTR* qualified) {
  if (!qualified) return E_POINTER;
  *qualified = nullptr;
  return Guarded([&] {
    // Each part is made an identifier on its own before joining, so the dot separates two names
    // and does not become part of one. Without a table name the column stands alone.
    std::u16string text = IdentifierText(TextOf(column));
    if (SysStringLen(table)) text = IdentifierText(TextOf(table)) + u"." + text;
    return GiveText(text, qualified);
  });
}
HRESULT InMemoryWorkspaceBase::QualifyTableName(BSTR database, BSTR owner, BSTR table,
                                                BSTR* qualified) {
  if (!qualified) return E_POINTER;
  *qualified = nullptr;
  // Null and empty parts are accepted. A database or owner that is given is refused, since
  // dropping it silently would yield a name other than the one asked for.
  if (SysStringLen(database) || SysStringLen(owner)) {
    return ReportError(E_INVALIDARG, u"An in-memory workspace has no databases and no owners");
  }
  return Guarded([&] { return GiveText(IdentifierText(TextOf(table)), qualified); });
}

// IWorkspaceProperties

HRESULT InMemoryWorkspaceBase::get_Property(LONG, LONG, IUnknown** property) {
  if (!property) return E_POINTER;
  *property = nullptr;
  // Tells the caller there is no such property without failing the call; put_Property likewise
  // stores nothing and answers S_FALSE.
  return S_FALSE;
}
HRESULT InMemoryWorkspaceBase::put_Property(LONG, LONG, IUnknown*) {
  return S_FALSE;
}

}  // namespace inmemory
