// The undo records of what an element's feature record holds: its shape,
// with the diagram's flag beside it, and the value of one field. Both read
// the element's feature anew at each call, so a record outlives a feature
// the element was given back in between.
#include "diagram/undo_record.h"
#include "diagram/undo_record_makers.h"
#include "framework/variant.h"
#include "host/geometry/interfaces.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/features.h"

namespace orvo {
namespace {

ComPtr<IMireloFeature> FeatureOf(IMireloElementImpl* element) {
  ComPtr<IMireloFeature> feature;
  element->get_Feature(feature.Put());
  return feature;
}

ComPtr<IMireloDiagram> DiagramOf(IMireloElementImpl* element) {
  ComPtr<IMireloElement> publicSide;
  ComPtr<IMireloDiagram> diagram;
  if (SUCCEEDED(QueryInterfaceAs(element, &publicSide)) && publicSide) {
    publicSide->get_Diagram(diagram.Put());
  }
  return diagram;
}

struct ShapeState {
  ComPtr<IGeometry> shape;  // a copy of the feature's; null without a feature
  VARIANT_BOOL diagramFlag = VARIANT_FALSE;
};

// The geometry goes with the diagram's flag; a rollback puts back only the geometry.
struct ShapeAccess {
  using Target = IMireloElementImpl;
  using Value = ShapeState;
  static constexpr const OLECHAR* kClassName = u"MireloShapeOperation";

  Value Read(Target* element) const {
    ShapeState state;
    if (ComPtr<IMireloFeature> feature = FeatureOf(element)) feature->get_ShapeCopy(state.shape.Put());
    if (ComPtr<IMireloDiagram> diagram = DiagramOf(element)) {
      diagram->get_DiagramFlag(&state.diagramFlag);
    }
    return state;
  }
  void Write(Target* element, const Value& state) const {
    Restore(element, state);
    if (ComPtr<IMireloDiagram> diagram = DiagramOf(element)) {
      diagram->put_DiagramFlag(state.diagramFlag);
    }
  }
  void Restore(Target* element, const Value& state) const { element->SetGeometry(state.shape.Get()); }
};

// The value at one field of the feature; the swap marks the element's row
// changed with the record's bits, a rollback does not.
struct FieldAccess {
  using Target = IMireloElementImpl;
  using Value = Variant;
  static constexpr const OLECHAR* kClassName = u"MireloFieldOperation";
  ULONG changeBits;
  ULONG fieldIndex;

  Value Read(Target* element) const {
    Variant value;
    if (ComPtr<IMireloFeature> feature = FeatureOf(element)) {
      // A field the feature does not have reads as an empty value.
      if (FAILED(feature->get_Value(static_cast<LONG>(fieldIndex), value.Put()))) value.Clear();
    }
    return value;
  }
  void Write(Target* element, const Value& value) const {
    Restore(element, value);
    if (ComPtr<IMireloElementEditImpl> edit = ComPtr<IMireloElementImpl>(element).As<IMireloElementEditImpl>()) {
      edit->AddChangeFlags(changeBits);
    }
  }
  void Restore(Target* element, const Value& value) const {
    ComPtr<IMireloFeature> feature = FeatureOf(element);
    ComPtr<IMireloFeatureImpl> record = feature.As<IMireloFeatureImpl>();
    if (!record) return;
    record->PutRowValue(static_cast<LONG>(fieldIndex), value.Get());
    feature->Store();
  }
};

}  // namespace

HRESULT MakeShapeRecord(const UndoRecordRequest& request, IMireloBasicOperation** made) {
  ComPtr<IMireloElementImpl> element(request.element);
  const ShapeAccess access;
  ShapeState saved = element ? access.Read(element.Get()) : ShapeState{};
  return HandSwapRecord(request, element, access, std::move(saved), made);
}

HRESULT MakeFieldRecord(const UndoRecordRequest& request, IMireloBasicOperation** made) {
  ComPtr<IMireloElementImpl> element(request.element);
  const FieldAccess access{request.changeBits, request.fieldIndex};
  Variant saved = element ? access.Read(element.Get()) : Variant();
  return HandSwapRecord(request, element, access, std::move(saved), made);
}

}  // namespace orvo
