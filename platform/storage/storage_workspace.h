// StorageWorkspace: the storage side of one host workspace.
//
// It is the workspace object the stored datasets hand out (ISchematicDBDataset::
// get_Workspace and IDataset::get_Workspace give it alike): it passes the host's
// workspace interfaces on to the host workspace, creates, lists and opens the
// schematic datasets of the workspace, and takes the release notice a dataset
// gives as it goes.
//
// There is one storage workspace per host workspace object for as long as it
// lives, and one open dataset object per stored dataset: opening a dataset that
// is open already hands out the same object.
#pragma once

#include <map>

#include "com/com_object.h"
#include "host/geodatabase/sql_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "storage/interfaces.h"

namespace storage {

class StoredDataset;

class StorageWorkspace final
    : public com::Object<StorageWorkspace, IWorkspace, IFeatureWorkspace, IWorkspaceEdit,
                         ISQLSyntax, IObjectClassLookup, IWorkspaceSql, IWorkspaceQuery,
                         ISchematicWorkspace, ISchematicDatasetReleaseNotice> {
 public:
  // The storage workspace of a host workspace (a storage workspace given here
  // gives itself).
  static HRESULT Get(IWorkspace* workspace, ComPtr<StorageWorkspace>* storage);

  explicit StorageWorkspace(ComPtr<IWorkspace> host);
  ~StorageWorkspace() override;

  IWorkspace* Host() const { return host_.Get(); }
  IFeatureWorkspace* Tables() const { return tables_.Get(); }
  IWorkspaceSql* Sql() const { return sql_.Get(); }

  // A stored dataset that goes forgets its dataset object here.
  void Forget(LONG datasetId, const StoredDataset* storage);
  // The open dataset object of that ID, with a reference added; null when none.
  ComPtr<ISchematicDataset> FindOpen(LONG datasetId) const;

  // ISchematicWorkspace
  HRESULT CreateSchematicDataset(BSTR name, ISchematicDataset** dataset) override;
  HRESULT OpenSchematicDataset(BSTR name, ISchematicDataset** dataset) override;
  HRESULT get_SchematicDatasetNames(VARIANT* names) override;
  HRESULT get_HostWorkspace(IWorkspace** workspace) override;

  // ISchematicDatasetReleaseNotice
  HRESULT DatasetReleased(LONG datasetId) override;

  // IWorkspace
  HRESULT get_ConnectionProperties(IPropertySet** properties) override;
  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override;
  HRESULT get_Datasets(LONG type, IEnumDataset** datasets) override;
  HRESULT get_DatasetNames(LONG type, IEnumDatasetName** names) override;
  HRESULT get_PathName(BSTR* path) override;
  HRESULT get_Type(LONG* type) override;
  HRESULT IsDirectory(VARIANT_BOOL* isDirectory) override;
  HRESULT Exists(VARIANT_BOOL* exists) override;
  HRESULT ExecuteSQL(BSTR statement) override;
  HRESULT AddAggregatedWorkspace(IWorkspace* workspace) override;

  // IFeatureWorkspace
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

  // IWorkspaceEdit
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

  // ISQLSyntax
  HRESULT QualifyColumnName(BSTR table, BSTR column, BSTR* qualified) override;
  HRESULT QualifyTableName(BSTR database, BSTR owner, BSTR table, BSTR* qualified) override;

  // IObjectClassLookup
  HRESULT OpenObjectClass(LONG objectClassID, IObjectClass** objectClass) override;

  // IWorkspaceSql
  HRESULT SelectRows(BSTR statement, VARIANT parameters, VARIANT* columnNames,
                     VARIANT* rows) override;
  HRESULT Execute(BSTR statement, VARIANT parameters, LONG* changes) override;
  HRESULT BeginTransaction(ULONG* token) override;
  HRESULT CommitTransaction(ULONG token) override;
  HRESULT AbortTransaction(ULONG token) override;
  HRESULT get_RollbackCount(ULONGLONG* count) override;
  HRESULT TakeThrownAwayReason(ULONG token, BSTR* reason) override;

  // IWorkspaceQuery
  HRESULT ReadQuery(BSTR statement, IQueryRowSink* sink) override;

 private:
  struct OpenDataset {
    ISchematicDataset* dataset;  // uncounted: it tells when it goes
    const StoredDataset* storage;
  };

  // Makes the dataset object of a stored dataset and attaches its storage.
  HRESULT Attach(LONG datasetId, ComPtr<ISchematicDataset>* dataset);
  ComPtr<IWorkspace> host_;
  ComPtr<IFeatureWorkspace> tables_;
  ComPtr<IWorkspaceEdit> edit_;
  ComPtr<ISQLSyntax> syntax_;
  ComPtr<IObjectClassLookup> lookup_;
  ComPtr<IWorkspaceSql> sql_;
  ComPtr<IWorkspaceQuery> query_;
  std::map<LONG, OpenDataset> open_;
};

// The storage workspace of a host workspace, as the host's storage side gives
// it to its callers.
HRESULT GetSchematicWorkspace(IWorkspace* workspace, ISchematicWorkspace** storage);

}  // namespace storage
