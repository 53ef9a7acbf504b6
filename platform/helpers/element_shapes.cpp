/*
 * Derives element shapes and centre points from geometries of whatever implementation. KindOf
 * classifies a geometry by the interfaces it answers; ShapeFor then copies it if the type already
 * fits, or turns to PointShape or PolygonShape, which build a new shape from the centre or, for a
 * box becoming a polygon, from its corners. GetValidGeometry goes through TransformGeometry, while
 * TransformGeometryToPoint uses the centre directly. Empty geometries are sorted out before
 * CentreOf is called, because they have no centre.
 */
#include "helpers/element_shapes.h"

#include <numeric>

#include "com/com_ptr.h"
#include "com/format.h"
#include "com/guarded.h"
#include "framework/create_instance.h"
#include "helpers/report.h"
#include "helpers/schema.h"
#include "interfaces/element_types.h"

using com::Guarded;

namespace {

struct Coords {
  double x = 0;
  double y = 0;
};

// What a geometry is, told by the interfaces it answers, so that geometries of
// other implementations are read alike.
enum class Kind { kPoint, kPolyline, kPolygon, kEnvelope, kOther };

// The order of the questions decides for an object that answers several interfaces: one with both
// IArea and ICurve is a polygon, because the area is asked for first.
Kind KindOf(IGeometry* geometry) {
  ComPtr<IUnknown> probe;
  auto answers = [&](REFIID riid) {
    return SUCCEEDED(geometry->QueryInterface(riid, probe.PutVoid()));
  };
  if (answers(IPoint::iid)) return Kind::kPoint;
  if (answers(IArea::iid)) return Kind::kPolygon;
  if (answers(ICurve::iid)) return Kind::kPolyline;
  if (answers(IEnvelope::iid)) return Kind::kEnvelope;
  return Kind::kOther;
}

// Envelopes and other kinds match no type here, so ShapeFor copies them only for orvoGeometryNull.
bool IsOfType(Kind kind, LONG geometryType) {
  return (kind == Kind::kPoint && geometryType == orvoGeometryPoint) ||
         (kind == Kind::kPolyline && geometryType == orvoGeometryPolyline) ||
         (kind == Kind::kPolygon && geometryType == orvoGeometryPolygon);
}

// A geometry that cannot tell counts as not empty; the caller then goes on to compute its centre,
// and a failure there is reported.
bool IsEmpty(IGeometry* geometry) {
  VARIANT_BOOL empty = VARIANT_FALSE;
  return SUCCEEDED(geometry->get_IsEmpty(&empty)) && empty == VARIANT_TRUE;
}

// A failed read gives a null reference, which the new geometry then receives as it is.
ComPtr<ISpatialReference> ReferenceOf(IGeometry* geometry) {
  ComPtr<ISpatialReference> reference;
  geometry->get_SpatialReference(reference.Put());
  return reference;
}

// A new geometry of the host's class, holding `reference`.
template <class I>
HRESULT NewGeometry(REFCLSID clsid, ISpatialReference* reference, ComPtr<I>* made) {
  HRESULT hr = QvCreateInstance(clsid, made, CLSCTX_INPROC_SERVER);
  ComPtr<IGeometry> geometry = made->template As<IGeometry>();
  // Only an object that was created but lacks IGeometry gets this code; an earlier creation
  // failure is kept.
  if (SUCCEEDED(hr) && !geometry) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = geometry->putref_SpatialReference(reference);
  // Releases an object whose reference could not be set, so that a failure leaves the caller
  // nothing half made.
  if (FAILED(hr)) made->Reset();
  return hr;
}

HRESULT NewPoint(Coords at, ISpatialReference* reference, ComPtr<IPoint>* point) {
  HRESULT hr = NewGeometry(CLSID_Point, reference, point);
  if (SUCCEEDED(hr)) hr = (*point)->PutCoords(at.x, at.y);
  return hr;
}

// The polygon of the box's four corners, counter-clockwise from the lower left.
HRESULT NewBoxPolygon(double xmin, double ymin, double xmax, double ymax,
                      ISpatialReference* reference, ComPtr<IGeometry>* polygon) {
  ComPtr<IPointCollection> ring;
  HRESULT hr = NewGeometry(CLSID_Polygon, reference, &ring);
  // Four points as x, y pairs: a box from (0, 0) to (2, 1) gives (0, 0), (2, 0), (2, 1), (0, 1).
  const double corners[] = {xmin, ymin, xmax, ymin, xmax, ymax, xmin, ymax};
  if (SUCCEEDED(hr)) hr = ring->SetPoints(4, corners);
  if (SUCCEEDED(hr)) hr = ring.As(polygon);
  return hr;
}

HRESULT MiddleOfBox(IEnvelope* box, Coords* middle) {
  if (!box) return E_FAIL;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  const HRESULT hr = box->QueryCoords(&xmin, &ymin, &xmax, &ymax);
  // std::midpoint does not overflow where adding two very large coordinates would. For 1 and 4 it
  // gives 2.5.
  if (SUCCEEDED(hr)) *middle = {std::midpoint(xmin, xmax), std::midpoint(ymin, ymax)};
  return hr;
}

HRESULT CoordsOf(IPoint* point, Coords* coords) {
  // Covers a getter that reports success but hands back no point.
  if (!point) return E_FAIL;
  return point->QueryCoords(&coords->x, &coords->y);
}

// The centre of a geometry that is not empty (see the header).
HRESULT CentreOf(IGeometry* geometry, Kind kind, Coords* centre) {
  const ComPtr<IGeometry> held(geometry);
  ComPtr<IPoint> point;
  HRESULT hr = S_OK;
  // `kind` must be what KindOf told of this same geometry, since the area and curve interfaces are
  // used below without a null check.
  switch (kind) {
    case Kind::kPoint:
      return CoordsOf(held.As<IPoint>().Get(), centre);
    case Kind::kPolygon:
      hr = held.As<IArea>()->get_Centroid(point.Put());
      return FAILED(hr) ? hr : CoordsOf(point.Get(), centre);
    case Kind::kPolyline: {
      // The piece from half the length to half the length starts at the middle.
      ComPtr<ICurve> middle;
      hr = held.As<ICurve>()->GetSubcurve(0.5, 0.5, VARIANT_TRUE, middle.Put());
      if (SUCCEEDED(hr)) hr = middle ? middle->get_FromPoint(point.Put()) : E_FAIL;
      return FAILED(hr) ? hr : CoordsOf(point.Get(), centre);
    }
    case Kind::kEnvelope:
      return MiddleOfBox(held.As<IEnvelope>().Get(), centre);
    case Kind::kOther:
      break;
  }
  // Only kOther gets past the switch, to be measured by its bounding box.
  ComPtr<IEnvelope> bounds;
  hr = geometry->get_Envelope(bounds.Put());
  return FAILED(hr) ? hr : MiddleOfBox(bounds.Get(), centre);
}

HRESULT CopyOf(IGeometry* geometry, ComPtr<IGeometry>* copy) {
  return CloneObject(geometry, IGeometry::iid, copy->PutVoid());
}

// A new point at the centre of a geometry that is not empty.
HRESULT NewCentrePoint(IGeometry* geometry, Kind kind, ComPtr<IPoint>* point) {
  Coords centre;
  HRESULT hr = CentreOf(geometry, kind, &centre);
  if (SUCCEEDED(hr)) hr = NewPoint(centre, ReferenceOf(geometry).Get(), point);
  return hr;
}

HRESULT PointShape(IGeometry* geometry, Kind kind, ComPtr<IGeometry>* shape) {
  if (IsEmpty(geometry)) return NewGeometry(CLSID_Point, ReferenceOf(geometry).Get(), shape);
  ComPtr<IPoint> point;
  HRESULT hr = NewCentrePoint(geometry, kind, &point);
  if (SUCCEEDED(hr)) hr = point.As(shape);
  return hr;
}

HRESULT PolygonShape(IGeometry* geometry, Kind kind, ComPtr<IGeometry>* shape) {
  const ComPtr<ISpatialReference> reference = ReferenceOf(geometry);
  if (IsEmpty(geometry)) return NewGeometry(CLSID_Polygon, reference.Get(), shape);
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  HRESULT hr = S_OK;
  if (kind == Kind::kEnvelope) {
    // A box keeps its own extent, so its size carries over to the polygon instead of shrinking to
    // a container.
    hr = ComPtr<IGeometry>(geometry).As<IEnvelope>()->QueryCoords(&xmin, &ymin, &xmax, &ymax);
  } else {
    // The container of the geometry's centre.
    Coords centre;
    hr = CentreOf(geometry, kind, &centre);
    // With a side of 1.0 the half is 0.5, so a centre of (10, 20) gives a square from (9.5, 19.5)
    // to (10.5, 20.5). After a failed CentreOf these corners mean nothing, and the return below
    // discards them.
    constexpr double kHalf = kContainerSide / 2;
    xmin = centre.x - kHalf;
    ymin = centre.y - kHalf;
    xmax = centre.x + kHalf;
    ymax = centre.y + kHalf;
  }
  return FAILED(hr) ? hr : NewBoxPolygon(xmin, ymin, xmax, ymax, reference.Get(), shape);
}

HRESULT ShapeFor(IGeometry* geometry, LONG geometryType, ComPtr<IGeometry>* shape) {
  const Kind kind = KindOf(geometry);
  // Tested before the switch, so an empty geometry of the right type is copied too, and a polyline
  // never reaches the refusal below.
  if (geometryType == orvoGeometryNull || IsOfType(kind, geometryType)) {
    return CopyOf(geometry, shape);
  }
  switch (geometryType) {
    case orvoGeometryPoint:
      return PointShape(geometry, kind, shape);
    case orvoGeometryPolygon:
      return PolygonShape(geometry, kind, shape);
    case orvoGeometryPolyline:
      return ReportHelperError(E_INVALIDARG,
                               u"Only a polyline can be the shape of a polyline class");
    default:
      return ReportHelperError(
          E_INVALIDARG,
          com::FormatW(u"%d is not the geometry type of an element class", geometryType));
  }
}

}  // namespace

HRESULT TransformGeometry(IGeometry* geometry, LONG geometryType, LONG, LONG reserved,
                          IGeometry** transformed) {
  if (!transformed) return E_POINTER;
  *transformed = nullptr;
  if (!geometry) return ReportHelperError(E_INVALIDARG, u"There is no geometry to transform");
  // Checked before any work, so a non-zero value is refused whatever the geometry.
  if (reserved != 0) {
    return ReportHelperError(E_INVALIDARG,
                             u"The reserved argument of the transformation must be 0");
  }
  return Guarded([&] {
    ComPtr<IGeometry> shape;
    const HRESULT hr = ShapeFor(geometry, geometryType, &shape);
    if (SUCCEEDED(hr)) *transformed = shape.Detach();
    return hr;
  });
}

HRESULT TransformGeometryToPoint(IGeometry* geometry, VARIANT_BOOL copy, IPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (!geometry)
    return ReportHelperError(E_INVALIDARG, u"There is no geometry to reduce to a point");
  return Guarded([&] {
    // Comes before the point is asked for, so an empty point also gives S_FALSE and is not handed
    // back.
    if (IsEmpty(geometry)) return S_FALSE;
    ComPtr<IPoint> own;
    if (SUCCEEDED(QueryInterfaceAs(geometry, &own))) {
      // VARIANT_TRUE is -1, so a caller passing 1 gets the shared point and not a copy.
      if (copy == VARIANT_TRUE)
        return CloneObject(own.Get(), IPoint::iid, reinterpret_cast<void**>(point));
      *point = own.Detach();
      return S_OK;
    }
    ComPtr<IPoint> made;
    const HRESULT hr = NewCentrePoint(geometry, KindOf(geometry), &made);
    if (SUCCEEDED(hr)) *point = made.Detach();
    return hr;
  });
}

HRESULT GetValidGeometry(IGeometry* geometry, LONG geometryType, LONG elementType,
                         IGeometry** shape) {
  if (!shape) return E_POINTER;
  *shape = nullptr;
  // An element without a geometry is normal here; TransformGeometry would answer E_INVALIDARG for
  // it.
  if (!geometry) return S_OK;
  return TransformGeometry(geometry, geometryType, elementType, 0, shape);
}
