#include "dataset/schematic_dataset.h"

#include "dataset/create_component.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/name_utilities.h"
#include "helpers/workspaces.h"
#include "host/geodatabase/ids.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

// The newest storage release a dataset takes.
constexpr LONG kNewestStorageRelease = 4;

// The terminating operation of each kind of child.
template <class IImpl>
void TerminateAs(ISchematicChildReference* child) {
  ComPtr<IImpl> impl;
  if (SUCCEEDED(child->QueryInterface(IImpl::iid, impl.PutVoid())) && impl) impl->Terminate();
}

}  // namespace

SchematicDataset::SchematicDataset(IUnknown* outer) : ConnectionPointContainer(outer) {
  // Neither failure is reported: without a property set the context variables
  // are not available, without a tracker every trigger answers E_FAIL.
  CreateRunning(CLSID_PropertySet, &context_);
  QvCreateInstance(CLSID_ListenerTracker, &tracker_, CLSCTX_INPROC_SERVER);
  AddConnectionPoint(ISchematicAlgorithmEvents::iid);
  AddConnectionPoint(ISchematicDatasetEvents::iid);
  AddConnectionPoint(ISchematicDatasetInternalEvents::iid);
}

SchematicDataset::~SchematicDataset() {
  ReleaseAllGuarded();
  NotifyStorageRelease();
  tracker_ = nullptr;
  storage_ = nullptr;
  context_ = nullptr;
  workspace_ = nullptr;
}

void SchematicDataset::FinalRelease() {
  // The count stays at 1 from here on: the destructor follows.
  NonDelegatingUnknown()->AddRef();
  ReleaseAllGuarded();
}

void SchematicDataset::ReleaseAllGuarded() noexcept {
  // Out of memory for a key on the way: the children left are not let go.
  Guarded([&] {
    ReleaseAll();
    return S_OK;
  });
}

HRESULT SchematicDataset::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicDataset, clsid);
}

HRESULT SchematicDataset::InternalQueryInterface(REFIID riid, void** out) {
  if (riid == IGeoDataset::iid || riid == ISchematicDatasetMigration::iid) {
    if (!LegacyModelPending()) return E_NOINTERFACE;
    if (FindInterface<IGeoDataset, ISchematicDatasetMigration>(this, riid, out)) return S_OK;
  }
  if (FindInterface<IDataset, IDatasetEditInfo, IMetadata, IMetadataEdit, ISchemaLock,
                    ISchematicDatasetLock, ISchematicFolderContainer, ISchematicDiagramContainer,
                    ISchematicDBDiagramClassContainer, ISchematicDBElementClassContainer,
                    ISchematicDBDiagramClassEntryContainer, ISQLPrivilege, IDatasetComponent,
                    ISchematicDatabaseRelease>(this, riid, out) ||
      FindInterface<ISchematicDataset, ISchematicDatasetImpl, ISchematicDatasetContext,
                    ISchematicDatasetImport, ISchematicDatasetDesign,
                    ISchematicAlgorithmEventsTrigger, ISchematicDatasetEventsTrigger,
                    ISchematicDatasetInternalEventsTrigger, ISchematicDataSourceContainer,
                    ISchematicElementClassContainer, ISchematicDiagramClassContainer,
                    ISchematicUserDispatchContainer, ISchematicDiagramClassEntryContainer>(
          this, riid, out)) {
    return S_OK;
  }
  return ConnectionPointContainer::InternalQueryInterface(riid, out);
}

HRESULT SchematicDataset::putref_DBDataset(ISchematicDBDataset* storage) {
  ComPtr<ISchematicDatabaseRelease> release;
  if (!storage || FAILED(QueryInterfaceAs(storage, &release)) || !release) return E_UNEXPECTED;
  if (storage_ && IsSameObject(storage_.Get(), storage)) return S_OK;
  // The registries were read from the storage object held: another one would
  // have them renamed and saved into tables they do not come from.
  if (IsLoaded()) return E_UNEXPECTED;
  LONG number = 0;
  const HRESULT hr = release->get_Release(&number);
  if (FAILED(hr)) return hr;
  if (number > kNewestStorageRelease) {
    return ReportError(SCH_E_STORAGE_RELEASE_TOO_NEW, ISchematicDataset::iid);
  }
  VARIANT_BOOL older = VARIANT_FALSE;
  ComPtr<IStoredDataset> stored;
  if (SUCCEEDED(QueryInterfaceAs(storage, &stored)) && stored) stored->get_IsOlderRelease(&older);
  legacy_ = older ? VARIANT_TRUE : VARIANT_FALSE;
  storage_.Assign(storage);
  return S_OK;
}

NameRegistry& SchematicDataset::RegistryOf(Registry registry) {
  return const_cast<NameRegistry&>(std::as_const(*this).RegistryOf(registry));
}

const NameRegistry& SchematicDataset::RegistryOf(Registry registry) const {
  switch (registry) {
    case Registry::kDataSources:
      return dataSources_;
    case Registry::kElementClasses:
      return elementClasses_;
    case Registry::kDiagramClasses:
      return diagramClasses_;
    case Registry::kUserDispatches:
      break;
  }
  return userDispatches_;
}

String SchematicDataset::KeyOf(Registry registry, std::u16string_view name) const {
  return RegistryOf(registry).KeyOf(name);
}

ISchematicChildReference* SchematicDataset::FindChild(Registry registry,
                                                      std::u16string_view key) const {
  return RegistryOf(registry).Find(key);
}

std::vector<ISchematicChildReference*> SchematicDataset::Children(Registry registry) const {
  return RegistryOf(registry).Children();
}

HRESULT SchematicDataset::RegisterChild(Registry registry, std::u16string_view key,
                                        ChildHold& child) {
  const HRESULT hr = RegistryOf(registry).Insert(key, child.Get());
  if (hr == S_OK) {
    (void)child.Detach();  // the registry's hold from now on
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  // Two rows of one name: the first keeps the key, the caller drops the second.
  HRESULT taken = E_FAIL;
  switch (registry) {
    case Registry::kDataSources:
      taken = SCH_E_DATASOURCE_EXISTS;
      break;
    case Registry::kElementClasses:
      taken = SCH_E_ELEMENTCLASS_EXISTS;
      break;
    case Registry::kDiagramClasses:
      taken = SCH_E_DIAGRAMCLASS_EXISTS;
      break;
    case Registry::kUserDispatches:
      return E_FAIL;
  }
  return Guarded([&] { return ReportError(taken, ISchematicDataset::iid, String(key).c_str()); });
}

int SchematicDataset::UnregisterChild(Registry registry, std::u16string_view key,
                                      ISchematicChildReference* child) {
  NameRegistry& names = RegistryOf(registry);
  if (!child || names.Find(key) != child) return 1;
  names.Remove(key);
  child->ReleaseWithoutParent();
  return 0;
}

HRESULT SchematicDataset::OpenSystemTable(ISchematicDBDataset* storage, const OLECHAR* nameTemplate,
                                          ICursor** cursor) {
  if (!cursor) return E_FAIL;
  *cursor = nullptr;
  ComPtr<IStoredDataset> stored;
  if (!storage || FAILED(QueryInterfaceAs(storage, &stored)) || !stored) return E_FAIL;
  return Guarded([&] {
    BString nameText(nameTemplate);
    BString tableName;
    HRESULT hr = stored->FormatTableName(nameText.Get(), tableName.Put());
    if (FAILED(hr)) return hr;
    ComPtr<ITable> table;
    if (FAILED(stored->OpenTable(tableName.Get(), table.Put())) || !table) return E_FAIL;
    return table->Search(nullptr, VARIANT_TRUE, cursor);
  });
}

bool SchematicDataset::IsDescriptorColumn(std::u16string_view name, const TableDescriptor& layout) {
  return IsDescriptorColumnName(name, layout, 0);
}

void SchematicDataset::ReleaseAll() {
  if (released_) return;
  released_ = true;
  // The removals the children's terminations call must not start a load now.
  loaded_ = VARIANT_TRUE;
  // Only this dataset's entries: other datasets keep theirs.
  ReleaseObjectClassCache(storage_.Get());
  ReleaseDataSourceCache(storage_.Get());
  // From the detachment on, nothing the children do passes on to the dataset.
  for (ISchematicChildReference* entry : classEntries_)
    entry->put_Parent(nullptr);
  for (const NameRegistry* names :
       {&dataSources_, &elementClasses_, &diagramClasses_, &userDispatches_}) {
    for (ISchematicChildReference* child : names->Children())
      child->put_Parent(nullptr);
  }
  // A child's termination takes it out of its registry through its removal;
  // a child left behind all the same is let go here.
  auto terminateAll = [](NameRegistry& names, void (*terminate)(ISchematicChildReference*)) {
    String key;
    ISchematicChildReference* child = nullptr;
    while (names.First(&key, &child)) {
      terminate(child);
      if (names.Find(key) == child) {
        names.Remove(key);
        child->ReleaseWithoutParent();
      }
    }
  };
  defaultDataSource_ = nullptr;
  terminateAll(dataSources_, TerminateAs<ISchematicDataSourceImpl>);
  terminateAll(userDispatches_, TerminateAs<ISchematicUserDispatchImpl>);
  TerminateClassEntries();
  terminateAll(elementClasses_, TerminateAs<ISchematicElementClassImpl>);
  terminateAll(diagramClasses_, TerminateAs<ISchematicDiagramClassImpl>);
  if (workspace_) {
    ComPtr<IWorkspaceEdit> edit = workspace_.As<IWorkspaceEdit>();
    if (edit) edit->StopEditing(VARIANT_FALSE);
  }
}

void SchematicDataset::NotifyStorageRelease() {
  if (!storage_) return;
  ComPtr<IWorkspace> workspace;
  LONG id = -2;
  storage_->get_Workspace(workspace.Put());
  storage_->get_ID(&id);
  ComPtr<ISchematicDatasetReleaseNotice> notice = workspace.As<ISchematicDatasetReleaseNotice>();
  if (notice && id != -2) notice->DatasetReleased(id);
}

}  // namespace orvo
