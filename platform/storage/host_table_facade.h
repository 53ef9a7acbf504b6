// HostTableFacade: a stored object that stands for one host table.
//
//   class StoredDiagramTable final
//       : public HostTableFacade<StoredDiagramTable, IStoredDiagramTable, ...> {...};
//
// The object answers the host's dataset, table and object-class interfaces with
// one COM identity of its own and passes every operation on to the same
// operation of the same interface of its host table, which Derived gives with
//   HRESULT HostTable(ComPtr<ITable>* table);
// An interface the host table does not answer makes its operations answer
// E_NOTIMPL, as do the placeholder operations (ReservedN) whose meaning is not
// known here. Derived overrides the operations it answers itself.
#pragma once

#include <utility>

#include "com/com_object.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/table_interfaces.h"

namespace storage {

// Implements the host's table interfaces by sending each call to a real host table. A method names
// the matching member of a host interface and hands it to Forward; Forward has HostInterface fetch
// the table from Derived and query it for that interface, then makes the call with the same
// arguments. No table is kept between calls, so every operation asks Derived again and sees
// whatever table it gives at that moment. When the table or the interface cannot be had, the call
// returns before any out parameter is written, so callers must check the result first.
template <class Derived, class... Extra>
class HostTableFacade
    : public com::Object<Derived, IDataset, IDatasetEdit, IDatasetEditInfo, IMetadata,
                         IMetadataEdit, IClassSchemaEdit2, ITable, ITableCapabilities, IModelInfo,
                         ISchemaLock, IObjectClass, IObjectClassInfo2, ISubtypes, IValidation2,
                         Extra...> {
 public:
  // IDataset
  HRESULT get_Name(BSTR* name) override { return Forward(&IDataset::get_Name, name); }
  // The name object is the host table's own, so it describes that table and not this object.
  HRESULT get_FullName(IName** name) override { return Forward(&IDataset::get_FullName, name); }
  HRESULT get_BrowseName(BSTR* name) override { return Forward(&IDataset::get_BrowseName, name); }
  HRESULT put_BrowseName(BSTR name) override { return Forward(&IDataset::put_BrowseName, name); }
  HRESULT get_Type(LONG* type) override { return Forward(&IDataset::get_Type, type); }
  HRESULT get_Category(BSTR* category) override {
    return Forward(&IDataset::get_Category, category);
  }
  HRESULT get_Subsets(IEnumDataset** subsets) override {
    return Forward(&IDataset::get_Subsets, subsets);
  }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    return Forward(&IDataset::get_Workspace, workspace);
  }
  HRESULT get_PropertySet(IPropertySet** properties) override {
    return Forward(&IDataset::get_PropertySet, properties);
  }
  HRESULT CanCopy(VARIANT_BOOL* canCopy) override { return Forward(&IDataset::CanCopy, canCopy); }
  // The copy is whatever the host table produces and is not wrapped in a facade.
  HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) override {
    return Forward(&IDataset::Copy, name, workspace, copy);
  }
  HRESULT CanDelete(VARIANT_BOOL* canDelete) override {
    return Forward(&IDataset::CanDelete, canDelete);
  }
  // This deletes the host table's data, not this object, which lives on until its last reference
  // is released. Later calls ask Derived for the table again and return its failure if it has none
  // to give.
  HRESULT Delete() override { return Forward(&IDataset::Delete); }
  HRESULT CanRename(VARIANT_BOOL* canRename) override {
    return Forward(&IDataset::CanRename, canRename);
  }
  HRESULT Rename(BSTR name) override { return Forward(&IDataset::Rename, name); }
  // IDatasetEditInfo
  HRESULT get_CanEdit(VARIANT_BOOL* canEdit) override {
    // The three edit queries need IDatasetEditInfo from the host table. If it is not answered,
    // canEdit is left unwritten, so a caller must not read it as false.
    return Forward(&IDatasetEditInfo::get_CanEdit, canEdit);
  }
  HRESULT get_CanUndo(VARIANT_BOOL* canUndo) override {
    return Forward(&IDatasetEditInfo::get_CanUndo, canUndo);
  }
  HRESULT get_CanRedo(VARIANT_BOOL* canRedo) override {
    return Forward(&IDatasetEditInfo::get_CanRedo, canRedo);
  }
  // IMetadata
  HRESULT get_Metadata(IPropertySet** metadata) override {
    return Forward(&IMetadata::get_Metadata, metadata);
  }
  HRESULT put_Metadata(IPropertySet* metadata) override {
    return Forward(&IMetadata::put_Metadata, metadata);
  }
  HRESULT Synchronize(LONG action, LONG interval) override {
    return Forward(&IMetadata::Synchronize, action, interval);
  }
  // IMetadataEdit
  HRESULT get_CanEditMetadata(VARIANT_BOOL* canEdit) override {
    return Forward(&IMetadataEdit::get_CanEditMetadata, canEdit);
  }
  // IClassSchemaEdit
  HRESULT RegisterAsObjectClass(BSTR oidFieldName, BSTR configKeyword) override {
    // The member is named through IClassSchemaEdit, not IClassSchemaEdit2, because Forward queries
    // for the very interface named. A host table that answers only the older interface can
    // therefore still serve these operations.
    return Forward(&IClassSchemaEdit::RegisterAsObjectClass, oidFieldName, configKeyword);
  }
  HRESULT AlterInstanceCLSID(IUID* clsid) override {
    return Forward(&IClassSchemaEdit::AlterInstanceCLSID, clsid);
  }
  HRESULT AlterClassExtensionCLSID(IUID* clsid, IPropertySet* properties) override {
    return Forward(&IClassSchemaEdit::AlterClassExtensionCLSID, clsid, properties);
  }
  // This slot takes a BSTR and is passed on to the host table, unlike the placeholders that the
  // macro lines below fill in.
  HRESULT Reserved4(BSTR argument) override {
    return Forward(&IClassSchemaEdit::Reserved4, argument);
  }
  HRESULT AlterFieldAliasName(BSTR fieldName, BSTR alias) override {
    return Forward(&IClassSchemaEdit::AlterFieldAliasName, fieldName, alias);
  }
  HRESULT AlterModelName(BSTR name) override {
    return Forward(&IClassSchemaEdit::AlterModelName, name);
  }
  HRESULT AlterFieldModelName(BSTR fieldName, BSTR modelName) override {
    return Forward(&IClassSchemaEdit::AlterFieldModelName, fieldName, modelName);
  }
  HRESULT AlterDomain(BSTR fieldName, IDomain* domain) override {
    return Forward(&IClassSchemaEdit::AlterDomain, fieldName, domain);
  }
  // The VARIANT is passed through by value and is not cleared here; its contents stay the caller's
  // to free, as usual for an input argument in COM.
  HRESULT AlterDefaultValue(BSTR fieldName, VARIANT value) override {
    return Forward(&IClassSchemaEdit::AlterDefaultValue, fieldName, value);
  }
  // IClassSchemaEdit2
  HRESULT AlterClassExtensionProperties(IPropertySet* properties) override {
    // Only this operation needs the newer interface, so a host table without it fails here alone
    // with E_NOTIMPL while the schema edits above still work.
    return Forward(&IClassSchemaEdit2::AlterClassExtensionProperties, properties);
  }
  // IClass
  HRESULT FindField(BSTR name, LONG* index) override {
    // The index is the host table's field position, which also fits the rows and cursors returned
    // below, since they come from the same table.
    return Forward(&IClass::FindField, name, index);
  }
  HRESULT get_Fields(IFields** fields) override { return Forward(&IClass::get_Fields, fields); }
  HRESULT get_Indexes(IIndexes** indexes) override {
    return Forward(&IClass::get_Indexes, indexes);
  }
  HRESULT AddField(IField* field) override { return Forward(&IClass::AddField, field); }
  HRESULT DeleteField(IField* field) override { return Forward(&IClass::DeleteField, field); }
  HRESULT AddIndex(IIndex* index) override { return Forward(&IClass::AddIndex, index); }
  HRESULT DeleteIndex(IIndex* index) override { return Forward(&IClass::DeleteIndex, index); }
  HRESULT get_HasOID(VARIANT_BOOL* hasOID) override { return Forward(&IClass::get_HasOID, hasOID); }
  HRESULT get_OIDFieldName(BSTR* name) override { return Forward(&IClass::get_OIDFieldName, name); }
  HRESULT get_CLSID(IUID** clsid) override { return Forward(&IClass::get_CLSID, clsid); }
  HRESULT get_EXTCLSID(IUID** clsid) override { return Forward(&IClass::get_EXTCLSID, clsid); }
  HRESULT get_Extension(IUnknown** extension) override {
    return Forward(&IClass::get_Extension, extension);
  }
  HRESULT get_ExtensionProperties(IPropertySet** properties) override {
    return Forward(&IClass::get_ExtensionProperties, properties);
  }
  // ITable
  HRESULT CreateRow(IRow** row) override { return Forward(&ITable::CreateRow, row); }
  // Rows, buffers and cursors are handed out as the host table makes them. Storing or deleting
  // such a row does not pass through this object, so a Derived class cannot step in there by
  // overriding table operations.
  HRESULT GetRow(LONG oid, IRow** row) override { return Forward(&ITable::GetRow, oid, row); }
  HRESULT GetRows(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) override {
    return Forward(&ITable::GetRows, oids, recycling, cursor);
  }
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override {
    return Forward(&ITable::CreateRowBuffer, buffer);
  }
  HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) override {
    return Forward(&ITable::UpdateSearchedRows, filter, buffer);
  }
  // The filter goes on unchanged, null included, so the host table alone decides which rows a null
  // filter covers.
  HRESULT DeleteSearchedRows(IQueryFilter* filter) override {
    return Forward(&ITable::DeleteSearchedRows, filter);
  }
  HRESULT RowCount(IQueryFilter* filter, LONG* count) override {
    return Forward(&ITable::RowCount, filter, count);
  }
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return Forward(&ITable::Search, filter, recycling, cursor);
  }
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return Forward(&ITable::Update, filter, recycling, cursor);
  }
  HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) override {
    return Forward(&ITable::Insert, useBuffering, cursor);
  }
  HRESULT Select(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                 ISelectionSet** selection) override {
    return Forward(&ITable::Select, filter, type, option, container, selection);
  }
  // ITableCapabilities
  HRESULT get_CanSelect(VARIANT_BOOL* canSelect) override {
    return Forward(&ITableCapabilities::get_CanSelect, canSelect);
  }
  // ISchemaLock
  HRESULT ChangeSchemaLock(LONG lock) override {
    // The lock is set on the host table itself, so it is shared with code that uses that table
    // directly.
    return Forward(&ISchemaLock::ChangeSchemaLock, lock);
  }
  HRESULT GetCurrentSchemaLocks(IUnknown** locks) override {
    return Forward(&ISchemaLock::GetCurrentSchemaLocks, locks);
  }
  // IObjectClass
  HRESULT get_ObjectClassID(LONG* id) override {
    return Forward(&IObjectClass::get_ObjectClassID, id);
  }
  HRESULT get_RelationshipClasses(LONG role, IUnknown** classes) override {
    return Forward(&IObjectClass::get_RelationshipClasses, role, classes);
  }
  HRESULT get_AliasName(BSTR* alias) override {
    return Forward(&IObjectClass::get_AliasName, alias);
  }
  // IObjectClassInfo
  HRESULT CanBypassStoreMethod(VARIANT_BOOL* canBypass) override {
    // The two bypass queries go through different interfaces, so a host table may answer this one
    // and still give E_NOTIMPL for the next.
    return Forward(&IObjectClassInfo::CanBypassStoreMethod, canBypass);
  }
  // IObjectClassInfo2
  HRESULT CanBypassEditSession(VARIANT_BOOL* canBypass) override {
    return Forward(&IObjectClassInfo2::CanBypassEditSession, canBypass);
  }
  // ISubtypes
  HRESULT get_HasSubtype(VARIANT_BOOL* hasSubtype) override {
    return Forward(&ISubtypes::get_HasSubtype, hasSubtype);
  }
  HRESULT DeleteSubtype(LONG code) override { return Forward(&ISubtypes::DeleteSubtype, code); }

  // Placeholders of IDatasetEdit, IModelInfo, ISubtypes, IValidation(2) and the
  // extra interfaces that have them.
  ORVO_RESERVED_SLOT_IMPL(1)
  ORVO_RESERVED_SLOT_IMPL(2)
  ORVO_RESERVED_SLOT_IMPL(3)
  ORVO_RESERVED_SLOT_IMPL(4)
  ORVO_RESERVED_SLOT_IMPL(5)
  ORVO_RESERVED_SLOT_IMPL(6)
  ORVO_RESERVED_SLOT_IMPL(7)
  ORVO_RESERVED_SLOT_IMPL(8)
  ORVO_RESERVED_SLOT_IMPL(9)
  ORVO_RESERVED_SLOT_IMPL(10)
  ORVO_RESERVED_SLOT_IMPL(11)
  ORVO_RESERVED_SLOT_IMPL(12)
  ORVO_RESERVED_SLOT_IMPL(13)

 protected:
  // Protected because the class works only as the base of Derived: HostInterface casts this to
  // Derived, which would be undefined for any other object.
  HostTableFacade() = default;

  // The host table's interface I, or a failure: the host table's (a deleted
  // object, a table gone) or E_NOTIMPL when the table does not answer I.
  template <class I>
  HRESULT HostInterface(ComPtr<I>* target) {
    // This reference keeps the table alive while it is queried; the interface placed in target
    // then holds a reference of its own.
    ComPtr<ITable> table;
    // The call is bound at compile time through the cast, so HostTable need not be virtual, but it
    // must be accessible from this base.
    const HRESULT hr = static_cast<Derived*>(this)->HostTable(&table);
    if (FAILED(hr)) return hr;
    // Success with a null table is a broken promise by Derived and is reported as E_FAIL, apart
    // from E_NOTIMPL for a missing interface.
    if (!table) return E_FAIL;
    // Any failure of the query becomes E_NOTIMPL; the original code is not passed on.
    return SUCCEEDED(table.As(target)) && *target ? S_OK : E_NOTIMPL;
  }

  template <class I, class... Parameters, class... Arguments>
  HRESULT Forward(HRESULT (I::*operation)(Parameters...), Arguments&&... arguments) {
    ComPtr<I> target;
    const HRESULT hr = HostInterface(&target);
    if (FAILED(hr)) return hr;
    // The call through the member pointer is virtual and reaches the host's implementation. target
    // holds its reference until the call has returned, and the host's result is passed back
    // unchanged, success codes such as S_FALSE included.
    return (target.Get()->*operation)(std::forward<Arguments>(arguments)...);
  }
};

}  // namespace storage
