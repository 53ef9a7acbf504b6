/*
 * Gives a drawing its shape, position, rotation and symbology cells, and keeps them in step with
 * its feature row and its diagram. Positions come in through attribute lists or the row's initial
 * columns, and BuildPointGeometry turns them into the shape held by the element base. The angle
 * lives in rotation_: the feature-side put announces the change to the diagram and then uses the
 * element-side put, which only stores it. Removal takes the drawing out of the diagram's table
 * before the base class lets go of the diagram. Much of the geometry and column work is passed to
 * the point_parts helpers.
 */
#include "elements/mirelo_drawing.h"

#include "classes/schematic_element_class.h"
#include "com/text.h"
#include "dataset/error_report.h"
#include "elements/element_columns.h"
#include "elements/kind_values.h"
#include "elements/point_parts.h"
#include "framework/variant.h"
#include "helpers/element_shapes.h"
#include "interfaces/error_codes.h"

namespace orvo {

namespace {

// The element type drawings are made for by the helper library.
constexpr LONG kDrawingType = 3;

}  // namespace

// The cells are a hand-linked chain with no owner but symbols_, so they are freed here. The base
// destructor runs afterwards and unbinds the feature record.
MireloDrawing::~MireloDrawing() {
  FreeSymbolCells(&symbols_);
}

HRESULT MireloDrawing::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloDrawing, IMireloDrawingImpl, IMireloElementSymbologyImpl,
                    IMireloFeatureRotation, IMireloFeatureDrawingGeometry>(this, riid, out)) {
    return S_OK;
  }
  return MireloElement::InternalQueryInterface(riid, out);
}

HRESULT MireloDrawing::ReportDrawingDeleted() {
  return ReportError(SCH_E_OBJECT_DELETED, IMireloDrawing::iid);
}

// Callers in this file that build or box a shape pass 4, the polygon type, as the fallback, so a
// drawing whose class gives no answer is treated as a polygon.
LONG MireloDrawing::ClassGeometryType(LONG fallback) const {
  return point_parts::ClassGeometryType(ElementClass().Get(), fallback);
}

// ---------------------------------------------------------------------------
// Start

HRESULT MireloDrawing::Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) {
  // Name and class are attached before the diagram is tested, so a null diagram answers
  // E_UNEXPECTED with both already set. No shape is made here: ApplyAttributes or FillFeatureRow
  // supplies one later.
  HRESULT hr = Attach(name, net, static_cast<ISchematicElementClass*>(klass));
  if (FAILED(hr)) return hr;
  if (!net) return E_UNEXPECTED;
  return net->AddDrawing(static_cast<IMireloDrawingImpl*>(this));
}

// Attributes are read first because they fill x and y, from which the shape is built; only then
// does the drawing enter the diagram's table. With no attributes the shape stands at (0, 0). A
// failed attribute or shape does not stop the registration.
HRESULT MireloDrawing::InitializeWithAttributes(BSTR name, IMireloNetImpl* net,
                                                SchematicElementClass* klass,
                                                IEnumSchematicAttribute* attributes) {
  HRESULT hr = Attach(name, net, static_cast<ISchematicElementClass*>(klass));
  if (FAILED(hr)) return hr;
  if (!net) return E_UNEXPECTED;
  double x = 0;
  double y = 0;
  HRESULT applied = S_OK;
  if (attributes) {
    // The drawing is not in the diagram's table yet, so changes only set their bits and nothing is
    // announced.
    applied = ApplyAttributeList({.notify = false, .layout = true}, &x, &y, attributes, nullptr);
  }
  ComPtr<IGeometry> point;
  const HRESULT built = BuildPointGeometry(x, y, point.Put());
  Geometry() = point;
  const HRESULT added = net->AddDrawing(static_cast<IMireloDrawingImpl*>(this));
  // Of several failures the one from the table wins, then the one from building the shape, then
  // the last one from the attributes.
  if (FAILED(added)) return added;
  if (FAILED(built)) return built;
  return FAILED(applied) ? applied : S_OK;
}

HRESULT MireloDrawing::BuildPointGeometry(double x, double y, IGeometry** geometry) {
  return point_parts::BuildPointShape(*this, ClassGeometryType(4), kDrawingType, x, y, geometry);
}

// ---------------------------------------------------------------------------
// Attributes

HRESULT MireloDrawing::ApplyPosition(ApplyMode mode, bool isX, ISchematicAttribute* attribute,
                                     IUnknown* context, double* x, double* y) {
  return point_parts::ApplyPositionAttribute(*this, mode.notify, mode.layout, isX, attribute,
                                             context, x, y, &initialPoint_);
}

// The walk rewinds the enumerator, so one already read can be passed again, and ends at the first
// Next that is not S_OK or gives no item. A failing attribute does not end it: if the second of
// three fails, the third is still applied and the second's error is returned. `attributes` must
// not be null; callers test it.
HRESULT MireloDrawing::ApplyAttributeList(ApplyMode mode, double* x, double* y,
                                          IEnumSchematicAttribute* attributes,
                                          IUnknown* context) {
  HRESULT result = S_OK;
  attributes->Reset();
  ComPtr<ISchematicAttribute> attribute;
  while (attributes->Next(attribute.Put()) == S_OK && attribute) {
    BString name;
    attribute->get_Name(name.Put());
    const std::u16string_view text = name.View();
    HRESULT hr = S_OK;
    if (com::SameText(text, u"InitialXPosition") || com::SameText(text, u"InitialYPosition")) {
      // The first comparison only tells that the name is one of the two; this second one picks the
      // axis.
      hr = ApplyPosition(mode, com::SameText(text, u"InitialXPosition"), attribute.Get(), context, x, y);
    } else if (com::SameText(text, u"InitialRotation")) {
      double rotation = 0;
      hr = GetAttributeValueAsDouble(attribute.Get(), context, &rotation);
      // Only S_OK counts: a success code such as S_FALSE leaves the angle alone. An equal angle is
      // passed over too, so applying 30 to a drawing already at 30 neither announces nor marks a
      // change.
      if (hr == S_OK && rotation != rotation_) {
        // The announcement comes before the assignment, so whoever is told can still read the old
        // angle.
        mode.notify ? NotifyRotationChanged() : AddChangeFlags(changed::kRotation);
        rotation_ = rotation;
      }
    } else if (mode.notify) {
      // In this mode the outcome of the evaluation is not kept, so it never shows in the returned
      // result.
      EvaluateAttribute(attribute.Get(), context);
    } else {
      AddChangeFlags(changed::kAttributeFields);
      hr = ApplyOtherAttribute(attribute.Get());
    }
    if (FAILED(hr)) result = hr;
  }
  return result;
}

// Takes over a feature and brings the drawing in line with its row. A shape stored in the feature
// is kept; only a feature without one gets a shape built from the initial position, after the
// attributes had their chance to change x and y.
HRESULT MireloDrawing::ApplyAttributes(IMireloFeature* feature,
                                       IEnumSchematicAttribute* attributes, IUnknown* context) {
  if (!feature) return E_FAIL;
  if (!IsSameObject(feature, Feature().Get())) Feature().Assign(feature);
  ComPtr<IGeometry> shape;
  feature->get_ShapeCopy(shape.Put());
  rotation_ = RowDouble(feature, columns::kRotation);
  double x = 0;
  double y = 0;
  // The row position is needed only to build a missing shape or as the starting value for the
  // attributes. Both columns must be readable: if only X can be read, the position stays (0, 0)
  // rather than half filled.
  if (!shape || attributes) {
    Variant rowX;
    Variant rowY;
    if (SUCCEEDED(feature->get_Value(columns::kInitialX, rowX.Put())) &&
        SUCCEEDED(feature->get_Value(columns::kInitialY, rowY.Put()))) {
      x = DoubleOf(rowX.Get());
      y = DoubleOf(rowY.Get());
    }
  }
  if (attributes) {
    ApplyAttributeList({.notify = true, .layout = true}, &x, &y, attributes, context);
  }
  if (!shape) {
    // Announced while the drawing still holds its former shape; the new one is put in place below.
    NotifyShapeChanged(VARIANT_FALSE);
    BuildPointGeometry(x, y, shape.Put());
  }
  Geometry() = shape;
  return S_OK;
}

// x and y start from the row, or from 0 without a feature, and are dropped after the walk: no
// shape is rebuilt from them. Failures of single attributes are not passed on, so the answer is
// S_OK either way.
HRESULT MireloDrawing::ApplyAttribute(IEnumSchematicAttribute* attributes, IUnknown* context) {
  if (!attributes) return S_OK;
  double x = 0;
  double y = 0;
  if (Feature()) {
    x = RowDouble(Feature().Get(), columns::kInitialX);
    y = RowDouble(Feature().Get(), columns::kInitialY);
  }
  ApplyAttributeList({.notify = true, .layout = false}, &x, &y, attributes, context);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Rows

HRESULT MireloDrawing::StoreInitialPositionFields() {
  return point_parts::StoreInitialPosition(*this, Feature(), &initialPoint_);
}

HRESULT MireloDrawing::StoreRotationField() {
  // The bit is set before the write, whether or not the write then succeeds.
  AddChangeFlags(changed::kRotation);
  return point_parts::StoreFeatureDouble(*this, Feature(), columns::kRotation, rotation_);
}

HRESULT MireloDrawing::StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) {
  if (IsDeleted()) return ReportDrawingDeleted();
  // Only the exact value VARIANT_TRUE leaves out the point columns. The base class stores its part
  // in both cases.
  if (valuesOnly != VARIANT_TRUE && row) {
    point_parts::StorePointColumns(row, ChangeBits(), rotation_,
                                   [this](IPoint** initial) { return get_InitialPoint(initial); });
  }
  return MireloElement::StoreToRow(context, row, valuesOnly);
}

HRESULT MireloDrawing::FillFeatureRow(IMireloFeatureImpl* record) {
  if (!record) return E_POINTER;
  // A drawing made by Initialize may reach this point without a shape; it gets one at the origin,
  // and keeps it, so that the point columns have something to be filled from.
  if (!Geometry()) {
    ComPtr<IGeometry> shape;
    BuildPointGeometry(0, 0, shape.Put());
    Geometry() = shape;
  }
  point_parts::FillPointColumns(record, Geometry().Get(), rotation_, initialPoint_);
  return MireloElement::FillFeatureRow(record);
}

// ---------------------------------------------------------------------------
// Element operations

HRESULT MireloDrawing::get_Modified(VARIANT_BOOL* modified) {
  // A polygon always has its shape written back.
  if (Geometry().As<IPointCollection>()) AddChangeFlags(changed::kShape);
  return MireloElement::get_Modified(modified);
}

HRESULT MireloDrawing::CreateFeature(ULONG id, IRowBuffer* buffer) {
  // Two steps are handed over: entering the diagram's drawing table again, which RemoveElement had
  // left, and the base class's making of the feature record.
  return BringBack(
      [this](IMireloNetImpl* net) { return net->AddDrawing(static_cast<IMireloDrawingImpl*>(this)); },
      [&] { return MireloElement::CreateFeature(id, buffer); });
}

HRESULT MireloDrawing::RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL releaseClass) {
  if (IsDeleted()) return ReportDrawingDeleted();
  // Leaving the drawing table lets go of the table's reference.
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  // This must come before the base call, which with `releaseClass` clears the diagram pointer; the
  // drawing could then no longer find the table to leave.
  if (Net()) Net()->RemoveDrawing(static_cast<IMireloDrawingImpl*>(this));
  // Freeing sets symbols_ to null, so the destructor's own call later finds an empty chain.
  if (releaseClass == VARIANT_TRUE) FreeSymbolCells(&symbols_);
  return MireloElement::RemoveElement(notify, releaseClass);
}

HRESULT MireloDrawing::Remove() {
  return RemoveElement(VARIANT_TRUE, VARIANT_FALSE);
}

// After the shape is read back, the rotation returns to the initial one, which get_InitialRotation
// gives as 0. A failure of the base leaves the rotation untouched.
HRESULT MireloDrawing::UpdateShapeFromStore() {
  HRESULT hr = MireloElement::UpdateShapeFromStore();
  if (FAILED(hr)) return hr;
  double initial = 0;
  get_InitialRotation(&initial);
  return PutFeatureRotation(initial);
}

HRESULT MireloDrawing::RestoreInitialGeometry() {
  if (IsDeleted()) return ReportDrawingDeleted();
  ComPtr<IGeometry> shape;
  // Each step runs only if the one before succeeded, so the rotation is not reset when the shape
  // could not be built or put.
  HRESULT hr = BuildPointGeometry(RowDouble(Feature().Get(), columns::kInitialX),
                                  RowDouble(Feature().Get(), columns::kInitialY), shape.Put());
  if (SUCCEEDED(hr)) hr = putref_Geometry(shape.Get());
  if (SUCCEEDED(hr)) hr = PutFeatureRotation(0.0);
  return hr;
}

HRESULT MireloDrawing::CommitPositionChanged(IUnknown* context) {
  const HRESULT hr = MireloElement::CommitPositionChanged(context);
  // The initial position is written to the row only once the base has committed the move.
  if (FAILED(hr)) return hr;
  return StoreInitialPositionFields();
}

HRESULT MireloDrawing::TransformGeometry(IGeometry* geometry, double rotation) {
  // The angle is taken before the shape is worked on and stays even if that fails. It is neither
  // announced nor written to the row here.
  rotation_ = rotation;
  return point_parts::TransformShape(geometry, ClassGeometryType(4), kDrawingType, &Geometry());
}

// ---------------------------------------------------------------------------
// Rotation

HRESULT MireloDrawing::GetElementRotation(double* rotation) {
  if (!rotation) return E_POINTER;
  *rotation = rotation_;
  return S_OK;
}

HRESULT MireloDrawing::PutElementRotation(double rotation) {
  rotation_ = rotation;
  return StoreRotationField();
}

HRESULT MireloDrawing::GetFeatureRotation(double* rotation) {
  if (IsDeleted()) return ReportDrawingDeleted();
  return GetElementRotation(rotation);
}

// The announcing way to turn a drawing: the diagram is told first, while rotation_ is still the
// old angle, then the silent put stores it and writes the row.
HRESULT MireloDrawing::PutFeatureRotation(double rotation) {
  if (IsDeleted()) return ReportDrawingDeleted();
  NotifyRotationChanged();
  return PutElementRotation(rotation);
}

HRESULT MireloDrawing::get_InitialRotation(double* rotation) {
  if (IsDeleted()) return ReportDrawingDeleted();
  if (!rotation) return E_POINTER;
  *rotation = 0.0;
  return S_OK;
}

HRESULT MireloDrawing::NotifyRotationChanged() {
  if (IsDeleted()) return ReportDrawingDeleted();
  // Announce receives the pending rotation bit and the call that records this drawing's rotation
  // change with the diagram.
  return Announce(
      pending::kRotation, [this](IMireloNetImpl* net) { return net->RecordRotationChange(AsImpl()); },
      true);
}

HRESULT MireloDrawing::CommitRotationChanged(IUnknown*) {
  if (IsDeleted()) return ReportDrawingDeleted();
  // Commit deals with the pending rotation bit that NotifyRotationChanged passed to Announce; the
  // angle then goes to the feature row.
  Commit(pending::kRotation, 0);
  return StoreRotationField();
}

// ---------------------------------------------------------------------------
// Symbology cells

HRESULT MireloDrawing::RemoveSymbol(ULONGLONG key) {
  return point_parts::RemoveSymbolCell(&symbols_, key);
}

HRESULT MireloDrawing::GetSymbol(ULONGLONG key, ULONG* value) {
  return point_parts::GetSymbolCell(symbols_, key, value);
}

HRESULT MireloDrawing::SetSymbol(ULONGLONG key, ULONG value) {
  // Setting and removing take the address of the chain's head, since its first cell may change;
  // GetSymbol only reads and takes the head itself.
  return point_parts::SetSymbolCell(&symbols_, key, value);
}

// ---------------------------------------------------------------------------
// IMireloFeatureDrawingGeometry

HRESULT MireloDrawing::get_Point(IPoint** point) {
  if (IsDeleted()) return ReportDrawingDeleted();
  if (!point) return E_POINTER;
  *point = nullptr;
  return TransformGeometryToPoint(Geometry().Get(), VARIANT_TRUE, point);
}

HRESULT MireloDrawing::put_Point(IPoint* point) {
  if (IsDeleted()) return ReportDrawingDeleted();
  if (!point) return E_UNEXPECTED;
  // Tested before the conversion because PositionInElement works out x and y for this element, and
  // MoveTo would refuse a drawing without a shape anyway.
  if (!Geometry()) return E_FAIL;
  double x = 0;
  double y = 0;
  point_parts::PositionInElement(*this, point, &x, &y);
  return MoveTo(x, y);
}

HRESULT MireloDrawing::get_InitialPoint(IPoint** point) {
  if (IsDeleted()) return ReportDrawingDeleted();
  return point_parts::InitialPointOf(*this, Feature().Get(), point);
}

// A point is given the coordinates outright; other shapes can only be shifted, so the distance is
// worked out from the centroid. With a centroid of (10, 5) and a target of (30, 20) the shape
// moves by (20, 15).
HRESULT MireloDrawing::MoveTo(double x, double y) {
  if (IsDeleted()) return ReportDrawingDeleted();
  if (!Geometry()) return E_FAIL;
  ComPtr<IPoint> point = Geometry().As<IPoint>();
  ComPtr<IArea> area = Geometry().As<IArea>();
  ComPtr<ITransform2D> transform = Geometry().As<ITransform2D>();
  // A shape that cannot be moved by its centroid is refused before anything
  // is announced.
  if (!point && (!area || !transform)) return E_FAIL;
  // The change is announced before the coordinates are touched, so listeners can still see the old
  // position.
  NotifyShapeChanged(VARIANT_TRUE);
  ProjectGeometry();
  if (point) return point->PutCoords(x, y);
  ComPtr<IPoint> centroid;
  if (FAILED(area->get_Centroid(centroid.Put())) || !centroid) return E_FAIL;
  double cx = 0;
  double cy = 0;
  centroid->QueryCoords(&cx, &cy);
  return transform->Move(x - cx, y - cy);
}

HRESULT MireloDrawing::QueryCoords(double* x, double* y) {
  if (IsDeleted()) return ReportDrawingDeleted();
  return point_parts::QueryPointCoords(*this, Geometry(), x, y);
}

HRESULT MireloDrawing::QueryBoundingBox(IUnknown* context, double* xmin, double* ymin,
                                        double* xmax, double* ymax) {
  if (IsDeleted()) return ReportDrawingDeleted();
  if (!xmin || !ymin || !xmax || !ymax) return E_POINTER;
  double x = 0;
  double y = 0;
  HRESULT hr = QueryCoords(&x, &y);
  if (FAILED(hr)) return hr;
  // Only a polygon drawing is boxed by its shape.
  if (ClassGeometryType(4) == 4) {
    ComPtr<IGeometry> shape;
    get_Geometry(context, shape.Put());
    return point_parts::ShapeBoundingBox(shape.Get(), x, y, xmin, ymin, xmax, ymax);
  }
  ComPtr<ISpatialReference> own;
  GetSpatialReference(own.Put());
  return point_parts::CellBoundingBox(Net(), context, symbols_, own.Get(), Geometry() != nullptr,
                                      x, y, xmin, ymin, xmax, ymax);
}

}  // namespace orvo
