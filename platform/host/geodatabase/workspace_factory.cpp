/*
 * Turns a path, a property set or a request for a database in memory into a workspace. Each route
 * opens a Database first and passes it to Workspace::Create, so no workspace exists without an
 * open database.
 */
#include "host/geodatabase/workspace_factory.h"

#include "com/bstr.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/database.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace.h"

namespace host::geodatabase {

namespace {

// Nothing refers to this object by name; it registers the class when it is constructed, which
// Workspace::get_WorkspaceFactory depends on.
const com::ClassRegistration<SqliteWorkspaceFactory> kRegistration(CLSID_SqliteWorkspaceFactory);

// Shared by Create and OpenFromFile, which differ only in the mode. The database is moved into the
// workspace, so it is let go here if the workspace cannot be made.
HRESULT OpenWorkspace(BSTR path, Database::OpenMode mode, IWorkspace** workspace) {
  if (!workspace) return E_POINTER;
  *workspace = nullptr;
  std::shared_ptr<Database> db;
  const HRESULT hr = Database::OpenFile(TextOf(path), mode, &db);
  return SUCCEEDED(hr) ? Workspace::Create(std::move(db), workspace) : hr;
}

}  // namespace

HRESULT SqliteWorkspaceFactory::Create(BSTR path, IWorkspace** workspace) {
  return OpenWorkspace(path, Database::OpenMode::kCreate, workspace);
}

HRESULT SqliteWorkspaceFactory::OpenFromFile(BSTR path, IWorkspace** workspace) {
  return OpenWorkspace(path, Database::OpenMode::kOpenExisting, workspace);
}

HRESULT SqliteWorkspaceFactory::Open(IPropertySet* connectionProperties, IWorkspace** workspace) {
  // The out parameter comes first so that it is cleared even when the properties are null.
  if (!workspace) return E_POINTER;
  *workspace = nullptr;
  if (!connectionProperties) return E_POINTER;
  return Guarded([&] {
    BString key(u"DATABASE");
    Variant path;
    // The value must already be a string, as get_ConnectionProperties writes it; nothing is
    // converted, and a missing key gets the same error.
    if (FAILED(connectionProperties->GetProperty(key.Get(), path.Put())) ||
        path.Type() != VT_BSTR) {
      return ReportError(E_INVALIDARG, u"The connection properties name no DATABASE");
    }
    return OpenFromFile(path.Get().bstrVal, workspace);
  });
}

HRESULT SqliteWorkspaceFactory::CreateInMemory(IWorkspace** workspace) {
  if (!workspace) return E_POINTER;
  *workspace = nullptr;
  std::shared_ptr<Database> db;
  const HRESULT hr = Database::OpenMemory(&db);
  return SUCCEEDED(hr) ? Workspace::Create(std::move(db), workspace) : hr;
}

// A file that is no geodatabase is an answer and not an error: the flag is false and the result
// S_OK.
HRESULT SqliteWorkspaceFactory::IsWorkspace(BSTR path, VARIANT_BOOL* isWorkspace) {
  if (!isWorkspace) return E_POINTER;
  *isWorkspace = Database::IsGeodatabaseFile(TextOf(path)) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT SqliteWorkspaceFactory::get_WorkspaceType(LONG* type) {
  if (!type) return E_POINTER;
  *type = kWorkspaceLocalDatabase;
  return S_OK;
}

}  // namespace host::geodatabase
