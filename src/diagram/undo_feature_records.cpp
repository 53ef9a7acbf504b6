// The undo records of an element's creation and removal. Each holds the
// element, the object ID of its feature record and a snapshot of that record
// (a feature buffer of the record's class holding its shape and the values of
// its editable fields). Taking the element away is its quiet removal, which
// deletes the record; giving it back is the element's CreateFeature, which
// adds a record of the kept object ID and the snapshot's values, so the
// feature keeps its identity across Undo and Redo.
#include <memory>
#include <utility>

#include "diagram/undo_record.h"
#include "diagram/undo_record_makers.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "helpers/schema.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/interfaces.h"
#include "interfaces/elements.h"
#include "interfaces/features.h"

namespace orvo {
namespace {

// The index of the class's shape field in `fields`; -1 when none.
LONG ShapeFieldIndex(IFeatureClass* featureClass, IFields* fields) {
  BString name;
  LONG index = -1;
  if (FAILED(featureClass->get_ShapeFieldName(name.Put())) || name.IsNull() ||
      FAILED(fields->FindField(name.Get(), &index))) {
    return -1;
  }
  return index;
}

// A new buffer of the feature's class holding the feature's shape and the
// values of its editable fields; the fields that are not editable are left
// as the buffer has them.
HRESULT TakeSnapshot(IMireloFeature* feature, ComPtr<IRowBuffer>* snapshot) {
  ComPtr<IObjectClass> objectClass;
  ComPtr<IFeatureClass> featureClass;
  ComPtr<IFeatureBuffer> buffer;
  HRESULT hr = feature->get_Class(objectClass.Put());
  if (FAILED(hr) || FAILED(hr = QueryInterfaceAs(objectClass.Get(), &featureClass)) ||
      FAILED(hr = featureClass->CreateFeatureBuffer(buffer.Put()))) {
    return FAILED(hr) ? hr : E_FAIL;
  }
  ComPtr<IMireloFeatureImpl> record = buffer.As<IMireloFeatureImpl>();
  ComPtr<IFields> fields;
  if (!record || FAILED(buffer->get_Fields(fields.Put())) || !fields) return E_FAIL;
  LONG count = 0;
  fields->get_FieldCount(&count);
  const LONG shapeIndex = ShapeFieldIndex(featureClass.Get(), fields.Get());
  for (LONG index = 0; index < count; ++index) {
    if (index == shapeIndex) {
      ComPtr<IGeometry> shape;
      feature->get_ShapeCopy(shape.Put());
      // Not stored: a buffer that is stored joins its class as a new record.
      record->PutRowShape(shape.Get(), VARIANT_FALSE);
    } else if (IsEditableField(fields.Get(), index)) {
      Variant value;
      if (SUCCEEDED(feature->get_Value(index, value.Put()))) record->PutRowValue(index, value.Get());
    }
  }
  *snapshot = buffer.As<IRowBuffer>();
  return S_OK;
}

enum class Direction { kCreation, kRemoval };

template <Direction kDirection>
class FeatureRecordOperation final : public UndoRecord<FeatureRecordOperation<kDirection>> {
 public:
  static constexpr const OLECHAR* kClassName = kDirection == Direction::kCreation
                                                   ? u"MireloCreateOperation"
                                                   : u"MireloRemoveOperation";

  FeatureRecordOperation(std::shared_ptr<const bool> diagramOpen, IMireloElementImpl* element)
      : UndoRecord<FeatureRecordOperation<kDirection>>(std::move(diagramOpen)),
        element_(element) {}

  // The object ID and the snapshot of `feature`; E_FAIL without one.
  HRESULT Init(IMireloFeature* feature) {
    if (!feature) return E_FAIL;
    HRESULT hr = feature->get_OID(&oid_);
    if (SUCCEEDED(hr)) hr = TakeSnapshot(feature, &snapshot_);
    return hr;
  }

  HRESULT Undo() override {
    return kDirection == Direction::kCreation ? TakeAway() : GiveBack();
  }
  HRESULT Redo() override {
    return kDirection == Direction::kCreation ? GiveBack() : TakeAway();
  }
  HRESULT Rollback() override { return Undo(); }

 private:
  // Without the element or its open diagram: E_FAIL.
  bool CanRun() const { return element_ && this->DiagramOpen(); }
  HRESULT TakeAway() { return CanRun() ? element_->Remove(VARIANT_FALSE) : E_FAIL; }
  HRESULT GiveBack() {
    return CanRun() ? element_->CreateFeature(static_cast<ULONG>(oid_), snapshot_.Get()) : E_FAIL;
  }

  ComPtr<IMireloElementImpl> element_;
  LONG oid_ = -1;
  ComPtr<IRowBuffer> snapshot_;
};

template <Direction kDirection>
HRESULT MakeFeatureRecord(const UndoRecordRequest& request, IMireloFeature* feature,
                          IMireloBasicOperation** made) {
  auto* record = new FeatureRecordOperation<kDirection>(request.diagramOpen, request.element);
  // A record without a snapshot is handed over all the same.
  record->Init(feature);
  *made = record->AsOperation();
  return S_OK;
}

}  // namespace

// The creation's snapshot is of the feature it made.
HRESULT MakeCreateRecord(const UndoRecordRequest& request, IMireloBasicOperation** made) {
  return MakeFeatureRecord<Direction::kCreation>(request, request.feature, made);
}

// The removal's snapshot is of the element's own feature.
HRESULT MakeRemoveRecord(const UndoRecordRequest& request, IMireloBasicOperation** made) {
  ComPtr<IMireloFeature> feature;
  if (request.element) request.element->get_Feature(feature.Put());
  return MakeFeatureRecord<Direction::kRemoval>(request, feature.Get(), made);
}

}  // namespace orvo
