// The geodatabase interfaces of a dataset: the host's dataset interfaces and
// the storage layer's, which the dataset stands for toward the host. Their
// operations belong to the storage object; until the dataset passes them on,
// each answers E_NOTIMPL.
//
// get_Workspace of IDataset is the dataset's own (ISchematicDataset's), which
// gives the same storage workspace.
#pragma once

#include "frame/unknown.h"
#include "storage/interfaces.h"

namespace orvo {

template <class Impl>
class DatasetStorageFacade : public Delegating<Impl, IDataset>,
                             public Delegating<Impl, IDatasetEditInfo>,
                             public Delegating<Impl, IGeoDataset>,
                             public Delegating<Impl, IMetadata>,
                             public Delegating<Impl, IMetadataEdit>,
                             public Delegating<Impl, ISchemaLock>,
                             public Delegating<Impl, ISchematicDatasetLock>,
                             public Delegating<Impl, ISchematicFolderContainer>,
                             public Delegating<Impl, ISchematicDiagramContainer>,
                             public Delegating<Impl, ISchematicDBDiagramClassContainer>,
                             public Delegating<Impl, ISchematicDBElementClassContainer>,
                             public Delegating<Impl, ISchematicDBDiagramClassEntryContainer>,
                             public Delegating<Impl, ISQLPrivilege>,
                             public Delegating<Impl, IDatasetComponent>,
                             public Delegating<Impl, ISchematicDatabaseRelease> {
 public:
  // IDataset
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
  HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BrowseName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Subsets(IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(BSTR, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }

  // IDatasetEditInfo
  HRESULT get_CanEdit(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_CanUndo(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_CanRedo(VARIANT_BOOL*) override { return E_NOTIMPL; }

  // IGeoDataset
  HRESULT get_SpatialReference(ISpatialReference**) override { return E_NOTIMPL; }
  HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }

  // IMetadata, IMetadataEdit
  HRESULT get_Metadata(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT put_Metadata(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT Synchronize(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT get_CanEditMetadata(VARIANT_BOOL*) override { return E_NOTIMPL; }

  // ISchemaLock
  HRESULT ChangeSchemaLock(LONG) override { return E_NOTIMPL; }
  HRESULT GetCurrentSchemaLocks(IUnknown**) override { return E_NOTIMPL; }

  // ISchematicDatasetLock, ISchematicFolderContainer, ISchematicDiagramContainer
  HRESULT Operation1(IUnknown*) override { return E_NOTIMPL; }
  HRESULT Operation2(IUnknown*) override { return E_NOTIMPL; }
  HRESULT Operation2(LONG, IUnknown*) override { return E_NOTIMPL; }
  HRESULT Operation2(IUnknown*, LONG, IUnknown*) override { return E_NOTIMPL; }
  HRESULT Operation3(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT Operation3(IUnknown*, IUnknown*, IUnknown*) override { return E_NOTIMPL; }

  // The stored diagram tables, element classes and class entries.
  HRESULT get_StoredDiagramTables(IEnumStoredDiagramTable**) override { return E_NOTIMPL; }
  HRESULT GetStoredDiagramTable(LONG, IStoredDiagramTable**) override { return E_NOTIMPL; }
  HRESULT GetStoredDiagramTableByName(BSTR, IStoredDiagramTable**) override { return E_NOTIMPL; }
  HRESULT get_StoredElementClasses(IEnumStoredElementClass**) override { return E_NOTIMPL; }
  HRESULT GetStoredElementClass(LONG, IStoredElementClass**) override { return E_NOTIMPL; }
  HRESULT GetStoredElementClassByName(BSTR, IStoredElementClass**) override { return E_NOTIMPL; }
  HRESULT GetStoredClassEntries(IUnknown*, IUnknown*, IEnumStoredClassEntry**) override {
    return E_NOTIMPL;
  }
  HRESULT GetStoredClassEntry(LONG, IStoredClassEntry**) override { return E_NOTIMPL; }
  HRESULT GetStoredClassEntryOf(IUnknown*, IUnknown*, IStoredClassEntry**) override {
    return E_NOTIMPL;
  }

  // ISQLPrivilege, IDatasetComponent
  HRESULT Grant(BSTR, LONG, VARIANT_BOOL) override { return E_NOTIMPL; }
  ORVO_RESERVED_SLOT_IMPL(1)
  ORVO_RESERVED_SLOT_IMPL(2)
  ORVO_RESERVED_SLOT_IMPL(3)

  // ISchematicDatabaseRelease
  HRESULT get_MinorRelease(LONG*) override { return E_NOTIMPL; }
  HRESULT get_BugfixRelease(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Release(LONG*) override { return E_NOTIMPL; }
  HRESULT get_CurrentRelease(LONG*) override { return E_NOTIMPL; }
  HRESULT get_IsOlderRelease(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT AfterSchemaSave() override { return E_NOTIMPL; }
};

}  // namespace orvo
