// The operations of IPointCollection over a class's vertices. Each class that
// answers the interface passes its calls on to these.
#pragma once

#include "host/geometry/interfaces.h"
#include "host/geometry/vertices.h"

namespace host::geometry::point_collection {

HRESULT Count(const Vertices& vertices, LONG* count);
// The new point carries `reference`.
HRESULT GetPoint(const Vertices& vertices, ISpatialReference* reference, LONG index,
                 IPoint** point);
HRESULT QueryPoint(const Vertices& vertices, LONG index, IPoint* point);
HRESULT UpdatePoint(Vertices& vertices, LONG index, IPoint* point);
HRESULT AddPoint(Vertices& vertices, IPoint* point, LONG before);
HRESULT InsertCollection(Vertices& vertices, LONG index, IPointCollection* points);
HRESULT AddCollection(Vertices& vertices, IPointCollection* points);
HRESULT RemovePoints(Vertices& vertices, LONG index, LONG count);
HRESULT SetPoints(Vertices& vertices, LONG count, const double* xy);

}  // namespace host::geometry::point_collection
