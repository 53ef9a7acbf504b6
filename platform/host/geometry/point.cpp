/*
 * Implements a geometry of one coordinate pair whose emptiness lies in the coordinates themselves,
 * as NaN, with no separate flag. The interface methods work straight on the content that the base
 * class holds, and the stream form is X followed by Y. MakePoint creates the object, fills it
 * through those same methods and hands it over as an IPoint.
 */
#include "host/geometry/point.h"

#include <cmath>

namespace host::geometry {

namespace {
const com::ClassRegistration<Point> registration(CLSID_Point);
}  // namespace

bool PointContent::IsEmpty() const {
  // One NaN is enough: (5, NaN) counts as empty.
  return std::isnan(xy.x) || std::isnan(xy.y);
}

void PointContent::Write(FormWriter& writer) const {
  writer.WriteDouble(xy.x);
  writer.WriteDouble(xy.y);
}

bool PointContent::Read(FormReader& reader) {
  return reader.ReadDouble(&xy.x) && reader.ReadDouble(&xy.y);
}

HRESULT Point::get_X(double* x) {
  if (!x) return E_POINTER;
  *x = content().xy.x;
  return S_OK;
}

HRESULT Point::put_X(double x) {
  content().xy.x = x;
  return S_OK;
}

HRESULT Point::get_Y(double* y) {
  if (!y) return E_POINTER;
  *y = content().xy.y;
  return S_OK;
}

HRESULT Point::put_Y(double y) {
  content().xy.y = y;
  return S_OK;
}

HRESULT Point::PutCoords(double x, double y) {
  content().xy = {x, y};
  return S_OK;
}

HRESULT Point::QueryCoords(double* x, double* y) {
  // Both pointers are checked before either is written, so a refused call leaves both outputs
  // untouched.
  if (!x || !y) return E_POINTER;
  *x = content().xy.x;
  *y = content().xy.y;
  return S_OK;
}

HRESULT MakePoint(XY xy, ISpatialReference* reference, IPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  ComPtr<Point> created;
  const HRESULT hr = com::MakeObject(&created);
  if (FAILED(hr)) return hr;
  // PutCoords returns S_OK in every case, so there is no result to test.
  created->PutCoords(xy.x, xy.y);
  created->putref_SpatialReference(reference);
  *point = static_cast<IPoint*>(created.Detach());
  return S_OK;
}

}  // namespace host::geometry
