// The diagram's rows of the stored element table: their search, the map of
// them by element name, and what a stored row gives back to its element.
#include <algorithm>

#include "com/format.h"
#include "dataset/dataset_helpers.h"
#include "dataset/stored_row_search.h"
#include "elements/element_columns.h"
#include "classes/property_keys.h"
#include "features/mirelo_feature_class.h"
#include "features/record_writer.h"
#include "frame/safe_array.h"
#include "framework/variant.h"
#include "helpers/conversions.h"
#include "helpers/schema.h"
#include "host/geometry/interfaces.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/object_classes.h"
#include "interfaces/table_layouts.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

// Finds the diagram's rows in the stored element table, keeps them by element name and gives them
// back to elements. ReadStoredRowMap builds its search from the IDs of StoredDiagramIds, runs it
// through SearchStoredRows and copies each usable row into an entry with its own buffer.
// ApplyStoredRow takes such an entry, sets the element's properties and ID, then places or
// connects the element by its type. Ends and reference links are looked up by name in the net, so
// the elements they name must be there before.
double DoubleAt(IRowBuffer* buffer, LONG index) {
  Variant value;
  buffer->get_Value(index, value.Put());
  return value.Type() == VT_R8 ? value.Get().dblVal : 0.0;
}

// No conversion is made: a port 3 held as VT_I2 reads as 0, just as an empty field does.
LONG PortAt(IRowBuffer* buffer, LONG index) {
  Variant value;
  buffer->get_Value(index, value.Put());
  return value.Type() == VT_I4 ? value.Get().lVal : 0;
}

// The element the text at `index` names among the elements of the types, in
// order, as I; null when the value is no text or names none.
template <class I>
ComPtr<I> NamedAt(IRowBuffer* buffer, LONG index, IMireloNet* net,
                  std::initializer_list<LONG> elementTypes) {
  Variant value;
  buffer->get_Value(index, value.Put());
  ComPtr<I> named;
  if (value.Type() != VT_BSTR) return named;
  // The order decides between namesakes: with {1, 4}, an element of type 4 is taken only when no
  // element of type 1 with that name answers I.
  for (LONG elementType : elementTypes) {
    ComPtr<IMireloElement> found;
    net->GetElementByName(elementType, value.Get().bstrVal, found.Put());
    if (found && SUCCEEDED(QueryInterfaceAs(found.Get(), &named)) && named) break;
  }
  return named;
}

// Tells a field without text from one whose name finds nothing, two cases for which NamedAt gives
// the same null.
bool IsText(IRowBuffer* buffer, LONG index) {
  Variant value;
  buffer->get_Value(index, value.Put());
  return value.Type() == VT_BSTR;
}

}  // namespace

// S_OK means that both IDs were read. S_FALSE is no failure to FAILED(), so a caller that needs
// the IDs must compare with S_OK; diagramId may already be filled in when the class ID is missing.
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
  if (!diagrams || FAILED(diagrams->get_ObjectClassID(templateId))) return S_FALSE;
  return S_OK;
}

ULONG MireloFeatureClass::DiagramLoadMode() const {
  ULONG loadMode = 1;
  ComPtr<IMireloNetImpl> net;
  // The mode is set back to 1 after a failed read, so whatever the call left in the variable is
  // not used.
  if (SUCCEEDED(QueryInterfaceAs(diagram_, &net)) && net && FAILED(net->get_LoadMode(&loadMode))) {
    loadMode = 1;
  }
  return loadMode;
}

// The condition is used as given and nothing here limits it to the diagram, so the caller must
// name the diagram's IDs in it. A diagram without a stored counterpart gives E_FAIL, not an empty
// cursor.
HRESULT MireloFeatureClass::SearchStoredRows(const std::u16string& where, ComPtr<ICursor>* cursor) {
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
  // The answer can be ignored here because SearchStoredRows itself fails when there is no stored
  // diagram.
  StoredDiagramIds(&templateId, &diagramId);
  ComPtr<ICursor> cursor;
  HRESULT hr = Guarded([&] {
    // With a class ID of 7 and a diagram ID of 42 the condition reads DIAGRAMCLASSID = 7 AND
    // DIAGRAMOBJECTID = 42.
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
    // Each entry needs a buffer of its own, since the map keeps them all beyond the walk; one
    // shared buffer would leave every entry with the last row's values.
    if (FAILED(CreateFeatureBuffer(entry.buffer.Put())) || !entry.buffer) continue;
    const RecordWriter writer(entry.buffer.Get());
    ComPtr<IFields> fields;
    LONG count = 0;
    if (FAILED(entry.buffer->get_Fields(fields.Put())) || !fields) continue;
    fields->get_FieldCount(&count);
    for (LONG index = 0; index < count; ++index) {
      // The property set was already read into the entry and is applied from there, not from the
      // buffer.
      if (index == element_row::kPropertySet) continue;
      if (index == shapeFieldIndex_) {
        ComPtr<IGeometry> shape;
        // A row that is no feature leaves the shape null, and the null is still handed to the
        // writer.
        if (ComPtr<IFeature> feature = row.As<IFeature>()) feature->get_ShapeCopy(shape.Put());
        writer.PutShape(shape.Get());
        continue;
      }
      // Fields that are not editable are left out; the row's object ID travels in the entry
      // instead.
      if (!IsEditableField(fields.Get(), index)) continue;
      Variant value;
      // A value the buffer's field cannot take leaves the field as it was.
      if (SUCCEEDED(row->get_Value(index, value.Put()))) writer.Put(index, value.Get());
    }
    // A row that cannot be kept is dropped; a later row of its name replaces it.
    map.TryInsert(BString(name.Get().bstrVal), std::move(entry));
  }
  // Rows passed over do not change the answer, so S_OK does not promise an entry for every row.
  return S_OK;
}

// Properties and ID are set before the buffer is looked at, so an entry without a buffer answers
// E_FAIL with both already applied. Past that point the answer is S_OK, even when the element
// lacks the interface its type calls for or the placing call fails.
HRESULT MireloFeatureClass::ApplyStoredRow(const StoredRowEntry& entry, IMireloElementImpl* element,
                                           IMireloNet* net) {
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
  // The record's own shape, which the feature's reads would take from its element.
  Variant shapeValue;
  entry.buffer->get_Value(shapeFieldIndex_, shapeValue.Put());
  ComPtr<IGeometry> shape;
  if (shapeValue.Type() == VT_UNKNOWN) QueryInterfaceAs(shapeValue.Get().punkVal, &shape);
  const ComPtr<IMireloElementImpl> target(element);
  switch (elementType_) {
    case 1:
    case 3:
      if (ComPtr<IMireloNodeImpl> node = target.As<IMireloNodeImpl>()) {
        node->TransformGeometry(shape.Get(), DoubleAt(buffer, columns::kRotation));
      }
      return S_OK;
    case 2:
      if (ComPtr<IMireloLinkImpl> link = target.As<IMireloLinkImpl>()) {
        // Only a shape made of points can serve as the link's path; for another shape, or none,
        // the path is null.
        ComPtr<IGeometry> path = shape.As<IPointCollection>() ? shape : ComPtr<IGeometry>();
        link->ConnectEnds(NamedAt<IMireloElement>(buffer, columns::kFromName, net, {1}).Get(),
                          PortAt(buffer, columns::kFromPort),
                          NamedAt<IMireloElement>(buffer, columns::kToName, net, {1}).Get(),
                          PortAt(buffer, columns::kToPort), path.Get());
      }
      return S_OK;
    case 4: {
      ComPtr<IMireloNodeOnLinkImpl> node = target.As<IMireloNodeOnLinkImpl>();
      // A name that names no link attaches the node to none.
      if (node && IsText(buffer, columns::kNodeReferenceLink)) {
        node->AttachToReferenceLink(
            NamedAt<IMireloLink>(buffer, columns::kNodeReferenceLink, net, {2}).Get(),
            DoubleAt(buffer, columns::kInitialPosition), VARIANT_TRUE,
            DoubleAt(buffer, columns::kRotation));
      }
      return S_OK;
    }
    // Unlike a link, whose ends are sought among type 1 alone, a sublink may also end on an
    // element of type 4.
    case 5:
      if (ComPtr<IMireloSubLinkImpl> subLink = target.As<IMireloSubLinkImpl>()) {
        // An end is a node, else a node on link.
        subLink->Attach(
            NamedAt<IMireloLink>(buffer, columns::kSubLinkReferenceLink, net, {2}).Get(),
            NamedAt<IMireloNode>(buffer, columns::kFromName, net, {1, 4}).Get(),
            PortAt(buffer, columns::kFromPort),
            NamedAt<IMireloNode>(buffer, columns::kToName, net, {1, 4}).Get(),
            PortAt(buffer, columns::kToPort));
      }
      return S_OK;
    // An element of another type keeps the properties and ID set above and needs nothing more.
    default:
      return S_OK;
  }
}

}  // namespace orvo
