// The point.
#pragma once

#include "host/geometry/geometry_object.h"

namespace host::geometry {

struct PointContent {
  static constexpr LONG kType = kGeometryPoint;

  XY xy;

  bool IsEmpty() const;
  // Passes the single XY as a span of length one, so a point shares its bounds code with the
  // geometries of many points.
  Bounds GetBounds() const { return BoundsOf({&xy, 1}); }
  // Any callable that takes an XY and gives one back will do; the result replaces the old
  // coordinates.
  template <class Transform>
  void Map(const Transform& transform) {
    xy = transform(xy);
  }
  void Write(FormWriter& writer) const;
  bool Read(FormReader& reader);
  friend bool operator==(const PointContent& a, const PointContent& b) {
    return SamePoint(a.xy, b.xy);
  }
};

// The content struct supplies what differs between geometries, so only the IPoint calls and two
// transform forwards are written here.
class Point final
    : public GeometryObject<Point, PointContent, IPoint, IClone, ITransform2D, IPersistStream> {
 public:
  static constexpr const CLSID& kClassId = CLSID_Point;

  // IPoint
  HRESULT get_X(double* x) override;
  HRESULT put_X(double x) override;
  HRESULT get_Y(double* y) override;
  HRESULT put_Y(double y) override;
  HRESULT PutCoords(double x, double y) override;
  HRESULT QueryCoords(double* x, double* y) override;

  // ITransform2D
  HRESULT Move(double dx, double dy) override { return MoveBy(dx, dy); }
  HRESULT Rotate(IPoint* origin, double angle) override { return RotateAbout(origin, angle); }
};

// A new point at `xy` with `reference`.
HRESULT MakePoint(XY xy, ISpatialReference* reference, IPoint** point);

}  // namespace host::geometry
