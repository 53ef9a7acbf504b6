// The polygon: one ring of points, closed from its last point to its first.
#pragma once

#include "host/geometry/vertex_geometry.h"
#include "host/geometry/vertices.h"

namespace host::geometry {

// Holds the same vertex container as the polyline's content; what makes it a ring is the type code
// and the ring stream form.
struct RingContent {
  static constexpr LONG kType = kGeometryPolygon;

  Vertices vertices;

  // Only a ring without points is empty; one or two points, though they enclose nothing, are not.
  bool IsEmpty() const { return vertices.empty(); }
  Bounds GetBounds() const { return BoundsOf(vertices.points()); }
  template <class Transform>
  void Map(const Transform& transform) {
    vertices.Map(transform);
  }
  void Write(FormWriter& writer) const { vertices.WriteRing(writer); }
  // Must stay paired with WriteRing, since paths have a stream form of their own.
  bool Read(FormReader& reader) { return vertices.ReadRing(reader); }
  friend bool operator==(const RingContent&, const RingContent&) = default;
};

// Point editing comes from the base, so this class adds only the area calls and the transform
// forwards.
class Polygon final : public VertexGeometry<Polygon, RingContent, IPointCollection, IArea, IClone,
                                            ITransform2D, IPersistStream> {
 public:
  static constexpr const CLSID& kClassId = CLSID_Polygon;

  // IArea
  HRESULT get_Area(double* area) override;
  HRESULT get_Centroid(IPoint** centroid) override;

  // ITransform2D
  HRESULT Move(double dx, double dy) override { return MoveBy(dx, dy); }
  HRESULT Rotate(IPoint* origin, double angle) override { return RotateAbout(origin, angle); }
};

}  // namespace host::geometry
