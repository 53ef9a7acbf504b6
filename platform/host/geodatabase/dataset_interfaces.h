// Datasets: what tables, feature classes and workspaces answer about themselves,
// their names, their geographic side, and the interfaces other classes of the
// host answer for them (metadata, schema locks, privileges, version support).
//
// Counted interfaces keep every operation at its slot (host/geometry/slots.h);
// placeholders are named after their slot, as in table_interfaces.h.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geometry/interfaces.h"
#include "host/geometry/slots.h"

struct IDataset;
struct IDatasetName;
struct IEnumDataset;
struct IWorkspace;
struct IWorkspaceName;

// A dataset of a workspace.
struct IDataset : IUnknown {
  static constexpr IID iid = "{2D04C042-7766-11D0-B77D-00805F7CED21}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Name(BSTR* name) = 0;
  // A new name object (IName, IDatasetName) that opens this dataset again.
  ORVO_SLOT(2) virtual HRESULT get_FullName(IName** name) = 0;
  ORVO_SLOT(3) virtual HRESULT get_BrowseName(BSTR* name) = 0;
  ORVO_SLOT(4) virtual HRESULT put_BrowseName(BSTR name) = 0;
  // A DatasetType (host/geodatabase/ids.h).
  ORVO_SLOT(5) virtual HRESULT get_Type(LONG* type) = 0;
  ORVO_SLOT(6) virtual HRESULT get_Category(BSTR* category) = 0;
  ORVO_SLOT(7) virtual HRESULT get_Subsets(IEnumDataset** subsets) = 0;
  ORVO_SLOT(8) virtual HRESULT get_Workspace(IWorkspace** workspace) = 0;
  ORVO_SLOT(9) virtual HRESULT get_PropertySet(IPropertySet** properties) = 0;
  ORVO_SLOT(10) virtual HRESULT CanCopy(VARIANT_BOOL* canCopy) = 0;
  ORVO_SLOT(11)
  virtual HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) = 0;
  ORVO_SLOT(12) virtual HRESULT CanDelete(VARIANT_BOOL* canDelete) = 0;
  ORVO_SLOT(13) virtual HRESULT Delete() = 0;
  ORVO_SLOT(14) virtual HRESULT CanRename(VARIANT_BOOL* canRename) = 0;
  ORVO_SLOT(15) virtual HRESULT Rename(BSTR name) = 0;
  ORVO_SLOTS_END();
};

struct IEnumDataset : IUnknown {
  static constexpr IID iid = "{D58B2D3C-2026-4948-A906-9EE5E2ABD5A5}"_guid;
  // The next dataset; S_FALSE and null at the end.
  virtual HRESULT Next(IDataset** dataset) = 0;
  virtual HRESULT Reset() = 0;
};

// The name of a dataset: its own name and the name of its workspace.
struct IDatasetName : IUnknown {
  static constexpr IID iid = "{265E148D-741D-4D87-87B0-62550BC61E13}"_guid;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_Type(LONG* type) = 0;
  virtual HRESULT get_Category(BSTR* category) = 0;
  virtual HRESULT get_WorkspaceName(IWorkspaceName** name) = 0;
  virtual HRESULT putref_WorkspaceName(IWorkspaceName* name) = 0;
};

struct IEnumDatasetName : IUnknown {
  static constexpr IID iid = "{42B9E05E-3422-42BF-9269-C86CAF305159}"_guid;
  virtual HRESULT Next(IDatasetName** name) = 0;
  virtual HRESULT Reset() = 0;
};

// One operation this model only counts.
struct IDatasetEdit : IUnknown {
  static constexpr IID iid = "{448C5D21-9746-11D1-89E2-006097AFF44E}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_RESERVED_SLOT(1);
  ORVO_SLOTS_END();
};

struct IDatasetEditInfo : IUnknown {
  static constexpr IID iid = "{234C31C1-9740-11D1-89E2-006097AFF44E}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_CanEdit(VARIANT_BOOL* canEdit) = 0;
  ORVO_SLOT(2) virtual HRESULT get_CanUndo(VARIANT_BOOL* canUndo) = 0;
  ORVO_SLOT(3) virtual HRESULT get_CanRedo(VARIANT_BOOL* canRedo) = 0;
  ORVO_SLOTS_END();
};

// The geographic side of a dataset.
struct IGeoDataset : IUnknown {
  static constexpr IID iid = "{34C20004-4D3C-11D0-92D8-00805F7C28B0}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
  // A new envelope; an empty one while the dataset holds no shape.
  ORVO_SLOT(2) virtual HRESULT get_Extent(IEnvelope** extent) = 0;
  ORVO_SLOTS_END();
};

struct IGeoDatasetSchemaEdit : IUnknown {
  static constexpr IID iid = "{6B267C02-28CC-11D3-9F67-00C04F6BDF0C}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) = 0;
  // Gives the dataset's shape field this spatial reference; the shapes stay as stored.
  ORVO_SLOT(2) virtual HRESULT AlterSpatialReference(ISpatialReference* reference) = 0;
  ORVO_SLOTS_END();
};

struct IMetadata : IUnknown {
  static constexpr IID iid = "{5DE04A82-24E4-11D3-A641-0008C7D3AE50}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Metadata(IPropertySet** metadata) = 0;
  ORVO_SLOT(2) virtual HRESULT put_Metadata(IPropertySet* metadata) = 0;
  ORVO_SLOT(3) virtual HRESULT Synchronize(LONG action, LONG interval) = 0;
  ORVO_SLOTS_END();
};

struct IMetadataEdit : IUnknown {
  static constexpr IID iid = "{97FDB978-62A4-49C5-8252-B07837B33EE9}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_CanEditMetadata(VARIANT_BOOL* canEdit) = 0;
  ORVO_SLOTS_END();
};

struct ISchemaLock : IUnknown {
  static constexpr IID iid = "{DCA648E5-0FBB-11D3-80A5-00C04F686238}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT ChangeSchemaLock(LONG lock) = 0;
  ORVO_SLOT(2) virtual HRESULT GetCurrentSchemaLocks(IUnknown** locks) = 0;
  ORVO_SLOTS_END();
};

// Two operations this model only counts.
struct IDatasetComponent : IUnknown {
  static constexpr IID iid = "{5F636F00-4B3C-46EB-A684-C2D746357061}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_RESERVED_SLOT(1);
  ORVO_RESERVED_SLOT(2);
  ORVO_SLOTS_END();
};

// Privileges of database users on a dataset, answered by the full names of
// datasets in databases that have users. A SQLite database has none.
struct ISQLPrivilege : IUnknown {
  static constexpr IID iid = "{A867A185-C5CB-11D2-AAE2-00C04FA37849}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT Grant(BSTR user, LONG privileges, VARIANT_BOOL withGrant) = 0;
  ORVO_RESERVED_SLOT(2);
  ORVO_RESERVED_SLOT(3);
  ORVO_SLOTS_END();
};

// Lists the users of a database with the privileges each holds on a dataset.
struct IPrivilegeListing : IUnknown {
  static constexpr IID iid = "{507D072B-C5D0-11D2-AAE2-00C04FA37849}"_guid;
  // Two arrays of one length: user names (VT_ARRAY | VT_BSTR) and their privilege
  // masks (VT_ARRAY | VT_I4).
  virtual HRESULT ListPrivileges(IName* dataset, VARIANT* users, VARIANT* privileges) = 0;
};

// Answered by workspaces of databases that have users: gives their listing.
struct IPrivilegeListingSource : IUnknown {
  static constexpr IID iid = "{F2DCDCCB-186E-11D3-9F40-00C04F6BDDD9}"_guid;
  virtual HRESULT get_PrivilegeListing(IPrivilegeListing** listing) = 0;
};

// Whether an object can be kept in a document of an older version.
struct IDocumentVersionSupport : IUnknown {
  static constexpr IID iid = "{C9E7A782-3DDC-411F-8A66-908C579F123D}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT IsSupportedAtVersion(LONG version, VARIANT_BOOL* supported) = 0;
  ORVO_SLOT(2) virtual HRESULT ConvertToSupportedObject(LONG version, VARIANT* object) = 0;
  ORVO_SLOTS_END();
};

// Marks an object that documents do not keep; it has no operations.
struct INoPersistInVardisDocument : IUnknown {
  static constexpr IID iid = "{4BF42172-9DCE-4E03-A974-6C161F94293A}"_guid;
};
