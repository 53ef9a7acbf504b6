// SQLite workspaces of the host for the benchmarks' settings: made in a folder
// and written with statements; any failure ends the program, since a setting
// that is not what it says would measure nothing.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "com/com_ptr.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/sql_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"

namespace bench_workspace {

inline ComPtr<IWorkspace> Create(const std::filesystem::path& file) {
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IWorkspace> workspace;
  BString path(com::Utf8ToUtf16(file.string()));
  if (FAILED(QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER)) ||
      FAILED(factory->Create(path.Get(), workspace.Put()))) {
    std::abort();
  }
  return workspace;
}

inline void Execute(IWorkspace* workspace, const std::u16string& statement) {
  ComPtr<IWorkspaceSql> sql = ComPtr<IWorkspace>(workspace).As<IWorkspaceSql>();
  VARIANT none;
  VariantInit(&none);
  LONG changes = 0;
  BString text(statement);
  if (!sql || FAILED(sql->Execute(text.Get(), none, &changes))) std::abort();
}

}  // namespace bench_workspace
