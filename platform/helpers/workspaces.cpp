/*
 * Finds the workspaces and object classes behind a dataset's data sources, and keeps those it has
 * opened in two process-wide caches. GetWorkspaceByDataSource looks in the cache, and on a miss
 * RestoreWorkspace rebuilds the connection from the stored row; the GetObjectClass overload for
 * datasets builds on it. FindDataSourceID goes the other way, opening data sources until
 * ComparePhysicalWorkspace recognises the given workspace. One mutex guards both caches but is not
 * held while something is opened. Entries keep their dataset alive until one of the Release
 * functions drops them.
 */
#include "helpers/workspaces.h"

#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>

#include "com/bstr.h"
#include "com/errorinfo.h"
#include "com/format.h"
#include "com/guarded.h"
#include "com/text.h"
#include "components/data_source_provider.h"
#include "components/provider_category.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "helpers/report.h"
#include "host/geodatabase/uid.h"

using com::Guarded;

namespace {

// COM promises the same pointer for an object only when it is asked for IUnknown; its other
// interface pointers may differ. Cache keys and comparisons therefore go through this function.
ComPtr<IUnknown> IdentityOf(IUnknown* object) {
  ComPtr<IUnknown> identity;
  if (object) object->QueryInterface(IUnknown::iid, identity.PutVoid());
  return identity;
}

// The caches hold the storage object by reference, so that its identity, which
// keys them, cannot be taken by another object while an entry lives.
struct DataSourceEntry {
  // The key holds only a raw pointer; this reference is what keeps it valid.
  ComPtr<IUnknown> storage;
  ComPtr<IWorkspace> workspace;
};
struct ObjectClassEntry {
  ComPtr<IUnknown> storage;
  ComPtr<IObjectClass> objectClass;
};

// The workspaces are keyed by storage identity and data-source ID, the object classes by those two
// and the object-class ID. DropEntries relies on the first two parts having the same positions in
// both keys.
struct Caches {
  std::mutex mutex;
  std::map<std::pair<IUnknown*, LONG>, DataSourceEntry> workspaces;
  std::map<std::tuple<IUnknown*, LONG, LONG>, ObjectClassEntry> objectClasses;
};

Caches& TheCaches() {
  // A function-local static is built on first use, and C++ makes that initialisation thread-safe.
  static Caches caches;
  return caches;
}

// Takes the entries whose key matches out of `cache`, so that they are let go
// after the lock: releasing a workspace or a storage object may call back.
template <class Map, class Matches>
Map TakeEntries(Map& cache, Matches&& matches) {
  Map taken;
  for (auto at = cache.begin(); at != cache.end();) {
    // extract takes the node at `at` out of the map, so the following position has to be found
    // first.
    const auto next = std::next(at);
    if (matches(at->first)) taken.insert(cache.extract(at));
    at = next;
  }
  return taken;
}

// Drops the entries of `storage` whose data-source ID `ofDataSource` accepts
// from one of the caches.
template <class Map, class OfDataSource>
void DropEntries(Map Caches::*cache, ISchematicDBDataset* storage, OfDataSource ofDataSource) {
  const ComPtr<IUnknown> identity = IdentityOf(storage);
  if (!identity) return;
  Caches& caches = TheCaches();
  Map dropped;  // let go after the lock
  std::lock_guard<std::mutex> lock(caches.mutex);
  // `dropped` is declared before the lock and so destroyed after it: the mutex is already free
  // when the references are released. Swapping the two declarations would release them under the
  // lock.
  dropped = TakeEntries(caches.*cache, [&](const auto& key) {
    return std::get<0>(key) == identity.Get() && ofDataSource(std::get<1>(key));
  });
}

// The filter for dropping a dataset's entries whatever their data source.
bool AnyDataSource(LONG) {
  return true;
}

// Rebuilds a workspace from its stored row in steps: find the data source, read its class
// identifier and connection blob, create the provider, load the blob into it, then ask it for the
// workspace. Nothing is cached here; GetWorkspaceByDataSource does that.
HRESULT RestoreWorkspace(ISchematicDBDataset* storage, LONG dataSourceId,
                         ComPtr<IWorkspace>* workspace) {
  ComPtr<IStoredDataSourceContainer> container;
  HRESULT hr = storage->QueryInterface(IStoredDataSourceContainer::iid, container.PutVoid());
  if (FAILED(hr)) return hr;
  ComPtr<IStoredDataSource> stored;
  hr = container->GetStoredDataSource(dataSourceId, stored.Put());
  if (FAILED(hr)) return hr;
  // The container can succeed without finding the ID, so a null result needs its own error.
  if (!stored) {
    return ReportHelperError(
        E_INVALIDARG, com::FormatW(u"The dataset has no data source of ID %d", dataSourceId));
  }
  ComPtr<IUID> clsid;
  ComPtr<IMemoryBlobStream> blob;
  GUID providerClass{};
  hr = stored->get_CLSID(clsid.Put());
  if (SUCCEEDED(hr)) hr = host::geodatabase::GuidOfUid(clsid.Get(), &providerClass);
  if (SUCCEEDED(hr)) hr = stored->get_Connection(blob.Put());
  // The row names the class to create: only a registered data-source provider may run.
  if (SUCCEEDED(hr) && !components::IsDataSourceProviderClass(providerClass)) {
    return ReportHelperError(
        E_FAIL,
        com::FormatW(u"The data source of ID %d names %s, which is not a data-source provider",
                     dataSourceId, com::GuidToString(providerClass).c_str()));
  }
  ComPtr<IPersistStream> provider;
  // Creation has to stay behind the provider check above, since the class identifier comes from
  // stored data.
  if (SUCCEEDED(hr)) hr = QvCreateInstance(providerClass, &provider, CLSCTX_INPROC_SERVER);
  ComPtr<IStream> stream = blob.As<IStream>();
  // Load must come before get_Workspace: a freshly created provider knows nothing of the
  // connection until it has read the blob.
  if (SUCCEEDED(hr)) hr = provider->Load(stream.Get());
  ComPtr<ISchematicConnection> connection = provider.As<ISchematicConnection>();
  ComPtr<IUnknown> opened;
  // A provider that does not offer ISchematicConnection cannot give a workspace and fails with
  // E_NOINTERFACE.
  if (SUCCEEDED(hr)) hr = connection ? connection->get_Workspace(opened.Put()) : E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = opened.As(workspace);
  return hr;
}

// The result of get_PathName is not examined: a workspace that gives no path yields an empty
// string, which SameFile treats as matching nothing.
std::u16string PathOf(IWorkspace* workspace) {
  BString path;
  if (workspace) workspace->get_PathName(path.Put());
  return std::u16string(path.View());
}

// The host workspace behind a storage workspace; any other workspace as it is.
ComPtr<IUnknown> Unwrapped(IUnknown* workspace) {
  ComPtr<ISchematicWorkspace> storage;
  ComPtr<IWorkspace> host;
  // Only one level is unwrapped. If the host workspace cannot be obtained, the storage workspace
  // itself is the answer.
  if (workspace &&
      SUCCEEDED(workspace->QueryInterface(ISchematicWorkspace::iid, storage.PutVoid())) &&
      SUCCEEDED(storage->get_HostWorkspace(host.Put())) && host) {
    return IdentityOf(host.Get());
  }
  return IdentityOf(workspace);
}

bool SameFile(const std::u16string& first, const std::u16string& second) {
  // Two workspaces without a path are not the same place, although their empty strings are equal.
  if (first.empty() || second.empty()) return false;
  if (first == second) return true;
  std::error_code error;
  // weakly_canonical resolves links and ".." in the part of the path that exists, so
  // "/data/x/../a.gdb" and "/data/a.gdb" compare equal when /data/x is a plain directory. The
  // error_code form reports a file-system failure, which counts as no match.
  const auto a = std::filesystem::weakly_canonical(com::Utf16ToUtf8(first), error);
  if (error) return false;
  const auto b = std::filesystem::weakly_canonical(com::Utf16ToUtf8(second), error);
  return !error && a == b;
}

}  // namespace

HRESULT GetWorkspaceByDataSource(ISchematicDBDataset* storage, LONG dataSourceId,
                                 IWorkspace** workspace) {
  if (!workspace) return E_POINTER;
  *workspace = nullptr;
  if (!storage) return E_INVALIDARG;
  // ID 0 stands for the dataset's own workspace; it is fetched each time and never enters the
  // workspace cache.
  if (dataSourceId == 0) return storage->get_Workspace(workspace);
  return Guarded([&] {
    const ComPtr<IUnknown> identity = IdentityOf(storage);
    Caches& caches = TheCaches();
    const auto key = std::make_pair(identity.Get(), dataSourceId);
    {
      std::lock_guard<std::mutex> lock(caches.mutex);
      const auto found = caches.workspaces.find(key);
      // The copy is made while the lock is held, because another thread could otherwise drop the
      // entry before the caller has its own reference.
      if (found != caches.workspaces.end()) return found->second.workspace.CopyTo(workspace);
    }
    ComPtr<IWorkspace> restored;
    // The lock has been given up by now, so the provider's code runs without it. A failure is not
    // cached, so the next call tries again.
    const HRESULT hr = RestoreWorkspace(storage, dataSourceId, &restored);
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(caches.mutex);
    caches.workspaces[key] = DataSourceEntry{identity, restored};
    return restored.CopyTo(workspace);
  });
}

// This overload works on a workspace already at hand and uses no cache.
HRESULT GetObjectClass(IWorkspace* workspace, LONG objectClassId, IObjectClass** objectClass) {
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  if (!workspace) return E_INVALIDARG;
  ComPtr<IObjectClassLookup> lookup;
  const HRESULT hr = workspace->QueryInterface(IObjectClassLookup::iid, lookup.PutVoid());
  return FAILED(hr) ? hr : lookup->OpenObjectClass(objectClassId, objectClass);
}

HRESULT GetObjectClass(ISchematicDBDataset* storage, LONG dataSourceId, LONG objectClassId,
                       IObjectClass** objectClass) {
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  if (!storage) return E_INVALIDARG;
  return Guarded([&] {
    const ComPtr<IUnknown> identity = IdentityOf(storage);
    Caches& caches = TheCaches();
    // The data source is part of the key because object-class IDs are looked up per workspace: ID
    // 5 in one data source is not ID 5 in another.
    const auto key = std::make_tuple(identity.Get(), dataSourceId, objectClassId);
    {
      std::lock_guard<std::mutex> lock(caches.mutex);
      const auto found = caches.objectClasses.find(key);
      if (found != caches.objectClasses.end()) {
        return found->second.objectClass.CopyTo(objectClass);
      }
    }
    ComPtr<IWorkspace> workspace;
    ComPtr<IObjectClass> opened;
    // This call locks the same mutex, which is not recursive, so the lookup lock above has to end
    // in its own block first.
    HRESULT hr = GetWorkspaceByDataSource(storage, dataSourceId, workspace.Put());
    if (SUCCEEDED(hr)) hr = GetObjectClass(workspace.Get(), objectClassId, opened.Put());
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(caches.mutex);
    caches.objectClasses[key] = ObjectClassEntry{identity, opened};
    return opened.CopyTo(objectClass);
  });
}

// Answers 0 for the dataset's own workspace, otherwise the ID of the first stored data source on
// the same physical workspace. `*id` stays -2 on failure.
HRESULT FindDataSourceID(ISchematicDBDataset* storage, IWorkspace* workspace, VARIANT_BOOL reserved,
                         LONG* id) {
  if (!id) return E_POINTER;
  *id = -2;
  if (!storage || !workspace) {
    return ReportHelperError(E_INVALIDARG, u"A data source is found for a dataset and a workspace");
  }
  if (reserved != VARIANT_FALSE) {
    return ReportHelperError(E_INVALIDARG, u"The flag of the data-source lookup is reserved");
  }
  return Guarded([&] {
    ComPtr<IWorkspace> own;
    HRESULT hr = storage->get_Workspace(own.Put());
    if (FAILED(hr)) return hr;
    // The dataset's own workspace is tried first, so 0 wins even if a stored data source points to
    // the same place.
    if (ComparePhysicalWorkspace(own.Get(), workspace)) {
      *id = 0;
      return S_OK;
    }
    ComPtr<IStoredDataSourceContainer> container;
    ComPtr<IEnumStoredDataSource> dataSources;
    hr = storage->QueryInterface(IStoredDataSourceContainer::iid, container.PutVoid());
    if (SUCCEEDED(hr)) hr = container->get_StoredDataSources(dataSources.Put());
    if (FAILED(hr)) return hr;
    // Data sources passed over report why; a match answers with the error
    // object that stood before.
    ComPtr<IErrorInfo> standing;
    // GetErrorInfo also clears the thread's error object, so it has to be put back before a match
    // is returned.
    GetErrorInfo(0, standing.Put());
    ComPtr<IStoredDataSource> dataSource;
    while (dataSources->Next(dataSource.Put()) == S_OK && dataSource) {
      LONG dataSourceId = 0;
      ComPtr<IWorkspace> restored;
      // A data source that cannot be opened is passed over, so one broken row does not end the
      // search. Those that do open stay in the workspace cache, matching or not.
      if (SUCCEEDED(dataSource->get_ID(&dataSourceId)) &&
          SUCCEEDED(GetWorkspaceByDataSource(storage, dataSourceId, restored.Put())) &&
          ComparePhysicalWorkspace(restored.Get(), workspace)) {
        SetErrorInfo(0, standing.Get());
        *id = dataSourceId;
        return S_OK;
      }
    }
    return ReportHelperError(E_FAIL, u"No data source of the dataset is on that workspace");
  });
}

HRESULT BuildSchematicConnectionFromWorkspace(IWorkspace* workspace,
                                              ISchematicConnection** connection) {
  return components::MakeDataSourceProvider(workspace, connection);
}

// Compares in two stages: the same object once storage workspaces are unwrapped, then the same
// file by path. Two separately opened workspaces on one file are therefore equal.
bool ComparePhysicalWorkspace(IUnknown* first, IUnknown* second) {
  if (!first || !second) return false;
  // The result is a bool with no room for an error, so an exception, for instance from a failed
  // allocation, becomes "not the same".
  try {
    const ComPtr<IUnknown> a = Unwrapped(first);
    const ComPtr<IUnknown> b = Unwrapped(second);
    if (a.Get() == b.Get()) return true;
    const ComPtr<IWorkspace> workspaceA = a.As<IWorkspace>();
    const ComPtr<IWorkspace> workspaceB = b.As<IWorkspace>();
    return SameFile(PathOf(workspaceA.Get()), PathOf(workspaceB.Get()));
  } catch (...) {
    return false;
  }
}

HRESULT GetRemoteDatabase(IWorkspace* workspace, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (!workspace) return E_INVALIDARG;
  return Guarded([&] {
    const std::u16string path = PathOf(workspace);
    // The name is the last path component without its final extension: "/data/city.gdb" gives
    // "city". Without a path the result is an empty BSTR, not null.
    const std::u16string stem =
        path.empty()
            ? std::u16string()
            : com::Utf8ToUtf16(std::filesystem::path(com::Utf16ToUtf8(path)).stem().string());
    *name = SysAllocStringLen(stem.data(), static_cast<UINT>(stem.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
  });
}

void ReleaseObjectClassCache(ISchematicDBDataset* storage) {
  DropEntries(&Caches::objectClasses, storage, AnyDataSource);
}

// Drops the workspaces only; object classes opened from them stay cached until
// ReleaseObjectClassCache is called.
void ReleaseDataSourceCache(ISchematicDBDataset* storage) {
  DropEntries(&Caches::workspaces, storage, AnyDataSource);
}

// Drops one data source from both caches, so the next request opens its workspace and its object
// classes anew.
void ReleaseDataSourceCache(ISchematicDBDataset* storage, LONG dataSourceId) {
  const auto ofDataSource = [dataSourceId](LONG id) { return id == dataSourceId; };
  DropEntries(&Caches::workspaces, storage, ofDataSource);
  DropEntries(&Caches::objectClasses, storage, ofDataSource);
}
