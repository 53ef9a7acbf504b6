// StoredDataset: the storage object of one schematic dataset, its row of
// "SCH_DATASET" and the tables numbered after it.
//
// It hands out one object per stored row (data sources, templates, element
// classes, class entries), so that lookups of the same row give the same
// object; the objects keep the dataset alive and leave its caches as they go,
// or when they are deleted (a lookup by ID then answers S_FALSE, as for an ID
// that was never used).
//
// The host's dataset interfaces it answers have no meaning for a schematic
// dataset beyond its name, workspace, renaming and deletion: the rest answer
// E_NOTIMPL, as do the diagram lock, folder and diagram operations.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "storage/dataset_records.h"
#include "storage/interfaces.h"
#include "storage/storage_workspace.h"

namespace storage {

class StoredDataSource;
class StoredDiagramTable;
class StoredElementClass;
class StoredClassEntry;

// The tables of a dataset that the stored objects keep their rows in.
enum class SystemTable { kDataSources, kDiagramClasses, kElementClasses, kClassEntries };

class StoredDataset final
    : public com::Object<StoredDataset, ISchematicDBDataset, IStoredDataset,
                         ISchematicDatabaseRelease, IStoredDataSourceContainer,
                         ISchematicDBDiagramClassContainer, ISchematicDBElementClassContainer,
                         ISchematicDBDiagramClassEntryContainer, IStoredDatasetTransaction,
                         IDataset, IDatasetEditInfo, IGeoDataset, IMetadata, IMetadataEdit,
                         ISchemaLock, ISQLPrivilege, IDatasetComponent, ISchematicDatasetLock,
                         ISchematicFolderContainer, ISchematicDiagramContainer> {
 public:
  StoredDataset(ComPtr<StorageWorkspace> workspace, DatasetRecord record);
  ~StoredDataset() override;

  // For the stored objects.
  StorageWorkspace* Workspace() const { return workspace_.Get(); }
  LONG Number() const { return record_.id; }
  std::u16string TableName(std::u16string_view nameTemplate) const;
  HRESULT OpenSystemTable(SystemTable which, ComPtr<ITable>* table);
  HRESULT DataSource(LONG id, ComPtr<StoredDataSource>* dataSource);
  HRESULT DiagramTable(LONG id, ComPtr<StoredDiagramTable>* table);
  HRESULT ElementClass(LONG id, ComPtr<StoredElementClass>* elementClass);
  HRESULT ClassEntry(LONG id, ComPtr<StoredClassEntry>* entry);
  // The IDs of the table's rows, in the table's order.
  HRESULT ListRowIds(SystemTable which, std::vector<LONG>* ids);
  void Forget(const StoredDataSource* object, LONG id);
  void Forget(const StoredDiagramTable* object, LONG id);
  void Forget(const StoredElementClass* object, LONG id);
  void Forget(const StoredClassEntry* object, LONG id);
  // SCH_E_..._EXISTS with a description when a row of the table other than
  // `self` has `name` as its name, or (with `creationNames`) as its creation
  // name; names are compared exactly or without regard to letter case.
  HRESULT CheckNameFree(SystemTable which, std::u16string_view name, LONG self, bool creationNames);

  // ISchematicDBDataset
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_ID(LONG* id) override;
  HRESULT CreateDataSourceRow(BSTR name, IUID* clsid, IMemoryBlobStream* connection,
                              IStoredDataSource** created) override;
  HRESULT PassThrough(IUnknown* argument) override;
  HRESULT CreateDiagramClassTable(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                  BSTR configKeyword, IStoredDiagramTable** created) override;
  HRESULT CreateElementClassTable(BSTR name, LONG elementType, IFields* fields, IUID* clsid,
                                  IUID* extClsid, BSTR configKeyword,
                                  IStoredElementClass** created) override;

  // IStoredDataset
  HRESULT FormatTableName(BSTR nameTemplate, BSTR* name) override;
  HRESULT get_LegacyModelStream(IMemoryBlob** holder) override;
  HRESULT AfterSchemaSave(LONG reserved) override;
  HRESULT OpenTable(BSTR name, ITable** table) override;
  HRESULT get_IsOlderRelease(VARIANT_BOOL* older) override;
  HRESULT ProposeTableName(BSTR name, VARIANT_BOOL elementTable, BSTR* proposal) override;

  // ISchematicDatabaseRelease
  HRESULT get_MinorRelease(LONG* minor) override;
  HRESULT get_BugfixRelease(LONG* bugfix) override;
  HRESULT get_Release(LONG* release) override;
  HRESULT get_CurrentRelease(LONG* release) override;
  HRESULT AfterSchemaSave() override;

  // IStoredDataSourceContainer
  HRESULT get_StoredDataSources(IEnumStoredDataSource** dataSources) override;
  HRESULT GetStoredDataSource(LONG id, IStoredDataSource** dataSource) override;
  HRESULT GetStoredDataSourceByName(BSTR name, IStoredDataSource** dataSource) override;

  // ISchematicDBDiagramClassContainer
  HRESULT get_StoredDiagramTables(IEnumStoredDiagramTable** tables) override;
  HRESULT GetStoredDiagramTable(LONG id, IStoredDiagramTable** table) override;
  HRESULT GetStoredDiagramTableByName(BSTR name, IStoredDiagramTable** table) override;

  // ISchematicDBElementClassContainer
  HRESULT get_StoredElementClasses(IEnumStoredElementClass** classes) override;
  HRESULT GetStoredElementClass(LONG id, IStoredElementClass** storedClass) override;
  HRESULT GetStoredElementClassByName(BSTR name, IStoredElementClass** storedClass) override;

  // ISchematicDBDiagramClassEntryContainer
  HRESULT GetStoredClassEntries(IUnknown* table, IUnknown* elementClass,
                                IEnumStoredClassEntry** entries) override;
  HRESULT GetStoredClassEntry(LONG id, IStoredClassEntry** entry) override;
  HRESULT GetStoredClassEntryOf(IUnknown* table, IUnknown* elementClass,
                                IStoredClassEntry** entry) override;

  // IStoredDatasetTransaction
  HRESULT Begin(USHORT* token) override;
  HRESULT Abort(USHORT token) override;
  HRESULT Commit(USHORT token) override;

  // IDataset
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(BSTR name) override;
  HRESULT get_Type(LONG* type) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Subsets(IEnumDataset** subsets) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* canCopy) override;
  HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* canDelete) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* canRename) override;
  HRESULT Rename(BSTR name) override;

  // IDatasetEditInfo
  HRESULT get_CanEdit(VARIANT_BOOL* canEdit) override;
  HRESULT get_CanUndo(VARIANT_BOOL* canUndo) override;
  HRESULT get_CanRedo(VARIANT_BOOL* canRedo) override;
  // IGeoDataset
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT get_Extent(IEnvelope** extent) override;
  // IMetadata, IMetadataEdit
  HRESULT get_Metadata(IPropertySet** metadata) override;
  HRESULT put_Metadata(IPropertySet* metadata) override;
  HRESULT Synchronize(LONG action, LONG interval) override;
  HRESULT get_CanEditMetadata(VARIANT_BOOL* canEdit) override;
  // ISchemaLock
  HRESULT ChangeSchemaLock(LONG lock) override;
  HRESULT GetCurrentSchemaLocks(IUnknown** locks) override;
  // ISQLPrivilege, IDatasetComponent
  HRESULT Grant(BSTR user, LONG privileges, VARIANT_BOOL withGrant) override;
  ORVO_RESERVED_SLOT_IMPL(1)
  ORVO_RESERVED_SLOT_IMPL(2)
  ORVO_RESERVED_SLOT_IMPL(3)
  // ISchematicDatasetLock, ISchematicFolderContainer, ISchematicDiagramContainer
  HRESULT Operation1(IUnknown* argument) override;
  HRESULT Operation2(IUnknown* argument) override;
  HRESULT Operation2(LONG value, IUnknown* argument) override;
  HRESULT Operation3(IUnknown* first, IUnknown* second) override;
  HRESULT Operation2(IUnknown* first, LONG value, IUnknown* second) override;
  HRESULT Operation3(IUnknown* first, IUnknown* second, IUnknown* third) override;

 private:
  template <class T>
  using Cache = std::map<LONG, T*>;

  HRESULT CheckLive() const;
  HRESULT ReadDatasetRow(ComPtr<IRow>* row);
  // The ID of the first row whose name is `name` (exactly, or letter case ignored).
  HRESULT FindRowByName(SystemTable which, std::u16string_view name, bool ignoreCase, LONG* id);
  HRESULT InsertClassRow(SystemTable which, std::u16string_view name, LONG objectClassId,
                         LONG elementType, LONG* id);
  HRESULT IsCreationNameFree(bool elementTable, std::u16string_view name);
  // Commits or aborts the innermost storage transaction, given its token.
  HRESULT EndTransaction(USHORT token, bool commit);
  // Drops from the top of the stack the transactions the host threw away (an
  // edit session stopped without saving, SQLite taking back what they joined),
  // keeping why under their tokens.
  HRESULT DropThrownAwayTransactions();

  ComPtr<StorageWorkspace> workspace_;
  DatasetRecord record_;
  bool deleted_ = false;
  std::map<SystemTable, ComPtr<ITable>> tables_;
  Cache<StoredDataSource> dataSources_;
  Cache<StoredDiagramTable> diagramTables_;
  Cache<StoredElementClass> elementClasses_;
  Cache<StoredClassEntry> classEntries_;
  // The host's tokens of the open storage transactions, innermost last.
  std::vector<ULONG> transactions_;
  // Tokens above the stack whose transactions the host threw away, and why,
  // until Begin hands their places out again.
  struct ThrownAwayTransaction {
    USHORT token;
    std::u16string reason;
  };
  std::vector<ThrownAwayTransaction> thrownAway_;
};

}  // namespace storage
