#include "storage/stored_element_class.h"

#include "com/bstr.h"
#include "com/text.h"
#include "host/geometry/guard.h"
#include "interfaces/table_layouts.h"
#include "storage/class_rows.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_dataset.h"
#include "storage/stored_values.h"
#include "storage/table_names.h"

namespace storage {

using host::geometry::Guarded;
namespace cols = orvo::element_class_row;

namespace {

// The class extension of a stored element class: after the fields of its table
// changed, the class reads its tables again.
class ElementTableExtension final
    : public com::Object<ElementTableExtension, IStoredElementTableExtension> {
 public:
  explicit ElementTableExtension(ComPtr<StoredElementClass> owner) : owner_(std::move(owner)) {}

  HRESULT RefreshTableDescription() override { return owner_->Refresh(); }

 private:
  ComPtr<StoredElementClass> owner_;
};

}  // namespace

StoredElementClass::StoredElementClass(ComPtr<StoredDataset> dataset, LONG id,
                                       std::u16string creationName, LONG elementType)
    : dataset_(std::move(dataset)),
      id_(id),
      creationName_(std::move(creationName)),
      elementType_(elementType) {}

StoredElementClass::~StoredElementClass() {
  dataset_->Forget(this, id_);
}

HRESULT StoredElementClass::CheckLive() const {
  if (!deleted_) return S_OK;
  return ReportError(SCHSTG_E_DELETED, u"The stored element class was deleted");
}

HRESULT StoredElementClass::HostTable(ComPtr<ITable>* table) {
  HRESULT hr = CheckLive();
  if (SUCCEEDED(hr) && !table_) {
    hr = OpenNamedTable(dataset_->Workspace()->Tables(),
                        dataset_->TableName(orvo::kElementTablePrefix) + creationName_, &table_);
  }
  if (SUCCEEDED(hr)) *table = table_;
  return hr;
}

HRESULT StoredElementClass::AssociationTable(ComPtr<ITable>* table) {
  HRESULT hr = CheckLive();
  if (SUCCEEDED(hr) && !associations_) {
    hr = OpenNamedTable(dataset_->Workspace()->Tables(),
                        dataset_->TableName(orvo::kAssociationTablePrefix) + creationName_,
                        &associations_);
  }
  if (SUCCEEDED(hr)) *table = associations_;
  return hr;
}

HRESULT StoredElementClass::Refresh() {
  table_.Reset();
  associations_.Reset();
  return CheckLive();
}

HRESULT StoredElementClass::Row(ComPtr<IRow>* row) {
  const HRESULT hr = CheckLive();
  return FAILED(hr) ? hr : ClassRow(*dataset_, SystemTable::kElementClasses, id_, row);
}

template <class Change>
HRESULT StoredElementClass::UpdateRow(Change&& change) {
  return Guarded([&] {
    ComPtr<IRow> row;
    HRESULT hr = Row(&row);
    if (SUCCEEDED(hr)) hr = change(row.Get());
    if (SUCCEEDED(hr)) hr = row->Store();
    return hr;
  });
}

template <class Change>
HRESULT StoredElementClass::UpdateBlobs(Change&& change) {
  return UpdateRow([&](IRow* row) { return ChangeBlobs(row, cols::kBlobs, change); });
}

// ---------------------------------------------------------------------------
// IDataset, IClass

HRESULT StoredElementClass::get_Name(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  ComPtr<IRow> row;
  BString text;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = ReadText(row.Get(), cols::kName, &text);
  return FAILED(hr) ? hr : text.CopyTo(name);
}

HRESULT StoredElementClass::CanCopy(VARIANT_BOOL* canCopy) {
  if (!canCopy) return E_POINTER;
  *canCopy = VARIANT_FALSE;
  return S_OK;
}

HRESULT StoredElementClass::Copy(BSTR, IWorkspace*, IDataset**) {
  return E_NOTIMPL;
}

HRESULT StoredElementClass::CanDelete(VARIANT_BOOL* canDelete) {
  if (!canDelete) return E_POINTER;
  *canDelete = deleted_ ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}

HRESULT StoredElementClass::CanRename(VARIANT_BOOL* canRename) {
  return CanDelete(canRename);
}

HRESULT StoredElementClass::Rename(BSTR name) {
  const HRESULT hr = CheckLive();
  return FAILED(hr)
             ? hr
             : RenameStoredClass(*dataset_, SystemTable::kElementClasses, id_, com::View(name));
}

HRESULT StoredElementClass::Delete() {
  HRESULT hr = CheckLive();
  if (SUCCEEDED(hr)) {
    hr = DeleteStoredClass(*dataset_, SystemTable::kElementClasses, id_, creationName_,
                           orvo::kElementTablePrefix, orvo::kAssociationTablePrefix,
                           orvo::class_entry_row::kElementClassId);
  }
  if (FAILED(hr)) return hr;
  deleted_ = true;
  table_.Reset();
  associations_.Reset();
  return S_OK;
}

HRESULT StoredElementClass::get_Extension(IUnknown** extension) {
  if (!extension) return E_POINTER;
  *extension = nullptr;
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  ComPtr<ElementTableExtension> made;
  hr = com::MakeObject(&made, ComPtr<StoredElementClass>(this));
  if (SUCCEEDED(hr)) *extension = made->Inner();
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
  *id = id_;
  return S_OK;
}

HRESULT StoredElementClass::get_ElementType(LONG* elementType) {
  if (!elementType) return E_POINTER;
  *elementType = elementType_;
  return S_OK;
}

HRESULT StoredElementClass::get_Parent(IStoredElementClass** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  ComPtr<IRow> row;
  LONG parentId = 0;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = ReadLong(row.Get(), cols::kParentId, &parentId);
  if (FAILED(hr) || parentId <= 0) return FAILED(hr) ? hr : S_OK;
  ComPtr<StoredElementClass> found;
  hr = dataset_->ElementClass(parentId, &found);
  if (hr == S_OK) *parent = found.Detach();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT StoredElementClass::putref_Parent(IStoredElementClass* parent) {
  LONG parentId = 0;
  if (parent) {
    const HRESULT hr = OwnElementClassId(*dataset_, parent, &parentId);
    if (FAILED(hr)) return hr;
  }
  return UpdateRow([&](IRow* row) { return WriteLong(row, cols::kParentId, parentId); });
}

HRESULT StoredElementClass::GetAssociatedObjectClass(LONG* dataSourceId, LONG* objectClassId) {
  if (!dataSourceId || !objectClassId) return E_POINTER;
  *dataSourceId = -2;
  *objectClassId = -2;
  ComPtr<IRow> row;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = ReadLong(row.Get(), cols::kAssociatedDataSourceId, dataSourceId);
  if (SUCCEEDED(hr)) hr = ReadLong(row.Get(), cols::kAssociatedObjectClassId, objectClassId);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT StoredElementClass::SetAssociatedObjectClass(LONG dataSourceId, LONG objectClassId) {
  return UpdateRow([&](IRow* row) {
    HRESULT hr = WriteStoredId(row, cols::kAssociatedDataSourceId, dataSourceId);
    if (SUCCEEDED(hr)) hr = WriteStoredId(row, cols::kAssociatedObjectClassId, objectClassId);
    return hr;
  });
}

HRESULT StoredElementClass::putref_BuilderProperties(IPropertySet* properties) {
  return UpdateBlobs([&](IPropertySet* blobs) {
    return WriteObjectProperty(blobs, orvo::kBlobBuilderKey, properties);
  });
}

HRESULT StoredElementClass::PutQuery(LONG dataSourceId, IPropertySet* query) {
  return UpdateRow([&](IRow* row) {
    HRESULT hr = WriteStoredId(row, cols::kDataSourceId, dataSourceId);
    if (SUCCEEDED(hr)) {
      hr = ChangeBlobs(row, cols::kBlobs, [&](IPropertySet* blobs) {
        return WriteObjectProperty(blobs, orvo::kBlobQueryKey, query);
      });
    }
    return hr;
  });
}

HRESULT StoredElementClass::putref_AttributesPropertySet(IPropertySet* attributes) {
  return UpdateBlobs([&](IPropertySet* blobs) {
    return WriteObjectProperty(blobs, orvo::kBlobAttributesKey, attributes);
  });
}

HRESULT StoredElementClass::put_DisconnectedAssociatedClassName(BSTR name) {
  return UpdateBlobs([&](IPropertySet* blobs) {
    return WriteProperty(blobs, orvo::kBlobDisconnectedClassNameKey,
                         Variant(com::View(name)).Get());
  });
}

HRESULT StoredElementClass::get_ElementTable(ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  ComPtr<ITable> host;
  const HRESULT hr = HostTable(&host);
  if (SUCCEEDED(hr)) *table = host.Detach();
  return hr;
}

HRESULT StoredElementClass::get_AssociationTable(ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  ComPtr<ITable> host;
  const HRESULT hr = AssociationTable(&host);
  if (SUCCEEDED(hr)) *table = host.Detach();
  return hr;
}

HRESULT StoredElementClass::get_FeatureClass(IFeatureClass** featureClass) {
  if (!featureClass) return E_POINTER;
  *featureClass = nullptr;
  ComPtr<ITable> host;
  HRESULT hr = HostTable(&host);
  if (FAILED(hr)) return hr;
  return host->QueryInterface(IFeatureClass::iid, reinterpret_cast<void**>(featureClass));
}

// Stored elements and associations belong to the diagram side, which is not
// built here.
HRESULT StoredElementClass::StoredElementOperation1(IUnknown*, IUnknown*, IUnknown*,
                                                    IUnknown** result) {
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

HRESULT StoredElementClass::get_StoredDataset(ISchematicDBDataset** dataset) {
  if (!dataset) return E_POINTER;
  *dataset = dataset_.Get();
  (*dataset)->AddRef();
  return S_OK;
}

}  // namespace storage
