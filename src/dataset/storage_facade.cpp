#include "dataset/storage_facade.h"

#include "com/text.h"
#include "dataset/schematic_dataset.h"
#include "framework/bstring.h"
#include "helpers/workspaces.h"
#include "host/geodatabase/database_locks.h"
#include "host/geodatabase/ids.h"

namespace orvo {
namespace {

// Whether `lock` is a schema lock of another connection on a dataset named
// `name`. A lock that cannot tell its kind or owner counts as one that holds.
bool HoldsAgainstDeletion(IDatabaseLock* lock, std::u16string_view name) {
  LONG type = kDatabaseSchemaLock;
  lock->get_LockType(&type);
  if (type != kDatabaseSchemaLock) return false;
  VARIANT_BOOL own = VARIANT_FALSE;
  lock->get_IsOwnLock(&own);
  if (own) return false;
  BString locked;
  lock->get_DatasetName(locked.Put());
  return com::EqualsNoCase(locked.View(), name);
}

// The remote database's locks; E_FAIL when the workspace lists none.
HRESULT CheckRemoteLocks(IWorkspace* workspace, std::u16string_view name) {
  ComPtr<IDatabaseLocks> listing;
  if (FAILED(workspace->QueryInterface(IDatabaseLocks::iid, listing.PutVoid())) || !listing) {
    return E_FAIL;
  }
  ComPtr<IEnumDatabaseLock> locks;
  if (FAILED(listing->get_Locks(locks.Put())) || !locks) return E_FAIL;
  locks->Reset();
  ComPtr<IDatabaseLock> lock;
  while (locks->Next(lock.Put()) == S_OK && lock) {
    if (HoldsAgainstDeletion(lock.Get(), name)) return E_FAIL;
  }
  return S_OK;
}

}  // namespace

HRESULT CheckStoredDatasetDeletable(IDataset* stored) {
  ComPtr<IWorkspace> workspace;
  HRESULT hr = stored->get_Workspace(workspace.Put());
  if (FAILED(hr)) return hr;
  if (!workspace) return E_FAIL;
  LONG type = kWorkspaceFileSystem;
  hr = workspace->get_Type(&type);
  if (FAILED(hr)) return hr;
  if (type != kWorkspaceRemoteDatabase) return S_OK;
  BString name;
  if (FAILED(stored->get_Name(name.Put())) || name.Length() == 0) return E_FAIL;
  return CheckRemoteLocks(workspace.Get(), name.View());
}

HRESULT SchematicDataset::DeleteStoredDataset() {
  ComPtr<IDataset> stored = storage_.As<IDataset>();
  if (!stored) return E_FAIL;
  HRESULT hr = CheckStoredDatasetDeletable(stored.Get());
  if (SUCCEEDED(hr)) hr = stored->Delete();
  if (FAILED(hr)) return hr;
  // The storage workspace has forgotten the stored dataset; so do the helper
  // library's caches, which would otherwise keep it alive.
  ReleaseObjectClassCache(storage_.Get());
  ReleaseDataSourceCache(storage_.Get());
  storage_ = nullptr;
  return S_OK;
}

}  // namespace orvo
