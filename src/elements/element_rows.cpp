// The element's two rows: the persistent row of its stored element table,
// written group by group from the change bits, with the element's association
// rows; and the values of the element's own that its feature record takes.
#include "dataset/dataset_helpers.h"
#include "dataset/stored_row_search.h"
#include "elements/association_ids.h"
#include "elements/mirelo_element.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "helpers/conversions.h"
#include "helpers/element_shapes.h"
#include "helpers/schema.h"
#include "interfaces/object_classes.h"
#include "interfaces/table_layouts.h"
#include "storage/interfaces.h"
#include "storage/report.h"

namespace orvo {
namespace {

// The association table's columns.
constexpr LONG kAssociationSchematicId = 1;
constexpr LONG kAssociationDataSource = 2;
constexpr LONG kAssociationClass = 3;
constexpr LONG kAssociationObject = 4;
constexpr LONG kAssociationSubtype = 5;
constexpr LONG kAssociationGlobalId = 6;

// The feature's value at `index` into the row at the same index; a failed
// read passes an empty value, and a failing put does not stop the store.
void CopyValue(IMireloFeature* feature, IFeature* row, LONG index) {
  Variant value;
  if (FAILED(feature->get_Value(index, value.Put()))) value.Clear();
  row->put_Value(index, value.Get());
}

}  // namespace

// ---------------------------------------------------------------------------
// The persistent row

HRESULT MireloElement::StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) {
  if (deleted_) return ReportDeleted();
  if (!feature_) return E_FAIL;
  if (!row) return E_POINTER;
  // A new element counts as having every group changed, so the lambda below answers true for it
  // whatever the other bits say. For any other element a group is written when its own bit is set.
  const bool isNew = (changeBits_ & changed::kNew) != 0;
  const auto selected = [&](ULONG bit) { return isNew || (changeBits_ & bit) != 0; };
  bool relationPending = false;
  // The test is against VARIANT_TRUE itself, which is -1: a caller that passes 1 gets a full
  // store.
  const bool full = valuesOnly != VARIANT_TRUE;
  if (full) {
    // These two columns hang on no change bit. A full store writes them even when nothing else in
    // the element changed.
    CopyValue(feature_.Get(), row, element_row::kUpdateStatus);
    CopyValue(feature_.Get(), row, element_row::kIsDisplayed);
    if (selected(changed::kShape)) StoreShape(context, row);
    if (selected(changed::kAssociations)) {
      // A failure here or in a later step returns before changeBits_ is touched, so the next store
      // takes up the same groups again. Columns already put into the row stay as they are.
      const HRESULT hr = StoreAssociations(row);
      if (FAILED(hr)) return hr;
    }
    if (selected(changed::kRelationIds)) {
      // -2 stands for an id that could not be resolved, and it is written into the row as such.
      // The test of relationPending below relies on the start value being kept in that case.
      LONG classId = -2;
      LONG objectId = -2;
      GetRelationIds(&classId, &objectId);
      row->put_Value(element_row::kRelationObjectId, Variant(objectId).Get());
      row->put_Value(element_row::kRelationClassId, Variant(classId).Get());
      // Only a relation to an element not stored yet is written again.
      relationPending = objectId == -2 && ExtrasOrNone().relation.Length() > 0;
    }
    if (selected(changed::kInitialAndSubtype)) {
      CopyValue(feature_.Get(), row, element_row::kIsInitial);
      CopyValue(feature_.Get(), row, element_row::kSubtype);
    }
    if (selected(changed::kSourceIds)) StoreSourceIds(row);
  }
  // From here on the steps run in both modes: the attribute columns and the initial properties are
  // what a values-only store is for.
  if (selected(changed::kAttributeFields)) {
    const HRESULT hr = StoreAttributeColumns(row);
    if (FAILED(hr)) return hr;
  }
  if (selected(changed::kInitialProperties)) {
    Variant properties;
    // The whole set is packed into one value for a single column. Unlike the copies through
    // CopyValue, a failed conversion or put ends the store, so the bit stays set and the
    // properties are tried again.
    HRESULT hr = PropertySetToVariant(initialProperties_.Get(), properties.Put());
    if (SUCCEEDED(hr)) hr = row->put_Value(element_row::kPropertySet, properties.Get());
    if (FAILED(hr)) return hr;
  }
  // A values-only store wrote the attribute columns and the initial properties
  // alone: the other groups stay marked for the next full store.
  if (!full) {
    // kNew is not cleared here. After a values-only store of a new element, the next full store
    // therefore still writes every group, these two included.
    changeBits_ &= ~(changed::kAttributeFields | changed::kInitialProperties);
    return S_OK;
  }
  // Everything has been written, so kNew goes too. With a relation still unresolved, kRelationIds
  // alone stays, and the next full store writes just those two ids besides the columns that need
  // no bit.
  changeBits_ = relationPending ? changed::kRelationIds : 0;
  return S_OK;
}

// Takes the geometry in the given context and lets GetValidGeometry turn it into a shape that fits
// the element class. Nothing is returned, so a shape that cannot be made or put does not stop
// StoreToRow.
void MireloElement::StoreShape(IUnknown* context, IFeature* row) {
  ComPtr<IGeometry> geometry;
  get_Geometry(context, geometry.Put());
  // These two values hold for an element without a class, and for a class that does not answer.
  LONG geometryType = 0;
  LONG elementType = 1;
  if (elementClass_) {
    elementClass_->get_GeometryType(&geometryType);
    elementClass_->get_ElementType(&elementType);
  }
  ComPtr<IGeometry> shape;
  GetValidGeometry(geometry.Get(), geometryType, elementType, shape.Put());
  row->putref_Shape(shape.Get());
}

// The four source columns have fixed positions. The global identifier's position differs by class,
// so the feature is asked for it, and -1 means there is no such column to copy.
void MireloElement::StoreSourceIds(IFeature* row) {
  for (LONG index :
       {element_row::kDataSourceId, element_row::kUcid, element_row::kUoid, element_row::kUsid}) {
    CopyValue(feature_.Get(), row, index);
  }
  LONG globalIdIndex = -1;
  if (ComPtr<IMireloFeatureImpl> impl = feature_.As<IMireloFeatureImpl>()) {
    impl->get_GlobalIDFieldIndex(&globalIdIndex);
  }
  if (globalIdIndex >= 0) CopyValue(feature_.Get(), row, globalIdIndex);
}

// Copies the columns behind the fixed ones, from kFirstKindColumn to the end of the row. The
// feature and the row must agree on column order, since CopyValue uses one index for both. A value
// that fails to copy is passed over; E_FAIL means that the class or the fields could not be had.
HRESULT MireloElement::StoreAttributeColumns(IFeature* row) {
  ComPtr<IObjectClass> featureClass;
  // The class serves as a condition alone: a feature whose class lacks this interface has no
  // attribute columns to store.
  if (FAILED(feature_->get_Class(featureClass.Put())) || !featureClass ||
      !featureClass.As<IMireloFeatureClassImpl>()) {
    return E_FAIL;
  }
  ComPtr<IFields> fields;
  LONG count = 0;
  if (FAILED(row->get_Fields(fields.Put())) || !fields || FAILED(fields->get_FieldCount(&count))) {
    return E_FAIL;
  }
  // The shape column is left to StoreShape. If the row does not tell its position, -1 matches no
  // index and the editable test alone decides.
  LONG shapeIndex = -1;
  if (ComPtr<IRowShapeWrite> shape = ComPtr<IFeature>(row).As<IRowShapeWrite>()) {
    shape->get_ShapeFieldIndex(&shapeIndex);
  }
  for (LONG index = element_row::kFirstKindColumn; index < count; ++index) {
    if (index != shapeIndex && IsEditableField(fields.Get(), index)) {
      CopyValue(feature_.Get(), row, index);
    }
  }
  return S_OK;
}

// Replaces the element's rows in the association table: the old ones are deleted first, then one
// row is inserted for each association that is not the element's own source.
HRESULT MireloElement::StoreAssociations(IFeature* row) {
  if (!row) return E_UNEXPECTED;
  ComPtr<IStoredElementClass> storedClass;
  get_StoredElementClass(storedClass.Put());
  ComPtr<ITable> table;
  if (!storedClass || FAILED(StoredTableOf(storedClass.Get(), true, &table))) return E_FAIL;
  ComPtr<IStoredElementIdentity> identity = ComPtr<IFeature>(row).As<IStoredElementIdentity>();
  if (!identity) return E_FAIL;
  AssociationIds own;
  LONG schematicId = -2;
  identity->get_DataSourceID(&own.dataSource);
  identity->GetSourceObject(&own.objectClass, &own.object);
  row->get_OID(&schematicId);

  // Deleting comes before the list is looked at, so an element that lost its last association ends
  // up with no rows, and a repeated store does not double them.
  HRESULT hr = DeleteAssociationRows(table.Get(), schematicId);
  if (FAILED(hr)) return hr;
  LONG count = 0;
  ComPtr<IEnumMireloFeatureAssociation> list =
      ExtrasOrNone().associations.As<IEnumMireloFeatureAssociation>();
  // With no associations to write, the delete above was the whole job.
  if (!list || FAILED(list->get_Count(&count)) || count == 0) return S_OK;

  ComPtr<IRowBuffer> buffer;
  if (FAILED(hr = table->CreateRowBuffer(buffer.Put()))) return hr;
  ComPtr<ITableWriteImpl> writer = table.As<ITableWriteImpl>();
  if (!writer) return E_UNEXPECTED;
  ComPtr<ICursor> cursor;
  if (FAILED(hr = writer->InsertRowsEx(VARIANT_TRUE, cursor.Put()))) return hr;
  if (!cursor) return E_UNEXPECTED;
  // The enumerator belongs to the element and keeps its position between walks. Without the reset,
  // a second store could start at the end and write nothing.
  list->Reset();
  ComPtr<IMireloFeatureAssociation> association;
  while (list->Next(association.Put()) == S_OK && association) {
    const AssociationIds ids = AssociationIds::Of(association.Get());
    // The primary association is the row's own, not one of the further ones.
    if (ids.SameSource(own)) continue;
    buffer->put_Value(kAssociationSchematicId, Variant(schematicId).Get());
    buffer->put_Value(kAssociationDataSource, Variant(ids.dataSource).Get());
    buffer->put_Value(kAssociationClass, Variant(ids.objectClass).Get());
    buffer->put_Value(kAssociationObject, Variant(ids.object).Get());
    buffer->put_Value(kAssociationSubtype, Variant(ids.subtype).Get());
    // The buffer serves every row: an association without a global
    // identifier clears the one of the row before it.
    BString globalId;
    // A plain VARIANT, not the owning Variant: it borrows the string of globalId, which frees it
    // at the end of this turn. Clearing it here as well would free the string twice.
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_NULL;
    if (SUCCEEDED(association->get_GlobalID(globalId.Put())) && globalId.Length() > 0) {
      text.vt = VT_BSTR;
      text.bstrVal = globalId.Get();
    }
    buffer->put_Value(kAssociationGlobalId, text);
    LONG oid = 0;
    // Rows inserted before a failure are not taken back here. StoreToRow then keeps the change
    // bit, and the next store deletes them before it writes the list anew.
    if (FAILED(hr = cursor->InsertRow(buffer.Get(), &oid))) return hr;
  }
  // The flush gives the method its result, so rows that fail to reach the table at this point are
  // still reported.
  return cursor->Flush();
}

// Deletes by a where clause on the element's row id, such as "SCHEMATICID = 42" for id 42. A
// filter that cannot be built is answered with E_FAIL, whatever the cause.
HRESULT MireloElement::DeleteAssociationRows(ITable* table, LONG schematicId) {
  ComPtr<IQueryFilter> filter;
  HRESULT hr = Guarded([&] {
    return NewQueryFilter(u"", com::FormatW(u"%s = %d", u"SCHEMATICID", schematicId), &filter);
  });
  if (FAILED(hr)) return E_FAIL;
  storage::KeptErrorInfo standing;
  hr = table->DeleteSearchedRows(filter.Get());
  // A failing delete keeps its own reason.
  if (FAILED(hr)) standing.Dismiss();
  return hr;
}

// ---------------------------------------------------------------------------
// The feature record

HRESULT MireloElement::FillFeatureRow(IMireloFeatureImpl* record) {
  if (!record) return E_POINTER;
  // The name is lent to the record for the call: this VARIANT must not be cleared, as its string
  // still belongs to name_.
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = name_.Get();
  record->PutRowValue(element_row::kSchematicTid, name);

  // The name is asked for at every record of a load: made once, and let go
  // of with the library.
  static const BString subtypeName(u"SUBTYPE");
  Variant subtype;
  // An element without attribute values gives a failure here, and the record's subtype is left
  // alone.
  if (SUCCEEDED(GetAttributeValue(subtypeName.Get(), subtype.Put()))) {
    const VARTYPE type = subtype.Type();
    // SysStringLen takes a null string as length 0, so a null BSTR counts as empty text too.
    const bool emptyText = type == VT_BSTR && SysStringLen(subtype.Get().bstrVal) == 0;
    Variant number;
    // Empty values are kept out before the conversion because VT_EMPTY would convert to 0 and look
    // like a real subtype. The text "3" is put as the number 3; text that is no number fails to
    // convert and puts nothing.
    if (type != VT_EMPTY && type != VT_NULL && !emptyText &&
        SUCCEEDED(number.ChangeType(VT_I4, &subtype.Get()))) {
      record->PutRowValue(element_row::kSubtype, number.Get());
    }
  }

  const Extras& extras = ExtrasOrNone();
  // Without a primary association the record keeps the source ids it already has; they are not
  // reset.
  if (extras.primaryAssociation) {
    const AssociationIds ids = AssociationIds::Of(extras.primaryAssociation.Get());
    record->PutRowValue(element_row::kDataSourceId, Variant(ids.dataSource).Get());
    record->PutRowValue(element_row::kUcid, Variant(ids.objectClass).Get());
    record->PutRowValue(element_row::kUoid, Variant(ids.object).Get());
    record->PutRowValue(element_row::kUsid, Variant(ids.subtype).Get());
  }

  // The ids are looked up at each fill. One that GetRelationIds leaves unresolved goes into the
  // record as -2, the same mark that StoreToRow writes.
  if (extras.relation.Length() > 0) {
    LONG classId = -2;
    LONG objectId = -2;
    GetRelationIds(&classId, &objectId);
    record->PutRowValue(element_row::kRelationObjectId, Variant(objectId).Get());
    record->PutRowValue(element_row::kRelationClassId, Variant(classId).Get());
  }
  return S_OK;
}

}  // namespace orvo
