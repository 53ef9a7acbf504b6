// Names of workspaces and datasets: what IName::Open opens again.
//
// A workspace name holds the path and type of its workspace; a workspace in
// memory has no path, so its name holds the workspace itself. A dataset name
// holds the dataset's name and type and its workspace's name; the full name of a
// workspace as a dataset is a dataset name of type kDatasetContainer, named by
// the file's base name without extension, which opens the workspace.
#pragma once

#include <string>

#include "com/com_object.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"

namespace host::geodatabase {

class WorkspaceName final : public com::Object<WorkspaceName, IName, IWorkspaceName> {
 public:
  // The name of an open workspace (held when it is in memory).
  static HRESULT Create(const std::u16string& path, IWorkspace* memoryWorkspace,
                        ComPtr<IWorkspaceName>* out);

  // IName: the name string is the path.
  HRESULT get_NameString(BSTR* text) override;
  HRESULT put_NameString(BSTR text) override;
  HRESULT Open(IUnknown** object) override;
  // IWorkspaceName
  HRESULT get_PathName(BSTR* path) override;
  HRESULT put_PathName(BSTR path) override;
  HRESULT get_Type(LONG* type) override;
  HRESULT put_Type(LONG type) override;

 private:
  std::u16string path_;
  LONG type_ = 1;  // kWorkspaceLocalDatabase
  ComPtr<IWorkspace> memory_;
};

class DatasetName final : public com::Object<DatasetName, IName, IDatasetName> {
 public:
  static HRESULT Create(const std::u16string& name, LONG type, IWorkspaceName* workspace,
                        ComPtr<IDatasetName>* out);

  // IName: the name string is the dataset's name.
  HRESULT get_NameString(BSTR* text) override;
  HRESULT put_NameString(BSTR text) override;
  // Opens the workspace, then the table or feature class of the name (the
  // workspace itself for a container).
  HRESULT Open(IUnknown** object) override;
  // IDatasetName
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_Type(LONG* type) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_WorkspaceName(IWorkspaceName** name) override;
  HRESULT putref_WorkspaceName(IWorkspaceName* name) override;

 private:
  std::u16string name_;
  LONG type_ = 10;  // kDatasetTable
  ComPtr<IWorkspaceName> workspace_;
};

// The base name of a path without its extension ("/a/b.gdb" gives "b").
std::u16string BaseName(const std::u16string& path);

}  // namespace host::geodatabase
