// The geodatabase interfaces of a dataset: the host's dataset interfaces and
// the storage layer's, which the dataset answers for the stored dataset it
// stands for. Their operations belong to the storage object: each goes, with
// the caller's arguments, to the same operation of the same interface of the
// storage object, whose answer comes back unchanged (outputs are neither
// cleared nor read here). Without a storage object, or when it does not answer
// the interface, the answer is E_FAIL. Only CanCopy, Copy and Delete of
// IDataset are the dataset's own.
//
// Each interface is a part of its own, so that operations of one name and
// signature in several interfaces (Operation1 of the three storage-layer
// interfaces, Reserved2 of ISQLPrivilege and IDatasetComponent, get_Workspace
// of IDataset and ISchematicDataset) each reach their own interface.
//
// Impl gives the object its operations go to (ComPtr<IUnknown>
// ForwardingTarget(), null when there is none) and deletes the stored dataset
// (HRESULT DeleteStoredDataset()).
#pragma once

#include "com/com_ptr.h"
#include "frame/unknown.h"
#include "storage/interfaces.h"

namespace orvo {

// One interface of a storage object: each operation goes to the same one of
// the object Impl's ForwardingTarget() gives, held for the call. The storage
// object is asked for the interface that declares the operation, so an
// operation I inherits reaches its base interface there (IClass for the
// schema operations of ITable).
template <class Impl, class I>
class StorageInterfacePart : public Delegating<Impl, I> {
 protected:
  template <class Declaring, class... Parameters, class... Arguments>
  HRESULT Forward(HRESULT (Declaring::*operation)(Parameters...), Arguments... arguments) {
    const ComPtr<IUnknown> storage = static_cast<Impl*>(this)->ForwardingTarget();
    ComPtr<Declaring> target;
    if (!storage || FAILED(storage->QueryInterface(Declaring::iid, target.PutVoid())) || !target) {
      return E_FAIL;
    }
    return (target.Get()->*operation)(arguments...);
  }
};

// The operations of IDataset that describe the stored object: all forwarded.
template <class Impl>
class DatasetDescriptionPart : public StorageInterfacePart<Impl, IDataset> {
 public:
  HRESULT get_FullName(IName** name) final { return this->Forward(&IDataset::get_FullName, name); }
  HRESULT get_BrowseName(BSTR* name) final {
    return this->Forward(&IDataset::get_BrowseName, name);
  }
  HRESULT put_BrowseName(BSTR name) final { return this->Forward(&IDataset::put_BrowseName, name); }
  HRESULT get_Type(LONG* type) final { return this->Forward(&IDataset::get_Type, type); }
  HRESULT get_Category(BSTR* category) final {
    return this->Forward(&IDataset::get_Category, category);
  }
  HRESULT get_Subsets(IEnumDataset** subsets) final {
    return this->Forward(&IDataset::get_Subsets, subsets);
  }
  HRESULT get_Workspace(IWorkspace** workspace) final {
    return this->Forward(&IDataset::get_Workspace, workspace);
  }
  HRESULT get_PropertySet(IPropertySet** properties) final {
    return this->Forward(&IDataset::get_PropertySet, properties);
  }
};

template <class Impl>
class DatasetPart : public DatasetDescriptionPart<Impl> {
 public:
  HRESULT get_Name(BSTR* name) final { return this->Forward(&IDataset::get_Name, name); }
  HRESULT CanCopy(VARIANT_BOOL* canCopy) final {
    if (!canCopy) return E_POINTER;
    *canCopy = VARIANT_FALSE;
    return S_OK;
  }
  // A schematic dataset is never copied.
  HRESULT Copy(BSTR, IWorkspace* workspace, IDataset** copy) final {
    if (!workspace || !copy) return E_POINTER;
    *copy = nullptr;
    return E_FAIL;
  }
  HRESULT CanDelete(VARIANT_BOOL* canDelete) final {
    return this->Forward(&IDataset::CanDelete, canDelete);
  }
  HRESULT Delete() final { return static_cast<Impl*>(this)->DeleteStoredDataset(); }
  HRESULT CanRename(VARIANT_BOOL* canRename) final {
    return this->Forward(&IDataset::CanRename, canRename);
  }
  HRESULT Rename(BSTR name) final { return this->Forward(&IDataset::Rename, name); }
};

template <class Impl>
class DatasetEditInfoPart : public StorageInterfacePart<Impl, IDatasetEditInfo> {
 public:
  HRESULT get_CanEdit(VARIANT_BOOL* canEdit) final {
    return this->Forward(&IDatasetEditInfo::get_CanEdit, canEdit);
  }
  HRESULT get_CanUndo(VARIANT_BOOL* canUndo) final {
    return this->Forward(&IDatasetEditInfo::get_CanUndo, canUndo);
  }
  HRESULT get_CanRedo(VARIANT_BOOL* canRedo) final {
    return this->Forward(&IDatasetEditInfo::get_CanRedo, canRedo);
  }
};

template <class Impl>
class GeoDatasetPart : public StorageInterfacePart<Impl, IGeoDataset> {
 public:
  HRESULT get_SpatialReference(ISpatialReference** reference) final {
    return this->Forward(&IGeoDataset::get_SpatialReference, reference);
  }
  HRESULT get_Extent(IEnvelope** extent) final {
    return this->Forward(&IGeoDataset::get_Extent, extent);
  }
};

template <class Impl>
class MetadataPart : public StorageInterfacePart<Impl, IMetadata> {
 public:
  HRESULT get_Metadata(IPropertySet** metadata) final {
    return this->Forward(&IMetadata::get_Metadata, metadata);
  }
  HRESULT put_Metadata(IPropertySet* metadata) final {
    return this->Forward(&IMetadata::put_Metadata, metadata);
  }
  HRESULT Synchronize(LONG action, LONG interval) final {
    return this->Forward(&IMetadata::Synchronize, action, interval);
  }
};

template <class Impl>
class MetadataEditPart : public StorageInterfacePart<Impl, IMetadataEdit> {
 public:
  HRESULT get_CanEditMetadata(VARIANT_BOOL* canEdit) final {
    return this->Forward(&IMetadataEdit::get_CanEditMetadata, canEdit);
  }
};

template <class Impl>
class SchemaLockPart : public StorageInterfacePart<Impl, ISchemaLock> {
 public:
  HRESULT ChangeSchemaLock(LONG lock) final {
    return this->Forward(&ISchemaLock::ChangeSchemaLock, lock);
  }
  HRESULT GetCurrentSchemaLocks(IUnknown** locks) final {
    return this->Forward(&ISchemaLock::GetCurrentSchemaLocks, locks);
  }
};

template <class Impl>
class SQLPrivilegePart : public StorageInterfacePart<Impl, ISQLPrivilege> {
 public:
  HRESULT Grant(BSTR user, LONG privileges, VARIANT_BOOL withGrant) final {
    return this->Forward(&ISQLPrivilege::Grant, user, privileges, withGrant);
  }
  HRESULT Reserved2() final { return this->Forward(&ISQLPrivilege::Reserved2); }
  HRESULT Reserved3() final { return this->Forward(&ISQLPrivilege::Reserved3); }
};

template <class Impl>
class DatasetComponentPart : public StorageInterfacePart<Impl, IDatasetComponent> {
 public:
  HRESULT Reserved1() final { return this->Forward(&IDatasetComponent::Reserved1); }
  HRESULT Reserved2() final { return this->Forward(&IDatasetComponent::Reserved2); }
};

template <class Impl>
class DatasetLockPart : public StorageInterfacePart<Impl, ISchematicDatasetLock> {
 public:
  HRESULT Operation1(IUnknown* argument) final {
    return this->Forward(&ISchematicDatasetLock::Operation1, argument);
  }
  HRESULT Operation2(IUnknown* argument) final {
    return this->Forward(&ISchematicDatasetLock::Operation2, argument);
  }
};

template <class Impl>
class FolderContainerPart : public StorageInterfacePart<Impl, ISchematicFolderContainer> {
 public:
  HRESULT Operation1(IUnknown* argument) final {
    return this->Forward(&ISchematicFolderContainer::Operation1, argument);
  }
  HRESULT Operation2(LONG value, IUnknown* argument) final {
    return this->Forward(&ISchematicFolderContainer::Operation2, value, argument);
  }
  HRESULT Operation3(IUnknown* first, IUnknown* second) final {
    return this->Forward(&ISchematicFolderContainer::Operation3, first, second);
  }
};

template <class Impl>
class DiagramContainerPart : public StorageInterfacePart<Impl, ISchematicDiagramContainer> {
 public:
  HRESULT Operation1(IUnknown* argument) final {
    return this->Forward(&ISchematicDiagramContainer::Operation1, argument);
  }
  HRESULT Operation2(IUnknown* first, LONG value, IUnknown* second) final {
    return this->Forward(&ISchematicDiagramContainer::Operation2, first, value, second);
  }
  HRESULT Operation3(IUnknown* first, IUnknown* second, IUnknown* third) final {
    return this->Forward(&ISchematicDiagramContainer::Operation3, first, second, third);
  }
};

template <class Impl>
class DiagramClassContainerPart
    : public StorageInterfacePart<Impl, ISchematicDBDiagramClassContainer> {
 public:
  HRESULT get_StoredDiagramTables(IEnumStoredDiagramTable** tables) final {
    return this->Forward(&ISchematicDBDiagramClassContainer::get_StoredDiagramTables, tables);
  }
  HRESULT GetStoredDiagramTable(LONG id, IStoredDiagramTable** table) final {
    return this->Forward(&ISchematicDBDiagramClassContainer::GetStoredDiagramTable, id, table);
  }
  HRESULT GetStoredDiagramTableByName(BSTR name, IStoredDiagramTable** table) final {
    return this->Forward(&ISchematicDBDiagramClassContainer::GetStoredDiagramTableByName, name,
                         table);
  }
};

template <class Impl>
class ElementClassContainerPart
    : public StorageInterfacePart<Impl, ISchematicDBElementClassContainer> {
 public:
  HRESULT get_StoredElementClasses(IEnumStoredElementClass** classes) final {
    return this->Forward(&ISchematicDBElementClassContainer::get_StoredElementClasses, classes);
  }
  HRESULT GetStoredElementClass(LONG id, IStoredElementClass** storedClass) final {
    return this->Forward(&ISchematicDBElementClassContainer::GetStoredElementClass, id,
                         storedClass);
  }
  HRESULT GetStoredElementClassByName(BSTR name, IStoredElementClass** storedClass) final {
    return this->Forward(&ISchematicDBElementClassContainer::GetStoredElementClassByName, name,
                         storedClass);
  }
};

template <class Impl>
class ClassEntryContainerPart
    : public StorageInterfacePart<Impl, ISchematicDBDiagramClassEntryContainer> {
 public:
  HRESULT GetStoredClassEntries(IUnknown* table, IUnknown* elementClass,
                                IEnumStoredClassEntry** entries) final {
    return this->Forward(&ISchematicDBDiagramClassEntryContainer::GetStoredClassEntries, table,
                         elementClass, entries);
  }
  HRESULT GetStoredClassEntry(LONG id, IStoredClassEntry** entry) final {
    return this->Forward(&ISchematicDBDiagramClassEntryContainer::GetStoredClassEntry, id, entry);
  }
  HRESULT GetStoredClassEntryOf(IUnknown* table, IUnknown* elementClass,
                                IStoredClassEntry** entry) final {
    return this->Forward(&ISchematicDBDiagramClassEntryContainer::GetStoredClassEntryOf, table,
                         elementClass, entry);
  }
};

template <class Impl>
class DatabaseReleasePart : public StorageInterfacePart<Impl, ISchematicDatabaseRelease> {
 public:
  HRESULT get_MinorRelease(LONG* minor) final {
    return this->Forward(&ISchematicDatabaseRelease::get_MinorRelease, minor);
  }
  HRESULT get_BugfixRelease(LONG* bugfix) final {
    return this->Forward(&ISchematicDatabaseRelease::get_BugfixRelease, bugfix);
  }
  HRESULT get_Release(LONG* release) final {
    return this->Forward(&ISchematicDatabaseRelease::get_Release, release);
  }
  HRESULT get_CurrentRelease(LONG* release) final {
    return this->Forward(&ISchematicDatabaseRelease::get_CurrentRelease, release);
  }
  HRESULT get_IsOlderRelease(VARIANT_BOOL* older) final {
    return this->Forward(&ISchematicDatabaseRelease::get_IsOlderRelease, older);
  }
  HRESULT AfterSchemaSave() final {
    return this->Forward(&ISchematicDatabaseRelease::AfterSchemaSave);
  }
};

template <class Impl>
class DatasetStorageFacade : public DatasetPart<Impl>,
                             public DatasetEditInfoPart<Impl>,
                             public GeoDatasetPart<Impl>,
                             public MetadataPart<Impl>,
                             public MetadataEditPart<Impl>,
                             public SchemaLockPart<Impl>,
                             public DatasetLockPart<Impl>,
                             public FolderContainerPart<Impl>,
                             public DiagramContainerPart<Impl>,
                             public DiagramClassContainerPart<Impl>,
                             public ElementClassContainerPart<Impl>,
                             public ClassEntryContainerPart<Impl>,
                             public SQLPrivilegePart<Impl>,
                             public DatasetComponentPart<Impl>,
                             public DatabaseReleasePart<Impl> {};

// Whether the stored dataset whose IDataset is `stored` may be deleted. In a
// remote database it may not while another connection holds a schema lock on a
// dataset of its name (compared without regard to case); when that cannot be
// known (no name, no lock listing) it is refused too. S_OK to go ahead, else
// E_FAIL or the failure of the storage object.
HRESULT CheckStoredDatasetDeletable(IDataset* stored);

}  // namespace orvo
