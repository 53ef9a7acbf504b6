// DataSourceProvider: the data-source provider for workspaces of the host's
// geodatabase (SQLite databases).
//
// Made for a workspace (MakeDataSourceProvider), it hands out that workspace;
// restored from its stored connection (IPersistStream::Load, connection_blob.h),
// it opens the database file when first asked for its workspace, so a file
// missing at load time does not stop the data source from loading. A provider of
// a workspace held in memory cannot be saved, nor its stored size given.
//
// RunQuery runs one SQL statement on the workspace's own connection through its
// query door (IWorkspaceQuery), which lets a query text only read: a text comes
// from a stored dataset that anyone may hand over. The rows go straight into
// the QueryResult (query_result.h) handed back, whose object-name column is the
// first name of the field-id text. A text that does not parse, holds a second
// statement, or asks for more than reading is refused there, before anything
// runs, with SCH_E_QUERY_FAILED, the workspace's reason and the statement; so
// is a query whose rows cannot be read. The design operations and
// ForwardToConnection have no meaning for this provider and answer E_NOTIMPL.
#pragma once

#include <string>

#include "com/com_object.h"
#include "com/stream.h"
#include "components/connection_blob.h"
#include "components/data_source_provider_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"

namespace components {

class DataSourceProvider final : public com::Object<DataSourceProvider, ISchematicConnection,
                                                    IDataSourceProvider, IPersistStream> {
 public:
  DataSourceProvider() = default;
  explicit DataSourceProvider(ComPtr<IWorkspace> workspace);

  // ISchematicConnection
  HRESULT get_Workspace(IUnknown** workspace) override;
  HRESULT ForwardToConnection(IUnknown* argument) override;
  HRESULT Open() override;

  // IDataSourceProvider
  HRESULT DesignOperation1(SHORT value, IUnknown** result) override;
  HRESULT DesignOperation2(LONGLONG value, IUnknown** result) override;
  HRESULT Attach(ISchematicDataSource* dataSource) override;
  HRESULT RunQuery(BSTR queryText, BSTR fieldIdText, IUnknown** result) override;
  HRESULT Reserved5() override;
  HRESULT Detach() override;

  // IPersistStream
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

  // The data source the provider serves, or null.
  ISchematicDataSource* AttachedDataSource() const { return dataSource_; }

 private:
  // The path of the database file; empty for a workspace held in memory.
  HRESULT Path(std::u16string* path);
  // The connection's stored form; SCHCMP_E_NOT_PERSISTABLE with its message for
  // a workspace held in memory.
  HRESULT StoredForm(ConnectionForm* form);

  ComPtr<IWorkspace> workspace_;
  std::u16string path_;                         // a restored connection's file, until it is opened
  ISchematicDataSource* dataSource_ = nullptr;  // uncounted: the data source holds us
  bool dirty_ = false;
};

// A new provider for `workspace`, as its connection.
HRESULT MakeDataSourceProvider(IWorkspace* workspace, ISchematicConnection** connection);

}  // namespace components
