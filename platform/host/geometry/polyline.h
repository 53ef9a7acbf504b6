// The polyline: one path of points, measured along its length.
#pragma once

#include "host/geometry/vertex_geometry.h"
#include "host/geometry/vertices.h"

namespace host::geometry {

// The content of one open path. It differs from the polygon's content in its type code and in
// using the path stream form.
struct PathContent {
  static constexpr LONG kType = kGeometryPolyline;

  Vertices vertices;

  bool IsEmpty() const { return vertices.empty(); }
  Bounds GetBounds() const { return BoundsOf(vertices.points()); }
  template <class Transform>
  void Map(const Transform& transform) {
    vertices.Map(transform);
  }
  void Write(FormWriter& writer) const { vertices.WritePath(writer); }
  bool Read(FormReader& reader) { return vertices.ReadPath(reader); }
  // Compares member by member, so two paths are equal exactly when their Vertices are.
  friend bool operator==(const PathContent&, const PathContent&) = default;
};

// Point editing comes from the base; the curve and measure calls are added here. With several
// interfaces side by side, a new object must be cast to the one asked for, as GetSubcurve does
// with ICurve.
class Polyline final
    : public VertexGeometry<Polyline, PathContent, IPointCollection, ICurve, IMeasureAware,
                            IMeasureSegmentation, IClone, ITransform2D, IPersistStream> {
 public:
  static constexpr const CLSID& kClassId = CLSID_Polyline;

  // ICurve
  HRESULT get_Length(double* length) override;
  // Gives a new point on each call. Moving that point leaves the path alone until it is passed to
  // put_FromPoint.
  HRESULT get_FromPoint(IPoint** point) override;
  HRESULT put_FromPoint(IPoint* point) override;
  HRESULT get_ToPoint(IPoint** point) override;
  HRESULT put_ToPoint(IPoint* point) override;
  // The bounds are distances along the path, or shares of its length when asRatio is VARIANT_TRUE.
  // Only shares are limited to a range before use.
  HRESULT GetSubcurve(double from, double to, VARIANT_BOOL asRatio, ICurve** piece) override;
  HRESULT ReverseOrientation() override;

  // IMeasureAware
  HRESULT get_MeasureAware(VARIANT_BOOL* aware) override;
  HRESULT put_MeasureAware(VARIANT_BOOL aware) override;

  // IMeasureSegmentation
  HRESULT GetPointsAtMeasure(double measure, double lateralOffset,
                             IPointCollection** points) override;
  // Gives E_FAIL when the vertices report that they could not set the measures.
  HRESULT SetMeasuresAsDistance(VARIANT_BOOL asRatio) override;

  // Reserved slots of the two measure interfaces.
  ORVO_RESERVED_SLOT_IMPL(1)
  ORVO_RESERVED_SLOT_IMPL(2)
  ORVO_RESERVED_SLOT_IMPL(3)
  ORVO_RESERVED_SLOT_IMPL(4)
  ORVO_RESERVED_SLOT_IMPL(5)
  ORVO_RESERVED_SLOT_IMPL(6)
  ORVO_RESERVED_SLOT_IMPL(7)
  ORVO_RESERVED_SLOT_IMPL(8)
  ORVO_RESERVED_SLOT_IMPL(9)
  ORVO_RESERVED_SLOT_IMPL(10)
  ORVO_RESERVED_SLOT_IMPL(11)
  ORVO_RESERVED_SLOT_IMPL(12)
  ORVO_RESERVED_SLOT_IMPL(13)
  ORVO_RESERVED_SLOT_IMPL(14)

  // ITransform2D
  HRESULT Move(double dx, double dy) override { return MoveBy(dx, dy); }
  HRESULT Rotate(IPoint* origin, double angle) override { return RotateAbout(origin, angle); }

 private:
  // The flag picks the to-point when true and the from-point when false. Unlike PutEnd, this
  // succeeds on an empty path.
  HRESULT GetEnd(bool last, IPoint** point);
  HRESULT PutEnd(bool last, IPoint* point);
};

}  // namespace host::geometry
