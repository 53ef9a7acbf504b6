/*
 * Answers the calls on a drawing's feature without keeping any geometry of its own. Reads of the
 * point go through Forward, while put_Point and MoveTo go through Edit. The global ID, the column
 * writes, the bounding box and the extent come from helpers shared with the other point kinds,
 * which are told here which column and which geometry interface to use.
 */
#include "features/mirelo_feature_drawing.h"

namespace orvo {

HRESULT MireloFeatureDrawing::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloFeatureDrawing, IMireloFeatureRotation, IMireloFeatureDrawingGeometry>(
          this, riid, out)) {
    return S_OK;
  }
  return MireloFeature::InternalQueryInterface(riid, out);
}

HRESULT MireloFeatureDrawing::put_Value(LONG index, VARIANT value) {
  // Columns below kFirstKindColumn end up in the base's put_Value, column 17 sets the rotation,
  // and column 18, the global ID, is refused with E_FAIL.
  return PutPointKindValue(index, value, kFirstKindColumn, kGlobalIdColumn);
}

HRESULT MireloFeatureDrawing::get_GlobalIDFieldIndex(LONG* index) {
  return GlobalIdFieldIndex(kGlobalIdColumn, index);
}

HRESULT MireloFeatureDrawing::get_GlobalID(BSTR* id) {
  return GlobalIdOfColumn(kGlobalIdColumn, id);
}

HRESULT MireloFeatureDrawing::QueryBoundingBox(IUnknown* display, double* xmin, double* ymin,
                                               double* xmax, double* ymax) {
  return PointBoundingBox<IMireloFeatureDrawingGeometry>(display, xmin, ymin, xmax, ymax);
}

HRESULT MireloFeatureDrawing::get_Extent(IUnknown* display, IEnvelope** extent) {
  return PointExtent<IMireloFeatureDrawingGeometry>(display, extent);
}

HRESULT MireloFeatureDrawing::get_Point(IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  return Forward(&IMireloFeatureDrawingGeometry::get_Point, point);
}

HRESULT MireloFeatureDrawing::put_Point(IPoint* point) {
  return Edit(&IMireloFeatureDrawingGeometry::put_Point, point);
}

HRESULT MireloFeatureDrawing::get_InitialPoint(IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  return Forward(&IMireloFeatureDrawingGeometry::get_InitialPoint, point);
}

HRESULT MireloFeatureDrawing::MoveTo(double x, double y) {
  return Edit(&IMireloFeatureDrawingGeometry::MoveTo, x, y);
}

HRESULT MireloFeatureDrawing::QueryCoords(double* x, double* y) {
  // The test stops at the first null pointer, so a null x leaves y untouched.
  if (!ClearOutput(x) || !ClearOutput(y)) return E_POINTER;
  return Forward(&IMireloFeatureDrawingGeometry::QueryCoords, x, y);
}

}  // namespace orvo
