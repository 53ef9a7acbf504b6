// The fields of a feature class: copied from the stored element table, or
// built from the element type's layout and the class's field-stored
// attributes; the draw list of PROPERTYSET; and the evaluators of the fields
// of stored-only attributes.
#include "dataset/dataset_helpers.h"
#include "dataset/name_utilities.h"
#include "features/mirelo_feature_class.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "helpers/schema.h"
#include "interfaces/enumerators.h"
#include "interfaces/schematic_dataset.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

// Only CopyStoredFields looks the shape field up by this name. BuildDescriptorFields takes its
// index from the layout's geometry column instead.
constexpr const OLECHAR* kShapeFieldName = u"SHAPE";

// The element-table layout of an element type: nodes and drawings share one.
const TableDescriptor* LayoutOf(LONG elementType) {
  switch (elementType) {
    case 1:
    case 3:
      return &kNodeElementLayout;
    case 2:
      return &kLinkElementLayout;
    case 4:
      return &kNodeOnLinkElementLayout;
    case 5:
      return &kSubLinkElementLayout;
    default:
      return nullptr;
  }
}

HRESULT NewFieldList(ComPtr<IFieldsEdit>* list) {
  return QvCreateInstance(CLSID_Fields, list);
}

// Gives -1 alike for a name not in the list, a text that cannot be made and a lookup that fails,
// so callers need one test only.
LONG FieldIndex(IFields* fields, std::u16string_view name) {
  LONG index = -1;
  BString text(name);
  if (text.IsNull() || FAILED(fields->FindField(text.Get(), &index))) return -1;
  return index;
}

ComPtr<ISchematicAttributeManagement> ManagementOf(ISchematicAttribute* attribute) {
  return ComPtr<IUnknown>(attribute).As<ISchematicAttributeManagement>();
}

// The getter is passed in so that the storage and evaluation modes are read the same way. A getter
// that fails gives -1, whatever it wrote to `mode`. `management` is used unchecked: both callers
// test it for null earlier in the same condition.
LONG ModeOf(ISchematicAttributeManagement* management,
            HRESULT (ISchematicAttributeManagement::*getter)(LONG*)) {
  LONG mode = -1;
  if (FAILED((management->*getter)(&mode))) return -1;
  return mode;
}

HRESULT MakeField(const ColumnDescriptor& column, ComPtr<IFieldEdit>* field) {
  HRESULT hr = QvCreateInstance(CLSID_Field, field);
  if (FAILED(hr)) return E_FAIL;
  IFieldEdit* edit = field->Get();
  const BString name(column.name);
  if (FAILED(hr = edit->put_Type(static_cast<FieldType>(column.fieldType))) ||
      FAILED(hr = edit->put_IsNullable(column.nullable ? VARIANT_TRUE : VARIANT_FALSE)) ||
      FAILED(hr = edit->put_Name(name.Get())) || FAILED(hr = edit->put_Editable(VARIANT_TRUE))) {
    return hr;
  }
  // The column's size has two meanings: the length of a text, or the precision of a double, which
  // also takes the scale. The other types get length 0. A geometry column passes here too, but
  // BuildDescriptorFields then replaces the field made for it.
  switch (column.fieldType) {
    case kColumnString:
      return edit->put_Length(column.size);
    case kColumnDouble:
      if (FAILED(hr = edit->put_Precision(column.size))) return hr;
      return edit->put_Scale(column.scale);
    default:
      return edit->put_Length(0);
  }
}

}  // namespace

// Visits the attributes of the class, then those of its parent, and so on up. Both callers rely on
// this order to let a class's attribute win over an ancestor's of the same field. A class whose
// attributes cannot be had is passed over and its parent still visited. The visitor gets a
// borrowed pointer, so one that keeps the attribute takes its own reference.
template <class Visit>
HRESULT MireloFeatureClass::ForEachOwnAttribute(ISchematicElementClass* elementClass,
                                                Visit visit) {
  ComPtr<ISchematicElementClass> current(elementClass);
  while (current) {
    ComPtr<ISchematicAttributeContainer> container = current.As<ISchematicAttributeContainer>();
    ComPtr<IEnumSchematicAttribute> attributes;
    if (container && SUCCEEDED(container->get_SchematicAttributes(attributes.Put())) &&
        attributes) {
      attributes->Reset();
      ComPtr<ISchematicAttribute> attribute;
      while (attributes->Next(attribute.Put()) == S_OK && attribute) visit(attribute.Get());
    }
    ComPtr<ISchematicElementClass> parent;
    // A parent that cannot be read ends the walk like a null one. What was visited before stands,
    // and the answer is still S_OK.
    if (FAILED(current->get_Parent(parent.Put()))) break;
    current = std::move(parent);
  }
  return S_OK;
}

HRESULT MireloFeatureClass::CopyStoredFields(ISchematicElementClass* elementClass,
                                             IFields** fields) {
  if (!fields) return E_POINTER;
  *fields = nullptr;
  if (!elementClass) return E_UNEXPECTED;
  ComPtr<IStoredElementClass> stored;
  if (ComPtr<ISchematicElementClassImpl> impl =
          ComPtr<ISchematicElementClass>(elementClass).As<ISchematicElementClassImpl>()) {
    impl->get_StoredElementClass(stored.Put());
  }
  // Without a stored class there is no table to copy from, so the fields are built from the
  // layout. BuildFields then sets the shape index and the draw list in place of the lines below.
  if (!stored) return BuildFields(elementClass, fields);
  ComPtr<ITable> table;
  ComPtr<IFields> storedFields;
  HRESULT hr = stored->get_ElementTable(table.Put());
  if (FAILED(hr)) return hr;
  if (!table) return E_FAIL;
  if (FAILED(hr = table->get_Fields(storedFields.Put()))) return hr;
  // The fields are copied below in the table's order, so an index in the stored list also holds in
  // the copy. It is -1 for a table without a shape field.
  shapeFieldIndex_ = FieldIndex(storedFields.Get(), kShapeFieldName);
  ComPtr<IFieldsEdit> main, draw;
  if (FAILED(NewFieldList(&main)) || FAILED(NewFieldList(&draw))) return E_FAIL;
  LONG count = 0;
  storedFields->get_FieldCount(&count);
  for (LONG index = 0; index < count; ++index) {
    ComPtr<IField> field;
    if (FAILED(hr = storedFields->get_Field(index, field.Put()))) return hr;
    if (FAILED(hr = main->AddField(field.Get()))) return hr;
    // The draw list gets the same field object as the main list, not a second one. It holds this
    // one field, or nothing when the table has too few columns to reach that index.
    if (index == kElementBindingField && FAILED(hr = draw->AddField(field.Get()))) return hr;
  }
  // Replaced only once every field has been added: a copy that fails midway keeps the previous
  // draw list, though the shape index has already changed.
  requiredFieldsForDraw_ = draw.As<IFields>();
  *fields = main.As<IFields>().Detach();
  return S_OK;
}

HRESULT MireloFeatureClass::BuildFields(ISchematicElementClass* elementClass, IFields** fields) {
  if (!fields) return E_POINTER;
  *fields = nullptr;
  if (!elementClass) return E_UNEXPECTED;
  ComPtr<IField> shapeField;
  if (FAILED(elementClass->get_ShapeField(shapeField.Put())) || !shapeField) {
    // Drops whatever the getter left before the pointer is filled again.
    shapeField.Reset();
    BuildShapeField(elementClass, shapeField.Put());
  }
  LONG elementType = 0;
  elementClass->get_ElementType(&elementType);
  const TableDescriptor* layout = LayoutOf(elementType);
  ComPtr<IFields> built;
  // The result is not looked at here: a failure, like a type without a layout, shows as `built`
  // staying null and is answered below.
  if (layout) BuildDescriptorFields(*layout, shapeField.Get(), built.Put());
  // Kept as the class has always answered it: whatever kept the layout's
  // fields from being made is reported as a want of memory.
  ComPtr<IFieldsEdit> list = built.As<IFieldsEdit>();
  if (!list) return E_OUTOFMEMORY;
  // `list` is another interface of `built`, so fields added through it are in the answer. They
  // come after the layout's columns, which keeps the shape and binding indexes valid. When a class
  // and its parent both store a field of one name, the class's is added first and the parent's is
  // then found in the list and skipped.
  ForEachOwnAttribute(elementClass, [&](ISchematicAttribute* attribute) {
    ComPtr<ISchematicAttributeManagement> management = ManagementOf(attribute);
    if (!management ||
        ModeOf(management.Get(), &ISchematicAttributeManagement::get_StorageMode) !=
            AttributeStorageField ||
        IsPredefinedAttributeName(attribute, elementType)) {
      return;
    }
    ComPtr<IField> field;
    BString name;
    if (FAILED(management->get_StorageField(field.Put())) || !field ||
        FAILED(field->get_Name(name.Put())) || FieldIndex(list.Get(), name.View()) != -1) {
      return;
    }
    list->AddField(field.Get());  // a field that cannot be added is left out
  });
  *fields = built.Detach();
  return S_OK;
}

HRESULT MireloFeatureClass::BuildDescriptorFields(const TableDescriptor& descriptor,
                                                  IField* shapeField, IFields** fields) {
  if (!fields) return E_POINTER;
  *fields = nullptr;
  ComPtr<IFieldCopy> shapeCopy = ComPtr<IUnknown>(shapeField).As<IFieldCopy>();
  ComPtr<IFieldsEdit> main, draw;
  if (FAILED(NewFieldList(&main)) || FAILED(NewFieldList(&draw))) return E_OUTOFMEMORY;
  for (LONG index = 0; index < descriptor.columnCount; ++index) {
    const ColumnDescriptor& column = descriptor.columns[index];
    ComPtr<IFieldEdit> edit;
    HRESULT hr = MakeField(column, &edit);
    if (FAILED(hr)) return hr;
    ComPtr<IField> field = edit.As<IField>();
    if (column.fieldType == kColumnGeometry) {
      // Each column adds exactly one field, so the column's place in the layout is also the
      // field's index in the list.
      shapeFieldIndex_ = index;
      // Only a layout with a geometry column needs the shape field, so its absence is refused here
      // and not at the start.
      if (!shapeCopy) return E_FAIL;
      // A new field takes the place of the one MakeField made, and the shape field is copied into
      // it. The class's own shape field is left untouched.
      if (FAILED(hr = QvCreateInstance(CLSID_Field, &field))) return E_FAIL;
      if (FAILED(hr = shapeCopy->CopyTo(field.Get()))) return hr;
    }
    if (FAILED(hr = main->AddField(field.Get()))) return hr;
    if (index == kElementBindingField && FAILED(hr = draw->AddField(field.Get()))) return hr;
  }
  requiredFieldsForDraw_ = draw.As<IFields>();
  *fields = main.As<IFields>().Detach();
  return S_OK;
}

HRESULT MireloFeatureClass::BuildShapeField(ISchematicElementClass* elementClass, IField** field) {
  if (!field) return E_POINTER;
  *field = nullptr;
  ComPtr<ISchematicDataset> dataset;
  ComPtr<IMireloWorkspaceImpl> workspace;
  // The workspace stays null when the dataset cannot be had or does not answer the library's
  // interface. The shape field is asked for all the same.
  if (SUCCEEDED(elementClass->get_SchematicDataset(dataset.Put()))) {
    if (ComPtr<ISchematicDatasetImpl> impl = dataset.As<ISchematicDatasetImpl>()) {
      impl->get_MireloWorkspace(workspace.Put());
    }
  }
  LONG geometryType = 0;
  // A type of 0 counts as not set, the same as a failed read, and both fall back on 1.
  if (FAILED(elementClass->get_GeometryType(&geometryType)) || geometryType == 0) {
    geometryType = 1;
  }
  // The leading :: is needed: without it the name would find this member, not the global function.
  return ::BuildShapeField(geometryType, SpatialReference(),
                               workspace.As<IWorkspace>().Get(), field);
}

// ---------------------------------------------------------------------------
// Evaluators

void MireloFeatureClass::ClearEvaluators() {
  // The flag and the list are cleared together, so the flag never speaks for evaluators already
  // let go.
  hasEvaluators_ = false;
  evaluators_.clear();
}

// Makes one slot per field of the class, at the field's own index, null where no attribute
// evaluates it. With 12 fields, an attribute whose storage name is found at index 7 goes to slot
// 7. It must run again when the fields change, as the slots follow their order. A class without
// fields ends with no slots and S_OK.
HRESULT MireloFeatureClass::RebuildEvaluators() {
  ClearEvaluators();
  ComPtr<IFields> fields;
  // The qualified call asks the base class for its list, passing by any override of get_Fields.
  if (FAILED(InMemoryClassBase::get_Fields(fields.Put())) || !fields) return S_OK;
  LONG count = 0;
  fields->get_FieldCount(&count);
  return Guarded([&] {
    evaluators_.resize(static_cast<size_t>(count));
    if (!elementClass_) return S_OK;
    ForEachOwnAttribute(elementClass_.Get(), [&](ISchematicAttribute* attribute) {
      ComPtr<ISchematicAttributeManagement> management = ManagementOf(attribute);
      ComPtr<ISchematicAttributeManagementImpl> impl =
          ComPtr<IUnknown>(attribute).As<ISchematicAttributeManagementImpl>();
      BString storageName;
      // An attribute gets a slot only if it is both evaluated as stored-only and kept in a field.
      // One that fails either test, or has no readable storage name, is passed over without
      // failing the rebuild.
      if (!management || !impl ||
          ModeOf(management.Get(), &ISchematicAttributeManagement::get_EvaluationMode) !=
              AttributeEvaluationStoredOnly ||
          ModeOf(management.Get(), &ISchematicAttributeManagement::get_StorageMode) !=
              AttributeStorageField ||
          FAILED(impl->get_StorageName(storageName.Put()))) {
        return;
      }
      const LONG index = FieldIndex(fields.Get(), storageName.View());
      // Keeps the index within the slots, which were sized from `count` before the walk.
      if (index < 0 || index >= count) return;
      // The class is walked before its ancestors: its own attribute wins.
      if (!evaluators_[index]) evaluators_[index] = ComPtr<ISchematicAttribute>(attribute);
      hasEvaluators_ = true;
    });
    return S_OK;
  });
}

}  // namespace orvo
