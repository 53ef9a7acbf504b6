/*
 * Answers questions about a path's length, ends, pieces and measures from its current vertices,
 * without caching. The four end accessors all go through GetEnd and PutEnd, which differ only in
 * the flag that picks the end. Points, pieces and lists given out are new objects with this
 * polyline's reference, so changing them does not change the path.
 */
#include "host/geometry/polyline.h"

#include <algorithm>

#include "host/geometry/point.h"
#include "host/geometry/point_list.h"

namespace host::geometry {

namespace {

const com::ClassRegistration<Polyline> registration(CLSID_Polyline);

// Limits a ratio to 0 to 1: 1.4 becomes 1 and -0.2 becomes 0. NaN fails the comparison and also
// becomes 0.
double RatioInRange(double ratio) {
  return ratio > 0 ? std::min(ratio, 1.0) : 0;
}

}  // namespace

HRESULT Polyline::get_Length(double* length) {
  if (!length) return E_POINTER;
  *length = PathLength(vertices().points());
  return S_OK;
}

HRESULT Polyline::get_FromPoint(IPoint** point) {
  return GetEnd(false, point);
}

HRESULT Polyline::put_FromPoint(IPoint* point) {
  return PutEnd(false, point);
}

HRESULT Polyline::get_ToPoint(IPoint** point) {
  return GetEnd(true, point);
}

HRESULT Polyline::put_ToPoint(IPoint* point) {
  return PutEnd(true, point);
}

HRESULT Polyline::GetSubcurve(double from, double to, VARIANT_BOOL asRatio, ICurve** piece) {
  if (!piece) return E_POINTER;
  *piece = nullptr;
  return Guarded([&] {
    const auto path = vertices().points();
    // Ratios become distances here: on a path of length 200, 0.25 and 0.75 become 50 and 150.
    // Without the flag, both values go to SubPath as given.
    if (asRatio == VARIANT_TRUE) {
      const double length = PathLength(path);
      from = RatioInRange(from) * length;
      to = RatioInRange(to) * length;
    }
    ComPtr<Polyline> created;
    const HRESULT hr = com::MakeObject(&created);
    if (FAILED(hr)) return hr;
    std::vector<XY> points;
    SubPath(path, from, to, &points);
    created->vertices().Assign(points);
    created->putref_SpatialReference(reference());
    *piece = static_cast<ICurve*>(created.Detach());
    return S_OK;
  });
}

HRESULT Polyline::ReverseOrientation() {
  return Guarded([&] {
    vertices().Reverse();
    return S_OK;
  });
}

HRESULT Polyline::get_MeasureAware(VARIANT_BOOL* aware) {
  if (!aware) return E_POINTER;
  *aware = vertices().measure_aware() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT Polyline::put_MeasureAware(VARIANT_BOOL aware) {
  return Guarded([&] {
    // Only VARIANT_TRUE itself switches awareness on; another nonzero value switches it off.
    vertices().SetMeasureAware(aware == VARIANT_TRUE);
    return S_OK;
  });
}

HRESULT Polyline::GetPointsAtMeasure(double measure, double lateralOffset,
                                     IPointCollection** points) {
  if (!points) return E_POINTER;
  *points = nullptr;
  // Checked after the output is cleared, so a path without measures gives both a null list and
  // E_FAIL.
  if (!vertices().measure_aware()) return E_FAIL;
  return Guarded([&] {
    return MakePointList(vertices().PointsAtMeasure(measure, lateralOffset), reference(), points);
  });
}

HRESULT Polyline::SetMeasuresAsDistance(VARIANT_BOOL asRatio) {
  return vertices().SetMeasuresAsDistance(asRatio == VARIANT_TRUE) ? S_OK : E_FAIL;
}

HRESULT Polyline::GetEnd(bool last, IPoint** point) {
  if (!point) return E_POINTER;
  const auto path = vertices().points();
  // An empty path still succeeds and gives a point made from a value-initialized XY.
  if (path.empty()) return MakePoint({}, reference(), point);
  return MakePoint(last ? path.back() : path.front(), reference(), point);
}

HRESULT Polyline::PutEnd(bool last, IPoint* point) {
  XY xy;
  const HRESULT hr = ReadCoords(point, &xy);
  if (FAILED(hr)) return hr;
  // There is no end to replace, and size() - 1 below would wrap around.
  if (vertices().empty()) return E_FAIL;
  return Guarded([&] {
    vertices().Update(last ? vertices().size() - 1 : 0, xy);
    return S_OK;
  });
}

}  // namespace host::geometry
