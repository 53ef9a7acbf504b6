/*
 * Remembers how to reach a workspace or dataset as text and a type, and opens it on request. A
 * workspace name gives back the workspace it holds, or else opens its path through the SQLite
 * factory. A dataset name first opens its workspace name and then looks its own text up there as a
 * table. The setters only change what a later Open uses, so an unusable path or name shows up in
 * Open and not when it is set.
 */
#include "host/geodatabase/names.h"

#include "com/class_table.h"
#include "framework/bstring.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/query_filter.h"

namespace host::geodatabase {

namespace {

const com::ClassRegistration<WorkspaceName> kWorkspaceNameRegistration(CLSID_WorkspaceName);
const com::ClassRegistration<DatasetName> kDatasetNameRegistration(CLSID_DatasetName);

}  // namespace

// The dot is looked for after the folders are cut off, so "/a.b/c" gives "c". Only the last
// extension goes ("x.y.gdb" gives "x.y"), a leading dot is kept (".gdb" stays whole), and a path
// that ends in a separator gives an empty name.
std::u16string BaseName(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"/\\");
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  return name;
}

HRESULT WorkspaceName::Create(const std::u16string& path, IWorkspace* memoryWorkspace,
                              ComPtr<IWorkspaceName>* out) {
  return Guarded([&] {
    ComPtr<WorkspaceName> name;
    const HRESULT hr = com::MakeObject(&name);
    if (FAILED(hr)) return hr;
    name->path_ = path;
    // With a path the workspace argument is ignored, since Open can find the workspace again.
    // Without one, this reference is the way back and keeps the workspace alive.
    if (path.empty()) name->memory_.Assign(memoryWorkspace);
    out->Assign(name.Get());
    return S_OK;
  });
}

HRESULT WorkspaceName::get_NameString(BSTR* text) {
  return GiveText(path_, text);
}
HRESULT WorkspaceName::put_NameString(BSTR text) {
  return put_PathName(text);
}
HRESULT WorkspaceName::get_PathName(BSTR* path) {
  return GiveText(path_, path);
}

HRESULT WorkspaceName::put_PathName(BSTR path) {
  const HRESULT hr = TakeText(path, &path_);
  // Open prefers the held workspace to the path, so without this a new path would have no effect.
  // If the text is refused, the workspace stays held.
  if (SUCCEEDED(hr)) memory_ = nullptr;
  return hr;
}

HRESULT WorkspaceName::get_Type(LONG* type) {
  if (!type) return E_POINTER;
  *type = type_;
  return S_OK;
}

HRESULT WorkspaceName::put_Type(LONG type) {
  type_ = type;
  return S_OK;
}

HRESULT WorkspaceName::Open(IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return Guarded([&] {
    // A held workspace is returned whatever the type says; the type matters only when a path has
    // to be opened.
    if (memory_) return memory_->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(object));
    if (type_ != kWorkspaceLocalDatabase) {
      return ReportError(E_FAIL, u"Only workspaces of local databases can be opened");
    }
    ComPtr<IWorkspaceFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_SqliteWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IWorkspaceFactory::iid, factory.PutVoid());
    ComPtr<IWorkspace> workspace;
    BString path(path_);
    if (SUCCEEDED(hr)) hr = factory->OpenFromFile(path.Get(), workspace.Put());
    if (SUCCEEDED(hr)) *object = workspace.Detach();
    return hr;
  });
}

HRESULT DatasetName::Create(const std::u16string& name, LONG type, IWorkspaceName* workspace,
                            ComPtr<IDatasetName>* out) {
  return Guarded([&] {
    ComPtr<DatasetName> made;
    const HRESULT hr = com::MakeObject(&made);
    if (FAILED(hr)) return hr;
    made->name_ = name;
    made->type_ = type;
    // The workspace name is shared, not copied: a path put on it later changes where this dataset
    // name opens.
    made->workspace_.Assign(workspace);
    out->Assign(made.Get());
    return S_OK;
  });
}

HRESULT DatasetName::get_NameString(BSTR* text) {
  return GiveText(name_, text);
}
HRESULT DatasetName::put_NameString(BSTR text) {
  return TakeText(text, &name_);
}
HRESULT DatasetName::get_Name(BSTR* name) {
  return GiveText(name_, name);
}
HRESULT DatasetName::put_Name(BSTR name) {
  return TakeText(name, &name_);
}

HRESULT DatasetName::get_Type(LONG* type) {
  if (!type) return E_POINTER;
  *type = type_;
  return S_OK;
}

HRESULT DatasetName::get_Category(BSTR* category) {
  switch (type_) {
    case kDatasetFeatureClass:
      return GiveText(u"SQLite Feature Class", category);
    case kDatasetContainer:
      return GiveText(u"SQLite Database", category);
    // Any type other than the two above is described as a table, the default type included.
    default:
      return GiveText(u"SQLite Table", category);
  }
}

HRESULT DatasetName::get_WorkspaceName(IWorkspaceName** name) {
  return workspace_.CopyTo(name);
}

HRESULT DatasetName::putref_WorkspaceName(IWorkspaceName* name) {
  workspace_.Assign(name);
  return S_OK;
}

HRESULT DatasetName::Open(IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return Guarded([&] {
    ComPtr<IName> workspaceName = workspace_.As<IName>();
    if (!workspaceName) return ReportError(E_FAIL, u"The dataset name has no workspace name");
    ComPtr<IUnknown> opened;
    HRESULT hr = workspaceName->Open(opened.Put());
    if (FAILED(hr)) return hr;
    // A container is the workspace itself, so the dataset's own name is not looked up.
    if (type_ == kDatasetContainer) {
      return opened->QueryInterface(IDataset::iid, reinterpret_cast<void**>(object));
    }
    ComPtr<IFeatureWorkspace> workspace = opened.As<IFeatureWorkspace>();
    if (!workspace) return ReportError(E_FAIL, u"The workspace has no tables");
    BString name(name_);
    ComPtr<ITable> table;
    hr = workspace->OpenTable(name.Get(), table.Put());
    // Both branches ask for IDataset, so a caller gets the same interface for a table as for a
    // container.
    if (SUCCEEDED(hr)) hr = table->QueryInterface(IDataset::iid, reinterpret_cast<void**>(object));
    return hr;
  });
}

}  // namespace host::geodatabase
