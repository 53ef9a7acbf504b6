// Workspace: one SQLite database as a workspace of the host's geodatabase.
//
// Its datasets are the classes of the catalogue, listed by name. Its edit
// session, and every transaction, belong to the database's connection, which
// every workspace on the same file shares. ExecuteSQL and the private SQL door
// (IWorkspaceSql) run statements as written, inside the open edit session if any,
// under the rules of caller_statements.h: none begins or ends a transaction, and
// SelectRows only reads. A statement that changes the schema of a class of the
// catalogue leaves the catalogue behind and is not supported. The query door
// (IWorkspaceQuery) runs texts that come from outside under the strictest of
// those rules: they can only read.
//
// A SQLite database has no users: the workspace answers no privilege listing, and
// the full names of its datasets answer no ISQLPrivilege.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "com/com_object.h"
#include "host/geodatabase/database.h"
#include "host/geodatabase/sql_interfaces.h"
#include "host/geodatabase/table.h"
#include "host/geodatabase/workspace_interfaces.h"

namespace host::geodatabase {

// The workspace answers IDataset through an inner object of its own (IDataset
// and IWorkspace would otherwise share get_Type).
class Workspace final
    : public com::Object<Workspace, IWorkspace, IFeatureWorkspace, ISQLSyntax, IWorkspaceEdit,
                         IObjectClassLookup, IWorkspaceSql, IWorkspaceQuery>,
                        public TableRegistry {
 public:
  explicit Workspace(std::shared_ptr<Database> db) : db_(std::move(db)) {}

  static HRESULT Create(std::shared_ptr<Database> db, IWorkspace** workspace);

  // TableRegistry
  void ForgetTable(LONG id, IUnknown* table) override;

  const std::shared_ptr<Database>& Db() const { return db_; }
  // The table objects of the classes of a dataset type, by name.
  HRESULT Datasets(LONG type, std::vector<ComPtr<IDataset>>* datasets);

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

  // IObjectClassLookup
  HRESULT OpenObjectClass(LONG objectClassID, IObjectClass** objectClass) override;

  // ISQLSyntax
  HRESULT QualifyColumnName(BSTR table, BSTR column, BSTR* qualified) override;
  HRESULT QualifyTableName(BSTR database, BSTR owner, BSTR table, BSTR* qualified) override;

  // IWorkspaceEdit: undo and redo of edit operations are not kept (E_NOTIMPL).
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

 protected:
  HRESULT QueryOther(REFIID riid, void** object) override;

 private:
  // The table object of a class: the one open, else a new one.
  HRESULT TableObject(LONG id, ComPtr<IUnknown>* table);
  HRESULT TableByName(BSTR name, ComPtr<IUnknown>* table);
  HRESULT CreateClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid, bool featureClass,
                      LONG featureType, BSTR shapeFieldName, ComPtr<IUnknown>* table);

  std::shared_ptr<Database> db_;
  std::map<LONG, IUnknown*> tables_;  // uncounted: each table leaves when it goes
  ComPtr<IUnknown> dataset_;          // the inner object that answers IDataset
};

}  // namespace host::geodatabase
