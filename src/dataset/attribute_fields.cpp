#include "dataset/attribute_fields.h"

#include <utility>

#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/kept_failure.h"
#include "dataset/name_utilities.h"
#include "dataset/schematic_dataset.h"
#include "frame/hash_map.h"
#include "host/geodatabase/ids.h"
#include "interfaces/attributes.h"
#include "interfaces/enumerators.h"
#include "interfaces/error_codes.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

// The field attributes of a class by name, in the map's bucket order; the map
// holds each counted.
class FieldAttributes {
 public:
  FieldAttributes() = default;
  ~FieldAttributes() { map_.ReleaseValuesAndClear(); }
  FieldAttributes(const FieldAttributes&) = delete;
  FieldAttributes& operator=(const FieldAttributes&) = delete;

  // Collects those of `objectClass` and, for an element class, of each of its
  // parents. Raises std::bad_alloc when out of memory.
  void Collect(IUnknown* objectClass) {
    ComPtr<ISchematicElementClass> elementClass;
    QueryInterfaceAs(objectClass, &elementClass);
    LONG elementType = 0;
    if (elementClass) elementClass->get_ElementType(&elementType);
    ComPtr<IUnknown> current(objectClass);
    while (current) {
      AddOwn(current.Get(), elementClass ? &elementType : nullptr);
      // A template gives its own attributes only.
      if (!elementClass) break;
      ComPtr<ISchematicElementClass> klass;
      QueryInterfaceAs(current.Get(), &klass);
      current = klass ? ParentOf(klass.Get()) : nullptr;
    }
  }

  template <class Visit>
  void ForEach(Visit visit) const {
    for (auto it = map_.First(); it.node;) {
      IUnknown* attribute = nullptr;
      map_.Next(it, nullptr, &attribute);
      visit(attribute);
    }
  }

 private:
  void AddOwn(IUnknown* objectClass, const LONG* elementType) {
    ComPtr<ISchematicAttributeContainer> container;
    ComPtr<IEnumSchematicAttribute> attributes;
    if (FAILED(QueryInterfaceAs(objectClass, &container)) || !container ||
        FAILED(container->get_SchematicAttributes(attributes.Put())) || !attributes) {
      return;
    }
    attributes->Reset();
    ComPtr<ISchematicAttribute> attribute;
    while (attributes->Next(attribute.Put()) == S_OK && attribute) {
      if (elementType && IsReservedFieldName(attribute.Get(), *elementType)) continue;
      ComPtr<ISchematicAttributeManagement> management = attribute.As<ISchematicAttributeManagement>();
      LONG mode = AttributeStorageNone;
      if (!management || FAILED(management->get_StorageMode(&mode)) ||
          mode != AttributeStorageField) {
        continue;
      }
      const BString name = NameOf(attribute.Get());
      if (map_.Lookup(name.View(), nullptr)) continue;  // the first of a name counts
      const HRESULT hr = map_.TryInsertAddRef(name.View(), attribute.Get());
      if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
    }
  }

  SchematicDataset::CountedMap map_;
};

// The layout of the table of `objectClass`: the diagram table of a template,
// the element table of an element class's type (none for a type without one).
const TableDescriptor* LayoutOf(IUnknown* objectClass) {
  ComPtr<ISchematicElementClass> elementClass;
  if (FAILED(QueryInterfaceAs(objectClass, &elementClass)) || !elementClass) {
    return &kDiagramLayout;
  }
  LONG elementType = 0;
  elementClass->get_ElementType(&elementType);
  return ElementTableLayout(elementType);
}

// The storage field of a field attribute, or null.
ComPtr<IField> StorageFieldOf(IUnknown* attribute) {
  ComPtr<ISchematicAttributeManagement> management;
  ComPtr<IField> field;
  if (SUCCEEDED(QueryInterfaceAs(attribute, &management)) && management &&
      FAILED(management->get_StorageField(field.Put()))) {
    field.Reset();
  }
  return field;
}

// Marks `field` as one of the class's own, not of the table's layout.
void ClearLayoutFlag(IField* field) {
  ComPtr<IFieldEdit> edit;
  if (SUCCEEDED(QueryInterfaceAs(field, &edit)) && edit) edit->put_Required(VARIANT_FALSE);
}

}  // namespace

HRESULT AddAttributeFields(IFieldsEdit* fields, IUnknown* objectClass) {
  if (!fields || !objectClass) return E_INVALIDARG;
  const TableDescriptor* layout = LayoutOf(objectClass);
  if (!layout) return S_OK;
  KeptFailure failure;
  failure.Record(Guarded([&] {
    FieldAttributes attributes;
    attributes.Collect(objectClass);
    attributes.ForEach([&](IUnknown* attribute) {
      ComPtr<IField> field = StorageFieldOf(attribute);
      if (!field) return;
      BString name;
      LONG present = -1;
      field->get_Name(name.Put());
      if (SUCCEEDED(fields->FindField(name.Get(), &present)) && present >= 0) return;
      if (SchematicDataset::IsDescriptorColumn(name.View(), *layout)) return;
      ClearLayoutFlag(field.Get());
      failure.Record(fields->AddField(field.Get()));
    });
    return S_OK;
  }));
  return failure.Raise();
}

HRESULT AddMissingAttributeFields(IClass* table, IUnknown* objectClass) {
  ComPtr<ISchematicObjectClassImpl> impl;
  if (!table || FAILED(QueryInterfaceAs(objectClass, &impl)) || !impl) return E_INVALIDARG;
  KeptFailure failure;
  // An element table tells its element type, and reads its description again.
  ComPtr<IStoredElementTable> elementTable;
  const TableDescriptor* layout = &kDiagramLayout;
  if (SUCCEEDED(QueryInterfaceAs(table, &elementTable)) && elementTable) {
    ComPtr<IUnknown> extension;
    ComPtr<IStoredElementTableExtension> refresh;
    HRESULT hr = table->get_Extension(extension.Put());
    if (SUCCEEDED(hr)) hr = QueryInterfaceAs(extension.Get(), &refresh);
    if (SUCCEEDED(hr)) hr = refresh->RefreshTableDescription();
    failure.Record(hr);
    LONG elementType = 0;
    elementTable->get_ElementType(&elementType);
    layout = ElementTableLayout(elementType);
  }
  failure.Record(Guarded([&] {
    FieldAttributes attributes;
    attributes.Collect(objectClass);
    attributes.ForEach([&](IUnknown* attribute) {
      ComPtr<IField> field = StorageFieldOf(attribute);
      if (!field) {
        ComPtr<ISchematicAttribute> named;
        QueryInterfaceAs(attribute, &named);
        const BString name = named ? NameOf(named.Get()) : BString();
        failure.Record(ReportError(SCH_E_RESERVED_FIELD_NAME, ISchematicDataset::iid, name.Get()));
        return;
      }
      BString name;
      field->get_Name(name.Put());
      if (!layout || SchematicDataset::IsDescriptorColumn(name.View(), *layout)) return;
      ClearLayoutFlag(field.Get());
      LONG present = -1;
      if (SUCCEEDED(table->FindField(name.Get(), &present)) && present >= 0) return;
      HRESULT hr = table->AddField(field.Get());
      if (hr == GDB_E_FIELD_NOT_NULLABLE) {
        // A table that holds rows takes a new column only when it may be empty.
        ComPtr<IFieldEdit> edit;
        if (SUCCEEDED(QueryInterfaceAs(field.Get(), &edit)) && edit) {
          edit->put_IsNullable(VARIANT_TRUE);
          hr = table->AddField(field.Get());
        }
      }
      if (FAILED(hr)) {
        failure.Record(ReportError(SCH_E_RESERVED_FIELD_NAME, ISchematicDataset::iid, name.Get()));
      }
    });
    return S_OK;
  }));
  return failure.Raise();
}

}  // namespace orvo
