/*
 * Carries out point collection calls on vertices that the caller owns, so that several classes can
 * share one implementation. Points cross the interface as IPoint objects but are stored as plain
 * XY values, so changing a point later does not change the collection. Arguments are checked
 * before any change, and the changes themselves run inside Guarded. AddCollection is
 * InsertCollection at the end, and both read their whole source through ReadAll first.
 */
#include "host/geometry/point_collection.h"

#include "com/com_ptr.h"
#include "host/geometry/guard.h"
#include "host/geometry/point.h"

namespace host::geometry::point_collection {

namespace {

bool IsPointIndex(const Vertices& vertices, LONG index) {
  return index >= 0 && static_cast<size_t>(index) < vertices.size();
}

// Allows one position more than IsPointIndex: with 3 points, 0 to 2 can be read, while 3 is also
// valid here and appends.
bool IsInsertIndex(const Vertices& vertices, LONG index) {
  return index >= 0 && static_cast<size_t>(index) <= vertices.size();
}

// Every point of `points`, read before anything changes, so a collection may be
// inserted into itself.
HRESULT ReadAll(IPointCollection* points, std::vector<XY>* read) {
  if (!points) return E_POINTER;
  LONG count = 0;
  HRESULT hr = points->get_PointCount(&count);
  if (FAILED(hr)) return hr;
  ComPtr<IPoint> probe;
  // One scratch point serves every QueryPoint call below, so reading a thousand points creates one
  // object. If it cannot be made, the loop does not start and the failure is returned.
  hr = MakePoint({}, nullptr, probe.Put());
  // A count of zero or less reserves nothing, and the loop then ends at once with an empty list.
  read->reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
    XY xy;
    hr = points->QueryPoint(i, probe.Get());
    if (SUCCEEDED(hr)) hr = ReadCoords(probe.Get(), &xy);
    if (SUCCEEDED(hr)) read->push_back(xy);
  }
  return hr;
}

}  // namespace

HRESULT Count(const Vertices& vertices, LONG* count) {
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(vertices.size());
  return S_OK;
}

HRESULT GetPoint(const Vertices& vertices, ISpatialReference* reference, LONG index,
                 IPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (!IsPointIndex(vertices, index)) return E_INVALIDARG;
  return MakePoint(vertices.points()[static_cast<size_t>(index)], reference, point);
}

HRESULT QueryPoint(const Vertices& vertices, LONG index, IPoint* point) {
  if (!point) return E_POINTER;
  if (!IsPointIndex(vertices, index)) return E_INVALIDARG;
  const XY xy = vertices.points()[static_cast<size_t>(index)];
  return point->PutCoords(xy.x, xy.y);
}

HRESULT UpdatePoint(Vertices& vertices, LONG index, IPoint* point) {
  XY xy;
  const HRESULT hr = ReadCoords(point, &xy);
  if (FAILED(hr)) return hr;
  if (!IsPointIndex(vertices, index)) return E_INVALIDARG;
  return Guarded([&] {
    vertices.Update(static_cast<size_t>(index), xy);
    return S_OK;
  });
}

HRESULT AddPoint(Vertices& vertices, IPoint* point, LONG before) {
  XY xy;
  const HRESULT hr = ReadCoords(point, &xy);
  if (FAILED(hr)) return hr;
  // The end marker becomes a real index before the range check, so both ways of appending follow
  // the same path from here.
  if (before == kPointCollectionEnd) before = static_cast<LONG>(vertices.size());
  if (!IsInsertIndex(vertices, before)) return E_INVALIDARG;
  return Guarded([&] {
    vertices.Insert(static_cast<size_t>(before), {&xy, 1});
    return S_OK;
  });
}

HRESULT InsertCollection(Vertices& vertices, LONG index, IPointCollection* points) {
  if (!points) return E_POINTER;
  if (!IsInsertIndex(vertices, index)) return E_INVALIDARG;
  return Guarded([&] {
    std::vector<XY> read;
    const HRESULT hr = ReadAll(points, &read);
    // Runs only after the whole source was read, so a failure at its last point still leaves these
    // vertices as they were.
    if (SUCCEEDED(hr)) vertices.Insert(static_cast<size_t>(index), read);
    return hr;
  });
}

HRESULT AddCollection(Vertices& vertices, IPointCollection* points) {
  return InsertCollection(vertices, static_cast<LONG>(vertices.size()), points);
}

HRESULT RemovePoints(Vertices& vertices, LONG index, LONG count) {
  // The sum is taken in 64 bits, since index 1 with count 2147483647 would overflow a LONG. An
  // index equal to the size passes with count 0 and removes nothing.
  if (index < 0 || count < 0 || int64_t{index} + count > static_cast<int64_t>(vertices.size())) {
    return E_INVALIDARG;
  }
  return Guarded([&] {
    vertices.Remove(static_cast<size_t>(index), static_cast<size_t>(count));
    return S_OK;
  });
}

HRESULT SetPoints(Vertices& vertices, LONG count, const double* xy) {
  if (count < 0) return E_INVALIDARG;
  // A null array is accepted for count 0, which clears the vertices.
  if (count > 0 && !xy) return E_POINTER;
  return Guarded([&] {
    const std::span<XY> points = vertices.Reset(static_cast<size_t>(count));
    // The array holds x and y in turn, so count 2 reads xy[0] to xy[3].
    for (size_t i = 0; i < points.size(); ++i)
      points[i] = {xy[2 * i], xy[2 * i + 1]};
    return S_OK;
  });
}

}  // namespace host::geometry::point_collection
