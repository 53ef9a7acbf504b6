// The host's table interfaces of a stored template or element class.
//
// A template stands for the table of its stored diagrams, an element class for
// the feature table of its elements, yet neither keeps a table: every
// operation here goes, with the caller's arguments, to the same operation of
// the class's storage object (Impl's ForwardingTarget(): the
// StoredDiagramTable or the StoredElementClass), asked anew on every call for
// the interface that declares the operation, and the storage object's answer
// comes back unchanged. Without a storage object, or when it does not answer
// the interface, the answer is E_FAIL: so a deleted class, a class without
// dataset and one the storage layer does not know all fail here, and what the
// host tables do not implement comes back as the storage object answers it.
//
// Each interface is a part of its own, so that operations of one name and
// signature in several interfaces (the schema operations of ITable and
// IObjectClass, the reserved slots of ISubtypes, IValidation, IModelInfo,
// IDatasetEdit and IDatasetComponent) each reach their own interface.
//
// The class's own IDataset is class_dataset_part.h; its geographic side is
// the class's.
#pragma once

#include "dataset/storage_facade.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/table_interfaces.h"

namespace orvo {

template <class Impl>
class DatasetEditPart : public StorageInterfacePart<Impl, IDatasetEdit> {
 public:
  HRESULT Reserved1() final { return this->Forward(&IDatasetEdit::Reserved1); }
};

// The first nine operations reach IClassSchemaEdit, the tenth IClassSchemaEdit2.
template <class Impl>
class ClassSchemaEditPart : public StorageInterfacePart<Impl, IClassSchemaEdit2> {
  using Edit = IClassSchemaEdit;

 public:
  HRESULT RegisterAsObjectClass(BSTR oidFieldName, BSTR configKeyword) final {
    return this->Forward(&Edit::RegisterAsObjectClass, oidFieldName, configKeyword);
  }
  HRESULT AlterInstanceCLSID(IUID* clsid) final {
    return this->Forward(&Edit::AlterInstanceCLSID, clsid);
  }
  HRESULT AlterClassExtensionCLSID(IUID* clsid, IPropertySet* properties) final {
    return this->Forward(&Edit::AlterClassExtensionCLSID, clsid, properties);
  }
  HRESULT Reserved4(BSTR argument) final { return this->Forward(&Edit::Reserved4, argument); }
  HRESULT AlterFieldAliasName(BSTR fieldName, BSTR alias) final {
    return this->Forward(&Edit::AlterFieldAliasName, fieldName, alias);
  }
  HRESULT AlterModelName(BSTR name) final { return this->Forward(&Edit::AlterModelName, name); }
  HRESULT AlterFieldModelName(BSTR fieldName, BSTR modelName) final {
    return this->Forward(&Edit::AlterFieldModelName, fieldName, modelName);
  }
  HRESULT AlterDomain(BSTR fieldName, IDomain* domain) final {
    return this->Forward(&Edit::AlterDomain, fieldName, domain);
  }
  HRESULT AlterDefaultValue(BSTR fieldName, VARIANT value) final {
    return this->Forward(&Edit::AlterDefaultValue, fieldName, value);
  }
  HRESULT AlterClassExtensionProperties(IPropertySet* properties) final {
    return this->Forward(&IClassSchemaEdit2::AlterClassExtensionProperties, properties);
  }
};

// The thirteen schema operations of IClass, for an interface I that extends it
// (ITable, IObjectClass): each reaches the storage object's IClass.
template <class Impl, class I>
class ClassSchemaPart : public StorageInterfacePart<Impl, I> {
 public:
  HRESULT FindField(BSTR name, LONG* index) final {
    return this->Forward(&IClass::FindField, name, index);
  }
  HRESULT get_Fields(IFields** fields) final { return this->Forward(&IClass::get_Fields, fields); }
  HRESULT get_Indexes(IIndexes** indexes) final {
    return this->Forward(&IClass::get_Indexes, indexes);
  }
  HRESULT AddField(IField* field) final { return this->Forward(&IClass::AddField, field); }
  HRESULT DeleteField(IField* field) final { return this->Forward(&IClass::DeleteField, field); }
  HRESULT AddIndex(IIndex* index) final { return this->Forward(&IClass::AddIndex, index); }
  HRESULT DeleteIndex(IIndex* index) final { return this->Forward(&IClass::DeleteIndex, index); }
  HRESULT get_HasOID(VARIANT_BOOL* hasOID) final {
    return this->Forward(&IClass::get_HasOID, hasOID);
  }
  HRESULT get_OIDFieldName(BSTR* name) final {
    return this->Forward(&IClass::get_OIDFieldName, name);
  }
  HRESULT get_CLSID(IUID** clsid) final { return this->Forward(&IClass::get_CLSID, clsid); }
  HRESULT get_EXTCLSID(IUID** clsid) final { return this->Forward(&IClass::get_EXTCLSID, clsid); }
  HRESULT get_Extension(IUnknown** extension) final {
    return this->Forward(&IClass::get_Extension, extension);
  }
  HRESULT get_ExtensionProperties(IPropertySet** properties) final {
    return this->Forward(&IClass::get_ExtensionProperties, properties);
  }
};

template <class Impl>
class TablePart : public ClassSchemaPart<Impl, ITable> {
 public:
  HRESULT CreateRow(IRow** row) final { return this->Forward(&ITable::CreateRow, row); }
  HRESULT GetRow(LONG oid, IRow** row) final { return this->Forward(&ITable::GetRow, oid, row); }
  HRESULT GetRows(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) final {
    return this->Forward(&ITable::GetRows, oids, recycling, cursor);
  }
  HRESULT CreateRowBuffer(IRowBuffer** buffer) final {
    return this->Forward(&ITable::CreateRowBuffer, buffer);
  }
  HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) final {
    return this->Forward(&ITable::UpdateSearchedRows, filter, buffer);
  }
  HRESULT DeleteSearchedRows(IQueryFilter* filter) final {
    return this->Forward(&ITable::DeleteSearchedRows, filter);
  }
  HRESULT RowCount(IQueryFilter* filter, LONG* count) final {
    return this->Forward(&ITable::RowCount, filter, count);
  }
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) final {
    return this->Forward(&ITable::Search, filter, recycling, cursor);
  }
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) final {
    return this->Forward(&ITable::Update, filter, recycling, cursor);
  }
  HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) final {
    return this->Forward(&ITable::Insert, useBuffering, cursor);
  }
  HRESULT Select(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                 ISelectionSet** selection) final {
    return this->Forward(&ITable::Select, filter, type, option, container, selection);
  }
};

template <class Impl>
class TableCapabilitiesPart : public StorageInterfacePart<Impl, ITableCapabilities> {
 public:
  HRESULT get_CanSelect(VARIANT_BOOL* canSelect) final {
    return this->Forward(&ITableCapabilities::get_CanSelect, canSelect);
  }
};

template <class Impl>
class ModelInfoPart : public StorageInterfacePart<Impl, IModelInfo> {
 public:
  HRESULT Reserved1() final { return this->Forward(&IModelInfo::Reserved1); }
  HRESULT Reserved2() final { return this->Forward(&IModelInfo::Reserved2); }
};

template <class Impl>
class ObjectClassPart : public ClassSchemaPart<Impl, IObjectClass> {
 public:
  HRESULT get_ObjectClassID(LONG* id) final {
    return this->Forward(&IObjectClass::get_ObjectClassID, id);
  }
  HRESULT get_RelationshipClasses(LONG role, IUnknown** classes) final {
    return this->Forward(&IObjectClass::get_RelationshipClasses, role, classes);
  }
  HRESULT get_AliasName(BSTR* alias) final {
    return this->Forward(&IObjectClass::get_AliasName, alias);
  }
};

// Answers IObjectClassInfo too: its one operation reaches IObjectClassInfo.
template <class Impl>
class ObjectClassInfoPart : public StorageInterfacePart<Impl, IObjectClassInfo2> {
 public:
  HRESULT CanBypassStoreMethod(VARIANT_BOOL* canBypass) final {
    return this->Forward(&IObjectClassInfo::CanBypassStoreMethod, canBypass);
  }
  HRESULT CanBypassEditSession(VARIANT_BOOL* canBypass) final {
    return this->Forward(&IObjectClassInfo2::CanBypassEditSession, canBypass);
  }
};

template <class Impl>
class SubtypesPart : public StorageInterfacePart<Impl, ISubtypes> {
 public:
  HRESULT get_HasSubtype(VARIANT_BOOL* hasSubtype) final {
    return this->Forward(&ISubtypes::get_HasSubtype, hasSubtype);
  }
  HRESULT Reserved2() final { return this->Forward(&ISubtypes::Reserved2); }
  HRESULT Reserved3() final { return this->Forward(&ISubtypes::Reserved3); }
  HRESULT Reserved4() final { return this->Forward(&ISubtypes::Reserved4); }
  HRESULT Reserved5() final { return this->Forward(&ISubtypes::Reserved5); }
  HRESULT Reserved6() final { return this->Forward(&ISubtypes::Reserved6); }
  HRESULT Reserved7() final { return this->Forward(&ISubtypes::Reserved7); }
  HRESULT Reserved8() final { return this->Forward(&ISubtypes::Reserved8); }
  HRESULT Reserved9() final { return this->Forward(&ISubtypes::Reserved9); }
  HRESULT Reserved10() final { return this->Forward(&ISubtypes::Reserved10); }
  HRESULT Reserved11() final { return this->Forward(&ISubtypes::Reserved11); }
  HRESULT Reserved12() final { return this->Forward(&ISubtypes::Reserved12); }
  HRESULT Reserved13() final { return this->Forward(&ISubtypes::Reserved13); }
  HRESULT DeleteSubtype(LONG code) final { return this->Forward(&ISubtypes::DeleteSubtype, code); }
};

// Answers IValidation too: its eight operations reach IValidation.
template <class Impl>
class ValidationPart : public StorageInterfacePart<Impl, IValidation2> {
 public:
  HRESULT Reserved1() final { return this->Forward(&IValidation::Reserved1); }
  HRESULT Reserved2() final { return this->Forward(&IValidation::Reserved2); }
  HRESULT Reserved3() final { return this->Forward(&IValidation::Reserved3); }
  HRESULT Reserved4() final { return this->Forward(&IValidation::Reserved4); }
  HRESULT Reserved5() final { return this->Forward(&IValidation::Reserved5); }
  HRESULT Reserved6() final { return this->Forward(&IValidation::Reserved6); }
  HRESULT Reserved7() final { return this->Forward(&IValidation::Reserved7); }
  HRESULT Reserved8() final { return this->Forward(&IValidation::Reserved8); }
  HRESULT Reserved9() final { return this->Forward(&IValidation2::Reserved9); }
};

// The element class's IGeoDataset: its extent is the stored element class's;
// its spatial reference is its own, Impl's get_SpatialReference (the same
// operation as that of its private side), which overrides the interface's.
template <class Impl>
class ElementGeoDatasetPart : public StorageInterfacePart<Impl, IGeoDataset> {
 public:
  HRESULT get_Extent(IEnvelope** extent) final {
    return this->Forward(&IGeoDataset::get_Extent, extent);
  }
};

// IClassHelper, answered by the element class itself (Impl's AssociatedClass).
template <class Impl>
class ClassHelperPart : public Delegating<Impl, IClassHelper> {
 public:
  HRESULT Reserved1(IClass** objectClass) final {
    return static_cast<Impl*>(this)->AssociatedClass(objectClass);
  }
};

template <class Impl>
class ElementAssociationPart
    : public StorageInterfacePart<Impl, ISchematicElementAssociationContainer> {
 public:
  HRESULT Operation1(IUnknown* argument) final {
    return this->Forward(&ISchematicElementAssociationContainer::Operation1, argument);
  }
  HRESULT Operation2(IUnknown* first, IUnknown* second) final {
    return this->Forward(&ISchematicElementAssociationContainer::Operation2, first, second);
  }
};

// The interfaces both classes forward, in the order they declare them.
template <class Impl>
class ClassTableFacade : public DatasetEditPart<Impl>,
                         public DatasetEditInfoPart<Impl>,
                         public MetadataPart<Impl>,
                         public MetadataEditPart<Impl>,
                         public ClassSchemaEditPart<Impl>,
                         public TablePart<Impl>,
                         public TableCapabilitiesPart<Impl>,
                         public ModelInfoPart<Impl>,
                         public SchemaLockPart<Impl>,
                         public ObjectClassPart<Impl>,
                         public ObjectClassInfoPart<Impl>,
                         public SubtypesPart<Impl>,
                         public ValidationPart<Impl> {
 public:
  // The interfaces of the parts, for the class's QueryInterface (the parents
  // named with ORVO_EXTENDS answer too: IClass is the ITable part's).
  using Interfaces =
      InterfaceList<IDatasetEdit, IDatasetEditInfo, IMetadata, IMetadataEdit, IClassSchemaEdit2,
                    ITable, ITableCapabilities, IModelInfo, ISchemaLock, IObjectClass,
                    IObjectClassInfo2, ISubtypes, IValidation2>;
};

}  // namespace orvo
