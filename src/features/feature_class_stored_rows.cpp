// The diagram's rows of the stored element table: their search, the map of
// them by element name, and what a stored row gives back to its element.
#include <algorithm>

#include "com/format.h"
#include "dataset/dataset_helpers.h"
#include "dataset/stored_row_search.h"
#include "elements/element_columns.h"
#include "features/mirelo_feature_class.h"
#include "frame/safe_array.h"
#include "framework/variant.h"
#include "helpers/conversions.h"
#include "host/geometry/interfaces.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/object_classes.h"
#include "interfaces/table_layouts.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {


double DoubleAt(IRowBuffer* buffer, LONG index) {
  Variant value;
  buffer->get_Value(index, value.Put());
  return value.Type() == VT_R8 ? value.Get().dblVal : 0.0;
}

LONG PortAt(IRowBuffer* buffer, LONG index) {
  Variant value;
  buffer->get_Value(index, value.Put());
  return value.Type() == VT_I4 ? value.Get().lVal : 0;
}

// The element of the text at `index` among the elements of the types, in
// order; null when the value is no text or names none.
ComPtr<IMireloElement> NamedAt(IRowBuffer* buffer, LONG index, IMireloNet* net,
                               std::initializer_list<LONG> elementTypes) {
  Variant value;
  buffer->get_Value(index, value.Put());
  ComPtr<IMireloElement> found;
  if (value.Type() != VT_BSTR) return found;
  for (LONG elementType : elementTypes) {
    net->GetElementByName(elementType, value.Get().bstrVal, found.Put());
    if (found) break;
  }
  return found;
}

// Every value of `source` into `target`, names already there overwritten.
void WriteAllProperties(IPropertySet* source, IPropertySet* target) {
  Variant names;
  Variant values;
  if (FAILED(source->GetAllProperties(names.Put(), values.Put()))) return;
  const SafeArray nameItems(names.Get(), VT_BSTR);
  const SafeArray valueItems(values.Get(), VT_VARIANT);
  const LONG count = std::min(nameItems.Count(), valueItems.Count());
  for (LONG i = 0; i < count; ++i) {
    target->SetProperty(nameItems.Elements<BSTR>()[i], valueItems.Elements<VARIANT>()[i]);
  }
}

}  // namespace

HRESULT MireloFeatureClass::StoredDiagramIds(LONG* templateId, LONG* diagramId) {
  *templateId = 0;
  *diagramId = 0;
  ComPtr<IStoredDiagram> stored;
  if (!diagram_ || FAILED(diagram_->get_SchematicDiagram(stored.Put())) || !stored) return S_FALSE;
  stored->get_ID(diagramId);
  ComPtr<IObjectClass> diagrams;
  if (ComPtr<IStoredDiagramImpl> impl = stored.As<IStoredDiagramImpl>()) {
    impl->get_DiagramObjectClass(diagrams.Put());
  }
  if (diagrams) diagrams->get_ObjectClassID(templateId);
  return S_OK;
}

ULONG MireloFeatureClass::DiagramLoadMode() const {
  ULONG loadMode = 1;
  ComPtr<IMireloNetImpl> net;
  if (SUCCEEDED(QueryInterfaceAs(diagram_, &net)) && net && FAILED(net->get_LoadMode(&loadMode))) {
    loadMode = 1;
  }
  return loadMode;
}

HRESULT MireloFeatureClass::SearchStoredRows(const std::u16string& where,
                                             ComPtr<ICursor>* cursor) {
  ComPtr<ISchematicElementClassImpl> impl = elementClass_.As<ISchematicElementClassImpl>();
  if (!diagram_ || !impl) return E_UNEXPECTED;
  ComPtr<IStoredElementClass> storedClass;
  ComPtr<ITable> table;
  ComPtr<IStoredDiagram> stored;
  impl->get_StoredElementClass(storedClass.Put());
  if (!storedClass || FAILED(StoredTableOf(storedClass.Get(), false, &table))) return E_FAIL;
  if (FAILED(diagram_->get_SchematicDiagram(stored.Put())) || !stored) return E_FAIL;
  ComPtr<IQueryFilter> filter;
  if (FAILED(NewQueryFilter(u"", where, &filter))) return E_FAIL;
  return SearchKeepingErrorInfo(table.Get(), filter.Get(), cursor);
}

HRESULT MireloFeatureClass::ReadStoredRowMap(StoredRowMap& map) {
  LONG templateId = 0;
  LONG diagramId = 0;
  StoredDiagramIds(&templateId, &diagramId);
  ComPtr<ICursor> cursor;
  HRESULT hr = Guarded([&] {
    return SearchStoredRows(com::FormatW(u"%s = %d AND %s = %d", u"DIAGRAMCLASSID", templateId,
                                         u"DIAGRAMOBJECTID", diagramId),
                            &cursor);
  });
  if (FAILED(hr)) return hr;
  ComPtr<IRow> row;
  while (cursor->NextRow(row.Put()) == S_OK && row) {
    Variant name;
    row->get_Value(element_row::kSchematicTid, name.Put());
    // A row without a name stands for no element.
    if (name.Type() != VT_BSTR) continue;
    StoredRowEntry entry;
    Variant properties;
    if (SUCCEEDED(row->get_Value(element_row::kPropertySet, properties.Put()))) {
      VariantToPropertySet(properties.Get(), entry.properties.Put());
    }
    row->get_OID(&entry.objectId);
    if (FAILED(CreateFeatureBuffer(entry.buffer.Put())) || !entry.buffer) continue;
    ComPtr<IFields> fields;
    LONG count = 0;
    if (FAILED(entry.buffer->get_Fields(fields.Put())) || !fields) continue;
    fields->get_FieldCount(&count);
    for (LONG index = 0; index < count; ++index) {
      if (index == element_row::kPropertySet) continue;
      if (index == shapeFieldIndex_) {
        ComPtr<IGeometry> shape;
        if (ComPtr<IFeature> feature = row.As<IFeature>()) feature->get_ShapeCopy(shape.Put());
        entry.buffer->putref_Shape(shape.Get());
        continue;
      }
      ComPtr<IField> field;
      VARIANT_BOOL editable = VARIANT_FALSE;
      if (FAILED(fields->get_Field(index, field.Put())) || !field ||
          FAILED(field->get_Editable(&editable)) || !editable) {
        continue;
      }
      Variant value;
      // A value the buffer's field cannot take leaves the field as it was.
      if (SUCCEEDED(row->get_Value(index, value.Put()))) entry.buffer->put_Value(index, value.Get());
    }
    // A row that cannot be kept is dropped; a later row of its name replaces it.
    map.TryInsert(BString(name.Get().bstrVal), std::move(entry));
  }
  return S_OK;
}

HRESULT MireloFeatureClass::ApplyStoredRow(const StoredRowEntry& entry,
                                           IMireloElementImpl* element, IMireloNet* net) {
  if (!element || !net) return E_INVALIDARG;
  if (entry.properties) {
    ComPtr<IMireloElement> publicSide = ComPtr<IMireloElementImpl>(element).As<IMireloElement>();
    ComPtr<IPropertySet> current;
    if (publicSide) publicSide->get_InitialProperties(current.Put());
    if (current) WriteAllProperties(current.Get(), entry.properties.Get());
    element->putref_InitialProperties(entry.properties.Get());
  }
  element->put_ID(entry.objectId);
  if (!entry.buffer) return E_FAIL;
  IRowBuffer* buffer = entry.buffer.Get();
  ComPtr<IGeometry> shape;
  entry.buffer->get_Shape(shape.Put());
  switch (elementType_) {
    case 1:
    case 3:
      if (ComPtr<IMireloNodeImpl> node = ComPtr<IMireloElementImpl>(element).As<IMireloNodeImpl>()) {
        node->TransformGeometry(shape.Get(), DoubleAt(buffer, columns::kRotation));
      }
      return S_OK;
    case 2:
      if (ComPtr<IMireloLinkImpl> link = ComPtr<IMireloElementImpl>(element).As<IMireloLinkImpl>()) {
        ComPtr<IMireloElement> origin = NamedAt(buffer, columns::kFromName, net, {1});
        ComPtr<IMireloElement> extremity = NamedAt(buffer, columns::kToName, net, {1});
        ComPtr<IGeometry> path = shape.As<IPointCollection>() ? shape : ComPtr<IGeometry>();
        link->ConnectEnds(origin.Get(), PortAt(buffer, columns::kFromPort), extremity.Get(),
                          PortAt(buffer, columns::kToPort), path.Get());
      }
      return S_OK;
    default:
      return S_OK;
  }
}

}  // namespace orvo
