/*
 * Presents a workspace as a dataset by asking the workspace anew at each call for its path, its
 * tables and its properties, so nothing here can go stale. Workspace::Create has the object made
 * once the workspace exists, and Workspace::QueryOther hands out its IDataset. Changing operations
 * such as copying, deleting and renaming are declined, and the matching Can methods say so
 * beforehand.
 */
#include "host/geodatabase/workspace_dataset.h"

#include "com/com_object.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/enumerators.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/names.h"
#include "host/geodatabase/workspace.h"

namespace host::geodatabase {

namespace {

// The workspace as a dataset; an inner object of the workspace.
class WorkspaceDataset final : public com::Object<WorkspaceDataset, IDataset> {
 public:
  explicit WorkspaceDataset(Workspace* workspace) : workspace_(workspace) {}

  // For a file city.sqlite the name is "city"; get_FullName uses the same base name, so the two
  // must change together.
  HRESULT get_Name(BSTR* name) override { return GiveText(BaseName(Path()), name); }
  HRESULT get_FullName(IName** name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    return Guarded([&] {
      ComPtr<IWorkspaceName> workspaceName;
      ComPtr<IDatasetName> datasetName;
      HRESULT hr = WorkspaceName::Create(Path(), workspace_, &workspaceName);
      if (SUCCEEDED(hr)) {
        // The dataset name has the workspace's own name as its parent, then is asked for IName,
        // the interface the caller wants.
        hr = DatasetName::Create(BaseName(Path()), kDatasetContainer, workspaceName.Get(),
                                 &datasetName);
      }
      if (SUCCEEDED(hr)) {
        hr = datasetName->QueryInterface(IName::iid, reinterpret_cast<void**>(name));
      }
      return hr;
    });
  }
  HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
  HRESULT put_BrowseName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Type(LONG* type) override {
    if (!type) return E_POINTER;
    *type = kDatasetContainer;
    return S_OK;
  }
  HRESULT get_Category(BSTR* category) override { return GiveText(u"SQLite Database", category); }
  HRESULT get_Subsets(IEnumDataset** subsets) override {
    if (!subsets) return E_POINTER;
    *subsets = nullptr;
    return Guarded([&] {
      std::vector<ComPtr<IDataset>> datasets;
      // kDatasetAny takes in feature classes and plain tables alike, and opens every one that is
      // not damaged.
      const HRESULT hr = workspace_->Datasets(kDatasetAny, &datasets);
      return SUCCEEDED(hr) ? MakeEnumerator<IEnumDataset, IDataset>(std::move(datasets), subsets)
                           : hr;
    });
  }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    if (!workspace) return E_POINTER;
    *workspace = workspace_;
    // The reference given to the caller is counted on the workspace, unlike the pointer kept here.
    workspace_->AddRef();
    return S_OK;
  }
  HRESULT get_PropertySet(IPropertySet** properties) override {
    return workspace_->get_ConnectionProperties(properties);
  }
  HRESULT CanCopy(VARIANT_BOOL* canCopy) override { return GiveFlag(false, canCopy); }
  HRESULT Copy(BSTR, IWorkspace*, IDataset** copy) override {
    if (copy) *copy = nullptr;
    return E_NOTIMPL;
  }
  HRESULT CanDelete(VARIANT_BOOL* canDelete) override { return GiveFlag(false, canDelete); }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL* canRename) override { return GiveFlag(false, canRename); }
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }

 private:
  const std::u16string& Path() const { return workspace_->Db()->Path(); }

  // Not counted, because the workspace already holds this object and a counted pointer back would
  // keep both alive for ever.
  Workspace* workspace_;  // the outer object, which holds this one
};

}  // namespace

HRESULT MakeWorkspaceDataset(Workspace* workspace, IUnknown** inner) {
  // COM lets an aggregated object be asked only for IUnknown when it is made. That unknown is the
  // object's own, which the workspace keeps and queries for IDataset.
  return com::CreateComInstance<WorkspaceDataset>(workspace->Inner(), IUnknown::iid,
                                                  reinterpret_cast<void**>(inner), workspace);
}

}  // namespace host::geodatabase
