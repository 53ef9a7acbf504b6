// The polygon: one ring of points, closed from its last point to its first.
#pragma once

#include "host/geometry/geometry_object.h"
#include "host/geometry/vertices.h"

namespace host::geometry {

struct RingContent {
  static constexpr LONG kType = kGeometryPolygon;

  Vertices vertices;

  bool IsEmpty() const { return vertices.empty(); }
  Bounds GetBounds() const { return BoundsOf(vertices.points()); }
  template <class Transform>
  void Map(const Transform& transform) {
    vertices.Map(transform);
  }
  void Write(FormWriter& writer) const { vertices.WriteRing(writer); }
  bool Read(FormReader& reader) { return vertices.ReadRing(reader); }
  friend bool operator==(const RingContent&, const RingContent&) = default;
};

class Polygon final : public GeometryObject<Polygon, RingContent, IGeometry, IPointCollection,
                                            IArea, IClone, ITransform2D, IPersistStream> {
 public:
  static constexpr const CLSID& kClassId = CLSID_Polygon;

  // IPointCollection
  HRESULT get_PointCount(LONG* count) override;
  HRESULT get_Point(LONG index, IPoint** point) override;
  HRESULT QueryPoint(LONG index, IPoint* point) override;
  HRESULT UpdatePoint(LONG index, IPoint* point) override;
  HRESULT AddPoint(IPoint* point, LONG before) override;
  HRESULT InsertPointCollection(LONG index, IPointCollection* points) override;
  HRESULT AddPointCollection(IPointCollection* points) override;
  HRESULT RemovePoints(LONG index, LONG count) override;
  HRESULT SetPoints(LONG count, const double* xy) override;

  // IArea
  HRESULT get_Area(double* area) override;
  HRESULT get_Centroid(IPoint** centroid) override;

  // ITransform2D
  HRESULT Move(double dx, double dy) override { return MoveBy(dx, dy); }
  HRESULT Rotate(IPoint* origin, double angle) override { return RotateAbout(origin, angle); }

 private:
  Vertices& vertices() { return content().vertices; }
  const Vertices& vertices() const { return content().vertices; }
};

}  // namespace host::geometry
