/*
 * Computes area and centroid from the current ring on each call, and gives the centroid as a new
 * point that carries the polygon's own reference.
 */
#include "host/geometry/polygon.h"

#include "host/geometry/point.h"

namespace host::geometry {

namespace {
const com::ClassRegistration<Polygon> registration(CLSID_Polygon);
}  // namespace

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
