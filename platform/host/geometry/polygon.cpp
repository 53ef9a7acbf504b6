#include "host/geometry/polygon.h"

#include "host/geometry/point.h"
#include "host/geometry/point_collection.h"

namespace host::geometry {

namespace {
const com::ClassRegistration<Polygon> registration(CLSID_Polygon);
}  // namespace

HRESULT Polygon::get_PointCount(LONG* count) {
  return point_collection::Count(vertices(), count);
}

HRESULT Polygon::get_Point(LONG index, IPoint** point) {
  return point_collection::GetPoint(vertices(), reference(), index, point);
}

HRESULT Polygon::QueryPoint(LONG index, IPoint* point) {
  return point_collection::QueryPoint(vertices(), index, point);
}

HRESULT Polygon::UpdatePoint(LONG index, IPoint* point) {
  return point_collection::UpdatePoint(vertices(), index, point);
}

HRESULT Polygon::AddPoint(IPoint* point, LONG before) {
  return point_collection::AddPoint(vertices(), point, before);
}

HRESULT Polygon::InsertPointCollection(LONG index, IPointCollection* points) {
  return point_collection::InsertCollection(vertices(), index, points);
}

HRESULT Polygon::AddPointCollection(IPointCollection* points) {
  return point_collection::AddCollection(vertices(), points);
}

HRESULT Polygon::RemovePoints(LONG index, LONG count) {
  return point_collection::RemovePoints(vertices(), index, count);
}

HRESULT Polygon::SetPoints(LONG count, const double* xy) {
  return point_collection::SetPoints(vertices(), count, xy);
}

HRESULT Polygon::get_Area(double* area) {
  if (!area) return E_POINTER;
  *area = RingArea(vertices().points());
  return S_OK;
}

HRESULT Polygon::get_Centroid(IPoint** centroid) {
  if (!centroid) return E_POINTER;
  return MakePoint(RingCentroid(vertices().points()), reference(), centroid);
}

}  // namespace host::geometry
