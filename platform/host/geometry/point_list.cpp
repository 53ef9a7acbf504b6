/*
 * A free-standing collection that forwards each interface call to the shared point_collection
 * operations on its own vertices. MakePointList fills the private members directly, as a friend.
 * The stored reference matters only to get_Point, which builds a new point with it; QueryPoint
 * just sets the coordinates of the caller's point.
 */
#include "host/geometry/point_list.h"

#include "host/geometry/point_collection.h"

namespace host::geometry {

HRESULT PointList::get_PointCount(LONG* count) {
  return point_collection::Count(vertices_, count);
}

HRESULT PointList::get_Point(LONG index, IPoint** point) {
  return point_collection::GetPoint(vertices_, reference_.Get(), index, point);
}

HRESULT PointList::QueryPoint(LONG index, IPoint* point) {
  return point_collection::QueryPoint(vertices_, index, point);
}

HRESULT PointList::UpdatePoint(LONG index, IPoint* point) {
  return point_collection::UpdatePoint(vertices_, index, point);
}

HRESULT PointList::AddPoint(IPoint* point, LONG before) {
  return point_collection::AddPoint(vertices_, point, before);
}

HRESULT PointList::InsertPointCollection(LONG index, IPointCollection* points) {
  return point_collection::InsertCollection(vertices_, index, points);
}

HRESULT PointList::AddPointCollection(IPointCollection* points) {
  return point_collection::AddCollection(vertices_, points);
}

HRESULT PointList::RemovePoints(LONG index, LONG count) {
  return point_collection::RemovePoints(vertices_, index, count);
}

HRESULT PointList::SetPoints(LONG count, const double* xy) {
  return point_collection::SetPoints(vertices_, count, xy);
}

HRESULT MakePointList(std::vector<XY> points, ISpatialReference* reference,
                      IPointCollection** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  ComPtr<PointList> created;
  const HRESULT hr = com::MakeObject(&created);
  if (FAILED(hr)) return hr;
  // The smart pointer owns the list until Detach. If filling it throws, the object is released and
  // the caller's pointer stays null.
  created->vertices_.Assign(points);
  created->reference_.Assign(reference);
  *list = created.Detach();
  return S_OK;
}

}  // namespace host::geometry
