// Interfaces of the data sources of a schematic dataset.
//
// A data source is a named connection to a workspace whose rows feed the
// schematic objects; its connection object is an outside DataSourceProvider.
// The built-in data source "CURRENTDS" stands for the dataset's own workspace.
#pragma once

#include "com/unknown.h"
#include "host/geometry/slots.h"

struct ISchematicConnection;
struct ISchematicDataset;

struct ISchematicDataSource : IUnknown {
  static constexpr IID iid = "{28E044A1-346D-4300-87F9-E391662CB7D6}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Name(BSTR* name) = 0;
  ORVO_SLOT(2) virtual HRESULT put_Name(BSTR name) = 0;
  // The workspace object of the connection.
  ORVO_SLOT(3) virtual HRESULT get_Workspace(IUnknown** workspace) = 0;
  // Passed on unchanged to the connection.
  ORVO_SLOT(4) virtual HRESULT ForwardToConnection(IUnknown* argument) = 0;
  ORVO_SLOT(5) virtual HRESULT get_Connection(ISchematicConnection** connection) = 0;
  ORVO_SLOT(6) virtual HRESULT get_SchematicDataset(ISchematicDataset** dataset) = 0;
  // The stored ID; 0 for "CURRENTDS", -2 while the data source is not stored.
  ORVO_SLOT(7) virtual HRESULT get_ID(LONG* id) = 0;
  ORVO_SLOT(8) virtual HRESULT Delete() = 0;
  ORVO_SLOTS_END();
};

// The private side of a data source, used by the dataset and the classes.
struct ISchematicDataSourceImpl : IUnknown {
  static constexpr IID iid = "{0411F407-C1AB-4066-9B6F-A6824D1B0166}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT put_ID(LONG id) = 0;
  ORVO_SLOT(2) virtual HRESULT Terminate() = 0;
  // Runs a class query; the result is the provider's QueryResult.
  ORVO_SLOT(3) virtual HRESULT RunQuery(BSTR query, BSTR fieldIds, IUnknown** result) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicDataSourceDesign : IUnknown {
  static constexpr IID iid = "{A95127F5-80A4-433F-B304-C128408045F7}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT DesignOperation1(SHORT value, IUnknown** result) = 0;
  ORVO_SLOT(2) virtual HRESULT DesignOperation2(LONGLONG value, IUnknown** result) = 0;
  ORVO_SLOT(3) virtual HRESULT RunQuery(BSTR query, IUnknown** result) = 0;
  // The stored diagrams that use the data source.
  ORVO_SLOT(4) virtual HRESULT get_Diagrams(IUnknown** diagrams) = 0;
  ORVO_SLOT(5) virtual HRESULT IsUsed(VARIANT_BOOL* used) = 0;
  ORVO_SLOT(6) virtual HRESULT IsUnreferenced(VARIANT_BOOL* unreferenced) = 0;
  ORVO_SLOT(7) virtual HRESULT putref_Connection(ISchematicConnection* connection) = 0;
  ORVO_SLOTS_END();
};
