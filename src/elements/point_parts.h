// What the point kinds (nodes, nodes on links and drawings) share beside the
// element base: the list of their symbology cells, the two ways their
// bounding box is drawn, and what the node and the drawing do alike with their
// point, their initial point and the columns of their rows. Their row numbers
// and new points are elements/kind_values.h.
#pragma once

#include "com/com_ptr.h"
#include "elements/element_columns.h"
#include "elements/initial_point.h"
#include "elements/kind_values.h"
#include "elements/mirelo_element.h"
#include "helpers/element_shapes.h"
#include "host/geometry/interfaces.h"

namespace orvo::point_parts {

// The symbology cells of an element (IMireloElementSymbologyImpl): S_FALSE
// when the list holds no cell of the key; a missing value reads 0xFFFFFFFF.
HRESULT RemoveSymbolCell(SymbolCell** head, ULONGLONG key);
HRESULT GetSymbolCell(const SymbolCell* head, ULONGLONG key, ULONG* value);
HRESULT SetSymbolCell(SymbolCell** head, ULONGLONG key, ULONG value);
// The key of a symbology context in an element's cells: the context's pointer value.
inline ULONGLONG CellKeyOf(IUnknown* context) { return reinterpret_cast<ULONGLONG>(context); }
// The cell index of the element in a context; false when it has none.
bool CellIn(const SymbolCell* head, IUnknown* context, ULONG* cell);

// The box of a shape standing at (x, y): its envelope; E_FAIL without one.
HRESULT ShapeBoundingBox(IGeometry* shape, double x, double y, double* xmin, double* ymin,
                         double* xmax, double* ymax);
// The box around (x, y) that the element's cell in the symbology `context`
// gives (the unit box around the point without one), taken in the cell's
// spatial reference and brought back into `own`. `cells` are the element's
// cells; `hasShape` tells whether the element has a geometry at all.
HRESULT CellBoundingBox(IMireloNetImpl* net, IUnknown* context, const SymbolCell* cells,
                        ISpatialReference* own, bool hasShape, double x, double y, double* xmin,
                        double* ymin, double* xmax, double* ymax);

// ---------------------------------------------------------------------------
// The node's and the drawing's point

// The class's geometry type; `fallback` without a class or an answer.
LONG ClassGeometryType(ISchematicElementClass* elementClass, LONG fallback);
// The shape of an element of `elementType` standing at (x, y) in its
// spatial reference, made by the helper library for `geometryType`.
HRESULT BuildPointShape(MireloElement& element, LONG geometryType, LONG elementType, double x,
                        double y, IGeometry** shape);
// The helper library's shape of `geometry` into `shape`, which keeps what it
// held when the library gives none (its failure answered, else E_FAIL).
HRESULT TransformShape(IGeometry* geometry, LONG geometryType, LONG elementType,
                       ComPtr<IGeometry>* shape);
// The coordinates of the shape's point (the centre of a container), the
// element's geometry projected into its spatial reference first. E_FAIL
// without a shape or a point.
HRESULT QueryPointCoords(MireloElement& element, const ComPtr<IGeometry>& shape, double* x,
                         double* y);
// The coordinates of `point` taken in the element's spatial reference; the
// point is projected back into its own afterwards.
void PositionInElement(MireloElement& element, IPoint* point, double* x, double* y);
// The point of the feature row's INITIALX and INITIALY, made as `kind`
// (BuildPointGeometry) makes its shapes; E_FAIL without a feature.
template <class Kind>
HRESULT InitialPointOf(Kind& kind, IMireloFeature* feature, IPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (!feature) return E_FAIL;
  ComPtr<IGeometry> shape;
  const HRESULT hr = kind.BuildPointGeometry(RowDouble(feature, columns::kInitialX),
                                             RowDouble(feature, columns::kInitialY), shape.Put());
  if (FAILED(hr)) return hr;
  return TransformGeometryToPoint(shape.Get(), VARIANT_FALSE, point);
}

// A position attribute ("InitialXPosition" when `isX`) applied: a layout
// counts as loaded when `layout`; a value that differs from the coordinate
// moves it and the initial point (made when there is none), announced when
// `notify`, else marked with change bit 0x80. No value keeps the position.
HRESULT ApplyPositionAttribute(MireloElement& element, bool notify, bool layout, bool isX,
                               ISchematicAttribute* attribute, IUnknown* context, double* x,
                               double* y, InitialPoint* initialPoint);
// One double into a column of the feature record (`held`, else the
// element's feature) and the record stored; S_OK without a record.
HRESULT StoreFeatureDouble(MireloElement& element, const ComPtr<IMireloFeature>& held,
                           LONG column, double value);
// Change bit 0x80, and the initial point (when there is one) into INITIALX
// and INITIALY of the feature record, which lets go of it.
HRESULT StoreInitialPosition(MireloElement& element, const ComPtr<IMireloFeature>& held,
                             InitialPoint* initialPoint);
// ROTATION (change bits 0x10000 or 0x1) and INITIALX/INITIALY (0x80, from
// `initialPoint(IPoint**)`, 0 without one) of the persistent row.
template <class InitialPoint>
void StorePointColumns(IFeature* row, ULONG changeBits, double rotation,
                       InitialPoint initialPoint) {
  if (changeBits & (changed::kRotation | changed::kNew)) {
    row->put_Value(columns::kRotation, DoubleValue(rotation));
  }
  if (changeBits & changed::kPosition) {
    ComPtr<IPoint> initial;
    double x = 0;
    double y = 0;
    if (SUCCEEDED(initialPoint(initial.Put())) && initial) initial->QueryCoords(&x, &y);
    row->put_Value(columns::kInitialX, DoubleValue(x));
    row->put_Value(columns::kInitialY, DoubleValue(y));
  }
}
// The shape, ROTATION and INITIALX/INITIALY (0 without an initial point) of
// a new feature record.
void FillPointColumns(IMireloFeatureImpl* record, IGeometry* shape, double rotation,
                      const InitialPoint& initialPoint);

}  // namespace orvo::point_parts
