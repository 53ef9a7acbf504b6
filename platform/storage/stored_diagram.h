// StoredDiagram: one row of a template's table of stored diagrams "SCH%dD_".
//
// The row is read from the file at every use, so the object never holds a
// value the file no longer holds: after an abort or any other rollback of the
// connection it gives what the file gives. What it keeps is only what the file
// is not meant to hold yet: the values put with put_Value until Store writes
// them in one statement (a rollback of a transaction, an edit session or an
// edit operation of the connection drops them too), the
// container of stored operations it handed out (again while the file holds
// what it was read from), and the count of open storage scopes.
//
// Every other put writes its column at once. Each write also sets LASTUPDATE
// (UTC) and UPDATEDBY (the thread's user). The diagram's own values live in
// the "BLOBS" property set under the keys of interfaces/table_layouts.h.
//
// It answers IRow and IDataset for its row (its name is NAME), IGeoDataset
// (its template's spatial reference and its stored extent) and the elements of
// its template's element classes that belong to it (IStoredDiagramElements).
#pragma once

#include <map>
#include <vector>

#include "com/com_object.h"
#include "framework/variant.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "storage/interfaces.h"

namespace storage {

class StoredDiagramTable;

// Writes the current time (UTC) into `dateColumn` and the thread's user into
// `userColumn` (NULL when the user cannot be told).
HRESULT StampRow(IRow* row, LONG dateColumn, LONG userColumn);

class StoredDiagram final
    : public com::Object<StoredDiagram, IStoredDiagram, IStoredDiagramImpl, IStoredDiagramElements,
                         IRow, IDataset, IGeoDataset> {
 public:
  StoredDiagram(ComPtr<StoredDiagramTable> table, LONG id);
  ~StoredDiagram() override;

  LONG Id() const { return id_; }
  // Writes LOCKSTATUS: not 0 makes the diagram read-only.
  HRESULT PutLockStatus(LONG status);

  // IStoredDiagram, IRow (get_Value, put_Value, get_Fields and Store serve both)
  HRESULT get_Value(LONG index, VARIANT* value) override;
  HRESULT put_Value(LONG index, VARIANT value) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_ID(LONG* id) override;
  HRESULT Store() override;
  HRESULT get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) override;
  // Also IDataset's: the diagram's own property set.
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT putref_PropertySet(IPropertySet* properties) override;
  HRESULT put_LastModificationDate(DATE date) override;
  HRESULT put_ModifiedBy(BSTR user) override;

  // IRow
  HRESULT get_HasOID(VARIANT_BOOL* hasOID) override;
  HRESULT get_OID(LONG* oid) override;
  HRESULT get_Table(ITable** table) override;
  // Also IDataset's. Stored diagrams are not deleted through their row.
  HRESULT Delete() override;

  // IStoredDiagramImpl
  HRESULT BeginStorageScope(VARIANT_BOOL forWriting, LONG reserved) override;
  HRESULT EndStorageScope(LONG reserved) override;
  HRESULT get_NeedsStorageScope(VARIANT_BOOL* needed) override;
  HRESULT get_LayoutBlob(IMemoryBlobStream** blob) override;
  HRESULT put_LayoutBlob(IMemoryBlobStream* blob, LONG reserved) override;
  HRESULT get_StoredOperations(IStoredOperationContainer** operations) override;
  HRESULT putref_StoredOperations(IStoredOperationContainer* operations, LONG reserved) override;
  HRESULT put_ContextValue(double value, LONG reserved) override;
  HRESULT get_IsReadOnly(VARIANT_BOOL* readOnly) override;
  HRESULT get_DiagramFlag(USHORT* flag) override;
  HRESULT put_DiagramFlag(USHORT flag, LONG reserved) override;
  HRESULT put_Extent(IEnvelope* extent, LONG reserved) override;
  HRESULT put_UpdateValue(ULONG value, LONG reserved) override;
  HRESULT get_DiagramObjectClass(IObjectClass** objectClass) override;
  HRESULT get_UpdateValue(ULONG* value) override;
  HRESULT get_ContextValue(double* value) override;
  HRESULT get_StorageScopeDepth(LONG* depth) override;

  // IStoredDiagramElements
  HRESULT get_StoredElements(IEnumStoredElement** elements) override;

  // IDataset
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(BSTR name) override;
  HRESULT get_Type(LONG* type) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Subsets(IEnumDataset** subsets) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT CanCopy(VARIANT_BOOL* canCopy) override;
  HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* canDelete) override;
  HRESULT CanRename(VARIANT_BOOL* canRename) override;
  HRESULT Rename(BSTR name) override;

  // IGeoDataset
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT get_Extent(IEnvelope** extent) override;

 private:
  // Reads the row, lets `change(IRow*)` edit it, stamps it and stores it.
  template <class Change>
  HRESULT WriteRow(Change&& change);
  // The row as the file holds it now; pending values and the handed-out
  // container are dropped first when the connection took back the work of a
  // transaction since.
  HRESULT Row(ComPtr<IRow>* row);
  HRESULT Blobs(ComPtr<IPropertySet>* blobs);
  // The value under `key` of "BLOBS" (S_FALSE and VT_EMPTY when absent), which
  // must be of `type` (else SCHSTG_E_CORRUPT).
  HRESULT ReadBlobValue(const OLECHAR* key, VARTYPE type, Variant* value);
  // A number under `key` (0 when absent), taken from the VARIANT by `take`.
  template <class T, class Take>
  HRESULT ReadBlobNumber(const OLECHAR* key, VARTYPE type, T* value, Take take);
  HRESULT WriteBlobValue(const OLECHAR* key, const VARIANT& value);
  HRESULT WriteBlobObject(const OLECHAR* key, IUnknown* object);
  void DropWhatTheFileNoLongerBacks();

  ComPtr<StoredDiagramTable> table_;
  LONG id_;
  std::map<LONG, Variant> pending_;  // put_Value's values by field index
  // The container handed out and the stream it was read from (empty: none
  // was stored): it is handed out again while the file holds that stream.
  ComPtr<IStoredOperationContainer> operations_;
  std::vector<BYTE> operationsSource_;
  ULONGLONG rollbacksSeen_ = 0;
  LONG scopes_ = 0;
};

}  // namespace storage
