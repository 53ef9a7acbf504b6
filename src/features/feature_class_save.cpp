// The save of a feature class's elements into the element class's stored
// element table: every element never stored gets a new row and the row's
// object ID. The rows of elements stored before are the cleaning's affair
// (feature_class_save_clean.cpp).
//
// The loop goes on past a failed step and answers the last failure; an
// element whose row was refused stays new, with its change bits, so the next
// save inserts it again. One row buffer serves every new element: each listed
// field is written or put back as a new buffer holds it, so no value of one
// element reaches another's row, and no buffer is made per element.
#include <algorithm>
#include <vector>

#include "dataset/dataset_helpers.h"
#include "features/mirelo_feature.h"
#include "features/mirelo_feature_class.h"
#include "framework/variant.h"
#include "helpers/conversions.h"
#include "helpers/element_shapes.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/enumerators.h"
#include "interfaces/object_classes.h"
#include "interfaces/table_layouts.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

// The change bits an inserted element keeps: its associations and relation
// identifiers, which the cleaning's store writes once the row exists.
constexpr ULONG kKeptAfterInsert = 12;

constexpr LONG kUpdateStatusOfNewRow = 1;
// An update status a new row keeps as it is.
constexpr LONG kUpdateStatusKept = 3;

// The last failure of a walk that goes on.
struct LastFailure {
  HRESULT result = S_OK;
  void Keep(HRESULT hr) {
    if (FAILED(hr)) result = hr;
  }
};

// The stored element table as the save inserts into it.
struct NewRowTable {
  ComPtr<ITable> table;
  ComPtr<ITableWriteImpl> writer;
  LONG shapeIndex = -1;
};

HRESULT OpenNewRowTable(ISchematicElementClass* elementClass, NewRowTable* target) {
  ComPtr<IStoredElementClass> storedClass;
  if (ComPtr<ISchematicElementClassImpl> impl =
          ComPtr<ISchematicElementClass>(elementClass).As<ISchematicElementClassImpl>()) {
    impl->get_StoredElementClass(storedClass.Put());
  }
  ComPtr<IFeatureClass> featureClass;
  if (storedClass) storedClass->get_FeatureClass(featureClass.Put());
  target->table = featureClass.As<ITable>();
  if (ComPtr<IFeatureClassImpl> shapes = featureClass.As<IFeatureClassImpl>()) {
    if (FAILED(shapes->get_ShapeFieldIndex(&target->shapeIndex))) target->shapeIndex = -1;
  }
  target->writer = featureClass.As<ITableWriteImpl>();
  return target->writer && target->table ? S_OK : E_UNEXPECTED;
}

// A new row buffer of the table with its two writers; E_FAIL when any is missing.
struct StoredRowBuffer {
  ComPtr<IRowBuffer> buffer;
  ComPtr<IRowValueWrite> values;
  ComPtr<IRowShapeWrite> shape;
};

HRESULT MakeStoredRowBuffer(ITable* table, StoredRowBuffer* row) {
  if (FAILED(table->CreateRowBuffer(row->buffer.Put())) || !row->buffer) return E_FAIL;
  row->values = row->buffer.As<IRowValueWrite>();
  row->shape = row->buffer.As<IRowShapeWrite>();
  return row->values && row->shape ? S_OK : E_FAIL;
}

LONG FieldCount(IFields* fields) {
  LONG count = 0;
  if (!fields || FAILED(fields->get_FieldCount(&count))) return 0;
  return count;
}

// The indexes below both counts whose field of the buffer is editable; a
// field that cannot be read is passed over and its failure kept.
std::vector<LONG> WrittenIndexes(IFields* bufferFields, LONG count, LastFailure& failure) {
  std::vector<LONG> indexes;
  for (LONG index = 0; index < count; ++index) {
    ComPtr<IField> field;
    VARIANT_BOOL editable = VARIANT_FALSE;
    HRESULT hr = bufferFields->get_Field(index, field.Put());
    if (SUCCEEDED(hr) && !field) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = field->get_Editable(&editable);
    failure.Keep(hr);
    if (SUCCEEDED(hr) && editable == VARIANT_TRUE) indexes.push_back(index);
  }
  return indexes;
}

// The values a new row takes from its element's feature. A field the class
// computes is read through the feature, as every read of it is; the others
// come straight from the record the feature stands on, which spares each read
// the feature's questions to its class (whose evaluators these are: an
// element's feature is a record of its element class's feature class). A
// feature of another making is read through its interface alone.
class FeatureValueReader {
 public:
  explicit FeatureValueReader(const MireloFeatureClass& featureClass)
      : featureClass_(featureClass) {}

  // Every later read is of this feature's values.
  void Take(IMireloFeature* feature) {
    feature_ = feature;
    ComPtr<IMireloFeatureInternal> internal =
        ComPtr<IMireloFeature>(feature).As<IMireloFeatureInternal>();
    record_ = internal ? internal->Self() : nullptr;
  }

  HRESULT Read(LONG index, VARIANT* value) const {
    if (!record_ || featureClass_.EvaluatesField(index)) return feature_->get_Value(index, value);
    return record_->GetRecordValue(index, value);
  }

 private:
  const MireloFeatureClass& featureClass_;
  IMireloFeature* feature_ = nullptr;
  MireloFeature* record_ = nullptr;  // the feature's own object, while it is taken
};

// What one new element's row is made of: the listed indexes, each with the
// value a new buffer of the table holds there.
struct NewRowValues {
  IUnknown* context;
  LONG shapeIndex;
  LONG geometryType;
  LONG elementType;
  const std::vector<LONG>* indexes;
  const std::vector<Variant>* fresh;
};

// The values a new buffer holds at the listed indexes.
HRESULT FreshValues(IRowBuffer* buffer, const std::vector<LONG>& indexes,
                    std::vector<Variant>* fresh) {
  return Guarded([&] {
    fresh->resize(indexes.size());
    for (size_t i = 0; i < indexes.size(); ++i) {
      const HRESULT hr = buffer->get_Value(indexes[i], (*fresh)[i].Put());
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

// The element's values into the row buffer that serves every new element; the
// last failure of a value. A listed index the element gives no value for, or
// whose value the buffer refused, gets back what a new buffer holds there, so
// that no value of the element before reaches the row.
HRESULT WriteNewRow(IMireloElement* element, IMireloElementImpl* impl, IMireloFeature* feature,
                    const NewRowValues& values, FeatureValueReader& reader,
                    const StoredRowBuffer& row) {
  LastFailure failure;
  reader.Take(feature);
  for (size_t listed = 0; listed < values.indexes->size(); ++listed) {
    const LONG index = (*values.indexes)[listed];
    Variant value;
    if (index == element_row::kPropertySet) {
      ComPtr<IPropertySet> properties;
      element->get_InitialProperties(properties.Put());
      failure.Keep(PropertySetToVariant(properties.Get(), value.Put()));
    } else if (index == values.shapeIndex) {
      ComPtr<IGeometry> geometry;
      ComPtr<IGeometry> shape;
      impl->get_Geometry(values.context, geometry.Put());
      GetValidGeometry(geometry.Get(), values.geometryType, values.elementType, shape.Put());
      row.shape->WriteShape(shape.Get());
      continue;
    } else {
      failure.Keep(reader.Read(index, value.Put()));
    }
    HRESULT written = S_FALSE;
    if (value.Type() != VT_EMPTY) failure.Keep(written = row.values->WriteValue(index, value.Get()));
    if (written != S_OK) row.values->WriteValue(index, (*values.fresh)[listed].Get());
  }
  Variant status;
  row.buffer->get_Value(element_row::kUpdateStatus, status.Put());
  if (status.Type() != VT_I4 || status.Get().lVal != kUpdateStatusKept) {
    failure.Keep(
        row.values->WriteValue(element_row::kUpdateStatus, Variant(kUpdateStatusOfNewRow).Get()));
  }
  return failure.result;
}

}  // namespace

HRESULT MireloFeatureClass::SaveFeatures(IUnknown* context) {
  ComPtr<IMireloNet> net;
  ComPtr<IMireloDiagramImpl> diagramImpl;
  QueryInterfaceAs(diagram_, &net);
  QueryInterfaceAs(diagram_, &diagramImpl);
  if (!net || !diagramImpl || !elementClass_) return E_FAIL;
  LONG geometryType = 0;
  LONG elementType = 1;
  USHORT updateFlag = 0;
  elementClass_->get_GeometryType(&geometryType);
  if (FAILED(elementClass_->get_ElementType(&elementType))) elementType = 1;
  if (FAILED(diagramImpl->get_UpdateFlag(&updateFlag))) updateFlag = 0;
  ComPtr<IEnumMireloElement> elements;
  HRESULT hr = net->GetElementsByClass(elementClass_.Get(), elements.Put());
  if (FAILED(hr)) return hr;

  NewRowTable target;
  if (FAILED(OpenNewRowTable(elementClass_.Get(), &target)) || !elements) return E_UNEXPECTED;
  ComPtr<ICursor> inserts;
  if (FAILED(target.writer->InsertRowsEx(VARIANT_TRUE, inserts.Put())) || !inserts) return E_FAIL;
  StoredRowBuffer row;
  if (FAILED(MakeStoredRowBuffer(target.table.Get(), &row))) return E_FAIL;
  ComPtr<IFields> bufferFields;
  ComPtr<IFields> classFields;
  row.buffer->get_Fields(bufferFields.Put());
  get_Fields(classFields.Put());
  const LONG classCount = FieldCount(classFields.Get());
  const LONG bufferCount = FieldCount(bufferFields.Get());
  if (classCount == 0 || bufferCount == 0) return E_FAIL;

  LastFailure failure;
  const std::vector<LONG> indexes =
      WrittenIndexes(bufferFields.Get(), std::min(classCount, bufferCount), failure);
  std::vector<Variant> fresh;
  if (FAILED(FreshValues(row.buffer.Get(), indexes, &fresh))) return E_FAIL;
  const NewRowValues values{context, target.shapeIndex, geometryType, elementType, &indexes,
                            &fresh};
  FeatureValueReader reader(*this);

  elements->Reset();
  ComPtr<IMireloElement> element;
  while (elements->Next(element.Put()) == S_OK && element) {
    VARIANT_BOOL isNew = VARIANT_TRUE;
    if (SUCCEEDED(element->get_IsNew(&isNew)) && isNew == VARIANT_FALSE) continue;
    ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
    ComPtr<IMireloFeature> feature;
    if (impl) impl->get_Feature(feature.Put());
    if (!feature) continue;
    failure.Keep(WriteNewRow(element.Get(), impl.Get(), feature.Get(), values, reader, row));
    LONG oid = -1;
    hr = inserts->InsertRow(row.buffer.Get(), &oid);
    // A refused row leaves the element as it was: new, with every change bit.
    if (FAILED(hr)) {
      failure.Keep(hr);
      continue;
    }
    impl->ClearChangeFlags(kKeptAfterInsert);
    impl->put_ID(oid);
    if (updateFlag != 0) diagramImpl->put_UpdateValue(1);
  }
  failure.Keep(inserts->Flush());
  return failure.result;
}

}  // namespace orvo
