// The geometry side of a sublink: the piece cut from its reference link's
// polyline, its end points on the end nodes, and the vertex interface its
// feature forwards.
#include <bit>
#include <cstdint>

#include "dataset/dataset_helpers.h"
#include "elements/kind_values.h"
#include "elements/mirelo_sub_link.h"
#include "framework/create_instance.h"
#include "host/geometry/interfaces.h"

namespace orvo {
namespace {

// The quiet NaN the measure tolerance of the sublink's reference is given
// before a cut: high word 0x7FF80000, low word 1.
const double kMeasureToleranceNaN = std::bit_cast<double>(std::uint64_t{0x7FF8000000000001});

LONG PointCountOf(IPointCollection* points) {
  LONG count = 0;
  if (!points || FAILED(points->get_PointCount(&count))) return 0;
  return count;
}

// Where an end node meets the piece: a node's port point for a port of 1 or
// more, else the node's own geometry as a point (a node on link's is its
// place on its link); null when it gives none.
ComPtr<IPoint> EndPointOf(IMireloNode* node, LONG port, IUnknown* context) {
  ComPtr<IPoint> point;
  if (!node) return point;
  if (port >= 1) {
    ComPtr<IMireloFeatureNodeGeometry> geometry;
    if (SUCCEEDED(QueryInterfaceAs(node, &geometry)) && geometry) {
      geometry->GetPortPoint(context, port, point.Put());
      return point;
    }
  }
  ComPtr<IMireloElementImpl> element;
  ComPtr<IGeometry> own;
  if (SUCCEEDED(QueryInterfaceAs(node, &element)) && element &&
      SUCCEEDED(element->get_Geometry(context, own.Put())) && own) {
    QueryInterfaceAs(own.Get(), &point);
  }
  return point;
}

// A distance along a curve of length `length` brought inside it: a negative
// one counts back from the end, and what is still outside goes to the
// nearest end.
double PlaceOnCurve(double distance, double length) {
  if (distance < 0) distance += length;
  if (distance < 0) distance = 0;
  if (distance > length) distance = length;
  return distance;
}

}  // namespace

// ---------------------------------------------------------------------------
// The cut

double MireloSubLink::DistanceOf(Which which, double length) {
  const End& end = EndOf(which);
  ComPtr<IMireloNodeOnLinkImpl> onLink;
  if (end.node && SUCCEEDED(QueryInterfaceAs(end.node.Get(), &onLink)) && onLink) {
    double position = 0;
    VARIANT_BOOL relative = VARIANT_FALSE;
    onLink->GetPosition(&position, &relative);
    if (relative == VARIANT_TRUE) position *= length;
    // NaN, which no comparison places, counts as the start.
    return position == position ? PlaceOnCurve(position, length) : 0.0;
  }
  // A plain node stands at the reference link's end of its side, or at the
  // far end when it is not that end (no node included).
  ComPtr<IMireloNode> referenceEnd;
  which == Which::kOrigin ? referenceLink_->get_OriginNodeImpl(referenceEnd.Put())
                          : referenceLink_->get_ExtremityNodeImpl(referenceEnd.Put());
  const bool atItsEnd = end.node && IsSameNode(end.node.Get(), referenceEnd.Get());
  if (which == Which::kOrigin) return atItsEnd ? 0.0 : length;
  return atItsEnd ? length : 0.0;
}

HRESULT MireloSubLink::CutFromReferenceLink(IUnknown* context) {
  ComPtr<ISpatialReference> own;
  GetSpatialReference(own.Put());
  ComPtr<IMireloElementImpl> link = referenceLink_.As<IMireloElementImpl>();
  if (!link) {
    // No link to stand on: two points at (0, 0), which the end nodes move.
    ComPtr<IPointCollection> placeholder;
    if (FAILED(QvCreateInstance(CLSID_Polyline, &placeholder)) || !placeholder) return E_FAIL;
    const double xy[] = {0, 0, 0, 0};
    placeholder->SetPoints(2, xy);
    ComPtr<IGeometry> geometry = placeholder.As<IGeometry>();
    if (!geometry) return E_FAIL;
    geometry->putref_SpatialReference(own.Get());
    Geometry() = geometry;
    return S_OK;
  }
  ComPtr<IGeometry> linkGeometry;
  HRESULT hr = link->get_Geometry(context, linkGeometry.Put());
  if (FAILED(hr) || !linkGeometry) return FAILED(hr) ? hr : E_FAIL;
  // The link's own geometry object is never projected or measured in place:
  // a cut that fails halfway would leave it so.
  ComPtr<IGeometry> reference = CloneGeometry(linkGeometry.Get());
  if (!reference) return E_FAIL;
  reference->Project(own.Get());
  ComPtr<ICurve> curve = reference.As<ICurve>();
  ComPtr<IMeasureAware> measures = reference.As<IMeasureAware>();
  ComPtr<IMeasureSegmentation> segmentation = reference.As<IMeasureSegmentation>();
  if (!curve || !measures || !segmentation) return E_FAIL;
  double length = 0;
  curve->get_Length(&length);
  ComPtr<ICurve> piece;
  if (length > 0) {
    if (ComPtr<ISpatialReferenceTolerance> tolerance = own.As<ISpatialReferenceTolerance>()) {
      tolerance->put_MTolerance(kMeasureToleranceNaN);
    }
    if (FAILED(hr = measures->put_MeasureAware(VARIANT_TRUE))) return hr;
    if (FAILED(hr = segmentation->SetMeasuresAsDistance(VARIANT_FALSE))) return hr;
    const double from = DistanceOf(Which::kOrigin, length);
    const double to = DistanceOf(Which::kExtremity, length);
    // The piece always runs from the sublink's origin towards its extremity.
    hr = to >= from ? curve->GetSubcurve(from, to, VARIANT_FALSE, piece.Put())
                    : curve->GetSubcurve(to, from, VARIANT_FALSE, piece.Put());
    if (SUCCEEDED(hr) && piece && to < from) hr = piece->ReverseOrientation();
    if (FAILED(hr)) return hr;
    if (FAILED(hr = measures->put_MeasureAware(VARIANT_FALSE))) return hr;
  } else {
    // A link of no length: the piece is the whole of it.
    piece = curve;
  }
  ComPtr<IGeometry> cut = piece.As<IGeometry>();
  if (!cut) return E_FAIL;
  Geometry() = cut;
  return S_OK;
}

// ---------------------------------------------------------------------------
// The current geometry

void MireloSubLink::PutEndPoints(IUnknown* context, ICurve* curve) {
  for (const Which which : {Which::kOrigin, Which::kExtremity}) {
    const End& end = EndOf(which);
    ComPtr<IPoint> point = EndPointOf(end.node.Get(), end.port, context);
    if (!point) continue;  // the cut's point stays
    which == Which::kOrigin ? curve->put_FromPoint(point.Get()) : curve->put_ToPoint(point.Get());
  }
}

HRESULT MireloSubLink::get_Geometry(IUnknown* context, IGeometry** geometry) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloElementImpl::iid);
  if (!geometry) return E_POINTER;
  *geometry = nullptr;
  VARIANT_BOOL shapePending = VARIANT_FALSE;
  get_IsShapePending(&shapePending);
  if (shapePending == VARIANT_TRUE) Geometry() = nullptr;
  if (!Geometry()) CutFromReferenceLink(context);
  ComPtr<ICurve> curve = Geometry().As<ICurve>();
  if (!curve) return E_FAIL;
  PutEndPoints(context, curve.Get());
  return Geometry().CopyTo(geometry);
}

ComPtr<IPointCollection> MireloSubLink::Points() {
  if (!Geometry()) CutFromReferenceLink(nullptr);
  return Geometry().As<IPointCollection>();
}

// ---------------------------------------------------------------------------
// IMireloFeatureSubLinkGeometry

HRESULT MireloSubLink::get_OriginPoint(IUnknown* context, IPoint** point) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureSubLinkGeometry::iid);
  if (EndOf(Which::kOrigin).node) return GetEndPoint(Which::kOrigin, context, point);
  if (!point) return E_POINTER;
  *point = nullptr;
  LONG count = 0;
  if (SUCCEEDED(get_VertexCount(&count)) && count > 0) return GetVertex(0, point);
  return S_OK;
}

HRESULT MireloSubLink::get_ExtremityPoint(IUnknown* context, IPoint** point) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureSubLinkGeometry::iid);
  if (EndOf(Which::kExtremity).node) return GetEndPoint(Which::kExtremity, context, point);
  if (!point) return E_POINTER;
  *point = nullptr;
  LONG count = 0;
  if (SUCCEEDED(get_VertexCount(&count)) && count > 0) return GetVertex(count - 1, point);
  return S_OK;
}

HRESULT MireloSubLink::get_VertexCount(LONG* count) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureSubLinkGeometry::iid);
  if (!count) return E_POINTER;
  const LONG points = PointCountOf(Points().Get());
  *count = points > 2 ? points - 2 : 0;
  return S_OK;
}

HRESULT MireloSubLink::GetVertex(LONG index, IPoint** point) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureSubLinkGeometry::iid);
  if (!point) return E_POINTER;
  *point = nullptr;
  ComPtr<IPointCollection> points = Points();
  if (!points) return E_FAIL;
  if (index < 0 || index >= PointCountOf(points.Get()) - 2) return S_OK;
  return points->get_Point(index + 1, point);
}

HRESULT MireloSubLink::PutVertex(LONG index, IPoint* point) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureSubLinkGeometry::iid);
  ComPtr<IPointCollection> points = Points();
  if (!points) return E_FAIL;
  if (index < 0 || index >= PointCountOf(points.Get()) - 2) return E_FAIL;
  return points->UpdatePoint(index + 1, point);
}

HRESULT MireloSubLink::GetInitialVertex(LONG, IPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  return E_NOTIMPL;
}

}  // namespace orvo
