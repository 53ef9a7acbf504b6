// The node on link's point: found along a copy of its reference link's
// polyline at its position, cached until the next shape notification, and
// its position read and put in either mode.
#include <algorithm>
#include <cmath>

#include "classes/schematic_element_class.h"
#include "dataset/dataset_helpers.h"
#include "elements/kind_values.h"
#include "elements/mirelo_node_on_link.h"
#include "helpers/element_shapes.h"

namespace orvo {
namespace {

// A copy of the polyline projected into `reference` (when both references
// are known); null when it cannot be copied.
ComPtr<IGeometry> ProjectedCopy(IGeometry* polyline, ISpatialReference* reference) {
  // CloneGeometry gives the caller an object of its own, so the projection below never reaches the
  // geometry passed in. When either reference is unknown, the copy keeps its coordinates as they
  // are.
  ComPtr<IGeometry> copy = CloneGeometry(polyline);
  if (copy && reference && ReferenceOf(copy.Get())) copy->Project(reference);
  return copy;
}

double LengthOf(IGeometry* polyline) {
  double length = 0;
  ComPtr<ICurve> curve;
  // A geometry that is no curve answers 0, the same as an empty one, so callers must be ready for
  // a zero length before dividing by it.
  if (SUCCEEDED(QueryInterfaceAs(polyline, &curve)) && curve) curve->get_Length(&length);
  return length;
}

// The point at the measure along a copy made measure-aware; null when the
// polyline keeps no measures or has no point there.
ComPtr<IPoint> PointAtMeasure(IGeometry* polyline, VARIANT_BOOL asRatio, double measure) {
  ComPtr<IMeasureAware> aware;
  ComPtr<IMeasureSegmentation> segmentation;
  if (FAILED(QueryInterfaceAs(polyline, &aware)) || !aware ||
      FAILED(QueryInterfaceAs(polyline, &segmentation)) || !segmentation) {
    return nullptr;
  }
  ComPtr<IPointCollection> points;
  LONG count = 0;
  ComPtr<IPoint> point;
  // The order matters: measures can only be kept once the copy is measure-aware, and a point can
  // only be looked up once measures are set. With asRatio at VARIANT_TRUE the measures run from 0
  // to 1, otherwise from 0 to the length, so `measure` must come in the same unit.
  if (SUCCEEDED(aware->put_MeasureAware(VARIANT_TRUE)) &&
      SUCCEEDED(segmentation->SetMeasuresAsDistance(asRatio)) &&
      SUCCEEDED(segmentation->GetPointsAtMeasure(measure, 0, points.Put())) && points &&
      SUCCEEDED(points->get_PointCount(&count)) && count > 0) {
    // Several points may share one measure; the first one is taken.
    points->get_Point(0, point.Put());
  }
  aware->put_MeasureAware(VARIANT_FALSE);
  return point;
}

ComPtr<IPoint> FromPointOf(IGeometry* polyline) {
  ComPtr<ICurve> curve;
  ComPtr<IPoint> point;
  if (SUCCEEDED(QueryInterfaceAs(polyline, &curve)) && curve) curve->get_FromPoint(point.Put());
  return point;
}

}  // namespace

// Turns a stored position into a measure on the polyline; a negative one counts back from the end.
// Relative: -0.25 becomes 0.75, -1.5 becomes 0 and 1.2 becomes 1. Absolute on a length of 200: -50
// becomes 150, -250 becomes 0 and 260 becomes 200. With a length of 0 the absolute answer is 0.
double MireloNodeOnLink::ClampToPolyline(double position, double length) const {
  if (std::isnan(position)) return 0;
  if (IsRelative()) {
    if (position < 0) position = std::max(position + 1.0, 0.0);
    return std::min(position, 1.0);
  }
  if (position < 0) {
    if (length > 0) position += length;
    position = std::max(position, 0.0);
  }
  return std::min(position, length);
}

// Works from the arguments and the reference link alone and leaves the cached point untouched, so
// RebuildPoint can use it for the current shape and get_InitialPoint for the initial one. The
// caller owns the point it receives; on failure the output stays null.
HRESULT MireloNodeOnLink::ComputePoint(IUnknown* context, double position, bool onInitialShape,
                                       IGeometry** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  ComPtr<IMireloElementImpl> link = referenceLink_.As<IMireloElementImpl>();
  if (!link) return E_FAIL;
  ComPtr<IGeometry> polyline;
  if (onInitialShape) {
    ComPtr<IMireloFeatureLinkGeometry> shapes = referenceLink_.As<IMireloFeatureLinkGeometry>();
    if (!shapes) return E_FAIL;
    shapes->get_InitialShape(polyline.Put());
  } else {
    link->get_Geometry(context, polyline.Put());
  }
  if (!polyline) return E_FAIL;
  // The link hands out its own geometry: the work is done on a copy of it,
  // so nothing here can leave the link's polyline projected or measure-aware.
  ComPtr<ISpatialReference> own;
  // The copy is projected before it is measured, so that the length and an absolute position are
  // both taken in the node's own spatial reference.
  GetSpatialReference(own.Put());
  ComPtr<IGeometry> copy = ProjectedCopy(polyline.Get(), own.Get());
  if (!copy) return E_FAIL;
  const double measure = ClampToPolyline(position, LengthOf(copy.Get()));
  ComPtr<IPoint> found = PointAtMeasure(copy.Get(), relative_, measure);
  // Without a point at the measure, the node falls back to the start of the polyline instead of
  // failing.
  if (!found) found = FromPointOf(copy.Get());
  ComPtr<IGeometry> geometry = found.As<IGeometry>();
  if (!geometry) return E_FAIL;
  // The point is labelled with the reference of the copy it was found on, which is the projected
  // one when a projection took place.
  geometry->putref_SpatialReference(ReferenceOf(copy.Get()).Get());
  *point = geometry.Detach();
  return S_OK;
}

// The result of ComputePoint is not passed on: after a failure the cache is simply empty, which
// get_Geometry answers with E_FAIL, and the next read tries again.
void MireloNodeOnLink::RebuildPoint(IUnknown* context) {
  ComPtr<IGeometry> point;
  ComputePoint(context, position_, false, point.Put());
  Geometry() = point;
}

// Measures a projected copy just as ComputePoint does, so that positions converted with this
// length fit the ones the point is placed by. Answers 0 when there is no link or no geometry.
double MireloNodeOnLink::ReferenceLinkLength(IUnknown* context) {
  ComPtr<IMireloElementImpl> link = referenceLink_.As<IMireloElementImpl>();
  ComPtr<IGeometry> polyline;
  if (!link || FAILED(link->get_Geometry(context, polyline.Put())) || !polyline) return 0;
  ComPtr<ISpatialReference> own;
  GetSpatialReference(own.Put());
  ComPtr<IGeometry> copy = ProjectedCopy(polyline.Get(), own.Get());
  return copy ? LengthOf(copy.Get()) : 0;
}

// ---------------------------------------------------------------------------
// IMireloElementImpl

HRESULT MireloNodeOnLink::putref_Geometry(IGeometry*) {
  // The geometry given is ignored, since the point follows from the link and the position. A
  // refused announcement returns before the cached point is dropped.
  const HRESULT hr = NotifyShapeChanged(VARIANT_TRUE);
  if (FAILED(hr)) return hr;
  DropPoint();
  return S_OK;
}

HRESULT MireloNodeOnLink::get_Geometry(IUnknown* context, IGeometry** geometry) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  if (!geometry) return E_POINTER;
  *geometry = nullptr;
  // The cached point is reused only while no shape change is pending and both ports of the
  // reference link are 0. In the other cases it is dropped and computed again for the context of
  // this call.
  VARIANT_BOOL pending = VARIANT_FALSE;
  get_IsShapePending(&pending);
  LONG originPort = 0;
  LONG extremityPort = 0;
  if (referenceLink_) {
    referenceLink_->get_OriginPortNumber(&originPort);
    referenceLink_->get_ExtremityPortNumber(&extremityPort);
  }
  // Port positions depend on the context.
  if (pending == VARIANT_TRUE || originPort != 0 || extremityPort != 0) DropPoint();
  if (!Geometry()) RebuildPoint(context);
  if (!Geometry()) return E_FAIL;
  // Hands out the cached geometry itself, where get_Point hands out a clone.
  return QueryInterfaceInto(Geometry().Get(), geometry);
}

// ---------------------------------------------------------------------------
// IMireloFeatureNodeOnLinkGeometry

HRESULT MireloNodeOnLink::get_Point(IUnknown* context, IPoint** point) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  if (!point) return E_POINTER;
  *point = nullptr;
  if (!Geometry()) RebuildPoint(context);
  // A clone is given, so a caller that moves its point does not move the cached one.
  ComPtr<IGeometry> copy = CloneGeometry(Geometry().Get());
  if (!copy) return E_FAIL;
  return QueryInterfaceInto(copy.Get(), point);
}

HRESULT MireloNodeOnLink::get_InitialPoint(IUnknown* context, IPoint** point) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  if (!point) return E_POINTER;
  *point = nullptr;
  double position = 0;
  ComPtr<IPropertySet> properties;
  get_InitialProperties(properties.Put());
  Variant value;
  // The property is chosen by the current mode, so the number read is in the unit ComputePoint
  // expects. A missing property or one that is not VT_R8 leaves the position at 0, the start of
  // the link.
  if (properties &&
      properties->GetProperty(
          BString(IsRelative() ? u"RelativePosition" : u"AbsolutePosition").Get(), value.Put()) ==
          S_OK &&
      value.Type() == VT_R8) {
    position = value.Get().dblVal;
  }
  ComPtr<IGeometry> geometry;
  const HRESULT hr = ComputePoint(context, position, true, geometry.Put());
  if (FAILED(hr)) return hr;
  return TransformGeometryToPoint(geometry.Get(), VARIANT_FALSE, point);
}

// In the stored mode the position comes back as it is, negative values included. Otherwise it is
// converted by the link's length: with 200, a stored 0.25 reads as 50 and a stored 50 as 0.25. The
// sign survives, so -50 reads as -0.25 and still counts from the end.
HRESULT MireloNodeOnLink::GetPosition(IUnknown* context, VARIANT_BOOL relative, double* position) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  if (!position) return E_POINTER;
  const bool askedRelative = relative == VARIANT_TRUE;
  if (askedRelative == IsRelative()) {
    *position = position_;
    return S_OK;
  }
  double length = ReferenceLinkLength(context);
  // A length of 1 stands in for an unknown one: it avoids a division by zero and passes the number
  // through unchanged.
  if (length == 0) length = 1.0;
  *position = askedRelative ? position_ / length : position_ * length;
  return S_OK;
}

HRESULT MireloNodeOnLink::PutPosition(IUnknown* context, VARIANT_BOOL relative, double position) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  // A position that is no number places nothing and cannot be stored.
  if (std::isnan(position)) return E_INVALIDARG;
  // The change is announced before anything is stored, so a refusal leaves the old position in
  // place.
  const HRESULT hr = NotifyDistanceChanged();
  if (FAILED(hr)) return hr;
  const bool givenRelative = relative == VARIANT_TRUE;
  // The caller's number is converted to the node's mode; the mode itself does not change, as the
  // last call passes relative_ on. On a link of length 200, 0.25 given to an absolute node becomes
  // 50, and 50 given to a relative node becomes 0.25.
  if (givenRelative != IsRelative()) {
    double length = ReferenceLinkLength(context);
    if (length == 0) length = 1.0;
    position = givenRelative ? position * length : position / length;
  } else {
    // The lower bound is negative because negative positions count from the end. On a length of
    // 200, an absolute 260 is stored as 200 and -300 as -200.
    const double bound = IsRelative() ? 1.0 : ReferenceLinkLength(context);
    position = std::clamp(position, -bound, bound);
  }
  return PutPosition(position, relative_);
}

HRESULT MireloNodeOnLink::QueryBoundingBox(IUnknown* context, double* xmin, double* ymin,
                                           double* xmax, double* ymax) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  if (!xmin || !ymin || !xmax || !ymax) return E_POINTER;
  ComPtr<IGeometry> geometry;
  get_Geometry(context, geometry.Put());
  // Without a geometry, or when it yields no point, the coordinates stay at (0, 0).
  double x = 0;
  double y = 0;
  if (geometry) {
    ComPtr<ISpatialReference> own;
    GetSpatialReference(own.Put());
    ComPtr<IGeometry> copy = ProjectedCopy(geometry.Get(), own.Get());
    ComPtr<IPoint> point;
    if (copy && SUCCEEDED(TransformGeometryToPoint(copy.Get(), VARIANT_FALSE, point.Put())) &&
        point) {
      point->QueryCoords(&x, &y);
    }
  }
  // Without an element class the type stays 4 and the envelope below is used instead of the cell
  // bounds.
  LONG type = 4;
  if (ElementClass()) ElementClass()->get_GeometryType(&type);
  if (type != 3 && type != 4) {
    return QueryCellBounds(context, x, y, geometry != nullptr, xmin, ymin, xmax, ymax);
  }
  *xmin = x - 0.5;
  *ymin = y - 0.5;
  *xmax = x + 0.5;
  *ymax = y + 0.5;
  // By now the outputs hold a unit square around the point, 9.5 to 10.5 for an x of 10. It is what
  // the caller finds beside E_FAIL when there is no envelope; otherwise the envelope's corners
  // replace it.
  ComPtr<IEnvelope> envelope;
  if (!geometry || FAILED(geometry->get_Envelope(envelope.Put())) || !envelope) return E_FAIL;
  return envelope->QueryCoords(xmin, ymin, xmax, ymax);
}

}  // namespace orvo
