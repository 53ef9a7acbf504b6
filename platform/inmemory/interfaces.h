// The interfaces that the in-memory workspace and class bases answer beyond
// those the host's geodatabase declares.
//
// Operations that callers reach by their place keep it (host/geometry/slots.h).
// An interface whose operations no caller of this system names is declared
// without operations: the bases answer it, and a derived class can hand it out.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "host/geometry/slots.h"

// ---------------------------------------------------------------------------
// Workspaces

// The connection of a workspace. An in-memory workspace is connected from the
// start; its path and factory are only kept.
struct IWorkspaceConnection : IUnknown {
  static constexpr IID iid = "{588E5A0F-D09B-11D1-AA7C-00C04FA33A15}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT Connect(IPropertySet* properties) = 0;
  ORVO_SLOT(2) virtual HRESULT Create(IPropertySet* properties) = 0;
  ORVO_SLOT(3) virtual HRESULT Disconnect() = 0;
  ORVO_SLOT(4) virtual HRESULT get_IsConnected(VARIANT_BOOL* connected) = 0;
  ORVO_SLOT(5)
  virtual HRESULT IsConnectedAs(IPropertySet* properties, VARIANT_BOOL* connected) = 0;
  // Takes one object whose meaning this model does not know.
  ORVO_SLOT(6) virtual HRESULT Reserved6(IUnknown* argument) = 0;
  ORVO_SLOT(7) virtual HRESULT putref_WorkspaceFactory(IWorkspaceFactory* factory) = 0;
  ORVO_SLOT(8) virtual HRESULT put_PathName(BSTR path) = 0;
  ORVO_SLOTS_END();
};

// The table registry of a workspace: tables found by their exact name.
struct IFeatureWorkspaceImpl : IUnknown {
  static constexpr IID iid = "{8952BA51-E087-11D1-888E-0000F877762D}"_guid;
  // The table registered under the name (counted); S_FALSE and null when none is.
  virtual HRESULT FindTable(BSTR name, ITable** table) = 0;
  // Makes the table findable under the name, without counting it: a table
  // unregisters itself before it goes. GDB_E_TABLE_EXISTS when the name is taken.
  virtual HRESULT RegisterTable(BSTR name, ITable* table) = 0;
  // Removes the name when it holds `table` (null: whatever it holds); S_FALSE
  // when nothing was removed.
  virtual HRESULT UnregisterTable(BSTR name, ITable* table) = 0;
};

// The events a workspace fires to its dataset-event listeners, called by the
// workspace's own operations. The base fires none itself: a derived workspace
// implements them over its connection points.
struct IWorkspaceEventsImpl : IUnknown {
  static constexpr IID iid = "{C8404257-0CBD-11D4-9FAC-00C04F6BDF0C}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT FireDatasetCreated(IDataset* dataset) = 0;
  ORVO_SLOT(2) virtual HRESULT Fire4(IUnknown* first, IUnknown* second, IUnknown* third) = 0;
  ORVO_SLOT(3) virtual HRESULT Fire5(IUnknown* argument) = 0;
  ORVO_RESERVED_SLOT(4);
  ORVO_SLOTS_END();
};

// Properties of a workspace by group and type.
struct IWorkspaceProperties : IUnknown {
  static constexpr IID iid = "{0F1B2257-E2D8-4046-B749-7FF1B058A943}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The property object, or null; S_FALSE when the workspace does not support it.
  ORVO_SLOT(1) virtual HRESULT get_Property(LONG group, LONG type, IUnknown** property) = 0;
  ORVO_SLOT(2) virtual HRESULT put_Property(LONG group, LONG type, IUnknown* property) = 0;
  ORVO_SLOTS_END();
};

struct IFeatureWorkspaceManage : IUnknown {
  static constexpr IID iid = "{FF866B9F-6F94-11D3-80E5-00C04F686238}"_guid;
};
struct IGeodatabaseRelease : IUnknown {
  static constexpr IID iid = "{92CA80CA-081B-40C2-A444-9357C681E53C}"_guid;
};
struct IGeodatabaseRelease2 : IGeodatabaseRelease {
  static constexpr IID iid = "{FE8F2FEC-85AE-11D4-A0CA-00C04F6BDD84}"_guid;
  ORVO_EXTENDS(IGeodatabaseRelease2, IGeodatabaseRelease);
};
struct IFeatureWorkspaceAnno : IUnknown {
  static constexpr IID iid = "{14EB5331-CA80-11D2-8A2F-006097AFF44E}"_guid;
};
struct IWorkspaceMetadataImpl : IUnknown {
  static constexpr IID iid = "{C2B10C03-24F7-11D3-A641-0008C7D3AE50}"_guid;
};
struct IWorkspaceMetadataEditImpl : IUnknown {
  static constexpr IID iid = "{F11621BD-38FA-4A39-A48D-53AD57E74480}"_guid;
};
struct IWorkspaceNativeTypeInfoImpl : IUnknown {
  static constexpr IID iid = "{284ACC00-8EDF-4E95-8130-CF9D00B5ADAE}"_guid;
};

// ---------------------------------------------------------------------------
// Classes

// How an in-memory class keeps its records. Records always stay in memory and
// uncompressed; the two settings are kept and read back.
struct IInMemoryClassImpl : IUnknown {
  static constexpr IID iid = "{B799FAA5-315C-4E24-A76F-4554BA4B1DB1}"_guid;
  virtual HRESULT put_UseShapeCompression(VARIANT_BOOL use) = 0;
  virtual HRESULT get_UseShapeCompression(VARIANT_BOOL* use) = 0;
  virtual HRESULT put_UseSwapFile(VARIANT_BOOL use) = 0;
  virtual HRESULT get_UseSwapFile(VARIANT_BOOL* use) = 0;
};

// The row object of a record, as the class keeps it.
struct ITableImpl : IUnknown {
  static constexpr IID iid = "{9A082D91-9812-11D1-8851-0000F877762D}"_guid;
  // GDB_E_ROW_NOT_FOUND when no record has the object ID.
  virtual HRESULT GetRowBasic(LONG oid, IRow** row) = 0;
};

// What the class tells about its records while it changes them; a derived
// class answers them with its object-class events. The base calls:
//   NotifyStore   before a record's row is stored (its failure fails the store);
//   NotifyUpdate  before an update cursor writes a record (its failure fails the write);
//   NotifyCreate  after a store made a record of a new row or a buffer.
// It calls NotifyChange and the three set forms nowhere: they are for derived
// classes that tell of a change, or of several rows at once, themselves.
struct ITableNotifImpl : IUnknown {
  static constexpr IID iid = "{47978B09-D10B-11D2-9F34-00C04F6BDF0C}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT NotifyStore(IObject* object) = 0;
  ORVO_SLOT(2) virtual HRESULT NotifyUpdate(IObject* object) = 0;
  ORVO_SLOT(3) virtual HRESULT NotifyChange(IObject* object) = 0;
  ORVO_SLOT(4) virtual HRESULT NotifyCreate(IObject* object) = 0;
  ORVO_SLOT(5) virtual HRESULT NotifyStoreSet(ISet* rows) = 0;
  ORVO_SLOT(6) virtual HRESULT NotifyUpdateSet(ISet* rows) = 0;
  ORVO_SLOT(7) virtual HRESULT NotifyChangeSet(ISet* rows) = 0;
  ORVO_SLOTS_END();
};

struct IDatasetEditImpl : IDatasetEdit {
  static constexpr IID iid = "{94596541-518E-11D2-89FC-006097AFF44E}"_guid;
  ORVO_EXTENDS(IDatasetEditImpl, IDatasetEdit);
};
struct IDatasetEditEx : IUnknown {
  static constexpr IID iid = "{60E8162B-1AE0-11D4-9FB1-00C04F6BDF0C}"_guid;
};
struct IDatasetEditExImpl : IUnknown {
  static constexpr IID iid = "{60E8162C-1AE0-11D4-9FB1-00C04F6BDF0C}"_guid;
};
struct ITableUtil : IUnknown {
  static constexpr IID iid = "{D3CB0FC1-8C02-11D3-9F91-00C04F6BDF0C}"_guid;
};
struct ITableRowNotifImpl : IUnknown {
  static constexpr IID iid = "{41E49E87-EFEE-11D4-9FEF-00C04F6BDF0C}"_guid;
};
struct ITableUpdate : IUnknown {
  static constexpr IID iid = "{FD0ED6DE-8832-11D4-9FD4-00C04F6BDF0C}"_guid;
};
struct IObjectClassImpl : IUnknown {
  static constexpr IID iid = "{5F507651-8FA6-11D2-8911-0000F877762D}"_guid;
};
struct IClassImpl : IUnknown {
  static constexpr IID iid = "{A88F2DD1-A371-11D1-885C-0000F877762D}"_guid;
};
struct IFeatureClassWrite : IUnknown {
  static constexpr IID iid = "{B3E3A101-C50C-11D1-8876-0000F877762D}"_guid;
};
struct IFeatureClassUtil : IUnknown {
  static constexpr IID iid = "{D3CB0FC2-8C02-11D3-9F91-00C04F6BDF0C}"_guid;
};
struct IFeatureClassDrawImpl : IUnknown {
  static constexpr IID iid = "{0817A846-CD02-11D2-9F32-00C04F6BDF0C}"_guid;
};
struct IFeatureClassManage : IUnknown {
  static constexpr IID iid = "{0FB7A29C-11AA-406B-8096-26AC8EA27BA6}"_guid;
};
struct INativeTypeInfo : IUnknown {
  static constexpr IID iid = "{906DB24A-F0AD-4CA5-871B-5466E54FAB80}"_guid;
};
