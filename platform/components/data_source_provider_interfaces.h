// The interfaces of a data-source provider: the outside component that connects
// a schematic data source to the workspace its rows come from.
#pragma once

#include "com/unknown.h"
#include "interfaces/dataset.h"

struct ISchematicConnection : IUnknown {
  static constexpr IID iid = "{22FDA053-5EBA-4C54-AE60-9C6DE836EA8D}"_guid;
  // The workspace the connection leads to (callers ask it for IWorkspace).
  virtual HRESULT get_Workspace(IUnknown** workspace) = 0;
  // Requests of the provider's own; the data source passes them on unread.
  virtual HRESULT ForwardToConnection(IUnknown* argument) = 0;
  // Opens the workspace, for a connection whose get_Workspace gave nothing.
  virtual HRESULT Open() = 0;
};

struct IDataSourceProvider : IUnknown {
  static constexpr IID iid = "{6B4A1E34-3325-47A5-9F85-D7AACC3C28E0}"_guid;
  virtual HRESULT DesignOperation1(SHORT value, IUnknown** result) = 0;
  virtual HRESULT DesignOperation2(LONGLONG value, IUnknown** result) = 0;
  // The data source the provider serves, held without a reference until Detach.
  virtual HRESULT Attach(ISchematicDataSource* dataSource) = 0;
  // Runs a class query; the query result is the provider's.
  virtual HRESULT RunQuery(BSTR queryText, BSTR fieldIdText, IUnknown** result) = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Detach() = 0;
};
