// SqliteWorkspaceFactory: makes workspaces over SQLite databases, in files or in
// memory. Two workspaces opened on one file share its database (see Database).
#pragma once

#include "com/com_object.h"
#include "host/geodatabase/workspace_interfaces.h"

namespace host::geodatabase {

class SqliteWorkspaceFactory final : public com::Object<SqliteWorkspaceFactory, IWorkspaceFactory> {
 public:
  HRESULT Create(BSTR path, IWorkspace** workspace) override;
  HRESULT OpenFromFile(BSTR path, IWorkspace** workspace) override;
  HRESULT Open(IPropertySet* connectionProperties, IWorkspace** workspace) override;
  HRESULT CreateInMemory(IWorkspace** workspace) override;
  HRESULT IsWorkspace(BSTR path, VARIANT_BOOL* isWorkspace) override;
  HRESULT get_WorkspaceType(LONG* type) override;
};

}  // namespace host::geodatabase
