// The points of a geometry as coordinate pairs, for tests that compare shapes.
#pragma once

#include <utility>
#include <vector>

#include "com/com_ptr.h"
#include "host/geometry/interfaces.h"

namespace orvo::testing {

using PointList = std::vector<std::pair<double, double>>;

// The points of a point collection, in order; empty for none.
inline PointList PointsOfGeometry(IUnknown* geometry) {
  PointList coords;
  ComPtr<IPointCollection> points;
  if (geometry) QueryInterfaceAs(geometry, &points);
  LONG count = 0;
  if (points) points->get_PointCount(&count);
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IPoint> point;
    double x = 0, y = 0;
    if (SUCCEEDED(points->get_Point(i, point.Put())) && point) point->QueryCoords(&x, &y);
    coords.emplace_back(x, y);
  }
  return coords;
}

}  // namespace orvo::testing
