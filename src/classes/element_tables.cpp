// The stored tables of an element class, its element table and its
// association table, by name; the builder's settings for the class; and the
// spatial reference of its stored shapes.
#include "classes/schematic_element_class.h"
#include "framework/bstring.h"
#include "interfaces/table_layouts.h"

namespace orvo {

HRESULT SchematicElementClass::GetTableName(const OLECHAR* nameTemplate,
                                            HRESULT (IStoredElementClass::*table)(ITable**),
                                            BSTR* name) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!name) return E_POINTER;
  *name = nullptr;
  if (!Dataset()) return E_FAIL;
  BString creationName;
  HRESULT hr = get_CreationName(creationName.Put());
  if (FAILED(hr)) return hr;
  if (creationName.Length() > 0) return FormatOwnTableName(nameTemplate, name);
  // Without a creation name the stored element class knows its tables.
  ComPtr<IStoredElementClass> stored;
  ComPtr<ITable> storedTable;
  ComPtr<IDataset> dataset;
  get_StoredElementClass(stored.Put());
  if (!stored || FAILED((stored.Get()->*table)(storedTable.Put())) || !storedTable ||
      FAILED(QueryInterfaceAs(storedTable.Get(), &dataset)) || !dataset) {
    return E_FAIL;
  }
  return dataset->get_Name(name);
}

HRESULT SchematicElementClass::get_ElementTableName(BSTR* name) {
  return GetTableName(kElementTablePrefix, &IStoredElementClass::get_ElementTable, name);
}

HRESULT SchematicElementClass::get_AssociationTableName(BSTR* name) {
  return GetTableName(kAssociationTablePrefix, &IStoredElementClass::get_AssociationTable, name);
}

HRESULT SchematicElementClass::putref_BuilderProperties(IPropertySet* properties) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!properties) {
    builderProperties_.Reset();
    return S_OK;
  }
  // The class keeps a copy of its own; a set it cannot copy leaves the one it had.
  ComPtr<IClone> original;
  ComPtr<IClone> copy;
  ComPtr<IPropertySet> kept;
  HRESULT hr = QueryInterfaceAs(properties, &original);
  if (SUCCEEDED(hr)) hr = original->Clone(copy.Put());
  if (SUCCEEDED(hr)) hr = QueryInterfaceAs(copy.Get(), &kept);
  if (FAILED(hr)) return hr;
  if (!kept) return E_FAIL;
  builderProperties_ = std::move(kept);
  return S_OK;
}

HRESULT SchematicElementClass::get_BuilderProperties(IPropertySet** properties) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  return builderProperties_.CopyTo(properties);
}

HRESULT SchematicElementClass::get_SpatialReference(ISpatialReference** reference) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!reference) return E_POINTER;
  *reference = nullptr;
  if (!spatialReference_) {
    IGeoDataset* shapes = StoredGeography();
    if (shapes && FAILED(shapes->get_SpatialReference(spatialReference_.Put()))) {
      spatialReference_.Reset();
    }
  }
  return spatialReference_.CopyTo(reference);
}

IGeoDataset* SchematicElementClass::StoredGeography() {
  if (!storedElementClass_) {
    ComPtr<IStoredElementClass> stored;
    get_StoredElementClass(stored.Put());  // keeps what it finds
  }
  // Without a dataset the class reaches no stored class, kept or not.
  if (!Dataset() || !storedElementClass_) return nullptr;
  if (!storedGeography_) QueryInterfaceAs(storedElementClass_.Get(), &storedGeography_);
  return storedGeography_.Get();
}

}  // namespace orvo
