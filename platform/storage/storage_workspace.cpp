/*
 * Wraps a host workspace so that schematic datasets can be made, listed and opened beside the
 * host's own interfaces. Get finds or makes the wrapper of a host in a process-wide registry under
 * a mutex. Opening turns a name into a record ID, looks in open_ for a live dataset object and
 * otherwise calls Attach, which joins a new object to its storage. The registry and open_ hold
 * uncounted pointers, so entries must go before their objects do: through the destructor, Forget
 * or DatasetReleased. The other methods go to the host through Call.
 */
#include "storage/storage_workspace.h"

#include <mutex>
#include <vector>

#include "com/bstr.h"
#include "com/guarded.h"
#include "com/safearray.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "interfaces/class_ids.h"
#include "storage/dataset_records.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_dataset.h"

namespace storage {

using com::Guarded;

namespace {

// The storage workspace of each live host workspace, by the host's identity.
struct Registry {
  // Held across both the search and the insertion in Get, so two threads asking for the same new
  // host cannot each add a wrapper.
  std::mutex mutex;
  // Neither pointer is counted. The wrapper's host_ reference keeps the host alive while its entry
  // stands, so a key's address cannot be reused by another host.
  std::map<IUnknown*, StorageWorkspace*> workspaces;
};

// Never destroyed: a storage workspace that a host lets go of during static
// destruction (held by a static of its own) still leaves the registry, which
// must then still stand.
Registry& TheRegistry() {
  static Registry* const registry = new Registry;
  return *registry;
}

// COM promises the same IUnknown pointer for an object whichever interface is asked, while its
// other interface pointers may differ. Only this pointer is fit for comparing objects or for a
// registry key. A null object gives a null identity.
ComPtr<IUnknown> IdentityOf(IUnknown* object) {
  ComPtr<IUnknown> identity;
  if (object) object->QueryInterface(IUnknown::iid, identity.PutVoid());
  return identity;
}

// Calls one method on a host interface, or answers E_NOTIMPL when the host does not have that
// interface; out parameters are then left as the caller set them. The arguments have a pack of
// their own, apart from the method's parameters, so that the two deductions cannot clash and
// ordinary conversions still apply.
template <class I, class... Parameters, class... Arguments>
HRESULT Call(const ComPtr<I>& target, HRESULT (I::*operation)(Parameters...),
             Arguments... arguments) {
  return target ? (target.Get()->*operation)(arguments...) : E_NOTIMPL;
}

// Joining the message allocates and may throw, hence the guard of its own.
HRESULT ReportNotFound(std::u16string_view name) {
  return Guarded([&] {
    return ReportError(SCHSTG_E_DATASET_NOT_FOUND,
                       u"The workspace has no schematic dataset named " + std::u16string(name));
  });
}

}  // namespace

HRESULT StorageWorkspace::Get(IWorkspace* workspace, ComPtr<StorageWorkspace>* storage) {
  if (!workspace || !storage) return E_POINTER;
  storage->Reset();
  return Guarded([&] {
    // Kept in a counted pointer until the end, so the address compared and stored below stays
    // valid throughout.
    const ComPtr<IUnknown> identity = IdentityOf(workspace);
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (const auto& [host, known] : registry.workspaces) {
      // The first test matches a host that is already wrapped. The second matches when the caller
      // passes a wrapper itself: its identity is not a key, and without this test it would be
      // wrapped a second time.
      if (host == identity.Get() || known->Inner() == identity.Get()) {
        storage->Assign(known);
        return S_OK;
      }
    }
    HRESULT hr = com::MakeObject(storage, ComPtr<IWorkspace>(workspace));
    if (FAILED(hr)) return hr;
    // Entered only once the wrapper exists, so a failed construction leaves no entry behind.
    registry.workspaces[identity.Get()] = storage->Get();
    return S_OK;
  });
}

HRESULT GetSchematicWorkspace(IWorkspace* workspace, ISchematicWorkspace** storage) {
  if (!storage) return E_POINTER;
  *storage = nullptr;
  ComPtr<StorageWorkspace> found;
  const HRESULT hr = StorageWorkspace::Get(workspace, &found);
  // Detach hands the reference held by `found` to the caller, who must release it. On failure the
  // out pointer stays null.
  if (SUCCEEDED(hr)) *storage = found.Detach();
  return hr;
}

// The initialisers read host_, not the parameter, which has been moved from by then. This works
// because host_ is declared first in the class and members are initialised in declaration order;
// moving host_ down would query an empty pointer. An interface the host lacks leaves its member
// null, which Call checks for.
StorageWorkspace::StorageWorkspace(ComPtr<IWorkspace> host)
    : host_(std::move(host)),
      tables_(host_.As<IFeatureWorkspace>()),
      edit_(host_.As<IWorkspaceEdit>()),
      syntax_(host_.As<ISQLSyntax>()),
      lookup_(host_.As<IObjectClassLookup>()),
      sql_(host_.As<IWorkspaceSql>()),
      query_(host_.As<IWorkspaceQuery>()) {}

// The entry is found by its value, as the host's identity is not kept in a member. Finding none is
// fine. The members are released after this body, so the entry is gone before host_ lets go of the
// host whose address is the key.
StorageWorkspace::~StorageWorkspace() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  for (auto it = registry.workspaces.begin(); it != registry.workspaces.end(); ++it) {
    if (it->second == this) {
      registry.workspaces.erase(it);
      break;
    }
  }
}

void StorageWorkspace::Forget(LONG datasetId, const StoredDataset* storage) {
  const auto found = open_.find(datasetId);
  // The storage must match as well as the ID. Say dataset 7 was open with storage A, its entry was
  // erased, and 7 was opened again with storage B. A late Forget(7, A) then finds B and leaves the
  // new entry alone; by ID alone it would drop it, and the next opening would make a second
  // object.
  if (found != open_.end() && found->second.storage == storage) open_.erase(found);
}

ComPtr<ISchematicDataset> StorageWorkspace::FindOpen(LONG datasetId) const {
  const auto found = open_.find(datasetId);
  // Turns the uncounted pointer into a counted one, which is valid only because a dataset's entry
  // is removed before the object is gone.
  return found == open_.end() ? nullptr : ComPtr<ISchematicDataset>(found->second.dataset);
}

// Runs inside the Guarded blocks of its two callers, since the vector and the map can throw. It
// does not look in open_ first: a caller that may meet an open dataset must try FindOpen before,
// or the entry would be overwritten.
HRESULT StorageWorkspace::Attach(LONG datasetId, ComPtr<ISchematicDataset>* dataset) {
  std::vector<DatasetRecord> records;
  HRESULT hr = ReadDatasetRecords(tables_.Get(), &records);
  if (FAILED(hr)) return hr;
  const DatasetRecord* record = nullptr;
  for (const DatasetRecord& candidate : records) {
    // Points into `records`, so the vector must stay unchanged until the storage object has been
    // made from *record.
    if (candidate.id == datasetId) record = &candidate;
  }
  if (!record) return ReportError(SCHSTG_E_DATASET_NOT_FOUND, u"The schematic dataset is gone");
  ComPtr<ISchematicDatasetImpl> created;
  hr = QvCreateInstance(CLSID_SchematicDataset, &created, CLSCTX_INPROC_SERVER);
  ComPtr<StoredDataset> storage;
  if (SUCCEEDED(hr)) hr = com::MakeObject(&storage, ComPtr<StorageWorkspace>(this), *record);
  // The storage is attached before the dataset interface is given out, so callers do not receive a
  // dataset without its storage.
  if (SUCCEEDED(hr)) hr = created->putref_DBDataset(storage.Get());
  if (SUCCEEDED(hr)) hr = created.As(dataset);
  if (FAILED(hr)) return hr;
  // Written last, so a failure in an earlier step leaves no entry. The pointers are raw: a counted
  // dataset here would keep itself open for as long as the workspace lived.
  open_[datasetId] = OpenDataset{dataset->Get(), storage.Get()};
  return S_OK;
}

// ---------------------------------------------------------------------------
// ISchematicWorkspace, ISchematicDatasetReleaseNotice

HRESULT StorageWorkspace::CreateSchematicDataset(BSTR name, ISchematicDataset** dataset) {
  if (!dataset) return E_POINTER;
  *dataset = nullptr;
  return Guarded([&] {
    // The dataset class is asked for first, so that a missing class leaves no tables.
    ComPtr<ISchematicDatasetImpl> probe;
    HRESULT hr = QvCreateInstance(CLSID_SchematicDataset, &probe, CLSCTX_INPROC_SERVER);
    if (FAILED(hr)) return hr;
    // Only the ability to create the class mattered; Attach makes the object that is really used.
    probe.Reset();
    DatasetRecord record;
    hr = CreateDatasetRecord(tables_.Get(), sql_.Get(), com::View(name), &record);
    ComPtr<ISchematicDataset> created;
    // Attach reads the records again and finds the new one by the ID just filled in.
    if (SUCCEEDED(hr)) hr = Attach(record.id, &created);
    if (SUCCEEDED(hr)) *dataset = created.Detach();
    return hr;
  });
}

HRESULT StorageWorkspace::OpenSchematicDataset(BSTR name, ISchematicDataset** dataset) {
  if (!dataset) return E_POINTER;
  *dataset = nullptr;
  return Guarded([&] {
    DatasetRecord record;
    HRESULT hr = FindDatasetRecord(tables_.Get(), com::View(name), &record);
    if (FAILED(hr)) return hr;
    // S_FALSE is a success code, so FAILED lets it through and it needs a test of its own. Without
    // it, the ID of an unfilled record would be looked up.
    if (hr == S_FALSE) return ReportNotFound(com::View(name));
    // open_ is keyed by ID, so the name is resolved through the records even when the dataset is
    // already open.
    ComPtr<ISchematicDataset> opened = FindOpen(record.id);
    if (!opened) hr = Attach(record.id, &opened);
    if (SUCCEEDED(hr)) *dataset = opened.Detach();
    return hr;
  });
}

HRESULT StorageWorkspace::get_SchematicDatasetNames(VARIANT* names) {
  if (!names) return E_POINTER;
  // Makes the result VT_EMPTY first, so a failure further on leaves a variant the caller can
  // clear.
  VariantInit(names);
  return Guarded([&] {
    std::vector<DatasetRecord> records;
    HRESULT hr = ReadDatasetRecords(tables_.Get(), &records);
    if (FAILED(hr)) return hr;
    // With no records this is an array of zero elements, not an empty variant; with three, the
    // indices run from 0 to 2.
    SAFEARRAY* list = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(records.size()));
    if (!list) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(records.size()); ++i) {
      BString name(records[static_cast<size_t>(i)].name);
      // SafeArrayPutElement stores its own copy of the string, so `name` may free its text at the
      // end of each round.
      hr = SafeArrayPutElement(list, &i, name.Get());
      if (FAILED(hr)) {
        // The variant does not own the array yet, so it has to be destroyed here.
        SafeArrayDestroy(list);
        return hr;
      }
    }
    names->vt = VT_ARRAY | VT_BSTR;
    names->parray = list;
    return S_OK;
  });
}

HRESULT StorageWorkspace::get_HostWorkspace(IWorkspace** workspace) {
  // Gives out the host object itself, not this wrapper.
  return host_.CopyTo(workspace);
}

HRESULT StorageWorkspace::DatasetReleased(LONG datasetId) {
  // Erases by ID alone, unlike Forget. An ID that is not open is no error.
  open_.erase(datasetId);
  return S_OK;
}

// ---------------------------------------------------------------------------
// The host's workspace interfaces, passed on

HRESULT StorageWorkspace::get_ConnectionProperties(IPropertySet** properties) {
  // The host's answer comes back unchanged, and nothing is cached on the way.
  return Call(host_, &IWorkspace::get_ConnectionProperties, properties);
}
HRESULT StorageWorkspace::get_WorkspaceFactory(IWorkspaceFactory** factory) {
  return Call(host_, &IWorkspace::get_WorkspaceFactory, factory);
}
HRESULT StorageWorkspace::get_Datasets(LONG type, IEnumDataset** datasets) {
  return Call(host_, &IWorkspace::get_Datasets, type, datasets);
}
HRESULT StorageWorkspace::get_DatasetNames(LONG type, IEnumDatasetName** names) {
  return Call(host_, &IWorkspace::get_DatasetNames, type, names);
}
HRESULT StorageWorkspace::get_PathName(BSTR* path) {
  return Call(host_, &IWorkspace::get_PathName, path);
}
HRESULT StorageWorkspace::get_Type(LONG* type) {
  return Call(host_, &IWorkspace::get_Type, type);
}
HRESULT StorageWorkspace::IsDirectory(VARIANT_BOOL* isDirectory) {
  return Call(host_, &IWorkspace::IsDirectory, isDirectory);
}
HRESULT StorageWorkspace::Exists(VARIANT_BOOL* exists) {
  return Call(host_, &IWorkspace::Exists, exists);
}
HRESULT StorageWorkspace::ExecuteSQL(BSTR statement) {
  // Goes through IWorkspace, so it works even where the host has no IWorkspaceSql, which Execute
  // needs.
  return Call(host_, &IWorkspace::ExecuteSQL, statement);
}
HRESULT StorageWorkspace::AddAggregatedWorkspace(IWorkspace* workspace) {
  return Call(host_, &IWorkspace::AddAggregatedWorkspace, workspace);
}

HRESULT StorageWorkspace::OpenTable(BSTR name, ITable** table) {
  // A host without IFeatureWorkspace answers E_NOTIMPL for this whole group.
  return Call(tables_, &IFeatureWorkspace::OpenTable, name, table);
}
HRESULT StorageWorkspace::CreateTable(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                      BSTR configKeyword, ITable** table) {
  return Call(tables_, &IFeatureWorkspace::CreateTable, name, fields, clsid, extClsid,
              configKeyword, table);
}
HRESULT StorageWorkspace::OpenFeatureClass(BSTR name, IFeatureClass** featureClass) {
  return Call(tables_, &IFeatureWorkspace::OpenFeatureClass, name, featureClass);
}
HRESULT StorageWorkspace::CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid,
                                             IUID* extClsid, LONG featureType, BSTR shapeFieldName,
                                             BSTR configKeyword, IFeatureClass** featureClass) {
  return Call(tables_, &IFeatureWorkspace::CreateFeatureClass, name, fields, clsid, extClsid,
              featureType, shapeFieldName, configKeyword, featureClass);
}
HRESULT StorageWorkspace::OpenFeatureDataset(BSTR name, IUnknown** dataset) {
  return Call(tables_, &IFeatureWorkspace::OpenFeatureDataset, name, dataset);
}
HRESULT StorageWorkspace::CreateFeatureDataset(BSTR name, ISpatialReference* reference,
                                               IUnknown** dataset) {
  return Call(tables_, &IFeatureWorkspace::CreateFeatureDataset, name, reference, dataset);
}
HRESULT StorageWorkspace::CreateQueryDef(IQueryDef** queryDef) {
  return Call(tables_, &IFeatureWorkspace::CreateQueryDef, queryDef);
}
HRESULT StorageWorkspace::OpenFeatureQuery(BSTR name, IQueryDef* queryDef, IUnknown** dataset) {
  return Call(tables_, &IFeatureWorkspace::OpenFeatureQuery, name, queryDef, dataset);
}
HRESULT StorageWorkspace::OpenRelationshipClass(BSTR name, IUnknown** relationship) {
  return Call(tables_, &IFeatureWorkspace::OpenRelationshipClass, name, relationship);
}
HRESULT StorageWorkspace::CreateRelationshipClass(BSTR name, IUnknown* origin,
                                                  IUnknown* destination, IUnknown** relationship) {
  return Call(tables_, &IFeatureWorkspace::CreateRelationshipClass, name, origin, destination,
              relationship);
}
HRESULT StorageWorkspace::OpenRelationshipQuery(IUnknown* relationship, VARIANT_BOOL joinForward,
                                                IQueryFilter* filter, ITable** table) {
  return Call(tables_, &IFeatureWorkspace::OpenRelationshipQuery, relationship, joinForward, filter,
              table);
}

HRESULT StorageWorkspace::StartEditing(VARIANT_BOOL withUndoRedo) {
  // No editing state is kept here: a session started through this object is the host's own, and
  // IsBeingEdited asks the host each time.
  return Call(edit_, &IWorkspaceEdit::StartEditing, withUndoRedo);
}
HRESULT StorageWorkspace::StopEditing(VARIANT_BOOL saveEdits) {
  return Call(edit_, &IWorkspaceEdit::StopEditing, saveEdits);
}
HRESULT StorageWorkspace::StartEditOperation() {
  return Call(edit_, &IWorkspaceEdit::StartEditOperation);
}
HRESULT StorageWorkspace::StopEditOperation() {
  return Call(edit_, &IWorkspaceEdit::StopEditOperation);
}
HRESULT StorageWorkspace::AbortEditOperation() {
  return Call(edit_, &IWorkspaceEdit::AbortEditOperation);
}
HRESULT StorageWorkspace::UndoEditOperation() {
  return Call(edit_, &IWorkspaceEdit::UndoEditOperation);
}
HRESULT StorageWorkspace::RedoEditOperation() {
  return Call(edit_, &IWorkspaceEdit::RedoEditOperation);
}
HRESULT StorageWorkspace::IsBeingEdited(VARIANT_BOOL* beingEdited) {
  return Call(edit_, &IWorkspaceEdit::IsBeingEdited, beingEdited);
}
HRESULT StorageWorkspace::HasUndos(VARIANT_BOOL* hasUndos) {
  return Call(edit_, &IWorkspaceEdit::HasUndos, hasUndos);
}
HRESULT StorageWorkspace::HasRedos(VARIANT_BOOL* hasRedos) {
  return Call(edit_, &IWorkspaceEdit::HasRedos, hasRedos);
}
HRESULT StorageWorkspace::EnableUndoRedo() {
  return Call(edit_, &IWorkspaceEdit::EnableUndoRedo);
}
HRESULT StorageWorkspace::DisableUndoRedo() {
  return Call(edit_, &IWorkspaceEdit::DisableUndoRedo);
}
HRESULT StorageWorkspace::HasEdits(VARIANT_BOOL* hasEdits) {
  return Call(edit_, &IWorkspaceEdit::HasEdits, hasEdits);
}

HRESULT StorageWorkspace::QualifyColumnName(BSTR table, BSTR column, BSTR* qualified) {
  return Call(syntax_, &ISQLSyntax::QualifyColumnName, table, column, qualified);
}
HRESULT StorageWorkspace::QualifyTableName(BSTR database, BSTR owner, BSTR table, BSTR* qualified) {
  return Call(syntax_, &ISQLSyntax::QualifyTableName, database, owner, table, qualified);
}

HRESULT StorageWorkspace::OpenObjectClass(LONG objectClassID, IObjectClass** objectClass) {
  return Call(lookup_, &IObjectClassLookup::OpenObjectClass, objectClassID, objectClass);
}

HRESULT StorageWorkspace::SelectRows(BSTR statement, VARIANT parameters, VARIANT* columnNames,
                                     VARIANT* rows) {
  // The VARIANT is passed on as a plain structure copy; its contents stay the caller's to clear.
  return Call(sql_, &IWorkspaceSql::SelectRows, statement, parameters, columnNames, rows);
}
HRESULT StorageWorkspace::Execute(BSTR statement, VARIANT parameters, LONG* changes) {
  return Call(sql_, &IWorkspaceSql::Execute, statement, parameters, changes);
}
HRESULT StorageWorkspace::BeginTransaction(ULONG* token) {
  // The token comes from the host and goes back to it as given. Open transactions are not tracked
  // here, so pairing each begin with a commit or an abort rests with the caller.
  return Call(sql_, &IWorkspaceSql::BeginTransaction, token);
}
HRESULT StorageWorkspace::CommitTransaction(ULONG token) {
  return Call(sql_, &IWorkspaceSql::CommitTransaction, token);
}
HRESULT StorageWorkspace::AbortTransaction(ULONG token) {
  return Call(sql_, &IWorkspaceSql::AbortTransaction, token);
}
HRESULT StorageWorkspace::get_RollbackCount(ULONGLONG* count) {
  return Call(sql_, &IWorkspaceSql::get_RollbackCount, count);
}
HRESULT StorageWorkspace::TakeThrownAwayReason(ULONG token, BSTR* reason) {
  return Call(sql_, &IWorkspaceSql::TakeThrownAwayReason, token, reason);
}

HRESULT StorageWorkspace::ReadQuery(BSTR statement, IQueryRowSink* sink) {
  // The sink is handed to the host directly, with no relay in between.
  return Call(query_, &IWorkspaceQuery::ReadQuery, statement, sink);
}

}  // namespace storage
