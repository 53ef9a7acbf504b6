/*
 * Serves a stored element class as one object over its row in the system table, its element table
 * and its association table. Name, parent, blobs, renaming and deletion go through record_, which
 * also opens the two tables, while dataset questions are forwarded to the element table. Rows
 * leave through UpdateRowsEx and GetStoredElementByName as StoredElement objects that hold a
 * reference to this class. The dataset looks classes up by ID, so the object has to tell it both
 * when it is deleted and when it is destroyed.
 */
#include "storage/stored_element_class.h"

#include "com/bstr.h"
#include "com/guarded.h"
#include "com/text.h"
#include "host/geodatabase/sql_text.h"
#include "interfaces/table_layouts.h"
#include "storage/class_rows.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_dataset.h"
#include "storage/stored_element.h"
#include "storage/stored_values.h"
#include "storage/table_rows.h"

namespace storage {

namespace cols = orvo::element_class_row;

namespace {

// The class extension of a stored element class: after the fields of its table
// changed, the class reads its tables again.
class ElementTableExtension final
    : public com::Object<ElementTableExtension, IStoredElementTableExtension> {
 public:
  // The extension holds a counted reference to the class, so the class lives at least as long as
  // its extension. get_Extension keeps no reference in return, which would make a cycle that never
  // frees either.
  explicit ElementTableExtension(ComPtr<StoredElementClass> owner) : owner_(std::move(owner)) {}

  HRESULT RefreshTableDescription() override { return owner_->Refresh(); }

 private:
  ComPtr<StoredElementClass> owner_;
};

}  // namespace

namespace {

// The order of the two prefixes fixes the indexes passed to record_.Table: 0 is the element table
// and 1 the association table. Swapping them would exchange the two tables throughout this class.
const StoredClassKind kElementClassKind = {
    SystemTable::kElementClasses,
    {orvo::kElementTablePrefix, orvo::kAssociationTablePrefix},
    orvo::class_entry_row::kElementClassId,
    cols::kDataSourceId,
    cols::kBlobs,
    u"The stored element class was deleted",
};

}  // namespace

// The element type is handed in with the other values, and get_ElementType answers from it without
// reading the row.
StoredElementClass::StoredElementClass(ComPtr<StoredDataset> dataset, LONG id,
                                       std::u16string creationName, LONG elementType)
    : record_(kElementClassKind, std::move(dataset), id, std::move(creationName)),
      elementType_(elementType) {}

// After a successful Delete this is the second Forget for the same object and ID, so Forget has to
// accept an object it no longer knows.
StoredElementClass::~StoredElementClass() {
  record_.Dataset().Forget(this, record_.Id());
}

HRESULT StoredElementClass::CheckLive() const {
  return record_.CheckLive();
}

HRESULT StoredElementClass::HostTable(ComPtr<ITable>* table) {
  return record_.Table(0, table);
}

// Drops the tables the record holds, so that the next use opens them with their changed fields.
// The result is that of CheckLive, so refreshing a deleted class reports the deletion.
HRESULT StoredElementClass::Refresh() {
  record_.ForgetTables();
  return CheckLive();
}

// ---------------------------------------------------------------------------
// IDataset, IClass

HRESULT StoredElementClass::get_Name(BSTR* name) {
  return record_.GetName(name);
}

// The answer is fixed to match Copy, which is not implemented.
HRESULT StoredElementClass::CanCopy(VARIANT_BOOL* canCopy) {
  if (!canCopy) return E_POINTER;
  *canCopy = VARIANT_FALSE;
  return S_OK;
}

HRESULT StoredElementClass::Copy(BSTR, IWorkspace*, IDataset**) {
  return E_NOTIMPL;
}

HRESULT StoredElementClass::CanDelete(VARIANT_BOOL* canDelete) {
  return record_.CanChange(canDelete);
}

HRESULT StoredElementClass::CanRename(VARIANT_BOOL* canRename) {
  return record_.CanChange(canRename);
}

HRESULT StoredElementClass::get_Workspace(IWorkspace** workspace) {
  return record_.GetWorkspace(workspace);
}

HRESULT StoredElementClass::Rename(BSTR name) {
  return record_.Rename(name);
}

HRESULT StoredElementClass::Delete() {
  // If the deletion fails, the class is not forgotten and lookups go on finding this object.
  const HRESULT hr = record_.Delete();
  // Whoever still holds this object keeps it, deleted; lookups no longer give it.
  if (SUCCEEDED(hr)) record_.Dataset().Forget(this, record_.Id());
  return hr;
}

HRESULT StoredElementClass::get_Extension(IUnknown** extension) {
  if (!extension) return E_POINTER;
  *extension = nullptr;
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  ComPtr<ElementTableExtension> made;
  hr = com::MakeObject(&made, ComPtr<StoredElementClass>(this));
  if (SUCCEEDED(hr)) *extension = made->Inner();
  // The caller's reference must be taken before made goes out of scope, or the extension would be
  // destroyed on return.
  if (SUCCEEDED(hr)) (*extension)->AddRef();
  return hr;
}

// ---------------------------------------------------------------------------
// IGeoDataset: the element table's

HRESULT StoredElementClass::get_SpatialReference(ISpatialReference** reference) {
  return Forward(&IGeoDataset::get_SpatialReference, reference);
}

HRESULT StoredElementClass::get_Extent(IEnvelope** extent) {
  return Forward(&IGeoDataset::get_Extent, extent);
}

// ---------------------------------------------------------------------------
// IStoredElementClass, IStoredElementTable

HRESULT StoredElementClass::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = record_.Id();
  return S_OK;
}

HRESULT StoredElementClass::get_ElementType(LONG* elementType) {
  if (!elementType) return E_POINTER;
  *elementType = elementType_;
  return S_OK;
}

// No parent is not an error: a parent ID of 0 or less gives null with S_OK. The same holds when
// the lookup succeeds with a code other than S_OK, as for an ID whose class is not found. A caller
// therefore has to test the pointer as well as the result.
HRESULT StoredElementClass::get_Parent(IStoredElementClass** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  LONG parentId = 0;
  HRESULT hr = record_.ParentId(&parentId);
  if (FAILED(hr) || parentId <= 0) return FAILED(hr) ? hr : S_OK;
  ComPtr<StoredElementClass> found;
  hr = record_.Dataset().ElementClass(parentId, &found);
  if (hr == S_OK) *parent = found.Detach();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT StoredElementClass::putref_Parent(IStoredElementClass* parent) {
  // A null parent is stored as 0, which get_Parent reads as no parent.
  LONG parentId = 0;
  if (parent) {
    // The ID is settled before anything is written, so a parent that is refused leaves the row
    // with its old parent.
    const HRESULT hr = OwnElementClassId(record_.Dataset(), parent, &parentId);
    if (FAILED(hr)) return hr;
  }
  return record_.PutParentId(parentId);
}

HRESULT StoredElementClass::GetAssociatedObjectClass(LONG* dataSourceId, LONG* objectClassId) {
  if (!dataSourceId || !objectClassId) return E_POINTER;
  *dataSourceId = -2;
  *objectClassId = -2;
  ComPtr<IRow> row;
  // Both IDs come from one read of the row, so they belong together. An ID that is not read,
  // because the row or the first column failed, stays -2.
  HRESULT hr = record_.Row(&row);
  if (SUCCEEDED(hr)) hr = ReadLong(row.Get(), cols::kAssociatedDataSourceId, dataSourceId);
  if (SUCCEEDED(hr)) hr = ReadLong(row.Get(), cols::kAssociatedObjectClassId, objectClassId);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT StoredElementClass::SetAssociatedObjectClass(LONG dataSourceId, LONG objectClassId) {
  // Both columns are written inside one UpdateRow call, and a failure on the first skips the
  // second and is handed back to UpdateRow as the result.
  return record_.UpdateRow([&](IRow* row) {
    HRESULT hr = WriteStoredId(row, cols::kAssociatedDataSourceId, dataSourceId);
    if (SUCCEEDED(hr)) hr = WriteStoredId(row, cols::kAssociatedObjectClassId, objectClassId);
    return hr;
  });
}

HRESULT StoredElementClass::putref_BuilderProperties(IPropertySet* properties) {
  return record_.PutBlobObject(orvo::kBlobBuilderKey, properties);
}

HRESULT StoredElementClass::PutQuery(LONG dataSourceId, IPropertySet* query) {
  return record_.PutQuery(dataSourceId, query);
}

HRESULT StoredElementClass::putref_AttributesPropertySet(IPropertySet* attributes) {
  return record_.PutBlobObject(orvo::kBlobAttributesKey, attributes);
}

HRESULT StoredElementClass::put_DisconnectedAssociatedClassName(BSTR name) {
  return record_.UpdateBlobs([&](IPropertySet* blobs) {
    return WriteProperty(blobs, orvo::kBlobDisconnectedClassNameKey,
                         Variant(com::View(name)).Get());
  });
}

HRESULT StoredElementClass::get_ElementTable(ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  ComPtr<ITable> host;
  const HRESULT hr = HostTable(&host);
  // Detach passes the local's reference on to the caller, so no further AddRef is needed; on
  // failure the caller's pointer stays null.
  if (SUCCEEDED(hr)) *table = host.Detach();
  return hr;
}

HRESULT StoredElementClass::get_AssociationTable(ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  ComPtr<ITable> host;
  // Index 1 is the association table, after the order of the prefixes in kElementClassKind.
  const HRESULT hr = record_.Table(1, &host);
  if (SUCCEEDED(hr)) *table = host.Detach();
  return hr;
}

HRESULT StoredElementClass::get_FeatureClass(IFeatureClass** featureClass) {
  if (!featureClass) return E_POINTER;
  *featureClass = nullptr;
  ComPtr<ITable> host;
  HRESULT hr = HostTable(&host);
  if (FAILED(hr)) return hr;
  // The feature class is the host's element table itself, not this object. A table without that
  // interface gives the error of QueryInterface.
  return host->QueryInterface(IFeatureClass::iid, reinterpret_cast<void**>(featureClass));
}

// Opens the host table's update cursor and wraps it, so that the caller receives stored elements
// and can still write them back. The filter is applied by the host table alone.
HRESULT StoredElementClass::UpdateRowsEx(IQueryFilter* filter, VARIANT_BOOL recycling,
                                         ICursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  ComPtr<ICursor> rows;
  const HRESULT hr = Forward(&ITableWriteImpl::UpdateRowsEx, filter, recycling, rows.Put());
  if (FAILED(hr)) return hr;
  // The wrapper must recycle exactly when the host cursor does. If only the host did, elements
  // given earlier would share a row that changes under them. The comparison takes any value other
  // than VARIANT_FALSE as true, not only VARIANT_TRUE, which is -1.
  return MakeStoredElementUpdateCursor(ComPtr<StoredElementClass>(this), rows,
                                       recycling != VARIANT_FALSE, cursor);
}

// Stored elements and associations belong to the diagram side, which is not
// built here.
HRESULT StoredElementClass::StoredElementOperation1(IUnknown*, IUnknown*, IUnknown*,
                                                    IUnknown** result) {
  // The result is cleared even though the call fails, so a caller that releases it unconditionally
  // does not touch an unset pointer.
  if (result) *result = nullptr;
  return E_NOTIMPL;
}
HRESULT StoredElementClass::StoredElementOperation2(IUnknown*, IUnknown** result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}
HRESULT StoredElementClass::StoredElementOperation3(LONG, IUnknown*, IUnknown** result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}
HRESULT StoredElementClass::StoredElementOperation4(IUnknown*, IUnknown*, IUnknown** result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}
HRESULT StoredElementClass::Operation1(IUnknown*) {
  return E_NOTIMPL;
}
HRESULT StoredElementClass::Operation2(IUnknown*, IUnknown*) {
  return E_NOTIMPL;
}

// Finds the element in three steps: the diagram gives its own ID and its template's, a query gives
// the ID of the matching row, and the host table gives the row itself. No match is S_FALSE with a
// null element, so a caller must not take success alone as found.
HRESULT StoredElementClass::GetStoredElementByName(BSTR name, IStoredDiagram* diagram,
                                                   IStoredElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  if (!diagram) return E_INVALIDARG;
  return com::Guarded([&] {
    // The diagram's two identifiers: rows of diagrams of other templates may
    // have the same diagram ID.
    LONG diagramId = -2;
    // Taken from the object class ID of the diagram's table, which is the value element rows keep
    // in DIAGRAMCLASSID.
    LONG templateId = -2;
    ComPtr<IStoredDiagramImpl> impl;
    ComPtr<IObjectClass> diagrams;
    HRESULT hr = diagram->get_ID(&diagramId);
    if (SUCCEEDED(hr)) hr = diagram->QueryInterface(IStoredDiagramImpl::iid, impl.PutVoid());
    if (SUCCEEDED(hr)) hr = impl->get_DiagramObjectClass(diagrams.Put());
    // A diagram that names no object class has no template ID to search with, so the call fails
    // instead of querying with -2.
    if (SUCCEEDED(hr)) hr = diagrams ? diagrams->get_ObjectClassID(&templateId) : E_FAIL;
    ComPtr<ITable> table;
    BString tableName;
    if (SUCCEEDED(hr)) hr = HostTable(&table);
    if (SUCCEEDED(hr)) hr = table.As<IDataset>()->get_Name(tableName.Put());
    if (FAILED(hr)) return hr;
    std::vector<LONG> ids;
    // The name and both IDs are bound as parameters, so quotes in a name are compared as plain
    // text. A table name cannot be bound, which is why it is quoted into the statement. If several
    // rows match, the highest ID wins: of rows 4 and 9, row 9 is given.
    hr = SelectIds(record_.Dataset().Workspace()->Sql(),
                   u"SELECT \"ID\" FROM " + host::geodatabase::QuoteIdentifier(tableName.View()) +
                       u" WHERE \"SCHEMATICTID\" = ? AND \"DIAGRAMCLASSID\" = ? AND "
                       u"\"DIAGRAMOBJECTID\" = ? ORDER BY \"ID\" DESC LIMIT 1",
                   {Variant(com::View(name)), Variant(templateId), Variant(diagramId)}, &ids);
    if (FAILED(hr) || ids.empty()) return FAILED(hr) ? hr : S_FALSE;
    ComPtr<IRow> row;
    ComPtr<IFeature> feature;
    // The query gives only an ID. The row is read through the host table because a StoredElement
    // needs an IFeature that it can also write and store.
    hr = GetRowById(table.Get(), ids.front(), SCHSTG_E_DELETED, &row);
    if (SUCCEEDED(hr)) hr = row->QueryInterface(IFeature::iid, feature.PutVoid());
    ComPtr<StoredElement> found;
    if (SUCCEEDED(hr)) {
      // The element keeps the diagram it was asked for, so its get_StoredDiagram gives back the
      // caller's own object.
      hr = com::MakeObject(&found, ComPtr<StoredElementClass>(this),
                           ComPtr<IStoredDiagram>(diagram), feature);
    }
    if (FAILED(hr)) return hr;
    *element = found.Detach();
    return S_OK;
  });
}

HRESULT StoredElementClass::get_StoredDataset(ISchematicDBDataset** dataset) {
  if (!dataset) return E_POINTER;
  *dataset = &record_.Dataset();
  (*dataset)->AddRef();
  return S_OK;
}

}  // namespace storage
