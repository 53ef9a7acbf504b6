// InMemoryWorkspaceBase: the workspace side of the in-memory table library.
//
// A workspace that holds no data of its own: its tables are the in-memory
// classes registered in its table registry (table_registry.h), which a derived
// workspace fills with IFeatureWorkspaceImpl::RegisterTable and may walk itself.
// It answers the host's workspace interfaces for them: opening by exact name,
// the datasets, SQL syntax, the edit session (edit_session.h) and the rest.
//
// The base is not a COM object by itself. A derived class supplies the object's
// identity and count (Controller(), to which the IUnknown part of every
// interface here goes), decides which interfaces its QueryInterface hands out
// (QueryBaseInterface answers all of the base's in one order), and overrides
// single operations: every operation is virtual.
//
// IWorkspace and IDataset both name an operation get_Type; the workspace's is
// get_WorkspaceType here and the dataset's get_DatasetType.
//
// The one-byte dirty flag (IPersistStream::IsDirty answers S_OK while it is set)
// is set once the workspace changed: a table registered or unregistered, or an
// edit session stopped saving edits. The workspace persists nothing: Load and
// Save read and write nothing, and GetSizeMax is 0.
#pragma once

#include <string>

#include "com/com_ptr.h"
#include "inmemory/edit_session.h"
#include "inmemory/interfaces.h"
#include "inmemory/persists_nothing.h"
#include "inmemory/table_registry.h"

namespace inmemory {

// IWorkspace with its get_Type answered by get_WorkspaceType.
struct WorkspaceFace : IWorkspace {
  HRESULT get_Type(LONG* type) final { return get_WorkspaceType(type); }
  virtual HRESULT get_WorkspaceType(LONG* type) = 0;
};

// IDataset with its get_Type answered by get_DatasetType.
struct DatasetFace : IDataset {
  HRESULT get_Type(LONG* type) final { return get_DatasetType(type); }
  virtual HRESULT get_DatasetType(LONG* type) = 0;
};

class InMemoryWorkspaceBase : public WorkspaceFace,
                              public IWorkspaceConnection,
                              public IFeatureWorkspace,
                              public IFeatureWorkspaceManage,
                              public IFeatureWorkspaceImpl,
                              public IGeodatabaseRelease2,
                              public IWorkspaceEventsImpl,
                              public IFeatureWorkspaceAnno,
                              public DatasetFace,
                              public PersistsNothing,
                              public IWorkspaceEdit,
                              public IWorkspaceMetadataImpl,
                              public IWorkspaceMetadataEditImpl,
                              public ISQLSyntax,
                              public IWorkspaceNativeTypeInfoImpl,
                              public IWorkspaceProperties {
 public:
  InMemoryWorkspaceBase(const InMemoryWorkspaceBase&) = delete;
  InMemoryWorkspaceBase& operator=(const InMemoryWorkspaceBase&) = delete;
  virtual ~InMemoryWorkspaceBase();

  // IUnknown of every interface of the base: the controller's.
  HRESULT QueryInterface(REFIID riid, void** object) final;
  ULONG AddRef() final;
  ULONG Release() final;

  // Hands out the base's interface for `riid` (counted through the controller):
  // S_OK, or E_NOINTERFACE with a null out.
  HRESULT QueryBaseInterface(REFIID riid, void** object);

  // IWorkspace. The connection properties and the factory are those kept by
  // IWorkspaceConnection (none: null). ExecuteSQL: E_NOTIMPL (no SQL runs on
  // an in-memory workspace).
  HRESULT get_ConnectionProperties(IPropertySet** properties) override;
  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override;
  // The registered tables that answer IDataset, of a DatasetType (kDatasetAny:
  // all), in the registry's order.
  HRESULT get_Datasets(LONG type, IEnumDataset** datasets) override;
  HRESULT get_DatasetNames(LONG type, IEnumDatasetName** names) override;
  HRESULT get_PathName(BSTR* path) override;
  HRESULT get_WorkspaceType(LONG* type) override;
  HRESULT IsDirectory(VARIANT_BOOL* isDirectory) override;
  HRESULT Exists(VARIANT_BOOL* exists) override;
  HRESULT ExecuteSQL(BSTR statement) override;
  HRESULT AddAggregatedWorkspace(IWorkspace* workspace) override;

  // IWorkspaceConnection
  HRESULT Connect(IPropertySet* properties) override;
  HRESULT Create(IPropertySet* properties) override;
  HRESULT Disconnect() override;
  HRESULT get_IsConnected(VARIANT_BOOL* connected) override;
  HRESULT IsConnectedAs(IPropertySet* properties, VARIANT_BOOL* connected) override;
  HRESULT Reserved6(IUnknown* argument) override;
  HRESULT putref_WorkspaceFactory(IWorkspaceFactory* factory) override;
  HRESULT put_PathName(BSTR path) override;

  // IFeatureWorkspace: tables and feature classes from the registry, by exact
  // name (GDB_E_TABLE_NOT_FOUND). The base makes no classes of its own: creating
  // tables, feature classes, datasets, queries and relationships is E_NOTIMPL.
  HRESULT OpenTable(BSTR name, ITable** table) override;
  HRESULT CreateTable(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid, BSTR configKeyword,
                      ITable** table) override;
  HRESULT OpenFeatureClass(BSTR name, IFeatureClass** featureClass) override;
  HRESULT CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                             LONG featureType, BSTR shapeFieldName, BSTR configKeyword,
                             IFeatureClass** featureClass) override;
  HRESULT OpenFeatureDataset(BSTR name, IUnknown** dataset) override;
  HRESULT CreateFeatureDataset(BSTR name, ISpatialReference* reference,
                               IUnknown** dataset) override;
  HRESULT CreateQueryDef(IQueryDef** queryDef) override;
  HRESULT OpenFeatureQuery(BSTR name, IQueryDef* queryDef, IUnknown** dataset) override;
  HRESULT OpenRelationshipClass(BSTR name, IUnknown** relationship) override;
  HRESULT CreateRelationshipClass(BSTR name, IUnknown* origin, IUnknown* destination,
                                  IUnknown** relationship) override;
  HRESULT OpenRelationshipQuery(IUnknown* relationship, VARIANT_BOOL joinForward,
                                IQueryFilter* filter, ITable** table) override;

  // IFeatureWorkspaceImpl
  HRESULT FindTable(BSTR name, ITable** table) override;
  HRESULT RegisterTable(BSTR name, ITable* table) override;
  HRESULT UnregisterTable(BSTR name, ITable* table) override;

  // IWorkspaceEventsImpl: nothing to fire without listeners (S_OK).
  HRESULT FireDatasetCreated(IDataset* dataset) override;
  HRESULT Fire4(IUnknown* first, IUnknown* second, IUnknown* third) override;
  HRESULT Fire5(IUnknown* argument) override;
  HRESULT Reserved4() override;

  // IDataset. Name and category are empty; the workspace cannot be copied,
  // deleted or renamed (E_NOTIMPL); its subsets are its datasets.
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(BSTR name) override;
  HRESULT get_DatasetType(LONG* type) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Subsets(IEnumDataset** subsets) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* canCopy) override;
  HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* canDelete) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* canRename) override;
  HRESULT Rename(BSTR name) override;

  // IPersistStream
  HRESULT IsDirty() override;

  // IWorkspaceEdit (edit_session.h).
  HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override;
  HRESULT StopEditing(VARIANT_BOOL saveEdits) override;
  HRESULT StartEditOperation() override;
  HRESULT StopEditOperation() override;
  HRESULT AbortEditOperation() override;
  HRESULT UndoEditOperation() override;
  HRESULT RedoEditOperation() override;
  HRESULT IsBeingEdited(VARIANT_BOOL* beingEdited) override;
  HRESULT HasUndos(VARIANT_BOOL* hasUndos) override;
  HRESULT HasRedos(VARIANT_BOOL* hasRedos) override;
  HRESULT EnableUndoRedo() override;
  HRESULT DisableUndoRedo() override;
  HRESULT HasEdits(VARIANT_BOOL* hasEdits) override;

  // ISQLSyntax: names as SQLite reads them, quoted unless plain.
  HRESULT QualifyColumnName(BSTR table, BSTR column, BSTR* qualified) override;
  HRESULT QualifyTableName(BSTR database, BSTR owner, BSTR table, BSTR* qualified) override;

  // IWorkspaceProperties: the base supports no property (S_FALSE, null), and
  // setting one changes nothing (S_FALSE).
  HRESULT get_Property(LONG group, LONG type, IUnknown** property) override;
  HRESULT put_Property(LONG group, LONG type, IUnknown* property) override;

 protected:
  InMemoryWorkspaceBase() = default;

  // The object's controlling unknown.
  virtual IUnknown* Controller() = 0;

  const TableRegistry& Registry() const { return registry_; }
  bool Dirty() const { return dirty_; }
  void SetDirty() { dirty_ = true; }

 private:
  HRESULT RegisteredDatasets(LONG type, IEnumDataset** datasets);

  TableRegistry registry_;
  EditSession session_;
  bool dirty_ = false;
  bool connected_ = true;
  std::u16string path_;
  std::u16string browse_name_;
  ComPtr<IPropertySet> connection_;
  ComPtr<IWorkspaceFactory> factory_;
};

}  // namespace inmemory
