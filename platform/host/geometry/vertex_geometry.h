// What the geometries made of one list of vertices share: IPointCollection over
// the vertices of their content (`Content::vertices`).
//
//   class Polygon final : public VertexGeometry<Polygon, RingContent, IPointCollection,
//                                               ...> {...};
#pragma once

#include "host/geometry/geometry_object.h"
#include "host/geometry/point_collection.h"
#include "host/geometry/vertices.h"

namespace host::geometry {

// Adds no checks of its own: each IPointCollection method passes the content's vertices to a
// point_collection function and returns its HRESULT. The functions receive the Vertices object,
// not a bare span of points, so edits can go through the members that keep measures in step with
// the points.
template <class Derived, class Content, class... Interfaces>
class VertexGeometry : public GeometryObject<Derived, Content, Interfaces...> {
 public:
  // IPointCollection
  HRESULT get_PointCount(LONG* count) override {
    return point_collection::Count(vertices(), count);
  }
  HRESULT get_Point(LONG index, IPoint** point) override {
    // The one operation here that also passes the geometry's spatial reference along; QueryPoint,
    // which works on the caller's own point, does not.
    return point_collection::GetPoint(vertices(), this->reference(), index, point);
  }
  HRESULT QueryPoint(LONG index, IPoint* point) override {
    return point_collection::QueryPoint(vertices(), index, point);
  }
  HRESULT UpdatePoint(LONG index, IPoint* point) override {
    return point_collection::UpdatePoint(vertices(), index, point);
  }
  HRESULT AddPoint(IPoint* point, LONG before) override {
    return point_collection::AddPoint(vertices(), point, before);
  }
  HRESULT InsertPointCollection(LONG index, IPointCollection* points) override {
    return point_collection::InsertCollection(vertices(), index, points);
  }
  HRESULT AddPointCollection(IPointCollection* points) override {
    return point_collection::AddCollection(vertices(), points);
  }
  HRESULT RemovePoints(LONG index, LONG count) override {
    return point_collection::RemovePoints(vertices(), index, count);
  }
  HRESULT SetPoints(LONG count, const double* xy) override {
    return point_collection::SetPoints(vertices(), count, xy);
  }

 protected:
  VertexGeometry() = default;

  // content() belongs to a base class that depends on the template arguments, so it is found only
  // through this->.
  Vertices& vertices() { return this->content().vertices; }
  const Vertices& vertices() const { return this->content().vertices; }
};

}  // namespace host::geometry
