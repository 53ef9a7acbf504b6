/*
 * Keeps an element's per-context symbol cells, works out its bounding boxes, makes and reads its
 * point shape, and carries its position into its feature record. The functions hold no state of
 * their own: the caller lends the list head, the coordinates and the initial point, and they are
 * changed through pointers. A symbology box starts from the cell CellIn finds and falls back to a
 * unit box. ApplyPositionAttribute fills the initial point, which StoreInitialPosition later
 * writes to the record and clears.
 */
#include "elements/point_parts.h"

#include "elements/kind_values.h"
#include "classes/schematic_element_class.h"
#include "framework/create_instance.h"
#include "helpers/element_shapes.h"
#include "interfaces/diagram.h"
#include "interfaces/element_types.h"

namespace orvo::point_parts {

// ---------------------------------------------------------------------------
// Symbology cells

HRESULT RemoveSymbolCell(SymbolCell** head, ULONGLONG key) {
  // Walks the links rather than the cells, so that taking out the first cell rewrites *head in the
  // same way as any later one rewrites its predecessor's next.
  for (SymbolCell** link = head; *link; link = &(*link)->next) {
    SymbolCell* cell = *link;
    if (cell->key != key) continue;
    *link = cell->next;
    delete cell;
    return S_OK;
  }
  return S_FALSE;
}

// A missing key answers S_FALSE, which SUCCEEDED accepts; a caller that needs a real cell must
// compare with S_OK, as CellIn does.
HRESULT GetSymbolCell(const SymbolCell* head, ULONGLONG key, ULONG* value) {
  if (!value) return E_POINTER;
  *value = 0xFFFFFFFF;
  for (const SymbolCell* cell = head; cell; cell = cell->next) {
    if (cell->key != key) continue;
    *value = cell->value;
    return S_OK;
  }
  return S_FALSE;
}

// Overwrites the cell in place when the key is there and pushes a new one only after the whole
// list was searched, so this path adds no second cell for a key.
HRESULT SetSymbolCell(SymbolCell** head, ULONGLONG key, ULONG value) {
  for (SymbolCell* cell = *head; cell; cell = cell->next) {
    if (cell->key != key) continue;
    cell->value = value;
    return S_OK;
  }
  return MireloElement::PushSymbolCell(head, key, value);
}

bool CellIn(const SymbolCell* head, IUnknown* context, ULONG* cell) {
  return GetSymbolCell(head, CellKeyOf(context), cell) == S_OK;
}

// ---------------------------------------------------------------------------
// Bounding boxes

HRESULT ShapeBoundingBox(IGeometry* shape, double x, double y, double* xmin, double* ymin,
                         double* xmax, double* ymax) {
  *xmin = x - 0.5;
  *ymin = y - 0.5;
  *xmax = x + 0.5;
  *ymax = y + 0.5;
  ComPtr<IEnvelope> envelope;
  // The unit box is already in the outputs, so a caller that gets E_FAIL here still has a box
  // around (x, y).
  if (!shape || FAILED(shape->get_Envelope(envelope.Put())) || !envelope) return E_FAIL;
  return envelope->QueryCoords(xmin, ymin, xmax, ymax);
}

HRESULT CellBoundingBox(IMireloNetImpl* net, IUnknown* context, const SymbolCell* cells,
                        ISpatialReference* own, bool hasShape, double x, double y, double* xmin,
                        double* ymin, double* xmax, double* ymax) {
  // These are offsets from the point, not coordinates; without a cell they make the unit box, so
  // (10, 20) gives 9.5, 19.5, 10.5, 20.5.
  double a = -0.5, b = -0.5, c = 0.5, d = 0.5;
  ComPtr<ISpatialReference> boundsReference;
  ULONG cell = 0;
  ComPtr<IMireloDiagramSymbologyImpl> symbology;
  if (CellIn(cells, context, &cell) && net && SUCCEEDED(QueryInterfaceAs(net, &symbology)) &&
      symbology) {
    ComPtr<IUnknown> entry;
    symbology->GetCellBounds(context, static_cast<LONG>(cell), &a, &b, &c, &d, entry.Put());
    boundsReference = ReferenceOf(entry.Get());
  }
  ComPtr<IPoint> point = hasShape ? NewPoint(own, x, y) : nullptr;
  ComPtr<IEnvelope> box;
  if (point) QvCreateInstance(CLSID_Envelope, &box);
  // With nothing to project, the offsets are added to the element's own coordinates as they are.
  if (!point || !box) {
    *xmin = x + a;
    *ymin = y + b;
    *xmax = x + c;
    *ymax = y + d;
    return S_OK;
  }
  // The offsets are in the units of the cell's reference, so the point has to be projected there
  // before they are added. The box then gets that same reference, from which it is projected back.
  point.As<IGeometry>()->Project(boundsReference.Get());
  double px = 0;
  double py = 0;
  point->QueryCoords(&px, &py);
  box->putref_SpatialReference(boundsReference.Get());
  box->PutCoords(px + a, py + b, px + c, py + d);
  box->Project(own);
  return box->QueryCoords(xmin, ymin, xmax, ymax);
}

// ---------------------------------------------------------------------------
// The node's and the drawing's point

LONG ClassGeometryType(ISchematicElementClass* elementClass, LONG fallback) {
  LONG type = fallback;
  // The fallback is named again because a failed call may have written to type.
  if (!elementClass || FAILED(elementClass->get_GeometryType(&type))) return fallback;
  return type;
}

HRESULT BuildPointShape(MireloElement& element, LONG geometryType, LONG elementType, double x,
                        double y, IGeometry** shape) {
  *shape = nullptr;
  ComPtr<ISpatialReference> reference;
  element.GetSpatialReference(reference.Put());
  ComPtr<IGeometry> point = NewPoint(reference.Get(), x, y).As<IGeometry>();
  if (!point) return E_FAIL;
  // A point is the shape of its own type, as the transformation would copy it;
  // this one is new and nobody else's, so it is the shape itself.
  if (geometryType == orvoGeometryNull || geometryType == orvoGeometryPoint) {
    *shape = point.Detach();
    return S_OK;
  }
  return ::TransformGeometry(point.Get(), geometryType, elementType, 0, shape);
}

HRESULT TransformShape(IGeometry* geometry, LONG geometryType, LONG elementType,
                       ComPtr<IGeometry>* shape) {
  // Made in a local and assigned last, so `geometry` may be the very shape that `shape` holds.
  ComPtr<IGeometry> made;
  const HRESULT hr = ::TransformGeometry(geometry, geometryType, elementType, 0, made.Put());
  if (FAILED(hr) || !made) return FAILED(hr) ? hr : E_FAIL;
  *shape = made;
  return S_OK;
}

HRESULT QueryPointCoords(MireloElement& element, const ComPtr<IGeometry>& shape, double* x,
                         double* y) {
  if (!x || !y) return E_POINTER;
  // Comes before `shape` is read: it is a reference, so a caller's member that the projection
  // changes is seen in its new state.
  element.ProjectGeometry();
  ComPtr<IPoint> point;
  if (!shape || FAILED(TransformGeometryToPoint(shape.Get(), VARIANT_FALSE, point.Put())) ||
      !point) {
    return E_FAIL;
  }
  return point->QueryCoords(x, y);
}

void PositionInElement(MireloElement& element, IPoint* point, double* x, double* y) {
  ComPtr<IGeometry> geometry = GeometryOf(point);
  // The point's own reference is kept before the projection replaces it, as the way back needs it.
  ComPtr<ISpatialReference> own = ReferenceOf(geometry.Get());
  ComPtr<ISpatialReference> reference;
  element.GetSpatialReference(reference.Put());
  if (geometry && reference) geometry->Project(reference.Get());
  point->QueryCoords(x, y);
  // Same condition as the projection above, so that the caller's point is projected back only when
  // it was moved.
  if (geometry && reference) geometry->Project(own.Get());
}

HRESULT ApplyPositionAttribute(MireloElement& element, bool notify, bool layout, bool isX,
                               ISchematicAttribute* attribute, IUnknown* context, double* x,
                               double* y, InitialPoint* initialPoint) {
  // Done before the value is read, so the layout counts as loaded even when the attribute has
  // none.
  if (layout && element.Net()) element.Net()->SetLayoutLoaded();
  double value = 0;
  const HRESULT hr = element.GetAttributeValueAsDouble(attribute, context, &value);
  // Any answer but S_OK, S_FALSE included, goes back to the caller with the position untouched.
  if (hr != S_OK) return hr;
  // A reference into the caller's x or y, so the assignment below also changes what Set(*x, *y)
  // reads.
  double& coordinate = isX ? *x : *y;
  if (value == coordinate) return S_OK;
  coordinate = value;
  if (notify) {
    element.NotifyPositionChanged();
  } else {
    element.AddChangeFlags(changed::kPosition);
  }
  // A held initial point changes in one coordinate only. A new one takes both from the current
  // position: at (3, 4), an x value of 7 makes it (7, 4).
  if (initialPoint->isSet) {
    (isX ? initialPoint->x : initialPoint->y) = value;
  } else {
    initialPoint->Set(*x, *y);
  }
  return S_OK;
}

namespace {

// The record a store writes into: the one held, else the element's feature.
ComPtr<IMireloFeature> RecordOf(MireloElement& element, const ComPtr<IMireloFeature>& held) {
  ComPtr<IMireloFeature> feature = held;
  if (!feature) element.get_Feature(feature.Put());
  return feature;
}

}  // namespace

HRESULT StoreFeatureDouble(MireloElement& element, const ComPtr<IMireloFeature>& held,
                           LONG column, double value) {
  ComPtr<IMireloFeature> feature = RecordOf(element, held);
  ComPtr<IMireloFeatureImpl> impl = feature.As<IMireloFeatureImpl>();
  // Without a record to write to there is nothing to do, which is no error.
  if (!impl) return S_OK;
  impl->PutRowValue(column, DoubleValue(value));
  return feature->Store();
}

HRESULT StoreInitialPosition(MireloElement& element, const ComPtr<IMireloFeature>& held,
                             InitialPoint* initialPoint) {
  // The change bit is set before the early returns, so the position counts as changed even when no
  // record is written here.
  element.AddChangeFlags(changed::kPosition);
  if (!initialPoint->isSet) return S_OK;
  ComPtr<IMireloFeature> feature = RecordOf(element, held);
  ComPtr<IMireloFeatureImpl> impl = feature.As<IMireloFeatureImpl>();
  if (!impl) return S_OK;
  const InitialPoint stored = *initialPoint;
  // Cleared only once a record is found, so without one the initial point is kept. The copy is
  // written after the reset, and a failing Store does not bring the point back.
  initialPoint->Reset();
  impl->PutRowValue(columns::kInitialX, DoubleValue(stored.x));
  impl->PutRowValue(columns::kInitialY, DoubleValue(stored.y));
  return feature->Store();
}

void FillPointColumns(IMireloFeatureImpl* record, IGeometry* shape, double rotation,
                      const InitialPoint& initialPoint) {
  // Only fills the record and leaves storing it to the caller. isSet is not asked, so the zeros
  // for a missing initial point must come from the InitialPoint itself.
  record->PutRowShape(shape, VARIANT_FALSE);
  record->PutRowValue(columns::kRotation, DoubleValue(rotation));
  record->PutRowValue(columns::kInitialX, DoubleValue(initialPoint.x));
  record->PutRowValue(columns::kInitialY, DoubleValue(initialPoint.y));
}

}  // namespace orvo::point_parts
